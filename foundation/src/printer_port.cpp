// Printer ports: classification by name, the monitors' registry data, client,
// terminal-server and remote ports, and the device address of a port.
#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "spooler_reads.h"
#include "win32/windows.h"

namespace {

using std::u16string;
constexpr auto npos = u16string::npos;
constexpr REGSAM kPortKeyAccess = 0x20009;  // read control, query value, enumerate sub-keys
constexpr int32_t kRawPort = 9100;
constexpr const char16_t* kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";

bool StartsWith(const u16string& s, const char16_t* prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const u16string& s, const char16_t* part) { return s.find(part) != npos; }

// The decimal value of the digits after the first `skip` characters (0 when none).
int32_t NumberAfter(const u16string& s, size_t skip) {
  int64_t v = 0;
  for (size_t i = skip; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    if (v > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(v);
}

// A REG_SZ value of an open key (empty when missing or of another type).
u16string RegText(HKEY key, const char16_t* name, DWORD maxBytes) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return {};
  if (maxBytes && size > maxBytes) return {};  // does not fit the reader's buffer: counts as absent
  std::vector<char16_t> buf(size / 2 + 1, 0);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return {};
  buf.back() = 0;
  return u16string(buf.data());
}

bool RegDword(HKEY key, const char16_t* name, DWORD& value) {
  DWORD type = 0, v = 0, size = sizeof v;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS) return false;
  if (type != REG_DWORD || size != sizeof v) return false;
  value = v;
  return true;
}

u16string PrinterDataText(HANDLE printer, const char16_t* name, DWORD bytes) {
  std::vector<BYTE> buf(bytes + 2, 0);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buf.data(), bytes, &needed) != ERROR_SUCCESS)
    return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  u16string out;
  for (DWORD i = 0; i + 1 < needed && i + 1 < bytes; i += 2) {
    char16_t c = char16_t(buf[i] | buf[i + 1] << 8);
    if (!c) break;
    out += c;
  }
  return out;
}

// The one-colon host part of text, with IPv6 literals kept whole.
void SplitHostPort(const u16string& text, u16string& host, int32_t& port) {
  port = kRawPort;
  if (!text.empty() && text[0] == u'[') {
    size_t close = text.find(u']');
    if (close != npos) {
      host = text.substr(1, close - 1);
      if (close + 1 < text.size() && text[close + 1] == u':') port = NumberAfter(text, close + 2);
      return;
    }
  }
  size_t colon = text.find(u':');
  if (colon != npos && text.find(u':', colon + 1) != npos && GetIpAddressFamily(text) == 23) {
    host = text;  // a bare IPv6 address: its colons are not a port separator
    return;
  }
  if (colon == npos) {
    host = text;
    return;
  }
  host = text.substr(0, colon);
  port = NumberAfter(text, colon + 1);
}

}  // namespace

const char* PortKindName(int32_t kind) {
  static const char* const names[] = {"host name", "numeric address", "IPX", "UNC path", "IEEE 1284.4",
                                      "USB", "parallel", "client port", "terminal-server port", "serial",
                                      "file", "WSD", "unrecognised", "URL", "secure-monitor port"};
  return kind >= 0 && kind <= 14 ? names[kind] : "unknown";
}

// ---- free helpers ----

int GetIpAddressFamily(const std::u16string& text) {
  if (text.empty()) return 0;
  std::string narrow = platform::ToUtf8(text);
  if (narrow.find('\0') != std::string::npos) return 0;
  unsigned char address[128];
  if (inet_pton(AF_INET, narrow.c_str(), address) == 1) return 2;
  if (inet_pton(AF_INET6, narrow.c_str(), address) == 1) return 23;
  return 0;
}

bool IsNumericAddress(const std::u16string& text) { return GetIpAddressFamily(text) != 0; }

bool ParseHostAndPort(const std::u16string& text, std::u16string& host, int32_t& port, int32_t& kind) {
  if (text.empty()) return false;
  u16string h;
  int32_t p = kRawPort;
  SplitHostPort(text, h, p);
  if (h.empty()) return false;  // ":9100" names no device
  host = h;
  port = p;
  kind = IsNumericAddress(h) ? PORT_KIND_NUMERIC_ADDRESS : PORT_KIND_HOST_NAME;
  return true;
}

bool IsClientPortQueue(HANDLE printer) {
  if (!printer) return false;
  PrinterPort port(printer);
  return port.IsClientPort() || port.IsTerminalServerPort();
}

namespace {
BYTE* EnumWithSlack(DWORD* count, DWORD slack, const std::function<BOOL(BYTE*, DWORD, DWORD*, DWORD*)>& call) {
  DWORD needed = 0, returned = 0;
  if (count) *count = 0;
  if (call(nullptr, 0, &needed, &returned) && needed == 0) return nullptr;
  if (needed == 0) return nullptr;
  DWORD size = needed + slack;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
  if (!buffer) return nullptr;
  if (!call(buffer, size, &needed, &returned)) {
    DWORD e = GetLastError();
    GlobalFree(buffer);
    SetLastError(e);
    return nullptr;
  }
  if (count) *count = returned;
  return buffer;
}
}  // namespace

BYTE* EnumClientSidePrinters(DWORD* count) {
  return EnumWithSlack(count, 1024, [](BYTE* b, DWORD n, DWORD* need, DWORD* ret) {
    return EnumPrintersW(PRINTER_ENUM_NAME, const_cast<LPWSTR>(u"Client Network!\\\\Client"), 2, b, n, need, ret);
  });
}

BYTE* EnumPortsLevel2(const char16_t* server, DWORD* count) {
  return EnumWithSlack(count, 128, [server](BYTE* b, DWORD n, DWORD* need, DWORD* ret) {
    return EnumPortsW(server, 2, b, n, need, ret);
  });
}

// ---- PrinterPort ----

PrinterPort::PrinterPort(HANDLE printer) {
  printer_ = printer;
  if (!printer_) return;
  if (BYTE* b = GetPrinterInfo(5)) {
    u16string port = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_5W*>(b)->pPortName);
    GlobalFree(b);
    if (!port.empty()) SetPortName(port.c_str());
  }
}

PrinterPort::PrinterPort(const char16_t* printerName, const char16_t* portName) {
  if (portName && *portName) {
    portName_ = portName;
    OpenPrinterForPort(printerName);
    return;
  }
  if (!OpenPrinterForPort(printerName)) return;
  if (BYTE* b = GetPrinterInfo(5)) {
    u16string port = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_5W*>(b)->pPortName);
    GlobalFree(b);
    if (!port.empty()) SetPortName(port.c_str());
  }
}

PrinterPort::PrinterPort(FromPortName, const char16_t* portName) { SetPortName(portName); }

PrinterPort::~PrinterPort() { CloseOwnedHandle(); }

void PrinterPort::CloseOwnedHandle() {
  if (ownsHandle_ && printer_) ClosePrinter(printer_);
  if (ownsHandle_) printer_ = nullptr;
  ownsHandle_ = false;
}

bool PrinterPort::Reset(const char16_t* portName) {
  if (!portName_.empty()) {
    CloseOwnedHandle();
    portName_.clear();
    hostAddress_.clear();
    monitorName_.clear();
    description_.clear();
    serverName_.clear();
    community_.clear();
    kind_ = PORT_KIND_UNRECOGNISED;
    portNumber_ = 0;
    resolved_ = false;
  }
  return SetPortName(portName);
}

void PrinterPort::SetParseUnknownAsAddress(bool flag) { parseUnknownAsAddress_ = flag; }
void PrinterPort::SetFollowClientPorts(bool flag) { followClientPorts_ = flag; }

bool PrinterPort::SetPortName(const char16_t* portName) {
  if (!portName || !*portName) return false;
  portName_ = portName;
  if (portName_[0] != u'\\') return true;
  // A shared or connected printer rather than a port: take its real port.
  if (!OpenPrinterForPort(portName_.c_str())) return true;
  if (BYTE* b = GetPrinterInfo(5)) {
    u16string port = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_5W*>(b)->pPortName);
    GlobalFree(b);
    if (!port.empty()) portName_ = port;
  }
  if (!portName_.empty() && portName_[0] == u'\\') {
    HANDLE h = nullptr;
    if (OpenPrinterW(portName_.c_str(), &h, nullptr)) {
      if (BYTE* b = spooler_reads::PrinterInfo(h, 2)) {
        u16string port = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_2W*>(b)->pPortName);
        GlobalFree(b);
        if (!port.empty()) portName_ = port;
      }
      ClosePrinter(h);
    }
  }
  return true;
}

bool PrinterPort::OpenPrinterForPort(const char16_t* printerName) {
  if (!printerName || !*printerName) return false;
  CloseOwnedHandle();
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(printerName, &h, &defaults)) {
    printer_ = nullptr;
    return false;
  }
  printer_ = h;
  ownsHandle_ = true;
  return true;
}

BYTE* PrinterPort::GetPrinterInfo(DWORD level) { return spooler_reads::PrinterInfo(printer_, level); }

void PrinterPort::ReadServerName() {
  if (!printer_) return;
  if (BYTE* b = GetPrinterInfo(4)) {
    serverName_ = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_4W*>(b)->pServerName);
    GlobalFree(b);
    return;
  }
  if (BYTE* b = GetPrinterInfo(2)) {
    serverName_ = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_2W*>(b)->pServerName);
    GlobalFree(b);
  }
}

bool PrinterPort::GetAddressFromPrinterName(std::u16string& address, const char16_t* printerName) {
  if (!printerName || !*printerName) return false;
  HANDLE h = nullptr;
  if (!OpenPrinterW(printerName, &h, nullptr)) return false;
  bool ok = GetAddressFromPrinterData(address, h);
  ClosePrinter(h);
  return ok;
}

bool PrinterPort::GetAddressFromPrinterData(std::u16string& address, HANDLE printer) {
  HANDLE h = printer ? printer : printer_;
  if (!h) return false;
  for (const char16_t* name : {u"QuesAutoCreatedClientPort", u"DeviceConfigAddress", kQueueSnmpAddressValue}) {
    u16string text = PrinterDataText(h, name, 1024);
    if (text.empty()) continue;
    u16string host;
    int32_t port = 0, kind = 0;
    if (!ParseHostAndPort(text, host, port, kind)) continue;
    address = host;
    portNumber_ = port;
    kind_ = kind;
    return true;
  }
  return false;
}

bool PrinterPort::GetHostAddress(std::u16string& address) {
  if (!ResolvePortData() || hostAddress_.empty()) {
    if (!ClassifyPort(followClientPorts_)) return false;
  }
  if (hostAddress_.empty()) return false;  // a kind without an address has no device address
  address = hostAddress_;
  return true;
}

bool PrinterPort::GetNetworkAddress(std::u16string& address) {
  if (ResolvePortData() && !hostAddress_.empty()) {
    address = hostAddress_;
    return true;
  }
  u16string host;
  if (!GetHostAddress(host)) return false;
  // A name looked up as a host would reach whatever answers to that name on
  // the network, not the device the administrator set the port up for.
  if (platform::EqualsNoCase(host, portName_) && host.find(u"://") == npos && !IsNumericAddress(host))
    return false;
  address = host;
  return true;
}

bool DeviceNetworkAddress(const std::u16string& text, std::u16string& address) {
  PrinterPort port(PrinterPort::FromPortName{}, text.c_str());
  if (!port.IsKnownPort()) {
    address = text;
    return !address.empty();
  }
  return port.GetNetworkAddress(address) && !address.empty();
}

bool PrinterPort::IsKnownPort() {
  if (portName_.empty()) return false;
  ReadServerName();
  return LookUpPortMonitor();
}

bool PrinterPort::ClassifyPort(bool follow) {
  if (portName_.empty()) return false;
  ReadServerName();
  const u16string& n = portName_;
  if (serverName_.empty() && IsStandardTcpMonitor())
    return ParseHostAndPort(n, hostAddress_, portNumber_, kind_);
  if (StartsWith(n, u"\\\\")) {
    kind_ = PORT_KIND_UNC;
    hostAddress_ = n;
    return true;
  }
  if (StartsWith(n, u"USB")) {
    kind_ = PORT_KIND_USB;
    portNumber_ = NumberAfter(n, 3);
    hostAddress_ = n;
    return true;
  }
  if (StartsWith(n, u"DOT4_")) {
    kind_ = PORT_KIND_DOT4;
    portNumber_ = NumberAfter(n, 5);
    hostAddress_ = n;
    return true;
  }
  if (StartsWith(n, u"LPT")) {
    kind_ = PORT_KIND_PARALLEL;
    portNumber_ = NumberAfter(n, 3);
    hostAddress_ = n;
    return true;
  }
  if (StartsWith(n, u"FILE:")) {
    kind_ = PORT_KIND_FILE;
    return true;
  }
  if (StartsWith(n, u"COM")) {
    kind_ = PORT_KIND_SERIAL;
    portNumber_ = NumberAfter(n, 3);
    return true;
  }
  if (StartsWith(n, u"HST_")) {
    kind_ = PORT_KIND_HOST_NAME;
    hostAddress_ = n.substr(4);
    portNumber_ = kRawPort;
    return true;
  }
  if (StartsWith(n, u"IP_")) {
    kind_ = PORT_KIND_NUMERIC_ADDRESS;
    hostAddress_ = n.substr(3);
    portNumber_ = kRawPort;
    return true;
  }
  if (StartsWith(n, u"IPX_")) {
    kind_ = PORT_KIND_IPX;
    hostAddress_ = n.substr(4);
    return true;
  }
  if (size_t raw = n.find(u":raw"); raw != npos) {
    hostAddress_ = n.substr(0, raw);
    portNumber_ = kRawPort;
    kind_ = IsNumericAddress(hostAddress_) ? PORT_KIND_NUMERIC_ADDRESS : PORT_KIND_HOST_NAME;
    return true;
  }
  if (StartsWith(n, u"WSD-")) {
    kind_ = PORT_KIND_WSD;
    hostAddress_ = n;
    return true;
  }
  if (IsTerminalServerPort()) {
    hostAddress_ = n;
    portNumber_ = NumberAfter(n, 2);
    kind_ = PORT_KIND_TERMINAL_SERVER;
    if (follow) ResolveTerminalServerPort();
    return true;
  }
  if (IsClientPort()) {
    hostAddress_ = n;
    kind_ = PORT_KIND_CLIENT;
    if (follow) ResolveClientPort();
    return true;
  }
  if (IsIppPort()) {
    hostAddress_ = n;
    kind_ = PORT_KIND_HOST_NAME;
    return true;
  }
  if (ParseIppUrl() || ParseIppUrlWithPort() || GenericUrlParse()) {
    kind_ = PORT_KIND_URL;
    portNumber_ = kRawPort;
    return true;
  }
  bool secure = Contains(description_, u"Secure");
  if (parseUnknownAsAddress_ && !secure) return ParseHostAndPort(n, hostAddress_, portNumber_, kind_);
  if (secure) {
    kind_ = PORT_KIND_SECURE_MONITOR;
    hostAddress_ = n;
    return true;
  }
  return false;
}

bool PrinterPort::IsSecondaryRawPort() { return resolved_ && portNumber_ >= 9101 && portNumber_ <= 9108; }

std::u16string PrinterPort::Community() { return GetSnmpCommunity(); }

bool PrinterPort::GetTerminalServerPrinter(std::u16string& printerName) {
  if (kind_ != PORT_KIND_TERMINAL_SERVER) return false;
  size_t at = description_.find(u":  PRN");
  if (at == npos) at = description_.find(u": PRN");
  if (at == npos) return false;
  printerName = u"\\\\" + description_.substr(0, at);
  return true;
}

bool PrinterPort::IsClientPort() {
  const u16string& n = portName_;
  if (n.size() > 7 && platform::EqualsNoCase(std::u16string_view(n).substr(0, 7), u"client:")) {
    size_t second = n.find(u':', 7);
    if (second != npos && second > 7 && NumberAfter(n, 7) > 0) return true;
  }
  u16string upper = platform::ToUpper(n);
  return StartsWith(upper, u"CLIENT") && (Contains(upper, u"#\\") || Contains(upper, u"#/"));
}

bool PrinterPort::IsTerminalServerPort() {
  const u16string& n = portName_;
  if (!StartsWith(n, u"TS")) return false;
  for (size_t i = 2; i < n.size(); ++i)
    if (n[i] < u'0' || n[i] > u'9') return false;
  return true;
}

bool PrinterPort::IsIppPort() { return Contains(portName_, u"ipp://"); }

bool PrinterPort::ParseIppUrl() {
  if (!Contains(portName_, u"/.ipp") && !Contains(portName_, u"/ipp")) return false;
  hostAddress_ = portName_;
  size_t slashes = portName_.find(u"//");
  if (slashes == npos) return false;
  size_t start = slashes + 2;
  size_t end = portName_.find(u"/.ipp", start);
  if (end == npos) end = portName_.find(u"/ipp", start);
  if (end == npos || end <= start) return false;
  hostAddress_ = portName_.substr(start, end - start);
  return true;
}

bool PrinterPort::ParseIppUrlWithPort() {
  if (!Contains(portName_, u"/ipp")) return false;
  hostAddress_ = portName_;
  size_t slashes = portName_.find(u"//");
  if (slashes == npos) return false;
  size_t start = slashes + 2;
  size_t end = portName_.find(u":631", start);
  if (end == npos || end <= start) return false;
  hostAddress_ = portName_.substr(start, end - start);
  return true;
}

bool PrinterPort::GenericUrlParse() {
  hostAddress_ = portName_;
  size_t scheme = portName_.find(u"://");
  if (scheme == npos) return false;
  size_t start = scheme + 3;
  size_t colon = portName_.find(u':', start);
  if (colon == npos || colon <= start) return false;
  hostAddress_ = portName_.substr(start, colon - start);
  return true;
}

void PrinterPort::CopyFrom(const PrinterPort& other) {
  portName_ = other.portName_;
  hostAddress_ = other.hostAddress_;
  monitorName_ = other.monitorName_;
  description_ = other.description_;
  serverName_ = other.serverName_;
  kind_ = other.kind_;
  portNumber_ = other.portNumber_;
  resolved_ = other.resolved_;
}

// ---- monitor data ----

bool PrinterPort::ResolvePortData() {
  if (!resolved_ && !portName_.empty()) {
    ReadServerName();
    if (LookUpPortMonitor()) resolved_ = ReadPortData();
  }
  return resolved_;
}

bool PrinterPort::LookUpPortMonitor() {
  DWORD count = 0;
  BYTE* b = EnumPortsLevel2(serverName_.empty() ? nullptr : serverName_.c_str(), &count);
  if (!b) return false;
  bool found = false;
  auto* ports = reinterpret_cast<PORT_INFO_2W*>(b);
  for (DWORD i = 0; i < count && !found; ++i) {
    if (!ports[i].pPortName || !platform::EqualsNoCase(ports[i].pPortName, portName_)) continue;
    if (ports[i].pMonitorName) monitorName_ = ports[i].pMonitorName;
    if (ports[i].pDescription) description_ = ports[i].pDescription;
    found = true;
  }
  GlobalFree(b);
  return found;
}

bool PrinterPort::OpenPortRegistryKey(HKEY* key) {
  if (!key) return false;
  *key = nullptr;
  u16string base = kMonitorsKey;
  if (IsClusterNode()) {
    u16string path;
    {
      KalyPrintDriver driver(printer_);
      driver.GetDriverPath(path);
    }
    if (path.empty()) GetPrinterDriverDirectoryPath(path, serverName_.empty() ? nullptr : serverName_.c_str());
    u16string id;
    if (!path.empty() && GetClusterDriverResource(path, id))
      base = u"Cluster\\Resources\\" + id + u"\\Parameters\\Monitors";
  }
  base += u"\\";

  HKEY root = HKEY_LOCAL_MACHINE;
  HKEY remote = nullptr;
  if (!serverName_.empty() && RegConnectRegistryW(serverName_.c_str(), HKEY_LOCAL_MACHINE, &remote) == ERROR_SUCCESS)
    root = remote;

  HKEY baseKey = nullptr, monitorKey = nullptr, portsKey = nullptr;
  if (RegOpenKeyExW(root, base.c_str(), 0, kPortKeyAccess, &baseKey) == ERROR_SUCCESS) {
    if (description_.empty() ||
        RegOpenKeyExW(baseKey, description_.c_str(), 0, kPortKeyAccess, &monitorKey) != ERROR_SUCCESS) {
      monitorKey = nullptr;
      // The monitor's key may be named otherwise than its description: find
      // it by its "Driver" value.
      for (DWORD i = 0; !monitorKey; ++i) {
        char16_t name[1025];
        DWORD cch = 1025;
        LSTATUS s = RegEnumKeyExW(baseKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (s == ERROR_NO_MORE_ITEMS) break;
        if (s != ERROR_SUCCESS) continue;
        HKEY candidate = nullptr;
        if (RegOpenKeyExW(baseKey, name, 0, KEY_READ, &candidate) != ERROR_SUCCESS) continue;
        u16string driverValue = RegText(candidate, u"Driver", 0);
        if (!driverValue.empty() && !monitorName_.empty() && platform::EqualsNoCase(driverValue, monitorName_)) {
          RegCloseKey(candidate);
          if (RegOpenKeyExW(baseKey, name, 0, kPortKeyAccess, &monitorKey) != ERROR_SUCCESS) monitorKey = nullptr;
          else description_ = name;
        } else {
          RegCloseKey(candidate);
        }
      }
    }
    if (monitorKey) {
      if (RegOpenKeyExW(monitorKey, u"Ports", 0, kPortKeyAccess, &portsKey) == ERROR_SUCCESS) {
        if (RegOpenKeyExW(portsKey, portName_.c_str(), 0, kPortKeyAccess, key) != ERROR_SUCCESS) *key = nullptr;
        RegCloseKey(portsKey);
      } else if (RegOpenKeyExW(monitorKey, portName_.c_str(), 0, kPortKeyAccess, key) != ERROR_SUCCESS) {
        *key = nullptr;
      }
      RegCloseKey(monitorKey);
    }
    RegCloseKey(baseKey);
  }
  if (remote) RegCloseKey(remote);
  return *key != nullptr;
}

bool PrinterPort::ReadPortData() {
  HKEY key = nullptr;
  if (!OpenPortRegistryKey(&key)) return false;
  bool ok = Contains(description_, u"IPX/SPX") ? ReadIpxPortData(key) : ReadTcpPortData(key);
  RegCloseKey(key);
  return ok;
}

bool PrinterPort::ReadTcpPortData(HKEY key) {
  u16string host = RegText(key, u"HostName", 2048);
  if (!host.empty()) {
    hostAddress_ = host;
    kind_ = GetIpAddressFamily(host) ? PORT_KIND_NUMERIC_ADDRESS : PORT_KIND_HOST_NAME;
  } else {
    u16string address = RegText(key, u"IPAddress", 2048);
    if (address.empty()) return false;
    hostAddress_ = address;
    kind_ = PORT_KIND_NUMERIC_ADDRESS;
  }
  DWORD number = 0;
  if (RegDword(key, u"PortNumber", number)) portNumber_ = static_cast<int32_t>(number);
  return true;
}

bool PrinterPort::ReadIpxPortData(HKEY) {
  portNumber_ = 16396;
  return false;
}

bool PrinterPort::IsStandardTcpMonitor() {
  ResolvePortData();
  return !monitorName_.empty() &&
         (platform::EqualsNoCase(monitorName_, u"TCPMON.DLL") || platform::EqualsNoCase(monitorName_, u"tovsib06.dll"));
}

std::u16string PrinterPort::GetSnmpCommunity() {
  if (community_.empty()) {
    HKEY key = nullptr;
    if (OpenPortRegistryKey(&key)) {
      community_ = RegText(key, u"SNMP Community", 0);
      RegCloseKey(key);
    }
  }
  return community_;
}

bool PrinterPort::GetMonitorName(std::u16string& name) {
  bool ok = ResolvePortData();
  if (monitorName_.empty()) return false;
  name = monitorName_;
  return ok;
}

// ---- client, terminal-server and remote ports ----

bool PrinterPort::ResolveTerminalServerPort() {
  if (kind_ != PORT_KIND_TERMINAL_SERVER) return false;
  if (description_.empty() && !LookUpPortMonitor()) return false;
  size_t colon = description_.find(u':');
  if (colon == npos) return false;
  u16string server = u"\\\\" + description_.substr(0, colon);
  u16string printerName;
  if (BYTE* b = GetPrinterInfo(1)) {
    printerName = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_1W*>(b)->pName);
    GlobalFree(b);
  }
  return ResolveRemotePort(server, printerName);
}

bool PrinterPort::ResolveClientPort() {
  if (kind_ != PORT_KIND_CLIENT) return false;
  if (description_.empty() && !LookUpPortMonitor()) return false;
  BYTE* info = GetPrinterInfo(5);
  if (!info) return false;
  u16string printerName = spooler_reads::Text(reinterpret_cast<PRINTER_INFO_5W*>(info)->pPrinterName);
  GlobalFree(info);

  u16string server;
  size_t paren = printerName.rfind(u')');
  if (paren != npos) {
    size_t blank = printerName.rfind(u' ', paren);
    if (blank != npos) server = u"\\\\" + printerName.substr(blank + 1, paren - blank - 1);
  }
  u16string clientPortText = portName_;
  if (size_t first = portName_.find(u':'); first != npos) {
    size_t last = portName_.rfind(u':');
    clientPortText = u"\\\\" + portName_.substr(0, first) + u"\\" + portName_.substr(last + 1);
  }
  DWORD count = 0;
  BYTE* list = EnumClientSidePrinters(&count);
  if (!list) return false;
  u16string clientPort;
  auto* printers = reinterpret_cast<PRINTER_INFO_2W*>(list);
  for (DWORD i = 0; i < count; ++i) {
    if (!printers[i].pPrinterName) continue;
    if (platform::EqualsNoCase(printers[i].pPrinterName, portName_) ||
        platform::EqualsNoCase(printers[i].pPrinterName, clientPortText)) {
      clientPort = spooler_reads::Text(printers[i].pPortName);
      break;
    }
  }
  GlobalFree(list);
  if (clientPort.empty()) return false;
  if (ResolveRemotePort(server, printerName)) return true;
  PrinterPort client(FromPortName{}, clientPort.c_str());
  if (!client.ClassifyPort(false)) return false;
  CopyFrom(client);
  return true;
}

bool PrinterPort::ResolveRemotePort(const std::u16string& serverIn, const std::u16string& printerName) {
  const u16string keptServer = serverIn;
  u16string server = serverIn;
  u16string cut = printerName;
  if (size_t paren = printerName.rfind(u'('); paren != npos) cut = printerName.substr(0, paren ? paren - 1 : 0);
  u16string remotePrinter = cut;
  if (printer_) {
    u16string ps = PrinterDataText(printer_, u"PrintServerName", 1024);
    if (!ps.empty()) server = u"\\\\" + ps;
    u16string pn = PrinterDataText(printer_, u"PrinterName", 1024);
    if (!pn.empty()) remotePrinter = pn;
  }
  if (!remotePrinter.empty() && !server.empty()) {
    u16string text = server + u"\\" + remotePrinter;
    PrinterPort probe(FromPortName{}, text.c_str());
    probe.SetParseUnknownAsAddress(false);
    probe.SetFollowClientPorts(false);
    u16string host;
    if (probe.GetHostAddress(host) && host != text) {
      CopyFrom(probe);
      return true;
    }
  }
  u16string directory;
  {
    KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, printerName.c_str());
    directory = driver.cachedDirectory();
    if (directory.empty() && !driver.GetDriverDirectory(directory)) return false;
  }
  PrinterPortDCOMWrapper wrapper(keptServer, remotePrinter, directory);
  if (wrapper.remotePortName.empty() || wrapper.hostAddress.empty() || wrapper.monitorName.empty()) return false;
  portName_ = wrapper.remotePortName;
  hostAddress_ = wrapper.hostAddress;
  monitorName_ = wrapper.monitorName;
  description_ = wrapper.description;
  return ClassifyPort(false);
}

// ---- the remote-port module ----

namespace {
typedef DWORD(WINAPI* GetRemotePortNameFn)(LPCWSTR printer, LPCWSTR server, LPWSTR* port);
typedef DWORD(WINAPI* GetRemotePortInformationFn)(LPCWSTR port, LPCWSTR server, LPWSTR* host, LPWSTR* monitor,
                                                  LPWSTR* description);
typedef void(WINAPI* FreeJXStringFn)(LPWSTR text);
}  // namespace

PrinterPortDCOMWrapper::PrinterPortDCOMWrapper(const std::u16string& server, const std::u16string& remotePrinter,
                                               const std::u16string& directory) {
  remotePrinterName = remotePrinter;
  serverName = StartsWith(server, u"\\\\") ? server.substr(2) : server;
  driverDirectory = directory;
  libraryPath = directory;
  if (!libraryPath.empty() && libraryPath.back() != u'\\') libraryPath += u'\\';
  libraryPath += u"tovsib19.dll";
  library = LoadLibraryW(libraryPath.c_str());
  if (!library) return;
  loaded = true;
  auto getName = reinterpret_cast<GetRemotePortNameFn>(::GetProcAddress(library, "GetRemotePortName"));
  auto getInfo = reinterpret_cast<GetRemotePortInformationFn>(::GetProcAddress(library, "GetRemotePortInformation"));
  auto freeText = reinterpret_cast<FreeJXStringFn>(::GetProcAddress(library, "FreeJXString"));
  if (!getName || !getInfo || !freeText) return;
  LPWSTR port = nullptr, host = nullptr, monitor = nullptr, desc = nullptr;
  if (getName(remotePrinterName.c_str(), serverName.c_str(), &port) == 0 && port &&
      getInfo(port, serverName.c_str(), &host, &monitor, &desc) == 0) {
    remotePortName = spooler_reads::Text(port);
    hostAddress = spooler_reads::Text(host);
    monitorName = spooler_reads::Text(monitor);
    description = spooler_reads::Text(desc);
  }
  freeText(port);
  freeText(host);
  freeText(monitor);
  freeText(desc);
}

PrinterPortDCOMWrapper::~PrinterPortDCOMWrapper() {
  if (library) FreeLibrary(library);
}
