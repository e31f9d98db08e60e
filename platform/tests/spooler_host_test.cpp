// tovhost installs the package into a fresh root and adds queues on a file
// port and a TCP port; the queues and their printer data are then visible to
// this process through the spooler calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/spooler.h"

namespace {

TEST(SpoolerHost, InstallsThePackageAndAddsQueues) {
  tovtest::TempRoot root;
  platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
  const std::string host = std::string(TOV_OUTPUT_DIR) + "/tovhost";
  const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + host + "' ";
  const std::string driver = platform::ToUtf8(platform::kDefaultDriverName);
  const std::string steps[] = {
      "driver install",
      "port add 'C:\\out\\office.prn'",
      "port add IP_127.0.0.1 --host 127.0.0.1 --port 9100",
      // Without --driver the queue takes the family's driver.
      "printer add Office --port 'C:\\out\\office.prn'",
      "printer add Network --driver '" + driver + "' --port IP_127.0.0.1",
      "printer data set Office PrinterDriverData QuessaPrinter dword 1",
  };
  for (const std::string& s : steps) ASSERT_EQ(tovtest::RunShell(run + s + " >/dev/null"), 0) << s;
  // Showing the queue's data through the host works too.
  EXPECT_EQ(tovtest::RunShell(run + "printer data get Office PrinterDriverData QuessaPrinter | grep -qx dword:1"), 0);

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Network", &h, nullptr));
  DWORD needed = 0;
  GetPrinterW(h, 5, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 5, buf.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_5W*>(buf.data())->pPortName), u"IP_127.0.0.1");
  ClosePrinter(h);
  ASSERT_TRUE(OpenPrinterW(u"Office", &h, nullptr));
  DWORD v = 0, type = 0;
  EXPECT_EQ(GetPrinterDataW(h, u"QuessaPrinter", &type, (LPBYTE)&v, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(buf.data())->pName), platform::kDefaultDriverName);
  EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(buf.data())->pDataFile),
            u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\tov.gpd");
  ClosePrinter(h);
  EXPECT_EQ(tovtest::RunShell("test -s '" + root.path() + "/drive_c/Windows/System32/spool/drivers/x64/3/tov.gpd'"),
            0);
}

}  // namespace
