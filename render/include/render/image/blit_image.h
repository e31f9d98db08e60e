// The image path of the blit hooks: per image, whether the plug-in writes it
// into the page stream itself or leaves it to the render core (possibly with
// a replaced source), with decoding, classification, enhancement, colour
// conversion, downsampling and gray conversion on the way.
#pragma once

#include "render/image/huelight.h"
#include "render/job/render_pdev.h"
#include "win32/unidrv.h"

// 1: the hook calls the core's own drawing (with the caller's source and
// rectangle); 0: the image is done.
int ProcessBlitImage(PDEVOBJ pdevobj, RenderPDEV* pdev, SURFOBJ** source, SURFOBJ** mask, CLIPOBJ* clip,
                     XLATEOBJ* xlate, POINTL* brushOrigin, RECTL* targetRect, RECTL* sourceRect, BRUSHOBJ* brush,
                     ROP4 rop4);

// Reads the image feature flags of the PDEV from its settings (once a PDEV).
void InitHuelightSettings(RenderPDEV* pdev, PDEVOBJ pdevobj, int mode);

int ClassifyBlitImage(const SURFOBJ* image);
// A 24-bit copy of a 16- or 256-colour palette image; 1 on success.
int ExpandPaletteImage(const SURFOBJ* source, XLATEOBJ* xlate, SURFOBJ** result);
void ApplyTestTint(CHuelightImage* huelight, SURFOBJ* image, ULONG sourceFormat, DWORD flags, int testMode);
