// The decoded images of the GDI+ stand-in.
#pragma once

#include <string_view>
#include <vector>

#include "win32/gdiplus.h"

namespace platform::gdiplus {

// Rows from the top, blue-green-red-alpha bytes, alpha not premultiplied.
struct Pixels {
  UINT width = 0, height = 0;
  std::vector<BYTE> bgra;
};

// Reads a PNG, JPEG or BMP file: Ok, FileNotFound, UnknownImageFormat, or
// OutOfMemory above the pixel cap.
Gdiplus::Status LoadImageFile(std::u16string_view windowsPath, Pixels* out);
// Reads a PNG or JPEG stream held in memory, with the same cap.
Gdiplus::Status DecodeImageStream(const BYTE* data, size_t size, Pixels* out);

}  // namespace platform::gdiplus
