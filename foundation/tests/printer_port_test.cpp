/*
 * Checks how a printer port is turned into a kind, a host address and a port number. The sources
 * are tried in turn: the port name alone, the port monitor's data in the registry, a remote
 * server's answers and addresses stored in printer data. A PrinterPort starts from a port name, a
 * queue name or a printer handle, and the results appear in its accessors once a classify or
 * resolve call has run. The tests that need spooler or registry state create a TempRoot first and
 * fill it before they ask the port.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/printer_port.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace printer_port_test {

namespace {

// Comparing in UTF-8 lets a failed check print readable text, where char16_t strings would not.
std::string U8(const std::u16string& s) { return platform::ToUtf8(s); }

// One port name with the expected outcome. `host` and `number` are compared for failed rows too:
// "printhost:9101" with parseUnknown false fails, but leaves the whole name as host and 0 as
// number.
struct ClassifyCase {
  const char16_t* port;
  bool parseUnknown;
  bool ok;
  int32_t kind;
  const char16_t* host;
  int32_t number;
};

// Port names classified without monitor data (a port the spooler does not know).
const ClassifyCase kCases[] = {
    {u"USB001", true, true, PORT_KIND_USB, u"USB001", 1},
    {u"LPT1:", true, true, PORT_KIND_PARALLEL, u"LPT1:", 1},
    {u"COM3:", true, true, PORT_KIND_SERIAL, u"", 3},
    {u"COMPANY_PRINTER", true, true, PORT_KIND_SERIAL, u"", 0},  // the prefix test comes first
    {u"DOT4_002", true, true, PORT_KIND_DOT4, u"DOT4_002", 2},
    {u"FILE:", true, true, PORT_KIND_FILE, u"", 0},
    {u"WSD-7a1f", true, true, PORT_KIND_WSD, u"WSD-7a1f", 0},
    {u"\\\\server\\share", true, true, PORT_KIND_UNC, u"\\\\server\\share", 0},
    {u"HST_printhost", true, true, PORT_KIND_HOST_NAME, u"printhost", 9100},
    {u"IP_10.1.2.3", true, true, PORT_KIND_NUMERIC_ADDRESS, u"10.1.2.3", 9100},
    {u"IPX_00000001", true, true, PORT_KIND_IPX, u"00000001", 0},
    {u"10.1.2.3:raw", true, true, PORT_KIND_NUMERIC_ADDRESS, u"10.1.2.3", 9100},
    {u"printhost:raw", true, true, PORT_KIND_HOST_NAME, u"printhost", 9100},
    {u"http://printhost:631/ipp/print", true, true, PORT_KIND_URL, u"printhost:631", 9100},
    {u"ipp://printhost/printers/q", true, true, PORT_KIND_HOST_NAME, u"ipp://printhost/printers/q", 0},
    {u"TS001", true, true, PORT_KIND_TERMINAL_SERVER, u"TS001", 1},
    {u"TS", true, true, PORT_KIND_TERMINAL_SERVER, u"TS", 0},
    {u"TS-1", true, true, PORT_KIND_HOST_NAME, u"TS-1", 9100},  // not a terminal-server port
    {u"client:2:share", true, true, PORT_KIND_CLIENT, u"client:2:share", 0},
    {u"CLIENT#\\printer", true, true, PORT_KIND_CLIENT, u"CLIENT#\\printer", 0},
    {u"client::x", true, true, PORT_KIND_HOST_NAME, u"client", 0},
    {u"client:0:x", true, true, PORT_KIND_HOST_NAME, u"client", 0},
    {u"printhost:9101", true, true, PORT_KIND_HOST_NAME, u"printhost", 9101},
    {u"printhost:9101", false, false, PORT_KIND_UNRECOGNISED, u"printhost:9101", 0},
    // IPv6 literals keep their address
    {u"[fe80::1]:9101", true, true, PORT_KIND_NUMERIC_ADDRESS, u"fe80::1", 9101},
    {u"2001:db8::5", true, true, PORT_KIND_NUMERIC_ADDRESS, u"2001:db8::5", 9100},
    // only real numeric addresses are numeric
    {u"1-2-3:9100", true, true, PORT_KIND_HOST_NAME, u"1-2-3", 9100},
    {u"300.1.2.3:raw", true, true, PORT_KIND_HOST_NAME, u"300.1.2.3", 9100},
    {u"10.0.0.9:9102", true, true, PORT_KIND_NUMERIC_ADDRESS, u"10.0.0.9", 9102},
    // no host at all is no address
    {u":9100", true, false, PORT_KIND_UNRECOGNISED, u":9100", 0},
};

}  // namespace

TEST(PrinterPort, ClassifiesPortNames) {
  tovtest::TempRoot root;
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.port) + (c.parseUnknown ? "" : " (unrecognised not parsed)"));
    PrinterPort port(PrinterPort::FromPortName{}, c.port);
    // Has to come before ClassifyPort, because it decides whether a name of no known form is
    // parsed as host and port or refused.
    port.SetParseUnknownAsAddress(c.parseUnknown);
    EXPECT_EQ(port.ClassifyPort(true), c.ok);
    EXPECT_EQ(port.kind(), c.kind);
    EXPECT_EQ(U8(port.hostAddress()), U8(c.host));
    EXPECT_EQ(port.portNumber(), c.number);
  }
}

TEST(PrinterPort, AddressHelpers) {
  struct {
    const char16_t* text;
    // The Windows values of AF_INET (2) and AF_INET6 (23), with 0 for text that is no numeric
    // address. An IPv6 address with a scope, "fe80::1%3", and the three-part "10.1.2" both count
    // as not numeric.
    int family;
  } families[] = {{u"10.1.2.3", 2}, {u"::1", 23}, {u"fe80::1%3", 0}, {u"printhost", 0},
                  {u"", 0},         {u"1-2", 0},  {u"10.1.2", 0},    {u"2001:db8::5", 23}};
  for (auto& f : families) {
    EXPECT_EQ(GetIpAddressFamily(f.text), f.family) << U8(f.text);
    EXPECT_EQ(IsNumericAddress(f.text), f.family != 0) << U8(f.text);
  }
  std::u16string host = u"untouched";
  // Starting values that no successful parse here produces, so a result that was never written
  // would show.
  int32_t number = 7, kind = 7;
  EXPECT_FALSE(ParseHostAndPort(u"", host, number, kind));
  EXPECT_EQ(host, u"untouched");
  // The brackets only mark where an IPv6 address ends; they are not part of the host. No port
  // follows, so the number is the default 9100.
  ASSERT_TRUE(ParseHostAndPort(u"[::1]", host, number, kind));
  EXPECT_EQ(host, u"::1");
  EXPECT_EQ(number, 9100);
  EXPECT_EQ(kind, PORT_KIND_NUMERIC_ADDRESS);
}

// Kinds without a host name or address give no device address.
TEST(PrinterPort, HostAddressIsNeverEmpty) {
  tovtest::TempRoot root;
  for (const char16_t* name : {u"FILE:", u"COM3:", u"COMPANY_PRINTER", u":9100"}) {
    PrinterPort port(PrinterPort::FromPortName{}, name);
    std::u16string address = u"untouched";
    // A failed call must leave the caller's string as it was. This matters for ":9100", where
    // classifying keeps the port name itself as host text: that text must not be handed out as an
    // address.
    EXPECT_FALSE(port.GetHostAddress(address)) << U8(name);
    EXPECT_EQ(address, u"untouched");
  }
  PrinterPort port(PrinterPort::FromPortName{}, u"HST_printhost");
  std::u16string address;
  // No ClassifyPort call is needed before this one; GetHostAddress works out the address itself.
  ASSERT_TRUE(port.GetHostAddress(address));
  EXPECT_EQ(address, u"printhost");
}

// One object can serve several ports in turn. Reset takes the new name and drops the kind, number
// and host of the old one, so nothing of USB002 shows through, and ClassifyPort has to run again
// before the accessors mean anything.
TEST(PrinterPort, ResetServesAnotherPort) {
  tovtest::TempRoot root;
  PrinterPort port(PrinterPort::FromPortName{}, u"USB002");
  ASSERT_TRUE(port.ClassifyPort(false));
  ASSERT_TRUE(port.Reset(u"printhost:raw"));
  EXPECT_EQ(port.kind(), PORT_KIND_UNRECOGNISED);
  EXPECT_EQ(port.portNumber(), 0);
  EXPECT_TRUE(port.hostAddress().empty());
  ASSERT_TRUE(port.ClassifyPort(false));
  EXPECT_EQ(port.hostAddress(), u"printhost");
  // An empty port name is refused.
  EXPECT_FALSE(port.Reset(u""));
}

// ---- monitor data in the registry ----

namespace {

// Ends in a backslash, so a monitor name can be appended directly.
constexpr const char16_t* kMonitors = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

// Creates the key with its parents if needed, or opens it if it exists. The size is in bytes and
// includes the terminating null: "netprinter" has 10 characters and is stored as 22 bytes. A
// failed ASSERT leaves only this helper; the calling test goes on.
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
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(k);
}

// A monitor whose registry key is named otherwise than the monitor; the
// key is found through its "Driver" value.
void AddNetMonitorPort(const char16_t* port) {
  // The monitor takes its DLL's name as its own, while its settings go under "Net Port Monitor",
  // so a lookup by monitor name finds no key.
  MONITOR_INFO_2W m{const_cast<LPWSTR>(u"tovsib06.dll"), nullptr, const_cast<LPWSTR>(u"tovsib06.dll")};
  AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&m));
  ASSERT_EQ(platform::AddLocalPort(port, u"tovsib06.dll"), DWORD(ERROR_SUCCESS));
  // Written in capitals while the monitor is registered in small letters, so the match must ignore
  // letter case.
  SetText(std::u16string(kMonitors) + u"Net Port Monitor", u"Driver", u"TOVSIB06.DLL");
}

// Sets the protected server name and description directly, so a test can put a port into a state
// for which no such server or spooler entry has to exist.
class ServerPort : public PrinterPort {
 public:
  ServerPort(const char16_t* port, const char16_t* server, const char16_t* description)
      : PrinterPort(FromPortName{}, port) {
    serverName_ = server;
    description_ = description;
  }
};

}  // namespace

TEST(PrinterPortMonitorData, TcpPortOfTheStandardMonitor) {
  tovtest::TempRoot root;
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.1.2.3", u"10.1.2.3", 9101, PROTOCOL_RAWTCP_TYPE, u"s3cret"),
            DWORD(ERROR_SUCCESS));
  PrinterPort port(PrinterPort::FromPortName{}, u"IP_10.1.2.3");
  // Asked before anything is resolved, the answer is false even though the stored number is 9101;
  // the same call is true further down, after GetHostAddress has resolved the port.
  EXPECT_FALSE(port.IsSecondaryRawPort());  // not resolved yet
  std::u16string address;
  ASSERT_TRUE(port.GetHostAddress(address));
  EXPECT_EQ(address, u"10.1.2.3");
  EXPECT_EQ(port.kind(), PORT_KIND_NUMERIC_ADDRESS);
  EXPECT_EQ(port.portNumber(), 9101);
  EXPECT_TRUE(port.resolved());
  // 9101 counts as a secondary raw port, whereas the usual 9100 does not.
  EXPECT_TRUE(port.IsSecondaryRawPort());
  EXPECT_EQ(port.GetSnmpCommunity(), u"s3cret");
  EXPECT_EQ(port.Community(), u"s3cret");
  std::u16string monitor;
  EXPECT_TRUE(port.GetMonitorName(monitor));
  EXPECT_EQ(monitor, u"Standard TCP/IP Port");
}

TEST(PrinterPortMonitorData, HostNameKindFollowsARealAddressParse) {
  tovtest::TempRoot root;
  ASSERT_EQ(platform::AddTcpPort(u"P1", u"printhost", 9100), DWORD(ERROR_SUCCESS));
  const std::u16string key = std::u16string(kMonitors) + u"Standard TCP/IP Port\\Ports\\P1";
  struct {
    const char16_t* hostName;
    int32_t kind;
  } cases[] = {{u"2001:db8::7", PORT_KIND_NUMERIC_ADDRESS},
               {u"printhost.example", PORT_KIND_HOST_NAME},
               {u"10.9.8.7", PORT_KIND_NUMERIC_ADDRESS},
               {u"1-2-3", PORT_KIND_HOST_NAME}};
  for (auto& c : cases) {
    // Overwrites the host name of the same port in each round. The new PrinterPort below then
    // reads it without data kept from the round before.
    SetText(key, u"HostName", c.hostName);
    PrinterPort port(PrinterPort::FromPortName{}, u"P1");
    ASSERT_TRUE(port.ResolvePortData()) << U8(c.hostName);
    // The host is returned exactly as stored; only the kind depends on whether it parses as an
    // address. "1-2-3" has digits but is a host name.
    EXPECT_EQ(port.hostAddress(), c.hostName);
    EXPECT_EQ(port.kind(), c.kind) << U8(c.hostName);
    EXPECT_FALSE(port.IsSecondaryRawPort());  // 9100
  }
}

TEST(PrinterPortMonitorData, MonitorKeyFoundThroughItsDriverValue) {
  tovtest::TempRoot root;
  AddNetMonitorPort(u"IP_10.1.2.3");
  const std::u16string portKey = std::u16string(kMonitors) + u"Net Port Monitor\\Ports\\IP_10.1.2.3";
  SetText(portKey, u"HostName", u"netprinter");
  SetDword(portKey, u"PortNumber", 9108);

  PrinterPort port(PrinterPort::FromPortName{}, u"IP_10.1.2.3");
  ASSERT_TRUE(port.ResolvePortData());
  EXPECT_EQ(port.monitorDescription(), u"Net Port Monitor");
  EXPECT_EQ(port.hostAddress(), u"netprinter");
  EXPECT_TRUE(port.IsSecondaryRawPort());
  EXPECT_TRUE(port.IsStandardTcpMonitor());
  // A local queue of a standard TCP monitor: the name is parsed as a whole.
  ASSERT_TRUE(port.ClassifyPort(false));
  EXPECT_EQ(port.kind(), PORT_KIND_HOST_NAME);
  // The "IP_" prefix is kept here, unlike in the table of port names, where no monitor is known
  // and the same name gives 10.1.2.3. Classifying also replaces the host that ResolvePortData had
  // found.
  EXPECT_EQ(port.hostAddress(), u"IP_10.1.2.3");

  // No community yet: empty, and the key is read again next time.
  EXPECT_EQ(port.GetSnmpCommunity(), u"");
  SetText(portKey, u"SNMP Community", u"private");
  EXPECT_EQ(port.GetSnmpCommunity(), u"private");
}

TEST(PrinterPortMonitorData, PortWithoutAddressIsNotResolved) {
  tovtest::TempRoot root;
  AddNetMonitorPort(u"NP_9");
  // A port number alone does not resolve a port. As there is no HostName, 9102 does not make it a
  // secondary raw port either.
  SetDword(std::u16string(kMonitors) + u"Net Port Monitor\\Ports\\NP_9", u"PortNumber", 9102);
  PrinterPort port(PrinterPort::FromPortName{}, u"NP_9");
  EXPECT_FALSE(port.ResolvePortData());
  EXPECT_FALSE(port.IsSecondaryRawPort());
}

TEST(PrinterPortMonitorData, UnreachableServerFallsBackToTheLocalRegistry) {
  tovtest::TempRoot root;
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.4.4.4", u"10.4.4.4", 9100), DWORD(ERROR_SUCCESS));
  ServerPort port(u"IP_10.4.4.4", u"\\\\farserver", u"Standard TCP/IP Port");
  HKEY key = nullptr;
  ASSERT_TRUE(port.OpenPortRegistryKey(&key));
  EXPECT_TRUE(port.ReadTcpPortData(key));
  // OpenPortRegistryKey leaves the opened key to its caller, who has to close it after reading.
  RegCloseKey(key);
  EXPECT_EQ(port.hostAddress(), u"10.4.4.4");
}

TEST(PrinterPortMonitorData, IpxPortsNeverCountAsResolved) {
  tovtest::TempRoot root;
  ServerPort port(u"IPX_1", u"", u"Novell IPX/SPX Port");
  // Returns false even though it sets the port number, so callers cannot take a filled number as a
  // sign of success. A null key is accepted.
  EXPECT_FALSE(port.ReadIpxPortData(nullptr));
  EXPECT_EQ(port.portNumber(), 16396);
}

// ---- remote ports ----

namespace {

// The callers use the queue after this function has returned, so it has to outlive the local
// `added`.
void InstallQueue(const char16_t* queue, const char16_t* port) {
  platform::DriverPackage package;
  package.name = u"Port Test Driver";
  tovtest::TestQueue added;
  ASSERT_TRUE(added.Install(tovtest::QueueSetup().Package(package).Queue(queue).Port(port).NotOpened()));
}

// Stores one answer for the server printsrv. A lookup takes two steps: Printers\<queue> names the
// port, and Ports\<port> holds its address, monitor and description.
void SetServerAnswer(const std::u16string& sub, const char16_t* name, const char16_t* value) {
  SetText(u"SOFTWARE\\Morvane-Tessaly\\tovsib19\\Servers\\printsrv\\" + sub, name, value);
}

}  // namespace

TEST(PrinterPortRemote, PortOnAServerThroughTheRemotePortModule) {
  tovtest::TempRoot root;
  InstallQueue(u"Office", u"FILE:");
  SetServerAnswer(u"Printers\\Office", u"Port", u"IP_10.9.9.9");
  SetServerAnswer(u"Ports\\IP_10.9.9.9", u"HostAddress", u"10.9.9.9");
  SetServerAnswer(u"Ports\\IP_10.9.9.9", u"Monitor", u"Standard TCP/IP Port");
  SetServerAnswer(u"Ports\\IP_10.9.9.9", u"Description", u"Standard TCP/IP Port");

  PrinterPort port(u"Office", nullptr);
  ASSERT_EQ(port.portName(), u"FILE:");
  // The server is passed with leading backslashes, but its answers are stored under the bare name,
  // so the backslashes are removed on the way. The local port FILE: is then replaced by the
  // server's IP_10.9.9.9.
  ASSERT_TRUE(port.ResolveRemotePort(u"\\\\printsrv", u"Office"));
  EXPECT_EQ(port.portName(), u"IP_10.9.9.9");
  EXPECT_EQ(port.hostAddress(), u"10.9.9.9");
  EXPECT_EQ(port.monitorName(), u"Standard TCP/IP Port");
  EXPECT_EQ(port.kind(), PORT_KIND_NUMERIC_ADDRESS);

  // With no answers stored for this server and queue, the port name stays empty, but the server
  // name and library path are still filled in. The folder is joined to the file name as it is and
  // must end in a backslash.
  PrinterPortDCOMWrapper unknown(u"\\\\otherserver", u"Nobody", u"C:\\nowhere\\");
  EXPECT_TRUE(unknown.remotePortName.empty());
  EXPECT_EQ(unknown.serverName, u"otherserver");
  EXPECT_EQ(unknown.libraryPath, u"C:\\nowhere\\tovsib19.dll");
}

TEST(PrinterPortRemote, ServerNamedByPrinterDataAndConnectionsToTheServersPort) {
  tovtest::TempRoot root;
  InstallQueue(u"Lab (from WS1)", u"FILE:");
  ASSERT_EQ(platform::AddTcpPort(u"IP_10.6.6.6", u"10.6.6.6", 9100), DWORD(ERROR_SUCCESS));
  // the remote printer opened by name finds its real port
  ASSERT_EQ(platform::AddConnection(u"\\\\printsrv", u"Lab", u"Port Test Driver", u"IP_10.6.6.6"),
            DWORD(ERROR_SUCCESS));
  PrinterPort port(u"Lab (from WS1)", nullptr);
  // No server passed in: the printer data names it.
  HANDLE h = nullptr;
  // Writing printer data needs administer rights on the handle, which PRINTER_ALL_ACCESS includes.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lab (from WS1)"), &h, &all));
  std::u16string server = u"printsrv";
  ASSERT_EQ(SetPrinterDataW(h, u"PrintServerName", REG_SZ, reinterpret_cast<BYTE*>(server.data()),
                            DWORD((server.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(h);
  // The server name was stored after `port` was constructed, so it has to be read during this call
  // and not earlier.
  ASSERT_TRUE(port.ResolveRemotePort(u"", u"Lab (from WS1)"));
  EXPECT_EQ(port.hostAddress(), u"10.6.6.6");
  EXPECT_EQ(port.kind(), PORT_KIND_NUMERIC_ADDRESS);
}

TEST(PrinterPortRemote, TerminalServerPrinterName) {
  class TsPort : public PrinterPort {
   public:
    // The client's name is the part of the description before the colon: "WS7:  PRN3" gives \\WS7.
    TsPort() : PrinterPort(FromPortName{}, u"TS003") { description_ = u"WS7:  PRN3"; }
  } port;
  std::u16string printer;
  // The port name TS003 is not enough by itself; ClassifyPort has to set the kind first.
  EXPECT_FALSE(port.GetTerminalServerPrinter(printer));  // not classified yet
  ASSERT_TRUE(port.ClassifyPort(false));
  ASSERT_TRUE(port.GetTerminalServerPrinter(printer));
  EXPECT_EQ(printer, u"\\\\WS7");
}

TEST(PrinterPortRemote, StoredDeviceAddressInPrinterData) {
  tovtest::TempRoot root;
  InstallQueue(u"Stored", u"FILE:");
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Stored"), &h, &all));
  PrinterPort port(h);
  EXPECT_EQ(port.portName(), u"FILE:");
  std::u16string address;
  EXPECT_FALSE(port.GetAddressFromPrinterData(address, nullptr));
  // Takes the value by copy because SetPrinterDataW wants a writable buffer.
  auto set = [&](const char16_t* name, std::u16string value) {
    ASSERT_EQ(SetPrinterDataW(h, name, REG_SZ, reinterpret_cast<BYTE*>(value.data()), DWORD((value.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  };
  set(u"QuesAutoCreatedClientPort", u"");  // empty: the next value is taken
  set(u"DeviceConfigAddress", u"[2001:db8::9]:9102");
  set(u"NovellSNMPAddressAndPort", u"10.0.0.1:161");
  ASSERT_TRUE(port.GetAddressFromPrinterData(address, nullptr));
  EXPECT_EQ(address, u"2001:db8::9");
  EXPECT_EQ(port.portNumber(), 9102);
  EXPECT_EQ(port.kind(), PORT_KIND_NUMERIC_ADDRESS);
  // Finds the same stored address by queue name, without a handle from the caller. A queue that
  // does not exist gives false.
  ASSERT_TRUE(port.GetAddressFromPrinterName(address, u"Stored"));
  EXPECT_FALSE(port.GetAddressFromPrinterName(address, u"No Such Queue"));
  EXPECT_FALSE(IsClientPortQueue(h));
  ClosePrinter(h);
  EXPECT_FALSE(IsClientPortQueue(nullptr));
}

}  // namespace printer_port_test
