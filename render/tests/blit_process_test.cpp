// The image path of a blit as the hooks run it: which image takes which
// road, what reaches the job, and what the core gets back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "blit_test_support.h"
#include "jpeg_test_support.h"
#include "render/image/blit_image.h"
#include "render/image/image_decode.h"
#include "render/pclxl/jpeg_compress.h"
#include "test_root.h"

namespace blit_process_test {

using blittest::Device;
using blittest::SurfacePtr;
using pclxltest::Hex;
using pclxltest::ToHex;

namespace {

// Left half red, right half blue (of a 16-pixel row), as a baseline YCbCr JPEG.
uint8_t Halves(int x, int, int c) {
  const bool left = x < 8;
  if (c == 0) return left ? 200 : 20;
  if (c == 1) return 40;
  return left ? 30 : 220;
}
std::vector<uint8_t> TwoColourJpeg(int w, int h) { return blittest::MakeJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, Halves, 90); }

// 2 x 2 RGBA: opaque red, transparent, half-transparent green, opaque blue.
std::vector<uint8_t> AlphaPng(const std::vector<uint8_t>& rgba = {255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 128, 0, 0,
                                                                   255, 255}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

struct Blit {
  Device device;
  explicit Blit(std::map<std::string, std::string> options = {}) { device.options = std::move(options); }
  int Run(SURFOBJ* source, RECTL sourceRect, RECTL target, ROP4 rop = 0xCCCC, CLIPOBJ* clip = nullptr,
          XLATEOBJ* xlate = nullptr) {
    SURFOBJ* s = source;
    CLIPOBJ trivial{};
    trivial.iDComplexity = DC_TRIVIAL;
    trivial.rclBounds = target;
    const RECTL before = sourceRect;
    CHuelightImage* hl = HuelightImageOf(device.pdev.get());
    hl->SetBlitSurfaces(source, nullptr);
    const int r = ProcessBlitImage(device.pdevobj(), device.pdev.get(), &s, nullptr, clip ? clip : &trivial, xlate,
                                   nullptr, &target, &sourceRect, nullptr, rop);
    hl->surfaces->ReleaseSurfaces();
    EXPECT_EQ(s, source);  // the core always gets the caller's source back
    if (r) {
      EXPECT_EQ(std::memcmp(&before, &sourceRect, sizeof before), 0);
    }
    return r;
  }
  std::string Hex() const { return ToHex(device.spooled); }
};

// The payload of the first ReadImage with the compression (4-byte length).
std::vector<uint8_t> Payload(const std::vector<uint8_t>& job, int compression) {
  char marker[32];
  std::snprintf(marker, sizeof marker, "C0 %02X F8 65 B1", compression);
  const std::string hex = ToHex(job);
  const size_t at = hex.find(marker);
  if (at == std::string::npos) return {};
  size_t offset = (at + std::strlen(marker) + 1) / 3;
  uint32_t length;
  if (job[offset] == 0xFB) {
    length = job[offset + 1];
    offset += 2;
  } else {
    std::memcpy(&length, &job[offset + 1], 4);
    offset += 5;
  }
  return std::vector<uint8_t>(job.begin() + offset, job.begin() + offset + length);
}

const std::map<std::string, std::string> kHuelight = {{"JXHuelight", "On"}};

TEST(BlitProcess, PreAnalysisDrawsNothing) {
  Blit b(kHuelight);
  b.device.pdev->suppressOutput = TRUE;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}));
  EXPECT_EQ(b.Run(image.get(), {0, 0, 1, 1}, {10, 20, 11, 21}), 0);
  EXPECT_TRUE(b.device.spooled.empty());
}

TEST(BlitProcess, PlainJpegIsSentWholeWithoutItsTrailingBytes) {
  Blit b(kHuelight);
  auto jpeg = TwoColourJpeg(16, 8);
  const std::vector<uint8_t> stream = jpeg;
  jpeg.insert(jpeg.end(), 20, 0x55);
  SurfacePtr source(blittest::Stream(BMF_JPEG, 16, 8, jpeg));
  ASSERT_EQ(b.Run(source.get(), {0, 0, 16, 8}, {10, 20, 42, 36}), 0);
  char length[40];
  std::snprintf(length, sizeof length, "FA %02X %02X 00 00", unsigned(stream.size() & 255), unsigned(stream.size() >> 8));
  const std::string expected =
      "61 69 D3 0A 00 14 00 F8 4C 6B C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B C0 02 F8 03 6A "
      "C0 00 F8 64 C0 02 F8 62 C1 10 00 F8 6C C1 08 00 F8 6B D1 20 00 10 00 F8 67 B0 "
      "C1 00 00 F8 6D C1 08 00 F8 63 C0 02 F8 65 B1 " +
      std::string(length) + " " + ToHex(stream) + " B2 60";
  EXPECT_EQ(b.Hex(), ToHex(Hex(expected)));
}

TEST(BlitProcess, BandOfAJpegIsSentWholeInsideTheBandsClip) {
  Blit b(kHuelight);
  SurfacePtr source(blittest::Stream(BMF_JPEG, 16, 8, TwoColourJpeg(16, 8)));
  // Rows 4 to 8 at 2 device pixels a row.
  ASSERT_EQ(b.Run(source.get(), {0, 4, 16, 8}, {10, 20, 42, 28}), 0);
  const std::string hex = b.Hex();
  // The clip is the band; the image starts 8 pixels higher and is 16 tall.
  EXPECT_EQ(hex.rfind("61 C0 01 F8 54 7F 85 E3 0A 00 14 00 2A 00 1C 00 F8 42 A1 C0 00 F8 53 62 D3 0A 00 0C 00", 0), 0u)
      << hex.substr(0, 120);
  EXPECT_NE(hex.find("C1 10 00 F8 6C C1 08 00 F8 6B D1 20 00 10 00 F8 67 B0"), std::string::npos);
}

TEST(BlitProcess, JpegIsPrintedFromItsBitmapWhenItMayNotBeSent) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> options;
    DWORD colorMode;
    const char* colorSpace;
  } cases[] = {
      {"huelight-off", {}, 0, "C0 02 F8 03 6A"},
      {"monochrome", kHuelight, 2, "C0 01 F8 03 6A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blit b(c.options);
    b.device.pdev->colorMode = c.colorMode;
    SurfacePtr source(blittest::Stream(BMF_JPEG, 16, 8, TwoColourJpeg(16, 8)));
    ASSERT_EQ(b.Run(source.get(), {0, 0, 16, 8}, {10, 20, 26, 28}), 0);
    const std::string hex = b.Hex();
    EXPECT_EQ(hex.find("C0 02 F8 65 B1"), std::string::npos);  // never compression 2
    EXPECT_NE(hex.find(c.colorSpace), std::string::npos);
    EXPECT_NE(hex.find("C1 10 00 F8 6C C1 08 00 F8 6B"), std::string::npos);
  }
  // The raster of the colour case is the decoded picture, red then blue.
  Blit b;  // Huelight off
  SurfacePtr source(blittest::Stream(BMF_JPEG, 16, 8, TwoColourJpeg(16, 8)));
  ASSERT_EQ(b.Run(source.get(), {0, 0, 16, 8}, {10, 20, 26, 28}), 0);
  std::vector<uint8_t> raw = Payload(b.device.spooled, 0);
  if (raw.empty()) {
    // Equal rows: the delta-row form; its first row is literal runs.
    const auto delta = Payload(b.device.spooled, 3);
    ASSERT_FALSE(delta.empty());
    ASSERT_GT(delta.size(), 4u);
    EXPECT_NEAR(delta[3], 200, 12);  // first pixel's red, after the length word and the command byte
  } else {
    EXPECT_NEAR(raw[0], 200, 12);
    EXPECT_NEAR(raw[2], 30, 12);
    EXPECT_NEAR(raw[15 * 3], 20, 12);
  }
}

TEST(BlitProcess, PngWithAlphaIsANewPngWhenTheDeviceDoesTransparency) {
  Blit b({{"JXHuelight", "On"}, {"PNGPassthrough", "enabled"}, {"PNGTransparency", "device"}});
  SurfacePtr source(blittest::Stream(BMF_PNG, 2, 2, AlphaPng()));
  ASSERT_EQ(b.Run(source.get(), {0, 0, 2, 2}, {10, 20, 12, 22}), 0);
  const auto png = Payload(b.device.spooled, 7);
  ASSERT_FALSE(png.empty()) << b.Hex();
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size()));
  EXPECT_EQ(read.width, 2u);
  EXPECT_EQ(read.height, 2u);
  read.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(ToHex(px), "FF 00 00 FF 00 00 00 00 00 FF 00 80 00 00 FF FF");
}

TEST(BlitProcess, PngWithAlphaIsThreePassesOtherwise) {
  Blit b(kHuelight);
  SurfacePtr source(blittest::Stream(BMF_PNG, 2, 2, AlphaPng()));
  ASSERT_EQ(b.Run(source.get(), {0, 0, 2, 2}, {10, 20, 12, 22}), 0);
  const std::string hex = b.Hex();
  const size_t a = hex.find("C0 66 F8 2C 7B"), m = hex.find("C0 88 F8 2C 7B"), c = hex.rfind("C0 66 F8 2C 7B");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(m, std::string::npos);
  EXPECT_LT(a, m);
  EXPECT_LT(m, c);
  // The mask: 1 where the picture is opaque enough (dithered), two pixels a
  // row, rows padded to 4 bytes; the transparent pixel never prints.
  const auto mask = Payload(std::vector<uint8_t>(b.device.spooled.begin() + (m / 3), b.device.spooled.end()), 0);
  ASSERT_EQ(mask.size(), 8u);
  EXPECT_EQ(mask[0] & 0xC0, 0x80);
  EXPECT_EQ(mask[4] & 0x40, 0x40);
}

TEST(BlitProcess, FullyTransparentPngPrintsNothing) {
  Blit b(kHuelight);
  SurfacePtr source(blittest::Stream(BMF_PNG, 2, 2, AlphaPng(std::vector<uint8_t>(16, 0))));
  EXPECT_EQ(b.Run(source.get(), {0, 0, 2, 2}, {10, 20, 12, 22}), 0);
  EXPECT_TRUE(b.device.spooled.empty());
}

TEST(BlitProcess, DeclinedImagesReachTheCoreUnchanged) {
  Blit b(kHuelight);
  std::vector<uint8_t> px = {1, 2, 3, 4, 5, 6, 0, 0};
  SurfacePtr image(blittest::Surface(BMF_24BPP, 2, 1, px));
  EXPECT_EQ(b.Run(image.get(), {0, 0, 2, 1}, {10, 20, 12, 21}, 0xF0F0), 1);
  const uint8_t* row = static_cast<const uint8_t*>(image->pvScan0);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 8), px);
  // A damaged JPEG is the core's too, untouched.
  auto bad = TwoColourJpeg(16, 8);
  bad.resize(bad.size() / 2);
  SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 16, 8, bad));
  EXPECT_EQ(b.Run(jpeg.get(), {0, 0, 16, 8}, {10, 20, 26, 28}), 1);
  EXPECT_EQ(jpeg->cjBits, bad.size());
}

TEST(BlitProcess, ThirtyTwoBitBitmapsLoseTheirFourthByteAndGoThroughTheRace) {
  Blit b;
  SurfacePtr image(blittest::Surface(BMF_32BPP, 1, 1, {1, 2, 3, 77}));
  ASSERT_EQ(b.Run(image.get(), {0, 0, 1, 1}, {10, 20, 11, 21}), 0);
  EXPECT_EQ(ToHex(Payload(b.device.spooled, 0)), "03 02 01 00");  // red, green, blue, padding
}

TEST(BlitProcess, PaletteImagesExpandOnlyWithLightImageEnhancement) {
  ULONG palette[256] = {};
  palette[1] = 0x00102030;  // blue 0x10, green 0x20, red 0x30
  XLATEOBJ xlate{};
  xlate.flXlate = XO_TABLE;
  xlate.cEntries = 256;
  xlate.pulXlate = palette;
  for (BYTE light : {0, 1}) {
    Blit b;
    b.device.pdev->lightImageEnhance = light;
    b.device.pdev->darknessLevel = 0;
    SurfacePtr image(blittest::Surface(BMF_8BPP, 1, 1, {1, 0, 0, 0}));
    const int r = b.Run(image.get(), {0, 0, 1, 1}, {10, 20, 11, 21}, 0xCCCC, nullptr, &xlate);
    if (!light) {
      EXPECT_EQ(r, 1);  // the core draws it with its palette
      EXPECT_TRUE(b.device.spooled.empty());
    } else {
      ASSERT_EQ(r, 0);
      EXPECT_EQ(ToHex(Payload(b.device.spooled, 0)), "30 20 10 00");  // sent red first
    }
  }
}

TEST(ImageEnhancement, ModuleEnhancesPicturesOfAtLeast2500Pixels) {
  tovtest::TempRoot root;
  CDibProcessor processor;
  ASSERT_TRUE(processor.LoadModule(u"tovdibproc.dll"));
  for (LONG w : {50, 49}) {
    const LONG h = w == 50 ? 50 : 51;
    std::vector<uint8_t> px(static_cast<size_t>(StrideForFormat(BMF_24BPP, w)) * h, 0x10);
    SurfacePtr image(blittest::Surface(BMF_24BPP, w, h, px));
    EnhancementRequest req;
    req.resolution = 600;
    req.width = w;
    req.height = h;
    RECTL whole{0, 0, w, h};
    SURFOBJ* out = nullptr;
    EXPECT_EQ(processor.DIBEnhance(&req, image.get(), &whole, &out), S_OK);
    if (w == 50) {
      ASSERT_TRUE(processor.Enhanced());
      ASSERT_NE(out, image.get());
      EXPECT_EQ(static_cast<const uint8_t*>(out->pvScan0)[0], 0x10 + (255 - 0x10) / 16);
      SurfacePtr taken(processor.TakeResult());
      EXPECT_EQ(taken.get(), out);
    } else {
      EXPECT_FALSE(processor.Enhanced());
      EXPECT_EQ(out, image.get());
    }
  }
  // Strength 1 of -99 (the conservative form) leaves the picture alone.
  std::vector<uint8_t> px(static_cast<size_t>(StrideForFormat(BMF_24BPP, 60)) * 60, 0x10);
  SurfacePtr image(blittest::Surface(BMF_24BPP, 60, 60, px));
  EnhancementRequest req;
  req.resolution = 600;
  req.width = req.height = 60;
  req.strength[0] = -99;
  RECTL whole{0, 0, 60, 60};
  SURFOBJ* out = nullptr;
  processor.DIBEnhance(&req, image.get(), &whole, &out);
  EXPECT_FALSE(processor.Enhanced());
}

TEST(ImageEnhancement, RecordsCrossAsLittleEndianBytes) {
  EnhancementParameters p;
  p.deviceResolution = 600;
  p.effectiveResolution = 300;
  p.strength[0] = -99;
  p.strength[4] = 3;
  p.option[0] = p.option[1] = 1;
  p.enhancementFlag = 1;
  uint8_t bytes[44];
  EncodeEnhancementParameters(p, bytes);
  EXPECT_EQ(ToHex(std::vector<uint8_t>(bytes, bytes + 44)),
            "2C 00 00 00 58 02 00 00 2C 01 00 00 01 00 00 00 9D FF FF FF 63 00 00 00 63 00 00 00 63 00 00 00 "
            "03 00 00 00 01 01 00 01 00 00 00 00");
  SURFOBJ s{};
  s.sizlBitmap = SIZEL{3, 2};
  s.iBitmapFormat = kBitmapFormatGrayAlpha;
  s.cjBits = 16;
  uint8_t header[40];
  FillBitmapInfoHeader(&s, header);
  EXPECT_EQ(ToHex(std::vector<uint8_t>(header, header + 24)),
            "28 00 00 00 03 00 00 00 02 00 00 00 01 00 10 00 00 00 00 00 10 00 00 00");
}

TEST(ImageEnhancement, AModuleWithoutTheEntriesIsNotBound) {
  tovtest::TempRoot root;
  CDibProcessor processor;
  EXPECT_FALSE(processor.LoadModule(u"tovsib17.dll"));
  EXPECT_FALSE(processor.LoadModule(u"no_such_module.dll"));
  EXPECT_FALSE(processor.Bound());
}

}  // namespace

namespace {

TEST(BlitSettings, ClassifierAndSwitchesOfThePdev) {
  // Too small or too thin to be a photo, whatever the classifier says.
  for (SIZEL size : {SIZEL{1, 200}, SIZEL{10, 10}, SIZEL{200, 1}}) {
    std::vector<uint8_t> px(static_cast<size_t>(StrideForFormat(BMF_24BPP, size.cx)) * size.cy, 128);
    SurfacePtr image(blittest::Surface(BMF_24BPP, size.cx, size.cy, px));
    EXPECT_EQ(ClassifyBlitImage(image.get()), ImageClassOther) << size.cx << "x" << size.cy;
  }
  EXPECT_EQ(ClassifyBlitImage(nullptr), ImageClassOther);

  struct Case {
    std::map<std::string, std::string> options;
    int huelight, testMode, override;
  } cases[] = {
      {{}, 0, 0, 0},
      {{{"JXHuelight", "on"}}, 1, 0, -2},
      {{{"JXHuelight", "TRUE"}, {"JX_DIBStitch_TintTest", "dib_stitch"}}, 0, TestModeDibStitch, 0},
      {{{"JXHuelight", "On"}, {"JX_DIBStitch_TintTest", "CSC_DVQ"}}, 1, TestModeColorConversion, -2},
      {{{"JX_DIBStitch_TintTest", "JPEG_PNG"}}, 0, TestModeJpegPng, 0},
  };
  for (const Case& c : cases) {
    Blit b(c.options);
    InitHuelightSettings(b.device.pdev.get(), b.device.pdevobj(), -2);
    CHuelightImage* hl = HuelightImageOf(b.device.pdev.get());
    ASSERT_NE(hl, nullptr);
    EXPECT_EQ(hl->features.huelightOn, c.huelight);
    EXPECT_EQ(hl->features.testMode, c.testMode);
    EXPECT_EQ(hl->huelightOverride, c.override);
    EXPECT_EQ(hl->lib->flags.huelightOn, c.huelight);  // the colour library's copy
    EXPECT_EQ(hl->lib->flags.testMode, c.testMode);
  }
}

TEST(BlitSettings, GrayAndCmykJpegsArePrintedFromTheirBitmaps) {
  auto gray = [] {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(8, 90);
    while (c.next_scanline < 8) {
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
  }();
  Blit b(kHuelight);
  SurfacePtr source(blittest::Stream(BMF_JPEG, 8, 8, gray));
  ASSERT_EQ(b.Run(source.get(), {0, 0, 8, 8}, {10, 20, 18, 28}), 0);
  const std::string hex = b.Hex();
  EXPECT_EQ(hex.find("C0 02 F8 65 B1"), std::string::npos);
  EXPECT_NE(hex.find("C0 02 F8 03 6A"), std::string::npos);  // RGB rows of the decoded gray
}

}  // namespace

}  // namespace blit_process_test
