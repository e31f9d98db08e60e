// The After picture's colour adjustment: the base curves, each step on the
// pixels where it matters, the refused settings and the tone white points.
// Expected pixels are worked out by hand from the formulas (double
// arithmetic, truncation where a byte is stored).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ui/tabs/color_adjust_transform.h"

namespace {

using Pixel = std::array<int, 3>;

// Every field defaults to 0, so a case names only what it changes. Designated initialisers must
// follow the order of declaration, which is also the order in which Set passes the values on.
struct Settings {
  int saturation = 0, brightness = 0, tone = 0, black = 0, cyan = 0, magenta = 0, yellow = 0;
};

// Apply changes its three arguments in place, so the pixel is copied into bytes first and the
// caller's value stays as it was. Inputs must lie in 0..255, or the cast would wrap them.
Pixel Through(ColorAdjustTransform& t, Pixel p) {
  uint8_t r = uint8_t(p[0]), g = uint8_t(p[1]), b = uint8_t(p[2]);
  t.Apply(r, g, b);
  return {r, g, b};
}

// The casts narrow to int8_t, so a test value must lie in -128..127; 300, for example, would
// arrive as 44 and pass as a valid setting.
bool Set(ColorAdjustTransform& t, const Settings& s) {
  return t.SetParameters(int8_t(s.saturation), int8_t(s.brightness), int8_t(s.tone), int8_t(s.black), int8_t(s.cyan),
                         int8_t(s.magenta), int8_t(s.yellow));
}

// The values fit 65536 * (i/255)^2 for the darker base and its mirror image, 65536 * (1 - (1 -
// i/255)^2), for the lighter one. At 128 that is 16512.8 and 49280.2, rounded to 16513 and 49280.
TEST(ColorAdjustTransform, BaseCurvesAreTheRoundedQuadratics) {
  EXPECT_EQ(ColorAdjustTransform::LighterBase(0), 0u);
  EXPECT_EQ(ColorAdjustTransform::LighterBase(1), 513u);
  EXPECT_EQ(ColorAdjustTransform::LighterBase(128), 49280u);
  EXPECT_EQ(ColorAdjustTransform::LighterBase(254), 65535u);
  EXPECT_EQ(ColorAdjustTransform::LighterBase(255), 65536u);
  EXPECT_EQ(ColorAdjustTransform::DarkerBase(0), 0u);
  EXPECT_EQ(ColorAdjustTransform::DarkerBase(1), 1u);
  EXPECT_EQ(ColorAdjustTransform::DarkerBase(128), 16513u);
  EXPECT_EQ(ColorAdjustTransform::DarkerBase(255), 65536u);

  uint8_t curve[256];
  for (int v : {-50, -25, -1, 0, 1, 25, 50}) {
    ASSERT_TRUE(ColorAdjustTransform::BuildCurve(v, curve)) << v;
    EXPECT_EQ(curve[0], 0) << v;    // every curve keeps black
    EXPECT_EQ(curve[255], 255) << v;  // and white (256 is clamped)
  }
  // A setting of 25 lies half way between the identity and the full base curve. For 100 the
  // lighter base is about 161.4 after division by 256, the mean with 100 is 130.7, and truncation
  // gives 130. At -25 the darker base is about 39.4, the mean 69.7 and the result 69.
  ASSERT_TRUE(ColorAdjustTransform::BuildCurve(25, curve));
  EXPECT_EQ(curve[100], 130);
  ASSERT_TRUE(ColorAdjustTransform::BuildCurve(-25, curve));
  EXPECT_EQ(curve[100], 69);
  // The limits themselves, -50 and 50, are accepted in the loop above; one step beyond either side
  // is refused, and so is a missing output table.
  EXPECT_FALSE(ColorAdjustTransform::BuildCurve(51, curve));
  EXPECT_FALSE(ColorAdjustTransform::BuildCurve(-51, curve));
  EXPECT_FALSE(ColorAdjustTransform::BuildCurve(10, nullptr));
}

// One row of the table below: a fresh transform gets the settings, and a single pixel must come
// out exactly as given.
struct Case {
  const char* name;
  Settings settings;
  Pixel in;
  Pixel out;
};

TEST(ColorAdjustTransform, PixelsThroughEachStep) {
  // The ink rows work on complements. In "four inks", (100, 150, 200) is cyan 155, magenta 105,
  // yellow 55; their own curves give 167, 80, 89. The smallest, 80, goes through the black curve
  // to 113, and the difference of 33 is added to all three: 200, 113, 122, which is the pixel (55,
  // 142, 133). Pure cyan has a smallest ink of 0, so black leaves it alone.
  const Case cases[] = {
      {"zero settings change nothing", {}, {200, 100, 50}, {200, 100, 50}},
      {"zero settings keep black", {}, {0, 0, 0}, {0, 0, 0}},
      {"brightness +50 keeps white", {.brightness = 50}, {255, 255, 255}, {255, 255, 255}},
      {"brightness +50 keeps black", {.brightness = 50}, {0, 0, 0}, {0, 0, 0}},
      {"brightness -50 halves mid grey", {.brightness = -50}, {128, 128, 128}, {64, 64, 64}},
      {"brightness +30", {.brightness = 30}, {10, 128, 250}, {15, 166, 253}},
      {"grey keeps its value at saturation +50", {.saturation = 50}, {128, 128, 128}, {128, 128, 128}},
      {"grey keeps its value at saturation -50", {.saturation = -50}, {128, 128, 128}, {128, 128, 128}},
      {"black stays black through saturation", {.saturation = 50}, {0, 0, 0}, {0, 0, 0}},
      {"saturation +50, hue below 120", {.saturation = 50}, {200, 100, 50}, {236, 93, 21}},
      {"saturation -50, hue below 120", {.saturation = -50}, {200, 100, 50}, {164, 107, 79}},
      {"saturation +50, hue 120..240", {.saturation = 50}, {30, 160, 90}, {10, 182, 89}},
      {"saturation +50, hue above 240", {.saturation = 50}, {40, 60, 220}, {15, 43, 255}},
      {"saturation -50, hue above 240", {.saturation = -50}, {40, 60, 220}, {65, 78, 177}},
      {"white stays white at tone +50", {.tone = 50}, {255, 255, 255}, {255, 255, 255}},
      {"white stays white at tone -50", {.tone = -50}, {255, 255, 255}, {255, 255, 255}},
      {"tone +50 warms grey", {.tone = 50}, {128, 128, 128}, {160, 122, 76}},
      {"tone -50 cools grey", {.tone = -50}, {128, 128, 128}, {110, 129, 167}},
      {"tone -49 cools grey a little less", {.tone = -49}, {128, 128, 128}, {113, 129, 160}},
      {"tone -50 on a colour", {.tone = -50}, {200, 100, 50}, {192, 100, 67}},
      {"tone keeps black", {.tone = 50}, {0, 0, 0}, {0, 0, 0}},
      {"pure cyan ignores the black curve", {.black = 50}, {0, 255, 255}, {0, 255, 255}},
      {"pure cyan through the cyan curve's end", {.black = 50, .cyan = -50}, {0, 255, 255}, {0, 255, 255}},
      {"cyan -50 lifts red", {.cyan = -50}, {128, 255, 255}, {192, 255, 255}},
      {"four inks", {.black = 30, .cyan = 10, .magenta = -20, .yellow = 40}, {100, 150, 200}, {55, 142, 133}},
      {"every step in order",
       {.saturation = 20, .brightness = -10, .tone = 15, .black = 5, .cyan = -30, .magenta = 25, .yellow = -5},
       {200, 100, 50},
       {236, 47, 27}},
  };
  for (const Case& c : cases) {
    // A new transform for each row keeps the settings of the row before out of the result.
    ColorAdjustTransform t;
    ASSERT_TRUE(Set(t, c.settings)) << c.name;
    EXPECT_TRUE(t.enabled()) << c.name;
    EXPECT_EQ(Through(t, c.in), c.out) << c.name;
  }
}

TEST(ColorAdjustTransform, ToneWhitePoints) {
  ColorAdjustTransform t;
  // Before any settings are given the white point is the neutral one, and a refused tone must
  // leave it at the same pair.
  EXPECT_DOUBLE_EQ(t.toneWhiteX(), 0.9502);
  EXPECT_DOUBLE_EQ(t.toneWhiteZ(), 1.0875);
  ASSERT_TRUE(Set(t, {.tone = -50}));
  EXPECT_DOUBLE_EQ(t.toneWhiteX(), 0.9523);  // the fixed pair, not the last row
  EXPECT_DOUBLE_EQ(t.toneWhiteZ(), 1.3855);
  // The weights fit table rows 12.5 apart: 49 / 12.5 is 3.92, so 0.92 is taken from the row at 50
  // and 0.08 from the one at 37.5. The settings 25 and 50 fall exactly on a row. The interpolated
  // results are compared with a small tolerance because of rounding.
  ASSERT_TRUE(Set(t, {.tone = -49}));
  EXPECT_NEAR(t.toneWhiteX(), 0.08 * 0.9502 + 0.92 * 0.951, 1e-12);
  EXPECT_NEAR(t.toneWhiteZ(), 0.08 * 1.284 + 0.92 * 1.3374, 1e-12);
  ASSERT_TRUE(Set(t, {.tone = 50}));
  EXPECT_NEAR(t.toneWhiteX(), 0.9763, 1e-12);
  EXPECT_NEAR(t.toneWhiteZ(), 0.7199, 1e-12);
  ASSERT_TRUE(Set(t, {.tone = 25}));
  EXPECT_NEAR(t.toneWhiteX(), 0.9656, 1e-12);
  EXPECT_NEAR(t.toneWhiteZ(), 0.9203, 1e-12);
}

// One bad value is enough: the brightness of 20 is valid, yet it is not applied either, and the
// pixel passes through unchanged.
TEST(ColorAdjustTransform, AnInkOutOfRangeDisablesTheWholeTransform) {
  ColorAdjustTransform t;
  EXPECT_FALSE(Set(t, {.brightness = 20, .cyan = 60}));
  EXPECT_FALSE(t.enabled());
  EXPECT_EQ(Through(t, Pixel{100, 150, 200}), (Pixel{100, 150, 200}));
  // The refused ink was not stored: the same valid settings work afterwards.
  EXPECT_TRUE(Set(t, {.brightness = -50}));
  EXPECT_EQ(Through(t, Pixel{128, 128, 128}), (Pixel{64, 64, 64}));
}

// 127 and -128 are the ends of int8_t, so the range check has to hold for every value the
// parameter can carry. After a refusal, a valid tone must give the same pixel as it does on a new
// transform.
TEST(ColorAdjustTransform, AToneOutOfRangeIsRefusedLikeTheOthers) {
  for (int tone : {51, -51, 127, -128}) {
    ColorAdjustTransform t;
    EXPECT_FALSE(Set(t, {.tone = tone})) << tone;
    EXPECT_FALSE(t.enabled()) << tone;
    EXPECT_DOUBLE_EQ(t.toneWhiteX(), 0.9502) << tone;  // no table row read
    EXPECT_DOUBLE_EQ(t.toneWhiteZ(), 1.0875) << tone;
    EXPECT_EQ(Through(t, Pixel{128, 128, 128}), (Pixel{128, 128, 128})) << tone;
    EXPECT_TRUE(Set(t, {.tone = -50})) << tone;
    EXPECT_EQ(Through(t, Pixel{128, 128, 128}), (Pixel{110, 129, 167})) << tone;
  }
}

TEST(ColorAdjustTransform, BackToZeroRestoresThePixels) {
  ColorAdjustTransform t;
  ASSERT_TRUE(Set(t, {.saturation = 40, .brightness = 40, .tone = 40, .black = 40, .cyan = 40, .magenta = 40,
                      .yellow = 40}));
  // Shows first that the settings really change this pixel; otherwise the equality after the
  // return to zero would prove nothing.
  EXPECT_NE(Through(t, Pixel{200, 100, 50}), (Pixel{200, 100, 50}));
  ASSERT_TRUE(Set(t, {}));
  EXPECT_EQ(Through(t, Pixel{200, 100, 50}), (Pixel{200, 100, 50}));
}

}  // namespace
