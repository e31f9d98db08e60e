// What the hub's entry files share (see entry_internal.h), the volatile
// scope and the selection-queue test.
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/printer_port.h"
#include "entry/entry_internal.h"
#include "hub/hub_entry.h"
#include "hub/hub_utilities.h"
#include "hub/module_state.h"
#include "hub/monitor_pipe_client.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "settings/preconfig/print_policy.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/unidrv_oemui.h"
#include "win32/system.h"
#include "win32/user.h"

namespace hub {
namespace entry {

DWORD Pid() { return GetCurrentProcessId(); }

SheetPrinter FromSheet(PPROPSHEETUI_INFO info, LPARAM parameter, bool document) {
  SheetPrinter s;
  LPARAM header = info ? info->lParamInit : parameter;
  if (!header) return s;
  if (document) {
    auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(header);
    s.printer = h->hPrinter;
    if (h->pszPrinterName) s.name = h->pszPrinterName;
  } else {
    auto* h = reinterpret_cast<DEVICEPROPERTYHEADER*>(header);
    s.printer = h->hPrinter;
    if (h->pszPrinterName) s.name = h->pszPrinterName;
  }
  if (s.name.empty()) s.name = QueueNameOf(s.printer);
  return s;
}

SheetPrinter FromPluginSheet(PPROPSHEETUI_INFO info) {
  SheetPrinter s;
  const auto* param = info ? reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit) : nullptr;
  if (!param) return s;
  s.printer = param->hPrinter;
  if (param->pPrinterName) s.name = param->pPrinterName;
  if (s.name.empty() && s.printer) s.name = QueueNameOf(s.printer);
  return s;
}

void RestoreActiveWindow(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
}

namespace {

// The document event the configuration module's hook handled last on this
// thread (see DocumentEventFromHook).
struct HookedEvent {
  HDC dc = nullptr;
  int event = 0;
  bool set = false;
};
thread_local HookedEvent tHooked;

}  // namespace

void MarkHookedEvent(HDC dc, int event) { tHooked = HookedEvent{dc, event, true}; }

bool HandledByTheHook(HDC dc, int event) {
  if (!tHooked.set || tHooked.dc != dc || tHooked.event != event) return false;
  tHooked.set = false;
  return true;
}

}  // namespace entry

using namespace entry;

VolatileScope::VolatileScope(const char16_t* baseName, DWORD value) : base_(baseName) {
  SetVolatileValue(base_, value);
}
VolatileScope::~VolatileScope() { TakeVolatileValue(base_); }

bool IsSelectionQueue(HANDLE printer, int* isConnection) {
  if (!printer) return true;
  BYTE* buffer = nullptr;
  bool connection = false;
  if (GetPrinterInfoAlloc(printer, 4, &buffer) && buffer) {
    auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer);
    connection = info->pServerName && *info->pServerName;
  }
  delete[] buffer;
  if (connection) {
    if (isConnection) *isConnection = 1;
    return false;
  }
  if (ReadPrinterDword(printer, u"StaticMode", 0) != 0) return false;
  if (IsClientPortQueue(printer)) return false;
  return true;
}

}  // namespace hub
