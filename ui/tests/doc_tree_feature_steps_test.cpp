// The document tree's set-up on colour, quality and the installation's
// device lists: what the first sheet after an installation leaves in the
// queue's printer data for the other deliverables, and the colour item that
// offers no choice.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "win32/windows.h"

namespace doc_tree_feature_steps_test {

namespace {

constexpr const char16_t* kDriver = u"Tessly Feature Steps";
constexpr const char16_t* kJctKey = u"PrinterDriverData\\JCTData";
constexpr const char16_t* kDataKey = u"PrinterDriverData";

std::u16string Text(const std::vector<BYTE>& bytes) {
  std::u16string s;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) s.push_back(char16_t(bytes[i] | bytes[i + 1] << 8));
  return s;
}

class FeatureStepsQueue : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(kDriver, gpd_, "trees.ini",
                                        {u"tovui.dll", u"tovtreestr.dll"}));
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
    // The queue's own installation wrote its lists already; the tests look
    // at what a document sheet writes.
    for (const char16_t* name : {u"JXCustomPaperSizeCount", u"JXCustomPaperSizeDimensions"})
      DeletePrinterDataExW(printer_, kDataKey, name);
    for (const char16_t* name : {u"PaperSizeDevCaps", u"MediaTypesDevCaps"}) DeletePrinterDataExW(printer_, kJctKey, name);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    tovtest::UiQueueTest::TearDown();
  }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              DWORD(ERROR_SUCCESS));
  }
  // Opens the printing preferences; `look` sees the sheet, then Cancel.
  void OpenPreferences(const std::function<void(HWND)>& look = nullptr) {
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      if (look) look(sheet);
      platform::UserPressSheetButton(sheet, IDCANCEL);
    });
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), need, &need));
    const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    ASSERT_NE(dm, nullptr);
    std::vector<BYTE> buffer(dm->dmSize + dm->dmDriverExtra);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                  DM_OUT_BUFFER | DM_IN_PROMPT),
              IDCANCEL);
  }
  // The hidden flag of the Advanced tree's item of that name; false when the
  // tree has no such item.
  bool TreeItemHidden(HWND sheet, const std::u16string& name, bool* found) {
    *found = false;
    if (!platform::UserChooseSheetPage(sheet, u"Advanced")) return false;
    for (POPTITEM item : platform::TreePageItems(platform::SheetPageByTitle(sheet, u"Advanced")))
      if (item && item->pName && name == item->pName) {
        *found = true;
        return (item->Flags & OPTIF_HIDE) != 0;
      }
    return false;
  }

  std::string gpd_ = "doc_tree_feature.gpd";
};

struct InstallCase {
  const char* name;
  DWORD installing;  // InstallationComplete
  DWORD selection;   // QuessaPrinter
  bool ranges;       // the custom two-sided ranges are recorded
  bool lists;        // the paper and media lists of the job capabilities
};
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class InstallCases : public FeatureStepsQueue, public ::testing::WithParamInterface<InstallCase> {};

// The lists are written by the first sheet after an installation only; the
// job-capability lists are a printer-selection queue's.
TEST_P(InstallCases, TheFirstSheetAfterAnInstallationRecordsTheDeviceLists) {
  const InstallCase& c = GetParam();
  SetDword(u"InstallationComplete", c.installing);
  SetDword(u"QuessaPrinter", c.selection);
  OpenPreferences();

  DWORD type = 0;
  const std::vector<BYTE> count = tovtest::PrinterDataBytes(printer_, kDataKey, u"JXCustomPaperSizeCount", &type);
  const std::vector<BYTE> ranges =
      tovtest::PrinterDataBytes(printer_, kDataKey, u"JXCustomPaperSizeDimensions", &type);
  if (c.ranges) {
    EXPECT_EQ(count, (std::vector<BYTE>{2, 0, 0, 0}));
    EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
    EXPECT_EQ(Text(ranges), std::u16string(u"A5_TO_A4^B5_TO_LEGAL\0\0", 22));
  } else {
    EXPECT_TRUE(count.empty());
    EXPECT_TRUE(ranges.empty());
  }

  const std::vector<BYTE> papers = tovtest::PrinterDataBytes(printer_, kJctKey, u"PaperSizeDevCaps", &type);
  const std::vector<BYTE> media = tovtest::PrinterDataBytes(printer_, kJctKey, u"MediaTypesDevCaps");
  if (c.lists) {
    EXPECT_EQ(type, DWORD(REG_SZ));
    // Keyword and name of each option, each pair closed by ';', and the
    // terminating null stored with the text.
    EXPECT_EQ(Text(papers), std::u16string(u"A4|A4;LETTER|Letter;\0", 21));
    EXPECT_EQ(Text(media), std::u16string(u"PLAIN|Plain;HEAVY_GLOSSY|Heavy Glossy;\0", 39));
  } else {
    EXPECT_TRUE(papers.empty());
    EXPECT_TRUE(media.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(DocTreeFeatureSteps, InstallCases,
                         ::testing::Values(InstallCase{"Installed", 0, 0, false, false},
                                           InstallCase{"JustInstalled", 1, 0, true, false},
                                           InstallCase{"JustInstalledSelection", 1, 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ColourOptionsCase {
  const char* name;
  const char* gpd;
  bool listed;  // the colour options go to the Color page's list
};
void PrintTo(const ColourOptionsCase& c, std::ostream* os) { *os << c.name; }

class ColourOptionsCases : public FeatureStepsQueue, public ::testing::WithParamInterface<ColourOptionsCase> {
 protected:
  void SetUp() override {
    gpd_ = GetParam().gpd;
    FeatureStepsQueue::SetUp();
  }
};

// A colour device's Tintora options leave the Advanced tree for the Color
// page's list; a monochrome device keeps them where they are.
TEST_P(ColourOptionsCases, OnlyAColourDeviceListsTheColourOptions) {
  bool found = false, hidden = false;
  OpenPreferences([&](HWND sheet) { hidden = TreeItemHidden(sheet, u"Text Halftone", &found); });
  ASSERT_TRUE(found);
  EXPECT_EQ(hidden, GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(DocTreeFeatureSteps, ColourOptionsCases,
                         ::testing::Values(ColourOptionsCase{"Colour", "doc_tree_tintora_colour.gpd", true},
                                           ColourOptionsCase{"Monochrome", "doc_tree_tintora_mono.gpd", false}),
                         [](const auto& info) { return std::string(info.param.name); });

BYTE ColourIsStandard(const std::string& keyword) { return keyword == "ColorMode" ? DMPUB_COLOR : 0; }

struct ColourItemCase {
  WORD options;
  bool hidden;
};

// Hidden with fewer than two choices; a real choice stays in the tree.
TEST(DocTreeFeatureSteps, TheColourItemLeavesTheTreeWithoutAChoice) {
  for (const ColourItemCase& c : {ColourItemCase{0, true}, ColourItemCase{1, true}, ColourItemCase{2, false}}) {
    SCOPED_TRACE(c.options);
    enginetest::GpdSheet sheet(tovtest::DataFile("doc_tree_colour.gpd"), ColourIsStandard);
    OPTITEM* item = sheet.Item("ColorMode");
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->pOptType->Count, 2);
    item->pOptType->Count = c.options;
    JXOemCUICoreHelper helper(&sheet.param, nullptr);
    CJXTreeView engine;
    engine.SetCoreHelper(&helper);
    engine.SetCommonUIParam(&sheet.param);
    engine.HideColorModeItem();
    EXPECT_EQ((item->Flags & OPTIF_HIDE) != 0, c.hidden);
    EXPECT_EQ((sheet.Item("MediaType")->Flags & OPTIF_HIDE) != 0, false) << "only the colour item";
    engine.SetCoreHelper(nullptr);
    engine.SetCommonUIParam(nullptr);
  }
}

}  // namespace

}  // namespace doc_tree_feature_steps_test
