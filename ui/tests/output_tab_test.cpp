// The Output page made from the UI module's template over a document sheet of
// every device family (output_tab.gpd, the product class picks the family):
// the feature each list shows, the lists the installed units show, the
// exclusions between staple, punch and fold, the locks, the fold sheet limit
// typed into the edit, face control with the separator-page messages, the
// orientation turn, the context help and the administrator's locks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "fake_core_helper.h"
#include "sheet_recorders.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/core/printer_queue_info.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/output_tab.h"
#include "ui_queue.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace output_tab_test {

namespace {

using namespace output_ids;
using Strings = std::vector<std::u16string>;

using tovuitest::g_sheetMarks;

// Fixture that runs the page's real dialog procedure on a bare sheet window, with no print dialog
// around it. A test calls Family first, then sets units and options, then Open, and only then
// looks at controls. The feature values live in sheet_ and are reached through helper_, the
// working settings live in engine_, and context_ hands both to the page as raw pointers.
class OutputPage : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .Package(tovtest::DataPackage(u"TOV Output Driver", "output_tab.gpd"))
        .Queue(u"Output");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    // The library serves only as the source of the dialog template. With this flag Windows neither
    // runs its entry point nor loads its imports, and the dialog procedure used is the one linked
    // into the test.
    module_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    heap_ = HeapCreate(0, 0, 0);
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("output_tab.gpd"));
    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmCopies = 1;
    devmode_.dmCollate = 1;
    devmode_.dmPaperSize = DMPAPER_LETTER;
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Output");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.pOEMDM = &private_;
    // The helper works on the same param block that sheet_ owns, so an option set through sheet_
    // and one set through helper_ end up in one place and each side sees the other's change.
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    page_param_.cbSize = sizeof page_param_;
    page_param_.hPrinter = printer_;
    page_param_.hModule = module_;
    page_param_.hOEMHeap = heap_;
    page_param_.pPublicDM = &devmode_;
    // The page gets committed_ as the sheet's settings, a different block from private_ and from
    // the engine's working settings. Tests rely on that gap: a working value that differs from
    // committed_ is a change.
    page_param_.pOEMDM = &committed_;
    tovuitest::RegisterMarkingSheet(u"OutputTestSheet");
    g_sheetMarks.clear();
    platform::ClearMessageBoxes();
    SetHtmlHelpViewer(&help_);
  }
  // The windows go first because the page still reaches the engine through context_. Then engine,
  // helper and sheet go in that order, since each one points into the next.
  void TearDown() override {
    Close();
    SetHtmlHelpViewer(nullptr);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    if (heap_) HeapDestroy(heap_);
    FreeLibrary(module_);
  }

  // The family (and its units) is chosen before the page opens.
  void Family(const char* productClass) {
    sheet_->Select("ProductClass", productClass);
    // Each call builds a new engine, so working settings start afresh, while sheet_ keeps its
    // selected options. A test may therefore close the page, call Family again and still find an
    // earlier punch or unit selected.
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    // With PDL type 2 the features carry the names that the keyword table below lists for pdl 2,
    // for example SHPunching and not JCLSHPunching for class 1. Option names in the tests depend
    // on this.
    engine_->SetKnownPdlType(2);
    JXBlock w = engine_->workingSettings().View();
    w.SetU16(treefield::kOrientation, 1);
    w.SetU16(treefield::kDuplex, 1);
    w.SetU32(treefield::kPagesPerSheet, 1);
    // Committed and working orientation both start at 1, so the page opens with nothing changed
    // and a turn to 2 is a real difference from the sheet.
    JXBlock c = committed_.View();
    c.SetU16(treefield::kOrientation, 1);
  }
  // Makes a new tab each time. A test that needs a core helper pointer in the page creates tab_
  // itself and calls OpenWith instead.
  void Open() {
    tab_ = std::make_unique<CJXOutputTab>();
    OpenWith(nullptr);
  }
  // Needs tab_ and engine_ to exist. ui_ and queue_ may be null, but a test that wants them must
  // fill them beforehand, because their pointers are copied here once.
  void OpenWith(IPrintCoreHelper* printCore) {
    tab_->SetPageParam(&page_param_);
    tab_->printCoreHelper = printCore;
    // The whole context is replaced, so a preview or rule parser put into context_ before this
    // call is lost and has to be set after it.
    context_ = PageContext{};
    context_.tab = tab_.get();
    context_.treeView = engine_.get();
    context_.ui = ui_.get();
    context_.queueInfo = queue_.get();
    window_ = CreateWindowExW(0, u"OutputTestSheet", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    // A property sheet passes the page structure as the WM_INITDIALOG parameter, with the page's
    // own data in its lParam. The same shape is built here, and it only has to live until
    // CreateDialogParamW returns.
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.lParam = reinterpret_cast<LPARAM>(&context_);
    page_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(IDD_DLG_OUTPUT), window_, CJXOutputTab::DialogProc,
                               reinterpret_cast<LPARAM>(&psp));
    ASSERT_NE(page_, nullptr);
    ShowWindow(page_, SW_SHOW);
    // Filling the controls may already mark the sheet. Clearing the marks here makes later counts
    // stand for the test's own actions.
    g_sheetMarks.clear();
  }
  // Clearing the handles makes a second call harmless, which matters because TearDown calls this
  // again after tests that closed the page themselves.
  void Close() {
    if (page_) DestroyWindow(page_);
    if (window_) DestroyWindow(window_);
    page_ = window_ = nullptr;
  }
  // The PSN codes are negative numbers, while the header field is unsigned, hence the cast.
  void Notify(int code) {
    NMHDR header{window_, 0, UINT(code)};
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
  void Select(const char16_t* feature, const char16_t* option) {
    ASSERT_EQ(helper_->SetOption(feature, option, 1), kCoreOk) << platform::ToUtf8(feature);
  }
  // Reads the option from the core helper and not from the controls. The helper hands over an
  // allocated string that is freed here, and a failed read gives "?", which equals none of the
  // option names the tests expect.
  std::u16string Current(const char16_t* feature) {
    char16_t* text = nullptr;
    std::u16string out = u"?";
    if (GetCoreFeatureOption(helper_.get(), feature, &text) == kCoreOk && text) out = text;
    delete[] text;
    return out;
  }
  HWND C(int id) { return GetDlgItem(page_, id); }
  Strings Entries(int id) {
    Strings out;
    for (const auto& e : enginetest::Page::Entries(C(id))) out.push_back(e);
    return out;
  }
  // Gives the text the list displays, or an empty string when nothing is selected. Compared with
  // Current it shows whether control and feature agree after a change made by the page.
  std::u16string Shown(int id) {
    const LRESULT at = SendMessageW(C(id), CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return u"";
    char16_t text[260] = {};
    SendMessageW(C(id), CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
  }
  // A person picks the entry of that text.
  void Pick(int id, const char16_t* text) {
    // The search starts at the top of the list and needs the whole text to match, so "Upper"
    // cannot land on a longer entry that merely begins with it.
    const LRESULT at = SendMessageW(C(id), CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_NE(at, CB_ERR) << platform::ToUtf8(text);
    // The pick is played as user input, because CB_SETCURSEL alone sends the parent no selection
    // message and the page's rules would not run.
    ASSERT_TRUE(platform::UserPickComboItem(C(id), int(at)));
  }
  // A click as the button sends it (radio buttons check themselves first).
  void Click(int id) { SendMessageW(C(id), BM_CLICK, 0, 0); }
  // IsWindowVisible also looks at the parent windows, which is why Open shows both the sheet
  // window and the page.
  bool Usable(int id) { return IsWindowVisible(C(id)) && IsWindowEnabled(C(id)); }
  bool Visible(int id) { return IsWindowVisible(C(id)) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(C(id)) != 0; }
  RECT Place(int id) {
    RECT r{};
    GetWindowRect(C(id), &r);
    // Turns both corners from screen to page coordinates, the system in which the tab's recorded
    // rectangles are compared.
    MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::u16string Text(int id) {
    char16_t text[256] = {};
    GetWindowTextW(C(id), text, 256);
    return text;
  }
  // Stores a value where the driver keeps the device's cached answers. The value must be there
  // before the code that reads it runs, so tests write it before Open.
  void SetBidi(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", name, REG_DWORD,
                                reinterpret_cast<BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  void PrintContract() {
    SetBidi(u"PRINT_CONTRACT_VERSION_MAJOR", 1);
    SetBidi(u"PRINT_CONTRACT_VERSION_MINOR", 0);
    // The engine must look at the contract version again after it was written. This needs engine_,
    // so Family has to come before PrintContract.
    engine_->ResetPrintContractLevel();
  }
  // Selects the whole text and replaces it in one step, so the page sees "25" at once and not
  // first "2" and then "25".
  void TypeMaxSheets(const char16_t* text) {
    SendMessageW(C(kMaxSheets), EM_SETSEL, 0, -1);
    SendMessageW(C(kMaxSheets), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  }
  // The stored count, read apart from the text in the edit. The two can differ: an untouched field
  // shows 1 while 0 is stored.
  DWORD MaxSheets() { return engine_->workingSettings().View().U32(kMaxSheetsPerFoldSetField); }

  HMODULE module_ = nullptr;
  HANDLE heap_ = nullptr;
  DEVMODEW devmode_{};
  JXPrivateDevMode private_;
  // The settings the sheet holds as committed. Tests write here what must be true of the sheet
  // before the page opens, such as whether its settings came from a quick set.
  JXPrivateDevMode committed_;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  std::unique_ptr<CJXOutputTab> tab_;
  // The sheet's UI object and paper table, for the tests that need them.
  std::unique_ptr<CJXPrintUI> ui_;
  std::unique_ptr<PrinterQueueInfo> queue_;
  OEMUIPSPARAM page_param_{};
  PageContext context_{};
  HWND window_ = nullptr;
  HWND page_ = nullptr;
  tovuitest::HelpRecorder help_;
};

// Checks the choice of feature name alone, with no page or queue. The name depends on the
// function, the family class, the PDL type and the contract level.
TEST(OutputKeywords, FamiliesPerClassPdlAndContract) {
  struct Case {
    OutputFunction function;
    int32_t cls, pdl, level;
    // When set, the fold is the print-contract one whatever the class: class 1 with pdl 2 gives
    // SHFolding normally and PCFolding with this flag.
    bool without;
    const char16_t* keyword;
  };
  using F = OutputFunction;
  // Class 0 shows how the fold depends on the other inputs: level 2 gives PCFolding, level 0 gives
  // Folding, and level 0 with the flag set gives PCFolding again. For staples the PDL type decides
  // in classes 0 and 1: 3 gives StapleLocation, 2 gives Stapling.
  const Case cases[] = {
      {F::kBin, 1, 3, 0, false, u"JCLSHOutputBin"},   {F::kBin, 1, 2, 0, false, u"SHOutputBin"},
      {F::kBin, 2, 3, 0, false, u"JCLVKSOutputBin"},  {F::kBin, 2, 2, 0, false, u"VKSOutputBin"},
      {F::kBin, 3, 3, 0, false, u"CNOutput"},         {F::kBin, 0, 3, 2, false, u"OutputBin"},
      {F::kStaple, 1, 3, 0, false, u"StapleLocation"}, {F::kStaple, 1, 2, 0, false, u"Stapling"},
      {F::kStaple, 2, 2, 0, false, u"Stapling"},       {F::kStaple, 3, 2, 0, false, u"StapleLocation"},
      {F::kStaple, 0, 3, 0, false, u"StapleLocation"}, {F::kStaple, 0, 2, 0, false, u"Stapling"},
      {F::kPunch, 1, 3, 0, false, u"JCLSHPunching"},  {F::kPunch, 1, 2, 0, false, u"SHPunching"},
      {F::kPunch, 2, 3, 0, false, u"Punching"},       {F::kPunch, 3, 2, 0, false, u"CNPunching"},
      {F::kPunch, 0, 2, 2, false, u"Punching"},       {F::kFold, 1, 3, 0, false, u"JCLSHFolding"},
      {F::kFold, 1, 2, 0, false, u"SHFolding"},       {F::kFold, 2, 2, 0, false, u"PCFolding"},
      {F::kFold, 3, 3, 0, false, u"CNFolding"},       {F::kFold, 0, 2, 2, false, u"PCFolding"},
      {F::kFold, 0, 2, 0, false, u"Folding"},         {F::kFold, 0, 2, 0, true, u"PCFolding"},
      {F::kFold, 1, 2, 0, true, u"PCFolding"},        {F::kFold, 3, 2, 0, true, u"PCFolding"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(OutputFeatureKeyword(c.function, c.cls, c.pdl, c.level, c.without)), c.keyword)
        << "function " << int(c.function) << " class " << c.cls << " pdl " << c.pdl << " level " << c.level;
}

TEST_F(OutputPage, EachFamilyShowsItsOwnFeatures) {
  struct Case {
    const char* cls;
    Strings bins;
    Strings staples;  // empty: the staple list is hidden
  };
  // The product classes correspond to the class numbers of the keyword table: Standard is 0, DEDEV
  // 1, VEROD 2 and ZozuvIZU 3. Feature names in later tests follow from that.
  const Case cases[] = {
      {"Standard", {u"Auto", u"Upper", u"Rear", u"Stacker"}, {}},
      {"DEDEV", {u"Auto", u"Bin1"}, {}},
      {"VEROD", {u"Auto", u"Booklet", u"Stacker"}, {}},
      {"ZozuvIZU", {u"Auto", u"Tray"}, {}},
  };
  for (const Case& c : cases) {
    Family(c.cls);
    Open();
    EXPECT_EQ(Entries(kBin), c.bins) << c.cls;
    EXPECT_TRUE(Usable(kBin)) << c.cls;
    EXPECT_EQ(Visible(kNoteText), std::string(c.cls) == "ZozuvIZU") << "the orientation note of class 3";
    EXPECT_TRUE(Visible(kFaceDown) && Visible(kFaceUp)) << c.cls;
    // The page must be closed before the next round, since Open overwrites the window handles and
    // Family replaces the engine the open page still uses.
    Close();
  }
  // The class-3 staple list is the family's own feature.
  Family("ZozuvIZU");
  // No staple list appears for this class until a finisher is chosen, and the choice has to be
  // made before the page opens.
  Select(u"CNAccessoryOutputBins", u"STPLFIN1");
  Open();
  ASSERT_TRUE(Usable(kStaple));
  ASSERT_FALSE(Entries(kStaple).empty());
  EXPECT_EQ(Entries(kStaple)[0], u"None");
  EXPECT_NE(Entries(kStaple).size(), 16u) << "not the Stapling feature";
  EXPECT_TRUE(Visible(kOffset)) << "class 3 with CNOffset";
}

TEST_F(OutputPage, BookletStapleForcesTheBookletBinUntilAnotherStaple) {
  Family("VEROD");
  // Both units are needed before the page opens: the staple unit brings the list and the booklet
  // maker belongs to the fold-and-stitch entry.
  Select(u"StaplingUnit_PC", u"1StapleUnit_PC");
  Select(u"BookletMakerUnit_PC", u"INSTALLED");
  Open();
  ASSERT_TRUE(Usable(kStaple));
  Pick(kStaple, u"FoldAndStitch_PC");
  // The feature and the list are checked separately, because the page has to change the bin option
  // and also refresh a control the user did not touch.
  EXPECT_EQ(Current(u"VKSOutputBin"), u"Booklet");
  EXPECT_EQ(Shown(kBin), u"Booklet");
  EXPECT_FALSE(Enabled(kBin));
  // Entry 0 is "None", so entry 1 is an actual staple. The test needs it to be one other than
  // fold-and-stitch.
  Pick(kStaple, Entries(kStaple)[1].c_str());
  EXPECT_TRUE(Enabled(kBin)) << "another staple gives the bin back";
}

TEST_F(OutputPage, FoldTakesTheFirstBinAndShowsTheAdjustments) {
  Family("Standard");
  Select(u"PCVFoldUnit", u"INSTALLED");  // units without a contract: the print-contract fold
  Open();
  ASSERT_TRUE(Usable(kFold));
  EXPECT_EQ(Entries(kFold), (Strings{u"None", u"PCInwardVFold", u"PCOutwardCFoldLeftUp"}));
  // The bin is moved off its first entry beforehand. Otherwise "Auto" after the fold would prove
  // nothing, as it is also where the list starts.
  Pick(kBin, u"Upper");
  Pick(kFold, u"PCInwardVFold");
  EXPECT_EQ(Current(u"OutputBin"), u"Auto");
  EXPECT_EQ(Shown(kBin), u"Auto");
  EXPECT_TRUE(Usable(kFoldingAdjustments));
  Pick(kFold, u"None");
  EXPECT_FALSE(Usable(kFoldingAdjustments)) << "nothing to adjust without a fold";
}

TEST_F(OutputPage, PunchResetsTheFoldOnSmallPaperOnly) {
  // A punch chosen elsewhere (the Advanced tree) meets a fold on Letter paper.
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"2Holes");
  Select(u"SHPaperFoldUnit", u"FD505");
  // Both options go straight into the sheet, past the page's rules, so that the page meets a
  // conflicting pair when it opens. The paper is Letter from the fixture's devmode.
  sheet_->Select("SHPunching", "2H-Left-LE");
  sheet_->Select("SHFolding", "In-Bi-Fold");
  Open();
  ASSERT_TRUE(Visible(kPunch));
  ASSERT_TRUE(Visible(kFold));
  // The conflict is settled during Open, before any click: the punch wins, the fold falls back to
  // "None" and its list is locked.
  EXPECT_EQ(Current(u"SHFolding"), u"None") << "Letter: the punch resets the fold";
  EXPECT_EQ(Shown(kFold), u"None");
  EXPECT_FALSE(Enabled(kFold));
  EXPECT_EQ(Current(u"SHPunching"), u"2H-Left-LE");

  // On A3 the fold stays selectable, and a Z-fold there keeps punching.
  Close();
  // The new engine starts clean, but the sheet still holds the 2H-Left-LE punch from the first
  // half, and the checks below build on it.
  Family("DEDEV");
  Select(u"PaperSize", u"A3");
  sheet_->Select("SHFolding", "None");
  Open();
  EXPECT_TRUE(Enabled(kFold));
  // The paper alone does not decide: on the same A3 sheet this fold leaves the punch in place,
  // while In-Bi-Fold below resets and locks it.
  Pick(kFold, u"Eng-Z-fold");
  EXPECT_EQ(Current(u"SHPunching"), u"2H-Left-LE");
  EXPECT_TRUE(Enabled(kPunch)) << "a Z-fold on large paper keeps punching";
  // Another fold takes the punch back.
  Pick(kFold, u"In-Bi-Fold");
  EXPECT_EQ(Current(u"SHPunching"), u"None");
  EXPECT_FALSE(Enabled(kPunch));
}

TEST_F(OutputPage, PageExceptionsLeaveTheClassOneFoldsThatKeepTheSheets) {
  Family("DEDEV");
  Select(u"SHPaperFoldUnit", u"FD505");
  // The count of page exceptions is set before Open because the fold list is filled then. Without
  // exceptions the same unit also offers In-Bi-Fold, which the punch test picks.
  engine_->workingSettings().View().SetU32(JXOffset::PageExceptions, 1);
  Open();
  EXPECT_EQ(Entries(kFold), (Strings{u"None", u"Eng-Z-fold"}));
}

TEST_F(OutputPage, TabSheetsLockTheFinishing) {
  Family("DEDEV");
  Select(u"SHAccessoryOutputBins", u"MXFN27");
  Select(u"SHPuncherUnit", u"2Holes");
  Select(u"SHPaperFoldUnit", u"FD505");
  // A real fold is selected first, so that entry 0 in the loop below shows a reset by the page and
  // not just an untouched default.
  Select(u"SHFolding", u"In-Bi-Fold");
  engine_->workingSettings().View().SetU32(JXOffset::TabSheetsInUse, 1);
  Open();
  for (int id : {kStaple, kPunch, kFold}) {
    // Entry 0 is the "None" entry. Each of the three lists must both show it and be locked, so no
    // finishing stays chosen behind a grey control.
    EXPECT_EQ(SendMessageW(C(id), CB_GETCURSEL, 0, 0), 0) << id;
    EXPECT_FALSE(Enabled(id)) << id;
  }
  // The labels grey together with their lists, and the bin is locked as well, unlike with
  // fold-and-stitch in class 1, where it stays free.
  for (int id : {kStapleLabel, kPunchLabel, kFoldLabel, kBin}) EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(OutputPage, FoldSheetLimitFromTheDeviceBoundsTheTypedCount) {
  Family("Standard");
  PrintContract();
  SetBidi(u"PC_VFold_MaxSheets", 10);
  // Read as a signed number this value is -1, which the page must turn into 0, meaning no limit,
  // and not into a huge maximum.
  SetBidi(u"PC_CFold_MaxSheets", 0xFFFFFFFF);
  Select(u"PCVFoldUnit", u"INSTALLED");
  Select(u"PCFolding", u"PCInwardVFold");
  Open();
  EXPECT_EQ(tab_->vFoldLimit(), 10);
  EXPECT_EQ(tab_->cFoldLimit(), 0) << "-1 is no limit";
  ASSERT_TRUE(Usable(kMaxSheets));
  EXPECT_EQ(Text(kMaxSheetsRange), u"(1 - 10)");
  // The edit cannot show 0 because its range starts at 1. Display and storage are kept apart here:
  // opening the page must neither write the 1 nor mark the sheet as changed.
  EXPECT_EQ(Text(kMaxSheets), u"1") << "a working value of 0 shows 1";
  EXPECT_EQ(MaxSheets(), 0u) << "showing the value stores nothing";
  EXPECT_EQ(g_sheetMarks.changed(), 0);
  // 25 lies above the device's limit of 10, so both the text and the stored value become 10.
  TypeMaxSheets(u"25");
  EXPECT_EQ(Text(kMaxSheets), u"10");
  EXPECT_EQ(MaxSheets(), 10u);
  // The text with a leading zero is not taken as 5. It is replaced by 1, the low end of the range,
  // and storage follows the corrected text.
  TypeMaxSheets(u"05");
  EXPECT_EQ(Text(kMaxSheets), u"1");
  EXPECT_EQ(MaxSheets(), 1u) << "the value stored is the value shown";
  // A value inside 1 to 10 passes unaltered, and it must still be in the settings after the page
  // is left.
  TypeMaxSheets(u"7");
  Notify(PSN_KILLACTIVE);
  EXPECT_EQ(MaxSheets(), 7u);
  // Leaving with no fold stores no set size.
  Select(u"PCFolding", u"None");
  Notify(PSN_KILLACTIVE);
  EXPECT_EQ(MaxSheets(), 0u);
}

TEST_F(OutputPage, BinKeywordNamesTheFace) {
  Family("Standard");
  // The face comes from the option keyword Rear_FaceUp. The list shows this bin as "Rear", so its
  // text would not tell.
  Select(u"OutputBin", u"Rear_FaceUp");
  Open();
  EXPECT_EQ(SendMessageW(C(kFaceUp), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(C(kFaceDown), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Current(u"FaceControl"), u"FaceUp");
  // Since the bin already fixes the face, both buttons are locked, the checked one included.
  EXPECT_FALSE(Enabled(kFaceUp));
  EXPECT_FALSE(Enabled(kFaceDown));
}

TEST_F(OutputPage, FaceUpTurnsBothSeparatorPagesOffWithAMessageEach) {
  Family("Standard");
  // The view refers to the engine's own settings, so the reads after the clicks see what the page
  // wrote.
  JXBlock w = engine_->workingSettings().View();
  w.SetU32(JXOffset::SeparatorPageKind, 1);
  w.SetU32(JXOffset::SeparatorPageFlags, 0x11);
  Open();
  Click(kFaceDown);
  EXPECT_TRUE(platform::MessageBoxes().empty()) << "face down asks nothing";
  Click(kFaceUp);
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Separator Page will be turned off for this feature");
  EXPECT_EQ(boxes[1].text, u"Separator Page (Alternate) will be turned off for this feature");
  EXPECT_EQ(boxes[0].caption, u"Separator Selection");
  EXPECT_EQ(w.U32(JXOffset::SeparatorPageKind), 0u);
  // Only the alternate page's bit is cleared: 0x11 without 0x10 leaves 0x01, and the other flag
  // must survive.
  EXPECT_EQ(w.U32(JXOffset::SeparatorPageFlags), 0x01u);
  EXPECT_EQ(Current(u"FaceControl"), u"FaceUp");
  EXPECT_GT(g_sheetMarks.changed(), 0);
}

TEST_F(OutputPage, OnlyImageShiftMovesToTheStapleLabelsPlace) {
  Family("Standard");
  // Without this feature and with no unit installed, staple, punch and fold are all absent and the
  // image shift is the only control left in the group.
  sheet_->Remove("JXAmbrelFoldAdjustments");
  Open();
  EXPECT_TRUE(Visible(kFeaturesGroup)) << "the group stays for the image shift";
  for (int id : {kStaple, kPunch, kFold}) EXPECT_FALSE(Visible(id)) << id;
  EXPECT_TRUE(Usable(kImageShift));
  // Only the vertical place is taken over from the staple label. The left edge and the height
  // remain the control's own recorded ones.
  EXPECT_EQ(Place(kImageShift).top, tab_->recorded(kStapleLabel).rect.top);
  EXPECT_EQ(Place(kImageShift).left, tab_->recorded(kImageShift).rect.left);
  EXPECT_EQ(Place(kImageShift).bottom - Place(kImageShift).top, tab_->recorded(kImageShift).height);
}

TEST_F(OutputPage, PunchAndFoldFollowTheRecordedPlaces) {
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"2Holes");
  Select(u"SHPaperFoldUnit", u"FD505");
  Open();
  const RecordedRect& label = tab_->recorded(kPunchLabel);
  const RecordedRect& list = tab_->recorded(kPunch);
  const RecordedRect& foldLabel = tab_->recorded(kFoldLabel);
  // No staple: the punch label starts at the staple label's top.
  const int y = tab_->recorded(kStapleLabel).rect.top;
  EXPECT_EQ(Place(kPunchLabel).top, y);
  EXPECT_EQ(Place(kPunch).top, y + label.height + 8);
  // With y at 100, a label 10 high and a list 14 high, the punch list starts at 118 and the fold
  // label at 100 + 10 + 8 + 14 + 16 = 148. The fold list then follows its label by 4, not by 8.
  const int foldTop = y + label.height + 8 + list.height + 16;
  EXPECT_EQ(Place(kFoldLabel).top, foldTop);
  EXPECT_EQ(Place(kFold).top, foldTop + foldLabel.height + 4);
}

TEST_F(OutputPage, PreviewClickTurnsTheOrientationAndMovesTheFocus) {
  Family("Standard");
  Open();
  // A click on the portrait preview stands for a turn, so the orientation goes from 1 to 2 and the
  // focus moves to the landscape button.
  Click(kPreviewPortrait);
  EXPECT_EQ(engine_->workingSettings().View().U16(treefield::kOrientation), 2);
  EXPECT_EQ(GetFocus(), C(kPreviewLandscape));
  EXPECT_GT(g_sheetMarks.changed(), 0) << "the orientation differs from the sheet's";
  Click(kPreviewLandscape);
  EXPECT_EQ(engine_->workingSettings().View().U16(treefield::kOrientation), 1);
  EXPECT_EQ(GetFocus(), C(kPreviewPortrait));
  // Two pages per sheet turn the sheet: the landscape document is upright.
  engine_->workingSettings().View().SetU32(treefield::kPagesPerSheet, 2);
  Click(kPreviewPortrait);
  EXPECT_EQ(GetFocus(), C(kPreviewPortrait));
}

TEST_F(OutputPage, RightClickInAGroupOpensTheDisabledControlsHelp) {
  Family("Standard");
  Select(u"OutputBin", u"Rear_FaceUp");  // the face buttons are disabled
  Open();
  ASSERT_FALSE(Enabled(kFaceUp));
  RECT r{};
  GetWindowRect(C(kFaceUp), &r);
  // One pixel inside the button. The message names the page as its window, as Windows does when
  // the click falls on a disabled child, so the page must find the control from the screen
  // position.
  const POINT inside{r.left + 1, r.top + 1};
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(inside.x, inside.y));
  ASSERT_EQ(help_.asked.size(), 1u);
  EXPECT_NE(help_.asked[0].find(u"15529.html"), std::u16string::npos) << platform::ToUtf8(help_.asked[0]);
  // The group's own area shows nothing.
  GetWindowRect(C(kBinGroup), &r);
  // A point near the group's lower right corner, where no control lies. The number of help
  // requests must stay at one.
  const POINT free{r.right - 2, r.bottom - 2};
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(free.x, free.y));
  EXPECT_EQ(help_.asked.size(), 1u) << platform::ToUtf8(help_.asked.back()) << " at " << free.x << "," << free.y
                                    << " group " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

TEST_F(OutputPage, AdministratorLockGreysTheBinButKeepsItsSelection) {
  Family("Standard");
  // The lock is a text value named after the feature it locks.
  const std::u16string lock = u"Lock";
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"DMCExist", REG_DWORD, reinterpret_cast<BYTE*>(&one),
                              sizeof one),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DMCExist"), REG_DWORD, reinterpret_cast<BYTE*>(&one),
                            sizeof one),
            ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Printing", u"OutputBin", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(lock.c_str())),
                              DWORD((lock.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  // "Upper" is not the first entry, so a lock that reset the list would show in the check below.
  Select(u"OutputBin", u"Upper");
  Open();
  for (int id : {kBinLabel, kBin, kBinGroup}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(Shown(kBin), u"Upper");
  HelpTopicRow table[CJXOutputTab::kHelpRows] = {};
  // The help map is built with the same context, because the topic of a control depends on whether
  // it is locked.
  tab_->BuildHelpMap(table, &context_);
  bool found = false;
  for (const HelpTopicRow& row : table)
    if (row.controlId == kBin) found = row.topic == 15147;
  EXPECT_TRUE(found) << "a locked bin has the lock's topic";
}

TEST_F(OutputPage, HighCapacityBinsOfTheCachedListComeBack) {
  Family("Standard");
  // These refer to the option records inside the sheet, so a flag changed here is what the page
  // reads and a flag changed by the page is seen here.
  OPTPARAM& stacker = sheet_->Option("OutputBin", 3);
  OPTPARAM& rear = sheet_->Option("OutputBin", 2);
  stacker.Flags |= OPTPF_HIDE;
  rear.Flags |= OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON;  // constrained: stays hidden
  // A multi-string ends with an empty string. The written zero closes the last entry and the
  // literal's own zero closes the list, so sizeof covers both. The first name is in lower case to
  // check that case is ignored.
  const char16_t list[] = u"stacker\0Rear_FaceUp\0";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"JXMOutputBinHCOMap", REG_MULTI_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(list)), sizeof list),
            ERROR_SUCCESS);
  int coreHelperStandIn = 0;  // the page only asks whether it has one
  tab_ = nullptr;
  Open();
  EXPECT_EQ(Entries(kBin), (Strings{u"Auto", u"Upper"})) << "without the unidriver's helper nothing changes";
  Close();
  // The option starts out hidden again, so that finding it shown below is the work of this second
  // opening alone.
  stacker.Flags |= OPTPF_HIDE;
  tab_ = std::make_unique<CJXOutputTab>();
  OpenWith(reinterpret_cast<IPrintCoreHelper*>(&coreHelperStandIn));
  EXPECT_EQ(stacker.Flags & OPTPF_HIDE, 0) << "listed (case aside) and not constrained";
  EXPECT_NE(rear.Flags & OPTPF_HIDE, 0);
  EXPECT_EQ(Entries(kBin), (Strings{u"Auto", u"Upper", u"Stacker"}));

  // Under another core helper (one that reaches the same items) nothing is
  // un-hidden.
  struct Forwarding : tovuitest::Options {
    // Not owned. It points to the fixture's helper, so both helpers reach the same option records
    // and only the helper object itself differs.
    IJXCoreUIHelper* to = nullptr;
    int EnumOptions(JXFeatureArg f, char16_t*** k, int32_t* n, int32_t o, uint32_t m) override {
      return to->EnumOptions(f, k, n, o, m);
    }
    int GetFeatureItem(JXFeatureArg f, _OPTITEM** item, int32_t o, uint32_t m) override {
      return to->GetFeatureItem(f, item, o, m);
    }
    int ApplyOptItemSelection(_OPTITEM* item, int32_t previous, uint32_t m) override {
      return to->ApplyOptItemSelection(item, previous, m);
    }
  } other;
  other.to = helper_.get();
  other.printer = printer_;
  other.features[u"OutputBin"] = 1;
  stacker.Flags |= OPTPF_HIDE;
  engine_->SetCoreHelper(&other);
  // Called directly on the open page. The context still leads to the same engine, which now holds
  // the other helper.
  tab_->ShowHCOOutputBins(&context_);
  // The engine keeps a plain pointer, and the other helper is a local that ends with this test, so
  // the fixture's helper has to be back before TearDown.
  engine_->SetCoreHelper(helper_.get());
  EXPECT_NE(stacker.Flags & OPTPF_HIDE, 0);
}

TEST_F(OutputPage, FoldAndStitchLocksPunchAndFoldOfClassOne) {
  Family("DEDEV");
  Select(u"SHPuncherUnit", u"2Holes");
  Select(u"SHPaperFoldUnit", u"FD505");
  // The state is set on the engine and not picked in the staple list, so the page has to take it
  // from there when it opens.
  engine_->SetFoldAndStitch(1);
  Open();
  for (int id : {kPunchLabel, kPunch, kFoldLabel, kFold}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(kBin));
}

TEST_F(OutputPage, ClassTwoFoldTakesTheBookletBin) {
  Family("VEROD");
  Select(u"PCVFoldUnit", u"INSTALLED");
  Open();
  ASSERT_TRUE(Usable(kFold));
  // Neither a contract version nor a cached device limit was written in this test, so the 5 comes
  // from the family itself.
  EXPECT_EQ(tab_->vFoldLimit(), 5) << "the family's own V-fold limit";
  EXPECT_EQ(tab_->cFoldLimit(), 0);
  Pick(kFold, u"PCInwardVFold");
  EXPECT_EQ(Current(u"VKSOutputBin"), u"Booklet");
  EXPECT_FALSE(Enabled(kBin));
  EXPECT_EQ(Text(kMaxSheetsRange), u"(1 - 5)");
  // Taking the fold away must undo both effects: the bin is released and the sheet count
  // disappears.
  Pick(kFold, u"None");
  EXPECT_TRUE(Enabled(kBin));
  EXPECT_FALSE(Visible(kMaxSheets));
}

TEST_F(OutputPage, ClassThreeStapleTakesTheOffsetAndLeavesTheFoldUsable) {
  Family("ZozuvIZU");
  Select(u"CNAccessoryOutputBins", u"STPLFIN1");
  Select(u"CNPaperFoldUnit", u"FD3");
  Open();
  ASSERT_TRUE(Usable(kOffset));
  // The offset is switched on first, so that the "Off" after choosing a staple is a change made by
  // the page.
  Click(kOffset);
  EXPECT_EQ(Current(u"CNOffset"), u"On");
  EXPECT_GT(g_sheetMarks.changed(), 0);
  Pick(kStaple, Entries(kStaple)[1].c_str());
  EXPECT_EQ(Current(u"CNOffset"), u"Off");
  EXPECT_EQ(SendMessageW(C(kOffset), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(Enabled(kOffset));
  EXPECT_FALSE(Enabled(kFold)) << "a staple excludes the fold";
  // Removing the staple releases offset and fold together, but the offset stays off until the user
  // sets it again.
  Pick(kStaple, u"None");
  EXPECT_TRUE(Enabled(kOffset));
  EXPECT_TRUE(Enabled(kFold)) << "the fold comes back by the fold feature, not by the offset's";
}

TEST_F(OutputPage, ResetMarksThePageUnchanged) {
  Family("Standard");
  Open();
  Notify(PSN_RESET);
  EXPECT_EQ(g_sheetMarks.unchanged(), 1);
  Notify(PSN_KILLACTIVE);
  EXPECT_EQ(engine_->workingSettings().View().I32(JXOffset::SettingsNameId), 4029) << "the last page left";
}

// The page in the printing preferences of a queue, as the sheet builds it.
class OutputQueue : public tovtest::UiQueueTest {
 protected:
  // Here a whole driver package is installed, with both UI modules and the paper-quality data, so
  // the page comes up through the real preferences dialog and not through the fixture above.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Port(u"FILE:")
        .Package(tovtest::UiCorePackage(u"Tessly Output Tester", "output_tab.gpd", "paper_quality.ini",
                                        {u"tovui.dll", u"tovuires.dll"}));
  }
  void SetUp() override {
    // UI state left by an earlier test is dropped before the queue is made.
    platform::ui::ResetForTest();
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    // The hook holds references to the test's local variables, which are gone by now, so it must
    // be removed before anything else can open a dialog.
    platform::SetModalDialogHook(nullptr);
    tovtest::UiQueueTest::TearDown();
  }
};

TEST_F(OutputQueue, ThePreferencesShowTheOutputPageAndKeepItsChoice) {
  const std::u16string title = u"Output";
  Strings bins;
  bool ours = false, faceDown = false, changed = false;
  std::u16string chosen;
  // DocumentPropertiesW does not return until the dialog closes. The hook therefore plays the user
  // from inside that call and stores what it sees in local variables, which are checked
  // afterwards.
  platform::SetModalDialogHook([&](HWND sheet) {
    // A modal dialog without a tab control is not the preferences sheet and is left alone.
    if (!PropSheet_GetTabControl(sheet)) return;
    if (platform::UserChooseSheetPage(sheet, title)) {
      HWND page = platform::SheetPageByTitle(sheet, title);
      // The page keeps its context in the dialog's user data. Finding a tab and a tree view there
      // shows that the sheet connected the page to its shared objects.
      auto* context = reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER));
      ours = context && context->tab && context->treeView;
      for (const auto& e : enginetest::Page::Entries(GetDlgItem(page, kBin))) bins.push_back(e);
      faceDown = SendMessageW(GetDlgItem(page, kFaceDown), BM_GETCHECK, 0, 0) == BST_CHECKED;
      HWND bin = GetDlgItem(page, kBin);
      const LRESULT upper = SendMessageW(bin, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Upper"));
      if (upper != CB_ERR) platform::UserPickComboItem(bin, int(upper));
      // The Apply button must be read before OK is pressed, because the sheet is gone afterwards.
      // It is enabled only once a page reports a change.
      changed = IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != 0;
      char16_t* text = nullptr;
      if (context && GetCoreFeatureOption(context->treeView->coreHelper(), u"OutputBin", &text) == kCoreOk && text)
        chosen = text;
      delete[] text;
    } else {
      ADD_FAILURE() << "no Output page";
    }
    // Pressed even when the page was not found, since otherwise the dialog would stay open and the
    // call below would never return.
    platform::UserPressSheetButton(sheet, IDOK);
  });
  DWORD need = 0;
  // The first call only asks for the size and is expected to fail. The second one fills a buffer
  // of that size.
  GetPrinterW(printer_, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), need, &need));
  auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
  // The driver's private settings follow the public structure, so the output buffer needs both
  // sizes added together.
  std::vector<BYTE> buffer(dm ? dm->dmSize + dm->dmDriverExtra : 0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                                DM_OUT_BUFFER | DM_IN_PROMPT),
            IDOK);
  EXPECT_TRUE(ours) << "the page runs the Output page's own procedure";
  EXPECT_EQ(bins, (Strings{u"Auto", u"Upper", u"Rear", u"Stacker"}));
  EXPECT_TRUE(faceDown);
  EXPECT_EQ(chosen, u"Upper");
  EXPECT_TRUE(changed);
}

// The UI object holds a quick set taken from the working settings as they
// are now, and the sheet's settings say they came from it.
class OutputQuickSet : public OutputPage {
 protected:
  // Family has to run before the capture, because it creates the engine whose working settings
  // become the quick set.
  void SetUp() override {
    OutputPage::SetUp();
    Family("Standard");
    ui_ = std::make_unique<CJXPrintUI>();
    JXBlock w = engine_->workingSettings().View();
    w.SetText(JXOffset::JobName, 257, u"Report");
    CPreSets& quick = ui_->preSets();
    quick.baseline.InitHeader();
    quick.baseline.SetName(u"Office");
    // The baseline is now a copy of the working settings, so the two start out equal and any later
    // difference comes from the page.
    quick.CopyPresetSettings(&engine_->workingSettings(), quick.baseline.Settings(), CPreSets::kCapture);
    // The mark goes into the committed settings, because those tell the page whether a comparison
    // with the quick set is wanted.
    committed_.View().SetU32(JXOffset::QuickSetApplied, 1);
  }
  DWORD Differs() { return engine_->workingSettings().View().U32(JXOffset::DiffersFromQuickSet); }
};

TEST_F(OutputQuickSet, TurningTheOrientationLeavesTheQuickSet) {
  Open();
  // Two clicks switch the image shift on and off again. The page reacts to both, yet the settings
  // end as they began, so the quick set still applies.
  Click(kImageShift);
  Click(kImageShift);
  EXPECT_EQ(Differs(), 0u) << "the settings still are the quick set's";
  Click(kPreviewPortrait);
  EXPECT_EQ(Differs(), 1u);
}

TEST_F(OutputQuickSet, SettingsNotFromAQuickSetAreNotCompared) {
  // Takes back the mark set by the fixture. The same turn that leaves the quick set in the test
  // above must now record no difference.
  committed_.View().SetU32(JXOffset::QuickSetApplied, 0);
  Open();
  Click(kPreviewPortrait);
  EXPECT_EQ(Differs(), 0u);
}

TEST_F(OutputQuickSet, ApplyDropsTheQuickSetWhenAConstrainedOptionIsChosen) {
  CPreSets& quick = ui_->preSets();
  quick.SetCoreHelper(helper_.get());
  quick.active = true;
  Open();
  Notify(PSN_APPLY);
  EXPECT_TRUE(quick.active) << "nothing constrained";
  // The item is the live one from the sheet, so the flag set on its selected option is the one the
  // page finds at the next Apply.
  OPTITEM* bin = nullptr;
  ASSERT_EQ(helper_->GetFeatureItem(u"OutputBin", &bin, -1, 0), kCoreOk);
  // Sel is the index of the chosen option. Flagging that entry makes the current choice
  // constrained, whereas a flag on another entry would not concern it.
  bin->pOptType->pOptParam[bin->Sel].Flags |= OPTPF_OVERLAY_WARNING_ICON;
  Notify(PSN_APPLY);
  EXPECT_FALSE(quick.active);
  bin->pOptType->pOptParam[bin->Sel].Flags &= ~BYTE(OPTPF_OVERLAY_WARNING_ICON);
}

TEST_F(OutputQuickSet, TheTurnedOrientationIsKeptForTheShortcuts) {
  CJXFeaturePersistence& kept = ui_->preSets().persistence;
  // Only features listed here are kept, so the orientation has to be registered before the page is
  // opened and turned.
  kept.featureValues.push_back(new CJXFeatureSS(u"Orientation"));
  Open();
  Click(kPreviewPortrait);
  // The entry starts without an option. The check also guards the next line, which could not build
  // a string from a null pointer.
  ASSERT_NE(kept.featureValues[0]->option, nullptr);
  EXPECT_EQ(std::u16string(kept.featureValues[0]->option), Current(u"Orientation"));
  EXPECT_EQ(g_currentPrintUI, ui_.get());
}

TEST_F(OutputPage, PreviewRecordCarriesWatermarkPaperScalingPosterAndCovers) {
  Family("Standard");
  ui_ = std::make_unique<CJXPrintUI>();
  queue_ = std::make_unique<PrinterQueueInfo>();
  // The two arrays run in parallel: entry i of the sizes belongs to entry i of the numbers. Sizes
  // are in tenths of a millimetre, so 2159 by 2794 is Letter and 2100 by 2970 is A4.
  queue_->paperCount = 2;
  queue_->paperNumbers = new WORD[2]{DMPAPER_LETTER, DMPAPER_A4};
  queue_->paperSizes = new POINT[2]{{2159, 2794}, {2100, 2970}};
  JXBlock w = engine_->workingSettings().View();
  // Name and text differ in case on purpose, so the check on the record tells which of the two was
  // taken.
  w.SetText(treefield::kWatermarkName, 256, u"Draft");
  w.SetText(JXOffset::WatermarkText, 256, u"DRAFT");
  // Fitting needs all three values: the switch, the target paper, whose size is looked up in the
  // paper table, and the percentage.
  w.SetU32(JXOffset::FitToOtherSize, 1);
  w.SetU32(JXOffset::TargetPaper, DMPAPER_A4);
  w.SetU32(JXOffset::ScalePercent, 80);
  engine_->paperQuality.previewFrontCover = 1;
  engine_->paperQuality.previewTabSheets = 1;
  // The poster choice is held by the Finishing page of the UI object and not by the settings, so
  // this test needs ui_.
  ui_->finishingTab().posterPrinting = 1;
  Open();
  tab_->LoadPreviewSettings(&context_);
  const PreviewSettings& p = tab_->previewSettings();
  EXPECT_EQ(std::u16string(p.watermarkText), u"DRAFT");
  EXPECT_EQ(p.noWatermark, 0);
  EXPECT_EQ(p.documentWidth, 2159);
  EXPECT_EQ(p.documentHeight, 2794);
  EXPECT_EQ(p.printDocumentOn, 1);
  EXPECT_EQ(p.outputWidth, 2100);
  EXPECT_EQ(p.outputHeight, 2970);
  EXPECT_EQ(p.scalePercent, 80);
  EXPECT_EQ(p.posterMode, 1);
  EXPECT_EQ(p.frontSheet1, 1);
  EXPECT_EQ(p.backSheet1, 0);
  EXPECT_EQ(p.tabSheets, 1);
  // The "none" watermark and no fitting.
  w.SetText(treefield::kWatermarkName, 256, u" [none]");
  w.SetU32(JXOffset::FitToOtherSize, 0);
  tab_->LoadPreviewSettings(&context_);
  EXPECT_EQ(tab_->previewSettings().noWatermark, 1);
  EXPECT_EQ(tab_->previewSettings().printDocumentOn, 0);
  // 80 is still stored, but without fitting it does not count, and the record must go back to 100
  // with no output size.
  EXPECT_EQ(tab_->previewSettings().scalePercent, 100);
  EXPECT_EQ(tab_->previewSettings().outputWidth, 0);
}

// The page draws the sheet as the Finishing page does: the layout the
// settings hold, its borders and page order among it.
TEST_F(OutputPage, ThePreviewDrawsTheSheetsLayoutAsTheFinishingPageDoes) {
  Family("Standard");
  JXBlock w = engine_->workingSettings().View();
  // The layout code must come from this field. Family leaves the separate pages-per-sheet value at
  // 1, so a record filled from there would not show 3.
  w.SetU32(JXOffset::NUpChoice, 3);
  w.SetU32(JXOffset::NUpBorders, 1);
  w.SetU32(JXOffset::NUpPageOrder, 2);
  w.SetU32(JXOffset::Mirror, 1);
  w.SetU32(JXOffset::FlipPagesUp, 1);
  w.SetU32(JXOffset::WatermarkFirstPageOnly, 1);
  Open();
  // This test sets up neither a UI object nor a paper table, so loading the record must also work
  // with both pointers null.
  tab_->LoadPreviewSettings(&context_);
  const PreviewSettings& p = tab_->previewSettings();
  EXPECT_EQ(p.pagesPerSheetCode, 3);
  EXPECT_EQ(p.pageBorders, 1);
  EXPECT_EQ(p.pageOrder, 2);
  EXPECT_EQ(p.mirror, 1);
  EXPECT_EQ(p.flipPagesUp, 1);
  EXPECT_EQ(p.watermarkFirstPageOnly, 1);
  EXPECT_EQ(p.portraitControl, C(kPreviewPortrait));
}

TEST_F(OutputPage, PrintedOnTextSwitchesBetweenInchesAndMillimetres) {
  Family("Standard");
  queue_ = std::make_unique<PrinterQueueInfo>();
  queue_->paperCount = 1;
  queue_->paperNumbers = new WORD[1]{DMPAPER_LETTER};
  queue_->paperSizes = new POINT[1]{{2159, 2794}};
  JXBlock w = engine_->workingSettings().View();
  w.SetU32(JXOffset::A4PaperRegion, 0);
  w.SetI32(FindJXPrivateDevModeField("ScaleChoice")->offset, 100);
  Open();
  EXPECT_FALSE(Visible(kPrintedOn)) << "the page keeps the line hidden";
  // The message is sent straight to the page, because the hidden control cannot be clicked by a
  // user. The text behind it is updated all the same.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(kPrintedOn, BN_CLICKED), reinterpret_cast<LPARAM>(C(kPrintedOn)));
  EXPECT_EQ(engine_->workingSettings().View().U32(JXOffset::A4PaperRegion), 1u);
  // The table's 2159 and 2794 tenths are 215.9 and 279.4 mm, rounded to 216 and 279.
  EXPECT_EQ(Text(kPrintedOn), u"Printed on: 216 \u00D7 279 mm");
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(kPrintedOn, BN_CLICKED), reinterpret_cast<LPARAM>(C(kPrintedOn)));
  EXPECT_EQ(engine_->workingSettings().View().U32(JXOffset::A4PaperRegion), 0u);
  EXPECT_NE(Text(kPrintedOn).find(u"inches"), std::u16string::npos) << platform::ToUtf8(Text(kPrintedOn));
}

TEST_F(OutputPage, DrawingAPreviewButtonRepaintsThePreviewNotTheButtons) {
  Family("Standard");
  CJXPagePreview preview;
  Open();
  // Opening the page resets the context, so the preview can only be attached now.
  context_.preview = &preview;
  // Page and buttons start with nothing to paint, so any pending area found below was caused by
  // the draw message.
  for (HWND w : {page_, C(kPreviewPortrait), C(kPreviewLandscape)}) ValidateRect(w, nullptr);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_BUTTON;
  draw.CtlID = kPreviewPortrait;
  draw.hwndItem = C(kPreviewPortrait);
  SendMessageW(page_, WM_DRAWITEM, kPreviewPortrait, reinterpret_cast<LPARAM>(&draw));
  RECT pending{};
  ASSERT_TRUE(GetUpdateRect(page_, &pending, FALSE));
  const RECT button = Place(kPreviewPortrait);
  // Checks that the repaint area reaches at least the button's left and lower edges.
  EXPECT_LE(pending.left, button.left);
  EXPECT_GE(pending.bottom, button.bottom);
  // The page's invalidation reaches the button it covers (the page has no
  // WS_CLIPCHILDREN); the page paints first and its preview, painting the
  // button, validates it, so the button is not drawn a second time.
  SendMessageW(page_, WM_PAINT, 0, 0);
  EXPECT_FALSE(GetUpdateRect(C(kPreviewPortrait), &pending, FALSE)) << "no second round of button drawing";
  // The preview is a local variable, while the page lives on until TearDown, so the pointer is
  // withdrawn before it goes out of scope.
  context_.preview = nullptr;
}

TEST_F(OutputPage, StapleRulesSeeTheSheetsPhysicalOrientation) {
  Family("Standard");
  CJXXmlParser rules;
  // The parser has read no rules and is only marked as loaded, which is enough for the page to
  // pass on the orientation.
  rules.loaded = 1;
  context_.xmlParser = &rules;
  Select(u"Orientation", u"LANDSCAPE_CC90");
  tab_ = std::make_unique<CJXOutputTab>();
  OpenWith(nullptr);
  // Opening the page cleared the parser from the context, so it is put in again before the page is
  // activated.
  context_.xmlParser = &rules;
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(Current(u"JXPhysicalOrientation"), u"PO_Landscape");
  // Two pages per sheet turn the landscape document upright.
  engine_->workingSettings().View().SetU32(treefield::kPagesPerSheet, 2);
  Notify(PSN_SETACTIVE);
  EXPECT_EQ(Current(u"JXPhysicalOrientation"), u"PO_Portrait");
  // The parser is local to this test and must not be reachable from the page when TearDown closes
  // it.
  context_.xmlParser = nullptr;
}

TEST_F(OutputPage, WithoutItsContextThePageDoesNothing) {
  // Clears any earlier error, so the code read below was set by the dialog procedure. With no
  // window there is no context to find, and FALSE leaves the message unhandled.
  SetLastError(0);
  EXPECT_EQ(CJXOutputTab::DialogProc(nullptr, WM_COMMAND, 0, 0), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

}  // namespace

}  // namespace output_tab_test
