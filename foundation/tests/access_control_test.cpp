#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/access_control.h"
#include "foundation/user_printer_settings.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/spooler_admin.h"
#include "test_root.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/spooler.h"

namespace {

void SetUser(const char16_t* name, const char16_t* sid) {
  platform::UserIdentity user = platform::CurrentUser();
  user.name = name;
  user.sid = sid;
  platform::SetCurrentUser(user);
}

}  // namespace

TEST(AccessControlList, EveryoneIsTheWorldSidAndSizesAddUp) {
  CAccessControlList list;
  EXPECT_EQ(list.aclSize(), 8u);
  ASSERT_TRUE(list.AddAccount(u"Everyone"));
  EXPECT_EQ(list.aclSize(), 28u);  // header 8 + SID 12 + entry 8
  EXPECT_FALSE(list.AddAccount(u"everyone"));  // not the literal: looked up, unknown here
  EXPECT_FALSE(list.AddAccount(u"NoSuchAccount"));
  EXPECT_EQ(list.aclSize(), 28u);
  const BYTE* acl = list.BuildAcl();
  ASSERT_NE(acl, nullptr);
  const BYTE expected[28] = {
      0x04, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00,  // revision 4, size 28, one entry
      0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x1F, 0x10,  // allowed, size 20, mask 0x101F0000
      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  // S-1-1-...
      0x00, 0x00, 0x00, 0x00,                          // ...-0
  };
  EXPECT_EQ(std::vector<BYTE>(acl, acl + 28), std::vector<BYTE>(expected, expected + 28));
  EXPECT_EQ(list.entries().front()->wellKnown, 1);
}

TEST(AccessControlList, CurrentUserAccountAndOwner) {
  SetUser(u"alice", u"S-1-5-21-1004336348-1177238915-682003330-1001");
  CAccessControlList list;
  ASSERT_TRUE(list.AddAccount(u"alice"));
  ASSERT_TRUE(list.AddAccount(u"Everyone"));
  EXPECT_EQ(list.aclSize(), 8u + (28 + 8) + (12 + 8));
  const BYTE* acl = list.BuildAcl();
  ASSERT_NE(acl, nullptr);
  EXPECT_EQ(acl[4], 2);  // two entries
  EXPECT_EQ(SidToString(acl + 8 + 8), u"S-1-5-21-1004336348-1177238915-682003330-1001");
  EXPECT_EQ(list.entries().front()->wellKnown, 0);

  CAccessAttributes attributes(acl);
  ASSERT_NE(attributes.owner(), nullptr);
  EXPECT_EQ(SidToString(attributes.owner()), u"S-1-5-21-1004336348-1177238915-682003330-1001");
  EXPECT_EQ(attributes.descriptor().dacl, acl);
  EXPECT_TRUE(attributes.descriptor().daclPresent);
  EXPECT_EQ(attributes.attributes()->lpSecurityDescriptor, &attributes.descriptor());
  EXPECT_FALSE(attributes.attributes()->bInheritHandle);

  char16_t* text = nullptr;
  ASSERT_TRUE(GetCurrentUserSidString(&text));
  EXPECT_EQ(std::u16string(text), u"S-1-5-21-1004336348-1177238915-682003330-1001");
  LocalFree(text);
}

// An account whose recorded SID does not parse gets no entry.
TEST(AccessControlList, AccountWithAMalformedSidIsRefused) {
  for (const char16_t* sid : {u"S-1-5-21-x-1001", u"S-1-", u"1-5-21", u"S-1-5-21-4294967296"}) {
    SetUser(u"alice", sid);
    CAccessControlList list;
    EXPECT_FALSE(list.AddAccount(u"alice")) << platform::ToUtf8(sid);
  }
}

class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage package;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    for (const char16_t* q : {u"Office", u"Lab"}) {
      ASSERT_EQ(platform::AddQueue(q, package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    }
    ASSERT_TRUE(GetSharedDocumentsFolder(folder_));
    file_ = folder_ + u"\\UserSid.ini";
  }
  HANDLE Open(const char16_t* queue, const char16_t* guid) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(queue, &printer, &defaults)) return nullptr;
    std::u16string g(guid);
    SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ, reinterpret_cast<BYTE*>(g.data()),
                      DWORD((g.size() + 1) * 2));
    return printer;
  }
  std::u16string Value(const char16_t* section, const char16_t* key) {
    char16_t v[64] = {};
    GetPrivateProfileStringW(section, key, u"", v, 64, file_.c_str());
    return v;
  }
  tovtest::TempRoot root_;
  std::u16string folder_, file_;
};

TEST_F(SharedFolderTest, RegisterTwiceThenRemoveSections) {
  SetUser(u"bob", u"S-1-5-21-1-2-3-1002");
  HANDLE office = Open(u"Office", u"{AAAA}");
  HANDLE lab = Open(u"Lab", u"{BBBB}");
  ASSERT_NE(office, nullptr);
  ASSERT_NE(lab, nullptr);
  RegisterUserSid(office);
  EXPECT_EQ(Value(u"{AAAA}", u"S-1-5-21-1-2-3-1002"), u"1");

  std::string linuxFile = platform::MapWindowsPath(file_).value();
  std::string linuxFolder = platform::MapWindowsPath(folder_).value();
  struct stat before {};
  ASSERT_EQ(stat(linuxFile.c_str(), &before), 0);
  RegisterUserSid(office);  // nothing to change: the file is not rewritten
  struct stat after {};
  ASSERT_EQ(stat(linuxFile.c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // The folder is not writable for other accounts.
  struct stat dir {};
  ASSERT_EQ(stat(linuxFolder.c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & S_IWOTH, 0u);

  RegisterUserSid(lab);
  std::vector<char16_t> work(32767);
  RemoveIniSectionAndFile(u"{AAAA}", file_.c_str(), folder_.c_str(), work.data());
  EXPECT_EQ(Value(u"{AAAA}", u"S-1-5-21-1-2-3-1002"), u"");
  EXPECT_EQ(Value(u"{BBBB}", u"S-1-5-21-1-2-3-1002"), u"1");
  RemoveIniSectionAndFile(u"{BBBB}", file_.c_str(), folder_.c_str(), work.data());
  EXPECT_NE(stat(linuxFile.c_str(), &after), 0);
  EXPECT_NE(stat(linuxFolder.c_str(), &dir), 0);
  EXPECT_TRUE(CreateSharedFolder(folder_));
  EXPECT_TRUE(CreateSharedFolder(folder_));  // already there
  ClosePrinter(office);
  ClosePrinter(lab);
}

TEST_F(SharedFolderTest, QueueWithoutProfileRecordsNothing) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer, &defaults));
  RegisterUserSid(printer);
  ASSERT_TRUE(platform::MapWindowsPath(file_).has_value());
  struct stat st {};
  EXPECT_NE(stat(platform::MapWindowsPath(file_)->c_str(), &st), 0);
  ClosePrinter(printer);
}
