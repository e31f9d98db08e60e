// GDI+: start-up counting, images read from files written by the real
// libpng and libjpeg, rotation, colour matrices and drawing into DCs.
#include <gtest/gtest.h>
// INT32 comes from the platform's base types, not from the JPEG library.
#define XMD_H
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/gdiplus.h"
#include "win32/windows.h"

namespace gdiplus_test {

namespace {

using namespace Gdiplus;

// A file of the system root at a Windows path; returns the Linux path.
std::string RootFile(const std::u16string& windowsPath) {
  auto path = platform::MapWindowsPath(windowsPath);
  EXPECT_TRUE(path);
  // The image writers open their files directly and would fail on a missing folder, so the parents
  // are created here.
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
  return *path;
}

// Pixels as 0xAARRGGBB by position.
using Painter = std::function<DWORD(int x, int y)>;

// Splits each 0xAARRGGBB value into the byte order B, G, R, A that PNG_FORMAT_BGRA expects:
// 0xFF102030 is stored as 30 20 10 FF. A failed ASSERT in here leaves only this helper; the
// calling test goes on.
void WritePng(const std::u16string& at, int w, int h, const Painter& paint) {
  std::vector<BYTE> bgra(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      DWORD c = paint(x, y);
      BYTE* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = c >> 24;
    }
  png_image image;
  std::memset(&image, 0, sizeof image);
  // The simplified libpng API wants the structure zeroed and its version set before any call.
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_BGRA;
  // The row stride of 0 lets libpng work it out from the width, which fits because the buffer has
  // no padding between rows.
  ASSERT_TRUE(png_image_write_to_file(&image, RootFile(at).c_str(), 0, bgra.data(), 0, nullptr));
}

// Writes an image of one colour, so JPEG's loss stays within a small tolerance when a pixel is
// read back.
void WriteJpeg(const std::u16string& at, int w, int h, BYTE r, BYTE g, BYTE b) {
  FILE* f = std::fopen(RootFile(at).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before jpeg_create_compress, which already reports its
  // errors through it, and has to live as long as the compressor.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Derives its settings from in_color_space, so it must follow the input description and come
  // before the quality.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<BYTE> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
  // jpeg_write_scanlines advances next_scanline itself; the same row is handed over for every
  // line.
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// A bottom-up 24-bit Windows bitmap, its header fields as the format gives
// them; width and height may claim more than the file holds.
void WriteBmp(const std::u16string& at, int w, int h, const Painter& paint, int claimW = 0, int claimH = 0) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
  // 16.
  const int stride = ((w * 3) + 3) & ~3;
  // The pixels follow a 14-byte file header and a 40-byte info header, 54 bytes together. Zero
  // filling also sets the padding and the header fields that are not written below.
  std::vector<BYTE> file(54 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t o, uint32_t v) { std::memcpy(&file[o], &v, 4); };
  auto put16 = [&](size_t o, uint16_t v) { std::memcpy(&file[o], &v, 2); };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  // A claim of 0 means the real size. The buffer is always sized by w and h, so a larger claim
  // changes only the header.
  put32(18, static_cast<uint32_t>(claimW ? claimW : w));
  put32(22, static_cast<uint32_t>(claimH ? claimH : h));
  put16(26, 1);
  put16(28, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      DWORD c = paint(x, y);
      // The last row comes first in the file. With h = 4 and a stride of 16, row y = 0 starts at
      // 54 + 3 * 16 = 102.
      BYTE* p = &file[54 + static_cast<size_t>(h - 1 - y) * stride + x * 3];
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
    }
  // The temporary stream is closed at the end of the statement, so the file is complete when the
  // helper returns.
  std::ofstream(RootFile(at), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
}

// A 32-bit memory DC filled with one colour.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int w, int h, COLORREF fill) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    // The previous bitmap is kept because it has to be selected back before this one can be
    // deleted.
    old = SelectObject(dc, bitmap);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // The order matters: a bitmap still selected into a DC can't be deleted, so the old one goes
  // back in first. A Graphics made on the DC should be declared after the Surface, so that it is
  // destroyed before the DC.
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

class GdiPlus : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token_); }
  tovtest::TempRoot root_;
  ULONG_PTR token_ = 0;
};

// Rows are the input channels and columns the outputs. For grey, each colour column holds the same
// three weights, so red, green and blue all come out as the luminance; otherwise the colour part
// is the identity. Alpha is scaled by [3][3].
ColorMatrix Matrix(bool grey, REAL alpha, REAL lightness) {
  ColorMatrix m{};
  for (int i = 0; i < 3; ++i) {
    const REAL w = i == 0 ? 0.299f : i == 1 ? 0.587f : 0.114f;
    for (int j = 0; j < 3; ++j) m.m[i][j] = grey ? w : (i == j ? 1.0f : 0.0f);
  }
  m.m[3][3] = alpha;
  // Row 4 is added to the result, in units where 1 is full intensity: a lightness of 0.1 adds
  // about 25 of 255 levels.
  m.m[4][0] = m.m[4][1] = m.m[4][2] = lightness;
  m.m[4][4] = 1;
  return m;
}

TEST(GdiPlusStartup, IsCountedPerProcessAndChecksTheVersion) {
  tovtest::TempRoot root;
  // Built before any start-up, so its status must show the missing initialisation and not the
  // missing file. The same path is used three times, and only the start-up state changes the
  // answer.
  Image before(u"C:\\none.png");
  EXPECT_EQ(before.GetLastStatus(), GdiplusNotInitialized);
  ULONG_PTR a = 0, b = 0;
  GdiplusStartupInput input;
  // Versions just outside the accepted range on both sides; 1 and 3 are accepted below.
  for (UINT32 v : {0u, 4u}) {
    input.GdiplusVersion = v;
    EXPECT_EQ(GdiplusStartup(&a, &input, nullptr), UnsupportedGdiplusVersion) << v;
  }
  input.GdiplusVersion = 1;
  ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Ok);
  input.GdiplusVersion = 3;
  ASSERT_EQ(GdiplusStartup(&b, &input, nullptr), Ok);
  EXPECT_NE(a, b);
  // Ends one of two start-ups. The library has to stay usable until the second token is shut down
  // as well.
  GdiplusShutdown(a);
  Image during(u"C:\\none.png");
  EXPECT_EQ(during.GetLastStatus(), FileNotFound);  // still started by the second token
  GdiplusShutdown(b);
  Image after(u"C:\\none.png");
  EXPECT_EQ(after.GetLastStatus(), GdiplusNotInitialized);
  GpGraphics* g = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // The flat API has to refuse after the last shutdown too, even with a valid DC.
  EXPECT_EQ(GdipCreateFromHDC(dc, &g), GdiplusNotInitialized);
  DeleteDC(dc);
}

TEST_F(GdiPlus, ImageFilesOfEachFormatAndTheirFailures) {
  WritePng(u"C:\\img\\a.png", 3, 2, [](int, int) { return 0xFF102030u; });
  WriteJpeg(u"C:\\img\\b.jpg", 16, 8, 0, 0, 255);
  WriteBmp(u"C:\\img\\c.bmp", 5, 4, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0xFF00FF00u; });
  // Two by two pixels in the file, but a header claiming 100000 x 100000. At 24 bits that would be
  // about 30 GB, and the loader has to answer OutOfMemory.
  WriteBmp(u"C:\\img\\huge.bmp", 2, 2, [](int, int) { return 0u; }, 100000, 100000);
  // The extension says PNG but the content is text, so the expected failure depends on what the
  // file holds and not on its name.
  std::ofstream(RootFile(u"C:\\img\\text.png")) << "not an image";
  struct Case {
    const char16_t* path;
    Status status;
    UINT width, height;
    // 0 marks the JPEG row, whose lossy pixel is compared with a tolerance instead of exactly.
    DWORD topLeft;
  } cases[] = {
      {u"C:\\img\\a.png", Ok, 3, 2, 0xFF102030u},
      {u"C:\\img\\b.jpg", Ok, 16, 8, 0},
      {u"C:\\img\\c.bmp", Ok, 5, 4, 0xFFFF0000u},
      {u"C:\\img\\missing.png", FileNotFound, 0, 0, 0},
      {u"C:\\img\\text.png", UnknownImageFormat, 0, 0, 0},
      {u"C:\\img\\huge.bmp", OutOfMemory, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    Image image(c.path);
    EXPECT_EQ(image.GetLastStatus(), c.status);
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    if (c.status != Ok) {
      // A failed load leaves no native image behind, and width and height read as 0.
      EXPECT_EQ(image.native_, nullptr);
      continue;
    }
    DWORD px = 0;
    ASSERT_EQ(GdipBitmapGetPixel(image.native_, 0, 0, &px), Ok);
    if (c.topLeft) EXPECT_EQ(px, c.topLeft);
    else EXPECT_NEAR(static_cast<int>(px & 0xFF), 255, 2);  // the JPEG's blue
  }
}

TEST_F(GdiPlus, RotateAndFlipMoveAMarkedCorner) {
  // 4 x 2, the top-left pixel marked.
  WritePng(u"C:\\img\\mark.png", 4, 2, [](int x, int y) { return x == 0 && y == 0 ? 0xFFFF0000u : 0xFFFFFFFFu; });
  struct Case {
    RotateFlipType type;
    UINT width, height;
    int x, y;  // where the mark lands
  } cases[] = {
      {RotateNoneFlipNone, 4, 2, 0, 0}, {Rotate90FlipNone, 2, 4, 1, 0}, {Rotate180FlipNone, 4, 2, 3, 1},
      {Rotate270FlipNone, 2, 4, 0, 3},  {RotateNoneFlipX, 4, 2, 3, 0},  {RotateNoneFlipY, 4, 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Loaded afresh for each case, because RotateFlip changes the image in place and the turns
    // would otherwise add up.
    Image image(u"C:\\img\\mark.png");
    ASSERT_EQ(image.RotateFlip(c.type), Ok);
    ASSERT_EQ(image.GetWidth(), c.width);
    ASSERT_EQ(image.GetHeight(), c.height);
    for (UINT y = 0; y < c.height; ++y)
      for (UINT x = 0; x < c.width; ++x) {
        DWORD px = 0;
        GdipBitmapGetPixel(image.native_, x, y, &px);
        // Checks every pixel, so a second mark or a lost one fails too. A quarter turn clockwise
        // takes (x, y) to (h - 1 - y, x): the mark at (0, 0) in a height of 2 lands at (1, 0).
        // Three quarters take it to (y, w - 1 - x), which is (0, 3).
        EXPECT_EQ(px, int(x) == c.x && int(y) == c.y ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
      }
  }
}

TEST_F(GdiPlus, AQuarterScaleImageCoversFiftyByTwentyFivePixelsOfEachCell) {
  // 200 x 100, red with a blue 8 x 8 corner.
  WritePng(u"C:\\img\\wm.png", 200, 100, [](int x, int y) { return x < 8 && y < 8 ? 0xFF0000FFu : 0xFFFF0000u; });
  Surface page(200, 100, RGB(255, 255, 255));
  // The size computed below takes 96 dpi for granted, so the DC's resolution is checked first.
  ASSERT_EQ(GetDeviceCaps(page.dc, LOGPIXELSX), 96);
  Graphics g(page.dc);
  ASSERT_EQ(g.GetLastStatus(), Ok);
  ASSERT_EQ(g.SetPageUnit(UnitPixel), Ok);
  Image image(u"C:\\img\\wm.png");
  ASSERT_EQ(image.GetLastStatus(), Ok);
  // Width = image width x dpi / 96 x scale / 100 x a quarter.
  const INT w = static_cast<INT>(image.GetWidth() * 96 / 96 * 100 / 100 * 0.25);
  const INT h = static_cast<INT>(image.GetHeight() * 96 / 96 * 100 / 100 * 0.25);
  ASSERT_EQ(w, 50);
  ASSERT_EQ(h, 25);
  const POINT cells[4] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
  for (const POINT& c : cells) {
    // Replace drops the previous cell's clip. Intersecting with it would leave nothing to draw in,
    // since the cells don't overlap.
    ASSERT_EQ(g.SetClip(Rect(c.x, c.y, 100, 50), CombineModeReplace), Ok);
    ASSERT_EQ(g.DrawImage(&image, Rect(c.x, c.y, w, h), 0, 0, 200, 100, UnitPixel, nullptr), Ok);
  }
  for (const POINT& c : cells) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // The 8 source pixels of the blue corner shrink to 2, so offsets 0 and 1 are blue and offset 3
    // is already red.
    EXPECT_EQ(GetPixel(page.dc, c.x, c.y), RGB(0, 0, 255));        // the marked corner, a quarter of 8
    EXPECT_EQ(GetPixel(page.dc, c.x + 1, c.y + 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(page.dc, c.x + 3, c.y + 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(page.dc, c.x + 49, c.y + 24), RGB(255, 0, 0));
    // The image covers columns 0 to 49 and rows 0 to 24 of its cell; column 50 and row 25 are the
    // first ones outside and stay white.
    EXPECT_EQ(GetPixel(page.dc, c.x + 50, c.y + 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(page.dc, c.x + 10, c.y + 25), RGB(255, 255, 255));
  }
  // The clip cuts an image that runs out of its cell.
  Surface cut(200, 100, RGB(255, 255, 255));
  Graphics g2(cut.dc);
  g2.SetPageUnit(UnitPixel);
  g2.SetClip(Rect(0, 0, 100, 50));
  // The image would reach from x = 80 to 129, but the clip ends before 100: pixel 99 is drawn and
  // pixel 100 keeps the background.
  ASSERT_EQ(g2.DrawImage(&image, Rect(80, 10, 50, 25), 0, 0, 200, 100, UnitPixel, nullptr), Ok);
  EXPECT_EQ(GetPixel(cut.dc, 99, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(cut.dc, 100, 20), RGB(255, 255, 255));
  // The blue corner still sits at the image's own origin, so clipping cuts the image and doesn't
  // squeeze it into the visible part.
  EXPECT_EQ(GetPixel(cut.dc, 80, 10), RGB(0, 0, 255));
}

TEST_F(GdiPlus, ColourMatricesGiveLuminanceAndTranslucency) {
  WritePng(u"C:\\img\\c.png", 4, 4, [](int, int) { return 0xFFC86432u; });  // (200, 100, 50)
  Image image(u"C:\\img\\c.png");
  ASSERT_EQ(image.GetLastStatus(), Ok);
  const double r = 200, gg = 100, b = 50;
  // 59.8 + 58.7 + 5.7 = 124.2 for the colour (200, 100, 50).
  const double lum = 0.299 * r + 0.587 * gg + 0.114 * b;
  struct Case {
    const char* name;
    bool grey;
    REAL alpha;
    COLORREF background;
    // Expected channels after blending, source * alpha + background * (1 - alpha). Red at 0.45
    // over white gives 90 + 140.25 = 230.25; the grey over black gives 0.45 * 124.2 = 55.89.
    double er, eg, eb;
  } cases[] = {
      {"grey, opaque", true, 1.0f, RGB(255, 255, 255), lum, lum, lum},
      {"colour, 0.45 over white", false, 0.45f, RGB(255, 255, 255), 0.45 * r + 0.55 * 255, 0.45 * gg + 0.55 * 255,
       0.45 * b + 0.55 * 255},
      {"colour, 0.45 over black", false, 0.45f, RGB(0, 0, 0), 0.45 * r, 0.45 * gg, 0.45 * b},
      {"grey, 0.45 over black", true, 0.45f, RGB(0, 0, 0), 0.45 * lum, 0.45 * lum, 0.45 * lum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(8, 8, c.background);
    Graphics g(s.dc);
    g.SetPageUnit(UnitPixel);
    ImageAttributes attributes;
    ColorMatrix m = Matrix(c.grey, c.alpha, 0);
    ASSERT_EQ(attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeDefault), Ok);
    ASSERT_EQ(g.DrawImage(&image, Rect(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, &attributes), Ok);
    const COLORREF px = GetPixel(s.dc, 2, 2);
    // The expected values are fractions and the pixels whole numbers, so a difference of one level
    // is allowed.
    EXPECT_NEAR(GetRValue(px), c.er, 1.0);
    EXPECT_NEAR(GetGValue(px), c.eg, 1.0);
    EXPECT_NEAR(GetBValue(px), c.eb, 1.0);
    // Outside the 4 x 4 target the background has to stay untouched.
    EXPECT_EQ(GetPixel(s.dc, 5, 5), c.background);
  }
}

// A large image drawn small through a colour matrix: the target pixels are
// those of the matrix applied to every source pixel and then stretched. A
// world offset of half a pixel lands on the same pixels but takes the way
// through every source pixel; the whole-pixel offset takes the sampled way.
TEST_F(GdiPlus, AnImageDrawnSmallThroughAMatrixEqualsTheWholeImageWorkedOut) {
  // Colours and alphas that vary per pixel, with grey pixels among them.
  WritePng(u"C:\\img\\big.png", 97, 61, [](int x, int y) {
    // Every third diagonal is opaque. The others run from 0x40 to at most 0x40 + 0xBE = 0xFE, so
    // partly transparent pixels stay distinct from opaque ones.
    const DWORD a = (x + y) % 3 == 0 ? 0xFFu : 0x40u + DWORD((x * 7 + y) % 0xBF);
    // On every fifth diagonal green and blue take the value of red. These grey pixels are what the
    // flags for skipping greys and for the alternate matrix act on.
    const DWORD r = DWORD(x * 37 + y * 11) & 0xFF, g = (x + y) % 5 == 0 ? r : DWORD(x * 3 + y * 29) & 0xFF;
    const DWORD b = (x + y) % 5 == 0 ? r : DWORD(x * 13 ^ y * 5) & 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
  });
  Image image(u"C:\\img\\big.png");
  ASSERT_EQ(image.GetLastStatus(), Ok);
  const ColorMatrix colour = Matrix(false, 0.45f, 0.1f), grey = Matrix(true, 1.0f, 0), opaque = Matrix(false, 1.0f, 0);
  struct Case {
    const char* name;
    const ColorMatrix* m;
    const ColorMatrix* alt;
    ColorMatrixFlags flags;
    Rect dest;
  } cases[] = {
      {"translucent colour", &colour, nullptr, ColorMatrixFlagsDefault, Rect(3, 4, 23, 17)},
      {"grey, greys skipped", &grey, nullptr, ColorMatrixFlagsSkipGrays, Rect(0, 0, 40, 9)},
      {"colour, greys in grey", &colour, &grey, ColorMatrixFlagsAltGray, Rect(5, 1, 31, 29)},
      {"opaque", &opaque, nullptr, ColorMatrixFlagsDefault, Rect(2, 2, 7, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageAttributes attributes;
    // The flat call is used because it takes the second matrix for grey pixels along with the
    // flags.
    ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes.native_, ColorAdjustTypeDefault, TRUE, c.m, c.alt, c.flags),
              Ok);
    // Both start from the same colour, which is none of black, white or grey, so the translucent
    // cases blend with three different background channels.
    Surface sampled(64, 64, RGB(20, 200, 90)), whole(64, 64, RGB(20, 200, 90));
    {
      Graphics g(sampled.dc);
      g.SetPageUnit(UnitPixel);
      // Shifted by one whole pixel to match the other surface, where the half-pixel offset is
      // expected to round up: an edge at 3 + 0.5 lands where 3 + 1 does.
      ASSERT_EQ(g.DrawImage(&image, Rect(c.dest.X + 1, c.dest.Y + 1, c.dest.Width, c.dest.Height), 0, 0, 97, 61,
                            UnitPixel, &attributes),
                Ok);
    }
    {
      // SetWorldTransform fails in the compatible graphics mode, so the advanced mode has to be
      // set first.
      SetGraphicsMode(whole.dc, GM_ADVANCED);
      const XFORM half{1, 0, 0, 1, 0.5f, 0.5f};
      SetWorldTransform(whole.dc, &half);
      Graphics g(whole.dc);
      g.SetPageUnit(UnitPixel);
      ASSERT_EQ(g.DrawImage(&image, c.dest, 0, 0, 97, 61, UnitPixel, &attributes), Ok);
      const XFORM none{1, 0, 0, 1, 0, 0};
      // GetPixel takes logical coordinates, so a remaining half-pixel offset would shift the
      // comparison below.
      SetWorldTransform(whole.dc, &none);
    }
    int differing = 0, changed = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // The comparison counts as 0 or 1, so the sum is the number of differing pixels.
        differing += GetPixel(sampled.dc, x, y) != GetPixel(whole.dc, x, y);
        changed += GetPixel(sampled.dc, x, y) != RGB(20, 200, 90);
      }
    EXPECT_EQ(differing, 0);
    // Two surfaces on which nothing was drawn would be equal too. More than half of the target has
    // to have changed: for 23 x 17 = 391 pixels, at least 196.
    EXPECT_GT(changed, c.dest.Width * c.dest.Height / 2);
  }
}

TEST_F(GdiPlus, PageUnitsScaleToTheDcsResolution) {
  WritePng(u"C:\\img\\u.png", 2, 2, [](int, int) { return 0xFF00FF00u; });
  Image image(u"C:\\img\\u.png");
  Surface s(200, 200, RGB(255, 255, 255));
  Graphics g(s.dc);
  // UnitWorld is not valid as a page unit and has to be refused; the following call then sets the
  // unit the test works with.
  EXPECT_EQ(g.SetPageUnit(UnitWorld), InvalidParameter);
  ASSERT_EQ(g.SetPageUnit(UnitInch), Ok);
  // One inch at 96 dpi.
  ASSERT_EQ(g.DrawImage(&image, 0, 0, 1, 1), Ok);
  // One inch covers pixels 0 to 95, so 95 is the last green pixel and 96 the first white one.
  EXPECT_EQ(GetPixel(s.dc, 95, 95), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(s.dc, 96, 96), RGB(255, 255, 255));
  // The unit given here is that of the source rectangle, not the page unit: inches work for the
  // page but are answered with NotImplemented for the source.
  EXPECT_EQ(g.DrawImage(&image, Rect(0, 0, 1, 1), 0, 0, 2, 2, UnitInch, nullptr), NotImplemented);
  EXPECT_EQ(g.DrawImage(nullptr, 0, 0, 1, 1), InvalidParameter);
}

}  // namespace

}  // namespace gdiplus_test
