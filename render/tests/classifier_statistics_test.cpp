// The photo classifier: preparation of the statistics image, the per-pixel
// planes, the statistics on synthetic images, the tail probability and the
// vote, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render/image/image_classifier.h"

namespace {

// A 24- or 32-bit bitmap filled per pixel.
struct Bitmap {
  Bitmap(int w, int h, int bpp, int padding = 0) : width(w), height(h), bits(bpp) {
    stride = w * (bpp / 8) + padding;
    data.assign(static_cast<size_t>(stride) * h, 0);
  }
  uint8_t* At(int x, int y) { return data.data() + static_cast<size_t>(y) * stride + x * (bits / 8); }
  void Fill(uint8_t b0, uint8_t b1, uint8_t b2) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = At(x, y);
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
      }
  }
  SURFOBJ Surface(ULONG format) {
    SURFOBJ s{};
    s.sizlBitmap.cx = width;
    s.sizlBitmap.cy = height;
    s.pvBits = data.data();
    s.pvScan0 = data.data();
    s.lDelta = stride;
    s.iBitmapFormat = format;
    return s;
  }
  int width, height, bits;
  LONG stride;
  std::vector<uint8_t> data;
};

struct PrepareCase {
  int width, height, bpp, padding;
  int outWidth, outHeight;
  bool inPlace;
};

TEST(ClassifierPrepare, ReductionAndPacking) {
  const PrepareCase cases[] = {
      {300, 300, 24, 0, 300, 300, true},    // 90000 pixels: kept
      {301, 300, 24, 0, 301, 300, true},    // d = 1.003 < 1.5: kept
      {450, 300, 24, 0, 300, 200, false},   // d = 1.5
      {900, 100, 24, 0, 900, 100, true},    // 90000 pixels again: kept
      {900, 101, 24, 0, 300, 33, false},    // d = 3: floor(101 / 3)
      {10, 10, 32, 0, 10, 10, false},       // 32-bit: always copied
      {10, 10, 24, 2, 10, 10, false},       // padded rows: packed copy
  };
  for (const PrepareCase& c : cases) {
    Bitmap b(c.width, c.height, c.bpp, c.padding);
    int w = c.width, h = c.height;
    std::unique_ptr<StatisticsImage> image(PrepareClassifierImage(b.data.data(), c.bpp, b.stride, w, h));
    ASSERT_NE(image, nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(w, c.outWidth);
    EXPECT_EQ(h, c.outHeight);
    EXPECT_EQ(image->Width(), c.outWidth);
    EXPECT_EQ(image->Height(), c.outHeight);
    EXPECT_EQ(image->Owned(), !c.inPlace);
    EXPECT_EQ(image->Pixels() == b.data.data(), c.inPlace);
  }
}

TEST(ClassifierPrepare, NearestNeighbourSamplingKeepsTheFirstThreeBytes) {
  Bitmap b(450, 300, 32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 450; ++x) {
      uint8_t* p = b.At(x, y);
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x >> 8);
      p[3] = 0xEE;
    }
  int w = 450, h = 300;
  std::unique_ptr<StatisticsImage> image(PrepareClassifierImage(b.data.data(), 32, b.stride, w, h));
  ASSERT_NE(image, nullptr);
  struct Sample {
    int x, y;        // in the reduced image
    int sx, sy;      // the source pixel: trunc(x * 1.5), trunc(y * 1.5)
  } samples[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {3, 2, 4, 3}, {299, 199, 448, 298}, {200, 7, 300, 10}};
  for (const Sample& s : samples) {
    const uint8_t* p = image->Pixels() + (static_cast<size_t>(s.y) * 300 + s.x) * 3;
    EXPECT_EQ(p[0], static_cast<uint8_t>(s.sx));
    EXPECT_EQ(p[1], static_cast<uint8_t>(s.sy));
    EXPECT_EQ(p[2], static_cast<uint8_t>(s.sx >> 8));
  }
}

TEST(ClassifierPrepare, RowsKeepTheirMemoryOrderForBottomUpBitmaps) {
  Bitmap b(4, 3, 24, 4);
  for (int y = 0; y < 3; ++y) b.At(0, y)[0] = static_cast<uint8_t>(10 * y);
  // Bottom-up: scan0 is the last row in memory and the stride negative.
  int w = 4, h = 3;
  std::unique_ptr<StatisticsImage> image(
      PrepareClassifierImage(b.At(0, 2), 24, -b.stride, w, h));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Pixels()[0], 20);
  EXPECT_EQ(image->Pixels()[12], 10);
  EXPECT_EQ(image->Pixels()[24], 0);
}

TEST(ClassifierPrepare, RefusesOtherFormats) {
  Bitmap b(4, 4, 24);
  int w = 4, h = 4;
  EXPECT_EQ(PrepareClassifierImage(b.data.data(), 8, b.stride, w, h), nullptr);
  EXPECT_EQ(PrepareClassifierImage(nullptr, 24, b.stride, w, h), nullptr);
  int zero = 0;
  EXPECT_EQ(PrepareClassifierImage(b.data.data(), 24, b.stride, zero, h), nullptr);
  for (ULONG format : {ULONG(BMF_8BPP), ULONG(BMF_JPEG), ULONG(BMF_PNG), ULONG(BMF_16BPP)}) {
    SURFOBJ s = b.Surface(format);
    EXPECT_EQ(ClassifyImage(&s), 0) << format;
  }
  EXPECT_EQ(ClassifyImage(nullptr), 0);
}

TEST(ClassifierPlanes, GraySaturationAndHue) {
  struct Case {
    uint8_t b0, b1, b2;
    uint8_t gray, saturation, hue;
  } cases[] = {
      {5, 5, 5, 5, 0, 255},
      {0, 0, 0, 0, 0, 255},
      {1, 1, 2, 1, 0, 210},         // b2 alone largest: 168 + 84 * 1/2
      {9, 9, 1, 6, 213, 84},        // (19)/3 = 6; (1 - 1/6) * 255 = 212.5 -> 213
      {9, 1, 9, 6, 213, 252},
      {1, 9, 9, 6, 213, 168},
      {200, 30, 10, 80, 223, 63},   // 84 * 30/40; (1 - 10/80) * 255 = 223.1
      {200, 0, 0, 67, 255, 42},
      {10, 200, 30, 80, 223, 147},  // 84 + 84 * 30/40
      {0, 200, 0, 67, 255, 126},
      {30, 10, 200, 80, 223, 231},  // 168 + 84 * 30/40
      {0, 0, 200, 67, 255, 210},
      {200, 1, 2, 68, 251, 28},     // 84 * 1/3 = 28; (1 - 1/68) * 255 = 251.25
      {90, 90, 60, 80, 64, 84},     // (1 - 60/80) * 255 = 63.75
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifierGray(c.b0, c.b1, c.b2), c.gray) << int(c.b0) << "," << int(c.b1) << "," << int(c.b2);
    EXPECT_EQ(ClassifierSaturation(c.b0, c.b1, c.b2), c.saturation) << int(c.b0) << "," << int(c.b1) << "," << int(c.b2);
    EXPECT_EQ(ClassifierHue(c.b0, c.b1, c.b2), c.hue) << int(c.b0) << "," << int(c.b1) << "," << int(c.b2);
  }
}

TEST(ClassifierPlanes, EdgeAveragesTheDiagonalNeighbours) {
  // 3 x 3: the centre (30, 60, 90), the rest black except (2, 0) = (3, 3, 4).
  std::vector<uint8_t> px(27, 0);
  auto set = [&](int x, int y, uint8_t a, uint8_t b, uint8_t c) {
    px[(y * 3 + x) * 3] = a;
    px[(y * 3 + x) * 3 + 1] = b;
    px[(y * 3 + x) * 3 + 2] = c;
  };
  set(1, 1, 30, 60, 90);
  set(2, 0, 3, 3, 4);
  StatisticsImage image(px.data(), 3, 3, false);
  const uint8_t* edge = image.Edge();
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge[0], 60);  // one neighbour (the centre): 180 / 3
  EXPECT_EQ(edge[1], 0);   // (1, 0): neighbours (0, 1) and (2, 1), both black
  // (2, 0): one neighbour, the centre: |27| + |57| + |86| = 170, / 3 = 56.7.
  EXPECT_EQ(edge[2], 57);
  // Centre: four neighbours: 180 * 3 + 170 = 710, / 12 = 59.2.
  EXPECT_EQ(edge[4], 59);
  // (0, 1): neighbours (1, 0) and (1, 2), black.
  EXPECT_EQ(edge[3], 0);
}

TEST(ClassifierStatistics, SingleColourImage) {
  Bitmap b(10, 10, 24);
  b.Fill(10, 20, 30);
  StatisticsImage image(b.data.data(), 10, 10, false);
  StatisticList list;
  for (int i = 0; i < kImageStatisticCount; ++i) list.present[i] = true;
  ComputeImageStatistics(image, list);
  struct Expected {
    int index;
    double value;
  } expected[] = {
      {0, -2048.0},  // one bin of 100 with m = 100/256: -256 * log2(256)
      {2, 0.0},   {3, 0.0},   {4, 0.0},
      {7, 128.0},    // gray 20, lowest 10: (1 - 10/20) * 255 = 127.5
      {10, 0.0},     // one colour never changes a bucket
      {12, 100.0}, {13, 0.0},
      {14, 100.0},   // bytes not all equal
      {15, 30.0},    // |10 - 30| + |10 - 20|
      {16, 500.0},   {17, 500.0},
      {18, 100.0}, {19, 0.0},
  };
  for (const Expected& e : expected) EXPECT_NEAR(list.records[e.index].value, e.value, 1e-9) << e.index;
  // One level has no threshold between classes.
  for (int missing : {5, 6, 8, 9, 11}) EXPECT_EQ(list.records[missing].value, kMissingStatistic) << missing;
  // The standard deviation of the counts: one bin of 100, 255 empty.
  const double m = 100.0 / 256;
  EXPECT_NEAR(list.records[1].value, std::sqrt(((100 - m) * (100 - m) + 255 * m * m) / 256), 1e-9);

  Bitmap g(10, 10, 24);
  g.Fill(50, 50, 50);
  StatisticsImage gray(g.data.data(), 10, 10, false);
  StatisticList only;
  only.present[10] = only.present[14] = only.present[7] = true;
  ComputeImageStatistics(gray, only);
  EXPECT_EQ(only.records[10].value, 0.0);
  EXPECT_EQ(only.records[14].value, 0.0);
  EXPECT_EQ(only.records[7].value, 0.0);
  EXPECT_EQ(only.records[0].value, kMissingStatistic);  // not requested
}

TEST(ClassifierStatistics, ColourChangesCountPerBucket) {
  // A and B share the bucket of low nibbles 0; C has its own.
  const uint8_t px[] = {0x10, 0x20, 0x30, 0, 0, 0, 1, 2, 3, 0x10, 0x20, 0x30, 1, 2, 3};
  StatisticsImage image(px, 5, 1, false);
  StatisticList list;
  list.present[10] = true;
  ComputeImageStatistics(image, list);
  EXPECT_EQ(list.records[10].value, 2.0);  // A -> B, B -> A
}

TEST(ClassifierStatistics, TwoLevelsSplitAtTheVarianceThreshold) {
  // A quarter of the pixels at gray 50, the rest at 200; hues 84 (b0 and
  // b1 largest) and 255 (gray).
  Bitmap b(8, 8, 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = b.At(x, y);
      if (y < 2) {
        p[0] = p[1] = 60;
        p[2] = 30;  // gray (151) / 3 = 50
      } else {
        p[0] = p[1] = p[2] = 200;
      }
    }
  StatisticsImage image(b.data.data(), 8, 8, false);
  StatisticList list;
  for (int i : {11, 12, 13, 14, 18, 19}) list.present[i] = true;
  ComputeImageStatistics(image, list);
  EXPECT_DOUBLE_EQ(list.records[11].value, 25.0);
  EXPECT_DOUBLE_EQ(list.records[12].value, 100.0);
  EXPECT_DOUBLE_EQ(list.records[13].value, 0.0);
  EXPECT_DOUBLE_EQ(list.records[14].value, 25.0);
  EXPECT_DOUBLE_EQ(list.records[18].value, 100.0);
  EXPECT_DOUBLE_EQ(list.records[19].value, 0.0);
  EXPECT_EQ(image.HueHistogram()[84], 16u);
  EXPECT_EQ(image.HueHistogram()[255], 48u);
}

TEST(ClassifierStatistics, StrongEdges) {
  // Columns alternate black and (30, 30, 30): every diagonal neighbour
  // differs by 90 over three channels: edge 30 everywhere.
  Bitmap b(4, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 1; x < 4; x += 2) b.At(x, y)[0] = b.At(x, y)[1] = b.At(x, y)[2] = 30;
  StatisticsImage image(b.data.data(), 4, 4, false);
  StatisticList list;
  list.present[2] = list.present[3] = list.present[4] = true;
  ComputeImageStatistics(image, list);
  EXPECT_DOUBLE_EQ(list.records[2].value, 1.0);
  EXPECT_DOUBLE_EQ(list.records[3].value, 30.0);
  EXPECT_DOUBLE_EQ(list.records[4].value, 30.0);
}

TEST(UpperTailProbability, TableInterpolationAndTail) {
  struct Case {
    double z, p;
  } cases[] = {
      {-1.0, 0.5},
      {0.0, 0.5},
      {0.05, 0.5 - 0.0199},
      {1.0, 0.5 - 0.3413},
      {2.95, 0.5 - 0.4984},
      {3.0, 0.0013},
      {3.25, 0.0013 * 0.5625},
  };
  for (const Case& c : cases) EXPECT_NEAR(UpperTailProbability(c.z), c.p, 1e-12) << c.z;
  EXPECT_GE(UpperTailProbability(1e9), 0.0);
  EXPECT_LT(UpperTailProbability(1e9), 1e-300);
}

ImageStatistic Record(int index, double meanA, double spreadA, double meanB, double spreadB, double threshold,
                      double weight, double value) {
  ImageStatistic r;
  r.index = index;
  r.meanA = meanA;
  r.spreadA = spreadA;
  r.meanB = meanB;
  r.spreadB = spreadB;
  r.threshold = threshold;
  r.weight = weight;
  r.value = value;
  return r;
}

TEST(ClassifierVote, ValueOnTheThresholdBelongsToAExactlyWhenMeanAIsNotAbove) {
  struct Case {
    double meanA;
    int expected;
  } cases[] = {{10.0, kClassPhoto}, {9.0, kClassPhoto}, {11.0, kClassOther}};
  for (const Case& c : cases) {
    StatisticList list;
    list.present[4] = true;
    list.records[4] = Record(4, c.meanA, 1, 20, 1, 10.0, 1.0, 10.0);
    EXPECT_EQ(VoteStatistics(list), c.expected) << c.meanA;
  }
}

TEST(ClassifierVote, WeightsAndScores) {
  // Record 2 votes A: zA = 0.2 (P 0.4207), zB = 0.8 (P 0.2119); record 7
  // votes B with the mirror numbers: equal scores, so the weights decide
  // and a tie goes to A.
  struct Case {
    double weightA, weightB;
    int expected;
  } cases[] = {{0.30, 0.31, kClassOther}, {0.31, 0.30, kClassPhoto}, {0.30, 0.30, kClassPhoto}};
  for (const Case& c : cases) {
    StatisticList list;
    list.present[2] = list.present[7] = true;
    list.records[2] = Record(2, 0, 10, 10, 10, 5, c.weightA, 2);
    list.records[7] = Record(7, 0, 10, 10, 10, 5, c.weightB, 8);
    EXPECT_EQ(VoteStatistics(list), c.expected);
  }
  // A missing value does not vote.
  StatisticList list;
  list.present[2] = list.present[7] = true;
  list.records[2] = Record(2, 0, 10, 10, 10, 5, 0.01, 2);
  list.records[7] = Record(7, 0, 10, 10, 10, 5, 0.9, kMissingStatistic);
  EXPECT_EQ(VoteStatistics(list), kClassPhoto);
}

TEST(ClassifierVote, EvaluatorSixteenAtTheClassMeans) {
  StatisticList list;
  ASSERT_TRUE(FillEvaluatorStatistics(16, list));
  const int indexes[] = {0, 3, 10, 13, 17};
  int count = 0;
  for (int i = 0; i < kImageStatisticCount; ++i) count += list.present[i];
  EXPECT_EQ(count, 5);
  StatisticList atA = list, atB = list;
  for (int i : indexes) {
    ASSERT_TRUE(list.present[i]);
    atA.records[i].value = list.records[i].meanA;
    atB.records[i].value = list.records[i].meanB;
  }
  EXPECT_EQ(VoteStatistics(atA), kClassPhoto);
  EXPECT_EQ(VoteStatistics(atB), kClassOther);
  // Entropy at mean A (score 0.5 / 0.0625 * 0.222 = 1.78 for A) against the
  // edge strength at mean B (zA = 3.50: score 0.5 / 0.000308 * 0.2585 for B).
  StatisticList mixed = list;
  mixed.records[0].value = list.records[0].meanA;
  mixed.records[3].value = list.records[3].meanB;
  EXPECT_EQ(VoteStatistics(mixed), kClassOther);
  StatisticList none;
  EXPECT_FALSE(FillEvaluatorStatistics(12, none));
}

TEST(ClassifyImage, UniformGrayRampIsAPhotoAndASingleColourIsNot) {
  // 256 x 256, column x has gray x: a flat gray histogram (entropy 0, half
  // the pixels in the 128 least frequent levels), no strong edge, no
  // chroma, and 16 * 15 + 255 * 256 = 65520 colour changes: every
  // statistic of the start node votes photo.
  Bitmap ramp(256, 256, 24);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ramp.At(x, y)[0] = ramp.At(x, y)[1] = ramp.At(x, y)[2] = static_cast<uint8_t>(x);
  StatisticsImage image(ramp.data.data(), 256, 256, false);
  StatisticList list;
  FillEvaluatorStatistics(16, list);
  ComputeImageStatistics(image, list);
  EXPECT_NEAR(list.records[0].value, 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(list.records[3].value, 0.0);
  EXPECT_DOUBLE_EQ(list.records[10].value, 65520.0);
  EXPECT_DOUBLE_EQ(list.records[13].value, 50.0);
  EXPECT_DOUBLE_EQ(list.records[17].value, 0.0);
  SURFOBJ s = ramp.Surface(BMF_24BPP);
  EXPECT_EQ(ClassifyImage(&s), kClassPhoto);

  // One colour: the entropy -2048 lies 2.5 spreads from mean B and 10 from
  // mean A, which outweighs everything else.
  Bitmap flat(64, 64, 32);
  flat.Fill(128, 128, 128);
  SURFOBJ f = flat.Surface(BMF_32BPP);
  EXPECT_EQ(ClassifyImage(&f), kClassOther);
}

}  // namespace
