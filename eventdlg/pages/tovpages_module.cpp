// The page dialogs' module: the Paper/Quality page of the document sheet
// binds its special-pages dialog by the export's name from the description
// file, and the tab-sheets dialog by its own. Their templates and pictures
// are resources of this module.
#include "foundation/dll_profiler.h"
#include "eventdlg/page_exceptions_dialog.h"
#include "eventdlg/tab_sheets_dialog.h"
#include "win32/base.h"

#define PAGES_EXPORT extern "C" __attribute__((visibility("default")))

PAGES_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    SetPageDialogsModule(module);
    LoadModuleProfiler();
  }
  return TRUE;
}

// 1 when the user pressed OK and the table was written with a change.
PAGES_EXPORT int ShowPageExceptions(BYTE* request) {
  try {
    return ShowPageExceptionsDialog(request);
  } catch (...) {
    return 0;
  }
}

// 1 when the user pressed OK and the tab-sheets block's bytes changed.
PAGES_EXPORT int ShowTabSheets(BYTE* request) {
  try {
    return ShowTabSheetsDialog(request);
  } catch (...) {
    return 0;
  }
}
