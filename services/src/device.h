// The device behind a services page: its port, its bidi address and its
// embedded web server, found on demand and remembered in the queue's data.
#pragma once
#include <string>

#include "win32/windows.h"

// The address without a leading "http://" or "https://" (either case): the
// queue's cached web-server address is a bare host (and port), as every
// reader of it expects.
std::u16string WithoutWebScheme(const std::u16string& address);

// One owned text: a URL or an address (empty when unset).
class CJXUrl {
 public:
  virtual ~CJXUrl() = default;
  void Set(const char16_t* text) { text_ = text ? text : u""; }
  const std::u16string& Text() const { return text_; }
  bool IsHttp() const;
  bool IsUncPath() const;
  // Adds "http://" to a text that has no scheme; false for a UNC path.
  bool AddHttpScheme();

 private:
  std::u16string text_;
};

class CPortMonitor {
 public:
  virtual ~CPortMonitor() = default;
  // Setting either text clears both first: only the last one set is kept.
  void SetName(const char16_t* name);
  void SetDescription(const char16_t* description);
  const std::u16string& Description() const { return description_; }

 private:
  std::u16string name_;
  std::u16string description_;
};

class CPrinterPort {
 public:
  explicit CPrinterPort(const char16_t* portName);
  virtual ~CPrinterPort();
  const std::u16string& Name() const { return name_; }
  const char16_t* IpAddress() const { return ip_; }
  const char16_t* HostName() const { return host_; }
  const char16_t* HardwareAddress() const { return hardware_; }

 private:
  std::u16string name_;
  char16_t ip_[260] = {};
  char16_t host_[260] = {};
  char16_t hardware_[260] = {};
  CPortMonitor* monitor_ = nullptr;
};

class CEmbeddedWebServer {
 public:
  virtual ~CEmbeddedWebServer() = default;
  CJXUrl& Url() { return url_; }

 private:
  CJXUrl url_;
};

class CDevice;

class CEmbeddedWebServerFactory {
 public:
  virtual ~CEmbeddedWebServerFactory() = default;
  CEmbeddedWebServer* CreateByDiscovery(CDevice& device);
  CEmbeddedWebServer* CreateFromAddress(const char16_t* address);
};

class JXInet {
 public:
  virtual ~JXInet() = default;
  // The device page answers, whatever its HTTP status.
  bool ProbeDevicePage(const char16_t* url);
};

// The bytes the cached web-server address is read in, its terminator
// included.
inline constexpr DWORD kCachedAddressBytes = 260;

class CDevice {
 public:
  explicit CDevice(const char16_t* printerName) { SetPrinterName(printerName); }
  virtual ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  void SetPrinterName(const char16_t* name);
  bool GetWebServer();
  void EnsureWebServer();
  bool EnsurePort();
  const char16_t* GetPortName();
  const char16_t* GetPortIPAddress();
  const char16_t* GetPortHostName();
  bool HasPortAddress();
  bool ReadCachedWebServerAddress(std::u16string* address);
  void WriteCachedWebServerAddress(const std::u16string& address);
  CJXUrl& GetBidiAddressUrl();
  CEmbeddedWebServer* WebServer() const { return webServer_; }

 private:
  HANDLE Printer();

  char16_t printerName_[256] = {};
  HANDLE printer_ = nullptr;
  CEmbeddedWebServer* webServer_ = nullptr;
  CPrinterPort* port_ = nullptr;
  CJXUrl bidiAddress_;
};
