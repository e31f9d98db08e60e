// The shared fixture of tests that open a queue's sheets through the
// generic driver's UI module: a fresh root, the package installed with the
// UI module as its configuration file, a description file and an INI that
// names the UI plug-in, the queue opened, and the scripted user of UiTest.
#pragma once

#include <string>
#include <vector>

#include "test_queue.h"
#include "ui_test.h"

namespace tovtest {

// The package of a test driver whose configuration module is the generic
// driver's UI module; `ini` names the UI plug-in (OEMConfigFile1). The
// files come from the calling test folder's data/; `modules` ("tovui.dll",
// "tovuires.dll", ...) are listed as dependent files, so they are copied
// from the build into the driver directory.
inline platform::DriverPackage UiCorePackage(const std::u16string& driver, const std::string& gpd,
                                             const std::string& ini, const std::vector<std::u16string>& modules = {},
                                             const std::vector<std::string>& others = {}) {
  auto base = [](const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    return std::u16string(name.begin(), name.end());
  };
  platform::DriverPackage package;
  package.name = driver;
  package.driverPath = u"unidrv.dll";
  package.configFile = u"unidrvui.dll";
  package.dataFile = base(gpd);
  package.dependentFiles = {base(ini)};
  package.dependentFiles.insert(package.dependentFiles.end(), modules.begin(), modules.end());
  package.sourceFiles = {DataFile(gpd), DataFile(ini)};
  for (const std::string& f : others) package.sourceFiles.push_back(DataFile(f));
  return package;
}

class UiQueueTest : public UiTest {
 protected:
  virtual QueueSetup Setup() const = 0;
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(Setup()));
    printer_ = queue_.printer();
  }
  void TearDown() override {
    queue_.Close();
    UiTest::TearDown();
  }

  TempRoot root_;
  TestQueue queue_;
  HANDLE printer_ = nullptr;
};

}  // namespace tovtest
