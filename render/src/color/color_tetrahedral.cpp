// The tetrahedral and trilinear interpolators. With fractions of b bits,
// tetrahedral interpolation equals the average of 2^b corners of the cell,
// the corner for threshold t having on each axis the bit [fraction > t].
#include <algorithm>
#include <cmath>
#include <string>

#include "render/color/color_interpolators.h"

namespace {

// Base node and the corner offset of every threshold of one cell. The
// offsets live with the call, so one object may serve several threads.
struct Corners {
  // Index of the cell's low corner within one three-axis table. The slice of a fourth axis is not
  // part of it: callers add that to the base they pass to CornerSum, so one set of offsets serves
  // both slices.
  size_t base = 0;
  // 32 entries cover planes = 5, the coarsest spacing in use (9 nodes per axis). A larger planes
  // value would write past the array.
  size_t offsets[32] = {};
  int count = 0;
};

// Expects coordinates that have already gone through AdjustZ7, and planes such that 1 << planes is
// the node spacing. Example with planes 4 and grid 17: (100, 50, 200) gives nodes 6, 3, 12 and
// base (6 * 17 + 3) * 17 + 12 = 1797. The fractions 4, 2, 8 then give offset 307 for thresholds 0
// and 1, 290 for 2 and 3, 1 for 4 to 7 and 0 for 8 to 15, so the four corners weigh 2, 2, 4 and 8
// sixteenths.
Corners CellCorners(int x0, int x1, int x2, int planes, size_t grid) {
  Corners cc;
  cc.count = 1 << planes;
  const int mask = cc.count - 1;
  cc.base = (static_cast<size_t>(x0 >> planes) * grid + static_cast<size_t>(x1 >> planes)) * grid +
            static_cast<size_t>(x2 >> planes);
  const int f0 = x0 & mask, f1 = x1 & mask, f2 = x2 & mask;
  // A fraction f exceeds exactly f of the thresholds, which is what turns it into a weight of f /
  // count. A fraction of 0 exceeds none, so a coordinate on the last node never reaches beyond the
  // table.
  for (int t = 0; t < cc.count; ++t)
    cc.offsets[t] = static_cast<size_t>(f0 > t) * grid * grid + static_cast<size_t>(f1 > t) * grid +
                    static_cast<size_t>(f2 > t);
  return cc;
}

// Returns the plain sum over the thresholds, still scaled by cc.count. The caller divides, and so
// decides how to round. The base is a separate argument and cc.base is not used here.
int64_t CornerSum(const int32_t* table, size_t base, const Corners& cc) {
  int64_t sum = 0;
  for (int t = 0; t < cc.count; ++t) sum += table[base + cc.offsets[t]];
  return sum;
}

// Stretches 0..255 to 0..256 so that 255 lands exactly on the last node with fraction 0. Values in
// the upper half of the last cell move up by one: for spacing 16, 247 stays 247, 248 becomes 249
// and 255 becomes 256, which is node 16. For spacing 32 the shift starts at 240, for spacing 8 at
// 252.
int AdjustZ7(int v, int spacing) { return v >= 256 - spacing / 2 ? v + 1 : v; }

// Transform8 of the Z7_Tetrahedral family for 3 or 4 inputs.
void TetrahedralTransform(const std::vector<int32_t>* tables, int outputs, int inputs, int grid, int planes,
                          const uint8_t* input, uint8_t* output) {
  // (grid - 1) * spacing must equal 256: 16 * 16 for planes 4, 8 * 32 for planes 5 and 32 * 8 for
  // planes 3. The callers pass grid and planes as matching constants.
  const int spacing = 1 << planes;
  const size_t g = static_cast<size_t>(grid);
  const Corners cc = CellCorners(AdjustZ7(input[0], spacing), AdjustZ7(input[1], spacing),
                                 AdjustZ7(input[2], spacing), planes, g);
  uint8_t results[kMaxColorChannels];
  if (inputs == 3) {
    // Adding half the spacing before the shift rounds to nearest. With spacing 16, a sum of 1608
    // gives 1616 >> 4 = 101, while 1607 gives 100.
    for (int c = 0; c < outputs; ++c)
      results[c] = static_cast<uint8_t>((CornerSum(tables[c].data(), cc.base, cc) + spacing / 2) >> planes);
  } else {
    // The fourth input is the slowest axis and is blended linearly between two slices. It does not
    // go through AdjustZ7; the last cell gets a different divisor instead.
    const int w = input[3];
    const int s = w >> planes;
    const int gfrac = w & (spacing - 1);
    // The last cell has one step fewer, since 256 is never an input. Dividing by spacing - 1 there
    // makes 255 reach the last slice in full: for 17 nodes, w = 255 gives s = 15, gfrac = 15 and
    // tw = 15 / 15 = 1. In the other cells gfrac / spacing is used, as the next slice starts one
    // step later.
    const double tw = s == grid - 2 ? gfrac / double(spacing - 1) : gfrac / double(spacing);
    const size_t stride = g * g * g;
    for (int c = 0; c < outputs; ++c) {
      const int64_t s0 = CornerSum(tables[c].data(), cc.base + stride * s, cc);
      // On a slice exactly, the next one has no weight and is not read.
      const int64_t s1 = gfrac != 0 ? CornerSum(tables[c].data(), cc.base + stride * (s + 1), cc) : s0;
      // Both sums stay exact integers until this point, so rounding happens once, after blending
      // and scaling. With spacing 16, s0 = 1600, s1 = 1920 and tw = 0.5 give 1760 / 16 + 0.5 =
      // 110.5, stored as 110.
      const double v = (double(s1 - s0) * tw + double(s0)) * (1.0 / spacing) + 0.5;
      results[c] = static_cast<uint8_t>(static_cast<int64_t>(v));
    }
  }
  // Output is written only after the last input has been read, so both may be the same buffer.
  std::copy(results, results + outputs, output);
}

// A missing table counts as out of range, so the caller may test before CopyTables has looked at
// the pointers. With no channels the answer is true.
bool AllInByteRange(const int32_t* const* tables, int channels, size_t count) {
  for (int c = 0; c < channels; ++c) {
    if (tables == nullptr || tables[c] == nullptr) return false;
    for (size_t i = 0; i < count; ++i)
      if (tables[c][i] < 0 || tables[c][i] > 255) return false;
  }
  return true;
}

}  // namespace

// ---- Z7_Tetrahedral family -------------------------------------------------

Z7_Tetrahedral::Z7_Tetrahedral(const int32_t* const* tables, int gridSize, int inputDimension,
                               int outputDimension, LibraryStreams* streams)
    : GridTransformation("Z7_Tetrahedral", gridSize, inputDimension, outputDimension, streams) {
  // The base constructor may already have refused the output dimension and reported it. Going on
  // would index the channel tables with a count beyond their limit.
  if (!Constructed()) return;
  if (gridSize != 17) {
    Fail("table must be dimension 17");
    SetConstructionFailed();
    return;
  }
  if (inputDimension != 3 && inputDimension != 4 && inputDimension != kInput3D4X) {
    Fail("input dimension must be 3D, 4D, 3D4X");
    SetConstructionFailed();
    return;
  }
  // A table that cannot be copied or holds entries outside 0..255 is kept
  // out of use through the ready flag alone.
  const size_t count = Nodes(inputDimension == 4 ? 4 : 3);
  const bool inRange = AllInByteRange(tables, outputDimension, count);
  if (!CopyTables(tables, outputDimension, count, false)) return;
  SetReady(inRange);
}

bool Z7_Tetrahedral::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  if (InputDimension() == 3 || InputDimension() == 4) {
    TetrahedralTransform(tables_, OutputDimension(), InputDimension(), 17, 4, input, output);
    return true;
  }
  // Each output channel has its own input triple here, so the caller supplies 3 *
  // OutputDimension() bytes. Channel 2, for instance, reads bytes 6 to 8 and looks them up in
  // table 2.
  if (InputDimension() == kInput3D4X) {
    uint8_t results[kMaxColorChannels];
    for (int c = 0; c < OutputDimension(); ++c) {
      const uint8_t* triple = input + 3 * c;
      const Corners cc = CellCorners(AdjustZ7(triple[0], 16), AdjustZ7(triple[1], 16), AdjustZ7(triple[2], 16), 4, 17);
      results[c] = static_cast<uint8_t>((CornerSum(tables_[c].data(), cc.base, cc) + 8) >> 4);
    }
    std::copy(results, results + OutputDimension(), output);
    return true;
  }
  Fail("unsupported input dimension");
  return false;
}

bool Z7_Tetrahedral::Transform16(const uint16_t* input, uint16_t* output) {
  if (!Constructed()) return false;
  if (InputDimension() != 3 && InputDimension() != 4) {
    Fail("unsupported input dimension");
    return false;
  }
  uint8_t in8[4];
  // Only the high byte counts: 0x8000 and 0x80FF give the same result.
  for (int i = 0; i < InputDimension(); ++i) in8[i] = static_cast<uint8_t>(input[i] >> 8);
  uint8_t out8[kMaxColorChannels];
  TetrahedralTransform(tables_, OutputDimension(), InputDimension(), 17, 4, in8, out8);
  // The 8-bit results are widened without scaling, so each output value lies in 0..255.
  for (int c = 0; c < OutputDimension(); ++c) output[c] = out8[c];
  return true;
}

// Takes inputs on a 0..1 scale and quantizes them to the 8-bit steps of Transform8 before the
// lookup. The corner average keeps its fraction, so results are on the 0..255 scale in steps of
// 1/16.
bool Z7_Tetrahedral::TransformFloat(const double* input, double* output) {
  if (!Constructed()) return false;
  if (InputDimension() != 3) {
    Fail("floating point interpolator only supports 3 dimensions");
    return false;
  }
  int x[3];
  for (int i = 0; i < 3; ++i) {
    // Rounds to the nearest step, so 0.5 becomes trunc(128.0) = 128. The clamp has to come before
    // the conversion to int and before AdjustZ7, because a coordinate outside 0..255 would select
    // a cell outside the table.
    const double scaled = std::trunc(input[i] * 255 + 0.5);
    x[i] = AdjustZ7(static_cast<int>(std::clamp(scaled, 0.0, 255.0)), 16);
  }
  const Corners cc = CellCorners(x[0], x[1], x[2], 4, 17);
  double results[kMaxColorChannels];
  for (int c = 0; c < OutputDimension(); ++c)
    results[c] = static_cast<double>(CornerSum(tables_[c].data(), cc.base, cc)) * 0.0625;
  std::copy(results, results + OutputDimension(), output);
  return true;
}

void Z7_Tetrahedral::Describe() { DescribeGrid("(z7_tetrahedral:", gridSize_); }

Z7_Tetrahedral5b::Z7_Tetrahedral5b(const int32_t* const* tables, int gridSize, int inputDimension,
                                   int outputDimension, LibraryStreams* streams)
    : GridTransformation("Z7_Tetrahedral5b", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (inputDimension != 3) {
    Fail("input dimension must be 3");
    SetConstructionFailed();
    return;
  }
  if (gridSize != 17) {
    Fail("table must be dimension 17");
    SetConstructionFailed();
    return;
  }
  const bool inRange = AllInByteRange(tables, outputDimension, Nodes(3));
  if (!CopyTables(tables, outputDimension, Nodes(3), false)) return;
  SetReady(inRange);
}

bool Z7_Tetrahedral5b::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  TetrahedralTransform(tables_, OutputDimension(), 3, 17, 4, input, output);
  // Reduces the 8-bit result in place by a factor of 8. Remainders of 5 and up go to the next
  // value: 4 gives 7 >> 3 = 0 and 5 gives 8 >> 3 = 1.
  for (int c = 0; c < OutputDimension(); ++c) output[c] = static_cast<uint8_t>((output[c] + 3) >> 3);
  return true;
}

void Z7_Tetrahedral5b::Describe() { DescribeGrid("(z7_tetrahedral5b:", gridSize_); }

Z7_Tetrahedral9::Z7_Tetrahedral9(const int32_t* const* tables, int gridSize, int inputDimension,
                                 int outputDimension, LibraryStreams* streams)
    : GridTransformation("Z7_Tetrahedral9", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (gridSize != 9) {
    Fail("table must be dimension 9");
    SetConstructionFailed();
    return;
  }
  // An expected grid of 0 skips AcceptShape's own grid test, since the size was checked just
  // above.
  if (!AcceptShape(inputDimension, 0)) return;
  const bool inRange = AllInByteRange(tables, outputDimension, Nodes(inputDimension));
  if (!CopyTables(tables, outputDimension, Nodes(inputDimension), false)) return;
  SetReady(inRange);
}

bool Z7_Tetrahedral9::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // Nine nodes span 8 cells of 32 steps, hence planes 5.
  TetrahedralTransform(tables_, OutputDimension(), InputDimension(), 9, 5, input, output);
  return true;
}

// Prints the same head as the 17-node kind; the grid size that follows tells them apart.
void Z7_Tetrahedral9::Describe() { DescribeGrid("(z7_tetrahedral:", gridSize_); }

Z7_Tetrahedral33::Z7_Tetrahedral33(const int32_t* const* tables, int gridSize, int inputDimension,
                                   int outputDimension, LibraryStreams* streams)
    : GridTransformation("Z7_Tetrahedral33", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (gridSize != 33) {
    Fail("table must be dimension 33");
    SetConstructionFailed();
    return;
  }
  if (!AcceptShape(inputDimension, 0)) return;
  const bool inRange = AllInByteRange(tables, outputDimension, Nodes(inputDimension));
  if (!CopyTables(tables, outputDimension, Nodes(inputDimension), false)) return;
  SetReady(inRange);
}

bool Z7_Tetrahedral33::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // 33 nodes span 32 cells of 8 steps, hence planes 3.
  TetrahedralTransform(tables_, OutputDimension(), InputDimension(), 33, 3, input, output);
  return true;
}

void Z7_Tetrahedral33::Describe() { DescribeGrid("(z7_tetrahedral:", gridSize_); }

// ---- Z7_Trilinear ----------------------------------------------------------

namespace {

// The trilinear value of one slice in 4.12 fixed point, rounded: corners
// whose weight is 0 are not read (255 lies on the last node).
int32_t TrilinearSlice(const int32_t* t, size_t base, int fx, int fy, int fz) {
  // 289 is 17 * 17, so this indexing holds only for 17 nodes per axis, with z the fastest axis.
  auto at = [&](int x, int y, int z) { return t[base + static_cast<size_t>(x) * 289 + y * 17 + z]; };
  // Each of the three nested steps multiplies by 16 and thus adds 4 fraction bits. With t0 = 100,
  // t1 = 116 and fz = 4 the line is 1600 + 16 * 4 = 1664, that is 104 * 16.
  auto line = [&](int x, int y) {
    const int32_t t0 = at(x, y, 0);
    return fz ? 16 * t0 + (at(x, y, 1) - t0) * fz : 16 * t0;
  };
  auto plane = [&](int x) {
    const int32_t l0 = line(x, 0);
    return fy ? 16 * l0 + (line(x, 1) - l0) * fy : 16 * l0;
  };
  const int32_t b0 = plane(0);
  const int32_t sum = fx ? 16 * b0 + (plane(1) - b0) * fx : 16 * b0;
  // 2048 is half of 4096 = 16 * 16 * 16, so the shift rounds to nearest. Entries of at most 255
  // keep the sum near one million, far inside int32_t.
  return (sum + 2048) >> 12;
}

}  // namespace

Z7_Trilinear::Z7_Trilinear(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                           LibraryStreams* streams)
    : GridTransformation("Z7_Trilinear", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (gridSize != 17) {
    Fail("table must be dimension 17");
    SetConstructionFailed();
    return;
  }
  if (!AcceptShape(inputDimension, 0)) return;
  // Entries are cut to their low byte instead of being checked, so 300 is stored as 44. That
  // bounds the fixed-point sums of TrilinearSlice.
  CopyTables(tables, outputDimension, Nodes(inputDimension), true);
}

bool Z7_Trilinear::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // After the adjustment 255 is node 16 with fraction 0, which lets TrilinearSlice skip the
  // neighbour that would lie past the table.
  const int x0 = AdjustZ7(input[0], 16), x1 = AdjustZ7(input[1], 16), x2 = AdjustZ7(input[2], 16);
  const size_t base = static_cast<size_t>(x0 >> 4) * 289 + static_cast<size_t>(x1 >> 4) * 17 + (x2 >> 4);
  uint8_t results[kMaxColorChannels];
  if (InputDimension() == 3) {
    for (int c = 0; c < OutputDimension(); ++c)
      results[c] = static_cast<uint8_t>(TrilinearSlice(tables_[c].data(), base, x0 & 15, x1 & 15, x2 & 15));
  } else {
    const int w = input[3];
    const int s = w >> 4, g = w & 15;
    // The same last-cell rule as in TetrahedralTransform: from 240 on, 15 steps cover the whole
    // cell, so 255 yields exactly the last slice.
    const double tw = w >= 240 ? g / 15.0 : g / 16.0;
    for (int c = 0; c < OutputDimension(); ++c) {
      const int32_t* t = tables_[c].data();
      // 4913 is 17 * 17 * 17, the size of one slice. Each slice is already rounded to an integer
      // before the blend, unlike in TetrahedralTransform.
      const int32_t h = TrilinearSlice(t, base + 4913 * static_cast<size_t>(s), x0 & 15, x1 & 15, x2 & 15);
      const int32_t h1 = g ? TrilinearSlice(t, base + 4913 * static_cast<size_t>(s + 1), x0 & 15, x1 & 15, x2 & 15) : h;
      const double v = std::floor(h + (h1 - h) * tw + 0.5);
      results[c] = static_cast<uint8_t>(static_cast<int>(std::min(255.0, v)));
    }
  }
  std::copy(results, results + OutputDimension(), output);
  return true;
}

void Z7_Trilinear::Describe() { DescribeGrid("(z7_trilinear:", gridSize_); }

bool Z7_Trilinear5b::Transform8(const uint8_t* input, uint8_t* output) {
  // When the base conversion refuses, output holds no fresh result and must not be scaled.
  if (!Z7_Trilinear::Transform8(input, output)) return false;
  for (int c = 0; c < OutputDimension(); ++c) output[c] = static_cast<uint8_t>((output[c] + 3) >> 3);
  return true;
}

void Z7_Trilinear5b::Describe() { DescribeGrid("(z7_trilinear5b:", gridSize_); }

// ---- Table loaders that refuse entries outside 0..255 ---------------------

namespace {

// Copies the tables when every entry is 0..255; otherwise the loader's
// line goes to the error stream and the construction fails (the object is
// then never used, rather than ending the process).
bool LoadByteCheckedTables(GridTransformation& self, const int32_t* const* tables, int channels, size_t count,
                           const char* loader, LibraryStreams* streams, std::vector<int32_t>* into) {
  // All channels are checked before the first copy, so a bad entry in the last table leaves the
  // destination untouched.
  for (int c = 0; c < channels; ++c) {
    if (tables == nullptr || tables[c] == nullptr) {
      if (streams) streams->WriteError(std::string(loader) + "() - unable to allocate memory\n");
      return false;
    }
    for (size_t i = 0; i < count; ++i)
      if (tables[c][i] < 0 || tables[c][i] > 255) {
        if (streams) streams->WriteError(std::string(loader) + "() - table contains elements outside 0->255\n");
        return false;
      }
  }
  try {
    for (int c = 0; c < channels; ++c) into[c].assign(tables[c], tables[c] + count);
  } catch (const std::bad_alloc&) {
    if (streams) streams->WriteError(std::string(loader) + "() - unable to allocate memory\n");
    return false;
  }
  (void)self;
  return true;
}

}  // namespace

// ---- KEY_Tetrahedral -------------------------------------------------------

KEY_Tetrahedral::KEY_Tetrahedral(const int32_t* const* tables, int gridSize, int inputDimension,
                                 int outputDimension, LibraryStreams* streams)
    : GridTransformation("KEY_Tetrahedral", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  // The offsets in Transform8 are fixed for 17 nodes per axis, so no other grid may pass.
  if (!AcceptShape(inputDimension, 17)) return;
  const int channels = std::clamp(outputDimension, 0, kMaxColorChannels);
  if (!LoadByteCheckedTables(*this, tables, channels, Nodes(inputDimension), "KEY_table_loader", streams,
                             tables_))
    SetConstructionFailed();
}

bool KEY_Tetrahedral::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  if (InputDimension() != 3 && InputDimension() != 4) {
    WriteError("only 3d and 4d input space color tables supported!\n");
    return false;
  }
  const int outputs = OutputDimension();
  // Also protects the local arrays, which have room for four channels.
  if (outputs < 1 || outputs > 4) return true;  // writes nothing
  // Corner k carries the three axes as bits: 4 adds 289, 2 adds 17 and 1 adds 1. Corner 5 is
  // therefore 289 + 1 = 290. The sample values below use the same bit order.
  static constexpr size_t kCorner[8] = {0, 1, 17, 18, 289, 290, 306, 307};
  const int v0 = input[0], v1 = input[1], v2 = input[2];
  // No AdjustZ7 here: 255 stays in cell 15 with fraction 15, so the base never sits on the last
  // node and the upper corners always exist.
  const size_t base = static_cast<size_t>(v0 >> 4) * 289 + static_cast<size_t>(v1 >> 4) * 17 + (v2 >> 4);
  const int f0 = v0 & 15, f1 = v1 & 15, f2 = v2 & 15;
  // The 16 samples: thresholds 0..14 plus the corner that only 255 selects.
  int sample[16];
  for (int t = 0; t < 15; ++t) sample[t] = (f0 > t) * 4 + (f1 > t) * 2 + (f2 > t);
  // Gives 255 its sixteenth vote. Fraction 15 alone wins 15 of 16 samples, so 239 weighs the upper
  // node 15/16, while 255 reaches it completely.
  sample[15] = (v0 == 255) * 4 + (v1 == 255) * 2 + (v2 == 255);
  // Corners gathered per channel (for four inputs, blended between the two
  // slices of the fourth axis); kept with the call.
  int32_t corner[4][8];
  if (InputDimension() == 3) {
    for (int c = 0; c < outputs; ++c)
      for (int k = 0; k < 8; ++k) corner[c][k] = tables_[c][base + kCorner[k]];
  } else {
    const int w = input[3];
    const int e = w >> 4;
    // On the fourth axis the nodes stand at 0, 15, 31, 47 and so on up to 255. The first cell is
    // thus 15 steps wide and the others 16. For w = 16, e is 1 and the weight is (16 - 15) / 16;
    // for w = 255 it is (255 - 239) / 16 = 1.
    auto node = [](int k) { return k == 0 ? 0 : 16 * k - 1; };
    const float num = static_cast<float>(w - node(e));
    const float den = static_cast<float>(node(e + 1) - node(e));
    const size_t lo = base + 4913 * static_cast<size_t>(e);
    const size_t hi = e < 16 ? lo + 4913 : lo;
    for (int c = 0; c < outputs; ++c)
      for (int k = 0; k < 8; ++k) {
        const int32_t a = tables_[c][lo + kCorner[k]];
        const int32_t b = tables_[c][hi + kCorner[k]];
        // The cast drops the fraction towards zero, so the blend leans towards the lower slice: a
        // = 10, b = 0 and weight 1/16 give -0.625, which becomes 0 and leaves 10.
        corner[c][k] = static_cast<int32_t>(num / den * static_cast<float>(b - a)) + a;
      }
  }
  uint8_t results[4];
  for (int c = 0; c < outputs; ++c) {
    // Starting at 8 rounds the division by 16 to nearest.
    int32_t sum = 8;
    for (int t = 0; t < 16; ++t) sum += corner[c][sample[t]];
    results[c] = static_cast<uint8_t>((sum >> 4) & 255);
  }
  std::copy(results, results + outputs, output);
  return true;
}

void KEY_Tetrahedral::Describe() { DescribeGrid("(key_tetrahedral:", gridSize_); }

// ---- Nexil -----------------------------------------------------------------

Nexil::Nexil(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension, int passThrough,
             LibraryStreams* streams)
    : GridTransformation("Nexil", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (gridSize != 17) {
    Fail("table must be dimension 17");
    SetConstructionFailed();
    return;
  }
  if (inputDimension != 3) {
    Fail("input dimension must be 3D");
    SetConstructionFailed();
    return;
  }
  int channels = std::clamp(outputDimension, 0, kMaxColorChannels);
  if (passThrough == 4) {
    // 4 -> 4: three channels from the table, the fourth copied.
    passThrough_ = true;
    channels = 3;
    // From here on OutputDimension() is 4 although only three tables are loaded. Loops over the
    // tables must therefore stop at 3 in this mode.
    SetDimensions(4, 4);
  }
  if (!LoadByteCheckedTables(*this, tables, channels, Nodes(3), "Nexil_table_loader", streams, tables_))
    SetConstructionFailed();
}

bool Nexil::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  const int interpolated = passThrough_ ? 3 : OutputDimension();
  uint8_t results[kMaxColorChannels];
  // Goes to a local buffer first, so input[3] is still intact for the pass-through even when input
  // and output are the same buffer.
  TetrahedralTransform(tables_, interpolated, 3, 17, 4, input, results);
  if (passThrough_) results[3] = input[3];
  std::copy(results, results + OutputDimension(), output);
  return true;
}

bool Nexil::TransformFloat(const double* input, double* output) {
  if (!Constructed()) return false;
  int x[3];
  for (int i = 0; i < 3; ++i) {
    const double scaled = std::trunc(input[i] * 255 + 0.5);
    x[i] = AdjustZ7(static_cast<int>(std::clamp(scaled, 0.0, 255.0)), 16);
  }
  const Corners cc = CellCorners(x[0], x[1], x[2], 4, 17);
  const int interpolated = passThrough_ ? 3 : OutputDimension();
  double results[kMaxColorChannels];
  for (int c = 0; c < interpolated; ++c)
    results[c] = static_cast<double>(CornerSum(tables_[c].data(), cc.base, cc)) * 0.0625;
  // The fourth value is copied as given, without rounding or clamping.
  if (passThrough_) results[3] = input[3];
  std::copy(results, results + OutputDimension(), output);
  return true;
}

void Nexil::Describe() { DescribeGrid("(nexil:", gridSize_); }

// ---- Nexil9 ----------------------------------------------------------------

Nexil9::Nexil9(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
               LibraryStreams* streams)
    : GridTransformation("Nexil9", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (gridSize != 9) {
    Fail("table must be dimension 9");
    SetConstructionFailed();
    return;
  }
  if (inputDimension != 4) {
    Fail("input dimension must be 4");
    SetConstructionFailed();
    return;
  }
  const int channels = std::clamp(outputDimension, 0, kMaxColorChannels);
  if (!LoadByteCheckedTables(*this, tables, channels, Nodes(4), "Nexil_table_loader", streams, tables_))
    SetConstructionFailed();
}

bool Nexil9::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // All four axes move 240..255 up by one; the fourth input is the slowest
  // axis.
  int x[4], f[4];
  // With 32 steps per cell, AdjustZ7 turns 255 into 256: node 8, fraction 0. If all four inputs
  // are 255, the base is 6560, the last of the 6561 nodes, and all offsets are 0.
  for (int i = 0; i < 4; ++i) {
    x[i] = AdjustZ7(input[i], 32);
    f[i] = x[i] & 31;
  }
  const size_t base = static_cast<size_t>(x[3] >> 5) * 729 + static_cast<size_t>(x[0] >> 5) * 81 +
                      static_cast<size_t>(x[1] >> 5) * 9 + static_cast<size_t>(x[2] >> 5);
  // The threshold rule of CellCorners extended to four axes, so the fourth input takes part in
  // choosing the corners and needs no separate blend between slices. The strides are 9 * 9 * 9, 9
  // * 9, 9 and 1.
  size_t offsets[32];
  for (int t = 0; t < 32; ++t)
    offsets[t] = static_cast<size_t>(f[3] > t) * 729 + static_cast<size_t>(f[0] > t) * 81 +
                 static_cast<size_t>(f[1] > t) * 9 + static_cast<size_t>(f[2] > t);
  uint8_t results[kMaxColorChannels];
  for (int c = 0; c < OutputDimension(); ++c) {
    // 16 is half of the 32 samples and rounds the shift by 5 to nearest.
    int64_t sum = 16;
    for (int t = 0; t < 32; ++t) sum += tables_[c][base + offsets[t]];
    results[c] = static_cast<uint8_t>(sum >> 5);
  }
  std::copy(results, results + OutputDimension(), output);
  return true;
}

void Nexil9::Describe() { DescribeGrid("(nexil:", gridSize_); }
