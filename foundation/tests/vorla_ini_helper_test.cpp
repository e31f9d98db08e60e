/*
 * Tests how a driver's INI file is found among its dependent files, how component file names are
 * read from it, and how ComponentLibrary uses such names to load two modules. A queue is installed
 * in a temporary root, and the helper or library is then opened on it. Opening must come before
 * any lookup. Paths built by Initialize are checked again before an export is resolved.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/component_library.h"
#include "foundation/vorla_ini_helper.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace vorla_ini_helper_test {

namespace {

std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

std::string Data(const char* name) { return std::string(TOV_TEST_DATA_DIR) + "/" + name; }

// Both INI files are supplied as sources every time; dependentFiles alone decides which of them
// the driver names, and in what order.
void InstallQueue(const char16_t* queue, const char16_t* driver, const std::vector<std::u16string>& dependentFiles) {
  platform::DriverPackage package;
  package.name = driver;
  package.dependentFiles = dependentFiles;
  package.sourceFiles = {Data("vorla_ini_helper_drv.ini"), Data("vorla_ini_helper_other.ini")};
  tovtest::TestQueue added;
  ASSERT_TRUE(added.Install(tovtest::QueueSetup().Package(package).Queue(queue).NotOpened()));
}

// Owns the printer handle for one scope. The handle starts as null, and a null handle is not
// closed.
struct Opened {
  HANDLE printer = nullptr;
  explicit Opened(const char16_t* name) { OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr); }
  ~Opened() {
    if (printer) ClosePrinter(printer);
  }
};

}  // namespace

TEST(VorlaIniHelper, FirstDependentFileContainingIniIsTheIniFile) {
  tovtest::TempRoot root;
  InstallQueue(u"Q1", u"Driver One", {u"tovtestmod.dll", u"vorla_ini_helper_drv.ini", u"vorla_ini_helper_other.ini"});
  InstallQueue(u"Q2", u"Driver Two", {u"vorla_ini_helper_other.ini.bak", u"vorla_ini_helper_drv.ini"});
  // The helper returns its path in upper case, so the expected directory is raised as well.
  const std::u16string dir = platform::ToUpper(platform::DriverDirectory(u"Windows x64") + u"\\");
  {
    Opened q(u"Q1");
    CVorlaIniHelper ini;
    ASSERT_TRUE(ini.Open(q.printer));
    EXPECT_EQ(U8(ini.iniPath()), U8(dir + u"VORLA_INI_HELPER_DRV.INI"));
  }
  {
    Opened q(u"Q2");
    CVorlaIniHelper ini;
    ASSERT_TRUE(ini.Open(q.printer));  // containment: ".INI" before another extension counts
    EXPECT_EQ(U8(ini.iniPath()), U8(dir + u"VORLA_INI_HELPER_OTHER.INI.BAK"));
  }
  CVorlaIniHelper none;
  EXPECT_FALSE(none.Open(nullptr));
}

TEST(VorlaIniHelper, ComponentNamesAndTheirDefaults) {
  tovtest::TempRoot root;
  InstallQueue(u"Q1", u"Driver One", {u"vorla_ini_helper_drv.ini"});
  Opened q(u"Q1");
  CVorlaIniHelper ini;
  ASSERT_TRUE(ini.Open(q.printer));
  // The buffer holds 29 characters and the NUL, but a 29-character name already counts as cut
  // short, so 28 is the longest accepted. A cut name gives the default with result 0, while a
  // missing key gives the default with result 1.
  struct {
    const char16_t* key;
    int result;
    const char16_t* name;
  } cases[] = {
      {u"Component_F_A", 1, u"MYUI.DLL"},
      {u"Component_F_B", 0, u"TOVPROC.DLL"},                   // 29 characters: cut short, default
      {u"Component_F_C", 0, u"TOVRENDER.DLL"},                 // longer still
      {u"Component_F_D", 1, u"ABCDEFGHIJKLMNOPQRSTUVWX.DLL"},  // 28 characters fit
      {u"Component_F_E", 1, u"TOVEVENT.DLL"},                  // missing key: default, 1
      {u"Component_R_C", 1, u"restest.dll"},
  };
  for (auto& c : cases) {
    // The starting text shows that the call replaces the buffer even when it returns 0 for a cut
    // name.
    char16_t out[30] = u"x";
    EXPECT_EQ(ini.GetComponentFileName(out, DefaultComponentFileName(c.key), c.key), c.result) << U8(c.key);
    EXPECT_EQ(U8(out), U8(c.name)) << U8(c.key);
  }
  char16_t out[30] = u"kept";
  CVorlaIniHelper closed;
  // A helper that was never opened returns 0 and leaves the buffer alone, unlike the cut names
  // above, where the default is copied.
  EXPECT_EQ(closed.GetComponentFileName(out, u"TOVUI.DLL", u"Component_F_A"), 0);
  EXPECT_EQ(U8(out), "kept");
  EXPECT_EQ(U8(DefaultComponentFileName(u"Component_F_H")), "tovsib41.dll");
  EXPECT_EQ(DefaultComponentFileName(u"Component_X"), nullptr);
}

TEST(ComponentLibrary, BuildsPathsLoadsAndResolves) {
  tovtest::TempRoot root;
  InstallQueue(u"Q1", u"Driver One", {u"tovtestmod.dll", u"restest.dll", u"vorla_ini_helper_drv.ini"});
  const std::u16string dir = platform::DriverDirectory(u"Windows x64");
  ComponentLibrary lib;
  // The module name is given without extension; Initialize adds ".dll" and the driver directory.
  // The second path uses the name that the INI file gives for Component_R_C.
  lib.Initialize(u"Q1", "tovtestmod");
  ASSERT_TRUE(lib.IsValid());
  EXPECT_EQ(lib.structureSize, 36u);
  EXPECT_EQ(U8(lib.firstPath), U8(dir + u"\\tovtestmod.dll"));
  EXPECT_EQ(U8(lib.secondPath), U8(dir + u"\\restest.dll"));
  auto add = reinterpret_cast<int (*)(int, int)>(lib.GetProcAddress("TestAdd"));
  // The pointer is called next, so a missing export has to stop the test here.
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_NE(lib.secondLibrary, nullptr);
  EXPECT_EQ(lib.GetProcAddress("NoSuchExport"), nullptr);
  // Unloading also clears the paths, so the object needs a new Initialize before further use.
  lib.Unload();
  EXPECT_FALSE(lib.IsValid());
  EXPECT_EQ(lib.firstPath, nullptr);
}

TEST(ComponentLibrary, OverwrittenPathMakesTheRecordInvalid) {
  tovtest::TempRoot root;
  InstallQueue(u"Q1", u"Driver One", {u"tovtestmod.dll", u"vorla_ini_helper_drv.ini"});
  ComponentLibrary lib;
  lib.Initialize(u"Q1", "tovtestmod");
  ASSERT_TRUE(lib.IsValid());
  // The NUL cuts the path to its first three characters. Its length no longer agrees with the
  // recorded one, so IsValid fails and GetProcAddress loads nothing.
  lib.firstPath[3] = 0;  // shorter than when it was built
  EXPECT_FALSE(lib.IsValid());
  EXPECT_EQ(lib.GetProcAddress("TestAdd"), nullptr);
  EXPECT_EQ(lib.firstLibrary, nullptr);

  ComponentLibrary unnamed;
  unnamed.Initialize(nullptr, "tovtestmod");
  EXPECT_FALSE(unnamed.IsValid());
}

TEST(ComponentLibrary, WithoutAnIniFileTheDefaultResourceModuleIsUsed) {
  tovtest::TempRoot root;
  // No INI file is among the dependent files, so the second path falls back to the built-in
  // default name.
  InstallQueue(u"Q1", u"Driver One", {u"tovtestmod.dll"});
  ComponentLibrary lib;
  lib.Initialize(u"Q1", "tovtestmod");
  ASSERT_TRUE(lib.IsValid());
  EXPECT_EQ(U8(lib.secondPath), U8(platform::DriverDirectory(u"Windows x64") + u"\\TOVSIB23.DLL"));
}

}  // namespace vorla_ini_helper_test
