// The device address behind a port: local and cluster TCP/IP monitors, IEEE
// 1394 bridge ports, and the ports the device-address component knows.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/device_port_resolver.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "spooler_reads.h"
#include "win32/windows.h"

namespace {

using std::u16string;
constexpr auto npos = u16string::npos;
constexpr DWORD kAddressChars = 260;
constexpr DWORD kMaxSubKeys = 1000;


void CopyOut(char16_t* out, const u16string& text) {
  size_t n = text.size() < kAddressChars - 1 ? text.size() : kAddressChars - 1;
  text.copy(out, n);
  out[n] = 0;
}

bool ReadText(HKEY key, const char16_t* name, DWORD maxBytes, u16string& out) {
  DWORD type = 0, size = maxBytes;
  std::vector<BYTE> buf(maxBytes + 2, 0);
  if (RegQueryValueExW(key, name, nullptr, &type, buf.data(), &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return false;
  out.clear();
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c = char16_t(buf[i] | buf[i + 1] << 8);
    if (!c) break;
    out += c;
  }
  return true;
}

bool EnumKey(HKEY key, DWORD index, u16string& name) {
  char16_t buf[1024];
  DWORD cch = 1024;
  if (RegEnumKeyExW(key, index, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
  name.assign(buf, cch);
  return true;
}

int LocalMonitorRoute(const u16string& port, char16_t* address) {
  HKEY monitors = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors", 0, KEY_READ,
                    &monitors) != ERROR_SUCCESS)
    return 0;
  int answer = 0;
  bool done = false;
  u16string monitor;
  for (DWORD m = 0; m < kMaxSubKeys && !done && EnumKey(monitors, m, monitor); ++m) {
    HKEY ports = nullptr;
    if (RegOpenKeyExW(monitors, (monitor + u"\\Ports").c_str(), 0, KEY_READ, &ports) != ERROR_SUCCESS) continue;
    u16string name;
    for (DWORD p = 0; p < kMaxSubKeys && EnumKey(ports, p, name); ++p) {
      if (name != port) continue;
      HKEY key = nullptr;
      if (RegOpenKeyExW(ports, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) break;
      u16string ip;
      if (ReadText(key, u"IPAddress", 520, ip)) {
        if (ip.empty()) {
          DWORD type = 0, size = 0;
          if (RegQueryValueExW(key, u"IPV6AddressEx", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size) {
            ReadText(key, u"IPV6AddressEx", size * 2, ip);
            ip = ip.substr(0, ip.find(u'%'));  // without the zone index
            if (ip.size() > 259) ip.resize(259);
          }
        }
        if (ip.empty()) {
          u16string other;
          if ((ReadText(key, u"HostName", 520, other) && !other.empty()) ||
              (ReadText(key, u"JXNetworkPrinterID", 520, other) && !other.empty()))
            ip = other;
        }
        if (!ip.empty()) {
          CopyOut(address, ip);
          answer = 1;
        }
        done = true;
      }
      RegCloseKey(key);
      break;
    }
    RegCloseKey(ports);
  }
  RegCloseKey(monitors);
  return answer;
}

int Ieee1394Route(const u16string& port, char16_t* address) {
  int n = 0;
  char tail = 0;
  std::string narrow = platform::ToUtf8(port);
  if (std::sscanf(narrow.c_str(), "1394_%d%c", &n, &tail) < 1) return 0;
  HKEY classes = nullptr;
  const char16_t* classKey =
      u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, classKey, 0, KEY_READ, &classes) != ERROR_SUCCESS) return 0;
  u16string devicePath, sub;
  for (DWORD i = 0; i < kMaxSubKeys && devicePath.empty() && EnumKey(classes, i, sub); ++i) {
    HKEY params = nullptr;
    if (RegOpenKeyExW(classes, (sub + u"\\#\\Device Parameters").c_str(), 0, KEY_READ, &params) != ERROR_SUCCESS)
      continue;
    u16string base;
    DWORD type = 0, number = 0, size = sizeof number;
    bool match = ReadText(params, u"Base Name", 520, base) && base == u"1394_" &&
                 RegQueryValueExW(params, u"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) ==
                     ERROR_SUCCESS &&
                 type == REG_DWORD && number == DWORD(n);
    RegCloseKey(params);
    if (!match) continue;
    HKEY hash = nullptr;
    if (RegOpenKeyExW(classes, (sub + u"\\#").c_str(), 0, KEY_READ, &hash) != ERROR_SUCCESS) continue;
    u16string link;
    if (ReadText(hash, u"SymbolicLink", 1024, link) && link.find(u"SBP2") != npos) devicePath = link;
    RegCloseKey(hash);
  }
  RegCloseKey(classes);
  if (devicePath.empty() || devicePath.find(u"%s") != npos) return 0;
  HANDLE device = CreateFileW(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) return 0;
  // The bridge's address is in its INQUIRY data, bytes 36 to 39; the sense
  // data follows the request in the same buffer.
  struct {
    SCSI_PASS_THROUGH_DIRECT request;
    UCHAR sense[24];
  } buffer{};
  std::vector<BYTE> data(512, 0);
  buffer.request.Length = sizeof buffer.request;
  buffer.request.PathId = 0;
  buffer.request.TargetId = 1;
  buffer.request.Lun = 0;
  buffer.request.CdbLength = 6;
  buffer.request.SenseInfoLength = sizeof buffer.sense;
  buffer.request.DataIn = SCSI_IOCTL_DATA_IN;
  buffer.request.DataTransferLength = ULONG(data.size());
  buffer.request.TimeOutValue = 2;
  buffer.request.DataBuffer = data.data();
  buffer.request.SenseInfoOffset = ULONG(offsetof(decltype(buffer), sense));
  const UCHAR inquiry[6] = {0x12, 0, 0, 0, 0x20, 0};
  std::memcpy(buffer.request.Cdb, inquiry, sizeof inquiry);
  DWORD returned = 0;
  const BOOL sent = DeviceIoControl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, &buffer, sizeof buffer, &buffer,
                                    sizeof buffer, &returned, nullptr);
  CloseHandle(device);
  if (!sent || buffer.request.DataTransferLength < 40) return 0;
  if (!data[36] && !data[37] && !data[38] && !data[39]) return 0;
  char text[16] = {};
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", data[36], data[37], data[38], data[39]);
  CopyOut(address, u16string(text, text + std::strlen(text)));
  return 1;
}

int ComRoute(HANDLE printer, char16_t* address) {
  BYTE* info = spooler_reads::PrinterInfo(printer, 2);
  if (!info) return 0;
  auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(info);
  u16string printerName = spooler_reads::Text(i2->pPrinterName), portName = spooler_reads::Text(i2->pPortName);
  GlobalFree(info);
  if (printerName.empty() || portName.empty()) return 0;

  IDeviceIoPortResolver* component = nullptr;
  bool initialised = false;
  HRESULT hr = CoCreateInstance(CLSID_DeviceIoPortResolver, nullptr, 23, IID_IDeviceIoPortResolver,
                                reinterpret_cast<void**>(&component));
  if (FAILED(hr)) {
    hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    initialised = SUCCEEDED(hr);
    hr = CoCreateInstance(CLSID_DeviceIoPortResolver, nullptr, 23, IID_IDeviceIoPortResolver,
                          reinterpret_cast<void**>(&component));
  }
  int answer = 0;
  if (SUCCEEDED(hr) && component) {
    DWORD flags = 0, second = 0;
    if (SUCCEEDED(component->Classify(printerName.c_str(), portName.c_str(), &flags, &second)) && flags) {
      LPWSTR text = nullptr;
      DWORD status = 0;
      if (SUCCEEDED(component->GetAddress2(&text, &status)) && text) {
        CopyOut(address, text);
        CoTaskMemFree(text);
        answer = 1;
      }
    }
    component->Release();
  }
  if (initialised) CoUninitialize();
  return answer;
}

// ---- cluster route: the port keys of a clustered spooler's resource ----

typedef struct _HRESOURCE* HRESOURCE;
typedef LONG(WINAPI* ClusterRegOpenKeyFn)(HKEY, LPCWSTR, REGSAM, PHKEY);
typedef LONG(WINAPI* ClusterRegQueryValueFn)(HKEY, LPCWSTR, LPDWORD, LPBYTE, LPDWORD);
typedef LONG(WINAPI* ClusterRegCloseKeyFn)(HKEY);
typedef DWORD(WINAPI* ResourceCallbackFn)(HRESOURCE, HRESOURCE, PVOID);
typedef DWORD(WINAPI* ResUtilEnumResourcesFn)(HRESOURCE, LPCWSTR, ResourceCallbackFn, PVOID);
typedef BOOL(WINAPI* GetClusterResourceNetworkNameFn)(HRESOURCE, LPWSTR, LPDWORD);
typedef HKEY(WINAPI* GetClusterResourceKeyFn)(HRESOURCE, REGSAM);

struct SpoolerSearch {
  GetClusterResourceNetworkNameFn networkName = nullptr;
  GetClusterResourceKeyFn resourceKey = nullptr;
  u16string server;
  HKEY key = nullptr;
};

DWORD WINAPI VisitSpoolerResource(HRESOURCE, HRESOURCE resource, PVOID parameter) {
  auto* search = static_cast<SpoolerSearch*>(parameter);
  if (search->key) return ERROR_SUCCESS;
  const u16string& server = search->server;
  if (server.empty() || (server[0] != u'\\' && (server.size() < 2 || server[1] != u'\\'))) return ERROR_SUCCESS;
  char16_t name[260] = {};
  DWORD size = 260;
  if (!search->networkName(resource, name, &size)) return GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
  name[259] = 0;
  if (server.size() >= 2 && platform::EqualsNoCase(name, std::u16string_view(server).substr(2)))
    search->key = search->resourceKey(resource, KEY_ALL_ACCESS);
  return ERROR_SUCCESS;
}

int ClusterRoute(const u16string& port, const char16_t* serverName, char16_t* address) {
  HMODULE clusapi = LoadLibraryW(u"Clusapi.dll");
  if (!clusapi) return 0;
  auto open = reinterpret_cast<ClusterRegOpenKeyFn>(GetProcAddress(clusapi, "ClusterRegOpenKey"));
  auto query = reinterpret_cast<ClusterRegQueryValueFn>(GetProcAddress(clusapi, "ClusterRegQueryValue"));
  auto close = reinterpret_cast<ClusterRegCloseKeyFn>(GetProcAddress(clusapi, "ClusterRegCloseKey"));

  SpoolerSearch search;
  search.server = serverName ? serverName : u"";
  HMODULE resutils = LoadLibraryW(u"resutils.dll");
  HMODULE clusapi2 = LoadLibraryW(u"Clusapi.dll");
  if (resutils && clusapi2) {
    auto enumerate = reinterpret_cast<ResUtilEnumResourcesFn>(GetProcAddress(resutils, "ResUtilEnumResources"));
    search.networkName =
        reinterpret_cast<GetClusterResourceNetworkNameFn>(GetProcAddress(clusapi2, "GetClusterResourceNetworkName"));
    search.resourceKey = reinterpret_cast<GetClusterResourceKeyFn>(GetProcAddress(clusapi2, "GetClusterResourceKey"));
    if (enumerate && search.networkName && search.resourceKey)
      enumerate(nullptr, u"Print Spooler", VisitSpoolerResource, &search);
  }

  int answer = 0;
  if (search.key && open && query && close) {
    u16string sub = u"Parameters\\Monitors\\Standard TCP/IP Port\\Ports\\" + port;
    if (sub.size() > 259) sub.resize(259);
    HKEY portKey = nullptr;
    if (open(search.key, sub.c_str(), KEY_ALL_ACCESS, &portKey) == ERROR_SUCCESS && portKey) {
      alignas(char16_t) BYTE ip[260 + 2] = {};
      DWORD type = 0, size = 260;
      if (query(portKey, u"IPAddress", &type, ip, &size) == ERROR_SUCCESS) {
        answer = 1;
        u16string text(reinterpret_cast<const char16_t*>(ip), size / 2);
        text = text.substr(0, text.find(u'\0'));
        if (text.empty()) {
          alignas(char16_t) BYTE host[514 + 2] = {};
          size = 514;
          if (query(portKey, u"HostName", &type, host, &size) == ERROR_SUCCESS) {
            text.assign(reinterpret_cast<const char16_t*>(host), size / 2);
            text = text.substr(0, text.find(u'\0'));
          }
        }
        CopyOut(address, text);
      }
      close(portKey);
    }
    close(search.key);
  }
  if (clusapi2) FreeLibrary(clusapi2);
  if (resutils) FreeLibrary(resutils);
  FreeLibrary(clusapi);
  return answer;
}

}  // namespace

int GetPortHostAddress(const char16_t* portName, char16_t* address, const char16_t* serverName, HANDLE printer) {
  if (!portName || !*portName || !address) return 0;
  try {
    const u16string port(portName);
    u16string monitor;
    {
      PrinterPort probe(PrinterPort::FromPortName{}, portName);
      probe.ResolvePortData();
      monitor = probe.monitorName();
    }
    for (const char16_t* local : {u"FILE:", u"LPT1:", u"LPT2:", u"LPT3:", u"COM1:", u"COM2:", u"COM3:", u"COM4:"})
      if (port == local) return 0;
    if (port.rfind(u"USB", 0) == 0) return 0;

    int answer = 0;
    if (port.rfind(u"1394_", 0) == 0) {
      answer = Ieee1394Route(port, address);
    } else if (port.find(u"WSD") != npos || port.find(u"ipp") != npos || port.find(u"http://") != npos ||
               monitor.find(u"JX Discovery Port Monitor") != npos) {
      answer = ComRoute(printer, address);
    } else if ((serverName && IsClusterPrinterByName(serverName)) || IsClusterPrinter(printer)) {
      answer = ClusterRoute(port, serverName, address);
    } else {
      answer = LocalMonitorRoute(port, address);
    }
    // An empty address is no address, whatever the route said.
    return answer && address[0] ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

namespace {

// "host[:port]" of an address that follows its scheme, up to the path.
u16string UrlAuthority(const u16string& text, size_t schemeEnd) {
  u16string rest = text.substr(schemeEnd);
  const size_t end = rest.find_first_of(u"/\\?#");
  if (end != npos) rest.resize(end);
  const size_t at = rest.rfind(u'@');  // credentials are no part of the device's address
  if (at != npos) rest = rest.substr(at + 1);
  return rest;
}

size_t SchemeEnd(const u16string& text, size_t from) {
  for (const char16_t* scheme : {u"http://", u"https://", u"ipp://"}) {
    const u16string s(scheme);
    if (text.size() >= from + s.size()) {
      bool same = true;
      for (size_t i = 0; i < s.size() && same; ++i) {
        char16_t c = text[from + i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        same = c == s[i];
      }
      if (same) return from + s.size();
    }
  }
  return npos;
}

}  // namespace

bool IsInternetPrinterConnection(const u16string& printerName) {
  return printerName.rfind(u"\\\\", 0) == 0 && SchemeEnd(printerName, 2) != npos;
}

u16string GetConnectionDeviceAddress(const u16string& printerName) {
  if (!IsInternetPrinterConnection(printerName)) return {};
  return UrlAuthority(printerName, SchemeEnd(printerName, 2));
}

bool ResolveWsdPortAddress(const char16_t* portName, u16string& address, HANDLE printer) {
  address.clear();
  if (!portName || !*portName) return false;
  const u16string port(portName);
  const size_t web = SchemeEnd(port, 0);
  if (web != npos) {
    address = UrlAuthority(port, web);
    return !address.empty();
  }
  char16_t resolved[520] = {};
  if (!GetPortHostAddress(portName, resolved, nullptr, printer)) return false;
  address = resolved;
  return !address.empty();
}
