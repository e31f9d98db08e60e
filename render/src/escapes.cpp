// Escapes of the render plug-in.
#include "render/escapes.h"

#include <cstring>

#include "render/hooks.h"
#include "render/pclxl_writer.h"
#include "render/page_frame.h"
#include "win32/gdi.h"

namespace {

DWORD Get32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

ULONG Forward(RenderPDEV* pdev, SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  auto fn = reinterpret_cast<PFN_DrvEscape>(reinterpret_cast<void (*)()>(pdev->unidrvEntry[kHookEscape]));
  return fn ? fn(surface, code, inSize, in, outSize, out) : 0;
}

DWORD SpoolWrite(void* context, const void* data, DWORD size) {
  return WriteSpoolBytes(static_cast<PDEVOBJ>(context), data, size);
}

ULONG PassThrough(PDEVOBJ devobj, ULONG inSize, const BYTE* in) {
  if (!in || inSize == 0) return 1;
  if (inSize < 2) return 0;
  PclXlWriter* w = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
  if (!w) return 0;
  PclXlWriter::SetDeviceContext(w, devobj, &SpoolWrite);
  PclXlWriter::PutOperator(w, PclXlOp::PassThrough);
  PclXlWriter::PutEmbeddedData(w, in + 2, inSize - 2);
  PclXlWriter::Flush(w);
  const bool ok = w->errorCode == 0;
  PclXlWriter::Close(w);
  return ok ? 1 : 0;
}

void FillWatermarkBlock(RenderPDEV* pdev, BYTE* b) {
  const BYTE* s = pdev->settings;
  // The image path, always ended within its 256 characters.
  std::memcpy(b, s + 2348, 510);
  b[510] = b[511] = 0;
  Put32(b + 512, Get32(s + 2868));
  Put32(b + 516, Get32(s + 2872));
  Put32(b + 520, Get32(s + 2880));
  Put32(b + 524, Get32(s + 2876));
  const DWORD pagesPerSheet = 1;
  Put32(b + 528, pagesPerSheet);
  Put32(b + 532, Get32(s + 2344));
  Put32(b + 536, Get32(s + 2920));
  Put32(b + 540, Get32(s + 16) == 1 || Get32(s + 184) == 1 ? 1 : 0);
  for (int i = 0; i < 4; ++i) Put32(b + 544 + 4 * i, pdev->wmSheetState[i]);
  Put32(b + 564, pdev->wmSheetState[5]);
  Put32(b + 576, Get32(s + 2924));
  Put32(b + 580, Get32(s + 2904));
  Put32(b + 584, Get32(s + 2896));
  Put32(b + 588, pdev->wmSheetState[11]);
  Put32(b + 596, pdev->wmFlag);
  for (DWORD i = 0; i < pagesPerSheet && i < 16; ++i) {
    BYTE* p = b + 604 + 28 * i;
    const RenderSubPage& sp = pdev->subPages[i];
    Put32(p, sp.pageNumber);
    for (int k = 0; k < 4; ++k) Put32(p + 4 + 4 * k, sp.area[k]);
    Put16(p + 20, sp.inUse);
  }
}

void RestoreWatermarkBlock(RenderPDEV* pdev, const BYTE* b) {
  for (int i = 0; i < 4; ++i) pdev->wmSheetState[i] = Get32(b + 544 + 4 * i);
  pdev->wmSheetState[5] = Get32(b + 564);
  pdev->wmSheetState[8] = Get32(b + 576);
  pdev->wmSheetState[9] = Get32(b + 580);
  pdev->wmSheetState[10] = Get32(b + 584);
  pdev->wmSheetState[11] = Get32(b + 588);
  pdev->wmFlag = Get32(b + 596);
  for (int i = 0; i < 16; ++i) {
    const BYTE* p = b + 604 + 28 * i;
    // The block holds room for the sub-pages that fit before its end.
    if (604 + 28 * (i + 1) > static_cast<int>(kImageWatermarkBlockSize)) break;
    RenderSubPage& sp = pdev->subPages[i];
    sp.pageNumber = Get32(p);
    for (int k = 0; k < 4; ++k) sp.area[k] = Get32(p + 4 + 4 * k);
    sp.inUse = Get16(p + 20);
  }
}

}  // namespace

ULONG RenderEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID inPtr, ULONG outSize, PVOID outPtr) {
  if (!surface) return 0;
  if (!surface->dhpdev) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return 0;
  PDEVOBJ devobj = reinterpret_cast<PDEVOBJ>(surface->dhpdev);
  auto* in = static_cast<BYTE*>(inPtr);
  auto* out = static_cast<BYTE*>(outPtr);
  if (!in) inSize = 0;
  if (!out) outSize = 0;

  switch (code) {
    case QUERYESCSUPPORT: {
      if (inSize < sizeof(DWORD)) return 1;
      const DWORD asked = Get32(in);
      if (pdev->pclXlPassThrough) {
        if (asked == PASSTHROUGH || asked == GETTECHNOLOGY) return 1;
      } else if (asked == PASSTHROUGH) {
        return 0;
      }
      return Forward(pdev, surface, code, inSize, inPtr, outSize, outPtr);
    }
    case PASSTHROUGH:
      // Without pass-through the application's bytes have no place in the
      // PCL XL stream and are dropped.
      return pdev->pclXlPassThrough ? PassThrough(devobj, inSize, in) : 1;
    case GETTECHNOLOGY: {
      static const char kText[] = "PCL XL";
      if (!out || outSize <= sizeof kText - 1) return 0;
      std::memcpy(out, kText, sizeof kText);
      return 1;
    }
    default:
      break;
  }

  if (!pdev->settings) return Forward(pdev, surface, code, inSize, inPtr, outSize, outPtr);
  BYTE* s = pdev->settings;
  switch (code) {
    case JX_ESC_GET_PAGE_GEOMETRY: {
      if (outSize < 24) return 0;
      const LONG v[6] = {pdev->printableWidth, pdev->printableHeight, pdev->marginX,
                         pdev->marginY,        pdev->physOffsetX,     pdev->physOffsetY};
      for (int i = 0; i < 6; ++i) Put32(out + 4 * i, static_cast<DWORD>(v[i]));
      return 1;
    }
    case JX_ESC_MANUAL_DUPLEX:
      if (inSize < 60) return 0;
      pdev->suppressOutput = Get32(in) != 0;
      Put32(s + 2992, Get32(in + 28));
      pdev->multiPage = Get32(in + 52);
      pdev->singleSided = static_cast<BOOL>(Get32(in + 56));
      // The pages of the second pass take their orientation from the first.
      pdev->orientation = static_cast<SHORT>(Get16(in + 32));
      if (Get32(in + 40) != 0) pdev->manualDuplexPass = 0;
      return 1;
    case JX_ESC_SET_IMAGE_WATERMARK:
      if (inSize == kImageWatermarkBlockSize) RestoreWatermarkBlock(pdev, in);
      return 1;
    case JX_ESC_GET_IMAGE_WATERMARK:
      if (inSize == kImageWatermarkBlockSize) FillWatermarkBlock(pdev, in);
      return 1;
    case JX_ESC_PROCESSOR_COPIES:
      Put32(s + 5848, Get32(s + 5848) | 0x20);
      Put16(s + 54, 1);
      Put16(s + 50, 1);
      if (devobj->pPublicDM) devobj->pPublicDM->dmCopies = 1;
      return 1;
    case JX_ESC_SET_COPY_COUNT:
      if (inSize >= 24) pdev->copyCount = Get32(in + 20);
      return 1;
    case JX_ESC_SET_TAB_TEXT:
      if (inSize == kTabTextRecordSize) {
        pdev->tabTextRecord[0] = Get32(in);
        pdev->tabTextRecord[1] = static_cast<DWORD>(Get16(in + 144)) | (static_cast<DWORD>(Get16(in + 146)) << 16);
        pdev->tabTextRecord[2] = Get32(in + 148);
        pdev->tabTextRecord[3] = Get32(in + 152);
        pdev->tabTextRecord[4] = Get32(in + 156);  // the print switch
        pdev->tabTextRecord[5] = Get32(in + 160);
      }
      return 1;
    case JX_ESC_SET_PAGE_VALUE:
      if (inSize == 4) pdev->pageValue = Get32(in);
      return 1;
    default:
      return Forward(pdev, surface, code, inSize, inPtr, outSize, outPtr);
  }
}
