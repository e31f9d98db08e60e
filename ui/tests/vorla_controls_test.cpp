// The control wrappers: subclassing that gives every window its own
// procedure back, the page-exceptions list whose unselectable items the
// keyboard and the mouse pass over, and the two owner-drawn controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/base/vorla_controls.h"
#include "win32/gdi.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/user.h"

namespace vorla_controls_test {

namespace {

// The parent's window procedure gets no pointer to the running test, so the count is a global.
// Each case must clear it before it sends its input.
int g_selectionChanges = 0;

// A list box reports to its parent with the notification code in the high word and its control id
// in the low word. The 77 must match the id given to the list in PageList::SetUp, otherwise
// nothing is counted.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE && LOWORD(wParam) == 77) ++g_selectionChanges;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeParent() {
  // A window class name can be registered only once per process, so the static initializer does it
  // on the first call and later calls reuse the result.
  static const ATOM atom = [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = ParentProc;
    cls.lpszClassName = u"VorlaTestParent";
    return RegisterClassExW(&cls);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowExW(0, u"VorlaTestParent", u"", WS_POPUP, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
}

// Items, and whether each can be chosen.
struct Item {
  const char16_t* text;
  bool selectable;
};
// The order is part of the test, because the expected results in the key and mouse cases are
// indexes into this table. Two unselectable items lie between selectable ones, two more close the
// list, and the items starting with b are split by Cherry.
const Item kItems[] = {{u"Apple", true},      {u"Banana", false}, {u"Berry", false}, {u"Cherry", true},
                       {u"Blueberry", true},  {u"Date", false},   {u"Durian", false}};
constexpr int kItemCount = int(std::size(kItems));

struct PageList : ::testing::Test {
  void SetUp() override {
    parent = MakeParent();
    ASSERT_NE(parent, nullptr);
    // LBS_NOTIFY is needed for the selection messages that the parent counts, and LBS_HASSTRINGS
    // makes the owner-drawn list keep the texts that the letter search reads. Without LBS_SORT the
    // items stay in table order.
    HWND window = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                  0, 0, 150, 200, parent, reinterpret_cast<HMENU>(INT_PTR(77)), nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    list.Attach(window, CPageExceptionsListBox::WindowProc);
    for (const Item& item : kItems) {
      const int at = list.AddString(item.text);
      // Whether an item can be chosen is kept in its item data, so it has to be set after the item
      // exists, at the index that AddString returned.
      list.SetItemEnabled(at, item.selectable);
    }
  }
  void TearDown() override {
    // The handle is taken first because Detach clears it in the wrapper. Detaching before the
    // destruction gives the window its own procedure back for its last messages.
    HWND window = list.GetHwnd();
    list.Detach();
    DestroyWindow(window);
    DestroyWindow(parent);
  }
  // The point is in the list's client coordinates, as mouse messages expect, and lies in the
  // middle of the row's height so that rounding at a row's edge cannot pick a neighbour.
  POINT PointOn(int index) {
    RECT r{};
    list.GetItemRect(index, &r);
    return POINT{r.left + 3, (r.top + r.bottom) / 2};
  }
  HWND parent = nullptr;
  CPageExceptionsListBox list;
};

TEST_F(PageList, KeysLettersClicksAndDragsPassOverUnselectableItems) {
  enum Kind { Key, Letter, Click, Drag };
  struct Case {
    const char* what;
    int from;
    Kind kind;
    WPARAM key;       // virtual key or character
    // Both drag targets are visited in order, and the button is released on the second one.
    int over[2];      // Click: item; Drag: the items the pointer crosses (-1 unused)
    int expected;
    int notifications;
  };
  // From Apple, down passes items 1 and 2 and stops at 3. From Apple, the letter b finds 1 and 2
  // unselectable and goes on to 4. From 4 the same letter wraps round, finds nothing else to
  // choose and stays, so no notification is sent. A refused move must leave both the selection and
  // the count alone.
  const Case cases[] = {
      {"down over two unselectable items", 0, Key, VK_DOWN, {}, 3, 1},
      {"right moves like down", 0, Key, VK_RIGHT, {}, 3, 1},
      {"up over them the other way", 3, Key, VK_UP, {}, 0, 1},
      {"down to a selectable neighbour: the list box moves", 3, Key, VK_DOWN, {}, 4, 1},
      {"down with only unselectable items below", 4, Key, VK_DOWN, {}, 4, 0},
      {"up at the top is the list box's", 0, Key, VK_UP, {}, 0, 0},
      {"a letter whose first match is selectable", 0, Letter, u'c', {}, 3, 1},
      {"a letter whose first match is unselectable", 0, Letter, u'b', {}, 4, 1},
      {"upper case finds the same", 0, Letter, u'B', {}, 4, 1},
      {"a letter only unselectable items start with", 0, Letter, u'd', {}, 0, 0},
      {"the search wraps and the current item is skipped", 4, Letter, u'b', {}, 4, 0},
      {"a letter nothing starts with", 0, Letter, u'z', {}, 0, 0},
      {"a click on an unselectable item", 0, Click, 0, {1, -1}, 0, 0},
      {"a click on a selectable item", 0, Click, 0, {3, -1}, 3, 1},
      {"a drag over unselectable items", 0, Drag, 0, {1, 2}, 0, 0},
      {"a drag on to a selectable item", 0, Drag, 0, {2, 4}, 4, 1},
  };
  for (const Case& c : cases) {
    list.SetCurSel(c.from);
    // Clearing the count after the starting selection is set leaves only the changes that the
    // input below causes. SendMessageW returns after the message is handled, so the results can be
    // read straight away.
    g_selectionChanges = 0;
    HWND window = list.GetHwnd();
    switch (c.kind) {
      case Key:
        SendMessageW(window, WM_KEYDOWN, c.key, 0);
        break;
      case Letter:
        SendMessageW(window, WM_CHAR, c.key, 0);
        break;
      case Click: {
        const POINT p = PointOn(c.over[0]);
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        // The release is sent as well, because a list box captures the mouse on the press and
        // would otherwise still be tracking it in the next case.
        SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        break;
      }
      case Drag: {
        const POINT start = PointOn(c.from);
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
        g_selectionChanges = 0;  // pressing on the selected item is no move
        for (int over : c.over) {
          const POINT p = PointOn(over);
          // MK_LBUTTON marks the button as still held. In the last row the pointer crosses item 2
          // without effect, then reaches item 4, which gives one notification for the whole drag.
          SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        }
        const POINT end = PointOn(c.over[1]);
        SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
        break;
      }
    }
    EXPECT_EQ(list.GetCurSel(), c.expected) << c.what;
    EXPECT_EQ(g_selectionChanges, c.notifications) << c.what;
  }
}

TEST_F(PageList, ItemStateBitsAndTheirChecks) {
  EXPECT_TRUE(CPageExceptionsListBox::IsItemSelectable(list.GetHwnd(), 0));
  EXPECT_FALSE(CPageExceptionsListBox::IsItemSelectable(list.GetHwnd(), 1));
  EXPECT_TRUE(list.MarkItem(0));
  // Marking adds its bit to the item data and keeps the selectable bit, so the two states are
  // independent.
  EXPECT_EQ(list.GetItemData(0), kItemSelectable | kItemMarked);
  EXPECT_TRUE(list.SetItemEnabled(0, false));
  // Disabling clears only the selectable bit, so the mark survives.
  EXPECT_EQ(list.GetItemData(0), kItemMarked);
  // The valid indexes run from 0 to kItemCount - 1, which is 6 here, so 7 is the first one
  // refused.
  EXPECT_FALSE(list.SetItemEnabled(kItemCount, true)) << "past the end";
  EXPECT_FALSE(list.MarkItem(-1));
  // Item 3 is Cherry, so a lower-case letter matches an upper-case initial.
  EXPECT_TRUE(CPageExceptionsListBox::ItemStartsWith(list.GetHwnd(), 3, u'c'));
  EXPECT_FALSE(CPageExceptionsListBox::ItemStartsWith(list.GetHwnd(), 3, u'a'));
  CPageExceptionsListBox empty;
  EXPECT_FALSE(empty.SetItemEnabled(0, true)) << "no window";
}

// A procedure a window already had before the wrapper came.
LRESULT CALLBACK EarlierProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}
LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message goes on to the procedure recorded for this window when it was attached, so the
  // control keeps working while it is subclassed.
  return CallVorlaSavedProcedure(window, message, wParam, lParam);
}

TEST(VorlaWrappers, DetachGivesEachWindowTheProcedureItHad) {
  HWND plain = CreateWindowExW(0, u"ListBox", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND earlier = CreateWindowExW(0, u"ListBox", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(earlier, nullptr);
  // The class procedure is read before anything is attached, since it is the value that Detach
  // must put back.
  const LONG_PTR classProc = GetWindowLongPtrW(plain, GWLP_WNDPROC);
  // This window gets a different procedure before it is wrapped. Restoring the class procedure for
  // every list box would pass for the other window but fail here.
  SetWindowLongPtrW(earlier, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EarlierProc));
  CVorlaListBox first, second;
  first.Attach(plain, Subclass);
  second.Attach(earlier, Subclass);
  // If the second call recorded the current procedure, it would save Subclass as its own
  // predecessor, and passing a message on would recurse without end.
  second.Attach(earlier, Subclass);  // attaching twice keeps the first record
  EXPECT_EQ(GetWindowLongPtrW(plain, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
  EXPECT_EQ(first.AddString(u"one"), 0) << "messages reach the list through the subclass";
  EXPECT_EQ(first.GetCount(), 1);
  first.Detach();
  second.Detach();
  EXPECT_EQ(GetWindowLongPtrW(plain, GWLP_WNDPROC), classProc);
  EXPECT_EQ(GetWindowLongPtrW(earlier, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(EarlierProc));
  // Detaching also drops the saved record, so a window handle reused later does not find an old
  // procedure.
  EXPECT_EQ(VorlaSavedProcedure(plain), nullptr);
  EXPECT_EQ(first.GetHwnd(), nullptr);
  DestroyWindow(plain);
  DestroyWindow(earlier);
}

TEST(VorlaWrappers, DetachedWrappersAnswerWithoutAWindow) {
  // Without a window the queries that can fail answer -1, the value of LB_ERR, and the others
  // answer zero or null, so callers need no check of their own before asking.
  CVorlaListBox list;
  EXPECT_EQ(list.GetCount(), -1);
  EXPECT_EQ(list.GetCurSel(), -1);
  EXPECT_EQ(list.GetStyle(), 0);
  EXPECT_EQ(list.GetItemDataPtr(0), nullptr);
  EXPECT_EQ(list.SetTabStop(8), 0);
  // For WM_VKEYTOITEM an answer of -1 tells the list box to carry out its default action for the
  // key.
  EXPECT_EQ(list.VKeyToItem(VK_DOWN, 0), -1);
  CVorlaButton button;
  EXPECT_EQ(button.GetCheck(), 0);
  EXPECT_EQ(button.GetButtonStyle(), 0u);
  EXPECT_EQ(button.SetBitmap(nullptr), nullptr);
  // Detaching a wrapper that was never attached must be harmless too.
  button.Detach();
}

TEST(VorlaWrappers, ButtonMessagesAndStyle) {
  HWND window = CreateWindowExW(0, u"Button", u"", WS_POPUP | BS_AUTOCHECKBOX | BS_LEFTTEXT, 0, 0, 50, 20, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CVorlaButton button;
  // With a null procedure the wrapper still holds the window and can send it messages.
  button.Attach(window, nullptr);
  button.SetCheck(BST_CHECKED);
  EXPECT_EQ(button.GetCheck(), BST_CHECKED);
  // Only the button's own style bits are returned: 0x03 for the automatic check box and 0x20 for
  // the left text give 0x23, without WS_POPUP from the high bits.
  EXPECT_EQ(button.GetButtonStyle(), UINT(BS_AUTOCHECKBOX | BS_LEFTTEXT)) << "no window style bits";
  button.Detach();
  DestroyWindow(window);
}

struct Resources : ::testing::Test {
  void SetUp() override {
    // The flag maps the module without running its entry point or loading its imports, which is
    // enough for reading resources.
    module = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { FreeLibrary(module); }
  HMODULE module = nullptr;
};

TEST_F(Resources, TheConstraintCursorOfTheOwningModule) {
  // The module is passed as the window's instance, which is how the button can find the cursor
  // resource belonging to its owner. The second window has no instance and so exercises the case
  // without that resource.
  HWND owned = CreateWindowExW(0, u"Button", u"", WS_POPUP | BS_OWNERDRAW, 0, 0, 20, 20, nullptr, nullptr,
                               reinterpret_cast<HINSTANCE>(module), nullptr);
  HWND foreign = CreateWindowExW(0, u"Button", u"", WS_POPUP | BS_OWNERDRAW, 0, 0, 20, 20, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  CVorlaConstraintButton a, b;
  a.Attach(owned, CVorlaConstraintButton::WindowProc);
  b.Attach(foreign, CVorlaConstraintButton::WindowProc);
  // Clearing the cursor first ensures that the one read afterwards was set by the message.
  SetCursor(nullptr);
  EXPECT_EQ(SendMessageW(owned, WM_SETCURSOR, WPARAM(owned), 0), TRUE);
  HCURSOR constraint = GetCursor();
  ICONINFO cursorInfo{};
  ASSERT_TRUE(GetIconInfo(constraint, &cursorInfo)) << "the module's own cursor resource";
  EXPECT_FALSE(cursorInfo.fIcon);
  // GetIconInfo hands out new bitmaps that the caller owns, so both have to be deleted. A cursor
  // without colour has no colour bitmap.
  if (cursorInfo.hbmMask) DeleteObject(cursorInfo.hbmMask);
  if (cursorInfo.hbmColor) DeleteObject(cursorInfo.hbmColor);
  // Without this second reset the cursor left by the first button would satisfy the check for the
  // other one.
  SetCursor(nullptr);
  EXPECT_EQ(SendMessageW(foreign, WM_SETCURSOR, WPARAM(foreign), 0), TRUE);
  EXPECT_NE(GetCursor(), nullptr);
  // Every other message is the button's own.
  SendMessageW(owned, BM_SETSTATE, TRUE, 0);
  EXPECT_NE(a.GetState() & BST_PUSHED, 0u);
  a.Detach();
  b.Detach();
  DestroyWindow(owned);
  DestroyWindow(foreign);
}

// The pixels of a bitmap.
std::vector<COLORREF> Pixels(HBITMAP bitmap, int width, int height) {
  // A bitmap can be selected into only one device context at a time, so the caller must not have
  // it selected elsewhere.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The pixels are stored row by row from the top, so the pixel at x, y has the index y * width +
  // x.
  std::vector<COLORREF> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
  // Putting the old object back releases the bitmap, so that it can be selected again by the next
  // caller.
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

TEST_F(Resources, TheConstraintButtonDrawsTheImageOfItsState) {
  CVorlaConstraintButton button;
  // Both images are required. A failed load must also leave the button able to load a valid pair
  // afterwards, as the next line does.
  EXPECT_FALSE(button.LoadBitmaps(module, 105, 999)) << "one bitmap missing";
  ASSERT_TRUE(button.LoadBitmaps(module, 105, 106));
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(button.normalBitmap(), sizeof info, &info));
  const int w = info.bmWidth, h = info.bmHeight;
  HDC screen = CreateCompatibleDC(nullptr);
  // The page is four pixels larger each way and the button is drawn at 2, 2, so drawing that
  // ignores the item rectangle's origin does not match.
  HBITMAP page = CreateCompatibleBitmap(screen, w + 4, h + 4);
  HGDIOBJ old = SelectObject(screen, page);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (UINT state : {UINT(0), UINT(ODS_SELECTED)}) {
    const std::vector<COLORREF> source =
        Pixels(state ? button.pressedBitmap() : button.normalBitmap(), w, h);
    DRAWITEMSTRUCT record{};
    record.CtlType = ODT_BUTTON;
    record.itemState = state;
    record.hDC = screen;
    record.rcItem = RECT{2, 2, 2 + w, 2 + h};
    button.DrawItem(&record);
    int differences = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Pixels of the transparent colour must show the button face, and all others must be
        // copied unchanged.
        const COLORREF want = source[size_t(y * w + x)] == kConstraintButtonTransparent ? face
                                                                                        : source[size_t(y * w + x)];
        if (GetPixel(screen, 2 + x, 2 + y) != want) ++differences;
      }
    EXPECT_EQ(differences, 0) << "state " << state;
  }
  // The normal and the pressed image differ somewhere, so the check above
  // tells them apart.
  EXPECT_NE(Pixels(button.normalBitmap(), w, h), Pixels(button.pressedBitmap(), w, h));
  // A bitmap cannot be deleted while it is selected, so the old one goes back in first, then the
  // page and the context are freed.
  SelectObject(screen, old);
  DeleteObject(page);
  DeleteDC(screen);
}

TEST(PageListDrawing, ColoursIconAndMarkOfEachItemState) {
  HMODULE icons = LoadLibraryExW(u"restestuser.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(icons, nullptr);
  HWND window = CreateWindowExW(0, u"ListBox", u"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 120, 100,
                                nullptr, nullptr, nullptr, nullptr);
  CPageExceptionsListBox list;
  list.Attach(window, CPageExceptionsListBox::WindowProc);
  list.AddString(u"x");
  list.AddString(u"y");
  // LB_GETITEMDATA also answers -1 when it fails, so this value cannot be read as state bits,
  // although it has every bit set.
  list.SetItemData(0, -1);  // unreadable data: selectable, unmarked
  list.SetItemEnabled(1, false);
  HICON icon = LoadIconW(icons, MAKEINTRESOURCEW(311));
  ASSERT_NE(icon, nullptr);

  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP page = CreateCompatibleBitmap(screen, 120, 16);
  HGDIOBJ old = SelectObject(screen, page);
  // The record is filled by hand and passed straight to DrawItem, so each state is drawn without a
  // parent window or a real paint.
  auto draw = [&](UINT item, UINT state) {
    DRAWITEMSTRUCT record{};
    record.CtlType = ODT_LISTBOX;
    record.itemID = item;
    record.itemState = state;
    record.hwndItem = window;
    record.hDC = screen;
    record.rcItem = RECT{0, 0, 120, 16};
    list.DrawItem(&record);
  };
  draw(0, 0);
  // Column 118 lies near the right edge of the 120-pixel row, clear of the short text, so it shows
  // the background. Column 2 lies where a mark or an icon would be.
  EXPECT_EQ(GetPixel(screen, 118, 8), GetSysColor(COLOR_WINDOW)) << "data -1 draws as a plain item";
  EXPECT_EQ(GetPixel(screen, 2, 8), GetSysColor(COLOR_WINDOW)) << "no mark, no icon";
  // The icon is set only after the plain item has been checked, and the next item drawn is the
  // unselectable one.
  list.SetConstraintIcon(icon);
  draw(1, ODS_SELECTED);
  EXPECT_EQ(GetPixel(screen, 118, 8), GetSysColor(COLOR_HIGHLIGHT)) << "selected, though unselectable";
  // Counting pixels that differ from the highlight background shows that something was drawn there
  // without depending on the icon's exact image.
  int iconPixels = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) iconPixels += GetPixel(screen, x, y) != GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(iconPixels, 0) << "the constraint icon in the first square";
  // A marked item shows its mark in the first columns.
  list.SetItemEnabled(1, true);
  list.MarkItem(1);
  draw(1, 0);
  int markPixels = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 12; ++x) markPixels += GetPixel(screen, x, y) != GetSysColor(COLOR_WINDOW);
  EXPECT_GT(markPixels, 0);
  SelectObject(screen, old);
  DeleteObject(page);
  DeleteDC(screen);
  list.Detach();
  DestroyWindow(window);
  // The library goes last, because the list was given an icon loaded from it.
  FreeLibrary(icons);
}

}  // namespace

}  // namespace vorla_controls_test
