// The raster operations of memory and window DCs: the ternary raster
// operations of PatBlt and the blits (with stretching, mirroring and the
// colour mapping of one-bit bitmaps), transparent and alpha blits,
// gradients, regions, ROP2 mixes and right-to-left layouts. Every call
// arrives through the dispatch point; printer DCs take what their device
// offers (fills, copies, stretches, alpha blends) and refuse the rest.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "../gdiplus/gdiplus_internal.h"
#include "gdi_internal.h"
#include "platform/unidrv_host.h"

namespace platform::gdi {

namespace {

struct Rgb {
  BYTE b = 0, g = 0, r = 0;
};

Rgb FromColor(COLORREF c) { return Rgb{GetBValue(c), GetGValue(c), GetRValue(c)}; }
COLORREF ToColor(const BYTE* p) { return RGB(p[2], p[1], p[0]); }

// The ternary raster operation's truth table (the middle byte of the code)
// applied bit by bit to pattern, source and destination, for one pattern
// byte: the pattern is one colour for a whole call, which leaves four
// masks, one for each pair of source and destination bits. A call paints
// thousands of pixels, and the table read bit by bit for each byte was most
// of a picture's drawing.
struct Rop3Byte {
  BYTE n00, n01, n10, n11;  // source bit, destination bit
  Rop3Byte(BYTE rop, BYTE p) {
    auto bit = [rop](int i) { return static_cast<BYTE>((rop >> i) & 1 ? 0xFF : 0x00); };
    auto mask = [&](int sd) { return static_cast<BYTE>((p & bit(4 | sd)) | (~p & bit(sd))); };
    n00 = mask(0), n01 = mask(1), n10 = mask(2), n11 = mask(3);
  }
  BYTE operator()(BYTE s, BYTE d) const {
    return static_cast<BYTE>((s & ((d & n11) | (~d & n10))) | (~s & ((d & n01) | (~d & n00))));
  }
};

// A ROP2 mix of pen and destination (the code less one is the truth table
// with the pen in bit 1 and the destination in bit 0), for one pen byte.
struct MixByte {
  BYTE set, clear;  // the result where the destination bit is set, and where it is clear
  MixByte(int rop2, BYTE p) {
    const int m = rop2 - 1;
    set = static_cast<BYTE>(((m & 8) ? p : 0) | ((m & 2) ? ~p : 0));
    clear = static_cast<BYTE>(((m & 4) ? p : 0) | ((m & 1) ? ~p : 0));
  }
  BYTE operator()(BYTE d) const { return static_cast<BYTE>((d & set) | (~d & clear)); }
};

bool UsesSource(DWORD rop) {
  const BYTE r = static_cast<BYTE>(rop >> 16);
  return ((r >> 2) & 0x33) != (r & 0x33);
}

// A source pixel reader over a 24- or 32-bit surface.
struct Source {
  SURFOBJ so{};
  bool mono = false;
  const BYTE* At(LONG x, LONG y) const {
    const int bytes = so.iBitmapFormat == BMF_32BPP ? 4 : 3;
    return static_cast<const BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta + x * bytes;
  }
  int Bytes() const { return so.iBitmapFormat == BMF_32BPP ? 4 : 3; }
};

// A paletted or 16-bit DIB as a 32-bit bitmap; null when it is not one.
std::shared_ptr<Bitmap> ExpandDib(const BITMAPINFO* bmi, const void* bits) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  const int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || (bpp != 1 && bpp != 4 && bpp != 8) ||
      h.biWidth <= 0 || h.biHeight == 0 || !bits || static_cast<int64_t>(h.biWidth) * std::abs(h.biHeight) > (1 << 26))
    return nullptr;
  const LONG w = h.biWidth, hgt = std::abs(h.biHeight);
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  const unsigned colours = h.biClrUsed ? std::min<unsigned>(h.biClrUsed, 1u << bpp) : (1u << bpp);
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + h.biSize);
  auto out = NewBitmap(w, hgt, 32, true, 0);
  for (LONG y = 0; y < hgt; ++y) {
    const BYTE* row = static_cast<const BYTE*>(bits) + stride * static_cast<size_t>(h.biHeight > 0 ? hgt - 1 - y : y);
    BYTE* o = out->Row(y);
    for (LONG x = 0; x < w; ++x) {
      const size_t bit = static_cast<size_t>(x) * bpp;
      const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      if (index >= colours) continue;
      o[x * 4] = palette[index].rgbBlue, o[x * 4 + 1] = palette[index].rgbGreen, o[x * 4 + 2] = palette[index].rgbRed;
    }
  }
  return out;
}

// The target of a blit in device pixels (normalised) and whether the
// source's columns and rows run backwards into it. A negative logical
// extent counts from the given edge inclusive, as GDI's mirroring idiom
// (x + w - 1, -w) expects; a right-to-left layout mirrors the image unless
// the DC keeps bitmaps' orientation.
struct Placement {
  RECT t{};
  bool flipX = false, flipY = false;
};

Placement Place(const Dc* dc, LONG x, LONG y, LONG cx, LONG cy, LONG scx, LONG scy) {
  Placement p;
  if (cx < 0) x += cx + 1, cx = -cx, p.flipX = !p.flipX;
  if (cy < 0) y += cy + 1, cy = -cy, p.flipY = !p.flipY;
  if (scx < 0) p.flipX = !p.flipX;
  if (scy < 0) p.flipY = !p.flipY;
  const XFORM xf = DeviceXf(dc);
  POINT a = Apply(xf, x, y), b = Apply(xf, x + cx, y + cy);
  bool mirrored = b.x < a.x;
  if (mirrored && !(dc->st.layout & LAYOUT_BITMAPORIENTATIONPRESERVED)) p.flipX = !p.flipX;
  if (b.y < a.y) p.flipY = !p.flipY;
  p.t = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return p;
}

RECT SourceRect(LONG sx, LONG sy, LONG scx, LONG scy) {
  if (scx < 0) sx += scx + 1, scx = -scx;
  if (scy < 0) sy += scy + 1, scy = -scy;
  return RECT{sx, sy, sx + scx, sy + scy};
}

// Nearest source index of a target pixel along one axis.
LONG SourceIndex(LONG at, LONG t0, LONG tw, LONG s0, LONG sw, bool flip) {
  double f = (at + 0.5 - t0) / tw;
  if (flip) f = 1.0 - f;
  LONG i = static_cast<LONG>(std::floor(f * sw));
  return s0 + std::clamp<LONG>(i, 0, sw - 1);
}

// The parallelogram a logical rectangle becomes under a world transform
// that turns or shears it, and the way back from a device point to the
// rectangle's fractions (0..1 across and down, in the source's direction).
struct Frame {
  double ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
  RECT box{};
  bool flipX = false, flipY = false;
  // The rectangle's edges lie along the device's axes (a quarter turn, or
  // none): it fills its box.
  bool quarter = false;
  bool At(double px, double py, double* u, double* v) const {
    const double det = ux * vy - uy * vx;
    if (det == 0) return false;
    const double dx = px - ox, dy = py - oy;
    const double a = (dx * vy - dy * vx) / det, b = (dy * ux - dx * uy) / det;
    if (!(a >= 0 && a < 1 && b >= 0 && b < 1)) return false;
    *u = flipX ? 1 - a : a;
    *v = flipY ? 1 - b : b;
    return true;
  }
};

Frame FrameOf(const XFORM& xf, LONG x, LONG y, LONG cx, LONG cy, LONG scx, LONG scy) {
  Frame f;
  if (cx < 0) x += cx + 1, cx = -cx, f.flipX = !f.flipX;
  if (cy < 0) y += cy + 1, cy = -cy, f.flipY = !f.flipY;
  if (scx < 0) f.flipX = !f.flipX;
  if (scy < 0) f.flipY = !f.flipY;
  f.ox = x * double(xf.eM11) + y * double(xf.eM21) + xf.eDx;
  f.oy = x * double(xf.eM12) + y * double(xf.eM22) + xf.eDy;
  f.ux = cx * double(xf.eM11), f.uy = cx * double(xf.eM12);
  f.vx = cy * double(xf.eM21), f.vy = cy * double(xf.eM22);
  f.box = ApplyRect(xf, x, y, x + cx, y + cy);
  f.quarter = (xf.eM12 == 0 && xf.eM21 == 0) || (xf.eM11 == 0 && xf.eM22 == 0);
  return f;
}

// The source pixel at a fraction of the source rectangle.
LONG FractionIndex(double f, LONG s0, LONG sw) {
  return s0 + std::clamp<LONG>(static_cast<LONG>(std::floor(f * sw)), 0, sw - 1);
}

bool Blit(Dc* dc, Bitmap& d, const Source& src, const GdiCall& call, LONG cx, LONG cy,
          const Frame* turned = nullptr) {
  const DWORD rop = call.rop;
  const Placement pl = Place(dc, call.x, call.y, cx, cy, call.scx, call.scy);
  const RECT s = SourceRect(call.sx, call.sy, call.scx, call.scy);
  const LONG tw = pl.t.right - pl.t.left, th = pl.t.bottom - pl.t.top;
  const LONG sw = s.right - s.left, sh = s.bottom - s.top;
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return true;
  const RECT area = Intersect(turned ? turned->box : pl.t, DeviceBounds(dc));
  const BYTE code = static_cast<BYTE>(rop >> 16);
  const bool copy = rop == SRCCOPY;
  const Rgb pattern = FromColor(dc->st.brush && !dc->st.brush->null ? dc->st.brush->color : 0);
  // Colour mapping between one-bit and colour bitmaps.
  const Rgb fore = FromColor(dc->st.textColor), back = FromColor(dc->st.bkColor);
  const COLORREF sourceBack = call.source ? call.source->st.bkColor : 0xFFFFFF;
  const int bytes = std::min(src.Bytes(), d.bpp / 8);
  const Rop3Byte ropB(code, pattern.b), ropG(code, pattern.g), ropR(code, pattern.r);
  // The source column of each target column, the same for every row.
  std::vector<LONG> columns;
  if (area.right > area.left) {
    columns.resize(static_cast<size_t>(area.right - area.left));
    for (LONG x = area.left; x < area.right; ++x)
      columns[static_cast<size_t>(x - area.left)] = SourceIndex(x, pl.t.left, tw, s.left, sw, pl.flipX);
  }
  for (LONG y = area.top; y < area.bottom; ++y) {
    LONG sy = SourceIndex(y, pl.t.top, th, s.top, sh, pl.flipY);
    if (!turned && (sy < 0 || sy >= src.so.sizlBitmap.cy)) continue;
    for (LONG x = area.left; x < area.right; ++x) {
      LONG sx = columns[static_cast<size_t>(x - area.left)];
      if (turned) {
        double u = 0, v = 0;
        if (!turned->At(x + 0.5, y + 0.5, &u, &v)) continue;
        sx = FractionIndex(u, s.left, sw), sy = FractionIndex(v, s.top, sh);
        if (sy < 0 || sy >= src.so.sizlBitmap.cy) continue;
      }
      if (sx < 0 || sx >= src.so.sizlBitmap.cx) continue;
      const BYTE* sp = src.At(sx, sy);
      BYTE* dp = d.Pixel(x, y);
      Rgb sv{sp[0], sp[1], sp[2]};
      if (src.mono && !d.mono) sv = (sp[0] | sp[1] | sp[2]) ? back : fore;
      else if (!src.mono && d.mono) sv = ToColor(sp) == sourceBack ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      if (copy) {
        if (src.mono == d.mono && bytes == 4) std::memcpy(dp, sp, 4);
        else dp[0] = sv.b, dp[1] = sv.g, dp[2] = sv.r;
        continue;
      }
      dp[0] = ropB(sv.b, dp[0]);
      dp[1] = ropG(sv.g, dp[1]);
      dp[2] = ropR(sv.r, dp[2]);
    }
  }
  return true;
}

bool PatternBlit(Dc* dc, Bitmap& d, const GdiCall& call) {
  const Placement pl = Place(dc, call.x, call.y, call.cx, call.cy, 1, 1);
  const XFORM xf = DeviceXf(dc);
  const bool turns = TurnsImages(xf, false);
  const Frame f = FrameOf(xf, call.x, call.y, call.cx, call.cy, 1, 1);
  const RECT area = Intersect(turns ? f.box : pl.t, DeviceBounds(dc));
  const BYTE code = static_cast<BYTE>(call.rop >> 16);
  const Rgb p = FromColor(call.color);
  const Rop3Byte ropB(code, p.b), ropG(code, p.g), ropR(code, p.r);
  const int step = d.bpp / 8;
  for (LONG y = area.top; y < area.bottom; ++y) {
    if (area.left >= area.right) break;
    BYTE* dp = d.Pixel(area.left, y);
    for (LONG x = area.left; x < area.right; ++x, dp += step) {
      double u = 0, v = 0;
      if (turns && !f.At(x + 0.5, y + 0.5, &u, &v)) continue;
      dp[0] = ropB(0, dp[0]);
      dp[1] = ropG(0, dp[1]);
      dp[2] = ropR(0, dp[2]);
    }
  }
  return true;
}

bool TransparentCopy(Dc* dc, Bitmap& d, const GdiCall& call) {
  Bitmap* b = TargetBitmap(call.source);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const Placement pl = Place(dc, call.x, call.y, call.cx, call.cy, call.scx, call.scy);
  const RECT s = SourceRect(call.sx, call.sy, call.scx, call.scy);
  const LONG tw = pl.t.right - pl.t.left, th = pl.t.bottom - pl.t.top;
  const LONG sw = s.right - s.left, sh = s.bottom - s.top;
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return true;
  const XFORM xf = DeviceXf(dc);
  const bool turns = TurnsImages(xf, false);
  const Frame f = FrameOf(xf, call.x, call.y, call.cx, call.cy, call.scx, call.scy);
  const RECT area = Intersect(turns ? f.box : pl.t, DeviceBounds(dc));
  const Rgb key = FromColor(call.key);
  for (LONG y = area.top; y < area.bottom; ++y) {
    LONG sy = SourceIndex(y, pl.t.top, th, s.top, sh, pl.flipY);
    if (!turns && (sy < 0 || sy >= b->height)) continue;
    for (LONG x = area.left; x < area.right; ++x) {
      LONG sx = SourceIndex(x, pl.t.left, tw, s.left, sw, pl.flipX);
      if (turns) {
        double u = 0, v = 0;
        if (!f.At(x + 0.5, y + 0.5, &u, &v)) continue;
        sx = FractionIndex(u, s.left, sw), sy = FractionIndex(v, s.top, sh);
        if (sy < 0 || sy >= b->height) continue;
      }
      if (sx < 0 || sx >= b->width) continue;
      const BYTE* sp = b->Pixel(sx, sy);
      if (sp[0] == key.b && sp[1] == key.g && sp[2] == key.r) continue;
      BYTE* dp = d.Pixel(x, y);
      dp[0] = sp[0], dp[1] = sp[1], dp[2] = sp[2];
    }
  }
  return true;
}

BYTE Channel(double v) { return static_cast<BYTE>(std::clamp(std::lround(v / 256.0), 0L, 255L)); }

// Gradients on a 32-bit bitmap at device coordinates, cut to bounds.
bool Gradient(Dc* dc, Bitmap& d, const GdiCall& call, const RECT& bounds) {
  const XFORM xf = DeviceXf(dc);
  std::vector<TRIVERTEX> v = call.vertices;
  for (TRIVERTEX& t : v) {
    POINT p = Apply(xf, t.x, t.y);
    t.x = p.x, t.y = p.y;
  }
  auto put = [&](LONG x, LONG y, double r, double g, double b, double a) {
    BYTE* dp = d.Pixel(x, y);
    dp[0] = Channel(b), dp[1] = Channel(g), dp[2] = Channel(r);
    if (d.bpp == 32) dp[3] = Channel(a);
  };
  const ULONG mode = call.options;
  if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
    for (size_t i = 0; i + 1 < call.meshes.size(); i += 2) {
      if (call.meshes[i] >= v.size() || call.meshes[i + 1] >= v.size()) return false;
      TRIVERTEX a = v[call.meshes[i]], b = v[call.meshes[i + 1]];
      // The colours follow the vertices' order along the gradient's axis.
      const bool h = mode == GRADIENT_FILL_RECT_H;
      if ((h && b.x < a.x) || (!h && b.y < a.y)) std::swap(a, b);
      RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      RECT area = Intersect(r, bounds);
      const double span = h ? r.right - r.left : r.bottom - r.top;
      for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
          const double f = span > 0 ? ((h ? x - r.left : y - r.top)) / span : 0;
          put(x, y, a.Red + (b.Red - a.Red) * f, a.Green + (b.Green - a.Green) * f, a.Blue + (b.Blue - a.Blue) * f,
              a.Alpha + (b.Alpha - a.Alpha) * f);
        }
    }
    return true;
  }
  if (mode != GRADIENT_FILL_TRIANGLE) return false;
  for (size_t i = 0; i + 2 < call.meshes.size(); i += 3) {
    if (call.meshes[i] >= v.size() || call.meshes[i + 1] >= v.size() || call.meshes[i + 2] >= v.size()) return false;
    const TRIVERTEX &a = v[call.meshes[i]], &b = v[call.meshes[i + 1]], &c = v[call.meshes[i + 2]];
    const double area2 = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
    if (area2 == 0) continue;
    RECT box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}) + 1,
             std::max({a.y, b.y, c.y}) + 1};
    box = Intersect(box, bounds);
    for (LONG y = box.top; y < box.bottom; ++y)
      for (LONG x = box.left; x < box.right; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area2;
        const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area2;
        const double wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        put(x, y, wa * a.Red + wb * b.Red + wc * c.Red, wa * a.Green + wb * b.Green + wc * c.Green,
            wa * a.Blue + wb * b.Blue + wc * c.Blue, wa * a.Alpha + wb * b.Alpha + wc * c.Alpha);
      }
  }
  return true;
}

// A gradient's rectangles as two triangles each; nullopt for an index
// outside the vertices.
std::optional<GdiCall> AsTriangles(const GdiCall& call) {
  GdiCall out = call;
  out.options = GRADIENT_FILL_TRIANGLE;
  out.vertices.clear();
  out.meshes.clear();
  const bool h = call.options == GRADIENT_FILL_RECT_H;
  for (size_t i = 0; i + 1 < call.meshes.size(); i += 2) {
    if (call.meshes[i] >= call.vertices.size() || call.meshes[i + 1] >= call.vertices.size()) return std::nullopt;
    const TRIVERTEX a = call.vertices[call.meshes[i]], b = call.vertices[call.meshes[i + 1]];
    // The corners of the rectangle, each in the colour of the vertex whose
    // edge it lies on along the gradient's axis.
    TRIVERTEX c[4] = {a, a, b, b};
    if (h) {
      c[1] = b, c[1].y = a.y;  // upper right: b's colour
      c[3] = a, c[3].y = b.y;  // lower left: a's colour
    } else {
      c[1] = a, c[1].x = b.x;  // upper right: a's colour
      c[3] = b, c[3].x = a.x;  // lower left: b's colour
    }
    const ULONG base = static_cast<ULONG>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), c, c + 4);
    for (ULONG k : {0u, 1u, 2u, 0u, 2u, 3u}) out.meshes.push_back(base + k);
  }
  return out;
}

// Triangles for a printer: drawn into an image of their device bounds, once
// in their colours and once in white on clear to tell where they lie, and
// blended with that coverage.
bool TriangleImage(Dc* dc, Canvas& canvas, const GdiCall& call) {
  constexpr LONG kMax = 0x7FFFFFFF, kMin = -kMax - 1;
  RECT box{kMax, kMax, kMin, kMin};
  const XFORM xf = DeviceXf(dc);
  for (const TRIVERTEX& v : call.vertices) {
    POINT p = Apply(xf, v.x, v.y);
    box = RECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
  }
  box = Intersect(box, DeviceBounds(dc));
  if (box.left >= box.right || box.top >= box.bottom) return true;
  auto image = NewBitmap(box.right - box.left, box.bottom - box.top, 32, true, 0);
  auto mask = NewBitmap(image->width, image->height, 32, true, 0);
  Dc shifted;
  shifted.kind = DcKind::Memory;
  shifted.st.xf = xf;
  shifted.st.xf.eDx -= box.left;
  shifted.st.xf.eDy -= box.top;
  GdiCall white = call;
  for (TRIVERTEX& v : white.vertices) v.Red = v.Green = v.Blue = v.Alpha = 0xFF00;
  const RECT all{0, 0, image->width, image->height};
  if (!Gradient(&shifted, *image, call, all) || !Gradient(&shifted, *mask, white, all)) return false;
  for (LONG y = 0; y < image->height; ++y) {
    BYTE* p = image->Row(y);
    const BYTE* m = mask->Row(y);
    for (LONG x = 0; x < image->width; ++x) {
      const bool in = m[x * 4 + 3] != 0;
      p[x * 4 + 3] = in ? 0xFF : 0;
      if (!in) p[x * 4] = p[x * 4 + 1] = p[x * 4 + 2] = 0;
    }
  }
  SURFOBJ so = image->Surface();
  return canvas.AlphaBlend(&so, box, all, BLENDFUNCTION{AC_SRC_OVER, 0, 0xFF, AC_SRC_ALPHA}, DeviceBounds(dc));
}

bool NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

// The source surface of a blit: a memory DC's bitmap or a DIB; keep holds a
// converted DIB alive.
bool SourceOf(const GdiCall& call, Source* src, std::shared_ptr<Bitmap>* keep) {
  if (call.op == Op::StretchDIBits || call.op == Op::SetDIBitsToDevice) {
    if (!call.dib) return false;
    if (DibSurface(call.dib, call.dibBits, &src->so)) return src->so.iBitmapFormat == BMF_24BPP ||
                                                             src->so.iBitmapFormat == BMF_32BPP;
    *keep = ExpandDib(call.dib, call.dibBits);
    if (!*keep) return false;
    src->so = (*keep)->Surface();
    return true;
  }
  Bitmap* b = TargetBitmap(call.source);
  if (!b) return false;
  src->so = b->Surface();
  src->mono = b->mono;
  return true;
}

// The largest turned picture made for a device: past it the picture is
// made coarser than its source.
constexpr double kTurnedPixels = double(1 << 24);

// A picture turned into its place: a bitmap of the frame's box (rows from
// the top, 32 bits a pixel, premultiplied), clear outside the
// parallelogram. A quarter turn keeps the source's pixels one for one;
// other turns take the device's pixels, so that the edges fall where the
// device would draw them. `pixel` gives a source pixel, premultiplied, blue-green-red-alpha.
template <class PixelFn>
std::shared_ptr<Bitmap> TurnedPicture(const Frame& f, const RECT& s, PixelFn pixel, bool* opaque) {
  const LONG bw = f.box.right - f.box.left, bh = f.box.bottom - f.box.top;
  const LONG sw = s.right - s.left, sh = s.bottom - s.top;
  if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) return nullptr;
  LONG w = bw, h = bh;
  if (f.quarter) {
    const bool along = std::fabs(f.ux) >= std::fabs(f.uy);  // the source's rows run across the device
    w = along ? sw : sh, h = along ? sh : sw;
  }
  const double fit = std::sqrt(kTurnedPixels / (double(w) * double(h)));
  if (fit < 1) w = std::max<LONG>(1, LONG(w * fit)), h = std::max<LONG>(1, LONG(h * fit));
  auto image = NewBitmap(w, h, 32, true, 0);
  bool full = true;
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = image->Row(y);
    for (LONG x = 0; x < w; ++x) {
      double u = 0, v = 0;
      const double px = f.box.left + (x + 0.5) * bw / w, py = f.box.top + (y + 0.5) * bh / h;
      if (!f.At(px, py, &u, &v)) {
        full = false;
        continue;
      }
      pixel(FractionIndex(u, s.left, sw), FractionIndex(v, s.top, sh), row + x * 4);
      if (row[x * 4 + 3] != 0xFF) full = false;
    }
  }
  *opaque = full;
  return image;
}

// The same picture without its alpha, for a device's plain copy.
std::shared_ptr<Bitmap> WithoutAlpha(const Bitmap& b) {
  auto out = NewBitmap(b.width, b.height, 24, true, 0xFF);
  for (LONG y = 0; y < b.height; ++y) {
    const BYTE* in = const_cast<Bitmap&>(b).Row(y);
    BYTE* o = out->Row(y);
    for (LONG x = 0; x < b.width; ++x) std::memcpy(o + x * 3, in + x * 4, 3);
  }
  return out;
}

// A JPEG or PNG stream of a DIB decoded, as a 32-bit bitmap whose alpha is
// premultiplied into its colours; null when it cannot be read.
std::shared_ptr<Bitmap> DecodedStream(const GdiCall& call) {
  const BITMAPINFOHEADER& h = call.dib->bmiHeader;
  if (!call.dibBits || h.biSizeImage == 0) return nullptr;
  platform::gdiplus::Pixels px;
  if (platform::gdiplus::DecodeImageStream(static_cast<const BYTE*>(call.dibBits), h.biSizeImage, &px) !=
      Gdiplus::Ok)
    return nullptr;
  auto out = NewBitmap(static_cast<LONG>(px.width), static_cast<LONG>(px.height), 32, true, 0);
  for (LONG y = 0; y < out->height; ++y) {
    BYTE* o = out->Row(y);
    const BYTE* in = &px.bgra[static_cast<size_t>(y) * px.width * 4];
    for (LONG x = 0; x < out->width; ++x) {
      const unsigned a = in[x * 4 + 3];
      for (int k = 0; k < 3; ++k) o[x * 4 + k] = static_cast<BYTE>((in[x * 4 + k] * a + 127) / 255);
      o[x * 4 + 3] = static_cast<BYTE>(a);
    }
  }
  return out;
}

// An image drawn by a device (or blended) under a world transform that
// turns or shears it: the picture is turned into its place first, then
// copied or blended into the box it covers. A stream the device would take
// as it stands is decoded, since its own rows cannot turn; the source
// rectangle is then scaled to the decoded picture.
bool DrawTurned(Dc* dc, Canvas& canvas, const GdiCall& call) {
  Source src;
  std::shared_ptr<Bitmap> keep;
  RECT s = SourceRect(call.sx, call.sy, call.scx, call.scy);
  bool straightAlpha = false;  // the source's fourth byte is a coverage to keep
  const bool stream = call.dib && (call.op == Op::StretchDIBits || call.op == Op::SetDIBitsToDevice) &&
                      (call.dib->bmiHeader.biCompression == BI_JPEG || call.dib->bmiHeader.biCompression == BI_PNG);
  if (stream) {
    keep = DecodedStream(call);
    if (!keep) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    const BITMAPINFOHEADER& h = call.dib->bmiHeader;
    const double kx = double(keep->width) / std::max<LONG>(1, h.biWidth);
    const double ky = double(keep->height) / std::max<LONG>(1, std::abs(h.biHeight));
    s = RECT{LONG(std::lround(s.left * kx)), LONG(std::lround(s.top * ky)), LONG(std::lround(s.right * kx)),
             LONG(std::lround(s.bottom * ky))};
    src.so = keep->Surface();
    straightAlpha = true;
  } else if (call.op == Op::AlphaBlend || call.op == Op::TransparentBlt) {
    Bitmap* b = TargetBitmap(call.source);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    src.so = b->Surface();
    src.mono = b->mono;
    straightAlpha = call.op == Op::AlphaBlend && (call.blend.AlphaFormat & AC_SRC_ALPHA) && b->bpp == 32;
  } else if (!SourceOf(call, &src, &keep)) {
    SetLastError(call.source ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return false;
  }
  const Frame f = FrameOf(DeviceXf(dc), call.x, call.y, call.cx, call.cy, call.scx, call.scy);
  const LONG width = src.so.sizlBitmap.cx, height = src.so.sizlBitmap.cy;
  const bool four = src.so.iBitmapFormat == BMF_32BPP;
  const Rgb fore = FromColor(dc->st.textColor), back = FromColor(dc->st.bkColor);
  const Rgb key = FromColor(call.key);
  auto pixel = [&](LONG x, LONG y, BYTE* out) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const BYTE* p = src.At(x, y);
    if (call.op == Op::TransparentBlt && p[0] == key.b && p[1] == key.g && p[2] == key.r) return;
    Rgb c{p[0], p[1], p[2]};
    if (src.mono) c = (p[0] | p[1] | p[2]) ? back : fore;
    out[0] = c.b, out[1] = c.g, out[2] = c.r;
    out[3] = straightAlpha && four ? p[3] : 0xFF;
  };
  bool opaque = false;
  auto picture = TurnedPicture(f, s, pixel, &opaque);
  if (!picture) return true;
  const RECT whole{0, 0, picture->width, picture->height};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 0xFF, AC_SRC_ALPHA};
  if (call.op == Op::AlphaBlend) blend.SourceConstantAlpha = call.blend.SourceConstantAlpha;
  if (opaque && call.op != Op::AlphaBlend) {
    auto plain = WithoutAlpha(*picture);
    SURFOBJ so = plain->Surface();
    return canvas.Blit(&so, f.box, whole);
  }
  SURFOBJ so = picture->Surface();
  return canvas.AlphaBlend(&so, f.box, whole, blend, DeviceBounds(dc));
}

}  // namespace

Bitmap* TargetBitmap(const Dc* dc) {
  if (!dc || dc->kind != DcKind::Memory || !dc->bitmap || !dc->bitmap->bitmap) return nullptr;
  return dc->bitmap->bitmap.get();
}

XFORM DeviceXf(const Dc* dc) {
  XFORM xf = dc->st.xf;
  if (dc->st.layout & LAYOUT_RTL) {
    LONG width = 0;
    if (Bitmap* b = TargetBitmap(dc)) width = b->width;
    else if (dc->device) width = static_cast<LONG>(dc->device->GdiInfo().ulHorzRes);
    xf.eM11 = -xf.eM11;
    xf.eM21 = -xf.eM21;
    xf.eDx = static_cast<FLOAT>(width) - xf.eDx;
  }
  return xf;
}

RECT DeviceBounds(const Dc* dc) {
  RECT r{0, 0, 0, 0};
  if (Bitmap* b = TargetBitmap(dc)) r = RECT{0, 0, b->width, b->height};
  else if (dc->device) r = RECT{0, 0, dc->device->Page().width, dc->device->Page().height};
  return dc->st.clip ? Intersect(r, *dc->st.clip) : r;
}

void MixSpan(Bitmap& b, LONG y, LONG x0, LONG x1, COLORREF color, int rop2) {
  if (y < 0 || y >= b.height) return;
  x0 = std::max<LONG>(x0, 0);
  x1 = std::min(x1, b.width);
  if (x0 >= x1) return;
  const Rgb p = FromColor(color);
  const MixByte mixB(rop2, p.b), mixG(rop2, p.g), mixR(rop2, p.r);
  const int step = b.bpp / 8;
  BYTE* d = b.Pixel(x0, y);
  BYTE* const end = d + static_cast<ptrdiff_t>(x1 - x0) * step;
  if (rop2 == R2_COPYPEN) {
    for (; d != end; d += step) d[0] = p.b, d[1] = p.g, d[2] = p.r;
    return;
  }
  for (; d != end; d += step) {
    d[0] = mixB(d[0]);
    d[1] = mixG(d[1]);
    d[2] = mixR(d[2]);
  }
}

bool DispatchRaster(Dc* dc, Canvas& canvas, const GdiCall& call, bool* ok) {
  Bitmap* target = TargetBitmap(dc);
  switch (call.op) {
    case Op::TextOut:
    case Op::ExtTextOut:
      *ok = DrawText(dc, canvas, call);
      return true;
    case Op::Ellipse:
    case Op::RoundRect:
    case Op::Polygon:
    case Op::Polyline:
    case Op::Arc:
    case Op::Chord:
    case Op::Pie:
      *ok = DrawShape(dc, canvas, call);
      return true;
    case Op::Rectangle:
    case Op::LineTo:
    case Op::FillRect:
      // A printer takes plain solid shapes as its own lines and fills; a
      // line of a wide pen is drawn as the pen's fills, as a rectangle's
      // edges are.
      if (!target && dc->st.rop2 == R2_COPYPEN && (dc->st.pen->style & PS_STYLE_MASK) == PS_SOLID &&
          !(call.op == Op::LineTo && PenWidth(dc->st) > 1))
        return false;
      *ok = DrawShape(dc, canvas, call);
      return true;
    case Op::FillRgn: {
      const RECT r = Intersect(call.region, DeviceBounds(dc));
      if (r.left >= r.right || r.top >= r.bottom) *ok = true;
      else if (target) {
        for (LONG y = r.top; y < r.bottom; ++y) MixSpan(*target, y, r.left, r.right, call.color, R2_COPYPEN);
        *ok = true;
      } else {
        *ok = canvas.Fill(r, call.color);
      }
      return true;
    }
    case Op::PatBlt:
      if (!target) {
        if (call.rop == PATCOPY || call.rop == BLACKNESS || call.rop == WHITENESS) return false;
        *ok = NotSupported();
        return true;
      }
      *ok = PatternBlit(dc, *target, call);
      return true;
    case Op::BitBlt:
    case Op::StretchBlt:
    case Op::StretchDIBits:
    case Op::SetDIBitsToDevice: {
      Source src;
      std::shared_ptr<Bitmap> keep;
      const bool turns = TurnsImages(DeviceXf(dc), !target);
      if (!target && turns) {
        // A device copies its images along its own axes: the picture is
        // turned here. Other operations stay refused, as without a turn.
        *ok = call.rop == SRCCOPY ? DrawTurned(dc, canvas, call) : NotSupported();
        return true;
      }
      if (!target) {
        if (call.op != Op::SetDIBitsToDevice) return false;
        // A printer takes the scans as a one-to-one copy of the DIB.
        if (!SourceOf(call, &src, &keep)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          *ok = false;
          return true;
        }
        RECT t = ApplyRect(DeviceXf(dc), call.x, call.y, call.x + call.cx, call.y + call.cy);
        *ok = canvas.Blit(&src.so, t, RECT{call.sx, call.sy, call.sx + call.scx, call.sy + call.scy});
        return true;
      }
      if ((call.op == Op::StretchDIBits || call.op == Op::SetDIBitsToDevice) && call.dib &&
          (call.dib->bmiHeader.biCompression == BI_JPEG || call.dib->bmiHeader.biCompression == BI_PNG))
        return false;
      if (UsesSource(call.rop) && !SourceOf(call, &src, &keep)) {
        SetLastError(call.source ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        *ok = false;
        return true;
      }
      if (!UsesSource(call.rop)) {
        GdiCall pat = call;
        pat.color = dc->st.brush && !dc->st.brush->null ? dc->st.brush->color : 0;
        *ok = PatternBlit(dc, *target, pat);
        return true;
      }
      if (turns) {
        const Frame f = FrameOf(DeviceXf(dc), call.x, call.y, call.cx, call.cy, call.scx, call.scy);
        *ok = Blit(dc, *target, src, call, call.cx, call.cy, &f);
        return true;
      }
      *ok = Blit(dc, *target, src, call, call.cx, call.cy);
      return true;
    }
    case Op::TransparentBlt:
      if (!target) {
        // A device has no colour-keyed copy: the picture goes as a blend
        // whose keyed pixels are clear.
        *ok = DrawTurned(dc, canvas, call);
        return true;
      }
      *ok = TransparentCopy(dc, *target, call);
      return true;
    case Op::AlphaBlend: {
      if (TurnsImages(DeviceXf(dc), !target)) {
        *ok = DrawTurned(dc, canvas, call);
        return true;
      }
      Bitmap* b = TargetBitmap(call.source);
      if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        *ok = false;
        return true;
      }
      SURFOBJ so = b->Surface();
      RECT t = ApplyRect(DeviceXf(dc), call.x, call.y, call.x + call.cx, call.y + call.cy);
      RECT s{call.sx, call.sy, call.sx + call.scx, call.sy + call.scy};
      *ok = canvas.AlphaBlend(&so, t, s, call.blend, DeviceBounds(dc));
      return true;
    }
    case Op::GradientFill: {
      // Rectangles turned by the world transform are no longer rectangles
      // of the device: they are drawn as the triangles they split into,
      // whose colours run along the rectangle's own axis.
      const bool turns = call.options != GRADIENT_FILL_TRIANGLE && TurnsImages(DeviceXf(dc), false);
      std::optional<GdiCall> split;
      if (turns) {
        split = AsTriangles(call);
        if (!split) {
          SetLastError(ERROR_INVALID_PARAMETER);
          *ok = false;
          return true;
        }
      }
      const GdiCall& g = split ? *split : call;
      if (target) {
        *ok = Gradient(dc, *target, g, DeviceBounds(dc));
        if (!*ok) SetLastError(ERROR_INVALID_PARAMETER);
        return true;
      }
      if (g.vertices.empty()) {
        *ok = NotSupported();
        return true;
      }
      if (g.options == GRADIENT_FILL_TRIANGLE) {
        // A printer gets triangles as an image of their bounds that is clear
        // where no triangle lies.
        *ok = TriangleImage(dc, canvas, g);
        if (!*ok) SetLastError(ERROR_INVALID_PARAMETER);
        return true;
      }
      // A printer gets the gradient as an image of its bounds.
      constexpr LONG kMax = 0x7FFFFFFF, kMin = -kMax - 1;
      RECT box{kMax, kMax, kMin, kMin};
      const XFORM xf = DeviceXf(dc);
      for (const TRIVERTEX& v : call.vertices) {
        POINT p = Apply(xf, v.x, v.y);
        box = RECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                   std::max(box.bottom, p.y)};
      }
      box = Intersect(box, DeviceBounds(dc));
      if (box.left >= box.right || box.top >= box.bottom) {
        *ok = true;
        return true;
      }
      auto image = NewBitmap(box.right - box.left, box.bottom - box.top, 32, true, 0xFF);
      Dc shifted;
      shifted.kind = DcKind::Memory;
      shifted.st.xf = xf;
      shifted.st.xf.eDx -= box.left;
      shifted.st.xf.eDy -= box.top;
      Gradient(&shifted, *image, call, RECT{0, 0, image->width, image->height});
      SURFOBJ so = image->Surface();
      *ok = canvas.Blit(&so, box, RECT{0, 0, image->width, image->height});
      return true;
    }
  }
  return false;
}

}  // namespace platform::gdi

using namespace platform::gdi;

// ---- Attributes ----
int WINAPI SetROP2(HDC hdc, int rop2) {
  Dc* dc = ToDc(hdc);
  if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  int old = dc->st.rop2;
  dc->st.rop2 = rop2;
  return old;
}

int WINAPI GetROP2(HDC hdc) {
  Dc* dc = ToDc(hdc);
  return dc ? dc->st.rop2 : 0;
}

DWORD WINAPI SetLayout(HDC hdc, DWORD layout) {
  Dc* dc = ToDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR_LAYOUT;
  }
  DWORD old = dc->st.layout;
  dc->st.layout = layout & (LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
  return old;
}

DWORD WINAPI GetLayout(HDC hdc) {
  Dc* dc = ToDc(hdc);
  return dc ? dc->st.layout : GDI_ERROR_LAYOUT;
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  Dc* dc = ToDc(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = ToDc(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->st.polyFillMode;
  dc->st.polyFillMode = mode;
  return old;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  Dc* dc = ToDc(hdc);
  return dc ? dc->st.textColor : CLR_INVALID;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  Dc* dc = ToDc(hdc);
  return dc ? dc->st.bkColor : CLR_INVALID;
}

int WINAPI GetBkMode(HDC hdc) {
  Dc* dc = ToDc(hdc);
  return dc ? dc->st.bkMode : 0;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  Dc* dc = ToDc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_PAL: return dc->st.palette ? dc->st.palette : GetStockObject(DEFAULT_PALETTE);
    default: return nullptr;
  }
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  if (ToDc(static_cast<HDC>(h))) return static_cast<Dc*>(h)->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
  GdiObj* o = ToObj(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(o->type);
}

// ---- Bitmaps and palettes ----
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const VOID* bits) {
  if (width <= 0 || height <= 0 || planes != 1 || (bitCount != 1 && bitCount != 24 && bitCount != 32) ||
      static_cast<int64_t>(width) * height > (int64_t{1} << 26)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObj();
  o->type = OBJ_BITMAP;
  o->bitmap = NewBitmap(width, height, 32, true, 0);
  o->bitmap->mono = bitCount == 1;
  if (bits) {
    // Rows of the caller's bits are padded to 16 bits, as CreateBitmap's are.
    const size_t stride = ((static_cast<size_t>(width) * bitCount + 15) / 16) * 2;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(bits) + stride * y;
      BYTE* out = o->bitmap->Row(y);
      for (int x = 0; x < width; ++x) {
        if (bitCount == 1) {
          const BYTE v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFF : 0x00;
          out[x * 4] = out[x * 4 + 1] = out[x * 4 + 2] = v;
        } else {
          std::memcpy(out + x * 4, row + x * (bitCount / 8), 3);
        }
      }
    }
  }
  return static_cast<HBITMAP>(AddObj(o));
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* pal) {
  if (!pal || pal->palVersion != PALVERSION || pal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* o = new GdiObj();
  o->type = OBJ_PAL;
  return reinterpret_cast<HPALETTE>(AddObj(o));
}

HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  Dc* dc = ToDc(hdc);
  GdiObj* o = ToObj(pal);
  if (!dc || !o || o->type != OBJ_PAL) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GdiObj* old = dc->st.palette ? dc->st.palette : static_cast<GdiObj*>(GetStockObject(DEFAULT_PALETTE));
  dc->st.palette = o->stock ? nullptr : o;
  // Until a palette of its own was selected the DC has the default one, and
  // the caller gets that back to restore; only then may it delete its own.
  return reinterpret_cast<HPALETTE>(old);
}

UINT WINAPI RealizePalette(HDC hdc) { return ToDc(hdc) ? 0 : GDI_ERROR; }

// ---- Regions ----
namespace {

GdiObj* Region(HRGN h) {
  GdiObj* o = ToObj(h);
  return o && o->type == OBJ_REGION ? o : nullptr;
}

int Complexity(const RECT& r) { return r.left >= r.right || r.top >= r.bottom ? NULLREGION : SIMPLEREGION; }

}  // namespace

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  auto* o = new GdiObj();
  o->type = OBJ_REGION;
  o->region = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return reinterpret_cast<HRGN>(AddObj(o));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

// Regions stay rectangles here: AND and COPY are exact, OR gives the bounds
// of both, DIFF and XOR keep the first unless the second covers it.
int WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  GdiObj* d = Region(dst);
  GdiObj* ra = Region(a);
  GdiObj* rb = mode == RGN_COPY ? nullptr : Region(b);
  if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  RECT out = ra->region;
  switch (mode) {
    case RGN_AND: out = Intersect(ra->region, rb->region); break;
    case RGN_COPY: break;
    case RGN_OR:
      if (Complexity(rb->region) == NULLREGION) break;
      if (Complexity(out) == NULLREGION) out = rb->region;
      else out = RECT{std::min(out.left, rb->region.left), std::min(out.top, rb->region.top),
                      std::max(out.right, rb->region.right), std::max(out.bottom, rb->region.bottom)};
      break;
    case RGN_DIFF:
    case RGN_XOR: {
      RECT both = Intersect(out, rb->region);
      if (both.left <= out.left && both.top <= out.top && both.right >= out.right && both.bottom >= out.bottom)
        out = RECT{0, 0, 0, 0};
      break;
    }
    default: return ERROR;
  }
  if (Complexity(out) == NULLREGION) out = RECT{0, 0, 0, 0};
  d->region = out;
  return Complexity(out);
}

int WINAPI GetRgnBox(HRGN h, LPRECT r) {
  GdiObj* o = Region(h);
  if (!o || !r) return ERROR;
  *r = o->region;
  return Complexity(o->region);
}

BOOL WINAPI PtInRegion(HRGN h, int x, int y) {
  GdiObj* o = Region(h);
  return o && x >= o->region.left && x < o->region.right && y >= o->region.top && y < o->region.bottom;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN h, HBRUSH hbr) {
  Dc* dc = ToDc(hdc);
  GdiObj* o = Region(h);
  GdiObj* brush = ToObj(hbr);
  if (!dc || !o || !brush || brush->type != OBJ_BRUSH) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (brush->null) return TRUE;
  GdiCall call(Op::FillRgn);
  call.region = o->region;
  call.color = brush->color;
  return Dispatch(dc, call);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
  Dc* dc = ToDc(hdc);
  if (!dc) return ERROR;
  if (!hrgn) {
    dc->st.clip.reset();
    return SIMPLEREGION;
  }
  GdiObj* o = Region(hrgn);
  if (!o) return ERROR;
  // The DC keeps its own copy: the caller may delete the region at once.
  dc->st.clip = o->region;
  return Complexity(o->region);
}

int WINAPI GetClipBox(HDC hdc, LPRECT r) {
  Dc* dc = ToDc(hdc);
  if (!dc || !r) return ERROR;
  RECT box = DeviceBounds(dc);
  // Back to logical coordinates for the plain translations and mirrors of
  // window DCs.
  const XFORM xf = DeviceXf(dc);
  if (xf.eM12 == 0 && xf.eM21 == 0 && xf.eM11 != 0 && xf.eM22 != 0) {
    double l = (box.left - xf.eDx) / xf.eM11, rr = (box.right - xf.eDx) / xf.eM11;
    double t = (box.top - xf.eDy) / xf.eM22, b = (box.bottom - xf.eDy) / xf.eM22;
    *r = RECT{static_cast<LONG>(std::lround(std::min(l, rr))), static_cast<LONG>(std::lround(std::min(t, b))),
              static_cast<LONG>(std::lround(std::max(l, rr))), static_cast<LONG>(std::lround(std::max(t, b)))};
  } else {
    *r = box;
  }
  return Complexity(box);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = ToDc(hdc);
  if (!dc) return ERROR;
  RECT cut = ApplyRect(DeviceXf(dc), left, top, right, bottom);
  RECT c = DeviceBounds(dc);
  // A rectangular clip loses the excluded band when it spans the clip.
  if (cut.top <= c.top && cut.bottom >= c.bottom) {
    if (cut.left <= c.left) c.left = std::max(c.left, std::min(c.right, cut.right));
    else if (cut.right >= c.right) c.right = std::min(c.right, std::max(c.left, cut.left));
  } else if (cut.left <= c.left && cut.right >= c.right) {
    if (cut.top <= c.top) c.top = std::max(c.top, std::min(c.bottom, cut.bottom));
    else if (cut.bottom >= c.bottom) c.bottom = std::min(c.bottom, std::max(c.top, cut.top));
  }
  dc->st.clip = c;
  return Complexity(c);
}

// ---- Blits ----
BOOL WINAPI TransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, UINT transparent) {
  Dc* dc = ToDc(hdcDest);
  Dc* source = ToDc(hdcSrc);
  if (!dc || !source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiCall call(Op::TransparentBlt);
  call.x = xDest, call.y = yDest, call.cx = wDest, call.cy = hDest;
  call.sx = xSrc, call.sy = ySrc, call.scx = wSrc, call.scy = hSrc;
  call.source = source;
  call.key = transparent & 0xFFFFFF;
  return Dispatch(dc, call);
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, BLENDFUNCTION ftn) {
  Dc* dc = ToDc(hdcDest);
  Dc* source = ToDc(hdcSrc);
  if (!dc || !source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Bitmap* b = TargetBitmap(source);
  // The source rectangle must lie inside the source surface, and mirroring
  // is not offered.
  if (!b || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || xSrc < 0 || ySrc < 0 || xSrc + wSrc > b->width ||
      ySrc + hSrc > b->height || ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 ||
      (ftn.AlphaFormat & ~AC_SRC_ALPHA) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiCall call(Op::AlphaBlend);
  call.x = xDest, call.y = yDest, call.cx = wDest, call.cy = hDest;
  call.sx = xSrc, call.sy = ySrc, call.scx = wSrc, call.scy = hSrc;
  call.source = source;
  call.blend = ftn;
  return Dispatch(dc, call);
}

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX vertex, ULONG nVertex, PVOID mesh, ULONG nMesh, ULONG mode) {
  Dc* dc = ToDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const ULONG per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  if (!vertex || !mesh || nVertex == 0 || nMesh == 0 || nVertex > 65536 || nMesh > 65536 ||
      (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V && mode != GRADIENT_FILL_TRIANGLE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GdiCall call(Op::GradientFill);
  call.vertices.assign(vertex, vertex + nVertex);
  const ULONG* m = static_cast<const ULONG*>(mesh);
  call.meshes.assign(m, m + nMesh * per);
  call.options = mode;
  return Dispatch(dc, call);
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                             UINT cLines, const VOID* bits, const BITMAPINFO* bmi, UINT colorUse) {
  Dc* dc = ToDc(hdc);
  if (!dc || !bmi || !bits || colorUse != DIB_RGB_COLORS || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  const BITMAPINFOHEADER& hdr = bmi->bmiHeader;
  const LONG height = std::abs(hdr.biHeight);
  if (cLines == 0 || startScan >= static_cast<UINT>(height)) return 0;
  cLines = std::min<UINT>(cLines, static_cast<UINT>(height) - startScan);
  // The bits hold the scans startScan .. startScan + cLines - 1 only: the
  // band becomes an image of its own, and the source rectangle moves into
  // it (rows of a bottom-up image count from the bottom).
  if (hdr.biSize < sizeof(BITMAPINFOHEADER) || hdr.biSize > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t colours = hdr.biBitCount <= 8 ? (hdr.biClrUsed ? std::min<DWORD>(hdr.biClrUsed, 256) : 1u << hdr.biBitCount)
                                             : hdr.biCompression == BI_BITFIELDS ? 3 : 0;
  std::vector<BYTE> header(reinterpret_cast<const BYTE*>(bmi),
                           reinterpret_cast<const BYTE*>(bmi) + hdr.biSize + colours * sizeof(RGBQUAD));
  auto* band = reinterpret_cast<BITMAPINFO*>(header.data());
  band->bmiHeader.biHeight = hdr.biHeight > 0 ? static_cast<LONG>(cLines) : -static_cast<LONG>(cLines);
  band->bmiHeader.biSizeImage = 0;
  LONG top;  // the source rectangle's top row within the band, from the top
  if (hdr.biHeight > 0) top = static_cast<LONG>(cLines) - (ySrc - static_cast<LONG>(startScan)) - static_cast<LONG>(h);
  else top = ySrc - static_cast<LONG>(startScan);
  GdiCall call(Op::SetDIBitsToDevice);
  call.x = xDest, call.y = yDest, call.cx = static_cast<LONG>(w), call.cy = static_cast<LONG>(h);
  call.sx = xSrc, call.sy = top, call.scx = static_cast<LONG>(w), call.scy = static_cast<LONG>(h);
  call.dib = band;
  call.dibBits = bits;
  return Dispatch(dc, call) ? static_cast<int>(cLines) : 0;
}
