/*
 * Checks that loading the list by queue name takes the restricted-user GUID from the queue's
 * printer data, builds a key path under HKEY_CURRENT_USER from it and collects the names of that
 * key's subkeys. The tests first install a queue in a temporary root and then load the list. They
 * close the thread's store connection while that root still exists.
 */
#include "foundation/user_bcm_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace user_bcm_list_test {

namespace {

void InstallQueue(const std::u16string* guid) {
  platform::DriverPackage package;
  package.name = u"Bcm Driver";
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(package).Queue(u"Colour").NotOpened()));
  // A null guid leaves the queue without the value, which the table below treats as a case of its
  // own.
  if (!guid) return;
  HANDLE printer = queue.Open();
  ASSERT_TRUE(printer);
  // The byte count includes the closing NUL: a 38-character GUID takes 78 bytes.
  ASSERT_EQ(SetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(guid->c_str())),
                              DWORD((guid->size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(printer);
}

void CreateUserKey(const std::u16string& path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace

TEST(UserBcmKeyList, ListsTheSubkeysInEnumerationOrder) {
  tovtest::TempRoot root;
  const std::u16string guid = u"{6F1C2A3B-0000-4D5E-8F90-1234567890AB}";
  InstallQueue(&guid);
  const std::u16string bcm = u"Software\\Morvane-Tessaly\\" + guid + u"\\BCM";
  for (const char16_t* n : {u"Vivid", u"Office", u"Photo"}) CreateUserKey(bcm + u"\\" + n);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, bcm.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<std::u16string> expected;
  for (DWORD i = 0;; ++i) {
    char16_t name[256];
    // RegEnumKeyExW replaces the size with the name's length, so it is set anew on each pass.
    DWORD size = 256;
    if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    expected.emplace_back(name);
  }
  RegCloseKey(key);
  ASSERT_EQ(expected.size(), 3u);

  UserBcmKeyList list;
  ASSERT_EQ(list.Load(u"Colour"), 1);
  EXPECT_EQ(list.keyPath(), bcm);
  ASSERT_EQ(list.count(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::u16string(list.name(i)), expected[i]);
  list.Clear();
  EXPECT_EQ(list.count(), 0u);
  platform::store::CloseThreadConnection();
}

TEST(UserBcmKeyList, MissingOrOverlongGuids) {
  // The prefix "Software\Morvane-Tessaly\" has 25 characters and "\BCM" has 4. A GUID of 226
  // characters therefore gives 255, while 230 gives 259 and Load returns 0.
  struct Case {
    bool hasGuid;
    size_t guidChars;
    int result;
    const char16_t* path;  // null: not checked
  } cases[] = {
      {false, 0, 1, u"\\BCM"},
      {true, 240, 1, u"\\BCM"},  // too long to be appended
      {true, 230, 0, nullptr},   // appended, but the path does not fit
      {true, 226, 1, nullptr},   // the longest that fits
  };
  for (const Case& c : cases) {
    tovtest::TempRoot root;
    std::u16string guid(c.guidChars, u'A');
    InstallQueue(c.hasGuid ? &guid : nullptr);
    UserBcmKeyList list;
    EXPECT_EQ(list.Load(u"Colour"), c.result) << c.guidChars;
    EXPECT_EQ(list.count(), 0u);
    if (c.path) {
      EXPECT_EQ(list.keyPath(), c.path);
    } else if (c.result) {
      EXPECT_EQ(list.keyPath().size(), 255u);
    }
    platform::store::CloseThreadConnection();
  }
  UserBcmKeyList none;
  // An unknown queue also returns 1, so callers must look at the count.
  EXPECT_EQ(none.Load(u"NoSuchQueue"), 1);
  EXPECT_EQ(none.count(), 0u);
}

}  // namespace user_bcm_list_test
