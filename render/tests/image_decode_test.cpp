// JPEG and PNG sources: probes, decoding through libjpeg and libpng into
// engine bitmaps, the stream length fix-up, PNG encoding, and hostile input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <cstring>
#include <vector>

#include <png.h>

#include "blit_test_support.h"
#include "jpeg_test_support.h"
#include "render/image/image_decode.h"
#include "render/pclxl/jpeg_compress.h"
#include "test_root.h"
#include "win32/system.h"

using blittest::SurfacePtr;

namespace {

using blittest::MakeJpeg;

// Left half red, right half blue (r, g, b).
uint8_t Halves(int x, int, int c) {
  const bool left = x < 8;
  if (c == 0) return left ? 200 : 20;
  if (c == 1) return 40;
  return left ? 30 : 220;
}
uint8_t Gray(int x, int, int) { return static_cast<uint8_t>(x < 8 ? 60 : 180); }
// Adobe-style inverted CMYK: stored 255 - ink. Cyan only on the left.
uint8_t Cmyk(int x, int, int c) { return static_cast<uint8_t>(c == 0 && x < 8 ? 255 - 200 : 255); }

const uint8_t* Pixel(const SURFOBJ* s, int x, int y) {
  const int px = s->iBitmapFormat == BMF_32BPP ? 4 : 3;
  return static_cast<const uint8_t*>(s->pvScan0) + static_cast<ptrdiff_t>(y) * s->lDelta + x * px;
}

void ExpectNear(const uint8_t* p, int b, int g, int r, int tolerance = 12) {
  EXPECT_NEAR(p[0], b, tolerance);
  EXPECT_NEAR(p[1], g, tolerance);
  EXPECT_NEAR(p[2], r, tolerance);
}

TEST(ImageDecodeJpeg, ColourSpacesDecideWhetherTheStreamMayBeSent) {
  struct Case {
    const char* name;
    int components;
    J_COLOR_SPACE in, stored;
    uint8_t (*pixel)(int, int, int);
    int result;
    int leftB, leftG, leftR, rightB, rightG, rightR;
  } cases[] = {
      {"ycbcr", 3, JCS_RGB, JCS_YCbCr, Halves, kDecodePassThrough, 30, 40, 200, 220, 40, 20},
      {"stored-rgb", 3, JCS_RGB, JCS_RGB, Halves, kDecodeReplace, 30, 40, 200, 220, 40, 20},
      {"gray", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, Gray, kDecodeReplace, 60, 60, 60, 180, 180, 180},
      // Cyan ink of 200 on the left: red drops to 55; white on the right.
      {"cmyk", 4, JCS_CMYK, JCS_CMYK, Cmyk, kDecodeReplace, 255, 255, 55, 255, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = MakeJpeg(16, 8, c.components, c.in, c.stored, c.pixel);
    ASSERT_TRUE(ProbeJpegSafe(bytes.data(), bytes.size()));
    SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 16, 8, bytes));
    SURFOBJ* decoded = nullptr;
    ASSERT_EQ(DecodeJpegImage(jpeg.get(), &decoded, nullptr, nullptr, false, 600), c.result);
    SurfacePtr hold(decoded);
    ASSERT_EQ(decoded->iBitmapFormat, ULONG(BMF_24BPP));
    EXPECT_EQ(decoded->sizlBitmap.cx, 16);
    EXPECT_EQ(decoded->sizlBitmap.cy, 8);
    EXPECT_LT(decoded->lDelta, 0);  // bottom-up
    ExpectNear(Pixel(decoded, 2, 3), c.leftB, c.leftG, c.leftR);
    ExpectNear(Pixel(decoded, 13, 3), c.rightB, c.rightG, c.rightR);
  }
}

TEST(ImageDecodeJpeg, TrailingBytesAreCutFromTheStream) {
  auto bytes = MakeJpeg(16, 8, 3, JCS_RGB, JCS_YCbCr, Halves);
  const size_t length = bytes.size();
  bytes.insert(bytes.end(), 20, 0xAB);
  SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 16, 8, bytes));
  SURFOBJ* decoded = nullptr;
  ASSERT_EQ(DecodeJpeg(jpeg.get(), &decoded), kDecodePassThrough);
  DeleteBitmapSurface(&decoded);
  EXPECT_EQ(jpeg->cjBits, length);
}

TEST(ImageDecodeJpeg, ArtifactReductionNeverPassesTheStreamThrough) {
  const auto bytes = MakeJpeg(16, 8, 3, JCS_RGB, JCS_YCbCr, Halves);
  SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 16, 8, bytes));
  RECTL target{0, 0, 160, 80}, source{0, 0, 16, 8};
  SURFOBJ* decoded = nullptr;
  EXPECT_EQ(DecodeJpegImage(jpeg.get(), &decoded, &target, &source, true, 600), kDecodeReplace);
  DeleteBitmapSurface(&decoded);
}

TEST(ImageDecodeJpeg, ReducedDecodeKeepsThePictureOfSubsampledStreams) {
  // Quality 50 (first quantisation value 16, estimate 55) drawn at 96 dpi
  // effective: reduced with 16 shifts. Luma 2 x 2, chroma 1 x 1.
  const auto bytes = MakeJpeg(32, 16, 3, JCS_RGB, JCS_YCbCr, [](int x, int, int c) -> uint8_t {
    const bool left = x < 16;
    return c == 0 ? (left ? 200 : 20) : c == 1 ? 40 : (left ? 30 : 220);
  }, 50);
  SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 32, 16, bytes));
  JpegDecodeRequest req;
  req.sourceWidth = 32, req.sourceHeight = 16, req.targetWidth = 200, req.targetHeight = 100;
  req.resolution = 600;
  req.reductionAllowed = true;
  SURFOBJ* decoded = nullptr;
  ASSERT_EQ(DecodeJpegReduced(jpeg.get(), &decoded, &req), kDecodeReplace);
  SurfacePtr hold(decoded);
  EXPECT_EQ(req.mode, 0);
  EXPECT_EQ(req.shiftCount, 16);
  ASSERT_EQ(decoded->sizlBitmap.cx, 32);
  ASSERT_EQ(decoded->sizlBitmap.cy, 16);
  for (int y : {2, 8, 13}) {
    ExpectNear(Pixel(decoded, 3, y), 30, 40, 200, 24);
    ExpectNear(Pixel(decoded, 28, y), 220, 40, 20, 24);
  }
  // Through the image decoder: never passed through.
  SurfacePtr again(blittest::Stream(BMF_JPEG, 32, 16, bytes));
  RECTL target{0, 0, 200, 100}, source{0, 0, 32, 16};
  SURFOBJ* viaImage = nullptr;
  EXPECT_EQ(DecodeJpegImage(again.get(), &viaImage, &target, &source, true, 600), kDecodeReplace);
  DeleteBitmapSurface(&viaImage);
}

TEST(ImageDecodeJpeg, AStreamDrawnAtAnotherSizeIsDecodedAtThatSize) {
  const auto bytes = MakeJpeg(16, 8, 3, JCS_RGB, JCS_YCbCr, Halves);
  SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 8, 4, bytes));
  SURFOBJ* decoded = nullptr;
  ASSERT_EQ(DecodeJpeg(jpeg.get(), &decoded), kDecodePassThrough);
  SurfacePtr hold(decoded);
  EXPECT_EQ(decoded->sizlBitmap.cx, 8);
  EXPECT_EQ(decoded->sizlBitmap.cy, 4);
  ExpectNear(Pixel(decoded, 1, 1), 30, 40, 200);
  ExpectNear(Pixel(decoded, 6, 1), 220, 40, 20);
}

TEST(ImageDecodeJpeg, HostileStreamsFailCleanly) {
  const auto good = MakeJpeg(16, 8, 3, JCS_RGB, JCS_YCbCr, Halves);
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));  // cut in the scan
  bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 40));               // cut in the header
  auto huge = good;
  for (size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: height, width
      huge[i + 5] = huge[i + 7] = 0xEA;
      huge[i + 6] = huge[i + 8] = 0x60;
      break;
    }
  bad.push_back(huge);
  bad.push_back({0xFF, 0xD8, 0xFF});
  for (size_t i = 0; i < bad.size(); ++i) {
    SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 16, 8, bad[i]));
    SURFOBJ* decoded = nullptr;
    EXPECT_EQ(DecodeJpegImage(jpeg.get(), &decoded, nullptr, nullptr, false, 600), kDecodeFailed) << i;
    EXPECT_EQ(decoded, nullptr);
  }
  EXPECT_FALSE(ProbeJpegSafe(nullptr, 10));
  EXPECT_FALSE(ProbeJpegSafe(good.data(), 0));
}

TEST(ImageDecodeJpeg, QualityEstimateAndReductionChoice) {
  EXPECT_EQ(EstimateJpegQuality(18), 50);
  EXPECT_EQ(EstimateJpegQuality(2), 94);    // c = 0.111
  EXPECT_EQ(EstimateJpegQuality(36), 25);   // 50.78 / 2
  EXPECT_EQ(EstimateJpegQuality(0), 99);    // c clamped to 0.02
  struct { double scale; int quant; bool allowed; int mode, shift; } cases[] = {
      {0.05, 18, true, 0, 32},   // d = 30: always
      {0.1, 2, true, 0, 32},     // d = 60, Q 94 > 81
      {0.1, 18, true, -1, 1},    // d = 60, Q 50
      {0.2, 18, true, -1, 1},    // d = 120, Q 50 below 51..92
      {0.2, 2, true, -1, 1},     // d = 120, Q 94 above it
      {0.2, 12, true, 0, 16},    // d = 120, Q 66
      {0.3, 18, true, 0, 16},    // d = 180, 31..80
      {0.6, 18, true, 0, 8},     // d = 360
      {0.8, 36, true, -1, 1},    // d = 480, Q 25 outside 26..39
      {1.0, 18, true, -1, 1},    // d = 600: never
      {0.05, 18, false, -1, 1},
  };
  int i = 0;
  for (const auto& c : cases) {
    JpegDecodeRequest r;
    r.sourceWidth = r.sourceHeight = 100 * c.scale;
    r.targetWidth = r.targetHeight = 100;
    r.resolution = 600;
    r.reductionAllowed = c.allowed;
    ChooseArtifactReduction(&r, c.quant);
    EXPECT_EQ(r.mode, c.mode) << i;
    EXPECT_EQ(r.shiftCount, c.shift) << i;
    ++i;
  }
}

// ---- PNG ----

std::vector<uint8_t> MakePng(int w, int h, int colorType, int depth, const std::vector<uint8_t>& rows,
                             const std::vector<png_color>& palette = {}) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  const size_t rowBytes = rows.size() / h;
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(&rows[y * rowBytes]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(ImageDecodePng, AlphaBecomesTransparencyAndColoursComeOutBlueFirst) {
  // 2 x 1 RGBA: opaque red, half-transparent green.
  const auto bytes = MakePng(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 0, 0, 255, 0, 255, 0, 128});
  EXPECT_EQ(ProbePng(bytes.data(), bytes.size(), 1), 1);
  EXPECT_EQ(ProbePng(bytes.data(), bytes.size(), 0), 0);
  SurfacePtr png(blittest::Stream(BMF_PNG, 2, 1, bytes));
  SURFOBJ* decoded = nullptr;
  bool drop = true;
  ASSERT_TRUE(DecodePngImage(png.get(), &decoded, &drop));
  SurfacePtr hold(decoded);
  EXPECT_FALSE(drop);
  ASSERT_EQ(decoded->iBitmapFormat, ULONG(BMF_32BPP));
  const uint8_t* a = Pixel(decoded, 0, 0);
  const uint8_t* b = Pixel(decoded, 1, 0);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 4), (std::vector<uint8_t>{0, 0, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0, 255, 0, 127}));
}

TEST(ImageDecodePng, OtherColourTypesExpandToBlueGreenRed) {
  struct Case {
    const char* name;
    int type, depth;
    std::vector<uint8_t> rows;
    std::vector<png_color> palette;
    uint8_t b, g, r;
  } cases[] = {
      {"gray", PNG_COLOR_TYPE_GRAY, 8, {77, 77}, {}, 77, 77, 77},
      {"gray16", PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0x12, 0x34}, {}, 0x12, 0x12, 0x12},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1, 1}, {{0, 0, 0}, {10, 20, 30}}, 30, 20, 10},
      {"rgb", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 1, 2, 3}, {}, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = MakePng(2, 1, c.type, c.depth, c.rows, c.palette);
    SurfacePtr png(blittest::Stream(BMF_PNG, 2, 1, bytes));
    SURFOBJ* decoded = nullptr;
    bool drop = false;
    ASSERT_TRUE(DecodePngImage(png.get(), &decoded, &drop));
    SurfacePtr hold(decoded);
    ASSERT_EQ(decoded->iBitmapFormat, ULONG(BMF_24BPP));
    const uint8_t* p = Pixel(decoded, 1, 0);
    EXPECT_EQ(p[0], c.b);
    EXPECT_EQ(p[1], c.g);
    EXPECT_EQ(p[2], c.r);
  }
}

TEST(ImageDecodePng, FullyTransparentImagesAreDropped) {
  const auto bytes = MakePng(2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<uint8_t>(16, 0));
  SurfacePtr png(blittest::Stream(BMF_PNG, 2, 2, bytes));
  SURFOBJ* decoded = nullptr;
  bool drop = false;
  ASSERT_TRUE(DecodePngImage(png.get(), &decoded, &drop));
  DeleteBitmapSurface(&decoded);
  EXPECT_TRUE(drop);
}

TEST(ImageDecodePng, HostileStreamsFailOrPrintWhatWasDecoded) {
  tovtest::TempRoot root;
  std::ofstream(root.path() + "/debug-output.on").put('1');
  auto debugLog = [] {
    std::ifstream f(platform::DebugLogPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  const std::string damaged = "~~~***DibProcessor::DecodePng() FAILED - using damaged image.***~~~\n";
  std::vector<uint8_t> rows(64 * 64 * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
  const auto good = MakePng(64, 64, PNG_COLOR_TYPE_RGB, 8, rows);
  {
    SurfacePtr png(blittest::Stream(BMF_PNG, 64, 64, good));
    SURFOBJ* decoded = nullptr;
    bool drop = false;
    EXPECT_TRUE(DecodePngImage(png.get(), &decoded, &drop));
    DeleteBitmapSurface(&decoded);
    EXPECT_EQ(debugLog().find(damaged), std::string::npos) << "a whole image is not damaged";
  }
  // Cut inside the image data: printed from the rows that were decoded, and
  // the debugger is told the image was damaged.
  {
    std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() * 2 / 3);
    SurfacePtr png(blittest::Stream(BMF_PNG, 64, 64, cut));
    SURFOBJ* decoded = nullptr;
    bool drop = false;
    EXPECT_TRUE(DecodePngImage(png.get(), &decoded, &drop));
    DeleteBitmapSurface(&decoded);
    EXPECT_NE(debugLog().find(damaged), std::string::npos) << debugLog();
  }
  // A header that claims 100000 x 100000 pixels, the signature alone, and
  // a header cut short.
  auto huge = good;
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
  huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xA0;
  for (const auto& bad : {huge, std::vector<uint8_t>(good.begin(), good.begin() + 8),
                          std::vector<uint8_t>(good.begin(), good.begin() + 20)}) {
    SurfacePtr png(blittest::Stream(BMF_PNG, 64, 64, bad));
    SURFOBJ* decoded = nullptr;
    bool drop = false;
    EXPECT_FALSE(DecodePngImage(png.get(), &decoded, &drop));
    EXPECT_EQ(decoded, nullptr);
  }
}

TEST(ImageEncodePng, RectangleOfA32BitImageRoundTripsThroughLibpng) {
  // 3 x 2, bottom-up, transparency in the fourth byte.
  SurfacePtr image(blittest::Surface(BMF_32BPP, 3, 2,
                                     {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 100, 10, 11, 12, 0, 13, 14, 15, 1, 16, 17, 18, 2}));
  RECTL r{1, 0, 3, 2};
  SURFOBJ* encoded = nullptr;
  ASSERT_EQ(EncodePngImage(image.get(), &encoded, &r), 1);
  SurfacePtr hold(encoded);
  EXPECT_EQ(encoded->iBitmapFormat, ULONG(BMF_PNG));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 2);
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, encoded->pvBits, encoded->cjBits));
  EXPECT_EQ(read.width, 2u);
  EXPECT_EQ(read.height, 2u);
  read.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, px.data(), 0, nullptr));
  // Pixel (1, 0) was B 4 G 5 R 6, transparency 255: alpha 0.
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 8), (std::vector<uint8_t>{6, 5, 4, 0, 9, 8, 7, 155}));
  EXPECT_EQ(std::vector<uint8_t>(px.begin() + 8, px.end()), (std::vector<uint8_t>{15, 14, 13, 254, 18, 17, 16, 253}));
}

TEST(ImageEncodePng, OnlyBitmapsAreEncoded) {
  SurfacePtr gray(blittest::Surface(BMF_8BPP, 4, 1, {1, 2, 3, 4}));
  SURFOBJ* out = nullptr;
  EXPECT_EQ(EncodePngImage(gray.get(), &out, nullptr), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(ImageExif, TagsAreReadWithTheirTypesAndCaps) {
  CExifImgEnhanceInterp exif;
  const uint8_t version[4] = {'0', '2', '3', '0'};
  EXPECT_FALSE(exif.InterpretTag(0x9000, kExifUndefined, version, 3));  // too short
  EXPECT_TRUE(exif.InterpretTag(0x9000, kExifUndefined, version, 4));
  EXPECT_EQ(exif.exifVersion, 230);
  const uint8_t oneFortieth[8] = {1, 0, 0, 0, 40, 0, 0, 0};
  const uint8_t minusHalf[8] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
  const uint8_t zeroDenominator[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(exif.InterpretTag(33434, kExifRational, oneFortieth, 1));
  EXPECT_DOUBLE_EQ(exif.exposureTime.value, 0.025);
  EXPECT_TRUE(exif.InterpretTag(37380, kExifSignedRational, minusHalf, 1));
  EXPECT_DOUBLE_EQ(exif.exposureBias.value, -0.5);
  EXPECT_FALSE(exif.InterpretTag(41988, kExifRational, zeroDenominator, 1));
  EXPECT_FALSE(exif.digitalZoom.seen);
  const uint8_t nine[2] = {9, 0};
  struct { uint16_t tag; CExifImgEnhanceInterp::Short CExifImgEnhanceInterp::*field; uint16_t expected; } shorts[] = {
      {37385, &CExifImgEnhanceInterp::flash, 9},          {41985, &CExifImgEnhanceInterp::customRendered, 2},
      {41986, &CExifImgEnhanceInterp::exposureMode, 3},   {41987, &CExifImgEnhanceInterp::whiteBalance, 2},
      {41990, &CExifImgEnhanceInterp::sceneCaptureType, 4}, {41991, &CExifImgEnhanceInterp::gainControl, 5},
      {41992, &CExifImgEnhanceInterp::contrast, 3},       {41993, &CExifImgEnhanceInterp::saturation, 3},
      {41994, &CExifImgEnhanceInterp::sharpness, 3}};
  for (const auto& s : shorts) {
    EXPECT_FALSE(exif.InterpretTag(s.tag, kExifRational, nine, 1)) << s.tag;  // wrong type
    EXPECT_TRUE(exif.InterpretTag(s.tag, kExifShort, nine, 1)) << s.tag;
    EXPECT_EQ((exif.*s.field).value, s.expected) << s.tag;
  }
  EXPECT_FALSE(exif.Complete());
  const uint8_t two[8] = {2, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_TRUE(exif.InterpretTag(41988, kExifRational, two, 1));
  EXPECT_TRUE(exif.Complete());
}

}  // namespace
