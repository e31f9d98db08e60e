// The scripted user in a property sheet: a sheet rule that goes to pages by
// their titles and works the common controls on them (list rows and their
// check boxes, tree items by name, up-down arrows, tabs, a ComboBoxEx, a
// tooltip read by hovering), page rules that play when their page comes up,
// and the same controls in the window-tree dump and the rendered picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../testmodules/restestsheet/restestsheet_ids.h"
#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "png_reader.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/commctrl.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace {

// What the controls page reads from its controls when it is applied.
struct Applied {
  // The value -1 stands both for "not read yet" and for LVM_GETNEXTITEM's answer when no row is
  // selected, so read it together with applied.
  int listSelected = -1;
  // One entry per row in row order: 0 for a clear box, 1 for a checked one.
  std::vector<int> listChecks;
  std::u16string treeSelected;
  int treeDuplexChecked = -1;
  int updown = -1;
  std::u16string buddyText;
  int tab = -1;
  int combo = -1;
  // Filled by LayoutPage when it is applied; the fields above it come from ReadControls on the
  // other page.
  int layoutCheck = -1;
  // Set at the start of ReadControls, so false means that the controls page got no PSN_APPLY, as
  // after a cancel.
  bool applied = false;
};
// The page procedures are plain callbacks with no fixture at hand, so the result reaches the test
// through this pointer. It is set from SetUp to TearDown, and both procedures check it for null.
Applied* g_applied = nullptr;
// Made by FillControls and destroyed by ControlsPage on WM_DESTROY, which also resets it for the
// next sheet.
HWND g_tip = nullptr;

// Appends below the siblings already there and returns the handle, which the caller passes back as
// parent to build the next level. The const_cast is needed because TVITEMW also serves for reading
// text and so declares its pointer writable.
HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const char16_t* text) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPWSTR>(text);
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Sets the starting state that the scripts and the dump test count on: row order, tree names,
// position 3, progress 40, tab and tray names. A change here has to be carried into those
// expectations.
void FillControls(HWND page) {
  HWND list = GetDlgItem(page, IDC_CTL_LIST);
  // The first argument is the mask and the second the value, so the check box style is turned on
  // without touching other extended styles.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  const char16_t* columns[2] = {u"Name", u"Size"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 90;
    col.pszText = const_cast<LPWSTR>(columns[c]);
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
  }
  const char16_t* rows[3][2] = {{u"Alpha", u"A4"}, {u"Beta", u"A5"}, {u"Gamma", u"Letter"}};
  for (int r = 0; r < 3; ++r) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = r;
    it.pszText = const_cast<LPWSTR>(rows[r][0]);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    // The same structure now serves for the second column. The row itself had to be inserted with
    // iSubItem 0 first, because LVM_INSERTITEMW makes rows and LVM_SETITEMTEXTW fills their
    // further cells.
    it.iSubItem = 1;
    it.pszText = const_cast<LPWSTR>(rows[r][1]);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&it));
  }
  HWND tree = GetDlgItem(page, IDC_CTL_TREE);
  HTREEITEM paper = AddTreeItem(tree, TVI_ROOT, u"Paper");
  AddTreeItem(tree, paper, u"A4");
  AddTreeItem(tree, paper, u"Letter");
  AddTreeItem(tree, TVI_ROOT, u"Duplex");
  // Expanding has to wait until the children are in, as an item without children has nothing to
  // expand. The dump test expects both children listed under an open "Paper".
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
  HWND updown = GetDlgItem(page, IDC_CTL_UPDOWN);
  // The buddy is attached before the position is set, so that setting 3 below also writes "3" into
  // the edit.
  SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_CTL_EDIT)), 0);
  SendMessageW(updown, UDM_SETRANGE32, 0, 10);
  SendMessageW(updown, UDM_SETPOS32, 0, 3);
  HWND progress = GetDlgItem(page, IDC_CTL_PROGRESS);
  SendMessageW(progress, PBM_SETRANGE32, 0, 100);
  // With the range 0 to 100 this fills 40 % of the bar, which the picture test checks by sampling
  // one point on either side of that mark.
  SendMessageW(progress, PBM_SETPOS, 40, 0);
  HWND tab = GetDlgItem(page, IDC_CTL_TAB);
  const char16_t* tabs[2] = {u"First", u"Second"};
  for (int t = 0; t < 2; ++t) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(tabs[t]);
    SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(&it));
  }
  HWND combo = GetDlgItem(page, IDC_CTL_COMBOEX);
  const char16_t* trays[2] = {u"Tray 1", u"Tray 2"};
  for (int t = 0; t < 2; ++t) {
    COMBOBOXEXITEMW it{};
    it.mask = CBEIF_TEXT | CBEIF_IMAGE;
    it.iItem = t;
    // Gives the two entries the image indexes 4 and 5. They differ from the item indexes 0 and 1,
    // so the dump shows that it prints the image and not the row.
    it.iImage = t + 4;
    it.pszText = const_cast<LPWSTR>(trays[t]);
    SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  // A ComboBoxEx wraps an ordinary combo box. The selection is set on that inner control, and
  // ReadControls asks the same inner control for it.
  SendMessageW(reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETCOMBOCONTROL, 0, 0)), CB_SETCURSEL, 0, 0);
  g_tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, page, nullptr, nullptr,
                          nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // With this flag uId holds a window handle, so the tool is the whole list window and needs no
  // rectangle.
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = page;
  tool.uId = reinterpret_cast<UINT_PTR>(list);
  tool.lpszText = const_cast<LPWSTR>(u"Pick the media");
  SendMessageW(g_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Runs while the page handles PSN_APPLY, when the windows still exist; once the sheet has closed
// there would be nothing left to ask.
void ReadControls(HWND page) {
  Applied& a = *g_applied;
  a.applied = true;
  HWND list = GetDlgItem(page, IDC_CTL_LIST);
  // Starting from -1 puts row 0 into the search as well; the answer is the first selected row, or
  // -1.
  a.listSelected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  a.listChecks.clear();
  // The state image index sits in bits 12 to 15, where 1 is a clear box and 2 a checked one. A
  // checked row gives 0x2000, shifted to 2, less one is 1. The count 3 matches the rows
  // FillControls adds.
  for (int r = 0; r < 3; ++r)
    a.listChecks.push_back(
        static_cast<int>((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_STATEIMAGEMASK) >> 12)) - 1);
  HWND tree = GetDlgItem(page, IDC_CTL_TREE);
  HTREEITEM sel = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  char16_t text[64] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = sel;
  tv.pszText = text;
  tv.cchTextMax = 64;
  // With no selected item the buffer stays zeroed, and treeSelected becomes an empty string.
  if (sel) SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  a.treeSelected = text;
  // The item is looked up by name because FillControls does not keep its handle. Its check is
  // decoded from the state image in the same way as the list rows.
  HTREEITEM duplex = platform::FindTreeItemByName(tree, u"Duplex");
  a.treeDuplexChecked =
      static_cast<int>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(duplex), TVIS_STATEIMAGEMASK) >> 12) - 1;
  a.updown = static_cast<int>(SendMessageW(GetDlgItem(page, IDC_CTL_UPDOWN), UDM_GETPOS32, 0, 0));
  char16_t buddy[16] = {};
  // Read apart from the position above, so the test can tell that the edit's text followed the
  // arrows and not just the control's own number.
  GetDlgItemTextW(page, IDC_CTL_EDIT, buddy, 16);
  a.buddyText = buddy;
  a.tab = static_cast<int>(SendMessageW(GetDlgItem(page, IDC_CTL_TAB), TCM_GETCURSEL, 0, 0));
  HWND combo = GetDlgItem(page, IDC_CTL_COMBOEX);
  a.combo = static_cast<int>(
      SendMessageW(reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETCOMBOCONTROL, 0, 0)), CB_GETCURSEL, 0, 0));
}

INT_PTR CALLBACK ControlsPage(HWND dlg, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    FillControls(dlg);
    return TRUE;
  }
  // The message is tested first, since lParam points to an NMHDR for WM_NOTIFY but means something
  // else in other messages.
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    if (g_applied) ReadControls(dlg);
    // A dialog procedure's return value says just that the message was handled. The answer to the
    // notification goes through DWLP_MSGRESULT and has to be set before returning TRUE;
    // PSNRET_NOERROR lets the apply go through.
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  // The tooltip is created anew with each controls page, so it goes away with its page, and
  // clearing the handle keeps a second WM_DESTROY from destroying it twice.
  if (m == WM_DESTROY && g_tip) {
    DestroyWindow(g_tip);
    g_tip = nullptr;
  }
  return FALSE;
}

INT_PTR CALLBACK LayoutPage(HWND dlg, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    // A checked button reads as 1 (BST_CHECKED), the value the first test expects after the page
    // rule's "check 1102 1".
    if (g_applied) g_applied->layoutCheck = static_cast<int>(IsDlgButtonChecked(dlg, IDC_PAGE_CHECK));
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

// Holds what a scripted sheet needs: the DLL with the page templates, the result record and a
// temporary folder. A test sets a script or a hook, calls Run, then compares applied_ and the
// journal.
class SheetScript : public tovtest::UiTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestsheet.dll");
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // module_ before freeing it.
    ASSERT_NE(module_, nullptr);
    g_applied = &applied_;
    // The journal of this test alone, whatever ran before it in the process.
    platform::ui::ClearJournal();
  }
  void TearDown() override {
    // A hook may capture the test's local variables by reference, and these are gone once the body
    // has ended, so it is removed before anything else.
    platform::SetModalDialogHook(nullptr);
    g_applied = nullptr;
    if (module_) FreeLibrary(module_);
    tovtest::UiTest::TearDown();
  }
  // Shows the sheet modally and returns when it has closed: 1 after OK, 0 after a cancel. The
  // script or the hook has to end it from inside this call.
  INT_PTR Run() {
    HPROPSHEETPAGE pages[2];
    // Runs in step with procs below: the index ties a template to its procedure and also fixes the
    // tab order, Layout first.
    const int ids[2] = {IDD_PAGE_LAYOUT, IDD_PAGE_CONTROLS};
    DLGPROC procs[2] = {LayoutPage, ControlsPage};
    for (int i = 0; i < 2; ++i) {
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      // The template comes from the resource DLL while the procedure is in this program, so the
      // DLL must stay loaded for as long as the sheet is up.
      psp.hInstance = module_;
      psp.pszTemplate = MAKEINTRESOURCEW(ids[i]);
      psp.pfnDlgProc = procs[i];
      pages[i] = CreatePropertySheetPageW(&psp);
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.hInstance = module_;
    h.pszCaption = u"Card Queue";
    h.nPages = 2;
    // No PSH_PROPSHEETPAGE flag is set in dwFlags, so the sheet reads this as an array of page
    // handles and not of PROPSHEETPAGEW structures.
    h.phpage = pages;
    return PropertySheetW(&h);
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  // The framework builds a new fixture for each test, so this starts from its defaults; a test
  // that calls Run twice must reset it by itself.
  Applied applied_;
};

TEST_F(SheetScript, ASheetRuleWorksTheControlsOfItsPagesAndAPageRulePlaysWhenItsPageComesUp) {
  Script(R"(
sheet caption~"Card Queue" : page "Controls"; listitem 1201 "Beta"; checkitem 1201 2 1; treeitem 1202 "Paper/Letter"; checkitem 1202 "Duplex" 1; updown 1204 up; updown 1204 up; tab 1206 "Second"; select 1207 "Tray 2"; hover 1201; page "Layout"; click IDOK
page caption="Layout" : check 1102 1
page caption="Nowhere" : click IDCANCEL
)");
  EXPECT_EQ(Run(), 1);
  ASSERT_TRUE(applied_.applied);
  // "Beta" is the second row, so its index is 1.
  EXPECT_EQ(applied_.listSelected, 1);
  // "checkitem 1201 2 1" names row index 2 and the state 1, so the third entry alone turns;
  // selecting "Beta" did not check it.
  EXPECT_EQ(applied_.listChecks, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(applied_.treeSelected, u"Letter");
  EXPECT_EQ(applied_.treeDuplexChecked, 1);
  // Position 3 from FillControls and two steps up make 5.
  EXPECT_EQ(applied_.updown, 5);
  EXPECT_EQ(applied_.buddyText, u"5");
  EXPECT_EQ(applied_.tab, 1);
  EXPECT_EQ(applied_.combo, 1);
  // This check was made by the page rule, not the sheet rule, so it proves that both kinds of rule
  // played in one run.
  EXPECT_EQ(applied_.layoutCheck, 1);
  // The journal: the page rule's page, then the sheet with the tip that was
  // read; the rule for a page that never came up stays unused.
  const auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].kind, platform::ui::Kind::Page);
  EXPECT_EQ(journal[0].caption, u"Layout");
  EXPECT_EQ(journal[0].by, "script");
  EXPECT_EQ(journal[1].kind, platform::ui::Kind::Sheet);
  EXPECT_EQ(journal[1].by, "script");
  EXPECT_EQ(journal[1].answer, 1);
  ASSERT_EQ(journal[1].notes.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(journal[1].notes[0], "hover 1201 reads \"Pick the media\"");
}

// The sheet opens on Layout and "Missing" cannot be reached, so control 1202 is first refused as
// absent. After "page Controls" the same id is found and the refusal is about the item "Envelope".
// Row 7 lies beyond rows 0 to 2, and 1203 is the buddy edit, not the arrows.
TEST_F(SheetScript, ActionsOnWhatIsNotThereAreRefusedAndNoted) {
  Script(R"(
sheet caption~"Card Queue" : page "Missing"; treeitem 1202 "Paper"; page "Controls"; treeitem 1202 "Envelope"; listitem 1201 7; tab 1206 "Third"; updown 1203 up; option "Resolution" 2; click IDCANCEL
)");
  // The closing "click IDCANCEL" still plays after seven refusals, which shows that a refusal does
  // not end the rule by default.
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(applied_.applied);
  const auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].notes,
            (std::vector<std::string>{"refused page \"Missing\": no such page, or it would not go",
                                      "refused treeitem 1202: no such control",
                                      "refused treeitem 1202: no item \"Envelope\"",
                                      "refused listitem 1201: no such row",
                                      "refused tab 1206: no such tab, or the change was refused",
                                      "refused updown 1203: not an up-down control",
                                      "refused option \"Resolution\": no such item, or it takes no such choice"}));
  // Each one is a step the script could not carry out, by its rule's line;
  // the rule went on with its next action.
  std::vector<std::string> failed;
  for (const std::string& note : journal[0].notes) failed.push_back("line 2: " + note);
  EXPECT_EQ(platform::ui::FailedSteps(), failed);
}

// Where a failed step stops the script, the sheet is left as a cancel: what
// the steps before it changed is not applied, and no later action of the
// sheet's rules plays (its OK is not pressed). A new script starts with no
// failed steps.
TEST_F(SheetScript, AFailedStepCanStopTheScriptAndCancelTheSheet) {
  struct Case {
    const char* name;
    const char* script;
    const char* failed;
    size_t entries;  // the journal's: a page rule that played has its own
  } cases[] = {
      {"the sheet rule's step",
       "sheet caption~\"Card Queue\" : page \"Controls\"; listitem 1201 \"Beta\"; tab 1206 \"Third\"; "
       "page \"Layout\"; click IDOK\n",
       "line 1: refused tab 1206: no such tab, or the change was refused", 1},
      {"a page rule's step",
       "sheet caption~\"Card Queue\" : page \"Controls\"; listitem 1201 \"Beta\"; click IDOK\n"
       "page caption=\"Controls\" : click 4321\n",
       "line 2: refused click 4321: no such control", 2},
  };
  // Both cases run in one fixture, so the journal and applied_ are cleared by hand; otherwise the
  // second case would see the first one's entries.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ui::ClearJournal();
    applied_ = Applied{};
    Script(c.script);
    platform::ui::SetStopAtFailedStep(true);
    EXPECT_EQ(Run(), 0);
    // "Beta" was already selected when the step failed, yet nothing was recorded, because a
    // cancelled sheet sends its pages no PSN_APPLY.
    EXPECT_FALSE(applied_.applied);
    EXPECT_EQ(platform::ui::FailedSteps(), std::vector<std::string>{c.failed});
    const auto journal = platform::ui::Journal();
    ASSERT_EQ(journal.size(), c.entries) << platform::ui::JournalText();
    // The sheet's entry comes last in both cases, after the page rule's own entry where there is
    // one, so back() finds it whatever the count.
    EXPECT_EQ(journal.back().kind, platform::ui::Kind::Sheet);
    EXPECT_EQ(journal.back().answer, 0);
    EXPECT_EQ(journal.back().notes, std::vector<std::string>{std::string(c.failed).substr(8)});
  }
  // No sheet is opened here: setting the script is by itself enough to empty the list of failed
  // steps.
  Script("sheet : click IDCANCEL\n");
  EXPECT_TRUE(platform::ui::FailedSteps().empty());
  platform::ui::SetStopAtFailedStep(false);
}

// Needs neither the fixture nor a window, as it goes no further than the parser. The ids are
// arbitrary, since no control is looked up.
TEST(SheetScriptParse, TheNewActionsTakeTheirArguments) {
  struct Case {
    const char* line;
    const char* error;  // nullptr: parses
  } cases[] = {
      {"sheet : page \"Paper\"; option \"Copies\" 3; extended \"Copies\"", nullptr},
      {"sheet : treeitem 1500 \"Paper/A4\"; listitem 1 0; listitem 1 \"Alpha\"; tab 3 1; updown 4 down", nullptr},
      {"page caption=\"Paper\" : checkitem 1 \"Alpha\" 1; checkitem 2 0 0", nullptr},
      {"sheet : updown 4 sideways", "line 1: 'updown' takes up or down"},
      {"sheet : checkitem 1 2 5", "line 1: 'checkitem' needs 0 or 1"},
      {"sheet : option \"Copies\" many", "line 1: 'option' needs the option's number"},
      {"sheet : treeitem \"Paper\"", "line 1: 'treeitem' takes 2 argument(s)"},
      {"dialog : waitfor 1030 \"Floor 0\"; waitfor IDOK \"OK\" 500", nullptr},
      {"dialog : waitfor 1030", "line 1: 'waitfor' takes a control id, a text and the milliseconds at most"},
      {"dialog : waitfor 1030 \"Floor 0\" soon", "line 1: 'waitfor' needs milliseconds"},
      {"dialog : waitfor list \"Floor 0\"", "line 1: 'waitfor' needs a control id"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto script = platform::ui::UserScript::Parse(c.line, &error);
    // Success is judged by the returned value; the message is compared just for the lines that
    // must fail.
    EXPECT_EQ(script.has_value(), c.error == nullptr) << c.line;
    if (c.error) {
      EXPECT_EQ(error, c.error) << c.line;
    }
  }
}

}  // namespace

namespace {

// Works through the modal hook in place of a script: the hook prepares the page, takes the dump,
// the picture and two rectangles, then cancels. The checks follow after Run, on these copies.
TEST_F(SheetScript, TheDumpAndThePictureShowTheCommonControls) {
  std::string dump;
  const std::filesystem::path png = root_.path() + "/sheet.png";
  bool rendered = false;
  // Filled inside the hook, because the control windows no longer exist when Run returns.
  RECT progress{}, list{};
  HWND sheetSeen = nullptr;
  platform::SetModalDialogHook([&](HWND sheet) {
    sheetSeen = sheet;
    ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Controls"));
    HWND page = platform::SheetPageByTitle(sheet, u"Controls");
    SendMessageW(GetDlgItem(page, IDC_CTL_LIST), LVM_SETITEMSTATE, 1, 0);
    LVITEMW sel{};
    // Mask and value are both the selection bit, so the row's check box keeps its state; the dump
    // shows "Beta" selected with an empty box.
    sel.stateMask = sel.state = LVIS_SELECTED;
    SendMessageW(GetDlgItem(page, IDC_CTL_LIST), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
    dump = platform::ui::DumpWindowTree(sheet);
    rendered = platform::ui::RenderToPng(sheet, png);
    for (auto [id, rect] : {std::pair{IDC_CTL_PROGRESS, &progress}, std::pair{IDC_CTL_LIST, &list}}) {
      GetWindowRect(GetDlgItem(page, id), rect);
      // GetWindowRect gives screen coordinates. A null source window means the screen, and the
      // count 2 treats the rectangle as two points, so the result is relative to the sheet's
      // client area.
      MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(rect), 2);
    }
    // Ends the modal loop. It comes last because the dump, the picture and the rectangles need
    // live windows.
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(Run(), 0);
  // Each control's line carries what a person reads off it.
  for (const char* line : {
           "SysTabControl32 id=12320 \"\" ", "tabs=[\"Layout\",\"Controls\"*] sel=1",
           "columns=[\"Name\":90,\"Size\":90] rows=[[ ](\"Alpha\"|\"A4\"),[ ](\"Beta\"|\"A5\")*,"
           "[ ](\"Gamma\"|\"Letter\")] count=3",
           "SysHeader32 id=0",
           "items=[[ ]\"Paper\"+,>[ ]\"A4\",>[ ]\"Letter\",[ ]\"Duplex\"] count=4",
           "msctls_updown32 id=1204 \"\" style=0x50000006 ", "pos=3 range=0..10 buddy=1203",
           "msctls_progress32 id=1205", "pos=40 range=0..100",
           "tabs=[\"First\"*,\"Second\"] sel=0",
           "ComboBoxEx32 id=1207", "images=[4,5]",
           "items=[\"Tray 1\",\"Tray 2\"] sel=0",
           "  tooltips_class32 \"\"", "tools=[1201:\"Pick the media\"]"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

  // The picture: under the 20-pixel caption band, the progress bar filled
  // to 40 %, the selected row in the highlight colour, check boxes drawn.
  ASSERT_TRUE(rendered);
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(png.string(), &picture));
  // The rectangles count from the client area while the picture begins with the caption band, so
  // each y is moved down by this much.
  const int top = 20;
  const int midY = (progress.top + progress.bottom) / 2 + top;
  const int width = progress.right - progress.left;
  // One fifth of the width is 20 %, inside the 40 % fill; the next sample at four fifths is 80 %,
  // well outside it.
  EXPECT_EQ(picture.At(progress.left + width / 5, midY), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(picture.At(progress.left + width * 4 / 5, midY), GetSysColor(COLOR_3DFACE));
  // Rows start below the header; the second row is selected.
  bool highlighted = false;
  // Walks down one column of pixels through the whole list, so the test need not know the header's
  // or a row's height.
  for (int y = list.top + top; y < list.bottom + top; ++y)
    highlighted = highlighted || picture.At(list.left + 60, y) == GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_TRUE(highlighted);
  // Four pixels above the lower edge lies below the last of the three rows, where the plain
  // background must show.
  EXPECT_EQ(picture.At(list.left + 60, list.bottom + top - 4), GetSysColor(COLOR_WINDOW));
}

}  // namespace
