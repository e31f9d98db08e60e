// The UI plug-in module: its exports and its class factory.
#include <cstring>
#include <new>

#include "platform/module_version.h"
#include "ui/core/jx_print_ui.h"
#include "win32/modules.h"
#include "win32/system.h"

#define UI_EXPORT extern "C" __attribute__((visibility("default")))

TOV_MODULE_VERSION(u"tovui.dll", u"Printer driver user interface", 4, 3, 0, 121);

namespace {

// {91723892-45D2-48E2-9EC9-562379DAF992}: the class id the driver's INI may
// name instead of the generic one.
DEFINE_GUID(CLSID_JXUIAlternate, 0x91723892, 0x45D2, 0x48E2, 0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92);

bool SameBytes(REFCLSID a, REFCLSID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

class CJXPrintUICF : public IClassFactory {
 public:
  virtual ~CJXPrintUICF() = default;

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
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    try {
      if (outer) return CLASS_E_NOAGGREGATION;
      auto* object = new (std::nothrow) CJXPrintUI;
      if (!object) return E_OUTOFMEMORY;
      const HRESULT hr = object->QueryInterface(riid, ppv);
      object->Release();
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(UIServerLockCount());
    else
      InterlockedDecrement(UIServerLockCount());
    return S_OK;
  }

 private:
  LONG volatile refs_ = 1;
};

}  // namespace

UI_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      SetUIModuleHandle(instance);
      DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
      ReleaseActivationContexts();
    }
  } catch (...) {
  }
  return TRUE;
}

UI_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    if (!SameBytes(rclsid, CLSID_OEMUI) && !SameBytes(rclsid, CLSID_JXUIAlternate)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CJXPrintUICF;
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  } catch (...) {
    return E_FAIL;
  }
}

UI_EXPORT HRESULT WINAPI DllCanUnloadNow() {
  return LiveUIObjectCount() == 0 && *UIServerLockCount() == 0 ? S_OK : S_FALSE;
}
