// The hooks of the extension modules a driver lists in ExtensionDlls: the
// module cache, the walks around the forwarded calls with their depth
// guards, the document-event serialisation and the event-filter merge.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "module_table.h"
#include "win32/base.h"
#include "win32/compstui.h"
#include "win32/spooler.h"

class KalyPrintDriver;

// Extension modules by full path, loaded once and kept until the module
// unloads.
class LibLoader {
 public:
  static LibLoader& Instance();
  ~LibLoader();
  HMODULE Load(const std::u16string& path);
  HMODULE Find(const std::u16string& path);

 private:
  LibLoader() = default;
  std::mutex lock_;
  std::map<std::u16string, HMODULE> modules_;
};

// Loads one entry of the list and answers the next one (null at the end).
const char16_t* LoadNextExtensionDll(const char16_t* entry, HMODULE* module, KalyPrintDriver& driver);

namespace cfg {

// The document-event lock's life: process attach to detach.
void StartDocumentEventLock();

// Before the real DrvDocumentPropertySheets.
void RunDocumentSheetHooks(ModuleRecord& record, PPROPSHEETUI_INFO info, LPARAM lParam, HANDLE printer,
                           const char16_t* printerName);
// Around the real DrvDevicePropertySheets.
void RunDeviceSheetPreHooks(ModuleRecord& record, PPROPSHEETUI_INFO info, LPARAM lParam, HANDLE printer,
                            const char16_t* printerName);
void RunDeviceSheetPostHooks(ModuleRecord& record, PPROPSHEETUI_INFO info, LPARAM lParam, HANDLE printer,
                             const char16_t* printerName);
// After the real DrvQueryJobAttributes.
void RunJobAttributeHooks(ModuleRecord& record, HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE info,
                          BOOL result);

// The whole of DrvDocumentEvent with a record that has the real entry point.
int DocumentEventWithHooks(ModuleRecord& record, HANDLE printer, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn,
                           ULONG cbOut, PVOID pvOut);

// The events this module needs to hear, in this order.
inline constexpr DWORD kOwnEvents[6] = {DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTDOC,
                                        DOCUMENTEVENT_ENDPAGE,      DOCUMENTEVENT_CREATEDCPRE,
                                        DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_ENDDOC};
// Merges the own events into the real module's QUERYFILTER answer.
int MergeEventFilter(int realResult, ULONG cbOut, PVOID pvOut);

}  // namespace cfg
