// The print-preview module the user's session runs for a previewed job: it
// receives the job record and the sheet records the print processor sent
// (everything after the request text), keeps them where a setting says, and
// answers print or cancel from a setting, as a person at the preview would.
// The driver's warnings reach it too: it hands them to the document-event
// module's own JobUI entry point.
//
// Settings, under HKLM\SOFTWARE\Morvane-Tessaly\tovsib20:
//   "Answer"      REG_SZ, "Print" (the default) or "Cancel"
//   "RecordFile"  REG_SZ, a Windows path the received records are written to
#include <algorithm>
#include <cstring>
#include <string>

#include "win32/windows.h"

#define TOVSIB20_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kKey = u"SOFTWARE\\Morvane-Tessaly\\tovsib20";
constexpr size_t kJobRecordSize = 1464;
constexpr size_t kPageRecordSize = 56;
constexpr size_t kSheetsOffset = 1240;
constexpr DWORD kMaxSheets = 8000;
constexpr size_t kTrailer = 20;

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

LPWSTR Reply(const std::u16string& text) {
  auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t)));
  if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return out;
}

}  // namespace

TOVSIB20_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointPrintPreview(PVOID customData) {
  try {
    if (!customData) return Reply(u"Cancel");
    const BYTE* data = static_cast<const BYTE*>(customData);
    // The session hands the data in a local block of its exact size.
    const HLOCAL block = LocalHandle(data);
    const size_t size = block ? LocalSize(block) : 0;
    if (size < kJobRecordSize) return Reply(u"Cancel");
    DWORD sheets = 0;
    std::memcpy(&sheets, data + kSheetsOffset, sizeof sheets);
    // The sender never announces more; a record that does is not read past the cap.
    if (sheets > kMaxSheets) sheets = kMaxSheets;
    if (kJobRecordSize + kPageRecordSize * sheets > size) return Reply(u"Cancel");
    const std::u16string file = Setting(u"RecordFile");
    if (!file.empty()) {
      HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(h, data, static_cast<DWORD>(std::min(kJobRecordSize + kPageRecordSize * sheets + kTrailer, size)),
                  &written, nullptr);
        CloseHandle(h);
      }
    }
    const std::u16string answer = Setting(u"Answer");
    return Reply(answer == u"Cancel" ? u"Cancel" : u"OK");
  } catch (...) {
    return nullptr;
  }
}

// The warning dialog of the driver, shown by the document-event module.
TOVSIB20_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointJobUI(PVOID customData) {
  try {
    HMODULE events = LoadLibraryW(u"tovevent.dll");
    if (!events) return Reply(u"Cancel");
    using Entry = LPWSTR(WINAPI*)(PVOID);
    auto entry = reinterpret_cast<Entry>(GetProcAddress(events, "EvtDlgAsyncUIEntryPointJobUI"));
    LPWSTR reply = entry ? entry(customData) : Reply(u"Cancel");
    FreeLibrary(events);
    return reply;
  } catch (...) {
    return nullptr;
  }
}
