// The system root: the folder that holds the machine state of the stand-in
// platform (registry and spooler store, Windows folders, driver directory).
#pragma once
#include <string>
#include "win32/base.h"

namespace platform {

// Folder named by TOV_SYSTEM_ROOT, read on every call so a test may switch
// roots. Empty when the variable is unset.
PLATFORM_API std::string SystemRoot();

// The build's output folder, searched for modules after the driver directory.
PLATFORM_API std::string BuildOutputDir();

}  // namespace platform
