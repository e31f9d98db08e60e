// The usage-report COM server stand-in: it keeps every call it receives, in
// order, as one text under HKLM "Software\Morvane-Tessaly\UsageReport"
// ("Calls", entries "slot:kind:value" joined by "|"), for the package's tests
// and diagnostics.
#include <atomic>
#include <string>

#include "foundation/usage_report_server.h"
#include "win32/registry.h"

namespace {

std::atomic<long> g_objects{0};
constexpr char16_t kKey[] = u"Software\\Morvane-Tessaly\\UsageReport";

void Record(const std::u16string& entry) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  char16_t buffer[2048] = {};
  DWORD size = sizeof(buffer) - sizeof(char16_t), type = 0;
  std::u16string calls;
  if (RegQueryValueExW(key, u"Calls", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS)
    calls = buffer;
  if (!calls.empty()) calls += u"|";
  calls += entry;
  RegSetValueExW(key, u"Calls", 0, REG_SZ, reinterpret_cast<const BYTE*>(calls.c_str()),
                 static_cast<DWORD>((calls.size() + 1) * 2));
  RegCloseKey(key);
}

std::u16string Number(long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

class UsageReport final : public IUsageReport {
 public:
  UsageReport() { ++g_objects; }
  ~UsageReport() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IUsageReport) {
      *ppv = static_cast<IUsageReport*>(this);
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
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetKey(LONG kind, BSTR text) override {
    Record(u"7:" + Number(kind) + u":" + (text ? text : u""));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Submit() override {
    Record(u"8");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResult(LONG* result) override {
    if (result) *result = 0;
    Record(u"9");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetText(LONG kind, BSTR text) override {
    Record(u"10:" + Number(kind) + u":" + (text ? text : u""));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetNumber(LONG kind, LONG value) override {
    Record(u"11:" + Number(kind) + u":" + Number(value));
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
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
    ULONG left = --refs_;
    if (left == 0) {
      --g_objects;
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new UsageReport();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  Factory() { ++g_objects; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_UsageReport)) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    auto* f = new Factory();
    HRESULT hr = f->QueryInterface(riid, ppv);
    f->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
