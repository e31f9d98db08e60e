// The package's device-I/O library: device address objects made from a
// network address, a port name or a queue name, and the prepare-to-print
// request. The address tells the data-map library where the device's IPP
// printer, SNMP agent and web-services endpoint are.
#include <cups/cups.h>
#include <cups/ipp.h>

#include <atomic>
#include <string>

#include "bidi/udm_client.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "win32/windows.h"

namespace {

DWORD ReadDword(const char16_t* path, const char16_t* name, DWORD fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
  DWORD value = 0, size = sizeof(value), type = 0;
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD ? value : fallback;
}

std::u16string ReadString(const std::u16string& path, const char16_t* name, const std::u16string& fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
  char16_t buffer[260] = {};
  DWORD size = sizeof(buffer) - sizeof(char16_t), type = 0;
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return fallback;
  return std::u16string(buffer);
}

// The SNMP community the driver published for the address, else "public".
std::u16string Community(const std::u16string& host) {
  std::u16string path = u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\tovsib14.exe\\SNMPCommunityName\\Get";
  std::u16string published = ReadString(path, host.c_str(), u"");
  return published.empty() || published.size() > 32 ? u"public" : published;
}

std::u16string Decimal(DWORD n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A host as it stands in a URL: an IPv6 text in brackets.
std::u16string UrlHost(const std::u16string& host) {
  return host.find(u':') != std::u16string::npos ? u"[" + host + u"]" : host;
}

// Only names and numeric addresses: nothing that could change what a URL or
// an SNMP peer text means.
bool IsPlainHost(const std::u16string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char16_t c : host) {
    bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
              c == u'-' || c == u':' || c == u'_';
    if (!ok) return false;
  }
  return true;
}

std::atomic<long> g_objects{0};

class DeviceAddress final : public IUdmDeviceAddress {
 public:
  DeviceAddress(std::u16string host, std::u16string source, std::u16string uri)
      : host_(std::move(host)), source_(std::move(source)) {
    ++g_objects;
    const char16_t* key = kUdmLibrarySettingsKey;
    std::u16string resource = ReadString(key, u"IppResource", u"/ipp/print");
    if (resource.empty() || resource[0] != u'/') resource = u"/" + resource;
    uri_ = uri.empty() ? u"ipp://" + UrlHost(host_) + u":" + Decimal(ReadDword(key, u"IppPort", 631)) + resource : uri;
    std::u16string peerHost = host_.find(u':') != std::u16string::npos ? u"udp6:[" + host_ + u"]" : u"udp:" + host_;
    peer_ = peerHost + u":" + Decimal(ReadDword(key, u"SnmpPort", 161));
    community_ = Community(host_);
    std::u16string wsResource = ReadString(key, u"WsResource", u"/");
    if (wsResource.empty() || wsResource[0] != u'/') wsResource = u"/" + wsResource;
    ws_ = u"http://" + UrlHost(host_) + u":" + Decimal(ReadDword(key, u"WsPort", 5357)) + wsResource;
    timeoutMs_ = ReadDword(key, u"MaxTimeoutMs", 5000);
    if (timeoutMs_ == 0) timeoutMs_ = 5000;
  }
  ~DeviceAddress() { --g_objects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IUdmDeviceAddress) {
      *ppv = static_cast<IUdmDeviceAddress*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetHost(BSTR* host) override { return Copy(host_, host); }
  HRESULT STDMETHODCALLTYPE GetPrinterUri(BSTR* uri) override { return Copy(uri_, uri); }
  HRESULT STDMETHODCALLTYPE GetSnmpPeer(BSTR* peer, BSTR* community) override {
    HRESULT hr = Copy(peer_, peer);
    if (SUCCEEDED(hr) && community) hr = Copy(community_, community);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetSourceName(BSTR* name) override { return Copy(source_, name); }
  HRESULT STDMETHODCALLTYPE GetWsEndpoint(BSTR* url) override { return Copy(ws_, url); }
  DWORD STDMETHODCALLTYPE GetTimeoutMs() override { return timeoutMs_; }

 private:
  static HRESULT Copy(const std::u16string& from, BSTR* to) {
    if (!to) return E_POINTER;
    *to = SysAllocStringLen(from.data(), static_cast<UINT>(from.size()));
    return *to ? S_OK : E_OUTOFMEMORY;
  }

  std::atomic<ULONG> refs_{1};
  std::u16string host_, source_, uri_, peer_, community_, ws_;
  DWORD timeoutMs_ = 5000;
};

IUnknown* MakeAddress(const std::u16string& host, const std::u16string& source, const std::u16string& uri = {}) {
  if (!IsPlainHost(host)) return nullptr;
  try {
    return new DeviceAddress(host, source, uri);
  } catch (...) {
    return nullptr;
  }
}

std::u16string StripBrackets(std::u16string host) {
  if (host.size() > 2 && host.front() == u'[' && host.back() == u']') host = host.substr(1, host.size() - 2);
  return host;
}

// "ipp://host:port/path", "ipps://..." or "http://host:port/path" port names
// keep their own printer URI.
IUnknown* AddressFromUrl(const std::u16string& text) {
  std::string url = platform::ToUtf8(text);
  char scheme[32], user[64], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, url.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                      &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return nullptr;
  std::string s = scheme;
  if (s != "ipp" && s != "ipps" && s != "http" && s != "https") return nullptr;
  std::u16string h = StripBrackets(platform::FromUtf8(host));
  if (!IsPlainHost(h)) return nullptr;
  char rebuilt[1400];
  httpAssembleURI(HTTP_URI_CODING_ALL, rebuilt, sizeof rebuilt, s == "ipps" || s == "https" ? "ipps" : "ipp", nullptr,
                  host, port, resource);
  return MakeAddress(h, text, platform::FromUtf8(rebuilt));
}

// The address of a port's device, never the port's name looked up as a host.
IUnknown* AddressOfPort(PrinterPort& port, const std::u16string& source) {
  std::u16string host;
  if (!port.GetNetworkAddress(host) || host.empty()) return nullptr;
  if (host.find(u"://") != std::u16string::npos) return AddressFromUrl(host);
  return MakeAddress(StripBrackets(host), source);
}

}  // namespace

extern "C" {

WINBASEAPI IUnknown* CreateAddressFromIPAddress(const char16_t* text) {
  try {
    if (!text || !*text) return nullptr;
    // Callers hand over what a queue's port gave them; a text that is the
    // name of one of this machine's ports is that port, whose record says
    // where its device is.
    std::u16string host;
    if (!DeviceNetworkAddress(text, host)) return nullptr;
    if (host != text && host.find(u"://") != std::u16string::npos) return AddressFromUrl(host);
    return MakeAddress(StripBrackets(host), u"");
  } catch (...) {
    return nullptr;
  }
}

WINBASEAPI IUnknown* CreateAddressFromPortName(const char16_t* text) {
  try {
    if (!text || !*text) return nullptr;
    std::u16string name = text;
    if (name.find(u"://") != std::u16string::npos) return AddressFromUrl(name);
    PrinterPort port(PrinterPort::FromPortName{}, text);
    return AddressOfPort(port, name);
  } catch (...) {
    return nullptr;
  }
}

WINBASEAPI IUnknown* CreateAddressFromQueueName(const char16_t* text) {
  try {
    if (!text || !*text) return nullptr;
    PrinterPort port(text, nullptr);
    return AddressOfPort(port, text);
  } catch (...) {
    return nullptr;
  }
}

// Tells the device a job is coming: one short printer-state request to its
// IPP printer wakes it and proves it is there. 0 on success.
WINBASEAPI int SendPrepareToPrint(IUnknown* address) {
  try {
    if (!address) return E_POINTER;
    IUdmDeviceAddress* device = nullptr;
    if (FAILED(address->QueryInterface(IID_IUdmDeviceAddress, reinterpret_cast<void**>(&device))) || !device)
      return E_NOINTERFACE;
    BSTR uri = nullptr;
    HRESULT hr = device->GetPrinterUri(&uri);
    DWORD timeout = device->GetTimeoutMs();
    device->Release();
    if (FAILED(hr)) return hr;
    std::string url = platform::ToUtf8(uri ? uri : u"");
    SysFreeString(uri);
    char scheme[32], user[64], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, url.c_str(), scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
      return E_INVALIDARG;
    http_encryption_t encryption =
        std::string(scheme) == "ipps" ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    http_t* http = httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, static_cast<int>(timeout), nullptr);
    if (!http) return HRESULT_FROM_WIN32(ERROR_NOT_READY);
    httpSetTimeout(http, timeout / 1000.0, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, url.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ipp_t* response = cupsDoRequest(http, request, resource);
    int result = response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE ? 0 : E_FAIL;
    ippDelete(response);
    httpClose(http);
    return result;
  } catch (...) {
    return E_FAIL;
  }
}

}  // extern "C"
