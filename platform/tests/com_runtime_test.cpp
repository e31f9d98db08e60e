#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_root.h"
#include "win32/com.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/registry.h"

// The class and interface of the comtest module (the interface outside any
// unnamed namespace: the module's objects must match its type).
DEFINE_GUID(CLSID_TestCounter, 0x6F3B1C20, 0x8E0A, 0x4D53, 0x9B, 0x47, 0x2A, 0x61, 0xC0, 0xD5, 0xE9, 0x01);
DEFINE_GUID(IID_ITestCounter, 0x6F3B1C21, 0x8E0A, 0x4D53, 0x9B, 0x47, 0x2A, 0x61, 0xC0, 0xD5, 0xE9, 0x01);
class ITestCounter : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Add(LONG n, LONG* total) = 0;
};

namespace {

const char16_t kCounterKey[] = u"CLSID\\{6F3B1C20-8E0A-4D53-9B47-2A61C0D5E901}\\InprocServer32";

void RegisterServer(const char16_t* key, const char16_t* module) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), ERROR_SUCCESS);
  DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(module) + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module), bytes), ERROR_SUCCESS);
  RegCloseKey(h);
}

TEST(ComGuids, TextFormsRoundTrip) {
  const GUID dom60 = {0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
  OLECHAR text[39];
  EXPECT_EQ(StringFromGUID2(dom60, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{88D96A05-F192-11D4-A65F-0040963251E5}");
  EXPECT_EQ(StringFromGUID2(dom60, text, 38), 0);  // no room for the terminator

  struct Case {
    const char16_t* text;
    HRESULT hr;
  } cases[] = {
      {u"{88d96a05-f192-11d4-a65f-0040963251e5}", S_OK},
      {u"{88D96A05-F192-11D4-A65F-0040963251E5}", S_OK},
      {u"88D96A05-F192-11D4-A65F-0040963251E5", _HR(0x800401F3)},
      {u"{88D96A05-F192-11D4-A65F-0040963251E}", _HR(0x800401F3)},
      {u"{88D96A05-F192-11D4-A65F00040963251E5}", _HR(0x800401F3)},
      {u"{88D96A05-F192-11D4-A65F-0040963251EG}", _HR(0x800401F3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    CLSID id{};
    EXPECT_EQ(CLSIDFromString(c.text, &id), c.hr);
    if (c.hr == S_OK) {
      EXPECT_TRUE(id == dom60);
    }
  }
  IID iid{};
  EXPECT_EQ(IIDFromString(u"{bad}", &iid), E_INVALIDARG);

  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(dom60, &allocated), S_OK);
  EXPECT_EQ(std::u16string(allocated), u"{88D96A05-F192-11D4-A65F-0040963251E5}");
  CoTaskMemFree(allocated);
}

TEST(ComGuids, NewGuidsAreRandomVersionFour) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 50; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    OLECHAR t[39];
    StringFromGUID2(g, t, 39);
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// Runs the calls on a fresh thread and gives their results.
std::vector<HRESULT> OnThread(const std::vector<int>& calls) {
  std::vector<HRESULT> results;
  std::thread([&] {
    for (int c : calls) {
      if (c < 0) {
        CoUninitialize();
        results.push_back(S_OK);
      } else {
        results.push_back(CoInitializeEx(nullptr, static_cast<DWORD>(c)));
      }
    }
    for (int k = 0; k < 8; ++k) CoUninitialize();  // leave the thread clean
  }).join();
  return results;
}

TEST(ComApartments, InitialisationIsCountedPerThread) {
  constexpr int STA = COINIT_APARTMENTTHREADED, MTA = COINIT_MULTITHREADED, UNINIT = -1;
  struct Case {
    const char* name;
    std::vector<int> calls;
    std::vector<HRESULT> expected;
  } cases[] = {
      {"first and again", {STA, STA}, {S_OK, S_FALSE}},
      {"other kind refused", {STA, MTA}, {S_OK, RPC_E_CHANGED_MODE}},
      {"multithreaded first", {MTA, MTA, STA}, {S_OK, S_FALSE, RPC_E_CHANGED_MODE}},
      {"balanced then other kind", {STA, STA, UNINIT, UNINIT, MTA}, {S_OK, S_FALSE, S_OK, S_OK, S_OK}},
      {"one short of balanced", {STA, STA, UNINIT, MTA}, {S_OK, S_FALSE, S_OK, RPC_E_CHANGED_MODE}},
      {"stray uninitialise ignored", {UNINIT, STA}, {S_OK, S_OK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OnThread(c.calls), c.expected);
  }
  // Each thread has its own count.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(OnThread({MTA}), std::vector<HRESULT>{S_OK});
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
}

TEST(ComActivation, NeedsAnApartmentOrTheProcessMultithreadedOne) {
  tovtest::TempRoot root;
  HRESULT hr = S_OK;
  auto tryCreate = [&] {
    IStream* s = nullptr;
    // A built-in class: only the apartment rule can refuse it.
    hr = CoCreateInstance(GUID{0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}}, nullptr,
                          CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&s));
    if (s) s->Release();
  };
  std::thread(tryCreate).join();
  EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  std::thread(tryCreate).join();  // the process has a multithreaded apartment now
  EXPECT_EQ(hr, S_OK);
  CoUninitialize();
}

class ComServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  tovtest::TempRoot root_;
};

TEST_F(ComServer, ClassFromARegisteredModuleAndItsUnloading) {
  RegisterServer(kCounterKey, u"comtest.dll");
  ITestCounter* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                             reinterpret_cast<void**>(&counter)),
            S_OK);
  ASSERT_NE(counter, nullptr);
  LONG total = 0;
  EXPECT_EQ(counter->Add(5, &total), S_OK);
  EXPECT_EQ(counter->Add(7, &total), S_OK);
  EXPECT_EQ(total, 12);
  EXPECT_EQ(counter->AddRef(), 2u);
  EXPECT_EQ(counter->Release(), 1u);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown->Release(), 1u);
  IClassFactory* notThere = nullptr;
  EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&notThere)), E_NOINTERFACE);

  // The module stays while an object lives, and goes once none is left.
  EXPECT_EQ(platform::ComLoadedServerCount(), 1u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::ComLoadedServerCount(), 1u);
  HMODULE held = GetModuleHandleW(u"comtest.dll");
  EXPECT_NE(held, nullptr);
  EXPECT_EQ(counter->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::ComLoadedServerCount(), 0u);
  EXPECT_EQ(GetModuleHandleW(u"comtest.dll"), nullptr);

  // A class object locked with LockServer keeps the module too.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  factory->LockServer(TRUE);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::ComLoadedServerCount(), 1u);
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  IUnknown* outer = factory;
  void* aggregated = nullptr;
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
  factory->LockServer(FALSE);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::ComLoadedServerCount(), 0u);
}

TEST_F(ComServer, UnloadingRacingActivationNeverPullsTheModuleAway) {
  RegisterServer(kCounterKey, u"comtest.dll");
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::thread sweeper([&] {
    while (!stop) CoFreeUnusedLibraries();
  });
  std::vector<std::thread> users;
  for (int t = 0; t < 3; ++t)
    users.emplace_back([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      for (int i = 0; i < 150; ++i) {
        ITestCounter* c = nullptr;
        if (FAILED(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                                    reinterpret_cast<void**>(&c)))) {
          ++failures;
          continue;
        }
        LONG total = 0;
        if (c->Add(i, &total) != S_OK || total != i) ++failures;  // calls into the module
        c->Release();
      }
      CoUninitialize();
    });
  for (auto& u : users) u.join();
  stop = true;
  sweeper.join();
  EXPECT_EQ(failures.load(), 0);
  CoFreeUnusedLibraries();
  EXPECT_EQ(platform::ComLoadedServerCount(), 0u);
}

TEST_F(ComServer, ActivationFailures) {
  void* p = reinterpret_cast<void*>(1);
  // Not registered.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  // Registered, but only an in-process server exists here.
  RegisterServer(kCounterKey, u"comtest.dll");
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_ITestCounter, &p), REGDB_E_CLASSNOTREG);
  // A module the registry names but which is not there.
  RegisterServer(kCounterKey, u"nosuchserver.dll");
  HRESULT hr = CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, &p);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(platform::ComLoadedServerCount(), 0u);
  // No out pointer.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter, nullptr), E_POINTER);
}

class LocalFactory final : public IClassFactory {
 public:
  int created = 0;
  LONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    ++created;
    return QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

TEST_F(ComServer, ClassObjectsRegisteredInTheProcessComeFirst) {
  RegisterServer(kCounterKey, u"comtest.dll");
  LocalFactory local;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_TestCounter, &local, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_EQ(local.refs, 2);
  IUnknown* obj = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&obj)),
            S_OK);
  obj->Release();
  EXPECT_EQ(local.created, 1);
  EXPECT_EQ(platform::ComLoadedServerCount(), 0u);  // the module was not needed
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(local.refs, 1);
  EXPECT_TRUE(FAILED(CoRevokeClassObject(cookie)));
}

TEST(ComMemoryStream, ReadWriteSeekAndStat) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
  EXPECT_EQ(n, 11u);
  LARGE_INTEGER to{};
  to.QuadPart = 6;
  ULARGE_INTEGER pos{};
  ASSERT_EQ(s->Seek(to, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 6u);
  char buf[16] = {};
  EXPECT_EQ(s->Read(buf, 16, &n), S_FALSE);  // short read at the end
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, n), "world");
  to.QuadPart = -20;
  EXPECT_EQ(s->Seek(to, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  to.QuadPart = 2;
  ASSERT_EQ(s->Seek(to, STREAM_SEEK_END, &pos), S_OK);  // past the end: the gap reads as zeros once written
  s->Write("!", 1, &n);
  STATSTG st;
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(st.cbSize.QuadPart, 14u);
  IStream* clone = nullptr;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  to.QuadPart = 11;
  clone->Seek(to, STREAM_SEEK_SET, nullptr);
  char tail[3];
  clone->Read(tail, 3, &n);
  EXPECT_EQ(std::string(tail, 3), std::string("\0\0!", 3));
  clone->Release();
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(s, &block), S_OK);
  ASSERT_NE(block, nullptr);
  ASSERT_GE(GlobalSize(block), 14u);
  auto* bytes = static_cast<const char*>(GlobalLock(block));
  EXPECT_EQ(std::string(bytes, 14), std::string("hello world\0\0!", 14));
  GlobalUnlock(block);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(ComMemoryStream, OverACallersBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), "abcde", 5);
  GlobalUnlock(block);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
  char buf[8] = {};
  ULONG n = 0;
  s->Read(buf, 8, &n);
  EXPECT_EQ(std::string(buf, n), "abcde");  // the block's bytes come first
  s->Write("fgh", 3, &n);
  HGLOBAL now = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(s, &now), S_OK);
  s->Release();  // FALSE: the block outlives the stream
  ASSERT_GE(GlobalSize(now), 8u);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(now)), 8), "abcdefgh");
  GlobalUnlock(now);
  EXPECT_EQ(GlobalFree(now), nullptr);
}

TEST(ComSecurity, FirstCallIsRecordedLaterOnesAreTooLate) {
  EXPECT_FALSE(platform::ComSecurity().called);
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE, RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                                 EOAC_NONE, nullptr),
            S_OK);
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                 EOAC_NONE, nullptr),
            RPC_E_TOO_LATE);
  platform::ComSecurityRecord r = platform::ComSecurity();
  EXPECT_TRUE(r.called);
  EXPECT_EQ(r.cAuthSvc, -1);
  EXPECT_EQ(r.dwAuthnLevel, static_cast<DWORD>(RPC_C_AUTHN_LEVEL_NONE));
  EXPECT_EQ(r.dwImpLevel, static_cast<DWORD>(RPC_C_IMP_LEVEL_IDENTIFY));
}

TEST(ComTaskMemory, AllocReallocFree) {
  auto* p = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abc", 4);
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

}  // namespace
