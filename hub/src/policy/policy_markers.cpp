// The policy markers of the user settings key and their per-queue backup.
#include <cstring>

#include "hub/registry_values.h"
#include "foundation/user_printer_settings.h"
#include "hub/managed_print_policy.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace QPrint {
namespace {

constexpr const char16_t* kSettingsKey = u"Software\\Morvane-Tessaly\\JX Print Settings";

bool ReadDword(HKEY key, const char16_t* name, DWORD& out) { return ReadRegistryDword(key, name, out); }

void WriteDword(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool ReadUserMarker(const char16_t* name, DWORD& out) {
  out = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool ok = ReadDword(key, name, out);
  if (!ok) out = 0;
  RegCloseKey(key);
  return ok;
}
}  // namespace

bool ReadAdsPolicyMarker(DWORD& out) { return ReadUserMarker(u"ZORADS", out); }
bool ReadServerPolicyMarker(DWORD& out) { return ReadUserMarker(u"ZORQVA", out); }

void SaveAdsPolicyMarkerBackup(const char16_t* printerName) {
  DWORD marker = 0;
  if (!ReadAdsPolicyMarker(marker) || !printerName) return;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return;
  DWORD disposition = 0;
  if (HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr)) {
    WriteDword(key, u"JXZORADSBackup", marker);
    RegCloseKey(key);
  }
  ClosePrinter(printer);
}

bool HasAdsPolicyChanged(const char16_t* printerName) {
  DWORD marker = 0;
  if (!printerName || !ReadAdsPolicyMarker(marker)) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return false;
  bool changed = false;
  DWORD disposition = 0;
  if (HKEY key = OpenUserPrinterKey(printer, false, &disposition, nullptr)) {
    DWORD backup = 0;
    changed = ReadDword(key, u"JXZORADSBackup", backup) && backup != marker;
    RegCloseKey(key);
  }
  ClosePrinter(printer);
  return changed;
}

}  // namespace QPrint
