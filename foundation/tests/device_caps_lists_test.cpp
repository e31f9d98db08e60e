#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "foundation/jx_common.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace {

// The queue's driver answers from a script: each call takes the next answer
// (-1 a failure); the data call copies the given bin names or indices.
struct Script {
  std::deque<int> answers;
  int calls = 0;
  std::u16string lastPort;
  bool sawDevmode = false;
};
Script* g_script = nullptr;

class DeviceCapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().NotOpened()));
    g_script = &script_;
    platform::SetDeviceCapabilitiesFallback([](HANDLE, const std::u16string&, WORD capability, void* output,
                                               const DEVMODEW* devmode) -> DWORD {
      Script& s = *g_script;
      ++s.calls;
      s.sawDevmode = devmode != nullptr;
      int answer = s.answers.empty() ? 0 : s.answers.front();
      if (!s.answers.empty()) s.answers.pop_front();
      if (answer > 0 && output) {
        if (capability == DC_BINNAMES) {
          const char16_t* names[] = {u" Tray 1", u"  Tray 2", u"Manual"};
          for (int i = 0; i < answer && i < 3; ++i)
            std::memcpy(static_cast<char16_t*>(output) + 24 * i, names[i],
                        (std::char_traits<char16_t>::length(names[i]) + 1) * 2);
        } else if (capability == DC_BINS || capability == DC_PAPERS) {
          for (int i = 0; i < answer; ++i) static_cast<WORD*>(output)[i] = WORD(256 + i);
        }
      }
      return DWORD(answer);
    });
  }
  void TearDown() override {
    platform::SetDeviceCapabilitiesFallback(nullptr);
    g_script = nullptr;
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  Script script_;
};

}  // namespace

TEST_F(DeviceCapsTest, FailedCountCallIsFinalFailedDataCallIsRetried) {
  WORD* indices = reinterpret_cast<WORD*>(1);
  DWORD count = 99;
  script_.answers = {-1, -1, -1, 4};
  EXPECT_EQ(CJXCommon::BGetPaperSourceIndices(u"Office", u"FILE:", nullptr, &count, &indices), 0);
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(script_.calls, 1);

  script_ = {};
  script_.answers = {4, -1, -1, -1, 4};
  ASSERT_EQ(CJXCommon::BGetPaperSourceIndices(u"Office", u"FILE:", nullptr, &count, &indices), 1);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(script_.calls, 5);
  EXPECT_EQ(indices[0], 256);
  EXPECT_EQ(indices[3], 259);
  delete[] reinterpret_cast<BYTE*>(indices);

  // Four retries at most: the fifth failure gives up and keeps the count.
  script_ = {};
  script_.answers = {2, -1, -1, -1, -1, -1, 2};
  EXPECT_EQ(CJXCommon::BGetPaperSourceIndices(u"Office", u"FILE:", nullptr, &count, &indices), 0);
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(script_.calls, 6);

  // Paper names retry the count call too; a count of 0 is an empty list.
  script_ = {};
  script_.answers = {-1, 0, 0};
  char16_t* names = nullptr;
  ASSERT_EQ(CJXCommon::BGetPaperNames(u"Office", u"FILE:", nullptr, &count, &names), 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(names[0], 0);
  delete[] reinterpret_cast<BYTE*>(names);
}

TEST_F(DeviceCapsTest, BinNamesLoseOneLeadingBlank) {
  script_.answers = {3, 3};
  char16_t* names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(CJXCommon::BGetPaperSourceNames(u"Office", u"FILE:", nullptr, &count, &names), 1);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(std::u16string(names), u"Tray 1");
  EXPECT_EQ(std::u16string(names + 24), u" Tray 2");
  EXPECT_EQ(std::u16string(names + 48), u"Manual");
  delete[] reinterpret_cast<BYTE*>(names);
}

TEST_F(DeviceCapsTest, GuardsAndFixedArguments) {
  char16_t* names = nullptr;
  DWORD count = 0;
  EXPECT_EQ(CJXCommon::BGetMediaTypeNames(u"Office", u"FILE:", nullptr, &count, &names, DC_BINNAMES), 0);
  EXPECT_EQ(script_.calls, 0);
  DWORD* types = nullptr;
  EXPECT_EQ(CJXCommon::BGetMediaTypeIndices(u"Office", u"FILE:", nullptr, nullptr, &types), 0);
  EXPECT_EQ(script_.calls, 0);

  script_.answers = {2, 2};
  WORD* indices = nullptr;
  DEVMODEW devmode{};
  ASSERT_EQ(CJXCommon::BGetMediaSizeIndices(u"Office", u"FILE:", &devmode, &count, &indices), 1);
  EXPECT_FALSE(script_.sawDevmode);  // always asked without a devmode
  EXPECT_EQ(indices[1], 257);
  delete[] reinterpret_cast<BYTE*>(indices);
}
