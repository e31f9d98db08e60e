// Which image features the device and the settings allow for a job:
// passthrough of JPEG and PNG data, the Huelight processing, JPEG artifact
// reduction, PNG transparency, image identification and the photo
// adjustments.
#pragma once

#include <cstdint>
#include <string>

#include "render/image/huelight.h"
#include "win32/base.h"

// The answers of the feature models for one queue and model.
struct ImageFeatureAnswers {
  struct Boolean {
    bool refreshes = false;
    bool on = false;
  };
  Boolean jpegPassthrough, pngPassthrough, jpegArtifactReduction, pngTransparency, imageIdentification;
  struct Huelight {
    bool refreshes = false;
    bool supported = false;
    bool on = false;
  } huelight;
  struct Adjustment {
    bool refreshes = false;
    bool enabled = false;
    int32_t location = -1;
    int32_t levels[5] = {};
    int32_t onOff = 0;
  } photoAdjustment;
};

// The source of the answers (the driver settings model's feature models).
class ImageFeatureSource {
 public:
  virtual ~ImageFeatureSource() = default;
  virtual bool Names(std::u16string* printer, std::u16string* model) = 0;
  virtual ImageFeatureAnswers Ask(const std::u16string& printer, const std::u16string& model) = 0;
};

// The answers of the driver settings model's feature models for a queue
// (JPEGPassthrough, PNGPassthrough, Huelight, JPEGArtifactReduction,
// PNGTransparency, ImageIdentification and the photo image adjustments). A
// feature no model source answers for is taken from `fallback` (the GPD's own
// options), the last source of the models' order.
class FeatureModelImageFeatures final : public ImageFeatureSource {
 public:
  FeatureModelImageFeatures(HANDLE printer, ImageFeatureSource* fallback);
  bool Names(std::u16string* printer, std::u16string* model) override;
  ImageFeatureAnswers Ask(const std::u16string& printer, const std::u16string& model) override;

 private:
  HANDLE printer_;
  ImageFeatureSource* fallback_;
  bool own_ = false;  // the names are the queue's own
};

// The photo record of a queue's image adjustments in their text form (the
// last "photo" entry, any case); not refreshed when the text holds no entry.
ImageFeatureAnswers::Adjustment PhotoAdjustmentFromText(const std::u16string& text);

// Job image-record bits.
inline constexpr uint32_t kImageRecordJpegPassthrough = 0x01;
inline constexpr uint32_t kImageRecordPngPassthrough = 0x08;

// -99, -3..3, 99 or 100 from a stored adjustment level.
int32_t ConvertAdjustmentLevel(int32_t level);
// -2 unless the mode is 0, 1 or -1.
int HuelightOverrideOf(int mode);

// Fills the flags; `override` is the PDEV's Huelight mode override (kept
// from one call to the next).
void ReadImageEnhancementSwitches(ImageFeatureFlags* flags, ImageFeatureSource* source, uint32_t* imageRecord,
                                  int mode, int* override);
