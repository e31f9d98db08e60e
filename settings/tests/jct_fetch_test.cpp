// The job capabilities fetched from a device's web server on the loopback
// address: the ticket archive it hands out fills the queue's store.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <vector>

#include "http_test_server.h"
#include "settings/tickets/jct_fetch.h"
#include "settings/tickets/jct_manager.h"
#include "test_queue.h"
#include "ticket_test_util.h"
#include "win32/spooler.h"

namespace {

void Put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string Deflate(const std::string& in) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Member {
  std::string name, content;
  bool deflated;
};

// A zip archive laid out by hand: local headers with their data, the central
// directory, the end record.
std::string Zip(const std::vector<Member>& members) {
  std::string archive, central;
  for (const Member& m : members) {
    const std::string data = m.deflated ? Deflate(m.content) : m.content;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(m.content.data()), uInt(m.content.size())));
    const uint32_t offset = uint32_t(archive.size());
    Put32(archive, 0x04034b50);
    Put16(archive, 20);
    Put16(archive, 0);
    Put16(archive, m.deflated ? 8 : 0);
    Put32(archive, 0);
    Put32(archive, crc);
    Put32(archive, uint32_t(data.size()));
    Put32(archive, uint32_t(m.content.size()));
    Put16(archive, uint32_t(m.name.size()));
    Put16(archive, 0);
    archive += m.name + data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, m.deflated ? 8 : 0);
    Put32(central, 0);
    Put32(central, crc);
    Put32(central, uint32_t(data.size()));
    Put32(central, uint32_t(m.content.size()));
    Put16(central, uint32_t(m.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += m.name;
  }
  const uint32_t at = uint32_t(archive.size());
  archive += central;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, uint32_t(members.size()));
  Put16(archive, uint32_t(members.size()));
  Put32(archive, uint32_t(central.size()));
  Put32(archive, at);
  Put16(archive, 0);
  return archive;
}

class JctFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
    document_ = tickettest::ReadAll(tovtest::DataFile("tickets/jct_full.xml"));
    ASSERT_FALSE(document_.empty());
  }
  std::u16string Get(const char16_t* name) {
    MultiTypeString out(u"<absent>");
    ReadPrinterDataString(printer_, name, out, kJctDataKey);
    return out.GetWide();
  }
  DWORD State() {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataExW(printer_, kJctDataKey, u"SupportsJCT", &type, reinterpret_cast<LPBYTE>(&value), 4,
                          &needed) != ERROR_SUCCESS)
      return DWORD(-1);
    return value;
  }
  void SetText(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, kJctDataKey, name, REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                DWORD((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
  std::string document_;
};

TEST_F(JctFetchTest, TheDevicesTicketArchiveFillsTheStoreOnceUnlessForced) {
  const std::string archive = Zip({{"readme.txt", "not the ticket", false}, {"JobCapabilities.xml", document_, true}});
  std::atomic<int> asks{0};
  std::string asked;
  httptest::HttpServer device([&](const httptest::HttpRequest& r) {
    ++asks;
    asked = r.method + " " + r.path;
    return httptest::Answer(200, archive, "Content-Type: application/zip\r\n");
  });
  ASSERT_TRUE(device.ok());
  const std::string text = "127.0.0.1:" + std::to_string(device.port());
  const std::u16string address(text.begin(), text.end());
  SetText(u"PNGPassthrough", u"enabled");  // the device's document does not name it

  ASSERT_TRUE(RetrieveJctDataForAddress(u"Office", false, address.c_str()));
  EXPECT_EQ(asked, "GET /jx/device/JobCapabilities/JobCapabilitiesTicket.zip");
  EXPECT_EQ(Get(u"MediaSize"), u"iso_a4_210x297mm;na_letter_8.5x11in;iso_a5_148x210mm;custom");
  EXPECT_EQ(Get(u"SecurePrintKeyProviders"), u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32};jx_EmbeddedPin_v1={numeric,4,}");
  EXPECT_EQ(Get(u"EconoMode"), u"true");
  EXPECT_EQ(Get(u"PNGPassthrough"), u"<absent>");
  EXPECT_EQ(State(), 1u);

  // Stored once: not fetched again unless forced.
  SetText(u"EconoMode", u"false");
  EXPECT_TRUE(RetrieveJctDataForAddress(u"Office", false, address.c_str()));
  EXPECT_EQ(asks.load(), 1);
  EXPECT_EQ(Get(u"EconoMode"), u"false");
  EXPECT_TRUE(RetrieveJctDataForAddress(u"Office", true, address.c_str()));
  EXPECT_EQ(asks.load(), 2);
  EXPECT_EQ(Get(u"EconoMode"), u"true");
}

TEST_F(JctFetchTest, ADeviceWithoutATicketKeepsTheStoreAndFillsOnlyTheMissingMediaDefaults) {
  httptest::HttpServer missing([](const httptest::HttpRequest&) { return httptest::Answer(404, "no such page"); });
  httptest::HttpServer garbage([](const httptest::HttpRequest&) { return httptest::Answer(200, "PK not a zip"); });
  ASSERT_TRUE(missing.ok() && garbage.ok());
  auto at = [](int port) {
    const std::string text = "127.0.0.1:" + std::to_string(port);
    return std::u16string(text.begin(), text.end());
  };
  for (const std::u16string& address : {at(missing.port()), at(garbage.port()), at(httptest::ClosedPort())}) {
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    DeletePrinterDataExW(printer_, kJctDataKey, u"MediaType");
    SetText(u"MediaSize", u"iso_a4_210x297mm;na_letter_8.5x11in");
    SetText(u"Huelight", u"enabled");
    EXPECT_FALSE(RetrieveJctDataForAddress(u"Office", true, address.c_str()));
    EXPECT_EQ(Get(u"MediaSize"), u"iso_a4_210x297mm;na_letter_8.5x11in");
    EXPECT_EQ(Get(u"Huelight"), u"enabled");
    EXPECT_EQ(Get(u"MediaType"), kDefaultMediaTypeList);
    EXPECT_EQ(State(), DWORD(-1));
  }
}

TEST(JctTicketArchive, StoredAndDeflatedMembersComeOutWholeAndBrokenArchivesGiveNothing) {
  const std::string xml = "<?xml version=\"1.0\"?><JobCapabilities>" + std::string(3000, 'x') + "</JobCapabilities>";
  std::string out;
  ASSERT_TRUE(ExtractJctDocument(Zip({{"ticket.XML", xml, false}}), out));
  EXPECT_EQ(out, xml);
  ASSERT_TRUE(ExtractJctDocument(Zip({{"a.bin", "first", false}, {"b.xml", xml, true}}), out));
  EXPECT_EQ(out, xml);
  ASSERT_TRUE(ExtractJctDocument(Zip({{"only", "first member", true}}), out));
  EXPECT_EQ(out, "first member");

  const std::string good = Zip({{"t.xml", xml, true}});
  std::string cut = good.substr(0, good.size() / 2) + good.substr(good.size() - 22);  // data gone, end record kept
  std::string corrupt = good;
  corrupt[40] = char(corrupt[40] ^ 0x55);  // inside the deflated data
  for (const std::string& bad : {std::string(), std::string("<JobCapabilities/>"), good.substr(0, good.size() - 1),
                                 cut, corrupt, Zip({})}) {
    EXPECT_FALSE(ExtractJctDocument(bad, out));
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
