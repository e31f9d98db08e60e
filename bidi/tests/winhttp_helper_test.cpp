#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "bidi/winhttp_helper.h"
#include "http_test_server.h"
#include "test_root.h"
#include "win32/registry.h"

namespace winhttp_helper_test {

namespace {

using httptest::Answer;
using httptest::HttpServer;
using QPrint::WinHttphelperWrapper;

std::string Fixture(const std::string& name) {
  std::ifstream in(tovtest::DataFile(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void SetPlsSwitch(DWORD type, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JXProfiler", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"SupportPLSXmlOnNetwork", 0, type,
                           reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A device web server: path -> answer; records the paths asked.
struct Device {
  std::map<std::string, std::string> pages;
  std::mutex mutex;
  std::vector<std::string> asked;
  HttpServer server;
  explicit Device(std::map<std::string, std::string> p, bool ipv6 = false)
      : pages(std::move(p)), server([this](const httptest::HttpRequest& req) { return Serve(req); }, ipv6) {}
  std::string Serve(const httptest::HttpRequest& req) {
    std::lock_guard lock(mutex);
    asked.push_back(req.path);
    auto it = pages.find(req.path);
    return it == pages.end() ? Answer(404, "not here") : it->second;
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return asked.size();
  }
};

std::map<std::string, std::string> LedmPages() {
  return {{"/DevMgmt/DiscoveryTree.xml", Answer(200, Fixture("ledm_discovery_tree.xml"))},
          {"/DevMgmt/ProductConfigDyn.xml", Answer(200, Fixture("ledm_product_config_dyn.xml"))},
          {"/DevMgmt/ProductStatusDyn.xml", Answer(500, "<psdyn:ProductStatusDyn/>")}};
}

struct Tree {
  bool ok;
  std::string text;
  DWORD size;
};

Tree GetTree(WinHttphelperWrapper& provider, const char16_t* root, const char16_t* address = nullptr) {
  char* text = nullptr;
  DWORD size = 0;
  Tree t{provider.GetXMLTree(address, root, &text, &size, 1), text ? std::string(text) : "", size};
  provider.ReleaseTree(text);
  return t;
}

TEST(WinHttpHelper, LedmDeviceDetectedAndPagesFetchedByRootName) {
  tovtest::TempRoot root;
  Device device(LedmPages());
  WinHttphelperWrapper provider(u"127.0.0.1");
  provider.SetPorts(WORD(device.server.port()), WORD(httptest::ClosedPort()));
  EXPECT_EQ(provider.GetDeviceType(), QPrint::XML_DEVICE_LEDM);
  EXPECT_EQ(device.asked, std::vector<std::string>{"/DevMgmt/DiscoveryTree.xml"});

  const std::string page = Fixture("ledm_product_config_dyn.xml");
  struct Case {
    const char16_t* root;
    bool ok;
    const char* path;  // asked of the device, or null when nothing is asked
  };
  const Case cases[] = {
      {u"prdcfgdyn:ProductConfigDyn", true, "/DevMgmt/ProductConfigDyn.xml"},
      {u"prdcfgdyn2:ProductConfigDyn", true, "/DevMgmt/ProductConfigDyn.xml"},
      {u"psdyn:ProductStatusDyn", false, "/DevMgmt/ProductStatusDyn.xml"},  // a 500 answer
      {u"pudyn:ProductUsageDyn", false, "/DevMgmt/ProductUsageDyn.xml"},    // a 404 answer
      {u"AlertTree", false, nullptr},            // a PLS XML page only
      {u"PRDCFGDYN:ProductConfigDyn", false, nullptr},  // names match exactly
      {u"", false, nullptr},
  };
  for (const Case& c : cases) {
    size_t before = device.count();
    Tree t = GetTree(provider, c.root);
    EXPECT_EQ(t.ok, c.ok) << std::string(c.root, c.root + 3);
    if (c.ok) {
      EXPECT_EQ(t.text, page);
      EXPECT_EQ(t.size, page.size() + 1);
    }
    // The 404 and 500 answers are asked on both ports; the second is closed.
    ASSERT_EQ(device.count(), before + (c.path ? 1 : 0));
    if (c.path) {
      EXPECT_EQ(device.asked.back(), c.path);
    }
  }
}

TEST(WinHttpHelper, SecondPortUsedWhenTheFirstGivesNoPage) {
  tovtest::TempRoot root;
  Device device(LedmPages());
  int closed = httptest::ClosedPort();
  WinHttphelperWrapper provider(u"127.0.0.1");
  provider.SetPorts(WORD(closed), WORD(device.server.port()));
  EXPECT_EQ(provider.GetDeviceType(), QPrint::XML_DEVICE_LEDM);
  EXPECT_TRUE(GetTree(provider, u"prdcfgdyn:ProductConfigDyn").ok);

  // A first port answering 404 also falls back.
  Device empty({});
  WinHttphelperWrapper second(u"127.0.0.1");
  second.SetPorts(WORD(empty.server.port()), WORD(device.server.port()));
  EXPECT_EQ(second.GetDeviceType(), QPrint::XML_DEVICE_LEDM);
  EXPECT_EQ(empty.count(), 1u);

  // Neither port: no type, no tree.
  WinHttphelperWrapper none(u"127.0.0.1");
  none.SetPorts(WORD(closed), WORD(closed));
  EXPECT_EQ(none.GetDeviceType(), QPrint::XML_DEVICE_UNKNOWN);
  EXPECT_FALSE(GetTree(none, u"prdcfgdyn:ProductConfigDyn").ok);
}

TEST(WinHttpHelper, ErrorPagesOversizedAndEmptyBodiesGiveNoPage) {
  tovtest::TempRoot root;
  const std::string markers = "<ledm:DiscoveryTree>ProductConfigDyn ProductConfigCap</ledm:DiscoveryTree>";
  struct Case {
    const char* name;
    std::string answer;
    bool ledm;
  };
  const Case cases[] = {
      {"plain 200", Answer(200, markers), true},
      {"404 with the markers", Answer(404, markers), false},
      {"one marker missing", Answer(200, "<ledm:DiscoveryTree>ProductConfigDyn</ledm:DiscoveryTree>"), false},
      {"zero first byte", Answer(200, std::string(1, '\0') + markers), false},
      {"empty", Answer(200, ""), false},
      {"largest page", Answer(200, markers + std::string(QPrint::kDevicePageLimit - markers.size(), ' ')), true},
      {"one byte too long", Answer(200, markers + std::string(QPrint::kDevicePageLimit + 1 - markers.size(), ' ')), false},
  };
  for (const Case& c : cases) {
    Device device({{"/DevMgmt/DiscoveryTree.xml", c.answer}});
    WinHttphelperWrapper provider(u"127.0.0.1");
    provider.SetPorts(WORD(device.server.port()), WORD(httptest::ClosedPort()));
    EXPECT_EQ(provider.IsLedmDevice(), c.ledm) << c.name;
  }
}

TEST(WinHttpHelper, PlsXmlDeviceOnlyWithTheSwitch) {
  tovtest::TempRoot root;
  Device device({{"/jx/device/product_information.xml", Answer(200, Fixture("http_pls_product_information.xml"))}});
  auto make = [&] {
    auto p = std::make_unique<WinHttphelperWrapper>(u"127.0.0.1");
    p->SetPorts(WORD(device.server.port()), WORD(httptest::ClosedPort()));
    return p;
  };
  EXPECT_EQ(make()->GetDeviceType(), QPrint::XML_DEVICE_UNKNOWN);  // no switch
  SetPlsSwitch(REG_DWORD, 0);
  EXPECT_EQ(make()->GetDeviceType(), QPrint::XML_DEVICE_UNKNOWN);
  SetPlsSwitch(REG_DWORD_BIG_ENDIAN, 0x01000000);
  auto provider = make();
  EXPECT_EQ(provider->GetDeviceType(), QPrint::XML_DEVICE_PLS_XML);

  Tree info = GetTree(*provider, u"ProductInformation");
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.text, Fixture("http_pls_product_information.xml"));
  // Rows without a path ask nothing.
  size_t before = device.count();
  for (const char16_t* root : {u"DiscoveryTree", u"prdcfgcap2:ProductConfigCap", u"pudyn:ProductUsageDyn"})
    EXPECT_FALSE(GetTree(*provider, root).ok);
  EXPECT_EQ(device.count(), before);
}

TEST(WinHttpHelper, DeviceTypeKeptPerDeviceAddress) {
  tovtest::TempRoot root;
  SetPlsSwitch(REG_DWORD, 1);
  // One web server, two device names: "localhost" is a PLS XML device,
  // "127.0.0.1" an LEDM device.
  std::map<std::string, std::string> ledm = LedmPages();
  std::string pls = Answer(200, Fixture("http_pls_product_information.xml"));
  HttpServer server([&](const httptest::HttpRequest& req) {
    bool byName = req.raw.find("\r\nHost: localhost") != std::string::npos;
    if (byName) return req.path == "/jx/device/product_information.xml" ? pls : Answer(404, "");
    auto it = ledm.find(req.path);
    return it == ledm.end() ? Answer(404, "") : it->second;
  });
  WinHttphelperWrapper provider(nullptr);
  provider.SetPorts(WORD(server.port()), WORD(httptest::ClosedPort()));
  EXPECT_EQ(provider.GetDeviceType(), QPrint::XML_DEVICE_UNKNOWN);  // no address, nothing asked
  EXPECT_EQ(server.requests(), 0);

  ASSERT_TRUE(provider.Initialize(u"127.0.0.1"));
  EXPECT_EQ(provider.GetDeviceType(), QPrint::XML_DEVICE_LEDM);
  ASSERT_TRUE(provider.Initialize(u"localhost"));
  EXPECT_EQ(provider.GetDeviceType(), QPrint::XML_DEVICE_PLS_XML);
  EXPECT_TRUE(GetTree(provider, u"ProductInformation").ok);
  // Back to the first device through GetXMLTree's address: its type is known.
  int before = server.requests();
  EXPECT_TRUE(GetTree(provider, u"prdcfgdyn:ProductConfigDyn", u"127.0.0.1").ok);
  EXPECT_EQ(server.requests(), before + 1);
  EXPECT_FALSE(provider.Initialize(nullptr));
  EXPECT_EQ(provider.address(), u"127.0.0.1");
}

TEST(WinHttpHelper, Ipv6LiteralConnectedInBrackets) {
  tovtest::TempRoot root;
  Device device(LedmPages(), /*ipv6=*/true);
  if (!device.server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
  WinHttphelperWrapper provider(u"::1");
  provider.SetPorts(WORD(device.server.port()), WORD(httptest::ClosedPort()));
  EXPECT_EQ(provider.GetDeviceType(), QPrint::XML_DEVICE_LEDM);
  EXPECT_TRUE(GetTree(provider, u"prdcfgdyn:ProductConfigDyn").ok);
}

TEST(WinHttpHelper, RequestTableFromTheTemplate) {
  WinHttphelperWrapper provider(nullptr);
  const auto& table = provider.requestTable();
  EXPECT_EQ(table[0].treeId, 0);
  EXPECT_EQ(std::u16string(table[0].rootNodeName), u"pucap:ProductUsageCap");
  EXPECT_EQ(std::u16string(table[13].rootNodeName), u"sj:StoredJobsConfig");
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].treeId, int32_t(i));
    EXPECT_EQ(table[i].data, nullptr);
    EXPECT_EQ(table[i].cacheable, i < 12 ? 1 : 0);
  }
}

}  // namespace

namespace {

TEST(WinHttpHelper, DefaultPortsApplyToProvidersBuiltLater) {
  tovtest::TempRoot root;
  Device device(LedmPages());
  WinHttphelperWrapper before(u"127.0.0.1");
  WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(device.server.port()));
  WinHttphelperWrapper after(u"127.0.0.1");
  EXPECT_EQ(after.GetDeviceType(), QPrint::XML_DEVICE_LEDM);
  EXPECT_EQ(device.count(), 1u);
  before.SetPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
  EXPECT_EQ(before.GetDeviceType(), QPrint::XML_DEVICE_UNKNOWN);
}

}  // namespace

}  // namespace winhttp_helper_test
