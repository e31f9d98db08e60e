// The photo colour conversion of the image path: pixels through one of two
// built-in colour tables with a per-colour result cache, and the image
// operations that the path uses on its temporary surfaces (region copies,
// resampling, gray conversion, alpha masks, tints and brush re-dithering).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "win32/unidrv.h"

// The image feature flags as the colour library keeps its copy of them.
struct HuelightFlags {
  uint8_t pngPassthrough = 0;
  int32_t huelightOn = 0;
  int32_t jpegPassthrough = 0;
  int32_t jpegArtifactReduction = 0;
  int32_t pngTransparency = 0;
  int32_t imageIdentification = 0;
  int32_t enhancementOn = 0;
  int32_t colorCorrectionMode = 0;
  int32_t testMode = 0;
  uint16_t values[2] = {};
  int32_t reserved[2] = {};
};

// One colour transformation of three or four 8-bit inputs into three bytes.
class HuelightTransform {
 public:
  virtual ~HuelightTransform() = default;
  virtual bool Ready() const = 0;
  // Converts in[0..inputs-1] into out[0..2] (in and out may overlap).
  virtual void Transform8(const uint8_t* in, uint8_t* out) = 0;
};

// The built-in tables: 17 points an axis, three output channels, each
// output channel's nodes after the other's, the first input varying slowest.
inline constexpr int kHuelightGrid = 17;
const uint8_t* HuelightRgbTable();   // 3 x 17^3 bytes
const uint8_t* HuelightCmykTable();  // 3 x 17^4 bytes
// The radial transformation of a table (3 or 4 inputs); null when it cannot
// be built.
std::unique_ptr<HuelightTransform> CreateHuelightTransform(const uint8_t* table, int grid, int inputs);

class CHuelightLib {
 public:
  static constexpr int kCacheEntries = 4096;
  // Makes the transformation of a kind (0 RGB, 1 CMYK); by default the
  // radial transformation of the built-in table.
  using TransformFactory = std::function<std::unique_ptr<HuelightTransform>(int kind)>;

  CHuelightLib();
  explicit CHuelightLib(TransformFactory factory);
  CHuelightLib(const CHuelightLib&) = delete;
  CHuelightLib& operator=(const CHuelightLib&) = delete;
  virtual ~CHuelightLib();

  // Kind 0: the RGB table over a 24- or 32-bit image in place (fourth bytes
  // untouched); kind 1: an inverted CMYK 32-bit source into a 24-bit
  // destination. 1 when converted, else 0.
  int Convert(int kind, SURFOBJ* source, SURFOBJ* destination, bool inPlace);
  void ReleaseTransformation();
  int Kind() const { return kind_; }

  HuelightFlags flags;

 private:
  struct CacheEntry {
    uint32_t input;
    uint32_t output;
    bool valid;
  };
  TransformFactory factory_;
  int kind_ = -1;
  std::unique_ptr<HuelightTransform> transform_;
  std::unique_ptr<CacheEntry[]> cache_;
};

// The cache slot of a colour: low nibbles of the three bytes.
inline int HuelightCacheIndex(uint8_t b0, uint8_t b1, uint8_t b2) {
  return ((b0 & 0x0F) << 8) | ((b1 & 0x0F) << 4) | (b2 & 0x0F);
}

class CSurfaceManager;

// ---- image operations ----
// Row-order modes of ExtractImageRegion.
inline constexpr int kKeepRowOrder = 0;
inline constexpr int kTopDown = 1;
inline constexpr int kBottomUp = 2;

// Copies the rectangle (or the whole image) of `source` into `destination`
// (a surface made by CreateBitmapSurface, reshaped here), splitting the
// transparency of 32-bit and gray+alpha sources into `alpha` when given. An
// alpha surface whose bytes are all 0 or all 255 is left without bits.
int ExtractImageRegion(const SURFOBJ* source, SURFOBJ* destination, SURFOBJ* alpha, const RECTL* rectangle,
                       bool swap, int mode);
// Resamples *holder by sx, sy into a new surface of `format` (registered with
// the manager when one is given) and replaces *holder; 1 on success.
int ScaleSurface(double sx, double sy, ULONG format, XLATEOBJ* xlate, SURFOBJ** holder, const RECTL* sourceRect,
                 const RECTL* destinationRect, CSurfaceManager* manager);
// A 32-bit surface of colour bytes and alpha bytes.
int MergeColourAndAlpha(SURFOBJ* destination, const SURFOBJ* colour, const SURFOBJ* alpha);
// Reduces an image drawn much larger than the device needs; nonzero when
// *current was replaced.
int DownsampleForTarget(SURFOBJ** current, SURFOBJ** analysis, XLATEOBJ* xlate, CLIPOBJ* clip, RECTL* workingRect,
                        const RECTL* target, DWORD jpegEnable, ULONG resolution, CSurfaceManager* manager);
// 24-bit to 8-bit gray, 32-bit to gray+alpha, in place; true on success.
bool ConvertImageToGray(SURFOBJ* image);
// An 8-bit plane to a packed 1-bit mask in place (format 1); 0 on success.
int AlphaToMask(SURFOBJ* plane, const uint8_t* matrix, int mode);
// Error diffusion of an 8-bit plane (w x h bytes, `stride` a row) into 0/1.
void DitherToBits(uint8_t* plane, LONG width, LONG height, LONG stride);
// Packs the low bits of each byte eight to a byte, first pixel highest; the
// packed byte count. *out is allocated (new[]) when null.
uint32_t PackBitsPlane(const uint8_t* bytes, LONG stride, uint8_t** out, LONG width, LONG height);
// The diagnostic tints; `counter` is the cycle state of index -1.
void TintImage(SURFOBJ* image, int index, int* counter);
// Re-dithers a uniform 16 x 16 one-bit pattern against the dither matrix;
// true when replaced.
bool RetexturePattern(SURFOBJ* pattern);
// The 16 x 16 ordered dither matrix.
const uint8_t* HuelightDitherMatrix();
