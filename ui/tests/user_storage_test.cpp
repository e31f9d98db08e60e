// Per-user and restricted-user settings storage of a queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/access_control.h"
#include "foundation/user_printer_settings.h"
#include "platform/spooler_admin.h"
#include "test_root.h"
#include "ui/core/base/jx_utility.h"
#include "ui/core/base/user_storage.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

// The text is the queue's identifier and becomes one path component of a registry key, so the
// check has to accept what the formatter can produce and refuse text that could reach another key.
TEST(RestrictedUserGuid, TextFormAndItsCheck) {
  // Data1 has a leading zero byte and every Data4 byte is different, so both missing padding and
  // byte order show in the result.
  const GUID guid = {0x00AB12CD, 0x0001, 0x2345, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
  // Data1 prints without padding, so 0x00AB12CD gives ab12cd. Data4 is read as little-endian
  // 16-bit words: the bytes 01 02 become 0201, and 03 04 05 06 07 08 become 0403, 0605 and 0807.
  EXPECT_EQ(FormatRestrictedUserGuid(guid), u"ab12cd-0001-2345-0201-040306050807");
  EXPECT_EQ(FormatRestrictedUserGuid(GUID{}), u"0-0000-0000-0000-000000000000");
  struct Case {
    const char16_t* text;
    bool ok;
  };
  // The first group may hold one to eight digits because it is unpadded, while the other groups
  // have fixed lengths. Upper case, braces, a ninth leading digit, a missing last digit and a
  // trailing sub key are all refused.
  const Case cases[] = {
      {u"ab12cd-0001-2345-0201-040306050807", true}, {u"0-0000-0000-0000-000000000000", true},
      {u"12345678-abcd-ef01-2345-6789abcdef01", true}, {u"", false},
      {u"..\\x", false},                               {u"AB12CD-0001-2345-0201-040306050807", false},
      {u"123456789-0001-2345-0201-040306050807", false}, {u"ab12cd-0001-2345-0201-04030605080", false},
      {u"ab12cd-0001-2345-0201-040306050807\\Sub", false}, {u"{ab12cd-0001-2345-0201-040306050807}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRestrictedUserGuidText(c.text), c.ok) << std::u16string(c.text).size();
  EXPECT_TRUE(IsWellFormedSidText(u"S-1-5-21-1004336348-1177238915-682003330-512"));
  EXPECT_TRUE(IsWellFormedSidText(u"S-1-5-18"));
  // An empty or signed sub-authority, a trailing space or a path behind the SID must fail, because
  // an accepted text is used as a key name below HKEY_USERS.
  for (const char16_t* bad : {u"", u"S-1-", u"S-1-5-", u"S-1-5--1", u"X-1-5-18", u"S-1-5-18\\Software",
                              u"S-1-5-18 ", u"..", u".DEFAULT"})
    EXPECT_FALSE(IsWellFormedSidText(bad)) << std::u16string(bad).size();
}

// Each test gets a new fixture object, with its own queue named Shared and an open handle to it.
// The root member is constructed before SetUp and destroyed after TearDown, so it outlives the
// printer handle.
struct Storage : ::testing::Test {
  void SetUp() override {
    platform::DriverPackage package;
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Shared", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    // Full access is requested because the tests write printer data through this handle as well as
    // read it.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Shared", &printer, &defaults));
  }
  void TearDown() override { ClosePrinter(printer); }
  // The result of the read is dropped, so a failure is visible only in the returned text. Check
  // that text with IsRestrictedUserGuidText where the difference matters.
  std::u16string Guid() {
    std::u16string guid;
    ReadRestrictedUserGuid(printer, guid);
    return guid;
  }
  // Any failure to open counts as absent, not just a missing key.
  static bool KeyExists(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // RegCreateKeyExW also creates the missing parents, so one call builds a whole branch. The
  // function returns void because ASSERT_EQ needs that, and a failed assertion leaves this helper
  // but not the calling test.
  static void MakeKey(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    // The value makes the last key non-empty, so removing it has to cope with values as well as
    // sub keys.
    RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
    RegCloseKey(key);
  }
  tovtest::TempRoot root;
  HANDLE printer = nullptr;
};

TEST_F(Storage, IdentifierIsMadeOnceAndKept) {
  EXPECT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Shared"));
  const std::u16string first = Guid();
  EXPECT_TRUE(IsRestrictedUserGuidText(first));
  DWORD type = 0, needed = 0;
  BYTE buffer[520];
  ASSERT_EQ(GetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &type, buffer, 520, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_SZ));
  // The stored size counts two code units beyond the text, one more than a single terminator
  // needs. A 36-character identifier therefore takes (36 + 2) * 2 = 76 bytes.
  EXPECT_EQ(needed, DWORD((first.size() + 2) * 2));
  // True means that this call made the identifier. False covers both a queue that already has one
  // and, further down, a queue that cannot be found, so it is not an error signal by itself.
  EXPECT_FALSE(CJXUtility::EnsureRestrictedUserGuid(u"Shared"));
  EXPECT_EQ(Guid(), first);
  EXPECT_FALSE(CJXUtility::EnsureRestrictedUserGuid(u"No such queue"));
}

TEST_F(Storage, RestrictedWritesGoToTheUsersOwnStore) {
  const DWORD value = 42;
  const BYTE* data = reinterpret_cast<const BYTE*>(&value);
  // Without an identifier a restricted write fails instead of falling back.
  EXPECT_FALSE(CJXUtility::WritePrinterSetting(printer, true, u"JXPresetRoot", u"Pool", data, 4, REG_DWORD));
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Shared"));
  // The identifier ties the current user's store to this queue, and a sub key passed to the write
  // becomes a key below it.
  const std::u16string store = u"Software\\Morvane-Tessaly\\" + Guid();
  EXPECT_TRUE(CJXUtility::WritePrinterSetting(printer, true, u"JXPresetRoot", u"Pool", data, 4, REG_DWORD));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (store + u"\\JXPresetRoot").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD read = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Pool", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(read, 42u);
  RegCloseKey(key);
  DWORD needed = 0;
  // The same key and value name are asked of the queue, which shows that the restricted write went
  // to the user's store alone.
  EXPECT_NE(GetPrinterDataExW(printer, u"JXPresetRoot", u"Pool", &type, reinterpret_cast<BYTE*>(&read), 4, &needed),
            DWORD(ERROR_SUCCESS))
      << "printer data untouched";
  // Not restricted: printer data, with and without a sub key.
  EXPECT_TRUE(CJXUtility::WritePrinterSetting(printer, false, u"JXPresetRoot", u"Pool", data, 4, REG_DWORD));
  // A null sub key puts the value where GetPrinterDataW, which takes no key name, can find it.
  EXPECT_TRUE(CJXUtility::WritePrinterSetting(printer, false, nullptr, u"Top", data, 4, REG_DWORD));
  EXPECT_EQ(GetPrinterDataW(printer, u"Top", &type, reinterpret_cast<BYTE*>(&read), 4, &needed), DWORD(ERROR_SUCCESS));
  // Deleting the user's value, then a value that is not there.
  EXPECT_TRUE(CJXUtility::DeleteRestrictedUserValue(printer, u"JXPresetRoot", u"Pool"));
  // The second deletion reports false because the first one already removed the value.
  EXPECT_FALSE(CJXUtility::DeleteRestrictedUserValue(printer, u"JXPresetRoot", u"Pool"));
  EXPECT_FALSE(CJXUtility::DeleteRestrictedUserValue(printer, nullptr, nullptr));
}

TEST_F(Storage, AnOddIdentifierNamesNoStore) {
  // A value that is not an identifier would otherwise write or delete
  // elsewhere in the user's vendor tree.
  const std::u16string odd = u"..\\..\\Other";
  // The value is set directly, past EnsureRestrictedUserGuid, which makes only well-formed ones.
  // The size includes the terminator: 11 characters give 11 * 2 + 2 = 24 bytes.
  ASSERT_EQ(SetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(odd.c_str())), DWORD(odd.size() * 2 + 2)),
            DWORD(ERROR_SUCCESS));
  const DWORD value = 1;
  EXPECT_FALSE(CJXUtility::WritePrinterSetting(printer, true, nullptr, u"x", reinterpret_cast<const BYTE*>(&value), 4,
                                               REG_DWORD));
  EXPECT_FALSE(CJXUtility::DeleteRestrictedUserValue(printer, nullptr, u"x"));
}

TEST_F(Storage, RegistryTreesAreRemovedWhole) {
  // The branches give three levels below the top and siblings on two of them. Registry keys with
  // sub keys cannot be removed by a plain key deletion, so the removal has to work from the leaves
  // upwards.
  MakeKey(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B\\C");
  MakeKey(HKEY_CURRENT_USER, u"Software\\Tree\\A\\D");
  MakeKey(HKEY_CURRENT_USER, u"Software\\Tree\\E");
  MakeKey(HKEY_CURRENT_USER, u"Software\\Keep");
  CJXUtility::DeleteRegistryTree(HKEY_CURRENT_USER, u"Software\\Tree");
  // Checking the top key is enough, since no key can exist below a missing parent.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Tree"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Keep"));
  CJXUtility::DeleteRegistryTree(HKEY_CURRENT_USER, u"Software\\Missing");  // nothing happens
}

TEST_F(Storage, CleanupRemovesTheListedUsersStoresOnly) {
  ASSERT_TRUE(CJXUtility::EnsureRestrictedUserGuid(u"Shared"));
  const std::u16string guid = Guid();
  const std::u16string tail = u"\\Software\\Morvane-Tessaly\\" + guid;
  const std::u16string alice = u"S-1-5-21-100-200-300-1001", bob = u"S-1-5-21-100-200-300-1002";
  // One store has a sub key and the other has none, so both shapes are removed by the same call.
  MakeKey(HKEY_USERS, alice + tail + u"\\JXPresetRoot");
  MakeKey(HKEY_USERS, bob + tail);
  MakeKey(HKEY_USERS, bob + u"\\Software\\Morvane-Tessaly\\Other");
  std::u16string folder;
  ASSERT_TRUE(GetSharedDocumentsFolder(folder));
  // Writing a profile string can create the file but not its folder, so the folder has to come
  // first.
  ASSERT_TRUE(CreateSharedFolder(folder));
  const std::u16string file = folder + u"\\UserSid.ini";
  // The section is the queue's identifier and each entry name in it is the SID of a user who has a
  // store. The cleanup gets from the identifier to the users' hives through this list.
  ASSERT_TRUE(WritePrivateProfileStringW(guid.c_str(), alice.c_str(), u"1", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(guid.c_str(), bob.c_str(), u"1", file.c_str()));
  // A forged line that would reach another tree is passed over.
  ASSERT_TRUE(WritePrivateProfileStringW(guid.c_str(), (bob + u"\\Software").c_str(), u"1", file.c_str()));
  CJXUtility::CleanupUserSettings(guid.c_str());
  EXPECT_FALSE(KeyExists(HKEY_USERS, alice + tail));
  EXPECT_FALSE(KeyExists(HKEY_USERS, bob + tail));
  // This key shares its parent with a removed store, so the cleanup must stop at the identifier's
  // own key.
  EXPECT_TRUE(KeyExists(HKEY_USERS, bob + u"\\Software\\Morvane-Tessaly\\Other"));
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "the last section took the file";
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
  // An identifier that is not one touches nothing.
  MakeKey(HKEY_USERS, alice + u"\\Software\\Morvane-Tessaly\\Keep");
  CJXUtility::CleanupUserSettings(u"");
  CJXUtility::CleanupUserSettings(u"..");
  EXPECT_TRUE(KeyExists(HKEY_USERS, alice + u"\\Software\\Morvane-Tessaly\\Keep"));
}

TEST_F(Storage, InstallDateConfigFileAndUniqueNames) {
  EXPECT_TRUE(CJXUtility::WriteInstallDate(u"Shared"));
  char16_t text[64] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer, u"InstallDate", &type, reinterpret_cast<BYTE*>(text), sizeof text, &needed),
            DWORD(ERROR_SUCCESS));
  const std::u16string date(text);
  ASSERT_EQ(date.size(), 19u);  // "12/15/2026:13:05:09"
  // The size includes the terminator: 19 characters and one zero make 20 code units, or 40 bytes.
  EXPECT_EQ(needed, DWORD(20 * 2));
  for (size_t i : {2u, 5u}) EXPECT_EQ(date[i], u'/');
  for (size_t i : {10u, 13u, 16u}) EXPECT_EQ(date[i], u':');
  EXPECT_FALSE(CJXUtility::WriteInstallDate(u"No such queue"));

  const BYTE path[] = "C:\\cfg\\JXabc.cfg";
  // The path is narrow text stored as raw bytes, and subtracting one leaves the terminating zero
  // out.
  EXPECT_TRUE(CJXUtility::WriteConfigFileValue(u"SYSTEM\\Printers\\Shared", path, sizeof path - 1));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Printers\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE back[64] = {};
  DWORD size = sizeof back;
  EXPECT_EQ(RegQueryValueExW(key, u"ConfigFile", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  // The string is built from the returned size, so a stored terminator would make the comparison
  // fail.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size), "C:\\cfg\\JXabc.cfg");
  RegCloseKey(key);

  char16_t a[277] = {}, b[277] = {};
  EXPECT_EQ(CJXUtility::MakeUniqueFileName(a), 0);
  // Zero is the success result here, and two calls in direct succession must still give different
  // names.
  EXPECT_EQ(CJXUtility::MakeUniqueFileName(b), 0);
  const std::u16string first(a), second(b);
  EXPECT_EQ(first.substr(0, 2), u"JX");
  EXPECT_EQ(second.substr(0, 2), u"JX");
  EXPECT_NE(first, second);
  // Ten digits and the 22 letters a to v make 32 symbols, so the part after the prefix is
  // restricted to lower-case base-32 digits.
  for (char16_t c : first.substr(2)) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'v'));
}

}  // namespace
