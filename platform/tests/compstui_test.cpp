// The common property-sheet library: nested page groups and the order in
// which their callbacks hear of the sheet, pages inserted at an index, the
// start page, results travelling to the owning group, and the tree-view
// page's item callback at its moments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../testmodules/restestsheet/restestsheet_ids.h"
#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "win32/compstui.h"
#include "win32/windows.h"

namespace compstui_test {

namespace {

using Log = std::vector<std::string>;
Log* g_log = nullptr;
HMODULE g_module = nullptr;

void Note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

INT_PTR CALLBACK PlainPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

PROPSHEETPAGEW ModulePage(int id) {
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof psp;
  psp.hInstance = g_module;
  psp.pszTemplate = MAKEINTRESOURCEW(id);
  psp.pfnDlgProc = PlainPage;
  return psp;
}

// ---- The item tree ----
OPTPARAM g_resolution[3];
OPTPARAM g_toner[2];
OPTPARAM g_darkness[2];
OPTTYPE g_types[3];
EXTCHKBOX g_ecb;
OPTITEM g_items[4];
COMPROPSHEETUI g_cps;

const char* ReasonName(WORD r) {
  switch (r) {
    case CPSUICB_REASON_SEL_CHANGED: return "SEL_CHANGED";
    case CPSUICB_REASON_ECB_CHANGED: return "ECB_CHANGED";
    case CPSUICB_REASON_APPLYNOW: return "APPLYNOW";
    case CPSUICB_REASON_OPTITEMS_CREATED: return "OPTITEMS_CREATED";
    case CPSUICB_REASON_ITEMS_REVERTED: return "ITEMS_REVERTED";
    case CPSUICB_REASON_SETACTIVE: return "SETACTIVE";
    case CPSUICB_REASON_KILLACTIVE: return "KILLACTIVE";
    default: return "?";
  }
}

LONG CALLBACK ItemCallback(PCPSUICBPARAM p) {
  std::string entry = std::string("cb ") + ReasonName(p->Reason);
  if (p->Reason == CPSUICB_REASON_SEL_CHANGED || p->Reason == CPSUICB_REASON_ECB_CHANGED) {
    entry += " " + platform::ToUtf8(p->pCurItem->pName) + " old=" + std::to_string(p->OldSel) +
             " new=" + std::to_string(p->pCurItem->Sel) + ((p->pCurItem->Flags & OPTIF_CHANGED) ? " changed" : "");
    if (p->Flags & CPSUICBF_ECB_CHECKED) entry += " checked";
  }
  if (p->Reason == CPSUICB_REASON_APPLYNOW) entry += " old=" + std::to_string(p->OldSel);
  EXPECT_EQ(p->UserData, (ULONG_PTR)0x5151);
  EXPECT_EQ(p->pOptItem, g_items);
  EXPECT_EQ(p->cOptItem, 4);
  Note(entry);
  // Toner saving on hides the darkness item.
  if (p->Reason == CPSUICB_REASON_SEL_CHANGED && p->pCurItem == &g_items[2]) {
    if (p->pCurItem->Sel == 1)
      g_items[3].Flags |= OPTIF_HIDE;
    else
      g_items[3].Flags &= ~(DWORD)OPTIF_HIDE;
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  return CPSUICB_ACTION_NONE;
}

void BuildItems() {
  const char16_t* res[3] = {u"300", u"600", u"1200"};
  for (int i = 0; i < 3; ++i) g_resolution[i] = OPTPARAM{sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(res[i]), 0, 0, {}};
  g_resolution[2].Flags = OPTPF_OVERLAY_WARNING_ICON;
  g_toner[0] = OPTPARAM{sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"Off"), 0, 0, {}};
  g_toner[1] = OPTPARAM{sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"On"), 0, 0, {}};
  g_darkness[0] = OPTPARAM{sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"Level"), 0, 0, {}};
  g_darkness[1] = OPTPARAM{sizeof(OPTPARAM), 0, 0, nullptr, 1, 5, {}};
  g_types[0] = OPTTYPE{sizeof(OPTTYPE), TVOT_COMBOBOX, 0, 3, 0, g_resolution, 0, {}, {}};
  g_types[1] = OPTTYPE{sizeof(OPTTYPE), TVOT_2STATES, 0, 2, 0, g_toner, 0, {}, {}};
  g_types[2] = OPTTYPE{sizeof(OPTTYPE), TVOT_TRACKBAR, 0, 2, 0, g_darkness, 0, {}, {}};
  g_ecb = EXTCHKBOX{sizeof(EXTCHKBOX), 0, const_cast<LPWSTR>(u"Lock"), nullptr, nullptr, 0, {}, {}};
  std::memset(g_items, 0, sizeof g_items);
  const char16_t* names[4] = {u"Quality", u"Resolution", u"Toner Save", u"Darkness"};
  for (int i = 0; i < 4; ++i) {
    g_items[i].cbSize = sizeof(OPTITEM);
    g_items[i].Level = i == 0 ? 1 : 2;
    g_items[i].pName = const_cast<LPWSTR>(names[i]);
    g_items[i].pOptType = i == 0 ? nullptr : &g_types[i - 1];
  }
  g_items[1].Flags = OPTIF_CALLBACK;
  g_items[1].Sel = 1;
  g_items[1].pExtChkBox = &g_ecb;
  g_items[2].Flags = OPTIF_CALLBACK;
  g_items[3].Sel = 3;
  g_cps = COMPROPSHEETUI{};
  g_cps.cbSize = sizeof g_cps;
  g_cps.hInstCaller = g_module;
  g_cps.pCallerName = const_cast<LPWSTR>(u"Items");
  g_cps.UserData = 0x5151;
  g_cps.pfnCallBack = ItemCallback;
  g_cps.pOptItem = g_items;
  g_cps.cOptItem = 4;
  g_cps.pDlgPage = CPSUI_PDLGPAGE_TREEVIEWONLY;
}

// ---- The groups ----
struct Handles {
  HANDLE root = nullptr, child = nullptr, grand = nullptr, items = nullptr, layout = nullptr;
  PFNCOMPROPSHEET fn = nullptr;
};
Handles g_h;

std::string NameOf(HANDLE h) {
  if (h == g_h.root) return "root";
  if (h == g_h.child) return "child";
  if (h == g_h.grand) return "grand";
  if (h == g_h.items) return "items";
  if (h == g_h.layout) return "layout";
  return "?";
}

LONG Common(const char* who, PPROPSHEETUI_INFO info, LPARAM lp) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* sr = reinterpret_cast<SETRESULT_INFO*>(lp);
      Note(std::string(who) + " SET_RESULT " + NameOf(sr->hSetResult) + " " + std::to_string(sr->Result));
      info->Result = (ULONG_PTR)sr->Result;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: Note(std::string(who) + " DESTROY " + std::to_string(lp)); return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: Note(std::string(who) + " GET_INFO_HEADER"); return 1;
    default: return -1;
  }
}

LONG CALLBACK Grand(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    g_h.grand = info->hComPropSheet;
    Note("grand INIT " + std::to_string(lp));
    return 1;
  }
  return Common("grand", info, lp);
}

LONG CALLBACK Child(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return Common("child", info, lp);
  g_h.child = info->hComPropSheet;
  Note("child INIT " + std::to_string(lp));
  EXPECT_EQ(info->lParamInit, lp);
  auto fn = info->pfnComPropSheet;
  g_h.items = (HANDLE)fn(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)&g_cps, 0);
  EXPECT_NE(g_h.items, nullptr);
  EXPECT_NE(fn(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, (LPARAM)Grand, 33), 0);
  // Layout goes in front of the item tree, at index 0 of this group.
  PROPSHEETPAGEW layout = ModulePage(IDD_PAGE_LAYOUT);
  INSERTPSUIPAGE_INFO ins{};
  ins.cbSize = sizeof ins;
  ins.Type = PSUIPAGEINSERT_PROPSHEETPAGE;
  ins.Mode = INSPSUIPAGE_MODE_INDEX;
  ins.dwData1 = (ULONG_PTR)&layout;
  ins.dwData2 = 0;
  g_h.layout = (HANDLE)fn(info->hComPropSheet, CPSFUNC_INSERT_PSUIPAGEW, 0, (LPARAM)&ins);
  EXPECT_NE(g_h.layout, nullptr);
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0), 2);
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, (LPARAM)g_h.items, SSP_TVPAGE), 1);
  return 1;
}

LONG CALLBACK Root(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
    auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
    hdr->pTitle = const_cast<LPWSTR>(u"Queue Preferences");
    hdr->Flags = PSUIHDRF_EXACT_PTITLE | PSUIHDRF_NOAPPLYNOW;
    return Common("root", info, lp);
  }
  if (info->Reason != PROPSHEETUI_REASON_INIT) return Common("root", info, lp);
  g_h.root = info->hComPropSheet;
  g_h.fn = info->pfnComPropSheet;
  EXPECT_EQ(info->Version, PROPSHEETUI_INFO_VERSION);
  Note("root INIT " + std::to_string(lp));
  auto fn = info->pfnComPropSheet;
  PROPSHEETPAGEW general = ModulePage(IDD_PAGE_GENERAL);
  EXPECT_NE(fn(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&general, 0), 0);
  EXPECT_NE(fn(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, (LPARAM)Child, 22), 0);
  PROPSHEETPAGEW advanced = ModulePage(IDD_PAGE_ADVANCED);
  EXPECT_NE(fn(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&advanced, 0), 0);
  // A function the library leaves out answers 0.
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_SET_DMPUB_HIDEBITS, 0, 0), 0);
  return 1;
}

class CommonSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    g_module = LoadLibraryW(u"restestsheet.dll");
    ASSERT_NE(g_module, nullptr);
    g_log = &log_;
    g_h = Handles{};
    BuildItems();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    g_log = nullptr;
    FreeLibrary(g_module);
  }
  tovtest::TempRoot root_;
  Log log_;
};

HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

TEST_F(CommonSheet, NestedGroupsMakeOneSheetAndHearOfItInOrder) {
  std::vector<std::u16string> titles;
  std::u16string caption;
  bool applyShown = true;
  Log atStart;
  POPTITEM darknessBefore = nullptr, darknessAfter = nullptr;
  UINT resolutionOverlay = 0;
  platform::SetModalDialogHook([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    char16_t text[64] = {};
    GetWindowTextW(sheet, text, 64);
    caption = text;
    applyShown = IsWindowVisible(GetDlgItem(sheet, ID_APPLY_NOW));
    atStart = log_;
    log_.clear();
    HWND page = CurrentPage(sheet);
    ASSERT_EQ(page, platform::SheetPageByTitle(sheet, u"Items"));
    HWND tree = GetDlgItem(page, platform::kTreePageTree);
    resolutionOverlay = 0;
    // The chosen option of Resolution is constrained: the item carries the warning.
    EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Resolution", 2));
    resolutionOverlay = (UINT)SendMessageW(tree, TVM_GETITEMSTATE,
                                           (WPARAM)platform::FindTreeItemByName(tree, u"Quality/Resolution"), 0x0F00);
    darknessBefore = platform::TreePageItem(page, u"Darkness");
    EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Toner Save", 1));
    darknessAfter = platform::TreePageItem(page, u"Darkness");
    // Darkness is hidden now: there is nothing to choose.
    EXPECT_FALSE(platform::UserChooseTreeOption(page, u"Darkness", 4));
    EXPECT_TRUE(platform::UserPressTreeExtended(page, u"Resolution"));
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDOK));
  });
  DWORD result = 77;
  LONG r = CommonPropertySheetUIW(nullptr, Root, 11, &result);
  EXPECT_EQ(r, CPSUI_OK);
  EXPECT_EQ(atStart, (Log{"root INIT 11", "child INIT 22", "grand INIT 33", "root GET_INFO_HEADER",
                          "cb OPTITEMS_CREATED", "cb SETACTIVE"}));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"General", u"Layout", u"Items", u"Advanced"}));
  EXPECT_EQ(caption, u"Queue Preferences");
  EXPECT_FALSE(applyShown);
  EXPECT_EQ(resolutionOverlay, 0x0100u);
  EXPECT_EQ(darknessBefore, &g_items[3]);
  EXPECT_EQ(darknessAfter, nullptr);
  EXPECT_EQ(log_, (Log{"cb SEL_CHANGED Resolution old=1 new=2 changed",
                       "cb SEL_CHANGED Toner Save old=0 new=1 changed",
                       "cb ECB_CHANGED Resolution old=2 new=2 changed checked",
                       "cb KILLACTIVE",
                       "cb APPLYNOW old=-1",
                       "child SET_RESULT items 1",
                       "root SET_RESULT items 1",
                       "grand DESTROY 1",
                       "child DESTROY 1",
                       "root DESTROY 1"}));
  EXPECT_EQ(g_items[1].Sel, 2);
  EXPECT_EQ(g_items[2].Sel, 1);
  EXPECT_TRUE(g_items[1].Flags & OPTIF_ECB_CHECKED);
  // The changed answer made the page re-read the items and clear their marks.
  EXPECT_FALSE(g_items[2].Flags & OPTIF_CHANGED);
  EXPECT_EQ(result, 1u);
}

// The same choices made by the scripted user: the sheet rule names the tree
// page's items and their options, as a person reads them.
TEST_F(CommonSheet, AScriptChoosesOptionsOnTheTreePage) {
  std::string error;
  auto script = platform::ui::UserScript::Parse(
      "sheet caption=\"Queue Preferences\" : option \"Resolution\" 2; option \"Toner Save\" 1; "
      "option \"Darkness\" 4; extended \"Resolution\"; click IDOK\n",
      &error);
  ASSERT_TRUE(script) << error;
  platform::ui::ClearJournal();
  platform::ui::SetScript(std::move(*script));
  DWORD result = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, Root, 11, &result), CPSUI_OK);
  EXPECT_EQ(g_items[1].Sel, 2);
  EXPECT_EQ(g_items[2].Sel, 1);
  EXPECT_EQ(g_items[3].Sel, 3) << "a hidden item takes no choice";
  EXPECT_TRUE(g_items[1].Flags & OPTIF_ECB_CHECKED);
  EXPECT_EQ(result, 1u);
  const auto journal = platform::ui::Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].by, "script");
  EXPECT_EQ(journal[0].notes,
            (std::vector<std::string>{"refused option \"Darkness\": no such item, or it takes no such choice"}));
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
}

LONG CALLBACK StartByHandle(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return Common("root", info, lp);
  auto fn = info->pfnComPropSheet;
  PROPSHEETPAGEW general = ModulePage(IDD_PAGE_GENERAL), layout = ModulePage(IDD_PAGE_LAYOUT);
  fn(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&general, 0);
  LONG_PTR second = fn(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, (LPARAM)&layout, 0);
  g_h.layout = (HANDLE)second;
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, second, 0), 1);
  // No tree-view page in this sheet.
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, 0, SSP_TVPAGE), 0);
  EXPECT_EQ(fn((HANDLE)0x1234, CPSFUNC_GET_PAGECOUNT, 0, 0), 0);
  // A result for a handle nobody knows is refused; one for a page reaches its owner.
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_SET_RESULT, 0x4321, CPSUI_OK), -1);
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_SET_RESULT, second, CPSUI_OK), 1);
  return 1;
}

TEST_F(CommonSheet, AStartPageByHandleAndASheetNobodyAnswersIsCancelled) {
  std::u16string current;
  platform::SetModalDialogHook([&](HWND sheet) {
    HWND tab = PropSheet_GetTabControl(sheet);
    current = platform::SheetPageTitles(sheet)[(size_t)SendMessageW(tab, TCM_GETCURSEL, 0, 0)];
  });
  DWORD result = 5;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, StartByHandle, 0, &result), CPSUI_CANCEL);
  EXPECT_EQ(current, u"Layout");
  // The result set while the sheet was built stays the root's.
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(log_, (Log{"root SET_RESULT layout 1", "root GET_INFO_HEADER", "root DESTROY 0"}));
}

LONG CALLBACK Failing(PPROPSHEETUI_INFO info, LPARAM) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) Note("failing INIT");
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) Note("failing DESTROY");
  return -1;
}

LONG CALLBACK KeepsOnlyGoodGroups(PPROPSHEETUI_INFO info, LPARAM lp) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return Common("root", info, lp);
  auto fn = info->pfnComPropSheet;
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, (LPARAM)Failing, 0), 0);
  EXPECT_EQ(fn(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, 0, 0), 0);
  EXPECT_NE(fn(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, (LPARAM)&g_cps, 0), 0);
  return 1;
}

TEST_F(CommonSheet, GroupsThatFailAreLeftOutAndARootThatFailsMakesNoSheet) {
  EXPECT_LT(CommonPropertySheetUIW(nullptr, Failing, 0, nullptr), 0);
  EXPECT_EQ(log_, (Log{"failing INIT"}));
  log_.clear();
  std::vector<std::u16string> titles;
  platform::SetModalDialogHook([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    HWND page = CurrentPage(sheet);
    // Undo puts every item back as the page found it and tells the callback.
    EXPECT_TRUE(platform::UserChooseTreeOption(page, u"Resolution", 0));
    log_.clear();
    SendMessageW(GetDlgItem(page, platform::kTreePageUndo), BM_CLICK, 0, 0);
    EXPECT_EQ(g_items[1].Sel, 1);
    // A disabled item takes no choice.
    g_items[2].Flags |= OPTIF_DISABLED;
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(platform::kTreePageUndo, BN_CLICKED),
                 (LPARAM)GetDlgItem(page, platform::kTreePageUndo));
    EXPECT_FALSE(platform::UserChooseTreeOption(page, u"Toner Save", 1));
    log_.push_back("person cancels");
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, KeepsOnlyGoodGroups, 0, nullptr), CPSUI_CANCEL);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Items"}));
  EXPECT_EQ(log_, (Log{"cb ITEMS_REVERTED", "cb ITEMS_REVERTED", "person cancels", "root DESTROY 0"}));
  EXPECT_EQ(g_items[2].Sel, 0);
}

}  // namespace

}  // namespace compstui_test
