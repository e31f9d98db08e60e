// RAW jobs: the spooled bytes copied to the printer once per copy, and for
// the two form-feed datatypes a form feed after a copy that did not end a
// page itself, decided by following the job's printer control codes.
#pragma once
#include <cstdint>

#include "printproc/print_processor.h"

namespace tovproc {

// What the last significant bytes of a copy were.
enum RawMark : uint8_t { kMarkData = 0, kMarkFormFeed = 1, kMarkPageEndO = 2, kMarkPageEndE = 3 };

// Follows escape sequences byte by byte, so that counted data (bit images)
// and sequence arguments do not count as the page's text.
struct RawTracker {
  uint8_t state = 0;      // 0 normal, 1 in a sequence, 2 counted skip, 3 skip to terminator, 4/5 count bytes
  int entry = -1;         // state 1: the table entry chosen, -1 while none
  int position = 0;       // state 1: bytes of the entry matched
  int direction = 0;      // state 1: the direction of the neighbour search, once fixed
  uint32_t remaining = 0; // states 2, 4, 5
  uint8_t terminator = 0; // state 3
  uint8_t low = 0;        // state 5: the count's low byte
  RawMark mark = kMarkData;
};

void TrackRawControlCodes(RawTracker& t, uint8_t byte);

// The job through the handle's printer handle; TRUE when every copy went out
// whole (a cancelled job included), FALSE with the last error otherwise.
BOOL PrintRawJob(PrintProcessorHandle& h, LPWSTR documentName, DWORD datatype);

}  // namespace tovproc
