// The UI plug-in as the driver's UI module meets it: loaded by the module
// loader, asked for its class factory, and its object called in the order the
// UI module calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "settings/devmode/private_devmode.h"
#include "test_root.h"
#include "ui/core/jx_print_ui.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"
#include "win32/unidrv_oemui.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();
using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

const GUID kAlternate = {0x91723892, 0x45D2, 0x48E2, {0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92}};

// A published object that offers the interfaces it is told to.
class Published : public IUnknown {
 public:
  bool driverUI = false, coreHelper = false;
  int queries = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    ++queries;
    if ((driverUI && riid == IID_IPrintOemDriverUI) || (coreHelper && riid == IID_IPrintCoreHelper)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
  LONG refs = 1;
};

class PluginObject : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(u"tovui.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    getClass = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    canUnload = reinterpret_cast<CanUnloadFn>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(getClass, nullptr);
    ASSERT_NE(canUnload, nullptr);
  }
  void TearDown() override {
    if (object) object->Release();
    if (module) FreeLibrary(module);
  }
  IPrintOemUI2* Create(REFCLSID clsid = CLSID_OEMUI) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClass(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IPrintOemUI2* created = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, reinterpret_cast<void**>(&created)), S_OK);
    factory->Release();
    return created;
  }

  tovtest::TempRoot root;
  HMODULE module = nullptr;
  GetClassObjectFn getClass = nullptr;
  CanUnloadFn canUnload = nullptr;
  IPrintOemUI2* object = nullptr;
};

TEST_F(PluginObject, BothClassIdsGiveAFactoryAndOthersNone) {
  for (const GUID& clsid : {CLSID_OEMUI, kAlternate}) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClass(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_NE(factory, nullptr);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    unknown->Release();
    void* other = &other;
    EXPECT_EQ(factory->QueryInterface(IID_IPrintOemUI2, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    factory->Release();
  }
  // A class id one byte off, and the render plug-in's class.
  GUID near = CLSID_OEMUI;
  near.Data4[7] ^= 1;
  for (const GUID& clsid : {near, CLSID_OEMRENDER}) {
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(getClass(clsid, IID_IClassFactory, &untouched), HRESULT(0x80040111));
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
  }
}

TEST_F(PluginObject, FactoryRefusesAggregationAndCountsLocks) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClass(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  Published outer;
  void* created = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IPrintOemUI2, &created), HRESULT(0x80040110));
  EXPECT_EQ(canUnload(), S_OK) << "nothing was created";
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload(), S_OK);
  factory->Release();
}

TEST_F(PluginObject, LiveObjectsKeepTheModuleLoaded) {
  object = Create(kAlternate);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE);
  IUnknown* first = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IPrintOemUI, reinterpret_cast<void**>(&first)), S_OK);
  EXPECT_EQ(static_cast<void*>(first), static_cast<void*>(object));
  EXPECT_EQ(first->Release(), 1u);
  void* none = &none;
  EXPECT_EQ(object->QueryInterface(IID_IPrintOemUni, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(object->Release(), 0u);
  object = nullptr;
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(PluginObject, GetInfoAsksForTheCoreHelper) {
  object = Create();
  ASSERT_NE(object, nullptr);
  BYTE small[3] = {7, 7, 7};
  DWORD needed = 0;
  EXPECT_EQ(object->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, small, sizeof small, &needed), E_FAIL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(small[0], 7);
  EXPECT_EQ(object->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, nullptr, 0, nullptr), E_FAIL);
  DWORD wanted = 0;
  EXPECT_EQ(object->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, &wanted, sizeof wanted, &needed), S_OK);
  EXPECT_EQ(wanted, 1u);
  DWORD signature = 0;
  EXPECT_EQ(object->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed), S_OK);
  EXPECT_EQ(signature, 0x4A585549u);
}

TEST_F(PluginObject, PublishDriverInterfaceInEitherOrder) {
  struct Case {
    bool helperFirst;
  };
  for (Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.helperFirst ? "core helper first" : "driver services first");
    object = Create();
    ASSERT_NE(object, nullptr);
    Published services, helper;
    services.driverUI = true;
    helper.coreHelper = true;
    Published* order[2] = {&services, &helper};
    if (c.helperFirst) std::swap(order[0], order[1]);
    EXPECT_EQ(object->PublishDriverInterface(order[0]), S_OK);
    EXPECT_EQ(object->PublishDriverInterface(order[1]), S_OK);
    EXPECT_EQ(services.refs, 2);
    EXPECT_EQ(helper.refs, 2);
    // Both kept: nothing is asked again.
    const int asked = services.queries + helper.queries;
    Published stranger;
    EXPECT_EQ(object->PublishDriverInterface(&stranger), S_OK);
    EXPECT_EQ(stranger.queries, 0);
    EXPECT_EQ(services.queries + helper.queries, asked);
    object->Release();
    object = nullptr;
    EXPECT_EQ(services.refs, 1) << "released with the object";
    EXPECT_EQ(helper.refs, 1);
  }
  object = Create();
  Published stranger;
  EXPECT_EQ(object->PublishDriverInterface(&stranger), E_FAIL);
}

TEST_F(PluginObject, FixedAnswersOfTheUnclaimedMethods) {
  object = Create();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(object->DriverEvent(DRIVER_EVENT_INITIALIZE, 3, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(object->DriverEvent(DRIVER_EVENT_DELETE, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(object->QueryJobAttributes(nullptr, nullptr, 1, nullptr), E_NOTIMPL);
  EXPECT_EQ(object->HideStandardUI(1), E_NOTIMPL);
  EXPECT_EQ(object->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(object->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
}

class PluginOnQueue : public PluginObject {
 protected:
  void SetUp() override {
    PluginObject::SetUp();
    platform::DriverPackage package;
    package.driverPath = u"tovrender.dll";
    ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(u"Front desk", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Front desk", &printer, &defaults));
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
    PluginObject::TearDown();
  }
  void SetComplete(DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer, u"InstallationComplete", REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                              sizeof value),
              DWORD(ERROR_SUCCESS));
  }
  HANDLE printer = nullptr;
};

TEST_F(PluginOnQueue, DocumentEventsWaitForTheInstallation) {
  object = Create();
  ASSERT_NE(object, nullptr);
  // The event list query shows whether the object acted on an event: while
  // the installation runs it leaves the caller's list alone.
  std::vector<BYTE> buffer(sizeof(DOCEVENT_FILTER) + 4 * sizeof(DWORD), 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
  auto query = [&](INT* result) {
    filter->cbSize = UINT(buffer.size());
    filter->cElementsAllocated = 5;
    filter->cElementsReturned = filter->cElementsNeeded = 0;
    return object->DocumentEvent(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, ULONG(buffer.size()),
                                 filter, result);
  };
  INT result = 0;
  // No value yet, then 1: nothing happens and the job goes on.
  EXPECT_EQ(query(&result), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(filter->cElementsReturned, 0u);
  SetComplete(1);
  result = 0;
  EXPECT_EQ(query(&result), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(filter->cElementsReturned, 0u);
  // 0: the installation is over and the events act.
  SetComplete(0);
  EXPECT_EQ(query(&result), S_OK);
  EXPECT_EQ(filter->cElementsReturned, 5u);
  // Read once: a later change of the value is not seen by this object.
  SetComplete(1);
  result = 0;
  EXPECT_EQ(query(&result), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(filter->cElementsReturned, 5u);
}

TEST_F(PluginOnQueue, DevModeCallsGoToThePrivateAreaHandler) {
  object = Create();
  ASSERT_NE(object, nullptr);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.hModule = module;
  EXPECT_EQ(object->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, kJXStoredSize);
  // A default area for a letter-size public part starts with its size and
  // the packed signature.
  DEVMODEW pub{};
  pub.dmSize = sizeof pub;
  pub.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  pub.dmPaperSize = DMPAPER_LETTER;
  pub.dmOrientation = DMORIENT_PORTRAIT;
  std::vector<BYTE> area(kJXStoredSize, 0xCC);
  param.pPublicDMIn = &pub;
  param.pPublicDMOut = &pub;
  param.pOEMDMOut = area.data();
  EXPECT_EQ(object->DevMode(OEMDM_DEFAULT, &param), S_OK);
  const BYTE head[8] = {0xE8, 0x13, 0, 0, 0x49, 0x55, 0x58, 0x4A};  // 5096, "JXUI" as a 32-bit value
  EXPECT_EQ(std::memcmp(area.data(), head, sizeof head), 0);
  // A record without its printer is refused.
  param.hPrinter = nullptr;
  EXPECT_EQ(object->DevMode(OEMDM_SIZE, &param), E_FAIL);
  EXPECT_EQ(object->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
}

TEST(CoreBinCount, TheCoreDriversLargerCountWins) {
  struct Case {
    WORD capability;
    DWORD own;
    DWORD core;
    bool withOutput;
    DWORD result;
    int padded;  // 0xFFFF words from index `own`
  };
  const Case cases[] = {
      {DC_BINS, 3, 5, true, 5, 2},         {DC_BINS, 5, 3, true, 5, 0},
      {DC_BINS, 3, DWORD(-1), true, DWORD(-1), 0}, {DC_BINNAMES, 3, 5, true, 5, 0},
      {DC_BINS, 3, 5, false, 5, 0},        {DC_PAPERS, 3, 5, true, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capability << " " << c.own << "/" << c.core);
    std::vector<WORD> out(8, 0x1111);
    DWORD result = c.own;
    ApplyCoreBinCount(c.capability, c.withOutput ? out.data() : nullptr, c.core, &result);
    EXPECT_EQ(result, c.result);
    for (int i = 0; i < 8; ++i) {
      const bool pad = i >= int(c.own) && i < int(c.own) + c.padded;
      EXPECT_EQ(out[size_t(i)], pad ? 0xFFFF : 0x1111) << i;
    }
  }
}

TEST_F(PluginObject, DeviceCapabilitiesKeepsTheCoreBins) {
  object = Create();
  ASSERT_NE(object, nullptr);
  // The plug-in answered no bin of the core's five: the core's count wins
  // and the slots the plug-in left are marked unused.
  std::vector<WORD> bins(5, 0);
  DWORD result = 0;
  ApplyCoreBinCount(DC_BINS, bins.data(), 5, &result);
  EXPECT_EQ(result, 5u);
  EXPECT_EQ(bins, std::vector<WORD>(5, 0xFFFF));
  // A private area that cannot be read gives no bins at all.
  result = 77;
  EXPECT_EQ(object->DeviceCapabilities(nullptr, nullptr, nullptr, DC_BINS, bins.data(), nullptr, nullptr, 5, &result),
            S_OK);
  EXPECT_EQ(result, DWORD(-1));
}

TEST(ActivationContexts, DetachWithoutContextsCallsNothing) {
  ASSERT_EQ(DocumentActivationContext(), INVALID_HANDLE_VALUE);
  ASSERT_EQ(DeviceActivationContext(), INVALID_HANDLE_VALUE);
  ReleaseActivationContexts();
  EXPECT_EQ(DocumentActivationContext(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(DeviceActivationContext(), INVALID_HANDLE_VALUE);
}

}  // namespace

namespace {

TEST_F(PluginOnQueue, ResolutionsOfAPrinterSelectionQueueKeepTheirMarker) {
  object = Create();
  ASSERT_NE(object, nullptr);
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(printer, u"QuessaPrinter", REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
            DWORD(ERROR_SUCCESS));
  const std::u16string list = u"300,600";
  ASSERT_EQ(SetPrinterDataW(printer, u"JXResolution", REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(list.c_str())), DWORD(list.size() * 2 + 2)),
            DWORD(ERROR_SUCCESS));
  std::vector<LONG> pairs(4, 0);
  DWORD result = 0;
  EXPECT_EQ(object->DeviceCapabilities(nullptr, printer, nullptr, DC_ENUMRESOLUTIONS, pairs.data(), nullptr, nullptr,
                                       DWORD(-1), &result),
            HRESULT(0x4DC01));
  EXPECT_EQ(result, 2u);
  EXPECT_EQ(pairs, (std::vector<LONG>{300, 300, 600, 600}));
  // Other queues: the plug-in claims nothing.
  DWORD zero = 0;
  SetPrinterDataW(printer, u"QuessaPrinter", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4);
  EXPECT_EQ(object->DeviceCapabilities(nullptr, printer, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr, nullptr, 3,
                                       &result),
            S_OK);
  EXPECT_EQ(result, 3u);  // the core's answer stands
}

}  // namespace
