// The print-ticket provider interface through which the platform's
// print-ticket services ask a driver's configuration module for print
// capabilities and for conversions between print tickets and DEVMODEs.
// A driver serves it from DllGetClassObject under its provider class id.
#pragma once

#include "win32/base.h"
#include "win32/com.h"
#include "win32/devmode.h"
#include "win32/oleauto.h"
#include "win32/xml.h"

DEFINE_GUID(IID_IPrintTicketProvider, 0xBB5116DB, 0x0A23, 0x4C3A, 0xA6, 0xB6, 0x89, 0xE5, 0x55, 0x8D, 0xFB, 0x5D);

typedef enum tagSHIMOPTS {
  kUserDefaultDevmode = 0,
  kPrinterDefaultDevmode = 1,
} SHIMOPTS;

typedef enum {
  kPTPageScope = 0,
  kPTDocumentScope = 1,
  kPTJobScope = 2,
} EPrintTicketScope;

typedef enum tagOPTIMIZATIONFLAGS {
  OPTIMIZATION_DEFAULT = 0,
  OPTIMIZATION_NOGPD = 1,
} OPTIMIZATIONFLAGS, *POPTIMIZATIONFLAGS;

// Answers of ValidatePrintTicket.
#define S_PT_NO_CONFLICT _HR(0x00040001)
#define S_PT_CONFLICT_RESOLVED _HR(0x00040002)
#define E_PRINTTICKET_FORMAT _HR(0x80040003)

class IPrintTicketProvider : public IUnknown {
 public:
  // *ppVersions is a CoTaskMemAlloc'd array of *cVersions schema versions.
  virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) = 0;
  // *ppNamespaces is a CoTaskMemAlloc'd array of *cNamespaces BSTRs.
  virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, POPTIMIZATIONFLAGS pOptions,
                                                UINT* pDevModeFlags, INT* cNamespaces, BSTR** ppNamespaces) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* pDefaultNamespace) = 0;
  // *ppDevmodeOut is a CoTaskMemAlloc'd DEVMODE of *pcbDevmodeOut bytes.
  virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmodeIn,
                                                                PDEVMODE pDevmodeIn, ULONG* pcbDevmodeOut,
                                                                PDEVMODE* ppDevmodeOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODE pDevmode,
                                                                SHIMOPTS scopeType, IXMLDOMDocument2* pPrintTicket) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                         IXMLDOMDocument2** ppCapabilities) = 0;
  virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) = 0;
};
