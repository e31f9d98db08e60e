// Managed printer lists into grouped print paths: the list formats, nested
// and fleet lists, colour overrides, job delivery addresses, the nesting
// bound and lists that lead back to themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "hub/cached_file_reader.h"
#include "hub/hub_constants.h"
#include "hub/printer_list.h"
#include "hub/resource_loader.h"
#include "platform/paths.h"
#include "test_root.h"
#include "web_server_fixture.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace printer_list_test {

constexpr const char16_t* kSettings = u"Software\\Morvane-Tessaly\\JX Print Settings";

void PutList(const std::u16string& windowsPath, const std::string& text) {
  std::string path = platform::MapWindowsPath(windowsPath).value_or("");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Fixture(const std::string& name) {
  std::ifstream in(tovtest::DataFile("policy/lists/" + name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// "group | display | address" lines of every print path, newest group first.
std::vector<std::string> Lines(QPrint::ManagedListParser& parser) {
  std::vector<std::string> lines;
  std::u16string name;
  for (DWORD i = 0; QPrint::ManagedListParser::Group* g = parser.GetGroup(i, name); ++i)
    for (const auto& path : g->paths)
      lines.push_back(Utf8(name) + " | " + Utf8(path->GetStringAttribute(u"PrinterName")) + " | " +
                      Utf8(path->GetStringAttribute(u"Address")));
  return lines;
}

DWORD ColorValue(const std::u16string& key, const std::u16string& name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 99;
  DWORD v = 98, type = 0, size = 4;
  if (RegQueryValueExW(k, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size) != ERROR_SUCCESS) v = 98;
  RegCloseKey(k);
  return v;
}

TEST(PrinterListFixtures, AreWellFormed) {
  for (const char* name : {"office.xml", "fleet.xml"})
    EXPECT_EQ(tovtest::RunShell("xmllint --noout --nonet '" + tovtest::DataFile(std::string("policy/lists/") + name) +
                                "'"),
              0)
        << name;
}

class PrinterLists : public ::testing::Test {
 protected:
  void SetUp() override {
    PutList(u"C:\\Lists\\office.xml", Fixture("office.xml"));
    PutList(u"C:\\Lists\\fleet.xml", Fixture("fleet.xml"));
  }
  tovtest::TempRoot root_;
};

TEST_F(PrinterLists, NestedAndFleetListsBecomeGroupedPrintPaths) {
  // The list is registered under MPL by its name: its colour overrides go to MPL\COLOR.
  HKEY mpl = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, (std::u16string(kSettings) + u"\\MPL").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &mpl, nullptr);
  const std::u16string source = u"C:\\%LISTDIR%\\office.xml";
  RegSetValueExW(mpl, u"Site list", 0, REG_SZ, reinterpret_cast<const BYTE*>(source.c_str()),
                 DWORD((source.size() + 1) * 2));
  HKEY color = nullptr;
  RegCreateKeyExW(mpl, u"COLOR", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &color, nullptr);
  DWORD zero = 0;
  // A long name beside it does not hide the overrides after it.
  const std::u16string longName(600, u'A');
  RegSetValueExW(color, longName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegSetValueExW(color, u"Lobby", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
  RegCloseKey(color);
  RegCloseKey(mpl);
  SetEnvironmentVariableW(u"LISTDIR", u"Lists");

  QPrint::ManagedListParser parser;
  parser.SetSourceName(u"Site list");
  std::vector<std::string> seen;
  DWORD added = 0;
  EXPECT_EQ(parser.ParseList(source, &added,
                             [&](QPrint::PrinterEntry& e, const QPrint::PrinterFlags&) {
                               seen.push_back(Utf8(e.groupName) + "/" + Utf8(e.printerName));
                             },
                             0),
            0u);
  SetEnvironmentVariableW(u"LISTDIR", nullptr);
  const std::u16string fallback = QPrint::ResourceLoader(u"tovhubres.dll").LoadString(88);
  const std::string def = Utf8(fallback);
  // The refused model is not reported; the list naming itself and the nested
  // location with a variable (never expanded for a list's own reference) add nothing.
  EXPECT_EQ(Lines(parser), (std::vector<std::string>{
                               def + " | Lobby | 10.1.1.2",
                               def + " | JX Corrano 9 (prn-7 ) | 10.2.0.7",
                               "Floor 2 | Hall-2 Colour | ^_//_^hall2.example.test",
                               "Floor 2 | JX Corrano 9 (001122334455 ) | 10.2.0.5",
                           }));
  EXPECT_EQ(seen, (std::vector<std::string>{"Floor 2/Hall-2 Colour", def + "/Lobby",
                                            "Floor 2/JX Corrano 9 (001122334455 )", def + "/JX Corrano 9 (prn-7 )"}));
  EXPECT_EQ(added, 2u);
  EXPECT_EQ(parser.groupCount(), 2u);

  std::u16string name;
  QPrint::ManagedListParser::Group* floor = parser.FindList(u"Floor 2");
  ASSERT_NE(floor, nullptr);
  const QPrint::PrintPath& hall = *floor->paths[0];
  struct Numeric {
    const char16_t* name;
    DWORD value;
  } numbers[] = {{u"QuesDisableDuplex", 1}, {u"QuesDisableJobRetention", 0}, {u"QuesIsColorDevice", 0},
                 {u"JobDelivery", 1},       {u"ValidateDevice", 1}};
  for (const Numeric& n : numbers) EXPECT_EQ(hall.GetNumericAttribute(n.name), n.value) << Utf8(n.name);
  EXPECT_EQ(hall.GetStringAttribute(u"Location"), u"Room 2.14");
  EXPECT_EQ(hall.GetStringAttribute(u"mplJobDeliveryURL"), u"https://deliver.example.test/in");
  EXPECT_EQ(hall.GetStringAttribute(u"mplJobDeliveryModule"), u"");  // a module with a path is dropped
  EXPECT_EQ(hall.GetStringAttribute(u"mplJobAccountingModule"), u"acct.dll");
  // Modules without a usable name (none, or one with a path) are left out with
  // their order; the ones kept are numbered on without a gap.
  EXPECT_EQ(hall.GetStringAttribute(u"mplJobProcessingModuleName0"), u"stamp.dll");
  EXPECT_EQ(hall.GetStringAttribute(u"mplJobProcessingModuleOrder0"), u"7");
  for (const char16_t* gone : {u"mplJobProcessingModuleName1", u"mplJobProcessingModuleOrder1",
                               u"mplJobProcessingModuleName2", u"mplJobProcessingModuleOrder2"})
    EXPECT_EQ(hall.GetStringAttribute(gone), u"") << Utf8(gone);
  EXPECT_EQ(hall.GetStringAttribute(u"QuesSNMPCommunityName"), u"hall2-secret");
  EXPECT_EQ(hall.GetStringAttribute(u"ManagedGroupXMLAdded"), u"Floor 2");
  EXPECT_EQ(hall.device.modelName, "JX Corrano 4200");
  // The fleet device without a duplexer; the other with one.
  EXPECT_EQ(floor->paths[1]->GetNumericAttribute(u"QuesDisableDuplex"), 1u);
  QPrint::ManagedListParser::Group* fallbackGroup = parser.FindDefaultGroup(name);
  ASSERT_NE(fallbackGroup, nullptr);
  const QPrint::PrintPath& lobby = *fallbackGroup->paths[0];
  EXPECT_EQ(lobby.GetStringAttribute(u"Location"), u"");  // nothing of the refused printer
  EXPECT_EQ(lobby.GetStringAttribute(u"mplJobDeliveryURL"), u"");
  EXPECT_EQ(lobby.GetNumericAttribute(u"JobDelivery"), DWORD(-1));
  EXPECT_EQ(fallbackGroup->paths[1]->GetNumericAttribute(u"QuesDisableDuplex"), 0u);

  // Each destination is made by the service of its address, so a port can
  // be found for it: its discovery class, its device address and the
  // configurators that identify it.
  const GUID& tcpip = hub::kHubComponents[2].classId;
  const GUID& delivery = hub::kHubComponents[0].classId;
  EXPECT_TRUE(IsEqualGUID(lobby.discovery, tcpip));
  EXPECT_EQ(lobby.GetStringAttribute(u"IPAddress"), u"10.1.1.2");
  EXPECT_FALSE(lobby.configurators.empty());
  EXPECT_TRUE(IsEqualGUID(floor->paths[1]->discovery, tcpip));
  EXPECT_EQ(floor->paths[1]->GetStringAttribute(u"IPAddress"), u"10.2.0.5");
  EXPECT_TRUE(IsEqualGUID(hall.discovery, delivery));

  // Colour: off for Hall-2 in MPL\COLOR, Lobby's earlier override removed.
  EXPECT_EQ(ColorValue(std::u16string(kSettings) + u"\\MPL\\COLOR", u"Hall-2 Colour"), 0u);
  EXPECT_EQ(ColorValue(std::u16string(kSettings) + u"\\MPL\\COLOR", u"Lobby"), 98u);
  EXPECT_EQ(ColorValue(std::u16string(kSettings) + u"\\CustMPL\\COLOR", u"Hall-2 Colour"), 99u);
}

TEST_F(PrinterLists, AFleetSourceAndNestingBounds) {
  {
    QPrint::ManagedListParser parser;
    parser.SetSourceName(u"Fleet export");
    DWORD added = 0;
    EXPECT_EQ(parser.ParseList(u"QRL:C:\\Lists\\fleet.xml", &added, nullptr, 0), 0u);
    EXPECT_EQ(Lines(parser), (std::vector<std::string>{"Fleet export | JX Corrano 9 (prn-7 ) | 10.2.0.7",
                                                       "Floor 2 | JX Corrano 9 (001122334455 ) | 10.2.0.5"}));
    EXPECT_EQ(parser.ParseList(u"", &added, nullptr, 0), 3u);
    parser.Cancel();
    EXPECT_EQ(parser.ParseList(u"C:\\Lists\\fleet.xml", &added, nullptr, 1), 5u);
  }
  // A chain of lists, each with one printer and a reference to the next: at
  // most eight levels are read.
  for (int i = 0; i < 12; ++i) {
    std::string next = "C:\\Lists\\chain" + std::to_string(i + 1) + ".xml";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><Printers><Printer>"
                       "<GroupName>Chain</GroupName><PrinterName>P" + std::to_string(i) +
                       "</PrinterName><PrinterModel>JX Tovelin 1</PrinterModel><IPAddress>10.3.0." +
                       std::to_string(i) + "</IPAddress></Printer></Printers><ManagedPrinters><ManagedList>"
                       "<Name>next</Name><xmlfile>" + next + "</xmlfile></ManagedList></ManagedPrinters>"
                       "</jxmanagedprinting>";
    const std::string n = std::to_string(i);
    PutList(u"C:\\Lists\\chain" + std::u16string(n.begin(), n.end()) + u".xml", text);
  }
  EXPECT_EQ(tovtest::RunShell("xmllint --noout --nonet '" +
                              platform::MapWindowsPath(u"C:\\Lists\\chain3.xml").value_or("") + "'"),
            0);
  QPrint::ManagedListParser parser;
  DWORD added = 0;
  EXPECT_EQ(parser.ParseList(u"C:\\Lists\\chain0.xml", &added, nullptr, 0), 0u);
  QPrint::ManagedListParser::Group* chain = parser.FindList(u"Chain");
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->paths.size(), size_t(QPrint::ManagedListParser::kMaxNesting));
  EXPECT_EQ(chain->paths.back()->GetStringAttribute(u"PrinterName"), u"P7");
}

// Lists that name the next one four times each: every list is read once, so
// the fan-out ends at once with one copy of the last list's printer; a
// broad list of many distinct lists is read up to the parse's bound.
TEST_F(PrinterLists, NestedListsFanningOutAreEachReadOnce) {
  auto name = [](int i) { return std::string("C:\\Lists\\fan") + std::to_string(i) + ".xml"; };
  auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  for (int i = 0; i < 7; ++i) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><ManagedPrinters>";
    for (int k = 0; k < 4; ++k)
      text += "<ManagedList><Name>n" + std::to_string(k) + "</Name><xmlfile>" + name(i + 1) + "</xmlfile></ManagedList>";
    PutList(wide(name(i)), text + "</ManagedPrinters></jxmanagedprinting>");
  }
  PutList(wide(name(7)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><Printers><Printer>"
                         "<GroupName>G</GroupName><PrinterName>P</PrinterName><PrinterModel>JX Tovelin 1</PrinterModel>"
                         "<IPAddress>10.3.0.1</IPAddress></Printer></Printers></jxmanagedprinting>");
  QPrint::ManagedListParser parser;
  DWORD added = 0;
  EXPECT_EQ(parser.ParseList(wide(name(0)), &added, nullptr, 0), 0u);
  EXPECT_EQ(Lines(parser), (std::vector<std::string>{"G | P | 10.3.0.1"}));

  // One list naming 100 others, each with a printer of its own.
  std::string broad = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><ManagedPrinters>";
  for (int i = 0; i < 100; ++i) {
    const std::string file = "C:\\Lists\\leaf" + std::to_string(i) + ".xml";
    PutList(wide(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><Printers><Printer>"
                        "<GroupName>Leaves</GroupName><PrinterName>L" + std::to_string(i) +
                        "</PrinterName><PrinterModel>JX Tovelin 1</PrinterModel><IPAddress>10.4.0." +
                        std::to_string(i + 1) + "</IPAddress></Printer></Printers></jxmanagedprinting>");
    broad += "<ManagedList><Name>l" + std::to_string(i) + "</Name><xmlfile>" + file + "</xmlfile></ManagedList>";
  }
  PutList(u"C:\\Lists\\broad.xml", broad + "</ManagedPrinters></jxmanagedprinting>");
  QPrint::ManagedListParser wideParser;
  EXPECT_EQ(wideParser.ParseList(u"C:\\Lists\\broad.xml", &added, nullptr, 0), 0u);
  QPrint::ManagedListParser::Group* leaves = wideParser.FindList(u"Leaves");
  ASSERT_NE(leaves, nullptr);
  EXPECT_EQ(leaves->paths.size(), size_t(QPrint::ManagedListParser::kMaxListsPerParse - 1));
  // What the bound left out is told, with how many lists it was.
  EXPECT_TRUE(parser.problem().empty()) << Utf8(parser.problem());
  EXPECT_NE(wideParser.problem().find(u"37 nested lists were not read"), std::u16string::npos)
      << Utf8(wideParser.problem());
  EXPECT_NE(wideParser.problem().find(u"64"), std::u16string::npos) << Utf8(wideParser.problem());
  // A second parse of the same parser reads them again.
  QPrint::ManagedListParser again;
  EXPECT_EQ(again.ParseList(wide(name(0)), &added, nullptr, 0), 0u);
  EXPECT_EQ(again.ParseList(wide(name(0)), &added, nullptr, 0), 0u);
  EXPECT_EQ(Lines(again).size(), 2u);
}

// A list file is read up to the bound a downloaded list has, and one beyond
// it is refused at once, saying so; the lists beside it are still read.
TEST_F(PrinterLists, AListFileLargerThanADownloadMayBeIsRefusedAndTold) {
  const std::string printer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><Printers><Printer>"
                              "<GroupName>G</GroupName><PrinterName>Small</PrinterName>"
                              "<PrinterModel>JX Tovelin 1</PrinterModel><IPAddress>10.3.0.2</IPAddress></Printer>"
                              "</Printers></jxmanagedprinting>";
  PutList(u"C:\\Lists\\small.xml", printer);
  PutList(u"C:\\Lists\\huge.xml", printer);
  // Far beyond the bound without writing it: the file's size is what counts.
  std::filesystem::resize_file(platform::MapWindowsPath(u"C:\\Lists\\huge.xml").value_or(""),
                               200ull * 1024 * 1024);
  PutList(u"C:\\Lists\\both.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><ManagedPrinters>"
          "<ManagedList><Name>a</Name><xmlfile>C:\\Lists\\huge.xml</xmlfile></ManagedList>"
          "<ManagedList><Name>b</Name><xmlfile>C:\\Lists\\small.xml</xmlfile></ManagedList>"
          "</ManagedPrinters></jxmanagedprinting>");
  std::string text;
  EXPECT_FALSE(QPrint::ReadFileText(u"C:\\Lists\\huge.xml", text));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_TOO_LARGE));
  EXPECT_TRUE(QPrint::ReadFileText(u"C:\\Lists\\small.xml", text));
  EXPECT_EQ(text, printer);

  QPrint::ManagedListParser parser;
  DWORD added = 0;
  EXPECT_EQ(parser.ParseList(u"C:\\Lists\\both.xml", &added, nullptr, 0), 0u);
  EXPECT_EQ(Lines(parser), (std::vector<std::string>{"G | Small | 10.3.0.2"}));
  EXPECT_NE(parser.problem().find(u"C:\\Lists\\huge.xml"), std::u16string::npos) << Utf8(parser.problem());
  EXPECT_NE(parser.problem().find(u"larger than 16 MiB"), std::u16string::npos) << Utf8(parser.problem());
  // The problem belongs to that parse: the next one starts without it.
  EXPECT_EQ(parser.ParseList(u"C:\\Lists\\small.xml", &added, nullptr, 0), 0u);
  EXPECT_TRUE(parser.problem().empty()) << Utf8(parser.problem());
}

// Lists on a web server named several times, at several levels, are each
// downloaded once in a walk.
TEST_F(PrinterLists, NestedWebListsAreDownloadedOncePerWalk) {
  policytest::WebServer server;
  ASSERT_TRUE(server.ok()) << "python3 web server did not start";
  auto nested = [&](const std::vector<std::string>& files) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><ManagedPrinters>";
    int k = 0;
    for (const std::string& f : files) {
      std::u16string url = server.Url("http", "/" + f);
      text += "<ManagedList><Name>n" + std::to_string(k++) + "</Name><xmlfile>" + Utf8(url) +
              "</xmlfile></ManagedList>";
    }
    return text + "</ManagedPrinters></jxmanagedprinting>";
  };
  server.Put("a.xml", nested({"b.xml", "b.xml", "c.xml", "b.xml"}));
  server.Put("b.xml", nested({"c.xml", "c.xml"}));
  server.Put("c.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><jxmanagedprinting><Printers><Printer>"
                      "<GroupName>G</GroupName><PrinterName>P</PrinterName><PrinterModel>JX Tovelin 1</PrinterModel>"
                      "<IPAddress>10.3.0.1</IPAddress></Printer></Printers></jxmanagedprinting>");
  QPrint::ManagedListParser parser;
  DWORD added = 0;
  EXPECT_EQ(parser.ParseList(server.Url("http", "/a.xml"), &added, nullptr, 0), 0u);
  EXPECT_EQ(Lines(parser), (std::vector<std::string>{"G | P | 10.3.0.1"}));
  std::map<std::string, int> asked;
  for (const std::string& line : server.Log()) ++asked[line.substr(0, line.find('\t'))];
  EXPECT_EQ(asked, (std::map<std::string, int>{{"http GET /a.xml HTTP/1.1", 1},
                                               {"http GET /b.xml HTTP/1.1", 1},
                                               {"http GET /c.xml HTTP/1.1", 1}}));
}

TEST_F(PrinterLists, AfterClearACachedListIsFetchedAgain) {
  QPrint::ManagedListParser parser;
  DWORD added = 0;
  parser.ParseList(u"C:\\Lists\\fleet.xml", &added, nullptr, 1);
  EXPECT_EQ(Lines(parser).size(), 2u);
  // The copy is cached: a changed file is not seen by the next search.
  PutList(u"C:\\Lists\\fleet.xml", "<Devices><Device><Model>JX Corrano 1</Model><HWAddr>aa</HWAddr>"
                                   "<IPAddr>10.9.9.9</IPAddr></Device></Devices>");
  parser.ParseList(u"C:\\Lists\\fleet.xml", &added, nullptr, 1);
  EXPECT_EQ(Lines(parser).size(), 4u);
  parser.Clear();
  parser.ParseList(u"C:\\Lists\\fleet.xml", &added, nullptr, 1);
  const std::string def = Utf8(QPrint::ResourceLoader(u"tovhubres.dll").LoadString(88));
  EXPECT_EQ(Lines(parser), (std::vector<std::string>{def + " | JX Corrano 1 (aa ) | 10.9.9.9"}));
}

}  // namespace printer_list_test
