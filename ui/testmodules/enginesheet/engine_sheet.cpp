// The UI plug-in of the feature-engine tests: it adds nothing to the sheets
// the generic driver's UI core builds, and lets the test reach the document
// tree the core handed it (the OEMCUIPPARAM and the core's helper), so that
// the test binds its own engine to exactly what a plug-in is given.
#include <atomic>
#include <cstring>

#include "win32/compstui.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"
#include "win32/unidrv_oemui.h"
#include "win32/user.h"

namespace {

// Counts the live Probe objects; DllCanUnloadNow refuses to unload while it is not 0.
std::atomic<int> g_objects{0};
// Borrowed from the core: set in CommonUIProp and cleared when the sheet is destroyed, so it must
// not be freed here.
POEMCUIPPARAM g_param = nullptr;
// Also borrowed. The reference that keeps the helper alive is held by the core_ member of a Probe.
IPrintCoreHelper* g_helper = nullptr;

// The plug-in's area: the header and one value.
struct Area {
  // The header has to come first, as the driver reads the size and signature of the area from its
  // start.
  OEM_DMEXTRAHEADER header;
  DWORD value;
};
constexpr DWORD kSignature = 0x474E4554;

class Probe final : public IPrintOemUI2 {
 public:
  Probe() { ++g_objects; }
  ~Probe() {
    // Cleared only when it is this object's helper, so that one Probe going away does not drop the
    // helper of another. It happens before the release, so the global never points to a helper
    // already given up.
    if (g_helper == core_) g_helper = nullptr;
    if (core_) core_->Release();
    --g_objects;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintOemUI || riid == IID_IPrintOemUI2) {
      *ppv = static_cast<IPrintOemUI2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone after the delete.
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    // The size is reported before the checks, so a caller that passes no buffer still learns that
    // 4 bytes are needed, although the call returns E_FAIL.
    if (needed) *needed = sizeof(DWORD);
    if (mode > OEMGI_GETREQUESTEDHELPERINTERFACES) return E_NOTIMPL;
    if (!buffer || size < sizeof(DWORD)) return E_FAIL;
    // Modes up to the limit that have no value of their own answer 0.
    DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : mode == OEMGI_GETVERSION ? 1u
                  : mode == OEMGI_GETREQUESTEDHELPERINTERFACES ? DWORD(OEMPUBLISH_IPRINTCOREHELPER) : 0u;
    std::memcpy(buffer, &value, sizeof value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM p) override {
    if (!p) return E_INVALIDARG;
    switch (mode) {
      case OEMDM_SIZE:
        p->cbBufSize = sizeof(Area);
        return S_OK;
      case OEMDM_DEFAULT: {
        auto* a = static_cast<Area*>(p->pOEMDMOut);
        // The core allocates the area from the size given for OEMDM_SIZE; a smaller one is refused
        // before anything is written.
        if (!a || p->cbBufSize < sizeof(Area)) return E_FAIL;
        *a = Area{{sizeof(Area), kSignature, 1}, 0};
        return S_OK;
      }
      case OEMDM_MERGE:
        return p->pOEMDMIn && p->pOEMDMOut ? S_OK : E_FAIL;
      default:
        return E_NOTIMPL;
    }
  }
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override {
    if (!unknown) return E_INVALIDARG;
    void* p = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IPrintOemDriverUI, &p)) && p) return S_OK;  // not needed here
    // Only the first helper is taken. The reference gained by QueryInterface stays in core_ and
    // the destructor releases it.
    if (!core_ && SUCCEEDED(unknown->QueryInterface(IID_IPrintCoreHelper, &p)) && p) {
      core_ = static_cast<IPrintCoreHelper*>(p);
      g_helper = core_;
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD, POEMCUIPPARAM p) override {
    if (!p) return E_INVALIDARG;
    // A call without an item array asks for the number of items; the answer 0 leaves the sheets as
    // the core builds them.
    if (!p->pOEMOptItems) p->cOEMOptItems = 0;
    // Each call replaces both globals, so the test sees the most recent sheet.
    g_param = p;
    g_helper = core_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM) override {
    if (info && info->Reason != PROPSHEETUI_REASON_INIT) info->Result = CPSUI_OK;
    // The parameter block belongs to the sheet, so the pointer is dropped once the sheet is
    // destroyed.
    if (info && info->Reason == PROPSHEETUI_REASON_DESTROY) g_param = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override {
    return DocumentPropertySheets(info, lParam);
  }
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW, PVOID, DWORD,
                                               DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD, PBYTE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR, INT, DWORD, LPARAM) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*,
                                              FLONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, INT*) override {
    return E_NOTIMPL;
  }

 private:
  // Starts at 1 for the creator, who must release that reference.
  std::atomic<ULONG> refs_{1};
  IPrintCoreHelper* core_ = nullptr;
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // A new object holds one reference and a successful query adds a second. The release then
    // leaves 1 for the caller, or 0 after a failed query, which deletes the object.
    auto* object = new Probe();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // This module serves a single class id.
  if (!(rclsid == CLSID_OEMUI)) return CLASS_E_CLASSNOTAVAILABLE;
  // The factory follows the same pattern: the creation reference is given back whether or not the
  // query succeeded.
  auto* factory = new Factory();
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_objects == 0 ? S_OK : S_FALSE;
}

// The tree of the sheet that is up and the core's helper; null before the
// core asked for the plug-in's items and after the sheet went.
extern "C" __attribute__((visibility("default"))) POEMCUIPPARAM EngineSheetParam(IPrintCoreHelper** helper) {
  // The helper is handed out without an added reference, so a caller that keeps it must add its
  // own. Passing null skips it.
  if (helper) *helper = g_helper;
  return g_param;
}
