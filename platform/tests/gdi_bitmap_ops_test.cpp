// Bitmaps of resource modules in memory DCs, source-combining blits and
// transparent blits.
#include <gtest/gtest.h>

#include "test_root.h"
#include "win32/windows.h"

namespace gdi_bitmap_ops_test {

namespace {

// A memory DC with a 32-bit bitmap of the size, filled with one colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(GdiBitmaps, ResourceBitmapSelectsAndDescribesItself) {
  tovtest::TempRoot root;
  HMODULE module = LoadLibraryExW(u"restest.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(103));
  ASSERT_NE(picture, nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObjectW(picture, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(GetObjectW(picture, 0, nullptr), int(sizeof bm));

  HDC source = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(source, picture);
  ASSERT_NE(old, nullptr);
  Canvas target(4, 4, RGB(1, 2, 3));
  ASSERT_TRUE(BitBlt(target.dc, 1, 1, 2, 2, source, 0, 0, SRCCOPY));
  // The resource's rows are stored bottom-up: blue and white on top, red
  // and green below.
  EXPECT_EQ(GetPixel(target.dc, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(target.dc, 2, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target.dc, 1, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(1, 2, 3));
  EXPECT_FALSE(DeleteObject(picture));  // still selected
  SelectObject(source, old);
  EXPECT_TRUE(DeleteObject(picture));
  EXPECT_EQ(GetObjectW(picture, sizeof bm, &bm), 0);
  DeleteDC(source);
  FreeLibrary(module);
}

TEST(GdiBitmaps, SourceCombiningOperations) {
  struct Case {
    DWORD rop;
    COLORREF expected;
  } cases[] = {{SRCAND, RGB(0x10, 0x00, 0x30)}, {SRCINVERT, RGB(0xE0, 0xF0, 0x0F)}, {SRCPAINT, RGB(0xF0, 0xF0, 0x3F)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop);
    Canvas dst(2, 2, RGB(0x30, 0xF0, 0x30));
    Canvas src(2, 2, RGB(0xD0, 0x00, 0x3F));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), c.expected);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(0x30, 0xF0, 0x30));
  }
  // Combining operations stretch too, and any ternary code is evaluated
  // from its truth table: 0x99 is the inverse of source XOR destination.
  Canvas dst(2, 2, RGB(0x0F, 0x00, 0xFF)), src(2, 2, RGB(0xFF, 0x00, 0x0F));
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 1, 1, SRCINVERT));
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(0xF0, 0x00, 0xF0));
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x00990066));
  EXPECT_EQ(GetPixel(dst.dc, 0, 1), RGB(0xF0, 0xFF, 0x00));
}

TEST(GdiBitmaps, TransparentColourIsLeftOut) {
  Canvas picture(2, 1, RGB(255, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  RECT right{1, 0, 2, 1};
  FillRect(picture.dc, &right, green);
  DeleteObject(green);
  Canvas target(4, 2, RGB(10, 20, 30));
  ASSERT_TRUE(TransparentBlt(target.dc, 0, 0, 4, 2, picture.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(target.dc, 1, 1), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(target.dc, 2, 0), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(target.dc, 3, 1), RGB(0, 128, 0));
  EXPECT_FALSE(TransparentBlt(target.dc, 0, 0, 0, 2, picture.dc, 0, 0, 2, 1, 0));
}

}  // namespace

}  // namespace gdi_bitmap_ops_test
