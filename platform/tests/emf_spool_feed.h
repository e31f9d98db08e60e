// One input for the EMF spool reader and player: shared by the mutation
// driver among the platform tests and the coverage-guided fuzzer target.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovfuzz {

// Reads the bytes as a spool file and plays each page it accepts, then
// reads them as one page's metafile and plays that. Malformed input must be
// refused, never crash, read outside the bytes or overflow.
void FeedSpoolBytes(const uint8_t* data, size_t size);

}  // namespace tovfuzz
