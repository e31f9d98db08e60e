// Paper lists: the custom size against the duplexable ranges (inclusive
// bounds, width against width), the media-width sensor, the user's media
// names and the device's bin names on the tree items, the paper number's
// form option, and the tabs' list marker.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "foundation/driver_files.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/user.h"

namespace {

// The sheet's duplex item carries its public id, as the generic driver's does.
BYTE PaperSheetIds(const std::string& keyword) { return keyword == "Duplex" ? 7 : enginetest::StandardId(keyword); }

class PaperListTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"TOV Paper Driver", "paper.gpd", {"paper.xml"});
    package.dependentFiles.push_back(u"paper.xml");
    return tovtest::QueueSetup().Package(package).Queue(u"Paper");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    heap_ = HeapCreate(0, 0, 0);
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("paper.gpd"), PaperSheetIds);
    devmode_.dmSize = sizeof devmode_;
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Paper");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.hOEMHeap = heap_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    NewEngine();
  }
  // A fresh engine: the duplex unit's answer is kept for an engine's life.
  void NewEngine() {
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
  }
  void TearDown() override {
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    if (heap_) HeapDestroy(heap_);
  }
  void SetBidiList(const char16_t* name, const std::u16string& multi) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_MULTI_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(multi.data())),
                                DWORD(multi.size() * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  std::string Text(const std::string& feature, size_t option) {
    return platform::ToUtf8(sheet_->Option(feature, option).pData);
  }
  // The helper XML of the paper lists, loaded into the engine's rule engine.
  void LoadRules() {
    char16_t* path = nullptr;
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"paper.xml") && path);
    const bool loaded = parser_.Load(path);
    delete[] path;
    ASSERT_TRUE(loaded);
    parser_.loaded = 1;
    engine_->SetXmlParser(&parser_);
  }
  std::vector<BYTE> Data(const char16_t* name, DWORD* type = nullptr) {
    return tovtest::PrinterDataBytes(printer_, nullptr, name, type);
  }

  HANDLE heap_ = nullptr;
  DEVMODEW devmode_{};
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  CJXXmlParser parser_;
};

TEST_F(PaperListTest, CustomSizeAgainstTheDuplexableRanges) {
  EXPECT_EQ(engine_->CheckCustomSizeDuplexable(), 0) << "Letter is not a custom size";
  sheet_->Select("PaperSize", "CUSTOMSIZE");
  struct Case {
    short width, length;
    int32_t answer;
  } cases[] = {
      {2159, 2794, 1},  // 8.5 x 11 lies in both ranges
      {2159, 3556, 2},  // 8.5 x 14: the first range's corner, outside the second
      {3556, 2159, 2},  // the same sheet turned: width is compared with width
      {1481, 2101, 1},  // 5.83 x 8.27: the lower corner belongs to the range
      {1270, 1270, 2},  // 5 x 5 is below the first range
  };
  for (const Case& c : cases) {
    devmode_.dmPaperWidth = c.width;
    devmode_.dmPaperLength = c.length;
    EXPECT_EQ(engine_->CheckCustomSizeDuplexable(), c.answer) << c.width << " x " << c.length;
  }
  devmode_.dmPaperWidth = devmode_.dmPaperLength = 0;
  EXPECT_EQ(engine_->CheckCustomSizeDuplexable(), 0) << "no size";
}

// Two-sided printing of a custom size: a size the unit cannot take leaves the
// unit for manual two-sided printing where that is offered (even when its
// option is marked constrained), else for one-sided printing; a size inside
// the ranges, a one-sided job, a printer without a unit or a paper that is
// no custom size change nothing.
TEST_F(PaperListTest, CustomSizeOutsideTheRangesLeavesTheDuplexUnit) {
  struct Case {
    const char* name;
    const char* paper;
    bool unit, manual;
    uint16_t duplex;
    short width, length;
    uint16_t duplexAfter;
    uint32_t manualAfter;
    LONG duplexItemAfter, manualItemAfter;
  } cases[] = {
      {"outside, manual offered", "CUSTOMSIZE", true, true, 2, 2159, 3556, 2, 1, 0, 1},
      {"outside, unit only", "CustomPageSize", true, false, 3, 2159, 3556, 1, 0, 0, 0},
      {"inside", "CUSTOMSIZE", true, true, 2, 2159, 2794, 2, 0, 1, 0},
      {"no unit", "CUSTOMSIZE", false, true, 2, 2159, 3556, 2, 0, 1, 0},
      {"one-sided", "CUSTOMSIZE", true, true, 1, 2159, 3556, 1, 0, 1, 0},
      {"no custom size", "A4", true, true, 2, 2159, 3556, 2, 0, 1, 0},
  };
  for (const Case& c : cases) {
    sheet_->Select("PaperSize", c.paper);
    sheet_->Select("DuplexUnit", c.unit ? "Installed" : "NotInstalled");
    sheet_->Select("ManualDuplex", c.manual ? "INSTALLED" : "NOTINSTALLED");
    sheet_->Item("Duplex")->Sel = 1;
    sheet_->Item("JXPrintOnBothSidesManually")->Sel = 0;
    sheet_->Option("JXPrintOnBothSidesManually", 1).Flags |= OPTPF_OVERLAY_WARNING_ICON;
    devmode_.dmPaperWidth = c.width;
    devmode_.dmPaperLength = c.length;
    NewEngine();
    JXBlock settings = engine_->workingSettings().View();
    settings.SetU32(treefield::kSpoolPath, 3);
    settings.SetU16(treefield::kDuplex, c.duplex);
    settings.SetU32(treefield::kManualDuplex, 0);
    engine_->UpdateDuplexForCustomSize();
    EXPECT_EQ(settings.U16(treefield::kDuplex), c.duplexAfter) << c.name;
    EXPECT_EQ(settings.U32(treefield::kManualDuplex), c.manualAfter) << c.name;
    EXPECT_EQ(sheet_->Item("Duplex")->Sel, c.duplexItemAfter) << c.name;
    EXPECT_EQ(sheet_->Item("JXPrintOnBothSidesManually")->Sel, c.manualItemAfter) << c.name;
    EXPECT_NE(sheet_->Option("JXPrintOnBothSidesManually", 1).Flags & OPTPF_OVERLAY_WARNING_ICON, 0u)
        << c.name << ": the constrained mark is put back";
  }
  // Manual two-sided printing already chosen is left alone.
  sheet_->Select("PaperSize", "CUSTOMSIZE");
  sheet_->Item("Duplex")->Sel = 1;
  NewEngine();
  JXBlock settings = engine_->workingSettings().View();
  settings.SetU32(treefield::kSpoolPath, 3);
  settings.SetU16(treefield::kDuplex, 2);
  settings.SetU32(treefield::kManualDuplex, 1);
  engine_->UpdateDuplexForCustomSize();
  EXPECT_EQ(sheet_->Item("Duplex")->Sel, 1);
}

TEST_F(PaperListTest, MediaWidthSensorForWidePapers) {
  OPTITEM* sensor = sheet_->Item("MediaWidthSensor");
  engine_->ApplyMediaWidthSensor(1, u"a3");
  EXPECT_EQ(sensor->Sel, 0) << "the prefixes compare exactly";
  engine_->ApplyMediaWidthSensor(1, u"SUPER_B_WIDE");
  EXPECT_EQ(sensor->Sel, 1);
  sensor->Sel = 0;
  engine_->workingSettings().View().SetU32(JXOffset::TargetPaper, 8);
  engine_->ApplyMediaWidthSensor(2, u"A4");
  EXPECT_EQ(sensor->Sel, 1) << "target paper 8 is wide whatever the paper";
  sensor->Sel = 0;
  engine_->ApplyMediaWidthSensor(3, u"A3");
  EXPECT_EQ(sensor->Sel, 0);
}

TEST_F(PaperListTest, UserMediaNamesFillTheBlankOptions) {
  static char16_t blank[4][2] = {u" ", u" ", u" ", u" "};
  for (size_t i = 0; i < 4; ++i) sheet_->Option("MediaType", i + 1).pData = blank[i];
  std::vector<std::u16string> names;
  engine_->FillUserDefinedMediaNames(&names);
  EXPECT_TRUE(names.empty()) << "no names in the cache";
  SetBidiList(u"UserDefinedMedia", std::u16string(u"Card\0Vellum\0Kraft\0\0", 19));
  engine_->FillUserDefinedMediaNames(&names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Card", u"Vellum", u"Kraft"}));
  EXPECT_EQ(Text("MediaType", 0), "Plain Paper");
  EXPECT_EQ(Text("MediaType", 1), "Card");
  EXPECT_EQ(Text("MediaType", 3), "Kraft");
  EXPECT_EQ(Text("MediaType", 4), " ") << "no name left";
}

TEST_F(PaperListTest, DeviceBinNamesFollowTheBinKeywords) {
  SetBidiList(u"OutputBinNames", std::u16string(u"Top Tray\0Side Tray\0\0", 20));
  engine_->ApplyOutputBinNames(nullptr);
  EXPECT_EQ(Text("OutputBin", 0), "Automatic");
  EXPECT_EQ(Text("OutputBin", 1), "Top Tray");
  EXPECT_EQ(Text("OutputBin", 2), "Side Tray");
  EXPECT_EQ(Text("OutputBin", 3), "Stacker");
}

TEST_F(PaperListTest, PaperNumberToFormOption) {
  EXPECT_EQ(engine_->FindPaperItemOption(DMPAPER_A4), 1);
  EXPECT_EQ(engine_->FindPaperItemOption(DMPAPER_LETTER), 0);
  EXPECT_EQ(engine_->FindPaperItemOption(DMPAPER_A3), -1);
}

TEST(PaperListMarker, OnlyALeadingMarkerIsRemoved) {
  char16_t marked[] = u"<< Letter";
  EXPECT_TRUE(HasDoubleAngleMarker(marked));
  EXPECT_TRUE(RemoveDoubleAngleMarker(marked));
  EXPECT_EQ(std::u16string(marked), u"Letter");
  char16_t inner[] = u"Tray << 2";
  EXPECT_TRUE(HasDoubleAngleMarker(inner));
  EXPECT_FALSE(RemoveDoubleAngleMarker(inner));
  EXPECT_EQ(std::u16string(inner), u"Tray << 2");
  char16_t plain[] = u"A4";
  EXPECT_FALSE(HasDoubleAngleMarker(plain));
  EXPECT_FALSE(RemoveDoubleAngleMarker(plain));
  EXPECT_FALSE(RemoveDoubleAngleMarker(nullptr));
}

}  // namespace

namespace {

TEST_F(PaperListTest, BuiltInBannerNamesAreNotTheUsersBanners) {
  EXPECT_EQ(engine_->IsUserBannerPaper(u"A4", u"My Banner"), 0) << "not a banner keyword";
  EXPECT_EQ(engine_->IsUserBannerPaper(u"jx_banner_1", u"My Banner"), 0) << "the prefix is case-sensitive";
  EXPECT_EQ(engine_->IsUserBannerPaper(u"JX_BANNER_1", u"BANNER 210"), 0) << "built-in string 1027, any case";
  EXPECT_EQ(engine_->IsUserBannerPaper(u"JX_BANNER_1", u"My Banner"), 1);
}

}  // namespace


namespace {

// Each limit as a REG_DWORD in micrometres, and the widest width once more
// in tenths of a millimetre.
TEST_F(PaperListTest, CustomSizeLimitsFromTheRules) {
  engine_->WriteCustomSizeLimits(printer_);
  EXPECT_TRUE(Data(u"JXCustomMaxWidth").empty()) << "no rules loaded";
  LoadRules();
  engine_->WriteCustomSizeLimits(nullptr);
  EXPECT_TRUE(Data(u"JXCustomMaxWidth").empty()) << "no printer";
  engine_->WriteCustomSizeLimits(printer_);
  struct Case {
    const char16_t* name;
    std::vector<BYTE> bytes;
  } cases[] = {
      {u"JXCustomMinLength", {0x18, 0xF0, 0x01, 0x00}},  // 127000 (5 inches)
      {u"JXCustomMaxLength", {0x80, 0x9A, 0x12, 0x00}},  // 1219200 (48 inches)
      {u"JXCustomMinWidth", {0xA8, 0x29, 0x01, 0x00}},   // 76200 (3 inches)
      {u"JXCustomMaxWidth", {0xB8, 0x96, 0x06, 0x00}},   // 431800 (17 inches)
      {u"MaxPaperWidth", {0xDE, 0x10, 0x00, 0x00}},      // 4318
  };
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(Data(c.name, &type), c.bytes) << platform::ToUtf8(c.name);
    EXPECT_EQ(type, DWORD(REG_DWORD)) << platform::ToUtf8(c.name);
  }
}

// The combo lists the papers in the helper XML's order; a name the GPD
// lacks is skipped and the custom size goes after the listed papers.
TEST_F(PaperListTest, PaperComboFollowsTheHelperList) {
  HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 0, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  auto entries = [&] {
    std::vector<std::string> out;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[128] = {};
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      out.push_back(platform::ToUtf8(text));
    }
    return out;
  };
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Earlier"));
  // Without the helper list the list is not filled, and says so: the page
  // then fills it from the form item.
  EXPECT_FALSE(engine_->FillPaperSizeList(combo, &parser_));
  EXPECT_EQ(entries(), std::vector<std::string>{"Earlier"}) << "without the helper list nothing changes";
  LoadRules();
  EXPECT_TRUE(engine_->FillPaperSizeList(combo, &parser_));
  EXPECT_EQ(entries(), (std::vector<std::string>{"A4", "Letter", "Custom Page"}));
  DestroyWindow(combo);
}

// Option texts take the display names the engine read first, except a
// user's own form and an option shown by resource id.
TEST_F(PaperListTest, DisplayNamesReplaceTheOptionTexts) {
  engine_->ApplyOptionDisplayNames();
  EXPECT_EQ(Text("PaperSize", 1), "A4");
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.pName = const_cast<LPWSTR>(u"My Letter");
  form.Size = {215900, 279400};
  form.ImageableArea = {0, 0, 215900, 279400};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&form)));
  static char16_t stale[4][16] = {u"My Letter", u"old A4", u"old plain", u"old user"};
  sheet_->Option("PaperSize", 0).pData = stale[0];
  sheet_->Option("PaperSize", 1).pData = stale[1];
  sheet_->Option("MediaType", 0).pData = stale[2];
  sheet_->Option("MediaType", 1).pData = stale[3];
  sheet_->Option("MediaType", 2).pData = reinterpret_cast<LPWSTR>(uintptr_t(1234));
  engine_->ApplyOptionDisplayNames();
  EXPECT_EQ(Text("PaperSize", 0), "My Letter") << "the user's form keeps its name";
  EXPECT_EQ(Text("PaperSize", 1), "A4");
  EXPECT_EQ(Text("MediaType", 0), "Plain Paper");
  EXPECT_EQ(Text("MediaType", 1), "User 1");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(sheet_->Option("MediaType", 2).pData), uintptr_t(1234));
}

}  // namespace
