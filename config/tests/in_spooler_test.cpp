// tovcfg inside the spooler's process (the test binary passing for it
// through TOV_PROCESS_IMAGE; CTest runs these cases so once more).
#include "config_test_support.h"
#include "win32/registry.h"

namespace {

bool PassesForTheSpooler() {
  char16_t image[512] = {};
  DWORD n = GetModuleFileNameW(nullptr, image, 512);
  return platform::ToLower(std::u16string(image, n)).find(u"spoolsv.exe") != std::u16string::npos;
}

class InSpoolerTest : public cfgtest::ConfigTest {
 protected:
  void SetUp() override {
    if (!PassesForTheSpooler()) GTEST_SKIP() << "runs as the spooler's process only";
    cfgtest::ConfigTest::SetUp();
  }
};

TEST_F(InSpoolerTest, CreateDcPostIsHookedInTheSpooler) {
  auto fn = Export<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  PDEVMODEW returned = nullptr;
  fn(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof returned, &returned, 0, nullptr);
  EXPECT_EQ(LogOf("cfgexta JXDrvDocumentEvent").size(), 1u);
  EXPECT_EQ(LogOf("real DrvDocumentEvent").size(), 1u);
}

TEST_F(InSpoolerTest, TheSpoolerSeedsADriverKeyThatLacksTheModuleNames) {
  const std::u16string path =
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\Cfg Late Driver";
  platform::DriverPackage package = cfgtest::Package(u"Cfg Late Driver", "cfgtest.jxx");
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // The installer prepared the key (so initialisation does not seed it),
  // but left a module name out.
  DWORD one = 1;
  RegSetValueExW(key, u"QuesStdInstall", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  RegDeleteValueW(key, u"RealCfgDll");
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"RealCfgDll", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The queue's first record reads the key and fills it from the file.
  ClearLog();
  ASSERT_EQ(platform::AddQueue(u"Late", u"Cfg Late Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(LogOf("real DrvPrinterEvent").size(), 1u);
  EXPECT_EQ(RegQueryValueExW(key, u"RealCfgDll", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  RegCloseKey(key);
}

}  // namespace
