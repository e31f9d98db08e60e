// Installing the package's print monitor against the platform's spooler:
// a first installation, an upgrade of an older implementation, equal
// versions, a candidate without a version, a restricted user, and the
// monitor's refusal to take a file from outside the driver folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hub/monitor_install.h"
#include "hub/printer_settings.h"
#include "hub/volatile_store.h"
#include "platform/module_version.h"
#include "platform/paths.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace monitor_install_test {

constexpr platform::VersionInfoText kV3001{u"TOVSIB34.DLL", u"Monitor", {3, 0, 0, 1}, {3, 0, 0, 1}, u"Maker", u"Driver", 2};
constexpr platform::VersionInfoText kV3002{u"TOVSIB34.DLL", u"Monitor", {3, 0, 0, 2}, {3, 0, 0, 2}, u"Maker", u"Driver", 2};
constexpr platform::VersionInfoText kV2009{u"TOVSIB34.DLL", u"Monitor", {2, 9, 9, 9}, {2, 9, 9, 9}, u"Maker", u"Driver", 2};

std::u16string DriverFolder() {
  char16_t folder[MAX_PATH + 1] = {};
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed);
  return std::u16string(folder) + u"\\3";
}

std::u16string SystemFolder() {
  char16_t folder[MAX_PATH + 1] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  return std::u16string(folder, n);
}

// A module file: some bytes, then (when given) its version block.
template <size_t N>
void WriteModule(const std::u16string& windowsPath, const platform::VersionInfoText* version, const char* body) {
  auto path = platform::MapWindowsPath(windowsPath);
  ASSERT_TRUE(path.has_value());
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
  std::ofstream f(*path, std::ios::binary);
  f << body;
  if (version) {
    f.write(platform::kVersionMarkerText, platform::kVersionMarkerSize);
    auto block = platform::MakeVersionBlock<N>(*version);
    f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
  }
}
#define WRITE_MODULE(path, v, body) WriteModule<platform::VersionBlockSize(v)>(path, &(v), body)

std::string Contents(const std::u16string& windowsPath) {
  auto path = platform::MapWindowsPath(windowsPath);
  std::ifstream f(*path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool MonitorInstalled() {
  DWORD needed = 0, count = 0;
  EnumMonitorsW(nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 16);
  if (!EnumMonitorsW(nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed, &count)) return false;
  auto* m = reinterpret_cast<MONITOR_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (std::u16string(m[i].pName) == kPrintMonitorName) return std::u16string(m[i].pDLLName) == kPrintMonitorModule;
  return false;
}

std::u16string PmValue() {
  char16_t value[64] = {};
  DWORD size = sizeof value, type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PrintMonitorKey(u"").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"";
  RegQueryValueExW(key, u"PM", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return type == REG_SZ && size == 26 ? std::u16string(value) : u"<bad>";
}

class MonitorInstall : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser).NoQueue(); }
  std::u16string Packaged() const { return DriverFolder() + u"\\TOVSIB34.DLL"; }
  std::u16string Installed() const { return SystemFolder() + u"\\TOVSIB34.DLL"; }
};

TEST_F(MonitorInstall, AFirstInstallationAddsTheMonitorAndNamesItsImplementation) {
  SetVolatileValue(hub::kExInstallReg, kInstallerMarker);
  EXPECT_EQ(InstallPrintMonitor(u"Any Driver"), 1);
  EXPECT_TRUE(MonitorInstalled());
  EXPECT_EQ(PmValue(), u"TOVSIB34.DLL");
  EXPECT_EQ(GetVolatileValue(hub::kInstallState), kInstallStateMonitorEnd);
}

TEST_F(MonitorInstall, AnInstalledCopyIsUpgradedOnlyByANewerPackagedOne) {
  struct Case {
    const platform::VersionInfoText* installed;
    const platform::VersionInfoText* packaged;  // null: the packaged file has no version
    int result;
    bool replaced;
  } cases[] = {
      {&kV3001, &kV3002, 1, true},    // 3.0.0.1 installed, 3.0.0.2 packaged: upgraded
      {&kV3002, &kV3002, 0, false},   // equal: nothing changes
      {&kV3002, &kV2009, 0, false},   // older packaged: kept
      {&kV3001, nullptr, 0, false},   // no version in the package: kept
  };
  for (const Case& c : cases) {
    if (!MonitorInstalled()) {
      ASSERT_EQ(InstallPrintMonitor(u"Any Driver"), 1);
    }
    if (c.installed == &kV3001) {
      WRITE_MODULE(Installed(), kV3001, "installed");
    } else {
      WRITE_MODULE(Installed(), kV3002, "installed");
    }
    if (!c.packaged) {
      WriteModule<1>(Packaged(), nullptr, "packaged");
    } else if (c.packaged == &kV3002) {
      WRITE_MODULE(Packaged(), kV3002, "packaged");
    } else {
      WRITE_MODULE(Packaged(), kV2009, "packaged");
    }
    EXPECT_EQ(IsNewerMonitorVersion(Packaged()), c.result == 1);
    EXPECT_EQ(InstallPrintMonitor(u"Any Driver"), c.result);
    EXPECT_TRUE(MonitorInstalled());
    EXPECT_EQ(Contents(Installed()).rfind(c.replaced ? "packaged" : "installed", 0), 0u);
  }
}

TEST_F(MonitorInstall, WithoutAnInstalledVersionAnyVersionedCandidateIsNewer) {
  EXPECT_TRUE(IsNewerMonitorVersion(Packaged())) << "nothing installed";
  WriteModule<1>(Installed(), nullptr, "no version");
  WRITE_MODULE(Packaged(), kV2009, "packaged");
  EXPECT_TRUE(IsNewerMonitorVersion(Packaged()));
}

TEST_F(MonitorInstall, ARestrictedUserGetsZeroAndNoMonitor) {
  platform::SetCurrentUser(tovtest::kGuestUser);
  EXPECT_EQ(InstallPrintMonitor(u"Any Driver"), 0) << "the result says the monitor is not installed";
  EXPECT_FALSE(MonitorInstalled());
}

TEST_F(MonitorInstall, TheMonitorTakesAnImplementationOnlyFromTheDriverFolder) {
  ASSERT_EQ(InstallPrintMonitor(u"Any Driver"), 1);
  WRITE_MODULE(Installed(), kV3001, "installed");
  WRITE_MODULE(Packaged(), kV3002, "packaged");
  WRITE_MODULE(u"C:\\Temp\\TOVSIB34.DLL", kV3002, "elsewhere");
  HANDLE xcv = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  std::u16string name = std::u16string(u",XcvMonitor ") + kPrintMonitorName;
  ASSERT_TRUE(OpenPrinterW(name.data(), &xcv, &defaults));
  struct Case {
    std::u16string path;
    DWORD status;
  } cases[] = {
      {u"C:\\Temp\\TOVSIB34.DLL", ERROR_ACCESS_DENIED},
      {DriverFolder() + u"\\..\\TOVSIB34.DLL", ERROR_ACCESS_DENIED},
      {DriverFolder() + u"\\OTHER.DLL", ERROR_ACCESS_DENIED},
      {Packaged(), ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    std::u16string input = c.path;
    DWORD status = 0xFFFFFFFF, needed = 0;
    ASSERT_TRUE(XcvDataW(xcv, u"UpgradePrintMonitor", reinterpret_cast<PBYTE>(input.data()),
                         DWORD((input.size() + 1) * 2), nullptr, 0, &needed, &status));
    EXPECT_EQ(status, c.status) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(Contents(Installed()).rfind(c.status == ERROR_SUCCESS ? "packaged" : "installed", 0), 0u);
  }
  ClosePrinter(xcv);
}

}  // namespace monitor_install_test
