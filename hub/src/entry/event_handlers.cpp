// The event-mapping handlers the UI plug-in calls: the document events
// the hook has not handled, and the property sheets' opening and closing.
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

// The installer-state marker of hub/printer_settings.h, whose settings
// classes clash with the plug-in's here.
void SetInstallStateMarker(DWORD state);

namespace hub {
namespace {

using namespace entry;

// The installer-state word of the property-sheet and refresh events.
constexpr DWORD kInstallStateSheetOrRefresh = 0x80000;

}  // namespace

void NoteInstallerState() { SetInstallStateMarker(kInstallStateSheetOrRefresh); }

// ---- event-mapping handlers ----

int DocEventStartDocPre(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        int* result) {
  if (Module().inSpooler || HandledByTheHook(dc, event)) return 0;
  std::u16string name = QueueNameOf(printer);
  if (GetPrinterVolatileValue(printer, name.c_str(), kQuesDocPropId) == Pid()) {
    TakePrinterVolatileValue(printer, name.c_str(), kQuesDocPropId);
    return 0;
  }
  int r = DocumentEventHook(printer, dc, event, inSize, in, outSize, out);
  if (result) *result = r;
  return 0;
}

int DocEventStartDocPost(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                         int* result) {
  if (Module().inSpooler || HandledByTheHook(dc, event)) return 0;
  int r = DocumentEventHook(printer, dc, event, inSize, in, outSize, out);
  if (result) *result = r;
  return 0;
}

int DocPropSheetInit(PPROPSHEETUI_INFO info, LPARAM) {
  NoteInstallerState();
  SheetPrinter sheet = FromPluginSheet(info);
  if (!sheet.printer && sheet.name.empty()) return 0;
  if (GetPrinterVolatileValue(sheet.printer, sheet.name.c_str(), kQuesCancelDocProp) == Pid()) return 2;
  return 0;
}

int DocPropSheetDestroy(PPROPSHEETUI_INFO info, LPARAM) {
  const DWORD pid = Pid();
  if (GetVolatileValue(kQuesUIOpen) == pid) return 0;
  SheetPrinter sheet = FromPluginSheet(info);
  if (!sheet.printer && sheet.name.empty()) return 0;
  SetPrinterVolatileValue(sheet.printer, sheet.name.c_str(), kQuesDocPropId, pid);
  return 0;
}

int DevPropSheetInit(PPROPSHEETUI_INFO, LPARAM) {
  NoteInstallerState();
  if (Module().inExplorer && GetVolatileValue(kQuesInDevProp) != DWORD(-1))
    SetVolatileValue(kQuesInDevProp, Pid());
  else
    TakeVolatileValue(kQuesInDevProp);
  return 0;
}

int DevPropSheetDestroy(PPROPSHEETUI_INFO, LPARAM) {
  NoteInstallerState();
  if (Module().inExplorer && GetVolatileValue(kQuesInDevProp) == Pid()) TakeVolatileValue(kQuesInDevProp);
  return 0;
}

}  // namespace hub
