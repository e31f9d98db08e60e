#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/print_contract_caps.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

struct Device {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue`
  Device() {
    EXPECT_TRUE(queue.Install(tovtest::QueueSetup()));
    printer = queue.printer();
  }
  void Answer(const std::u16string& key, DWORD word) {
    SetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", key.c_str(), REG_DWORD,
                      reinterpret_cast<BYTE*>(&word), 4);
  }
  std::vector<BYTE> Raw(const char16_t* key, DWORD* type) {
    BYTE buffer[64] = {};
    DWORD needed = 0;
    if (GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", key, type, buffer, sizeof buffer, &needed) !=
        ERROR_SUCCESS)
      return {};
    return std::vector<BYTE>(buffer, buffer + needed);
  }
};

}  // namespace

TEST(PrintContractCaps, ColourThemeLists) {
  struct Case { DWORD rgb, cmyk; std::vector<std::u16string> features; };
  const Case cases[] = {{2, 1, {u"RGBColor"}}, {2, 2, {u"RGBColor", u"CMYKInks"}}, {0, 2, {u"CMYKInks"}}, {1, 1, {}}};
  for (const Case& c : cases) {
    Device d;
    d.Answer(u"PC_RGB_COLOR_THEMES", c.rgb);
    d.Answer(u"PC_CMYK_COLOR_THEMES", c.cmyk);
    FeatureInfo** list = nullptr;
    int32_t length = 0;
    EXPECT_EQ(BuildColorThemeLists(d.printer, &list, &length), c.features.empty() ? 0 : 1);
    ASSERT_EQ(length, int32_t(c.features.size()));
    for (int32_t i = 0; i < length; ++i) {
      EXPECT_EQ(std::u16string(list[i]->featureName), c.features[i]);
      bool rgb = c.features[i] == u"RGBColor";
      EXPECT_EQ(list[i]->count, rgb ? 7 : 6);
      EXPECT_EQ(std::u16string(list[i]->defaultOption), rgb ? u"Printer_Default_sRGB_Common" : u"PrinterDefaultCMYK");
      EXPECT_EQ(std::u16string(list[i]->optionKeywords[list[i]->count - 1]), rgb ? u"None_Common" : u"CUSTOM");
    }
    FreeFeatureInfoArray(list, length);
  }
}

TEST(PrintContractCaps, OutputBinsAndLegacyCodes) {
  Device d;
  d.Answer(u"PC_OUTBIN3", 5);
  d.Answer(u"PC_OUTBIN3_ORIENTATION", 1);
  d.Answer(u"PC_OUTBIN12", 2);
  d.Answer(u"PC_OUTBIN12_ORIENTATION", 3);
  int32_t orientation = -1;
  EXPECT_EQ(GetOutputBinOrientationEx(u"PCOutputBin17", &orientation, d.printer), 1);  // prefix of row 1
  EXPECT_EQ(orientation, 1);
  EXPECT_EQ(GetOutputBinOrientationEx(u"Auto", &orientation, d.printer), 1);  // the standard bin, found at 12
  EXPECT_EQ(orientation, 3);
  EXPECT_EQ(GetOutputBinOrientationEx(u"PCStackerBins", &orientation, d.printer), 0);
  EXPECT_EQ(GetOutputBinOrientationEx(u"Upper", &orientation, d.printer), 0);
  orientation = -1;
  GetOutputBinOrientation(u"Auto", &orientation, d.printer);
  EXPECT_EQ(orientation, -1);
  GetOutputBinOrientation(u"PCStandardBin", &orientation, d.printer);
  EXPECT_EQ(orientation, 3);

  struct Case { const char16_t* keyword; int standard; std::vector<int32_t> codes; };
  const Case cases[] = {{u"JXMailbox2Bin", 1, {5, 6, 2}}, {u"JXMailbox3Bin", 1, {2, 5, 6, 7}},
                        {u"JXMailbox3Bin", 0, {5, 6, 7}}, {u"JXMailbox8Bin", 0, {5, 6, 7, 8, 9, 10, 11, 12}},
                        {u"JXOptionalAlternateBin", 1, {5, 3}}, {u"JXJobSeparatorBin", 1, {15}}, {u"Other", 1, {}}};
  for (const Case& c : cases) {
    std::vector<int32_t> codes{99};
    AppendLegacyOutputBinCodes(c.keyword, codes, c.standard);
    codes.erase(codes.begin());
    EXPECT_EQ(codes, c.codes);
  }
}

TEST(PrintContractCaps, ProcessBlackAndCustomSizeLimits) {
  Device d;
  EXPECT_FALSE(IsProcessBlackSupported(d.printer));
  d.Answer(u"PROCESS_BLACK", 0x0102);
  EXPECT_TRUE(IsProcessBlackSupported(d.printer));

  const std::u16string media = u"custom_min_3x5in;custom_max_12.6x19in";
  int flag = 0;
  d.Answer(u"PRINT_CONTRACT_VERSION_MINOR", 84);
  EXPECT_TRUE(ParseCustomSizeLimits(d.printer, media, u"custom_max_", &flag).empty());
  EXPECT_EQ(flag, 0);
  d.Answer(u"PRINT_CONTRACT_VERSION_MINOR", 85);
  EXPECT_EQ(ParseCustomSizeLimits(d.printer, media, u"custom_max_", &flag),
            (std::vector<std::u16string>{u"12.6", u"19"}));
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ParseCustomSizeLimits(d.printer, media, u"custom_min_", &flag), (std::vector<std::u16string>{u"3", u"5"}));
  EXPECT_TRUE(ParseCustomSizeLimits(d.printer, u"custom_max_x19in", u"custom_max_", &flag).empty());
}

// Every answer a reader may ask for is blanked, bins 11 to 14 included; texts
// become a one-character blank in UTF-16.
TEST(PrintContractCaps, ClearingBlanksEveryAnswerTheReadersUse) {
  Device d;
  for (int n = 1; n <= 14; ++n) {
    std::string digits = std::to_string(n);
    std::u16string bin = u"PC_OUTBIN" + std::u16string(digits.begin(), digits.end());
    d.Answer(bin, 2);
    d.Answer(bin + u"_ORIENTATION", 1);
  }
  d.Answer(u"PQ_NORMAL_DISPLAY_TAG", 1000);
  EXPECT_EQ(ClearBidiCacheEntries(d.printer), 1);
  for (const char16_t* key : {u"PC_OUTBIN1", u"PC_OUTBIN11", u"PC_OUTBIN14", u"PC_OUTBIN14_ORIENTATION",
                              u"PC_OUTBIN13_OPMODE", u"PC_OUTBIN12_FOLDSUPPORTED", u"PC_MixedOrientationSupport"}) {
    DWORD type = 0;
    EXPECT_EQ(d.Raw(key, &type), (std::vector<BYTE>{0, 0, 0, 0})) << std::string(key, key + std::char_traits<char16_t>::length(key));
    EXPECT_EQ(type, DWORD(REG_DWORD));
  }
  for (const char16_t* key : {u"PQ_NORMAL_DISPLAY_TAG", u"MediaType", u"Custom_MaximumSheetSize"}) {
    DWORD type = 0;
    EXPECT_EQ(d.Raw(key, &type), (std::vector<BYTE>{0x20, 0, 0, 0}));
    EXPECT_EQ(type, DWORD(REG_SZ));
  }
  int32_t orientation = -1;
  EXPECT_EQ(GetOutputBinOrientationEx(u"PCOutputBin1", &orientation, d.printer), 0);  // no stale bin survives
  auto entries = PrintContractCacheEntries();
  EXPECT_EQ(entries.size(), 138u);
  EXPECT_EQ(ClearBidiCacheEntries(nullptr), 0);
}
