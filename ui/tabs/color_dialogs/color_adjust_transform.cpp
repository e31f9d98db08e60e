// The preview's colour adjustment. The constants are the ones the device's
// colour path uses, so the After picture matches what prints; all arithmetic
// is double precision with truncation where a byte is stored.
#include "ui/tabs/color_adjust_transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// 65536 x (1 - (1 - i/255)^2) and 65536 x (i/255)^2, halves rounded up.
struct BaseCurves {
  std::array<uint32_t, 256> lighter{};
  std::array<uint32_t, 256> darker{};
  BaseCurves() {
    for (int i = 0; i < 256; ++i) {
      const double t = i / 255.0;
      lighter[i] = static_cast<uint32_t>(std::floor(65536.0 * (1.0 - (1.0 - t) * (1.0 - t)) + 0.5));
      darker[i] = static_cast<uint32_t>(std::floor(65536.0 * t * t + 0.5));
    }
  }
};

const BaseCurves& Bases() {
  static const BaseCurves curves;
  return curves;
}

// Target white points (X, Z; Y is 1) from the warm end (row 0) to the cool
// end (row 8); row 4 is the reference white.
constexpr double kToneWhite[9][2] = {{0.9763, 0.7199}, {0.9638, 0.8241}, {0.9656, 0.9203},
                                     {0.9523, 1.008},  {0.9502, 1.0875}, {0.9496, 1.1598},
                                     {0.9495, 1.2251}, {0.9502, 1.284},  {0.951, 1.3374}};

constexpr double kByteScale = 0.00392156862745098;  // 1/255
constexpr double kThird = 0.3333333333333333;

uint8_t ClampByte(double v) {
  // Truncation first (toward zero), then the byte's range.
  const double t = std::trunc(v);
  if (!(t > 0)) return 0;
  if (t > 255) return 255;
  return static_cast<uint8_t>(t);
}

uint8_t ClampInt(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

bool InRange(int v) { return v >= ColorAdjustTransform::kMinimum && v <= ColorAdjustTransform::kMaximum; }

}  // namespace

uint32_t ColorAdjustTransform::LighterBase(int i) { return i >= 0 && i < 256 ? Bases().lighter[i] : 0; }
uint32_t ColorAdjustTransform::DarkerBase(int i) { return i >= 0 && i < 256 ? Bases().darker[i] : 0; }

bool ColorAdjustTransform::BuildCurve(int value, uint8_t* curve) {
  if (!InRange(value) || !curve) return false;
  if (value == 0) {
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(i);
    return true;
  }
  const double x = std::fabs(value * 0.02);
  const auto& base = value > 0 ? Bases().lighter : Bases().darker;
  for (int i = 0; i < 256; ++i) curve[i] = ClampByte(((1 - x) * 256 * i + x * base[i]) * 0.00390625);
  return true;
}

void ColorAdjustTransform::SetToneWhitePoint(int tone) {
  const double x = 4 - tone * 0.08;
  const int i = static_cast<int>(std::trunc(x));
  if (i >= 8) {
    // The cool end has a white of its own rather than the table's last row.
    toneWhiteX_ = 0.9523;
    toneWhiteZ_ = 1.3855;
    return;
  }
  const double f = x - i;
  const double w = std::fabs(1 - f);
  toneWhiteX_ = w * kToneWhite[i][0] + (1 - w) * kToneWhite[i + 1][0];
  toneWhiteZ_ = w * kToneWhite[i][1] + (1 - w) * kToneWhite[i + 1][1];
}

bool ColorAdjustTransform::SetParameters(int8_t saturation, int8_t brightness, int8_t tone, int8_t black, int8_t cyan,
                                         int8_t magenta, int8_t yellow) {
  enabled_ = 0;
  bool ok = true;
  if (brightness != brightness_) {
    if (BuildCurve(brightness, brightnessCurve_)) brightness_ = brightness;
    else ok = false;
  }
  if (saturation != saturation_) {
    if (BuildCurve(saturation, saturationCurve_)) saturation_ = saturation;
    else ok = false;
  }
  if (tone != tone_) {
    // A tone outside the slider's range would index past the white-point
    // table; it is refused like any other setting out of range.
    if (InRange(tone)) {
      SetToneWhitePoint(tone);
      tone_ = tone;
    } else {
      ok = false;
    }
  }
  if (black != black_ || cyan != cyan_ || magenta != magenta_ || yellow != yellow_) {
    if (!BuildCurve(black, blackCurve_) || !BuildCurve(cyan, cyanCurve_) || !BuildCurve(magenta, magentaCurve_) ||
        !BuildCurve(yellow, yellowCurve_))
      return false;
    black_ = black, cyan_ = cyan, magenta_ = magenta, yellow_ = yellow;
  }
  if (ok) enabled_ = 1;
  return ok;
}

void ColorAdjustTransform::Apply(uint8_t& red, uint8_t& green, uint8_t& blue) {
  if (!enabled_) return;
  if (brightness_ != 0) {
    red = brightnessCurve_[red];
    green = brightnessCurve_[green];
    blue = brightnessCurve_[blue];
  }
  if (black_ != 0 || cyan_ != 0 || magenta_ != 0 || yellow_ != 0) AdjustInks(red, green, blue);
  if (tone_ != 0) AdjustTone(red, green, blue);
  if (saturation_ != 0) AdjustSaturation(red, green, blue);
}

void ColorAdjustTransform::AdjustInks(uint8_t& red, uint8_t& green, uint8_t& blue) const {
  const int c = cyanCurve_[255 - red];
  const int m = magentaCurve_[255 - green];
  const int y = yellowCurve_[255 - blue];
  const int k = std::min({c, m, y});
  const int k2 = blackCurve_[k];
  red = ClampInt(255 - (c - k) - k2);
  green = ClampInt(255 - (m - k) - k2);
  blue = ClampInt(255 - (y - k) - k2);
}

void ColorAdjustTransform::AdjustTone(uint8_t& red, uint8_t& green, uint8_t& blue) const {
  const double r = red * kByteScale, g = green * kByteScale, b = blue * kByteScale;
  const double X = 0.4306 * r + 0.3415 * g + 0.1784 * b;
  const double Y = 0.222 * r + 0.7067 * g + 0.0713 * b;
  const double Z = 0.0202 * r + 0.1295 * g + 0.9394 * b;
  const double fy = std::pow(Y, kThird);
  const double fx = std::pow(X * 1.0524100189433803, kThird);
  const double fz = std::pow(Z * 0.9195402298850576, kThird);
  const double a = (fx - fy) * 500;
  const double bb = (fy - fz) * 200;
  const double fyL = Y <= 0.008856 ? Y * 7.787 + 0.13793103448275862 : fy;
  const double fx2 = fyL + a * 0.002;
  const double fz2 = fyL - bb * 0.005;
  auto relative = [](double v) {
    return v <= 0.2068927064827586 ? (v - 0.13793103448275862) * 0.1284191601386927 : v * v * v;
  };
  const double X2 = relative(fx2) * toneWhiteX_;
  const double Z2 = relative(fz2) * toneWhiteZ_;
  auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
  const double r2 = unit(3.0627 * X2 - 1.3928 * Y - 0.4759 * Z2);
  const double g2 = unit(-0.9689 * X2 + 1.8756 * Y + 0.0417 * Z2);
  const double b2 = unit(0.0585 * X2 - 0.2286 * Y + 1.069 * Z2);
  // Near white the input shows through, so paper white stays white.
  const double w = std::max(0.0, (r + g + b - 2.73) * 3.7037037037037033);
  red = ClampByte(((1 - w) * r2 + w * r) * 255);
  green = ClampByte(((1 - w) * g2 + w * g) * 255);
  blue = ClampByte(((1 - w) * b2 + w * b) * 255);
}

void ColorAdjustTransform::AdjustSaturation(uint8_t& red, uint8_t& green, uint8_t& blue) const {
  const int R = red, G = green, B = blue;
  const int sum = R + G + B;
  const int low = std::min({R, G, B});
  const double S = sum == 0 ? 0.0 : 1 - low / (sum * kThird);
  const double d = std::sqrt(static_cast<double>((R - G) * (R - G) + (R - B) * (G - B)));
  double H = 0;
  if (d != 0) {
    // The quotient is within -1..1 in exact arithmetic; rounding must not
    // push it out of acos's domain.
    H = std::acos(std::clamp((2 * R - G - B) * 0.5 / d, -1.0, 1.0)) * 57.3;
    if (B > G) H = 360 - H;
  }
  const int n = static_cast<int>(std::trunc(S * 255 + 0.5));
  const double S2 = n <= 0 ? 0.0 : saturationCurve_[std::min(n, 255)];
  const double s = S2 * kByteScale;
  constexpr double k = 0.017452006980802792;  // 1/57.3
  double rf, gf, bf;
  if (H <= 120) {
    bf = (1 - s) * kThird;
    rf = (s * std::cos(H * k) / std::cos((60 - H) * k) + 1) * kThird;
    gf = 1 - (rf + bf);
  } else if (H <= 240) {
    const double H2 = H - 120;
    rf = (1 - s) * kThird;
    gf = (s * std::cos(H2 * k) / std::cos((60 - H2) * k) + 1) * kThird;
    bf = 1 - (gf + rf);
  } else {
    const double H3 = H - 240;
    gf = (1 - s) * kThird;
    bf = (s * std::cos(H3 * k) / std::cos((60 - H3) * k) + 1) * kThird;
    rf = 1 - (bf + gf);
  }
  red = ClampByte(sum * rf + 0.5);
  green = ClampByte(sum * gf + 0.5);
  blue = ClampByte(sum * bf + 0.5);
}
