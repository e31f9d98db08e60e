// DeviceCapabilitiesW answered from a queue's description file, as the
// generic driver does for a driver whose configuration module has no
// capability entry of its own.
#pragma once
#include "platform/gpd.h"
#include "win32/devmode.h"

namespace platform {

// The answer of DeviceCapabilitiesW for `capability`: the count of items (or
// the value of a yes/no capability), writing the items to `output` when it
// is not null; -1 (as DWORD) for a capability the description cannot answer.
PLATFORM_API DWORD GpdDeviceCapabilities(const GpdFile& gpd, WORD capability, void* output);

}  // namespace platform
