// The COM rules of tovcfg's print-ticket provider, asked through the
// module's own exports on a queue whose real module serves no provider.
#include "config_test_support.h"
#include "win32/print_ticket.h"
#include "win32/windows.h"

namespace {

DEFINE_GUID(kOther, 0x46AC151B, 0x8490, 0x4531, 0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x12);

class ProviderTest : public cfgtest::ConfigTest {
 protected:
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** ppv) {
    auto fn = Export<LPFNGETCLASSOBJECT>("DllGetClassObject");
    EXPECT_NE(fn, nullptr);
    return fn ? fn(clsid, iid, ppv) : E_FAIL;
  }
  HRESULT CanUnload() { return Export<LPFNCANUNLOADNOW>("DllCanUnloadNow")(); }
  IPrintTicketProvider* NewProvider() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(GetClassObject(cfgtest::kProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IPrintTicketProvider* p = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&p)), S_OK);
    factory->Release();
    return p;
  }
};

TEST_F(ProviderTest, ClassAndInterfaceIds) {
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT hr;
  } cases[] = {{&kOther, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
               {&cfgtest::kProvider, &IID_IPrintTicketProvider, E_NOINTERFACE},
               {&cfgtest::kProvider, &IID_IStream, E_NOINTERFACE},
               {&cfgtest::kProvider, &IID_IUnknown, S_OK},
               {&cfgtest::kProvider, &IID_IClassFactory, S_OK}};
  for (const Case& c : cases) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(GetClassObject(*c.clsid, *c.iid, &object), c.hr);
    EXPECT_EQ(object != nullptr, c.hr == S_OK);
    if (object) static_cast<IUnknown*>(object)->Release();
  }
  // The factory: no aggregation, its own two interfaces, the provider's two.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(GetClassObject(cfgtest::kProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IPrintTicketProvider* provider = nullptr;
  EXPECT_EQ(unknown->QueryInterface(IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider)), S_OK);
  EXPECT_EQ(unknown->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  provider->Release();
  unknown->Release();
  factory->Release();
}

TEST_F(ProviderTest, UnloadFollowsLocksAndLiveProviders) {
  EXPECT_EQ(CanUnload(), S_OK);
  IPrintTicketProvider* p = NewProvider();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CanUnload(), S_FALSE);  // alive, though no lock is held
  EXPECT_EQ(p->AddRef(), 2u);
  EXPECT_EQ(p->Release(), 1u);
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(CanUnload(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(GetClassObject(cfgtest::kProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(CanUnload(), S_FALSE);
  ASSERT_EQ(GetClassObject(cfgtest::kProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory->Release();
  EXPECT_EQ(CanUnload(), S_OK);
}

TEST_F(ProviderTest, UnboundAndWithoutInnerProvider) {
  IPrintTicketProvider* p = NewProvider();
  ASSERT_NE(p, nullptr);
  // Before any binding the methods that do not bind fail.
  ULONG size = 7;
  DEVMODEW* dm = nullptr;
  EXPECT_EQ(p->ConvertPrintTicketToDevMode(nullptr, 0, nullptr, &size, &dm), E_FAIL);
  EXPECT_EQ(dm, nullptr);
  IXMLDOMDocument2* caps = nullptr;
  EXPECT_EQ(p->GetPrintCapabilities(nullptr, &caps), E_FAIL);
  EXPECT_EQ(p->ValidatePrintTicket(nullptr), E_FAIL);
  EXPECT_EQ(p->ConvertDevModeToPrintTicket(0, nullptr, kUserDefaultDevmode, nullptr), E_FAIL);
  // The namespace is answered here, bound or not.
  BSTR ns = nullptr;
  ASSERT_EQ(p->QueryDeviceNamespace(&ns), S_OK);
  EXPECT_EQ(std::u16string(ns), u"http://schemas.tov-printing.example/printschema/2026/keywords");
  SysFreeString(ns);
  // This queue's real module exports no DllGetClassObject.
  UINT flags = 0;
  INT count = 0;
  BSTR* list = nullptr;
  EXPECT_EQ(p->BindPrinter(printer_, 1, nullptr, &flags, &count, &list), OLE_E_ADVF);
  EXPECT_EQ(list, nullptr);
  INT* versions = nullptr;
  count = 5;
  EXPECT_EQ(p->GetSupportedVersions(printer_, &versions, &count), E_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(p->ConvertPrintTicketToDevMode(nullptr, 0, nullptr, &size, &dm), E_FAIL);
  p->Release();
}

}  // namespace
