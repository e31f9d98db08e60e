#include "bidi/winhttp_helper.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/mem_tracker.h"
#include "foundation/printer_port.h"
#include "win32/memory.h"
#include "win32/net.h"
#include "win32/registry.h"

namespace QPrint {

namespace {

constexpr const char16_t* kUserAgent = u"ZOR WinHTTP helper library Program";

const std::array<WinHttphelperWrapper::RequestEntry, WinHttphelperWrapper::kRequestEntries>
    kRequestTemplate = {{
        {0, u"pucap:ProductUsageCap", nullptr, 0, 1},
        {1, u"prdcfgcap:ProductConfigCap", nullptr, 0, 1},
        {2, u"prdcfgcap2:ProductConfigCap", nullptr, 0, 1},
        {3, u"mhdyn:MediaHandlingDyn", nullptr, 0, 1},
        {4, u"prdcfgdyn:ProductConfigDyn", nullptr, 0, 1},
        {5, u"prdcfgdyn2:ProductConfigDyn", nullptr, 0, 1},
        {6, u"mediacap:MediaCap", nullptr, 0, 1},
        {7, u"mediacap2:MediaCap", nullptr, 0, 1},
        {8, u"mhcap:MediaHandlingCap", nullptr, 0, 1},
        {9, u"mhcap2:MediaHandlingCap", nullptr, 0, 1},
        {10, u"ccdyn:ConsumableConfigDyn", nullptr, 0, 1},
        {11, u"pudyn:ProductUsageDyn", nullptr, 0, 1},
        {12, u"psdyn:ProductStatusDyn", nullptr, 0, 0},
        {13, u"sj:StoredJobsConfig", nullptr, 0, 0},
    }};

std::atomic<uint32_t> gDefaultPorts{(80u << 16) | 8080u};

bool PlsXmlSwitchOn() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Morvane-Tessaly\\JXProfiler", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, value = 0, size = sizeof value;
  LSTATUS status = RegQueryValueExW(key, u"SupportPLSXmlOnNetwork", nullptr, &type,
                                    reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && size == sizeof value &&
         (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && value != 0;
}

int32_t PortKindOf(const std::u16string& address) {
  PrinterPort port(PrinterPort::FromPortName{}, address.c_str());
  port.ClassifyPort(false);
  return port.kind();
}

char* AllocateText(DWORD size) {
  return static_cast<char*>(ResolveAllocator()(size, 0, 0, nullptr));
}

void FreeText(char* text) {
  if (!text) return;
  void* slot = text;
  ResolveDeallocator()(&slot, 0);
}

struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

}  // namespace

const std::array<DevicePageRow, kDevicePageRows>& LedmPageTable() {
  static const std::array<DevicePageRow, kDevicePageRows> table = {{
      {"Product Information", u"prdcfgdyn:ProductConfigDyn", "DevMgmt/ProductConfigDyn.xml"},
      {"Static", u"pucap:ProductUsageCap", "DevMgmt/ProductUsageCap.xml"},
      {"Fax Tasks Settings", nullptr, nullptr},
      {"Device Status Info", u"psdyn:ProductStatusDyn", "DevMgmt/ProductStatusDyn.xml"},
      {"SSP Info", u"ccdyn:ConsumableConfigDyn", "DevMgmt/ConsumableConfigDyn.xml"},
      {"Set Capabilities", nullptr, nullptr},
      {"Settings Info", nullptr, nullptr},
      {"Paper Handling Settings", u"mhdyn:MediaHandlingDyn", "DevMgmt/MediaHandlingDyn.xml"},
      {"Config Info", u"prdcfgcap:ProductConfigCap", "DevMgmt/ProductConfigCap.xml"},
      {"Alert Tree", nullptr, nullptr},
      {"Discovery Tree", u"DiscoveryTree", "DevMgmt/DiscoveryTree.xml"},
      {"Job Capabilities Ticket", u"JobCapabilitiesTicket",
       "jx/device/JobCapabilities/JobCapabilitiesTicket.zip"},
      {"Product Usage Info", u"pudyn:ProductUsageDyn", "DevMgmt/ProductUsageDyn.xml"},
      {"Config Info", u"prdcfgcap2:ProductConfigCap", "DevMgmt/ProductConfigCap.xml"},
      {"Product Information", u"prdcfgdyn2:ProductConfigDyn", "DevMgmt/ProductConfigDyn.xml"},
      {"Product Information", u"sj:StoredJobsConfig", "StoredJobs/Config"},
      {"Print Information", u"prncfgdyn2:PrintConfigDyn", "DevMgmt/PrintConfigDyn.xml"},
      {"Accessory Information", u"mhcap2:MediaHandlingCap", "DevMgmt/MediaHandlingCap.xml"},
  }};
  return table;
}

const std::array<DevicePageRow, kDevicePageRows>& PlsXmlPageTable() {
  static const std::array<DevicePageRow, kDevicePageRows> table = {{
      {"Product Information", u"ProductInformation", "jx/device/product_information.xml"},
      {"Static", u"Zuv", "jx/device/static.xml"},
      {"Fax Tasks Settings", nullptr, nullptr},
      {"Device Status Info", u"DeviceStatusPage", "jx/device/info_device_status.xml"},
      {"SSP Info", u"SuppliesStatusPage", "jx/device/info_ssp.xml"},
      {"Set Capabilities", nullptr, nullptr},
      {"Settings Info", nullptr, nullptr},
      {"Paper Handling Settings", u"PaperHandling", "jx/device/settings_paper_handling.xml"},
      {"Config Info", u"ConfigurationPage", "jx/device/info_config.xml"},
      {"Alert Tree", u"AlertTree", "jx/device/alerts.xml"},
      {"Discovery Tree", u"DiscoveryTree", nullptr},
      {"Job Capabilities Ticket", nullptr, nullptr},
      {"Product Usage Info", nullptr, nullptr},
      {"Config Info", u"prdcfgcap2:ProductConfigCap", nullptr},
      {"Product Information", u"prdcfgdyn2:ProductConfigDyn", "DevMgmt/ProductConfigDyn.xml"},
      {"Product Information", u"sj:StoredJobsConfig", "StoredJobs/Config"},
      {"Print Information", u"prncfgdyn2:PrintConfigDyn", "DevMgmt/PrintConfigDyn.xml"},
      {"Accessory Information", nullptr, nullptr},
  }};
  return table;
}

WinHttphelperWrapper::WinHttphelperWrapper(const char16_t* address) : requestTable_(kRequestTemplate) {
  if (address) address_ = address;
  uint32_t ports = gDefaultPorts.load();
  ports_[0] = static_cast<WORD>(ports >> 16);
  ports_[1] = static_cast<WORD>(ports & 0xFFFF);
}

void WinHttphelperWrapper::SetDefaultPorts(WORD first, WORD second) {
  gDefaultPorts.store((uint32_t(first) << 16) | second);
}

WinHttphelperWrapper::~WinHttphelperWrapper() {
  for (RequestEntry& entry : requestTable_) {
    if (entry.data) GlobalFree(entry.data);
    entry.data = nullptr;
  }
}

void WinHttphelperWrapper::SetPorts(WORD first, WORD second) {
  ports_[0] = first;
  ports_[1] = second;
}

void WinHttphelperWrapper::SetAddress(const char16_t* address) { address_ = address; }

int32_t WinHttphelperWrapper::StoredType() const {
  auto it = deviceTypes_.find(address_);
  return it == deviceTypes_.end() ? XML_DEVICE_UNKNOWN : it->second;
}

void WinHttphelperWrapper::StoreType(int32_t type) {
  if (!address_.empty() && type != XML_DEVICE_UNKNOWN) deviceTypes_[address_] = type;
}

bool WinHttphelperWrapper::Initialize(const char16_t* address) {
  if (!address) return false;
  SetAddress(address);
  return true;
}

bool WinHttphelperWrapper::ReleaseTree(char* text) {
  FreeText(text);
  return false;
}

int32_t WinHttphelperWrapper::GetDeviceType() {
  int32_t type = StoredType();
  if (type != XML_DEVICE_UNKNOWN) return type;
  if (IsLedmDevice())
    type = XML_DEVICE_LEDM;
  else if (IsPlsXmlDevice())
    type = XML_DEVICE_PLS_XML;
  StoreType(type);
  return type;
}

bool WinHttphelperWrapper::IsLedmDevice() {
  int32_t stored = StoredType();
  if (address_.empty() || stored != XML_DEVICE_UNKNOWN) return stored == XML_DEVICE_LEDM;
  int32_t kind = PortKindOf(address_);
  if (kind != PORT_KIND_HOST_NAME && kind != PORT_KIND_NUMERIC_ADDRESS && kind != PORT_KIND_WSD)
    return false;
  char* text = nullptr;
  DWORD size = 0;
  if (!FetchPage("DevMgmt/DiscoveryTree.xml", &text, &size)) return false;
  bool ledm = std::strstr(text, "ledm:DiscoveryTree") && std::strstr(text, "ProductConfigDyn") &&
              std::strstr(text, "ProductConfigCap");
  FreeText(text);
  return ledm;
}

bool WinHttphelperWrapper::IsPlsXmlDevice() {
  if (!PlsXmlSwitchOn()) return false;
  int32_t stored = StoredType();
  if (address_.empty() || stored != XML_DEVICE_UNKNOWN) return stored == XML_DEVICE_PLS_XML;
  int32_t kind = PortKindOf(address_);
  if (kind != PORT_KIND_HOST_NAME && kind != PORT_KIND_NUMERIC_ADDRESS) return false;
  char* text = nullptr;
  DWORD size = 0;
  if (!FetchPage("jx/device/product_information.xml", &text, &size)) return false;
  bool pls = std::strstr(text, "ProductInformation") != nullptr;
  FreeText(text);
  return pls;
}

bool WinHttphelperWrapper::GetXMLTree(const char16_t* address, std::u16string rootNodeName,
                                      char** text, DWORD* size, int32_t) {
  if (rootNodeName.empty() || !text || !size) return false;
  if (address && address_ != address) SetAddress(address);
  if (address_.empty()) return false;
  const std::array<DevicePageRow, kDevicePageRows>* table;
  if (IsLedmDevice())
    table = &LedmPageTable();
  else if (IsPlsXmlDevice())
    table = &PlsXmlPageTable();
  else
    return false;
  for (const DevicePageRow& row : *table) {
    if (!row.rootNodeName || rootNodeName != row.rootNodeName) continue;
    if (!row.path) return false;
    return FetchPage(row.path, text, size);
  }
  return false;
}

bool WinHttphelperWrapper::FetchPage(const char* path, char** text, DWORD* size) {
  if (!path || !text || !size || address_.empty()) return false;
  *text = nullptr;
  *size = 0;
  std::u16string host = address_;
  // An IPv6 literal is connected to in brackets.
  if (GetIpAddressFamily(host) == 23 && host.find(u'[') == std::u16string::npos &&
      host.find(u']') == std::u16string::npos)
    host = u"[" + host + u"]";
  if (FetchOnPort(host, ports_[0], path, text, size)) return true;
  return FetchOnPort(host, ports_[1], path, text, size);
}

bool WinHttphelperWrapper::FetchOnPort(const std::u16string& host, WORD port, const char* path,
                                       char** text, DWORD* size) {
  Handle session, connect, request;
  session.h = WinHttpOpen(kUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session.h) return false;
  connect.h = WinHttpConnect(session.h, host.c_str(), port, 0);
  if (!connect.h) return false;
  std::u16string widePath(path, path + std::strlen(path));
  request.h = WinHttpOpenRequest(connect.h, u"GET", widePath.c_str(), u"HTTP/1.1", WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH);
  if (!request.h) return false;
  // A page larger than the read buffer is refused by the client itself.
  platform::SetHttpAnswerLimit(request.h, kDevicePageLimit);
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                          0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr))
    return false;
  // Only a real page counts: an error page is not device data.
  DWORD status = 0, statusSize = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                           WINHTTP_NO_HEADER_INDEX) ||
      status != 200)
    return false;

  std::vector<char> body;
  body.reserve(4096);
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return false;
    if (available == 0) break;
    if (available > kDevicePageLimit - body.size()) return false;
    std::vector<char> chunk(available + 1, 0);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, chunk.data(), available, &read) || read != available)
      return false;
    body.insert(body.end(), chunk.begin(), chunk.begin() + read);
  }
  if (body.empty() || body[0] == 0) return false;
  DWORD length = static_cast<DWORD>(body.size());
  char* out = AllocateText(length + 1);
  if (!out) return false;
  std::memcpy(out, body.data(), length);
  out[length] = 0;
  *text = out;
  *size = length + 1;
  return true;
}

}  // namespace QPrint
