#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "platform/text.h"
#include "render/pjl/pjl_job_options.h"
#include "test_root.h"
#include "win32/files.h"

namespace {

TEST(PjlJobOptions, OptionSwitches) {
  EXPECT_TRUE(IsJobByJobOverride(u"jbjo"));
  EXPECT_FALSE(IsJobByJobOverride(u"JBJO2"));
  EXPECT_FALSE(IsJobByJobOverride(std::nullopt));
  EXPECT_TRUE(IsBornOnDateEnabled(u"JXBOD"));
  EXPECT_FALSE(IsBornOnDateEnabled(u"None"));
  EXPECT_TRUE(IsTabPrintingOn(u"automatic"));
  EXPECT_TRUE(IsTabPrintingOn(u"Enabled"));
  EXPECT_FALSE(IsTabPrintingOn(u"Disabled"));
  EXPECT_EQ(ReadMixedOrientationSupport(2, 0), 1u);
  EXPECT_EQ(ReadMixedOrientationSupport(1, 0), 0u);
  EXPECT_EQ(ReadMixedOrientationSupport(std::nullopt, 0), 0u);
  EXPECT_TRUE(IsOptionInstalled(u"true"));
  EXPECT_TRUE(IsOptionInstalled(u"Installed"));
  EXPECT_FALSE(IsOptionInstalled(u"NotInstalled"));
  EXPECT_EQ(std::u16string(JobInfoStapleFeature(3, 2)), u"StapleLocation");
  EXPECT_EQ(std::u16string(JobInfoStapleFeature(0, 3)), u"StapleLocation");
  EXPECT_EQ(std::u16string(JobInfoStapleFeature(1, 2)), u"Stapling");
  EXPECT_TRUE(IsJobInfoColour(1, false, 0));
  EXPECT_FALSE(IsJobInfoColour(0, false, 0));
  EXPECT_FALSE(IsJobInfoColour(1, true, 0));
  EXPECT_FALSE(IsJobInfoColour(1, false, 2));
  EXPECT_TRUE(IsCacGroupsSupported(1, 1));
  EXPECT_FALSE(IsCacGroupsSupported(1, std::nullopt));
  EXPECT_FALSE(IsCacGroupsSupported(0, 1));
}

TEST(PjlJobOptions, RawSpoolingAndGroupSource) {
  RawSpoolingInput raw;
  raw.havePdevAndDevMode = true;
  raw.maxRawWidth = 216000;  // micrometres: 2160 tenths of a millimetre
  raw.maxRawLength = 356000;
  raw.paperWidth = 2159;
  raw.paperLength = 2794;
  EXPECT_TRUE(IsRawSpoolingEffective(raw));
  raw.paperWidth = 2970;
  EXPECT_FALSE(IsRawSpoolingEffective(raw));
  raw.havePdevAndDevMode = false;
  EXPECT_TRUE(IsRawSpoolingEffective(raw));
  raw.appFlags = kAppFlagNoRawSpooling2;
  EXPECT_FALSE(IsRawSpoolingEffective(raw));

  struct Case {
    GroupSourceInput in;
    GroupSource source;
  } cases[] = {
      {{true, true, 0, u"\\\\PC8", u"PC7"}, GroupSource::CurrentUser},
      {{true, true, 1, u"\\\\PC8", u"PC7"}, GroupSource::SettingsUser},
      {{false, false, 0, u"\\\\pc7", u"PC7"}, GroupSource::CurrentUser},
      {{false, false, 0, std::nullopt, u"PC7"}, GroupSource::SettingsUser},
      {{false, false, 0, u"PC8", u"PC7"}, GroupSource::CurrentUser},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseGroupSource(c.in), c.source);

  EXPECT_EQ(BuildDirectoryUserPath(u"CORP", u"alice").value(), u"WinNT://CORP/alice");
  EXPECT_FALSE(BuildDirectoryUserPath(u"CORP/Admins", u"alice").has_value());
  EXPECT_FALSE(BuildDirectoryUserPath(u"CORP", u"alice,Group").has_value());
  EXPECT_FALSE(BuildDirectoryUserPath(u"", u"alice").has_value());
}

TEST(PjlJobOptions, CustomJobNameAndAccount) {
  EXPECT_EQ(GetCustomJobName(2, 1, u"custom_jn_nr", u"Mine").value(), u"Mine");
  EXPECT_FALSE(GetCustomJobName(0, 1, u"CUSTOM_JN_NR", u"Mine").has_value());
  EXPECT_FALSE(GetCustomJobName(2, 0, u"CUSTOM_JN_NR", u"Mine").has_value());
  EXPECT_FALSE(GetCustomJobName(2, 1, u"USER_JN", u"Mine").has_value());
  EXPECT_EQ(GetCustomJobName(2, 1, u"CUSTOM_JN_NR", std::u16string(300, u'n'))->size(), 255u);
  EXPECT_EQ(AccountingAccount(u"jxaccountid", "4711", "alice").value(), "4711");
  EXPECT_EQ(AccountingAccount(std::nullopt, "4711", "alice").value(), "alice");
  EXPECT_FALSE(AccountingAccount(u"JXUserName", "4711", "alice").has_value());
}

std::string Read(const std::string& path, const std::string& section, const std::string& key) {
  char buffer[256] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, sizeof buffer, path.c_str());
  return buffer;
}

TEST(PjlJobOptions, NotificationRecord) {
  tovtest::TempRoot root;
  const std::u16string dir = platform::DriverDirectory();
  std::filesystem::create_directories(*platform::MapWindowsPath(dir));
  const std::string path = platform::ToUtf8(dir) + "\\tovnotify.job";

  NotificationRecord r;
  r.notifyEventSetting = 1;
  r.driverDirectory = dir;
  r.machine = "PC7";
  r.localComputer = "pc7";
  r.jobId = 12;
  r.user = "alice";
  r.domain = "CORP";
  r.guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  ASSERT_TRUE(WriteNotificationRecord(r));
  r.jobId = 14;
  ASSERT_TRUE(WriteNotificationRecord(r));
  // A local job keeps the older sections.
  EXPECT_EQ(Read(path, "PC7-12", "user"), "alice");
  EXPECT_EQ(Read(path, "PC7-14", "domain"), "CORP");

  NotificationRecord remote = r;
  remote.machine = "PC8";
  remote.jobId = 20;
  remote.guid.reset();
  ASSERT_TRUE(WriteNotificationRecord(remote));
  remote.jobId = 22;
  ASSERT_TRUE(WriteNotificationRecord(remote));
  EXPECT_EQ(Read(path, "PC8-20", "user"), "");  // deleted by job 22 of the same machine
  EXPECT_EQ(Read(path, "PC8-22", "user"), "alice");
  EXPECT_EQ(Read(path, "PC8-22", "guid"), "");

  NotificationRecord off = r;
  off.jobId = 30;
  off.disableAll = 1;
  EXPECT_FALSE(WriteNotificationRecord(off));
  off.disableAll = 0;
  off.notifyEventSetting = 2;
  EXPECT_FALSE(WriteNotificationRecord(off));
  off.notifyEventSetting.reset();
  EXPECT_FALSE(WriteNotificationRecord(off));
  EXPECT_EQ(Read(path, "PC7-30", "user"), "");

  EXPECT_EQ(NotificationSection("PC]\n[x", 5), "PC___x-5");
}

}  // namespace
