// Hooks that hand the call to the render core's own entry point.
#include "render/job/hooks.h"

#include "render/image/blit_image.h"
#include "render/job/escapes.h"
#include "render/job/job_cycle.h"
#include "render/image/huelight.h"
#include "render/image/image_decode.h"

namespace {

// The core's own entry for hook `index`, typed; null when the core offered
// none or the surface belongs to no PDEV of ours.
template <typename Fn>
Fn Entry(SURFOBJ* surface, int index) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return nullptr;
  // Through the generic function type: the table stores every entry untyped.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pdev->unidrvEntry[index]));
}

// The image path of a blit: 1 when the core must draw it, 0 when it is done.
// Without the job's settings every blit is the core's; while output is
// suppressed nothing is drawn.
int ImagePath(SURFOBJ* dst, SURFOBJ** src, SURFOBJ** mask, CLIPOBJ* clip, XLATEOBJ* xlate, POINTL* brushOrg,
              RECTL* target, RECTL* sourceRect, BRUSHOBJ* brush, ROP4 rop) {
  RenderPDEV* pdev = RenderPdevFromSurface(dst);
  if (!pdev) return 1;
  if (!pdev->settings) return pdev->suppressOutput ? 0 : 1;
  CHuelightImage* hl = HuelightImageOf(pdev);
  if (!hl) return 1;
  hl->SetBlitSurfaces(src ? *src : nullptr, mask ? *mask : nullptr);
  int r = 1;
  try {
    r = ProcessBlitImage(reinterpret_cast<PDEVOBJ>(dst->dhpdev), pdev, src, mask, clip, xlate, brushOrg, target,
                         sourceRect, brush, rop);
  } catch (...) {
    r = 1;  // a failure anywhere on the image path leaves the blit to the core
  }
  if (hl->surfaces) hl->surfaces->ReleaseSurfaces();
  return r;
}

// The source rectangle of a blit without one of its own.
RECTL SourceRectOf(const RECTL* target, const POINTL* point) {
  const LONG w = target ? target->right - target->left : 0, h = target ? target->bottom - target->top : 0;
  if (point) return RECTL{point->x, point->y, point->x + w, point->y + h};
  return RECTL{0, 0, w, h};
}

BOOL HookCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* point) {
  SURFOBJ* device = RenderPdevFromSurface(dst) ? dst : src;
  auto fn = Entry<PFN_DrvCopyBits>(device, kHookCopyBits);
  if (device == dst && rect && src) {
    RenderPDEV* pdev = RenderPdevFromSurface(dst);
    if (pdev->plgBltActive) pdev->copyBitsInPlgBlt = TRUE;
    RECTL sourceRect = SourceRectOf(rect, point);
    if ((src->iBitmapFormat == BMF_JPEG || src->iBitmapFormat == BMF_PNG) && rect->top >= dst->sizlBitmap.cy / 2) {
      // The lower part of a stream drawn in two halves: its rows end at the
      // image's last row.
      const LONG shift = src->sizlBitmap.cy - sourceRect.bottom;
      sourceRect.top += shift;
      sourceRect.bottom += shift;
    }
    SURFOBJ* source = src;
    if (!ImagePath(dst, &source, nullptr, clip, xlate, nullptr, rect, &sourceRect, nullptr, 0xCC)) return TRUE;
  }
  return fn ? fn(dst, src, clip, xlate, rect, point) : FALSE;
}

BOOL HookBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* srcPt,
                POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushOrg, ROP4 rop) {
  auto fn = Entry<PFN_DrvBitBlt>(dst, kHookBitBlt);
  if (rect && src) {
    RECTL sourceRect = SourceRectOf(rect, srcPt);
    SURFOBJ* source = src;
    SURFOBJ* m = mask;
    if (!ImagePath(dst, &source, &m, clip, xlate, brushOrg, rect, &sourceRect, brush, rop)) return TRUE;
  }
  return fn ? fn(dst, src, mask, clip, xlate, rect, srcPt, maskPt, brush, brushOrg, rop) : FALSE;
}

BOOL HookStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                    POINTL* htOrg, RECTL* dstRect, RECTL* srcRect, POINTL* maskPt, ULONG mode) {
  auto fn = Entry<PFN_DrvStretchBlt>(dst, kHookStretchBlt);
  if (dstRect && src) {
    RECTL sourceRect = srcRect ? *srcRect : SourceRectOf(dstRect, nullptr);
    SURFOBJ* source = src;
    SURFOBJ* m = mask;
    if (!ImagePath(dst, &source, &m, clip, xlate, htOrg, dstRect, &sourceRect, nullptr, 0xCCCC)) return TRUE;
  }
  return fn ? fn(dst, src, mask, clip, xlate, ca, htOrg, dstRect, srcRect, maskPt, mode) : FALSE;
}

BOOL HookStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT* ca, POINTL* htOrg, RECTL* dstRect, RECTL* srcRect, POINTL* maskPt, ULONG mode,
                       BRUSHOBJ* brush, ROP4 rop) {
  auto fn = Entry<PFN_DrvStretchBltROP>(dst, kHookStretchBltROP);
  if (dstRect && src) {
    RECTL sourceRect = srcRect ? *srcRect : SourceRectOf(dstRect, nullptr);
    SURFOBJ* source = src;
    SURFOBJ* m = mask;
    if (!ImagePath(dst, &source, &m, clip, xlate, htOrg, dstRect, &sourceRect, brush, rop)) return TRUE;
  }
  return fn ? fn(dst, src, mask, clip, xlate, ca, htOrg, dstRect, srcRect, maskPt, mode, brush, rop) : FALSE;
}

BOOL HookTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                        ULONG transColor, ULONG reserved) {
  auto fn = Entry<PFN_DrvTransparentBlt>(dst, kHookTransparentBlt);
  return fn ? fn(dst, src, clip, xlate, dstRect, srcRect, transColor, reserved) : FALSE;
}

BOOL HookAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                    BLENDOBJ* blend) {
  auto fn = Entry<PFN_DrvAlphaBlend>(dst, kHookAlphaBlend);
  return fn ? fn(dst, src, clip, xlate, dstRect, srcRect, blend) : FALSE;
}

BOOL HookGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count, PVOID mesh,
                      ULONG meshCount, RECTL* bounds, POINTL* ditherOrg, ULONG mode) {
  auto fn = Entry<PFN_DrvGradientFill>(dst, kHookGradientFill);
  return fn ? fn(dst, clip, xlate, vertices, count, mesh, meshCount, bounds, ditherOrg, mode) : FALSE;
}

BOOL HookTextOut(SURFOBJ* dst, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
  auto fn = Entry<PFN_DrvTextOut>(dst, kHookTextOut);
  return fn ? fn(dst, str, font, clip, extra, opaque, fore, back, org, mix) : FALSE;
}

BOOL HookStartPage(SURFOBJ* surface) { return RenderStartPage(surface); }

BOOL HookSendPage(SURFOBJ* surface) { return RenderSendPage(surface); }

ULONG HookEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  return RenderEscape(surface, escape, inSize, in, outSize, out);
}

BOOL HookStartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId) { return RenderStartDoc(surface, docName, jobId); }

BOOL HookEndDoc(SURFOBJ* surface, ULONG flags) { return RenderEndDoc(surface, flags); }

BOOL HookNextBand(SURFOBJ* surface, POINTL* point) {
  auto fn = Entry<PFN_DrvNextBand>(surface, kHookNextBand);
  return fn ? fn(surface, point) : FALSE;
}

BOOL HookStartBanding(SURFOBJ* surface, POINTL* point) {
  auto fn = Entry<PFN_DrvStartBanding>(surface, kHookStartBanding);
  return fn ? fn(surface, point) : FALSE;
}

BOOL HookPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                POINTL* brushOrg, POINTFIX* points, RECTL* srcRect, POINTL* maskPt, ULONG mode) {
  auto fn = Entry<PFN_DrvPlgBlt>(dst, kHookPlgBlt);
  RenderPDEV* pdev = RenderPdevFromSurface(dst);
  if (pdev) {
    pdev->copyBitsInPlgBlt = FALSE;
    pdev->plgBltActive = TRUE;
  }
  BOOL ok = fn ? fn(dst, src, mask, clip, xlate, ca, brushOrg, points, srcRect, maskPt, mode) : FALSE;
  if (pdev) {
    pdev->plgBltActive = FALSE;
    pdev->copyBitsInPlgBlt = FALSE;
  }
  return ok;
}

BOOL HookLineTo(SURFOBJ* dst, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
                MIX mix) {
  auto fn = Entry<PFN_DrvLineTo>(dst, kHookLineTo);
  return fn ? fn(dst, clip, brush, x1, y1, x2, y2, bounds, mix) : FALSE;
}

BOOL HookStrokePath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* org,
                    LINEATTRS* line, MIX mix) {
  auto fn = Entry<PFN_DrvStrokePath>(dst, kHookStrokePath);
  return fn ? fn(dst, path, clip, xform, brush, org, line, mix) : FALSE;
}

BOOL HookFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix, ULONG options) {
  auto fn = Entry<PFN_DrvFillPath>(dst, kHookFillPath);
  return fn ? fn(dst, path, clip, brush, org, mix, options) : FALSE;
}

BOOL HookStrokeAndFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                           LINEATTRS* line, BRUSHOBJ* fill, POINTL* org, MIX mix, ULONG options) {
  auto fn = Entry<PFN_DrvStrokeAndFillPath>(dst, kHookStrokeAndFillPath);
  return fn ? fn(dst, path, clip, xform, stroke, line, fill, org, mix, options) : FALSE;
}

BOOL HookQueryDeviceSupport(SURFOBJ* surface, XLATEOBJ* xlate, XFORMOBJ* xform, ULONG type, ULONG inSize, PVOID in,
                            ULONG outSize, PVOID out) {
  // The device takes JPEG and PNG streams that the libraries can read.
  if (type == QDS_CHECKJPEGFORMAT) return ProbeJpegSafe(in, inSize) ? TRUE : FALSE;
  if (type == QDS_CHECKPNGFORMAT) return ProbePng(in, inSize, 1) ? TRUE : FALSE;
  auto fn = Entry<PFN_DrvQueryDeviceSupport>(surface, kHookQueryDeviceSupport);
  return fn ? fn(surface, xlate, xform, type, inSize, in, outSize, out) : FALSE;
}

BOOL HookPaint(SURFOBJ* dst, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix) {
  auto fn = Entry<PFN_DrvPaint>(dst, kHookPaint);
  return fn ? fn(dst, clip, brush, org, mix) : FALSE;
}

BOOL HookRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                      ULONG hatch) {
  auto fn = Entry<PFN_DrvRealizeBrush>(target, kHookRealizeBrush);
  RenderPDEV* pdev = RenderPdevFromSurface(target);
  // Uniform 16 x 16 patterns print smoother re-dithered.
  if (pdev && pdev->huelight && brush && brush->iSolidColor == 0xFFFFFFFF && pattern && pattern->pvBits &&
      pattern->cjBits && pattern->sizlBitmap.cx == 16 && pattern->sizlBitmap.cy == 16)
    RetexturePattern(pattern);
  return fn ? fn(brush, target, pattern, mask, xlate, hatch) : FALSE;
}

template <typename Fn>
PFN Pfn(Fn fn) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

const DRVFN kTable[kRenderHookCount] = {
    {kRenderHookIndex[kHookCopyBits], Pfn(HookCopyBits)},
    {kRenderHookIndex[kHookBitBlt], Pfn(HookBitBlt)},
    {kRenderHookIndex[kHookStretchBlt], Pfn(HookStretchBlt)},
    {kRenderHookIndex[kHookStretchBltROP], Pfn(HookStretchBltROP)},
    {kRenderHookIndex[kHookTransparentBlt], Pfn(HookTransparentBlt)},
    {kRenderHookIndex[kHookAlphaBlend], Pfn(HookAlphaBlend)},
    {kRenderHookIndex[kHookGradientFill], Pfn(HookGradientFill)},
    {kRenderHookIndex[kHookTextOut], Pfn(HookTextOut)},
    {kRenderHookIndex[kHookStartPage], Pfn(HookStartPage)},
    {kRenderHookIndex[kHookSendPage], Pfn(HookSendPage)},
    {kRenderHookIndex[kHookEscape], Pfn(HookEscape)},
    {kRenderHookIndex[kHookStartDoc], Pfn(HookStartDoc)},
    {kRenderHookIndex[kHookEndDoc], Pfn(HookEndDoc)},
    {kRenderHookIndex[kHookNextBand], Pfn(HookNextBand)},
    {kRenderHookIndex[kHookStartBanding], Pfn(HookStartBanding)},
    {kRenderHookIndex[kHookPlgBlt], Pfn(HookPlgBlt)},
    {kRenderHookIndex[kHookLineTo], Pfn(HookLineTo)},
    {kRenderHookIndex[kHookStrokePath], Pfn(HookStrokePath)},
    {kRenderHookIndex[kHookFillPath], Pfn(HookFillPath)},
    {kRenderHookIndex[kHookStrokeAndFillPath], Pfn(HookStrokeAndFillPath)},
    {kRenderHookIndex[kHookQueryDeviceSupport], Pfn(HookQueryDeviceSupport)},
    {kRenderHookIndex[kHookPaint], Pfn(HookPaint)},
    {kRenderHookIndex[kHookRealizeBrush], Pfn(HookRealizeBrush)},
};

}  // namespace

const DRVFN* RenderHookTable() { return kTable; }

RenderPDEV* RenderPdevFromSurface(SURFOBJ* surface) {
  if (!surface || !surface->dhpdev) return nullptr;
  auto* devobj = reinterpret_cast<PDEVOBJ>(surface->dhpdev);
  auto* pdev = static_cast<RenderPDEV*>(devobj->pdevOEM);
  if (!pdev || pdev->signature != kRenderPdevSignature) return nullptr;
  return pdev;
}
