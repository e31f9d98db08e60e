// The bit-plane interpolators: each bit of the position inside a grid cell
// selects one corner of the cell, and the corners are weighted by the
// powers of two of their bits, so that only table reads, shifts and adds
// are needed.
#include <algorithm>
#include <cmath>

#include "render/color/color_interpolators.h"

namespace {

// Base node and the corner offset of each bit plane of one cell.
struct BitPlanes {
  size_t base = 0;
  size_t offsets[8] = {};
  int planes = 0;
};

BitPlanes CellPlanes(int x0, int x1, int x2, int planes, size_t grid) {
  BitPlanes bp;
  bp.planes = planes;
  const int mask = (1 << planes) - 1;
  bp.base = (static_cast<size_t>(x0 >> planes) * grid + static_cast<size_t>(x1 >> planes)) * grid +
            static_cast<size_t>(x2 >> planes);
  const int f0 = x0 & mask, f1 = x1 & mask, f2 = x2 & mask;
  for (int k = 0; k < planes; ++k)
    bp.offsets[k] = static_cast<size_t>((f0 >> k) & 1) * grid * grid + static_cast<size_t>((f1 >> k) & 1) * grid +
                    static_cast<size_t>((f2 >> k) & 1);
  return bp;
}

// T[b] + sum over planes k of 2^k T[b + o_k], without rounding.
int64_t PlaneSum(const int32_t* table, size_t base, const BitPlanes& bp) {
  int64_t sum = table[base];
  for (int k = 0; k < bp.planes; ++k) sum += (int64_t{1} << k) * table[base + bp.offsets[k]];
  return sum;
}

// The colour-axis adjustment of the Z7 kinds: inputs in the upper half of
// the last cell move up by one so that 255 lands on the last node.
int AdjustZ7(int v, int spacing) { return v >= 256 - spacing / 2 ? v + 1 : v; }

enum class FourthAxis { Double, Z3Integer, RadialClamp };

// The shared Transform8 of the radial family. `adjust` maps each colour
// input; `planes` is log2 of the spacing.
template <typename Adjust>
void RadialTransform(const std::vector<int32_t>* tables, int outputs, int inputs, int grid, int planes,
                     Adjust adjust, FourthAxis fourth, const uint8_t* input, uint8_t* output) {
  const int x0 = adjust(input[0]), x1 = adjust(input[1]), x2 = adjust(input[2]);
  const size_t g = static_cast<size_t>(grid);
  const BitPlanes bp = CellPlanes(x0, x1, x2, planes, g);
  const int spacing = 1 << planes;
  if (inputs == 3) {
    uint8_t results[kMaxColorChannels];
    for (int c = 0; c < outputs; ++c) {
      const int64_t sum = PlaneSum(tables[c].data(), bp.base, bp);
      results[c] = static_cast<uint8_t>((sum + spacing / 2) >> planes);
    }
    std::copy(results, results + outputs, output);
    return;
  }
  // Four inputs: the fourth is the slowest axis and is not adjusted; the
  // blend weight reaches 1 on the last slice at 255.
  const int w = input[3];
  const int s = w >> planes;
  const int gfrac = w & (spacing - 1);
  const size_t stride = g * g * g;
  const bool lastCell = s == grid - 2;
  uint8_t results[kMaxColorChannels];
  for (int c = 0; c < outputs; ++c) {
    const int32_t* t = tables[c].data();
    const int64_t s0 = PlaneSum(t, bp.base + stride * s, bp);
    // The next slice carries weight only with a fraction; without one it is
    // not read (on the 256-point grid it would lie past the table).
    const int64_t s1 = gfrac != 0 ? PlaneSum(t, bp.base + stride * (s + 1), bp) : s0;
    switch (fourth) {
      case FourthAxis::Double: {
        const double tw = gfrac == 0 ? 0.0 : lastCell ? gfrac / double(spacing - 1) : gfrac / double(spacing);
        const double v = (double(s1 - s0) * tw + double(s0)) * (1.0 / spacing) + 0.5;
        results[c] = static_cast<uint8_t>(static_cast<int64_t>(v));
        break;
      }
      case FourthAxis::RadialClamp: {
        const double tw = gfrac == 0 ? 0.0 : lastCell ? gfrac / double(spacing - 1) : gfrac / double(spacing);
        const double v = std::floor((double(s1 - s0) * tw + double(s0)) * (1.0 / spacing) + 0.5);
        results[c] = static_cast<uint8_t>(static_cast<int64_t>(std::min(255.0, v)));
        break;
      }
      case FourthAxis::Z3Integer: {
        const int32_t weight = lastCell ? ((gfrac << 16) + 7) / 15 : gfrac << 12;
        const int32_t product = static_cast<int32_t>(s1 - s0) * weight;
        const int32_t v = (static_cast<int32_t>(s0) + 8 + (product >> 16)) >> 4;
        results[c] = static_cast<uint8_t>(v & 0xFF);
        break;
      }
    }
  }
  std::copy(results, results + outputs, output);
}

}  // namespace

// ---- Z7_Radial -----------------------------------------------------------

Z7_Radial::Z7_Radial(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                     LibraryStreams* streams)
    : GridTransformation("Z7_Radial", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (!AcceptShape(inputDimension, 17)) return;
  if (!CopyTables(tables, outputDimension, Nodes(inputDimension), true)) return;
  SetReady(true);
}

bool Z7_Radial::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  RadialTransform(tables_, OutputDimension(), InputDimension(), 17, 4, [](int v) { return AdjustZ7(v, 16); },
                  FourthAxis::Double, input, output);
  return true;
}

void Z7_Radial::Describe() { DescribeGrid("(z7_radial:", gridSize_); }

bool Z7_Radial5b::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Z7_Radial::Transform8(input, output)) return false;
  for (int c = 0; c < OutputDimension(); ++c) output[c] = static_cast<uint8_t>((output[c] + 3) >> 3);
  return true;
}

void Z7_Radial5b::Describe() { DescribeGrid("(z7_radial5b:", gridSize_); }

// ---- Z7_Radial9 / Z7_Radial33 ----------------------------------------------

Z7_Radial9::Z7_Radial9(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                       LibraryStreams* streams)
    : GridTransformation(nullptr, gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (!AcceptShape(inputDimension, 9)) return;
  CopyTables(tables, outputDimension, Nodes(inputDimension), false);
}

bool Z7_Radial9::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  RadialTransform(tables_, OutputDimension(), InputDimension(), 9, 5, [](int v) { return AdjustZ7(v, 32); },
                  FourthAxis::Double, input, output);
  return true;
}

void Z7_Radial9::Describe() { DescribeGrid("(z7_radial:", gridSize_); }

Z7_Radial33::Z7_Radial33(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                         LibraryStreams* streams)
    : GridTransformation("Z7_Radial33", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (!AcceptShape(inputDimension, 33)) return;
  CopyTables(tables, outputDimension, Nodes(inputDimension), false);
}

bool Z7_Radial33::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  RadialTransform(tables_, OutputDimension(), InputDimension(), 33, 3, [](int v) { return AdjustZ7(v, 8); },
                  FourthAxis::Double, input, output);
  return true;
}

void Z7_Radial33::Describe() { DescribeGrid("(z7_radial:", gridSize_); }

// ---- Z3_Radial -------------------------------------------------------------

Z3_Radial::Z3_Radial(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                     LibraryStreams* streams)
    : GridTransformation("Z3_Radial", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (!AcceptShape(inputDimension, 17)) return;
  CopyTables(tables, outputDimension, Nodes(inputDimension), false);
}

bool Z3_Radial::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  RadialTransform(tables_, OutputDimension(), InputDimension(), 17, 4, [](int v) { return AdjustZ7(v, 16); },
                  FourthAxis::Z3Integer, input, output);
  return true;
}

void Z3_Radial::Describe() { DescribeGrid("(z3_radial:", gridSize_); }

// ---- Radial ----------------------------------------------------------------

Radial::Radial(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
               LibraryStreams* streams)
    : GridTransformation("Radial", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (!AcceptShape(inputDimension, 17)) return;
  CopyTables(tables, outputDimension, Nodes(inputDimension), true);
}

bool Radial::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  RadialTransform(tables_, OutputDimension(), InputDimension(), 17, 4, [](int v) { return v == 255 ? 256 : v; },
                  FourthAxis::RadialClamp, input, output);
  return true;
}

void Radial::Describe() { DescribeGrid("(radial:", gridSize_); }

// ---- Radial2 ---------------------------------------------------------------

Radial2::Radial2(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                 LibraryStreams* streams)
    : GridTransformation(nullptr, gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (!AcceptShape(inputDimension, 0)) return;
  struct GridPlanes {
    int grid, planes, rounding;
  };
  static constexpr GridPlanes kGrids[] = {{2, 8, 128}, {9, 5, 16}, {17, 4, 8},  {33, 3, 4},
                                          {65, 2, 2},  {129, 1, 1}, {256, 0, 0}};
  bool found = false;
  for (const GridPlanes& gp : kGrids)
    if (gp.grid == gridSize) {
      planes_ = gp.planes;
      rounding_ = gp.rounding;
      found = true;
    }
  if (!found) {
    Fail("table must be dimension 9, 17, 33, 65, 129 or 256");
    SetConstructionFailed();
    return;
  }
  for (int i = 0; i < 5; ++i) strides_[i] = Nodes(i);
  CopyTables(tables, outputDimension, Nodes(inputDimension), true);
}

bool Radial2::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // Every input value is its own node on the 256-point grid; elsewhere 255
  // moves onto the last node.
  const bool everyValueANode = gridSize_ == 256;
  auto adjust = [everyValueANode](int v) { return (!everyValueANode && v == 255) ? 256 : v; };
  if (InputDimension() == 3) {
    const BitPlanes bp = CellPlanes(adjust(input[0]), adjust(input[1]), adjust(input[2]), planes_, strides_[1]);
    uint8_t results[kMaxColorChannels];
    for (int c = 0; c < OutputDimension(); ++c)
      results[c] = static_cast<uint8_t>((PlaneSum(tables_[c].data(), bp.base, bp) + rounding_) >> planes_);
    std::copy(results, results + OutputDimension(), output);
    return true;
  }
  // Four inputs: the fourth axis blends its two slices as on the 17-point
  // grid, with the spacing of this grid.
  RadialTransform(tables_, OutputDimension(), 4, gridSize_, planes_, adjust, FourthAxis::RadialClamp, input,
                  output);
  return true;
}

void Radial2::Describe() { DescribeGrid("(radial2:", gridSize_); }
