// Class objects of the device-I/O server: the variable list, the SNMP session
// and the port resolver.
#include <atomic>
#include <new>

#include "variable_list.h"

namespace tovsib14 {
IUnknown* NewSnmpSession();
IUnknown* NewPortResolver();

namespace {

std::atomic<long> g_locks{0};

class ClassFactory final : public IClassFactory {
 public:
  using Maker = IUnknown* (*)();
  explicit ClassFactory(Maker maker) : maker_(maker) { ++g_objects; }
  ~ClassFactory() { --g_objects; }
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
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = maker_();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ++g_locks;
    else
      --g_locks;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  Maker maker_;
};

IUnknown* NewVariableList() { return static_cast<IDeviceIoVariableList*>(new VariableList()); }

}  // namespace
}  // namespace tovsib14

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  try {
    tovsib14::ClassFactory::Maker maker = nullptr;
    if (rclsid == CLSID_DeviceIoVariableList)
      maker = tovsib14::NewVariableList;
    else if (rclsid == CLSID_DeviceIoSnmpSession)
      maker = tovsib14::NewSnmpSession;
    else if (rclsid == CLSID_DeviceIoPortResolver)
      maker = tovsib14::NewPortResolver;
    else
      return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new tovsib14::ClassFactory(maker);
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return tovsib14::g_objects == 0 && tovsib14::g_locks == 0 ? S_OK : S_FALSE;
}
