// Hosted device status: when the status-notification module may be used for a
// queue, and one status display at a time through its two calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/kaly_print_driver.h"
#include "hub/hosted_status.h"
#include "hub/printing_extension.h"
#include "hub/seams.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace hosted_status_test {

using QPrint::NTXCheckStatus;

class NoStatusPolicy : public hub::ManagedPolicy {
 public:
  bool GetPolicyBool(const std::u16string& name, bool fallback) override {
    return name == u"CheckStatus" ? false : fallback;
  }
};

class NoStatusServices : public hub::HubServices {
 public:
  std::unique_ptr<hub::ManagedPolicy> CreatePolicy() override { return std::make_unique<NoStatusPolicy>(); }
};

class HostedStatus : public tovtest::QueueTest {
 protected:
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    record_ = root_.path() + "/status.log";
    setenv("TOVSIB21_RECORD_FILE", record_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TOVSIB21_RECORD_FILE");
    hub::SetHubServices(nullptr);
  }
  // The module file beside the hub's own module.
  void PlaceModule(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  std::string Record() const {
    std::ifstream in(record_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string record_;
  HWND window_ = reinterpret_cast<HWND>(uintptr_t(0x5150));
};

TEST_F(HostedStatus, WithoutTheModuleThereIsNoStatus) {
  NTXCheckStatus status;
  EXPECT_FALSE(status.IsAvailable(queue_.name()));
  EXPECT_FALSE(status.StartStatus(queue_.name(), u"10.1.2.3", window_));
  EXPECT_EQ(Record(), "");
}

TEST_F(HostedStatus, OneDisplayAtATimeClosedWithTheObject) {
  {
    NTXCheckStatus status;
    ASSERT_FALSE(status.IsAvailable(queue_.name()));  // worked out once: no module yet
    PlaceModule(status.modulePath());
    EXPECT_FALSE(status.IsAvailable(queue_.name()));
  }
  {
    NTXCheckStatus status;
    ASSERT_TRUE(status.IsAvailable(queue_.name()));
    ASSERT_TRUE(status.StartStatus(queue_.name(), u"10.1.2.3", window_));
    EXPECT_FALSE(status.StartStatus(queue_.name(), u"10.1.2.4", window_));  // the module is not asked again
    EXPECT_TRUE(status.displayOpen());
  }
  std::istringstream lines(Record());
  std::string open, close, rest;
  std::getline(lines, open);
  std::getline(lines, close);
  EXPECT_FALSE(std::getline(lines, rest));
  ASSERT_EQ(open.rfind("open Office 10.1.2.3 ", 0), 0u) << open;
  EXPECT_EQ(close, "close " + open.substr(open.rfind(' ') + 1) + " 1");

  NTXCheckStatus refused;
  EXPECT_FALSE(refused.StartStatus(queue_.name(), u"", window_));
  EXPECT_EQ(refused.lastResult(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(refused.displayOpen());
}

TEST_F(HostedStatus, APcl3DriverAndAPolicyThatSaysNoHaveNoStatus) {
  NTXCheckStatus probe;
  probe.IsAvailable(queue_.name());
  PlaceModule(probe.modulePath());
  {
    NoStatusServices services;
    hub::SetHubServices(&services);
    NTXCheckStatus status;
    EXPECT_FALSE(status.IsAvailable(queue_.name()));
    EXPECT_FALSE(status.StartStatus(queue_.name(), u"10.1.2.3", window_));
    hub::SetHubServices(nullptr);
  }
  KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, queue_.name().c_str());
  std::u16string keyPath;
  ASSERT_TRUE(driver.GetDriverRegistryKey(keyPath));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::u16string pcl3 = u"PCL3";
  RegSetValueExW(key, u"VerifyPDL", 0, REG_SZ, reinterpret_cast<const BYTE*>(pcl3.c_str()),
                 DWORD((pcl3.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  NTXCheckStatus status;
  EXPECT_FALSE(status.IsAvailable(queue_.name()));
  EXPECT_EQ(Record(), "");
}

// While the queue's selection engine runs, its managed policy is the one
// asked; without it the object asks a policy of its own.
TEST_F(HostedStatus, TheRunningSelectionEnginesPolicyDecides) {
  NTXCheckStatus probe;
  probe.IsAvailable(queue_.name());
  PlaceModule(probe.modulePath());
  QuessaPrintingExtension* engine = nullptr;
  {
    NoStatusServices services;
    hub::SetHubServices(&services);
    engine = AcquirePrintingExtension(queue_.name().c_str());
    hub::SetHubServices(nullptr);
  }
  ASSERT_NE(engine, nullptr);
  {
    NTXCheckStatus status;
    EXPECT_FALSE(status.IsAvailable(queue_.name())) << "the engine's policy says no";
  }
  ReleasePrintingExtension(engine);
  NTXCheckStatus alone;
  EXPECT_TRUE(alone.IsAvailable(queue_.name())) << "no engine: the default of a policy of its own";
}

}  // namespace hosted_status_test
