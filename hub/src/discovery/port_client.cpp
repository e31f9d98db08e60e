// Finding or making the port of a destination (see port_client.h).
#include "hub/port_client.h"

#include <cstring>

#include "bidi/bidi_cache.h"
#include "bidi/snmp_community_name.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/multi_type_string.h"
#include "foundation/printer_port.h"
#include "hub/destination_verify.h"
#include "hub/monitor_pipe_client.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "discovery_text.h"

namespace QPrint {

namespace {

using discovery_text::Widen;

constexpr const char16_t* kMonitorsRoot = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
constexpr DWORD kLookupRunning = 1796;
constexpr DWORD kResultBytes = 256;
constexpr DWORD kDefaultRawPort = 9100;

void PutU32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// A wide text into a fixed field of `chars` characters (the last one stays
// the terminator; a longer text is cut).
void PutField(std::vector<BYTE>& b, size_t at, size_t chars, const std::u16string& text) {
  const size_t n = std::min(text.size(), chars - 1);
  for (size_t i = 0; i < n; ++i) {
    b[at + i * 2] = BYTE(text[i] & 0xFF);
    b[at + i * 2 + 1] = BYTE(text[i] >> 8);
  }
}

template <size_t N>
void CopyField(char16_t (&field)[N], const std::u16string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n * sizeof(char16_t));
  field[n] = 0;
}

// A port is the destination's only when the whole name is the wanted one:
// a name that merely ends with it ("asrv q" for "srv q", "110.1.2.3" for
// "10.1.2.3") belongs to another device.
bool IsSamePortName(const std::u16string& name, const std::u16string& wanted) {
  return !wanted.empty() && platform::EqualsNoCase(name, wanted);
}

std::u16string Decimal(DWORD v) {
  std::u16string out;
  for (char c : std::to_string(v)) out.push_back(char16_t(c));
  return out;
}

bool IsClusterPrinterNamed(const std::u16string& printer) {
  return !printer.empty() && IsClusterPrinterByName(printer.c_str());
}

}  // namespace

std::vector<BYTE> BuildPortMonitorRequest(const std::u16string& portType, const std::u16string& address) {
  const size_t total = (address.size() + portType.size()) * 2 + 100;
  std::vector<BYTE> block(total, 0);
  PutU32(block, 0, DWORD(total));
  PutU32(block, 4, 3);
  PutU32(block, 8, 96);
  const size_t addressAt = 96 + (portType.size() + 1) * 2;
  PutU32(block, 12, DWORD(addressAt));
  PutField(block, 96, portType.size() + 1, portType);
  PutField(block, addressAt, address.size() + 1, address);
  return block;
}

std::u16string BuildMonitorPortKey(const std::u16string& printerName, const std::u16string& monitor,
                                   const std::u16string& section, const std::u16string& port) {
  std::u16string root = kMonitorsRoot;
  if (IsClusterPrinterNamed(printerName)) {
    KalyPrintDriver driver(KalyPrintDriver::OpenByName{}, printerName.c_str());
    std::u16string path, resource;
    if (driver.GetDriverPath(path) && GetClusterDriverResource(path, resource))
      root = u"Cluster\\Resources\\" + resource + u"\\Parameters\\Monitors";
  }
  std::u16string key = root + u"\\" + monitor + u"\\" + section;
  if (!port.empty()) key += u"\\" + port;
  return key;
}

bool HklmKeyExists(const std::u16string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void RefreshPortList() {
  DWORD count = 0;
  if (BYTE* ports = EnumPortsLevel2(nullptr, &count)) GlobalFree(ports);
}

bool IsSafeProfileText(const std::u16string& text) {
  return text.find_first_of(u"]=\r\n") == std::u16string::npos && text.find(u'\0') == std::u16string::npos;
}

bool CanUseAddPortIni(std::u16string& path) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  BYTE* block = LoadFileVersionInfo(u"TOVSIB06.DLL", &fixed);
  bool newer = false;
  if (block && fixed) {
    const DWORD major = HIWORD(fixed->dwFileVersionMS), minor = LOWORD(fixed->dwFileVersionMS);
    const DWORD build = HIWORD(fixed->dwFileVersionLS), revision = LOWORD(fixed->dwFileVersionLS);
    newer = major > 5 || (major == 5 && minor > 1) || (major == 5 && minor == 1 && (build > 0 || revision > 10));
  }
  delete[] block;
  if (!newer) return false;
  char16_t expanded[MAX_PATH] = {};
  if (!ExpandEnvironmentStringsW(u"%SystemRoot%\\system32\\AddPort.ini", expanded, MAX_PATH)) return false;
  if (!WritePrivateProfileStringW(u"JXCPD", u"JXCPD", u"123", expanded)) return false;
  const UINT value = GetPrivateProfileIntW(u"JXCPD", u"JXCPD", 0, expanded);
  WritePrivateProfileStringW(u"JXCPD", nullptr, nullptr, expanded);
  if (value != 123) return false;
  path = expanded;
  return true;
}

// ---- the client ----

PortClient::PortClient(const ResourceLoader& loader, const std::u16string& address, PrintPath* path)
    : m_address(address), m_loader(loader), m_path(path) {}

std::u16string PortClient::resultPortName() const { return m_result; }

void PortClient::SetResultPortName(const std::u16string& name) { m_result = name; }

void PortClient::Fail(DWORD status) {
  m_lastError = status;
  SetLastError(status);
}

DWORD PortClient::PortNumber() const {
  DWORD port = m_path ? m_path->GetNumericAttribute(u"Port") : DWORD(-1);
  if (port == DWORD(-1)) port = 0;
  return MapDevicePort(port);
}

bool PortClient::FindPortInPortList() {
  DWORD count = 0;
  BYTE* block = EnumPortsLevel2(nullptr, &count);
  if (!block) return false;
  bool found = false;
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(block);
  for (DWORD i = 0; i < count && !found; ++i) {
    if (!ports[i].pPortName) continue;
    const std::u16string name = ports[i].pPortName;
    if (IsSamePortName(name, m_portName)) {
      SetResultPortName(name);
      found = true;
    }
  }
  GlobalFree(block);
  return found;
}

bool PortClient::SendPortMonitorCommand(const std::u16string& portType, const char16_t* command) {
  MonitorPipeClient monitor;
  if (!monitor.OpenXcvMonitor(kPackagePrintMonitor)) return false;
  const std::vector<BYTE> request = BuildPortMonitorRequest(portType, m_address);
  BYTE output[kResultBytes] = {};
  for (size_t i = 0; i < m_result.size() && i + 1 < kResultBytes / 2; ++i) {
    output[i * 2] = BYTE(m_result[i] & 0xFF);
    output[i * 2 + 1] = BYTE(m_result[i] >> 8);
  }
  DWORD needed = 0;
  bool ok = monitor.XcvData(command, request.data(), DWORD(request.size()), output, kResultBytes, &needed);
  const DWORD status = monitor.lastStatus();
  monitor.Close();
  if (ok && status != 0) {
    Fail(status);
    return false;
  }
  if (ok) {
    // The reply carries a name of at most 127 characters; one that fills
    // the whole area without its end may be cut, and a cut name is a port
    // that does not exist.
    std::u16string name;
    if (!BidiValueText(output, kResultBytes, REG_SZ, &name) || name.size() >= kResultBytes / 2) {
      Fail(ERROR_INVALID_NAME);
      return false;
    }
    m_result = name;
  }
  return ok;
}

bool PortClient::AddPortAndRefresh(const std::u16string& portType, const char16_t* command) {
  const bool ok = SendPortMonitorCommand(portType, command ? command : u"AddNewPort");
  if (ok) RefreshPortList();
  return ok;
}

bool PortClient::FindPortBySubstring() {
  m_lastError = kLookupRunning;
  if (SendPortMonitorCommand(kPackagePrintMonitor, u"FindPortSubString")) {
    const std::u16string answer = m_result;
    if (IsSamePortName(answer, m_portName)) {
      m_portName = answer;
      return true;
    }
    // The monitor answers the first port that holds the address, which may
    // be another device's; the list says whether the destination's own port
    // is there too.
    SetResultPortName(m_portName);
    if (FindPortInPortList()) {
      m_portName = m_result;
      return true;
    }
    SetResultPortName(m_portName);
    return false;
  }
  if (FindPortInPortList()) {
    m_portName = m_result;
    return true;
  }
  return false;
}

std::vector<BYTE> PortClient::BuildTcpPortData(bool version2, const std::u16string& ipAddress,
                                               const std::u16string& hostName) {
  const size_t size = version2 ? sizeof(PORT_DATA_2) : sizeof(PORT_DATA_1);
  std::vector<BYTE> b(size, 0);
  PutField(b, offsetof(PORT_DATA_1, sztPortName), MAX_PORTNAME_LEN, m_portName);
  PutU32(b, offsetof(PORT_DATA_1, dwVersion), version2 ? PORT_DATA_2_VERSION : PORT_DATA_1_VERSION);
  PutU32(b, offsetof(PORT_DATA_1, dwProtocol), PROTOCOL_RAWTCP_TYPE);
  PutU32(b, offsetof(PORT_DATA_1, cbSize), DWORD(size));
  if (version2) {
    PutField(b, offsetof(PORT_DATA_2, sztHostAddress), MAX_NETWORKNAME2_LEN,
             ipAddress.empty() ? hostName : ipAddress);
    PutField(b, offsetof(PORT_DATA_2, sztSNMPCommunity), MAX_SNMP_COMMUNITY_STR_LEN, m_community);
    PutU32(b, offsetof(PORT_DATA_2, dwPortNumber), PortNumber());
    PutU32(b, offsetof(PORT_DATA_2, dwSNMPEnabled), 1);
    PutU32(b, offsetof(PORT_DATA_2, dwSNMPDevIndex), 1);
  } else {
    PutField(b, offsetof(PORT_DATA_1, sztHostAddress), MAX_NETWORKNAME_LEN, ipAddress.empty() ? hostName : ipAddress);
    if (!ipAddress.empty()) PutField(b, offsetof(PORT_DATA_1, sztIPAddress), MAX_IPADDR_STR_LEN, ipAddress);
    PutField(b, offsetof(PORT_DATA_1, sztSNMPCommunity), MAX_SNMP_COMMUNITY_STR_LEN, m_community);
    PutU32(b, offsetof(PORT_DATA_1, dwPortNumber), PortNumber());
    PutU32(b, offsetof(PORT_DATA_1, dwSNMPEnabled), 1);
    PutU32(b, offsetof(PORT_DATA_1, dwSNMPDevIndex), 1);
  }
  return b;
}

bool PortClient::WriteAddPortIniSection(const std::u16string& file, const std::u16string& ipAddress,
                                        const std::u16string& hostName) {
  // A name or value that would end its line or section is never written.
  if (!IsSafeProfileText(m_portName) || !IsSafeProfileText(m_community) || !IsSafeProfileText(ipAddress) ||
      !IsSafeProfileText(hostName))
    return false;
  if (m_portName.empty()) return false;
  const char16_t* section = m_portName.c_str();
  const char16_t* path = file.c_str();
  if (!WritePrivateProfileStringW(section, u"PortNumber", Decimal(PortNumber()).c_str(), path)) return false;
  if (!WritePrivateProfileStringW(section, u"SNMPEnabled", u"1", path)) return false;
  if (!WritePrivateProfileStringW(section, u"ProtocolType", Decimal(PROTOCOL_RAWTCP_TYPE).c_str(), path))
    return false;
  if (!WritePrivateProfileStringW(section, u"Community", m_community.c_str(), path)) return false;
  bool wrote = false;
  if (!hostName.empty()) {
    if (!WritePrivateProfileStringW(section, u"HostName", hostName.c_str(), path)) return false;
    wrote = true;
  }
  if (!ipAddress.empty()) {
    if (!WritePrivateProfileStringW(section, u"IPAddress", ipAddress.c_str(), path)) return wrote;
    wrote = true;
  }
  return wrote;
}

bool PortClient::CreateTcpPort(const std::u16string& ipAddress, const std::u16string& hostName) {
  const int family = ipAddress.empty() ? 0 : GetIpAddressFamily(ipAddress);
  // IPv6 needs the longer record, which every system from version 6 on
  // takes.
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  const bool v6System = GetVersionExW(&version) && version.dwMajorVersion >= 6;
  const bool version2 = family == 23 && v6System;
  if (!version2 && hostName.empty() && family != 2) {
    Fail(ERROR_INVALID_PARAMETER);
    return false;
  }
  m_community = SNMPCommunityNameComposite().Resolve(m_printerName);
  const std::vector<BYTE> record = BuildTcpPortData(version2, ipAddress, hostName);

  {
    MonitorPipeClient standard;
    if (standard.OpenXcvMonitor(kStandardTcpMonitor)) {
      DWORD needed = 0;
      const bool called = standard.XcvData(u"AddPort", record.data(), DWORD(record.size()), nullptr, 0, &needed);
      const DWORD status = standard.lastStatus();
      standard.Close();
      if (called) {
        // A monitor that refuses the port has not made it.
        if (status != 0) {
          Fail(status);
          return false;
        }
        RefreshPortList();
        SetResultPortName(m_portName);
        return true;
      }
    }
  }

  MonitorPipeClient package;
  if (!package.OpenXcvMonitor(kPackageTcpMonitor)) return false;
  bool sentEx = false, exOk = false;
  DWORD lastStatus = 0;
  std::u16string iniPath;
  if (CanUseAddPortIni(iniPath)) {
    if (WriteAddPortIniSection(iniPath, ipAddress, hostName)) {
      sentEx = true;
      DWORD needed = 0;
      const std::u16string name = m_portName;
      exOk = package.XcvData(u"AddPortEx", reinterpret_cast<const BYTE*>(name.c_str()),
                             DWORD((name.size() + 1) * sizeof(char16_t)), nullptr, 0, &needed);
      lastStatus = package.lastStatus();
      if (!exOk || lastStatus != 0) {
        package.Close();
        if (!package.OpenXcvMonitor(kPackageTcpMonitor)) {
          WritePrivateProfileStringW(m_portName.c_str(), nullptr, nullptr, iniPath.c_str());
          if (exOk) Fail(lastStatus);
          return false;
        }
      }
    }
    // The monitor has read the section (or will not): it does not stay in
    // the system's file.
    WritePrivateProfileStringW(m_portName.c_str(), nullptr, nullptr, iniPath.c_str());
  }
  if (!sentEx || !exOk || lastStatus != 0) {
    DWORD needed = 0;
    if (!package.XcvData(u"AddPort", record.data(), DWORD(record.size()), nullptr, 0, &needed)) {
      package.Close();
      return false;
    }
    lastStatus = package.lastStatus();
  }
  package.Close();
  if (lastStatus != 0) {
    Fail(lastStatus);
    return false;
  }
  RefreshPortList();
  SetResultPortName(m_portName);
  return true;
}

namespace {

// The TCP port record a monitor keeps for a port: whether it reaches this
// host on this TCP port. A port of either name form may have been made for
// another TCP port of the same address (the port wizard names every port by
// its address alone), and a job sent there reaches another device.
bool PortRecordReaches(const std::u16string& key, const std::u16string& host, DWORD number) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const DWORD recorded = RegQueryValueExW(k, u"PortNumber", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                                     ERROR_SUCCESS &&
                                 type == REG_DWORD && size == sizeof value
                             ? value
                             : kDefaultRawPort;
  bool sameHost = false;
  for (const char16_t* name : {u"HostName", u"IPAddress"}) {
    std::vector<BYTE> data(1024, 0);
    DWORD bytes = DWORD(data.size()) - 2;
    type = 0;
    if (RegQueryValueExW(k, name, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS) continue;
    std::u16string text;
    if (BidiValueText(data.data(), bytes, type, &text) && platform::EqualsNoCase(text, host)) sameHost = true;
  }
  RegCloseKey(k);
  return sameHost && recorded == number;
}

}  // namespace

bool PortClient::CreateTcpOrHostPort(const std::u16string& printerName, bool host) {
  m_printerName = printerName;
  m_portName = m_address;
  std::u16string type = kPackageTcpMonitor;
  bool known = false;
  // One address can serve several devices on different TCP ports (a print
  // server): a port for any but the raw default carries its number in its
  // name, so each device gets a port of its own. A port named by the
  // address alone is the destination's only when its record reaches the
  // same host and TCP port; otherwise the name with the number is used.
  const DWORD number = PortNumber();
  const std::u16string prefix = host ? u"HST_" : u"IP_";
  const std::u16string plain = m_address.find(prefix) != std::u16string::npos ? m_address : prefix + m_address;
  const std::u16string numbered = plain + u"_" + Decimal(number);
  // An address given as a port's name ("IP_10.1.2.4") names its host after the prefix.
  const std::u16string hostName =
      m_address.compare(0, prefix.size(), prefix) == 0 ? m_address.substr(prefix.size()) : m_address;
  std::vector<std::u16string> names;
  if (number == kDefaultRawPort) names = {m_address, plain};
  names.push_back(numbered);
  bool chosen = false;
  for (const std::u16string& name : names) {
    const bool bare = name == m_address && name != plain;
    const std::u16string packageKey = BuildMonitorPortKey(m_printerName, kPackageTcpMonitor, u"Ports", name);
    const std::u16string standardKey = BuildMonitorPortKey(m_printerName, kStandardTcpMonitor, u"Ports", name);
    const bool inPackage = HklmKeyExists(packageKey), inStandard = !inPackage && HklmKeyExists(standardKey);
    if (inPackage || inStandard) {
      if (!PortRecordReaches(inPackage ? packageKey : standardKey, hostName, number)) continue;
      m_portName = name;
      known = true;
      type = inPackage ? kPackageTcpMonitor : kStandardTcpMonitor;
      if (!bare) m_newPortCreated = inStandard;
      chosen = true;
      break;
    }
    // The address alone is never a new port's name; a name another kind of
    // port holds is not this destination's.
    if (bare) continue;
    m_portName = name;
    SetResultPortName(m_portName);
    if (FindPortInPortList() && name != numbered) continue;
    chosen = true;
    break;
  }
  if (!chosen) m_portName = numbered;
  SetResultPortName(m_portName);
  if (known) {
    if (IsClusterPrinterNamed(m_printerName)) return true;
    if (FindPortInPortList()) return true;
    return SendPortMonitorCommand(type, u"GetPortName");
  }
  if (FindPortBySubstring()) return true;
  m_newPortCreated = host ? CreateTcpPort(u"", m_address) : CreateTcpPort(m_address, u"");
  return m_newPortCreated;
}

bool PortClient::CreateIpPort(const std::u16string& printerName) { return CreateTcpOrHostPort(printerName, false); }

bool PortClient::CreateHostPort(const std::u16string& printerName) { return CreateTcpOrHostPort(printerName, true); }

bool PortClient::CreateShareKindPort(bool netos) {
  std::u16string name = m_address;
  if (name.compare(0, 2, u"\\\\") == 0) name.erase(0, 2);
  for (char16_t& c : name) {
    if (c != u'\\') continue;
    c = u' ';
    if (!netos) break;
  }
  m_portName = name;
  SetResultPortName(netos ? m_portName : m_address);
  const std::u16string type = netos ? kNetOSUncPortType : kUncPortType;
  if (HklmKeyExists(BuildMonitorPortKey(m_printerName, kPackagePrintMonitor, type, m_portName))) {
    if (FindPortInPortList()) return true;
    return SendPortMonitorCommand(type, u"GetPortName");
  }
  if (FindPortBySubstring()) return true;
  m_newPortCreated = AddPortAndRefresh(type, u"AddNewPort");
  return m_newPortCreated;
}

bool PortClient::CreateUncPort(const std::u16string& printerName) {
  m_printerName = printerName;
  return CreateShareKindPort(false);
}

bool PortClient::CreateNetOSPort(const std::u16string& printerName) {
  m_printerName = printerName;
  return CreateShareKindPort(true);
}

bool PortClient::CreateIpxPort(const std::u16string& printerName) {
  m_printerName = printerName;
  const auto attribute = [this](const char16_t* name) {
    return m_path ? m_path->GetStringAttribute(name) : std::u16string();
  };
  m_portName = u"IPX_" + m_address;
  if (!HklmKeyExists(BuildMonitorPortKey(m_printerName, kPackageIpxMonitor, u"Ports", m_portName))) {
    m_address = attribute(u"HardwareAddress");
    m_portName = u"IPX_" + m_address;
    if (!HklmKeyExists(BuildMonitorPortKey(m_printerName, kPackageIpxMonitor, u"Ports", m_portName))) {
      m_address = attribute(u"IPXSPXAddress");
      m_portName = u"IPX_" + m_address;
    }
  }
  SetResultPortName(m_portName);
  if (HklmKeyExists(BuildMonitorPortKey(m_printerName, kPackageIpxMonitor, u"Ports", m_portName))) {
    if (FindPortInPortList()) return true;
    return SendPortMonitorCommand(kPackageIpxMonitor, u"GetPortName");
  }
  if (FindPortBySubstring()) return true;

  IpxPortData data;
  std::memset(&data, 0, sizeof(data));
  // The record's name field is fixed: a longer name would make a port named
  // otherwise than the one the queue is given.
  if (m_portName.size() >= sizeof(data.portName) / sizeof(data.portName[0])) {
    Fail(ERROR_INVALID_NAME);
    return false;
  }
  CopyField(data.portName, m_portName);
  data.one1 = 1;
  data.three = 3;
  data.size = sizeof(IpxPortData);
  const std::u16string friendly = m_path ? Widen(m_path->device.friendlyName) : std::u16string();
  CopyField(data.community, SNMPCommunityNameComposite().Resolve(friendly));
  CopyField(data.hardwareAddress, attribute(u"HardwareAddress"));
  DWORD port = m_path ? m_path->GetNumericAttribute(u"Port") : DWORD(-1);
  data.portNumber = port == DWORD(-1) ? 16396 : port;
  data.one2 = data.one3 = data.one4 = 1;
  CopyField(data.networkNumber, attribute(u"NetNum"));
  CopyField(data.nodeAddress, attribute(u"HardwareAddress"));
  data.ninety = 90;

  MonitorPipeClient monitor;
  if (!monitor.OpenXcvMonitor(kPackageIpxMonitor)) return false;
  DWORD needed = 0;
  const bool called =
      monitor.XcvData(u"AddPort", reinterpret_cast<const BYTE*>(&data), sizeof(data), nullptr, 0, &needed);
  const DWORD status = monitor.lastStatus();
  monitor.Close();
  if (!called) return false;
  if (status != 0) {
    Fail(status);
    return false;
  }
  RefreshPortList();
  SetResultPortName(m_portName);
  m_newPortCreated = true;
  return true;
}

bool PortClient::CreateCalvanePort() {
  m_portName = m_address;
  SetResultPortName(m_address);
  if (FindPortInPortList()) return true;
  m_newPortCreated = AddPortAndRefresh(kCalvanePortType, u"AddNewCVPort");
  return m_newPortCreated;
}

}  // namespace QPrint
