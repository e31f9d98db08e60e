// Shift-averaged transform thresholding of the decoder's sample planes.
#include "render/image/artifact_reduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr ArtifactShiftPattern kShiftPatterns[7] = {
    {0, 8, 8}, {4, 8, 4}, {0, 4, 4}, {2, 4, 2}, {0, 2, 2}, {1, 2, 1}, {0, 1, 1},
};

// Cosine scale factors of the 8-point DCT: cos(k pi / 16) / 2, and
// 1 / (2 sqrt 2) for k = 0.
constexpr float kScale[8] = {0.35355338f, 0.49039271f, 0.46193978f, 0.41573492f,
                             0.35355338f, 0.27778515f, 0.19134171f, 0.09754517f};

// The integer cosine transform: rows are frequencies, columns positions.
constexpr int kIct[8][8] = {
    {1, 1, 1, 1, 1, 1, 1, 1},     {2, 1, 1, 0, 0, -1, -1, -2},  {2, 1, -1, -2, -2, -1, 1, 2},
    {1, 0, -2, -1, 1, 2, 0, -1},  {1, -1, -1, 1, 1, -1, -1, 1}, {1, -2, 0, 1, -1, 0, 2, -1},
    {1, -2, 2, -1, -1, 2, -2, 1}, {0, -1, 1, -2, 2, -1, 1, 0},
};
constexpr int kIctNorm[8] = {8, 12, 20, 12, 8, 12, 20, 12};

void WriteDiagnostic(const ArtifactReductionSettings& s) {
  if (!s.streams) return;
  const ArtifactShiftPattern p = s.patterns[ShiftPatternIndex(s.shiftCount)];
  s.streams->WriteOutput("DEBUG: rowtoggle = 0, rowoffset = " + std::to_string(p.offset) +
                         ", rowincr = " + std::to_string(p.rowStep) + ", colincr = " + std::to_string(p.columnStep) +
                         "\n");
}

// A padded plane of values for one component.
template <typename T>
struct Plane {
  int height = 0, width = 0;
  std::vector<T> values;
  T* Row(int r) { return values.data() + static_cast<size_t>(r) * width; }
};

// The work and accumulator planes of a run, all or none.
template <typename Work, typename Sum>
bool AllocateWork(const ArtifactReductionSettings& s, std::vector<Plane<Work>>& work, std::vector<Plane<Sum>>& sum) {
  try {
    work.resize(s.componentCount);
    sum.resize(s.componentCount);
    for (int c = 0; c < s.componentCount; ++c) {
      const size_t n = static_cast<size_t>(s.paddedHeight[c]) * s.paddedWidth[c];
      work[c].height = sum[c].height = s.paddedHeight[c];
      work[c].width = sum[c].width = s.paddedWidth[c];
      work[c].values.assign(n, Work{});
      sum[c].values.assign(n, Sum{});
    }
    return true;
  } catch (const std::bad_alloc&) {
    work.clear();
    sum.clear();
    return false;
  }
}

// ---- Mode 0: integer cosine transform ----------------------------------------

void IctBlock(const int32_t (&x)[8][8], const int32_t (&threshold)[8][8], const int64_t (&multiplier)[8][8],
              int64_t (&out)[8][8]) {
  int64_t tmp[8][8], p[8][8];
  for (int u = 0; u < 8; ++u)
    for (int j = 0; j < 8; ++j) {
      int64_t acc = 0;
      for (int i = 0; i < 8; ++i) acc += kIct[u][i] * int64_t{x[i][j]};
      tmp[u][j] = acc;
    }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      int64_t acc = 0;
      for (int j = 0; j < 8; ++j) acc += tmp[u][j] * kIct[v][j];
      const int64_t t = threshold[u][v];
      p[u][v] = (-t < 8 * acc && 8 * acc < t) ? 0 : acc * multiplier[u][v];
    }
  for (int i = 0; i < 8; ++i)
    for (int v = 0; v < 8; ++v) {
      int64_t acc = 0;
      for (int u = 0; u < 8; ++u) acc += kIct[u][i] * p[u][v];
      tmp[i][v] = acc;
    }
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      int64_t acc = 0;
      for (int v = 0; v < 8; ++v) acc += tmp[i][v] * kIct[v][j];
      out[i][j] = acc;
    }
}

// ---- Mode 1: fixed-point DCT -------------------------------------------------

inline int64_t FixMul(int64_t x, int64_t c) { return ((x + 2048) >> 12) * c; }

// Forward 8-point DCT (scaled), in place on d[0], d[stride], ...
void FixedForward(int64_t* d, int stride) {
  int64_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = d[i * stride];
  const int64_t tmp0 = v[0] + v[7], tmp7 = v[0] - v[7], tmp1 = v[1] + v[6], tmp6 = v[1] - v[6];
  const int64_t tmp2 = v[2] + v[5], tmp5 = v[2] - v[5], tmp3 = v[3] + v[4], tmp4 = v[3] - v[4];
  int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * stride] = tmp10 - tmp11;
  const int64_t z1 = FixMul(tmp12 + tmp13, 2896);
  d[2 * stride] = tmp13 + z1;
  d[6 * stride] = tmp13 - z1;
  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  const int64_t z5 = FixMul(tmp10 - tmp12, 1567);
  const int64_t z2 = FixMul(tmp10, 2217) + z5;
  const int64_t z4 = FixMul(tmp12, 5352) + z5;
  const int64_t z3 = FixMul(tmp11, 2896);
  const int64_t z11 = tmp7 + z3, z13 = tmp7 - z3;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
  d[1 * stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
}

void FixedInverse(int64_t* d, int stride) {
  int64_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = d[i * stride];
  int64_t tmp10 = v[0] + v[4], tmp11 = v[0] - v[4];
  int64_t tmp13 = v[2] + v[6];
  int64_t tmp12 = FixMul(v[2] - v[6], 5793) - tmp13;
  const int64_t e0 = tmp10 + tmp13, e3 = tmp10 - tmp13, e1 = tmp11 + tmp12, e2 = tmp11 - tmp12;
  const int64_t z13 = v[5] + v[3], z10 = v[5] - v[3], z11 = v[1] + v[7], z12 = v[1] - v[7];
  const int64_t o7 = z11 + z13;
  const int64_t o11 = FixMul(z11 - z13, 5793);
  const int64_t z5 = FixMul(z10 + z12, 3135);
  tmp10 = -z5 - FixMul(z10, 4433);
  tmp12 = -z5 + FixMul(z12, 10703);
  const int64_t o6 = tmp12 - o7;
  const int64_t o5 = o11 - o6;
  const int64_t o4 = tmp10 + o5;
  d[0] = e0 + o7;
  d[7 * stride] = e0 - o7;
  d[1 * stride] = e1 + o6;
  d[6 * stride] = e1 - o6;
  d[2 * stride] = e2 + o5;
  d[5 * stride] = e2 - o5;
  d[4 * stride] = e3 + o4;
  d[3 * stride] = e3 - o4;
}

// ---- Modes 2 and 3: float DCT --------------------------------------------------

void FloatForward(float* d, int stride) {
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = d[i * stride];
  const float tmp0 = v[0] + v[7], tmp7 = v[0] - v[7], tmp1 = v[1] + v[6], tmp6 = v[1] - v[6];
  const float tmp2 = v[2] + v[5], tmp5 = v[2] - v[5], tmp3 = v[3] + v[4], tmp4 = v[3] - v[4];
  float tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * stride] = tmp10 - tmp11;
  const float z1 = (tmp12 + tmp13) * 0.707106781f;
  d[2 * stride] = tmp13 + z1;
  d[6 * stride] = tmp13 - z1;
  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  const float z5 = (tmp10 - tmp12) * 0.382683433f;
  const float z2 = 0.541196100f * tmp10 + z5;
  const float z4 = 1.306562965f * tmp12 + z5;
  const float z3 = tmp11 * 0.707106781f;
  const float z11 = tmp7 + z3, z13 = tmp7 - z3;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
  d[1 * stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
}

void FloatInverse(float* d, int stride) {
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = d[i * stride];
  float tmp10 = v[0] + v[4], tmp11 = v[0] - v[4];
  const float tmp13 = v[2] + v[6];
  float tmp12 = (v[2] - v[6]) * 1.414213562f - tmp13;
  const float e0 = tmp10 + tmp13, e3 = tmp10 - tmp13, e1 = tmp11 + tmp12, e2 = tmp11 - tmp12;
  const float z13 = v[5] + v[3], z10 = v[5] - v[3], z11 = v[1] + v[7], z12 = v[1] - v[7];
  const float o7 = z11 + z13;
  const float o11 = (z11 - z13) * 1.414213562f;
  const float z5 = (z10 + z12) * 0.765366865f;
  tmp10 = -z5 - z10 * 1.082392200f;
  tmp12 = -z5 + z12 * 2.613125930f;
  const float o6 = tmp12 - o7;
  const float o5 = o11 - o6;
  const float o4 = tmp10 + o5;
  d[0] = e0 + o7;
  d[7 * stride] = e0 - o7;
  d[1 * stride] = e1 + o6;
  d[6 * stride] = e1 - o6;
  d[2 * stride] = e2 + o5;
  d[5 * stride] = e2 - o5;
  d[4 * stride] = e3 + o4;
  d[3 * stride] = e3 - o4;
}

uint8_t ClampSample(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// 16.16 reconstruction sums back to samples over the whole padded plane.
void FixedToSamples(const ArtifactReductionSettings& s, std::vector<Plane<int64_t>>& sum, SamplePlanes& planes) {
  const int64_t divisor = ShiftPositionsWalked(s.shiftCount);
  for (int c = 0; c < s.componentCount; ++c)
    for (int r = 0; r < s.paddedHeight[c]; ++r) {
      int64_t* b = sum[c].Row(r);
      uint8_t* out = planes.rows[c][r];
      for (int x = 0; x < s.paddedWidth[c]; ++x) {
        const int64_t v = b[x] / divisor;
        out[x] = ClampSample(((v + 32768) >> 16) + 128);
      }
    }
}

// Float reconstruction averages back to samples, rounding half away from 0.
void FloatToSamples(const ArtifactReductionSettings& s, std::vector<Plane<float>>& sum, SamplePlanes& planes,
                    bool alreadyAveraged) {
  const float divisor = static_cast<float>(ShiftPositionsWalked(s.shiftCount));
  for (int c = 0; c < s.componentCount; ++c)
    for (int r = 0; r < s.paddedHeight[c]; ++r) {
      float* b = sum[c].Row(r);
      uint8_t* out = planes.rows[c][r];
      for (int x = 0; x < s.paddedWidth[c]; ++x) {
        const float v = alreadyAveraged ? b[x] : b[x] / divisor;
        const float rounded = v >= 0 ? v + 0.5f : v - 0.5f;
        out[x] = ClampSample(static_cast<int64_t>(rounded) + 128);
      }
    }
}

// The float DCT scale tables F[u] F[v] and C[u] C[v].
struct FloatScales {
  float forward[8][8];
  float inverse[8][8];
  FloatScales() {
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v) {
        const float fu = 1.0f / (8.0f * kScale[u]), fv = 1.0f / (8.0f * kScale[v]);
        forward[u][v] = fu * fv;
        inverse[u][v] = kScale[u] * kScale[v];
      }
  }
};

const FloatScales& Scales() {
  static const FloatScales scales;
  return scales;
}

// One float block: forward, threshold, sharpen (component 0), inverse.
void FloatBlock(float (&b)[8][8], const float (&reciprocal)[64], const float (&sharpen)[8][8], bool luma) {
  const FloatScales& k = Scales();
  for (int j = 0; j < 8; ++j) FloatForward(&b[0][j], 8);
  for (int i = 0; i < 8; ++i) FloatForward(&b[i][0], 1);
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      float c = b[u][v] * k.forward[u][v];
      const float q = c * reciprocal[u * 8 + v];
      if (-0.5f < q && q < 0.5f)
        c = 0;
      else if (luma)
        c *= sharpen[u][v];
      b[u][v] = c * k.inverse[u][v];
    }
  for (int i = 0; i < 8; ++i) FloatInverse(&b[i][0], 1);
  for (int j = 0; j < 8; ++j) FloatInverse(&b[0][j], 8);
}

// The float walk shared by modes 2 and 3; `store` sees each block's
// reconstruction with its padded start.
template <typename Store>
bool FloatWalk(ArtifactReductionSettings& s, SamplePlanes& planes, const ArtifactQuantTables& q,
               std::vector<Plane<float>>& sum, Store store) {
  std::vector<Plane<float>> work;
  if (!AllocateWork(s, work, sum)) return false;
  for (int c = 0; c < s.componentCount; ++c)
    for (int r = 0; r < s.paddedHeight[c]; ++r)
      for (int x = 0; x < s.paddedWidth[c]; ++x) work[c].Row(r)[x] = static_cast<float>(planes.rows[c][r][x]) - 128.0f;
  bool toggle = false;
  for (int c = 0; c < s.componentCount; ++c) {
    float reciprocal[64];
    for (int k = 0; k < 64; ++k) reciprocal[k] = q.steps[c][k] ? 1.0f / static_cast<float>(q.steps[c][k]) : 0.0f;
    ForEachArtifactBlock(s, c, toggle, [&](int row, int column) {
      float b[8][8];
      for (int i = 0; i < 8; ++i) std::memcpy(b[i], work[c].Row(row + i) + column, sizeof(b[i]));
      FloatBlock(b, reciprocal, s.sharpen, c == 0);
      for (int i = 0; i < 8; ++i) {
        float* acc = sum[c].Row(row + i) + column;
        for (int j = 0; j < 8; ++j) acc[j] += b[i][j];
      }
      store(c, row, column, b);
    });
  }
  return true;
}

}  // namespace

// ---- Settings, geometry and planes -----------------------------------------------

void InitArtifactReduction(ArtifactReductionSettings& settings) {
  LibraryStreams* streams = settings.streams;
  settings = ArtifactReductionSettings();
  settings.streams = streams;
  std::copy(std::begin(kShiftPatterns), std::end(kShiftPatterns), settings.patterns);
}

bool SetArtifactReductionGeometry(ArtifactReductionSettings& settings, const int* heights, const int* widths,
                                  int componentCount) {
  if (componentCount < 1 || componentCount > kMaxArtifactComponents || !heights || !widths) return false;
  for (int c = 0; c < componentCount; ++c)
    if (heights[c] <= 0 || widths[c] <= 0) return false;
  settings.componentCount = componentCount;
  for (int c = 0; c < componentCount; ++c) {
    settings.height[c] = heights[c];
    settings.width[c] = widths[c];
    settings.paddedHeight[c] = heights[c] + 2 * settings.border;
    settings.paddedWidth[c] = widths[c] + 2 * settings.border;
  }
  return true;
}

int ShiftPatternIndex(int shiftCount) {
  int s = 0;
  while (s < 6 && (2 << s) <= shiftCount) ++s;
  return s;
}

int ShiftPositionsWalked(int shiftCount) { return 1 << ShiftPatternIndex(shiftCount); }

void ForEachArtifactBlock(const ArtifactReductionSettings& settings, int component, bool& rowToggle,
                          const std::function<void(int row, int column)>& block) {
  const ArtifactShiftPattern p = settings.patterns[ShiftPatternIndex(settings.shiftCount)];
  if (p.rowStep <= 0 || p.columnStep <= 0) return;
  const int ph = settings.paddedHeight[component], pw = settings.paddedWidth[component];
  for (int row = 0; row < ph - 8; row += p.rowStep) {
    const int offset = rowToggle ? p.offset : 0;
    rowToggle = !rowToggle;
    for (int start = 0; start < pw - 8; start += p.columnStep) {
      const int column = start + offset;
      if (column + 8 > pw) continue;
      block(row, column);
    }
  }
}

bool AllocateSamplePlanes(const ArtifactReductionSettings& settings, SamplePlanes& planes) {
  planes = SamplePlanes();
  for (int c = 0; c < settings.componentCount; ++c) {
    const int ph = settings.paddedHeight[c], pw = settings.paddedWidth[c];
    uint8_t** rows = new (std::nothrow) uint8_t*[ph];
    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(ph) * pw]();
    if (!rows || !block) {
      delete[] rows;
      delete[] block;
      FreeSamplePlanes(settings, planes);
      return false;
    }
    for (int r = 0; r < ph; ++r) rows[r] = block + static_cast<size_t>(r) * pw;
    planes.rows[c] = rows;
  }
  return true;
}

void FreeSamplePlanes(const ArtifactReductionSettings&, SamplePlanes& planes) {
  for (auto& rows : planes.rows) {
    if (rows) delete[] rows[0];
    delete[] rows;
    rows = nullptr;
  }
}

bool MakeDecoderRowViews(const ArtifactReductionSettings& settings, const SamplePlanes& planes, SamplePlanes& views) {
  views = SamplePlanes();
  for (int c = 0; c < settings.componentCount; ++c) {
    if (!planes.rows[c]) {
      FreeDecoderRowViews(settings, views);
      return false;
    }
    uint8_t** rows = new (std::nothrow) uint8_t*[settings.height[c]];
    if (!rows) {
      FreeDecoderRowViews(settings, views);
      return false;
    }
    for (int r = 0; r < settings.height[c]; ++r) rows[r] = planes.rows[c][r + settings.border] + settings.border;
    views.rows[c] = rows;
  }
  return true;
}

void FreeDecoderRowViews(const ArtifactReductionSettings&, SamplePlanes& views) {
  for (auto& rows : views.rows) {
    delete[] rows;
    rows = nullptr;
  }
}

void FreeTrackedBuffer(void* buffer) { delete[] static_cast<uint8_t*>(buffer); }

void ReplicateBorders(const ArtifactReductionSettings& settings, SamplePlanes& planes) {
  const int border = settings.border;
  for (int c = 0; c < settings.componentCount; ++c) {
    uint8_t** rows = planes.rows[c];
    if (!rows) continue;
    const int h = settings.height[c], w = settings.width[c], pw = settings.paddedWidth[c];
    for (int r = border; r < border + h; ++r) {
      std::memset(rows[r], rows[r][border], border);
      std::memset(rows[r] + border + w, rows[r][border + w - 1], pw - border - w);
    }
    for (int r = 0; r < border; ++r) std::memcpy(rows[r], rows[border], pw);
    for (int r = border + h; r < settings.paddedHeight[c]; ++r) std::memcpy(rows[r], rows[border + h - 1], pw);
  }
}

void BuildSharpenMatrix(ArtifactReductionSettings& settings, float strength) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) settings.sharpen[r][c] = static_cast<float>(r + c) * strength / 14.0f + 1.0f;
}

// ---- The modes ---------------------------------------------------------------------

bool ReduceArtifactsIct(ArtifactReductionSettings& s, SamplePlanes& planes, const ArtifactQuantTables& q) {
  std::vector<Plane<int32_t>> work;
  std::vector<Plane<int64_t>> sum;
  if (!AllocateWork(s, work, sum)) return false;
  for (int c = 0; c < s.componentCount; ++c)
    for (int r = 0; r < s.paddedHeight[c]; ++r)
      for (int x = 0; x < s.paddedWidth[c]; ++x) work[c].Row(r)[x] = int32_t{planes.rows[c][r][x]} - 128;
  WriteDiagnostic(s);
  bool toggle = false;
  for (int c = 0; c < s.componentCount; ++c) {
    int32_t threshold[8][8];
    int64_t multiplier[8][8];
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v) {
        threshold[u][v] = static_cast<int32_t>(static_cast<float>(q.steps[c][u * 8 + v]) * 49.0f);
        const float base = 65536.0f / static_cast<float>(kIctNorm[u] * kIctNorm[v]);
        multiplier[u][v] = static_cast<int64_t>((c == 0 ? base * s.sharpen[u][v] : base) + 0.5f);
      }
    ForEachArtifactBlock(s, c, toggle, [&](int row, int column) {
      int32_t x[8][8];
      for (int i = 0; i < 8; ++i) std::memcpy(x[i], work[c].Row(row + i) + column, sizeof(x[i]));
      int64_t out[8][8];
      IctBlock(x, threshold, multiplier, out);
      for (int i = 0; i < 8; ++i) {
        int64_t* acc = sum[c].Row(row + i) + column;
        for (int j = 0; j < 8; ++j) acc[j] += out[i][j];
      }
    });
  }
  FixedToSamples(s, sum, planes);
  return true;
}

bool ReduceArtifactsFixedDct(ArtifactReductionSettings& s, SamplePlanes& planes, const ArtifactQuantTables& q) {
  std::vector<Plane<int32_t>> work;
  std::vector<Plane<int64_t>> sum;
  if (!AllocateWork(s, work, sum)) return false;
  for (int c = 0; c < s.componentCount; ++c)
    for (int r = 0; r < s.paddedHeight[c]; ++r)
      for (int x = 0; x < s.paddedWidth[c]; ++x) work[c].Row(r)[x] = (int32_t{planes.rows[c][r][x]} - 128) * 65536;
  WriteDiagnostic(s);
  bool toggle = false;
  for (int c = 0; c < s.componentCount; ++c) {
    // Rebuilt for every run and held by it alone, so runs on several
    // threads never share them.
    int64_t threshold[8][8], forward[8][8], reconstruct[8][8];
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v) {
        const float fu = 1.0f / (8.0f * kScale[u]), fv = 1.0f / (8.0f * kScale[v]);
        threshold[u][v] = static_cast<int64_t>(static_cast<float>(q.steps[c][u * 8 + v]) * 32768.0f + 0.5f);
        forward[u][v] = static_cast<int64_t>(fu * 65536.0f * fv + 0.5f);
        const float r = kScale[u] * 65536.0f * kScale[v];
        reconstruct[u][v] = static_cast<int64_t>((c == 0 ? s.sharpen[u][v] * r : r) + 0.5f);
      }
    ForEachArtifactBlock(s, c, toggle, [&](int row, int column) {
      int64_t b[8][8];
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) b[i][j] = work[c].Row(row + i)[column + j];
      for (int j = 0; j < 8; ++j) FixedForward(&b[0][j], 8);
      for (int i = 0; i < 8; ++i) FixedForward(&b[i][0], 1);
      for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
          const int64_t coefficient = ((b[u][v] + 32768) >> 16) * forward[u][v];
          const int64_t t = threshold[u][v];
          b[u][v] = (-t < coefficient && coefficient < t) ? 0 : ((coefficient + 32768) >> 16) * reconstruct[u][v];
        }
      for (int i = 0; i < 8; ++i) {
        bool acZero = true;
        for (int j = 1; j < 8; ++j) acZero = acZero && b[i][j] == 0;
        if (acZero)
          std::fill(b[i] + 1, b[i] + 8, b[i][0]);
        else
          FixedInverse(&b[i][0], 1);
      }
      for (int j = 0; j < 8; ++j) FixedInverse(&b[0][j], 8);
      for (int i = 0; i < 8; ++i) {
        int64_t* acc = sum[c].Row(row + i) + column;
        for (int j = 0; j < 8; ++j) acc[j] += b[i][j];
      }
    });
  }
  FixedToSamples(s, sum, planes);
  return true;
}

bool ReduceArtifactsFloatDct(ArtifactReductionSettings& s, SamplePlanes& planes, const ArtifactQuantTables& q) {
  std::vector<Plane<float>> sum;
  if (!FloatWalk(s, planes, q, sum, [](int, int, int, const float (&)[8][8]) {})) return false;
  FloatToSamples(s, sum, planes, false);
  return true;
}

namespace {

// The logistic weight of the difference between the wide and the narrow
// window range, to six decimals.
float LogisticWeight(int e) {
  const double v = 1.0 / (1.0 + std::exp(10.0 - 30.0 * e / 256.0));
  return static_cast<float>(std::floor(v * 1e6 + 0.5) / 1e6);
}

float Deviation3x3(const Plane<float>& p, int y, int x) {
  float values[9];
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) values[n++] = p.values[static_cast<size_t>(y + dy) * p.width + x + dx];
  float mean = 0;
  for (float v : values) mean += v;
  mean /= 9.0f;
  float squares = 0;
  for (float v : values) squares += (v - mean) * (v - mean);
  return static_cast<float>(std::sqrt(static_cast<double>(squares / 9.0f)));
}

}  // namespace

bool ReduceArtifactsAdaptive(ArtifactReductionSettings& s, SamplePlanes& planes, const ArtifactQuantTables& q) {
  const ArtifactShiftPattern pattern = s.patterns[ShiftPatternIndex(s.shiftCount)];
  const int positions = ShiftPositionsWalked(s.shiftCount);
  // Shift planes: one per position and component, height x width.
  std::vector<std::vector<Plane<float>>> shifts;
  try {
    shifts.resize(s.componentCount);
    for (int c = 0; c < s.componentCount; ++c) {
      shifts[c].resize(positions);
      for (auto& p : shifts[c]) {
        p.height = s.height[c];
        p.width = s.width[c];
        p.values.assign(static_cast<size_t>(p.height) * p.width, 0.0f);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int border = s.border;
  std::vector<Plane<float>> sum;
  const bool walked = FloatWalk(s, planes, q, sum, [&](int c, int row, int column, const float (&b)[8][8]) {
    const int y0 = row - border, x0 = column - border;
    if (y0 < 0 || x0 < 0 || y0 > s.height[c] - 8 || x0 > s.width[c] - 8) return;
    const int index = ((y0 % 8) / pattern.rowStep) * (8 / pattern.columnStep) + (x0 % 8) / pattern.columnStep;
    Plane<float>& target = shifts[c][index];
    for (int i = 0; i < 8; ++i) std::memcpy(target.Row(y0 + i) + x0, b[i], sizeof(b[i]));
  });
  if (!walked) return false;
  const float divisor = static_cast<float>(positions);
  for (auto& plane : sum)
    for (float& v : plane.values) v /= divisor;
  for (int c = 0; c < s.componentCount; ++c) {
    const int h = s.height[c], w = s.width[c];
    Plane<float> p;
    try {
      p.height = h;
      p.width = w;
      p.values.resize(static_cast<size_t>(h) * w);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int y = 0; y < h; ++y) std::memcpy(p.Row(y), sum[c].Row(y + border) + border, sizeof(float) * w);
    for (int y = 8; y <= h - 9; ++y)
      for (int x = 8; x <= w - 9; ++x) {
        float sigma[64];
        float lowest = 0, highest = 0;
        for (int k = 0; k < positions; ++k) {
          sigma[k] = Deviation3x3(shifts[c][k], y, x);
          if (k == 0) lowest = sigma[k];
          lowest = std::min(lowest, sigma[k]);
          highest = std::max(highest, sigma[k]);
        }
        float max3, min3, max15, min15;
        WindowExtremes(p.values.data(), w, h, y, x, 3, max3, min3);
        WindowExtremes(p.values.data(), w, h, y, x, 15, max15, min15);
        const int e = std::min(255, static_cast<int>((max15 - min15) - (max3 - min3)));
        const float weight = LogisticWeight(std::max(0, e));
        const float limit = (highest - lowest) * 0.3f + lowest;
        float total = 0;
        int count = 0;
        for (int k = 0; k < positions; ++k)
          if (sigma[k] <= limit) {
            total += shifts[c][k].values[static_cast<size_t>(y) * w + x];
            ++count;
          }
        float& pixel = p.values[static_cast<size_t>(y) * w + x];
        if (count > 0) pixel = total / static_cast<float>(count) * weight + (1.0f - weight) * pixel;
      }
    for (int y = 0; y < h; ++y) std::memcpy(sum[c].Row(y + border) + border, p.Row(y), sizeof(float) * w);
  }
  FloatToSamples(s, sum, planes, true);
  return true;
}

bool ReduceArtifacts(ArtifactReductionSettings& settings, SamplePlanes& planes, const ArtifactQuantTables& q) {
  if (!settings.enabled || settings.componentCount < 1) return false;
  for (int c = 0; c < settings.componentCount; ++c)
    if (!planes.rows[c]) return false;
  BuildSharpenMatrix(settings, settings.sharpeningStrength);
  switch (settings.mode) {
    case kArtifactModeIct:
      return ReduceArtifactsIct(settings, planes, q);
    case kArtifactModeFixedDct:
      return ReduceArtifactsFixedDct(settings, planes, q);
    case kArtifactModeFloatDct:
      return ReduceArtifactsFloatDct(settings, planes, q);
    case kArtifactModeAdaptive:
      return ReduceArtifactsAdaptive(settings, planes, q);
    default:
      return false;
  }
}

bool WindowExtremes(const float* plane, int width, int height, int y, int x, int windowSize, float& maximum,
                    float& minimum, LibraryStreams* streams) {
  if (windowSize % 2 == 0 || windowSize < 1) {
    // An even window has no centre: refused rather than ending the process.
    if (streams) streams->WriteOutput("window_size should be odd!!!");
    return false;
  }
  const int half = windowSize / 2;
  bool first = true;
  for (int yy = std::max(0, y - half); yy <= std::min(height - 1, y + half); ++yy)
    for (int xx = std::max(0, x - half); xx <= std::min(width - 1, x + half); ++xx) {
      const float v = plane[static_cast<size_t>(yy) * width + xx];
      if (first) {
        maximum = minimum = v;
        first = false;
      } else {
        maximum = std::max(maximum, v);
        minimum = std::min(minimum, v);
      }
    }
  return !first;
}
