// Markers that other components of the driver package leave in the current
// user's registry while they work on a job or a process, and small queue
// switches the UI consults before it acts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/core_ui_helper.h"
#include "win32/base.h"
#include "win32/devmode.h"
#include "win32/unidrv_ui.h"

// The 16-byte job identifier of the tagged job record of an expanded private
// block; the whole block is searched. With kAnyJobRequest any identifier is
// accepted, any other request must equal the record's.
extern const GUID kAnyJobRequest;
bool FindJobGuidRecord(const BYTE* block, size_t size, const GUID& request, GUID* out);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::u16string BracedGuidText(const GUID& guid);
// The braced job identifier of the block when it has one that is not all
// zero, else the current process id in decimal.
std::u16string ProcessMarkerId(const BYTE* block, size_t size);
// HKEY_CURRENT_USER "Software\Morvane-Tessaly\JXProcID<id>".
std::u16string ProcessMarkerKey(const BYTE* block, size_t size);

bool IsVelmarProcessing(const BYTE* block, size_t size);
bool IsConvertDevModeProcessing(const BYTE* block, size_t size);
bool IsConvertDevModeProcessingForProcess();

bool WriteRestrictedUserValue(const char16_t* subKey, const char16_t* valueName, const BYTE* data, DWORD size);
// The binary per-user value of the queue, created as the single byte 01 when
// missing; data is a new[] block.
bool ReadUserPrinterBinary(HANDLE printer, const char16_t* valueName, BYTE** data, DWORD* size);
bool GetPdlType(HANDLE printer, IJXCoreUIHelper* core, DWORD* type);
// The language the queue's driver description names (its JXPDLType
// keyword), in the codes of GetPdlType: what a new queue has before its
// printer data is written.
bool GetDescriptionPdlType(HANDLE printer, DWORD* type);
bool IsBorderlessForm(const char16_t* formName);
bool GetPrintProcessorEmfCaps(HANDLE printer, BYTE out[16]);
bool PrintProcessorSupportsReverseOrder(HANDLE printer);
// 5 without a helper; 1 when the helper belongs to a property sheet and the
// description file's "JXXPS" feature has a current option; else 0.
int HasXpsFeature(IJXCoreUIHelper* core);
// True when the core driver's "JXXPS" option for that devmode reads "True".
bool IsXpsEnabledInDevMode(IPrintCoreHelper* core, const DEVMODEW* devmode);
// False for the countries that use Letter paper (and when the country cannot
// be read), true otherwise.
bool IsA4PaperLocale();
// The country-code rule of IsA4PaperLocale.
bool IsA4PaperCountry(const char16_t* countryCode);

// The job-storage fields of an expanded private block (22700 bytes).
bool IsJobStorageActive(const BYTE* block, size_t size);
