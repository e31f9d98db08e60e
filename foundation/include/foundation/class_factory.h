// The class factory of a driver module that serves one COM class: it makes
// the module's object on request and counts server locks in the module's
// own counter, which the module's DllCanUnloadNow reads.
#pragma once
#include <new>

#include "win32/com.h"
#include "win32/system.h"

template <class Object>
class SingleObjectClassFactory : public IClassFactory {
 public:
  explicit SingleObjectClassFactory(LONG volatile* serverLocks) : serverLocks_(serverLocks) {}
  virtual ~SingleObjectClassFactory() = default;
  SingleObjectClassFactory(const SingleObjectClassFactory&) = delete;
  SingleObjectClassFactory& operator=(const SingleObjectClassFactory&) = delete;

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
      if (ppv) *ppv = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      auto* object = new (std::nothrow) Object;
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
      InterlockedIncrement(serverLocks_);
    else
      InterlockedDecrement(serverLocks_);
    return S_OK;
  }

 private:
  LONG volatile refs_ = 1;
  LONG volatile* serverLocks_;
};

// The body of a module's DllGetClassObject once the class id is known: a new
// factory, asked for the interface the caller wants.
template <class Factory>
HRESULT HandOutClassFactory(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* factory = new (std::nothrow) Factory;
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}
