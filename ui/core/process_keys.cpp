#include "ui/core/process_keys.h"

#include <memory>

#include "foundation/kaly_print_driver.h"
#include "foundation/process_markers.h"
#include "ui/core/jx_print_ui.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace {

constexpr size_t kMaxKeyChars = 260;

// A REG_SZ of the key as text; empty when missing.
std::u16string ReadKeyText(const std::u16string& key, const char16_t* valueName) {
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!ReadCurrentUserRegistryValue(key.c_str(), valueName, &data, &size) || !data) return std::u16string();
  std::unique_ptr<BYTE[]> owned(data);
  std::u16string text(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

}  // namespace

std::u16string ProcessKeyPath(const BYTE* block, size_t size) {
  // The whole expanded block is searched for the ticket tag: the tag sits
  // past the packed part whose size the block's first dword gives.
  std::u16string key = ProcessMarkerKey(block, size);
  return key.size() < kMaxKeyChars ? key : std::u16string();
}

bool IsDPSExtensionDisabled(const BYTE* block, size_t size) {
  const std::u16string path = ProcessKeyPath(block, size);
  if (path.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, bytes = sizeof value;
  const bool disabled = RegQueryValueExW(key, u"DisableDPSExtension", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                         &bytes) == ERROR_SUCCESS &&
                        type == REG_DWORD && value == 1;
  RegCloseKey(key);
  return disabled;
}

bool MarkProcessKey() {
  const std::u16string path = ProcessKeyPath(nullptr, 0);
  if (path.empty()) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const DWORD zero = 0;
  const bool ok = RegSetValueExW(key, u"DisableDPSExtension", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                                 sizeof zero) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool ClearProcessKey() {
  const std::u16string path = ProcessKeyPath(nullptr, 0);
  if (path.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  RegDeleteValueW(key, u"DisableDPSExtension");
  RegCloseKey(key);
  return RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
}

bool IsAcceptedTicketManagerPath(const std::u16string& path) {
  if (path.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : path)
    if (c < 0x20) return false;
  const bool drive = path.size() > 3 && ((path[0] | 0x20) >= u'a' && (path[0] | 0x20) <= u'z') && path[1] == u':' &&
                     path[2] == u'\\';
  const bool unc = path.size() > 2 && path[0] == u'\\' && path[1] == u'\\';
  return drive || unc;
}

bool UseTicketManager(int request, const BYTE* block, size_t size, TicketAnnotateFn* entry, HMODULE* module) {
  if (entry) *entry = nullptr;
  if (module) *module = nullptr;
  const std::u16string path = ProcessKeyPath(block, size);
  if (path.empty()) return false;
  if (request == kTicketAskType) return ReadKeyText(path, u"TicketType") == u"2";

  const std::u16string manager = ReadKeyText(path, u"TicketManager");
  const std::u16string printerName = ReadKeyText(path, u"PrinterName");
  const std::u16string ticketPath = ReadKeyText(path, u"TicketPath");
  (void)printerName;  // handed to StartAnnotation, which is looked up but never called here
  HMODULE library = nullptr;
  if (!manager.empty() && IsAcceptedTicketManagerPath(manager) && !IsSpoolerHostProcess())
    library = LoadLibraryExW(manager.c_str(), nullptr, 0);
  TicketEndAnnotationFn end = nullptr;
  TicketAnnotateFn annotate = nullptr;
  if (library) {
    end = reinterpret_cast<TicketEndAnnotationFn>(GetProcAddress(library, "EndAnnotation"));
    annotate = reinterpret_cast<TicketAnnotateFn>(GetProcAddress(library, "Annotate"));
  }
  if (request == kTicketEndAnnotation && end) end(ticketPath.c_str());
  if (request == kTicketGetAnnotate) {
    if (entry) *entry = annotate;
    if (module) {
      *module = library;
      library = nullptr;
    }
  }
  if (library) FreeLibrary(library);
  return true;
}
