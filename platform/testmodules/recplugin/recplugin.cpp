// A recording render plug-in for the render core's tests. Every call it
// receives is appended as one line to the file named by TOV_RECPLUGIN_LOG;
// its hooks pass each call on to the core's own entry, so the page still
// prints, and its WritePrinter sends the job's bytes to the queue.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"

namespace {

std::atomic<LONG> g_objects{0};
constexpr DWORD kPrivateSize = 8;
constexpr ULONG kRecorderEscape = 3883;

void Log(const std::string& line) {
  const char* path = std::getenv("TOV_RECPLUGIN_LOG");
  if (!path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

std::string Hex(const void* data, ULONG size) {
  std::string out;
  char buf[4];
  for (ULONG i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof(buf), "%02X", static_cast<const BYTE*>(data)[i]);
    out += buf;
  }
  return out;
}

// The plug-in's PDEV: the core's own entries, by DDI index.
struct RecPdev {
  PFN core[INDEX_LAST + 1] = {};
  IPrintOemDriverUni* driver = nullptr;
  int pages = 0;
};

// The core's interface of the plug-in object that enabled a PDEV; each PDEV
// keeps its own, so a second job's plug-in object going away in another DC
// (a preview pass, an information DC) never takes it from a live one.
IPrintOemDriverUni* DriverOf(PDEVOBJ devobj) {
  auto* pdev = devobj ? static_cast<RecPdev*>(devobj->pdevOEM) : nullptr;
  return pdev ? pdev->driver : nullptr;
}

RecPdev* PdevOf(SURFOBJ* pso) {
  auto* devobj = reinterpret_cast<PDEVOBJ>(pso->dhpdev);
  return static_cast<RecPdev*>(devobj->pdevOEM);
}

template <typename F>
F CoreEntry(SURFOBJ* pso, ULONG index) {
  return reinterpret_cast<F>(PdevOf(pso)->core[index]);
}

void Write(PDEVOBJ pdevobj, const std::string& bytes) {
  DWORD written = 0;
  IPrintOemDriverUni* driver = DriverOf(pdevobj);
  if (!driver) return;
  driver->DrvWriteSpoolBuf(pdevobj, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
}

BOOL HookStartDoc(SURFOBJ* pso, LPWSTR doc, DWORD job) {
  Log("DrvStartDoc " + platform::ToUtf8(doc ? doc : u"") + " job=" + std::to_string(job));
  return CoreEntry<PFN_DrvStartDoc>(pso, INDEX_DrvStartDoc)(pso, doc, job);
}

BOOL HookStartPage(SURFOBJ* pso) {
  RecPdev* pdev = PdevOf(pso);
  ++pdev->pages;
  Log("DrvStartPage " + std::to_string(pdev->pages) + " size=" + std::to_string(pso->sizlBitmap.cx) + "x" +
      std::to_string(pso->sizlBitmap.cy));
  return CoreEntry<PFN_DrvStartPage>(pso, INDEX_DrvStartPage)(pso);
}

BOOL HookSendPage(SURFOBJ* pso) {
  auto* devobj = reinterpret_cast<PDEVOBJ>(pso->dhpdev);
  LONG copies = 0;
  DWORD needed = 0;
  if (IPrintOemDriverUni* driver = DriverOf(devobj))
    driver->DrvGetStandardVariable(devobj, SVI_COPIES, &copies, sizeof(copies), &needed);
  Log("DrvSendPage " + std::to_string(PdevOf(pso)->pages) + " copies=" + std::to_string(copies));
  return CoreEntry<PFN_DrvSendPage>(pso, INDEX_DrvSendPage)(pso);
}

BOOL HookEndDoc(SURFOBJ* pso, ULONG fl) {
  Log("DrvEndDoc " + std::to_string(fl));
  return CoreEntry<PFN_DrvEndDoc>(pso, INDEX_DrvEndDoc)(pso, fl);
}

ULONG HookEscape(SURFOBJ* pso, ULONG esc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Log("DrvEscape " + std::to_string(esc) + " " + Hex(pvIn, pvIn ? cjIn : 0));
  if (esc == kRecorderEscape) {
    // Answers with the bytes it received, reversed.
    for (ULONG i = 0; pvOut && i < cjOut && i < cjIn; ++i)
      static_cast<BYTE*>(pvOut)[i] = static_cast<BYTE*>(pvIn)[cjIn - 1 - i];
    return cjIn;
  }
  if (esc == 3880 && pvOut && cjOut > 0) {
    // The job description a test wrote to the file TOV_RECPLUGIN_JOB_INFO
    // names; unanswered without one.
    const char* path = std::getenv("TOV_RECPLUGIN_JOB_INFO");
    std::ifstream in(path ? path : "", std::ios::binary);
    if (in) {
      in.read(static_cast<char*>(pvOut), static_cast<std::streamsize>(cjOut));
      return 1;
    }
  }
  if (esc == 3907 && pvIn && cjIn >= 536) {
    // The image-watermark record, filled in place: enabled.
    const DWORD on = 1;
    std::memcpy(static_cast<BYTE*>(pvIn) + 532, &on, sizeof on);
    return 1;
  }
  if (esc == 3900 && pvOut && cjOut >= 4) {
    // The job-storage block: a marker in its first field.
    const DWORD marker = 0x3900;
    std::memcpy(pvOut, &marker, sizeof marker);
    return 1;
  }
  return CoreEntry<PFN_DrvEscape>(pso, INDEX_DrvEscape)(pso, esc, cjIn, pvIn, cjOut, pvOut);
}

BOOL HookBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prcl, POINTL* pptl,
                POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop) {
  char line[128];
  std::snprintf(line, sizeof(line), "DrvBitBlt %d,%d,%d,%d rop=%04X color=%06X", prcl->left, prcl->top, prcl->right,
                prcl->bottom, rop, pbo ? pbo->iSolidColor : 0);
  Log(line);
  return CoreEntry<PFN_DrvBitBlt>(trg, INDEX_DrvBitBlt)(trg, src, mask, pco, pxlo, prcl, pptl, pptlMask, pbo,
                                                        pptlBrush, rop);
}

BOOL HookStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                    POINTL* org, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, ULONG mode) {
  char line[128];
  std::snprintf(line, sizeof(line), "DrvStretchBlt %d,%d,%d,%d from %d,%d,%d,%d", prclDst->left, prclDst->top,
                prclDst->right, prclDst->bottom, prclSrc->left, prclSrc->top, prclSrc->right, prclSrc->bottom);
  Log(line);
  return CoreEntry<PFN_DrvStretchBlt>(dst, INDEX_DrvStretchBlt)(dst, src, mask, pco, pxlo, pca, org, prclDst, prclSrc,
                                                                pptlMask, mode);
}

BOOL HookAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    BLENDOBJ* blend) {
  char line[128];
  std::snprintf(line, sizeof(line), "DrvAlphaBlend %d,%d,%d,%d from %d,%d,%d,%d alpha=%d format=%d", prclDst->left,
                prclDst->top, prclDst->right, prclDst->bottom, prclSrc->left, prclSrc->top, prclSrc->right,
                prclSrc->bottom, blend->BlendFunction.SourceConstantAlpha, blend->BlendFunction.AlphaFormat);
  Log(line);
  return CoreEntry<PFN_DrvAlphaBlend>(dst, INDEX_DrvAlphaBlend)(dst, src, pco, pxlo, prclDst, prclSrc, blend);
}

BOOL HookTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
  Log("DrvTextOut " + platform::ToUtf8(std::u16string(pstro->pwszOrg, pstro->cGlyphs)));
  return CoreEntry<PFN_DrvTextOut>(pso, INDEX_DrvTextOut)(pso, pstro, pfo, pco, extra, opaque, fore, back, org, mix);
}

const DRVFN kHooks[] = {
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&HookStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&HookStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&HookSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&HookEndDoc)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&HookEscape)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&HookBitBlt)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&HookTextOut)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&HookStretchBlt)},
    {INDEX_DrvAlphaBlend, reinterpret_cast<PFN>(&HookAlphaBlend)},
};

class Recorder final : public IPrintOemUni3 {
 public:
  Recorder() { ++g_objects; }
  ~Recorder() {
    if (driver_) driver_->Release();
    --g_objects;
    Log("Destroyed");
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPrintOemUni || riid == IID_IPrintOemUni2 || riid == IID_IPrintOemUni3) {
      *ppv = static_cast<IPrintOemUni3*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT PublishDriverInterface(IUnknown* unknown) override {
    void* driver = nullptr;
    if (driver_ || FAILED(unknown->QueryInterface(IID_IPrintOemDriverUni, &driver))) return E_FAIL;
    driver_ = static_cast<IPrintOemDriverUni*>(driver);
    Log("PublishDriverInterface");
    return S_OK;
  }
  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override {
    Log("GetInfo " + std::to_string(mode));
    if (needed) *needed = 4;
    if (mode != OEMGI_GETSIGNATURE || !buffer || size < 4) return E_FAIL;
    std::memcpy(buffer, "RECP", 4);
    return S_OK;
  }
  HRESULT DevMode(DWORD mode, POEMDMPARAM param) override {
    std::string line = "DevMode " + std::to_string(mode);
    if (mode == OEMDM_SIZE) {
      param->cbBufSize = kPrivateSize;
    } else if (mode == OEMDM_DEFAULT) {
      std::memcpy(param->pOEMDMOut, "DEFAULTS", kPrivateSize);
    } else if (mode == OEMDM_MERGE || mode == OEMDM_CONVERT) {
      line += " " + std::string(static_cast<char*>(param->pOEMDMIn), kPrivateSize);
      std::memcpy(param->pOEMDMOut, param->pOEMDMIn, kPrivateSize);
    }
    Log(line);
    return S_OK;
  }
  HRESULT EnableDriver(DWORD version, DWORD size, PDRVENABLEDATA pded) override {
    Log("EnableDriver " + std::to_string(version));
    if (version != PRINTER_OEMINTF_VERSION || size < 12 || !pded) return E_FAIL;
    pded->iDriverVersion = PRINTER_OEMINTF_VERSION;
    pded->c = sizeof(kHooks) / sizeof(kHooks[0]);
    pded->pdrvfn = const_cast<DRVFN*>(kHooks);
    return S_OK;
  }
  HRESULT DisableDriver() override {
    Log("DisableDriver");
    if (driver_) driver_->Release();
    driver_ = nullptr;
    return S_OK;
  }
  HRESULT EnablePDEV(PDEVOBJ pdevobj, PWSTR printer, ULONG, HSURF*, ULONG cjGdi, GDIINFO* gdi, ULONG cjDev,
                     DEVINFO*, DRVENABLEDATA* pded, PDEVOEM* out) override {
    char duplex[64] = {};
    DWORD needed = 0, options = 0;
    driver_->DrvGetDriverSetting(pdevobj, "Duplex", duplex, sizeof(duplex), &needed, &options);
    auto* pdev = new RecPdev();
    pdev->driver = driver_;
    for (ULONG i = 0; i < pded->c; ++i)
      if (pded->pdrvfn[i].iFunc <= INDEX_LAST) pdev->core[pded->pdrvfn[i].iFunc] = pded->pdrvfn[i].pfn;
    Log("EnablePDEV " + platform::ToUtf8(printer) + " gdi=" + std::to_string(cjGdi == sizeof(GDIINFO)) +
        " dev=" + std::to_string(cjDev == sizeof(DEVINFO)) + " dpi=" + std::to_string(gdi->ulLogPixelsX) +
        " duplex=" + duplex + " copies=" + std::to_string(pdevobj->pPublicDM->dmCopies) +
        " private=" + std::string(static_cast<char*>(pdevobj->pOEMDM), kPrivateSize));
    // A test may have the plug-in ask for a page of eight bits a pixel.
    if (const char* bits = std::getenv("TOV_RECPLUGIN_BITS")) gdi->cBitsPixel = static_cast<ULONG>(std::atoi(bits));
    *out = pdev;
    return S_OK;
  }
  HRESULT DisablePDEV(PDEVOBJ pdevobj) override {
    Log("DisablePDEV");
    delete static_cast<RecPdev*>(pdevobj->pdevOEM);
    return S_OK;
  }
  HRESULT ResetPDEV(PDEVOBJ oldObj, PDEVOBJ newObj) override {
    Log("ResetPDEV old=" + std::string(static_cast<char*>(oldObj->pOEMDM), kPrivateSize) +
        " new=" + std::string(static_cast<char*>(newObj->pOEMDM), kPrivateSize));
    // The job's page count goes on in the new PDEV.
    static_cast<RecPdev*>(newObj->pdevOEM)->pages = static_cast<RecPdev*>(oldObj->pdevOEM)->pages;
    return S_OK;
  }
  HRESULT GetImplementedMethod(PSTR name) override {
    std::string n = name ? name : "";
    Log("GetImplementedMethod " + n);
    return n == "WritePrinter" || n == "CommandCallback" || n == "GetPDEVAdjustment" || n == "SendFontCmd" ? S_OK
                                                                                                    : S_FALSE;
  }
  HRESULT DriverDMS(PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT CommandCallback(PDEVOBJ pdevobj, DWORD id, DWORD, PDWORD, INT* result) override {
    Log("CommandCallback " + std::to_string(id));
    Write(pdevobj, "CB" + std::to_string(id) + ";");
    if (result) *result = 0;
    return S_OK;
  }
  HRESULT ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD, PIPPARAMS, PBYTE*) override {
    return E_NOTIMPL;
  }
  HRESULT FilterGraphics(PDEVOBJ, PBYTE, DWORD) override { return E_NOTIMPL; }
  HRESULT Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) override { return E_NOTIMPL; }
  HRESULT MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) override { return E_NOTIMPL; }
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) override { return E_NOTIMPL; }
  HRESULT OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) override { return E_NOTIMPL; }
  HRESULT SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ font, PFINVOCATION fi) override {
    GETINFO_STDVAR request{};
    request.dwSize = sizeof(request);
    request.dwNumOfVariable = 1;
    request.StdVar[0].dwStdVarID = FNT_INFO_FONTHEIGHT;
    DWORD needed = 0;
    BOOL ok = font->pfnGetInfo(font, UFO_GETINFO_STDVARIABLE, &request, sizeof(request), &needed);
    std::string command(reinterpret_cast<char*>(fi->pubCommand), fi->dwCount);
    Log("SendFontCmd " + command + " height=" + (ok ? std::to_string(request.StdVar[0].lStdVariable) : "?"));
    Write(pdevobj, "FONT" + command + ";");
    return S_OK;
  }
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override {
    return E_NOTIMPL;
  }
  HRESULT GetPDEVAdjustment(PDEVOBJ, DWORD type, PVOID, DWORD size, BOOL* done) override {
    Log("GetPDEVAdjustment " + std::to_string(type) + " " + std::to_string(size));
    if (done) *done = FALSE;
    return S_FALSE;
  }
  HRESULT WritePrinter(PDEVOBJ pdevobj, PVOID buffer, DWORD size, PDWORD written) override {
    Log("WritePrinter");
    return ::WritePrinter(pdevobj->hPrinter, buffer, size, written) ? S_OK : E_FAIL;
  }
  HRESULT DownloadPattern(PDEVOBJ, SURFOBJ*, PVOID, PDWORD) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{1};
  IPrintOemDriverUni* driver_ = nullptr;
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new Recorder();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                             void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new Factory();
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return g_objects == 0 ? S_OK : S_FALSE;
}
