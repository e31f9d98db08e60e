// A driver's configuration module is loaded once per process and stays, as
// winspool keeps it, so the module's own state lives across the calls.
#include <mutex>
#include <set>

#include "spooler_internal.h"
#include "win32/modules.h"

namespace platform::spooler {

HMODULE LoadConfigModule(LPCWSTR configFile) {
  if (!configFile || !*configFile) return nullptr;
  HMODULE module = LoadLibraryW(configFile);
  if (!module) return nullptr;
  static std::mutex lock;
  static std::set<HMODULE> kept;
  std::lock_guard<std::mutex> guard(lock);
  if (kept.insert(module).second) {
    // The process keeps the module from now on.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, configFile, &pinned);
  }
  return module;
}

bool ConfigModuleCannotAnswer() {
  DWORD e = GetLastError();
  return e == ERROR_MOD_NOT_FOUND || e == ERROR_PROC_NOT_FOUND;
}

}  // namespace platform::spooler
