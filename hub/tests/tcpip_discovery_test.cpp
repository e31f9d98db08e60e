// TCP/IP discovery: typed addresses, and DNS-SD browse and resolve through the
// package's DNS-SD module against a real DNS server (dnsmasq) on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <map>
#include <mutex>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dns_server.h"
#include "foundation/dns_sd_record.h"
#include "foundation/printer_port.h"
#include "hub/managed_print_policy.h"
#include "hub/module_state.h"
#include "hub/printing_extension.h"
#include "hub/tcpip_discovery.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/modules.h"

namespace tcpip_discovery_test {

using QPrint::PrintPath;
using QPrint::TCPIPAddressDiscovery;

// Keeps the low byte of each UTF-16 unit, which is enough for trace and failure messages. A unit
// such as 0xFFFE would come out as 0xFE, so the result is not used for comparisons.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The one configurator that a path made from a typed address is expected to carry.
const GUID kSnmpConfiguratorId = {0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}};

// What GetNumericAttribute answers for an attribute that was not set, so it differs from a stored
// 0. The tests of the registry setting also use it to mark a case with no value.
constexpr DWORD kAbsent = 0xFFFFFFFFu;

TEST(TcpipTypedAddress, TheGrammarOfTypedAddresses) {
  tovtest::TempRoot root;
  // Rows that expect a refusal give just the text and the result. The other fields keep their
  // defaults and go unread, because the loop leaves such a row early.
  struct Case {
    const char16_t* text;
    DWORD result;
    const char16_t* ipAddress = nullptr;
    const char16_t* hostName = nullptr;
    const char16_t* wsdAddress = nullptr;
    DWORD port = kAbsent;
    const char16_t* community = nullptr;
  };
  const Case cases[] = {
      {u"public@10.1.2.3:9101", 0, u"10.1.2.3", nullptr, nullptr, 9101, u"public"},
      {u" private @ 10.1.2.4 : 2 ", 0, u"10.1.2.4", nullptr, nullptr, 2, u"private"},
      {u"10.1.2.3", 0, u"10.1.2.3", nullptr, nullptr, 0, nullptr},
      {u"fe80::1", 0, u"fe80::1", nullptr, nullptr, 0, nullptr},
      {u"printer.example.net", 0, nullptr, u"printer.example.net", nullptr, kAbsent, nullptr},
      {u"public@printer.example.net:9102", 0, nullptr, u"printer.example.net", nullptr, 9102, u"public"},
      {u"IP_10.9.8.7", 0, u"10.9.8.7", nullptr, nullptr, 0, nullptr},
      {u"WSD-6b1c2d3e-0001", 0, nullptr, nullptr, u"WSD-6b1c2d3e-0001", kAbsent, nullptr},
      {u"10.1.2.3:", 3},
      {u"10.1.2.3:91x", 3},
      {u":", 3},
      {u"http://10.1.2.3/", 3},
      {u"\\\\srv\\queue", 3},
      {u"@10.1.2.3", 3},
      {u"abcdefghijklmnopqrstuvwxyz0123456@10.1.2.3", 3},
      // Sixteen bits of port, one community, and texts that name no host.
      {u"10.1.2.3:65535", 0, u"10.1.2.3", nullptr, nullptr, 65535, nullptr},
      {u"10.1.2.3:99999", 3},
      {u"printer.example.net:65536", 3},
      {u"a@b@10.0.0.1", 3},
      {u"abc\\def", 3},
      {u"host\x01name", 3},
      // A device address holding characters no stored destination can.
      {u"WSD-1234\x01-5678", 3},
      {u"WSD-1234\xfffe-5678", 3},
      {u"print er", 3},
      {u"ipp://10.1.2.3:631/ipp", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    // A new service and list for each row keep one text's outcome from reaching the next.
    TCPIPAddressDiscovery service;
    QPrint::PrintPathList results;
    ASSERT_EQ(service.ResolveAddress(nullptr, c.text, u"Nick", u"Shown", u"", results), c.result);
    if (c.result != 0) {
      // A refused text must leave the caller's list untouched, not add a half-filled path.
      EXPECT_TRUE(results.empty());
      continue;
    }
    ASSERT_EQ(results.size(), 1u);
    PrintPath& path = *results.front();
    // A string attribute that is not set reads as empty here, so a null in the table stands for
    // "must not be filled". This also checks that an address lands in one of the three address
    // attributes and not in two.
    EXPECT_EQ(path.GetStringAttribute(u"IPAddress"), c.ipAddress ? c.ipAddress : u"");
    EXPECT_EQ(path.GetStringAttribute(u"HostnameAddress"), c.hostName ? c.hostName : u"");
    EXPECT_EQ(path.GetStringAttribute(u"WSDAddress"), c.wsdAddress ? c.wsdAddress : u"");
    EXPECT_EQ(path.GetNumericAttribute(u"Port"), c.port);
    EXPECT_EQ(path.GetStringAttribute(u"QuesSNMPCommunityName"), c.community ? c.community : u"");
    EXPECT_EQ(path.GetStringAttribute(u"Nickname"), u"Nick");
    EXPECT_EQ(path.GetStringAttribute(u"DisplayString"), u"Shown");
    EXPECT_EQ(path.GetNumericAttribute(u"ManuallyEntered"), 1u);
    // The identifiers are compared as raw bytes, so memcmp must give 0 for a match.
    EXPECT_EQ(std::memcmp(&path.discovery, &QPrint::kTcpIpDiscoveryId, sizeof(GUID)), 0);
    ASSERT_EQ(path.configurators.size(), 1u);
    EXPECT_EQ(std::memcmp(&path.configurators[0], &kSnmpConfiguratorId, sizeof(GUID)), 0);
    EXPECT_EQ(path.features.size(), 1u);
  }
}

// A TCP/IP port of this machine, typed or given as a queue's port, leads to
// the device its record names, whatever its administrator called it: the
// port's name is never looked up as a host.
TEST(TcpipTypedAddress, APortOfThisMachineLeadsToTheDeviceItsRecordNames) {
  tovtest::TempRoot root;
  struct Case {
    const char16_t* port;
    const char16_t* host;
    const char16_t* ipAddress;
    const char16_t* hostName;
  };
  const Case cases[] = {
      {u"Lab1", u"printer.example.net", nullptr, u"printer.example.net"},
      {u"Office", u"10.4.5.6", u"10.4.5.6", nullptr},
      {u"IP_10.9.8.7", u"10.7.7.7", u"10.7.7.7", nullptr},
      {u"printer.example.org", u"10.4.5.8", u"10.4.5.8", nullptr},
  };
  // All four ports exist before the first lookup, so each resolve has to pick the right record
  // among several.
  for (const Case& c : cases)
    ASSERT_EQ(platform::AddTcpPort(c.port, c.host, 9100), DWORD(ERROR_SUCCESS)) << Narrow(c.port);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.port));
    TCPIPAddressDiscovery service;
    QPrint::PrintPathList results;
    ASSERT_EQ(service.ResolveAddress(nullptr, c.port, u"Nick", u"Shown", u"", results), 0u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front()->GetStringAttribute(u"IPAddress"), c.ipAddress ? c.ipAddress : u"");
    EXPECT_EQ(results.front()->GetStringAttribute(u"HostnameAddress"), c.hostName ? c.hostName : u"");
  }
}

// An IPP address is taken for a queue that knows its device: the device is
// the queue's stored SNMP address, whatever host the typed address names.
TEST(TcpipTypedAddress, AnIppAddressLeadsToTheQueuesOwnDevice) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup()));
  const std::u16string stored = u"10.4.5.6:161";
  ASSERT_EQ(SetPrinterDataW(queue.printer(), kQueueSnmpAddressValue, REG_SZ,
                            reinterpret_cast<BYTE*>(const_cast<char16_t*>(stored.c_str())), DWORD((stored.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  TCPIPAddressDiscovery service;
  QPrint::PrintPathList results;
  ASSERT_EQ(service.ResolveAddress(nullptr, u"ipp://10.1.2.3:631/ipp", u"Nick", u"Shown", queue.name(), results),
            0u);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.front()->GetStringAttribute(u"IPAddress"), u"10.4.5.6");
  EXPECT_EQ(results.front()->GetStringAttribute(u"Nickname"), u"Nick");

  // Another queue without a stored device: refused.
  QPrint::PrintPathList none;
  EXPECT_EQ(service.ResolveAddress(nullptr, u"ipp://10.1.2.3:631/ipp", u"Nick", u"Shown", u"Nowhere", none), 3u);
  EXPECT_TRUE(none.empty());
}

// A typed address for no named queue takes the job-delivery choice of the
// queue being printed to, when there is one.
TEST(TcpipTypedAddress, WithoutAQueueNameTheQueueBeingPrintedToCounts) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup()));
  DWORD one = 1;
  // A static queue keeps its managed-list values in its own data.
  for (const char16_t* name : {u"JobDelivery", u"StaticMode"})
    ASSERT_EQ(SetPrinterDataW(queue.printer(), name, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              DWORD(ERROR_SUCCESS));
  TCPIPAddressDiscovery service;
  {
    // Naming the queue first proves that its stored choice can be read at all. Without this, the
    // absent value in the next block could just as well come from a failed setup.
    QPrint::PrintPathList named;
    ASSERT_EQ(service.ResolveAddress(nullptr, u"10.1.2.3", u"n", u"d", queue.name(), named), 0u);
    ASSERT_EQ(named.size(), 1u);
    ASSERT_EQ(named.front()->GetNumericAttribute(u"JobDelivery"), 1u) << "the named queue's choice";
  }
  {
    // This has to run before the destination context below exists, since that context is what
    // gives an empty queue name a meaning.
    QPrint::PrintPathList none;
    ASSERT_EQ(service.ResolveAddress(nullptr, u"10.1.2.3", u"n", u"d", u"", none), 0u);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none.front()->GetNumericAttribute(u"JobDelivery"), kAbsent) << "no queue is being printed to";
  }
  // The reference stays in scope until the end of the test, so the extension is held while the
  // last resolve looks for the queue being printed to.
  hub::ExtensionRef current(nullptr);
  ASSERT_TRUE(current);
  ASSERT_TRUE(current->EnsureDestinationContext(queue.name().c_str(), u"Plan"));
  QPrint::PrintPathList printing;
  // The same service object answered kAbsent to the same arguments a moment ago. The choice is
  // therefore looked up at each call and not kept from an earlier one.
  ASSERT_EQ(service.ResolveAddress(nullptr, u"10.1.2.3", u"n", u"d", u"", printing), 0u);
  ASSERT_EQ(printing.size(), 1u);
  EXPECT_EQ(printing.front()->GetNumericAttribute(u"JobDelivery"), 1u);
}

TEST(TcpipTypedAddress, VerifyNeedsAPathAndTakesAWsdPortWithoutAProbe) {
  tovtest::TempRoot root;
  TCPIPAddressDiscovery service;
  // Three outcomes are kept apart: 3 for no path at all, 0 for a WSD address, and 2 for a path
  // that holds no address to try.
  EXPECT_EQ(service.Verify(nullptr, nullptr), 3u);
  PrintPath wsd;
  wsd.SetStringAttribute(u"WSDAddress", u"WSD-6b1c2d3e-0001", true);
  EXPECT_EQ(service.Verify(nullptr, &wsd), 0u);
  PrintPath nothing;
  EXPECT_EQ(service.Verify(nullptr, &nothing), 2u);
}

// Gives each test a fresh temporary root and a DNS server announcing three printers, made the
// system's resolver before the test body runs. Tests create their own service and call
// GetCapabilities, directly or through Browse, before they browse or resolve.
class DnsSd : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    // The three text sets differ on purpose. The first has a note and a status page but no model,
    // the second a model but neither extra, the third no texts at all. Later expectations for
    // model, printer information and record size rest on these differences.
    server_ = std::make_unique<tovtest::DnsServer>(
        root_.path() + "/dns",
        std::vector<tovtest::DnsSdService>{
            {"Office Printer [A1B2C3]", "office.local", "127.0.0.21", 9100,
             {"txtvers=1", "note=Second floor", "adminurl=http://office.local/"}},
            {"Hall", "hall.local", "127.0.0.22", 9100, {"txtvers=1", "ty=Orbel Laser 9"}},
            {"Archive [77]", "archive.local", "127.0.0.23", 9101, {}},
        });
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // server.
    ASSERT_TRUE(server_->running()) << "dnsmasq did not start";
    ASSERT_TRUE(server_->MakeSystemResolver());
  }
  // Checks the capabilities, then runs one browse and returns its paths sorted by display name,
  // since DNS answers come in no promised order. The pointers are borrowed from results, so that
  // list must outlive them and stay unchanged.
  std::vector<PrintPath*> Browse(TCPIPAddressDiscovery& service, QPrint::PrintPathList& results) {
    EXPECT_EQ(service.GetCapabilities(), 0x38u);
    EXPECT_EQ(service.Discover(nullptr, nullptr, results, 0), 0u);
    std::vector<PrintPath*> paths;
    for (auto& p : results) paths.push_back(p.Get());
    std::sort(paths.begin(), paths.end(), [](PrintPath* a, PrintPath* b) {
      return a->GetStringAttribute(u"DisplayString") < b->GetStringAttribute(u"DisplayString");
    });
    return paths;
  }
  // Declared before the server, so it is destroyed after it: the server's directory still exists
  // while the server shuts down.
  tovtest::TempRoot root_;
  std::unique_ptr<tovtest::DnsServer> server_;
};

TEST_F(DnsSd, BrowseFindsEachServiceAndResolveGivesItsPrintPath) {
  TCPIPAddressDiscovery service;
  QPrint::PrintPathList results;
  const std::vector<PrintPath*> paths = Browse(service, results);
  ASSERT_EQ(paths.size(), 3u);
  // In the order that Browse sorts by, so index i means the same printer in paths, names and
  // expected.
  const char16_t* names[] = {u"Archive [77]", u"Hall", u"Office Printer [A1B2C3]"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(Narrow(names[i]));
    EXPECT_EQ(paths[i]->GetStringAttribute(u"DisplayString"), names[i]);
    EXPECT_EQ(paths[i]->GetStringAttribute(u"Nickname"), names[i]);
    // Browsing alone finds names. Resolved is present with value 0 and Address is still empty
    // until ResolveServicePath fills the path in.
    EXPECT_EQ(paths[i]->GetNumericAttribute(u"Resolved"), 0u);
    EXPECT_EQ(paths[i]->GetStringAttribute(u"mDNSType"), u"_pdl-datastream._tcp.");
    EXPECT_EQ(paths[i]->GetStringAttribute(u"mDNSDomain"), u"local.");
    EXPECT_EQ(paths[i]->GetStringAttribute(u"Address"), u"");
  }

  struct Expect {
    const char16_t* address;
    const char16_t* model;
    const char16_t* extra;
  };
  // The model is the record's, else the name before its "["; only a record
  // with both extra texts adds lines to the printer information.
  // Each address names its host back, so the host name stands for it.
  const Expect expected[] = {{u"archive.local", u"Archive", u""},
                             {u"hall.local", u"Orbel Laser 9", u""},
                             {u"office.local", u"Office Printer",
                              u"\r\nStatus page: http://office.local/\r\nLocation: Second floor"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(Narrow(names[i]));
    ASSERT_EQ(service.ResolveServicePath(nullptr, paths[i], 2791), 0u);
    PrintPath& path = *paths[i];
    EXPECT_EQ(path.GetNumericAttribute(u"Resolved"), 1u);
    // The host name takes the place of the numeric address: once HostnameAddress is set, IPAddress
    // has to be empty.
    EXPECT_EQ(path.GetStringAttribute(u"IPAddress"), u"");
    EXPECT_EQ(path.GetStringAttribute(u"HostnameAddress"), expected[i].address);
    EXPECT_EQ(path.GetStringAttribute(u"Address"), expected[i].address);
    EXPECT_EQ(path.GetStringAttribute(u"Model"), expected[i].model);
    EXPECT_EQ(path.GetNumericAttribute(u"ManuallyEntered"), 1u);
    EXPECT_EQ(std::memcmp(&path.discovery, &QPrint::kTcpIpDiscoveryId, sizeof(GUID)), 0);
    // The model's own printer information, then the extra lines.
    PrintPath plain;
    // Builds the text that the model alone produces by completing a fresh path with the same model
    // and address. Whatever the resolved path holds beyond it must be the extra lines.
    plain.SetStringAttribute(u"Model", expected[i].model, true);
    service.CompletePath(&plain, expected[i].address, u"");
    const std::u16string base = plain.GetStringAttribute(u"PrinterInfo");
    const std::u16string info = path.GetStringAttribute(u"PrinterInfo");
    // This must stop the test on a mismatch: if info were shorter than base, the substr below
    // would throw for a start position past the end.
    ASSERT_EQ(info.compare(0, base.size(), base), 0);
    EXPECT_EQ(info.substr(base.size()), expected[i].extra);
  }
}

// The browse hands each path to the resolves as it is found; every path
// comes back resolved to its own address and model.
TEST_F(DnsSd, ABrowseThatResolvesAsItGoesResolvesEveryPath) {
  TCPIPAddressDiscovery service;
  ASSERT_EQ(service.GetCapabilities(), 0x38u);
  QPrint::PrintPathList results;
  ASSERT_EQ(service.DiscoverAndResolve(nullptr, results, 2791), 0u);
  ASSERT_EQ(results.size(), 3u);
  struct Expect {
    const char16_t* name;
    const char16_t* address;
    const char16_t* model;
  };
  const Expect expected[] = {{u"Archive [77]", u"archive.local", u"Archive"},
                             {u"Hall", u"hall.local", u"Orbel Laser 9"},
                             {u"Office Printer [A1B2C3]", u"office.local", u"Office Printer"}};
  // Looks each printer up by name, not by index, because this test does not sort the results.
  for (const Expect& e : expected) {
    SCOPED_TRACE(Narrow(e.name));
    PrintPath* found = nullptr;
    for (auto& p : results)
      if (p->GetStringAttribute(u"DisplayString") == e.name) found = p.Get();
    // Stops here when the name is missing, since the checks below go through the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetNumericAttribute(u"Resolved"), 1u);
    EXPECT_EQ(found->GetStringAttribute(u"HostnameAddress"), e.address);
    EXPECT_EQ(found->GetStringAttribute(u"Address"), e.address);
    EXPECT_EQ(found->GetStringAttribute(u"Model"), e.model);
  }
  // DiscoverAndResolve has already returned, so there is no running search left for the stop to
  // reach.
  service.Stop();
  EXPECT_FALSE(service.lastStopAccepted());  // nothing runs any more
}

TEST_F(DnsSd, AnUnknownInstanceStaysUnresolvedAndAPathOutsideTheModuleIsRefused) {
  TCPIPAddressDiscovery service;
  // A null path gives 9 here and again at the end of the test, after GetCapabilities, so a null
  // path has the same answer in both states.
  EXPECT_EQ(service.ResolveServicePath(nullptr, nullptr, 500), 9u);  // the module is not loaded yet
  ASSERT_EQ(service.GetCapabilities(), 0x38u);
  PrintPath missing;
  missing.SetStringAttribute(u"DisplayString", u"Nobody Here", true);
  missing.SetStringAttribute(u"mDNSType", u"_pdl-datastream._tcp.", true);
  missing.SetStringAttribute(u"mDNSDomain", u"local.", true);
  // The path is well formed, with name, type and domain, but no announced service has that name.
  // That gives 10, a different answer from the 9 for a null path.
  EXPECT_EQ(service.ResolveServicePath(nullptr, &missing, 500), 10u);
  // Written as "not 1" so that both a stored 0 and an attribute that was not set count as
  // unresolved.
  EXPECT_NE(missing.GetNumericAttribute(u"Resolved"), 1u);
  EXPECT_EQ(service.ResolveServicePath(nullptr, nullptr, 500), 9u);
}

TEST_F(DnsSd, ASwitchedOffSearchAndAnEmptyTypeFindNothing) {
  TCPIPAddressDiscovery service;
  QPrint::PrintPathList results;
  service.ConfigureSearch("_pdl-datastream._tcp.", 2, 19000, false);
  // The answer is 3, unlike the 0 of a browse that runs and finds nothing, as in the test without
  // a configured server.
  EXPECT_EQ(service.Discover(nullptr, nullptr, results, 0), 3u);
  service.ConfigureSearch("", 0, 19000, false);
  EXPECT_EQ(service.Discover(nullptr, nullptr, results, 0), 3u);
  EXPECT_TRUE(results.empty());
  service.Stop();
  EXPECT_FALSE(service.lastStopAccepted());  // no search runs
}

// The module's own calls: the handle comes first, a stop from inside the
// search is accepted and ends it before any record, and a stale handle is
// refused.
struct Collected {
  // Must be set before the search starts when stopFromInside is true, because the callback looks
  // up StopDiscovery in it.
  HMODULE module = nullptr;
  // Kept after the search ends, so that the test can offer the stale handle to StopDiscovery.
  void* handle = nullptr;
  bool stopFromInside = false;
  BOOL stopAnswer = FALSE;
  // Grows together with sizes, one entry in each for every record, so equal indexes belong to the
  // same record.
  std::vector<std::string> names;
  std::vector<uint32_t> sizes;
};

// The callback given to StartDiscovery, with a Collected as its context. It stores the handle or
// copies what the test needs out of a record.
void WINAPI Collect(const void* record, void* context, DWORD event) {
  auto* c = static_cast<Collected*>(context);
  // For this event the first argument is the handle itself and not a record, so the event has to
  // be tested before any cast to ServiceRecord.
  if (event == dnssd::kEventHandle) {
    c->handle = const_cast<void*>(record);
    if (c->stopFromInside) {
      // Stops the search from within its own callback, while StartDiscovery is still on the stack.
      auto stop = reinterpret_cast<dnssd::StopDiscoveryFn>(GetProcAddress(c->module, "StopDiscovery"));
      c->stopAnswer = stop(c->handle);
    }
    return;
  }
  const auto* r = static_cast<const dnssd::ServiceRecord*>(record);
  // A fatal check in a helper leaves just this callback, not the test. A record with a wrong
  // marker is then not read any further.
  ASSERT_EQ(r->marker, dnssd::kRecordMarker);
  // Copied into a std::string, so nothing collected points into the module's record once the
  // callback returns.
  c->names.push_back(r->instanceName);
  c->sizes.push_back(r->size);
}

TEST_F(DnsSd, TheModulesHandleStopAndRecordSizes) {
  HMODULE module = LoadLibraryW((hub::ModuleFolder() + u"TOVSIB31.DLL").c_str());
  ASSERT_NE(module, nullptr);
  auto start = reinterpret_cast<dnssd::StartDiscoveryFn>(GetProcAddress(module, "StartDiscovery"));
  auto stop = reinterpret_cast<dnssd::StopDiscoveryFn>(GetProcAddress(module, "StopDiscovery"));
  // Both entry points are needed below, and calling a null one would crash the test.
  ASSERT_TRUE(start && stop);

  Collected stopped;
  stopped.module = module;
  stopped.stopFromInside = true;
  // A search ended from inside still returns 0: being stopped is not reported as a failure. The
  // null instance name asks for a browse and not for one printer.
  EXPECT_EQ(start(&Collect, &stopped, 5000, "_pdl-datastream._tcp.", nullptr, nullptr), 0u);
  EXPECT_NE(stopped.handle, nullptr);
  EXPECT_TRUE(stopped.stopAnswer);
  EXPECT_TRUE(stopped.names.empty());
  // The same handle that was accepted during the search is refused once StartDiscovery has
  // returned.
  EXPECT_FALSE(stop(stopped.handle));  // that search is over

  Collected resolved;
  // Naming an instance resolves that one printer, so exactly one record is expected. Type and
  // domain come without their final dots here and with them in the next call, and both forms must
  // work.
  EXPECT_EQ(start(&Collect, &resolved, 5000, "_pdl-datastream._tcp", "local", "Office Printer [A1B2C3]"), 0u);
  EXPECT_EQ(resolved.names, std::vector<std::string>{"Office Printer [A1B2C3]"});
  EXPECT_EQ(resolved.sizes, std::vector<uint32_t>{dnssd::kRecordSizeWithTexts});
  Collected plain;
  EXPECT_EQ(start(&Collect, &plain, 5000, "_pdl-datastream._tcp.", "local.", "Archive [77]"), 0u);
  // Archive was announced without texts, so its record has the shorter size. A reader must look at
  // the size before it touches the text fields.
  EXPECT_EQ(plain.sizes, std::vector<uint32_t>{dnssd::kRecordSizeWithoutTexts});
  // Comes after the last call through start and stop, which point into the module.
  FreeLibrary(module);
}

// The user's "TCPAddressDiscovery" choice: 0 (or none, or a value that is no
// choice) shows a found device by its host name when that name leads back to
// its address; 1 keeps the address as found.
TEST(DnsSdHostNames, TheUsersChoiceShowsAFoundDeviceByHostNameOrByAddress) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  tovtest::DnsServer server(root.path() + "/dns",
                            std::vector<tovtest::DnsSdService>{{"Loop", "loop.local", "127.0.0.1", 9100, {}}});
  ASSERT_TRUE(server.running()) << "dnsmasq did not start";
  ASSERT_TRUE(server.MakeSystemResolver());
  struct Case {
    DWORD setting;  // kAbsent: no value
    bool byName;
  } cases[] = {{kAbsent, true}, {0, true}, {1, false}, {7, true}};
  // The setting is written before the service is created in each round, so no service sees the
  // value of an earlier case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The result of the delete is not checked, because on the first case there may be no value to
    // delete.
    if (c.setting == kAbsent)
      RegDeleteValueW(key, u"TCPAddressDiscovery");
    else
      RegSetValueExW(key, u"TCPAddressDiscovery", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.setting),
                     sizeof c.setting);
    RegCloseKey(key);
    TCPIPAddressDiscovery service;
    ASSERT_EQ(service.GetCapabilities(), 0x38u);
    QPrint::PrintPathList results;
    ASSERT_EQ(service.Discover(nullptr, nullptr, results, 0), 0u);
    ASSERT_EQ(results.size(), 1u);
    PrintPath& path = *results.front();
    // Resolve is where the setting shows. With 1 the address fills IPAddress and HostnameAddress
    // stays empty; with the other values it is the other way round.
    ASSERT_EQ(service.ResolveServicePath(nullptr, &path, 2791), 0u);
    if (c.byName) {
      EXPECT_EQ(path.GetStringAttribute(u"HostnameAddress"), u"localhost");
      EXPECT_EQ(path.GetStringAttribute(u"Address"), u"localhost");
      EXPECT_EQ(path.GetStringAttribute(u"IPAddress"), u"");
    } else {
      EXPECT_EQ(path.GetStringAttribute(u"HostnameAddress"), u"");
      EXPECT_EQ(path.GetStringAttribute(u"Address"), u"127.0.0.1");
      EXPECT_EQ(path.GetStringAttribute(u"IPAddress"), u"127.0.0.1");
    }
  }
}

TEST(DnsSdWithoutServer, ABrowseWithoutAConfiguredServerFindsNothing) {
  tovtest::TempRoot root;
  TCPIPAddressDiscovery service;
  QPrint::PrintPathList results;
  // Having no server is not an error: the browse reports success and adds no path.
  EXPECT_EQ(service.Discover(nullptr, nullptr, results, 0), 0u);
  EXPECT_TRUE(results.empty());
}

// A name server on 127.0.0.1 that answers the browse and the address and
// text questions at once but holds each printer's service question until
// both printers' service questions have come: resolves that run one after
// another never get their first answer, resolves that run at once both do.
class ServerThatWaitsForBothResolves {
 public:
  // Binds to port 0 on loopback, so the system picks a free port, and getsockname reads back which
  // one. On any failure port_ stays 0 and no thread starts, which the test checks through port().
  ServerThatWaitsForBothResolves() {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // Started last, because Serve uses the socket as soon as it runs.
    thread_ = std::thread([this] { Serve(); });
  }
  ~ServerThatWaitsForBothResolves() {
    // The flag comes first, then the join, then the close. Serve sees the flag after at most one
    // 50 ms wait, and closing earlier would leave it working on a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) close(socket_);
  }
  int port() const { return port_; }

 private:
  using Bytes = std::vector<uint8_t>;
  // Writes a name as DNS does on the wire: a length byte before each label and a zero at the end.
  // {"first", "local"} becomes 5, first, 5, local, 0, which is 13 bytes. One length byte is
  // written without a check, so labels must stay within the 63 bytes DNS allows.
  static Bytes Name(const std::vector<std::string>& labels) {
    Bytes out;
    for (const std::string& l : labels) {
      out.push_back(uint8_t(l.size()));
      out.insert(out.end(), l.begin(), l.end());
    }
    out.push_back(0);
    return out;
  }
  // The reply to a query: its header and question, then one answer.
  static Bytes Reply(const Bytes& query, size_t questionEnd, uint16_t type, const Bytes& data) {
    // Copying from the query keeps its id and question, which the asker matches on. The copy ends
    // at questionEnd, so an additional record that followed the question is left out.
    Bytes r(query.begin(), query.begin() + long(questionEnd));
    r[2] = 0x84;  // a reply, authoritative
    r[3] = 0;
    // Empty data gives a reply with no answer and no error, meaning the name has no record of that
    // type.
    r[6] = 0, r[7] = data.empty() ? 0 : 1;
    // The authority and additional counts must be cleared, since the query may have counted an
    // EDNS record that was cut off above.
    r[8] = r[9] = r[10] = r[11] = 0;
    if (!data.empty()) {
      // 0xC0, 12 is a compressed name pointing at offset 12, where the question's name starts
      // after the 12-byte header. Then come the type, class 1, a lifetime of 60 seconds and the
      // data length, high byte first.
      r.insert(r.end(), {0xC0, 12, uint8_t(type >> 8), uint8_t(type), 0, 1, 0, 0, 0, 60, uint8_t(data.size() >> 8),
                         uint8_t(data.size())});
      r.insert(r.end(), data.begin(), data.end());
    }
    return r;
  }
  void Serve() {
    const std::vector<std::string> service = {"_pdl-datastream", "_tcp", "local"};
    // A question kept for later, with its sender's address, so that the delayed reply reaches the
    // socket that asked.
    struct Held {
      Bytes query;
      size_t questionEnd;
      sockaddr_in from;
      std::string instance;
    };
    std::vector<Held> held;
    // A set of instance names, so a question sent twice for one printer still counts as one.
    // Without this a resend could release the answers although just one resolve was running.
    std::set<std::string> asked;
    while (!stop_) {
      pollfd p{socket_, POLLIN, 0};
      // The short wait lets the loop look at stop_ again even when no question comes.
      if (poll(&p, 1, 50) <= 0) continue;
      Bytes q(4096);
      sockaddr_in from{};
      socklen_t n = sizeof from;
      const ssize_t got = recvfrom(socket_, q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
      // The shortest possible question takes 12 bytes of header, 1 for an empty name and 4 for
      // type and class.
      if (got < 17) continue;
      q.resize(size_t(got));
      std::vector<std::string> labels;
      size_t at = 12;
      // Walks the labels from the end of the header. The last condition keeps a label whose length
      // runs past the packet from being read.
      while (at < q.size() && q[at] != 0 && at + 1 + q[at] <= q.size()) {
        labels.emplace_back(reinterpret_cast<const char*>(&q[at + 1]), q[at]);
        at += 1 + q[at];
      }
      // Needs the closing zero and the four bytes of type and class to lie inside the packet
      // before they are read.
      if (at + 5 > q.size()) continue;
      const uint16_t type = uint16_t(q[at + 1] << 8 | q[at + 2]);
      const size_t questionEnd = at + 5;
      q[5] = 1;  // the one question, without the EDNS record
      Bytes reply;
      // Type 12 is PTR, used for the browse and also for asking the name of an address. The first
      // label tells them apart: a reverse question starts with a number and falls through to the
      // empty reply.
      if (type == 12 && !labels.empty() && labels[0] == service[0]) {
        // Holds the first name until the second pass, which builds the whole reply from both.
        Bytes data;
        for (const char* name : {"First", "Second"}) {
          std::vector<std::string> full = {name};
          full.insert(full.end(), service.begin(), service.end());
          const Bytes one = Name(full);
          // Two answers: the second built by hand after the first.
          if (data.empty()) {
            data = one;
          } else {
            reply = Reply(q, questionEnd, 12, data);
            // Reply counted one answer, so the count must be raised for the one appended by hand.
            reply[7] = 2;
            reply.insert(reply.end(), {0xC0, 12, 0, 12, 0, 1, 0, 0, 0, 60, uint8_t(one.size() >> 8), uint8_t(one.size())});
            reply.insert(reply.end(), one.begin(), one.end());
          }
        }
      } else if (type == 33 && !labels.empty()) {
        // Type 33 is SRV. The question is stored even if it is a repeat, and all stored copies are
        // answered together.
        held.push_back({q, questionEnd, from, labels[0]});
        asked.insert(labels[0]);
        if (asked.size() < 2) continue;
        for (const Held& h : held) {
          // Priority 0, weight 0, then the port: 0x238C is 9100. The target host name follows.
          Bytes data = {0, 0, 0, 0, 0x23, 0x8C};
          const Bytes target = Name({h.instance == "First" ? "first" : "second", "local"});
          data.insert(data.end(), target.begin(), target.end());
          const Bytes r = Reply(h.query, h.questionEnd, 33, data);
          sendto(socket_, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&h.from), sizeof h.from);
        }
        // The held questions are dropped but asked keeps its names, so a service question that
        // comes later is answered at once.
        held.clear();
        continue;
      } else if (type == 1 && !labels.empty()) {
        reply = Reply(q, questionEnd, 1, {127, 0, 0, uint8_t(labels[0] == "first" ? 31 : 32)});
      } else {
        // Text questions and reverse questions end here and are told at once that there is
        // nothing, so the asker need not wait for a timeout.
        reply = Reply(q, questionEnd, type, {});
      }
      sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
  }
  int socket_ = -1;
  int port_ = 0;
  // Written by the destructor's thread and read by Serve's, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The machine's name lookups go to the test's server on loopback.
void AskNameServerAt(int port) {
  HKEY key = nullptr;
  // A fatal check returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test as well.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string value;
  // Widens one character at a time, which is right because digits, dots and the colon are plain
  // ASCII.
  for (char c : "127.0.0.1:" + std::to_string(port)) value.push_back(char16_t(c));
  ASSERT_EQ(RegSetValueExW(key, u"NameServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(DnsSdResolvesAtOnce, EachPrinterFoundIsResolvedWhileTheOthersAre) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  ServerThatWaitsForBothResolves server;
  // Port 0 means that the server's constructor could not set up its socket.
  ASSERT_NE(server.port(), 0);
  ASSERT_NO_FATAL_FAILURE(AskNameServerAt(server.port()));
  TCPIPAddressDiscovery service;
  ASSERT_EQ(service.GetCapabilities(), 0x38u);
  QPrint::PrintPathList results;
  // With one resolve after another, the first would wait for an answer that the server holds back
  // until the second one asks. Two resolved paths therefore show that the resolves overlapped.
  ASSERT_EQ(service.DiscoverAndResolve(nullptr, results, 5000), 0u);
  ASSERT_EQ(results.size(), 2u);
  for (auto& p : results) {
    const std::u16string name = p->GetStringAttribute(u"DisplayString");
    SCOPED_TRACE(Narrow(name));
    EXPECT_EQ(p->GetNumericAttribute(u"Resolved"), 1u);
    // The numeric address stays because the server has no name for it: its reverse questions get
    // an empty reply.
    EXPECT_EQ(p->GetStringAttribute(u"IPAddress"), name == u"First" ? u"127.0.0.31" : u"127.0.0.32");
  }
}

// A name server on 127.0.0.1 in front of which forged answers arrive first:
// one from another port with the question's id, one with another id, one to
// another question with the right id, and only then the server's own.
// Records the id of every question it is asked.
class ServerBehindForgedAnswers {
 public:
  // Opens two loopback sockets, one for the server and one for the forger, whose different port is
  // what marks its answers as foreign. If either fails, port_ stays 0 and no thread is started.
  ServerBehindForgedAnswers() {
    socket_ = Bound();
    forger_ = Bound();
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (socket_ < 0 || forger_ < 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ServerBehindForgedAnswers() {
    stop_ = true;
    // Joined before either socket is closed, because Serve sends through both.
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) close(socket_);
    if (forger_ >= 0) close(forger_);
  }
  int port() const { return port_; }
  std::vector<uint16_t> ids() {
    // Serve appends from its own thread, so the list is copied under the lock and the caller gets
    // a snapshot.
    std::lock_guard<std::mutex> lock(lock_);
    return ids_;
  }

 private:
  using Bytes = std::vector<uint8_t>;
  // Returns a socket bound to a free loopback port, or -1. A socket that cannot be bound is closed
  // here, so the caller owns just what is returned.
  static int Bound() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
  }
  static Bytes Name(const std::vector<std::string>& labels) {
    Bytes out;
    for (const std::string& l : labels) {
      out.push_back(uint8_t(l.size()));
      out.insert(out.end(), l.begin(), l.end());
    }
    out.push_back(0);
    return out;
  }
  // A reply with the given id and question bytes, and one answer of the type.
  static Bytes Reply(uint16_t id, const Bytes& question, uint16_t type, const Bytes& data) {
    // The header is built new and not copied, so that id and question can each be made wrong on
    // their own. It holds the id, the reply flags, one question, one answer and zero for the other
    // two counts.
    Bytes r = {uint8_t(id >> 8), uint8_t(id), 0x84, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    r.insert(r.end(), question.begin(), question.end());
    r.insert(r.end(), {0xC0, 12, uint8_t(type >> 8), uint8_t(type), 0, 1, 0, 0, 0, 60, uint8_t(data.size() >> 8),
                       uint8_t(data.size())});
    r.insert(r.end(), data.begin(), data.end());
    return r;
  }
  // The answer's data: the real server's, or the forger's.
  static Bytes Data(uint16_t type, bool forged) {
    if (type == 33) {
      Bytes data = {0, 0, 0, 0, 0x23, 0x8C};
      const Bytes target = Name({forged ? "elsewhere" : "desk", "local"});
      data.insert(data.end(), target.begin(), target.end());
      return data;
    }
    if (type == 16) {
      const std::string note = forged ? "note=Forged" : "note=Desk";
      // A text record puts a length byte before each string; "note=Desk" gives 9.
      Bytes data = {uint8_t(note.size())};
      data.insert(data.end(), note.begin(), note.end());
      return data;
    }
    return forged ? Bytes{10, 66, 6, 6} : Bytes{127, 0, 0, 51};
  }
  // The descriptor chosen decides the source port the asker sees, so the same bytes can come from
  // the server or from the forger.
  void Send(int from, const Bytes& reply, const sockaddr_in& to) {
    sendto(from, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  void Serve() {
    while (!stop_) {
      pollfd p{socket_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      Bytes q(4096);
      sockaddr_in from{};
      socklen_t n = sizeof from;
      const ssize_t got = recvfrom(socket_, q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
      if (got < 17) continue;
      q.resize(size_t(got));
      size_t at = 12;
      while (at < q.size() && q[at] != 0) at += 1 + q[at];
      // A label length that points past the packet ends the loop above with at beyond the end, and
      // such a packet is dropped here.
      if (at + 5 > q.size()) continue;
      const uint16_t id = uint16_t(q[0] << 8 | q[1]);
      const uint16_t type = uint16_t(q[at + 1] << 8 | q[at + 2]);
      // The name with its type and class, so the last four bytes can be reused for the question
      // about another name.
      const Bytes question(q.begin() + 12, q.begin() + long(at + 5));
      {
        // The lock covers just the append, so ids() is not held up by the sends and the pause
        // below.
        std::lock_guard<std::mutex> lock(lock_);
        ids_.push_back(id);
      }
      // other.local with the type and class of the real question, so the name is the one thing
      // that differs.
      Bytes other = Name({"other", "local"});
      other.insert(other.end(), question.end() - 4, question.end());
      Send(forger_, Reply(id, question, type, Data(type, true)), from);
      // Sent from the right port with the right question, so the id alone is wrong. The cast wraps
      // 65535 round to 0.
      Send(socket_, Reply(uint16_t(id + 1), question, type, Data(type, true)), from);
      Send(socket_, Reply(id, other, type, Data(type, true)), from);
      // Past the forged ones, so a module that would take one has done so.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Send(socket_, Reply(id, question, type, Data(type, false)), from);
    }
  }
  // -1 marks a socket that is not open, which the destructor tests before closing.
  int socket_ = -1, forger_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<uint16_t> ids_;
  std::thread thread_;
};

// Parallel lists with one entry for each record; equal indexes belong together.
struct ResolvedRecords {
  std::vector<std::string> addresses, locations;
};

void WINAPI CollectAddress(const void* record, void* context, DWORD event) {
  if (event == dnssd::kEventHandle) return;
  const auto* r = static_cast<const dnssd::ServiceRecord*>(record);
  auto* c = static_cast<ResolvedRecords*>(context);
  // A null address is stored as empty text, because a std::string must not be built from a null
  // pointer.
  c->addresses.push_back(r->address ? r->address : "");
  // The size is tested first, so locationText is read just from a record of the size that carries
  // texts.
  c->locations.push_back(r->size == dnssd::kRecordSizeWithTexts && r->locationText ? r->locationText : "");
}

// Where a found printer's jobs go is what the answers say, so only the
// server's answer to the question asked counts; the question ids are
// unpredictable, as a resolver's are.
TEST(DnsSdAnswers, OnlyTheServersAnswerToTheQuestionAskedIsTaken) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  ServerBehindForgedAnswers server;
  ASSERT_NE(server.port(), 0);
  ASSERT_NO_FATAL_FAILURE(AskNameServerAt(server.port()));
  HMODULE module = LoadLibraryW((hub::ModuleFolder() + u"TOVSIB31.DLL").c_str());
  ASSERT_NE(module, nullptr);
  auto start = reinterpret_cast<dnssd::StartDiscoveryFn>(GetProcAddress(module, "StartDiscovery"));
  ASSERT_TRUE(start);
  ResolvedRecords found;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(start(&CollectAddress, &found, 5000, "_pdl-datastream._tcp", "local", "Desk"), 0u);
  // The collected values are std::string copies, so they remain valid after the module is
  // released.
  FreeLibrary(module);
  // Comparing whole lists also checks the count: four resolves must give four records, with no
  // second record from a forged answer.
  EXPECT_EQ(found.addresses, std::vector<std::string>(4, "127.0.0.51"));
  EXPECT_EQ(found.locations, std::vector<std::string>(4, "Desk"));
  // Twelve questions (service, texts, address; four times): ids that do not
  // simply count up, and hardly repeat.
  const std::vector<uint16_t> ids = server.ids();
  // The exact count also shows that no question was sent twice: a resend after a forged answer
  // would make it more than twelve.
  ASSERT_EQ(ids.size(), 12u);
  int counted = 0;
  // Counts the steps where an id is the previous one plus one, with 65535 followed by 0 counted
  // too. Of the 11 steps at most two may look like that by chance.
  for (size_t i = 1; i < ids.size(); ++i) counted += ids[i] == uint16_t(ids[i - 1] + 1);
  EXPECT_LT(counted, 3);
  // Random 16-bit ids can coincide, so up to two repeats among the twelve are allowed.
  EXPECT_GE(std::set<uint16_t>(ids.begin(), ids.end()).size(), 10u);
}

// Stores the current user's choice and leaves it in place, so a case without a value has to come
// before the first call.
void SetHostNameSetting(DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"TCPAddressDiscovery", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A found printer is shown by its host name only when its address names a
// host whose own address is that address; the user's setting 1 keeps the
// addresses as found and asks no name of any address.
TEST(DnsSdHostNames, AnAddressBecomesItsHostNameOnlyWhenTheNameLeadsBackAndTheSettingAsks) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  // "Moved": its address names a host that now has another address.
  // "Unnamed": nothing names its address.
  tovtest::DnsServer server(root.path() + "/dns",
                            {{"Named", "named.local", "127.0.0.41", 9100, {}},
                             {"Moved", "moved.local", "127.0.0.42", 9100, {}, false},
                             {"Unnamed", "unnamed.local", "127.0.0.43", 9100, {}, false}},
                            "_pdl-datastream._tcp", "local",
                            "local=/in-addr.arpa/\nptr-record=42.0.0.127.in-addr.arpa,other.local\n"
                            "address=/other.local/127.0.0.49\n");
  ASSERT_TRUE(server.running()) << "dnsmasq did not start";
  ASSERT_TRUE(server.MakeSystemResolver());
  struct Case {
    DWORD setting;  // kAbsent: not set
    const char16_t* named;
    int reverseLookups;
  };
  // The unset case comes first because nothing in this test removes the value again. Three
  // printers mean three reverse lookups, or none when the setting is 1.
  const Case cases[] = {{kAbsent, u"named.local", 3}, {0, u"named.local", 3}, {1, u"127.0.0.41", 0}};
  // The server's count runs on over all cases, so each case is judged by its difference from this.
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    if (c.setting != kAbsent) SetHostNameSetting(c.setting);
    TCPIPAddressDiscovery service;
    ASSERT_EQ(service.GetCapabilities(), 0x38u);
    QPrint::PrintPathList results;
    ASSERT_EQ(service.DiscoverAndResolve(nullptr, results, 2791), 0u);
    // Keyed by display name, so two paths of the same name would fall together and the size check
    // below would fail. The pointers are borrowed from results.
    std::map<std::u16string, PrintPath*> found;
    for (auto& p : results) found[p->GetStringAttribute(u"DisplayString")] = p.Get();
    ASSERT_EQ(found.size(), 3u);
    for (auto& [name, path] : found) EXPECT_EQ(path->GetNumericAttribute(u"Resolved"), 1u) << Narrow(name);
    const bool byName = c.named[0] != u'1';
    EXPECT_EQ(found[u"Named"]->GetStringAttribute(u"Address"), c.named);
    EXPECT_EQ(found[u"Named"]->GetStringAttribute(u"HostnameAddress"), byName ? c.named : u"");
    EXPECT_EQ(found[u"Named"]->GetStringAttribute(u"IPAddress"), byName ? u"" : u"127.0.0.41");
    EXPECT_EQ(found[u"Moved"]->GetStringAttribute(u"Address"), u"127.0.0.42");
    EXPECT_EQ(found[u"Moved"]->GetStringAttribute(u"IPAddress"), u"127.0.0.42");
    EXPECT_EQ(found[u"Moved"]->GetStringAttribute(u"HostnameAddress"), u"");
    // No name comes back for this address, so it is shown as found under either setting.
    EXPECT_EQ(found[u"Unnamed"]->GetStringAttribute(u"Address"), u"127.0.0.43");
    const int asked = server.ReverseLookups();
    EXPECT_EQ(asked - before, c.reverseLookups) << "one question for each address, and none when not asked for";
    before = asked;
  }
}

// Two hundred printers: each found, resolved and named back once, every
// question put to the loopback server (none waits on another name server).
TEST(DnsSdHostNames, TwoHundredPrintersAreEachResolvedAndNamedOnce) {
  tovtest::TempRoot root;
  platform::SetCurrentUser(tovtest::kAdminUser);
  std::vector<tovtest::DnsSdService> services;
  for (int i = 0; i < 200; ++i) {
    char name[40], host[40], address[20];
    std::snprintf(name, sizeof name, "Printer %03d [%06X]", i, i);
    std::snprintf(host, sizeof host, "printer%03d.local", i);
    std::snprintf(address, sizeof address, "127.1.%d.%d", i / 250, i % 250 + 1);
    services.push_back({name, host, address, 9100, {"ty=Model " + std::to_string(i % 7)}});
  }
  tovtest::DnsServer server(root.path() + "/dns", services);
  ASSERT_TRUE(server.running()) << "dnsmasq did not start";
  ASSERT_TRUE(server.MakeSystemResolver());
  TCPIPAddressDiscovery service;
  ASSERT_EQ(service.GetCapabilities(), 0x38u);
  QPrint::PrintPathList results;
  ASSERT_EQ(service.DiscoverAndResolve(nullptr, results, 2791), 0u);
  // The name is the key, so 200 entries mean 200 different printers. A duplicate in results would
  // not raise the count.
  std::map<std::u16string, std::u16string> found;
  for (auto& p : results) found[p->GetStringAttribute(u"DisplayString")] = p->GetStringAttribute(u"Address");
  ASSERT_EQ(found.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    char name[40], host[40];
    // Formatted just as in the setup loop: i = 10 gives "Printer 010 [00000A]" and
    // printer010.local.
    std::snprintf(name, sizeof name, "Printer %03d [%06X]", i, i);
    std::snprintf(host, sizeof host, "printer%03d.local", i);
    const std::string n = name, h = host;
    // A name that is missing from the map yields an empty string here, which fails the comparison.
    EXPECT_EQ(found[std::u16string(n.begin(), n.end())], std::u16string(h.begin(), h.end()));
  }
  // An exact count: a repeated question about an address would fail this as well as a missing one.
  EXPECT_EQ(server.ReverseLookups(), 200);
}

// The start of a shell command line, with a blank at the end so that the arguments can follow
// directly. Leak checking is turned off for the child, since a leak report would change the exit
// code the tests compare. The quotes keep a path with blanks in one piece.
std::string Host(const std::string& root) {
  return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root + "' ";
}

// A file that cannot be opened reads as empty text, so the comparison in the test then fails on
// its content.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(DnsSd, TovhostListsTheServicesWithTheirAddressesAndReadsTypedOnes) {
  const std::string host = Host(root_.path()), out = root_.path() + "/out.txt";
  // Each run redirects with > and so replaces the file, and a later read sees the output of the
  // last command alone.
  ASSERT_EQ(tovtest::RunShell(host + "hub discover tcpip --timeout 5000 >'" + out + "' 2>&1"), 0);
  std::istringstream listed(ReadAll(out));
  std::vector<std::string> lines;
  for (std::string line; std::getline(listed, line);) lines.push_back(line);
  // Sorted because the tool prints the printers in no promised order.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Archive [77]\tarchive.local", "Hall\thall.local",
                                             "Office Printer [A1B2C3]\toffice.local"}));
  // Exit code 2 is for a command line that cannot be used, here a timeout that is no number and
  // below a missing address. A well-formed command with a bad address gives 1.
  EXPECT_EQ(tovtest::RunShell(host + "hub discover tcpip --timeout soon >/dev/null 2>&1"), 2);

  ASSERT_EQ(tovtest::RunShell(host + "hub resolve public@10.1.2.3:2 >'" + out + "' 2>&1"), 0);
  // The typed port 2 is reported as typed, while the probe goes to 9101. The community is shown as
  // set without printing its text.
  EXPECT_EQ(ReadAll(out), "Address: 10.1.2.3\nIPAddress: 10.1.2.3\nPort: 2 (probed on 9101)\ncommunity: set\n");
  // A typed host name carries no port: none is shown, the probe's own is.
  ASSERT_EQ(tovtest::RunShell(host + "hub resolve printer.example.net >'" + out + "' 2>&1"), 0);
  EXPECT_EQ(ReadAll(out),
            "Address: printer.example.net\nHostnameAddress: printer.example.net\nPort: none (probed on 9100)\n"
            "community: none\n");
  EXPECT_EQ(tovtest::RunShell(host + "hub resolve 10.1.2.3:91x >'" + out + "' 2>&1"), 1);
  EXPECT_NE(ReadAll(out).find("not an address"), std::string::npos);
  EXPECT_EQ(tovtest::RunShell(host + "hub resolve >/dev/null 2>&1"), 2);
}

}  // namespace tcpip_discovery_test
