// The photo classifier: image statistics of a 24- or 32-bit bitmap and the
// trained decision nodes that vote, with a Gaussian score per statistic,
// between the classes photo (1000) and other (1100).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/unidrv.h"

constexpr int kClassPhoto = 1000;
constexpr int kClassOther = 1100;
constexpr int kImageStatisticCount = 20;
// The value of a statistic that was not computed.
constexpr double kMissingStatistic = -99999.999;

// One statistic as a node scores it: its trained numbers and the image's
// value.
struct ImageStatistic {
  int index = 0;  // 0..19
  int classA = kClassPhoto;
  double meanA = 0;
  double spreadA = 0;
  int classB = kClassOther;
  double meanB = 0;
  double spreadB = 0;
  double threshold = 0;
  double weight = 0;
  double value = kMissingStatistic;
};

// The records of one evaluator, at the positions of their statistic index.
struct StatisticList {
  bool present[kImageStatisticCount] = {};
  ImageStatistic records[kImageStatisticCount];
};

// Fills `list` with the trained records of evaluator `evaluator`; false for
// an evaluator that does not exist (the list is then empty).
bool FillEvaluatorStatistics(int evaluator, StatisticList& list);

// The reduced image the statistics are taken on: packed rows of 3 bytes per
// pixel (the surface's first, second and third byte) and the derived planes
// and histograms, built on first use.
class StatisticsImage {
 public:
  // Takes `pixels` (width * height * 3 bytes); owned says whether it is
  // freed (delete[]) with the image.
  StatisticsImage(const uint8_t* pixels, int width, int height, bool owned);
  StatisticsImage(const StatisticsImage&) = delete;
  StatisticsImage& operator=(const StatisticsImage&) = delete;
  ~StatisticsImage();

  int Width() const { return width_; }
  int Height() const { return height_; }
  size_t PixelCount() const { return static_cast<size_t>(width_) * height_; }
  const uint8_t* Pixels() const { return pixels_; }
  bool Owned() const { return owned_; }

  // Planes of width * height bytes; null when memory runs out.
  const uint8_t* Channel(int c);
  const uint8_t* Gray();
  const uint8_t* Edge();
  const uint8_t* Saturation();
  const uint8_t* Hue();
  // 256-entry histograms; null when the plane cannot be built.
  const uint32_t* GrayHistogram();
  const uint32_t* HueHistogram();

 private:
  // Derived planes and histograms, built on first use.
  bool BuildChannels();
  const uint8_t* pixels_;
  int width_;
  int height_;
  bool owned_;
  uint8_t* channels_[3] = {};
  uint8_t* gray_ = nullptr;
  uint8_t* edge_ = nullptr;
  uint8_t* saturation_ = nullptr;
  uint8_t* hue_ = nullptr;
  uint32_t* grayHistogram_ = nullptr;
  uint32_t* hueHistogram_ = nullptr;
};

// Per-pixel rules of the derived planes (b0, b1, b2 as stored).
uint8_t ClassifierGray(uint8_t b0, uint8_t b1, uint8_t b2);
uint8_t ClassifierSaturation(uint8_t b0, uint8_t b1, uint8_t b2);
uint8_t ClassifierHue(uint8_t b0, uint8_t b1, uint8_t b2);

// Reduces or packs a 24/32-bit bitmap (rows `stride` bytes apart, negative
// for bottom-up memory order) for the statistics. width and height are
// updated to the statistics image's size. Null when the format is not 24
// or 32 bpp, the sizes are not positive or memory runs out.
StatisticsImage* PrepareClassifierImage(const uint8_t* scan0, int bitsPerPixel, LONG stride, int& width,
                                        int& height);
// The same from a surface (BMF_24BPP or BMF_32BPP, rows from pvScan0 at
// lDelta).
StatisticsImage* PrepareClassifierImage(const SURFOBJ* surface, int& width, int& height);

// Fills the value of every present record of `list`; the others keep the
// missing value. Statistics 5, 6, 8 and 9 are always missing.
void ComputeImageStatistics(StatisticsImage& image, StatisticList& list);

// The normal distribution's upper-tail probability used to score a
// statistic's distance from a class mean.
double UpperTailProbability(double z);

// The class `list`'s records vote for (class A or B of the records).
int VoteStatistics(const StatisticList& list);

// 1000 (photo) or 1100 (other); 0 when the surface is neither 24 nor 32 bpp
// or cannot be prepared.
int ClassifyImage(const SURFOBJ* surface);
// The same on bitmap bits.
int ClassifyImage(const uint8_t* scan0, int bitsPerPixel, LONG stride, int width, int height);
