/*
 * Checks the job accounting lines of the PJL header from both ends: building them from given
 * fields, and gathering those fields from the registry, the system version and the job. The mode
 * selects the groups of lines, and a missing required field makes the build fail. The gathering
 * tests work in a temporary root and write the registry value they need.
 */
#include <gtest/gtest.h>

#include <string>

#include "render/pjl/pjl_header.h"

namespace {

// Sets the text fields with fixed values, so that a test can remove a single one and see its
// effect. The tests that depend on pdlType and unixTime set those themselves.
JobAccountingFields Full() {
  JobAccountingFields f;
  f.osVersion = "Windows 10 Pro 10.0.19045.1";
  f.driverName = "Office Printer";
  f.driverVersion = "1.2.3.4";
  f.domain = "CORP";
  f.user = "alice";
  f.machine = "PC7";
  f.timeDigits = "20240305080809";
  f.jobGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  f.text6 = "dept";
  f.text7 = "proj";
  f.account = "4711";
  return f;
}

// The order of the lines is part of the check, since the texts are compared whole. The render type
// line is the same for the pdlType values 2 and 4 used below.
const std::string kIdentity =
    "@PJL SET JOBATTR=\"OS=Windows\"\n"
    "@PJL SET JOBATTR=\"OS Version=Windows 10 Pro 10.0.19045.1\"\n"
    "@PJL SET JOBATTR=\"Render Type=ZOR\"\n"
    "@PJL SET JOBATTR=\"Render Name=Office Printer\"\n"
    "@PJL SET JOBATTR=\"Render Version=1.2.3.4\"\n"
    "@PJL SET JOBATTR=\"JobAcct1=alice\"\n"
    "@PJL SET JOBATTR=\"JobAcct2=PC7\"\n"
    "@PJL SET JOBATTR=\"JobAcct3=CORP\"\n"
    "@PJL SET JOBATTR=\"JobAcct4=20240305080809\"\n"
    "@PJL SET JOBATTR=\"JobAcct5=0f8fad5b-d9cb-469f-a165-70867728950e\"\n";

TEST(PjlAccounting, LinesByMode) {
  const std::string stamp = "@PJL SET TIMESTAMP=\"20240305080809\"\n";
  const std::string tail45 =
      "@PJL SET JOBATTR=\"JobAcct6=dept\"\n"
      "@PJL SET JOBATTR=\"JobAcct7=proj\"\n"
      "@PJL SET JOBATTR=\"JobAcct8=4711\"\n"
      "@PJL SET JOBATTR=\"JobAcct9=\"\n";
  // Mode 2 leaves out the identity lines but keeps JobAcct5. Only mode 3 with pdlType 4 adds a
  // second timestamp, the Unix time in lower-case hexadecimal, and it comes before the ordinary
  // one. Modes 4 and 5 give the same result.
  struct Case {
    DWORD mode;
    DWORD pdl;
    std::string expected;
  } cases[] = {
      {1, 2, kIdentity},
      {2, 2, stamp + "@PJL SET JOBATTR=\"JobAcct5=0f8fad5b-d9cb-469f-a165-70867728950e\"\n"},
      {3, 2, kIdentity + stamp},
      {3, 4, kIdentity + "@PJL SET TIMESTAMP=\"65e6d1a9\"\n" + stamp},
      {2, 4, stamp + "@PJL SET JOBATTR=\"JobAcct5=0f8fad5b-d9cb-469f-a165-70867728950e\"\n"},
      {4, 2, kIdentity + tail45},
      {5, 2, kIdentity + tail45},
  };
  for (const auto& c : cases) {
    JobAccountingFields f = Full();
    f.pdlType = c.pdl;
    f.unixTime = 0x65E6D1A9;
    std::string out;
    ASSERT_TRUE(BuildAccountingLines(c.mode, f, out)) << c.mode;
    EXPECT_EQ(out, c.expected) << c.mode;
  }
}

TEST(PjlAccounting, MissingFieldsWriteNothing) {
  JobAccountingFields f = Full();
  std::string out;
  // Mode 0 builds no lines and returns false even with complete fields.
  EXPECT_FALSE(BuildAccountingLines(0, f, out));
  // The two optional fields behave differently: without text7 the JobAcct7 line disappears, while
  // without an account JobAcct8 stays with an empty value.
  f.text7.reset();
  f.account.reset();
  ASSERT_TRUE(BuildAccountingLines(4, f, out));
  EXPECT_EQ(out, kIdentity + "@PJL SET JOBATTR=\"JobAcct6=dept\"\n@PJL SET JOBATTR=\"JobAcct8=\"\n"
                             "@PJL SET JOBATTR=\"JobAcct9=\"\n");
  // Removes one required field at a time through a pointer to member.
  for (auto JobAccountingFields::*field : {&JobAccountingFields::osVersion, &JobAccountingFields::domain,
                                           &JobAccountingFields::jobGuid, &JobAccountingFields::timeDigits}) {
    JobAccountingFields partial = Full();
    (partial.*field).reset();
    std::string none;
    EXPECT_FALSE(BuildAccountingLines(1, partial, none));
    // A failed build must not leave a partial block of lines behind.
    EXPECT_EQ(none, "");
  }
}

TEST(PjlAccounting, FieldFormats) {
  EXPECT_EQ(FormatOsVersion("Windows 10 Pro", 10, 0, 19045, 1), "Windows 10 Pro 10.0.19045.1");
  // The version packs four 16-bit parts, highest first: 0x0001, 0x0002, 0x0003 and 0x0004 give
  // 1.2.3.4.
  EXPECT_EQ(FormatDriverVersion(0x0001000200030004ull), "1.2.3.4");
  EXPECT_EQ(FormatDriverVersion(0xFFFF00000000000Aull), "65535.0.0.10");
  // Takes the text after the last backslash; without a backslash there is no result.
  EXPECT_EQ(AccountingText7("C:\\a\\b\\code"), "code");
  EXPECT_EQ(AccountingText7("code"), std::nullopt);
}

TEST(PjlAccounting, EmbeddedCode) {
  std::string out;
  ASSERT_TRUE(BuildEmbeddedAccountLine(u"ABCDEFGHIJ", out));
  // Ten characters are cut to eight. The limit counts bytes of UTF-8, as the next case shows.
  EXPECT_EQ(out, "@PJL SET JOBATTR=\"JobAcct17=ABCDEFGH\"\n");
  std::string cut;
  // Seven ASCII bytes and a two-byte character: the cut lands inside it.
  ASSERT_TRUE(BuildEmbeddedAccountLine(u"1234567\u00e9", cut));
  EXPECT_EQ(cut, "@PJL SET JOBATTR=\"JobAcct17=1234567\xc3\"\n");
  EXPECT_TRUE(IsEmbeddedJobAccounting(0, u"installed"));
  EXPECT_FALSE(IsEmbeddedJobAccounting(1, u"INSTALLED"));
  EXPECT_FALSE(IsEmbeddedJobAccounting(0, std::nullopt));
}

}  // namespace

#include <cstdlib>
#include <regex>

#include "test_root.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

TEST(PjlAccountingGathering, FieldsFromTheMachineAndTheJob) {
  // With UTC as the local zone, a conversion to local time leaves the hour at 7, so the expected
  // digits do not depend on the machine.
  setenv("TZ", "UTC", 1);
  tovtest::TempRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t product[] = u"Windows 10 Pro";
  // The size is in bytes and includes the terminating null, as a REG_SZ value needs.
  ASSERT_EQ(RegSetValueExW(key, u"ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(product), sizeof product),
            ERROR_SUCCESS);
  RegCloseKey(key);
  OSVERSIONINFOEXW v{};
  // GetVersionExW uses this size to tell which structure it was given, so it must be set before
  // the call.
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));

  AccountingSources src;
  src.driverName = "Office Printer";
  src.driverVersion = 0x0003000100000007ull;
  src.userDomain = u"CORP";
  src.spoolerUser = u"alice";
  // The literal holds two leading backslashes, which must be gone from the gathered name.
  src.machine = u"\\\\PC7";
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 7;
  t.wMinute = 8;
  t.wSecond = 9;
  src.submitted = t;
  // Longer than the field allows: 40 characters come back as 32.
  src.text6 = std::string(40, 'd');
  src.text7Source = "C:\\codes\\proj";
  src.tabDisplay = u"JXAccountID";
  src.accountId = "4711";
  JobAccountingFields f = GatherAccountingFields(src);
  EXPECT_EQ(f.osVersion.value(), "Windows 10 Pro " + std::to_string(v.dwMajorVersion) + "." +
                                     std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber) + "." +
                                     std::to_string(v.wProductType));
  EXPECT_EQ(f.driverVersion.value(), "3.1.0.7");
  EXPECT_EQ(f.domain.value(), "CORP");
  EXPECT_EQ(f.user.value(), "alice");
  EXPECT_EQ(f.machine.value(), "PC7");
  EXPECT_EQ(f.timeDigits.value(), "20240305070809");
  // The id is not known in advance, so only its form is checked: lower-case groups without braces.
  EXPECT_TRUE(std::regex_match(f.jobGuid.value(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(f.text6, std::string(32, 'd'));
  EXPECT_EQ(f.text7.value(), "proj");
  EXPECT_EQ(f.account.value(), "4711");
  std::string out;
  EXPECT_TRUE(BuildAccountingLines(2, f, out));
  // The comparison stops before the changing id: 36 characters for the timestamp line and 19 of
  // the next one.
  EXPECT_EQ(out.substr(0, 55), "@PJL SET TIMESTAMP=\"20240305070809\"\n@PJL SET JOBATTR=\"J");

  // No job record: no driver name, so no lines.
  src.driverName.reset();
  std::string none;
  EXPECT_FALSE(BuildAccountingLines(1, GatherAccountingFields(src), none));
}

// Unlike the test above, no product name is written here. The result must be empty, not a text
// with the version numbers alone.
TEST(PjlAccountingGathering, MissingProductNameFailsTheStep) {
  tovtest::TempRoot root;
  EXPECT_FALSE(ReadOsVersionText().has_value());
}

}  // namespace
