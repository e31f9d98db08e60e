// Managed printer lists registered as discovery services: which lists, their
// addresses and capabilities, and the https retry of the policy's list.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "hub/components.h"
#include "hub/discovery.h"
#include "hub/managed_list_discovery.h"
#include "hub/managed_print_policy.h"
#include "test_root.h"
#include "web_server_fixture.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace managed_list_discovery_test {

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

// A configured policy with a fresh cache holding these values.
void FreshPolicy(const std::vector<std::pair<const char16_t*, std::u16string>>& strings,
                 const std::vector<std::pair<const char16_t*, DWORD>>& dwords) {
  HKEY settings = Create(kSettings);
  RegDword(settings, u"ZORQVA", QPrint::kPolicyConfiguredMarker);
  RegCloseKey(settings);
  HKEY cache = Create(std::u16string(kSettings) + u"\\127.0.0.1", REG_OPTION_VOLATILE);
  RegString(cache, u"Policy", u"http://policy.example.test/p.xml");
  RegDword(cache, u"LastPolicyQuery", GetTickCount() - 1);
  RegDword(cache, u"RefreshPolicy", 24);
  for (const auto& [n, v] : strings) RegString(cache, n, v);
  for (const auto& [n, v] : dwords) RegDword(cache, n, v);
  RegCloseKey(cache);
}

struct Made {
  std::u16string name;
  DWORD iconId;
  std::unique_ptr<QPrint::ManagedPortDiscovery> service;
};

std::vector<Made> Registered() {
  std::vector<Made> out;
  std::vector<QPrint::ComponentEntry> all = QPrint::ListAllComponents();
  for (const auto& [id, name] : QPrint::ManagedListRegistrations()) {
    Made m{name, 999, nullptr};
    for (const auto& e : all)
      if (std::memcmp(&e.registration.classId, &id, sizeof id) == 0) m.iconId = e.registration.iconId;
    QPrint::ComponentIntf* c = nullptr;
    if (QPrint::CreateManagedListDiscovery(id, &c) == 0 && c)
      m.service.reset(static_cast<QPrint::ManagedPortDiscovery*>(c));
    out.push_back(std::move(m));
  }
  return out;
}

class ManagedListDiscovery : public ::testing::Test {
 protected:
  void TearDown() override { QPrint::UnregisterManagedListComponents(); }
  tovtest::TempRoot root_;
};

TEST_F(ManagedListDiscovery, WithoutPolicyOneListResolvedOnSearch) {
  QPrint::RegisterManagedListComponents(nullptr);
  std::vector<Made> lists = Registered();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].name, u"managed-print");
  ASSERT_TRUE(lists[0].service);
  EXPECT_EQ(lists[0].service->address(), u"http://MPL_RESOLVE_ON_SEARCH/printerlist.xml");
  // Not offered: no policy names it and no policy host resolved.
  EXPECT_EQ(lists[0].service->GetCapabilities(), 0x1F000000u);
  QPrint::UnregisterManagedListComponents();
  EXPECT_TRUE(QPrint::ManagedListRegistrations().empty());
}

TEST_F(ManagedListDiscovery, CustomAndUserLists) {
  FreshPolicy({{u"JXManagedPrinterListURL", u"jxmpls://lists.example.test/site"},
               {u"CustomMPLName0", u"North"}, {u"CustomMPLPath0", u"QRL:\\\\srv\\lists\\north.xml"},
               {u"CustomMPLName1", u""}, {u"CustomMPLPath1", u"http://lists.example.test/one.xml"},
               {u"CustomMPLName2", u"South"}, {u"CustomMPLPath2", u"https://lists.example.test/south.xml"}},
              {{u"CustomMPLCount", 3}, {u"CustomMPLType0", 1}});
  HKEY mpl = Create(std::u16string(kSettings) + u"\\MPL");
  RegString(mpl, u"My printers", u"https://me.example.test/mine.xml");
  RegCloseKey(mpl);
  QPrint::ManagedPrintPolicy policy;
  QPrint::RegisterManagedListComponents(&policy);
  std::vector<Made> lists = Registered();
  ASSERT_EQ(lists.size(), 4u);
  struct Expect {
    const char16_t* name;
    DWORD icon;
    const char16_t* display;
    const char16_t* address;
    DWORD capabilities;
    DWORD type;
  } expect[] = {
      {u"managed-print", 0, nullptr, u"jxmpls://lists.example.test/site", 0x1F00A038, 0},
      {u"CustomMPLPath0", 0, u"North", u"QRL:\\\\srv\\lists\\north.xml", 0x4000 | 0x8038, 1},
      {u"CustomMPLPath2", 2, u"South", u"https://lists.example.test/south.xml", 0x4000 | 0x8038, 0},
      {u"My printers", 0, u"My printers", u"https://me.example.test/mine.xml", 0x4000 | 0x8038, 0},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lists[i].name, expect[i].name);
    EXPECT_EQ(lists[i].iconId, expect[i].icon);
    ASSERT_TRUE(lists[i].service);
    if (expect[i].display) {
      EXPECT_EQ(lists[i].service->displayName(), expect[i].display);
    }
    EXPECT_EQ(lists[i].service->address(), expect[i].address);
    EXPECT_EQ(lists[i].service->GetCapabilities(), expect[i].capabilities);
    EXPECT_EQ(lists[i].service->listType(), expect[i].type);
  }
  // A search runs only with the search flag.
  QPrint::PrintPathList results;
  EXPECT_EQ(lists[1].service->Discover(nullptr, nullptr, results, 0), 3u);
  EXPECT_EQ(lists[1].service->Discover(nullptr, nullptr, results, 0x8), 0u);
}

// A count of custom lists no policy reaches is refused, not looped to; the
// policy's own list and the user's still stand. The lists keep their
// values after the policy object is gone.
TEST_F(ManagedListDiscovery, ACountOfCustomListsBeyondTheBoundIsRefused) {
  FreshPolicy({{u"CustomMPLName0", u"North"}, {u"CustomMPLPath0", u"https://lists.example.test/north.xml"}},
              {{u"CustomMPLCount", 0xFFFFFFFFu}});
  {
    QPrint::ManagedPrintPolicy policy;
    QPrint::RegisterManagedListComponents(&policy);
  }
  std::vector<Made> lists = Registered();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].name, u"managed-print");

  FreshPolicy({{u"JXManagedPrinterListURL", u"https://lists.example.test/site.xml"},
               {u"CustomMPLName0", u"North"}, {u"CustomMPLPath0", u"https://lists.example.test/north.xml"}},
              {{u"CustomMPLCount", 1}});
  {
    QPrint::ManagedPrintPolicy policy;
    QPrint::RegisterManagedListComponents(&policy);
  }
  lists = Registered();
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_TRUE(lists[0].service && lists[1].service);
  EXPECT_EQ(lists[0].service->address(), u"https://lists.example.test/site.xml");
  EXPECT_EQ(lists[0].service->GetCapabilities(), 0x1F008038u);
  EXPECT_EQ(lists[1].service->displayName(), u"North");
  EXPECT_EQ(lists[1].service->address(), u"https://lists.example.test/north.xml");
}

TEST_F(ManagedListDiscovery, AnHttpListAnswering403IsFetchedOverHttps) {
  ASSERT_TRUE(policytest::TestAuthorities().ok);
  policytest::WebServer server;
  ASSERT_TRUE(server.ok());
  policytest::TrustRoots(root_.path(), policytest::TestAuthorities().trustedCa);
  server.Put("printerlist.xml", "<jxmanagedprinting/>");
  QPrint::JXMPLDiscovery list(u"Managed", server.Url("http", "/https-only/printerlist.xml"), nullptr);
  EXPECT_TRUE(list.FetchList());
  EXPECT_EQ(list.address(), server.Url("https", "/https-only/printerlist.xml"));
  ASSERT_EQ(server.Log().size(), 2u);
}

TEST_F(ManagedListDiscovery, TheManagerServesThePolicysListsUntilItIsDestroyed) {
  FreshPolicy({{u"CustomMPLName0", u"North"}, {u"CustomMPLPath0", u"https://lists.example.test/north.xml"}},
              {{u"CustomMPLCount", 1}});
  HKEY mpl = Create(std::u16string(kSettings) + u"\\MPL");
  RegString(mpl, u"My printers", u"https://me.example.test/mine.xml");
  RegCloseKey(mpl);
  QPrint::ManagedPrintPolicy policy;
  QPrint::DiscoveryManager manager;
  manager.CreateDiscoveryServices(&policy);
  const auto lists = QPrint::ManagedListRegistrations();
  ASSERT_EQ(lists.size(), 3u);
  const char16_t* names[] = {u"managed-print", u"CustomMPLPath0", u"My printers"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lists[i].second, names[i]);
    auto* service = dynamic_cast<QPrint::ManagedPortDiscovery*>(manager.FindDiscoveryService(lists[i].first));
    ASSERT_NE(service, nullptr) << i;
    if (i == 1) {
      EXPECT_EQ(service->displayName(), u"North");
      EXPECT_EQ(service->address(), u"https://lists.example.test/north.xml");
    }
  }
  manager.DestroyDiscoveryServices();
  EXPECT_TRUE(QPrint::ManagedListRegistrations().empty());
  for (const auto& e : QPrint::ListAllComponents())
    for (const auto& [id, name] : lists)
      EXPECT_NE(std::memcmp(&e.registration.classId, &id, sizeof id), 0) << "still registered";
  // A new run makes new class ids.
  manager.CreateDiscoveryServices(&policy);
  const auto again = QPrint::ManagedListRegistrations();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_NE(std::memcmp(&again[0].first, &lists[0].first, sizeof(GUID)), 0);
  manager.DestroyDiscoveryServices();
}

}  // namespace managed_list_discovery_test
