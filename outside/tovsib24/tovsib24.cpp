// The in-process preview component: shows a previewed job described by its
// 1464-byte job record and the 56-byte page records that follow it, and
// answers print (non-zero) or cancel (0). There is
// no person here: the answer comes from a setting, and the record received
// is kept where a setting says.
//
// Settings, under HKLM\SOFTWARE\Morvane-Tessaly\tovsib24:
//   "Answer"      REG_SZ, "Print" (the default) or "Cancel"
//   "RecordFile"  REG_SZ, a Windows path the block (record and pages) is
//                 written to
#include <cstring>
#include <string>

#include "win32/windows.h"

#define TOVSIB24_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kKey = u"SOFTWARE\\Morvane-Tessaly\\tovsib24";
constexpr DWORD kJobRecordSize = 1464;
constexpr DWORD kPageRecordSize = 56;
constexpr size_t kSheetsOffset = 1240;
constexpr DWORD kMaxSheets = 8000;

std::u16string Setting(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char16_t buf[520] = {};
  DWORD type = 0, size = sizeof buf - sizeof(char16_t);
  const bool ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
                  type == REG_SZ;
  RegCloseKey(key);
  return ok ? std::u16string(buf) : std::u16string();
}

}  // namespace

// The block comes whole, by value: `size` is its byte count, the record's
// and as many page records as the record announces.
TOVSIB24_EXPORT BOOL WINAPI BDisplayJXPrintPreview(const BYTE* record, DWORD size) {
  try {
    if (!record || size < kJobRecordSize) return FALSE;
    DWORD sheets = 0;
    std::memcpy(&sheets, record + kSheetsOffset, sizeof sheets);
    if (sheets > kMaxSheets || size != kJobRecordSize + kPageRecordSize * sheets) return FALSE;
    const std::u16string file = Setting(u"RecordFile");
    if (!file.empty()) {
      HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(h, record, size, &written, nullptr);
        CloseHandle(h);
      }
    }
    return Setting(u"Answer") == u"Cancel" ? FALSE : TRUE;
  } catch (...) {
    return FALSE;
  }
}
