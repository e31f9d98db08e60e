// The LEDM answers of the web-server XML connection, row by row, against
// fixture device pages served from the loopback address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidi/http_bidi_connection.h"
#include "bidi/winhttp_helper.h"
#include "bidi/xml_tree_provider.h"
#include "http_bidi_device.h"
#include "test_root.h"

namespace {

using bidipages::Device;
using bidipages::Expect;
using bidipages::Number;
using bidipages::Text;
using bidipages::Unanswered;
using QPrint::HttpBidiConnection;

struct Row {
  std::string oid;
  Expect expect;
  std::u16string name = u"";
};

std::string N(int n) { return std::to_string(n); }
int TrayKey(int i) { return i <= 2 ? i + 1 : i + 2; }

// Every row of the LEDM table, with what the first-generation fixture pages
// answer. The media-type pages have no path on the web server.
std::vector<Row> FirstGenerationRows() {
  std::vector<Row> rows;
  auto add = [&](const std::string& oid, Expect e, std::u16string name = u"") { rows.push_back({oid, e, name}); };
  add("1.3.6.1.2.1.25.3.2.1.3.1", Text("TOV Office 4500 Color"));
  add("1.3.6.1.4.1.11.2.3.9.1.1.7.0", Text("TOV Office 4500 Color"));
  add("1.3.6.1.2.1.43.13.4.1.9.1.1", Number(3));
  add("1.3.6.1.2.1.43.13.4.1.9.1.2", Number(3));
  add("1.3.6.1.2.1.43.12.1.1.2.1.1", Number(4));
  add("1.3.6.1.2.1.43.12.1.1.2.1.2", Number(4));
  add("1.3.6.1.2.1.43.15.1.1.2.1", Number(47));
  add("1.3.6.1.2.1.43.15.1.1.2.1.0", Number(47));
  add("1.3.6.1.2.1.43.15.1.1.2.1.1", Number(3));
  add("1.3.6.1.2.1.43.15.1.1.2.1.2", Number(6));
  add("1.3.6.1.2.1.43.15.1.1.5.1", Unanswered());
  add("1.3.6.1.2.1.43.15.1.1.5.1.0", Text("PCLXL"));
  add("1.3.6.1.2.1.43.15.1.1.5.1.1", Text("PCL"));
  add("1.3.6.1.2.1.43.15.1.1.5.1.2", Text("POSTSCRIPT"));
  add("1.3.6.1.2.1.43.15.1.1.3.1", Unanswered());
  add("1.3.6.1.2.1.43.15.1.1.3.1.0", Text("2.1"));
  add("1.3.6.1.2.1.43.15.1.1.3.1.1", Text("5.00E"));
  add("1.3.6.1.2.1.43.15.1.1.3.1.2", Text("3010.107"));
  add("1.3.6.1.2.1.43.8.2.1.13.1", Unanswered());
  for (int i = 0; i < 14; ++i) add("1.3.6.1.2.1.43.8.2.1.13.1." + N(TrayKey(i)), Text("Tray " + N(i + 1)));
  for (int i = 0; i < 14; ++i) add("1.3.6.1.2.1.43.8.2.1.2.1." + N(TrayKey(i)), Number(4), u"prtInputType");
  add("1.3.6.1.2.1.43.13.4.1.4.1.1", Number(42));
  add("1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0", Text("SN4200TEST"));
  add("1.3.6.1.2.1.25.2.2.0", Number(524288));
  for (int i = 0; i <= 32; ++i) add("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.8.3." + N(13 + i) + ".1.0", Unanswered());
  add("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.2.26.0", Number(42));
  for (int i = 0; i < 14; ++i) add("1.3.6.1.2.1.43.8.2.1.9.1." + N(TrayKey(i)), Number(100 * (i + 1)));
  add("1.3.6.1.2.1.25.3.6.1.2.1", Number(3));
  add("1.3.6.1.2.1.25.3.6.1.2.2", Number(3));
  add("1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0", Number(1));
  add("1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.1.0", Text("Stapler Unit 30"));
  return rows;
}

void ExpectAnswer(const BidiQueryItem& item, const Expect& e, const std::string& what) {
  EXPECT_EQ(item.value.status, e.status) << what;
  EXPECT_EQ(item.value.type, e.type) << what;
  if (e.type == kBidiString) {
    EXPECT_EQ(item.value.text, e.text) << what;
  }
  if (e.type == kBidiInteger) {
    EXPECT_EQ(item.value.integer, e.integer) << what;
  }
}

class LedmConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    connection = std::make_unique<HttpBidiConnection>(u"127.0.0.1");
    auto* web = static_cast<QPrint::WinHttphelperWrapper*>(QPrint::GetXmlTreeProviderForConnection(connection.get()));
    ASSERT_NE(web, nullptr);
    web->SetPorts(static_cast<WORD>(device.port()), static_cast<WORD>(httptest::ClosedPort()));
  }
  bool Open() { return connection->Reopen(); }
  BidiQueryItem Get(const std::string& oid, const std::u16string& name = u"") {
    BidiQueryItem item(oid.c_str(), name.c_str());
    answered = connection->GetValues(&item, 1);
    return item;
  }

  tovtest::TempRoot root;
  Device device{bidipages::LedmPages()};
  std::unique_ptr<HttpBidiConnection> connection;
  bool answered = false;
};

TEST_F(LedmConnection, EveryRowAnswersFromTheFirstGenerationPages) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(connection->GetChannelKind(), QPrint::kBidiChannelLedm);
  std::vector<Row> rows = FirstGenerationRows();
  ASSERT_EQ(rows.size(), 102u);
  for (const Row& row : rows) {
    BidiQueryItem item = Get(row.oid, row.name);
    ExpectAnswer(item, row.expect, row.oid);
    EXPECT_EQ(item.oid, row.oid);
    // The duplex rows are answered by their converter even though no read
    // succeeded for the roots; everything else answers exactly when read.
    if (row.expect.status == kBidiAnswered) {
      EXPECT_TRUE(answered) << row.oid;
    }
  }
}

TEST_F(LedmConnection, SecondGenerationPagesAnswerThroughTheAlternates) {
  device.Set("/DevMgmt/ProductConfigDyn.xml", bidipages::Fixture("ledm/gen2/ProductConfigDyn.xml"));
  device.Set("/DevMgmt/ProductConfigCap.xml", bidipages::Fixture("ledm/gen2/ProductConfigCap.xml"));
  ASSERT_TRUE(Open());
  const Row rows[] = {
      {"1.3.6.1.2.1.25.3.2.1.3.1", Text("TOV Office 4600 Color")},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0", Text("SN5300TEST")},
      {"1.3.6.1.2.1.25.2.2.0", Number(1048576)},
      {"1.3.6.1.2.1.43.13.4.1.9.1.1", Number(3)},  // DuplexSupport "enabled"
      {"1.3.6.1.2.1.43.13.4.1.4.1.1", Number(55)},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.2.26.0", Number(55)},
      {"1.3.6.1.2.1.43.15.1.1.2.1.0", Number(6)},
      {"1.3.6.1.2.1.43.15.1.1.5.1.0", Text("POSTSCRIPT")},
      {"1.3.6.1.2.1.43.15.1.1.3.1.0", Text("3010.107")},
      {"1.3.6.1.2.1.43.15.1.1.5.1.1", Unanswered()},
  };
  for (const Row& row : rows) ExpectAnswer(Get(row.oid), row.expect, row.oid);
}

TEST_F(LedmConnection, ChildCountComesFromTheNodeThatWasRead) {
  ASSERT_TRUE(Open());
  // ProductInformationCap holds the personality list and the engine speed.
  EXPECT_EQ(Get("1.3.6.1.2.1.43.15.1.1.2.1").value.childCount, 2);
  device.Set("/DevMgmt/ProductConfigCap.xml", bidipages::Fixture("ledm/gen2/ProductConfigCap.xml"));
  ASSERT_TRUE(Open());
  // The alternate's node holds the personality list only.
  EXPECT_EQ(Get("1.3.6.1.2.1.43.15.1.1.2.1").value.childCount, 1);
}

TEST_F(LedmConnection, ConvertersOverPagesThatSayOtherwise) {
  device.Set("/DevMgmt/ProductConfigCap.xml",
             "<prdcfgcap:ProductConfigCap xmlns:prdcfgcap=\"urn:tov:ledm:prdcfgcap\"/>");
  device.Set("/StoredJobs/Config", "<sj:StoredJobsConfig xmlns:sj=\"urn:tov:ledm:sj\"><sj:StorageMedia>RamDisk"
                                   "</sj:StorageMedia></sj:StoredJobsConfig>");
  device.Set("/DevMgmt/PrintConfigDyn.xml", "<prncfgdyn2:PrintConfigDyn xmlns:prncfgdyn2=\"urn:tov:p\">"
                                            "<prncfgdyn2:InkSliders>disabled</prncfgdyn2:InkSliders>"
                                            "</prncfgdyn2:PrintConfigDyn>");
  ASSERT_TRUE(Open());
  // Neither duplex path exists: the converter still answers 6400, the call
  // itself reports nothing read.
  BidiQueryItem duplex = Get("1.3.6.1.2.1.43.13.4.1.9.1.1");
  ExpectAnswer(duplex, Number(6400), "duplex");
  EXPECT_FALSE(answered);
  ExpectAnswer(Get("1.3.6.1.2.1.25.3.6.1.2.1"), Text("RamDisk"), "storage");
  ExpectAnswer(Get("1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0"), Number(0), "sliders disabled");
  // Feeder types read for another attribute keep the page's word; a tray
  // without one gives its input bin.
  ExpectAnswer(Get("1.3.6.1.2.1.43.8.2.1.2.1.1", u"prtInputName"), Text("Cassette"), "feeder 1");
  ExpectAnswer(Get("1.3.6.1.2.1.43.8.2.1.2.1.5", u"prtInputName"), Text("Tray4"), "feeder 5");
  ExpectAnswer(Get("1.3.6.1.2.1.43.8.2.1.2.1.5", u"prtInputType"), Number(4), "feeder 5 type");
  device.Remove("/DevMgmt/PrintConfigDyn.xml");
  ExpectAnswer(Get("1.3.6.1.4.1.11.2.3.9.4.2.1.1.1.127.0"), Number(0), "sliders missing");
}

TEST_F(LedmConnection, AnOidWithoutARowLeavesTheItemUntouched) {
  ASSERT_TRUE(Open());
  BidiQueryItem item("1.3.6.1.2.1.43.8.2.1.13.1.4", u"prtInputName");
  item.value.text = "before";
  item.value.status = 7;
  EXPECT_FALSE(connection->GetValues(&item, 1));
  EXPECT_EQ(item.oid, "1.3.6.1.2.1.43.8.2.1.13.1.4");
  EXPECT_EQ(item.value.text, "before");
  EXPECT_EQ(item.value.status, 7);
}

// Walks a column with get-next from its first OID until "Invalid".
std::vector<std::pair<std::string, BidiQueryItem>> Walk(HttpBidiConnection& connection, const std::string& start,
                                                        const std::u16string& name = u"") {
  std::vector<std::pair<std::string, BidiQueryItem>> steps;
  std::string oid = start;
  for (int guard = 0; guard < 40 && oid != "Invalid"; ++guard) {
    BidiQueryItem item(oid.c_str(), name.c_str());
    connection.GetNextValues(&item, 1);
    oid = item.oid;
    steps.emplace_back(oid, std::move(item));
  }
  return steps;
}

TEST_F(LedmConnection, GetNextWalksEndWithInvalid) {
  ASSERT_TRUE(Open());
  struct Column {
    std::string start;
    std::u16string name;
    std::vector<std::string> oids;  // the answering OIDs, "Invalid" last
  };
  auto trayColumn = [](const std::string& column, bool fromRoot) {
    std::vector<std::string> oids;
    for (int i = fromRoot ? 0 : 1; i < 14; ++i) oids.push_back(column + "." + N(TrayKey(i)));
    oids.push_back("Invalid");
    return oids;
  };
  const Column columns[] = {
      {"1.3.6.1.2.1.43.8.2.1.13.1", u"", trayColumn("1.3.6.1.2.1.43.8.2.1.13.1", true)},
      {"1.3.6.1.2.1.43.8.2.1.2.1.1", u"prtInputType", trayColumn("1.3.6.1.2.1.43.8.2.1.2.1", false)},
      {"1.3.6.1.2.1.43.15.1.1.5.1",
       u"",
       {"1.3.6.1.2.1.43.15.1.1.5.1.0", "1.3.6.1.2.1.43.15.1.1.5.1.1", "1.3.6.1.2.1.43.15.1.1.5.1.2", "Invalid"}},
      {"1.3.6.1.2.1.43.13.4.1.9.1.1", u"", {"1.3.6.1.2.1.43.13.4.1.9.1.2", "Invalid"}},
  };
  for (const Column& column : columns) {
    auto steps = Walk(*connection, column.start, column.name);
    ASSERT_EQ(steps.size(), column.oids.size()) << column.start;
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].first, column.oids[i]) << column.start << " step " << i;
      if (i + 1 < steps.size() && column.start == "1.3.6.1.2.1.43.8.2.1.13.1") {
        EXPECT_EQ(steps[i].second.value.text, "Tray " + N(int(i) + 1));
      }
    }
  }
  // The end of a walk answers "Invalid" with a failed value.
  BidiQueryItem last("1.3.6.1.2.1.43.15.1.1.3.1.2", u"");
  EXPECT_FALSE(connection->GetNextValues(&last, 1));
  EXPECT_EQ(last.oid, "Invalid");
  EXPECT_EQ(last.value.status, kBidiFailed);
  EXPECT_EQ(last.value.type, kBidiNone);
}

TEST_F(LedmConnection, EngineSpeedIsFetchedAgainEachTime) {
  ASSERT_TRUE(Open());
  auto pageRequests = [&] {
    size_t n = 0;
    for (const std::string& p : device.asked()) n += p == "/DevMgmt/ProductConfigCap.xml";
    return n;
  };
  ExpectAnswer(Get("1.3.6.1.2.1.43.15.1.1.5.1.0"), Text("PCLXL"), "cached row");
  ExpectAnswer(Get("1.3.6.1.2.1.43.15.1.1.5.1.1"), Text("PCL"), "cached row");
  EXPECT_EQ(pageRequests(), 1u);
  ExpectAnswer(Get("1.3.6.1.2.1.43.13.4.1.4.1.1"), Number(42), "speed");
  ExpectAnswer(Get("1.3.6.1.2.1.43.13.4.1.4.1.1"), Number(42), "speed");
  EXPECT_EQ(pageRequests(), 3u);
}

TEST_F(LedmConnection, MalformedAndOversizedPagesFailCleanly) {
  device.Set("/DevMgmt/ProductConfigDyn.xml", "<prdcfgdyn:ProductConfigDyn><unclosed>");
  device.Set("/DevMgmt/ProductUsageCap.xml", "<pucap:ProductUsageCap>" + std::string(409601, ' ') +
                                                 "<pucap:ConsumableSubunitCap><pucap:MarkerColorSupport>4"
                                                 "</pucap:MarkerColorSupport></pucap:ConsumableSubunitCap>"
                                                 "</pucap:ProductUsageCap>");
  ASSERT_TRUE(Open());
  ExpectAnswer(Get("1.3.6.1.2.1.25.3.2.1.3.1"), Unanswered(), "malformed");
  EXPECT_FALSE(answered);
  ExpectAnswer(Get("1.3.6.1.2.1.43.12.1.1.2.1.1"), Unanswered(), "oversized");
  EXPECT_FALSE(answered);
  // The other pages still answer.
  ExpectAnswer(Get("1.3.6.1.4.1.11.2.3.9.4.2.1.1.4.5.2.1.0"), Text("Stapler Unit 30"), "finisher");
}

TEST_F(LedmConnection, QueriesNeedAnOpenConnectionAndAFirstOid) {
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"");
  EXPECT_FALSE(connection->GetValues(&item, 1));
  EXPECT_EQ(connection->GetChannelKind(), 0);
  ASSERT_TRUE(Open());
  size_t before = device.count();
  BidiQueryItem items[2];
  items[1].oid = "1.3.6.1.2.1.25.3.2.1.3.1";
  EXPECT_FALSE(connection->GetValues(items, 2));
  EXPECT_EQ(items[1].value.status, kBidiNotAsked);
  EXPECT_EQ(device.count(), before);
  EXPECT_TRUE(connection->Close());
  EXPECT_EQ(connection->ticket(), nullptr);
  EXPECT_FALSE(connection->GetValues(&item, 1));
}

bool LoggedUnder(const std::u16string& channel, const std::u16string& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\BidiLog\\" + channel).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  bool found = RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

TEST_F(LedmConnection, AnswersAreLoggedUnderLedm) {
  // The log switch is read once per process.
  if (!tovtest::InOwnProcess()) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\BidiLog", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD on = 1;
  RegSetValueExW(key, u"LogBidi", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
  RegCloseKey(key);
  ASSERT_TRUE(Open());
  Get("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  EXPECT_TRUE(LoggedUnder(u"LEDM", u"1.3.6.1.2.1.25.3.2.1.3.1_MODEL_NAME"));
  EXPECT_FALSE(LoggedUnder(u"PLSXML", u"1.3.6.1.2.1.25.3.2.1.3.1_MODEL_NAME"));
}

TEST(HttpBidiConnection, EmptyAddressAndUnknownDevicesDoNotOpen) {
  tovtest::TempRoot root;
  Device device(std::map<std::string, std::string>{{"/DevMgmt/DiscoveryTree.xml", "<html>no device pages here</html>"}});
  HttpBidiConnection empty(u"");
  auto* web = static_cast<QPrint::WinHttphelperWrapper*>(QPrint::GetXmlTreeProviderForConnection(&empty));
  web->SetPorts(static_cast<WORD>(device.port()), static_cast<WORD>(httptest::ClosedPort()));
  EXPECT_FALSE(empty.Reopen());
  EXPECT_FALSE(empty.Open(nullptr, nullptr, 0, 0));
  EXPECT_EQ(device.count(), 0u);
  // Each connection has its own provider, with its own ports.
  HttpBidiConnection unknown(u"127.0.0.1");
  auto* own = static_cast<QPrint::WinHttphelperWrapper*>(QPrint::GetXmlTreeProviderForConnection(&unknown));
  ASSERT_NE(own, web);
  own->SetPorts(static_cast<WORD>(device.port()), static_cast<WORD>(httptest::ClosedPort()));
  EXPECT_FALSE(unknown.Reopen());
  EXPECT_EQ(unknown.ticket(), nullptr);
  EXPECT_GT(device.count(), 0u);
}

}  // namespace
