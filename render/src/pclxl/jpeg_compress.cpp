// JPEGCompress over the libjpeg compressor.
#include "render/pclxl/jpeg_compress.h"

#include <jerror.h>

#include <cstring>

namespace {

constexpr size_t kWorkingBlock = 4096;

// The destination collects the stream in a working block from the image pool
// and hands each full block, and the rest at the end, to AppendOutput.
struct Destination {
  jpeg_destination_mgr base;
  JPEGCompress* encoder;
  JOCTET* block;
};

void InitDestination(j_compress_ptr cinfo) {
  Destination* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->block = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kWorkingBlock));
  dest->base.next_output_byte = dest->block;
  dest->base.free_in_buffer = kWorkingBlock;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Destination* dest = reinterpret_cast<Destination*>(cinfo->dest);
  if (!JPEGCompress::AppendOutput(dest->encoder, dest->block, kWorkingBlock)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->base.next_output_byte = dest->block;
  dest->base.free_in_buffer = kWorkingBlock;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  Destination* dest = reinterpret_cast<Destination*>(cinfo->dest);
  const size_t rest = kWorkingBlock - dest->base.free_in_buffer;
  if (rest > 0 && !JPEGCompress::AppendOutput(dest->encoder, dest->block, static_cast<uint32_t>(rest))) {
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
}

// A library error returns to the encoder's jump buffer instead of ending
// the process; messages are never printed.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  JPEGCompress* encoder = static_cast<JPEGCompress*>(cinfo->client_data);
  std::longjmp(encoder->jumpBuffer, 1);
}

void OutputMessage(j_common_ptr) {}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void JPEGConvertPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  const int32_t R = r, G = g, B = b;
  constexpr int32_t kChromaOffset = 128 * 4096 + 2047;
  *y = Clamp((1225 * R + 2404 * G + 467 * B + 2048) >> 12);
  *cb = Clamp((-691 * R - 1357 * G + 2048 * B + kChromaOffset) >> 12);
  *cr = Clamp((2048 * R - 1715 * G - 333 * B + kChromaOffset) >> 12);
}

JPEGCompress::JPEGCompress() = default;

JPEGCompress::~JPEGCompress() = default;

bool JPEGCompress::AppendOutput(JPEGCompress* encoder, const uint8_t* bytes, uint32_t n) {
  if (!encoder) return false;
  if (!encoder->outputPosition || n > encoder->outputCapacity - encoder->outputCount) return false;
  std::memcpy(encoder->outputPosition, bytes, n);
  encoder->outputPosition += n;
  encoder->outputCount += n;
  return true;
}

int JPEGCompress::Compress(uint8_t* output, uint32_t capacity, const RECTL* rectangle,
                           const JPEGSourceSurface* surface, int byteOrder) {
  if (!output || capacity == 0 || !rectangle || !surface) return 0;
  if (surface->iBitmapFormat != kBitmapFormat24bpp || !surface->pvScan0) return 0;
  const int64_t width = static_cast<int64_t>(rectangle->right) - rectangle->left;
  const int64_t height = static_cast<int64_t>(rectangle->bottom) - rectangle->top;
  const int64_t surfaceWidth = surface->sizlBitmap.cx;
  const int64_t surfaceHeight = surface->sizlBitmap.cy;
  if (width <= 0 || height <= 0 || rectangle->left < 0 || rectangle->top < 0) return 0;
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return 0;
  // Only an image shorter than the surface is moved down by its top.
  const int64_t firstLine = (height < surfaceHeight && rectangle->top > 0) ? rectangle->top : 0;
  // Never read outside the surface's bits.
  if (rectangle->left + width > surfaceWidth || firstLine + height > surfaceHeight) return 0;
  const int64_t step = surface->lDelta;
  if ((step < 0 ? -step : step) < surfaceWidth * 3) return 0;
  if (quality < 1 || quality > 100) return 0;

  outputPosition = output;
  outputCount = 0;
  outputCapacity = capacity;

  compressor = jpeg_compress_struct{};
  errorManager = jpeg_error_mgr{};
  compressor.err = jpeg_std_error(&errorManager);
  errorManager.error_exit = &ErrorExit;
  errorManager.output_message = &OutputMessage;
  compressor.client_data = this;
  // Nothing with a destructor lives across this point: a library error jumps
  // back here.
  if (setjmp(jumpBuffer) != 0) {
    jpeg_destroy_compress(&compressor);
    return 0;
  }
  jpeg_create_compress(&compressor);

  // The rows are handed over already in YCbCr, converted with the encoder's
  // own coefficients.
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = 3;
  compressor.in_color_space = JCS_YCbCr;
  jpeg_set_defaults(&compressor);
  compressor.data_precision = 8;
  jpeg_set_colorspace(&compressor, JCS_YCbCr);
  jpeg_set_quality(&compressor, quality, TRUE);
  // No component is subsampled (4:4:4).
  for (int c = 0; c < 3; ++c) {
    compressor.comp_info[c].h_samp_factor = 1;
    compressor.comp_info[c].v_samp_factor = 1;
  }

  Destination* dest = static_cast<Destination*>((*compressor.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&compressor), JPOOL_PERMANENT, sizeof(Destination)));
  dest->base.init_destination = &InitDestination;
  dest->base.empty_output_buffer = &EmptyOutputBuffer;
  dest->base.term_destination = &TermDestination;
  dest->encoder = this;
  dest->block = nullptr;
  compressor.dest = &dest->base;

  jpeg_start_compress(&compressor, TRUE);

  JSAMPROW converted = static_cast<JSAMPROW>((*compressor.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&compressor), JPOOL_IMAGE, static_cast<size_t>(width) * 3));
  const uint8_t* row = static_cast<const uint8_t*>(surface->pvScan0) + firstLine * step + rectangle->left * 3;
  const int red = byteOrder ? 2 : 0;
  const int blue = byteOrder ? 0 : 2;
  while (compressor.next_scanline < compressor.image_height) {
    for (int64_t x = 0; x < width; ++x) {
      const uint8_t* px = row + x * 3;
      JPEGConvertPixel(px[red], px[1], px[blue], &converted[x * 3], &converted[x * 3 + 1], &converted[x * 3 + 2]);
    }
    jpeg_write_scanlines(&compressor, &converted, 1);
    row += step;
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  return 1;
}
