// Installing the driver's administrator-configuration export template
// ("*.exp" beside "TOVSIB02.DLL" among the driver's files) as the queue's
// configuration file under "<common application data>\Morvane-Tessaly\JX
// Print Settings", named in the queue's "ConfigFile" value.
#pragma once
#include "win32/base.h"

extern const char16_t kDMCExportFolderSddl[];
extern const char16_t kDMCExportFileSddl[];

// True when the copy is in place, "ConfigFile" names it and "DMCExportOnly"
// was written.
bool InstallDMCExportFile(const char16_t* printerName);
