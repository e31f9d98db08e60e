// The Setup API's cabinet reader: each file of a cabinet is offered to a
// callback, which names a target for the files it wants.
#pragma once
#include "win32/base.h"

#define SPFILENOTIFY_CABINETINFO 0x00000010
#define SPFILENOTIFY_FILEINCABINET 0x00000011
#define SPFILENOTIFY_NEEDNEWCABINET 0x00000012
#define SPFILENOTIFY_FILEEXTRACTED 0x00000013

#define FILEOP_ABORT 0
#define FILEOP_DOIT 1
#define FILEOP_SKIP 2

typedef struct _FILE_IN_CABINET_INFO_W {
  PCWSTR NameInCabinet;
  DWORD FileSize;
  DWORD Win32Error;
  WORD DosDate;
  WORD DosTime;
  WORD DosAttribs;
  WCHAR FullTargetName[MAX_PATH];
} FILE_IN_CABINET_INFO_W, *PFILE_IN_CABINET_INFO_W;

typedef struct _FILEPATHS_W {
  PCWSTR Target;
  PCWSTR Source;
  UINT Win32Error;
  DWORD Flags;
} FILEPATHS_W, *PFILEPATHS_W;

typedef UINT(CALLBACK* PSP_FILE_CALLBACK_W)(PVOID Context, UINT Notification, UINT_PTR Param1, UINT_PTR Param2);

// Offers each file of the cabinet (SPFILENOTIFY_FILEINCABINET, Param1 the
// file's FILE_IN_CABINET_INFO_W, Param2 the cabinet's path); FILEOP_DOIT
// with FullTargetName set extracts it (a target outside the system root is
// refused), completely or not at all, and reports SPFILENOTIFY_FILEEXTRACTED
// (Param1 the FILEPATHS_W with the outcome); a non-zero answer to it, or
// FILEOP_ABORT, ends the walk with that error. FALSE with the last error
// when the cabinet cannot be read (ERROR_INVALID_DATA for a damaged one).
WINBASEAPI BOOL WINAPI SetupIterateCabinetW(PCWSTR CabinetFile, DWORD Reserved, PSP_FILE_CALLBACK_W MsgHandler,
                                            PVOID Context);
