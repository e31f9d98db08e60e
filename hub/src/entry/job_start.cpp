// The start of a document on a queue (whether the chooser runs) and the
// start of its job (the pause and redirect, the make-permanent launch, the
// job's records).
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

constexpr UINT kCaptionString = 27;
constexpr UINT kRefusedDeviceString = 115;
constexpr DWORD kDefaultRapidPrintMs = 3500;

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

bool JobInformationWanted(QuessaPrintingExtension& ext, const std::u16string& name, bool delivery) {
  if (delivery) return true;
  ManagedPolicy* policy = ext.GetPolicy();
  if (!policy) return false;
  std::u16string url, module, api;
  if (policy->GetPolicyString(nullptr, name, u"JobAccountingURL", url) && !url.empty()) return true;
  return policy->GetPolicyString(nullptr, name, u"JobAccountingModule", module) && !module.empty() &&
         policy->GetPolicyString(nullptr, name, u"JobAccountingAPIName", api) && !api.empty();
}

}  // namespace

namespace entry {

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
    if (ReadPrinterDword(printer, u"QuesDeviceVerify", 1) == 0) {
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

}  // namespace entry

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
  if (QueuePortName(printer).find(u"WSD") != std::u16string::npos) return true;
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

}  // namespace hub
