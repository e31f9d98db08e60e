/*
 * Checks that the last error is kept per thread, that Win32 codes convert to the known HRESULT
 * values, and that the system root follows the environment.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/root.h"
#include "test_root.h"
#include "win32/base.h"

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); SetLastError(ERROR_MORE_DATA); }).join();
  // The new thread starts at 0 rather than seeing the 5 set here.
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(HResult, FromWin32KeepsWindowsValues) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  // Error 122 is 0x7A, placed under the failure bit and the Win32 facility 7.
  EXPECT_EQ((uint32_t)HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 0x8007007Au);
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(SystemRoot, FollowsTheEnvironment) {
  tovtest::TempRoot root;
  EXPECT_EQ(platform::SystemRoot(), root.path());
}
