#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/pjl/pjl_header.h"
#include "test_root.h"
#include "win32/registry.h"

namespace pjl_usage_line_test {

namespace {

TEST(PjlUsageLine, ChecksumVectors) {
  struct Case {
    const char* text;
    uint16_t crc;
  } cases[] = {{"abc", 0x9738}, {"123456789", 0xBB3D}, {"", 0x0000}, {"PC7", 0xF770}};
  for (const auto& c : cases) EXPECT_EQ(UsageChecksum(c.text, std::strlen(c.text)), c.crc) << c.text;
  EXPECT_EQ(UsageChecksumStep(0, 'a'), UsageChecksum("a", 1));
}

UsageLineInput Base() {
  UsageLineInput in;
  in.tagOption = u"TAG1";
  in.machine = u"\\\\PC7";
  in.applicationName = "winword.exe";
  in.printProcessorKind = 1;
  in.osKind = 3;
  in.portKind = 4;
  in.installState = 2;
  return in;
}

TEST(PjlUsageLine, Lines) {
  struct Case {
    const char* what;
    void (*change)(UsageLineInput&);
    std::string expected;
  } cases[] = {
      {"base", [](UsageLineInput&) {}, "@PJL USAGE = TAG1,f770,4051,00,40,01,02\r\n"},
      {"machine with a share path", [](UsageLineInput& i) { i.machine = u"\\\\PC7\\share"; },
       "@PJL USAGE = TAG1,f770,4051,00,40,01,02\r\n"},
      {"no job record", [](UsageLineInput& i) { i.machine.reset(); }, "@PJL USAGE = TAG1,,4051,00,40,01,02\r\n"},
      {"empty application", [](UsageLineInput& i) { i.applicationName.clear(); },
       "@PJL USAGE = TAG1,f770,ffff,00,40,01,02\r\n"},
      {"LNNAME tag", [](UsageLineInput& i) {
         i.tagOption = u"X_LN7_LNNAME";
         i.jobUser = u"alice";
       },
       "@PJL USAGE = LN7,5f98,4051,00,40,01,02\r\n"},
      {"os kinds", [](UsageLineInput& i) { i.osKind = 1; }, "@PJL USAGE = TAG1,f770,4051,00,08,01,02\r\n"},
      {"os kind 2", [](UsageLineInput& i) { i.osKind = 2; }, "@PJL USAGE = TAG1,f770,4051,00,20,01,02\r\n"},
      {"os kind 4", [](UsageLineInput& i) { i.osKind = 4; }, "@PJL USAGE = TAG1,f770,4051,00,,01,02\r\n"},
      {"FILE port", [](UsageLineInput& i) { i.portKind = 6; }, "@PJL USAGE = TAG1,f770,4051,00,40,04,02\r\n"},
      {"network port", [](UsageLineInput& i) { i.portKind = 0; }, "@PJL USAGE = TAG1,f770,4051,00,40,02,02\r\n"},
      {"no driver record", [](UsageLineInput& i) { i.installState = 0; },
       "@PJL USAGE = TAG1,f770,4051,00,40,01,00\r\n"},
      {"scale", [](UsageLineInput& i) { i.scale = 80; }, "@PJL USAGE = TAG1,f770,4051,01,40,01,02\r\n"},
      {"fit to paper", [](UsageLineInput& i) { i.scaleToFitTarget = true; },
       "@PJL USAGE = TAG1,f770,4051,01,40,01,02\r\n"},
      {"n-up and duplex", [](UsageLineInput& i) {
         i.nupCode = 3;
         i.simplex = false;
       },
       "@PJL USAGE = TAG1,f770,4051,0a,40,01,02\r\n"},
      {"poster", [](UsageLineInput& i) { i.poster = true; }, "@PJL USAGE = TAG1,f770,4051,04,40,01,02\r\n"},
      {"booklet", [](UsageLineInput& i) {
         i.booklet = true;
         i.scaleToFitTarget = true;
         i.nupCode = 3;
         i.simplex = false;
       },
       "@PJL USAGE = TAG1,f770,4051,10,40,01,02\r\n"},
      {"processor kind 3", [](UsageLineInput& i) {
         i.printProcessorKind = 3;
         i.booklet = true;
         i.poster = true;
       },
       "@PJL USAGE = TAG1,f770,4051,00,40,01,02\r\n"},
  };
  for (const auto& c : cases) {
    UsageLineInput in = Base();
    c.change(in);
    auto line = BuildUsageLine(in);
    ASSERT_TRUE(line.has_value()) << c.what;
    EXPECT_EQ(*line, c.expected) << c.what;
  }
}

TEST(PjlUsageLine, LongLineIsCutAndBadTagWritesNothing) {
  UsageLineInput in = Base();
  in.tagOption = std::u16string(130, u'T');
  auto line = BuildUsageLine(in);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "@PJL USAGE = " + std::string(106, 'T'));
  UsageLineInput bad = Base();
  bad.tagOption = std::u16string(1, char16_t(0xDC00));
  EXPECT_FALSE(BuildUsageLine(bad).has_value());
}

}  // namespace

namespace {

TEST(PjlUsageLine, UninstallState) {
  tovtest::TempRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Office Driver",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(GetUninstallState(u"Office Driver"), 2u);
  EXPECT_EQ(GetUninstallState(u"Other Driver"), 1u);
  EXPECT_EQ(GetUninstallState(std::nullopt), 0u);
}

}  // namespace

}  // namespace pjl_usage_line_test
