// The document and page cycle of the render plug-in.
#include "render/job_cycle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <mutex>
#include <vector>

#include "render/hooks.h"
#include "render/page_frame.h"
#include "win32/files.h"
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

DWORD Settings32(const BYTE* s, size_t off) {
  return static_cast<DWORD>(s[off]) | (static_cast<DWORD>(s[off + 1]) << 8) | (static_cast<DWORD>(s[off + 2]) << 16) |
         (static_cast<DWORD>(s[off + 3]) << 24);
}

constexpr size_t kJobStorageMode = 4064;
constexpr size_t kEncryptAndPrintMode = 4188;
constexpr size_t kOutputFlags = 5848;
constexpr DWORD kOutputCapture = 0x10;
constexpr DWORD kOutputProcessorCopies = 0x20;

std::u16string CapturePathWide(const RenderPDEV* pdev) {
  std::u16string path;
  for (size_t i = 0; i < sizeof pdev->capturePath && pdev->capturePath[i]; ++i)
    path.push_back(static_cast<char16_t>(static_cast<unsigned char>(pdev->capturePath[i])));
  return path;
}

void EndCapture(RenderPDEV* pdev) {
  CloseCapture(pdev);
  if (pdev->capturePath[0]) {
    DeleteFileW(CapturePathWide(pdev).c_str());
    std::memset(pdev->capturePath, 0, sizeof pdev->capturePath);
  }
  pdev->captureEnabled = FALSE;
}

// Sends the captured job `times` more times, straight to the spooler.
void ResendCapture(HANDLE printer, RenderPDEV* pdev, int times) {
  CloseCapture(pdev);
  for (int i = 0; i < times; ++i) {
    FILE* f = _wfopen(CapturePathWide(pdev).c_str(), u"rb");
    if (!f) return;
    BYTE block[4096];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
      DWORD written = 0;
      WritePrinter(printer, block, static_cast<DWORD>(n), &written);
    }
    std::fclose(f);
  }
}

}  // namespace

void CreateCaptureFile(RenderPDEV* pdev) {
  if (!pdev) return;
  WCHAR dir[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, dir);
  if (length == 0 || length >= MAX_PATH) return;
  WCHAR name[MAX_PATH] = {};
  if (GetTempFileNameW(dir, u"JX_", 0, name) == 0) return;
  char narrow[sizeof pdev->capturePath] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, static_cast<int>(sizeof narrow) - 1, nullptr,
                                    nullptr);
  if (n <= 0) {
    DeleteFileW(name);
    return;
  }
  std::memcpy(pdev->capturePath, narrow, sizeof narrow);
  pdev->capturePath[sizeof pdev->capturePath - 1] = '\0';
  pdev->captureEnabled = TRUE;
}

void ReplayCapturedJob(HANDLE printer, RenderPDEV* pdev) {
  if (!pdev) return;
  CloseCapture(pdev);
  static const char kMarker[] = "@PJL ENTER LANGUAGE=";
  constexpr size_t kMarkerLength = sizeof kMarker - 1;
  if (FILE* f = pdev->capturePath[0] ? _wfopen(CapturePathWide(pdev).c_str(), u"rb") : nullptr) {
    // The marker is looked for across block edges too: the few bytes before
    // each block are kept, so a marker split by a read is still found.
    std::vector<BYTE> carry;
    bool found = false;
    BYTE block[4096];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
      DWORD written = 0;
      if (found) {
        WritePrinter(printer, block, static_cast<DWORD>(n), &written);
        continue;
      }
      std::vector<BYTE> window = carry;
      window.insert(window.end(), block, block + n);
      auto at = std::search(window.begin(), window.end(), kMarker, kMarker + kMarkerLength);
      if (at == window.end()) {
        const size_t keep = std::min(window.size(), kMarkerLength - 1);
        carry.assign(window.end() - static_cast<long>(keep), window.end());
        continue;
      }
      found = true;
      static const BYTE kUel[9] = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};
      WritePrinter(printer, const_cast<BYTE*>(kUel), sizeof kUel, &written);
      WritePrinter(printer, &*at, static_cast<DWORD>(window.end() - at), &written);
    }
    std::fclose(f);
  }
  EndCapture(pdev);
}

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

  // Collated copies of a RAW job on a device that cannot collate: the job is
  // kept and sent again once for each further copy.
  const DEVMODEW* dm = devobj->pPublicDM;
  std::string emfKey;
  const bool captureNeeded = !ReadDriverOption(devobj, "EMFSpoolingforPLSwoReplex", &emfKey) &&
                             pdev->jobDataType == 2 && !pdev->isReplex && dm->dmCopies > 1 &&
                             dm->dmCollate == DMCOLLATE_TRUE;
  const DWORD output = Settings32(pdev->settings, kOutputFlags);
  if (captureNeeded) {
    if (!pdev->captureEnabled || pdev->capturePath[0] == '\0') CreateCaptureFile(pdev);
  } else if (!(output & kOutputCapture)) {
    EndCapture(pdev);
  } else if (pdev->capturePath[0] && pdev->jobId && (output & kOutputProcessorCopies)) {
    ReplayCapturedJob(devobj->hPrinter, pdev);
  } else if (!pdev->capturePath[0] && pdev->jobId) {
    CreateCaptureFile(pdev);
  }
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
  // The driver repeats a captured job itself.
  if (pdev->captureEnabled && pdev->settings && Settings32(pdev->settings, kJobStorageMode) == 0 &&
      Settings32(pdev->settings, kEncryptAndPrintMode) == 0)
    c = 1;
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
  PDEVOBJ devobj = DevObjOf(surface);
  if (pdev->captureEnabled && pdev->settings && !(Settings32(pdev->settings, kOutputFlags) & kOutputProcessorCopies)) {
    const DEVMODEW* dm = devobj->pPublicDM;
    // A cancelled job sends no further copies.
    if (ok && !(flags & ED_ABORTDOC) && dm && dm->dmCopies > 1 && devobj->hPrinter)
      ResendCapture(devobj->hPrinter, pdev, dm->dmCopies - 1);
    EndCapture(pdev);
  }
  return ok;
}
