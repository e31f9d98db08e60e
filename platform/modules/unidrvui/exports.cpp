// The printer-interface exports of the generic driver's UI module. Each
// opens the UI core for its queue (binding the UI plug-in), gives the
// plug-in its say where it has one, and keeps the core's own answer where
// the plug-in declines (E_NOTIMPL).
#include <cstring>

#include "platform/gpd_devcaps.h"
#include "platform/unidrv_driver.h"
#include "ui_core.h"

#define UNIDRVUI_EXPORT extern "C" __attribute__((visibility("default")))

using unidrvui::UiCore;

namespace {

#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// A DEVMODE into a caller's buffer of *cb bytes; the size needed in *cb.
BOOL PutDevmode(const std::vector<BYTE>& dm, PDEVMODEW out, DWORD* cb) {
  DWORD need = static_cast<DWORD>(dm.size());
  DWORD room = cb ? *cb : 0;
  if (cb) *cb = need;
  if (!out || room < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(out, dm.data(), need);
  return TRUE;
}

}  // namespace

UNIDRVUI_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  try {
    if (pPSUIInfo) return unidrvui::DocumentSheets(pPSUIInfo, lParam);
    // Without a sheet: the size of the driver's DEVMODE, or the DEVMODE
    // itself (the default, merged with pdmIn).
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
    if (!header) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    auto core = UiCore::Open(header->hPrinter, header->pszPrinterName);
    if (!core) return -1;
    if (!header->fMode || !header->pdmOut) return static_cast<LONG>(core->DevmodeTotalSize());
    std::vector<BYTE> dm =
        (header->fMode & DM_IN_BUFFER) && header->pdmIn ? core->MergedDevmode(header->pdmIn) : core->DefaultDevmode();
    // The caller's buffer holds cbOut bytes; nothing is written past them.
    if (header->cbOut < dm.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return -1;
    }
    std::memcpy(header->pdmOut, dm.data(), dm.size());
    return IDOK;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

UNIDRVUI_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  try {
    if (!pPSUIInfo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    return unidrvui::DeviceSheets(pPSUIInfo, lParam);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                              DWORD fMode) {
  try {
    auto core = UiCore::Open(nullptr, pPrinterName);
    if (!core || !pcbNeeded) {
      if (core) SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::vector<BYTE> dm;
    if (fMode == CDM_DRIVER_DEFAULT)
      dm = core->DefaultDevmode();
    else if (fMode == CDM_CONVERT || fMode == CDM_CONVERT351)
      dm = core->MergedDevmode(pdmIn);
    else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DWORD cb = *pcbNeeded > 0 ? DWORD(*pcbNeeded) : 0;
    BOOL ok = PutDevmode(dm, pdmOut, &cb);
    *pcbNeeded = LONG(cb);
    return ok;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

UNIDRVUI_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability, PVOID pOutput,
                                                   PDEVMODEW pDevMode) {
  try {
    auto core = UiCore::Open(hPrinter, pDeviceName);
    if (!core) return GDI_ERROR;
    DWORD answer = platform::GpdDeviceCapabilities(core->gpd(), wCapability, pOutput);
    if (answer == 0xFFFFFFFFu) answer = unidrvui::CoreDeviceCapabilities(*core, wCapability, pOutput);
    // A description that names a duplex unit among the device's options
    // prints on both sides only while the queue's device settings have it.
    if (wCapability == DC_DUPLEX && answer == 1 && core->gpd().FindFeature("DuplexUnit")) {
      const platform::GpdSelections installed = platform::ReadPrinterSelections(core->printer(), core->gpd());
      const auto unit = installed.find("DuplexUnit");
      if (unit == installed.end() || (unit->second != "INSTALLED" && unit->second != "TRUE")) answer = 0;
    }
    if (core->ui()) {
      // The plug-in sees the core's answer and may replace it.
      std::vector<BYTE> dm = core->MergedDevmode(pDevMode);
      DWORD result = answer;
      HRESULT hr = core->ui()->DeviceCapabilities(core->uiobj(), core->printer(), pDeviceName, wCapability, pOutput,
                                                  reinterpret_cast<PDEVMODEW>(dm.data()), core->PluginArea(dm),
                                                  answer, &result);
      // A plug-in that lists the resolutions itself says so with its own
      // success code in place of S_OK.
      if (hr == S_OK || (wCapability == DC_ENUMRESOLUTIONS && hr == HRESULT(0x0004DC01))) answer = result;
    }
    return answer;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return GDI_ERROR;
  }
}

UNIDRVUI_EXPORT DWORD WINAPI DrvSplDeviceCaps(HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability, PVOID pOutput,
                                              DWORD, PDEVMODEW pDevMode) {
  return DrvDeviceCapabilities(hPrinter, pDeviceName, wCapability, pOutput, pDevMode);
}

UNIDRVUI_EXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                            PVOID pvOut) {
  try {
    auto core = UiCore::Open(hPrinter, nullptr);
    if (!core) return DOCUMENTEVENT_FAILURE;
    if (core->ui2()) {
      int result = DOCUMENTEVENT_UNSUPPORTED;
      HRESULT hr = core->ui2()->DocumentEvent(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, &result);
      // The plug-in's answer replaces the core's, its event list included;
      // a plug-in that fails the event with DOCUMENTEVENT_FAILURE fails it
      // for the application (a refused print-time prompt ends StartDoc).
      if (hr == S_OK) return result;
      if (result == DOCUMENTEVENT_FAILURE) return DOCUMENTEVENT_FAILURE;
    }
    // The core itself needs no event: every one succeeds, and it asks for
    // no narrower list.
    return iEsc == DOCUMENTEVENT_QUERYFILTER ? DOCUMENTEVENT_UNSUPPORTED : DOCUMENTEVENT_SUCCESS;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DOCUMENTEVENT_FAILURE;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) {
  try {
    auto core = UiCore::Open(nullptr, pPrinterName);
    // A queue that cannot be opened has nothing of ours to set up or tear down.
    if (!core || !core->ui()) return TRUE;
    HRESULT hr = core->ui()->PrinterEvent(pPrinterName, iDriverEvent, dwFlags, lParam);
    return SUCCEEDED(hr) || hr == E_NOTIMPL;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) {
  try {
    if (!pDriverInfo || dwLevel < 3) return TRUE;  // no files to find the plug-in by
    auto core = UiCore::OpenDriver(*reinterpret_cast<DRIVER_INFO_3W*>(pDriverInfo));
    if (!core || !core->ui()) return TRUE;
    HRESULT hr = core->ui()->DriverEvent(dwDriverEvent, dwLevel, pDriverInfo, lParam);
    return SUCCEEDED(hr) || hr == E_NOTIMPL;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
  try {
    if ((dwLevel != 1 && dwLevel != 2) || !pDriverUpgradeInfo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    auto* info = reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
    auto core = UiCore::Open(nullptr, info->pPrinterName);
    if (!core || !core->ui()) return TRUE;
    HRESULT hr = core->ui()->UpgradePrinter(dwLevel, pDriverUpgradeInfo);
    return SUCCEEDED(hr) || hr == E_NOTIMPL;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel,
                                                  LPBYTE lpAttributeInfo) {
  try {
    if (!lpAttributeInfo || (dwLevel != 1 && dwLevel != 3)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    auto core = UiCore::Open(hPrinter, nullptr);
    if (!core) return FALSE;
    if (core->ui2() && core->ui2()->QueryJobAttributes(hPrinter, pDevMode, dwLevel, lpAttributeInfo) == S_OK)
      return TRUE;
    // From the DEVMODE: the pages a side its pages-per-sheet item chose
    // (placed by the print processor), the application's copies; the
    // device places, collates and copies nothing itself.
    std::vector<BYTE> dm = core->MergedDevmode(pDevMode);
    const auto* d = reinterpret_cast<const DEVMODEW*>(dm.data());
    ATTRIBUTE_INFO_3 a{};
    a.dwJobNumberOfPagesPerSide = platform::PagesPerSideOfNupOption(
        platform::ReadCoreNupOption(dm.data(), dm.size(), core->gpd(), core->personality()));
    a.dwDrvNumberOfPagesPerSide = 1;
    a.dwJobNumberOfCopies = d->dmCopies > 0 ? DWORD(d->dmCopies) : 1;
    a.dwDrvNumberOfCopies = 1;
    a.dmPrintQuality = d->dmPrintQuality;
    a.dmYResolution = d->dmYResolution;
    std::memcpy(lpAttributeInfo, &a, dwLevel == 1 ? sizeof(ATTRIBUTE_INFO_1) : sizeof(ATTRIBUTE_INFO_3));
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
  try {
    if (!pDQPInfo) return FALSE;
    auto core = UiCore::Open(pDQPInfo->hPrinter, nullptr);
    if (!core) return FALSE;
    if (core->ui()) {
      std::vector<BYTE> dm = core->MergedDevmode(pDQPInfo->pDevMode);
      HRESULT hr = core->ui()->DevQueryPrintEx(core->uiobj(), pDQPInfo, reinterpret_cast<PDEVMODEW>(dm.data()),
                                               core->PluginArea(dm));
      if (hr != E_NOTIMPL) return SUCCEEDED(hr);
    }
    return TRUE;  // the core prints every DEVMODE it can read
  } catch (...) {
    return FALSE;
  }
}

UNIDRVUI_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode,
                                                 VOID* pvProfileData, ULONG* pcbProfileData, FLONG* pflProfileData) {
  try {
    auto core = UiCore::Open(hPrinter, nullptr);
    if (!core || !core->ui()) return FALSE;
    std::vector<BYTE> dm = core->MergedDevmode(pdmSrc);
    HRESULT hr = core->ui()->QueryColorProfile(hPrinter, core->uiobj(), reinterpret_cast<PDEVMODEW>(dm.data()),
                                               core->PluginArea(dm), ulQueryMode, pvProfileData, pcbProfileData,
                                               pflProfileData);
    return hr == S_OK;
  } catch (...) {
    return FALSE;
  }
}

// The filter pipeline and the document-writer adjustments are not part of
// this driver: both answer that they have nothing.
UNIDRVUI_EXPORT HRESULT WINAPI DrvPopulateFilterServices(PVOID) { return E_NOTIMPL; }
UNIDRVUI_EXPORT BOOL WINAPI MxdcGetPDEVAdjustment(HANDLE, PVOID, PVOID) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

// The module may go once no object of the plug-ins it hosts is held here.
// Held while a print-ticket provider or a lock on its factory is alive.
UNIDRVUI_EXPORT HRESULT WINAPI DllCanUnloadNow() { return unidrvui::PrintTicketObjects() ? S_FALSE : S_OK; }
