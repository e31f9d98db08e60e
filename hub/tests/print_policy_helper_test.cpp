// The queue's policy helper opened by printer name, for an administrator and
// for a user who may only print to the queue.
#include <gtest/gtest.h>

#include "hub/print_policy_helper.h"
#include "platform/identity.h"
#include "settings/preconfig/print_policy.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace print_policy_helper_test {

class PolicyHelperByName : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    const std::u16string guid = u"{6F1A2B3C-0000-4000-8000-00000000B002}";
    SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ, (LPBYTE)guid.c_str(),
                      DWORD((guid.size() + 1) * 2));
  }
  void TearDown() override { platform::SetCurrentUser(tovtest::kAdminUser); }
};

TEST_F(PolicyHelperByName, BindsForAnAdministratorAndForAUserWhoMayOnlyPrint) {
  {
    std::unique_ptr<PrintPolicyHelper> helper = QPrint::OpenPrintPolicyHelper(u"Office");
    ASSERT_NE(helper, nullptr);
    ASSERT_NE(helper->store(), nullptr);
    EXPECT_TRUE(helper->SetPolicyDword(u"ManagedDuplex", 2));
  }
  platform::SetCurrentUser(tovtest::kGuestUser);
  // The user is refused full access, so the helper is bound through a handle for use.
  PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &h, &full));
  ASSERT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  std::unique_ptr<PrintPolicyHelper> helper = QPrint::OpenPrintPolicyHelper(u"Office");
  ASSERT_NE(helper, nullptr);
  ASSERT_NE(helper->store(), nullptr);
  ASSERT_NE(helper->store()->wrapper(), nullptr);
  EXPECT_TRUE(helper->SetPolicyDword(u"ManagedEconomode", 101));
  DWORD value = 0;
  EXPECT_TRUE(helper->GetPolicyDword(u"ManagedEconomode", &value));
  EXPECT_EQ(value, 101u);
}

TEST_F(PolicyHelperByName, NoHelperWithoutAQueue) {
  EXPECT_EQ(QPrint::OpenPrintPolicyHelper(u""), nullptr);
  EXPECT_EQ(QPrint::OpenPrintPolicyHelper(u"No Such Queue"), nullptr);
}

}  // namespace print_policy_helper_test
