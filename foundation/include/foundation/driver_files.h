// The driver's own files among its dependent files, the localized compiled
// help and its topics.
#pragma once
#include <string>

#include "win32/base.h"

// A bare file name that stays inside the folder it is put into: not empty,
// not ".", no "..", no folder or drive separator ("\", "/", ":") and no
// control character.
bool IsPlainFileName(const std::u16string& name);

// The driver's own file of this name: the full path of the dependent file
// whose file name is `name` (letter case ignored), or empty when `name` is
// not a bare file name or names no file of the driver. Every module the
// package loads by a name from its INI or its own tables is found this way,
// so no name can reach a file outside what the driver installed.
std::u16string DriverModulePath(HANDLE printer, const std::u16string& name);
// LoadLibraryW of DriverModulePath; null (ERROR_MOD_NOT_FOUND) without one.
HMODULE LoadDriverModule(HANDLE printer, const std::u16string& name);
// The package's fixed modules where no queue is at hand: the file of this
// bare name in the spooler's driver folder of version 3, or empty when
// `name` is not a bare file name or the path would not fit MAX_PATH.
std::u16string DriverFolderFilePath(const std::u16string& name);
// LoadLibraryW of DriverFolderFilePath; null (ERROR_MOD_NOT_FOUND) without one.
HMODULE LoadDriverFolderModule(const std::u16string& name);

// The full path (new[], the caller frees it) of the dependent file whose name
// matches; without a name, the driver directory (no trailing "\").
bool GetDriverFilePath(HANDLE printer, char16_t** out, const char16_t* name);
// A dependent file of the driver contains the fragment (letter case ignored).
bool IsDependentFile(HANDLE printer, const char16_t* fragment);
// The file version "a.b.c.d" (most significant part first) into a narrow
// text of 255 characters (may be null); the flag is set when the file has a
// version resource. 1 on success.
int GetFileVersionText(const char16_t* path, char* out, int* hasVersion);
// The same with the product version into a wide text of 255 characters.
int GetProductVersionText(const char16_t* path, char16_t* out, int* hasVersion);
// Two-letter help language code of a LANGID ("EN" for languages not listed).
void GetHelpLanguageCode(LANGID language, char16_t out[4]);
// The long path (new[]) of the localized compiled help in the temporary
// folder, as "<file>.CHM::/tovsib40.txt"; 1 when built.
int GetHelpFilePath(HANDLE printer, char16_t** out);
// Shows topic "<n>.html" of the help file of the path.
int ShowContextHelp(HWND window, int topic, const char16_t* helpPath);
