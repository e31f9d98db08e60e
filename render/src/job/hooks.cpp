// Hooks that hand the call to the render core's own entry point.
#include "render/job/hooks.h"

#include "render/image/blit_image.h"
#include "render/job/escapes.h"
#include "render/job/job_cycle.h"
#include "render/image/huelight.h"
#include "render/image/image_decode.h"
#include "render/common/render_settings.h"
#include "render/color/huelight_lib.h"
#include "win32/registry.h"

#include <mutex>
#include <string>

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

// The end of a blit that reached the image path, whether the core drew it
// or not: the path's temporary surfaces and whatever it left in the PDEV
// live until the core is done with them, and no longer.
class BlitScope {
 public:
  explicit BlitScope(SURFOBJ* dst) : pdev_(RenderPdevFromSurface(dst)) {}
  BlitScope(const BlitScope&) = delete;
  BlitScope& operator=(const BlitScope&) = delete;
  ~BlitScope() {
    if (!pdev_) return;
    if (CHuelightImage* hl = HuelightImageOf(pdev_); hl && hl->surfaces) hl->surfaces->ReleaseSurfaces();
    delete pdev_->blitTemp;
    pdev_->blitTemp = nullptr;
  }

 private:
  RenderPDEV* pdev_;
};

// The image path of a blit: 1 when the core must draw it, 0 when it is done.
// Without the job's settings every blit is the core's; while output is
// suppressed nothing is drawn. `*src` holds, on return, the source the core
// is to draw.
int ImagePath(SURFOBJ* dst, SURFOBJ** src, SURFOBJ** mask, CLIPOBJ* clip, XLATEOBJ* xlate, POINTL* brushOrg,
              RECTL* target, RECTL* sourceRect, BRUSHOBJ* brush, ROP4 rop) {
  RenderPDEV* pdev = RenderPdevFromSurface(dst);
  if (!pdev) return 1;
  if (!pdev->settings) return pdev->suppressOutput ? 0 : 1;
  CHuelightImage* hl = HuelightImageOf(pdev);
  if (!hl) return pdev->suppressOutput ? 0 : 1;
  hl->SetBlitSurfaces(src ? *src : nullptr, mask ? *mask : nullptr);
  SURFOBJ* const given = src ? *src : nullptr;
  int r = 1;
  try {
    r = ProcessBlitImage(reinterpret_cast<PDEVOBJ>(dst->dhpdev), pdev, src, mask, clip, xlate, brushOrg, target,
                         sourceRect, brush, rop);
  } catch (...) {
    r = 1;  // a failure anywhere on the image path leaves the blit to the core
    if (src) *src = given;
  }
  return r;
}

// The source the core draws after the image path left it a blit: the one
// the path handed back, as long as the caller's colour translation still
// describes its pixels (the same bitmap format) and, for a blit that does not
// scale, it has the caller's size; otherwise the caller's own.
SURFOBJ* ForwardedSource(SURFOBJ* given, SURFOBJ* left, bool sameSizeOnly) {
  if (!left || left == given || !given) return given;
  if (left->iBitmapFormat != given->iBitmapFormat) return given;
  if (sameSizeOnly && (left->sizlBitmap.cx != given->sizlBitmap.cx || left->sizlBitmap.cy != given->sizlBitmap.cy))
    return given;
  return left;
}

// The source rectangle of a blit without one of its own.
RECTL SourceRectOf(const RECTL* target, const POINTL* point) {
  const LONG w = target ? target->right - target->left : 0, h = target ? target->bottom - target->top : 0;
  if (point) return RECTL{point->x, point->y, point->x + w, point->y + h};
  return RECTL{0, 0, w, h};
}

// The destination of a blit: a missing one is a wrong call; one that is not
// a surface of our PDEVs is refused.
bool BlitTargetOk(SURFOBJ* dst) {
  if (!dst) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return dst->dhpdev != reinterpret_cast<DHPDEV>(-1) && RenderPdevFromSurface(dst) != nullptr;
}

BOOL HookCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* point) {
  // A copy from the page into a bitmap of the application's reads the
  // device surface; it is the core's alone.
  if (dst && src && !RenderPdevFromSurface(dst) && RenderPdevFromSurface(src)) {
    auto fn = Entry<PFN_DrvCopyBits>(src, kHookCopyBits);
    return fn ? fn(dst, src, clip, xlate, rect, point) : FALSE;
  }
  if (!src || !rect) return FALSE;
  if (!BlitTargetOk(dst)) return FALSE;
  auto fn = Entry<PFN_DrvCopyBits>(dst, kHookCopyBits);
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
  BlitScope scope(dst);
  if (!ImagePath(dst, &source, nullptr, clip, xlate, nullptr, rect, &sourceRect, nullptr, 0xCC)) return TRUE;
  return fn ? fn(dst, ForwardedSource(src, source, true), clip, xlate, rect, point) : FALSE;
}

BOOL HookBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* srcPt,
                POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushOrg, ROP4 rop) {
  if (!BlitTargetOk(dst)) return FALSE;
  auto fn = Entry<PFN_DrvBitBlt>(dst, kHookBitBlt);
  SURFOBJ* source = src;
  BlitScope scope(dst);
  if (rect) {
    // A fill without a source goes this way too, so that a suppressed pass
    // paints nothing.
    RECTL sourceRect = SourceRectOf(rect, srcPt);
    SURFOBJ* m = mask;
    if (!ImagePath(dst, &source, &m, clip, xlate, brushOrg, rect, &sourceRect, brush, rop)) return TRUE;
  }
  return fn ? fn(dst, ForwardedSource(src, source, true), mask, clip, xlate, rect, srcPt, maskPt, brush, brushOrg, rop)
            : FALSE;
}

BOOL HookStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                    POINTL* htOrg, RECTL* dstRect, RECTL* srcRect, POINTL* maskPt, ULONG mode) {
  if (!BlitTargetOk(dst)) return FALSE;
  auto fn = Entry<PFN_DrvStretchBlt>(dst, kHookStretchBlt);
  SURFOBJ* source = src;
  BlitScope scope(dst);
  if (dstRect) {
    RECTL sourceRect = srcRect ? *srcRect : SourceRectOf(dstRect, nullptr);
    SURFOBJ* m = mask;
    if (!ImagePath(dst, &source, &m, clip, xlate, htOrg, dstRect, &sourceRect, nullptr, 0xCCCC)) return TRUE;
  }
  return fn ? fn(dst, ForwardedSource(src, source, false), mask, clip, xlate, ca, htOrg, dstRect, srcRect, maskPt,
                 mode)
            : FALSE;
}

BOOL HookStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT* ca, POINTL* htOrg, RECTL* dstRect, RECTL* srcRect, POINTL* maskPt, ULONG mode,
                       BRUSHOBJ* brush, ROP4 rop) {
  if (!BlitTargetOk(dst)) return FALSE;
  auto fn = Entry<PFN_DrvStretchBltROP>(dst, kHookStretchBltROP);
  SURFOBJ* source = src;
  BlitScope scope(dst);
  if (dstRect) {
    RECTL sourceRect = srcRect ? *srcRect : SourceRectOf(dstRect, nullptr);
    SURFOBJ* m = mask;
    if (!ImagePath(dst, &source, &m, clip, xlate, htOrg, dstRect, &sourceRect, brush, rop)) return TRUE;
  }
  return fn ? fn(dst, ForwardedSource(src, source, false), mask, clip, xlate, ca, htOrg, dstRect, srcRect, maskPt,
                 mode, brush, rop)
            : FALSE;
}

// What a hook that only passes its call on does first: FALSE without a PDEV
// of ours, TRUE without drawing while the pass is suppressed; 1 to go on.
enum class Gate { Refuse, Skip, Go };
Gate GateOf(SURFOBJ* surface) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return Gate::Refuse;
  return pdev->suppressOutput ? Gate::Skip : Gate::Go;
}

// Blends and gradients reach the core even in a suppressed pass; without a
// device object the call is wrong, not merely not ours.
bool HasDevObj(SURFOBJ* surface) {
  if (surface && surface->dhpdev) return true;
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

BOOL HookTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                        ULONG transColor, ULONG reserved) {
  if (const Gate g = GateOf(dst); g != Gate::Go) return g == Gate::Skip;
  auto fn = Entry<PFN_DrvTransparentBlt>(dst, kHookTransparentBlt);
  return fn ? fn(dst, src, clip, xlate, dstRect, srcRect, transColor, reserved) : FALSE;
}

BOOL HookAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                    BLENDOBJ* blend) {
  if (!HasDevObj(dst)) return FALSE;
  auto fn = Entry<PFN_DrvAlphaBlend>(dst, kHookAlphaBlend);
  return fn ? fn(dst, src, clip, xlate, dstRect, srcRect, blend) : FALSE;
}

BOOL HookGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count, PVOID mesh,
                      ULONG meshCount, RECTL* bounds, POINTL* ditherOrg, ULONG mode) {
  if (!HasDevObj(dst)) return FALSE;
  auto fn = Entry<PFN_DrvGradientFill>(dst, kHookGradientFill);
  return fn ? fn(dst, clip, xlate, vertices, count, mesh, meshCount, bounds, ditherOrg, mode) : FALSE;
}

BOOL HookTextOut(SURFOBJ* dst, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
  RenderPDEV* pdev = RenderPdevFromSurface(dst);
  if (!pdev) return FALSE;
  auto fn = Entry<PFN_DrvTextOut>(dst, kHookTextOut);
  if (!fn) return FALSE;
  if (!pdev->settings) return fn(dst, str, font, clip, extra, opaque, fore, back, org, mix);
  if (pdev->suppressOutput) return TRUE;
  if (!pdev->textAsBlack || !fore) return fn(dst, str, font, clip, extra, opaque, fore, back, org, mix);
  // Plain text prints black; white text stays white (it is meant to knock
  // out what lies beneath), and text on an opaque box keeps its colour so
  // that it stays readable on its background.
  BRUSHOBJ black = *fore;
  if (pdev->textAsBlack == 1 && !opaque && !extra && black.iSolidColor != 0xFFFFFF) black.iSolidColor = 0;
  return fn(dst, str, font, clip, extra, opaque, &black, back, org, mix);
}

BOOL HookStartPage(SURFOBJ* surface) { return RenderStartPage(surface); }

BOOL HookSendPage(SURFOBJ* surface) { return RenderSendPage(surface); }

ULONG HookEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  return RenderEscape(surface, escape, inSize, in, outSize, out);
}

BOOL HookStartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId) { return RenderStartDoc(surface, docName, jobId); }

BOOL HookEndDoc(SURFOBJ* surface, ULONG flags) { return RenderEndDoc(surface, flags); }

BOOL HookNextBand(SURFOBJ* surface, POINTL* point) { return RenderNextBand(surface, point); }

BOOL HookStartBanding(SURFOBJ* surface, POINTL* point) {
  auto fn = Entry<PFN_DrvStartBanding>(surface, kHookStartBanding);
  return fn ? fn(surface, point) : FALSE;
}

BOOL HookPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* ca,
                POINTL* brushOrg, POINTFIX* points, RECTL* srcRect, POINTL* maskPt, ULONG mode) {
  if (!HasDevObj(dst)) return FALSE;
  if (dst->dhpdev == reinterpret_cast<DHPDEV>(-1)) return FALSE;
  RenderPDEV* pdev = RenderPdevFromSurface(dst);
  if (!pdev) return FALSE;
  if (pdev->suppressOutput) return TRUE;
  auto fn = Entry<PFN_DrvPlgBlt>(dst, kHookPlgBlt);
  pdev->copyBitsInPlgBlt = FALSE;
  pdev->plgBltActive = TRUE;
  BOOL ok = fn ? fn(dst, src, mask, clip, xlate, ca, brushOrg, points, srcRect, maskPt, mode) : FALSE;
  pdev->plgBltActive = FALSE;
  pdev->copyBitsInPlgBlt = FALSE;
  return ok;
}

BOOL HookLineTo(SURFOBJ* dst, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
                MIX mix) {
  if (const Gate g = GateOf(dst); g != Gate::Go) return g == Gate::Skip;
  auto fn = Entry<PFN_DrvLineTo>(dst, kHookLineTo);
  return fn ? fn(dst, clip, brush, x1, y1, x2, y2, bounds, mix) : FALSE;
}

// Whether a stroke goes to the core. A stroke the core does not take is
// answered FALSE, so that GDI widens it into a filled path itself and the
// line prints at the width the application asked for. The model's
// "LineWidthCorrection" option says which strokes the core may draw; it is
// read for every stroke, as the job's options may change between pages.
bool CoreStrokes(SURFOBJ* dst, const LINEATTRS* line) {
  std::string option;
  if (!ReadDriverOption(reinterpret_cast<PDEVOBJ>(dst->dhpdev), "LineWidthCorrection", &option)) return false;
  const ULONG flags = line ? line->fl : 0;
  if (option == "Enabled") return (flags & LA_GEOMETRIC) == 0;
  if (option == "Disabled") return flags != LA_GEOMETRIC;
  return false;
}

BOOL HookStrokePath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL* org,
                    LINEATTRS* line, MIX mix) {
  if (const Gate g = GateOf(dst); g != Gate::Go) return g == Gate::Skip;
  if (!CoreStrokes(dst, line)) return FALSE;
  auto fn = Entry<PFN_DrvStrokePath>(dst, kHookStrokePath);
  return fn ? fn(dst, path, clip, xform, brush, org, line, mix) : FALSE;
}

BOOL HookFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix, ULONG options) {
  if (const Gate g = GateOf(dst); g != Gate::Go) return g == Gate::Skip;
  auto fn = Entry<PFN_DrvFillPath>(dst, kHookFillPath);
  return fn ? fn(dst, path, clip, brush, org, mix, options) : FALSE;
}

BOOL HookStrokeAndFillPath(SURFOBJ* dst, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                           LINEATTRS* line, BRUSHOBJ* fill, POINTL* org, MIX mix, ULONG options) {
  if (const Gate g = GateOf(dst); g != Gate::Go) return g == Gate::Skip;
  if (!CoreStrokes(dst, line)) return FALSE;
  auto fn = Entry<PFN_DrvStrokeAndFillPath>(dst, kHookStrokeAndFillPath);
  return fn ? fn(dst, path, clip, xform, stroke, line, fill, org, mix, options) : FALSE;
}

BOOL HookQueryDeviceSupport(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG type, ULONG inSize, PVOID in, ULONG, PVOID) {
  // The device takes JPEG and PNG streams that the libraries can read; no
  // other question is one the device answers.
  if (type == QDS_CHECKJPEGFORMAT) return ProbeJpegSafe(in, inSize) ? TRUE : FALSE;
  if (type == QDS_CHECKPNGFORMAT) return ProbePng(in, inSize, 1) ? TRUE : FALSE;
  return FALSE;
}

BOOL HookPaint(SURFOBJ* dst, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix) {
  if (const Gate g = GateOf(dst); g != Gate::Go) return g == Gate::Skip;
  auto fn = Entry<PFN_DrvPaint>(dst, kHookPaint);
  return fn ? fn(dst, clip, brush, org, mix) : FALSE;
}

// The administrator's switch that leaves pattern brushes as the application
// made them, read once for the life of the process whether or not the read
// succeeds.
bool PatternProcessingSkipped() {
  static std::once_flag once;
  static bool skipped = false;
  std::call_once(once, [] {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      return;
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, u"SkipRealizeBrushProcess", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
      skipped = value == 1;
    RegCloseKey(key);
  });
  return skipped;
}

BOOL HookRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                      ULONG hatch) {
  RenderPDEV* pdev = RenderPdevFromSurface(target);
  if (!pdev) return FALSE;
  if (pdev->suppressOutput) return TRUE;
  auto fn = Entry<PFN_DrvRealizeBrush>(target, kHookRealizeBrush);
  // Uniform 16 x 16 patterns print smoother re-dithered.
  if (!PatternProcessingSkipped() && pdev->huelight && brush && brush->iSolidColor == 0xFFFFFFFF && pattern &&
      pattern->pvBits && pattern->cjBits && pattern->sizlBitmap.cx == 16 && pattern->sizlBitmap.cy == 16)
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
  if (!surface || !surface->dhpdev || surface->dhpdev == reinterpret_cast<DHPDEV>(-1)) return nullptr;
  auto* devobj = reinterpret_cast<PDEVOBJ>(surface->dhpdev);
  auto* pdev = static_cast<RenderPDEV*>(devobj->pdevOEM);
  if (!pdev || pdev->signature != kRenderPdevSignature) return nullptr;
  return pdev;
}
