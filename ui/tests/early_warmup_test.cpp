// The early warm-up: how a queue's device can be told that a job is coming
// (decided against a real SNMP agent, Debian's snmpd, and a small web-services
// server on 127.0.0.1), and the request itself, which the agent must receive
// as a set of the component's warm-up object.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../features/tests/engine_fixture.h"
#include "bidi/bidi_cache.h"
#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "http_test_server.h"
#include "ipp_printer.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "ui/autoconfig/cbidi.h"
#include "ui/core/jx_print_ui.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace early_warmup_test {

namespace {

const std::string kDrivers = TOV_DRIVERS_DIR;
constexpr const char* kWarmUpOid = "1.3.6.1.4.1.11.2.4.3.7.27.0";

// Gives one line of agent configuration. The closing newline lets calls be joined with +, and the
// value goes in as it stands, so a text with spaces must bring its own quotes, as the device name
// in StartDevice does.
std::string Override(const std::string& oid, const std::string& type, const std::string& value) {
  return "override " + oid + " " + type + " " + value + "\n";
}

// Creates the key or opens the one already there. A failed ASSERT returns from this helper alone;
// the calling test runs on with the failure recorded.
void SetMachineDword(const std::u16string& path, const char16_t* name, DWORD v) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(k);
}

// The device-I/O component's classes (session, request, port resolver),
// served by the package's stand-in.
void RegisterDeviceIoClasses() {
  for (const char16_t* clsid : {u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}",
                                u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}"}) {
    HKEY k = nullptr;
    const std::u16string path = std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const std::u16string server = u"tovsib14.dll";
    // A null name writes the key's default value, which is where COM looks for the server's path.
    // The size is in bytes and counts the closing null: 12 characters give (12 + 1) * 2 = 26.
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   DWORD((server.size() + 1) * 2));
    RegCloseKey(k);
  }
}

// Declares the wprt20 prefix on the envelope, so a body may use wprt20: elements without declaring
// them. The body is inserted unescaped and must be well-formed XML.
std::string SoapAnswer(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:wprt20=\"http://example.invalid/printv20\"><soap:Body>" +
         body + "</soap:Body></soap:Envelope>";
}

// Begins with no device reachable: SetUp points the port settings at ports where nothing answers,
// and a test then opens the services it needs. StartDevice and ServeWsd do this by rewriting the
// same registry values, so they must run before the call under test, while Install may come before
// or after them.
class EarlyWarmUp : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    SetMachineDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    SetMachineDword(kUdmLibrarySettingsKey, u"WsPort", DWORD(httptest::ClosedPort()));
    SetMachineDword(kUdmLibrarySettingsKey, u"MaxTimeoutMs", 300);
    SetMachineDword(kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    // Nothing listens on the SNMP port until a test starts its agent.
    SetMachineDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(tovtest::SnmpAgent::FreeUdpPort()));
    SetMachineDword(kDeviceIoServerKey, u"RemotePort", DWORD(tovtest::SnmpAgent::FreeUdpPort()));
    // These defaults are held by the wrapper and not read from the registry keys above, so they
    // have to be closed separately.
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
    RegisterDeviceIoClasses();
  }
  // The helper was built on a pointer into the sheet's param, so it must go before the sheet does.
  void TearDown() override {
    helper_.reset();
    sheet_.reset();
  }

  // A port named "IP_" plus an address has to exist before the queue can use it, so it is added
  // here with the rest of the name as its address. Other names, such as USB001 or FILE:, go to the
  // queue unchanged.
  void Install(const std::u16string& port) {
    if (port.rfind(u"IP_", 0) == 0) {
      ASSERT_EQ(platform::AddTcpPort(port.c_str(), port.substr(3).c_str(), 9100), DWORD(ERROR_SUCCESS));
    }
    platform::DriverPackage package;
    package.name = u"TOV Test Driver";
    package.dataFile = u"tov.gpd";
    package.sourceFiles = {kDrivers + "/tov.gpd", kDrivers + "/tovcommon.gpi"};
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().Package(package).Port(port)));
    printer_ = queue_.printer();
    Bind(kDrivers + "/tov.gpd");
  }
  // The sheet's items and core helper over a description file.
  void Bind(const std::string& gpd) {
    // Same order as in TearDown: on a second Bind the old helper still points into the sheet that
    // the next line replaces.
    helper_.reset();
    sheet_ = std::make_unique<enginetest::GpdSheet>(gpd);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"Office");
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
  }
  // The mark that sends the decision down the path that looks at the port and asks the device. A
  // queue without it is decided by its description file.
  void MarkSelectionQueue() {
    DWORD one = 1;
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"QuessaPrinter"), REG_DWORD,
                              reinterpret_cast<BYTE*>(&one), 4),
              DWORD(ERROR_SUCCESS));
  }
  // The caller owns the agent, which lives as long as the returned pointer, and must check
  // running() itself. The extra answers are appended to the two base ones, so each needs its
  // newline. For a set to succeed, the agent must be writable and the object's own override must
  // carry -rw.
  std::unique_ptr<tovtest::SnmpAgent> StartDevice(const std::string& answers, bool writable = false) {
    // The counter gives each agent a folder of its own (agent0, agent1 and so on), so a test that
    // starts several never reuses a configuration.
    const std::string folder = root_.path() + "/agent" + std::to_string(agents_++);
    std::filesystem::create_directories(folder);
    const std::string config = std::string(writable ? "rwcommunity" : "rocommunity") + " public 127.0.0.1\n" +
                               Override("1.3.6.1.2.1.25.3.5.1.1.1", "integer", "2") +
                               Override("1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"TOV Office 4500\"") + answers;
    auto agent = std::make_unique<tovtest::SnmpAgent>(folder, config);
    // Both readers of the port, the UDM library and the device-I/O component, are pointed at the
    // same agent. If the agent did not start, the earlier ports stay in place.
    if (agent->running()) {
      SetMachineDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent->port()));
      SetMachineDword(kDeviceIoServerKey, u"RemotePort", DWORD(agent->port()));
    }
    return agent;
  }
  // A web-services device that answers every request with one body.
  void ServeWsd(const std::string& body) {
    // The body is captured by value because the handler outlives this call. A second call replaces
    // the server, but wsdRequests_ goes on counting across servers.
    wsd_ = std::make_unique<httptest::HttpServer>([body, this](const httptest::HttpRequest& r) {
      ++wsdRequests_;
      (void)r;
      return httptest::Answer(200, SoapAnswer(body), "Content-Type: application/soap+xml\r\n");
    });
    SetMachineDword(kUdmLibrarySettingsKey, u"WsPort", DWORD(wsd_->port()));
  }

  // What the decision stored: the DWORD, or -1 when nothing was written.
  long long Decide() {
    // Removes the result of an earlier case on the same queue; otherwise a decision that stored
    // nothing would read back as the old one instead of -1.
    DeletePrinterDataExW(printer_, kBidiCacheKey, u"JXEarlyWarmUpCommand");
    CJXPrintUI ui;
    // Both arguments are null, so the casts are what pick the constructor.
    CBIDI bidi(static_cast<XMLParserBase*>(nullptr), HMODULE(nullptr));
    bidi.SetPrinter(printer_);
    bidi.SetPrinterName(u"Office");
    ui.DetectEarlyWarmUpSupport(helper_.get(), &bidi);
    DWORD value = 0, type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, kBidiCacheKey, u"JXEarlyWarmUpCommand", &type, reinterpret_cast<BYTE*>(&value),
                          sizeof value, &needed) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return -1;
    // The wider return type keeps -1 apart from every DWORD, so "nothing written" cannot be
    // mistaken for a stored 0, which is a decision too.
    return value;
  }
  // `output` becomes the document's output file; null means the job goes to the queue's port. The
  // document is handed over as the address of a pointer to it, hence `in`.
  HRESULT Send(const char16_t* output, int portKind = 0) {
    DOCINFOW doc{sizeof(DOCINFOW), u"Report", output, nullptr, 0};
    const DOCINFOW* in = &doc;
    return SendEarlyWarmUp(printer_, &in, portKind);
  }

  // Members are destroyed in reverse order, so the temporary root goes last, after the queue and
  // the servers that were set up with it.
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<httptest::HttpServer> wsd_;
  int wsdRequests_ = 0;
  int agents_ = 0;
};

TEST_F(EarlyWarmUp, ASelectionQueueOnADirectPortAsksNothing) {
  // Both ways to warm up are on offer here, so a result of 0 can come only from the port and not
  // from a device that lacks support.
  auto agent = StartDevice(Override(kWarmUpOid, "integer", "1"));
  ASSERT_TRUE(agent->running()) << agent->Log();
  ServeWsd("<wprt20:SupportsWSPrintV20>true</wprt20:SupportsWSPrintV20>");
  Install(u"USB001");
  MarkSelectionQueue();
  const long long before = agent->GetRequests("public");
  EXPECT_EQ(Decide(), 0);
  // The 1 taken off is the second GetRequests call itself, which the agent counts as a query: with
  // 5 before, a silent decision reads 6, and 6 - 5 - 1 = 0.
  EXPECT_EQ(agent->GetRequests("public") - before - 1, 0) << "no network query";
  EXPECT_EQ(wsdRequests_, 0);
}

TEST_F(EarlyWarmUp, ASelectionQueueOnTheNetworkTakesTheFirstWayItsDeviceSupports) {
  // Method 1 comes first and wins even when web services are offered too (row 2). It needs a
  // component answer of 2 and is ruled out by an access answer of 2 (row 3) or a component answer
  // of 1 (row 4); the web services then give method 2. With neither way left, or no answers at
  // all, 0 is stored.
  struct Case {
    const char* access;      // the device's answer to the warm-up object
    const char* component;   // the device-I/O component's capability answer
    bool wsd;                // the web-services device supports prepare-to-print
    long long method;
  } cases[] = {
      {"1", "2", false, 1}, {"4", "2", true, 1},  {"2", "2", true, 2},
      {"1", "1", true, 2},  {"1", "1", false, 0}, {nullptr, nullptr, false, 0},
  };
  Install(u"IP_127.0.0.1");
  MarkSelectionQueue();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.access ? c.access : "-") + "/" + (c.component ? c.component : "-") +
                 (c.wsd ? " wsd" : ""));
    std::string answers;
    // A null entry leaves the object out of the configuration, so the agent has no value for it,
    // which differs from answering with an unsupported one.
    if (c.access) answers += Override(kWarmUpOid, "integer", c.access);
    if (c.component) answers += Override("1.1.1.101", "integer", c.component);
    auto agent = StartDevice(answers);
    ASSERT_TRUE(agent->running()) << agent->Log();
    ServeWsd(c.wsd ? "<wprt20:SupportsWSPrintV20>true</wprt20:SupportsWSPrintV20>"
                   : "<wprt20:SupportsWSPrintV20>false</wprt20:SupportsWSPrintV20>");
    EXPECT_EQ(Decide(), c.method);
  }
}

TEST_F(EarlyWarmUp, AnyOtherQueueFollowsItsDescriptionFile) {
  const std::string folder = root_.path() + "/gpd";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* feature;  // the JXEarlyWarmUpCommand feature's selected option, or none
    long long method;
  } cases[] = {{nullptr, 0}, {"Enable", 1}, {"ENABLE", 1}, {"Disable", 0}};
  Install(u"FILE:");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature ? c.feature : "no feature");
    // `c` is a reference into the array, so the pointer difference is the row's index: warm0.gpd
    // to warm3.gpd.
    const std::string path = folder + "/warm" + std::to_string(&c - cases) + ".gpd";
    std::ofstream gpd(path);
    gpd << "*GPDSpecVersion: \"1.0\"\n*GPDFileName: \"warm.gpd\"\n*ModelName: \"TOV Warm Test\"\n"
           "*MasterUnits: PAIR(600, 600)\n*PrinterType: PAGE\n";
    if (c.feature)
      gpd << "*Feature: JXEarlyWarmUpCommand\n{\n    *DefaultOption: " << c.feature << "\n    *Option: " << c.feature
          << " { *Name: \"On or off\" }\n    *Option: Other { *Name: \"Other\" }\n}\n";
    // Closing flushes the text to disk; Bind reads the file by its path straight after and could
    // otherwise find it incomplete.
    gpd.close();
    // Replaces the sheet and helper that Install bound to the package's own description. The
    // "ENABLE" row shows that the option's name is matched without regard to case.
    Bind(path);
    EXPECT_EQ(Decide(), c.method);
  }
}

TEST_F(EarlyWarmUp, TheRequestSetsTheComponentsWarmUpObject) {
  auto agent = StartDevice("override -rw 1.1.1.99 integer 0\n", true);
  ASSERT_TRUE(agent->running()) << agent->Log();
  Install(u"IP_127.0.0.1");
  EXPECT_EQ(Send(nullptr), S_OK);
  // The object starts at 0, so the 1 was written by the request. The count on the next line shows
  // that it went out once, without a repeat.
  EXPECT_EQ(agent->ReadCounter("public", "1.1.1.99"), 1);
  EXPECT_EQ(agent->SetRequests("public"), 1);
}

TEST_F(EarlyWarmUp, NoRequestGoesOutWhereThereIsNothingToWake) {
  auto agent = StartDevice("override -rw 1.1.1.99 integer 0\n", true);
  ASSERT_TRUE(agent->running()) << agent->Log();
  Install(u"IP_127.0.0.1");
  // The agent is as writable as in the test before, so these failures come from the arguments and
  // not from a device that refuses.
  EXPECT_EQ(Send(u"C:\\jobs\\report.prn"), E_FAIL) << "printed into a file";
  EXPECT_EQ(Send(nullptr, 6), E_FAIL) << "FILE:";
  EXPECT_EQ(Send(nullptr, 8), E_FAIL) << "a file path";
  EXPECT_EQ(SendEarlyWarmUp(nullptr, nullptr, 0), E_FAIL);
  // The component itself may refuse: its refusal is the answer.
  SetMachineDword(kDeviceIoServerKey, u"RefuseWarmUp", 1);
  EXPECT_EQ(Send(nullptr), E_ACCESSDENIED);
  SetMachineDword(kDeviceIoServerKey, u"RefuseWarmUp", 0);
  // Five attempts were made above, and none reached the agent as a set; the object still holds its
  // starting 0.
  EXPECT_EQ(agent->SetRequests("public"), 0);
  EXPECT_EQ(agent->ReadCounter("public", "1.1.1.99"), 0);
}

TEST_F(EarlyWarmUp, ThePrepareToPrintCommandNeedsADeviceThatTakesIt) {
  Install(u"IP_127.0.0.1");
  EXPECT_FALSE(SendWsdPrepareToPrint(printer_)) << "no device";
  auto device = std::make_unique<tovtest::IppPrinter>(root_.path() + "/ipp",
                                                      "ATTR text printer-make-and-model \"TOV Office 4500\"\n");
  ASSERT_TRUE(device->running()) << device->Log();
  // SetUp left this port closed. With both the IPP printer and the web-services answer in place
  // the command succeeds, and a null printer still fails while they are running.
  SetMachineDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(device->port()));
  ServeWsd("<wprt20:SupportsWSPrintV20>true</wprt20:SupportsWSPrintV20>");
  EXPECT_TRUE(SendWsdPrepareToPrint(printer_));
  EXPECT_FALSE(SendWsdPrepareToPrint(nullptr));
}

TEST_F(EarlyWarmUp, AnUnreachableDeviceFailsTheRequestQuietly) {
  Install(u"IP_127.0.0.1");
  // No agent was started, so the request goes to a UDP port without a listener. Which error comes
  // back is left open; it just has to be a failure.
  EXPECT_TRUE(FAILED(Send(nullptr)));
}

}  // namespace

}  // namespace early_warmup_test
