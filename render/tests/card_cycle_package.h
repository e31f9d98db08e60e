// The card test printer that whole jobs run on: its description file and
// settings from the test data, the render plug-in under the render core.
#pragma once

#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "test_queue.h"

namespace rendertest {

inline platform::DriverPackage CardCyclePackage(const std::u16string& driver,
                                                const std::vector<std::u16string>& moreModules = {}) {
  platform::DriverPackage package = tovtest::DataPackage(driver, "job_cycle.gpd", {"job_cycle.ini"});
  package.driverPath = u"unidrv.dll";
  package.configFile = u"unidrvui.dll";
  package.dependentFiles = {u"job_cycle.ini", u"tovrender.dll"};
  package.dependentFiles.insert(package.dependentFiles.end(), moreModules.begin(), moreModules.end());
  return package;
}

}  // namespace rendertest
