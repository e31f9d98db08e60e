// The render plug-in module as the render core meets it: loaded by the
// platform's module loader and COM, asked for its class, its hooks and its
// optional methods, and driven through a PDEV's life.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/job/render_pdev.h"
#include "render/job/render_plugin.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "test_root.h"
#include "win32/com.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/unidrv.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();

// The driver services the render core publishes: the GPD options of the job.
class CoreServices : public IPrintOemDriverUni {
 public:
  std::map<std::string, std::string> options;
  LONG refs = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IPrintOemDriverUni) {
      *ppv = static_cast<IPrintOemDriverUni*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed,
                                                PDWORD) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *needed = static_cast<DWORD>(it->second.size() + 1);
    if (*needed > size) return E_FAIL;
    std::memcpy(out, it->second.c_str(), *needed);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                          POINTL*, MIX) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
};

// An unknown that offers no driver services.
class Stranger : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

std::string g_spooled;
DWORD SpoolBuf(PDEVOBJ, PVOID buffer, DWORD size) {
  g_spooled.append(static_cast<const char*>(buffer), size);
  return size;
}

LONG g_fontHeight = 0;
BOOL FontInfo(PUNIFONTOBJ, DWORD kind, PVOID data, DWORD size, PDWORD) {
  if (kind != UFO_GETINFO_STDVARIABLE || size != 16) return FALSE;
  auto* request = static_cast<GETINFO_STDVAR*>(data);
  if (request->dwNumOfVariable != 1 || request->StdVar[0].dwStdVarID != FNT_INFO_FONTHEIGHT) return FALSE;
  request->StdVar[0].lStdVariable = g_fontHeight;
  return TRUE;
}

int g_startPages = 0;
BOOL CoreStartPage(SURFOBJ*) {
  ++g_startPages;
  return TRUE;
}

class PluginModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(u"tovrender.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    getClass = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    canUnload = reinterpret_cast<CanUnloadFn>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(getClass, nullptr);
    ASSERT_NE(canUnload, nullptr);
    g_spooled.clear();
  }
  void TearDown() override {
    if (plugin) plugin->Release();
    if (module) FreeLibrary(module);
  }

  IPrintOemUni3* CreatePlugin() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClass(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IPrintOemUni3* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    return object;
  }

  // A job's device object with a stored private area built from defaults.
  void PrepareDevice() {
    std::memset(&dm, 0, sizeof dm);
    dm.dmSize = sizeof dm;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmPrintQuality = 600;
    JXPrivateDevMode block;
    ASSERT_TRUE(block.FillDefaults(JXPublicDevMode::FromDevMode(dm), JXDefaultsContext{}));
    expanded.assign(block.Data(), block.Data() + kJXExpandedSize);
    area.assign(kJXStoredSize, 0);
    DevModeZLIB zlib;
    ASSERT_EQ(zlib.PackTo(area.data(), block.Data()), 1);
    procs = DRVPROCS{};
    procs.DrvWriteSpoolBuf = &SpoolBuf;
    devobj = DEVOBJ{};
    devobj.dwSize = sizeof devobj;
    devobj.pPublicDM = &dm;
    devobj.pOEMDM = area.data();
    devobj.pDrvProcs = &procs;
    std::memset(&gdi, 0, sizeof gdi);
    gdi.ulAspectX = gdi.ulAspectY = gdi.ulLogPixelsX = gdi.ulLogPixelsY = 600;
    gdi.ptlPhysOffset = {100, 100};
    gdi.szlPhysSize = {5100, 6600};
    gdi.ulHorzRes = 4900;
    gdi.ulVertRes = 6400;
    std::memset(&devInfo, 0, sizeof devInfo);
  }

  HRESULT EnablePdev(DEVOBJ* obj, PDEVOEM* out, DRVENABLEDATA* core = nullptr) {
    return plugin->EnablePDEV(obj, const_cast<PWSTR>(u"Queue"), 0, nullptr, sizeof gdi, &gdi, sizeof devInfo,
                              &devInfo, core, out);
  }

  tovtest::TempRoot root;
  HMODULE module = nullptr;
  GetClassObjectFn getClass = nullptr;
  CanUnloadFn canUnload = nullptr;
  IPrintOemUni3* plugin = nullptr;
  CoreServices core;
  DEVMODEW dm;
  std::vector<BYTE> expanded;
  std::vector<BYTE> area;
  DRVPROCS procs;
  DEVOBJ devobj;
  GDIINFO gdi;
  DEVINFO devInfo;
};

TEST_F(PluginModule, ClassFactoryAnswersOnlyItsClassAndInterfaces) {
  IUnknown* unknown = nullptr;
  EXPECT_EQ(getClass(IID_IPrintOemUni, IID_IClassFactory, reinterpret_cast<void**>(&unknown)),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(unknown, nullptr);
  void* notThere = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClass(CLSID_OEMRENDER, IID_IPrintOemUni, &notThere), E_NOINTERFACE);
  EXPECT_EQ(notThere, nullptr);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClass(CLSID_OEMRENDER, IID_IUnknown, reinterpret_cast<void**>(&factory)), S_OK);
  // Our own reference was handed out; the factory dies with its last one.
  EXPECT_EQ(factory->AddRef(), 2u);
  EXPECT_EQ(factory->Release(), 1u);

  IUnknown* outer = factory;
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(canUnload(), S_OK);  // the failed query freed the object

  // A live object or a server lock keeps the module.
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni, &object), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnload(), S_OK);
  EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(PluginModule, PlugInObjectAnswersThePlugInInterfaces) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  for (const IID* iid : {&IID_IUnknown, &IID_IPrintOemUni, &IID_IPrintOemUni2, &IID_IPrintOemUni3}) {
    void* same = nullptr;
    ASSERT_EQ(plugin->QueryInterface(*iid, &same), S_OK);
    EXPECT_EQ(same, static_cast<void*>(plugin));
    plugin->Release();
  }
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(plugin->QueryInterface(IID_IPrintOemDriverUni, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

TEST_F(PluginModule, ComFindsTheModuleThroughItsRegisteredClass) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{6D6ABF26-9F38-11D1-882A-00C04FB961EC}\\InprocServer32", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string name = u"tovrender.dll";
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IPrintOemUni* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_OEMRENDER, nullptr, CLSCTX_INPROC_SERVER, IID_IPrintOemUni,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  EXPECT_EQ(object->GetImplementedMethod(const_cast<PSTR>("EnablePDEV")), S_OK);
  object->Release();
  CoFreeUnusedLibraries();
  CoUninitialize();
}

TEST_F(PluginModule, EnableDriverHandsOverTheHookTable) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  DRVENABLEDATA data{};
  EXPECT_EQ(plugin->EnableDriver(0x10000, 11, &data), E_FAIL);
  EXPECT_EQ(plugin->EnableDriver(0x20000, 12, &data), E_FAIL);
  EXPECT_EQ(plugin->EnableDriver(0x10000, 12, nullptr), E_FAIL);
  ASSERT_EQ(plugin->EnableDriver(0x10000, 12, &data), S_OK);
  EXPECT_EQ(data.iDriverVersion, 0x10000u);
  ASSERT_EQ(data.c, 23u);
  const ULONG expected[23] = {19, 18, 20, 69, 74, 71, 68, 23, 33, 32, 24, 35, 34, 58, 57, 70, 31, 14, 15, 16, 76, 17, 12};
  for (int i = 0; i < 23; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(data.pdrvfn[i].iFunc, expected[i]);
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
  }
  EXPECT_EQ(plugin->DisableDriver(), S_OK);
}

TEST_F(PluginModule, GetImplementedMethodAnswers) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  const struct {
    const char* name;
    HRESULT answer;
  } cases[] = {
      {"CommandCallback", S_OK},       {"DisableDriver", S_OK},       {"DisablePDEV", S_OK},
      {"DevMode", S_OK},               {"EnableDriver", S_OK},        {"EnablePDEV", S_OK},
      {"GetInfo", S_OK},               {"GetPDEVAdjustment", S_OK},   {"ResetPDEV", S_OK},
      {"SendFontCmd", S_OK},           {"WritePrinter", S_OK},        {"PublishDriverInterface", S_FALSE},
      {"DownloadPattern", S_FALSE},    {"Compression", S_FALSE},      {"DriverDMS", S_FALSE},
      {"FilterGraphics", S_FALSE},     {"ImageProcessing", S_FALSE},  {"TextOutAsBitmap", S_FALSE},
      {"TTDownloadMethod", S_FALSE},   {"enablepdev", S_FALSE},       {"", S_FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plugin->GetImplementedMethod(const_cast<PSTR>(c.name)), c.answer);
  }
  EXPECT_EQ(plugin->GetImplementedMethod(nullptr), S_FALSE);
}

TEST_F(PluginModule, GetInfoGivesSignatureAndVersions) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  const struct {
    DWORD mode;
    DWORD value;
  } cases[] = {{OEMGI_GETSIGNATURE, 0x4A585549 /* 'JXUI' */}, {OEMGI_GETINTERFACEVERSION, 0x10000}, {OEMGI_GETVERSION, 0x10030}};
  for (const auto& c : cases) {
    DWORD value = 0, needed = 0;
    ASSERT_EQ(plugin->GetInfo(c.mode, &value, sizeof value, &needed), S_OK);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(needed, 4u);
  }
  DWORD needed = 0;
  DWORD small = 0;
  EXPECT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, &small, 2, &needed), E_FAIL);
}

TEST_F(PluginModule, PublishDriverInterfaceKeepsTheCoreServices) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  Stranger stranger;
  EXPECT_EQ(plugin->PublishDriverInterface(&stranger), E_FAIL);
  EXPECT_EQ(plugin->PublishDriverInterface(&core), S_OK);
  EXPECT_EQ(core.refs, 2);
  EXPECT_EQ(plugin->PublishDriverInterface(&stranger), S_OK);  // one is kept already
  EXPECT_EQ(plugin->DisableDriver(), S_OK);
  EXPECT_EQ(core.refs, 1);
}

TEST_F(PluginModule, SendFontCmdWritesTheHeightInPoints) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  PrepareDevice();
  UNIFONTOBJ font{};
  font.pfnGetInfo = &FontInfo;
  const struct {
    const char* command;
    LONG units;
    const char* sent;
  } cases[] = {
      {"\x1B(s#HEIGHTV", 1200, "\x1B(s72.00V"},
      {"\x1B(s#HEIGHTV", 20000, "\x1B(s999.75V"},
      {"\x1B(s#HEIGHTV", 100, "\x1B(s6.00V"},
      {"\x1B(10U", 1200, "\x1B(10U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    g_spooled.clear();
    g_fontHeight = c.units;
    std::string command = c.command;
    FINVOCATION invocation{static_cast<DWORD>(command.size()), reinterpret_cast<PBYTE>(command.data())};
    EXPECT_EQ(plugin->SendFontCmd(&devobj, &font, &invocation), S_OK);
    EXPECT_EQ(g_spooled, c.sent);
  }
  g_spooled.clear();
  FINVOCATION empty{0, nullptr};
  EXPECT_EQ(plugin->SendFontCmd(&devobj, &font, &empty), S_OK);
  EXPECT_EQ(plugin->SendFontCmd(&devobj, &font, nullptr), S_OK);
  EXPECT_TRUE(g_spooled.empty());
}

TEST_F(PluginModule, EnablePdevNeedsTheDriverServicesAndAReadableArea) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  PrepareDevice();
  PDEVOEM pdev = reinterpret_cast<PDEVOEM>(1);

  EXPECT_EQ(EnablePdev(nullptr, &pdev), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));

  SetLastError(0);
  EXPECT_EQ(EnablePdev(&devobj, &pdev), E_FAIL);  // nothing published
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(devobj.pdevOEM, nullptr);
  EXPECT_EQ(pdev, nullptr);

  ASSERT_EQ(plugin->PublishDriverInterface(&core), S_OK);
  std::vector<BYTE> garbage(kJXStoredSize, 0x5A);
  devobj.pOEMDM = garbage.data();
  SetLastError(0);
  EXPECT_EQ(EnablePdev(&devobj, &pdev), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(devobj.pdevOEM, nullptr);
}

TEST_F(PluginModule, PdevLifeThroughThePlugIn) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  PrepareDevice();
  ASSERT_EQ(plugin->PublishDriverInterface(&core), S_OK);
  core.options = {{"CompatibilityMode", "Enabled"}, {"JXPDLType", "PDL_PCL6"}};
  devInfo.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_OPAQUERECT;
  DRVFN coreFns[] = {{INDEX_DrvStartPage, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&CoreStartPage))}};
  DRVENABLEDATA coreTable{PRINTER_OEMINTF_VERSION, 1, coreFns};
  DRVENABLEDATA hooks{};
  ASSERT_EQ(plugin->EnableDriver(0x10000, 12, &hooks), S_OK);

  PDEVOEM out = nullptr;
  ASSERT_EQ(EnablePdev(&devobj, &out, &coreTable), S_OK);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(devobj.pdevOEM, out);
  auto* pdev = static_cast<RenderPDEV*>(out);
  EXPECT_EQ(pdev->signature, 0xFFEEEEDDu);
  EXPECT_EQ(pdev->driverInterface, &core);
  EXPECT_EQ(devInfo.flGraphicsCaps, static_cast<ULONG>(GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL));
  ASSERT_EQ(pdev->settings, pdev->settingsCopy);
  // The PDL type the GPD names filled the settings gap, and the packed area
  // of the job's DEVMODE carries it.
  DWORD pdl = 0;
  std::memcpy(&pdl, pdev->settings + 20, 4);
  EXPECT_EQ(pdl, 2u);
  DevModeZLIB zlib;
  int ok = 0;
  DWORD size = 0;
  BYTE* repacked = zlib.UnpackPrivateDevMode(area.data(), &ok, &size);
  ASSERT_NE(repacked, nullptr);
  std::memcpy(&pdl, repacked + 20, 4);
  EXPECT_EQ(pdl, 2u);

  // A hook finds the PDEV through the surface and hands the call on.
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
  g_startPages = 0;
  auto startPage = reinterpret_cast<PFN_DrvStartPage>(reinterpret_cast<void (*)()>(hooks.pdrvfn[kHookStartPage].pfn));
  EXPECT_TRUE(startPage(&surface));
  EXPECT_EQ(g_startPages, 1);
  auto sendPage = reinterpret_cast<PFN_DrvSendPage>(reinterpret_cast<void (*)()>(hooks.pdrvfn[kHookSendPage].pfn));
  EXPECT_FALSE(sendPage(&surface));  // the core offered none

  // A ResetDC: the job state moves on to the new PDEV.
  pdev->pageCount = 4;
  pdev->jobId = 17;
  DEVOBJ next = devobj;
  next.pdevOEM = nullptr;
  PDEVOEM nextOut = nullptr;
  ASSERT_EQ(EnablePdev(&next, &nextOut, &coreTable), S_OK);
  EXPECT_EQ(plugin->ResetPDEV(&devobj, &next), S_OK);
  auto* moved = static_cast<RenderPDEV*>(nextOut);
  EXPECT_EQ(moved->pageCount, 4u);
  EXPECT_EQ(moved->jobId, 17u);

  EXPECT_EQ(plugin->DisablePDEV(&devobj), S_OK);
  EXPECT_EQ(devobj.pdevOEM, nullptr);
  EXPECT_EQ(plugin->DisablePDEV(&next), S_OK);
  EXPECT_EQ(plugin->DisablePDEV(&next), S_OK);  // already gone: ignored
  SetLastError(0);
  EXPECT_EQ(plugin->DisablePDEV(nullptr), S_OK);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(PluginModule, WritePrinterCapturesTheJobWhenTheSpoolerMustNotSeeIt) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  PrepareDevice();
  ASSERT_EQ(plugin->PublishDriverInterface(&core), S_OK);

  DWORD written = 99;
  SetLastError(0);
  EXPECT_EQ(plugin->WritePrinter(nullptr, const_cast<char*>("x"), 1, &written), S_OK);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(written, 0u);
  written = 99;
  EXPECT_EQ(plugin->WritePrinter(&devobj, const_cast<char*>("x"), 0, &written), S_OK);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(plugin->WritePrinter(&devobj, nullptr, 5, &written), S_OK);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(plugin->WritePrinter(&devobj, const_cast<char*>("x"), 1, &written), E_FAIL);  // no PDEV yet
  EXPECT_EQ(written, 0u);

  PDEVOEM out = nullptr;
  ASSERT_EQ(EnablePdev(&devobj, &out), S_OK);
  auto* pdev = static_cast<RenderPDEV*>(out);
  // Processor-side copies: the bytes go to the capture file only.
  DWORD flags = 0x20;
  std::memcpy(pdev->settings + 5848, &flags, 4);
  char temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string capture = std::string(temp) + "JX_capture.tmp";
  ASSERT_LT(capture.size(), sizeof pdev->capturePath);
  std::memcpy(pdev->capturePath, capture.c_str(), capture.size() + 1);
  pdev->captureEnabled = TRUE;
  ASSERT_EQ(plugin->WritePrinter(&devobj, const_cast<char*>("\x1B%-12345X"), 9, &written), S_OK);
  EXPECT_EQ(written, 9u);
  ASSERT_EQ(plugin->WritePrinter(&devobj, const_cast<char*>("@PJL\r\n"), 6, &written), S_OK);
  EXPECT_EQ(written, 6u);

  std::u16string path;
  for (const char* p = pdev->capturePath; *p; ++p) path.push_back(static_cast<char16_t>(*p));
  FILE* file = _wfopen(path.c_str(), u"rb");
  ASSERT_NE(file, nullptr);
  char back[32] = {};
  const size_t got = std::fread(back, 1, sizeof back, file);
  std::fclose(file);
  EXPECT_EQ(std::string(back, got), std::string("\x1B%-12345X@PJL\r\n"));
  EXPECT_EQ(plugin->DisablePDEV(&devobj), S_OK);
  _wremove(path.c_str());
}

TEST_F(PluginModule, GetPdevAdjustmentAnswersOnlyEdgeToEdgeOnAContractDevice) {
  plugin = CreatePlugin();
  ASSERT_NE(plugin, nullptr);
  PrepareDevice();
  LONG margins[4] = {};
  BOOL done = FALSE;
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_PAPER_MARGIN_TYPE, margins, 16, &done), S_FALSE);
  // No queue, so no print contract with the device.
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_FALSE);
  EXPECT_FALSE(done);
}

TEST(PluginMargins, EdgeToEdgeAdjustment) {
  const struct {
    SHORT dpi;
    LONG width, length;
    SHORT orientation;
    LONG expected[4];
  } cases[] = {
      // Letter at 600 dpi: 2 mm are 24 pixels, the page 5100 x 6600.
      {600, 2159, 2794, DMORIENT_PORTRAIT, {48, 48, 5004, 6504}},
      {600, 2159, 2794, DMORIENT_LANDSCAPE, {48, 48, 6504, 5004}},
      // A4 at 300 dpi: 2 mm are 12 pixels (11.81 rounded).
      {300, 2100, 2970, DMORIENT_PORTRAIT, {24, 24, 2432, 3460}},
  };
  for (const auto& c : cases) {
    LONG out[4];
    ComputeEdgeToEdgeAdjustment(c.dpi, c.width, c.length, c.orientation, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << c.dpi << " " << i;
  }
}

}  // namespace
