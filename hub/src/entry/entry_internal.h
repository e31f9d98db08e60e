// What the hub's entry files share: the hooks and sheet prompts
// (entry_points.cpp), the start of a document and of its job
// (job_start.cpp), the policy passes (policy_passes.cpp) and the
// event-mapping handlers (event_handlers.cpp). Not part of the hub's
// interface (hub_entry.h is).
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/unidrv_oemui.h"

namespace hub::entry {

DWORD Pid();

// The printer and its name of a property-sheet call: the header that the
// record's lParamInit points to, else the call's parameter.
struct SheetPrinter {
  HANDLE printer = nullptr;
  std::u16string name;
};
SheetPrinter FromSheet(PPROPSHEETUI_INFO info, LPARAM parameter, bool document);
// The printer of the UI plug-in's sheet call, which hands its event-mapping
// handlers its own sheet record: lParamInit is the plug-in's parameter
// record (printer handle and name), not the printer interface's header.
SheetPrinter FromPluginSheet(PPROPSHEETUI_INFO info);

void RestoreActiveWindow(HWND window);

// The start of a document (the chooser's decision) and the start of its
// job (pause and redirect, make-permanent, the job's records).
int StartOfDocument(HANDLE printer, HDC dc, const std::u16string& name, PVOID in);
void JobStart(HANDLE printer, const std::u16string& name, PVOID in);

// The configuration module's hook handled this event for this device
// context on this thread; the event-mapping handler that hears it right
// after leaves it (HandledByTheHook, which uses the mark once).
void MarkHookedEvent(HDC dc, int event);
bool HandledByTheHook(HDC dc, int event);

}  // namespace hub::entry
