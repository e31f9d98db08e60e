// Property sheets as a person meets them: three pages from a module's
// templates, made when first shown, the order of the page notifications on a
// tab change, OK, Apply and Cancel, and the answers with which a page keeps
// the sheet where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../testmodules/restestsheet/restestsheet_ids.h"
#include "platform/sheet_test.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "win32/commctrl.h"
#include "win32/prsht.h"
#include "win32/windows.h"

namespace user_propsheet_test {

namespace {

// How one page behaves, handed to it as the page record's lParam.
struct PageBehaviour {
  std::string name;
  LRESULT killActive = 0;   // non-zero keeps the page current
  LRESULT apply = PSNRET_NOERROR;
  LRESULT queryCancel = 0;  // non-zero keeps the sheet open
  LRESULT setActive = 0;
  int inits = 0;
};

std::vector<std::string>* g_log = nullptr;

const char* CodeName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
    case PSN_HELP: return "HELP";
    default: return "?";
  }
}

INT_PTR CALLBACK PageProc(HWND dlg, UINT m, WPARAM, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
    auto* b = reinterpret_cast<PageBehaviour*>(psp->lParam);
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)b);
    ++b->inits;
    if (g_log) g_log->push_back(b->name + " INIT");
    return TRUE;
  }
  auto* b = reinterpret_cast<PageBehaviour*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (!b || m != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
  std::string entry = b->name + " " + CodeName(n->hdr.code);
  if (n->hdr.code == PSN_APPLY || n->hdr.code == PSN_RESET) entry += n->lParam ? "(1)" : "(0)";
  if (g_log) g_log->push_back(entry);
  LRESULT answer = 0;
  switch (n->hdr.code) {
    case PSN_KILLACTIVE: answer = b->killActive; break;
    case PSN_APPLY: answer = b->apply; break;
    case PSN_QUERYCANCEL: answer = b->queryCancel; break;
    case PSN_SETACTIVE: answer = b->setActive; break;
    default: break;
  }
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, answer);
  return TRUE;
}

class PropertySheet : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestsheet.dll");
    ASSERT_NE(module_, nullptr);
    g_log = &log_;
    pages_[0].name = "General";
    pages_[1].name = "Layout";
    pages_[2].name = "Advanced";
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    g_log = nullptr;
    if (module_) FreeLibrary(module_);
  }
  // A sheet of the three pages, shown modal, with the hook playing the person.
  INT_PTR Run(std::function<void(HWND)> person, DWORD flags = 0, UINT start = 0) {
    HPROPSHEETPAGE handles[3];
    const int ids[3] = {IDD_PAGE_GENERAL, IDD_PAGE_LAYOUT, IDD_PAGE_ADVANCED};
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.hInstance = module_;
      psp.pszTemplate = MAKEINTRESOURCEW(ids[i]);
      psp.pfnDlgProc = PageProc;
      psp.lParam = (LPARAM)&pages_[i];
      handles[i] = CreatePropertySheetPageW(&psp);
      EXPECT_NE(handles[i], nullptr);
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = flags;
    h.hInstance = module_;
    h.pszCaption = MAKEINTRESOURCEW(IDS_SHEET_CAPTION);
    h.nPages = 3;
    h.nStartPage = start;
    h.phpage = handles;
    platform::SetModalDialogHook([&](HWND sheet) {
      sheet_ = sheet;
      if (person) person(sheet);
    });
    return PropertySheetW(&h);
  }
  int Current(HWND sheet) {
    return (int)SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETCURSEL, 0, 0);
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  PageBehaviour pages_[3];
  std::vector<std::string> log_;
  HWND sheet_ = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(PropertySheet, PagesAreMadeOnFirstShowAndARefusedKillActiveKeepsThePage) {
  std::vector<std::u16string> titles;
  std::u16string caption;
  bool advancedIsChild = false;
  INT_PTR r = Run([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    char16_t text[64] = {};
    GetWindowTextW(sheet, text, 64);
    caption = text;
    EXPECT_EQ(log_, (Log{"General INIT", "General SETACTIVE"}));
    EXPECT_EQ(platform::SheetPageByTitle(sheet, u"Layout"), nullptr);
    log_.clear();
    EXPECT_TRUE(platform::UserChooseSheetPage(sheet, u"layout"));
    EXPECT_EQ(log_, (Log{"General KILLACTIVE", "Layout INIT", "Layout SETACTIVE"}));
    HWND layout = platform::SheetPageByTitle(sheet, u"Layout");
    EXPECT_TRUE(IsWindowVisible(layout));
    EXPECT_FALSE(IsWindowVisible(platform::SheetPageByTitle(sheet, u"General")));
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), layout);
    // Layout will not be left: Advanced is never made, Layout stays current.
    pages_[1].killActive = TRUE;
    log_.clear();
    EXPECT_FALSE(platform::UserChooseSheetPage(sheet, u"Advanced"));
    EXPECT_EQ(log_, (Log{"Layout KILLACTIVE"}));
    EXPECT_EQ(Current(sheet), 1);
    EXPECT_EQ(pages_[2].inits, 0);
    pages_[1].killActive = FALSE;
    // Back to a page made before: no second WM_INITDIALOG.
    log_.clear();
    EXPECT_TRUE(platform::UserChooseSheetPage(sheet, u"General"));
    EXPECT_EQ(log_, (Log{"Layout KILLACTIVE", "General SETACTIVE"}));
    EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 2));
    HWND advanced = platform::SheetPageByTitle(sheet, u"Advanced");
    advancedIsChild = (GetWindowLongW(advanced, GWL_STYLE) & WS_CHILD) && GetParent(advanced) == sheet;
    EXPECT_FALSE(platform::UserChooseSheetPage(sheet, u"Nowhere"));
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDCANCEL));
  });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"General", u"Layout", u"Advanced"}));
  EXPECT_EQ(caption, u"Test Queue");
  EXPECT_TRUE(advancedIsChild);
  EXPECT_EQ(pages_[0].inits, 1);
  EXPECT_EQ(pages_[1].inits, 1);
  EXPECT_EQ(pages_[2].inits, 1);
  EXPECT_FALSE(IsWindow(sheet_));
}

TEST_F(PropertySheet, OkAppliesEveryMadePageAndGoesBackToAnInvalidOne) {
  INT_PTR r = Run([&](HWND sheet) {
    ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Layout"));
    // General finds its values invalid: the sheet shows it and stays open.
    pages_[0].apply = PSNRET_INVALID;
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDOK));
    EXPECT_EQ(log_, (Log{"Layout KILLACTIVE", "General APPLY(1)", "General SETACTIVE"}));
    EXPECT_EQ(Current(sheet), 0);
    EXPECT_TRUE(IsWindowVisible(sheet));
    // Layout keeps the sheet open without a page change.
    pages_[0].apply = PSNRET_NOERROR;
    pages_[1].apply = PSNRET_INVALID_NOCHANGEPAGE;
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDOK));
    EXPECT_EQ(log_, (Log{"General KILLACTIVE", "General APPLY(1)", "Layout APPLY(1)"}));
    EXPECT_EQ(Current(sheet), 0);
    // All valid: every page that was made applies (Advanced never was), and the sheet ends.
    pages_[1].apply = PSNRET_NOERROR;
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDOK));
    EXPECT_EQ(log_, (Log{"General KILLACTIVE", "General APPLY(1)", "Layout APPLY(1)"}));
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(pages_[2].inits, 0);
}

TEST_F(PropertySheet, CancelAsksTheCurrentPageThenResetsEveryMadePage) {
  INT_PTR r = Run([&](HWND sheet) {
    ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
    pages_[2].queryCancel = TRUE;
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDCANCEL));
    EXPECT_EQ(log_, (Log{"Advanced QUERYCANCEL"}));
    EXPECT_TRUE(IsWindowVisible(sheet));
    pages_[2].queryCancel = FALSE;
    log_.clear();
    // The close box cancels as well.
    SendMessageW(sheet, WM_CLOSE, 0, 0);
  }, 0, 1);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(log_, (Log{"Advanced QUERYCANCEL", "Layout RESET(1)", "Advanced RESET(1)"}));
  EXPECT_EQ(pages_[0].inits, 0);
}

TEST_F(PropertySheet, ApplyIsEnabledByAChangedPageAndKeepsTheSheetOpen) {
  INT_PTR r = Run([&](HWND sheet) {
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(IsWindowEnabled(apply));
    EXPECT_FALSE(platform::UserPressSheetButton(sheet, ID_APPLY_NOW));
    HWND general = platform::SheetPageByTitle(sheet, u"General");
    PropSheet_Changed(sheet, general);
    EXPECT_TRUE(IsWindowEnabled(apply));
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, ID_APPLY_NOW));
    EXPECT_EQ(log_, (Log{"General KILLACTIVE", "General APPLY(0)", "General SETACTIVE"}));
    EXPECT_FALSE(IsWindowEnabled(apply));
    // Changed, then taken back: Apply goes off again.
    PropSheet_Changed(sheet, general);
    PropSheet_UnChanged(sheet, general);
    EXPECT_FALSE(IsWindowEnabled(apply));
    log_.clear();
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDCANCEL));
    EXPECT_EQ(log_, (Log{"General QUERYCANCEL", "General RESET(0)"}));
  });
  // Cancel after an Apply still reports that changes were saved.
  EXPECT_EQ(r, 1);
}

TEST_F(PropertySheet, AQuitPostedFromAPageEndsTheSheetAndIsPostedAgain) {
  INT_PTR r = Run([&](HWND sheet) {
    SendMessageW(GetDlgItem(platform::SheetPageByTitle(sheet, u"General"), IDC_PAGE_NOTE), WM_SETTEXT, 0,
                 (LPARAM)u"x");
    PostQuitMessage(7);
  });
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(IsWindow(sheet_));
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, (WPARAM)7);
}

TEST_F(PropertySheet, ASheetNobodyAnswersIsCancelled) {
  EXPECT_EQ(Run(nullptr, 0, 2), 0);
  EXPECT_EQ(log_, (Log{"Advanced INIT", "Advanced SETACTIVE", "Advanced QUERYCANCEL", "Advanced RESET(1)"}));
}

TEST_F(PropertySheet, NoApplyNowHidesApplyAndAStartPageOutOfRangeGivesTheFirst) {
  bool applyVisible = true;
  Run([&](HWND sheet) {
    applyVisible = IsWindowVisible(GetDlgItem(sheet, ID_APPLY_NOW));
    EXPECT_EQ(Current(sheet), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, IDHELP)));
  }, PSH_NOAPPLYNOW, 9);
  EXPECT_FALSE(applyVisible);
}

// Page callbacks: ADDREF when the handle is made, CREATE before the page's
// dialog, RELEASE when the sheet ends (made or not); the parent count
// returns to zero.
std::vector<std::pair<std::string, UINT>>* g_callbacks = nullptr;
UINT CALLBACK PageCallback(HWND, UINT msg, LPPROPSHEETPAGEW psp) {
  if (g_callbacks) g_callbacks->push_back({reinterpret_cast<PageBehaviour*>(psp->lParam)->name, msg});
  return 1;
}

TEST_F(PropertySheet, PageCallbacksAndTheParentCountFollowThePagesLife) {
  std::vector<std::pair<std::string, UINT>> calls;
  g_callbacks = &calls;
  UINT refs = 0;
  // Records given in the header, of two lengths: one with data of its own behind it.
  struct Extended {
    PROPSHEETPAGEW psp;
    int extra;
  };
  Extended recs[2]{};
  const int ids[2] = {IDD_PAGE_GENERAL, IDD_PAGE_LAYOUT};
  std::vector<uint8_t> packed;
  for (int i = 0; i < 2; ++i) {
    PROPSHEETPAGEW& psp = recs[i].psp;
    psp.dwSize = i == 0 ? sizeof(Extended) : sizeof(PROPSHEETPAGEW);
    psp.dwFlags = PSP_USECALLBACK | PSP_USEREFPARENT | (i == 1 ? PSP_USETITLE : 0);
    psp.hInstance = module_;
    psp.pszTemplate = MAKEINTRESOURCEW(ids[i]);
    psp.pszTitle = MAKEINTRESOURCEW(IDS_PAGE_TITLE);
    psp.pfnDlgProc = PageProc;
    psp.lParam = (LPARAM)&pages_[i];
    psp.pfnCallback = PageCallback;
    psp.pcRefParent = &refs;
    recs[i].extra = 40 + i;
    packed.insert(packed.end(), (uint8_t*)&recs[i], (uint8_t*)&recs[i] + psp.dwSize);
  }
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.pszCaption = u"Loose";
  h.nPages = 2;
  h.ppsp = reinterpret_cast<const PROPSHEETPAGEW*>(packed.data());
  std::vector<std::u16string> titles;
  UINT refsWhileUp = 0;
  platform::SetModalDialogHook([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    refsWhileUp = refs;
    platform::UserPressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(PropertySheetW(&h), 1);
  g_callbacks = nullptr;
  using Calls = std::vector<std::pair<std::string, UINT>>;
  EXPECT_EQ(calls, (Calls{{"General", PSPCB_ADDREF},
                          {"Layout", PSPCB_ADDREF},
                          {"General", PSPCB_CREATE},
                          {"General", PSPCB_RELEASE},
                          {"Layout", PSPCB_RELEASE}}));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"General", u"Finishing"}));
  EXPECT_EQ(refsWhileUp, 2u);
  EXPECT_EQ(refs, 0u);
}

TEST_F(PropertySheet, BadHeadersAndHandlesFail) {
  PROPSHEETHEADERW h{};
  h.dwSize = 12;
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  PROPSHEETPAGEW psp{};
  psp.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageW(&psp), nullptr);
  int bogus = 0;
  EXPECT_FALSE(DestroyPropertySheetPage(&bogus));
  psp.dwSize = sizeof psp;
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(DestroyPropertySheetPage(page));
  EXPECT_FALSE(DestroyPropertySheetPage(page));
}

}  // namespace

}  // namespace user_propsheet_test
