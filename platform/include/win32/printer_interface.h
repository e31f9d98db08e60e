// The printer interface of a driver's configuration module: the exports the
// spooler, GDI and winspool call in the module that DRIVER_INFO_3's
// pConfigFile names, and the records they pass. The records stay inside the
// process (they are never stored or sent as bytes).
#pragma once
#include "win32/base.h"
#include "win32/compstui.h"
#include "win32/devmode.h"
#include "win32/spooler.h"

// ---- DrvDriverEvent ----
#ifndef DRIVER_EVENT_INITIALIZE
#define DRIVER_EVENT_INITIALIZE 0x00000001
#define DRIVER_EVENT_DELETE 0x00000002
#endif

// DrvPrinterEvent's events, DrvUpgradePrinter's and DevQueryPrintEx's
// records come with the spooler's header.

// ---- DrvQueryColorProfile ----
#define QCP_DEVICEPROFILE 0x0000
#define QCP_SOURCEPROFILE 0x0001
#define QCP_PROFILEMEMORY 0x00000001
#define QCP_PROFILEDISK 0x00000002

// ---- The exports, as their callers reach them ----
typedef BOOL(WINAPI* PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO pDQPInfo);
typedef BOOL(WINAPI* PFN_DrvConvertDevMode)(LPWSTR pPrinterName, PDEVMODEW pdmIn, PDEVMODEW pdmOut, PLONG pcbNeeded,
                                           DWORD fMode);
typedef DWORD(WINAPI* PFN_DrvDeviceCapabilities)(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput,
                                                 PDEVMODEW pDevMode);
typedef int(WINAPI* PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut);
typedef BOOL(WINAPI* PFN_DrvDriverEvent)(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam);
typedef BOOL(WINAPI* PFN_DrvPrinterEvent)(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
typedef BOOL(WINAPI* PFN_DrvQueryColorProfile)(HANDLE hPrinter, PDEVMODEW pdmSrc, ULONG ulQueryMode, VOID* pvProfileData,
                                               ULONG* pcbProfileData, ULONG* pflProfileData);
typedef DWORD(WINAPI* PFN_DrvSplDeviceCaps)(HANDLE hPrinter, PWSTR pszDeviceName, WORD Capability, PVOID pOutput,
                                            DWORD cchBufSize, PDEVMODEW pDevmode);
typedef BOOL(WINAPI* PFN_DrvUpgradePrinter)(DWORD dwLevel, LPBYTE pDriverUpgradeInfo);
// The filter pipeline's property bag (an interface pointer, passed through).
typedef HRESULT(WINAPI* PFN_DrvPopulateFilterServices)(PVOID pPropertyBag);
typedef HRESULT(WINAPI* PFN_MxdcGetPDEVAdjustment)(HANDLE hPrinter, ULONG cbDevMode, const DEVMODEW* pDevMode, ULONG cbIn,
                                                  const VOID* pvIn, ULONG cbPrintPropertiesCollection,
                                                  PVOID pPrintPropertiesCollection);
