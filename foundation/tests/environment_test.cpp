#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/environment.h"
#include "platform/identity.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

const char16_t kWinlogon[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

void SetWinlogon(const char16_t* name, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWinlogon, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

TEST(Environment, OsKindTable) {
  struct Case {
    DWORD major, minor;
    int kind;
  } cases[] = {{5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 0}, {6, 0, 4}, {6, 2, 4}, {6, 3, 4}, {10, 0, 6}, {4, 0, 6}};
  for (const auto& c : cases) {
    platform::SetWindowsVersion(c.major, c.minor, 1000);
    Environment env;
    EXPECT_EQ(env.GetOsKind(), c.kind) << c.major << "." << c.minor;
    EXPECT_EQ(env.GetOsVersionInfo().dwMajorVersion, c.major);
    // Detected once: a later change of the system is not seen.
    platform::SetWindowsVersion(5, 1, 1000);
    EXPECT_EQ(env.GetOsKind(), c.kind);
  }
  platform::SetWindowsVersion(10, 0, 19045);
  ASSERT_NE(GetEnvironment(), nullptr);
}

TEST(Environment, DomainFallsBackToWinlogonValuesInOrder) {
  tovtest::TempRoot root;
  platform::SetWindowsVersion(5, 1, 2600);  // no account look-up on this kind
  {
    Environment env;
    EXPECT_EQ(env.GetUserDomainName(), nullptr);  // no key: nothing, tried again later
    SetWinlogon(u"CachePrimaryDomain", u"CACHED");
    ASSERT_NE(env.GetUserDomainName(), nullptr);
    EXPECT_EQ(std::u16string(env.GetUserDomainName()), u"CACHED");
    SetWinlogon(u"DefaultDomainName", u"DEFAULT");
    EXPECT_EQ(std::u16string(env.GetUserDomainName()), u"CACHED");  // the first value found stays
  }
  {
    Environment env;
    EXPECT_EQ(std::u16string(env.GetUserDomainName()), u"DEFAULT");
  }
  platform::SetWindowsVersion(10, 0, 19045);
  {
    platform::UserIdentity user = platform::CurrentUser();
    user.domain = u"ACCOUNTDOM";
    platform::SetCurrentUser(user);
    Environment env;
    EXPECT_EQ(std::u16string(env.GetUserDomainName()), u"ACCOUNTDOM");
  }
}

TEST(Environment, NetworkUserNameIsRecordedPerUserAndForgotten) {
  tovtest::TempRoot root;
  std::u16string name;
  setenv("NWUSERNAME", "netuser", 1);
  ASSERT_TRUE(GetCurrentUserName(name, true));
  EXPECT_EQ(name, u"netuser");
  std::u16string recorded;
  ASSERT_TRUE(GetNovellUserNameFromIni(recorded));
  EXPECT_EQ(recorded, u"netuser");

  // Another user of the machine does not see this user's record.
  platform::UserIdentity me = platform::CurrentUser();
  platform::UserIdentity other = me;
  other.name = u"otheruser";
  other.sid = me.sid + u"9";
  platform::SetCurrentUser(other);
  EXPECT_FALSE(GetNovellUserNameFromIni(recorded));
  platform::SetCurrentUser(me);

  unsetenv("NWUSERNAME");
  setenv("USERNAME", "winuser", 1);
  ASSERT_TRUE(GetCurrentUserName(name, true));
  char16_t account[257] = {};
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(account, &size));
  EXPECT_EQ(name, std::u16string(account));
  EXPECT_FALSE(GetNovellUserNameFromIni(recorded));

  // Long names are cut to 127 characters.
  std::string longName(200, 'n');
  setenv("NWUSERNAME", longName.c_str(), 1);
  ASSERT_TRUE(GetCurrentUserName(name, true));
  EXPECT_EQ(name.size(), 200u);
  ASSERT_TRUE(GetNovellUserNameFromIni(recorded));
  EXPECT_EQ(recorded, std::u16string(127, u'n'));
  unsetenv("NWUSERNAME");

  // Without the record flag nothing is written.
  tovtest::TempRoot fresh;
  setenv("NWUSERNAME", "quiet", 1);
  ASSERT_TRUE(GetCurrentUserName(name, false));
  EXPECT_FALSE(GetNovellUserNameFromIni(recorded));
  unsetenv("NWUSERNAME");
}
