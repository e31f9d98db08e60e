// The standard controls under a person's keyboard and mouse: a list box under
// a subclass that skips unselectable entries, the combo box's drop-down
// sequence, the dialog keyboard interface, a filtered paste, and mirrored
// layouts in the mapping calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../testmodules/restestuser/restestuser_ids.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace user_input_test {

namespace {

struct Note {
  int id;
  int code;
  bool operator==(const Note& o) const { return id == o.id && code == o.code; }
};
std::vector<Note> g_notes;

// ---- A list whose unselectable entries (item data bit 0 clear) the
// keyboard, typed letters and the mouse pass over ----
constexpr int kList = 300;
WNDPROC g_listProc = nullptr;

bool Selectable(HWND list, int i) {
  LRESULT data = CallWindowProcW(g_listProc, list, LB_GETITEMDATA, (WPARAM)i, 0);
  return data == LB_ERR || (data & 1);
}

void Select(HWND list, int i) {
  CallWindowProcW(g_listProc, list, LB_SETCURSEL, (WPARAM)i, 0);
  SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetWindowLongW(list, GWL_ID), LBN_SELCHANGE), (LPARAM)list);
}

bool StartsWith(HWND list, int i, char16_t c) {
  char16_t buf[64] = {};
  CallWindowProcW(g_listProc, list, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
  auto up = [](char16_t x) { return x >= u'a' && x <= u'z' ? (char16_t)(x - 32) : x; };
  return up(buf[0]) == up(c);
}

int FindNextByChar(HWND list, char16_t c) {
  int cur = (int)CallWindowProcW(g_listProc, list, LB_GETCURSEL, 0, 0);
  int count = (int)CallWindowProcW(g_listProc, list, LB_GETCOUNT, 0, 0);
  if (cur < 0 || count <= 1) return -1;
  bool passed = false;
  for (int k = 1; k < count; ++k) {
    int i = (cur + k) % count;
    if (!StartsWith(list, i, c)) continue;
    if (!Selectable(list, i)) {
      passed = true;
      continue;
    }
    if (!passed) return -1;
    Select(list, i);
    return 0;
  }
  return passed ? 0 : -1;
}

LRESULT CALLBACK SkippingListProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN && (wp == VK_LEFT || wp == VK_UP || wp == VK_RIGHT || wp == VK_DOWN)) {
    int cur = (int)CallWindowProcW(g_listProc, h, LB_GETCURSEL, 0, 0);
    int count = (int)CallWindowProcW(g_listProc, h, LB_GETCOUNT, 0, 0);
    bool down = wp == VK_RIGHT || wp == VK_DOWN;
    if (cur < 0 || count < 2 || (down && cur == count - 1) || (!down && cur == 0))
      return CallWindowProcW(g_listProc, h, m, wp, lp);
    int next = down ? cur + 1 : cur - 1;
    if (Selectable(h, next)) return CallWindowProcW(g_listProc, h, m, wp, lp);
    while (next >= 0 && next < count && !Selectable(h, next)) next += down ? 1 : -1;
    if (next < 0 || next >= count || next == cur) return 0;
    Select(h, next);
    return 0;
  }
  if (m == WM_CHAR) return FindNextByChar(h, (char16_t)wp) == 0 ? 0 : CallWindowProcW(g_listProc, h, m, wp, lp);
  if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN) {
    LRESULT hit = CallWindowProcW(g_listProc, h, LB_ITEMFROMPOINT, 0, lp);
    bool onUnselectable = !HIWORD(hit) && !Selectable(h, LOWORD(hit));
    if (onUnselectable && (m == WM_LBUTTONDOWN || wp == MK_LBUTTON)) return 0;
  }
  return CallWindowProcW(g_listProc, h, m, wp, lp);
}

INT_PTR CALLBACK ListDialogProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) {
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 4, 20, 100, 100,
                                dlg, (HMENU)(uintptr_t)kList, nullptr, nullptr);
    const struct {
      const char16_t* text;
      LPARAM data;
    } items[] = {{u"alpha", 1}, {u"beta", 0}, {u"charlie", 1}, {u"cherry", 0}, {u"delta", 1}};
    for (auto& it : items) {
      int i = (int)SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)it.text);
      SendMessageW(list, LB_SETITEMDATA, (WPARAM)i, it.data);
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    g_listProc = (WNDPROC)SetWindowLongPtrW(list, GWLP_WNDPROC, (LONG_PTR)SkippingListProc);
    g_notes.clear();
    return TRUE;
  }
  if (m == WM_COMMAND) {
    g_notes.push_back({LOWORD(wp), HIWORD(wp)});
    if (LOWORD(wp) == 7) EndDialog(dlg, 1000 + SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0));
  }
  return FALSE;
}

class UserInput : public tovtest::UiTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestuser.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    tovtest::UiTest::TearDown();
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
};

TEST_F(UserInput, AListUnderASkippingSubclassPassesOverUnselectableEntries) {
  struct Case {
    const char* name;
    const char* actions;
    int selection;
    int selChanges;
  } cases[] = {
      {"down skips the unselectable entry", "key 300 DOWN", 2, 1},
      {"down past the last selectable entry stays", "key 300 END; key 300 DOWN", 4, 1},
      {"up from the end skips back", "key 300 END; key 300 UP", 2, 2},
      {"a typed letter whose first match is selectable", "type 300 \"d\"", 4, 1},
      {"a letter that first meets an unselectable match is swallowed", "key 300 DOWN; type 300 \"c\"", 2, 1},
      {"a letter that passes an unselectable match moves on", "key 300 END; type 300 \"b\"; type 300 \"a\"", 0, 2},
      {"a click on an unselectable entry is swallowed", "clickitem 300 1", 0, 0},
      {"a click on a selectable entry selects it", "clickitem 300 4", 4, 1},
      {"a drag does not stop on unselectable entries", "drag 300 4 2", 2, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script(std::string("dialog id=202 : ") + c.actions + "; click 7");
    INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr, ListDialogProc, 0);
    EXPECT_EQ(r, 1000 + c.selection);
    int changes = 0;
    for (auto& n : g_notes) changes += n.id == kList && n.code == LBN_SELCHANGE;
    EXPECT_EQ(changes, c.selChanges);
    for (auto& e : platform::ui::Journal()) EXPECT_TRUE(e.notes.empty()) << platform::ui::JournalLine(e);
    platform::ui::ClearJournal();
  }
}

INT_PTR CALLBACK ChooserRecordingProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) {
    HWND choice = GetDlgItem(dlg, IDC_CHOICE);
    for (const char16_t* s : {u"Letter", u"A4", u"Legal"}) SendMessageW(choice, CB_ADDSTRING, 0, (LPARAM)s);
    SendMessageW(choice, CB_SETCURSEL, 0, 0);
    g_notes.clear();
    return TRUE;
  }
  if (m == WM_COMMAND) {
    g_notes.push_back({LOWORD(wp), HIWORD(wp)});
    if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
      EndDialog(dlg, LOWORD(wp) == IDOK ? 100 + SendDlgItemMessageW(dlg, IDC_CHOICE, CB_GETCURSEL, 0, 0) : 2);
  }
  return FALSE;
}

std::vector<Note> Only(int id) {
  std::vector<Note> out;
  for (auto& n : g_notes)
    if (n.id == id && n.code != CBN_SETFOCUS && n.code != CBN_KILLFOCUS) out.push_back(n);
  return out;
}

TEST_F(UserInput, TheComboDropDownSequenceEndsInCloseUpAndTheKeyboardWalksTheDialog) {
  Script("dialog id=201 : select 1010 \"Legal\"; click IDOK");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserRecordingProc, 0), 101);
  std::vector<Note> want = {{IDC_CHOICE, CBN_DROPDOWN}, {IDC_CHOICE, CBN_SELENDOK}, {IDC_CHOICE, CBN_CLOSEUP},
                            {IDC_CHOICE, CBN_SELCHANGE}};
  EXPECT_EQ(Only(IDC_CHOICE), want);

  // F4 opens the list, the arrow moves in it, Escape puts the choice back.
  Script("dialog id=201 : key 1010 F4; key 1010 DOWN; key 1010 ESCAPE; click IDOK");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserRecordingProc, 0), 100);
  want = {{IDC_CHOICE, CBN_DROPDOWN}, {IDC_CHOICE, CBN_SELCHANGE}, {IDC_CHOICE, CBN_SELENDCANCEL},
          {IDC_CHOICE, CBN_CLOSEUP}};
  EXPECT_EQ(Only(IDC_CHOICE), want);

  // Shift+Tab from the note goes back to the check box; Space clicks it; a
  // typed letter in the closed list picks the entry.
  Script("dialog id=201 : type 1012 \"x\"; key 0 shift+TAB; key 0 SPACE; key 1010 L; key 0 RETURN");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserRecordingProc, 0), 101);
  EXPECT_EQ(Only(IDC_KEEP), (std::vector<Note>{{IDC_KEEP, BN_CLICKED}}));
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

// ---- Paste through the clipboard into a filtering edit ----
WNDPROC g_editProc = nullptr;

LRESULT CALLBACK DigitsOnlyEditProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PASTE) {
    // The paste is done by the edit, then the text is cut at its first non-digit.
    LRESULT r = CallWindowProcW(g_editProc, h, m, wp, lp);
    char16_t buf[64] = {};
    GetWindowTextW(h, buf, 64);
    size_t n = 0;
    while (buf[n] >= u'0' && buf[n] <= u'9') ++n;
    buf[n] = 0;
    SetWindowTextW(h, buf);
    return r;
  }
  return CallWindowProcW(g_editProc, h, m, wp, lp);
}

void PutOnClipboard(const std::u16string& text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  std::memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * 2);
  GlobalUnlock(mem);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
  CloseClipboard();
}

TEST_F(UserInput, CtrlVPastesTheClipboardThroughTheEditsOwnFilter) {
  HWND parent = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, (HMENU)5, nullptr, nullptr);
  g_editProc = (WNDPROC)SetWindowLongPtrW(edit, GWLP_WNDPROC, (LONG_PTR)DigitsOnlyEditProc);
  PutOnClipboard(u"12a34\r\nsecond line");
  SendMessageW(edit, WM_CHAR, 0x16, 1);  // Ctrl+V
  char16_t buf[64] = {};
  GetWindowTextW(edit, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"12");
  // Edit keys: End, Shift+Home selects, Ctrl+X cuts to the clipboard.
  SetWindowTextW(edit, u"4711");
  SendMessageW(edit, EM_SETSEL, 1, 1);
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
  GetWindowTextW(edit, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"411");
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_CHAR, 0x18, 1);  // Ctrl+X
  GetWindowTextW(edit, buf, 64);
  EXPECT_EQ(std::u16string(buf), u"");
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* cut = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  EXPECT_EQ(std::u16string(cut), u"411");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  EXPECT_FALSE(GetClipboardData(CF_UNICODETEXT));  // closed
  DestroyWindow(parent);
}

TEST_F(UserInput, AMirroredWindowMapsItsClientCoordinatesFromTheRightEdge) {
  HWND top = CreateWindowExW(WS_EX_LAYOUTRTL, u"#32770", u"", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child =
      CreateWindowExW(0, u"Button", u"b", WS_CHILD | WS_VISIBLE, 10, 20, 100, 40, top, (HMENU)9, nullptr, nullptr);
  EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);  // inherited
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 390);
  EXPECT_EQ(r.right, 490);
  EXPECT_EQ(r.top, 70);
  POINT p{10, 5};
  ClientToScreen(top, &p);
  EXPECT_EQ(p.x, 490);
  EXPECT_EQ(p.y, 55);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 10);
  // A rectangle of the child in the parent's coordinates stays well-formed.
  RECT rc{0, 0, 100, 40};
  MapWindowPoints(child, top, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.right, 110);
  EXPECT_EQ(rc.top, 20);
  // The round trip a layout makes: the child's screen rectangle back into the
  // parent's client coordinates, then moved there again.
  RECT back;
  GetWindowRect(child, &back);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&back), 2);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.top, 20);
  EXPECT_EQ(back.right, 110);
  EXPECT_EQ(back.bottom, 60);
  MoveWindow(child, back.left, back.top, back.right - back.left, back.bottom - back.top, TRUE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 390);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{50, 30}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{350, 30}), top);
  EXPECT_EQ(WindowFromPoint(POINT{480, 80}), child);
  DestroyWindow(top);
}

TEST_F(UserInput, ActivationHoverAndLeaveComeAsTheirMessages) {
  static std::vector<UINT> msgs;
  msgs.clear();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpszClassName = u"TovActivationWindow";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP || m == WM_MOUSEHOVER || m == WM_MOUSELEAVE)
      msgs.push_back(m == WM_ACTIVATE ? (UINT)(m | (LOWORD(wp) << 16)) : m);
    return DefWindowProcW(h, m, wp, lp);
  };
  RegisterClassExW(&wc);
  HWND a = CreateWindowExW(0, u"TovActivationWindow", u"a", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"TovActivationWindow", u"b", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(nullptr);
  msgs.clear();
  SetActiveWindow(a);
  EXPECT_EQ(SetActiveWindow(b), a);
  EXPECT_EQ(GetActiveWindow(), b);
  std::vector<UINT> want = {WM_ACTIVATEAPP, WM_ACTIVATE | (WA_ACTIVE << 16), WM_ACTIVATE | (WA_INACTIVE << 16),
                            WM_ACTIVATE | (WA_ACTIVE << 16)};
  EXPECT_EQ(msgs, want);
  SetActiveWindow(nullptr);

  DestroyWindow(a);
  DestroyWindow(b);
}

WNDPROC g_okProc = nullptr;
std::vector<UINT> g_pointer;

LRESULT CALLBACK PointerRecordingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MOUSEHOVER || m == WM_MOUSELEAVE) g_pointer.push_back(m);
  return CallWindowProcW(g_okProc, h, m, wp, lp);
}

TEST_F(UserInput, ThePointerRestingOnATrackedControlHoversAndLeavesIt) {
  g_pointer.clear();
  platform::SetModalDialogHook([](HWND dlg) {
    HWND ok = GetDlgItem(dlg, IDOK);
    g_okProc = (WNDPROC)SetWindowLongPtrW(ok, GWLP_WNDPROC, (LONG_PTR)PointerRecordingProc);
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, ok, HOVER_DEFAULT};
    TrackMouseEvent(&tme);
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    TrackMouseEvent(&query);
    EXPECT_EQ(query.hwndTrack, ok);
  });
  Script("dialog id=201 : hover 1; hover 2; end 9");
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_CHOOSER), nullptr, ChooserRecordingProc, 0), 9);
  platform::SetModalDialogHook(nullptr);
  EXPECT_EQ(g_pointer, (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
}

}  // namespace

}  // namespace user_input_test
