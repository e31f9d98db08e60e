// JPEG artifact reduction: the block walk of each shift count, the planes
// and their borders, and the modes on planes whose results are worked out
// by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "render/image/artifact_reduction.h"

namespace {

// Settings and sample planes for components of the given sizes.
struct Fixture {
  Fixture(std::vector<std::pair<int, int>> sizes, int mode, int shiftCount) {
    InitArtifactReduction(settings);
    settings.streams = &streams;
    settings.mode = mode;
    settings.shiftCount = shiftCount;
    int heights[3], widths[3];
    for (size_t c = 0; c < sizes.size(); ++c) {
      heights[c] = sizes[c].first;
      widths[c] = sizes[c].second;
    }
    EXPECT_TRUE(SetArtifactReductionGeometry(settings, heights, widths, static_cast<int>(sizes.size())));
    EXPECT_TRUE(AllocateSamplePlanes(settings, planes));
    EXPECT_TRUE(MakeDecoderRowViews(settings, planes, views));
    for (auto& row : quant.steps)
      for (auto& q : row) q = 1;
  }
  ~Fixture() {
    FreeDecoderRowViews(settings, views);
    FreeSamplePlanes(settings, planes);
  }
  // Writes the component's interior through the decoder's views.
  template <typename F>
  void Fill(int c, F value) {
    for (int y = 0; y < settings.height[c]; ++y)
      for (int x = 0; x < settings.width[c]; ++x) views.rows[c][y][x] = static_cast<uint8_t>(value(y, x));
    ReplicateBorders(settings, planes);
  }
  uint8_t At(int c, int y, int x) const { return views.rows[c][y][x]; }

  ArtifactReductionSettings settings;
  SamplePlanes planes, views;
  ArtifactQuantTables quant;
  CollectedStreams streams;
};

TEST(ArtifactSettings, InitialValuesAndPatterns) {
  ArtifactReductionSettings s;
  InitArtifactReduction(s);
  EXPECT_EQ(s.mode, 0);
  EXPECT_FLOAT_EQ(s.sharpeningStrength, 0.5f);
  EXPECT_EQ(s.enabled, 1);
  EXPECT_EQ(s.shiftCount, 64);
  EXPECT_EQ(s.border, 8);
  const int expected[7][3] = {{0, 8, 8}, {4, 8, 4}, {0, 4, 4}, {2, 4, 2}, {0, 2, 2}, {1, 2, 1}, {0, 1, 1}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(s.patterns[i].offset, expected[i][0]);
    EXPECT_EQ(s.patterns[i].columnStep, expected[i][1]);
    EXPECT_EQ(s.patterns[i].rowStep, expected[i][2]);
  }
  const std::pair<int, int> index[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {32, 5}, {63, 5}, {64, 6}};
  for (auto [n, row] : index) {
    EXPECT_EQ(ShiftPatternIndex(n), row) << n;
    EXPECT_EQ(ShiftPositionsWalked(n), 1 << row) << n;
  }
  int h[1] = {16}, w[1] = {24};
  ASSERT_TRUE(SetArtifactReductionGeometry(s, h, w, 1));
  EXPECT_EQ(s.paddedHeight[0], 32);
  EXPECT_EQ(s.paddedWidth[0], 40);
  EXPECT_FALSE(SetArtifactReductionGeometry(s, h, w, 4));
  int zero[1] = {0};
  EXPECT_FALSE(SetArtifactReductionGeometry(s, zero, w, 1));
}

TEST(ArtifactSettings, SharpenMatrix) {
  ArtifactReductionSettings s;
  BuildSharpenMatrix(s, 0.5f);
  EXPECT_FLOAT_EQ(s.sharpen[0][0], 1.0f);
  EXPECT_FLOAT_EQ(s.sharpen[7][7], 1.5f);
  EXPECT_FLOAT_EQ(s.sharpen[1][2], 3 * 0.5f / 14 + 1);
  EXPECT_FLOAT_EQ(s.sharpen[2][1], s.sharpen[1][2]);
}

using Starts = std::set<std::pair<int, int>>;

Starts Walk(const ArtifactReductionSettings& s, int component, bool& toggle) {
  Starts starts;
  ForEachArtifactBlock(s, component, toggle, [&](int r, int c) { starts.insert({r - s.border, c - s.border}); });
  return starts;
}

TEST(ArtifactWalk, ShiftPatternsHitTheStatedPositions) {
  ArtifactReductionSettings s;
  InitArtifactReduction(s);
  int h[1] = {16}, w[1] = {16};
  SetArtifactReductionGeometry(s, h, w, 1);
  // n = 1: the stream's own grid, -8, 0, 8 in image coordinates.
  s.shiftCount = 1;
  bool toggle = false;
  Starts expected;
  for (int r : {-8, 0, 8})
    for (int c : {-8, 0, 8}) expected.insert({r, c});
  EXPECT_EQ(Walk(s, 0, toggle), expected);
  // n = 2: the grid and the grid moved by 4 rows and 4 columns.
  s.shiftCount = 2;
  toggle = false;
  expected.clear();
  for (int r : {-8, 0, 8})
    for (int c : {-8, 0, 8}) {
      expected.insert({r, c});
      expected.insert({r + 4, c + 4});
    }
  EXPECT_EQ(Walk(s, 0, toggle), expected);
  // n = 8: rows 0, 2, 4, 6 (mod 8) with columns 0 and 4, moved by 2 on
  // every second row.
  s.shiftCount = 8;
  toggle = false;
  expected.clear();
  for (int r = -8; r < 16; r += 2)
    for (int c = -8; c < 16; c += 4) expected.insert({r, c + (((r + 8) / 2) % 2 ? 2 : 0)});
  EXPECT_EQ(Walk(s, 0, toggle), expected);
}

TEST(ArtifactWalk, EveryInteriorSampleIsCoveredByAsManyBlocksAsPositions) {
  for (int n : {1, 2, 4, 8, 16, 32, 64}) {
    ArtifactReductionSettings s;
    InitArtifactReduction(s);
    s.shiftCount = n;
    int h[2] = {16, 8}, w[2] = {24, 8};
    SetArtifactReductionGeometry(s, h, w, 2);
    bool toggle = false;
    for (int c = 0; c < 2; ++c) {
      std::vector<int> cover(static_cast<size_t>(s.paddedHeight[c]) * s.paddedWidth[c], 0);
      ForEachArtifactBlock(s, c, toggle, [&](int r, int col) {
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 8; ++j) ++cover[static_cast<size_t>(r + i) * s.paddedWidth[c] + col + j];
      });
      for (int y = 8; y < 8 + h[c]; ++y)
        for (int x = 8; x < 8 + w[c]; ++x) EXPECT_EQ(cover[static_cast<size_t>(y) * s.paddedWidth[c] + x], n);
    }
  }
}

TEST(ArtifactWalk, RowAlternationRunsOnAcrossComponents) {
  ArtifactReductionSettings s;
  InitArtifactReduction(s);
  s.shiftCount = 2;
  int h[2] = {12, 8}, w[2] = {8, 8};
  SetArtifactReductionGeometry(s, h, w, 2);
  // 28 padded rows: block rows 0, 4, 8, 12 and 16, five in all, so the
  // second component starts on the offset row.
  bool toggle = false;
  Walk(s, 0, toggle);
  EXPECT_TRUE(toggle);
  const Starts second = Walk(s, 1, toggle);
  EXPECT_TRUE(second.count({-8, -4}));
  EXPECT_FALSE(second.count({-8, -8}));
}

TEST(ArtifactPlanes, ViewsAndReplicatedBorders) {
  Fixture f({{8, 16}}, 0, 1);
  f.Fill(0, [](int y, int x) { return y * 16 + x; });
  uint8_t** rows = f.planes.rows[0];
  EXPECT_EQ(rows[8][8], 0);
  EXPECT_EQ(rows[8 + 7][8 + 15], 127);
  EXPECT_EQ(rows[9][0], 16);             // left border: the row's first sample
  EXPECT_EQ(rows[9][31], 31);            // right border: its last sample
  EXPECT_EQ(rows[0][0], 0);              // above: the first interior row
  EXPECT_EQ(rows[3][31], 15);
  EXPECT_EQ(rows[23][0], 112);           // below: the last interior row
  EXPECT_EQ(rows[23][31], 127);
  FreeTrackedBuffer(nullptr);
}

struct UniformCase {
  int mode;
  uint16_t q00;
  int value;
  int expected;
};

void PrintTo(const UniformCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " Q " << c.q00 << " value " << c.value;
}

class ArtifactUniformPlane : public ::testing::TestWithParam<UniformCase> {};

TEST_P(ArtifactUniformPlane, ClearsOrKeepsTheDc) {
  const UniformCase& c = GetParam();
  for (int n : {1, 8, 64}) {
    Fixture f({{16, 24}, {8, 8}}, c.mode, n);
    f.quant.steps[0][0] = c.q00;
    f.quant.steps[1][0] = c.q00;
    f.Fill(0, [&](int, int) { return c.value; });
    f.Fill(1, [&](int, int) { return c.value; });
    ASSERT_TRUE(ReduceArtifacts(f.settings, f.planes, f.quant));
    for (int comp = 0; comp < 2; ++comp)
      for (int y = 0; y < f.settings.height[comp]; ++y)
        for (int x = 0; x < f.settings.width[comp]; ++x)
          ASSERT_EQ(f.At(comp, y, x), c.expected) << "mode " << c.mode << " n " << n << " at " << y << "," << x;
  }
}

// Mode 0: the DC is 64 (v - 128) and is cleared when 512 |v - 128| <
// trunc(49 Q). Modes 1-3: the JPEG DC 8 (v - 128) is cleared when below
// half a step, |v - 128| < Q / 16.
const UniformCase kUniformCases[] = {
    {0, 16, 129, 128}, {0, 16, 127, 128}, {0, 16, 130, 130}, {0, 16, 126, 126}, {0, 100, 137, 128},
    {0, 100, 138, 138}, {0, 100, 119, 128}, {0, 100, 118, 118}, {0, 1, 200, 200}, {0, 1, 0, 0},
    {1, 100, 134, 128}, {1, 100, 135, 135}, {1, 100, 122, 128}, {1, 100, 121, 121}, {1, 1, 255, 255},
    {2, 100, 134, 128}, {2, 100, 135, 135}, {2, 100, 121, 121}, {2, 1, 3, 3},
    {3, 100, 134, 128}, {3, 100, 135, 135}, {3, 1, 250, 250},
};

INSTANTIATE_TEST_SUITE_P(Modes, ArtifactUniformPlane, ::testing::ValuesIn(kUniformCases));

TEST(ArtifactModeIct, SharpensLumaOnly) {
  // One horizontal frequency-1 pattern, 128 + 10 * (2 1 1 0 0 -1 -1 -2), on
  // an 8 x 8 plane at n = 1: its only coefficient is P[0][1] = 960. Luma
  // multiplies it by trunc(65536 / 96 * (1 + 0.5 / 14) + 0.5) = 707, chroma
  // by 683; the reconstruction is ((960 W M[1][j] + 32768) >> 16) + 128.
  Fixture f({{8, 8}, {8, 8}}, 0, 1);
  const int pattern[8] = {2, 1, 1, 0, 0, -1, -1, -2};
  f.Fill(0, [&](int, int x) { return 128 + 10 * pattern[x]; });
  f.Fill(1, [&](int, int x) { return 128 + 10 * pattern[x]; });
  ASSERT_TRUE(ReduceArtifacts(f.settings, f.planes, f.quant));
  const int luma[8] = {149, 138, 138, 128, 128, 118, 118, 107};
  const int chroma[8] = {148, 138, 138, 128, 128, 118, 118, 108};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(f.At(0, y, x), luma[x]) << y << "," << x;
      EXPECT_EQ(f.At(1, y, x), chroma[x]) << y << "," << x;
    }
  EXPECT_EQ(f.streams.output, "DEBUG: rowtoggle = 0, rowoffset = 0, rowincr = 8, colincr = 8\n");
}

TEST(ArtifactModes, DctModesReproduceAPlaneTheyDoNotThreshold) {
  // With the smallest steps and no sharpening every mode gives the plane
  // back to within the rounding of one sample.
  std::mt19937 random(7);
  std::vector<int> image(16 * 16);
  for (int& v : image) v = 40 + static_cast<int>(random() % 170);
  for (int mode : {1, 2, 3}) {
    for (int n : {1, 4}) {
      Fixture f({{16, 16}}, mode, n);
      f.settings.sharpeningStrength = 0.0f;
      f.Fill(0, [&](int y, int x) { return image[y * 16 + x]; });
      ASSERT_TRUE(ReduceArtifacts(f.settings, f.planes, f.quant));
      int worst = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) worst = std::max(worst, std::abs(f.At(0, y, x) - image[y * 16 + x]));
      EXPECT_LE(worst, 1) << "mode " << mode << " n " << n;
    }
  }
}

TEST(ArtifactModes, AdaptiveLeavesTheOutermostEightRowsAndColumnsAsTheFloatAverage) {
  std::mt19937 random(11);
  std::vector<int> image(32 * 32);
  for (int& v : image) v = static_cast<int>(random() % 256);
  auto run = [&](int mode) {
    Fixture f({{32, 32}}, mode, 8);
    for (auto& q : f.quant.steps[0]) q = 24;
    f.Fill(0, [&](int y, int x) { return image[y * 32 + x]; });
    EXPECT_TRUE(ReduceArtifacts(f.settings, f.planes, f.quant));
    std::vector<int> out(32 * 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) out[y * 32 + x] = f.At(0, y, x);
    return out;
  };
  const std::vector<int> plain = run(2), adaptive = run(3);
  bool interiorDiffers = false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool edge = y < 8 || y > 23 || x < 8 || x > 23;
      if (edge)
        EXPECT_EQ(adaptive[y * 32 + x], plain[y * 32 + x]) << y << "," << x;
      else
        interiorDiffers = interiorDiffers || adaptive[y * 32 + x] != plain[y * 32 + x];
    }
  EXPECT_TRUE(interiorDiffers);
}

TEST(ArtifactModes, ACountThatIsNotAPowerOfTwoDividesByThePositionsWalked) {
  // 3 walks the two positions of n = 2; dividing by 3 would darken a kept
  // plane to 128 + (150 - 128) * 2 / 3.
  for (int mode : {0, 1, 2, 3}) {
    Fixture f({{16, 16}}, mode, 3);
    f.Fill(0, [](int, int) { return 150; });
    ASSERT_TRUE(ReduceArtifacts(f.settings, f.planes, f.quant));
    EXPECT_EQ(f.At(0, 5, 5), 150) << mode;
    EXPECT_EQ(f.At(0, 12, 3), 150) << mode;
  }
}

TEST(ArtifactModes, DisabledNoneAndUnknownModesLeaveTheSamples) {
  for (int mode : {-1, 4, 99}) {
    Fixture f({{8, 8}}, mode, 1);
    f.Fill(0, [](int, int) { return 129; });
    EXPECT_FALSE(ReduceArtifacts(f.settings, f.planes, f.quant));
    EXPECT_EQ(f.At(0, 3, 3), 129);
  }
  Fixture f({{8, 8}}, 0, 1);
  f.settings.enabled = 0;
  f.quant.steps[0][0] = 100;
  f.Fill(0, [](int, int) { return 129; });
  EXPECT_FALSE(ReduceArtifacts(f.settings, f.planes, f.quant));
  EXPECT_EQ(f.At(0, 3, 3), 129);
}

TEST(ArtifactWindow, ExtremesAndEvenSizes) {
  std::vector<float> plane(5 * 5);
  for (int i = 0; i < 25; ++i) plane[i] = static_cast<float>(i);
  float hi = 0, lo = 0;
  ASSERT_TRUE(WindowExtremes(plane.data(), 5, 5, 2, 2, 3, hi, lo));
  EXPECT_EQ(hi, 18.0f);
  EXPECT_EQ(lo, 6.0f);
  ASSERT_TRUE(WindowExtremes(plane.data(), 5, 5, 2, 2, 15, hi, lo));
  EXPECT_EQ(hi, 24.0f);
  EXPECT_EQ(lo, 0.0f);
  CollectedStreams streams;
  hi = lo = -1;
  EXPECT_FALSE(WindowExtremes(plane.data(), 5, 5, 2, 2, 4, hi, lo, &streams));
  EXPECT_EQ(streams.output, "window_size should be odd!!!");
  EXPECT_EQ(hi, -1.0f);
}

}  // namespace
