// Chooses the bidi connection of a print queue: by the kind of its port and
// by the device's answers to a few probes, in a fixed order. Nothing here
// throws; null means no connection.
#pragma once
#include <string>

#include "bidi/bidi_log.h"

namespace QPrint {

class WSDConnection;

// The connection of a queue, from its port (an IPP or discovery port is
// resolved to the device address first).
BidiPrinterConnectionIntf* CreateBidiConnectionForQueue(const char16_t* queueName);
// By port kind: USB, WSD, or the network path; a null address gives an
// unopened SNMP-by-OID connection without any probe.
BidiPrinterConnectionIntf* CreateBidiConnectionForPort(const char16_t* address, const char16_t* queueName);
// The data-map connection when the device answers its model name over IPP,
// otherwise an unopened composite-channel connection.
BidiPrinterConnectionIntf* CreateUsbBidiConnection(const char16_t* address, const char16_t* queueName);
// The web-services connection when the device supports the print contract,
// otherwise the network path for the device's address.
BidiPrinterConnectionIntf* CreateWsdOrNetworkBidiConnection(const char16_t* address, const char16_t* queueName);
// Null when the device does not answer its status; otherwise the data-map,
// XML-page or SNMP-by-OID connection. The address may be null.
BidiPrinterConnectionIntf* CreateNetworkBidiConnection(const char16_t* address, const char16_t* queueName);
// A new, unopened web-services connection.
WSDConnection* CreateWSDConnection(const char16_t* portName, const char16_t* queueName);
// False only when a numeric TCP/IP or WSD device does not answer its status.
bool IsDeviceReachable(const char16_t* queueName);
// The device reports print-contract version 0.5 or later over SNMP.
bool IsPrintContractSupported(const char16_t* queueName);
// The device address behind the queue's port text; empty when unknown.
std::u16string GetDeviceAddressOfQueue(const char16_t* queueName, const char16_t* portAddress);

}  // namespace QPrint
