// Watermark angle of a sub-page.
#include "render/watermark_stamp.h"

#include <cmath>

float ComputeWatermarkAngle(const WatermarkAngleInputs& in) {
  const int32_t n = in.pagesPerSheet;
  const bool twoOrSix = n == 2 || n == 6;
  float a = static_cast<float>(in.watermarkAngle % 360);
  if (in.angleMode == 0) {
    a = static_cast<float>(std::atan2(static_cast<float>(in.sheetHeight), static_cast<float>(in.sheetWidth)) *
                           180.0f / static_cast<float>(M_PI));
  }
  // Right-to-left readers see the diagonal mirrored.
  if (in.rightToLeftUi && (in.angleMode == 0 || in.angleMode == 2)) a = 360.0f - a;
  if (twoOrSix && in.cellsTurned) a += 90.0f;

  const int16_t o = in.subPageOrientation;
  const int16_t d = in.devmodeOrientation;
  const int16_t s = in.settingsOrientation;
  if (in.angleMode == 0) {
    if (o == d || n == 1) return a;
    if (o == 1) return twoOrSix ? 180.0f - a : -a;
    return twoOrSix ? 360.0f - a : -a - 180.0f;
  }
  if (o == s) {
    if (s == 1) return d == 1 ? a : a + 270.0f;
    if (o == d) return a;
    if (d != 1) return a + 270.0f;
    return twoOrSix ? a - 90.0f : a + 270.0f;
  }
  if (s == 1) return (n == 1 || d != 1) ? a : a + 90.0f;
  return (n == 1 || d == 1) ? a : a - 90.0f;
}
