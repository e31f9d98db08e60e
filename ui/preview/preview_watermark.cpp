// The watermark on a previewed page: a text in a turned font of the shade's
// colour, or an image through a colour matrix that sets its opacity,
// lightness and grey.
#include <algorithm>
#include <cmath>
#include <memory>

#include "preview_draw.h"
#include "ui/preview/page_preview.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"
#include "win32/gdiplus.h"

using namespace preview::draw;

namespace preview {

// Higher shades are darker. A shade outside 0 to 9 gets the lightest level.
int ShadeLevel(int32_t shade) {
  static const int kLevels[10] = {215, 185, 165, 135, 120, 100, 70, 50, 30, 0};
  return shade >= 0 && shade <= 9 ? kLevels[shade] : kLevels[0];
}

// The channels that make up the colour stay at 255 and the rest take the shade's level, so a low
// shade is pale and a high one strong. Colour 1 is (255, 215, 215) at shade 0 and pure red at
// shade 9. An unknown index gives grey.
COLORREF WatermarkColor(int32_t colorIndex, int32_t shade) {
  const BYTE v = BYTE(ShadeLevel(shade));
  switch (colorIndex) {
    case 1: return RGB(255, v, v);
    case 2: return RGB(255, 255, v);
    case 3: return RGB(v, 255, v);
    case 4: return RGB(v, 255, 255);
    case 5: return RGB(v, v, 255);
    case 6: return RGB(255, v, 255);
    default: return RGB(v, v, v);
  }
}

}  // namespace preview

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Sets up the font and colour, works out a centred position, lets the stamp kinds and then the
// anchor replace it, and adds the zoom shift last. The DC's font, alignment, background mode and
// colour are put back at the end.
void CJXPagePreview::DrawTextWatermark() {
  if (s_.noWatermark == 1 || s_.shade < 0 || s_.shade > 9) return;
  HDC dc = memoryDc_;
  const bool stamp = s_.textKind == 4 || s_.textKind == 5 || s_.textKind == 6;
  // Raises the shade in s_ itself, so the darker value stays for later cells as well. Shade 6 is
  // level 70.
  if (stamp) s_.shade = std::max(s_.shade, int32_t(6));
  const int cw = Width(cell_), ch = Height(cell_);
  LOGFONTW lf{};
  // The face name holds 32 characters with its terminator, so at most 31 are copied and the last
  // is set to 0.
  std::copy(s_.faceName, s_.faceName + 31, lf.lfFaceName);
  lf.lfFaceName[31] = 0;
  lf.lfCharSet = 1;
  lf.lfOutPrecision = 4;
  // The size is in tenths of a point: 480 at 96 dpi gives -64.
  int height = -MulDiv(s_.watermarkSize / 10, GetDeviceCaps(dc, LOGPIXELSY), 72);
  const RECT& reference = s_.pagesPerSheetCode == 1 ? pageArea_ : paper_;
  const int shorter = std::min(Width(reference), Height(reference));
  // Scales the text with the cell, then divides by the page code. A cell half as wide as its
  // reference turns -64 into -32, and code 2 makes that -16.
  if (shorter != 0) height = height * std::min(cw, ch) / shorter;
  if (s_.pagesPerSheetCode) height /= s_.pagesPerSheetCode;
  // A height of 0 would make GDI choose a default size, far too large for a tiny cell.
  if (height == 0) height = -1;
  lf.lfHeight = height;
  switch (s_.fontStyle) {
    case 0: lf.lfWeight = 400; break;
    case 1: lf.lfWeight = 700; break;
    case 2: lf.lfWeight = 400, lf.lfItalic = 1; break;
    case 3: lf.lfWeight = 700, lf.lfItalic = 1; break;
    default: lf.lfWeight = 0; break;
  }
  lf.lfEscapement = s_.angle * 10;
  COLORREF color;
  const int v = preview::ShadeLevel(s_.shade);
  if (s_.grayscale == 1 || s_.colorDevice == 0) color = RGB(v, v, v);
  else if (s_.sepia) color = preview::SepiaColor(preview::MapColor(RGB(64, 64, 64), economode()));
  else color = preview::WatermarkColor(s_.colorIndex, s_.shade);
  color = preview::MapColor(color, economode());

  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return;
  HGDIOBJ oldFont = SelectObject(dc, font);
  // Keeps the count between 0 and 255, whatever length is stored.
  const int length = std::clamp(int(s_.textLength), 0, 255);
  const char16_t* text = s_.watermarkText;
  SIZE extent{};
  GetTextExtentPoint32W(dc, text, length, &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int tw = extent.cx, lh = extent.cy + metrics.tmExternalLeading;
  const int cx = cell_.left + cw / 2, cy = cell_.top + ch / 2;
  // The font turns about the text's top left corner, so the corner is placed half a diagonal from
  // the cell's centre, at its level angle phi plus the text's angle. Zero width is handled apart
  // to avoid dividing by it.
  const double r = std::hypot(tw / 2.0, lh / 2.0);
  const double phi = tw == 0 ? 0.0 : kPi - std::atan((lh / 2.0) / (tw / 2.0));
  const double theta = std::fmod(s_.angle * kPi / 180.0 + phi, 2 * kPi);
  int x = cx + int(std::trunc(r * std::cos(theta)));
  int y = cy - int(std::trunc(r * std::sin(theta)));
  const bool rtl = GetLayout(dc) == 1;
  const UINT oldAlign = GetTextAlign(dc);
  // Text wider than the cell starts at the cell's left edge instead of left of it.
  const int right = std::max(int(cell_.right) - tw, int(cell_.left));
  if (stamp) {
    // y means the baseline from here on, so one line height below the top edge keeps the text
    // inside the cell.
    SetTextAlign(dc, TA_BASELINE);
    y = std::min(int(cell_.bottom), int(cell_.top) + lh);
    x = rtl ? int(cell_.left) : right;
  }
  if (anchored_) {
    SetTextAlign(dc, TA_BASELINE);
    // Anchors 1 to 9 run row by row from the top left, so 8 is bottom centre. In a mirrored DC the
    // left and right columns trade places.
    const int a = s_.anchor;
    if (a >= 1 && a <= 3) y = std::min(int(cell_.bottom), int(cell_.top) + lh);
    else if (a >= 7 && a <= 9) y = cell_.bottom - lh;
    else y = cy;
    if (a == 2 || a == 8) x = rtl ? cx + tw / 2 : cx - tw / 2;
    else if (a == 3 || a == 6 || a == 9) x = rtl ? int(cell_.left) : right;
    else if (a == 1 || a == 4 || a == 7) x = rtl ? right : int(cell_.left);
  }
  if (ZoomedDown()) {
    const POINT shift = ZoomShift();
    x += shift.x, y += shift.y;
  }
  if (rtl) --x;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // On 8-bit surfaces the colour comes from a brush instead of the text colour. Inverting with the
  // same pattern twice restores the background, while the text drawn in between goes through only
  // the second pass and so takes its colour from the brush.
  if (GetDeviceCaps(dc, BITSPIXEL) == 8) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, cw, ch, PATINVERT);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &cell_, text, UINT(length), nullptr);
    PatBlt(dc, 0, 0, cw, ch, PATINVERT);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  } else {
    const COLORREF oldColor = SetTextColor(dc, color);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &cell_, text, UINT(length), nullptr);
    SetTextColor(dc, oldColor);
  }
  SetBkMode(dc, oldMode);
  SetTextAlign(dc, oldAlign);
  // The font has to leave the DC before it is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// Keeps the decoded image between calls and draws it scaled into the cell at its anchor. Nothing
// is drawn without a path, a readable file or a size.
void CJXPagePreview::DrawImageWatermark() {
  if (!s_.imagePath[0]) return;
  Gdiplus::Graphics graphics(memoryDc_);
  // The file as it is now: a file removed draws nothing, and one replaced
  // at the same path is decoded again.
  WIN32_FILE_ATTRIBUTE_DATA file{};
  if (!GetFileAttributesExW(s_.imagePath, GetFileExInfoStandard, &file) ||
      (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // Forgets the cached image, so a file that comes back is decoded afresh.
    paintImage_.reset();
    paintImageRead_ = false;
    return;
  }
  const uint64_t size = (uint64_t(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
  const uint64_t written =
      (uint64_t(file.ftLastWriteTime.dwHighDateTime) << 32) | file.ftLastWriteTime.dwLowDateTime;
  // Path, size and time of the last write together identify the cached file; a change in one of
  // them leads to a new decode.
  if (!paintImageRead_ || paintImagePath_ != s_.imagePath || paintImageSize_ != size ||
      paintImageWritten_ != written) {
    // Set before decoding, so a file that fails is not tried again until it changes.
    paintImageRead_ = true;
    paintImagePath_ = s_.imagePath;
    paintImageSize_ = size;
    paintImageWritten_ = written;
    ++imageDecodes_;
    paintImage_ = std::make_unique<Gdiplus::Image>(s_.imagePath);
    if (paintImage_->GetLastStatus() != Gdiplus::Ok) paintImage_.reset();
  }
  if (!paintImage_) return;
  Gdiplus::Image& image = *paintImage_;
  const unsigned iw = image.GetWidth(), ih = image.GetHeight();
  if (!iw || !ih) return;
  const unsigned code = unsigned(s_.pagesPerSheetCode);
  // The number of cells along the longer side of the grid: 2 for codes 2 and 3, 3 for 4 and 5, 4
  // for 6.
  const unsigned d = code == 1 ? 1 : code <= 3 ? 2 : code <= 5 ? 3 : 4;
  // A negative scale becomes 0 here, as it would turn into a huge number when made unsigned.
  const unsigned scale = unsigned(std::max(s_.imageScale, int32_t(0)));
  // An image 1200 wide at scale 100 and d 2 is drawn (1200 / 12) * 100 / 2 / 100 = 50 wide.
  const int w = int((iw / 12) * scale / d / 100), h = int((ih / 13) * scale / d / 100);
  const int cu = cellUnit_;
  const int inset = s_.scalePercent < 100 ? unit_ : cellUnit_;
  const int bx = cell_.left + inset + guideH_, by = cell_.top + inset + guideV_;
  const int cw = Width(cell_), ch = Height(cell_);
  // bx already includes the margin, so it is taken off again. With a cell of 200 at 0, margin 10,
  // no guide and w 40, the middle position is 80 and the far one 150, which leaves 10 on the
  // right.
  const int midX = bx + cw / 2 - w / 2 - cu, farX = bx + cw - 2 * cu - w;
  const int midY = by + ch / 2 - h / 2 - cu, farY = by + ch - 2 * cu - h;
  int x = midX, y = midY;
  // Anchors run row by row from 0 at the top left; 4 and unknown values keep the centre set above.
  switch (s_.imageAnchor) {
    case 0: x = bx, y = by; break;
    case 1: x = midX, y = by; break;
    case 2: x = farX, y = by; break;
    case 3: x = bx, y = midY; break;
    case 5: x = bx + cw - 2 * cu - guideH_ - w, y = midY; break;
    case 6: x = bx, y = farY; break;
    case 7: x = midX, y = farY; break;
    case 8: x = farX, y = farY; break;
    default: break;
  }
  // Layer 0 draws the image at 45 percent opacity over the content; the other layers leave its own
  // opacity unchanged.
  const Gdiplus::REAL a = s_.imageLayer == 0 ? 0.45f : 1.0f;
  // The last matrix row is added to the colours, so t lightens the three channels alike; 100 adds
  // the full range and gives white.
  const Gdiplus::REAL t = Gdiplus::REAL(s_.imageLightness) / 100.0f;
  Gdiplus::ColorMatrix matrix{};
  if (s_.grayscale == 0 && s_.colorDevice) {
    const Gdiplus::REAL m[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, a, 0}, {t, t, t, 0, 1}};
    std::copy(&m[0][0], &m[0][0] + 25, &matrix.m[0][0]);
  } else {
    // All three outputs get the same weighted sum of red, green and blue, which makes the image
    // grey: pure red becomes about 76 of 255.
    const Gdiplus::REAL m[5][5] = {{0.299f, 0.299f, 0.299f, 0, 0},
                                   {0.587f, 0.587f, 0.587f, 0, 0},
                                   {0.114f, 0.114f, 0.114f, 0, 0},
                                   {0, 0, 0, a, 0},
                                   {t, t, t, 0, 1}};
    std::copy(&m[0][0], &m[0][0] + 25, &matrix.m[0][0]);
  }
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeDefault);
  graphics.DrawImage(&image, Gdiplus::Rect(x, y, w, h), 0, 0, int(iw), int(ih), Gdiplus::UnitPixel, &attributes);
}
