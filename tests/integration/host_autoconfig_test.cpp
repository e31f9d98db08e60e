// `tovhost printer autoconfig` as a person runs it: the driver package
// installed, a TCP/IP port to a device on 127.0.0.1 (Debian's snmpd), a
// queue on it, and the update now that asks the device and sets the
// printer's options.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host_fixture.h"
#include "snmp_agent.h"
#include "test_root.h"

namespace host_autoconfig_test {

namespace {

// A file that cannot be opened reads as an empty string, not as an error, so a comparison with ""
// also passes when the file was never made. Binary mode keeps the bytes as they were written.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One line of the agent's configuration. The value goes in unquoted, so a text value brings its
// own double quotes: Override("1.2", "octet_str", "\"A B\"") gives: override 1.2 octet_str "A B".
std::string Override(const std::string& oid, const std::string& type, const std::string& value) {
  return "override " + oid + " " + type + " " + value + "\n";
}

class HostAutoconfig : public ::testing::Test {
 protected:
  // The arguments reach the shell as they stand, so a caller quotes names with spaces itself. Each
  // call overwrites both output files; a caller that wants the text must take it through the
  // pointers in the same call.
  int Host(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    const std::string outFile = root_.path() + "/out.txt", errFile = root_.path() + "/err.txt";
    // Leak detection is off because in a sanitizer build a leak report would change the exit
    // status that the tests compare.
    const int status = tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + host_ + "' " + args + " >'" + outFile +
                                         "' 2>'" + errFile + "'");
    if (out) *out = ReadText(outFile);
    if (err) *err = ReadText(errFile);
    return status;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-built
    // machine.
    ASSERT_EQ(Host("driver install --from '" + tovtest::WritePlainPackage(root_.path() + "/plain") + "'"), 0);
    // No IPP printer on this machine: its port is closed; no wait is long,
    // also not the one of the new queue's first look for its device.
    ASSERT_EQ(Host("reg set '" + kUdm + "' IppPort REG_DWORD " + std::to_string(tovtest::SnmpAgent::FreeUdpPort())), 0);
    ASSERT_EQ(Host("reg set '" + kUdm + "' MaxTimeoutMs REG_DWORD 300"), 0);
    ASSERT_EQ(Host("reg set '" + kDeviceIo + "' MaxTimeoutMs REG_DWORD 300"), 0);
    // The port has to exist before the queue that names it, and both come after the timeouts,
    // which the new queue's first look for its device already obeys.
    ASSERT_EQ(Host("port add IP_127.0.0.1 --host 127.0.0.1"), 0);
    ASSERT_EQ(Host("printer add Office --port IP_127.0.0.1"), 0);
  }
  // A device that answers gets a wait far above its answer's time, so a
  // loaded machine never turns a late answer into a silent device; only the
  // silent device keeps the short wait, which it always runs out.
  void PointAt(int snmpPort, bool answers = true) {
    // The SNMP port is kept under two registry keys, and both must name the same one. SetUp knows
    // no agent yet, so this runs in the test itself.
    ASSERT_EQ(Host("reg set '" + kDeviceIo + "' RemotePort REG_DWORD " + std::to_string(snmpPort)), 0);
    ASSERT_EQ(Host("reg set '" + kUdm + "' SnmpPort REG_DWORD " + std::to_string(snmpPort)), 0);
    if (answers) {
      ASSERT_EQ(Host("reg set '" + kUdm + "' MaxTimeoutMs REG_DWORD 20000"), 0);
      ASSERT_EQ(Host("reg set '" + kDeviceIo + "' MaxTimeoutMs REG_DWORD 20000"), 0);
    }
  }

  const std::string kProtocols = "HKLM\\Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\";
  // Built from kProtocols, so it must stay declared below it: members are initialised in the order
  // of their declaration.
  const std::string kUdm = kProtocols + "UDM";
  const std::string kDeviceIo = kProtocols + "tovsib14.exe";
  tovtest::TempRoot root_;
  const std::string host_ = std::string(TOV_OUTPUT_DIR) + "/tovhost";
};

TEST_F(HostAutoconfig, TheDevicesAnswersBecomeThePrintersOptions) {
  const std::string folder = root_.path() + "/agent";
  std::filesystem::create_directories(folder);
  const std::string config = "rocommunity public 127.0.0.1\n" +
                             Override("1.3.6.1.2.1.25.3.5.1.1.1", "integer", "2") +
                             Override("1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"TOV Office 4500\"") +
                             Override("1.3.6.1.2.1.25.2.2.0", "integer", "262144");
  // The agent has to live until the last autoconfig run of the test. It is a local object, so it
  // is gone before the fixture removes the root that holds its folder.
  tovtest::SnmpAgent agent(folder, config);
  ASSERT_TRUE(agent.running()) << agent.Log();
  PointAt(agent.port());
  std::string out, err;
  ASSERT_EQ(Host("printer autoconfig Office", &out, &err), 0) << out << err;
  EXPECT_EQ(err, "");
  EXPECT_NE(out.find("status: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("BidiState: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("EACStatus: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("DevSetUpdate: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cache MODEL_NAME REG_SZ \"TOV Office 4500\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cache hrMemorySize REG_DWORD 262144\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cache EACStatus REG_DWORD 3\n"), std::string::npos) << out;
  // The agent reports 262144 units of 1024 bytes, and 262144 / 1024 = 256, hence the 256MB choice
  // in place of the queue's 64MB.
  EXPECT_NE(out.find("option Memory 64MB -> 256MB\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("option JobRetention"), std::string::npos) << "a device silent on storage keeps it" << out;
  // The agent's configuration sets no storage value, yet the cache still gets an entry, with the
  // same 6400 that a silent device leaves for its memory.
  EXPECT_NE(out.find("cache hrDiskStorageMedia2 REG_DWORD 6400\n"), std::string::npos) << out;

  // The printer keeps its options: a second run changes none.
  ASSERT_EQ(Host("printer autoconfig Office", &out, &err), 0) << out << err;
  // The output was replaced by the second run's, so an option line here would mean that the first
  // change had not been stored.
  EXPECT_EQ(out.find("option Memory"), std::string::npos) << out;
}

TEST_F(HostAutoconfig, TheFinishingOptionsTheRunSetArePrinted) {
  // The family's package with a description file that has finishing features.
  const std::string package = root_.path() + "/package";
  std::filesystem::create_directories(package);
  for (const auto& e : std::filesystem::directory_iterator(TOV_PACKAGE_DIR))
    if (e.is_regular_file()) std::filesystem::copy_file(e.path(), package + "/" + e.path().filename().string());
  ASSERT_TRUE(tovtest::UnhookHub(package));
  // The loop above has already copied a tov.gpd; without overwrite_existing this copy would throw.
  std::filesystem::copy_file(std::string(TOV_PACKAGE_DIR) + "/../ui/tests/data/finishing.gpd", package + "/tov.gpd",
                             std::filesystem::copy_options::overwrite_existing);
  // The name of its own lets this driver stand beside the one SetUp installed; the new queue picks
  // it with --driver and shares the port with Office.
  ASSERT_EQ(Host("driver install --name 'TOV Finishing' --from '" + package + "'"), 0);
  ASSERT_EQ(Host("printer add Finisher --port IP_127.0.0.1 --driver 'TOV Finishing'"), 0);
  const std::string folder = root_.path() + "/agent";
  std::filesystem::create_directories(folder);
  // The first paper-handling device: its model and its memory (mailbox mode 4).
  const std::string phd = "1.3.6.1.4.1.11.2.3.9.4.2.1";
  const std::string config = "rocommunity public 127.0.0.1\n" +
                             Override("1.3.6.1.2.1.25.3.5.1.1.1", "integer", "2") +
                             Override("1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"TOV Office 4500\"") +
                             Override(phd + ".1.4.5.1.1.0", "octet_str", "\"TOV 5BIN Mailbox\"") +
                             Override(phd + ".4.1.7.3.1.4.0", "octet_str", "0x0104");
  tovtest::SnmpAgent agent(folder, config);
  ASSERT_TRUE(agent.running()) << agent.Log();
  PointAt(agent.port());
  std::string out, err;
  ASSERT_EQ(Host("printer autoconfig Finisher", &out, &err), 0) << out << err;
  EXPECT_NE(out.find("cache PHD1-MODEL REG_SZ \"TOV 5BIN Mailbox\"\n"), std::string::npos) << out;
  // The two overridden device values alone drive these changes: the accessory, its bin map, the
  // mailbox mode and edge-to-edge support all move off their defaults in one run.
  EXPECT_NE(out.find("option AccessoryOutputBins None -> MBMMailbox\n"), std::string::npos) << out;
  EXPECT_NE(out.find("option JXMOutputBinHCOMap None -> MBMMailbox-5BIN\n"), std::string::npos) << out;
  EXPECT_NE(out.find("option MailboxModes MailboxModeStacker -> MailboxModeMailbox\n"), std::string::npos) << out;
  EXPECT_NE(out.find("option EdgeToEdgeSupport_PC Disabled -> Enabled\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cache JXMOutputBinHCOMap REG_MULTI_SZ \"Auto\" \"Upper\" \"Mailbox 1\" \"Mailbox 2\"\n"),
            std::string::npos)
      << out;
}

TEST_F(HostAutoconfig, ASilentDeviceEndsWithStatusTwoAndAReason) {
  // Passing false leaves the 300 ms waits of SetUp in place, so running them out costs little
  // time.
  PointAt(tovtest::SnmpAgent::FreeUdpPort(), false);
  std::string out, err;
  // Exit code 1 means that the command was well formed but failed, while status 2 in the text is
  // the result of the update itself. The two numbers are separate.
  EXPECT_EQ(Host("printer autoconfig Office --no-apply", &out, &err), 1);
  EXPECT_EQ(err, "printer autoconfig: the device did not answer (status 2)\n");
  EXPECT_NE(out.find("status: 2\n"), std::string::npos) << out;
  // Without an answer the cache is still filled: the model becomes a single space, not an empty
  // string.
  EXPECT_NE(out.find("cache MODEL_NAME REG_SZ \" \"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cache hrMemorySize REG_DWORD 6400\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("option "), std::string::npos) << out;
  // A missing queue name is a usage error and ends with 2; a name that no queue has, as below,
  // ends with 1.
  EXPECT_EQ(Host("printer autoconfig", &out, &err), 2);
  EXPECT_NE(err.find("usage: printer autoconfig QUEUE [--no-apply]"), std::string::npos) << err;
  EXPECT_EQ(Host("printer autoconfig Nobody", &out, &err), 1);
  EXPECT_EQ(err, "printer autoconfig: no queue named Nobody (see printer list)\n");
}

}  // namespace

}  // namespace host_autoconfig_test
