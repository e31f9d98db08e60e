// The page banners painted from the UI resource module onto a memory DC that
// stands for the page, positioned by the page's controls.
#include "foundation/page_banners.h"

#include <gtest/gtest.h>

#include "test_root.h"
#include "win32/windows.h"

namespace {

// A grey that occurs in neither banner, so an unpainted pixel can be told from a painted one.
constexpr COLORREF kPage = RGB(200, 200, 200);

class PageBanners : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file: its resources are available, but none of its code runs.
    module = LoadLibraryExW(u"tovuires.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    page = CreateWindowExW(0, u"STATIC", u"page", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    dc = CreateCompatibleDC(nullptr);
    surface = CreateCompatibleBitmap(dc, 300, 200);
    old = SelectObject(dc, surface);
    HBRUSH brush = CreateSolidBrush(kPage);
    RECT all{0, 0, 300, 200};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  void TearDown() override {
    // The original bitmap goes back first, because a bitmap still selected into a DC must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    DestroyWindow(page);
    FreeLibrary(module);
  }
  // For a child window the menu parameter carries the control id. Destroying the page destroys
  // these children too.
  void Control(int id, int x, int y, int w, int h) {
    ASSERT_NE(CreateWindowExW(0, u"STATIC", u"", WS_CHILD, x, y, w, h, page,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr),
              nullptr);
  }
  tovtest::TempRoot root;
  HMODULE module = nullptr;
  HWND page = nullptr;
  HDC dc = nullptr;
  HBITMAP surface = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(PageBanners, StatusBannerSitsOnTheControlsBottomEdgeWithMagentaShowingThrough) {
  // The bottom edge is 100 + 20 = 120, so a banner 3 high covers rows 117 to 119, and 6 columns
  // from 10 reach 15. The last two checks probe one row above and one column to the right.
  Control(1049, 10, 100, 60, 20);
  DrawStatusBanner(page, dc, module);
  // The banner is 6 x 3: two magenta columns, then blue.
  EXPECT_EQ(GetPixel(dc, 10, 117), kPage);
  EXPECT_EQ(GetPixel(dc, 11, 119), kPage);
  EXPECT_EQ(GetPixel(dc, 12, 117), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 15, 119), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 12, 116), kPage);
  EXPECT_EQ(GetPixel(dc, 16, 118), kPage);
}

TEST_F(PageBanners, TabBannerShowsTheImageWhereTheMaskIsBlack) {
  Control(111, 50, 20, 8, 6);
  DrawTabBanner(page, dc, module);
  // The image is red, 4 x 2; the mask's left half is black.
  EXPECT_EQ(GetPixel(dc, 50, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 51, 21), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 52, 20), kPage);
  EXPECT_EQ(GetPixel(dc, 53, 21), kPage);
  // Rows 22 and below still lie inside the 8 x 6 control, so the image is not stretched to fill
  // it.
  EXPECT_EQ(GetPixel(dc, 50, 22), kPage);
  EXPECT_EQ(GetPixel(dc, 57, 25), kPage);
}

TEST_F(PageBanners, WithoutTheControlOrTheModuleNothingIsPainted) {
  // First the module without controls, then a control without the module.
  DrawStatusBanner(page, dc, module);
  DrawTabBanner(page, dc, module);
  Control(1049, 10, 100, 60, 20);
  DrawStatusBanner(page, dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 12, 117), kPage);
  EXPECT_EQ(GetPixel(dc, 50, 20), kPage);
}

}  // namespace
