// Facts about a queue published for the driver package's other software (a
// placeholder serial number, the driver name and version, the imaging
// toolbox settings shared between print server and client) and the product
// help program an administrator registers.
#pragma once
#include <string>
#include <vector>

#include "foundation/command_line.h"
#include "win32/base.h"

inline constexpr const char16_t kPrintingSystemConfigKey[] = u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\";
inline constexpr const char16_t kToolboxKey[] = u"SOFTWARE\\Morvane-Tessaly\\DigitalImaging\\KRVToolBox\\";

// Options of a GPD feature as the feature list gives them: keywords and
// display names, index for index.
struct FeatureOptions {
  std::vector<std::u16string> keywords;
  std::vector<std::u16string> displayNames;
};

// For a USB or parallel port, an empty job "SerialNumberJob" and, when the
// JXDriverData options list "SerialNumber", printer data "SerialNumber" =
// "<unavailable>"; with "DriverData", RegisterDriverNameAndVersion.
void UpdateSerialNumberData(HANDLE printer, const std::vector<std::u16string>& driverDataKeywords);

// HKLM <config>\<printer name>: "DriverName" and "DriverVersion" (the file
// version of the driver INI's Component_R_B among the dependent files).
void RegisterDriverNameAndVersion(HANDLE printer);

// Server (writable local queue): registry -> printer data. Client (not
// local): printer data -> registry, but only a plain file name for
// "DefaultIniFile" and an absolute local path for "ToolboxPath"; values of
// any other form from a server are not copied. 1 when "ToolboxPath" was copied.
int RegisterToolboxSettings(HANDLE printer);

// "SOFTWARE\Morvane-Tessaly\" + the parts of the "RegPath" option's display
// name, each followed by "\", + the printer name (at most 254 characters).
int GetPrintingHelpRegistryPath(HANDLE printer, const FeatureOptions& displayPrintingHelp, std::u16string& path);

// Help kinds: 9 document properties ("DocUIHelp"), 7 paper and quality
// ("PaperQualityHelp"); other kinds are never available.
bool IsProductHelpAvailable(HANDLE printer, const FeatureOptions& displayPrintingHelp, int kind);

// Starts programs for the product help. The default one calls CreateProcessW
// with the application path and a command line quoted from the arguments.
class IProductHelpLauncher {
 public:
  virtual ~IProductHelpLauncher() = default;
  virtual bool Launch(const std::u16string& application, const std::vector<std::u16string>& arguments) = 0;
};
IProductHelpLauncher& ProcessProductHelpLauncher();

// The registered "ProductHelp" command line with the kind's option display
// name appended to it, split into the program and its arguments. The program
// must be an absolute local path ("X:\...", no "..") that exists; a program
// path with blanks must be quoted. A command line holding "%s" is not started.
// True when the launcher was asked.
bool LaunchProductHelp(HANDLE printer, const FeatureOptions& displayPrintingHelp, int kind,
                       IProductHelpLauncher& launcher = ProcessProductHelpLauncher());
