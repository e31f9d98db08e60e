// Device interfaces: a device opened by its interface path is a file of the
// root's devices folder, and its control codes answer from that file.
#include "platform/devices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "files_internal.h"
#include "platform/handles.h"
#include "platform/root.h"
#include "platform/text.h"
#include "win32/devio.h"

namespace platform {

namespace {

template <typename T>
T Failed(DWORD err, T value) {
  SetLastError(err);
  return value;
}

// "\\?\" or "\\.\" and the device's name after it.
bool SplitDevicePath(std::u16string_view path, std::u16string_view* name) {
  if (path.size() <= 4 || path[0] != u'\\' || path[1] != u'\\' || (path[2] != u'?' && path[2] != u'.') ||
      path[3] != u'\\')
    return false;
  if (IsPipePath(path)) return false;
  if (name) *name = path.substr(4);
  return true;
}

class DeviceObject : public files::IoObject {
 public:
  explicit DeviceObject(std::string file) : file_(std::move(file)) {}
  BOOL Read(void*, DWORD, DWORD* done, LPOVERLAPPED) override { return Refuse(done); }
  BOOL Write(const void*, DWORD, DWORD* done, LPOVERLAPPED) override { return Refuse(done); }
  BOOL Flush() override { return TRUE; }
  DWORD Type() const override { return FILE_TYPE_UNKNOWN; }

  // The SCSI pass-through: an INQUIRY (operation code 0x12) reads the
  // device's inquiry data, up to the transfer length; other commands find
  // no device behind them.
  BOOL PassThrough(SCSI_PASS_THROUGH_DIRECT* request, DWORD size, DWORD* returned) {
    if (!request || size < sizeof *request || request->Length != sizeof *request || request->CdbLength < 6 ||
        request->CdbLength > sizeof request->Cdb) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (request->Cdb[0] != 0x12 || request->DataIn != SCSI_IOCTL_DATA_IN || !request->DataBuffer) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return FALSE;
    }
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t n = std::min<size_t>(data.size(), request->DataTransferLength);
    std::memcpy(request->DataBuffer, data.data(), n);
    request->DataTransferLength = ULONG(n);
    request->ScsiStatus = 0;
    if (returned) *returned = sizeof *request;
    return TRUE;
  }

 private:
  static BOOL Refuse(DWORD* done) {
    if (done) *done = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  std::string file_;
};

}  // namespace

bool IsDevicePath(std::u16string_view path) { return SplitDevicePath(path, nullptr); }

std::string DeviceFilePath(std::u16string_view devicePath) {
  std::u16string_view name;
  if (!SplitDevicePath(devicePath, &name) || name.empty()) return std::string();
  std::string root = SystemRoot();
  if (root.empty()) return std::string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // One file name per device: interface names are case-insensitive, and
  // every character that could leave the folder is escaped.
  std::string escaped;
  for (char c : ToUtf8(files::FoldCase(name))) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '{' ||
                       c == '}' || c == '&' || c == '#';
    if (plain) {
      escaped.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      escaped += hex;
    }
  }
  return root + "/devices/" + escaped;
}

namespace files {

// CreateFileW of a device interface path: the device is there when its file
// is; it is never created.
HANDLE OpenDevice(std::u16string_view path, DWORD disposition) {
  const std::string file = DeviceFilePath(path);
  if (file.empty()) return Failed(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Failed(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (disposition != OPEN_EXISTING) return Failed(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(std::make_shared<DeviceObject>(file));
}

}  // namespace files

}  // namespace platform

using platform::DeviceObject;
using platform::Failed;

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped) {
  try {
    if (lpBytesReturned) *lpBytesReturned = 0;
    auto object = platform::LookupHandle(hDevice);
    if (!object) return Failed(ERROR_INVALID_HANDLE, FALSE);
    auto device = std::dynamic_pointer_cast<DeviceObject>(object);
    if (!device || lpOverlapped) return Failed(ERROR_INVALID_FUNCTION, FALSE);
    if (dwIoControlCode != IOCTL_SCSI_PASS_THROUGH_DIRECT) return Failed(ERROR_INVALID_FUNCTION, FALSE);
    // The request travels in the input buffer and comes back in the output
    // buffer; callers pass one buffer for both.
    if (!lpInBuffer || nInBufferSize < sizeof(SCSI_PASS_THROUGH_DIRECT) || !lpOutBuffer ||
        nOutBufferSize < sizeof(SCSI_PASS_THROUGH_DIRECT))
      return Failed(ERROR_INVALID_PARAMETER, FALSE);
    if (lpOutBuffer != lpInBuffer) std::memmove(lpOutBuffer, lpInBuffer, sizeof(SCSI_PASS_THROUGH_DIRECT));
    return device->PassThrough(static_cast<SCSI_PASS_THROUGH_DIRECT*>(lpOutBuffer), nOutBufferSize, lpBytesReturned);
  } catch (...) {
    return Failed(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
}
