// Shapes of the raster DCs: rectangles, lines, polylines, polygons,
// ellipses and rounded rectangles, filled with the DC's brush and outlined
// with its pen (solid or styled, one to several pixels wide), mixed with the
// DC's ROP2. Shapes are drawn as runs of pixels on rows, so a printer DC
// receives them as fills.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi_internal.h"

namespace platform::gdi {

namespace {

// Paints runs of one row: on a raster DC with the DC's mix, on a printer as
// fills (where the only mix is the plain copy).
class Painter {
 public:
  Painter(Dc* dc, Canvas& canvas) : dc_(dc), canvas_(canvas), target_(TargetBitmap(dc)), bounds_(DeviceBounds(dc)) {}
  void Span(LONG y, LONG x0, LONG x1, COLORREF color, int rop2) {
    if (y < bounds_.top || y >= bounds_.bottom || rop2 == R2_NOP) return;
    x0 = std::max(x0, bounds_.left);
    x1 = std::min(x1, bounds_.right);
    if (x0 >= x1) return;
    if (target_) MixSpan(*target_, y, x0, x1, color, rop2);
    else ok_ = canvas_.Fill(RECT{x0, y, x1, y + 1}, color) && ok_;
  }
  void Box(const RECT& r, COLORREF color, int rop2) {
    for (LONG y = std::max(r.top, bounds_.top); y < std::min(r.bottom, bounds_.bottom); ++y)
      Span(y, r.left, r.right, color, rop2);
  }
  bool ok() const { return ok_; }
  Dc* dc() const { return dc_; }
  const RECT& bounds() const { return bounds_; }

 private:
  Dc* dc_;
  Canvas& canvas_;
  Bitmap* target_;
  RECT bounds_;
  bool ok_ = true;
};

// The on and off lengths of a styled pen, in pen widths.
std::vector<int> DashesOf(int style) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

// Strokes lines with the DC's pen; the style's phase runs on across the
// segments of one figure, and each line leaves out its last point.
class Stroker {
 public:
  explicit Stroker(Painter& p) : p_(p) {
    const DcState& st = p.dc()->st;
    pen_ = st.pen;
    rop2_ = st.rop2;
    // Kept to a width any surface can have, so the arithmetic below stays in range.
    width_ = static_cast<LONG>(std::lround(std::clamp(pen_->width * ScaleY(st.xf), 1.0, double(1 << 24))));
    for (int d : DashesOf(pen_->style)) dashes_.push_back(d * width_);
  }
  void Line(POINT a, POINT b) {
    if (pen_->null) return;
    if (dashes_.empty() && rop2_ == R2_COPYPEN && (a.x == b.x || a.y == b.y) && (a.x != b.x || a.y != b.y)) {
      // A solid level or upright line: the pen's square swept from the
      // first point up to the last one, as one box.
      const LONG half = (width_ - 1) / 2;
      const LONG x0 = a.x < b.x ? a.x : a.x > b.x ? b.x + 1 : a.x;
      const LONG x1 = a.x < b.x ? b.x - 1 : a.x;
      const LONG y0 = a.y < b.y ? a.y : a.y > b.y ? b.y + 1 : a.y;
      const LONG y1 = a.y < b.y ? b.y - 1 : a.y;
      p_.Box(RECT{x0 - half, y0 - half, x1 - half + width_, y1 - half + width_}, pen_->color, rop2_);
      return;
    }
    LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1, err = dx + dy;
    LONG x = a.x, y = a.y;
    while (!(x == b.x && y == b.y)) {
      if (On()) Dot(x, y);
      LONG e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }

 private:
  bool On() {
    if (dashes_.empty()) return true;
    LONG total = 0;
    for (LONG d : dashes_) total += d;
    LONG at = phase_++ % total;
    for (size_t i = 0; i < dashes_.size(); ++i) {
      if (at < dashes_[i]) return i % 2 == 0;
      at -= dashes_[i];
    }
    return true;
  }
  // The pen's square at the point, only the rows of it on the surface.
  void Dot(LONG x, LONG y) {
    const LONG half = (width_ - 1) / 2;
    const LONG left = x - half, top = y - half;
    const RECT& b = p_.bounds();
    if (left >= b.right || left + width_ <= b.left) return;
    const LONG last = std::min(top + width_, b.bottom);
    for (LONG row = std::max(top, b.top); row < last; ++row) p_.Span(row, left, left + width_, pen_->color, rop2_);
  }
  Painter& p_;
  GdiObj* pen_;
  int rop2_;
  LONG width_ = 1;
  std::vector<LONG> dashes_;
  LONG phase_ = 0;
};

bool Solid(const GdiObj* pen) { return (pen->style & PS_STYLE_MASK) == PS_SOLID || pen->style == PS_INSIDEFRAME; }

// The run of pixels whose centres lie inside an ellipse (or a rectangle
// with rounded corners) on row y; false when the row misses it.
bool RoundedRun(double l, double t, double r, double b, double rx, double ry, LONG y, LONG* x0, LONG* x1) {
  const double yc = y + 0.5;
  if (yc < t || yc >= b || r <= l) return false;
  double inset = 0;
  if (rx > 0 && ry > 0) {
    double dy = 0;
    if (yc < t + ry) dy = t + ry - yc;
    else if (yc > b - ry) dy = yc - (b - ry);
    if (dy > 0) {
      const double n = std::min(1.0, dy / ry);
      inset = rx - rx * std::sqrt(1 - n * n);
    }
  }
  const double from = l + inset, to = r - inset;
  *x0 = static_cast<LONG>(std::ceil(from - 0.5));
  *x1 = static_cast<LONG>(std::ceil(to - 0.5));
  return *x1 > *x0;
}

// A rounded figure (ellipse: the radii are half the box) with its outline
// the pen's width inside the box.
void RoundedFigure(Painter& p, const RECT& box, double rx, double ry) {
  const DcState& st = p.dc()->st;
  const LONG w = PenWidth(st);
  const double l = box.left, t = box.top, r = box.right, b = box.bottom;
  // Only the rows on the surface: a figure far larger than it costs no more.
  const LONG last = std::min(box.bottom, p.bounds().bottom);
  for (LONG y = std::max(box.top, p.bounds().top); y < last; ++y) {
    LONG o0, o1, i0 = 0, i1 = 0;
    if (!RoundedRun(l, t, r, b, rx, ry, y, &o0, &o1)) continue;
    const bool inner = RoundedRun(l + w, t + w, r - w, b - w, std::max(0.0, rx - w), std::max(0.0, ry - w), y, &i0, &i1);
    if (!st.brush->null) {
      if (inner) p.Span(y, i0, i1, st.brush->color, st.rop2);
      else if (!w) p.Span(y, o0, o1, st.brush->color, st.rop2);
    }
    if (!w) continue;
    if (inner) {
      p.Span(y, o0, i0, st.pen->color, st.rop2);
      p.Span(y, i1, o1, st.pen->color, st.rop2);
    } else {
      p.Span(y, o0, o1, st.pen->color, st.rop2);
    }
  }
}

std::vector<POINT> DevicePoints(const Dc* dc, const std::vector<POINT>& pts) {
  const XFORM xf = DeviceXf(dc);
  std::vector<POINT> out;
  out.reserve(pts.size());
  for (const POINT& q : pts) out.push_back(Apply(xf, q.x, q.y));
  return out;
}

void FillPolygon(Painter& p, const std::vector<POINT>& pts, COLORREF color, int rop2, bool winding) {
  if (pts.size() < 3) return;
  LONG top = pts[0].y, bottom = pts[0].y;
  for (const POINT& q : pts) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
  // Only the rows on the surface are scanned, so a figure's cost is bounded
  // by the surface it draws on, however far its points reach.
  top = std::max(top, p.bounds().top);
  bottom = std::min(bottom, p.bounds().bottom);
  std::vector<std::pair<double, int>> cross;
  for (LONG y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    cross.clear();
    for (size_t i = 0; i < pts.size(); ++i) {
      const POINT& a = pts[i];
      const POINT& b = pts[(i + 1) % pts.size()];
      if ((a.y <= yc) == (b.y <= yc)) continue;
      const double x = a.x + (yc - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      cross.emplace_back(x, b.y > a.y ? 1 : -1);
    }
    std::sort(cross.begin(), cross.end());
    int count = 0;
    for (size_t i = 0; i + 1 < cross.size(); ++i) {
      count += winding ? cross[i].second : 1;
      const bool inside = winding ? count != 0 : (count % 2) == 1;
      if (!inside) continue;
      const LONG x0 = static_cast<LONG>(std::ceil(cross[i].first - 0.5));
      const LONG x1 = static_cast<LONG>(std::ceil(cross[i + 1].first - 0.5));
      p.Span(y, x0, x1, color, rop2);
    }
  }
}

}  // namespace

// The points of an elliptical arc, counter-clockwise from the radial
// through `start` to the radial through `end` (the whole ellipse when they
// are one), in logical units.
std::vector<POINT> ArcPoints(const GdiCall& call) {
  const double rx = call.cx / 2.0, ry = call.cy / 2.0;
  const double cx = call.x + rx, cy = call.y + ry;
  std::vector<POINT> out;
  if (rx <= 0 || ry <= 0 || call.points.size() < 2) return out;
  // The ellipse's parameter of the point where a radial meets it; y grows
  // downwards, so counter-clockwise is a growing angle of -y.
  auto angle = [&](POINT p) { return std::atan2(-(p.y - cy) * rx, (p.x - cx) * ry); };
  const double a0 = angle(call.points[0]);
  double a1 = angle(call.points[1]);
  while (a1 <= a0) a1 += 2 * M_PI;
  const double sweep = a1 - a0;
  // Segments short enough that the chords stay within a pixel or so.
  const int steps = std::clamp(static_cast<int>(std::ceil(sweep * std::max(rx, ry) / 2)), 8, 1024);
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + sweep * i / steps;
    out.push_back(POINT{static_cast<LONG>(std::lround(cx + rx * std::cos(a))),
                        static_cast<LONG>(std::lround(cy - ry * std::sin(a)))});
  }
  return out;
}

LONG PenWidth(const DcState& st) {
  if (st.pen->null) return 0;
  return std::max<LONG>(1, static_cast<LONG>(std::lround(st.pen->width * ScaleY(st.xf))));
}

bool DrawShape(Dc* dc, Canvas& canvas, const GdiCall& call) {
  Painter p(dc, canvas);
  const DcState& st = dc->st;
  const XFORM xf = DeviceXf(dc);
  switch (call.op) {
    case Op::FillRect: {
      // FillRect paints with the brush as it is; the mix does not apply.
      p.Box(ApplyRect(xf, call.x, call.y, call.x + call.cx, call.y + call.cy), call.color, R2_COPYPEN);
      break;
    }
    case Op::LineTo: {
      Stroker s(p);
      s.Line(Apply(xf, call.sx, call.sy), Apply(xf, call.x, call.y));
      break;
    }
    case Op::Polyline: {
      Stroker s(p);
      std::vector<POINT> pts = DevicePoints(dc, call.points);
      for (size_t i = 1; i < pts.size(); ++i) s.Line(pts[i - 1], pts[i]);
      break;
    }
    case Op::Polygon: {
      std::vector<POINT> pts = DevicePoints(dc, call.points);
      if (!st.brush->null) FillPolygon(p, pts, st.brush->color, st.rop2, st.polyFillMode == WINDING);
      Stroker s(p);
      for (size_t i = 0; i < pts.size() && pts.size() > 1; ++i) s.Line(pts[i], pts[(i + 1) % pts.size()]);
      break;
    }
    case Op::Rectangle: {
      const RECT r = ApplyRect(xf, call.x, call.y, call.x + call.cx, call.y + call.cy);
      const LONG w = PenWidth(st);
      if (!st.pen->null && !Solid(st.pen)) {
        if (!st.brush->null) p.Box(r, st.brush->color, st.rop2);
        // A styled outline runs round the frame's pixels once.
        Stroker s(p);
        const POINT c[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                            {r.left, r.bottom - 1}, {r.left, r.top}};
        for (int i = 1; i < 5; ++i) s.Line(c[i - 1], c[i]);
        break;
      }
      if (!st.brush->null) p.Box(w ? RECT{r.left + w, r.top + w, r.right - w, r.bottom - w} : r, st.brush->color, st.rop2);
      if (w) {
        // Edges that do not overlap, so a mix meets every pixel once.
        const COLORREF c = st.pen->color;
        p.Box(RECT{r.left, r.top, r.right, std::min(r.bottom, r.top + w)}, c, st.rop2);
        p.Box(RECT{r.left, std::max(r.top + w, r.bottom - w), r.right, r.bottom}, c, st.rop2);
        p.Box(RECT{r.left, r.top + w, std::min(r.right, r.left + w), r.bottom - w}, c, st.rop2);
        p.Box(RECT{std::max(r.left + w, r.right - w), r.top + w, r.right, r.bottom - w}, c, st.rop2);
      }
      break;
    }
    case Op::Ellipse: {
      const RECT r = ApplyRect(xf, call.x, call.y, call.x + call.cx, call.y + call.cy);
      RoundedFigure(p, r, (r.right - r.left) / 2.0, (r.bottom - r.top) / 2.0);
      break;
    }
    case Op::RoundRect: {
      const RECT r = ApplyRect(xf, call.x, call.y, call.x + call.cx, call.y + call.cy);
      const double scale = ScaleY(xf);
      const double rx = std::min((r.right - r.left) / 2.0, std::abs(call.rx) * scale / 2.0);
      const double ry = std::min((r.bottom - r.top) / 2.0, std::abs(call.ry) * scale / 2.0);
      RoundedFigure(p, r, rx, ry);
      break;
    }
    case Op::Arc:
    case Op::Chord:
    case Op::Pie: {
      // An arc is the figure of its points: stroked alone, closed by its
      // chord, or closed through the centre and filled.
      GdiCall figure(call.op == Op::Arc ? Op::Polyline : Op::Polygon);
      figure.points = ArcPoints(call);
      if (call.op == Op::Pie)
        figure.points.push_back(POINT{call.x + call.cx / 2, call.y + call.cy / 2});
      if (figure.points.size() < 2) return true;
      return DrawShape(dc, canvas, figure);
    }
    default:
      return false;
  }
  return p.ok();
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

GdiCall Box(Op op, int left, int top, int right, int bottom) {
  GdiCall call(op);
  call.x = std::min(left, right);
  call.y = std::min(top, bottom);
  call.cx = std::abs(right - left);
  call.cy = std::abs(bottom - top);
  return call;
}

}  // namespace

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  return Dispatch(dc, Box(Op::Ellipse, left, top, right, bottom));
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  GdiCall call = Box(Op::RoundRect, left, top, right, bottom);
  call.rx = width;
  call.ry = height;
  return Dispatch(dc, call);
}

namespace {

BOOL ArcCall(Op op, HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  Dc* dc = ToDc(hdc);
  if (!dc) return FALSE;
  GdiCall call = Box(op, left, top, right, bottom);
  call.points = {POINT{xStart, yStart}, POINT{xEnd, yEnd}};
  return Dispatch(dc, call);
}

}  // namespace

BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcCall(Op::Arc, hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcCall(Op::Chord, hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  return ArcCall(Op::Pie, hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  Dc* dc = ToDc(hdc);
  if (!dc || !apt || cpt < 2) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiCall call(Op::Polygon);
  call.points.assign(apt, apt + cpt);
  return Dispatch(dc, call);
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  Dc* dc = ToDc(hdc);
  if (!dc || !apt || cpt < 2) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  GdiCall call(Op::Polyline);
  call.points.assign(apt, apt + cpt);
  return Dispatch(dc, call);
}
