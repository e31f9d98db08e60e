// The image feature switches of a job from the feature models' answers.
#include "render/image_switches.h"

int32_t ConvertAdjustmentLevel(int32_t level) {
  if (level <= 0) return -99;
  if (level <= 7) return level - 4;
  if (level == 8) return 99;
  return 100;
}

int HuelightOverrideOf(int mode) { return (mode == 0 || mode == 1 || mode == -1) ? mode : -2; }

void ReadImageEnhancementSwitches(ImageFeatureFlags* f, ImageFeatureSource* source, uint32_t* record, int mode,
                                  int* override) {
  if (!f) return;
  f->pngPassthrough = 0;
  f->huelightOn = f->jpegPassthrough = f->jpegArtifactReduction = f->pngTransparency = 0;
  f->imageIdentification = f->enhancementOn = f->colorCorrectionMode = 0;
  if (!source) return;
  std::u16string printer, model;
  if (!source->Names(&printer, &model) || printer.empty() || model.empty()) return;
  int local = -2;
  int& ov = override ? *override : local;
  ov = HuelightOverrideOf(mode);
  const ImageFeatureAnswers a = source->Ask(printer, model);

  if (a.jpegPassthrough.refreshes && a.jpegPassthrough.on) {
    f->jpegPassthrough = 1;
    if (record) *record |= kImageRecordJpegPassthrough;
  }
  if (a.pngPassthrough.refreshes && a.pngPassthrough.on) {
    f->pngPassthrough = 1;
    if (record) *record |= kImageRecordPngPassthrough;
  }
  if (a.huelight.refreshes) {
    const bool available = (ov == -2 && a.huelight.supported) || ov == 0 || ov == 1;
    if (available) f->huelightOn = ov == -2 ? (a.huelight.on ? 1 : 0) : (ov == 1 ? 1 : 0);
  }
  if (!f->huelightOn) return;
  if (f->jpegPassthrough && a.jpegArtifactReduction.refreshes && a.jpegArtifactReduction.on)
    f->jpegArtifactReduction = 1;
  if (f->pngPassthrough && a.pngTransparency.refreshes && a.pngTransparency.on) f->pngTransparency = 1;
  if (a.imageIdentification.refreshes && a.photoAdjustment.refreshes && a.imageIdentification.on) {
    f->imageIdentification = 1;
    if (a.photoAdjustment.location == 0)
      f->colorCorrectionMode = 2;
    else if (a.photoAdjustment.location == 1)
      f->colorCorrectionMode = 1;
    if (a.photoAdjustment.enabled) {
      f->enhancementOn = 1;
      // Record order to strengths 1, 5, 2, 3, 4.
      const int to[5] = {0, 4, 1, 2, 3};
      for (int i = 0; i < 5; ++i) f->strengths[to[i]] = ConvertAdjustmentLevel(a.photoAdjustment.levels[i]);
      f->enhancementFlag = a.photoAdjustment.onOff == 1 ? 1 : 0;
    }
  }
}
