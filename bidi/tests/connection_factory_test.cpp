// The connection factory over ports of every kind, against real local peers:
// snmpd for the status, model-name and print-contract probes, a device web
// server for the XML pages, and closed ports for devices that are not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bidi/composite_bidi_connection.h"
#include "bidi/connection_factory.h"
#include "bidi/corvex_bidi_connection.h"
#include "bidi/device_io.h"
#include "bidi/http_bidi_connection.h"
#include "bidi/udm_client.h"
#include "bidi/udm_connection.h"
#include "bidi/winhttp_helper.h"
#include "http_bidi_device.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "snmp_agent.h"
#include "ipp_printer.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

using bidipages::Device;
using QPrint::BidiPrinterConnectionIntf;

// The tests join these directives into one snmpd configuration, so each must end with its own
// newline.
constexpr const char* kStatusUp = "override 1.3.6.1.2.1.25.3.5.1.1.1 integer 2\n";
constexpr const char* kOtherBrand = "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Test Laser 500\"\n";

class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    // The device-I/O server's session and variable list; its port resolver
    // only where a test asks the device for its print contract.
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"})
      SetString(std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32", u"tovsib14.dll");
    // Nothing listens on the SNMP and IPP ports until a test starts an agent.
    SetDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(tovtest::SnmpAgent::FreeUdpPort()));
    SetDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    // An unanswered probe waits out its time limit, so short limits keep the tests of absent
    // devices quick.
    SetDword(kUdmLibrarySettingsKey, u"MaxTimeoutMs", 400);
    SetDword(kDeviceIoServerKey, u"RemotePort", DWORD(tovtest::SnmpAgent::FreeUdpPort()));
    SetDword(kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    // The test web server has a port of its own choosing, so the defaults are redirected to it.
    // The second port is closed, which leaves only the first able to answer.
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(web.port()), WORD(httptest::ClosedPort()));

    // The port has to exist before the queue that names it is installed.
    ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().Driver(u"TOV Test Driver").Gpd(u"tov.gpd").Port(u"IP_127.0.0.1").NotOpened()));
  }
  // Writes the default value of the key, since the value name is null. The byte count includes the
  // closing zero: "tovsib14.dll" has 12 characters and is stored as (12 + 1) * 2 = 26 bytes.
  static void SetString(const std::u16string& path, const std::u16string& v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  static void SetDword(const std::u16string& path, const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  // SetUp leaves this class out. A test about the print contract must register it before it calls
  // the factory.
  static void EnablePortResolver() {
    SetString(u"Software\\Classes\\CLSID\\{5A5AA0AA-1DEB-4683-96B0-B43301E83971}\\InprocServer32", u"tovsib14.dll");
  }
  // One agent answers both the data-map and the SNMP-by-OID probes.
  std::unique_ptr<tovtest::SnmpAgent> StartAgent(const std::string& overrides) {
    std::filesystem::create_directories(root.path() + "/agent");
    auto agent = std::make_unique<tovtest::SnmpAgent>(root.path() + "/agent",
                                                      "rocommunity public 127.0.0.1\n" + overrides);
    // The port is known only now, and two separate clients read it from two separate keys, so both
    // must be set before the factory is called. If the agent did not start, the settings keep
    // their silent ports and the caller's own check prints the log.
    if (agent->running()) {
      SetDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent->port()));
      SetDword(kDeviceIoServerKey, u"RemotePort", DWORD(agent->port()));
    }
    return agent;
  }

  // Members are destroyed in reverse order, so the temporary root outlives the queue and the web
  // server declared after it.
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  Device web{bidipages::LedmPages()};
};

// Gives null for an empty pointer as well as for a connection of another type, so one check covers
// both. Ownership stays with the unique_ptr.
template <typename T>
T* As(const std::unique_ptr<BidiPrinterConnectionIntf>& c) {
  return dynamic_cast<T*>(c.get());
}

TEST_F(Factory, UnreachableNumericDeviceGetsNothingAndNoFurtherRequest) {
  std::unique_ptr<BidiPrinterConnectionIntf> c(QPrint::CreateBidiConnectionForQueue(u"Office"));
  EXPECT_EQ(c, nullptr);
  EXPECT_FALSE(QPrint::IsDeviceReachable(u"Office"));
  // The web server is up and would have answered, so a count of zero shows that the factory
  // stopped after the failed reachability probe.
  EXPECT_EQ(web.count(), 0u);
}

TEST_F(Factory, DeviceWithLedmPagesGetsTheWebConnectionUnopened) {
  auto agent = StartAgent(std::string(kStatusUp) + kOtherBrand);
  ASSERT_TRUE(agent->running()) << agent->Log();
  EXPECT_TRUE(QPrint::IsDeviceReachable(u"Office"));
  // The agent is given no contract value and the port resolver is not registered, so this probe
  // says no and the factory goes on to the web pages.
  EXPECT_FALSE(QPrint::IsPrintContractSupported(u"Office"));
  std::unique_ptr<BidiPrinterConnectionIntf> c(QPrint::CreateBidiConnectionForQueue(u"Office"));
  auto* http = As<QPrint::HttpBidiConnection>(c);
  ASSERT_NE(http, nullptr);
  // The ticket stays null until Reopen, so the caller has to open this connection before asking
  // for values.
  EXPECT_EQ(http->ticket(), nullptr);
  EXPECT_EQ(http->address(), u"127.0.0.1");
  ASSERT_TRUE(c->Reopen());
  EXPECT_EQ(c->GetChannelKind(), QPrint::kBidiChannelLedm);
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  EXPECT_TRUE(c->GetValues(&item, 1));
  EXPECT_EQ(item.value.text, "TOV Office 4500 Color");
}

TEST_F(Factory, PrintContractOrNoPagesGivesTheSnmpConnection) {
  struct Case {
    const char* what;
    std::string overrides;
    bool servePages;
    bool pagesAsked;
  };
  const Case cases[] = {
      {"contract 1.0", "override 1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.41.0 integer 1\n", true, false},
      {"contract 0.5", "override 1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.41.0 integer 0\n"
                       "override 1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.42.0 integer 5\n", true, false},
      {"contract 0.4 and no pages", "override 1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.41.0 integer 0\n"
                                    "override 1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.42.0 integer 4\n", false, true},
  };
  EnablePortResolver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The agent of the round before is already gone, as it was local to the loop body. Clearing
    // its folder keeps its files from reaching the next one.
    std::filesystem::remove_all(root.path() + "/agent");
    auto agent = StartAgent(std::string(kStatusUp) + kOtherBrand + c.overrides);
    ASSERT_TRUE(agent->running()) << agent->Log();
    // Nothing puts the page back and the web server is shared by the rounds, so a case without
    // pages has to come after those that serve them.
    if (!c.servePages) web.Remove("/DevMgmt/DiscoveryTree.xml");
    // The count runs on from round to round, so only the difference within this round has a
    // meaning.
    size_t before = web.count();
    std::unique_ptr<BidiPrinterConnectionIntf> connection(QPrint::CreateBidiConnectionForQueue(u"Office"));
    ASSERT_NE(As<QPrint::CorvexBidiConnection>(connection), nullptr);
    EXPECT_EQ(web.count() > before, c.pagesAsked);
  }
}

TEST_F(Factory, KestrinDeviceOnTheNetworkGetsTheDataMapConnectionOpen) {
  tovtest::IppPrinter printer(root.path() + "/ipp", "ATTR text printer-make-and-model \"Kestrin Pro 9000\"\n");
  ASSERT_TRUE(printer.running()) << printer.Log();
  // The model name is served over both IPP and SNMP here, and the IPP port must be redirected
  // before the factory runs.
  SetDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(printer.port()));
  auto agent = StartAgent(std::string(kStatusUp) +
                          "override 1.3.6.1.4.1.236.11.5.1.1.1.26.0 octet_str \"Kestrin Pro 9000\"\n");
  ASSERT_TRUE(agent->running()) << agent->Log();
  std::unique_ptr<BidiPrinterConnectionIntf> c(QPrint::CreateBidiConnectionForQueue(u"Office"));
  auto* udm = As<QPrint::SNMPConnection>(c);
  ASSERT_NE(udm, nullptr);
  // This connection comes back already open, unlike the web and composite ones.
  EXPECT_TRUE(udm->Client()->IsOpen());
  // The later probes are never made.
  EXPECT_EQ(web.count(), 0u);
}

TEST_F(Factory, UsbPorts) {
  // The brand is found at the start, at the end and in mixed case, so the match depends on neither
  // position nor case. With no device behind the port the result is null, not the composite
  // channel.
  for (const char16_t* queue : {u"Kestrin Pro 9000", u"office kestrin", u"KeStRiN"}) {
    EXPECT_EQ(QPrint::CreateBidiConnectionForPort(u"USB001", queue), nullptr);
  }
  // No IPP answer for the model name: the composite channel, not opened.
  std::unique_ptr<BidiPrinterConnectionIntf> c(QPrint::CreateBidiConnectionForPort(u"USB001", u"Office Laser"));
  auto* composite = As<QPrint::CompositeBidiConnection>(c);
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(composite->ticket(), nullptr);
  EXPECT_EQ(composite->address(), u"USB001");
  EXPECT_EQ(web.count(), 0u);
}

TEST_F(Factory, WsdPortWhoseDeviceIsAbsentGetsNothing) {
  ASSERT_EQ(platform::AddLocalPort(u"WSD-7a1f", u"WSD Port"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Lobby", u"TOV Test Driver", u"WSD-7a1f"), DWORD(ERROR_SUCCESS));
  EXPECT_FALSE(QPrint::IsDeviceReachable(u"Lobby"));
  // An absent device gives null here, whereas a missing address gives the SNMP connection.
  EXPECT_EQ(QPrint::CreateBidiConnectionForPort(u"WSD-7a1f", u"Lobby"), nullptr);
  EXPECT_EQ(web.count(), 0u);
}

TEST_F(Factory, NoAddressGivesTheSnmpConnectionWithoutProbing) {
  std::unique_ptr<BidiPrinterConnectionIntf> a(QPrint::CreateBidiConnectionForPort(nullptr, u"Office"));
  EXPECT_NE(As<QPrint::CorvexBidiConnection>(a), nullptr);
  // Reachability is asked first, then the fallback without an address.
  std::unique_ptr<BidiPrinterConnectionIntf> b(QPrint::CreateNetworkBidiConnection(nullptr, u""));
  EXPECT_NE(As<QPrint::CorvexBidiConnection>(b), nullptr);
  EXPECT_EQ(web.count(), 0u);
  std::unique_ptr<QPrint::WSDConnection> wsd(QPrint::CreateWSDConnection(u"WSD-1", u"Office"));
  ASSERT_NE(wsd, nullptr);
  // Creating the object succeeds without a device, so callers must look at the client to learn
  // whether it is open.
  EXPECT_FALSE(wsd->Client()->IsOpen());
}

TEST_F(Factory, QueueArgumentsAndAddresses) {
  EXPECT_EQ(QPrint::CreateBidiConnectionForQueue(nullptr), nullptr);
  EXPECT_EQ(QPrint::CreateBidiConnectionForQueue(u""), nullptr);
  // Without a queue name there is nothing to probe and the answer is true, while the contract
  // check below answers false. That is how a call with a null address and an empty queue name gets
  // past the reachability check to its fallback.
  EXPECT_TRUE(QPrint::IsDeviceReachable(nullptr));
  EXPECT_TRUE(QPrint::IsDeviceReachable(u""));
  EXPECT_FALSE(QPrint::IsPrintContractSupported(nullptr));
  EXPECT_EQ(QPrint::GetDeviceAddressOfQueue(nullptr, u"IP_127.0.0.1"), u"");
  EXPECT_EQ(QPrint::GetDeviceAddressOfQueue(u"Office", nullptr), u"");
  EXPECT_EQ(QPrint::GetDeviceAddressOfQueue(u"No Such Queue", u"IP_127.0.0.1"), u"");
  // The address comes from the port's record, and both a known queue and a port name are needed.
  // The other combinations above give an empty string rather than an error.
  EXPECT_EQ(QPrint::GetDeviceAddressOfQueue(u"Office", u"IP_127.0.0.1"), u"127.0.0.1");
}

}  // namespace
