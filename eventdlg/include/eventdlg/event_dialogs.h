// The document-event module's dialogs: the instructions of hand-made
// two-sided printing, the job-storage identification and the warning of the
// helper XML's pop-ups, shown in the caller's process or, from the spooler,
// in the user's session through the asynchronous print UI channel; and the
// entry points that session runs for them and for the print preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace eventdlg {

// The manual two-sided request (1580 bytes, by value).
namespace ManualDuplex {
inline constexpr size_t kSize = 1580;
inline constexpr size_t StringModule = 0;      // 512 wide characters
inline constexpr size_t PictureModule = 1024;  // 256 wide characters
inline constexpr size_t Step1Bitmap = 1536;
inline constexpr size_t Step1Text = 1540;
inline constexpr size_t Step2Bitmap = 1544;
inline constexpr size_t Step2Text = 1548;
inline constexpr size_t Step3Bitmap = 1552;
inline constexpr size_t Step3Text = 1556;
inline constexpr size_t InCaller = 1564;
inline constexpr size_t PrinterPrompt = 1568;
inline constexpr size_t Printer = 1572;        // handle id of the caller's process
inline constexpr size_t Wait = 1576;
// The step-3 id that selects the two-line text.
inline constexpr uint32_t kCombinedStep3 = 3140;
}  // namespace ManualDuplex

// The job-storage identification request (2712 bytes, by value).
namespace JobStorage {
inline constexpr size_t kSize = 2712;
inline constexpr size_t UserName = 0;      // 17 wide characters
inline constexpr size_t JobName = 34;      // 17 wide characters
inline constexpr size_t Location1 = 68;    // 256 wide characters each
inline constexpr size_t Location2 = 580;
inline constexpr size_t Location3 = 1092;
inline constexpr size_t SubKey = 1604;     // 38 wide characters
inline constexpr size_t Numbering1 = 1680;
inline constexpr size_t Numbering2 = 1684;
inline constexpr size_t StringModule = 1688;
inline constexpr size_t HelpFile = 2200;
}  // namespace JobStorage

// The warning request (2612 bytes), the helper XML's pop-up record.
namespace Warning {
inline constexpr size_t kSize = 2612;
inline constexpr size_t TitleId = 4;
inline constexpr size_t Show = 12;
inline constexpr size_t Message = 20;      // 1024 wide characters
inline constexpr size_t ThirdButtonId = 2068;
inline constexpr size_t CheckBox = 2072;
inline constexpr size_t OkId = 2092;
inline constexpr size_t CancelId = 2096;
inline constexpr size_t StringModule = 2100;  // 256 wide characters
inline constexpr int kThirdButton = 285;
// Characters of the JobUI request text, and the request's whole size.
inline constexpr size_t kRequestChars = 266;
inline constexpr size_t kRequestSize = 3166;
}  // namespace Warning

// The preview request as the print processor sends it: the job record, the
// sheet count in it, then one record a sheet whose link slot says whether
// another follows.
namespace Preview {
inline constexpr size_t kJobRecordSize = 1464;
inline constexpr size_t Component = 0;    // the string module's path (256 wide characters)
inline constexpr size_t PrinterName = 512;  // the queue (256 wide characters)
inline constexpr size_t Sheets = 1240;
inline constexpr size_t FirstPage = 1360;
inline constexpr size_t kPageRecordSize = 56;
inline constexpr size_t PageLink = 44;
inline constexpr DWORD kMaxSheets = 8000;
}  // namespace Preview

// The module's handle (its templates); set by DllMain.
void SetEventModule(HMODULE module);
HMODULE EventModule();
// The major version of the system the module runs on.
DWORD SystemMajorVersion();

// -- manual two-sided printing
// The export: 1 or 0 as the channel and forms say.
int DisplayManualDuplexDialog(const BYTE* request, int channel);
// The dialog on a record (in-caller form: the record itself; own-thread
// form: a copy of its own). `released` is the caller's event of the
// own-thread form, or null.
void RunManualDuplexDialog(BYTE* record, HANDLE released);
// The own-thread form on `block` (which the caller frees once it returns):
// waits on an event of this request alone until the dialog thread has its
// copy, or the dialog ended; 1 when the thread started. Any number of
// requests may run at once.
int RunManualDuplexOnOwnThread(BYTE* block);
// The request text and buffer for the session: text with its NUL, the
// record, 20 zero bytes.
std::vector<BYTE> BuildManualDuplexRequest(const BYTE* record, bool modal);
// The step-3 text the dialog shows; `text` reads a string by id (empty when
// the module has none).
std::u16string ManualDuplexStep3Text(const BYTE* record, const std::u16string& byId,
                                     const std::u16string& combined, const std::u16string& pressGo);

// -- job storage
// Copies the request and starts the dialog's thread; 1 when it started.
int StartJobStorageDialog(const BYTE* request);
// The job name as the dialog shows it: "(1-99)" appended when both numbering
// flags are 1, the whole cut to 24 characters.
std::u16string JobStorageShownJobName(const BYTE* request);

// -- warning
// The export: in process below version 6, else through the session.
int ShowWarningDialog(HANDLE printer, const BYTE* record);
// Modal on this thread; IDOK, IDCANCEL or 285 (-1 when it cannot be shown).
INT_PTR ShowWarningDialogInProcess(BYTE* record);
// The JobUI request: 266 characters, NUL, the record, 20 zero bytes.
std::vector<BYTE> BuildWarningRequest(const BYTE* record);
// The button a JobUI reply names: IDOK, IDCANCEL, 285, else 0.
int WarningAnswerOfReply(const std::u16string& reply);

// -- the session's entry points (the custom data is a LocalAlloc block)
LPWSTR EntryJobStorage(const BYTE* data);
LPWSTR EntryManualDuplexModal(const BYTE* data);
LPWSTR EntryManualDuplexModeless(const BYTE* data);
LPWSTR EntryPrintPreview(const BYTE* data);
LPWSTR EntryJobUI(BYTE* data);
// A fresh 520-byte reply buffer holding the text, or null.
LPWSTR ReplyText(const char16_t* text);
// The bytes the custom data has (its block's size), 0 when unknown.
size_t CustomDataSize(const void* data);

// Links the sheet records in place: each record whose link slot is set is
// followed by another; the last one read keeps 0. Returns how many records
// the chain holds (at most `count`).
DWORD LinkPreviewPages(BYTE* pages, DWORD count);

// DllMain's thread-detach step: the stored thread handles are closed.
void CloseFinishedDialogThreads();
void CloseManualDuplexThread();

}  // namespace eventdlg
