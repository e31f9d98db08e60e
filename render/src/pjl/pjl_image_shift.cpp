// Image shift, fold adjustment, multi-page, media-width sensor and manual
// duplex lines.
#include <cmath>
#include <string>

#include "render/pjl/pjl_header.h"
#include "platform/text.h"

namespace {

void ShiftSide(std::string& out, const char* side, bool on, LONG x, LONG y) {
  std::string prefix = std::string("@PJL SET IMAGESHIFT") + side;
  if (on && (x != 0 || y != 0)) {
    out += prefix + " = ON\n";
    if (x != 0) out += prefix + "X= " + std::to_string(static_cast<int64_t>(x) * 1000) + "\n";
    if (y != 0) out += prefix + "Y= " + std::to_string(static_cast<int64_t>(y) * 1000) + "\n";
  } else {
    out += prefix + " = OFF\n";
  }
}

}  // namespace

std::string BuildImageShiftLines(const ImageShiftInput& in) {
  std::string out;
  ShiftSide(out, "FRONT", in.frontOn, in.frontX, in.frontY);
  ShiftSide(out, "BACK", in.backOn, in.backX, in.backY);
  out += in.reduceToFit ? "@PJL SET IMAGESHIFTREDUCETOFIT=ON\n" : "@PJL SET IMAGESHIFTREDUCETOFIT=OFF\n";
  return out;
}

std::string BuildFoldAdjustmentLine(int index, float value, bool inches) {
  double scaled = static_cast<double>(value) * (inches ? 250.0 : 10.0);
  double truncated = std::trunc(scaled);
  long long whole = 0;
  if (std::isfinite(truncated) && std::fabs(truncated) < 9.0e18) whole = static_cast<long long>(truncated);
  std::string line = index == 1 ? "@PJL SET PROCESSINGADJUSTMENT=\"FLD01:" : "@PJL SET PROCESSINGADJUSTMENT=\"FLD02:";
  if (!(scaled < 0)) line += "+";
  line += std::to_string(whole) + "\"\n";
  return line;
}

std::string BuildMultiPageLine(bool multiPage) {
  return multiPage ? "@PJL SET MULTIPAGE=TRUE\n" : "@PJL SET MULTIPAGE=FALSE\n";
}

std::optional<std::string> BuildMediaWidthSensorLine(const std::optional<std::u16string>& option, SHORT paperWidth) {
  if (!option) return std::nullopt;
  bool on = platform::EqualsNoCase(*option, u"True") && paperWidth > 2159;
  return on ? "@PJL MEDIAWIDTHSENSOR=ON\n" : "@PJL MEDIAWIDTHSENSOR=OFF\n";
}

std::string BuildManualDuplexLine() { return "@PJL SET MANUALDUPLEX=ON\n"; }
