// What the fuzz targets share: a system root of their own for the whole
// process, with the driver package installed and one queue on a port that
// keeps the device's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace tovfuzz {

// The queue's name; the root and the queue are made on first use and the
// root is removed when the process ends.
const char16_t* QueueName();
// The queue opened with all access (owned by the fixture).
HANDLE Queue();

// The input as UTF-16 text, read as UTF-8 (invalid bytes become U+FFFD).
std::u16string Utf16(const uint8_t* data, size_t size);

}  // namespace tovfuzz
