// Job delivery and accounting values of a queue and destination: the order
// of the three sources, static queues, the writers and the module names.
#include <gtest/gtest.h>

#include <optional>

#include "hub/hub_managed_policy.h"
#include "hub/job_settings.h"
#include "hub/managed_print_policy.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"
#include "hub/target_history.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace job_settings_test {

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";

HKEY Create(const std::u16string& path, DWORD options = 0) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}
void RegString(HKEY key, const char16_t* name, const std::u16string& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
}
void RegDword(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

class JobSettings : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void TearDown() override { SetEnvironmentVariableW(u"USERID", nullptr); }

  void QueueString(const char16_t* name, const std::u16string& text) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_SZ, (LPBYTE)text.c_str(),
                    DWORD((text.size() + 1) * sizeof(char16_t)));
  }
  void QueueDword(const char16_t* name, DWORD v) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, (LPBYTE)&v, sizeof v);
  }
  bool QueueHas(const char16_t* name) {
    DWORD type = 0, needed = 0;
    DWORD r = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    return r == ERROR_MORE_DATA || r == 0;
  }
  // A server policy with a fresh cache holding these strings.
  QPrint::ManagedPrintPolicy& Policy(const std::vector<std::pair<const char16_t*, std::u16string>>& values) {
    HKEY settings = Create(kSettings);
    RegDword(settings, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
    RegCloseKey(settings);
    policy_.reset();
    RegDeleteKeyW(HKEY_CURRENT_USER, (std::u16string(kSettings) + u"\\127.0.0.1").c_str());
    HKEY cache = Create(std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
    RegString(cache, u"Policy", u"http://policy.example.test/p.xml");
    RegDword(cache, u"LastPolicyQuery", GetTickCount() - 1);
    RegDword(cache, u"RefreshPolicy", 24);
    for (const auto& [n, v] : values) RegString(cache, n, v);
    RegCloseKey(cache);
    policy_.emplace();
    return *policy_;
  }
  std::optional<QPrint::ManagedPrintPolicy> policy_;
};

TEST_F(JobSettings, TheSourcesInOrder) {
  struct Case {
    const char* what;
    const char16_t* q;       // print path qJobDeliveryURL
    const char16_t* mpl;     // printer data mplJobDeliveryURL (static queue)
    const char16_t* policy;  // policy JobDeliveryURL
    const char16_t* url;
    const char* source;
  } cases[] = {
      {"all three", u"https://q.example.test/", u"https://mpl.example.test/", u"https://pol.example.test/",
       u"https://q.example.test/", "q"},
      {"no q", nullptr, u"https://mpl.example.test/", u"https://pol.example.test/", u"https://mpl.example.test/",
       "mpl"},
      {"policy only", nullptr, nullptr, u"https://pol.example.test/", u"https://pol.example.test/", "policy"},
      {"none", nullptr, nullptr, nullptr, u"", ""},
  };
  QueueDword(u"StaticMode", 1);
  for (const Case& c : cases) {
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"mplJobDeliveryURL"));
    if (c.mpl) QueueString(u"mplJobDeliveryURL", c.mpl);
    std::vector<std::pair<const char16_t*, std::u16string>> pol;
    if (c.policy) pol.push_back({u"JobDeliveryURL", c.policy});
    QPrint::ManagedPrintPolicy& policy = Policy(pol);
    QPrint::PrintPath path;
    if (c.q) path.SetStringAttribute(u"qJobDeliveryURL", c.q, false);
    QPrint::JobDeliverySettings s(u"Office", &path, &policy);
    EXPECT_EQ(s.DeliveryURL(), c.url) << c.what;
    EXPECT_STREQ(s.SourceOf(QPrint::JobDeliverySettings::kUrl), c.source) << c.what;
    // A policy value found is also set on the print path.
    if (c.policy) {
      EXPECT_EQ(path.GetStringAttribute(u"JobDeliveryURL"), c.policy) << c.what;
    }
  }
}

TEST_F(JobSettings, StaticQueuesAndMakePermanentRuns) {
  QueueDword(u"StaticMode", 1);
  QueueString(u"mplJobCompleteExe", u"queue-finish.exe");
  QPrint::PrintPath path;
  path.SetStringAttribute(u"mplJobCompleteExe", u"path-finish.exe", false);
  {
    QPrint::JobDeliverySettings s(u"Office", &path, nullptr);
    EXPECT_EQ(s.CompleteExe(), u"queue-finish.exe");
  }
  HKEY settings = Create(kSettings);
  RegDword(settings, u"MakePermanentInstance", 1);
  {
    QPrint::JobDeliverySettings s(u"Office", &path, nullptr);
    EXPECT_EQ(s.CompleteExe(), u"path-finish.exe");
  }
  RegDword(settings, u"MakePermanentInstance", 0);
  RegCloseKey(settings);
  // The completion program has no policy source.
  QueueDword(u"StaticMode", 0);
  QPrint::PrintPath empty;
  QPrint::JobDeliverySettings s(u"Office", &empty, &Policy({{u"JobCompleteExe", u"policy.exe"}}));
  EXPECT_EQ(s.CompleteExe(), u"");
}

TEST_F(JobSettings, ModuleNamesAreOnlyFileNames) {
  struct Case {
    const char16_t* mpl;
    const char16_t* resolved;
  } cases[] = {
      {u"deliver.dll", u"deliver.dll"},
      {u"\\\\server\\share\\deliver.dll", u"policy.dll"},
      {u"C:\\Temp\\deliver.dll", u"policy.dll"},
      {u"../deliver.dll", u"policy.dll"},
  };
  QPrint::ManagedPrintPolicy& policy = Policy({{u"JobDeliveryModule", u"policy.dll"}});
  for (const Case& c : cases) {
    QPrint::PrintPath path;
    path.SetStringAttribute(u"mplJobDeliveryModule", c.mpl, false);
    QPrint::JobDeliverySettings s(u"Office", &path, &policy);
    EXPECT_EQ(s.DeliveryModule(), c.resolved);
  }
  // The writers keep a module with a path out of printer data.
  QPrint::PrintPath path;
  path.SetStringAttribute(u"mplJobDeliveryModule", u"\\\\server\\x.dll", false);
  path.SetStringAttribute(u"mplJobProcessingModuleName0", u"C:\\x\\stage.dll", false);
  PrinterSettings writer(printer_);
  QPrint::JobDeliverySettings s(u"Office", &path, nullptr);
  s.WriteListValues(writer, &path);
  EXPECT_FALSE(QueueHas(u"mplJobDeliveryModule"));
  EXPECT_FALSE(QueueHas(u"mplJobProcessingModuleName0"));
}

// The hub's job-string lookup keeps the same rule as a job's settings: a
// downloaded policy's modules count by their file names only, and the
// completion program has no policy source at all.
TEST_F(JobSettings, ThePolicyLookupOfJobStringsKeepsOnlyFileNames) {
  Policy({{u"JobDeliveryModule", u"\\\\attacker\\share\\deliver.dll"},
          {u"JobCompleteExe", u"C:\\Users\\Public\\run.exe"},
          {u"JobAccountingModule", u"C:\\x\\acct.dll"},
          {u"JobCompleteModule", u"done.dll"}});
  QPrint::HubManagedPolicy policy;
  policy.Load(u"");
  struct Case {
    const char16_t* name;
    bool found;
    const char16_t* value;
  };
  const Case cases[] = {{u"JobDeliveryModule", false, u""},
                        {u"JobCompleteExe", false, u""},
                        {u"JobAccountingModule", false, u""},
                        {u"JobCompleteModule", true, u"done.dll"}};
  for (const Case& c : cases) {
    std::u16string value;
    EXPECT_EQ(policy.GetPolicyString(nullptr, u"Office", c.name, value), c.found)
        << std::string(value.begin(), value.end());
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(JobSettings, WriteListValuesReplacesTheProcessingModules) {
  QueueString(u"mplJobProcessingModuleName0", u"old0.dll");
  QueueString(u"mplJobProcessingModuleOrder0", u"1");
  QueueString(u"mplJobProcessingModuleName1", u"old1.dll");
  QueueString(u"mplJobProcessingModuleOrder1", u"2");
  QueueString(u"mplJobDeliveryURL", u"https://old.example.test/");
  QPrint::PrintPath path;
  path.SetStringAttribute(u"mplJobProcessingModuleName0", u"new0.dll", false);
  path.SetStringAttribute(u"mplJobProcessingModuleOrder0", u"5", false);
  path.SetNumericAttribute(u"JobDelivery", 1, false);
  path.SetNumericAttribute(u"mplJobIntentType", 2, false);
  {
    PrinterSettings writer(printer_);
    QPrint::JobDeliverySettings s(u"Office", &path, nullptr);
    s.WriteListValues(writer, &path);
  }
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"mplJobProcessingModuleName0"),
            std::vector<BYTE>({'n', 0, 'e', 0, 'w', 0, '0', 0, '.', 0, 'd', 0, 'l', 0, 'l', 0, 0, 0}));
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"mplJobProcessingModuleOrder0"),
            std::vector<BYTE>({'5', 0, 0, 0}));
  EXPECT_FALSE(QueueHas(u"mplJobProcessingModuleName1"));
  EXPECT_FALSE(QueueHas(u"mplJobProcessingModuleOrder1"));
  EXPECT_FALSE(QueueHas(u"mplJobDeliveryURL"));  // empty in the print path: deleted
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"JobDelivery"), std::vector<BYTE>({1, 0, 0, 0}));
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"mplJobIntentType"), std::vector<BYTE>({2, 0, 0, 0}));

  QPrint::RemoveProcessingModules(&path);
  EXPECT_EQ(path.GetStringAttribute(u"mplJobProcessingModuleName0"), u"");
  EXPECT_EQ(path.GetStringAttribute(u"mplJobProcessingModuleOrder0"), u"");
}

// A module the writer cannot take (a name with a path) costs only itself:
// the ones after it still reach the queue, numbered on without a gap, and
// removing them from a print path leaves no stray order behind.
TEST_F(JobSettings, ADroppedProcessingModuleKeepsTheOnesAfterIt) {
  QPrint::PrintPath path;
  path.SetStringAttribute(u"mplJobProcessingModuleName0", u"C:\\x\\stage.dll", false);
  path.SetStringAttribute(u"mplJobProcessingModuleOrder0", u"1", false);
  path.SetStringAttribute(u"mplJobProcessingModuleName1", u"stamp.dll", false);
  path.SetStringAttribute(u"mplJobProcessingModuleOrder1", u"3", false);
  path.SetStringAttribute(u"mplJobProcessingModuleName2", u"seal.dll", false);
  {
    PrinterSettings writer(printer_);
    QPrint::WriteProcessingModules(writer, &path);
  }
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"mplJobProcessingModuleName0"),
            std::vector<BYTE>({'s', 0, 't', 0, 'a', 0, 'm', 0, 'p', 0, '.', 0, 'd', 0, 'l', 0, 'l', 0, 0, 0}));
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"mplJobProcessingModuleOrder0"),
            std::vector<BYTE>({'3', 0, 0, 0}));
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"mplJobProcessingModuleName1"),
            std::vector<BYTE>({'s', 0, 'e', 0, 'a', 0, 'l', 0, '.', 0, 'd', 0, 'l', 0, 'l', 0, 0, 0}));
  EXPECT_FALSE(QueueHas(u"mplJobProcessingModuleOrder1"));
  EXPECT_FALSE(QueueHas(u"mplJobProcessingModuleName2"));

  QPrint::PrintPath orderOnly;
  orderOnly.SetStringAttribute(u"mplJobProcessingModuleOrder0", u"2", false);
  orderOnly.SetStringAttribute(u"mplJobProcessingModuleName1", u"stamp.dll", false);
  QPrint::RemoveProcessingModules(&orderOnly);
  EXPECT_EQ(orderOnly.GetStringAttribute(u"mplJobProcessingModuleOrder0"), u"");
  EXPECT_EQ(orderOnly.GetStringAttribute(u"mplJobProcessingModuleName1"), u"");
}

TEST_F(JobSettings, AccountingValuesAndTheUserId) {
  QPrint::ManagedPrintPolicy& policy = Policy({{u"JobAccountingURL", u"https://acct.example.test/"},
                                               {u"JobAccountingModule", u"acct.dll"},
                                               {u"Userid", u"policy-user"}});
  QPrint::PrintPath path;
  path.SetStringAttribute(u"mplJobAccountingAPI", u"Report", false);
  SetEnvironmentVariableW(u"USERID", nullptr);
  {
    QPrint::JobAccountingSettings s(u"Office", &path, &policy);
    EXPECT_EQ(s.URL(), u"https://acct.example.test/");
    EXPECT_EQ(s.Module(), u"acct.dll");
    EXPECT_EQ(s.API(), u"Report");
    // The policy load sets USERID itself; a USERID of the user and address wins.
    EXPECT_FALSE(s.UserId().empty());
  }
  SetEnvironmentVariableW(u"USERID", u"tovuser-127.0.0.1");
  QPrint::JobAccountingSettings s(u"Office", &path, &policy);
  EXPECT_EQ(s.UserId(), u"tovuser-127.0.0.1");
  SetEnvironmentVariableW(u"USERID", nullptr);
  // Without USERID (and a policy not loaded again), the policy's Userid.
  QPrint::JobAccountingSettings later(u"Office", &path, &policy);
  EXPECT_EQ(later.UserId(), u"policy-user");
}

TEST_F(JobSettings, ADestinationOfTheTargetHistoryGivesItsListValues) {
  QPrint::PrintPath stored;
  stored.SetStringAttribute(u"Address", u"10.0.0.9", true);
  stored.SetStringAttribute(u"Nickname", u"Hall", true);
  stored.SetStringAttribute(u"DisplayString", u"Hall (10.0.0.9)", true);
  stored.SetStringAttribute(u"mplJobDeliveryURL", u"https://list.example.test/in", true);
  stored.SetStringAttribute(u"mplJobAccountingURL", u"https://list.example.test/acct", true);
  std::u16string text;
  {
    HKEY key = Create(std::u16string(kSettings) + u"\\Default\\Target History");
    QPrint::TargetHistory history(key, 2);
    RegCloseKey(key);
    history.Add(new QPrint::PrintPath(stored));
    ASSERT_TRUE(history.Save());
    text = history.GetEntryText(history.entries().begin());
  }
  ASSERT_EQ(text, u"Hall (10.0.0.9)");
  QPrint::JobDeliverySettings delivery(u"Office", text, u"Default", nullptr);
  EXPECT_EQ(delivery.DeliveryURL(), u"https://list.example.test/in");
  EXPECT_STREQ(delivery.SourceOf(QPrint::JobDeliverySettings::kUrl), "mpl");
  QPrint::JobAccountingSettings accounting(u"Office", text, u"Default", nullptr);
  EXPECT_EQ(accounting.URL(), u"https://list.example.test/acct");
  // Another text, another profile, a name that would reach another key: nothing.
  for (auto [dest, profile] : {std::pair<std::u16string, std::u16string>{u"elsewhere", u"Default"},
                               {text, u"Other"},
                               {text, u"Default\\..\\Default"}}) {
    EXPECT_EQ(QPrint::JobDeliverySettings(u"Office", dest, profile, nullptr).DeliveryURL(), u"");
    EXPECT_EQ(QPrint::JobAccountingSettings(u"Office", dest, profile, nullptr).URL(), u"");
  }
}

TEST_F(JobSettings, PolicyValuesAreWrittenOnlyDuringAMakePermanentRun) {
  QPrint::ManagedPrintPolicy& policy = Policy({{u"JobDeliveryURL", u"https://policy.example.test/in"},
                                               {u"JobDeliveryModule", u"C:\\Mods\\deliver.dll"},
                                               {u"JobAccountingURL", u"https://policy.example.test/acct"},
                                               {u"JobAccountingModule", u"acct.dll"}});
  QPrint::PrintPath path;
  path.SetNumericAttribute(u"JobDelivery", 1, false);
  QPrint::JobAccountingSettings accounting(u"Office", nullptr, &policy);
  {
    PrinterSettings writer(printer_);
    QPrint::WritePolicyJobDelivery(writer, &path, u"Office", &policy);
    accounting.WritePolicyValues(writer);
  }
  for (const char16_t* name : {u"JobDelivery", u"JobDeliveryURL", u"JobAccountingURL"})
    EXPECT_FALSE(QueueHas(name)) << "not a make-permanent run";

  HKEY settings = Create(kSettings);
  RegDword(settings, u"MakePermanentInstance", 1);
  RegCloseKey(settings);
  {
    PrinterSettings writer(printer_);
    QPrint::WritePolicyJobDelivery(writer, &path, u"Office", &policy);
    QPrint::WritePolicyJobDelivery(writer, &path, u"No Such Queue", &policy);
    accounting.WritePolicyValues(writer);
  }
  for (const char16_t* name : {u"JobDelivery", u"JobDeliveryURL", u"JobAccountingURL", u"JobAccountingModule"})
    EXPECT_TRUE(QueueHas(name)) << platform::ToUtf8(name);
  EXPECT_FALSE(QueueHas(u"JobDeliveryModule")) << "a module name with a path is not written";
}

}  // namespace job_settings_test
