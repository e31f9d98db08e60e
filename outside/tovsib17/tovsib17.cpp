// Stand-in of the outside profiler module. It logs nothing anywhere; it
// answers UseLogger from the machine's setting (HKLM
// "SOFTWARE\Morvane-Tessaly\tovsib17" "UseLogger", default 1) and keeps count
// of the modules attached to it, which tests read back.
#include <atomic>

#include "win32/base.h"
#include "win32/registry.h"

namespace {
std::atomic<int> g_attached{0};
std::atomic<int> g_traces{0};
HMODULE g_lastAttached = nullptr;
}  // namespace

#define TOVSIB17_EXPORT extern "C" __attribute__((visibility("default")))

TOVSIB17_EXPORT int WINAPI UseLogger() {
  HKEY key = nullptr;
  DWORD use = 1;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\tovsib17", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0, type = 0, size = sizeof(value);
    if (RegQueryValueExW(key, u"UseLogger", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      use = value;
    RegCloseKey(key);
  }
  return use != 0 ? 1 : 0;
}

TOVSIB17_EXPORT void WINAPI LogTrace(const char*) { ++g_traces; }
TOVSIB17_EXPORT void WINAPI ProfileScopeBegin(const char*) {}
TOVSIB17_EXPORT void WINAPI ProfileScopeEnd(const char*) {}

TOVSIB17_EXPORT int WINAPI AttachLogger(HMODULE module) {
  if (module == nullptr) return 0;
  g_lastAttached = module;
  ++g_attached;
  return 1;
}

TOVSIB17_EXPORT void WINAPI DetachLogger(HMODULE module) {
  if (module != nullptr && module == g_lastAttached) --g_attached;
}

// For tests: how many modules are attached, and the last one.
TOVSIB17_EXPORT int WINAPI ProfilerAttachedCount() { return g_attached.load(); }
TOVSIB17_EXPORT HMODULE WINAPI ProfilerLastAttached() { return g_lastAttached; }
