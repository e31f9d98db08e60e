// Pixel rows as the engine keeps them and as the printer takes them.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies `pixels` pixels of three bytes from `source` to `destination` with
// the first and third byte of each swapped (blue, green, red to red, green,
// blue and back). The two rows must not overlap.
void SwapRedAndBlue(const uint8_t* source, uint8_t* destination, size_t pixels);
