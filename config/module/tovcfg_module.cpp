// tovcfg: the configuration module of the driver's queues. Each printer
// interface export finds the record of the queue or driver it is called
// for and forwards the call, unchanged, to the same export of the real
// configuration module the driver key names; the extension modules' hooks
// run around some of the calls.
#include "foundation/dll_profiler.h"
#include "device_sheet_record.h"
#include "extension_hooks.h"
#include "jxx_data_file.h"
#include "module_table.h"
#include "own_answers.h"
#include "print_ticket_provider.h"
#include "upgrade.h"
#include "user_devmode.h"
#include "win32/compstui.h"
#include "win32/modules.h"
#include "win32/printer_interface.h"

#define TOVCFG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The record's entry point, or null with the last error saying why: the
// spooler and GDI tell a module that cannot answer from one that declined.
template <typename Fn>
Fn EntryOf(ModuleRecord* record, EntryPoint e) {
  if (!record) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Fn fn = record->Entry<Fn>(e);
  if (!fn) SetLastError(ERROR_PROC_NOT_FOUND);
  return fn;
}

// An acquisition that starts from a clean last error, so that a failure
// without a failing system call still says what is missing.
ModuleRecord* Acquire(HANDLE printer, const char16_t* printerName, const char16_t* driverName = nullptr,
                      const char16_t* driverPath = nullptr, const DriverDescription* description = nullptr) {
  SetLastError(ERROR_SUCCESS);
  return cfg::AcquireModuleRecord(printer, printerName, driverName, driverPath, description);
}

}  // namespace

TOVCFG_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      cfg::StartModule(instance);
      LoadModuleProfiler();
      cfg::StartDocumentEventLock();
      DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
      cfg::StopModule();
    }
  } catch (...) {
  }
  return TRUE;
}

TOVCFG_EXPORT HRESULT WINAPI DllCanUnloadNow() {
  try {
    return cfg::CanUnloadNow();
  } catch (...) {
    return S_FALSE;
  }
}

// The print-ticket provider, the one class this module serves.
TOVCFG_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    return cfg::GetProviderClassObject(rclsid, riid, ppv);
  } catch (...) {
    if (ppv) *ppv = nullptr;
    return E_FAIL;
  }
}

TOVCFG_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
  try {
    auto fn = EntryOf<PFN_DevQueryPrintEx>(Acquire(pDQPInfo ? pDQPInfo->hPrinter : nullptr, nullptr), kDevQueryPrintEx);
    return fn ? fn(pDQPInfo) : FALSE;
  } catch (...) {
    return FALSE;
  }
}

TOVCFG_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                            DWORD fMode) {
  try {
    auto fn = EntryOf<PFN_DrvConvertDevMode>(Acquire(nullptr, pPrinterName), kDrvConvertDevMode);
    return fn ? fn(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode) : FALSE;
  } catch (...) {
    return FALSE;
  }
}

TOVCFG_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput,
                                                 PDEVMODEW pDevMode) {
  try {
    auto fn = EntryOf<PFN_DrvDeviceCapabilities>(Acquire(hPrinter, pDeviceName), kDrvDeviceCapabilities);
    if (!fn) return 0;
    DWORD own = 0;
    if (cfg::AnswerDriverIdentityCapability(hPrinter, iDevCap, pvOutput, &own) == 0) return own;
    if (cfg::AnswerSelectionQueuePapers(hPrinter, pDeviceName, iDevCap, pvOutput, &own)) return own;
    return fn(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode);
  } catch (...) {
    return 0;
  }
}

TOVCFG_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  LONG result = 0;
  try {
    const bool init = pPSUIInfo && pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT;
    DEVICEPROPERTYHEADER* header = nullptr;
    if (init) header = reinterpret_cast<DEVICEPROPERTYHEADER*>(lParam);
    else if (pPSUIInfo) header = reinterpret_cast<DEVICEPROPERTYHEADER*>(pPSUIInfo->lParamInit);
    ModuleRecord* record = nullptr;
    if (pPSUIInfo && pPSUIInfo->Reason == PROPSHEETUI_REASON_DESTROY && header) record = cfg::TakeDeviceSheetRecord();
    if (!record) record = header ? Acquire(header->hPrinter, header->pszPrinterName) : Acquire(nullptr, nullptr);
    auto fn = EntryOf<PFN_DrvDevicePropertySheets>(record, kDrvDevicePropertySheets);
    if (!fn) return 0;
    HANDLE printer = header ? header->hPrinter : nullptr;
    const char16_t* name = header ? header->pszPrinterName : nullptr;
    if (init && header) cfg::RunDeviceSheetPreHooks(*record, pPSUIInfo, lParam, printer, name);
    result = fn(pPSUIInfo, lParam);
    cfg::RunDeviceSheetPostHooks(*record, pPSUIInfo, lParam, printer, name);
    if (init) cfg::SaveDeviceSheetRecord(*record);
    return result;
  } catch (...) {
    return result;
  }
}

TOVCFG_EXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut) {
  try {
    ModuleRecord* record = Acquire(hPrinter, nullptr);
    if (!EntryOf<PFN_DrvDocumentEvent>(record, kDrvDocumentEvent)) return DOCUMENTEVENT_FAILURE;
    return cfg::DocumentEventWithHooks(*record, hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
  } catch (...) {
    return DOCUMENTEVENT_FAILURE;
  }
}

TOVCFG_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  LONG result = 0;
  try {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(pPSUIInfo ? pPSUIInfo->lParamInit : lParam);
    bool prompting = pPSUIInfo ? pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT
                               : header && header->pdmIn && header->pdmOut && (header->fMode & DM_PROMPT);
    const bool destroy = pPSUIInfo && pPSUIInfo->Reason == PROPSHEETUI_REASON_DESTROY;
    ModuleRecord* record = header ? Acquire(header->hPrinter, destroy ? nullptr : header->pszPrinterName)
                                  : Acquire(nullptr, nullptr);
    auto fn = EntryOf<PFN_DrvDocumentPropertySheets>(record, kDrvDocumentPropertySheets);
    if (!fn) return 0;
    if (prompting && header)
      cfg::RunDocumentSheetHooks(*record, pPSUIInfo, lParam, header->hPrinter, header->pszPrinterName);
    cfg::RefreshUserDevMode(header);
    if (!pPSUIInfo && cfg::AnswerPrivateFMode(header, &result) == 0) return result;
    if (prompting) cfg::ApplyProxyGetDevMode(header);
    result = fn(pPSUIInfo, lParam);
    if (!pPSUIInfo) cfg::FixPaperFields(header);
    return result;
  } catch (...) {
    return result;
  }
}

TOVCFG_EXPORT BOOL WINAPI DrvDriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) {
  try {
    const char16_t* name = nullptr;
    const char16_t* path = nullptr;
    if (pDriverInfo && dwLevel == 1) {
      name = reinterpret_cast<DRIVER_INFO_1W*>(pDriverInfo)->pName;
    } else if (pDriverInfo && (dwLevel == 2 || dwLevel == 3)) {
      name = reinterpret_cast<DRIVER_INFO_2W*>(pDriverInfo)->pName;
      path = reinterpret_cast<DRIVER_INFO_2W*>(pDriverInfo)->pDriverPath;
    }
    if (dwDriverEvent == DRIVER_EVENT_INITIALIZE) SeedDriverKeyOnInitialize(dwLevel, pDriverInfo);
    DriverDescription description{dwLevel, pDriverInfo};
    auto fn = EntryOf<PFN_DrvDriverEvent>(Acquire(nullptr, nullptr, name, path, &description), kDrvDriverEvent);
    return fn ? fn(dwDriverEvent, dwLevel, pDriverInfo, lParam) : FALSE;
  } catch (...) {
    return FALSE;
  }
}

TOVCFG_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam) {
  try {
    auto fn = EntryOf<PFN_DrvPrinterEvent>(Acquire(nullptr, pPrinterName), kDrvPrinterEvent);
    return fn ? fn(pPrinterName, DriverEvent, Flags, lParam) : TRUE;
  } catch (...) {
    return TRUE;
  }
}

TOVCFG_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode, VOID* pvProfileData,
                                               ULONG* pcbProfileData, ULONG* pflProfileData) {
  try {
    auto fn = EntryOf<PFN_DrvQueryColorProfile>(Acquire(hPrinter, nullptr), kDrvQueryColorProfile);
    return fn ? fn(hPrinter, pdmSrc, ulQueryMode, pvProfileData, pcbProfileData, pflProfileData) : FALSE;
  } catch (...) {
    return FALSE;
  }
}

TOVCFG_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevMode, DWORD dwLevel,
                                                LPBYTE lpAttributeInfo) {
  BOOL result = FALSE;
  try {
    ModuleRecord* record = Acquire(hPrinter, nullptr);
    auto fn = EntryOf<PFN_DrvQueryJobAttributes>(record, kDrvQueryJobAttributes);
    if (!fn) return FALSE;
    try {
      result = fn(hPrinter, pDevMode, dwLevel, lpAttributeInfo);
    } catch (...) {
      result = FALSE;
    }
    cfg::RunJobAttributeHooks(*record, hPrinter, pDevMode, dwLevel, lpAttributeInfo, result);
    return result;
  } catch (...) {
    return result;
  }
}

TOVCFG_EXPORT DWORD WINAPI DrvSplDeviceCaps(HANDLE hPrinter, PWSTR pszDeviceName, WORD Capability, PVOID pOutput,
                                            DWORD cchBufSize, PDEVMODEW pDevmode) {
  try {
    auto fn = EntryOf<PFN_DrvSplDeviceCaps>(Acquire(hPrinter, pszDeviceName), kDrvSplDeviceCaps);
    return fn ? fn(hPrinter, pszDeviceName, Capability, pOutput, cchBufSize, pDevmode) : 0;
  } catch (...) {
    return 0;
  }
}

TOVCFG_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
  try {
    if (dwLevel != 1 && dwLevel != 2) return FALSE;
    // Both levels start with the printer's name.
    const char16_t* name =
        pDriverUpgradeInfo ? reinterpret_cast<DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo)->pPrinterName : nullptr;
    cfg::PrepareUpgradedQueue(name);
    auto fn = EntryOf<PFN_DrvUpgradePrinter>(Acquire(nullptr, name), kDrvUpgradePrinter);
    return fn ? fn(dwLevel, pDriverUpgradeInfo) : FALSE;
  } catch (...) {
    return FALSE;
  }
}

TOVCFG_EXPORT HRESULT WINAPI DrvPopulateFilterServices(PVOID pPropertyBag) {
  try {
    auto fn = EntryOf<PFN_DrvPopulateFilterServices>(Acquire(nullptr, nullptr), kDrvPopulateFilterServices);
    return fn ? fn(pPropertyBag) : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

TOVCFG_EXPORT HRESULT WINAPI MxdcGetPDEVAdjustment(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbIn,
                                                   const VOID* pvIn, ULONG cbPrintPropertiesCollection,
                                                   PVOID pPrintPropertiesCollection) {
  try {
    auto fn = EntryOf<PFN_MxdcGetPDEVAdjustment>(Acquire(hPrinter, nullptr), kMxdcGetPDEVAdjustment);
    return fn ? fn(hPrinter, cbDevMode, pDevMode, cbIn, pvIn, cbPrintPropertiesCollection, pPrintPropertiesCollection)
              : 0;
  } catch (...) {
    return 0;
  }
}
