// Devices of the stand-in machine. A device interface path ("\\?\..." or
// "\\.\...", other than a pipe) names a device file below the system root,
// <root>/devices/<escaped name>; CreateFileW opens it as a device, and
// DeviceIoControl answers from its bytes: an INQUIRY sent through the SCSI
// pass-through gets the file's bytes as the device's inquiry data.
#pragma once
#include <string>
#include <string_view>

#include "win32/base.h"

namespace platform {

// True when the path names a device interface (not a pipe).
PLATFORM_API bool IsDevicePath(std::u16string_view path);
// The file that stands for the device of that path; empty when there is no
// system root or the path names no device.
PLATFORM_API std::string DeviceFilePath(std::u16string_view devicePath);

}  // namespace platform
