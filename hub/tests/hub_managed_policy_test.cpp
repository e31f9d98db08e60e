// The policy and the selection settings the module's printing extensions
// get: a queue's delivery and accounting strings resolved as a job's settings
// are, the policy behind the extension's interface, and the user's chooser
// settings under it.
#include <gtest/gtest.h>

#include "hub/hub_managed_policy.h"
#include "hub/selection_settings.h"
#include "jobinfo/job_info.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace hub_managed_policy_test {

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";

HKEY Create(const std::u16string& path, DWORD options = 0) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}
void RegDword(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
void RegString(HKEY key, const char16_t* name, const std::u16string& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
}

// A configured policy with a fresh cache holding these strings.
void FreshPolicy(const std::vector<std::pair<const char16_t*, std::u16string>>& strings) {
  HKEY settings = Create(kSettings);
  RegDword(settings, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  RegCloseKey(settings);
  HKEY cache = Create(std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
  RegString(cache, u"Policy", u"http://policy.example.test/p.xml");
  RegDword(cache, u"LastPolicyQuery", GetTickCount() - 1);
  RegDword(cache, u"RefreshPolicy", 24);
  for (const auto& [n, v] : strings) RegString(cache, n, v);
  RegCloseKey(cache);
}

class ExtensionPolicy : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void QueueString(const char16_t* name, const std::u16string& s) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_SZ, (LPBYTE)s.c_str(), DWORD((s.size() + 1) * 2));
  }
  void QueueDword(const char16_t* name, DWORD v) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, (LPBYTE)&v, 4);
  }
  std::u16string Resolve(hub::ManagedPolicy& policy, const char16_t* name) {
    std::u16string value;
    policy.GetPolicyString(nullptr, u"Office", name, value);
    return value;
  }
};

TEST_F(ExtensionPolicy, TheQueuesJobStringsComeInTheOrderOfAJobsSettings) {
  FreshPolicy({{u"JobDeliveryAPIName", u"Deliver"}, {u"VendorPortName", u"JX Port"},
               {u"JobAccountingURL", u"https://policy.example.test/acct"}});
  // The print-time choice before the queue's plain value.
  QueueString(u"qJobDeliveryURL", u"https://chosen.example.test/in");
  QueueString(u"JobDeliveryURL", u"https://plain.example.test/in");
  // A queue bound to one destination: its managed list's value before the plain one.
  QueueDword(u"StaticMode", 1);
  QueueString(u"mplJobAccountingURL", u"https://list.example.test/acct");
  // A module its administrator gave by full path: the queue's own value stands.
  QueueString(u"JobAccountingModule", u"C:\\Mods\\acct.dll");
  QueueString(u"JobCompleteExe", u"finish.exe");
  QueueString(u"Userid", u"DOM\\ann");

  hub::jobinfo::JobInformationServices services;
  std::unique_ptr<hub::ManagedPolicy> policy = services.CreatePolicy();
  ASSERT_NE(dynamic_cast<QPrint::HubManagedPolicy*>(policy.get()), nullptr);
  struct Case {
    const char16_t* name;
    const char16_t* value;
  } cases[] = {
      {u"JobDeliveryURL", u"https://chosen.example.test/in"},
      {u"JobAccountingURL", u"https://list.example.test/acct"},
      {u"JobAccountingModule", u"C:\\Mods\\acct.dll"},
      {u"JobDeliveryAPIName", u"Deliver"},  // the policy's
      {u"JobCompleteExe", u"finish.exe"},
      {u"VendorPortName", u"JX Port"},      // not a job's setting: queue, then policy
      {u"JobDeliveryModule", u""},
      {u"Userid", u"DOM\\ann"},  // the queue's, whatever the process's USERID says
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(*policy, c.name), c.value) << platform::ToUtf8(c.name);
  EXPECT_TRUE(policy->IsLoaded());
  EXPECT_TRUE(policy->IsInForce(u"Office", false));
  EXPECT_TRUE(policy->HasServerSettings());
  // A queue the administration tool exempts carries its marker.
  EXPECT_FALSE(policy->HasQvaMarker(u"Office"));
  QueueDword(u"ZORQVA", QPrint::kQueueExemptMarker);
  EXPECT_TRUE(policy->HasQvaMarker(u"Office"));
}

TEST_F(ExtensionPolicy, WithoutAConfiguredPolicyNoneIsLoadedAndTheQueueAnswers) {
  QueueString(u"JobAccountingURL", u"https://queue.example.test/acct");
  hub::jobinfo::JobInformationServices services;
  std::unique_ptr<hub::ManagedPolicy> policy = services.CreatePolicy();
  EXPECT_FALSE(policy->Load(u"Office"));
  EXPECT_FALSE(policy->IsLoaded());
  EXPECT_FALSE(policy->IsInForce(u"Office", false));
  EXPECT_EQ(Resolve(*policy, u"JobAccountingURL"), u"https://queue.example.test/acct");
  EXPECT_EQ(policy->GetPolicyDword(u"ShowDeviceAddress", 7), 7u);
}

TEST_F(ExtensionPolicy, SelectionSettingsReadTheUsersKeyUnderThePolicy) {
  HKEY settings = Create(kSettings);
  RegDword(settings, u"PromptMethod", 1);
  RegDword(settings, u"DeviceVerifyLevel", 2);
  RegCloseKey(settings);
  hub::jobinfo::JobInformationServices services;
  std::unique_ptr<hub::ManagedPolicy> none = services.CreatePolicy();
  hub::SelectionSettingsInit init;
  init.temporaryFolder = u"C:\\temp";
  init.printerName = u"Office";
  init.language = 1031;
  init.policy = none.get();
  init.profile = u"Default";
  std::unique_ptr<hub::SelectionSettings> plain = services.CreateSelectionSettings(init);
  auto* made = dynamic_cast<QPrint::SelectionSettings*>(plain.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->PromptMethod(), 1u);
  EXPECT_EQ(made->DeviceVerifyLevel(), 2u);
  EXPECT_EQ(made->language, 1031);
  EXPECT_NE(made->historyKey(), nullptr) << "the profile's history";
}

TEST_F(ExtensionPolicy, SelectionSettingsTakeThePolicysAnswers) {
  HKEY settings = Create(kSettings);
  RegDword(settings, u"PromptMethod", 1);
  RegDword(settings, u"DeviceVerifyLevel", 2);
  RegCloseKey(settings);
  FreshPolicy({{u"WhenPrinting", u"OnError"}, {u"DeviceVerifyLevel", u"high"}});
  hub::jobinfo::JobInformationServices services;
  std::unique_ptr<hub::ManagedPolicy> policy = services.CreatePolicy();
  hub::SelectionSettingsInit init;
  init.temporaryFolder = u"C:\\temp";
  init.printerName = u"Office";
  init.language = 1031;
  init.policy = policy.get();
  init.profile = u"a\\b";  // names another key: no history is opened for it
  std::unique_ptr<hub::SelectionSettings> managed = services.CreateSelectionSettings(init);
  auto* underPolicy = dynamic_cast<QPrint::SelectionSettings*>(managed.get());
  ASSERT_NE(underPolicy, nullptr);
  EXPECT_EQ(underPolicy->PromptMethod(), 2u);
  EXPECT_EQ(underPolicy->DeviceVerifyLevel(), 0u);
  EXPECT_EQ(underPolicy->historyKey(), nullptr);
}

}  // namespace hub_managed_policy_test
