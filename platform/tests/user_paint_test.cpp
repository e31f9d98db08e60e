// Painting of the headless windows: window DCs and their surfaces, the
// update area and WM_PAINT at idle, owner-drawn controls in Windows order,
// USER's drawing helpers, and windows rendered to PNG for a person.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../testmodules/restestuser/restestuser_ids.h"
#include "platform/ui_render.h"
#include "png_reader.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "win32/windows.h"

namespace user_paint_test {

namespace {

HFONT TestFont(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  std::u16string face = TOV_TEST_FONT_FACE;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// ---- Owner drawing in a modal dialog ----
std::vector<std::string>* g_log = nullptr;

std::string Hex(UINT v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

INT_PTR CALLBACK OwnerProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      g_log->push_back("measure " + std::to_string(mis->CtlID) + " " + std::to_string(int(mis->itemID)));
      mis->itemHeight = 20;
      return TRUE;
    }
    case WM_INITDIALOG: {
      g_log->push_back("init");
      HWND list = GetDlgItem(dlg, IDC_ODLIST);
      SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)u"A");
      SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)u"B");
      SendMessageW(list, LB_SETCURSEL, 1, 0);
      HWND combo = GetDlgItem(dlg, IDC_ODCOMBO);
      SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"X");
      SendMessageW(combo, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      g_log->push_back("draw " + std::to_string(dis->CtlID) + " item " + std::to_string(int(dis->itemID)) +
                       " action " + Hex(dis->itemAction) + " state " + Hex(dis->itemState));
      // The package draws on the DC it is given: a red button face.
      if (dis->CtlType == ODT_BUTTON) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dis->hDC, &dis->rcItem, red);
        DeleteObject(red);
      }
      return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
      g_log->push_back("colour " + std::to_string(GetDlgCtrlID((HWND)lp)));
      return FALSE;
    case WM_PAINT: g_log->push_back("paint"); return FALSE;
    case WM_ERASEBKGND: g_log->push_back("erase"); return FALSE;
    case WM_APP: g_log->push_back("app"); return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == IDC_ODBUTTON) g_log->push_back("clicked");
      if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

class UserPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"restestuser.dll");
    ASSERT_NE(module_, nullptr);
    g_log = &log_;
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    g_log = nullptr;
    if (module_) FreeLibrary(module_);
  }
  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  std::vector<std::string> log_;
};

size_t IndexOf(const std::vector<std::string>& log, const std::string& line, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i] == line) return i;
  return std::string::npos;
}

TEST_F(UserPaint, OwnerDrawnControlsGetTheirMessagesInWindowsOrder) {
  const std::string button = std::to_string(IDC_ODBUTTON), list = std::to_string(IDC_ODLIST),
                    stat = std::to_string(IDC_ODSTATIC), combo = std::to_string(IDC_ODCOMBO);
  platform::SetModalDialogHook([&](HWND dlg) {
    g_log->push_back("hook");
    // The person clicks the owner-drawn button, then something is posted.
    HWND b = GetDlgItem(dlg, IDC_ODBUTTON);
    SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessageW(dlg, WM_APP, 0, 0);
  });
  INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_OWNERDRAW), nullptr,
                              [](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
                                if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
                                  // Before it goes: the owner drawing is on the button's surface.
                                  HDC dc = GetDC(GetDlgItem(d, IDC_ODBUTTON));
                                  g_log->push_back(GetPixel(dc, 3, 3) == RGB(255, 0, 0) ? "red" : "not red");
                                  ReleaseDC(GetDlgItem(d, IDC_ODBUTTON), dc);
                                }
                                return OwnerProc(d, m, wp, lp);
                              },
                              0);
  EXPECT_EQ(r, IDCANCEL);
  std::string all;
  for (const auto& l : log_) all += l + "\n";
  SCOPED_TRACE(all);

  // Made: the fixed-height list and combo box ask their heights before the
  // dialog is initialised (the combo box its field first).
  const std::vector<std::string> start = {"measure " + list + " 0", "measure " + combo + " -1",
                                          "measure " + combo + " 0", "init", "hook"};
  ASSERT_GE(log_.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(log_.begin(), log_.begin() + 5), start);
  // The click: pressed (selected, with the focus it has), released, then the
  // notification; input comes before painting.
  const std::vector<std::string> click = {"draw " + button + " item 0 action 2 state 11",
                                          "draw " + button + " item 0 action 2 state 10", "clicked", "app", "paint",
                                          "erase"};
  EXPECT_EQ(std::vector<std::string>(log_.begin() + 5, log_.begin() + 11), click);
  // Then each control, in the template's order: its colour, then its items.
  const size_t b = IndexOf(log_, "colour " + button), l = IndexOf(log_, "colour " + list),
               s = IndexOf(log_, "colour " + stat), c = IndexOf(log_, "colour " + combo);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(b, l);
  EXPECT_LT(l, s);
  EXPECT_LT(s, c);
  EXPECT_EQ(log_[b + 1], "draw " + button + " item 0 action 1 state 10");
  EXPECT_EQ(log_[l + 1], "draw " + list + " item 0 action 1 state 0");
  EXPECT_EQ(log_[l + 2], "draw " + list + " item 1 action 1 state 1");
  EXPECT_EQ(log_[s + 1], "draw " + stat + " item 0 action 1 state 0");
  EXPECT_EQ(log_[c + 1], "draw " + combo + " item 0 action 1 state 1000");
  // Painted once: nothing waits any more when the loop closes the dialog.
  EXPECT_EQ(IndexOf(log_, "paint", IndexOf(log_, "paint") + 1), std::string::npos);
  EXPECT_EQ(log_.back(), "red");
}

// ---- Window DCs and the update area ----
struct PaintLog {
  std::vector<RECT> painted;
  std::vector<BOOL> erased;
  int erases = 0;
};
PaintLog* g_paint = nullptr;

LRESULT CALLBACK PainterProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND && g_paint) ++g_paint->erases;
  if (m == WM_PAINT && g_paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_paint->painted.push_back(ps.rcPaint);
    g_paint->erased.push_back(ps.fErase);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, blue);  // clipped to the update area
    DeleteObject(blue);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

TEST_F(UserPaint, UpdateAreasPaintOnceAndWindowDcsAreClippedToTheirWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PainterProc;
  wc.lpszClassName = u"TovTestPainter";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  static ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  PaintLog log;
  g_paint = &log;
  HWND top = CreateWindowExW(0, u"TovTestPainter", u"Painter", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 60, nullptr,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, nullptr, nullptr, nullptr);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));  // never painted: all of it
  EXPECT_EQ(update.right, 100);

  // The first paint covers the window and erases it first.
  ASSERT_TRUE(UpdateWindow(top));
  ASSERT_EQ(log.painted.size(), 1u);
  EXPECT_EQ(log.painted[0].right, 100);
  EXPECT_EQ(log.painted[0].bottom, 60);
  EXPECT_EQ(log.erases, 1);
  ASSERT_TRUE(UpdateWindow(top));
  EXPECT_EQ(log.painted.size(), 1u);  // nothing waits

  // A part without erasing: only that part is drawn.
  HDC probe = GetDC(top);
  {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, 100, 60};
    FillRect(probe, &all, white);
    DeleteObject(white);
  }
  RECT part{40, 20, 60, 30};
  ASSERT_TRUE(InvalidateRect(top, &part, FALSE));
  EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
  EXPECT_EQ(update.left, 40);
  ASSERT_TRUE(UpdateWindow(top));
  ASSERT_EQ(log.painted.size(), 2u);
  EXPECT_EQ(log.painted[1].left, 40);
  EXPECT_EQ(log.painted[1].bottom, 30);
  EXPECT_EQ(log.erases, 1);
  EXPECT_EQ(GetPixel(probe, 45, 25), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(probe, 39, 25), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(probe, 60, 25), RGB(255, 255, 255));
  ReleaseDC(top, probe);

  // Redrawn now, with erasing: the class brush paints the background.
  ASSERT_TRUE(RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW));
  EXPECT_EQ(log.painted.size(), 3u);
  EXPECT_EQ(log.erases, 2);
  EXPECT_FALSE(log.erased[2]);  // erased by the default handling

  // A child's DC ends at the child's edge.
  HDC cdc = GetDC(child);
  ASSERT_NE(cdc, nullptr);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT big{-50, -50, 500, 500};
  FillRect(cdc, &big, green);
  DeleteObject(green);
  EXPECT_EQ(GetPixel(cdc, 19, 19), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(cdc, 20, 5), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(cdc, LOGPIXELSX), 96);
  HDC screenDc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(cdc, HORZRES), GetDeviceCaps(screenDc, HORZRES));  // the screen's, not the child's
  ReleaseDC(nullptr, screenDc);
  EXPECT_EQ(ReleaseDC(child, cdc), 1);
  HDC pdc = GetDC(top);
  EXPECT_EQ(GetPixel(pdc, 12, 12), RGB(0, 0, 255));  // the parent's own pixels are its own
  ReleaseDC(top, pdc);

  // The screen.
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);

  // Idle painting picks up what waits (the child has not been painted yet)
  // and nothing else.
  EXPECT_TRUE(platform::ui::PaintWhenIdle());
  EXPECT_EQ(log.painted.size(), 3u);
  EXPECT_FALSE(platform::ui::PaintWhenIdle());
  InvalidateRect(top, nullptr, TRUE);
  EXPECT_TRUE(platform::ui::PaintWhenIdle());
  EXPECT_EQ(log.painted.size(), 4u);
  EXPECT_FALSE(platform::ui::PaintWhenIdle());
  g_paint = nullptr;
  DestroyWindow(top);
}

// A canvas that paints itself in the colour of the moment, as a page preview
// paints the settings of the moment.
COLORREF g_canvasColour = 0;
int g_canvasPaints = 0;

LRESULT CALLBACK CanvasProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcW(hwnd, m, wp, lp);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT all{};
  GetClientRect(hwnd, &all);
  HBRUSH b = CreateSolidBrush(g_canvasColour);
  FillRect(hdc, &all, b);
  DeleteObject(b);
  EndPaint(hwnd, &ps);
  ++g_canvasPaints;
  return 0;
}

COLORREF CanvasPixel(HWND canvas, int x = 35, int y = 35) {
  HDC dc = GetDC(canvas);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(canvas, dc);
  return c;
}

void PaintAll() {
  while (platform::ui::PaintWhenIdle()) {
  }
}

// A page invalidates its own rectangle over a preview after a setting
// changed; a preview shown again paints afresh. Each case paints twice: the
// second picture must be the new one.
TEST_F(UserPaint, AParentsInvalidationAndAShownWindowRepaintTheChildrenTheyUncover) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CanvasProc;
  wc.lpszClassName = u"TovTestCanvas";
  static ATOM atom = RegisterClassExW(&wc);
  ASSERT_NE(atom, 0);
  HWND page = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  HWND clipping = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 300, 0, 200,
                                  100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(page && clipping);
  HWND canvas = CreateWindowExW(0, u"TovTestCanvas", u"", WS_CHILD | WS_VISIBLE, 100, 20, 40, 40, page, nullptr,
                                nullptr, nullptr);
  HWND shielded = CreateWindowExW(0, u"TovTestCanvas", u"", WS_CHILD | WS_VISIBLE, 100, 20, 40, 40, clipping,
                                  nullptr, nullptr, nullptr);
  ASSERT_TRUE(canvas && shielded);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
  g_canvasColour = red;
  PaintAll();
  ASSERT_EQ(CanvasPixel(canvas), red);
  ASSERT_EQ(CanvasPixel(shielded), red);

  struct Case {
    const char* what;
    HWND parent;
    RECT area;  // in the parent's client coordinates
    bool repainted;
  } cases[] = {
      {"a rectangle over the child", page, {90, 10, 150, 70}, true},
      {"a rectangle touching a corner of the child", page, {130, 50, 160, 80}, true},
      {"a rectangle beside the child", page, {0, 0, 90, 100}, false},
      {"a parent that clips its children", clipping, {0, 0, 200, 100}, false},
  };
  COLORREF now = red;
  for (const Case& c : cases) {
    HWND child = c.parent == page ? canvas : shielded;
    const COLORREF before = CanvasPixel(child), beforeCorner = CanvasPixel(child, 5, 5);
    now = now == blue ? green : blue;
    g_canvasColour = now;
    ASSERT_TRUE(InvalidateRect(c.parent, &c.area, TRUE));
    PaintAll();
    EXPECT_EQ(CanvasPixel(child), c.repainted ? now : before) << c.what;
    // The child paints only what was invalidated under it.
    const bool cornerCovered = c.repainted && c.area.left <= 100 && c.area.top <= 20;
    EXPECT_EQ(CanvasPixel(child, 5, 5), cornerCovered ? now : beforeCorner) << c.what;
  }
  // The whole client area, as InvalidateRect with no rectangle.
  g_canvasColour = red;
  ASSERT_TRUE(InvalidateRect(page, nullptr, FALSE));
  PaintAll();
  EXPECT_EQ(CanvasPixel(canvas), red) << "the whole parent";
  EXPECT_EQ(CanvasPixel(canvas, 5, 5), red) << "the whole parent";

  // Hidden, changed, shown again: the canvas paints what is now. Neither
  // changes the thread's last error.
  SetFocus(canvas);
  SetLastError(ERROR_INVALID_DATA);
  ShowWindow(canvas, SW_HIDE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << "hidden";
  PaintAll();
  g_canvasColour = green;
  const int paints = g_canvasPaints;
  SetLastError(ERROR_INVALID_DATA);
  ShowWindow(canvas, SW_SHOW);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << "shown";
  PaintAll();
  EXPECT_GT(g_canvasPaints, paints);
  EXPECT_EQ(CanvasPixel(canvas), green) << "shown again";

  // RedrawWindow without its children leaves them as they are.
  g_canvasColour = blue;
  ASSERT_TRUE(RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW));
  PaintAll();
  EXPECT_EQ(CanvasPixel(canvas), green) << "RDW_NOCHILDREN";
  ASSERT_TRUE(RedrawWindow(clipping, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN));
  PaintAll();
  EXPECT_EQ(CanvasPixel(shielded), blue) << "RDW_ALLCHILDREN under WS_CLIPCHILDREN";
  DestroyWindow(page);
  DestroyWindow(clipping);
}

// ---- Drawing helpers ----
struct Canvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

TEST(UserDrawHelpers, FocusFramesTextFramesAndEdges) {
  const COLORREF bg = RGB(10, 20, 30), inverted = RGB(245, 235, 225);
  {
    Canvas c(20, 20, bg);
    RECT r{2, 2, 18, 18};
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    EXPECT_EQ(GetPixel(c.dc, 2, 2), inverted);  // every other pixel of the frame
    EXPECT_EQ(GetPixel(c.dc, 3, 2), bg);
    EXPECT_EQ(GetPixel(c.dc, 4, 2), inverted);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), bg);
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    for (int x = 0; x < 20; ++x) EXPECT_EQ(GetPixel(c.dc, x, 2), bg) << x;
    EXPECT_EQ(GetPixel(c.dc, 17, 9), bg);
  }
  {
    Canvas c(60, 40, RGB(255, 255, 255));
    HFONT font = TestFont(-10);  // advance 5, boxes from 1 to 8 down
    SelectObject(c.dc, font);
    RECT calc{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(c.dc, u"Hello", -1, &calc, DT_CALCRECT | DT_SINGLELINE), 10);
    EXPECT_EQ(calc.right, 25);
    EXPECT_EQ(calc.bottom, 10);
    // Word breaks: "aa bb" in 15 pixels is two lines.
    RECT wrap{0, 0, 15, 0};
    EXPECT_EQ(DrawTextW(c.dc, u"aa bb", -1, &wrap, DT_CALCRECT | DT_WORDBREAK), 20);
    // Centred in the rectangle: "ab" is 10 wide in a 60 wide box.
    RECT box{0, 0, 60, 40};
    SetBkMode(c.dc, TRANSPARENT);
    EXPECT_GT(DrawTextW(c.dc, u"&ab", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    EXPECT_EQ(GetPixel(c.dc, 27, 20), RGB(0, 0, 0));  // 'a' at x 25..29, y 15..22
    EXPECT_EQ(GetPixel(c.dc, 24, 20), RGB(255, 255, 255));
    // The prefix's underline under 'a', a pixel below the baseline (15 + 8).
    EXPECT_EQ(GetPixel(c.dc, 27, 24), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 32, 24), RGB(255, 255, 255));
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
  {
    Canvas c(10, 10, RGB(255, 255, 255));
    RECT r{1, 1, 9, 9};
    ASSERT_TRUE(FrameRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(c.dc, 1, 1), 0u);
    EXPECT_EQ(GetPixel(c.dc, 8, 5), 0u);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(255, 255, 255));
    RECT e{0, 0, 10, 10};
    ASSERT_TRUE(DrawEdge(c.dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(GetPixel(c.dc, 9, 9), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(GetPixel(c.dc, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(e.left, 2);
    EXPECT_EQ(e.bottom, 8);
  }
  {
    Canvas c(13, 13, RGB(1, 2, 3));
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(c.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK));
    EXPECT_EQ(GetPixel(c.dc, 6, 6), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), GetSysColor(COLOR_WINDOWTEXT));
    ASSERT_TRUE(DrawFrameControl(c.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
    EXPECT_EQ(GetPixel(c.dc, 6, 6), GetSysColor(COLOR_WINDOWTEXT));
  }
}

// ---- Rendering for a person ----
INT_PTR CALLBACK AllControlsProc(HWND dlg, UINT m, WPARAM, LPARAM) {
  if (m != WM_INITDIALOG) return FALSE;
  SetDlgItemTextW(dlg, IDC_ALL_EDIT, u"Hi");
  CheckDlgButton(dlg, IDC_ALL_CHECK, BST_CHECKED);
  CheckRadioButton(dlg, IDC_ALL_RADIO1, IDC_ALL_RADIO2, IDC_ALL_RADIO2);
  HWND list = GetDlgItem(dlg, IDC_ALL_LIST);
  for (const char16_t* s : {u"One", u"Two", u"Three"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)s);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  HWND combo = GetDlgItem(dlg, IDC_ALL_COMBO);
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)u"Pick");
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  HWND slider = GetDlgItem(dlg, IDC_ALL_SLIDER);
  SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
  SendMessageW(slider, TBM_SETPOS, TRUE, 50);
  // The slider lies where the closed combo box's list would drop; put
  // before it in the order, it still shows.
  SetWindowPos(slider, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HWND tree = GetDlgItem(dlg, IDC_ALL_TREE);
  TVINSERTSTRUCTW ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPWSTR>(u"Root");
  SendMessageW(tree, TVM_INSERTITEMW, 0, (LPARAM)&ins);
  return TRUE;
}

TEST_F(UserPaint, AWireframePngShowsEveryControlsTextAndState) {
  const std::string file = root_.path() + "/all.png";
  bool rendered = false;
  platform::SetModalDialogHook([&](HWND dlg) {
    rendered = platform::ui::RenderToPng(dlg, file);
    EndDialog(dlg, IDOK);
  });
  EXPECT_FALSE(platform::ui::ControlRendering());
  DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_ALLCONTROLS), nullptr, AllControlsProc, 0);
  EXPECT_FALSE(platform::ui::ControlRendering());  // only while rendering
  ASSERT_TRUE(rendered);
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file, &png));
  // 200 x 150 dialog units, two pixels each, under a 20-pixel caption.
  ASSERT_EQ(png.width, 400);
  ASSERT_EQ(png.height, 320);
  const int top = 20;
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(png.At(2, 2), GetSysColor(COLOR_3DSHADOW));  // the caption band
  EXPECT_EQ(png.At(390, top + 290), GetSysColor(COLOR_3DFACE));  // the dialog's background
  // The check box (at 10,64; 120 x 20): its box's cross.
  EXPECT_EQ(png.At(16, top + 64 + 9), ink);
  // Radio buttons (at 150,28 and 150,56): only the second has its dot.
  EXPECT_EQ(png.At(156, top + 28 + 9), window);
  EXPECT_EQ(png.At(156, top + 56 + 9), ink);
  // The list (at 10,100): its second row selected.
  EXPECT_EQ(png.At(60, top + 100 + 16 + 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(png.At(60, top + 100 + 2), window);
  // The slider (at 140,140; 120 x 28) in the middle of its range: the thumb
  // at 8 + 104 / 2 pixels.
  EXPECT_EQ(png.At(140 + 60, top + 140 + 8), RGB(0, 0, 0));
  EXPECT_NE(png.At(140 + 20, top + 140 + 8), RGB(0, 0, 0));
  // Texts: the edit's "Hi", the push button's "Push", the label and the
  // tree's item have dark pixels of ink in them (however the font smooths).
  auto inked = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const COLORREF p = png.At(x, top + y);
        if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 150) return true;
      }
    return false;
  };
  EXPECT_TRUE(inked(12, 34, 128, 54));    // edit at 10,32 (120 x 24)
  EXPECT_TRUE(inked(12, 202, 108, 226));  // push button at 10,200 (100 x 28)
  EXPECT_TRUE(inked(10, 10, 130, 26));    // label at 10,10
  EXPECT_TRUE(inked(272, 12, 388, 40));   // tree at 270,10
  EXPECT_FALSE(inked(300, 250, 390, 300));  // empty background
}

// A closed ComboBoxEx shows its field only: below it, where its list would
// drop, the dialog behind it shows, as for a plain combo box.
TEST_F(UserPaint, AClosedComboBoxExShowsOnlyItsField) {
  const std::string file = root_.path() + "/comboex.png";
  bool rendered = false;
  platform::SetModalDialogHook([&](HWND dlg) {
    HWND box = CreateWindowExW(0, WC_COMBOBOXEXW, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 280, 200, 110, 90,
                               dlg, reinterpret_cast<HMENU>(INT_PTR(4321)), nullptr, nullptr);
    if (box) {
      COMBOBOXEXITEMW item{};
      item.mask = CBEIF_TEXT;
      item.iItem = 0;
      item.pszText = const_cast<LPWSTR>(u"Red");
      SendMessageW(box, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      SendMessageW(box, CB_SETCURSEL, 0, 0);
      rendered = platform::ui::RenderToPng(dlg, file);
    }
    EndDialog(dlg, IDOK);
  });
  DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_ALLCONTROLS), nullptr, AllControlsProc, 0);
  ASSERT_TRUE(rendered);
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file, &png));
  const int top = 20;
  EXPECT_EQ(png.At(300, top + 200 + 10), GetSysColor(COLOR_WINDOW)) << "the field";
  EXPECT_EQ(png.At(300, top + 200 + 70), GetSysColor(COLOR_3DFACE)) << "the dialog below the closed box";
}

// Push-like radio buttons with pictures are drawn as picture buttons, the
// checked one pressed: no radio circle, the picture in the middle of each.
TEST_F(UserPaint, PushLikePictureRadiosShowTheirPicturesAndTheCheckedOnePressed) {
  const std::string file = root_.path() + "/pushlike.png";
  bool rendered = false;
  HBITMAP picture = nullptr;
  platform::SetModalDialogHook([&](HWND dlg) {
    HDC screen = GetDC(nullptr);
    picture = CreateCompatibleBitmap(screen, 12, 12);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, picture);
    RECT all{0, 0, 12, 12};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(mem, &all, red);
    DeleteObject(red);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_PUSHLIKE | BS_BITMAP;
    HWND first = CreateWindowExW(0, u"Button", u"", style | WS_GROUP, 280, 200, 40, 30, dlg,
                                 reinterpret_cast<HMENU>(INT_PTR(4401)), nullptr, nullptr);
    HWND second = CreateWindowExW(0, u"Button", u"", style, 330, 200, 40, 30, dlg,
                                  reinterpret_cast<HMENU>(INT_PTR(4402)), nullptr, nullptr);
    for (HWND b : {first, second}) SendMessageW(b, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    SendMessageW(second, BM_SETCHECK, BST_CHECKED, 0);
    rendered = platform::ui::RenderToPng(dlg, file);
    DestroyWindow(first);
    DestroyWindow(second);
    EndDialog(dlg, IDOK);
  });
  DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_ALLCONTROLS), nullptr, AllControlsProc, 0);
  DeleteObject(picture);
  ASSERT_TRUE(rendered);
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file, &png));
  const int top = 20;
  EXPECT_EQ(png.At(300, top + 215), RGB(255, 0, 0)) << "the unchecked button's picture";
  EXPECT_EQ(png.At(350, top + 215), RGB(255, 0, 0)) << "the checked button's picture";
  // Where a radio's circle would be, a push button's face.
  EXPECT_EQ(png.At(286, top + 215), GetSysColor(COLOR_3DFACE));
  // Pressed and raised faces differ at their top-left edge.
  EXPECT_NE(png.At(331, top + 201), png.At(281, top + 201)) << "the checked button is drawn pressed";
}

TEST_F(UserPaint, ModalDialogsAreWrittenWhenFirstIdleAndAtTheirEnd) {
  const std::filesystem::path dir = root_.path() + "/shots";
  platform::ui::SetModalSnapshotDirectory(dir);
  // Nobody answers: the dialog goes idle, then the loop closes it.
  DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_ALLCONTROLS), nullptr,
                  [](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
                    if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
                      EndDialog(d, IDCANCEL);
                      return TRUE;
                    }
                    return AllControlsProc(d, m, wp, lp);
                  },
                  0);
  platform::ui::SetModalSnapshotDirectory({});
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0].find("-Every_control-end.png"), std::string::npos) << names[0];
  EXPECT_NE(names[1].find("-Every_control-idle.png"), std::string::npos) << names[1];
  EXPECT_EQ(names[0].substr(0, 3), names[1].substr(0, 3));  // one number for one dialog
  tovtest::Png png;
  EXPECT_TRUE(tovtest::ReadPng((dir / names[1]).string(), &png));
}


TEST_F(UserPaint, IconsAndCursorsComeFromGroupResourcesAndDrawWithTheirMask) {
  const COLORREF bg = RGB(10, 20, 30);
  // LoadImageW picks the image of the size asked for; LoadIconW the one
  // nearest 32 pixels.
  HICON small = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(IDI_MARK), IMAGE_ICON, 4, 4, 0));
  ASSERT_NE(small, nullptr);
  HICON large = LoadIconW(module_, MAKEINTRESOURCEW(IDI_MARK));
  ASSERT_NE(large, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(large, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_TRUE(info.fIcon);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  Canvas c(20, 20, bg);
  ASSERT_TRUE(DrawIconEx(c.dc, 2, 2, small, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(255, 0, 0));  // the marked corner
  EXPECT_EQ(GetPixel(c.dc, 4, 4), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 5, 5), bg);  // the clear corner
  EXPECT_EQ(GetPixel(c.dc, 6, 2), bg);
  // A copy twice the size: each pixel doubled.
  HICON doubled = static_cast<HICON>(CopyImage(small, IMAGE_ICON, 8, 8, 0));
  ASSERT_NE(doubled, nullptr);
  ASSERT_NE(doubled, small);
  ASSERT_TRUE(DrawIconEx(c.dc, 10, 10, doubled, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(c.dc, 11, 11), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 12, 12), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 17, 17), bg);

  HCURSOR cursor = LoadCursorW(module_, MAKEINTRESOURCEW(IDC_MARK));
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 2u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  // The system's icons have no pixels: accepted, drawn as nothing.
  HICON warning = LoadIconW(nullptr, IDI_WARNING);
  ASSERT_NE(warning, nullptr);
  EXPECT_FALSE(GetIconInfo(warning, &info));
  EXPECT_TRUE(DrawIconEx(c.dc, 0, 0, warning, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), bg);
  EXPECT_EQ(LoadImageW(module_, MAKEINTRESOURCEW(9999), IMAGE_ICON, 0, 0, 0), nullptr);
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_TRUE(DestroyIcon(doubled));
  EXPECT_TRUE(DestroyIcon(large));
  EXPECT_TRUE(DestroyCursor(cursor));
}


int g_selfPaints = 0;

TEST_F(UserPaint, AWindowThatInvalidatesItselfWhilePaintingStillLetsTheLoopGoIdle) {
  g_selfPaints = 0;
  INT_PTR r = DialogBoxParamW(module_, MAKEINTRESOURCEW(IDD_PLAIN), nullptr,
                              [](HWND d, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
                                if (m == WM_PAINT) {
                                  PAINTSTRUCT ps;
                                  BeginPaint(d, &ps);
                                  EndPaint(d, &ps);
                                  ++g_selfPaints;
                                  InvalidateRect(d, nullptr, FALSE);  // asks for the next paint at once
                                  return TRUE;
                                }
                                if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
                                  EndDialog(d, IDCANCEL);
                                  return TRUE;
                                }
                                return m == WM_INITDIALOG;
                              },
                              0);
  EXPECT_EQ(r, IDCANCEL);  // closed as nobody answers, not spinning
  EXPECT_GE(g_selfPaints, 2);
  EXPECT_LE(g_selfPaints, 40);
}

}  // namespace

}  // namespace user_paint_test

namespace user_paint_test {
namespace {

// A picture button (BS_BITMAP) shows its picture in the middle of its face,
// as the rows of a services page show theirs.
TEST_F(UserPaint, APictureButtonShowsItsPicture) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = u"PictureButtonHost";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, u"PictureButtonHost", u"Host", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr,
                             wc.hInstance, nullptr);
  ASSERT_NE(top, nullptr);
  HWND button = CreateWindowExW(0, u"Button", u"Text", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, 10, 10,
                                40, 30, top, reinterpret_cast<HMENU>(7), wc.hInstance, nullptr);
  ASSERT_NE(button, nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, 8, 8);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, picture);
  RECT all{0, 0, 8, 8};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(memory, &all, red);
  DeleteObject(red);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
  const std::string file = root_.path() + "/button.png";
  ASSERT_TRUE(platform::ui::RenderToPng(top, file));
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file, &png));
  const int top20 = 20;  // the caption band
  EXPECT_EQ(png.At(10 + 20, top20 + 10 + 15), RGB(255, 0, 0)) << "the picture in the middle";
  EXPECT_NE(png.At(10 + 20 - 6, top20 + 10 + 15), RGB(255, 0, 0)) << "only the picture's 8 pixels";
  DestroyWindow(top);
  DeleteObject(picture);
}

LRESULT CALLBACK RedPainterProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcW(hwnd, m, wp, lp);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT all{};
  GetClientRect(hwnd, &all);
  HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(hdc, &all, b);
  DeleteObject(b);
  EndPaint(hwnd, &ps);
  return 0;
}

// A picture static that holds no picture paints nothing, and a group box
// only its frame and label, so what their parent painted under them shows
// (a page that paints its pictures where such statics lie); a text static
// covers it with its face.
TEST_F(UserPaint, APictureStaticWithoutAPictureAndAGroupBoxShowWhatLiesUnderThem) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RedPainterProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = u"RedPainter";
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, u"RedPainter", u"Host", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr, wc.hInstance,
                             nullptr);
  ASSERT_NE(top, nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 20, 20, top, nullptr, wc.hInstance,
                  nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_LEFT, 50, 10, 20, 20, top, nullptr, wc.hInstance,
                  nullptr);
  CreateWindowExW(0, u"Button", u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 32, 100, 28, top, nullptr,
                  wc.hInstance, nullptr);
  const std::string file = root_.path() + "/statics.png";
  ASSERT_TRUE(platform::ui::RenderToPng(top, file));
  tovtest::Png png;
  ASSERT_TRUE(tovtest::ReadPng(file, &png));
  EXPECT_EQ(png.At(20, 20 + 20), RGB(255, 0, 0)) << "under the empty picture static";
  EXPECT_NE(png.At(60, 20 + 20), RGB(255, 0, 0)) << "under the text static";
  EXPECT_EQ(png.At(50, 20 + 32 + 24), RGB(255, 0, 0)) << "inside the group box";
  EXPECT_NE(png.At(0, 20 + 32 + 24), RGB(255, 0, 0)) << "on the group box's frame";
  DestroyWindow(top);
}

}  // namespace
}  // namespace user_paint_test
