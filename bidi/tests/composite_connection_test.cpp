// The composite-channel XML connection, through the composite-channel
// library, against device pages served on the loopback address.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bidi/composite_bidi_connection.h"
#include "bidi/http_bidi_connection.h"
#include "bidi/xml_tree_provider.h"
#include "foundation/kaly_print_driver.h"
#include "http_bidi_device.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "test_root.h"

namespace {

using bidipages::Device;
using QPrint::CompositeBidiConnection;

BidiQueryItem Get(QPrint::BidiPrinterConnectionIntf& connection, const std::string& oid) {
  BidiQueryItem item(oid.c_str(), u"");
  connection.GetValues(&item, 1);
  return item;
}

TEST(CompositeConnection, LedmDeviceAnswersEveryMediaType) {
  tovtest::TempRoot root;
  Device device(bidipages::LedmPages());
  CompositeBidiConnection connection(device.address().c_str());
  ASSERT_TRUE(connection.Reopen());
  EXPECT_EQ(connection.GetChannelKind(), QPrint::kBidiChannelLedm);
  for (int i = 0; i <= 32; ++i) {
    std::string oid = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.8.3." + std::to_string(13 + i) + ".1.0";
    BidiQueryItem item = Get(connection, oid);
    EXPECT_EQ(item.value.status, kBidiAnswered) << oid;
    EXPECT_EQ(item.value.text, "media" + std::to_string(13 + i)) << oid;
  }
  BidiQueryItem model = Get(connection, "1.3.6.1.2.1.25.3.2.1.3.1");
  EXPECT_EQ(model.value.text, "TOV Office 4500 Color");
  // The capacities come from the first-generation element name this channel
  // serves as well.
  EXPECT_EQ(Get(connection, "1.3.6.1.2.1.43.8.2.1.9.1.15").value.integer, 1400);
}

// A port without an address of its own (USB, WSD) handed over as the
// device's address opens nothing and asks nothing, of the device or of the
// name service (tools/offline-check.sh sees the latter).
TEST(CompositeConnection, APortsNameIsNoHostToAsk) {
  tovtest::TempRoot root;
  Device device(bidipages::LedmPages());
  platform::AddLocalPort(u"USB001");  // the machine may have it already
  ASSERT_EQ(platform::AddLocalPort(u"WSD-7a1f", u"WSD Port"), DWORD(ERROR_SUCCESS));
  for (const char16_t* port : {u"USB001", u"WSD-7a1f"}) {
    CompositeBidiConnection connection(port);
    EXPECT_FALSE(connection.Reopen()) << std::string(port, port + 6);
  }
  EXPECT_EQ(device.count(), 0u);
}

TEST(CompositeConnection, Ipv6DeviceAddress) {
  tovtest::TempRoot root;
  Device device(bidipages::LedmPages(), true);
  if (!device.ok()) GTEST_SKIP() << "no IPv6 loopback here";
  CompositeBidiConnection connection(device.address().c_str());
  ASSERT_TRUE(connection.Reopen());
  EXPECT_EQ(Get(connection, "1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0").value.text, "SN4200TEST");
}

TEST(CompositeConnection, ProductInformationDeviceNeedsNoSwitch) {
  tovtest::TempRoot root;
  Device device(bidipages::PlsPages());
  CompositeBidiConnection connection(device.address().c_str());
  ASSERT_TRUE(connection.Reopen());
  EXPECT_EQ(connection.GetChannelKind(), QPrint::kBidiChannelPlsXml);
  EXPECT_EQ(Get(connection, "1.3.6.1.4.1.11.2.3.9.1.1.7.0").value.text, "TOV Office 4000");
  BidiQueryItem tray = Get(connection, "1.3.6.1.2.1.43.8.2.1.13.1.1");
  EXPECT_EQ(tray.value.type, kBidiBinary);
  EXPECT_EQ(tray.value.text, "Tray 1");
}

TEST(CompositeConnection, EachDeviceGetsItsOwnType) {
  tovtest::TempRoot root;
  Device ledm(bidipages::LedmPages());
  Device pls(bidipages::PlsPages());
  CompositeBidiConnection first(ledm.address().c_str());
  ASSERT_TRUE(first.Reopen());
  EXPECT_EQ(first.GetChannelKind(), QPrint::kBidiChannelLedm);
  CompositeBidiConnection second(pls.address().c_str());
  ASSERT_TRUE(second.Reopen());
  EXPECT_EQ(second.GetChannelKind(), QPrint::kBidiChannelPlsXml);
  EXPECT_EQ(Get(second, "1.3.6.1.2.1.25.3.2.1.3.1").value.text, "TOV Office 4000");
}

TEST(CompositeConnection, OpenFailsCleanly) {
  tovtest::TempRoot root;
  CompositeBidiConnection empty(u"");
  EXPECT_FALSE(empty.Reopen());
  EXPECT_EQ(empty.ticket(), nullptr);
  const std::string closed = "127.0.0.1:" + std::to_string(httptest::ClosedPort());
  CompositeBidiConnection unreachable(std::u16string(closed.begin(), closed.end()).c_str());
  EXPECT_FALSE(unreachable.Reopen());
  EXPECT_EQ(unreachable.ticket(), nullptr);
  EXPECT_EQ(unreachable.oidObject(), nullptr);
  EXPECT_EQ(unreachable.GetChannelKind(), 0);
  CompositeBidiConnection malformed(u"127.0.0.1:notaport");
  EXPECT_FALSE(malformed.Reopen());
}

TEST(CompositeConnection, ProvidersByConnectionKind) {
  tovtest::TempRoot root;
  CompositeBidiConnection composite(u"x");
  QPrint::HttpBidiConnection web(u"x");
  QPrint::XmlTreeProvider* a = QPrint::GetXmlTreeProviderForConnection(&composite);
  QPrint::XmlTreeProvider* b = QPrint::GetXmlTreeProviderForConnection(&web);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(QPrint::GetXmlTreeProviderForConnection(&composite), a);
  EXPECT_EQ(QPrint::GetXmlTreeProviderForConnection(nullptr), nullptr);
  // Connections of other devices, on other threads, never share one.
  CompositeBidiConnection secondComposite(u"y");
  QPrint::HttpBidiConnection secondWeb(u"y");
  EXPECT_NE(QPrint::GetXmlTreeProviderForConnection(&secondComposite), a);
  EXPECT_NE(QPrint::GetXmlTreeProviderForConnection(&secondWeb), b);
  EXPECT_TRUE(QPrint::LoadCompositeChannelLibrary());
}

}  // namespace

namespace {

// A composite-channel library without the five entry points: no composite
// connection opens, and nothing is asked of the device.
TEST(CompositeConnection, LibraryWithoutTheEntryPointsOpensNothing) {
  // The composite-channel library is loaded once per process.
  if (!tovtest::InOwnProcess()) return;
  tovtest::TempRoot root;
  std::u16string directory;
  ASSERT_TRUE(GetPrinterDriverDirectoryPath(directory, nullptr));
  auto native = platform::MapWindowsPath(directory);
  ASSERT_TRUE(native);
  // The library is looked for in the driver directory's "3" folder first.
  std::filesystem::create_directories(*native + "/3");
  std::filesystem::copy_file(std::string(TOV_OUTPUT_DIR) + "/libtovsib27.so", *native + "/3/libtovsib16.so");
  Device device(bidipages::LedmPages());
  EXPECT_FALSE(QPrint::LoadCompositeChannelLibrary());
  CompositeBidiConnection connection(device.address().c_str());
  EXPECT_EQ(QPrint::GetXmlTreeProviderForConnection(&connection), nullptr);
  EXPECT_FALSE(connection.Reopen());
  EXPECT_EQ(device.count(), 0u);
}

}  // namespace
