// A small in-process COM server for the COM activation tests: one class with
// a counter interface, a class factory, DllGetClassObject and
// DllCanUnloadNow that answers S_OK only when no object or lock is left.
#include <atomic>

#include "win32/com.h"

// {6F3B1C20-8E0A-4D53-9B47-2A61C0D5E901}
DEFINE_GUID(CLSID_TestCounter, 0x6F3B1C20, 0x8E0A, 0x4D53, 0x9B, 0x47, 0x2A, 0x61, 0xC0, 0xD5, 0xE9, 0x01);
// {6F3B1C21-8E0A-4D53-9B47-2A61C0D5E901}
DEFINE_GUID(IID_ITestCounter, 0x6F3B1C21, 0x8E0A, 0x4D53, 0x9B, 0x47, 0x2A, 0x61, 0xC0, 0xD5, 0xE9, 0x01);

class ITestCounter : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Add(LONG n, LONG* total) = 0;
};

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

class Counter final : public ITestCounter {
 public:
  Counter() { ++g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITestCounter) {
      *ppv = static_cast<ITestCounter*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) {
      delete this;
      --g_objects;  // last: the module may go once this reaches 0
    }
    return r;
  }
  HRESULT STDMETHODCALLTYPE Add(LONG n, LONG* total) override {
    if (!total) return E_POINTER;
    *total = (sum_ += n);
    return S_OK;
  }

 private:
  ~Counter() = default;
  std::atomic<ULONG> refs_{1};
  LONG sum_ = 0;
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
  ULONG STDMETHODCALLTYPE AddRef() override {
    ++g_objects;
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    --g_objects;
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* c = new Counter;
    HRESULT hr = c->QueryInterface(riid, ppv);
    c->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ++g_locks;
    else
      --g_locks;
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_objects.load() == 0 && g_locks.load() == 0 ? S_OK : S_FALSE;
}

// Live objects of the module, for the tests.
extern "C" __attribute__((visibility("default"))) LONG TestCounterObjects() { return g_objects.load(); }
