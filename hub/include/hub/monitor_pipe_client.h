// The hub's client of the package's print monitor, which does for a user
// without administrator rights what the spooler refuses: it answers
// transceiver (Xcv) requests directly through the spooler, or, when the
// spooler refuses the monitor's Xcv handle, over the monitor's own pipe
// (the transport, the open message and the printer-data values message are
// the common library's PortMonitorClient).
//
// Pipe messages start with the 48-byte header of monitor_message; beyond
// the common library's kinds 0 (open), 2 (close) and 5 (printer-data
// values), the hub sends 1 (transceiver data), 3 (switch a queue's port:
// command = queue name, argument = port), 6 (refresh a queue: command =
// queue name) and 7 (string command: the make-permanent flow asks for a new
// queue, command = source queue, argument = new queue).
//
// All operations answer true on success and set the thread's last error on
// failure. One object is used by one thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/port_monitor_client.h"
#include "win32/base.h"

namespace monitor_message {
constexpr DWORD kCommandXcvData = 1;
constexpr DWORD kCommandSwitchPort = 3;
constexpr DWORD kCommandRefreshQueue = 6;
constexpr DWORD kCommandString = 7;
constexpr DWORD kStringCommandMarker = platform::kMonitorStringCommandMarker;

// Bytes of a transceiver-data request: input at 48, the output area after
// it, the command string after the output area.
std::vector<BYTE> EncodeXcvData(DWORD handle, const std::u16string& command, const BYTE* input, DWORD inputSize,
                                DWORD outputSize);
// Bytes of a kind-3/6 request: the argument (when given) as the input at
// 48, the command string after it.
std::vector<BYTE> EncodeCommand(DWORD kind, DWORD handle, const std::u16string& command,
                                const std::u16string* argument);
// Bytes of a kind-7 request: the command at 48, then the block (tag, 16, 2,
// 16) and the argument.
std::vector<BYTE> EncodeStringCommand(DWORD handle, const std::u16string& command, const std::u16string& argument);
}  // namespace monitor_message

class MonitorPipeClient : public PortMonitorClient {
 public:
  MonitorPipeClient() = default;
  ~MonitorPipeClient();

  // Opens the monitor for transceiver requests: administer access, then
  // (for this client's own monitor) enumerate access, then the pipe.
  bool OpenXcvMonitor(const char16_t* monitorName);
  // One transceiver request; the status is kept (lastStatus()).
  bool XcvData(const char16_t* command, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
               DWORD* needed);
  // Ends the connection (direct or through the pipe).
  bool Close();
  // One message of the kind in a connection of its own.
  bool SendCommand(DWORD kind, const char16_t* command, const char16_t* argument);
  // One kind-7 message in a connection of its own.
  bool SendStringCommand(const char16_t* command, const char16_t* argument);

  bool isOpen() const { return xcv_ != nullptr || handle() != monitor_message::kNoHandle; }
  bool pipeMode() const { return openedThroughPipe() && handle() != monitor_message::kNoHandle; }
  DWORD lastStatus() const { return lastError(); }

 private:
  // Sends one message in a connection of its own (open, exchange, close).
  bool SendOwnConnection(std::vector<BYTE> (*build)(DWORD handle, const void* context), const void* context);

  HANDLE xcv_ = nullptr;  // the spooler's Xcv handle in direct mode
  HMODULE winspool_ = nullptr;
  void* xcvData_ = nullptr;
};

namespace QPrint {
class PrinterDataValues;
}
// One printer-data values message for the printer in a connection of its
// own; false without a name or values.
bool WritePrinterDataThroughMonitor(const char16_t* printerName, const QPrint::PrinterDataValues& values);
