// The request that the event module's "BDisplayDialog" export takes: a
// 1580-byte block passed by value. The driver fills the paths of the string
// and UI resource modules and of the localized help, and the printer
// handle; the six caller fields must be set by the caller.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

struct DisplayDialogRequest {
  static constexpr size_t kSize = 1580;
  static constexpr size_t kStringModulePath = 0;  // 256 UTF-16LE characters
  static constexpr size_t kHelpFilePath = 512;
  static constexpr size_t kUiModulePath = 1024;
  static constexpr size_t kCallerFields = 1536;  // six u32
  static constexpr size_t kPrinter = 1572;       // u32 handle id

  BYTE bytes[kSize] = {};

  uint32_t CallerField(int i) const;
  void SetCallerField(int i, uint32_t value);
  // Writes at most 255 characters and a terminator into a 512-byte text field.
  void SetPath(size_t offset, const char16_t* text);
  void SetU32(size_t offset, uint32_t value);
};
static_assert(sizeof(DisplayDialogRequest) == 1580);

// The export's shape: the request by value, 0, the event module's handle.
// The request of the job-storage identification dialog of the document-event
// module (BJobStorageDialog), passed by value: user and job name (16
// characters and a terminator each), printer, port and location, the queue's
// restricted-user identifier, the replace-existing-job flag (twice), the
// string module's and the help file's paths. Texts are UTF-16LE.
struct JobStorageDialogRequest {
  static constexpr size_t kSize = 2712;
  static constexpr size_t kUserName = 0;       // 17 characters
  static constexpr size_t kJobName = 34;       // 17 characters
  static constexpr size_t kPrinterName = 68;   // 256 characters
  static constexpr size_t kPortName = 580;     // 256 characters
  static constexpr size_t kLocation = 1092;    // 256 characters
  static constexpr size_t kRestrictedGuid = 1604;  // 38 characters
  static constexpr size_t kReplace = 1680;
  static constexpr size_t kReplaceAgain = 1684;
  static constexpr size_t kStringModulePath = 1688;  // 256 characters
  static constexpr size_t kHelpFilePath = 2200;      // 256 characters

  BYTE bytes[kSize] = {};

  // Writes at most `units` - 1 characters and a terminator; the rest of the
  // field stays zero.
  void SetText(size_t offset, size_t units, const std::u16string& text);
  void SetU32(size_t offset, uint32_t value);
};
static_assert(sizeof(JobStorageDialogRequest) == 2712);

using BJobStorageDialogProc = int (*)(JobStorageDialogRequest request);

using BDisplayDialogProc = int (*)(DisplayDialogRequest request, int reserved, HMODULE module);

// Fills the driver's parts of the request and shows the dialog through the
// event module; the flag becomes 0 when the user confirmed.
void CallBDisplayDialog(HANDLE printer, DisplayDialogRequest request, HMODULE eventModule, int* flag);
