// Queue queries the UI consults: the PDL type kept with the queue, which print
// processor the queue uses and the job path that follows from it, and the
// administrator's grey-printing and duplex locks, and the stapler flag the
// feature engine publishes.
#pragma once

#include <cstdint>
#include <string>

#include "win32/base.h"

// Print-processor kinds.
constexpr DWORD kOwnPrintProcessor = 1;
constexpr DWORD kWinPrintProcessor = 2;
constexpr DWORD kOtherPrintProcessor = 3;

struct QueueRecord {
  std::u16string portName;
  std::u16string printProcessor;
  DWORD attributes = 0;
};

bool SetPdlTypePrinterData(HANDLE printer, DWORD pdlType);
// name: the processor to classify (empty: the queue's); a "JX" processor is
// replaced by the driver's own name.
DWORD GetPrintProcessorKind(HANDLE printer, std::u16string& name);
// Writes the kind (offset 24) and the job path (offset 36) into an expanded
// private block of 22700 bytes.
void ClassifyJobPrintProcessor(HANDLE printer, const QueueRecord& queue, BYTE* block, size_t size);
bool IsToolboxRegistered(HANDLE printer);
// 0 not forced, 1 forced grey, 2 forced grey and locked.
int GetPrintColorAsGrayState(HANDLE printer);
// 0 not locked, 1 locked one-sided, 2 locked two-sided.
int GetLockedDuplexSetting(HANDLE printer);
// "printStaplingSupported" of the printer's data (key "PrinterDriverData"):
// the feature engine stores it as one byte (REG_BINARY); a four-byte value
// of an older store is read too. False when it is missing or of another size.
inline constexpr const char16_t* kPrintStaplingSupportedValue = u"printStaplingSupported";
bool ReadPrintStaplingSupported(HANDLE printer, DWORD* value);
