// The page preview: its adjustments of the record, the sheet's fitting into
// the canvas, the colour maps, and a paint into real windows read back by
// their pixels.
#include <gtest/gtest.h>

#include "test_root.h"
#include "ui/preview/page_preview.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace {

std::string Show(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}

TEST(PreviewGeometry, RoundTenthsLooksAtTheFirstDecimal) {
  const struct {
    double value;
    int expected;
  } cases[] = {{2.39, 2}, {2.4, 3}, {2.0, 2}, {0.95, 1}, {7.35, 7}, {47.909, 48}, {84.44, 85}, {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(preview::RoundTenths(c.value), c.expected) << c.value;
}

// Worked by hand: A = max(w, 2794), B = max(h, 4318); portrait w*W*0.62/A by
// h*H*0.87/B (0.96 when square), landscape h*W*0.85/B by w*H*0.56/A (0.62
// when square), centred with integer halves.
TEST(PreviewGeometry, NormalViewFitting) {
  const struct {
    const char* what;
    RECT target;
    int32_t w, h;
    bool portrait;
    RECT expected;
  } cases[] = {
      // 47.9 -> 48 wide, 84.4 -> 85 high.
      {"letter portrait", {0, 0, 100, 150}, 2159, 2794, true, {26, 32, 74, 117}},
      // 44.38 -> 44, 66.70 -> 67 (0.96).
      {"square portrait", {0, 0, 100, 150}, 2000, 2000, true, {28, 41, 72, 108}},
      // 82.50 -> 83, 43.27 -> 43.
      {"letter landscape", {0, 0, 150, 100}, 2159, 2794, false, {33, 28, 116, 71}},
      // 59.05 -> 59, 44.38 -> 44 (0.62).
      {"square landscape", {0, 0, 150, 100}, 2000, 2000, false, {45, 28, 104, 72}},
      // Larger than 11 x 17 fills the frame: 62 x 130.5 -> 131.
      {"large portrait", {0, 0, 100, 150}, 8410, 11890, true, {19, 9, 81, 140}},
      // The target's corner moves the result.
      {"offset target", {10, 20, 110, 170}, 2159, 2794, true, {36, 52, 84, 137}},
  };
  for (const auto& c : cases) {
    const RECT r = preview::FitNormal(c.target, c.w, c.h, c.portrait);
    EXPECT_EQ(Show(r), Show(c.expected)) << c.what;
  }
}

// 8.5 in gives 50 px and 42 in 90 px; between them a straight line:
// 11 in is 50 + 2.5 * 40 / 33.5 = 52.98 -> 52.
TEST(PreviewGeometry, LargeViewFitting) {
  const struct {
    const char* what;
    int32_t w, h;
    bool portrait;
    int32_t zoom;
    bool actual;
    RECT expected;
  } cases[] = {
      {"letter", 2159, 2794, true, 100, false, {5, 5, 55, 57}},
      {"letter landscape", 2159, 2794, false, 100, false, {5, 5, 57, 55}},
      // 17 x 22 in: 60.15 and 66.12.
      {"letter at 200", 2159, 2794, true, 200, false, {5, 5, 65, 71}},
      {"letter at 200, actual size", 2159, 2794, true, 200, true, {5, 5, 55, 57}},
      {"42 inches", 10668, 10668, true, 100, false, {5, 5, 95, 95}},
  };
  for (const auto& c : cases) {
    const RECT r = preview::FitLarge(RECT{5, 5, 200, 200}, c.w, c.h, c.portrait, c.zoom, c.actual);
    EXPECT_EQ(Show(r), Show(c.expected)) << c.what;
  }
}

TEST(PreviewColors, EconomodeAndSepia) {
  EXPECT_EQ(preview::MapColor(RGB(0, 0, 0), true), RGB(128, 128, 128));
  EXPECT_EQ(preview::MapColor(RGB(255, 255, 255), true), RGB(255, 255, 255));
  EXPECT_EQ(preview::MapColor(RGB(100, 50, 0), true), RGB(178, 153, 128));
  EXPECT_EQ(preview::MapColor(RGB(100, 50, 0), false), RGB(100, 50, 0));
  // Index (30 R + 59 G + 11 B + 50) / 800 into the ramp.
  const struct {
    COLORREF in, out;
  } sepia[] = {{RGB(0, 0, 0), RGB(0, 0, 0)},
               {RGB(255, 255, 255), RGB(255, 255, 255)},
               {RGB(128, 128, 128), RGB(191, 144, 111)},  // 16
               {RGB(255, 0, 0), RGB(127, 91, 52)},        // 9
               {RGB(0, 0, 255), RGB(36, 15, 0)}};         // 3
  for (const auto& c : sepia) EXPECT_EQ(preview::SepiaColor(c.in), c.out) << std::hex << c.in;
}

TEST(PreviewSettingsLoad, ZoomAndLayoutCapability) {
  const struct {
    const char* what;
    int32_t zoom, largeView, capability, pages, borders, booklet, order;
    int32_t zoomOut, pagesOut, bordersOut, bookletOut, orderOut;
  } cases[] = {
      {"10 shows as 25", 10, 0, 3, 3, 1, 1, 2, 25, 3, 1, 1, 2},
      {"500 shows as 400", 500, 0, 3, 3, 0, 0, 1, 400, 3, 0, 0, 1},
      {"500 in the large view", 500, 1, 3, 3, 0, 0, 1, 500, 3, 0, 0, 1},
      {"2000 in the large view", 2000, 1, 3, 3, 0, 0, 1, 1000, 3, 0, 0, 1},
      {"one page only", 50, 0, 1, 3, 1, 2, 3, 100, 1, 0, 0, 0},
      {"one page only, large view", 50, 1, 1, 3, 1, 2, 3, 50, 1, 0, 0, 0},
      {"borders always", 100, 0, 2, 4, 0, 1, 3, 100, 4, 1, 1, 0},
      {"code 0 reads as 1", 100, 0, 3, 0, 0, 0, 0, 100, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CJXPagePreview preview;
    PreviewSettings s;
    s.scalePercent = c.zoom;
    s.largeView = c.largeView;
    s.layoutCapability = c.capability;
    s.pagesPerSheetCode = c.pages;
    s.pageBorders = c.borders;
    s.booklet = c.booklet;
    s.pageOrder = c.order;
    preview.LoadSettings(s);
    const PreviewSettings& out = preview.settings();
    EXPECT_EQ(out.scalePercent, c.zoomOut) << c.what;
    EXPECT_EQ(out.pagesPerSheetCode, c.pagesOut) << c.what;
    EXPECT_EQ(out.pageBorders, c.bordersOut) << c.what;
    EXPECT_EQ(out.booklet, c.bookletOut) << c.what;
    EXPECT_EQ(out.pageOrder, c.orderOut) << c.what;
  }
}

TEST(PreviewSettingsLoad, PrintDocumentOnAndTiles) {
  CJXPagePreview preview;
  PreviewSettings s;
  s.printDocumentOn = 1;
  s.documentWidth = 2100, s.documentHeight = 2970;  // A4 onto letter
  s.outputWidth = 2159, s.outputHeight = 2794;
  s.scaleToFit = 1;
  preview.LoadSettings(s);
  // 2794 * 100 / 2970 = 94.07 and 2159 * 100 / 2100 = 102.8: the smaller.
  EXPECT_EQ(preview.settings().scalePercent, 94);
  EXPECT_FALSE(preview.sameSize());

  s.scaleToFit = 0;
  s.outputWidth = 2100, s.outputHeight = 2970;
  s.layoutVariant = 3;
  preview.LoadSettings(s);
  EXPECT_TRUE(preview.sameSize());
  EXPECT_EQ(preview.settings().pageAlignment, 4) << "centred";
  EXPECT_EQ(preview.settings().scalePercent, 100);

  s.largeView = 1;
  s.scalePercent = 300;
  preview.LoadSettings(s);
  EXPECT_EQ(preview.settings().scalePercent, 100) << "the large view shows the document at its size";

  // Only the first n x n tile flags are taken; the others keep theirs.
  PreviewSettings tiles;
  tiles.posterGrid = 2;
  for (int i = 0; i < 25; ++i) tiles.tileSelected[i] = 0;
  preview.LoadSettings(tiles);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(preview.settings().tileSelected[i], i < 4 ? 0 : 1) << i;
  // An image only with isImage exactly 1.
  tiles.isImage = 2;
  preview.LoadSettings(tiles);
  EXPECT_EQ(preview.settings().isImage, 0);
}

// A dialog with the two canvases on top of each other, painted for real.
class PreviewPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    portrait_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 150, dialog_,
                                reinterpret_cast<HMENU>(INT_PTR(IDC_BTN_PREVIEW_PORT)), nullptr, nullptr);
    landscape_ = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 150, 100, dialog_,
                                 reinterpret_cast<HMENU>(INT_PTR(IDC_BTN_PREVIEW_LAND)), nullptr, nullptr);
    ASSERT_NE(portrait_, nullptr);
    ASSERT_NE(landscape_, nullptr);
    s_.portraitControl = portrait_;
    s_.landscapeControl = landscape_;
    s_.documentWidth = 2159;
    s_.documentHeight = 2794;
    // The sheet's own pixels are probed: no watermark over them.
    s_.noWatermark = 1;
  }
  void TearDown() override { DestroyWindow(dialog_); }
  COLORREF Pixel(HWND w, int x, int y) {
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }
  void Paint() {
    InvalidateRect(portrait_, nullptr, TRUE);
    InvalidateRect(landscape_, nullptr, TRUE);
    preview_.LoadSettings(s_);
    preview_.Paint();
  }

  tovtest::TempRoot root_;
  HWND dialog_ = nullptr, portrait_ = nullptr, landscape_ = nullptr;
  PreviewSettings s_;
  CJXPagePreview preview_;
};

TEST_F(PreviewPaint, TheSheetIsDrawnInTheVisibleCanvas) {
  Paint();
  EXPECT_TRUE(IsWindowVisible(portrait_));
  EXPECT_FALSE(IsWindowVisible(landscape_));
  // The letter page of the fitting table, {26, 32, 74, 117}: a black frame
  // round a white sheet.
  EXPECT_EQ(Show(preview_.paperRect()), "{26,32,74,117}");
  EXPECT_EQ(preview_.unit(), (48 + 85) / 28);
  EXPECT_EQ(Pixel(portrait_, 26, 60), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(portrait_, 73, 60), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(portrait_, 50, 32), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(portrait_, 50, 70), RGB(255, 255, 255));

  // Landscape moves the picture to the other canvas.
  s_.orientation = 2;
  Paint();
  EXPECT_FALSE(IsWindowVisible(portrait_));
  EXPECT_TRUE(IsWindowVisible(landscape_));
  EXPECT_EQ(Show(preview_.paperRect()), "{33,28,116,71}");
  EXPECT_EQ(Pixel(landscape_, 33, 50), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(landscape_, 70, 50), RGB(255, 255, 255));
}

// The copy to the canvas takes the image-shift arrow's 11 pixels more on the
// left and the top, under right-to-left layout on the right and the top.
TEST_F(PreviewPaint, TheImageShiftArrowWidensTheCopyTowardsItsSide) {
  s_.imageShift = 1;
  Paint();
  const RECT p = preview_.paperRect();
  const RECT ltr = preview_.CopyExtent(false), rtl = preview_.CopyExtent(true);
  EXPECT_LE(ltr.left, p.left - 11);
  EXPECT_LE(ltr.top, p.top - 11);
  EXPECT_EQ(ltr.right, p.right);
  EXPECT_GE(rtl.right, p.right + 11);
  EXPECT_LE(rtl.top, p.top - 11);
  EXPECT_EQ(rtl.left, p.left);
  s_.imageShift = 0;
  Paint();
  EXPECT_EQ(Show(preview_.CopyExtent(true)), Show(preview_.paperRect()));
}

TEST_F(PreviewPaint, TwoPagesPerSheetTurnTheSheet) {
  // Letter portrait: the two cells (w x h/2) are wider than high, so the
  // sheet turns and the landscape canvas shows it.
  s_.pagesPerSheetCode = 2;
  Paint();
  EXPECT_EQ(preview_.effectiveOrientation(), 2);
  EXPECT_TRUE(IsWindowVisible(landscape_));
  s_.pagesPerSheetCode = 3;
  Paint();
  EXPECT_EQ(preview_.effectiveOrientation(), 1);
}

TEST_F(PreviewPaint, SheetsBehindAndOverThePage) {
  // Free space on both axes: offsets 8 and 6.
  s_.backSheet1 = 1;
  s_.frontSheet1 = 1;
  Paint();
  const RECT p = preview_.paperRect();
  // The back sheet shows above and left of the paper, moved by (-8, -6).
  EXPECT_EQ(Pixel(portrait_, p.left - 4, p.top + 20), RGB(199, 185, 199));
  // The front sheet, moved by (8, 6), sticks out below and on the right.
  EXPECT_EQ(Pixel(portrait_, p.right + 3, p.top + 40), RGB(199, 185, 199));
  EXPECT_EQ(Pixel(portrait_, p.left + 20, p.bottom + 3), RGB(199, 185, 199));
  // Over the white page the sheet's colour combines by AND with white.
  EXPECT_EQ(Pixel(portrait_, p.left + 20, p.top + 30), RGB(199, 185, 199));
}

TEST_F(PreviewPaint, AZeroSizedPaperIsDrawnAsElevenBySeventeen) {
  s_.documentWidth = 0;
  s_.documentHeight = 0;
  Paint();
  // 2794 x 4318 in 100 x 150: 62 x 130.5 -> 131, as the largest paper.
  EXPECT_EQ(Show(preview_.paperRect()), "{19,9,81,140}");
}

}  // namespace
