// The render plug-in on a real queue of the spooler: custom forms, printer
// data, the device's print contract, and the job's bytes reaching the port.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "render/job/render_pdev.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "test_queue.h"
#include "win32/com.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"

namespace plugin_queue_test {

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

constexpr const char16_t* kDriver = u"TOV Render Test Driver";
// 33 characters, so the device name in the DEVMODE must be cut to "Render queue on the parallel
// po".
constexpr const char16_t* kQueue = u"Render queue on the parallel port";

// The GPD options of the job, answered by the core's driver services and
// by its driver procedures alike.
std::map<std::string, std::string> g_options;

// One lookup behind both routes to the GPD options. The size needed, with the terminator, is
// reported even if the buffer is too small; an unknown feature leaves it untouched.
bool Lookup(PCSTR feature, PVOID out, DWORD size, PDWORD needed) {
  auto it = g_options.find(feature);
  if (it == g_options.end()) return false;
  *needed = static_cast<DWORD>(it->second.size() + 1);
  if (*needed > size) return false;
  std::memcpy(out, it->second.c_str(), *needed);
  return true;
}

BOOL ProcGetDriverSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD) {
  return Lookup(feature, out, size, needed) ? TRUE : FALSE;
}

// The core's side of the COM interface. Only GetDriverSetting gives real answers; the other
// services refuse, so the plug-in has to manage on the options in `g_options`.
class CoreServices : public IPrintOemDriverUni {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IPrintOemDriverUni) {
      *ppv = static_cast<IPrintOemDriverUni*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts, because the object is a member of the fixture and is never destroyed by its
  // last Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD needed,
                                                PDWORD) override {
    return Lookup(feature, out, size, needed) ? S_OK : E_FAIL;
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

// A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
void SetDword(HANDLE printer, const char16_t* name, DWORD value) {
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value), ERROR_SUCCESS);
}

// Drives the plug-in as the core would: load the library, get the object from its class factory,
// publish the driver interface, then hand over a DEVOBJ. Tests set up forms, printer data and
// options before Enable, since that is when the plug-in reads them.
class PluginOnQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Driver(kDriver).Gpd(u"tov.gpd").Queue(kQueue).Port(u"LPT1:")));
    printer = queue_.printer();

    module = LoadLibraryW(u"tovrender.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    auto getClass = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(getClass, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClass(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&plugin)), S_OK);
    factory->Release();
    // Comes before any EnablePDEV, so that the options can be reached through `core`. That object
    // outlives the plug-in, which TearDown releases before the fixture's members are destroyed.
    ASSERT_EQ(plugin->PublishDriverInterface(&core), S_OK);

    // Global, so the options of the test before would still be there.
    g_options.clear();
    std::memset(&dm, 0, sizeof dm);
    dm.dmSize = sizeof dm;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmPrintQuality = 600;
    dm.dmColor = DMCOLOR_MONOCHROME;
    // The plug-in is given the private settings in packed form: defaults are filled in at full
    // size and then compressed into `area`. The offsets used on `pdev->settings` apply to the
    // expanded block, not to this one.
    JXPrivateDevMode block;
    ASSERT_TRUE(block.FillDefaults(JXPublicDevMode::FromDevMode(dm), JXDefaultsContext{}));
    area.assign(kJXStoredSize, 0);
    DevModeZLIB zlib;
    ASSERT_EQ(zlib.PackTo(area.data(), block.Data()), 1);
    procs = DRVPROCS{};
    procs.DrvGetDriverSetting = &ProcGetDriverSetting;
    // Holds pointers to the fixture's members, so a later change to `dm` or `area` is seen by the
    // next call without setting this up again.
    devobj = DEVOBJ{};
    devobj.dwSize = sizeof devobj;
    devobj.hPrinter = printer;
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
  // The order matters: the PDEV goes first, then the object, and the library last, since Release
  // runs code inside it. The checks are for a SetUp that stopped halfway, after which this still
  // runs.
  void TearDown() override {
    if (plugin) {
      // Also reached when a test never enabled a PDEV, as in the merge and edge-to-edge tests, so
      // the plug-in has to accept that.
      plugin->DisablePDEV(&devobj);
      plugin->Release();
    }
    queue_.Close();
    if (module) FreeLibrary(module);
  }

  // EXPECT is used because ASSERT cannot leave a function that returns a value; on failure the
  // result may be null, and callers check it. `out` is not stored in `devobj`, so later calls must
  // find the PDEV from what the plug-in itself recorded.
  RenderPDEV* Enable() {
    PDEVOEM out = nullptr;
    EXPECT_EQ(plugin->EnablePDEV(&devobj, const_cast<PWSTR>(kQueue), 0, nullptr, sizeof gdi, &gdi, sizeof devInfo,
                                 &devInfo, nullptr, &out),
              S_OK);
    return static_cast<RenderPDEV*>(out);
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue_`
  HMODULE module = nullptr;
  IPrintOemUni3* plugin = nullptr;
  CoreServices core;
  DEVMODEW dm;
  std::vector<BYTE> area;
  DRVPROCS procs;
  DEVOBJ devobj;
  GDIINFO gdi;
  DEVINFO devInfo;
};

// The same 8.5 x 11 inch form as in the PDEV tests, but found through the spooler: the width is
// again cut to 8 inches, 4800 pixels. The option must match the form's name exactly as it was
// added.
TEST_F(PluginOnQueue, EnableReadsTheQueuesFormsAndPrinterData) {
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Our Letter"), {215900, 279400}, {0, 0, 215900, 279400}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  SetDword(printer, u"HybridPathSupported", 1);
  g_options["PaperSize"] = "Our Letter";

  RenderPDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(gdi.szlPhysSize.cx, 4800);
  EXPECT_EQ(gdi.szlPhysSize.cy, 6600);
  EXPECT_EQ(gdi.ptlPhysOffset.x, 100);
  EXPECT_EQ(pdev->formWidth, 2159);
  EXPECT_EQ(pdev->formLength, 2794);
  DWORD hybrid = 0;
  std::memcpy(&hybrid, pdev->settings + 15096, 4);
  EXPECT_EQ(hybrid, 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dm.dmDeviceName)),
            std::u16string(kQueue).substr(0, 31));
}

// Three enables of one queue, reading offsets 24 and 36 each time: 2 and 2 for WinPrint, 1 and 3
// for the driver's own processor, 1 and 1 when that processor prints to a file. The port thus
// changes only the second value.
TEST_F(PluginOnQueue, EnableClassifiesTheQueuesPrintProcessor) {
  auto read = [](const BYTE* settings, size_t offset) {
    DWORD v = 0;
    std::memcpy(&v, settings + offset, 4);
    return v;
  };
  RenderPDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(read(pdev->settings, 24), 2u);  // the system's WinPrint plays the journal
  EXPECT_EQ(read(pdev->settings, 36), 2u);
  // The same DEVOBJ is enabled again below, so the old PDEV has to go first.
  plugin->DisablePDEV(&devobj);

  // The driver's own print processor, and then the same on a file port.
  PRINTER_INFO_2W* info = nullptr;
  DWORD needed = 0;
  // Expected to fail: with no buffer it only tells the size.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
  // The strings in the structure point into `buffer`, which must therefore live until the last
  // SetPrinterW.
  info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
  info->pPrintProcessor = const_cast<LPWSTR>(u"tovproc");
  // Null, so that the call does not try to set the security of the queue as well.
  info->pSecurityDescriptor = nullptr;
  ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0)) << GetLastError();
  pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(read(pdev->settings, 24), 1u);
  EXPECT_EQ(read(pdev->settings, 36), 3u);
  plugin->DisablePDEV(&devobj);

  platform::AddLocalPort(u"FILE:");  // the spooler may know it already
  // The structure is reused, so the processor is still `tovproc` and the port is the only
  // difference.
  info->pPortName = const_cast<LPWSTR>(u"FILE:");
  ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0)) << GetLastError();
  pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(read(pdev->settings, 24), 1u);
  EXPECT_EQ(read(pdev->settings, 36), 1u);  // the device gets the data as it is
}

// Letter has the same size as the user form above, yet the page stays 5100 pixels wide and no form
// size is recorded: the cut to whole inches is for forms a user added.
TEST_F(PluginOnQueue, AFormOfTheSpoolerIsNoCustomForm) {
  g_options["PaperSize"] = "Letter";  // a built-in form of the spooler
  RenderPDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(gdi.szlPhysSize.cx, 5100);
  EXPECT_EQ(pdev->formWidth, 0);
  // Starts at a value that cannot be expected, so that the 0 must come from the block. The queue
  // has no HybridPathSupported data here.
  DWORD hybrid = 7;
  std::memcpy(&hybrid, pdev->settings + 15096, 4);
  EXPECT_EQ(hybrid, 0u);
}

// The test opens the job itself and writes through the plug-in to the same printer handle. The
// first write arrives; the second, after the mode is set, must not.
TEST_F(PluginOnQueue, JobBytesReachThePortUnlessTheJobIsHeldBack) {
  RenderPDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  std::string first = "\x1B%-12345X@PJL JOB\r\n";
  ASSERT_EQ(plugin->WritePrinter(&devobj, first.data(), static_cast<DWORD>(first.size()), &written), S_OK);
  EXPECT_EQ(written, first.size());
  // Encrypt-and-print: the rest is for the encryption module, not the port.
  DWORD mode = 1;
  // Changed directly in the live PDEV, which shows that WritePrinter consults the settings on each
  // call and not just at enable time.
  std::memcpy(pdev->settings + 4188, &mode, 4);
  std::string secret = "secret page";
  ASSERT_EQ(plugin->WritePrinter(&devobj, secret.data(), static_cast<DWORD>(secret.size()), &written), S_OK);
  // The call succeeds but reports nothing written. `written` still held the length of the first
  // piece, so the plug-in must have set the 0.
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(EndDocPrinter(printer));
  EXPECT_EQ(queue_.PortOutput(job), first);
}

// Like the test above, but the job is held back by the encryption setting at 4184 on a queue that
// announces a key provider. The announcement is stored before Enable, which reads it.
TEST_F(PluginOnQueue, AnEncryptedJobOnAPinQueueIsHeldBack) {
  const std::u16string pin = u"jx_EmbeddedPin_v1={numeric,4,12}";
  // REG_SZ data is counted in bytes with its terminator, hence size + 1 times two.
  ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData\\JCTData", u"SecurePrintKeyProviders", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(pin.c_str())),
                              static_cast<DWORD>((pin.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RenderPDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->keyProviderKind, 1);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  std::string open = "clear";
  ASSERT_EQ(plugin->WritePrinter(&devobj, open.data(), static_cast<DWORD>(open.size()), &written), S_OK);
  DWORD encrypt = 1;
  std::memcpy(pdev->settings + 4184, &encrypt, 4);
  std::string held = "held";
  ASSERT_EQ(plugin->WritePrinter(&devobj, held.data(), static_cast<DWORD>(held.size()), &written), S_OK);
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(EndDocPrinter(printer));
  EXPECT_EQ(queue_.PortOutput(job), open);
}

// -1 means no provider, as against the 1 of the queue above.
TEST_F(PluginOnQueue, AQueueWithoutAnnouncementHasNoKeyProvider) {
  RenderPDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->keyProviderKind, -1);
}

// One OEMDMPARAM goes through all the modes, so the steps build on each other: printer data set
// early stays in force, and `outDm` keeps its colour from call to call unless it is set again.
TEST_F(PluginOnQueue, MergeOnAPrinterSelectionQueueTakesTheDevicesColour) {
  std::vector<BYTE> out(kJXStoredSize, 0);
  DEVMODEW outDm = dm;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.hModule = module;
  param.pPublicDMIn = &dm;
  param.pPublicDMOut = &outDm;
  param.pOEMDMIn = area.data();
  param.pOEMDMOut = out.data();
  param.cbBufSize = kJXStoredSize;

  ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
  EXPECT_EQ(outDm.dmColor, DMCOLOR_MONOCHROME);  // not a printer-selection queue: left alone
  EXPECT_EQ(std::memcmp(out.data(), area.data(), 8), 0);

  // These two make the queue a printer-selection queue whose device prints in colour. The merge
  // before them shows that nothing happens without them.
  SetDword(printer, u"QuessaPrinter", 1);
  SetDword(printer, u"QuesIsColorDevice", 1);
  // A colour device prints each job in the colour it asked for: a grey job
  // stays grey, a colour one colour.
  ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
  EXPECT_EQ(outDm.dmColor, DMCOLOR_MONOCHROME);
  // Only the output is changed; the input stays monochrome. The colour survives the merge, so the
  // decision rests on the output DEVMODE.
  outDm.dmColor = DMCOLOR_COLOR;
  ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
  EXPECT_EQ(outDm.dmColor, DMCOLOR_COLOR);
  // A device that prints mono makes every job grey.
  SetDword(printer, u"QuesOverrideColor", 0);
  ASSERT_EQ(plugin->DevMode(OEMDM_CONVERT, &param), S_OK);
  EXPECT_EQ(outDm.dmColor, DMCOLOR_MONOCHROME);
  // Back to colour, so that the next result tells the overrides apart: the queue's 0 would make it
  // grey, the user's 1 keeps it.
  outDm.dmColor = DMCOLOR_COLOR;
  // A restricted user's own override comes first.
  const std::u16string guid = u"{1B4C6A52-0D7E-4A0F-9C11-5E2A7B3D9F01}";
  // Names the restricted user; the key created below under HKEY_CURRENT_USER carries the same
  // GUID, which is how the two are connected.
  ASSERT_EQ(SetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(guid.c_str())),
                              static_cast<DWORD>((guid.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  HKEY user = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (u"Software\\Morvane-Tessaly\\" + guid).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &user, nullptr),
            ERROR_SUCCESS);
  DWORD colour = 1;
  ASSERT_EQ(RegSetValueExW(user, u"QuesOverrideColor", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&colour),
                           sizeof colour),
            ERROR_SUCCESS);
  RegCloseKey(user);
  ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
  EXPECT_EQ(outDm.dmColor, DMCOLOR_COLOR);

  OEMDMPARAM size{};
  size.cbSize = sizeof size;
  size.hPrinter = printer;
  size.hModule = module;
  // The size query needs no buffers and returns its answer in cbBufSize.
  ASSERT_EQ(plugin->DevMode(OEMDM_SIZE, &size), S_OK);
  EXPECT_EQ(size.cbBufSize, 5096u);
  // 100 bytes cannot take the 5096 of a stored block, so the call must fail and not write a part
  // of it.
  param.cbBufSize = 100;
  EXPECT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), E_FAIL);
  // The default area is a stored block that unpacks to the current layout.
  param.cbBufSize = kJXStoredSize;
  // Cleared so that the block unpacked below can only be what the default call wrote.
  std::fill(out.begin(), out.end(), 0);
  ASSERT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
  DevModeZLIB zlib;
  int ok = 0;
  DWORD expandedSize = 0;
  BYTE* expanded = zlib.UnpackPrivateDevMode(out.data(), &ok, &expandedSize);
  ASSERT_NE(expanded, nullptr);
  EXPECT_TRUE(JXPrivateDevMode(expanded, expandedSize).IsValid());
  // A damaged area is replaced by the defaults instead of being passed on.
  std::vector<BYTE> damaged(kJXStoredSize, 0x33);
  param.pOEMDMIn = damaged.data();
  ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
  EXPECT_NE(zlib.UnpackPrivateDevMode(out.data(), &ok, &expandedSize), nullptr);
}

// Works without a PDEV: the adjustment depends on the DEVMODE, two options and the contract
// version in the printer data. S_FALSE stands for nothing to adjust, E_FAIL for a bad buffer.
TEST_F(PluginOnQueue, EdgeToEdgeMarginsOnADeviceWithAPrintContract) {
  LONG margins[4] = {};
  BOOL done = FALSE;
  g_options = {{"EdgeToEdgeSupport_PC", "Enabled"}, {"EdgeToEdge_PC", "TRUE"}};
  // Without the device's print contract in the bidi cache nothing is adjusted.
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_FALSE);

  DWORD major = 1;
  ASSERT_EQ(SetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", u"PRINT_CONTRACT_VERSION_MAJOR", REG_DWORD,
                              reinterpret_cast<LPBYTE>(&major), sizeof major),
            ERROR_SUCCESS);
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_OK);
  EXPECT_TRUE(done);
  // Origin x and y, then width and height. The letter page keeps 48 pixels on each side: 5100 - 96
  // = 5004 and 6600 - 96 = 6504.
  const LONG expected[4] = {48, 48, 5004, 6504};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(margins[i], expected[i]) << i;

  // Four LONGs take 16 bytes; one less must be refused.
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 15, &done), E_FAIL);
  // The form the DEVMODE names gives the paper size: A4 at 600 dpi.
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Photo A4"), {210000, 297000}, {0, 0, 210000, 297000}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  // Nine characters with the terminator, two bytes each. `devobj` points to this DEVMODE, so the
  // next call sees the name.
  std::memcpy(dm.dmFormName, u"Photo A4", 18);
  ASSERT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_OK);
  // 210000 micrometres at 600 dpi are 4960.6 pixels, rounded to 4961; less 96 that is 4865. The
  // height comes to 7015.7, so 7016 - 96 = 6920. Dropping the fractions would make both one too
  // small.
  const LONG a4[4] = {48, 48, 4865, 6920};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(margins[i], a4[i]) << i;

  // Off, or on where the device does not support it: the page keeps the
  // paper's printable area, as the job's EDGETOEDGE=NO says.
  g_options["EdgeToEdge_PC"] = "FALSE";
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_FALSE);
  g_options = {{"EdgeToEdgeSupport_PC", "Disabled"}, {"EdgeToEdge_PC", "TRUE"}};
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_FALSE);
  // With the switch missing altogether the result is the same as for FALSE.
  g_options = {{"EdgeToEdgeSupport_PC", "Enabled"}};
  EXPECT_EQ(plugin->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, 16, &done), S_FALSE);
}

}  // namespace

}  // namespace plugin_queue_test
