// Common controls beside the standard ones: the tab control's items and a
// person's pick, window subclassing and activation contexts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "user_test_parent.h"
#include "win32/commctrl.h"
#include "win32/windows.h"

namespace user_commctl_test {

namespace {

TEST(TabControl, ItemsInsertAndAPickAsksTheParentFirst) {
  usertest::RecorderWindow parent;
  HWND tab = parent.Child(WC_TABCONTROLW, 0, 40);
  ASSERT_NE(tab, nullptr);
  for (const char16_t* t : {u"Paper", u"Color"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPWSTR>(t);
    item.lParam = 7;
    // Index 99 is past the end, so each item is appended: Paper lands at 0 and Color at 1. The
    // first one inserted also becomes the current tab, which the selection check below relies on.
    SendMessageW(tab, TCM_INSERTITEMW, 99, (LPARAM)&item);
  }
  TCITEMW first{};
  // Without TCIF_PARAM in the mask, lParam carries no value for this item.
  first.mask = TCIF_TEXT;
  first.pszText = const_cast<LPWSTR>(u"Layout");
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, (LPARAM)&first), 0);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  // The current tab moved with the insertion in front of it.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  char16_t text[16];
  TCITEMW get{};
  get.mask = TCIF_TEXT | TCIF_PARAM;
  get.pszText = text;
  get.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 2, (LPARAM)&get));
  EXPECT_EQ(std::u16string(text), u"Color");
  EXPECT_EQ(get.lParam, 7);
  // A refused pick leaves the tab; an accepted one tells the parent after.
  usertest::g_notifyAnswer = TRUE;
  // TRUE as the parent's answer to TCN_SELCHANGING vetoes the change, so the pick returns false
  // and tab 1 stays current.
  EXPECT_FALSE(platform::UserPickTab(tab, 2));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  usertest::g_notifyAnswer = FALSE;
  EXPECT_TRUE(platform::UserPickTab(tab, 2));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  std::vector<UINT> codes;
  for (auto& n : parent.notes) codes.push_back(n.code);
  // Two picks give three codes: the refused one stops after TCN_SELCHANGING, the accepted one adds
  // TCN_SELCHANGE.
  EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));
  // TCM_SETCURSEL is silent.
  parent.notes.clear();
  // The return value is the previously selected index, 2, not the new one.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 0, 0), 2);
  EXPECT_TRUE(parent.notes.empty());
  // With three items the valid indexes are 0 to 2, so picking 5 fails.
  EXPECT_FALSE(platform::UserPickTab(tab, 5));
}

// Points at a vector local to the running test. It must be set before WM_USER + 1 is sent, since
// the procedures below use it unchecked.
std::vector<std::string>* g_calls = nullptr;

LRESULT CALLBACK Upper(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
  if (m == WM_USER + 1) {
    g_calls->push_back("upper" + std::to_string(id) + ":" + std::to_string(ref));
    // Each procedure adds a different decimal place to the result of the rest of the chain, so the
    // sum shows which of them ran.
    return DefSubclassProc(h, m, wp, lp) + 100;
  }
  return DefSubclassProc(h, m, wp, lp);
}
LRESULT CALLBACK Lower(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
  if (m == WM_USER + 1) {
    g_calls->push_back("lower" + std::to_string(id));
    return DefSubclassProc(h, m, wp, lp) + 10;
  }
  return DefSubclassProc(h, m, wp, lp);
}
LRESULT CALLBACK Base(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) {
    g_calls->push_back("base");
    return 1;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST(Subclass, TheNewestSubclassRunsFirstAndRemovalRestoresTheProcedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Base;
  wc.lpszClassName = u"TovSubclassBase";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND w = CreateWindowExW(0, u"TovSubclassBase", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::string> calls;
  g_calls = &calls;
  ASSERT_TRUE(SetWindowSubclass(w, Lower, 1, 0));
  ASSERT_TRUE(SetWindowSubclass(w, Upper, 2, 5));
  // Installing again only changes the reference data.
  ASSERT_TRUE(SetWindowSubclass(w, Upper, 2, 6));
  // Base returns 1, Lower makes it 11 and Upper 111.
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 111);
  EXPECT_EQ(calls, (std::vector<std::string>{"upper2:6", "lower1", "base"}));
  DWORD_PTR ref = 0;
  EXPECT_TRUE(GetWindowSubclass(w, Upper, 2, &ref));
  EXPECT_EQ(ref, 6u);
  // Lower sits beneath Upper, so this takes out an inner link; a second removal finds nothing and
  // fails.
  EXPECT_TRUE(RemoveWindowSubclass(w, Lower, 1));
  EXPECT_FALSE(RemoveWindowSubclass(w, Lower, 1));
  calls.clear();
  // Without Lower's 10 the sum is 1 + 100.
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 101);
  EXPECT_EQ(calls, (std::vector<std::string>{"upper2:6", "base"}));
  EXPECT_TRUE(RemoveWindowSubclass(w, Upper, 2));
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), (LONG_PTR)&Base);
  // Cleared before calls goes out of scope. Messages sent during destruction don't touch it, as
  // only WM_USER + 1 is recorded.
  g_calls = nullptr;
  DestroyWindow(w);
}

TEST(ActivationContext, HandlesActivateAndDeactivateWithoutEffect) {
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
  ctx.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE h = CreateActCtxW(&ctx);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Starting from zero lets the check below prove that activation wrote a cookie.
  ULONG_PTR cookie = 0;
  EXPECT_TRUE(ActivateActCtx(h, &cookie));
  EXPECT_NE(cookie, 0u);
  // Deactivation takes the cookie, not the handle, so the cookie must be kept until then.
  EXPECT_TRUE(DeactivateActCtx(0, cookie));
  ReleaseActCtx(h);
  // Failure is reported as INVALID_HANDLE_VALUE, so a test against null would miss it.
  EXPECT_EQ(CreateActCtxW(nullptr), INVALID_HANDLE_VALUE);
}

}  // namespace

}  // namespace user_commctl_test
