/*
 * Checks how long handles keep things alive: an object goes with its last handle, while a
 * registered pointer can be looked up by id until its handle is closed. Dummy reports its
 * destruction through a flag in the test, which must outlive the object.
 */
#include <gtest/gtest.h>

#include "platform/handles.h"

namespace {
struct Dummy : platform::KernelObject {
  explicit Dummy(bool* gone) : gone_(gone) {}
  ~Dummy() override { *gone_ = true; }
  bool* gone_;
};
}  // namespace

TEST(Handles, CloseReleasesOnlyTheLastReference) {
  bool gone = false;
  HANDLE h = platform::RegisterHandle(std::make_shared<Dummy>(&gone));
  ASSERT_NE(h, nullptr);
  // Windows handle values are multiples of four.
  EXPECT_EQ(platform::HandleId(h) % 4, 0u);
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle(nullptr, h, nullptr, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(gone);
  EXPECT_TRUE(CloseHandle(dup));
  EXPECT_TRUE(gone);
  SetLastError(0);
  // The value of a closed handle is refused, even though it once named a real object.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(Handles, PointerHandlesNameAnAddressUntilClosed) {
  int value = 7;
  HANDLE h = platform::RegisterPointer(&value);
  const uint32_t id = platform::HandleId(h);
  EXPECT_EQ(platform::PointerFromId(id), &value);
  EXPECT_EQ(platform::PointerFromId(0), nullptr);
  // A handle of another kind names no address.
  bool gone = false;
  HANDLE other = platform::RegisterHandle(std::make_shared<Dummy>(&gone));
  EXPECT_EQ(platform::PointerFromId(platform::HandleId(other)), nullptr);
  EXPECT_TRUE(CloseHandle(other));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(platform::PointerFromId(id), nullptr);
  // Closing drops only the registration; the integer belongs to the test and is untouched.
  EXPECT_EQ(value, 7);
}
