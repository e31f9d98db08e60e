// The render plug-in module: its exports, its class factory and the plug-in
// object the render core drives for every job.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/dll_profiler.h"
#include "foundation/class_factory.h"
#include "bidi/printer_handle_utils.h"
#include "render/job/command_callback.h"
#include "render/job/hooks.h"
#include "render/job/job_cycle.h"
#include "render/job/render_pdev.h"
#include "render/job/render_plugin.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/oem_devmode.h"
#include "settings/devmode/private_devmode.h"
#include "settings/models/device_render_type.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/system.h"

#define RENDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HINSTANCE g_module = nullptr;
LONG volatile g_serverLocks = 0;
LONG volatile g_objects = 0;

// Printer data as a non-zero DWORD.
bool IsSelectionQueue(HANDLE printer) {
  if (!printer) return false;
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(printer, u"QuessaPrinter", &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
      ERROR_SUCCESS)
    return false;
  return type == REG_DWORD && value != 0;
}

// The queue's colour by the shared rule, with the model's class read through
// the core when it names the device object.
bool QueuePrintsColour(const OEMDMPARAM* param) {
  if (auto* devobj = static_cast<PDEVOBJ>(param->pdriverobj); devobj && devobj->hPrinter == param->hPrinter)
    return IsColorQueue(devobj);
  return QueuePrintsColor(param->hPrinter);
}

// Paper size in tenths of a millimetre: the spooler's form the DEVMODE
// names, else the DEVMODE's own size, else the standard sizes.
bool PaperDimensions(HANDLE printer, const DEVMODEW* dm, LONG* width, LONG* length) {
  char16_t name[CCHFORMNAME + 1] = {};
  std::memcpy(name, dm->dmFormName, sizeof dm->dmFormName);
  DWORD needed = 0;
  if (printer && name[0] != u'\0') {
    GetFormW(printer, name, 1, nullptr, 0, &needed);
    if (needed >= sizeof(FORM_INFO_1W)) {
      std::vector<BYTE> buffer(needed);
      if (GetFormW(printer, name, 1, buffer.data(), needed, &needed)) {
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        *width = form->Size.cx / 100;
        *length = form->Size.cy / 100;
        return true;
      }
    }
  }
  if (dm->dmPaperWidth > 0 && dm->dmPaperLength > 0) {
    *width = dm->dmPaperWidth;
    *length = dm->dmPaperLength;
    return true;
  }
  struct Paper {
    SHORT id;
    LONG w, l;
  };
  static constexpr Paper kPapers[] = {
      {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}, {DMPAPER_A3, 2970, 4200},
      {DMPAPER_A4, 2100, 2970},     {DMPAPER_A5, 1480, 2100},    {DMPAPER_EXECUTIVE, 1842, 2667},
  };
  for (const Paper& p : kPapers) {
    if (p.id == dm->dmPaperSize) {
      *width = p.w;
      *length = p.l;
      return true;
    }
  }
  return false;
}

// The plug-in object.
class IJXQZV5RenderCB : public IPrintOemUni3 {
 public:
  IJXQZV5RenderCB() { InterlockedIncrement(&g_objects); }
  virtual ~IJXQZV5RenderCB() {
    if (driver_) driver_->Release();
    InterlockedDecrement(&g_objects);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintOemUni || riid == IID_IPrintOemUni2 || riid == IID_IPrintOemUni3) {
      *ppv = static_cast<IPrintOemUni3*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* unknown) override {
    if (driver_) return S_OK;
    if (!unknown) return E_FAIL;
    void* found = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IPrintOemDriverUni, &found)) || !found) return E_FAIL;
    driver_ = static_cast<IPrintOemDriverUni*>(found);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    try {
      return GetOemInfo(mode, buffer, size, needed) ? S_OK : E_FAIL;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override {
    try {
      if (!param) return E_FAIL;
      // A default area is made for the public DEVMODE being written when the
      // core names no separate input.
      OEMDMPARAM call = *param;
      if (mode == OEMDM_DEFAULT && !call.pPublicDMIn) call.pPublicDMIn = call.pPublicDMOut;
      if (!HandleOemDevMode(mode, &call, FALSE)) return E_FAIL;
      param->cbBufSize = call.cbBufSize;
      // A selection queue whose device cannot print colour makes every job
      // grey; on a colour queue the job keeps the colour it asked for, so a
      // job the person set to grey is not turned back to colour.
      if ((mode == OEMDM_CONVERT || mode == OEMDM_MERGE) && param->pPublicDMOut && IsSelectionQueue(param->hPrinter) &&
          !QueuePrintsColour(param))
        param->pPublicDMOut->dmColor = DMCOLOR_MONOCHROME;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD version, DWORD size, PDRVENABLEDATA pded) override {
    if (version != kRenderDriverVersion || size < 12 || !pded) return E_FAIL;
    pded->iDriverVersion = kRenderDriverVersion;
    pded->c = kRenderHookCount;
    pded->pdrvfn = const_cast<DRVFN*>(RenderHookTable());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DisableDriver() override {
    if (driver_) {
      driver_->Release();
      driver_ = nullptr;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO* gdiInfo, ULONG,
                                       DEVINFO* devInfo, DRVENABLEDATA* pded, PDEVOEM* pdevOem) override {
    try {
      SpoolerPdevEnvironment env(pdevobj ? pdevobj->hPrinter : nullptr);
      return EnableRenderPdev(pdevobj, driver_, &env, gdiInfo, devInfo, pded, pdevOem);
    } catch (...) {
      if (pdevobj) pdevobj->pdevOEM = nullptr;
      SetLastError(ERROR_INVALID_DATA);
      return E_FAIL;
    }
  }

  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override {
    if (!pdevobj) {
      SetLastError(ERROR_INVALID_DATA);
      return S_OK;
    }
    auto* pdev = static_cast<RenderPDEV*>(pdevobj->pdevOEM);
    if (pdev && pdev->signature == kRenderPdevSignature) {
      RenderDisablePDEV(pdev);
      pdevobj->pdevOEM = nullptr;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ oldObj, PDEVOBJ newObj) override {
    if (oldObj && newObj)
      RenderResetPDEV(static_cast<RenderPDEV*>(oldObj->pdevOEM), static_cast<RenderPDEV*>(newObj->pdevOEM));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR name) override { return RenderGetImplementedMethod(name); }

  HRESULT STDMETHODCALLTYPE DriverDMS(PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD id, DWORD count, PDWORD params, INT*) override {
    try {
      RenderCommandCallback(pdevobj, id, count, params);
    } catch (...) {
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD, PIPPARAMS,
                                            PBYTE*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ, PBYTE, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ font, PFINVOCATION invocation) override {
    try {
      if (!invocation || invocation->dwCount == 0) return S_OK;
      std::string text = BuildFontCommand(invocation->pubCommand, invocation->dwCount, [&](LONG* height) {
        if (!font || !font->pfnGetInfo) return false;
        GETINFO_STDVAR request{};
        request.dwSize = sizeof request;
        request.dwNumOfVariable = 1;
        request.StdVar[0].dwStdVarID = FNT_INFO_FONTHEIGHT;
        DWORD needed = 0;
        if (!font->pfnGetInfo(font, UFO_GETINFO_STDVARIABLE, &request, sizeof request, &needed)) return false;
        *height = request.StdVar[0].lStdVariable;
        return true;
      });
      if (!text.empty() && pdevobj && pdevobj->pDrvProcs && pdevobj->pDrvProcs->DrvWriteSpoolBuf)
        pdevobj->pDrvProcs->DrvWriteSpoolBuf(pdevobj, text.data(), static_cast<DWORD>(text.size()));
    } catch (...) {
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                                            BRUSHOBJ*, POINTL*, MIX) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD type, PVOID buffer, DWORD size,
                                              BOOL* done) override {
    try {
      if (type != PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE || !pdevobj || !pdevobj->pDrvProcs ||
          !pdevobj->pDrvProcs->DrvGetDriverSetting)
        return S_FALSE;
      // The page reaches the sheet's edges exactly when the job tells the
      // device so.
      if (!EdgeToEdgeChosen(pdevobj)) return S_FALSE;
      if (size != 4 * sizeof(LONG) || !buffer) return E_FAIL;
      DevModeZLIB zlib;
      int ok = 0;
      DWORD expandedSize = 0;
      BYTE* settings =
          pdevobj->pOEMDM ? zlib.UnpackPrivateDevMode(static_cast<BYTE*>(pdevobj->pOEMDM), &ok, &expandedSize)
                          : nullptr;
      const DEVMODEW* dm = pdevobj->pPublicDM;
      if (!settings || !dm) {
        SetLastError(ERROR_INVALID_DATA);
        return E_FAIL;
      }
      LONG width = 0, length = 0;
      if (!PaperDimensions(pdevobj->hPrinter, dm, &width, &length)) return S_FALSE;
      LONG margins[4];
      ComputeEdgeToEdgeAdjustment(dm->dmPrintQuality, width, length, dm->dmOrientation, margins);
      std::memcpy(buffer, margins, sizeof margins);
      if (done) *done = TRUE;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written) override {
    try {
      if (!pdevobj) {
        SetLastError(ERROR_INVALID_DATA);
        if (written) *written = 0;
        return S_OK;
      }
      if (!buffer || size == 0) {
        if (written) *written = size;
        return S_OK;
      }
      auto* pdev = static_cast<RenderPDEV*>(pdevobj->pdevOEM);
      if (!pdev || !pdevobj->pPublicDM || !pdev->settings) {
        if (written) *written = 0;
        return E_FAIL;
      }
      DWORD sent = 0;
      if (!RenderOutputIsCaptureOnly(pdev->keyProviderKind, pdev->settings))
        ::WritePrinter(pdevobj->hPrinter, buffer, size, &sent);
      if (pdev->captureEnabled) sent = AppendCapture(pdev, buffer, size);
      if (written) *written = sent;
      return S_OK;
    } catch (...) {
      if (written) *written = 0;
      return E_FAIL;
    }
  }

  HRESULT STDMETHODCALLTYPE DownloadPattern(PDEVOBJ, SURFOBJ*, PVOID, PDWORD) override { return E_NOTIMPL; }

 private:
  LONG volatile refs_ = 1;
  IPrintOemDriverUni* driver_ = nullptr;
};

class IJXQZV5RenderCF : public SingleObjectClassFactory<IJXQZV5RenderCB> {
 public:
  IJXQZV5RenderCF() : SingleObjectClassFactory(&g_serverLocks) {}
};

}  // namespace

RENDER_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    LoadModuleProfiler();
  }
  return TRUE;
}

RENDER_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  try {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_OEMRENDER) return CLASS_E_CLASSNOTAVAILABLE;
    return HandOutClassFactory<IJXQZV5RenderCF>(riid, ppv);
  } catch (...) {
    return E_FAIL;
  }
}

RENDER_EXPORT HRESULT WINAPI DllCanUnloadNow() {
  return g_objects == 0 && g_serverLocks == 0 ? S_OK : S_FALSE;
}
