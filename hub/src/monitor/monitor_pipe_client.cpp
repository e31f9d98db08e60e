// The hub's port-monitor client (see monitor_pipe_client.h).
#include "hub/monitor_pipe_client.h"

#include <cstring>
#include <limits>

#include "foundation/byte_codec.h"
#include "win32/windows.h"

namespace monitor_message {
namespace {

void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

void PutText(std::vector<BYTE>& b, size_t at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    b[at + 2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    b[at + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

uint64_t TextBytes(const std::u16string& text) { return (uint64_t(text.size()) + 1) * 2; }

std::vector<BYTE> Header(uint64_t size, DWORD kind, DWORD commandOffset, DWORD handle) {
  if (size > std::numeric_limits<DWORD>::max() / 2) return {};
  std::vector<BYTE> b(size, 0);
  Put32(b, kMarkerOffset, kMessageMarker);
  Put32(b, kSizeOffset, DWORD(size));
  Put32(b, kCommandOffset, kind);
  Put32(b, kNameOffset, commandOffset);
  Put32(b, kHandleOffset, handle);
  return b;
}

}  // namespace

std::vector<BYTE> EncodeXcvData(DWORD handle, const std::u16string& command, const BYTE* input, DWORD inputSize,
                                DWORD outputSize) {
  uint64_t outputAt = uint64_t(kHeaderSize) + inputSize, commandAt = outputAt + outputSize;
  // input + output + 2 x (command length) + 50
  std::vector<BYTE> b = Header(commandAt + TextBytes(command), kCommandXcvData, DWORD(commandAt), handle);
  if (b.empty()) return b;
  if (inputSize) {
    Put32(b, kInputOffset, kHeaderSize);
    if (input) std::memcpy(&b[kHeaderSize], input, inputSize);
  }
  Put32(b, kInputSizeOffset, inputSize);
  if (outputSize) Put32(b, kOutputOffset, DWORD(outputAt));
  Put32(b, kOutputSizeOffset, outputSize);
  PutText(b, size_t(commandAt), command);
  return b;
}

std::vector<BYTE> EncodeCommand(DWORD kind, DWORD handle, const std::u16string& command,
                                const std::u16string* argument) {
  uint64_t argumentBytes = argument ? TextBytes(*argument) : 0;
  uint64_t commandAt = kHeaderSize + argumentBytes;
  std::vector<BYTE> b = Header(commandAt + TextBytes(command), kind, DWORD(commandAt), handle);
  if (b.empty()) return b;
  if (argument) {
    Put32(b, kInputOffset, kHeaderSize);
    Put32(b, kInputSizeOffset, DWORD(argumentBytes));
    PutText(b, kHeaderSize, *argument);
  }
  PutText(b, size_t(commandAt), command);
  return b;
}

std::vector<BYTE> EncodeStringCommand(DWORD handle, const std::u16string& command, const std::u16string& argument) {
  uint64_t inputAt = kHeaderSize + TextBytes(command);
  uint64_t size = inputAt + 16 + TextBytes(argument);  // 68 + 2c + 2a
  std::vector<BYTE> b = Header(size, kCommandString, kHeaderSize, handle);
  if (b.empty()) return b;
  PutText(b, kHeaderSize, command);
  Put32(b, kInputOffset, DWORD(inputAt));
  Put32(b, kInputSizeOffset, DWORD(size - inputAt));
  size_t block = size_t(inputAt);
  Put32(b, block + 0, kStringCommandMarker);
  Put32(b, block + 4, 16);
  Put32(b, block + 8, 2);
  Put32(b, block + 12, 16);
  PutText(b, block + 16, argument);
  return b;
}

}  // namespace monitor_message

using namespace monitor_message;

namespace {

typedef BOOL(WINAPI* XcvDataFn)(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD);

}  // namespace

MonitorPipeClient::~MonitorPipeClient() {
  Close();
  if (winspool_) FreeLibrary(winspool_);
}

bool MonitorPipeClient::OpenXcvMonitor(const char16_t* monitorName) {
  try {
    if (!monitorName || !*monitorName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    if (isOpen()) Close();
    std::u16string object = std::u16string(u",XcvMonitor ") + monitorName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    if (OpenPrinterW(object.c_str(), &h, &defaults)) {
      xcv_ = h;
      return true;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    if (monitorName == PortMonitorClient::monitorName()) {
      defaults.DesiredAccess = SERVER_ACCESS_ENUMERATE;
      if (OpenPrinterW(object.c_str(), &h, &defaults)) {
        xcv_ = h;
        return true;
      }
      if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    }
    // The spooler refuses this user the monitor's handle: the monitor's own
    // pipe decides (the monitor checks the caller itself).
    return PipeOpen(object.c_str());
  } catch (...) {
    return false;
  }
}

bool MonitorPipeClient::XcvData(const char16_t* command, const BYTE* input, DWORD inputSize, BYTE* output,
                                DWORD outputSize, DWORD* needed) {
  try {
    if (!isOpen()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    if (!command) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    DWORD count = 0;
    if (xcv_) {
      if (!xcvData_) {
        if (!winspool_) winspool_ = LoadLibraryW(u"WINSPOOL.DRV");
        if (winspool_) xcvData_ = reinterpret_cast<void*>(GetProcAddress(winspool_, "XcvDataW"));
        if (!xcvData_) return false;
      }
      DWORD status = 0;
      BOOL ok = reinterpret_cast<XcvDataFn>(xcvData_)(xcv_, command, const_cast<BYTE*>(input), inputSize, output,
                                                      outputSize, &count, &status);
      setLastStatus(status);
      if (needed) *needed = count;
      return ok != FALSE;
    }
    // Through the pipe: the reply comes back over the request.
    std::vector<BYTE> message = EncodeXcvData(handle(), command, input, inputSize, output ? outputSize : 0);
    if (message.empty() || !EnsureBuffer(DWORD(message.size()))) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    const DWORD size = DWORD(message.size());
    std::memcpy(buffer(), message.data(), size);
    if (!Transact(buffer(), size)) return false;
    const BYTE* reply = buffer();
    DWORD status = DwordAt(reply + kErrorOffset);
    count = DwordAt(reply + kOutputNeededOffset);
    setLastStatus(status);
    if (needed) *needed = count;
    if (DwordAt(reply + kOkOffset) == 0) {
      SetLastError(status ? status : ERROR_GEN_FAILURE);
      return false;
    }
    if (output && outputSize && count) {
      DWORD copy = count < outputSize ? count : outputSize;
      DWORD at = DwordAt(reply + kOutputOffset);
      // The reply's own offsets are checked: nothing is read past the message.
      if (at < kHeaderSize || at > size || copy > size - at) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
      }
      std::memcpy(output, reply + at, copy);
    }
    SetLastError(ERROR_SUCCESS);
    return true;
  } catch (...) {
    return false;
  }
}

bool MonitorPipeClient::Close() {
  if (xcv_) {
    if (!ClosePrinter(xcv_)) return false;
    xcv_ = nullptr;
    return true;
  }
  return PortMonitorClient::Close();
}

bool MonitorPipeClient::SendOwnConnection(std::vector<BYTE> (*build)(DWORD handle, const void* context),
                                          const void* context) {
  try {
    if (isOpen()) Close();
    std::u16string object = u",XcvMonitor " + monitorName();
    if (!PipeOpen(object.c_str())) return false;
    DWORD outcome = 0;
    bool accepted = false;
    std::vector<BYTE> message;
    try {
      message = build(handle(), context);
    } catch (...) {
      message.clear();
    }
    if (message.empty() || !EnsureBuffer(DWORD(message.size()))) {
      outcome = ERROR_NOT_ENOUGH_MEMORY;
    } else {
      std::memcpy(buffer(), message.data(), message.size());
      if (!Transact(buffer(), DWORD(message.size()))) {
        outcome = GetLastError();
        if (!outcome) outcome = ERROR_GEN_FAILURE;
      } else if (DwordAt(buffer() + kOkOffset) == 0) {
        outcome = DwordAt(buffer() + kErrorOffset);
        if (!outcome) outcome = ERROR_GEN_FAILURE;
        setLastStatus(outcome);
      } else {
        setLastStatus(DwordAt(buffer() + kErrorOffset));
        accepted = true;
      }
    }
    Close();
    SetLastError(outcome);
    return accepted;
  } catch (...) {
    Close();
    return false;
  }
}

namespace {

struct CommandRequest {
  DWORD kind;
  std::u16string command;
  const std::u16string* argument;
};

}  // namespace

bool MonitorPipeClient::SendCommand(DWORD kind, const char16_t* command, const char16_t* argument) {
  if (!command) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string arg = argument ? argument : u"";
  CommandRequest request{kind, command, argument ? &arg : nullptr};
  return SendOwnConnection(
      [](DWORD handle, const void* context) {
        auto* r = static_cast<const CommandRequest*>(context);
        return EncodeCommand(r->kind, handle, r->command, r->argument);
      },
      &request);
}

bool MonitorPipeClient::SendStringCommand(const char16_t* command, const char16_t* argument) {
  if (!command || !argument) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string arg = argument;
  CommandRequest request{kCommandString, command, &arg};
  return SendOwnConnection(
      [](DWORD handle, const void* context) {
        auto* r = static_cast<const CommandRequest*>(context);
        return EncodeStringCommand(handle, r->command, *r->argument);
      },
      &request);
}

bool WritePrinterDataThroughMonitor(const char16_t* printerName, const QPrint::PrinterDataValues& values) {
  if (!printerName || !*printerName || values.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  PortMonitorClient client;
  return client.SetPrinterDataValues(printerName, values);
}
