// Compressed sources of the image path: the JPEG and PNG probes, decoding
// into engine bitmaps through libjpeg and libpng, PNG encoding of 24- and
// 32-bit images, and the binding of the outside photo-enhancement module
// that the GPD names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/unidrv.h"

class CSurfaceManager;
struct RenderPDEV;

// ---- probes ----
bool ProbeJpeg(const void* data, size_t size);
// As ProbeJpeg; false for no data and for anything thrown.
bool ProbeJpegSafe(const void* data, size_t size);
// 1 for a PNG stream whose header reads; colour type 6 needs allowAlpha.
int ProbePng(const void* data, size_t size, int allowAlpha);

// ---- JPEG ----
// What the artifact-reduction choice needs of one blit.
struct JpegDecodeRequest {
  double sourceWidth = 0, sourceHeight = 0;
  double targetWidth = 0, targetHeight = 0;
  ULONG resolution = 0;
  bool reductionAllowed = false;
  // Filled by ChooseArtifactReduction.
  int mode = -1;
  int shiftCount = 1;
};

// The reduction mode and shift count for an image of estimated quality of
// its first quantisation value; returns the quality estimate.
int ChooseArtifactReduction(JpegDecodeRequest* request, int firstQuantValue);
// Quality estimate from the first entry of quantisation table 0.
int EstimateJpegQuality(int firstQuantValue);

// Decoder results.
inline constexpr int kDecodeFailed = 0;
inline constexpr int kDecodePassThrough = 1;  // the stream may still be sent as it is
inline constexpr int kDecodeReplace = 2;      // only the bitmap may be printed

// The JPEG surface (format 9) decoded into a new bottom-up 24-bit (or 32-bit
// CMYK) surface of the JPEG surface's size. Trailing bytes after the image
// are cut from the JPEG surface's byte size.
int DecodeJpeg(SURFOBJ* jpeg, SURFOBJ** result);
int DecodeJpegReduced(SURFOBJ* jpeg, SURFOBJ** result, JpegDecodeRequest* request);
int DecodeJpegImage(SURFOBJ* jpeg, SURFOBJ** result, const RECTL* target, const RECTL* source,
                    bool artifactReduction, ULONG resolution);

// ---- PNG ----
// A 24-bit (or 32-bit with transparency = 255 - alpha) bottom-up bitmap of
// the PNG surface (format 10); true on success. `drop` is set when every
// pixel is fully transparent.
bool DecodePngImage(SURFOBJ* png, SURFOBJ** result, bool* drop);
// The rectangle of a 24- or 32-bit image as a PNG stream in a new format-10
// surface; the rectangle becomes (0, 0, width, height). 1 on success.
int EncodePngImage(const SURFOBJ* image, SURFOBJ** result, RECTL* rectangle);

// 40-byte BITMAPINFOHEADER of a surface.
void FillBitmapInfoHeader(const SURFOBJ* surface, uint8_t header[40]);
// Bits per pixel of a surface format for the enhancement records; the
// format back from bits per pixel.
int BitsPerPixelOfFormat(ULONG format);
ULONG FormatOfBitsPerPixel(int bits);

// ---- the outside enhancement module ----
// The 44-byte parameter record and the 24-byte image description, as they
// cross into the module.
struct EnhancementParameters {
  int32_t size = 44;
  int32_t deviceResolution = 600;
  int32_t effectiveResolution = 0;
  int32_t flags = 1;
  int32_t strength[5] = {99, 99, 99, 99, 99};
  uint8_t option[2] = {0, 1};
  uint8_t reservedByte = 0;
  uint8_t enhancementFlag = 0;
  int32_t reserved = 0;
};
void EncodeEnhancementParameters(const EnhancementParameters& p, uint8_t out[44]);
struct EnhancementImageInfo {
  int32_t width = 0, height = 0, bitsPerPixel = 0, byteSize = 0;
};
void EncodeEnhancementImageInfo(const EnhancementImageInfo& info, uint8_t out[24]);

// The engine object of the module (its virtual slots in order).
class IEnhancementEngine {
 public:
  virtual void Release() = 0;                                                          // slot 0
  virtual int32_t Prepare(const void* pixels, const uint8_t* image, const uint8_t* parameters) = 0;  // slot 1
  virtual void Finish() = 0;                                                           // slot 2
  virtual int32_t OutputDescription(RECTL* rectangle, const uint8_t* image, const uint8_t* bitmapHeader,
                                    uint8_t* output) = 0;                              // slot 3
  virtual int32_t Enhance(const RECTL* rectangle, const uint8_t* image, void* pixels, const uint8_t* output) = 0;
 protected:
  ~IEnhancementEngine() = default;
};
// The output description the engine fills (24 bytes): size, width, height,
// bits per pixel, byte size, row stride.
struct EnhancementOutput {
  int32_t width = 0, height = 0, bitsPerPixel = 0, byteSize = 0, stride = 0;
};
bool DecodeEnhancementOutput(const uint8_t in[24], EnhancementOutput* out);

// What one enhancement asks: resolution, image size and the five strengths.
struct EnhancementRequest {
  ULONG resolution = 0;
  LONG width = 0, height = 0;
  int32_t strength[5] = {99, 99, 99, 99, 99};
  uint8_t enhancementFlag = 0;
};

class CDibProcessor {
 public:
  using CreateProc = void* (*)();
  using DestroyProc = void (*)(void*);

  CDibProcessor();
  CDibProcessor(const CDibProcessor&) = delete;
  CDibProcessor& operator=(const CDibProcessor&) = delete;
  virtual ~CDibProcessor();

  // Binds the module at the full path; true when its objects were made.
  bool LoadModule(const std::u16string& path);
  bool Bound() const { return band_ && engine_; }
  static bool NeedsEnhancement(const SURFOBJ* image);
  // Runs the module on a 24-bit image; the enhanced surface (when one was
  // made) is in *result and Enhanced() is true. Returns 0, E_FAIL for
  // missing arguments.
  HRESULT DIBEnhance(const EnhancementRequest* request, SURFOBJ* image, RECTL* rectangle, SURFOBJ** result);
  bool Enhanced() const { return enhanced_; }
  // Hands the last result over (the caller now owns it).
  SURFOBJ* TakeResult();

 private:
  void* band_ = nullptr;
  void* engine_ = nullptr;
  std::u16string path_;
  void* module_ = nullptr;
  CreateProc createMHApi_ = nullptr;
  DestroyProc destroyMHApi_ = nullptr;
  CreateProc mhApiCreate_ = nullptr;
  DestroyProc mhApiDestroy_ = nullptr;
  EnhancementParameters defaults_;
  SURFOBJ* lastResult_ = nullptr;
  bool enhanced_ = false;
};

// ---- EXIF tags of a photo ----
// EXIF tag types.
inline constexpr uint16_t kExifShort = 3;
inline constexpr uint16_t kExifRational = 5;
inline constexpr uint16_t kExifUndefined = 7;
inline constexpr uint16_t kExifSignedRational = 10;

// Reads the tags of a photo's EXIF data handed to it one at a time; the
// values are the tag's bytes, little-endian, `count` values of the type.
class CExifTagInterp {
 public:
  virtual ~CExifTagInterp() = default;
  // True when the tag was taken.
  virtual bool InterpretTag(uint16_t tag, uint16_t type, const uint8_t* value, uint32_t count);
  // ExifVersion as the number its four characters spell ("0230" -> 230);
  // -1 until seen.
  int32_t exifVersion = -1;
};

// The tags that steer photo enhancement, each with its "seen" flag.
class CExifImgEnhanceInterp : public CExifTagInterp {
 public:
  bool InterpretTag(uint16_t tag, uint16_t type, const uint8_t* value, uint32_t count) override;
  // Every tag below has been seen.
  bool Complete() const;

  struct Rational {
    bool seen = false;
    double value = 0;
  };
  struct Short {
    bool seen = false;
    uint16_t value = 0;
  };
  Rational exposureTime, exposureBias, digitalZoom;
  Short flash, customRendered, exposureMode, whiteBalance, sceneCaptureType, gainControl, contrast, saturation,
      sharpness;
};
