// The UDM client and connections against real peers on the loopback address:
// Debian's ippeveprinter (IPP), snmpd (SNMP) and a small HTTP server standing
// for a device's web-services endpoint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "bidi/udm_client.h"
#include "bidi/udm_connection.h"
#include "bidi/udm_result_analyzer.h"
#include "http_test_server.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "ipp_printer.h"
#include "win32/windows.h"

namespace udm_client_device_test {

using QPrint::SNMPConnection;
using QPrint::UDMConnection;
using QPrint::WSDConnection;

namespace {

constexpr const char* kDeviceAttributes =
    "ATTR text printer-make-and-model \"Test Laser 500\"\n"
    "ATTR keyword media-supported iso_a4_210x297mm,na_letter_8.5x11in,iso_a5_148x210mm\n"
    "ATTR enum finishings-supported 3,4,20,21,33,93\n"
    "ATTR keyword print-color-mode-supported monochrome,color\n"
    "ATTR enum print-quality-supported 3,4,5\n"
    "ATTR integer pages-per-minute 42\n"
    "ATTR name marker-colors \"#000000\",\"#00FFFF\"\n"
    "ATTR name marker-names \"Black Cartridge\",\"Cyan Cartridge\"\n"
    "ATTR integer marker-levels 80,60\n"
    "ATTR integer marker-low-levels 10,10\n"
    "ATTR integer marker-high-levels 100,100\n"
    "ATTR keyword marker-types toner,toner\n";

std::u16string Wide(const std::string& s) { return platform::FromUtf8(s); }

class UdmDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    // No agent on the default SNMP port: the make-and-model requests of a
    // client then fail fast instead of waiting on the machine's port 161.
    SetDword(u"SnmpPort", static_cast<DWORD>(tovtest::SnmpAgent::FreeUdpPort()));
    SetDword(u"MaxTimeoutMs", 400);
  }
  static void SetDword(const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  std::unique_ptr<tovtest::IppPrinter> StartPrinter(const std::string& attributes = kDeviceAttributes) {
    auto printer = std::make_unique<tovtest::IppPrinter>(root_.path() + "/ipp", attributes);
    if (printer->running()) SetDword(u"IppPort", static_cast<DWORD>(printer->port()));
    return printer;
  }
  std::unique_ptr<tovtest::SnmpAgent> StartAgent(const std::string& overrides) {
    auto agent = std::make_unique<tovtest::SnmpAgent>(root_.path() + "/snmp",
                                                      "rocommunity public 127.0.0.1\n" + overrides);
    if (agent->running()) SetDword(u"SnmpPort", static_cast<DWORD>(agent->port()));
    return agent;
  }
  void InstallQueue(const char16_t* queue) {
    tovtest::TestQueue added;
    ASSERT_TRUE(
        added.Install(tovtest::QueueSetup().Driver(u"TOV Test Driver").Gpd(u"tov.gpd").Queue(queue).NotOpened()));
  }
  // A fixture map copied into the machine and named in the queue's printer data.
  std::u16string SetQueueMap(const char16_t* queue, const char16_t* valueName, const std::string& fixture) {
    CreateDirectoryW(u"C:\\maps", nullptr);
    std::u16string path = u"C:\\maps\\" + Wide(fixture);
    std::filesystem::copy_file(tovtest::DataFile("udm/" + fixture), *platform::MapWindowsPath(path),
                               std::filesystem::copy_options::overwrite_existing);
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<char16_t*>(queue), &h, &d));
    SetPrinterDataW(h, const_cast<char16_t*>(valueName), REG_SZ, reinterpret_cast<LPBYTE>(path.data()),
                    DWORD((path.size() + 1) * 2));
    ClosePrinter(h);
    return path;
  }
  static std::u16string Answer(UdmClient* client, const char16_t* name) {
    std::u16string text;
    if (!client->Analyzer()->FindAnswer(name, text)) return u"<none>";
    return text;
  }
  // Generated maps left in the user's temporary folder.
  static int TempMaps() {
    char16_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    auto folder = platform::MapWindowsPath(temp);
    int n = 0;
    if (!folder || !std::filesystem::exists(*folder)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(*folder))
      if (e.path().filename().string().rfind("pwf", 0) == 0) ++n;
    return n;
  }

  tovtest::TempRoot root_;
};

TEST_F(UdmDevice, GeneratedIppMapAsksThePrinterAndKeepsItsAnswers) {
  auto printer = StartPrinter();
  ASSERT_TRUE(printer->running()) << printer->Log();
  UDMConnection connection(Wide(printer->uri()).c_str(), u"Office", 0);
  ASSERT_TRUE(connection.Open(nullptr, nullptr, 0, 0));
  BidiQueryItem items[] = {
      {"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"},
      {"1.3.6.1.2.1.25.3.5.1.1.1", u"hrPrinterStatus"},
      {"1.3.6.1.2.1.43.11.1.1.4.1.1", u"supply-colors"},
      {"1.3.6.1.2.1.43.11.1.1.9.1.1", u"prtMarkerSuppliesLevel1"},  // no row: not asked over IPP
      {"1.3.6.1.2.1.43.11.1.1.5.1", u"prtMarkerSuppliesLevel"},
      {"1.3.6.1.2.1.43.15.1.1.5.1", u"PCLXL-VERSION"},
  };
  EXPECT_TRUE(connection.GetValues(items, 6));
  UdmClient* client = connection.Client();
  EXPECT_EQ(Answer(client, u"Protocol"), u"IPP");
  EXPECT_EQ(Answer(client, u"MODEL_NAME"), u"Test Laser 500");
  EXPECT_EQ(Answer(client, u"hrPrinterStatus"), u"3");  // idle, as an IPP enum
  EXPECT_EQ(Answer(client, u"supply-colors"), u"#000000,#00FFFF");
  EXPECT_EQ(Answer(client, u"prtMarkerSuppliesLevel"), u"80,60");
  EXPECT_EQ(Answer(client, u"PCLXL-VERSION"), u"<none>");  // the printer has no such attribute
  EXPECT_TRUE(client->IsIppProtocol());
  EXPECT_EQ(items[0].value.status, kBidiAnswered);
  EXPECT_EQ(items[0].value.text, "Test Laser 500");
  EXPECT_EQ(TempMaps(), 0);  // the generated map is gone after the run
  EXPECT_EQ(client->DataMapPath(), nullptr);

  // The special item's name counts only when it is asked alone.
  BidiQueryItem pair[] = {{"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"}, {"", u"IsWSPreparedToPrintSupported"}};
  EXPECT_TRUE(connection.GetValues(pair, 2));
  EXPECT_EQ(pair[0].value.text, "Test Laser 500");

  // The same connection also tells the device a job is coming.
  BidiQueryItem prepare("", u"SendWSPreparedToPrint");
  EXPECT_TRUE(connection.GetValues(&prepare, 1));
  EXPECT_EQ(prepare.value.status, kBidiNotAsked);  // the result is the answer
  EXPECT_TRUE(connection.Close());
  EXPECT_FALSE(connection.SendPrepareToPrint());
}

TEST_F(UdmDevice, UsbModelNameProbeHoldsOnlyForAnIppAnswer) {
  auto printer = StartPrinter();
  ASSERT_TRUE(printer->running()) << printer->Log();
  UDMConnection usb(Wide(printer->uri()).c_str(), u"Office", 0);
  EXPECT_TRUE(usb.ProbeUsbModelName());
  EXPECT_TRUE(usb.Client()->IsOpen());

  // A device that is not there: the probe fails and the client is closed.
  UDMConnection gone(u"ipp://127.0.0.1:1/ipp/print", u"Office", 0);
  EXPECT_FALSE(gone.ProbeUsbModelName());
  EXPECT_FALSE(gone.Client()->IsOpen());
}

TEST_F(UdmDevice, QueueDataMapFileIsRunAndReadOnce) {
  auto printer = StartPrinter();
  ASSERT_TRUE(printer->running()) << printer->Log();
  InstallQueue(u"Office");
  std::u16string first = SetQueueMap(u"Office", u"JXUDMDataMapFile", "ipp_names.xml");
  UDMConnection connection(Wide(printer->uri()).c_str(), u"Office", 0);
  ASSERT_TRUE(connection.Reopen());
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  EXPECT_TRUE(connection.GetValues(&item, 1));
  UdmClient* client = connection.Client();
  ASSERT_NE(client->DataMapPath(), nullptr);
  EXPECT_EQ(std::u16string(client->DataMapPath()), first);
  // Only the file's map names "printer-state" by its attribute.
  EXPECT_EQ(Answer(client, u"printer-state"), u"3");
  EXPECT_EQ(Answer(client, u"MODEL_NAME"), u"Test Laser 500");

  SetQueueMap(u"Office", u"JXUDMDataMapFile", "ipp_no_static.xml");
  EXPECT_TRUE(connection.GetValues(&item, 1));
  EXPECT_EQ(std::u16string(client->DataMapPath()), first);
}

TEST_F(UdmDevice, NetworkKindServesKestrinDevicesOnly) {
  auto printer = StartPrinter();
  ASSERT_TRUE(printer->running()) << printer->Log();
  struct Case {
    const char* what;
    std::string snmp;
    bool served;
  } cases[] = {
      {"brand OID names Kestrin", "override 1.3.6.1.4.1.236.11.5.1.1.1.26.0 octet_str \"kestrin Pro 9000\"\n", true},
      {"standard description names Kestrin",
       "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Office KESTRIN 40\"\n", true},
      {"another brand", "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Test Laser 500\"\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_.path() + "/snmp");
    auto agent = StartAgent(c.snmp);
    ASSERT_TRUE(agent->running());
    SNMPConnection connection(u"127.0.0.1", u"Office");
    EXPECT_EQ(connection.ProbeModelName(), c.served);
    EXPECT_EQ(connection.Client()->IsKestrinDevice(), c.served);
    EXPECT_EQ(connection.Client()->IsOpen(), c.served);  // a failed probe closes the client
    if (c.served) {
      EXPECT_TRUE(connection.Client()->Analyzer()->IsKestrinDevice());
      EXPECT_EQ(Answer(connection.Client(), u"MODEL_NAME"), u"Test Laser 500");  // asked over IPP
    }
  }
}

TEST_F(UdmDevice, KestrinOidDataMapRunsOverSnmp) {
  auto agent = StartAgent(
      "override 1.3.6.1.4.1.236.11.5.1.1.1.26.0 octet_str \"Kestrin Pro 9000\"\n"
      "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Kestrin Pro 9000 MFP\"\n"
      "override 1.3.6.1.2.1.25.2.2.0 integer 524288\n"
      "override 1.3.6.1.2.1.43.10.2.1.4.1.1 counter 12345\n");
  ASSERT_TRUE(agent->running());
  InstallQueue(u"Office");
  SetQueueMap(u"Office", u"JXKestrinDataMapFile", "oid_kestrin.xml");
  SetQueueMap(u"Office", u"JXUDMDataMapFile", "ipp_names.xml");  // not the network kind's
  SNMPConnection connection(u"127.0.0.1", u"Office");
  ASSERT_TRUE(connection.Open(nullptr, nullptr, 0, 0));
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  connection.GetValues(&item, 1);
  UdmClient* client = connection.Client();
  ASSERT_NE(client->DataMapPath(), nullptr);
  EXPECT_EQ(std::u16string(client->DataMapPath()), u"C:\\maps\\oid_kestrin.xml");
  EXPECT_EQ(Answer(client, u"Protocol"), u"OID");
  EXPECT_EQ(Answer(client, u"MODEL_NAME"), u"Kestrin Pro 9000 MFP");
  EXPECT_EQ(Answer(client, u"hrMemorySize"), u"524288");
  EXPECT_EQ(Answer(client, u"prtMarkerLifeCount"), u"12345");
  EXPECT_EQ(Answer(client, u"NOT_THERE"), u"<none>");
  EXPECT_FALSE(client->IsIppProtocol());
}

TEST_F(UdmDevice, DeviceStatusProbeAnswersAndAlwaysClosesTheClient) {
  auto agent = StartAgent("override 1.3.6.1.2.1.25.3.5.1.1.1 integer 2\n");
  ASSERT_TRUE(agent->running());
  SNMPConnection present(u"127.0.0.1", u"Office");
  EXPECT_TRUE(present.ProbeDeviceStatus());
  EXPECT_FALSE(present.Client()->IsOpen());
  EXPECT_FALSE(present.Client()->LibrariesLoaded());

  SetDword(u"SnmpPort", static_cast<DWORD>(tovtest::SnmpAgent::FreeUdpPort()));
  SNMPConnection absent(u"127.0.0.1", u"Office");
  EXPECT_FALSE(absent.ProbeDeviceStatus());
  EXPECT_FALSE(absent.Client()->IsOpen());
}

// ---- Web services ----

std::string SoapAnswer(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:wprt=\"http://example.invalid/print\" xmlns:wprt20=\"http://example.invalid/printv20\" "
         "xmlns:jx=\"http://example.invalid/jx\"><soap:Body>" +
         body + "</soap:Body></soap:Envelope>";
}

class UdmWsDevice : public UdmDevice {
 protected:
  void Serve(int status, const std::string& body) {
    server_ = std::make_unique<httptest::HttpServer>([status, body, this](const httptest::HttpRequest& r) {
      requests_.push_back(r.raw);
      return httptest::Answer(status, body, "Content-Type: application/soap+xml\r\n");
    });
    SetDword(u"WsPort", static_cast<DWORD>(server_->port()));
  }
  std::unique_ptr<httptest::HttpServer> server_;
  std::vector<std::string> requests_;
};

TEST_F(UdmWsDevice, PreparedToPrintSupportNeedsTheExactTextTrue) {
  struct Case {
    int status;
    std::string value;
    bool supported;
  } cases[] = {
      {200, "<wprt20:SupportsWSPrintV20>true</wprt20:SupportsWSPrintV20>", true},
      {200, "<wprt20:SupportsWSPrintV20>True</wprt20:SupportsWSPrintV20>", false},
      {200, "<wprt20:SupportsWSPrintV20>false</wprt20:SupportsWSPrintV20>", false},
      {200, "<wprt:Other>true</wprt:Other>", false},
      {500, "<wprt20:SupportsWSPrintV20>true</wprt20:SupportsWSPrintV20>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value + " " + std::to_string(c.status));
    Serve(c.status, SoapAnswer(c.value));
    WSDConnection connection(u"127.0.0.1", u"Office");
    EXPECT_FALSE(connection.IsWSPreparedToPrintSupported());  // never opened
    ASSERT_TRUE(connection.Open(nullptr, nullptr, 0, 0));
    BidiQueryItem item("", u"IsWSPreparedToPrintSupported");
    EXPECT_EQ(connection.GetValues(&item, 1), c.supported);
    EXPECT_EQ(item.value.status, kBidiNotAsked);
  }
  ASSERT_FALSE(requests_.empty());
  EXPECT_NE(requests_.back().find("<wsa:To>urn:jx:imaging:con:service:device:DeviceService</wsa:To>"),
            std::string::npos);
  EXPECT_NE(requests_.back().find("http://schemas.xmlsoap.org/ws/2004/09/transfer/Get"), std::string::npos);
}

TEST_F(UdmWsDevice, PrintContractProbeOverAWsDataMap) {
  InstallQueue(u"Office");
  SetQueueMap(u"Office", u"JXUDMDataMapFile", "ws_contract.xml");
  struct Case {
    const char* minor;
    bool supported;
  } cases[] = {{"5", true}, {"4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minor);
    Serve(200, SoapAnswer("<wprt:PrinterInfo><wprt:MakeAndModel>WS Laser</wprt:MakeAndModel></wprt:PrinterInfo>"
                          "<jx:ContractMajor>0</jx:ContractMajor><jx:ContractMinor>" +
                          std::string(c.minor) + "</jx:ContractMinor>"));
    WSDConnection connection(u"127.0.0.1", u"Office");
    testing::internal::CaptureStderr();
    EXPECT_EQ(connection.ProbePrintContract(), c.supported);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the broken XPath of the map says nothing
    EXPECT_EQ(connection.Client()->IsOpen(), c.supported);
    EXPECT_EQ(Answer(connection.Client(), u"MODEL_NAME"), u"WS Laser");
    EXPECT_EQ(Answer(connection.Client(), u"PCL-VERSION"), u"Version 5.0");  // a WSD default
  }
}

TEST_F(UdmWsDevice, WsdDeviceStatusProbe) {
  Serve(200, SoapAnswer("<wprt:PrinterPrimaryStateReason>None</wprt:PrinterPrimaryStateReason>"));
  WSDConnection present(u"127.0.0.1", u"Office");
  EXPECT_TRUE(present.ProbeDeviceStatus());
  EXPECT_FALSE(present.Client()->IsOpen());
  Serve(200, SoapAnswer("<wprt:Nothing/>"));
  WSDConnection silent(u"127.0.0.1", u"Office");
  EXPECT_FALSE(silent.ProbeDeviceStatus());
}

}  // namespace

namespace {

std::u16string CacheText(HANDLE printer, const char16_t* name) {
  char16_t buffer[200] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, const_cast<char16_t*>(u"PrinterDriverData\\BidiCache"), const_cast<char16_t*>(name),
                        &type, reinterpret_cast<LPBYTE>(buffer), sizeof(buffer) - 2, &needed) != ERROR_SUCCESS)
    return u"<none>";
  return buffer;
}

TEST_F(UdmDevice, CustomQualityStringsComeFromThePrintersStringsFile) {
  std::string strings = root_.path() + "/en.strings";
  std::ofstream(strings) << "\"jx-print-quality-supported.com.jx.display-string.21\" = \"Fine Photo\";\n"
                            "\"jx-print-quality-supported.com.jx.display-string.21._tooltip\" = \"Best for photos\";\n";
  auto printer = std::make_unique<tovtest::IppPrinter>(root_.path() + "/ipp", kDeviceAttributes,
                                                       std::vector<std::string>{"-S", strings});
  ASSERT_TRUE(printer->running()) << printer->Log();
  SetDword(u"IppPort", static_cast<DWORD>(printer->port()));
  InstallQueue(u"Office");
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<char16_t*>(u"Office"), &h, &d));
  UDMConnection connection(u"127.0.0.1", u"Office", 0);
  EXPECT_TRUE(connection.GetDeviceLocaleStrings(h, nullptr, u"PQ_CUSTOM2_DISPLAY_TAG", u"en-US", 21));
  EXPECT_EQ(CacheText(h, u"PQ_CUSTOM2_DISPLAY_TAG_STR"), u"Fine Photo");
  EXPECT_EQ(CacheText(h, u"PQ_CUSTOM2_IMAGING_TECH_STR"), u"Best for photos");
  EXPECT_EQ(CacheText(h, u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"en-US");
  EXPECT_EQ(CacheText(h, u"PQ_CUSTOM_IPP_STRINGS_RET_LOCALE"), u"en");
  EXPECT_EQ(connection.Client()->DeviceAddress(), nullptr);  // released after every call
  // A mode the device has no strings for writes no mode strings.
  EXPECT_FALSE(connection.GetDeviceLocaleStrings(h, nullptr, u"PQ_CUSTOM1_DISPLAY_TAG", u"en-US", 22));
  EXPECT_EQ(CacheText(h, u"PQ_CUSTOM1_DISPLAY_TAG_STR"), u"<none>");
  ClosePrinter(h);
}

}  // namespace

namespace {

// What the data-map library hands over for each kind of IPP value: lists
// joined by commas, enums as numbers, collections and tray descriptions as
// sets between the markers, conversions by what the value contains.
TEST_F(UdmDevice, IppValuesReachTheAnswersInTheCollectionTextConvention) {
  auto printer = StartPrinter(std::string(kDeviceAttributes) +
                              "ATTR boolean color-supported true\n"
                              "ATTR resolution printer-resolution-supported 600dpi,1200x600dpi\n"
                              "ATTR octetString printer-input-tray "
                              "\"type=sheetFeedAutoRemovableTray;mediafeed=0;mediaxfeed=0;maxcapacity=250;level=-2;"
                              "status=0;name=Tray 2;\",\"type=sheetFeedManual;maxcapacity=100;name=Tray 1\"\n"
                              "ATTR collection media-col-ready {MEMBER collection media-size {MEMBER integer "
                              "x-dimension 21000 MEMBER integer y-dimension 29700} MEMBER keyword media-type "
                              "stationery}\n");
  ASSERT_TRUE(printer->running()) << printer->Log();
  InstallQueue(u"Office");
  SetQueueMap(u"Office", u"JXUDMDataMapFile", "ipp_device.xml");
  UDMConnection connection(Wide(printer->uri()).c_str(), u"Office", 0);
  ASSERT_TRUE(connection.Open(nullptr, nullptr, 0, 0));
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  connection.GetValues(&item, 1);
  UdmClient* client = connection.Client();
  struct Case {
    const char16_t* name;
    const char16_t* text;
  } cases[] = {
      {u"MODEL_NAME", u"Test Laser 500"},
      {u"DEVICE_CLASS", u"Laser device"},
      {u"MEDIA", u"iso_a4_210x297mm,na_letter_8.5x11in,iso_a5_148x210mm"},
      {u"FINISHINGS", u"3,4,20,21,33,93"},
      {u"QUALITY", u"3,4,5"},
      {u"prtInputName1",
       u"IPP_Set_Start,type,sheetFeedAutoRemovableTray,mediafeed,0,mediaxfeed,0,maxcapacity,250,level,-2,status,0,"
       u"name,Tray 2,IPP_Set_End,IPP_Set_Start,type,sheetFeedManual,maxcapacity,100,name,Tray 1,IPP_Set_End"},
      {u"SPEED", u"42"},
      {u"COLOR", u"true"},
      {u"RESOLUTIONS", u"600x600dpi,1200x600dpi"},
      {u"MEDIA_READY", u"IPP_Set_Start,x-dimension,21000,y-dimension,29700,media-type,stationery,IPP_Set_End"},
      {u"JOBS", u"<none>"},    // only printer attributes are asked
      {u"ABSENT", u"<none>"},  // the printer does not have it
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(client, c.name), c.text) << platform::ToUtf8(c.name);
}

}  // namespace

}  // namespace udm_client_device_test
