// The photo classifier: statistics of a reduced copy of the bitmap, scored
// per statistic against trained class means and spreads, and voted by the
// decision nodes.
#include "render/image/image_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Decides whether a bitmap is a photo by turning it into a small packed three-byte image,
// measuring that image and letting the measurements vote. ClassifyImage drives the path:
// PrepareClassifierImage makes the StatisticsImage, FillEvaluatorStatistics marks the wanted
// statistics, ComputeImageStatistics fills in their values, and VoteStatistics picks a class at
// each step of the node walk. The StatisticsImage is the shared state; it builds derived planes
// and histograms on first use and keeps them for later statistics. Marking has to come before
// computing, because unmarked statistics are skipped.
constexpr int kStartNode = 16;
constexpr int kEndOfWalk = 1000;

// Decision nodes: class A, class B, evaluator, next node when A wins, next
// node when B wins. Only the start node carries trained numbers; the other
// rows are never reached from it and stay empty.
struct DecisionNode {
  int classA, classB, evaluator, nextA, nextB;
};

// Rows other than the start node carry evaluator 0, which FillEvaluatorStatistics refuses, so a
// walk that got to one would stop and keep the class found before it.
DecisionNode NodeAt(int n) {
  if (n == kStartNode) return {kClassPhoto, kClassOther, 16, kEndOfWalk, kEndOfWalk};
  return {-1, -1, 0, kEndOfWalk, kEndOfWalk};
}

// index is the slot in StatisticList, so it must stay below kImageStatisticCount. The threshold
// decides which class a value votes for; means and spreads only decide how strongly.
struct TrainedStatistic {
  int index;
  double meanA, spreadA, meanB, spreadB, threshold, weight;
};

// Evaluator 16: histogram spread entropy, mean strong-edge strength,
// colour-change count, share of sparse intensity levels, mean squared
// chroma difference.
constexpr TrainedStatistic kEvaluator16[] = {
    {0, -212.6469, 177.0792, -910.4242, 454.3575, -408.3306, 0.2220},
    {3, 27.0903, 7.0570, 51.8082, 13.5885, 35.5393, 0.2585},
    {10, 23750.5480, 12231.9041, 3063.4820, 3550.4670, 7717.3293, 0.3145},
    {13, 16.3477, 8.8516, 5.3134, 5.3504, 9.4704, 0.1366},
    {17, 3366.2674, 4177.0107, 5633.9275, 10103.2796, 4029.5621, 0.0684},
};

// The standard normal probability between 0 and z, z = 0.0 .. 3.0 by 0.1.
constexpr double kNormalTable[31] = {0.0,    0.0398, 0.0793, 0.1179, 0.1554, 0.1915, 0.2257, 0.2580,
                                     0.2881, 0.3159, 0.3413, 0.3643, 0.3849, 0.4032, 0.4192, 0.4332,
                                     0.4452, 0.4554, 0.4641, 0.4713, 0.4772, 0.4821, 0.4861, 0.4893,
                                     0.4918, 0.4938, 0.4953, 0.4965, 0.4974, 0.4981, 0.4987};

uint8_t* NewPlane(size_t n) { return new (std::nothrow) uint8_t[n > 0 ? n : 1]; }

// Rounds halves up and clamps before the cast, since converting a double outside the byte range is
// undefined.
uint8_t RoundToByte(double v) { return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// Sum of the first and of the last entries of the ascending sorted copy.
void SortedShares(const uint32_t* histogram, double& lowest128, double& highest7) {
  // Sorting a copy keeps the caller's histogram in level order, which the other statistics and
  // later calls still rely on.
  uint32_t sorted[256];
  std::memcpy(sorted, histogram, sizeof(sorted));
  std::sort(sorted, sorted + 256);
  lowest128 = 0;
  for (int i = 0; i < 128; ++i) lowest128 += sorted[i];
  highest7 = 0;
  // Entries 249 to 255 are the seven fullest levels, because the sort is ascending.
  for (int i = 249; i < 256; ++i) highest7 += sorted[i];
}

}  // namespace

// Resets the list, then marks the evaluator's statistics as present with the missing marker as
// their value. For any evaluator but 16 it returns false and leaves an empty list.
bool FillEvaluatorStatistics(int evaluator, StatisticList& list) {
  list = StatisticList();
  if (evaluator != 16) return false;
  for (const TrainedStatistic& t : kEvaluator16) {
    ImageStatistic& r = list.records[t.index];
    r.index = t.index;
    r.classA = kClassPhoto;
    r.meanA = t.meanA;
    r.spreadA = t.spreadA;
    r.classB = kClassOther;
    r.meanB = t.meanB;
    r.spreadB = t.spreadB;
    r.threshold = t.threshold;
    r.weight = t.weight;
    r.value = kMissingStatistic;
    list.present[t.index] = true;
  }
  return true;
}

// ---- StatisticsImage -------------------------------------------------------

StatisticsImage::StatisticsImage(const uint8_t* pixels, int width, int height, bool owned)
    : pixels_(pixels), width_(width), height_(height), owned_(owned) {}

// The pixel buffer is freed only when the image was built around its own packed copy; a borrowed
// scan0 stays with the caller. The derived planes belong to this object in either case.
StatisticsImage::~StatisticsImage() {
  if (owned_) delete[] pixels_;
  for (uint8_t* c : channels_) delete[] c;
  delete[] gray_;
  delete[] edge_;
  delete[] saturation_;
  delete[] hue_;
  delete[] grayHistogram_;
  delete[] hueHistogram_;
}

// The added 1 makes the integer division round to the nearest value: a sum of 5 gives 2, a sum of
// 4 gives 1.
uint8_t ClassifierGray(uint8_t b0, uint8_t b1, uint8_t b2) { return static_cast<uint8_t>((b0 + b1 + b2 + 1) / 3); }

// Measures how far the lowest byte lies below the gray level. For 100, 150, 200 the gray is 150,
// so the result is (1 - 100/150) * 255 = 85.
uint8_t ClassifierSaturation(uint8_t b0, uint8_t b1, uint8_t b2) {
  const int gray = ClassifierGray(b0, b1, b2);
  // Guards the division below. Gray is also 0 for nearly black colours such as 1, 0, 0, not just
  // for pure black.
  if (gray == 0) return 0;
  const int lowest = std::min({b0, b1, b2});
  return RoundToByte((1.0 - static_cast<double>(lowest) / gray) * 255.0);
}

// Maps a colour to a circle of three sectors, 84 steps each, chosen by the largest byte; the ratio
// of the other two gives the place inside the sector. Coloured pixels give 0 to 252, so 255 is
// free to mean gray.
uint8_t ClassifierHue(uint8_t b0, uint8_t b1, uint8_t b2) {
  if (b0 == b1 && b1 == b2) return 255;
  const int top = std::max({b0, b1, b2});
  const bool m0 = b0 == top, m1 = b1 == top, m2 = b2 == top;
  // Ties for the largest byte sit on a sector border, so they are settled before the
  // single-maximum cases.
  if (m0 && m1) return 84;
  if (m0 && m2) return 252;
  if (m1 && m2) return 168;
  // When both smaller bytes are 0 the ratio would be 0/0, so the middle of the sector is used, the
  // same 42 that two equal smaller bytes give.
  if (m0) return b1 + b2 == 0 ? 42 : RoundToByte(84.0 * b1 / (b1 + b2));
  if (m1) return b0 + b2 == 0 ? 126 : RoundToByte(84.0 + 84.0 * b2 / (b0 + b2));
  return b0 + b1 == 0 ? 210 : RoundToByte(168.0 + 84.0 * b0 / (b0 + b1));
}

bool StatisticsImage::BuildChannels() {
  if (channels_[0]) return true;
  const size_t n = PixelCount();
  for (int c = 0; c < 3; ++c) {
    channels_[c] = NewPlane(n);
    if (!channels_[c]) return false;
    for (size_t i = 0; i < n; ++i) channels_[c][i] = pixels_[i * 3 + c];
  }
  return true;
}

const uint8_t* StatisticsImage::Channel(int c) {
  if (c < 0 || c > 2 || !BuildChannels()) return nullptr;
  return channels_[c];
}

// Built at the first call and then reused. After a failed allocation it returns null and the next
// call tries again.
const uint8_t* StatisticsImage::Gray() {
  if (gray_) return gray_;
  const size_t n = PixelCount();
  gray_ = NewPlane(n);
  if (gray_)
    for (size_t i = 0; i < n; ++i) gray_[i] = ClassifierGray(pixels_[i * 3], pixels_[i * 3 + 1], pixels_[i * 3 + 2]);
  return gray_;
}

// The edge strength of a pixel is the mean absolute byte difference to its diagonal neighbours.
// Four neighbours that each differ by 30 in every byte sum to 360, and 360 / 12 gives 30.
const uint8_t* StatisticsImage::Edge() {
  if (edge_) return edge_;
  edge_ = NewPlane(PixelCount());
  if (!edge_) return nullptr;
  static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};  // (dx, dy)
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const uint8_t* p = pixels_ + (static_cast<size_t>(y) * width_ + x) * 3;
      int sum = 0, neighbours = 0;
      for (const auto& d : kDiagonal) {
        const int nx = x + d[0], ny = y + d[1];
        // Border pixels use just the neighbours inside the picture: one in a corner, two along a
        // side. A picture one pixel wide or high has none, and its edge plane is 0.
        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
        const uint8_t* q = pixels_ + (static_cast<size_t>(ny) * width_ + nx) * 3;
        sum += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
        ++neighbours;
      }
      edge_[static_cast<size_t>(y) * width_ + x] =
          neighbours ? RoundToByte(static_cast<double>(sum) / (3.0 * neighbours)) : 0;
    }
  return edge_;
}

const uint8_t* StatisticsImage::Saturation() {
  if (saturation_) return saturation_;
  const size_t n = PixelCount();
  saturation_ = NewPlane(n);
  if (saturation_)
    for (size_t i = 0; i < n; ++i)
      saturation_[i] = ClassifierSaturation(pixels_[i * 3], pixels_[i * 3 + 1], pixels_[i * 3 + 2]);
  return saturation_;
}

const uint8_t* StatisticsImage::Hue() {
  if (hue_) return hue_;
  const size_t n = PixelCount();
  hue_ = NewPlane(n);
  if (hue_)
    for (size_t i = 0; i < n; ++i) hue_[i] = ClassifierHue(pixels_[i * 3], pixels_[i * 3 + 1], pixels_[i * 3 + 2]);
  return hue_;
}

namespace {
uint32_t* HistogramOf(const uint8_t* plane, size_t n) {
  if (!plane) return nullptr;
  // The trailing parentheses zero the counts, which the increments below depend on. The caller
  // owns the array; StatisticsImage keeps it and deletes it in its destructor.
  uint32_t* h = new (std::nothrow) uint32_t[256]();
  if (h)
    for (size_t i = 0; i < n; ++i) ++h[plane[i]];
  return h;
}
}  // namespace

const uint32_t* StatisticsImage::GrayHistogram() {
  if (!grayHistogram_) grayHistogram_ = HistogramOf(Gray(), PixelCount());
  return grayHistogram_;
}

const uint32_t* StatisticsImage::HueHistogram() {
  if (!hueHistogram_) hueHistogram_ = HistogramOf(Hue(), PixelCount());
  return hueHistogram_;
}

// ---- Preparation -----------------------------------------------------------

StatisticsImage* PrepareClassifierImage(const uint8_t* scan0, int bitsPerPixel, LONG stride, int& width,
                                        int& height) {
  // width and height are changed only when a reduced or repacked image is returned; on null they
  // keep the caller's values.
  if ((bitsPerPixel != 24 && bitsPerPixel != 32) || scan0 == nullptr || width <= 0 || height <= 0) return nullptr;
  const int bytesPerPixel = bitsPerPixel / 8;
  double d = 1.0;
  // Pictures above 90000 pixels are reduced so that the longer side becomes about 300. 600 x 400
  // gives d = 2 and a 300 x 200 copy, while 400 x 300 gives d = 1.33, below 1.5, and keeps its
  // full size.
  if (static_cast<long long>(width) * height > 90000) {
    d = std::max(width, height) / 300.0;
    if (d < 1.5) d = 1.0;
  }
  // The stride may be negative for a bottom-up bitmap, so the offset is computed in a signed
  // pointer-sized type.
  auto row = [&](int y) { return scan0 + static_cast<ptrdiff_t>(y) * stride; };
  // 32-bit input goes through the copy even without a reduction, because StatisticsImage reads
  // three bytes per pixel; the fourth byte is dropped.
  if (d > 1.0 || bitsPerPixel == 32) {
    const int w = static_cast<int>(std::floor(width / d));
    const int h = static_cast<int>(std::floor(height / d));
    // A very long, thin picture can lose a whole dimension: 100000 x 1 gives d = 333 and a height
    // of 0, so it is not classified.
    if (w <= 0 || h <= 0) return nullptr;
    uint8_t* packed = new (std::nothrow) uint8_t[static_cast<size_t>(w) * h * 3];
    if (!packed) return nullptr;
    for (int y = 0; y < h; ++y) {
      // Takes one source pixel per target pixel, without averaging. Averaging would create colours
      // the picture does not have and so change the colour and edge statistics.
      const uint8_t* source = row(static_cast<int>(y * d));
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = source + static_cast<size_t>(static_cast<int>(x * d)) * bytesPerPixel;
        uint8_t* q = packed + (static_cast<size_t>(y) * w + x) * 3;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      }
    }
    StatisticsImage* image = new (std::nothrow) StatisticsImage(packed, w, h, true);
    if (!image) {
      delete[] packed;
      return nullptr;
    }
    width = w;
    height = h;
    return image;
  }
  // Rows without padding are used in place, so scan0 must outlive the returned image. Padded or
  // bottom-up rows are packed below instead, because StatisticsImage steps from row to row by
  // width * 3.
  if (stride == width * 3) return new (std::nothrow) StatisticsImage(scan0, width, height, false);
  uint8_t* packed = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 3];
  if (!packed) return nullptr;
  for (int y = 0; y < height; ++y) std::memcpy(packed + static_cast<size_t>(y) * width * 3, row(y), width * 3u);
  StatisticsImage* image = new (std::nothrow) StatisticsImage(packed, width, height, true);
  if (!image) delete[] packed;
  return image;
}

// Accepts 24 and 32 bit surfaces only. For these, width and height are overwritten with the
// surface size before the preparation, so they change even if it then fails.
StatisticsImage* PrepareClassifierImage(const SURFOBJ* surface, int& width, int& height) {
  if (surface == nullptr) return nullptr;
  int bits = 0;
  if (surface->iBitmapFormat == BMF_24BPP) bits = 24;
  if (surface->iBitmapFormat == BMF_32BPP) bits = 32;
  if (bits == 0) return nullptr;
  width = surface->sizlBitmap.cx;
  height = surface->sizlBitmap.cy;
  return PrepareClassifierImage(static_cast<const uint8_t*>(surface->pvScan0), bits, surface->lDelta, width, height);
}

// ---- Statistics ------------------------------------------------------------

namespace {

// The first local maximum of the between-class variance of the histogram
// (classes: levels up to t, levels above t); 256 when there is none.
int VarianceThreshold(const uint32_t* h) {
  double total = 0, totalMoment = 0;
  for (int i = 0; i < 256; ++i) {
    total += h[i];
    totalMoment += static_cast<double>(i) * h[i];
  }
  double variance[256];
  double weight = 0, moment = 0;
  for (int t = 0; t < 256; ++t) {
    weight += h[t];
    moment += static_cast<double>(t) * h[t];
    const double rest = total - weight;
    // With all pixels on one side of t there is no second class to compare, and dividing by its
    // weight would be a division by zero.
    if (weight <= 0 || rest <= 0) {
      variance[t] = 0;
      continue;
    }
    const double m1 = moment / weight, m2 = (totalMoment - moment) / rest;
    variance[t] = weight * rest * (m1 - m2) * (m1 - m2);
  }
  for (int t = 0; t < 255; ++t)
    if (variance[t] > 0 && (t == 0 || variance[t] >= variance[t - 1]) && variance[t] > variance[t + 1]) return t;
  return 256;
}

}  // namespace

// Fills in the statistics that list marks as present and leaves the others alone. A value stays at
// the missing marker when its plane or histogram cannot be allocated, and VoteStatistics then
// passes over it.
void ComputeImageStatistics(StatisticsImage& image, StatisticList& list) {
  const size_t n = image.PixelCount();
  if (n == 0) return;
  const double pixels = static_cast<double>(n);
  const uint8_t* rgb = image.Pixels();
  auto want = [&](int i) { return list.present[i]; };
  auto set = [&](int i, double v) { list.records[i].value = v; };

  // Related statistics share one block so that each plane or histogram is fetched and scanned as
  // few times as possible.
  if (want(0) || want(1) || want(11) || want(12) || want(13)) {
    if (const uint32_t* h = image.GrayHistogram()) {
      double sum = 0;
      for (int i = 0; i < 256; ++i) sum += h[i];
      const double m = sum / 256.0;
      if (want(0) && m > 1e-6) {
        // Counts are taken relative to the mean count m, not to the total, so results are zero or
        // negative. An even histogram gives 0; all pixels in one level give -256 * log2(256) =
        // -2048. The trained means for slot 0 are on this scale.
        double entropy = 0;
        for (int i = 0; i < 256; ++i)
          if (h[i]) entropy -= (h[i] / m) * std::log2(h[i] / m);
        set(0, entropy);
      }
      if (want(1)) {
        double squares = 0;
        for (int i = 0; i < 256; ++i) squares += (h[i] - m) * (h[i] - m);
        set(1, std::sqrt(squares / 256.0));
      }
      if (want(11)) {
        const int t = VarianceThreshold(h);
        if (t < 256) {
          // No null test is needed: the gray histogram exists only if the gray plane was built,
          // and that plane is kept.
          const uint8_t* gray = image.Gray();
          size_t below = 0;
          for (size_t i = 0; i < n; ++i) below += gray[i] <= t;
          set(11, 100.0 * below / pixels);
        }
      }
      if (want(12) || want(13)) {
        // For an even histogram, slot 13 is 50 and slot 12 is 7/256, or about 2.7. Both are
        // percentages of the pixel count.
        double lowest, highest;
        SortedShares(h, lowest, highest);
        if (want(12)) set(12, 100.0 * highest / pixels);
        if (want(13)) set(13, 100.0 * lowest / pixels);
      }
    }
  }
  if (want(2) || want(3) || want(4)) {
    if (const uint8_t* edge = image.Edge()) {
      double strongSum = 0, allSum = 0;
      size_t strong = 0;
      for (size_t i = 0; i < n; ++i) {
        allSum += edge[i];
        // Only differences above 9 count as edges; weaker ones still enter the overall mean in
        // slot 4.
        if (edge[i] > 9) {
          ++strong;
          strongSum += edge[i];
        }
      }
      // This is a fraction from 0 to 1, unlike the slots that hold percentages.
      if (want(2)) set(2, strong / pixels);
      // Without any strong edge the mean would be 0/0, so 0 is stored.
      if (want(3)) set(3, strong ? strongSum / strong : 0.0);
      if (want(4)) set(4, allSum / pixels);
    }
  }
  if (want(7)) {
    if (const uint8_t* s = image.Saturation()) {
      double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += s[i];
      set(7, sum / pixels);
    }
  }
  if (want(10)) {
    // Buckets by the low four bits of each byte; a bucket counts every pixel
    // that brings a colour other than the last one it saw.
    uint32_t* last = new (std::nothrow) uint32_t[4096];
    // Zeroed on allocation, because last holds no usable colour until its bucket has been seen;
    // the first pixel of a bucket therefore counts nothing.
    bool* seen = new (std::nothrow) bool[4096]();
    if (last && seen) {
      double changes = 0;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = rgb + i * 3;
        // Colours that differ only in the high bits share a bucket. Alternating 0x101010 and
        // 0x202020 both use bucket 0 and count at almost every pixel, while 0x101010 and 0x111111
        // use two buckets and count nothing.
        const int bucket = ((p[2] & 15) << 8) | ((p[1] & 15) << 4) | (p[0] & 15);
        const uint32_t colour = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        if (seen[bucket] && last[bucket] != colour) ++changes;
        seen[bucket] = true;
        last[bucket] = colour;
      }
      set(10, changes);
    }
    // Deletes both arrays even if only one was allocated; delete[] accepts null.
    delete[] last;
    delete[] seen;
  }
  if (want(14) || want(15) || want(16) || want(17)) {
    size_t coloured = 0;
    int largestSum = 0, largestSquares = 0;
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
      const int b0 = rgb[i * 3], b1 = rgb[i * 3 + 1], b2 = rgb[i * 3 + 2];
      if (!(b0 == b1 && b1 == b2)) ++coloured;
      largestSum = std::max(largestSum, std::abs(b0 - b2) + std::abs(b0 - b1));
      // At most 2 * 255 * 255 = 130050, which fits an int; the sum over the picture is kept in a
      // double.
      const int sq = (b0 - b2) * (b0 - b2) + (b0 - b1) * (b0 - b1);
      largestSquares = std::max(largestSquares, sq);
      squares += sq;
    }
    if (want(14)) set(14, 100.0 * coloured / pixels);
    if (want(15)) set(15, largestSum);
    if (want(16)) set(16, largestSquares);
    if (want(17)) set(17, squares / pixels);
  }
  if (want(18) || want(19)) {
    // Gray pixels sit at hue 255 and are counted too, so an entirely gray picture gives 100 in
    // slot 18.
    if (const uint32_t* h = image.HueHistogram()) {
      double lowest, highest;
      SortedShares(h, lowest, highest);
      if (want(18)) set(18, 100.0 * highest / pixels);
      if (want(19)) set(19, 100.0 * lowest / pixels);
    }
  }
}

// Probability that a standard normal value exceeds z. For z = 1.25 it takes the middle between
// table entries 0.3849 and 0.4032 and returns 0.5 - 0.39405 = 0.10595.
double UpperTailProbability(double z) {
  // Bounds z so that the conversion of 10 * z to int cannot overflow.
  z = std::min(z, 1000.0);
  const int i = static_cast<int>(std::floor(10.0 * z));
  if (i < 0) return 0.5;
  // The limit of 30 keeps i + 1 inside the 31 table entries.
  if (i < 30) {
    const double phi = kNormalTable[i] + (kNormalTable[i + 1] - kNormalTable[i]) * (10.0 * z - i);
    return 0.5 - phi;
  }
  // Continues from the table's end, 0.5 - 0.4987 = 0.0013, and shrinks by a quarter for each
  // further 0.1. The result stays positive over the range VoteStatistics normally meets.
  return 0.0013 * std::pow(0.75, i - 30);
}

// Each statistic votes for one class, with its weight times the ratio of the two tail
// probabilities. In slot 3 a value of 30 lies below the threshold 35.5 and so votes for A: pA is
// about 0.340 and pB about 0.054, which adds about 0.2585 * 6.3 = 1.6.
int VoteStatistics(const StatisticList& list) {
  double votesA = 0, votesB = 0;
  int classA = kClassPhoto, classB = kClassOther;
  for (int i = 0; i < kImageStatisticCount; ++i) {
    if (!list.present[i]) continue;
    const ImageStatistic& r = list.records[i];
    classA = r.classA;
    classB = r.classB;
    if (r.value == kMissingStatistic) continue;
    // Class A owns the side of the threshold on which its mean lies, so the comparison turns round
    // for statistics where photos score higher, such as slot 10.
    const bool forA = r.threshold >= r.meanA ? r.value <= r.threshold : r.value > r.threshold;
    // A spread near zero cannot scale the distance; z = 0 then gives the neutral probability 0.5.
    const double zA = r.spreadA < 1e-9 ? 0.0 : std::fabs(r.meanA - r.value) / r.spreadA;
    const double zB = r.spreadB < 1e-9 ? 0.0 : std::fabs(r.meanB - r.value) / r.spreadB;
    const double pA = UpperTailProbability(zA), pB = UpperTailProbability(zB);
    if (forA)
      votesA += r.weight * (pA / std::max(pB, 1e-9));
    else
      votesB += r.weight * (pB / std::max(pA, 1e-9));
  }
  // A tie goes to class A, and so does a list in which every value is missing.
  return votesA >= votesB ? classA : classB;
}

int ClassifyImage(const uint8_t* scan0, int bitsPerPixel, LONG stride, int width, int height) {
  int w = width, h = height;
  StatisticsImage* image = PrepareClassifierImage(scan0, bitsPerPixel, stride, w, h);
  if (!image) return 0;
  StatisticList computed;
  // The statistics are computed once, for the start node's evaluator; the walk below only copies
  // values out of this list.
  FillEvaluatorStatistics(NodeAt(kStartNode).evaluator, computed);
  ComputeImageStatistics(*image, computed);
  int result = 0;
  int node = kStartNode;
  // The walk ends at a successor of 1000; it can visit each node once at
  // most.
  for (int step = 0; step < 22 && node != kEndOfWalk; ++step) {
    const DecisionNode d = NodeAt(node);
    StatisticList list;
    // On an evaluator without trained numbers the walk ends with the result of the last node that
    // voted.
    if (!FillEvaluatorStatistics(d.evaluator, list)) break;
    for (int i = 0; i < kImageStatisticCount; ++i)
      if (list.present[i] && computed.present[i]) list.records[i].value = computed.records[i].value;
    const bool aWins = VoteStatistics(list) == d.classA;
    result = aWins ? d.classA : d.classB;
    node = aWins ? d.nextA : d.nextB;
  }
  delete image;
  return result;
}

int ClassifyImage(const SURFOBJ* surface) {
  if (surface == nullptr) return 0;
  int bits = 0;
  if (surface->iBitmapFormat == BMF_24BPP) bits = 24;
  if (surface->iBitmapFormat == BMF_32BPP) bits = 32;
  if (bits == 0) return 0;
  return ClassifyImage(static_cast<const uint8_t*>(surface->pvScan0), bits, surface->lDelta, surface->sizlBitmap.cx,
                       surface->sizlBitmap.cy);
}
