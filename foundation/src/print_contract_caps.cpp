#include "foundation/print_contract_caps.h"

#include <cstring>
#include <new>

#include "platform/text.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kBidiAnswers = u"PrinterDriverData\\BidiCache";
// Bins 1 to 14 are what the readers ask for, so all 14 are blanked.
constexpr int kOutputBins = 14;

struct BinRow { const char16_t* keyword; int32_t code; };
constexpr BinRow kBinRows[] = {
    {u"PCOutputBin1", 5},  {u"PCOutputBin2", 6},  {u"PCOutputBin3", 7},  {u"PCOutputBin4", 8},
    {u"PCOutputBin5", 9},  {u"PCOutputBin6", 10}, {u"PCOutputBin7", 11}, {u"PCOutputBin8", 12},
    {u"PCStandardBin", 2}, {u"PCEngineOptionalOutputBin", 3}, {u"PCAlternateBin", 4},
    {u"PCStackerBins", 13}, {u"PCCollatorBins", 14}, {u"PCJobSeparatorBins", 15}};

bool BinCode(const std::u16string& keyword, int32_t* code) {
  for (const BinRow& r : kBinRows) {
    if (keyword.rfind(r.keyword, 0) == 0) {
      *code = r.code;
      return true;
    }
  }
  return false;
}

std::u16string BinAttribute(int n) { return u"PC_OUTBIN" + platform::FromUtf8(std::to_string(n)); }

// The attribute of the bin with the code, or 0.
int FindBin(HANDLE printer, int32_t code) {
  for (int n = 1; n <= kOutputBins; ++n) {
    DWORD value = 0;
    if (ReadCachedBidiDword(printer, BinAttribute(n).c_str(), &value) && int32_t(value) == code) return n;
  }
  return 0;
}

char16_t* NewText(const char16_t* text) {
  size_t n = std::char_traits<char16_t>::length(text);
  auto* out = new (std::nothrow) char16_t[n + 1];
  if (out) std::memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

bool FillTheme(FeatureInfo& info, const char16_t* feature, const std::vector<const char16_t*>& options) {
  int32_t n = int32_t(options.size());
  info.featureName = NewText(feature);
  info.defaultOption = NewText(options[0]);
  info.optionKeywords = new (std::nothrow) char16_t*[n]();
  info.optionDisplayNames = new (std::nothrow) char16_t*[n]();
  if (!info.featureName || !info.defaultOption || !info.optionKeywords || !info.optionDisplayNames) return false;
  info.count = n;
  for (int32_t i = 0; i < n; ++i) {
    info.optionKeywords[i] = NewText(options[i]);
    if (!info.optionKeywords[i]) return false;
  }
  return true;
}

}  // namespace

int BuildColorThemeLists(HANDLE printer, FeatureInfo*** out, int32_t* length) {
  if (!out || !length) return 0;
  DWORD rgb = 0, cmyk = 0;
  bool hasRgb = ReadCachedBidiDword(printer, u"PC_RGB_COLOR_THEMES", &rgb) && rgb == 2;
  bool hasCmyk = ReadCachedBidiDword(printer, u"PC_CMYK_COLOR_THEMES", &cmyk) && cmyk == 2;
  int32_t n = int32_t(hasRgb) + int32_t(hasCmyk);
  if (n == 0) return 0;
  auto** array = new (std::nothrow) FeatureInfo*[n]();
  if (!array) return 0;
  bool ok = true;
  for (int32_t i = 0; i < n && ok; ++i) ok = (array[i] = new (std::nothrow) FeatureInfo()) != nullptr;
  int32_t at = 0;
  if (ok && hasRgb)
    ok = FillTheme(*array[at++], u"RGBColor",
                   {u"Printer_Default_sRGB_Common", u"Default_sRGB_Common", u"Images_RGB_Common", u"Adobe_RGB_Common",
                    u"Vivid_Common", u"Custom_Profile_Common", u"None_Common"});
  if (ok && hasCmyk)
    ok = FillTheme(*array[at], u"CMYKInks",
                   {u"PrinterDefaultCMYK", u"SWOP", u"EURO", u"DIC8060", u"DefaultCMYK+", u"CUSTOM"});
  if (!ok) {
    FreeFeatureInfoArray(array, n);
    return 0;
  }
  *out = array;
  *length = n;
  return 1;
}

bool IsProcessBlackSupported(HANDLE printer) {
  DWORD value = 0;
  return ReadCachedBidiDword(printer, u"PROCESS_BLACK", &value) && (value & 0xFF) == 2;
}

void AppendLegacyOutputBinCodes(const char16_t* keyword, std::vector<int32_t>& codes, int standardBin) {
  if (!keyword) return;
  std::u16string k(keyword);
  auto standard = [&] {
    if (standardBin == 1) codes.push_back(2);
  };
  auto range = [&](int32_t from, int32_t to) {
    for (int32_t c = from; c <= to; ++c) codes.push_back(c);
  };
  if (k == u"JXMailbox2Bin") range(5, 6), standard();
  else if (k == u"JXMailbox3Bin") standard(), range(5, 7);
  else if (k == u"JXMailbox5Bin") standard(), range(5, 9);
  else if (k == u"JXMailbox8Bin") standard(), range(5, 12);
  else if (k == u"JXStackerBin") codes.push_back(13);
  else if (k == u"JXCollatorBin") codes.push_back(14);
  else if (k == u"JXJobSeparatorBin") codes.push_back(15);
  else if (k == u"JXOptionalAlternateBin") codes.insert(codes.end(), {5, 3});
  else if (k == u"JXStandardAlternateBin") codes.insert(codes.end(), {2, 3});
  else if (k == u"JXStandardOutputBin1") codes.insert(codes.end(), {2, 5});
}

int GetOutputBinOrientationEx(const char16_t* keyword, int32_t* orientation, HANDLE printer) {
  if (!keyword) return 0;
  std::u16string k(keyword);
  int32_t code = 0;
  if (k == u"Auto") code = 2;
  else if (!BinCode(k, &code)) return 0;
  int n = FindBin(printer, code);
  if (!n) return 0;
  DWORD value = 0;
  if (orientation && ReadCachedBidiDword(printer, (BinAttribute(n) + u"_ORIENTATION").c_str(), &value))
    *orientation = int32_t(value);
  return 1;
}

void GetOutputBinOrientation(const char16_t* keyword, int32_t* orientation, HANDLE printer) {
  int32_t code = 0;
  if (!keyword || !BinCode(keyword, &code)) return;
  int n = FindBin(printer, code);
  DWORD value = 0;
  if (n && orientation && ReadCachedBidiDword(printer, (BinAttribute(n) + u"_ORIENTATION").c_str(), &value))
    *orientation = int32_t(value);
}

std::vector<std::u16string> ParseCustomSizeLimits(HANDLE printer, const std::u16string& text,
                                                  const std::u16string& key, int* flag) {
  DWORD minor = 0;
  if (!ReadCachedBidiDword(printer, u"PRINT_CONTRACT_VERSION_MINOR", &minor) || minor != 85) return {};
  if (flag) *flag = 1;
  size_t at = text.find(key);
  if (at == std::u16string::npos || key.empty()) return {};
  size_t start = at + key.size();
  size_t x = text.find(u'x', start);
  if (x == std::u16string::npos) return {};
  size_t in = text.find(u"in", x + 1);
  if (in == std::u16string::npos) return {};
  std::u16string width = text.substr(start, x - start), height = text.substr(x + 1, in - x - 1);
  if (width.empty() || height.empty()) return {};
  return {width, height};
}

std::vector<std::pair<std::u16string, bool>> PrintContractCacheEntries() {
  std::vector<std::pair<std::u16string, bool>> e;
  auto num = [&](std::u16string n) { e.emplace_back(std::move(n), false); };
  auto txt = [&](std::u16string n) { e.emplace_back(std::move(n), true); };
  for (auto n : {u"PRINT_CONTRACT_VERSION_MAJOR", u"PRINT_CONTRACT_VERSION_MINOR", u"PQ_DRAFT_RESOLUTION",
                 u"PQ_DRAFT_PQMODE", u"PQ_NORMAL_RESOLUTION", u"PQ_NORMAL_PQMODE", u"PQ_BEST_RESOLUTION",
                 u"PQ_BEST_PQMODE", u"PQ_MAX_RESOLUTION", u"PQ_MAX_PQMODE", u"PQ_DRAFT_IMAGING_TECH",
                 u"PQ_NORMAL_IMAGING_TECH", u"PQ_BEST_IMAGING_TECH", u"PQ_MAX_IMAGING_TECH"})
    num(n);
  for (auto n : {u"PQ_DRAFT_DISPLAY_TAG", u"PQ_NORMAL_DISPLAY_TAG", u"PQ_BEST_DISPLAY_TAG", u"PQ_MAX_DISPLAY_TAG"})
    txt(n);
  for (auto n : {u"PQ_ECONOMODE_DISPLAY_TAG", u"PQ_ECONOMODE_IMAGING_TECH", u"PQ_ECONOMODE_RESOLUTION",
                 u"PQ_ECONOMODE_PQMODE"})
    num(n);
  for (int c = 1; c <= 3; ++c) {
    std::u16string p = u"PQ_CUSTOM" + platform::FromUtf8(std::to_string(c));
    for (auto s : {u"_SUPPORTED", u"_NAME", u"_RESOLUTION", u"_IMAGING_TECH", u"_DISPLAY_TAG", u"_PQMODE"}) num(p + s);
  }
  for (auto n : {u"PROCESS_BLACK", u"PC_CMYK_COLOR_THEMES", u"PC_RGB_COLOR_THEMES", u"PC_DEFAULT_DUPLEX_STANDARD"})
    num(n);
  for (auto s : {u"", u"_ORIENTATION", u"_OPMODE", u"_FOLDSUPPORTED"})
    for (int n = 1; n <= kOutputBins; ++n) num(BinAttribute(n) + s);
  for (auto n : {u"PC_ONE_STAPLE_LEFT", u"PC_ONE_STAPLE_RIGHT", u"PC_TWO_STAPLE_LEFT", u"PC_TWO_STAPLE_RIGHT",
                 u"PC_TWO_STAPLE_TOP", u"PC_TWO_STAPLE_BOTTOM", u"PC_THREE_STAPLE_LEFT", u"PC_THREE_STAPLE_RIGHT",
                 u"PC_THREE_STAPLE_TOP", u"PC_THREE_STAPLE_BOTTOM", u"PC_FOLD_AND_STITCH", u"PC_TWO_HOLES_LEFT",
                 u"PC_TWO_HOLES_RIGHT", u"PC_TWO_HOLES_TOP", u"PC_TWO_HOLES_BOTTOM", u"PC_THREE_HOLES_LEFT",
                 u"PC_THREE_HOLES_RIGHT", u"PC_THREE_HOLES_TOP", u"PC_THREE_HOLES_BOTTOM", u"PC_FOUR_HOLES_LEFT",
                 u"PC_FOUR_HOLES_RIGHT", u"PC_FOUR_HOLES_TOP", u"PC_FOUR_HOLES_BOTTOM", u"PC_PUNCH_REGION",
                 u"PC_CFold_MaxSheets", u"PC_VFold_MaxSheets", u"PC_COLOR_SETTINGS", u"PC_EDGE_TO_EDGE"})
    num(n);
  for (auto n : {u"MediaSize", u"SecurePrintKeyProviders", u"SecurePrintEncryptionAlgorithms"}) txt(n);
  num(u"TABBED-MEDIA-PRINTING");
  num(u"INK-SETTINGS-ENABLE");
  txt(u"MediaType");
  num(u"PC_EJA_SUPPORT");
  num(u"PC_MixedOrientationSupport");
  txt(u"Custom_MinimumSheetSize");
  txt(u"Custom_MaximumSheetSize");
  return e;
}

int ClearBidiCacheEntries(HANDLE printer) {
  if (!printer) return 0;
  int result = 0;
  for (const auto& [name, text] : PrintContractCacheEntries()) {
    DWORD rc;
    if (text) {
      const BYTE blank[4] = {0x20, 0, 0, 0};  // " " in UTF-16 with its terminator
      rc = SetPrinterDataExW(printer, kBidiAnswers, name.c_str(), REG_SZ, const_cast<BYTE*>(blank), sizeof blank);
    } else {
      DWORD zero = 0;
      rc = SetPrinterDataExW(printer, kBidiAnswers, name.c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
    }
    result = rc == ERROR_SUCCESS ? 1 : 0;
  }
  return result;
}
