// What a person sees of a tab row, a combo box and a tree, read off the
// rendered picture and the window dump: a row of tabs wider than its control
// scrolls behind a pair of arrows with the current tab in view and every
// shown title whole; a disabled combo box is drawn greyed; a tree longer
// than its box has a scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/ui.h"
#include "platform/ui_render.h"
#include "png_reader.h"
#include "test_root.h"
#include "user_test_parent.h"
#include "win32/commctrl.h"
#include "win32/windows.h"

namespace user_control_pictures_test {

namespace {

constexpr int kCaption = 20;  // the band above the client area in a picture

tovtest::Png Picture(HWND window, const tovtest::TempRoot& root) {
  const std::string file = root.path() + "/picture.png";
  tovtest::Png png;
  EXPECT_TRUE(platform::ui::RenderToPng(window, file));
  EXPECT_TRUE(tovtest::ReadPng(file, &png));
  return png;
}

// The control's rectangle in the picture of its top-level window.
RECT InPicture(HWND control, HWND top) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
  OffsetRect(&r, 0, kCaption);
  return r;
}

int TextWidth(HWND control, const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = nullptr;
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

struct TabCase {
  const char* what;
  int width;  // of the tab control
  std::vector<std::u16string> titles;
  int current;
  bool arrows;
};

class TabRow : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabRow, ShowsTheCurrentTabAndWholeTitlesAndScrollsWhenTooWide) {
  const TabCase c = GetParam();
  tovtest::TempRoot root;
  usertest::RecorderWindow parent;
  // The window is wider than the row, so the whole row is pictured.
  SetWindowPos(parent.hwnd(), nullptr, 0, 0, c.width + 40, 200, SWP_NOMOVE | SWP_NOZORDER);
  HWND tab = parent.Child(WC_TABCONTROLW, 0, 40, 0, 0, c.width, 120);
  ASSERT_NE(tab, nullptr);
  for (size_t i = 0; i < c.titles.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(c.titles[i].c_str());
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(c.current), 0);

  HWND arrows = GetDlgItem(tab, 1);
  EXPECT_EQ(arrows != nullptr && IsWindowVisible(arrows), c.arrows);
  const std::string dump = platform::ui::DumpWindowTree(parent.hwnd());
  EXPECT_EQ(dump.find(" arrows") != std::string::npos, c.arrows) << dump;
  RECT arrowRect{c.width, 0, c.width, 0};
  if (c.arrows) {
    GetWindowRect(arrows, &arrowRect);
    MapWindowPoints(nullptr, tab, reinterpret_cast<POINT*>(&arrowRect), 2);
    EXPECT_EQ(arrowRect.right, c.width);
  }
  // Each tab is at least as wide as its title; the current one lies wholly
  // inside the row, left of the arrows.
  for (size_t i = 0; i < c.titles.size(); ++i) {
    RECT r{};
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
    EXPECT_GE(r.right - r.left, TextWidth(tab, c.titles[i]) + 4) << c.what << " tab " << i;
  }
  RECT current{};
  SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(c.current), reinterpret_cast<LPARAM>(&current));
  EXPECT_GE(current.left, 0) << c.what;
  EXPECT_LE(current.right, arrowRect.left) << c.what;

  // The picture: the current tab's frame is drawn at its place, and nothing
  // of a tab is drawn between the last whole tab and the arrows.
  const tovtest::Png png = Picture(parent.hwnd(), root);
  const RECT at = InPicture(tab, parent.hwnd());
  const COLORREF edge = GetSysColor(COLOR_3DSHADOW);
  EXPECT_EQ(png.At(at.left + current.left, at.top + 12), edge) << c.what;
  EXPECT_EQ(png.At(at.left + current.right - 1, at.top + 12), edge) << c.what;
  LONG lastRight = 0;
  for (size_t i = 0; i < c.titles.size(); ++i) {
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    if (r.left >= 0 && r.right <= arrowRect.left) lastRight = std::max(lastRight, r.right);
  }
  for (LONG x = lastRight + 1; x < arrowRect.left; ++x)
    EXPECT_NE(png.At(at.left + x, at.top + 12), GetSysColor(COLOR_BTNTEXT)) << c.what << " x " << x;

  if (!c.arrows) return;
  // The right arrow brings the next tabs in; the left one goes back.
  RECT before{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&before));
  SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
  RECT after{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&after));
  SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 5));
  RECT back{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_LE(after.left, before.left) << c.what;
  EXPECT_GT(back.left, after.left) << c.what;
  if (before.left == 0) {
    EXPECT_LT(after.left, 0) << c.what;
    EXPECT_EQ(back.left, 0) << c.what;
  }
}

const std::vector<std::u16string> kNine = {u"Printing Shortcuts", u"Paper/Quality", u"Effects",
                                           u"Finishing",          u"Output",        u"Job Storage",
                                           u"Color",              u"Services",      u"Advanced"};

INSTANTIATE_TEST_SUITE_P(
    Rows, TabRow,
    ::testing::Values(TabCase{"ThreeFitTheirTitles", 360, {u"Printing Shortcuts", u"Color", u"Advanced"}, 0, false},
                      TabCase{"NineFromTheFirst", 360, kNine, 0, true},
                      TabCase{"NineOnTheSeventh", 360, kNine, 6, true},
                      TabCase{"NineOnTheLast", 360, kNine, 8, true},
                      TabCase{"NineInAWideSheet", 1200, kNine, 8, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A tab row that grows past its width when a tab is added gets its arrows
// then, and the row keeps the current tab in view when it changes.
TEST(TabRowGrowth, ArrowsComeWithTheTabThatOverflows) {
  usertest::RecorderWindow parent;
  HWND tab = parent.Child(WC_TABCONTROLW, 0, 40, 0, 0, 300, 120);
  for (size_t i = 0; i < kNine.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(kNine[i].c_str());
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    if (i == 0) {
      EXPECT_EQ(GetDlgItem(tab, 1) && IsWindowVisible(GetDlgItem(tab, 1)), FALSE);
    }
  }
  ASSERT_NE(GetDlgItem(tab, 1), nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(tab, 1)));
  for (int pick : {8, 3, 0, 5}) {
    ASSERT_TRUE(platform::UserPickTab(tab, pick));
    RECT r{}, a{};
    SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(pick), reinterpret_cast<LPARAM>(&r));
    GetWindowRect(GetDlgItem(tab, 1), &a);
    MapWindowPoints(nullptr, tab, reinterpret_cast<POINT*>(&a), 2);
    EXPECT_GE(r.left, 0) << pick;
    EXPECT_LE(r.right, a.left) << pick;
  }
}

struct ComboCase {
  const char* what;
  DWORD style;
  bool enabled;
};

class ComboPicture : public ::testing::TestWithParam<ComboCase> {};

// A disabled combo box shows its field on the dialog's face with grey text,
// as a disabled edit does; an enabled one a white field with black text.
TEST_P(ComboPicture, ADisabledFieldIsGreyed) {
  const ComboCase c = GetParam();
  tovtest::TempRoot root;
  usertest::RecorderWindow parent;
  HWND combo = parent.Child(WC_COMBOBOXW, c.style, 50, 10, 10, 200, 150);
  ASSERT_NE(combo, nullptr);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"WWWWWWWW MMMMMMMM"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EnableWindow(combo, c.enabled);
  const tovtest::Png png = Picture(parent.hwnd(), root);
  const RECT at = InPicture(combo, parent.hwnd());
  const COLORREF field = c.enabled ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_3DFACE);
  const COLORREF ink = c.enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  EXPECT_EQ(png.At(at.left + 150, at.top + 4), field) << c.what;
  // The text's darkest pixels are the ink's; none is black when disabled.
  bool inked = false, black = false;
  for (LONG y = at.top + 3; y < at.top + 20; ++y)
    for (LONG x = at.left + 3; x < at.left + 140; ++x) {
      inked = inked || png.At(x, y) == ink;
      black = black || png.At(x, y) == RGB(0, 0, 0);
    }
  EXPECT_TRUE(inked) << c.what;
  EXPECT_EQ(black, c.enabled) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Styles, ComboPicture,
                         ::testing::Values(ComboCase{"DropDownListEnabled", CBS_DROPDOWNLIST, true},
                                           ComboCase{"DropDownListDisabled", CBS_DROPDOWNLIST, false},
                                           ComboCase{"DropDownDisabled", CBS_DROPDOWN, false}),
                         [](const auto& info) { return std::string(info.param.what); });

struct TreeCase {
  const char* what;
  int items;
  bool bar;
};

class TreePicture : public ::testing::TestWithParam<TreeCase> {};

// A tree whose rows run past its box shows a scroll bar at its right edge.
TEST_P(TreePicture, RowsPastTheBoxBringAScrollBar) {
  const TreeCase c = GetParam();
  tovtest::TempRoot root;
  usertest::RecorderWindow parent;
  HWND tree = parent.Child(WC_TREEVIEWW, WS_BORDER, 60, 10, 10, 200, 120);
  ASSERT_NE(tree, nullptr);
  for (int i = 0; i < c.items; ++i) {
    std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u": Value";
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = text.data();
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
  }
  const tovtest::Png png = Picture(parent.hwnd(), root);
  const RECT at = InPicture(tree, parent.hwnd());
  // The bar's up and down buttons are framed on the face colour.
  const COLORREF face = GetSysColor(COLOR_3DFACE), window = GetSysColor(COLOR_WINDOW);
  const LONG x = at.right - 9;
  EXPECT_EQ(png.At(x, at.top + 4) == face, c.bar) << c.what;
  EXPECT_EQ(png.At(x, at.bottom - 4) == face, c.bar) << c.what;
  if (!c.bar) {
    EXPECT_EQ(png.At(x, at.bottom - 4), window) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TreePicture,
                         ::testing::Values(TreeCase{"ThreeRowsFit", 3, false}, TreeCase{"TwentyRowsDoNot", 20, true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace

}  // namespace user_control_pictures_test
