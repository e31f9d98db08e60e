// tovcfg's print-ticket provider: it binds to the real configuration
// module's provider of the same class, passes every call on and edits what
// comes back for the bound printer; and its class factory.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "foundation/kaly_print_driver.h"
#include "print_schema.h"
#include "win32/print_ticket.h"

// The class under which the print-ticket services ask a configuration
// module for its provider (the real module serves its own under it too).
DEFINE_GUID(CLSID_JXPrintTicketProvider, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11);

namespace cfg {

// The driver's private print-schema namespace.
inline constexpr const char16_t* kPrivateNamespaceUri = u"http://schemas.tov-printing.example/printschema/2026/keywords";

// Module-wide counts behind DllCanUnloadNow.
std::atomic<LONG>& ServerLocks();
std::atomic<LONG>& LiveProviders();

struct ProviderPrinterInfo {
  std::u16string printerName;
  std::u16string driverName;
  HANDLE printer = nullptr;  // the caller's, never closed here
};

// The driver of the bound printer, and where its real module lies.
class CZORDriver : public KalyPrintDriver {
 public:
  explicit CZORDriver(const ProviderPrinterInfo& info);
  bool GetRealCfgDllPath(std::u16string& path);

 private:
  std::u16string realPath_;
};

class CJXPrintTicketProvider final : public IPrintTicketProvider {
 public:
  CJXPrintTicketProvider();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) override;
  HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, POPTIMIZATIONFLAGS pOptions, UINT* pDevModeFlags,
                                        INT* cNamespaces, BSTR** ppNamespaces) override;
  HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* pDefaultNamespace) override;
  HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmodeIn,
                                                        PDEVMODE pDevmodeIn, ULONG* pcbDevmodeOut,
                                                        PDEVMODE* ppDevmodeOut) override;
  HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODE pDevmode, SHIMOPTS scopeType,
                                                        IXMLDOMDocument2* pPrintTicket) override;
  HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                 IXMLDOMDocument2** ppCapabilities) override;
  HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) override;

 private:
  ~CJXPrintTicketProvider();
  HRESULT BindInnerProvider(HANDLE printer);
  HRESULT LoadRealModule();
  HRESULT CreateInnerProvider();
  void Unbind();
  bool SamePrinter(HANDLE printer) const;

  std::atomic<LONG> refs_{1};
  IPrintTicketProvider* inner_ = nullptr;
  HMODULE realModule_ = nullptr;
  std::unique_ptr<ProviderPrinterInfo> info_;
  std::unique_ptr<PrintSchemaEditor> editor_;
};

class CJXPrintTicketProviderCF final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  std::atomic<LONG> refs_{1};
};

// The module's DllGetClassObject and DllCanUnloadNow.
HRESULT GetProviderClassObject(REFCLSID clsid, REFIID iid, void** ppv);
HRESULT CanUnloadNow();

}  // namespace cfg
