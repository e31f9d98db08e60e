// The raster operations of memory DCs, each case checked at chosen pixels
// against what the operation is defined to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace gdi_raster_test {

namespace {

// A memory DC with a 32-bit bitmap filled with one colour.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the DC held before ours, kept so that the destructor can put it back.
  HGDIOBJ old = nullptr;
  // Only a depth of 1 gets a one-bit bitmap; any other value of bits takes the compatible bitmap.
  // The fill comes last because FillRect draws on whatever bitmap is selected at that moment.
  Surface(int w, int h, COLORREF fill, int bits = 32) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = bits == 1 ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
    Fill(RECT{0, 0, w, h}, fill);
  }
  // Paints through the DC, so the clip region and layout that a case has set apply here too, and
  // the layout and clipping cases rely on that. The right and bottom edges are excluded: {0, 0, 1,
  // 1} is one pixel.
  void Fill(RECT r, COLORREF c) {
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // The order matters: a bitmap cannot be deleted while a DC holds it, so the old one goes back
  // first.
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// A negative height asks for that character height without internal leading, and escapement counts
// tenths of a degree, so 900 is a quarter turn. The caller owns the font and has to deselect it
// before deleting it.
HFONT TestFont(LONG height, LONG escapement = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = FW_NORMAL;
  std::u16string face = TOV_TEST_FONT_FACE;
  // Copies no terminator; the zeroed structure supplies it as long as the face name is shorter
  // than lfFaceName.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// A pixel to read after drawing. GetPixel takes logical coordinates and honours the clip region,
// so a case that mirrors or clips its DC has to undo that before it returns, or the probe reads
// another pixel or CLR_INVALID.
struct Probe {
  int x, y;
  COLORREF color;
};

// One row of the table: a surface of the given size and background, the drawing done on it, and
// the pixels expected afterwards. Probes that expect the background check that the operation
// stayed within its bounds.
struct RasterCase {
  const char* name;
  int width, height;
  COLORREF background;
  std::function<void(Surface&)> draw;
  std::vector<Probe> probes;
};

// kBg has a different value in each channel, so swapped channels would show up in a probe.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
                   kBlack = 0, kKey = RGB(255, 0, 255), kGrey = RGB(128, 128, 128), kBg = RGB(10, 20, 30);

// A 4 x 1 source of four colours.
void FourColours(Surface& s, COLORREF a, COLORREF b, COLORREF c, COLORREF d) {
  s.Fill(RECT{0, 0, 1, 1}, a);
  s.Fill(RECT{1, 0, 2, 1}, b);
  s.Fill(RECT{2, 0, 3, 1}, c);
  s.Fill(RECT{3, 0, 4, 1}, d);
}

// LineTo leaves out its end point: from {0, 0} to {2, 0} it paints columns 0 and 1 only. The pen
// is deselected before it is deleted, and the DC's current position stays at b.
void PenLine(HDC dc, int style, int width, COLORREF c, POINT a, POINT b) {
  HPEN pen = CreatePen(style, width, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Stretches a 4 x 1 source to 8 x 2, so source column i covers columns 2i and 2i + 1 in both rows.
// The key falls on columns 0, 1, 4 and 5, red on 2 and 3, blue on 6 and 7.
void Transparent(Surface& s, COLORREF key, bool keyFromCorner) {
  Surface src(4, 1, 0);
  FourColours(src, key, kRed, key, kBlue);
  // Reading the key back from the source checks that a colour returned by GetPixel matches the
  // stored pixels.
  const COLORREF k = keyFromCorner ? GetPixel(src.dc, 0, 0) : key;
  // A failed ASSERT leaves only this helper; the case's probes are still checked afterwards.
  ASSERT_TRUE(TransparentBlt(s.dc, 0, 0, 8, 2, src.dc, 0, 0, 4, 1, k));
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// The lambdas capture nothing and work only on the surface they are handed.
const std::vector<RasterCase>& Cases() {
  static const std::vector<RasterCase> cases = {
      {"PATINVERT once is pattern XOR destination", 4, 1, RGB(0x0F, 0xF0, 0x33),
       [](Surface& s) {
         HBRUSH b = CreateSolidBrush(RGB(0xFF, 0x0F, 0x30));
         HGDIOBJ old = SelectObject(s.dc, b);
         // The last two numbers are a width and a height, not a corner, so columns 2 and 3 keep
         // the background. Per channel: 0x0F ^ 0xFF = 0xF0, 0xF0 ^ 0x0F = 0xFF, 0x33 ^ 0x30 =
         // 0x03.
         PatBlt(s.dc, 0, 0, 2, 1, PATINVERT);
         SelectObject(s.dc, old);
         DeleteObject(b);
       },
       {{0, 0, RGB(0xF0, 0xFF, 0x03)}, {2, 0, RGB(0x0F, 0xF0, 0x33)}}},
      {"PATINVERT twice restores", 4, 1, RGB(0x0F, 0xF0, 0x33),
       [](Surface& s) {
         HBRUSH b = CreateSolidBrush(RGB(0xFF, 0x0F, 0x30));
         HGDIOBJ old = SelectObject(s.dc, b);
         PatBlt(s.dc, 0, 0, 4, 1, PATINVERT);
         // The second XOR with the same brush cancels the first: in red, 0x0F becomes 0xF0 and
         // then 0x0F again.
         PatBlt(s.dc, 0, 0, 4, 1, PATINVERT);
         SelectObject(s.dc, old);
         DeleteObject(b);
       },
       {{0, 0, RGB(0x0F, 0xF0, 0x33)}, {3, 0, RGB(0x0F, 0xF0, 0x33)}}},
      {"DSTINVERT inverts", 2, 1, RGB(0x0F, 0xF0, 0x33), [](Surface& s) { PatBlt(s.dc, 0, 0, 1, 1, DSTINVERT); },
       {{0, 0, RGB(0xF0, 0x0F, 0xCC)}, {1, 0, RGB(0x0F, 0xF0, 0x33)}}},
      {"SRCAND keeps the bits both have", 2, 1, RGB(0x3C, 0xFF, 0x0F),
       [](Surface& s) {
         Surface src(2, 1, RGB(0xF0, 0x0F, 0xFF));
         // Per channel: 0x3C & 0xF0 = 0x30, 0xFF & 0x0F = 0x0F, 0x0F & 0xFF = 0x0F. Only one
         // column is blitted, so the second keeps the background.
         BitBlt(s.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCAND);
       },
       {{0, 0, RGB(0x30, 0x0F, 0x0F)}, {1, 0, RGB(0x3C, 0xFF, 0x0F)}}},
      {"the XOR-AND-XOR mask keeps the background where the key colour was", 4, 1, kGreen,
       [](Surface& s) {
         Surface image(4, 1, 0);
         FourColours(image, kKey, kRed, kKey, kBlue);
         Surface mask(4, 1, 0, 1);
         // Colour to one bit: the source's background colour becomes white.
         SetBkColor(image.dc, kKey);
         // The mask becomes 1 0 1 0: white at the two key pixels and black at red and blue.
         BitBlt(mask.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCCOPY);
         // One bit to colour: white takes the target's background colour,
         // black its text colour.
         SetBkColor(s.dc, kWhite);
         SetTextColor(s.dc, kBlack);
         // At a key pixel the white mask changes nothing, so the two XORs cancel: green ^ magenta
         // is white, white & white is white, white ^ magenta is green again. At the red pixel the
         // black mask clears everything, and the last XOR writes red onto zero. The three blits
         // only work in this order.
         BitBlt(s.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCINVERT);
         BitBlt(s.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCAND);
         BitBlt(s.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCINVERT);
       },
       {{0, 0, kGreen}, {1, 0, kRed}, {2, 0, kGreen}, {3, 0, kBlue}}},
      {"a one-bit bitmap takes the target's text and background colours", 3, 1, kBg,
       [](Surface& s) {
         // The highest bit is the leftmost pixel, so 0x40 sets column 1. CreateBitmap takes rows
         // in whole 16-bit words, hence two bytes for three pixels.
         const BYTE bits[2] = {0x40, 0};  // 0 1 0
         HBITMAP mono = CreateBitmap(3, 1, 1, 1, bits);
         HDC src = CreateCompatibleDC(nullptr);
         HGDIOBJ old = SelectObject(src, mono);
         SetTextColor(s.dc, kRed);
         SetBkColor(s.dc, kBlue);
         BitBlt(s.dc, 0, 0, 3, 1, src, 0, 0, SRCCOPY);
         SelectObject(src, old);
         DeleteDC(src);
         DeleteObject(mono);
       },
       {{0, 0, kRed}, {1, 0, kBlue}, {2, 0, kRed}}},
      {"a negative-width stretch reverses the columns", 6, 1, kBg,
       [](Surface& s) {
         Surface src(4, 1, 0);
         FourColours(src, kRed, kGreen, kBlue, kWhite);
         // With a width of -4 the target runs leftwards from column 3, so source column 0 (red)
         // lands on 3 and source column 3 (white) on 0. Column 4 is not touched.
         StretchBlt(s.dc, 3, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
       },
       {{0, 0, kWhite}, {1, 0, kBlue}, {2, 0, kGreen}, {3, 0, kRed}, {4, 0, kBg}}},
      {"a doubled stretch repeats each pixel", 8, 1, kBg,
       [](Surface& s) {
         Surface src(4, 1, 0);
         FourColours(src, kRed, kGreen, kBlue, kWhite);
         // Source column i covers target columns 2i and 2i + 1; blue, column 2, covers 4 and 5.
         StretchBlt(s.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
       },
       {{0, 0, kRed}, {1, 0, kRed}, {2, 0, kGreen}, {5, 0, kBlue}, {7, 0, kWhite}}},
      {"TransparentBlt skips magenta", 8, 2, kBg, [](Surface& s) { Transparent(s, kKey, false); },
       {{0, 1, kBg}, {2, 0, kRed}, {4, 1, kBg}, {7, 1, kBlue}}},
      {"TransparentBlt skips grey", 8, 2, kBg, [](Surface& s) { Transparent(s, kGrey, false); },
       {{1, 0, kBg}, {3, 1, kRed}, {5, 0, kBg}, {6, 0, kBlue}}},
      {"TransparentBlt skips the top-left pixel's colour", 8, 2, kBg,
       [](Surface& s) { Transparent(s, RGB(1, 2, 3), true); }, {{0, 0, kBg}, {2, 0, kRed}, {4, 0, kBg}}},
      {"a horizontal gradient starts at the first colour and runs to the second", 10, 2, kBg,
       [](Surface& s) {
         // TRIVERTEX channels are 16 bits wide with the 8-bit value in the high byte, so 0xFF00 is
         // 255. At column 9 red is 255 * 0.1 = 25.5, rounded to 26, and blue is 229.5, rounded to
         // 230.
         TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {10, 2, 0, 0, 0xFF00, 0}};
         // The two numbers are indexes into v: the upper-left vertex, then the lower-right one.
         GRADIENT_RECT r{0, 1};
         GradientFill(s.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
       },
       // x / 10 of the way: 0 at the left edge, 0.9 at the last column, 0.5 in the middle.
       {{0, 0, kRed}, {0, 1, kRed}, {5, 0, RGB(128, 0, 128)}, {9, 1, RGB(26, 0, 230)}}},
      {"a vertical gradient runs down", 2, 10, kBg,
       [](Surface& s) {
         // Runs from green to black over ten rows; at row 5 half is left, 127.5, rounded to 128.
         TRIVERTEX v[2] = {{0, 0, 0, 0xFF00, 0, 0}, {2, 10, 0, 0, 0, 0}};
         GRADIENT_RECT r{0, 1};
         GradientFill(s.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
       },
       {{0, 0, kGreen}, {1, 0, kGreen}, {0, 5, RGB(0, 128, 0)}}},
      {"a triangle gradient has its vertices' colours at its corners", 20, 20, kBg,
       [](Surface& s) {
         TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {20, 0, 0, 0xFF00, 0, 0}, {0, 20, 0, 0, 0xFF00, 0}};
         GRADIENT_TRIANGLE t{0, 1, 2};
         // At the centre of (0,0) red weighs 0.95, giving 242, and green and blue 0.025 each,
         // giving 6. The long side runs along x + y = 20, so (19,19) lies outside and keeps the
         // background.
         GradientFill(s.dc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
       },
       // The centre of (0,0) is 0.025 of the way to each other vertex.
       {{0, 0, RGB(242, 6, 6)}, {19, 19, kBg}}},
      {"a right-to-left layout mirrors x", 10, 1, kBg,
       [](Surface& s) {
         SetLayout(s.dc, LAYOUT_RTL);
         // In a surface ten wide, logical column x is device column 9 - x, so columns 0 to 2 land
         // on 9 to 7.
         s.Fill(RECT{0, 0, 3, 1}, kRed);
         EXPECT_EQ(GetPixel(s.dc, 0, 0), kRed);  // logical 0 is the right-most pixel
         // Back to left-to-right, because the probes for this case count from the left.
         SetLayout(s.dc, 0);
       },
       {{9, 0, kRed}, {7, 0, kRed}, {6, 0, kBg}, {0, 0, kBg}}},
      {"a right-to-left layout mirrors blitted images too", 4, 1, kBg,
       [](Surface& s) {
         Surface src(4, 1, 0);
         FourColours(src, kRed, kGreen, kBlue, kWhite);
         SetLayout(s.dc, LAYOUT_RTL);
         // The image is turned round as well as placed: source column 0, red, ends on device
         // column 3.
         BitBlt(s.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
         SetLayout(s.dc, 0);
       },
       {{0, 0, kWhite}, {3, 0, kRed}}},
      {"a dotted XOR frame drawn twice restores", 12, 12, kBg,
       [](Surface& s) {
         HPEN pen = CreatePen(PS_DOT, 1, kWhite);
         HGDIOBJ oldPen = SelectObject(s.dc, pen);
         HGDIOBJ oldBrush = SelectObject(s.dc, GetStockObject(NULL_BRUSH));
         // XORing the same dots a second time restores them only if both rectangles start the dot
         // pattern at the same place; a shifted pattern would leave marks.
         SetROP2(s.dc, R2_XORPEN);
         Rectangle(s.dc, 1, 1, 11, 11);
         Rectangle(s.dc, 1, 1, 11, 11);
         SelectObject(s.dc, oldPen);
         SelectObject(s.dc, oldBrush);
         DeleteObject(pen);
       },
       {{1, 1, kBg}, {2, 1, kBg}, {10, 5, kBg}, {5, 10, kBg}}},
      {"a dotted XOR frame drawn once inverts three pixels in six", 12, 12, kBg,
       [](Surface& s) {
         HPEN pen = CreatePen(PS_DOT, 1, kWhite);
         HGDIOBJ oldPen = SelectObject(s.dc, pen);
         // Without the null brush the interior would be drawn with the raster operation as well,
         // and the probe at (5,5) would not find the background.
         HGDIOBJ oldBrush = SelectObject(s.dc, GetStockObject(NULL_BRUSH));
         SetROP2(s.dc, R2_XORPEN);
         // The right and bottom edges are excluded, so the frame lies on rows and columns 1 and
         // 10. Along the top, x 1 to 3 is drawn, 4 to 6 is left and 7 is drawn again. White XOR
         // (10, 20, 30) is (245, 235, 225).
         Rectangle(s.dc, 1, 1, 11, 11);
         SelectObject(s.dc, oldPen);
         SelectObject(s.dc, oldBrush);
         DeleteObject(pen);
       },
       {{1, 1, RGB(245, 235, 225)}, {3, 1, RGB(245, 235, 225)}, {4, 1, kBg}, {6, 1, kBg}, {7, 1, RGB(245, 235, 225)},
        {5, 5, kBg}}},
      {"R2_NOT inverts under a line", 4, 1, RGB(0x0F, 0xF0, 0x33),
       [](Surface& s) {
         SetROP2(s.dc, R2_NOT);
         // R2_NOT ignores the pen's colour, so the red never appears: 0x0F becomes 0xF0, 0xF0
         // becomes 0x0F and 0x33 becomes 0xCC. Column 2 is the line's excluded end point.
         PenLine(s.dc, PS_SOLID, 1, kRed, {0, 0}, {2, 0});
       },
       {{0, 0, RGB(0xF0, 0x0F, 0xCC)}, {1, 0, RGB(0xF0, 0x0F, 0xCC)}, {2, 0, RGB(0x0F, 0xF0, 0x33)}}},
      {"a dashed pen: 18 on, 6 off", 40, 1, kBg, [](Surface& s) { PenLine(s.dc, PS_DASH, 1, kRed, {0, 0}, {40, 0}); },
       {{0, 0, kRed}, {17, 0, kRed}, {18, 0, kBg}, {23, 0, kBg}, {24, 0, kRed}}},
      {"a dotted pen: 3 on, 3 off", 12, 1, kBg, [](Surface& s) { PenLine(s.dc, PS_DOT, 1, kRed, {0, 0}, {12, 0}); },
       {{0, 0, kRed}, {2, 0, kRed}, {3, 0, kBg}, {5, 0, kBg}, {6, 0, kRed}}},
      {"a pen three wide covers a row either side", 10, 10, kBg,
       [](Surface& s) { PenLine(s.dc, PS_SOLID, 3, kBlue, {0, 5}, {10, 5}); },
       {{3, 3, kBg}, {3, 4, kBlue}, {3, 5, kBlue}, {3, 6, kBlue}, {3, 7, kBg}}},
      {"an ellipse: brush inside, pen at the edge, corners untouched", 10, 10, kBg,
       [](Surface& s) {
         HBRUSH red = CreateSolidBrush(kRed);
         HGDIOBJ old = SelectObject(s.dc, red);
         // No pen is selected, so the DC's default black pen draws the edge. The box excludes
         // column and row 10, which puts the outline's extremes on 0 and 9.
         Ellipse(s.dc, 0, 0, 10, 10);
         SelectObject(s.dc, old);
         DeleteObject(red);
       },
       {{5, 5, kRed}, {0, 5, kBlack}, {9, 4, kBlack}, {5, 0, kBlack}, {0, 0, kBg}, {9, 9, kBg}}},
      {"a rounded rectangle leaves its corners", 20, 10, kBg,
       [](Surface& s) {
         HBRUSH red = CreateSolidBrush(kRed);
         HGDIOBJ old = SelectObject(s.dc, red);
         // The two eights are the width and height of the corner ellipse, so each corner is
         // rounded with a radius of 4.
         RoundRect(s.dc, 0, 0, 20, 10, 8, 8);
         SelectObject(s.dc, old);
         DeleteObject(red);
       },
       {{0, 0, kBg}, {19, 9, kBg}, {10, 0, kBlack}, {0, 5, kBlack}, {10, 5, kRed}}},
      {"a polygon fills inside its edges", 10, 10, kBg,
       [](Surface& s) {
         HBRUSH red = CreateSolidBrush(kRed);
         HGDIOBJ oldBrush = SelectObject(s.dc, red);
         // With no outline, the probes see only what the brush filled.
         HGDIOBJ oldPen = SelectObject(s.dc, GetStockObject(NULL_PEN));
         POINT pts[3] = {{0, 0}, {10, 0}, {0, 10}};
         // Polygon joins the last point to the first by itself. The long side is x + y = 10: the
         // centre of (0,8) adds up to 9 and is inside, that of (8,8) to 17 and is outside.
         Polygon(s.dc, pts, 3);
         SelectObject(s.dc, oldBrush);
         SelectObject(s.dc, oldPen);
         DeleteObject(red);
       },
       {{2, 2, kRed}, {0, 8, kRed}, {8, 8, kBg}, {9, 9, kBg}}},
      // Figures reaching half a billion pixels and more past the surface: only
      // the rows on the surface are walked (else each would take minutes), and
      // what lands there is the figure's part.
      {"a polygon far larger than the surface", 10, 10, kBg,
       [](Surface& s) {
         HBRUSH red = CreateSolidBrush(kRed);
         HGDIOBJ oldBrush = SelectObject(s.dc, red);
         HGDIOBJ oldPen = SelectObject(s.dc, GetStockObject(NULL_PEN));
         const LONG far = 1 << 30;
         // The long side is the line y = x, so (3,7) is filled and (7,3) is not. From -far to far
         // is 2^31, one more than a 32-bit int can hold, so the edges also test arithmetic on wide
         // differences.
         POINT pts[3] = {{-far, -far}, {far, far}, {-far, far}};  // below the diagonal
         Polygon(s.dc, pts, 3);
         SelectObject(s.dc, oldBrush);
         SelectObject(s.dc, oldPen);
         DeleteObject(red);
       },
       {{0, 9, kRed}, {3, 7, kRed}, {7, 3, kBg}, {9, 0, kBg}}},
      {"a rectangle and an ellipse far larger than the surface", 10, 10, kBg,
       [](Surface& s) {
         HBRUSH red = CreateSolidBrush(kRed);
         HGDIOBJ oldBrush = SelectObject(s.dc, red);
         HGDIOBJ oldPen = SelectObject(s.dc, GetStockObject(NULL_PEN));
         const LONG far = 1 << 29;  // the box's width and height stay within an int
         Rectangle(s.dc, -far, -far, 5, far);
         // Centred on (5, 0) with a radius of 2^29, the ellipse covers the whole surface. The
         // rectangle ends at column 5, so the probe at (9,5) can only be coloured by the ellipse.
         Ellipse(s.dc, 5 - far, -far, 5 + far, far);
         SelectObject(s.dc, oldBrush);
         SelectObject(s.dc, oldPen);
         DeleteObject(red);
       },
       {{0, 0, kRed}, {4, 9, kRed}, {9, 5, kRed}}},
      {"a polyline leaves out its last point", 10, 10, kBg,
       [](Surface& s) {
         POINT pts[3] = {{0, 0}, {5, 0}, {5, 5}};
         // The joint at (5,0) is painted because the second segment starts there; only the very
         // last point, (5,5), is left out.
         Polyline(s.dc, pts, 3);
       },
       {{0, 0, kBlack}, {5, 0, kBlack}, {5, 4, kBlack}, {5, 5, kBg}}},
      {"a clip region cuts fills", 6, 1, kBg,
       [](Surface& s) {
         // The right edge is excluded, so the region holds columns 2 and 3 only.
         HRGN rgn = CreateRectRgn(2, 0, 4, 1);
         SelectClipRgn(s.dc, rgn);
         DeleteObject(rgn);  // the DC keeps its own copy
         s.Fill(RECT{0, 0, 6, 1}, kRed);
         EXPECT_EQ(GetPixel(s.dc, 1, 0), CLR_INVALID);  // outside the clip
         // Lifts the clip before the probes run; otherwise columns 1 and 4 would read as
         // CLR_INVALID instead of the background.
         SelectClipRgn(s.dc, nullptr);
       },
       {{1, 0, kBg}, {2, 0, kRed}, {3, 0, kRed}, {4, 0, kBg}}},
      {"ETO_OPAQUE fills its rectangle and ETO_CLIPPED cuts the text", 60, 30, kWhite,
       [](Surface& s) {
         HFONT font = TestFont(-20);
         HGDIOBJ old = SelectObject(s.dc, font);
         SetBkColor(s.dc, kGreen);
         SetTextColor(s.dc, kBlue);
         RECT r{0, 0, 15, 20};
         // The rectangle ends before x 15, so of B's box, 11 to 18, only 11 to 14 is drawn. The
         // green fill reaches the rectangle's last row, 19, below the glyphs.
         ExtTextOutW(s.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, u"AB", 2, nullptr);
         SelectObject(s.dc, old);
         DeleteObject(font);
       },
       // Boxes of the test font: x 1..8 and 11..18, y 2..15.
       {{0, 0, kGreen}, {5, 10, kBlue}, {12, 10, kBlue}, {16, 10, kWhite}, {14, 19, kGreen}, {15, 5, kWhite}}},
      {"TA_RIGHT | TA_BOTTOM puts the text's box before and above the point", 60, 40, kWhite,
       [](Surface& s) {
         HFONT font = TestFont(-20);
         HGDIOBJ old = SelectObject(s.dc, font);
         SetBkMode(s.dc, TRANSPARENT);
         SetTextAlign(s.dc, TA_RIGHT | TA_BOTTOM);
         // Each letter advances by 10 and the line is 20 high, so the box starts at 40 - 20 = 20
         // across and 30 - 20 = 10 down.
         TextOutW(s.dc, 40, 30, u"AB", 2);
         SelectObject(s.dc, old);
         DeleteObject(font);
       },
       // The box spans x 20..40 and y 10..30; B's glyph is x 31..38, y 12..25.
       {{35, 20, kBlack}, {25, 20, kBlack}, {35, 31, kWhite}, {45, 20, kWhite}}},
      {"escapement 900 runs the text upwards from its point", 80, 80, kWhite,
       [](Surface& s) {
         HFONT font = TestFont(-20, 900);
         HGDIOBJ old = SelectObject(s.dc, font);
         SetTextColor(s.dc, kRed);
         SetBkMode(s.dc, TRANSPARENT);
         // A glyph pixel at column u and row v of upright text lands on (50 + v, 49 - u). B's
         // columns 11 to 18 become rows 38 to 31, which is where (55,35) is; row 40 falls in the
         // gap between the letters.
         TextOutW(s.dc, 50, 50, u"AB", 2);
         SelectObject(s.dc, old);
         DeleteObject(font);
       },
       // A's box turned: y 41..48 above the point, glyph tops face left (x 52..65).
       {{55, 45, kRed}, {55, 35, kRed}, {55, 40, kWhite}, {55, 55, kWhite}, {45, 45, kWhite}, {65, 45, kRed},
        {67, 45, kWhite}}},
      {"SetDIBitsToDevice puts a bottom-up image's first row at the bottom", 2, 2, kBg,
       [](Surface& s) {
         BITMAPINFO bmi{};
         // A positive height means the rows are stored from the bottom up.
         bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
         // Each pixel is blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes, and a row
         // is padded to a multiple of 4, hence the two zeros at its end.
         const BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom row: red, green
                                255, 0, 0, 255, 255, 255, 0, 0};  // top row: blue, white
         SetDIBitsToDevice(s.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &bmi, DIB_RGB_COLORS);
       },
       {{0, 1, kRed}, {1, 1, kGreen}, {0, 0, kBlue}, {1, 0, kWhite}}},
      {"SetDIBitsToDevice of an 8-bit image maps its colour table, palette selected", 4, 3, kBg,
       [](Surface& s) {
         // BITMAPINFO itself has room for one colour only; this structure has the same layout with
         // three, which is what makes the cast below work. The colours are in blue, green, red
         // order, and the height of -2 stores the top row first.
         struct {
           BITMAPINFOHEADER h;
           RGBQUAD colours[3];
         } bmi{{sizeof(BITMAPINFOHEADER), 2, -2, 1, 8, BI_RGB, 0, 0, 0, 3, 0},
               {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}};
         const BYTE bits[8] = {0, 1, 0, 0,   // top row: red, green
                               2, 2, 0, 0};  // bottom row: blue, blue
         // One red entry only. With DIB_RGB_COLORS the pixel values index the image's own table,
         // so indexes 1 and 2 still have to come out green and blue.
         LOGPALETTE pal{PALVERSION, 1, {{255, 0, 0, 0}}};
         HPALETTE p = CreatePalette(&pal);
         HPALETTE old = SelectPalette(s.dc, p, FALSE);
         RealizePalette(s.dc);
         SetDIBitsToDevice(s.dc, 1, 1, 2, 2, 0, 0, 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS);
         // The palette has to leave the DC before it can be deleted.
         SelectPalette(s.dc, old, FALSE);
         DeleteObject(p);
       },
       {{1, 1, kRed}, {2, 1, kGreen}, {1, 2, kBlue}, {2, 2, kBlue}, {0, 0, kBg}, {3, 1, kBg}}},
      {"AlphaBlend with a constant alpha", 2, 1, kBlack,
       [](Surface& s) {
         Surface src(1, 1, kWhite);
         // 0x80 is 128 of 255, so white over black gives 255 * 128 / 255 = 128. The final 0 means
         // that the source's own alpha bytes are not used.
         AlphaBlend(s.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 0x80, 0});
       },
       {{0, 0, RGB(128, 128, 128)}, {1, 0, kBlack}}},
  };
  return cases;
}

// Runs each case on a surface of its own, so no DC state carries over. The trace puts the case's
// name into a failure message, and EXPECT lets the remaining probes and cases go on after a
// mismatch.
TEST(GdiRaster, EachOperationLandsAtItsDefinedPixels) {
  for (const RasterCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Surface s(c.width, c.height, c.background);
    c.draw(s);
    for (const Probe& p : c.probes) EXPECT_EQ(GetPixel(s.dc, p.x, p.y), p.color) << "at " << p.x << "," << p.y;
  }
}

TEST(GdiRaster, PremultipliedSourceAlphaAndRefusedBlends) {
  Surface target(2, 1, kWhite);
  // A 32-bit DIB section holding premultiplied half-transparent black and
  // fully transparent pixels.
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Has to hold before the memcpy below, which writes through the pointer that CreateDIBSection
  // filled in. That memory belongs to the bitmap and goes with it.
  ASSERT_NE(dib, nullptr);
  // Two pixels as blue, green, red, alpha: black at alpha 128, then all zero. In premultiplied
  // form the colour is already scaled by the alpha.
  const BYTE px[8] = {0, 0, 0, 0x80, 0, 0, 0, 0};
  std::memcpy(bits, px, sizeof px);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, dib);
  // A constant alpha of 255 leaves the per-pixel alpha to decide alone.
  ASSERT_TRUE(AlphaBlend(target.dc, 0, 0, 2, 1, src, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  // 0 + (1 - 128/255) * 255 = 127 where half covered; white where clear.
  EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(127, 127, 127));
  EXPECT_EQ(GetPixel(target.dc, 1, 0), kWhite);
  // The source rectangle must lie inside the source.
  EXPECT_FALSE(AlphaBlend(target.dc, 0, 0, 2, 1, src, 1, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SelectObject(src, old);
  DeleteObject(dib);
  DeleteDC(src);
}

TEST(GdiRaster, GetPixelOutsideTheSurfaceOrClipIsInvalid) {
  Surface s(4, 4, kRed);
  EXPECT_EQ(GetPixel(s.dc, 3, 3), kRed);
  EXPECT_EQ(GetPixel(s.dc, 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc, -1, 0), CLR_INVALID);
  IntersectClipRect(s.dc, 0, 0, 2, 2);
  // The same pixel read as red above; only the clip has changed.
  EXPECT_EQ(GetPixel(s.dc, 3, 3), CLR_INVALID);
  RECT box{};
  EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
  // The box excludes its right edge, so 2 means that column 1 is the last one inside.
  EXPECT_EQ(box.right, 2);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST(GdiRaster, LogicalPointsMapThroughTheWorldTransform) {
  Surface s(10, 10, kRed);
  POINT points[2] = {{3, 4}, {0, 0}};
  // With no transform set, logical and device points are the same, and the array, converted in
  // place, still holds (3,4) for the second conversion.
  ASSERT_TRUE(LPtoDP(s.dc, points, 2));
  EXPECT_EQ(points[0].x, 3);
  EXPECT_EQ(points[0].y, 4);
  // A quarter turn moved 10 to the right: (x, y) lands on (10 - y, x).
  SetGraphicsMode(s.dc, GM_ADVANCED);
  // The fields give x' = 0 * x - 1 * y + 10 and y' = 1 * x + 0 * y + 0. So (3,4) goes to (6,3) and
  // the origin to (10,0).
  const XFORM turn{0, 1, -1, 0, 10, 0};
  ASSERT_TRUE(SetWorldTransform(s.dc, &turn));
  ASSERT_TRUE(LPtoDP(s.dc, points, 2));
  EXPECT_EQ(points[0].x, 6);
  EXPECT_EQ(points[0].y, 3);
  EXPECT_EQ(points[1].x, 10);
  EXPECT_EQ(points[1].y, 0);
  EXPECT_FALSE(LPtoDP(nullptr, points, 1));
  EXPECT_FALSE(LPtoDP(s.dc, nullptr, 1));
  EXPECT_TRUE(GdiFlush());
}

TEST(GdiRaster, PalettesAreAcceptedAndStockObjectsAreThere) {
  Surface s(2, 2, kWhite);
  // The version field has to be 0x300; the same palette with 0x200 is refused further down.
  LOGPALETTE pal{0x300, 1, {{255, 0, 0, 0}}};
  HPALETTE p = CreatePalette(&pal);
  ASSERT_NE(p, nullptr);
  // Returns the palette that was selected before, which for a new DC is the stock default.
  HPALETTE old = SelectPalette(s.dc, p, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PAL), p);
  EXPECT_NE(RealizePalette(s.dc), GDI_ERROR);
  EXPECT_FALSE(DeleteObject(p));  // still selected
  EXPECT_EQ(SelectPalette(s.dc, old, FALSE), p);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  EXPECT_TRUE(DeleteObject(p));  // restored, so it can go
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), DWORD(OBJ_PAL));
  LOGPALETTE wrongVersion{0x200, 1, {{255, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&wrongVersion), nullptr);
  // A brush handle is no palette, so the call returns null instead of a previous palette.
  EXPECT_EQ(SelectPalette(s.dc, reinterpret_cast<HPALETTE>(GetStockObject(WHITE_BRUSH)), FALSE), nullptr);
  for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT})
    EXPECT_NE(GetStockObject(i), nullptr) << i;
  EXPECT_EQ(GetObjectType(GetStockObject(GRAY_BRUSH)), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetObjectType(s.dc), DWORD(OBJ_MEMDC));
}

TEST(GdiRaster, TheScreenIsNinetySixDpiAndThirtyTwoBits) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
  std::vector<std::u16string> faces;
  // A lambda without captures can serve as the callback, so the list travels through the LPARAM.
  // Returning 1 asks for the next font; 0 would end the enumeration.
  EnumFontsW(
      screen, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) -> int {
        EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
        reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(lf->lfFaceName);
        return 1;
      },
      reinterpret_cast<LPARAM>(&faces));
  EXPECT_NE(std::find(faces.begin(), faces.end(), std::u16string(TOV_TEST_FONT_FACE)), faces.end());
  // A leading @ marks the variant of a face meant for vertical writing; none may be listed.
  for (const auto& f : faces) EXPECT_NE(f[0], u'@');
  DeleteDC(screen);
}

// The screen's pixels are made only when first used; made then, they are
// the white desktop, drawing on them stays, and they can be blitted and
// described like any bitmap's.
TEST(GdiRaster, TheScreenIsWhiteUntilDrawnOnAndKeepsWhatIsDrawn) {
  // This DC is only asked for a capability and is deleted before any pixel is read or drawn.
  HDC first = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetDeviceCaps(first, LOGPIXELSX), 96);
  DeleteDC(first);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  // The last pixel of a 1024 x 768 screen. The screen is shared by the whole process, so a test
  // that draws in this corner earlier in the run would break this check.
  EXPECT_EQ(GetPixel(screen, 1023, 767), RGB(255, 255, 255));  // nothing here draws in that corner
  BITMAP bm{};
  // On success GetObjectW returns the number of bytes it stored.
  ASSERT_EQ(GetObjectW(GetCurrentObject(screen, OBJ_BITMAP), sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1024);
  EXPECT_EQ(bm.bmHeight, 768);
  EXPECT_NE(bm.bmBits, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT box{1000, 700, 1010, 710};
  // Paints columns 1000 to 1009 and rows 700 to 709. Nothing wipes the square afterwards, so later
  // tests in the same process find it there.
  FillRect(screen, &box, red);
  DeleteObject(red);
  // Opened while the other screen DC still exists: the red has to be visible through both.
  HDC again = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetPixel(again, 1005, 705), RGB(255, 0, 0));  // one screen for the process
  HDC mem = CreateCompatibleDC(again);
  HBITMAP target = CreateCompatibleBitmap(again, 20, 20);
  SelectObject(mem, target);
  // Target (x, y) reads screen (995 + x, 695 + y): (10,10) is (1005,705), inside the square, and
  // (1,1) is (996,696), outside it.
  ASSERT_TRUE(BitBlt(mem, 0, 0, 20, 20, again, 995, 695, SRCCOPY));
  EXPECT_EQ(GetPixel(mem, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 255, 255));
  // The DC goes first because the bitmap is still selected into it and could not be deleted
  // before.
  DeleteDC(mem);
  DeleteObject(target);
  DeleteDC(again);
  DeleteDC(screen);
}


TEST(GdiRaster, OneBitBitmapsAndRegionsDescribeThemselves) {
  HBITMAP mono = CreateBitmap(20, 3, 1, 1, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(bm.bmWidthBytes, 4);  // 20 bits in whole 16-bit words
  DeleteObject(mono);

  // CombineRgn writes into a region that already exists, so out is created empty beforehand.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 20, 20), out = CreateRectRgn(0, 0, 0, 0);
  RECT box{};
  // The overlap of 0 to 10 and 5 to 20 is 5 to 10 on both axes, a single rectangle. Its right edge
  // is excluded, which is why (10,7) is not inside.
  EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
  GetRgnBox(out, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  EXPECT_TRUE(PtInRegion(out, 7, 7));
  EXPECT_FALSE(PtInRegion(out, 10, 7));
  EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
  Surface s(20, 20, kWhite);
  // Selecting a region clips to it.
  SelectObject(s.dc, b);
  s.Fill(RECT{0, 0, 20, 20}, kRed);
  // Removes the clip so that (4,4), outside b, can be read at all, and so that FillRgn reaches the
  // whole of a.
  SelectClipRgn(s.dc, nullptr);
  EXPECT_EQ(GetPixel(s.dc, 4, 4), kWhite);
  EXPECT_EQ(GetPixel(s.dc, 5, 5), kRed);
  HBRUSH blue = CreateSolidBrush(kBlue);
  // Region a covers 0 to 9 on both axes, so (9,9) turns blue while (10,10) keeps the red.
  EXPECT_TRUE(FillRgn(s.dc, a, blue));
  EXPECT_EQ(GetPixel(s.dc, 9, 9), kBlue);
  EXPECT_EQ(GetPixel(s.dc, 10, 10), kRed);
  DeleteObject(blue);
  // Deleting b succeeds even though it was selected earlier, since the DC clips with a copy.
  for (HRGN r : {a, b, out}) EXPECT_TRUE(DeleteObject(r));
}

}  // namespace

}  // namespace gdi_raster_test
