// The pictures the platform renders for a person, read back with libpng so
// tests can probe their pixels.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/gdi.h"

namespace tovtest {

struct Png {
  int width = 0, height = 0;
  std::vector<BYTE> rgb;
  COLORREF At(int x, int y) const {
    const BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

inline bool ReadPng(const std::string& path, Png* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace tovtest
