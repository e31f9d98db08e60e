// The feature rows of the simplified Printing Shortcuts page on a queue with a
// GPD and a helper XML: the definition read into rows, the controls made in
// the placeholders, the lists' contents, the settings matched to the first
// shortcut, each row's change carried into the settings block, the
// administrator's locks and the help-id table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/driver_files.h"
#include "foundation/jx_common.h"
#include "foundation/vorla_app_flags.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "quickset_sheet.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "sheet_recorders.h"
#include "test_queue.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/feature.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/simplified_rows.h"
#include "ui/features/color_features.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/commctrl.h"
#include "win32/oleauto.h"
#include "win32/prsht.h"
#include "win32/registry.h"
#include "win32/unidrv_ui.h"
#include "win32/windows.h"

namespace simplified_rows_test {

namespace {

// Drives the simplified shortcuts page as a whole: a sheet built from the GPD, a settings block,
// an engine that loads the helper XML's shortcuts, and the real dialog with the controls made for
// the selected shortcut. A test changes one side, through a sheet option, a settings field or a
// control message, and compares the others. Open builds these parts in the order in which they
// depend on one another, and Close destroys the window before the objects it uses. Both may run
// many times in a test, but the queue's data and the parser stay, so whatever the page reads at
// start-up has to be written before Open.
inline const char16_t kRowsDriver[] = u"TOV Simplified Rows Driver";
constexpr const char16_t* kLocks = u"DMCLockData\\Printing";
const u16string kEveryday = u"General Everyday Printing";
const u16string kLayout = u"Page Layout";


// What the page tells its sheet.
std::vector<UINT>& g_sheetMessages = tovuitest::g_sheetMarks.sent;

// The Finishing tab's poster flag as the rows set it.
std::vector<bool> g_posterFlags;
// Keeps the order as well as the values, so a test can tell one call from two.
void RecordPosterFlag(PageContext*, bool on) { g_posterFlags.push_back(on); }

// A feature of the sheet's tree that records what it hears of the page.
class ListeningFeature : public Feature {
 public:
  // The name is kept as a pointer, so it must outlive the feature; the tests pass literals.
  explicit ListeningFeature(const char16_t* name) : name_(name) {}
  const char16_t* GetName() override { return name_; }
  // Returns whatever the test put into answer, which lets a feature refuse a change the page
  // announces.
  HRESULT OnCommand(NOTIFICATION* n) override {
    commands.emplace_back(n->wParam, n->controlId);
    return answer;
  }
  HRESULT OnSetActive(NOTIFICATION*) override {
    ++activations;
    return S_OK;
  }
  std::vector<std::pair<int32_t, int32_t>> commands;
  int activations = 0;
  HRESULT answer = S_OK;

 private:
  const char16_t* name_;
};

// The Paper/Quality page's refreshes the page asks for.
std::vector<PageContext*> g_paperRefreshes;
// The context is kept, not just counted, so a test can check that the page passed on its own one.
void RecordPaperRefresh(PageContext* context) { g_paperRefreshes.push_back(context); }

// Owns every layer of the page. The parts hold plain pointers to each other and to block_,
// context_ and page_, so those are members whose addresses stay the same from one Open to the
// next.
class SimplifiedRows : public tovtest::QueueTest {
 public:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(kRowsDriver, "simplified_rows.gpd", {"simplified_rows.xml"});
    package.dependentFiles = {u"simplified_rows.xml", u"tovsib02.dll"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Rows");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    char16_t* path = nullptr;
    // The path comes back as an array allocated with new[], which is freed here once the parser
    // has read the file.
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"simplified_rows.xml"));
    ASSERT_TRUE(parser_.Load(path));
    delete[] path;
    // Tells the page that a helper XML is there. The media rules depend on it: a test sets it to 0
    // and finds that they do not run.
    parser_.loaded = 1;
    SetDword(u"JXPDLType", PDL_PCL6);
    ui_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(ui_, nullptr);
    strings_ = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(strings_, nullptr);
    bitmaps_ = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(bitmaps_, nullptr);
    // The hooks are global. They are saved here so that TearDown can put them back and no test's
    // recorder is left for the next test.
    savedHooks_ = SimplifiedRowTabHooks();
  }
  void TearDown() override {
    // The hooks go back before the window is destroyed, so nothing in the teardown calls a
    // recorder of the test.
    SimplifiedRowTabHooks() = savedHooks_;
    Close();
    FreeLibrary(bitmaps_);
    FreeLibrary(strings_);
    FreeLibrary(ui_);
  }
  // Looks at the window's own style bit. IsWindowVisible would also ask the parents, and the sheet
  // window is created without WS_VISIBLE, so it would say no for every control.
  static bool Shown(HWND window) { return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
  void SetDword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  void SetLock(const char16_t* name, const u16string& text) {
    // The size is in bytes and includes the closing zero: "Lock" takes (4 + 1) * 2 = 10 bytes.
    ASSERT_EQ(SetPrinterDataExW(printer_, kLocks, name, REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                DWORD((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  // A new sheet, engine and page; `prepare` runs on the new sheet first.
  void Open(const std::function<void(SimplifiedRows&)>& prepare = {}) {
    // Takes down the previous sheet first, so that a test can call Open once per case.
    Close();
    // The block is reset in place. The sheet's parameters, the engine and the page all get the
    // address of this one member.
    block_ = JXPrivateDevMode();
    sheet_ = std::make_unique<Sheet>(tovtest::DataFile("simplified_rows.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Rows");
    sheet_->param.pOEMDM = &block_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CPreSets>();
    // The engine gets its helper, parameters and modules before Initialize, as loading the
    // shortcuts below already works on the sheet and the settings.
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->SetResourceModule(strings_);
    engine_->dialogModule = ui_;
    // The start layout is portrait, one-sided and one page per sheet; the changes the tests expect
    // are measured from there.
    JXBlock s = block_.View();
    s.SetU32(JXOffset::PdlType, PDL_PCL6);
    s.SetU16(JXOffset::Orientation, 1);
    s.SetU16(JXOffset::Duplex, 1);
    s.SetI32(JXOffset::NUpChoice, 1);
    // Spooled as EMF through the driver's own print processor, as two-sided
    // printing by hand needs.
    s.SetU32(JXOffset::JobPath, 3);
    // The first sheet rebuilds the pools from the helper XML.
    SetDword(u"InstallationComplete", rebuild_ ? 1 : 0);
    engine_->Initialize(&parser_, nullptr, &block_, engine_.get());
    engine_->LoadPresetPool();
    // Later sheets of the same test load the pools as they are, so a shortcut saved on one sheet
    // is still there on the next.
    rebuild_ = false;
    // The sheet's tree view edits the page's settings block.
    engine_->SetSettingsBlock(&block_);
    // At this point the shortcuts are loaded but the page does not exist yet, so what prepare
    // changes is seen by the page while it starts.
    if (prepare) prepare(*this);
    tab_ = std::make_unique<CJXDocUISUITab>(printer_);
    tab_->SetResourceModule(strings_);
    tab_->bitmapModule = bitmaps_;
    // The page needs engine, parser and settings before its dialog is made, because the dialog
    // builds the rows while it starts.
    tab_->Bind(engine_.get(), &parser_, &block_);
    context_ = PageContext{};
    context_.tab = tab_.get();
    context_.treeView = engine_.get();
    page_ = PROPSHEETPAGEW{};
    page_.dwSize = sizeof page_;
    page_.hInstance = ui_;
    // The dialog finds its context through the page structure's lParam, the way a property sheet
    // would hand it over.
    page_.lParam = reinterpret_cast<LPARAM>(&context_);
    tovuitest::RegisterMarkingSheet(u"SimplifiedRowsSheet");
    // Messages of an earlier sheet are dropped; whatever the page sends while it starts is
    // recorded from here.
    g_sheetMessages.clear();
    sheetWindow_ = CreateWindowExW(0, u"SimplifiedRowsSheet", u"Sheet", WS_POPUP, 0, 0, 700, 560, nullptr, nullptr,
                                   nullptr, nullptr);
    // WM_INITDIALOG is handled inside this call, so the selected shortcut and its rows are in
    // place when it returns.
    dialog_ = CreateDialogParamW(ui_, MAKEINTRESOURCEW(sui::kPageTemplate), sheetWindow_, &CJXDocUISUITab::DialogProc,
                                 reinterpret_cast<LPARAM>(&page_));
    ASSERT_NE(dialog_, nullptr) << GetLastError();
    list_ = GetDlgItem(dialog_, sui::kList);
  }
  void Close() {
    // The dialog goes first, while the page object its procedure works with is still alive. The
    // engine then goes before the helper it points to, and the helper before the sheet whose
    // parameters it was built on.
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
    if (sheetWindow_) DestroyWindow(sheetWindow_);
    sheetWindow_ = nullptr;
    tab_.reset();
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  void Pick(const u16string& text) {
    // The search starts at -1 to cover the whole list and compares whole entries without regard to
    // case. A failed ASSERT leaves just this helper, so the test itself goes on after a name that
    // is not there.
    const int index =
        int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
    ASSERT_GE(index, 0) << platform::ToUtf8(text);
    ASSERT_TRUE(platform::UserPickListItem(list_, index));
  }
  // The record belongs to the shortcut selected now. Another selection releases the rows, so a
  // pointer from here must be fetched again after Pick.
  DocFeatureRecord* Row(const char16_t* name) {
    DocFeatureRecord* row = tab_->FindFeatureEntry(name);
    EXPECT_NE(row, nullptr) << platform::ToUtf8(name);
    return row;
  }
  // Gives null for an unknown row, after Row has already recorded the failure.
  HWND RowControl(const char16_t* name) {
    DocFeatureRecord* row = Row(name);
    return row ? GetDlgItem(dialog_, row->controlId) : nullptr;
  }
  std::vector<u16string> ListEntries(HWND list) {
    std::vector<u16string> out;
    const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char16_t text[256] = {};
      SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // With nothing selected CB_GETCURSEL gives -1, and the result is an empty text.
  u16string Selected(HWND list) {
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    char16_t text[256] = {};
    if (at >= 0) SendMessageW(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // The user chooses an entry of a row's list (an entry the list lacks is
  // added first, as a shown setting would be).
  void Choose(const char16_t* name, const u16string& text) {
    HWND list = RowControl(name);
    ASSERT_NE(list, nullptr);
    LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    if (at == CB_ERR) at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Selecting by message sends no notification to the parent, so the WM_COMMAND of a user's
    // choice has to follow by hand. Without it the page would not notice the change.
    SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }
  void Type(int id, const u16string& text) {
    // The page takes a typed number over when the field loses the focus, so setting the text alone
    // would change nothing in the settings.
    SetWindowTextW(GetDlgItem(dialog_, id), text.c_str());
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
  }
  u16string String(int id) {
    char16_t text[256] = {};
    LoadStringW(strings_, UINT(id), text, 256);
    return text;
  }
  // The node comes back with a reference that the caller has to release. Nodes that do not match
  // are released in the loop, and the attribute text is freed on both paths.
  IXMLDOMNode* Preset(const u16string& name) {
    IXMLDOMNodeList* presets = parser_.section(kXmlPresets);
    LONG count = 0;
    presets->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* node = nullptr;
      presets->get_item(i, &node);
      char16_t* text = nullptr;
      const bool match = XMLParserBase::GetAttributeText(node, u"name", &text) && text && name == text;
      delete[] text;
      if (match) return node;
      node->Release();
    }
    ADD_FAILURE() << platform::ToUtf8(name);
    return nullptr;
  }
  // The view is returned by value but reads and writes block_ itself, so S().SetI32(...) changes
  // the settings of the page.
  JXBlock S() { return block_.View(); }

  CJXXmlParser parser_;
  std::unique_ptr<Sheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CPreSets> engine_;
  std::unique_ptr<CJXDocUISUITab> tab_;
  JXPrivateDevMode block_;
  PageContext context_{};
  PROPSHEETPAGEW page_{};
  HMODULE ui_ = nullptr, strings_ = nullptr, bitmaps_ = nullptr;
  HWND sheetWindow_ = nullptr, dialog_ = nullptr, list_ = nullptr;
  SimplifiedRowHooks savedHooks_;
  bool rebuild_ = true;
};

// ---- the definition ----

TEST_F(SimplifiedRows, DefinitionIsReadIntoRows) {
  Open();
  struct Case {
    const char16_t* preset;
    int result, rows;
  };
  // Ten rows load; an eleventh makes the whole definition unreadable.
  for (const Case& c : {Case{u"Ten Rows", 1, 10}, Case{u"Eleven Rows", 0, 0}, Case{u"Hidden Choices", 1, 5}}) {
    SCOPED_TRACE(platform::ToUtf8(c.preset));
    // Rows of the previous case are released first; otherwise the count of 0 for eleven rows would
    // not show that nothing was loaded.
    tab_->ClearCurrentShortcut();
    IXMLDOMNode* node = Preset(c.preset);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tab_->LoadShortcutDefinition(node), c.result);
    node->Release();
    EXPECT_EQ(tab_->currentShortcut().featureCount, c.rows);
  }
  // The hidden text in any letter case hides the row; the selected option
  // comes from the definition, the texts from the sheet.
  const PresetDefinition& hidden = tab_->currentShortcut();
  EXPECT_EQ(hidden.bitmapId, 354);
  // Kind 0 is a row with a list, as the class name check of the next test shows.
  EXPECT_EQ(hidden.features[0]->controlKind, 0);
  EXPECT_EQ(hidden.features[0]->selectedOption, 1);
  EXPECT_EQ(hidden.features[0]->initialOption, 1);
  EXPECT_EQ(u16string(hidden.features[0]->optionTexts[1]), u"Glossy");
  EXPECT_EQ(hidden.features[1]->controlKind, 8);
  EXPECT_EQ(hidden.features[4]->controlKind, 1);
  IXMLDOMNode* layout = Preset(kLayout);
  ASSERT_TRUE(tab_->LoadShortcutDefinition(layout));
  layout->Release();
  // The whole lookup goes by feature name, so it does not depend on the row's place in the
  // definition.
  EXPECT_EQ(tab_->FindFeatureEntry(u"Copies")->controlKind, 5);
  EXPECT_EQ(u16string(tab_->FindFeatureEntry(u"JXPrintInGrayScale")->lockText), u"True");
}

TEST_F(SimplifiedRows, PageBuildsTheRowsOfTheSelectedShortcut) {
  Open();
  ASSERT_EQ(tab_->currentName(), kEveryday);
  ASSERT_EQ(tab_->currentShortcut().featureCount, 9);
  EXPECT_TRUE(tab_->controlsReady());
  // Every control made at run time has an id from 500 and sits in place of
  // its hidden placeholder.
  for (int i = 0; i < 9; ++i) {
    const DocFeatureRecord* row = tab_->currentShortcut().features[i];
    SCOPED_TRACE(platform::ToUtf8(row->name));
    EXPECT_FALSE(Shown(GetDlgItem(dialog_, sui::kFirstHolder + i)));
    if (row->controlKind == 0) {
      EXPECT_GE(row->controlId, sui::kFirstRowControl);
      // A list row uses two ids in a row, the label's first: if the label has 500, the list has
      // 501.
      EXPECT_EQ(row->labelId + 1, row->controlId);
      char16_t cls[32] = {};
      GetClassNameW(GetDlgItem(dialog_, row->controlId), cls, 32);
      EXPECT_TRUE(platform::EqualsNoCase(std::u16string_view(cls), u"Combobox"));
    }
  }
  EXPECT_EQ(ListEntries(RowControl(u"MediaType")), (std::vector<u16string>{u"Plain", u"Bond"}));
  // The number rows: four digits 1-9999 for copies, three 25-400 for scaling.
  HWND copies = GetDlgItem(dialog_, sui::kCopiesEdit), scaling = GetDlgItem(dialog_, sui::kScalingEdit);
  EXPECT_TRUE(Shown(copies));
  EXPECT_EQ(SendMessageW(copies, EM_GETLIMITTEXT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(scaling, EM_GETLIMITTEXT, 0, 0), 3);
  // The range comes back with the maximum in the low word and the minimum in the high word, hence
  // 9999 before 1.
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog_, sui::kCopiesSpin), UDM_GETRANGE, 0, 0), MAKELONG(9999, 1));
  EXPECT_EQ(SendMessageW(GetDlgItem(dialog_, sui::kScalingSpin), UDM_GETRANGE, 0, 0), MAKELONG(400, 25));
  EXPECT_EQ(GetDlgItemInt(dialog_, sui::kCopiesEdit, nullptr, FALSE), 1u);
  EXPECT_EQ(GetDlgItemInt(dialog_, sui::kScalingEdit, nullptr, FALSE), 100u);

  // A definition of eleven rows loads nothing: no control of the earlier
  // shortcut stays behind.
  const int32_t firstId = tab_->currentShortcut().features[0]->controlId;
  // The rows of the everyday shortcut are released by this selection, which is why the id of its
  // first control was read beforehand.
  Pick(u"Eleven Rows");
  EXPECT_EQ(tab_->currentShortcut().featureCount, 0);
  EXPECT_EQ(GetDlgItem(dialog_, firstId), nullptr);
  for (int i = 0; i < sui::kRowCount; ++i) EXPECT_FALSE(Shown(GetDlgItem(dialog_, sui::kFirstHolder + i)));
  // Ten rows are all built.
  Pick(u"Ten Rows");
  ASSERT_EQ(tab_->currentShortcut().featureCount, 10);
  for (int i = 0; i < 10; ++i) EXPECT_NE(GetDlgItem(dialog_, tab_->currentShortcut().features[i]->controlId), nullptr);
}

TEST_F(SimplifiedRows, ListsLeaveOutWhatCannotBeChosen) {
  Open();
  // A hidden selected option: the first visible entry is selected.
  DocFeatureRecord* media = Row(u"MediaType");
  media->selectedOption = 1;
  *media->optionHidden[1] = 1;
  // Option 1, "Bond", is both selected and hidden at this point. The list is filled with "Plain"
  // alone, and position 0 is selected instead of an entry that does not exist.
  tab_->FillListRow(media, RowControl(u"MediaType"));
  EXPECT_EQ(ListEntries(RowControl(u"MediaType")), std::vector<u16string>{u"Plain"});
  EXPECT_EQ(SendMessageW(RowControl(u"MediaType"), CB_GETCURSEL, 0, 0), 0);

  // A tray the device reports as not installed is left out; when it was the
  // shortcut's tray the first entry is selected.
  const char16_t installed[] = u"FORMSOURCE\0";
  SetDword(u"QuessaPrinter", 1);
  // A value of this type is a row of texts closed by an extra zero. The literal has one written
  // out and one of its own, so sizeof covers both.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"InputSlot"), REG_MULTI_SZ,
                            reinterpret_cast<BYTE*>(const_cast<char16_t*>(installed)), sizeof installed),
            DWORD(ERROR_SUCCESS));
  DocFeatureRecord* tray = Row(u"InputBin");
  tray->selectedOption = 1;
  tab_->FillInputBinList(tray, RowControl(u"InputBin"));
  // The tray selected before is not among the installed ones, so the automatic choice is left and
  // takes over the selection.
  EXPECT_EQ(ListEntries(RowControl(u"InputBin")), std::vector<u16string>{u"Automatically Select"});
  EXPECT_EQ(SendMessageW(RowControl(u"InputBin"), CB_GETCURSEL, 0, 0), 0);
}

TEST_F(SimplifiedRows, DuplexListByTheDevicesTwoSidedPrinting) {
  const std::vector<u16string> options = {u"NONE", u"Automatically", u"Manually", u"LeftEdgeBinding"};
  struct Case {
    const char* what;
    int selected;
    bool unit, manual;
    std::vector<int> shown;
    int position;
  };
  const Case cases[] = {
      {"unit and manual", 1, true, true, {0, 1, 2, 3}, 1},
      {"manual only: Manually in place of Automatically", 1, false, true, {0, 2, 3}, 1},
      {"unit only: Automatically in place of Manually", 2, true, false, {0, 1, 3}, 1},
      {"neither: the first option only", 3, false, false, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result holds option numbers in shown but a list position in selected, and the two differ
    // once an option is left out. With manual printing only, "Automatically" (1) is replaced by
    // "Manually" (2); shown is {0, 2, 3} and option 2 sits at position 1. Option 3 is not shown at
    // all in the last case, so the position falls back to 0.
    const DuplexListChoice choice = ChooseDuplexListOptions(options, c.selected, c.unit, c.manual);
    EXPECT_EQ(choice.shown, c.shown);
    EXPECT_EQ(choice.selected, c.position);
  }
}

TEST_F(SimplifiedRows, ForeignSettingIsOneExtraLastEntry) {
  Open();
  HWND media = RowControl(u"MediaType");
  // Select changes the sheet alone. The row learns of it through ShowSettingsInRows, which adds
  // the text as an entry since the definition does not offer it.
  sheet_->Select("MediaType", "Glossy");
  tab_->ShowSettingsInRows();
  EXPECT_EQ(ListEntries(media), (std::vector<u16string>{u"Plain", u"Bond", u"Glossy"}));
  EXPECT_EQ(Selected(media), u"Glossy");
  // An option from outside the shortcut's row means that the settings no longer match the
  // shortcut.
  EXPECT_TRUE(tab_->settingsDiffer());
  // A second foreign setting replaces the first.
  sheet_->Select("MediaType", "Labels");
  tab_->ShowSettingsInRows();
  EXPECT_EQ(ListEntries(media), (std::vector<u16string>{u"Plain", u"Bond", u"Labels"}));
  // A setting the row offers selects it and leaves the extra entry alone.
  sheet_->Select("MediaType", "Bond");
  tab_->ShowSettingsInRows();
  EXPECT_EQ(Selected(media), u"Bond");
}

// ---- matching and the quick set's options ----

TEST_F(SimplifiedRows, SettingsMatchTheFirstShortcut) {
  struct Case {
    const char* what;
    std::function<void(SimplifiedRows&)> prepare;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"equal in the compared rows, other copies and pages per sheet",
       [](SimplifiedRows& t) {
         // Pages per sheet and copies are changed on purpose: they are not part of the comparison,
         // so the shortcut must still match.
         t.S().SetI32(JXOffset::NUpChoice, 3);
         t.S().SetI32(JXOffset::ShortcutCopies, 7);
       },
       true},
      {"another media type", [](SimplifiedRows& t) { t.sheet_->Select("MediaType", "Bond"); }, false},
      {"one-sided with the manual-duplex flag set", [](SimplifiedRows& t) { t.S().SetI32(JXOffset::ManualDuplex, 1); },
       false},
      {"two-sided against a one-sided row", [](SimplifiedRows& t) { t.S().SetU16(JXOffset::Duplex, 2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    // Rows, name and difference flag are wiped first, so what is checked below can come from the
    // matching alone.
    tab_->ClearCurrentShortcut();
    S().SetText(JXOffset::ShortcutName, 256, u"");
    S().SetI32(JXOffset::DiffersFromQuickSet, 0);
    c.prepare(*this);
    // Whatever an earlier reader left of the walk over the presets, the
    // first shortcut is the one matched.
    IXMLDOMNode* walked = nullptr;
    parser_.section(kXmlPresets)->reset();
    parser_.section(kXmlPresets)->nextNode(&walked);
    if (walked) walked->Release();
    tab_->MatchCurrentShortcut();
    EXPECT_FALSE(tab_->controlsReady());
    EXPECT_EQ(tab_->currentShortcut().featureCount, 0) << "the rows are released";
    if (c.matches) {
      EXPECT_EQ(S().Text(JXOffset::ShortcutName, 255), kEveryday);
      EXPECT_EQ(S().I32(JXOffset::ShortcutScaling), 100);
      // The settings held 7 copies before the first case ran its match. The 1 found now is the
      // shortcut's own value, written together with its name and scaling.
      EXPECT_EQ(S().I32(JXOffset::ShortcutCopies), 1);
      EXPECT_EQ(S().I32(JXOffset::ShortcutSelections + 4 * 2), 0);  // MediaType at Plain
      EXPECT_EQ(S().I32(JXOffset::DiffersFromQuickSet), 0);
    } else {
      // Without a match the settings get this general name and the difference flag instead of a
      // shortcut's name.
      EXPECT_EQ(S().Text(JXOffset::ShortcutName, 255), u"Custom Print Settings");
      EXPECT_EQ(S().I32(JXOffset::DiffersFromQuickSet), 1);
    }
  }
}

TEST_F(SimplifiedRows, QuickSetOptionsTheDefinitionLacksAreAdded) {
  Open();
  // The quick set selects a tray the definition does not offer: the tray is
  // the row's last option and selected.
  sheet_->Select("InputBin", "Tray2");
  // Loading again joins the definition with the sheet's tray. The definition has two options, so
  // the added one gets number 2 and the count becomes 3.
  tab_->LoadSelectedShortcut();
  DocFeatureRecord* tray = Row(u"InputBin");
  ASSERT_EQ(tray->optionCount, 3);
  EXPECT_EQ(u16string(tray->optionKeywords[2]), u"Tray2");
  EXPECT_EQ(u16string(tray->optionTexts[2]), u"Tray 2");
  EXPECT_EQ(tray->selectedOption, 2);
  EXPECT_EQ(S().Text(JXOffset::ShortcutName, 255), kEveryday);
  // The selections are four-byte numbers in row order; the tray is row 8, so its number lies 32
  // bytes in.
  EXPECT_EQ(S().I32(JXOffset::ShortcutSelections + 4 * 8), 2);
  // A quick set without pages per sheet gives the row its code's keyword.
  PresetNode* node = engine_->FindQuickSet(kEveryday.c_str());
  ASSERT_NE(node, nullptr);
  // The field holds a code, not a number of pages: code 5 stands for the keyword "9".
  const int32_t nine = 5;
  // The preset's settings lie inside a plain byte record, so the field is copied to its offset
  // instead of being assigned.
  std::memcpy(node->record + kPresetSettingsOffset + JXOffset::NUpChoice, &nine, sizeof nine);
  char16_t option[256] = u"1";
  // The text is replaced in the caller's buffer, and for the pages-per-sheet row alone; the call
  // for MediaType below leaves "Plain" as it was.
  tab_->ApplyQuickSetPagesPerSheet(u"PagesPerSheet", option);
  EXPECT_EQ(u16string(option), u"9");
  char16_t media[256] = u"Plain";
  tab_->ApplyQuickSetPagesPerSheet(u"MediaType", media);
  EXPECT_EQ(u16string(media), u"Plain");
}

TEST_F(SimplifiedRows, ForgottenCopiesAreNoHundredCopies) {
  Open();
  tab_->ForgetRememberedOptions();
  int32_t copies = 3, media = 1;
  // After forgetting, the call must leave the caller's value alone. The 3 and the 1 put in
  // beforehand are therefore still there.
  tab_->GetRememberedOption(u"Copies", &copies);
  tab_->GetRememberedOption(u"MediaType", &media);
  EXPECT_EQ(copies, 3);
  EXPECT_EQ(media, 1);
  // The page shows the shortcut's own copies after a new selection.
  Pick(kLayout);
  EXPECT_EQ(GetDlgItemInt(dialog_, sui::kCopiesEdit, nullptr, FALSE), 1u);
}

// ---- row changes ----

TEST_F(SimplifiedRows, NumberFieldsAreClamped) {
  Open();
  struct Case {
    int field;
    const char16_t* typed;
    UINT shown;
    size_t offset;
    int32_t stored;
  };
  const Case cases[] = {
      {sui::kCopiesEdit, u"0", 1, 0, 0},       {sui::kCopiesEdit, u"250", 250, 0, 0},
      {sui::kScalingEdit, u"20", 25, JXOffset::ScalePercent, 25}, {sui::kScalingEdit, u"500", 400, JXOffset::ScalePercent, 400},
      {sui::kScalingEdit, u"1a", 100, JXOffset::ScalePercent, 100}, {sui::kScalingEdit, u"150", 150, JXOffset::ScalePercent, 150},
  };
  // Values outside the range move to the nearest limit: 0 copies become 1, scaling 20 becomes 25
  // and 500 becomes 400. "1a" is not read as 1 but gives the default of 100.
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.typed));
    Type(c.field, c.typed);
    EXPECT_EQ(GetDlgItemInt(dialog_, c.field, nullptr, FALSE), c.shown);
    // An offset of 0 marks the copies rows of the table, which have no settings field to compare;
    // their number is checked in the sheet's item below.
    if (c.offset) {
      EXPECT_EQ(S().I32(c.offset), c.stored);
    }
    if (c.field == sui::kCopiesEdit) {
      // The number of copies lives in the sheet's own copies item, and the clamped value arrives
      // there, not the typed one.
      EXPECT_EQ(sheet_->ById(DMPUB_COPIES_COLLATE)->Sel, LONG(c.shown));
    }
  }
}

TEST_F(SimplifiedRows, DuplexKeywordByFlipTextAndSheet) {
  const u16string up = u"Up", over = u"Over";
  struct Case {
    const char* what;
    u16string value;
    int32_t code, orientation;
    bool any;
    u16string keyword;
    int32_t flip;
    // The row's selected option as the description names it.
    u16string selected = u"VERTICAL";
  };
  const Case cases[] = {
      {"flip up, 2-up portrait", up, 2, 1, true, u"Vertical", 1},
      {"flip over, 2-up portrait", over, 2, 1, true, u"Horizontal", 0},
      {"flip up, portrait", up, 1, 1, true, u"Horizontal", 1},
      {"flip over, portrait", over, 1, 1, true, u"Vertical", 0},
      {"flip over, landscape", over, 1, 2, true, u"Horizontal", 0},
      {"flip up, landscape", up, 1, 2, true, u"Vertical", 1},
      // The description's keywords are upper case, the edges the sheet
      // compares them with are not: the edge is still the one chosen.
      {"another text: the selected long edge", u"Long edge", 1, 1, true, u"VERTICAL", 0},
      {"another text: the selected short edge", u"Short edge", 1, 1, true, u"HORIZONTAL", 1, u"HORIZONTAL"},
      {"another text: the selected long edge, landscape", u"Long edge", 1, 2, true, u"VERTICAL", 1},
      {"neither a unit nor manual two-sided printing", up, 2, 1, false, u"None", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two pages per sheet turn the sheet, so flipping up means "Vertical" at 2-up portrait but
    // "Horizontal" at one page portrait, and landscape reverses it again. With another text the
    // selected keyword is kept and the flip flag follows from it: the long edge gives 0 in
    // portrait and 1 in landscape. Without any two-sided printing the result is "None" and -1,
    // which stands for no flip direction.
    const DuplexRowChoice choice = ChooseDuplexKeyword(c.value, up, over, c.code, c.orientation, u"Vertical",
                                                       u"Horizontal", c.selected, true, c.any);
    EXPECT_EQ(choice.keyword, c.keyword);
    EXPECT_EQ(choice.flipUp, c.flip);
  }
}

TEST_F(SimplifiedRows, LayoutRowsChangeTheSettings) {
  Open();
  Pick(kLayout);
  ASSERT_EQ(tab_->currentName(), kLayout);
  // The layout the cases start from.
  S().SetU16(JXOffset::Orientation, 1);
  // Each field is written explicitly, since selecting the shortcut has just applied its own rows.
  S().SetU16(JXOffset::Duplex, 1);
  S().SetI32(JXOffset::NUpChoice, 1);
  S().SetI32(JXOffset::FlipPagesUp, 0);
  // Two pages per sheet in portrait, then flip up: the long edge.
  Choose(u"PagesPerSheet", u"2");
  EXPECT_EQ(S().I32(JXOffset::NUpChoice), 2);
  EXPECT_EQ(S().I32(JXOffset::ScalePercent), 100);
  // String 6215 is the text for flipping up. At two pages per sheet in portrait it leads to duplex
  // value 2 and the sheet's VERTICAL option.
  Choose(u"Duplex", String(6215));
  EXPECT_EQ(S().I32(JXOffset::FlipPagesUp), 1);
  EXPECT_EQ(S().U16(JXOffset::Duplex), 2);
  EXPECT_EQ(sheet_->Selected("Duplex"), "VERTICAL");

  // A booklet binding: two pages per sheet, 100 %, short edge; "None"
  // afterwards brings one page per sheet back.
  S().SetI32(JXOffset::ScalePercent, 80);
  // The scaling was set to 80 before this choice, so the 100 below shows that the binding resets
  // it.
  Choose(u"Duplex", u"LeftEdgeBinding");
  EXPECT_EQ(tab_->bookletBinding, 1);
  EXPECT_EQ(S().I32(JXOffset::NUpChoice), 2);
  EXPECT_EQ(S().I32(JXOffset::ScalePercent), 100);
  EXPECT_EQ(S().U16(JXOffset::Duplex), 3);
  EXPECT_EQ(S().I32(JXOffset::Booklet), 1);
  // Leaving the booklet has to undo the two pages per sheet as well, or a one-sided job would keep
  // the booklet's layout.
  Choose(u"Duplex", u"One-sided");
  EXPECT_EQ(tab_->bookletBinding, 0);
  EXPECT_EQ(S().I32(JXOffset::NUpChoice), 1);
  EXPECT_EQ(S().U16(JXOffset::Duplex), 1);
  EXPECT_EQ(S().I32(JXOffset::Booklet), 0);

  // Poster printing: one-sided, one page per sheet, 100 %, every tile.
  Choose(u"Duplex", u"Long edge");
  Choose(u"PagesPerSheet", u"4");
  S().SetI32(JXOffset::ScalePercent, 60);
  // Makes sure the job is two-sided before the poster is chosen; otherwise the change to one-sided
  // could not be seen.
  ASSERT_NE(S().U16(JXOffset::Duplex), 1);
  Choose(u"PosterPrinting", u"P2x2");
  EXPECT_EQ(S().U16(JXOffset::Duplex), 1);
  EXPECT_EQ(S().I32(JXOffset::NUpChoice), 1);
  EXPECT_EQ(S().I32(JXOffset::ScalePercent), 100);
  // There are 25 tile flags of four bytes each, at distances 0 to 96 from the first.
  for (size_t t = 0; t < 25; ++t) EXPECT_EQ(S().I32(JXOffset::PosterTiles + 4 * t), 1);
  EXPECT_EQ(sheet_->Selected("JXPosterPrinting"), "TRUE");
  // Switching it off only clears the poster option.
  S().SetI32(JXOffset::ScalePercent, 70);
  // The scaling was moved to 70 before this step. It stays, so switching the poster off does not
  // run the resets of switching it on.
  Choose(u"PosterPrinting", u"Off");
  EXPECT_EQ(sheet_->Selected("JXPosterPrinting"), "FALSE");
  EXPECT_EQ(S().I32(JXOffset::ScalePercent), 70);

  // Turning the page while one-sided changes only the orientation.
  Choose(u"Orientation", u"Landscape");
  EXPECT_EQ(S().U16(JXOffset::Orientation), 2);
  EXPECT_EQ(S().U16(JXOffset::Duplex), 1);
  EXPECT_EQ(S().I32(JXOffset::FlipPagesUp), 0);
}

TEST_F(SimplifiedRows, TabHooksAreCalled) {
  // The list is static so that the hooks can reach it without a capture. Being static it would
  // also keep entries from an earlier run, hence the clear.
  static std::vector<std::string> calls;
  calls.clear();
  SimplifiedRowTabHooks().resetScalingMode = [](PageContext* context) {
    calls.push_back(context ? "reset scaling" : "reset scaling without context");
  };
  SimplifiedRowTabHooks().readPosterSelection = [](PageContext*) {
    calls.push_back("poster?");
    return true;
  };
  SimplifiedRowTabHooks().paperSizeAt = [](int index, PageContext*) -> DWORD {
    calls.push_back("media " + std::to_string(index));
    // The number names the position it was made from, so 272 in the settings proves that position
    // 2 was asked for.
    return DWORD(270 + index);
  };
  Open();
  // The page also calls the hooks while it starts, and the shortcut's rows are applied then; those
  // calls are not part of the sequence checked at the end.
  calls.clear();
  Type(sui::kScalingEdit, u"90");
  Choose(u"MediaType", u"Bond");
  // The media id of the sheet's option, also into both mirrors.
  EXPECT_EQ(S().U32(JXOffset::OtherPagesMediaType), 272u);
  EXPECT_EQ(S().U32(JXOffset::FirstPageMediaType), 272u);
  S().SetI32(JXOffset::ScalePercent, 80);
  Choose(u"PagesPerSheet", u"1");
  // A poster entry on the Finishing tab resets the scaling even at one page.
  EXPECT_EQ(S().I32(JXOffset::ScalePercent), 100);
  // One call per change and in their order: the typed scaling, the media type, and the question
  // about the poster when the pages per sheet change.
  EXPECT_EQ(calls, (std::vector<std::string>{"reset scaling", "media 2", "poster?"}));
}

TEST_F(SimplifiedRows, CommitAndChangedState) {
  Open();
  Choose(u"MediaType", u"Bond");
  EXPECT_TRUE(tab_->settingsModified());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, sui::kDelete)));
  Type(sui::kCopiesEdit, u"12");
  // Writes the shortcut's name and the rows' selections, copies and scaling into the settings in
  // one go. "Bond" is option 1 of row 2.
  tab_->CommitRowsToSettings();
  EXPECT_EQ(S().Text(JXOffset::ShortcutName, 255), kEveryday);
  EXPECT_EQ(S().I32(JXOffset::ShortcutSelections + 4 * 2), 1);
  EXPECT_EQ(S().I32(JXOffset::ShortcutCopies), 12);
  EXPECT_EQ(S().I32(JXOffset::ShortcutScaling), 100);
  Choose(u"MediaType", u"Plain");
  // The state is measured against the option the shortcut started with, not against the last
  // commit, which stored "Bond". The 12 copies do not count as a change either.
  EXPECT_FALSE(tab_->settingsModified());
}


TEST_F(SimplifiedRows, CapabilityMapHidesWhatTheDeviceCannotPrint) {
  char16_t letter[] = u"LETTER", a4[] = u"A4", legal[] = u"LEGAL";
  char16_t* keywords[] = {letter, a4, legal};
  struct Case {
    const char* what;
    std::map<u16string, u16string> map;
    std::vector<int32_t> hidden;
  };
  const std::vector<Case> cases = {
      {"a keyword missing from the map is hidden", {{u"LETTER", u"NorthAmericaLetter"}, {u"A4", u"ISOA4"}}, {0, 0, 1}},
      {"an empty map hides nothing", {}, {0, 0, 0}},
      {"keys are compared exactly", {{u"letter", u"x"}, {u"A4", u"y"}, {u"LEGAL", u"z"}}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t flags[3] = {0, 0, 0};
    // The function takes one pointer per option, the way a feature record keeps its hidden flags;
    // all three start at 0, so a 1 can come from the call alone.
    int32_t* hidden[] = {&flags[0], &flags[1], &flags[2]};
    HideOptionsNotInCapabilityMap(c.map, keywords, 3, hidden);
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 3), c.hidden);
  }
}

TEST_F(SimplifiedRows, ColorOptionsRowSetsTheColourMode) {
  Open();
  Pick(kLayout);
  // Grayscale is switched on in the sheet first, so that the colour choice further down has
  // something to switch off.
  sheet_->Select("JXPrintInGrayScale", "TRUE");
  Choose(u"JXColorOptions", u"Gray");
  // Colour mode 1 is monochrome and 2 is colour. The grayscale field has to move with it, or the
  // two would contradict each other.
  EXPECT_EQ(S().U16(JXOffset::ColorMode), 1);
  EXPECT_EQ(S().I32(JXOffset::PrintInGrayscale), 1);
  EXPECT_EQ(sheet_->Selected("JXColorOptions"), "Gray");
  Choose(u"JXColorOptions", u"Colour");
  EXPECT_EQ(S().U16(JXOffset::ColorMode), 2);
  EXPECT_EQ(S().I32(JXOffset::PrintInGrayscale), 0);
  EXPECT_EQ(sheet_->Selected("JXPrintInGrayScale"), "FALSE");
}


TEST_F(SimplifiedRows, StapleListNeverOffersTheHelpEntry) {
  Open();
  Pick(u"Hidden Choices");
  HWND staple = RowControl(u"Stapling");
  ASSERT_NE(staple, nullptr);
  EXPECT_EQ(ListEntries(staple), (std::vector<u16string>{u"No stapling", u"Top left"}));
  // The sheet staples nothing: the row shows that.
  EXPECT_EQ(Selected(staple), u"No stapling");
  // A constrained option is not offered either.
  OPTITEM* item = sheet_->Item("Stapling");
  // The warning icon is how the sheet marks an option that its constraints rule out. Option 0, "No
  // stapling", gets it and disappears from the list.
  item->pOptType->pOptParam[0].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  EXPECT_EQ(tab_->FillListFromFeatureItem(u"Stapling", staple), 0);
  EXPECT_EQ(ListEntries(staple), std::vector<u16string>{u"Top left"});
}

// ---- locks ----

TEST_F(SimplifiedRows, AdministratorLocksDisableRows) {
  // The lock text is compared without regard to case, so this odd spelling still locks. It is
  // written before Open because the page reads the locks when it starts.
  SetLock(u"MediaType", u"lOCK");
  SetLock(u"InputBin", u"Unlock");
  Open();
  // A locked media type stays disabled even for the user's own shortcut.
  tab_->ApplyEntryLocks(true);
  EXPECT_FALSE(IsWindowEnabled(RowControl(u"MediaType")));
  EXPECT_TRUE(IsWindowEnabled(RowControl(u"InputBin")));
  EXPECT_EQ(tab_->locks().inputSource, 0);
  // A row the shortcut fixes is disabled unless it is the user's own.
  Pick(kLayout);
  tab_->ApplyEntryLocks(false);
  // The definition gives this row the lock text "True", which holds for a built-in shortcut and is
  // lifted by the call with true below.
  EXPECT_FALSE(IsWindowEnabled(RowControl(u"JXPrintInGrayScale")));
  tab_->ApplyEntryLocks(true);
  EXPECT_TRUE(IsWindowEnabled(RowControl(u"JXPrintInGrayScale")));
  // The duplex lock follows its value both ways.
  SetLock(u"Duplex", u"Lock");
  // The printer data was changed after the page had started. Reading the lock again updates the
  // stored flag; ApplyEntryLocks is what then carries it to the control.
  tab_->LoadDuplexLock();
  EXPECT_EQ(tab_->locks().duplex, 1);
  tab_->ApplyEntryLocks(true);
  EXPECT_FALSE(IsWindowEnabled(RowControl(u"Duplex")));
  SetLock(u"Duplex", u"Unlock");
  tab_->LoadDuplexLock();
  EXPECT_EQ(tab_->locks().duplex, 0);
}

// ---- help ids ----

TEST_F(SimplifiedRows, HelpIdTable) {
  Open();
  SetLock(u"MediaType", u"Lock");
  S().SetI32(JXOffset::NUpChoice, 2);
  CJXDocUISUITab::HelpIdPair table[CJXDocUISUITab::kHelpIdTableSize] = {};
  // The caller fills this entry before the call, so building the table must skip it.
  table[16] = {4711, 1};
  ASSERT_TRUE(tab_->BuildHelpIdTable(table));
  EXPECT_EQ(table[2].controlId, sui::kList);
  EXPECT_EQ(table[2].helpId, 15491);
  // Two pages on a portrait page make a landscape sheet.
  EXPECT_EQ(table[5].controlId, sui::kPreviewLandscape);
  EXPECT_EQ(table[16].controlId, 4711) << "left as the caller prepared it";
  EXPECT_EQ(table[21].controlId, sui::kPageDimensions);
  const DocFeatureRecord* media = Row(u"MediaType");
  int found = 0, end = 0;
  // The places up to 21 are fixed; those of the rows start at 22, and a pair of zeros closes the
  // table. The end is looked for as well, because the number of rows differs between shortcuts.
  for (int i = 22; i < CJXDocUISUITab::kHelpIdTableSize; ++i) {
    if (table[i].controlId == media->controlId) {
      found = i;
      EXPECT_EQ(table[i].helpId, 15147) << "a locked media type gets the lock's help";
    }
    if (table[i].controlId == 0 && table[i].helpId == 0) {
      end = i;
      break;
    }
  }
  EXPECT_GT(found, 0);
  ASSERT_GT(end, 22);
  // The banner comes last, right before the closing pair, whatever the number of rows in between.
  EXPECT_EQ(table[end - 1].controlId, sui::kBanner);
  tab_->Bind(engine_.get(), &parser_, nullptr);
  helper_.reset();
  // The engine must drop its pointer to the helper that was just destroyed before the page is
  // asked again.
  engine_->SetCoreHelper(nullptr);
  // With neither settings nor helper the table cannot be built; the call reports false and sets
  // the last error for the caller.
  EXPECT_FALSE(tab_->BuildHelpIdTable(table));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

}  // namespace

namespace {

// ---- colour, paper and poster rows ----

const u16string kColour = u"Colour Choices";

TEST_F(SimplifiedRows, ColourRowsCarryTheirOptions) {
  Open();
  Pick(kColour);
  struct Case {
    const char16_t* row;
    const char16_t* text;
    // Names each sheet feature that the single choice has to set. One entry of the
    // colour-management row decides three of them.
    std::map<std::string, std::string> features;
  };
  const std::vector<Case> cases = {
      {u"JXColorMgmt", u"sRGB",
       {{"JXColorMgmt", "sRGB"}, {"JXColorMgmtOptions", "PrinterManagedColors"}, {"JXInputColorSpace", "sRGB"}}},
      {u"JXColorMgmt", u"Application managed",
       {{"JXColorMgmt", "ApplicationManagedColors"},
        {"JXColorMgmtOptions", "ApplicationManagedColors"},
        {"JXInputColorSpace", "NONE"}}},
      {u"JXInputColorSpace", u"Adobe RGB", {{"JXInputColorSpace", "AdobeRGB"}}},
      {u"RGBColor", u"Vivid colours", {{"RGBColor", "Vivid"}}},
      {u"JXBestGloss", u"Gloss on", {{"JXBestGloss", "ON"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text));
    Choose(c.row, c.text);
    for (const auto& [feature, option] : c.features) EXPECT_EQ(sheet_->Selected(feature), option) << feature;
  }
  // A colour-management choice moves the colour-space row with it.
  Choose(u"JXColorMgmt", u"Adobe RGB");
  // The keyword is read through the row's own selected option, so this checks the record and not
  // merely the text shown in the list.
  EXPECT_EQ(u16string(Row(u"JXInputColorSpace")->optionKeywords[Row(u"JXInputColorSpace")->selectedOption]),
            u"AdobeRGB");
}

TEST_F(SimplifiedRows, BorderlessAutoFitFollowsItsBox) {
  Open();
  Pick(kColour);
  HWND box = RowControl(u"BorderlessAutoFit");
  ASSERT_NE(box, nullptr);
  // Setting the check by message sends no notification, so the click that the page reacts to
  // follows by hand.
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(sheet_->Selected("JXBorderLessAutoFit"), "Enabled");
  // The choice is kept in two places, the sheet's option and the paper-quality state, and both
  // have to follow the box in either direction.
  EXPECT_EQ(engine_->paperQuality.autoFit, 1);
  SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(sheet_->Selected("JXBorderLessAutoFit"), "Disabled");
  EXPECT_EQ(engine_->paperQuality.autoFit, 0);
}

// Rows that show a setting kept under another name: poster printing and
// auto-fit by their own features, collation by the settings' collate field.
TEST_F(SimplifiedRows, RowsShowPosterAutoFitAndCollateFromTheirSources) {
  Open();
  Pick(kLayout);
  HWND poster = RowControl(u"PosterPrinting");
  ASSERT_NE(poster, nullptr);
  tab_->ShowSettingsInRows();
  EXPECT_EQ(Selected(poster), u"Off");
  // This changes the poster feature itself, not the row's option. The row has no entry for it and
  // therefore shows the feature's text as an extra one.
  sheet_->Select("JXPosterPrinting", "TRUE");
  tab_->ShowSettingsInRows();
  EXPECT_EQ(Selected(poster), u"On") << "the poster feature's own name, as an extra entry";
  Pick(kColour);
  HWND autoFit = RowControl(u"BorderlessAutoFit");
  ASSERT_NE(autoFit, nullptr);
  sheet_->Select("JXBorderLessAutoFit", "Enabled");
  tab_->ShowSettingsInRows();
  // A row with a box instead of a list shows the setting as its check mark, so no extra entry is
  // involved here.
  EXPECT_EQ(SendMessageW(autoFit, BM_GETCHECK, 0, 0), BST_CHECKED);
  sheet_->Select("JXBorderLessAutoFit", "Disabled");
  tab_->ShowSettingsInRows();
  EXPECT_EQ(SendMessageW(autoFit, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Pick(u"Hidden Choices");
  HWND collate = RowControl(u"Collate");
  ASSERT_NE(collate, nullptr);
  for (uint16_t value : {uint16_t(0), uint16_t(1)}) {
    // Collation is read from the settings block rather than from a feature of the sheet, so
    // writing the field is enough to move the box.
    S().SetU16(JXOffset::Collate, value);
    tab_->ShowSettingsInRows();
    EXPECT_EQ(SendMessageW(collate, BM_GETCHECK, 0, 0), value == 1 ? BST_CHECKED : BST_UNCHECKED) << value;
  }
}

TEST_F(SimplifiedRows, PosterOptionRowSetsThePosterAndItsFlag) {
  Open();
  // The recorder is put in after Open, so the start-up of the page is not recorded.
  SimplifiedRowTabHooks().setPosterFlag = &RecordPosterFlag;
  Pick(kColour);
  // Choosing the shortcut applied its row ("Off"): the flag counts from here.
  g_posterFlags.clear();
  // Two-sided printing and 80 percent are set beforehand to make both resets of the poster
  // visible.
  S().SetU16(JXOffset::Duplex, 2);
  S().SetI32(JXOffset::ScalePercent, 80);
  Choose(u"JXPosterPrintingOptionSUI", u"Poster 2 x 2");
  EXPECT_EQ(sheet_->Selected("JXPosterPrintingOptionSUI"), "P2x2");
  EXPECT_EQ(sheet_->Selected("JXPosterPrinting"), "TRUE");
  EXPECT_EQ(S().U16(JXOffset::Duplex), 1) << "a poster prints one-sided";
  EXPECT_EQ(S().I32(JXOffset::ScalePercent), 100);
  EXPECT_EQ(S().I32(JXOffset::NUpChoice), 1);
  sheet_->Select("JXMinimizeMargins", "ON");
  Choose(u"JXPosterPrintingOptionSUI", u"No poster");
  EXPECT_EQ(sheet_->Selected("JXPosterPrintingOptionSUI"), "Off");
  EXPECT_EQ(sheet_->Selected("JXPosterPrinting"), "FALSE");
  // One call for each choice, first on and then off; a repeated call would lengthen the list.
  EXPECT_EQ(g_posterFlags, (std::vector<bool>{true, false}));
}

// On a queue that prints booklets by hand the Duplex row names the booklet's
// binding, and nothing while the settings print one-sided.
TEST_F(SimplifiedRows, BookletTextNamesTheBindingOfBookletsPrintedByHand) {
  Open();
  const PresetNode* quickSet = engine_->FindQuickSet(kEveryday.c_str());
  // The texts below depend on this. It holds because Open sets the job path that two-sided
  // printing by hand needs.
  ASSERT_TRUE(engine_->IsManualDuplexSupported());
  struct Case {
    uint16_t duplex;
    int32_t binding;
    const char16_t* text;
  };
  const Case cases[] = {
      {1, 1, u""},
      {2, 0, u"Manually"},
      {2, 1, u"Left Edge Booklet"},
      {3, 2, u"Right Edge Booklet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.duplex) + " " + std::to_string(c.binding));
    S().SetU16(JXOffset::Duplex, c.duplex);
    // Binding 1 is the left edge, 2 the right edge and 0 no booklet. In the first case the binding
    // is 1 as well, but the job is one-sided, so the text stays empty.
    tab_->bookletBinding = c.binding;
    EXPECT_EQ(tab_->GetBookletText(quickSet), c.text);
  }
}

// A Huelight feature whose state the test sets, in a factory of its own.
class SetHuelight : public HuelightFeature {
 public:
  explicit SetHuelight(int32_t state) : HuelightFeature(state) {}
  // Answers yes regardless of the device, so that the state handed to the constructor is the one
  // thing that decides.
  bool IsSupported() override { return true; }
};
class HuelightManager : public FeatureManager {
 public:
  // The feature is registered under the name by which the page asks for it.
  explicit HuelightManager(int32_t state) { features_[u"JXHuelight"] = new SetHuelight(state); }
};
class HuelightFactory : public FeatureManagerFactory {
 public:
  explicit HuelightFactory(int32_t state) : state_(state) {}

 protected:
  FeatureManager* NewManager(int32_t pdlType) override {
    // A null manager means that the PDL has no such features. The test uses PCL3 to reach that
    // case.
    return pdlType == PDL_PCL3 ? nullptr : new HuelightManager(state_);
  }

 private:
  int32_t state_;
};

// Huelight on fixes the RGB colour row; off frees it again. Without the
// PDL's Huelight feature the row stays as it is.
TEST_F(SimplifiedRows, HuelightFixesTheRgbColourRow) {
  Open();
  Pick(kColour);
  DocFeatureRecord* row = Row(u"RGBColor");
  HWND control = RowControl(u"RGBColor");
  ASSERT_TRUE(row && control);
  HuelightFactory on(1), off(0);
  // The return value 1 says that a Huelight feature was found and its state applied, for on and
  // for off alike.
  EXPECT_EQ(tab_->ApplyHuelightState(&on, row, control), 1);
  EXPECT_FALSE(IsWindowEnabled(control));
  EXPECT_EQ(u16string(row->lockText), u"True");
  EXPECT_EQ(tab_->ApplyHuelightState(&off, row, control), 1);
  EXPECT_TRUE(IsWindowEnabled(control));
  EXPECT_EQ(u16string(row->lockText), u"False");
  // The control is disabled by hand while the lock text says "False". If the next call touched the
  // row, one of the two would change.
  EnableWindow(control, FALSE);
  S().SetU32(JXOffset::PdlType, PDL_PCL3);
  EXPECT_EQ(tab_->ApplyHuelightState(&on, row, control), 0) << "no Huelight feature for this PDL";
  EXPECT_FALSE(IsWindowEnabled(control));
  EXPECT_EQ(u16string(row->lockText), u"False");
  // Having no factory is treated like having no feature: nothing is applied.
  EXPECT_EQ(tab_->ApplyHuelightState(nullptr, row, control), 0);
}

TEST_F(SimplifiedRows, ScaleToPaperTakesTheTargetPaper) {
  Open();
  Pick(kColour);
  HWND target = RowControl(u"JXScaleToPaper");
  ASSERT_NE(target, nullptr);
  // The targets are the sheet's papers the definition names.
  EXPECT_EQ(ListEntries(target), (std::vector<u16string>{u"Letter", u"A4"}));
  EXPECT_EQ(Selected(target), u"Letter");
  S().SetI32(JXOffset::FitToOtherSize, 0);
  // One choice sets two fields, the flag that switches scaling on and the paper to scale to. The
  // flag was cleared beforehand so that its change can be seen.
  Choose(u"JXScaleToPaper", u"A4");
  EXPECT_EQ(S().I32(JXOffset::FitToOtherSize), 1);
  EXPECT_EQ(S().I32(JXOffset::TargetPaper), DMPAPER_A4);
  // "Off" switches scaling to a paper off.
  Choose(u"JXScaleToPaper", u"Off");
  // "Off" is no entry of this list, so Choose adds it first. The page goes by the text of the
  // entry and not by its position.
  EXPECT_EQ(S().I32(JXOffset::FitToOtherSize), 0);
  // The settings' target paper is what the row shows.
  S().SetI32(JXOffset::TargetPaper, DMPAPER_A4);
  // The flag is still 0 here, so the row shows the target paper whether or not scaling is switched
  // on.
  tab_->ShowSettingsInRows();
  EXPECT_EQ(Selected(target), u"A4");
}

TEST_F(SimplifiedRows, Pcl3DuplexRowSaysHowItPrints) {
  // The PDL is changed before the page is created, so the rows are built for PCL3 from the start.
  Open([](SimplifiedRows& t) { t.block_.View().SetU32(JXOffset::PdlType, PDL_PCL3); });
  HWND duplex = RowControl(u"Duplex");
  ASSERT_NE(duplex, nullptr);
  struct Case {
    const char* manual;
    const char* duplex;
    int text;
  };
  for (const Case& c : {Case{"ON", "NONE", 4267}, Case{"OFF", "VERTICAL", 4266}}) {
    SCOPED_TRACE(c.manual);
    sheet_->Select("JXPrintOnBothSidesManually", c.manual);
    sheet_->Select("Duplex", c.duplex);
    // The text depends on the manual option together with the duplex option: ON with NONE reads as
    // printing by hand, OFF with VERTICAL as the unit's own duplex.
    tab_->ShowSettingsInRows();
    EXPECT_EQ(Selected(duplex), String(c.text));
  }
}

// ---- the duplex row and the orientation ----

TEST_F(SimplifiedRows, DuplexFollowsTheOrientation) {
  struct Case {
    const char* what;
    DWORD unitDisabled;
    int32_t manualFlag;
    uint16_t orientation;
    uint16_t duplex;
    const char16_t* shown;  // null with no string: the row is left alone
    // Used when the expected text is a string resource. With no text and no string the row has to
    // keep what it showed.
    int shownString = 0;
  };
  const Case cases[] = {
      {"landscape with a unit: the long edge", 0, 0, 2, 3, u"Long edge"},
      {"portrait with a unit: the short edge", 0, 0, 1, 2, u"Short edge"},
      {"manual two-sided printing only, landscape", 1, 1, 2, 3, nullptr, 6215},
      {"manual two-sided printing only, portrait", 1, 1, 1, 2, nullptr, 6214},
      {"manual printing not chosen: the row stays", 1, 0, 2, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Whether the unit is usable is read from the queue, so the value is written before the sheet
    // of each case is opened.
    SetDword(u"QuesDisableDuplex", c.unitDisabled);
    Open();
    Pick(kColour);
    HWND duplex = RowControl(u"Duplex");
    ASSERT_NE(duplex, nullptr);
    // The text is remembered before the call, for the case in which the row must not move.
    const u16string before = Selected(duplex);
    S().SetU16(JXOffset::Orientation, c.orientation);
    S().SetI32(JXOffset::ManualDuplex, c.manualFlag);
    // The settings are changed in every case, landscape to 3 and portrait to 2, also where the row
    // stays as it is. The row and the settings are therefore checked separately.
    tab_->SyncDuplexWithOrientation();
    EXPECT_EQ(S().U16(JXOffset::Duplex), c.duplex);
    EXPECT_EQ(S().I32(JXOffset::FlipPagesUp), c.orientation == 1 ? 0 : 1);
    EXPECT_EQ(Selected(duplex), c.shown ? u16string(c.shown) : c.shownString ? String(c.shownString) : before);
  }
}

TEST_F(SimplifiedRows, DuplexFlipListByOrientation) {
  Open();
  Pick(kColour);
  HWND duplex = RowControl(u"Duplex");
  ASSERT_NE(duplex, nullptr);
  for (uint16_t orientation : {uint16_t(1), uint16_t(2)}) {
    S().SetU16(JXOffset::Orientation, orientation);
    S().SetU16(JXOffset::Duplex, 3);
    // The orientation picks one of two pairs of texts, while the selection goes by the duplex
    // value: 3 takes the second entry in either pair.
    tab_->FillDuplexFlipList();
    const std::vector<u16string> texts =
        orientation == 1 ? std::vector<u16string>{String(764), String(765)}
                         : std::vector<u16string>{String(7445), String(7446)};
    EXPECT_EQ(ListEntries(duplex), texts);
    EXPECT_EQ(SendMessageW(duplex, CB_GETCURSEL, 0, 0), 1) << "short edge is the second entry";
  }
  S().SetU16(JXOffset::Duplex, 2);
  tab_->FillDuplexFlipList();
  EXPECT_EQ(SendMessageW(duplex, CB_GETCURSEL, 0, 0), 0);
  S().SetU16(JXOffset::Duplex, 1);
  tab_->FillDuplexFlipList();
  // One-sided printing has no entry in a list of flip directions, so the first one is selected.
  EXPECT_EQ(SendMessageW(duplex, CB_GETCURSEL, 0, 0), 0);
}

// ---- rule macros ----

TEST_F(SimplifiedRows, PrintQualityLeavesAConstrainedGroup) {
  Open();
  OPTITEM* group = sheet_->Item("PrintQualityGroup");
  ASSERT_NE(group, nullptr);
  // Selects the second option, number 1, which is the one constrained further down.
  sheet_->Select("PrintQualityGroup", "PQGroup_2");
  // A free choice stays.
  tab_->RunSnapPrintQualityToMedia();
  EXPECT_EQ(sheet_->Selected("PrintQualityGroup"), "PQGroup_2");
  // A constrained or hidden one gives way to the first free option.
  group->pOptType->pOptParam[1].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  group->pOptType->pOptParam[0].Flags |= OPTPF_HIDE;
  // Option 0 is hidden and option 1 constrained by now, so the search passes both and ends at
  // option 2, PQGroup_3.
  tab_->RunSnapPrintQualityToMedia();
  EXPECT_EQ(sheet_->Selected("PrintQualityGroup"), "PQGroup_3");
}

// ---- policy and the sheet's changed mark ----

TEST_F(SimplifiedRows, ManagedDuplexHoldsOnlyForTheDefaultsEditors) {
  Open();
  struct Case {
    const char* host;
    DWORD managed, allowUserDefaults;
    bool locked;
  };
  // The policies live in the user's store of the queue.
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Rows"));
  // Three hosts are locked whatever their letter case, and an ordinary program is not. Allowing
  // user defaults lifts the lock even in Explorer with the policy set.
  const Case cases[] = {
      {"Explorer.exe", 1, 0, true},  {"MMC.EXE", 1, 0, true},      {"rundll32.exe", 1, 0, true},
      {"writer.exe", 1, 0, false},   {"Explorer.exe", 0, 0, false}, {"Explorer.exe", 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.managed) + " " + std::to_string(c.allowUserDefaults));
    ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", c.managed));
    ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"AllowUserDefaults", c.allowUserDefaults));
    // The host's name is put in directly; the real process of the test would match none of the
    // cases.
    tab_->GetAppFlags()->hostBaseName = c.host;
    EXPECT_EQ(tab_->IsDuplexLockedByPolicy(printer_), c.locked);
  }
  // Both policies are switched off again, since they are stored with the user and not in the page.
  PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 0);
  PrintPolicyHelper(printer_).SetPolicyDword(u"AllowUserDefaults", 0);
}

// The image-enhancement row's button opens the dialog; OK there marks the
// sheet changed, Cancel leaves it as it was.
TEST_F(SimplifiedRows, TheImageEnhancementButtonOpensItsDialog) {
  Open();
  Pick(kColour);
  HWND button = RowControl(u"DigitalPhotography");
  ASSERT_NE(button, nullptr);
  // Rows and shortcut name are brought in line with the settings first. Otherwise the page would
  // count as changed already and Cancel could not leave it unchanged.
  tab_->CommitRowsToSettings();
  S().SetText(JXOffset::ShortcutNameCopy, 256, kColour);
  int answer = IDCANCEL, shown = 0;
  // The hook answers the modal dialog, which would otherwise wait for a user. It refers to the
  // local answer and counter, so it has to be removed before the test returns.
  platform::SetModalDialogHook([&](HWND dialog) {
    ++shown;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, answer)));
  });
  struct Step {
    const char* name;
    int answer;
    UINT mark;
  } const steps[] = {{"Cancel", IDCANCEL, UINT(PSM_UNCHANGED)}, {"OK", IDOK, UINT(PSM_CHANGED)}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    answer = s.answer;
    shown = 0;
    // Marks of the previous step are dropped; otherwise the last entry could be an old one if the
    // button sent nothing.
    g_sheetMessages.clear();
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(shown, 1) << "the dialog was shown";
    ASSERT_FALSE(g_sheetMessages.empty());
    EXPECT_EQ(g_sheetMessages.back(), s.mark);
  }
  platform::SetModalDialogHook(nullptr);
}

TEST_F(SimplifiedRows, SheetIsToldWhetherThePageChanged) {
  Open();
  tab_->CommitRowsToSettings();
  // The page compares its shortcut with this copy of the name, so the copy has to agree before an
  // unchanged state can be expected.
  S().SetText(JXOffset::ShortcutNameCopy, 256, kEveryday);
  g_sheetMessages.clear();
  tab_->UpdateChangedState();
  ASSERT_FALSE(g_sheetMessages.empty());
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_UNCHANGED)) << "rows as saved, same shortcut";
  Choose(u"MediaType", u"Bond");
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_CHANGED));
  // Going back to the first option is no change any more: the mark follows the comparison, not the
  // number of edits.
  Choose(u"MediaType", u"Plain");
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_UNCHANGED));
  // Another shortcut's name in the settings is a change.
  S().SetText(JXOffset::ShortcutNameCopy, 256, kLayout);
  tab_->UpdateChangedState();
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_CHANGED));
  // A checked preview box always marks the sheet changed.
  S().SetText(JXOffset::ShortcutNameCopy, 256, kEveryday);
  SendMessageW(GetDlgItem(dialog_, sui::kShowPreview), BM_SETCHECK, BST_CHECKED, 0);
  // The rows and the name agree at this point, so the mark can come from the checked box alone.
  tab_->UpdateChangedState();
  EXPECT_EQ(g_sheetMessages.back(), UINT(PSM_CHANGED));
}


// ---- values the managed policies hold ----

TEST_F(SimplifiedRows, PolicyValuesComeBackAfterAQuickSet) {
  // These fields are addressed by their byte offsets in the settings block.
  constexpr size_t kGrayValue = 244, kEconomode = 4228, kAuthentication = 3028, kPinMode = 3032;
  const std::vector<size_t> fields = {JXOffset::Duplex, JXOffset::PrintInGrayscale, kGrayValue, kEconomode, JXOffset::JobRetentionMode,
                                      kAuthentication, kPinMode};
  struct Case {
    const char* what;
    // A pointer, so that null can say that the case sets no policy; the numbers are static
    // constants because the table refers to their addresses.
    const DWORD* policy;  // null: none
    std::vector<size_t> restored;
    bool monochrome;
    bool colourOffHere;
  };
  static constexpr DWORD kDuplexPolicy = ManagedDuplex, kGrayPolicy = ManagedGrayscale,
                         kEconomodePolicy = ManagedEconomode, kPrivatePolicy = ManagedPrivatePrint;
  const Case cases[] = {
      {"no policy", nullptr, {}, false, false},
      {"duplex", &kDuplexPolicy, {JXOffset::Duplex}, false, false},
      {"grayscale", &kGrayPolicy, {JXOffset::PrintInGrayscale, kGrayValue}, true, false},
      {"economode", &kEconomodePolicy, {kEconomode}, false, false},
      {"private printing", &kPrivatePolicy, {JXOffset::JobRetentionMode, kAuthentication, kPinMode}, false, false},
      {"this computer prints in grayscale", nullptr, {JXOffset::PrintInGrayscale}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The policies are printer data and last from one case to the next, so they are deleted before
    // the one of this case is written.
    for (DWORD number : {ManagedDuplex, ManagedGrayscale, ManagedEconomode, ManagedPrivatePrint})
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(ManagedPolicyName(number)));
    SetDword(u"QuesUpdateNow", 1);
    if (c.policy) SetDword(ManagedPolicyName(*c.policy), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings\\127.0.0.1", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A colour value of 0 makes this computer print in grayscale without any policy, and that case
    // still restores the grayscale field.
    DWORD colour = c.colourOffHere ? 0 : 1;
    RegSetValueExW(key, u"Color", 0, REG_DWORD, reinterpret_cast<BYTE*>(&colour), 4);
    RegCloseKey(key);
    Open([](SimplifiedRows& t) { t.engine_->ApplyManagedPolicies(); });
    // The settings before the quick set, and what the quick set left.
    JXPrivateDevMode saved = block_;
    JXBlock before = saved.View();
    // Every field gets one value in the saved settings and a different one in the current ones,
    // such as 3 against 1 for duplex. A field that equals the saved value afterwards must have
    // been restored.
    before.SetU16(JXOffset::Duplex, 3);
    for (size_t field : {JXOffset::PrintInGrayscale, kAuthentication}) before.SetU32(field, 1);
    for (size_t field : {kGrayValue, kEconomode}) before.SetU32(field, 3);
    before.SetU32(JXOffset::JobRetentionMode, 2);
    before.SetU32(kPinMode, 1234);
    S().SetU16(JXOffset::Duplex, 1);
    for (size_t field : {JXOffset::PrintInGrayscale, kAuthentication, kPinMode, size_t(JXOffset::JobRetentionMode)}) S().SetU32(field, 0);
    for (size_t field : {kGrayValue, kEconomode}) S().SetU32(field, 2);
    S().SetU16(JXOffset::ColorMode, 2);
    // Copies back just what the policy holds. With economode that is one field, going from 2 back
    // to 3; the others keep what the quick set left.
    tab_->RestorePolicyValues(saved, u"");
    for (size_t field : fields) {
      const bool restored = std::find(c.restored.begin(), c.restored.end(), field) != c.restored.end();
      // Duplex is a 16-bit field. Reading it as 32 bits would bring the neighbouring field into
      // the comparison.
      const uint32_t want = field == JXOffset::Duplex ? before.U16(field) : before.U32(field);
      const uint32_t got = field == JXOffset::Duplex ? S().U16(field) : S().U32(field);
      // Checks in both directions, so a field restored without a policy behind it fails just like
      // one that was forgotten.
      EXPECT_EQ(got == want, restored) << "field " << field;
    }
    // The quick set left colour, mode 2. Where grayscale is held the mode has to become 1, or the
    // restored field would have no effect.
    EXPECT_EQ(S().U16(JXOffset::ColorMode), c.monochrome ? 1 : 2);
    if (c.policy == &kGrayPolicy) {
      EXPECT_EQ(sheet_->Selected("JXPrintInGrayScale"), "TRUE");
    }
  }
  for (DWORD number : {ManagedDuplex, ManagedGrayscale, ManagedEconomode, ManagedPrivatePrint})
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(ManagedPolicyName(number)));
}

TEST_F(SimplifiedRows, ManagedDuplexRefusesOneSidedPrinting) {
  SetDword(u"QuesUpdateNow", 1);
  SetDword(ManagedPolicyName(ManagedDuplex), 1);
  // The policies are applied before the page exists, so the row is built disabled and the
  // one-sided start layout has already become duplex value 2.
  Open([](SimplifiedRows& t) { t.engine_->ApplyManagedPolicies(); });
  HWND duplex = RowControl(u"Duplex");
  ASSERT_NE(duplex, nullptr);
  EXPECT_FALSE(IsWindowEnabled(duplex)) << "the policy holds the row";
  ASSERT_EQ(S().U16(JXOffset::Duplex), 2);
  platform::ClearMessageBoxes();
  // Messages still reach the disabled list. This plays a choice of one-sided printing that arrives
  // in spite of the lock.
  SendMessageW(duplex, CB_SETCURSEL, 0, 0);
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(duplex), CBN_SELCHANGE), reinterpret_cast<LPARAM>(duplex));
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Policy is in place that does not allow the setting to be changed");
  EXPECT_EQ(boxes[0].caption, u"For Your Information");
  EXPECT_EQ(boxes[0].type & MB_TASKMODAL, UINT(MB_TASKMODAL));
  // After the message the list has to go back too, since the settings kept their value and the row
  // would otherwise show something else.
  EXPECT_EQ(SendMessageW(duplex, CB_GETCURSEL, 0, 0), 1) << "back on the long edge";
  EXPECT_EQ(S().U16(JXOffset::Duplex), 2);
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(ManagedPolicyName(ManagedDuplex)));
}

TEST_F(SimplifiedRows, PosterClearsTheMarginFlags) {
  Open();
  Pick(kLayout);
  // Both flags are set first, so a poster that clears just one of them is noticed.
  engine_->paperQuality.marginFlags[0] = engine_->paperQuality.marginFlags[1] = 1;
  Choose(u"PosterPrinting", u"P2x2");
  EXPECT_EQ(engine_->paperQuality.marginFlags[0], 0);
  EXPECT_EQ(engine_->paperQuality.marginFlags[1], 0);
}

TEST_F(SimplifiedRows, ActivationComparesTheRowsWithTheSettings) {
  Open();
  ASSERT_EQ(tab_->currentName(), kEveryday);
  // The starting point: the settings match the shortcut, so a difference found later comes from
  // the sheet's new media type.
  EXPECT_FALSE(tab_->settingsDiffer());
  // Another page chose a media type the shortcut's row does not select.
  sheet_->Select("MediaType", "Bond");
  NMHDR header{};
  header.hwndFrom = sheetWindow_;
  header.code = UINT(PSN_SETACTIVE);
  // Sent to the page as the property sheet does when the user comes back to it. The comparison
  // runs in answer to this message and not when the sheet's option changes.
  SendMessageW(dialog_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  EXPECT_TRUE(tab_->settingsDiffer());
  EXPECT_EQ(sheet_->Selected("MediaType"), "Bond") << "the other page's choice stays";
  EXPECT_EQ(Selected(RowControl(u"MediaType")), u"Bond");
}

TEST_F(SimplifiedRows, BuiltInDefaultsOfAPcl3ModelTakeTheMarginsDefaultBack) {
  struct Case {
    const char16_t* shortcut;
    DWORD pdl;
    int32_t flag;
  };
  const Case cases[] = {{u"Factory Defaults", PDL_PCL3, 0}, {u"Factory Defaults", PDL_PCL6, 1},
                        {u"General Everyday Printing", PDL_PCL3, 1}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.shortcut) + " " + std::to_string(c.pdl));
    Pick(c.shortcut);
    // Set after the selection, as the check is meant for ApplyRow and not for what the selection
    // itself does.
    S().SetU32(JXOffset::PdlType, c.pdl);
    engine_->marginDefault = 1;
    // Both conditions are needed to clear the flag: the built-in defaults and PCL3. Either one
    // alone leaves it at 1.
    tab_->ApplyRow(0);
    EXPECT_EQ(engine_->marginDefault, c.flag);
  }
  S().SetU32(JXOffset::PdlType, PDL_PCL6);
}


TEST_F(SimplifiedRows, OtherPagesTakeUpTheShortcutsSettings) {
  // The recorder is in place before Open, because the refresh during start-up is counted too.
  SimplifiedRowTabHooks().refreshPaperQuality = &RecordPaperRefresh;
  g_paperRefreshes.clear();
  Open();
  EXPECT_EQ(g_paperRefreshes.size(), 1u) << "at start-up";
  Pick(kLayout);
  EXPECT_EQ(g_paperRefreshes.size(), 2u);
  Pick(kLayout);
  EXPECT_EQ(g_paperRefreshes.size(), 2u) << "the same shortcut again changes nothing";
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(sui::kReset, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, sui::kReset)));
  // Reset works on the shortcut that is already selected, yet it refreshes the other page, unlike
  // picking the same entry again.
  EXPECT_EQ(g_paperRefreshes.size(), 3u);
  for (PageContext* context : g_paperRefreshes) EXPECT_EQ(context, &context_);
}

// The helper XML's media rules run for the media each refresh of the other
// pages leaves, and not without a loaded file.
TEST_F(SimplifiedRows, TheMediaRulesRunWhenTheOtherPagesTakeUpTheShortcut) {
  Open();
  EXPECT_EQ(sheet_->Selected("JXMediaRuleRan"), "Yes") << "at start-up";
  // The option is set back by hand, so a later "Yes" can come from another run of the rules alone.
  helper_->SetOption(u"JXMediaRuleRan", u"No", 1);
  Pick(kLayout);
  EXPECT_EQ(sheet_->Selected("JXMediaRuleRan"), "Yes") << "at a new selection";
  helper_->SetOption(u"JXMediaRuleRan", u"No", 1);
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(sui::kReset, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, sui::kReset)));
  EXPECT_EQ(sheet_->Selected("JXMediaRuleRan"), "Yes") << "at Reset";

  parser_.loaded = 0;
  Open();
  // The sheet is a new one and nothing has run the rules on it, so the option is still at the
  // value it starts with.
  EXPECT_EQ(sheet_->Selected("JXMediaRuleRan"), "No") << "no helper XML, no rules";
  parser_.loaded = 1;
}

// The pages-per-sheet row is offered only while the tree view holds no lock
// on the page layout; the other rows stay as they are.
TEST_F(SimplifiedRows, AHeldPageLayoutHidesThePagesPerSheetRow) {
  for (int32_t count : {0, 1, 2}) {
    SCOPED_TRACE(count);
    // The lock count is given to the engine before the page is built, since the row is shown or
    // hidden while the controls are made.
    Open([&](SimplifiedRows& t) { t.engine_->pageLayoutLockCount = count; });
    Pick(kLayout);
    const DocFeatureRecord* row = Row(u"PagesPerSheet");
    ASSERT_NE(row, nullptr);
    HWND list = GetDlgItem(dialog_, row->controlId), label = GetDlgItem(dialog_, row->labelId);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(label, nullptr);
    // A single lock is enough: the row is offered at 0 and gone at 1 and 2.
    EXPECT_EQ(Shown(list), count < 1);
    EXPECT_EQ(Shown(label), count < 1);
    // Enabling is checked beside visibility, as a hidden control can still be enabled. List and
    // label have to agree in both.
    EXPECT_EQ(IsWindowEnabled(list) != FALSE, count < 1);
    EXPECT_EQ(IsWindowEnabled(label) != FALSE, count < 1);
    EXPECT_TRUE(Shown(RowControl(u"Orientation")));
  }
}

TEST_F(SimplifiedRows, FeaturesHearOfEachChangedList) {
  Open();
  ListeningFeature order(u"JXPageOrder"), other(u"JXOther");
  // The engine gets pointers to locals of this test; they are taken out again at its end, because
  // the engine lives on until TearDown.
  engine_->treeFeatures() = {&order, &other};
  Pick(kLayout);
  EXPECT_EQ(order.activations, 2) << "the new settings, and again after the base paper";
  EXPECT_EQ(order.commands, (std::vector<std::pair<int32_t, int32_t>>{{1001, sui::kList}}));
  EXPECT_TRUE(other.commands.empty()) << "only the page order hears the list";
  order.commands.clear();
  HWND pages = RowControl(u"PagesPerSheet");
  Choose(u"PagesPerSheet", ListEntries(pages).at(1));
  // The feature is told which control changed, here the id of the pages-per-sheet list rather than
  // the shortcut list's.
  EXPECT_EQ(order.commands, (std::vector<std::pair<int32_t, int32_t>>{{1, GetDlgCtrlID(pages)}}));
  EXPECT_TRUE(other.commands.empty());
  Choose(u"PagesPerSheet", ListEntries(pages).at(0));
  // Every feature hears the duplex row; one that refuses puts it back on
  // one-sided printing.
  other.answer = E_ABORT;
  HWND duplex = RowControl(u"Duplex");
  Choose(u"Duplex", ListEntries(duplex).at(1));
  // The refusing feature was asked once. Its failure code undoes the choice in the list and in the
  // settings, so the two stay alike.
  ASSERT_EQ(other.commands.size(), 1u);
  EXPECT_EQ(SendMessageW(duplex, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(S().U16(JXOffset::Duplex), 1);
  engine_->treeFeatures().clear();
}

// A shortcut saved while a row shows a setting its base does not offer keeps
// that entry: the stored shortcut names it, and the saved shortcut's row
// lists it again on a new sheet.
TEST_F(SimplifiedRows, SaveAsKeepsTheEntriesARowShowsBeyondItsBase) {
  Open();
  Pick(kEveryday);
  sheet_->Select("MediaType", "Glossy");
  // The row now holds an entry that the base shortcut does not offer; this is the one that saving
  // has to keep.
  tab_->ShowSettingsInRows();
  ASSERT_EQ(ListEntries(RowControl(u"MediaType")), (std::vector<u16string>{u"Plain", u"Bond", u"Glossy"}));
  // Plays the user in the name dialog: types a name and confirms with OK. It has to be set before
  // the Save button is pressed, as the dialog runs inside that message.
  platform::SetModalDialogHook([](HWND dialog) {
    platform::UserTypeText(GetDlgItem(dialog, sui::kNameEdit), u"My Glossy");
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(sui::kSave, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, sui::kSave)));
  platform::SetModalDialogHook(nullptr);
  ShortcutRecord stored{};
  // The name is what the record is looked up by, so it is filled in before reading. The size
  // includes the closing zero.
  std::memcpy(stored.name, u"My Glossy", sizeof u"My Glossy");
  ASSERT_TRUE(ReadShortcut(printer_, false, &stored));
  std::vector<std::pair<u16string, u16string>> media;  // keyword, text
  for (int32_t i = 0; i < stored.featureCount; ++i) {
    const ShortcutFeatureRecord* feature = stored.features[i];
    // Empty slots are skipped before the name is looked at.
    if (!feature || u16string(feature->name) != u"MediaType") continue;
    for (int32_t o = 0; o < feature->optionCount; ++o)
      media.emplace_back(feature->optionKeywords[o], feature->optionTexts[o]);
  }
  // The texts were copied into strings above, so the record may release its own before the
  // comparison.
  ClearShortcutRecord(&stored);
  EXPECT_EQ(media, (std::vector<std::pair<u16string, u16string>>{{u"Glossy", u"Glossy"}}))
      << "the base's own entries are not stored again";
  Open();
  Pick(u"My Glossy");
  const std::vector<u16string> shown = ListEntries(RowControl(u"MediaType"));
  // The entry could come from the stored shortcut and also from the current setting, so it is
  // counted instead of merely looked for.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), u"Glossy"), 1) << "listed once";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), u"Bond"), 1);
}

// The shortcut saved is the one the rows show, also when the settings took
// another option behind the rows' back.
TEST_F(SimplifiedRows, SaveAsStoresWhatTheRowsShow) {
  Open();
  Pick(kEveryday);
  ASSERT_EQ(Selected(RowControl(u"MediaType")), u"Plain");
  // ShowSettingsInRows is left out on purpose. The sheet holds "Bond" while the row still shows
  // "Plain".
  sheet_->Select("MediaType", "Bond");
  platform::SetModalDialogHook([](HWND dialog) {
    platform::UserTypeText(GetDlgItem(dialog, sui::kNameEdit), u"Mine");
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(sui::kSave, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, sui::kSave)));
  platform::SetModalDialogHook(nullptr);
  const PresetNode* saved = engine_->FindQuickSet(u"Mine");
  ASSERT_NE(saved, nullptr);
  // The option is read from the saved node itself, independent of what the page shows afterwards.
  const char16_t* media = FindPresetFeatureOption(saved->features, u"MediaType");
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(u16string(media), u"Plain");
  // Saving also carries the rows into the sheet, so the option set behind their back is gone.
  EXPECT_EQ(sheet_->Selected("MediaType"), "Plain");
}
}  // namespace

}  // namespace simplified_rows_test
