// The mini-installer stand-in: started and stopped around the job-end device
// reading. It counts its starts and stops under HKLM
// "Software\Morvane-Tessaly\tovsib28" ("Started", "Stopped"); a DWORD
// "InitializeResult" there is returned instead of 0 (a test's way to make it
// refuse).
#include "win32/base.h"
#include "win32/registry.h"

namespace {
constexpr char16_t kKey[] = u"Software\\Morvane-Tessaly\\tovsib28";

DWORD Read(const char16_t* name, DWORD fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
  DWORD v = 0, size = sizeof(v), type = 0;
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? v : fallback;
}

void Count(const char16_t* name) {
  DWORD v = Read(name, 0) + 1;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(key);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int InitializeMiniInstaller(HANDLE printer, int, int) {
  if (!printer) return 2;
  int result = static_cast<int>(Read(u"InitializeResult", 0));
  if (result == 0 || result == 1) Count(u"Started");
  return result;
}

extern "C" __attribute__((visibility("default"))) int KillMiniInstaller(HANDLE printer, int, int) {
  if (!printer) return 2;
  Count(u"Stopped");
  return 0;
}
