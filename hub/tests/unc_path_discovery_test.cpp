// Share discovery: share-path rules, typed shares checked through the spooler,
// network-OS queues through the two outside modules, and the item dialog's
// display names; and the search of an IPX share device's network.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bidi/bidi_query_item.h"
#include "hub/unc_bidi_helper.h"
#include "hub/unc_path_discovery.h"
#include "platform/ipx_table.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/registry.h"
#include "win32/winsock2.h"

namespace unc_path_discovery_test {

using QPrint::PrintPath;
using QPrint::UNCPathDiscovery;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(SharePaths, WhatIsASharePath) {
  struct Case {
    const char16_t* text;
    bool share;
  };
  const Case cases[] = {{u"\\\\srv\\q", true},   {u"\\\\srv\\q\\", true}, {u"\\\\srv\\q\\x", false},
                        {u"\\\\srv", false},     {u"\\\\s", false},       {u"\\\\\\q12", false},
                        {u"srv\\queue", false},  {u"\\\\srv\\\\", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(UNCPathDiscovery::IsSharePath(c.text), c.share);
  }
  EXPECT_EQ(UNCPathDiscovery::SharePathFromItemName(u"Office (\\\\srv)"), u"\\\\srv\\Office");
  EXPECT_EQ(UNCPathDiscovery::SharePathFromItemName(u"Hall Printer  (srv2)"), u"\\\\srv2\\Hall Printer");
  EXPECT_EQ(UNCPathDiscovery::SharePathFromItemName(u"Office"), u"");
  UNCPathDiscovery service;
  QPrint::PrintPathList results;
  EXPECT_EQ(service.Discover(nullptr, nullptr, results, 0), 3u);
  EXPECT_EQ(service.Discover(nullptr, nullptr, results, 0x8 | 0x20), 3u) << "never on a background thread";
}

class Shares : public tovtest::QueueTest {
 protected:
  void ListNetOSQueue(const char16_t* module, const std::u16string& queue) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(u"SOFTWARE\\Morvane-Tessaly\\") + module).c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string list = queue + u'\0' + u'\0';
    RegSetValueExW(key, u"Queues", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                   DWORD(list.size() * sizeof(char16_t)));
    RegCloseKey(key);
  }
  UNCPathDiscovery service_;
};

TEST_F(Shares, ATypedShareTheSpoolerOpensIsAWindowsShare) {
  ASSERT_EQ(platform::AddConnection(u"\\\\srv", u"Office", queue_.driver(), u"IP_10.1.2.3"), DWORD(ERROR_SUCCESS));
  QPrint::PrintPathList results;
  ASSERT_EQ(service_.ResolveAddress(nullptr, u"\\\\srv\\Office", u"Nick", u"Shown", u"", results), 0u);
  ASSERT_EQ(results.size(), 1u);
  PrintPath& path = *results.front();
  EXPECT_EQ(path.GetStringAttribute(u"UNCPath"), u"\\\\srv\\Office");
  EXPECT_EQ(path.GetStringAttribute(u"Address"), u"\\\\srv\\Office");
  EXPECT_EQ(path.GetStringAttribute(u"Nickname"), u"Nick");
  EXPECT_EQ(path.GetNumericAttribute(u"WindowsUNC"), 1u);
  EXPECT_EQ(path.GetNumericAttribute(u"ManuallyEntered"), 1u);
  EXPECT_EQ(path.GetStringAttribute(u"NetOSAddress"), u"");
  EXPECT_EQ(path.configurators.size(), 1u);
  EXPECT_EQ(path.features.size(), 1u);
  EXPECT_EQ(service_.Verify(nullptr, &path), 0u);

  EXPECT_EQ(service_.ResolveAddress(nullptr, u"\\\\srv\\Office\\x", u"", u"", u"", results), 3u);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(Shares, AQueueOfTheNetworkOSAndAnUnreachableShare) {
  ListNetOSQueue(u"tovsib36", u"\\\\nw\\Hall");
  QPrint::PrintPathList results;
  ASSERT_EQ(service_.ResolveAddress(nullptr, u"\\\\nw\\hall", u"", u"hall", u"", results), 0u);
  PrintPath& path = *results.front();
  EXPECT_EQ(path.GetStringAttribute(u"NetOSAddress"), u"\\\\nw\\hall");
  EXPECT_NE(path.GetNumericAttribute(u"WindowsUNC"), 1u);
  path.SetStringAttribute(u"NetOSAddress", u"", true);
  EXPECT_EQ(service_.Verify(nullptr, &path), 0u);
  EXPECT_EQ(path.GetStringAttribute(u"NetOSAddress"), u"\\\\nw\\hall");

  // Stored as a share of this platform, the modules are not asked: the share
  // itself does not open.
  path.SetNumericAttribute(u"WindowsUNC", 1, true);
  EXPECT_EQ(service_.Verify(nullptr, &path), 2u);
  PrintPath gone;
  gone.SetStringAttribute(u"UNCPath", u"\\\\nowhere\\q", true);
  EXPECT_EQ(service_.Verify(nullptr, &gone), 2u);
  EXPECT_EQ(service_.Verify(nullptr, nullptr), 3u);
}

TEST(SharePaths, TovhostBrowsesWithTheItemDialog) {
  tovtest::TempRoot root;
  const std::string script = root.path() + "/pick.ui", out = root.path() + "/out.txt";
  {
    std::ofstream f(script);
    f << "picker class=\"IFileOpenDialog\" : file \"\\\\\\\\srv\\\\Office\"\n";
  }
  const std::string host =
      "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" + root.path() + "' ";
  ASSERT_EQ(tovtest::RunShell(host + "hub discover share --ui-script '" + script + "' >'" + out + "' 2>&1"), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\\\\srv\\Office\t\\\\srv\\Office\n");
  EXPECT_EQ(tovtest::RunShell(host + "hub discover share --ui-policy cancel >/dev/null 2>&1"), 1);
}

// Records the addresses it is asked to open; the device answers on one.
struct RecordingConnection : QPrint::BidiPrinterConnectionIntf {
  bool Open(const char16_t*, const char16_t* address, ULONG_PTR kind, ULONG_PTR port) override {
    opened.push_back(std::u16string(address) + u" " + std::u16string(1, char16_t(u'0' + kind)) + u" " +
                     std::u16string(1, char16_t(u'0' + port)));
    return std::u16string(address) == answering;
  }
  bool Reopen() override { return false; }
  bool Close() override { return true; }
  bool GetValues(BidiQueryItem*, int) override { return false; }
  bool GetNextValues(BidiQueryItem*, int) override { return false; }
  int32_t GetChannelKind() override { return 0; }
  std::u16string answering;
  std::vector<std::u16string> opened;
};

TEST(ShareDevice, AnIpxNodeIsTriedOnEachLocalNetworkFromTheLastAdapter) {
  tovtest::TempRoot root;
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  platform::ipx::Table table;
  for (std::array<uint8_t, 4> net : {std::array<uint8_t, 4>{0x00, 0x00, 0x1A, 0x2B},
                                     std::array<uint8_t, 4>{0xC0, 0xFF, 0xEE, 0x01},
                                     std::array<uint8_t, 4>{0x00, 0x00, 0x1A, 0x2B}}) {
    platform::ipx::Adapter adapter;
    adapter.network = net;
    table.adapters.push_back(adapter);
  }
  platform::ipx::InstallTable(table);
  QPrint::PrintPath path;
  path.SetNumericAttribute(u"CorvexPortInfo", 8, true);
  path.SetNumericAttribute(u"CorvexPort", 5, true);
  RecordingConnection device;
  device.answering = u"00001A2B.000000000001";
  std::u16string node = u"1";
  EXPECT_TRUE(QPrint::FindIpxNetworkForNode(node, &path, &device));
  // The third adapter's network first; the first adapter's is the same one
  // and is not tried twice; the second's does not answer.
  EXPECT_EQ(device.opened, (std::vector<std::u16string>{u"00001A2B.000000000001 8 5"}));
  EXPECT_EQ(node, u"00001A2B.000000000001");
  EXPECT_EQ(path.GetStringAttribute(u"BidiPort"), u"00001A2B.000000000001");

  device.answering = u"nobody";
  device.opened.clear();
  node = u"2";
  EXPECT_FALSE(QPrint::FindIpxNetworkForNode(node, &path, &device));
  EXPECT_EQ(device.opened, (std::vector<std::u16string>{u"00001A2B.000000000002 8 5", u"C0FFEE01.000000000002 8 5"}));
  EXPECT_EQ(node, u"2");
  platform::ipx::RemoveTable();
  WSACleanup();
}

}  // namespace unc_path_discovery_test
