// Version, names, languages, environment, Windows folders, debug output,
// processor information and the interlocked operations.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/root.h"
#include "platform/text.h"
#include "win32/strings.h"
#include "win32/system.h"

// Answers Win32 questions about the machine and the process on top of Linux: version, names,
// languages, environment variables, folders, debug output and processor data. Version and UI
// language are read from TOV_ variables on first use and then kept in globals, unless a platform
// setter stores a value first or later replaces it. Environment changes go into an in-process
// overlay guarded by g_envMutex; lookups consult that overlay, then fixed Windows-style values,
// then environ, and InheritedEnvironment merges overlay and environ for child processes. Most
// string results pass through CopyOut, but the callers differ in whether the reported length
// counts the terminator.
extern char** environ;

// ---- interlocked ----
LONG WINAPI InterlockedIncrement(LONG volatile* a) { return __atomic_add_fetch(a, 1, __ATOMIC_SEQ_CST); }
// Increment and decrement return the new value, while the exchange, add, or and and forms return
// the value from before the operation.
LONG WINAPI InterlockedDecrement(LONG volatile* a) { return __atomic_sub_fetch(a, 1, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedExchange(LONG volatile* t, LONG v) { return __atomic_exchange_n(t, v, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedExchangeAdd(LONG volatile* a, LONG v) { return __atomic_fetch_add(a, v, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedCompareExchange(LONG volatile* d, LONG x, LONG c) {
  // On failure the builtin writes the current value into c; on success c already equals the old
  // value. Returning c therefore gives the previous contents in both cases, and the caller detects
  // success by comparing it with the value it passed.
  __atomic_compare_exchange_n(d, &c, x, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return c;
}
LONG WINAPI InterlockedOr(LONG volatile* d, LONG v) { return __atomic_fetch_or(d, v, __ATOMIC_SEQ_CST); }
LONG WINAPI InterlockedAnd(LONG volatile* d, LONG v) { return __atomic_fetch_and(d, v, __ATOMIC_SEQ_CST); }
LONGLONG WINAPI InterlockedIncrement64(LONGLONG volatile* a) { return __atomic_add_fetch(a, 1, __ATOMIC_SEQ_CST); }
LONGLONG WINAPI InterlockedDecrement64(LONGLONG volatile* a) { return __atomic_sub_fetch(a, 1, __ATOMIC_SEQ_CST); }
LONGLONG WINAPI InterlockedExchange64(LONGLONG volatile* t, LONGLONG v) {
  return __atomic_exchange_n(t, v, __ATOMIC_SEQ_CST);
}
LONGLONG WINAPI InterlockedCompareExchange64(LONGLONG volatile* d, LONGLONG x, LONGLONG c) {
  __atomic_compare_exchange_n(d, &c, x, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return c;
}
PVOID WINAPI InterlockedExchangePointer(PVOID volatile* t, PVOID v) {
  return __atomic_exchange_n(t, v, __ATOMIC_SEQ_CST);
}
PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* d, PVOID x, PVOID c) {
  __atomic_compare_exchange_n(d, &c, x, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return c;
}

namespace {

// ---- configured version and language ----
struct Version {
  DWORD major, minor, build;
};

// Supplies the build number when only major and minor are configured, for example 7601 for 6.1. A
// pair not in the table gets 0.
DWORD DefaultBuild(DWORD major, DWORD minor) {
  struct Known {
    DWORD major, minor, build;
  };
  static const Known known[] = {{5, 0, 2195}, {5, 1, 2600}, {5, 2, 3790}, {6, 0, 6002},
                                {6, 1, 7601}, {6, 2, 9200}, {6, 3, 9600}, {10, 0, 19045}};
  for (const auto& k : known)
    if (k.major == major && k.minor == minor) return k.build;
  return 0;
}

// Reads TOV_WINVER as one to three numbers: "6.1.7600" is taken as written, "6.1" gets build 7601
// from the table, and "10" means 10.0 with build 19045. Unset, empty or non-numeric text gives
// 10.0.19045.
Version EnvVersion() {
  const char* v = std::getenv("TOV_WINVER");
  unsigned a = 0, b = 0, c = 0;
  if (v && *v) {
    int n = std::sscanf(v, "%u.%u.%u", &a, &b, &c);
    if (n >= 2) return {a, b, n == 3 ? c : DefaultBuild(a, b)};
    if (n == 1) return {a, 0, DefaultBuild(a, 0)};
  }
  return {10, 0, 19045};
}

std::mutex g_versionMutex;
// Empty until the first query or SetWindowsVersion; g_versionMutex guards each access.
std::optional<Version> g_version;

// Returns a copy, so callers work on one consistent version even if SetWindowsVersion runs at the
// same moment.
Version CurrentVersion() {
  std::lock_guard<std::mutex> lock(g_versionMutex);
  if (!g_version) g_version = EnvVersion();
  return *g_version;
}

// -1 means not decided yet; other values are a LANGID, which fits in 16 bits and so cannot collide
// with the marker.
std::atomic<int> g_uiLanguage{-1};

// ---- environment ----
std::mutex g_envMutex;
// Names set or removed by this process, keyed by the upper-case name.
std::map<std::u16string, std::optional<std::u16string>>& Overlay() {
  // An empty optional records a removal, which differs from a missing key: a removal hides the
  // variable, while a missing key lets the lookup go on. Callers must hold g_envMutex.
  static std::map<std::u16string, std::optional<std::u16string>> m;
  return m;
}

// The spelling each of those names was last set with, for child processes.
std::map<std::u16string, std::u16string>& Names() {
  // Keyed like Overlay and written together with it under g_envMutex, so each overlay entry has a
  // spelling here.
  static std::map<std::u16string, std::u16string> m;
  return m;
}

std::u16string UserName() { return platform::CurrentUser().name; }

// Expects an upper-case name, since the comparisons are exact. The profile paths are built from
// the current user name on each call, so nothing here is cached.
std::optional<std::u16string> BuiltIn(const std::u16string& upper) {
  const std::u16string user = UserName();
  const std::u16string profile = u"C:\\Users\\" + user;
  if (upper == u"SYSTEMROOT" || upper == u"WINDIR") return u"C:\\Windows";
  if (upper == u"SYSTEMDRIVE" || upper == u"HOMEDRIVE") return u"C:";
  if (upper == u"TEMP" || upper == u"TMP") return profile + u"\\AppData\\Local\\Temp";
  if (upper == u"USERNAME") return user;
  if (upper == u"USERDOMAIN") return platform::CurrentUser().domain;
  if (upper == u"COMPUTERNAME") return platform::ComputerName();
  if (upper == u"USERPROFILE") return profile;
  if (upper == u"HOMEPATH") return u"\\Users\\" + user;
  if (upper == u"APPDATA") return profile + u"\\AppData\\Roaming";
  if (upper == u"LOCALAPPDATA") return profile + u"\\AppData\\Local";
  if (upper == u"PROGRAMFILES" || upper == u"PROGRAMW6432") return u"C:\\Program Files";
  if (upper == u"PROGRAMFILES(X86)") return u"C:\\Program Files (x86)";
  if (upper == u"COMMONPROGRAMFILES") return u"C:\\Program Files\\Common Files";
  if (upper == u"PROGRAMDATA" || upper == u"ALLUSERSPROFILE") return u"C:\\ProgramData";
  if (upper == u"PUBLIC") return u"C:\\Users\\Public";
  if (upper == u"COMSPEC") return u"C:\\Windows\\system32\\cmd.exe";
  if (upper == u"OS") return u"Windows_NT";
  if (upper == u"PROCESSOR_ARCHITECTURE") return u"AMD64";
  return std::nullopt;
}

// Finds a variable regardless of case; value is written only when true is returned. An overlay
// entry wins, so a program can replace or remove even the built-in variables.
bool Lookup(std::u16string_view name, std::u16string& value) {
  if (name.empty()) return false;
  const std::u16string upper = platform::ToUpper(name);
  {
    std::lock_guard<std::mutex> lock(g_envMutex);
    auto it = Overlay().find(upper);
    if (it != Overlay().end()) {
      // A removed name stops the search here; falling through would bring back the built-in or
      // inherited value.
      if (!it->second) return false;
      value = *it->second;
      return true;
    }
  }
  // The machine's own variables are Windows paths and names; what the Linux
  // parent process happens to export under these names does not apply.
  if (auto b = BuiltIn(upper)) {
    value = *b;
    return true;
  }
  std::lock_guard<std::mutex> lock(g_envMutex);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Skips entries without '=' and those that begin with it, which have no name to compare.
    if (!eq || eq == *e) continue;
    std::u16string n = platform::FromUtf8(std::string_view(*e, static_cast<size_t>(eq - *e)));
    if (platform::EqualsNoCase(n, upper)) {
      value = platform::FromUtf8(eq + 1);
      return true;
    }
  }
  return false;
}

// Records a change in the overlay; a null value removes the variable, while an empty string keeps
// it with no content.
bool Store(std::u16string_view name, const char16_t* value) {
  // The search for '=' starts at index 1, so a name may begin with '=', as Windows' per-drive
  // directory variables such as "=C:" do. An '=' further on would make the NAME=value text
  // ambiguous.
  if (name.empty() || name.find(u'=', 1) != std::u16string_view::npos) return false;
  const std::u16string upper = platform::ToUpper(name);
  std::lock_guard<std::mutex> lock(g_envMutex);
  // Only here: the C library's environment is read by other threads without
  // any lock (fontconfig, getenv), and changing it under them can crash the
  // process. Child processes get these values through InheritedEnvironment.
  Overlay()[upper] = value ? std::optional<std::u16string>(std::u16string(value)) : std::nullopt;
  Names()[upper] = std::u16string(name);
  return true;
}

template <class C>
UINT CopyOut(const std::basic_string<C>& s, C* buffer, UINT size) {
  // size counts characters including room for the terminator. For "C:\\Windows", ten characters
  // long, a size of 11 copies and returns 10, while a size of 10 or a null buffer copies nothing
  // and returns 11. A result below size thus means success.
  if (buffer && size > s.size()) {
    std::memcpy(buffer, s.data(), s.size() * sizeof(C));
    buffer[s.size()] = 0;
    return static_cast<UINT>(s.size());
  }
  return static_cast<UINT>(s.size() + 1);
}

}  // namespace

namespace platform {

// Replaces the version for later queries, whether or not one was already read from the
// environment.
void SetWindowsVersion(DWORD major, DWORD minor, DWORD build) {
  std::lock_guard<std::mutex> lock(g_versionMutex);
  g_version = Version{major, minor, build};
}

void SetUILanguage(LANGID language) { g_uiLanguage.store(language); }

// Builds the NAME=value list for a child: inherited entries not touched here, then the overlay's
// values in UTF-8. Removed names appear in neither part, and the built-in values are not added.
// The lock is held throughout, so the list reflects one state of the overlay.
std::vector<std::string> InheritedEnvironment() {
  std::vector<std::string> env;
  std::lock_guard<std::mutex> lock(g_envMutex);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Names this process set or removed are given below, in their new form.
    if (eq && eq != *e &&
        Overlay().count(platform::ToUpper(platform::FromUtf8(std::string_view(*e, static_cast<size_t>(eq - *e))))))
      continue;
    env.emplace_back(*e);
  }
  for (const auto& [upper, value] : Overlay())
    if (value) env.push_back(platform::ToUtf8(Names()[upper]) + "=" + platform::ToUtf8(*value));
  return env;
}

LANGID UILanguage() {
  int v = g_uiLanguage.load();
  if (v >= 0) return static_cast<LANGID>(v);
  v = 1033;
  if (const char* e = std::getenv("TOV_UILANG")) {
    char* end = nullptr;
    // Base 0 accepts decimal and 0x forms, so "1031" and "0x407" are the same. Trailing
    // characters, zero and values above 0xFFFF leave the default of 1033.
    unsigned long n = std::strtoul(e, &end, 0);
    if (end != e && !*end && n > 0 && n <= 0xFFFF) v = static_cast<int>(n);
  }
  int expected = -1;
  // Stores only if the value is still undecided, so a SetUILanguage call that came in meanwhile is
  // kept. The second load returns whichever value won.
  g_uiLanguage.compare_exchange_strong(expected, v);
  return static_cast<LANGID>(g_uiLanguage.load());
}

bool GetEnvironmentValue(std::u16string_view name, std::u16string& value) { return Lookup(name, value); }

// Replaces each %NAME% with its value in one pass from left to right. Inserted values are not
// scanned again, so a value that contains %OTHER% stays as it is. A lone '%' without a partner is
// copied with the rest of the text.
std::u16string ExpandEnvironment(std::u16string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out.push_back(text[i++]);
      continue;
    }
    size_t close = text.find(u'%', i + 1);
    if (close == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    std::u16string value;
    if (close > i + 1 && Lookup(text.substr(i + 1, close - i - 1), value)) {
      out += value;
      i = close + 1;
    } else {
      // Unknown (or empty) name: kept as written; the closing '%' may open
      // the next reference.
      out.append(text.substr(i, close - i));
      // Stays on the closing '%' instead of passing it: in "%NOPE%TEMP%" the unknown "%NOPE" is
      // copied, and the second '%' then opens %TEMP%, which is expanded.
      i = close;
    }
  }
  return out;
}

std::string DebugLogPath() {
  std::string root = SystemRoot();
  return root.empty() ? std::string() : root + "/logs/debug.log";
}

// Without a system root there is nowhere to log, so the answer is false whatever the variable
// says. Otherwise TOV_DEBUG_OUTPUT must be exactly "1", or the marker file must exist; any other
// value still leaves the decision to the file. Nothing is cached, so creating or deleting the file
// takes effect with the next message.
bool DebugOutputEnabled() {
  std::string root = SystemRoot();
  if (root.empty()) return false;
  const char* v = std::getenv("TOV_DEBUG_OUTPUT");
  if (v && std::strcmp(v, "1") == 0) return true;
  struct stat st {};
  return ::stat((root + "/debug-output.on").c_str(), &st) == 0;
}

}  // namespace platform

// ---- version ----
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  // The caller must set dwOSVersionInfoSize first: it is the only sign of which of the two
  // structures was passed, and so of how many bytes may be written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const Version v = CurrentVersion();
  // Saved because the memset below clears the field along with the rest; it is put back
  // afterwards.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    std::memset(ex, 0, sizeof *ex);
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS
  } else {
    std::memset(info, 0, sizeof *info);
  }
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

// The same steps as GetVersionExW for the ANSI structures, whose sizes differ because the service
// pack text is made of bytes.
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const Version v = CurrentVersion();
  const DWORD size = info->dwOSVersionInfoSize;
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    std::memset(ex, 0, sizeof *ex);
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wSuiteMask = 0x0100;
  } else {
    std::memset(info, 0, sizeof *info);
  }
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

NTSTATUS WINAPI RtlGetVersion(PRTL_OSVERSIONINFOW info) {
  if (!info) return STATUS_INVALID_PARAMETER;
  // The result is reported through the NTSTATUS alone, so the caller's last error is restored
  // after GetVersionExW, which may have changed it.
  DWORD last = GetLastError();
  BOOL ok = GetVersionExW(info);
  SetLastError(last);
  return ok ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

DWORD WINAPI GetVersion(void) {
  const Version v = CurrentVersion();
  // Packs build, minor and major from high to low: 6.1.7601 gives 0x1DB10106. Masking the build to
  // 15 bits keeps the top bit clear, which marks an NT system.
  return (v.build & 0x7FFF) << 16 | (v.minor & 0xFF) << 8 | (v.major & 0xFF);
}

// ---- names ----
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = platform::ToUpper(platform::ComputerName());
  // A null buffer or one too small stores the needed size with the terminator; on success *size is
  // the length without it.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  *size = CopyOut(name, buffer, *size);
  return TRUE;
}

BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Converted before measuring, because the ANSI byte count can differ from the number of UTF-16
  // units.
  const std::string name = platform::ToAnsi(platform::ToUpper(platform::ComputerName()));
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  *size = CopyOut(name, buffer, *size);
  return TRUE;
}

// NetBIOS forms are upper-cased, the host and fully qualified forms keep the configured spelling,
// and the domain forms are empty. An empty name still needs room for a terminator and then
// succeeds with *size 0.
BOOL WINAPI GetComputerNameExW(COMPUTER_NAME_FORMAT type, LPWSTR buffer, LPDWORD size) {
  if (!size || type < ComputerNameNetBIOS || type >= ComputerNameMax) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = platform::ComputerName();
  switch (type) {
    case ComputerNameNetBIOS:
    case ComputerNamePhysicalNetBIOS: name = platform::ToUpper(name); break;
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain: name.clear(); break;
    default: break;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  *size = CopyOut(name, buffer, *size);
  return TRUE;
}

// Unlike the computer name functions, *size counts the terminator on success too, so CopyOut's
// return value is not used here.
BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = UserName();
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOut(name, buffer, *size);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string name = platform::ToAnsi(UserName());
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOut(name, buffer, *size);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

BOOLEAN WINAPI GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, PULONG size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const platform::UserIdentity user = platform::CurrentUser();
  std::u16string name;
  if (format == NameSamCompatible) {
    name = user.domain + u"\\" + user.name;
  } else if (format == NameDisplay) {
    name = user.name;
  } else {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<ULONG>(name.size() + 1);
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  *size = CopyOut(name, buffer, *size);
  return TRUE;
}

// ---- languages ----
LANGID WINAPI GetUserDefaultUILanguage(void) { return platform::UILanguage(); }
// User, system and thread queries all share the one UI language, so a call to SetUILanguage
// changes them together.
LANGID WINAPI GetSystemDefaultUILanguage(void) { return platform::UILanguage(); }
LANGID WINAPI GetUserDefaultLangID(void) { return platform::UILanguage(); }
LANGID WINAPI GetSystemDefaultLangID(void) { return platform::UILanguage(); }
LCID WINAPI GetUserDefaultLCID(void) { return MAKELCID(platform::UILanguage(), SORT_DEFAULT); }
LCID WINAPI GetSystemDefaultLCID(void) { return MAKELCID(platform::UILanguage(), SORT_DEFAULT); }
LCID WINAPI GetThreadLocale(void) { return MAKELCID(platform::UILanguage(), SORT_DEFAULT); }

// ---- environment ----
DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  std::u16string value;
  if (!name || !Lookup(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (value.empty()) {
    if (buffer && size) buffer[0] = 0;
    // A return of 0 also means not found, so the last error is cleared to let the caller tell an
    // empty variable from a missing one.
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  return CopyOut(value, buffer, size);
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  std::u16string value;
  if (!name || !Lookup(platform::FromAnsi(name), value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (value.empty()) {
    if (buffer && size) buffer[0] = 0;
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  // The length returned is that of the ANSI text, which is also what the buffer must hold.
  return CopyOut(platform::ToAnsi(value), buffer, size);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !Store(name, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null value must reach the wide version as null, since that removes the variable; v holds the
  // converted text alive during the call.
  std::u16string v = value ? platform::FromAnsi(value) : std::u16string();
  return SetEnvironmentVariableW(platform::FromAnsi(name).c_str(), value ? v.c_str() : nullptr);
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string out = platform::ExpandEnvironment(src);
  // Nothing is written if the result does not fit. The return value includes the terminator in
  // both cases, so callers compare it with size, and a result greater than size means a larger
  // buffer is needed.
  if (dst && size >= out.size() + 1) {
    std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
    dst[out.size()] = 0;
  }
  return static_cast<DWORD>(out.size() + 1);
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string out = platform::ToAnsi(platform::ExpandEnvironment(platform::FromAnsi(src)));
  if (dst && size >= out.size() + 1) {
    std::memcpy(dst, out.data(), out.size());
    dst[out.size()] = 0;
  }
  return static_cast<DWORD>(out.size() + 1);
}

// ---- Windows folders ----
UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return CopyOut(std::u16string(u"C:\\Windows\\System32"), buffer, size);
}
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return CopyOut(std::string("C:\\Windows\\System32"), buffer, size);
}
UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyOut(std::u16string(u"C:\\Windows"), buffer, size); }
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) { return CopyOut(std::string("C:\\Windows"), buffer, size); }
UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }

// ---- debug output ----
namespace {
// Null means no listener; atomic, so it can be replaced while other threads are writing debug
// output.
std::atomic<platform::DebugOutputListener> g_debugListener{nullptr};

void AppendDebugLine(std::string text) {
  // The listener runs even when the log file is off, and receives the text before a newline is
  // added.
  if (auto listener = g_debugListener.load()) listener(text.c_str());
  if (!platform::DebugOutputEnabled()) return;
  std::string root = platform::SystemRoot();
  ::mkdir((root + "/logs").c_str(), 0700);
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  int fd = ::open((root + "/logs/debug.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // A log that cannot be opened drops the message quietly, since the debug output functions return
  // nothing to the caller.
  if (fd < 0) return;
  // One write per line, so lines of several processes do not interleave.
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // A partial write continues with the remaining bytes; an error or a zero result gives up on
    // the rest.
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}
}  // namespace

void platform::SetDebugOutputListener(DebugOutputListener listener) { g_debugListener = listener; }

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  AppendDebugLine(platform::ToUtf8(platform::FromAnsi(text)));
}

void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  AppendDebugLine(platform::ToUtf8(text));
}

BOOL WINAPI IsDebuggerPresent(void) { return FALSE; }
// Does nothing, so execution continues after the call, in line with IsDebuggerPresent reporting no
// debugger.
void WINAPI DebugBreak(void) {}

// ---- processor and process ----
void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  info->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  long page = sysconf(_SC_PAGESIZE);
  // Page size and processor count come from the host, with 4096 and 1 as fallbacks if sysconf
  // fails. The address limits and the 64 KiB allocation granularity are fixed.
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFEFFFFull));
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // One bit per processor: eight give 0xFF. From 64 on all bits are set directly, because shifting
  // a 64-bit value by 64 is undefined.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << info->dwNumberOfProcessors) - 1);
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info) { GetSystemInfo(info); }
DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(::getpid()); }
// Uses the kernel's thread id, which for the main thread equals the process id.
DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(::syscall(SYS_gettid)); }
