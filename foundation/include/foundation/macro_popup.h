// The pop-up of the helper XML's macros: its record (handed by value to the
// document-event module's warning dialog, so its 2612-byte layout is fixed),
// the message-box request sent to the user's session, and the seam through
// which that request is sent.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

// Pop-up kinds.
inline constexpr int32_t kPopupMessageBox = 0;
inline constexpr int32_t kPopupModalDialog = 1;
inline constexpr int32_t kPopupModelessDialog = 2;

// The answers kept in the reader's pop-up result.
inline constexpr int32_t kPopupFirstButton = 1;
inline constexpr int32_t kPopupOtherAnswer = 2;

inline constexpr size_t kPopupRecordSize = 2612;
inline constexpr size_t kPopupBodyChars = 1024;
inline constexpr size_t kPopupPathChars = 256;

struct PopupRecord {
  int32_t enabled = 0;       // 0
  int32_t titleId = 0;       // 4
  int32_t iconFlags = 0;     // 8
  int32_t kind = 0;          // 12
  int32_t messageFlags = 0;  // 16
  char16_t body[kPopupBodyChars] = {};  // 20
  int32_t helpId = 0;        // 2068
  int32_t checkbox = 0;      // 2072
  int32_t dialogId = 0;      // 2076
  BYTE reserved[12] = {};    // 2080
  int32_t button1 = 0;       // 2092
  int32_t button2 = 0;       // 2096
  char16_t resourcePath[kPopupPathChars] = {};  // 2100
};

// The record as it crosses to the event module (by value).
struct PopupRecordBlock {
  BYTE bytes[kPopupRecordSize];
};

PopupRecordBlock EncodePopupRecord(const PopupRecord& record);
// False when fewer than 2612 bytes are given.
bool DecodePopupRecord(const BYTE* bytes, size_t size, PopupRecord& record);

// The event module's export.
using IShowWarningDialogFn = int (*)(HANDLE printer, PopupRecordBlock record, HMODULE eventModule);

// The asynchronous print-UI request of a message box; title and body are
// escaped, so any text keeps the request well-formed. Empty when it would not
// fit 4096 characters.
inline constexpr size_t kAsyncRequestChars = 4096;
std::u16string BuildMessageBoxRequest(const std::u16string& title, const std::u16string& body);

// Sends a request (UTF-16 with its NUL, size in bytes) to the printer's user
// session; 1 only when the user chose the first button, 0 otherwise, also
// when nothing could be sent. The sender lives in the bidi library above this
// one; the deliverable installs it. Without one, nothing is sent.
using AsyncUiSendFunction = int (*)(const char16_t* printerName, const BYTE* request, DWORD size);
void SetAsyncUiSendFunction(AsyncUiSendFunction function);
AsyncUiSendFunction GetAsyncUiSendFunction();

// How deep `call` instructions may nest before a macro run stops.
inline constexpr int32_t kMaxMacroCallDepth = 16;
