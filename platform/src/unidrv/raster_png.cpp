// The core's plain page output: the page raster as a PNG image (8-bit RGB,
// or 8-bit grey for a grey page, the resolution recorded in pixels per
// metre).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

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

namespace platform {

namespace {

// Where the picture's bytes come from: a buffer, or a file read as it goes.
struct PngSource {
  const BYTE* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  std::FILE* file = nullptr;
  bool cutOff = false;     // the bytes ended before the picture did
  std::string message;     // the library's word on bad data
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<PngSource*>(png_get_io_ptr(png));
  if (r->file) {
    if (std::fread(out, 1, length, r->file) != length) {
      r->cutOff = true;
      png_error(png, "truncated");
    }
    return;
  }
  if (length > r->size - r->at) {
    r->cutOff = true;
    png_error(png, "truncated");
  }
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
}

void NoWarning(png_structp, png_const_charp) {}

// The library's error is kept for the reason, not printed.
void KeepError(png_structp png, png_const_charp message) {
  auto* r = static_cast<PngSource*>(png_get_error_ptr(png));
  if (r && message) r->message = message;
  png_longjmp(png, 1);
}

using BandSink = std::function<bool(const RasterPage& band, LONG top, LONG imageHeight)>;

// What is wrong with a picture the reading gave up on, in a person's words.
std::string PngReason(const PngSource& source, LONG row, LONG height) {
  if (source.cutOff)
    return height <= 0   ? "the file ends in its header"
           : row >= height ? "the file ends after its last row, before its end mark"
                           : "the file ends before row " + std::to_string(row + 1) + " of " + std::to_string(height);
  return "its picture data is damaged" + (source.message.empty() ? std::string() : " (" + source.message + ")");
}

bool ReadBands(PngSource& source, LONG bandRows, const BandSink& onBand, bool* interlaced, std::string* why) {
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepError, NoWarning);
  if (!reader) return false;
  png_infop info = png_create_info_struct(reader);
  RasterPage band;  // before the jump point: nothing made after it needs unwinding
  bool ok = false;
  // Where the reading is, for the reason when it breaks off (volatile: kept
  // across the jump).
  volatile LONG row = 0, pictureHeight = 0;
  if (!info || setjmp(png_jmpbuf(reader))) {
    png_destroy_read_struct(&reader, info ? &info : nullptr, nullptr);
    if (why) *why = PngReason(source, row, pictureHeight);
    return false;
  }
  png_set_read_fn(reader, &source, ReadFromSource);
  png_read_info(reader, info);
  const png_uint_32 width = png_get_image_width(reader, info), height = png_get_image_height(reader, info);
  const int type = png_get_color_type(reader, info);
  // A row is held whole: at most 2^24 pixels of it.
  if (width == 0 || height == 0 || width > (1u << 24) || height > 0x7FFFFFF) {
    png_destroy_read_struct(&reader, &info, nullptr);
    if (why) *why = "its size is not one a page can take";
    return false;
  }
  if (png_get_interlace_type(reader, info) != PNG_INTERLACE_NONE) {
    // An interlaced picture is only whole after its last pass.
    png_destroy_read_struct(&reader, &info, nullptr);
    *interlaced = true;
    return false;
  }
  pictureHeight = static_cast<LONG>(height);
  // Any colour type as 8-bit blue-green-red, alpha composed over white.
  png_set_expand(reader);
  png_set_strip_16(reader);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(reader);
  png_color_16 white{0, 255, 255, 255, 255};
  png_set_background(reader, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  png_set_bgr(reader);
  png_read_update_info(reader, info);
  if (png_get_rowbytes(reader, info) != static_cast<png_size_t>(width) * 3) png_error(reader, "layout");
  band.width = static_cast<LONG>(width);
  band.stride = (band.width * 3 + 3) & ~3;
  // The band's buffer is made once, at its largest.
  const LONG rowsPerBand = std::min<LONG>(bandRows, static_cast<LONG>(height));
  band.bits.assign(static_cast<size_t>(band.stride) * static_cast<size_t>(rowsPerBand), 0xFF);
  ok = true;
  for (LONG top = 0; ok && top < static_cast<LONG>(height); top += rowsPerBand) {
    band.height = std::min<LONG>(rowsPerBand, static_cast<LONG>(height) - top);
    for (LONG y = 0; y < band.height; ++y) {
      row = top + y;
      png_read_row(reader, band.bits.data() + static_cast<size_t>(y) * band.stride, nullptr);
    }
    ok = onBand(band, top, static_cast<LONG>(height));
  }
  row = static_cast<LONG>(height);  // every row read: only the file's end can be missing
  if (ok) png_read_end(reader, nullptr);
  png_destroy_read_struct(&reader, &info, nullptr);
  return ok;
}

// An interlaced picture, only whole after its last pass, decoded whole and
// handed on as one band.
bool ReadWholeInterlaced(const std::vector<BYTE>& png, const BandSink& onBand, std::string* why) {
  RasterPage whole;
  if (!DecodeRasterPng(png, &whole)) {
    if (why) *why = "its picture data is damaged or breaks off";
    return false;
  }
  return onBand(whole, 0, whole.height);
}

}  // namespace

bool ReadRasterPngBands(const std::vector<BYTE>& png, LONG bandRows, const BandSink& onBand, std::string* why) {
  if (png.size() < 8 || bandRows <= 0 || png_sig_cmp(png.data(), 0, 8) != 0) {
    if (why) *why = "it is not a PNG picture";
    return false;
  }
  PngSource source;
  source.data = png.data();
  source.size = png.size();
  bool interlaced = false;
  if (ReadBands(source, bandRows, onBand, &interlaced, why)) return true;
  if (!interlaced) return false;
  return ReadWholeInterlaced(png, onBand, why);
}

bool ReadRasterPngFileBands(const std::filesystem::path& path, LONG bandRows, const BandSink& onBand,
                            std::string* why) {
  if (bandRows <= 0) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (why) *why = "it cannot be read";
    return false;
  }
  BYTE signature[8] = {};
  bool ok = std::fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0;
  if (!ok && why) *why = "it is not a PNG picture";
  bool interlaced = false;
  if (ok) {
    std::rewind(file);
    PngSource source;
    source.file = file;
    ok = ReadBands(source, bandRows, onBand, &interlaced, why);
  }
  std::fclose(file);
  if (ok || !interlaced) return ok;
  std::ifstream in(path, std::ios::binary);
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadWholeInterlaced(bytes, onBand, why);
}

}  // namespace platform
