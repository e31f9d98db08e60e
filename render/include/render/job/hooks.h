// The DDI hooks the render plug-in hands to the render core. Each one finds
// the job's PDEV through the surface's device object; the core's own entry,
// kept in the PDEV, does the drawing wherever the plug-in adds nothing.
#pragma once

#include "render/job/render_pdev.h"
#include "win32/unidrv.h"

// The 23 {DDI index, hook} pairs in the order of kRenderHookIndex.
const DRVFN* RenderHookTable();

// The PDEV of a surface of a printer device, or null.
RenderPDEV* RenderPdevFromSurface(SURFOBJ* surface);
