// What the generic driver's two halves (the UI core and the render core)
// read of a queue's driver: the description file, the driver's INI among its
// dependent files and the plug-in modules the INI names, and the plug-in
// object made through the module's class factory.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/gpd.h"
#include "win32/base.h"
#include "win32/com.h"

namespace platform {

struct UnidrvDriverFiles {
  std::u16string dataFile;             // the description file as the driver lists it (Windows path)
  std::filesystem::path gpd;           // where it is on this machine
  std::u16string ini;                  // the driver's INI (Windows path), empty when it has none
  std::u16string configFile;           // the configuration module (Windows path)
};

// The files of the printer's driver (DRIVER_INFO_3W). False when the
// driver cannot be read.
PLATFORM_API bool ReadUnidrvDriverFiles(HANDLE printer, UnidrvDriverFiles* files);

// Leaves in the event log (source "Print") that the printer cannot be
// opened because its description file cannot be read, with the reader's
// reason (file and line): strings are the message, the printer, the reason.
PLATFORM_API void ReportUnreadableDescription(const std::u16string& printer, const std::string& reason);

// The module that the INI's [OEMFiles] names under `key` (OEMDriverFile1 for
// the render plug-in, OEMConfigFile1 for the UI plug-in); empty when none.
PLATFORM_API std::u16string UnidrvPluginModule(const std::u16string& ini, const char16_t* key);

// Makes the plug-in object of `clsid` through the module's DllGetClassObject,
// asking for the interfaces in the order given (the newest first). *got is
// the interface the object answered. An HRESULT.
PLATFORM_API HRESULT CreateUnidrvPluginObject(HMODULE module, REFCLSID clsid, std::initializer_list<const IID*> iids,
                                              void** object, const IID** got);

// The printer's own options (installable and sticky features) of a queue:
// the description file's defaults of those features, overlaid with what the
// queue's printer data keeps. False when the description file cannot be read.
PLATFORM_API bool IsPrinterFeature(const GpdFeature& feature);
PLATFORM_API GpdSelections ReadPrinterSelections(HANDLE printer, const GpdFile& gpd);
// Stores the printer features among the selections; the Windows error code.
PLATFORM_API DWORD WritePrinterSelections(HANDLE printer, const GpdFile& gpd, const GpdSelections& selections);

}  // namespace platform
