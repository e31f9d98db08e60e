// What the render plug-in does around the render core's document and page
// calls: the job's identity and data type at the document start, the page
// count and the page-start frame, the page's raster and its end with the
// page copies, and the job's end.
#pragma once

#include <cstdint>

#include "render/render_pdev.h"
#include "win32/unidrv.h"

BOOL RenderStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL RenderStartPage(SURFOBJ* surface);
BOOL RenderSendPage(SURFOBJ* surface);
BOOL RenderEndDoc(SURFOBJ* surface, ULONG flags);

// A new capture file for the job in the user's temporary folder ("JX_"):
// every byte the plug-in sends is then also kept there.
void CreateCaptureFile(RenderPDEV* pdev);
// Sends a captured job's PDL part again: the language exit, then everything
// from its first "@PJL ENTER LANGUAGE=" on; then the capture ends and its
// file is deleted.
void ReplayCapturedJob(HANDLE printer, RenderPDEV* pdev);

// The page copies the device makes for each page.
uint16_t RenderPageCopies(PDEVOBJ pdevobj, RenderPDEV* pdev);

// While the core ends a page whose raster the plug-in has already sent, the
// core's own page image (a PNG picture of the raster) is not part of the
// job: true when `data` is that image and is to be dropped. The core's
// page-finish commands still pass.
bool TakeCorePageImage(const RenderPDEV* pdev, const void* data, DWORD size);

// The units per inch of the job's PCL XL session, kept for its PDEV from the
// session start to the end of the document.
void RememberSessionUnits(const RenderPDEV* pdev, uint16_t units);
uint16_t SessionUnits(const RenderPDEV* pdev);
void ForgetSessionUnits(const RenderPDEV* pdev);
