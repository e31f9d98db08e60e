// The image writer of a render PDEV: one blit's image into the PCL XL page
// stream (graphics state, clip, colour space and the image, as an unchanged
// JPEG or PNG stream or as raster data in the smallest of several
// compressions, with the three-pass mask for transparency), and the image
// state the PDEV keeps for its job.
#pragma once

#include <cstdint>
#include <memory>

#include "render/color/huelight_lib.h"
#include "render/image/image_decode.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/job/render_pdev.h"
#include "render/image/surface_manager.h"
#include "win32/unidrv.h"

// Image classes.
inline constexpr int ImageClassPhoto = 1;
inline constexpr int ImageClassOther = 2;

// Test modes of the diagnostic tints.
inline constexpr int TestModeJpegPng = 1;
inline constexpr int TestModeColorConversion = 2;
inline constexpr int TestModeDibStitch = 3;

// Image write modes of OutputImage.
inline constexpr int kWriteStream = 0;
inline constexpr int kWriteRasterWithJpeg = 1;
inline constexpr int kWritePngTransparency = 2;
inline constexpr int kWriteRaster = 3;

// PCL XL compression codes of ReadImage.
inline constexpr uint8_t kCompressNone = 0;
inline constexpr uint8_t kCompressRle = 1;
inline constexpr uint8_t kCompressJpeg = 2;
inline constexpr uint8_t kCompressDeltaRow = 3;
inline constexpr uint8_t kCompressPng = 7;

// The image feature flags of a PDEV.
struct ImageFeatureFlags {
  int32_t huelightOn = 0;
  int32_t jpegPassthrough = 0;
  int32_t jpegArtifactReduction = 0;
  uint8_t pngPassthrough = 0;
  int32_t pngTransparency = 0;
  int32_t imageIdentification = 0;
  int32_t enhancementOn = 0;
  int32_t colorCorrectionMode = 0;
  int32_t testMode = 0;
  uint16_t values[2] = {};
  int32_t strengths[5] = {};
  uint8_t enhancementFlag = 0;
};

// ROP classes of the low byte of a rop4.
inline constexpr int kRopNoSourceNoPattern = 1;
inline constexpr int kRopPattern = 2;
inline constexpr int kRopSource = 4;
inline constexpr int kRopDestination = 8;
int RopClass(uint8_t rop3);

// The real image writer of the PDEV (the render PDEV creates the plain
// CHuelightPCL6; the image path replaces it by this one on first use).
class CHuelightImage : public CHuelightPCL6 {
 public:
  explicit CHuelightImage(bool deltaRowAllowed);
  ~CHuelightImage() override;

  // 1: not written (the core draws); 0: written.
  int WriteImage(PDEVOBJ pdevobj, RenderPDEV* pdev, SURFOBJ* image, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 BRUSHOBJ* brush, RECTL* sourceRect, RECTL* targetRect, POINTL* brushOrigin, ROP4 rop4,
                 int imageClass);
  // 0: written; 1: not written.
  int OutputImage(PDEVOBJ pdevobj, SURFOBJ* image, SURFOBJ* alphaMask, CLIPOBJ* clip, XLATEOBJ* xlate,
                  BRUSHOBJ* brush, const RECTL* sourceRect, const RECTL* targetRect, POINTL* brushOrigin, ROP4 rop4,
                  int mode, bool vendorColor, int imageClass, DWORD jpegEnable);
  int SendColorModeCommand(int mode, PDEVOBJ pdevobj);
  void SetBlitSurfaces(SURFOBJ* source, SURFOBJ* mask);
  int LoadEnhancementModule(PDEVOBJ pdevobj);

  bool deltaRowAllowed;
  int moduleBound = 0;
  int mayTryToBind = 1;
  std::unique_ptr<CDibProcessor> processor;
  std::unique_ptr<CHuelightLib> lib;
  std::unique_ptr<CSurfaceManager> surfaces;
  ImageFeatureFlags features;
  bool featuresRead = false;
  // Kept per PDEV: the cycle of the diagnostic tint and the Huelight mode
  // override of the switches.
  int tintCounter = 1;
  int huelightOverride = -2;
  // The job's image record (passthrough bits of the switches).
  uint32_t imageRecord = 0;
  // The queue's device render type resolved to mono (printer-selection
  // queues only).
  bool deviceMono = false;
};

// The PDEV's image writer, made from the plain one on first use (keeping its
// delta-row decision); null when the PDEV has none.
CHuelightImage* HuelightImageOf(RenderPDEV* pdev);

// ---- compressors (lengths 0 or negative mean failed) ----
uint32_t CompressImageDeltaRow(const uint8_t* bits, uint8_t* output, uint32_t capacity, uint32_t rowLength,
                               uint32_t rows, bool firstToLast, int kind);
// With `stopAt`, the coding stops (-1) as soon as its output reaches that
// many bytes: a picture that another method already codes in fewer bytes is
// not coded whole once more only to be thrown away.
int32_t CompressImageRLE(uint8_t* output, uint32_t capacity, const uint8_t* input, uint32_t length,
                         uint32_t stopAt = UINT32_MAX);
uint32_t CompressImageJPEG(const SURFOBJ* image, uint8_t* output, uint32_t capacity, const RECTL* rect,
                           int imageClass, DWORD jpegEnable);
inline constexpr int kDeltaRowBitMode = 0;
inline constexpr int kDeltaRowByteMode = 2;

// ---- writer pieces ----
int WriteVendorColorCommand(uint32_t value, PclXlWriter* writer);
void WriteClipRectangles(CLIPOBJ* clip, const RECTL* target, PclXlWriter* writer);
void WriteClipPath(CLIPOBJ* clip, PclXlWriter* writer);
// Enlarges the target of a band of a JPEG or PNG stream to the whole image.
void ExpandToWholeImage(const SURFOBJ* image, RECTL* sourceRect, RECTL* targetRect, CLIPOBJ* clip);
// Flips an image drawn with negative extents; the mirrored rows (when made)
// are returned for the caller to free.
std::unique_ptr<uint8_t[]> MirrorForNegativeExtents(SURFOBJ* image, RECTL* targetRect);
