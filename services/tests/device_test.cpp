// The device's web server: the cached address, the probe of the device page
// against a loopback web server, and the candidates that give none.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "device.h"
#include "http_test_server.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void Install(const std::u16string& host) {
    ASSERT_EQ(platform::AddTcpPort(u"IP_DEVICE", host, 9100), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Package(tovtest::DataPackage(u"Tessly Device Tester", "services.gpd"))
                                   .Port(u"IP_DEVICE")));
  }
  void SetText(const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(name), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                              DWORD(2 * (value.size() + 1))),
              DWORD(ERROR_SUCCESS));
  }
  std::u16string Cached() {
    char16_t text[200] = {};
    DWORD type = 0, needed = 0;
    GetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"JXEWSIPAddress"), &type, reinterpret_cast<LPBYTE>(text),
                    sizeof text - 2, &needed);
    return text;
  }
  // The bidi address names the loopback server's port on the queue's own port.
  void PointBidiAt(int port) {
    SetText(u"BIDICurrentPort", u"IP_DEVICE");
    SetText(u"BIDIDeviceAddress", platform::FromUtf8("127.0.0.1:" + std::to_string(port)));
  }

  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
};

TEST_F(DeviceTest, ACachedAddressEqualToThePortsIsUsedWithoutARequest) {
  std::atomic<int> requests{0};
  httptest::HttpServer server([&](const httptest::HttpRequest&) {
    ++requests;
    return httptest::Answer(200, "ok");
  });
  Install(u"127.0.0.1");
  PointBidiAt(server.port());
  SetText(u"JXEWSIPAddress", u"127.0.0.1,0");
  CDevice device(queue_.name().c_str());
  ASSERT_TRUE(device.GetWebServer());
  EXPECT_EQ(device.WebServer()->Url().Text(), u"127.0.0.1");
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(DeviceTest, OtherwiseTheDevicePageIsProbedAndAnyAnswerCounts) {
  std::string path, agent;
  httptest::HttpServer server([&](const httptest::HttpRequest& request) {
    path = request.path;
    const size_t at = request.raw.find("User-Agent: ");
    if (at != std::string::npos) agent = request.raw.substr(at + 12, request.raw.find("\r\n", at) - at - 12);
    return httptest::Answer(404, "none");
  });
  Install(u"127.0.0.1");
  PointBidiAt(server.port());
  // A cache that is not the port's address is not taken.
  SetText(u"JXEWSIPAddress", u"192.0.2.9,0");
  CDevice device(queue_.name().c_str());
  ASSERT_TRUE(device.GetWebServer());
  const std::u16string url = platform::FromUtf8("http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(device.WebServer()->Url().Text(), url);
  EXPECT_EQ(path, "/jx/device/this.LCDispatcher");
  EXPECT_EQ(agent, "ZOR");
  // Cached as a bare host and port, as the other readers of the value take it.
  EXPECT_EQ(Cached(), platform::FromUtf8("127.0.0.1:" + std::to_string(server.port()) + ",0"));
}

TEST_F(DeviceTest, AClosedPortOrAUncCandidateGivesNoServer) {
  Install(u"127.0.0.1");
  {
    PointBidiAt(httptest::ClosedPort());
    CDevice device(queue_.name().c_str());
    EXPECT_FALSE(device.GetWebServer());
  }
  {
    SetText(u"BIDIDeviceAddress", u"\\\\server\\share");
    CDevice device(queue_.name().c_str());
    EXPECT_FALSE(device.GetWebServer());
  }
  // A bidi port that is not the queue's leaves the bidi address empty.
  SetText(u"BIDICurrentPort", u"OTHER");
  CDevice device(queue_.name().c_str());
  EXPECT_TRUE(device.GetBidiAddressUrl().Text().empty());
  EXPECT_EQ(Cached(), u"");
}

TEST(JXUrl, SchemesAndUncPaths) {
  struct {
    const char16_t* text;
    bool answer;
    const char16_t* after;
  } cases[] = {{u"", true, u""},
               {u"HTTPS://a", true, u"HTTPS://a"},
               {u"printer.example", true, u"http://printer.example"},
               {u"\\\\host\\share", false, u"\\\\host\\share"}};
  for (const auto& c : cases) {
    CJXUrl url;
    url.Set(c.text);
    EXPECT_EQ(url.AddHttpScheme(), c.answer);
    EXPECT_EQ(url.Text(), c.after);
  }
}

}  // namespace
