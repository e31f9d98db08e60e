// Engine calls that draw on the core's raster surfaces: 24 bits a pixel,
// blue-green-red, or 8 bits of grey for a monochrome page, rows from the
// top. Sources may also be 32 bits a pixel; colour drawn on a grey surface
// lands as its grey level.
// Only the raster operations a printer path needs are done (source copy,
// pattern copy, blackness and whiteness); others fail so that no page is
// silently drawn wrong.
#include <algorithm>
#include <cstring>

#include "platform/unidrv_host.h"
#include "win32/unidrv.h"

namespace {

constexpr ROP4 kRopSrcCopy = 0xCCCC;
constexpr ROP4 kRopPatCopy = 0xF0F0;
constexpr ROP4 kRopBlackness = 0x0000;
constexpr ROP4 kRopWhiteness = 0xFFFF;

bool Drawable(const SURFOBJ* pso) {
  return pso && pso->pvScan0 && (pso->iBitmapFormat == BMF_24BPP || pso->iBitmapFormat == BMF_32BPP);
}

// A target: a colour surface or a grey page.
bool Target(const SURFOBJ* pso) { return Drawable(pso) || (pso && pso->pvScan0 && pso->iBitmapFormat == BMF_8BPP); }

int PixelBytes(const SURFOBJ* pso) {
  return pso->iBitmapFormat == BMF_32BPP ? 4 : pso->iBitmapFormat == BMF_8BPP ? 1 : 3;
}

// A stretch also resamples 8-bit planes into 8-bit planes, and colour onto
// a grey page.
bool Stretchable(const SURFOBJ* dst, const SURFOBJ* src) {
  if (!dst || !src || !dst->pvScan0 || !src->pvScan0) return false;
  if (src->iBitmapFormat == BMF_8BPP) return dst->iBitmapFormat == BMF_8BPP;
  return Target(dst) && Drawable(src);
}

BYTE* PixelAt(SURFOBJ* pso, LONG x, LONG y) {
  return static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta + x * PixelBytes(pso);
}

// The target rectangle cut to the surface and the clip's bounds.
RECTL Clipped(const SURFOBJ* pso, const CLIPOBJ* pco, RECTL r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min(r.right, pso->sizlBitmap.cx);
  r.bottom = std::min(r.bottom, pso->sizlBitmap.cy);
  if (pco && pco->iDComplexity != DC_TRIVIAL) {
    r.left = std::max(r.left, pco->rclBounds.left);
    r.top = std::max(r.top, pco->rclBounds.top);
    r.right = std::min(r.right, pco->rclBounds.right);
    r.bottom = std::min(r.bottom, pco->rclBounds.bottom);
  }
  return r;
}

// A colour as 0x00RRGGBB-in-COLORREF order (red in the low byte).
void PutColor(SURFOBJ* pso, LONG x, LONG y, ULONG color) {
  BYTE* p = PixelAt(pso, x, y);
  if (pso->iBitmapFormat == BMF_8BPP) {
    *p = platform::GreyLevel(static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16));
    return;
  }
  p[0] = static_cast<BYTE>(color >> 16);  // blue
  p[1] = static_cast<BYTE>(color >> 8);   // green
  p[2] = static_cast<BYTE>(color);        // red
}

// A source pixel (blue-green-red first) onto a target pixel.
void CopyPixel(SURFOBJ* dst, BYTE* d, SURFOBJ* src, const BYTE* s, int bytes) {
  if (dst->iBitmapFormat == BMF_8BPP && src->iBitmapFormat != BMF_8BPP)
    *d = platform::GreyLevel(s[2], s[1], s[0]);
  else
    std::memcpy(d, s, static_cast<size_t>(bytes));
}


bool FillRect(SURFOBJ* pso, CLIPOBJ* pco, const RECTL& target, ULONG color) {
  RECTL r = Clipped(pso, pco, target);
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) PutColor(pso, x, y, color);
  return true;
}

}  // namespace

ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
  return iColor;
}

ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }

BOOL WINAPI EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX) {
  if (!Target(pso) || !pbo || pbo->iSolidColor == 0xFFFFFFFF) return FALSE;
  RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  return FillRect(pso, pco, pco ? pco->rclBounds : all, pbo->iSolidColor);
}

BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                      POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  if (!Target(psoTrg) || !prclTrg) return FALSE;
  switch (rop4 & 0xFFFF) {
    case kRopBlackness: return FillRect(psoTrg, pco, *prclTrg, 0x000000);
    case kRopWhiteness: return FillRect(psoTrg, pco, *prclTrg, 0xFFFFFF);
    case kRopPatCopy:
      if (!pbo || pbo->iSolidColor == 0xFFFFFFFF) return FALSE;
      return FillRect(psoTrg, pco, *prclTrg, pbo->iSolidColor);
    case kRopSrcCopy:
      return EngCopyBits(psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc);
    default:
      return FALSE;
  }
}

BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDest,
                        POINTL* pptlSrc) {
  if (!Target(psoDest) || !Drawable(psoSrc) || !prclDest) return FALSE;
  POINTL origin = pptlSrc ? *pptlSrc : POINTL{0, 0};
  RECTL r = Clipped(psoDest, pco, *prclDest);
  LONG left = std::min(prclDest->left, prclDest->right), top = std::min(prclDest->top, prclDest->bottom);
  for (LONG y = r.top; y < r.bottom; ++y) {
    LONG sy = origin.y + (y - top);
    if (sy < 0 || sy >= psoSrc->sizlBitmap.cy) continue;
    for (LONG x = r.left; x < r.right; ++x) {
      LONG sx = origin.x + (x - left);
      if (sx < 0 || sx >= psoSrc->sizlBitmap.cx) continue;
      CopyPixel(psoDest, PixelAt(psoDest, x, y), psoSrc, PixelAt(psoSrc, sx, sy), 3);
    }
  }
  return TRUE;
}

BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*,
                          POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  if (!Stretchable(psoDest, psoSrc) || !prclDest) return FALSE;
  // Colour bytes of both sides; 32-bit into 32-bit keeps the fourth byte.
  const int bytes = std::min(PixelBytes(psoDest), PixelBytes(psoSrc));
  RECTL src = prclSrc ? *prclSrc : RECTL{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
  LONG dw = prclDest->right - prclDest->left, dh = prclDest->bottom - prclDest->top;
  LONG sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return TRUE;
  RECTL r = Clipped(psoDest, pco, *prclDest);
  // Nearest source pixel of each target pixel's centre; a negative extent
  // mirrors the image.
  for (LONG y = r.top; y < r.bottom; ++y) {
    double fy = (y + 0.5 - prclDest->top) / dh;
    LONG sy = src.top + static_cast<LONG>(fy * sh);
    if (sy < 0 || sy >= psoSrc->sizlBitmap.cy) continue;
    for (LONG x = r.left; x < r.right; ++x) {
      double fx = (x + 0.5 - prclDest->left) / dw;
      LONG sx = src.left + static_cast<LONG>(fx * sw);
      if (sx < 0 || sx >= psoSrc->sizlBitmap.cx) continue;
      CopyPixel(psoDest, PixelAt(psoDest, x, y), psoSrc, PixelAt(psoSrc, sx, sy), bytes);
    }
  }
  return TRUE;
}

BOOL WINAPI EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL*, MIX) {
  if (!Target(pso) || !pbo || pbo->iSolidColor == 0xFFFFFFFF) return FALSE;
  RECTL bounds = Clipped(pso, pco, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
  // Bresenham; the last point is not drawn, as with every line of GDI.
  LONG dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  LONG sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
  LONG x = x1, y = y1;
  while (!(x == x2 && y == y2)) {
    if (x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom)
      PutColor(pso, x, y, pbo->iSolidColor);
    LONG e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return TRUE;
}

BOOL WINAPI EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDest, RECTL* prclSrc,
                          BLENDOBJ* pBlendObj) {
  if (!Target(psoDest) || !Drawable(psoSrc) || !prclDest || !pBlendObj) return FALSE;
  const BLENDFUNCTION& bf = pBlendObj->BlendFunction;
  if (bf.BlendOp != AC_SRC_OVER) return FALSE;
  const bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0;
  if (perPixel && psoSrc->iBitmapFormat != BMF_32BPP) return FALSE;
  RECTL src = prclSrc ? *prclSrc : RECTL{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
  LONG dw = prclDest->right - prclDest->left, dh = prclDest->bottom - prclDest->top;
  LONG sw = src.right - src.left, sh = src.bottom - src.top;
  if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return TRUE;
  const unsigned sca = bf.SourceConstantAlpha;
  const int destBytes = PixelBytes(psoDest);
  RECTL r = Clipped(psoDest, pco, *prclDest);
  auto div255 = [](unsigned v) { return (v + 127) / 255; };
  for (LONG y = r.top; y < r.bottom; ++y) {
    LONG sy = src.top + static_cast<LONG>((y + 0.5 - prclDest->top) / dh * sh);
    if (sy < 0 || sy >= psoSrc->sizlBitmap.cy) continue;
    for (LONG x = r.left; x < r.right; ++x) {
      LONG sx = src.left + static_cast<LONG>((x + 0.5 - prclDest->left) / dw * sw);
      if (sx < 0 || sx >= psoSrc->sizlBitmap.cx) continue;
      const BYTE* s = PixelAt(psoSrc, sx, sy);
      BYTE* d = PixelAt(psoDest, x, y);
      if (destBytes == 1) {
        // A grey page takes the source's grey level, premultiplied with it.
        const unsigned alpha = perPixel ? div255(s[3] * sca) : sca;
        const unsigned grey = platform::GreyLevel(s[2], s[1], s[0]);
        *d = static_cast<BYTE>(perPixel ? std::min(255u, div255(grey * sca) + div255(*d * (255 - alpha)))
                                        : div255(grey * sca + *d * (255 - sca)));
        continue;
      }
      if (perPixel) {
        // Premultiplied source: Dst = Src' + (1 - Src'.alpha) Dst.
        const unsigned alpha = div255(s[3] * sca);
        for (int k = 0; k < 3; ++k) d[k] = static_cast<BYTE>(std::min(255u, div255(s[k] * sca) + div255(d[k] * (255 - alpha))));
        if (destBytes == 4) d[3] = static_cast<BYTE>(std::min(255u, alpha + div255(d[3] * (255 - alpha))));
      } else {
        for (int k = 0; k < 3; ++k) d[k] = static_cast<BYTE>(div255(s[k] * sca + d[k] * (255 - sca)));
      }
    }
  }
  return TRUE;
}
