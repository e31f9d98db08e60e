// A JPEG file read as 8-bit blue-green-red bands, as a PNG file is: the
// rows decoded as the bands need them, never the whole picture at once.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>

// INT32 comes from the platform's base types, not from the JPEG library.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>

#include "platform/unidrv_host.h"

namespace platform {

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool cutOff = false;            // the data ended before the picture did
  char message[JMSG_LENGTH_MAX];  // the library's word on it
};

void JumpOnError(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  error->cutOff = error->cutOff || info->err->msg_code == JWRN_JPEG_EOF;
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

void NoMessage(j_common_ptr) {}

// A warning is corrupt or missing data, which the library would fill with
// grey: such a picture is not read at all rather than printed half-made.
void JumpOnWarning(j_common_ptr info, int level) {
  if (level < 0) JumpOnError(info);
}

bool HasJpegSignature(std::FILE* file) {
  unsigned char signature[3] = {};
  const bool jpeg = std::fread(signature, 1, 3, file) == 3 && signature[0] == 0xFF && signature[1] == 0xD8 &&
                    signature[2] == 0xFF;
  std::rewind(file);
  return jpeg;
}

// Reads the file's header and, when `onBand` is given, its rows in bands.
bool ReadJpeg(const std::filesystem::path& path, LONG bandRows, LONG* width, LONG* height,
              const std::function<bool(const RasterPage& band, LONG top, LONG imageHeight)>* onBand,
              std::string* why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (why) *why = "it cannot be read";
    return false;
  }
  if (!HasJpegSignature(file)) {
    std::fclose(file);
    if (why) *why = "it is not a JPEG picture";
    return false;
  }
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpOnError;
  error.manager.output_message = NoMessage;
  error.manager.emit_message = JumpOnWarning;
  RasterPage band;  // before the jump point: nothing made after it needs unwinding
  bool ok = false;
  if (setjmp(error.jump)) {
    if (why) {
      const LONG rows = static_cast<LONG>(info.output_height);
      if (error.cutOff)
        *why = rows > 0 ? "the file ends before row " + std::to_string(info.output_scanline + 1) + " of " +
                              std::to_string(rows)
                        : "the file ends in its header";
      else
        *why = std::string("its picture data is damaged (") + error.message + ")";
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Grey and colour pictures as blue-green-red; a CMYK one has no plain
  // conversion to screen colours and is refused.
  const bool convertible = info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
                           info.jpeg_color_space == JCS_RGB;
  if (!convertible || info.image_width == 0 || info.image_height == 0 || info.image_width > (1u << 24) ||
      info.image_height > 0x7FFFFFF) {
    if (why) *why = convertible ? "its size is not one a page can take" : "its colours are neither grey nor RGB";
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  *width = static_cast<LONG>(info.image_width);
  *height = static_cast<LONG>(info.image_height);
  if (!onBand) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  band.width = static_cast<LONG>(info.output_width);
  band.stride = (band.width * 3 + 3) & ~3;
  const LONG imageHeight = static_cast<LONG>(info.output_height);
  const LONG rowsPerBand = std::min<LONG>(bandRows, imageHeight);
  band.bits.assign(static_cast<size_t>(band.stride) * static_cast<size_t>(rowsPerBand), 0xFF);
  ok = true;
  for (LONG top = 0; ok && top < imageHeight; top += rowsPerBand) {
    band.height = std::min<LONG>(rowsPerBand, imageHeight - top);
    for (LONG y = 0; y < band.height;) {
      JSAMPROW row = band.bits.data() + static_cast<size_t>(y) * band.stride;
      y += static_cast<LONG>(jpeg_read_scanlines(&info, &row, 1));
    }
    ok = (*onBand)(band, top, imageHeight);
  }
  if (ok) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return ok;
}

}  // namespace

bool ReadJpegFileSize(const std::filesystem::path& path, LONG* width, LONG* height) {
  return ReadJpeg(path, 1, width, height, nullptr, nullptr);
}

bool ReadRasterJpegFileBands(const std::filesystem::path& path, LONG bandRows,
                             const std::function<bool(const RasterPage& band, LONG top, LONG imageHeight)>& onBand,
                             std::string* why) {
  if (bandRows <= 0) return false;
  LONG width = 0, height = 0;
  return ReadJpeg(path, bandRows, &width, &height, &onBand, why);
}

}  // namespace platform
