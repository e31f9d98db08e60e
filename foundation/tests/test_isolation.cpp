// Every case starts from the state a fresh process has: the module caches the
// UI language of its strings and the system's version on first use, so a case
// that sets either would otherwise leave it to the cases after it.
#include <gtest/gtest.h>

#include "foundation/environment.h"
#include "foundation/jx_common.h"
#include "win32/system.h"

namespace test_isolation {

class FreshLanguage : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    version_.dwOSVersionInfoSize = sizeof version_;
    haveVersion_ = GetVersionExW(&version_) != FALSE;
    Fresh();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // A case that plays an older system gives the process's system back.
    if (haveVersion_) platform::SetWindowsVersion(version_.dwMajorVersion, version_.dwMinorVersion, version_.dwBuildNumber);
    Fresh();
  }
  static void Fresh() {
    ResetStringUILanguage();
    if (Environment* environment = GetEnvironment()) environment->Forget();
  }
  OSVERSIONINFOW version_{};
  bool haveVersion_ = false;
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLanguage);
  return true;
}();

}  // namespace test_isolation
