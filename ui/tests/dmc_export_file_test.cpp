// The export template installed as the queue's configuration file: the copy
// in the driver's configuration folder, readable by users and writable only
// by administrators, named by "ConfigFile", and deleted with the queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "platform/security.h"
#include "platform/text.h"
#include "test_queue.h"
#include "ui/core/dmc_export_file.h"
#include "ui/core/sibling_components.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

// Installs the template on a test queue and follows what that leaves behind: the registry value,
// the file, the recorded access lists and the printer data. The fixture clears the package's data
// file, so the template is listed as a dependent file. Order matters in the test: the path read
// back after the install leads to the file checks, and the deletion comes last because it removes
// the file they read.
class ExportTemplate : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"Tessly Template Driver", "sibling_admin.exp");
    package.dataFile.clear();
    package.dependentFiles = {u"tovsib02.dll", u"sibling_admin.exp"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
  // Builds the string from the reported byte count, so a stored terminating zero would stay in it
  // and break the test's check of the last four characters. A key that does not open gives an
  // empty string, which fails the folder check.
  std::string ConfigFileValue() {
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + queue_.name();
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    char bytes[300] = {};
    DWORD size = sizeof bytes - 1, type = 0;
    RegQueryValueExW(k, u"ConfigFile", nullptr, &type, reinterpret_cast<BYTE*>(bytes), &size);
    RegCloseKey(k);
    return std::string(bytes, size);
  }
};

TEST_F(ExportTemplate, InstalledForAdministratorsToChangeAndUsersToRead) {
  ASSERT_TRUE(InstallDMCExportFile(queue_.name().c_str()));
  const std::string path = ConfigFileValue();
  const std::string folder = platform::ToUtf8(QueueConfigFolder());
  // A backward search from position 0 can match only at the start, so a folder found further in
  // gives npos.
  ASSERT_EQ(path.rfind(folder + "\\JX", 0), 0u) << path;
  ASSERT_EQ(path.substr(path.size() - 4), ".cfg");
  const std::u16string wide = platform::FromUtf8(path);
  // The access list is looked up by the Windows path; the stream and stat need the mapped one.
  const std::string linux = platform::MapWindowsPath(wide).value();
  std::ifstream in(linux);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("current/printing/Duplex=None"), std::string::npos);
  EXPECT_EQ(platform::RecordedFileDacl(wide), kDMCExportFileSddl);
  EXPECT_EQ(platform::RecordedFileDacl(QueueConfigFolder()), kDMCExportFolderSddl);
  struct stat st;
  ASSERT_EQ(stat(linux.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0744u);
  char16_t only[8] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, u"DMCExportOnly", &type, reinterpret_cast<BYTE*>(only), sizeof only, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(only), u"True");
  // The queue's deletion removes the copy.
  EXPECT_TRUE(DeleteQueueConfigFile(printer_));
  EXPECT_FALSE(std::filesystem::exists(linux));
}

}  // namespace
