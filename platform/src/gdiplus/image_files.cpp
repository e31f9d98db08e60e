// Image files of GDI+: PNG through libpng, JPEG through libjpeg, and a
// bounded reader of uncompressed Windows bitmaps (1, 4, 8, 24 and 32 bits a
// pixel). Every reader refuses an image above the pixel cap before it
// allocates, so a hostile header cannot ask for gigabytes.
#include <png.h>
#include <stdio.h>
// INT32 comes from the platform's base types, not from the JPEG library.
#define XMD_H
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gdiplus_internal.h"
#include "platform/paths.h"

namespace platform::gdiplus {

namespace {

using Gdiplus::Status;

bool TooBig(uint64_t w, uint64_t h) { return w == 0 || h == 0 || w * h > Gdiplus::kMaxImagePixels; }

Status ReadPng(const std::vector<BYTE>& data, Pixels* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return Gdiplus::UnknownImageFormat;
  if (TooBig(image.width, image.height)) {
    png_image_free(&image);
    return Gdiplus::OutOfMemory;
  }
  image.format = PNG_FORMAT_BGRA;
  out->width = image.width;
  out->height = image.height;
  out->bgra.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->bgra.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok ? Gdiplus::Ok : Gdiplus::UnknownImageFormat;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

Status ReadJpeg(const std::vector<BYTE>& data, Pixels* out) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  error.mgr.output_message = [](j_common_ptr) {};  // no output from the library
  // Objects that live across the library's long jump are made before it.
  std::vector<BYTE> row;
  volatile Status status = Gdiplus::UnknownImageFormat;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return status;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return Gdiplus::UnknownImageFormat;
  }
  if (TooBig(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return Gdiplus::OutOfMemory;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out->width = info.output_width;
  out->height = info.output_height;
  out->bgra.assign(static_cast<size_t>(out->width) * out->height * 4, 0xFF);
  row.assign(static_cast<size_t>(info.output_width) * info.output_components, 0);
  status = Gdiplus::GenericError;  // a broken stream from here on
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const UINT y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    BYTE* o = &out->bgra[static_cast<size_t>(y) * out->width * 4];
    for (UINT x = 0; x < out->width; ++x) {
      const BYTE* p = &row[static_cast<size_t>(x) * info.output_components];
      o[x * 4] = info.output_components >= 3 ? p[2] : p[0];
      o[x * 4 + 1] = info.output_components >= 3 ? p[1] : p[0];
      o[x * 4 + 2] = p[0];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Gdiplus::Ok;
}

template <class T>
bool Get(const std::vector<BYTE>& d, size_t at, T* v) {
  if (at > d.size() || d.size() - at < sizeof(T)) return false;
  std::memcpy(v, d.data() + at, sizeof(T));
  return true;
}

Status ReadBmp(const std::vector<BYTE>& data, Pixels* out) {
  DWORD offBits = 0;
  BITMAPINFOHEADER h{};
  if (!Get(data, 10, &offBits) || !Get(data, 14, &h.biSize) || h.biSize < sizeof(BITMAPINFOHEADER) ||
      !Get(data, 14, &h))
    return Gdiplus::UnknownImageFormat;
  const int bpp = h.biBitCount;
  const bool fields = h.biCompression == BI_BITFIELDS && bpp == 32;
  if ((h.biCompression != BI_RGB && !fields) || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) ||
      h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
    return Gdiplus::UnknownImageFormat;
  const uint64_t w = static_cast<uint64_t>(h.biWidth);
  const uint64_t hgt = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  if (TooBig(w, hgt)) return Gdiplus::OutOfMemory;
  const size_t stride = ((w * bpp + 31) / 32) * 4;
  if (offBits > data.size() || (data.size() - offBits) / stride < hgt) return Gdiplus::UnknownImageFormat;
  const size_t paletteAt = 14 + h.biSize;
  const size_t colours = bpp <= 8 ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << bpp) : (1u << bpp)) : 0;
  if (bpp <= 8 && (paletteAt + colours * 4 > data.size())) return Gdiplus::UnknownImageFormat;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(hgt);
  out->bgra.assign(static_cast<size_t>(w * hgt * 4), 0xFF);
  for (uint64_t y = 0; y < hgt; ++y) {
    const BYTE* row = data.data() + offBits + stride * (h.biHeight > 0 ? hgt - 1 - y : y);
    BYTE* o = &out->bgra[static_cast<size_t>(y * w * 4)];
    for (uint64_t x = 0; x < w; ++x) {
      const BYTE* p;
      if (bpp >= 24) {
        p = row + x * (bpp / 8);
      } else {
        const size_t bit = x * bpp;
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        p = index < colours ? data.data() + paletteAt + index * 4 : nullptr;
      }
      if (!p) continue;
      o[x * 4] = p[0], o[x * 4 + 1] = p[1], o[x * 4 + 2] = p[2];
      // The fourth byte of a plain 32-bit bitmap is unused: it stays opaque.
    }
  }
  return Gdiplus::Ok;
}

}  // namespace

Status LoadImageFile(std::u16string_view windowsPath, Pixels* out) {
  std::string path;
  if (windowsPath.empty() || ResolveWindowsPath(windowsPath, path) != ERROR_SUCCESS) return Gdiplus::InvalidParameter;
  std::ifstream f(path, std::ios::binary);
  if (!f) return Gdiplus::FileNotFound;
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  f.seekg(0);
  // The largest compressed file worth reading is bounded too.
  if (size < 0 || static_cast<uint64_t>(size) > Gdiplus::kMaxImagePixels * 4) return Gdiplus::OutOfMemory;
  std::vector<BYTE> data(static_cast<size_t>(size));
  if (size && !f.read(reinterpret_cast<char*>(data.data()), size)) return Gdiplus::Win32Error;
  if (data.size() >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return ReadPng(data, out);
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ReadJpeg(data, out);
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return ReadBmp(data, out);
  return Gdiplus::UnknownImageFormat;
}

Status DecodeImageStream(const BYTE* data, size_t size, Pixels* out) {
  if (!data || size > Gdiplus::kMaxImagePixels * 4) return Gdiplus::InvalidParameter;
  const std::vector<BYTE> copy(data, data + size);
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return ReadPng(copy, out);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ReadJpeg(copy, out);
  return Gdiplus::UnknownImageFormat;
}

}  // namespace platform::gdiplus
