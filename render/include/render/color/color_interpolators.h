// The kinds of the colour transformation library: the bit-plane (radial)
// interpolators, the tetrahedral and trilinear ones, the fusion tables, the
// total-ink limiter and the one-dimensional curves. Each constructor copies
// what it needs from the channel tables it is handed; a constructor that
// refuses its arguments reports through Fail and leaves the object
// unconstructed (Constructed() false), and such an object converts nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "render/color/color_transform.h"

// Shared state of the grid kinds: the owned channel tables and grid size.
class GridTransformation : public ColorTransformation {
 public:
  int GridSize() const { return gridSize_; }

 protected:
  GridTransformation(const char* name, int gridSize, int inputDimension, int outputDimension,
                     LibraryStreams* streams);
  // Copies `count` entries of the first `channels` tables (the low byte of
  // each when lowByte). False after Fail("unable to allocate memory").
  bool CopyTables(const int32_t* const* tables, int channels, size_t count, bool lowByte);
  // Nodes of a table of this grid for `axes` axes.
  size_t Nodes(int axes) const;
  // Fails the construction with the library's message unless the inputs are
  // 3 or 4 and, when expectedGrid is not 0, the grid has that many points.
  bool AcceptShape(int inputDimension, int expectedGrid);

  std::vector<int32_t> tables_[kMaxColorChannels];
  int gridSize_;
};

// ---- Bit-plane (radial) kinds -------------------------------------------

// 17-point tables of 3 or 4 inputs; raises the ready flag once built.
class Z7_Radial : public GridTransformation {
 public:
  Z7_Radial(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
            LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// Z7_Radial with outputs reduced to 0..32.
class Z7_Radial5b : public Z7_Radial {
 public:
  using Z7_Radial::Z7_Radial;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Radial9 : public GridTransformation {
 public:
  Z7_Radial9(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
             LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Radial33 : public GridTransformation {
 public:
  Z7_Radial33(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
              LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// 17 points; the fourth axis is blended in integer arithmetic.
class Z3_Radial : public GridTransformation {
 public:
  Z3_Radial(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
            LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// 17 points, byte tables; only 255 is moved onto the last node.
class Radial : public GridTransformation {
 public:
  Radial(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
         LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// Byte tables on grids of 2, 9, 17, 33, 65, 129 or 256 points.
class Radial2 : public GridTransformation {
 public:
  Radial2(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
          LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;

 private:
  int planes_ = 0;
  int rounding_ = 0;
  size_t strides_[5] = {};
};

// ---- Tetrahedral and trilinear kinds ------------------------------------

// Input dimension code of one input triple per output channel.
constexpr int kInput3D4X = 12;

// 17 points, 3 or 4 inputs or 3D4X; ready when every entry is 0..255.
class Z7_Tetrahedral : public GridTransformation {
 public:
  Z7_Tetrahedral(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                 LibraryStreams* streams = nullptr);
  bool TransformFloat(const double* input, double* output) override;
  bool Transform16(const uint16_t* input, uint16_t* output) override;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Tetrahedral5b : public GridTransformation {
 public:
  Z7_Tetrahedral5b(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                   LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Tetrahedral9 : public GridTransformation {
 public:
  Z7_Tetrahedral9(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                  LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Tetrahedral33 : public GridTransformation {
 public:
  Z7_Tetrahedral33(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                   LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Trilinear : public GridTransformation {
 public:
  Z7_Trilinear(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
               LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Z7_Trilinear5b : public Z7_Trilinear {
 public:
  using Z7_Trilinear::Z7_Trilinear;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// 17 points, byte tables, 1..4 outputs; refuses entries outside 0..255.
class KEY_Tetrahedral : public GridTransformation {
 public:
  KEY_Tetrahedral(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                  LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// 17 points, 3 inputs (4 -> 4 with the pass-through flag 4); refuses
// entries outside 0..255.
class Nexil : public GridTransformation {
 public:
  Nexil(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension, int passThrough = 0,
        LibraryStreams* streams = nullptr);
  bool TransformFloat(const double* input, double* output) override;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;

 private:
  bool passThrough_ = false;
};

// 9 points, 4 inputs; refuses entries outside 0..255.
class Nexil9 : public GridTransformation {
 public:
  Nexil9(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
         LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

// ---- Fusion tables, ink limit and curves --------------------------------

enum FusionAdjustment : int { kFusionNone = 0, kFusionLastCube = 1, kFusionHighestVertex = 2, kFusionAdd = 3 };

// Per-channel curves of `curveLength` entries, N inputs to N outputs.
class Fusion1D : public GridTransformation {
 public:
  Fusion1D(const int32_t* const* tables, int curveLength, int inputDimension, int outputDimension,
           const char* options = nullptr, LibraryStreams* streams = nullptr);
  bool Transform16(const uint16_t* input, uint16_t* output) override;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;

 private:
  bool interpolate_ = false;
  int adjustment_ = kFusionNone;
  bool compact_ = false;
};

class Fusion3D : public GridTransformation {
 public:
  Fusion3D(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension, int passThrough = 0,
           const char* options = nullptr, LibraryStreams* streams = nullptr);
  bool Transform16(const uint16_t* input, uint16_t* output) override;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;

 private:
  bool passThrough_ = false;
  int adjustment_ = kFusionLastCube;
  bool compact_ = false;
  int interpolated_ = 0;  // channels taken from the tables
};

class Fusion4D : public GridTransformation {
 public:
  Fusion4D(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
           const char* options = nullptr, LibraryStreams* streams = nullptr);
  bool Transform16(const uint16_t* input, uint16_t* output) override;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;

 private:
  int adjustment_ = kFusionLastCube;
  bool compact_ = false;
};

// Total-ink limiter on (c, m, y, k): scale factors by total ink, 1021
// entries of the first channel table (`tableLength` is what it holds).
class TolvaInkLimit : public GridTransformation {
 public:
  TolvaInkLimit(const int32_t* const* tables, int tableLength, LibraryStreams* streams = nullptr);
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};

class Linear_1D : public GridTransformation {
 public:
  Linear_1D(const int32_t* const* tables, int curveLength, int inputDimension, int outputDimension,
            LibraryStreams* streams = nullptr);
  bool Transform16(const uint16_t* input, uint16_t* output) override;
  bool Transform8(const uint8_t* input, uint8_t* output) override;
  void Describe() override;
};
