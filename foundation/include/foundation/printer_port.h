// A print queue's port: what kind of connection it is (network host or
// address, USB, parallel, serial, IEEE 1284.4, WSD, IPP/URL, file, client or
// terminal-server port), the device's address and port number, and the data
// the port's monitor keeps in the registry.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"
#include "win32/spooler.h"

enum PortKind : int32_t {
  PORT_KIND_HOST_NAME = 0,
  PORT_KIND_NUMERIC_ADDRESS = 1,
  PORT_KIND_IPX = 2,
  PORT_KIND_UNC = 3,
  PORT_KIND_DOT4 = 4,
  PORT_KIND_USB = 5,
  PORT_KIND_PARALLEL = 6,
  PORT_KIND_CLIENT = 7,
  PORT_KIND_TERMINAL_SERVER = 8,
  PORT_KIND_SERIAL = 9,
  PORT_KIND_FILE = 10,
  PORT_KIND_WSD = 11,
  PORT_KIND_UNRECOGNISED = 12,
  PORT_KIND_URL = 13,
  PORT_KIND_SECURE_MONITOR = 14,
};

// Printer data in which a directory-service queue records its device's SNMP
// address ("address:port"); the port code reads it and the bidi code reads
// and writes it under this one name.
inline constexpr const char16_t* kQueueSnmpAddressValue = u"NovellSNMPAddressAndPort";

// The name of a port kind ("host name", "USB", ...), for reports.
const char* PortKindName(int32_t kind);

class PrinterPort {
 public:
  struct FromPortName {};

  // The queue's port name is read from the handle (not owned).
  explicit PrinterPort(HANDLE printer);
  // Opens the printer by name; with a non-empty port name that name is kept,
  // otherwise the queue's port is read.
  PrinterPort(const char16_t* printerName, const char16_t* portName);
  // A port known by name only.
  PrinterPort(FromPortName, const char16_t* portName);
  virtual ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  virtual bool Reset(const char16_t* portName);                                      // 1
  virtual void SetParseUnknownAsAddress(bool flag);                                  // 2
  virtual void SetFollowClientPorts(bool flag);                                      // 3
  virtual bool GetAddressFromPrinterName(std::u16string& address, const char16_t* printerName);  // 4
  virtual bool GetAddressFromPrinterData(std::u16string& address, HANDLE printer);  // 5
  virtual bool GetHostAddress(std::u16string& address);                              // 6
  virtual bool ClassifyPort(bool follow);                                            // 7
  virtual bool IsSecondaryRawPort();                                                 // 8
  virtual std::u16string Community();                                                // 9 (forwards to 29)
  virtual bool GetTerminalServerPrinter(std::u16string& printerName);                // 10
  virtual bool IsClientPort();                                                       // 11
  virtual bool IsTerminalServerPort();                                               // 12
  virtual bool ResolvePortData();                                                    // 13
  virtual bool ReadPortData();                                                       // 14
  virtual bool OpenPortRegistryKey(HKEY* key);                                       // 15
  virtual bool ReadTcpPortData(HKEY key);                                            // 16
  virtual bool ReadIpxPortData(HKEY key);                                            // 17
  virtual bool SetPortName(const char16_t* portName);                                // 18
  virtual bool OpenPrinterForPort(const char16_t* printerName);                      // 19
  virtual bool LookUpPortMonitor();                                                  // 20
  virtual void CopyFrom(const PrinterPort& other);                                   // 21
  virtual bool ParseIppUrl();                                                        // 22
  virtual bool ParseIppUrlWithPort();                                                // 23
  virtual bool IsStandardTcpMonitor();                                               // 24
  virtual bool IsIppPort();                                                          // 25
  virtual bool ResolveTerminalServerPort();                                          // 26
  virtual bool ResolveClientPort();                                                  // 27
  virtual bool ResolveRemotePort(const std::u16string& server, const std::u16string& printerName);  // 28
  virtual std::u16string GetSnmpCommunity();                                         // 29

  bool GetMonitorName(std::u16string& name);
  // The device's address on the network, for the libraries that reach it by
  // name: the one the port's record holds, else one the port's name spells
  // out ("HST_" or "IP_" and the address, "<address>:raw", a URL,
  // "<host>:<port>"), resolved as GetHostAddress does. The port's own name
  // is never that address (USB001, WSD-..., LPT1:, a share, a word a
  // TCP/IP port's record does not name), unless it is a numeric address:
  // false for those.
  bool GetNetworkAddress(std::u16string& address);
  // True when the spooler knows a port of this name.
  bool IsKnownPort();
  void ReadServerName();
  // The printer information at a level in a zero-filled GlobalAlloc block,
  // or null; the caller frees it with GlobalFree.
  BYTE* GetPrinterInfo(DWORD level);

  const std::u16string& portName() const { return portName_; }
  const std::u16string& hostAddress() const { return hostAddress_; }
  const std::u16string& monitorName() const { return monitorName_; }
  const std::u16string& monitorDescription() const { return description_; }
  const std::u16string& serverName() const { return serverName_; }
  int32_t kind() const { return kind_; }
  int32_t portNumber() const { return portNumber_; }
  bool resolved() const { return resolved_; }
  HANDLE printer() const { return printer_; }

 protected:
  std::u16string portName_;
  std::u16string hostAddress_;
  std::u16string monitorName_;
  std::u16string description_;
  std::u16string serverName_;
  std::u16string community_;
  int32_t kind_ = PORT_KIND_UNRECOGNISED;
  int32_t portNumber_ = 0;
  bool resolved_ = false;
  HANDLE printer_ = nullptr;
  bool ownsHandle_ = false;
  bool parseUnknownAsAddress_ = true;
  bool followClientPorts_ = true;

 private:
  bool GenericUrlParse();
  void CloseOwnedHandle();
};

// Asks the package's remote-port module (tovsib19, loaded from the driver
// directory) for a printer's port on a print server.
class PrinterPortDCOMWrapper {
 public:
  PrinterPortDCOMWrapper(const std::u16string& server, const std::u16string& remotePrinter,
                         const std::u16string& driverDirectory);
  virtual ~PrinterPortDCOMWrapper();
  PrinterPortDCOMWrapper(const PrinterPortDCOMWrapper&) = delete;
  PrinterPortDCOMWrapper& operator=(const PrinterPortDCOMWrapper&) = delete;

  std::u16string remotePrinterName;
  std::u16string serverName;
  std::u16string remotePortName;
  std::u16string hostAddress;
  std::u16string description;
  std::u16string monitorName;
  std::u16string libraryPath;
  std::u16string driverDirectory;
  HMODULE library = nullptr;
  bool loaded = false;
};

// Host and port number of "host[:port]" (port 9100 when none is given), an
// IPv6 literal ("[addr]:port", or a bare address with several colons)
// included. kind: 1 for a numeric IPv4/IPv6 address, else 0. False for an
// empty text.
bool ParseHostAndPort(const std::u16string& text, std::u16string& host, int32_t& port, int32_t& kind);
// The network address behind a text a caller hands to a library that reaches
// a device by name: the text itself, unless it is the name of one of this
// machine's ports; then that port's network address
// (PrinterPort::GetNetworkAddress), and false when it has none.
bool DeviceNetworkAddress(const std::u16string& text, std::u16string& address);
// True when the text is a numeric IPv4 or IPv6 address.
bool IsNumericAddress(const std::u16string& text);
// The queue's port is a client or terminal-server port.
bool IsClientPortQueue(HANDLE printer);
// 2 (IPv4) or 23 (IPv6) when the text parses as such an address, else 0.
int GetIpAddressFamily(const std::u16string& text);
// Client-side printers at level 2 in a GlobalAlloc block, or null.
BYTE* EnumClientSidePrinters(DWORD* count);
// The server's ports at level 2 in a GlobalAlloc block, or null.
BYTE* EnumPortsLevel2(const char16_t* server, DWORD* count);

// The device address behind a port (address: at least 260 characters).
// Non-zero on success, and then the address is never empty.
int GetPortHostAddress(const char16_t* portName, char16_t* address, const char16_t* serverName, HANDLE printer);

// A connection to an internet printer: "\\\\" followed by an "ipp://",
// "http://" or "https://" address.
bool IsInternetPrinterConnection(const std::u16string& printerName);
// The device address ("host" or "host:port") behind such a connection; empty
// when the name is none.
std::u16string GetConnectionDeviceAddress(const std::u16string& printerName);
// The device address behind a WSD or web port: a web port's own host and port
// number, otherwise the address the port resolves to. False when none.
bool ResolveWsdPortAddress(const char16_t* portName, std::u16string& address, HANDLE printer);
