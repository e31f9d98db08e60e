// The page journal of a banded page: each call is first asked of the engine
// on an empty surface of the page's format (which draws nothing but answers
// as the call on the page would), then kept with copies of what it reads.
#include "render_core_bands.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace platform {

namespace {

// An empty surface of the page's format: the engine checks the call's
// arguments against it and draws nothing.
struct Probe {
  explicit Probe(ULONG format) {
    std::memset(&so, 0, sizeof so);
    so.pvBits = so.pvScan0 = &pixel;
    so.lDelta = 4;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
  }
  SURFOBJ so;
  BYTE pixel = 0;
};

// A clip as the band sees it: moved up by the band's first row.
struct Clip {
  explicit Clip(const CLIPOBJ* clip) : present(clip != nullptr) {
    std::memset(&c, 0, sizeof c);
    if (clip) {
      c.iDComplexity = clip->iDComplexity;
      c.rclBounds = clip->rclBounds;
    }
  }
  CLIPOBJ* In(LONG top, CLIPOBJ* out) const {
    if (!present) return nullptr;
    *out = c;
    out->rclBounds.top -= top;
    out->rclBounds.bottom -= top;
    return out;
  }
  bool present;
  CLIPOBJ c;
};

RECTL Down(RECTL r, LONG top) {
  r.top -= top;
  r.bottom -= top;
  return r;
}

LONG SourcePixelBytes(const SURFOBJ* so) {
  return so->iBitmapFormat == BMF_32BPP ? 4 : so->iBitmapFormat == BMF_8BPP ? 1 : 3;
}

// The part of a source a call reads, copied: the rectangle `wanted` (in the
// source's coordinates) cut to the source. `origin` is where the copy starts
// in the source.
struct SourceCopy {
  std::vector<BYTE> bits;
  SURFOBJ so;
  POINTL origin{0, 0};
};

std::shared_ptr<SourceCopy> CopySource(const SURFOBJ* src, RECTL wanted) {
  if (wanted.left > wanted.right) std::swap(wanted.left, wanted.right);
  if (wanted.top > wanted.bottom) std::swap(wanted.top, wanted.bottom);
  RECTL r{std::max<LONG>(wanted.left, 0), std::max<LONG>(wanted.top, 0), std::min(wanted.right, src->sizlBitmap.cx),
          std::min(wanted.bottom, src->sizlBitmap.cy)};
  auto copy = std::make_shared<SourceCopy>();
  std::memset(&copy->so, 0, sizeof copy->so);
  const LONG w = std::max<LONG>(0, r.right - r.left), h = std::max<LONG>(0, r.bottom - r.top);
  const LONG bytes = SourcePixelBytes(src);
  const size_t rowBytes = static_cast<size_t>(w) * bytes;
  copy->bits.resize(std::max<size_t>(1, rowBytes * h));
  for (LONG y = 0; y < h; ++y) {
    const BYTE* from = static_cast<const BYTE*>(src->pvScan0) + static_cast<ptrdiff_t>(r.top + y) * src->lDelta +
                       static_cast<ptrdiff_t>(r.left) * bytes;
    std::memcpy(copy->bits.data() + rowBytes * y, from, rowBytes);
  }
  copy->origin = POINTL{w && h ? r.left : 0, w && h ? r.top : 0};
  copy->so.iBitmapFormat = src->iBitmapFormat;
  copy->so.sizlBitmap = SIZEL{w, h};
  copy->so.pvBits = copy->so.pvScan0 = copy->bits.data();
  copy->so.lDelta = static_cast<LONG>(rowBytes);
  copy->so.cjBits = static_cast<ULONG>(copy->bits.size());
  copy->so.iType = STYPE_BITMAP;
  copy->so.fjBitmap = BMF_TOPDOWN;
  return copy;
}

// The source rectangle of a stretch or blend, in the copy's coordinates.
RECTL InCopy(RECTL source, const SourceCopy& copy) {
  source.left -= copy.origin.x;
  source.right -= copy.origin.x;
  source.top -= copy.origin.y;
  source.bottom -= copy.origin.y;
  return source;
}

// The area of a call that may draw anywhere.
constexpr LONG kAnywhere = std::numeric_limits<LONG>::max() / 2;
constexpr RECTL kWholePage{-kAnywhere, -kAnywhere, kAnywhere, kAnywhere};

// A target rectangle (either way round), cut to the clip's bounds where a
// clip narrows it.
RECTL AreaOf(const RECTL& target, const CLIPOBJ* clip) {
  RECTL a{std::min(target.left, target.right), std::min(target.top, target.bottom),
          std::max(target.left, target.right), std::max(target.top, target.bottom)};
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    const RECTL& b = clip->rclBounds;
    a.left = std::max(a.left, std::min(b.left, b.right));
    a.top = std::max(a.top, std::min(b.top, b.bottom));
    a.right = std::min(a.right, std::max(b.left, b.right));
    a.bottom = std::min(a.bottom, std::max(b.top, b.bottom));
  }
  a.right = std::max(a.left, a.right);
  a.bottom = std::max(a.top, a.bottom);
  return a;
}

}  // namespace

BOOL PageJournal::CopyBits(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, POINTL* srcOrigin) {
  Probe probe(format);
  if (!EngCopyBits(&probe.so, src, clip, nullptr, target, srcOrigin)) return FALSE;
  const POINTL origin = srcOrigin ? *srcOrigin : POINTL{0, 0};
  const LONG w = std::abs(target->right - target->left), h = std::abs(target->bottom - target->top);
  auto copy = CopySource(src, RECTL{origin.x, origin.y, origin.x + w, origin.y + h});
  const POINTL from{origin.x - copy->origin.x, origin.y - copy->origin.y};
  calls_.push_back({AreaOf(*target, clip), [copy, from, t = *target, c = Clip(clip)](SURFOBJ* band, RasterPage& page) {
    CLIPOBJ shifted;
    RECTL r = Down(t, page.top);
    POINTL o = from;
    EngCopyBits(band, &copy->so, c.In(page.top, &shifted), nullptr, &r, &o);
  }});
  return TRUE;
}

BOOL PageJournal::BitBlt(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, POINTL* srcOrigin, BRUSHOBJ* brush,
                         ROP4 rop) {
  if ((rop & 0xFFFF) == 0xCCCC) {
    Probe probe(format);
    if (!target || !EngBitBlt(&probe.so, src, nullptr, clip, nullptr, target, srcOrigin, nullptr, brush, nullptr, rop))
      return FALSE;
    return CopyBits(format, src, clip, target, srcOrigin);
  }
  Probe probe(format);
  if (!EngBitBlt(&probe.so, src, nullptr, clip, nullptr, target, srcOrigin, nullptr, brush, nullptr, rop)) return FALSE;
  // The fills read nothing but their brush's colour.
  const ULONG color = brush ? brush->iSolidColor : 0;
  calls_.push_back({AreaOf(*target, clip), [t = *target, c = Clip(clip), color, rop](SURFOBJ* band, RasterPage& page) {
    CLIPOBJ shifted;
    RECTL r = Down(t, page.top);
    BRUSHOBJ b{color, nullptr, 0};
    EngBitBlt(band, nullptr, nullptr, c.In(page.top, &shifted), nullptr, &r, nullptr, nullptr, &b, nullptr, rop);
  }});
  return TRUE;
}

BOOL PageJournal::StretchBlt(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, RECTL* srcRect) {
  Probe probe(format);
  if (!EngStretchBlt(&probe.so, src, nullptr, clip, nullptr, nullptr, nullptr, target, srcRect, nullptr, 0))
    return FALSE;
  const RECTL source = srcRect ? *srcRect : RECTL{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
  auto copy = CopySource(src, source);
  calls_.push_back({AreaOf(*target, clip),
                    [copy, s = InCopy(source, *copy), t = *target, c = Clip(clip)](SURFOBJ* band, RasterPage& page) {
                      CLIPOBJ shifted;
                      RECTL r = Down(t, page.top), from = s;
                      EngStretchBlt(band, &copy->so, nullptr, c.In(page.top, &shifted), nullptr, nullptr, nullptr, &r,
                                    &from, nullptr, 0);
                    }});
  return TRUE;
}

BOOL PageJournal::AlphaBlend(ULONG format, SURFOBJ* src, CLIPOBJ* clip, RECTL* target, RECTL* srcRect,
                             BLENDOBJ* blend) {
  Probe probe(format);
  if (!EngAlphaBlend(&probe.so, src, clip, nullptr, target, srcRect, blend)) return FALSE;
  const RECTL source = srcRect ? *srcRect : RECTL{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
  auto copy = CopySource(src, source);
  auto draw = [copy, s = InCopy(source, *copy), t = *target, c = Clip(clip), b = *blend](SURFOBJ* band,
                                                                                       RasterPage& page) {
    CLIPOBJ shifted;
    RECTL r = Down(t, page.top), from = s;
    BLENDOBJ bo = b;
    EngAlphaBlend(band, &copy->so, c.In(page.top, &shifted), nullptr, &r, &from, &bo);
  };
  calls_.push_back({AreaOf(*target, clip), std::move(draw)});
  return TRUE;
}

BOOL PageJournal::LineTo(ULONG format, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2) {
  Probe probe(format);
  if (!EngLineTo(&probe.so, clip, brush, x1, y1, x2, y2, nullptr, 0x0D0D)) return FALSE;
  // A line one pixel wide, a pixel either side to spare.
  calls_.push_back({RECTL{std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2) + 2, std::max(y1, y2) + 2},
                    [c = Clip(clip), color = brush->iSolidColor, x1, y1, x2, y2](SURFOBJ* band, RasterPage& page) {
                      CLIPOBJ shifted;
                      BRUSHOBJ b{color, nullptr, 0};
                      EngLineTo(band, c.In(page.top, &shifted), &b, x1, y1 - page.top, x2, y2 - page.top, nullptr,
                                0x0D0D);
                    }});
  return TRUE;
}

BOOL PageJournal::Paint(ULONG format, CLIPOBJ* clip, BRUSHOBJ* brush, LONG pageWidth, LONG pageHeight) {
  Probe probe(format);
  if (!EngPaint(&probe.so, clip, brush, nullptr, 0x0D0D)) return FALSE;
  // Without a clip the whole page: the band's own surface is the band.
  CLIPOBJ area;
  std::memset(&area, 0, sizeof area);
  area.iDComplexity = DC_RECT;
  area.rclBounds = clip ? clip->rclBounds : RECTL{0, 0, pageWidth, pageHeight};
  auto draw = [c = Clip(&area), color = brush->iSolidColor](SURFOBJ* band, RasterPage& page) {
    CLIPOBJ shifted;
    BRUSHOBJ b{color, nullptr, 0};
    EngPaint(band, c.In(page.top, &shifted), &b, nullptr, 0x0D0D);
  };
  calls_.push_back({AreaOf(area.rclBounds, nullptr), std::move(draw)});
  return TRUE;
}

void PageJournal::Text(const std::function<void(RasterPage&)>& drawOnRaster, const RECTL* ink) {
  calls_.push_back({ink ? AreaOf(*ink, nullptr) : kWholePage,
                    [drawOnRaster](SURFOBJ*, RasterPage& page) { drawOnRaster(page); }});
}

void PageJournal::DrawBand(SURFOBJ* band, RasterPage& page, std::vector<RECTL>* drawn) const {
  if (drawn) drawn->clear();
  // A call that stays outside the band draws nothing on it.
  const RECTL rows{0, page.top, page.width, page.top + page.height};
  for (const Call& call : calls_) {
    const RECTL& a = call.area;
    if (a.bottom <= rows.top || a.top >= rows.bottom || a.right <= rows.left || a.left >= rows.right ||
        a.top >= a.bottom || a.left >= a.right)
      continue;
    call.draw(band, page);
    if (drawn)
      drawn->push_back(RECTL{std::max(a.left, rows.left), std::max(a.top, rows.top) - page.top,
                             std::min(a.right, rows.right), std::min(a.bottom, rows.bottom) - page.top});
  }
}

}  // namespace platform
