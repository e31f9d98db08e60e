// Policy documents into the policy cache, and the policy that reads them:
// where it is fetched from, how long a cache holds, the colour rules, the
// discovery switches and the directory policy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hub/hub_constants.h"
#include "hub/managed_print_policy.h"
#include "hub/policy_parser.h"
#include "platform/clock.h"
#include "test_root.h"
#include "web_server_fixture.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace managed_policy_test {

using policytest::WebServer;

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";

HKEY CreateKey(HKEY root, const std::u16string& path, DWORD options = 0) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  return key;
}

void SetDword(HKEY key, const char16_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void SetString(HKEY key, const char16_t* name, const std::u16string& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
}

// "" for a missing value, "dword:N" or "sz:TEXT" (UTF-8) otherwise.
std::string ValueOf(HKEY key, const std::u16string& name) {
  BYTE data[2048] = {};
  DWORD type = 0, size = sizeof data;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS) return "";
  if (type == REG_DWORD) {
    DWORD v;
    std::memcpy(&v, data, 4);
    return "dword:" + std::to_string(int32_t(v));
  }
  std::u16string text(reinterpret_cast<const char16_t*>(data));
  std::string utf8;
  for (char16_t c : text) {
    if (c < 0x80) utf8 += char(c);
    else if (c < 0x800) utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3F));
    else utf8 += char(0xE0 | (c >> 12)), utf8 += char(0x80 | ((c >> 6) & 0x3F)), utf8 += char(0x80 | (c & 0x3F));
  }
  return "sz:" + utf8;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Expand(const char16_t* text) {
  char16_t buffer[512] = {};
  ExpandEnvironmentStringsW(text, buffer, 512);
  return buffer;
}

const char* kPolicyDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PrintPolicy xmlns:p=\"urn:example:policy\">\n"
    "  <Color>false</Color>\n"
    "  <LocalPorts>0</LocalPorts>\n"
    "  <p:NetworkShares>1</p:NetworkShares>\n"
    "  <SEPMinimumPasswordLength>8</SEPMinimumPasswordLength>\n"
    "  <AllowUserDefaults>enable</AllowUserDefaults>\n"
    "  <ONLINESUPPORT>disabled</ONLINESUPPORT>\n"
    "  <WhenPrinting>\n\t firstjob </WhenPrinting>\n"
    "  <RefreshPolicy>999</RefreshPolicy>\n"
    "  <CustomMPL><Name>B\xc3\xbcro 1</Name><Path>http://lists.example.test/floor1.xml</Path></CustomMPL>\n"
    "  <CustomMPL><Name>Fleet</Name><Path>\\\\srv\\lists\\fleet.xml</Path><xmlType>qrl</xmlType></CustomMPL>\n"
    "  <CustomMPL><Name>Only a name</Name></CustomMPL>\n"
    "  <CustomMPL><Path>http://lists.example.test/only-a-path.xml</Path></CustomMPL>\n"
    "  <ApplicationExclude>1</ApplicationExclude>\n"
    "  <Application>editor</Application>\n"
    "  <Application> viewer</Application>\n"
    "  <NoPolicy>1</NoPolicy>\n"
    "  <LastPolicyQuery>5</LastPolicyQuery>\n"
    "  <Policy>http://elsewhere.example.test/</Policy>\n"
    "  <Foo>007</Foo>\n"
    "</PrintPolicy>\n";

class PolicyDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    RegCloseKey(CreateKey(HKEY_CURRENT_USER, kSettings));
    key_ = CreateKey(HKEY_CURRENT_USER, std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
  }
  void TearDown() override {
    if (key_) RegCloseKey(key_);
  }
  // No policy cache of an earlier process.
  void DropCache() {
    RegCloseKey(key_);
    key_ = nullptr;
    RegDeleteKeyW(HKEY_CURRENT_USER, (std::u16string(kSettings) + u"\\127.0.0.1").c_str());
  }
  tovtest::TempRoot root_;
  HKEY key_ = nullptr;
};

TEST_F(PolicyDocument, BecomesTheCacheValues) {
  {
    QPrint::ManagedPrintPolicyParser parser(key_);
    ASSERT_TRUE(parser.ParseText(kPolicyDocument));
  }
  struct Case {
    const char16_t* name;
    const char* value;
  } cases[] = {
      {u"Color", "dword:0"},
      {u"LocalPorts", "dword:0"},
      {u"NetworkShares", "dword:1"},
      {u"SEPMinimumPasswordLength", "dword:8"},
      {u"AllowUserDefaults", "dword:1"},
      {u"ONLINESUPPORT", "dword:0"},
      {u"WhenPrinting", "sz:firstjob"},
      {u"RefreshPolicy", "dword:999"},
      {u"CustomMPLCount", "dword:2"},
      {u"CustomMPLName0", "sz:B\xc3\xbcro 1"},
      {u"CustomMPLPath0", "sz:http://lists.example.test/floor1.xml"},
      {u"CustomMPLType0", "dword:0"},
      {u"CustomMPLName1", "sz:Fleet"},
      {u"CustomMPLPath1", "sz:\\\\srv\\lists\\fleet.xml"},
      {u"CustomMPLType1", "dword:1"},
      // A group with only a name is dropped; its name does not pass to the next group.
      {u"CustomMPLName2", ""},
      {u"CustomMPLPath2", ""},
      {u"ApplicationExclude", "dword:1"},
      {u"Application_1", "sz:editor"},
      {u"Application_2", "sz: viewer"},
      // Names no reader of the cache takes are not written by a document.
      {u"NoPolicy", ""},
      {u"LastPolicyQuery", ""},
      {u"Policy", ""},
      {u"Foo", ""},
      {u"PrintPolicy", ""},
      {u"Name", ""},
      {u"Path", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueOf(key_, c.name), c.value) << ValueOf(key_, c.name);
}

// The reader's vocabulary and the hub's table of policy elements name the
// same values: every value row of the table (the rows after its end too) is
// a name the reader stores, so a name added to one is missed by neither.
TEST(PolicyVocabulary, TheReaderTakesEveryValueOfTheHubsTable) {
  constexpr DWORD kContainer = 5;
  size_t values = 0;
  for (size_t i = 0; i < hub::kPolicyElementRows; ++i) {
    const hub::PolicyElement& row = hub::kPolicyElements[i];
    if (!row.name || row.type == kContainer) continue;
    // The parts of an application's row are stored under the row's own name.
    const std::u16string name = row.name;
    if (name == u"Name" || name == u"Path" || name == u"xmlType") continue;
    ++values;
    EXPECT_TRUE(QPrint::IsPolicyValueName(row.name)) << std::string(name.begin(), name.end());
  }
  EXPECT_GT(values, 70u);
}

TEST_F(PolicyDocument, UntypedElementsAndBrokenDocuments) {
  struct Case {
    const char* element;
    const char* text;
    const char* value;
  } cases[] = {
      {"OrderSupplies", "true", "dword:1"},
      {"OrderSupplies", "Enable", "dword:1"},
      {"OrderSupplies", "0", "dword:0"},
      {"SEPMinimumPasswordLength", "-5", "dword:-5"},
      {"SEPMinimumPasswordLength", "007", "sz:007"},
      // A negative count of lists is refused; a text longer than any
      // address or path is not stored.
      {"CustomMPLCount", "-1", ""},
      {"CustomMPLCount", "2", "dword:2"},
      {"JobCompleteExe", "  finish.exe ", "sz:finish.exe"},
      {"JobCompleteExe", "   ", ""},
  };
  for (const Case& c : cases) {
    RegDeleteValueW(key_, Wide(c.element).c_str());
    std::string doc = std::string("<r><") + c.element + ">" + c.text + "</" + c.element + "></r>";
    QPrint::ManagedPrintPolicyParser parser(key_);
    EXPECT_TRUE(parser.ParseText(doc.c_str()));
    EXPECT_EQ(ValueOf(key_, Wide(c.element)), c.value) << c.element << " " << c.text;
  }
  {
    RegDeleteValueW(key_, u"JobDeliveryURL");
    const std::string doc = "<r><JobDeliveryURL>" + std::string(QPrint::kMaxPolicyTextChars + 1, 'A') +
                            "</JobDeliveryURL><Color>false</Color></r>";
    QPrint::ManagedPrintPolicyParser parser(key_);
    EXPECT_TRUE(parser.ParseText(doc.c_str()));
    EXPECT_EQ(ValueOf(key_, u"JobDeliveryURL"), "");
    EXPECT_EQ(ValueOf(key_, u"Color"), "dword:0");
  }
  // A document that breaks off keeps what came before the break.
  QPrint::ManagedPrintPolicyParser parser(key_);
  EXPECT_FALSE(parser.ParseText("<r><Restricted>1</Restricted><Color>1</Color><Bluetooth>"));
  EXPECT_EQ(ValueOf(key_, u"Restricted"), "dword:1");
  EXPECT_EQ(ValueOf(key_, u"Bluetooth"), "");
}

class PolicyServer : public PolicyDocument {
 protected:
  void SetUp() override {
    PolicyDocument::SetUp();
    ASSERT_TRUE(policytest::TestAuthorities().ok);
    ASSERT_TRUE(server_.ok());
    policytest::TrustRoots(root_.path(), policytest::TestAuthorities().trustedCa);
  }
  WebServer server_;
};

TEST_F(PolicyServer, A403OnHttpIsAskedOnceMoreOverHttps) {
  server_.Put("policy.xml", "<r><SEPMinimumPasswordLength>12</SEPMinimumPasswordLength></r>");
  QPrint::ManagedPrintPolicyParser parser(key_);
  ASSERT_TRUE(parser.ParseFile(server_.Url("http", "/https-only/policy.xml").c_str()));
  EXPECT_EQ(ValueOf(key_, u"SEPMinimumPasswordLength"), "dword:12");
  std::vector<std::string> log = server_.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "http GET /https-only/policy.xml HTTP/1.1\tJX Quessa Printing");
  EXPECT_EQ(log[1], "https GET /https-only/policy.xml HTTP/1.1\tJX Quessa Printing");

  // Other failures, and a 403 over https, are not asked again.
  struct Case {
    std::u16string url;
  } cases[] = {{server_.Url("http", "/status/404")}, {server_.Url("https", "/status/403")}};
  for (const Case& c : cases) {
    size_t before = server_.Log().size();
    QPrint::ManagedPrintPolicyParser again(key_);
    EXPECT_FALSE(again.ParseFile(c.url.c_str()));
    EXPECT_EQ(server_.Log().size(), before + 1);
  }
}

// The policy object over a user settings key that points at the server.
TEST_F(PolicyServer, LoadsTheServerPolicyWithTheQueryString) {
  server_.Put("policy", "<r><Color>1</Color><SEPMinimumPasswordLength>8</SEPMinimumPasswordLength>"
                        "<LocalPorts>false</LocalPorts><Userid>ann.k</Userid></r>");
  DropCache();
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetString(user, u"Policy", server_.Url("http", "/policy"));
  SetString(user, u"MPPQueryString", u"?site=hall%202");
  RegCloseKey(user);

  QPrint::ManagedPrintPolicy policy;
  EXPECT_TRUE(policy.IsEnabled(nullptr, false));
  EXPECT_EQ(policy.localAddress(), u"127.0.0.1");
  DWORD length = 0;
  EXPECT_TRUE(policy.GetPolicyDword(u"SEPMinimumPasswordLength", length));
  EXPECT_EQ(length, 8u);
  EXPECT_FALSE(policy.IsComponentAllowed(QPrint::kLocalPortDiscoveryId));
  EXPECT_TRUE(policy.IsComponentAllowed(QPrint::kNetworkShareDiscoveryId));   // a default
  EXPECT_FALSE(policy.IsComponentAllowed(QPrint::kBluetoothDiscoveryId));     // a default
  EXPECT_TRUE(policy.IsColorAllowed(false));
  std::u16string id;
  EXPECT_TRUE(policy.GetPolicyString(u"Userid", id));
  EXPECT_EQ(id, u"ann.k");
  char16_t env[64] = {};
  GetEnvironmentVariableW(u"USERID", env, 64);
  EXPECT_EQ(std::u16string(env), u"ann.k");

  std::vector<std::string> log = server_.Log();
  ASSERT_EQ(log.size(), 1u);
  std::u16string user16 = Expand(u"%USERNAME%");
  EXPECT_EQ(log[0], "http GET /policy?userName=" + std::string(user16.begin(), user16.end()) +
                        "&site=hall%202 HTTP/1.1\tJX Quessa Printing");
  // The configuration marker is written for the next process.
  HKEY check = CreateKey(HKEY_CURRENT_USER, kSettings);
  EXPECT_EQ(ValueOf(check, u"ZORQVA"), "dword:" + std::to_string(int32_t(QPrint::kPolicyConfiguredMarker)));
  RegCloseKey(check);
}

// A user name with a blank, "&" or "#" reaches the server in its own field:
// the server's policy is the one in force for that user.
TEST_F(PolicyServer, AUserNameWithBlanksAndSeparatorsReachesTheServerEncoded) {
  server_.Put("policy", "<r><Color>false</Color><LocalPorts>0</LocalPorts></r>");
  struct Case {
    const char16_t* user;
    const char* query;
  };
  const Case cases[] = {{u"John Smith", "userName=John%20Smith"},
                        {u"a&b#c", "userName=a%26b%23c"},
                        {u"J\u00F6rg", "userName=J%C3%B6rg"}};
  char16_t saved[256] = {};
  GetEnvironmentVariableW(u"USERNAME", saved, 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query));
    DropCache();
    HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
    SetString(user, u"Policy", server_.Url("http", "/policy"));
    RegCloseKey(user);
    SetEnvironmentVariableW(u"USERNAME", c.user);
    const size_t before = server_.Log().size();
    QPrint::ManagedPrintPolicy policy;
    EXPECT_TRUE(policy.IsEnabled(nullptr, false));
    EXPECT_FALSE(policy.IsComponentAllowed(QPrint::kLocalPortDiscoveryId)) << "the server's policy is in force";
    const std::vector<std::string> log = server_.Log();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), std::string("http GET /policy?") + c.query + " HTTP/1.1\tJX Quessa Printing");
  }
  SetEnvironmentVariableW(u"USERNAME", saved);
}

TEST_F(PolicyServer, TheCacheHoldsForItsInterval) {
  platform::clock::UseVirtualTime(true);
  server_.Put("p.xml", "<r><ShowProfiles>0</ShowProfiles></r>");
  const std::u16string location = server_.Url("http", "/p.xml");
  DropCache();
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetString(user, u"Policy", location);
  SetDword(user, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  RegCloseKey(user);
  struct Case {
    const char* what;
    DWORD refresh;        // RefreshPolicy in the cache
    uint64_t laterMs;     // time since the last fetch
    bool fetched;
  } cases[] = {
      {"999 means hours", 999, 998ull * 3600000, false},
      {"1000 means milliseconds: 999 ms", 1000, 999, false},
      {"1000 means milliseconds: 1001 ms", 1000, 1001, true},
      {"24 hours", 24, 25ull * 3600000, true},
  };
  for (const Case& c : cases) {
    if (GetTickCount() >= 0x10000000u) platform::clock::AdvanceMs(0x100000000ull - GetTickCount() + 1000);
    {
      QPrint::ManagedPrintPolicy first;
      ASSERT_TRUE(first.IsEnabled(nullptr, false)) << c.what;
      SetDword(first.cacheKey(), u"RefreshPolicy", c.refresh);
    }
    size_t before = server_.Log().size();
    platform::clock::AdvanceMs(c.laterMs);
    QPrint::ManagedPrintPolicy second;
    EXPECT_TRUE(second.IsEnabled(nullptr, false)) << c.what;
    EXPECT_EQ(server_.Log().size(), before + (c.fetched ? 1 : 0)) << c.what;
    EXPECT_FALSE(second.GetPolicyBool(u"ShowProfiles", true)) << c.what;
  }
  // A tick count that restarted (now below the last fetch) makes the cache stale.
  {
    QPrint::ManagedPrintPolicy first;
    ASSERT_TRUE(first.IsEnabled(nullptr, false));
    SetDword(first.cacheKey(), u"LastPolicyQuery", GetTickCount() + 5000);
  }
  size_t before = server_.Log().size();
  QPrint::ManagedPrintPolicy second;
  EXPECT_TRUE(second.IsEnabled(nullptr, false));
  EXPECT_EQ(server_.Log().size(), before + 1);
  platform::clock::UseVirtualTime(false);
}

TEST_F(PolicyDocument, PolicyLocations) {
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  const std::u16string q = u"?userName=" + Expand(u"%USERNAME%");
  const std::u16string amp = u"&userName=" + Expand(u"%USERNAME%");
  HANDLE f = CreateFileW(u"C:\\Policy\\site.xml", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    CreateDirectoryW(u"C:\\Policy", nullptr);
    f = CreateFileW(u"C:\\Policy\\site.xml", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  }
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  struct Case {
    const char16_t* setting;
    bool built;
    std::u16string location;
  } cases[] = {
      {u"https://policy.example.test/site.xml", true, u"https://policy.example.test/site.xml"},
      {u"https://policy.example.test/get?site=2", true, u"https://policy.example.test/get?site=2" + amp},
      {u"http://policy.example.test/get", true, u"http://policy.example.test/get" + q},
      {u"127.0.0.1", true, u"http://127.0.0.1/policy" + q},
      {u"C:\\Policy\\site.xml", true, u"C:\\Policy\\site.xml"},
  };
  for (const Case& c : cases) {
    SetString(user, u"Policy", c.setting);
    QPrint::ManagedPrintPolicy policy;
    std::u16string location;
    EXPECT_EQ(policy.BuildPolicyUrl(user, location), c.built);
    EXPECT_EQ(location, c.location);
  }
  RegCloseKey(user);
}

TEST_F(PolicyDocument, AConfiguredPolicyWithoutALocationRefusesNoService) {
  // Configured through the query text alone: no location can be built.
  DropCache();
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetString(user, u"MPPQueryString", u"site=2");
  RegCloseKey(user);
  QPrint::ManagedPrintPolicy policy;
  EXPECT_FALSE(policy.IsEnabled(nullptr, false));
  for (const GUID& id : {QPrint::kLocalPortDiscoveryId, QPrint::kNetworkShareDiscoveryId, QPrint::kTcpIpDiscoveryId,
                         QPrint::kBluetoothDiscoveryId})
    EXPECT_TRUE(policy.IsComponentAllowed(id));
  ASSERT_NE(policy.cacheKey(), nullptr);
  EXPECT_EQ(ValueOf(policy.cacheKey(), u"NoPolicy"), "dword:1");
  EXPECT_EQ(ValueOf(policy.cacheKey(), u"RefreshPolicy"), "dword:10800000");
  EXPECT_EQ(ValueOf(policy.cacheKey(), u"Policy"), "sz:");
  // A later process takes the fresh no-policy cache the same way.
  QPrint::ManagedPrintPolicy later;
  EXPECT_FALSE(later.IsEnabled(nullptr, false));
  EXPECT_TRUE(later.IsComponentAllowed(QPrint::kLocalPortDiscoveryId));
}

TEST_F(PolicyDocument, TheDirectoryPolicyAnswersAlone) {
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetDword(user, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  SetDword(user, u"ZORADS", QPrint::kPolicyConfiguredMarker);
  SetDword(user, u"ADSLoginSimulator", 0);
  RegCloseKey(user);
  HKEY directory = CreateKey(HKEY_CURRENT_USER, QPrint::kDirectoryPolicyKey);
  SetDword(directory, u"ShowProfiles", 0);
  RegCloseKey(directory);
  // A fresh server-policy cache.
  SetString(key_, u"Policy", u"http://policy.example.test/p.xml");
  SetDword(key_, u"LastPolicyQuery", GetTickCount() - 1);
  SetDword(key_, u"RefreshPolicy", 24);
  SetDword(key_, u"OnlyOnServer", 1);
  SetDword(key_, u"ShowProfiles", 1);

  // ADSLoginSimulator 0: the directory is not reachable; the server policy answers.
  {
    QPrint::ManagedPrintPolicy policy;
    EXPECT_TRUE(policy.IsEnabled(nullptr, true));
    EXPECT_FALSE(policy.IsDirectoryPolicyActive());
    EXPECT_TRUE(policy.GetPolicyBool(u"ShowProfiles", false));
    DWORD v = 0;
    EXPECT_TRUE(policy.GetPolicyDword(u"OnlyOnServer", v));
  }
  // Reachable: the directory policy alone answers.
  user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetDword(user, u"ADSLoginSimulator", 1);
  RegCloseKey(user);
  QPrint::ManagedPrintPolicy policy;
  EXPECT_TRUE(policy.IsEnabled(nullptr, false));
  EXPECT_TRUE(policy.IsDirectoryPolicyActive());
  EXPECT_FALSE(policy.IsEnabled(nullptr, true));
  EXPECT_FALSE(policy.GetPolicyBool(u"ShowProfiles", true));
  DWORD v = 0;
  EXPECT_FALSE(policy.GetPolicyDword(u"OnlyOnServer", v));
}

// The colour rules, read from a key as the policy reads them.
class ColorRules : public PolicyDocument {
 protected:
  // Sets the wall clock so that local time reads hh:mm.
  void SetLocalTime(int hour, int minute) {
    SYSTEMTIME probe{2026, 12, 0, 13, 12, 0, 0, 0};
    platform::clock::FixWallClock(&probe);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    int offset = (local.wHour * 60 + local.wMinute) - 12 * 60;
    int utc = ((hour * 60 + minute - offset) % 1440 + 1440) % 1440;
    SYSTEMTIME t{2026, 12, 0, 13, WORD(utc / 60), WORD(utc % 60), 0, 0};
    platform::clock::FixWallClock(&t);
    GetLocalTime(&local);
    ASSERT_EQ(local.wHour * 60 + local.wMinute, hour * 60 + minute);
  }
  void TearDown() override {
    platform::clock::FixWallClock(nullptr);
    PolicyDocument::TearDown();
  }
  void EveryDay(const char16_t* rule, int onH, int onM, int offH, int offM, bool dropOffMinute = false) {
    for (const char16_t* day : {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"}) {
      std::u16string d(day);
      SetString(key_, (d + u"Color").c_str(), rule);
      SetDword(key_, (d + u"ColorOnHour").c_str(), onH);
      SetDword(key_, (d + u"ColorOnMinute").c_str(), onM);
      SetDword(key_, (d + u"ColorOffHour").c_str(), offH);
      if (dropOffMinute)
        RegDeleteValueW(key_, (d + u"ColorOffMinute").c_str());
      else
        SetDword(key_, (d + u"ColorOffMinute").c_str(), offM);
    }
  }
};

TEST_F(ColorRules, TheScheduleOfTheDay) {
  struct Case {
    const char16_t* rule;
    int onH, onM, offH, offM;
    bool dropOne;
    int hour, minute;
    bool allowed;
  } cases[] = {
      {u"Specify time", 22, 0, 6, 0, false, 23, 30, true},
      {u"Specify time", 22, 0, 6, 0, false, 5, 59, true},
      {u"Specify time", 22, 0, 6, 0, false, 6, 0, false},
      {u"Specify time", 22, 0, 6, 0, false, 22, 0, false},
      {u"Specify time", 22, 0, 6, 0, false, 12, 0, false},
      {u"specify TIME", 8, 30, 17, 0, false, 8, 31, true},
      {u"Specify time", 8, 30, 17, 0, false, 8, 30, false},
      {u"Specify time", 8, 30, 17, 0, false, 17, 0, false},
      {u"Specify time", 9, 0, 9, 0, false, 9, 0, false},
      {u"Specify time", 9, 0, 9, 0, false, 15, 0, false},
      {u"Specify time", 8, 30, 17, 0, true, 3, 0, true},   // one number missing: all day
      {u"Restrict Color all day", 0, 0, 0, 0, false, 12, 0, false},
      {u"RESTRICT COLOR ALL DAY", 0, 0, 0, 0, false, 12, 0, false},
      {u"Allow", 22, 0, 6, 0, false, 12, 0, true},
  };
  QPrint::ManagedPrintPolicy policy;
  for (const Case& c : cases) {
    EveryDay(c.rule, c.onH, c.onM, c.offH, c.offM, c.dropOne);
    SetLocalTime(c.hour, c.minute);
    EXPECT_EQ(policy.IsColorTimeAllowed(key_), c.allowed) << c.hour << ":" << c.minute;
  }
  // Without a rule for the day, colour is allowed.
  HKEY empty = CreateKey(HKEY_CURRENT_USER, std::u16string(kSettings) + u"\\Empty");
  EXPECT_TRUE(policy.IsColorTimeAllowed(empty));
  RegCloseKey(empty);
}

TEST_F(ColorRules, TheApplicationList) {
  char16_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string exe(path);
  exe = exe.substr(exe.find_last_of(u"\\/") + 1);
  ASSERT_FALSE(exe.empty());
  std::u16string upper;
  for (char16_t c : exe) upper += (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  const std::u16string part = upper.substr(0, 4);  // any case, part of the name
  struct Case {
    int exclude;  // -1: no ApplicationExclude
    std::vector<std::pair<int, std::u16string>> entries;
    bool allowed;
  } cases[] = {
      {-1, {{1, part}}, true},
      {1, {}, true},
      {1, {{1, part}}, false},
      {1, {{1, u"otherapp"}, {2, part}}, false},
      {1, {{2, part}}, true},           // the list stops at the first missing number
      {1, {{1, u" " + part}}, true},    // a blank-led entry never matches
      {1, {{1, u""}, {2, part}}, false},
      {0, {}, false},                   // 0 refuses colour to every application
  };
  QPrint::ManagedPrintPolicy policy;
  for (const Case& c : cases) {
    RegDeleteValueW(key_, u"ApplicationExclude");
    for (int n = 1; n <= 3; ++n) RegDeleteValueW(key_, (u"Application_" + Wide(std::to_string(n))).c_str());
    if (c.exclude >= 0) SetDword(key_, u"ApplicationExclude", DWORD(c.exclude));
    for (const auto& [n, text] : c.entries) SetString(key_, (u"Application_" + Wide(std::to_string(n))).c_str(), text);
    EXPECT_EQ(policy.IsColorApplicationAllowed(key_), c.allowed) << c.exclude << " " << c.entries.size();
  }
}

}  // namespace managed_policy_test

#include "test_queue.h"

namespace managed_policy_test {

class PolicyQueue : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
};

TEST_F(PolicyQueue, AnExemptQueueGetsNoServerPolicy) {
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetDword(user, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  RegCloseKey(user);
  HKEY cache = CreateKey(HKEY_CURRENT_USER, std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
  SetString(cache, u"Policy", u"http://policy.example.test/p.xml");
  SetDword(cache, u"LastPolicyQuery", GetTickCount() - 1);
  SetDword(cache, u"Color", 0);
  RegCloseKey(cache);
  {
    QPrint::ManagedPrintPolicy policy;
    EXPECT_TRUE(policy.IsEnabled(u"Office", false));
    EXPECT_FALSE(policy.IsPrinterExempt(printer_));
  }
  DWORD marker = QPrint::kQueueExemptMarker;
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZORQVA"), REG_DWORD, reinterpret_cast<LPBYTE>(&marker), 4);
  QPrint::ManagedPrintPolicy policy;
  EXPECT_FALSE(policy.IsEnabled(u"Office", false));
  EXPECT_TRUE(policy.IsColorAllowed(true));
  // Exempt from both: the directory marker too.
  SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ZORADS"), REG_DWORD, reinterpret_cast<LPBYTE>(&marker), 4);
  EXPECT_TRUE(policy.IsPrinterExempt(printer_));
}

TEST_F(PolicyQueue, TheDirectoryMarkerBackup) {
  HKEY user = CreateKey(HKEY_CURRENT_USER, kSettings);
  SetDword(user, u"ZORADS", 7);
  DWORD marker = 0;
  EXPECT_TRUE(QPrint::ReadAdsPolicyMarker(marker));
  EXPECT_EQ(marker, 7u);
  EXPECT_FALSE(QPrint::ReadServerPolicyMarker(marker));
  const std::u16string guid = u"{6F1A2B3C-0000-4000-8000-00000000B002}";
  SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ, (LPBYTE)guid.c_str(),
                    DWORD((guid.size() + 1) * 2));
  EXPECT_FALSE(QPrint::HasAdsPolicyChanged(u"Office"));  // no backup yet
  QPrint::SaveAdsPolicyMarkerBackup(u"Office");
  EXPECT_FALSE(QPrint::HasAdsPolicyChanged(u"Office"));
  SetDword(user, u"ZORADS", 8);
  EXPECT_TRUE(QPrint::HasAdsPolicyChanged(u"Office"));
  RegCloseKey(user);
}

}  // namespace managed_policy_test
