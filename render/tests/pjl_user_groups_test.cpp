// The job user's groups: the profile's group-policy cache resolved through
// the machine's accounts, and the directory's groups of a named user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/identity.h"
#include "render/pjl/pjl_header.h"
#include "test_root.h"
#include "win32/registry.h"

namespace {

class PjlJobUserGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"alice", u"TOVPC", u"S-1-5-21-7-8-9-1001", false});
    platform::AddLocalGroup(u"Accounting", u"S-1-5-21-7-8-9-2001", {u"alice", u"CORP\\bob"});
    platform::AddLocalGroup(u"Print Operators", u"S-1-5-32-550", {u"alice"});
  }
  // Count and the Group<n> texts of a new cache; a null entry is left out.
  static void SetCache(DWORD count, const std::vector<const char16_t*>& entries) {
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\GroupMembership");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              u"Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\GroupMembership", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i]) continue;
      const std::string name = "Group" + std::to_string(i);
      const std::u16string wide(name.begin(), name.end());
      const std::u16string text = entries[i];
      RegSetValueExW(key, wide.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * 2));
    }
    RegCloseKey(key);
  }
  tovtest::TempRoot root;
};

TEST_F(PjlJobUserGroups, ThePolicyCacheGivesTheEntriesThatAreGroupsOfThisMachine) {
  struct Case {
    const char* what;
    DWORD count;
    std::vector<const char16_t*> entries;
    std::vector<std::u16string> groups;
  };
  const std::vector<Case> cases = {
      {"a user account between two groups", 3,
       {u"S-1-5-21-7-8-9-2001", u"S-1-5-21-7-8-9-1001", u"S-1-5-32-550"}, {u"Accounting", u"Print Operators"}},
      {"unknown, malformed and missing entries are skipped", 4,
       {u"S-1-5-21-7-8-9-4242", u"not a sid", nullptr, u"S-1-5-32-550"}, {u"Print Operators"}},
      {"the count bounds the entries read", 1, {u"S-1-5-21-7-8-9-2001", u"S-1-5-32-550"}, {u"Accounting"}},
      {"a count of 0", 0, {u"S-1-5-21-7-8-9-2001"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCache(c.count, c.entries);
    std::vector<std::u16string> groups;
    EXPECT_EQ(CollectUserGroupsFromPolicy(groups), !c.groups.empty());
    EXPECT_EQ(groups, c.groups);
  }
}

TEST_F(PjlJobUserGroups, WithoutACacheTheListStaysAsItWas) {
  std::vector<std::u16string> groups;
  EXPECT_FALSE(CollectUserGroupsFromPolicy(groups));
  groups = {u"Earlier"};
  EXPECT_TRUE(CollectUserGroupsFromPolicy(groups));
  EXPECT_EQ(groups, std::vector<std::u16string>{u"Earlier"});
}

TEST_F(PjlJobUserGroups, TheDirectoryAnswersOnlyForTheNamedUsersOwnObject) {
  struct Case {
    const char16_t* domain;
    const char16_t* user;
    bool result;
    std::vector<std::u16string> groups;
  };
  const std::vector<Case> cases = {
      {u"CORP", u"bob", true, {u"Accounting"}},
      {u"TOVPC", u"alice", true, {u"Accounting", u"Print Operators"}},
      {u"CORP", u"carol", false, {}},          // not bound: no such user
      {u"CORP/Admins", u"bob", false, {}},     // would name another object
      {u"CORP", u"bob,Group", false, {}},
      {u"CORP", u"..\\bob", false, {}},
      {u"", u"bob", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user, c.user + std::char_traits<char16_t>::length(c.user)));
    std::vector<std::u16string> groups;
    EXPECT_EQ(CollectUserGroupsFromDirectory(c.domain, c.user, groups), c.result);
    EXPECT_EQ(groups, c.groups);
  }
}

TEST(PjlGroupLines, NumbersCountEveryGroupAndLongNamesAreLeftOut) {
  EXPECT_EQ(BuildGroupLines({u"A", std::u16string(80, u'x'), u"B"}),
            "@PJL SET GROUP1=\"A\"\n@PJL SET GROUP3=\"B\"\n");
  EXPECT_EQ(BuildGroupLines({std::u16string(79, u'y')}), "@PJL SET GROUP1=\"" + std::string(79, 'y') + "\"\n");
  EXPECT_EQ(BuildGroupLines({u"Caf\u00e9"}), "@PJL SET GROUP1=\"Caf\xc3\xa9\"\n");
  EXPECT_EQ(BuildGroupLines({std::u16string(80, u'x')}), "");
}

}  // namespace
