// Destination probes against real peers on 127.0.0.1, the factory's types,
// the address check and the destination context.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "http_test_server.h"
#include "hub/destination_verify.h"
#include "loopback_listener.h"
#include "test_root.h"

namespace {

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
  EXPECT_EQ(snmp->port, 2u);
}

TEST(DestinationVerify, AddressesAndPorts) {
  struct Case {
    const char16_t* address;
    bool accepted;
  } cases[] = {{u"10.0.0.5", true},  {u"fe80::1", true},     {u"printer.example", true}, {u".printer", false},
               {u"printer.", false}, {u"host:9100", false},  {u"a b\\c", false},         {u"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(QPrint::IsAcceptableProbeAddress(c.address), c.accepted);
  struct Port {
    DWORD value, port;
  } ports[] = {{0, 9100}, {1, 9100}, {2, 9101}, {3, 9102}, {9102, 9102}, {515, 515}};
  for (const Port& p : ports) EXPECT_EQ(QPrint::MapDevicePort(p.value), p.port) << p.value;
}

TEST(DestinationVerify, TcpProbeAgainstALoopbackListener) {
  tovtest::LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  QPrint::DestinationVerifyPING open(u"127.0.0.1", DWORD(listener.port()));
  EXPECT_TRUE(open.Verify());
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
  std::atomic<int> withAgent{0};
  httptest::HttpServer server([&](const httptest::HttpRequest& r) {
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
    QPrint::DestinationVerifyURL probe(other);
    EXPECT_FALSE(probe.Verify());
  }
  EXPECT_EQ(server.requests(), 1);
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
  a.SetPrintPath(new QPrint::PrintPath);
  a.SetPrintPath(new QPrint::PrintPath);  // the first one is deleted (ASan would tell)
  EXPECT_NE(a.printPath(), nullptr);
  std::u16string help;
  EXPECT_FALSE(a.GetHelpFile(help)) << "no such printer here";
  QPrint::DestinationContext unnamed(u"");
  EXPECT_FALSE(unnamed.GetHelpFile(help));
}

}  // namespace
