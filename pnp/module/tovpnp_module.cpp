// tovpnp: the driver's copy-file module. The spooler calls both exports; no
// failure ever reaches it.
#include "foundation/dll_profiler.h"
#include "pnp/copy_file_event.h"
#include "win32/copy_file_events.h"
#include "win32/modules.h"
#include "win32/spooler.h"

#define TOVPNP_EXPORT extern "C" __attribute__((visibility("default")))

TOVPNP_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    LoadModuleProfiler();
  }
  return TRUE;
}

TOVPNP_EXPORT BOOL WINAPI SpoolerCopyFileEvent(LPWSTR, LPWSTR, DWORD) { return TRUE; }

TOVPNP_EXPORT DWORD WINAPI GenerateCopyFilePaths(LPCWSTR printerName, LPCWSTR, LPBYTE, DWORD, LPWSTR, LPDWORD,
                                                 LPWSTR, LPDWORD, DWORD flags) {
  try {
    return pnp::GenerateCopyFilePaths(printerName, flags);
  } catch (...) {
    return 0;
  }
}
