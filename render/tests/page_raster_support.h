// The page rasters a job sent: each page's image (BeginImage, its ReadImage
// blocks of delta-row rows, EndImage) decoded back into red-green-blue rows,
// so that a whole-job test can look at the pixels the device would print.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pclxl_reader.h"

namespace rendertest {

// Decodes the delta-row rows of an image's ReadImage blocks (each row: a
// 16-bit byte count, then replacement commands against the previous row).
// Empty when the blocks are not well formed or hold another row count.
inline std::vector<uint8_t> DecodeDeltaRowImage(const std::vector<const pclxltest::Operator*>& blocks,
                                                size_t rowBytes, size_t rows) {
  std::vector<uint8_t> image;
  std::vector<uint8_t> seed(rowBytes, 0);
  for (const auto* block : blocks) {
    const std::vector<uint8_t>& d = block->data;
    size_t p = 0;
    const auto* height = block->Find(0x63);
    const size_t blockRows = height ? static_cast<size_t>(height->value.ints[0]) : 0;
    for (size_t r = 0; r < blockRows; ++r) {
      if (p + 2 > d.size()) return {};
      const size_t count = d[p] | (d[p + 1] << 8);
      p += 2;
      const size_t end = p + count;
      if (end > d.size()) return {};
      size_t x = 0;
      while (p < end) {
        const uint8_t cmd = d[p++];
        size_t n = (cmd >> 5) + 1;
        size_t offset = cmd & 0x1F;
        if (offset == 31) {
          uint8_t more = 0;
          do {
            if (p >= end) return {};
            more = d[p++];
            offset += more;
          } while (more == 255);
        }
        x += offset;
        if (x + n > rowBytes || p + n > end) return {};
        std::memcpy(seed.data() + x, d.data() + p, n);
        p += n;
        x += n;
      }
      image.insert(image.end(), seed.begin(), seed.end());
    }
    if (p != d.size()) return {};
  }
  return image.size() == rowBytes * rows ? image : std::vector<uint8_t>{};
}

struct PageImage {
  int64_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows of width * 3 bytes from the top; empty when it did not decode
  // The pixel at (x, y) as 0xRRGGBB; -1 outside the image.
  int64_t At(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || rgb.empty()) return -1;
    const uint8_t* p = rgb.data() + (y * width + x) * 3;
    return (int64_t{p[0]} << 16) | (int64_t{p[1]} << 8) | p[2];
  }
};

// Every red-green-blue image of the stream, in stream order.
inline std::vector<PageImage> PageImages(const pclxltest::Stream& stream) {
  std::vector<PageImage> images;
  const auto& ops = stream.operators;
  for (size_t k = 0; k < ops.size(); ++k) {
    if (ops[k].id != 0xB0) continue;  // BeginImage
    PageImage image;
    const auto* w = ops[k].Find(0x6C);
    const auto* h = ops[k].Find(0x6B);
    image.width = w && !w->value.ints.empty() ? w->value.ints[0] : 0;
    image.height = h && !h->value.ints.empty() ? h->value.ints[0] : 0;
    std::vector<const pclxltest::Operator*> blocks;
    for (++k; k < ops.size() && ops[k].id == 0xB1; ++k) blocks.push_back(&ops[k]);
    image.rgb = DecodeDeltaRowImage(blocks, static_cast<size_t>(image.width) * 3, static_cast<size_t>(image.height));
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace rendertest
