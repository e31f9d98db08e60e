// The interpreter and tray tables built into a product-information ticket.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bidi/http_bidi_connection.h"
#include "bidi/oid_mapper.h"
#include "bidi/oid_object.h"
#include "bidi/pml_tree.h"
#include "bidi/winhttp_helper.h"
#include "bidi/xml_tree_provider.h"
#include "http_bidi_device.h"
#include "settings/tickets/device_ticket.h"
#include "test_root.h"

namespace {

using bidipages::Device;
using QPrint::HttpBidiConnection;

std::string Static(const std::string& personalities) {
  return "<Zuv><DuplexFunctionality>1</DuplexFunctionality><InstalledPersonalitiesSupport>" + personalities +
         "</InstalledPersonalitiesSupport></Zuv>";
}

class PmlTree : public ::testing::Test {
 protected:
  void SetUp() override { bidipages::SetPlsSwitch(1); }
  QPrint::DeviceTicket* Open() {
    connection = std::make_unique<HttpBidiConnection>(u"127.0.0.1");
    auto* web = static_cast<QPrint::WinHttphelperWrapper*>(QPrint::GetXmlTreeProviderForConnection(connection.get()));
    web->SetPorts(static_cast<WORD>(device.port()), static_cast<WORD>(httptest::ClosedPort()));
    return connection->Reopen() ? connection->ticket() : nullptr;
  }
  std::u16string Text(const std::u16string& path) {
    std::u16string text;
    return connection->ticket()->GetNodeText(QPrint::TicketPath(path), &text) ? text : u"<none>";
  }
  bool Gate(QPrint::OIDGateFn gate, int32_t cacheFlag = 1) {
    BidiQueryItem item("1.3.6.1.2.1.43.15.1.1.2.1", u"");
    QPrint::QueryItemRef ref(&item);
    return gate(item.oid, &ref, connection->ticket(), cacheFlag);
  }

  tovtest::TempRoot root;
  Device device{bidipages::PlsPages()};
  std::unique_ptr<HttpBidiConnection> connection;
};

TEST_F(PmlTree, PersonalitiesBecomeInterpreterEntries) {
  struct Case {
    std::string personalities;
    bool built;
    std::vector<std::u16string> entries;  // version, family, description per entry
  };
  const Case cases[] = {
      {"<PCL>1</PCL><PS>1</PS>", true, {u"Version 5.00E", u"3", u"PCL", u"Version 3010.107", u"6", u"POSTSCRIPT"}},
      {"<PCL5c>1</PCL5c><PCLXL>1</PCLXL>", true, {u"Version 5.00", u"3", u"PCL", u"Version 2.1", u"47", u"PCLXL"}},
      {"<pcl>1</pcl>", false, {}},
      {"<PS>1</PS><PDF>1</PDF>", false, {}},
  };
  for (const Case& c : cases) {
    device.Set("/jx/device/static.xml", Static(c.personalities));
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Gate(QPrint::PdlTableGate), c.built) << c.personalities;
    for (size_t i = 0; i < c.entries.size() / 3; ++i) {
      std::u16string entry = u"/PMLTree/pdl[" + std::u16string(1, char16_t(u'0' + i)) + u"]/";
      EXPECT_EQ(Text(entry + u"version"), c.entries[3 * i]) << c.personalities;
      EXPECT_EQ(Text(entry + u"family"), c.entries[3 * i + 1]) << c.personalities;
      EXPECT_EQ(Text(entry + u"description"), c.entries[3 * i + 2]) << c.personalities;
    }
    if (!c.built) {
      EXPECT_EQ(Text(u"/PMLTree/pdl[0]/version"), u"<none>") << c.personalities;
    }
  }
}

TEST_F(PmlTree, TraySizesBecomeTrayEntries) {
  const struct {
    std::string sizes;
    std::vector<std::u16string> names;
  } cases[] = {
      {"<Tray2Size>A4</Tray2Size><Tray3Size>A5</Tray3Size>", {u"Tray 2", u"Tray 3"}},
      {"<Tray1Size></Tray1Size><Tray5Size>Letter</Tray5Size>", {u"Tray 5"}},
      {"<Tray1Size></Tray1Size>", {}},
  };
  for (const auto& c : cases) {
    device.Set("/jx/device/settings_paper_handling.xml", "<PaperHandling>" + c.sizes + "</PaperHandling>");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Gate(QPrint::TrayTableGate), !c.names.empty()) << c.sizes;
    for (size_t i = 0; i < c.names.size(); ++i) {
      std::u16string entry = u"/PMLTree/tray[" + std::u16string(1, char16_t(u'0' + i)) + u"]/";
      EXPECT_EQ(Text(entry + u"name"), c.names[i]) << c.sizes;
      EXPECT_EQ(Text(entry + u"type"), u"3") << c.sizes;
    }
    std::u16string after = u"/PMLTree/tray[" + std::u16string(1, char16_t(u'0' + c.names.size())) + u"]/name";
    EXPECT_EQ(Text(after), u"<none>") << c.sizes;
  }
}

TEST_F(PmlTree, ExistingTablesAreReadNotRebuilt) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Gate(QPrint::PdlTableGate));
  ASSERT_TRUE(Gate(QPrint::TrayTableGate));
  size_t before = device.count();
  EXPECT_TRUE(Gate(QPrint::PdlTableGate));
  EXPECT_TRUE(Gate(QPrint::TrayTableGate));
  EXPECT_EQ(device.count(), before);
  EXPECT_EQ(Text(u"/PMLTree/pdl[2]/version"), u"<none>");
  EXPECT_EQ(Text(u"/PMLTree/tray[3]/name"), u"<none>");
  EXPECT_EQ(Text(u"/PMLTree/tray[2]/name"), u"Tray 4");
  // Without the cached flag the table is built again, and none of the old
  // entries stays.
  EXPECT_TRUE(Gate(QPrint::TrayTableGate, 0));
  EXPECT_EQ(Text(u"/PMLTree/tray[0]/name"), u"Tray 1");
  EXPECT_EQ(Text(u"/PMLTree/tray[1]/name"), u"Tray 2");
  EXPECT_EQ(Text(u"/PMLTree/tray[2]/name"), u"Tray 4");
  EXPECT_EQ(Text(u"/PMLTree/tray[3]/name"), u"<none>");
  // One element holds both tables: two interpreters and three trays.
  int32_t entries = 0;
  ASSERT_TRUE(connection->ticket()->GetChildCount(u"/PMLTree", &entries));
  EXPECT_EQ(entries, 5);
}

TEST_F(PmlTree, GatesNeedAnItemAndATicket) {
  ASSERT_NE(Open(), nullptr);
  BidiQueryItem item("1.3.6.1.2.1.43.15.1.1.2.1", u"");
  QPrint::QueryItemRef ref(&item);
  EXPECT_FALSE(QPrint::PdlTableGate(item.oid, nullptr, connection->ticket(), 1));
  EXPECT_FALSE(QPrint::TrayTableGate(item.oid, &ref, nullptr, 1));
  EXPECT_EQ(Text(u"/PMLTree/pdl[0]/version"), u"<none>");
}

}  // namespace
