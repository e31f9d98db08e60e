// TEXT jobs: plain text laid out line by line and page by page in a
// fixed-pitch device font, tabs expanded, CR, LF and FF interpreted.
#pragma once
#include <cstdint>

#include "printproc/print_processor.h"

namespace tovproc {

// Layout flags shared by the line formatter and the page loop.
enum TextFlags : DWORD {
  kCrMadeNewLine = 0x1,  // the next LF is swallowed
  kTabOwed = 0x2,        // tab spaces continue on the next line
  kLeadByteWaits = 0x8,  // a DBCS lead byte ends the read buffer
  kNewPage = 0x10,
  kNextRow = 0x20,
  kColumnZero = 0x40,
  kLfReturns = 0x80,     // LF also returns to column 0
  kCrNewLine = 0x100,    // CR also starts a new line
};

// Fills `line` (room bytes free) from [data, end). `startColumn` is where the
// line's first byte will stand, for the tab stops. Returns where it stopped,
// or null when the data ran out; *count is the bytes in the line.
const BYTE* FormatTextLine(const BYTE* data, const BYTE* end, char* line, DWORD room, DWORD startColumn,
                           DWORD tabSize, UINT codePage, DWORD* count, DWORD* owed, DWORD* flags);

// TRUE on success and when the job was cancelled; FALSE with the last error.
BOOL PrintTextJob(PrintProcessorHandle& h, LPWSTR documentName);

}  // namespace tovproc
