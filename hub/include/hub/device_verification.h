// The checks a chosen destination passes before a job goes to it: the
// discovery service that found it confirms it, the device configurators
// identify the model and its page-description languages, the driver's
// languages are compared with the device's, and the vendor is checked.
#pragma once
#include <memory>
#include <string>

#include "hub/print_path.h"
#include "win32/base.h"
#include "win32/user.h"

class QuessaPrintingExtension;

namespace QPrint {

// Validation statuses the hub itself gives or reacts to.
inline constexpr DWORD kValidationOk = 0;
inline constexpr DWORD kValidationNoService = 10;
inline constexpr DWORD kValidationNeedsShareLogon = 14;

// Results of VerifyPdl.
inline constexpr int kPdlNotPossible = 0;
inline constexpr int kPdlPass = 1;
inline constexpr int kPdlRefused = 2;

// Status strings of the resource module used in the messages.
inline constexpr UINT kVerifyCaptionString = 1;
inline constexpr UINT kDeviceNotIdentifiedString = 125;
inline constexpr UINT kPdlMismatchRefusedString = 126;
inline constexpr UINT kPdlMismatchQuestionString = 127;

// The full UTC time of the last identification, seconds since 1970, kept
// beside "LastConfigTime": that value holds only a day of the month and an
// hour, so on its own it would let a result of another month count as fresh.
inline constexpr const char16_t* kLastConfigUtcAttribute = u"LastConfigUtc";

// Shows the share logon for a destination that needs one; IDOK when a
// connection was made. The share connection dialog installs itself here;
// without it a share that needs a logon stays unvalidated.
using ShareLogonPrompt = INT_PTR (*)(HWND owner, const std::u16string& address, QuessaPrintingExtension* extension);
void SetShareLogonPrompt(ShareLogonPrompt prompt);

// The status of the destination's discovery service: 0 valid, 10 when its
// service is missing or inactive, else the service's own status.
DWORD ValidateWithDiscoveryService(HWND owner, PrintPath* path);

// Validation with the share loop (status 14, interactive: the logon, and
// again while it connects). True when the status ends as 0.
bool ValidateDestination(PrintPath* path, HWND owner, DWORD* status, const char16_t* printerName, bool interactive);

// Identification with reuse of a result younger than six hours of the same
// UTC day (not while document or device properties run, not while Ctrl or
// Alt is held), then the vendor check. The thread's last error is the last
// configurator's answer.
bool IdentifyDestinationDevice(PrintPath* path, const char16_t* printerName);

// 1 pass, 2 refused, 0 not possible (the queue cannot be opened or its
// driver lists no languages).
int VerifyPdl(PrintPath* path, HWND owner, const char16_t* printerName, bool interactive);

// The one destination a discovery service of capability 0x10 makes of the
// text (the first that gives exactly one), or null.
std::unique_ptr<PrintPath> ResolvePrintPathFromText(HWND owner, const std::u16string& text,
                                                    const std::u16string& printerName);

// The destination of the profile's history (the current one without a
// name) whose display text is `destination`, detached from the history.
std::unique_ptr<PrintPath> TakePrintPathFromHistory(const std::u16string& destination,
                                                    const std::u16string& profile);

}  // namespace QPrint
