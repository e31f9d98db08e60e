// Destination probes against real peers on 127.0.0.1, the factory's types,
// the address check and the destination context.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <filesystem>

#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "http_test_server.h"
#include "hub/destination_verify.h"
#include "loopback_listener.h"
#include "platform/identity.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/registry.h"

namespace destination_verify_test {

// Types 1 to 3 give a probe and the neighbours 0 and 4 give null, so a caller has to test the
// result. The pointer comes back raw and belongs to the caller, hence the unique_ptr around each
// call.
TEST(DestinationVerify, FactoryTypes) {
  QPrint::DestinationVerifyFactory factory;
  struct Case {
    DWORD type;
    bool made;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
  for (const Case& c : cases) {
    std::unique_ptr<QPrint::DestinationVerify> probe(factory.Create(u"10.0.0.5", c.type, 9100));
    EXPECT_EQ(probe != nullptr, c.made) << c.type;
  }
  std::unique_ptr<QPrint::DestinationVerify> url(factory.Create(u"http://x/", 1, 631));
  EXPECT_NE(dynamic_cast<QPrint::DestinationVerifyURL*>(url.get()), nullptr);
  std::unique_ptr<QPrint::DestinationVerify> snmp(factory.Create(u"x", 3, 2));
  ASSERT_NE(dynamic_cast<QPrint::DestinationVerifyPML*>(snmp.get()), nullptr);
  // The port is kept as it was given: 2 stays 2 here, although MapDevicePort would turn it into
  // 9101.
  EXPECT_EQ(snmp->port, 2u);
}

// A colon does not decide by itself: "fe80::1" passes while "host:9100" fails, so a port must be
// split off before the check. A dot at either end and an empty text are refused too.
TEST(DestinationVerify, AddressesAndPorts) {
  struct Case {
    const char16_t* address;
    bool accepted;
  } cases[] = {{u"10.0.0.5", true},  {u"fe80::1", true},     {u"printer.example", true}, {u".printer", false},
               {u"printer.", false}, {u"host:9100", false},  {u"a b\\c", false},         {u"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(QPrint::IsAcceptableProbeAddress(c.address), c.accepted);
  // Small values are port numbers of a multi-port device: 0 and 1 give 9100, 2 gives 9101 and 3
  // gives 9102. Larger ones such as 515 pass unchanged, so mapping a mapped port again does no
  // harm.
  struct Port {
    DWORD value, port;
  } ports[] = {{0, 9100}, {1, 9100}, {2, 9101}, {3, 9102}, {9102, 9102}, {515, 515}};
  for (const Port& p : ports) EXPECT_EQ(QPrint::MapDevicePort(p.value), p.port) << p.value;
}

// Covers the three outcomes of the TCP probe: a connection that is accepted, one to a closed port,
// and an address that the address check refuses. The probe judges by the connection alone.
TEST(DestinationVerify, TcpProbeAgainstALoopbackListener) {
  tovtest::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  QPrint::DestinationVerifyPING open(u"127.0.0.1", DWORD(listener.port()));
  EXPECT_TRUE(open.Verify());
  // Waiting for the client's end comes before looking at the received bytes; looked at earlier, an
  // empty text could just mean that the data had not arrived yet.
  EXPECT_TRUE(listener.WaitForClientEnd()) << "connected, then shut down";
  EXPECT_EQ(listener.Received(), "") << "nothing sent";
  listener.Release();
  QPrint::DestinationVerifyPING refused(u"127.0.0.1", DWORD(tovtest::LoopbackListener::ClosedPort()));
  EXPECT_FALSE(refused.Verify());
  QPrint::DestinationVerifyPING dotted(u".printer", 9100);
  EXPECT_FALSE(dotted.Verify());
}

TEST(DestinationVerify, UrlProbeAgainstAnHttpServer) {
  tovtest::TempRoot root;
  // Atomic because the handler runs on another thread: this one is blocked in Verify while the
  // server answers.
  std::atomic<int> withAgent{0};
  httptest::HttpServer server([&](const httptest::HttpRequest& r) {
    // The match takes in the line end, so an agent text that merely starts with ZOR does not
    // count.
    if (r.raw.find("User-Agent: ZOR\r\n") != std::string::npos) ++withAgent;
    return httptest::Answer(200, "ok");
  });
  ASSERT_TRUE(server.ok());
  const std::u16string port = [&] {
    const std::string p = std::to_string(server.port());
    return std::u16string(p.begin(), p.end());
  }();
  QPrint::DestinationVerifyURL url(u"http://127.0.0.1:" + port + u"/status");
  EXPECT_TRUE(url.Verify());
  EXPECT_EQ(withAgent.load(), 1);
  // https and other texts fail without any traffic.
  for (const std::u16string& other : {u"https://127.0.0.1:" + port + u"/", u"HTTP://127.0.0.1:" + port + u"/",
                                      std::u16string()}) {
    // The upper-case scheme shows that the prefix is compared with its case. The https and HTTP
    // texts carry the live server's port, so a probe that did connect would raise the request
    // count checked below.
    QPrint::DestinationVerifyURL probe(other);
    EXPECT_FALSE(probe.Verify());
  }
  EXPECT_EQ(server.requests(), 1);
  // A well-formed http address whose port is closed gets past the scheme test and fails at the
  // connection instead.
  const std::string closed = std::to_string(httptest::ClosedPort());
  QPrint::DestinationVerifyURL nobody(u"http://127.0.0.1:" + std::u16string(closed.begin(), closed.end()) + u"/");
  EXPECT_FALSE(nobody.Verify());
}

TEST(DestinationContext, IdentifierPathAndHelpFile) {
  tovtest::TempRoot root;
  QPrint::DestinationContext a(u"Office", u"note"), b(u"Office");
  const GUID zero{};
  EXPECT_FALSE(a.identifier() == zero);
  EXPECT_FALSE(a.identifier() == b.identifier()) << "a new identifier each";
  EXPECT_EQ(a.GetText(), u"note");
  EXPECT_EQ(b.GetText(), u"");
  // The context takes the path over, so nothing here deletes either of them.
  a.SetPrintPath(new QPrint::PrintPath);
  a.SetPrintPath(new QPrint::PrintPath);  // the first one is deleted (ASan would tell)
  EXPECT_NE(a.printPath(), nullptr);
  std::u16string help;
  EXPECT_FALSE(a.GetHelpFile(help)) << "no such printer here";
  QPrint::DestinationContext unnamed(u"");
  EXPECT_FALSE(unnamed.GetHelpFile(help));
}

// The ASSERT leaves this helper and not the calling test, which goes on after a failed key
// creation with the failure recorded.
void MachineDword(const std::u16string& path, const char16_t* name, DWORD v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(k);
}

// The SNMP probe against a real snmpd on 127.0.0.1, reached through the
// package's device-I/O server; no web service answers on the address.
TEST(DestinationVerify, SnmpProbeAgainstAnAgent) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"}) {
    // The null value name below writes the key's default value, which is where COM looks for the
    // module of an in-process class.
    HKEY k = nullptr;
    const std::u16string path = std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::u16string module = u"tovsib14.dll";
    // The size is in bytes and counts the terminator: 12 characters give (12 + 1) * 2 = 26.
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   DWORD((module.size() + 1) * 2));
    RegCloseKey(k);
  }
  // Both layers get the short limit, which keeps the silent-port half of the test from waiting
  // long for an answer.
  MachineDword(kDeviceIoServerKey, u"MaxTimeoutMs", 300);
  MachineDword(kUdmLibrarySettingsKey, u"MaxTimeoutMs", 300);
  MachineDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
  QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));

  const std::string folder = root.path() + "/agent";
  std::filesystem::create_directories(folder);
  tovtest::SnmpAgent agent(folder,
                           "rocommunity public 127.0.0.1\n"
                           "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Orbel Laser 9\"\n");
  ASSERT_TRUE(agent.running()) << agent.Log();
  // The agent's port is known once it runs, so it is published here, before the first probe. Both
  // keys need the same port, one for the library and one for the device-I/O server.
  MachineDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent.port()));
  MachineDword(kDeviceIoServerKey, u"RemotePort", DWORD(agent.port()));
  const long long before = agent.GetRequests("public");
  QPrint::DestinationVerifyPML probe(u"127.0.0.1", 3);
  EXPECT_TRUE(probe.Verify());
  // Reading the counter is itself a Get request, so one is taken off; what remains came from the
  // probe.
  EXPECT_GT(agent.GetRequests("public") - before - 1, 0) << "the probe asked the agent";

  // Nothing answers on the port: not verified.
  const DWORD silent = DWORD(tovtest::SnmpAgent::FreeUdpPort());
  // The agent keeps running on its old port. Just the two port settings change, so the failure
  // comes from the silence on the new port.
  MachineDword(kUdmLibrarySettingsKey, u"SnmpPort", silent);
  MachineDword(kDeviceIoServerKey, u"RemotePort", silent);
  QPrint::DestinationVerifyPML nobody(u"127.0.0.1", 3);
  EXPECT_FALSE(nobody.Verify());
}

}  // namespace destination_verify_test
