// The administrator's colour policy reaches every job of a queue: the
// policy a managed queue keeps for its users makes a job grey (or lets a
// grey job print colour again) when the plug-in starts the job, whatever
// sheet the job's settings came from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "card_cycle_package.h"
#include "foundation/user_printer_settings.h"
#include "render/job/enable_settings.h"
#include "render/job/render_pdev.h"
#include "settings/preconfig/print_policy.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/devmode.h"
#include "win32/spooler.h"

namespace color_policy_test {

namespace {

namespace Off = EnableSettingsOffset;

uint32_t Get32(const std::vector<BYTE>& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void Set32(std::vector<BYTE>& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

TEST(ColorPolicy, TheManagedColourPolicyDecidesTheJobsColour) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup()
                                .User(tovtest::kAdminUser)
                                .Package(rendertest::CardCyclePackage(u"TOV Colour Policy"))
                                .Queue(u"Policy office")
                                .Port(u"LPT1:")));
  HANDLE printer = queue.printer();
  // The user's policy store exists for queues with a restricted-user GUID.
  std::u16string guid = u"{0C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F}";
  ASSERT_EQ(SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                              reinterpret_cast<LPBYTE>(guid.data()), DWORD((guid.size() + 1) * 2)),
            ERROR_SUCCESS);
  SpoolerPdevEnvironment env(printer);
  DWORD read = 0;
  EXPECT_FALSE(env.QueryDisableColorPolicy(&read)) << "no policy yet";

  struct Case {
    const char* what;
    DWORD policy;
    uint32_t grayscaleBefore, lock;
    bool changed;
    uint32_t grayscale;
    BYTE mirror;
    short dmColor;
  } cases[] = {
      {"colour forced off", 0x00000001, 0, 0, true, 1, DMCOLOR_MONOCHROME, DMCOLOR_MONOCHROME},
      {"colour forced off, the job locked", 0x00000001, 0, 1, false, 0, 0, DMCOLOR_COLOR},
      {"colour allowed again for a grey job", 0x00010000, 1, 0, true, 0, DMCOLOR_COLOR, DMCOLOR_COLOR},
      {"colour allowed, a colour job", 0x00010000, 0, 0, false, 0, 0, DMCOLOR_COLOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintPolicyHelper policy(printer);
    ASSERT_TRUE(policy.SetPolicyDwordById(QuesDisableColor, c.policy));
    ASSERT_TRUE(env.QueryDisableColorPolicy(&read));
    EXPECT_EQ(read, c.policy);
    std::vector<BYTE> settings(kExpandedSettingsSize, 0);
    Set32(settings, Off::Grayscale, c.grayscaleBefore);
    Set32(settings, Off::ColorLock, c.lock);
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmColor = DMCOLOR_COLOR;
    EXPECT_EQ(ApplyColorAndRetentionPolicies(&env, settings.data(), &dm) != FALSE, c.changed);
    EXPECT_EQ(Get32(settings, Off::Grayscale), c.grayscale);
    EXPECT_EQ(settings[Off::ColorMirror], c.mirror);
    EXPECT_EQ(dm.dmColor, c.dmColor);
  }
}

}  // namespace

}  // namespace color_policy_test
