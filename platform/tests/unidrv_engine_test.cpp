/*
 * Drives the engine's surface, drawing, clip, path and palette calls directly, with no printer or
 * device behind them. The drawing tests work on small 24-bit bitmaps, each owned by a Surface that
 * creates and locks it when built and unlocks and deletes it when it goes out of scope. Results
 * are read back through pvScan0 and lDelta, so the same reader serves top-down and bottom-up
 * bitmaps. Clip and path enumerations must be started before anything is fetched from them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win32/unidrv.h"

namespace unidrv_engine_test {

namespace {

// The blue-green-red bytes of a pixel, read through the surface's own
// scan-line addressing.
std::vector<BYTE> PixelOf(SURFOBJ* so, LONG x, LONG y) {
  // lDelta is negative for a bottom-up surface, so the row product has to stay signed: with lDelta
  // -16, row 2 lies 32 bytes before pvScan0. Nothing here checks x and y against the bitmap's
  // size.
  const BYTE* p = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta + x * 3;
  return {p[0], p[1], p[2]};
}

struct Surface {
  explicit Surface(LONG w, LONG h, ULONG fl = 0) {
    // A row length of 0 leaves the padding to the engine, and the null pointer leaves it to supply
    // the pixel memory.
    hbm = EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, fl, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  }
  ~Surface() {
    // The lock is given back before the bitmap is deleted; so must not be used after this.
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  }
  HBITMAP hbm;
  SURFOBJ* so;
};

TEST(UnidrvEngine, BitmapsHaveTheirLayoutAndRefuseBadSizes) {
  Surface bottomUp(5, 3);
  ASSERT_TRUE(bottomUp.so);
  EXPECT_EQ(bottomUp.so->lDelta, -16);  // 15 bytes a row, padded to 16
  // Three rows of 16 bytes, the padding included.
  EXPECT_EQ(bottomUp.so->cjBits, 48u);
  // The first scan line is the top row, stored last.
  EXPECT_EQ(static_cast<BYTE*>(bottomUp.so->pvScan0), static_cast<BYTE*>(bottomUp.so->pvBits) + 32);
  Surface topDown(5, 3, BMF_TOPDOWN);
  EXPECT_EQ(topDown.so->lDelta, 16);
  EXPECT_EQ(topDown.so->pvScan0, topDown.so->pvBits);

  EXPECT_FALSE(EngCreateBitmap(SIZEL{0, 3}, 0, BMF_24BPP, 0, nullptr));
  EXPECT_FALSE(EngCreateBitmap(SIZEL{5, 3}, 12, BMF_24BPP, 0, nullptr));  // row shorter than its pixels
  EXPECT_FALSE(EngCreateBitmap(SIZEL{5, 3}, 0, BMF_JPEG, 0, nullptr));
  // The address of the test's own struct is no bitmap handle, so the lock has to answer null.
  EXPECT_FALSE(EngLockSurface(reinterpret_cast<HSURF>(&topDown)));
}

TEST(UnidrvEngine, FillsCopiesStretchesAndLinesDrawTheExpectedPixels) {
  Surface target(8, 4, BMF_TOPDOWN);
  BRUSHOBJ red{0x0000FF, nullptr, 0};  // COLORREF red
  RECTL all{0, 0, 8, 4};
  BRUSHOBJ white{0xFFFFFF, nullptr, 0};
  // The white ground gives a known value to every pixel that later calls must leave alone. 0xF0F0
  // takes the brush alone, hence no source and no mask.
  ASSERT_TRUE(EngBitBlt(target.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &white, nullptr, 0xF0F0));
  CLIPOBJ clip{};
  // With DC_RECT the bounds are the whole clip. The fill 1,1 to 6,3 meets the clip 0,0 to 3,4 in
  // 1,1 to 3,3, so only columns 1 and 2 of rows 1 and 2 turn red.
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = RECTL{0, 0, 3, 4};
  RECTL fill{1, 1, 6, 3};
  ASSERT_TRUE(EngBitBlt(target.so, nullptr, nullptr, &clip, nullptr, &fill, nullptr, nullptr, &red, nullptr, 0xF0F0));
  EXPECT_EQ(PixelOf(target.so, 1, 1), (std::vector<BYTE>{0, 0, 255}));
  EXPECT_EQ(PixelOf(target.so, 2, 2), (std::vector<BYTE>{0, 0, 255}));
  EXPECT_EQ(PixelOf(target.so, 3, 1), (std::vector<BYTE>{255, 255, 255}));  // clipped
  EXPECT_EQ(PixelOf(target.so, 1, 3), (std::vector<BYTE>{255, 255, 255}));  // bottom edge excluded
  // An unsupported raster operation is refused rather than drawn wrong.
  EXPECT_FALSE(EngBitBlt(target.so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &red, nullptr, 0x5A5A));

  // A 2 x 1 source, blue then green, copied and then stretched to 4 x 2.
  Surface source(2, 1);
  // The source is bottom-up, but with a single row pvScan0 is that row whatever the direction.
  BYTE* row = static_cast<BYTE*>(source.so->pvScan0);
  const BYTE pixels[6] = {255, 0, 0, 0, 255, 0};
  std::memcpy(row, pixels, 6);
  RECTL dest{6, 0, 8, 1};
  POINTL origin{0, 0};
  ASSERT_TRUE(EngCopyBits(target.so, source.so, nullptr, nullptr, &dest, &origin));
  EXPECT_EQ(PixelOf(target.so, 6, 0), (std::vector<BYTE>{255, 0, 0}));
  EXPECT_EQ(PixelOf(target.so, 7, 0), (std::vector<BYTE>{0, 255, 0}));
  // Each source pixel grows to 2 x 2: blue covers columns 4 and 5, green columns 6 and 7, both in
  // rows 2 and 3.
  RECTL stretched{4, 2, 8, 4}, src{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(target.so, source.so, nullptr, nullptr, nullptr, nullptr, nullptr, &stretched, &src,
                            nullptr, 3));
  EXPECT_EQ(PixelOf(target.so, 5, 3), (std::vector<BYTE>{255, 0, 0}));
  EXPECT_EQ(PixelOf(target.so, 6, 2), (std::vector<BYTE>{0, 255, 0}));

  BRUSHOBJ black{0, nullptr, 0};
  ASSERT_TRUE(EngLineTo(target.so, nullptr, &black, 0, 0, 3, 0, nullptr, 0x0D0D));
  EXPECT_EQ(PixelOf(target.so, 0, 0), (std::vector<BYTE>{0, 0, 0}));
  EXPECT_EQ(PixelOf(target.so, 2, 0), (std::vector<BYTE>{0, 0, 0}));
  EXPECT_EQ(PixelOf(target.so, 3, 0), (std::vector<BYTE>{255, 255, 255}));  // last point not drawn
}

TEST(UnidrvEngine, ClipsEnumerateAsRectanglesAndPathsAndPalettesAnswer) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = RECTL{2, 3, 10, 7};
  EXPECT_EQ(CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
  // The layout CLIPOBJ_bEnum fills: a count, then the rectangles. The byte size passed along tells
  // it how many fit.
  struct {
    ULONG c;
    RECTL r[4];
  } rects{};
  // FALSE means that no more rectangles follow, not that the call failed; the one rectangle is
  // still delivered.
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof(rects), reinterpret_cast<ULONG*>(&rects)));
  ASSERT_EQ(rects.c, 1u);
  EXPECT_EQ(rects.r[0].left, 2);
  EXPECT_EQ(rects.r[0].bottom, 7);
  EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof(rects), reinterpret_cast<ULONG*>(&rects)));
  EXPECT_EQ(rects.c, 0u);  // enumerated once

  PATHOBJ* path = CLIPOBJ_ppoGetPath(&clip);
  ASSERT_TRUE(path);
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  EXPECT_FALSE(PATHOBJ_bEnum(path, &data));
  ASSERT_EQ(data.count, 4u);
  EXPECT_EQ(data.flags, static_cast<ULONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  // Coordinates carry four fraction bits: 2 * 16 = 32 for the left edge, and 7 * 16 = 112 for the
  // bottom edge at the opposite corner.
  EXPECT_EQ(data.pptfx[0].x, 32);  // 2 in 28.4 fixed point
  EXPECT_EQ(data.pptfx[2].y, 112);
  // The path was made for the caller, who has to delete it.
  EngDeletePath(path);

  ULONG masks[3] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(nullptr, XO_DESTPALETTE, 3, masks), 3u);
  EXPECT_EQ(masks[0], 0x00FF0000u);
  EXPECT_EQ(masks[2], 0x000000FFu);
  ULONG table[2] = {0x112233, 0x445566};
  XLATEOBJ xlate{0, XO_TABLE, PAL_INDEXED, PAL_BGR, 2, table};
  ULONG out[2] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(&xlate, XO_SRCPALETTE, 2, out), 2u);
  EXPECT_EQ(out[1], 0x445566u);
  EXPECT_EQ(XLATEOBJ_iXlate(&xlate, 1), 0x445566u);
}

}  // namespace

}  // namespace unidrv_engine_test
