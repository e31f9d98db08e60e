// What GDI asks of winspool around a printer DC: the document events into
// the queue's configuration module.
#include <vector>

#include "platform/text.h"
#include "spooler_internal.h"
#include "win32/modules.h"

using namespace platform::spooler;

namespace {

typedef int (*DrvDocumentEventFn)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

}  // namespace

WINBASEAPI int WINAPI DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut) {
  try {
    DWORD need = 0;
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    if (!need) return DOCUMENTEVENT_UNSUPPORTED;
    std::vector<BYTE> buf(need);
    if (!GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), need, &need)) return DOCUMENTEVENT_UNSUPPORTED;
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
    if (!info->pConfigFile || !*info->pConfigFile) return DOCUMENTEVENT_UNSUPPORTED;
    HMODULE module = LoadConfigModule(info->pConfigFile);
    if (!module) return DOCUMENTEVENT_UNSUPPORTED;
    auto fn = reinterpret_cast<DrvDocumentEventFn>(reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentEvent")));
    int result = DOCUMENTEVENT_UNSUPPORTED;
    if (fn) {
      SetLastError(ERROR_SUCCESS);
      result = fn(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
      // A module that cannot answer at all (its real module is missing)
      // takes no part in the DC's life.
      if (result == DOCUMENTEVENT_FAILURE && ConfigModuleCannotAnswer()) result = DOCUMENTEVENT_UNSUPPORTED;
    }
    // The handler's last error is what the caller sees.
    DWORD error = GetLastError();
    FreeLibrary(module);
    SetLastError(error);
    return result;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DOCUMENTEVENT_FAILURE;
  }
}
