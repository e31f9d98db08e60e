// The optional outside profiler "tovsib17.dll": when it is present and wants
// to log, the module registers itself with it and binds its trace and timing
// entry points. Absent, nothing happens.
#pragma once
#include "win32/base.h"

class DllProfiler {
 public:
  typedef int(WINAPI* UseLoggerFn)();
  typedef void(WINAPI* LogTraceFn)(const char* text);
  typedef void(WINAPI* ScopeFn)(const char* name);
  typedef int(WINAPI* AttachFn)(HMODULE module);
  typedef void(WINAPI* DetachFn)(HMODULE module);

  DllProfiler() = default;
  DllProfiler(const DllProfiler&) = delete;
  DllProfiler& operator=(const DllProfiler&) = delete;
  virtual ~DllProfiler();
  // 1 when the profiler is bound, else 0; only the first call does the work.
  virtual int Load();

  HMODULE profiler() const { return module_; }
  int attachResult() const { return attachResult_; }
  LogTraceFn logTrace() const { return logTrace_; }

 private:
  HMODULE module_ = nullptr;
  LogTraceFn logTrace_ = nullptr;
  ScopeFn scopeBegin_ = nullptr;
  ScopeFn scopeEnd_ = nullptr;
  DetachFn detach_ = nullptr;
  AttachFn attach_ = nullptr;
  int loadResult_ = 0;
  int loadTried_ = 0;
  int attachResult_ = 0;
  HMODULE ownModule_ = nullptr;
  char16_t* ownName_ = nullptr;
};

// The module's instance (null before load and after unload).
DllProfiler* GetDllProfiler();

// Binds the module's instance: 1 when the profiler is bound. Each module of
// the package calls it as it initialises (its DLL_PROCESS_ATTACH), where one
// thread runs, as the hook's first load must be.
int LoadModuleProfiler();

// A GlobalAlloc (GPTR) copy of the file name of the module holding this
// library: the full path, or the part after the last backslash. Null on
// failure; free it with GlobalFree.
char16_t* GetOwnModuleFileName(bool fullPath);
