// Small drawing helpers the preview's painters share: each shape selects its
// own pen and brush and puts the old ones back, so no GDI object outlives
// the shape.
#pragma once
#include <algorithm>
#include <cstdint>

#include "win32/gdi.h"
#include "win32/gdi_raster.h"

namespace preview::draw {

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit in 32 bits (the kernel's MulDiv).
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = int64_t(a) * int64_t(b);
  const bool negative = (product < 0) != (c < 0);
  const int64_t n = product < 0 ? -product : product, d = c < 0 ? -int64_t(c) : int64_t(c);
  const int64_t q = (n + d / 2) / d;
  if (q > 0x7FFFFFFF) return -1;
  return int(negative ? -q : q);
}

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// A pen and a brush selected for one shape and put back after it; the
// objects given are deleted afterwards (stock objects are not).
class Tools {
 public:
  Tools(HDC dc, HPEN pen, HBRUSH brush) : dc_(dc), pen_(pen), brush_(brush) {
    oldPen_ = pen ? SelectObject(dc, pen) : nullptr;
    oldBrush_ = brush ? SelectObject(dc, brush) : nullptr;
  }
  ~Tools() {
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (pen_ && ownPen_) DeleteObject(pen_);
    if (brush_ && ownBrush_) DeleteObject(brush_);
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;
  // The pen or brush is a stock object: kept after the shape.
  Tools& StockPen() {
    ownPen_ = false;
    return *this;
  }
  Tools& StockBrush() {
    ownBrush_ = false;
    return *this;
  }

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr;
  bool ownPen_ = true, ownBrush_ = true;
};

inline void FillPlain(HDC dc, const RECT& r, COLORREF color) {
  if (Width(r) <= 0 || Height(r) <= 0) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A filled rectangle between two corners given in any order.
inline void FillBetween(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  FillPlain(dc, RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, color);
}

// A frame in a pen of the given style, colour and width, hollow inside.
inline void Frame(HDC dc, const RECT& r, COLORREF color, int style = PS_SOLID, int width = 1) {
  Tools tools(dc, CreatePen(style, width, color), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  tools.StockBrush();
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

inline void Outline(HDC dc, const RECT& r) { Frame(dc, r, RGB(0, 0, 0)); }

inline void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// A line in its own pen.
inline void PenLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int width = 1, int style = PS_SOLID) {
  Tools tools(dc, CreatePen(style, width, color), nullptr);
  Line(dc, x1, y1, x2, y2);
}

// A staple: drawn to its end and back to its start.
inline void Staple(HDC dc, int x1, int y1, int x2, int y2, int width = 2) {
  Tools tools(dc, CreatePen(PS_SOLID, width, RGB(0, 0, 0)), nullptr);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  LineTo(dc, x1, y1);
}

}  // namespace preview::draw
