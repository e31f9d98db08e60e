// Machine-level operations on the registry of the system root that no
// Windows call covers: the boot of the root (volatile keys vanish), and the
// text export/import the host uses.
#pragma once
#include <string>

#include "win32/registry.h"

namespace platform {

// Starts a new boot of the current system root: every volatile key (and all
// below it) is removed, in one transaction.
PLATFORM_API void RebootSystemRoot();
// How many times the current root has been booted (0 for a fresh root).
PLATFORM_API uint64_t SystemRootBootCount();

// Splits a key path such as "HKLM\Software\X" or "HKEY_LOCAL_MACHINE\Software\X"
// into its predefined root and the path below it. False when the root is unknown.
PLATFORM_API bool ParseRegistryPath(const std::u16string& text, HKEY* root, std::u16string* subkey);

// Writes the key (and everything below it) as registry-editor text ("[KEY]"
// sections, "name"=value lines; REG_SZ as quoted text, REG_DWORD as dword:,
// other types as hex(N):), UTF-8. Returns a Win32 error code.
PLATFORM_API LSTATUS ExportRegistryKey(HKEY root, const std::u16string& subkey, std::string* text);
// Applies text in the export format ("[-KEY]" deletes a tree, "name"=- a value),
// all in one transaction: on any error nothing is changed. Returns a Win32 error
// code; ERROR_INVALID_DATA for text that does not parse.
PLATFORM_API LSTATUS ImportRegistryText(const std::string& text);

}  // namespace platform
