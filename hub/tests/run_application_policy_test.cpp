// Run-application policy: only the protected-mode browser's rundll32 children
// need the hub's module listed under the browser's policy key.
#include <gtest/gtest.h>

#include "hub/run_application_policy.h"
#include "platform/despooler.h"
#include "platform/identity.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace run_application_policy_test {

using QPrint::RunApplicationPolicy;

class RunPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    char16_t image[520] = {};
    GetModuleFileNameW(nullptr, image, 519);
    image_ = image;
  }
  void TearDown() override { platform::SetMainImagePath(image_); }
  static bool KeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  tovtest::TempRoot root_;
  std::u16string image_;
};

TEST_F(RunPolicy, AnyOtherHostMayLaunch) {
  platform::SetMainImagePath(u"C:\\Program Files\\Office\\writer.exe");
  RunApplicationPolicy policy;
  EXPECT_TRUE(policy.IsLaunchAllowed(QPrint::kHubModuleName));
  EXPECT_FALSE(policy.Register(QPrint::kHubModuleName, nullptr));  // no row for this host
  EXPECT_FALSE(KeyExists(QPrint::kProtectedBrowserPolicyKey));
}

TEST_F(RunPolicy, TheBrowserNeedsTheHubRegisteredAndALibraryGetsNoValues) {
  platform::SetMainImagePath(std::u16string(u"C:\\Program Files\\Browser\\") + u"WebBrowser.EXE");
  RunApplicationPolicy policy;
  std::u16string host;
  ASSERT_TRUE(policy.GetHostProcessName(host));
  EXPECT_EQ(host, u"WebBrowser.EXE");
  EXPECT_FALSE(policy.IsLaunchAllowed(QPrint::kHubModuleName));
  EXPECT_TRUE(policy.IsLaunchAllowed(u"OTHER.DLL"));  // not the policy's business
  ASSERT_TRUE(policy.Register(u"tovhubv0.dll", nullptr));
  EXPECT_TRUE(policy.IsLaunchAllowed(QPrint::kHubModuleName));
  const std::u16string subkey = std::u16string(QPrint::kProtectedBrowserPolicyKey) + u"\\" + QPrint::kHubModuleName;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD values = 99;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  EXPECT_EQ(values, 0u);
  // The status library the list browser starts has its own row: refused
  // until it is registered, and a library gets no values either.
  EXPECT_FALSE(policy.IsLaunchAllowed(QPrint::kStatusModuleName));
  ASSERT_TRUE(policy.Register(QPrint::kStatusModuleName, nullptr));
  EXPECT_TRUE(policy.IsLaunchAllowed(u"tovsib21.dll"));
  EXPECT_TRUE(KeyExists(std::u16string(QPrint::kProtectedBrowserPolicyKey) + u"\\" + QPrint::kStatusModuleName));
}

TEST_F(RunPolicy, AnApplicationThatIsNotALibraryGetsItsPolicyValues) {
  RunApplicationPolicy policy;
  const RunApplicationPolicy::Row row{QPrint::kProtectedBrowserImage, HKEY_LOCAL_MACHINE,
                                      QPrint::kProtectedBrowserPolicyKey, u"helper", u"helper.exe"};
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_TRUE(policy.WritePolicyValues(row, key));
  DWORD policyValue = 0, size = sizeof policyValue, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Policy", nullptr, &type, reinterpret_cast<BYTE*>(&policyValue), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(policyValue, 1u);
  char16_t text[64] = {};
  size = sizeof text - 2;
  EXPECT_EQ(RegQueryValueExW(key, u"AppName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"helper.exe");
  size = sizeof text - 2;
  EXPECT_EQ(RegQueryValueExW(key, u"AppPath", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"%Windir%\\System32");
  RegCloseKey(key);
}

}  // namespace run_application_policy_test
