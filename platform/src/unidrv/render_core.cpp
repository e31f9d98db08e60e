// The generic driver's render core: one device on a queue. It reads the
// description file, loads the render plug-in the driver's INI names, calls
// it in the order the generic driver does (publish the driver interface,
// GetInfo, DevMode, EnableDriver, EnablePDEV, GetPDEVAdjustment; DisablePDEV
// and DisableDriver at the end), passes each DDI call to the plug-in's hook
// or draws it itself on the page raster, sends the description file's
// commands (command callbacks for those with a callback id) and writes the
// job's bytes through the plug-in's WritePrinter or to the queue.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unidrv_devmode.h"
#include "platform/unidrv_driver.h"
#include "platform/unidrv_host.h"
#include "render_core_bands.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/spooler.h"

namespace platform {

namespace {


constexpr LONG kMasterUnits = 1200;

// The most bytes of one band of a banded page.
constexpr size_t kBandBytes = size_t{1} << 20;

// Rank of a command's order section: the sequence in which the generic
// driver sends them.
int SectionRank(const std::string& order) {
  static const char* kSections[] = {"JOB_SETUP", "DOC_SETUP", "PAGE_SETUP", "PAGE_FINISH", "DOC_FINISH",
                                    "JOB_FINISH"};
  std::string section = order.substr(0, order.find('.'));
  for (int i = 0; i < 6; ++i)
    if (section == kSections[i]) return i;
  return -1;
}

int OrderNumber(const std::string& order) {
  size_t dot = order.find('.');
  if (dot == std::string::npos) return 0;
  try {
    return std::stoi(order.substr(dot + 1));
  } catch (...) {
    return 0;
  }
}

bool ParsePair(const std::string& text, LONG* a, LONG* b) {
  return std::sscanf(text.c_str(), "PAIR(%d, %d)", a, b) == 2 || std::sscanf(text.c_str(), "PAIR(%d,%d)", a, b) == 2;
}

class Device;

// IPrintOemDriverUni over one device; the device owns it and outlives every
// reference the plug-in keeps (DisableDriver releases it before).
class DriverUni final : public IPrintOemDriverUni {
 public:
  explicit DriverUni(Device* device) : device_(device) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IPrintOemDriverUni)) {
      *ppv = static_cast<IPrintOemDriverUni*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return refs_ > 0 ? --refs_ : 0; }
  HRESULT DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
                              PDWORD pdwOptionsReturned) override;
  HRESULT DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) override;
  HRESULT DrvXMoveTo(PDEVOBJ, INT, DWORD, INT* piResult) override {
    if (piResult) *piResult = 0;
    return E_NOTIMPL;
  }
  HRESULT DrvYMoveTo(PDEVOBJ, INT, DWORD, INT* piResult) override {
    if (piResult) *piResult = 0;
    return E_NOTIMPL;
  }
  HRESULT DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize,
                                 PDWORD pcbNeeded) override;
  HRESULT DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                        MIX) override {
    return E_NOTIMPL;
  }
  HRESULT DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD) override {
    DWORD done = 0;
    return DrvWriteSpoolBuf(pdevobj, pBuffer, cbSize, &done);
  }
  ULONG refs() const { return refs_; }

 private:
  Device* device_;
  ULONG refs_ = 0;
};

Device* FromDevObj(PDEVOBJ pdevobj);
Device* FromSurface(SURFOBJ* pso);

// The devices whose open page is kept in a journal, by page surface: the
// core's drawing entries see any surface a plug-in hands them, and only
// these are the pages of a device.
std::mutex g_journalLock;
std::map<const SURFOBJ*, Device*> g_journaling;

Device* JournalingDevice(const SURFOBJ* pso) {
  std::lock_guard<std::mutex> lock(g_journalLock);
  auto it = g_journaling.find(pso);
  return it == g_journaling.end() ? nullptr : it->second;
}

class Device final : public UnidrvDevice {
 public:
  Device() : driverUni_(this) {
    std::memset(&devobj_, 0, sizeof(devobj_));
    std::memset(&procs_, 0, sizeof(procs_));
    std::memset(&gdiInfo_, 0, sizeof(gdiInfo_));
    std::memset(&devInfo_, 0, sizeof(devInfo_));
    std::memset(&surface_, 0, sizeof(surface_));
  }
  ~Device() override { Close(); }

  DWORD Open(const UnidrvDeviceOptions& options);

  bool HasPlugin() const override { return plugin_ != nullptr; }
  const GDIINFO& GdiInfo() const override { return gdiInfo_; }
  const DEVINFO& DevInfo() const override { return devInfo_; }
  const GpdFile& Gpd() const override { return *gpd_; }
  PDEVOBJ DevObj() override { return &devobj_; }
  SURFOBJ* Surface() override { return &surface_; }
  const RasterPage& Page() const override { return page_; }
  DWORD JobId() const override { return jobId_; }

  BOOL StartDoc(const std::u16string& docName) override;
  BOOL StartPage() override;
  BOOL SendPage() override;
  BOOL EndDoc(bool abort) override;
  BOOL Reset(const std::vector<BYTE>& devmode) override;
  ULONG Escape(ULONG escape, const void* in, ULONG inSize, void* out, ULONG outSize) override;

  BOOL Paint(const RECTL& rect, COLORREF color) override;
  BOOL BitBlt(SURFOBJ* source, const RECTL& target, const POINTL& sourceOrigin, ROP4 rop) override;
  BOOL StretchBlt(SURFOBJ* source, const RECTL& target, const RECTL& sourceRect) override;
  BOOL AlphaBlend(SURFOBJ* source, const RECTL& target, const RECTL& sourceRect, const RECTL& clip,
                  const BLENDFUNCTION& blend) override;
  BOOL LineTo(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) override;
  BOOL TextOut(const std::u16string& text, const RECTL& bounds, COLORREF color,
               const std::function<void(RasterPage&)>& drawOnRaster, const RECTL* opaque,
               COLORREF background, const RECTL* ink) override;
  BOOL StrokeLine(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color, ULONG lineFlags, LONG width) override;
  DWORD WriteSpoolBuf(const void* data, DWORD size) override;
  BOOL SendFontCommand(const std::string& invocation, LONG heightMasterUnits) override;

  // Services to the plug-in.
  HRESULT GetDriverSetting(PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD options);
  HRESULT GetStandardVariable(DWORD index, PVOID out, DWORD size, PDWORD needed);

  // The core's own DDI entries.
  static BOOL CoreStartDoc(SURFOBJ* pso, LPWSTR, DWORD) { return FromSurface(pso) ? TRUE : FALSE; }
  static BOOL CoreStartPage(SURFOBJ* pso) {
    Device* d = FromSurface(pso);
    return d && d->CoreStartPageImpl();
  }
  static BOOL CoreSendPage(SURFOBJ* pso) {
    Device* d = FromSurface(pso);
    return d && d->CoreSendPageImpl();
  }
  static BOOL CoreEndDoc(SURFOBJ* pso, ULONG fl) {
    Device* d = FromSurface(pso);
    return d && d->CoreEndDocImpl(fl);
  }
  static ULONG CoreEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
    Device* d = FromSurface(pso);
    return d ? d->CoreEscapeImpl(iEsc, cjIn, pvIn) : 0;
  }
  static BOOL CoreStartBanding(SURFOBJ*, POINTL* pptl) {
    if (pptl) *pptl = POINTL{0, 0};
    return TRUE;
  }
  static BOOL CoreNextBand(SURFOBJ* pso, POINTL* pptl) {
    // The next band's origin; after the last one, (-1, -1) and the page's
    // end. A page not drawn in bands is one band.
    Device* d = FromSurface(pso);
    if (!d) return FALSE;
    const LONG next = d->bandTop_ + d->bandRows_;
    const bool more = d->banding_ && next < d->page_.height;
    if (pptl) *pptl = more ? POINTL{0, next} : POINTL{-1, -1};
    if (!more && d->banding_) d->SendCommands(3);  // PAGE_FINISH
    return TRUE;
  }

  // A call the engine draws on the device's surface at once: where that
  // surface is a band being sent, the band is no longer white outside the
  // areas its own calls drew on.
  static void DrawnDirectly(SURFOBJ* surface) {
    if (Device* d = FromSurface(surface)) d->bandWhiteOutside_ = false;
  }

  // The core's drawing entries: on a page kept in a journal the call is
  // kept, else the engine draws it.
  static BOOL CoreCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect, POINTL* point) {
    if (Device* d = JournalingDevice(dst)) return d->journal_.CopyBits(dst->iBitmapFormat, src, clip, rect, point);
    DrawnDirectly(dst);
    return EngCopyBits(dst, src, clip, xlate, rect, point);
  }
  static BOOL CoreBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
                         POINTL* srcPt, POINTL* maskPt, BRUSHOBJ* brush, POINTL* brushOrg, ROP4 rop) {
    if (Device* d = JournalingDevice(dst))
      return d->journal_.BitBlt(dst->iBitmapFormat, src, clip, rect, srcPt, brush, rop);
    DrawnDirectly(dst);
    return EngBitBlt(dst, src, mask, clip, xlate, rect, srcPt, maskPt, brush, brushOrg, rop);
  }
  static BOOL CoreStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                             COLORADJUSTMENT* ca, POINTL* htOrg, RECTL* dstRect, RECTL* srcRect, POINTL* maskPt,
                             ULONG mode) {
    if (Device* d = JournalingDevice(dst))
      return d->journal_.StretchBlt(dst->iBitmapFormat, src, clip, dstRect, srcRect);
    DrawnDirectly(dst);
    return EngStretchBlt(dst, src, mask, clip, xlate, ca, htOrg, dstRect, srcRect, maskPt, mode);
  }
  static BOOL CoreAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                             RECTL* srcRect, BLENDOBJ* blend) {
    if (Device* d = JournalingDevice(dst))
      return d->journal_.AlphaBlend(dst->iBitmapFormat, src, clip, dstRect, srcRect, blend);
    DrawnDirectly(dst);
    return EngAlphaBlend(dst, src, clip, xlate, dstRect, srcRect, blend);
  }
  static BOOL CoreLineTo(SURFOBJ* pso, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
                         RECTL* bounds, MIX mix) {
    if (Device* d = JournalingDevice(pso)) return d->journal_.LineTo(pso->iBitmapFormat, clip, brush, x1, y1, x2, y2);
    DrawnDirectly(pso);
    return EngLineTo(pso, clip, brush, x1, y1, x2, y2, bounds, mix);
  }
  static BOOL CorePaint(SURFOBJ* pso, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix) {
    if (Device* d = JournalingDevice(pso))
      return d->journal_.Paint(pso->iBitmapFormat, clip, brush, pso->sizlBitmap.cx, pso->sizlBitmap.cy);
    DrawnDirectly(pso);
    return EngPaint(pso, clip, brush, org, mix);
  }
  static BOOL CoreTextOut(SURFOBJ* pso, STROBJ* str, FONTOBJ*, CLIPOBJ* clip, RECTL*, RECTL* opaque, BRUSHOBJ* fore,
                          BRUSHOBJ* back, POINTL*, MIX) {
    Device* d = FromSurface(pso);
    if (!d) return FALSE;
    if (opaque && back) CoreBitBlt(pso, nullptr, nullptr, clip, nullptr, opaque, nullptr, nullptr, back, nullptr, 0xF0F0);
    if (d->pendingText_ && *d->pendingText_) {
      if (JournalingDevice(pso) == d) {
        d->journal_.Text(*d->pendingText_, d->pendingInk_);
      } else {
        d->bandWhiteOutside_ = false;
        (*d->pendingText_)(d->page_);
      }
    } else if (str && str->cGlyphs && fore) {
      // Each glyph a box of its share of the text's extent, a pixel apart.
      const RECTL& b = str->rclBkGround;
      const LONG n = static_cast<LONG>(str->cGlyphs), w = b.right - b.left;
      for (LONG i = 0; i < n; ++i) {
        RECTL glyph{b.left + w * i / n, b.top, b.left + w * (i + 1) / n - 1, b.bottom};
        if (glyph.right > glyph.left)
          CoreBitBlt(pso, nullptr, nullptr, clip, nullptr, &glyph, nullptr, nullptr, fore, nullptr, 0xF0F0);
      }
    }
    return TRUE;
  }
  static BOOL CoreQueryDeviceSupport(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return FALSE;
  }
  static BOOL CoreRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }
  static BOOL CoreStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush, POINTL*,
                             LINEATTRS*, MIX mix) {
    // The core strokes the segments it was handed, one pixel wide; other
    // paths are flattened by GDI before they reach it.
    Device* d = FromSurface(pso);
    if (!d || !d->pendingStroke_ || path != &d->pendingStroke_->path) return FALSE;
    const RECTL& l = d->pendingStroke_->line;
    return CoreLineTo(pso, clip, brush, l.left, l.top, l.right, l.bottom, nullptr, mix);
  }
  static BOOL CoreFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, ULONG) { return FALSE; }
  static BOOL CoreStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                    POINTL*, MIX, ULONG) {
    return FALSE;
  }

 private:
  PFN Hook(ULONG index) const {
    auto it = hooks_.find(index);
    return it == hooks_.end() ? nullptr : it->second;
  }
  template <typename F>
  F Entry(ULONG index, F core) const {
    PFN hook = Hook(index);
    return hook ? reinterpret_cast<F>(hook) : core;
  }

  DWORD LoadPlugin(const std::u16string& module);
  bool EnablePdev();
  void BuildDevMode(const std::vector<BYTE>& input);
  void ApplyDevModeSelections();
  void FillDeviceInfo();
  std::string ColorModeAttribute(const char* key) const;
  void SendCommands(int sectionRank);
  void Close();
  BOOL CoreStartPageImpl();
  BOOL CoreSendPageImpl();
  RasterPage SheetOfPage() const;
  BOOL CoreEndDocImpl(ULONG fl);
  ULONG CoreEscapeImpl(ULONG iEsc, ULONG cjIn, PVOID pvIn);
  void ClearPage(bool allocate);
  void StopJournal();
  BOOL SendBands();
  void DrawBand(LONG top);

  DriverUni driverUni_;
  DEVOBJ devobj_;
  DRVPROCS procs_;
  GDIINFO gdiInfo_;
  DEVINFO devInfo_;
  SURFOBJ surface_;
  RasterPage page_;
  // The last page's pixel buffer, kept for the next page: a fresh page-sized
  // allocation is faulted in page by page, which cost more than drawing.
  std::vector<BYTE> spareBits_;
  std::unique_ptr<GpdFile> gpd_;
  GpdSelections selections_;
  GpdSelections requested_;  // the caller's selections over the defaults
  UnidrvPersonality personality_ = UnidrvPersonality::Gpd;
  std::u16string printerName_;
  std::u16string datatype_ = u"RAW";  // of the document's spooler job
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  IPrintOemUni* plugin_ = nullptr;
  IPrintOemUni2* plugin2_ = nullptr;  // same object, when it has the interface
  bool pluginWrites_ = false;
  bool driverEnabled_ = false;
  bool pdevEnabled_ = false;
  std::map<ULONG, PFN> hooks_;
  std::vector<DRVFN> coreFns_;
  DRVENABLEDATA coreDed_{};
  std::vector<BYTE> devmode_;
  LONG dpiX_ = 300, dpiY_ = 300;
  LONG paperW_ = 0, paperH_ = 0;  // master units, as the page is drawn (turned for landscape)
  LONG sheetW_ = 0, sheetH_ = 0;  // master units, the paper's own width and length
  bool greyPage_ = false;           // a monochrome job: 8 bits of grey a pixel
  bool pluginSendsRaster_ = false;  // the plug-in writes the page raster itself
  DWORD jobId_ = 0;
  bool docStarted_ = false;
  bool jobSetupSent_ = false;
  bool inPage_ = false;
  DWORD pageNumber_ = 0;
  const std::function<void(RasterPage&)>* pendingText_ = nullptr;
  struct Stroke {
    PATHOBJ path{};
    RECTL line{};  // the segment's two end points
  };
  const Stroke* pendingStroke_ = nullptr;
  // A page too large for one surface is kept in the journal and drawn in
  // bands of bandRows_ rows when it is sent; bandTop_ is the band drawn.
  size_t surfaceLimit_ = kPageSurfaceLimit;
  bool banding_ = false;
  LONG bandRows_ = 0;
  LONG bandTop_ = 0;
  PageJournal journal_;
  RasterPage band_;
  // Whether band_ is white outside the areas its last calls drew on,
  // bandDrawn_ (in the band's coordinates). The plug-in reads the band it is
  // handed; drawing of the core's on it while the page is sent clears this.
  bool bandWhiteOutside_ = false;
  std::vector<RECTL> bandDrawn_;
  // The page area of the text coverage being drawn, while TextOut runs.
  const RECTL* pendingInk_ = nullptr;
};

Device* FromDevObj(PDEVOBJ pdevobj) {
  if (!pdevobj) return nullptr;
  return static_cast<Device*>(pdevobj->hEngine);
}

Device* FromSurface(SURFOBJ* pso) {
  return pso ? FromDevObj(reinterpret_cast<PDEVOBJ>(pso->dhpdev)) : nullptr;
}

// DRVPROCS entries.
DWORD ProcWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size) {
  Device* d = FromDevObj(pdevobj);
  return d ? d->WriteSpoolBuf(buffer, size) : 0;
}
INT ProcMoveTo(PDEVOBJ, INT, DWORD) { return 0; }
BOOL ProcGetDriverSetting(PVOID pdriverobj, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD options) {
  Device* d = FromDevObj(static_cast<PDEVOBJ>(pdriverobj));
  return d && SUCCEEDED(d->GetDriverSetting(feature, out, size, needed, options));
}
BOOL ProcGetStandardVariable(PDEVOBJ pdevobj, DWORD index, PVOID out, DWORD size, PDWORD needed) {
  Device* d = FromDevObj(pdevobj);
  return d && SUCCEEDED(d->GetStandardVariable(index, out, size, needed));
}
BOOL ProcGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) { return FALSE; }
DWORD ProcWriteAbortBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD) {
  return ProcWriteSpoolBuf(pdevobj, buffer, size);
}

HRESULT DriverUni::DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize,
                                       PDWORD pcbNeeded, PDWORD pdwOptionsReturned) {
  Device* d = pdriverobj ? FromDevObj(static_cast<PDEVOBJ>(pdriverobj)) : device_;
  return d ? d->GetDriverSetting(Feature, pOutput, cbSize, pcbNeeded, pdwOptionsReturned) : E_INVALIDARG;
}

HRESULT DriverUni::DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) {
  Device* d = pdevobj ? FromDevObj(pdevobj) : device_;
  DWORD written = d ? d->WriteSpoolBuf(pBuffer, cbSize) : 0;
  if (pdwResult) *pdwResult = written;
  return written == cbSize ? S_OK : E_FAIL;
}

HRESULT DriverUni::DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize,
                                          PDWORD pcbNeeded) {
  Device* d = pdevobj ? FromDevObj(pdevobj) : device_;
  return d ? d->GetStandardVariable(dwIndex, pBuffer, cbSize, pcbNeeded) : E_INVALIDARG;
}

DWORD Device::Open(const UnidrvDeviceOptions& options) {
  printerName_ = options.printerName;
  if (!options.datatype.empty()) datatype_ = options.datatype;
  if (options.pageSurfaceLimit) surfaceLimit_ = options.pageSurfaceLimit;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(printerName_.c_str(), &printer_, &defaults)) {
    DWORD e = GetLastError();
    return e ? e : ERROR_INVALID_PRINTER_NAME;
  }
  // The driver's files: its description file and the INI among its
  // dependent files.
  std::filesystem::path gpdPath = options.gpdFile;
  std::u16string iniWindows = options.iniFile.empty() ? u"" : ToWindowsPath(options.iniFile.string());
  UnidrvDriverFiles files;
  if (ReadUnidrvDriverFiles(printer_, &files)) {
    if (gpdPath.empty()) gpdPath = files.gpd;
    if (iniWindows.empty()) iniWindows = files.ini;
    personality_ = PersonalityOfDataFile(options.gpdFile.empty() ? files.dataFile : options.gpdFile.u16string());
  }
  if (gpdPath.empty()) return ERROR_UNKNOWN_PRINTER_DRIVER;
  std::string error;
  gpd_ = GpdFile::Load(gpdPath, &error);
  if (!gpd_) {
    ReportUnreadableDescription(printerName_, error);
    return ERROR_INVALID_DATA;
  }
  selections_ = gpd_->Defaults();
  for (const auto& [feature, option] : options.selections) {
    const GpdFeature* f = gpd_->FindFeature(feature);
    if (!f || !f->FindOption(option)) return ERROR_INVALID_PARAMETER;
    selections_[feature] = option;
  }
  requested_ = options.selections;

  devobj_.dwSize = sizeof(DEVOBJ);
  devobj_.hEngine = this;
  devobj_.hPrinter = printer_;
  procs_.DrvWriteSpoolBuf = ProcWriteSpoolBuf;
  procs_.DrvXMoveTo = ProcMoveTo;
  procs_.DrvYMoveTo = ProcMoveTo;
  procs_.DrvGetDriverSetting = ProcGetDriverSetting;
  procs_.DrvGetStandardVariable = ProcGetStandardVariable;
  procs_.DrvGetGPDData = ProcGetGPDData;
  procs_.DrvWriteAbortBuf = ProcWriteAbortBuf;
  devobj_.pDrvProcs = &procs_;

  std::u16string module = UnidrvPluginModule(iniWindows, u"OEMDriverFile1");
  if (!module.empty()) {
    DWORD e = LoadPlugin(module);
    if (e != ERROR_SUCCESS) return e;
  }
  BuildDevMode(options.devmode);
  ApplyDevModeSelections();
  FillDeviceInfo();

  // The core's own entries, handed to the plug-in so that its hooks can
  // pass calls on.
  coreFns_ = {
      {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&CoreCopyBits)},
      {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&CoreBitBlt)},
      {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&CoreStretchBlt)},
      {INDEX_DrvAlphaBlend, reinterpret_cast<PFN>(&CoreAlphaBlend)},
      {INDEX_DrvTextOut, reinterpret_cast<PFN>(&CoreTextOut)},
      {INDEX_DrvStartPage, reinterpret_cast<PFN>(&CoreStartPage)},
      {INDEX_DrvSendPage, reinterpret_cast<PFN>(&CoreSendPage)},
      {INDEX_DrvEscape, reinterpret_cast<PFN>(&CoreEscape)},
      {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&CoreStartDoc)},
      {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&CoreEndDoc)},
      {INDEX_DrvNextBand, reinterpret_cast<PFN>(&CoreNextBand)},
      {INDEX_DrvStartBanding, reinterpret_cast<PFN>(&CoreStartBanding)},
      {INDEX_DrvLineTo, reinterpret_cast<PFN>(&CoreLineTo)},
      {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&CoreStrokePath)},
      {INDEX_DrvFillPath, reinterpret_cast<PFN>(&CoreFillPath)},
      {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(&CoreStrokeAndFillPath)},
      {INDEX_DrvQueryDeviceSupport, reinterpret_cast<PFN>(&CoreQueryDeviceSupport)},
      {INDEX_DrvPaint, reinterpret_cast<PFN>(&CorePaint)},
      {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&CoreRealizeBrush)},
  };
  coreDed_.iDriverVersion = PRINTER_OEMINTF_VERSION;
  coreDed_.c = static_cast<ULONG>(coreFns_.size());
  coreDed_.pdrvfn = coreFns_.data();

  if (plugin_ && !EnablePdev()) return ERROR_INVALID_DATA;
  ClearPage(false);
  return ERROR_SUCCESS;
}

bool Device::EnablePdev() {
  // The plug-in's printable area (origin and size in device pixels), asked
  // first: the plug-in lays out its pages on the area it is enabled with.
  if (plugin2_ && plugin_->GetImplementedMethod(const_cast<PSTR>("GetPDEVAdjustment")) == S_OK) {
    LONG margins[4] = {};
    BOOL done = FALSE;
    if (plugin2_->GetPDEVAdjustment(&devobj_, PDEV_ADJUST_IMAGEABLE_ORIGIN_AREA_TYPE, margins, sizeof(margins),
                                    &done) == S_OK &&
        done && margins[0] >= 0 && margins[1] >= 0) {
      gdiInfo_.ptlPhysOffset = POINTL{margins[0], margins[1]};
      if (margins[2] > 0 && margins[3] > 0) {
        gdiInfo_.ulHorzRes = static_cast<ULONG>(margins[2]);
        gdiInfo_.ulVertRes = static_cast<ULONG>(margins[3]);
      }
    }
  }
  PDEVOEM pdevOem = nullptr;
  std::u16string name = printerName_;
  HRESULT hr = plugin_->EnablePDEV(&devobj_, name.data(), 0, nullptr, sizeof(GDIINFO), &gdiInfo_, sizeof(DEVINFO),
                                   &devInfo_, &coreDed_, &pdevOem);
  if (FAILED(hr) || !pdevOem) return false;
  devobj_.pdevOEM = pdevOem;
  pdevEnabled_ = true;
  // A plug-in that asks for eight bits a pixel has the page drawn in grey.
  if (gdiInfo_.cBitsPixel == 8) {
    greyPage_ = true;
    devInfo_.iDitherFormat = BMF_8BPP;
  }
  return true;
}

BOOL Device::Reset(const std::vector<BYTE>& devmode) {
  if (inPage_) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  // The old device object and its DEVMODE stay valid until the plug-in has
  // moved its state and disabled the old PDEV.
  std::vector<BYTE> oldDevmode = std::move(devmode_);
  DEVOBJ old = devobj_;
  selections_ = gpd_->Defaults();
  for (const auto& [feature, option] : requested_) selections_[feature] = option;
  devobj_.pdevOEM = nullptr;
  BuildDevMode(devmode);
  ApplyDevModeSelections();
  std::memset(&gdiInfo_, 0, sizeof(gdiInfo_));
  std::memset(&devInfo_, 0, sizeof(devInfo_));
  FillDeviceInfo();
  if (plugin_ && pdevEnabled_) {
    if (!EnablePdev()) {
      // The old PDEV goes on printing the job.
      devmode_ = std::move(oldDevmode);
      devobj_ = old;
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    plugin_->ResetPDEV(&old, &devobj_);
    plugin_->DisablePDEV(&old);
  }
  ClearPage(false);
  return TRUE;
}

DWORD Device::LoadPlugin(const std::u16string& module) {
  module_ = LoadLibraryW(module.c_str());
  if (!module_) return ERROR_MOD_NOT_FOUND;
  // The newest interface the plug-in has: 3, then 2, then 1.
  void* object = nullptr;
  HRESULT hr = CreateUnidrvPluginObject(module_, CLSID_OEMRENDER, {&IID_IPrintOemUni3, &IID_IPrintOemUni2, &IID_IPrintOemUni},
                                        &object, nullptr);
  if (hr == E_NOINTERFACE && !GetProcAddress(module_, "DllGetClassObject")) return ERROR_PROC_NOT_FOUND;
  if (FAILED(hr) || !object) return ERROR_INVALID_DATA;
  plugin_ = static_cast<IPrintOemUni*>(object);
  void* second = nullptr;
  if (SUCCEEDED(plugin_->QueryInterface(IID_IPrintOemUni2, &second)) && second) {
    // Keep the reference count as one: the pointer is the same object.
    plugin2_ = static_cast<IPrintOemUni2*>(second);
    plugin2_->Release();
  }

  if (FAILED(plugin_->PublishDriverInterface(static_cast<IUnknown*>(&driverUni_)))) return ERROR_INVALID_DATA;
  BYTE signature[64] = {};
  DWORD needed = 0;
  if (FAILED(plugin_->GetInfo(OEMGI_GETSIGNATURE, signature, sizeof(signature), &needed)))
    return ERROR_INVALID_DATA;
  DRVENABLEDATA ded{};
  if (FAILED(plugin_->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof(DRVENABLEDATA), &ded))) return ERROR_INVALID_DATA;
  driverEnabled_ = true;
  for (ULONG i = 0; i < ded.c && ded.pdrvfn; ++i) hooks_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  pluginWrites_ = plugin2_ && plugin_->GetImplementedMethod(const_cast<PSTR>("WritePrinter")) == S_OK;
  return ERROR_SUCCESS;
}

namespace {

// The public fields of `in` that `mask` and its dmFields name, copied into
// *dm; the names are added to dm's dmFields.
void CopyPublicFields(const DEVMODEW& in, DWORD mask, DEVMODEW* dm) {
  const DWORD f = in.dmFields & mask;
  if (f & DM_ORIENTATION) dm->dmOrientation = in.dmOrientation;
  if (f & DM_PAPERSIZE) dm->dmPaperSize = in.dmPaperSize;
  if (f & DM_PAPERLENGTH) dm->dmPaperLength = in.dmPaperLength;
  if (f & DM_PAPERWIDTH) dm->dmPaperWidth = in.dmPaperWidth;
  if (f & DM_SCALE) dm->dmScale = in.dmScale;
  if (f & DM_COPIES) dm->dmCopies = in.dmCopies;
  if (f & DM_DEFAULTSOURCE) dm->dmDefaultSource = in.dmDefaultSource;
  if (f & DM_PRINTQUALITY) dm->dmPrintQuality = in.dmPrintQuality;
  if (f & DM_COLOR) dm->dmColor = in.dmColor;
  if (f & DM_DUPLEX) dm->dmDuplex = in.dmDuplex;
  if (f & DM_YRESOLUTION) dm->dmYResolution = in.dmYResolution;
  if (f & DM_TTOPTION) dm->dmTTOption = in.dmTTOption;
  if (f & DM_COLLATE) dm->dmCollate = in.dmCollate;
  if (f & DM_FORMNAME) std::copy_n(in.dmFormName, CCHFORMNAME, dm->dmFormName);
  if (f & DM_LOGPIXELS) dm->dmLogPixels = in.dmLogPixels;
  if (f & DM_NUP) dm->dmNup = in.dmNup;
  if (f & DM_ICMMETHOD) dm->dmICMMethod = in.dmICMMethod;
  if (f & DM_ICMINTENT) dm->dmICMIntent = in.dmICMIntent;
  if (f & DM_MEDIATYPE) dm->dmMediaType = in.dmMediaType;
  if (f & DM_DITHERTYPE) dm->dmDitherType = in.dmDitherType;
  dm->dmFields |= f;
}

}  // namespace

void Device::BuildDevMode(const std::vector<BYTE>& input) {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof(dm));
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR | DM_DUPLEX;
  dm.dmOrientation = 1;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmCopies = 1;
  dm.dmColor = 1;
  dm.dmDuplex = 1;
  size_t name = std::min<size_t>(printerName_.size(), CCHDEVICENAME - 1);
  std::copy_n(printerName_.begin(), name, dm.dmDeviceName);
  // Without a DEVMODE of the job's, the public fields say what the
  // description file's selections say (paper, colour, duplex ...).
  PublicFieldsFromSelections(*gpd_, personality_, selections_, &dm);
  const DEVMODEW* in = nullptr;
  UnidrvDevmodeParts parts;
  if (input.size() >= sizeof(DEVMODEW)) {
    in = reinterpret_cast<const DEVMODEW*>(input.data());
    if (in->dmSize >= sizeof(DEVMODEW) && input.size() >= static_cast<size_t>(in->dmSize) + in->dmDriverExtra) {
      // Only the fields the job names are its own, as an application that
      // fills in those it cares about expects; they win over the options of
      // the job's area, and the others are filled in from the final options
      // afterwards.
      dm.dmSpecVersion = in->dmSpecVersion;
      dm.dmDriverVersion = in->dmDriverVersion;
      dm.dmFields = 0;
      CopyPublicFields(*in, ~DWORD{0}, &dm);
      // The options the UI chose travel in the core's own area.
      SplitUnidrvDevmode(input.data(), input.size(), personality_, &parts);
      ReadCoreSelections(input.data(), input.size(), *gpd_, personality_, &selections_);
    } else {
      in = nullptr;
    }
  }
  // The printer's own options (installed accessories, memory ...) are the
  // queue's, not the document's: a DEVMODE carries them at whatever its
  // sheet last saw, often the file's defaults. A caller that names one
  // explicitly still wins.
  const GpdSelections queue = ReadPrinterSelections(printer_, *gpd_);
  for (const auto& [feature, option] : queue)
    if (!requested_.count(feature)) selections_[feature] = option;
  DWORD privateSize = 0;
  if (plugin_) {
    OEMDMPARAM param{};
    param.cbSize = sizeof(OEMDMPARAM);
    param.pdriverobj = &devobj_;
    param.hPrinter = printer_;
    param.hModule = module_;
    if (SUCCEEDED(plugin_->DevMode(OEMDM_SIZE, &param))) privateSize = param.cbBufSize;
  }
  devmode_ = BuildUnidrvDevmode(dm, *gpd_, personality_, selections_, privateSize);
  if (in)
    WriteCoreNupOption(devmode_.data(), devmode_.size(), *gpd_, personality_,
                       ReadCoreNupOption(input.data(), input.size(), *gpd_, personality_));
  UnidrvDevmodeParts own;
  SplitUnidrvDevmode(devmode_.data(), devmode_.size(), personality_, &own);
  devobj_.pPublicDM = reinterpret_cast<PDEVMODEW>(devmode_.data());
  devobj_.pOEMDM = privateSize ? devmode_.data() + own.pluginOffset : nullptr;
  if (plugin_ && privateSize) {
    OEMDMPARAM param{};
    param.cbSize = sizeof(OEMDMPARAM);
    param.pdriverobj = &devobj_;
    param.hPrinter = printer_;
    param.hModule = module_;
    param.pPublicDMOut = devobj_.pPublicDM;
    param.pOEMDMOut = devobj_.pOEMDM;
    param.cbBufSize = privateSize;
    plugin_->DevMode(OEMDM_DEFAULT, &param);
    // The job's plug-in area is merged over the default only when it covers
    // the size the plug-in asked for: the plug-in reads that many bytes, and a
    // shorter area (an application's own, or a cut one) keeps the defaults.
    if (in && parts.pluginSize >= privateSize) {
      std::vector<BYTE> jobPrivate(input.begin() + parts.pluginOffset,
                                   input.begin() + parts.pluginOffset + privateSize);
      param.pPublicDMIn = const_cast<PDEVMODEW>(in);
      param.pOEMDMIn = jobPrivate.data();
      plugin_->DevMode(OEMDM_MERGE, &param);
    }
  }
}

void Device::ApplyDevModeSelections() {
  // The public fields win over the core's area, as an application that set
  // them expects; the area then says what the job prints with.
  SelectionsFromPublicFields(*gpd_, personality_, *devobj_.pPublicDM, &selections_);
  WriteCoreSelections(devmode_.data(), devmode_.size(), *gpd_, personality_, selections_);
  // The fields the job does not name then say what it prints with.
  DEVMODEW* dm = devobj_.pPublicDM;
  const DWORD named = dm->dmFields;
  DEVMODEW chosen = *dm;
  chosen.dmFields = 0;
  PublicFieldsFromSelections(*gpd_, personality_, selections_, &chosen);
  CopyPublicFields(chosen, ~named, dm);
  // A job that names its paper by size alone gets the paper's dimensions
  // too (tenths of a millimetre, as the paper lies in its tray): the
  // plug-in compares pages by them.
  if ((named & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != (DM_PAPERLENGTH | DM_PAPERWIDTH)) {
    const GpdFeature* paper = gpd_->FindFeature("PaperSize");
    const GpdOption* o = paper ? paper->FindOption(selections_["PaperSize"]) : nullptr;
    auto dims = o ? o->attributes.find("PageDimensions") : decltype(o->attributes.end()){};
    LONG w = 0, h = 0;
    if (o && dims != o->attributes.end() && ParsePair(dims->second, &w, &h) && w > 0 && h > 0) {
      dm->dmPaperWidth = static_cast<SHORT>((static_cast<int64_t>(w) * 254 + kMasterUnits / 2) / kMasterUnits);
      dm->dmPaperLength = static_cast<SHORT>((static_cast<int64_t>(h) * 254 + kMasterUnits / 2) / kMasterUnits);
      dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
  }
}

void Device::FillDeviceInfo() {
  auto attribute = [&](const char* feature, const char* key) -> std::string {
    const GpdFeature* f = gpd_->FindFeature(feature);
    if (!f) return "";
    const GpdOption* o = f->FindOption(selections_[feature]);
    if (!o) return "";
    auto it = o->attributes.find(key);
    return it == o->attributes.end() ? "" : it->second;
  };
  LONG x = 0, y = 0;
  if (ParsePair(attribute("Resolution", "DPI"), &x, &y) && x > 0 && y > 0) {
    dpiX_ = x;
    dpiY_ = y;
  }
  paperW_ = 9921;  // A4 in master units, when the file gives no size
  paperH_ = 14031;
  if (ParsePair(attribute("PaperSize", "PageDimensions"), &x, &y) && x > 0 && y > 0) {
    paperW_ = x;
    paperH_ = y;
  }
  // The device is told the paper as it lies in its tray; a landscape page
  // only turns the surface the job draws on.
  sheetW_ = paperW_;
  sheetH_ = paperH_;
  // The part of the sheet the device prints on: the whole sheet unless the
  // paper names a printable area inside it.
  LONG areaW = paperW_, areaH = paperH_, originX = 0, originY = 0;
  if (ParsePair(attribute("PaperSize", "PrintableArea"), &x, &y) && x > 0 && y > 0 && x <= paperW_ &&
      y <= paperH_) {
    areaW = x;
    areaH = y;
    if (ParsePair(attribute("PaperSize", "PrintableOrigin"), &x, &y) && x >= 0 && y >= 0 && x + areaW <= paperW_ &&
        y + areaH <= paperH_) {
      originX = x;
      originY = y;
    } else {
      originX = (paperW_ - areaW) / 2;
      originY = (paperH_ - areaH) / 2;
    }
  }
  if (selections_["Orientation"] == "LANDSCAPE_CC270") {
    // Turned a quarter: the sheet's left margin becomes the page's top one.
    const LONG bottom = paperH_ - originY - areaH;
    std::swap(paperW_, paperH_);
    std::swap(areaW, areaH);
    originY = originX;
    originX = bottom;
  }
  const auto pixels = [](LONG master, LONG dpi) {
    return static_cast<LONG>(static_cast<int64_t>(master) * dpi / kMasterUnits);
  };
  LONG pixelsX = pixels(paperW_, dpiX_);
  LONG pixelsY = pixels(paperH_, dpiY_);
  const LONG offsetX = pixels(originX, dpiX_), offsetY = pixels(originY, dpiY_);
  const LONG printableX = std::min(pixels(areaW, dpiX_), pixelsX - offsetX);
  const LONG printableY = std::min(pixels(areaH, dpiY_), pixelsY - offsetY);

  gdiInfo_.ulVersion = 0x5000;
  gdiInfo_.ulTechnology = DT_RASPRINTER;
  gdiInfo_.ulHorzSize = static_cast<ULONG>(areaW * 254 / (kMasterUnits * 10));
  gdiInfo_.ulVertSize = static_cast<ULONG>(areaH * 254 / (kMasterUnits * 10));
  gdiInfo_.ulHorzRes = static_cast<ULONG>(printableX);
  gdiInfo_.ulVertRes = static_cast<ULONG>(printableY);
  // A monochrome job draws on a grey page. A colour mode whose planes and
  // bits a pixel are both 0 says that the plug-in sends the raster itself,
  // so the core leaves its own picture of the page out.
  const GpdFeature* colorMode = gpd_->FindFeature(GpdStandardFeatureKeyword(GpdStandardFeature::ColorMode));
  greyPage_ = colorMode && IsMonochromeColorMode(selections_[colorMode->keyword]);
  pluginSendsRaster_ = plugin_ && ColorModeAttribute("DevNumOfPlanes") == "0" && ColorModeAttribute("DevBPP") == "0";
  gdiInfo_.cBitsPixel = greyPage_ ? 8 : 24;
  gdiInfo_.cPlanes = 1;
  gdiInfo_.ulNumColors = static_cast<ULONG>(-1);
  gdiInfo_.ulLogPixelsX = static_cast<ULONG>(dpiX_);
  gdiInfo_.ulLogPixelsY = static_cast<ULONG>(dpiY_);
  gdiInfo_.ulAspectX = static_cast<ULONG>(dpiY_);
  gdiInfo_.ulAspectY = static_cast<ULONG>(dpiX_);
  gdiInfo_.ulAspectXY = static_cast<ULONG>(std::lround(std::sqrt(double(dpiX_) * dpiX_ + double(dpiY_) * dpiY_)));
  gdiInfo_.ptlPhysOffset = POINTL{offsetX, offsetY};
  gdiInfo_.szlPhysSize = SIZEL{pixelsX, pixelsY};
  gdiInfo_.ulDevicePelsDPI = static_cast<ULONG>(dpiX_);
  devInfo_.flGraphicsCaps = GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_OPAQUERECT;
  devInfo_.iDitherFormat = greyPage_ ? BMF_8BPP : BMF_24BPP;
}

std::string Device::ColorModeAttribute(const char* key) const {
  // The selected colour mode's value, else the file's own where it
  // describes a single colour mode without the feature.
  if (const GpdFeature* f = gpd_->FindFeature(GpdStandardFeatureKeyword(GpdStandardFeature::ColorMode))) {
    auto selected = selections_.find(f->keyword);
    const GpdOption* o = selected == selections_.end() ? nullptr : f->FindOption(selected->second);
    if (!o) return "";
    auto it = o->attributes.find(key);
    return it == o->attributes.end() ? "" : it->second;
  }
  return gpd_->Keyword(key).value_or("");
}

void Device::StopJournal() {
  std::lock_guard<std::mutex> lock(g_journalLock);
  g_journaling.erase(&surface_);
}

void Device::ClearPage(bool allocate) {
  // The page's pixels exist from a page's start on: a DC that only records
  // its pages (or has none yet) holds no page-sized raster.
  StopJournal();
  journal_.Clear();
  band_ = RasterPage{};
  bandWhiteOutside_ = false;
  banding_ = false;
  bandTop_ = bandRows_ = 0;
  // The page a job draws on is the printable area; its origin is the
  // area's top left corner, as an application's coordinates are.
  const LONG width = static_cast<LONG>(gdiInfo_.ulHorzRes), height = static_cast<LONG>(gdiInfo_.ulVertRes);
  const LONG bytes = greyPage_ ? 1 : 3;
  const LONG stride = (width * bytes + 3) & ~3;
  const size_t pageBytes = static_cast<size_t>(std::max<LONG>(stride, 0)) * static_cast<size_t>(std::max<LONG>(height, 0));
  if (page_.bits.capacity() > spareBits_.capacity()) spareBits_ = std::move(page_.bits);
  if (allocate) {
    page_ = RasterPage{};
    page_.width = width;
    page_.height = height;
    page_.bytesPerPixel = bytes;
    page_.stride = stride;
    // A page larger than the limit is kept as its calls and drawn in bands
    // when it is sent, when the plug-in sends it: the core's own picture of
    // the page is made from the whole page.
    banding_ = pluginSendsRaster_ && pageBytes > surfaceLimit_ && stride > 0;
    if (banding_) {
      // Bands smaller than the limit: a band's buffer is touched again for
      // every band and stays in the processor's caches, where a band of the
      // limit's size is mostly memory the system hands out page by page.
      const size_t bandBytes = std::min(surfaceLimit_, kBandBytes);
      bandRows_ = static_cast<LONG>(std::max<size_t>(1, bandBytes / static_cast<size_t>(stride)));
      std::lock_guard<std::mutex> lock(g_journalLock);
      g_journaling[&surface_] = this;
    } else {
      page_.bits = std::move(spareBits_);
      spareBits_ = std::vector<BYTE>();
      page_.bits.assign(pageBytes, 0xFF);
    }
  } else {
    page_ = RasterPage{};
  }
  surface_.dhpdev = reinterpret_cast<DHPDEV>(&devobj_);
  surface_.sizlBitmap = SIZEL{width, height};
  surface_.cjBits = static_cast<ULONG>(page_.bits.size());
  surface_.pvBits = page_.bits.empty() ? nullptr : page_.bits.data();
  surface_.pvScan0 = surface_.pvBits;
  surface_.lDelta = stride;
  surface_.iBitmapFormat = greyPage_ ? BMF_8BPP : BMF_24BPP;
  surface_.iType = STYPE_BITMAP;
  surface_.fjBitmap = BMF_TOPDOWN;
}

HRESULT Device::GetDriverSetting(PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD options) {
  if (!feature) return E_INVALIDARG;
  std::string value;
  auto it = selections_.find(feature);
  if (it != selections_.end()) {
    value = it->second;
  } else if (auto keyword = gpd_->Keyword(feature)) {
    value = *keyword;
  } else {
    if (needed) *needed = 0;
    return E_INVALIDARG;
  }
  DWORD want = static_cast<DWORD>(value.size() + 1);
  if (needed) *needed = want;
  if (options) *options = 1;
  if (!out || size < want) return E_OUTOFMEMORY;
  std::memcpy(out, value.c_str(), want);
  return S_OK;
}

HRESULT Device::GetStandardVariable(DWORD index, PVOID out, DWORD size, PDWORD needed) {
  LONG value = 0;
  const DEVMODEW* dm = devobj_.pPublicDM;
  switch (index) {
    case SVI_COPIES: value = dm && dm->dmCopies > 0 ? dm->dmCopies : 1; break;
    case SVI_TEXTXRES:
    case SVI_GRAPHICSXRES: value = dpiX_; break;
    case SVI_TEXTYRES:
    case SVI_GRAPHICSYRES: value = dpiY_; break;
    case SVI_PHYSPAPERWIDTH: value = sheetW_; break;
    case SVI_PHYSPAPERLENGTH: value = sheetH_; break;
    case SVI_PAGENUMBER: value = static_cast<LONG>(pageNumber_); break;
    default:
      return E_INVALIDARG;
  }
  if (needed) *needed = sizeof(DWORD);
  if (!out || size < sizeof(DWORD)) return E_OUTOFMEMORY;
  std::memcpy(out, &value, sizeof(value));
  return S_OK;
}

DWORD Device::WriteSpoolBuf(const void* data, DWORD size) {
  if (!data || size == 0) return 0;
  DWORD written = 0;
  if (pluginWrites_) {
    if (FAILED(plugin2_->WritePrinter(&devobj_, const_cast<void*>(data), size, &written))) return 0;
    return written;
  }
  if (!docStarted_ || !::WritePrinter(printer_, const_cast<void*>(data), size, &written)) return 0;
  return written;
}

// The device font handed to SendFontCmd, with the standard variables its
// GetInfo answers.
struct CoreFont {
  UNIFONTOBJ ufo;  // first, so the plug-in's pointer is the record's
  Device* device;
  LONG height;
  LONG dpiX, dpiY;
};

BOOL FontGetInfo(PUNIFONTOBJ pufo, DWORD info, PVOID data, DWORD size, PDWORD needed) {
  auto* font = reinterpret_cast<CoreFont*>(pufo);
  if (!font || info != UFO_GETINFO_STDVARIABLE) return FALSE;
  auto* request = static_cast<GETINFO_STDVAR*>(data);
  if (!request || size < sizeof(GETINFO_STDVAR) || request->dwNumOfVariable == 0) return FALSE;
  DWORD want = static_cast<DWORD>(2 * sizeof(DWORD) + request->dwNumOfVariable * 2 * sizeof(DWORD));
  if (needed) *needed = want;
  if (size < want) return FALSE;
  for (DWORD i = 0; i < request->dwNumOfVariable; ++i) {
    auto* var = &request->StdVar[0] + i;
    switch (var->dwStdVarID) {
      case FNT_INFO_FONTHEIGHT: var->lStdVariable = font->height; break;
      case FNT_INFO_TEXTXRES: var->lStdVariable = font->dpiX; break;
      case FNT_INFO_TEXTYRES: var->lStdVariable = font->dpiY; break;
      default: var->lStdVariable = 0; break;
    }
  }
  return TRUE;
}

BOOL Device::SendFontCommand(const std::string& invocation, LONG heightMasterUnits) {
  if (!docStarted_) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  if (plugin_ && plugin_->GetImplementedMethod(const_cast<PSTR>("SendFontCmd")) == S_OK) {
    CoreFont font{};
    font.ufo.pfnGetInfo = FontGetInfo;
    font.device = this;
    font.height = heightMasterUnits;
    font.dpiX = dpiX_;
    font.dpiY = dpiY_;
    std::vector<BYTE> bytes(invocation.begin(), invocation.end());
    FINVOCATION fi{static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
    return SUCCEEDED(plugin_->SendFontCmd(&devobj_, &font.ufo, &fi));
  }
  if (invocation.empty()) return TRUE;
  return WriteSpoolBuf(invocation.data(), static_cast<DWORD>(invocation.size())) == invocation.size();
}

void Device::SendCommands(int sectionRank) {
  std::vector<const GpdCommand*> due;
  for (const GpdCommand* c : gpd_->AllCommands()) {
    if (SectionRank(c->order) != sectionRank) continue;
    // An option's command is sent only when the option is selected.
    if (!c->feature.empty()) {
      auto it = selections_.find(c->feature);
      if (it == selections_.end() || it->second != c->option) continue;
    }
    due.push_back(c);
  }
  std::stable_sort(due.begin(), due.end(), [](const GpdCommand* a, const GpdCommand* b) {
    return OrderNumber(a->order) < OrderNumber(b->order);
  });
  for (const GpdCommand* c : due) {
    if (c->callbackId) {
      if (plugin_) {
        INT result = 0;
        plugin_->CommandCallback(&devobj_, *c->callbackId, 0, nullptr, &result);
      }
    } else if (!c->invocation.empty()) {
      WriteSpoolBuf(c->invocation.data(), static_cast<DWORD>(c->invocation.size()));
    }
  }
}

BOOL Device::StartDoc(const std::u16string& docName) {
  if (docStarted_) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  std::u16string name = docName;
  std::u16string datatype = datatype_;
  DOC_INFO_1W info{name.data(), nullptr, datatype.data()};
  // The job carries the device's DEVMODE, as the DC has it now.
  PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), 0};
  ResetPrinterW(printer_, &defaults);
  jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  if (!jobId_) return FALSE;
  docStarted_ = true;
  jobSetupSent_ = false;
  pageNumber_ = 0;
  auto startDoc = Entry<PFN_DrvStartDoc>(INDEX_DrvStartDoc, &CoreStartDoc);
  if (!startDoc(&surface_, name.data(), jobId_)) {
    EndDoc(true);
    return FALSE;
  }
  return TRUE;
}

BOOL Device::CoreStartPageImpl() {
  if (!jobSetupSent_) {
    SendCommands(0);  // JOB_SETUP
    SendCommands(1);  // DOC_SETUP
    jobSetupSent_ = true;
  }
  SendCommands(2);  // PAGE_SETUP
  return TRUE;
}

BOOL Device::StartPage() {
  if (!docStarted_) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  ++pageNumber_;
  ClearPage(true);
  StartPagePrinter(printer_);
  inPage_ = true;
  return Entry<PFN_DrvStartPage>(INDEX_DrvStartPage, &CoreStartPage)(&surface_);
}

BOOL Device::CoreSendPageImpl() {
  // Without a plug-in that sends the page, the core's page is the raster
  // itself, as a PNG image; a plug-in that sends it has done so already.
  // Nothing on the device makes the copies of a plain page, so each page
  // is sent as often as the job asks.
  if (!pluginSendsRaster_) {
    std::vector<BYTE> png = EncodeRasterPng(SheetOfPage(), dpiX_);
    const DEVMODEW* dm = devobj_.pPublicDM;
    int copies = !plugin_ && dm && (dm->dmFields & DM_COPIES) && dm->dmCopies > 1 ? dm->dmCopies : 1;
    for (int i = 0; i < copies; ++i)
      if (png.empty() || WriteSpoolBuf(png.data(), static_cast<DWORD>(png.size())) != png.size()) return FALSE;
  }
  SendCommands(3);  // PAGE_FINISH
  return TRUE;
}

RasterPage Device::SheetOfPage() const {
  // The device's picture is of the whole sheet: the page drawn on the
  // printable area stands at that area's origin, the margins white.
  const LONG width = gdiInfo_.szlPhysSize.cx, height = gdiInfo_.szlPhysSize.cy;
  const LONG ox = gdiInfo_.ptlPhysOffset.x, oy = gdiInfo_.ptlPhysOffset.y;
  if ((ox == 0 && oy == 0 && width == page_.width && height == page_.height) || page_.bits.empty() || width <= 0 ||
      height <= 0 || ox < 0 || oy < 0 || ox + page_.width > width || oy + page_.height > height)
    return page_;
  RasterPage sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.bytesPerPixel = page_.bytesPerPixel;
  sheet.stride = (width * page_.bytesPerPixel + 3) & ~3;
  sheet.bits.assign(static_cast<size_t>(sheet.stride) * static_cast<size_t>(height), 0xFF);
  const size_t rowBytes = static_cast<size_t>(page_.width) * static_cast<size_t>(page_.bytesPerPixel);
  for (LONG y = 0; y < page_.height; ++y)
    std::memcpy(sheet.bits.data() + static_cast<size_t>(y + oy) * sheet.stride + static_cast<size_t>(ox) * sheet.bytesPerPixel,
                page_.bits.data() + static_cast<size_t>(y) * page_.stride, rowBytes);
  return sheet;
}

void Device::DrawBand(LONG top) {
  // The band's rows, white, then every call of the page that reaches them.
  // A band buffer of the same size holds the band before it, white but for
  // the areas its calls drew on: only those are made white again (most of a
  // page is paper, and whitening every row of every band cost more than
  // drawing them).
  const LONG rows = std::min(bandRows_, page_.height - top);
  const size_t bytes = static_cast<size_t>(page_.stride) * static_cast<size_t>(rows);
  bandTop_ = top;
  band_.width = page_.width;
  band_.height = rows;
  band_.stride = page_.stride;
  band_.bytesPerPixel = page_.bytesPerPixel;
  band_.top = top;
  size_t drawnBytes = 0;
  for (const RECTL& r : bandDrawn_)
    drawnBytes += static_cast<size_t>(r.right - r.left) * page_.bytesPerPixel * static_cast<size_t>(r.bottom - r.top);
  if (!bandWhiteOutside_ || band_.bits.size() != bytes || drawnBytes >= bytes / 2) {
    band_.bits.assign(bytes, 0xFF);
  } else {
    for (const RECTL& r : bandDrawn_)
      for (LONG y = r.top; y < r.bottom; ++y)
        std::memset(band_.bits.data() + static_cast<size_t>(y) * page_.stride +
                        static_cast<size_t>(r.left) * page_.bytesPerPixel,
                    0xFF, static_cast<size_t>(r.right - r.left) * page_.bytesPerPixel);
  }
  surface_.sizlBitmap = SIZEL{page_.width, rows};
  surface_.cjBits = static_cast<ULONG>(band_.bits.size());
  surface_.pvBits = surface_.pvScan0 = band_.bits.data();
  journal_.DrawBand(&surface_, band_, &bandDrawn_);
  bandWhiteOutside_ = true;
}

BOOL Device::SendBands() {
  // As GDI bands a page: StartBanding gives the first band's origin, each
  // NextBand sends the band drawn and gives the next one, until (-1, -1).
  StopJournal();
  POINTL origin{0, 0};
  BOOL ok = Entry<PFN_DrvStartBanding>(INDEX_DrvStartBanding, &CoreStartBanding)(&surface_, &origin);
  auto nextBand = Entry<PFN_DrvNextBand>(INDEX_DrvNextBand, &CoreNextBand);
  while (ok && origin.y >= 0 && origin.y < page_.height) {
    DrawBand(origin.y);
    ok = nextBand(&surface_, &origin);
  }
  if (ok && origin.y >= 0) ok = FALSE;  // a band outside the page
  // The page's surface is the page's size again, without pixels.
  journal_.Clear();
  band_ = RasterPage{};
  bandWhiteOutside_ = false;
  surface_.sizlBitmap = SIZEL{page_.width, page_.height};
  surface_.cjBits = 0;
  surface_.pvBits = surface_.pvScan0 = nullptr;
  return ok;
}

BOOL Device::SendPage() {
  if (!docStarted_ || !inPage_) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  BOOL ok = banding_ ? SendBands() : Entry<PFN_DrvSendPage>(INDEX_DrvSendPage, &CoreSendPage)(&surface_);
  inPage_ = false;
  EndPagePrinter(printer_);
  return ok;
}

BOOL Device::CoreEndDocImpl(ULONG fl) {
  if (!(fl & ED_ABORTDOC)) {
    SendCommands(4);  // DOC_FINISH
    SendCommands(5);  // JOB_FINISH
  }
  return TRUE;
}

BOOL Device::EndDoc(bool abort) {
  if (!docStarted_) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return FALSE;
  }
  BOOL ok = Entry<PFN_DrvEndDoc>(INDEX_DrvEndDoc, &CoreEndDoc)(&surface_, abort ? ED_ABORTDOC : 0);
  docStarted_ = false;
  if (abort || !ok) {
    // Nothing of a failed or cancelled job reaches the device.
    AbortPrinter(printer_);
    return abort ? TRUE : FALSE;
  }
  return EndDocPrinter(printer_);
}

ULONG Device::CoreEscapeImpl(ULONG iEsc, ULONG cjIn, PVOID pvIn) {
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      if (cjIn < sizeof(DWORD) || !pvIn) return 0;
      DWORD asked = 0;
      std::memcpy(&asked, pvIn, sizeof(asked));
      return asked == QUERYESCSUPPORT || asked == PASSTHROUGH ? 1 : 0;
    }
    case PASSTHROUGH: {
      // A WORD count, then the bytes.
      if (cjIn < sizeof(WORD) || !pvIn) return 0;
      WORD count = 0;
      std::memcpy(&count, pvIn, sizeof(count));
      if (count > cjIn - sizeof(WORD)) return 0;
      return WriteSpoolBuf(static_cast<BYTE*>(pvIn) + sizeof(WORD), count);
    }
    default:
      return 0;
  }
}

ULONG Device::Escape(ULONG escape, const void* in, ULONG inSize, void* out, ULONG outSize) {
  // The image probes are the driver's device-support query, not an escape.
  if (escape == CHECKJPEGFORMAT || escape == CHECKPNGFORMAT) {
    auto query = Entry<PFN_DrvQueryDeviceSupport>(INDEX_DrvQueryDeviceSupport, &CoreQueryDeviceSupport);
    const ULONG type = escape == CHECKJPEGFORMAT ? QDS_CHECKJPEGFORMAT : QDS_CHECKPNGFORMAT;
    DWORD answer = 0;
    const BOOL ok = query(&surface_, nullptr, nullptr, type, inSize, const_cast<void*>(in), sizeof answer, &answer);
    answer = ok ? 1 : 0;
    if (out && outSize >= sizeof answer) std::memcpy(out, &answer, sizeof answer);
    return Hook(INDEX_DrvQueryDeviceSupport) ? 1 : 0;
  }
  // The caller's input itself: some private escapes answer by filling the
  // record they are given in place.
  return Entry<PFN_DrvEscape>(INDEX_DrvEscape, &CoreEscape)(&surface_, escape, inSize,
                                                            inSize ? const_cast<void*>(in) : nullptr, outSize, out);
}

BOOL Device::Paint(const RECTL& rect, COLORREF color) {
  BRUSHOBJ brush{color & 0xFFFFFF, nullptr, 0};
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = rect;
  RECTL target = rect;
  POINTL origin{0, 0};
  auto bitBlt = Entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt, &CoreBitBlt);
  return bitBlt(&surface_, nullptr, nullptr, &clip, nullptr, &target, nullptr, nullptr, &brush, &origin, 0xF0F0);
}

BOOL Device::BitBlt(SURFOBJ* source, const RECTL& target, const POINTL& sourceOrigin, ROP4 rop) {
  RECTL t = target;
  POINTL s = sourceOrigin;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  if (rop == 0xCCCC && !Hook(INDEX_DrvBitBlt) && Hook(INDEX_DrvCopyBits))
    return reinterpret_cast<PFN_DrvCopyBits>(Hook(INDEX_DrvCopyBits))(&surface_, source, &clip, nullptr, &t, &s);
  return Entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt, &CoreBitBlt)(&surface_, source, nullptr, &clip, nullptr, &t, &s,
                                                           nullptr, nullptr, nullptr, rop);
}

BOOL Device::StretchBlt(SURFOBJ* source, const RECTL& target, const RECTL& sourceRect) {
  RECTL t = target, s = sourceRect;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  POINTL ht{0, 0};
  return Entry<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt, &CoreStretchBlt)(&surface_, source, nullptr, &clip, nullptr,
                                                                       nullptr, &ht, &t, &s, nullptr, 3);
}

BOOL Device::AlphaBlend(SURFOBJ* source, const RECTL& target, const RECTL& sourceRect, const RECTL& clipRect,
                        const BLENDFUNCTION& blend) {
  RECTL t = target, s = sourceRect;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = clipRect;
  BLENDOBJ bo{blend};
  return Entry<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend, &CoreAlphaBlend)(&surface_, source, &clip, nullptr, &t, &s,
                                                                       &bo);
}

BOOL Device::LineTo(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) {
  BRUSHOBJ brush{color & 0xFFFFFF, nullptr, 0};
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  RECTL bounds{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
  return Entry<PFN_DrvLineTo>(INDEX_DrvLineTo, &CoreLineTo)(&surface_, &clip, &brush, x1, y1, x2, y2, &bounds,
                                                           0x0D0D);
}

BOOL Device::StrokeLine(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color, ULONG lineFlags, LONG width) {
  Stroke stroke;
  stroke.path.cCurves = 2;
  stroke.line = RECTL{x1, y1, x2, y2};
  LINEATTRS line{};
  line.fl = lineFlags;
  line.elWidth.l = width;
  BRUSHOBJ brush{color & 0xFFFFFF, nullptr, 0};
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  POINTL origin{0, 0};
  pendingStroke_ = &stroke;
  const BOOL ok = Entry<PFN_DrvStrokePath>(INDEX_DrvStrokePath, &CoreStrokePath)(&surface_, &stroke.path, &clip,
                                                                                 nullptr, &brush, &origin, &line,
                                                                                 0x0D0D);
  pendingStroke_ = nullptr;
  if (ok) return TRUE;
  // Declined: GDI widens the stroke into the pen's outline and fills it on
  // the surface itself, one pixel line for each pixel of the pen's width
  // across the segment.
  const LONG w = (lineFlags & LA_GEOMETRIC) ? std::max<LONG>(1, width) : 1;
  const bool flat = std::abs(x2 - x1) >= std::abs(y2 - y1);
  for (LONG k = -(w / 2); k < w - w / 2; ++k) {
    const LONG dx = flat ? 0 : k, dy = flat ? k : 0;
    if (!CoreLineTo(&surface_, &clip, &brush, x1 + dx, y1 + dy, x2 + dx, y2 + dy, nullptr, 0x0D0D)) return FALSE;
  }
  return TRUE;
}

BOOL Device::TextOut(const std::u16string& text, const RECTL& bounds, COLORREF color,
                     const std::function<void(RasterPage&)>& drawOnRaster, const RECTL* opaque,
                     COLORREF background, const RECTL* ink) {
  std::u16string copy = text;
  STROBJ str{};
  str.cGlyphs = static_cast<ULONG>(copy.size());
  str.rclBkGround = bounds;
  str.pwszOrg = copy.data();
  FONTOBJ font{};
  font.flFontType = FO_TYPE_TRUETYPE;
  font.sizLogResPpi = SIZE{dpiX_, dpiY_};
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  BRUSHOBJ fore{color & 0xFFFFFF, nullptr, 0};
  BRUSHOBJ back{background & 0xFFFFFF, nullptr, 0};
  RECTL opaqueRect = opaque ? *opaque : RECTL{};
  POINTL origin{0, 0};
  pendingText_ = &drawOnRaster;
  pendingInk_ = ink;
  BOOL ok = Entry<PFN_DrvTextOut>(INDEX_DrvTextOut, &CoreTextOut)(&surface_, &str, &font, &clip, nullptr,
                                                                  opaque ? &opaqueRect : nullptr, &fore,
                                                                  opaque ? &back : nullptr, &origin, 0x0D0D);
  pendingText_ = nullptr;
  pendingInk_ = nullptr;
  return ok;
}

void Device::Close() {
  StopJournal();
  if (docStarted_) EndDoc(true);
  if (plugin_) {
    if (pdevEnabled_) plugin_->DisablePDEV(&devobj_);
    pdevEnabled_ = false;
    if (driverEnabled_) plugin_->DisableDriver();
    driverEnabled_ = false;
    plugin_->Release();
    plugin_ = nullptr;
    plugin2_ = nullptr;
  }
  if (module_) {
    FreeLibrary(module_);
    module_ = nullptr;
  }
  if (printer_) {
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
}

}  // namespace

UnidrvDevice::~UnidrvDevice() = default;

std::unique_ptr<UnidrvDevice> UnidrvDevice::Open(const UnidrvDeviceOptions& options, DWORD* error) {
  auto device = std::make_unique<Device>();
  DWORD e = device->Open(options);
  if (error) *error = e;
  if (e != ERROR_SUCCESS) return nullptr;
  return device;
}

}  // namespace platform
