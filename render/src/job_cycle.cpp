// The document and page cycle of the render plug-in.
#include "render/job_cycle.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "render/hooks.h"
#include "render/page_frame.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

std::mutex gUnitsLock;
std::map<const RenderPDEV*, uint16_t>& UnitsTable() {
  static std::map<const RenderPDEV*, uint16_t> table;
  return table;
}

template <typename Fn>
Fn CoreEntry(RenderPDEV* pdev, int index) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pdev->unidrvEntry[index]));
}

PDEVOBJ DevObjOf(SURFOBJ* surface) { return reinterpret_cast<PDEVOBJ>(surface->dhpdev); }

// 2 for a RAW job, 1 for any other data type, 0 when the job cannot be read.
DWORD ReadJobDataType(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 2, nullptr, 0, &needed);
  if (needed == 0) return 0;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed)) return 0;
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  return info->pDatatype && lstrcmpiW(info->pDatatype, u"RAW") == 0 ? 2 : 1;
}

std::mutex gDropLock;
std::map<const RenderPDEV*, bool>& DropTable() {
  static std::map<const RenderPDEV*, bool> table;
  return table;
}

void SetDropCorePageImage(const RenderPDEV* pdev, bool on) {
  std::lock_guard<std::mutex> lock(gDropLock);
  if (on) DropTable()[pdev] = true;
  else DropTable().erase(pdev);
}

}  // namespace

bool TakeCorePageImage(const RenderPDEV* pdev, const void* data, DWORD size) {
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::lock_guard<std::mutex> lock(gDropLock);
  auto it = DropTable().find(pdev);
  if (it == DropTable().end() || !it->second || !data || size < sizeof kPng ||
      std::memcmp(data, kPng, sizeof kPng) != 0)
    return false;
  it->second = false;  // one picture a page
  return true;
}

void RememberSessionUnits(const RenderPDEV* pdev, uint16_t units) {
  std::lock_guard<std::mutex> lock(gUnitsLock);
  UnitsTable()[pdev] = units;
}

uint16_t SessionUnits(const RenderPDEV* pdev) {
  std::lock_guard<std::mutex> lock(gUnitsLock);
  auto it = UnitsTable().find(pdev);
  return it == UnitsTable().end() ? 600 : it->second;
}

void ForgetSessionUnits(const RenderPDEV* pdev) {
  std::lock_guard<std::mutex> lock(gUnitsLock);
  UnitsTable().erase(pdev);
}

BOOL RenderStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  if (!devobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto forward = CoreEntry<PFN_DrvStartDoc>(pdev, kHookStartDoc);
  if (!pdev->settings) return forward ? forward(surface, documentName, jobId) : FALSE;
  if (jobId) pdev->jobId = jobId;
  if (documentName) {
    size_t i = 0;
    for (; i < 255 && documentName[i]; ++i) pdev->documentName[i] = documentName[i];
    pdev->documentName[i] = 0;
  }
  if (pdev->jobDataType == 0 && devobj->hPrinter && pdev->jobId)
    pdev->jobDataType = ReadJobDataType(devobj->hPrinter, pdev->jobId);
  pdev->pageCount = 0;
  return forward ? forward(surface, documentName, jobId) : FALSE;
}

BOOL RenderStartPage(SURFOBJ* surface) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  auto forward = CoreEntry<PFN_DrvStartPage>(pdev, kHookStartPage);
  if (!pdev->settings) return forward ? forward(surface) : FALSE;
  pdev->plgBltActive = FALSE;
  pdev->copyBitsInPlgBlt = FALSE;
  if (pdev->suppressOutput || !pdev->preAnalysis) ++pdev->pageCount;
  if (pdev->suppressOutput) return FALSE;
  // The core sends the page set-up commands, BeginPage among them.
  BOOL ok = forward ? forward(surface) : FALSE;
  if (pdev->speedMech && pdev->singleSided) WritePageVendorUnique(pdev, devobj);
  WritePageOrigin(devobj);
  return ok;
}

uint16_t RenderPageCopies(PDEVOBJ pdevobj, RenderPDEV* pdev) {
  const DEVMODEW* dm = pdevobj->pPublicDM;
  std::string replex;
  const bool known = ReadDriverOption(pdevobj, "DeviceIsReplex", &replex);
  auto standardCopies = [&]() -> uint16_t {
    DWORD copies = 1, needed = 0;
    if (!GetCopyCount(pdevobj, &copies, &needed) || copies < 1) return 1;
    return static_cast<uint16_t>(copies > 0xFFFF ? 0xFFFF : copies);
  };
  uint16_t c = 1;
  if (!known || lstrcmpiA(replex.c_str(), "INSTALLED") == 0)
    c = dm && dm->dmCollate == DMCOLLATE_TRUE ? 1 : standardCopies();
  else if (lstrcmpiA(replex.c_str(), "NOTINSTALLED") == 0)
    c = standardCopies();
  (void)pdev;
  return c;
}

BOOL RenderSendPage(SURFOBJ* surface) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  PDEVOBJ devobj = DevObjOf(surface);
  auto forward = CoreEntry<PFN_DrvSendPage>(pdev, kHookSendPage);
  if (!devobj->pPublicDM) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  if (!pdev->settings) return forward ? forward(surface) : FALSE;
  if (pdev->suppressOutput && pdev->commandStore) {
    pdev->suppressOutput = FALSE;
    return FALSE;
  }
  const uint16_t copies = RenderPageCopies(devobj, pdev);
  LONG dpi = 0;
  DWORD needed = 0;
  if (!devobj->pDrvProcs || !devobj->pDrvProcs->DrvGetStandardVariable ||
      !devobj->pDrvProcs->DrvGetStandardVariable(devobj, SVI_GRAPHICSXRES, &dpi, sizeof dpi, &needed) || dpi <= 0)
    dpi = 600;
  bool ok = WritePageRaster(devobj, surface, dpi, SessionUnits(pdev));
  // The core ends the page (its page-finish commands); its picture of the
  // raster is left out, since the raster has gone out as the page's image.
  if (forward) {
    SetDropCorePageImage(pdev, true);
    if (!forward(surface)) ok = false;
    SetDropCorePageImage(pdev, false);
  }
  WritePageEnd(devobj, copies);
  if (pdev->preAnalysis && pdev->commandStore) pdev->suppressOutput = TRUE;
  return ok ? TRUE : FALSE;
}

BOOL RenderEndDoc(SURFOBJ* surface, ULONG flags) {
  RenderPDEV* pdev = RenderPdevFromSurface(surface);
  if (!pdev) return FALSE;
  auto forward = CoreEntry<PFN_DrvEndDoc>(pdev, kHookEndDoc);
  BOOL ok = forward ? forward(surface, flags) : FALSE;
  ForgetSessionUnits(pdev);
  return ok;
}
