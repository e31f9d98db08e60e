// The discovery manager's states and the small services: IPX/SPX addresses
// (against the IPX network a test installs), job delivery, pre-configured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "hub/discovery.h"
#include "hub/managed_print_policy.h"
#include "hub/printing_extension.h"
#include "platform/ipx_table.h"
#include "platform/text.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/windows.h"

namespace discovery_test {

// Data1 sits in memory low byte first, so 0xE05F3461 begins with 61 and 0xFEB8BD87 with 87. The
// order checks further down rest on those bytes, not on the numbers as written here.
const GUID kIpx = {0xE05F3461, 0x9993, 0x43E5, {0x8A, 0xA9, 0x75, 0x87, 0xEC, 0x56, 0x5D, 0x1C}};
const GUID kJobDelivery = {0xFEB8BD87, 0x4CD7, 0x42F7, {0x80, 0x67, 0xCD, 0xE0, 0xFB, 0x98, 0x1D, 0x20}};
// Sorts before every other registration, also the managed lists' class ids
// made at run time (their version nibble is never 0).
const GUID kTestService = {0x00000000, 0x0000, 0x0000, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
const GUID kShares = {0x157F300A, 0x2EB2, 0x4633, {0x88, 0x2E, 0x6D, 0xA3, 0x66, 0x28, 0x0A, 0x1C}};

// The least a discovery service needs in order to be instantiated. One test registers it as a
// disabled service, another uses it directly to reach the inherited AddResult.
struct Quiet : QPrint::DiscoveryServiceIntf {
  DWORD GetCapabilities() override { return 0; }
  DWORD Discover(HWND, QPrint::DestinationContext*, QPrint::PrintPathList&, DWORD) override { return 0; }
  DWORD ResolveAddress(HWND, const std::u16string&, const std::u16string&, const std::u16string&,
                       const std::u16string&, QPrint::PrintPathList&) override {
    return 3;
  }
  DWORD Verify(HWND, QPrint::PrintPath*) override { return 0; }
};
// Factory in the form a registration expects: the new object goes out through the pointer, 0
// reports success, and no copy of the pointer is kept here.
DWORD MakeQuiet(const GUID&, QPrint::ComponentIntf** out) {
  *out = new Quiet;
  return 0;
}

// Drives one manager through its whole life. The states seen are 0 (nothing created), 1 (created)
// and 2 (active), and a call made out of turn must return its error code and leave the state
// alone.
TEST(DiscoveryManager, StatesAndResults) {
  // A disabled service of the test's own: created, never activated.
  QPrint::RegisterComponent({kTestService, 1, &MakeQuiet, 0, nullptr, 0, 0, 0, 0});
  // The registration above has to come first, because the create step is expected to find the
  // test's service among those it builds.
  QPrint::DiscoveryManager manager;
  struct Step {
    const char* what;
    DWORD (QPrint::DiscoveryManager::*call)();
    // True only for create, whose return value is not compared; its result column is then a filler
    // and just the state is checked.
    bool anyResult;
    DWORD result;
    int state;
  } steps[] = {
      {"deactivate before create", &QPrint::DiscoveryManager::DeactivateDiscoveryServices, false, 6, 0},
      {"activate before create", &QPrint::DiscoveryManager::ActivateDiscoveryServices, false, 4, 0},
      {"create", &QPrint::DiscoveryManager::CreateDiscoveryServices, true, 0, 1},
      {"create again", &QPrint::DiscoveryManager::CreateDiscoveryServices, false, 4, 1},
      {"deactivate in state 1", &QPrint::DiscoveryManager::DeactivateDiscoveryServices, false, 6, 1},
      {"activate", &QPrint::DiscoveryManager::ActivateDiscoveryServices, false, 0, 2},
      {"activate again", &QPrint::DiscoveryManager::ActivateDiscoveryServices, false, 4, 2},
      {"deactivate", &QPrint::DiscoveryManager::DeactivateDiscoveryServices, false, 0, 1},
      {"destroy", &QPrint::DiscoveryManager::DestroyDiscoveryServices, false, 0, 0},
      {"destroy again", &QPrint::DiscoveryManager::DestroyDiscoveryServices, false, 0, 0},
  };
  // The rows depend on their order, since each starts in the state the previous one left: 0, 0,
  // then 1, 1, 1, then 2, 2, then 1, then 0, 0. Inserting or moving a row changes what the later
  // ones must expect.
  for (const Step& s : steps) {
    const DWORD r = (manager.*s.call)();
    if (!s.anyResult) {
      EXPECT_EQ(r, s.result) << s.what;
    }
    EXPECT_EQ(manager.state(), s.state) << s.what;
    // The label is a plain char pointer, so it is wrapped in a string to compare the text and not
    // the addresses.
    if (std::string(s.what) == "create") {
      // The services built here, in registry order; the test's disabled one among them.
      ASSERT_NE(manager.FindDiscoveryService(kIpx), nullptr);
      ASSERT_NE(manager.FindDiscoveryService(kJobDelivery), nullptr);
      ASSERT_NE(manager.FindDiscoveryService(kTestService), nullptr);
      // Ordered by the ids' bytes: the test's (00 00 00 00 ...) first, then
      // the share service (0A 30 7F 15 ...), IPX/SPX (61 34 5F E0 ...) and
      // job delivery (87 BD B8 FE ...). The managed lists' ids are made at
      // run time and may fall anywhere after the first, so only the known
      // services' order is asked.
      const std::vector<QPrint::DiscoveryServiceIntf*> all = manager.Services();
      // Four known services are placed below; more may be present, so this is a lower bound.
      ASSERT_GE(all.size(), 4u);
      // Gives a service's index in the list. One that is missing yields all.size(), which is why
      // the last check compares job delivery with the size: with the chain before it, that proves
      // all four are really listed.
      auto at = [&](const GUID& id) {
        return std::find(all.begin(), all.end(), manager.FindDiscoveryService(id)) - all.begin();
      };
      EXPECT_EQ(at(kTestService), 0);
      EXPECT_LT(at(kTestService), at(kShares));
      EXPECT_LT(at(kShares), at(kIpx));
      EXPECT_LT(at(kIpx), at(kJobDelivery));
      EXPECT_LT(at(kJobDelivery), static_cast<std::ptrdiff_t>(all.size()));
    }
    if (std::string(s.what) == "activate") {
      EXPECT_TRUE(manager.FindDiscoveryService(kIpx)->IsActive());
      // Activating the manager succeeds although this service stays inactive: a disabled one is
      // passed over, and asking it directly is refused with 4.
      QPrint::DiscoveryServiceIntf* disabled = manager.FindDiscoveryService(kTestService);
      EXPECT_FALSE(disabled->IsActive());
      EXPECT_EQ(disabled->Activate(), 4u);
    }
  }
  // The registry outlives the manager, so the entry is taken out again to keep it from showing up
  // in later tests.
  QPrint::UnregisterComponent(kTestService);
}

TEST(DiscoveryServices, IpxAddressesResolveAndVerifyWithoutSending) {
  tovtest::TempRoot root;
  HKEY port = nullptr;
  // Only the key is created, with no values under it, and it must be there before the first
  // address is resolved.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\JX Standard IPX/SPX Port\\Ports\\1",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &port, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(port);
  QPrint::IPXSPXAddressDiscovery ipx;
  struct Case {
    const char16_t* text;
    DWORD result;
    const char16_t* padded;
    // 16396 is what an address without a port gets; "1.2:400" overrides it with 400.
    DWORD port;
  } cases[] = {{u"1.2", 0, u"00000001.000000000002", 16396}, {u"1.2:400", 0, u"00000001.000000000002", 400},
               {u"2.3", 3, nullptr, 0},                      {u"1.2.3", 3, nullptr, 0},
               {u"1\\x.2", 3, nullptr, 0}};
  // A good address is padded to 8 digits before the dot and 12 after it, so "1.2" becomes
  // 00000001.000000000002. The refused ones include "2.3", which has the right form, as well as
  // one with too many parts and one with a backslash.
  for (const Case& c : cases) {
    QPrint::PrintPathList results;
    EXPECT_EQ(ipx.ResolveAddress(nullptr, c.text, u"Nick", u"Shown", u"", results), c.result);
    // A refusal must leave the list untouched. The loop moves on here because there is no front
    // element to read and the expected text is null.
    if (c.result) {
      EXPECT_TRUE(results.empty());
      continue;
    }
    ASSERT_EQ(results.size(), 1u);
    QPrint::PrintPath& p = *results.front();
    EXPECT_EQ(p.GetStringAttribute(u"IPXSPXAddress"), c.padded);
    EXPECT_EQ(p.GetNumericAttribute(u"Port"), c.port);
    EXPECT_EQ(p.GetStringAttribute(u"DisplayString"), u"Shown");
    EXPECT_EQ(p.configurators.size(), 1u);
    EXPECT_EQ(p.GetNumericAttribute(u"ManuallyEntered"), 1u);
  }
  // Zeros already typed count towards the width, and hex digits keep their value: 1A2B gains four
  // zeros, 0001 gains eight.
  EXPECT_EQ(QPrint::PadIpxAddress(u"1A2B.0001"), u"00001A2B.000000000001");

  platform::ipx::Table table;
  // Two peers on the same network and port, differing in node and in the last field: node 2
  // accepts a connection, node 3 does not.
  table.peers.push_back({{0, 0, 0, 1}, {0, 0, 0, 0, 0, 2}, 16396, true});
  table.peers.push_back({{0, 0, 0, 1}, {0, 0, 0, 0, 0, 3}, 16396, false});
  platform::ipx::InstallTable(table);
  QPrint::PrintPath device;
  device.SetStringAttribute(u"IPXSPXAddress", u"00000001.000000000002", true);
  device.SetNumericAttribute(u"Port", 16396, true);
  // Verify succeeds by connecting to the peer, and then splits the address at its dot into the two
  // attributes read next.
  EXPECT_EQ(ipx.Verify(nullptr, &device), 0u);
  EXPECT_EQ(device.GetStringAttribute(u"HardwareAddress"), u"000000000002");
  EXPECT_EQ(device.GetStringAttribute(u"NetNum"), u"00000001");
  QPrint::PrintPath refusing;
  refusing.SetStringAttribute(u"IPXSPXAddress", u"00000001.000000000003", true);
  refusing.SetNumericAttribute(u"Port", 16396, true);
  EXPECT_EQ(ipx.Verify(nullptr, &refusing), 2u);
  // Without a dot there is no network and node to connect to, so this fails with the same 2 as a
  // refused connection but leaves no exchange behind.
  QPrint::PrintPath noDot;
  noDot.SetStringAttribute(u"IPXSPXAddress", u"0001", true);
  EXPECT_EQ(ipx.Verify(nullptr, &noDot), 2u);
  const auto exchanges = platform::ipx::Exchanges();
  // Three Verify calls, two exchanges: the address without a dot never reached the network. The
  // assert also guards the indexing below.
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_TRUE(exchanges[0].connected);
  EXPECT_EQ(exchanges[0].sent, "") << "connects and sends nothing";
  EXPECT_TRUE(exchanges[0].shutDownSending);
  EXPECT_TRUE(exchanges[0].closed);
  EXPECT_FALSE(exchanges[1].connected);
  platform::ipx::RemoveTable();
}

TEST(DiscoveryServices, JobDeliveryAndPreconfigured) {
  QPrint::JobDeliveryAddressDiscovery delivery;
  struct Case {
    const char16_t* text;
    const char16_t* address;  // null: nothing appended
    bool ip;
  } cases[] = {{u"^_//_^10.0.0.7", u"10.0.0.7", true},
               {u"Front desk ^_//_^printer.example", u"printer.example", false},
               {u"10.0.0.7", nullptr, false}};
  // The address is whatever follows the marker ^_//_^, and text before it is dropped. Input
  // without the marker still returns 0 but adds nothing, so callers cannot tell from the result
  // alone whether a path was found.
  for (const Case& c : cases) {
    QPrint::PrintPathList results;
    EXPECT_EQ(delivery.ResolveAddress(nullptr, c.text, u"n", u"d", u"", results), 0u);
    ASSERT_EQ(results.size(), c.address ? 1u : 0u);
    if (!c.address) continue;
    EXPECT_EQ(results.front()->GetStringAttribute(u"Address"), c.address);
    // IPAddress is filled only when the address is a numeric one; for a host name it reads back
    // empty.
    EXPECT_EQ(results.front()->GetStringAttribute(u"IPAddress"), c.ip ? c.address : u"");
  }
  QPrint::PrintPath path;
  EXPECT_EQ(delivery.Verify(nullptr, &path), 0u);
  EXPECT_EQ(path.configurators.size(), 1u);
  QPrint::PrintPath quiet;
  // This attribute keeps Verify from attaching the configurator that the plain path above
  // received; the result is 0 either way.
  quiet.SetNumericAttribute(u"NoBidiQuery", 1, true);
  EXPECT_EQ(delivery.Verify(nullptr, &quiet), 0u);
  EXPECT_TRUE(quiet.configurators.empty());

  QPrint::PreconfiguredDiscovery pre;
  QPrint::PrintPathList none;
  // Being enabled is tested before being active, so the calls must run in this order to see 7,
  // then 4, then 0. Once active, 2 is an accepted mode and 8 is refused with 3.
  EXPECT_EQ(pre.Discover(nullptr, nullptr, none, 2), 7u) << "not enabled";
  pre.SetEnabled(1);
  EXPECT_EQ(pre.Discover(nullptr, nullptr, none, 2), 4u) << "not active";
  EXPECT_EQ(pre.Activate(), 0u);
  EXPECT_EQ(pre.Discover(nullptr, nullptr, none, 2), 0u);
  EXPECT_EQ(pre.Discover(nullptr, nullptr, none, 8), 3u);
  EXPECT_EQ(pre.Probe(nullptr), 9u);
}

}  // namespace discovery_test

namespace discovery_test {

// Points at the running test's local vector, because the window procedure has no other way to
// reach it. Null means commands are not recorded.
std::vector<std::pair<WPARAM, LPARAM>>* g_commands = nullptr;
// Records commands and still passes every message on, so the window is created and destroyed in
// the normal way.
LRESULT CALLBACK Owner(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND && g_commands) g_commands->push_back({wp, lp});
  return DefWindowProcW(h, m, wp, lp);
}

TEST(DiscoveryServices, AddResultAnnouncesEachPathToItsOwner) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Owner;
  wc.lpszClassName = u"TovDiscoveryOwner";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND owner = CreateWindowExW(0, u"TovDiscoveryOwner", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(owner, nullptr);
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  g_commands = &commands;
  Quiet service;
  QPrint::PrintPathList results;
  // The raw pointer is kept only to compare it with the message's lParam; the list holds the path,
  // so it is not deleted here.
  auto* first = new QPrint::PrintPath;
  service.AddResult(owner, results, first);
  service.AddResult(nullptr, results, new QPrint::PrintPath);  // no window: only appended
  // No message loop runs in this test, so a posted command would not have arrived by now.
  ASSERT_EQ(commands.size(), 1u) << "sent at once, synchronously";
  EXPECT_EQ(commands[0].first, WPARAM(44525));
  EXPECT_EQ(commands[0].second, LPARAM(reinterpret_cast<intptr_t>(first)));
  EXPECT_EQ(results.size(), 2u);
  // Cleared before the window goes, since destroying it sends further messages to Owner and the
  // vector is about to leave scope.
  g_commands = nullptr;
  DestroyWindow(owner);
}

// The share search the auto-created ports hand their address to: one path
// for any address, and what it was asked.
std::u16string gShareAsked;
// Stands in for the real share search: it notes the address it is given and answers with a single
// path carrying that address and nickname.
struct Shares : QPrint::DiscoveryServiceIntf {
  DWORD GetCapabilities() override { return 0x10; }
  DWORD Discover(HWND, QPrint::DestinationContext*, QPrint::PrintPathList&, DWORD) override { return 0; }
  DWORD ResolveAddress(HWND owner, const std::u16string& address, const std::u16string& nickname,
                       const std::u16string&, const std::u16string&, QPrint::PrintPathList& results) override {
    gShareAsked = address;
    auto* path = new QPrint::PrintPath;
    path->SetStringAttribute(u"Address", address, true);
    path->SetStringAttribute(u"Nickname", nickname, true);
    AddResult(owner, results, path);
    return 0;
  }
  DWORD Verify(HWND, QPrint::PrintPath*) override { return 0; }
};
DWORD MakeShares(const GUID&, QPrint::ComponentIntf** out) {
  *out = new Shares;
  return 0;
}

class AutoCreatedPorts : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override { return tovtest::QueueSetup().User(tovtest::kAdminUser); }
  // Extensions are shut down first, while the test's registration is still in place; then the
  // original is put back. A zero Data1 means InstallShares saved nothing, so there is nothing to
  // restore.
  void TearDown() override {
    hub::ShutdownPrintingExtensions();
    if (saved_.classId.Data1) QPrint::RegisterComponent(saved_);
  }
  // The share search of the registry replaced by the test's own.
  void InstallShares() {
    for (const QPrint::ComponentEntry& e : QPrint::ListAllComponents())
      if (std::memcmp(&e.registration.classId, &QPrint::kNetworkShareDiscoveryId, sizeof(GUID)) == 0)
        saved_ = e.registration;
    // Starting from the saved entry keeps its remaining fields. Id and kind are set explicitly so
    // that the entry is complete even if none was found.
    QPrint::ComponentRegistration mine = saved_;
    mine.classId = QPrint::kNetworkShareDiscoveryId;
    mine.kind = QPrint::kComponentDiscoveryService;
    mine.factory = &MakeShares;
    QPrint::RegisterComponent(mine);
  }
  QPrint::ComponentRegistration saved_{};
};

TEST_F(AutoCreatedPorts, PortKindsCapabilitiesAndVerification) {
  QPrint::AutoCreatedPortDiscovery service;
  EXPECT_EQ(service.GetCapabilities(), 0x14u);
  QPrint::PrintPathList none;
  EXPECT_EQ(service.Discover(nullptr, nullptr, none, 0x8), 9u);
  struct Port {
    const char16_t* name;
    bool autoCreated;
    // Compared only for auto-created names and for the empty one, which is not auto-created yet
    // still reports 12. For LPT1: and TS0x1 the value is left unchecked.
    DWORD kind;
  } ports[] = {{u"TS001", true, 8},  {u"Client:12:LPT1", true, 7}, {u"LPT1:", false, 0},
               {u"TS0x1", false, 0}, {u"", false, 12}};
  for (const Port& p : ports) {
    DWORD kind = 0;
    EXPECT_EQ(service.IsAutoCreatedPort(p.name, kind), p.autoCreated) << platform::ToUtf8(p.name);
    if (p.autoCreated || p.kind == 12) {
      EXPECT_EQ(kind, p.kind) << platform::ToUtf8(p.name);
    }
  }
  // Verify accepts just the kinds that IsAutoCreatedPort reports for real matches, 7 and 8;
  // another type, no type at all and a null path give 3.
  struct Check {
    DWORD type;  // 0xFFFFFFFF: none
    DWORD result;
  } checks[] = {{7, 0}, {8, 0}, {2, 3}, {0xFFFFFFFF, 3}};
  for (const Check& c : checks) {
    QPrint::PrintPath path;
    if (c.type != 0xFFFFFFFF) path.SetNumericAttribute(u"AutoCreateType", c.type, true);
    EXPECT_EQ(service.Verify(nullptr, &path), c.result) << c.type;
  }
  EXPECT_EQ(service.Verify(nullptr, nullptr), 3u);
}

TEST_F(AutoCreatedPorts, ATerminalServerPortResolvesToTheQueuesShareOnThisComputer) {
  QPrint::AutoCreatedPortDiscovery service;
  QPrint::PrintPathList results;
  EXPECT_EQ(service.ResolveAddress(nullptr, u"LPT1:", u"n", u"d", u"Office", results), 3u) << "not auto-created";
  // The port name is now a valid one, but the queue has no extension with a destination context
  // yet. This has to run before the extension is set up below.
  EXPECT_EQ(service.ResolveAddress(nullptr, u"TS001", u"n", u"d", u"Office", results), 3u) << "no current job";
  EXPECT_TRUE(results.empty());
  // The queue's extension, with the job it prints, for as long as the search runs.
  hub::ExtensionRef ext(u"Office");
  ASSERT_TRUE(ext);
  ASSERT_TRUE(ext->EnsureDestinationContext(u"Office", u"Plan"));
  // A recording share service takes the share service's place, so the
  // share asked for is seen.
  InstallShares();
  // Emptied so that the value checked later can only come from the call that follows.
  gShareAsked.clear();
  ASSERT_EQ(service.ResolveAddress(nullptr, u"TS001", u"Lobby", u"d", u"Office", results), 0u);
  char16_t computer[128] = {};
  DWORD size = 127;
  ASSERT_TRUE(GetComputerNameW(computer, &size));
  // The share is built from this computer and the queue, not from the port: on a computer named
  // PC1, port TS001 of queue Office asks for \\PC1\Office.
  EXPECT_EQ(gShareAsked, u"\\\\" + std::u16string(computer) + u"\\Office");
  ASSERT_EQ(results.size(), 1u);
  QPrint::PrintPath* path = results.front().Get();
  // The share search set only the address and nickname. The kind, 8 for a TS port, and the
  // discovery id are added by the auto-created service, so the path is marked as its own and
  // passes its Verify.
  EXPECT_EQ(path->GetNumericAttribute(u"AutoCreateType"), 8u);
  EXPECT_EQ(std::memcmp(&path->discovery, &QPrint::kAutoCreatedPortDiscoveryId, sizeof(GUID)), 0);
  EXPECT_EQ(path->GetStringAttribute(u"Nickname"), u"Lobby");
  EXPECT_EQ(service.Verify(nullptr, path), 0u);
}

}  // namespace discovery_test
