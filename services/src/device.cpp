// The device's port, bidi address and embedded web server.
#include "device.h"

#include <cstring>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "platform/text.h"

namespace {

bool StartsNoCase(const std::u16string& text, const char16_t* prefix) {
  const std::u16string p(prefix);
  return text.size() >= p.size() && platform::EqualsNoCase(text.substr(0, p.size()), p);
}

bool ReadData(HANDLE printer, const char16_t* name, DWORD maxBytes, std::u16string* out) {
  std::vector<BYTE> buffer(maxBytes + 2, 0);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buffer.data(), maxBytes, &needed) != ERROR_SUCCESS)
    return false;
  const auto* text = reinterpret_cast<const char16_t*>(buffer.data());
  size_t n = 0;
  while (n < maxBytes / 2 && text[n]) ++n;
  out->assign(text, n);
  return true;
}

}  // namespace

bool CJXUrl::IsHttp() const { return text_.size() > 4 && StartsNoCase(text_, u"http"); }

bool CJXUrl::IsUncPath() const { return text_.size() > 2 && text_[0] == u'\\'; }

bool CJXUrl::AddHttpScheme() {
  if (text_.empty() || IsHttp()) return true;
  if (IsUncPath()) return false;
  text_ = u"http://" + text_;
  return true;
}

void CPortMonitor::SetName(const char16_t* name) {
  name_.clear();
  description_.clear();
  name_ = name ? name : u"";
}

void CPortMonitor::SetDescription(const char16_t* description) {
  name_.clear();
  description_.clear();
  description_ = description ? description : u"";
}

CPrinterPort::CPrinterPort(const char16_t* portName) : name_(portName ? portName : u"") {
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  if (needed) {
    std::vector<BYTE> buffer(needed);
    if (EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &count)) {
      const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) {
        if (ports[i].pPortName && name_ == ports[i].pPortName) {
          monitor_ = new CPortMonitor;
          monitor_->SetName(ports[i].pMonitorName);
          monitor_->SetDescription(ports[i].pDescription);
          break;
        }
      }
    }
  }
  if (!monitor_) return;
  const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\" + monitor_->Description() +
                             u"\\Ports\\" + name_;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  struct {
    const char16_t* value;
    char16_t* field;
  } fields[] = {{u"IPAddress", ip_}, {u"HostName", host_}, {u"HWAddress", hardware_}};
  for (auto& f : fields) {
    if (f.field[0]) continue;
    char16_t text[261] = {};
    DWORD type = 0, size = 520;
    if (RegQueryValueExW(k, f.value, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      std::memcpy(f.field, text, sizeof(char16_t) * 259);
  }
  RegCloseKey(k);
}

CPrinterPort::~CPrinterPort() { delete monitor_; }

CEmbeddedWebServer* CEmbeddedWebServerFactory::CreateByDiscovery(CDevice& device) {
  if (!device.HasPortAddress()) return nullptr;
  CJXUrl candidate;
  const std::u16string& bidi = device.GetBidiAddressUrl().Text();
  if (!bidi.empty()) candidate.Set(bidi.c_str());
  else if (const char16_t* ip = device.GetPortIPAddress()) candidate.Set(ip);
  else if (const char16_t* host = device.GetPortHostName()) candidate.Set(host);
  else return nullptr;
  if (!candidate.AddHttpScheme() || candidate.Text().empty() || !candidate.IsHttp()) return nullptr;
  JXInet inet;
  if (!inet.ProbeDevicePage(candidate.Text().c_str())) return nullptr;
  auto* server = new CEmbeddedWebServer;
  server->Url().Set(candidate.Text().c_str());
  return server;
}

CEmbeddedWebServer* CEmbeddedWebServerFactory::CreateFromAddress(const char16_t* address) {
  auto* server = new CEmbeddedWebServer;
  server->Url().Set(address);
  return server;
}

bool JXInet::ProbeDevicePage(const char16_t* url) {
  if (!url) return false;
  char16_t host[256] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  if (!InternetCrackUrlW(url, 0, 0, &parts)) return false;
  HINTERNET root = InternetOpenW(u"ZOR", INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, nullptr, nullptr, 0);
  if (!root) return false;
  HINTERNET connection = InternetConnectW(root, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection) {
    InternetCloseHandle(root);
    return false;
  }
  const std::u16string request = std::u16string(url) + u"/jx/device/this.LCDispatcher";
  HINTERNET answer = InternetOpenUrlW(root, request.c_str(), nullptr, 0, 0, 0);
  const bool answered = answer != nullptr;
  if (answer) InternetCloseHandle(answer);
  InternetCloseHandle(connection);
  InternetCloseHandle(root);
  return answered;
}

CDevice::~CDevice() {
  delete webServer_;
  delete port_;
  if (printer_) ClosePrinter(printer_);
}

void CDevice::SetPrinterName(const char16_t* name) {
  if (!name) return;
  const size_t n = std::char_traits<char16_t>::length(name);
  if (n > 255) return;
  std::memcpy(printerName_, name, 2 * n);
  printerName_[n] = 0;
}

HANDLE CDevice::Printer() {
  if (!printer_ && printerName_[0]) OpenPrinterW(printerName_, &printer_, nullptr);
  return printer_;
}

bool CDevice::GetWebServer() {
  try {
    EnsureWebServer();
  } catch (...) {
    delete webServer_;
    webServer_ = nullptr;
    return false;
  }
  return webServer_ != nullptr;
}

void CDevice::EnsureWebServer() {
  if (webServer_) return;
  const char16_t* p = GetPortIPAddress();
  const char16_t* q = GetPortHostName();
  CEmbeddedWebServerFactory factory;
  std::u16string cached;
  if (ReadCachedWebServerAddress(&cached) && (!p || cached == p) && (!q || cached == q)) {
    webServer_ = factory.CreateFromAddress(cached.c_str());
    return;
  }
  webServer_ = factory.CreateByDiscovery(*this);
  if (webServer_) WriteCachedWebServerAddress(webServer_->Url().Text());
}

bool CDevice::EnsurePort() {
  if (port_) return true;
  HANDLE printer = Printer();
  if (!printer) return false;
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 5, buffer.data(), needed, &needed)) return false;
  port_ = new CPrinterPort(reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->pPortName);
  return true;
}

namespace {
const char16_t* Known(const char16_t* text) {
  if (!text) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(text);
  return n > 0 && n < 260 ? text : nullptr;
}
}  // namespace

const char16_t* CDevice::GetPortName() { return EnsurePort() ? Known(port_->Name().c_str()) : nullptr; }
const char16_t* CDevice::GetPortIPAddress() { return EnsurePort() ? Known(port_->IpAddress()) : nullptr; }
const char16_t* CDevice::GetPortHostName() { return EnsurePort() ? Known(port_->HostName()) : nullptr; }
bool CDevice::HasPortAddress() { return GetPortIPAddress() || GetPortHostName(); }

bool CDevice::ReadCachedWebServerAddress(std::u16string* address) {
  HANDLE printer = Printer();
  std::u16string value;
  if (!printer || !ReadData(printer, u"JXEWSIPAddress", kCachedAddressBytes, &value)) return false;
  const size_t comma = value.rfind(u',');
  *address = comma == std::u16string::npos ? value : value.substr(0, comma);
  return true;
}

std::u16string WithoutWebScheme(const std::u16string& address) {
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    const size_t n = std::char_traits<char16_t>::length(scheme);
    if (address.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) {
      char16_t c = address[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      same = c == scheme[i];
    }
    if (same) return address.substr(n);
  }
  return address;
}

void CDevice::WriteCachedWebServerAddress(const std::u16string& address) {
  HANDLE printer = Printer();
  if (!printer) return;
  // Stored as the other writers of the value store it: the bare host.
  std::u16string value = WithoutWebScheme(address) + u",0";
  // What its reader could not take whole is not cached: the cache stays as
  // it was, and the address is found again.
  if (value.find(u'\0') != std::u16string::npos || 2 * (value.size() + 1) > kCachedAddressBytes) return;
  // The handle without defaults may only read; the write goes through the
  // queue's writable handle, and a refused write leaves the cache as it was.
  HANDLE writable = nullptr;
  int closeFlag = 0;
  GetWritablePrinterHandle(printer, &writable, &closeFlag);
  if (writable)
    SetPrinterDataW(writable, const_cast<LPWSTR>(u"JXEWSIPAddress"), REG_SZ, reinterpret_cast<LPBYTE>(value.data()),
                    DWORD(2 * (value.size() + 1)));
  if (closeFlag == 1 && writable) ClosePrinter(writable);
}

CJXUrl& CDevice::GetBidiAddressUrl() {
  HANDLE printer = Printer();
  if (!printer) return bidiAddress_;
  std::u16string current;
  if (!ReadData(printer, u"BIDICurrentPort", 512, &current)) {
    std::u16string novell;
    if (ReadData(printer, u"NovellSNMPAddressAndPort", 512, &novell)) {
      const size_t colon = novell.rfind(u':');
      if (colon != std::u16string::npos) bidiAddress_.Set(novell.substr(0, colon).c_str());
    }
    return bidiAddress_;
  }
  const char16_t* port = GetPortName();
  if (port && current == port) {
    std::u16string address;
    if (ReadData(printer, u"BIDIDeviceAddress", 256, &address)) bidiAddress_.Set(address.c_str());
  }
  return bidiAddress_;
}
