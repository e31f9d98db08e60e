// JPEGCompress: a rectangle of a 24-bit drawing surface as a baseline JPEG
// stream in memory (4:4:4 YCbCr, quality 95 unless the caller sets another),
// for the image path's JPEG compression mode.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "win32/base.h"

// The platform's base types already define INT32; the JPEG library's own
// configuration skips its definition when told so.
#ifndef _BASETSD_H_
#define _BASETSD_H_
#define TOV_JPEG_BASETSD_GUARD
#endif
#include <jpeglib.h>
#ifdef TOV_JPEG_BASETSD_GUARD
#undef _BASETSD_H_
#undef TOV_JPEG_BASETSD_GUARD
#endif

// The fields of a drawing surface that the encoder reads, named as the
// render core's surface object names them.
struct JPEGSourceSurface {
  SIZEL sizlBitmap{};          // width and height in pixels
  const void* pvScan0 = nullptr;  // the first scan line
  LONG lDelta = 0;             // bytes from one scan line to the next (negative bottom-up)
  ULONG iBitmapFormat = 0;     // only the 24-bit format is accepted
};

class JPEGCompress {
 public:
  static constexpr ULONG kBitmapFormat24bpp = 5;
  static constexpr int kDefaultQuality = 95;

  JPEGCompress();
  JPEGCompress(const JPEGCompress&) = delete;
  JPEGCompress& operator=(const JPEGCompress&) = delete;
  virtual ~JPEGCompress();

  // Writes the whole stream to output (at most `capacity` bytes). 1 on
  // success, with outputCount the stream's length; 0 for bad arguments, a
  // surface that is not 24-bit, a rectangle outside the surface, a library
  // error, or a stream that would not fit the capacity. byteOrder 0 reads
  // each pixel as red, green, blue; non-zero as blue, green, red.
  int Compress(uint8_t* output, uint32_t capacity, const RECTL* rectangle, const JPEGSourceSurface* surface,
               int byteOrder);

  // The destination's write callback: copies n bytes to the output position
  // and counts them. False, copying nothing, when they would pass the
  // capacity; nothing happens for a null encoder.
  static bool AppendOutput(JPEGCompress* encoder, const uint8_t* bytes, uint32_t n);

  uint8_t* outputPosition = nullptr;
  uint32_t outputCount = 0;
  uint32_t outputCapacity = 0;
  jpeg_compress_struct compressor{};
  jpeg_error_mgr errorManager{};
  std::jmp_buf jumpBuffer{};
  int quality = kDefaultQuality;
};

// The encoder's colour conversion, in twelve-bit fixed point.
void JPEGConvertPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t* y, uint8_t* cb, uint8_t* cr);
