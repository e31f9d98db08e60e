// The page preview: the record's adjustments, the sheet's place in its
// canvas, the off-screen picture and its copy to the canvas.
#include "ui/preview/page_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "win32/gdi.h"
#include "win32/gdi_raster.h"
#include "win32/gdiplus.h"
#include "win32/user.h"
#include "win32/user_paint.h"
#include "preview_draw.h"

namespace preview {

int RoundTenths(double value) {
  const double whole = std::floor(value);
  // A tiny allowance so that 2.4 computed as 2.3999999 still rounds up.
  const int firstDecimal = int(std::floor((value - whole) * 10.0 + 1e-9));
  return int(whole) + (firstDecimal >= 4 ? 1 : 0);
}

RECT FitNormal(const RECT& target, int32_t w, int32_t h, bool portrait) {
  const double W = target.right - target.left, H = target.bottom - target.top;
  const double A = std::max(w, int32_t(2794)), B = std::max(h, int32_t(4318));
  const bool square = w == h;
  int width = 0, height = 0;
  if (portrait) {
    width = RoundTenths(w * W * 0.62 / A);
    height = RoundTenths(h * H * (square ? 0.96 : 0.87) / B);
  } else {
    width = RoundTenths(h * W * 0.85 / B);
    height = RoundTenths(w * H * (square ? 0.62 : 0.56) / A);
  }
  RECT r{};
  r.left = target.left + LONG((W - width) / 2 > 0 ? int(W - width) / 2 : 0);
  r.top = target.top + LONG((H - height) / 2 > 0 ? int(H - height) / 2 : 0);
  r.right = r.left + width;
  r.bottom = r.top + height;
  return r;
}

namespace {
// One dimension of the large view in pixels: a straight line through
// 50 px at 8.5 in and 90 px at 42 in.
int LargePixels(double inches) {
  if (!(inches > 0)) return 0;
  const double k = (CJXPagePreview::kLargeViewLargePixels - CJXPagePreview::kLargeViewSmallPixels) /
                   (CJXPagePreview::kLargeViewLargeInches - CJXPagePreview::kLargeViewSmallInches);
  const double pixels =
      inches * ((inches - CJXPagePreview::kLargeViewSmallInches) * k + CJXPagePreview::kLargeViewSmallPixels) / inches;
  return pixels > 0 ? int(pixels) : 0;
}
}  // namespace

RECT FitLarge(const RECT& target, int32_t w, int32_t h, bool portrait, int32_t zoom, bool actualSize) {
  double wi = w / 254.0, hi = h / 254.0;
  if (!actualSize) {
    wi = wi * zoom / 100.0;
    hi = hi * zoom / 100.0;
  }
  const int pw = LargePixels(wi), ph = LargePixels(hi);
  RECT r{target.left, target.top, target.left, target.top};
  r.right += portrait ? pw : ph;
  r.bottom += portrait ? ph : pw;
  return r;
}

COLORREF MapColor(COLORREF color, bool economode) {
  if (!economode) return color;
  return RGB(128 + GetRValue(color) / 2, 128 + GetGValue(color) / 2, 128 + GetBValue(color) / 2);
}

COLORREF SepiaColor(COLORREF color) {
  static const BYTE kRamp[32][3] = {
      {0, 0, 0},       {6, 2, 0},       {20, 7, 0},      {36, 15, 0},     {55, 26, 3},     {74, 39, 10},
      {90, 53, 19},    {104, 67, 29},   {115, 79, 40},   {127, 91, 52},   {139, 103, 64},  {149, 111, 72},
      {158, 116, 78},  {167, 125, 87},  {174, 129, 92},  {182, 135, 101}, {191, 144, 111}, {198, 153, 122},
      {201, 158, 130}, {206, 167, 141}, {209, 174, 149}, {214, 183, 160}, {217, 188, 166}, {221, 194, 174},
      {224, 200, 180}, {228, 205, 187}, {230, 210, 193}, {233, 214, 199}, {237, 220, 207}, {242, 231, 221},
      {249, 244, 240}, {255, 255, 255}};
  const int index = (30 * GetRValue(color) + 59 * GetGValue(color) + 11 * GetBValue(color) + 50) / 800;
  const BYTE* c = kRamp[std::clamp(index, 0, 31)];
  return RGB(c[0], c[1], c[2]);
}

}  // namespace preview

bool GetControlsInvalidRect(HWND dialog, int first, int second, RECT* out) {
  if (!out) return false;
  bool any = false;
  RECT all{};
  for (int id : {first, second}) {
    HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
    RECT r{};
    if (!control || !GetWindowRect(control, &r)) continue;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    if (!any) all = r;
    else UnionRect(&all, &all, &r);
    any = true;
  }
  if (!any) return false;
  InflateRect(&all, 10, 10);
  *out = all;
  return true;
}

BOOL ExtTextOutRtlAware(HDC dc, int x, int y, UINT options, const RECT* clip, const char16_t* text, UINT count) {
  const DWORD layout = GetLayout(dc);
  if (layout != GDI_ERROR && (layout & 1)) --x;
  return ExtTextOutW(dc, x, y, options, clip, text, count, nullptr);
}

// ---- the object ----

CJXCommonPreview::CJXCommonPreview() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr) != Gdiplus::Ok) gdiplusToken_ = 0;
}

CJXCommonPreview::~CJXCommonPreview() {
  paintImage_.reset();  // a picture of GDI+ goes before GDI+ itself
  if (gdiplusToken_) Gdiplus::GdiplusShutdown(gdiplusToken_);
}

CJXPagePreview::CJXPagePreview() = default;
CJXPagePreview::~CJXPagePreview() = default;

void CJXPagePreview::LoadSettings(const PreviewSettings& in) {
  int32_t tiles[25];
  std::memcpy(tiles, s_.tileSelected, sizeof tiles);
  s_ = in;
  std::memcpy(s_.tileSelected, tiles, sizeof tiles);
  ++loads_;
  if (s_.pagesPerSheetCode == 0 || s_.layoutCapability == 1) s_.pagesPerSheetCode = 1;
  if (s_.layoutCapability == 1) s_.pageBorders = 0;
  if (s_.layoutCapability == 2) s_.pageBorders = 1;
  if (s_.layoutCapability == 1) s_.booklet = 0;
  if (s_.layoutCapability != 3) s_.pageOrder = 0;
  s_.isImage = in.isImage == 1 ? 1 : 0;
  anchored_ = s_.anchor != 0 && s_.anchor != 5 ? 1 : 0;
  s_.scalePercent = std::clamp(s_.scalePercent, 25, s_.largeView ? 1000 : 400);
  if (!s_.largeView && s_.layoutCapability == 1) s_.scalePercent = 100;
  sameSize_ = 0;
  if (s_.printDocumentOn) {
    // Single precision, as the ratios are compared with 100 exactly.
    const float heightRatio = s_.documentHeight ? float(s_.outputHeight) * 100.0f / float(s_.documentHeight) : 0.0f;
    const float widthRatio = s_.documentWidth ? float(s_.outputWidth) * 100.0f / float(s_.documentWidth) : 0.0f;
    sameSize_ = heightRatio == 100.0f && widthRatio == 100.0f ? 1 : 0;
    if (s_.scaleToFit) {
      const float smaller = std::min(heightRatio, widthRatio);
      s_.scalePercent = smaller >= 0 && smaller < 2.0e9f ? int32_t(smaller) : 0;
    } else if (s_.layoutVariant == 3 && s_.scalePercent == 100) {
      s_.pageAlignment = 4;
    }
  }
  if (s_.largeView && s_.printDocumentOn) s_.scalePercent = 100;
  const int32_t side = std::max(0, s_.posterGrid);
  const int32_t n = std::min(side * side, int32_t(25));
  for (int32_t i = 0; i < n; ++i) s_.tileSelected[i] = in.tileSelected[i];
}

namespace preview {

// The sheet turns for 2 and 6 pages per sheet when the cells would lie
// across the paper.
bool IsSheetRotated(int32_t code, int32_t layoutVariant, int32_t W, int32_t H) {
  if (code != 2 && code != 4) return false;
  if (layoutVariant == 3) return true;
  const int32_t m = (W + H) / 28, w = W - m, h = H - m;
  int32_t cw = 0, ch = 0;
  if (code == 2) {
    if (w > h) cw = int32_t(w * 0.5), ch = h;
    else cw = w, ch = int32_t(h * 0.5);
  } else {
    if (w > h) cw = w / 3, ch = int32_t(h * 0.5);
    else cw = int32_t(w * 0.5), ch = h / 3;
  }
  if (W < H) return cw >= ch;
  return cw < ch;
}

}  // namespace preview

namespace {

using namespace preview::draw;

constexpr COLORREF kSheet1 = RGB(199, 185, 199), kSheet2 = RGB(165, 218, 218);

}  // namespace

void CJXPagePreview::ChooseCanvas() {
  effectiveOrientation_ = s_.orientation;
  const int32_t code = s_.pagesPerSheetCode;
  turned_ = preview::IsSheetRotated(code, s_.layoutVariant, s_.documentWidth, s_.documentHeight);
  if ((code == 2 || code == 4) && turned_) effectiveOrientation_ = s_.orientation == 1 ? 2 : 1;
  const bool portrait = effectiveOrientation_ != 2;
  canvas_ = portrait ? s_.portraitControl : s_.landscapeControl;
  HWND other = portrait ? s_.landscapeControl : s_.portraitControl;
  if (other) ShowWindow(other, SW_HIDE);
  if (canvas_) ShowWindow(canvas_, SW_SHOW);
}

void CJXPagePreview::ComputeRectangles() {
  RECT window{};
  GetWindowRect(canvas_, &window);
  MapWindowPoints(nullptr, canvas_, reinterpret_cast<POINT*>(&window), 2);
  client_ = window;
  pageArea_ = client_;
  paper_ = client_;
  const bool portrait = effectiveOrientation_ != 2;
  auto fit = [&](int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) w = 2794, h = 4318;
    return s_.largeView ? preview::FitLarge(client_, w, h, portrait, s_.scalePercent, s_.actualSizeInLargeView != 0)
                        : preview::FitNormal(client_, w, h, portrait);
  };
  if (!s_.foldAdjustView) {
    int32_t w = s_.documentWidth, h = s_.documentHeight;
    if (s_.marginGuide && s_.marginGuideStyle == 1) w += 700, h += 2500;
    pageArea_ = paper_ = fit(w, h);
  }
  if (s_.printDocumentOn) {
    paper_ = fit(s_.outputWidth, s_.outputHeight);
    if (s_.largeView) pageArea_ = paper_;
  }
  if (s_.booklet) pageArea_ = paper_;
  unit_ = (Height(pageArea_) + Width(pageArea_)) / 28;
}

void CJXPagePreview::ComputeSheetOffsets() {
  const int slackX = (Width(client_) - Width(paper_)) / 2, slackY = (Height(client_) - Height(paper_)) / 2;
  if (slackX != 0 && slackY != 0) offsetH1_ = offsetH2_ = 8, offsetV1_ = offsetV2_ = 6;
  else offsetH1_ = offsetH2_ = 4, offsetV1_ = offsetV2_ = 3;
  if (s_.pageOrder == 2 || s_.pageOrder == 3) offsetH1_ = -offsetH1_, offsetH2_ = -offsetH2_;
}

void CJXPagePreview::DrawSheetsBehind(HDC dc) {
  if (s_.backSheet2) {
    const int dx = s_.backSheet1 ? offsetH1_ + offsetH2_ : offsetH1_;
    const int dy = s_.backSheet1 ? offsetV1_ + offsetV2_ : offsetV1_;
    Tools tools(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), CreateSolidBrush(kSheet2));
    Rectangle(dc, paper_.left - dx, paper_.top - dy + 1, paper_.right - dx, paper_.bottom - dy + 1);
  }
  if (s_.backSheet1) {
    Tools tools(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), CreateSolidBrush(kSheet1));
    Rectangle(dc, paper_.left - offsetH1_, paper_.top - offsetV1_, paper_.right - offsetH1_,
              paper_.bottom - offsetV1_);
  }
}

void CJXPagePreview::DrawPaper(HDC dc) {
  if (s_.foldAdjustView || s_.foldCode == 3) return;
  Tools tools(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), CreateSolidBrush(RGB(255, 255, 255)));
  Rectangle(dc, paper_.left, paper_.top, paper_.right, paper_.bottom);
}

void CJXPagePreview::DrawSheetsOver(HDC dc) {
  if (!s_.frontSheet1 && !s_.frontSheet2) return;
  const int w = Width(paper_), h = Height(paper_);
  if (w <= 0 || h <= 0) return;
  const int dx = s_.booklet == 2 ? -offsetH1_ : offsetH1_;
  const int dy = offsetV1_;
  // The sheets in a bitmap of the paper's size, combined with the picture so
  // that the page shows through.
  HDC sheets = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(sheets, bitmap);
  RECT all{0, 0, w, h};
  FillPlain(sheets, all, RGB(255, 255, 255));
  if (s_.frontSheet1) FillPlain(sheets, all, kSheet1);
  if (s_.frontSheet2) {
    RECT second = all;
    if (s_.frontSheet1) OffsetRect(&second, offsetH2_, offsetV2_);
    FillPlain(sheets, second, kSheet2);
  }
  BitBlt(dc, paper_.left + dx, paper_.top + dy, w, h, sheets, 0, 0, SRCAND);
  SelectObject(sheets, old);
  DeleteObject(bitmap);
  DeleteDC(sheets);
  // What sticks out below and beside the paper, then each sheet's outline.
  const bool leftSide = s_.pageOrder == 2 || s_.pageOrder == 3;
  struct Sheet {
    bool on;
    COLORREF color;
    int x, y;
  };
  const Sheet list[2] = {{s_.frontSheet1 != 0, kSheet1, dx, dy},
                         {s_.frontSheet2 != 0, kSheet2, dx + (s_.frontSheet1 ? offsetH2_ : 0),
                          dy + (s_.frontSheet1 ? offsetV2_ : 0)}};
  for (const Sheet& sheet : list) {
    if (!sheet.on) continue;
    RECT r = paper_;
    OffsetRect(&r, sheet.x, sheet.y);
    FillPlain(dc, RECT{r.left, paper_.bottom, r.right, r.bottom}, sheet.color);
    if (leftSide) FillPlain(dc, RECT{r.left, r.top, paper_.left, r.bottom}, sheet.color);
    else FillPlain(dc, RECT{paper_.right, r.top, r.right, r.bottom}, sheet.color);
  }
  for (const Sheet& sheet : list) {
    if (!sheet.on) continue;
    RECT r = paper_;
    OffsetRect(&r, sheet.x, sheet.y);
    Outline(dc, r);
  }
}

void CJXPagePreview::DrawIndexTabs(HDC dc) {
  if (!s_.tabSheets) return;
  Tools tools(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), nullptr);
  const bool landscape = s_.orientation == 2;
  const int len = int(int16_t((landscape ? Width(pageArea_) : Height(pageArea_)) / 3.7));
  // Drawn along the top edge; for a portrait sheet the same figure is
  // turned to the right edge: (a, b) = (distance along the edge, height
  // above it).
  auto point = [&](int along, int above) {
    if (landscape) return POINT{paper_.left + along, paper_.top - above};
    return POINT{paper_.right + above, paper_.top + along};
  };
  const int edge = landscape ? Width(paper_) : Height(paper_);
  const int across = landscape ? Height(paper_) : Width(paper_);
  auto line = [&](int a1, int b1, int a2, int b2) {
    const POINT p = point(a1, b1), q = point(a2, b2);
    Line(dc, p.x, p.y, q.x, q.y);
  };
  int x = unit_ / 2;
  line(x, 0, x, 5);
  line(x, 5, x + len, 5);
  line(x + len, 5, x + len, 2);
  line(x + len, 2, edge + 1, 2);
  // Down the far side to 3 pixels above the bottom: the edge of the sheet
  // behind.
  if (landscape) Line(dc, paper_.right + 1, paper_.top - 2, paper_.right + 1, paper_.bottom - 3);
  else Line(dc, paper_.right + 2, paper_.bottom + 1, paper_.left + 3, paper_.bottom + 1);
  (void)across;
  for (int i = 0; i < 2; ++i) {
    x = x + len + len / 4;
    line(x, 2, x, 5);
    line(x, 5, x + len, 5);
    line(x + len, 5, x + len, 2);
  }
}

COLORREF CJXPagePreview::BackgroundColor() const {
  HDC screen = GetDC(canvas_);
  COLORREF color = screen ? GetPixel(screen, 200, 100) : CLR_INVALID;
  if (color == CLR_INVALID && screen) color = GetPixel(screen, 1, 1);
  if (color == CLR_INVALID && screen) color = GetPixel(screen, client_.right, client_.bottom);
  if (screen) ReleaseDC(canvas_, screen);
  return color == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : color;
}

RECT CJXPagePreview::CopyExtent(bool rightToLeft) const {
  if (s_.foldAdjustView) return pageArea_;
  RECT r = paper_;
  const bool orderLeft = s_.pageOrder == 2 || s_.pageOrder == 3;
  const bool front = s_.frontSheet1 || s_.frontSheet2;
  const bool twoSided = s_.duplex != 1;
  int h1 = offsetH1_, h2 = offsetH2_;
  if (orderLeft && !s_.booklet) h1 = -h1, h2 = -h2;
  const int v1 = offsetV1_, v2 = offsetV2_;
  int lead = 0, leadV = 0;
  if (s_.backSheet2 || twoSided || (orderLeft && (front || s_.tabSheets))) {
    if (orderLeft && (front || s_.tabSheets) && !s_.backSheet1 && !s_.tabSheets && !twoSided && !s_.backSheet2)
      lead = h1, leadV = v1;
    else lead = h1 + h2, leadV = v1 + v2;
  } else if (s_.backSheet1 || s_.tabSheets || orderLeft) {
    lead = h1, leadV = v1;
  }
  r.left -= std::abs(lead);
  r.top -= leadV;
  if (front || s_.tabSheets || orderLeft) {
    r.right += std::abs(h1 + h2);
    r.bottom += v1 + v2;
  }
  if (s_.imageShift) {
    if (rightToLeft) r.right = std::max<LONG>(r.right, paper_.right + 11);
    else r.left = std::min<LONG>(r.left, paper_.left - 11);
    r.top = std::min<LONG>(r.top, paper_.top - 11);
  }
  return r;
}

void CJXPagePreview::DrawFocusFrame() {
  HWND focus = GetFocus();
  if (!focus || (focus != s_.portraitControl && focus != s_.landscapeControl)) return;
  RECT r{};
  if (s_.largeView) {
    ModifyWorldTransform(paintDc_, nullptr, MWT_IDENTITY);
    r = client_;
    r.right += 7;
    r.bottom += 27;
  } else {
    r = pageArea_;
    InflateRect(&r, 9, 9);
  }
  DrawFocusRect(paintDc_, &r);
}

void CJXPagePreview::Paint() {
  ChooseCanvas();
  if (!canvas_) return;
  ComputeRectangles();
  PAINTSTRUCT paint{};
  paintDc_ = BeginPaint(canvas_, &paint);
  if (!paintDc_) return;
  const RECT surface = s_.largeView ? paper_ : client_;
  const int bw = std::max(1, s_.largeView ? Width(surface) + surface.left : Width(client_));
  const int bh = std::max(1, s_.largeView ? Height(surface) + surface.top : Height(client_));
  bitmap_ = CreateCompatibleBitmap(paintDc_, bw, bh);
  memoryDc_ = CreateCompatibleDC(paintDc_);
  HGDIOBJ oldBitmap = bitmap_ && memoryDc_ ? SelectObject(memoryDc_, bitmap_) : nullptr;
  if (memoryDc_ && oldBitmap) {
    HBRUSH background = CreateSolidBrush(BackgroundColor());
    HGDIOBJ oldBrush = SelectObject(memoryDc_, background);
    PatBlt(memoryDc_, 0, 0, bw, bh, PATCOPY);
    SelectObject(memoryDc_, oldBrush);
    DeleteObject(background);

    LayoutCells();
    ComputeSheetOffsets();
    DrawSheetsBehind(memoryDc_);
    DrawPaper(memoryDc_);
    const bool guide = s_.marginGuide && s_.marginGuideStyle != 2;
    guideH_ = guide ? 1 : 0;
    guideInner_ = guide ? 1 : 0;
    guideV_ = guide ? 2 : 0;
    ForEachCell();
    if (s_.mirror) MirrorPage();
    if (s_.duplex == 1) {
      if (s_.booklet) DrawBookletFold();
      DrawBindingIcon();
    } else {
      if (s_.booklet) DrawBookletFold();
      else if (!(s_.stapleCode > 0 && s_.punchEdge > 0 && s_.foldCode > 0)) DrawBindingMarks();
      DrawBindingIcon();
    }
    DrawFinishing();
    DrawSheetsOver(memoryDc_);
    DrawIndexTabs(memoryDc_);
    if (s_.imageShift) {
      const DWORD layout = GetLayout(memoryDc_);
      const bool rtl = layout != GDI_ERROR && (layout & 1);
      if (rtl) SetLayout(memoryDc_, layout & ~DWORD(1));
      DrawShiftArrow();
      if (rtl) SetLayout(memoryDc_, layout);
    }
    GdiFlush();
    if (s_.rotate90) {
      SetGraphicsMode(paintDc_, GM_ADVANCED);
      // A quarter turn about the canvas's centre: (x, y) goes to
      // (W - y, x) moved so that the bitmap's centre stays in place.
      const float cx = float(Width(client_)) / 2, cy = float(Height(client_)) / 2;
      const XFORM turn{0, 1, -1, 0, cx + cy, cy - cx};
      SetWorldTransform(paintDc_, &turn);
    }
    const DWORD copyLayout = GetLayout(memoryDc_);
    const RECT copy = CopyExtent(copyLayout != GDI_ERROR && (copyLayout & 1));
    BitBlt(paintDc_, copy.left, copy.top, Width(copy), Height(copy), memoryDc_, copy.left, copy.top, SRCCOPY);
    DrawFocusFrame();
  }
  EndPaint(canvas_, &paint);
  paintDc_ = nullptr;
  if (memoryDc_) {
    SelectClipRgn(memoryDc_, nullptr);
    if (oldBitmap) SelectObject(memoryDc_, oldBitmap);
    DeleteDC(memoryDc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  memoryDc_ = nullptr;
  bitmap_ = nullptr;
}
