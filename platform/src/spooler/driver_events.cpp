// What the spooler tells a queue's configuration module: the printer
// events of a queue's life (added, deleted, connected), the driver's event
// at install and the upgrade of each queue of a reinstalled driver, and the
// driver's own default DEVMODE for a new queue.
#include <cstring>

#include "spooler_internal.h"
#include "win32/compstui.h"
#include "win32/modules.h"

namespace platform::spooler {
namespace {

typedef BOOL (*DrvPrinterEventFn)(LPWSTR, INT, DWORD, LPARAM);
typedef BOOL (*DrvDriverEventFn)(DWORD, DWORD, LPBYTE, LPARAM);
typedef BOOL (*DrvUpgradePrinterFn)(DWORD, LPBYTE);

// The driver record (level 3) of a printer, or of a driver by name.
std::vector<BYTE> DriverInfoOf(HANDLE printer) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> buf(need);
  if (!need || !GetPrinterDriverW(printer, nullptr, 3, buf.data(), need, &need)) return {};
  return buf;
}

std::vector<BYTE> DriverInfoNamed(const std::u16string& driver, const std::u16string& env) {
  DWORD need = 0, count = 0;
  EnumPrinterDriversW(nullptr, const_cast<LPWSTR>(env.c_str()), 3, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need);
  if (!need || !EnumPrinterDriversW(nullptr, const_cast<LPWSTR>(env.c_str()), 3, buf.data(), need, &need, &count))
    return {};
  auto* list = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    if (list[i].pName && driver == list[i].pName) {
      // Keep the record first: the strings it points at stay in the buffer.
      if (i) std::memmove(list, &list[i], sizeof(DRIVER_INFO_3W));
      return buf;
    }
  return {};
}

// The configuration module of a driver record, for one call (the process
// keeps it loaded).
class Module {
 public:
  explicit Module(const std::vector<BYTE>& info) {
    if (info.empty()) return;
    auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    module_ = LoadConfigModule(di->pConfigFile);
  }
  ~Module() {
    if (module_) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  template <class Fn>
  Fn Get(const char* name) const {
    return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace

DWORD RaisePrinterEvent(const std::u16string& printer, int event) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer.c_str(), &h, nullptr)) return ERROR_INVALID_PRINTER_NAME;
  Module module(DriverInfoOf(h));
  ClosePrinter(h);
  auto fn = module.Get<DrvPrinterEventFn>("DrvPrinterEvent");
  if (!fn) return ERROR_NOT_SUPPORTED;
  std::u16string name = printer;
  DWORD error = GetLastError();
  // The spooler has no one to show UI to.
  BOOL ok = fn(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
  DWORD answer = ok ? ERROR_SUCCESS : (GetLastError() ? GetLastError() : ERROR_GEN_FAILURE);
  SetLastError(error);
  return answer;
}

std::vector<BYTE> DriverDefaultDevmode(HANDLE printer) {
  Module module(DriverInfoOf(printer));
  auto fn = module.Get<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  if (!fn) return {};
  auto h = GetHandle(printer);
  std::u16string name = h ? h->printer : std::u16string();
  DOCUMENTPROPERTYHEADER dph{};
  dph.cbSize = sizeof dph;
  dph.hPrinter = printer;
  dph.pszPrinterName = name.data();
  LONG size = fn(nullptr, reinterpret_cast<LPARAM>(&dph));
  if (size < LONG(offsetof(DEVMODEW, dmFields)) || size > 0xFFFF) return {};
  std::vector<BYTE> dm(static_cast<size_t>(size));
  dph.pdmOut = reinterpret_cast<PDEVMODEW>(dm.data());
  dph.cbOut = static_cast<DWORD>(size);
  dph.fMode = DM_OUT_BUFFER;
  if (fn(nullptr, reinterpret_cast<LPARAM>(&dph)) <= 0) return {};
  // Only a record that says what it holds is kept.
  auto* out = reinterpret_cast<const DEVMODEW*>(dm.data());
  if (size_t(out->dmSize) + out->dmDriverExtra != dm.size()) return {};
  return dm;
}

void RaiseDriverInstalled(const std::u16string& driver, const std::u16string& env, bool reinstalled) {
  std::vector<BYTE> info = DriverInfoNamed(driver, env);
  if (info.empty()) return;
  DWORD error = GetLastError();
  {
    Module module(info);
    if (auto fn = module.Get<DrvDriverEventFn>("DrvDriverEvent"))
      fn(DRIVER_EVENT_INITIALIZE, 3, info.data(), 0);
  }
  if (reinstalled) {
    // Every queue of the driver hears that its driver was upgraded.
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(info.data());
    std::u16string dir = di->pDriverPath ? std::u16string(di->pDriverPath) : std::u16string();
    dir = dir.substr(0, dir.find_last_of(u'\\') == std::u16string::npos ? 0 : dir.find_last_of(u'\\'));
    for (const PrinterRecord& p : LoadPrinters()) {
      if (p.driver != driver) continue;
      Module module(info);
      if (auto fn = module.Get<DrvUpgradePrinterFn>("DrvUpgradePrinter")) {
        // Level 2 names the driver that now serves the queue, so the driver
        // can tell an upgrade of its own queue from one of another driver's.
        std::u16string name = p.name;
        DRIVER_UPGRADE_INFO_2 up{};
        up.pPrinterName = name.data();
        up.pOldDriverDirectory = dir.data();
        up.cVersion = di->cVersion;
        up.pName = di->pName;
        up.pEnvironment = di->pEnvironment;
        up.pDriverPath = di->pDriverPath;
        up.pDataFile = di->pDataFile;
        up.pConfigFile = di->pConfigFile;
        up.pHelpFile = di->pHelpFile;
        up.pDependentFiles = di->pDependentFiles;
        up.pMonitorName = di->pMonitorName;
        up.pDefaultDataType = di->pDefaultDataType;
        fn(2, reinterpret_cast<LPBYTE>(&up));
      }
    }
  }
  SetLastError(error);
}

}  // namespace platform::spooler

namespace platform {
DWORD SendPrinterEvent(const std::u16string& queue, int event) {
  try {
    return spooler::RaisePrinterEvent(queue, event);
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
}  // namespace platform
