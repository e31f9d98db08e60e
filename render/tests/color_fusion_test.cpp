// Fusion tables, the ink limiter and the one-dimensional curves, against
// values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "color_tables.h"
#include "render/color/color_interpolators.h"

namespace {

using colortest::Tables;

TEST(Linear1D, InterpolatesAlongTheCurve) {
  Tables t(2, 2, [](int c, size_t n) -> int32_t { return c == 0 ? (n ? 200 : 0) : (n ? 10 : 250); });
  Linear_1D curve(t.pointers, 2, 2, 2);
  struct Case {
    uint8_t in[2];
    uint8_t out[2];
  } cases[] = {
      {{128, 0}, {100, 250}},  // floor(200 * 128/255 + 0.5) = 100
      {{255, 255}, {200, 10}},
      {{0, 51}, {0, 202}},  // 250 - 240 * 0.2 = 202
  };
  for (const Case& c : cases) {
    uint8_t out[2] = {};
    ASSERT_TRUE(curve.Transform8(c.in, out));
    EXPECT_EQ(out[0], c.out[0]);
    EXPECT_EQ(out[1], c.out[1]);
  }
  const uint16_t in16[2] = {32768, 65535};
  uint16_t out16[2] = {};
  ASSERT_TRUE(curve.Transform16(in16, out16));
  EXPECT_EQ(out16[0], 100);  // floor(200 * 32768/65535 + 0.5)
  EXPECT_EQ(out16[1], 10);
}

TEST(Linear1D, TablesOf256AndOf65536EntriesAreReadDirectly) {
  Tables t(256, 1, [](int, size_t n) { return static_cast<int32_t>(0x100 + n); });
  Linear_1D curve(t.pointers, 256, 1, 1);
  uint8_t in = 7, out = 0;
  curve.Transform8(&in, &out);
  EXPECT_EQ(out, 7);  // low byte of 0x107
  Tables big(65536, 1, [](int, size_t n) { return static_cast<int32_t>(0x10000 + (65535 - n)); });
  Linear_1D wide(big.pointers, 65536, 1, 1);
  uint16_t in16 = 5, out16 = 0;
  wide.Transform16(&in16, &out16);
  EXPECT_EQ(out16, 65530);
}

TEST(Fusion1D, CurvesByLength) {
  Tables t(256, 1, [](int, size_t n) { return n == 7 ? 0x1234 : static_cast<int32_t>(n); });
  Fusion1D curve(t.pointers, 256, 1, 1);
  uint8_t in = 7, out = 0;
  curve.Transform8(&in, &out);
  EXPECT_EQ(out, 0x34);
  // 16-bit, 256 entries: T[(v >> 4) & 255] * 16, clamped.
  const uint16_t in16[] = {0x0070, 0x0500, 0xFFFF};
  const uint16_t expected[] = {0xFFFF, 0x50 * 16, 255 * 16};
  for (int i = 0; i < 3; ++i) {
    uint16_t o = 0;
    curve.Transform16(&in16[i], &o);
    EXPECT_EQ(o, expected[i]) << i;
  }
}

TEST(Fusion1D, InterpolatedCurveOf257) {
  Tables t(257, 1, [](int, size_t n) { return static_cast<int32_t>(n * 10); });
  Fusion1D curve(t.pointers, 257, 1, 1, "T,lastcube,normal");
  struct Case {
    uint16_t in;
    uint16_t out;
  } cases[] = {
      {0x0018, 16 * 10 + 8 * 10},  // j = 24: k = 1, g = 8: 8*10 + 8*20
      {0x0FF8, 0},                         // j = 4088 > 4087 -> 4089: k = 255, g = 9
      {0x0FFF, 16 * 2560},                 // j = 4096: k = 256, g = 0
      {0x1010, 16 * 10},                   // only the low 12 bits count
  };
  // 4089: (16 - 9) * 2550 + 9 * 2560 = 40890.
  cases[1].out = 40890;
  for (const Case& c : cases) {
    uint16_t o = 0;
    curve.Transform16(&c.in, &o);
    EXPECT_EQ(o, c.out) << c.in;
  }
  CollectedStreams streams;
  Fusion1D described(t.pointers, 257, 1, 1, "true,highestvertex,compact", &streams);
  described.Describe();
  EXPECT_EQ(streams.output, "(fusion1d:257, 1DX1->1D, interp, highest, 8b compact table)");
}

TEST(Fusion1D, AddAdjustmentMakesTheCurveCyclic) {
  struct Case {
    int32_t t255, t256, expected256;
  } cases[] = {{3000, 10, 4106}, {100, 4040, -(4040 & 63)}, {100, 10, 10}, {3000, 4040, 4040}};
  for (const Case& c : cases) {
    Tables t(257, 1, [&](int, size_t n) { return n == 255 ? c.t255 : n == 256 ? c.t256 : 0; });
    Fusion1D curve(t.pointers, 257, 1, 1, "T,add");
    ASSERT_TRUE(curve.Constructed());
    // j = 4095 (+0 with "add"): k = 255, g = 15: T[255] + 15 (T[256]) in sixteenths.
    const uint16_t in = 0x0FFF;
    uint16_t out = 0;
    curve.Transform16(&in, &out);
    const int64_t value = int64_t{1} * c.t255 + int64_t{15} * c.expected256;
    EXPECT_EQ(out, static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF)));
  }
}

struct OptionCase {
  const char* options;
  int length;
  const char* error;
};

TEST(Fusion1D, OptionAndLengthFailures) {
  Tables t(257, 2, [](int, size_t) { return 0; });
  const OptionCase cases[] = {
      {"X", 257, "ColorTransformation::Fusion1D - invalid interpolate flag 'X'\n"},
      {"f,bogus", 257, "ColorTransformation::Fusion1D - unknown interpolator adjustment 'bogus'\n"},
      {"F,none,wide", 257, "ColorTransformation::Fusion1D - unknown table scaling mode 'wide'\n"},
      {"T", 256, "ColorTransformation::Fusion1D - interpolation requires tables of dimension 257\n"},
      {"F,add", 256, "ColorTransformation::Fusion1D - table size not supported in this mode\n"},
      {"F,Add", 257, "ColorTransformation::Fusion1D - unknown interpolator adjustment 'Add'\n"},
  };
  for (const OptionCase& c : cases) {
    CollectedStreams streams;
    Fusion1D curve(t.pointers, c.length, 1, 1, c.options, &streams);
    EXPECT_EQ(streams.errors, c.error) << c.options;
    EXPECT_FALSE(curve.Constructed());
  }
  CollectedStreams streams;
  Fusion1D mismatch(t.pointers, 257, 2, 1, nullptr, &streams);
  Linear_1D linear(t.pointers, 257, 13, 13, &streams);
  EXPECT_EQ(streams.errors,
            "ColorTransformation::Fusion1D - input must equal output dimension\n"
            "ColorTransformation::Linear_1D - output dimension excedes 4\n");
}

// 17-point 3-D table: base node 633 = (2, 3, 4) and the corners the sorted
// fractions (5, 3, 9) select: z (b+1), z and x (b+290), far (b+307).
int32_t Worked(int, size_t n) {
  switch (n) {
    case 0: return 16;
    case 307: return 48;
    case 633: return 16;
    case 634: return 32;
    case 633 + 290: return 64;
    case 633 + 307: return 200;
    case 4912: return 77;
    default: return 0;
  }
}

TEST(Fusion3D, SortedFractionTetrahedra) {
  Tables t(4913, 1, Worked);
  Fusion3D fusion(t.pointers, 17, 3, 1);
  struct Case {
    uint8_t in[3];
    uint8_t out;
  } cases[] = {
      // weights 7, 4, 2, 3: (7*16 + 4*32 + 2*64 + 3*200 + 8) >> 4.
      {{37, 51, 73}, 61},
      // equal fractions: base and far corner only: (11*16 + 5*48 + 8) >> 4.
      {{5, 5, 5}, 26},
      {{255, 255, 255}, 77},  // "lastcube": 248..255 move up by one
  };
  for (const Case& c : cases) {
    uint8_t out = 0;
    ASSERT_TRUE(fusion.Transform8(c.in, &out));
    EXPECT_EQ(out, c.out);
  }
  Fusion3D none(t.pointers, 17, 3, 1, 0, "none");
  const uint8_t white[3] = {255, 255, 255};
  uint8_t out = 0;
  none.Transform8(white, &out);
  // Without the adjustment 255 is cell 15, fraction 15: (1*T[4605] + 15*77 + 8) >> 4.
  EXPECT_EQ(out, (15 * 77 + 8) >> 4);
}

TEST(Fusion3D, SixteenBitsOnTenBitTables) {
  Tables t(4913, 1, [](int, size_t n) -> int32_t { return n == 0 ? 400 : n == 289 ? 800 : 0; });
  Fusion3D fusion(t.pointers, 17, 3, 1);
  // Coordinates (128, 0, 0): 128 * 400 + 128 * 800, >> 2.
  const uint16_t in[3] = {128, 0, 0};
  uint16_t out = 0;
  ASSERT_TRUE(fusion.Transform16(in, &out));
  EXPECT_EQ(out, 38400);
  // Compact tables are scaled by 4.
  Tables c(4913, 1, [](int, size_t n) -> int32_t { return n == 0 ? 100 : n == 289 ? 200 : 0; });
  Fusion3D compact(c.pointers, 17, 3, 1, 0, "lastcube,compact");
  out = 0;
  compact.Transform16(in, &out);
  EXPECT_EQ(out, 38400);
  // "highestvertex": base 255 - max, far corner min + 1.
  Tables h(4913, 1, [](int, size_t n) -> int32_t { return n == 0 ? 400 : n == 307 ? 1000 : 0; });
  Fusion3D highest(h.pointers, 17, 3, 1, 0, "highestvertex");
  const uint16_t zero[3] = {0, 0, 0};
  highest.Transform16(zero, &out);
  EXPECT_EQ(out, (255 * 400 + 1 * 1000) >> 2);
}

TEST(Fusion3D, PassThroughCopiesTheFourthInput) {
  Tables t(4913, 3, Worked);
  Fusion3D fusion(t.pointers, 17, 3, 3, 4);
  EXPECT_EQ(fusion.OutputDimension(), 4);
  const uint8_t in[4] = {37, 51, 73, 9};
  uint8_t out[4] = {};
  fusion.Transform8(in, out);
  EXPECT_EQ(out[0], 61);
  EXPECT_EQ(out[2], 61);
  EXPECT_EQ(out[3], 9);
  const uint16_t in16[4] = {0, 0, 0, 100};
  uint16_t out16[4] = {};
  fusion.Transform16(in16, out16);
  EXPECT_EQ(out16[3], 1600);
}

TEST(Fusion3D, TableAndOptionFailures) {
  Tables big(4913, 1, [](int, size_t n) { return n == 9 ? 0x10000 : 0; });
  Tables compact(4913, 1, [](int, size_t n) { return n == 9 ? 0x4000 : 0; });
  Tables fine(6561, 1, [](int, size_t) { return 0; });
  struct Case {
    std::function<ColorTransformation*(LibraryStreams*)> make;
    const char* error;
  } cases[] = {
      {[&](LibraryStreams* s) { return new Fusion3D(big.pointers, 17, 3, 1, 0, nullptr, s); },
       "ColorTransformation::Fusion3D - fusion_table_loader() - table contains elements outside 0->0xffff\n"},
      {[&](LibraryStreams* s) { return new Fusion3D(compact.pointers, 17, 3, 1, 0, "none,compact", s); },
       "ColorTransformation::Fusion3D - fusion_table_loader() - table contains elements outside 0->0xffff\n"},
      {[&](LibraryStreams* s) { return new Fusion3D(fine.pointers, 17, 3, 1, 0, "bogus", s); },
       "ColorTransformation::Fusion3D - unknown interpolator option 'bogus'\n"},
      {[&](LibraryStreams* s) { return new Fusion3D(fine.pointers, 17, 4, 1, 0, nullptr, s); },
       "ColorTransformation::Fusion3D - input dimension must be 3D\n"},
      {[&](LibraryStreams* s) { return new Fusion4D(fine.pointers, 9, 4, 1, "add,wide", s); },
       "ColorTransformation::Fusion4D - unknown table scaling mode 'wide'\n"},
      {[&](LibraryStreams* s) { return new Fusion4D(fine.pointers, 9, 3, 1, nullptr, s); },
       "ColorTransformation::Fusion4D - input dimension must be 4\n"},
  };
  for (const Case& c : cases) {
    CollectedStreams streams;
    std::unique_ptr<ColorTransformation> k(c.make(&streams));
    EXPECT_EQ(streams.errors, c.error);
    EXPECT_FALSE(k->Constructed());
  }
  Tables big4(6561, 1, [](int, size_t n) { return n == 9 ? 0x10000 : 0; });
  CollectedStreams streams;
  Fusion4D f4(big4.pointers, 9, 4, 1, nullptr, &streams);
  EXPECT_EQ(streams.errors,
            "ColorTransformation::Fusion4D - fusion_table_loader() - table contains elements outside 0->0xFFFF\n");
}

TEST(Fusion4D, FiveWeightsOnTheNinePointGrid) {
  Tables t(6561, 1, [](int, size_t n) -> int32_t {
    return n == 0 ? 10 : n == 81 ? 21 : n == 729 ? 40 : n == 6560 ? 99 : 0;
  });
  Fusion4D fusion(t.pointers, 9, 4, 1);
  struct Case {
    uint8_t in[4];
    uint8_t out;
  } cases[] = {
      {{16, 0, 0, 0}, 16},  // (16*10 + 16*21 + 16) >> 5: input 0 has stride 81
      {{0, 0, 0, 16}, 25},  // (16*10 + 16*40 + 16) >> 5: input 3 is the slowest axis
      {{255, 255, 255, 255}, 99},
      // 241: cell 7, fraction 17 on every axis: base (0) 15, far corner
      // 6560 (99) 17: (17*99 + 16) >> 5.
      {{240, 240, 240, 240}, 53},
  };
  for (const Case& c : cases) {
    uint8_t out = 0;
    ASSERT_TRUE(fusion.Transform8(c.in, &out));
    EXPECT_EQ(out, c.out);
  }
  // 16 bits: coordinate 256 of the first input: (256*10 + 256*21) >> 3.
  const uint16_t in16[4] = {256, 0, 0, 0};
  uint16_t out16 = 0;
  ASSERT_TRUE(fusion.Transform16(in16, &out16));
  EXPECT_EQ(out16, (256 * 10 + 256 * 21) >> 3);
}

TEST(TolvaInkLimit, ScalesByTheTotalInk) {
  Tables t(1021, 1, [](int, size_t n) { return n == 400 ? 2048 : 4096; });
  TolvaInkLimit limit(t.pointers, 1021);
  const uint8_t in[4] = {100, 101, 99, 100};  // total 400
  uint8_t out[4] = {};
  ASSERT_TRUE(limit.Transform8(in, out));
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[1], 51);  // 50.5 rounds up
  EXPECT_EQ(out[2], 50);  // 49.5 rounds up
  EXPECT_EQ(out[3], 100);
  const uint8_t full[4] = {255, 255, 255, 255};
  limit.Transform8(full, out);
  EXPECT_EQ(out[0], 255);
}

TEST(TolvaInkLimit, RefusesATableShorterThanEveryTotal) {
  Tables t(1020, 1, [](int, size_t) { return 4096; });
  CollectedStreams streams;
  TolvaInkLimit limit(t.pointers, 1020, &streams);
  EXPECT_FALSE(limit.Constructed());
  EXPECT_EQ(streams.errors, "ColorTransformation::TolvaInkLimit - table must be dimension 1021\n");
  const uint8_t full[4] = {255, 255, 255, 255};
  uint8_t out[4] = {1, 1, 1, 1};
  EXPECT_FALSE(limit.Transform8(full, out));
  EXPECT_EQ(out[0], 1);
}

TEST(FusionDescribe, Texts) {
  Tables t3(4913, 2, [](int, size_t) { return 0; });
  Tables t4(6561, 2, [](int, size_t) { return 0; });
  Tables ink(1021, 1, [](int, size_t) { return 0; });
  Tables curve(5, 3, [](int, size_t) { return 0; });
  CollectedStreams s;
  Fusion3D(t3.pointers, 17, 3, 2, 0, "none,compact", &s).Describe();
  s.output += "|";
  Fusion4D(t4.pointers, 9, 4, 2, "add", &s).Describe();
  s.output += "|";
  TolvaInkLimit(ink.pointers, 1021, &s).Describe();
  s.output += "|";
  Linear_1D(curve.pointers, 5, 3, 3, &s).Describe();
  s.output += "|";
  Fusion1D(curve.pointers, 5, 3, 3, nullptr, &s).Describe();
  EXPECT_EQ(s.output,
            "(fusion3d:17, 3D->2D, none, 8b compact table)|(fusion4d:9, 4D->2D, add, 10b table)|"
            "(Tolva Ink Limit)|(1DX3 -> 3D, 5 Linear)|(fusion1d:5, 1DX3->3D, no interp, none, 12b table)");
  EXPECT_EQ(s.errors, "");
}

}  // namespace
