// The simplified Printing Shortcuts page on a queue with a GPD, a helper XML,
// the administrator's pre-configuration items and both shortcut pools: the
// list and its order, the owner-drawn entries, Save As, replace and Delete
// with scripted answers (the pools checked with the independent decoder),
// and the page's helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/driver_files.h"
#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "foundation/xml_parser_base.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_test.h"
#include "quickset_sheet.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "test_queue.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/compstui.h"
#include "win32/gdi.h"
#include "win32/winsock.h"
#include "win32/prsht.h"
#include "win32/registry.h"
#include "win32/system.h"
#include "win32/windows.h"
#include "win32/xml.h"

namespace simplified_tab_test {

namespace {

// Setup() registers the whole driver package under this name, and the fixture's queue is made from
// it.
inline const char16_t kTabDriver[] = u"TOV Simplified Shortcuts Driver";
// A subkey path under the printer's data. Tests write single values below it and remove them
// together with DeletePrinterKeyW, so the items of one case do not reach the next.
constexpr const char16_t* kOptItems = u"DMCDriverData\\Printing\\OptItems";

// Binary mode keeps the decoder's output byte for byte. A file that cannot be opened gives an
// empty string, so a failure shows up in the caller's search of the text and not here.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The size is in bytes and includes the terminator, as REG_SZ data requires: "Enabled" has 7
// characters and is stored as (7 + 1) * 2 = 16 bytes. A failed ASSERT leaves this helper but not
// the calling test, which carries on with the failure recorded.
void SetText(HANDLE printer, const char16_t* key, const char16_t* name, const u16string& text) {
  ASSERT_EQ(SetPrinterDataExW(printer, key, name, REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                              DWORD((text.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
}

// The value is taken by copy so that its address can be handed over as the 4 bytes of a REG_DWORD.
// The const_cast is there because the API declares the name as a writable string; the tests pass
// literals.
void SetDword(HANDLE printer, const char16_t* name, DWORD value) {
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
            DWORD(ERROR_SUCCESS));
}

// A user's shortcut blob in the pool, derived from `base`.
void StoreShortcut(HANDLE printer, const char16_t* pool, const u16string& name, const u16string& base,
                   uint32_t bitmap) {
  // Zero-initialising the record matters: u16string::copy writes no terminator, so the zeros
  // already in the arrays end both texts. Names passed in must therefore be shorter than the
  // record's arrays.
  ShortcutRecord record{};
  name.copy(record.name, name.size());
  base.copy(record.baseName, base.size());
  record.bitmapId = bitmap;
  BYTE* data = nullptr;
  // The serializer allocates the buffer and hands it over, to be released with delete[]. A size of
  // 0 means there is no blob to store.
  const DWORD size = SerializeShortcutForPool(&data, record);
  ASSERT_GT(size, 0u);
  // The value is named after the shortcut, so storing the same name twice in one pool overwrites
  // the first blob and adds no second one. No quick set is made here; a test that wants the
  // shortcut listed has to save one as well.
  ASSERT_EQ(SetPrinterDataExW(printer, pool, name.c_str(), REG_BINARY, data, size), DWORD(ERROR_SUCCESS));
  delete[] data;
}

// Fixture for a page over a real queue. SetUp loads what lasts for the whole test, and Open builds
// sheet, helper, engine, page and windows anew each time. The engine and the page share block_, so
// a test can change a setting behind the page's back by writing to it. What is stored on the queue
// outlives a second Open, which is how tests check that shortcuts are read back.
class SimplifiedTab : public tovtest::QueueTest {
 public:
  tovtest::QueueSetup Setup() const override {
    // The assignment below replaces the package's list of dependent files, so both the XML and the
    // string library have to be named in it. SetUp looks the XML up among the driver's files and
    // loads the library by name.
    platform::DriverPackage package =
        tovtest::DataPackage(kTabDriver, "simplified_tab.gpd", {"simplified_tab.xml"});
    package.dependentFiles = {u"simplified_tab.xml", u"tovsib02.dll"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Simple");
  }
  void SetUp() override {
    // Has to come first: the lines below already use the queue handle that the base fixture holds.
    tovtest::QueueTest::SetUp();
    char16_t* path = nullptr;
    // The lookup allocates the path, and this method frees it with delete[] once the parser has
    // read the file.
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"simplified_tab.xml"));
    ASSERT_TRUE(parser_.Load(path));
    delete[] path;
    // Set by hand after Load has succeeded, and before the parser is passed to Initialize and
    // Bind.
    parser_.loaded = 1;
    // The queue's stored PDL type and the one Fresh() writes into the settings block agree at the
    // start. A test that wants them to differ changes one of them afterwards.
    SetDword(printer_, u"JXPDLType", PDL_PCL6);
    // The three modules serve as resource containers: ui_ for the dialog templates, strings_ for
    // texts, bitmaps_ for the list's pictures. The flag maps a module without running its entry
    // point or loading its imports.
    ui_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(ui_, nullptr);
    strings_ = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(strings_, nullptr);
    bitmaps_ = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(bitmaps_, nullptr);
  }
  // Released from the user down to the used: the page points to the engine, the engine to the
  // helper and the sheet's parameters, the helper to those parameters. The hooks, the current user
  // and the language are process-wide. They are put back so that the next test starts clean, and
  // because some hooks hold references to locals of the finished test. The modules go last, as the
  // windows and the engine use their resources.
  void TearDown() override {
    Close();
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    platform::SetMessageBoxResponder({});
    platform::SetModalDialogHook({});
    platform::ClearMessageBoxes();
    platform::SetCurrentUser(tovtest::kAdminUser);
    Language(1033);
    FreeLibrary(bitmaps_);
    FreeLibrary(strings_);
    FreeLibrary(ui_);
  }
  // The user's UI language, also for the strings the driver caches.
  static void Language(LANGID language) {
    // Both steps are needed. Without the second, strings already cached would still come out in
    // the previous language. Call this before Open, which picks the page template and fills the
    // list by the current language.
    platform::SetUILanguage(language);
    ResetStringUILanguage();
  }
  // A new sheet and engine over the queue; the engine's quick sets come from
  // the helper XML and the stored pool.
  void Fresh() {
    // Taken down in the same order as in TearDown. Assigning a new sheet first would destroy the
    // old one while the old helper and engine still point into it.
    Close();
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    // Assigned in place, so the address given to the sheet, the engine and the page stays the same
    // through the test. It happens after the old engine is gone, so nobody sees the settings
    // vanish.
    block_ = JXPrivateDevMode();
    sheet_ = std::make_unique<Sheet>(tovtest::DataFile("simplified_tab.gpd"));
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Simple");
    sheet_->param.pOEMDM = &block_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CPreSets>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->SetResourceModule(strings_);
    engine_->dialogModule = ui_;
    // Known starting values that tests compare against later: Duplex 1, for example, turns to 2
    // when the two-sided shortcut is picked.
    block_.View().SetU32(JXOffset::PdlType, PDL_PCL6);
    block_.View().SetU16(JXOffset::Orientation, 1);
    block_.View().SetU16(JXOffset::Duplex, 1);
    block_.View().SetI32(JXOffset::NUpChoice, 1);
    // Written before the engine starts. It is 1 on the first Open of a test and 0 on later ones,
    // since Fresh clears rebuild_ at its end. A test that wants the first state again sets
    // rebuild_ to true before it calls Open.
    SetDword(printer_, u"InstallationComplete", rebuild_ ? 1 : 0);
    // As the UI object starts the engine for a sheet.
    engine_->Initialize(&parser_, nullptr, &block_, engine_.get());
    engine_->LoadPresetPool();
    rebuild_ = false;
  }
  // The page over a fresh engine; `prepare` runs on the new sheet first.
  void Open(const std::function<void(SimplifiedTab&)>& prepare = {}) {
    Fresh();
    // Runs after the sheet and settings have their defaults but before the page exists, so the
    // page's initialisation already sees what the callback changed.
    if (prepare) prepare(*this);
    tab_ = std::make_unique<CJXDocUISUITab>(printer_);
    tab_->SetResourceModule(strings_);
    tab_->bitmapModule = bitmaps_;
    // Must precede the creation of the dialog: CreateDialogParamW sends WM_INITDIALOG before it
    // returns, and the page fills its list from this data.
    tab_->Bind(engine_.get(), &parser_, &block_);
    // The page reaches its objects through a chain of raw pointers: dialog parameter to page_,
    // page_.lParam to context_, context_ to the tab and the engine. Both structures are members so
    // that they live as long as the dialog. The reset also clears context_.ui, which one test
    // sets.
    context_ = PageContext{};
    context_.tab = tab_.get();
    context_.treeView = engine_.get();
    page_ = PROPSHEETPAGEW{};
    page_.dwSize = sizeof page_;
    page_.hInstance = ui_;
    page_.lParam = reinterpret_cast<LPARAM>(&context_);
    const bool rtl = IsRightToLeftLanguage(GetUserDefaultUILanguage());
    // The page lives in a sheet window, as the property sheet makes it.
    sheetWindow_ = CreateWindowExW(0, u"Static", u"Sheet", WS_POPUP, 0, 0, 700, 560, nullptr, nullptr, nullptr, nullptr);
    // The last argument is the PROPSHEETPAGEW and not the context itself, because that is what a
    // property sheet passes with WM_INITDIALOG. The template and the sheet window have to exist
    // for this to succeed.
    dialog_ = CreateDialogParamW(ui_, MAKEINTRESOURCEW(rtl ? sui::kPageTemplateRtl : sui::kPageTemplate), sheetWindow_,
                                 &CJXDocUISUITab::DialogProc, reinterpret_cast<LPARAM>(&page_));
    ASSERT_NE(dialog_, nullptr) << GetLastError();
    list_ = GetDlgItem(dialog_, sui::kList);
  }
  // The windows go before the tab object, because DestroyWindow still sends messages to the dialog
  // procedure, which works on the tab. Clearing the handles lets Close run again without effect,
  // as happens when Fresh calls it before the first page is made.
  void Close() {
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
    if (sheetWindow_) DestroyWindow(sheetWindow_);
    sheetWindow_ = nullptr;
    tab_.reset();
  }
  std::vector<u16string> Entries() {
    std::vector<u16string> out;
    const int count = int(SendMessageW(list_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT takes no buffer size, so entries have to stay below 256 characters.
      char16_t text[256] = {};
      SendMessageW(list_, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Starting at -1 searches the whole list. The match covers the full text but ignores case, and a
  // missing entry gives LB_ERR, which is the -1 some tests compare with.
  int Index(const u16string& text) {
    return int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str())));
  }
  // Goes through the user-input helper because LB_SETCURSEL sends no selection notification, and
  // the page applies the quick set when it is told of the change. A text that is not in the list
  // makes the helper's assertion fail.
  void Pick(const u16string& text) { ASSERT_TRUE(platform::UserPickListItem(list_, Index(text))) << "pick"; }
  // The command goes straight to the dialog and would arrive even if the button were disabled, so
  // tests check Enabled separately. The call is synchronous: a click on Save returns after the
  // name dialog has closed, so its answer has to be set up beforehand.
  void Click(int id) { SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog_, id))); }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
  // The name dialog answers with this name (OK), or is cancelled.
  void AnswerName(const u16string& name, bool ok = true) {
    // Captures by value, since the hook runs long after AnswerName has returned. It stays
    // installed until the next hook replaces it, so each later Save would get the same answer.
    platform::SetModalDialogHook([name, ok](HWND dialog) {
      if (!ok) {
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      platform::UserTypeText(GetDlgItem(dialog, sui::kNameEdit), name);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
  }
  // Reads the stored pools from the test's database with the Python decoder and so does not depend
  // on the driver's own reader. The script's exit code is checked, but the method goes on after a
  // failure and returns whatever the output file holds.
  std::string Decoded() {
    const std::string out = root_.path() + "/pools.txt";
    EXPECT_EQ(tovtest::RunShell("python3 " + tovtest::DataFile("shortcuts/codec.py") + " rebuilt " + root_.path() +
                                "/system.db \"Simple\" > " + out),
              0);
    return ReadText(out);
  }
  // The texts of the message boxes shown since the last ClearMessageBoxes, in the order they
  // appeared.
  std::vector<u16string> Texts() {
    std::vector<u16string> out;
    for (const platform::MessageBoxRecord& r : platform::MessageBoxes()) out.push_back(r.text);
    return out;
  }

  // TearDown releases the owned objects explicitly and does not leave it to the destructors.
  // Members are destroyed in reverse order, so block_, context_ and page_ would otherwise end
  // before the tab and the engine that point to them.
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
  // True asks Fresh for the first-installation state on the next Open; Fresh sets it back to
  // false.
  bool rebuild_ = true;
};

// These English names identify the built-in shortcuts in the pools, as base names and in
// currentName, whatever language the list is shown in.
const u16string kEveryday = u"General Everyday Printing";
const u16string kTwoSided = u"Two-Sided (Duplex) Printing";
const u16string kFactory = u"Factory Defaults";

// ---- the list ----

TEST_F(SimplifiedTab, ListFollowsTheAdministratorsItems) {
  struct Case {
    const char* what;
    std::vector<std::pair<u16string, u16string>> items;
    std::vector<u16string> expected;
  };
  // Item names use the shortcut's English name after "Shortcut:". In the third case that takes the
  // two-sided entry out of three, so list, count and bitmaps must all drop to 2. With the state
  // "Disabled" the factory entry alone remains.
  const std::vector<Case> cases = {
      // The preset without a bitmap is not listed and not counted.
      {"not pre-configured", {}, {kEveryday, kTwoSided, kFactory}},
      {"other items only", {{u"ServicesTab", u"TRUE"}}, {kEveryday, kTwoSided, kFactory}},
      {"enabled, one shortcut disabled",
       {{u"PrintingShortcuts", u"Enabled"}, {u"Shortcut:" + kTwoSided, u"Disabled"}},
       {kEveryday, kFactory}},
      {"a disabled shortcut is named by the prefix only",
       {{u"PrintingShortcuts", u"Yes"}, {u"OldShortcut:" + kTwoSided, u"Disabled"},
        {u"Shortcut:" + kEveryday, u"Enabled"}},
       {kEveryday, kTwoSided, kFactory}},
      {"disabled", {{u"PrintingShortcuts", u"Disabled"}}, {kFactory}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the items of the previous case. The result is ignored because the key does not exist
    // yet on the first round.
    DeletePrinterKeyW(printer_, kOptItems);
    for (const auto& [name, text] : c.items) SetText(printer_, kOptItems, name.c_str(), text);
    Open();
    EXPECT_EQ(Entries(), c.expected);
    EXPECT_EQ(tab_->predefinedCount(), int(c.expected.size())) << "only listed entries count";
    EXPECT_EQ(tab_->listBitmaps().size(), c.expected.size());
  }
}

TEST_F(SimplifiedTab, AdministratorItemsReader) {
  SetText(printer_, kOptItems, u"PrintingShortcuts", u"Disabled");
  SetText(printer_, kOptItems, u"Shortcut:Mine", u"Disabled");
  SetText(printer_, kOptItems, u"Shortcut:Other", u"Enabled");
  SetText(printer_, kOptItems, u"NoShortcut:Third", u"Disabled");
  // The reader returns the bare names without the prefix. "Other" is left out because its text is
  // not "Disabled". "NoShortcut:Third" contains the prefix in the middle, so a plain substring
  // search would wrongly report it.
  const AdministratorShortcutItems items = ReadAdministratorShortcutItems(printer_);
  EXPECT_EQ(items.state, u"Disabled");
  EXPECT_EQ(items.disabled, std::vector<u16string>{u"Mine"});
  // A missing key gives a state text of its own and not an empty one.
  DeletePrinterKeyW(printer_, kOptItems);
  EXPECT_EQ(ReadAdministratorShortcutItems(printer_).state, u"NotPreConfigured");
}

TEST_F(SimplifiedTab, PoolShortcutsBelowTheirBase) {
  Open();
  // Quick sets for the stored shortcuts, then the blobs.
  for (const char16_t* name : {u"Mine", u"Later", u"Orphan", u"Office"})
    engine_->SaveQuickSet(nullptr, name, nullptr, nullptr, &block_, 0);
  // Two user shortcuts share a base, "Orphan" names a base that does not exist, and "No Quick Set"
  // gets a blob without a quick set. The administrator's "Office" names itself as its base.
  StoreShortcut(printer_, kCustomShortcutPoolKey, u"Mine", kTwoSided, 352);
  StoreShortcut(printer_, kCustomShortcutPoolKey, u"Later", kTwoSided, 351);
  StoreShortcut(printer_, kCustomShortcutPoolKey, u"Orphan", u"Gone", 351);
  StoreShortcut(printer_, kAdminShortcutPoolKey, u"Office", u"Office", 353);
  StoreShortcut(printer_, kCustomShortcutPoolKey, u"No Quick Set", kEveryday, 351);
  // A second sheet over the same pools.
  Open();
  // The administrator's own shortcut is appended; the user's go right below
  // their base, the one listed later first; one whose base is gone, and one
  // without a quick set, are not listed.
  std::vector<u16string> derived;
  // No order of enumeration is assumed. Each shortcut is put directly below the base and pushes
  // the earlier one down, so inserting at the front repeats that: enumerated as Later, Mine, the
  // list must show Mine, Later.
  for (const StoredPoolValue& v : EnumPrinterPool(printer_, kCustomShortcutPoolKey))
    if (v.name == u"Mine" || v.name == u"Later") derived.insert(derived.begin(), v.name);
  ASSERT_EQ(derived.size(), 2u);
  EXPECT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, derived[0], derived[1], kFactory, u"Office"}));
  ASSERT_EQ(tab_->listBitmaps().size(), 6u);
  // There has to be one live bitmap for each of the six entries, the user's and the
  // administrator's included.
  for (HBITMAP bitmap : tab_->listBitmaps()) {
    BITMAP info{};
    EXPECT_TRUE(GetObjectW(bitmap, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 40);
  }
  // Asked in lower case on purpose: the lookup ignores case.
  EXPECT_TRUE(tab_->IsAdminPoolShortcut(u"office"));
  EXPECT_FALSE(tab_->IsAdminPoolShortcut(u"Mine"));
}

TEST_F(SimplifiedTab, GermanNamesAndTheStartEntry) {
  Language(1031);
  Open();
  EXPECT_EQ(Entries(), (std::vector<u16string>{u"Allt\u00E4gliches Drucken", u"Beidseitiges Drucken",
                                               u"Werkseinstellungen"}));
  // An empty shortcut name starts on entry 0 under its English name.
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(tab_->currentName(), kEveryday);
  Pick(u"Beidseitiges Drucken");
  EXPECT_EQ(tab_->currentName(), kTwoSided);
  EXPECT_EQ(u16string(engine_->currentName), kTwoSided) << "the quick set is applied by its English name";
  EXPECT_FALSE(Enabled(sui::kDelete)) << "a built-in shortcut cannot be deleted";
}

TEST_F(SimplifiedTab, RememberedOptionsAfterForgetting) {
  Open();
  int32_t copies = 1, media = 0;
  // Stored and asked for in different spellings, because option names are matched without regard
  // to case.
  tab_->RememberOption(u"copies", 7);
  tab_->RememberOption(u"MediaType", 3);
  tab_->GetRememberedOption(u"Copies", &copies);
  tab_->GetRememberedOption(u"mediatype", &media);
  EXPECT_EQ(copies, 7);
  EXPECT_EQ(media, 3);
  tab_->ForgetRememberedOptions();
  // The outputs are preset to the defaults a caller would use. A forgotten option must leave them
  // untouched, so seeing 1 and 0 again proves that nothing was written.
  copies = 1;
  media = 0;
  tab_->GetRememberedOption(u"Copies", &copies);
  tab_->GetRememberedOption(u"MediaType", &media);
  EXPECT_EQ(copies, 1) << "a forgotten slot gives no 100 copies";
  EXPECT_EQ(media, 0);
  // The paper slot follows the queue's PDL: PaperSize here.
  tab_->RememberOption(u"PageSize", 2);
  int32_t paper = 0;
  // The queue is PCL6, where the paper option is called PaperSize. The 2 remembered under PageSize
  // must not turn up here, so the preset 0 stays.
  tab_->GetRememberedOption(u"PaperSize", &paper);
  EXPECT_EQ(paper, 0);
}

TEST_F(SimplifiedTab, SelectionAndResetApplyTheQuickSet) {
  Open();
  Pick(kTwoSided);
  // The pick travels from the list through the page to the engine, which writes the quick set into
  // the shared settings block. Picking the everyday entry afterwards has to undo it.
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 2) << "long edge from the shortcut's quick set";
  Pick(kEveryday);
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 1);
  Pick(kTwoSided);
  // Another tab changed the duplex: Reset brings the shortcut's back.
  block_.View().SetU16(JXOffset::Duplex, 3);
  // The selection has not changed and the page was not told about the 3 written to the block.
  // Reset therefore has to apply the selected quick set again, which brings the value back to 2.
  Click(sui::kReset);
  EXPECT_EQ(block_.View().U16(JXOffset::Duplex), 2);
  EXPECT_FALSE(tab_->customized());
  EXPECT_EQ(GetFocus(), list_);
}

// The preview draws from a snapshot the page takes whenever the settings
// change under it: a shortcut's quick set, the turned page, and a paint while
// the user works on the page.
TEST_F(SimplifiedTab, ThePreviewSnapshotFollowsTheSettings) {
  Open();
  // A reference and not a copy, so each check below reads the snapshot as the page last updated
  // it. It is valid until the page is closed.
  const PreviewSettings& p = tab_->previewParameters();
  EXPECT_EQ(p.portraitControl, GetDlgItem(dialog_, sui::kPreviewPortrait));
  EXPECT_EQ(p.landscapeControl, GetDlgItem(dialog_, sui::kPreviewLandscape));
  EXPECT_EQ(p.orientation, 1);
  EXPECT_EQ(p.duplex, 1);
  Pick(kTwoSided);
  EXPECT_EQ(p.duplex, 2) << "the quick set's long edge";
  // Clicking the portrait preview turns the page: the orientation goes from 1 to 2, and the duplex
  // value from 2 to 3 along with it.
  Click(sui::kPreviewPortrait);
  EXPECT_EQ(block_.View().U16(JXOffset::Orientation), 2);
  EXPECT_EQ(p.orientation, 2);
  EXPECT_EQ(p.duplex, 3) << "the binding edge turns with the page";
  // Another tab turned the page back; the next paint with a control focused
  // shows it.
  block_.View().SetU16(JXOffset::Orientation, 1);
  // The focus matters, because the paint takes over changed settings while a control of the page
  // has it.
  SetFocus(list_);
  SendMessageW(dialog_, WM_PAINT, 0, 0);
  EXPECT_EQ(p.orientation, 1);
  EXPECT_EQ(tab_->preview().settings().orientation, 1);
  // Still 3: the test wrote the orientation alone, and the paint copies the settings without
  // turning the binding edge again.
  EXPECT_EQ(tab_->preview().settings().duplex, 3);
}

// The shortcut page draws the sheet as the layout pages do: the borders,
// page order, mirror and flip the settings hold.
TEST_F(SimplifiedTab, ThePreviewDrawsTheSheetsLayoutAsTheLayoutPagesDo) {
  Open();
  // A view onto block_, so these writes change the shared settings themselves while the page hears
  // nothing of them until the paint.
  JXBlock w = block_.View();
  w.SetU32(JXOffset::NUpChoice, 3);
  w.SetU32(JXOffset::NUpBorders, 1);
  w.SetU32(JXOffset::NUpPageOrder, 2);
  w.SetU32(JXOffset::Mirror, 1);
  w.SetU32(JXOffset::FlipPagesUp, 1);
  SetFocus(list_);
  SendMessageW(dialog_, WM_PAINT, 0, 0);
  const PreviewSettings& p = tab_->previewParameters();
  // This is the choice code held in the settings, not a number of pages; PagesPerSheetOfCode
  // translates such codes.
  EXPECT_EQ(p.pagesPerSheetCode, 3);
  EXPECT_EQ(p.pageBorders, 1);
  EXPECT_EQ(p.pageOrder, 2);
  EXPECT_EQ(p.mirror, 1);
  EXPECT_EQ(p.flipPagesUp, 1);
  EXPECT_EQ(p.portraitControl, GetDlgItem(dialog_, sui::kPreviewPortrait));
}

TEST_F(SimplifiedTab, TitleAndRightToLeftByTheUILanguage) {
  struct Case {
    LANGID language;
    int title;
  };
  // Both Portuguese variants and German take the second title, while English, Arabic and Hebrew
  // take the first. The function needs no page, as it goes by the UI language alone.
  for (const Case& c : std::vector<Case>{{0x0409, 4255}, {0x0416, 6721}, {0x0816, 6721}, {0x0407, 6721},
                                         {0x0401, 4255}, {0x040D, 4255}}) {
    Language(c.language);
    EXPECT_EQ(GetShortcutsTabTitleId(), c.title) << std::hex << c.language;
  }
  // Arabic: the mirrored name dialog and right-to-left message boxes.
  Language(0x0401);
  Open();
  EXPECT_TRUE(GetWindowLongPtrW(dialog_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  bool mirrored = false;
  // Looks at the name dialog while it is open and then cancels it, so this Save stores nothing.
  // The hook refers to a local variable and is replaced by AnswerName further down.
  platform::SetModalDialogHook([&](HWND dialog) {
    mirrored = (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Click(sui::kSave);
  EXPECT_TRUE(mirrored) << "template 161";
  // Message boxes read right to left.
  Pick(kTwoSided);
  AnswerName(u"Mine");
  Click(sui::kSave);
  ASSERT_GE(Index(u"Mine"), 0);
  platform::ClearMessageBoxes();
  // Cancel is enough, since the flags of the question are what is tested.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDCANCEL; });
  Click(sui::kDelete);
  ASSERT_EQ(platform::MessageBoxes().size(), 1u);
  EXPECT_TRUE(platform::MessageBoxes()[0].type & MB_RTLREADING);
  EXPECT_TRUE(platform::MessageBoxes()[0].type & MB_RIGHT);
}

// ---- drawing ----

TEST_F(SimplifiedTab, OwnerDrawnEntries) {
  Open();
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = sui::kList;
  // A height the page must overwrite; if it did not handle the message, the 13 would remain.
  measure.itemHeight = 13;
  EXPECT_EQ(SendMessageW(dialog_, WM_MEASUREITEM, sui::kList, reinterpret_cast<LPARAM>(&measure)), 0);
  EXPECT_EQ(measure.itemHeight, UINT(sui::kItemHeight));

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context. A new memory context holds a one-bit bitmap, and a surface
  // compatible with that would have no colours to compare.
  HBITMAP surface = CreateCompatibleBitmap(screen, 300, 60);
  HGDIOBJ old = SelectObject(dc, surface);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = sui::kList;
  item.hwndItem = list_;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 300, 52};
  // Entry 1 is the two-sided shortcut in the default list, the one whose bitmap the pixel checks
  // expect.
  item.itemID = 1;
  item.itemState = ODS_SELECTED | ODS_FOCUS;
  SendMessageW(dialog_, WM_DRAWITEM, sui::kList, reinterpret_cast<LPARAM>(&item));
  // The bitmap's inner square (blue for the two-sided entry) at (2 + 20,
  // 2 + 20); its magenta border is transparent and shows the highlight.
  EXPECT_EQ(GetPixel(dc, 22, 22), RGB(0, 0, 200));
  EXPECT_EQ(GetPixel(dc, 4, 4), GetSysColor(COLOR_HIGHLIGHT));
  // Selected but without focus: the same pixel now has to show the inactive colour. The entry is
  // drawn over the first result, so it must repaint its background.
  item.itemState = ODS_SELECTED;
  SendMessageW(dialog_, WM_DRAWITEM, sui::kList, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(GetPixel(dc, 4, 4), GetSysColor(COLOR_INACTIVEBORDER));
  // The surface has to be taken out of the context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST(SimplifiedTabText, LongEntriesSplitAtTheLastFittingBlank) {
  struct Case {
    u16string text;
    // The measured width of the whole text and the room for one line. The split works from the
    // average: 210 / 21 characters is 10 units each, so 100 units hold 10 characters.
    int width, available;
    bool split;
    u16string first, second;
  };
  const std::vector<Case> cases = {
      {u"Short", 50, 100, false, u"Short", u""},
      // 10 units a character, 10 characters fit: the blank at 8 ends line 1.
      {u"Photo on glossy paper", 210, 100, true, u"Photo on", u" glossy paper"},
      // No blank before the cut: the line ends one before it.
      {u"Supercalifragilistic", 200, 100, true, u"Supercali", u"fragilistic"},
  };
  for (const Case& c : cases) {
    // Nothing is lost in a split: the blank stays at the start of the second line, so first +
    // second gives the text again. The long word has no blank to break at and is cut after 9
    // characters, one fewer than fit.
    const ListItemLines lines = SplitListItemText(c.text, c.width, c.available);
    EXPECT_EQ(lines.split, c.split) << platform::ToUtf8(c.text);
    EXPECT_EQ(lines.first, c.first);
    EXPECT_EQ(lines.second, c.second);
  }
}

// ---- Save As, replace, Delete ----

TEST_F(SimplifiedTab, SaveAsListsTheNewShortcutBelowItsBase) {
  Open();
  Pick(kTwoSided);
  AnswerName(u"My Duplex");
  // Opens the name dialog, which the hook answers, then stores quick set and blob and inserts the
  // entry. The base is the shortcut that was selected at this moment.
  Click(sui::kSave);
  EXPECT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, u"My Duplex", kFactory}));
  EXPECT_EQ(tab_->currentName(), u"My Duplex") << "the new entry is selected";
  EXPECT_EQ(tab_->listBitmaps().size(), 4u);
  EXPECT_TRUE(Enabled(sui::kDelete));
  ASSERT_NE(engine_->FindQuickSet(u"My Duplex"), nullptr);
  const std::string pools = Decoded();
  // The base is stored under its English name, together with the bitmap number and the features.
  // This is what a later sheet needs to place the entry.
  EXPECT_NE(pools.find("shortcut My Duplex custom base Two-Sided (Duplex) Printing bitmap 351 features Duplex,MediaType"),
            std::string::npos)
      << pools;
  // A new sheet lists it under its base entry.
  rebuild_ = false;
  Open();
  // The new engine and page know the shortcut from the queue's data alone, so its place was
  // rebuilt from the stored base.
  EXPECT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, u"My Duplex", kFactory}));
}

TEST_F(SimplifiedTab, AReplaceThatCannotBeWrittenKeepsTheOldShortcut) {
  Open();
  Pick(kTwoSided);
  AnswerName(u"Mine");
  Click(sui::kSave);
  const std::vector<StoredPoolValue> before = EnumPrinterPool(printer_, kCustomShortcutPoolKey);
  ASSERT_EQ(before.size(), 1u);
  // The sheet was opened by someone who may change the printer's data;
  // by the time of the replace the store refuses the write.
  Pick(kEveryday);
  platform::ClearMessageBoxes();
  // Agrees to the replace question, so the save gets as far as the refused write.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDYES; });
  AnswerName(u"Mine");
  // An ordinary user for just this one click. The administrator is restored before the checks, so
  // that reading the pool is not affected by the missing rights.
  platform::SetCurrentUser(platform::UserIdentity{u"plain", u"TOVPC", u"S-1-5-21-1-2-3-1002", false});
  Click(sui::kSave);
  platform::SetCurrentUser(tovtest::kAdminUser);
  const std::vector<StoredPoolValue> after = EnumPrinterPool(printer_, kCustomShortcutPoolKey);
  ASSERT_EQ(after.size(), 1u) << "the old shortcut is still stored";
  // Compared byte for byte. Another shortcut was picked before the replace, so a record that had
  // been written would name a different base.
  EXPECT_EQ(after[0].data, before[0].data);
  EXPECT_NE(engine_->FindQuickSet(u"Mine"), nullptr);
  EXPECT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, u"Mine", kFactory}));
  const std::vector<u16string> texts = Texts();
  // The first box is the replace question, the second the report of the failure.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], u"The Printing Shortcut could not be saved; nothing was changed.");
}

TEST_F(SimplifiedTab, SaveChecks) {
  struct Case {
    const char* what;
    u16string name;
    int answer;  // to the replace question
    std::vector<u16string> expectedTexts;
    std::vector<u16string> expectedEntries;
  };
  const u16string refused =
      u"A Print Task Quick Set with that name already exists and cannot be replaced.  Please use another name.";
  const u16string ask =
      u"A Printing Shortcut with that name already exists. Do you want to replace it with the current settings?";
  const std::vector<Case> cases = {
      {"a built-in name", kEveryday, IDYES, {refused}, {kEveryday, kTwoSided, u"Mine", kFactory}},
      {"replace refused", u"Mine", IDNO, {ask}, {kEveryday, kTwoSided, u"Mine", kFactory}},
      {"replace agreed", u"Mine", IDYES, {ask}, {kEveryday, kTwoSided, u"Mine", kFactory}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a queue without "Mine". If it were left over, the first Save would already
    // ask about replacing it, and the assertion on the list could not vouch for the starting
    // point.
    rebuild_ = true;
    DeletePrinterKeyW(printer_, u"JXPresetRoot");
    Open();
    Pick(kTwoSided);
    AnswerName(u"Mine");
    Click(sui::kSave);
    ASSERT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, u"Mine", kFactory}));
    platform::ClearMessageBoxes();
    // For the built-in name the prepared answer is Yes, and the save is still refused: that box is
    // a statement, not a question. The responder refers to the loop's case and is removed at the
    // end of the round.
    platform::SetMessageBoxResponder([&](const platform::MessageBoxRecord&) { return c.answer; });
    AnswerName(c.name);
    Click(sui::kSave);
    EXPECT_EQ(Texts(), c.expectedTexts);
    for (const platform::MessageBoxRecord& r : platform::MessageBoxes()) EXPECT_EQ(r.caption, c.name);
    EXPECT_EQ(Entries(), c.expectedEntries);
    // One stored shortcut in each case: a refusal adds none, and a replace overwrites the old
    // value.
    EXPECT_EQ(EnumPrinterPool(printer_, kCustomShortcutPoolKey).size(), 1u);
    platform::SetMessageBoxResponder({});
  }
}

TEST_F(SimplifiedTab, NameDialogAcceptsNoBlankOrReservedName) {
  Open();
  std::vector<bool> states;
  // The hook records the state of OK four times: untouched, blanks, the prompt text, and the
  // prompt in capitals. The last is accepted, so the reserved text is compared with regard to
  // case.
  platform::SetModalDialogHook([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, sui::kNameEdit), ok = GetDlgItem(dialog, IDOK);
    states.push_back(IsWindowEnabled(ok));
    platform::UserTypeText(edit, u"   ");
    states.push_back(IsWindowEnabled(ok));
    SetWindowTextW(edit, u"<Type a new shortcut name>");
    // The notification is sent explicitly so that the dialog judges the new text.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(sui::kNameEdit, EN_CHANGE), LPARAM(edit));
    states.push_back(IsWindowEnabled(ok));
    SetWindowTextW(edit, u"<TYPE A NEW SHORTCUT NAME>");
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(sui::kNameEdit, EN_CHANGE), LPARAM(edit));
    states.push_back(IsWindowEnabled(ok));
    SetWindowTextW(edit, u"");
    // Typed rather than set, because an edit control's length limit applies to typing and not to
    // SetWindowTextW. Of the 90 characters, kNameChars remain.
    platform::UserTypeText(edit, u16string(90, u'x'));
    char16_t text[128] = {};
    GetWindowTextW(edit, text, 128);
    EXPECT_EQ(u16string(text).size(), size_t(sui::kNameChars));
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Click(sui::kSave);
  EXPECT_EQ(states, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(EnumPrinterPool(printer_, kCustomShortcutPoolKey).size(), 0u) << "Cancel saves nothing";
}

TEST_F(SimplifiedTab, TheFiftiethShortcutIsRefused) {
  Open();
  // 3 listed built-in entries + 47 stored shortcuts make 50.
  for (int i = 0; i < 47; ++i)
    StoreShortcut(printer_, kCustomShortcutPoolKey, u"S" + platform::FromUtf8(std::to_string(i)), u"Gone", 0);
  platform::ClearMessageBoxes();
  AnswerName(u"One More");
  Click(sui::kSave);
  ASSERT_EQ(Texts().size(), 1u);
  // Compares the first 40 characters, which is exactly this text; the rest of the message is left
  // open.
  EXPECT_EQ(Texts()[0].substr(0, 40), u"The maximum number of Printing Shortcuts");
  EXPECT_EQ(GetFocus(), list_);
  EXPECT_EQ(Index(u"One More"), -1);
  // With 49 the name is accepted.
  DeletePrinterDataExW(printer_, kCustomShortcutPoolKey, u"S0");
  AnswerName(u"One More");
  Click(sui::kSave);
  // With S0 gone there are 3 + 46 = 49, so this save succeeds and brings the total back to 50.
  EXPECT_GE(Index(u"One More"), 0);
}

TEST_F(SimplifiedTab, DeleteKeepsOrMovesTheSelection) {
  Open();
  Pick(kTwoSided);
  AnswerName(u"First");
  Click(sui::kSave);
  Pick(kFactory);
  // "Last" is based on the factory entry, the last one in the list, which puts it at the very end,
  // at index 4.
  AnswerName(u"Last");
  Click(sui::kSave);
  ASSERT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, u"First", kFactory, u"Last"}));
  // Cancel deletes nothing and keeps the selection.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDCANCEL; });
  Pick(u"Last");
  Click(sui::kDelete);
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(tab_->currentName(), u"Last");
  EXPECT_EQ(EnumPrinterPool(printer_, kCustomShortcutPoolKey).size(), 2u);
  // OK on the last entry selects the one above it.
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDOK; });
  Click(sui::kDelete);
  EXPECT_EQ(Entries(), (std::vector<u16string>{kEveryday, kTwoSided, u"First", kFactory}));
  // Index 4 no longer exists after the delete, so the selection moves up to 3 and the page
  // switches to the factory shortcut.
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(tab_->currentName(), kFactory);
  EXPECT_EQ(engine_->FindQuickSet(u"Last"), nullptr);
  // Any other entry keeps its index.
  Pick(u"First");
  Click(sui::kDelete);
  // "First" was at index 2. The factory entry moves up into its place, so the index stays while
  // the selected shortcut changes.
  EXPECT_EQ(SendMessageW(list_, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(tab_->currentName(), kFactory);
  EXPECT_EQ(EnumPrinterPool(printer_, kCustomShortcutPoolKey).size(), 0u);
  const std::string pools = Decoded();
  EXPECT_EQ(pools.find("shortcut First"), std::string::npos) << pools;
}

TEST_F(SimplifiedTab, BaseNamesOfStoredShortcutsOnly) {
  Open();
  StoreShortcut(printer_, kCustomShortcutPoolKey, u"Mine", kTwoSided, 351);
  // The buffer is input and output: it goes in with a shortcut's name and comes back with the name
  // of its base.
  char16_t name[256] = u"Mine";
  tab_->GetBaseShortcutName(name);
  EXPECT_EQ(u16string(name), kTwoSided);
  // A name without a stored shortcut gets no base from the lookup before.
  std::memcpy(name, u"Unknown", sizeof u"Unknown");
  // Reuses the buffer that held a base a moment ago. The result must be empty and not the earlier
  // answer.
  tab_->GetBaseShortcutName(name);
  EXPECT_EQ(u16string(name), u"");
  char16_t base[256] = {};
  // Here the name and the result are separate, and the name is a built-in one without a blob in
  // the pool.
  tab_->LookupBaseShortcut(kEveryday.c_str(), base);
  EXPECT_EQ(u16string(base), kEveryday) << "a built-in shortcut is its own base";
  // The page's note reads as it should.
  char16_t note[256] = {};
  GetWindowTextW(GetDlgItem(dialog_, sui::kMessage), note, 256);
  EXPECT_NE(u16string(note).find(u"A new shortcut can be saved"), u16string::npos);
}

TEST_F(SimplifiedTab, DeleteIsDisabledForAdministratorEntries) {
  Open();
  // Stored after the page was opened, so "Office" is in the pool but not in this page's list.
  engine_->SaveQuickSet(nullptr, u"Office", nullptr, nullptr, &block_, 0);
  StoreShortcut(printer_, kAdminShortcutPoolKey, u"Office", u"Office", 353);
  Pick(kTwoSided);
  AnswerName(u"Own");
  Click(sui::kSave);
  // The starting point has to be an enabled button; otherwise the disabled state below would prove
  // nothing.
  ASSERT_TRUE(Enabled(sui::kDelete));
  // Appended administrator entry (a fresh list is not needed for the state).
  tab_->UpdateDeleteButton(u"Office");
  EXPECT_FALSE(Enabled(sui::kDelete)) << "an enabled Delete does not carry over to an administrator entry";
}

// ---- the printing help ----

struct RecordingLauncher : IProductHelpLauncher {
  int calls = 0;
  u16string application;
  std::vector<u16string> arguments;
  bool Launch(const u16string& app, const std::vector<u16string>& args) override {
    ++calls;
    application = app;
    arguments = args;
    return true;
  }
};

TEST_F(SimplifiedTab, PrintingHelpStartsTheRegisteredProgramWithoutAShell) {
  Open();
  EXPECT_FALSE(IsPrintingHelpAvailable(helper_.get())) << "nothing registered";
  EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(dialog_, sui::kPrintingHelp), GWL_STYLE) & WS_VISIBLE);
  // Translates the Windows path into the place where the test environment keeps the file, so that
  // the registered command names a program that exists.
  const std::string program = *platform::MapWindowsPath(u"C:\\Program Files\\Help\\help.exe");
  std::filesystem::create_directories(std::filesystem::path(program).parent_path());
  std::ofstream(program) << "program";
  HKEY key = nullptr;
  // The last part of the key is the queue's name, the same one the sheet's parameters carry.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\HelpProduct\\Simple", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The quotes hold together a path that contains a blank. What follows them is the start of the
  // arguments, to which the help topic is added.
  const u16string command = u"\"C:\\Program Files\\Help\\help.exe\" /topic:";
  RegSetValueExW(key, u"ProductHelp", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD((command.size() + 1) * 2));
  RegCloseKey(key);
  EXPECT_TRUE(IsPrintingHelpAvailable(helper_.get()));
  RecordingLauncher launcher;
  EXPECT_TRUE(OpenPrintingHelp(helper_.get(), launcher));
  EXPECT_EQ(launcher.application, u"C:\\Program Files\\Help\\help.exe") << "the program itself, no shell";
  // The arguments are split at the blank, so the topic is spread over two of them; the program's
  // path is in neither.
  EXPECT_EQ(launcher.arguments, (std::vector<u16string>{u"/topic:Guide", u"Topic"}));
  // The first page was made before anything was registered and had the button hidden. A page made
  // now shows it.
  Open();
  EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dialog_, sui::kPrintingHelp), GWL_STYLE) & WS_VISIBLE);
}

// ---- messages ----

TEST_F(SimplifiedTab, MessagesWithoutTheirDataChangeNothing) {
  Open();
  platform::ClearMessageBoxes();
  // A command line sent by message is never started (a failed start would
  // have shown it in a message box).
  EXPECT_EQ(SendMessageW(dialog_, sui::kLaunchCommandMessage, 0,
                         reinterpret_cast<LPARAM>(u"C:\\Windows\\System32\\calc.exe")),
            0);
  EXPECT_TRUE(platform::MessageBoxes().empty());
  // A page without its context answers nothing, with last error 13.
  SetLastError(0);
  EXPECT_EQ(CJXDocUISUITab::DialogProc(dialog_, WM_INITDIALOG, 0, 0), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  // PSN_RESET and PSN_APPLY.
  NMHDR header{};
  header.hwndFrom = dialog_;
  header.code = UINT(PSN_APPLY);
  SendMessageW(dialog_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  // A dialog procedure answers a notification through this window value, so the result is read
  // from there and not from SendMessageW.
  EXPECT_EQ(GetWindowLongPtrW(dialog_, DWLP_MSGRESULT), PSNRET_NOERROR);
  EXPECT_EQ(block_.View().Text(0x207C, 81), tab_->currentName()) << "the document carries the shortcut's name";
}

// OK settles what the settings cannot combine (two-sided printing the
// device refuses goes one-sided), and a sheet that takes no answer from the
// page keeps it open.
TEST_F(SimplifiedTab, ApplySettlesConflictsAndReportsTheSheetsAnswer) {
  Open();
  OPTITEM* duplex = sheet_->Item("Duplex");
  ASSERT_NE(duplex, nullptr);
  // Sets up the conflict on both sides: the sheet's item selects option 1, which is flagged with a
  // warning, and the engine's working settings ask for the matching value 2.
  duplex->Sel = 1;
  duplex->pOptType->pOptParam[1].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  engine_->workingSettings().View().SetU16(JXOffset::Duplex, 2);
  auto apply = [&] {
    NMHDR header{};
    header.hwndFrom = dialog_;
    header.code = UINT(PSN_APPLY);
    SendMessageW(dialog_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    return GetWindowLongPtrW(dialog_, DWLP_MSGRESULT);
  };
  EXPECT_EQ(apply(), PSNRET_NOERROR);
  // Takes the warning away again, so that the second apply meets no conflict and its answer
  // depends on the sheet alone.
  duplex->pOptType->pOptParam[1].Flags &= ~BYTE(OPTPF_OVERLAY_WARNING_ICON);
  EXPECT_EQ(duplex->Sel, 0);
  // Item and settings have to move together: option 0 in the sheet corresponds to the value 1 in
  // the settings.
  EXPECT_EQ(engine_->workingSettings().View().U16(JXOffset::Duplex), 1);
  // In a sheet whose library does not take the page's result.
  CJXPrintUI ui;
  context_.ui = &ui;
  // Marked as changed, so that the check below can tell that the apply cleared it even though the
  // answer was a refusal.
  engine_->sheetChanged = 1;
  EXPECT_EQ(apply(), PSNRET_INVALID);
  EXPECT_EQ(engine_->sheetChanged, 0) << "the apply is over";
  // The context must not keep the address of the local object, because TearDown destroys the
  // dialog after this function has ended.
  context_.ui = nullptr;
}

// ---- helpers ----

TEST_F(SimplifiedTab, ShowPreviewBoxByPdlAndQueue) {
  Open([](SimplifiedTab& t) { t.sheet_->Select("JXPrintPreview", "TRUE"); });
  HWND box = GetDlgItem(dialog_, sui::kShowPreview);
  // The page itself is not shown: the box's own style tells.
  auto shown = [](HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown(box));
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A PCL3 model has no preview: hidden, and the feature switched off.
  Open([](SimplifiedTab& t) {
    t.sheet_->Select("JXPrintPreview", "TRUE");
    // Changes the settings block alone; the type stored on the queue remains PCL6. The page has to
    // go by the sheet's settings.
    t.block_.View().SetU32(JXOffset::PdlType, 4);
  });
  // The second Open destroyed the first dialog, so the old handle must not be used any more.
  box = GetDlgItem(dialog_, sui::kShowPreview);
  EXPECT_FALSE(shown(box));
  EXPECT_FALSE(IsWindowEnabled(box));
  EXPECT_EQ(sheet_->Selected("JXPrintPreview"), "FALSE");
}

TEST_F(SimplifiedTab, TrayNumbersFromTheTable) {
  // Three records: a name (UTF-16LE and three zero bytes), then a number.
  std::vector<BYTE> table;
  const std::vector<std::pair<u16string, DWORD>> trays = {{u"Tray 1", 257}, {u"Tray 2", 258}, {u"Tray 3", 259}};
  for (const auto& [name, number] : trays) {
    for (char16_t c : name) {
      table.push_back(BYTE(c & 0xFF));
      table.push_back(BYTE(c >> 8));
    }
    table.insert(table.end(), {0, 0, 0});
    // Lowest byte first: 257 becomes 01 01 00 00. A record takes 12 + 3 + 4 = 19 bytes, so the
    // second one starts at an odd offset and the reader cannot rely on alignment.
    for (int i = 0; i < 4; ++i) table.push_back(BYTE(number >> (8 * i)));
  }
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"JXTRAYINFOREGDATA"), REG_BINARY, table.data(),
                            DWORD(table.size())),
            DWORD(ERROR_SUCCESS));
  struct Case {
    DWORD count;
    // The index starts at 0, so index 2 gives the third tray, 259. Any index from 3 on gives the
    // caller's default, also where the stored count claims more: with a count of 5, index 4 lies
    // behind the table's end.
    int32_t index, expected;
  };
  // A count the table does not have sizes nothing: the table is read at
  // its stored size.
  for (const Case& c : std::vector<Case>{
           {3, 2, 259}, {3, 0, 257}, {3, 4, 7}, {3, 3, 7}, {5, 4, 7}, {0x7FFFFFFF, 1, 258}, {0xFFFFFFFF, 5, 7}}) {
    SetDword(printer_, u"JXTrayCount", c.count);
    // The 7 is the default the caller passes in for a tray that is not found.
    EXPECT_EQ(GetTrayNumber(printer_, c.index, 7), c.expected) << c.count << " " << c.index;
  }
}

TEST_F(SimplifiedTab, PaperNamesAndForms) {
  Open();
  // The form is listed as "Letter"; the lookup ignores case. An empty name must not match
  // anything.
  EXPECT_TRUE(tab_->IsFormKnown(u"letter"));
  EXPECT_FALSE(tab_->IsFormKnown(u"Custom Banner 7"));
  EXPECT_FALSE(tab_->IsFormKnown(u""));
  EXPECT_EQ(tab_->GetPaperNameById(DMPAPER_LETTER), u"Letter");
  EXPECT_EQ(tab_->GetPaperNameById(DMPAPER_A4), u"A4");
  EXPECT_EQ(tab_->GetPaperNameById(12345), u"") << "a paper the printer does not list";
}

TEST(SimplifiedTabText, KeywordsAndRowTables) {
  EXPECT_EQ(ShortcutKeywordsForPdl(PDL_PS).portrait, u"JXOrientationPortrait");
  EXPECT_EQ(ShortcutKeywordsForPdl(PDL_PCL6).portrait, u"PORTRAIT");
  EXPECT_EQ(ShortcutKeywordsForPdl(PDL_PS).grayscale, u"JCLJXPrintInGrayScale");
  EXPECT_EQ(ShortcutKeywordsForPdl(PDL_PCL3).paperSize, u"PaperSize");
  JXPrivateDevMode settings;
  // One-sided printing has no direction, so the value 1 gives an empty keyword.
  for (auto [mode, text] : std::vector<std::pair<WORD, u16string>>{{1, u""}, {2, u"VERTICAL"}, {3, u"HORIZONTAL"}}) {
    settings.View().SetU16(JXOffset::Duplex, mode);
    EXPECT_EQ(GetDuplexDirectionKeyword(&settings), text);
  }
  // The code is a position in a table and not the number of pages: code 5 stands for 9 pages. Code
  // 7 gives a single page.
  EXPECT_EQ(u16string(PagesPerSheetOfCode(5).keyword), u"9");
  EXPECT_EQ(PagesPerSheetOfCode(5).stringId, 3304);
  EXPECT_EQ(u16string(PagesPerSheetOfCode(7).keyword), u"1");
  EXPECT_EQ(ShortcutRowControlKind(u"MediaType", u"true"), 8);
  EXPECT_EQ(ShortcutRowControlKind(u"digitalphotography", u""), 2);
  // A missing value is allowed where the name alone decides the kind.
  EXPECT_EQ(ShortcutRowControlKind(u"Copies", nullptr), 5);
  EXPECT_EQ(ShortcutRowControlKind(u"Collate", u"False"), 1);
  EXPECT_EQ(ShortcutRowControlKind(u"Duplex", u""), 0);
}

TEST(SimplifiedTabText, PageDimensions) {
  // Sizes come in tenths of a millimetre. The first flag chooses millimetres or inches, the second
  // portrait; without it the two numbers change places.
  EXPECT_EQ(FormatPageDimensions(2100, 2970, true, true, u"mm"), u"210 \u00D7 297 mm");
  EXPECT_EQ(FormatPageDimensions(2100, 2970, true, false, u"mm"), u"297 \u00D7 210 mm");
  // 215.9 rounds to 216, while 210.5 is an exact half and becomes 210.
  EXPECT_EQ(FormatPageDimensions(2159, 2105, true, true, u"mm"), u"216 \u00D7 210 mm") << "halves go down";
  // 254 tenths of a millimetre make an inch: 2159 / 254 = 8.5 and 2794 / 254 = 11, the latter
  // without decimals.
  EXPECT_EQ(FormatPageDimensions(2159, 2794, false, true, u"inches"), u"8.5 \u00D7 11 inches");
}

TEST_F(SimplifiedTab, ColourSettingOfThisComputersAddress) {
  // Colour is off when the value exists and is 0. A missing key and the value 1 both leave it on.
  EXPECT_FALSE(IsColorDisabledForThisComputer()) << "no key";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings\\127.0.0.1", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD value = 0;
  RegSetValueExW(key, u"Color", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  EXPECT_TRUE(IsColorDisabledForThisComputer());
  value = 1;
  RegSetValueExW(key, u"Color", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
  EXPECT_FALSE(IsColorDisabledForThisComputer());
  RegCloseKey(key);
}


// ---- restores and the customised entry ----

TEST_F(SimplifiedTab, ACustomSizeTheServerDoesNotKnowGoesBackToTheBasePaper) {
  Open();
  engine_->SaveQuickSet(nullptr, u"Custom Paper", nullptr, nullptr, &block_, 0);
  StoreShortcut(printer_, kCustomShortcutPoolKey, u"Custom Paper", kEveryday, 351);
  Open();
  Pick(u"Custom Paper");
  // Looked up after the second Open, because that made a new engine; nodes belong to the engine
  // they came from.
  PresetNode* base = engine_->FindQuickSet(kEveryday.c_str());
  PresetNode* mine = engine_->FindQuickSet(u"Custom Paper");
  ASSERT_NE(base, nullptr);
  ASSERT_NE(mine, nullptr);
  // Changes the option where the quick set already has the feature and adds the feature where it
  // does not, so each case starts with a definite paper.
  auto set = [&](PresetNode* node, const char16_t* option) {
    if (!CPreSets::SetPresetFeatureOption(node->features, u"PaperSize", option))
      engine_->AddPresetFeature(&node->features, u"PaperSize", option);
  };
  // Walks the linked features; an empty text means the quick set has no paper size.
  auto option = [](const PresetNode* node) {
    for (const PresetFeature* f = node->features; f; f = f->next)
      if (u16string(f->feature) == u"PaperSize") return u16string(f->option);
    return u16string();
  };
  set(base, u"A4");
  struct Case {
    const char16_t* paper;  // the shortcut's quick set
    int restored;
    const char16_t* after;
    LONG selection;
  };
  const Case cases[] = {
      {u"LETTER", 0, u"LETTER", 0},          // what the sheet has
      {u"A4", 0, u"A4", 0},                  // no custom size
      {u"CUSTOMSIZE", 1, u"A4", 1},          // no form of the server: the base's paper
  };
  OPTITEM* form = nullptr;
  ASSERT_EQ(GetCoreItemByDMPubID(helper_.get(), DMPUB_FORMNAME, -1, &form), 0);
  ASSERT_NE(form, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.paper));
    // Puts the sheet back to its starting paper, so that a selection restored in one case does not
    // pass for the result of the next.
    sheet_->Select("PaperSize", "LETTER");
    set(mine, c.paper);
    EXPECT_EQ(tab_->RestoreBasePaperSize(), c.restored);
    EXPECT_EQ(option(mine), c.after);
    // The form item has to follow: selection 0 is LETTER, and 1 is the A4 taken over from the
    // base.
    EXPECT_EQ(form->Sel, c.selection);
  }
}

TEST_F(SimplifiedTab, CustomisedEntryShowsTheRowsOfTheFirstShortcut) {
  Open();
  const u16string custom = tab_->customSettingsName();
  EXPECT_EQ(custom, u"Customized Settings");
  // Added and selected by plain messages, which do not notify the page, so no quick set is applied
  // and the entry stays.
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(custom.c_str()));
  SendMessageW(list_, LB_SETCURSEL, WPARAM(Index(custom)), 0);
  // The XML has no preset of this name, so the search falls back to the first shortcut's element.
  // The caller owns the returned reference and releases it, and frees the attribute text with
  // delete[].
  IXMLDOMNode* element = tab_->FindSelectedPresetElement();
  ASSERT_NE(element, nullptr);
  char16_t* name = nullptr;
  ASSERT_TRUE(XMLParserBase::GetAttributeText(element, u"name", &name));
  EXPECT_EQ(u16string(name), kEveryday);
  delete[] name;
  element->Release();
  // Choosing a shortcut takes the entry out of the list.
  Pick(kTwoSided);
  EXPECT_EQ(Index(custom), -1);
}

}  // namespace

}  // namespace simplified_tab_test
