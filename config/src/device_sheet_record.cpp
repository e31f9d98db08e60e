#include "device_sheet_record.h"

#include <cstdint>
#include <cstdio>

#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace cfg {
namespace {

constexpr const char16_t* kSettingsKey = u"SOFTWARE\\Morvane-Tessaly\\JX Print Settings";

}  // namespace

std::u16string SheetRecordValueName() {
  char16_t image[512] = {};
  DWORD n = GetModuleFileNameW(nullptr, image, 512);
  std::u16string path(image, n < 512 ? n : 511);
  size_t slash = path.rfind(u'\\');
  std::u16string program = slash == std::u16string::npos ? path : path.substr(slash + 1);
  char text[96];
  std::snprintf(text, sizeof text, "PID%d,TID%d,HINST%d", static_cast<int>(GetCurrentProcessId()),
                static_cast<int>(GetCurrentThreadId()),
                static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ModuleInstance()))));
  return program + u":" + platform::FromUtf8(text) + u":";
}

void SaveDeviceSheetRecord(const ModuleRecord& record) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  // The record's identity in the table, never its address: the value lives
  // in a key the user may write.
  DWORD id = record.id;
  std::u16string name = SheetRecordValueName();
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id);
  RegCloseKey(key);
}

ModuleRecord* TakeDeviceSheetRecord() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  std::u16string name = SheetRecordValueName();
  DWORD id = 0, type = 0, size = sizeof id;
  bool read = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&id), &size) ==
                  ERROR_SUCCESS &&
              type == REG_DWORD && size == sizeof id;
  DeleteRegistryValueIfPresent(key, name.c_str());
  RegCloseKey(key);
  return read ? RecordById(id) : nullptr;
}

}  // namespace cfg
