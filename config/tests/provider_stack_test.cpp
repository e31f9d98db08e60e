// tovcfg's provider bound to queues of the package's own driver, in this
// process: the namespace it announces, the edits it makes for the printer
// it is bound to, and a rebinding for another printer.
#include "config_test_support.h"
#include "win32/print_ticket.h"
#include "win32/windows.h"

namespace {

constexpr const char16_t* kUri = u"http://schemas.tov-printing.example/printschema/2026/keywords";

class ProviderStack : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string run = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
    for (const std::string& step : {"driver install --from '" + tovtest::WritePlainPackage(root_.path() + "/package") + "'",
                                   std::string("printer add Demo --port FILE:"), std::string("printer add Other --port FILE:"),
                                   std::string("printer data set Demo PrinterDriverData QuessaPrinter dword 1")})
      ASSERT_EQ(tovtest::RunShell(run + step + " >/dev/null"), 0) << step;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (auto [name, handle] : {std::pair{u"Demo", &demo_}, std::pair{u"Other", &other_}}) {
      std::u16string n = name;
      ASSERT_TRUE(OpenPrinterW(n.data(), handle, nullptr));
    }
    DWORD need = 0;
    GetPrinterDriverW(demo_, nullptr, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    ASSERT_TRUE(GetPrinterDriverW(demo_, nullptr, 2, info.data(), need, &need));
    module_ = LoadLibraryW(reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pConfigFile);
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(cfgtest::kProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider_)), S_OK);
    factory->Release();
  }
  void TearDown() override {
    if (provider_) provider_->Release();
    if (module_) FreeLibrary(module_);
    for (HANDLE h : {demo_, other_})
      if (h) ClosePrinter(h);
    CoUninitialize();
  }
  HRESULT Bind(HANDLE printer, std::vector<std::u16string>* names = nullptr) {
    UINT flags = 0;
    INT count = 0;
    BSTR* list = nullptr;
    HRESULT hr = provider_->BindPrinter(printer, 1, nullptr, &flags, &count, &list);
    for (INT i = 0; i < count; ++i) {
      if (names) names->push_back(list[i]);
      SysFreeString(list[i]);
    }
    CoTaskMemFree(list);
    return hr;
  }
  IXMLDOMDocument2* DefaultTicket() {
    IXMLDOMDocument2* doc = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&doc)),
              S_OK);
    EXPECT_EQ(provider_->ConvertDevModeToPrintTicket(0, nullptr, kUserDefaultDevmode, doc), S_OK);
    return doc;
  }
  // How many options of the capabilities are marked constrained.
  LONG ConstrainedOptions(IXMLDOMDocument2* base) {
    IXMLDOMDocument2* caps = nullptr;
    EXPECT_EQ(provider_->GetPrintCapabilities(base, &caps), S_OK);
    if (!caps) return -1;
    VARIANT ns{};
    ns.vt = VT_BSTR;
    ns.bstrVal = SysAllocString(u"xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");
    BSTR property = SysAllocString(u"SelectionNamespaces");
    caps->setProperty(property, ns);
    SysFreeString(property);
    SysFreeString(ns.bstrVal);
    IXMLDOMNodeList* list = nullptr;
    BSTR query = SysAllocString(u"//psf:Option[@constrained='psk:DeviceSettings']");
    EXPECT_EQ(caps->selectNodes(query, &list), S_OK);
    SysFreeString(query);
    LONG n = -1;
    if (list) list->get_length(&n), list->Release();
    caps->Release();
    return n;
  }

  tovtest::TempRoot root_;
  HANDLE demo_ = nullptr, other_ = nullptr;
  HMODULE module_ = nullptr;
  IPrintTicketProvider* provider_ = nullptr;
};

TEST_F(ProviderStack, BindingAnnouncesTheOnePrivateNamespace) {
  std::vector<std::u16string> names;
  ASSERT_EQ(Bind(demo_, &names), S_OK);
  EXPECT_EQ(names, std::vector<std::u16string>{kUri});
  BSTR ns = nullptr;
  ASSERT_EQ(provider_->QueryDeviceNamespace(&ns), S_OK);
  EXPECT_EQ(std::u16string(ns), kUri);
  SysFreeString(ns);
  INT* versions = nullptr;
  INT count = 0;
  ASSERT_EQ(provider_->GetSupportedVersions(demo_, &versions, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  CoTaskMemFree(versions);
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
  EXPECT_EQ(canUnload(), S_FALSE);
}

TEST_F(ProviderStack, CapabilitiesAreEditedOnlyWithABaseTicketAndForTheBoundPrinter) {
  ASSERT_EQ(Bind(demo_), S_OK);
  IXMLDOMDocument2* ticket = DefaultTicket();
  EXPECT_EQ(ConstrainedOptions(nullptr), 0);  // the inner document, unedited
  EXPECT_EQ(ConstrainedOptions(ticket), 7);
  // Another printer gets its own binding: the non-Quessa queue edits media
  // types only, and it has no user-defined media.
  ASSERT_EQ(Bind(other_), S_OK);
  EXPECT_EQ(ConstrainedOptions(ticket), 0);
  ASSERT_EQ(Bind(demo_), S_OK);
  EXPECT_EQ(ConstrainedOptions(ticket), 7);
  ticket->Release();
}

}  // namespace
