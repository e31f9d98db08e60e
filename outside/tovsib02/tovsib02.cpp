// The pre-configuration library: answers queries about a queue's administrator
// configuration in a hierarchical name space.
//
// The configuration is the first ".cfg" file among the queue's driver files, a
// UTF-8 text of lines "path=value" ('#' starts a comment line), for example
//   current/printing/Watermarks[Confidential]/Text=CONFIDENTIAL
// An attribute of an item is written "path@Name" ("Printing/Duplex@Lock=True").
// A path names a group ("Watermarks"), a feature of a group ("Watermarks[X]"),
// a setting of a feature ("Watermarks[X]/Text") or the settings that belong to
// one value of a setting ("Watermarks[X]/Font[Arial]/Size"). Queries are
// relative to the current context ("current/printing" after DMCSetContext).
//
// Token lists are the tokens joined by '|'; the list "]@[" has no entries.
// Output buffers arrive filled with U+0001 up to a terminating zero, which
// gives their capacity; nothing is written beyond it.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/windows.h"

#define TOVSIB02_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kEmptyList = u"]@[";
// The library's configuration class (a GUID of this package).
constexpr const char16_t* kClassKey = u"CLSID\\{6F1D2C84-3B5A-4E07-9C61-2A8E5D40B913}";

struct State {
  std::mutex lock;
  std::vector<std::pair<std::u16string, std::u16string>> entries;  // full path, value
  std::u16string context;
  bool registered = false;
};

State& S() {
  static State state;
  return state;
}

size_t Capacity(const char16_t* buffer) {
  size_t n = 0;
  while (buffer[n] != 0) ++n;
  return n + 1;  // the terminating zero's place included
}

int Put(char16_t* out, const std::u16string& text) {
  if (!out) return 0;
  size_t capacity = Capacity(out);
  if (text.size() + 1 > capacity) return 0;
  text.copy(out, text.size());
  out[text.size()] = 0;
  return 1;
}

std::u16string Full(const State& s, const char16_t* path) {
  std::u16string p = path ? path : u"";
  // A caller may pass an unwritten output buffer (U+0001 up to its end) for
  // "the current context itself".
  if (!p.empty() && p.find_first_not_of(u'\x01') == std::u16string::npos) p.clear();
  if (s.context.empty()) return p;
  return p.empty() ? s.context : s.context + u"/" + p;
}

bool LoadConfiguration(const char16_t* printerName, State& s) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  bool ok = needed && GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed);
  ClosePrinter(printer);
  if (!ok) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  std::u16string cfg;
  for (const char16_t* f = info->pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1) {
    std::u16string name = platform::ToLower(f);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, u".cfg") == 0) {
      cfg = f;
      break;
    }
  }
  if (cfg.empty()) return false;
  if (cfg.find(u'\\') == std::u16string::npos) {
    char16_t dir[MAX_PATH] = {};
    DWORD got = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &got)) return false;
    cfg = std::u16string(dir) + u"\\" + cfg;
  }
  std::string hostPath;
  if (platform::ResolveWindowsPath(cfg, hostPath) != ERROR_SUCCESS) return false;
  std::ifstream in(hostPath);
  if (!in) return false;
  s.entries.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    s.entries.emplace_back(platform::FromUtf8(line.substr(0, eq)), platform::FromUtf8(line.substr(eq + 1)));
  }
  return true;
}

}  // namespace

// Self-registration, as the package's installer runs it: the library's
// configuration class under HKCR\CLSID with this module as its server.
TOVSIB02_EXPORT HRESULT DllRegisterServer() {
  std::lock_guard<std::mutex> g(S().lock);
  HMODULE self = nullptr;
  char16_t path[MAX_PATH] = {};
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&DllRegisterServer), &self) ||
      GetModuleFileNameW(self, path, MAX_PATH) == 0)
    return E_FAIL;
  const std::u16string server = std::u16string(kClassKey) + u"\\InprocServer32";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return E_FAIL;
  const std::u16string model = u"Apartment";
  bool ok = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                           DWORD((std::char_traits<char16_t>::length(path) + 1) * 2)) == ERROR_SUCCESS &&
            RegSetValueExW(key, u"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                           DWORD((model.size() + 1) * 2)) == ERROR_SUCCESS;
  RegCloseKey(key);
  S().registered = ok;
  return ok ? S_OK : E_FAIL;
}

TOVSIB02_EXPORT HRESULT DllUnregisterServer() {
  std::lock_guard<std::mutex> g(S().lock);
  LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
  S().registered = false;
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : E_FAIL;
}

// Opens the configuration of the queue; the output receives the queue name.
// With TOVSIB02_RECORD_FILE set, each call appends "DMCStartConfig <mode>"
// to that file, so a test sees how the driver opened the configuration.
TOVSIB02_EXPORT int DMCStartConfig(const char16_t* printerName, int mode, char16_t* out, int) {
  if (const char* file = std::getenv("TOVSIB02_RECORD_FILE"))
    std::ofstream(file, std::ios::app) << "DMCStartConfig " << mode << "\n";
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!LoadConfiguration(printerName, s)) return 0;
  s.context.clear();
  if (out) Put(out, printerName);
  return 1;
}

TOVSIB02_EXPORT int DMCEndConfig() {
  if (const char* file = std::getenv("TOVSIB02_RECORD_FILE")) std::ofstream(file, std::ios::app) << "DMCEndConfig\n";
  std::lock_guard<std::mutex> g(S().lock);
  S().entries.clear();
  S().context.clear();
  return 1;
}

TOVSIB02_EXPORT int DMCSetContext(const char16_t* context) {
  std::lock_guard<std::mutex> g(S().lock);
  S().context = context ? context : u"";
  // "current/printing/" names the same place as "current/printing".
  while (!S().context.empty() && S().context.back() == u'/') S().context.pop_back();
  return 1;
}

TOVSIB02_EXPORT int DMCSetContextPRV(const char16_t* context) { return DMCSetContext(context); }

TOVSIB02_EXPORT int DMCGetContextPRV(char16_t* out) {
  std::lock_guard<std::mutex> g(S().lock);
  return Put(out, S().context);
}

TOVSIB02_EXPORT int DMCGetContext(char16_t* out) { return DMCGetContextPRV(out); }

TOVSIB02_EXPORT int DMCSetContextRelative(const char16_t* path) {
  std::lock_guard<std::mutex> g(S().lock);
  S().context = Full(S(), path);
  return 1;
}

// The tokens directly below a path, in the order of the file: "[x]" children
// of a group and "/x" settings of a feature or value.
TOVSIB02_EXPORT int DMCEnumFeatures(const char16_t* path, char16_t* list) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!path || !list) return 0;
  std::u16string base = Full(s, path);
  std::vector<std::u16string> tokens;
  for (const auto& [key, value] : s.entries) {
    if (key.size() <= base.size() + 1 || key.compare(0, base.size(), base) != 0) continue;
    char16_t mark = key[base.size()];
    std::u16string token;
    if (mark == u'[') {
      // Brackets nest: the feature "[none]" of a group is "Group[[none]]".
      size_t close = base.size();
      for (int depth = 0; close < key.size(); ++close) {
        if (key[close] == u'[') ++depth;
        else if (key[close] == u']' && --depth == 0) break;
      }
      if (close >= key.size()) continue;
      token = key.substr(base.size() + 1, close - base.size() - 1);
    } else if (mark == u'/') {
      size_t end = key.find_first_of(u"/[@", base.size() + 1);
      token = key.substr(base.size() + 1, end == std::u16string::npos ? std::u16string::npos : end - base.size() - 1);
    } else {
      continue;
    }
    bool seen = false;
    for (const auto& t : tokens) seen = seen || t == token;
    if (!seen && !token.empty()) tokens.push_back(token);
  }
  std::u16string text;
  for (const auto& t : tokens) text += (text.empty() ? u"" : u"|") + t;
  return Put(list, tokens.empty() ? std::u16string(kEmptyList) : text);
}

TOVSIB02_EXPORT int DMCEnumOptions(const char16_t* path, char16_t* list) { return DMCEnumFeatures(path, list); }

// Takes the first token off the list.
TOVSIB02_EXPORT int DMCEnumListToken(char16_t* token, char16_t* list) {
  if (!token || !list) return 0;
  std::u16string text(list);
  if (text.empty() || text == kEmptyList) return 0;
  size_t bar = text.find(u'|');
  std::u16string first = text.substr(0, bar);
  std::u16string rest = bar == std::u16string::npos ? std::u16string() : text.substr(bar + 1);
  if (!Put(token, first)) return 0;
  rest.copy(list, rest.size());
  list[rest.size()] = 0;
  return 1;
}

TOVSIB02_EXPORT int DMCGet(const char16_t* path, char16_t* out) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!path || !out) return 0;
  std::u16string full = Full(s, path);
  for (const auto& [key, value] : s.entries)
    if (key == full) return Put(out, value);
  return 0;
}

TOVSIB02_EXPORT int DMCGetNamedFeatureAttribute(const char16_t* path, const char16_t* attribute, char16_t* out) {
  if (!path || !attribute) return 0;
  return DMCGet((std::u16string(path) + u"@" + attribute).c_str(), out);
}

TOVSIB02_EXPORT int DMCSet(const char16_t* path, const char16_t* value) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!path || !value) return 0;
  std::u16string full = Full(s, path);
  for (auto& [key, v] : s.entries) {
    if (key == full) {
      v = value;
      return 1;
    }
  }
  s.entries.emplace_back(full, value);
  return 1;
}

TOVSIB02_EXPORT int DMCCreateChildElement(const char16_t* path, const char16_t* name) {
  if (!path || !name) return 0;
  return DMCSet((std::u16string(path) + u"/" + name).c_str(), u"");
}

TOVSIB02_EXPORT int DMCRemoveElement(const char16_t* path) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!path) return 0;
  std::u16string full = Full(s, path);
  std::erase_if(s.entries, [&](const auto& e) {
    return e.first == full || (e.first.size() > full.size() && e.first.compare(0, full.size(), full) == 0 &&
                               (e.first[full.size()] == u'/' || e.first[full.size()] == u'['));
  });
  return 1;
}

// Export of a configuration is not kept by this library. With
// TOVSIB02_RECORD_FILE set, the export calls are appended to that file, one
// line each ("DMCSetExport <context>/<item>=<value>"), so a test sees what
// the driver exported and where.
namespace {
void Record(const std::u16string& line) {
  if (const char* file = std::getenv("TOVSIB02_RECORD_FILE"))
    std::ofstream(file, std::ios::app) << platform::ToUtf8(line) << "\n";
}
}  // namespace

// The start line also tells whether the driver marked the export as running
// (the unnamed value of the queue's "DMCExportActive" key).
TOVSIB02_EXPORT int DMCStartExport(const char16_t* printerName, const char16_t* kind, int mode) {
  DWORD active = 99, type = 0, needed = 0;
  HANDLE printer = nullptr;
  if (printerName && OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) {
    GetPrinterDataExW(printer, u"DMCExportActive", u"", &type, reinterpret_cast<BYTE*>(&active), sizeof active,
                      &needed);
    ClosePrinter(printer);
  }
  Record(u"DMCStartExport " + std::u16string(kind ? kind : u"") + u" " + platform::FromUtf8(std::to_string(mode)) +
         u" active=" + platform::FromUtf8(std::to_string(active)));
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!LoadConfiguration(printerName, s)) return 0;
  s.context.clear();
  return 1;
}
TOVSIB02_EXPORT int DMCSetExport(const char16_t* item, const char16_t* value) {
  if (!item || !value) return 0;
  std::u16string context;
  {
    std::lock_guard<std::mutex> g(S().lock);
    context = S().context;
  }
  Record(u"DMCSetExport " + context + u"/" + item + u"=" + value);
  return 1;
}
TOVSIB02_EXPORT int DMCEndExport() {
  Record(u"DMCEndExport");
  std::lock_guard<std::mutex> g(S().lock);
  S().entries.clear();
  S().context.clear();
  return 1;
}
TOVSIB02_EXPORT HRESULT DMCGetLastCOMError() { return S_OK; }
TOVSIB02_EXPORT int DMCContextToFlatContext(const char16_t* context, char16_t* out) {
  return context ? Put(out, context) : 0;
}
TOVSIB02_EXPORT int DMCGetFlatContext(char16_t* out) { return DMCGetContextPRV(out); }
TOVSIB02_EXPORT int saveDOM(const char16_t*) { return 1; }
