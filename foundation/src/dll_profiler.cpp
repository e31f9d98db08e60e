#include "foundation/dll_profiler.h"

#include <string>

#include "platform/text.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

DllProfiler* g_profiler = nullptr;

const char16_t kProfilerName[] = u"tovsib17.dll";

std::u16string Lower(const std::u16string& s) { return platform::ToLower(s); }

}  // namespace

char16_t* GetOwnModuleFileName(bool fullPath) {
  HMODULE own = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&GetOwnModuleFileName), &own);
  char16_t path[512] = {};
  DWORD n = GetModuleFileNameW(own, path, 511);
  if (n == 0 || n >= 511) return nullptr;
  const char16_t* start = path;
  if (!fullPath) {
    const char16_t* slash = wcsrchr(path, u'\\');
    if (slash != nullptr) start = slash + 1;
  }
  size_t len = wcslen(start);
  auto* copy = static_cast<char16_t*>(GlobalAlloc(GPTR, (len + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, start, (len + 1) * sizeof(char16_t));
  return copy;
}

DllProfiler::~DllProfiler() {
  if (g_profiler == this) g_profiler = nullptr;
  if (loadResult_ == 1 && attachResult_ != 0 && detach_ != nullptr) detach_(ownModule_);
  if (ownName_ != nullptr) GlobalFree(ownName_);
  ownName_ = nullptr;
}

int DllProfiler::Load() {
  if (loadTried_) return loadResult_;
  loadTried_ = 1;
  module_ = GetModuleHandleW(kProfilerName);
  if (module_ == nullptr) {
    // Only ever by full path from the driver's own folders, never through a
    // search path that another folder could plant a module into.
    std::u16string path;
    char16_t process[521] = {};
    DWORD n = GetModuleFileNameW(nullptr, process, 520);
    if (n == 0 || n >= 520 || Lower(process).find(u"spoolsv.exe") != std::u16string::npos) {
      ownName_ = GetOwnModuleFileName(true);
      if (ownName_ != nullptr) {
        path = ownName_;
        size_t slash = path.rfind(u'\\');
        path = (slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1)) + kProfilerName;
        GlobalFree(ownName_);
        ownName_ = nullptr;
      }
    } else {
      char16_t dir[521] = {};
      DWORD needed = 0;
      if (GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir) - 2, &needed)) {
        path = dir;
        if (!path.empty() && path.back() != u'\\') path += u'\\';
        path += u"3\\";
        path += kProfilerName;
      }
    }
    if (!path.empty() && path.find(u'\\') != std::u16string::npos) module_ = LoadLibraryW(path.c_str());
  }
  if (module_ == nullptr) return 0;
  auto useLogger = reinterpret_cast<UseLoggerFn>(GetProcAddress(module_, "UseLogger"));
  if (useLogger == nullptr || useLogger() == 0) return 0;
  logTrace_ = reinterpret_cast<LogTraceFn>(GetProcAddress(module_, "LogTrace"));
  scopeBegin_ = reinterpret_cast<ScopeFn>(GetProcAddress(module_, "ProfileScopeBegin"));
  scopeEnd_ = reinterpret_cast<ScopeFn>(GetProcAddress(module_, "ProfileScopeEnd"));
  detach_ = reinterpret_cast<DetachFn>(GetProcAddress(module_, "DetachLogger"));
  attach_ = reinterpret_cast<AttachFn>(GetProcAddress(module_, "AttachLogger"));
  if (!logTrace_ || !scopeBegin_ || !scopeEnd_ || !detach_ || !attach_) return 0;
  ownName_ = GetOwnModuleFileName(false);
  if (ownName_ != nullptr) {
    ownModule_ = GetModuleHandleW(ownName_);
    if (ownModule_ != nullptr) attachResult_ = attach_(ownModule_);
    GlobalFree(ownName_);
    ownName_ = nullptr;
  }
  loadResult_ = 1;
  return 1;
}

namespace {
// Built at load (zeroed), destroyed at unload.
struct ProfilerInstance {
  DllProfiler profiler;
  ProfilerInstance() { g_profiler = &profiler; }
} g_instance;
}  // namespace

DllProfiler* GetDllProfiler() { return g_profiler; }

int LoadModuleProfiler() {
  DllProfiler* profiler = GetDllProfiler();
  return profiler ? profiler->Load() : 0;
}
