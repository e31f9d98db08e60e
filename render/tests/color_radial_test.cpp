// The bit-plane interpolators on small synthetic tables, against values
// worked out by hand from the weighted-corner sums.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "color_tables.h"
#include "render/color/color_interpolators.h"

namespace {

using colortest::Tables;


// 17-point 3-D table: mostly 0, with the nodes the worked example reads.
// Base node (2, 3, 4) = 633.
Tables WorkedTable() {
  return Tables(17, 3, 2, [](int c, size_t n) -> int32_t {
    if (c == 1) return n == 633 ? 255 : 0;
    switch (n) {
      case 0: return 10;
      case 289: return 21;
      case 15: return 0;
      case 16: return 160;
      case 633: return 16;
      case 634: return 32;        // b + 1
      case 633 + 289: return 64;  // b + 289
      case 633 + 17: return 128;  // b + 17
      case 633 + 307: return 200; // b + 307
      case 4912: return 77;
      default: return 0;
    }
  });
}

struct PixelCase {
  uint8_t in[4];
  uint8_t out0;
};

void ExpectPixels(ColorTransformation& t, const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    uint8_t out[kMaxColorChannels] = {};
    ASSERT_TRUE(t.Transform8(c.in, out));
    EXPECT_EQ(out[0], c.out0) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
  }
}

TEST(Z7Radial, ThreeInputsFollowTheBitPlanes) {
  Tables t = WorkedTable();
  Z7_Radial radial(t.pointers, 17, 3, 2);
  ASSERT_TRUE(radial.IsReady());
  ExpectPixels(radial, {
                           // Fractions (5, 3, 9) in cell (2, 3, 4):
                           // (16 + 8*32 + 4*64 + 2*128 + 200 + 8) >> 4 = 62.
                           {{37, 51, 73, 0}, 62},
                           {{0, 0, 0, 0}, 10},
                           {{255, 255, 255, 0}, 77},
                           // (8*10 + 8*21 + 8) >> 4 = 16.
                           {{8, 0, 0, 0}, 16},
                           // 247: cell 15, fraction 7: (9*0 + 7*160 + 8) >> 4.
                           {{0, 0, 247, 0}, 70},
                           // 248 moves to 249: fraction 9: (7*0 + 9*160 + 8) >> 4.
                           {{0, 0, 248, 0}, 90},
                       });
  // The second channel is read from its own table.
  uint8_t in[3] = {37, 51, 73}, out[2];
  radial.Transform8(in, out);
  EXPECT_EQ(out[1], (255 + 8) >> 4);
}

TEST(Z7Radial, ReadsEveryInputBeforeWritingSoOneBufferServesBoth) {
  Tables t = WorkedTable();
  Z7_Radial radial(t.pointers, 17, 3, 2);
  uint8_t pixel[3] = {37, 51, 73};
  radial.Transform8(pixel, pixel);
  EXPECT_EQ(pixel[0], 62);
  EXPECT_EQ(pixel[1], 16);
}

// Four-input tables whose every node of slice s holds v(s): the colour
// axes then cancel and only the fourth-axis blend remains.
int32_t SliceValue(size_t node, size_t sliceNodes, const std::vector<int32_t>& values) {
  return values[node / sliceNodes];
}

std::vector<int32_t> Slices17() {
  std::vector<int32_t> v(17);
  for (int s = 0; s < 16; ++s) v[s] = 10 * s;
  v[16] = 250;
  return v;
}

TEST(Z7Radial, FourthInputBlendsTheSlices) {
  const std::vector<int32_t> v = Slices17();
  Tables t(17, 4, 1, [&](int, size_t n) { return SliceValue(n, 4913, v); });
  Z7_Radial radial(t.pointers, 17, 4, 1);
  ExpectPixels(radial, {
                           {{0, 0, 0, 255}, 250},     // slice 16 alone
                           {{0, 0, 0, 240}, 150},     // slice 15 alone
                           {{9, 200, 3, 247}, 197},   // 150 + 100 * 7/15 = 196.7
                           {{0, 0, 0, 8}, 5},         // trunc(0 + 10 * 8/16 + 0.5)
                           {{255, 255, 255, 24}, 15}, // trunc(10 + 5 + 0.5)
                       });
}

TEST(Z7Radial, FourInputsWithTheWorkedCellInTheFirstSlice) {
  Tables w = WorkedTable();
  Tables t(17, 4, 1, [&](int, size_t n) { return n < 4913 ? w.data[0][n] : 0; });
  Z7_Radial radial(t.pointers, 17, 4, 1);
  // S0 = 984: trunc(984 / 16 + 0.5) = 62.
  ExpectPixels(radial, {{{37, 51, 73, 0}, 62}});
}

TEST(Z7Radial5b, ReducesToThirtyTwoLevels) {
  for (auto levels : {std::pair{255, 32}, std::pair{4, 0}, std::pair{5, 1}}) {
    const int value = levels.first;
    Tables t(17, 3, 1, [&](int, size_t) { return value; });
    Z7_Radial5b radial(t.pointers, 17, 3, 1);
    ExpectPixels(radial, {{{100, 3, 250, 0}, static_cast<uint8_t>(levels.second)}});
  }
}

TEST(Z7Radial9, NinePointGrid) {
  Tables t(9, 3, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 81 ? 21 : n == 728 ? 99 : 0; });
  Z7_Radial9 radial(t.pointers, 9, 3, 1);
  EXPECT_FALSE(radial.IsReady());
  ExpectPixels(radial, {
                           {{255, 255, 255, 0}, 99},
                           // fraction 16 of 32: (16*10 + 16*21 + 16) >> 5.
                           {{16, 0, 0, 0}, 16},
                       });
  const std::vector<int32_t> v = {0, 10, 20, 30, 40, 50, 60, 100, 250};
  Tables f(9, 4, 1, [&](int, size_t n) { return SliceValue(n, 729, v); });
  Z7_Radial9 four(f.pointers, 9, 4, 1);
  ExpectPixels(four, {
                         {{0, 0, 0, 255}, 250},
                         {{0, 0, 0, 224}, 100},
                         {{0, 0, 0, 240}, 177},  // trunc(100 + 150 * 16/31 + 0.5)
                     });
}

TEST(Z7Radial33, AllNodes255GiveWhiteForAnyInput) {
  Tables t3(33, 3, 1, [](int, size_t) { return 255; });
  Z7_Radial33 three(t3.pointers, 33, 3, 1);
  Tables t4(33, 4, 1, [](int, size_t) { return 255; });
  Z7_Radial33 four(t4.pointers, 33, 4, 1);
  for (const uint8_t* in : {(const uint8_t*)"\x00\x00\x00\x00", (const uint8_t*)"\xff\xff\xff\xff",
                            (const uint8_t*)"\x07\x80\xfb\xf9", (const uint8_t*)"\x13\x25\x37\x49"}) {
    uint8_t out = 0;
    three.Transform8(in, &out);
    EXPECT_EQ(out, 255);
    out = 0;
    four.Transform8(in, &out);
    EXPECT_EQ(out, 255);
  }
  Tables m(33, 3, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 1089 ? 21 : 0; });
  Z7_Radial33 mid(m.pointers, 33, 3, 1);
  // fraction 4 of 8: (4*10 + 4*21 + 4) >> 3.
  ExpectPixels(mid, {{{4, 0, 0, 0}, 16}});
}

TEST(Z3Radial, IntegerFourthAxisMatchesTheSignedBlend) {
  std::vector<int32_t> v = Slices17();
  v[15] = 200;
  v[16] = 40;  // the last slice is darker than the one before
  Tables t(17, 4, 1, [&](int, size_t n) { return SliceValue(n, 4913, v); });
  Z3_Radial radial(t.pointers, 17, 4, 1);
  ExpectPixels(radial, {
                           // W = (10 << 16 + 7) / 15 = 43691; (-2560 * W) >> 16 = -1707;
                           // (3200 + 8 - 1707) >> 4 = 93 (200 - 160 * 10/15 = 93.3).
                           {{0, 0, 0, 250}, 93},
                           {{0, 0, 0, 255}, 40},
                           // W = 8 << 12; (160 * W) >> 16 = 80; (320 + 8 + 80) >> 4.
                           {{0, 0, 0, 40}, 25},
                       });
  Tables w = WorkedTable();
  Z3_Radial three(w.pointers, 17, 3, 1);
  ExpectPixels(three, {{{37, 51, 73, 0}, 62}, {{0, 0, 248, 0}, 90}});
}

TEST(Radial, OnlyTwoHundredFiftyFiveMovesToTheLastNode) {
  Tables w = WorkedTable();
  Radial radial(w.pointers, 17, 3, 1);
  EXPECT_FALSE(radial.IsReady());
  ExpectPixels(radial, {
                           // 248: cell 15, fraction 8: (8*0 + 8*160 + 8) >> 4.
                           {{0, 0, 248, 0}, 80},
                           {{0, 0, 247, 0}, 70},
                           {{255, 255, 255, 0}, 77},
                           {{37, 51, 73, 0}, 62},
                       });
  const std::vector<int32_t> v = Slices17();
  Tables t(17, 4, 1, [&](int, size_t n) { return SliceValue(n, 4913, v); });
  Radial four(t.pointers, 17, 4, 1);
  ExpectPixels(four, {
                         {{0, 0, 0, 245}, 183},  // floor(150 + 100 * 5/15 + 0.5)
                         {{0, 0, 0, 255}, 250},
                         {{0, 0, 0, 239}, 149},  // floor(140 + 10 * 15/16 + 0.5)
                     });
}

TEST(Radial, KeepsTheLowByteOfEachEntry) {
  Tables t(17, 3, 1, [](int, size_t) { return 0x1F0; });
  Radial radial(t.pointers, 17, 3, 1);
  ExpectPixels(radial, {{{1, 2, 3, 0}, 0xF0}});
}

TEST(Radial2, PlaneCountFollowsTheGrid) {
  // 2 points: 8 planes, rounding 128; (128 T[0] + 128 T[4] + 128) >> 8.
  Tables two(2, 3, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 4 ? 21 : n == 7 ? 99 : 0; });
  Radial2 r2(two.pointers, 2, 3, 1);
  ExpectPixels(r2, {{{128, 0, 0, 0}, 16}, {{255, 255, 255, 0}, 99}, {{0, 0, 0, 0}, 10}});
  // 65 points: 2 planes; (2 T[0] + 2 T[4225] + 2) >> 2.
  Tables s65(65, 3, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 4225 ? 21 : 0; });
  Radial2 r65(s65.pointers, 65, 3, 1);
  ExpectPixels(r65, {{{2, 0, 0, 0}, 16}});
  // 17 points behave as Radial.
  Tables w = WorkedTable();
  Radial2 r17(w.pointers, 17, 3, 1);
  ExpectPixels(r17, {{{37, 51, 73, 0}, 62}, {{0, 0, 248, 0}, 80}});
}

TEST(Radial2, FourInputsOnTheSeventeenPointGridBlendAsRadial) {
  const std::vector<int32_t> v = Slices17();
  Tables t(17, 4, 1, [&](int, size_t n) { return SliceValue(n, 4913, v); });
  Radial2 four(t.pointers, 17, 4, 1);
  ExpectPixels(four, {{{0, 0, 0, 245}, 183}, {{0, 0, 0, 255}, 250}});
}

struct ConstructorCase {
  std::function<ColorTransformation*(int32_t* const*, LibraryStreams*)> make;
  const char* error;
};

TEST(RadialConstructors, RefuseGridsAndDimensions) {
  Tables t(9, 2, 1, [](int, size_t) { return 0; });
  const ConstructorCase cases[] = {
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Radial(p, 17, 2, 1, s); },
       "ColorTransformation::Z7_Radial - input dimension must be 3 or 4\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Radial(p, 9, 3, 1, s); },
       "ColorTransformation::Z7_Radial - table must be dimension 17\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Radial9(p, 17, 3, 1, s); },
       "ColorTransformation::'unknown' - table must be dimension 9\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Radial33(p, 17, 3, 1, s); },
       "ColorTransformation::Z7_Radial33 - table must be dimension 33\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z3_Radial(p, 17, 5, 1, s); },
       "ColorTransformation::Z3_Radial - input dimension must be 3 or 4\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Radial2(p, 3, 3, 1, s); },
       "ColorTransformation::'unknown' - table must be dimension 9, 17, 33, 65, 129 or 256\n"},
  };
  for (const ConstructorCase& c : cases) {
    CollectedStreams streams;
    std::unique_ptr<ColorTransformation> k(c.make(t.pointers, &streams));
    EXPECT_EQ(streams.errors, c.error);
    EXPECT_FALSE(k->Constructed());
    EXPECT_FALSE(k->IsReady());
    uint8_t in[4] = {1, 2, 3, 4}, out[1] = {7};
    EXPECT_FALSE(k->Transform8(in, out));
    EXPECT_EQ(out[0], 7);
  }
}

TEST(RadialConstructors, MoreThanTwelveOutputsAreRefused) {
  Tables t(17, 3, 12, [](int, size_t) { return 0; });
  CollectedStreams streams;
  Z7_Radial radial(t.pointers, 17, 3, 13, &streams);
  EXPECT_FALSE(radial.Constructed());
  EXPECT_FALSE(radial.IsReady());
  EXPECT_EQ(streams.errors, "ColorTransformation::Z7_Radial - output dimension excedes 4\n");
}

// The neutral 17-point table (node i of each axis holds round(255 i / 16))
// through the factory's radial kind: every input comes back within one
// level, the ends exactly, whatever the fourth input.
TEST(Z7Radial, NeutralTableKeepsEveryColour) {
  auto node = [](int i) { return static_cast<uint8_t>((i * 255 + 8) / 16); };
  std::vector<uint8_t> rgb(3 * 4913);
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j)
      for (int k = 0; k < 17; ++k) {
        const size_t n = (static_cast<size_t>(i) * 17 + j) * 17 + k;
        rgb[n] = node(i);
        rgb[4913 + n] = node(j);
        rgb[2 * 4913 + n] = node(k);
      }
  std::vector<uint8_t> four(3 * 83521);
  for (int c = 0; c < 3; ++c)
    for (size_t n = 0; n < 83521; ++n) four[c * 83521 + n] = rgb[c * 4913 + n % 4913];
  std::unique_ptr<ColorTransformation> three(CreateColorTransformation(rgb.data(), 17, 3, 1, 3, "z7_radial"));
  std::unique_ptr<ColorTransformation> slices(CreateColorTransformation(four.data(), 17, 4, 1, 3, "z7_radial"));
  ASSERT_NE(three, nullptr);
  ASSERT_NE(slices, nullptr);
  ASSERT_TRUE(three->IsReady());
  for (int v = 0; v < 256; ++v) {
    const uint8_t in[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2),
                           static_cast<uint8_t>(v * 7)};
    uint8_t out[3], out4[3];
    ASSERT_TRUE(three->Transform8(in, out));
    ASSERT_TRUE(slices->Transform8(in, out4));
    for (int c = 0; c < 3; ++c) {
      EXPECT_LE(std::abs(out[c] - in[c]), 1) << v << " channel " << c;
      EXPECT_EQ(out4[c], out[c]) << v << " channel " << c;
    }
  }
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
  uint8_t out[3];
  three->Transform8(black, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 0);
  three->Transform8(white, out);
  EXPECT_EQ(out[0] & out[1] & out[2], 255);
}

}  // namespace
