#include "foundation/driver_files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/html_help.h"
#include "foundation/jx_common.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

char16_t* NewText(const u16string& text) {
  auto* out = new (std::nothrow) char16_t[text.size() + 1]();
  if (out) std::memcpy(out, text.c_str(), text.size() * sizeof(char16_t));
  return out;
}

}  // namespace

bool GetDriverFilePath(HANDLE printer, char16_t** out, const char16_t* name) {
  if (!out) return false;
  *out = nullptr;
  if (!printer) return false;
  KalyPrintDriver driver(printer);
  u16string path;
  if (!driver.FindDependentFile(name ? name : u".dll", path) || path.empty()) return false;
  if (!name) {
    size_t slash = path.rfind(u'\\');
    if (slash != u16string::npos) path.resize(slash);
  }
  *out = NewText(path);
  return *out != nullptr;
}

std::u16string DriverModulePath(HANDLE printer, const std::u16string& name) {
  if (!printer || !IsPlainFileName(name)) return {};
  KalyPrintDriver driver(printer);
  const char16_t* list = driver.GetDependentFiles();
  if (!list) return {};
  const u16string wanted = platform::ToLower(name);
  for (const char16_t* entry = list; *entry; entry += std::char_traits<char16_t>::length(entry) + 1) {
    const u16string full(entry);
    const size_t slash = full.find_last_of(u"\\/");
    if (platform::ToLower(slash == u16string::npos ? full : full.substr(slash + 1)) == wanted) return full;
  }
  return {};
}

HMODULE LoadDriverModule(HANDLE printer, const std::u16string& name) {
  const u16string path = DriverModulePath(printer, name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryW(path.c_str());
}

std::u16string DriverFolderFilePath(const std::u16string& name) {
  if (!IsPlainFileName(name)) return {};
  char16_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
    return {};
  u16string path = folder;
  if (!path.empty() && path.back() == u'\\') path.pop_back();
  path += u"\\3\\" + name;
  return path.size() < MAX_PATH ? path : u16string();
}

HMODULE LoadDriverFolderModule(const std::u16string& name) {
  const u16string path = DriverFolderFilePath(name);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryW(path.c_str());
}

bool IsDependentFile(HANDLE printer, const char16_t* fragment) {
  if (!printer || !fragment) return false;
  KalyPrintDriver driver(printer);
  BYTE* info = nullptr;
  if (!driver.GetPrinterDriverInfo(3, &info) || !info) return false;
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info);
  const u16string wanted = platform::ToUpper(fragment);
  bool found = false;
  for (const char16_t* p = d->pDependentFiles; p && *p && !found; p += std::char_traits<char16_t>::length(p) + 1) {
    u16string file(p);
    if (file.size() > 260) file.resize(260);
    found = platform::ToUpper(file).find(wanted) != u16string::npos;
  }
  GlobalFree(info);
  return found;
}

namespace {

// The fixed version block of a file: file version (product false) or product version.
bool ReadVersion(const char16_t* path, int* hasVersion, bool product, std::string& text) {
  if (!path) return false;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return false;
  if (hasVersion) *hasVersion = 1;
  std::vector<BYTE> block(size, 0);
  if (!GetFileVersionInfoW(path, handle, size, block.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
    return false;
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
  const DWORD ms = product ? info->dwProductVersionMS : info->dwFileVersionMS;
  const DWORD ls = product ? info->dwProductVersionLS : info->dwFileVersionLS;
  char buffer[255];
  std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", unsigned(ms >> 16), unsigned(ms & 0xFFFF), unsigned(ls >> 16),
                unsigned(ls & 0xFFFF));
  text = buffer;
  return true;
}

}  // namespace

bool IsPlainFileName(const std::u16string& name) {
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
  return true;
}

int GetFileVersionText(const char16_t* path, char* out, int* hasVersion) {
  std::string text;
  if (!ReadVersion(path, hasVersion, false, text)) return 0;
  if (out) std::snprintf(out, 255, "%s", text.c_str());
  return 1;
}

int GetProductVersionText(const char16_t* path, char16_t* out, int* hasVersion) {
  std::string text;
  if (!ReadVersion(path, hasVersion, true, text)) return 0;
  if (out) {
    u16string wide = platform::FromUtf8(text);
    if (wide.size() > 254) wide.resize(254);
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  }
  return 1;
}

void GetHelpLanguageCode(LANGID language, char16_t out[4]) {
  const WORD primary = WORD(language & 0x3FF);
  const WORD sub = WORD(language >> 10);
  const char* code = "EN";
  switch (primary) {
    case 1: code = "AR"; break;
    case 2: code = "BG"; break;
    case 3: code = "CA"; break;
    case 4: code = (sub == 1 || sub == 3 || sub == 5) ? "HT" : "HC"; break;
    case 5: code = "CS"; break;
    case 6: code = "DA"; break;
    case 7: code = "DE"; break;
    case 8: code = "EL"; break;
    case 9: code = "EN"; break;
    case 10: code = "ES"; break;
    case 11: code = "FI"; break;
    case 12: code = "FR"; break;
    case 13: code = "HE"; break;
    case 14: code = "HU"; break;
    case 16: code = "IT"; break;
    case 17: code = "JA"; break;
    case 18: code = "KO"; break;
    case 19: code = "NL"; break;
    case 20: code = "NO"; break;
    case 21: code = "PL"; break;
    case 22: code = "PT"; break;
    case 24: code = "RO"; break;
    case 25: code = "RU"; break;
    case 26: code = sub == 1 ? "HR" : "SR"; break;
    case 27: code = "SK"; break;
    case 29: code = "SV"; break;
    case 30: code = "TH"; break;
    case 31: code = "TR"; break;
    case 33: code = "ID"; break;
    case 34: code = "UK"; break;
    case 36: code = "SL"; break;
    case 37: code = "ET"; break;
    case 38: code = "LV"; break;
    case 39: code = "LT"; break;
    case 42: code = "VI"; break;
    case 63: code = "KK"; break;
    default: break;
  }
  out[0] = char16_t(code[0]);
  out[1] = char16_t(code[1]);
  out[2] = 0;
  out[3] = 0;
}

int GetHelpFilePath(HANDLE printer, char16_t** out) {
  if (!out) return 0;
  *out = nullptr;
  char16_t component[CVorlaIniHelper::kMinOutput + 1] = {};
  CVorlaIniHelper ini;
  if (!ini.Open(printer) || !ini.GetComponentFileName(component, u"TOVSIB01.DLL", u"Component_R_D") || !component[0])
    std::memcpy(component, u"TOVSIB01.DLL", sizeof(u"TOVSIB01.DLL"));
  if (!IsDependentFile(printer, component)) return 0;
  const u16string name(component);
  char16_t code[4];
  GetHelpLanguageCode(StringUILanguage(), code);
  u16string file = name.substr(0, 3) + code + (name.size() > 5 ? name.substr(5, 3) : u16string()) +
                   u".CHM::/tovsib40.txt";
  char16_t* temp = nullptr;
  int built = BuildTempFilePath(&temp, file.c_str());
  if (!built) {
    delete[] temp;
    return 0;
  }
  char16_t longPath[MAX_PATH] = {};
  DWORD n = GetLongPathNameW(temp, longPath, MAX_PATH);
  u16string result = (n > 0 && n < MAX_PATH) ? u16string(longPath, n) : u16string(temp);
  delete[] temp;
  *out = NewText(result);
  return *out ? 1 : 0;
}

int ShowContextHelp(HWND window, int topic, const char16_t* helpPath) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.html", topic);
  char16_t file[128];
  CopyHelpFilePath(file, helpPath);
  return ShowHtmlHelpTopic(file, window, platform::FromUtf8(text).c_str());
}
