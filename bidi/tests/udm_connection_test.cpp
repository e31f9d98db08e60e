#include "bidi/udm_connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "bidi/data_map_document.h"
#include "bidi/udm_client.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/windows.h"

using QPrint::IsPrintContractVersionSupported;
using QPrint::SNMPConnection;
using QPrint::UDMConnection;
using QPrint::WSDConnection;

namespace {

TEST(UdmConnectionRules, PrintContractRule) {
  struct Case {
    int32_t major, minor;
    bool supported;
  } cases[] = {{0, 4, false}, {0, 5, true}, {0, 99, true}, {1, 0, true}, {1, -1, true},
               {3, 7, true},  {-1, 9, false}, {-1, -1, false}, {0, -1, false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsPrintContractVersionSupported(c.major, c.minor), c.supported) << c.major << "." << c.minor;
}

TEST(UdmConnectionRules, KindsAndChannel) {
  tovtest::TempRoot root;
  UDMConnection port(u"USB001", u"Office", 0);
  WSDConnection wsd(u"WSD-1", u"Office");
  SNMPConnection network(u"127.0.0.1", nullptr);
  EXPECT_EQ(port.Client()->Kind(), 0);
  EXPECT_EQ(wsd.Client()->Kind(), 1);
  EXPECT_EQ(network.Client()->Kind(), 2);
  for (UDMConnection* c : {&port, static_cast<UDMConnection*>(&wsd), static_cast<UDMConnection*>(&network)})
    EXPECT_EQ(c->GetChannelKind(), 0);
}

// Nothing is asked of a client that was never opened: every request fails
// and no special item is answered.
TEST(UdmConnectionRules, ClosedConnectionAnswersNothing) {
  tovtest::TempRoot root;
  UDMConnection connection(u"ipp://127.0.0.1:1/ipp/print", u"Office", 0);
  BidiQueryItem items[] = {{"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"}, {"", u"IsWSPreparedToPrintSupported"}};
  EXPECT_FALSE(connection.GetValues(items, 2));
  EXPECT_FALSE(connection.GetNextValues(items, 1));
  EXPECT_FALSE(connection.GetValues(&items[1], 1));
  BidiQueryItem prepare("", u"SendWSPreparedToPrint");
  EXPECT_FALSE(connection.GetValues(&prepare, 1));
  EXPECT_FALSE(connection.GetValues(nullptr, 1));
  EXPECT_EQ(items[0].value.status, kBidiNotAsked);
  EXPECT_TRUE(connection.Close());
}

std::u16string ModuleName(HMODULE module) {
  char16_t name[MAX_PATH] = {};
  GetModuleFileNameW(module, name, MAX_PATH);
  return platform::ToLower(name);
}

TEST(UdmClientLibraries, ArchitectureChoosesTheLibraryPair) {
  tovtest::TempRoot root;
  // The process's own architecture comes back after the case: the client
  // refuses to load without one.
  char16_t before[64] = {};
  const DWORD beforeLength = GetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", before, 64);
  struct Case {
    const char16_t* architecture;
    const char16_t* deviceIo;
    const char16_t* dataMap;
  } cases[] = {{u"X86", u"tovsib10.dll", u"tovsib08.dll"},
               {u"x86", u"tovsib10.dll", u"tovsib08.dll"},
               {u"AMD64", u"tovsib09.dll", u"tovsib07.dll"},
               {u"ARM64", u"tovsib09.dll", u"tovsib07.dll"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.architecture));
    ASSERT_TRUE(SetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", c.architecture));
    UdmClient client(u"127.0.0.1", u"Office", 2);
    ASSERT_EQ(client.LoadUdmHelperLibraries(), S_OK);
    EXPECT_NE(ModuleName(client.DeviceIoLibrary()).find(c.deviceIo), std::u16string::npos);
    EXPECT_NE(ModuleName(client.DataMapLibrary()).find(c.dataMap), std::u16string::npos);
    ASSERT_EQ(client.CreateDeviceAddress(), S_OK);
    EXPECT_TRUE(client.IsOpen());
    EXPECT_EQ(client.Close(), S_OK);
    EXPECT_FALSE(client.LibrariesLoaded());
    EXPECT_EQ(client.DeviceAddress(), nullptr);
  }
  SetEnvironmentVariableW(u"PROCESSOR_ARCHITECTURE", beforeLength && beforeLength < 64 ? before : nullptr);
}

TEST(UdmClientLibraries, AddressComesFromTheAddressThePortOrTheQueue) {
  tovtest::TempRoot root;
  struct Case {
    const char16_t* portText;
    int kind;
    bool made;
  } cases[] = {
      {u"127.0.0.1", 2, true},
      {u"ipp://127.0.0.1:8631/ipp/print", 0, true},
      {u"http://[::1]:8631/ipp/print", 1, true},
      {u"bad host;rm", 2, false},  // not a host: refused, and no queue to fall back on
      {u"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.portText));
    UdmClient client(c.portText, u"NoSuchQueue", c.kind);
    ASSERT_EQ(client.LoadUdmHelperLibraries(), S_OK);
    EXPECT_EQ(SUCCEEDED(client.CreateDeviceAddress()), c.made);
    EXPECT_EQ(client.IsOpen(), c.made);
  }
}

// The host a client's device address names, empty when it has none.
std::u16string HostOf(const UdmClient& client) {
  IUdmDeviceAddress* device = nullptr;
  if (!client.DeviceAddress() ||
      FAILED(client.DeviceAddress()->QueryInterface(IID_IUdmDeviceAddress, reinterpret_cast<void**>(&device))))
    return u"";
  BSTR host = nullptr;
  device->GetHost(&host);
  device->Release();
  std::u16string out = host ? host : u"";
  SysFreeString(host);
  return out;
}

// A port's name is never looked up as a host name: the device's address is
// the one its record holds, or one the name spells out; a port without
// either (USB, WSD, a parallel port, a TCP/IP port whose record names no
// host) gives no device address at all, through any of the three exports.
TEST(UdmClientLibraries, APortsNameIsNeverTakenForAHostName) {
  tovtest::TempRoot root;
  ASSERT_EQ(platform::AddTcpPort(u"Lab1", u"localhost", 9100), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddLocalPort(u"Lab2"), DWORD(ERROR_SUCCESS));
  platform::AddLocalPort(u"USB001");  // the machine may have it already
  ASSERT_EQ(platform::AddLocalPort(u"WSD-7a1f", u"WSD Port"), DWORD(ERROR_SUCCESS));
  tovtest::TestQueue usbQueue, labQueue;
  ASSERT_TRUE(usbQueue.Install(tovtest::QueueSetup().Gpd(u"tov.gpd").Queue(u"UsbQueue").Port(u"USB001").NotOpened()));
  ASSERT_TRUE(labQueue.Install(
      tovtest::QueueSetup().AlreadyInstalled().Gpd(u"tov.gpd").Queue(u"LabQueue").Port(u"Lab1").NotOpened()));
  struct Case {
    const char16_t* portText;
    const char16_t* queue;
    int kind;
    const char16_t* host;  // empty: no device address
  } cases[] = {
      {u"USB001", u"NoSuchQueue", 0, u""},
      {u"USB001", u"NoSuchQueue", 2, u""},
      {u"WSD-7a1f", u"NoSuchQueue", 1, u""},
      {u"LPT1:", u"NoSuchQueue", 2, u""},
      {u"TS001", u"NoSuchQueue", 0, u""},
      {u"Lab2", u"NoSuchQueue", 2, u""},
      {u"Lab2", u"NoSuchQueue", 0, u""},
      {u"", u"UsbQueue", 0, u""},
      // The record's host, for a port's name given as an address too.
      {u"Lab1", u"NoSuchQueue", 2, u"localhost"},
      {u"Lab1", u"NoSuchQueue", 0, u"localhost"},
      {u"", u"LabQueue", 0, u"localhost"},
      // Addresses a name spells out.
      {u"IP_127.0.0.7", u"NoSuchQueue", 0, u"127.0.0.7"},
      {u"HST_localhost", u"NoSuchQueue", 0, u"localhost"},
      {u"127.0.0.8:raw", u"NoSuchQueue", 0, u"127.0.0.8"},
      {u"127.0.0.9", u"NoSuchQueue", 2, u"127.0.0.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.portText) + " / " + platform::ToUtf8(c.queue));
    UdmClient client(c.portText, c.queue, c.kind);
    ASSERT_EQ(client.LoadUdmHelperLibraries(), S_OK);
    const bool made = *c.host != 0;
    EXPECT_EQ(SUCCEEDED(client.CreateDeviceAddress()), made);
    EXPECT_EQ(HostOf(client), c.host);
  }
}

TEST(UdmClientTempFile, GeneratedMapFileIsNewUniqueAndNamedPwfHexXml) {
  tovtest::TempRoot root;
  std::u16string a, b;
  ASSERT_EQ(UdmClient::CreateTempDataMapFile(a), S_OK);
  ASSERT_EQ(UdmClient::CreateTempDataMapFile(b), S_OK);
  EXPECT_NE(a, b);
  char16_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  for (const auto& name : {a, b}) {
    std::string text = platform::ToUtf8(name);
    EXPECT_EQ(name.rfind(temp, 0), 0u) << text;
    EXPECT_TRUE(std::regex_match(text.substr(platform::ToUtf8(temp).size()), std::regex("pwf[0-9A-F]{1,4}\\.xml")))
        << text;
    auto native = platform::MapWindowsPath(name);
    ASSERT_TRUE(native);
    EXPECT_TRUE(std::filesystem::exists(*native));
    EXPECT_EQ(std::filesystem::file_size(*native), 0u);
  }
}

}  // namespace

namespace {

int TempMaps() {
  char16_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  auto folder = platform::MapWindowsPath(temp);
  int n = 0;
  if (!folder || !std::filesystem::exists(*folder)) return 0;
  for (const auto& e : std::filesystem::directory_iterator(*folder))
    if (e.path().filename().string().rfind("pwf", 0) == 0) ++n;
  return n;
}

void SetLibraryDword(const char16_t* name, DWORD v) {
  HKEY k = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(k);
}

// A map that cannot be generated, or a device that does not answer, is a
// failed request: the items stay unanswered and no map file is left behind.
TEST(UdmConnectionFailures, UnmappableItemsAndSilentDevicesFailWithoutLeftovers) {
  tovtest::TempRoot root;
  SetLibraryDword(u"MaxTimeoutMs", 100);
  SetLibraryDword(u"SnmpPort", 9);  // discard: no agent answers there
  UDMConnection connection(u"ipp://127.0.0.1:9/ipp/print", u"Office", 0);
  ASSERT_TRUE(connection.Open(nullptr, nullptr, 0, 0));  // making the address asks nothing
  struct Case {
    const char* what;
    const char* oid;
  } cases[] = {{"speed alone makes no map", "1.3.6.1.2.1.43.13.4.1.4.1.1"},
               {"no row for the OID", "1.3.6.1.2.1.43.11.1.1.4.1.4"},
               {"the device does not answer", "1.3.6.1.2.1.25.3.2.1.3.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BidiQueryItem item(c.oid, u"x");
    EXPECT_FALSE(connection.GetValues(&item, 1));
    EXPECT_FALSE(connection.GetNextValues(&item, 1));
    EXPECT_EQ(item.value.status, kBidiNotAsked);
    EXPECT_EQ(TempMaps(), 0);
  }
  EXPECT_FALSE(connection.Client()->IsKestrinDevice());
}

TEST(UdmConnectionFailures, GenerationIntoAnUnwritablePlaceFails) {
  tovtest::TempRoot root;
  BidiQueryItem item("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  EXPECT_LT(GenerateIppDataMapFile(u"C:\\no\\such\\folder\\map.xml", &item, 1), 0);
}

}  // namespace
