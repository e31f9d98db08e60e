// The table of loaded real configuration modules: one record per pair of
// modules (the real configuration module and the UI extension module) that
// a queue or a driver uses, looked up by printer handle, printer name or
// driver name. Records are linked newest first and live until the module
// unloads.
#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "win32/base.h"
#include "win32/modules.h"

class KalyPrintDriver;

// The real module's exports, in the order they are looked up.
enum EntryPoint : int {
  kDevQueryPrintEx,
  kDrvConvertDevMode,
  kDrvDeviceCapabilities,
  kDrvDevicePropertySheets,
  kDrvDocumentEvent,
  kDrvDocumentPropertySheets,
  kDrvDriverEvent,
  kDrvPrinterEvent,
  kDrvQueryColorProfile,
  kDrvQueryJobAttributes,
  kDrvSplDeviceCaps,
  kDrvUpgradePrinter,
  kDrvPopulateFilterServices,
  kMxdcGetPDEVAdjustment,
  kEntryPointCount
};

extern const char* const kEntryPointNames[kEntryPointCount];

struct ModuleRecord {
  HMODULE realModule = nullptr;
  HMODULE uiExtensionModule = nullptr;  // kept loaded, never called
  std::optional<std::u16string> driverName;
  std::optional<std::u16string> printerName;
  std::optional<std::u16string> fullPrinterName;
  std::u16string realModuleFileName;
  // ExtensionDlls as a multi-string (each ';' a terminator, one more at the end).
  std::optional<std::u16string> extensionList;
  void* entryPoints[kEntryPointCount] = {};
  std::atomic<uint32_t> documentSheetHookDepth{0};
  std::atomic<uint32_t> deviceSheetHookDepth{0};
  std::atomic<uint32_t> documentEventHookDepth{0};
  ModuleRecord* next = nullptr;
  // The record's identity inside the process (1, 2, ...): what a device
  // sheet keeps in the user's registry instead of the record's address.
  DWORD id = 0;
  // Built without handle, printer name or driver name: the one shared
  // record of such calls.
  bool driverless = false;

  template <typename Fn>
  Fn Entry(EntryPoint e) const {
    return reinterpret_cast<Fn>(entryPoints[e]);
  }
};

// A driver's description as DrvDriverEvent hands it (level 1, 2 or 3).
struct DriverDescription {
  DWORD level = 0;
  const void* info = nullptr;
};

namespace cfg {

// This module's own instance, kept at process attach; the module whose file
// locates the driver directory and the driver's registry key.
void SetModuleInstance(HINSTANCE instance);
HINSTANCE ModuleInstance();

// Process attach and detach: the locks, and the records' release.
void StartModule(HINSTANCE instance);
void StopModule();

// The process hosts the spooler (or its isolation host): set on the first
// acquisition from the host program's file name.
bool InSpooler();

// "\\" and the computer name.
const std::u16string& LocalComputerPrefix();

// The short form of a printer name: the text after the last backslash, cut
// at its first comma (and the blanks before it), at most 255 characters.
std::u16string NormalizePrinterName(const char16_t* name);

ModuleRecord* FindModuleRecord(HANDLE printer, const char16_t* printerName, const char16_t* driverName);
// Finds the record, or builds and links a new one; null when the printer
// cannot be read or the modules cannot be named or loaded. The description,
// when given, names the driver of a record built for a driver alone.
ModuleRecord* AcquireModuleRecord(HANDLE printer, const char16_t* printerName, const char16_t* driverName,
                                  const char16_t* driverPath, const DriverDescription* description = nullptr);

// The three module names of the driver: from its registry key (seeded from
// the ".jxx" file when a name is missing), else from the ".jxx" file.
// The driver key's "RealCfgDll" alone, read-only (the print-ticket provider
// needs no other module name); a key without it falls back to the names the
// driver's .jxx file gives.
bool ReadRealCfgDllName(KalyPrintDriver& driver, std::u16string& realCfgDll);
bool ReadModuleNames(KalyPrintDriver& driver, std::u16string& realCfgDll, std::u16string& extensionDlls,
                     std::u16string& uiExtensionDll);

// The record of the table with this identity, or null.
ModuleRecord* RecordById(DWORD id);

// A module name that may be loaded from the driver directory: a bare file
// name, no folder and no parent reference.
bool IsBareModuleName(const std::u16string& name);

// The head of the table (for the process detach and the tests).
ModuleRecord* TableHead();

}  // namespace cfg
