#include "bidi/connection_factory.h"

#include <memory>
#include <new>

#include "bidi/composite_bidi_connection.h"
#include "bidi/corvex_bidi_connection.h"
#include "bidi/http_bidi_connection.h"
#include "bidi/udm_connection.h"
#include "bidi/winhttp_helper.h"
#include "foundation/printer_port.h"
#include "win32/spooler.h"

namespace QPrint {

namespace {

constexpr const char* kContractMajorOid = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.41.0";
constexpr const char* kContractMinorOid = "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.1.42.0";

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

std::unique_ptr<PrinterPort> PortOf(const char16_t* queueName, const char16_t* portName) {
  if (queueName && *queueName) return std::make_unique<PrinterPort>(queueName, portName);
  return std::make_unique<PrinterPort>(PrinterPort::FromPortName{}, portName);
}

bool ContainsUpper(std::u16string text, const char16_t* word) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text.find(word) != std::u16string::npos;
}

// Every entry point below answers as a failure, never with an exception: the
// connections' constructors may throw when they cannot be allocated.
template <typename T, typename Fn>
T Guarded(T failure, Fn fn) {
  try {
    return fn();
  } catch (...) {
    return failure;
  }
}

BidiPrinterConnectionIntf* NetworkPath(const char16_t* address, const char16_t* queueName) {
  if (!IsDeviceReachable(queueName)) return nullptr;
  std::u16string queue = Text(queueName);
  if (address) {
    {
      auto udm = std::make_unique<SNMPConnection>(address, queueName, 2);
      if (udm->ProbeModelName()) return udm.release();
    }
    if (!IsPrintContractSupported(queueName)) {
      std::unique_ptr<HttpBidiConnection> http;
      {
        WinHttphelperWrapper helper(address);
        if (helper.GetDeviceType() != XML_DEVICE_UNKNOWN) http = std::make_unique<HttpBidiConnection>(address);
      }
      if (http) return http.release();
    }
  }
  return new CorvexBidiConnection(queue);
}

}  // namespace

std::u16string GetDeviceAddressOfQueue(const char16_t* queueName, const char16_t* portAddress) {
  return Guarded(std::u16string(), [&]() -> std::u16string {
    if (!queueName || !portAddress) return {};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(queueName), &printer, nullptr) || !printer) return {};
    char16_t address[MAX_PATH] = {};
    int ok = GetPortHostAddress(portAddress, address, nullptr, printer);
    ClosePrinter(printer);
    if (!ok || address[0] == 0) return {};
    return std::u16string(address);
  });
}

BidiPrinterConnectionIntf* CreateBidiConnectionForQueue(const char16_t* queueName) {
  return Guarded<BidiPrinterConnectionIntf*>(nullptr, [&]() -> BidiPrinterConnectionIntf* {
    if (!queueName || !*queueName) return nullptr;
    std::u16string monitor, address;
    {
      PrinterPort port(queueName, nullptr);
      port.GetMonitorName(monitor);
      port.GetHostAddress(address);
    }
    if (address.find(u"ipp") != std::u16string::npos ||
        monitor.find(u"JX Discovery Port Monitor") != std::u16string::npos)
      address = GetDeviceAddressOfQueue(queueName, address.c_str());
    return CreateBidiConnectionForPort(address.c_str(), queueName);
  });
}

BidiPrinterConnectionIntf* CreateBidiConnectionForPort(const char16_t* address, const char16_t* queueName) {
  return Guarded<BidiPrinterConnectionIntf*>(nullptr, [&]() -> BidiPrinterConnectionIntf* {
    if (!address) return new CorvexBidiConnection(Text(queueName));
    int32_t kind;
    {
      std::unique_ptr<PrinterPort> port = PortOf(queueName, address);
      port->SetFollowClientPorts(false);
      port->ClassifyPort(false);
      kind = port->kind();
    }
    switch (kind) {
      case PORT_KIND_USB:
        // No bidi for that brand's devices on USB.
        if (ContainsUpper(Text(queueName), u"KESTRIN")) return nullptr;
        return CreateUsbBidiConnection(address, queueName);
      case PORT_KIND_WSD:
        return CreateWsdOrNetworkBidiConnection(address, queueName);
      default:
        return CreateNetworkBidiConnection(address, queueName);
    }
  });
}

BidiPrinterConnectionIntf* CreateUsbBidiConnection(const char16_t* address, const char16_t* queueName) {
  return Guarded<BidiPrinterConnectionIntf*>(nullptr, [&]() -> BidiPrinterConnectionIntf* {
    {
      auto udm = std::make_unique<UDMConnection>(address, queueName, 0);
      if (udm->ProbeUsbModelName()) return udm.release();
    }
    return new CompositeBidiConnection(address);
  });
}

BidiPrinterConnectionIntf* CreateWsdOrNetworkBidiConnection(const char16_t* address, const char16_t* queueName) {
  return Guarded<BidiPrinterConnectionIntf*>(nullptr, [&]() -> BidiPrinterConnectionIntf* {
    if (IsDeviceReachable(queueName)) {
      auto wsd = std::make_unique<WSDConnection>(address, queueName, 1);
      if (wsd->ProbePrintContract()) return wsd.release();
    }
    std::u16string device = GetDeviceAddressOfQueue(queueName, address);
    return CreateNetworkBidiConnection(device.c_str(), queueName);
  });
}

BidiPrinterConnectionIntf* CreateNetworkBidiConnection(const char16_t* address, const char16_t* queueName) {
  return Guarded<BidiPrinterConnectionIntf*>(nullptr, [&] { return NetworkPath(address, queueName); });
}

WSDConnection* CreateWSDConnection(const char16_t* portName, const char16_t* queueName) {
  return Guarded<WSDConnection*>(nullptr, [&] { return new (std::nothrow) WSDConnection(portName, queueName, 1); });
}

bool IsDeviceReachable(const char16_t* queueName) {
  return Guarded(true, [&] {
    if (!queueName || !*queueName) return true;
    std::u16string address;
    {
      PrinterPort port(queueName, nullptr);
      port.GetHostAddress(address);
    }
    int32_t kind;
    {
      PrinterPort port(queueName, address.c_str());
      port.ClassifyPort(true);
      kind = port.kind();
    }
    if (kind == PORT_KIND_NUMERIC_ADDRESS) {
      SNMPConnection probe(address.c_str(), queueName, 2);
      return probe.ProbeDeviceStatus();
    }
    if (kind == PORT_KIND_WSD) {
      WSDConnection probe(address.c_str(), queueName, 1);
      return probe.ProbeDeviceStatus();
    }
    return true;
  });
}

bool IsPrintContractSupported(const char16_t* queueName) {
  return Guarded(false, [&] {
    if (!queueName) return false;
    BidiQueryItem items[2] = {{kContractMajorOid, u"PRINT_CONTRACT_VERSION_MAJOR"},
                              {kContractMinorOid, u"PRINT_CONTRACT_VERSION_MINOR"}};
    CorvexBidiConnection connection{std::u16string(queueName)};
    if (!connection.Reopen()) return false;
    connection.GetValues(items, 2);
    bool supported = IsPrintContractVersionSupported(items[0].value.integer, items[1].value.integer);
    connection.Close();
    return supported;
  });
}

}  // namespace QPrint
