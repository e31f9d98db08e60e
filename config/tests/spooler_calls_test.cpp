// The spooler, winspool and GDI stand-ins call tovcfg where Windows calls a
// driver's configuration module, and keep it loaded for the process.
#include <dlfcn.h>

#include "config_test_support.h"
#include "win32/gdi.h"

namespace {

using cfgtest::ConfigTest;

// "real <export> <arguments>" -> "<export> <event or level>"
std::vector<std::string> Calls(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (auto& l : lines) {
    std::istringstream in(l);
    std::string who, name, first, second;
    in >> who >> name >> first >> second;
    // DrvPrinterEvent's event follows the printer's name.
    out.push_back(name + " " + (name == "DrvPrinterEvent" ? second : first));
  }
  return out;
}

TEST(SpoolerCalls, DriverAndQueueEventsReachTheRealModule) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  cfgtest::Switches s;
  s.Set("CFGTEST_LOG", root.path() + "/cfg.log");
  auto log = [&] {
    std::vector<std::string> lines;
    std::ifstream in(root.path() + "/cfg.log");
    for (std::string line; std::getline(in, line);)
      // The events only (AddPrinterW also asks for the queue's default DEVMODE).
      for (const char* event : {"real DrvPrinterEvent ", "real DrvDriverEvent ", "real DrvUpgradePrinter "})
        if (line.rfind(event, 0) == 0) lines.push_back(line);
    std::ofstream(root.path() + "/cfg.log", std::ios::trunc);
    return Calls(lines);
  };
  platform::DriverPackage package = cfgtest::Package(cfgtest::kDriver, "cfgtest.jxx");
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(log(), std::vector<std::string>{"DrvDriverEvent 1"});
  ASSERT_EQ(platform::AddQueue(u"Office", cfgtest::kDriver, u"FILE:"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Annex", cfgtest::kDriver, u"FILE:"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(log(), (std::vector<std::string>{"DrvPrinterEvent 3", "DrvPrinterEvent 3"}));
  // The same driver again is an update: each of its queues hears of it.
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(log(), (std::vector<std::string>{"DrvDriverEvent 1", "DrvUpgradePrinter 2", "DrvUpgradePrinter 2"}));
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"Annex", &h, &all));
  EXPECT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  EXPECT_EQ(log(), std::vector<std::string>{"DrvPrinterEvent 4"});

  // The module stays loaded between the calls, as winspool keeps it.
  std::string file = platform::FindModuleFile(u"tovcfg.dll");
  void* loaded = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded) dlclose(loaded);
}

class GdiCallsTest : public ConfigTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage p = cfgtest::Package(cfgtest::kDriver, "cfgtest.jxx");
    p.dataFile = u"cfgtest.gpd";
    p.sourceFiles.push_back(tovtest::DataFile("cfgtest.gpd"));
    return tovtest::QueueSetup().Package(p);
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& l : Log()) {
      std::istringstream in(l);
      std::string who, name, a, b, esc;
      in >> who >> name;
      if (who == "real") in >> a >> b >> esc;
      else in >> esc;
      out.push_back(who + " " + esc);
    }
    return out;
  }
};

TEST_F(GdiCallsTest, ADocumentsEventsPassThroughTovcfgWithTheMergedFilter) {
  // The real module asks only for STARTDOC; the merged list adds the events
  // the extension modules need, and no others.
  cfgtest::Switches s;
  s.Set("CFGTEST_FILTER", "5");
  HDC dc = CreateDCW(nullptr, queue_.name().c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = u"cfg";
  ASSERT_GT(StartDocW(dc, &doc), 0);
  StartPage(dc);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  std::vector<std::string> events = Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "real 14");
  auto count = [&](const std::string& e) { return std::count(events.begin(), events.end(), e); };
  for (const char* hooked : {"1", "5", "7", "8", "13"}) {
    SCOPED_TRACE(hooked);
    EXPECT_EQ(count(std::string("real ") + hooked), 1);
    EXPECT_EQ(count(std::string("cfgexta ") + hooked), 1);
  }
  EXPECT_EQ(count("real 2"), 1);     // asked for by the merge, not hooked here
  EXPECT_EQ(count("cfgexta 2"), 0);  // outside the spooler
  EXPECT_EQ(count("real 6"), 0);     // nobody asked for STARTPAGE
  EXPECT_EQ(count("real 10"), 0);
}

TEST_F(GdiCallsTest, ACancellingHookFailsTheDocumentsStart) {
  cfgtest::Switches s;
  s.Set("CFGTEST_cfgexta_JXDrvDocumentEvent", "-2");
  HDC dc = CreateDCW(nullptr, queue_.name().c_str(), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);  // CREATEDCPRE goes on
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = u"cfg";
  EXPECT_LE(StartDocW(dc, &doc), 0);
  DeleteDC(dc);
}

}  // namespace

namespace {

TEST(SpoolerCalls, DriverInstallSeedsTheDriverKeyFromThePackagesJxx) {
  tovtest::TempRoot root;
  const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  ASSERT_EQ(tovtest::RunShell(run + "driver install --from '" + TOV_DRIVERS_DIR + "' >/dev/null"), 0);
  const std::string key = "'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
                          "Version-3\\" + platform::ToUtf8(platform::kDefaultDriverName) + "'";
  EXPECT_EQ(tovtest::RunShell(run + "reg query " + key + " RealCfgDll | grep -q 'REG_SZ *unidrvui.dll'"), 0);
  EXPECT_EQ(tovtest::RunShell(run + "reg query " + key + " UIExtensionDll | grep -q 'REG_SZ *tovui.dll'"), 0);
}

}  // namespace

namespace {

// The package's demo job: the queue's settings now come from the UI core
// through tovcfg, and the watermark still finds the UI plug-in's area.
TEST(SpoolerCalls, TheDemoJobPrintsThroughTovcfgAndTheUiCore) {
  tovtest::TempRoot root;
  const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  for (const std::string& step : {"driver install --from '" + std::string(TOV_DRIVERS_DIR) + "'",
                                 std::string("printer add Demo --port FILE:"),
                                 std::string("print Demo --test-page --watermark Demo")})
    ASSERT_EQ(tovtest::RunShell(run + step + " >/dev/null"), 0) << step;
  EXPECT_EQ(tovtest::RunShell("head -c 9 '" + root.path() + "/ports/FILE_/1.prn' | grep -q '%-12345X'"), 0);
}

}  // namespace

namespace {

// The print-ticket provider needs only the real configuration module's name:
// a driver key without the UI extension's name, and no .jxx file to seed it
// from, still binds.
TEST(SpoolerCalls, TheTicketProviderBindsWithTheRealModulesNameAlone) {
  tovtest::TempRoot root;
  const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  ASSERT_EQ(tovtest::RunShell(run + "driver install --from '" + TOV_DRIVERS_DIR + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(run + "printer add Demo --port FILE: >/dev/null"), 0);
  const std::string key = "'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
                          "Version-3\\" + platform::ToUtf8(platform::kDefaultDriverName) + "'";
  ASSERT_EQ(tovtest::RunShell(run + "reg delete " + key + " UIExtensionDll >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell("find '" + root.path() + "' -iname '*.jxx' -delete"), 0);
  ASSERT_NE(tovtest::RunShell("find '" + root.path() + "' -iname '*.jxx' | grep -q ."), 0);
  const std::string caps = root.path() + "/caps.xml";
  EXPECT_EQ(tovtest::RunShell(run + "printer capabilities Demo > '" + caps + "'"), 0);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + caps + "'"), 0);
}

}  // namespace
