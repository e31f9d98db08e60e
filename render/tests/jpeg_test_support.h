// JPEG pictures for the image-path tests, compressed by the real libjpeg.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/pclxl/jpeg_compress.h"  // the JPEG library beside the platform's base types

namespace blittest {

// A JPEG of w x h pixels whose colour is given per pixel (r, g, b or one
// gray value, or c, m, y, k), in the colour space asked.
inline std::vector<uint8_t> MakeJpeg(int w, int h, int components, J_COLOR_SPACE in, J_COLOR_SPACE stored,
                                     uint8_t (*pixel)(int x, int y, int c), int quality = 95) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * components);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k) row[x * components + k] = pixel(x, y, k);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// The quality libjpeg takes when it is given none.
constexpr int kDefaultJpegQuality = 75;

}  // namespace blittest
