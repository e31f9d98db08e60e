// Plays one checked page metafile onto a device context through the public
// GDI calls, so it draws on any kind of DC (a raster DC, a printer DC, or an
// EMF-mode DC that records it again). Records are played in one loop; the
// page's transform and clip are kept here and composed with the placement
// of the page on the target, so nothing of the page escapes its place.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "emf_bytes.h"
#include "platform/emf_spool.h"

namespace platform::emf {

namespace {

// Device coordinates beyond this are off any sheet; calls reaching them are
// passed over rather than walked pixel by pixel.
constexpr double kDeviceLimit = double(1 << 22);
// Text whose rendered box would exceed this many pixels is passed over.
constexpr double kTextPixelLimit = double(1 << 26);
// Lines are stroked pen-square by pen-square: a line whose length times the
// square of its pen (in device pixels) exceeds this is passed over.
constexpr double kStrokePixelLimit = double(1 << 28);

XFORM Mul(const XFORM& a, const XFORM& b) {  // a, then b
  return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21, a.eM11 * b.eM12 + a.eM12 * b.eM22,
               a.eM21 * b.eM11 + a.eM22 * b.eM21, a.eM21 * b.eM12 + a.eM22 * b.eM22,
               a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

XFORM ReadXform(const BYTE* p) {
  return XFORM{GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12), GetF32(p + 16), GetF32(p + 20)};
}

struct DevicePoint {
  double x, y;
};

DevicePoint Map(const XFORM& x, double px, double py) {
  return DevicePoint{px * x.eM11 + py * x.eM21 + x.eDx, px * x.eM12 + py * x.eM22 + x.eDy};
}

bool Sane(const XFORM& x, std::initializer_list<std::pair<int32_t, int32_t>> points) {
  for (const auto& [px, py] : points) {
    DevicePoint d = Map(x, px, py);
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::fabs(d.x) > kDeviceLimit || std::fabs(d.y) > kDeviceLimit)
      return false;
  }
  return true;
}

// The device rectangle covering a rectangle under a transform.
std::optional<RECT> MapRect(const XFORM& x, double l, double t, double r, double b) {
  DevicePoint p[4] = {Map(x, l, t), Map(x, r, t), Map(x, l, b), Map(x, r, b)};
  double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const DevicePoint& q : p) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return std::nullopt;
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  auto clamp = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -kDeviceLimit, kDeviceLimit))); };
  return RECT{clamp(minX), clamp(minY), clamp(maxX), clamp(maxY)};
}

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// A DIB of a record, copied so the header is aligned.
struct Dib {
  std::vector<uint32_t> info;  // BITMAPINFO and its colours
  const BYTE* bits = nullptr;
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  const BITMAPINFOHEADER& Header() const { return Info()->bmiHeader; }
};

Dib ReadDib(const BYTE* rec, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits) {
  Dib d;
  // At least a whole BITMAPINFO, so a reader of bmiColors stays inside.
  d.info.assign((std::max<size_t>(cbBmi, sizeof(BITMAPINFO)) + 3) / 4, 0);
  std::memcpy(d.info.data(), rec + offBmi, cbBmi);
  d.bits = rec + offBits;
  return d;
}

// The bits of a record selected into a memory DC, for the calls that take
// a source DC. Uncompressed 24- and 32-bit images only.
struct MemorySource {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  MemorySource(HDC target, const Dib& dib) {
    const BITMAPINFOHEADER& h = dib.Header();
    if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32)) return;
    void* bits = nullptr;
    bitmap = CreateDIBSection(target, dib.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return;
    // The checked record holds at least this many bytes of bits.
    const size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    std::memcpy(bits, dib.bits, stride * static_cast<size_t>(std::abs(static_cast<int64_t>(h.biHeight))));
    dc = CreateCompatibleDC(target);
    if (dc) old = SelectObject(dc, bitmap);
  }
  ~MemorySource() {
    if (dc) {
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;
};

class Player {
 public:
  Player(HDC hdc, const MetafileHeaderInfo& header, const RECT* target) : hdc_(hdc) {
    if (target && header.device.cx > 0 && header.device.cy > 0) {
      base_ = XFORM{static_cast<FLOAT>(double(target->right - target->left) / header.device.cx), 0, 0,
                    static_cast<FLOAT>(double(target->bottom - target->top) / header.device.cy),
                    static_cast<FLOAT>(target->left), static_cast<FLOAT>(target->top)};
    }
  }

  bool Begin(const RECT* clip, DWORD handles) {
    saved_ = SaveDC(hdc_);
    if (!saved_) return false;
    SetGraphicsMode(hdc_, GM_ADVANCED);
    GetWorldTransform(hdc_, &entry_);
    // The clip the page may draw in, in device units: the DC's own, and
    // the caller's rectangle.
    ModifyWorldTransform(hdc_, nullptr, MWT_IDENTITY);
    RECT box{};
    if (GetClipBox(hdc_, &box) != ERROR) outer_ = box;
    if (clip) {
      std::optional<RECT> c = MapRect(entry_, clip->left, clip->top, clip->right, clip->bottom);
      if (c) outer_ = outer_ ? Intersect(*outer_, *c) : *c;
    }
    // The page starts from the default state of a DC.
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
    SetTextColor(hdc_, 0);
    SetBkColor(hdc_, 0xFFFFFF);
    SetBkMode(hdc_, OPAQUE);
    MoveToEx(hdc_, 0, 0, nullptr);
    objects_.assign(handles, nullptr);
    penWidths_.assign(handles, -1);
    ApplyClip();
    return true;
  }

  void End() {
    RestoreDC(hdc_, saved_);
    for (HGDIOBJ o : objects_)
      if (o) DeleteObject(o);
    for (HGDIOBJ o : pending_) DeleteObject(o);
  }

  void Play(DWORD type, const BYTE* r, size_t n);

 private:
  XFORM Total() const { return Mul(Mul(world_, base_), entry_); }
  // The DC takes the page's transform; what it holds afterwards (it keeps
  // the one before when it refuses a degenerate one) is what the checks of
  // coordinates, pens and text sizes go by.
  void SetTotal() {
    const XFORM want = Total();
    SetWorldTransform(hdc_, &want);
    if (!GetWorldTransform(hdc_, &total_)) total_ = want;
  }
  void ApplyClip() {
    ModifyWorldTransform(hdc_, nullptr, MWT_IDENTITY);
    SelectClipRgn(hdc_, nullptr);
    if (outer_) IntersectClipRect(hdc_, outer_->left, outer_->top, outer_->right, outer_->bottom);
    if (clip_) IntersectClipRect(hdc_, clip_->left, clip_->top, clip_->right, clip_->bottom);
    SetTotal();
  }
  void ClipTo(const std::optional<RECT>& r, bool replace) {
    if (!r) return;
    clip_ = replace || !clip_ ? *r : Intersect(*clip_, *r);
    ApplyClip();
  }
  HGDIOBJ Stock(DWORD ih) const {
    return (ih & kStockObjectFlag) ? GetStockObject(static_cast<int>(ih & ~kStockObjectFlag)) : nullptr;
  }
  void Store(DWORD ih, HGDIOBJ o) {
    if (ih >= objects_.size()) {
      if (o) DeleteObject(o);
      return;
    }
    if (objects_[ih] && !DeleteObject(objects_[ih])) pending_.push_back(objects_[ih]);
    objects_[ih] = o;
  }
  void Blit(const BYTE* r, size_t n, int32_t xd, int32_t yd, int32_t cxd, int32_t cyd, int32_t xs, int32_t ys,
            int32_t cxs, int32_t cys, DWORD rop, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits);
  void Blend(const BYTE* r);
  bool Strokable(const std::vector<POINT>& points, bool closed) const;
  bool Points(const BYTE* r, std::vector<POINT>* out) const;

  HDC hdc_;
  int saved_ = 0;
  XFORM base_{1, 0, 0, 1, 0, 0}, entry_{1, 0, 0, 1, 0, 0}, world_{1, 0, 0, 1, 0, 0}, total_{1, 0, 0, 1, 0, 0};
  std::optional<RECT> outer_, clip_;
  std::vector<HGDIOBJ> objects_, pending_;
  std::vector<LONG> penWidths_;  // by handle index: a pen's width, -1 for other objects
  LONG pen_ = 1;                 // the selected pen's width
  struct Saved {
    XFORM world;
    std::optional<RECT> clip;
    LONG fontHeight;
    bool fontTurned;
    LONG pen;
  };
  std::vector<Saved> stack_;
  LONG fontHeight_ = 13;
  bool fontTurned_ = false;  // the selected font's escapement turns its lines
};

void Player::Blit(const BYTE* r, size_t, int32_t xd, int32_t yd, int32_t cxd, int32_t cyd, int32_t xs, int32_t ys,
                  int32_t cxs, int32_t cys, DWORD rop, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits) {
  if (!Sane(total_, {{xd, yd}, {xd + cxd, yd + cyd}})) return;
  if (cbBmi == 0) {
    PatBlt(hdc_, xd, yd, cxd, cyd, rop);
    return;
  }
  Dib dib = ReadDib(r, offBmi, cbBmi, offBits);
  const BITMAPINFOHEADER& h = dib.Header();
  if (rop == SRCCOPY) {
    // StretchDIBits counts a bottom-up image's source rows from the bottom.
    const int32_t sy = h.biHeight > 0 ? h.biHeight - ys - cys : ys;
    StretchDIBits(hdc_, xd, yd, cxd, cyd, xs, sy, cxs, cys, dib.bits, dib.Info(), DIB_RGB_COLORS, rop);
    return;
  }
  // Raster operations that combine with the target go through a bitmap.
  MemorySource src(hdc_, dib);
  if (src.dc) StretchBlt(hdc_, xd, yd, cxd, cyd, src.dc, xs, ys, cxs, cys, rop);
}

void Player::Blend(const BYTE* r) {
  auto i32 = [&](size_t at) { return GetI32(r + at); };
  const int32_t xd = i32(24), yd = i32(28), cxd = i32(32), cyd = i32(36);
  if (!Sane(total_, {{xd, yd}, {xd + cxd, yd + cyd}})) return;
  const DWORD f = Get32(r + 40);
  const BLENDFUNCTION blend{static_cast<BYTE>(f), static_cast<BYTE>(f >> 8), static_cast<BYTE>(f >> 16),
                            static_cast<BYTE>(f >> 24)};
  Dib dib = ReadDib(r, Get32(r + 84), Get32(r + 88), Get32(r + 92));
  MemorySource src(hdc_, dib);
  if (src.dc) ::AlphaBlend(hdc_, xd, yd, cxd, cyd, src.dc, i32(44), i32(48), i32(100), i32(104), blend);
}

// Whether stroking the figure with the current pen stays within the budget.
bool Player::Strokable(const std::vector<POINT>& points, bool closed) const {
  if (points.size() < 2 || pen_ == 0) return true;
  double length = 0;
  for (size_t k = 0; k + 1 < points.size() + (closed ? 1 : 0); ++k) {
    const POINT& a = points[k];
    const POINT& b = points[(k + 1) % points.size()];
    const DevicePoint p = Map(total_, a.x, a.y), q = Map(total_, b.x, b.y);
    length += std::fabs(q.x - p.x) + std::fabs(q.y - p.y) + 1;
  }
  const double scale = std::sqrt(double(total_.eM21) * total_.eM21 + double(total_.eM22) * total_.eM22);
  const double width = std::max(1.0, pen_ * scale);
  return length * width * width <= kStrokePixelLimit;
}

// A figure's points, with the device box they reach checked first.
bool Player::Points(const BYTE* r, std::vector<POINT>* out) const {
  const uint32_t count = Get32(r + 24);
  if (count < 2) return false;
  out->resize(count);
  int32_t l = GetI32(r + 28), t = GetI32(r + 32), rr = l, b = t;
  for (uint32_t k = 0; k < count; ++k) {
    POINT& p = (*out)[k];
    p.x = GetI32(r + 28 + 8 * size_t{k});
    p.y = GetI32(r + 32 + 8 * size_t{k});
    l = std::min<int32_t>(l, p.x), t = std::min<int32_t>(t, p.y), rr = std::max<int32_t>(rr, p.x),
    b = std::max<int32_t>(b, p.y);
  }
  return Sane(total_, {{l, t}, {rr, b}, {l, b}, {rr, t}});
}

void Player::Play(DWORD type, const BYTE* r, size_t n) {
  auto i32 = [&](size_t at) { return GetI32(r + at); };
  auto u32 = [&](size_t at) { return Get32(r + at); };
  switch (type) {
    case EMR_SETBKMODE: SetBkMode(hdc_, static_cast<int>(u32(8))); break;
    case EMR_SETTEXTCOLOR: SetTextColor(hdc_, u32(8)); break;
    case EMR_SETBKCOLOR: SetBkColor(hdc_, u32(8)); break;
    case EMR_SETPOLYFILLMODE: SetPolyFillMode(hdc_, static_cast<int>(u32(8))); break;
    case EMR_SETROP2: SetROP2(hdc_, static_cast<int>(u32(8))); break;
    case EMR_MOVETOEX: MoveToEx(hdc_, i32(8), i32(12), nullptr); break;
    case EMR_LINETO: {
      POINT from{};
      MoveToEx(hdc_, 0, 0, &from);
      MoveToEx(hdc_, from.x, from.y, nullptr);
      if (Sane(total_, {{from.x, from.y}, {i32(8), i32(12)}}) && Strokable({from, POINT{i32(8), i32(12)}}, false))
        LineTo(hdc_, i32(8), i32(12));
      else MoveToEx(hdc_, i32(8), i32(12), nullptr);
      break;
    }
    case EMR_RECTANGLE:
      if (Sane(total_, {{i32(8), i32(12)}, {i32(16), i32(20)}}) &&
          Strokable({{i32(8), i32(12)}, {i32(16), i32(12)}, {i32(16), i32(20)}, {i32(8), i32(20)}}, true))
        ::Rectangle(hdc_, i32(8), i32(12), i32(16), i32(20));
      break;
    case EMR_ELLIPSE:
      if (Sane(total_, {{i32(8), i32(12)}, {i32(16), i32(20)}})) ::Ellipse(hdc_, i32(8), i32(12), i32(16), i32(20));
      break;
    case EMR_ROUNDRECT:
      if (Sane(total_, {{i32(8), i32(12)}, {i32(16), i32(20)}}))
        ::RoundRect(hdc_, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28));
      break;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
      if (!Sane(total_, {{i32(8), i32(12)}, {i32(16), i32(20)}})) break;
      auto draw = type == EMR_ARC ? ::Arc : type == EMR_CHORD ? ::Chord : ::Pie;
      draw(hdc_, i32(8), i32(12), i32(16), i32(20), i32(24), i32(28), i32(32), i32(36));
      break;
    }
    case EMR_GRADIENTFILL: {
      const uint32_t count = u32(24), meshes = u32(28), mode = u32(32);
      std::vector<TRIVERTEX> v(count);
      for (uint32_t k = 0; k < count; ++k) {
        const BYTE* p = r + 36 + 16 * size_t{k};
        v[k] = TRIVERTEX{GetI32(p), GetI32(p + 4), Get16(p + 8), Get16(p + 10), Get16(p + 12), Get16(p + 14)};
        if (!Sane(total_, {{v[k].x, v[k].y}})) return;
      }
      const size_t per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
      std::vector<ULONG> m(meshes * per);
      for (size_t k = 0; k < m.size(); ++k) m[k] = Get32(r + 36 + 16 * size_t{count} + 4 * k);
      if (count && meshes) ::GradientFill(hdc_, v.data(), count, m.data(), meshes, mode);
      break;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE: {
      std::vector<POINT> points;
      if (!Points(r, &points) || !Strokable(points, type == EMR_POLYGON)) break;
      if (type == EMR_POLYGON) ::Polygon(hdc_, points.data(), static_cast<int>(points.size()));
      else ::Polyline(hdc_, points.data(), static_cast<int>(points.size()));
      break;
    }
    case EMR_INTERSECTCLIPRECT:
      ClipTo(MapRect(total_, i32(8), i32(12), i32(16), i32(20)), false);
      break;
    case EMR_EXTSELECTCLIPRGN: {
      const uint32_t cb = u32(8), mode = u32(12);
      if (cb == 0) {
        clip_.reset();
        ApplyClip();
        break;
      }
      // The region's rectangles, in the page's device units, as their
      // bounding box.
      const uint32_t count = u32(24);
      if (count == 0) {
        ClipTo(RECT{0, 0, 0, 0}, mode == RGN_COPY);
        break;
      }
      double l = i32(48), t = i32(52), rr = i32(56), b = i32(60);
      for (uint32_t k = 1; k < count; ++k) {
        const size_t at = 48 + 16 * size_t{k};
        l = std::min<double>(l, i32(at)), t = std::min<double>(t, i32(at + 4));
        rr = std::max<double>(rr, i32(at + 8)), b = std::max<double>(b, i32(at + 12));
      }
      if (mode == RGN_COPY || mode == RGN_AND) ClipTo(MapRect(Mul(base_, entry_), l, t, rr, b), mode == RGN_COPY);
      break;
    }
    case EMR_SAVEDC:
      if (SaveDC(hdc_)) stack_.push_back(Saved{world_, clip_, fontHeight_, fontTurned_, pen_});
      break;
    case EMR_RESTOREDC: {
      const size_t pops = static_cast<size_t>(-static_cast<int64_t>(i32(8)));
      if (pops == 0 || pops > stack_.size()) break;
      if (!RestoreDC(hdc_, -static_cast<int>(pops))) break;
      const Saved s = stack_[stack_.size() - pops];
      stack_.resize(stack_.size() - pops);
      world_ = s.world, clip_ = s.clip, fontHeight_ = s.fontHeight, fontTurned_ = s.fontTurned, pen_ = s.pen;
      GetWorldTransform(hdc_, &total_);
      break;
    }
    case EMR_SETWORLDTRANSFORM:
      world_ = ReadXform(r + 8);
      SetTotal();
      break;
    case EMR_MODIFYWORLDTRANSFORM: {
      const XFORM x = ReadXform(r + 8);
      switch (u32(32)) {
        case MWT_IDENTITY: world_ = XFORM{1, 0, 0, 1, 0, 0}; break;
        case MWT_LEFTMULTIPLY: world_ = Mul(x, world_); break;
        case MWT_RIGHTMULTIPLY: world_ = Mul(world_, x); break;
        default: world_ = x; break;
      }
      SetTotal();
      break;
    }
    case EMR_CREATEPEN:
      Store(u32(8), CreatePen(static_cast<int>(u32(12)), i32(16), u32(24)));
      if (u32(8) < penWidths_.size()) penWidths_[u32(8)] = u32(12) == PS_NULL ? 0 : std::abs(i32(16));
      break;
    case EMR_CREATEBRUSHINDIRECT:
      // Solid and hatched brushes fill in their colour; a null brush is the
      // stock one.
      Store(u32(8), u32(12) == 1 ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(u32(16)));
      break;
    case EMR_EXTCREATEFONTINDIRECTW: {
      LOGFONTW lf{};
      lf.lfHeight = i32(12), lf.lfWidth = i32(16), lf.lfEscapement = i32(20), lf.lfOrientation = i32(24);
      lf.lfWeight = i32(28);
      lf.lfItalic = r[32], lf.lfUnderline = r[33], lf.lfStrikeOut = r[34], lf.lfCharSet = r[35];
      lf.lfOutPrecision = r[36], lf.lfClipPrecision = r[37], lf.lfQuality = r[38], lf.lfPitchAndFamily = r[39];
      for (int k = 0; k < LF_FACESIZE; ++k) lf.lfFaceName[k] = static_cast<WCHAR>(Get16(r + 40 + 2 * k));
      lf.lfFaceName[LF_FACESIZE - 1] = 0;
      HFONT f = CreateFontIndirectW(&lf);
      Store(u32(8), f);
      break;
    }
    case EMR_SELECTOBJECT: {
      const DWORD ih = u32(8);
      HGDIOBJ o = Stock(ih);
      if (!o && ih < objects_.size()) o = objects_[ih];
      if (!o) break;
      if (SelectObject(hdc_, o)) {
        if (ih & kStockObjectFlag) {
          const DWORD stock = ih & ~kStockObjectFlag;
          if (stock == WHITE_PEN || stock == BLACK_PEN || stock == NULL_PEN) pen_ = stock == NULL_PEN ? 0 : 1;
        } else if (penWidths_[ih] >= 0) {
          pen_ = penWidths_[ih];
        }
        LOGFONTW lf{};
        if (GetObjectW(o, sizeof lf, &lf) == sizeof lf) {
          fontHeight_ = lf.lfHeight ? std::abs(lf.lfHeight) : 16;
          fontTurned_ = lf.lfEscapement % 3600 != 0;
        }
      }
      break;
    }
    case EMR_DELETEOBJECT: {
      const DWORD ih = u32(8);
      if (ih < objects_.size()) Store(ih, nullptr);
      break;
    }
    case EMR_BITBLT:
      Blit(r, n, i32(24), i32(28), i32(32), i32(36), i32(44), i32(48), i32(32), i32(36), u32(40), u32(84), u32(88),
           u32(92));
      break;
    case EMR_STRETCHBLT:
      Blit(r, n, i32(24), i32(28), i32(32), i32(36), i32(44), i32(48), i32(100), i32(104), u32(40), u32(84),
           u32(88), u32(92));
      break;
    case EMR_ALPHABLEND:
      Blend(r);
      break;
    case EMR_TRANSPARENTBLT: {
      if (!Sane(total_, {{i32(24), i32(28)}, {i32(24) + i32(32), i32(28) + i32(36)}})) break;
      Dib dib = ReadDib(r, u32(84), u32(88), u32(92));
      MemorySource src(hdc_, dib);
      if (src.dc)
        ::TransparentBlt(hdc_, i32(24), i32(28), i32(32), i32(36), src.dc, i32(44), i32(48), i32(100), i32(104),
                         u32(40));
      break;
    }
    case EMR_STRETCHDIBITS: {
      if (!Sane(total_, {{i32(24), i32(28)}, {i32(24) + i32(72), i32(28) + i32(76)}})) break;
      Dib dib = ReadDib(r, u32(48), u32(52), u32(56));
      StretchDIBits(hdc_, i32(24), i32(28), i32(72), i32(76), i32(32), i32(36), i32(40), i32(44), dib.bits,
                    dib.Info(), u32(64), u32(68));
      break;
    }
    case EMR_EXTTEXTOUTW: {
      const uint32_t chars = u32(44), options = u32(52) & (ETO_OPAQUE | ETO_CLIPPED);
      const RECT box{i32(56), i32(60), i32(64), i32(68)};
      if (!Sane(total_, {{i32(36), i32(40)}})) break;
      if (options && !Sane(total_, {{box.left, box.top}, {box.right, box.bottom}})) break;
      if (!chars && !options) break;
      std::u16string text(chars, u'\0');
      for (uint32_t k = 0; k < chars; ++k) text[k] = static_cast<char16_t>(Get16(r + u32(48) + 2 * size_t{k}));
      // The advances the page carries place the characters, as on the
      // device the page was recorded for.
      std::vector<INT> dx;
      double advance = 0;
      if (chars && u32(72) && !(u32(52) & 0x2000 /* ETO_PDY */))
        for (uint32_t k = 0; k < chars; ++k) {
          dx.push_back(GetI32(r + u32(72) + 4 * size_t{k}));
          advance += std::fabs(double(dx.back()));
        }
      // The rendered box: each character's em square, the line as long as
      // its advances, and a turned line's box the square of both.
      const double scale = std::sqrt(double(total_.eM21) * total_.eM21 + double(total_.eM22) * total_.eM22);
      const double em = fontHeight_ * scale, line = advance * scale;
      if (em * em * chars > kTextPixelLimit || line * em > kTextPixelLimit ||
          (fontTurned_ && (line + em) * (line + em) > kTextPixelLimit))
        break;
      ExtTextOutW(hdc_, i32(36), i32(40), options, options ? &box : nullptr, text.c_str(), chars,
                  dx.empty() ? nullptr : dx.data());
      break;
    }
    case EMR_SETTEXTALIGN: SetTextAlign(hdc_, u32(8)); break;
    default:
      // Records without a call of this GDI (palettes, paths, ArcTo and
      // AngleArc) are passed over.
      break;
  }
}

}  // namespace

BOOL PlayMetafile(HDC hdc, const BYTE* data, size_t size, const RECT* target, const RECT* clip) {
  try {
    std::string why;
    if (!ValidateMetafile(data, size, SpoolLimits::FromSettings(), &why)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    MetafileHeaderInfo header;
    ReadMetafileHeader(data, size, &header);
    Player player(hdc, header, target);
    if (!player.Begin(clip, header.handles)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    for (const MetafileRecord& rec : MetafileRecords(data, size)) {
      if (rec.type == EMR_HEADER || rec.type == EMR_EOF) continue;
      player.Play(rec.type, data + rec.offset, rec.size);
    }
    player.End();
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// A mapped page: the file was checked whole, but what lies under the mapping
// may have changed since, so each record is taken into memory of its own,
// checked again with the page's state, and only that copy is played.
BOOL PlayPage(HDC hdc, const SpoolFile& file, size_t page, const RECT* target, const RECT* clip) {
  if (page >= file.PageCount()) return FALSE;
  const BYTE* data = file.PageData(page);
  const size_t size = file.PageSize(page);
  if (!file.Mapped()) return PlayMetafile(hdc, data, size, target, clip);
  try {
    std::string why;
    const SpoolLimits limits = SpoolLimits::FromSettings();
    MetafileCheck check(limits, &why);
    auto refuse = [](DWORD e) {
      SetLastError(e);
      return FALSE;
    };
    if (size < 8) return refuse(ERROR_INVALID_DATA);
    const uint32_t headerSize = Get32(data + 4);
    if (headerSize < 8 || headerSize > size) return refuse(ERROR_INVALID_DATA);
    std::vector<BYTE> head(data, data + headerSize);
    if (Get32(head.data() + 4) != headerSize || !check.Header(head.data(), size)) return refuse(ERROR_INVALID_DATA);
    MetafileHeaderInfo header;
    ReadMetafileHeader(head.data(), head.size(), &header);
    Player player(hdc, header, target);
    if (!player.Begin(clip, header.handles)) return refuse(ERROR_INVALID_HANDLE);
    // Pages played are let go a few at a time, not after every small record.
    constexpr size_t kReleaseEvery = size_t{1} << 20;
    const BYTE* released = data;
    std::vector<BYTE> record;
    size_t at = headerSize;
    bool ok = true;
    while (ok && at < size && !check.Ended()) {
      if (size - at < 8) {
        ok = false;
        break;
      }
      const uint32_t n = Get32(data + at + 4);
      if (n < 8 || n % 4 || n > size - at) {
        ok = false;
        break;
      }
      record.assign(data + at, data + at + n);
      ok = Get32(record.data() + 4) == n && check.Record(record.data(), n, at);
      if (!ok) break;
      const DWORD type = Get32(record.data());
      if (type != EMR_EOF) player.Play(type, record.data(), n);
      at += n;
      if (data + at - released >= static_cast<ptrdiff_t>(kReleaseEvery)) {
        file.Release(released, data + at);
        released = data + at;
      }
    }
    file.Release(released, data + at);
    player.End();
    if (!ok || !check.Finish()) return refuse(ERROR_INVALID_DATA);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // namespace platform::emf
