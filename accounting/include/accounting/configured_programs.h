// What a job's record can name besides uploads: an accounting, delivery or
// completion module (a module file and an export), a completion program and
// a completion URL. A module or program is taken only from the system folder
// (a bare file name) or an absolute path, never from the search path, and
// only after its signature checked out against the machine's trusted
// publishers; the per-user switch that turned the check off is not read (an
// administrator's machine setting may, for test machines).
#pragma once
#include <cstdint>
#include <string>

#include "accounting/job_record.h"

namespace accounting {

// HKLM "Software\Morvane-Tessaly\JX Print Settings\ZORProperties",
// "JXDoNotVerifySignature" (DWORD, not 0: modules load without the check).
bool SignatureCheckOff();

// The file a configured module or program names: the system folder's file
// of that name, or the configured path when it is absolute; empty when
// neither exists.
std::u16string ResolveModuleFile(const std::u16string& configured);
// True when the file may be loaded or started (the check passed, or the
// machine setting turns it off). `why` says why not.
bool VerifyModuleSignature(const std::u16string& configured, std::string* why = nullptr);

struct ModuleCall {
  bool called = false;
  int32_t result = 0;
  std::string reason;  // why nothing was called
};
// The accounting module's export gets the job record (UTF-8) built from the
// fields.
ModuleCall CallAccountingModule(const std::u16string& module, const std::u16string& exportName,
                                const JobRecordFields& fields);
// Export(user id, server printer name, document name, job file, job id).
ModuleCall CallDeliveryModule(const std::u16string& module, const std::u16string& exportName,
                              const std::u16string& doc, const std::u16string& user, const std::u16string& file,
                              const std::u16string& server, DWORD jobId);
// Export(document name, user id, job file, server printer name, job id).
ModuleCall CallCompletionModule(const std::u16string& module, const std::u16string& exportName,
                                const std::u16string& doc, const std::u16string& user, const std::u16string& file,
                                const std::u16string& server, DWORD jobId);

// The completion program's options: /docName"..." /userID"..." /outFilePath"..."
// /printerName"..." /jobID"..." (ANSI), each value quoted so that the
// command-line rules give it back whole.
std::string CompletionParameters(const std::u16string& doc, const std::u16string& user, const std::u16string& file,
                                 const std::u16string& server, DWORD jobId);
// Starts the program (checked like a module) with those options; the reason
// when it was not started.
bool StartCompletionProgram(const std::u16string& program, const std::u16string& doc, const std::u16string& user,
                            const std::u16string& file, const std::u16string& server, DWORD jobId,
                            std::string* why = nullptr);
// Opens an http or https URL (expanded as an upload URL is) in the browser
// registered for http, or through the shell.
bool OpenCompletionUrl(const std::u16string& url, std::string* why = nullptr);

}  // namespace accounting
