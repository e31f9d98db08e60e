// The hub's hooks and event handlers (see hub_entry.h).
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/printer_port.h"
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

constexpr UINT kVendorPortString = 1;
constexpr UINT kCaptionString = 27;
constexpr UINT kRefusedDeviceString = 115;
constexpr DWORD kDefaultRapidPrintMs = 3500;
// The installer-state word of the property-sheet and refresh events.
constexpr DWORD kInstallStateSheetOrRefresh = 0x80000;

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

DWORD Pid() { return GetCurrentProcessId(); }

std::u16string PortName(HANDLE printer) {
  std::u16string port;
  if (!printer) return port;
  BYTE* buffer = nullptr;
  if (GetPrinterInfoAlloc(printer, 5, &buffer) && buffer) {
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer);
    if (info->pPortName) port = info->pPortName;
  }
  delete[] buffer;
  return port;
}

bool ReadPrinterDword(HANDLE printer, const char16_t* name, DWORD* value) {
  DWORD type = 0, data = 0, needed = 0;
  if (!printer || GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed) !=
                      ERROR_SUCCESS)
    return false;
  *value = data;
  return true;
}

DWORD WritePrinterDword(HANDLE printer, const char16_t* name, DWORD value) {
  return SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
}

// A printer-data DWORD written through the port monitor when the spooler
// refuses this user.
bool WriteThroughMonitor(const std::u16string& printerName, const char16_t* name, DWORD value) {
  QPrint::PrinterDataValues values;
  if (!values.SetValue(name, REG_DWORD, sizeof value, &value)) return false;
  return WritePrinterDataThroughMonitor(printerName.c_str(), values);
}

// The printer and its name of a property-sheet call: the header that the
// record's lParamInit points to, else the call's parameter.
struct SheetPrinter {
  HANDLE printer = nullptr;
  std::u16string name;
};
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

// The printer of the UI plug-in's sheet call, which hands its event-mapping
// handlers its own sheet record: lParamInit is the plug-in's parameter
// record (printer handle and name), not the printer interface's header.
SheetPrinter FromPluginSheet(PPROPSHEETUI_INFO info) {
  SheetPrinter s;
  const auto* param = info ? reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit) : nullptr;
  if (!param) return s;
  s.printer = param->hPrinter;
  if (param->pPrinterName) s.name = param->pPrinterName;
  if (s.name.empty() && s.printer) s.name = QueueNameOf(s.printer);
  return s;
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

void RestoreActiveWindow(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
}

// The newest job's id of the queue; -1 when it has none.
DWORD NewestJobId(HANDLE printer) {
  DWORD id = 0;
  return GetLastJobId(printer, nullptr, &id) ? id : DWORD(-1);
}

// The newest job was converted from XPS for GDI (the winprint "XPS2GDI"
// route).
bool NewestJobIsXpsConverted(HANDLE printer) {
  DWORD id = 0;
  if (!GetLastJobId(printer, nullptr, &id)) return false;
  DWORD needed = 0;
  GetJobW(printer, id, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetJobW(printer, id, 2, buffer.data(), needed, &needed)) return false;
  auto* job = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
  return job->pPrintProcessor && job->pDatatype && _wcsicmp(job->pPrintProcessor, u"winprint") == 0 &&
         _wcsicmp(job->pDatatype, u"XPS2GDI") == 0;
}

int StartOfDocument(HANDLE printer, HDC dc, const std::u16string& name, PVOID in) {
  ApplyPolicyAtCreateDC(printer, name);
  const ModuleState& module = Module();
  if (module.inSpooler) return 0;
  const DWORD pid = Pid();
  bool prompt = true;
  if (GetPrinterVolatileValue(printer, name.c_str(), kQuesDocPropId) == pid) {
    TakePrinterVolatileValue(printer, name.c_str(), kQuesDocPropId);
    prompt = false;
    if (GetPrinterVolatileValue(printer, name.c_str(), kQuesCancelDocProp) == pid) {
      TakePrinterVolatileValue(printer, name.c_str(), kQuesCancelDocProp);
      prompt = true;
    }
  }
  const bool xps = NewestJobIsXpsConverted(printer);
  if (!prompt && !GetPrinterVolatileValue(printer, name.c_str(), kQuesPromptAtPrint)) return 0;
  if (!IsSelectionQueue(printer) || xps) {
    DWORD verified = 1;
    if (ReadPrinterDword(printer, u"QuesDeviceVerify", &verified) && verified == 0) {
      ReportRefusedDevice(printer);
      SetVolatileValue(kQuesCancelJob, pid);
    } else {
      ApplyPolicyAndFeatures(printer, name);
    }
    return 0;
  }
  if (GetPrinterVolatileValue(printer, name.c_str(), kQuesPromptAtPrint))
    TakePrinterVolatileValue(printer, name.c_str(), kQuesPromptAtPrint);
  if (IsRapidRepeatPrint(printer)) return 0;
  if (module.inExplorer && GetVolatileValue(kQuesInDevProp) == pid) return 0;

  ExtensionRef ext(name.c_str());
  if (!ext) return 0;
  HWND active = GetActiveWindow();
  int result = 0;
  {
    VolatileScope open(kQuesUIOpen, pid);
    TakePrinterVolatileValue(printer, name.c_str(), kQuesCancelDocProp);
    const DOCINFOW* docInfo = in ? *static_cast<DOCINFOW* const*>(in) : nullptr;
    int chosen = ext->PromptAtStartDoc(dc, printer, docInfo);
    if (chosen == 2) {
      result = -2;
    } else if (ext->reason() == kReasonStartDoc) {
      if (ext->pauseJob()) SetVolatileValue(kQuesChangePortPauseJob, NewestJobId(printer));
      if (ext->makePermanent()) SetVolatileValue(kQuesRunMakePermanent, pid);
    }
  }
  RestoreActiveWindow(active);
  return result;
}

bool JobInformationWanted(QuessaPrintingExtension& ext, const std::u16string& name, bool delivery) {
  if (delivery) return true;
  ManagedPolicy* policy = ext.GetPolicy();
  if (!policy) return false;
  std::u16string url, module, api;
  if (policy->GetPolicyString(nullptr, name, u"JobAccountingURL", url) && !url.empty()) return true;
  return policy->GetPolicyString(nullptr, name, u"JobAccountingModule", module) && !module.empty() &&
         policy->GetPolicyString(nullptr, name, u"JobAccountingAPIName", api) && !api.empty();
}

void JobStart(HANDLE printer, const std::u16string& name, PVOID in) {
  ExtensionRef ext(name.c_str());
  if (!ext || !in) return;
  const DWORD jobId = *static_cast<const DWORD*>(in);
  const DWORD pid = Pid();
  const bool delivery = ext->HasJobDeliverySettings(nullptr, printer, nullptr, nullptr);
  const bool accounting = JobInformationWanted(*ext.get(), name, false);
  bool wanted = delivery || accounting;
  bool announced = false;  // the announcement and the start time run once per job
  // A job that was to go and stays: no make-permanent for it.
  bool stayedAgainstItsEnd = false;
  if (GetVolatileValue(kQuesCancelJob) == pid) {
    TakeVolatileValue(kQuesCancelJob);
    if (SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE)) {
      if (delivery) Services().SendCalvaneJobFinished(printer, jobId);
      return;
    }
    stayedAgainstItsEnd = true;
  } else if (DWORD previous = GetVolatileValue(kQuesChangePortPauseJob)) {
    TakeVolatileValue(kQuesChangePortPauseJob);
    bool redirected = SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_PAUSE) &&
                      ext->LaunchResumePrintJob(printer, jobId, previous);
    if (!redirected) {
      if (SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_DELETE)) {
        wanted = false;
        if (delivery) Services().SendCalvaneJobFinished(printer, jobId);
      } else {
        if (delivery) Services().AnnounceCalvaneJob(printer, jobId);
        RecordJobStartTime(printer);
        announced = true;
        stayedAgainstItsEnd = true;
      }
    }
  }
  if (!stayedAgainstItsEnd && GetVolatileValue(kQuesRunMakePermanent) == pid) {
    ext->LaunchMakePermanent(printer);
    TakeVolatileValue(kQuesRunMakePermanent);
  }
  if (!announced) {
    if (delivery) Services().AnnounceCalvaneJob(printer, jobId);
    RecordJobStartTime(printer);
  }
  if (wanted) {
    SetVolatileValue(kQuesAssociateJobInfo, jobId);
    Services().SendJobStartRequest(printer, jobId, delivery, accounting, QueueNameOf(printer),
                                   ext->currentAddress());
  }
}

// The document event the configuration module's hook handled last on this
// thread (see DocumentEventFromHook).
struct HookedEvent {
  HDC dc = nullptr;
  int event = 0;
  bool set = false;
};
thread_local HookedEvent tHooked;

// Whether the hook has just handled this event for this device context;
// the mark is used once.
bool HandledByTheHook(HDC dc, int event) {
  if (!tHooked.set || tHooked.dc != dc || tHooked.event != event) return false;
  tHooked.set = false;
  return true;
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

VolatileScope::VolatileScope(const char16_t* baseName, DWORD value) : base_(baseName) {
  SetVolatileValue(base_, value);
}
VolatileScope::~VolatileScope() { TakeVolatileValue(base_); }

void NoteInstallerState() { SetInstallStateMarker(kInstallStateSheetOrRefresh); }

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
  DWORD staticMode = 0;
  if (ReadPrinterDword(printer, u"StaticMode", &staticMode) && staticMode) return false;
  if (IsClientPortQueue(printer)) return false;
  return true;
}

bool IsRapidRepeatPrint(HANDLE printer) {
  DWORD last = GetPrinterVolatileValue(printer, nullptr, kQuesLastJobStartTime);
  DWORD now = GetTickCount();
  if (!last || last >= now) return false;
  DWORD limit = kDefaultRapidPrintMs;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, u"RapidPrintNoPrompt", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
      limit = value;
    RegCloseKey(key);
  }
  return limit != 0 && now - last <= limit;
}

void RecordJobStartTime(HANDLE printer) {
  SetPrinterVolatileValue(printer, nullptr, kQuesLastJobStartTime, GetTickCount());
}

bool ReportRefusedDevice(HANDLE printer) {
  if (PortName(printer).find(u"WSD") != std::u16string::npos) return true;
  std::u16string name = QueueNameOf(printer);
  ExtensionRef ext(name.c_str());
  QPrint::ResourceLoader loader = ext && ext->resourceLoader() ? *ext->resourceLoader() : CurrentResourceLoader();
  std::u16string format = loader.LoadString(kRefusedDeviceString);
  std::vector<char16_t> text(format.size() + name.size() + 8, 0);
  FormatInsertArguments(text.data(), text.size(), format.c_str(), 1, name.c_str());
  Services().ShowMessageBox(GetActiveWindow(), text.data(), loader.LoadString(kCaptionString),
                            MB_SETFOREGROUND | MB_ICONERROR, loader.IsRightToLeft());
  return true;
}

void ApplyPolicyAtCreateDC(HANDLE printer, const std::u16string& printerName) {
  ExtensionRef ext(printerName.c_str());
  if (!ext) return;
  ManagedPolicy* policy = ext->GetPolicy();
  if (!policy) return;
  PrintPolicyHelper helper(printer);
  bool changed = Services().ReadAdsPolicyMarker() && Services().HasAdsPolicyChanged(printer);
  policy->Load(printerName);
  bool refresh = policy->HasServerSettings() || !policy->HasQvaMarker(printerName);
  if (refresh) policy->Refresh();
  policy->LoadOriginMarkers(printer);
  if ((refresh || changed) && Services().ApplyPolicyDefaults(*policy, printer, printerName))
    helper.SetPolicyDword(u"PolicyPreProcessed", 1);
}

void ApplyPolicyAndFeatures(HANDLE printer, const std::u16string& printerName) {
  {
    PrintPolicyHelper helper(printer);
    helper.DeletePolicy(u"QuesUpdatePolicy");
  }
  WritePrinterDword(printer, u"QuesPolicyApplied", 0);
  const DWORD pid = Pid();
  if (GetVolatileValue(kQuesApplyPolicy) == pid) return;  // a nested call
  VolatileScope guard(kQuesApplyPolicy, pid);
  ExtensionRef ext(printerName.c_str());
  if (!ext) return;
  HANDLE opened = nullptr;
  if (OpenPrinterWithAccess(printerName.c_str(), &opened, PRINTER_ALL_ACCESS)) printer = opened;
  struct Closer {
    HANDLE h;
    ~Closer() {
      if (h) ClosePrinter(h);
    }
  } closer{opened};
  ManagedPolicy* policy = ext->GetPolicy();
  if (policy) policy->LoadOriginMarkers(printer);
  bool reconfigure = false;
  if (!Module().inSpooler) {
    DWORD autoCreated = 0;
    if (ReadPrinterDword(printer, u"QuesAutoCreated", &autoCreated) && autoCreated == 1) {
      DWORD rc = WritePrinterDword(printer, u"QuesAutoCreated", 2);
      bool written = rc == ERROR_SUCCESS;
      if (rc == ERROR_ACCESS_DENIED) written = WriteThroughMonitor(printerName, u"QuesAutoCreated", 2);
      if (written && Services().FindAutoCreatedClientPort(printer)) reconfigure = true;
    }
  }
  bool marker = false, changed = false;
  if (Services().ReadAdsPolicyMarker()) {
    marker = true;
    changed = Services().HasAdsPolicyChanged(printer);
  }
  const bool managed = policy && policy->IsLoaded();
  const bool refresh = policy && (policy->HasServerSettings() || !policy->HasQvaMarker(printerName));
  if (refresh || reconfigure || changed) {
    DWORD eac = 4;
    ReadPrinterDword(printer, u"DMCEACValue", &eac);
    if (eac == 2 || eac == 3) {
      Services().ApplyManagedPolicyToQueue(printerName, true);
    } else if (policy) {
      if (marker || changed) Services().StoreAdsPolicyMarker(printer);
      PrintPolicyHelper helper(printer);
      DWORD preProcessed = 0;
      helper.GetPolicyDword(u"PolicyPreProcessed", &preProcessed);
      if (Services().ApplyPolicyDefaults(*policy, printer, printerName) || preProcessed == 1) {
        WritePrinterDword(printer, u"QuesPolicyApplied", 1);
        helper.SetPolicyDword(u"QuesUpdatePolicy", 1);
        helper.DeletePolicy(u"PolicyPreProcessed");
        std::u16string vendorPort;
        if (!policy->GetPolicyString(printer, printerName, u"VendorPortName", vendorPort) || vendorPort.empty())
          vendorPort = ext->resourceLoader() ? ext->resourceLoader()->LoadString(kVendorPortString) : u"";
        std::u16string keyPath = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + printerName;
        HKEY key = nullptr;
        std::u16string port;
        if (printerName.find(u'\\') == std::u16string::npos &&
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
          char16_t text[512] = {};
          DWORD type = 0, size = sizeof text - 2;
          if (RegQueryValueExW(key, u"Port", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
                  ERROR_SUCCESS &&
              type == REG_SZ)
            port = text;
          RegCloseKey(key);
        }
        if (!vendorPort.empty() && port == vendorPort) {
          VolatileScope open(kQuesUIOpen, pid);
          Services().BindQueueToDevice(printer, printerName, GetActiveWindow(), !Module().inSpooler);
        }
      }
    }
  } else if (!managed) {
    Services().ResolvePrintPathFromText(nullptr, PortName(printer), printerName);
    DWORD color = 0;
    ReadPrinterDword(printer, u"QuesBIDIIsColorDevice", &color);
    if (color == DWORD(-1) || color == 2) color = 0;
    WritePrinterDword(printer, u"QuesIsColorDevice", color);
  }
  if (ext->HasJobDeliverySettings(printerName.c_str(), printer, nullptr, nullptr))
    Services().ApplyAddressToQueue(QueueNameOf(printer), PortName(printer), true);
}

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

int PromptFromDeviceSheet(const SheetRecord& sheet, HANDLE printer, const std::u16string& printerName) {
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
  tHooked = HookedEvent{dc, event, true};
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
