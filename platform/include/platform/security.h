// What the security stand-in recorded: the access list last set on a file.
#pragma once
#include <string>
#include <string_view>

#include "win32/base.h"

namespace platform {

// The DACL (SDDL text) SetNamedSecurityInfoW last set on the file or folder;
// empty when none was set.
PLATFORM_API std::u16string RecordedFileDacl(std::u16string_view windowsPath);

// The file mode an SDDL access list gives a file (folder: directory), or -1
// when the text is no access list this platform reads.
PLATFORM_API int FileModeOfDacl(std::u16string_view sddl, bool directory);

}  // namespace platform
