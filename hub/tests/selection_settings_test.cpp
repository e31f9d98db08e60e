// The chooser's selection settings: the user's values, what a managed policy
// overrides, and the list of the user's own profiles.
#include <gtest/gtest.h>

#include <optional>

#include "hub/managed_print_policy.h"
#include "hub/selection_settings.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace selection_settings_test {

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";

HKEY Create(const std::u16string& path, DWORD options = 0) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  return key;
}
void SetDword(HKEY key, const char16_t* name, DWORD value, DWORD type = REG_DWORD) {
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
void SetString(HKEY key, const char16_t* name, const std::u16string& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
}
std::u16string GetString(HKEY key, const char16_t* name) {
  char16_t buffer[512] = {};
  DWORD size = sizeof buffer - 2, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
    return u"<none>";
  return buffer;
}

// A server policy whose cache is fresh and holds `values`.
void FreshPolicyCache(HKEY settings, const std::vector<std::pair<const char16_t*, std::u16string>>& strings,
                      const std::vector<std::pair<const char16_t*, DWORD>>& dwords) {
  SetDword(settings, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  HKEY cache = Create(std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
  SetString(cache, u"Policy", u"http://policy.example.test/p.xml");
  SetDword(cache, u"LastPolicyQuery", GetTickCount() - 1);
  SetDword(cache, u"RefreshPolicy", 24);
  for (const auto& [n, v] : strings) SetString(cache, n, v);
  for (const auto& [n, v] : dwords) SetDword(cache, n, v);
  RegCloseKey(cache);
}

TEST(SelectionSettings, UserValuesAndPolicyOverrides) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char16_t*, DWORD>> user;
    bool policy;
    std::vector<std::pair<const char16_t*, std::u16string>> policyStrings;
    std::vector<std::pair<const char16_t*, DWORD>> policyDwords;
    DWORD prompt, verify;
    bool profiles, restricted;
  } cases[] = {
      {"defaults", {}, false, {}, {}, 0, 1, true, false},
      {"out of range ignored", {{u"PromptMethod", 3}, {u"DeviceVerifyLevel", 2}}, false, {}, {}, 0, 2, true, false},
      {"user values", {{u"PromptMethod", 2}, {u"EnableProfiles", 0}, {u"Restricted", 1}}, false, {}, {}, 2, 1,
       false, true},
      {"policy words in any case", {{u"PromptMethod", 2}}, true,
       {{u"WhenPrinting", u"FirstJob"}, {u"DeviceVerifyLevel", u"HIGH"}}, {}, 1, 0, true, false},
      {"unknown policy words leave the user's", {{u"PromptMethod", 2}, {u"DeviceVerifyLevel", 2}}, true,
       {{u"WhenPrinting", u"sometimes"}, {u"DeviceVerifyLevel", u"strict"}}, {}, 2, 2, true, false},
      {"policy ShowProfiles", {{u"EnableProfiles", 1}}, true, {}, {{u"ShowProfiles", 0}}, 0, 1, false, false},
      // Restricted by the policy: ShowProfiles is not consulted.
      {"policy Restricted", {{u"EnableProfiles", 1}}, true, {}, {{u"Restricted", 1}, {u"ShowProfiles", 0}}, 0, 1,
       true, true},
  };
  for (const Case& c : cases) {
    tovtest::TempRoot root;
    HKEY settings = Create(kSettings);
    for (const auto& [n, v] : c.user) SetDword(settings, n, v);
    std::optional<QPrint::ManagedPrintPolicy> policy;
    if (c.policy) {
      FreshPolicyCache(settings, c.policyStrings, c.policyDwords);
      policy.emplace();
    }
    QPrint::SelectionSettings s(u"C:\\Temp", settings, nullptr, nullptr, u"Hall", policy ? &*policy : nullptr);
    EXPECT_EQ(s.PromptMethod(), c.prompt) << c.what;
    EXPECT_EQ(s.DeviceVerifyLevel(), c.verify) << c.what;
    EXPECT_EQ(s.profilesOffered(), c.profiles) << c.what;
    EXPECT_EQ(s.restricted(), c.restricted) << c.what;
    RegCloseKey(settings);
  }
}

TEST(SelectionSettings, OnlyTheMakersDevicesUnderPolicy) {
  tovtest::TempRoot root;
  HKEY settings = Create(kSettings);
  {
    QPrint::SelectionSettings s(u"", settings, nullptr, nullptr, u"Hall", nullptr);
    EXPECT_TRUE(s.IsAnyVendorAllowed());
  }
  FreshPolicyCache(settings, {}, {{u"RequireJXDevices", 1}});
  QPrint::ManagedPrintPolicy policy;
  QPrint::SelectionSettings s(u"", settings, nullptr, nullptr, u"Hall", &policy);
  EXPECT_FALSE(s.IsAnyVendorAllowed());
  RegCloseKey(settings);
}

TEST(SelectionSettings, TheProfileList) {
  tovtest::TempRoot root;
  HKEY settings = Create(kSettings);
  QPrint::SelectionSettings s(u"", settings, nullptr, nullptr, u"Hall", nullptr);
  EXPECT_TRUE(s.SetCurrentProfile(u"Home"));
  EXPECT_TRUE(s.SetCurrentProfile(u"HomeOffice"));
  EXPECT_EQ(GetString(settings, u"CustomProfiles"), u"Home;HomeOffice;");
  EXPECT_EQ(GetString(settings, u"CurrentProfile"), u"HomeOffice");
  ASSERT_NE(s.historyKey(), nullptr);

  // Switching to the current profile again writes nothing.
  RegDeleteValueW(settings, u"CurrentProfile");
  EXPECT_TRUE(s.SetCurrentProfile(u"HomeOffice"));
  EXPECT_EQ(GetString(settings, u"CurrentProfile"), u"<none>");

  // An existing profile key leaves the list as it is.
  SetString(settings, u"CustomProfiles", u"HomeOffice;");
  EXPECT_TRUE(s.SetCurrentProfile(u"Home"));
  EXPECT_EQ(GetString(settings, u"CustomProfiles"), u"HomeOffice;");

  SetString(settings, u"CustomProfiles", u"Home;HomeOffice;");
  s.RemoveCustomProfile(u"Home");
  EXPECT_EQ(GetString(settings, u"CustomProfiles"), u"HomeOffice;");
  s.RemoveCustomProfile(u"Office");  // only whole entries
  EXPECT_EQ(GetString(settings, u"CustomProfiles"), u"HomeOffice;");

  // Names that would reach another key or split the list are refused.
  for (const char16_t* bad : {u"", u"..\\MPLCache", u"a;b", u"x\\Target History"}) {
    EXPECT_FALSE(s.SetCurrentProfile(bad));
    EXPECT_EQ(GetString(settings, u"CurrentProfile"), u"Home");
  }
  HKEY probe = nullptr;
  EXPECT_NE(RegOpenKeyExW(settings, u"a;b", 0, KEY_READ, &probe), ERROR_SUCCESS);
  RegCloseKey(settings);
}

// A profile list stored without its terminator, of an odd size: read to
// its end and no further, and the new profile joins what it holds.
TEST(SelectionSettings, AProfileListOfAnOddSizeIsReadToItsEnd) {
  tovtest::TempRoot root;
  HKEY settings = Create(kSettings);
  const BYTE odd[] = {'A', 0, ';', 0, 'B'};
  RegSetValueExW(settings, u"CustomProfiles", 0, REG_SZ, odd, sizeof odd);
  QPrint::SelectionSettings s(u"", settings, nullptr, nullptr, u"Hall", nullptr);
  EXPECT_TRUE(s.SetCurrentProfile(u"Home"));
  EXPECT_EQ(GetString(settings, u"CustomProfiles"), u"A;Home;");
  RegCloseKey(settings);
}

TEST(SelectionSettings, ListHelpers) {
  struct Case {
    const char16_t* list;
    const char16_t* name;
    bool holds;
    const char16_t* without;
  } cases[] = {
      {u"Home;HomeOffice;", u"Home", true, u"HomeOffice;"},
      {u"Home;HomeOffice;", u"HomeOffice", true, u"Home;"},
      {u"Home;HomeOffice;", u"home", false, u"Home;HomeOffice;"},
      {u"Home;HomeOffice;", u"Office", false, u"Home;HomeOffice;"},
      {u"A;B", u"B", true, u"A;"},
      {u"", u"A", false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QPrint::ProfileListHolds(c.list, c.name), c.holds);
    EXPECT_EQ(QPrint::ProfileListWithout(c.list, c.name), c.without);
  }
}

}  // namespace selection_settings_test
