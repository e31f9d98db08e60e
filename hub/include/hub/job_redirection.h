// A job whose destination needs another port is paused at its start; a
// process of its own (rundll32 with the hub's ResumePrintJob entry) waits
// until the queue's earlier jobs have left, switches the queue and resumes
// the job, or deletes it when the destination is refused.
#pragma once
#include <optional>
#include <string>

#include "win32/base.h"
#include "win32/user.h"

class QuessaPrintingExtension;

namespace hub::binding {

// A value written for a Windows command line: in double quotes, a quote
// inside as \" and the backslashes before a quote (or the closing one)
// doubled, so that the Windows rules read it back whole.
std::u16string QuoteCommandLineValue(const std::u16string& value);

// The quoted value of the argument that begins with `key` ("/printer=") in
// a command line, read back by the Windows rules (a key is matched only at
// the start of an argument); none when the key is missing or the value is
// not quoted or has no closing quote.
std::optional<std::u16string> ReadQuotedValue(const std::u16string& line, const std::u16string& key);

// The decimal number of the argument that begins with `key`; none when the
// key is missing.
std::optional<long> ReadNumberValue(const std::u16string& line, const std::u16string& key);

struct ResumeRequest {
  DWORD pausedJobId = 0;
  DWORD previousJobId = DWORD(-1);
  std::u16string printer, destination, profile;
};

// "rundll32.exe" of the system folder, the module path quoted, then the
// entry and its five keys.
std::u16string ResumeCommandLine(const std::u16string& modulePath, const ResumeRequest& request);
// All five keys, or none (the line changes nothing).
std::optional<ResumeRequest> ParseResumeCommandLine(const std::u16string& line);

// The resume process's line for the paused job: the queue, the extension's
// current address and profile. None when the launch policy refuses the
// launch or the queue cannot be read.
std::optional<std::u16string> ResumeLaunchLine(QuessaPrintingExtension& extension, HANDLE printer,
                                               DWORD pausedJobId, DWORD previousJobId);
// Starts the resume process for the paused job. True when the process was
// started.
bool LaunchResumePrintJob(QuessaPrintingExtension& extension, HANDLE printer, DWORD pausedJobId,
                          DWORD previousJobId);

// The longest wait for the earlier jobs: HKLM "Software\Morvane-Tessaly\JX
// Print Settings" DWORD "ResumeWaitMinutes" (60 unless set).
inline constexpr const char16_t* kResumeWaitMinutesValue = u"ResumeWaitMinutes";
inline constexpr DWORD kDefaultResumeWaitMinutes = 60;
inline constexpr DWORD kResumePollMs = 3539;

// The body of the ResumePrintJob entry.
void ResumePrintJob(HWND window, const std::u16string& commandLine);

// 1 resumed, 2 deleted or refused.
int ResumeRedirectedJob(QuessaPrintingExtension& extension, HWND owner, const std::u16string& printerName,
                        const std::u16string& destination, const std::u16string& profile, DWORD jobId);

// The make-permanent process: "rundll32.exe" of the system folder, the
// module path quoted, ",MakePermanent  /printer=" and the queue quoted.
std::u16string MakePermanentCommandLine(const std::u16string& modulePath, const std::u16string& printerName);
bool LaunchMakePermanent(QuessaPrintingExtension& extension, HANDLE printer);
// The MakePermanent entry: the make-permanent flow for the queue the line
// names (a line without one changes nothing).
void MakePermanent(HWND window, const std::u16string& commandLine);
// The static update's process: "rundll32.exe" of the system folder, the
// module path quoted, ",UpdateStaticModePrinter " and the queue quoted.
std::u16string StaticModeUpdateCommandLine(const std::u16string& modulePath, const std::u16string& printerName);
// When a static queue's printer properties close, its binding is due again
// when QuesUpdateNow is set, the queue is not being installed and the
// make-permanent flow does not protect it: the queue's name then (none when
// not due).
std::optional<std::u16string> StaticModeUpdateDue(HANDLE printer, const std::u16string& printerName);
// Starts the static update's process for a queue that is due (the launch
// policy must allow it). True when it was started.
bool LaunchStaticModeUpdate(HANDLE printer, const std::u16string& printerName);
// The UpdateStaticModePrinter entry: a static queue (the name in the line's
// first quotes, read back by the rules the launch quoted it with) bound to
// its device again, then ("/q" absent) its properties opened. Always 1.
int UpdateStaticModePrinter(HWND window, HINSTANCE instance, const std::u16string& commandLine, int show);

}  // namespace hub::binding
