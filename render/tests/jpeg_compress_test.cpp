/*
 * Builds small 24-bit bitmaps in memory, compresses a rectangle of them to JPEG and checks the
 * result by decoding it with libjpeg. The path runs from a filled Surface through Compress into a
 * caller's buffer, then through Decode into a Decoded record whose header fields and pixels are
 * compared. Lossy results are compared within a tolerance, while sizes, sampling factors and table
 * entries must match exactly. Every compression uses a new encoder, so no case depends on the
 * state left by another. The last tests cover the buffer's capacity limit and refused arguments,
 * where the return value and untouched guard bytes matter.
 */
#include "render/pclxl/jpeg_compress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace jpeg_compress_test {

namespace {

// A 24-bit surface held in memory, top-down or bottom-up.
struct Surface {
  int width, height, stride;
  bool bottomUp;
  std::vector<uint8_t> bits;
  JPEGSourceSurface so;

  // Rows are padded to a multiple of four bytes: a width of 1 needs 3 bytes and gets a stride of
  // 4, a width of 24 gets 72. `stride` must stay declared before `bits`, because members are
  // initialised in declaration order and the size of `bits` uses it. `so` points into `bits`, so a
  // copied Surface would still describe the pixels of the one it was copied from.
  Surface(int w, int h, bool up = false) : width(w), height(h), stride((w * 3 + 3) & ~3), bottomUp(up),
                                           bits(static_cast<size_t>(stride) * h, 0) {
    so.sizlBitmap = {w, h};
    so.iBitmapFormat = JPEGCompress::kBitmapFormat24bpp;
    // A bottom-up bitmap's first scan line is the last one in memory.
    so.pvScan0 = up ? bits.data() + static_cast<size_t>(stride) * (h - 1) : bits.data();
    // A negative step leads from the last row in memory back to the start of `bits`, so adding
    // lDelta moves one scan line down in both layouts.
    so.lDelta = up ? -stride : stride;
  }
  // Pixel bytes in memory order, addressed by scan line (0 = first scan line).
  uint8_t* At(int x, int line) {
    const int memoryRow = bottomUp ? height - 1 - line : line;
    return bits.data() + static_cast<size_t>(memoryRow) * stride + x * 3;
  }
  // The end column x1 and end line line1 are excluded, and nothing is clipped, so the ranges must
  // lie inside the surface.
  void Fill(int x0, int line0, int x1, int line1, uint8_t a, uint8_t b, uint8_t c) {
    for (int line = line0; line < line1; ++line)
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = At(x, line);
        p[0] = a; p[1] = b; p[2] = c;
      }
  }
};

struct Decoded {
  int width = 0, height = 0, components = 0;
  int sampling[3][2] = {};
  int lumaDc = 0;  // first entry of the luminance quantisation table
  bool progressive = false;
  std::vector<uint8_t> pixels;
};

// `mgr` has to stay the first member: libjpeg hands back only a pointer to it, and DecodeExit
// casts that pointer to the whole record to reach `jump`.
struct DecodeError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its standard handler ends the process. Jumping
// back into Decode turns a broken stream into a failed check instead.
[[noreturn]] void DecodeExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<DecodeError*>(cinfo->err)->jump, 1); }

// Decodes with libjpeg into the given colour space (RGB, or YCbCr to see the
// encoder's own conversion).
bool Decode(const uint8_t* data, size_t size, J_COLOR_SPACE space, Decoded* out) {
  jpeg_decompress_struct d{};
  DecodeError err;
  d.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = &DecodeExit;
  // Silences libjpeg's text output. Warnings do not reach error_exit, so a stream that only causes
  // warnings still decodes with a true result.
  err.mgr.output_message = [](j_common_ptr) {};
  // Must come before the first libjpeg call that can fail, since DecodeExit jumps here. The pixels
  // belong to the caller's record, so the jump skips no destructor in this function; after a
  // failure that record may be partly filled.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  out->width = static_cast<int>(d.image_width);
  out->height = static_cast<int>(d.image_height);
  out->components = d.num_components;
  out->progressive = d.progressive_mode;
  for (int c = 0; c < d.num_components && c < 3; ++c) {
    out->sampling[c][0] = d.comp_info[c].h_samp_factor;
    out->sampling[c][1] = d.comp_info[c].v_samp_factor;
  }
  // -1 marks a missing table and cannot be mistaken for a real entry.
  out->lumaDc = d.quant_tbl_ptrs[0] ? d.quant_tbl_ptrs[0]->quantval[0] : -1;
  // Has to be set between the two calls: jpeg_read_header chooses a default output space, and
  // jpeg_start_decompress fixes the conversion and the output size.
  d.out_color_space = space;
  jpeg_start_decompress(&d);
  // Three bytes per pixel holds for both spaces the tests ask for, RGB and YCbCr; a grey or
  // four-component space would need another size.
  out->pixels.resize(static_cast<size_t>(d.output_width) * d.output_height * 3);
  // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and selects the
  // next row.
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = out->pixels.data() + static_cast<size_t>(d.output_scanline) * d.output_width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

void ExpectNear(const uint8_t* px, int a, int b, int c, int tolerance) {
  EXPECT_LE(std::abs(px[0] - a), tolerance) << int(px[0]) << " vs " << a;
  EXPECT_LE(std::abs(px[1] - b), tolerance) << int(px[1]) << " vs " << b;
  EXPECT_LE(std::abs(px[2] - c), tolerance) << int(px[2]) << " vs " << c;
}

// Pure red shows the arithmetic: Y is 0.299 * 255 = 76.2, so 76; Cb is 128 - 0.1687 * 255 = 85; Cr
// would be 255.5 and must stay within a byte at 255.
TEST(JPEGCompress, ColourConversionUsesTheTwelveBitCoefficients) {
  struct Case { uint8_t r, g, b; int y, cb, cr; };
  const Case cases[] = {
      {255, 0, 0, 76, 85, 255}, {0, 0, 255, 29, 255, 107}, {0, 0, 0, 0, 128, 128},
      {255, 255, 255, 255, 128, 128}, {0, 255, 0, 150, 44, 21},
  };
  for (const Case& c : cases) {
    uint8_t y, cb, cr;
    JPEGConvertPixel(c.r, c.g, c.b, &y, &cb, &cr);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(cb, c.cb);
    EXPECT_EQ(cr, c.cr);
  }
}

TEST(JPEGCompress, DecodesToTheRectangleSizeAndColoursInBothByteOrders) {
  // Left half FF 00 00, right half 00 80 FF (memory order), 32 x 16.
  Surface s(32, 16);
  s.Fill(0, 0, 16, 16, 0xFF, 0x00, 0x00);
  s.Fill(16, 0, 32, 16, 0x00, 0x80, 0xFF);
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    std::vector<uint8_t> out(64 * 1024);
    JPEGCompress enc;
    const RECTL r{0, 0, 32, 16};
    ASSERT_EQ(enc.Compress(out.data(), static_cast<uint32_t>(out.size()), &r, &s.so, order), 1);
    ASSERT_GT(enc.outputCount, 0u);
    // A complete stream starts with the marker FF D8 and ends with FF D9, so the last two bytes
    // also prove that outputCount is the exact length.
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[enc.outputCount - 2], 0xFF);
    EXPECT_EQ(out[enc.outputCount - 1], 0xD9);

    Decoded d;
    ASSERT_TRUE(Decode(out.data(), enc.outputCount, JCS_YCbCr, &d));
    EXPECT_EQ(d.width, 32);
    EXPECT_EQ(d.height, 16);
    EXPECT_EQ(d.components, 3);
    EXPECT_FALSE(d.progressive);
    // Factors of 1 x 1 mean that chroma keeps full resolution. The colour edge at column 16 is
    // also a block boundary, so neither half bleeds into the other.
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(d.sampling[c][0], 1);
      EXPECT_EQ(d.sampling[c][1], 1);
    }
    EXPECT_EQ(d.lumaDc, 2);  // 16 scaled to 10 % at quality 95
    // Inside each uniform 8 x 8 block the values are the converted colour.
    const uint8_t* left = &d.pixels[(4 * 32 + 4) * 3];
    // Order 0 takes the first memory byte as red, order 1 takes it as blue. FF 00 00 therefore
    // becomes the YCbCr value of pure red or of pure blue.
    if (order == 0) ExpectNear(left, 76, 85, 255, 1);
    else ExpectNear(left, 29, 255, 107, 1);

    // `left` stays valid across this second decode only because the image has the same size, so
    // resizing `pixels` does not reallocate it.
    ASSERT_TRUE(Decode(out.data(), enc.outputCount, JCS_RGB, &d));
    const uint8_t* right = &d.pixels[(4 * 32 + 28) * 3];
    if (order == 0) {
      ExpectNear(left, 255, 0, 0, 3);
      ExpectNear(right, 0, 128, 255, 3);
    } else {
      ExpectNear(left, 0, 0, 255, 3);
      ExpectNear(right, 255, 128, 0, 3);
    }
  }
}

TEST(JPEGCompress, RectangleSelectsTheRowsAndColumnsOfBottomUpSurfaces) {
  // First 8 scan lines green, the rest blue; the rectangle takes the lower
  // half's right part.
  Surface s(24, 16, /*bottomUp=*/true);
  s.Fill(0, 0, 24, 8, 0x00, 0xFF, 0x00);
  s.Fill(0, 8, 24, 16, 0x00, 0x00, 0xFF);
  s.Fill(0, 8, 8, 16, 0xFF, 0xFF, 0xFF);  // white columns left of the rectangle
  std::vector<uint8_t> out(16 * 1024);
  JPEGCompress enc;
  const RECTL lower{8, 8, 24, 16};
  ASSERT_EQ(enc.Compress(out.data(), static_cast<uint32_t>(out.size()), &lower, &s.so, 0), 1);
  Decoded d;
  ASSERT_TRUE(Decode(out.data(), enc.outputCount, JCS_RGB, &d));
  EXPECT_EQ(d.width, 16);
  EXPECT_EQ(d.height, 8);
  ExpectNear(&d.pixels[(3 * 16 + 3) * 3], 0, 0, 255, 3);
  ExpectNear(&d.pixels[(3 * 16 + 12) * 3], 0, 0, 255, 3);

  // A rectangle as tall as the surface starts at the first scan line,
  // whatever its top says.
  Surface t(8, 8);
  t.Fill(0, 0, 8, 8, 0x10, 0x20, 0x30);
  // The height 11 - 3 = 8 equals the surface's, so the call succeeds although the bottom edge lies
  // past the last line.
  const RECTL full{0, 3, 8, 11};
  JPEGCompress enc2;
  ASSERT_EQ(enc2.Compress(out.data(), static_cast<uint32_t>(out.size()), &full, &t.so, 0), 1);
  ASSERT_TRUE(Decode(out.data(), enc2.outputCount, JCS_RGB, &d));
  EXPECT_EQ(d.height, 8);
  ExpectNear(&d.pixels[0], 0x10, 0x20, 0x30, 3);
}

TEST(JPEGCompress, OnePixelAndOtherQualities) {
  Surface s(1, 1);
  s.Fill(0, 0, 1, 1, 0xFF, 0x00, 0x00);
  std::vector<uint8_t> out(8192);
  const RECTL r{0, 0, 1, 1};
  struct Q { int quality; int lumaDc; };
  // The table entry starts at 16 and is scaled by 200 - 2 * quality percent, rounded: quality 85
  // gives 30 % and 4.8, so 5; quality 65 gives 70 % and 11.2, so 11.
  for (Q q : {Q{95, 2}, Q{85, 5}, Q{75, 8}, Q{65, 11}}) {
    JPEGCompress enc;
    enc.quality = q.quality;
    ASSERT_EQ(enc.Compress(out.data(), static_cast<uint32_t>(out.size()), &r, &s.so, 0), 1);
    Decoded d;
    ASSERT_TRUE(Decode(out.data(), enc.outputCount, JCS_RGB, &d));
    EXPECT_EQ(d.width, 1);
    EXPECT_EQ(d.height, 1);
    EXPECT_EQ(d.lumaDc, q.lumaDc) << q.quality;
    ExpectNear(d.pixels.data(), 255, 0, 0, 4);
  }
}

TEST(JPEGCompress, NeverWritesPastTheCapacity) {
  // Noise compresses badly, so the stream spans several working blocks.
  Surface s(128, 128);
  // A fixed seed gives the same noise on every run, and the length measured below must be
  // repeatable for the exact-capacity case.
  uint32_t seed = 1;
  for (uint8_t& b : s.bits) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  const RECTL r{0, 0, 128, 128};
  std::vector<uint8_t> big(1 << 20);
  JPEGCompress whole;
  ASSERT_EQ(whole.Compress(big.data(), static_cast<uint32_t>(big.size()), &r, &s.so, 0), 1);
  const uint32_t length = whole.outputCount;
  // Keeps the capacities 5000 and 100 well below the needed length, so both must fail.
  ASSERT_GT(length, 3u * 4096u);

  // Exactly enough room succeeds; one byte less, or much less, fails
  // cleanly without touching the guard bytes after the capacity.
  for (uint32_t capacity : {length, length - 1, 5000u, 100u}) {
    SCOPED_TRACE(capacity);
    // The 64 extra bytes lie behind the capacity passed to Compress, so an overrun changes a guard
    // byte instead of leaving the vector.
    std::vector<uint8_t> out(capacity + 64, 0xEE);
    JPEGCompress enc;
    const int result = enc.Compress(out.data(), capacity, &r, &s.so, 0);
    EXPECT_EQ(result, capacity >= length ? 1 : 0);
    EXPECT_LE(enc.outputCount, capacity);
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE);
  }
}

TEST(JPEGCompress, RefusesBadArgumentsWithoutTouchingTheBuffer) {
  Surface s(8, 8);
  std::vector<uint8_t> out(4096, 0xEE);
  const RECTL ok{0, 0, 8, 8};
  JPEGSourceSurface wrongFormat = s.so;
  wrongFormat.iBitmapFormat = 6;
  // Left and right are both 4, so the width is zero although the height is not.
  const RECTL empty{4, 4, 4, 8};
  const RECTL outside{0, 0, 9, 8};
  const RECTL below{0, 4, 8, 11};  // shorter than the surface, moved down past its end
  struct Case { const char* name; uint8_t* buffer; const RECTL* rect; const JPEGSourceSurface* surface; };
  const Case cases[] = {
      {"null buffer", nullptr, &ok, &s.so}, {"null rectangle", out.data(), nullptr, &s.so},
      {"null surface", out.data(), &ok, nullptr}, {"not 24-bit", out.data(), &ok, &wrongFormat},
      {"empty rectangle", out.data(), &empty, &s.so}, {"wider than the surface", out.data(), &outside, &s.so},
      {"below the surface", out.data(), &below, &s.so},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JPEGCompress enc;
    EXPECT_EQ(enc.Compress(c.buffer, 4096, c.rect, c.surface, 0), 0);
    // All cases share one buffer, so it must still hold the fill value after each refusal.
    for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
  }
  EXPECT_FALSE(JPEGCompress::AppendOutput(nullptr, out.data(), 1));
}

}  // namespace

}  // namespace jpeg_compress_test
