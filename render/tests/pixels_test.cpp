// Rows of three-byte pixels turned between the engine's order (blue, green,
// red) and the printer's (red, green, blue).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/common/pixels.h"

namespace {

TEST(SwapRedAndBlue, EveryRowLengthSwapsEachPixelAndWritesNothingBeyondTheRow) {
  // Lengths around the five pixels a shuffle takes at once, and a page row.
  for (size_t pixels : {0u, 1u, 4u, 5u, 6u, 7u, 10u, 11u, 16u, 31u, 4960u}) {
    SCOPED_TRACE(pixels);
    std::vector<uint8_t> source(pixels * 3);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
    // A guard of bytes after the row that must stay as they are.
    std::vector<uint8_t> destination(pixels * 3 + 16, 0xA5);
    SwapRedAndBlue(source.data(), destination.data(), pixels);
    for (size_t p = 0; p < pixels; ++p) {
      ASSERT_EQ(destination[p * 3], source[p * 3 + 2]) << "pixel " << p;
      ASSERT_EQ(destination[p * 3 + 1], source[p * 3 + 1]) << "pixel " << p;
      ASSERT_EQ(destination[p * 3 + 2], source[p * 3]) << "pixel " << p;
    }
    for (size_t i = pixels * 3; i < destination.size(); ++i) ASSERT_EQ(destination[i], 0xA5) << "byte " << i;
  }
}

}  // namespace
