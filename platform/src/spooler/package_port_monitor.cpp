// The port commands of the package's monitors: the print monitor's port
// look-ups and share and hot-spot ports, the package TCP/IP monitor's ports
// (a binary record or AddPort.ini settings) and the IPX/SPX monitor's ports.
// Ports are rows of the spooler's port list with a registry key under the
// monitor's key, as the monitors keep them; every request is recorded.
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "spooler_internal.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

using platform::EqualsNoCase;
using platform::spooler::Db;
using platform::spooler::Stmt;

constexpr const char16_t* kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

std::mutex gMutex;
std::vector<platform::PackageMonitorRequest> gRequests;
std::map<std::u16string, DWORD> gStatuses;

DWORD U32(const BYTE* p, size_t at) {
  return DWORD(p[at]) | DWORD(p[at + 1]) << 8 | DWORD(p[at + 2]) << 16 | DWORD(p[at + 3]) << 24;
}

// A NUL-terminated wide text at `at`, at most `chars` characters, inside the
// block; false when it runs out of the block.
bool WideText(const BYTE* p, DWORD size, size_t at, size_t chars, std::u16string& text) {
  text.clear();
  for (size_t i = 0; i < chars; ++i) {
    const size_t o = at + i * 2;
    if (o + 2 > size) return false;
    const char16_t c = char16_t(p[o] | p[o + 1] << 8);
    if (c == 0) return true;
    text.push_back(c);
  }
  return true;  // a full field without its terminator
}

bool PutName(const std::u16string& name, PBYTE out, DWORD cbOut, PDWORD needed) {
  const DWORD bytes = DWORD((name.size() + 1) * 2);
  if (needed) *needed = bytes;
  if (!out || cbOut < bytes) return false;
  for (size_t i = 0; i <= name.size(); ++i) {
    const char16_t c = i < name.size() ? name[i] : 0;
    out[i * 2] = BYTE(c & 0xFF);
    out[i * 2 + 1] = BYTE(c >> 8);
  }
  return true;
}

bool PortRow(const std::u16string& name) {
  Stmt s(Db(), "SELECT 1 FROM spl_ports WHERE name=?");
  s.Bind(1, name);
  return s.Step();
}

// A share's key name: the path without its leading "\\", its first (UNC)
// or every (network-OS) further backslash a blank.
std::u16string ShareKeyName(std::u16string path, bool everyBackslash) {
  if (path.compare(0, 2, u"\\\\") == 0) path.erase(0, 2);
  for (char16_t& c : path) {
    if (c != u'\\') continue;
    c = u' ';
    if (!everyBackslash) break;
  }
  return path;
}

// The first port of the package's monitors whose name holds `text`, of the
// type when one is given.
std::u16string FindPort(const std::u16string& text, const std::u16string& type) {
  Stmt s(Db(), "SELECT name, monitor, description FROM spl_ports ORDER BY rowid");
  while (s.Step()) {
    const std::u16string name = s.Text(0), monitor = s.Text(1), description = s.Text(2);
    if (!EqualsNoCase(monitor, platform::kPackageMonitorName) &&
        !EqualsNoCase(monitor, platform::kPackageTcpMonitorName) &&
        !EqualsNoCase(monitor, platform::kPackageIpxMonitorName))
      continue;
    if (!type.empty() && !EqualsNoCase(description, type)) continue;
    if (text.empty()) continue;
    // A share's port is named by the monitor's own form of the path.
    if (name.find(text) != std::u16string::npos || name == ShareKeyName(text, false) ||
        name == ShareKeyName(text, true))
      return name;
  }
  return {};
}

// The port row and the monitor's key with its values.
DWORD AddPort(const std::u16string& name, const std::u16string& monitor, const std::u16string& description,
              const std::u16string& keyPath, const std::map<std::u16string, std::u16string>& texts,
              const std::map<std::u16string, DWORD>& numbers) {
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  if (PortRow(name)) return ERROR_ALREADY_EXISTS;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return ERROR_CANTWRITE;
  for (const auto& [n, v] : texts)
    RegSetValueExW(key, n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
  for (const auto& [n, v] : numbers) RegSetValueExW(key, n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegCloseKey(key);
  Stmt s(Db(), "INSERT INTO spl_ports VALUES(?,?,?,?)");
  s.Bind(1, name).Bind(2, monitor).Bind(3, description).Bind(4, int64_t(PORT_TYPE_WRITE | PORT_TYPE_READ));
  return s.Run() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

std::u16string AddPortIniPath() {
  char16_t buffer[MAX_PATH] = {};
  ExpandEnvironmentStringsW(u"%SystemRoot%\\system32\\AddPort.ini", buffer, MAX_PATH);
  return buffer;
}

std::u16string IniValue(const std::u16string& file, const std::u16string& section, const char16_t* key) {
  char16_t buffer[256] = {};
  GetPrivateProfileStringW(section.c_str(), key, u"", buffer, 256, file.c_str());
  return buffer;
}

DWORD Number(const std::u16string& text, DWORD fallback) {
  if (text.empty() || text.find_first_not_of(u"0123456789") != std::u16string::npos) return fallback;
  DWORD v = 0;
  for (char16_t c : text) v = v * 10 + DWORD(c - u'0');
  return v;
}

// The print monitor's commands with the package request record.
DWORD PrintMonitorCommand(const std::u16string& command, const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut,
                          PDWORD needed) {
  if (!in || cbIn < 100 || U32(in, 0) != cbIn || U32(in, 4) != 3 || U32(in, 8) != 96)
    return ERROR_INVALID_PARAMETER;
  std::u16string type, address;
  if (!WideText(in, cbIn, 96, (cbIn - 96) / 2, type) || U32(in, 12) != 96 + (type.size() + 1) * 2 ||
      !WideText(in, cbIn, U32(in, 12), (cbIn - U32(in, 12)) / 2, address))
    return ERROR_INVALID_PARAMETER;
  std::u16string name;
  if (command == u"FindPortSubString") {
    name = FindPort(address, {});
    if (name.empty()) return ERROR_FILE_NOT_FOUND;
  } else if (command == u"GetPortName") {
    name = FindPort(address, type);
    if (name.empty()) return ERROR_UNKNOWN_PORT;
  } else if (command == u"AddNewPort") {
    const bool netos = EqualsNoCase(type, platform::kNetOSUncPortType);
    if (!netos && !EqualsNoCase(type, platform::kUncPortType)) return ERROR_INVALID_PARAMETER;
    if (address.compare(0, 2, u"\\\\") != 0 || address.size() < 3) return ERROR_INVALID_NAME;
    name = ShareKeyName(address, netos);
    const std::u16string key =
        std::u16string(kMonitorsKey) + platform::kPackageMonitorName + u"\\" + type + u"\\" + name;
    if (DWORD e = AddPort(name, platform::kPackageMonitorName, type, key, {{u"Path", address}}, {})) return e;
  } else if (command == u"AddNewCVPort") {
    if (!EqualsNoCase(type, platform::kCalvanePortType) || address.empty() ||
        address.find(u'\\') != std::u16string::npos)
      return ERROR_INVALID_PARAMETER;
    name = address;
    const std::u16string key =
        std::u16string(kMonitorsKey) + platform::kPackageMonitorName + u"\\" + type + u"\\" + address;
    if (DWORD e = AddPort(name, platform::kPackageMonitorName, type, key, {}, {})) return e;
  }
  if (!PutName(name, out, cbOut, needed)) return ERROR_INSUFFICIENT_BUFFER;
  return ERROR_SUCCESS;
}

DWORD TcpMonitorCommand(const std::u16string& command, const BYTE* in, DWORD cbIn,
                        platform::PackageMonitorRequest& record) {
  const std::u16string keyRoot = std::u16string(kMonitorsKey) + platform::kPackageTcpMonitorName + u"\\Ports\\";
  if (command == u"AddPort") {
    if (!in || cbIn < 140) return ERROR_INVALID_PARAMETER;
    const DWORD version = U32(in, 128), size = U32(in, 136);
    std::u16string name, host, community;
    DWORD port = 0;
    if (version == PORT_DATA_1_VERSION && size == 964 && cbIn >= 964) {
      WideText(in, cbIn, 0, MAX_PORTNAME_LEN, name);
      WideText(in, cbIn, 144, MAX_NETWORKNAME_LEN, host);
      WideText(in, cbIn, 242, MAX_SNMP_COMMUNITY_STR_LEN, community);
      port = U32(in, 952);
    } else if (version == PORT_DATA_2_VERSION && size == 1068 && cbIn >= 1068) {
      WideText(in, cbIn, 0, MAX_PORTNAME_LEN, name);
      WideText(in, cbIn, 144, MAX_NETWORKNAME2_LEN, host);
      WideText(in, cbIn, 400, MAX_SNMP_COMMUNITY_STR_LEN, community);
      port = U32(in, 1052);
    } else {
      return ERROR_INVALID_PARAMETER;
    }
    if (host.empty()) return ERROR_INVALID_PARAMETER;
    return AddPort(name, platform::kPackageTcpMonitorName, platform::kPackageTcpMonitorName, keyRoot + name,
                   {{u"HostName", host}, {u"Community", community}}, {{u"PortNumber", port}});
  }
  if (command == u"AddPortEx") {
    std::u16string name;
    if (!in || cbIn < 4 || !WideText(in, cbIn, 0, cbIn / 2, name) || name.empty()) return ERROR_INVALID_PARAMETER;
    const std::u16string file = AddPortIniPath();
    std::string local;
    if (platform::ResolveWindowsPath(file, local) == 0) {
      std::ifstream ini(local, std::ios::binary);
      record.addPortIni.assign(std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>());
    }
    std::u16string host = IniValue(file, name, u"IPAddress");
    if (host.empty()) host = IniValue(file, name, u"HostName");
    if (host.empty()) return ERROR_FILE_NOT_FOUND;
    return AddPort(name, platform::kPackageTcpMonitorName, platform::kPackageTcpMonitorName, keyRoot + name,
                   {{u"HostName", host}, {u"Community", IniValue(file, name, u"Community")}},
                   {{u"PortNumber", Number(IniValue(file, name, u"PortNumber"), 9100)}});
  }
  return ERROR_INVALID_FUNCTION;
}

DWORD IpxMonitorCommand(const std::u16string& command, const BYTE* in, DWORD cbIn) {
  if (command != u"AddPort") return ERROR_INVALID_FUNCTION;
  if (!in || cbIn != 1048 || U32(in, 136) != 1048) return ERROR_INVALID_PARAMETER;
  std::u16string name, hardware, network;
  WideText(in, cbIn, 0, 64, name);
  WideText(in, cbIn, 410, 13, hardware);
  WideText(in, cbIn, 976, 9, network);
  const std::u16string key = std::u16string(kMonitorsKey) + platform::kPackageIpxMonitorName + u"\\Ports\\" + name;
  return AddPort(name, platform::kPackageIpxMonitorName, platform::kPackageIpxMonitorName, key,
                 {{u"HardwareAddress", hardware}, {u"NetNum", network}}, {{u"PortNumber", U32(in, 952)}});
}

}  // namespace

namespace platform {

std::vector<PackageMonitorRequest> RecordedPackageMonitorRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gRequests;
}

void ClearPackageMonitorRequests() {
  std::lock_guard<std::mutex> lock(gMutex);
  gRequests.clear();
}

void SetPackageMonitorStatus(const std::u16string& command, DWORD status) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (status)
    gStatuses[command] = status;
  else
    gStatuses.erase(command);
}

}  // namespace platform

namespace platform::spooler {

bool AnswerPackagePortCommand(const std::u16string& monitor, const std::u16string& command, ACCESS_MASK access,
                              const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut, PDWORD needed, PDWORD status) {
  const bool print = EqualsNoCase(monitor, kPackageMonitorName);
  const bool tcp = EqualsNoCase(monitor, kPackageTcpMonitorName);
  const bool ipx = EqualsNoCase(monitor, kPackageIpxMonitorName);
  if (print && command != u"FindPortSubString" && command != u"GetPortName" && command != u"AddNewPort" &&
      command != u"AddNewCVPort")
    return false;
  if (!print && !tcp && !ipx) return false;
  PackageMonitorRequest record;
  record.monitor = monitor;
  record.command = command;
  if (in && cbIn) record.input.assign(in, in + cbIn);
  if (needed) *needed = 0;
  DWORD scripted = 0;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gStatuses.find(command);
    if (it != gStatuses.end()) scripted = it->second;
  }
  DWORD result;
  if (!print && !(access & SERVER_ACCESS_ADMINISTER))
    // As the spooler's TCP/IP monitor, the package's port monitors make
    // ports only for an administrator's handle; a user who may only print
    // asks the print monitor's pipe, which makes them with its own rights.
    result = ERROR_ACCESS_DENIED;
  else if (scripted)
    result = scripted;
  else if (print)
    result = PrintMonitorCommand(command, in, cbIn, out, cbOut, needed);
  else if (tcp)
    result = TcpMonitorCommand(command, in, cbIn, record);
  else
    result = IpxMonitorCommand(command, in, cbIn);
  record.status = result;
  *status = result;
  std::lock_guard<std::mutex> lock(gMutex);
  gRequests.push_back(std::move(record));
  return true;
}

}  // namespace platform::spooler
