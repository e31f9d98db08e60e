/*
 * Tests the per-user registry key of a printer queue, the settings store built on it and the
 * helpers that read or delete printer data. MakeQueue sets up the driver, port and queue inside
 * the test's temporary root, so the root must be created first. The queue's GUID decides whether a
 * user key can exist, and its port decides whether that key outlives a reboot. The printer handle
 * is passed to the code under test and closed by the test itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/user_printer_settings.h"
#include "platform/registry_admin.h"
#include "platform/spooler_admin.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

constexpr const char16_t* kGuid = u"{5B0F2C1E-7A41-4D2B-9E11-0C3A5F6D7E81}";
constexpr const char16_t* kUserKey = u"Software\\Morvane-Tessaly\\{5B0F2C1E-7A41-4D2B-9E11-0C3A5F6D7E81}";

// A queue of the driver on the given port, opened; with the restricted-user GUID when asked.
HANDLE MakeQueue(const char16_t* port, bool withGuid) {
  platform::DriverPackage package;
  if (platform::InstallDriverPackage(package) != ERROR_SUCCESS) return nullptr;
  // FILE: needs no setup, while any other port is registered here before the queue that prints to
  // it.
  if (std::u16string(port) != u"FILE:") {
    // Terminal-server ports belong to a monitor of their own.
    MONITOR_INFO_2W m{const_cast<LPWSTR>(u"TS Port Monitor"), nullptr, const_cast<LPWSTR>(u"tsmon.dll")};
    AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&m));
    if (platform::AddLocalPort(port, u"TS Port Monitor") != ERROR_SUCCESS) return nullptr;
  }
  if (platform::AddQueue(u"Office", package.name, port) != ERROR_SUCCESS) return nullptr;
  HANDLE printer = nullptr;
  // Writing printer data needs administer rights on the handle, which a default open would not ask
  // for.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(u"Office", &printer, &defaults)) return nullptr;
  if (withGuid) {
    std::u16string g(kGuid);
    SetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, REG_SZ,
                      reinterpret_cast<BYTE*>(g.data()), DWORD((g.size() + 1) * 2));
  }
  return printer;
}

bool KeyExists(const std::u16string& path) {
  // Any failure to open counts as absent, not just a missing key.
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

}  // namespace

TEST(UserPrinterKey, QueueWithoutGuidHasNoKeyAndAnEmptyStore) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(u"FILE:", false);
  ASSERT_NE(printer, nullptr);
  // The odd starting value proves that a failing call still writes the disposition, setting it to
  // 0.
  DWORD disposition = 7;
  EXPECT_EQ(OpenUserPrinterKey(printer, true, &disposition, nullptr), nullptr);
  EXPECT_EQ(disposition, 0u);
  EXPECT_EQ(OpenUserPrinterKey(nullptr, true, &disposition, nullptr), nullptr);

  // Without a GUID the store can still be constructed, but it has no wrapper, and its reads,
  // writes and deletions return false instead of failing harder.
  CurrentUserPrinterSettings store(printer);
  EXPECT_EQ(store.wrapper(), nullptr);
  std::u16string text;
  DWORD value = 0;
  EXPECT_FALSE(store.WriteString(u"A", u"x"));
  EXPECT_FALSE(store.WriteDword(u"B", 1));
  EXPECT_FALSE(store.ReadString(u"A", text));
  EXPECT_FALSE(store.ReadDword(u"B", value));
  EXPECT_FALSE(store.DeleteValue(u"A"));
  ClosePrinter(printer);
}

TEST(UserPrinterKey, OpenOnlyNeedsAnExistingKeyCreateReportsDisposition) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(u"FILE:", true);
  ASSERT_NE(printer, nullptr);
  DWORD disposition = 0;
  // With create set to false a missing key stays missing: the result is null and the disposition
  // 0.
  EXPECT_EQ(OpenUserPrinterKey(printer, false, &disposition, nullptr), nullptr);
  EXPECT_EQ(disposition, 0u);

  // Creating the subkey also creates the GUID key above it, which the check after the reboot
  // relies on. The disposition describes the subkey.
  HKEY key = OpenUserPrinterKey(printer, true, &disposition, u"JXCUSTOMForms");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(std::u16string(kUserKey) + u"\\JXCUSTOMForms"));

  key = OpenUserPrinterKey(printer, false, &disposition, u"JXCUSTOMForms");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  // Asking for creation when the key exists opens it and reports it as existing, so the
  // disposition tells a first use from a later one.
  key = OpenUserPrinterKey(printer, true, &disposition, u"JXCUSTOMForms");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  // On an ordinary port the key survives the user's log-off.
  platform::RebootSystemRoot();
  EXPECT_TRUE(KeyExists(kUserKey));
  ClosePrinter(printer);
}

TEST(UserPrinterKey, TerminalServerQueueKeyIsVolatileVendorRootStays) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(u"TS001", true);
  ASSERT_NE(printer, nullptr);
  DWORD disposition = 0;
  HKEY key = OpenUserPrinterKey(printer, true, &disposition, nullptr);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(kUserKey));
  // A volatile key lives in memory and is lost at reboot. The vendor key above it must be created
  // as non-volatile, or it would vanish too.
  platform::RebootSystemRoot();
  EXPECT_FALSE(KeyExists(kUserKey));
  EXPECT_TRUE(KeyExists(u"Software\\Morvane-Tessaly"));
  ClosePrinter(printer);
}

TEST(CurrentUserPrinterSettings, StoreRoundTripsAndKeepsTypes) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(u"FILE:", true);
  ASSERT_NE(printer, nullptr);
  {
    // This store ends with the inner scope, so the values checked afterwards come from the
    // registry through a second store, whose created() is false.
    CurrentUserPrinterSettings store(printer);
    ASSERT_NE(store.wrapper(), nullptr);
    EXPECT_TRUE(store.wrapper()->created());
    EXPECT_EQ(store.wrapper()->accessMode(), 2u);
    EXPECT_TRUE(store.WriteString(u"Duplex", u"LongEdge"));
    EXPECT_TRUE(store.WriteDword(u"Copies", 3));
  }
  CurrentUserPrinterSettings store(printer);
  ASSERT_NE(store.wrapper(), nullptr);
  EXPECT_FALSE(store.wrapper()->created());
  std::u16string text;
  DWORD value = 0;
  EXPECT_TRUE(store.ReadString(u"Duplex", text));
  EXPECT_EQ(text, u"LongEdge");
  EXPECT_TRUE(store.ReadDword(u"Copies", value));
  EXPECT_EQ(value, 3u);
  // The stored type has to match the reader: text is not parsed as a number, and a number is not
  // formatted as text.
  EXPECT_FALSE(store.ReadDword(u"Duplex", value));  // REG_SZ is not a number
  EXPECT_FALSE(store.ReadString(u"Copies", text));
  EXPECT_TRUE(store.DeleteValue(u"Copies"));
  // Deleting twice fails the second time, and the wrapper keeps the reason in lastError().
  EXPECT_FALSE(store.DeleteValue(u"Copies"));
  EXPECT_EQ(store.wrapper()->lastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(store.ReadDword(u"Copies", value));

  // A big-endian value is handed out as stored.
  HKEY k = store.wrapper()->key();
  const BYTE be[4] = {0x01, 0x02, 0x03, 0x04};
  ASSERT_EQ(RegSetValueExW(k, u"Be", 0, REG_DWORD_BIG_ENDIAN, be, 4), ERROR_SUCCESS);
  EXPECT_TRUE(store.ReadDword(u"Be", value));
  // The four bytes are read in the machine's little-endian order. Swapping them would have given
  // 0x01020304.
  EXPECT_EQ(value, 0x04030201u);
  ClosePrinter(printer);
}

TEST(PrinterDataHelpers, ResultCodesOfReadsAndDeletions) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(u"FILE:", false);
  ASSERT_NE(printer, nullptr);
  // EACStatus is stored as 3 and QuessaPrinter as 0, so the second check shows that a value which
  // is present but zero counts as false.
  DWORD v = 3;
  SetPrinterDataW(printer, u"EACStatus", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  v = 0;
  SetPrinterDataW(printer, u"QuessaPrinter", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  EXPECT_TRUE(IsEacStatusThree(printer));
  EXPECT_FALSE(IsEacStatusThree(nullptr));
  EXPECT_FALSE(IsQuessaPrinter(printer));
  DWORD pdl = 0;
  EXPECT_EQ(ReadPdlTypePrinterData(printer, &pdl), DWORD(ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(DeletePrinterDataValue(printer, u"Missing"), DWORD(ERROR_FILE_NOT_FOUND));
  // A null handle or null name gives ERROR_INVALID_DATA, which callers can tell from a value that
  // is not there.
  EXPECT_EQ(DeletePrinterDataValue(nullptr, u"EACStatus"), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(DeletePrinterDataValue(printer, nullptr), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(DeletePrinterDataValue(printer, u"EACStatus"), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(IsEacStatusThree(printer));

  std::u16string longText(100, u'x');  // more than the 32-byte probe
  // 100 characters and the NUL make 101 * 2 = 202 bytes, so the string cannot be returned whole by
  // the first probe.
  SetPrinterDataExW(printer, u"K", u"Long", REG_SZ, reinterpret_cast<BYTE*>(longText.data()), 202);
  std::u16string text;
  EXPECT_TRUE(GetPrinterDataExString(printer, u"K", u"Long", text));
  EXPECT_EQ(text, longText);
  // An empty key name is refused even though the value name exists under another key.
  EXPECT_FALSE(GetPrinterDataExString(printer, u"", u"Long", text));
  EXPECT_EQ(DeletePrinterDataExValue(printer, u"K", u"Long"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(DeletePrinterDataExValue(printer, u"K", u"Long"), DWORD(ERROR_FILE_NOT_FOUND));
  ClosePrinter(printer);
}

TEST(PrinterDataHelpers, FullAutoConfigurationRule) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(u"FILE:", false);
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(IsFullAutoConfigAllowed(printer));  // nothing stored
  EXPECT_TRUE(IsFullAutoConfigAllowed(nullptr));
  // The match is exact: "Disabled" forbids full configuration, but "disabled" is an unrecognised
  // text and leaves it allowed, as a missing value does.
  struct Case {
    const char16_t* value;
    bool allowed;
  } cases[] = {{u"Disabled", false},
               {u"ENABLED_LIMITED_FEATURES_FROM_DEVICE", false},
               {u"disabled", true},
               {u"Enabled", true}};
  for (const Case& c : cases) {
    std::u16string t(c.value);
    SetPrinterDataExW(printer, u"DMCDriverData\\Physical", u"PRINT_AUTO_CONFIG", REG_SZ,
                      reinterpret_cast<BYTE*>(t.data()), DWORD((t.size() + 1) * 2));
    EXPECT_EQ(IsFullAutoConfigAllowed(printer), c.allowed) << std::string(t.begin(), t.end());
  }
  ClosePrinter(printer);
}

TEST(PrinterDataHelpers, MakerModelNames) {
  // Case matters in part: "JX Omnira" and "jx omnira" match but the mixed "Jx Omnira" does not,
  // and "corrano" fails where "Corrano" passes. "JXS" shows that starting with JX is not enough.
  struct Case {
    const char16_t* name;
    bool maker;
  } cases[] = {{u"JX Omnira 4200", true},  {u"jx omnira", true},       {u"Jx Omnira", false},
               {u"MORVANE-TESSALY M1", true}, {u"Corrano C300", true}, {u"corrano c300", false},
               {u"KESTRIN k9", true},        {u"ARVELLE P5120 PCL", true}, {u"Other 4200", false},
               {u"JXS", false}};
  for (const Case& c : cases) EXPECT_EQ(IsMakerModelName(c.name), c.maker);
  EXPECT_FALSE(IsMakerModelName(nullptr));
}
