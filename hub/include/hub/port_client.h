// The port a queue is switched to for a destination: found among the
// spooler's ports, or made through the port monitors (the platform's
// standard TCP/IP monitor, the package's TCP/IP and IPX/SPX monitors and its
// print monitor, which also serves share, network-OS share and hot-spot
// ports).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "hub/print_path.h"
#include "hub/resource_loader.h"
#include "win32/base.h"

namespace QPrint {

inline constexpr const char16_t* kStandardTcpMonitor = u"Standard TCP/IP Port";
inline constexpr const char16_t* kPackageTcpMonitor = u"JX Standard TCP/IP Port";
inline constexpr const char16_t* kPackageIpxMonitor = u"JX Standard IPX/SPX Port";
inline constexpr const char16_t* kPackagePrintMonitor = u"JX Omnira Print Monitor";
inline constexpr const char16_t* kUncPortType = u"JX UNC Port";
inline constexpr const char16_t* kNetOSUncPortType = u"JX UNC NetOS Port";
inline constexpr const char16_t* kCalvanePortType = u"JX Calvane Port";

// The fixed part of a package-monitor request: sizes and offsets, then the
// port type and the address as NUL-terminated wide texts.
struct PortMonitorRequestHeader {
  DWORD totalSize;
  DWORD kind;           // 3
  DWORD typeOffset;     // 96
  DWORD addressOffset;  // 96 + (type characters + 1) * 2
  BYTE reserved[80];
};
static_assert(sizeof(PortMonitorRequestHeader) == 96, "the request header is 96 bytes");
// The whole request, little-endian: (address + type characters) * 2 + 100
// bytes.
std::vector<BYTE> BuildPortMonitorRequest(const std::u16string& portType, const std::u16string& address);

// The "AddPort" record of the package's IPX/SPX monitor.
struct IpxPortData {
  char16_t portName[64];
  DWORD one1;  // 1
  DWORD three;  // 3
  DWORD size;  // 1048
  BYTE reserved1[102];
  char16_t community[33];
  BYTE reserved2[102];
  char16_t hardwareAddress[13];
  BYTE reserved3[516];
  DWORD portNumber;
  DWORD one2, one3;  // 1, 1
  BYTE reserved4[8];
  DWORD one4;  // 1
  char16_t networkNumber[9];
  char16_t nodeAddress[22];
  BYTE reserved5[6];
  DWORD ninety;  // 90
};
static_assert(sizeof(IpxPortData) == 1048, "the IPX/SPX port record is 1048 bytes");
static_assert(offsetof(IpxPortData, community) == 242 && offsetof(IpxPortData, hardwareAddress) == 410 &&
                  offsetof(IpxPortData, portNumber) == 952 && offsetof(IpxPortData, one4) == 972 &&
                  offsetof(IpxPortData, networkNumber) == 976 && offsetof(IpxPortData, nodeAddress) == 994 &&
                  offsetof(IpxPortData, ninety) == 1044,
              "the IPX/SPX port record's offsets");

class PortClient {
 public:
  PortClient(const ResourceLoader& loader, const std::u16string& address, PrintPath* path);
  virtual ~PortClient() = default;
  PortClient(const PortClient&) = delete;
  PortClient& operator=(const PortClient&) = delete;

  bool CreateIpPort(const std::u16string& printerName);
  bool CreateHostPort(const std::u16string& printerName);
  bool CreateUncPort(const std::u16string& printerName);
  bool CreateNetOSPort(const std::u16string& printerName);
  bool CreateIpxPort(const std::u16string& printerName);
  bool CreateCalvanePort();

  // The port found or made (what the caller assigns to the queue).
  std::u16string resultPortName() const;
  const std::u16string& portName() const { return m_portName; }
  DWORD lastError() const { return m_lastError; }
  bool newPortCreated() const { return m_newPortCreated; }

 protected:
  bool CreateTcpOrHostPort(const std::u16string& printerName, bool host);
  bool CreateShareKindPort(bool netos);
  bool FindPortBySubstring();
  bool FindPortInPortList();
  bool SendPortMonitorCommand(const std::u16string& portType, const char16_t* command);
  bool AddPortAndRefresh(const std::u16string& portType, const char16_t* command);
  bool CreateTcpPort(const std::u16string& ipAddress, const std::u16string& hostName);
  // The record for the standard TCP/IP monitor: PORT_DATA_1 or PORT_DATA_2.
  std::vector<BYTE> BuildTcpPortData(bool version2, const std::u16string& ipAddress, const std::u16string& hostName);
  DWORD PortNumber() const;
  // True when HostName or IPAddress was written.
  bool WriteAddPortIniSection(const std::u16string& file, const std::u16string& ipAddress,
                              const std::u16string& hostName);
  void SetResultPortName(const std::u16string& name);
  void Fail(DWORD status);

  std::u16string m_address;
  std::u16string m_portName;
  std::u16string m_printerName;
  std::u16string m_result;  // whole: a port's name is never cut
  ResourceLoader m_loader;
  PrintPath* m_path = nullptr;
  DWORD m_lastError = 21;
  bool m_newPortCreated = false;
  std::u16string m_community;
};

// Root + "\" + monitor + "\" + section (+ "\" + port); the root is the
// cluster resource's monitor key for a cluster printer.
std::u16string BuildMonitorPortKey(const std::u16string& printerName, const std::u16string& monitor,
                                   const std::u16string& section, const std::u16string& port);
bool HklmKeyExists(const std::u16string& key);
// The AddPort.ini path when the package TCP/IP monitor reads it and the file
// can be written.
bool CanUseAddPortIni(std::u16string& path);
void RefreshPortList();
// A text that may stand in a profile file as a section name or value: no
// "]", "=", CR or LF (which would start another key or section).
bool IsSafeProfileText(const std::u16string& text);

}  // namespace QPrint
