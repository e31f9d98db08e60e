// The volatile per-user store: its value names, its silent failures, and the
// values of an earlier process that had the same id.
#include <gtest/gtest.h>

#include "hub/volatile_store.h"
#include "platform/registry_admin.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace volatile_store_test {

class VolatileStore : public ::testing::Test {
 protected:
  tovtest::TempRoot root_;
};

TEST(VolatileNames, FollowTheProcessAndThePrinter) {
  struct Case {
    const char16_t* base;
    DWORD pid;
    const char16_t* printer;
    const char16_t* name;
  } cases[] = {
      {u"JXQuesUIOpen", 0x1A4, u"", u"JXQuesUIOpen1A4"},
      {u"JXQuesUIOpen", 0x10, u"", u"JXQuesUIOpen10"},
      {u"JXQuesPromptAtPrint", 0xBEEF, u"Office", u"Office-JXQuesPromptAtPrintBEEF"},
      {u"JXQuesDocPropId", 7, u"\\\\srv\\Hall-2", u"\\\\srv\\Hall-2-JXQuesDocPropId7"},
      {u"proxyGetDevMode", 0xFFFFFFFF, u"", u"proxyGetDevModeFFFFFFFF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hub::VolatileValueName(c.base, c.pid, c.printer), std::u16string(c.name)) << (int)c.pid;

  // Which names a process owns: its own ids only, behind a printer too.
  EXPECT_TRUE(hub::IsValueOfProcess(u"JXQuesUIOpen1A4", 0x1A4));
  EXPECT_TRUE(hub::IsValueOfProcess(u"Hall-2-JXQuesPromptAtPrint1A4", 0x1A4));
  EXPECT_FALSE(hub::IsValueOfProcess(u"JXQuesUIOpen11A4", 0x1A4));
  EXPECT_FALSE(hub::IsValueOfProcess(u"JXQuesUIOpen1A4", 0xA4));
  EXPECT_FALSE(hub::IsValueOfProcess(u"SomethingElse1A4", 0x1A4));
}

TEST_F(VolatileStore, SetGetTakeUnderTheProcessName) {
  EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 0u);  // nothing yet: 0, and no key made
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_READ, &key), ERROR_SUCCESS);

  ASSERT_TRUE(SetVolatileValue(hub::kQuesUIOpen, 1234));
  EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 1234u);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, type = 0, size = sizeof value;
  std::u16string name = hub::VolatileValueName(hub::kQuesUIOpen, GetCurrentProcessId());
  ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(value, 1234u);
  RegCloseKey(key);

  EXPECT_EQ(TakeVolatileValue(hub::kQuesUIOpen), 1234u);
  EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 0u);
  EXPECT_EQ(TakeVolatileValue(hub::kQuesUIOpen), 0u);  // absent: 0, nothing deleted
  EXPECT_FALSE(SetVolatileValue(nullptr, 1));
}

TEST_F(VolatileStore, PrinterValuesByNameOrHandleAndEmptyNames) {
  ASSERT_TRUE(SetPrinterVolatileValue(nullptr, u"Office", hub::kQuesPromptAtPrint, 5));
  EXPECT_EQ(GetPrinterVolatileValue(nullptr, u"Office", hub::kQuesPromptAtPrint), 5u);
  EXPECT_EQ(GetPrinterVolatileValue(nullptr, u"Hall", hub::kQuesPromptAtPrint), 0u);
  EXPECT_EQ(GetVolatileValue(hub::kQuesPromptAtPrint), 0u);
  // An empty printer name and no handle: the process's own value.
  ASSERT_TRUE(SetPrinterVolatileValue(nullptr, u"", hub::kQuesPromptAtPrint, 9));
  EXPECT_EQ(GetVolatileValue(hub::kQuesPromptAtPrint), 9u);
  EXPECT_EQ(TakePrinterVolatileValue(nullptr, u"Office", hub::kQuesPromptAtPrint), 5u);
  EXPECT_EQ(GetPrinterVolatileValue(nullptr, u"Office", hub::kQuesPromptAtPrint), 0u);
}

TEST_F(VolatileStore, LogoffRemovesEverything) {
  ASSERT_TRUE(SetVolatileValue(hub::kQuesCancelJob, 77));
  platform::RebootSystemRoot();
  EXPECT_EQ(GetVolatileValue(hub::kQuesCancelJob), 0u);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST_F(VolatileStore, AnEarlierProcessOfTheSameIdLeavesNothingBehind) {
  // What a process of this id that started at another time left: a pending
  // job deletion and a printer value, with its start.
  HKEY parent = nullptr, key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(parent);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD pid = GetCurrentProcessId();
  auto put = [&](const std::u16string& name, DWORD v) {
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  };
  const DWORD earlier = hub::CurrentProcessStartStamp() - 4242;
  put(hub::VolatileValueName(hub::kProcessStartBase, pid), earlier);
  put(hub::VolatileValueName(hub::kQuesCancelJob, pid), pid);
  put(hub::VolatileValueName(hub::kQuesChangePortPauseJob, pid, u"Office"), 12);
  // Another process's value stays.
  put(hub::VolatileValueName(hub::kQuesCancelJob, pid + 1), 3);
  RegCloseKey(key);

  EXPECT_EQ(GetVolatileValue(hub::kQuesCancelJob), 0u);
  EXPECT_EQ(GetPrinterVolatileValue(nullptr, u"Office", hub::kQuesChangePortPauseJob), 0u);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kVolatileStoreKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD v = 0, type = 0, size = sizeof v;
  EXPECT_NE(RegQueryValueExW(key, hub::VolatileValueName(hub::kQuesCancelJob, pid).c_str(), nullptr, &type,
                             reinterpret_cast<LPBYTE>(&v), &size),
            ERROR_SUCCESS);
  size = sizeof v;
  ASSERT_EQ(RegQueryValueExW(key, hub::VolatileValueName(hub::kQuesCancelJob, pid + 1).c_str(), nullptr, &type,
                             reinterpret_cast<LPBYTE>(&v), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);
  size = sizeof v;
  ASSERT_EQ(RegQueryValueExW(key, hub::VolatileValueName(hub::kProcessStartBase, pid).c_str(), nullptr, &type,
                             reinterpret_cast<LPBYTE>(&v), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, hub::CurrentProcessStartStamp());
  RegCloseKey(key);
  // This process's own values are kept from now on.
  ASSERT_TRUE(SetVolatileValue(hub::kQuesCancelJob, 8));
  EXPECT_EQ(GetVolatileValue(hub::kQuesCancelJob), 8u);
}

}  // namespace volatile_store_test
