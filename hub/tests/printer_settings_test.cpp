// The queue settings writer: direct writes for an administrator, deferred
// values through the package's monitor for a user, and what the monitor
// admits.
#include <gtest/gtest.h>

#include "hub/printer_settings.h"
#include "hub/volatile_store.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace printer_settings_test {

class PrinterSettingsTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void TearDown() override { platform::SetCurrentUser(tovtest::kAdminUser); }

  // The queue's own value as an administrator reads it; -1 when absent.
  long long QueueDword(const char16_t* name) {
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed))
      return -1;
    return value;
  }
  bool QueueHas(const char16_t* name) {
    DWORD type = 0, needed = 0;
    const DWORD r = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    return r == ERROR_MORE_DATA || r == 0;
  }
  // A handle of the queue as the current user may open it.
  HANDLE OpenForUse() {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &defaults);
    return h;
  }
};

TEST_F(PrinterSettingsTest, AnAdministratorWritesDirectly) {
  PrinterSettings settings(printer_);
  EXPECT_FALSE(settings.deferred());
  EXPECT_EQ(settings.printerName(), u"Office");
  EXPECT_TRUE(settings.SetDword(u"QuesDisableDuplex", 1));
  EXPECT_EQ(QueueDword(u"QuesDisableDuplex"), 1);
  EXPECT_TRUE(settings.SetString(u"QuesTrayName1", u"Tray 1"));
  std::u16string text;
  EXPECT_TRUE(settings.GetString(u"QuesTrayName1", text));
  EXPECT_EQ(text, u"Tray 1");
  EXPECT_TRUE(settings.DeleteValue(u"QuesTrayName1"));
  EXPECT_FALSE(settings.DeleteValue(u"QuesTrayName1")) << "gone";
  EXPECT_FALSE(settings.FlushThroughMonitor()) << "nothing deferred";

  PrinterSettings none(nullptr);
  EXPECT_FALSE(none.deferred());
  EXPECT_FALSE(none.SetDword(u"QuesDisableDuplex", 1));
}

TEST_F(PrinterSettingsTest, AUsersValuesReachTheQueueOnlyWhenTheMonitorAccepts) {
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  platform::SetCurrentUser(tovtest::kGuestUser);
  HANDLE use = OpenForUse();
  ASSERT_NE(use, nullptr);
  {
    PrinterSettings settings(use);
    ASSERT_TRUE(settings.deferred());
    EXPECT_TRUE(settings.SetDword(u"QuesDisableJobRetention", 2));
    EXPECT_TRUE(settings.SetDword(u"QuesDisableJobRetention", 1));  // one entry, the last value
    EXPECT_TRUE(settings.SetString(u"PDL-PCLXL", u"2.1"));
    EXPECT_EQ(settings.GetDeferredValues().count(), 2u);
    DWORD value = 0;
    EXPECT_TRUE(settings.GetDword(u"QuesDisableJobRetention", &value));
    EXPECT_EQ(value, 1u) << "read before the flush";
    EXPECT_EQ(QueueDword(u"QuesDisableJobRetention"), -1) << "not written yet";
    EXPECT_FALSE(settings.DeleteValue(u"NoSuchValue"));
    ASSERT_TRUE(settings.FlushThroughMonitor());
    EXPECT_EQ(QueueDword(u"QuesDisableJobRetention"), 1);
    EXPECT_TRUE(QueueHas(u"PDL-PCLXL"));
    EXPECT_FALSE(settings.FlushThroughMonitor()) << "the list went with the flush";
  }
  {
    // A module name is an administrator's own write: the monitor refuses
    // it, the values it may write reach the queue all the same, and the
    // refused one stays for another try, named.
    PrinterSettings settings(use);
    EXPECT_TRUE(settings.SetString(u"JobDeliveryModule", u"C:\\Temp\\other.dll"));
    EXPECT_TRUE(settings.SetDword(u"BIDIPortNumber", 9100));
    EXPECT_TRUE(settings.SetString(u"PDL-PCL3", u"1.0"));
    EXPECT_FALSE(settings.FlushThroughMonitor());
    EXPECT_FALSE(QueueHas(u"JobDeliveryModule"));
    EXPECT_EQ(QueueDword(u"BIDIPortNumber"), 9100);
    EXPECT_TRUE(QueueHas(u"PDL-PCL3"));
    EXPECT_EQ(settings.refusedValues(), (std::vector<std::u16string>{u"PrinterDriverData\\JobDeliveryModule"}));
    ASSERT_EQ(settings.GetDeferredValues().count(), 1u);
    EXPECT_EQ(settings.GetDeferredValues().entries()[0]->name, u"JobDeliveryModule");
    settings.DiscardDeferredValues();
  }
  {
    // One value named both plainly and with its key is one value for the
    // monitor: what stays after a refusal is the refused value itself, not
    // the one next to it in the list.
    PrinterSettings settings(use);
    EXPECT_TRUE(settings.SetDword(u"BIDIPortNumber", 9101));
    EXPECT_TRUE(settings.SetDword(u"PrinterDriverData\\BIDIPortNumber", 9102));
    EXPECT_TRUE(settings.SetString(u"JobDeliveryModule", u"C:\\Temp\\other.dll"));
    EXPECT_TRUE(settings.SetString(u"PDL-PCL3", u"1.1"));
    EXPECT_FALSE(settings.FlushThroughMonitor());
    EXPECT_EQ(QueueDword(u"BIDIPortNumber"), 9102);
    EXPECT_EQ(settings.refusedValues(), (std::vector<std::u16string>{u"PrinterDriverData\\JobDeliveryModule"}));
    ASSERT_EQ(settings.GetDeferredValues().count(), 1u);
    EXPECT_EQ(settings.GetDeferredValues().entries()[0]->name, u"JobDeliveryModule");
    settings.DiscardDeferredValues();
  }
  ClosePrinter(use);
}

// Printer data of an odd size, or without its terminator (a user may write
// typed PDL values through the monitor), is read to its end and no further.
TEST_F(PrinterSettingsTest, AStringOfAnOddSizeIsReadToItsEnd) {
  HANDLE printer = OpenForUse();
  ASSERT_NE(printer, nullptr);
  struct Case {
    std::vector<BYTE> bytes;
    const char16_t* text;
  };
  const Case cases[] = {{{'A', 0, 'B', 0, 'C'}, u"AB"}, {{'A', 0, 'B'}, u"A"}, {{'A', 0, 'B', 0}, u"AB"},
                        {{'A', 0, 0, 0, 'B', 0}, u"A"}};
  for (const Case& c : cases) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &admin, &all));
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"PDL-PCL3"), REG_BINARY, const_cast<BYTE*>(c.bytes.data()),
                              DWORD(c.bytes.size())),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(admin);
    PrinterSettings settings(printer);
    std::u16string text;
    EXPECT_TRUE(settings.GetString(u"PDL-PCL3", text));
    EXPECT_EQ(text, c.text);
  }
  ClosePrinter(printer);
}

TEST(InstallState, WrittenOnlyForTheInstaller) {
  tovtest::TempRoot root;
  SetInstallStateMarker(3);
  EXPECT_EQ(GetVolatileValue(hub::kInstallState), 0u);
  ASSERT_TRUE(SetVolatileValue(hub::kExInstallReg, kInstallerMarker));
  SetInstallStateMarker(3);
  EXPECT_EQ(GetVolatileValue(hub::kInstallState), 3u);
}

}  // namespace printer_settings_test
