// Localized help files: the driver's help files travel inside a cabinet that
// is one of its dependent files, one file per UI language, and are unpacked on
// demand into the temporary directory (with an English fallback and a
// freshness test against the cabinet). Also the name of the older WinHelp file.
#pragma once
#include <string>
#include <vector>

#include "win32/base.h"

// Two-letter help language code of a LANGID ("EN" for languages not listed).
std::u16string HelpLanguageCode(LANGID language);

// first "_" placeholder "_" last -> first + code + last (a fourth or later part
// is ignored); a template without "_" is returned unchanged. A new[] string
// (delete[] it), null for a null template.
char16_t* BuildLocalizedFileName(const char16_t* fileTemplate, LANGID language);

// Unpacks the localized file named by `fileTemplate` from the driver's
// dependent cabinet `cabinetName` into the temporary directory and puts its
// path into `outPath` (260 characters). A file already there is used when it
// is not older than the cabinet, else it is unpacked again. Without a file for
// the UI language the English one is tried. 1 when a file is ready, else 0.
// A name that could leave the temporary directory (a path separator, ":" or
// "..") is refused; only the wanted entry is unpacked, completely or not at
// all.
int ExtractHelpFileFromCabinet(HANDLE printer, const char16_t* cabinetName, const char16_t* fileTemplate,
                               char16_t* outPath);

// The WinHelp file in the temporary directory: module name (driver INI
// [ComponentFiles] Component_R_D, default "TOVSIB01.DLL") characters 1-3 +
// the UI language's code + characters 6-8 + ".HLP". 1 with a new[] path in
// `out`, else 0 (also when the module is not among the driver's files).
int GetLegacyHelpFilePath(HANDLE printer, char16_t** out);

struct FeatureOptions;
class IProductHelpLauncher;

// Unpacks the resource data file of the property sheets: with the display
// names of the JXDocPropResourceData / JXPrnPropResourceData options (1: the
// cabinet, 2: the help file template, 3: a second template), once the queue's
// "InstallationComplete" printer data exists. `which` 2 unpacks the first
// file, 3 the second. True when the file is ready.
bool ExtractResourceDataFile(HANDLE printer, const std::vector<std::u16string>& displayNames, int which = 2);

// The document-properties product help of a property sheet: nothing unless
// the sheet is bound (`boundToSheet`); otherwise as LaunchProductHelp of the
// "DocUIHelp" option of JXDisplayPrintingHelp.
bool DisplayPrintingHelp(HANDLE printer, bool boundToSheet, const FeatureOptions& displayPrintingHelp,
                         IProductHelpLauncher& launcher);
