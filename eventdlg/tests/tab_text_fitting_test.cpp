// Tab texts cut to the tab of the divider set (with the platform's fixed
// test font, every character as wide as "W"), the two field rules, and the
// preview checked at chosen pixels.
#include <gtest/gtest.h>

#include <string>

#include "eventdlg/tab_text_fitting.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace tab_text_fitting_test {

TEST(TabTextFitting, CutPointsFollowTheLimitTable) {
  // The limit is k widths of "W" plus one: k characters of the fixed font fit.
  const struct {
    int tabs;
    size_t kept;
  } cases[] = {{3, 13}, {4, 10}, {5, 9}, {6, 8}, {8, 7}, {10, 5}, {0, 0}, {7, 0}};
  const std::u16string text(40, u'W');
  for (const auto& c : cases) {
    EXPECT_EQ(FitTabText(text, c.tabs).size(), c.kept) << c.tabs << " tabs";
    // A text that fits stays whole.
    const std::u16string shorter(c.kept, u'i');
    EXPECT_EQ(FitTabText(shorter, c.tabs), shorter) << c.tabs << " tabs";
  }
  EXPECT_TRUE(IsTabTextCharAllowed(std::u16string(4, u'W'), u'W', 10));
  EXPECT_FALSE(IsTabTextCharAllowed(std::u16string(5, u'W'), u'W', 10));
  EXPECT_TRUE(IsTabTextCharAllowed(std::u16string(5, u'W'), 8, 10));
  EXPECT_FALSE(IsTabTextCharAllowed(u"", u'a', 0));
  char16_t out[8] = {u'x'};
  EXPECT_EQ(FitTabText(nullptr, 0, out, 3), 1);
  EXPECT_EQ(out[0], 0);
}

TEST(TabTextFitting, PageFieldRules) {
  EXPECT_TRUE(IsInsertPageCharAllowed(u"12", u'3'));
  EXPECT_FALSE(IsInsertPageCharAllowed(u"12", u'-'));
  EXPECT_TRUE(IsInsertPageCharAllowed(u"12", 8));
  EXPECT_TRUE(IsInsertPageCharAllowed(u"12", 22));
  EXPECT_FALSE(IsInsertPageCharAllowed(std::u16string(49, u'1'), u'1'));
  EXPECT_EQ(SanitizeInsertPageText(u"12a4"), u"12");
  EXPECT_EQ(SanitizeInsertPageText(std::u16string(60, u'7')), std::u16string(49, u'7'));
}

// The preview drawn into a bitmap of w x h.
struct Preview : ::testing::Test {
  static constexpr int w = 100, h = 200;
  void Draw(int tabs, const std::u16string& text, bool rotate90, bool rtl) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT area{0, 0, w, h};
    DrawTabSheetPreview(dc, area, tabs, text, rotate90, rtl);
  }
  void TearDown() override {
    if (!dc) return;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
  // Rows holding black pixels in the columns [x1, x2): first and last.
  std::pair<int, int> BlackRows(int x1, int x2, int y1, int y2) {
    int first = -1, last = -1;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x)
        if (At(x, y) == RGB(0, 0, 0)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

constexpr COLORREF kGrey = 0xD3D3D3;
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST_F(Preview, ThreeTabsLeftToRight) {
  Draw(3, u"WWWW", true, false);
  EXPECT_EQ(At(w / 2, 0), RGB(0, 0, 0));     // the frame
  EXPECT_EQ(At(20, 5), kWhite);              // the sheet's body
  EXPECT_EQ(At(90, 100), kGrey);             // beyond the tab
  EXPECT_EQ(At(50, int(0.05 * h) - 2), kGrey);  // above the tab
  EXPECT_EQ(At(68, int(0.05 * h) + 3), kWhite);  // the tab
  // The text runs down the tab, centred on the middle.
  const auto [first, last] = BlackRows(42, 68, int(0.05 * h) + 2, int(0.95 * h) - 2);
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first + last) / 2.0, h / 2.0, 6.0);
}

TEST_F(Preview, TenTabsTurnedTheOtherWay) {
  Draw(10, u"WWW", false, false);
  EXPECT_EQ(At(50, int(0.25 * h) - 3), kGrey);
  EXPECT_EQ(At(50, int(0.25 * h) + 3), kWhite);
  EXPECT_EQ(At(50, int(0.75 * h) + 3), kGrey);
  const auto [first, last] = BlackRows(42, 68, int(0.25 * h) + 2, int(0.75 * h) - 2);
  ASSERT_GE(first, 0);
  EXPECT_NEAR((first + last) / 2.0, h / 2.0, 6.0);
}

TEST_F(Preview, RightToLeftMirrorsTheSheet) {
  Draw(4, u"WW", true, true);
  EXPECT_EQ(At(90, 5), kWhite);
  EXPECT_EQ(At(10, 100), kGrey);
  EXPECT_EQ(At(35, 100), kWhite);
}

TEST_F(Preview, WithoutADividerSetNoText) {
  Draw(0, u"WWWW", true, false);
  EXPECT_EQ(At(50, int(0.05 * h) + 3), kWhite);
  EXPECT_EQ(BlackRows(42, 68, int(0.05 * h) + 2, int(0.95 * h) - 2).first, -1);
}

}  // namespace tab_text_fitting_test

namespace tab_text_fitting_test {

std::u16string TextOf(HWND window) {
  char16_t text[300] = {};
  GetWindowTextW(window, text, 300);
  return text;
}

// The two fields as a user types into them.
TEST(TabSheetFields, TypingIntoTheRealEdits) {
  HWND page = CreateWindowExW(0, u"Edit", u"", WS_POPUP, 0, 0, 80, 20, nullptr, nullptr, nullptr, nullptr);
  HWND text = CreateWindowExW(0, u"Edit", u"", WS_POPUP, 0, 0, 80, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(text, nullptr);
  SubclassTabSheetEdit(page, InsertPageEditProc);
  SubclassTabSheetEdit(text, TabTextEditProc);
  for (char16_t c : std::u16string(u"1a2-3")) SendMessageW(page, WM_CHAR, c, 0);
  EXPECT_EQ(TextOf(page), u"123");
  SetCurrentTabCount(10);
  for (int i = 0; i < 8; ++i) SendMessageW(text, WM_CHAR, u'W', 0);
  EXPECT_EQ(TextOf(text), u"WWWWW");
  SetCurrentTabCount(0);
  SetWindowTextW(text, u"");
  SendMessageW(text, WM_CHAR, u'a', 0);
  EXPECT_EQ(TextOf(text), u"");
  DestroyWindow(page);
  DestroyWindow(text);
}

}  // namespace tab_text_fitting_test
