// Modules over dlopen. An HMODULE is the load address of the shared object (as
// on Windows), so it is stable while the module stays loaded and the module
// that contains any address is found with dladdr.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "../threads/utf.h"
#include "platform/despooler.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "win32/modules.h"

namespace platform {
namespace {

using threads::FromNarrow;



using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

struct Module {
  void* dl = nullptr;
  std::string path;            // Linux path of the file
  std::u16string windowsPath;  // what GetModuleFileName answers
  int refs = 0;                // LoadLibrary references; pinned modules are never unloaded
  bool pinned = false;
  bool data = false;           // loaded as data only: no entry point calls
  bool attached = false;       // DllMain saw DLL_PROCESS_ATTACH
  bool threadCalls = true;     // DLL_THREAD_ATTACH/DETACH wanted (DisableThreadLibraryCalls)
};

// The loader lock: entry points may load other modules, so it is recursive.
std::recursive_mutex& LoaderLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}
std::map<uintptr_t, Module>& Modules() {
  static auto* m = new std::map<uintptr_t, Module>;
  return *m;
}

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string RealPath(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return path;
  std::string out(r);
  std::free(r);
  return out;
}

// The load address of a dlopen handle's object.
uintptr_t BaseOf(void* dl) {
  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
  Dl_info info{};
  if (!dladdr(map->l_ld, &info) || !info.dli_fbase) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Windows modules whose calls this platform library provides.
bool IsSystemModule(const std::u16string& stem) {
  static const char16_t* names[] = {u"kernel32", u"kernelbase", u"ntdll",    u"advapi32", u"user32",
                                    u"gdi32",    u"winspool",   u"shell32",  u"shlwapi",  u"ole32",
                                    u"oleaut32", u"version",    u"comctl32", u"comdlg32", u"ws2_32",
                                    u"winhttp",  u"wininet",    u"crypt32",  u"bcrypt",   u"secur32",
                                    u"rpcrt4",   u"setupapi",   u"userenv",  u"dbghelp",  u"psapi",
                                    u"iphlpapi", u"msxml6",     u"snmpapi",  u"mgmtapi",  u"mpr",
                                    u"imm32",    u"uxtheme",    u"wtsapi32", u"netapi32", u"credui",
                                    u"printui",  u"hhctrl"};
  for (auto* n : names)
    if (stem == n) return true;
  return false;
}

// The platform library stays where it was loaded from for the life of the
// process: it is looked up once.
const std::string& PlatformLibraryPath() {
  static const std::string path = [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) || !info.dli_fname) return std::string();
    return RealPath(info.dli_fname);
  }();
  return path;
}

struct NameParts {
  std::u16string folder;  // Windows folder of a path given, without the final separator
  std::u16string stem;    // lower-case file name without extension
  std::u16string ext;     // lower-case extension with its dot, or empty
};

NameParts SplitName(std::u16string_view name) {
  NameParts parts;
  size_t slash = name.find_last_of(u"\\/");
  std::u16string_view file = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  if (slash != std::u16string_view::npos) parts.folder = std::u16string(name.substr(0, slash));
  size_t dot = file.find_last_of(u'.');
  if (dot != std::u16string_view::npos && dot > 0) {
    parts.ext = Lower(file.substr(dot));
    file = file.substr(0, dot);
  }
  parts.stem = Lower(file);
  return parts;
}

// The Windows name of one of our files: libx.so -> x.dll, an executable keeps
// its name with ".exe".
std::u16string WindowsFileName(const std::string& linuxPath) {
  size_t slash = linuxPath.find_last_of('/');
  std::string file = slash == std::string::npos ? linuxPath : linuxPath.substr(slash + 1);
  if (file.size() > 6 && file.compare(0, 3, "lib") == 0 && file.compare(file.size() - 3, 3, ".so") == 0)
    return FromUtf8(file.substr(3, file.size() - 6)) + u".dll";
  return FromUtf8(file) + u".exe";
}

std::u16string WindowsPathOf(const std::string& linuxPath, const std::u16string& requestedStem) {
  std::u16string mapped = ToWindowsPath(linuxPath);
  if (!mapped.empty()) {
    size_t slash = mapped.find_last_of(u'\\');
    return mapped.substr(0, slash + 1) + WindowsFileName(linuxPath);
  }
  // Files outside the system root (the build's output folder) appear in the
  // system folder; a platform module under the name it was asked for.
  std::u16string file = requestedStem.empty() ? WindowsFileName(linuxPath) : requestedStem + u".dll";
  return SystemDir() + u"\\" + file;
}

// Where a Windows module name is found; *system is set when the name is one
// of the platform's own modules.
std::string Locate(std::u16string_view windowsName, bool* system) {
  if (system) *system = false;
  if (windowsName.empty()) return std::string();
  std::string direct = ToUtf8(windowsName);
  if (direct[0] == '/' && IsFile(direct)) return RealPath(direct);  // a Linux path of this machine
  NameParts parts = SplitName(windowsName);
  if (parts.stem.empty()) return std::string();
  // Modules the package's other modules still load by their earlier names.
  static const std::pair<const char16_t*, const char16_t*> earlier[] = {{u"tovhubv0", u"tovhub"},
                                                                        {u"tovhubresv0", u"tovhubres"}};
  for (auto& [old, current] : earlier)
    if (parts.stem == old) parts.stem = current;
  std::string soname = "lib" + ToUtf8(parts.stem) + ".so";
  std::vector<std::string> candidates;
  if (auto drivers = MapWindowsPath(DriverDirectory())) candidates.push_back(*drivers + "/" + soname);
  if (!parts.folder.empty()) {
    if (auto folder = MapWindowsPath(parts.folder)) candidates.push_back(*folder + "/" + soname);
  }
  std::string out = BuildOutputDir();
  if (!out.empty()) candidates.push_back(out + "/" + soname);
  for (auto& c : candidates)
    if (IsFile(c)) return c;
  // A module file given by its full Windows path (a configured module copied
  // into the root under its Windows name).
  if (!parts.folder.empty()) {
    if (auto exact = MapWindowsPath(windowsName); exact && IsFile(*exact)) return *exact;
  }
  if (IsSystemModule(parts.stem)) {
    if (system) *system = true;
    return PlatformLibraryPath();
  }
  return std::string();
}

bool EqualsFolder(const std::u16string& a, const std::u16string& b) {
  std::u16string x = Lower(a), y = Lower(b);
  for (auto* s : {&x, &y})
    for (auto& c : *s)
      if (c == u'/') c = u'\\';
  return x == y;
}

Module* Find(HMODULE module) {
  auto it = Modules().find(reinterpret_cast<uintptr_t>(module));
  return it == Modules().end() ? nullptr : &it->second;
}

// A module of the process that was not loaded through LoadLibrary (the main
// program, modules linked at build time): recorded on first use, never
// unloaded.
HMODULE Adopt(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fbase) return nullptr;
  uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  auto& modules = Modules();
  if (modules.count(base)) return reinterpret_cast<HMODULE>(base);
  void* dl = nullptr;
  std::string path;
  void* self = dlopen(nullptr, RTLD_NOW);
  if (self && BaseOf(self) == base) {
    dl = self;
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    path = n > 0 ? std::string(exe, size_t(n)) : std::string();
  } else {
    if (self) dlclose(self);
    if (!info.dli_fname) return nullptr;
    path = RealPath(info.dli_fname);
    dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!dl) return nullptr;
  }
  Module m;
  m.dl = dl;
  m.path = path;
  m.pinned = true;
  m.attached = true;
  m.windowsPath = WindowsPathOf(path, u"");
  // TOV_PROCESS_IMAGE names the program this process passes for (a Windows
  // path), so a host can play the spooler's process for the modules it loads.
  if (dl == self) {
    if (const char* image = std::getenv("TOV_PROCESS_IMAGE"); image && *image) m.windowsPath = FromUtf8(image);
  }
  modules[base] = std::move(m);
  return reinterpret_cast<HMODULE>(base);
}

HMODULE MainProgram() {
  void* self = dlopen(nullptr, RTLD_NOW);
  if (!self) return nullptr;
  struct link_map* map = nullptr;
  const void* inside = nullptr;
  if (dlinfo(self, RTLD_DI_LINKMAP, &map) == 0 && map) inside = map->l_ld;
  dlclose(self);
  return inside ? Adopt(inside) : nullptr;
}

DllMainFn EntryOf(const Module& m) {
  return reinterpret_cast<DllMainFn>(dlsym(m.dl, "DllMain"));
}

void Unload(uintptr_t base) {
  auto& modules = Modules();
  auto it = modules.find(base);
  if (it == modules.end()) return;
  Module m = it->second;
  modules.erase(it);
  if (m.attached && !m.data) {
    if (auto entry = EntryOf(m)) entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_DETACH, nullptr);
  }
  dlclose(m.dl);
}

}  // namespace

std::string FindModuleFile(std::u16string_view windowsName) { return Locate(windowsName, nullptr); }

std::string ModuleFilePath(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (!module) module = MainProgram();
  Module* m = Find(module);
  return m ? m->path : std::string();
}

std::u16string ModuleWindowsPath(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (!module) module = MainProgram();
  Module* m = Find(module);
  return m ? m->windowsPath : std::u16string();
}

void* ModuleSymbol(HMODULE module, const char* name) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (!module) module = MainProgram();
  Module* m = Find(module);
  if (!m || !name) return nullptr;
  return dlsym(m->dl, name);
}

HMODULE ModuleFromAddress(const void* address) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  return Adopt(address);
}

void NotifyModulesOfThread(DWORD reason) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  std::vector<std::pair<uintptr_t, DllMainFn>> entries;
  for (auto& [base, m] : Modules()) {
    if (m.data || !m.attached || !m.threadCalls || m.pinned) continue;
    if (auto entry = EntryOf(m)) entries.emplace_back(base, entry);
  }
  for (auto& [base, entry] : entries) entry(reinterpret_cast<HINSTANCE>(base), reason, nullptr);
}

void SetMainImagePath(const std::u16string& windowsPath) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  if (Module* m = Find(MainProgram())) m->windowsPath = windowsPath;
}

bool IsDataModule(HMODULE module) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = Find(module);
  return m && m->data;
}

}  // namespace platform

using namespace platform;

HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName || hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool system = false;
  std::string path = Locate(lpLibFileName, &system);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  const bool data = (dwFlags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                                LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    // A module that is there but cannot be loaded: a missing dependency or a
    // file that is not a module of this machine.
    const char* why = dlerror();
    SetLastError(why && std::strstr(why, "cannot open shared object file") ? ERROR_MOD_NOT_FOUND
                                                                         : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  uintptr_t base = BaseOf(dl);
  if (!base) {
    dlclose(dl);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto& modules = Modules();
  auto it = modules.find(base);
  if (it != modules.end()) {
    dlclose(dl);  // the record keeps its own handle
    Module& m = it->second;
    ++m.refs;
    if (m.data && !data) {
      m.data = false;
      if (!m.attached) {
        m.attached = true;
        if (auto entry = EntryOf(m)) {
          if (!entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_ATTACH, nullptr)) {
            --m.refs;
            m.attached = false;
            m.data = true;
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
          }
        }
      }
    }
    return reinterpret_cast<HMODULE>(base);
  }
  Module m;
  m.dl = dl;
  m.path = path;
  m.refs = 1;
  m.data = data;
  m.pinned = system;
  m.windowsPath = WindowsPathOf(path, system ? SplitName(lpLibFileName).stem : u"");
  modules[base] = m;
  if (!data) {
    if (auto entry = EntryOf(m)) {
      modules[base].attached = true;
      if (!entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach is followed by the detach call, then the unload.
        entry(reinterpret_cast<HINSTANCE>(base), DLL_PROCESS_DETACH, nullptr);
        modules.erase(base);
        dlclose(dl);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
      }
    } else {
      modules[base].attached = true;
    }
  }
  return reinterpret_cast<HMODULE>(base);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) return LoadLibraryExW(nullptr, nullptr, 0);
  return LoadLibraryExW(FromNarrow(lpLibFileName).c_str(), nullptr, 0);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (!lpLibFileName) return LoadLibraryExW(nullptr, hFile, dwFlags);
  return LoadLibraryExW(FromNarrow(lpLibFileName).c_str(), hFile, dwFlags);
}

namespace {

// A loaded module by its Windows name (file name compared without case; a
// folder given must match too).
HMODULE FindLoaded(std::u16string_view name) {
  NameParts wanted = SplitName(name);
  bool system = false;
  std::string path = Locate(name, &system);
  for (auto& [base, m] : Modules()) {
    if (!path.empty() && m.path == path) return reinterpret_cast<HMODULE>(base);
  }
  for (auto& [base, m] : Modules()) {
    NameParts have = SplitName(m.windowsPath);
    if (have.stem == wanted.stem && (wanted.folder.empty() || EqualsFolder(have.folder, wanted.folder)))
      return reinterpret_cast<HMODULE>(base);
  }
  // Modules linked into the process without LoadLibrary.
  if (!path.empty()) {
    if (void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      uintptr_t base = BaseOf(dl);
      struct link_map* map = nullptr;
      HMODULE adopted = nullptr;
      if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map) adopted = Adopt(map->l_ld);
      dlclose(dl);
      if (adopted && reinterpret_cast<uintptr_t>(adopted) == base) return adopted;
    }
  }
  return nullptr;
}

}  // namespace

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  HMODULE module = lpModuleName ? FindLoaded(lpModuleName) : MainProgram();
  if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return GetModuleHandleW(nullptr);
  return GetModuleHandleW(FromNarrow(lpModuleName).c_str());
}

BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  if (!phModule) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phModule = nullptr;
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  HMODULE module;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
    module = Adopt(reinterpret_cast<const void*>(lpModuleName));
  else
    module = lpModuleName ? FindLoaded(lpModuleName) : MainProgram();
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  Module* m = Find(module);
  if (m && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN)) m->pinned = true;
  else if (m && !(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++m->refs;  // kept alive until FreeLibrary
  *phModule = module;
  return TRUE;
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  if (!lpModuleName || (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS))
    return GetModuleHandleExW(dwFlags, reinterpret_cast<LPCWSTR>(lpModuleName), phModule);
  return GetModuleHandleExW(dwFlags, FromNarrow(lpModuleName).c_str(), phModule);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
    // Exports are known by name only.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = Find(hModule ? hModule : MainProgram());
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* symbol = dlsym(m->dl, lpProcName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  bool lastReference = false;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = Find(hLibModule);
    lastReference = m && m->refs <= 1 && !m->pinned;
  }
  // A notification callback of the module may still run on a delivery
  // thread; it finishes before the code goes away. Waited for outside the
  // loader lock, which the callback may need.
  if (lastReference) platform::WaitForAsyncDeliveries();
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = Find(hLibModule);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (m->refs > 0) --m->refs;
  if (m->refs == 0 && !m->pinned) Unload(reinterpret_cast<uintptr_t>(hLibModule));
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = Find(hModule ? hModule : MainProgram());
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->windowsPath;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= nSize) {
    // Truncated and terminated; the answer is the buffer's size.
    std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  SetLastError(ERROR_SUCCESS);
  return DWORD(path.size());
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = Find(hModule ? hModule : MainProgram());
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->windowsPath;
  }
  std::string narrow = threads::ToNarrow(path);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (narrow.size() >= nSize) {
    std::memcpy(lpFilename, narrow.data(), nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, narrow.c_str(), narrow.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return DWORD(narrow.size());
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  std::lock_guard<std::recursive_mutex> lock(LoaderLock());
  Module* m = Find(hLibModule);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  m->threadCalls = false;
  return TRUE;
}
