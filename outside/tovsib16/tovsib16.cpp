// Stand-in of the composite-channel library: it serves a device's XML pages
// by root node name, reaching the device at the address it was initialised
// with ("host" or "host:port", an IPv6 literal in brackets) over HTTP.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/printer_port.h"
#include "win32/base.h"
#include "win32/net.h"

#define TOVSIB16_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Largest page accepted, in bytes.
constexpr size_t kPageLimit = 409601;

struct Page {
  const char16_t* root;
  const char* path;
};

// LEDM pages, by the root node name a device ticket asks for.
const Page kLedmPages[] = {
    {u"DiscoveryTree", "/DevMgmt/DiscoveryTree.xml"},
    {u"prdcfgdyn:ProductConfigDyn", "/DevMgmt/ProductConfigDyn.xml"},
    {u"prdcfgdyn2:ProductConfigDyn", "/DevMgmt/ProductConfigDyn.xml"},
    {u"prdcfgcap:ProductConfigCap", "/DevMgmt/ProductConfigCap.xml"},
    {u"prdcfgcap2:ProductConfigCap", "/DevMgmt/ProductConfigCap.xml"},
    {u"pucap:ProductUsageCap", "/DevMgmt/ProductUsageCap.xml"},
    {u"pudyn:ProductUsageDyn", "/DevMgmt/ProductUsageDyn.xml"},
    {u"psdyn:ProductStatusDyn", "/DevMgmt/ProductStatusDyn.xml"},
    {u"ccdyn:ConsumableConfigDyn", "/DevMgmt/ConsumableConfigDyn.xml"},
    {u"mhdyn:MediaHandlingDyn", "/DevMgmt/MediaHandlingDyn.xml"},
    {u"mhcap:MediaHandlingCap", "/DevMgmt/MediaHandlingCap.xml"},
    {u"mhcap2:MediaHandlingCap", "/DevMgmt/MediaHandlingCap.xml"},
    {u"mediacap:MediaCap", "/DevMgmt/MediaCap.xml"},
    {u"mediacap2:MediaCap", "/DevMgmt/MediaCap.xml"},
    {u"prncfgdyn2:PrintConfigDyn", "/DevMgmt/PrintConfigDyn.xml"},
    {u"sj:StoredJobsConfig", "/StoredJobs/Config"},
};

// Product-information pages.
const Page kPlsPages[] = {
    {u"ProductInformation", "/jx/device/product_information.xml"},
    {u"Zuv", "/jx/device/static.xml"},
    {u"PaperHandling", "/jx/device/settings_paper_handling.xml"},
    {u"DeviceStatusPage", "/jx/device/info_device_status.xml"},
    {u"SuppliesStatusPage", "/jx/device/info_ssp.xml"},
    {u"ConfigurationPage", "/jx/device/info_config.xml"},
    {u"AlertTree", "/jx/device/alerts.xml"},
};

struct State {
  std::mutex mutex;
  std::u16string host;
  WORD port = 80;
  int32_t deviceType = 0;
  bool initialised = false;
};

State& Device() {
  static State state;
  return state;
}

struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

// "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 literal is put in
// brackets.
bool SplitAddress(const std::u16string& address, std::u16string& host, WORD& port) {
  host = address;
  port = 80;
  if (address.empty()) return false;
  size_t colon = std::u16string::npos;
  if (address[0] == u'[') {
    size_t close = address.find(u']');
    if (close == std::u16string::npos) return false;
    host = address.substr(0, close + 1);
    if (close + 1 < address.size()) {
      if (address[close + 1] != u':') return false;
      colon = close + 1;
    }
  } else {
    size_t first = address.find(u':');
    if (first != std::u16string::npos && address.find(u':', first + 1) != std::u16string::npos) {
      host = u"[" + address + u"]";
    } else if (first != std::u16string::npos) {
      host = address.substr(0, first);
      colon = first;
    }
  }
  if (colon != std::u16string::npos) {
    unsigned long value = 0;
    size_t digits = 0;
    for (size_t i = colon + 1; i < address.size(); ++i, ++digits) {
      char16_t c = address[i];
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
      if (value > 65535) return false;
    }
    if (digits == 0 || value == 0) return false;
    port = static_cast<WORD>(value);
  }
  return !host.empty();
}

// A page body, only from a 200 answer with a body no larger than the limit.
bool Fetch(const std::u16string& host, WORD port, const char* path, std::string& body) {
  body.clear();
  Handle session, connect, request;
  session.h = WinHttpOpen(u"Composite channel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session.h) return false;
  connect.h = WinHttpConnect(session.h, host.c_str(), port, 0);
  if (!connect.h) return false;
  std::u16string widePath(path, path + std::strlen(path));
  request.h = WinHttpOpenRequest(connect.h, u"GET", widePath.c_str(), u"HTTP/1.1", WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH);
  if (!request.h) return false;
  platform::SetHttpAnswerLimit(request.h, kPageLimit);
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.h, nullptr))
    return false;
  DWORD status = 0, statusSize = sizeof status;
  if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) ||
      status != 200)
    return false;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return false;
    if (available == 0) break;
    if (available > kPageLimit - body.size()) return false;
    std::vector<char> chunk(available);
    DWORD read = 0;
    if (!WinHttpReadData(request.h, chunk.data(), available, &read) || read != available) return false;
    body.append(chunk.data(), read);
  }
  return !body.empty() && body[0] != 0;
}

int32_t Detect(const State& s) {
  std::string body;
  if (Fetch(s.host, s.port, "/DevMgmt/DiscoveryTree.xml", body) &&
      body.find("ledm:DiscoveryTree") != std::string::npos && body.find("ProductConfigDyn") != std::string::npos &&
      body.find("ProductConfigCap") != std::string::npos)
    return 1;
  if (Fetch(s.host, s.port, "/jx/device/product_information.xml", body) &&
      body.find("ProductInformation") != std::string::npos)
    return 2;
  return 0;
}

}  // namespace

TOVSIB16_EXPORT BOOL Initialize(const char16_t* address) {
  if (!address || !*address) return FALSE;
  State& s = Device();
  std::lock_guard lock(s.mutex);
  // The name of one of this machine's ports is never looked up as a host:
  // the device is where the port's record says.
  std::u16string device;
  if (!DeviceNetworkAddress(address, device)) return FALSE;
  std::u16string host;
  WORD port = 80;
  if (!SplitAddress(device, host, port)) return FALSE;
  if (!s.initialised || host != s.host || port != s.port) s.deviceType = 0;
  s.host = host;
  s.port = port;
  s.initialised = true;
  return TRUE;
}

TOVSIB16_EXPORT int32_t GetDeviceType() {
  State& s = Device();
  std::lock_guard lock(s.mutex);
  if (!s.initialised) return 0;
  if (s.deviceType == 0) s.deviceType = Detect(s);
  return s.deviceType;
}

TOVSIB16_EXPORT BOOL GetXMLTreeFromRootNodeName(const char16_t* address, const char16_t* rootNodeName, char** text,
                                                 DWORD* size, int32_t) {
  if (!rootNodeName || !text || !size) return FALSE;
  *text = nullptr;
  *size = 0;
  if (address && *address && !Initialize(address)) return FALSE;
  int32_t type = GetDeviceType();
  State& s = Device();
  std::lock_guard lock(s.mutex);
  const Page* begin = type == 1 ? std::begin(kLedmPages) : std::begin(kPlsPages);
  const Page* end = type == 1 ? std::end(kLedmPages) : std::end(kPlsPages);
  if (type != 1 && type != 2) return FALSE;
  for (const Page* page = begin; page != end; ++page) {
    if (std::u16string(page->root) != rootNodeName) continue;
    std::string body;
    if (!Fetch(s.host, s.port, page->path, body)) return FALSE;
    char* out = static_cast<char*>(std::malloc(body.size() + 1));
    if (!out) return FALSE;
    std::memcpy(out, body.data(), body.size());
    out[body.size()] = 0;
    *text = out;
    *size = static_cast<DWORD>(body.size() + 1);
    return TRUE;
  }
  return FALSE;
}

// Trees by number are not served by this channel.
TOVSIB16_EXPORT BOOL GetXMLTreeFromTreeID(const char16_t*, int32_t, char** text, DWORD* size, int32_t) {
  if (text) *text = nullptr;
  if (size) *size = 0;
  return FALSE;
}

TOVSIB16_EXPORT BOOL ReleaseTree(char* text) {
  if (!text) return FALSE;
  std::free(text);
  return TRUE;
}
