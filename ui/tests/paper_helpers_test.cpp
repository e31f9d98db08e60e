// Paper and duplex facts of the tabs, the capability tables in printer data
// and the Output-tab tests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "fake_core_helper.h"
#include "test_root.h"
#include "ui/core/base/jx_utility.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

namespace paper_helpers_test {

namespace {

TEST(DuplexMode, TheTableOfLayoutOrientationAndFlip) {
  struct Case {
    int code, orientation, flip;
    bool booklet;
    int result;
  };
  const Case cases[] = {
      {1, 1, 1, true, 3},  {1, 2, 1, true, 3},  {1, 1, 0, true, 2},  {2, 2, 5, true, 2},
      {1, 1, 0, false, 2}, {2, 1, 0, false, 3}, {1, 2, 0, false, 3}, {2, 2, 0, false, 2},
      {3, 1, 1, false, 3}, {4, 1, 1, false, 2}, {5, 2, 1, false, 2}, {4, 2, 1, false, 3},
      {1, 7, 0, false, 3}, {1, 1, 2, false, 3}, {6, 1, 0, false, 2}, {4, 1, 0, false, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetDuplexMode(c.code, c.orientation, c.flip, c.booklet), c.result)
        << c.code << "/" << c.orientation << "/" << c.flip << "/" << c.booklet;
}

TEST(QueuePaperSize, FirstEntryWithBothSides) {
  PrinterQueueInfo queue;
  queue.paperCount = 3;
  queue.paperNumbers = new WORD[3]{9, 1, 9};
  queue.paperSizes = new POINT[3]{{2100, 0}, {2159, 2794}, {2100, 2970}};
  int32_t w = 0, h = 0;
  EXPECT_FALSE(LookupQueuePaperSize(9, &w, &h, &queue)) << "a later entry is not examined";
  EXPECT_TRUE(LookupQueuePaperSize(1, &w, &h, &queue));
  EXPECT_EQ(w, 2159);
  EXPECT_EQ(h, 2794);
  EXPECT_FALSE(LookupQueuePaperSize(5, &w, &h, &queue));
  EXPECT_FALSE(LookupQueuePaperSize(1, &w, &h, nullptr));
}

struct InfoLines : ::testing::Test {
  void SetUp() override {
    queue.paperCount = 3;
    queue.paperNumbers = new WORD[3]{DMPAPER_LETTER, DMPAPER_A4, 77};
    queue.paperSizes = new POINT[3]{{2159, 2794}, {2100, 2970}, {2125, 3000}};
    dm.dmSize = sizeof dm;
    param.hPrinter = reinterpret_cast<HANDLE>(1);
    param.pPublicDM = &dm;
    page.SetPageParam(&param);
    window = CreateWindowExW(0, u"Static", u"unchanged", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    platform::SetUILanguage(1033);
  }
  void TearDown() override { DestroyWindow(window); }
  std::u16string Shown() {
    char16_t text[300] = {};
    GetWindowTextW(window, text, 300);
    return text;
  }
  PrinterQueueInfo queue;
  DEVMODEW dm{};
  OEMUIPSPARAM param{};
  CJXUtility page;
  HWND window = nullptr;
};

TEST_F(InfoLines, PrintedOnAndDocumentSize) {
  struct Case {
    short paper;
    int orientation;
    bool rotated, metric, fit;
    int scale;
    int margin;
    const char16_t* printedOn;
  };
  const Case cases[] = {
      {DMPAPER_LETTER, 1, false, false, false, 100, 0, u"Printed on: 8.5 \u00D7 11 inches"},
      {DMPAPER_LETTER, 2, false, false, false, 100, 0, u"Printed on: 11 \u00D7 8.5 inches"},
      {DMPAPER_LETTER, 2, true, false, false, 100, 0, u"Printed on: 8.5 \u00D7 11 inches"},
      {DMPAPER_A4, 1, false, true, false, 100, 1, u"Printed on: 210 \u00D7 297 mm+Margin"},
      {77, 1, false, true, false, 100, 0, u"Printed on: 212 \u00D7 300 mm"},  // the half rounds down
      {77, 1, false, true, false, 50, 0, u"Printed on: 106 \u00D7 150 mm"},
      {DMPAPER_LETTER, 1, false, true, true, 100, 0, u"Printed on: 210 \u00D7 297 mm"},  // target A4
  };
  for (const Case& c : cases) {
    dm.dmPaperSize = c.paper;
    PaperLayoutFacts facts;
    facts.orientation = c.orientation;
    facts.rotated = c.rotated;
    facts.metric = c.metric;
    facts.scale = c.scale;
    facts.fitToPaper = c.fit;
    facts.targetPaper = DMPAPER_A4;
    page.UpdatePrintedOnText(facts, &queue, window, c.margin);
    EXPECT_EQ(Shown(), c.printedOn);
  }
  dm.dmPaperSize = DMPAPER_LETTER;
  PaperLayoutFacts facts;
  facts.orientation = 2;
  facts.pdlType = 4;
  facts.scale = 50;  // not applied to the document size
  page.UpdateDocumentSizeText(facts, &queue, window);
  EXPECT_EQ(Shown(), u"Document Size 11 \u00D7 8.5 inches");
  facts.pdlType = 2;  // landscape rotates the order only for the two ink PDLs
  page.UpdateDocumentSizeText(facts, &queue, window);
  EXPECT_EQ(Shown(), u"Document Size 8.5 \u00D7 11 inches");
  // No size: the line stays.
  SetWindowTextW(window, u"unchanged");
  dm.dmPaperSize = 55;
  param.hPrinter = nullptr;
  page.UpdatePrintedOnText(facts, &queue, window, 0);
  EXPECT_EQ(Shown(), u"unchanged");
}

TEST_F(InfoLines, DiagonalAngleOfThePage) {
  PaperLayoutFacts facts;
  dm.dmPaperSize = DMPAPER_LETTER;
  EXPECT_EQ(page.GetPageDiagonalAngle(&queue, facts), 52);
  dm.dmPaperSize = DMPAPER_A4;
  EXPECT_EQ(page.GetPageDiagonalAngle(&queue, facts), 54);
  facts.orientation = 2;
  EXPECT_EQ(page.GetPageDiagonalAngle(&queue, facts), 35);
  param.hPrinter = nullptr;
  dm.dmPaperSize = 55;
  EXPECT_EQ(page.GetPageDiagonalAngle(&queue, facts), 52);
}

TEST(DuplexFlipText, BuiltInTexts) {
  CJXUtility page;
  char16_t text[255];
  page.GetDuplexFlipText(true, text);
  EXPECT_EQ(std::u16string(text), u"Yes, Flip, Up");
  page.GetDuplexFlipText(false, text);
  EXPECT_EQ(std::u16string(text), u"Yes, Flip, Over");
}

// ---- tables in printer data ----

std::vector<BYTE> Utf16(const std::u16string& s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(BYTE(c & 0xFF));
    out.push_back(BYTE(c >> 8));
  }
  return out;
}

std::vector<BYTE> Record(const std::u16string& name, DWORD id) {
  std::vector<BYTE> out = Utf16(name);
  out.insert(out.end(), {0, 0, 0, BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24)});
  return out;
}

struct CapabilityAnswers {
  std::vector<WORD> bins;
  std::vector<std::u16string> binNames;
  std::vector<DWORD> mediaTypes;
  std::vector<std::u16string> mediaNames;
  std::vector<WORD> papers;
  std::vector<std::u16string> paperNames;
};
CapabilityAnswers g_answers;

DWORD Names(const std::vector<std::u16string>& names, size_t field, void* out) {
  if (out) {
    auto* p = static_cast<char16_t*>(out);
    for (size_t i = 0; i < names.size(); ++i) {
      std::memset(p + i * field, 0, field * 2);
      std::memcpy(p + i * field, names[i].data(), std::min(names[i].size(), field) * 2);
    }
  }
  return DWORD(names.size());
}

DWORD Answer(HANDLE, const std::u16string&, WORD capability, void* out, const DEVMODEW*) {
  switch (capability) {
    case DC_BINS:
      if (out && !g_answers.bins.empty()) std::memcpy(out, g_answers.bins.data(), g_answers.bins.size() * 2);
      return DWORD(g_answers.bins.size());
    case DC_BINNAMES: return Names(g_answers.binNames, 24, out);
    case DC_MEDIATYPES:
      if (out && !g_answers.mediaTypes.empty()) std::memcpy(out, g_answers.mediaTypes.data(), g_answers.mediaTypes.size() * 4);
      return DWORD(g_answers.mediaTypes.size());
    case DC_MEDIATYPENAMES: return Names(g_answers.mediaNames, 64, out);
    case DC_PAPERS:
      if (out && !g_answers.papers.empty()) std::memcpy(out, g_answers.papers.data(), g_answers.papers.size() * 2);
      return DWORD(g_answers.papers.size());
    case DC_PAPERNAMES: return Names(g_answers.paperNames, 64, out);
  }
  return DWORD(-1);
}

struct Tables : ::testing::Test {
  void SetUp() override {
    platform::DriverPackage package;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Tables", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Tables", &printer, &defaults));
    g_answers = {};
    platform::SetDeviceCapabilitiesFallback(Answer);
  }
  void TearDown() override {
    platform::SetDeviceCapabilitiesFallback(nullptr);
    ClosePrinter(printer);
  }
  std::vector<BYTE> Value(const char16_t* name) {
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer, name, &type, nullptr, 0, &needed);
    std::vector<BYTE> out(needed);
    if (needed && GetPrinterDataW(printer, name, &type, out.data(), needed, &needed) != ERROR_SUCCESS) out.clear();
    return out;
  }
  DWORD Dword(const char16_t* name) {
    DWORD type = 0, needed = 0, value = 0xDEAD;
    GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
    return value;
  }
  tovtest::TempRoot root;
  HANDLE printer = nullptr;
};

std::vector<BYTE> Join(std::vector<std::vector<BYTE>> parts, size_t size) {
  std::vector<BYTE> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  out.resize(size, 0);
  return out;
}

TEST_F(Tables, TrayTableBytesWithFullFieldNames) {
  const std::u16string full(24, u'F');
  g_answers.bins = {15, 257, 260};
  g_answers.binNames = {u" Tray 1", full, u"A\u3000"};
  ASSERT_TRUE(CJXUtility::StoreTrayTable(u"Tables"));
  EXPECT_EQ(Dword(u"JXTrayCount"), 3u);
  EXPECT_EQ(Dword(u"CombinedMediaFilteredState"), 1u);
  EXPECT_EQ(Value(u"JXTRAYINFOREGDATA"),
            Join({Record(u"Tray 1", 15), Record(full.substr(0, 22), 257), Record(u"A\u3000", 260)}, 4 * 52));
}

TEST_F(Tables, EmptyAndMismatchedTrayLists) {
  ASSERT_TRUE(CJXUtility::StoreTrayTable(u"Tables"));
  EXPECT_EQ(Dword(u"JXTrayCount"), 0u);
  EXPECT_EQ(Value(u"JXTRAYINFOREGDATA"), std::vector<BYTE>(52, 0));
  g_answers.bins = {1, 2};
  g_answers.binNames = {u"One"};
  EXPECT_FALSE(CJXUtility::StoreTrayTable(u"Tables"));
  EXPECT_EQ(Dword(u"JXTrayCount"), 0u) << "nothing written";
  EXPECT_EQ(Dword(u"CombinedMediaFilteredState"), 1u);
  EXPECT_FALSE(CJXUtility::StoreTrayTable(u"No such queue"));
}

TEST_F(Tables, MediaTablesDropTheHelpEntry) {
  const std::u16string full(64, u'M');
  g_answers.mediaTypes = {0x101, 0x10203, 0x105};
  g_answers.mediaNames = {u"Plain", full, u"HelpIndex=3"};
  ASSERT_TRUE(CJXUtility::StoreMediaTypeTable(u"Tables"));
  EXPECT_EQ(Dword(u"JXMediaCount"), 2u);
  EXPECT_EQ(Value(u"JXMEDIAINFOREGDATA"), Join({Record(u"Plain", 0x101), Record(full.substr(0, 62), 0x10203)}, 3 * 132));
  g_answers.papers = {DMPAPER_LETTER, DMPAPER_A4};
  g_answers.paperNames = {u"Letter", u"A4"};
  ASSERT_TRUE(CJXUtility::StoreMediaSizeTable(u"Tables"));
  EXPECT_EQ(Dword(u"JXMediaSizeCount"), 2u);
  EXPECT_EQ(Value(u"JXMEDIAINSIZEFOREGDATA"), Join({Record(u"Letter", 1), Record(u"A4", 9)}, 3 * 132));
  g_answers.papers.clear();
  g_answers.paperNames.clear();
  EXPECT_FALSE(CJXUtility::StoreMediaSizeTable(u"Tables")) << "an empty list is no table";
}

// ---- Output-tab tests ----

TEST(OutputTab, OfferedWhenTheDeviceHasOutputAccessories) {
  tovtest::TempRoot root;
  CJXUtility page;
  tovuitest::Options helper;
  EXPECT_FALSE(page.IsOutputTabNeeded(&helper, kProductVerod));
  helper.options[u"PCVFoldUnit"] = u"Installed";
  EXPECT_TRUE(page.IsOutputTabNeeded(&helper, kProductVerod));
  helper.options[u"PCVFoldUnit"] = u"notinstalled";
  EXPECT_FALSE(page.IsOutputTabNeeded(&helper, kProductVerod));
  helper.options[u"SHAccessoryOutputBins"] = u"Stacker";
  EXPECT_TRUE(page.IsOutputTabNeeded(&helper, kProductDedev));
  EXPECT_FALSE(page.IsOutputTabNeeded(&helper, kProductZozuv));
  // Standard class: an accessory bin with a usable bin list, or several bins.
  tovuitest::Options standard;
  EXPECT_FALSE(page.IsOutputTabNeeded(&standard, kProductStandard));
  standard.usableBins = 1;
  EXPECT_FALSE(page.IsOutputTabNeeded(&standard, kProductStandard));
  standard.usableBins = 2;
  EXPECT_TRUE(page.IsOutputTabNeeded(&standard, kProductStandard));
  standard.usableBins = -1;
  standard.options[u"AccessoryOutputBins"] = u"MBM5";
  standard.features[u"Punching"] = 1;
  EXPECT_TRUE(page.IsOutputTabNeeded(&standard, kProductStandard));
  standard.options[u"AccessoryOutputBins"] = u"MBM3Stacker";
  EXPECT_FALSE(page.IsOutputTabNeeded(&standard, kProductStandard));
  EXPECT_FALSE(CJXUtility::HasAccountingTabKeyword(&standard));
  standard.options[u"JXAccountingTabDisplay"] = u"";
  EXPECT_TRUE(CJXUtility::HasAccountingTabKeyword(&standard));
  EXPECT_FALSE(CJXUtility::HasAccountingTabKeyword(nullptr));
}

}  // namespace

namespace {

TEST(PaperSizeDimensions, QueueTableWithoutTheHelpersForm) {
  PrinterQueueInfo queue;
  queue.paperCount = 1;
  queue.paperNumbers = new WORD[1]{DMPAPER_A4};
  queue.paperSizes = new POINT[1]{{2100, 2970}};
  DEVMODEW dm{};
  dm.dmPaperSize = DMPAPER_LETTER;
  tovuitest::Options helper;
  helper.devmode = &dm;
  CJXUtility page;
  int32_t w = 1, h = 1;
  EXPECT_FALSE(page.GetPaperSizeDimensions(DMPAPER_A4, &w, &h, &queue, nullptr));
  EXPECT_EQ(w, 0);
  EXPECT_TRUE(page.GetPaperSizeDimensions(DMPAPER_A4, &w, &h, &queue, &helper));
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(h, 2970);
  EXPECT_FALSE(page.GetPaperSizeDimensions(DMPAPER_A4, &w, &h, nullptr, &helper));
}

TEST(InfoTextLines, TheHandCursorOverTheLines) {
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr, nullptr, nullptr);
  HWND line = CreateWindowExW(0, u"Static", u"before", WS_CHILD, 0, 0, 80, 10, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(889)), nullptr, nullptr);
  ASSERT_NE(line, nullptr);
  CJXUtility::SubclassPrintedOnText(dialog);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  SendMessageW(line, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // Every message still reaches the control's own procedure.
  SetWindowTextW(line, u"after");
  char16_t text[16] = {};
  GetWindowTextW(line, text, 16);
  EXPECT_EQ(std::u16string(text), u"after");
  DestroyWindow(dialog);
}

}  // namespace

}  // namespace paper_helpers_test
