// Job-information comments, identification comments, tab publishing, the
// orientation switch and the job footer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/pjl/pjl_header.h"
#include "platform/text.h"
#include "win32/modules.h"

namespace {
constexpr const char* kUel = "\x1b%-12345X";
}

std::string BuildNupComment(int pagesPerSheet) {
  if (pagesPerSheet == 0) return std::string();
  const char* value = "";
  switch (pagesPerSheet) {
    case 1: value = "NUP_1"; break;
    case 2: value = "NUP_2"; break;
    case 4: value = "NUP_4"; break;
    case 6: value = "NUP_6"; break;
    case 9: value = "NUP_9"; break;
    case 16: value = "NUP_16"; break;
    default: break;
  }
  return std::string("@PJL COMMENT \"NUP = ") + value + "\"\r\n";
}

std::string BuildJobIdentificationComments(const JobCommentsInput& in) {
  if (!in.piecesComplete) return std::string();
  bool complete = in.userName.has_value();
  std::u16string document = in.documentName;
  if (ReplaceUndisplayableChars(document, PjlEncodingName(in.encoding))) complete = false;
  auto document8 = WideToUtf8(document);
  if (!document8) complete = false;
  std::string text;
  if (complete) {
    if (!in.renderVersion.empty()) {
      AppendBounded(text, "@PJL COMMENT \"" + in.printerName + " (" + in.renderVersion + "); " + in.productName +
                              " " + std::to_string(in.major) + "." + std::to_string(in.minor) + "." +
                              std::to_string(in.build) + "." + std::to_string(in.productType) + "; Unidrv " +
                              in.unidrvVersion + "\"\n");
    }
    const SYSTEMTIME& t = in.localSubmitted;
    AppendBounded(text, "@PJL COMMENT \"Username: " + *in.userName + "; App Filename: " + CutBytes(*document8, 75) +
                            "; " + std::to_string(t.wMonth) + "-" + std::to_string(t.wDay) + "-" +
                            std::to_string(t.wYear) + "\"\n");
  }
  return text + BuildNupComment(in.pagesPerSheet);
}

std::string BuildJobInfoComment(const JobInfoInput& in) {
  bool staple = !in.stapleOption.empty() && !platform::EqualsNoCase(in.stapleOption, u"NONE");
  char line[200];
  std::snprintf(line, sizeof line, "@PJL COMMENT \"JOBINFO=1;COLOR=%d;COPIES=%u;COLLATE=%d;STAPLE=%d;DUPLEX=%d;\"\r\n",
                in.colour ? 1 : 0, static_cast<unsigned>(in.copies), in.collate ? 1 : 0, staple ? 1 : 0,
                in.duplex ? 1 : 0);
  return line;
}

DWORD EffectiveCopies(SHORT dmCopies, DWORD processorCopies) {
  if (processorCopies > 1 && dmCopies == 1) return processorCopies;
  return dmCopies < 0 ? 0 : static_cast<DWORD>(dmCopies);
}

std::string BuildJobFooter(DWORD pageCount, bool addPrintSettings, SHORT dmCopies, DWORD processorCopies) {
  std::string text = kUel;
  if (pageCount > 0 && addPrintSettings) {
    if (processorCopies > 1 && dmCopies == 1) pageCount /= processorCopies;
    text += "@PJL COMMENT \"PAGECOUNT=" + std::to_string(pageCount) + "\" \r\n";
  }
  text += "@PJL EOJ\n";
  text += kUel;
  return text;
}

std::string BuildTabPublishingLine(DWORD tabCount, DWORD dividerSetSize) {
  if (tabCount == 0) return std::string();
  return "@PJL SET PUBLISHINGOPTION=\"TAB_" + std::to_string(dividerSetSize) + "\"\n";
}

std::string BuildEnhancedOrientationLine(DWORD enhancedOrientation) {
  return enhancedOrientation == 1 ? "@PJL SET ENHANCEDORIENTATION= TRUE\n" : std::string();
}

namespace {
std::u16string FileNamePart(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::optional<std::string> GetFileVersionText(const std::u16string& path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return std::nullopt;
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, value, sizeof info);
  return std::to_string(info.dwFileVersionMS >> 16) + "." + std::to_string(info.dwFileVersionMS & 0xFFFF) + "." +
         std::to_string(info.dwFileVersionLS >> 16) + "." + std::to_string(info.dwFileVersionLS & 0xFFFF);
}

void FillJobCommentVersions(const std::u16string& driverPath, const std::vector<std::u16string>& dependentFiles,
                            JobCommentsInput& input) {
  for (const auto& file : dependentFiles) {
    if (!platform::EqualsNoCase(FileNamePart(file), u"TOVRENDER.DLL")) continue;
    auto version = GetFileVersionText(file);
    if (version) {
      input.renderVersion = *version;
    } else {
      input.piecesComplete = false;
    }
    break;
  }
  if (driverPath.empty()) return;
  std::u16string name = FileNamePart(driverPath);
  if (name.find(u"UNIDRV") == std::u16string::npos || name.find(u".DLL") == std::u16string::npos) {
    input.piecesComplete = false;
    return;
  }
  if (auto version = GetFileVersionText(driverPath)) {
    input.unidrvVersion = *version;
  } else {
    input.piecesComplete = false;
  }
}
