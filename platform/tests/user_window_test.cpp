// Windows of the headless USER layer: creation, destruction, subclassing,
// window data, relations, z-order, geometry, state, the message queue,
// message boxes and system metrics.
#include <gtest/gtest.h>
#include <filesystem>
#include "platform/text.h"
#include "platform/ui_render.h"

#include <atomic>
#include <thread>
#include <vector>

#include "platform/user_test.h"
#include "user_test_parent.h"
#include "win32/windows.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT message;
};
std::vector<Seen> g_seen;

LRESULT CALLBACK LoggingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY || m == WM_APP || m == WM_USER + 7)
    g_seen.push_back({h, m});
  if (m == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    if (cs->lpCreateParams == reinterpret_cast<void*>(0xBAD)) return -1;
    SetWindowLongPtrW(h, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
  }
  if (m == WM_APP) return 1000 + (LRESULT)wp;
  return DefWindowProcW(h, m, wp, lp);
}

ATOM LoggingClass() {
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LoggingProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"TovLogging";
    return RegisterClassExW(&wc);
  }();
  return atom;
}

HWND MakeTop(LPVOID param = nullptr, const char16_t* text = u"Top") {
  LoggingClass();
  return CreateWindowExW(0, u"tovlogging", text, WS_OVERLAPPED | WS_VISIBLE, 10, 20, 300, 200, nullptr, nullptr,
                         nullptr, param);
}

HWND MakeChild(HWND parent, int id, int x, int y, int w = 50, int h = 20, DWORD style = WS_VISIBLE) {
  return CreateWindowExW(0, u"TovLogging", u"", WS_CHILD | style, x, y, w, h, parent, (HMENU)(uintptr_t)id, nullptr,
                         nullptr);
}

TEST(UserWindow, CreationPassesItsParameterAndWmCreateCanRefuse) {
  g_seen.clear();
  HWND top = MakeTop(reinterpret_cast<void*>(0x1234));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 0x1234);
  EXPECT_EQ(usertest::WindowText(top), u"Top");
  EXPECT_EQ(GetWindowTextLengthW(top), 3);
  char16_t cls[32];
  EXPECT_EQ(GetClassNameW(top, cls, 32), 10);
  EXPECT_EQ(std::u16string(cls), u"TovLogging");

  // A window whose WM_CREATE answers -1 is not made.
  EXPECT_EQ(MakeTop(reinterpret_cast<void*>(0xBAD)), nullptr);
  // Unknown classes and children without a parent are refused.
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_EQ(CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TLW_WITH_WSCHILD);
  // The same class twice for the same module is refused.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"TOVLOGGING";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
  DestroyWindow(top);
}

TEST(UserWindow, DestroyedWindowsAndTheirChildrenNoLongerTakeMessages) {
  HWND top = MakeTop();
  HWND child = MakeChild(top, 5, 1, 1);
  HWND grandchild = MakeChild(child, 6, 1, 1);
  ASSERT_TRUE(grandchild);
  EXPECT_EQ(SendMessageW(child, WM_APP, 2, 0), 1002);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(top));
  // The window hears WM_DESTROY before its children, and its WM_NCDESTROY last.
  ASSERT_GE(g_seen.size(), 6u);
  EXPECT_EQ(g_seen.front().hwnd, top);
  EXPECT_EQ(g_seen.front().message, (UINT)WM_DESTROY);
  EXPECT_EQ(g_seen.back().hwnd, top);
  EXPECT_EQ(g_seen.back().message, (UINT)WM_NCDESTROY);
  for (HWND h : {top, child, grandchild}) {
    EXPECT_FALSE(IsWindow(h));
    SetLastError(0);
    EXPECT_EQ(SendMessageW(h, WM_APP, 2, 0), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageW(h, WM_APP, 0, 0));
    EXPECT_FALSE(SetWindowTextW(h, u"x"));
  }
  EXPECT_FALSE(DestroyWindow(top));
  // A new window never gets a destroyed one's handle.
  HWND next = MakeTop();
  EXPECT_NE(next, top);
  EXPECT_NE(next, child);
  DestroyWindow(next);
}

WNDPROC g_previous = nullptr;
int g_intercepted = 0;
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP && wp == 7) {
    ++g_intercepted;
    return 77;
  }
  return CallWindowProcW(g_previous, h, m, wp, lp);
}

TEST(UserWindow, SubclassingReplacesTheProcedureAndForwardsToTheOldOne) {
  HWND top = MakeTop();
  g_previous = (WNDPROC)SetWindowLongPtrW(top, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  EXPECT_EQ(g_previous, &LoggingProc);
  EXPECT_EQ(GetWindowLongPtrW(top, GWL_WNDPROC), (LONG_PTR)&SubclassProc);
  // The class keeps its procedure.
  EXPECT_EQ(GetClassLongPtrW(top, GCLP_WNDPROC), (ULONG_PTR)&LoggingProc);
  g_intercepted = 0;
  EXPECT_EQ(SendMessageW(top, WM_APP, 7, 0), 77);
  EXPECT_EQ(SendMessageW(top, WM_APP, 3, 0), 1003);
  EXPECT_EQ(g_intercepted, 1);
  // Text still reaches the default handling through the chain.
  EXPECT_TRUE(SetWindowTextW(top, u"Renamed"));
  EXPECT_EQ(usertest::WindowText(top), u"Renamed");
  // Restoring the old procedure ends the interception.
  SetWindowLongPtrW(top, GWLP_WNDPROC, (LONG_PTR)g_previous);
  EXPECT_EQ(SendMessageW(top, WM_APP, 7, 0), 1007);
  DestroyWindow(top);
}

TEST(UserWindow, WindowDataHasItsIndexesAndItsExtraBytes) {
  HWND top = MakeTop();
  HWND child = MakeChild(top, 42, 0, 0, 10, 10, WS_VISIBLE | WS_TABSTOP);
  EXPECT_EQ(GetWindowLongPtrW(child, GWL_ID), 42);
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  EXPECT_EQ(GetWindowLongW(child, GWL_STYLE), (LONG)(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  SetWindowLongW(child, GWL_EXSTYLE, WS_EX_CONTEXTHELP);
  EXPECT_EQ(GetWindowLongW(child, GWL_EXSTYLE), WS_EX_CONTEXTHELP);
  EXPECT_EQ(GetDlgItem(top, 42), child);
  SetLastError(0);
  EXPECT_EQ(GetDlgItem(top, 43), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CONTROL_ID_NOT_FOUND);
  // Extra bytes: 16 of them, zero at first, a value at 8 fits, one at 9 does not.
  EXPECT_EQ(GetWindowLongPtrW(top, 0), 0);
  EXPECT_EQ(SetWindowLongPtrW(top, 8, 0x55), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, 8), 0x55);
  SetLastError(0);
  EXPECT_EQ(SetWindowLongPtrW(top, 9, 1), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);
  EXPECT_EQ(GetWindowLongW(top, 12), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, 8), 0x55);
  DestroyWindow(top);
}

TEST(UserWindow, ZOrderFollowsCreationAndSetWindowPos) {
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, 0, 0), b = MakeChild(top, 2, 0, 0), c = MakeChild(top, 3, 0, 0);
  auto order = [&] {
    std::vector<HWND> v;
    for (HWND h = GetWindow(top, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
  struct Case {
    HWND window;
    HWND after;
    UINT flags;
    std::vector<HWND> expected;
  };
  std::vector<Case> cases = {
      {c, a, SWP_NOSIZE | SWP_NOMOVE, {a, c, b}},
      {a, HWND_BOTTOM, SWP_NOSIZE | SWP_NOMOVE, {c, b, a}},
      {a, HWND_TOP, SWP_NOSIZE | SWP_NOMOVE, {a, c, b}},
      {b, HWND_TOP, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER, {a, c, b}},
      {b, b, SWP_NOSIZE | SWP_NOMOVE, {a, c, b}},
      // A window that is not a sibling gives no place.
      {b, top, SWP_NOSIZE | SWP_NOMOVE, {a, c, b}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(SetWindowPos(cases[i].window, cases[i].after, 0, 0, 0, 0, cases[i].flags)) << i;
    EXPECT_EQ(order(), cases[i].expected) << i;
  }
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  DestroyWindow(top);
}

TEST(UserWindow, RectanglesAndPointsMapBetweenWindows) {
  HWND top = MakeTop();  // at (10, 20), 300 x 200
  HWND panel = MakeChild(top, 1, 30, 40, 200, 100);
  HWND inner = MakeChild(panel, 2, 5, 6, 20, 10);
  HWND other = MakeChild(top, 3, 100, 0, 50, 50);
  RECT r;
  ASSERT_TRUE(GetWindowRect(inner, &r));
  EXPECT_EQ(r.left, 10 + 30 + 5);
  EXPECT_EQ(r.top, 20 + 40 + 6);
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_EQ(r.bottom - r.top, 10);
  ASSERT_TRUE(GetClientRect(inner, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 10);

  // A rectangle in inner's coordinates, seen from a sibling of its parent.
  POINT pts[2] = {{0, 0}, {20, 10}};
  int delta = MapWindowPoints(inner, other, pts, 2);
  EXPECT_EQ(pts[0].x, 30 + 5 - 100);
  EXPECT_EQ(pts[0].y, 40 + 6);
  EXPECT_EQ(pts[1].x, 20 + 30 + 5 - 100);
  EXPECT_EQ((short)LOWORD(delta), 30 + 5 - 100);
  EXPECT_EQ((short)HIWORD(delta), 46);
  POINT p{45, 66};
  ASSERT_TRUE(ScreenToClient(inner, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  ASSERT_TRUE(ClientToScreen(panel, &p));
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 60);

  // Moving keeps the size unless it is asked for.
  ASSERT_TRUE(SetWindowPos(inner, nullptr, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  GetWindowRect(inner, &r);
  EXPECT_EQ(r.left, 10 + 30 + 7);
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_EQ(ChildWindowFromPoint(panel, POINT{8, 9}), inner);
  EXPECT_EQ(ChildWindowFromPoint(panel, POINT{100, 90}), panel);
  EXPECT_EQ(ChildWindowFromPoint(panel, POINT{300, 90}), nullptr);
  DestroyWindow(top);
}

TEST(UserWindow, EnableAndShowAnswerThePreviousStateAndVisibilityNeedsTheParents) {
  HWND top = MakeTop();
  HWND child = MakeChild(top, 1, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_FALSE(EnableWindow(child, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, FALSE));  // was disabled
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_TRUE(IsWindowEnabled(child));

  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));  // was visible
  EXPECT_FALSE(IsWindowVisible(child));   // its own style still says visible
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
  EXPECT_FALSE(IsWindowVisible(child));

  // Focus moves, and leaves a window that is disabled.
  HWND other = MakeChild(top, 2, 0, 0);
  EXPECT_EQ(SetFocus(other), nullptr);
  EXPECT_EQ(GetFocus(), other);
  EnableWindow(other, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(top);
}

TEST(UserWindow, EnumChildWindowsWalksEveryDescendantUntilTold) {
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, 0, 0);
  HWND a1 = MakeChild(a, 11, 0, 0);
  HWND b = MakeChild(top, 2, 0, 0);
  std::vector<HWND> seen;
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      (LPARAM)&seen);
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));
  seen.clear();
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return FALSE;
      },
      (LPARAM)&seen);
  EXPECT_EQ(seen, (std::vector<HWND>{a}));
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  DestroyWindow(top);
}

TEST(UserWindow, PostedMessagesWaitInTheThreadsQueueInOrder) {
  HWND top = MakeTop();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  g_seen.clear();
  ASSERT_TRUE(PostMessageW(top, WM_APP, 1, 0));
  ASSERT_TRUE(PostMessageW(top, WM_USER + 7, 2, 0));
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageW(top, WM_APP, 4, 0));
  EXPECT_TRUE(g_seen.empty());  // nothing runs before it is dispatched
  // Peeking without removing leaves it there; a filter skips what it does not take.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 7, WM_USER + 7, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  std::vector<WPARAM> order;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    order.push_back(m.wParam);
    DispatchMessageW(&m);
  }
  // The quit comes once the queue holds nothing else.
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 4}));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(g_seen.size(), 3u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(top);
}

TEST(UserWindow, MessagesPostedToAWindowGoWithItWhenItIsDestroyed) {
  HWND gone = MakeTop();
  HWND kept = MakeTop();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  PostMessageW(gone, WM_APP, 1, 0);
  PostMessageW(kept, WM_APP, 2, 0);
  PostMessageW(gone, WM_APP, 3, 0);
  DestroyWindow(gone);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, kept);
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(kept);
}

TEST(UserWindow, AMessagePostedFromAnotherThreadWakesTheWaitingOwner) {
  HWND top = MakeTop();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  std::thread poster([top] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PostMessageW(top, WM_APP, 9, 0);
  });
  ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
  poster.join();
  EXPECT_EQ(m.hwnd, top);
  EXPECT_EQ(m.message, (UINT)WM_APP);
  EXPECT_EQ(DispatchMessageW(&m), 1009);
  DestroyWindow(top);
}

TEST(UserMessageBox, TheResponderAnswersAndEveryBoxIsRecorded) {
  platform::ClearMessageBoxes();
  struct Case {
    UINT type;
    int expected;
  };
  // Without a responder a box answers its default button.
  const Case defaults[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_YESNO | MB_DEFBUTTON4, IDYES},  // no fourth button
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
  };
  for (const auto& c : defaults) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.expected) << c.type;
  EXPECT_EQ(platform::MessageBoxes().size(), std::size(defaults));

  platform::ClearMessageBoxes();
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord& r) {
    return r.text == u"Delete?" ? IDNO : IDOK;
  });
  HWND owner = MakeTop();
  EXPECT_EQ(MessageBoxW(owner, u"Delete?", u"Queue", MB_YESNO | MB_ICONQUESTION | MB_RTLREADING | MB_RIGHT), IDNO);
  EXPECT_EQ(MessageBoxW(owner, u"Saved", nullptr, MB_OK), IDOK);
  auto boxes = platform::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, u"Queue");
  EXPECT_EQ(boxes[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION | 0x180000));
  EXPECT_EQ(boxes[1].caption, u"Error");
  platform::SetMessageBoxResponder(nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", u"", MB_YESNO), IDYES);
  DestroyWindow(owner);
}

TEST(UserSystem, NonClientMetricsGiveTheFixedMessageFont) {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  ASSERT_EQ(sizeof m, 504u);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
  EXPECT_EQ(std::u16string(m.lfMessageFont.lfFaceName), TOV_TEST_FONT_FACE);
  EXPECT_LT(m.lfMessageFont.lfHeight, 0);
  // The older size without the padded border is answered too; others are not.
  // Windows pictured for a person get a real face, whose letters have
  // widths of their own; the fixed face comes back when pictures stop.
  platform::ui::SetModalSnapshotDirectory(std::filesystem::temp_directory_path());
  NONCLIENTMETRICSW pictured{};
  pictured.cbSize = sizeof pictured;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof pictured, &pictured, 0));
  platform::ui::SetModalSnapshotDirectory({});
  const std::u16string face = pictured.lfMenuFont.lfFaceName;
  EXPECT_NE(face, TOV_TEST_FONT_FACE);
  EXPECT_EQ(std::u16string(pictured.lfMessageFont.lfFaceName), face);
  HDC screen = GetDC(nullptr);
  HFONT real = CreateFontIndirectW(&pictured.lfMessageFont);
  HGDIOBJ before = SelectObject(screen, real);
  SIZE narrow{}, wide{};
  ASSERT_TRUE(GetTextExtentPoint32W(screen, u"iiii", 4, &narrow));
  ASSERT_TRUE(GetTextExtentPoint32W(screen, u"WWWW", 4, &wide));
  EXPECT_LT(narrow.cx * 2, wide.cx) << "the face " << platform::ToUtf8(face) << " is not proportional";
  SelectObject(screen, before);
  DeleteObject(real);
  ReleaseDC(nullptr, screen);
  NONCLIENTMETRICSW again{};
  again.cbSize = sizeof again;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof again, &again, 0));
  EXPECT_EQ(std::u16string(again.lfMessageFont.lfFaceName), TOV_TEST_FONT_FACE);
  NONCLIENTMETRICSW old{};
  old.cbSize = 500;
  old.iPaddedBorderWidth = 77;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &old, 0));
  EXPECT_EQ(old.iPaddedBorderWidth, 77);
  NONCLIENTMETRICSW bad{};
  bad.cbSize = 100;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 100, &bad, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_ARROW));
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  SetCursor(hand);
  EXPECT_EQ(SetCursor(nullptr), hand);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), nullptr);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
}

}  // namespace
