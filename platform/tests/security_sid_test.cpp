// Security identifiers: the text and binary forms, and account look-ups over
// the machine's account database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/identity.h"
#include "test_root.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace security_sid_test {

namespace {

// Converts SIDs between text and bytes, then looks accounts up in both directions over a small
// account database. The conversion tests need no accounts; the rest share a fixture that registers
// one user and three groups before each test. This helper copies as many bytes as GetLengthSid
// reports, so a comparison covers the length as well as the content. SIDs and texts that the API
// allocates go back through LocalFree.
std::vector<BYTE> Bytes(PSID sid) {
  const auto* p = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(p, p + GetLengthSid(sid));
}

TEST(SecuritySid, TextFormsConvertToTheBinaryLayoutAndBack) {
  struct Case {
    const char16_t* text;
    // Layout: revision, sub-authority count, a six-byte authority with the high byte first, then
    // four bytes per sub-authority with the low byte first. So 1001 (0x3E9) is stored as E9 03 00
    // 00.
    std::vector<BYTE> bytes;
    const char16_t* back;
  };
  const std::vector<Case> cases = {
      // Administrators: authority 5, sub-authorities 32 and 544 (0x220).
      {u"S-1-5-32-544", {1, 2, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x20, 0x02, 0, 0}, u"S-1-5-32-544"},
      // Everyone: one sub-authority.
      {u"S-1-1-0", {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, u"S-1-1-0"},
      // A machine account: 4294967295 is the largest sub-authority.
      {u"S-1-5-21-4294967295-1001",
       {1, 3, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9, 0x03, 0, 0},
       u"S-1-5-21-4294967295-1001"},
      // A hexadecimal authority reads as its value.
      {u"S-1-0x10-1", {1, 1, 0, 0, 0, 0, 0, 0x10, 1, 0, 0, 0}, u"S-1-16-1"},
  };
  for (const Case& c : cases) {
    // Copying character by character into a narrow string works because the texts are plain ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    PSID sid = nullptr;
    // A fatal check, because the lines after it read through the SID.
    ASSERT_TRUE(ConvertStringSidToSidW(c.text, &sid));
    EXPECT_TRUE(IsValidSid(sid));
    EXPECT_EQ(Bytes(sid), c.bytes);
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
    EXPECT_EQ(std::u16string(text), c.back);
    LocalFree(text);
    LocalFree(sid);
  }
}

TEST(SecuritySid, MalformedTextsAreRefused) {
  // The limits are tried one step too far: 4294967296 is one more than 32 bits hold, and the long
  // text has 16 sub-authorities where a SID may have 15. The others lack parts, have a wrong
  // prefix or revision, or hold a stray hyphen or letter.
  for (const char16_t* text : {u"", u"S-1", u"S-1-5", u"S-2-5-32", u"X-1-5-32", u"S-1-5--32", u"S-1-5-32-",
                               u"S-1-5-4294967296", u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", u"S-1-5-3a"}) {
    PSID sid = reinterpret_cast<PSID>(1);
    // Clears the error left by the previous text, which would otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(ConvertStringSidToSidW(text, &sid));
    EXPECT_EQ(sid, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
  }
  // Null arguments are told apart from bad text by their error code.
  EXPECT_FALSE(ConvertStringSidToSidW(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

class SecurityAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"alice", u"TOVPC", u"S-1-5-21-7-8-9-1001", false});
    // Members are given both bare and with a domain; the bare name counts as one of this machine's
    // accounts, as the membership test shows.
    platform::AddLocalGroup(u"Accounting", u"S-1-5-21-7-8-9-2001", {u"alice", u"OTHERPC\\bob"});
    platform::AddLocalGroup(u"Print Operators", u"S-1-5-32-550", {u"TOVPC\\alice"});
    platform::AddLocalGroup(u"Empty", u"S-1-5-21-7-8-9-2002", {});
  }
  // As a member it is constructed before SetUp registers the accounts and destroyed after the test
  // has ended.
  tovtest::TempRoot root;
};

TEST_F(SecurityAccounts, SidsResolveToTheirAccountAndUse) {
  struct Case {
    const char16_t* sid;
    bool found;
    const char16_t* name;
    SID_NAME_USE use;
  };
  const std::vector<Case> cases = {
      {u"S-1-5-21-7-8-9-1001", true, u"alice", SidTypeUser},
      {u"S-1-5-21-7-8-9-2001", true, u"Accounting", SidTypeGroup},
      {u"S-1-5-32-550", true, u"Print Operators", SidTypeGroup},
      {u"S-1-5-21-7-8-9-3000", false, nullptr, SidTypeUnknown},
  };
  for (const Case& c : cases) {
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(c.sid, &sid));
    WCHAR name[260] = {}, domain[260] = {};
    // In and out: the room in characters going in, the length without the terminator coming out,
    // so "Accounting" turns 260 into 10.
    DWORD nameCount = 260, domainCount = 260;
    SID_NAME_USE use = SidTypeUnknown;
    const BOOL ok = LookupAccountSidW(nullptr, sid, name, &nameCount, domain, &domainCount, &use);
    // BOOL is an int, so it is reduced to a bool before the comparison.
    EXPECT_EQ(ok != FALSE, c.found);
    if (c.found) {
      EXPECT_EQ(std::u16string(name), c.name);
      EXPECT_EQ(nameCount, std::char_traits<char16_t>::length(c.name));
      EXPECT_EQ(std::u16string(domain), u"TOVPC");
      EXPECT_EQ(domainCount, 5u);
      EXPECT_EQ(use, c.use);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
    }
    LocalFree(sid);
  }
}

TEST_F(SecurityAccounts, SmallBuffersReportTheRoomNeeded) {
  PSID sid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(u"S-1-5-21-7-8-9-2001", &sid));
  // Four characters are too few for either string, so both counts must come back with the room
  // needed, terminator included: 10 + 1 and 5 + 1.
  WCHAR name[4] = {}, domain[4] = {};
  DWORD nameCount = 4, domainCount = 4;
  SID_NAME_USE use = SidTypeUnknown;
  EXPECT_FALSE(LookupAccountSidW(nullptr, sid, name, &nameCount, domain, &domainCount, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(nameCount, 11u);  // "Accounting" and its terminator
  EXPECT_EQ(domainCount, 6u);
  // Another machine answers nothing.
  WCHAR big[64];
  DWORD a = 64, b = 64;
  // The same SID resolves on this machine, so the machine name causes the refusal. One buffer can
  // serve both outputs because no result is expected.
  EXPECT_FALSE(LookupAccountSidW(u"\\\\ELSEWHERE", sid, big, &a, big, &b, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
  LocalFree(sid);
}

TEST_F(SecurityAccounts, NamesResolveToTheSidOfTheirAccount) {
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  WCHAR domain[64] = {};
  DWORD sidSize = 0, domainCount = 0;
  SID_NAME_USE use = SidTypeUnknown;
  // A probe with zero sizes and null buffers. The SID needs 8 bytes of header plus 5 * 4 bytes of
  // sub-authorities, which makes 28.
  EXPECT_FALSE(LookupAccountNameW(nullptr, u"TOVPC\\Accounting", nullptr, &sidSize, nullptr, &domainCount, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(sidSize, 28u);  // five sub-authorities
  EXPECT_EQ(domainCount, 6u);
  // Only the domain's room is raised; sidSize keeps the 28 from the probe, which shows that the
  // reported size is enough.
  domainCount = 64;
  ASSERT_TRUE(LookupAccountNameW(nullptr, u"TOVPC\\Accounting", sid, &sidSize, domain, &domainCount, &use));
  EXPECT_EQ(use, SidTypeGroup);
  LPWSTR text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
  EXPECT_EQ(std::u16string(text), u"S-1-5-21-7-8-9-2001");
  LocalFree(text);
  // Both sizes were overwritten by the last call and must state the real room again.
  sidSize = sizeof sid;
  domainCount = 64;
  ASSERT_TRUE(LookupAccountNameW(nullptr, u"alice", sid, &sidSize, domain, &domainCount, &use));
  EXPECT_EQ(use, SidTypeUser);
  // The name alone resolves, so the foreign domain in front of it is what fails.
  EXPECT_FALSE(LookupAccountNameW(nullptr, u"OTHERPC\\alice", sid, &sidSize, domain, &domainCount, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

TEST_F(SecurityAccounts, GroupMembershipFollowsTheMemberLists) {
  std::vector<std::u16string> groups;
  ASSERT_TRUE(platform::GroupsOfAccount(u"TOVPC", u"alice", &groups));
  // The vectors are compared in order, and the group without members must not appear.
  EXPECT_EQ(groups, (std::vector<std::u16string>{u"Accounting", u"Print Operators"}));
  // The vector still holds two names here; one name afterwards shows that the result replaces the
  // old content.
  ASSERT_TRUE(platform::GroupsOfAccount(u"OTHERPC", u"bob", &groups));
  EXPECT_EQ(groups, (std::vector<std::u16string>{u"Accounting"}));
  // A member entry of another domain is not this domain's account.
  EXPECT_FALSE(platform::GroupsOfAccount(u"TOVPC", u"bob", &groups));
  EXPECT_FALSE(platform::GroupsOfAccount(u"TOVPC", u"carol", &groups));
}

}  // namespace

}  // namespace security_sid_test
