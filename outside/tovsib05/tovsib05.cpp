// Stand-in of the device identity component: registers its class and
// serves it. A run only checks that the class can be created, so the object
// answers its interface and nothing more.
#include <atomic>

#include "../com_registration.h"
#include "win32/com.h"

namespace {

DEFINE_GUID(kClass, 0xD713F357, 0x7920, 0x4B91, 0x9E, 0xB6, 0x49, 0x05, 0x47, 0x09, 0xEC, 0x7A);
DEFINE_GUID(kInterface, 0x8AF30D93, 0xD46B, 0x456E, 0x8F, 0x70, 0xED, 0x6A, 0x07, 0x19, 0x7A, 0x3F);

// Counts the live Identity and Factory objects together: constructors add, destructors take away,
// and DllCanUnloadNow reads it to tell whether an object still needs the module's code.
std::atomic<long> g_objects{0};

class Identity final : public IUnknown {
 public:
  Identity() { ++g_objects; }
  ~Identity() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // Both accepted identifiers give the same pointer, since the object has no methods beyond
    // those of IUnknown; the AddRef gives the caller a reference of its own.
    if (riid == IID_IUnknown || riid == kInterface) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    // The new count sits in a local because refs_ is gone once the object has deleted itself.
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
 public:
  Factory() { ++g_objects; }
  ~Factory() { --g_objects; }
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
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // A new object starts with one reference, held here. A successful QueryInterface raises it to
    // 2 and the Release brings it back to 1, the caller's; with an unsupported riid it stays at 1
    // and the Release deletes the object.
    auto* object = new Identity();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

TOV_COMPONENT_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != kClass) return CLASS_E_CLASSNOTAVAILABLE;
  // A failed allocation throws, and no exception may leave an exported COM entry point, so it
  // becomes an HRESULT here.
  try {
    auto* factory = new Factory();
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

TOV_COMPONENT_EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }

TOV_COMPONENT_EXPORT HRESULT DllRegisterServer() {
  return tovcomponents::RegisterClass(tovcomponents::kDeviceIdentityClass, u"Device identity", u"tovsib05.dll")
             ? S_OK
             : E_FAIL;
}

TOV_COMPONENT_EXPORT HRESULT DllUnregisterServer() {
  return tovcomponents::Unregister(u"CLSID", tovcomponents::kDeviceIdentityClass) ? S_OK : E_FAIL;
}
