// The job-end usage report: the five calls and their values in order, the
// defaults, and the serial-number sources.
#include <gtest/gtest.h>

#include <string>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "render/job/usage_report.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

class UsageReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Driver(u"TOV Test Driver").Gpd(u"tov.gpd")));
    printer_ = queue_.printer();
  }
  static void Register() {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"Software\\Classes\\CLSID\\{877A5D52-5F6F-4175-907D-A6AC4E8F1171}\\InprocServer32", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    std::u16string v = u"tovusage.dll";
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  static std::u16string Calls() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\UsageReport", 0, KEY_READ, &k) != ERROR_SUCCESS)
      return u"";
    char16_t buffer[2048] = {};
    DWORD size = sizeof(buffer) - 2, type = 0;
    RegQueryValueExW(k, u"Calls", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(k);
    return buffer;
  }
  static void ClearCalls() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\UsageReport"); }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;  // the queue's handle, owned by `queue_`
};

TEST_F(UsageReportTest, NoServerNothingSent) {
  COlven report;
  EXPECT_FALSE(report.Initialize());
  EXPECT_TRUE(report.Send());
  ReportJobUsage(printer_, u"App", u"", 1, 1);
  EXPECT_EQ(Calls(), u"");
}

TEST_F(UsageReportTest, CallsInOrderWithDefaultsAndValues) {
  Register();
  // Unreadable model, a serial module that is not in the driver directory.
  ReportJobUsage(printer_, u"", u"tovserialx_GetSerial", 2, 3);
  EXPECT_EQ(Calls(), u"7:0:9999999999#UnknownModel|10:2:UnknownAppName|11:1:6|9|8");

  ClearCalls();
  std::u16string model = u"Laser 500";
  ASSERT_EQ(SetPrinterDataW(printer_, u"Model", REG_SZ, reinterpret_cast<LPBYTE>(model.data()),
                            DWORD((model.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  // No serial module: the device is asked, but this driver has no status
  // components, so the serial number stays empty.
  ReportJobUsage(printer_, u"Writer", u"", 1, 4);
  EXPECT_EQ(Calls(), u"7:0:9999999999#Laser 500|10:2:Writer|11:1:4|9|8");

  COlven report;
  report.SetSerialNumber(CVorlaString(u"CN1"));
  report.SetModel(CVorlaString(u""));
  EXPECT_EQ(report.serialNumber().wide(), u"CN1");
  EXPECT_EQ(report.model().wide(), u"UnknownModel");
}

TEST_F(UsageReportTest, SerialModuleNamesStayInTheDriverDirectory) {
  for (const char16_t* option : {u"..\\tovusage_DllCanUnloadNow", u"sub/tovusage_DllCanUnloadNow",
                                 u"C:tovusage_DllCanUnloadNow", u"tovusage", u"_x", u"tovusage_NoSuchExport"}) {
    EXPECT_EQ(GetDeviceSerialNumber(option, printer_).wide(), u"");
  }
  // The module gets the port name, or the web-server address when the queue
  // has a usable one.
  EXPECT_EQ(GetDeviceSerialNumber(u"tovserial.dll_GetSerialNumber", printer_).wide(), u"SN-FILE:");
  std::u16string ews = u"10.0.0.5,0";
  ASSERT_EQ(SetPrinterDataW(printer_, u"JXEWSIPAddress", REG_SZ, reinterpret_cast<LPBYTE>(ews.data()),
                            DWORD((ews.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(GetDeviceSerialNumber(u"tovserial.dll_GetSerialNumber", printer_).wide(), u"SN-10.0.0.5E");
}

}  // namespace
