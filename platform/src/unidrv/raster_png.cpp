// The core's plain page output: the page raster as a PNG image (8-bit RGB,
// or 8-bit grey for a grey page, the resolution recorded in pixels per
// metre).
#include <png.h>

#include <cmath>
#include <cstring>

#include "platform/unidrv_host.h"

namespace platform {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

std::vector<BYTE> EncodeRasterPng(const RasterPage& page, LONG dpi) {
  std::vector<BYTE> out;
  const bool grey = page.bytesPerPixel == 1;
  if (page.width <= 0 || page.height <= 0 || page.stride < page.width * (grey ? 1 : 3) ||
      page.bits.size() < static_cast<size_t>(page.stride) * page.height)
    return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (dpi > 0) {
    auto ppm = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  if (!grey) png_set_bgr(png);  // the raster is blue-green-red
  for (LONG y = 0; y < page.height; ++y)
    png_write_row(png, const_cast<png_bytep>(page.bits.data() + static_cast<size_t>(y) * page.stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace platform

namespace platform {

bool DecodeRasterPng(const std::vector<BYTE>& png, RasterPage* page) {
  if (!page || png.size() < 8) return false;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > (uint64_t{1} << 28)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGR;
  page->width = static_cast<LONG>(image.width);
  page->height = static_cast<LONG>(image.height);
  page->stride = (page->width * 3 + 3) & ~3;
  page->bits.assign(static_cast<size_t>(page->stride) * page->height, 0xFF);
  png_color white{255, 255, 255};
  bool ok = png_image_finish_read(&image, &white, page->bits.data(), page->stride, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace platform
