// Duplex constraints of a job's paper and media.
#include "render/job/duplex_range.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace {

double Inches(LONG tenthsOfMm) {
  char text[64];
  std::snprintf(text, sizeof text, "%1.2f", static_cast<double>(tenthsOfMm) / 254.0);
  return std::strtod(text, nullptr);
}

}  // namespace

void FindHalfSizeForm(const std::vector<DuplexForm>& forms, LONG& length, LONG& width) {
  static constexpr const char16_t* kPairs[][2] = {
      {u"A3", u"A4"},       {u"A2", u"A3"},         {u"CSHEET", u"11x17"},
      {u"B4", u"A4"},       {u"11x17", u"LETTER"},  {u"TABLOID", u"LETTER"},
      {u"8K 273x394 mm", u"16K 197x273 mm"},       {u"8K 270x390 mm", u"16K 195x270 mm"},
      {u"8K 260x368 mm", u"16K 184x260 mm"},       {u"8K", u"16K"}};
  for (const auto& form : forms) {
    if (form.width != width || form.length != length) continue;
    for (const auto& pair : kPairs) {
      if (!platform::EqualsNoCase(form.name, pair[0])) continue;
      for (const auto& half : forms) {
        if (platform::EqualsNoCase(half.name, pair[1])) {
          width = half.width;
          length = half.length;
          return;
        }
      }
    }
  }
}

int CheckDuplexableRange(const std::vector<DuplexForm>& forms, LONG paperWidth, LONG paperLength,
                         const std::string& rangeText) {
  LONG width = paperWidth, length = paperLength;
  FindHalfSizeForm(forms, length, width);
  double w = Inches(width), l = Inches(length);
  double v[4] = {};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = rangeText.find_first_of("x_", start);
    std::string token = rangeText.substr(start, end == std::string::npos ? std::string::npos : end - start);
    v[i] = std::strtod(token.c_str(), nullptr);
    if (v[i] == 0) return kDuplexRangeInvalid;
    if (end == std::string::npos && i < 3) return kDuplexRangeInvalid;
    start = end == std::string::npos ? rangeText.size() : end + 1;
  }
  double minW = v[0], minL = v[1], maxW = v[2], maxL = v[3];
  if (minW > minL || maxW > maxL || minW > maxW || minL > maxL) return kDuplexRangeInvalid;
  if (minW <= w && w <= maxW && minL <= l && l <= maxL) return kDuplexRangeInside;
  return kDuplexRangeOutside;
}

bool IsDuplexUnitUsableForPaper(SHORT paperSize, const std::vector<DWORD>& constrainedPapers) {
  for (DWORD paper : constrainedPapers) {
    if (paper == static_cast<DWORD>(paperSize)) return false;
  }
  return true;
}

bool MediaTypeNeedsManualDuplex(const MediaDuplexInput& in, const std::vector<DWORD>& constrained) {
  if (!in.autoSwitchAllowed || in.manualDuplexSelected || in.simplex) return false;
  auto listed = [&](DWORD media) {
    for (DWORD c : constrained) {
      if (c == media) return true;
    }
    return false;
  };
  if (listed(in.devModeMediaType)) return true;
  for (DWORD media : in.settingsMediaTypes) {
    if (listed(media)) return true;
  }
  return false;
}

bool PaperSizeNeedsManualDuplex(const PaperSizeDuplexInput& in) {
  if (in.selectionQueue || !in.autoSwitchAllowed || in.manualDuplexSelected || in.simplex || in.scaleToFitTarget) {
    return false;
  }
  if (!IsDuplexUnitUsableForPaper(in.paperSize, in.constrainedPapers)) return true;
  if (in.customPaperSizeCount == 0) {
    if (in.paperNames.empty()) return false;
    std::u16string name = in.paperNames.front();
    for (size_t i = 0; i < in.paperNumbers.size() && i < in.paperNames.size(); ++i) {
      if (in.paperNumbers[i] == static_cast<WORD>(in.paperSize)) {
        name = in.paperNames[i];
        break;
      }
    }
    for (const auto& form : in.forms) {
      if (form.name == name) return form.userDefined;
    }
    return false;
  }
  size_t start = 0;
  while (start <= in.customPaperSizeRanges.size()) {
    size_t end = in.customPaperSizeRanges.find('^', start);
    std::string range = in.customPaperSizeRanges.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!range.empty() && CheckDuplexableRange(in.forms, in.paperWidth, in.paperLength, range) == kDuplexRangeOutside) {
      return true;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}
