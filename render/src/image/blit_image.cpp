// The image path of the blit hooks.
#include "render/image/blit_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "render/common/render_settings.h"
#include "foundation/driver_files.h"
#include "foundation/user_printer_settings.h"
#include "render/image/image_classifier.h"
#include "render/image/image_switches.h"
#include "render/image/light_image.h"
#include "render/job/enable_settings.h"
#include "render/job/page_frame.h"
#include "render/job/usage_report.h"
#include "settings/devmode/private_devmode.h"
#include "settings/models/device_render_type.h"
#include "win32/system.h"

namespace {

// The host application's file name in the job settings block (narrow, 15
// bytes and a terminator).
constexpr size_t kHostProcessNameOffset = 8584;
constexpr size_t kHostProcessNameBytes = 16;

constexpr DWORD kFlagEnhanced = 0x02;
constexpr DWORD kFlagConverted = 0x01;
constexpr DWORD kFlagNotPassedThrough = 0x10;

bool SameText(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool Setting(PDEVOBJ pdevobj, const char* feature, std::string* value) {
  return ReadDriverOption(pdevobj, feature, value) && !value->empty();
}

bool IsStream(const SURFOBJ* s) { return s && (s->iBitmapFormat == BMF_JPEG || s->iBitmapFormat == BMF_PNG); }

BYTE* RowAt(SURFOBJ* s, LONG y) { return static_cast<BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta; }

// A copy of the caller's surface that the path may change in place; the
// caller's own bits are never written.
SURFOBJ* OwnCopy(CSurfaceManager* manager, SURFOBJ* s) {
  if (!manager || !s || !s->pvScan0) return nullptr;
  const LONG stride = RowBytes(s);
  const size_t size = static_cast<size_t>(stride) * s->sizlBitmap.cy;
  BYTE* bits = new (std::nothrow) BYTE[size];
  if (!bits) return nullptr;
  const bool topDown = s->lDelta > 0;
  // Rows keep the source's memory order.
  const BYTE* first = topDown ? static_cast<const BYTE*>(s->pvScan0)
                              : static_cast<const BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(s->sizlBitmap.cy - 1) * s->lDelta;
  std::memcpy(bits, first, size);
  SURFOBJ* copy = manager->CreateSurface(nullptr, stride, s->iBitmapFormat, topDown, bits, s->sizlBitmap.cx,
                                         s->sizlBitmap.cy);
  return copy;
}

// The image feature answers read from the GPD's own feature options: the
// last source of the feature models, asked where no other source answers.
class GpdImageFeatures final : public ImageFeatureSource {
 public:
  explicit GpdImageFeatures(PDEVOBJ pdevobj) : pdevobj_(pdevobj) {}
  bool Names(std::u16string* printer, std::u16string* model) override {
    // The GPD answers for this queue's own model; no look-up by name.
    *printer = u"queue";
    *model = u"model";
    return true;
  }
  ImageFeatureAnswers Ask(const std::u16string&, const std::u16string&) override {
    ImageFeatureAnswers a;
    auto boolean = [&](const char* feature, const char* onOption, ImageFeatureAnswers::Boolean* out) {
      std::string v;
      out->refreshes = Setting(pdevobj_, feature, &v);
      out->on = out->refreshes && SameText(v, onOption);
    };
    boolean("JPEGPassthrough", "enabled", &a.jpegPassthrough);
    boolean("PNGPassthrough", "enabled", &a.pngPassthrough);
    boolean("JPEGArtifactReduction", "enabled", &a.jpegArtifactReduction);
    boolean("PNGTransparency", "device", &a.pngTransparency);
    boolean("ImageIdentification", "enabled", &a.imageIdentification);
    a.huelight.refreshes = a.huelight.supported = a.huelight.on = true;
    return a;
  }

 private:
  PDEVOBJ pdevobj_;
};

void CopyFlagsToLib(CHuelightImage* hl) {
  if (!hl->lib) return;
  HuelightFlags& l = hl->lib->flags;
  const ImageFeatureFlags& f = hl->features;
  l.pngPassthrough = f.pngPassthrough;
  l.huelightOn = f.huelightOn;
  l.jpegPassthrough = f.jpegPassthrough;
  l.jpegArtifactReduction = f.jpegArtifactReduction;
  l.pngTransparency = f.pngTransparency;
  l.imageIdentification = f.imageIdentification;
  l.enhancementOn = f.enhancementOn;
  l.colorCorrectionMode = f.colorCorrectionMode;
  l.testMode = f.testMode;
  l.values[0] = f.values[0];
  l.values[1] = f.values[1];
  l.reserved[0] = l.reserved[1] = 0;
}

// A printer-selection queue's pictures follow the colour of its device, by
// the rule the sheets and the job header follow.
bool DeviceRendersMono(RenderPDEV* pdev, PDEVOBJ pdevobj) {
  if (!pdev || !pdevobj || !pdevobj->hPrinter || !IsQuessaPrinter(pdevobj->hPrinter)) return false;
  return !IsColorQueue(pdevobj);
}

// The job asked for grey: the grayscale flag of its settings, or a public
// DEVMODE that says monochrome.
bool JobPrintsGrey(const RenderPDEV* pdev, PDEVOBJ pdevobj) {
  if (pdev->settings && JXConstBlock(pdev->settings, kExpandedSettingsSize).U32(EnableSettingsOffset::Grayscale) == 1)
    return true;
  return pdevobj && pdevobj->pPublicDM && pdevobj->pPublicDM->dmColor == DMCOLOR_MONOCHROME;
}

}  // namespace

// ---- settings ----

void InitHuelightSettings(RenderPDEV* pdev, PDEVOBJ pdevobj, int mode) {
  CHuelightImage* hl = HuelightImageOf(pdev);
  if (!hl) return;
  ImageFeatureFlags cleared;
  hl->features = cleared;
  hl->featuresRead = true;
  hl->imageRecord = 0;
  std::string v;
  if (Setting(pdevobj, "JXHuelight", &v) && SameText(v, "On")) {
    GpdImageFeatures gpd(pdevobj);
    FeatureModelImageFeatures source(pdevobj ? pdevobj->hPrinter : nullptr, &gpd);
    ReadImageEnhancementSwitches(&hl->features, &source, &hl->imageRecord, mode, &hl->huelightOverride);
  } else {
    hl->huelightOverride = 0;
  }
  if (Setting(pdevobj, "JX_DIBStitch_TintTest", &v)) {
    if (SameText(v, "JPEG_PNG"))
      hl->features.testMode = TestModeJpegPng;
    else if (SameText(v, "CSC_DVQ"))
      hl->features.testMode = TestModeColorConversion;
    else if (SameText(v, "DIB_STITCH"))
      hl->features.testMode = TestModeDibStitch;
  }
  hl->deviceMono = DeviceRendersMono(pdev, pdevobj);
  CopyFlagsToLib(hl);
}

// ---- helpers of the path ----

int ClassifyBlitImage(const SURFOBJ* image) {
  if (!image) return ImageClassOther;
  const LONG w = image->sizlBitmap.cx, h = image->sizlBitmap.cy;
  if (w > 1 && h > 1 && static_cast<int64_t>(w) * h > 100 && ClassifyImage(image) == kClassPhoto)
    return ImageClassPhoto;
  return ImageClassOther;
}

int ExpandPaletteImage(const SURFOBJ* s, XLATEOBJ* xlate, SURFOBJ** result) {
  if (!result) return 0;
  *result = nullptr;
  if (!s || !s->lDelta || s->sizlBitmap.cy <= 0 || s->sizlBitmap.cx <= 0 || !s->pvBits || !xlate ||
      (xlate->cEntries != 16 && xlate->cEntries != 256) || !xlate->pulXlate)
    return 0;
  if ((xlate->cEntries == 256 && s->iBitmapFormat != BMF_8BPP) ||
      (xlate->cEntries == 16 && s->iBitmapFormat != BMF_4BPP))
    return 0;
  const ULONG n = xlate->cEntries;
  std::unique_ptr<ULONG[]> palette(new (std::nothrow) ULONG[n]());
  if (!palette || XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, n, palette.get()) == 0) return 0;
  const LONG w = s->sizlBitmap.cx, h = s->sizlBitmap.cy;
  SURFOBJ* out = CreateBitmapSurface(BMF_24BPP, s->lDelta > 0, nullptr, w, h, nullptr, 0);
  if (!out) return 0;
  const LONG sStride = std::abs(s->lDelta), dStride = RowBytes(out);
  const BYTE* src = static_cast<const BYTE*>(s->pvBits);
  BYTE* dst = static_cast<BYTE*>(out->pvBits);
  // Both sides are walked in memory order; the row order stays the source's.
  for (LONG y = 0; y < h; ++y) {
    const BYTE* sr = src + static_cast<size_t>(y) * sStride;
    BYTE* dr = dst + static_cast<size_t>(y) * dStride;
    for (LONG x = 0; x < w; ++x) {
      const ULONG index = n == 256 ? sr[x] : ((x % 2) == 0 ? sr[x / 2] >> 4 : sr[x / 2] & 0x0F);
      const ULONG c = palette[std::min<ULONG>(index, n - 1)];
      dr[3 * x] = static_cast<BYTE>(c >> 16);
      dr[3 * x + 1] = static_cast<BYTE>(c >> 8);
      dr[3 * x + 2] = static_cast<BYTE>(c);
    }
  }
  *result = out;
  return 1;
}

void ApplyTestTint(CHuelightImage* hl, SURFOBJ* image, ULONG sourceFormat, DWORD flags, int testMode) {
  if (!hl || !image || !hl->features.huelightOn) return;
  const bool compressed = sourceFormat == BMF_JPEG || sourceFormat == BMF_PNG;
  int tint = 0;
  if (testMode == TestModeJpegPng) {
    if (!compressed) return;
    tint = sourceFormat == BMF_PNG ? 3 : ((flags & kFlagNotPassedThrough) ? 1 : 2);
  } else if (testMode == TestModeDibStitch) {
    if (compressed) return;
    tint = -1;
  } else if (testMode == TestModeColorConversion) {
    if (image->iBitmapFormat != BMF_24BPP && image->iBitmapFormat != BMF_32BPP) return;
    const bool c = flags & kFlagConverted, e = flags & kFlagEnhanced;
    tint = c && e ? 6 : e ? 4 : c ? 5 : 0;
    if (!tint) return;
  } else {
    return;
  }
  TintImage(image, tint, &hl->tintCounter);
}

// ---- enhancement module ----

int CHuelightImage::LoadEnhancementModule(PDEVOBJ pdevobj) {
  if (moduleBound || !mayTryToBind) return moduleBound;
  if (!processor) {
    processor.reset(new (std::nothrow) CDibProcessor());
    if (!processor) {
      mayTryToBind = 0;
      return moduleBound;
    }
  }
  if (!pdevobj) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  std::string name;
  if (Setting(pdevobj, "JXMHDLLName", &name)) {
    OutputDebugStringA("~~~***Found the DVQ DLL name from the GPD!!***~~~\n");
    std::u16string wide(name.begin(), name.end());
    char16_t* path = nullptr;
    // Only a file the driver itself installed is ever loaded, by its full path.
    if (GetDriverFilePath(pdevobj->hPrinter, &path, wide.c_str()) && path) {
      OutputDebugStringA(
          "~~~***Found the DVQ DLL in dependent file list of the driver and determined the path!!***~~~\n");
      if (processor->LoadModule(path)) moduleBound = 1;
    } else {
      OutputDebugStringA(
          "~~~***Failed to find DVQ DLL in dependent file list of driver; did NOT get the DVQ DLL path!!***~~~\n");
    }
    delete[] path;
  } else {
    OutputDebugStringA("~~~***Failed to find the DVQ DLL name in the GPD; giving up!!***~~~\n");
  }
  mayTryToBind = 0;
  return moduleBound;
}

// ---- the steps of one blit ----

namespace {

struct BlitState {
  PDEVOBJ pdevobj;
  RenderPDEV* pdev;
  CHuelightImage* hl;
  SURFOBJ* caller;  // the blit's own source
  DWORD flags = 0;
};

// The analysis image as one the path may change in place.
SURFOBJ* Writable(BlitState& st, SURFOBJ** analysis, SURFOBJ** current) {
  if (*analysis != st.caller) return *analysis;
  SURFOBJ* copy = OwnCopy(st.hl->surfaces.get(), st.caller);
  if (!copy) return nullptr;
  if (*current == *analysis) *current = copy;
  *analysis = copy;
  return copy;
}

// 0: go on; 1: the blit is the core's.
int PrepareSource(BlitState& st, SURFOBJ** current, SURFOBJ** analysis, const RECTL* target, const RECTL* sourceRect,
                  bool* drop) {
  if (!analysis) return 1;
  if (!current || !*current) return 0;
  if (*analysis) return 1;
  CHuelightImage* hl = st.hl;
  const ULONG format = (*current)->iBitmapFormat;
  SURFOBJ* made = nullptr;
  if (format == BMF_PNG) {
    if (!DecodePngImage(*current, &made, drop) || !made) return 1;
    *current = *analysis = made;
  } else if (format == BMF_JPEG) {
    const int r = DecodeJpegImage(*current, &made, target, sourceRect, hl->features.jpegArtifactReduction != 0,
                                  st.pdev->resolution);
    if (r == kDecodeReplace && made) {
      *current = *analysis = made;
      st.flags = kFlagNotPassedThrough;
    } else if (r == kDecodePassThrough && made) {
      *analysis = made;
      if (hl->features.testMode == TestModeJpegPng) *current = made;
    } else {
      DeleteBitmapSurface(&made);
      return 1;
    }
  } else if (format == BMF_32BPP) {
    made = CreateBitmapSurface(BMF_24BPP, (*current)->lDelta > 0, nullptr, 1, 1, nullptr, 0);
    SURFOBJ* dropped = CreateBitmapSurface(BMF_8BPP, TRUE, nullptr, 1, 1, nullptr, 0);
    const bool ok = made && dropped && ExtractImageRegion(*current, made, dropped, nullptr, false, kKeepRowOrder);
    DeleteBitmapSurface(&dropped);
    if (!ok) {
      DeleteBitmapSurface(&made);
      return 1;
    }
    *current = *analysis = made;
  } else {
    *analysis = *current;
  }
  if (made && !hl->surfaces->AddSurface(made)) {
    if (*current == made) *current = st.caller;
    *analysis = nullptr;
    DeleteBitmapSurface(&made);
    return 1;
  }
  if (hl->features.testMode && hl->features.huelightOn) {
    if (SURFOBJ* w = Writable(st, analysis, current)) ApplyTestTint(hl, w, format, st.flags, hl->features.testMode);
  }
  if ((*analysis)->iBitmapFormat == BMF_24BPP && st.pdev->lightImageEnhance) {
    SURFOBJ* w = Writable(st, analysis, current);
    if (w) DarkenLightImage24(w, st.pdev->darknessLevel);
  }
  return 0;
}

void ModifySurface(BlitState& st, SURFOBJ** current, SURFOBJ** analysis, int imageClass) {
  CHuelightImage* hl = st.hl;
  if (!st.pdevobj || !st.pdev || !current || !*current || !analysis || !*analysis) {
    OutputDebugStringA("Huelight::ModifySurface - NULL pointers found.");
    return;
  }
  SURFOBJ* a = *analysis;
  const ULONG aFormat = a->iBitmapFormat;
  if (hl->features.testMode == TestModeJpegPng || (aFormat != BMF_24BPP && aFormat != BMF_32BPP)) return;
  SURFOBJ* processed = a;
  bool enhanced = false;
  if (imageClass == ImageClassPhoto && hl->features.enhancementOn) {
    if (!hl->processor || !hl->moduleBound) hl->LoadEnhancementModule(st.pdevobj);
    if (hl->processor && hl->moduleBound) {
      for (int32_t& s : hl->features.strengths) s = 99;
      hl->features.enhancementFlag = 0;
      SURFOBJ* work = a;
      SURFOBJ* temp = nullptr;
      if (aFormat == BMF_32BPP) {
        temp = CreateBitmapSurface(BMF_24BPP, a->lDelta > 0, nullptr, 1, 1, nullptr, 0);
        SURFOBJ* dropped = CreateBitmapSurface(BMF_8BPP, TRUE, nullptr, 1, 1, nullptr, 0);
        if (!temp || !dropped || !ExtractImageRegion(a, temp, dropped, nullptr, false, kKeepRowOrder))
          DeleteBitmapSurface(&temp);
        DeleteBitmapSurface(&dropped);
        work = temp;
      }
      if (work) {
        const char* apps[] = {"Microsoft.Other.exe", "Microsoft.Photos.exe"};
        bool appMatched = false;
        if (st.pdev->settings) {
          const char* raw = reinterpret_cast<const char*>(st.pdev->settings + kHostProcessNameOffset);
          const std::string app(raw, strnlen(raw, kHostProcessNameBytes));
          for (const char* name : apps) appMatched = appMatched || SameText(app, name);
        }
        std::string conservative;
        if (Setting(st.pdevobj, "JX_Huelight_Conservative", &conservative) &&
            (SameText(conservative, "Enabled") || appMatched)) {
          hl->features.strengths[0] = -99;
          hl->features.strengths[4] = -99;
        }
        EnhancementRequest req;
        req.resolution = st.pdev->resolution;
        req.width = work->sizlBitmap.cx;
        req.height = work->sizlBitmap.cy;
        std::copy(std::begin(hl->features.strengths), std::end(hl->features.strengths), req.strength);
        req.enhancementFlag = hl->features.enhancementFlag;
        RECTL whole{0, 0, work->sizlBitmap.cx, work->sizlBitmap.cy};
        SURFOBJ* out = nullptr;
        hl->processor->DIBEnhance(&req, work, &whole, &out);
        if (hl->processor->Enhanced() && out) {
          SURFOBJ* result = hl->processor->TakeResult();
          if (aFormat == BMF_32BPP && result && result->sizlBitmap.cx == a->sizlBitmap.cx &&
              result->sizlBitmap.cy == a->sizlBitmap.cy && result->iBitmapFormat == BMF_24BPP) {
            // Back into the 32-bit image, its transparency kept. Rows go in
            // picture order on both sides whatever their memory order.
            SURFOBJ* target = Writable(st, analysis, current);
            if (target) {
              for (LONG y = 0; y < target->sizlBitmap.cy; ++y) {
                const BYTE* s = RowAt(result, y);
                BYTE* d = RowAt(target, y);
                for (LONG x = 0; x < target->sizlBitmap.cx; ++x) std::memcpy(d + 4 * x, s + 3 * x, 3);
              }
              a = target;
              processed = target;
              enhanced = true;
            }
            DeleteBitmapSurface(&result);
          } else if (result && hl->surfaces->AddSurface(result)) {
            processed = result;
            enhanced = true;
          } else {
            DeleteBitmapSurface(&result);
          }
          if (enhanced) st.flags |= kFlagEnhanced;
        }
      }
      DeleteBitmapSurface(&temp);
    }
  }
  bool converted = false;
  std::string rgb;
  const bool srgb = Setting(st.pdevobj, "RGBColor", &rgb) && SameText(rgb, "Default-sRGB");
  if (hl->lib && hl->features.colorCorrectionMode == 1 && srgb && imageClass == ImageClassPhoto) {
    SURFOBJ* target = processed == *analysis ? Writable(st, analysis, current) : processed;
    if (target && hl->lib->Convert(0, target, target, target->iBitmapFormat == BMF_32BPP) == 1) {
      converted = true;
      processed = target;
      st.flags += kFlagConverted;
    }
  }
  if (converted || enhanced || (!hl->features.huelightOn && IsStream(*current))) {
    *current = processed;
    *analysis = processed;
  }
  ApplyTestTint(hl, processed, aFormat, st.flags, hl->features.testMode);
}

}  // namespace

// ---- the writer's entry ----

int CHuelightImage::WriteImage(PDEVOBJ pdevobj, RenderPDEV* pdev, SURFOBJ* image, SURFOBJ* mask, CLIPOBJ* clip,
                               XLATEOBJ* xlate, BRUSHOBJ* brush, RECTL* sourceRect, RECTL* targetRect,
                               POINTL* brushOrigin, ROP4 rop4, int imageClass) {
  if (!image || !sourceRect || !targetRect) return 1;
  // Everything below works on copies: the caller's rectangles, clip and
  // surface leave as they came, whatever is written.
  RECTL target = *targetRect;
  RECTL source = *sourceRect;
  const SURFOBJ saved = *image;
  const BYTE savedComplexity = clip ? clip->iDComplexity : 0;
  const RECTL savedBounds = clip ? clip->rclBounds : RECTL{};
  std::unique_ptr<uint8_t[]> mirrored;
  if (target.right < target.left || target.bottom < target.top) mirrored = MirrorForNegativeExtents(image, &target);
  auto restore = [&](int r) {
    image->pvBits = saved.pvBits;
    image->pvScan0 = saved.pvScan0;
    image->lDelta = saved.lDelta;
    image->fjBitmap = saved.fjBitmap;
    if (clip) {
      clip->iDComplexity = savedComplexity;
      clip->rclBounds = savedBounds;
    }
    return r;
  };
  const ULONG f = image->iBitmapFormat;
  if (f != BMF_8BPP && f != BMF_24BPP && f != BMF_32BPP && f != BMF_JPEG && f != BMF_PNG &&
      f != kBitmapFormatGrayAlpha)
    return restore(1);
  const bool vendor = features.colorCorrectionMode == 2;
  const DWORD jpegEnable = pdev ? pdev->jpegMode : 0;
  const int mode = (jpegEnable == 1 || jpegEnable == 3) ? kWriteRasterWithJpeg : kWriteRaster;
  const bool swap = !(pdev && pdev->copyBitsInPlgBlt);

  if (f == BMF_JPEG || (f == BMF_PNG && features.pngTransparency)) {
    ExpandToWholeImage(image, &source, &target, clip);
    return restore(OutputImage(pdevobj, image, nullptr, clip, xlate, brush, &source, &target, brushOrigin, rop4,
                               kWriteStream, vendor, imageClass, jpegEnable));
  }
  if (f == BMF_32BPP && features.pngTransparency) {
    ExpandToWholeImage(image, &source, &target, clip);
    return restore(OutputImage(pdevobj, image, nullptr, clip, xlate, nullptr, &source, &target, brushOrigin, rop4,
                               kWritePngTransparency, vendor, imageClass, jpegEnable));
  }
  if (f == BMF_8BPP || f == BMF_24BPP) {
    SURFOBJ* copy = CreateBitmapSurface(f, TRUE, nullptr, 1, 1, nullptr, 0);
    if (!copy || !ExtractImageRegion(image, copy, nullptr, &source, f == BMF_24BPP && swap, kTopDown)) {
      DeleteBitmapSurface(&copy);
      return restore(1);
    }
    // The device reads mask rows from the top.
    SURFOBJ* topMask = nullptr;
    if (mask && mask->lDelta < 0 && mask->pvScan0) {
      const LONG stride = RowBytes(mask);
      topMask = CreateBitmapSurface(mask->iBitmapFormat, TRUE, nullptr, mask->sizlBitmap.cx, mask->sizlBitmap.cy,
                                    nullptr, stride);
      if (topMask) {
        for (LONG y = 0; y < mask->sizlBitmap.cy; ++y)
          std::memcpy(RowAt(topMask, y), RowAt(mask, y), static_cast<size_t>(stride));
      }
    }
    RECTL whole{0, 0, copy->sizlBitmap.cx, copy->sizlBitmap.cy};
    const int r = OutputImage(pdevobj, copy, topMask ? topMask : mask, clip, xlate, brush, &whole, &target,
                              brushOrigin, rop4, mode, vendor, imageClass, jpegEnable);
    DeleteBitmapSurface(&copy);
    DeleteBitmapSurface(&topMask);
    return restore(r);
  }
  if (f == BMF_32BPP || f == kBitmapFormatGrayAlpha) {
    SURFOBJ* colour = CreateBitmapSurface(BMF_24BPP, TRUE, nullptr, 1, 1, nullptr, 0);
    SURFOBJ* alpha = CreateBitmapSurface(BMF_8BPP, TRUE, nullptr, 1, 1, nullptr, 0);
    if (!colour || !alpha ||
        !ExtractImageRegion(image, colour, alpha, &source, f == BMF_32BPP && swap, kTopDown)) {
      DeleteBitmapSurface(&colour);
      DeleteBitmapSurface(&alpha);
      return restore(1);
    }
    if (!alpha->pvBits) DeleteBitmapSurface(&alpha);
    if (alpha) {
      const double x = std::fabs(static_cast<double>(source.right - source.left)) /
                       std::max<LONG>(1, std::abs(target.right - target.left));
      const double y = std::fabs(static_cast<double>(source.bottom - source.top)) /
                       std::max<LONG>(1, std::abs(target.bottom - target.top));
      if (x <= 0.5 || y <= 0.5) {
        // One mask pixel for every two device pixels.
        SURFOBJ* held = alpha;
        if (ScaleSurface(0.5 / x, 0.5 / y, BMF_8BPP, nullptr, &held, nullptr, nullptr, nullptr)) {
          DeleteBitmapSurface(&alpha);
          alpha = held;
        }
      }
      if (AlphaToMask(alpha, nullptr, 0) != 0) DeleteBitmapSurface(&alpha);
    }
    RECTL whole{0, 0, colour->sizlBitmap.cx, colour->sizlBitmap.cy};
    const int r = OutputImage(pdevobj, colour, alpha, clip, xlate, brush, &whole, &target, brushOrigin, rop4, mode,
                              vendor, imageClass, jpegEnable);
    DeleteBitmapSurface(&colour);
    DeleteBitmapSurface(&alpha);
    return restore(r);
  }
  return restore(1);
}

// ---- ProcessBlitImage ----

int ProcessBlitImage(PDEVOBJ pdevobj, RenderPDEV* pdev, SURFOBJ** source, SURFOBJ** mask, CLIPOBJ* clip,
                     XLATEOBJ* xlate, POINTL* brushOrigin, RECTL* targetRect, RECTL* sourceRect, BRUSHOBJ* brush,
                     ROP4 rop4) {
  if (!pdev || !source || !sourceRect) return 1;
  SURFOBJ* s = *source;
  SURFOBJ* m = mask ? *mask : nullptr;
  const RECTL unchanged = *sourceRect;
  RECTL working = *sourceRect;
  if (!s) return pdev->suppressOutput ? 0 : 1;
  CHuelightImage* hl = HuelightImageOf(pdev);
  if (!hl || !hl->surfaces) return 1;
  if (pdev->suppressOutput) return 0;
  if (!hl->featuresRead) InitHuelightSettings(pdev, pdevobj, -2);

  BlitState st{pdevobj, pdev, hl, s};
  const bool compressed = IsStream(s);
  SURFOBJ* current = s;
  SURFOBJ* palette = nullptr;
  XLATEOBJ* x = xlate;
  if (x && x->cEntries && x->pulXlate && pdev->lightImageEnhance) {
    if (ExpandPaletteImage(s, x, &palette) && palette) {
      current = palette;
      x = nullptr;
    }
  }
  auto finish = [&](int r) {
    if (r) *sourceRect = unchanged;
    *source = s;
    DeleteBitmapSurface(&palette);
    return r;
  };
  SURFOBJ* analysis = nullptr;
  bool drop = false;
  const int prepared = PrepareSource(st, &current, &analysis, targetRect, &working, &drop);
  if (drop) return finish(0);
  if (prepared) return finish(1);

  int imageClass = ImageClassOther;
  if (compressed) {
    if (hl->features.imageIdentification) imageClass = ClassifyBlitImage(analysis);
    ModifySurface(st, &current, &analysis, imageClass);
  }
  if (hl->features.huelightOn) {
    SURFOBJ* before = current;
    DownsampleForTarget(&current, &analysis, x, clip, &working, targetRect, pdev->jpegMode, pdev->resolution,
                        hl->surfaces.get());
    (void)before;
  }
  // Every picture of a grey job goes grey, a plain bitmap as well as a
  // decoded stream, so the writer sends it in the grey colour space.
  const bool monochrome = pdev->colorMode == 2 || hl->deviceMono || JobPrintsGrey(pdev, pdevobj);
  if (monochrome && analysis) {
    SURFOBJ* w = Writable(st, &analysis, &current);
    if (w && ConvertImageToGray(w)) {
      if (pdev->lightImageEnhance) DarkenLightImage8(w, pdev->darknessLevel);
      current = w;
    }
  }
  RECTL r = current != s ? working : *sourceRect;
  if (current != s && (current->sizlBitmap.cx != s->sizlBitmap.cx || current->sizlBitmap.cy != s->sizlBitmap.cy) &&
      !IsStream(current)) {
    // A decoded or resampled picture is drawn whole.
    if (r.right - r.left > current->sizlBitmap.cx || r.bottom - r.top > current->sizlBitmap.cy)
      r = RECTL{0, 0, current->sizlBitmap.cx, current->sizlBitmap.cy};
  }
  const int result =
      hl->WriteImage(pdevobj, pdev, current, m, clip, x, brush, &r, targetRect, brushOrigin, rop4, imageClass);
  return finish(result ? 1 : 0);
}
