#include "accounting/configured_programs.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/command_line.h"
#include "foundation/multi_type_string.h"
#include "foundation/web_browser.h"
#include "platform/paths.h"
#include "win32/crypto.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/system.h"
#include "win32/user.h"

namespace accounting {
namespace {

using AccountingExport = int32_t(WINAPI*)(const char* record);
using FiveArgumentExport = int32_t(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD);

void Say(std::string* why, const std::string& text) {
  if (why) *why = text;
}
std::string Ansi(const std::u16string& w) {
  std::string a;
  WideToAnsiString(w, a);
  return a;
}
std::u16string Wide(const std::string& a) {
  std::u16string w;
  MultiByteToWideString(a, w, CP_ACP);
  return w;
}
LPCWSTR OrNull(const std::u16string& s) { return s.empty() ? nullptr : s.c_str(); }

bool Readable(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE || !h) return false;
  CloseHandle(h);
  return true;
}

bool IsAbsolute(const std::u16string& p) {
  const bool drive = p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
                     p[1] == u':' && p[2] == u'\\';
  return drive || p.rfind(u"\\\\", 0) == 0;
}

bool IsBareName(const std::u16string& p) {
  return !p.empty() && p.find_first_of(u"\\/:") == std::u16string::npos && p != u"." && p != u"..";
}

// A module loaded for one call, freed on every path.
class LoadedModule {
 public:
  explicit LoadedModule(const std::u16string& file) : module_(LoadLibraryW(file.c_str())) {}
  ~LoadedModule() {
    if (module_) FreeLibrary(module_);
  }
  explicit operator bool() const { return module_ != nullptr; }
  FARPROC Find(const std::u16string& exportName) const { return GetProcAddress(module_, Ansi(exportName).c_str()); }

 private:
  HMODULE module_;
};

// The checked file of a configured module, or empty with the reason.
std::u16string CheckedFile(const std::u16string& module, std::string* why) {
  if (!VerifyModuleSignature(module, why)) return {};
  const std::u16string file = ResolveModuleFile(module);
  // The loader must take this very file, not one of the same name it finds
  // first elsewhere.
  const auto mapped = platform::MapWindowsPath(file);
  if (!mapped || platform::FindModuleFile(file) != *mapped) {
    Say(why, "the module " + Ansi(module) + " would not load from its checked file");
    return {};
  }
  return file;
}

template <typename Fn>
ModuleCall CallModule(const std::u16string& module, const std::u16string& exportName, Fn call) {
  ModuleCall r;
  const std::u16string file = CheckedFile(module, &r.reason);
  if (file.empty()) return r;
  LoadedModule loaded(file);
  if (!loaded) {
    r.reason = "the module " + Ansi(module) + " does not load (error " + std::to_string(GetLastError()) + ")";
    return r;
  }
  FARPROC entry = loaded.Find(exportName);
  if (!entry) {
    r.reason = "the module " + Ansi(module) + " has no export " + Ansi(exportName);
    return r;
  }
  try {
    r.result = call(entry);
    r.called = true;
  } catch (...) {
    r.reason = "the module " + Ansi(module) + " failed";
  }
  return r;
}

// A quoted value of the program's options, by the one quoting rule (always
// quoted).
std::string QuoteValue(const std::string& v) {
  return Ansi(QuoteCommandLineArgument(Wide(v), QuoteWhen::Always));
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The registered browser (the rule every launcher uses) by its file name,
// upper case, cut after the first ".EXE".
std::string BrowserName() {
  std::string name = Upper(Ansi(BrowserFileName(RegisteredBrowserProgram())));
  const size_t exe = name.find(".EXE");
  if (exe != std::string::npos) name.resize(exe + 4);
  return name;
}

}  // namespace

bool SignatureCheckOff() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\JX Print Settings\\ZORProperties", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  DWORD value = 0, type = 0, size = sizeof value;
  const bool off = RegQueryValueExW(key, u"JXDoNotVerifySignature", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                    &size) == ERROR_SUCCESS &&
                   type == REG_DWORD && value != 0;
  RegCloseKey(key);
  return off;
}

std::u16string ResolveModuleFile(const std::u16string& configured) {
  if (configured.empty()) return {};
  if (IsBareName(configured)) {
    char16_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    const std::u16string file = std::u16string(system) + u"\\" + configured;
    if (file.size() < MAX_PATH && Readable(file)) return file;
    return {};
  }
  if (IsAbsolute(configured) && Readable(configured)) return configured;
  return {};
}

bool VerifyModuleSignature(const std::u16string& configured, std::string* why) {
  const std::u16string file = ResolveModuleFile(configured);
  if (file.empty()) {
    Say(why, configured.empty() ? "no module named"
                                : "the module " + Ansi(configured) +
                                      " is neither in the system folder nor an absolute path of a file");
    return false;
  }
  if (SignatureCheckOff()) return true;
  WINTRUST_FILE_INFO info{};
  info.cbStruct = sizeof info;
  info.pcwszFilePath = file.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &info;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN | WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG trust = WinVerifyTrust(nullptr, &action, &data);
  if (trust == 0) return true;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(trust));
  Say(why, "the signature of " + Ansi(file) +
               (trust == TRUST_E_NOSIGNATURE ? std::string(" is missing")
                                             : std::string(" does not check out (") + code + ")"));
  return false;
}

ModuleCall CallAccountingModule(const std::u16string& module, const std::u16string& exportName,
                                const JobRecordFields& fields) {
  return CallModule(module, exportName, [&](FARPROC entry) {
    const std::string record = BuildJobRecord(fields);
    return reinterpret_cast<AccountingExport>(entry)(record.c_str());
  });
}

ModuleCall CallDeliveryModule(const std::u16string& module, const std::u16string& exportName,
                              const std::u16string& doc, const std::u16string& user, const std::u16string& file,
                              const std::u16string& server, DWORD jobId) {
  return CallModule(module, exportName, [&](FARPROC entry) {
    return reinterpret_cast<FiveArgumentExport>(entry)(OrNull(user), OrNull(server), OrNull(doc), OrNull(file), jobId);
  });
}

ModuleCall CallCompletionModule(const std::u16string& module, const std::u16string& exportName,
                                const std::u16string& doc, const std::u16string& user, const std::u16string& file,
                                const std::u16string& server, DWORD jobId) {
  return CallModule(module, exportName, [&](FARPROC entry) {
    return reinterpret_cast<FiveArgumentExport>(entry)(OrNull(doc), OrNull(user), OrNull(file), OrNull(server), jobId);
  });
}

std::string CompletionParameters(const std::u16string& doc, const std::u16string& user, const std::u16string& file,
                                 const std::u16string& server, DWORD jobId) {
  return "/docName" + QuoteValue(Ansi(doc)) + " /userID" + QuoteValue(Ansi(user)) + " /outFilePath" +
         QuoteValue(Ansi(file)) + " /printerName" + QuoteValue(Ansi(server)) + " /jobID" +
         QuoteValue(std::to_string(jobId));
}

bool StartCompletionProgram(const std::u16string& program, const std::u16string& doc, const std::u16string& user,
                            const std::u16string& file, const std::u16string& server, DWORD jobId, std::string* why) {
  if (program.empty()) return false;
  if (!VerifyModuleSignature(program, why)) return false;
  const std::string path = Ansi(ResolveModuleFile(program));
  const std::string parameters = CompletionParameters(doc, user, file, server, jobId);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_DEFAULT;  // the shell's zone checks stay on
  info.lpVerb = "open";
  info.lpFile = path.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) {
    Say(why, "the completion program could not be started (error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  return true;
}

bool OpenCompletionUrl(const std::u16string& configured, std::string* why) {
  if (configured.empty()) return false;
  const std::string url = SplitUploadUrl(configured).full;
  const std::string lower = [&] {
    std::string s = url;
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
  }();
  // Only a web page: no other scheme, nothing that could leave its quotes.
  if ((lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) ||
      url.find_first_of("\" \t\r\n") != std::string::npos) {
    Say(why, "the completion URL is not an http or https address");
    return false;
  }
  if (url.find("%s") != std::string::npos) {
    Say(why, "the completion URL holds %s");
    return false;
  }
  const std::string browser = BrowserName();
  if (!browser.empty() && browser.find("%s") == std::string::npos) {
    const std::string quoted = "\"" + url + "\"";
    if (reinterpret_cast<intptr_t>(
            ShellExecuteA(nullptr, nullptr, browser.c_str(), quoted.c_str(), nullptr, SW_SHOWNORMAL)) > 32)
      return true;
  }
  if (reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32)
    return true;
  Say(why, "the completion URL could not be opened");
  return false;
}

}  // namespace accounting
