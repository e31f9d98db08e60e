// The document-event module: the dialogs the render and UI plug-ins ask for
// while a job is printed (hand-made two-sided instructions, job-storage
// identification, the helper XML's warnings), and the entry points the
// user's session runs when the request comes from the spooler. Its
// templates are resources of this module.
#include "foundation/dll_profiler.h"
#include "eventdlg/event_dialogs.h"
#include "foundation/display_dialog_request.h"
#include "foundation/macro_popup.h"
#include "win32/windows.h"

#define EVENT_EXPORT extern "C" __attribute__((visibility("default")))

EVENT_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      eventdlg::SetEventModule(module);
      LoadModuleProfiler();
    }
    if (reason == DLL_THREAD_DETACH) eventdlg::CloseFinishedDialogThreads();
  } catch (...) {
  }
  return TRUE;
}

// The request by value and the channel flag (the callers add their handle
// of this module, which nothing here needs).
EVENT_EXPORT int BDisplayDialog(DisplayDialogRequest request, int channel, HMODULE) {
  try {
    return eventdlg::DisplayManualDuplexDialog(request.bytes, channel);
  } catch (...) {
    return 0;
  }
}

EVENT_EXPORT int BJobStorageDialog(JobStorageDialogRequest request) {
  try {
    return eventdlg::StartJobStorageDialog(request.bytes);
  } catch (...) {
    return 0;
  }
}

EVENT_EXPORT int IShowWarningDialog(HANDLE printer, PopupRecordBlock record, HMODULE) {
  try {
    return eventdlg::ShowWarningDialog(printer, record.bytes);
  } catch (...) {
    return 0;
  }
}

EVENT_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointJobStorage(PVOID data) {
  try {
    return eventdlg::EntryJobStorage(static_cast<const BYTE*>(data));
  } catch (...) {
    return nullptr;
  }
}

EVENT_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointManualDuplexModal(PVOID data) {
  try {
    return eventdlg::EntryManualDuplexModal(static_cast<const BYTE*>(data));
  } catch (...) {
    return nullptr;
  }
}

EVENT_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointManualDuplexModeless(PVOID data) {
  try {
    return eventdlg::EntryManualDuplexModeless(static_cast<const BYTE*>(data));
  } catch (...) {
    return nullptr;
  }
}

EVENT_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointPrintPreview(PVOID data) {
  try {
    return eventdlg::EntryPrintPreview(static_cast<const BYTE*>(data));
  } catch (...) {
    return nullptr;
  }
}

EVENT_EXPORT LPWSTR WINAPI EvtDlgAsyncUIEntryPointJobUI(PVOID data) {
  try {
    return eventdlg::EntryJobUI(static_cast<BYTE*>(data));
  } catch (...) {
    return nullptr;
  }
}
