// A queue of the package with the hub hooked in, left in dynamic mode, as a
// person meets it in tovhost: the chooser picks a destination and the job
// must reach that destination's own print port. One snmpd agent on
// 127.0.0.1 answers for a family device; loopback TCP listeners are the
// devices' print ports, and a loopback HTTP server serves the managed print
// policy and its printer lists.
//  - Ports of other devices whose names end like the chosen one's: the job
//    still reaches the chosen device.
//  - A printer of the policy's own custom list, picked in the chooser's
//    search: both of the policy's lists are search sources, and the job
//    reaches that printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "hub_device_fixture.h"
#include "http_test_server.h"
#include "loopback_listener.h"
#include "platform/identity.h"
#include "platform/registry_admin.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace hub_destinations_host_test {

namespace {

namespace fs = std::filesystem;

using hubtest::Destination;
using hubtest::kFamilyDevice;
using hubtest::kSettings;

// Documents by path, served to any request; the paths asked, in order.
class Documents {
 public:
  void Put(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> guard(lock_);
    docs_[path] = body;
  }
  std::string Answer(const httptest::HttpRequest& request) {
    std::lock_guard<std::mutex> guard(lock_);
    asked_.push_back(request.path);
    const auto it = docs_.find(request.path);
    return it == docs_.end() ? httptest::Answer(404, "") : httptest::Answer(200, it->second);
  }
  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> guard(lock_);
    return asked_;
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::string> docs_;
  std::vector<std::string> asked_;
};

class HubDestinationsHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    setenv("TOV_USER", "tovuser", 1);
    setenv("TOV_USER_DOMAIN", "TOVPC", 1);
    setenv("TOV_USER_SID", platform::ToUtf8(tovtest::kAdminUser.sid).c_str(), 1);
    host_ = tovtest::HostCommand(root_.path());
    ASSERT_TRUE(first_.ok() && second_.ok());
    const std::string folder = root_.path() + "/agent";
    fs::create_directories(folder);
    agent_ = std::make_unique<tovtest::SnmpAgent>(folder, kFamilyDevice);
    ASSERT_TRUE(agent_->running()) << agent_->Log();
    ASSERT_TRUE(tovtest::WriteHubPackage(root_.path() + "/package"));
    ASSERT_EQ(Host("driver install --from '" + root_.path() + "/package'"), 0) << Out();
    ASSERT_NO_FATAL_FAILURE(hubtest::PointTheDeviceStackAt(agent_->port()));
    // The first device's port, as an administrator made it; the queue on
    // it is made static when it is added, and then left dynamic.
    ASSERT_EQ(platform::AddTcpPort(u"Lab1", u"localhost", DWORD(first_.port()), PROTOCOL_RAWTCP_TYPE, u"public", true),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(Host("printer add Dynamic --port Lab1"), 0) << Out();
    HANDLE printer = Open();
    ASSERT_NE(printer, nullptr);
    DWORD staticMode = 0;
    ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData", u"StaticMode", REG_DWORD,
                                reinterpret_cast<LPBYTE>(&staticMode), sizeof staticMode),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(printer);
  }
  void TearDown() override {
    unsetenv("TOV_USER");
    unsetenv("TOV_USER_DOMAIN");
    unsetenv("TOV_USER_SID");
    platform::SetCurrentUser(tovtest::kAdminUser);
  }

  int Host(const std::string& args) {
    return tovtest::RunShell(host_ + args + " >'" + root_.path() + "/out.txt' 2>&1");
  }
  std::string Out() { return tovtest::ReadFileBytes(root_.path() + "/out.txt"); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = root_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  HANDLE Open() { return hubtest::OpenQueue(u"Dynamic"); }
  std::u16string Port() { return hubtest::QueuePort(u"Dynamic"); }
  // One print of the test page with the person's picks; its exit code.
  int Print(const std::string& script) {
    const std::string journal = root_.path() + "/journal.txt";
    // The verification dialog stands until the device has answered.
    const std::string all = script + "dialog module=tovhubres id=105 : wait 120000\n";
    return Host("print Dynamic --test-page --ui-script '" + Write("choose.txt", all) + "' --ui-journal '" +
                journal + "'");
  }
  std::string Journal() { return tovtest::ReadFileBytes(root_.path() + "/journal.txt"); }
  // The job reached the second device as the driver wrote it, and nothing
  // reached the first.
  void ExpectTheSecondDeviceGotTheJob() {
    ASSERT_TRUE(second_.WaitForClientEnd()) << Out();
    const std::string received = second_.Received();
    EXPECT_EQ(received.rfind("\x1b%-12345X", 0), 0u) << "the job's PJL reaches the second device";
    EXPECT_NE(received.find(") HP-PCL XL;"), std::string::npos) << received.substr(0, 200);
    second_.Release();
    EXPECT_EQ(first_.Accepted(), 0) << "nothing for the first device";
  }

  tovtest::TempRoot root_;
  tovtest::LoopbackListener first_, second_;
  std::unique_ptr<tovtest::SnmpAgent> agent_;
  std::string host_;
};

// Ports of the first device named so that they end like the port the hub
// makes for the second one, listed before it: the chosen device's own port
// is made and the job reaches the second device.
TEST_F(HubDestinationsHost, PortsWhoseNamesEndLikeTheChosenOnesAreNotTaken) {
  const std::u16string second = u"_" + platform::FromUtf8(std::to_string(second_.port()));
  for (const std::u16string& decoy : std::vector<std::u16string>{u"XIP_127.0.0.1", u"XIP_127.0.0.1" + second})
    ASSERT_EQ(platform::AddTcpPort(decoy, u"127.0.0.1", DWORD(first_.port()), PROTOCOL_RAWTCP_TYPE, u"public", true),
              DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::ImportRegistryText(
                "Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n\"CurrentAddress\"=\"Alpha\"\n\n[" +
                kSettings +
                "\\Default\\Target History]\n\"HistoryLimit\"=dword:0000000a\n"
                "\"HistoryLength\"=dword:00000002\n\"Target0\"=" + Destination("Alpha", first_.port()) +
                "\n\"TargetAge0\"=dword:00000000\n\"Target1\"=" + Destination("Bravo", second_.port()) +
                "\n\"TargetAge1\"=dword:00000001\n\n"),
            ERROR_SUCCESS);
  ASSERT_EQ(Print("dialog module=tovhubres id=102 : treeitem 1065 \"Recently Used Printers/Bravo\"; click IDOK\n"), 0)
      << Out() << Journal();
  ExpectTheSecondDeviceGotTheJob();
  const std::u16string port = Port();
  EXPECT_EQ(port.rfind(u"IP_127.0.0.1", 0), 0u) << platform::ToUtf8(port);
}

// The policy (served over HTTP) names its own list and a custom list; both
// are search sources of the chooser, beside the user's own. The custom list
// holds one printer, the second device: picked under the list's entry, the
// job reaches it.
TEST_F(HubDestinationsHost, APrinterOfThePolicysListPickedInTheChooserGetsTheJob) {
  Documents documents;
  httptest::HttpServer server([&](const httptest::HttpRequest& r) { return documents.Answer(r); });
  ASSERT_TRUE(server.ok());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  documents.Put("/policy.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PrintPolicy>"
                               "<JXManagedPrinterListURL>" + base + "/site.xml</JXManagedPrinterListURL>"
                               "<CustomMPL><Name>Policy list</Name><Path>" + base + "/custom.xml</Path></CustomMPL>"
                               "</PrintPolicy>");
  const std::string printer = "<Printer><GroupName>Annex</GroupName><PrinterName>Annex desk</PrinterName>"
                              "<PrinterModel>JX Office 5</PrinterModel><IPAddress>127.0.0.1:" +
                              std::to_string(second_.port()) + "</IPAddress></Printer>";
  const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><Printers>" + printer +
                           "</Printers></jxmanagedprinting>";
  documents.Put("/custom.xml", list);
  documents.Put("/site.xml", list);
  const std::string lists = root_.path() + "/drive_c/Lists";
  fs::create_directories(lists);
  std::ofstream(lists + "/mine.xml") << list;
  ASSERT_EQ(platform::ImportRegistryText("Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n\"Policy\"=\"" +
                                         base + "/policy.xml\"\n\n[" + kSettings +
                                         "\\MPL]\n\"User list\"=\"C:\\\\Lists\\\\mine.xml\"\n\n"),
            ERROR_SUCCESS);

  // The search root offers the policy's lists and the user's.
  const std::string dumps = root_.path() + "/dumps";
  fs::create_directories(dumps);
  ASSERT_EQ(Host("hub choose Dynamic --ui-script '" +
                 Write("look.txt", "dialog module=tovhubres id=102 : click IDCANCEL\n") + "' --ui-dump '" + dumps +
                 "'"),
            0)
      << Out();
  std::string tree;
  for (const auto& entry : fs::directory_iterator(dumps))
    if (entry.path().filename().string().find("-102-first.txt") != std::string::npos)
      tree = tovtest::ReadFileBytes(entry.path().string());
  EXPECT_NE(tree.find(">\"Policy list\""), std::string::npos) << tree;
  EXPECT_NE(tree.find(">\"JX Managed Printing\""), std::string::npos) << tree;
  EXPECT_NE(tree.find(">\"User list\""), std::string::npos) << tree;
  const std::vector<std::string> asked = documents.Asked();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/policy.xml"), asked.end());

  ASSERT_EQ(Print("dialog module=tovhubres id=102 : treeitem 1065 \"Search for Printers/Policy list\"; "
                  "treeitem 1065 \"Search for Printers/Policy list/Annex desk\"; click IDOK\n"),
            0)
      << Out() << Journal();
  ExpectTheSecondDeviceGotTheJob();
  const std::vector<std::string> fetched = documents.Asked();
  EXPECT_NE(std::find(fetched.begin(), fetched.end(), "/custom.xml"), fetched.end());
}

}  // namespace

}  // namespace hub_destinations_host_test
