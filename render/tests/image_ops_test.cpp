// Temporary surfaces, the colour library's cache and the image operations
// of the image path, and the image feature switches.
#include <gtest/gtest.h>

#include <vector>

#include "blit_test_support.h"
#include "render/color/huelight_lib.h"
#include "render/image/image_switches.h"
#include "render/image/surface_manager.h"

namespace image_ops_test {

using blittest::SurfacePtr;
using pclxltest::ToHex;

namespace {

// Reads n bytes of scan line y, with y = 0 the top row. pvScan0 points at the top row and lDelta
// is negative on a bottom-up surface, so the product has to stay signed; the cast to ptrdiff_t
// keeps it so. The bytes are copied, which lets a result outlive a later change of the surface. n
// must not exceed the stride.
std::vector<uint8_t> Row(const SURFOBJ* s, LONG y, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta;
  return std::vector<uint8_t>(p, p + n);
}

TEST(ImageSurfaces, TableHoldsTwentySurfacesAndNeverTheBlitsOwn) {
  CSurfaceManager m;
  SurfacePtr source(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}));
  // The blit's own source is registered but takes no slot: twenty surfaces can still be created
  // after this call.
  m.SetBlit(source.get(), nullptr);
  for (int i = 0; i < CSurfaceManager::kSlots; ++i)
    ASSERT_NE(m.CreateSurface(nullptr, 0, BMF_24BPP, TRUE, nullptr, 4, 4), nullptr) << i;
  EXPECT_EQ(m.CreateSurface(nullptr, 0, BMF_24BPP, TRUE, nullptr, 4, 4), nullptr);  // the 21st
  EXPECT_EQ(m.Count(), 20);
  SURFOBJ* own = source.get();
  // Releasing the blit's own surface reports success like a normal release, yet leaves the
  // caller's pointer set. For a temporary surface the table is the owner; here SurfacePtr is, and
  // a delete by the table would free the source twice.
  EXPECT_EQ(m.ReleaseSurface(&own), 1);
  EXPECT_EQ(own, source.get());  // not deleted
  // Empties the table in one call, so the count drops from 20 to 0 while the source keeps its
  // pixels.
  EXPECT_EQ(m.ReleaseSurfaces(), 1);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_NE(source->pvBits, nullptr);
}

TEST(ImageSurfaces, StrideByFormat) {
  // Rows are rounded up to whole bytes and then to a multiple of 4. 33 pixels at 1 bit take 5
  // bytes, so 8; 9 pixels at 4 bits take 36 bits, also 5 bytes, so 8; 5 pixels at 24 bits take 15
  // bytes, so 16; 3 pixels at 32 bits take 12, already a multiple. A JPEG stream has no fixed rows
  // and gives 0.
  struct { ULONG f; LONG w; LONG stride; } cases[] = {{BMF_1BPP, 33, 8},  {BMF_4BPP, 9, 8},   {BMF_8BPP, 5, 8},
                                                      {BMF_16BPP, 3, 8}, {kBitmapFormatGrayAlpha, 3, 8},
                                                      {BMF_24BPP, 5, 16}, {BMF_32BPP, 3, 12}, {BMF_JPEG, 3, 0}};
  for (const auto& c : cases) EXPECT_EQ(StrideForFormat(c.f, c.w), c.stride) << c.f;
}

TEST(ImageColourLib, CacheSharesLowNibblesAndStillConvertsBlack) {
  CHuelightLib lib;
  // Two colours with the same low nibbles evict each other; the neutral
  // table keeps them unchanged.
  SurfacePtr image(blittest::Surface(BMF_24BPP, 3, 1, {0x10, 0x20, 0x30, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0, 0}));
  // The low nibbles of both colours are 0, 0, 0, so they meet in one slot. A lookup must therefore
  // compare the whole colour and not just the index, or the second pixel would come out as the
  // first.
  EXPECT_EQ(HuelightCacheIndex(0x10, 0x20, 0x30), HuelightCacheIndex(0x20, 0x30, 0x40));
  // Source and target are the same surface: the conversion works in place.
  ASSERT_EQ(lib.Convert(0, image.get(), image.get(), false), 1);
  EXPECT_EQ(ToHex(Row(image.get(), 0, 9)), "10 20 30 20 30 40 00 00 00");
  EXPECT_EQ(lib.Kind(), 0);
  // A 1 x 1 image is not converted; kind 2 does not exist.
  SurfacePtr one(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}));
  EXPECT_EQ(lib.Convert(0, one.get(), one.get(), false), 0);
  EXPECT_EQ(lib.Convert(2, image.get(), image.get(), false), 0);
}

// Every colour to its complement, counting its conversions.
class Complement final : public HuelightTransform {
 public:
  // The counter stays with the test because the library owns the transform and destroys it. It
  // must outlive the library, which holds here since calls is declared before lib.
  explicit Complement(int* calls) : calls_(calls) {}
  bool Ready() const override { return true; }
  void Transform8(const uint8_t* in, uint8_t* out) override {
    ++*calls_;
    // The three channels are treated alike, so the result does not depend on whether blue or red
    // comes first.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(255 - in[i]);
  }

 private:
  int* calls_;
};

TEST(ImageColourLib, BlackIsConvertedAndRepeatedColoursComeFromTheCache) {
  int calls = 0;
  // The factory ignores the kind it is asked for and hands out a Complement, which makes a
  // converted pixel easy to tell from one that was passed through.
  CHuelightLib lib([&](int) { return std::make_unique<Complement>(&calls); });
  // Black first: a fresh cache must not answer it with black.
  SurfacePtr image(blittest::Surface(BMF_24BPP, 4, 1, {0, 0, 0, 0, 0, 0, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}));
  ASSERT_EQ(lib.Convert(0, image.get(), image.get(), false), 1);
  // 255 - 0x10 = 0xEF, 255 - 0x20 = 0xDF and 255 - 0x30 = 0xCF; black becomes FF FF FF.
  EXPECT_EQ(ToHex(Row(image.get(), 0, 12)), "FF FF FF FF FF FF EF DF CF EF DF CF");
  EXPECT_EQ(calls, 2);  // one for black, one for the repeated colour
  // A colour of the same slot evicts the entry: converted again.
  SurfacePtr next(blittest::Surface(BMF_24BPP, 2, 1, {0x20, 0x30, 0x40, 0x10, 0x20, 0x30, 0, 0}));
  ASSERT_EQ(lib.Convert(0, next.get(), next.get(), false), 1);
  // Both pixels miss: 20 30 40 pushes out the entry left for 10 20 30, which is then needed again.
  // That makes 2 + 2 = 4 calls.
  EXPECT_EQ(calls, 4);
  // 32-bit pixels keep their fourth byte.
  SurfacePtr rgba(blittest::Surface(BMF_32BPP, 2, 1, {1, 2, 3, 99, 1, 2, 3, 98}));
  ASSERT_EQ(lib.Convert(0, rgba.get(), rgba.get(), true), 1);
  // The two pixels share a colour but not their fourth byte (99 = 0x63, 98 = 0x62). A cached
  // answer must supply the three colour bytes only, or the second pixel would end in 63.
  EXPECT_EQ(ToHex(Row(rgba.get(), 0, 8)), "FE FD FC 63 FE FD FC 62");
}

TEST(ImageColourLib, CmykSourceIsInvertedAndMixed) {
  CHuelightLib lib;
  // Stored inverted: 0x37 = cyan 200, others none.
  SurfacePtr cmyk(blittest::Surface(BMF_32BPP, 2, 1, {0x37, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // A separate target is needed, since the source has four bytes a pixel and the result three.
  SurfacePtr rgb(blittest::Surface(BMF_24BPP, 2, 1, std::vector<uint8_t>(8, 0)));
  ASSERT_EQ(lib.Convert(1, cmyk.get(), rgb.get(), false), 1);
  const auto px = Row(rgb.get(), 0, 6);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 255);
  // The bytes run blue, green, red. Cyan 200 takes away red, leaving about 255 - 200 = 55; the
  // tolerance of 2 allows for rounding in the mix. The second pixel has no ink at all and comes
  // out white.
  EXPECT_NEAR(px[2], 55, 2);
  EXPECT_EQ(ToHex({px[3], px[4], px[5]}), "FF FF FF");
}

TEST(ImageOps, GrayConversionWeightsAndKeepsTransparency) {
  // Bytes are blue 10, green 20, red 30. The weighted sum is 2190, and the division by 100 drops
  // the remainder: 21, or 0x15. The weights add up to 100, so white stays 255.
  SurfacePtr rgb(blittest::Surface(BMF_24BPP, 2, 1, {10, 20, 30, 255, 255, 255, 0, 0}));
  ASSERT_TRUE(ConvertImageToGray(rgb.get()));
  EXPECT_EQ(rgb->iBitmapFormat, ULONG(BMF_8BPP));
  // (30 x 30 + 59 x 20 + 11 x 10) / 100 = 21
  EXPECT_EQ(ToHex(Row(rgb.get(), 0, 2)), "15 FF");
  SurfacePtr rgba(blittest::Surface(BMF_32BPP, 1, 1, {10, 20, 30, 77}));
  // A 32-bit image shrinks to two bytes a pixel, gray first and then the fourth byte unchanged (77
  // = 0x4D).
  ASSERT_TRUE(ConvertImageToGray(rgba.get()));
  EXPECT_EQ(rgba->iBitmapFormat, kBitmapFormatGrayAlpha);
  EXPECT_EQ(ToHex(Row(rgba.get(), 0, 2)), "15 4D");
}

TEST(ImageOps, RegionCopySwapsAndSplitsTransparency) {
  // Bottom-up 2 x 2, 32-bit; transparency 0 and 200.
  SurfacePtr image(blittest::Surface(BMF_32BPP, 2, 2, {1, 2, 3, 0, 4, 5, 6, 200, 7, 8, 9, 0, 10, 11, 12, 0}));
  // Both targets start as 1 x 1 without a pixel buffer. The region is two rows high, so the
  // extraction has to give them their size and memory.
  SurfacePtr colour(CreateBitmapSurface(BMF_24BPP, TRUE, nullptr, 1, 1, nullptr, 0));
  SurfacePtr alpha(CreateBitmapSurface(BMF_8BPP, TRUE, nullptr, 1, 1, nullptr, 0));
  // Right and bottom are exclusive: this is the right-hand column, pixels (4, 5, 6, 200) and (10,
  // 11, 12, 0).
  RECTL r{1, 0, 2, 2};
  ASSERT_EQ(ExtractImageRegion(image.get(), colour.get(), alpha.get(), &r, true, kTopDown), 1);
  // The source is bottom-up, but kTopDown asks for rows that ascend in memory, hence the positive
  // stride.
  EXPECT_GT(colour->lDelta, 0);
  EXPECT_EQ(ToHex(Row(colour.get(), 0, 3)), "06 05 04");
  EXPECT_EQ(ToHex(Row(colour.get(), 1, 3)), "0C 0B 0A");
  ASSERT_NE(alpha->pvBits, nullptr);
  // The mask carries the fourth bytes as they are, 200 = 0xC8 above 0. It exists because one pixel
  // of the region differs from a uniform 0 or 255.
  EXPECT_EQ(ToHex({Row(alpha.get(), 0, 1)[0], Row(alpha.get(), 1, 1)[0]}), "C8 00");
  // All fourth bytes 0 (or all 255): no mask.
  for (uint8_t t : {0, 255}) {
    SurfacePtr flat(blittest::Surface(BMF_32BPP, 1, 1, {1, 2, 3, t}));
    SurfacePtr c(CreateBitmapSurface(BMF_24BPP, TRUE, nullptr, 1, 1, nullptr, 0));
    SurfacePtr a(CreateBitmapSurface(BMF_8BPP, TRUE, nullptr, 1, 1, nullptr, 0));
    // A null rectangle takes the whole image.
    ASSERT_EQ(ExtractImageRegion(flat.get(), c.get(), a.get(), nullptr, false, kKeepRowOrder), 1);
    EXPECT_EQ(a->pvBits, nullptr) << int(t);
  }
}

TEST(ImageOps, RegionCopyOntoItselfTurnsRowsAndSwapsSafely) {
  // Bottom-up 1 x 2: top row (1, 2, 3), bottom row (4, 5, 6).
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 2, {1, 2, 3, 0, 4, 5, 6, 0}));
  // Without a bottom-up start the turn below would have nothing to do and the test would prove
  // nothing.
  ASSERT_LT(image->lDelta, 0);
  // With one surface as source and target, writing a row destroys another that is still to be
  // read, so the rows have to be exchanged rather than copied one after the other.
  ASSERT_EQ(ExtractImageRegion(image.get(), image.get(), nullptr, nullptr, true, kTopDown), 1);
  EXPECT_GT(image->lDelta, 0);
  EXPECT_EQ(ToHex(Row(image.get(), 0, 3)), "03 02 01");
  EXPECT_EQ(ToHex(Row(image.get(), 1, 3)), "06 05 04");
  // The top row must now lie at the very start of the buffer: the pixels themselves have moved,
  // not just the sign of the stride.
  EXPECT_EQ(ToHex(std::vector<uint8_t>(static_cast<uint8_t*>(image->pvBits), static_cast<uint8_t*>(image->pvBits) + 3)),
            "03 02 01");
}

TEST(ImageOps, DownsampleFollowsResolutionAndSetting) {
  // An expected side of 0 means the image is left alone. u and v are source pixels per target
  // pixel, so 100 over 300 is 0.333, and 100 x 0.25 / 0.333 gives 75.
  struct { ULONG dpi; DWORD jpegEnable; LONG sourceSide, targetSide; LONG expected; } cases[] = {
      {600, 3, 100, 300, 75},  // u = v = 0.333: to 0.25 / 0.333 of the size
      {600, 1, 100, 300, 0},   // "Auto": left alone
      {300, 1, 100, 100, 50},  // u = 1: halved
      {300, 1, 100, 300, 0},   // u = 0.333 at 300 dpi: enough
      {600, 2, 100, 100, 0},   // "Best": never
  };
  for (const auto& c : cases) {
    CSurfaceManager m;
    // A flat image keeps the value 90 under averaging, so the pixel check below does not depend on
    // the filter.
    std::vector<uint8_t> px(static_cast<size_t>(StrideForFormat(BMF_24BPP, c.sourceSide)) * c.sourceSide, 90);
    SurfacePtr image(blittest::Surface(BMF_24BPP, c.sourceSide, c.sourceSide, px));
    // The call replaces surfaces through these pointers; the original stays with image, which
    // makes a replacement visible as a changed pointer.
    SURFOBJ* current = image.get();
    SURFOBJ* analysis = image.get();
    XLATEOBJ xlate{};
    xlate.flXlate = XO_TRIVIAL;
    CLIPOBJ clip{};
    RECTL working{0, 0, c.sourceSide, c.sourceSide}, target{0, 0, c.targetSide, c.targetSide};
    const int r = DownsampleForTarget(&current, &analysis, &xlate, &clip, &working, &target, c.jpegEnable, c.dpi, &m);
    if (c.expected == 0) {
      EXPECT_EQ(r, 0) << c.dpi << " " << c.jpegEnable << " " << c.targetSide;
      EXPECT_EQ(current, image.get());
    } else {
      ASSERT_NE(r, 0);
      EXPECT_EQ(current->sizlBitmap.cx, c.expected);
      // The working rectangle is in source pixels and has to shrink with the image, or later steps
      // would read past its edge.
      EXPECT_EQ(working.right, c.expected);
      EXPECT_EQ(Row(current, 0, 1)[0], 90);
    }
  }
}

TEST(ImageOps, MasksFromTransparency) {
  // Mode 1: 128 and below become 1; rows packed high bit first, padded to 4.
  SurfacePtr plane(blittest::Surface(BMF_8BPP, 5, 1, {0, 128, 129, 255, 10, 0, 0, 0}, true));
  // Here 0 means success, unlike the operations above that answer 1 or true. The plane is turned
  // into a 1-bit surface in place.
  ASSERT_EQ(AlphaToMask(plane.get(), nullptr, 1), 0);
  EXPECT_EQ(plane->iBitmapFormat, ULONG(BMF_1BPP));
  EXPECT_EQ(plane->cjBits, 4u);
  // 0, 128, 129, 255, 10 give the bits 1 1 0 0 1, padded to 11001000 = 0xC8. Five bits fit one
  // byte, and three more fill the row to 4.
  EXPECT_EQ(ToHex(Row(plane.get(), 0, 4)), "C8 00 00 00");
  // Error diffusion of a flat 50 % plane sets about half the bits.
  std::vector<uint8_t> half(16 * 16, 128);
  SurfacePtr flat(blittest::Surface(BMF_8BPP, 16, 16, half, true));
  ASSERT_EQ(AlphaToMask(flat.get(), nullptr, 0), 0);
  int ones = 0;
  // 16 pixels are 2 bytes a row, so the padding is not counted. Half of the 256 bits is 128.
  for (LONG y = 0; y < 16; ++y)
    for (uint8_t b : Row(flat.get(), y, 2)) ones += __builtin_popcount(b);
  EXPECT_NEAR(ones, 128, 8);
  // Opaque (0) always prints, fully transparent (255) never.
  SurfacePtr ends(blittest::Surface(BMF_8BPP, 2, 1, {0, 255, 0, 0}, true));
  ASSERT_EQ(AlphaToMask(ends.get(), nullptr, 0), 0);
  EXPECT_EQ(Row(ends.get(), 0, 1)[0], 0x80);
}

TEST(ImageOps, TintsAndTheirCycleBelongToTheCaller) {
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {100, 100, 100, 0}));
  int counter = 0;
  // An explicit tint is also written to the caller's counter. Tint 3 keeps the first byte, blue,
  // and clears the other two.
  TintImage(image.get(), 3, &counter);
  EXPECT_EQ(ToHex(Row(image.get(), 0, 3)), "64 00 00");
  EXPECT_EQ(counter, 3);
  int other = 7;
  // With -1 the counter chooses the tint and is advanced.
  TintImage(image.get(), -1, &other);  // 7 wraps to 1
  EXPECT_EQ(other, 1);
  EXPECT_EQ(counter, 3);  // another writer's cycle is untouched
}

TEST(ImageOps, UniformPatternsAreRedithered) {
  // Every other bit set in every row: density 0.5 in each quadrant.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 16; ++y) rows.insert(rows.end(), {0xAA, 0xAA, 0, 0});
  SurfacePtr pattern(blittest::Surface(BMF_1BPP, 16, 16, rows, true));
  ASSERT_TRUE(RetexturePattern(pattern.get()));
  // The matrix is 16 entries wide, so index 8 x 16 + 8 is row 8, column 8. The same 200 at each of
  // these offsets shows the pattern starting anew every 8 entries there.
  const uint8_t* m = HuelightDitherMatrix();
  EXPECT_EQ(m[0], 200);
  EXPECT_EQ(m[8], 200);
  EXPECT_EQ(m[8 * 16 + 8], 200);
  // Level 128: the matrix entries of 128 and above print.
  const auto first = Row(pattern.get(), 0, 2);
  // Of these eight entries 200, 224, 192 and 232 reach 128: bits 1 0 0 1 1 0 0 1, or 0x99.
  EXPECT_EQ(ToHex(first), "99 99");  // 200 32 24 224 192 40 16 232
  // A pattern with an empty quadrant is left alone.
  std::vector<uint8_t> uneven;
  // The lower left quadrant is empty and the other three are full, so the density is not uniform.
  for (int y = 0; y < 16; ++y) uneven.insert(uneven.end(), {static_cast<uint8_t>(y < 8 ? 0xFF : 0), 0xFF, 0, 0});
  SurfacePtr kept(blittest::Surface(BMF_1BPP, 16, 16, uneven, true));
  EXPECT_FALSE(RetexturePattern(kept.get()));
}

// ---- switches ----

class Answers final : public ImageFeatureSource {
 public:
  // Gives the same prepared answers whatever queue and model it is asked about.
  explicit Answers(ImageFeatureAnswers a) : a_(a) {}
  bool Names(std::u16string* p, std::u16string* m) override {
    *p = u"Queue";
    *m = u"Model";
    return true;
  }
  ImageFeatureAnswers Ask(const std::u16string&, const std::u16string&) override { return a_; }

 private:
  ImageFeatureAnswers a_;
};

TEST(ImageSwitches, LevelsOverrideAndDependencies) {
  // Levels 1 to 7 lie around the middle 4 and become level - 4. 0 and 8 have their own codes, -99
  // and 99, and the levels above 8 tried here become 100.
  struct { int32_t level, result; } levels[] = {{0, -99}, {1, -3}, {4, 0}, {7, 3}, {8, 99}, {9, 100}, {12, 100}};
  for (const auto& l : levels) EXPECT_EQ(ConvertAdjustmentLevel(l.level), l.result) << l.level;

  ImageFeatureAnswers unsupported;
  unsupported.huelight = {true, false, true};
  struct { int mode; int huelight; } modes[] = {{1, 1}, {-1, 0}, {0, 0}, {-2, 0}, {5, 0}};
  for (const auto& m : modes) {
    Answers source(unsupported);
    ImageFeatureFlags f;
    // 99 is none of the modes, so the check below shows that the call really wrote the override.
    int override = 99;
    // The record pointer may be null when the caller has no use for it.
    ReadImageEnhancementSwitches(&f, &source, nullptr, m.mode, &override);
    EXPECT_EQ(f.huelightOn, m.huelight) << m.mode;
    EXPECT_EQ(override, HuelightOverrideOf(m.mode));
  }

  ImageFeatureAnswers all;
  all.huelight = {true, true, true};
  all.jpegPassthrough = {true, false};
  all.jpegArtifactReduction = {true, true};
  all.pngPassthrough = {true, true};
  all.pngTransparency = {true, true};
  all.imageIdentification = {true, true};
  all.photoAdjustment.refreshes = true;
  all.photoAdjustment.enabled = true;
  all.photoAdjustment.location = 0;
  all.photoAdjustment.onOff = 1;
  const int32_t levels5[5] = {0, 1, 4, 8, 12};
  std::copy(levels5, levels5 + 5, all.photoAdjustment.levels);
  Answers source(all);
  ImageFeatureFlags f;
  // Starts at 0 so that the later comparison shows exactly which bits were added: PNG alone,
  // because JPEG passthrough is off.
  uint32_t record = 0;
  int override = -2;
  ReadImageEnhancementSwitches(&f, &source, &record, -2, &override);
  EXPECT_EQ(f.huelightOn, 1);
  EXPECT_EQ(f.jpegPassthrough, 0);
  EXPECT_EQ(f.jpegArtifactReduction, 0);  // never without JPEG passthrough
  EXPECT_EQ(f.pngPassthrough, 1);
  EXPECT_EQ(f.pngTransparency, 1);
  EXPECT_EQ(record, kImageRecordPngPassthrough);
  EXPECT_EQ(f.imageIdentification, 1);
  // Location 0 gives mode 2.
  EXPECT_EQ(f.colorCorrectionMode, 2);
  EXPECT_EQ(f.enhancementOn, 1);
  EXPECT_EQ(f.enhancementFlag, 1);
  // Record order to strengths 1, 5, 2, 3, 4.
  const int32_t strengths[5] = {-99, 0, 99, 100, -3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.strengths[i], strengths[i]) << i;
}

}  // namespace

}  // namespace image_ops_test
