// The hub's hooks (document events, property sheets, job attributes) and
// the property sheets' prompts (see hub_entry.h). The start of a document
// and its job are in job_start.cpp, the policy passes in policy_passes.cpp,
// the event-mapping handlers in event_handlers.cpp.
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
namespace {

using namespace entry;

// The sheet's re-entrancy flag (a nested CommonUIProp returns at once).
bool gInSheetPrompt = false;

// The printer whose sheet hook has just asked for the destination on this
// thread: the UI plug-in's CommonUIProp for the same sheet follows, and the
// person is asked once per sheet, not twice. Used once.
thread_local std::u16string tSheetPrompted;
bool TakeSheetPrompted(const std::u16string& printerName) {
  if (tSheetPrompted.empty() || tSheetPrompted != printerName) return false;
  tSheetPrompted.clear();
  return true;
}

// The queue's restricted-user key says its tickets go through the outside
// converter.
bool TicketsConvertedOutside(const std::u16string& printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(printerName.c_str(), &printer, PRINTER_ALL_ACCESS) &&
      !OpenPrinterWithAccess(printerName.c_str(), &printer, 0))
    return false;
  std::u16string guid = bidi_queue::RestrictedUserGuid(printer);
  ClosePrinter(printer);
  if (guid.empty() || guid.find(u'\\') != std::u16string::npos) return false;
  HKEY key = nullptr;
  std::u16string path = u"Software\\Morvane-Tessaly\\" + guid;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  bool on = RegQueryValueExW(key, u"ConvertTicketAPI", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && value == 1;
  RegCloseKey(key);
  return on;
}

// Copies a printer-data value (with its type) from one key to another.
void CopyPrinterData(HANDLE printer, const char16_t* fromKey, const char16_t* toKey, const char16_t* name) {
  DWORD type = 0, needed = 0;
  GetPrinterDataExW(printer, fromKey, name, &type, nullptr, 0, &needed);
  if (!needed) return;
  std::vector<BYTE> data(needed);
  if (GetPrinterDataExW(printer, fromKey, name, &type, data.data(), needed, &needed) != ERROR_SUCCESS) return;
  SetPrinterDataExW(printer, toKey, name, type, data.data(), needed);
}

}  // namespace

void SetCancelStatusNotification(const std::u16string& printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(printerName.c_str(), &printer, PRINTER_ALL_ACCESS)) return;
  WritePrinterDword(printer, u"QuesCancelNTX", 1);
  ClosePrinter(printer);
}

int PromptFromDocumentSheet(const SheetRecord& sheet, HANDLE printer, const std::u16string& printerName) {
  const DWORD pid = Pid();
  if (Module().inExplorer && GetVolatileValue(kQuesInDevProp) == pid) {
    SetVolatileValue(kQuesInDevProp, 0);
    TakeVolatileValue(kQuesInDevProp);
    return 0;
  }
  if (TicketsConvertedOutside(printerName)) return 0;
  ExtensionRef ext(printerName.c_str());
  if (!ext) return 0;
  HWND active = GetActiveWindow();
  TakePrinterVolatileValue(printer, printerName.c_str(), kQuesCancelDocProp);
  bool later = false;
  int result = 0;
  if (ext->PromptFromDocumentProperties(sheet, printerName.c_str(), &later) == 2) {
    SetPrinterVolatileValue(printer, printerName.c_str(), kQuesCancelDocProp, pid);
    Services().SuppressNextStandardDialog();
    SetCancelStatusNotification(printerName);
    result = 2;
  } else if (later) {
    SetPrinterVolatileValue(printer, printerName.c_str(), kQuesPromptAtPrint, pid);
    SetCancelStatusNotification(printerName);
  }
  RestoreActiveWindow(active);
  return result;
}

int PromptFromDeviceSheet(const SheetRecord& sheet, HANDLE, const std::u16string& printerName) {
  if (TicketsConvertedOutside(printerName)) return 0;
  ExtensionRef ext(printerName.c_str());
  if (!ext) return 0;
  // The process-wide form: the printer's form belongs to the document sheet.
  TakeVolatileValue(kQuesCancelDocProp);
  if (ext->PromptFromDeviceProperties(sheet, printerName.c_str()) == 2) {
    SetVolatileValue(kQuesInDevProp, DWORD(-1));
    Services().SuppressNextStandardDialog();
    SetCancelStatusNotification(printerName);
    return 2;
  }
  SetVolatileValue(kQuesInDevProp, Pid());
  return 0;
}

int CommonUIProp(DWORD mode, POEMCUIPPARAM param) {
  if (Module().inSpooler || gInSheetPrompt || !param) return 0;
  struct Flag {
    Flag() { gInSheetPrompt = true; }
    ~Flag() { gInSheetPrompt = false; }
  };
  const DWORD init = GetVolatileValue(kPrtInit);
  if (init == 0) {
    if (!IsSelectionQueue(param->hPrinter)) return 0;
    std::u16string name = param->pPrinterName ? param->pPrinterName : QueueNameOf(param->hPrinter);
    // The sheet's own hook has asked already, or the chooser is open in
    // this process (a document sheet the queue switch opens during a print
    // shows itself, not the chooser again).
    if (TakeSheetPrompted(name) || GetVolatileValue(kQuesUIOpen) == Pid()) return 0;
    if (mode == 1) {
      Flag flag;
      PromptFromDocumentSheet(SheetRecord{nullptr, param}, param->hPrinter, name);
    } else {
      Flag flag;
      PromptFromDeviceSheet(SheetRecord{nullptr, param}, param->hPrinter, name);
    }
  } else if (init == DWORD(-1)) {
    TakeVolatileValue(kPrtInit);
  }
  return 0;
}

// ---- hooks ----

int DocumentEventHook(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  (void)inSize, (void)outSize, (void)out;
  const std::u16string name = QueueNameOf(printer);
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
      ApplyPolicyAtCreateDC(printer, name);
      return 0;
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_ENDPAGE:
      Services().SendAssociateJobRequest(dc, printer);
      return 0;
    case DOCUMENTEVENT_STARTDOC: {
      int result = StartOfDocument(printer, dc, name, in);
      if (result == -2) SetLastError(ERROR_CANCELLED);
      return result;
    }
    case DOCUMENTEVENT_ENDDOC:
      if (!Module().inSpooler) {
        if (GetVolatileValue(kQuesEndDocProcessJobInfo)) Services().SendEndOfDocumentRequest(printer, dc);
        TakeVolatileValue(kQuesAssociateJobInfo);
        TakeVolatileValue(kQuesEndDocProcessJobInfo);
      }
      return 0;
    case DOCUMENTEVENT_STARTDOCPOST:
      if (!Module().inSpooler) JobStart(printer, name, in);
      return 0;
    default:
      return 0;
  }
}

int DocumentEventFromHook(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  MarkHookedEvent(dc, event);
  return DocumentEventHook(printer, dc, event, inSize, in, outSize, out);
}

LONG DocumentPropertySheetsHook(PPROPSHEETUI_INFO info, LPARAM parameter) {
  if (Module().inSpooler) return 0;
  SheetPrinter sheet = FromSheet(info, parameter, true);
  if (!sheet.printer && sheet.name.empty()) return 0;
  ExtensionRef ext(sheet.name.c_str());
  const DWORD pid = Pid();
  if (IsSelectionQueue(sheet.printer) && GetVolatileValue(kQuesUIOpen) != pid) {
    if (ext) ext->NoteNewInstall(sheet.printer);
    bool cancelled;
    {
      VolatileScope open(kQuesUIOpen, pid);
      cancelled = PromptFromDocumentSheet(SheetRecord{info, nullptr}, sheet.printer, sheet.name) == 2;
    }
    tSheetPrompted = sheet.name;
    return cancelled ? -1 : 0;
  }
  if (GetVolatileValue(kQuesCancelDocProp) == pid) {
    TakeVolatileValue(kQuesCancelDocProp);
  } else if (!IsSelectionQueue(sheet.printer) && ext && !GetVolatileValue(kQuesUpdateNowProtectedMode)) {
    ApplyPolicyAndFeatures(sheet.printer, sheet.name);
  }
  return 0;
}

LONG DevicePropertySheetsPreHook(PPROPSHEETUI_INFO info, LPARAM parameter) {
  const DWORD pid = Pid();
  if (GetVolatileValue(kPrtInit) != 0 || Module().inSpooler || GetVolatileValue(kQuesUIOpen) == pid) return 0;
  SheetPrinter sheet = FromSheet(info, parameter, false);
  if (!sheet.printer) return 0;
  if (!sheet.name.empty() && sheet.name[0] != u'\\') CopyPrinterData(sheet.printer, u"DsDriver", u"", u"printMediaReady");
  ExtensionRef ext(sheet.name.c_str());
  int connection = 0;
  LONG result = 0;
  if (IsSelectionQueue(sheet.printer, &connection)) {
    if (ext) ext->NoteNewInstall(sheet.printer);
    VolatileScope open(kQuesUIOpen, pid);
    result = PromptFromDeviceSheet(SheetRecord{info, nullptr}, sheet.printer, sheet.name) == 2 ? -1 : 0;
    tSheetPrompted = sheet.name;
  } else if (!connection && ext && !GetVolatileValue(kQuesUpdateNowProtectedMode)) {
    ApplyPolicyAndFeatures(sheet.printer, sheet.name);
  }
  return result;
}

LONG DevicePropertySheetsPostHook(PPROPSHEETUI_INFO info, LPARAM parameter) {
  const DWORD init = GetVolatileValue(kPrtInit);
  if (init == DWORD(-1)) {
    TakeVolatileValue(kPrtInit);
    return 0;
  }
  if (init != 0 || Module().inSpooler || GetVolatileValue(kQuesUIOpen) == Pid() || !info) return 0;
  SheetPrinter sheet = FromSheet(info, parameter, false);
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    Services().LaunchStaticModeUpdate(sheet.printer, sheet.name);
  } else if (info->Reason == PROPSHEETUI_REASON_INIT && sheet.printer && !sheet.name.empty() &&
             sheet.name[0] != u'\\') {
    // Directory publishing: the device's facts under "DsDriver".
    struct Fact {
      const char16_t* name;
      DWORD type;
      DWORD size;
    } facts[] = {{u"printColor", REG_BINARY, 1},           {u"printCollate", REG_BINARY, 1},
                 {u"printDuplexSupported", REG_BINARY, 1}, {u"printStaplingSupported", REG_BINARY, 1},
                 {u"printPagesPerMinute", REG_DWORD, 4},   {u"printRate", REG_DWORD, 4}};
    for (const Fact& f : facts) {
      BYTE data[4] = {};
      DWORD type = 0, needed = 0;
      if (GetPrinterDataExW(sheet.printer, u"", f.name, &type, data, sizeof data, &needed) == ERROR_SUCCESS &&
          needed >= f.size)
        SetPrinterDataExW(sheet.printer, u"DsDriver", f.name, f.type, data, f.size);
    }
    CopyPrinterData(sheet.printer, u"", u"DsDriver", u"printMediaReady");
  }
  return 0;
}

void SetJobAttrInfoHook(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attributes) {
  Services().SendJobAttributes(printer, devmode, level, attributes);
}

}  // namespace hub
