// The render PDEV: enable, disable and reset.
#include "render/job/render_pdev.h"
#include <cstdio>
#include "win32/oleauto.h"
#include "platform/text.h"
#include "foundation/driver_files.h"
#include "foundation/xml_parser_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/common/render_settings.h"
#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/vorla_ini_helper.h"
#include "render/job/escapes.h"
#include "render/job/manual_duplex.h"
#include "render/pjl/pjl_job_options.h"
#include "foundation/vorla_app_flags.h"
#include "render/job/job_cycle.h"
#include "render/job/page_frame.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "settings/secrets/secure_print_keys.h"
#include "win32/files.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace {

// Settings block offsets the PDEV reads.
constexpr size_t kColorMode = 16;
constexpr size_t kPdlType = 20;
constexpr size_t kPrintPath = 36;
constexpr size_t kGrayscale = 184;
constexpr size_t kBooklet = 2976;
constexpr size_t kManualDuplex = 2992;
constexpr size_t kManualDuplexMode = 3012;
constexpr size_t kPinRequired = 3028;
constexpr size_t kJobStorageOn = 4180;
constexpr size_t kEncryption = 4184;
constexpr size_t kEncryptAndPrint = 4188;
constexpr size_t kCredentialKind = 4192;
constexpr size_t kCapabilityFlags = 8760;
constexpr size_t kRawSpooling = 8768;
constexpr size_t kHybridPath = 15096;
constexpr size_t kEmbeddedAccounting = 15112;

constexpr DWORD kCapabilityEightBit = 0x80000;
constexpr DWORD kCapabilityManyColors = 0x1000;
constexpr DWORD kPrintPathOwnProcessor = 3;

DWORD Get32(const BYTE* s, size_t off) {
  return static_cast<DWORD>(s[off]) | (static_cast<DWORD>(s[off + 1]) << 8) | (static_cast<DWORD>(s[off + 2]) << 16) |
         (static_cast<DWORD>(s[off + 3]) << 24);
}

void Set32(BYTE* s, size_t off, DWORD v) {
  s[off] = static_cast<BYTE>(v);
  s[off + 1] = static_cast<BYTE>(v >> 8);
  s[off + 2] = static_cast<BYTE>(v >> 16);
  s[off + 3] = static_cast<BYTE>(v >> 24);
}

// The GPD option of a feature through the job's lookup.
class Gpd {
 public:
  explicit Gpd(RenderSettingsSource* source) : source_(source) {}

  bool Read(const char16_t* feature, std::u16string* option) const {
    char16_t wide[kSettingOptionChars];
    char narrow[kSettingNarrowBytes];
    if (GetDriverSettingOption(source_, feature, wide, narrow) != 1) return false;
    *option = wide;
    return true;
  }
  bool Has(const char16_t* feature) const {
    std::u16string option;
    return Read(feature, &option);
  }
  // The option is `keyword`, ignoring case.
  bool Is(const char16_t* feature, const char16_t* keyword) const {
    std::u16string option;
    return Read(feature, &option) && Same(option, keyword);
  }
  static bool Same(const std::u16string& option, const char16_t* keyword) {
    return lstrcmpiW(option.c_str(), keyword) == 0;
  }

 private:
  RenderSettingsSource* source_;
};

LONG Ceil(double v) { return static_cast<LONG>(std::ceil(v)); }

void SetGraphicsCap(DEVINFO* devInfo, bool set) {
  if (set)
    devInfo->flGraphicsCaps |= GCAPS_DONTJOURNAL;
  else
    devInfo->flGraphicsCaps &= ~static_cast<ULONG>(GCAPS_DONTJOURNAL);
}

std::u16string CaptureFileName(const RenderPDEV* pdev) {
  std::u16string path;
  for (const char* p = pdev->capturePath; *p && p < pdev->capturePath + sizeof pdev->capturePath; ++p)
    path.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return path;
}

// The helper XML the GPD names for a printer-selection queue's models: one
// of the driver's own files, and only an XML file.
bool HelperXmlPath(RenderPdevEnvironment* env, const Gpd& gpd, std::u16string* path) {
  std::u16string file;
  if (!env || !gpd.Read(u"JXXMLFileUsed", &file)) return false;
  if (platform::ToUpper(file).find(u".XML") == std::u16string::npos) return false;
  return env->FindDriverFile(file, path) && !path->empty();
}

// A printer-selection queue prints to whichever model it found: that
// model's manual-duplex settings and second-pass instructions come from the
// helper XML. A model the file names no manual duplex for cannot print
// two-sided by hand.
void ReadSelectionQueueManualDuplex(RenderPDEV* pdev, RenderPdevEnvironment* env, const Gpd& gpd, BYTE* settings,
                                    const std::u16string& model) {
  std::u16string path;
  if (model.empty() || !HelperXmlPath(env, gpd, &path)) return;
  ManualDuplexXmlSettings xml;
  switch (ReadManualDuplexXmlSettings(path.c_str(), model, gpd.Has(u"JXOrientRotate180"), &xml)) {
    case ManualDuplexXml::Read:
      pdev->mapManualFeedToTray1 = xml.mapManualFeedToTray1;
      pdev->manualDuplexModal = xml.modal;
      pdev->manualDuplexOrder = xml.order;
      pdev->manualDuplexRotate = xml.rotate;
      ReadManualDuplexDialogItems(path.c_str(), model, &pdev->manualDuplexInstructions);
      break;
    case ManualDuplexXml::NoModelGroup:
      Set32(settings, kManualDuplex, 0);
      Set32(settings, kManualDuplexMode, 0);
      pdev->manualDuplex = 0;
      break;
    case ManualDuplexXml::Unreadable:
      break;
  }
}

void FreePdev(RenderPDEV* pdev) {
  if (!pdev) return;
  CloseCapture(pdev);
  // A job that never reached its end leaves no copy of its bytes behind.
  if (pdev->capturePath[0]) DeleteFileW(CaptureFileName(pdev).c_str());
  delete pdev->commandStore;
  delete pdev->huelight;
  delete pdev->blitTemp;
  delete pdev->renderCommon;
  delete pdev->encryptPrint;
  delete pdev;
}

}  // namespace

// ---- the job's lookups ----

HRESULT PdevSettingsSource::DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed,
                                                DWORD* options) {
  if (driver_) return driver_->DrvGetDriverSetting(pdevobj_, feature, output, size, needed, options);
  if (pdevobj_ && pdevobj_->pDrvProcs && pdevobj_->pDrvProcs->DrvGetDriverSetting)
    return pdevobj_->pDrvProcs->DrvGetDriverSetting(pdevobj_, feature, output, size, needed, options) ? S_OK : E_FAIL;
  return E_FAIL;
}

HRESULT PdevSettingsSource::DrvGetStandardVariable(DWORD id, void* value, DWORD size, DWORD* needed) {
  if (driver_) return driver_->DrvGetStandardVariable(pdevobj_, id, value, size, needed);
  if (pdevobj_ && pdevobj_->pDrvProcs && pdevobj_->pDrvProcs->DrvGetStandardVariable)
    return pdevobj_->pDrvProcs->DrvGetStandardVariable(pdevobj_, id, value, size, needed) ? S_OK : E_FAIL;
  return E_FAIL;
}

// ---- geometry ----

void ApplyCustomFormGeometry(GDIINFO* gdi, LONG w, LONG h) {
  const double ax = gdi->ulAspectX;
  const double ay = gdi->ulAspectY;
  // Negative sizes are micrometres; 8463.28 um are the two 0.1666-inch margins.
  gdi->ulHorzSize = static_cast<ULONG>(static_cast<LONG>(-(w - 8463.28)));
  gdi->ulVertSize = static_cast<ULONG>(static_cast<LONG>(-(h - 8463.28)));
  gdi->ptlPhysOffset.x = Ceil(ax * 0.1666);
  gdi->ptlPhysOffset.y = Ceil(ay * 0.1666);
  // Whole inches only: the remainder of the form is dropped.
  gdi->szlPhysSize.cx = Ceil(static_cast<double>(w / 25400) * ax);
  gdi->szlPhysSize.cy = Ceil(static_cast<double>(h / 25400) * ay);
  gdi->ulHorzRes = static_cast<ULONG>(Ceil(static_cast<double>(gdi->szlPhysSize.cx) - 2.0 * gdi->ptlPhysOffset.x));
  gdi->ulVertRes = static_cast<ULONG>(Ceil(static_cast<double>(gdi->szlPhysSize.cy) - 2.0 * gdi->ptlPhysOffset.y));
  gdi->ulAspectXY = static_cast<ULONG>(std::sqrt(ax * ax + ay * ay));
}

// ---- enable ----

RenderPDEV* RenderEnablePDEV(RenderPDEV* pdev, RenderSettingsSource* source, RenderPdevEnvironment* env,
                             DEVMODEW* dm, GDIINFO* gdi, DEVINFO* devInfo, const DRVENABLEDATA* enableData,
                             BYTE* settings) {
  if (!pdev || !settings) return nullptr;
  const Gpd gpd(source);
  std::u16string option;

  pdev->signature = kRenderPdevSignature;
  if (env) Set32(settings, kHybridPath, env->HybridPathSupported() ? 1 : 0);

  pdev->productClass = 0;
  if (gpd.Read(u"ProductClass", &option)) {
    if (Gpd::Same(option, u"ZozuvIZU"))
      pdev->productClass = 3;
    else if (Gpd::Same(option, u"DEDEV"))
      pdev->productClass = 1;
  }

  // The core's own entry of every hooked function, so a hook can pass on.
  for (int i = 0; i < kRenderHookCount; ++i) {
    pdev->unidrvEntry[i] = nullptr;
    if (!enableData || !enableData->pdrvfn) continue;
    for (ULONG k = 0; k < enableData->c; ++k) {
      if (enableData->pdrvfn[k].iFunc == kRenderHookIndex[i]) {
        pdev->unidrvEntry[i] = enableData->pdrvfn[k].pfn;
        break;
      }
    }
  }

  if (devInfo) {
    if (gpd.Is(u"CompatibilityMode", u"Enabled"))
      devInfo->flGraphicsCaps = GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL;
    else
      devInfo->flGraphicsCaps |= GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL;
  }

  pdev->plgBltActive = FALSE;
  pdev->copyBitsInPlgBlt = FALSE;
  pdev->pageCount = 0;
  pdev->pageValue = 0;
  pdev->copyCount = 0;
  pdev->jobDataType = 0;
  pdev->jobId = 0;
  pdev->wmPageTables = WatermarkPageTables{};

  pdev->reverseOrderForDuplex = gpd.Is(u"JXOutputOrderReverseForDuplex", u"TRUE");

  if (pdev->productClass == 1) {
    int32_t pdl = static_cast<int32_t>(Get32(settings, kPdlType));
    if (pdl == 0) {
      ReadPdlTypeOption(&pdl, source);
      Set32(settings, kPdlType, static_cast<DWORD>(pdl));
    }
    const char16_t* staple = pdl == static_cast<int32_t>(PDL_PS) ? u"StapleLocation" : u"Stapling";
    pdev->foldAndStitch = gpd.Is(staple, u"FoldAndStitch_SH") && Get32(settings, kBooklet) != 0;
  }

  pdev->pclXlPassThrough = gpd.Has(u"JXPCL6PassThrough");

  std::u16string printerName;
  if (dm && env && env->ReadPrinterName(&printerName)) {
    std::memset(dm->dmDeviceName, 0, sizeof dm->dmDeviceName);
    const size_t n = std::min<size_t>(printerName.size(), 31);
    std::memcpy(dm->dmDeviceName, printerName.data(), n * sizeof(char16_t));
  }

  const bool selectionQueue = env && env->IsPrinterSelectionQueue();
  std::u16string deviceModel;
  if (selectionQueue) {
    env->ReadDeviceModel(&deviceModel);
    ReadSelectionQueueManualDuplex(pdev, env, gpd, settings, deviceModel);
  } else {
    // An ordinary queue's model is its driver: the second-pass instructions
    // of the helper XML its description names are that model's.
    std::u16string path, driver;
    if (env && HelperXmlPath(env, gpd, &path) && env->ReadDriverName(&driver))
      ReadManualDuplexDialogItems(path.c_str(), driver, &pdev->manualDuplexInstructions);
  }

  if (gdi && dm && gpd.Read(u"PaperSize", &option) && env) {
    LONG w = 0, h = 0;
    if (env->FindCustomForm(option, &w, &h)) {
      // The page names the form as it lies in the tray: the page's
      // orientation turns it on the device, so only the drawing surface is
      // turned here.
      pdev->formWidth = w / 100;
      pdev->formLength = h / 100;
      if (dm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
      ApplyCustomFormGeometry(gdi, w, h);
    }
  }

  if (gdi) {
    pdev->physOffsetX = pdev->marginX = gdi->ptlPhysOffset.x;
    pdev->physOffsetY = pdev->marginY = gdi->ptlPhysOffset.y;
    pdev->printableWidth = static_cast<LONG>(gdi->ulHorzRes);
    pdev->printableHeight = static_cast<LONG>(gdi->ulVertRes);
  }

  if (gdi && dm) {
    pdev->emulateMargins = gpd.Is(u"JXEmulateRavelinMargins", u"TRUE");
    if (dm->dmDuplex != DMDUP_SIMPLEX || Get32(settings, kManualDuplex) != 0) {
      if (!gpd.Read(u"JXAutoDuplexScaling", &option))
        pdev->duplexScaling = 0;
      else if (Gpd::Same(option, u"TRUE") && !pdev->emulateMargins)
        pdev->duplexScaling = 1;
      else
        pdev->duplexScaling = 2;
    } else {
      pdev->symmetricMargins = gpd.Is(u"JXSymmetricMargins", u"TRUE");
    }

    if (pdev->emulateMargins || pdev->duplexScaling == 1) {
      const LONG physW = gdi->szlPhysSize.cx, physH = gdi->szlPhysSize.cy;
      const LONG offX = gdi->ptlPhysOffset.x, offY = gdi->ptlPhysOffset.y;
      pdev->marginX = std::max(offX, physW - static_cast<LONG>(gdi->ulHorzRes) - offX);
      pdev->marginY = std::max(offY, physH - static_cast<LONG>(gdi->ulVertRes) - offY);
      if (pdev->emulateMargins) {
        // The emulated device's margins come from the model's helper file;
        // without them it prints from the paper's edge.
        std::u16string file;
        if (!gpd.Read(u"JXXMLFileUsed", &file) || !ApplyPaperMarginsFromXml(env, dm, gdi, file)) {
          gdi->ptlPhysOffset.x = 0;
          gdi->ptlPhysOffset.y = 0;
        }
      }
      const LONG x = gdi->ptlPhysOffset.x, y = gdi->ptlPhysOffset.y;
      LONG mx = x > pdev->physOffsetX ? 2 * x - pdev->physOffsetX : pdev->marginX;
      LONG my = y > pdev->physOffsetY ? 2 * y - pdev->physOffsetY : pdev->marginY;
      mx = std::max(mx, pdev->marginX);
      my = std::max(my, pdev->marginY);
      pdev->marginX = mx;
      pdev->marginY = my;
      pdev->printableWidth = static_cast<LONG>(static_cast<float>(physW) - 2.0f * static_cast<float>(mx));
      pdev->printableHeight = static_cast<LONG>(static_cast<float>(physH) - 2.0f * static_cast<float>(my));
      if (pdev->emulateMargins) {
        gdi->ulHorzRes = static_cast<ULONG>(physW - 2 * x);
        gdi->ulVertRes = static_cast<ULONG>(physH - 2 * y);
      }
    }

    if (gpd.Has(u"JXBorderLessPhoto") && env) {
      char16_t form[CCHFORMNAME + 1] = {};
      std::memcpy(form, dm->dmFormName, sizeof dm->dmFormName);
      if (env->IsBorderlessForm(form)) {
        gdi->ulHorzRes = static_cast<ULONG>(gdi->szlPhysSize.cx);
        gdi->ulVertRes = static_cast<ULONG>(gdi->szlPhysSize.cy);
        gdi->ptlPhysOffset.x = 0;
        gdi->ptlPhysOffset.y = 0;
      }
    }
  }

  if (gpd.Read(u"ActualCustomRange", &option)) {
    const size_t sep = option.find(u'_');
    const std::u16string first = option.substr(0, std::min<size_t>(sep, 255));
    const std::u16string second = sep == std::u16string::npos ? u"" : option.substr(sep + 1, 255);
    auto number = [](const std::u16string& t) {
      LONG v = 0;
      for (char16_t c : t) {
        if (c < u'0' || c > u'9') break;
        v = v * 10 + (c - u'0');
      }
      return v;
    };
    pdev->customRangeMin = number(first);
    pdev->customRangeMax = number(second);
  }

  pdev->manualDuplexPrepared = TRUE;

  if (!selectionQueue) {
    pdev->mapManualFeedToTray1 = gpd.Is(u"JXMapManualFeedToTray1", u"TRUE");
    pdev->manualDuplexModal = gpd.Is(u"JXManualDuplexDialogModel", u"Modal");
    pdev->manualDuplexOrder = gpd.Is(u"JXManualDuplexPageOrder", u"OddPagesFirst") ? 0 : 1;
    if (gpd.Read(u"JXManualDuplexPageRotate", &option))
      pdev->manualDuplexRotate = Gpd::Same(option, u"UserRotate");
    else
      pdev->manualDuplexRotate = !gpd.Has(u"JXOrientRotate180");
  }

  pdev->isReplex = gpd.Is(u"DeviceIsReplex", u"INSTALLED") || gpd.Is(u"DeviceIsReplex", u"TRUE");
  pdev->jpegMode = 0;
  if (gpd.Read(u"JPEGEnable", &option)) {
    if (Gpd::Same(option, u"Auto"))
      pdev->jpegMode = 1;
    else if (Gpd::Same(option, u"Best"))
      pdev->jpegMode = 2;
    else if (Gpd::Same(option, u"Maximum"))
      pdev->jpegMode = 3;
  }
  pdev->orientation = dm ? dm->dmOrientation : 0;
  pdev->manualDuplex = 0;
  std::memset(pdev->documentName, 0, sizeof pdev->documentName);

  if (gdi) {
    const DWORD caps = Get32(settings, kCapabilityFlags);
    if ((caps & kCapabilityEightBit) && (Get32(settings, kColorMode) == 1 || Get32(settings, kGrayscale) == 1))
      gdi->cBitsPixel = 8;
    if (caps & kCapabilityManyColors) {
      gdi->ulNumColors = std::max<ULONG>(gdi->ulNumColors, 256);
      if ((gdi->ulNumColors & 0xFFFF) == 0) gdi->ulNumColors -= 1;
    }
  }

  pdev->smartDuplexSinglePage = gpd.Is(u"JXSmartDuplexSinglePageJob", u"TRUE");
  pdev->smartDuplexOddPage = gpd.Is(u"JXSmartDuplexOddPageJob", u"TRUE");
  if (gpd.Is(u"JXColorMode", u"MONOCHROME_MODE")) pdev->colorMode = 2;

  delete pdev->huelight;
  pdev->huelight = new CHuelightPCL6(env && env->IsPcl6VersionAbove2());

  const DWORD route = Get32(settings, kPrintPath);
  pdev->shiftMarginsForRotate180 = gpd.Is(u"JXShiftMarginsForOrientRotate180", u"TRUE");
  pdev->alternateLetterhead = gpd.Is(u"AlternateLetterHead", u"TRUE");
  if (pdev->alternateLetterhead) {
    const bool readable = gpd.Read(u"DuplexUnit", &option);
    if (readable && (Gpd::Same(option, u"FALSE") || Gpd::Same(option, u"NOTINSTALLED")))
      pdev->alternateLetterhead = FALSE;
    else if (route != kPrintPathOwnProcessor)
      pdev->alternateLetterhead = FALSE;
  }

  pdev->speedMech = gpd.Has(u"JXSpeedMech");
  // Pre-analysis draws every page twice, the first pass suppressed. Only the
  // driver's own print processor plays each sheet twice (the job description
  // asks it to when a command store exists), so only there is the store made
  // and the first pass suppressed; elsewhere the mode is recorded and the
  // pages print in one pass. The job's data type is not known before
  // StartDoc, which asks the same question again with it.
  pdev->suppressOutput = FALSE;
  delete pdev->commandStore;
  pdev->commandStore = nullptr;
  const PreAnalysisPasses passes = DecidePreAnalysis(gpd.Is(u"JXPreAnalysis", u"On"), route, pdev->jobDataType);
  pdev->preAnalysis = passes != PreAnalysisPasses::Off;
  if (passes == PreAnalysisPasses::TwoPasses) {
    pdev->commandStore = new CCmdStore();
    pdev->suppressOutput = TRUE;
  }
  pdev->singleSided = dm && dm->dmDuplex == DMDUP_SIMPLEX && Get32(settings, kManualDuplex) == 0;
  pdev->resolution = gdi ? gdi->ulLogPixelsX : 0;

  if (devInfo) {
    // The later decisions win: job storage and secure print need the job
    // held back as RAW whatever the GPD prefers.
    if (gpd.Is(u"JXEnableRAWSpooling", u"TRUE")) {
      // Applications known not to survive RAW spooling keep their jobs
      // journalled. The paper-size half of the test needs the largest RAW
      // paper, which nothing gives the PDEV: it is not applied here.
      RawSpoolingInput raw;
      raw.appFlags = env ? env->ApplicationFlags() : 0;
      SetGraphicsCap(devInfo, Get32(settings, kRawSpooling) != 0 && IsRawSpoolingEffective(raw) &&
                                  !pdev->preAnalysis && !pdev->manualDuplex);
    }
    if (gpd.Is(u"EMFSpooling", u"Enabled")) SetGraphicsCap(devInfo, false);
    const DWORD storage = Get32(settings, kJobStorageOn), encryption = Get32(settings, kEncryption),
                encryptAndPrint = Get32(settings, kEncryptAndPrint);
    if ((storage == 1 && (encryption == 2 || encryption == 4)) || encryptAndPrint == 2)
      SetGraphicsCap(devInfo, true);
    else if (Get32(settings, kPinRequired) == 1 || Get32(settings, kEmbeddedAccounting) == 1 ||
             (storage == 1 && (encryption == 1 || encryption == 3)) || encryptAndPrint == 1)
      SetGraphicsCap(devInfo, false);
  }

  if (env) ApplyColorAndRetentionPolicies(env, settings, dm);
  std::memset(pdev->usbSerialQuery, 0, sizeof pdev->usbSerialQuery);
  CloseCapture(pdev);
  pdev->captureEnabled = FALSE;
  std::memset(pdev->capturePath, 0, sizeof pdev->capturePath);

  std::memcpy(pdev->settingsCopy, settings, kExpandedSettingsSize);
  pdev->settings = pdev->settingsCopy;
  if (!pdev->renderCommon) pdev->renderCommon = new CJXRenderCommon;
  pdev->keyProviderKind = env ? env->KeyProviderKind() : 0;
  pdev->lightImageEnhance = 0;
  return pdev;
}

HRESULT EnableRenderPdev(PDEVOBJ pdevobj, IPrintOemDriverUni* driver, RenderPdevEnvironment* env, GDIINFO* gdiInfo,
                         DEVINFO* devInfo, const DRVENABLEDATA* enableData, PDEVOEM* out) {
  if (out) *out = nullptr;
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return E_FAIL;
  }
  RenderPDEV* pdev = nullptr;
  try {
    pdev = new RenderPDEV();
  } catch (const std::bad_alloc&) {
    pdevobj->pdevOEM = nullptr;
    SetLastError(ERROR_OUTOFMEMORY);
    return E_FAIL;
  }
  pdevobj->pdevOEM = pdev;
  auto fail = [&](DWORD error) {
    FreePdev(pdev);
    pdevobj->pdevOEM = nullptr;
    SetLastError(error);
    return E_FAIL;
  };

  BYTE* area = static_cast<BYTE*>(pdevobj->pOEMDM);
  DevModeZLIB zlib;
  int unpacked = 0;
  DWORD expandedSize = 0;
  BYTE* block = area ? zlib.UnpackPrivateDevMode(area, &unpacked, &expandedSize) : nullptr;
  if (!block) return fail(ERROR_INVALID_DATA);
  const bool inPlace = block == area;
  if (!inPlace && expandedSize < kExpandedSettingsSize) return fail(ERROR_INVALID_DATA);
  std::vector<BYTE> settings(block, block + kExpandedSettingsSize);

  if (!driver) return fail(ERROR_INVALID_DATA);
  pdev->driverInterface = driver;

  PdevSettingsSource source(pdevobj, driver);
  RenderPDEV* result = nullptr;
  try {
    RenderJobSettings job;
    ReadPdevJobSettings(&source, env, &job);
    FillSettingsDefaults(&source, env, &job, settings.data());
    pdev->textAsBlack = job.textAsBlack;
    pdev->jobAccountingMode = job.jobAccountingMode;
    pdev->pjlEncoding = job.pjlEncoding;
    pdev->dynamicRenderMode = job.dynamicRenderMode;
    pdev->posterPrinting = job.posterPrinting;
    pdev->posterOption = job.posterOption;
    pdev->manualDuplex = job.manualDuplex;
    pdev->duplexUnitUsable = job.duplexUnitUsable;
    // A job that may go out as RAW is checked against the device's duplex
    // constraints before the RAW decision.
    std::string rawSpooling;
    if (Get32(settings.data(), kRawSpooling) != 0 && ReadDriverOption(pdevobj, "JXEnableRAWSpooling", &rawSpooling) &&
        rawSpooling == "TRUE")
      ApplyDuplexConstraints(pdevobj, pdev, settings.data());
    result = RenderEnablePDEV(pdev, &source, env, pdevobj->pPublicDM, gdiInfo, devInfo, enableData, settings.data());
  } catch (const std::bad_alloc&) {
    return fail(ERROR_OUTOFMEMORY);
  } catch (...) {
    return fail(ERROR_INVALID_DATA);
  }

  // Keep what enabling changed in the job's settings.
  if (inPlace)
    std::memcpy(area, settings.data(), kExpandedSettingsSize);
  else
    zlib.PackTo(area, settings.data());

  if (!result) return fail(ERROR_INVALID_DATA);
  if (gdiInfo) pdev->pageSurfaceHeight = static_cast<LONG>(gdiInfo->ulVertRes);
  if (out) *out = pdev;
  return S_OK;
}

void RenderDisablePDEV(RenderPDEV* pdev) {
  if (!pdev || pdev->signature != kRenderPdevSignature) return;
  FreePdev(pdev);
}

void RenderResetPDEV(RenderPDEV* o, RenderPDEV* n) {
  if (!o || !n || o->signature != kRenderPdevSignature) return;
  n->signature = o->signature;
  // The job's PCL XL session goes on with the new PDEV.
  RememberSessionUnits(n, SessionUnits(o));
  ForgetSessionUnits(o);
  n->pageCount = o->pageCount;
  n->textAsBlack = o->textAsBlack;
  n->jobAccountingMode = o->jobAccountingMode;
  n->wmPageTables = o->wmPageTables;
  n->jobDataType = o->jobDataType;
  n->jobId = o->jobId;
  n->copyCount = o->copyCount;
  std::memcpy(n->documentName, o->documentName, sizeof n->documentName);
  std::memcpy(n->wmSheetState, o->wmSheetState, sizeof n->wmSheetState);
  std::copy(std::begin(o->subPages), std::end(o->subPages), std::begin(n->subPages));
  n->wmFlag = o->wmFlag;
  n->multiPage = o->multiPage;
  n->duplexScaling = o->duplexScaling;
  n->emulateMargins = o->emulateMargins;
  n->symmetricMargins = o->symmetricMargins;
  n->printableWidth = o->printableWidth;
  n->printableHeight = o->printableHeight;
  n->marginX = o->marginX;
  n->marginY = o->marginY;
  n->physOffsetX = o->physOffsetX;
  n->physOffsetY = o->physOffsetY;
  n->orientation = o->orientation;
  n->manualDuplex = o->manualDuplex;
  n->manualDuplexModal = o->manualDuplexModal;
  n->manualDuplexOrder = o->manualDuplexOrder;
  n->manualDuplexRotate = o->manualDuplexRotate;
  n->manualDuplexInstructions = o->manualDuplexInstructions;
  n->jobStorageDialogAnswered = o->jobStorageDialogAnswered;
  n->manualDuplexDialogShown = o->manualDuplexDialogShown;
  n->manualDuplexPrepared = o->manualDuplexPrepared;
  n->mapManualFeedToTray1 = o->mapManualFeedToTray1;
  n->isReplex = o->isReplex;
  n->smartDuplexSinglePage = o->smartDuplexSinglePage;
  n->smartDuplexOddPage = o->smartDuplexOddPage;
  n->shiftMarginsForRotate180 = o->shiftMarginsForRotate180;
  n->alternateLetterhead = o->alternateLetterhead;
  n->speedMech = o->speedMech;
  n->singleSided = o->singleSided;
  n->preAnalysis = o->preAnalysis;
  n->suppressOutput = o->suppressOutput;
  n->previewPass = o->previewPass;
  std::memcpy(n->imageAdjust, o->imageAdjust, sizeof n->imageAdjust);
  std::memcpy(n->usbSerialQuery, o->usbSerialQuery, sizeof n->usbSerialQuery);
  n->captureEnabled = o->captureEnabled;
  std::memcpy(n->capturePath, o->capturePath, sizeof n->capturePath);
  // The capture file is the new PDEV's now: freeing the old one keeps it.
  o->captureEnabled = FALSE;
  std::memset(o->capturePath, 0, sizeof o->capturePath);
  // Owned objects move: each is freed exactly once.
  std::swap(n->captureFile, o->captureFile);
  std::swap(n->encryptPrint, o->encryptPrint);
  std::swap(n->huelight, o->huelight);
  n->keyProviderKind = o->keyProviderKind;
  n->lightImageEnhance = o->lightImageEnhance;
  n->darknessLevel = o->darknessLevel;
  std::memcpy(n->pageAttributes, o->pageAttributes, sizeof n->pageAttributes);
  n->tabTextRecord = o->tabTextRecord;
  n->pageValue = o->pageValue;
  std::memcpy(n->jobUserName, o->jobUserName, sizeof n->jobUserName);
  std::memcpy(n->shortJobName, o->shortJobName, sizeof n->shortJobName);
  n->jobStorageWritten = o->jobStorageWritten;
  n->mixedOrientation = o->mixedOrientation;
  n->staplingLatch = o->staplingLatch;
  n->contentOrientation = o->contentOrientation;
  std::memcpy(n->rememberedPaper, o->rememberedPaper, sizeof n->rememberedPaper);
  n->manualDuplexPass = o->manualDuplexPass;
  n->wmFontState = o->wmFontState;
  n->wmBitmapCache = o->wmBitmapCache;
  if (o->settings && n->settings) {
    for (size_t off : {kEncryption, kEncryptAndPrint, kCredentialKind}) Set32(n->settings, off, Get32(o->settings, off));
  }
}

// ---- capture ----

DWORD AppendCapture(RenderPDEV* pdev, const void* data, DWORD size) {
  if (!pdev || !data || size == 0) return 0;
  if (!pdev->captureFile) {
    if (pdev->capturePath[0] == '\0') return 0;
    pdev->captureFile = _wfopen(CaptureFileName(pdev).c_str(), u"ab");
    if (!pdev->captureFile) return 0;
  }
  const size_t written = std::fwrite(data, 1, size, pdev->captureFile);
  // The page cycle reads the file back at the end of the job.
  std::fflush(pdev->captureFile);
  return static_cast<DWORD>(written);
}

void CloseCapture(RenderPDEV* pdev) {
  if (pdev && pdev->captureFile) {
    std::fclose(pdev->captureFile);
    pdev->captureFile = nullptr;
  }
}

// ---- the queue as the spooler has it ----

bool SpoolerPdevEnvironment::ReadDword(const char16_t* name, DWORD* value) {
  if (!printer_) return false;
  DWORD type = 0, needed = 0, v = 0;
  if (GetPrinterDataW(printer_, name, &type, reinterpret_cast<LPBYTE>(&v), sizeof v, &needed) != ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || needed != sizeof v) return false;
  *value = v;
  return true;
}

bool SpoolerPdevEnvironment::IsPrinterSelectionQueue() {
  DWORD v = 0;
  return ReadDword(u"QuessaPrinter", &v) && v != 0;
}

bool SpoolerPdevEnvironment::ReadQueueInfo(PrinterQueueInfo* info) {
  if (!printer_ || !info) return false;
  DWORD needed = 0;
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer_, 2, buffer.data(), needed, &needed)) return false;
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
  info->portName = text(p2->pPortName).substr(0, 255);
  info->printProcessorName = text(p2->pPrintProcessor).substr(0, 255);
  info->printProcessorFile = (info->printProcessorName + u".dll").substr(0, 255);
  info->attributes = p2->Attributes;
  info->serverName = text(p2->pServerName).substr(0, 255);
  return true;
}

void SpoolerPdevEnvironment::ClassifyPrintProcessor(const PrinterQueueInfo& info, int32_t* kind, int32_t* path) {
  auto upper = [](std::u16string t) {
    for (char16_t& c : t)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return t;
  };
  // Kind: 1 the driver's own processor, 2 the system's WinPrint, 3 another.
  int32_t k = 3;
  const std::u16string name = upper(info.printProcessorFile);
  if (!name.empty() && name.size() <= 29) {
    char16_t own[CVorlaIniHelper::kMinOutput + 1] = {};
    CVorlaIniHelper ini;
    if (!printer_ || !ini.Open(printer_) || ini.GetComponentFileName(own, u"TOVPROC.DLL", u"Component_F_B") == 0 ||
        own[0] == u'\0')
      std::char_traits<char16_t>::copy(own, u"TOVPROC.DLL", 12);
    if (name == upper(own))
      k = 1;
    else if (name == u"WINPRINT.DLL")
      k = 2;
    else if (name.find(u"JX") != std::u16string::npos)
      k = 1;
  }
  // Path: 1 the data goes to the device as it is, 2 WinPrint plays the
  // journal, 3 the driver's own processor plays it.
  int32_t p = k == 2 ? 2 : 3;
  if (upper(info.portName).find(u"FILE:") != std::u16string::npos ||
      (info.attributes & (PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_RAW_ONLY)) != 0 || k == 3)
    p = 1;
  if (kind) *kind = k;
  if (path) *path = p;
}

bool SpoolerPdevEnvironment::QueryDisableColorPolicy(DWORD* value) {
  if (!printer_ || !value) return false;
  PrintPolicyHelper policy(printer_);
  return policy.GetPolicyDwordById(QuesDisableColor, value);
}

DWORD SpoolerPdevEnvironment::DisableJobRetention() {
  DWORD v = 0;
  return ReadDword(u"QuesDisableJobRetention", &v) ? v : 0;
}

bool SpoolerPdevEnvironment::HybridPathSupported() {
  if (!printer_) return false;
  DWORD type = 0, needed = 0;
  BYTE data[64];
  return GetPrinterDataW(printer_, u"HybridPathSupported", &type, data, sizeof data, &needed) == ERROR_SUCCESS;
}

bool SpoolerPdevEnvironment::ReadPrinterName(std::u16string* name) {
  if (!printer_ || !name) return false;
  DWORD needed = 0;
  GetPrinterW(printer_, 1, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer_, 1, buffer.data(), needed, &needed)) return false;
  const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
  if (!p1->pName) return false;
  *name = p1->pName;
  return true;
}

bool SpoolerPdevEnvironment::FindCustomForm(const std::u16string& alias, LONG* width, LONG* length) {
  if (!printer_ || alias.empty()) return false;
  DWORD needed = 0;
  GetFormW(printer_, alias.c_str(), 1, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetFormW(printer_, alias.c_str(), 1, buffer.data(), needed, &needed)) return false;
  const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // Only forms a user added are custom forms; the built-in ones come from the GPD.
  if (form->Flags != FORM_USER) return false;
  *width = form->Size.cx;
  *length = form->Size.cy;
  return true;
}

bool SpoolerPdevEnvironment::IsBorderlessForm(const std::u16string& formName) {
  if (formName.empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\JX Unidrv\\Borderless Forms", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return false;
  const bool found = RegQueryValueExW(key, formName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

int32_t SpoolerPdevEnvironment::KeyProviderKind() {
  if (!printer_) return 0;
  SecurePrintQueueSources sources = DefaultSecurePrintQueueSources();
  sources.printContractLevel = [](HANDLE printer) { return RenderPrintContractLevel(printer); };
  // A queue that announces no provider has no secure-print kind.
  int kind = -1;
  if (GetSecurePrintKeyProviderKind(printer_, kind, sources) == 0) return -1;
  return kind;
}

int RenderPrintContractLevel(HANDLE printer) {
  if (!printer) return 0;
  BidiCache cache(printer);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  const bool found = cache.GetValue(0, u"PRINT_CONTRACT_VERSION_MAJOR", &data, &size, &type);
  delete[] data;
  return found ? 2 : 0;
}

bool SpoolerPdevEnvironment::IsPcl6VersionAbove2() { return printer_ && ::IsPcl6VersionAbove2(printer_); }

bool SpoolerPdevEnvironment::FindDriverFile(const std::u16string& name, std::u16string* path) {
  char16_t* found = nullptr;
  if (!printer_ || !GetDriverFilePath(printer_, &found, name.c_str()) || !found) return false;
  *path = found;
  delete[] found;
  return true;
}

bool SpoolerPdevEnvironment::ReadDeviceModel(std::u16string* model) {
  if (!printer_ || !model) return false;
  char16_t* name = GetPrinterModelName(printer_);
  if (name) *model = name;
  delete[] name;
  return name && !model->empty();
}

bool SpoolerPdevEnvironment::ReadDriverName(std::u16string* name) {
  if (!printer_ || !name) return false;
  DWORD needed = 0;
  GetPrinterDriverW(printer_, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> driver(needed);
  if (!GetPrinterDriverW(printer_, nullptr, 1, driver.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(driver.data());
  if (!info->pName) return false;
  *name = info->pName;
  return !name->empty();
}

DWORD SpoolerPdevEnvironment::ApplicationFlags() { return CVorlaAppFlags().GetAppFlags(); }

BOOL ApplyPaperMarginsFromXml(RenderPdevEnvironment* env, const DEVMODEW* dm, GDIINFO* gdi,
                              const std::u16string& fileName) {
  if (!env || !dm || !gdi || fileName.size() < 4) return FALSE;
  std::u16string upper = fileName.substr(fileName.size() - 4);
  for (char16_t& c : upper) c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
  if (upper != u".XML") return FALSE;
  std::u16string path;
  if (!env->FindDriverFile(fileName, &path)) return FALSE;
  // The paper's size in inches with two decimals, as the file names it
  // ("8.27x11.69" for A4).
  char width[32], length[32];
  std::snprintf(width, sizeof width, "%1.2f", dm->dmPaperWidth / 254.0);
  std::snprintf(length, sizeof length, "%1.2f", dm->dmPaperLength / 254.0);
  const std::u16string key = platform::FromAnsi(std::string(width) + "x" + length);
  CJXXmlParserCommon xml;
  if (!xml.Load(path.c_str())) return FALSE;
  IXMLDOMNode* entry = nullptr;
  if (!xml.FindNodeByName(xml.section(kXmlMargins), key.c_str(), &entry) || !entry) return FALSE;
  std::u16string text;
  IXMLDOMNode* value = nullptr;
  BSTR query = SysAllocString(u"value");
  if (query && entry->selectSingleNode(query, &value) == S_OK && value) {
    BSTR content = nullptr;
    if (value->get_text(&content) == S_OK && content) text = content;
    SysFreeString(content);
    value->Release();
  }
  SysFreeString(query);
  entry->Release();
  // Four numbers in 1/1200 inch: the portrait offsets, then the landscape ones.
  LONG v[4] = {};
  size_t at = 0;
  for (LONG& n : v) {
    while (at < text.size() && (text[at] == u'_' || text[at] == u' ')) ++at;
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return FALSE;
    n = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && n < 1000000) n = n * 10 + (text[at++] - u'0');
  }
  const LONG px = static_cast<LONG>(gdi->ulLogPixelsX), py = static_cast<LONG>(gdi->ulLogPixelsY);
  if (dm->dmOrientation == DMORIENT_PORTRAIT) {
    gdi->ptlPhysOffset.x = px * v[0] / 1200;
    gdi->ptlPhysOffset.y = v[1] * py / 1200;
  } else {
    gdi->ptlPhysOffset.x = py * v[2] / 1200;
    gdi->ptlPhysOffset.y = v[3] * px / 1200;
  }
  return TRUE;
}
