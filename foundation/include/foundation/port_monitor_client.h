// Client of the package's own print monitor: printer-data values that the
// caller may not write through the spooler are handed, over the monitor's
// named pipe, to the monitor that runs with the spooler's rights.
//
// Every message and reply is one little-endian buffer that starts with a
// 48-byte header (see the offsets below); the monitor answers with a reply of
// the same length written over the request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "win32/base.h"

namespace QPrint {

// A list of named printer-data values, kept in the order first set.
class PrinterDataValues {
 public:
  struct Entry {
    DWORD type = 0;          // registry type (REG_SZ, REG_DWORD, ...)
    std::u16string name;
    DWORD size = 0;          // data size in bytes
    BYTE* data = nullptr;    // owned copy
  };

  PrinterDataValues() = default;
  virtual ~PrinterDataValues();
  PrinterDataValues(const PrinterDataValues&) = delete;
  PrinterDataValues& operator=(const PrinterDataValues&) = delete;

  // Stores a copy. An entry of the same name (letter case significant) gets
  // the new data and size and keeps its first type. False when out of memory
  // or the name is null.
  bool SetValue(const char16_t* name, DWORD type, DWORD size, const void* data);

  Entry** entries() const { return entries_; }
  DWORD count() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  Entry** entries_ = nullptr;
  DWORD count_ = 0;
};

}  // namespace QPrint

// Header fields of a monitor message (byte offsets).
namespace monitor_message {
constexpr DWORD kHeaderSize = 48;
constexpr DWORD kMarkerOffset = 0;
constexpr DWORD kSizeOffset = 4;
constexpr DWORD kCommandOffset = 8;
constexpr DWORD kNameOffset = 12;
constexpr DWORD kOkOffset = 16;
constexpr DWORD kErrorOffset = 20;
constexpr DWORD kHandleOffset = 24;
constexpr DWORD kInputOffset = 28;
constexpr DWORD kInputSizeOffset = 32;
constexpr DWORD kOutputOffset = 36;
constexpr DWORD kOutputSizeOffset = 40;
constexpr DWORD kOutputNeededOffset = 44;

constexpr DWORD kCommandOpen = 0;
constexpr DWORD kCommandClose = 2;
constexpr DWORD kCommandSetValues = 5;

// Fixed values shared with the monitor: the first identifies the package's
// messages, the second starts a values block.
constexpr DWORD kMessageMarker = platform::kMonitorMessageMarker;
constexpr DWORD kValuesMarker = platform::kMonitorValuesMarker;

constexpr DWORD kNoHandle = 0xFFFFFFFFu;

// The pipe the monitor listens on, and the monitor's name.
inline constexpr const char16_t* kPipeName = u"\\\\.\\pipe\\JXZORMon";
inline constexpr const char16_t* kMonitorName = u"JX Omnira Print Monitor";

// Bytes of a set-values request for the printer and values (header fields
// other than marker, size, command, name, handle and the values block are
// zero). Empty when a size does not fit in 32 bits.
std::vector<BYTE> EncodeSetValues(const std::u16string& printerName, const QPrint::PrinterDataValues& values,
                                  DWORD handle);
// Bytes of an open request for an object name.
std::vector<BYTE> EncodeOpen(const std::u16string& objectName);
// Bytes of a close request.
std::vector<BYTE> EncodeClose(DWORD handle);
}  // namespace monitor_message

class PortMonitorClient {
 public:
  PortMonitorClient();
  ~PortMonitorClient();
  PortMonitorClient(const PortMonitorClient&) = delete;
  PortMonitorClient& operator=(const PortMonitorClient&) = delete;

  // Opens a transfer handle, sends the values in one message, closes the
  // handle again. True when the monitor accepted them; the thread's last
  // error is then 0, else the monitor's error code or the transport's.
  bool SetPrinterDataValues(const char16_t* printerName, const QPrint::PrinterDataValues& values);
  // True when nothing was open or the close succeeded.
  bool Close();

  bool PipeOpen(const char16_t* objectName);
  bool Transact(BYTE* buffer, DWORD length);
  HANDLE ConnectPipe();
  bool EnsureBuffer(DWORD size);

  DWORD handle() const { return handle_; }
  DWORD lastError() const { return lastError_; }
  const std::u16string& monitorName() const { return monitorName_; }

 protected:
  // The hub's client (MonitorPipeClient) builds its transceiver requests on
  // these.
  BYTE* buffer() const { return buffer_; }
  bool openedThroughPipe() const { return openedThroughPipe_; }
  void setLastStatus(DWORD status) { lastError_ = status; }

 private:
  DWORD handle_ = monitor_message::kNoHandle;
  HMODULE module_ = nullptr;
  DWORD lastError_ = 0;
  BYTE* buffer_ = nullptr;
  DWORD bufferSize_ = 0;
  bool openedThroughPipe_ = false;
  std::u16string monitorName_;
};
