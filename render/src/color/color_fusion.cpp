// Fusion tables (wider tables for 16-bit work, with an option text), the
// total-ink limiter and the per-channel curves.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "render/color/color_interpolators.h"

namespace {

// Up to three comma-separated words of an option text.
std::vector<std::string> OptionWords(const char* options) {
  // A null text gives no words, so the callers keep their defaults. An empty text gives one empty
  // word, which the parsers then refuse as unknown.
  std::vector<std::string> words;
  if (options == nullptr) return words;
  std::string text(options);
  size_t start = 0;
  // The limit of three drops a fourth word and later ones without a message.
  while (words.size() < 3) {
    const size_t comma = text.find(',', start);
    words.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    // After a trailing comma, start equals the text length. substr accepts that and returns an
    // empty word, so "T," splits into "T" and "".
    start = comma + 1;
  }
  return words;
}

// Adjustment word to code; -1 when unknown.
int AdjustmentCode(const std::string& word) {
  // The match is exact and case-sensitive. Callers test for a negative result, so the kFusion
  // codes must stay non-negative.
  if (word == "none") return kFusionNone;
  if (word == "lastcube") return kFusionLastCube;
  if (word == "highestvertex") return kFusionHighestVertex;
  if (word == "add") return kFusionAdd;
  return -1;
}

const char* AdjustmentName(int code) {
  // These are display names, not option words: "last" and "highest" would be refused by
  // AdjustmentCode. Null marks a code outside the four, which the Describe methods turn into a
  // failure.
  switch (code) {
    case kFusionNone:
      return "none";
    case kFusionLastCube:
      return "last";
    case kFusionHighestVertex:
      return "highest";
    case kFusionAdd:
      return "add";
    default:
      return nullptr;
  }
}

// Scaling word: 1 compact, 0 normal, -1 unknown.
int ScalingCode(const std::string& word) {
  if (word == "compact") return 1;
  if (word == "normal") return 0;
  return -1;
}

// The 8-bit curve shared by Fusion1D and Linear_1D.
uint8_t Curve8(const std::vector<int32_t>& t, int length, int v) {
  // With 256 entries the input is itself the index. Other lengths spread 0..255 over the entries:
  // with 17 entries, v = 100 gives a = 6.27, a point 27% of the way from t[6] to t[7].
  if (length == 256) return static_cast<uint8_t>(t[v] & 0xFF);
  const float a = static_cast<float>(length - 1) * static_cast<float>(v) / 255.0f;
  const int k = static_cast<int>(std::floor(a));
  float value;
  // Input 255 lands exactly on the last entry, which has no successor to blend with.
  if (k + 1 >= length)
    value = static_cast<float>(t[length - 1]);
  else
    value = static_cast<float>(t[k]) + static_cast<float>(t[k + 1] - t[k]) * (a - static_cast<float>(k));
  // Halves round up: 12.5 becomes 13.
  return static_cast<uint8_t>(static_cast<int>(std::floor(value + 0.5f)));
}

// Takes 64 bits so that a weighted sum arrives unwrapped; negative values become 0 and values
// above 65535 become 65535.
uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }

}  // namespace

// ---- Fusion1D --------------------------------------------------------------

Fusion1D::Fusion1D(const int32_t* const* tables, int curveLength, int inputDimension, int outputDimension,
                   const char* options, LibraryStreams* streams)
    : GridTransformation("Fusion1D", curveLength, inputDimension, outputDimension, streams) {
  // A constructor cannot return a status, so the base class's verdict is read from the flag. The
  // transforms test the same flag before they touch a table.
  if (!Constructed()) return;
  // Reports the message and marks the object unusable; the caller still has to return by itself.
  auto refuse = [this](std::string_view m, std::string_view a = {}, std::string_view b = {}) {
    Fail(m, a, b);
    SetConstructionFailed();
  };
  // Each output channel is computed from the input of the same index through its own table, so the
  // counts must agree.
  if (outputDimension != inputDimension) {
    refuse("input must equal output dimension");
    return;
  }
  // The message spells the limit out as 4, so it has to change together with kMaxColorChannels.
  if (outputDimension > kMaxColorChannels) {
    refuse("output dimension excedes 4");
    return;
  }
  const std::vector<std::string> words = OptionWords(options);
  if (words.size() > 0) {
    // Only the first letter counts, in either case: "false" and "F" both turn interpolation off.
    // The other two words must match in full.
    const char first = words[0].empty() ? '\0' : static_cast<char>(std::toupper(words[0][0]));
    if (first == 'F')
      interpolate_ = false;
    else if (first == 'T')
      interpolate_ = true;
    else {
      refuse("invalid interpolate flag '", words[0], "'");
      return;
    }
  }
  // A word that is present but empty is refused: "T,,compact" fails here instead of keeping the
  // default adjustment.
  if (words.size() > 1) {
    adjustment_ = AdjustmentCode(words[1]);
    if (adjustment_ < 0) {
      refuse("unknown interpolator adjustment '", words[1], "'");
      return;
    }
  }
  if (words.size() > 2) {
    const int scaling = ScalingCode(words[2]);
    if (scaling < 0) {
      refuse("unknown table scaling mode '", words[2], "'");
      return;
    }
    compact_ = scaling == 1;
  }
  // The blend in Transform16 reads the entry after cell 255, so it needs a closing entry 256. The
  // test comes after parsing because the flag may be the default or come from the text.
  if (interpolate_ && curveLength != 257) {
    refuse("interpolation requires tables of dimension 257");
    return;
  }
  // The closing-entry correction below reads and writes entries 255 and 256.
  if (adjustment_ == kFusionAdd && curveLength != 257) {
    refuse("table size not supported in this mode");
    return;
  }
  // Must precede the cast to size_t, which would turn a negative length into a huge count.
  if (curveLength <= 0) {
    refuse("unable to allocate memory");
    return;
  }
  // Leaving on failure keeps the loop below away from tables that were not filled.
  if (!CopyTables(tables, outputDimension, static_cast<size_t>(curveLength), false)) return;
  for (int c = 0; c < outputDimension; ++c) {
    std::vector<int32_t>& t = tables_[c];
    // Lifts 8-bit entries to the 12-bit scale, so 255 becomes 4080. It has to run before the
    // cyclic correction, whose thresholds are on the 12-bit scale.
    if (compact_)
      for (int32_t& v : t) v *= 16;
    // With t[255] = 4090 and t[256] = 10, the closing entry becomes 4106. The last cell then
    // climbs by 16 across the wrap instead of falling by 4080.
    if (adjustment_ == kFusionAdd) {
      // The curve is cyclic: its closing entry continues the circle.
      if (t[256] <= 63 && t[255] > 2047)
        t[256] += 4096;
      else if (t[256] > 4031 && t[255] <= 2047)
        t[256] = -(t[256] & 63);
    }
  }
}

bool Fusion1D::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // The interpolate flag plays no part here: Curve8 blends for any length other than 256. Each
  // channel reads its input before writing its output, so both may be the same buffer.
  for (int c = 0; c < OutputDimension(); ++c) output[c] = Curve8(tables_[c], gridSize_, input[c]);
  return true;
}

bool Fusion1D::Transform16(const uint16_t* input, uint16_t* output) {
  if (!Constructed()) return false;
  for (int c = 0; c < OutputDimension(); ++c) {
    const std::vector<int32_t>& t = tables_[c];
    const int v = input[c];
    // Direct lookup by the upper eight of the twelve input bits: 0x7F3 selects entry 127. The
    // factor 16 brings a 12-bit entry to the 16-bit output scale.
    if (gridSize_ == 256 || (gridSize_ == 257 && !interpolate_)) {
      output[c] = Clamp16(int64_t{t[(v >> 4) & 255]} * 16);
    } else if (gridSize_ == 257) {
      // Splits a 12-bit position into cell and sixteenths: 1000 gives k = 62 and g = 8, an even
      // blend of t[62] and t[63].
      int j = v & 0xFFF;
      // Moves just the top eight positions up by one, so that 4095 becomes 4096 and reaches entry
      // 256 in full.
      if (adjustment_ == kFusionLastCube && j > 4087) ++j;
      // Here the whole range moves up by one, so position 0 already takes one sixteenth of entry
      // 1.
      if (adjustment_ == kFusionHighestVertex) ++j;
      const int k = j >> 4, g = j & 15;
      // The weights add up to 16, which also scales a 12-bit entry to 16 bits; no shift follows.
      int64_t value = int64_t{16 - g} * t[k];
      // Without a fraction, k may be 256, and entry 257 does not exist.
      if (g > 0) value += int64_t{g} * t[k + 1];
      output[c] = Clamp16(value);
    } else if (gridSize_ == 65536) {
      // One entry for each 16-bit input, so the value is used unmasked as the index.
      output[c] = static_cast<uint16_t>(t[v] & 0xFFFF);
    }
    // Other lengths leave the output untouched.
  }
  return true;
}

void Fusion1D::Describe() {
  const char* adjustment = AdjustmentName(adjustment_);
  if (adjustment == nullptr) {
    Fail("This is a big boo boo");
    return;
  }
  // For three channels of 257 entries with options "T,add,compact" the text is "(fusion1d:257,
  // 1DX3->3D, interp, add, 8b compact table)".
  WriteOutput("(fusion1d:" + std::to_string(gridSize_) + ", 1DX" + std::to_string(InputDimension()) + "->" +
              std::to_string(OutputDimension()) + "D, " + (interpolate_ ? "interp, " : "no interp, ") + adjustment +
              (compact_ ? ", 8b compact table" : ", 12b table") + ")");
}

// ---- Fusion3D / Fusion4D: sorted-fraction tetrahedral interpolation --------

namespace {

// Parses the adjustment and scaling words of the multi-dimensional fusion
// kinds; false after Fail.
bool ParseFusionOptions(ColorTransformation& self, const char* options, int& adjustment, bool& compact) {
  // There is no interpolate flag here, so the adjustment comes first; a third word is ignored. The
  // two references are written only when their word is present, which keeps the caller's defaults.
  // A false result does not mark the object, so the constructors do that.
  const std::vector<std::string> words = OptionWords(options);
  if (words.size() > 0) {
    adjustment = AdjustmentCode(words[0]);
    if (adjustment < 0) {
      self.Fail("unknown interpolator option '", words[0], "'");
      return false;
    }
  }
  if (words.size() > 1) {
    const int scaling = ScalingCode(words[1]);
    if (scaling < 0) {
      self.Fail("unknown table scaling mode '", words[1], "'");
      return false;
    }
    compact = scaling == 1;
  }
  return true;
}

// A corner of the cell with its weight.
struct WeightedCorner {
  // Counted in table entries from the base node of the cell, not from the start of the table.
  size_t offset;
  int64_t weight;
};

// The corners of the sorted-fraction scheme for `axes` axes. fractions[i]
// and strides[i] belong to axis i; baseWeight and farWeight replace the
// plain ones (spacing - max, min) where the adjustment asks.
int SortedCorners(const int* fractions, const size_t* strides, int axes, int64_t baseWeight, int64_t farWeight,
                  WeightedCorner* out) {
  // Room for four axes at most; a larger count would sort past the array.
  int order[4] = {0, 1, 2, 3};
  // Equal fractions keep their axis order. The corner between two equal axes gets weight 0, so the
  // order of a tie does not affect the sum.
  std::stable_sort(order, order + axes, [&](int a, int b) { return fractions[a] > fractions[b]; });
  int n = 0;
  out[n++] = {0, baseWeight};
  size_t offset = 0;
  // Walks from the base node to the opposite corner, one axis at a time, largest fraction first.
  // With spacing 16 and fractions 10, 4, 7 the weights are 6 for the base, then 3, 3 and 4 after
  // stepping along axes 0, 2 and 1; together 16.
  for (int i = 0; i < axes; ++i) {
    offset += strides[order[i]];
    const int64_t weight =
        i + 1 < axes ? int64_t{fractions[order[i]]} - fractions[order[i + 1]] : farWeight;
    out[n++] = {offset, weight};
  }
  // One more than the number of axes, so the caller's array needs 4 places for three inputs and 5
  // for four.
  return n;
}

// The circular reading of the "add" adjustment: values are positions on a
// circle of 1024 around the base value.
int64_t CircularValue(int64_t baseValue, int64_t value) {
  // With base 1000 and corner 10 the corner counts as 1034, so the blend moves 34 forward across
  // the wrap rather than 990 back.
  if (baseValue >= 512 && value < 64) return value + 1024;
  if (baseValue < 512 && value >= 960) return -(value & 63);
  return value;
}

// Weighted sum over the corners; a corner of weight 0 is not read (it may
// lie past the last node).
int64_t WeightedSum(const int32_t* table, size_t base, const WeightedCorner* corners, int n, bool circular) {
  int64_t sum = 0;
  // Read even if the base weight is 0, so the base index itself must lie inside the table.
  const int64_t baseValue = table[base];
  for (int i = 0; i < n; ++i) {
    if (corners[i].weight == 0) continue;
    int64_t value = table[base + corners[i].offset];
    // Corner 0 is the base value, the reference for the others, and needs no rereading.
    if (circular && i > 0) value = CircularValue(baseValue, value);
    sum += corners[i].weight * value;
  }
  return sum;
}

// Copies the tables scaled (x4 when compact) and checks the 16-bit range;
// false after the loader's failure.
bool LoadFusionTables(GridTransformation& self, const int32_t* const* tables, int channels, size_t count,
                      bool compact, std::vector<int32_t>* into, const char* rangeMessage, bool allocationByFail) {
  try {
    for (int c = 0; c < channels; ++c) {
      // A null table takes the same exit as a failed allocation, so both give the same message.
      if (tables == nullptr || tables[c] == nullptr) throw std::bad_alloc();
      into[c].assign(tables[c], tables[c] + count);
      for (int32_t& v : into[c]) {
        // Scaling comes before the range test, so a compact entry of 16384 is refused as 65536. An
        // 8-bit 255 becomes 1020 on the 10-bit scale.
        if (compact) v *= 4;
        if (v < 0 || v > 0xFFFF) {
          self.Fail(rangeMessage);
          return false;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // Fusion3D reports through Fail; Fusion4D writes straight to the error stream, if there is
    // one. The false result makes either constructor mark itself failed.
    if (allocationByFail) {
      self.Fail("unable to allocate memory");
    } else if (self.Streams()) {
      self.Streams()->WriteError(" unable to allocate memory\n");
    }
    return false;
  }
  return true;
}

}  // namespace

Fusion3D::Fusion3D(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                   int passThrough, const char* options, LibraryStreams* streams)
    : GridTransformation("Fusion3D", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  // The transforms hard-code the strides 289, 17 and 1 and the cell shifts of 4 and 8 bits, so
  // another size needs changes there too.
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
  if (!ParseFusionOptions(*this, options, adjustment_, compact_)) {
    SetConstructionFailed();
    return;
  }
  interpolated_ = std::clamp(outputDimension, 0, kMaxColorChannels);
  // Only the value 4 switches this on. It overrides the requested output count: three channels
  // come from tables and the fourth input is carried over. The dimensions change after the check
  // for three inputs, which would refuse 4.
  if (passThrough == 4) {
    passThrough_ = true;
    interpolated_ = 3;
    SetDimensions(4, 4);
  }
  if (!LoadFusionTables(*this, tables, interpolated_, Nodes(3), compact_, tables_,
                        "fusion_table_loader() - table contains elements outside 0->0xffff", true))
    SetConstructionFailed();
}

bool Fusion3D::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  int x[3], f[3];
  for (int i = 0; i < 3; ++i) {
    int v = input[i];
    // Shifts the upper half of the last cell, so 255 becomes 256 and falls on node 16 with no
    // fraction. Unshifted, it would stop one sixteenth short of that node.
    if (adjustment_ == kFusionLastCube && v > 247) ++v;
    if (adjustment_ == kFusionHighestVertex) ++v;
    x[i] = v >> 4;
    f[i] = v & 15;
  }
  const size_t strides[3] = {289, 17, 1};
  // The highest index is 16 * 289 + 16 * 17 + 16 = 4912, the last of the 17 * 17 * 17 entries.
  const size_t base = static_cast<size_t>(x[0]) * 289 + static_cast<size_t>(x[1]) * 17 + x[2];
  const int fmax = std::max({f[0], f[1], f[2]});
  const int fmin = std::min({f[0], f[1], f[2]});
  WeightedCorner corners[4];
  const int n = SortedCorners(f, strides, 3, 16 - fmax, fmin, corners);
  uint8_t results[kMaxColorChannels];
  // The weights total 16, so adding 8 before the shift rounds to nearest: a sum of 1000 gives 63.
  // The circular reading is off in this path.
  for (int c = 0; c < interpolated_; ++c)
    results[c] = static_cast<uint8_t>((WeightedSum(tables_[c].data(), base, corners, n, false) + 8) >> 4);
  if (passThrough_) results[3] = input[3];
  // Results are gathered first because each channel depends on several inputs; writing directly
  // would spoil them when both buffers are the same.
  std::copy(results, results + OutputDimension(), output);
  return true;
}

bool Fusion3D::Transform16(const uint16_t* input, uint16_t* output) {
  if (!Constructed()) return false;
  int x[3], f[3];
  for (int i = 0; i < 3; ++i) {
    // Twelve bits are used: four for the cell and eight for the fraction.
    int v = input[i] & 0xFFF;
    // 3968 is 15 * 256 + 128, the middle of the last cell; from there 4095 becomes 4096 and
    // reaches node 16.
    if (adjustment_ == kFusionLastCube && v >= 3968) ++v;
    x[i] = v >> 8;
    f[i] = v & 255;
  }
  const size_t strides[3] = {289, 17, 1};
  const size_t base = static_cast<size_t>(x[0]) * 289 + static_cast<size_t>(x[1]) * 17 + x[2];
  const int fmax = std::max({f[0], f[1], f[2]});
  const int fmin = std::min({f[0], f[1], f[2]});
  // Unlike the 8-bit path, this moves one unit of weight from the base to the far corner, and the
  // total stays 256. The far corner is then read for any input, which stays in the table because x
  // is at most 15 in this mode.
  const bool highest = adjustment_ == kFusionHighestVertex;
  WeightedCorner corners[4];
  const int n = SortedCorners(f, strides, 3, highest ? 255 - fmax : 256 - fmax, highest ? fmin + 1 : fmin, corners);
  uint16_t results[kMaxColorChannels];
  for (int c = 0; c < interpolated_; ++c) {
    const int64_t sum = WeightedSum(tables_[c].data(), base, corners, n, adjustment_ == kFusionAdd);
    // A 10-bit node value times the total weight of 256, shifted by 2, fills the 16-bit range:
    // 1023 gives 65472. The circular reading can make the sum negative, which yields 0.
    results[c] = sum < 0 ? 0 : Clamp16(sum >> 2);
  }
  // Raises the 12-bit input to the 16-bit scale, so 4095 becomes 65520. Larger inputs saturate
  // here, while the three table inputs are masked.
  if (passThrough_) results[3] = Clamp16(int64_t{input[3]} * 16);
  std::copy(results, results + OutputDimension(), output);
  return true;
}

void Fusion3D::Describe() {
  const char* adjustment = AdjustmentName(adjustment_);
  if (adjustment == nullptr) {
    Fail("This is a big boo boo");
    return;
  }
  WriteOutput("(fusion3d:" + std::to_string(gridSize_) + ", 3D->" + std::to_string(OutputDimension()) + "D, " +
              adjustment + (compact_ ? ", 8b compact table" : ", 10b table") + ")");
}

Fusion4D::Fusion4D(const int32_t* const* tables, int gridSize, int inputDimension, int outputDimension,
                   const char* options, LibraryStreams* streams)
    : GridTransformation("Fusion4D", gridSize, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  // Both transforms depend on eight cells per axis: shifts of 5 and 9 bits, and the fixed strides.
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
  if (!ParseFusionOptions(*this, options, adjustment_, compact_)) {
    SetConstructionFailed();
    return;
  }
  const int channels = std::clamp(outputDimension, 0, kMaxColorChannels);
  if (!LoadFusionTables(*this, tables, channels, Nodes(4), compact_, tables_,
                        "fusion_table_loader() - table contains elements outside 0->0xFFFF", false))
    SetConstructionFailed();
}

namespace {
// Axis strides of the 9-point four-input table: the fourth input is the
// slowest axis, then inputs 0, 1 and 2.
constexpr size_t kFusion4DStrides[4] = {81, 9, 1, 729};
}  // namespace

bool Fusion4D::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  int x[4], f[4];
  for (int i = 0; i < 4; ++i) {
    int v = input[i];
    // 240 is the middle of the last cell, 7 * 32 + 16. The shift is made whatever the adjustment,
    // so 255 falls on node 8.
    if (v >= 240) ++v;
    x[i] = v >> 5;
    f[i] = v & 31;
  }
  size_t base = 0;
  // With all inputs at 255 the base is 8 * (81 + 9 + 1 + 729) = 6560, the last entry of the
  // 9-point table.
  for (int i = 0; i < 4; ++i) base += static_cast<size_t>(x[i]) * kFusion4DStrides[i];
  const int fmax = std::max({f[0], f[1], f[2], f[3]});
  const int fmin = std::min({f[0], f[1], f[2], f[3]});
  WeightedCorner corners[5];
  const int n = SortedCorners(f, kFusion4DStrides, 4, 32 - fmax, fmin, corners);
  uint8_t results[kMaxColorChannels];
  // The weights total 32; adding 16 before the shift rounds to nearest.
  for (int c = 0; c < OutputDimension(); ++c)
    results[c] = static_cast<uint8_t>((WeightedSum(tables_[c].data(), base, corners, n, false) + 16) >> 5);
  std::copy(results, results + OutputDimension(), output);
  return true;
}

bool Fusion4D::Transform16(const uint16_t* input, uint16_t* output) {
  if (!Constructed()) return false;
  int x[4], f[4];
  for (int i = 0; i < 4; ++i) {
    int v = input[i] & 0xFFF;
    // 3840 is 7 * 512 + 256, the middle of the last cell on the 12-bit scale.
    if (adjustment_ == kFusionLastCube && v >= 3840) ++v;
    x[i] = v >> 9;
    f[i] = v & 511;
  }
  size_t base = 0;
  for (int i = 0; i < 4; ++i) base += static_cast<size_t>(x[i]) * kFusion4DStrides[i];
  const int fmax = std::max({f[0], f[1], f[2], f[3]});
  const int fmin = std::min({f[0], f[1], f[2], f[3]});
  // As in Fusion3D, one unit of weight moves to the far corner, here out of a total of 512.
  const bool highest = adjustment_ == kFusionHighestVertex;
  WeightedCorner corners[5];
  const int n =
      SortedCorners(f, kFusion4DStrides, 4, highest ? 511 - fmax : 512 - fmax, highest ? fmin + 1 : fmin, corners);
  uint16_t results[kMaxColorChannels];
  for (int c = 0; c < OutputDimension(); ++c) {
    int64_t sum = WeightedSum(tables_[c].data(), base, corners, n, adjustment_ == kFusionAdd);
    // Circular values may exceed 1023. The cap is the largest sum that still shifts down to 65535.
    if (adjustment_ == kFusionAdd) sum = std::min<int64_t>(sum, 0x7FFFF);
    results[c] = sum < 0 ? 0 : Clamp16(sum >> 3);
  }
  std::copy(results, results + OutputDimension(), output);
  return true;
}

void Fusion4D::Describe() {
  const char* adjustment = AdjustmentName(adjustment_);
  if (adjustment == nullptr) {
    Fail("This is a big boo boo");
    return;
  }
  WriteOutput("(fusion4d:" + std::to_string(gridSize_) + ", 4D->" + std::to_string(OutputDimension()) + "D, " +
              adjustment + (compact_ ? ", 8b compact table" : ", 10b table") + ")");
}

// ---- TolvaInkLimit ---------------------------------------------------------

namespace {
constexpr int kInkLimitEntries = 1021;  // totals 0..4 x 255
}

TolvaInkLimit::TolvaInkLimit(const int32_t* const* tables, int tableLength, LibraryStreams* streams)
    : GridTransformation("TolvaInkLimit", tableLength, 4, 4, streams) {
  if (!Constructed()) return;
  // A shorter table would be read past its end for heavy inks.
  if (tableLength < kInkLimitEntries) {
    Fail("table must be dimension 1021");
    SetConstructionFailed();
    return;
  }
  // One table serves the three scaled channels. Only the first 1021 entries are copied, even from
  // a longer table.
  CopyTables(tables, 1, kInkLimitEntries, false);
}

bool TolvaInkLimit::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  // The sum of all four inputs, at most 1020, selects a scale factor in units of 1/4096, so 4096
  // leaves the inks unchanged.
  const int32_t d = tables_[0][input[0] + input[1] + input[2] + input[3]];
  uint8_t results[4];
  for (int i = 0; i < 3; ++i) {
    const int64_t product = int64_t{input[i]} * d;
    // Adding bit 11 rounds halves up: input 201 with factor 2048 is 100.5 and gives 101.
    results[i] = static_cast<uint8_t>((product >> 12) + ((product >> 11) & 1));
  }
  // The fourth input counts towards the total but is itself not reduced.
  results[3] = input[3];
  std::copy(results, results + 4, output);
  return true;
}

void TolvaInkLimit::Describe() { WriteOutput("(Tolva Ink Limit)"); }

// ---- Linear_1D -------------------------------------------------------------

Linear_1D::Linear_1D(const int32_t* const* tables, int curveLength, int inputDimension, int outputDimension,
                     LibraryStreams* streams)
    : GridTransformation("Linear_1D", curveLength, inputDimension, outputDimension, streams) {
  if (!Constructed()) return;
  if (outputDimension != inputDimension) {
    Fail("input must equal output dimension");
    SetConstructionFailed();
    return;
  }
  if (outputDimension > kMaxColorChannels) {
    Fail("output dimension excedes 4");
    SetConstructionFailed();
    return;
  }
  // As in Fusion1D, this has to come before the cast to an unsigned count.
  if (curveLength <= 0) {
    Fail("unable to allocate memory");
    SetConstructionFailed();
    return;
  }
  CopyTables(tables, outputDimension, static_cast<size_t>(curveLength), false);
}

bool Linear_1D::Transform8(const uint8_t* input, uint8_t* output) {
  if (!Constructed()) return false;
  for (int c = 0; c < OutputDimension(); ++c) output[c] = Curve8(tables_[c], gridSize_, input[c]);
  return true;
}

bool Linear_1D::Transform16(const uint16_t* input, uint16_t* output) {
  if (!Constructed()) return false;
  for (int c = 0; c < OutputDimension(); ++c) {
    const std::vector<int32_t>& t = tables_[c];
    const int v = input[c];
    // A full-length table is indexed directly, which avoids float arithmetic.
    if (gridSize_ == 65536) {
      output[c] = static_cast<uint16_t>(t[v] & 0xFFFF);
      continue;
    }
    // With 17 entries, v = 10000 gives a = 2.44, so the result lies 44% of the way from t[2] to
    // t[3].
    const float a = static_cast<float>(gridSize_ - 1) * static_cast<float>(v) / 65535.0f;
    const int k = static_cast<int>(std::floor(a));
    float value;
    // The top input falls on the last entry, and there is no t[k + 1] to read.
    if (k + 1 >= gridSize_)
      value = static_cast<float>(t[gridSize_ - 1]);
    else
      value = static_cast<float>(t[k]) + static_cast<float>(t[k + 1] - t[k]) * (a - static_cast<float>(k));
    output[c] = static_cast<uint16_t>(static_cast<int>(std::floor(value + 0.5f)));
  }
  return true;
}

void Linear_1D::Describe() {
  WriteOutput("(1DX" + std::to_string(InputDimension()) + " -> " + std::to_string(OutputDimension()) + "D, " +
              std::to_string(gridSize_) + " Linear)");
}
