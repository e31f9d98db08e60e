// The capability query against a real SNMP agent (Debian's snmpd) on
// 127.0.0.1, reached through the queue's TCP/IP port and the package's
// device-I/O server as a device on the network is.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bidi/bidi_cache.h"
#include "bidi/connection_factory.h"
#include "bidi/corvex_bidi_connection.h"
#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "http_test_server.h"
#include "ipp_printer.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "ui/autoconfig/cbidi.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace capability_query_test {

namespace {

// The prefix has no leading dot, which suits the override lines. Where snmpd wants a dotted OID,
// in its pass lines and in the script's case patterns, the dot is added at that place.
const std::string kE = "1.3.6.1.4.1.11.2.3.9.4.2.1";

// The value goes into the line exactly as given, so a text needs its own quotes: type octet_str
// with "\"Plain\"" gives override <oid> octet_str "Plain". The newline at the end lets callers
// join several overrides with +.
std::string Override(const std::string& oid, const std::string& type, const std::string& value) {
  return "override " + oid + " " + type + " " + value + "\n";
}

// Each test gets its own root and a queue named Office on a TCP/IP port to 127.0.0.1. A test
// starts a device with StartDevice, seeds the queue's cache with PutText, runs a CBIDI query and
// reads the cache back with Text and Dword. The device must be started before anything connects,
// because StartDevice is what writes the port to connect to.
class CapabilityQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    // All three classes are served by the same DLL. The last one is the service
    // ThePortConnectionServiceDecidesWhetherToAsk removes again to see the answer without it.
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}",
                                  u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}"})
      SetString(std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32", u"tovsib14.dll");
    // IPP starts out pointing at a closed port, so by default a queue learns nothing over IPP.
    // Tests that run an IppPrinter overwrite this value with its port afterwards.
    SetDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    // Both the library and the device-I/O server get a short limit of 400 ms, so a request that
    // nobody answers does not hold up the test.
    SetDword(kUdmLibrarySettingsKey, u"MaxTimeoutMs", 400);
    SetDword(kDeviceIoServerKey, u"MaxTimeoutMs", 400);
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
    // The port has to exist before the queue is installed, since the queue names it as its port.
    ASSERT_EQ(platform::AddTcpPort(u"IP_127.0.0.1", u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().Driver(u"TOV Test Driver").Gpd(u"tov.gpd").Port(u"IP_127.0.0.1")));
    printer_ = queue_.printer();
  }
  // Writes the default value of the key (the null name), creating the key if needed. The size is
  // in bytes and counts the terminator, hence (size + 1) * 2. The ASSERT returns from this helper
  // only, not from the test that called it.
  static void SetString(const std::u16string& path, const std::u16string& v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  // Creates the key or opens the existing one, so a later call with the same name replaces the
  // value. The tests depend on this when they move IppPort away from the closed port set up at the
  // start.
  static void SetDword(const std::u16string& path, const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  // A device: its status, model name and the answers of the test; hex
  // answers come from a pass script, as a static override cannot carry them.
  std::unique_ptr<tovtest::SnmpAgent> StartDevice(const std::string& model, const std::string& answers,
                                                  const std::vector<std::pair<std::string, std::string>>& hex = {}) {
    // The counter gives every device of one test its own folder, so the configuration and script
    // of an earlier agent are not overwritten when a test starts several in a loop.
    const std::string folder = root_.path() + "/agent" + std::to_string(agents_++);
    std::filesystem::create_directories(folder);
    // The model is quoted here, so callers pass it bare. The answers argument is appended as it
    // stands and must consist of whole lines, as Override makes them.
    std::string config = "rocommunity public 127.0.0.1\n" +
                         Override("1.3.6.1.2.1.25.3.5.1.1.1", "integer", "2") +
                         Override("1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"" + model + "\"") + answers;
    // snmpd runs a pass script with -g and the OID for a GET and expects three lines back: the
    // OID, the type and the value. For any other request, and for an OID without a pattern, the
    // script prints nothing, which snmpd reports as no value. The type octet takes its value as
    // hex bytes.
    if (!hex.empty()) {
      std::ofstream s(folder + "/pass.sh");
      s << "#!/bin/sh\n[ \"$1\" = \"-g\" ] || exit 0\ncase \"$2\" in\n";
      for (const auto& [oid, bytes] : hex) s << "  ." << oid << ") echo \"$2\"; echo octet; echo \"" << bytes << "\" ;;\n";
      s << "esac\n";
      s.close();
      // Each hex OID gets its own pass line, all leading to the one script, so the agent asks the
      // script for these OIDs alone and answers the rest itself.
      for (const auto& [oid, bytes] : hex) config += "pass ." + oid + " /bin/sh " + folder + "/pass.sh\n";
    }
    auto agent = std::make_unique<tovtest::SnmpAgent>(folder, config);
    // The library and the device-I/O server each read the agent's port from their own key, so both
    // have to be written. If the agent did not come up, the old ports stay and the caller finds
    // out through running() and Log().
    if (agent->running()) {
      SetDword(kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent->port()));
      SetDword(kDeviceIoServerKey, u"RemotePort", DWORD(agent->port()));
    }
    // The caller owns the device and must keep the pointer for as long as it should answer;
    // resetting it takes the device off the network.
    return agent;
  }
  // Stores raw bytes under the queue's cache key, in whatever registry type the caller names. The
  // const_cast is there because the spooler function takes a non-const pointer even though this is
  // a write.
  void Put(const char16_t* name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(SetPrinterDataExW(printer_, kBidiCacheKey, name, type, const_cast<BYTE*>(bytes.data()),
                                DWORD(bytes.size())),
              DWORD(ERROR_SUCCESS));
  }
  // The end pointer lies one past the terminator, so the terminator is stored too: u" " becomes 4
  // bytes, the space and the null.
  void PutText(const char16_t* name, const std::u16string& text) {
    Put(name, REG_SZ, std::vector<BYTE>(reinterpret_cast<const BYTE*>(text.c_str()),
                                        reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1)));
  }
  // A missing value, another type and a failed read all give 0xFFFFFFFF, so an expectation of 0
  // cannot be met by a value that was never written. A stored 0xFFFFFFFF could not be told apart
  // from a missing one.
  DWORD Dword(const char16_t* name, const char16_t* key = kBidiCacheKey) {
    DWORD value = 0xFFFFFFFF, type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, key, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return 0xFFFFFFFF;
    return value;
  }
  // Gives "(missing)" when the value is absent, is not REG_SZ or does not fit into 2048 bytes.
  // Otherwise the text is cut at the first null; if none was stored, find returns npos and the
  // whole text is kept.
  std::u16string Text(const char16_t* name) {
    BYTE buffer[2048];
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, kBidiCacheKey, name, &type, buffer, sizeof buffer, &needed) != ERROR_SUCCESS ||
        type != REG_SZ)
      return u"(missing)";
    std::u16string s(reinterpret_cast<const char16_t*>(buffer), needed / 2);
    return s.substr(0, s.find(u'\0'));
  }

  // Members are destroyed in reverse order, so the queue goes before the root it was installed in.
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
  int agents_ = 0;
};

// One device per case, from model name and version answers to the table chosen. The row count is
// what identifies the table. Version 1.0 is treated as 0.7: both give 286 rows and a recorded
// version of 7, while 0.5 and 0.6 share the table of 210 rows but keep their own version numbers.
TEST_F(CapabilityQuery, TheTableSelectedByFamilyAndContractVersion) {
  const std::string major = kE + ".4.1.1.41.0", minor = kE + ".4.1.1.42.0";
  // Level and version are compared only for cases with level 2. In the other cases the zeros are
  // not checked against the queue, and the row count alone decides.
  struct Case {
    const char* what;
    std::string model;
    std::string answers;
    size_t rows;
    int level, version;
  } cases[] = {
      {"Canon before the MFP family, any case", "Canon JX MFP S500", "", 216, 0, 0},
      {"MFP family keeps its contract unrecorded", "JX Color MFP S300", Override(major, "integer", "1"), 175, 0, 0},
      {"no version answered: level 0", "TOV Office 4500", "", 203, 0, 0},
      {"version 0.4", "TOV Office 4500", Override(major, "integer", "0") + Override(minor, "integer", "4"), 203, 0, 0},
      {"version 0.5", "TOV Office 4500", Override(major, "integer", "0") + Override(minor, "integer", "5"), 210, 2, 5},
      {"version 0.6", "TOV Office 4500", Override(major, "integer", "0") + Override(minor, "integer", "6"), 210, 2, 6},
      {"version 0.7", "TOV Office 4500", Override(major, "integer", "0") + Override(minor, "integer", "7"), 286, 2, 7},
      {"version 1.0", "TOV Office 4500", Override(major, "integer", "1") + Override(minor, "integer", "0"), 286, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto agent = StartDevice(c.model, c.answers);
    ASSERT_TRUE(agent->running()) << agent->Log();
    // The connection is made only after StartDevice has written this case's port; opened earlier,
    // it would go to the port of the case before.
    QPrint::CorvexBidiConnection connection{std::u16string(u"Office")};
    ASSERT_TRUE(connection.Reopen());
    // A new object for each case keeps anything learned about the previous device out of this
    // selection.
    CBIDI bidi(u"Office", printer_);
    BidiAttributeTableRows list;
    bidi.SelectAttributeTable(list, &connection);
    EXPECT_EQ(list.size(), c.rows);
    if (c.level == 2) {
      EXPECT_EQ(bidi.GetPrintContractLevel(printer_), 2);
      EXPECT_EQ(bidi.GetPrintContractVersion(printer_), c.version);
    }
    connection.Close();
  }
  // Without a connection: the master table, and the cache is left alone.
  PutText(u"MediaSize", u"kept");
  CBIDI bidi(u"Office", printer_);
  BidiAttributeTableRows list;
  // The 232 rows expected here match no case above (175, 203, 210, 216, 286), so the master table
  // cannot be mistaken for one that was chosen by family or version.
  bidi.SelectAttributeTable(list, nullptr);
  EXPECT_EQ(list.size(), 232u);
  EXPECT_EQ(Text(u"MediaSize"), u"kept");
}

// No version is answered, so the query goes by the names found in the cache. Each name is seeded
// with a single space, and the answer then replaces that space. A name that still holds its space
// was not asked or not answered.
TEST_F(CapabilityQuery, ADeviceWithoutContractIsAskedWhatTheCacheHolds) {
  auto agent = StartDevice("TOV Office 4500",
                           Override(kE + ".1.3.3.0", "octet_str", "\"SN-4711\"") +
                               Override("1.3.6.1.2.1.43.13.4.1.9.1.2", "octet_str", "\"longEdge duplex\"") +
                               Override("1.3.6.1.2.1.43.8.2.1.13.1.2", "octet_str", "\"Tray 2\"") +
                               Override(kE + ".4.1.8.1.3.0", "octet_str", "\"Plain\""),
                           {{kE + ".1.2.42.0", "01 15 59 45 53"}});
  // The hex answer ends in 59 45 53, the letters YES. The two bytes before them do not reach the
  // cached text, as the check of COLLATE-ORIGINALS-SUPPORT shows.
  ASSERT_TRUE(agent->running()) << agent->Log();
  PutText(u"SERIAL_NUMBER", u" ");
  PutText(u"prtMediaPathType2", u" ");
  PutText(u"prtInputName2", u" ");
  PutText(u"prtInputDescription2", u" ");
  PutText(u"COLLATE-ORIGINALS-SUPPORT", u" ");
  PutText(u"MEDIA-NAMES-ENABLED", u" ");
  PutText(u"FINISHER_NAME1", u" ");  // not asked of a device without a contract
  CBIDI bidi(u"Office", printer_);
  // With a null list the query builds its own requests; 1 means the device was asked. The
  // expectations below all read what this one call left in the cache.
  ASSERT_EQ(bidi.QueryCapabilities(nullptr), 1);
  EXPECT_EQ(Dword(u"SupportsJCT", u"PrinterDriverData\\JCTData"), 0u);
  EXPECT_EQ(Text(u"SERIAL_NUMBER"), u"SN-4711");
  // The device's text "longEdge duplex" is cached as a number. Dword gives 0xFFFFFFFF for any
  // other type, so this checks the conversion as well as the value.
  EXPECT_EQ(Dword(u"prtMediaPathType2"), 3u);
  EXPECT_EQ(Text(u"prtInputName2"), u"Tray 2");
  EXPECT_EQ(Text(u"prtInputDescription2"), u"Tray 2") << "the same OID, cached under its own name";
  EXPECT_EQ(Text(u"COLLATE-ORIGINALS-SUPPORT"), u"YES");
  // Read directly instead of through Text, which accepts REG_SZ only and would report this binary
  // value as missing.
  BYTE buffer[16];
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(printer_, kBidiCacheKey, u"MEDIA-NAMES-ENABLED", &type, buffer, sizeof buffer, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), needed), "Plain") << "media names stay bytes";
  EXPECT_EQ(Text(u"FINISHER_NAME1"), u" ");
  EXPECT_EQ(Text(u"MediaSize"), u" ") << "cleared before asking, nothing gathered";
}

// At version 7 several answers are merged into one cached value: sizes, types and encryption
// algorithms become lists separated by semicolons. These combined names need no seeding; only
// SERIAL_NUMBER and hrDiskStorageMedia2 are put into the cache first.
TEST_F(CapabilityQuery, AVersionSevenDeviceGivesItsCombinedValues) {
  const std::string major = kE + ".4.1.1.41.0", minor = kE + ".4.1.1.42.0";
  auto agent = StartDevice("TOV Office 9000",
                           Override(major, "integer", "0") + Override(minor, "integer", "7") +
                               Override(kE + ".4.1.15.1.2.0", "octet_str", "\"LETTER\"") +
                               Override(kE + ".4.1.15.1.3.0", "octet_str", "\"legal\"") +
                               Override(kE + ".4.1.8.3.7.1.0", "octet_str", "\"Plain\"") +
                               Override(kE + ".1.6.1.22.0", "octet_str", "\"aes128 aes256 RSAkey\"") +
                               Override(kE + ".1.6.1.15.0", "integer", "1") +
                               Override(kE + ".1.6.1.17.0", "integer", "4") +
                               Override(kE + ".1.6.1.16.0", "integer", "32") +
                               Override(kE + ".1.6.1.21.0", "integer", "1"),
                           {{kE + ".4.1.15.1.26.0", "FD E8 41 34"}, {kE + ".1.3.3.0", "02 4E 3A 04 41 04"}});
  ASSERT_TRUE(agent->running()) << agent->Log();
  PutText(u"SERIAL_NUMBER", u" ");
  PutText(u"hrDiskStorageMedia2", u" ");
  CBIDI bidi(u"Office", printer_);
  ASSERT_EQ(bidi.QueryCapabilities(nullptr), 1);
  EXPECT_EQ(bidi.GetPrintContractVersion(printer_), 7);
  // "LETTER" gives na_letter_8.5x11in, and the hex answer ending in 41 34, the letters A4, gives
  // iso_a4_210x297mm. The lower-case "legal" brings no na_legal entry into the list.
  EXPECT_EQ(Text(u"MediaSize"), u"na_letter_8.5x11in;iso_a4_210x297mm;custom");
  EXPECT_EQ(Text(u"MediaType"), u"plain;auto");
  // The device names aes128 first and the RSA key last; the cached list has them the other way
  // round and in the spelling of the cache.
  EXPECT_EQ(Text(u"SecurePrintEncryptionAlgorithms"), u"RSA_KEY;AES_256;AES_128");
  // The 4 and the 32 in the braces are the device's answers under .1.6.1.17.0 and .1.6.1.16.0.
  EXPECT_EQ(Text(u"SecurePrintKeyProviders"), u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32}");
  EXPECT_EQ(Dword(u"PC_ENCRYPTION_PASSWORD_TYPE"), 3u);
  EXPECT_EQ(Dword(u"hrDiskStorageMedia2"), 3u) << "an internal disk reported as 1 from version 6";
  // The bytes after 02 4E are read as little-endian pairs: 3A 04 is U+043A and 41 04 is U+0441.
  EXPECT_EQ(Text(u"SERIAL_NUMBER"), u"\u043A\u0441") << "UTF-16 after 02 4E";
  EXPECT_EQ(Text(u"PC_MediaSize2"), u"(missing)") << "a size answer is gathered, never cached raw";
  // The OID texts the request was built from are what the device answers.
  EXPECT_EQ(tovtest::RunShell("snmpget -m \"\" -v2c -c public -On 127.0.0.1:" + std::to_string(agent->port()) + " " +
                              kE + ".4.1.15.1.2.0 | grep -q '^." + kE + ".4.1.15.1.2.0 = STRING: \"LETTER\"'"),
            0);
}

// Neither name is seeded in the cache here, so the answers can only come from the nodes of the
// caller's list, each with its own name and OID.
TEST_F(CapabilityQuery, ACallersListIsAskedAsItStandsAndStaysTheCallers) {
  auto agent = StartDevice("TOV Office 4500", Override(kE + ".1.3.3.0", "octet_str", "\"SN-1\""));
  ASSERT_TRUE(agent->running()) << agent->Log();
  // The list starts as a null head and the append function fills it in through the pointer. The
  // order of the two calls matters, because list->next is expected to be MODEL_NAME below.
  BidiRequestNode* list = nullptr;
  ASSERT_TRUE(AppendBidiRequestNode(&list, u"SERIAL_NUMBER", u"1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0"));
  ASSERT_TRUE(AppendBidiRequestNode(&list, u"MODEL_NAME", u"1.3.6.1.2.1.25.3.2.1.3.1"));
  CBIDI bidi(u"Office", printer_);
  EXPECT_EQ(bidi.QueryCapabilities(&list), 1);
  // After the query the head and the second node must still be there and in order: the query reads
  // the list but neither takes it over nor frees it, so the test frees it itself.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::u16string(list->next->name), u"MODEL_NAME");
  EXPECT_EQ(Text(u"SERIAL_NUMBER"), u"SN-1");
  EXPECT_EQ(Text(u"MODEL_NAME"), u"TOV Office 4500");
  FreeBidiRequestList(&list);
  // No device: nothing is asked and nothing written.
  agent.reset();
  PutText(u"SERIAL_NUMBER", u"before");
  // A new object makes sure the answer 0 comes from the absent device and not from a state left by
  // the first query. The text "before" also shows that the cache is not cleared when nobody
  // answers.
  CBIDI again(u"Office", printer_);
  EXPECT_EQ(again.QueryCapabilities(nullptr), 0);
  EXPECT_EQ(Text(u"SERIAL_NUMBER"), u"before");
}

}  // namespace

namespace {

// The three results are 2 for a port leading to a device on the network, 1 for a local port and 0
// when the service is not there to ask.
TEST_F(CapabilityQuery, ThePortConnectionServiceDecidesWhetherToAsk) {
  CBIDI network(u"Office", printer_);
  EXPECT_EQ(network.CheckPortConnection(), 2) << "a TCP/IP port leads to a device";
  // A second queue beside the fixture's, with the same driver but on LPT1:, so the port is what
  // makes the result differ.
  tovtest::TestQueue local;
  ASSERT_TRUE(local.Install(tovtest::QueueSetup().AlreadyInstalled().Driver(u"TOV Test Driver").Queue(u"Local")
                                .Port(u"LPT1:")));
  CBIDI parallel(u"Local", local.printer());
  EXPECT_EQ(parallel.CheckPortConnection(), 1);
  // Without the service nobody can tell.
  HKEY classes = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID", 0, KEY_ALL_ACCESS, &classes), ERROR_SUCCESS);
  RegDeleteTreeW(classes, u"{5A5AA0AA-1DEB-4683-96B0-B43301E83971}");
  RegCloseKey(classes);
  // Asked through a new object on the same queue that gave 2 above, so the 0 can be put down to
  // the removed class.
  CBIDI unknown(u"Office", printer_);
  EXPECT_EQ(unknown.CheckPortConnection(), 0);
}

}  // namespace

namespace {

TEST_F(CapabilityQuery, ADataMapDeviceIsAskedByTheNamesOfItsMap) {
  // The device answers its model over IPP: the queue gets the data-map
  // connection, which asks by the names of the queue's data-map file.
  tovtest::IppPrinter ipp(root_.path() + "/ipp", "ATTR text printer-make-and-model \"Kestrin Pro 9000\"\n");
  ASSERT_TRUE(ipp.running()) << ipp.Log();
  // Replaces the closed port from SetUp; without this the model would not be read over IPP and the
  // queue would not take the data-map path.
  SetDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(ipp.port()));
  auto agent = StartDevice("Kestrin Pro 9000", Override("1.3.6.1.4.1.236.11.5.1.1.1.26.0", "octet_str",
                                                        "\"Kestrin Pro 9000\""));
  ASSERT_TRUE(agent->running()) << agent->Log();
  PutText(u"SERIAL_NUMBER", u" ");
  CBIDI bidi(u"Office", printer_);
  // Without a data-map file nothing is asked, whatever the cache holds.
  EXPECT_EQ(bidi.QueryCapabilities(nullptr), 0);
  // The support value is written even though the query asked nothing and returned 0. It is 2 here,
  // against 0 for the device without a contract.
  EXPECT_EQ(Dword(u"SupportsJCT", u"PrinterDriverData\\JCTData"), 2u);
  EXPECT_EQ(Text(u"SERIAL_NUMBER"), u" ");
  EXPECT_EQ(Text(u"MediaSize"), u"(missing)") << "no print-contract clearing on this path";

  // With its data map the device is asked by the names of the map's items.
  CreateDirectoryW(u"C:\\maps", nullptr);
  // The queue stores the Windows form of the path, while the file itself is written to the host
  // path that MapWindowsPath gives for it. The stream is a temporary, so the file is closed and
  // complete at the end of that statement.
  const std::u16string map = u"C:\\maps\\kestrin.xml";
  std::ofstream(*platform::MapWindowsPath(map))
      << "<?xml version=\"1.0\"?>\n<DataMaps><OIDDataMap>"
         "<StaticDataItem Name=\"Protocol\">OID</StaticDataItem>"
         "<DataItem Prefix=\"cfg\" Name=\"MODEL_NAME\" OID=\"1.3.6.1.2.1.25.3.2.1.3.1\"/>"
         "<DataItem Prefix=\"cfg\" Name=\"prtInputName2\" OID=\"1.3.6.1.2.1.43.8.2.1.13.1.2\"/>"
         "</OIDDataMap></DataMaps>\n";
  // The path is the queue's own printer data, not an entry under the cache key. The size is in
  // bytes and includes the terminator.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<char16_t*>(u"JXKestrinDataMapFile"), REG_SZ,
                            reinterpret_cast<BYTE*>(const_cast<char16_t*>(map.c_str())), DWORD((map.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  CBIDI mapped(u"Office", printer_);
  EXPECT_EQ(mapped.QueryCapabilities(nullptr), 1);
  // MODEL_NAME was never put into the cache, so it was asked because the map names it.
  // prtInputName2 is mapped too but has no configured answer, and the query still returns 1.
  EXPECT_EQ(Text(u"MODEL_NAME"), u"Kestrin Pro 9000");
  EXPECT_EQ(Text(u"SERIAL_NUMBER"), u" ") << "not in the map: not asked";
}

}  // namespace

namespace {

TEST_F(CapabilityQuery, ACustomQualityModeIsNamedInTheUsersLanguage) {
  // A contract-7 device names its custom mode 2 by string 42; its IPP side
  // serves the strings of that mode.
  const std::string strings = root_.path() + "/en.strings";
  std::ofstream(strings) << "\"jx-print-quality-supported.com.jx.display-string.42\" = \"Fine Art\";\n"
                            "\"jx-print-quality-supported.com.jx.display-string.42._tooltip\" = \"Pigment ink\";\n";
  // The attribute text is empty, unlike in the data-map test, so no model name is given over IPP
  // and the queue stays on the contract path.
  tovtest::IppPrinter ipp(root_.path() + "/ipp", "", {"-S", strings});
  ASSERT_TRUE(ipp.running()) << ipp.Log();
  SetDword(kUdmLibrarySettingsKey, u"IppPort", DWORD(ipp.port()));
  const std::string major = kE + ".4.1.1.41.0", minor = kE + ".4.1.1.42.0";
  auto agent = StartDevice("TOV Office 9000", Override(major, "integer", "0") + Override(minor, "integer", "7") +
                                                  Override(kE + ".3.3.1.46.7.3.0", "integer", "42"));
  ASSERT_TRUE(agent->running()) << agent->Log();
  CBIDI bidi(u"Office", printer_);
  ASSERT_EQ(bidi.QueryCapabilities(nullptr), 1);
  // The number itself is cached as well as the texts found through it, so a wrong text can be
  // traced to either the SNMP or the IPP half.
  EXPECT_EQ(Dword(u"PQ_CUSTOM2_DISPLAY_TAG"), 42u);
  EXPECT_EQ(Text(u"PQ_CUSTOM_IPP_STRINGS_REQ_LOCALE"), u"en");
  EXPECT_EQ(Text(u"PQ_CUSTOM2_DISPLAY_TAG_STR"), u"Fine Art");
  EXPECT_EQ(Text(u"PQ_CUSTOM2_IMAGING_TECH_STR"), u"Pigment ink");
  EXPECT_EQ(Text(u"PQ_CUSTOM1_DISPLAY_TAG_STR"), u"(missing)") << "mode 1 names no string";
}

}  // namespace

}  // namespace capability_query_test
