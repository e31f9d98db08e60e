// A driver's copy-file module: the spooler calls it when the driver's files
// are copied for a connection, on the client (and on the server with the
// server flag).
#pragma once
#include "win32/base.h"

#define COPYFILE_EVENT_SET_PRINTER_DATAEX 1
#define COPYFILE_EVENT_DELETE_PRINTER 2
#define COPYFILE_EVENT_ADD_PRINTER_CONNECTION 3
#define COPYFILE_EVENT_DELETE_PRINTER_CONNECTION 4
#define COPYFILE_EVENT_FILES_CHANGED 5
#define COPYFILE_FLAG_CLIENT_SPOOLER 0x00000001
#define COPYFILE_FLAG_SERVER_SPOOLER 0x00000002

typedef DWORD(WINAPI* PFN_GenerateCopyFilePaths)(LPCWSTR pszPrinterName, LPCWSTR pszDirectory, LPBYTE pSplClientInfo,
                                                 DWORD dwLevel, LPWSTR pszSourceDir, LPDWORD pcchSourceDirSize,
                                                 LPWSTR pszTargetDir, LPDWORD pcchTargetDirSize, DWORD dwFlags);
typedef BOOL(WINAPI* PFN_SpoolerCopyFileEvent)(LPWSTR pszPrinterName, LPWSTR pszKey, DWORD dwCopyFileEvent);
