// Finding and making a destination's port through the platform's port
// monitors: the records the package's monitors receive (compared with
// records an independent Python encoder writes from the offset tables),
// AddPort.ini, failing monitor statuses and the port names of each kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hub/port_client.h"
#include "hub/print_path.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace port_client_test {

using QPrint::PortClient;
using QPrint::PrintPath;

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (BYTE b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One run of the encoder for several commands: one line of output each.
std::vector<std::string> PythonAll(const std::vector<std::vector<std::string>>& commands) {
  std::string command = "python3 " + tovtest::DataFile("port_records.py");
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i) command += " ,";
    for (const std::string& a : commands[i]) command += " " + Quote(a.empty() ? "-" : a);
  }
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(out.substr(at, end - at));
  lines.resize(commands.size());
  return lines;
}

std::string Python(const std::vector<std::string>& arguments) { return PythonAll({arguments})[0]; }

class PortCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    for (const char16_t* name : {platform::kPackageMonitorName, platform::kPackageTcpMonitorName,
                                 platform::kPackageIpxMonitorName}) {
      MONITOR_INFO_2W info{const_cast<LPWSTR>(name), nullptr, const_cast<LPWSTR>(u"TOVSIB06.DLL")};
      ASSERT_TRUE(AddMonitorW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ||
                  GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED)
          << GetLastError();
    }
    platform::ClearPackageMonitorRequests();
  }
  void TearDown() override {
    for (const char16_t* c : {u"AddPort", u"AddPortEx", u"AddNewPort"}) platform::SetPackageMonitorStatus(c, 0);
  }
  // Ports then go through the package's TCP/IP monitor.
  static void WithoutStandardTcpMonitor() {
    ASSERT_TRUE(DeleteMonitorW(nullptr, nullptr, const_cast<LPWSTR>(u"Standard TCP/IP Port"))) << GetLastError();
  }
  static std::string IniPath() {
    std::string local;
    platform::ResolveWindowsPath(u"C:\\Windows\\System32\\AddPort.ini", local);
    return local;
  }
  // A folder in the file's place: the probe write fails.
  static void MakeAddPortIniUnwritable() {
    std::filesystem::create_directories(IniPath());
  }
  static bool PortExists(const std::u16string& name) {
    DWORD needed = 0, count = 0;
    EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 16);
    if (!EnumPortsW(nullptr, 1, buffer.data(), DWORD(buffer.size()), &needed, &count)) return false;
    const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (ports[i].pName && name == ports[i].pName) return true;
    return false;
  }
  static std::vector<std::u16string> Commands() {
    std::vector<std::u16string> out;
    for (const auto& r : platform::RecordedPackageMonitorRequests()) out.push_back(r.command);
    return out;
  }
  static const platform::PackageMonitorRequest* Last(const char16_t* command) {
    static std::vector<platform::PackageMonitorRequest> all;
    all = platform::RecordedPackageMonitorRequests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->command == command) return &*it;
    return nullptr;
  }
  tovtest::TempRoot root_;
  QPrint::ResourceLoader loader_;
};

TEST_F(PortCreation, RequestRecordsAreTheTablesBytes) {
  struct Case {
    const char16_t* type;
    const char16_t* address;
  };
  const Case cases[] = {{u"JX UNC Port", u"\\\\srv\\q\\x"}, {u"JX Omnira Print Monitor", u"10.1.2.3"},
                        {u"JX Calvane Port", u""}};
  std::vector<std::vector<std::string>> commands;
  for (const Case& c : cases) commands.push_back({"request", Narrow(c.type), Narrow(c.address)});
  const std::vector<std::string> expected = PythonAll(commands);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Narrow(cases[i].type));
    EXPECT_EQ(Hex(QPrint::BuildPortMonitorRequest(cases[i].type, cases[i].address)), expected[i]);
  }
}

TEST_F(PortCreation, TcpRecordsOfThePackageMonitorCarryThePortNumberOfThePath) {
  WithoutStandardTcpMonitor();
  MakeAddPortIniUnwritable();
  // A port for any TCP port but the raw default carries its number in its
  // name, so two devices behind one address get two ports.
  struct Case {
    const char16_t* address;
    DWORD portValue;  // -1: absent
    int expected;
    const char16_t* name;
  };
  const Case cases[] = {{u"10.1.2.3", 2, 9101, u"IP_10.1.2.3_9101"},
                        {u"10.1.2.4", DWORD(-1), 9100, u"IP_10.1.2.4"},
                        {u"10.1.2.5", 515, 515, u"IP_10.1.2.5_515"},
                        {u"10.1.2.6", 3, 9102, u"IP_10.1.2.6_9102"},
                        {u"10.1.2.6", 1, 9100, u"IP_10.1.2.6"}};
  std::vector<std::vector<std::string>> commands;
  std::vector<std::string> actual;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.address));
    platform::ClearPackageMonitorRequests();
    PrintPath path;
    if (c.portValue != DWORD(-1)) path.SetNumericAttribute(u"Port", c.portValue, true);
    PortClient client(loader_, c.address, &path);
    ASSERT_TRUE(client.CreateIpPort(u"Office")) << client.lastError();
    const std::u16string name = c.name;
    EXPECT_EQ(client.resultPortName(), name);
    EXPECT_TRUE(client.newPortCreated());
    EXPECT_TRUE(PortExists(name));
    // The look-up first, then the binary record (AddPort.ini cannot be used).
    EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"FindPortSubString", u"AddPort"}));
    const auto* lookup = Last(u"FindPortSubString");
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->monitor, platform::kPackageMonitorName);
    actual.push_back(Hex(lookup->input));
    commands.push_back({"request", "JX Omnira Print Monitor", Narrow(c.address)});
    const auto* add = Last(u"AddPort");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->monitor, platform::kPackageTcpMonitorName);
    actual.push_back(Hex(add->input));
    commands.push_back(
        {"tcp1", Narrow(name), Narrow(c.address), Narrow(c.address), "public", std::to_string(c.expected)});
  }
  EXPECT_EQ(actual, PythonAll(commands));
}

// A destination on the raw default port and a port that already bears its
// address's name: the port is taken only when its record reaches the same
// host on the same TCP port; a port the wizard named by the address alone
// for another TCP port (or another host) is another device's, and the
// destination gets the name with its number.
TEST_F(PortCreation, AnExistingPortNamedByTheAddressIsTakenOnlyWhenItReachesTheSameTcpPort) {
  MakeAddPortIniUnwritable();
  struct Case {
    const char16_t* existing;
    const char16_t* existingHost;
    DWORD existingNumber;
    const char16_t* address;
    const char16_t* taken;
    bool made;
  } cases[] = {
      {u"IP_10.1.3.1", u"10.1.3.1", 9101, u"10.1.3.1", u"IP_10.1.3.1_9100", true},
      {u"10.1.3.2", u"10.1.3.2", 9101, u"10.1.3.2", u"IP_10.1.3.2", true},
      {u"IP_10.1.3.3", u"10.9.9.9", 9100, u"10.1.3.3", u"IP_10.1.3.3_9100", true},
      {u"IP_10.1.3.4", u"10.1.3.4", 9100, u"10.1.3.4", u"IP_10.1.3.4", false},
      {u"10.1.3.5", u"10.1.3.5", 9100, u"10.1.3.5", u"10.1.3.5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.existing));
    ASSERT_EQ(platform::AddTcpPort(c.existing, c.existingHost, c.existingNumber), DWORD(ERROR_SUCCESS));
    const bool before = PortExists(c.taken);
    PrintPath path;  // no "Port": the raw default
    PortClient client(loader_, c.address, &path);
    ASSERT_TRUE(client.CreateIpPort(u"Office")) << client.lastError();
    EXPECT_EQ(client.resultPortName(), std::u16string(c.taken));
    EXPECT_TRUE(PortExists(c.taken));
    EXPECT_EQ(before, !c.made);
    // What the port taken reaches: the destination's host on 9100.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            (u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\" +
                             std::u16string(c.taken))
                                .c_str(),
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, number = 0, size = sizeof number;
    EXPECT_EQ(RegQueryValueExW(key, u"PortNumber", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(number, 9100u);
    platform::ClearPackageMonitorRequests();
  }
}

TEST_F(PortCreation, Ipv6UsesTheLongerRecordAndAnUnknownAddressFailsAtOnce) {
  WithoutStandardTcpMonitor();
  MakeAddPortIniUnwritable();
  PrintPath path;
  PortClient v6(loader_, u"fe80::1", &path);
  ASSERT_TRUE(v6.CreateIpPort(u"Office")) << v6.lastError();
  const auto* add = Last(u"AddPort");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(Hex(add->input), Python({"tcp2", "IP_fe80::1", "fe80::1", "public", "9100"}));

  platform::ClearPackageMonitorRequests();
  PortClient bad(loader_, u"not an address", &path);
  EXPECT_FALSE(bad.CreateIpPort(u"Office"));
  EXPECT_EQ(Last(u"AddPort"), nullptr) << "nothing sent for it";
}

TEST_F(PortCreation, AddPortIniCarriesTheSettingsAndIsClearedAfterwards) {
  WithoutStandardTcpMonitor();
  PrintPath path;
  path.SetNumericAttribute(u"Port", 2, true);
  PortClient client(loader_, u"10.9.8.7", &path);
  ASSERT_TRUE(client.CreateIpPort(u"Office")) << client.lastError();
  EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"FindPortSubString", u"AddPortEx"}));
  const auto* ex = Last(u"AddPortEx");
  ASSERT_NE(ex, nullptr);
  const std::u16string name = u"IP_10.9.8.7_9101";
  std::vector<BYTE> expected;
  for (char16_t c : name + u'\0') expected.push_back(BYTE(c)), expected.push_back(BYTE(c >> 8));
  EXPECT_EQ(ex->input, expected);
  EXPECT_EQ(ex->status, 0u);
  // What the monitor found in the file, read by another reader.
  ASSERT_FALSE(ex->addPortIni.empty());
  const std::string copy = root_.path() + "/seen.ini";
  std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(ex->addPortIni.data()),
                                              std::streamsize(ex->addPortIni.size()));
  const std::vector<std::string> sections =
      PythonAll({{"ini", copy, Narrow(name)}, {"ini", IniPath(), Narrow(name)}, {"ini", IniPath(), "JXCPD"}});
  EXPECT_EQ(sections[0], "PortNumber=9101|SNMPEnabled=1|ProtocolType=1|Community=public|IPAddress=10.9.8.7");
  EXPECT_EQ(sections[1], "") << "the section is gone";
  EXPECT_EQ(sections[2], "") << "and so is the probe";
  EXPECT_TRUE(PortExists(name));
  EXPECT_EQ(client.resultPortName(), name);
}

TEST_F(PortCreation, NamesThatWouldBreakTheProfileNeverReachIt) {
  WithoutStandardTcpMonitor();
  PrintPath path;
  PortClient client(loader_, u"evil]host=1", &path);
  ASSERT_TRUE(client.CreateHostPort(u"Office")) << client.lastError();
  EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"FindPortSubString", u"AddPort"}));
  EXPECT_EQ(Python({"ini", IniPath(), "HST_evil"}), "");
  EXPECT_TRUE(PortExists(u"HST_evil]host=1"));
  EXPECT_FALSE(QPrint::IsSafeProfileText(u"a\r\nb"));
  EXPECT_FALSE(QPrint::IsSafeProfileText(u"a=b"));
  EXPECT_TRUE(QPrint::IsSafeProfileText(u"printer-7.example"));
}

TEST_F(PortCreation, ANonZeroMonitorStatusFailsTheCreation) {
  WithoutStandardTcpMonitor();
  MakeAddPortIniUnwritable();
  struct Case {
    const char* what;
    const char16_t* command;
    bool share;
  };
  const Case cases[] = {{"TCP/IP record", u"AddPort", false}, {"share port", u"AddNewPort", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SetPackageMonitorStatus(c.command, ERROR_ACCESS_DENIED);
    PrintPath path;
    PortClient client(loader_, c.share ? u"\\\\srv\\denied" : u"10.4.4.4", &path);
    EXPECT_FALSE(c.share ? client.CreateUncPort(u"Office") : client.CreateIpPort(u"Office"));
    EXPECT_EQ(client.lastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(client.newPortCreated());
    EXPECT_FALSE(PortExists(c.share ? u"srv denied" : u"IP_10.4.4.4"));
    platform::SetPackageMonitorStatus(c.command, 0);
  }
}

TEST_F(PortCreation, TheStandardMonitorsPortsAreFoundAsTheyAreNamed) {
  ASSERT_EQ(platform::AddTcpPort(u"10.1.2.9", u"10.1.2.9", 9100), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.1.2.4", u"10.1.2.4", 9100), DWORD(ERROR_SUCCESS));
  struct Case {
    const char16_t* address;
    const char16_t* port;
  };
  for (const Case& c : {Case{u"10.1.2.9", u"10.1.2.9"}, Case{u"IP_10.1.2.4", u"IP_10.1.2.4"}}) {
    SCOPED_TRACE(Narrow(c.address));
    PrintPath path;
    PortClient client(loader_, c.address, &path);
    ASSERT_TRUE(client.CreateIpPort(u"Office"));
    EXPECT_EQ(client.resultPortName(), c.port);
  }
  EXPECT_TRUE(Commands().empty()) << "found in the port list, no monitor asked";

  // A new address through the standard monitor: its port, no package record.
  PrintPath path;
  PortClient client(loader_, u"10.1.2.10", &path);
  ASSERT_TRUE(client.CreateIpPort(u"Office"));
  EXPECT_EQ(client.resultPortName(), u"IP_10.1.2.10");
  EXPECT_TRUE(PortExists(u"IP_10.1.2.10"));
  EXPECT_EQ(Commands(), (std::vector<std::u16string>{u"FindPortSubString"}));
}

// A share on a server with a long DNS name: its port's name runs past the
// 127 characters a monitor's reply carries. The port the queue is given is
// the one the list holds, whole; a name the monitor's reply cannot carry is
// refused, never cut into the name of a port that does not exist.
TEST_F(PortCreation, APortNameOfMoreThan127CharactersIsKeptWhole) {
  const std::u16string server = u"print-" + std::u16string(120, u'a') + u".example.net";
  const std::u16string address = u"\\\\" + server + u"\\queue";
  const std::u16string name = server + u" queue";
  ASSERT_GE(name.size(), 128u);
  {
    // Made as the port wizard makes it, with room for the whole name.
    HANDLE monitor = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>((u",XcvMonitor " + std::u16string(platform::kPackageMonitorName)).c_str()),
                             &monitor, &admin));
    std::vector<BYTE> request = QPrint::BuildPortMonitorRequest(platform::kUncPortType, address);
    std::vector<BYTE> out(1024);
    DWORD needed = 0, status = 0;
    ASSERT_TRUE(XcvDataW(monitor, u"AddNewPort", request.data(), DWORD(request.size()), out.data(), DWORD(out.size()),
                         &needed, &status));
    ASSERT_EQ(status, 0u);
    ClosePrinter(monitor);
  }
  ASSERT_TRUE(PortExists(name));
  PrintPath path;
  PortClient known(loader_, address, &path);
  ASSERT_TRUE(known.CreateUncPort(u"Office")) << known.lastError();
  EXPECT_EQ(known.resultPortName(), name);
  EXPECT_TRUE(PortExists(known.resultPortName()));

  // Another such share, not made yet: the monitor's reply cannot carry its
  // name, so no port is given.
  const std::u16string other = u"\\\\" + server + u"\\other";
  PortClient fresh(loader_, other, &path);
  EXPECT_FALSE(fresh.CreateUncPort(u"Office"));
}

TEST_F(PortCreation, ShareNetOSIpxAndHotSpotPorts) {
  std::string uncRequest, ipxRecord, hotspotRequest;
  {
    PrintPath path;
    PortClient unc(loader_, u"\\\\srv\\q\\x", &path);
    ASSERT_TRUE(unc.CreateUncPort(u"Office")) << unc.lastError();
    EXPECT_EQ(unc.portName(), u"srv q\\x");
    EXPECT_EQ(unc.resultPortName(), u"srv q\\x");
    EXPECT_TRUE(unc.newPortCreated());
    const auto* add = Last(u"AddNewPort");
    ASSERT_NE(add, nullptr);
    uncRequest = Hex(add->input);
    // Known the second time: no new port.
    platform::ClearPackageMonitorRequests();
    PortClient again(loader_, u"\\\\srv\\q\\x", &path);
    ASSERT_TRUE(again.CreateUncPort(u"Office"));
    EXPECT_EQ(again.resultPortName(), u"srv q\\x");
    EXPECT_FALSE(again.newPortCreated());
    EXPECT_TRUE(Commands().empty());
  }
  {
    PrintPath path;
    PortClient netos(loader_, u"\\\\srv\\q\\x", &path);
    ASSERT_TRUE(netos.CreateNetOSPort(u"Office")) << netos.lastError();
    EXPECT_EQ(netos.portName(), u"srv q x");
    EXPECT_EQ(netos.resultPortName(), u"srv q x");
  }
  {
    platform::ClearPackageMonitorRequests();
    PrintPath path;
    path.SetStringAttribute(u"HardwareAddress", u"00A0C9123456", true);
    path.SetStringAttribute(u"IPXSPXAddress", u"0000ABCD:00A0C9123456", true);
    path.SetStringAttribute(u"NetNum", u"0000ABCD", true);
    PortClient ipx(loader_, u"0000ABCD:00A0C9123456", &path);
    ASSERT_TRUE(ipx.CreateIpxPort(u"Office")) << ipx.lastError();
    // Neither the address's nor the hardware address's port is known: the
    // port is named after the IPX/SPX address.
    EXPECT_EQ(ipx.resultPortName(), u"IPX_0000ABCD:00A0C9123456");
    EXPECT_TRUE(ipx.newPortCreated());
    const auto* add = Last(u"AddPort");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->monitor, platform::kPackageIpxMonitorName);
    ipxRecord = Hex(add->input);
  }
  {
    // A name longer than the record holds makes no port at all, rather than
    // one named otherwise than the queue's.
    platform::ClearPackageMonitorRequests();
    PrintPath path;
    const std::u16string address = u"0000ABCD:" + std::u16string(60, u'E');
    path.SetStringAttribute(u"IPXSPXAddress", address, true);
    PortClient ipx(loader_, address, &path);
    EXPECT_FALSE(ipx.CreateIpxPort(u"Office"));
    EXPECT_EQ(ipx.lastError(), DWORD(ERROR_INVALID_NAME));
    EXPECT_FALSE(ipx.newPortCreated());
    EXPECT_EQ(Last(u"AddPort"), nullptr);
  }
  {
    PrintPath path;
    PortClient hotspot(loader_, u"JXCV_Lobby", &path);
    ASSERT_TRUE(hotspot.CreateCalvanePort());
    EXPECT_EQ(hotspot.resultPortName(), u"JXCV_Lobby");
    EXPECT_TRUE(hotspot.newPortCreated());
    EXPECT_TRUE(PortExists(u"JXCV_Lobby"));
    const auto* add = Last(u"AddNewCVPort");
    ASSERT_NE(add, nullptr);
    hotspotRequest = Hex(add->input);
  }
  EXPECT_EQ((std::vector<std::string>{uncRequest, ipxRecord, hotspotRequest}),
            PythonAll({{"request", "JX UNC Port", "\\\\srv\\q\\x"},
                       {"ipx", "IPX_0000ABCD:00A0C9123456", "public", "00A0C9123456", "16396", "0000ABCD"},
                       {"request", "JX Calvane Port", "JXCV_Lobby"}}));
}

// Another device's port whose name ends with the wanted one is never taken:
// the share gets a port of its own, the address its own existing port.
TEST_F(PortCreation, APortWhoseNameOnlyEndsWithTheWantedOneBelongsToAnotherDevice) {
  MakeAddPortIniUnwritable();
  {
    PrintPath path;
    PortClient other(loader_, u"\\\\asrv\\q", &path);
    ASSERT_TRUE(other.CreateUncPort(u"Office")) << other.lastError();
    ASSERT_TRUE(PortExists(u"asrv q"));
  }
  // Listed first, so a suffix rule would meet it before the right one.
  ASSERT_EQ(platform::AddTcpPort(u"110.1.2.3", u"110.1.2.3", 9100), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddTcpPort(u"10.1.2.3", u"10.1.2.3", 9100), DWORD(ERROR_SUCCESS));
  platform::ClearPackageMonitorRequests();
  struct Case {
    const char16_t* address;
    bool share;
    const char16_t* port;
    bool created;
  };
  const Case cases[] = {{u"\\\\srv\\q", true, u"srv q", true}, {u"10.1.2.3", false, u"10.1.2.3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.address));
    PrintPath path;
    PortClient client(loader_, c.address, &path);
    ASSERT_TRUE(c.share ? client.CreateUncPort(u"Office") : client.CreateIpPort(u"Office")) << client.lastError();
    EXPECT_EQ(client.resultPortName(), c.port);
    EXPECT_EQ(client.newPortCreated(), c.created);
    EXPECT_TRUE(PortExists(c.port));
  }
}

}  // namespace port_client_test
