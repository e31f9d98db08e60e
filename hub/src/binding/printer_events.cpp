// The printer and driver events of the hub: a new queue of the driver is
// marked as a selection queue, the print monitor is installed, the
// package's pre-install module runs once per driver date and a normally
// installed queue is bound to the device behind its port.
#include "hub/printer_events.h"

#include <vector>

#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "foundation/queue_name_proposal.h"
#include "hub/hub_utilities.h"
#include "hub/monitor_install.h"
#include "hub/printer_settings.h"
#include "hub/printing_extension.h"
#include "hub/queue_binding.h"
#include "hub/volatile_store.h"
#include "settings/tickets/jct_fetch.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/windows.h"

namespace hub::events {

namespace {

constexpr DWORD kPrinterEventInitialize = 3;
constexpr DWORD kInstallStateDriverInit = 0x10000;
constexpr DWORD kInstallStatePrinterInit = 0x20000;
constexpr DWORD kInstallStateRefresh = 0x80000;
// The pre-install module runs on a thread of its own; the spooler's thread
// that waits for it is not held longer than this.
constexpr DWORD kPreInstallWaitMs = 5 * 60 * 1000;
constexpr const char16_t* kPreCopyKey = u"Software\\Morvane-Tessaly\\JX Print Settings\\PreCopy\\";

void Delete(HANDLE printer, const char16_t* name) { DeletePrinterDataW(printer, const_cast<LPWSTR>(name)); }

// The device a newly installed queue's job capabilities come from: a
// connection's own, on a cluster the port's host, a WSD or web port's, else
// none (the host behind the port is then taken by the fetch itself).
std::u16string JctDeviceAddress(HANDLE printer, const std::u16string& name, bool cluster) {
  if (IsInternetPrinterConnection(name)) return GetConnectionDeviceAddress(name);
  const std::u16string port = QueuePortName(printer);
  std::u16string address;
  if (cluster) {
    char16_t host[520] = {};
    if (GetPortHostAddress(port.c_str(), host, nullptr, printer)) address = host;
  } else if (port.find(u"WSD") != std::u16string::npos || port.find(u"http://") != std::u16string::npos) {
    ResolveWsdPortAddress(port.c_str(), address, printer);
  }
  return address;
}

std::vector<BYTE> DriverInfo6(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 6, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 6, buffer.data(), needed, &needed)) return {};
  return buffer;
}

bool ReadDriverDate(const std::u16string& driver, DWORD& high, DWORD& low) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kPreCopyKey + driver).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = sizeof high;
  bool ok = RegQueryValueExW(key, u"DriverDateH", nullptr, &type, reinterpret_cast<LPBYTE>(&high), &size) ==
            ERROR_SUCCESS;
  size = sizeof low;
  ok = ok && RegQueryValueExW(key, u"DriverDateL", nullptr, &type, reinterpret_cast<LPBYTE>(&low), &size) ==
                 ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

void RecordDriverDate(const std::u16string& driver, const FILETIME& date) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kPreCopyKey + driver).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, u"DriverDateH", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&date.dwHighDateTime), 4);
  RegSetValueExW(key, u"DriverDateL", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&date.dwLowDateTime), 4);
  RegCloseKey(key);
}

bool IsDriverDateNewer(const std::u16string& driver, const FILETIME& date) {
  DWORD high = 0, low = 0;
  if (!ReadDriverDate(driver, high, low)) return true;
  if (high != date.dwHighDateTime) return high < date.dwHighDateTime;
  return low < date.dwLowDateTime;
}

struct PreInstall {
  std::u16string module;  // full path in the driver's folder
};

DWORD WINAPI PreInstallThread(LPVOID parameter) {
  auto* job = static_cast<PreInstall*>(parameter);
  HMODULE module = LoadLibraryW(job->module.c_str());
  if (module) {
    typedef void(WINAPI * PreInstallFn)(HWND, HINSTANCE, LPCSTR, int);
    auto run = reinterpret_cast<PreInstallFn>(GetProcAddress(module, "RunDllDoPreInstall"));
    try {
      if (run) run(nullptr, nullptr, "tovsib33.config", 0);
    } catch (...) {
    }
    FreeLibrary(module);
  }
  return 0;
}

// Runs the pre-install module of the driver's folder and waits for it, at
// most the bound above. True when the thread ran (the date is recorded then).
bool RunPreInstall(HANDLE printer) {
  KalyPrintDriver driver(printer);
  std::u16string folder;
  if (!driver.GetDriverDirectory(folder) || folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  // On the heap: a module that hangs keeps its thread, which may still
  // read the record after the wait gave up.
  auto* job = new PreInstall{folder + u"tovsib33.dll"};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, PreInstallThread, job, CREATE_SUSPENDED, &id);
  if (!thread) {
    delete job;
    return false;
  }
  SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
  ResumeThread(thread);
  if (WaitForSingleObject(thread, kPreInstallWaitMs) != WAIT_OBJECT_0) {
    // Not recorded: the next queue of the driver tries again.
    CloseHandle(thread);
    return false;
  }
  delete job;
  CloseHandle(thread);
  return true;
}

}  // namespace

std::u16string NormalizeLocalPrinterName(const std::u16string& name) {
  std::u16string out = name.substr(0, name.find(u','));
  char16_t computer[256] = {};
  DWORD size = 255;
  if (GetComputerNameW(computer, &size)) {
    const std::u16string prefix = std::u16string(u"\\\\") + computer + u"\\";
    if (out.size() > prefix.size()) {
      bool same = true;
      for (size_t i = 0; i < prefix.size() && same; ++i) {
        char16_t a = out[i], b = prefix[i];
        if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
        same = a == b;
      }
      if (same) out = out.substr(prefix.size());
    }
  }
  return out;
}

void PrinterEventInitPre(const std::u16string& printerName, DWORD event) {
  try {
    SetInstallStateMarker(kInstallStatePrinterInit);
    SetVolatileValue(kPrtInit, 1);
    if (event != kPrinterEventInitialize) return;
    std::u16string name = printerName;
    const bool cluster = IsClusterNode() || IsClusterPrinterByName(printerName.c_str());
    if (!cluster && !IsInternetPrinterConnection(name)) name = NormalizeLocalPrinterName(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterWithAccess(name.c_str(), &printer, PRINTER_ALL_ACCESS)) return;
    WritePrinterDword(printer, u"QuesDynamicUI", 1);
    WritePrinterDword(printer, u"QuessaPrinter", 1);
    if (!cluster && IsClientPortQueue(printer)) WritePrinterDword(printer, u"QuesAutoCreated", 1);
    if (GetPrintingExtension(name.c_str())) {
      hub::ExtensionRef ext(name.c_str());
      WritePrinterDword(printer, u"QuesUpdateNow", 1);
    }
    WritePrinterDword(printer, u"QuesNewInstall", 1);
    ClosePrinter(printer);
  } catch (...) {
  }
}

void PrinterEventInitPost(const std::u16string& printerName, DWORD event) {
  try {
    SetInstallStateMarker(kInstallStatePrinterInit);
    SetVolatileValue(kPrtInit, 0);
    TakeVolatileValue(kPrtInit);
    TakePrinterVolatileValue(nullptr, printerName.c_str(), kQuesDocPropId);
    if (event != kPrinterEventInitialize) return;
    std::u16string name = printerName;
    const bool cluster = IsClusterNode() || IsClusterPrinterByName(printerName.c_str());
    if (!cluster && !IsInternetPrinterConnection(name)) name = NormalizeLocalPrinterName(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterWithAccess(name.c_str(), &printer, PRINTER_ALL_ACCESS)) return;
    try {
      KalyPrintDriver driver(printer);
      std::u16string driverName;
      driver.GetDriverName(driverName);
      InstallPrintMonitor(driverName.empty() ? nullptr : driverName.c_str());
    } catch (...) {
    }
    WritePrinterDword(printer, u"QuesPrnEventInitPostInstall", 1);
    const bool autoCreated = ReadPrinterDword(printer, u"QuesAutoCreated", 0) == 1;
    const DWORD preset = ReadPrinterDword(printer, u"DMCEACValue", 4);
    if (GetPrintingExtension(name.c_str())) {
      hub::ExtensionRef ext(name.c_str());
      if (autoCreated || preset == 2) {
        RefreshJctData(name.c_str(), false);
      } else {
        const std::u16string address = JctDeviceAddress(printer, name, cluster);
        if (name.find(u"iPrintUpload") == std::u16string::npos)
          RetrieveJctDataForAddress(name.c_str(), false, address.c_str());
      }
    }
    WritePrinterDword(printer, u"StaticMode", 1);
    if (GetPrintingExtension(name.c_str())) {
      hub::ExtensionRef ext(name.c_str());
      if (ext && !autoCreated && preset != 2 && preset != 3) {
        ext->setInInstall(1);
        hub::binding::BindQueueToDevice(printer, name, nullptr, false);
        ext->setInInstall(0);
      }
      if (!GetVolatileValue(kQuesUpdateNowProtectedMode)) Delete(printer, u"QuesUpdateNow");
    }
    Delete(printer, u"QuesNewInstall");
    if (!cluster && !autoCreated) {
      // A queue on a USB port is named for the driver's model and language.
      PrinterPort kind(PrinterPort::FromPortName{}, QueuePortName(printer).c_str());
      if (kind.ClassifyPort(false) && kind.kind() == PORT_KIND_USB) {
        QueueNameProposal proposal(printer, name.c_str());
        std::u16string proposed = proposal.proposedName();
        if (proposed.empty()) proposed = proposal.Compose();
        if (!proposed.empty()) proposal.Apply(proposed);
      }
    }
    if (!cluster && !autoCreated) {
      std::vector<BYTE> info = DriverInfo6(printer);
      std::vector<BYTE> level5;
      DWORD needed = 0;
      GetPrinterW(printer, 5, nullptr, 0, &needed);
      bool connection = false;
      if (needed) {
        level5.resize(needed);
        if (GetPrinterW(printer, 5, level5.data(), needed, &needed)) {
          const auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(level5.data());
          connection = p5->pPrinterName && p5->pPrinterName[0] == u'\\';
        }
      }
      if (!info.empty() && !connection) {
        const auto* d = reinterpret_cast<const DRIVER_INFO_6W*>(info.data());
        const std::u16string driverName = d->pName ? d->pName : u"";
        if (!driverName.empty() && IsDriverDateNewer(driverName, d->ftDriverDate) && RunPreInstall(printer))
          RecordDriverDate(driverName, d->ftDriverDate);
      }
    }
    Delete(printer, u"QuesPrnEventInitPostInstall");
    ClosePrinter(printer);
  } catch (...) {
  }
}

void PrinterEventRefresh() {
  try {
    SetInstallStateMarker(kInstallStateRefresh);
  } catch (...) {
  }
}

void DriverEventInit(const char16_t* server, const char16_t* eventDriverName) {
  try {
    SetInstallStateMarker(kInstallStateDriverInit);
    SetVolatileValue(kPrtInit, DWORD(-1));
    InstallPrintMonitorForEvent(server, eventDriverName);
  } catch (...) {
  }
}

BOOL SetPrinterPort(const char16_t* printerName, const char16_t* address) {
  try {
    if (!printerName || !*printerName || !address || !*address) return FALSE;
    HANDLE printer = nullptr;
    if (!OpenPrinterWithAccess(printerName, &printer, PRINTER_ALL_ACCESS)) return FALSE;
    const DWORD preset = ReadPrinterDword(printer, u"DMCEACValue", 4);
    ClosePrinter(printer);
    SetLastError(ERROR_INVALID_PARAMETER);
    hub::ExtensionRef ext(printerName);
    return hub::binding::ApplyAddressToQueue(printerName, address, preset == 2 || preset == 3) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

}  // namespace hub::events
