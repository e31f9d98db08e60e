// What the copy-file module does on a point-and-print client when the
// driver's files arrive: prepares the client's bidirectional components and
// records which dependent file is the event-mapping file. Nothing here
// reports a failure: each step that cannot be done is skipped.
#pragma once
#include <string>
#include <vector>

#include "win32/base.h"

namespace pnp {

// The bidi COM server modules the client registers, in the order they run.
extern const char16_t* const kRegistrationModules[5];

// How long one registration process may take before the next one starts.
inline constexpr DWORD kRegistrationWaitMs = 60000;

// The command line that registers one module silently: the system folder's
// regsvr32 by its full path (quoted), "/s" and the module.
std::u16string RegistrationCommandLine(const char16_t* module);

// Runs the five registrations one after the other, each waited for.
void RegisterBidiServerModules();

// Calls the package's bidi component installer (the driver INI's
// "Component_F_H", else "tovsib41.dll", in the driver folder's version
// folder) with 5 and the printer's name in the ANSI code page.
void RunBidiComponentInstaller(HANDLE printer, const char16_t* printerName);

// Writes the bare file name of the driver's first dependent file whose name
// holds ".DEM" as "DEMFileName" of the driver's key.
void RecordEventMappingFileName(HANDLE printer);

// The whole client step; acts only for exactly the client flag. Always 0.
DWORD GenerateCopyFilePaths(const char16_t* printerName, DWORD flags);

}  // namespace pnp
