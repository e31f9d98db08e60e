// The Finishing page made from the UI module's template over a document
// sheet of a duplex queue (finishing_tab.gpd): posters at the end of the
// pages-per-sheet list and their grid, page order and borders with several
// pages, booklet entries by orientation and spool path, two-sided printing
// and the managed policy, the page-exception reasons and their buttons, the
// stacked option column, the PDL and remote-queue rules, the change test
// with a quick set, the context help and the leaving rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../features/tests/engine_fixture.h"
#include "foundation/core_ui_helper.h"
#include "foundation/html_help.h"
#include "foundation/vorla_app_flags.h"
#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/print_policy.h"
#include "sheet_recorders.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/settings_fields.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/tabs/finishing_tab.h"
#include "ui_queue.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace finishing_tab_test {

namespace {

using namespace finishing_ids;
namespace F = finishing_fields;
using Strings = std::vector<std::u16string>;

using tovuitest::g_sheetMarks;

// The three keywords matched here are answered before StandardId is asked, so these numbers win
// whatever the standard table holds for them. A new feature in the GPD that needs its own id must
// be added above the last return.
BYTE FinishingIds(const std::string& keyword) {
  if (keyword == "Orientation") return 1;
  if (keyword == "JXOrientItem") return 103;
  if (keyword == "Duplex") return 7;
  return enginetest::StandardId(keyword);
}

// Runs the page without a real property sheet. A test first arranges the queue, the GPD selections
// and the settings, then calls Open, which builds the dialog over them, and afterwards reads
// results from the controls, the working settings and the driver features. Settings changed behind
// an open page need a Notify before the page can show them.
class FinishingPage : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Package(tovtest::DataPackage(u"TOV Finishing Driver", "finishing_tab.gpd"))
        .Queue(u"Finishing");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    // The flag maps the DLL without running its entry point or loading its imports, which is
    // enough here because the module serves as the source of the dialog templates.
    module_ = LoadLibraryExW(u"tovui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    // A fatal failure here makes gtest skip the test body but still run TearDown, so heap_ can be
    // null there.
    ASSERT_NE(module_, nullptr);
    heap_ = HeapCreate(0, 0, 0);
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("finishing_tab.gpd"), FinishingIds);
    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmOrientation = DMORIENT_PORTRAIT;
    devmode_.dmPaperSize = DMPAPER_LETTER;
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Finishing");
    sheet_->param.pPublicDM = &devmode_;
    sheet_->param.pOEMDM = &private_;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    page_param_.cbSize = sizeof page_param_;
    page_param_.hPrinter = printer_;
    page_param_.hModule = module_;
    page_param_.hOEMHeap = heap_;
    page_param_.pPublicDM = &devmode_;
    // The page's private settings are opening_, not the private_ block given to the helper's
    // parameter. Tests use the difference: they write flags into opening_ and choices into the
    // working settings.
    page_param_.pOEMDM = &opening_;
    tovuitest::RegisterMarkingSheet(u"FinishingTestSheet");
    g_sheetMarks.clear();
    platform::ClearMessageBoxes();
    SetHtmlHelpViewer(&help_);
    // The default is a PCL 6 queue on spool path 3, the path on which posters count. A test that
    // needs another combination calls Queue again before Open.
    Queue(2, 3);
  }
  void TearDown() override {
    // Teardown runs against the order of building. The windows go first, while the tab, context
    // and engine they reach still exist; then the engine, which holds a raw pointer to the helper;
    // then the helper, which points into the sheet's parameter.
    Close();
    SetHtmlHelpViewer(nullptr);
    engine_.reset();
    helper_.reset();
    sheet_.reset();
    if (heap_) HeapDestroy(heap_);
    if (strings_) FreeLibrary(strings_);
    FreeLibrary(module_);
  }
  // The queue's PDL (2 PCL 6, 3 PostScript, 5 JXGL2) and spool path, in the
  // opening and the working settings.
  void Queue(int32_t pdl, int32_t spool) {
    // A new engine means new working settings, so earlier changes made through Working() are lost.
    // Call Queue first and edit afterwards. opening_ is kept, and only the five fields below are
    // written again in it.
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
    engine_->SetKnownPdlType(pdl);
    helper_->SetPDLType(pdl);
    // Both blocks get equal values, so these five fields show no difference when the page opens. A
    // JXBlock is a view: setting a field through the copy in the loop changes the settings behind
    // it.
    for (JXBlock b : {engine_->workingSettings().View(), opening_.View()}) {
      b.SetU16(F::kOrientation, 1);
      b.SetU16(F::kDuplex, 1);
      b.SetU32(F::kPagesPerSheet, 1);
      b.SetI32(F::kPdlType, pdl);
      b.SetI32(F::kSpoolPath, spool);
    }
  }
  // Makes a fresh tab and context but keeps the engine and its working settings, so a page closed
  // and opened again shows the state the earlier one left. Close an open page first, since the
  // window handles are overwritten.
  void Open(CJXPrintUI* ui = nullptr, int templateId = IDD_DLG_FINISHINGPAGE) {
    tab_ = std::make_unique<CJXFinishingTab>();
    // The parameter and the string module are set before the dialog exists because WM_INITDIALOG
    // is handled inside CreateDialogParamW, before that call returns.
    tab_->SetPageParam(&page_param_);
    if (strings_) tab_->SetResourceModule(strings_);
    context_ = PageContext{};
    context_.tab = tab_.get();
    context_.treeView = engine_.get();
    context_.ui = ui;
    window_ = CreateWindowExW(0, u"FinishingTestSheet", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr,
                              nullptr, nullptr);
    // The dialog gets its context through a PROPSHEETPAGEW, as it would from a property sheet.
    // This structure ends with Open, so the page may read it during creation only; the context it
    // points to is a member and lives on.
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.lParam = reinterpret_cast<LPARAM>(&context_);
    page_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(templateId), window_,
                               CJXFinishingTab::DialogProc, reinterpret_cast<LPARAM>(&psp));
    ASSERT_NE(page_, nullptr);
    ShowWindow(page_, SW_SHOW);
    // No property sheet is there to send the activation, so it is sent by hand. The marks are
    // cleared after it, and a test then counts just the changes it causes itself.
    Notify(PSN_SETACTIVE);
    g_sheetMarks.clear();
  }
  // The engine and settings are left alone. Clearing the handles makes a second call do nothing,
  // which matters because tests close the page themselves and TearDown closes again.
  void Close() {
    if (page_) DestroyWindow(page_);
    if (window_) DestroyWindow(window_);
    page_ = window_ = nullptr;
  }
  void Notify(int code) {
    NMHDR header{window_, 0, UINT(code)};
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
  // Gives "?" when the helper fails or returns no text, so an absent feature cannot pass for an
  // option name. The text belongs to the caller and is released here with delete[]; deleting null
  // is harmless.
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
  int Shown(int id) { return int(SendMessageW(C(id), CB_GETCURSEL, 0, 0)); }
  // The tests expect the page to react to this choice. Sending CB_SETCURSEL would not do instead,
  // since it moves the selection without notifying the parent.
  void PickIndex(int id, int index) { ASSERT_TRUE(platform::UserPickComboItem(C(id), index)); }
  // Searches from the start of the list for the whole text, not a prefix. A missing entry fails
  // the test here, but the assertion returns from this helper only and the test body goes on.
  void Pick(int id, const char16_t* text) {
    const LRESULT at = SendMessageW(C(id), CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_NE(at, CB_ERR) << platform::ToUtf8(text);
    PickIndex(id, int(at));
  }
  void Click(int id) { SendMessageW(C(id), BM_CLICK, 0, 0); }
  bool Checked(int id) { return SendMessageW(C(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // IsWindowVisible also requires visible ancestors, so the answer means something only because
  // Open creates the container visible and shows the page.
  bool Visible(int id) { return IsWindowVisible(C(id)) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(C(id)) != 0; }
  // The rectangle is turned from screen into page coordinates as two points, so places taken from
  // two separate openings can be compared.
  RECT Place(int id) {
    RECT r{};
    GetWindowRect(C(id), &r);
    MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  std::u16string Text(int id) {
    char16_t text[256] = {};
    GetWindowTextW(C(id), text, 256);
    return text;
  }
  JXBlock Working() { return engine_->workingSettings().View(); }
  // Entries lie one after another, so entry 3 begins three entry sizes past the start of the
  // table. Writing zero flags and kind takes the exception away again. An open page notices the
  // change at its next activation.
  void SetException(int entry, uint32_t flags, uint32_t kind, int32_t media = 0) {
    JXBlock w = Working();
    const size_t at = F::kExceptionTable + size_t(entry) * F::kExceptionEntry;
    w.SetI32(at + F::kExceptionMedia, media);
    w.SetU32(at + F::kExceptionFlags, flags);
    w.SetU32(at + F::kExceptionKind, kind);
  }

  HMODULE module_ = nullptr;
  HMODULE strings_ = nullptr;  // the string module the sheet gives its pages, when a test wants it
  HANDLE heap_ = nullptr;
  DEVMODEW devmode_{};
  JXPrivateDevMode private_;
  JXPrivateDevMode opening_;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
  std::unique_ptr<CJXFinishingTab> tab_;
  // These two are members because the tab and the dialog are given their addresses; the page sees
  // later changes, such as a preview put into the context after Open.
  OEMUIPSPARAM page_param_{};
  PageContext context_{};
  HWND window_ = nullptr;
  HWND page_ = nullptr;
  tovuitest::HelpRecorder help_;
};

// Options 0 to 3 give the option plus two, so option 3 gives 5 tiles a side. Outside that range
// the result is 2: option 4 gives 2, not 6.
TEST(PosterGrid, OptionsGiveTwoToFiveTilesPerSideAndTwoOtherwise) {
  const int32_t cases[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 2}, {-1, 2}};
  for (const auto& c : cases) EXPECT_EQ(PosterGridSideFromOption(c[0]), c[1]) << c[0];
}

TEST_F(FinishingPage, PostersFollowTheLayoutsAndTheLastEntryIsTheFiveByFiveGrid) {
  Open();
  const Strings entries = Entries(kPagesPerSheet);
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries[6], u"Poster 2 x 2");
  EXPECT_EQ(entries.back(), u"Poster 5 x 5");
  // Entries 0 to 5 are layouts and 6 to 9 posters, so index 9 is poster option 3, a grid of 5.
  // Pages per sheet stays 1 meanwhile, because the poster is kept in its own features.
  PickIndex(kPagesPerSheet, 9);
  EXPECT_EQ(tab_->posterPrinting, 1);
  EXPECT_EQ(tab_->posterOption, 3);
  EXPECT_EQ(Current(u"JXPosterPrinting"), u"TRUE");
  EXPECT_EQ(Current(u"JXPosterPrintingOption"), u"Poster5x5");
  EXPECT_TRUE(Enabled(kSelectTiles));
  EXPECT_EQ(Working().U32(F::kPagesPerSheet), 1u);
  tab_->FillPreviewRecord(&context_);
  EXPECT_EQ(tab_->previewRecord().posterGrid, 5);
  // Back to a layout: the poster goes off and the tiles button with it.
  PickIndex(kPagesPerSheet, 2);
  EXPECT_EQ(tab_->posterPrinting, 0);
  EXPECT_EQ(Current(u"JXPosterPrinting"), u"FALSE");
  EXPECT_FALSE(Enabled(kSelectTiles));
  // The stored value is the list index plus one, not the number of pages: index 2 is the layout of
  // 4 pages per sheet and is stored as 3.
  EXPECT_EQ(Working().U32(F::kPagesPerSheet), 3u);
}

TEST_F(FinishingPage, NoEntryIsAPosterOffTheDriversOwnSpoolPath) {
  Queue(2, 2);
  Open();
  // The list still ends with the poster entries when the engine offers them;
  // none counts as a poster off spool path 3.
  const int last = int(Entries(kPagesPerSheet).size()) - 1;
  PickIndex(kPagesPerSheet, last);
  EXPECT_EQ(tab_->posterPrinting, 0);
  // Asked directly as well, because posterPrinting would also read 0 if the page had not reacted
  // to the choice.
  EXPECT_FALSE(tab_->ReadPosterSelection(&context_));
}

TEST_F(FinishingPage, PageOrderAndBordersOnlyWithSeveralPagesPerSheet) {
  Open();
  EXPECT_FALSE(Enabled(kPageOrder));
  EXPECT_FALSE(Enabled(kPageBorder));
  EXPECT_EQ(Shown(kPageOrder), 0);
  PickIndex(kPagesPerSheet, 2);
  EXPECT_TRUE(Enabled(kPageOrder));
  EXPECT_TRUE(Enabled(kPageBorder));
  Click(kPageBorder);
  EXPECT_EQ(Working().U32(F::kPageBorders), 1u);
  EXPECT_GT(g_sheetMarks.changed(), 0);
  // Borders are on at this point, so the unchecked box shows that returning to one page clears the
  // choice and does not merely grey it.
  PickIndex(kPagesPerSheet, 0);
  EXPECT_FALSE(Enabled(kPageBorder));
  EXPECT_FALSE(Checked(kPageBorder));
}

TEST_F(FinishingPage, TwoSidedOnOffersBookletTwoPagesKeepItFourSwitchItOff) {
  Open();
  EXPECT_FALSE(Enabled(kBooklet)) << "one-sided";
  Click(kDuplex);
  // The values are those of DEVMODE: 1 is one-sided and 2 is DMDUP_VERTICAL, binding on the long
  // edge.
  EXPECT_EQ(Working().U16(F::kDuplex), 2) << "portrait one page: long edge";
  EXPECT_TRUE(Enabled(kBooklet));
  EXPECT_EQ(Entries(kBooklet), (Strings{u"Off", u"Left binding", u"Right binding"}));
  Pick(kBooklet, u"Left binding");
  EXPECT_EQ(Working().U32(F::kBooklet), 1u);
  // Choosing a binding brings its own layout: stored value 2, which is list index 1. Picking that
  // index again leaves the booklet on, while index 2 ends it.
  EXPECT_EQ(Working().U32(F::kPagesPerSheet), 2u);
  EXPECT_EQ(Shown(kPagesPerSheet), 1);
  EXPECT_FALSE(Enabled(kFlipPagesUp)) << "booklet with two pages per sheet";
  PickIndex(kPagesPerSheet, 1);
  EXPECT_EQ(tab_->bookletSelection, 1) << "two pages per sheet keeps the booklet";
  PickIndex(kPagesPerSheet, 2);
  EXPECT_EQ(tab_->bookletSelection, 0);
  EXPECT_EQ(Shown(kBooklet), 0);
}

TEST_F(FinishingPage, BookletEntriesFollowOrientationAndSpoolPath) {
  // Orientation decides the names of the bindings, left and right for portrait (1), top and bottom
  // for landscape (2). Spool path 3 offers both sides, path 2 just the first.
  struct Case {
    int32_t spool;
    WORD orientation;
    Strings entries;
  };
  const Case cases[] = {{3, 1, {u"Off", u"Left binding", u"Right binding"}},
                        {3, 2, {u"Off", u"Top binding", u"Bottom binding"}},
                        {2, 1, {u"Off", u"Left binding"}},
                        {2, 2, {u"Off", u"Top binding"}}};
  for (const Case& c : cases) {
    Queue(2, c.spool);
    // Set after Queue, which replaces the working settings and puts the orientation back to 1.
    Working().SetU16(F::kOrientation, c.orientation);
    Open();
    EXPECT_EQ(Entries(kBooklet), c.entries) << c.spool << " " << c.orientation;
    Close();
  }
}

TEST_F(FinishingPage, TheManagedDuplexPolicyRefusesUncheckingInATaskModalBox) {
  // The user's policy store is that of the queue's restricted-user id.
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Finishing"));
  ASSERT_TRUE(PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 1));
  engine_->GetAppFlags()->hostBaseName = "rundll32.exe";
  // The working setting and the driver's Duplex feature are both made two-sided before opening, so
  // the page starts with the box checked and the click is an attempt to turn it off.
  Working().SetU16(F::kDuplex, 2);
  sheet_->Select("Duplex", "VERTICAL");
  Open();
  ASSERT_TRUE(Checked(kDuplex));
  Click(kDuplex);
  EXPECT_TRUE(Checked(kDuplex));
  EXPECT_EQ(Working().U16(F::kDuplex), 2);
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Policy is in place that does not allow the setting to be changed");
  EXPECT_EQ(boxes[0].caption, u"For Your Information");
  // The whole type is compared, so an added icon or button set would fail. With no owner window,
  // MB_TASKMODAL is what disables the thread's top-level windows while the box is up.
  EXPECT_EQ(boxes[0].type, UINT(MB_TASKMODAL));
  EXPECT_EQ(boxes[0].owner, nullptr);
  PrintPolicyHelper(printer_).SetPolicyDword(u"ManagedDuplex", 0);
}

// Posters and two-sided printing exclude each other and the later choice wins. Here two-sided
// printing comes second and ends the poster; the next test takes the other order.
TEST_F(FinishingPage, TurningTwoSidedOnEndsAPoster) {
  Open();
  PickIndex(kPagesPerSheet, 7);
  ASSERT_EQ(tab_->posterPrinting, 1);
  Click(kDuplex);
  EXPECT_EQ(tab_->posterPrinting, 0);
  EXPECT_EQ(Shown(kPagesPerSheet), 0);
  EXPECT_EQ(Current(u"JXPosterPrinting"), u"FALSE");
  EXPECT_FALSE(Enabled(kSelectTiles));
}

TEST_F(FinishingPage, ChoosingAPosterWhileTwoSidedTurnsTwoSidedAndBookletOff) {
  Open();
  Click(kDuplex);
  Pick(kBooklet, u"Left binding");
  // The booklet goes together with two-sided printing because it is offered only while that is on.
  PickIndex(kPagesPerSheet, 8);
  EXPECT_EQ(Working().U16(F::kDuplex), 1);
  EXPECT_FALSE(Checked(kDuplex));
  EXPECT_EQ(tab_->bookletSelection, 0);
  EXPECT_EQ(Working().U32(F::kBooklet), 0u);
}

TEST_F(FinishingPage, PageExceptionFlagsDisableWhatTheySayAndExplainIt) {
  struct Case {
    uint32_t flags, kind;
    bool nupDisabled, bookletDisabled;
  };
  // Flag 0x1 stops pages per sheet, and 0x2 stops the booklet too. Flag 0x4 stops both with kind
  // 32 and nothing with kind 0. Flag 0x8 alone stops nothing, and combined with 0x1 it does not
  // weaken that flag.
  const Case cases[] = {{0x1, 0, true, false}, {0x2, 0, true, true},  {0x4, 32, true, true},
                        {0x4, 0, false, false}, {0x8, 0, false, false}, {0x8 | 0x1, 0, true, false}};
  for (const Case& c : cases) {
    Queue(2, 3);
    // One-sided printing would disable the booklet list by itself, so two-sided is set to leave
    // the exception as the cause.
    Working().SetU16(F::kDuplex, 2);
    // Entry 3 is used so that the page has to look past the start of the table.
    SetException(3, c.flags, c.kind);
    Open();
    EXPECT_EQ(!Enabled(kPagesPerSheet), c.nupDisabled) << c.flags << "/" << c.kind;
    EXPECT_EQ(Visible(kConstraintNup), c.nupDisabled) << c.flags;
    EXPECT_EQ(!Enabled(kBooklet), c.bookletDisabled) << c.flags << "/" << c.kind;
    EXPECT_EQ(Visible(kConstraintBooklet), c.bookletDisabled) << c.flags;
    EXPECT_EQ(tab_->nupByExceptions, c.nupDisabled ? 1 : 0);
    Close();
  }
}

TEST_F(FinishingPage, TheExceptionsGoneTheControlsComeBack) {
  Working().SetU16(F::kDuplex, 2);
  SetException(0, 0x2, 0);
  Open();
  ASSERT_FALSE(Enabled(kPagesPerSheet));
  SetException(0, 0, 0);
  // The page is not reopened: activating it again must make it read the table anew and undo what
  // the earlier flags disabled.
  Notify(PSN_SETACTIVE);
  EXPECT_TRUE(Enabled(kPagesPerSheet));
  EXPECT_TRUE(Enabled(kBooklet));
  EXPECT_FALSE(Visible(kConstraintNup));
  EXPECT_EQ(tab_->nupByExceptions, 0);
  EXPECT_EQ(tab_->bookletByExceptions, 0);
}

TEST_F(FinishingPage, AConstraintButtonTellsWhyInAnInformationBox) {
  Working().SetU16(F::kDuplex, 2);
  SetException(0, 0x1, 0);
  Open();
  ASSERT_TRUE(Visible(kConstraintNup));
  Click(kConstraintNup);
  const auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"Page Exceptions"), std::u16string::npos);
  EXPECT_EQ(boxes[0].caption, u"Options cannot be combined");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
}

TEST_F(FinishingPage, TheOptionColumnIsStackedWithAFourPixelGap) {
  Open();
  const int order[] = {kStraightPaperPath, kDuplex, kPreserveLayout, kFlipPagesUp, kBookletLabel, kBooklet,
                       kPagesPerSheetLabel, kPagesPerSheet, kSelectTiles, kPageBorder, kPageOrderLabel};
  // A drop-down list counts with its closed field.
  auto bottom = [&](int id) {
    const RECT r = Place(id);
    const LONG field = LONG(SendMessageW(C(id), CB_GETITEMHEIGHT, WPARAM(-1), 0));
    const bool combo = id == kBooklet || id == kPagesPerSheet;
    return combo && r.bottom - r.top > field + 6 ? r.top + field + 6 : r.bottom;
  };
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    EXPECT_TRUE(Visible(order[i])) << "control " << order[i];
    EXPECT_EQ(Place(order[i + 1]).top, bottom(order[i]) + 4) << order[i] << " then " << order[i + 1];
  }
  // The auto-duplex box is hidden without manual two-sided printing.
  EXPECT_FALSE(Visible(kUseAutoDuplexUnit));
  EXPECT_EQ(Current(u"JXUseAutoDuplexUnit"), u"TRUE") << "the unit does the two-sided printing";
}

TEST_F(FinishingPage, WithoutStraightPaperPathTheColumnMovesUp) {
  Open();
  // Measured while the feature is still there, to give the second opening something to be compared
  // with.
  const RECT straight = Place(kStraightPaperPath);
  Close();
  sheet_->Remove("JXStraightPaperPath");
  Open();
  EXPECT_FALSE(Visible(kStraightPaperPath));
  EXPECT_EQ(Place(kDuplex).top, straight.top) << "two-sided printing takes its place";
}

TEST_F(FinishingPage, WithoutRotate180TheOtherBoxesMoveUp) {
  Open();
  const RECT rotated = Place(kRotated), rotate90 = Place(kRotate90);
  Close();
  sheet_->Remove("JXOrientRotate180");
  Open();
  EXPECT_FALSE(Visible(kRotated));
  // The boxes move up by one slot: the 90-degree box takes the place of the hidden one, and Mirror
  // takes the place the 90-degree box had.
  EXPECT_EQ(Place(kRotate90).top, rotated.top);
  EXPECT_EQ(Place(kMirror).top, rotate90.top);
  EXPECT_EQ(Place(kRotate90).left, rotated.left);
}

TEST_F(FinishingPage, SpoolPathOneHidesTheLayoutsAndJxgl2HidesTheGroup) {
  Queue(2, 1);
  Open();
  for (int id : {kPagesPerSheetLabel, kPagesPerSheet, kPageBorder, kPageOrderLabel, kPageOrder, kSelectTiles})
    EXPECT_FALSE(Visible(id)) << id;
  EXPECT_FALSE(Visible(kStraightPaperPath));
  EXPECT_FALSE(Visible(kBooklet));
  EXPECT_TRUE(Visible(kDuplex));
  Close();
  // Spool path 3 shows these controls on a PCL 6 queue, so here it is the PDL that hides them.
  Queue(5, 3);
  Open();
  for (int id : {kDocOptions, kPageOrderLabel, kPageBorder, kPagesPerSheet, kPagesPerSheetLabel, kPageOrder})
    EXPECT_FALSE(Visible(id)) << id;
}

TEST_F(FinishingPage, Jxgl2SheetFeedOrFlagTurnsRotate90Off) {
  Queue(5, 3);
  // The flag goes into the opening settings and the rotation into the working ones. The page must
  // open with the box cleared and disabled although the working setting asks for 1.
  opening_.View().SetU32(F::kFlagsWord, 0x100);
  Working().SetU32(F::kRotate90, 1);
  Open();
  EXPECT_FALSE(Checked(kRotate90));
  EXPECT_FALSE(Enabled(kRotate90));
}

TEST_F(FinishingPage, APostScriptQueueOffersMirrorWithoutTheFeatureAndTwoSidedHelpWithoutManual) {
  sheet_->Remove("JXMirrorPrint");
  Queue(3, 3);
  Open();
  EXPECT_TRUE(Visible(kMirror));
  Click(kMirror);
  // PSN_KILLACTIVE is what a property sheet sends when the user leaves a page; the stored value is
  // checked after it.
  Notify(PSN_KILLACTIVE);
  EXPECT_EQ(Working().U32(F::kMirror), 1u);
  // Without a manual two-sided item the two-sided box has its own topic.
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(C(kDuplex)), MAKELPARAM(0, 0));
  ASSERT_EQ(help_.asked.size(), 1u);
  EXPECT_NE(help_.asked[0].find(u"15299.html"), std::u16string::npos) << platform::ToUtf8(help_.asked[0]);
}

TEST_F(FinishingPage, TheQueueHereIsNotLocalSoNoPrintPreview) {
  SelectCoreFeatureOptionIndex(helper_.get(), u"JXPrintPreview", 1, 1);
  Open();
  // The test queue is reached by name only; the preview needs a local queue.
  if (!Visible(kShowPreview)) {
    // Both outcomes are accepted, but the group must agree with the button, and where the preview
    // is hidden the feature must read FALSE too.
    EXPECT_FALSE(Visible(kPreviewGroup));
    EXPECT_EQ(Current(u"JXPrintPreview"), u"FALSE");
  } else {
    EXPECT_TRUE(Visible(kPreviewGroup));
  }
}

TEST_F(FinishingPage, LeavingStoresTheOrientationItemsChoiceAndTheLastTab) {
  Open();
  // The feature is changed behind the page, with no click on Landscape. Leaving must carry it into
  // the working orientation and the radio button.
  sheet_->Select("JXOrientItem", "LANDSCAPE");
  Click(kRotated);
  Click(kMirror);
  Notify(PSN_KILLACTIVE);
  EXPECT_EQ(Working().U16(F::kOrientation), 2);
  EXPECT_TRUE(Checked(kLandscape));
  EXPECT_EQ(Working().U32(F::kRotate180), 1u);
  EXPECT_EQ(Working().U32(F::kMirror), 1u);
  EXPECT_EQ(Current(u"JXMirrorPrint"), u"TRUE") << "option 0 when checked";
  EXPECT_EQ(Working().I32(F::kLastTab), 813);
}

TEST_F(FinishingPage, LandscapeTurnsTheBookletEntriesToTopAndBottom) {
  Open();
  Click(kDuplex);
  // One click has to reach three places, the working settings and two driver features, and also
  // refill the booklet list of the open page.
  Click(kLandscape);
  EXPECT_EQ(Working().U16(F::kOrientation), 2);
  EXPECT_EQ(Current(u"JXOrientItem"), u"LANDSCAPE");
  EXPECT_EQ(Current(u"Orientation"), u"LANDSCAPE_CC90");
  EXPECT_EQ(Entries(kBooklet), (Strings{u"Off", u"Top binding", u"Bottom binding"}));
  EXPECT_GT(g_sheetMarks.changed(), 0);
}

TEST_F(FinishingPage, ATileChangeAloneMarksThePageChangedOnce) {
  Open();
  tab_->tilesChanged = 1;
  // The first call reports the tile change and clears the flag. The second finds nothing
  // different, returns false and tells the sheet the page is unchanged, which gives the single
  // mark counted below.
  EXPECT_TRUE(tab_->UpdateChangedState(page_, &context_));
  EXPECT_EQ(tab_->tilesChanged, 0);
  EXPECT_FALSE(tab_->UpdateChangedState(page_, &context_));
  EXPECT_EQ(g_sheetMarks.unchanged(), 1);
}

TEST_F(FinishingPage, SavingTheAutoDuplexChoiceEndsForcedManualTwoSided) {
  Open();
  Click(kDuplex);
  Working().SetU32(F::kManualDuplexForced, 1);
  // The box is hidden on this queue, so its state is set by message. BM_SETCHECK sends no click
  // notification, which leaves SaveTwoSidedControls as the code that moves the choice into the
  // settings.
  EnableWindow(C(kUseAutoDuplexUnit), TRUE);
  SendMessageW(C(kUseAutoDuplexUnit), BM_SETCHECK, BST_CHECKED, 0);
  tab_->SaveTwoSidedControls(&context_);
  EXPECT_EQ(Current(u"JXUseAutoDuplexUnit"), u"TRUE");
  EXPECT_EQ(Working().U32(F::kManualDuplexForced), 0u);
  // Unchecked, the unit is left: a two-sided job is forced to manual
  // two-sided printing, as the box's own click does.
  ASSERT_NE(Working().U16(F::kDuplex), 1);
  SendMessageW(C(kUseAutoDuplexUnit), BM_SETCHECK, BST_UNCHECKED, 0);
  tab_->SaveTwoSidedControls(&context_);
  EXPECT_EQ(Current(u"JXUseAutoDuplexUnit"), u"FALSE");
  EXPECT_EQ(Working().U32(F::kManualDuplexForced), 1u);
}

TEST_F(FinishingPage, HelpTopicsByControlAndContextHelpInsideAGroupBox) {
  Open();
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(C(kPageBorder)), MAKELPARAM(0, 0));
  ASSERT_EQ(help_.asked.size(), 1u);
  EXPECT_NE(help_.asked[0].find(u"14064.html"), std::u16string::npos);
  // Page borders is disabled with one page per sheet: a right click on the
  // group over it reaches the box itself.
  ASSERT_FALSE(Enabled(kPageBorder));
  const RECT r = Place(kPageBorder);
  // The centre is worked out in page coordinates and then converted, because WM_CONTEXTMENU
  // carries screen coordinates. The message names the page as its window, since a disabled control
  // gets no mouse input, so the page must find the box from the point.
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(page_, &at);
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(at.x, at.y));
  ASSERT_EQ(help_.asked.size(), 2u);
  EXPECT_NE(help_.asked[1].find(u"14064.html"), std::u16string::npos);
  // The page background shows nothing.
  POINT corner{1, 215};
  ClientToScreen(page_, &corner);
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page_), MAKELPARAM(corner.x, corner.y));
  EXPECT_EQ(help_.asked.size(), 2u);
}

TEST_F(FinishingPage, AnAdministratorLockGivesTheLockTopic) {
  const std::u16string lock = u"Lock";
  // Written before the page opens. The size is in bytes and includes the terminator: 4 letters and
  // the null make 10. The same control then leads to the lock topic instead of its usual 14064.
  ASSERT_EQ(SetPrinterDataExW(printer_, u"DMCLockData\\Printing", u"NUpBordersChoice", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(lock.c_str())),
                              DWORD((lock.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  Open();
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(C(kPageBorder)), MAKELPARAM(0, 0));
  ASSERT_EQ(help_.asked.size(), 1u);
  EXPECT_NE(help_.asked[0].find(u"15147.html"), std::u16string::npos);
}

int g_dialogTemplate = 0;
// Takes the place of both dialogs and notes which template was asked for. Returning 1 counts as a
// confirmed dialog, after which the page runs its change test.
INT_PTR RecordDialog(HWND, PageContext*, int templateId) {
  g_dialogTemplate = templateId;
  return 1;
}

TEST_F(FinishingPage, RightToLeftUsesTheMirroredTemplatesOfThePageAndItsDialogs) {
  engine_->SetRightToLeft(1);
  Open(nullptr, IDD_DLG_FINISHINGPAGE_RTL);
  EXPECT_TRUE(Visible(kDuplex));
  // The hooks are globals shared with other tests, so the old ones are kept and put back at the
  // end.
  const FinishingDialogHook separator = g_separatorPageDialog, tiles = g_tileSelectionDialog;
  g_separatorPageDialog = g_tileSelectionDialog = RecordDialog;
  ASSERT_TRUE(Visible(kSeparator)) << "the separator page is installed and the spool path is 3";
  Click(kSeparator);
  EXPECT_EQ(g_dialogTemplate, IDD_DLG_SEPARATOR_PAGE_RTL);
  EXPECT_GT(g_sheetMarks.changed() + g_sheetMarks.unchanged(), 0) << "a confirmed dialog runs the change test";
  // Entry 6 is the first poster, and the tiles button is enabled only while a poster is chosen.
  PickIndex(kPagesPerSheet, 6);
  Click(kSelectTiles);
  EXPECT_EQ(g_dialogTemplate, IDD_DLG_TILE_SELECTION_RTL);
  g_separatorPageDialog = separator;
  g_tileSelectionDialog = tiles;
}

TEST_F(FinishingPage, TheStringModuleGivesTheListTextsAndTheConstraintBitmaps) {
  // Loaded before Open, which hands the module to the tab; TearDown frees it.
  strings_ = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(strings_, nullptr);
  Open();
  EXPECT_EQ(Entries(kPageOrder),
            (Strings{u"Right, then Down", u"Down, then Right", u"Left, then Down", u"Down, then Left"}));
  Strings layouts = Entries(kPagesPerSheet);
  ASSERT_GE(layouts.size(), 6u);
  // The entries after the first six are posters, so the list is cut before the layout texts are
  // compared.
  layouts.resize(6);
  EXPECT_EQ(layouts, (Strings{u"1 page per sheet", u"2 pages per sheet", u"4 pages per sheet", u"6 pages per sheet",
                              u"9 pages per sheet", u"16 pages per sheet"}));
  // Left to right and right to left, each button has both of its faces.
  for (int rtl : {0, 1}) {
    Close();
    engine_->SetRightToLeft(rtl);
    Open(nullptr, rtl ? IDD_DLG_FINISHINGPAGE_RTL : IDD_DLG_FINISHINGPAGE);
    for (const CVorlaConstraintButton& b : tab_->constraintButtons) {
      EXPECT_NE(b.normalBitmap(), nullptr) << rtl;
      EXPECT_NE(b.pressedBitmap(), nullptr) << rtl;
    }
  }
}

// The sheet's settings came from a quick set the UI object holds, taken from
// the working settings as they are now: the page marks them as differing
// from it once a layout choice moves away from the quick set's.
class FinishingQuickSet : public FinishingPage {
 protected:
  void SetUp() override {
    FinishingPage::SetUp();
    ui_ = std::make_unique<CJXPrintUI>();
    CPreSets& sets = ui_->preSets();
    PresetNode* node = sets.NewPresetNode();
    ASSERT_NE(node, nullptr);
    node->InitHeader();
    node->SetName(u"Handouts");
    // The settings are copied into the quick set at this moment, so later changes to the working
    // settings count as moving away from it.
    sets.CopyPresetSettings(&engine_->workingSettings(), node->Settings(), CPreSets::kCapture);
    // Nine characters: the eight of the name and its terminator.
    std::char_traits<char16_t>::copy(sets.currentName, u"Handouts", 9);
    sets.active = true;
    // The opening settings must say that a quick set was applied, or the page makes no comparison;
    // the second test clears this field to show it.
    opening_.View().SetU32(F::kQuickSetApplied, 1);
  }
  void TearDown() override {
    // The page's context holds a raw pointer to the UI object, so the page is closed before that
    // object is released. The base class closing again does nothing.
    Close();
    ui_.reset();
    FinishingPage::TearDown();
  }
  uint32_t Differs() { return Working().U32(F::kDiffersFromQuickSet); }
  std::unique_ptr<CJXPrintUI> ui_;
};

TEST_F(FinishingQuickSet, ALayoutChoiceAwayFromTheQuickSetIsMarked) {
  Open(ui_.get());
  // A click on a disabled box would change nothing, so this must hold for the check after the
  // click to mean something.
  ASSERT_TRUE(Enabled(kRotated));
  EXPECT_EQ(Differs(), 0u) << "the settings still are the quick set's";
  Click(kRotated);
  EXPECT_EQ(Differs(), 1u);
}

TEST_F(FinishingQuickSet, SettingsNotFromAQuickSetAreNotCompared) {
  opening_.View().SetU32(F::kQuickSetApplied, 0);
  Open(ui_.get());
  Click(kRotated);
  EXPECT_EQ(Differs(), 0u);
}

TEST_F(FinishingPage, AMessageWithoutItsContextFailsWithInvalidData) {
  Open();
  // This window never received WM_INITDIALOG from the page's procedure, so no context is attached
  // to it. The last error is cleared first, so the code read below must come from the call.
  HWND bare = CreateWindowExW(0, u"FinishingTestSheet", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetLastError(0);
  EXPECT_EQ(CJXFinishingTab::DialogProc(bare, WM_COMMAND, MAKEWPARAM(kDuplex, BN_CLICKED), 0), FALSE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  DestroyWindow(bare);
}

// A page painted while nothing has the focus (the sheet came up with the
// focused control hidden, or behind another window) still draws its
// preview: a record never filled is filled on that paint. Once filled, a
// paint without the focus shows the record as it was, and a paint with the
// focus refills it from the settings.
TEST_F(FinishingPage, ThePreviewIsDrawnWhenThePageFirstPaintsWithoutTheFocus) {
  CJXPagePreview preview;
  Open();
  context_.preview = &preview;
  SetFocus(nullptr);
  ASSERT_EQ(GetFocus(), nullptr);
  // Invalidating first gives the page something to repaint, and sending the message instead of
  // waiting for the queue finishes the drawing before the next line.
  auto paint = [&] {
    InvalidateRect(page_, nullptr, TRUE);
    SendMessageW(page_, WM_PAINT, 0, 0);
  };
  paint();
  EXPECT_EQ(tab_->previewRecord().portraitControl, C(kPreviewPortrait));
  EXPECT_EQ(tab_->previewRecord().landscapeControl, C(kPreviewLandscape));
  // The portrait sheet's canvas is the one shown, with the paper's black frame.
  ASSERT_TRUE(Visible(kPreviewPortrait));
  EXPECT_FALSE(Visible(kPreviewLandscape));
  HDC dc = GetDC(C(kPreviewPortrait));
  RECT client{};
  GetClientRect(C(kPreviewPortrait), &client);
  // The frame is looked for by counting pure black pixels over the whole canvas; the threshold of
  // 40 keeps a few stray dark pixels from passing as paper.
  int black = 0;
  for (LONG y = 0; y < client.bottom; ++y)
    for (LONG x = 0; x < client.right; ++x) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
  ReleaseDC(C(kPreviewPortrait), dc);
  EXPECT_GT(black, 40) << "no paper drawn";

  // The setting now says landscape while the filled record still says portrait. The paint without
  // focus must leave the record at 1, and the paint with focus on a control must bring it to 2.
  Working().SetU16(F::kOrientation, 2);
  paint();
  EXPECT_EQ(tab_->previewRecord().orientation, 1) << "refilled without the focus";
  SetFocus(C(kPagesPerSheet));
  ASSERT_NE(GetFocus(), nullptr);
  paint();
  EXPECT_EQ(tab_->previewRecord().orientation, 2);
  // The preview is a local that ends with this test, while the page stays open until TearDown, so
  // the context must let go of it here.
  context_.preview = nullptr;
}

}  // namespace

}  // namespace finishing_tab_test
