// Tetrahedral and trilinear interpolators on small synthetic tables, against
// values worked out by hand from the threshold corners.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "color_tables.h"
#include "render/color/color_interpolators.h"

namespace color_tetrahedral_test {

namespace {

using colortest::Tables;

// 17-point 3-D table: base node (2, 3, 4) = 633 and the corners the worked
// cell reads; node 0 and its neighbour along the first axis; the last node.
int32_t Worked(int c, size_t n) {
  // Channel 1 is 33 at node 0 and 0 elsewhere, so its result shows how much weight node 0 was
  // given. Other channels go on to the switch, which is why the Nexil test expects 25 from channel
  // 2 as well as from channel 0.
  if (c == 1) return n == 0 ? 33 : 0;
  switch (n) {
    case 0: return 10;
    // Nodes are numbered a * 289 + b * 17 + c, the third axis running fastest. 289 is one step
    // along the first axis from node 0; 15 and 16 are the two ends of the last cell on the third
    // axis.
    case 289: return 26;
    case 15: return 0;
    case 16: return 160;
    case 633: return 16;
    case 634: return 32;
    // Base 633 plus 290 is one step along the first and third axes; plus 307 is one step along all
    // three (289 + 17 + 1).
    case 633 + 290: return 64;
    case 633 + 307: return 200;
    case 4912: return 77;
    default: return 0;
  }
}

// Levels for the 17 slices of the fourth axis: 0, 10, up to 150, then 250. The last cell rises by
// 100 where the others rise by 10, so a small shift of position inside it shows in the rounded
// result.
std::vector<int32_t> Slices17() {
  std::vector<int32_t> v(17);
  for (int s = 0; s < 16; ++s) v[s] = 10 * s;
  v[16] = 250;
  return v;
}

// The cases for three-input transformations also fill four bytes and leave the fourth at 0.
struct PixelCase {
  uint8_t in[4];
  uint8_t out0;
};

void ExpectPixels(ColorTransformation& t, const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    uint8_t out[kMaxColorChannels] = {};
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(t.Transform8(c.in, out));
    // Without the casts the uint8_t inputs would print as characters. Only the first output is
    // compared, so tests that care about other channels call Transform8 themselves.
    EXPECT_EQ(out[0], c.out0) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
  }
}

TEST(Z7Tetrahedral, ThreeInputsAverageTheThresholdCorners) {
  Tables t(17, 3, 2, Worked);
  Z7_Tetrahedral tet(t.pointers, 17, 3, 2);
  EXPECT_TRUE(tet.IsReady());
  ExpectPixels(tet, {
                        // Fractions (15, 0, 0): 15 reads of T[289], one of T[0].
                        {{15, 0, 0, 0}, 25},  // (10 + 15*26 + 8) >> 4
                        // Fractions (5, 3, 9): thresholds 0-2 read b+307,
                        // 3-4 b+290, 5-8 b+1, 9-15 b:
                        // (7*16 + 4*32 + 2*64 + 3*200 + 8) >> 4 = 61.
                        {{37, 51, 73, 0}, 61},
                        {{255, 255, 255, 0}, 77},
                        {{0, 0, 0, 0}, 10},
                        {{0, 0, 248, 0}, 90},  // fraction 9: (7*0 + 9*160 + 8) >> 4
                        {{0, 0, 247, 0}, 70},  // fraction 7
                    });
}

TEST(Z7Tetrahedral, FourInputsBlendTheSlices) {
  const std::vector<int32_t> v = Slices17();
  // 4913 is 17 * 17 * 17, so n / 4913 is the slice number. Each slice is flat, so the first three
  // inputs cannot change the result.
  Tables t(17, 4, 1, [&](int, size_t n) { return v[n / 4913]; });
  Z7_Tetrahedral tet(t.pointers, 17, 4, 1);
  // The last cell runs from 240 to 255 and is 15 wide: 247 gives 150 + 7/15 * 100 = 196.7,
  // expected as 197. In the first cell, 16 wide, 8 gives 8/16 * 10 = 5.
  ExpectPixels(tet, {{{0, 0, 0, 255}, 250}, {{0, 0, 0, 240}, 150}, {{1, 2, 3, 247}, 197}, {{0, 0, 0, 8}, 5}});
}

TEST(Z7Tetrahedral, OtherPrecisionsUseTheSameCorners) {
  Tables t(17, 3, 2, Worked);
  Z7_Tetrahedral tet(t.pointers, 17, 3, 2);
  // 16-bit inputs give their high byte; results stay 0..255.
  const uint16_t in16[3] = {0x0FAB, 0x00FF, 0x0012};
  uint16_t out16[2] = {};
  ASSERT_TRUE(tet.Transform16(in16, out16));
  EXPECT_EQ(out16[0], 25);
  EXPECT_EQ(out16[1], 2);  // (33 + 15*0 + 8) >> 4
  // Float: 15/255 becomes 15; the sum over 16 without rounding.
  const double inF[3] = {15.0 / 255.0, 0.0, -0.5};
  // The negative third input has to act as 0 for the values below to hold: with no step along that
  // axis only nodes 0 and 289 are read.
  double outF[2] = {};
  ASSERT_TRUE(tet.TransformFloat(inF, outF));
  EXPECT_DOUBLE_EQ(outF[0], (10 + 15 * 26) / 16.0);
  // 33 / 16 is 2.0625, where the integer paths above give 2.
  EXPECT_DOUBLE_EQ(outF[1], 33.0 / 16.0);
}

TEST(Z7Tetrahedral, ThreeD4XTakesOneTriplePerOutput) {
  Tables t(17, 3, 2, Worked);
  Z7_Tetrahedral tet(t.pointers, 17, kInput3D4X, 2);
  // One triple per output: (15, 0, 0) for output 0 and (0, 0, 0) for output 1. The second reads
  // node 0 alone and gives 33; had output 1 used the first triple, it would be 2 as in the test
  // before.
  const uint8_t in[6] = {15, 0, 0, 0, 0, 0};
  uint8_t out[2] = {};
  ASSERT_TRUE(tet.Transform8(in, out));
  EXPECT_EQ(out[0], 25);
  EXPECT_EQ(out[1], 33);
  CollectedStreams streams;
  // Built again with streams so that the refusal text can be read; the table and arguments are
  // otherwise the same.
  Z7_Tetrahedral again(t.pointers, 17, kInput3D4X, 2, &streams);
  const double inF[6] = {};
  double outF[2];
  EXPECT_FALSE(again.TransformFloat(inF, outF));
  EXPECT_EQ(streams.errors,
            "ColorTransformation::Z7_Tetrahedral - floating point interpolator only supports 3 dimensions\n");
}

TEST(Z7Tetrahedral, OutOfRangeEntryIsBuiltButNotReady) {
  // One entry of 300 among 4913 is enough to clear IsReady, yet the object is constructed and
  // reports nothing. KEY_Tetrahedral and Nexil refuse such a table outright, see CheckedTables.
  Tables t(17, 3, 1, [](int, size_t n) { return n == 100 ? 300 : 5; });
  CollectedStreams streams;
  Z7_Tetrahedral tet(t.pointers, 17, 3, 1, &streams);
  EXPECT_TRUE(tet.Constructed());
  EXPECT_FALSE(tet.IsReady());
  EXPECT_EQ(streams.errors, "");
  Tables n(17, 3, 1, [](int, size_t) { return -1; });
  Z7_Tetrahedral negative(n.pointers, 17, 3, 1);
  EXPECT_FALSE(negative.IsReady());
}

TEST(Z7TetrahedralGrids, NineAndThirtyThreePoints) {
  // With 9 points an axis, 81 (9 * 9) is one step along the first axis and 728 the last node.
  // Input 239 lies between first-axis nodes 7 and 8, numbers 567 and 648, which are both 0.
  Tables t9(9, 3, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 81 ? 21 : n == 728 ? 99 : 0; });
  Z7_Tetrahedral9 tet9(t9.pointers, 9, 3, 1);
  EXPECT_TRUE(tet9.IsReady());
  // 16 of 32 thresholds read node 81: (16*10 + 16*21 + 16) >> 5.
  ExpectPixels(tet9, {{{16, 0, 0, 0}, 16}, {{255, 255, 255, 0}, 99}, {{239, 0, 0, 0}, 0}});
  // With 33 points an axis, 1089 (33 * 33) is one step along the first axis and 35936 the last
  // node.
  Tables t33(33, 3, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 1089 ? 21 : n == 35936 ? 99 : 0; });
  Z7_Tetrahedral33 tet33(t33.pointers, 33, 3, 1);
  // 4 of 8 thresholds read node 1089: (4*10 + 4*21 + 4) >> 3.
  ExpectPixels(tet33, {{{4, 0, 0, 0}, 16}, {{255, 255, 255, 0}, 99}});
  const std::vector<int32_t> v = {0, 10, 20, 30, 40, 50, 60, 100, 250};
  // 729 is 9 * 9 * 9, so n / 729 picks the slice. The last cell runs from 224 to 255 and is 31
  // wide: 240 gives 100 + 16/31 * 150 = 177.4, expected as 177.
  Tables f9(9, 4, 1, [&](int, size_t n) { return v[n / 729]; });
  Z7_Tetrahedral9 four(f9.pointers, 9, 4, 1);
  ExpectPixels(four, {{{0, 0, 0, 255}, 250}, {{0, 0, 0, 240}, 177}});
}

TEST(Z7Tetrahedral5b, ThirtyTwoLevels) {
  // A flat table removes interpolation from the result and leaves only the scaling: 255 / 8 is
  // 31.9, expected as 32 and not cut to 31.
  Tables t(17, 3, 1, [](int, size_t) { return 255; });
  Z7_Tetrahedral5b tet(t.pointers, 17, 3, 1);
  EXPECT_TRUE(tet.IsReady());
  ExpectPixels(tet, {{{1, 2, 3, 0}, 32}});
}

TEST(Z7Trilinear, ExactAtNodesAndHalfWayBetweenThem) {
  // The neighbours of node 0 along the three axes (289, 17 and 1) hold different values, so a
  // mix-up of axes changes the result. The remaining nodes take n % 200, which stays within 0 to
  // 255.
  Tables t(17, 3, 1, [](int, size_t n) -> int32_t {
    return n == 0 ? 10 : n == 289 ? 21 : n == 1 ? 40 : n == 17 ? 7 : n == 4912 ? 77 : static_cast<int32_t>(n % 200);
  });
  Z7_Trilinear tri(t.pointers, 17, 3, 1);
  // Not ready although each entry is in range, unlike Z7_Tetrahedral; Transform8 still has to
  // work.
  EXPECT_FALSE(tri.IsReady());
  ExpectPixels(tri, {
                        {{0, 0, 0, 0}, 10},
                        {{16, 0, 0, 0}, 21},
                        {{0, 0, 16, 0}, 40},
                        {{255, 255, 255, 0}, 77},
                        {{8, 0, 0, 0}, 16},  // (10 + 21 + 1) >> 1
                        {{0, 0, 8, 0}, 25},  // (10 + 40 + 1) >> 1
                        {{0, 8, 0, 0}, 9},   // (10 + 7 + 1) >> 1
                        // Node (1, 2, 3) = 289 + 34 + 3 = 326: 326 % 200.
                        {{16, 32, 48, 0}, 126},
                    });
  const std::vector<int32_t> v = Slices17();
  Tables f(17, 4, 1, [&](int, size_t n) { return v[n / 4913]; });
  Z7_Trilinear four(f.pointers, 17, 4, 1);
  ExpectPixels(four, {{{0, 0, 0, 247}, 197}, {{0, 0, 0, 255}, 250}, {{0, 0, 0, 240}, 150}});
  Tables w(17, 3, 1, [](int, size_t) { return 255; });
  Z7_Trilinear5b five(w.pointers, 17, 3, 1);
  ExpectPixels(five, {{{9, 99, 250, 0}, 32}});
}

TEST(KeyTetrahedral, NoAdjustmentAndTheCornerOf255) {
  // Channels 1 to 3 hold their own number, and ten times that at the last node, so white must give
  // 10, 20 and 30 there. Channel 0 repeats the corner values the Z7 test uses.
  Tables t(17, 3, 4, [](int c, size_t n) -> int32_t {
    if (c > 0) return n == 4912 ? 10 * c : c;
    return n == 15 ? 0 : n == 16 ? 160 : n == 4912 ? 77 : n == 0 ? 10 : n == 289 ? 26 : 0;
  });
  KEY_Tetrahedral key(t.pointers, 17, 3, 4);
  EXPECT_FALSE(key.IsReady());
  // The same corners give 80 for 248 here and 90 in Z7_Tetrahedral, which counts a fraction of 9
  // for that input.
  ExpectPixels(key, {
                        // 248: cell 15, fraction 8: (8*0 + 8*160 + 8) >> 4.
                        {{0, 0, 248, 0}, 80},
                        // 255 reaches the last node through the 255 corner.
                        {{255, 255, 255, 0}, 77},
                        // Fractions (15, 0, 0) without 255: 15 reads of 289.
                        {{15, 0, 0, 0}, 25},
                    });
  const uint8_t white[3] = {255, 255, 255};
  uint8_t out[4] = {};
  key.Transform8(white, out);
  EXPECT_EQ(out[1], 10);
  EXPECT_EQ(out[2], 20);
  EXPECT_EQ(out[3], 30);
}

TEST(KeyTetrahedral, FourInputsBlendTheCornersBetweenSlices) {
  const std::vector<int32_t> v = Slices17();
  Tables t(17, 4, 3, [&](int, size_t n) { return v[n / 4913]; });
  // Input 247 gives 200 here but 197 in the Z7 classes: its cell starts at 239 and is 16 wide,
  // where theirs starts at 240 and is 15 wide.
  KEY_Tetrahedral key(t.pointers, 17, 4, 3);
  // Slice nodes at 0, 15, 31, ..., 239, 255.
  ExpectPixels(key, {
                        {{0, 0, 0, 255}, 250},
                        {{0, 0, 0, 247}, 200},  // 150 + trunc(8/16 * 100)
                        {{0, 0, 0, 8}, 5},      // 0 + trunc(8/15 * 10)
                        {{0, 0, 0, 15}, 10},
                    });
}

TEST(KeyTetrahedral, MoreThanFourOutputsWriteNothing) {
  Tables t(17, 3, 5, [](int, size_t) { return 100; });
  KEY_Tetrahedral key(t.pointers, 17, 3, 5);
  const uint8_t in[3] = {1, 2, 3};
  // The table would give 100 everywhere, so a remaining 7 shows that the output was not written.
  uint8_t out[5] = {7, 7, 7, 7, 7};
  key.Transform8(in, out);
  for (uint8_t o : out) EXPECT_EQ(o, 7);
}

// Shared by two tests. `grid` and `inputs` size the table in CheckedTables; the constructor test
// uses one common table and leaves them 0.
struct RefusedTableCase {
  // Returns an object made with new; the caller takes ownership by putting it in a unique_ptr.
  std::function<ColorTransformation*(int32_t* const*, LibraryStreams*)> make;
  int grid;
  int inputs;
  const char* error;
};

TEST(CheckedTables, OutOfRangeEntriesRefuseTheObjectInsteadOfEndingTheProcess) {
  const RefusedTableCase cases[] = {
      {[](int32_t* const* p, LibraryStreams* s) { return new KEY_Tetrahedral(p, 17, 3, 1, s); }, 17, 3,
       "KEY_table_loader() - table contains elements outside 0->255\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Nexil(p, 17, 3, 1, 0, s); }, 17, 3,
       "Nexil_table_loader() - table contains elements outside 0->255\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Nexil9(p, 9, 4, 1, s); }, 9, 4,
       "Nexil_table_loader() - table contains elements outside 0->255\n"},
  };
  for (const RefusedTableCase& c : cases) {
    // 256 is the smallest value above the range, and node 3 exists in each of the grids used.
    Tables t(c.grid, c.inputs, 1, [](int, size_t n) { return n == 3 ? 256 : 0; });
    CollectedStreams streams;
    std::unique_ptr<ColorTransformation> k(c.make(t.pointers, &streams));
    EXPECT_EQ(streams.errors, c.error);
    EXPECT_FALSE(k->Constructed());
    uint8_t in[4] = {}, out[1] = {7};
    // The refused object can still be called: it returns false and leaves the output at 7.
    EXPECT_FALSE(k->Transform8(in, out));
    EXPECT_EQ(out[0], 7);
  }
}

TEST(TetrahedralConstructors, CheckOrderAndTexts) {
  // This table has only 729 entries, so a constructor given 17 points or five inputs has to refuse
  // before it reads any of them.
  Tables t(9, 3, 1, [](int, size_t) { return 0; });
  // Where both arguments are wrong, the text shows which check runs first: Z7_Tetrahedral looks at
  // the grid first, Z7_Tetrahedral5b and KEY_Tetrahedral at the input dimension.
  const RefusedTableCase cases[] = {
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Tetrahedral(p, 9, 5, 1, s); }, 0, 0,
       "ColorTransformation::Z7_Tetrahedral - table must be dimension 17\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Tetrahedral(p, 17, 5, 1, s); }, 0, 0,
       "ColorTransformation::Z7_Tetrahedral - input dimension must be 3D, 4D, 3D4X\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Tetrahedral5b(p, 9, 4, 1, s); }, 0, 0,
       "ColorTransformation::Z7_Tetrahedral5b - input dimension must be 3\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Tetrahedral9(p, 9, 5, 1, s); }, 0, 0,
       "ColorTransformation::Z7_Tetrahedral9 - input dimension must be 3 or 4\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Z7_Tetrahedral33(p, 9, 3, 1, s); }, 0, 0,
       "ColorTransformation::Z7_Tetrahedral33 - table must be dimension 33\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new KEY_Tetrahedral(p, 9, 5, 1, s); }, 0, 0,
       "ColorTransformation::KEY_Tetrahedral - input dimension must be 3 or 4\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Nexil(p, 9, 3, 1, 0, s); }, 0, 0,
       "ColorTransformation::Nexil - table must be dimension 17\n"},
      {[](int32_t* const* p, LibraryStreams* s) { return new Nexil9(p, 9, 3, 1, s); }, 0, 0,
       "ColorTransformation::Nexil9 - input dimension must be 4\n"},
  };
  for (const RefusedTableCase& c : cases) {
    CollectedStreams streams;
    std::unique_ptr<ColorTransformation> k(c.make(t.pointers, &streams));
    // Comparing the whole text also shows that the first failed check ends the checking, with no
    // second message.
    EXPECT_EQ(streams.errors, c.error);
    EXPECT_FALSE(k->Constructed());
  }
}

TEST(Nexil, AsTetrahedralWithThePassThroughChannel) {
  Tables t(17, 3, 3, Worked);
  Nexil plain(t.pointers, 17, 3, 3);
  ExpectPixels(plain, {{{37, 51, 73, 0}, 61}, {{255, 255, 255, 0}, 77}});
  // The last argument, 4, adds a channel to the 3-D table: the object reports four inputs and four
  // outputs, and the fourth input, 201 below, arrives unchanged as the fourth output.
  Nexil pass(t.pointers, 17, 3, 3, 4);
  EXPECT_EQ(pass.InputDimension(), 4);
  EXPECT_EQ(pass.OutputDimension(), 4);
  const uint8_t in[4] = {15, 0, 0, 201};
  uint8_t out[4] = {};
  ASSERT_TRUE(pass.Transform8(in, out));
  EXPECT_EQ(out[0], 25);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 25);
  EXPECT_EQ(out[3], 201);
  const double inF[3] = {15.0 / 255.0, 0, 0};
  double outF[3] = {};
  ASSERT_TRUE(plain.TransformFloat(inF, outF));
  EXPECT_DOUBLE_EQ(outF[0], 25.0);
}

TEST(Nexil9, FourAxesWithTheFourthSlowest) {
  // Node 729 is one step along the fourth axis, 81 one along the first, and 6560 (9^4 - 1) the
  // last. The different values, 21 and 40, tell the two axes apart.
  Tables t(9, 4, 1, [](int, size_t n) -> int32_t { return n == 0 ? 10 : n == 729 ? 21 : n == 81 ? 40 : n == 6560 ? 99 : 0; });
  Nexil9 nexil(t.pointers, 9, 4, 1);
  ExpectPixels(nexil, {
                          {{0, 0, 0, 16}, 16},   // (16*10 + 16*21 + 16) >> 5
                          {{16, 0, 0, 0}, 25},   // (16*10 + 16*40 + 16) >> 5
                          {{255, 255, 255, 255}, 99},
                      });
}

TEST(TetrahedralDescribe, Texts) {
  Tables t(17, 3, 3, [](int, size_t) { return 1; });
  CollectedStreams streams;
  // The three descriptions collect in one string, with a bar between them to show where each ends.
  Z7_Tetrahedral(t.pointers, 17, 3, 3, &streams).Describe();
  streams.output += "|";
  Z7_Trilinear5b(t.pointers, 17, 3, 3, &streams).Describe();
  streams.output += "|";
  Nexil(t.pointers, 17, 3, 3, 4, &streams).Describe();
  EXPECT_EQ(streams.output, "(z7_tetrahedral:17, 3D -> 3D)|(z7_trilinear5b:17, 3D -> 3D)|(nexil:17, 4D -> 4D)");
}

}  // namespace

}  // namespace color_tetrahedral_test
