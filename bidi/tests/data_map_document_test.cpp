#include "bidi/data_map_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DataMapDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(u"C:\\Windows", nullptr);
    CreateDirectoryW(u"C:\\Windows\\Temp", nullptr);
  }
  // Runs the generator for OIDs into a file that exists empty, as the client
  // hands it over; returns the HRESULT and the file's bytes.
  HRESULT Generate(const std::vector<const char*>& oids, std::string& bytes) {
    std::vector<BidiQueryItem> items;
    for (const char* oid : oids) items.emplace_back(oid, u"x");
    HANDLE f = CreateFileW(path_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    HRESULT hr = GenerateIppDataMapFile(path_, items.data(), static_cast<int>(items.size()));
    bytes = ReadAll(Native());
    return hr;
  }
  std::string Native() const { return platform::MapWindowsPath(path_).value_or(""); }

  tovtest::TempRoot root_;
  const char16_t* path_ = u"C:\\Windows\\Temp\\pwf1A2B.xml";
};

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<DataMaps xsi:noNamespaceSchemaLocation=\"..\\..\\..\\src\\DataModel\\DataMap.xsd\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<IPPDataMap>\n<StaticDataItem Name=\"Protocol\">IPP</StaticDataItem>\n";
constexpr const char* kTail = "</IPPDataMap>\n</DataMaps>\n";
constexpr const char* kCommon =
    " Command=\"Get-Printer-Attributes\" JobURI=\"NULL\" Transient=\"false\" LifeSpan=\"300\"";

TEST_F(DataMapDocument, ModelPclXlAndStatusGiveThreeItemsInOrderWithTheTwoConversions) {
  std::string bytes;
  ASSERT_EQ(Generate({"1.3.6.1.2.1.25.3.2.1.3.1", "1.3.6.1.2.1.43.15.1.1.5.1", "1.3.6.1.2.1.25.3.5.1.1.1"}, bytes),
            S_OK);
  std::string expected = std::string(kHead) +
                         "<DataItem Name=\"MODEL_NAME\" AttributeID=\"printer-make-and-model\"" + kCommon + "/>\n" +
                         "<DataItem Name=\"PCLXL-VERSION\" AttributeID=\"pclxl-version\"" + kCommon + ">\n" +
                         "<Conversion Value=\"Version 3.0\" Contains=\"3.0\"/>\n"
                         "<Conversion Value=\"Version 3.0\" Contains=\"default\"/>\n"
                         "</DataItem>\n" +
                         "<DataItem Name=\"hrPrinterStatus\" AttributeID=\"printer-state\"" + kCommon + "/>\n" + kTail;
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + Native() + "'"), 0);
}

TEST_F(DataMapDocument, EachOidMapsByTheTableOrAddsNothing) {
  struct Case {
    const char* oid;
    const char* name;  // null: no data item
    const char* attribute;
  } cases[] = {
      {"1.3.6.1.2.1.43.11.1.1.4.1.2", "supply-colors", "marker-colors"},
      {"1.3.6.1.2.1.43.11.1.1.4.1.4", nullptr, nullptr},
      {"1.3.6.1.2.1.43.11.1.1.6.1", "prtMarkerSuppliesDesc", "marker-names"},
      {"1.3.6.1.2.1.43.11.1.1.5.1.3", "prtMarkerSuppliesLevel", "marker-levels"},
      {"1.4.1.10.5.1.3.1", "prtMarkerSuppliesLowLevel", "marker-low-levels"},
      {"1.3.6.1.2.1.43.11.1.1.8.1.1", "prtMarkerSuppliesMaxCapacity", "marker-high-levels"},
      {"1.3.6.1.2.1.43.16.5.1.2.1.0", "ControlText1", "printer-state-reasons"},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.12.2.0", "PunchRegion", "printer-state-reasons"},
      {"1.3.6.1.2.1.43.15.1.1.3.1.1", "PS-VERSION", "ps-version"},
      {"1.3.6.1.2.1.25.3.2.1.3", nullptr, nullptr},    // shorter than the row
      {"1.3.6.1.2.1.25.3.2.1.3.1.0", nullptr, nullptr},  // longer than the row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oid);
    const udm_datamap::IppAttributeRow* row = udm_datamap::FindIppAttribute(c.oid);
    if (!c.name) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(platform::ToUtf8(row->name), c.name);
    EXPECT_EQ(platform::ToUtf8(row->attributeId), c.attribute);
    EXPECT_TRUE(row->countsAsFound);
  }
}

TEST_F(DataMapDocument, PsVersionCarriesItsConversionsAndTwinItemsAreBothWritten) {
  std::string bytes;
  ASSERT_EQ(Generate({"1.3.6.1.2.1.43.15.1.1.3.1", "9.9.9", "1.3.6.1.2.1.43.15.1.1.3.1"}, bytes), S_OK);
  std::string item = std::string("<DataItem Name=\"PS-VERSION\" AttributeID=\"ps-version\"") + kCommon + ">\n" +
                     "<Conversion Value=\"Version 3010.107\" Contains=\"3010.107\"/>\n"
                     "<Conversion Value=\"Version 3010.107\" Contains=\"default\"/>\n</DataItem>\n";
  EXPECT_EQ(bytes, std::string(kHead) + item + item + kTail);
}

// Rows that do not count as found are written along with a found one, but on
// their own they make no map: nothing is saved and the generation fails.
TEST_F(DataMapDocument, OnlyRowsThatDoNotCountGiveFailureAndLeaveTheFileEmpty) {
  std::string bytes;
  const std::vector<std::vector<const char*>> failing = {
      {"1.3.6.1.2.1.43.13.4.1.4.1.1"},
      {"1.3.6.1.2.1.43.12.1.1.2.1.1", "1.3.6.1.4.1.11.2.3.9.4.2.1.3.3.1.49.0",
       "1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.1.0"},
      {"1.2.3", ""},
  };
  for (const auto& oids : failing) {
    EXPECT_EQ(Generate(oids, bytes), E_FAIL);
    EXPECT_EQ(bytes, "");
  }
  ASSERT_EQ(Generate({"1.3.6.1.2.1.43.13.4.1.4.1.1", "1.3.6.1.2.1.25.3.2.1.3.1"}, bytes), S_OK);
  EXPECT_EQ(bytes, std::string(kHead) + "<DataItem Name=\"prtMediaPathMaxSpeed\" AttributeID=\"pages-per-minute\"" +
                       kCommon + "/>\n<DataItem Name=\"MODEL_NAME\" AttributeID=\"printer-make-and-model\"" + kCommon +
                       "/>\n" + kTail);
  EXPECT_EQ(GenerateIppDataMapFile(path_, nullptr, 1), E_FAIL);
  BidiQueryItem one("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  EXPECT_EQ(GenerateIppDataMapFile(path_, &one, 0), E_FAIL);
}

TEST_F(DataMapDocument, SingleRequestMapsAreTheExactTextsAndWellFormed) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><DataMaps xsi:noNamespaceSchemaLocation=\"......srcDataModelDataMap.xsd\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
  const std::string oidStart = "<OIDDataMap><StaticDataItem Name=\"Protocol\">OID</StaticDataItem>";
  const std::string wsStart = "<XMLDataMap Protocol=\"WS\"><StaticDataItem Name=\"Protocol\">WS</StaticDataItem>";
  const std::string uri = "urn:jx:imaging:con:service:device:DeviceService";
  struct Case {
    const char16_t* text;
    std::string expected;
  } cases[] = {
      {udm_datamap::kKestrinMakeAndModel,
       head + oidStart +
           "<DataItem Prefix=\"cfg\" Name=\"MakeAndModel\" OID=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\"/></OIDDataMap></DataMaps>"},
      {udm_datamap::kStandardMakeAndModel,
       head + oidStart +
           "<DataItem Prefix=\"cfg\" Name=\"MakeAndModel\" OID=\"1.3.6.1.2.1.25.3.2.1.3.1\"/></OIDDataMap></DataMaps>"},
      {udm_datamap::kNetworkDeviceStatus,
       head + oidStart +
           "<DataItem Prefix=\"cfg\" Name=\"hrDeviceStatus\" OID=\"1.3.6.1.2.1.25.3.5.1.1.1\"/></OIDDataMap></DataMaps>"},
      {udm_datamap::kWsdDeviceStatus,
       head + wsStart + "<DataItem Prefix=\"cfg\" Name=\"hrDeviceStatus\" URI=\"" + uri +
           "\" XPath=\"//wprt:PrinterPrimaryStateReason\"></DataItem></XMLDataMap></DataMaps>"},
      {udm_datamap::kWsPrintV20Support,
       head + wsStart + "<DataItem Prefix=\"PrinterDescription\" Name=\"WSPrintV20\" URI=\"" + uri +
           "\" XPath=\"//wprt20:SupportsWSPrintV20\"></DataItem></XMLDataMap></DataMaps>"},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string text = platform::ToUtf8(c.text);
    EXPECT_EQ(text, c.expected);
    std::string file = root_.path() + "/single" + std::to_string(n++) + ".xml";
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + file + "'"), 0) << text;
  }
}

}  // namespace
