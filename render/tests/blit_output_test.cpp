// The image writer's PCL XL output: graphics state, clip, the compression
// race and the three-pass mask, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "blit_test_support.h"
#include "render/image/huelight.h"
#include "render/pclxl/jpeg_compress.h"

using blittest::Device;
using blittest::SurfacePtr;
using pclxltest::Hex;
using pclxltest::ToHex;

namespace {

// PushGS, SetClipToPage, cursor (10, 20), opaque modes and ROP 0xCC.
const char* kPrefix = "61 69 D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B";
const char* kRgb = "C0 02 F8 03 6A";
const char* kGray = "C0 01 F8 03 6A";

std::string BeginImage(int mapping, int depth, int sw, int sh, int tw, int th) {
  char b[160];
  std::snprintf(b, sizeof b, "C0 %02X F8 64 C0 %02X F8 62 C1 %02X 00 F8 6C C1 %02X 00 F8 6B D1 %02X 00 %02X 00 F8 67 B0",
                mapping, depth, sw, sh, tw, th);
  return b;
}

std::string ReadImage(int blockHeight, int compression) {
  char b[80];
  std::snprintf(b, sizeof b, "C1 00 00 F8 6D C1 %02X 00 F8 63 C0 %02X F8 65 B1", blockHeight, compression);
  return b;
}

std::string Box(int l, int t, int r, int b) {
  char s[64];
  std::snprintf(s, sizeof s, "E3 %02X %02X %02X %02X %02X %02X %02X %02X", l & 255, (l >> 8) & 255, t & 255,
                (t >> 8) & 255, r & 255, (r >> 8) & 255, b & 255, (b >> 8) & 255);
  return s;
}

std::vector<uint8_t> Join(std::initializer_list<std::string> parts) {
  std::string all;
  for (const auto& p : parts) all += p + " ";
  return Hex(all);
}

struct RaceCase {
  const char* name;
  ULONG format;
  LONG width, height;
  std::vector<uint8_t> pixels;  // rows, padded
  bool deltaAllowed;
  int compression;
  const char* data;  // the ReadImage payload with its length
};

class BlitOutput : public ::testing::TestWithParam<RaceCase> {};

TEST_P(BlitOutput, RaceTakesTheStrictlySmallestCandidate) {
  const RaceCase& c = GetParam();
  Device d;
  SurfacePtr image(blittest::Surface(c.format, c.width, c.height, c.pixels, true));
  ASSERT_TRUE(image);
  CHuelightImage writer(c.deltaAllowed);
  RECTL source{0, 0, c.width, c.height};
  RECTL target{10, 20, 10 + c.width, 20 + c.height};
  ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, nullptr, nullptr, &source, &target, nullptr,
                               0xCCCC, kWriteRaster, false, ImageClassOther, 0),
            0);
  const auto expected = Join({kPrefix, c.format == BMF_8BPP ? kGray : kRgb,
                              BeginImage(0, 2, c.width, c.height, c.width, c.height), ReadImage(c.height, c.compression),
                              c.data, "B2 60"});
  EXPECT_EQ(ToHex(d.spooled), ToHex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlitOutput,
    ::testing::Values(
        // Four raw bytes beat RLE (5) and delta row (2 + 4).
        RaceCase{"Raw", BMF_24BPP, 1, 1, {1, 2, 3, 0}, true, 0, "FB 04 01 02 03 00"},
        // Eight equal bytes: one repeat run.
        RaceCase{"Rle", BMF_8BPP, 8, 1, {7, 7, 7, 7, 7, 7, 7, 7}, true, 1, "FB 02 F9 07"},
        // A second row equal to the first costs only its length word.
        RaceCase{"DeltaRow",
                 BMF_8BPP,
                 8,
                 2,
                 {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8},
                 true,
                 3,
                 "FB 0D 09 00 E0 01 02 03 04 05 06 07 08 00 00"},
        // Without delta row on the device the repeat runs win.
        RaceCase{"RleWithoutDelta", BMF_8BPP, 8, 2, std::vector<uint8_t>(16, 7), false, 1, "FB 02 F1 07"},
        // RLE as long as the raw rows (12 bytes): raw stays.
        RaceCase{"RleEqualKeepsRaw",
                 BMF_8BPP,
                 9,
                 1,
                 {1, 2, 3, 4, 5, 9, 9, 9, 9, 0, 0, 0},
                 true,
                 0,
                 "FB 0C 01 02 03 04 05 09 09 09 09 00 00 00"}),
    [](const ::testing::TestParamInfo<RaceCase>& i) { return std::string(i.param.name); });

TEST(BlitOutputCodes, RopClassesAndRunLengthCode) {
  struct { uint8_t rop; int cls; } rops[] = {{0x00, 1}, {0xFF, 1}, {0xF0, 2}, {0xCC, 4}, {0x66, 4}, {0xAA, 8},
                                             {0x5A, 10}, {0x88, 12}, {0xB8, 14}};
  for (const auto& r : rops) EXPECT_EQ(RopClass(r.rop), r.cls) << std::hex << int(r.rop);

  struct { std::vector<uint8_t> in; const char* out; } runs[] = {
      {{1, 2, 3}, "02 01 02 03"},
      {{5, 5, 5}, "02 05 05 05"},             // three equal bytes stay literal
      {{5, 5, 5, 5, 1}, "FD 05 00 01"},       // four make a repeat
      {std::vector<uint8_t>(130, 7), "81 07 FF 07"},  // 128 and the 2 left over
      {std::vector<uint8_t>(129, 7), "81 07 00 07"},  // a single byte left over is a literal
  };
  for (const auto& r : runs) {
    std::vector<uint8_t> out(r.in.size() * 2 + 8);
    const int32_t n = CompressImageRLE(out.data(), static_cast<uint32_t>(out.size()), r.in.data(),
                                       static_cast<uint32_t>(r.in.size()));
    ASSERT_GT(n, 0);
    // Asked to stop at its own length the coding gives up; one byte more
    // and it codes the same bytes.
    std::vector<uint8_t> bounded(out.size());
    EXPECT_LT(CompressImageRLE(bounded.data(), static_cast<uint32_t>(bounded.size()), r.in.data(),
                               static_cast<uint32_t>(r.in.size()), static_cast<uint32_t>(n)),
              0);
    EXPECT_EQ(CompressImageRLE(bounded.data(), static_cast<uint32_t>(bounded.size()), r.in.data(),
                               static_cast<uint32_t>(r.in.size()), static_cast<uint32_t>(n) + 1),
              n);
    out.resize(static_cast<size_t>(n));
    bounded.resize(static_cast<size_t>(n));
    EXPECT_EQ(ToHex(out), ToHex(Hex(r.out)));
    EXPECT_EQ(bounded, out);
  }
  // Longer stretches, where equal neighbours are looked for eight bytes at
  // a time: a run after twenty literals, a pair inside literals, literals
  // past 128, and runs at each place in an eight-byte word.
  auto seq = [](int from, int count) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i) v.push_back(static_cast<uint8_t>(from + i));
    return v;
  };
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  std::vector<uint8_t> spread;
  for (int i = 0; i < 160; ++i) spread.push_back(static_cast<uint8_t>(i * 7));
  struct { std::vector<uint8_t> in, out; } longer[] = {
      {cat({seq(1, 20), {9, 9, 9, 9}, seq(21, 10)}), cat({{19}, seq(1, 20), {0xFD, 9}, {9}, seq(21, 10)})},
      {cat({seq(1, 10), {7, 7}, seq(11, 10)}), cat({{21}, seq(1, 10), {7, 7}, seq(11, 10)})},
      {spread, cat({{127}, {spread.begin(), spread.begin() + 128}, {31}, {spread.begin() + 128, spread.end()}})},
  };
  for (int at = 0; at < 9; ++at) {
    // `at` literals, then five equal bytes, then nine literals.
    std::vector<uint8_t> in = cat({seq(1, at), {200, 200, 200, 200, 200}, seq(100, 9)});
    std::vector<uint8_t> out = at ? cat({{static_cast<uint8_t>(at - 1)}, seq(1, at)}) : std::vector<uint8_t>{};
    out = cat({out, {0xFC, 200, 8}, seq(100, 9)});
    std::vector<uint8_t> coded(in.size() * 2 + 8);
    const int32_t n = CompressImageRLE(coded.data(), static_cast<uint32_t>(coded.size()), in.data(),
                                       static_cast<uint32_t>(in.size()));
    ASSERT_GT(n, 0) << at;
    coded.resize(static_cast<size_t>(n));
    EXPECT_EQ(ToHex(coded), ToHex(out)) << at;
  }
  for (size_t k = 0; k < std::size(longer); ++k) {
    const auto& r = longer[k];
    std::vector<uint8_t> coded(r.in.size() * 2 + 8);
    const int32_t n = CompressImageRLE(coded.data(), static_cast<uint32_t>(coded.size()), r.in.data(),
                                       static_cast<uint32_t>(r.in.size()));
    ASSERT_GT(n, 0) << k;
    coded.resize(static_cast<size_t>(n));
    EXPECT_EQ(ToHex(coded), ToHex(r.out)) << k;
  }
  // Too little room is a failed candidate (negative), never a winner.
  std::vector<uint8_t> in(64, 1), small(64);
  EXPECT_LT(CompressImageRLE(small.data(), 64, in.data(), 64), 0);
}

TEST(BlitOutputCodes, FailedRunLengthNeverWinsTheRace) {
  // 64 distinct bytes whose RLE form needs more room than its buffer would
  // allow is still never chosen; raw is sent.
  Device d;
  std::vector<uint8_t> px(64);
  for (int i = 0; i < 64; ++i) px[i] = static_cast<uint8_t>(i * 3 + 1);
  SurfacePtr image(blittest::Surface(BMF_8BPP, 64, 1, px, true));
  CHuelightImage writer(false);
  RECTL s{0, 0, 64, 1}, t{10, 20, 74, 21};
  ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                               kWriteRaster, false, ImageClassOther, 0),
            0);
  const std::string hex = ToHex(d.spooled);
  EXPECT_NE(hex.find(ReadImage(1, 0)), std::string::npos);
  EXPECT_NE(hex.find("FB 40 01 04 07"), std::string::npos);
}

struct RopCase {
  const char* name;
  ROP4 rop4;
  int result;
  std::string expected;
};

class BlitRop : public ::testing::TestWithParam<RopCase> {};

TEST_P(BlitRop, FillsDeclinesOrTurnsTransparent) {
  const RopCase& c = GetParam();
  Device d;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}, true));
  CHuelightImage writer(false);
  RECTL s{0, 0, 1, 1}, t{10, 20, 11, 21};
  EXPECT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr, c.rop4,
                               kWriteRaster, false, ImageClassOther, 0),
            c.result);
  EXPECT_EQ(ToHex(d.spooled), ToHex(Hex(c.expected)));
}

const std::string kTail = std::string(kRgb) + " " + BeginImage(0, 2, 1, 1, 1, 1) + " " + ReadImage(1, 0) +
                          " FB 04 01 02 03 00 B2 60";

INSTANTIATE_TEST_SUITE_P(
    Cases, BlitRop,
    ::testing::Values(
        // BLACKNESS: a filled rectangle of gray 0.0, no image.
        RopCase{"Blackness", 0x0000, 0,
                "61 69 D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 00 F8 2C 7B "
                "C5 00 00 00 00 F8 09 63 C0 00 F8 05 79 85 E3 0A 00 14 00 0B 00 15 00 F8 42 A1 86 60"},
        // WHITENESS: gray 255.0.
        RopCase{"Whiteness", 0xFFFF, 0,
                "61 69 D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 FF F8 2C 7B "
                "C5 00 00 7F 43 F8 09 63 C0 00 F8 05 79 85 E3 0A 00 14 00 0B 00 15 00 F8 42 A1 86 60"},
        // A pattern ROP: the graphics state is closed again and the core draws.
        RopCase{"PatternCopy", 0xF0F0, 1,
                "61 69 D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 F0 F8 2C 7B 60"},
        RopCase{"PatternInvert", 0x5A5A, 1,
                "61 69 D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 5A F8 2C 7B 60"},
        // Background ROP 0xAA: transparent paint and source.
        RopCase{"TransparentBackground", 0xAACC, 0,
                ("61 69 D3 0A 00 14 00 F8 4C 6B C0 01 F8 2D 78 C0 01 F8 2D 7C C0 CC F8 2C 7B " + kTail)}),
    [](const ::testing::TestParamInfo<RopCase>& i) { return std::string(i.param.name); });

TEST(BlitOutputDeclines, BrushXlateEntriesAndOtherFormats) {
  Device d;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}, true));
  SurfacePtr mono(blittest::Surface(BMF_1BPP, 1, 1, {0x80, 0, 0, 0}, true));
  CHuelightImage writer(false);
  RECTL s{0, 0, 1, 1}, t{10, 20, 11, 21};
  BRUSHOBJ brush{0, nullptr, 0};
  ULONG table[2] = {0, 0xFFFFFF};
  XLATEOBJ xlate{};
  xlate.flXlate = XO_TABLE;
  xlate.cEntries = 2;
  xlate.pulXlate = table;
  EXPECT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, nullptr, &brush, &s, &t, nullptr, 0xCCCC,
                               kWriteRaster, false, 2, 0), 1);
  EXPECT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, &xlate, nullptr, &s, &t, nullptr, 0xCCCC,
                               kWriteRaster, false, 2, 0), 1);
  EXPECT_EQ(writer.OutputImage(d.pdevobj(), mono.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                               kWriteRaster, false, 2, 0), 1);
  EXPECT_TRUE(d.spooled.empty());
}

TEST(BlitOutputVendor, PhotosOnlyAreBracketed) {
  const std::string on = "C2 D0 F0 78 6A F8 91 C0 01 F8 93 46", off = "C2 D0 F0 78 6A F8 91 C0 00 F8 93 46";
  for (int imageClass : {ImageClassPhoto, ImageClassOther}) {
    Device d;
    SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}, true));
    CHuelightImage writer(false);
    RECTL s{0, 0, 1, 1}, t{10, 20, 11, 21};
    ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                                 kWriteRaster, true, imageClass, 0), 0);
    const auto expected =
        imageClass == ImageClassPhoto
            ? Join({kPrefix, kRgb, on, BeginImage(0, 2, 1, 1, 1, 1), ReadImage(1, 0), "FB 04 01 02 03 00 B2", off, "60"})
            : Join({kPrefix, kRgb, BeginImage(0, 2, 1, 1, 1, 1), ReadImage(1, 0), "FB 04 01 02 03 00 B2 60"});
    EXPECT_EQ(ToHex(d.spooled), ToHex(expected)) << imageClass;
  }
  // The colour-mode command on its own: mode 1 writes the on-form.
  Device d;
  CHuelightImage writer(false);
  EXPECT_EQ(writer.SendColorModeCommand(1, d.pdevobj()), 1);
  EXPECT_EQ(ToHex(d.spooled), on);
  EXPECT_EQ(writer.SendColorModeCommand(0, d.pdevobj()), 0);
  EXPECT_EQ(writer.SendColorModeCommand(2, d.pdevobj()), 0);
  EXPECT_EQ(ToHex(d.spooled), on);
}

struct MaskCase {
  const char* name;
  LONG width, height;           // the mask's pixels
  std::vector<uint8_t> bits;    // its rows, padded to four bytes
  bool deltaAllowed;
  int compression;
  const char* data;             // the mask's ReadImage payload with its length
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class BlitOutputMask : public ::testing::TestWithParam<MaskCase> {};

// The colour pass, the mask pass and the colour pass again; the mask goes
// in the shortest form the device takes.
TEST_P(BlitOutputMask, TransparencyIsThreePasses) {
  const MaskCase& c = GetParam();
  Device d;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}, true));
  SurfacePtr mask(blittest::Surface(BMF_1BPP, c.width, c.height, c.bits, true));
  ASSERT_TRUE(image && mask);
  CHuelightImage writer(c.deltaAllowed);
  RECTL s{0, 0, 1, 1}, t{10, 20, 12, 22};
  ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), mask.get(), nullptr, nullptr, nullptr, &s, &t, nullptr,
                               0xCCCC, kWriteRaster, false, ImageClassOther, 0),
            0);
  // The 1 x 1 colour image is shortest raw whatever the device takes.
  const std::string cursor = "D3 0A 00 14 00 F8 4C 6B";
  const std::string passA = cursor + " C0 66 F8 2C 7B " + kRgb + " " + BeginImage(0, 2, 1, 1, 2, 2) + " " +
                            ReadImage(1, 0) + " FB 04 01 02 03 00 B2";
  const std::string passB = cursor + " C0 88 F8 2C 7B C0 00 F8 04 63 " +
                            "C0 02 F8 03 C0 02 F8 02 C8 C1 06 00 FF FF FF 00 00 00 F8 06 6A " +
                            BeginImage(1, 0, c.width, c.height, 2, 2) + " " + ReadImage(c.height, c.compression) + " " +
                            c.data + " B2";
  EXPECT_EQ(ToHex(d.spooled), ToHex(Join({kPrefix, passA, passB, passA, "60"})));
}

// Two rows of 64 pixels: a blank row, then one with eight pixels set in
// its middle (bytes 3 and 4).
const std::vector<uint8_t> kSpotMask = {0, 0, 0, 0,    0,    0, 0, 0,  //
                                        0, 0, 0, 0x0F, 0xF0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, BlitOutputMask,
    ::testing::Values(
        // One pixel: run-length coding (a literal of four, five bytes) is
        // longer than the padded row.
        MaskCase{"Raw", 1, 1, {0x80, 0, 0, 0}, false, 0, "FB 04 80 00 00 00"},
        // Without delta row: eleven clear bytes as a repeat (F6 00), then
        // a literal of five (04 0F F0 00 00 00): 8 bytes for 16.
        MaskCase{"RunLengthWhereDeltaRowIsNotSent", 64, 2, kSpotMask, false, 1, "FB 08 F6 00 04 0F F0 00 00 00"},
        // With delta row: the blank row equals the blank seed (length 0),
        // the second replaces two bytes at offset 3 (23 0F F0): 7 bytes.
        MaskCase{"DeltaRowWhenShorter", 64, 2, kSpotMask, true, 3, "FB 07 00 00 03 00 23 0F F0"},
        // Four rows of 32 set pixels: one repeat of sixteen FF (F1 FF)
        // beats delta row (05 00 60 FF FF FF FF, then three empty rows: 13).
        MaskCase{"RunLengthWhenShorterThanDeltaRow", 32, 4, std::vector<uint8_t>(16, 0xFF), true, 1, "FB 02 F1 FF"}),
    [](const ::testing::TestParamInfo<MaskCase>& i) { return std::string(i.param.name); });

// Clip rectangles (i, 0, i + 1, 1) for i below n.
CLIPOBJ* StripClip(ULONG n) {
  std::vector<RECTL> rects;
  for (ULONG i = 0; i < n; ++i) rects.push_back(RECTL{LONG(i), 0, LONG(i) + 1, 1});
  CLIPOBJ* clip = EngCreateClip();
  platform::SetClipRectangles(clip, rects.data(), n);
  return clip;
}

std::string AfterClip() {
  return "D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B " + std::string(kRgb) + " " +
         BeginImage(0, 2, 1, 1, 1, 1) + " " + ReadImage(1, 0) + " FB 04 01 02 03 00 B2 60";
}

TEST(BlitOutputClip, UpTo256RectanglesAreRectanglesBeyondThatAPath) {
  for (ULONG n : {256u, 257u}) {
    Device d;
    SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}, true));
    CHuelightImage writer(false);
    CLIPOBJ* clip = StripClip(n);
    RECTL s{0, 0, 1, 1}, t{10, 20, 11, 21};
    ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, clip, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                                 kWriteRaster, false, ImageClassOther, 0),
              0);
    EngDeleteClip(clip);
    std::string expected = "61 C0 01 F8 54 7F 85 ";
    if (n == 256) {
      expected += "D3 0A 00 14 00 F8 4C 6B ";
      for (ULONG i = 0; i < n; ++i) expected += Box(int(i), 0, int(i) + 1, 1) + " F8 42 A1 ";
    } else {
      char b[200];
      for (ULONG i = 0; i < n; ++i) {
        const int x = int(i), r = x + 1;
        std::snprintf(b, sizeof b,
                      "D3 %02X %02X 00 00 F8 4C 6B C1 03 00 F8 4D C0 03 F8 50 9B FB 0C "
                      "%02X %02X 00 00 %02X %02X 01 00 %02X %02X 01 00 84 ",
                      x & 255, x >> 8, r & 255, r >> 8, r & 255, r >> 8, x & 255, x >> 8);
        expected += b;
      }
    }
    expected += "C0 00 F8 53 62 " + AfterClip();
    EXPECT_EQ(ToHex(d.spooled), ToHex(Hex(expected))) << n;
  }
}

TEST(BlitOutputClip, RectangleClipIsItsBounds) {
  Device d;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}, true));
  CHuelightImage writer(false);
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = RECTL{5, 6, 300, 400};
  RECTL s{0, 0, 1, 1}, t{10, 20, 11, 21};
  ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, &clip, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                               kWriteRaster, false, ImageClassOther, 0),
            0);
  EXPECT_EQ(ToHex(d.spooled),
            ToHex(Hex("61 C0 01 F8 54 7F 85 E3 05 00 06 00 2C 01 90 01 F8 42 A1 C0 00 F8 53 62 " + AfterClip())));
}

// The first value of the luminance quantisation table of a JPEG stream.
int FirstQuant(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 5 < size; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xDB) return data[i + 5];
  return -1;
}

TEST(BlitOutputJpeg, QualityFollowsTheClassAndTheSetting) {
  // A diagonal gradient: every row differs, so JPEG is the smallest.
  std::vector<uint8_t> px(64 * 64 * 3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) px[(y * 64 + x) * 3 + c] = static_cast<uint8_t>((x + y) * 2 + c * 10);
  // Quality 95, 85, 75 and 65 give first quantisation values 2, 5, 8, 11.
  struct { int imageClass; DWORD jpegEnable; int quant; } cases[] = {
      {ImageClassOther, 1, 2}, {ImageClassPhoto, 1, 5}, {ImageClassOther, 3, 8}, {ImageClassPhoto, 3, 11}};
  for (const auto& c : cases) {
    Device d;
    SurfacePtr image(blittest::Surface(BMF_24BPP, 64, 64, px, true));
    CHuelightImage writer(true);
    RECTL s{0, 0, 64, 64}, t{10, 20, 74, 84};
    ASSERT_EQ(writer.OutputImage(d.pdevobj(), image.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr,
                                 0xCCCC, kWriteRasterWithJpeg, false, c.imageClass, c.jpegEnable),
              0);
    const std::string hex = ToHex(d.spooled);
    const std::string read = ReadImage(64, 2) + " FA";
    const size_t at = hex.find(read);
    ASSERT_NE(at, std::string::npos) << c.imageClass << " " << c.jpegEnable;
    const size_t offset = (at + read.size() + 1) / 3 + 4;
    EXPECT_EQ(FirstQuant(d.spooled.data() + offset, d.spooled.size() - offset), c.quant);
  }
}

TEST(BlitOutputGeometry, BandOfAStreamIsSentWholeWithTheClipForced) {
  SURFOBJ image{};
  image.sizlBitmap = SIZEL{100, 200};
  RECTL s{0, 50, 100, 100}, t{10, 110, 60, 135};  // rows 50..100 at half size
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  ExpandToWholeImage(&image, &s, &t, &clip);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.bottom, 200);
  EXPECT_EQ(t.top, 85);      // 110 - 50 x 0.5
  EXPECT_EQ(t.bottom, 185);  // 135 + 100 x 0.5
  EXPECT_EQ(t.left, 10);
  EXPECT_EQ(t.right, 60);
  EXPECT_EQ(clip.iDComplexity, DC_RECT);
  // Without bounds of its own the clip takes the blit's area.
  EXPECT_EQ(clip.rclBounds.top, 110);
  EXPECT_EQ(clip.rclBounds.bottom, 135);
  EXPECT_EQ(clip.rclBounds.left, 10);
  EXPECT_EQ(clip.rclBounds.right, 60);
}

TEST(BlitOutputGeometry, NegativeExtentsMirrorWithoutTouchingTheCallersBits) {
  SurfacePtr image(blittest::Surface(BMF_24BPP, 2, 1, {1, 2, 3, 4, 5, 6, 0, 0}, true));
  const void* bits = image->pvBits;
  RECTL t{20, 10, 10, 11};
  auto buffer = MirrorForNegativeExtents(image.get(), &t);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(t.left, 10);
  EXPECT_EQ(t.right, 20);
  const uint8_t* row = static_cast<const uint8_t*>(image->pvScan0);
  EXPECT_EQ(ToHex(std::vector<uint8_t>(row, row + 6)), "04 05 06 01 02 03");
  EXPECT_EQ(ToHex(std::vector<uint8_t>(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + 6)),
            "01 02 03 04 05 06");
  image->pvBits = const_cast<void*>(bits);
  image->pvScan0 = const_cast<void*>(bits);
}

}  // namespace

namespace {

TEST(BlitOutputPng, TransparencyIsANewPngOrNothing) {
  // A 32-bit picture whose bits look like a PNG stream is not encoded: the
  // graphics state closes without an image and the core draws it.
  Device d;
  SurfacePtr odd(blittest::Surface(BMF_32BPP, 2, 1, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, true));
  CHuelightImage writer(false);
  RECTL s{0, 0, 2, 1}, t{10, 20, 12, 21};
  EXPECT_EQ(writer.OutputImage(d.pdevobj(), odd.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                               kWritePngTransparency, false, ImageClassOther, 0),
            1);
  EXPECT_EQ(ToHex(d.spooled), ToHex(Join({kPrefix, "60"})));
  // A plain one is sent as compression 7.
  Device e;
  SurfacePtr plain(blittest::Surface(BMF_32BPP, 2, 1, {1, 2, 3, 0, 4, 5, 6, 255}, true));
  ASSERT_EQ(writer.OutputImage(e.pdevobj(), plain.get(), nullptr, nullptr, nullptr, nullptr, &s, &t, nullptr, 0xCCCC,
                               kWritePngTransparency, false, ImageClassOther, 0),
            0);
  const std::string hex = ToHex(e.spooled);
  EXPECT_EQ(hex.rfind(ToHex(Join({kPrefix, kRgb, BeginImage(0, 2, 2, 1, 2, 1), ReadImage(1, 7)})), 0), 0u);
  EXPECT_NE(hex.find("89 50 4E 47 0D 0A 1A 0A"), std::string::npos);
}

}  // namespace
