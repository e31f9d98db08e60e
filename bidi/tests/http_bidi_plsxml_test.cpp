// The product-information answers of the web-server XML connection, row by
// row, against fixture pages served from the loopback address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bidi/http_bidi_connection.h"
#include "bidi/winhttp_helper.h"
#include "bidi/xml_tree_provider.h"
#include "http_bidi_device.h"
#include "test_root.h"

namespace http_bidi_plsxml_test {

namespace {

using bidipages::Device;
using bidipages::Expect;
using bidipages::Number;
using bidipages::Text;
using bidipages::Unanswered;
using QPrint::HttpBidiConnection;

Expect Bytes(const std::string& t) { return {kBidiAnswered, kBidiBinary, t, -1}; }

struct Row {
  std::string oid;
  Expect expect;
};

class PlsConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    bidipages::SetPlsSwitch(1);
    connection = std::make_unique<HttpBidiConnection>(u"127.0.0.1");
    auto* web = static_cast<QPrint::WinHttphelperWrapper*>(QPrint::GetXmlTreeProviderForConnection(connection.get()));
    ASSERT_NE(web, nullptr);
    web->SetPorts(static_cast<WORD>(device.port()), static_cast<WORD>(httptest::ClosedPort()));
  }
  BidiQueryItem Get(const std::string& oid) {
    BidiQueryItem item(oid.c_str(), u"");
    answered = connection->GetValues(&item, 1);
    return item;
  }
  BidiQueryItem Next(const std::string& oid) {
    BidiQueryItem item(oid.c_str(), u"");
    answered = connection->GetNextValues(&item, 1);
    return item;
  }

  tovtest::TempRoot root;
  Device device{bidipages::PlsPages()};
  std::unique_ptr<HttpBidiConnection> connection;
  bool answered = false;
};

void ExpectAnswer(const BidiQueryItem& item, const Expect& e, const std::string& what) {
  EXPECT_EQ(item.value.status, e.status) << what;
  EXPECT_EQ(item.value.type, e.type) << what;
  if (e.type == kBidiString || e.type == kBidiBinary) {
    EXPECT_EQ(item.value.text, e.text) << what;
  }
  if (e.type == kBidiBinary) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.value.data), item.value.dataLength), e.text) << what;
  }
  if (e.type == kBidiInteger) {
    EXPECT_EQ(item.value.integer, e.integer) << what;
  }
}

TEST_F(PlsConnection, EveryRowAnswersInTableOrder) {
  ASSERT_TRUE(connection->Reopen());
  EXPECT_EQ(connection->GetChannelKind(), QPrint::kBidiChannelPlsXml);
  // Personalities PCL and PS; tray sizes 1, 2 and 4 (tray 3's text is empty).
  const Row rows[] = {
      {"1.3.6.1.2.1.25.3.2.1.3.1", Text("TOV Office 4000")},
      {"1.3.6.1.4.1.11.2.3.9.1.1.7.0", Text("TOV Office 4000")},
      {"1.3.6.1.2.1.43.13.4.1.9.1.1", Number(1)},
      {"1.3.6.1.2.1.43.13.4.1.9.1.2", Number(1)},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4", Number(1)},
      {"1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.4.0", Number(1)},
      {"1.3.6.1.2.1.43.15.1.1.2.1", Number(3)},  // the personalities' text "3" "x"
      {"1.3.6.1.2.1.43.15.1.1.2.1.0", Number(3)},
      {"1.3.6.1.2.1.43.15.1.1.2.1.1", Number(6)},
      {"1.3.6.1.2.1.43.15.1.1.2.1.2", Unanswered()},
      {"1.3.6.1.2.1.43.15.1.1.5.1", Unanswered()},
      {"1.3.6.1.2.1.43.15.1.1.5.1.0", Text("PCL")},
      {"1.3.6.1.2.1.43.15.1.1.5.1.1", Text("POSTSCRIPT")},
      {"1.3.6.1.2.1.43.15.1.1.5.1.2", Unanswered()},
      {"1.3.6.1.2.1.43.15.1.1.3.1", Unanswered()},
      {"1.3.6.1.2.1.43.15.1.1.3.1.0", Text("Version 5.00E")},
      {"1.3.6.1.2.1.43.15.1.1.3.1.1", Text("Version 3010.107")},
      {"1.3.6.1.2.1.43.15.1.1.3.1.2", Unanswered()},
      {"1.3.6.1.2.1.43.12.1.1.2.1.1", Number(2)},
      {"1.3.6.1.2.1.43.12.1.1.2.1.2", Number(2)},
      {"1.3.6.1.2.1.43.8.2.1.13.1", Unanswered()},
      {"1.3.6.1.2.1.43.8.2.1.13.1.1", Bytes("Tray 1")},
      {"1.3.6.1.2.1.43.8.2.1.13.1.2", Bytes("Tray 2")},
      {"1.3.6.1.2.1.43.8.2.1.13.1.3", Bytes("Tray 4")},
      {"1.3.6.1.2.1.43.8.2.1.13.1.4", Unanswered()},
      {"1.3.6.1.2.1.43.8.2.1.13.1.5", Unanswered()},
      {"1.3.6.1.2.1.43.8.2.1.2.1", Unanswered()},
      {"1.3.6.1.2.1.43.8.2.1.2.1.1", Number(3)},
      {"1.3.6.1.2.1.43.8.2.1.2.1.2", Number(3)},
      {"1.3.6.1.2.1.43.8.2.1.2.1.3", Number(3)},
      {"1.3.6.1.2.1.43.8.2.1.2.1.4", Unanswered()},
      {"1.3.6.1.2.1.43.8.2.1.2.1.5", Unanswered()},
  };
  ASSERT_EQ(std::size(rows), 32u);
  for (const Row& row : rows) {
    BidiQueryItem item = Get(row.oid);
    ExpectAnswer(item, row.expect, row.oid);
    EXPECT_EQ(item.oid, row.oid);
  }
}

TEST_F(PlsConnection, InterpreterWalkAnswersTwiceOnOneTicket) {
  ASSERT_TRUE(connection->Reopen());
  for (int walk = 0; walk < 2; ++walk) {
    BidiQueryItem first = Next("1.3.6.1.2.1.43.15.1.1.2.1");
    EXPECT_TRUE(answered) << walk;
    EXPECT_EQ(first.oid, "1.3.6.1.2.1.43.15.1.1.2.1.0");
    ExpectAnswer(first, Number(3), "pdl[0]");
    BidiQueryItem second = Next(first.oid);
    EXPECT_EQ(second.oid, "1.3.6.1.2.1.43.15.1.1.2.1.1");
    ExpectAnswer(second, Number(6), "pdl[1]");
    // There is no third interpreter: its OID answers with a failed value,
    // and the step after it is the end of the walk.
    BidiQueryItem third = Next(second.oid);
    EXPECT_FALSE(answered);
    EXPECT_EQ(third.oid, "1.3.6.1.2.1.43.15.1.1.2.1.2");
    EXPECT_EQ(third.value.status, kBidiFailed);
    BidiQueryItem end = Next(third.oid);
    EXPECT_EQ(end.oid, "Invalid");
  }
  // The description column reads the entries the family walk built.
  BidiQueryItem description = Next("1.3.6.1.2.1.43.15.1.1.5.1");
  EXPECT_EQ(description.oid, "1.3.6.1.2.1.43.15.1.1.5.1.0");
  ExpectAnswer(description, Text("PCL"), "description");
}

TEST_F(PlsConnection, TrayWalkAnswersTheBuiltEntriesAsBytes) {
  ASSERT_TRUE(connection->Reopen());
  for (int walk = 0; walk < 2; ++walk) {
    std::vector<std::string> oids;
    std::vector<std::string> names;
    std::string oid = "1.3.6.1.2.1.43.8.2.1.13.1";
    for (int guard = 0; guard < 10 && oid != "Invalid"; ++guard) {
      BidiQueryItem item = Next(oid);
      oid = item.oid;
      oids.push_back(oid);
      names.push_back(item.value.status == kBidiAnswered ? item.value.text : "-");
    }
    EXPECT_EQ(oids, (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.13.1.1", "1.3.6.1.2.1.43.8.2.1.13.1.2",
                                              "1.3.6.1.2.1.43.8.2.1.13.1.3", "1.3.6.1.2.1.43.8.2.1.13.1.4",
                                              "1.3.6.1.2.1.43.8.2.1.13.1.5", "Invalid"}))
        << walk;
    EXPECT_EQ(names, (std::vector<std::string>{"Tray 1", "Tray 2", "Tray 4", "-", "-", "-"})) << walk;
  }
}

TEST_F(PlsConnection, MissingCapabilitiesStayUnanswered) {
  device.Set("/jx/device/static.xml", "<Zuv><ColorFunctionality>1</ColorFunctionality></Zuv>");
  device.Set("/jx/device/settings_paper_handling.xml", "<PaperHandling><Tray1Size></Tray1Size></PaperHandling>");
  ASSERT_TRUE(connection->Reopen());
  ExpectAnswer(Get("1.3.6.1.2.1.43.13.4.1.9.1.1"), Unanswered(), "duplex");
  EXPECT_FALSE(answered);
  // No personalities and no tray sizes: the gates end both tables.
  BidiQueryItem pdl = Next("1.3.6.1.2.1.43.15.1.1.2.1");
  EXPECT_EQ(pdl.oid, "Invalid");
  BidiQueryItem tray = Get("1.3.6.1.2.1.43.8.2.1.13.1.1");
  EXPECT_EQ(tray.oid, "Invalid");
  EXPECT_EQ(tray.value.status, kBidiNotAsked);
}

TEST(PlsDevice, WithoutTheSwitchTheDeviceIsNotServed) {
  tovtest::TempRoot root;
  Device device(bidipages::PlsPages());
  HttpBidiConnection connection(u"127.0.0.1");
  auto* web = static_cast<QPrint::WinHttphelperWrapper*>(QPrint::GetXmlTreeProviderForConnection(&connection));
  web->SetPorts(static_cast<WORD>(device.port()), static_cast<WORD>(httptest::ClosedPort()));
  EXPECT_FALSE(connection.Reopen());
  EXPECT_EQ(connection.GetChannelKind(), 0);
}

}  // namespace

}  // namespace http_bidi_plsxml_test
