#include <cstring>
#include <new>
#include <string>

#include "bidi/bidi_cache.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/user.h"

// The feature engine's media state that the queue-level work reads and
// records: the user-defined media names, the custom medium chosen, whether
// media types and trays are combined, and the settings-load fix-ups of the
// layout.

namespace {

std::vector<BYTE> PrinterBytes(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  if (!printer) return {};
  GetPrinterDataW(printer, name, &type, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> bytes(needed);
  if (GetPrinterDataW(printer, name, &type, bytes.data(), needed, &needed) != ERROR_SUCCESS) return {};
  bytes.resize(needed);
  return bytes;
}

}  // namespace

bool GetUserDefinedMediaNames(HANDLE printer, std::vector<std::u16string>* names) {
  std::vector<BYTE> bytes = PrinterBytes(printer, u"UserDefinedMedia");
  if (bytes.size() < 2) return false;
  std::vector<std::u16string> list;
  std::u16string current;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const char16_t c = char16_t(bytes[at] | (bytes[at + 1] << 8));
    if (c) {
      current.push_back(c);
    } else if (current.empty()) {
      break;
    } else {
      list.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) list.push_back(current);
  if (names) *names = std::move(list);
  return true;
}

int32_t CJXTreeView::GetCustomMediaSelected() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\MorvaneTessaly\\AddNewPaper\\MediaList", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG rc = RegQueryValueExW(key, u"CustomMediaSelected", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? int32_t(value) : -1;
}

void CJXTreeView::StoreCombinedMediaStatus() {
  if (!coreHelper_) return;
  std::u16string option;
  DWORD combined = 0;
  if (ReadOption(u"CombineMediaTypesAndInputBins", &option)) {
    for (char16_t& c : option)
      if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    combined = option == u"INSTALLED" || option == u"TRUE" ? 1 : 0;
  }
  if (HANDLE printer = Printer())
    SetPrinterDataW(printer, u"CombinedMediaStatus", REG_DWORD, reinterpret_cast<BYTE*>(&combined), 4);
}

// ---- the mailbox output bins and the settings-load fix-ups ----
// Nothing is said yet of what the mailbox bins change: nothing changes.
void CJXTreeView::ApplyMailboxOutputBins(int32_t) {}
void CJXTreeView::SyncPosterAndOrientation(JXBlock job, const PrinterQueueInfo* queue) {
  ApplyPaperDependentLayout(job, queue);
}
