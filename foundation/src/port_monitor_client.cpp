// Client side of the package's print monitor pipe.
#include <cstring>
#include <limits>
#include <new>

#include "foundation/port_monitor_client.h"
#include "foundation/byte_codec.h"
#include "win32/windows.h"

namespace QPrint {

PrinterDataValues::~PrinterDataValues() {
  for (DWORD i = 0; i < count_; ++i) {
    delete[] entries_[i]->data;
    delete entries_[i];
  }
  delete[] entries_;
}

bool PrinterDataValues::SetValue(const char16_t* name, DWORD type, DWORD size, const void* data) {
  if (!name || (size && !data)) return false;
  try {
    for (DWORD i = 0; i < count_; ++i) {
      Entry* e = entries_[i];
      if (e->name != name) continue;
      if (e->size != size || !e->data) {
        BYTE* fresh = new BYTE[size ? size : 1];
        delete[] e->data;
        e->data = fresh;
      }
      if (size) std::memcpy(e->data, data, size);
      e->size = size;
      return true;
    }
    auto* e = new Entry;
    e->type = type;
    e->name = name;
    e->size = size;
    e->data = new BYTE[size ? size : 1];
    if (size) std::memcpy(e->data, data, size);
    auto** grown = new Entry*[count_ + 1];
    for (DWORD i = 0; i < count_; ++i) grown[i] = entries_[i];
    grown[count_] = e;
    delete[] entries_;
    entries_ = grown;
    ++count_;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace QPrint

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
  // terminator: already zero
}

uint64_t TextBytes(const std::u16string& text) { return (uint64_t(text.size()) + 1) * 2; }

}  // namespace

std::vector<BYTE> EncodeOpen(const std::u16string& objectName) {
  uint64_t size = kHeaderSize + TextBytes(objectName);
  if (size > std::numeric_limits<DWORD>::max()) return {};
  std::vector<BYTE> b(size, 0);
  Put32(b, kMarkerOffset, kMessageMarker);
  Put32(b, kSizeOffset, DWORD(size));
  Put32(b, kCommandOffset, kCommandOpen);
  Put32(b, kNameOffset, kHeaderSize);
  PutText(b, kHeaderSize, objectName);
  return b;
}

std::vector<BYTE> EncodeClose(DWORD handle) {
  std::vector<BYTE> b(kHeaderSize, 0);
  Put32(b, kMarkerOffset, kMessageMarker);
  Put32(b, kSizeOffset, kHeaderSize);
  Put32(b, kCommandOffset, kCommandClose);
  Put32(b, kHandleOffset, handle);
  return b;
}

std::vector<BYTE> EncodeSetValues(const std::u16string& printerName, const QPrint::PrinterDataValues& values,
                                  DWORD handle) {
  const DWORD count = values.count();
  uint64_t blockStart = kHeaderSize + TextBytes(printerName);
  uint64_t entriesStart = 12 + 4ull * count;
  uint64_t blockSize = entriesStart;
  for (DWORD i = 0; i < count; ++i) {
    const auto* e = values.entries()[i];
    blockSize += 20 + TextBytes(e->name) + e->size;
  }
  uint64_t size = blockStart + blockSize;
  if (size > std::numeric_limits<DWORD>::max()) return {};
  std::vector<BYTE> b(size, 0);
  Put32(b, kMarkerOffset, kMessageMarker);
  Put32(b, kSizeOffset, DWORD(size));
  Put32(b, kCommandOffset, kCommandSetValues);
  Put32(b, kNameOffset, kHeaderSize);
  Put32(b, kHandleOffset, handle);
  Put32(b, kInputOffset, DWORD(blockStart));
  Put32(b, kInputSizeOffset, DWORD(blockSize));
  PutText(b, kHeaderSize, printerName);

  size_t block = size_t(blockStart);
  Put32(b, block + 0, kValuesMarker);
  Put32(b, block + 4, DWORD(entriesStart));
  Put32(b, block + 8, count);
  uint64_t at = entriesStart;
  for (DWORD i = 0; i < count; ++i) {
    const auto* e = values.entries()[i];
    DWORD nameBytes = DWORD(TextBytes(e->name));
    DWORD entrySize = 20 + nameBytes + e->size;
    Put32(b, block + 12 + 4 * i, DWORD(at));
    size_t p = block + size_t(at);
    Put32(b, p + 0, entrySize);
    Put32(b, p + 4, 20);
    Put32(b, p + 8, e->type);
    Put32(b, p + 12, e->size);
    Put32(b, p + 16, 20 + nameBytes);
    PutText(b, p + 20, e->name);
    if (e->size) std::memcpy(&b[p + 20 + nameBytes], e->data, e->size);
    at += entrySize;
  }
  return b;
}

}  // namespace monitor_message

using namespace monitor_message;

namespace {

constexpr int kConnectAttempts = 3;
constexpr DWORD kConnectPauseMs = 379;
constexpr int kExchangeAttempts = 3;
constexpr DWORD kExchangePauseMs = 267;

}  // namespace

PortMonitorClient::PortMonitorClient() : monitorName_(kMonitorName) {}

PortMonitorClient::~PortMonitorClient() {
  Close();
  if (module_) FreeLibrary(module_);
  if (buffer_) GlobalFree(buffer_);
}

bool PortMonitorClient::EnsureBuffer(DWORD size) {
  if (buffer_ && bufferSize_ >= size) return true;
  if (buffer_) GlobalFree(buffer_);
  buffer_ = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
  bufferSize_ = buffer_ ? size : 0;
  return buffer_ != nullptr;
}

HANDLE PortMonitorClient::ConnectPipe() {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (attempt) Sleep(kConnectPauseMs);
    HANDLE pipe = CreateFileW(kPipeName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      openedThroughPipe_ = true;
      return pipe;
    }
  }
  return INVALID_HANDLE_VALUE;
}

bool PortMonitorClient::Transact(BYTE* buffer, DWORD length) {
  HANDLE pipe = ConnectPipe();
  if (pipe == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  bool ok = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < kExchangeAttempts && !ok; ++attempt) {
    if (attempt) Sleep(kExchangePauseMs);
    DWORD written = 0;
    if (!WriteFile(pipe, buffer, length, &written, nullptr) || written != length) {
      error = GetLastError();
      continue;
    }
    // The reply may come in pieces; it is complete when all bytes are back.
    DWORD got = 0;
    while (got < length) {
      DWORD n = 0;
      if (!ReadFile(pipe, buffer + got, length - got, &n, nullptr) || n == 0) break;
      got += n;
    }
    if (got == length) {
      ok = true;
    } else {
      error = GetLastError();
      if (error == 0) error = ERROR_BROKEN_PIPE;
    }
  }
  CloseHandle(pipe);
  SetLastError(ok ? 0 : error);
  return ok;
}

bool PortMonitorClient::PipeOpen(const char16_t* objectName) {
  if (!objectName) return false;
  std::vector<BYTE> message = EncodeOpen(objectName);
  if (message.empty() || !EnsureBuffer(DWORD(message.size()))) return false;
  std::memcpy(buffer_, message.data(), message.size());
  if (!Transact(buffer_, DWORD(message.size()))) return false;
  if (DwordAt(buffer_ + kOkOffset) == 0) {
    SetLastError(DwordAt(buffer_ + kErrorOffset));
    return false;
  }
  handle_ = DwordAt(buffer_ + kHandleOffset);
  return true;
}

bool PortMonitorClient::Close() {
  if (handle_ == kNoHandle) return true;
  if (openedThroughPipe_) {
    std::vector<BYTE> message = EncodeClose(handle_);
    bool ok = EnsureBuffer(kHeaderSize);
    if (ok) {
      std::memcpy(buffer_, message.data(), kHeaderSize);
      ok = Transact(buffer_, kHeaderSize);
    }
    handle_ = kNoHandle;
    openedThroughPipe_ = false;
    return ok;
  }
  if (!ClosePrinter(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle_)))) return false;
  handle_ = kNoHandle;
  return true;
}

bool PortMonitorClient::SetPrinterDataValues(const char16_t* printerName, const QPrint::PrinterDataValues& values) {
  try {
    std::u16string objectName = u",XcvMonitor " + monitorName_;
    if (values.empty() || !printerName || !values.entries()) return false;
    if (!PipeOpen(objectName.c_str())) return false;

    DWORD remembered = 0;
    bool accepted = false;
    std::vector<BYTE> message = EncodeSetValues(printerName, values, handle_);
    if (message.empty() || !EnsureBuffer(DWORD(message.size()))) {
      remembered = ERROR_NOT_ENOUGH_MEMORY;
    } else {
      std::memcpy(buffer_, message.data(), message.size());
      if (!Transact(buffer_, DWORD(message.size()))) {
        remembered = GetLastError();
      } else if (DwordAt(buffer_ + kOkOffset) == 0) {
        remembered = DwordAt(buffer_ + kErrorOffset);
        // A refusal without a code must still read as a failure.
        if (remembered == 0) remembered = ERROR_GEN_FAILURE;
        lastError_ = remembered;
      } else {
        accepted = true;
      }
    }
    Close();
    SetLastError(remembered);
    return accepted;
  } catch (...) {
    return false;
  }
}
