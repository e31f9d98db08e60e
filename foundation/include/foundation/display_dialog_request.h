// The request that the event module's "BDisplayDialog" export takes: a
// 1580-byte block passed by value. The driver fills the paths of the string
// and UI resource modules and of the localized help, and the printer
// handle; the six caller fields must be set by the caller.
#pragma once
#include <cstdint>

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
using BDisplayDialogProc = int (*)(DisplayDialogRequest request, int reserved, HMODULE module);

// Fills the driver's parts of the request and shows the dialog through the
// event module; the flag becomes 0 when the user confirmed.
void CallBDisplayDialog(HANDLE printer, DisplayDialogRequest request, HMODULE eventModule, int* flag);
