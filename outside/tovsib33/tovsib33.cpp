// Stand-in of the package's pre-install module. The driver's printer
// initialisation runs it once per driver date; what the real module does
// with its configuration file lies outside the package. This one writes
// down each call: HKLM "Software\Morvane-Tessaly\JX Print Settings\PreCopy"
// DWORD "PreInstallRuns" counts them and REG_SZ "PreInstallConfig" holds
// the configuration file's name of the last one.
#include <string>

#include "win32/registry.h"
#include "win32/strings.h"

namespace {
constexpr const char16_t* kRecordKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\PreCopy";
}

extern "C" __attribute__((visibility("default"))) void WINAPI RunDllDoPreInstall(HWND, HINSTANCE, LPCSTR config,
                                                                                int) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  DWORD runs = 0, type = 0, size = sizeof runs;
  if (RegQueryValueExW(key, u"PreInstallRuns", nullptr, &type, reinterpret_cast<LPBYTE>(&runs), &size) !=
      ERROR_SUCCESS)
    runs = 0;
  ++runs;
  RegSetValueExW(key, u"PreInstallRuns", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&runs), sizeof runs);
  std::u16string name;
  for (const char* c = config ? config : ""; *c; ++c) name.push_back(char16_t(static_cast<unsigned char>(*c)));
  RegSetValueExW(key, u"PreInstallConfig", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 DWORD((name.size() + 1) * 2));
  RegCloseKey(key);
}
