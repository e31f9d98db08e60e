// The hub's hooks (called by the configuration module around the spooler's
// printer-interface calls) and its document and property-sheet handlers
// (called by the UI plug-in through the event-mapping file), and the
// routines that decide when the destination chooser runs and what happens
// to the job at its start. The module's exports call these under a
// catch-all guard.
#pragma once
#include <string>

#include "hub/printing_extension.h"
#include "win32/base.h"
#include "win32/compstui.h"
#include "win32/gdi.h"
#include "win32/unidrv_ui.h"

namespace hub {

// ---- hooks ----
// 0; -2 with ERROR_CANCELLED when the chooser was cancelled at the start of
// the document.
int DocumentEventHook(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
// The same as the configuration module's hook: the event is remembered for
// this thread, so that the event-mapping handler of the UI plug-in, which
// hears the same event for the same device context right after, does not
// decide (and show the chooser) a second time.
int DocumentEventFromHook(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
// -1 when the chooser was cancelled, else 0.
LONG DocumentPropertySheetsHook(PPROPSHEETUI_INFO info, LPARAM parameter);
LONG DevicePropertySheetsPreHook(PPROPSHEETUI_INFO info, LPARAM parameter);
LONG DevicePropertySheetsPostHook(PPROPSHEETUI_INFO info, LPARAM parameter);
void SetJobAttrInfoHook(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attributes);

// ---- event-mapping handlers ----
int DocEventStartDocPre(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        int* result);
int DocEventStartDocPost(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                         int* result);
int CommonUIProp(DWORD mode, POEMCUIPPARAM param);
int DocPropSheetInit(PPROPSHEETUI_INFO info, LPARAM parameter);
int DocPropSheetDestroy(PPROPSHEETUI_INFO info, LPARAM parameter);
int DevPropSheetInit(PPROPSHEETUI_INFO info, LPARAM parameter);
int DevPropSheetDestroy(PPROPSHEETUI_INFO info, LPARAM parameter);

// ---- the routines behind them ----
// A local queue whose StaticMode is 0 or absent and whose port is not a
// client port; a null handle is one. *isConnection = 1 for another server's
// queue (not one).
bool IsSelectionQueue(HANDLE printer, int* isConnection = nullptr);
// A second job within "RapidPrintNoPrompt" ms (default 3500) of the last.
bool IsRapidRepeatPrint(HANDLE printer);
void RecordJobStartTime(HANDLE printer);
// Message 115 for a device the vendor check refused (silent on a WSD port).
bool ReportRefusedDevice(HANDLE printer);
void ApplyPolicyAtCreateDC(HANDLE printer, const std::u16string& printerName);
void ApplyPolicyAndFeatures(HANDLE printer, const std::u16string& printerName);
int PromptFromDocumentSheet(const SheetRecord& sheet, HANDLE printer, const std::u16string& printerName);
int PromptFromDeviceSheet(const SheetRecord& sheet, HANDLE printer, const std::u16string& printerName);
void SetCancelStatusNotification(const std::u16string& printerName);
// The installer-state marker of the sheet handlers (the printer events'
// handshake with an outside installer; nothing until they are built).
void NoteInstallerState();

// Sets a per-process volatile value for its scope and deletes it on every
// way out.
class VolatileScope {
 public:
  VolatileScope(const char16_t* baseName, DWORD value);
  ~VolatileScope();
  VolatileScope(const VolatileScope&) = delete;
  VolatileScope& operator=(const VolatileScope&) = delete;

 private:
  const char16_t* base_;
};

}  // namespace hub
