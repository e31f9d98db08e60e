#include "user_devmode.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/user_printer_settings.h"
#include "settings/devmode/private_devmode.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace cfg {
namespace {

constexpr const char16_t* kUpdatingDevMode = u"UpdatingDevMode";
constexpr const char16_t* kPrintSettingsKey = u"Software\\Morvane-Tessaly\\JX Print Settings";
constexpr const char16_t* kProxyKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\ZORProperties";

// A queue record of the level, or empty.
std::vector<BYTE> PrinterRecord(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  return buffer;
}

// The queue's own devmode (null when the queue has none); false when the
// queue could not be read.
bool ReadQueueDevMode(HANDLE printer, std::vector<BYTE>& buffer, const DEVMODEW** devmode) {
  buffer = PrinterRecord(printer, 8);
  *devmode = nullptr;
  if (buffer.size() < sizeof(PRINTER_INFO_8W)) return false;
  *devmode = reinterpret_cast<const PRINTER_INFO_8W*>(buffer.data())->pDevMode;
  return true;
}

// Makes sure the settings key exists (it is never volatile itself, so the
// volatile key below it can be made).
bool EnsurePrintSettingsKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrintSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

DWORD ReadDwordValue(HKEY key, const char16_t* name) {
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return 0;
  return value;
}

}  // namespace

void CopyQueueDevModeOver(DEVMODEW* devmode, const DEVMODEW* queueDevMode) {
  if (!devmode || !queueDevMode) return;
  // Fields line up only between devmodes of one layout; the driver extra
  // taken is what the devmode itself has room for.
  if (queueDevMode->dmSize != devmode->dmSize || queueDevMode->dmDriverExtra < devmode->dmDriverExtra) return;
  const WORD extra = devmode->dmDriverExtra;
  std::memcpy(devmode, queueDevMode, size_t(devmode->dmSize) + extra);
  devmode->dmDriverExtra = extra;
}

bool IsConnectionQueue(HANDLE printer) {
  std::vector<BYTE> record = PrinterRecord(printer, 5);
  if (record.size() < sizeof(PRINTER_INFO_5W)) return false;
  const char16_t* name = reinterpret_cast<const PRINTER_INFO_5W*>(record.data())->pPrinterName;
  if (!name || !*name) return false;
  if (std::u16string(name).rfind(u"\\\\", 0) != 0) return false;
  return !IsIppQueue(name);
}

bool MarkUserDevModeRefreshed(HANDLE printer) {
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, false, &disposition, nullptr);
  if (!key) return false;
  DWORD type = 0, size = 0;
  bool marked = RegQueryValueExW(key, kUpdatingDevMode, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  bool first = false;
  if (!marked) {
    DWORD zero = 0;
    first = RegSetValueExW(key, kUpdatingDevMode, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero) ==
            ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return first;
}

void RefreshUserDevMode(DOCUMENTPROPERTYHEADER* header) {
  if (!header || !header->hPrinter) return;
  HANDLE printer = header->hPrinter;
  DWORD updating = 0;
  if (GetPrinterDataDword(printer, kUpdatingDevMode, &updating) != ERROR_SUCCESS || updating != 1) return;
  char16_t user[260] = {};
  DWORD length = 260;
  if (!GetUserNameW(user, &length)) user[0] = 0;
  if (_wcsicmp(user, u"SYSTEM") == 0) return;
  if (IsConnectionQueue(printer) || !MarkUserDevModeRefreshed(printer)) return;

  std::vector<BYTE> buffer;
  const DEVMODEW* queueDevMode = nullptr;
  if (!ReadQueueDevMode(printer, buffer, &queueDevMode) || !queueDevMode) return;
  if (header->pdmIn) CopyQueueDevModeOver(header->pdmIn, queueDevMode);
  // The user's default keeps no job's secret the queue's may hold.
  const auto* bytes = reinterpret_cast<const BYTE*>(queueDevMode);
  std::vector<BYTE> copy(bytes, bytes + size_t(queueDevMode->dmSize) + queueDevMode->dmDriverExtra);
  ClearDevModeSecrets(copy.data(), copy.size());
  PRINTER_INFO_9W own{reinterpret_cast<DEVMODEW*>(copy.data())};
  // The queue's value stays raised: each user's own marker already ends that
  // user's refresh, and the users who have not opened their preferences yet
  // still get the new devmode.
  SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&own), 0);
}

std::u16string ProxyGetDevModeValueName() {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%X", static_cast<unsigned>(GetCurrentProcessId()));
  return u"proxyGetDevMode" + platform::FromUtf8(pid);
}

bool IsProxyGetDevModeSet() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProxyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD value = ReadDwordValue(key, ProxyGetDevModeValueName().c_str());
  RegCloseKey(key);
  return value != 0;
}

bool TakeProxyGetDevMode() {
  if (!EnsurePrintSettingsKey()) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProxyKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const std::u16string name = ProxyGetDevModeValueName();
  // Read again under the writable key: another call of this process may
  // have taken the request meanwhile.
  bool pending = ReadDwordValue(key, name.c_str()) != 0;
  bool taken = pending && RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
  RegCloseKey(key);
  return taken;
}

bool ConsumeProxyGetDevModeRequest() { return IsProxyGetDevModeSet() && TakeProxyGetDevMode(); }

void ApplyProxyGetDevMode(DOCUMENTPROPERTYHEADER* header) {
  if (!header || !header->pdmIn || !header->hPrinter) return;
  if (!ConsumeProxyGetDevModeRequest()) return;
  std::vector<BYTE> buffer;
  const DEVMODEW* queueDevMode = nullptr;
  if (!ReadQueueDevMode(header->hPrinter, buffer, &queueDevMode)) return;
  DEVMODEW* in = header->pdmIn;
  const SHORT copies = in->dmCopies;
  const SHORT collate = in->dmCollate;
  CopyQueueDevModeOver(in, queueDevMode);
  in->dmCopies = copies;
  in->dmCollate = collate;
  in->dmFields |= DM_COPIES | DM_COLLATE;
}

}  // namespace cfg
