// A watermark of the queue's watermark pool in memory: the 2636-byte record
// the preview, the watermark tab and the quick sets pass around.
#pragma once
#include <cstddef>
#include <cstdint>

struct WatermarkRecord {
  char16_t name[256];       // 0
  char16_t text[256];       // 512
  char16_t fontName[256];   // 1024
  uint8_t layout[560];      // 1536: style, date order, 24-hour flag, stamp items and mode
  int32_t imageWatermark;   // 2096: 1 for an image watermark
  char16_t imagePath[256];  // 2100
  uint8_t imageValues[24];  // 2612: the image watermark's values

  // Empties the four texts and clears the image flag; every other field keeps
  // its value. Returns the record.
  WatermarkRecord& Clear();
};
static_assert(offsetof(WatermarkRecord, text) == 512);
static_assert(offsetof(WatermarkRecord, fontName) == 1024);
static_assert(offsetof(WatermarkRecord, imageWatermark) == 2096);
static_assert(offsetof(WatermarkRecord, imagePath) == 2100);
static_assert(sizeof(WatermarkRecord) == 2636);
