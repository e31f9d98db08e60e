#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "platform/devices.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace port_host_address_test {

namespace {

constexpr const char16_t* kPorts = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Net Port Monitor\\Ports\\";

void SetText(const std::u16string& key, const char16_t* name, const std::u16string& value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

void SetDword(const std::u16string& key, const char16_t* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  RegCloseKey(k);
}

// A network bridge on the IEEE 1394 bus as the printer device class lists
// it, with the inquiry data its device answers (null: no device attached).
void AddBridge(const std::u16string& instance, DWORD portNumber, const std::u16string& link, const std::string* inquiry) {
  const std::u16string key =
      u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\" + instance;
  SetText(key + u"\\#\\Device Parameters", u"Base Name", u"1394_");
  SetDword(key + u"\\#\\Device Parameters", u"Port Number", portNumber);
  SetText(key + u"\\#", u"SymbolicLink", link);
  if (!inquiry) return;
  const std::string file = platform::DeviceFilePath(link);
  ASSERT_FALSE(file.empty());
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << *inquiry;
}

std::u16string Address(const char16_t* port, int* answer) {
  char16_t out[260] = u"untouched";
  *answer = GetPortHostAddress(port, out, nullptr, nullptr);
  return out;
}

}  // namespace

TEST(PortHostAddress, LocalMonitorValuesInOrder) {
  tovtest::TempRoot root;
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.2.3.4", u"10.2.3.4", 9100), DWORD(ERROR_SUCCESS));
  std::u16string key = kPorts;
  SetText(key + u"V6", u"IPAddress", u"");
  SetText(key + u"V6", u"IPV6AddressEx", u"fe80::2:3%12");
  SetText(key + u"ID", u"IPAddress", u"");
  SetText(key + u"ID", u"HostName", u"");
  SetText(key + u"ID", u"JXNetworkPrinterID", u"NPI0A1B2C");
  SetText(key + u"HN", u"IPAddress", u"");
  SetText(key + u"HN", u"HostName", u"printhost");
  SetText(key + u"EMPTY", u"IPAddress", u"");
  SetText(key + u"LPT4:", u"IPAddress", u"10.7.7.7");

  struct {
    const char16_t* port;
    int answer;
    const char16_t* address;
  } cases[] = {
      {u"IP_10.2.3.4", 1, u"10.2.3.4"},  // the standard monitor's own key
      {u"V6", 1, u"fe80::2:3"},          // zone index cut off
      {u"ID", 1, u"NPI0A1B2C"},
      {u"HN", 1, u"printhost"},
      {u"EMPTY", 0, u"untouched"},       // no address at all
      {u"v6", 0, u"untouched"},          // port names match with their letter case
      {u"LPT4:", 1, u"10.7.7.7"},        // not one of the fixed local ports
      {u"LPT1:", 0, u"untouched"},
      {u"FILE:", 0, u"untouched"},
      {u"USB001", 0, u"untouched"},
      {u"1394_2", 0, u"untouched"},      // no bridge device
  };
  for (auto& c : cases) {
    int answer = -1;
    std::u16string address = Address(c.port, &answer);
    EXPECT_EQ(answer, c.answer) << std::string(c.port, c.port + std::char_traits<char16_t>::length(c.port));
    if (c.answer) {
      EXPECT_EQ(address, c.address);
    }
  }
}

// The 1394 route finds the bridge the printer class lists for the port's
// number and reads the address from bytes 36 to 39 of its inquiry data.
TEST(PortHostAddress, Ieee1394BridgesAnswerFromTheirInquiryData) {
  tovtest::TempRoot root;
  std::string withAddress(96, '\0');
  withAddress[8] = 'T';  // vendor text; the address comes after it
  const unsigned char bytes[4] = {10, 0, 0, 7};
  withAddress.replace(36, 4, reinterpret_cast<const char*>(bytes), 4);
  const std::string zeros(96, '\0');
  const std::string shortAnswer(20, '\x01');
  AddBridge(u"##?#SBP2#BRIDGE&2", 2, u"\\\\?\\SBP2#Bridge&2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", &withAddress);
  AddBridge(u"##?#SBP2#BRIDGE&3", 3, u"\\\\?\\SBP2#Bridge&3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", &zeros);
  AddBridge(u"##?#SBP2#BRIDGE&4", 4, u"\\\\?\\SBP2#Bridge&4#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", &shortAnswer);
  AddBridge(u"##?#SBP2#BRIDGE&5", 5, u"\\\\?\\SBP2#Bridge&5#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", nullptr);
  AddBridge(u"##?#USB#PRINTER&6", 6, u"\\\\?\\USB#Printer&6#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", &withAddress);
  AddBridge(u"##?#SBP2#BRIDGE&7", 7, u"\\\\?\\SBP2#%s#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", &withAddress);
  struct {
    const char16_t* port;
    int answer;
    const char16_t* address;
  } cases[] = {
      {u"1394_2", 1, u"10.0.0.7"},
      {u"1394_3", 0, u"untouched"},  // all-zero address bytes
      {u"1394_4", 0, u"untouched"},  // inquiry data too short to hold one
      {u"1394_5", 0, u"untouched"},  // listed, but no device attached
      {u"1394_6", 0, u"untouched"},  // not a bridge on the 1394 bus
      {u"1394_7", 0, u"untouched"},  // a path with a format mark is not opened
      {u"1394_9", 0, u"untouched"},  // no such port number
      {u"1394_", 0, u"untouched"},   // no number at all
  };
  for (auto& c : cases) {
    int answer = -1;
    const std::u16string address = Address(c.port, &answer);
    const std::string name(c.port, c.port + std::char_traits<char16_t>::length(c.port));
    EXPECT_EQ(answer, c.answer) << name;
    EXPECT_EQ(address, c.address) << name;
  }
}

// A route that answers success must also give an address.
TEST(PortHostAddress, SuccessAlwaysCarriesAnAddress) {
  tovtest::TempRoot root;
  SetText(std::u16string(kPorts) + u"NOHOST", u"IPAddress", u"");
  SetText(std::u16string(kPorts) + u"NOHOST", u"HostName", u"");
  char16_t out[260] = {};
  EXPECT_EQ(GetPortHostAddress(u"NOHOST", out, nullptr, nullptr), 0);
  EXPECT_EQ(GetPortHostAddress(u"WSD-1234", out, nullptr, nullptr), 0);  // no queue, no component
  EXPECT_EQ(GetPortHostAddress(nullptr, out, nullptr, nullptr), 0);
}

// A clustered queue's port data lives under the cluster's spooler resource,
// not in the local monitor keys: without a cluster service there is no answer.
TEST(PortHostAddress, ClusterQueuesUseTheClusterRoute) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.name = u"Address Test Driver";
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.3.3.3", u"10.3.3.3", 9100), DWORD(ERROR_SUCCESS));
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(package).Queue(u"Clustered").Port(u"IP_10.3.3.3")));
  HANDLE h = queue.printer();
  char16_t out[260] = {};
  ASSERT_EQ(GetPortHostAddress(u"IP_10.3.3.3", out, nullptr, h), 1);  // local monitor route
  EXPECT_EQ(std::u16string(out), u"10.3.3.3");
  ASSERT_TRUE(MarkClusterPrinter(h));
  out[0] = 0;
  EXPECT_EQ(GetPortHostAddress(u"IP_10.3.3.3", out, nullptr, h), 0);
  EXPECT_EQ(GetPortHostAddress(u"IP_10.3.3.3", out, u"Clustered", nullptr), 0);
  EXPECT_EQ(out[0], 0);
  queue.Close();
}

// Connections to internet printers and web ports name their device in the
// address itself.
TEST(ConnectionAddress, TheDeviceOfAConnectionOrAWebPortIsTheHostAndPortOfItsAddress) {
  struct {
    const char16_t* name;
    bool connection;
    const char16_t* device;
  } connections[] = {
      {u"\\\\http://printers.example:631/ipp/office", true, u"printers.example:631"},
      {u"\\\\HTTPS://10.1.2.3/printers/front", true, u"10.1.2.3"},
      {u"\\\\ipp://anna:pw@10.1.2.3:8631/x", true, u"10.1.2.3:8631"},
      {u"\\\\server\\Office", false, u""},
      {u"http://10.1.2.3/ipp", false, u""},  // a port name, not a connection
      {u"Office", false, u""},
  };
  for (const auto& c : connections) {
    EXPECT_EQ(IsInternetPrinterConnection(c.name), c.connection) << std::string(c.name, c.name + 8);
    EXPECT_EQ(GetConnectionDeviceAddress(c.name), c.device);
  }
  std::u16string address = u"untouched";
  EXPECT_TRUE(ResolveWsdPortAddress(u"http://127.0.0.1:8080/ipp/print", address, nullptr));
  EXPECT_EQ(address, u"127.0.0.1:8080");
  EXPECT_TRUE(ResolveWsdPortAddress(u"https://[::1]:8443", address, nullptr));
  EXPECT_EQ(address, u"[::1]:8443");
  EXPECT_FALSE(ResolveWsdPortAddress(u"WSD-1234", address, nullptr));  // no queue, no component
  EXPECT_EQ(address, u"");
  EXPECT_FALSE(ResolveWsdPortAddress(u"http://", address, nullptr));
}

}  // namespace port_host_address_test
