#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "render/pjl/pjl_include_file.h"
#include "test_root.h"
#include "win32/registry.h"

namespace pjl_include_file_test {

namespace {

const std::u16string kPrefix = u"Software\\Morvane-Tessaly\\JX Print Settings";

void SetValue(const std::u16string& path, const std::u16string& name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetText(const std::u16string& path, const std::u16string& name, const std::u16string& text) {
  SetValue(path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

void SetDword(const std::u16string& path, const std::u16string& name, DWORD value) {
  SetValue(path, name, REG_DWORD, &value, sizeof value);
}

std::u16string WriteFileAt(const std::u16string& windowsPath, const std::string& content) {
  auto linux = platform::MapWindowsPath(windowsPath);
  EXPECT_TRUE(linux.has_value());
  std::filesystem::create_directories(std::filesystem::path(*linux).parent_path());
  std::ofstream(*linux, std::ios::binary) << content;
  return windowsPath;
}

TEST(PjlIncludeFile, ReadsOnlyFilesOfTheDriverFolder) {
  tovtest::TempRoot root;
  const std::u16string driverDir = platform::DriverDirectory();
  const std::string pjl = "@PJL SET RESOLUTION=600\r\n";
  WriteFileAt(driverDir + u"\\site.pjl", pjl);
  WriteFileAt(driverDir + u"\\empty.pjl", "");
  WriteFileAt(platform::UserProfileDir() + u"\\secret.txt", "token");

  struct Case {
    const char* what;
    std::u16string location;
    std::optional<std::string> content;
  } cases[] = {
      {"driver folder", driverDir + u"\\site.pjl", pjl},
      {"driver folder, other case", platform::ToUpper(driverDir) + u"\\SITE.PJL", pjl},
      {"empty file", driverDir + u"\\empty.pjl", std::string()},
      {"missing file", driverDir + u"\\none.pjl", std::nullopt},
      {"outside", platform::UserProfileDir() + u"\\secret.txt", std::nullopt},
      {"climbs out", driverDir + u"\\..\\..\\..\\..\\..\\..\\Users\\secret.txt", std::nullopt},
      {"format text", driverDir + u"\\%s.pjl", std::nullopt},
      {"device", u"\\\\.\\PhysicalDrive0", std::nullopt},
      {"the folder itself", driverDir, std::nullopt},
  };
  for (const auto& c : cases) {
    SetText(kPrefix + u"\\Office", u"PJLLocation", c.location);
    EXPECT_EQ(ReadPjlIncludeFile(kPrefix, u"Office", driverDir), c.content) << c.what;
  }
  EXPECT_EQ(ReadPjlIncludeFile(kPrefix, u"NoSuchQueue", driverDir), std::nullopt);
}

TEST(PjlIncludeFile, OversizedFileIsRefused) {
  tovtest::TempRoot root;
  const std::u16string driverDir = platform::DriverDirectory();
  WriteFileAt(driverDir + u"\\big.pjl", std::string(kMaxPjlIncludeBytes + 1, 'x'));
  SetText(kPrefix + u"\\Office", u"PJLLocation", driverDir + u"\\big.pjl");
  EXPECT_EQ(ReadPjlIncludeFile(kPrefix, u"Office", driverDir), std::nullopt);
}

class FixtureAccounts : public AccountLookup {
 public:
  std::map<std::u16string, std::pair<std::u16string, int>> accounts;
  bool LookupAccountSid(const std::u16string& sid, std::u16string* name, int* use) override {
    auto it = accounts.find(sid);
    if (it == accounts.end()) return false;
    *name = it->second.first;
    *use = it->second.second;
    return true;
  }
};

TEST(PjlUserGroups, FromThePolicyCache) {
  tovtest::TempRoot root;
  const std::u16string key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\GroupMembership";
  FixtureAccounts accounts;
  accounts.accounts = {{u"S-1-5-21-1-2-3-513", {u"Domain Users", 2}},
                       {u"S-1-5-21-1-2-3-1001", {u"alice", 1}},
                       {u"S-1-5-32-545", {u"Users", 2}}};
  std::vector<std::u16string> none;
  EXPECT_FALSE(CollectUserGroupsFromPolicy(accounts, none));

  SetDword(key, u"Count", 4);
  SetText(key, u"Group0", u"S-1-5-21-1-2-3-513");
  SetText(key, u"Group1", u"S-1-5-21-1-2-3-1001");  // a user account, not a group
  SetText(key, u"Group2", u"S-1-5-32-545");
  SetText(key, u"Group3", u"S-1-5-99-unknown");
  std::vector<std::u16string> groups;
  EXPECT_TRUE(CollectUserGroupsFromPolicy(accounts, groups));
  EXPECT_EQ(groups, (std::vector<std::u16string>{u"Domain Users", u"Users"}));

  SetDword(key, u"Count", 0);
  std::vector<std::u16string> empty;
  EXPECT_FALSE(CollectUserGroupsFromPolicy(accounts, empty));
}

}  // namespace

}  // namespace pjl_include_file_test
