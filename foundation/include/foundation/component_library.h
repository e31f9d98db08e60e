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
  // Copies both paths (at most 256 characters each) and their lengths into
  // new blocks, the modules unloaded; a block that cannot be made sets
  // ERROR_NOT_ENOUGH_MEMORY and leaves this object empty.
  bool CopyFrom(const ComponentLibrary& other);
  // The locked RT_DIALOG resource of that id in the first module (any
  // language), both modules loaded first when needed; null when missing.
  const void* LoadDialogTemplate(WORD id);
  // The string of that id in the second module, in the user's UI language
  // (English when that language is missing); the string's length, 0 when
  // there is none.
  int LoadString(UINT id, char16_t* buffer, int length);
};
