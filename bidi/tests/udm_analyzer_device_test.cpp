// The capability items of the bidi auto-configuration answered end to end: a
// UDM connection runs the queue's IPP data map against a real IPP printer
// (Debian's ippeveprinter on the loopback address) and the result analyzer
// turns its answers into printer-MIB, "PC_" and "PQ_" items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bidi/udm_client.h"
#include "bidi/udm_connection.h"
#include "bidi/udm_result_analyzer.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "ipp_printer.h"
#include "win32/windows.h"

namespace {

// Attribute file for the test printer. The values are chosen to make order and gaps visible: Tray
// 2 is listed before Tray 1, the paper sizes do not follow the "PC_MediaSize" numbers, only the
// second output bin has a mode and a fold unit, and the second print quality has no pq-mode. A
// change here needs the matching change in the expected table.
constexpr const char* kDevice =
    "ATTR text printer-make-and-model \"Test Laser 500\"\n"
    "ATTR keyword sides-supported one-sided,two-sided-long-edge\n"
    "ATTR keyword print-color-mode-supported monochrome,color\n"
    "ATTR integer pages-per-minute 42\n"
    "ATTR keyword media-supported iso_a4_210x297mm,na_letter_8.5x11in,jis_b5_182x257mm\n"
    "ATTR keyword media-type-supported stationery,cardstock,stationery-heavyweight\n"
    "ATTR enum finishings-supported 3,20,21,33,93\n"
    "ATTR octetString printer-input-tray "
    "\"type=sheetFeedAutoRemovableTray;mediafeed=0;mediaxfeed=0;maxcapacity=250;level=-2;status=0;name=Tray 2;\","
    "\"type=sheetFeedManual;maxcapacity=100;name=Tray 1\"\n"
    "ATTR collection jx-output-bins {MEMBER integer name 1 MEMBER integer page-delivery 2},"
    "{MEMBER integer name 3 MEMBER integer page-delivery 5 MEMBER integer mode 1 MEMBER integer physical-fold-unit 1}\n"
    "ATTR collection jx-print-quality-supported {MEMBER integer type 4 MEMBER integer optimal-resolution 600 "
    "MEMBER integer pq-mode 2},{MEMBER integer type 5 MEMBER integer optimal-resolution 1200}\n";

// The device's data map: the answers under the names the analyzer reads.
constexpr const char* kDataMap =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<DataMaps><IPPDataMap>"
    "<StaticDataItem Name=\"Protocol\">IPP</StaticDataItem>"
    "<DataItem Name=\"MODEL_NAME\" AttributeID=\"printer-make-and-model\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"prtMediaPathType2\" AttributeID=\"sides-supported\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"prtMarkerColorantMarkerIndex1\" AttributeID=\"print-color-mode-supported\" "
    "Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"prtMediaPathMaxSpeed\" AttributeID=\"pages-per-minute\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"prtInputName1\" AttributeID=\"printer-input-tray\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"PC_MediaSize\" AttributeID=\"media-supported\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"PC_MediaType\" AttributeID=\"media-type-supported\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"FinishingSupported\" AttributeID=\"finishings-supported\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"OutputBin\" AttributeID=\"jx-output-bins\" Command=\"Get-Printer-Attributes\"/>"
    "<DataItem Name=\"PrintQuality\" AttributeID=\"jx-print-quality-supported\" Command=\"Get-Printer-Attributes\"/>"
    "</IPPDataMap></DataMaps>\n";

// Adds to the queue fixture the library settings and the data map that the connection needs. The
// printer itself is started in the test, because its port must be known before the last setting
// can be written.
class UdmAnalyzerDevice : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Driver(u"TOV Test Driver").Gpd(u"tov.gpd").NotOpened();
  }
  void SetUp() override {
    // No agent on the SNMP port: requests over SNMP fail fast.
    SetDword(u"SnmpPort", static_cast<DWORD>(tovtest::SnmpAgent::FreeUdpPort()));
    SetDword(u"MaxTimeoutMs", 400);
    tovtest::QueueTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function. Without this check the
    // code below would open a queue that was not set up.
    if (HasFatalFailure()) return;
    // The queue names its device's data map.
    CreateDirectoryW(u"C:\\maps", nullptr);
    // Not const, because SetPrinterDataW takes a writable byte pointer and data() gives one only
    // for a non-const string.
    std::u16string path = u"C:\\maps\\device.xml";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before anything can read the map.
    std::ofstream(*platform::MapWindowsPath(path)) << kDataMap;
    HANDLE h = queue_.Open();
    ASSERT_TRUE(h);
    // The printer data names the map by its Windows path, while the line above wrote the file
    // through the mapped host path. The byte count includes the terminating null.
    SetPrinterDataW(h, const_cast<char16_t*>(u"JXUDMDataMapFile"), REG_SZ, reinterpret_cast<LPBYTE>(path.data()),
                    DWORD((path.size() + 1) * 2));
    ClosePrinter(h);
  }
  // RegCreateKeyExW opens the key if it exists, so repeated calls add their values to the same
  // settings key: the SNMP port and the timeout in SetUp, the IPP port later in the test.
  static void SetDword(const char16_t* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
};

// Gives value and type in one text, so an integer 3 ("i:3") never equals a string "3" ("s:3"). The
// status is tested first, so leftovers in an unanswered item are not shown, and an answer of
// another type becomes "?" and fails the comparison.
std::string Show(const BidiQueryItem& item) {
  if (item.value.status != kBidiAnswered) return "-";
  if (item.value.type == kBidiInteger) return "i:" + std::to_string(item.value.integer);
  if (item.value.type == kBidiString) return "s:" + item.value.text;
  return "?";
}

TEST_F(UdmAnalyzerDevice, CapabilityItemsComeFromTheDevicesIppAnswers) {
  // Held by pointer so that the test can stop the printer halfway with reset() and go on without a
  // device.
  auto printer = std::make_unique<tovtest::IppPrinter>(root_.path() + "/ipp", kDevice);
  ASSERT_TRUE(printer->running()) << printer->Log();
  // The port is known only once the printer runs, and it has to be in the settings before the
  // connection is opened.
  SetDword(u"IppPort", static_cast<DWORD>(printer->port()));
  QPrint::UDMConnection connection(platform::FromUtf8(printer->uri()).c_str(), u"Office", 0);
  ASSERT_TRUE(connection.Open(nullptr, nullptr, 0, 0));

  // The speed is 42 pages per minute * 60 = 2520. A4 comes first in the device's list but lands in
  // PC_MediaSize13, so those numbers are fixed places, not list positions. Tray 1 takes row 1
  // though it is listed second. The bin named 1 yields no item, so the bin named 3 becomes
  // PC_OUTBIN1 and PC_OUTBIN2 stays unanswered. Quality type 4 with 600 gives PQ_NORMAL_RESOLUTION
  // 3, and type 5 with 1200 gives PQ_BEST_RESOLUTION 4.
  const struct {
    const char* oid;
    const char16_t* name;
    std::string shown;
  } expected[] = {
      {"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME", "s:Test Laser 500"},
      {"1.3.6.1.2.1.43.13.4.1.9.1", u"prtMediaPathType2", "i:3"},
      {"1.3.6.1.2.1.43.12.1.1.2.1", u"prtMarkerColorantMarkerIndex1", "i:1"},
      {"1.3.6.1.2.1.43.13.4.1.4.1", u"prtMediaPathMaxSpeed", "i:2520"},
      {"1.3.6.1.2.1.43.8.2.1.13.1.1", u"prtInputName1", "s:Tray 1"},
      {"1.3.6.1.2.1.43.8.2.1.13.1.2", u"prtInputName2", "s:Tray 2"},
      {"1.3.6.1.2.1.43.8.2.1.9.1.2", u"prtInputMaxCapacity2", "i:250"},
      {"1.3.6.1.2.1.43.8.2.1.2.1.2", u"prtInputType2", "i:3"},
      {"1.3.6.1.2.1.43.8.2.1.2.1.1", u"prtInputType1", "i:5"},
      {"1", u"PC_MediaSize1", "s:LETTER"},
      {"1", u"PC_MediaSize13", "s:A4"},
      {"1", u"PC_MediaSize21", "s:JIS B5"},
      {"1", u"PC_MediaSize2", "-"},
      {"1", u"PC_MediaType2", "s:Plain"},
      {"1", u"PC_MediaType24", "s:Card Stock"},
      {"1", u"PC_MediaType22", "s:Heavy"},
      {"1", u"PC_MediaType51", "-"},
      {"1", u"PC_OUTBIN1", "i:3"},
      {"1", u"PC_OUTBIN1_ORIENTATION", "i:5"},
      {"1", u"PC_OUTBIN1_OPMODE", "i:1"},
      {"1", u"PC_OUTBIN1_FOLDSUPPORTED", "i:2"},
      {"1", u"PC_OUTBIN2", "-"},
      {"1", u"PC_ONE_STAPLE_LEFT", "i:2"},
      {"1", u"PC_THREE_STAPLE_TOP", "i:2"},
      {"1", u"PC_VFold_MaxSheets", "i:-1"},
      {"1", u"PC_ONE_STAPLE_RIGHT", "-"},
      {"1", u"PQ_NORMAL_RESOLUTION", "i:3"},
      {"1", u"PQ_NORMAL_PQMODE", "i:2"},
      {"1", u"PQ_BEST_RESOLUTION", "i:4"},
      {"1", u"PQ_BEST_PQMODE", "-"},
  };
  std::vector<BidiQueryItem> items;
  // Items keep the order of the table, which is what lets the check below pair them by index. Many
  // rows share the OID "1", so only the name tells them apart.
  for (const auto& e : expected) items.emplace_back(e.oid, e.name);
  EXPECT_TRUE(connection.GetValues(items.data(), static_cast<int>(items.size())));
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(Show(items[i]), expected[i].shown) << platform::ToUtf8(expected[i].name);

  // The kept answers now hold the core names: a second request is answered
  // from them, the same way, even with the device gone.
  printer.reset();
  // An ASSERT, because without the kept answers the next request would go to the stopped printer
  // and fail for a reason this test is not about.
  ASSERT_TRUE(connection.Client()->Analyzer()->HasCachedAnswers(items.data(), static_cast<int>(items.size())));
  // New items are needed: the first ones already hold their answers and would compare equal even
  // if the second request did nothing.
  std::vector<BidiQueryItem> again;
  for (const auto& e : expected) again.emplace_back(e.oid, e.name);
  EXPECT_TRUE(connection.GetValues(again.data(), static_cast<int>(again.size())));
  for (size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(Show(again[i]), expected[i].shown) << platform::ToUtf8(expected[i].name);
}

}  // namespace
