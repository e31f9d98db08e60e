// tovhub: the module's entry point. It records its instance and whether its
// host is the spooler or Explorer; everything else starts on the first call.
#include "foundation/dll_profiler.h"
#include "hub/hub_entry.h"
#include "hub/module_state.h"
#include "hub/monitor_install.h"
#include "hub/printer_settings.h"
#include "hub/printing_extension.h"
#include "entry/recording_services.h"
#include "binding/binding_services.h"
#include "hub/printer_events.h"
#include "hub/job_redirection.h"
#include "jobinfo/job_info.h"
#include "win32/modules.h"
#include "foundation/multi_type_string.h"
#include "win32/strings.h"

#define TOVHUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The module's seams (the chooser, the binding, the job-information
// exchanges with the port monitor). Made at attach and kept until detach:
// the detach still reaches them when the module's static objects are
// already gone.
hub::binding::BindingServices* gJobInformation = nullptr;
// A test run's recording seams, when its environment asks for them.
hub::RecordingServices* gRecording = nullptr;
}  // namespace

TOVHUB_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      hub::StartModuleState(instance);
      LoadModuleProfiler();
      gRecording = hub::RecordingServices::FromEnvironment();
      if (gRecording) {
        hub::SetHubServices(gRecording);
      } else {
        gJobInformation = new hub::binding::BindingServices;
        hub::SetHubServices(gJobInformation);
      }
      DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
      hub::ShutdownPrintingExtensions();
      hub::StopModuleState();
      hub::SetHubServices(nullptr);
      delete gRecording;
      gRecording = nullptr;
      delete gJobInformation;
      gJobInformation = nullptr;
    }
  } catch (...) {
  }
  return TRUE;
}

// ---- hooks of the configuration module ----
namespace {

template <typename F, typename R>
R Guard(F&& f, R neutral) {
  try {
    return f();
  } catch (...) {
    return neutral;
  }
}

}  // namespace

TOVHUB_EXPORT int WINAPI JXDrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                            ULONG outSize, PVOID out) {
  return Guard([&] { return hub::DocumentEventFromHook(printer, dc, event, inSize, in, outSize, out); }, 0);
}

TOVHUB_EXPORT LONG WINAPI JXDrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DocumentPropertySheetsHook(info, parameter); }, LONG(0));
}

TOVHUB_EXPORT LONG WINAPI JXDrvDevicePropertySheetsPre(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DevicePropertySheetsPreHook(info, parameter); }, LONG(0));
}

TOVHUB_EXPORT LONG WINAPI JXDrvDevicePropertySheetsPost(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DevicePropertySheetsPostHook(info, parameter); }, LONG(0));
}

TOVHUB_EXPORT LONG WINAPI JXDrvSetJobAttrInfo(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attributes,
                                              BOOL) {
  Guard(
      [&] {
        hub::SetJobAttrInfoHook(printer, devmode, level, attributes);
        return 0;
      },
      0);
  return 0;
}

// ---- handlers of the UI plug-in's event-mapping file ----

TOVHUB_EXPORT int WINAPI DocEventStartDocPre(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                             ULONG outSize, PVOID out, int* result) {
  return Guard([&] { return hub::DocEventStartDocPre(printer, dc, event, inSize, in, outSize, out, result); }, 0);
}

TOVHUB_EXPORT int WINAPI DocEventStartDocPost(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                              ULONG outSize, PVOID out, int* result) {
  return Guard([&] { return hub::DocEventStartDocPost(printer, dc, event, inSize, in, outSize, out, result); }, 0);
}

TOVHUB_EXPORT int WINAPI CommonUIProp(DWORD mode, POEMCUIPPARAM param) {
  return Guard([&] { return hub::CommonUIProp(mode, param); }, 0);
}

TOVHUB_EXPORT int WINAPI DocPropSheetInit(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DocPropSheetInit(info, parameter); }, 0);
}

TOVHUB_EXPORT int WINAPI DocPropSheetDestroy(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DocPropSheetDestroy(info, parameter); }, 0);
}

TOVHUB_EXPORT int WINAPI DevPropSheetInit(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DevPropSheetInit(info, parameter); }, 0);
}

TOVHUB_EXPORT int WINAPI DevPropSheetDestroy(PPROPSHEETUI_INFO info, LPARAM parameter) {
  return Guard([&] { return hub::DevPropSheetDestroy(info, parameter); }, 0);
}

// ---- job records for the accounting launcher ----

TOVHUB_EXPORT BOOL WINAPI GetJobAccountingInfo(DWORD jobId, LPCSTR queueName, LPVOID* record) {
  return Guard([&] { return hub::jobinfo::GetJobAccountingInfo(jobId, queueName, record); }, BOOL(FALSE));
}

TOVHUB_EXPORT BOOL WINAPI FinishedJobAccounting(DWORD jobId) {
  return Guard([&] { return hub::jobinfo::FinishedJobAccounting(jobId); }, BOOL(FALSE));
}

TOVHUB_EXPORT BOOL WINAPI GetCalvaneJobInfo(DWORD jobId, LPCSTR queueName, LPVOID* record) {
  return Guard([&] { return hub::jobinfo::GetCalvaneJobInfo(jobId, queueName, record); }, BOOL(FALSE));
}

TOVHUB_EXPORT BOOL WINAPI FinishedCalvaneJob(DWORD jobId, LPCWSTR queueName) {
  return Guard([&] { return hub::jobinfo::FinishedCalvaneJob(jobId, queueName); }, BOOL(FALSE));
}

// ---- installation ----
// The rundll32 entry of installers: installs the print monitor or brings it
// up to date; the arguments are not used.
TOVHUB_EXPORT void WINAPI InstallMonitor(HWND, HINSTANCE, LPSTR, int) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  try {
    InstallPrintMonitor(nullptr);
  } catch (...) {
  }
  try {
    SetInstallStateMarker(kInstallStateMonitorEnd);
  } catch (...) {
  }
  SetCursor(previous);
}

// ---- printer and driver events of the event-mapping file ----

TOVHUB_EXPORT int WINAPI PrinterEventInitPre(LPCWSTR printerName, INT event, DWORD, LPARAM) {
  Guard(
      [&] {
        hub::events::PrinterEventInitPre(printerName ? printerName : u"", DWORD(event));
        return 0;
      },
      0);
  return 0;
}

TOVHUB_EXPORT int WINAPI PrinterEventInitPost(LPCWSTR printerName, INT event, DWORD, LPARAM) {
  Guard(
      [&] {
        hub::events::PrinterEventInitPost(printerName ? printerName : u"", DWORD(event));
        return 0;
      },
      0);
  return 0;
}

TOVHUB_EXPORT int WINAPI PrinterEventRefresh(LPCWSTR, INT, DWORD, LPARAM) {
  hub::events::PrinterEventRefresh();
  return 0;
}

TOVHUB_EXPORT int WINAPI PrinterEventDelete(LPCWSTR, INT, DWORD, LPARAM) { return 0; }

TOVHUB_EXPORT int WINAPI DriverEventDelete(DWORD, DWORD, LPBYTE, LPARAM) { return 0; }

// The driver-event data is the driver's description of the level given.
TOVHUB_EXPORT int WINAPI DriverEventInit(DWORD, DWORD level, LPBYTE driverInfo, LPARAM) {
  Guard(
      [&] {
        const char16_t* name = nullptr;
        if (driverInfo && level == 1) name = reinterpret_cast<DRIVER_INFO_1W*>(driverInfo)->pName;
        if (driverInfo && (level == 2 || level == 3)) name = reinterpret_cast<DRIVER_INFO_2W*>(driverInfo)->pName;
        hub::events::DriverEventInit(nullptr, name);
        return 0;
      },
      0);
  return 0;
}

TOVHUB_EXPORT BOOL WINAPI SetPrinterPort(LPCWSTR printerName, LPCWSTR address) {
  return Guard([&] { return hub::events::SetPrinterPort(printerName, address); }, BOOL(FALSE));
}

// ---- the resume process of a redirected job ----

TOVHUB_EXPORT void WINAPI ResumePrintJobW(HWND window, HINSTANCE, LPWSTR commandLine, int) {
  try {
    hub::binding::ResumePrintJob(window, commandLine ? commandLine : u"");
  } catch (...) {
  }
}

TOVHUB_EXPORT void WINAPI ResumePrintJob(HWND window, HINSTANCE instance, LPSTR commandLine, int show) {
  try {
    std::u16string wide;
    if (commandLine) MultiByteToWideString(std::string(commandLine), wide, CP_ACP);
    ResumePrintJobW(window, instance, wide.data(), show);
  } catch (...) {
  }
}

// ---- make-permanent and the update of a static queue ----

TOVHUB_EXPORT void WINAPI MakePermanentW(HWND window, HINSTANCE, LPWSTR commandLine, int) {
  try {
    hub::binding::MakePermanent(window, commandLine ? commandLine : u"");
  } catch (...) {
  }
}

TOVHUB_EXPORT void WINAPI MakePermanent(HWND window, HINSTANCE instance, LPSTR commandLine, int show) {
  try {
    std::u16string wide;
    if (commandLine) MultiByteToWideString(std::string(commandLine), wide, CP_ACP);
    MakePermanentW(window, instance, wide.data(), show);
  } catch (...) {
  }
}

TOVHUB_EXPORT int WINAPI UpdateStaticModePrinterW(HWND window, HINSTANCE instance, LPWSTR commandLine, int show) {
  return Guard([&] { return hub::binding::UpdateStaticModePrinter(window, instance, commandLine ? commandLine : u"",
                                                                    show); },
               1);
}

TOVHUB_EXPORT int WINAPI UpdateStaticModePrinter(HWND window, HINSTANCE instance, LPSTR commandLine, int show) {
  std::u16string wide;
  try {
    if (commandLine) MultiByteToWideString(std::string(commandLine), wide, CP_ACP);
  } catch (...) {
    return 1;
  }
  return UpdateStaticModePrinterW(window, instance, wide.data(), show);
}
