// The copy-file modules of an installed driver. Each is kept as the value
// "Module" of the driver key's "CopyFiles\<name>" (the module's name without
// ".dll"). platform::AddConnection calls them as a point-and-print client
// does: GenerateCopyFilePaths with the client flag, then SpoolerCopyFileEvent
// with COPYFILE_EVENT_ADD_PRINTER_CONNECTION, before the configuration
// module hears of the connection. A module that does not load, or lacks an
// export, is passed over.
#pragma once
#include <string>

#include "win32/base.h"
#include "win32/copy_file_events.h"

namespace platform {

// Adds the module to the driver's copy-file modules; the Windows error code.
PLATFORM_API DWORD RegisterCopyFileModule(const std::u16string& driver, const std::u16string& module,
                                          const std::u16string& environment = u"Windows x64");

}  // namespace platform
