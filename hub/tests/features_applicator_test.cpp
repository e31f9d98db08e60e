// What a destination and the policy write into a queue: device facts, the
// configuration address, the PDL versions, the managed defaults and the
// colour halves of the user's policy store.
#include <gtest/gtest.h>

#include <optional>

#include "hub/features_applicator.h"
#include "hub/managed_print_policy.h"
#include "hub/print_path.h"
#include "hub/printer_settings.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace features_applicator_test {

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

class Applicator : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    const std::u16string guid = u"{6F1A2B3C-0000-4000-8000-00000000A001}";
    SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ, (LPBYTE)guid.c_str(),
                      DWORD((guid.size() + 1) * 2));
  }
  // "absent", or the value as a number or text.
  std::string Queue(const char16_t* name) {
    DWORD type = 0, needed = 0;
    BYTE data[512] = {};
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, data, sizeof data, &needed)) return "absent";
    if (type == REG_DWORD) {
      DWORD v;
      std::memcpy(&v, data, 4);
      return std::to_string(v);
    }
    std::string s;
    for (const char16_t* p = reinterpret_cast<const char16_t*>(data); *p; ++p) s += char(*p);
    return "'" + s + "'";
  }
  void QueueDword(const char16_t* name, DWORD v) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, (LPBYTE)&v, 4);
  }
  void QueueString(const char16_t* name, const std::u16string& s) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_SZ, (LPBYTE)s.c_str(), DWORD((s.size() + 1) * 2));
  }
  QPrint::ManagedPrintPolicy* Policy(const std::vector<std::pair<const char16_t*, DWORD>>& values) {
    HKEY settings = Create(kSettings);
    RegDword(settings, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
    RegCloseKey(settings);
    HKEY cache = Create(std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
    RegString(cache, u"Policy", u"http://policy.example.test/p.xml");
    RegDword(cache, u"LastPolicyQuery", GetTickCount() - 1);
    RegDword(cache, u"RefreshPolicy", 24);
    for (const auto& [n, v] : values) RegDword(cache, n, v);
    RegCloseKey(cache);
    policy_.emplace();
    return &*policy_;
  }
  std::optional<QPrint::ManagedPrintPolicy> policy_;
};

TEST_F(Applicator, DeviceFactsOfThePrintPath) {
  struct Case {
    const char* what;
    bool path;
    std::vector<std::pair<const char16_t*, DWORD>> numbers;
    bool mplColorOff;
    std::vector<std::pair<const char16_t*, std::string>> expect;
  } cases[] = {
      {"no level: not written", true, {{u"QuesIsColorDevice", 1}}, false,
       {{u"QuesPSLanguageLevel", "absent"}, {u"QuesIsColorDevice", "1"}, {u"QuesDisableDuplex", "0"}}},
      {"level 3, two-state colour", true, {{u"QuesPSLanguageLevel", 3}, {u"QuesBIDIIsColorDevice", 2}}, false,
       {{u"QuesPSLanguageLevel", "3"}, {u"QuesBIDIIsColorDevice", "0"}, {u"QuesIsColorDevice", "0"}}},
      {"the list marks it not colour", true, {{u"QuesIsColorDevice", 1}, {u"QuesPagesPerMinute", 45}}, true,
       {{u"QuesIsColorDevice", "0"}, {u"QuesPagesPerMinute", "45"}}},
      {"no print path", false, {}, false,
       {{u"QuesPSLanguageLevel", "absent"}, {u"QuesIsColorDevice", "0"}, {u"QuesDisableJobRetention", "0"},
        {u"mplDestinationType", "absent"}, {u"DeviceConfigAddress", "absent"}}},
  };
  for (const Case& c : cases) {
    for (const char16_t* n : {u"QuesPSLanguageLevel", u"QuesIsColorDevice", u"mplDestinationType", u"DeviceConfigAddress"})
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(n));
    HKEY color = Create(std::u16string(kSettings) + u"\\MPL\\COLOR");
    if (c.mplColorOff)
      RegDword(color, u"Hall-2", 0);
    else
      RegDeleteValueW(color, u"Hall-2");
    RegCloseKey(color);
    QueueString(u"mplDestinationType", u"old");
    QPrint::PrintPath path;
    path.SetStringAttribute(u"PrinterName", u"Hall-2", true);
    for (const auto& [n, v] : c.numbers) path.SetNumericAttribute(n, v, true);
    {
      PrinterSettings writer(printer_);
      QPrint::PrinterFeaturesApplicator applicator(nullptr, writer, c.path ? &path : nullptr);
      EXPECT_TRUE(applicator.ApplyDeviceAttributes(u"Office"));
    }
    for (const auto& [n, v] : c.expect) EXPECT_EQ(Queue(n), v) << c.what << " " << Queue(n);
  }
}

// In a make-permanent run the policy's delivery and accounting endpoints
// reach the queue with the destination's facts; in any other run they do
// not.
TEST_F(Applicator, ThePolicysEndpointsReachTheQueueInAMakePermanentRun) {
  QPrint::ManagedPrintPolicy* policy = Policy({});
  HKEY cache = Create(std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
  RegString(cache, u"JobDeliveryURL", u"https://policy.example.test/in");
  RegString(cache, u"JobAccountingURL", u"https://policy.example.test/acct");
  RegString(cache, u"JobAccountingModule", u"C:\\x\\acct.dll");
  RegCloseKey(cache);
  policy_.emplace();
  policy = &*policy_;
  for (bool permanent : {false, true}) {
    SCOPED_TRACE(permanent ? "make-permanent run" : "a switch");
    HKEY settings = Create(kSettings);
    if (permanent) RegDword(settings, u"MakePermanentInstance", 1);
    RegCloseKey(settings);
    QPrint::PrintPath path;
    path.SetStringAttribute(u"PrinterName", u"Hall-2", true);
    {
      PrinterSettings writer(printer_);
      QPrint::PrinterFeaturesApplicator applicator(policy, writer, &path);
      EXPECT_TRUE(applicator.ApplyDeviceAttributes(u"Office"));
    }
    EXPECT_EQ(Queue(u"JobDeliveryURL"), permanent ? "'https://policy.example.test/in'" : "absent");
    EXPECT_EQ(Queue(u"JobAccountingURL"), permanent ? "'https://policy.example.test/acct'" : "absent");
    EXPECT_EQ(Queue(u"JobAccountingModule"), "absent") << "a module with a path is never written";
  }
}

TEST_F(Applicator, ConfigAddressAndPdlVersions) {
  struct Case {
    DWORD autoCreated;
    const char16_t* clientPort;
    std::string address;
  } cases[] = {
      {0, nullptr, "'10.1.1.1'"},
      {1, u"USB001", "'10.1.1.1'"},
      {1, u"IP_10.9.9.9", "'IP_10.9.9.9'"},
  };
  for (const Case& c : cases) {
    QueueDword(u"QuesAutoCreated", c.autoCreated);
    if (c.clientPort) QueueString(u"QuesAutoCreatedClientPort", c.clientPort);
    QPrint::PrintPath path;
    path.SetStringAttribute(u"DeviceConfigAddress", u"10.1.1.1", true);
    path.SetNumericAttribute(u"ExternalConfigType", 0, true);
    PrinterSettings writer(printer_);
    QPrint::PrinterFeaturesApplicator applicator(nullptr, writer, &path);
    EXPECT_TRUE(applicator.ApplyConfigAddress());
    EXPECT_EQ(Queue(u"DeviceConfigAddress"), c.address);
  }
  // A device with PCL XL and PCL only: their versions, and an earlier PostScript blanked.
  QueueString(u"PDL-PostScript", u"3010");
  QPrint::PrintPath path;
  path.hasDevice = true;
  path.device.AddPdlCopy(QPrint::PdlInfo(47, "PCL XL", "3.0"));
  path.device.AddPdlCopy(QPrint::PdlInfo(3, "PCL", "5e"));
  path.device.AddPdlCopy(QPrint::PdlInfo(6, "PostScriptish", "9"));
  {
    PrinterSettings writer(printer_);
    QPrint::PrinterFeaturesApplicator applicator(nullptr, writer, &path);
    EXPECT_TRUE(applicator.ApplyPdlList());
  }
  EXPECT_EQ(Queue(u"PDL-PCL6"), "'3.0'");
  EXPECT_EQ(Queue(u"PDL-PCL5"), "'5e'");
  EXPECT_EQ(Queue(u"PDL-PostScript"), "''");
  EXPECT_EQ(Queue(u"PDL-PCL3"), "absent");
}

TEST_F(Applicator, ManagedDefaultsAndColourHalves) {
  auto store = QPrint::QueuePolicyStore::Open(u"Office");
  ASSERT_NE(store, nullptr);
  DWORD v = 0;
  // No markers: a managed value is released; 1000 stays.
  store->Set(u"ManagedDuplex", 2);
  store->Set(u"ManagedEconomode", 1000);
  {
    PrinterSettings writer(printer_);
    QPrint::PrinterFeaturesApplicator applicator(nullptr, writer, nullptr);
    EXPECT_TRUE(applicator.ApplyManagedSetting(u"ManagedDuplex", u"DuplexDefault", *store, true));
    EXPECT_FALSE(applicator.ApplyManagedSetting(u"ManagedEconomode", u"EconomodeDefault", *store, true));
  }
  ASSERT_TRUE(store->Get(u"ManagedDuplex", &v));
  EXPECT_EQ(v, 1000u);
  ASSERT_TRUE(store->Get(u"ManagedEconomode", &v));
  EXPECT_EQ(v, 1000u);

  // With the marker and a policy default: taken, and the settings rebuilt.
  QPrint::ManagedPrintPolicy* policy = Policy({{u"DuplexDefault", 2}, {u"Color", 0}});
  QPrint::PrintPath path;
  {
    PrinterSettings writer(printer_);
    QPrint::PrinterFeaturesApplicator applicator(policy, writer, &path);
    EXPECT_TRUE(applicator.ApplyPolicyDefaults(u"Office"));
  }
  ASSERT_TRUE(store->Get(u"ManagedDuplex", &v));
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(path.GetNumericAttribute(u"ForceDocPropCall"), 1u);
  ASSERT_TRUE(store->Get(u"ManagedPolicyVersion", &v));
  EXPECT_EQ(v, 1u);
  // Colour restricted by the policy before it was first applied: 0 becomes 1.
  ASSERT_TRUE(store->Get(u"QuesDisableColor", &v));
  EXPECT_EQ(v, 1u);
  // Feature switches the policy does not name default to on.
  ASSERT_TRUE(store->Get(u"QuesServicesTab", &v));
  EXPECT_EQ(v, 1u);

  // Colour allowed, the print path not disabling it, the previous low half 1: 0x00010000.
  policy = Policy({{u"Color", 1}});
  store->Set(u"QuesDisableColor", 1);
  {
    PrinterSettings writer(printer_);
    QPrint::PrinterFeaturesApplicator applicator(policy, writer, &path);
    EXPECT_TRUE(applicator.ApplyColorPolicy(*store));
  }
  ASSERT_TRUE(store->Get(u"QuesDisableColor", &v));
  EXPECT_EQ(v, 0x00010000u);

  // A policy default of 0 for a setting the queue does not hold yet changes
  // nothing: the missing value already reads as 0.
  policy = Policy({{u"DuplexDefault", 0}});
  {
    PrinterSettings writer(printer_);
    QPrint::PrinterFeaturesApplicator applicator(policy, writer, &path);
    EXPECT_FALSE(applicator.ApplyManagedSetting(u"ManagedFreshSetting", u"DuplexDefault", *store, true));
  }
  EXPECT_FALSE(store->Get(u"ManagedFreshSetting", &v));
}

}  // namespace features_applicator_test
