// The SNMP-by-OID connection against a real snmpd on 127.0.0.1, through the
// device-I/O server module: item answers, batches, walks, the memory-size
// retry, community names, the port's community and timeouts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bidi/corvex_bidi_connection.h"
#include "bidi/snmp_community_name.h"
#include "platform/identity.h"
#include "test_root.h"
#include "platform/spooler_admin.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

using QPrint::CorvexBidiConnection;

// AgentConfig has a fixed answer for both OIDs, one a text and the other an integer, so a test can
// tell from the type which question an answer belongs to.
constexpr char kModelOid[] = "1.3.6.1.2.1.25.3.2.1.3.1";
constexpr char kCountOid[] = "1.3.6.1.2.1.43.10.2.1.4.1.1";

// Answers of the test device; the pass script serves raw octets and an
// address value that a static override cannot carry.
std::string AgentConfig(const std::string& folder, const std::string& community) {
  std::string script = folder + "/pass.sh";
  std::ofstream s(script);
  s << "#!/bin/sh\n"
       "[ \"$1\" = \"-g\" ] || exit 0\n"
       "case \"$2\" in\n"
       "  .1.3.6.1.4.1.11.2.3.9.4.2.1.9.1) echo \"$2\"; echo octet; echo \"00 6A 41 42\" ;;\n"
       "  .1.3.6.1.4.1.11.2.3.9.4.2.1.9.2) echo \"$2\"; echo ipaddress; echo 1.2.65.66 ;;\n"
       "esac\n";
  // The script has to be complete on disk before the agent can run it.
  s.close();
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // Only the given community is configured, so a request under another name gets no answer. The
  // tests that expect a failed open rely on that silence.
  return "rwcommunity " + community + " 127.0.0.1\n" +
         "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Test Laser 500\"\n"
         "override 1.3.6.1.2.1.43.10.2.1.4.1.1 integer 12345\n"
         "override 1.3.6.1.2.1.43.5.1.1.16.1 octet_str \"Front Panel\"\n"
         "override 1.3.6.1.4.1.11.2.3.9.4.2.1.8.1.0 integer 1\n"
         "override 1.3.6.1.4.1.11.2.3.9.4.2.1.8.2.0 integer 2\n"
         "override 1.3.6.1.4.1.11.2.3.9.4.2.1.8.3.0 integer 3\n"
         "override 1.3.6.1.2.1.25.2.2 integer 524288\n"
         "pass .1.3.6.1.4.1.11.2.3.9.4.2.1.9 /bin/sh " + script + "\n";
}

// Copies character by character without any conversion, so it fits only plain ASCII such as
// addresses and community names. The same holds for Narrow.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Registers the device-I/O classes, among them the port resolver, and leaves the rest to the
// tests: each starts its own agent and makes the community name known, either machine-wide, on the
// queue or on the port.
class CorvexAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}",
                                  u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}"})
      SetString(std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32", nullptr,
                u"tovsib14.dll");
    // An open that gets no answer waits for this limit, and the tests that expect under three
    // seconds depend on it being short.
    SetDword(kDeviceIoServerKey, u"MaxTimeoutMs", 300);
  }
  // A null name writes the default value of the key, which is where COM looks for the path of an
  // in-process server.
  static void SetString(const std::u16string& path, const char16_t* name, const std::u16string& v,
                        HKEY root = HKEY_LOCAL_MACHINE) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  static void SetDword(const std::u16string& path, const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  // The helper object goes away on return while the queue has to stay, since a test opens it by
  // name afterwards.
  void InstallQueue(const char16_t* queue, const char16_t* port) {
    tovtest::TestQueue added;
    ASSERT_TRUE(added.Install(
        tovtest::QueueSetup().Driver(u"TOV Test Driver").Gpd(u"tov.gpd").Queue(queue).Port(port).NotOpened()));
  }
  std::string Folder(const char* name) { return root_.path() + "/" + name; }
  // The agent answers only the machine-wide community the connection publishes.
  std::unique_ptr<tovtest::SnmpAgent> StartAgent(const std::string& community = "tovtest") {
    // AgentConfig writes its script into this folder while the arguments are built, so the folder
    // must exist first.
    std::filesystem::create_directories(Folder("agent"));
    auto agent = std::make_unique<tovtest::SnmpAgent>(Folder("agent"), AgentConfig(Folder("agent"), community));
    // A fatal check cannot be used in a function that returns a value, so callers test running()
    // again before they go on.
    EXPECT_TRUE(agent->running()) << agent->Log();
    return agent;
  }
  tovtest::TempRoot root_;
};

// Counts occurrences, not files, over all the XML files below the root; files of other kinds are
// passed over.
size_t CountInLogs(const std::string& root, const std::string& what) {
  size_t n = 0;
  for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
    if (!f.is_regular_file() || f.path().extension() != ".xml") continue;
    std::ifstream in(f.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  }
  return n;
}

TEST_F(CorvexAgent, ItemsAnsweredInBatchesOfTwenty) {
  // The log switch is read once per process.
  if (!tovtest::InOwnProcess()) return;
  auto agent = StartAgent();
  ASSERT_TRUE(agent->running());
  SetDword(u"Software\\Morvane-Tessaly\\BidiLog", u"LogBidi", 1);
  // The name must be published before the open, because the connection has no queue to take one
  // from and the probe would otherwise go out under a name this agent ignores.
  SNMPGlobalCommunityName().Save(u"tovtest");
  CorvexBidiConnection connection(u"");
  ASSERT_TRUE(connection.Open(nullptr, Wide(agent->address()).c_str(), 2, 9100));
  // Opening has also stored the community under the device's address, where it can be looked up
  // later.
  EXPECT_EQ(SNMPCIOCommunityName::Read(Wide(agent->address())), u"tovtest");

  std::vector<BidiQueryItem> items(45);
  for (int i = 0; i < 45; ++i) {
    // Even items ask for the model text and odd ones for the integer, so an answer written to the
    // neighbouring item would show up as a wrong type.
    items[i].oid = i % 2 ? kCountOid : kModelOid;
    items[i].attributeName = u"X";
  }
  // The agent does not know this OID. It sits in the last batch, items 40 to 44, and must fail
  // alone without spoiling the four before it or the result of the call.
  items[44].oid = "1.3.6.1.2.1.43.99.1.0";
  long long before = agent->GetRequests("tovtest");
  EXPECT_TRUE(connection.GetValues(items.data(), 45));
  long long after = agent->GetRequests("tovtest");
  // Reading the counter is itself a get request, which is the one subtracted. The 45 items then
  // make exactly three requests.
  EXPECT_EQ(after - before - 1, 3);  // 20 + 20 + 5 OIDs

  for (int i = 0; i < 44; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].value.status, kBidiAnswered);
    if (i % 2) {
      EXPECT_EQ(items[i].value.type, kBidiInteger);
      EXPECT_EQ(items[i].value.integer, 12345);
    } else {
      EXPECT_EQ(items[i].value.type, kBidiString);
      EXPECT_EQ(items[i].value.text, "Test Laser 500");
    }
  }
  EXPECT_EQ(items[44].value.status, static_cast<int32_t>(DEVIO_E_NOSUCHNAME));
  // Every item of every batch was logged, after the probe of the open.
  EXPECT_EQ(CountInLogs(root_.path(), "<Response "), 46u);

  // Without a session nothing is sent.
  EXPECT_TRUE(connection.Close());
  before = agent->GetRequests("tovtest");
  CorvexBidiConnection closed(u"");
  // This connection was never opened, so the call has to fail before anything goes out; the
  // counter shows only its own reading.
  EXPECT_FALSE(closed.GetValues(items.data(), 1));
  EXPECT_EQ(agent->GetRequests("tovtest") - before - 1, 0);
}

TEST_F(CorvexAgent, RawTextAndBinaryAnswers) {
  auto agent = StartAgent();
  ASSERT_TRUE(agent->running());
  SNMPGlobalCommunityName().Save(u"tovtest");
  CorvexBidiConnection connection(u"");
  ASSERT_TRUE(connection.Open(nullptr, Wide(agent->address()).c_str(), 2, 9100));
  // The second and third items ask for the same OID and differ only in the attribute name. That
  // name alone decides whether the two leading bytes stay in the text, and it matches in capitals
  // too.
  BidiQueryItem items[3];
  items[0].oid = "1.3.6.1.4.1.11.2.3.9.4.2.1.9.1";
  items[1].oid = "1.3.6.1.4.1.11.2.3.9.4.2.1.9.2";
  items[2].oid = "1.3.6.1.4.1.11.2.3.9.4.2.1.9.2";
  items[2].attributeName = u"MEDIA-NAMES-ENABLED";
  ASSERT_TRUE(connection.GetValues(items, 3));
  EXPECT_EQ(items[0].value.type, kBidiString);
  EXPECT_EQ(items[0].value.text, "AB");
  ASSERT_EQ(items[0].value.dataLength, 4u);
  // The length is given explicitly because the first byte is zero and would end an ordinary string
  // at once.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(items[0].value.data), 4), std::string("\x00\x6A\x41\x42", 4));
  EXPECT_EQ(items[1].value.type, kBidiBinary);
  EXPECT_EQ(items[1].value.text, "AB");
  EXPECT_EQ(items[2].value.text, "\x01\x02" "AB");
}

TEST_F(CorvexAgent, WalkAndMemorySizeRetry) {
  auto agent = StartAgent();
  ASSERT_TRUE(agent->running());
  SNMPGlobalCommunityName().Save(u"tovtest");
  CorvexBidiConnection connection(u"");
  ASSERT_TRUE(connection.Open(nullptr, Wide(agent->address()).c_str(), 4, 9100));

  const std::string subtree = "1.3.6.1.4.1.11.2.3.9.4.2.1.8.";
  // The walk begins at the root of the subtree. Each answer replaces the item's OID, so passing
  // the same item again continues from the last place.
  BidiQueryItem step("1.3.6.1.4.1.11.2.3.9.4.2.1.8", u"X");
  std::vector<std::pair<std::string, int>> walked;
  long long before = agent->GetNextRequests("tovtest");
  // The limit keeps the loop finite if the agent never leaves the subtree.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(connection.GetNextValues(&step, 1));
    // The subtree text ends in a dot, so only true descendants match and a neighbour such as one
    // under 80 does not.
    if (step.oid.compare(0, subtree.size(), subtree) != 0) break;
    walked.emplace_back(step.oid, step.value.integer);
  }
  // Three steps find the values and the fourth leaves the subtree. Nothing is subtracted here
  // because the counter is read with a get, not a get-next.
  EXPECT_EQ(agent->GetNextRequests("tovtest") - before, 4);
  const std::vector<std::pair<std::string, int>> expected = {
      {subtree + "1.0", 1}, {subtree + "2.0", 2}, {subtree + "3.0", 3}};
  EXPECT_EQ(walked, expected);

  BidiQueryItem items[2];
  items[0].oid = kModelOid;
  // The configuration holds 524288 at the OID without the trailing 77. An item with this attribute
  // name must still come back answered with that number, even when it shares the call with an
  // ordinary item.
  items[1].oid = "1.3.6.1.2.1.25.2.2.77";
  items[1].attributeName = u"HRMEMORYSIZE";
  EXPECT_TRUE(connection.GetValues(items, 2));
  EXPECT_EQ(items[1].value.status, kBidiAnswered);
  EXPECT_EQ(items[1].value.type, kBidiInteger);
  EXPECT_EQ(items[1].value.integer, 524288);
}

TEST_F(CorvexAgent, QueueCommunityReachesTheAgentAndNeverTheLog) {
  // The log switch is read once per process.
  if (!tovtest::InOwnProcess()) return;
  auto agent = StartAgent("s3cretName");
  ASSERT_TRUE(agent->running());
  InstallQueue(u"Office", u"FILE:");
  SetDword(u"Software\\Morvane-Tessaly\\BidiLog", u"LogBidi", 1);

  struct Case {
    const char* what;
    const char16_t* queueValue;
    bool opens;
  } cases[] = {{"queue names the agent's community", u"s3cretName", true},
               {"falls back to public: no answer", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changing a queue's data needs administrative access, which a handle opened with default
    // rights may not have.
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(u"Office", &h, &d));
    // Deleting the value in the second case clears what the first one stored. Otherwise that case
    // would open with the old name and never reach the fallback.
    if (c.queueValue) {
      std::u16string v = c.queueValue;
      SetPrinterDataW(h, snmp_community::kValueName, REG_SZ, reinterpret_cast<LPBYTE>(v.data()),
                      DWORD((v.size() + 1) * 2));
    } else {
      DeletePrinterDataW(h, snmp_community::kValueName);
    }
    ClosePrinter(h);
    auto start = std::chrono::steady_clock::now();
    CorvexBidiConnection connection(u"Office");
    EXPECT_EQ(connection.Open(nullptr, Wide(agent->address()).c_str(), 2, 9100), c.opens);
    // The case without an answer must end by its time limit and not hang, so the bound covers
    // success and failure alike.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
  // The answers were logged; the community name is in none of the log files.
  bool logged = false;
  for (const auto& f : std::filesystem::recursive_directory_iterator(root_.path())) {
    if (!f.is_regular_file() || f.path().extension() != ".xml") continue;
    std::ifstream in(f.path());
    std::stringstream ss;
    ss << in.rdbuf();
    // Finding the model answer proves that logging was on. Without it, the missing community name
    // would say nothing, as there might be no log at all.
    logged = logged || ss.str().find("Test Laser 500") != std::string::npos;
    EXPECT_EQ(ss.str().find("s3cretName"), std::string::npos) << f.path();
  }
  EXPECT_TRUE(logged);
}

TEST_F(CorvexAgent, NoAgentOnThePortTimesOut) {
  SNMPGlobalCommunityName().Save(u"tovtest");
  int port = tovtest::SnmpAgent::FreeUdpPort();
  std::u16string address = Wide("127.0.0.1:" + std::to_string(port));
  auto start = std::chrono::steady_clock::now();
  CorvexBidiConnection connection(u"");
  EXPECT_FALSE(connection.Open(nullptr, address.c_str(), 2, 9100));
  BidiQueryItem item(kModelOid, u"MODEL_NAME");
  // The open has failed, yet a request is still made to report its reason: the item receives the
  // timeout code, so the caller can tell a silent device from an unknown OID.
  EXPECT_FALSE(connection.GetValues(&item, 1));
  EXPECT_EQ(item.value.status, static_cast<int32_t>(DEVIO_E_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(CorvexAgent, ReopenResolvesThePortAndUsesItsCommunity) {
  auto agent = StartAgent("portComm");
  ASSERT_TRUE(agent->running());
  // The port records below carry only a host and a print port, so the SNMP port of the test agent
  // has to come from the server's setting.
  SetDword(kDeviceIoServerKey, u"RemotePort", static_cast<DWORD>(agent->port()));
  InstallQueue(u"Office", u"FILE:");
  // Both records name the same host and the same community and differ in the port number, so the
  // different outcomes further down can come only from that number.
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1_3", u"127.0.0.1", 9103, PROTOCOL_RAWTCP_TYPE, u"portComm"),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1_0", u"127.0.0.1", 9100, PROTOCOL_RAWTCP_TYPE, u"portComm"),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Secondary", u"TOV Test Driver", u"IP_127.0.0.1_3"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Main", u"TOV Test Driver", u"IP_127.0.0.1_0"), DWORD(ERROR_SUCCESS));

  // The resolver is used directly here, so this thread must set up COM itself; the matching
  // CoUninitialize follows the last Resolve.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  QPrint::PortResolver resolver;
  std::u16string id, address;
  DWORD data = 0, flags = 0, parameter = 0;
  // For a TCP port the resolver returns the host, the flag for an IP address and the print port as
  // the parameter, here 9103.
  ASSERT_TRUE(resolver.Resolve(u"Secondary", id, address, data, flags, parameter));
  EXPECT_EQ(address, u"127.0.0.1");
  EXPECT_EQ(flags, DWORD(kDeviceIoIpAddress));
  EXPECT_EQ(parameter, 9103u);
  EXPECT_FALSE(resolver.Resolve(u"Office", id, address, data, flags, parameter));  // a file port
  CoUninitialize();

  // Ports 9101-9108 carry their own community; the main port uses the
  // published one ("public" here), which this agent does not answer.
  CorvexBidiConnection secondary(u"Secondary");
  EXPECT_TRUE(secondary.Reopen());
  BidiQueryItem item(kCountOid, u"X");
  EXPECT_TRUE(secondary.GetValues(&item, 1));
  EXPECT_EQ(item.value.integer, 12345);
  EXPECT_TRUE(secondary.Reopen());  // renews the open session
  CorvexBidiConnection main(u"Main");
  EXPECT_FALSE(main.Reopen());
  // With an empty queue name there is no port to resolve, so Reopen fails even though an agent is
  // running.
  CorvexBidiConnection unnamed(u"");
  EXPECT_FALSE(unnamed.Reopen());
}

// A port's name handed over as the address opens the device its record
// names (for a directly connected device, the server's setting for it),
// never a host of the port's name; a port with neither opens nothing.
TEST_F(CorvexAgent, APortsNameOpensTheDeviceItsRecordNames) {
  SNMPGlobalCommunityName().Save(u"tovtest");
  auto agent = StartAgent();
  ASSERT_TRUE(agent->running());
  SetDword(kDeviceIoServerKey, u"RemotePort", static_cast<DWORD>(agent->port()));
  ASSERT_EQ(platform::AddTcpPort(u"Lab1", u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
  platform::AddLocalPort(u"USB001");  // the machine may have it already
  ASSERT_EQ(platform::AddLocalPort(u"WSD-7a1f", u"WSD Port"), DWORD(ERROR_SUCCESS));
  // The value is named after the port and holds the device's address together with the agent's own
  // SNMP port. This is the record that lets USB001 open, and WSD-7a1f has none.
  SetString(std::u16string(kDeviceIoServerKey) + u"\\DirectPorts", u"USB001",
            Wide("127.0.0.1:" + std::to_string(agent->port())));
  struct Case {
    const char16_t* address;
    bool opens;
  } cases[] = {{u"Lab1", true}, {u"USB001", true}, {u"WSD-7a1f", false}, {u"LPT1:", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.address));
    CorvexBidiConnection connection(u"");
    EXPECT_EQ(connection.Open(nullptr, c.address, 0, 0), c.opens);
    BidiQueryItem item(kCountOid, u"X");
    // A port that did not open must also give no values, so the two results have to agree.
    EXPECT_EQ(connection.GetValues(&item, 1), c.opens);
    if (c.opens) {
      EXPECT_EQ(item.value.integer, 12345);
    }
  }
}

}  // namespace
