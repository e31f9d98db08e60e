// The entry points the core driver calls for the private area of the DEVMODE:
// its identity and size, a default area, and the conversion and merge of an
// incoming area into an outgoing one.
#pragma once

#include <string>

#include "settings/devmode/devmode_merge.h"
#include "win32/base.h"
#include "win32/unidrv.h"

// Identity of the private area.
constexpr DWORD kJXOemSignature = 0x4A585549;
constexpr DWORD kJXOemInterfaceVersion = 0x10000;
constexpr DWORD kJXOemVersion = 0x10030;
// Smallest parameter record the entry points accept.
constexpr DWORD kJXOemDmParamMinSize = 36;

// Answers OEMGI_GETSIGNATURE, OEMGI_GETINTERFACEVERSION and OEMGI_GETVERSION
// with a 32-bit value. A missing `needed` sets ERROR_INVALID_DATA; otherwise
// *needed is 4 and a shorter buffer or another mode gives FALSE.
BOOL GetOemInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

// OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT and OEMDM_MERGE. With `passThrough`
// convert and merge only copy the incoming area. An invalid record, or a block
// that does not pack, gives FALSE and leaves pOEMDMOut untouched.
BOOL HandleOemDevMode(DWORD mode, OEMDMPARAM* param, BOOL passThrough, JXDevModeSettings* settings = nullptr);

// The job-storage part of a job set-up request.
struct JXJobStorageRequest {
  BOOL autoNumbering = FALSE;
  DWORD jobNumber = 0;
  BOOL showPrompt = FALSE;
  DWORD customName = 0;
  DWORD userFixed = 0;
  std::u16string userName;  // at most 16 characters
  std::u16string jobName;   // at most 16 characters
  BOOL nameConflict = FALSE;
  DWORD conflictChoice = 0;
};

// Takes the job-storage choices of `block` (22700 bytes) into `request` and
// advances the per-user job counter (1 to 99). TRUE once a request is given.
BOOL FillJobStorageRequest(HANDLE printer, BYTE* block, JXJobStorageRequest* request);

// Refreshes who prints from where in a converted or merged `block` (the
// user names, the remote-connection flag, combined media, the resolution a
// large page allows). Failures of the printer data reads skip their step.
void CompleteMergedPrivateDevMode(DWORD mode, const OEMDMPARAM* param, BYTE* block,
                                  JXDevModeSettings* settings = nullptr);
