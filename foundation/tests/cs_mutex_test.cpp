// The named mutex shared by the root's processes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cs_mutex.h"
#include "win32/windows.h"

TEST(CSMutex, TheNameCarriesThePrefixAndTheLockCountsNest) {
  CSMutex mutex(u"SrvChain");
  EXPECT_EQ(std::u16string(mutex.Name()), u"SHRMUT_SrvChain");
  ASSERT_TRUE(mutex.IsOpen());
  // Another object of the same base name reaches the same kernel object.
  HANDLE same = OpenMutexW(SYNCHRONIZE, FALSE, u"SHRMUT_SrvChain");
  ASSERT_NE(same, nullptr);
  CloseHandle(same);
  EXPECT_EQ(mutex.Lock(), 0);
  EXPECT_EQ(mutex.Lock(), 0);
  EXPECT_EQ(mutex.Unlock(), CSMutex::kStillLocked);
  EXPECT_EQ(mutex.Unlock(), 0);
  // A release without ownership is refused.
  EXPECT_EQ(mutex.Unlock(), CSMutex::kWaitFailed);
}

TEST(CSMutex, ALongBaseNameIsCutToTheNameBuffer) {
  const std::u16string base(200, u'x');
  CSMutex mutex(base.c_str());
  EXPECT_EQ(std::u16string(mutex.Name()), u"SHRMUT_" + base.substr(0, 127 - 7));
}
