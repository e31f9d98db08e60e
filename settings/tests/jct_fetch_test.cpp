// The job capabilities fetched from a device's web server on the loopback
// address: the ticket archive it hands out fills the queue's store.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "http_test_server.h"
#include "zip_archive.h"
#include "settings/tickets/jct_fetch.h"
#include "settings/tickets/jct_manager.h"
#include "test_queue.h"
#include "ticket_test_util.h"
#include "win32/spooler.h"

namespace {

// Runs the capability fetch against small HTTP servers on the loopback address and checks what
// ends up in the queue's printer data under kJctDataKey. The tests seed that store with SetText,
// call RetrieveJctDataForAddress or RefreshJctData for the queue "Office", and read the result
// back through Get and State. Both readers have a marker for a missing value, so "not stored" can
// be told from any stored one the tests use. The last test needs no queue and hands archives
// straight to ExtractJctDocument.
class JctFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
    document_ = tickettest::ReadAll(tovtest::DataFile("tickets/jct_full.xml"));
    // An unreadable fixture file stops the test here instead of showing up later as a failed
    // fetch.
    ASSERT_FALSE(document_.empty());
  }
  std::u16string Get(const char16_t* name) {
    // The preset text survives when there is no such value, which is why the result of the read
    // can be ignored.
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
  // The ticket is the second member and deflated, so the fetch has to pass over the readme and
  // inflate.
  const std::string archive = ziptest::Zip({{"readme.txt", "not the ticket", false}, {"JobCapabilities.xml", document_, true}});
  // The handler captures these locals by reference. They are declared before the server, so they
  // are destroyed after it.
  std::atomic<int> asks{0};
  std::string asked;
  httptest::HttpServer device([&](const httptest::HttpRequest& r) {
    ++asks;
    asked = r.method + " " + r.path;
    return httptest::Answer(200, archive, "Content-Type: application/zip\r\n");
  });
  ASSERT_TRUE(device.ok());
  const std::string text = "127.0.0.1:" + std::to_string(device.port());
  // Widening character by character is enough because the address is plain ASCII.
  const std::u16string address(text.begin(), text.end());
  SetText(u"PNGPassthrough", u"enabled");  // the device's document does not name it

  ASSERT_TRUE(RetrieveJctDataForAddress(u"Office", false, address.c_str()));
  EXPECT_EQ(asked, "GET /jx/device/JobCapabilities/JobCapabilitiesTicket.zip");
  EXPECT_EQ(Get(u"MediaSize"), u"iso_a4_210x297mm;na_letter_8.5x11in;iso_a5_148x210mm;custom");
  EXPECT_EQ(Get(u"SecurePrintKeyProviders"), u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32};jx_EmbeddedPin_v1={numeric,4,}");
  EXPECT_EQ(Get(u"EconoMode"), u"true");
  // A fetch replaces the feature values and does not merge them: the text seeded above is gone.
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

TEST_F(JctFetchTest, ADeviceWithoutATicketLeavesTheStoreAsItWas) {
  httptest::HttpServer missing([](const httptest::HttpRequest&) { return httptest::Answer(404, "no such page"); });
  httptest::HttpServer garbage([](const httptest::HttpRequest&) { return httptest::Answer(200, "PK not a zip"); });
  ASSERT_TRUE(missing.ok() && garbage.ok());
  auto at = [](int port) {
    const std::string text = "127.0.0.1:" + std::to_string(port);
    return std::u16string(text.begin(), text.end());
  };
  // Three ways to fail: an error status, a good status with a body that is no archive, and a port
  // where nobody listens. Each round is forced and seeds the store anew.
  for (const std::u16string& address : {at(missing.port()), at(garbage.port()), at(httptest::ClosedPort())}) {
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    DeletePrinterDataExW(printer_, kJctDataKey, u"MediaType");
    SetText(u"MediaSize", u"iso_a4_210x297mm;na_letter_8.5x11in");
    SetText(u"Huelight", u"enabled");
    EXPECT_FALSE(RetrieveJctDataForAddress(u"Office", true, address.c_str()));
    EXPECT_EQ(Get(u"MediaSize"), u"iso_a4_210x297mm;na_letter_8.5x11in");
    EXPECT_EQ(Get(u"Huelight"), u"enabled");
    // A failed fetch does not fill in the missing media list, in contrast to the queue without a
    // device in the next test.
    EXPECT_EQ(Get(u"MediaType"), u"<absent>");
    EXPECT_EQ(State(), DWORD(-1));
  }
}

TEST_F(JctFetchTest, AQueueWithoutADeviceKeepsItsStoreAndGetsTheMissingMediaDefaults) {
  // The queue of the fixture prints to a port that names no device.
  SetText(u"MediaSize", u"iso_a4_210x297mm;na_letter_8.5x11in");
  SetText(u"Huelight", u"enabled");
  EXPECT_FALSE(RefreshJctData(u"Office", false));  // not asked for: nothing made up
  EXPECT_EQ(Get(u"MediaType"), u"<absent>");
  EXPECT_TRUE(RefreshJctData(u"Office", true));
  // An empty address counts as having no device and succeeds, whereas an address that does not
  // answer fails.
  EXPECT_TRUE(RetrieveJctDataForAddress(u"Office", true, u""));
  EXPECT_EQ(Get(u"MediaSize"), u"iso_a4_210x297mm;na_letter_8.5x11in");
  EXPECT_EQ(Get(u"Huelight"), u"enabled");
  EXPECT_EQ(Get(u"MediaType"), kDefaultMediaTypeList);
  // A device that asks for the extended lists gets them.
  DeletePrinterDataExW(printer_, kJctDataKey, u"MediaType");
  // With 2 stored in SupportsJCT the missing list is filled from the extended set. MediaType had
  // to be deleted first, because a list that is present is kept.
  DWORD extended = 2;
  SetPrinterDataExW(printer_, kJctDataKey, u"SupportsJCT", REG_DWORD, reinterpret_cast<LPBYTE>(&extended), 4);
  EXPECT_TRUE(RefreshJctData(u"Office", true));
  EXPECT_EQ(Get(u"MediaType"), kExtendedMediaTypeList);
  // An unknown queue fails even when defaults are asked for.
  EXPECT_FALSE(RefreshJctData(u"No Such Queue", true));
}

TEST(JctTicketArchive, StoredAndDeflatedMembersComeOutWholeAndBrokenArchivesGiveNothing) {
  // The long run of one character deflates to far less than its length, so getting the text back
  // in full shows that it was really inflated.
  const std::string xml = "<?xml version=\"1.0\"?><JobCapabilities>" + std::string(3000, 'x') + "</JobCapabilities>";
  std::string out;
  ASSERT_TRUE(ExtractJctDocument(ziptest::Zip({{"ticket.XML", xml, false}}), out));
  EXPECT_EQ(out, xml);
  // The member named .xml wins over an earlier one. Without such a name, as in the next archive,
  // the first member is taken.
  ASSERT_TRUE(ExtractJctDocument(ziptest::Zip({{"a.bin", "first", false}, {"b.xml", xml, true}}), out));
  EXPECT_EQ(out, xml);
  ASSERT_TRUE(ExtractJctDocument(ziptest::Zip({{"only", "first member", true}}), out));
  EXPECT_EQ(out, "first member");

  const std::string good = ziptest::Zip({{"t.xml", xml, true}});
  // A zip end record without a comment is 22 bytes long, so the tail still looks like an archive
  // while the data before it is incomplete.
  std::string cut = good.substr(0, good.size() / 2) + good.substr(good.size() - 22);  // data gone, end record kept
  std::string corrupt = good;
  // A local header takes 30 bytes plus the 5 of the name "t.xml", so without an extra field the
  // data starts at 35 and byte 40 lies inside it.
  corrupt[40] = char(corrupt[40] ^ 0x55);  // inside the deflated data
  for (const std::string& bad : {std::string(), std::string("<JobCapabilities/>"), good.substr(0, good.size() - 1),
                                 cut, corrupt, ziptest::Zip({})}) {
    EXPECT_FALSE(ExtractJctDocument(bad, out));
    // `out` still holds "first member" when the loop starts, so the first round proves that a
    // failure clears it.
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
