// A code module of the driver directory named by the caller, loaded together
// with the services page's resource module that the driver INI names.
#pragma once
#include "win32/base.h"
#include "win32/modules.h"

class CSMemBlock;

// A plain record whose first field carries its own size; the stored lengths
// are re-measured before every use, so an overwritten path is noticed.
struct ComponentLibrary {
  static constexpr DWORD kStructureSize = 36;

  DWORD structureSize = kStructureSize;
  char16_t* firstPath = nullptr;
  HMODULE firstLibrary = nullptr;
  DWORD firstLength = 0;
  CSMemBlock* firstBlock = nullptr;
  char16_t* secondPath = nullptr;
  HMODULE secondLibrary = nullptr;
  DWORD secondLength = 0;
  CSMemBlock* secondBlock = nullptr;

  ComponentLibrary() = default;
  ~ComponentLibrary() { Unload(); }
  ComponentLibrary(const ComponentLibrary&) = delete;
  ComponentLibrary& operator=(const ComponentLibrary&) = delete;

  // Builds <driver directory>\<module>.dll and <driver directory>\<R_C name>.
  void Initialize(const char16_t* printerName, const char* moduleName);
  bool IsValid();
  // The entry point in the first library (both are loaded first when needed).
  FARPROC GetProcAddress(const char* procName);
  bool Load();
  void Unload();
};
