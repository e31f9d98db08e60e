// COM runtime: GUID texts, per-thread apartments, task memory, class
// activation (registered class objects, built-in classes, in-process servers
// named in HKCR\CLSID\{...}\InprocServer32) and unloading of idle servers.
#include "win32/com.h"

#include <sys/random.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "utf16.h"
#include "win32/modules.h"
#include "win32/registry.h"

namespace {

// ---- GUID texts ----

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Parses exactly "{8-4-4-4-12}".
bool ParseGuid(const char16_t* s, GUID* out) {
  if (!s) return false;
  if (platform::comutil::Len16(s) != 38 || s[0] != u'{' || s[37] != u'}') return false;
  static const int kDashes[] = {9, 14, 19, 24};
  for (int d : kDashes)
    if (s[d] != u'-') return false;
  uint8_t bytes[16];
  int n = 0;
  for (int i = 1; i < 37;) {
    if (s[i] == u'-') { ++i; continue; }
    int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return false;
  out->Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  out->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out->Data4, bytes + 8, 8);
  return true;
}

std::u16string FormatGuid(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return platform::comutil::Utf8To16(buf);
}

// ---- Apartments ----

struct Apartment {
  int count = 0;
  DWORD kind = 0;  // COINIT_MULTITHREADED or COINIT_APARTMENTTHREADED
};
thread_local Apartment t_apartment;
std::atomic<int> g_mtaThreads{0};  // threads inside the multithreaded apartment

template <class F>
F ProcAs(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

bool ThreadMayActivate() { return t_apartment.count > 0 || g_mtaThreads.load() > 0; }

// ---- Class tables ----

struct RegisteredObject {
  CLSID clsid;
  IUnknown* object;
};

struct ServerModule {
  std::u16string path;  // as named in the registry, compared without case
  HMODULE module;
  int busy = 0;       // activations calling into the module right now
  uint64_t uses = 0;  // activations so far
};

struct ComState {
  std::mutex mutex;
  std::map<DWORD, RegisteredObject> registered;
  DWORD nextCookie = 1;
  std::vector<std::pair<CLSID, platform::BuiltinClassFactory>> builtins;
  std::vector<ServerModule> servers;
  platform::ComSecurityRecord security;
};

ComState& State() {
  static ComState* s = new ComState;  // lives until exit: objects may be released from static destructors
  return *s;
}

// A class factory over a built-in creation function.
class BuiltinFactory final : public IClassFactory {
 public:
  explicit BuiltinFactory(platform::BuiltinClassFactory create) : create_(create) {}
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
    if (r == 0) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      return create_(riid, ppv);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  platform::BuiltinClassFactory create_;
  std::atomic<ULONG> refs_{1};
};

bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The default value of HKCR\CLSID\{clsid}\InprocServer32, or "" (with the
// reason in *hr).
std::u16string InprocServerPath(REFCLSID clsid, HRESULT* hr) {
  std::u16string key = u"CLSID\\" + FormatGuid(clsid) + u"\\InprocServer32";
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
    *hr = REGDB_E_CLASSNOTREG;
    return {};
  }
  DWORD type = 0, size = 0;
  LSTATUS st = RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size);
  std::u16string value;
  if (st == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(char16_t)) {
    std::vector<char16_t> buf(size / sizeof(char16_t) + 1, 0);
    DWORD got = size;
    if (RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &got) == ERROR_SUCCESS)
      value.assign(buf.data());
  }
  RegCloseKey(h);
  if (value.empty()) *hr = REGDB_E_READREGDB;
  return value;
}

HRESULT ServerClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  HRESULT hr = S_OK;
  std::u16string path = InprocServerPath(clsid, &hr);
  if (path.empty()) return hr;
  ComState& s = State();
  // Takes the module for one call: a module marked busy is not unloaded.
  auto take = [&]() -> HMODULE {
    for (ServerModule& m : s.servers)
      if (SameText(m.path, path)) {
        ++m.busy;
        ++m.uses;
        return m.module;
      }
    return nullptr;
  };
  HMODULE module = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    module = take();
  }
  if (!module) {
    HMODULE loaded = LoadLibraryW(path.c_str());
    if (!loaded) {
      DWORD err = GetLastError();
      return err ? HRESULT_FROM_WIN32(err) : CO_E_DLLNOTFOUND;
    }
    bool raced = false;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      module = take();
      if (!module) {
        s.servers.push_back({path, loaded, 1, 1});
        module = loaded;
      } else {
        raced = true;  // another thread loaded it meanwhile
      }
    }
    if (raced) FreeLibrary(loaded);
  }
  hr = CO_E_ERRORINDLL;
  auto get = ProcAs<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (get) {
    try {
      hr = get(clsid, riid, ppv);
    } catch (...) {
      hr = E_FAIL;
    }
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  for (ServerModule& m : s.servers)
    if (m.module == module && m.busy > 0) --m.busy;
  return hr;
}

}  // namespace

// ---- GUIDs ----

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  if (!lpsz || !*lpsz) {
    *pclsid = GUID_NULL;
    return S_OK;
  }
  GUID g;
  if (!ParseGuid(lpsz, &g)) return _HR(0x800401F3);  // CO_E_CLASSSTRING
  *pclsid = g;
  return S_OK;
}

HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (!lpiid) return E_INVALIDARG;
  if (!lpsz) {
    *lpiid = GUID_NULL;
    return S_OK;
  }
  GUID g;
  if (!ParseGuid(lpsz, &g)) return E_INVALIDARG;
  *lpiid = g;
  return S_OK;
}

int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < 39) return 0;
  std::u16string text = FormatGuid(rguid);
  std::memcpy(lpsz, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return 39;
}

static HRESULT AllocGuidText(REFGUID g, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  StringFromGUID2(g, *out, 39);
  return S_OK;
}

HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return AllocGuidText(rclsid, lplpsz); }
HRESULT WINAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return AllocGuidText(rclsid, lplpsz); }

RPC_STATUS WINAPI UuidCreate(UUID* uuid) {
  if (!uuid) return ERROR_INVALID_PARAMETER;  // RPC_S_INVALID_ARG
  uint8_t b[16];
  size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n <= 0) return RPC_S_UUID_LOCAL_ONLY;
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  uuid->Data1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  uuid->Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  uuid->Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(uuid->Data4, b + 8, 8);
  return RPC_S_OK;
}

HRESULT WINAPI CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  return UuidCreate(pguid) == RPC_S_OK ? S_OK : E_FAIL;
}

// ---- Apartments ----

HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD dwCoInit) {
  if (dwCoInit & ~DWORD(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY))
    return E_INVALIDARG;
  DWORD kind = (dwCoInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  Apartment& a = t_apartment;
  if (a.count > 0) {
    if (a.kind != kind) return RPC_E_CHANGED_MODE;  // not counted: the caller must not uninitialize
    ++a.count;
    return S_FALSE;
  }
  a.count = 1;
  a.kind = kind;
  if (kind == COINIT_MULTITHREADED) ++g_mtaThreads;
  return S_OK;
}

void WINAPI CoUninitialize(void) {
  Apartment& a = t_apartment;
  if (a.count <= 0) return;  // unbalanced call: ignored, as Windows does
  if (--a.count == 0 && a.kind == COINIT_MULTITHREADED) --g_mtaThreads;
}

HRESULT WINAPI OleInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void WINAPI OleUninitialize(void) { CoUninitialize(); }

// ---- Task memory ----

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!pv) return CoTaskMemAlloc(cb);
  if (cb == 0) {
    std::free(pv);
    return nullptr;
  }
  return std::realloc(pv, cb);
}
void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }

// ---- Activation ----

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!ThreadMayActivate()) return CO_E_NOTINITIALIZED;
  try {
    ComState& s = State();
    IUnknown* registered = nullptr;
    platform::BuiltinClassFactory builtin = nullptr;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      for (auto& [cookie, r] : s.registered)
        if (r.clsid == rclsid) {
          registered = r.object;
          registered->AddRef();
          break;
        }
      if (!registered)
        for (auto& [clsid, create] : s.builtins)
          if (clsid == rclsid) builtin = create;
    }
    if (registered) {
      HRESULT hr = registered->QueryInterface(riid, ppv);
      registered->Release();
      return hr;
    }
    if (builtin) {
      auto* factory = new BuiltinFactory(builtin);
      HRESULT hr = factory->QueryInterface(riid, ppv);
      factory->Release();
      return hr;
    }
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    return ServerClassObject(rclsid, riid, ppv);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  try {
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  } catch (...) {
    hr = E_FAIL;
  }
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD, DWORD, LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  pUnk->AddRef();
  DWORD cookie = s.nextCookie++;
  s.registered[cookie] = {rclsid, pUnk};
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* object = nullptr;
  {
    ComState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.registered.find(dwRegister);
    if (it == s.registered.end()) return _HR(0x80040001);  // OLE_E_NOCONNECTION
    object = it->second.object;
    s.registered.erase(it);
  }
  object->Release();  // outside the lock: the object may call back into COM
  return S_OK;
}

void WINAPI CoFreeUnusedLibrariesEx(DWORD, DWORD) {
  ComState& s = State();
  std::vector<ServerModule> candidates;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const ServerModule& m : s.servers)
      if (m.busy == 0) candidates.push_back(m);
  }
  for (const ServerModule& m : candidates) {
    auto canUnload = ProcAs<LPFNCANUNLOADNOW>(GetProcAddress(m.module, "DllCanUnloadNow"));
    if (!canUnload || canUnload() != S_OK) continue;
    bool owned = false;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      for (auto it = s.servers.begin(); it != s.servers.end(); ++it)
        // Only when no activation started since DllCanUnloadNow answered.
        if (it->module == m.module && it->busy == 0 && it->uses == m.uses) {
          s.servers.erase(it);
          owned = true;
          break;
        }
    }
    if (owned) FreeLibrary(m.module);
  }
}

void WINAPI CoFreeUnusedLibraries(void) { CoFreeUnusedLibrariesEx(0, 0); }

HRESULT WINAPI CoInitializeSecurity(void*, LONG cAuthSvc, void*, void*, DWORD dwAuthnLevel, DWORD dwImpLevel, void*,
                                    DWORD dwCapabilities, void*) {
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.security.called) return RPC_E_TOO_LATE;
  s.security.called = true;
  s.security.cAuthSvc = cAuthSvc;
  s.security.dwAuthnLevel = dwAuthnLevel;
  s.security.dwImpLevel = dwImpLevel;
  s.security.dwCapabilities = dwCapabilities;
  return S_OK;
}

HRESULT WINAPI OleRun(LPUNKNOWN pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

namespace platform {

ComSecurityRecord ComSecurity() {
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.security;
}

void RegisterBuiltinClass(const CLSID& clsid, BuiltinClassFactory create) {
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& entry : s.builtins)
    if (entry.first == clsid) {
      entry.second = create;
      return;
    }
  s.builtins.emplace_back(clsid, create);
}

size_t ComLoadedServerCount() {
  ComState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.servers.size();
}

}  // namespace platform
