// The standard Printing Shortcuts page driven by its messages: the page from
// the plug-in's template inside a window that records what a property sheet
// would be told, over a GPD sheet fixture, the UI object's quick-set engine
// and helper XML of shortcuts with up to ten rows and one with eleven.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "platform/commctl_test.h"
#include "platform/user_test.h"
#include "quickset_sheet.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/devmode_zlib.h"
#include "sheet_recorders.h"
#include "platform/sheet_test.h"
#include "test_queue.h"
#include "ui_queue.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/standard_tab.h"
#include "win32/commctrl.h"
#include "win32/modules.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace standard_tab_test {

namespace {

using std::u16string;
namespace f = docuifield;

inline const char16_t kDriver[] = u"TOV Shortcut Page Driver";

// What the page tells its sheet.
std::vector<UINT>& g_sheetMessages = tovuitest::g_sheetMarks.sent;

u16string Text(HWND window) {
  char16_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::vector<u16string> Entries(HWND combo) {
  std::vector<u16string> out;
  const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char16_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

class StandardTab : public tovtest::QueueTest {
 public:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kDriver, gpd_, {"standard_tab.xml"});
    package.dependentFiles = {u"standard_tab.xml"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Shortcuts");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    g_sheetMessages.clear();
    uiModule_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(uiModule_, nullptr);
    strings_ = LoadLibraryExW(u"tovtreestr.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(strings_, nullptr);
    sheet_ = std::make_unique<Sheet>(tovtest::DataFile(gpd_));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Shortcuts");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    ui_ = std::make_unique<CJXPrintUI>();
    char16_t* path = nullptr;
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"standard_tab.xml"));
    ASSERT_TRUE(ui_->GetXmlParser()->Load(path));
    delete[] path;
    ui_->GetXmlParser()->loaded = 1;
    tree().SetCoreHelper(helper_.get());
    tree().SetCommonUIParam(&sheet_->param);
    tab_ = std::make_unique<CJXDocUITab>();
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmPaperSize = DMPAPER_A4;
    sheetParam_.hPrinter = printer_;
    sheetParam_.pPublicDM = &devmode_;
    sheetParam_.pOEMDM = &stored_;
    tab_->SetPageParam(&sheetParam_);
    tab_->SetResourceModule(strings_);
    context_.tab = tab_.get();
    context_.treeView = &tree();
    context_.ui = ui_.get();
    context_.queueInfo = &queue_;
    for (JXBlock b : {working(), stored()}) {
      b.SetU16(JXOffset::Orientation, 1);
      b.SetU16(JXOffset::Duplex, 1);
      b.SetU32(f::kPagesPerSheet, 1);
    }
  }
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    if (host_) DestroyWindow(host_);
    tab_.reset();
    ui_.reset();
    helper_.reset();
    sheet_.reset();
    FreeLibrary(strings_);
    FreeLibrary(uiModule_);
  }

  CJXTreeView& tree() { return ui_->treeView(); }
  JXBlock working() { return tree().workingSettings().View(); }
  JXBlock stored() { return stored_.View(); }

  // The page, as the sheet creates it from the plug-in's template.
  void Open() {
    tovuitest::RegisterMarkingSheet(u"StandardTabSheet");
    host_ = CreateWindowExW(0, u"StandardTabSheet", u"Sheet", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(host_, nullptr);
    psp_.dwSize = sizeof psp_;
    psp_.lParam = reinterpret_cast<LPARAM>(&context_);
    page_ = CreateDialogParamW(uiModule_, MAKEINTRESOURCEW(docui::kTemplate), host_, CJXDocUITab::DialogProc,
                               reinterpret_cast<LPARAM>(&psp_));
    ASSERT_NE(page_, nullptr);
    ShowWindow(host_, SW_SHOW);
    ShowWindow(page_, SW_SHOW);
  }
  // Types over the edit's whole text.
  bool TypeOver(HWND edit, const u16string& text) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return platform::UserTypeText(edit, text);
  }
  HWND Item(int id) { return GetDlgItem(page_, id); }
  // The run-time control of the row of that feature.
  HWND Row(const u16string& feature) {
    const PresetDefinition& s = tab_->current();
    for (int i = 0; i < s.featureCount; ++i)
      if (feature == s.features[i]->name) return Item(s.features[i]->controlId);
    return nullptr;
  }
  // Every window with an id from 500 up to `last`.
  std::vector<int> RunTimeIds(int last = 560) {
    std::vector<int> ids;
    for (int id = docui::kFirstDynamicId; id <= last; ++id)
      if (Item(id)) ids.push_back(id);
    return ids;
  }
  void Notify(UINT code) {
    NMHDR header{host_, 0, code};
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
  bool Visible(int id) { return IsWindowVisible(Item(id)) != FALSE; }

  std::string gpd_ = "standard_tab.gpd";
  HMODULE uiModule_ = nullptr;
  HMODULE strings_ = nullptr;
  std::unique_ptr<Sheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXPrintUI> ui_;
  std::unique_ptr<CJXDocUITab> tab_;
  DEVMODEW devmode_{};
  JXPrivateDevMode stored_;
  OEMUIPSPARAM sheetParam_{};
  PrinterQueueInfo queue_;
  PageContext context_;
  PROPSHEETPAGEW psp_{};
  HWND host_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(StandardTab, AFreshSheetListsTheShortcutsAndAppliesTheFirst) {
  Open();
  EXPECT_EQ(Entries(Item(docui::kShortcutList)),
            (std::vector<u16string>{u"Everyday Printing", u"Eleven", u"Landscape Letter", u"Photos"}));
  EXPECT_EQ(SendMessageW(Item(docui::kShortcutList), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(working().Text(f::kShortcutName, 256), u"Everyday Printing");
  EXPECT_EQ(tab_->current().bitmapId, 301) << "the picture id is cut to an integer";
  // Six rows with controls of their own (a label and a list each, one check
  // box) and the fixed Copies and Scaling rows.
  EXPECT_EQ(RunTimeIds(), (std::vector<int>{500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510}));
  EXPECT_EQ(Text(Item(500)), u"&Paper size:");
  EXPECT_EQ(Entries(Row(u"PaperSize")), (std::vector<u16string>{u"A4", u"Letter"}));
  // Option texts lose their accelerators: the bracketed one whole, an "&"
  // before a blank stays; an option with neither a display name nor a text
  // is not offered.
  EXPECT_EQ(Entries(Row(u"JXFinish")), (std::vector<u16string>{u"Printing Help", u"Fit & Fill", u"Glossy "}));
  EXPECT_EQ(working().U16(JXOffset::Duplex), 1);
  EXPECT_EQ(SendMessageW(Row(u"Collate"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Text(Item(docui::kCopiesEdit)), u"1");
  EXPECT_EQ(Text(Item(docui::kScalingEdit)), u"100");
  EXPECT_TRUE(Visible(docui::kCopiesEdit));
  EXPECT_TRUE(Visible(docui::kScalingSpin));
  for (int id : {docui::kCustomText1, docui::kCustomText2, docui::kCustomText3, docui::kDimensions})
    EXPECT_FALSE(Visible(id)) << id;
  EXPECT_FALSE(Visible(docui::kPrintingHelp)) << "no product help is registered";
  // The rows after the last feature have no picture.
  EXPECT_TRUE(Visible(docui::kRowPictureFirst));
  EXPECT_FALSE(Visible(docui::kRowPictureFirst + 8));
  EXPECT_FALSE(Visible(docui::kRowPictureFirst + 5)) << "a number row shows the fixed picture instead";
}

TEST_F(StandardTab, StoredSelectionsComeBackAndAnUnofferedBindingShowsAsNone) {
  working().SetText(f::kShortcutName, 256, u"everyday printing");
  working().SetI32(f::kShortcutSelections + 8, 3);   // LeftEdgeBinding
  working().SetI32(f::kShortcutSelections + 12, 7);  // no such option
  working().SetI32(f::kShortcutSelections + 44, 3);
  Open();
  EXPECT_EQ(Text(Row(u"PaperSize")), u"A4");
  // Without a duplex unit and without manual two-sided printing only "None"
  // is offered.
  EXPECT_EQ(Entries(Row(u"Duplex")), (std::vector<u16string>{u"None"}));
  EXPECT_EQ(Text(Row(u"Duplex")), u"None");
  EXPECT_EQ(tab_->current().features[2]->selectedOption, 3) << "the choice itself stays";
  EXPECT_EQ(Text(Row(u"PagesPerSheet")), u"1 page per sheet");
  EXPECT_EQ(Text(Item(docui::kCopiesEdit)), u"3");
  EXPECT_EQ(sheet_->ById(DMPUB_COPIES_COLLATE)->Sel, 1) << "restoring applies nothing";
}

TEST_F(StandardTab, TypedTextInTheListIsUndone) {
  Open();
  HWND list = Item(docui::kShortcutList);
  SetWindowTextW(list, u"My own");
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(docui::kShortcutList, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(Text(list), u"Everyday Printing");
  EXPECT_TRUE(GetFocus() == list || GetParent(GetFocus()) == list);
}

TEST_F(StandardTab, APortraitClickOnThePreviewTurnsThePageAndFocusesTheLandscapeButton) {
  Open();
  g_sheetMessages.clear();
  SendMessageW(Item(docui::kPortraitPreview), BM_CLICK, 0, 0);
  EXPECT_EQ(working().U16(JXOffset::Orientation), 2);
  EXPECT_EQ(GetFocus(), Item(docui::kLandscapePreview));
  OPTITEM* oem = nullptr;
  ASSERT_EQ(helper_->FindOemItemByDMPubID(103, &oem), kCoreOk);
  EXPECT_EQ(oem->Sel, 1);
  EXPECT_TRUE(oem->Flags & OPTIF_CHANGED);
  EXPECT_EQ(sheet_->ById(DMPUB_ORIENTATION)->Sel, 1);
  ASSERT_FALSE(g_sheetMessages.empty());
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_CHANGED));
  SendMessageW(Item(docui::kLandscapePreview), BM_CLICK, 0, 0);
  EXPECT_EQ(working().U16(JXOffset::Orientation), 1);
  EXPECT_EQ(GetFocus(), Item(docui::kPortraitPreview));
}

TEST_F(StandardTab, CustomSettingsOnEntryShowTheThreeLinesAndNoRows) {
  working().SetU32(f::kCustomSettings, 1);
  working().SetText(f::kShortcutName, 256, u"Everyday Printing");
  Open();
  EXPECT_TRUE(RunTimeIds().empty());
  for (int id : {docui::kCustomText1, docui::kCustomText2, docui::kCustomText3}) EXPECT_TRUE(Visible(id)) << id;
  for (int i = 0; i < docui::kRows; ++i) EXPECT_FALSE(Visible(docui::kRowPictureFirst + i)) << i;
  EXPECT_FALSE(Visible(docui::kCopiesEdit));
  EXPECT_EQ(Text(Item(docui::kShortcutList)), u"Custom Print Settings");
  EXPECT_EQ(working().Text(f::kShortcutName, 256), u"Custom Print Settings");
  // Picking a shortcut leaves the custom state.
  ASSERT_TRUE(platform::UserPickComboItem(Item(docui::kShortcutList), 2));
  EXPECT_EQ(working().U32(f::kCustomSettings), 0u);
  EXPECT_EQ(working().Text(f::kShortcutName, 256), u"Landscape Letter");
  EXPECT_FALSE(Visible(docui::kCustomText1));
  EXPECT_EQ(working().U16(JXOffset::Orientation), 2) << "the shortcut's orientation was applied";
  EXPECT_EQ(sheet_->Selected("PaperSize"), "LETTER");
}

TEST_F(StandardTab, AShortcutThatCannotBeReadLeavesNoControlOfThePreviousOne) {
  Open();
  ASSERT_FALSE(RunTimeIds().empty());
  ASSERT_TRUE(platform::UserPickComboItem(Item(docui::kShortcutList), 1));  // eleven features
  EXPECT_TRUE(RunTimeIds().empty());
  EXPECT_EQ(tab_->nextId(), docui::kFirstDynamicId);
  EXPECT_EQ(tab_->current().featureCount, 0);
  for (int i = 0; i < docui::kRows; ++i) EXPECT_FALSE(Visible(docui::kRowPictureFirst + i)) << i;
  EXPECT_FALSE(Visible(docui::kCopiesEdit));
  EXPECT_FALSE(Visible(docui::kScalingEdit));
  // The page keeps working: a click on the preview still turns it.
  SendMessageW(Item(docui::kPortraitPreview), BM_CLICK, 0, 0);
  EXPECT_EQ(working().U16(JXOffset::Orientation), 2);
}

TEST_F(StandardTab, CopiesAndScalingAreKeptInRange) {
  Open();
  HWND copies = Item(docui::kCopiesEdit);
  ASSERT_TRUE(TypeOver(copies, u"0"));
  EXPECT_EQ(Text(copies), u"1") << "0 copies become 1 at once";
  EXPECT_EQ(sheet_->ById(DMPUB_COPIES_COLLATE)->Sel, 1);
  ASSERT_TRUE(platform::UserTypeText(copies, u"2"));
  EXPECT_EQ(sheet_->ById(DMPUB_COPIES_COLLATE)->Sel, 12);
  HWND scaling = Item(docui::kScalingEdit);
  ASSERT_TRUE(TypeOver(scaling, u"5"));
  EXPECT_EQ(Text(scaling), u"5") << "the text stands while typing";
  EXPECT_EQ(working().I32(f::kScaling), 25);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(docui::kScalingEdit, EN_KILLFOCUS), reinterpret_cast<LPARAM>(scaling));
  EXPECT_EQ(Text(scaling), u"25");
  SetWindowTextW(scaling, u"4x");
  EXPECT_EQ(Text(scaling), u"100") << "a text that is not a number";
  EXPECT_EQ(working().I32(f::kScaling), 100);
}

TEST_F(StandardTab, TheSpinArrowsStepTheNumberRowsWithinTheirRange) {
  Open();
  HWND spin = Item(docui::kScalingSpin);
  ASSERT_TRUE(platform::UserClickUpDown(spin, true));
  EXPECT_EQ(Text(Item(docui::kScalingEdit)), u"101");
  EXPECT_EQ(working().I32(f::kScaling), 101);
  SetWindowTextW(Item(docui::kScalingEdit), u"400");
  ASSERT_TRUE(platform::UserClickUpDown(spin, true));
  EXPECT_EQ(Text(Item(docui::kScalingEdit)), u"400") << "the range ends at 400";
  HWND copies = Item(docui::kCopiesSpin);
  ASSERT_TRUE(platform::UserClickUpDown(copies, false));
  EXPECT_EQ(Text(Item(docui::kCopiesEdit)), u"1") << "the range starts at 1";
  ASSERT_TRUE(platform::UserClickUpDown(copies, true));
  EXPECT_EQ(sheet_->ById(DMPUB_COPIES_COLLATE)->Sel, 2);
}

TEST_F(StandardTab, TwoPagesPerSheetKeepBookletPrintingAndFourEndIt) {
  Open();
  working().SetU32(f::kBooklet, 1);
  working().SetU32(f::kPrintDocumentOn, 1);
  working().SetI32(f::kScaling, 80);
  HWND pages = Row(u"PagesPerSheet");
  ASSERT_NE(pages, nullptr);
  ASSERT_TRUE(platform::UserPickComboItem(pages, 1));
  EXPECT_EQ(working().U32(f::kPagesPerSheet), 2u);
  EXPECT_EQ(working().U32(f::kBooklet), 1u);
  EXPECT_EQ(working().U32(f::kPrintDocumentOn), 0u);
  EXPECT_EQ(working().I32(f::kScaling), 100);
  ASSERT_TRUE(platform::UserPickComboItem(pages, 2));
  EXPECT_EQ(working().U32(f::kPagesPerSheet), 3u);
  EXPECT_EQ(working().U32(f::kBooklet), 0u);
}

TEST_F(StandardTab, TheChangeCheckComparesWithTheSheetsDevmode) {
  Open();
  g_sheetMessages.clear();
  tab_->NotifyIfChanged(&context_);
  ASSERT_EQ(g_sheetMessages.size(), 1u);
  EXPECT_EQ(g_sheetMessages[0], UINT(PSM_CHANGED)) << "the sheet's devmode names no shortcut yet";
  // Leaving the page stores it; a devmode that holds the same is unchanged.
  Notify(UINT(PSN_KILLACTIVE));
  EXPECT_EQ(working().I32(f::kLastActivePage), docui::kTitleStringId);
  EXPECT_EQ(working().I32(f::kShortcutSelections + 40), 100);
  EXPECT_EQ(working().I32(f::kShortcutSelections + 44), 1);
  std::memcpy(stored_.Data(), tree().workingSettings().Data(), kJXExpandedSize);
  g_sheetMessages.clear();
  tab_->NotifyIfChanged(&context_);
  ASSERT_EQ(g_sheetMessages.size(), 1u);
  EXPECT_EQ(g_sheetMessages[0], UINT(PSM_UNCHANGED));
  ASSERT_TRUE(platform::UserPickComboItem(Row(u"PaperSize"), 1));
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_CHANGED));
  EXPECT_EQ(sheet_->Selected("PaperSize"), "LETTER");
}

// The image-enhancement row opens the dialog over the page's settings; OK
// in it marks the page changed once, Cancel leaves the page as it was.
TEST_F(StandardTab, TheImageEnhancementRowOpensItsDialogAndOkMarksThePageChanged) {
  sheetParam_.hModule = uiModule_;
  Open();
  ASSERT_TRUE(platform::UserPickComboItem(Item(docui::kShortcutList), 3));
  HWND button = Row(u"DigitalPhotography");
  ASSERT_NE(button, nullptr);
  std::memcpy(stored_.Data(), tree().workingSettings().Data(), kJXExpandedSize);
  int answer = IDCANCEL;
  int shown = 0;
  platform::SetModalDialogHook([&](HWND dialog) {
    ++shown;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
  });
  struct Step {
    const char* name;
    int answer;
    UINT mark;
  } steps[] = {{"Cancel", IDCANCEL, UINT(PSM_UNCHANGED)}, {"OK", IDOK, UINT(PSM_CHANGED)}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    answer = s.answer;
    shown = 0;
    g_sheetMessages.clear();
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(shown, 1) << "the dialog was shown";
    ASSERT_FALSE(g_sheetMessages.empty());
    EXPECT_EQ(g_sheetMessages.back(), s.mark);
  }
  platform::SetModalDialogHook(nullptr);
  EXPECT_EQ(tab_->imageEnhancementDlg.changed, 0) << "the page took the dialog's mark";
}

TEST_F(StandardTab, TheHelpTableNamesTheVisiblePreviewAndEveryRow) {
  Open();
  HelpTopicRow table[docui::kHelpTableLimit + 1] = {};
  const int n = tab_->BuildHelpTable(&context_, table, docui::kHelpTableLimit);
  ASSERT_GE(n, 11);
  EXPECT_EQ(table[2].controlId, docui::kShortcutList);
  EXPECT_EQ(table[2].topic, 15491);
  EXPECT_EQ(table[5].controlId, docui::kPortraitPreview);
  EXPECT_EQ(table[5].topic, 14060);
  EXPECT_EQ(table[10].controlId, 501) << "the paper list";
  EXPECT_EQ(table[10].topic, 15301);
  EXPECT_EQ(table[n - 1].controlId, docui::kBanner);
  EXPECT_EQ(table[n].controlId, 0);
  working().SetU32(f::kPagesPerSheet, 2);
  tab_->BuildHelpTable(&context_, table, docui::kHelpTableLimit);
  EXPECT_EQ(table[5].controlId, docui::kLandscapePreview) << "two pages per sheet turn the preview";
}

// The help file the page opens is the sheet's, taken when the page starts.
class HelpFileRecorder : public HtmlHelpViewer {
 public:
  std::vector<u16string> files;
  HWND HtmlHelp(HWND, const char16_t* file, UINT, DWORD_PTR) override {
    files.push_back(file ? file : u"");
    return nullptr;
  }
  void AddExtendedStyle(HWND, DWORD) override {}
};

TEST_F(StandardTab, HelpOpensTheSheetsHelpFile) {
  const u16string file = u"C:\\Drivers\\tovhelp.chm";
  u16string(file + u"::/start.htm").copy(queue_.helpFile, PrinterQueueInfo::kNameChars - 1);
  Open();
  EXPECT_EQ(tab_->publicDevmode, &devmode_);
  HelpFileRecorder viewer;
  SetHtmlHelpViewer(&viewer);
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.hItemHandle = GetDlgItem(page_, docui::kShortcutList);
  SendMessageW(page_, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  SetHtmlHelpViewer(nullptr);
  ASSERT_FALSE(viewer.files.empty());
  EXPECT_EQ(viewer.files.front(), file) << "the file, without its topic";
}

TEST_F(StandardTab, TheBuilderMarksSettingsCustomWhenTheFirstShortcutNoLongerMatches) {
  CJXXmlParser* parser = ui_->GetXmlParser();
  IXMLDOMNodeList* presets = parser->section(kXmlPresets);
  ASSERT_NE(presets, nullptr);
  // An earlier walk left the shared position past the first shortcut.
  for (int i = 0; i < 2; ++i) {
    IXMLDOMNode* node = nullptr;
    ASSERT_EQ(presets->nextNode(&node), S_OK);
    node->Release();
  }
  tab_->MatchCurrentShortcut(&context_);
  EXPECT_FALSE(tab_->isInteractive());
  EXPECT_EQ(stored().U32(f::kCustomSettings), 0u);
  EXPECT_EQ(stored().Text(f::kShortcutName, 256), u"Everyday Printing");
  const int32_t expected[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(stored().I32(f::kShortcutSelections + 4 * size_t(i)), expected[i]) << i;
  EXPECT_EQ(tab_->current().featureCount, 0) << "the shortcut read is released again";

  sheet_->Select("Orientation", "LANDSCAPE_CC90");
  tab_->MatchCurrentShortcut(&context_);
  EXPECT_EQ(stored().U32(f::kCustomSettings), 1u);
  EXPECT_EQ(stored().Text(f::kShortcutName, 256), u"Custom Print Settings");
}

struct TabForm {
  const char* gpd;
  bool standard;
};

class TabForms : public StandardTab, public ::testing::WithParamInterface<TabForm> {
 public:
  TabForms() { gpd_ = GetParam().gpd; }
};

TEST_P(TabForms, TheSimplifiedFormReplacesThisPageWheneverTheQueueAsksForIt) {
  ASSERT_TRUE(ui_->CreateTabs());
  EXPECT_EQ(ui_->shortcutsTab() != nullptr, GetParam().standard);
  EXPECT_EQ(ui_->simplifiedShortcutsTab() != nullptr, !GetParam().standard);
}

INSTANTIATE_TEST_SUITE_P(Queues, TabForms,
                         ::testing::Values(TabForm{"standard_tab.gpd", true},
                                           TabForm{"standard_tab_simplified.gpd", false}));

// The page in the printing preferences of a queue, as the UI module builds
// the sheet.
class ShortcutsQueue : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::UiCorePackage(
        u"Tessly Shortcut Sheet", "standard_tab.gpd", "standard_tab.ini", {u"tovui.dll", u"tovtreestr.dll"},
        {"standard_tab.xml"});
    package.dependentFiles.push_back(u"standard_tab.xml");
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Port(u"FILE:").Package(package);
  }
  void SetUp() override {
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    tovtest::UiQueueTest::TearDown();
  }
  std::vector<BYTE> QueueDevmode() {
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode;
    if (!dm) return {};
    auto* p = reinterpret_cast<BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }
};

// Only the page at the highest position activated commits the sheet: with a
// later page activated, this page's apply writes nothing into the settings
// block of the job.
TEST_F(ShortcutsQueue, ApplyOnAPageBelowTheHighestActivatedDoesNotCommit) {
  for (int32_t highest : {0, 5}) {
    SCOPED_TRACE(highest);
    platform::SetModalDialogHook([&](HWND sheet) {
      if (!PropSheet_GetTabControl(sheet)) return;
      if (platform::UserChooseSheetPage(sheet, u"Printing Shortcuts")) {
        HWND page = platform::SheetPageByTitle(sheet, u"Printing Shortcuts");
        auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
        if (context) context->treeView->highestPageActivated = highest;
        SendMessageW(GetDlgItem(page, docui::kPortraitPreview), BM_CLICK, 0, 0);
      }
      platform::UserPressSheetButton(sheet, IDOK);
    });
    std::vector<BYTE> buffer(QueueDevmode().size());
    ASSERT_FALSE(buffer.empty());
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                  DM_OUT_BUFFER | DM_IN_PROMPT),
              IDOK);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(buffer.data());
    ASSERT_GE(devmode->dmDriverExtra, kJXStoredSize);
    BYTE* area = buffer.data() + devmode->dmSize + devmode->dmDriverExtra - kJXStoredSize;
    DevModeZLIB codec;
    int ok = 0;
    DWORD size = 0;
    BYTE* block = codec.UnpackPrivateDevMode(area, &ok, &size);
    ASSERT_TRUE(ok && block);
    EXPECT_EQ(JXConstBlock(block, size).U16(JXOffset::Orientation), highest == 0 ? 2 : 1);
  }
}

TEST_F(ShortcutsQueue, ThePageTurnsTheJobAndOkCommitsIt) {
  std::vector<std::u16string> titles, entries;
  int rows = 0;
  platform::SetModalDialogHook([&](HWND sheet) {
    if (!PropSheet_GetTabControl(sheet)) return;
    titles = platform::SheetPageTitles(sheet);
    if (platform::UserChooseSheetPage(sheet, u"Printing Shortcuts")) {
      HWND page = platform::SheetPageByTitle(sheet, u"Printing Shortcuts");
      entries = Entries(GetDlgItem(page, docui::kShortcutList));
      for (int id = docui::kFirstDynamicId; id < 560; ++id) rows += GetDlgItem(page, id) ? 1 : 0;
      SendMessageW(GetDlgItem(page, docui::kPortraitPreview), BM_CLICK, 0, 0);
    }
    platform::UserPressSheetButton(sheet, IDOK);
  });
  std::vector<BYTE> buffer(QueueDevmode().size());
  ASSERT_FALSE(buffer.empty());
  const LONG r = DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                     DM_OUT_BUFFER | DM_IN_PROMPT);
  EXPECT_EQ(r, IDOK);
  EXPECT_NE(std::find(titles.begin(), titles.end(), u"Printing Shortcuts"), titles.end());
  EXPECT_EQ(entries, (std::vector<u16string>{u"Everyday Printing", u"Eleven", u"Landscape Letter", u"Photos"}));
  EXPECT_EQ(rows, 11);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(buffer.data())->dmOrientation, DMORIENT_LANDSCAPE);
}

}  // namespace

}  // namespace standard_tab_test
