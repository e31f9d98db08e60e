// The printer prompts: the document and printer property sheets of a queue
// come from its driver's configuration module (DrvDocumentPropertySheets,
// DrvDevicePropertySheets), shown through the common property-sheet library
// as one sheet whose root group is the module's own call.
#include "spooler_internal.h"
#include "win32/compstui.h"
#include "win32/modules.h"

namespace platform::spooler {
namespace {

// The queue's configuration module and one of its exports, loaded for one call.
class ConfigModule {
 public:
  ConfigModule(HANDLE printer, const char* exportName) {
    DWORD need = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
    if (!need) return;
    std::vector<BYTE> buf(need);
    if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), need, &need)) return;
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
    if (!di->pConfigFile || !*di->pConfigFile) return;
    module_ = LoadConfigModule(di->pConfigFile);
    if (module_) fn_ = reinterpret_cast<PFNPROPSHEETUI>(reinterpret_cast<void*>(GetProcAddress(module_, exportName)));
  }
  ~ConfigModule() {
    if (module_) FreeLibrary(module_);
  }
  ConfigModule(const ConfigModule&) = delete;
  ConfigModule& operator=(const ConfigModule&) = delete;
  PFNPROPSHEETUI fn() const { return fn_; }

 private:
  HMODULE module_ = nullptr;
  PFNPROPSHEETUI fn_ = nullptr;
};

std::u16string QueueName(HANDLE printer) {
  auto h = GetHandle(printer);
  return h ? h->printer : std::u16string();
}

LONG Answer(LONG cpsui) {
  if (cpsui < 0) return -1;
  return cpsui == CPSUI_CANCEL ? IDCANCEL : IDOK;
}

}  // namespace

bool DocumentPropertiesByModule(HWND window, HANDLE printer, PDEVMODEW out, PDEVMODEW in, DWORD mode,
                                LONG* answer) {
  ConfigModule module(printer, "DrvDocumentPropertySheets");
  // Without the module's answer (no export, or a module that cannot answer
  // at all) the spooler answers itself; a prompt then has nothing to show.
  auto withoutModule = [&] {
    if (mode & DM_IN_PROMPT) {
      SetLastError(ERROR_NOT_SUPPORTED);
      *answer = -1;
      return true;
    }
    return false;
  };
  if (!module.fn()) return withoutModule();
  std::u16string name = QueueName(printer);
  DOCUMENTPROPERTYHEADER dph{};
  dph.cbSize = sizeof dph;
  dph.hPrinter = printer;
  dph.pszPrinterName = name.data();
  dph.pdmIn = (mode & DM_IN_BUFFER) ? in : nullptr;
  dph.pdmOut = (mode & DM_OUT_BUFFER) ? out : nullptr;
  dph.fMode = mode;
  if (dph.pdmOut) {
    // The module says how large its device mode is.
    DOCUMENTPROPERTYHEADER size = dph;
    size.pdmIn = size.pdmOut = nullptr;
    size.fMode = 0;
    SetLastError(ERROR_SUCCESS);
    LONG n = module.fn()(nullptr, (LPARAM)&size);
    if (n <= 0 && ConfigModuleCannotAnswer()) return withoutModule();
    dph.cbOut = n > 0 ? (DWORD)n : 0;
  }
  if (mode & DM_IN_PROMPT) {
    DWORD result = 0;
    *answer = Answer(CommonPropertySheetUIW(window, module.fn(), (LPARAM)&dph, &result));
  } else {
    SetLastError(ERROR_SUCCESS);
    *answer = module.fn()(nullptr, (LPARAM)&dph);
    if (*answer <= 0 && ConfigModuleCannotAnswer()) return withoutModule();
  }
  return true;
}

}  // namespace platform::spooler

using namespace platform::spooler;

WINBASEAPI BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  try {
    if (!GetHandle(hPrinter)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    ConfigModule module(hPrinter, "DrvDevicePropertySheets");
    if (!module.fn()) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    std::u16string name = QueueName(hPrinter);
    DEVICEPROPERTYHEADER dph{};
    dph.cbSize = sizeof dph;
    // Only a caller who may change the queue gets a sheet that changes it.
    if (!QueueHandle(hPrinter, PRINTER_ACCESS_ADMINISTER)) dph.Flags |= DPS_NOPERMISSION;
    dph.hPrinter = hPrinter;
    dph.pszPrinterName = name.data();
    DWORD result = 0;
    LONG r = CommonPropertySheetUIW(hWnd, module.fn(), (LPARAM)&dph, &result);
    if (r < 0) {
      SetLastError(ERROR_CANCELLED);
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                   PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput) {
  DWORD mode = DM_IN_PROMPT | DM_ADVANCED | (pDevModeOutput ? DM_OUT_BUFFER : 0) | (pDevModeInput ? DM_IN_BUFFER : 0);
  return DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, mode);
}
