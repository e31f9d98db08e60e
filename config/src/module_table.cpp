// The module table: lookup and creation of the records, the host process's
// identity, and the start and stop of the module.
#include "module_table.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "jxx_data_file.h"
#include "platform/text.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

const char* const kEntryPointNames[kEntryPointCount] = {
    "DevQueryPrintEx",       "DrvConvertDevMode",       "DrvDeviceCapabilities", "DrvDevicePropertySheets",
    "DrvDocumentEvent",      "DrvDocumentPropertySheets", "DrvDriverEvent",      "DrvPrinterEvent",
    "DrvQueryColorProfile",  "DrvQueryJobAttributes",   "DrvSplDeviceCaps",      "DrvUpgradePrinter",
    "DrvPopulateFilterServices", "MxdcGetPDEVAdjustment"};

namespace cfg {
namespace {

using std::u16string;

HINSTANCE g_instance = nullptr;
std::mutex g_tableLock;
ModuleRecord* g_head = nullptr;
DWORD g_lastId = 0;

std::once_flag g_identityOnce;
u16string g_computerPrefix;
bool g_inSpooler = false;

void SetProcessIdentity() {
  std::call_once(g_identityOnce, [] {
    char16_t name[256] = {};
    DWORD size = 256;
    if (GetComputerNameW(name, &size)) g_computerPrefix = u"\\\\" + u16string(name);
    else g_computerPrefix = u"\\\\";
    char16_t image[512] = {};
    DWORD n = GetModuleFileNameW(nullptr, image, 512);
    u16string path = platform::ToLower(u16string(image, n < 512 ? n : 511));
    g_inSpooler = path.find(u"spoolsv.exe") != u16string::npos ||
                  path.find(u"printisolationhost.exe") != u16string::npos;
  });
}

ModuleRecord* Head() {
  std::lock_guard<std::mutex> lock(g_tableLock);
  return g_head;
}

bool Same(const std::optional<u16string>& field, const u16string& text) { return field && *field == text; }

// PRINTER_INFO_4's printer name and DRIVER_INFO_1's driver name of a handle.
bool PrinterName(HANDLE printer, u16string& name) {
  DWORD need = 0;
  GetPrinterW(printer, 4, nullptr, 0, &need);
  if (!need) return false;
  std::vector<BYTE> buf(need);
  if (!GetPrinterW(printer, 4, buf.data(), need, &need)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buf.data());
  if (!info->pPrinterName) return false;
  name = info->pPrinterName;
  return true;
}

bool DriverName(HANDLE printer, u16string& name) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &need);
  if (!need) return false;
  std::vector<BYTE> buf(need);
  if (!GetPrinterDriverW(printer, nullptr, 1, buf.data(), need, &need)) return false;
  auto* info = reinterpret_cast<DRIVER_INFO_1W*>(buf.data());
  if (!info->pName) return false;
  name = info->pName;
  return true;
}

bool QueryString(HKEY key, const char16_t* valueName, u16string& text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  std::vector<char16_t> buf(size / 2 + 1, 0);
  if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return false;
  text.assign(buf.data());
  return true;
}

// The ExtensionDlls value as a multi-string, absent when the value is empty.
std::optional<u16string> ExtensionList(const u16string& value) {
  if (value.empty()) return std::nullopt;
  u16string list(value.size() + 2, u'\0');
  for (size_t i = 0; i < value.size(); ++i) list[i] = value[i] == u';' ? u'\0' : value[i];
  return list;
}

class OpenedPrinter {
 public:
  ~OpenedPrinter() {
    if (handle) ClosePrinter(handle);
  }
  HANDLE handle = nullptr;
};

}  // namespace

void SetModuleInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE ModuleInstance() { return g_instance; }

void StartModule(HINSTANCE instance) { g_instance = instance; }

void StopModule() {
  ModuleRecord* record;
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    record = g_head;
    g_head = nullptr;
  }
  while (record) {
    ModuleRecord* next = record->next;
    if (record->realModule) FreeLibrary(record->realModule);
    if (record->uiExtensionModule) FreeLibrary(record->uiExtensionModule);
    delete record;
    record = next;
  }
}

bool InSpooler() {
  SetProcessIdentity();
  return g_inSpooler;
}

const std::u16string& LocalComputerPrefix() {
  SetProcessIdentity();
  return g_computerPrefix;
}

u16string NormalizePrinterName(const char16_t* name) {
  if (!name) return u16string();
  u16string text(name);
  size_t slash = text.rfind(u'\\');
  if (slash != u16string::npos) text.erase(0, slash + 1);
  if (text.size() > 255) text.resize(255);
  if (slash == u16string::npos) return text;
  size_t comma = text.find(u',');
  if (comma != u16string::npos) {
    size_t end = comma;
    while (end > 0 && text[end - 1] == u' ') --end;
    text.resize(end);
  }
  return text;
}

bool IsBareModuleName(const u16string& name) {
  if (name.empty()) return false;
  if (name.find_first_of(u"\\/:") != u16string::npos) return false;
  return name != u"." && name.find(u"..") == u16string::npos;
}

ModuleRecord* FindModuleRecord(HANDLE printer, const char16_t* printerName, const char16_t* driverName) {
  ModuleRecord* head = Head();
  OpenedPrinter opened;
  if (!printer && printerName) {
    if (OpenPrinterW(printerName, &opened.handle, nullptr)) printer = opened.handle;
  }
  std::optional<u16string> name, driver;
  if (printerName) name = u16string(printerName);
  if (driverName) driver = u16string(driverName);
  std::optional<u16string> handleDriver;
  if (printer) {
    u16string spoolerName;
    if (PrinterName(printer, spoolerName)) name = spoolerName;
    u16string d;
    if (DriverName(printer, d)) {
      handleDriver = d;
      if (!driver) driver = d;
    }
  }
  if (!printer && !printerName && !driverName) {
    // A call that names nothing shares the one driver-less record.
    for (ModuleRecord* r = head; r; r = r->next)
      if (r->driverless) return r;
    return nullptr;
  }
  for (ModuleRecord* r = head; r; r = r->next) {
    if (name) {
      bool byName = Same(r->printerName, *name) || Same(r->fullPrinterName, *name);
      if (!byName && name->find(u'\\') != u16string::npos)
        byName = Same(r->printerName, NormalizePrinterName(name->c_str()));
      if (byName && (!driver || Same(r->driverName, *driver))) return r;
    } else {
      if ((handleDriver && Same(r->driverName, *handleDriver)) || (driverName && Same(r->driverName, driverName)))
        return r;
    }
  }
  return nullptr;
}

bool ReadModuleNames(KalyPrintDriver& driver, u16string& realCfgDll, u16string& extensionDlls,
                     u16string& uiExtensionDll) {
  u16string keyPath;
  if (!driver.GetModuleRegistryKey(g_instance, keyPath)) return false;
  HKEY key = nullptr;
  REGSAM access = InSpooler() ? KEY_ALL_ACCESS : KEY_READ;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, access, &key) == ERROR_SUCCESS) {
    bool real = QueryString(key, u"RealCfgDll", realCfgDll);
    bool ui = QueryString(key, u"UIExtensionDll", uiExtensionDll);
    if (!real || !ui) {
      SeedDriverKeyFromJxx(driver, key);
      real = QueryString(key, u"RealCfgDll", realCfgDll);
      ui = QueryString(key, u"UIExtensionDll", uiExtensionDll);
    }
    QueryString(key, u"ExtensionDlls", extensionDlls);
    RegCloseKey(key);
    if (real && ui) return true;
  }
  u16string path;
  if (!driver.FindDependentFile(u".jxx", path)) return false;
  JXXDataFile jxx(path);
  if (!jxx.ReadRegEntry(u"RealCfgDll", realCfgDll)) return false;
  extensionDlls.clear();
  uiExtensionDll.clear();
  jxx.ReadRegEntry(u"ExtensionDlls", extensionDlls);
  jxx.ReadRegEntry(u"UIExtensionDll", uiExtensionDll);
  return true;
}

bool ReadRealCfgDllName(KalyPrintDriver& driver, u16string& realCfgDll) {
  u16string keyPath;
  if (driver.GetModuleRegistryKey(g_instance, keyPath)) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      const bool found = QueryString(key, u"RealCfgDll", realCfgDll) && !realCfgDll.empty();
      RegCloseKey(key);
      if (found) return true;
    }
  }
  u16string extensions, ui;
  return ReadModuleNames(driver, realCfgDll, extensions, ui);
}

namespace {

// The installed driver's level-3 description of that name, kept in `buffer`.
const DRIVER_INFO_3W* InstalledDriverDescription(const char16_t* name, std::vector<BYTE>& buffer) {
  if (!name || !name[0]) return nullptr;
  DWORD needed = 0, count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
  if (!needed) return nullptr;
  buffer.assign(needed, 0);
  if (!EnumPrinterDriversW(nullptr, nullptr, 3, buffer.data(), needed, &needed, &count)) return nullptr;
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (drivers[i].pName && u16string(drivers[i].pName) == name) return &drivers[i];
  return nullptr;
}

}  // namespace

ModuleRecord* AcquireModuleRecord(HANDLE printer, const char16_t* printerName, const char16_t* driverName,
                                  const char16_t* driverPath, const DriverDescription* description) {
  SetProcessIdentity();
  if (ModuleRecord* found = FindModuleRecord(printer, printerName, driverName)) return found;

  OpenedPrinter opened;
  if (!printer && printerName) {
    if (!OpenPrinterW(printerName, &opened.handle, nullptr)) return nullptr;
    printer = opened.handle;
  }
  u16string spoolerName, printerDriver;
  if (printer && (!PrinterName(printer, spoolerName) || !DriverName(printer, printerDriver))) return nullptr;

  std::unique_ptr<KalyPrintDriver> driver;
  // A description that names the driver alone has no files: the installed
  // driver of that name describes them, so the driver key can be seeded.
  std::vector<BYTE> installed;
  DriverDescription full;
  if (!printer && description && description->info && description->level == 1) {
    const char16_t* name = static_cast<const DRIVER_INFO_1W*>(description->info)->pName;
    if (const DRIVER_INFO_3W* found = InstalledDriverDescription(name, installed)) {
      full = DriverDescription{3, found};
      description = &full;
    }
  }
  if (printer) {
    driver = std::make_unique<KalyPrintDriver>(printer);
  } else if (description && description->info && description->level >= 1 && description->level <= 3) {
    driver = std::make_unique<KalyPrintDriver>(description->info, static_cast<int>(description->level));
  } else {
    driver = std::make_unique<KalyPrintDriver>(nullptr, 0);
    driver->SetIdentity(driverName, driverPath, nullptr);
  }
  u16string realCfgDll, extensionDlls, uiExtensionDll;
  bool named = ReadModuleNames(*driver, realCfgDll, extensionDlls, uiExtensionDll);
  if (opened.handle) {
    ClosePrinter(opened.handle);
    opened.handle = nullptr;
  }
  // Module names come from the driver key, which more than the installer
  // may write: only bare file names are loaded, and only from the driver
  // directory.
  if (!named || !IsBareModuleName(realCfgDll) || (!uiExtensionDll.empty() && !IsBareModuleName(uiExtensionDll))) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  u16string directory;
  if (!driver->GetModuleDirectory(g_instance, directory)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE real = LoadLibraryW((directory + realCfgDll).c_str());
  HMODULE ui = nullptr;
  if (!uiExtensionDll.empty()) ui = LoadLibraryW((directory + uiExtensionDll).c_str());
  if (!real || !ui) {
    DWORD error = GetLastError();
    if (real) FreeLibrary(real);
    if (ui) FreeLibrary(ui);
    SetLastError(error ? error : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  auto* record = new ModuleRecord();
  record->realModule = real;
  record->uiExtensionModule = ui;
  if (printer) {
    record->driverName = printerDriver;
    record->printerName = spoolerName;
    u16string given = printerName ? u16string(printerName) : spoolerName;
    record->fullPrinterName = given.find(u'\\') != u16string::npos ? given : g_computerPrefix + u"\\" + given;
  } else if (driverName) {
    record->driverName = u16string(driverName);
  } else {
    record->driverless = true;
  }
  record->realModuleFileName = realCfgDll;
  record->extensionList = ExtensionList(extensionDlls);
  for (int i = 0; i < kEntryPointCount; ++i)
    record->entryPoints[i] = reinterpret_cast<void*>(GetProcAddress(real, kEntryPointNames[i]));
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    record->id = ++g_lastId;
    record->next = g_head;
    g_head = record;
  }
  return record;
}

ModuleRecord* RecordById(DWORD id) {
  if (!id) return nullptr;
  for (ModuleRecord* r = Head(); r; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

ModuleRecord* TableHead() { return Head(); }

}  // namespace cfg
