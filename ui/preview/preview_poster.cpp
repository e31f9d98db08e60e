// Two pictures that replace or complete the page: the poster's tiles with
// the ones chosen for printing, and the folded sheet of the fold
// adjustments with its three panels and six numbered pages.
#include <algorithm>
#include <cmath>
#include <string>

#include "preview_draw.h"
#include "ui/preview/page_preview.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"

using namespace preview::draw;

namespace {
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// Covers the page area with n x n tiles, where layouts 0 to 3 mean 2 to 5 tiles a side. Other
// layouts draw nothing.
void CJXPagePreview::DrawPosterTiles() {
  if (s_.posterLayout < 0 || s_.posterLayout > 3) return;
  HDC dc = memoryDc_;
  const int n = s_.posterLayout + 2;
  const int L = pageArea_.left, T = pageArea_.top, R = pageArea_.right, B = pageArea_.bottom;
  const int W = R - L, H = B - T;
  for (int k = 1; k < n; ++k) {
    // Multiplying before dividing spreads the rounding over the tiles: a width of 100 in three
    // parts is cut at 33 and 66.
    const int x = L + k * W / n, y = T + k * H / n;
    FillBetween(dc, x - 1, T, x + 1, B, RGB(128, 128, 128));
    FillBetween(dc, L, y - 1, R, y + 1, RGB(128, 128, 128));
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // Inner edges keep one pixel away from the cut so the grey line shows between tiles, while
      // outer edges lie on the page area's border. For the width of 100 the tiles span 0 to 32, 34
      // to 65 and 67 to 100.
      RECT tile{j == 0 ? L : L + j * W / n + 1, i == 0 ? T : T + i * H / n + 1,
                j == n - 1 ? R : L + (j + 1) * W / n - 1, i == n - 1 ? B : T + (i + 1) * H / n - 1};
      // The flags are stored row by row for the current n, so in a 3 x 3 poster row 1, column 2 is
      // entry 5. The same entry means another tile when n changes.
      if (s_.tileSelected[i * n + j]) {
        Outline(dc, tile);
        RECT inner = tile;
        InflateRect(&inner, -2, -2);
        // The white frame, 4 pixels wide, inside the black one.
        FillPlain(dc, RECT{inner.left, inner.top, inner.right, inner.top + 4}, kWhite);
        FillPlain(dc, RECT{inner.left, inner.bottom - 4, inner.right, inner.bottom}, kWhite);
        FillPlain(dc, RECT{inner.left, inner.top, inner.left + 4, inner.bottom}, kWhite);
        FillPlain(dc, RECT{inner.right - 4, inner.top, inner.right, inner.bottom}, kWhite);
      } else {
        // A tile not chosen is filled light grey and hides the page beneath; a chosen one gets
        // only frames, so the page shows through.
        Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        tools.StockBrush();
        Rectangle(dc, tile.left, tile.top, tile.right, tile.bottom);
      }
    }
  }
  // The drop shadow below and right of the page area.
  FillBetween(dc, L + 1, B, R, B + 4, RGB(113, 113, 113));
  FillBetween(dc, R, T + 2, R + 4, B + 4, RGB(113, 113, 113));
}

// Draws the sheet as three slanted panels that lean in turn, stacked for portrait and side by side
// for landscape, so that they look like a zigzag. It takes its place from pageArea_ and its size
// from the grid, not from cell_.
void CJXPagePreview::DrawFoldPanels() {
  HDC dc = memoryDc_;
  const bool portrait = s_.orientation != 2;
  const int L = pageArea_.left, T = pageArea_.top;
  const int cw = grid_.cellWidth, ch = grid_.cellHeight;
  if (cw <= 0 || ch <= 0) return;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  const int anglesPortrait[3] = {-35, 35, -20}, anglesLandscape[3] = {-5, 5, -5};
  for (int p = 1; p <= 3; ++p) {
    // In both directions the first two points are the edge shared with the panel before, which the
    // fold line below relies on. A change to the point order also affects the text lines.
    POINT q[4];
    if (portrait) {
      const int y0 = T + (p - 1) * ch / 3, y1 = T + p * ch / 3 - 1;
      // Panels 1 and 3 lean one way and panel 2 the other, so their edges meet. With cw 300, panel
      // 1 ends at its bottom on 0 to 200, and panel 2 starts there with the same span.
      if (p != 2) {
        q[0] = {L + cw / 3, y0}, q[1] = {L + cw - 1, y0}, q[2] = {L + 2 * cw / 3, y1}, q[3] = {L, y1};
      } else {
        // Panel 2 starts on the last row of panel 1 and ends on the first row of panel 3, so the
        // shared edges coincide.
        const int a = T + ch / 3 - 1, b = T + 2 * ch / 3;
        q[0] = {L, a}, q[1] = {L + 2 * cw / 3, a}, q[2] = {L + cw - 1, b}, q[3] = {L + cw / 3, b};
      }
    } else {
      const int x0 = L + (p - 1) * cw / 3, x1 = L + p * cw / 3 - 1;
      if (p != 2) {
        q[0] = {x0, T + ch / 3}, q[1] = {x0, T + ch - 1}, q[2] = {x1, T + 2 * ch / 3}, q[3] = {x1, T};
      } else {
        const int a = L + cw / 3 - 1, b = L + 2 * cw / 3;
        q[0] = {a, T}, q[1] = {a, T + 2 * ch / 3}, q[2] = {b, T + ch - 1}, q[3] = {b, T + ch / 3};
      }
    }
    {
      Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      tools.StockBrush();
      Polygon(dc, q, 4);
    }
    // Text lines that follow the panel's slant, in blocks.
    {
      Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), nullptr);
      if (portrait) {
        const int top = std::min(q[0].y, q[1].y), bottom = std::max(q[2].y, q[3].y);
        for (int i = 0;; ++i) {
          const int y = top + 4 + 3 * i;
          if (y > bottom - 4) break;
          // Shows four lines, leaves out six, then fills the rest. The third panel keeps its first
          // four only.
          const bool shown = i <= 3 || (p != 3 && i >= 10);
          if (!shown) continue;
          // How far down the panel the line lies, from 0 to 1; both ends are interpolated along
          // the slanted sides. If the left side runs from 100 to 0, a line a quarter of the way
          // down starts at 75 + 4 = 79.
          const double f = double(y - top) / std::max(1, bottom - top);
          const int left = int(q[0].x + (q[3].x - q[0].x) * f) + 4;
          const int right = int(q[1].x + (q[2].x - q[1].x) * f) - 4;
          if (right > left) Line(dc, left, y, right, y);
        }
      } else {
        // The top edge runs from the first point to the fourth, the bottom
        // edge from the second to the third.
        const int left = q[0].x, right = q[3].x;
        for (int i = 0;; ++i) {
          const int x = left + 4 + 4 * i;
          if (x > right - 4) break;
          // Four lines, then a space of two, over and over.
          if (i % 6 >= 4) continue;
          const double f = double(x - left) / std::max(1, right - left);
          const int top = int(q[0].y + (q[3].y - q[0].y) * f) + 4;
          const int bottom = int(q[1].y + (q[2].y - q[1].y) * f) - 4;
          if (bottom > top) Line(dc, x, top, x, bottom);
        }
      }
    }
    // The panel's two page numbers, turned as the panel lies.
    RECT box{std::min({q[0].x, q[1].x, q[2].x, q[3].x}), std::min({q[0].y, q[1].y, q[2].y, q[3].y}),
             std::max({q[0].x, q[1].x, q[2].x, q[3].x}), std::max({q[0].y, q[1].y, q[2].y, q[3].y})};
    const int pw = Width(box), ph = Height(box);
    const int shorter = std::min(pw, ph);
    LOGFONTW lf{};
    // Follows the narrower of a third of the width and the full height. At 96 dpi a box of 300 x
    // 100 gives 533 / 11, so -48. A height of 0 would select a default size, hence the -1 below.
    lf.lfHeight = shorter ? -(dpi * 400 / 72 * std::min(pw / 3, ph) / shorter) / 11 : -1;
    if (lf.lfHeight == 0) lf.lfHeight = -1;
    lf.lfWeight = 600;
    const int angle = portrait ? anglesPortrait[p - 1] : anglesLandscape[p - 1];
    // Escapement is in tenths of a degree, counterclockwise.
    lf.lfEscapement = angle * 10;
    std::char_traits<char16_t>::copy(lf.lfFaceName, kNumberFace, std::char_traits<char16_t>::length(kNumberFace) + 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = GetTextColor(dc);
    for (int half = 0; half < 2; ++half) {
      // Panel p carries numbers 2p - 1 and 2p, so the largest is 6 and one digit is enough.
      const char16_t text[2] = {char16_t(u'0' + (p - 1) * 2 + half + 1), 0};
      SIZE extent{};
      GetTextExtentPoint32W(dc, text, 1, &extent);
      // The two numbers sit at a quarter and three quarters of the box, across for portrait and
      // down for landscape.
      const int cx = portrait ? box.left + pw * (1 + 2 * half) / 4 : box.left + pw / 2;
      const int cy = portrait ? box.top + ph / 2 : box.top + ph * (1 + 2 * half) / 4;
      // TextOutW() turns the text about its top left corner, so that corner has to be found from
      // the wanted centre. It lies half a diagonal away, at the angle phi for level text, and
      // turns with the font. A level digit of 30 x 40 has r 25 and starts about 15 left of and 20
      // above the centre.
      const double r = std::hypot(extent.cx / 2.0, extent.cy / 2.0);
      const double phi = extent.cx == 0 ? 0.0 : kPi - std::atan(double(extent.cy) / double(extent.cx));
      double theta = std::fmod(angle * kPi / 180.0 + phi, 2 * kPi);
      if (theta < 0) theta += 2 * kPi;
      const int x = cx + int(std::trunc(r * std::cos(theta))), y = cy - int(std::trunc(r * std::sin(theta)));
      SetTextColor(dc, kWhite);
      TextOutW(dc, x - 1, y - 1, text, 1);
      TextOutW(dc, x + 1, y + 1, text, 1);
      SetTextColor(dc, RGB(0, 0, 255));
      TextOutW(dc, x, y, text, 1);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
    // The fold the panel shares with the one before.
    if (p >= 2) {
      const POINT a = q[0], b = q[1];
      // The white line first wipes out the solid outline of the panels, which would otherwise fill
      // the spaces between the dots.
      PenLine(dc, a.x, a.y, b.x, b.y, kWhite);
      const COLORREF oldBk = SetBkColor(dc, kWhite);
      PenLine(dc, a.x, a.y, b.x, b.y, kBlack, 1, PS_DOT);
      SetBkColor(dc, oldBk);
    }
  }
  // The flap folded over the middle panel.
  const COLORREF flapColor = preview::MapColor(RGB(128, 128, 128), economode());
  Tools tools(dc, CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(flapColor));
  // Portrait shows a triangle on the right edge of the middle third, reaching a sixth of the width
  // inwards. Landscape shows a trapezoid on the bottom edge, an eighth of the height tall.
  if (portrait) {
    const int x = L + cw - 1;
    const POINT flap[3] = {{x, T + ch / 3}, {x, T + 2 * ch / 3}, {x - cw / 6, T + ch / 2}};
    Polygon(dc, flap, 3);
  } else {
    const int y = T + ch - 1;
    const POINT flap[4] = {
        {L + cw / 3, y}, {L + 2 * cw / 3, y}, {L + 2 * cw / 3 - 4, y - ch / 8}, {L + cw / 3 + 4, y - ch / 8}};
    Polygon(dc, flap, 4);
  }
}
