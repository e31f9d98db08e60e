// JPEG artifact reduction on the decoder's component sample planes (Y, Cb,
// Cr at their own sampling sizes), between the inverse DCT and upsampling:
// the 8x8 block grid is laid over each plane at several shifted positions,
// every block is transformed, the coefficients the stream's quantisation
// would have cleared are cleared, luma is gently sharpened, and the
// reconstructions of all positions are averaged.
#pragma once

#include <cstdint>
#include <functional>

#include "render/color/color_transform.h"

constexpr int kMaxArtifactComponents = 3;

enum ArtifactReductionMode : int {
  kArtifactModeNone = -1,
  kArtifactModeIct = 0,       // 8-point integer cosine transform
  kArtifactModeFixedDct = 1,  // JPEG DCT in 16.16 fixed point
  kArtifactModeFloatDct = 2,  // JPEG DCT in single floats
  kArtifactModeAdaptive = 3,  // mode 2 with per-pixel choice among the shifts
};

// One row of the shift pattern: the column offset of every second block
// row, the column step and the row step.
struct ArtifactShiftPattern {
  int offset;
  int columnStep;
  int rowStep;
};

struct ArtifactReductionSettings {
  int mode = 0;
  float sharpeningStrength = 0.5f;
  int enabled = 1;
  int shiftCount = 64;  // 1..64
  int border = 8;
  int componentCount = 0;
  int height[kMaxArtifactComponents] = {};
  int width[kMaxArtifactComponents] = {};
  int paddedHeight[kMaxArtifactComponents] = {};
  int paddedWidth[kMaxArtifactComponents] = {};
  ArtifactShiftPattern patterns[7] = {};
  float sharpen[8][8] = {};  // built by BuildSharpenMatrix
  // Receives the diagnostic line of the walk; may be null.
  LibraryStreams* streams = nullptr;
};

// Row pointers of one padded plane per component (padded height rows of
// padded width bytes), or the decoder's views into their interiors.
struct SamplePlanes {
  uint8_t** rows[kMaxArtifactComponents] = {};
};

void InitArtifactReduction(ArtifactReductionSettings& settings);
// Records the plane sizes (the components' sizes in blocks times 8) and the
// padded sizes. False (nothing recorded) for a count outside 1..3 or a size
// that is not positive.
bool SetArtifactReductionGeometry(ArtifactReductionSettings& settings, const int* heights, const int* widths,
                                  int componentCount);
// The pattern row for a shift count: row floor(log2(n)), row 0 below 2.
int ShiftPatternIndex(int shiftCount);
// The number of block positions per 8x8 period the pattern for n walks
// (1, 2, 4, ... 64): what the accumulated blocks are divided by.
int ShiftPositionsWalked(int shiftCount);

// Calls `block` with the padded start (row, column) of every 8x8 block the
// walk of `component` visits. `rowToggle` carries the alternation of the
// row offset from one component to the next (false before the first).
void ForEachArtifactBlock(const ArtifactReductionSettings& settings, int component, bool& rowToggle,
                          const std::function<void(int row, int column)>& block);

// All planes or none: false leaves `planes` empty.
bool AllocateSamplePlanes(const ArtifactReductionSettings& settings, SamplePlanes& planes);
void FreeSamplePlanes(const ArtifactReductionSettings& settings, SamplePlanes& planes);
// views.rows[c][r] = planes.rows[c][r + border] + border for the component's
// height rows; all or none.
bool MakeDecoderRowViews(const ArtifactReductionSettings& settings, const SamplePlanes& planes,
                         SamplePlanes& views);
void FreeDecoderRowViews(const ArtifactReductionSettings& settings, SamplePlanes& views);
// Releases one buffer of the allocation routines; null is ignored.
void FreeTrackedBuffer(void* buffer);

// Fills each plane's border by edge replication.
void ReplicateBorders(const ArtifactReductionSettings& settings, SamplePlanes& planes);
// S[r][c] = (r + c) * strength / 14 + 1.
void BuildSharpenMatrix(ArtifactReductionSettings& settings, float strength);

// Quantisation steps per component: 64 entries in natural (row-major) order.
struct ArtifactQuantTables {
  uint16_t steps[kMaxArtifactComponents][64] = {};
};

// Each runs its mode over every component and writes the result over the
// whole padded sample plane. False when its work planes cannot be had (the
// samples are then left as decoded).
bool ReduceArtifactsIct(ArtifactReductionSettings& settings, SamplePlanes& planes, const ArtifactQuantTables& q);
bool ReduceArtifactsFixedDct(ArtifactReductionSettings& settings, SamplePlanes& planes,
                             const ArtifactQuantTables& q);
bool ReduceArtifactsFloatDct(ArtifactReductionSettings& settings, SamplePlanes& planes,
                             const ArtifactQuantTables& q);
bool ReduceArtifactsAdaptive(ArtifactReductionSettings& settings, SamplePlanes& planes,
                             const ArtifactQuantTables& q);
// Builds the sharpening matrix and runs the settings' mode when enabled.
// False when nothing ran (disabled, mode -1 or unknown, or no work planes).
bool ReduceArtifacts(ArtifactReductionSettings& settings, SamplePlanes& planes, const ArtifactQuantTables& q);

// The maximum and minimum over the odd k x k window of a float plane
// centred on (y, x) (window clipped to the plane). False, with nothing
// written, for an even size.
bool WindowExtremes(const float* plane, int width, int height, int y, int x, int windowSize, float& maximum,
                    float& minimum, LibraryStreams* streams = nullptr);
