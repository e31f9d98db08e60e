// Helpers of the spooler stand-in for the host and the tests: installing the
// driver package into a root, adding queues and ports, connections of
// another server, where port output lands, and the device-capability seam.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/spooler.h"

namespace platform {

// The family's driver name: what `driver install` registers and `printer add`
// binds a queue to unless told otherwise.
inline constexpr const char16_t kDefaultDriverName[] = u"TOV PCL XL Class Driver";

struct DriverPackage {
  std::u16string name = kDefaultDriverName;
  std::u16string environment = u"Windows x64";
  std::u16string driverPath = u"tovrender.dll";  // module names as the driver lists them
  std::u16string configFile = u"tovcfg.dll";
  std::u16string dataFile;                         // the GPD
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitor;
  std::u16string defaultDatatype = u"RAW";
  std::u16string manufacturer, provider, hardwareId;
  uint64_t driverVersion = 0;
  // Linux files copied into the driver directory (description files, modules).
  std::vector<std::string> sourceFiles;
};

// Copies each source file into the environment's driver directory, each
// "<name>.dll" the driver lists as lib<name>.so from BuildOutputDir() when it
// exists there, and registers the driver (AddPrinterDriverExW level 6).
// Returns the Windows error code.
PLATFORM_API DWORD InstallDriverPackage(const DriverPackage& package);

// Registers the driver over files already in the driver directory
// (AddPrinterDriverExW level 6), as InstallDriverPackage does after its
// copies: a further model of a package that shares the installed files.
PLATFORM_API DWORD RegisterDriverPackage(const DriverPackage& package);

// Raises a printer event (PRINTER_EVENT_INITIALIZE, _CACHE_REFRESH,
// _DELETE, ...) in the queue's configuration module, as the spooler does.
// ERROR_NOT_SUPPORTED when the module has no DrvPrinterEvent; the module's
// error when it answers FALSE.
PLATFORM_API DWORD SendPrinterEvent(const std::u16string& queue, int event);

// Adds a queue (AddPrinterW level 2). Returns the Windows error code.
PLATFORM_API DWORD AddQueue(const std::u16string& name, const std::u16string& driver, const std::u16string& port,
                            DWORD attributes = 0);

// Adds a port of the local monitor (a file path, "FILE:", "LPTn:", "COMn:"),
// of the USB or WSD monitor, or a standard TCP/IP RAW port. Windows error code.
PLATFORM_API DWORD AddLocalPort(const std::u16string& name, const std::u16string& monitor = u"Local Port");
PLATFORM_API DWORD AddTcpPort(const std::u16string& name, const std::u16string& host, DWORD portNumber,
                              DWORD protocol = PROTOCOL_RAWTCP_TYPE, const std::u16string& community = u"public",
                              bool snmp = false);

// A client connection "\\server\queue" to a queue of another server: marked
// remote (PRINTER_ATTRIBUTE_NETWORK), its server name in the records.
PLATFORM_API DWORD AddConnection(const std::u16string& server, const std::u16string& queue,
                                 const std::u16string& driver, const std::u16string& port);

// Linux path where the bytes of a job sent to a port without a device (FILE:
// without a file name, LPT, COM, USB, WSD) are kept.
PLATFORM_API std::string CapturedPortOutput(const std::u16string& port, DWORD jobId);

// DeviceCapabilitiesW asks this when the queue's configuration module has no
// DrvDeviceCapabilities (the description-file reader plugs in here). Arguments
// as DrvDeviceCapabilities takes them; the answer is returned as is.
using DeviceCapabilitiesFallback =
    std::function<DWORD(HANDLE printer, const std::u16string& device, WORD capability, void* output,
                        const DEVMODEW* devmode)>;
PLATFORM_API void SetDeviceCapabilitiesFallback(DeviceCapabilitiesFallback fallback);

// ---- The package's port monitor ----
// Its name, its pipe and the markers its messages carry (the header's, the
// values block's and the string command block's); the monitor clients of
// the driver use the same.
inline constexpr const char16_t* kPackageMonitorName = u"JX Omnira Print Monitor";
inline constexpr const char16_t* kPackageMonitorPipe = u"\\\\.\\pipe\\JXZORMon";
inline constexpr uint32_t kMonitorMessageMarker = 0x4D5A4F4Au;
inline constexpr uint32_t kMonitorValuesMarker = 0x56444154u;
// The block of a string command (kind 7) starts with this one.
inline constexpr uint32_t kMonitorStringCommandMarker = 0x444D4353u;

// Answers one pipe message (header of 48 bytes; commands 0 open (of the
// package's print monitor, or of its TCP/IP or IPX/SPX port monitor), 1
// transceiver data, relayed to the opened monitor's Xcv commands (an unknown
// one answers ERROR_INVALID_FUNCTION in the reply's status; of a port
// monitor only the port's creation, "AddPort" and the TCP/IP monitor's
// "AddPortEx", made with the monitor's own rights), 2 close, 3 a queue's
// port, 5 printer-data values, 6 a queue's refresh, 7 a permanent queue;
// 3, 5, 6 and 7 on a handle of the print monitor) and returns the reply of
// the same length. The
// monitor writes only the job-capability values ("PrinterDriverData\JCTData\*"
// and "PrinterDriverData\XMLData\*", REG_SZ text of at most 64 KB) of an
// existing queue, and only for a caller of this machine's own account
// (callerUid must be the monitor's uid or 0); everything else is refused.
// Whether a caller may change a queue's port or printer data is one rule
// for every kind: an administrator and the user the monitor made the queue
// for (kind 7) may; anyone else keeps a static queue's binding
// (MonitorBindingValues) and leaves a dynamic one dynamic, without a stored
// refusal of its device, and switches it only while no job of someone else
// waits in it.
PLATFORM_API std::vector<BYTE> AnswerMonitorMessage(const std::vector<BYTE>& message, uint32_t callerPid,
                                                    uint32_t callerUid);
// The message kinds the pipe answers, and what each may change in a queue
// of the package: its port (3), its printer data (5), a new queue made
// from it (7); the others change no queue.
enum class MonitorQueueChange { None, Port, Values, NewQueue };
struct MonitorMessageKind {
  DWORD kind;
  const char16_t* name;
  MonitorQueueChange change;
};
PLATFORM_API const std::vector<MonitorMessageKind>& MonitorMessageKinds();
// The printer-data values that bind a queue to its device: whether it is
// static, the verdict of its device check, where its device is asked, and
// whether it is set up anew. Through the pipe only an administrator or the
// queue's owner changes them on a static queue; on a dynamic queue another
// user who may print leaves it dynamic and stores no refusal.
PLATFORM_API const std::vector<std::u16string>& MonitorBindingValues();
// The kinds of the messages answered in this process, in order (a test
// sees which way a switch went).
PLATFORM_API std::vector<DWORD> AnsweredMonitorMessageKinds();
PLATFORM_API void ClearAnsweredMonitorMessageKinds();

// The port commands of the package's monitors ("JX Omnira Print Monitor":
// "FindPortSubString", "GetPortName", "AddNewPort", "AddNewCVPort" with the
// package request record; "JX Standard TCP/IP Port": "AddPort" with
// PORT_DATA_1/2 and "AddPortEx" with a port name whose settings the
// monitor reads from %SystemRoot%\system32\AddPort.ini; "JX Standard IPX/SPX
// Port": "AddPort" with its 1048-byte record). Every request is recorded
// in this process, byte for byte.
struct PackageMonitorRequest {
  std::u16string monitor, command;
  std::vector<BYTE> input;
  DWORD status = 0;
  // For "AddPortEx": the bytes of AddPort.ini when the monitor read it.
  std::vector<BYTE> addPortIni;
};
PLATFORM_API std::vector<PackageMonitorRequest> RecordedPackageMonitorRequests();
PLATFORM_API void ClearPackageMonitorRequests();
// Makes the package's monitors answer a command with this status and do
// nothing (0 restores the command).
PLATFORM_API void SetPackageMonitorStatus(const std::u16string& command, DWORD status);
// The package monitors' names and port types.
inline constexpr const char16_t* kPackageTcpMonitorName = u"JX Standard TCP/IP Port";
inline constexpr const char16_t* kPackageIpxMonitorName = u"JX Standard IPX/SPX Port";
inline constexpr const char16_t* kUncPortType = u"JX UNC Port";
inline constexpr const char16_t* kNetOSUncPortType = u"JX UNC NetOS Port";
inline constexpr const char16_t* kCalvanePortType = u"JX Calvane Port";

// Serves the monitor's pipe on a thread of its own until destroyed.
class PLATFORM_API PackageMonitorServer {
 public:
  PackageMonitorServer();
  ~PackageMonitorServer();
  PackageMonitorServer(const PackageMonitorServer&) = delete;
  PackageMonitorServer& operator=(const PackageMonitorServer&) = delete;
  bool running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
