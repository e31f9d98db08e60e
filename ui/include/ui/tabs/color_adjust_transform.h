// The colour adjustment behind the After picture of the Advanced Color
// Settings dialog: one RGB pixel in, the pixel the device would print after
// the user's brightness, saturation, colour-tone and ink adjustments out.
// Pure arithmetic on bytes; every per-value table is built when the settings
// change, so Apply costs a few look-ups per pixel and allocates nothing.
#pragma once
#include <cstdint>

class ColorAdjustTransform {
 public:
  static constexpr int kMinimum = -50;
  static constexpr int kMaximum = 50;

  ColorAdjustTransform() = default;
  virtual ~ColorAdjustTransform() = default;

  // The settings in this order (saturation first), each -50..50, 0 meaning no
  // change. Rebuilds only what changed since the last successful build; true
  // when the transform is usable. A setting out of range disables it, so
  // Apply then passes pixels through.
  bool SetParameters(int8_t saturation, int8_t brightness, int8_t tone, int8_t black, int8_t cyan, int8_t magenta,
                     int8_t yellow);
  // Changes the pixel in place; nothing while the transform is disabled.
  virtual void Apply(uint8_t& red, uint8_t& green, uint8_t& blue);

  bool enabled() const { return enabled_ != 0; }
  double toneWhiteX() const { return toneWhiteX_; }
  double toneWhiteZ() const { return toneWhiteZ_; }

  // The curve for one setting: identity for 0, else a blend towards the
  // lighter (positive) or darker (negative) base curve. False for a value
  // outside -50..50 or no curve.
  static bool BuildCurve(int value, uint8_t* curve);
  // The fixed-point base curves (65536 is full scale).
  static uint32_t LighterBase(int i);
  static uint32_t DarkerBase(int i);

 private:
  void SetToneWhitePoint(int tone);
  void AdjustInks(uint8_t& red, uint8_t& green, uint8_t& blue) const;
  void AdjustTone(uint8_t& red, uint8_t& green, uint8_t& blue) const;
  void AdjustSaturation(uint8_t& red, uint8_t& green, uint8_t& blue) const;

  uint8_t saturationCurve_[256] = {};
  uint8_t brightnessCurve_[256] = {};
  uint8_t blackCurve_[256] = {};
  uint8_t cyanCurve_[256] = {};
  uint8_t magentaCurve_[256] = {};
  uint8_t yellowCurve_[256] = {};
  double toneWhiteX_ = 0.9502;
  double toneWhiteZ_ = 1.0875;
  uint8_t enabled_ = 0;
  int8_t saturation_ = 0, brightness_ = 0, tone_ = 0, black_ = 0, cyan_ = 0, magenta_ = 0, yellow_ = 0;
};
