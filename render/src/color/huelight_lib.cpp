// The photo colour conversion and the image operations of the image path.
#include "render/color/huelight_lib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/color/color_transform.h"
#include "render/common/pixels.h"
#include "render/image/surface_manager.h"
#include "win32/gdi.h"

namespace {

constexpr int kGrid = kHuelightGrid;

uint8_t Node(int i) { return static_cast<uint8_t>((i * 255 + 8) / 16); }

// The shipped tables are neutral: the RGB table maps every colour to
// itself, the CMYK table gives the plain subtractive mix. Built once; they
// never change afterwards.
std::vector<uint8_t> BuildRgbTable() {
  const size_t n = kGrid * kGrid * kGrid;
  std::vector<uint8_t> t(3 * n);
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j)
      for (int k = 0; k < kGrid; ++k) {
        const size_t node = (static_cast<size_t>(i) * kGrid + j) * kGrid + k;
        t[node] = Node(i);
        t[n + node] = Node(j);
        t[2 * n + node] = Node(k);
      }
  return t;
}

// Inputs C, M, Y, K (K the slowest axis); outputs in the byte order of the
// engine's pixels: blue, green, red.
std::vector<uint8_t> BuildCmykTable() {
  const size_t n = static_cast<size_t>(kGrid) * kGrid * kGrid * kGrid;
  std::vector<uint8_t> t(3 * n);
  for (int k = 0; k < kGrid; ++k)
    for (int c = 0; c < kGrid; ++c)
      for (int m = 0; m < kGrid; ++m)
        for (int y = 0; y < kGrid; ++y) {
          const size_t node = ((static_cast<size_t>(k) * kGrid + c) * kGrid + m) * kGrid + y;
          auto mix = [&](int ink) { return static_cast<uint8_t>((255 - Node(ink)) * (255 - Node(k)) / 255); };
          t[node] = mix(y);
          t[n + node] = mix(m);
          t[2 * n + node] = mix(c);
        }
  return t;
}

// The colour library's radial transformation behind the image path's
// interface; its texts go nowhere (the image path never reports).
class RadialTransform final : public HuelightTransform {
 public:
  explicit RadialTransform(ColorTransformation* t) : t_(t) {}
  bool Ready() const override { return t_ && t_->IsReady(); }
  void Transform8(const uint8_t* in, uint8_t* out) override {
    uint8_t input[4];
    std::memcpy(input, in, static_cast<size_t>(t_->InputDimension()));
    uint8_t output[kMaxColorChannels] = {};
    if (t_->Transform8(input, output)) std::memcpy(out, output, 3);
  }

 private:
  std::unique_ptr<ColorTransformation> t_;
};

const uint8_t kDitherBlock[8][8] = {
    {200, 32, 24, 224, 192, 40, 16, 232}, {168, 64, 96, 128, 160, 72, 104, 136},
    {1, 248, 216, 48, 8, 240, 208, 56},   {120, 152, 184, 80, 112, 144, 176, 88},
    {192, 40, 16, 232, 200, 32, 24, 224}, {160, 72, 104, 136, 168, 64, 96, 128},
    {8, 240, 208, 56, 1, 248, 216, 48},   {112, 144, 176, 88, 120, 152, 184, 80},
};

int PixelBytesOf(ULONG format) {
  switch (format) {
    case BMF_8BPP: return 1;
    case BMF_16BPP:
    case kBitmapFormatGrayAlpha: return 2;
    case BMF_24BPP: return 3;
    case BMF_32BPP: return 4;
    default: return 0;
  }
}

const BYTE* RowOf(const SURFOBJ* s, LONG y) {
  return static_cast<const BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
}
BYTE* RowOf(SURFOBJ* s, LONG y) { return static_cast<BYTE*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta; }

// Gives `surface` fresh bits of the shape, reusing its own when large enough.
bool Reshape(SURFOBJ* surface, LONG width, LONG height, ULONG format, bool topDown) {
  const LONG stride = StrideForFormat(format, width);
  const size_t size = static_cast<size_t>(stride) * height;
  if (stride <= 0 || height <= 0) return false;
  BYTE* bits = static_cast<BYTE*>(surface->pvBits);
  if (!bits || surface->cjBits < size || surface->iBitmapFormat == BMF_JPEG || surface->iBitmapFormat == BMF_PNG) {
    bits = new (std::nothrow) BYTE[size]();
    if (!bits) return false;
  }
  return ResetSurfaceBits(surface, bits, static_cast<ULONG>(size), width, height, stride, format, topDown);
}

}  // namespace

const uint8_t* HuelightRgbTable() {
  static const std::vector<uint8_t> table = BuildRgbTable();
  return table.data();
}

const uint8_t* HuelightCmykTable() {
  static const std::vector<uint8_t> table = BuildCmykTable();
  return table.data();
}

std::unique_ptr<HuelightTransform> CreateHuelightTransform(const uint8_t* table, int grid, int inputs) {
  ColorTransformation* t = CreateColorTransformation(table, grid, inputs, 1, 3, "z7_radial");
  if (!t) return nullptr;
  return std::make_unique<RadialTransform>(t);
}

const uint8_t* HuelightDitherMatrix() {
  static const auto matrix = [] {
    std::vector<uint8_t> m(256);
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) m[r * 16 + c] = kDitherBlock[r % 8][c % 8];
    return m;
  }();
  return matrix.data();
}

// ---- CHuelightLib ----

CHuelightLib::CHuelightLib() = default;
CHuelightLib::CHuelightLib(TransformFactory factory) : factory_(std::move(factory)) {}
CHuelightLib::~CHuelightLib() { ReleaseTransformation(); }

void CHuelightLib::ReleaseTransformation() {
  transform_.reset();
  cache_.reset();
  kind_ = -1;
}

int CHuelightLib::Convert(int kind, SURFOBJ* source, SURFOBJ* destination, bool inPlace) {
  if (!source || !source->pvScan0) return 0;
  if (source->iBitmapFormat != BMF_24BPP && source->iBitmapFormat != BMF_32BPP) return 0;
  if (kind != 0 && kind != 1) return 0;
  const LONG w = source->sizlBitmap.cx, h = source->sizlBitmap.cy;
  if (w < 2 && h <= 1) return 0;
  if (kind != kind_) ReleaseTransformation();
  if (!transform_) {
    transform_ = factory_ ? factory_(kind)
                          : CreateHuelightTransform(kind == 0 ? HuelightRgbTable() : HuelightCmykTable(),
                                                    kHuelightGrid, kind == 0 ? 3 : 4);
    if (!transform_) return 0;
    // Entries carry their own valid mark: a zeroed cache would otherwise
    // answer black with black before black was ever converted.
    cache_.reset(new (std::nothrow) CacheEntry[kCacheEntries]());
    if (!cache_) {
      transform_.reset();
      return 0;
    }
    kind_ = kind;
  }
  if (!transform_->Ready()) return 0;
  const int px = source->iBitmapFormat == BMF_24BPP ? 3 : 4;
  if (source->iBitmapFormat == BMF_24BPP || inPlace) {
    for (LONG y = 0; y < h; ++y) {
      BYTE* p = RowOf(source, y);
      for (LONG x = 0; x < w; ++x, p += px) {
        const uint32_t colour = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8);
        CacheEntry& e = cache_[HuelightCacheIndex(p[0], p[1], p[2])];
        if (e.valid && e.input == colour) {
          p[0] = static_cast<BYTE>(e.output >> 24);
          p[1] = static_cast<BYTE>(e.output >> 16);
          p[2] = static_cast<BYTE>(e.output >> 8);
          continue;
        }
        uint8_t in[4] = {p[0], p[1], p[2], px == 4 ? p[3] : uint8_t{0}};
        uint8_t out[3];
        transform_->Transform8(in, out);
        std::memcpy(p, out, 3);
        e.input = colour;
        e.output = (uint32_t{out[0]} << 24) | (uint32_t{out[1]} << 16) | (uint32_t{out[2]} << 8);
        e.valid = true;
      }
    }
    return 1;
  }
  if (!destination || !destination->pvScan0 || destination->iBitmapFormat != BMF_24BPP ||
      destination->sizlBitmap.cx < w || destination->sizlBitmap.cy < h)
    return 0;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* s = RowOf(static_cast<const SURFOBJ*>(source), y);
    BYTE* d = RowOf(destination, y);
    for (LONG x = 0; x < w; ++x) {
      const uint8_t in[4] = {static_cast<uint8_t>(~s[4 * x]), static_cast<uint8_t>(~s[4 * x + 1]),
                             static_cast<uint8_t>(~s[4 * x + 2]), static_cast<uint8_t>(~s[4 * x + 3])};
      transform_->Transform8(in, d + 3 * x);
    }
  }
  return 1;
}

// ---- image operations ----

int ExtractImageRegion(const SURFOBJ* source, SURFOBJ* destination, SURFOBJ* alpha, const RECTL* rectangle,
                       bool swap, int mode) {
  if (!source || !destination || !source->pvScan0) return 0;
  // Copying a surface onto itself reads from a snapshot of its rows.
  std::vector<BYTE> snapshot;
  SURFOBJ view;
  if (source == destination || source == alpha) {
    const LONG stride = RowBytes(source);
    const size_t size = static_cast<size_t>(stride) * source->sizlBitmap.cy;
    if (!source->pvBits || stride <= 0) return 0;
    snapshot.assign(static_cast<const BYTE*>(source->pvBits), static_cast<const BYTE*>(source->pvBits) + size);
    view = *source;
    view.pvBits = snapshot.data();
    view.pvScan0 = snapshot.data() + (static_cast<const BYTE*>(source->pvScan0) - static_cast<const BYTE*>(source->pvBits));
    source = &view;
  }
  const ULONG sf = source->iBitmapFormat;
  const int sp = PixelBytesOf(sf);
  if (!sp) return 0;
  ULONG df;
  if (sf == BMF_24BPP)
    df = BMF_24BPP;
  else if (sf == BMF_32BPP)
    df = alpha ? BMF_24BPP : BMF_32BPP;
  else if (sf == kBitmapFormatGrayAlpha)
    df = alpha ? BMF_8BPP : kBitmapFormatGrayAlpha;
  else
    df = BMF_8BPP;
  const int dp = PixelBytesOf(df);
  RECTL r{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
  if (rectangle) {
    r.left = std::max<LONG>(0, std::min(rectangle->left, rectangle->right));
    r.top = std::max<LONG>(0, std::min(rectangle->top, rectangle->bottom));
    r.right = std::min(source->sizlBitmap.cx, std::max(rectangle->left, rectangle->right));
    r.bottom = std::min(source->sizlBitmap.cy, std::max(rectangle->top, rectangle->bottom));
  }
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 0;
  const bool sourceTopDown = source->lDelta > 0;
  const bool topDown = mode == kTopDown ? true : mode == kBottomUp ? false : sourceTopDown;
  if (!Reshape(destination, w, h, df, topDown)) return 0;
  const bool splitAlpha = alpha && (sf == BMF_32BPP || sf == kBitmapFormatGrayAlpha);
  if (splitAlpha && !Reshape(alpha, w, h, BMF_8BPP, topDown)) return 0;
  const int alphaByte = sf == BMF_32BPP ? 3 : 1;
  bool allOpaque = true, allClear = true;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* s = RowOf(source, r.top + y) + static_cast<ptrdiff_t>(r.left) * sp;
    BYTE* d = RowOf(destination, y);
    BYTE* a = splitAlpha ? RowOf(alpha, y) : nullptr;
    if (!a && sp == dp && (dp < 3 || !swap)) {
      // Pixels kept as they are: the row in one copy.
      std::memcpy(d, s, static_cast<size_t>(w) * static_cast<size_t>(sp));
      continue;
    }
    if (!a && swap && sp == 3 && dp == 3) {
      SwapRedAndBlue(s, d, static_cast<size_t>(w));
      continue;
    }
    for (LONG x = 0; x < w; ++x, s += sp, d += dp) {
      if (dp >= 3) {
        if (swap) {
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        } else {
          std::memcpy(d, s, 3);
        }
        if (dp == 4) d[3] = s[3];
      } else {
        std::memcpy(d, s, static_cast<size_t>(dp));
      }
      if (a) {
        a[x] = s[alphaByte];
        allOpaque = allOpaque && s[alphaByte] == 0;
        allClear = allClear && s[alphaByte] == 255;
      }
    }
  }
  if (splitAlpha && sf == BMF_32BPP && (allOpaque || allClear)) {
    // No mask: every pixel is alike.
    ResetSurfaceBits(alpha, nullptr, 0, w, h, StrideForFormat(BMF_8BPP, w), BMF_8BPP, topDown);
  }
  return 1;
}

int MergeColourAndAlpha(SURFOBJ* destination, const SURFOBJ* colour, const SURFOBJ* alpha) {
  if (!destination || !colour || !alpha || !colour->pvScan0 || !alpha->pvScan0) return 0;
  const LONG w = colour->sizlBitmap.cx, h = colour->sizlBitmap.cy;
  if (alpha->sizlBitmap.cx < w || alpha->sizlBitmap.cy < h || colour->iBitmapFormat != BMF_24BPP) return 0;
  if (!Reshape(destination, w, h, BMF_32BPP, colour->lDelta > 0)) return 0;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* c = RowOf(colour, y);
    const BYTE* a = RowOf(alpha, y);
    BYTE* d = RowOf(destination, y);
    for (LONG x = 0; x < w; ++x) {
      std::memcpy(d + 4 * x, c + 3 * x, 3);
      d[4 * x + 3] = a[x];
    }
  }
  return 1;
}

int ScaleSurface(double sx, double sy, ULONG format, XLATEOBJ* xlate, SURFOBJ** holder, const RECTL* sourceRect,
                 const RECTL* destinationRect, CSurfaceManager* manager) {
  if (!holder || !*holder || sx == 0 || sy == 0) return 0;
  sx = std::fabs(sx);
  sy = std::fabs(sy);
  SURFOBJ* src = *holder;
  const LONG sw = sourceRect ? std::abs(sourceRect->right - sourceRect->left) : src->sizlBitmap.cx;
  const LONG sh = sourceRect ? std::abs(sourceRect->bottom - sourceRect->top) : src->sizlBitmap.cy;
  const LONG nw = static_cast<LONG>(sw * sx + 0.5), nh = static_cast<LONG>(sh * sy + 0.5);
  if (nw <= 0 || nh <= 0) return 0;
  RECTL dest = destinationRect ? *destinationRect : RECTL{0, 0, nw, nh};
  RECTL srcRect = sourceRect ? *sourceRect : RECTL{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
  const BOOL topDown = src->lDelta > 0;
  XLATEOBJ* useXlate = xlate && (xlate->cEntries || !(xlate->flXlate & XO_TRIVIAL)) ? xlate : nullptr;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = dest;

  SURFOBJ* colour = nullptr;
  SURFOBJ* alphaPlane = nullptr;
  const SURFOBJ* from = src;
  if (src->iBitmapFormat == BMF_32BPP && format == BMF_32BPP) {
    colour = CreateBitmapSurface(BMF_24BPP, topDown, nullptr, 1, 1, nullptr, 0);
    alphaPlane = CreateBitmapSurface(BMF_8BPP, topDown, nullptr, 1, 1, nullptr, 0);
    if (!colour || !alphaPlane || !ExtractImageRegion(src, colour, alphaPlane, nullptr, false, kKeepRowOrder)) {
      DeleteBitmapSurface(&colour);
      DeleteBitmapSurface(&alphaPlane);
      return 0;
    }
    from = colour;
  }
  const ULONG made = alphaPlane ? BMF_24BPP : format;
  SURFOBJ* result = CreateBitmapSurface(made, topDown, nullptr, nw, nh, nullptr, 0);
  bool ok = result && EngStretchBlt(result, const_cast<SURFOBJ*>(from), nullptr, &clip, useXlate, nullptr, nullptr,
                                    &dest, &srcRect, nullptr, COLORONCOLOR);
  if (ok && alphaPlane && alphaPlane->pvBits) {
    SURFOBJ* alphaScaled = CreateBitmapSurface(BMF_8BPP, topDown, nullptr, nw, nh, nullptr, 0);
    SURFOBJ* merged = CreateBitmapSurface(BMF_32BPP, topDown, nullptr, nw, nh, nullptr, 0);
    ok = alphaScaled && merged &&
         EngStretchBlt(alphaScaled, alphaPlane, nullptr, &clip, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr,
                       COLORONCOLOR) &&
         MergeColourAndAlpha(merged, result, alphaScaled);
    DeleteBitmapSurface(&alphaScaled);
    DeleteBitmapSurface(&result);
    result = merged;
  } else if (ok && alphaPlane) {
    // Uniform transparency: the 32-bit result keeps the colour only.
    SURFOBJ* merged = CreateBitmapSurface(BMF_32BPP, topDown, nullptr, nw, nh, nullptr, 0);
    ok = merged != nullptr;
    if (ok) {
      const BYTE fill = static_cast<const BYTE*>(src->pvScan0)[3];
      for (LONG y = 0; y < nh; ++y)
        for (LONG x = 0; x < nw; ++x) {
          std::memcpy(RowOf(merged, y) + 4 * x, RowOf(result, y) + 3 * x, 3);
          RowOf(merged, y)[4 * x + 3] = fill;
        }
    }
    DeleteBitmapSurface(&result);
    result = merged;
  }
  DeleteBitmapSurface(&colour);
  DeleteBitmapSurface(&alphaPlane);
  if (!ok || !result) {
    DeleteBitmapSurface(&result);
    return 0;
  }
  if (manager && !manager->AddSurface(result)) {
    DeleteBitmapSurface(&result);
    return 0;
  }
  *holder = result;
  return 1;
}

int DownsampleForTarget(SURFOBJ** current, SURFOBJ** analysis, XLATEOBJ* xlate, CLIPOBJ* clip, RECTL* working,
                        const RECTL* target, DWORD jpegEnable, ULONG resolution, CSurfaceManager* manager) {
  if (!current || !*current || !analysis || !*analysis || !xlate || !clip || !working || !target) return 0;
  const ULONG f = (*current)->iBitmapFormat;
  if ((f != BMF_24BPP && f != BMF_32BPP) || xlate->cEntries || (jpegEnable != 1 && jpegEnable != 3)) return 0;
  const double tw = std::abs(target->right - target->left), th = std::abs(target->bottom - target->top);
  const double sw = std::abs(working->right - working->left), sh = std::abs(working->bottom - working->top);
  if (tw == 0 || th == 0 || sw == 0 || sh == 0) return 0;
  const double u = sw / tw, v = sh / th;
  double fx = 1, fy = 1;
  auto halve = [&] {
    if (u > 0.5) fx = 0.5 / u;
    if (v > 0.5) fy = 0.5 / v;
  };
  if (resolution <= 300 || u > 0.5) {
    if (u > 0.5 || v > 0.5)
      halve();
    else
      return 0;
  } else if (v > 0.5) {
    halve();
  } else if ((u > 0.25 || v > 0.25) && jpegEnable == 3 && sw > 2 && sh > 2) {
    if (u > 0.25) fx = 0.25 / u;
    if (v > 0.25) fy = 0.25 / v;
  } else {
    return 0;
  }
  const LONG nw = static_cast<LONG>(sw * fx + 0.5), nh = static_cast<LONG>(sh * fy + 0.5);
  if (nw <= 0 || nh <= 0) return 0;
  SURFOBJ* scaled = *analysis;
  if (!ScaleSurface(static_cast<double>(nw) / sw, static_cast<double>(nh) / sh, (*analysis)->iBitmapFormat, xlate,
                    &scaled, working, nullptr, manager))
    return 0;
  const bool swap = xlate->cEntries || (xlate->flXlate & XO_TABLE);
  if (swap && !ExtractImageRegion(scaled, scaled, nullptr, nullptr, true, kKeepRowOrder)) return 0;
  xlate->flXlate = XO_TRIVIAL;
  xlate->cEntries = 0;
  *working = RECTL{0, 0, scaled->sizlBitmap.cx, scaled->sizlBitmap.cy};
  *analysis = scaled;
  *current = scaled;
  return 1;
}

bool ConvertImageToGray(SURFOBJ* image) {
  if (!image || !image->pvScan0) return false;
  const ULONG f = image->iBitmapFormat;
  if (f != BMF_24BPP && f != BMF_32BPP) return true;
  const LONG w = image->sizlBitmap.cx, h = image->sizlBitmap.cy;
  const ULONG nf = f == BMF_24BPP ? BMF_8BPP : kBitmapFormatGrayAlpha;
  const LONG stride = StrideForFormat(nf, w);
  const size_t size = static_cast<size_t>(stride) * h;
  BYTE* bits = new (std::nothrow) BYTE[size]();
  if (!bits) return false;
  const bool topDown = image->lDelta > 0;
  const int px = f == BMF_24BPP ? 3 : 4;
  for (LONG y = 0; y < h; ++y) {
    const BYTE* s = RowOf(image, y);
    BYTE* d = bits + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
    for (LONG x = 0; x < w; ++x, s += px) {
      const BYTE g = static_cast<BYTE>((30 * s[2] + 59 * s[1] + 11 * s[0]) / 100);
      if (px == 3) {
        d[x] = g;
      } else {
        d[2 * x] = g;
        d[2 * x + 1] = s[3];
      }
    }
  }
  ResetSurfaceBits(image, bits, static_cast<ULONG>(size), w, h, stride, nf, topDown);
  return true;
}

void DitherToBits(uint8_t* plane, LONG w, LONG h, LONG stride) {
  if (!plane || w <= 0 || h <= 0) return;
  std::vector<int> here(static_cast<size_t>(w) + 2, 0), below(static_cast<size_t>(w) + 2, 0);
  for (LONG y = 0; y < h; ++y) {
    uint8_t* row = plane + static_cast<ptrdiff_t>(y) * stride;
    const bool ltr = (y % 2) == 0;
    std::fill(below.begin(), below.end(), 0);
    for (LONG i = 0; i < w; ++i) {
      const LONG x = ltr ? i : w - 1 - i;
      const int dir = ltr ? 1 : -1;
      const int sum = row[x] + here[x + 1] / 16;
      int error;
      if (sum < 128) {
        row[x] = 1;
        error = sum;
      } else {
        row[x] = 0;
        error = sum - 255;
      }
      // Sixteenths, carried in the buffers: ahead 7, below-behind 3,
      // below 5, below-ahead 1.
      here[x + 1 + dir] += error * 7;
      below[x + 1 - dir] += error * 3;
      below[x + 1] += error * 5;
      below[x + 1 + dir] += error * 1;
    }
    std::swap(here, below);
  }
}

uint32_t PackBitsPlane(const uint8_t* bytes, LONG stride, uint8_t** out, LONG width, LONG height) {
  if (!bytes || !out || width <= 0 || height <= 0) return 0;
  const LONG w4 = (width + 3) / 4 * 4;
  const LONG packed = (w4 + 7) / 8;
  const LONG rowBytes = (packed + 3) / 4 * 4;
  if (!*out) {
    const size_t size = static_cast<size_t>(((w4 / 8) / 4 * 4 + 4) * 3 / 2 + 1) * height;
    *out = new (std::nothrow) uint8_t[std::max<size_t>(size, static_cast<size_t>(rowBytes) * height)];
    if (!*out) return 0;
    std::memset(*out, 0xFF, std::max<size_t>(size, static_cast<size_t>(rowBytes) * height));
  }
  for (LONG y = 0; y < height; ++y) {
    const uint8_t* s = bytes + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* d = *out + static_cast<size_t>(y) * rowBytes;
    std::memset(d, 0, static_cast<size_t>(rowBytes));
    for (LONG x = 0; x < w4; ++x) {
      const uint8_t bit = x < width ? (s[x] & 1) : 0;
      if (bit) d[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return static_cast<uint32_t>(rowBytes * height);
}

int AlphaToMask(SURFOBJ* plane, const uint8_t* matrix, int mode) {
  if (!plane || !plane->pvBits || plane->iBitmapFormat != BMF_8BPP) return 1;
  const LONG w = plane->sizlBitmap.cx, h = plane->sizlBitmap.cy, stride = RowBytes(plane);
  const bool topDown = plane->lDelta > 0;
  uint8_t* base = static_cast<uint8_t*>(plane->pvBits);
  if (mode == 0) {
    // The error runs down the picture, whatever the rows' order in memory.
    std::vector<uint8_t> copy(static_cast<size_t>(w) * h);
    for (LONG y = 0; y < h; ++y) std::memcpy(&copy[static_cast<size_t>(y) * w], RowOf(plane, y), w);
    DitherToBits(copy.data(), w, h, w);
    for (LONG y = 0; y < h; ++y) std::memcpy(RowOf(plane, y), &copy[static_cast<size_t>(y) * w], w);
  }
  for (LONG y = 0; y < h && mode != 0; ++y) {
    BYTE* row = RowOf(plane, y);
    for (LONG x = 0; x < w; ++x) {
      if (mode == 1)
        row[x] = row[x] <= 128 ? 1 : 0;
      else if (mode == 2)
        row[x] = matrix && matrix[(y % 16) * 16 + (x % 16)] >= row[x] ? 1 : 0;
      else
        return 1;
    }
  }
  uint8_t* packed = nullptr;
  const uint32_t n = PackBitsPlane(base, stride, &packed, w, h);
  if (!n) return 1;
  const LONG rowBytes = static_cast<LONG>(n / static_cast<uint32_t>(h));
  ResetSurfaceBits(plane, packed, n, w, h, rowBytes, BMF_1BPP, topDown);
  return 0;
}

void TintImage(SURFOBJ* image, int index, int* counter) {
  if (!image || !image->pvScan0 || !counter) return;
  if (image->iBitmapFormat != BMF_24BPP && image->iBitmapFormat != BMF_32BPP) return;
  if (index == -1)
    *counter = (*counter >= 1 && *counter < 7) ? *counter + 1 : 1;
  else
    *counter = index;
  const int tint = *counter;
  static const uint8_t kSelect[8] = {0, 4, 2, 1, 3, 5, 6, 7};  // bit 0: byte 0, bit 1: byte 1, bit 2: byte 2
  if (tint < 1 || tint > 7) return;
  const uint8_t select = kSelect[tint];
  const int px = image->iBitmapFormat == BMF_24BPP ? 3 : 4;
  for (LONG y = 0; y < image->sizlBitmap.cy; ++y) {
    BYTE* p = RowOf(image, y);
    for (LONG x = 0; x < image->sizlBitmap.cx; ++x, p += px) {
      const BYTE l = static_cast<BYTE>(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
      for (int b = 0; b < 3; ++b) p[b] = (select >> b) & 1 ? l : 0;
    }
  }
}

bool RetexturePattern(SURFOBJ* pattern) {
  if (!pattern || !pattern->pvScan0 || pattern->iBitmapFormat != BMF_1BPP || pattern->sizlBitmap.cx != 16 ||
      pattern->sizlBitmap.cy != 16)
    return false;
  auto bit = [&](LONG x, LONG y) { return (RowOf(pattern, y)[x / 8] >> (7 - x % 8)) & 1; };
  double q[4] = {0, 0, 0, 0};
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) q[(y / 8) * 2 + (x / 8)] += bit(x, y);
  for (double& v : q) v /= 64.0;
  const double d = (q[0] + q[1] + q[2] + q[3]) / 4;
  if (std::fabs(q[0] - d) > 0.025 || std::fabs(q[1] - d) > 0.025 || std::fabs(q[2] - d) > 0.025) return false;
  const uint8_t level = static_cast<uint8_t>(std::lround((1 - d) * 255));
  const uint8_t* m = HuelightDitherMatrix();
  for (LONG y = 0; y < 16; ++y) {
    BYTE* row = RowOf(pattern, y);
    row[0] = row[1] = 0;
    for (LONG x = 0; x < 16; ++x)
      if (m[y * 16 + x] >= level) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  }
  return true;
}
