// The device behind a print share (see unc_bidi_helper.h).
#include "hub/unc_bidi_helper.h"

#include <cstdio>
#include <memory>
#include <set>

#include "bidi/connection_factory.h"
#include "foundation/printer_port.h"
#include "hub/discovery.h"
#include "hub/hub_managed_policy.h"
#include "hub/printing_extension.h"
#include "hub/resource_loader.h"
#include "win32/spooler.h"
#include "win32/winsock2.h"

namespace QPrint {

namespace {

constexpr DWORD kFoundByQueue = 0, kFoundIpx = 1, kFoundNetwork = 2, kNoneFound = 0xFFFFFFFFu;
constexpr DWORD kAbsent = 0xFFFFFFFFu;

DWORD Numeric(const PrintPath* path, const char16_t* name, DWORD fallback = 0) {
  const DWORD v = path->GetNumericAttribute(name);
  return v == kAbsent ? fallback : v;
}

void SetDataDword(HANDLE printer, const char16_t* name, DWORD value) {
  SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

void SetDataText(HANDLE printer, const char16_t* name, const std::u16string& value) {
  SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                  DWORD((value.size() + 1) * sizeof(char16_t)));
}

// Tells the local queue where its device is; without a queue the values wait
// in the path for a later writer.
void InformLocalQueue(PrintPath* path, const std::u16string& sharePath) {
  const bool propertyCall = Numeric(path, u"UNCDevPropCall") == 1;
  std::u16string queue = path->GetStringAttribute(u"LocalPrinterName");
  // Outside the device property call, the queue being printed to.
  hub::ExtensionRef extension(nullptr);
  if (queue.empty() && !propertyCall && extension && extension->destinationContext())
    queue = extension->destinationContext()->printerName;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, DWORD(propertyCall ? PRINTER_ACCESS_ADMINISTER : PRINTER_ALL_ACCESS)};
  if (queue.empty() || !OpenPrinterW(queue.c_str(), &printer, &defaults) || !printer) {
    path->SetNumericAttribute(u"SetBIDIHelperValuesXcv", 1, false);
    return;
  }
  // A destination with job delivery prints through the vendor's port: the
  // queue's own name for it, else the package's.
  std::u16string currentPort = sharePath;
  if (!propertyCall && extension && extension->HasJobDeliverySettings(queue.c_str(), printer, path, nullptr)) {
    currentPort.clear();
    auto* policy = dynamic_cast<HubManagedPolicy*>(extension->GetPolicy());
    bool fromQueue = false;
    if (!policy || !policy->policy().GetPrinterOrPolicyString(printer, u"VendorPortName", currentPort, fromQueue) ||
        currentPort.empty())
      currentPort = ResourceLoader(u"tovhubres.dll").LoadString(1);
  }
  SetDataDword(printer, u"BIDIPortType", Numeric(path, u"BIDIPortType"));
  SetDataDword(printer, u"BIDIPortNumber", Numeric(path, u"BIDIPortNumber"));
  SetDataDword(printer, u"BIDIDeviceAddressOverride", Numeric(path, u"BIDIDeviceAddressOverride"));
  SetDataText(printer, u"BIDIDeviceAddress", path->GetStringAttribute(u"BidiPort"));
  SetDataText(printer, u"BIDICurrentPort", currentPort);
  ClosePrinter(printer);
}

}  // namespace

bool ParseBidiAddress(PrintPath* path, const std::u16string& text, std::u16string& address, DWORD& port,
                      DWORD& kind) {
  std::u16string host;
  int32_t number = 9100, numeric = 0;
  if (!ParseHostAndPort(text, host, number, numeric) || host.empty()) return false;
  address = host;
  port = DWORD(number);
  kind = numeric == 1 ? 2 : 4;
  if (path) path->SetStringAttribute(u"BidiPort", text, true);
  return true;
}

bool FindIpxNetworkForNode(std::u16string& node, PrintPath* path, BidiPrinterConnectionIntf* connection) {
  if (!connection) return false;
  std::u16string padded = node;
  while (padded.size() < 12) padded.insert(0, 1, u'0');
  SOCKET s = socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
  if (s == INVALID_SOCKET) return false;
  SOCKADDR_IPX local{};
  local.sa_family = AF_IPX;
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), int(sizeof local)) == SOCKET_ERROR) {
    closesocket(s);
    return false;
  }
  int adapters = 0;
  int size = int(sizeof adapters);
  bool found = false;
  if (getsockopt(s, NSPROTO_IPX, IPX_MAX_ADAPTER_NUM, reinterpret_cast<char*>(&adapters), &size) == 0) {
    std::set<std::u16string> tried;
    const DWORD kind = Numeric(path, u"CorvexPortInfo", 8), port = Numeric(path, u"CorvexPort");
    for (int adapter = adapters - 1; adapter >= 0 && !found; --adapter) {
      IPX_ADDRESS_DATA data{};
      data.adapternum = adapter;
      int length = int(sizeof data);
      if (getsockopt(s, NSPROTO_IPX, IPX_ADDRESS, reinterpret_cast<char*>(&data), &length) != 0) continue;
      char network[9];
      std::snprintf(network, sizeof network, "%02X%02X%02X%02X", data.netnum[0], data.netnum[1], data.netnum[2],
                    data.netnum[3]);
      const std::u16string net(network, network + 8);
      if (!tried.insert(net).second) continue;
      const std::u16string full = net + u"." + padded;
      if (connection->Open(nullptr, full.c_str(), kind, port)) {
        found = true;
        node = full;
      }
    }
  }
  closesocket(s);
  if (found && path) path->SetStringAttribute(u"BidiPort", node, true);
  return found;
}

BidiPrinterConnectionIntf* UNCBidiConnectionHelper::OpenConnection(PrintPath* path, const std::u16string& sharePath,
                                                                  const std::u16string& sharePortName,
                                                                  bool& opened) {
  opened = false;
  if (!path) return nullptr;
  DWORD found = kNoneFound, addressKind = 0, port = 0, override = 0;
  std::u16string address;
  bool stored = false;
  const std::u16string storedPort = path->GetStringAttribute(u"UNCPort");
  if (!storedPort.empty() && !sharePortName.empty()) {
    if (storedPort != sharePortName) {
      path->RemoveStringAttribute(u"UNCPort");
    } else if (Numeric(path, u"BidiCType", kNoneFound) != 3) {
      found = Numeric(path, u"BidiCType", kNoneFound);
      addressKind = Numeric(path, u"BIDIPortType");
      port = Numeric(path, u"BIDIPortNumber");
      override = Numeric(path, u"BIDIDeviceAddressOverride");
      stored = true;
    }
  }
  if (!stored) {
    const std::u16string configured = path->GetStringAttribute(u"DeviceConfigAddress");
    const std::u16string netOs = path->GetStringAttribute(u"NetOSAddress");
    bool done = false;
    if (!configured.empty()) {
      if (ParseBidiAddress(path, configured, address, port, addressKind)) {
        override = Numeric(path, u"ExternalConfigType") < 2 ? 1 : 0;
        found = kFoundNetwork;
      }
      done = true;
    } else if (!netOs.empty()) {
      PrinterPort lookup(PrinterPort::FromPortName{}, nullptr);
      std::u16string text;
      if (lookup.GetAddressFromPrinterName(text, netOs.c_str()) &&
          ParseBidiAddress(path, text, address, port, addressKind)) {
        override = 1;
        found = kFoundNetwork;
        done = true;
      }
    }
    if (!done) {
      PrinterPort share(sharePath.c_str(), sharePortName.empty() ? nullptr : sharePortName.c_str());
      std::u16string host;
      if (share.GetHostAddress(host) && !host.empty()) {
        override = 1;
        address = host;
        path->SetStringAttribute(u"BidiPort", host, true);
        port = DWORD(share.portNumber());
        switch (share.kind()) {
          case PORT_KIND_HOST_NAME: addressKind = 4, found = kFoundNetwork; break;
          case PORT_KIND_NUMERIC_ADDRESS: addressKind = 2, found = kFoundNetwork; break;
          case PORT_KIND_IPX:
            path->SetNumericAttribute(u"CorvexPortInfo", 8, true);
            path->SetNumericAttribute(u"CorvexPort", port, true);
            addressKind = 8, found = kFoundIpx;
            break;
          case PORT_KIND_WSD: found = kFoundByQueue; break;
          default: override = 0, found = kNoneFound; break;
        }
      } else {
        path->SetStringAttribute(u"BidiPort", sharePath, true);
        if (sharePortName.find(u'\\') == std::u16string::npos &&
            ParseBidiAddress(path, sharePortName, address, port, addressKind)) {
          override = 1;
          found = kFoundNetwork;
        } else {
          found = kFoundByQueue;
        }
      }
    }
    if (found != kNoneFound) path->SetNumericAttribute(u"BidiCType", found, true);
  }
  path->SetStringAttribute(u"UNCPort", sharePortName, true);
  address = path->GetStringAttribute(u"BidiPort");

  std::unique_ptr<BidiPrinterConnectionIntf> connection;
  if (found == kFoundIpx) {
    connection.reset(CreateNetworkBidiConnection(nullptr, nullptr));
    if (connection) {
      if (address.find(u'.') == std::u16string::npos) {
        opened = FindIpxNetworkForNode(address, path, connection.get());
      } else {
        address = PadIpxAddress(address);
        opened = connection->Open(nullptr, address.c_str(), Numeric(path, u"CorvexPortInfo", 8),
                                  Numeric(path, u"CorvexPort"));
      }
    }
  } else if (found == kFoundNetwork) {
    std::u16string host = address;
    std::u16string parsedHost;
    int32_t parsedPort = 0, numeric = 0;
    if (ParseHostAndPort(address, parsedHost, parsedPort, numeric) && !parsedHost.empty()) host = parsedHost;
    connection.reset(CreateBidiConnectionForPort(host.c_str(), nullptr));
    if (connection && connection->Open(nullptr, host.c_str(), addressKind, port)) {
      opened = true;
    } else {
      // The network path failed: the share's own queue may still answer.
      connection.reset();
      found = kFoundByQueue;
    }
  }
  if (found == kFoundByQueue) {
    override = 0;
    connection.reset(CreateBidiConnectionForQueue(sharePath.c_str()));
    opened = connection && connection->Reopen();
  }
  if (opened) {
    path->SetNumericAttribute(u"BIDIPortType", addressKind, true);
    path->SetNumericAttribute(u"BIDIPortNumber", port, true);
    path->SetNumericAttribute(u"BIDIDeviceAddressOverride", override, true);
    path->SetStringAttribute(u"BidiPort", address, true);
    InformLocalQueue(path, sharePath);
  }
  return connection.release();
}

}  // namespace QPrint
