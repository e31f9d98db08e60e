/*
 * Checks what KalyPrintDriver reports about a printer driver: its name, path, directory, registry
 * key and dependent files. The object is built either from the name of an installed queue or from
 * a DRIVER_INFO record passed with its level, and that choice limits what it can answer.
 * Directories are kept once computed, so the order of calls affects results. The cluster cases
 * first create a registry key or mark a queue and then look at how the answers change.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/kaly_print_driver.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// The helper's TestQueue is gone on return, so the installed queue has to outlast it for the tests
// to open it by name. A failing assertion leaves only this helper, and the calling test goes on.
void InstallQueue(const char16_t* queue, const std::vector<std::u16string>& dependentFiles) {
  platform::DriverPackage package;
  package.name = u"Kaly Test Driver";
  package.dependentFiles = dependentFiles;
  tovtest::TestQueue added;
  ASSERT_TRUE(added.Install(tovtest::QueueSetup().Package(package).Queue(queue).NotOpened()));
}

}  // namespace

TEST(KalyPrintDriver, IdentityOfAQueue) {
  tovtest::TempRoot root;
  InstallQueue(u"Office", {u"tovtestmod.dll", u"TOVSIB02.DLL"});
  KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, u"Office");
  ASSERT_NE(driver.printer(), nullptr);
  std::u16string name, path, directory, key;
  ASSERT_TRUE(driver.GetDriverName(name));
  EXPECT_EQ(name, u"Kaly Test Driver");
  ASSERT_TRUE(driver.GetDriverPath(path));
  const std::u16string driverDir = platform::DriverDirectory(u"Windows x64") + u"\\";
  EXPECT_EQ(U8(path), U8(driverDir + u"tovrender.dll"));
  ASSERT_TRUE(driver.GetDriverDirectory(directory));
  // The directory ends in a backslash, so a file name can be appended directly.
  EXPECT_EQ(U8(directory), U8(driverDir));
  ASSERT_TRUE(driver.GetDriverRegistryKey(key));
  EXPECT_EQ(U8(key), "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\"
                     "Kaly Test Driver");
  ASSERT_NE(driver.GetDependentFiles(), nullptr);
}

TEST(KalyPrintDriver, DependentFilesMatchOnTheirBaseName) {
  DRIVER_INFO_3W info{};
  // A multi-string: each entry ends with a null and one more null closes the list. The nulls are
  // added as single characters because a literal appended as a string would stop at its first
  // null.
  std::u16string list = std::u16string(u"C:\\ini\\first\\A.DLL") + u'\0' + u"C:\\x\\DRV.INI" + u'\0' +
                        u"C:\\x\\other.ini" + u'\0' + u'\0';
  info.pName = const_cast<LPWSTR>(u"D");
  info.pDriverPath = const_cast<LPWSTR>(u"C:\\x\\d.dll");
  info.pDependentFiles = list.data();
  KalyPrintDriver driver(&info, 3);
  std::u16string path;
  // The search ignores letter case and takes the first match in list order, so "ini" finds DRV.INI
  // before other.ini.
  ASSERT_TRUE(driver.FindDependentFile(u"ini", path));
  EXPECT_EQ(path, u"C:\\x\\DRV.INI");  // not A.DLL, whose folder holds "ini"
  ASSERT_TRUE(driver.FindDependentFile(u"OTHER", path));
  EXPECT_EQ(path, u"C:\\x\\other.ini");
  // "first" occurs only in a folder name and therefore matches nothing.
  EXPECT_FALSE(driver.FindDependentFile(u"first", path));
}

TEST(KalyPrintDriver, DescriptionKinds) {
  DRIVER_INFO_2W two{};
  two.pName = const_cast<LPWSTR>(u"Two");
  two.pDriverPath = const_cast<LPWSTR>(u"nobackslash.dll");
  two.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
  // The number tells the constructor which DRIVER_INFO structure the pointer refers to, so the two
  // must agree.
  KalyPrintDriver fromTwo(&two, 2);
  std::u16string out;
  EXPECT_FALSE(fromTwo.GetDriverName(out));  // only a held description answers the name
  EXPECT_EQ(fromTwo.GetDependentFiles(), nullptr);
  EXPECT_TRUE(fromTwo.GetDriverPath(out));
  EXPECT_FALSE(fromTwo.GetDriverDirectory(out));  // no backslash
  EXPECT_FALSE(fromTwo.GetDriverRegistryKey(out));

  DRIVER_INFO_1W one{const_cast<LPWSTR>(u"One")};
  KalyPrintDriver fromOne(&one, 1);
  // A level 1 record carries only a name, and the environment falls back to this default.
  EXPECT_EQ(fromOne.environment(), u"Windows NT x86");
  EXPECT_FALSE(fromOne.GetDriverName(out));
  KalyPrintDriver other(&one, 7);
  // For a level the class does not handle, the record is not used and the name stays empty.
  EXPECT_TRUE(other.driverName().empty());
}

// The directory is stored by whichever call computes it first. Asking for the module's directory
// first makes GetDriverDirectory return that folder instead of "C:\drivers\", so swapping the two
// calls would change the result.
TEST(KalyPrintDriver, FirstDirectoryComputedIsKept) {
  tovtest::TempRoot root;
  DRIVER_INFO_2W two{};
  two.pName = const_cast<LPWSTR>(u"Two");
  two.pDriverPath = const_cast<LPWSTR>(u"C:\\drivers\\two.dll");
  KalyPrintDriver driver(&two, 2);
  HMODULE module = LoadLibraryW(u"tovtestmod.dll");
  ASSERT_NE(module, nullptr);
  std::u16string moduleDir, dir, modulePath;
  ASSERT_TRUE(driver.GetModuleFileName(module, modulePath));
  ASSERT_TRUE(driver.GetModuleDirectory(module, moduleDir));
  EXPECT_EQ(moduleDir, modulePath.substr(0, modulePath.rfind(u'\\') + 1));
  ASSERT_TRUE(driver.GetDriverDirectory(dir));
  EXPECT_EQ(dir, moduleDir);
  FreeLibrary(module);
}

TEST(KalyPrintDriver, ClusterKeysComeFromTheDriverPath) {
  tovtest::TempRoot root;
  HKEY cluster = nullptr;
  // The existence of this key is enough for IsClusterNode to answer true; it holds no values and
  // its handle is closed at once.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Cluster", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cluster, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(cluster);
  ASSERT_TRUE(IsClusterNode());

  // The resource id is the folder directly before "drivers\x64\3": Res-7f3A behind the spool
  // folder in the first path, Res9 behind the print$ share in the second.
  struct {
    const char16_t* path;
    const char* key;
  } cases[] = {
      {u"Q:\\ClusterStorage\\spool\\drivers\\Res-7f3A\\drivers\\x64\\3\\d.dll",
       "Cluster\\Resources\\Res-7f3A\\Parameters\\Environments\\Windows x64\\Drivers\\Version-3\\D"},
      {u"\\\\node\\print$\\Res9\\drivers\\x64\\3\\d.dll",
       "Cluster\\Resources\\Res9\\Parameters\\Environments\\Windows x64\\Drivers\\Version-3\\D"},
      // no id to derive: the local form, even on a cluster node
      {u"Q:\\elsewhere\\d.dll", "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\"
                                "Version-3\\D"},
  };
  for (auto& c : cases) {
    DRIVER_INFO_2W two{};
    two.pName = const_cast<LPWSTR>(u"D");
    two.pDriverPath = const_cast<LPWSTR>(c.path);
    two.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    KalyPrintDriver driver(&two, 2);
    std::u16string key;
    ASSERT_TRUE(driver.GetDriverRegistryKey(key));
    EXPECT_EQ(U8(key), c.key);
  }
  std::u16string id;
  EXPECT_FALSE(GetClusterDriverResource(platform::DriverDirectory(u"") + u"\\d.dll", id));  // local: not foreign
}

TEST(KalyPrintDriver, ClusterPrinterMarksAndNames) {
  tovtest::TempRoot root;
  InstallQueue(u"Office", {});
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &all));
  EXPECT_FALSE(IsClusterPrinter(h));
  ASSERT_TRUE(MarkClusterPrinter(h));
  EXPECT_TRUE(IsClusterPrinter(h));
  ClosePrinter(h);
  // The mark belongs to the queue and not to the handle: it is found by name after the handle that
  // set it was closed.
  EXPECT_TRUE(IsClusterPrinterByName(u"Office"));
  // A queue that cannot be opened counts as not clustered.
  EXPECT_FALSE(IsClusterPrinterByName(u"No Such Queue"));
  // IPP connections are never cluster names; no cluster service answers here.
  EXPECT_FALSE(IsClusterName(u"\\\\server\\ipp://server/printers/q"));
  EXPECT_FALSE(IsClusterName(nullptr));
  EXPECT_FALSE(IsSpoolerHostProcess());
}

// A derived driver class that computes its own directory and key changes
// every front end that answers from them.
TEST(KalyPrintDriver, FrontEndsGoThroughTheOverridableSteps) {
  class ConfigDriver : public KalyPrintDriver {
   public:
    using KalyPrintDriver::KalyPrintDriver;
    // Ignores the path it is given, so an answer of "D:\config\" can only come from this override;
    // the record's own path would lead to "C:\drivers\".
    bool ExtractDirectory(std::u16string& directory, const char16_t*) override {
      directory = u"D:\\config\\";
      return true;
    }
    bool BuildDriverRegistryKey(std::u16string& key, const char16_t*) override {
      key = u"SOFTWARE\\config";
      return true;
    }
  };
  DRIVER_INFO_2W two{};
  two.pName = const_cast<LPWSTR>(u"Two");
  two.pDriverPath = const_cast<LPWSTR>(u"C:\\drivers\\two.dll");
  ConfigDriver driver(&two, 2);
  std::u16string out;
  ASSERT_TRUE(driver.GetDriverDirectory(out));
  EXPECT_EQ(out, u"D:\\config\\");
  ASSERT_TRUE(driver.GetDriverRegistryKey(out));
  EXPECT_EQ(out, u"SOFTWARE\\config");
}
