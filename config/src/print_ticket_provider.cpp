// tovcfg's print-ticket provider and its class factory.
#include "print_ticket_provider.h"

#include <new>

#include "bidi/printer_handle_utils.h"
#include "module_table.h"
#include "win32/spooler.h"

namespace cfg {

std::atomic<LONG>& ServerLocks() {
  static std::atomic<LONG> locks{0};
  return locks;
}

std::atomic<LONG>& LiveProviders() {
  static std::atomic<LONG> live{0};
  return live;
}

namespace {

// An exception inside a method: allocation failures answer E_OUTOFMEMORY,
// anything else E_FAIL; the object stays usable.
template <typename Fn>
HRESULT Guarded(Fn fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

// ---- CZORDriver ----

CZORDriver::CZORDriver(const ProviderPrinterInfo& info) : KalyPrintDriver(info.printer) {}

bool CZORDriver::GetRealCfgDllPath(std::u16string& path) {
  if (realPath_.empty()) {
    std::u16string real, directory;
    // The name comes from the driver key, which more than the installer may
    // write: only a bare file name, loaded from the driver directory.
    if (ReadRealCfgDllName(*this, real) && IsBareModuleName(real) &&
        GetModuleDirectory(ModuleInstance(), directory))
      realPath_ = directory + real;
  }
  if (realPath_.empty()) return false;
  path = realPath_;
  return true;
}

// ---- CJXPrintTicketProvider ----

CJXPrintTicketProvider::CJXPrintTicketProvider() { ++LiveProviders(); }

CJXPrintTicketProvider::~CJXPrintTicketProvider() {
  Unbind();
  --LiveProviders();
}

void CJXPrintTicketProvider::Unbind() {
  if (inner_) inner_->Release();
  inner_ = nullptr;
  if (realModule_) FreeLibrary(realModule_);
  realModule_ = nullptr;
  info_.reset();
  if (editor_) editor_->Release();
  editor_.reset();
}

HRESULT CJXPrintTicketProvider::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintTicketProvider) {
    *ppv = static_cast<IPrintTicketProvider*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CJXPrintTicketProvider::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG CJXPrintTicketProvider::Release() {
  LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

bool CJXPrintTicketProvider::SamePrinter(HANDLE printer) const { return info_ && info_->printer == printer; }

HRESULT CJXPrintTicketProvider::BindInnerProvider(HANDLE printer) {
  if (realModule_) return S_OK;
  if (!info_) {
    auto info = std::make_unique<ProviderPrinterInfo>();
    info->printer = printer;
    BYTE* buffer = nullptr;
    if (GetPrinterDriverAlloc(printer, 1, &buffer) && buffer) {
      auto* d = reinterpret_cast<DRIVER_INFO_1W*>(buffer);
      if (d->pName) info->driverName = d->pName;
    }
    delete[] buffer;
    if (char16_t* name = GetPrinterNameFromHandle(printer)) {
      info->printerName = name;
      delete[] name;
    }
    info_ = std::move(info);
  }
  HRESULT hr = LoadRealModule();
  if (FAILED(hr)) return hr;
  CreateInnerProvider();
  return S_OK;
}

HRESULT CJXPrintTicketProvider::LoadRealModule() {
  CZORDriver driver(*info_);
  std::u16string path;
  if (!driver.GetRealCfgDllPath(path)) return E_FAIL;
  realModule_ = LoadLibraryW(path.c_str());
  return realModule_ ? S_OK : E_FAIL;
}

HRESULT CJXPrintTicketProvider::CreateInnerProvider() {
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(realModule_, "DllGetClassObject")));
  if (!get) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = nullptr;
  HRESULT hr = get(CLSID_JXPrintTicketProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr) && factory) {
    hr = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&inner_));
    if (FAILED(hr)) inner_ = nullptr;
    factory->Release();
  }
  return hr;
}

HRESULT CJXPrintTicketProvider::GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) {
  return Guarded([&] {
    HRESULT hr = BindInnerProvider(hPrinter);
    if (FAILED(hr)) return hr;
    if (!inner_) {
      if (cVersions) *cVersions = 0;
      return E_FAIL;
    }
    return inner_->GetSupportedVersions(hPrinter, ppVersions, cVersions);
  });
}

HRESULT CJXPrintTicketProvider::BindPrinter(HANDLE hPrinter, INT version, POPTIMIZATIONFLAGS pOptions,
                                            UINT* pDevModeFlags, INT* cNamespaces, BSTR** ppNamespaces) {
  return Guarded([&] {
    // Another printer gets a binding of its own: the first printer's
    // editing object (and its handle, which the caller may have closed)
    // must not edit for it.
    if (info_ && !SamePrinter(hPrinter)) Unbind();
    HRESULT hr = BindInnerProvider(hPrinter);
    if (FAILED(hr)) return hr;
    if (!inner_) return OLE_E_ADVF;
    HRESULT result = inner_->BindPrinter(hPrinter, version, pOptions, pDevModeFlags, cNamespaces, ppNamespaces);
    if (!editor_) editor_ = std::make_unique<PrintSchemaEditor>(info_->printerName.c_str(), hPrinter);
    if (cNamespaces && ppNamespaces) {
      if (*ppNamespaces) {
        for (INT i = 0; i < *cNamespaces; ++i) SysFreeString((*ppNamespaces)[i]);
        CoTaskMemFree(*ppNamespaces);
        *ppNamespaces = nullptr;
      }
      *cNamespaces = 1;
      auto* list = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
      BSTR uri = list ? SysAllocString(kPrivateNamespaceUri) : nullptr;
      if (!list || !uri) {
        CoTaskMemFree(list);
        *cNamespaces = 0;
        return E_OUTOFMEMORY;
      }
      list[0] = uri;
      *ppNamespaces = list;
    }
    return result;
  });
}

HRESULT CJXPrintTicketProvider::QueryDeviceNamespace(BSTR* pDefaultNamespace) {
  return Guarded([&] {
    if (!pDefaultNamespace) return E_POINTER;
    *pDefaultNamespace = SysAllocString(kPrivateNamespaceUri);
    return *pDefaultNamespace ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CJXPrintTicketProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmodeIn,
                                                            PDEVMODE pDevmodeIn, ULONG* pcbDevmodeOut,
                                                            PDEVMODE* ppDevmodeOut) {
  return Guarded([&] {
    if (!inner_) return E_FAIL;
    HRESULT result = inner_->ConvertPrintTicketToDevMode(pPrintTicket, cbDevmodeIn, pDevmodeIn, pcbDevmodeOut, ppDevmodeOut);
    if (!editor_ || !editor_->ticketEditor() || !ppDevmodeOut || !*ppDevmodeOut || !pcbDevmodeOut) return result;
    // Only a ticket's own n-up choice goes into the DEVMODE.
    if (!pPrintTicket) return result;
    TicketEditor* ticket = editor_->ticketEditor();
    try {
      ticket->SetValidating(false);
      if (FAILED(ticket->EditTicket(pPrintTicket))) return result;
      if (ticket->pagesPerSheet() > 1) ticket->ApplyPagesPerSheetToDevMode(ppDevmodeOut, *pcbDevmodeOut);
    } catch (...) {
      // An editing step that fails leaves the inner answer as it is.
    }
    return result;
  });
}

HRESULT CJXPrintTicketProvider::ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODE pDevmode, SHIMOPTS scopeType,
                                                            IXMLDOMDocument2* pPrintTicket) {
  return Guarded([&] {
    if (!inner_) return E_FAIL;
    return inner_->ConvertDevModeToPrintTicket(cbDevmode, pDevmode, scopeType, pPrintTicket);
  });
}

HRESULT CJXPrintTicketProvider::GetPrintCapabilities(IXMLDOMDocument2* pPrintTicket, IXMLDOMDocument2** ppCapabilities) {
  return Guarded([&] {
    if (!inner_) return E_FAIL;
    HRESULT result = inner_->GetPrintCapabilities(pPrintTicket, ppCapabilities);
    if (pPrintTicket && ppCapabilities && *ppCapabilities && editor_ && editor_->capabilitiesEditor()) {
      try {
        editor_->capabilitiesEditor()->EditCapabilities(*ppCapabilities);
      } catch (...) {
      }
    }
    return result;
  });
}

HRESULT CJXPrintTicketProvider::ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) {
  return Guarded([&] {
    if (!inner_) return E_FAIL;
    if (editor_ && editor_->ticketEditor() && pBaseTicket) {
      TicketEditor* ticket = editor_->ticketEditor();
      ticket->SetValidating(true);
      try {
        ticket->EditTicket(pBaseTicket);
      } catch (...) {
      }
      ticket->SetValidating(false);
    }
    return inner_->ValidatePrintTicket(pBaseTicket);
  });
}

// ---- CJXPrintTicketProviderCF ----

HRESULT CJXPrintTicketProviderCF::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_INVALIDARG;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CJXPrintTicketProviderCF::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG CJXPrintTicketProviderCF::Release() {
  LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CJXPrintTicketProviderCF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  auto* provider = new (std::nothrow) CJXPrintTicketProvider();
  if (!provider) return E_OUTOFMEMORY;
  HRESULT hr = provider->QueryInterface(riid, ppv);
  provider->Release();
  return hr;
}

HRESULT CJXPrintTicketProviderCF::LockServer(BOOL lock) {
  if (lock) ++ServerLocks();
  else --ServerLocks();
  return S_OK;
}

HRESULT GetProviderClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (!(clsid == CLSID_JXPrintTicketProvider)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) CJXPrintTicketProviderCF();
  if (!factory) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(iid, ppv);
  factory->Release();
  return hr;
}

HRESULT CanUnloadNow() { return ServerLocks() != 0 || LiveProviders() != 0 ? S_FALSE : S_OK; }

}  // namespace cfg
