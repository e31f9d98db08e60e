// Queue-level work of the UI plug-in outside any one sheet: the small tests
// and texts of the printer initialisation, the device-capability answers and
// the colour profile, the capability lists and the PostScript settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "win32/base.h"

// Printer data "InstallationComplete" can be read and is 0.
bool IsInstallationComplete(HANDLE printer);
// False exactly when HKLM "SOFTWARE\Morvane-Tessaly\JXProfiler" holds a
// non-zero DWORD "LegacyInit".
bool IsLegacyInitOff();

// The lower-cased base name of the queue's driver INI, cut before ".ini";
// false when the INI path holds no ".ini".
bool GetIniBaseName(HANDLE printer, std::u16string& name);
// The same rule over a path.
bool IniBaseNameOfPath(const std::u16string& path, std::u16string& name);
// The name of the configuration-changed event for an OS kind.
std::u16string ConfigurationEventName(const std::u16string& iniBaseName, int osKind);

// The serial number inside a device status text: after the first "SN:" up
// to the first ";", at most 519 characters; empty when there is none.
std::u16string SerialNumberFromStatus(const std::u16string& status);

// A restricted user's tree may be removed only for an identifier of the
// form the driver itself writes.
bool IsDeletableRestrictedUserTree(const std::u16string& identifier);

// The calling process is one of the spooler's host processes: the last
// component of its module file name (split at "\" and ",") is "spoolsv.exe"
// or "PrintIsolationHost.exe".
bool IsSpoolerImageName(const char16_t* moduleFileName);
bool IsInSpoolerImage();

// The profile name a helper-XML keyword stands for: "_0" " ", "_1" ".",
// "_2" "-", "_3" "(", "_4" ")", "_5" "+", "__" "_"; an underscore before any
// other character ends the name. At most 254 characters.
std::u16string DecodeProfileKeyword(const std::u16string& keyword);
// The profile a colour space names when the helper XML has none: "ADOBERGB"
// and the sRGB family; empty for any other.
std::u16string DefaultProfileForColorSpace(const std::u16string& colorSpace);

// "%s|%s;" of every keyword and its name, skipping "CUSTOMSIZE" when asked;
// the text grows with the strings, so no pair is ever cut.
std::u16string BuildCapabilityList(const std::vector<std::u16string>& keywords,
                                   const std::vector<std::u16string>& names, bool skipCustomSize);

// The PostScript custom page text of a form in thousandths of a millimetre:
// width and height in points, rounded up, "%d %d 12 12 ShortEdge".
std::u16string CustomPageSizeText(int32_t width, int32_t height);

// 0 (leave the level alone), 2 or 3.
int GetPostScriptLanguageLevel(IJXCoreUIHelper* helper);
// The level as the device's "%OutputPSLevel" option; true when set.
bool SetPostScriptLanguageLevel(IJXCoreUIHelper* helper, int level);
// The language level a "PDL-PostScript" text reports: 3 when the character
// after the first blanks-separated word is "3", else 0.
int PostScriptLevelFromPdlText(const std::u16string& text);

// Self-test dump names under HKCU "SOFTWARE\Morvane-Tessaly\JXSelfTestMode".
bool IsSelfTestMode();
void WriteSelfTestNames(const char16_t* featureDumpName, const char16_t* gpdDumpName, const char16_t* logFileName,
                        int sheetKind);
// REG_SZ with its terminating null.
bool WriteRegistryString(HKEY key, const char16_t* valueName, const char16_t* text);

// The media, media-size and tray tables exist for the queue (written when
// "JXMediaSizeCount" is missing).
void EnsureMediaTables(HANDLE printer, const char16_t* printerName);

// Product versions of the replaced UI plug-in (a dependent file of the
// upgrade record holding "tovui") and of the queue's own (Component_F_A,
// default "TOVUI.DLL"); true when the old one was read.
bool GetUIModuleVersions(const BYTE* upgradeInfo, HANDLE printer, std::u16string& oldVersion,
                         std::u16string& newVersion);

// The "MediaType" option keyword of the entry the standard media-type item
// (DMPUB 12) shows, at most 255 characters; empty without such an item.
std::u16string SelectedMediaTypeKeyword(IJXCoreUIHelper* helper);
