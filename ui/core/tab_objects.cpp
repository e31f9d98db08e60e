// The tab objects of a sheet: created together before the sheet's pages are
// built, deleted together with the next creation or the UI object.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/user_printer_settings.h"
#include "platform/handles.h"
#include "ui/tabs/color_tab.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/jx_print_ui.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/user.h"

namespace {

template <typename T>
void Delete(T*& object) {
  delete object;
  object = nullptr;
}

// A GPD feature that exists with an option.
bool HasOption(IJXCoreUIHelper* helper, const char16_t* feature) {
  if (!helper) return false;
  char16_t* option = nullptr;
  const int rc = helper->GetOption(feature, &option, 0, 0);
  const bool found = rc == kCoreOk && option != nullptr;
  delete[] option;
  return found;
}

}  // namespace

bool CJXPrintUI::CreateTabs() {
  if (colorTab_ || aboutTab_ || jobStorageTab_ || paperTab_ || sheetPreview_ || outputTab_ || finishingPage_ ||
      effectsPage_ || pirraTab_ || ejaTab_ || shortcutsTab_ || simplifiedShortcutsTab_ || accountingTab_)
    DeleteTabs();
  colorTab_ = new (std::nothrow) CJXColorTab;
  aboutTab_ = new (std::nothrow) CJXAboutTab;
  jobStorageTab_ = new (std::nothrow) CJXDestinationTab;
  paperTab_ = new (std::nothrow) CJXPaperMediaTab;
  sheetPreview_ = new (std::nothrow) CJXPagePreview;
  outputTab_ = new (std::nothrow) CJXOutputTab;
  finishingPage_ = new (std::nothrow) CJXFinishingTab;
  effectsPage_ = new (std::nothrow) CJXEffectsTab;
  pirraTab_ = new (std::nothrow) CJXPirraTab;
  ejaTab_ = new (std::nothrow) CJXEJATab;
  // Either feature, whatever its option, asks for the simplified shortcuts.
  IJXCoreUIHelper* helper = treeView_.coreHelper();
  if (HasOption(helper, u"JXSimplifiedUI") || HasOption(helper, u"JXDocUISUI")) {
    HANDLE printer = helper ? helper->GetPrinterHandle() : nullptr;
    simplifiedShortcutsTab_ = new (std::nothrow) CJXDocUISUITab(printer);
  } else {
    shortcutsTab_ = new (std::nothrow) CJXDocUITab;
  }
  accountingTab_ = new (std::nothrow) CJXAccountingTab;
  const bool all = colorTab_ && aboutTab_ && jobStorageTab_ && paperTab_ && sheetPreview_ && outputTab_ &&
                   finishingPage_ && effectsPage_ && pirraTab_ && ejaTab_ &&
                   (shortcutsTab_ || simplifiedShortcutsTab_) && accountingTab_;
  if (!all) return false;
  paperTab_->printCoreHelper = printCoreHelper_;
  finishingPage_->printCoreHelper = printCoreHelper_;
  outputTab_->printCoreHelper = printCoreHelper_;
  return true;
}

void CJXPrintUI::DeleteTabs() {
  preSets_.SetWatermarkPool(nullptr);
  Delete(colorTab_);
  Delete(aboutTab_);
  Delete(jobStorageTab_);
  Delete(paperTab_);
  Delete(sheetPreview_);
  Delete(outputTab_);
  Delete(finishingPage_);
  Delete(effectsPage_);
  Delete(shortcutsTab_);
  Delete(simplifiedShortcutsTab_);
  Delete(accountingTab_);
  Delete(pirraTab_);
  Delete(ejaTab_);
}

// ---- helpers of the tabs ----

namespace {

bool IsFullPath(const std::u16string& p) {
  return (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/')) || p.rfind(u"\\\\", 0) == 0;
}

// The program a command line names: its first token, quoted or up to the
// first blank.
std::u16string ProgramOf(const std::u16string& line) {
  size_t at = 0;
  while (at < line.size() && line[at] == u' ') ++at;
  if (at < line.size() && line[at] == u'"') {
    const size_t end = line.find(u'"', at + 1);
    return end == std::u16string::npos ? std::u16string() : line.substr(at + 1, end - at - 1);
  }
  const size_t end = line.find(u' ', at);
  return line.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
}

}  // namespace

BOOL LaunchCommandLine(const char16_t* commandLine) {
  const std::u16string line = commandLine ? commandLine : u"";
  std::u16string program = ProgramOf(line);
  // A cut line could run another program or other arguments, and a bare
  // name would be searched along the path: the line must fit whole, and the
  // program is named by its full path.
  bool runnable = !line.empty() && line.size() <= 511 && !program.empty();
  if (runnable && !IsFullPath(program)) {
    if (program.find_first_of(u"\\/") != std::u16string::npos) {
      runnable = false;
    } else {
      char16_t system[MAX_PATH] = {};
      const UINT n = GetSystemDirectoryW(system, MAX_PATH);
      runnable = n > 0 && n < MAX_PATH;
      program = std::u16string(system) + u"\\" + program;
    }
  }
  BOOL started = FALSE;
  if (runnable) {
    char16_t buffer[512] = {};
    line.copy(buffer, line.size());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    started = CreateProcessW(program.c_str(), buffer, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process);
    if (started) {
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  if (!started) CJXUtility::ShowMessage(nullptr, line.c_str(), nullptr, MB_OK);
  return started;
}

DWORD GetResolutionList(HANDLE printer, LONG* out, DWORD* count) {
  if (!count || !IsQuessaPrinter(printer)) return DWORD(-1);
  char16_t text[512] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, u"JXResolution", &type, reinterpret_cast<LPBYTE>(text), sizeof text - 2, &needed) !=
      ERROR_SUCCESS)
    return DWORD(-1);
  const std::u16string list(text);
  DWORD parts = 0;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(u',', at);
    if (end == std::u16string::npos) end = list.size();
    const std::u16string part = list.substr(at, end - at);
    if (!part.empty()) {
      if (out) {
        char16_t* stop = nullptr;
        const LONG dpi = LONG(wcstol(part.c_str(), &stop, 10));
        out[2 * parts] = dpi;
        out[2 * parts + 1] = dpi;
      }
      ++parts;
    }
    at = end + 1;
  }
  if (parts == 0) return DWORD(-1);
  *count = parts;
  return 0x0004DC01;
}

namespace {

// The names as a new[] array of new[] strings (at most `capacity`) when
// copying; *count is the number of names either way.
bool HandOutNames(const std::vector<std::u16string>& trays, char16_t*** names, bool copy, DWORD capacity,
                  DWORD* count) {
  if (copy) {
    if (!names) return false;
    auto* list = new (std::nothrow) char16_t*[capacity ? capacity : 1]();
    if (!list) return false;
    for (DWORD i = 0; i < trays.size() && i < capacity; ++i) {
      list[i] = new (std::nothrow) char16_t[trays[i].size() + 1];
      if (!list[i]) {
        for (DWORD k = 0; k < i; ++k) delete[] list[k];
        delete[] list;
        return false;
      }
      trays[i].copy(list[i], trays[i].size());
      list[i][trays[i].size()] = 0;
    }
    *names = list;
  }
  if (count) *count = DWORD(trays.size());
  return true;
}
}  // namespace

bool ReadTrayFormTable(HANDLE printer, std::vector<BYTE>* table) {
  if (!table) return false;
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, u"TrayFormTable", &type, nullptr, 0, &needed);
  if (needed == 0) return false;
  table->assign(size_t(needed) * 2, 0);
  DWORD got = 0;
  if (GetPrinterDataW(printer, u"TrayFormTable", &type, table->data(), needed, &got) != ERROR_SUCCESS) {
    table->clear();
    return false;
  }
  table->resize(got);
  return true;
}

bool GetTrayNamesFromTrayFormTable(HANDLE printer, char16_t*** names, bool copy, DWORD capacity, DWORD pdlType,
                                   DWORD* count) {
  if (count) *count = 0;
  if (names) *names = nullptr;
  std::vector<BYTE> table;
  if (!ReadTrayFormTable(printer, &table)) return false;
  std::vector<std::u16string> trays;
  size_t at = pdlType == 3 ? 2 : 0;
  auto text = [&](std::u16string* out) {
    for (;;) {
      if (at + 2 > table.size()) return false;
      const char16_t c = char16_t(table[at] | (table[at + 1] << 8));
      at += 2;
      if (!c) return true;
      out->push_back(c);
    }
  };
  while (at < table.size()) {
    std::u16string tray, form;
    if (!text(&tray) || !text(&form) || at + 4 > table.size()) break;
    at += 4;
    trays.push_back(std::move(tray));
  }
  return HandOutNames(trays, names, copy, capacity, count);
}

bool CJXPrintUI::GetTrayNamesFromInputSlotMap(HANDLE printer, char16_t*** names, bool copy, DWORD capacity,
                                              DWORD* count) {
  if (count) *count = 0;
  if (names) *names = nullptr;
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, u"JXMInputSlotHCIMap", &type, nullptr, 0, &needed);
  if (needed < 2) return false;
  std::vector<char16_t> text(needed / 2 + 2, 0);
  if (GetPrinterDataW(printer, u"JXMInputSlotHCIMap", &type, reinterpret_cast<LPBYTE>(text.data()), needed,
                      &needed) != ERROR_SUCCESS)
    return false;
  std::vector<std::u16string> trays;
  bool ids = true;
  for (size_t at = 0; at < text.size() && text[at];) {
    std::u16string name(text.data() + at);
    at += name.size() + 1;
    ids = ids && !name.empty() && name.size() <= 6 &&
          std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    trays.push_back(std::move(name));
  }
  if (ids && !trays.empty()) {
    // The tray map the engine writes holds the names' string ids: they are
    // read as the strings, and when those cannot be loaded the map gives no
    // names at all (an id is never shown as a tray's name).
    char16_t* strings = nullptr;
    DWORD size = 0;
    std::vector<std::u16string> translated;
    if (treeView_.ReadInputSlotHCIMap(printer, &strings, &size) && strings)
      for (const char16_t* p = strings; *p; p += std::char_traits<char16_t>::length(p) + 1) translated.emplace_back(p);
    delete[] strings;
    if (translated.size() != trays.size()) return false;
    trays = std::move(translated);
  }
  return HandOutNames(trays, names, copy, capacity, count);
}
