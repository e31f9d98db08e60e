// The page rasters a job sent: each page's image (BeginImage, its ReadImage
// blocks of delta-row or uncompressed rows, EndImage) decoded back into rows,
// so that a whole-job test can look at the pixels the device would print.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "pclxl_reader.h"

namespace rendertest {

// What an uncompressed block leaves as the seed row of the delta-row rows
// after it. Readers of the format differ here, so a stream that prints the
// same must decode the same under both.
enum class RawBlockSeed {
  KeepsLastCodedRow,  // the seed row is only ever a delta-row row
  TakesLastRawRow,    // every row sent becomes the seed row
};

// Decodes an image's ReadImage blocks: delta-row blocks (each row a 16-bit
// byte count, then replacement commands against the seed row), uncompressed
// blocks (rows padded to four bytes) and run-length coded ones. Empty when the blocks are
// not well formed, use another compression or hold another row count.
inline std::vector<uint8_t> DecodeImageBlocks(const std::vector<const pclxltest::Operator*>& blocks, size_t rowBytes,
                                              size_t rows, RawBlockSeed rule = RawBlockSeed::KeepsLastCodedRow) {
  std::vector<uint8_t> image;
  std::vector<uint8_t> seed(rowBytes, 0);
  const size_t paddedRow = (rowBytes + 3) & ~size_t{3};
  for (const auto* block : blocks) {
    const std::vector<uint8_t>& d = block->data;
    size_t p = 0;
    const auto* height = block->Find(0x63);
    const auto* mode = block->Find(0x65);
    const size_t blockRows = height ? static_cast<size_t>(height->value.ints[0]) : 0;
    const int64_t compression = mode ? mode->value.ints[0] : -1;
    if (compression == 0 || compression == 1) {
      // Uncompressed, or run-length coded (a count n below 128 and n + 1
      // bytes as they are; 257 - n copies of the next byte; 128 nothing)
      // over the block's padded rows.
      std::vector<uint8_t> raw;
      if (compression == 0) {
        raw = d;
      } else {
        for (size_t q = 0; q < d.size();) {
          const uint8_t n = d[q++];
          if (n < 128) {
            if (q + n + 1 > d.size()) return {};
            raw.insert(raw.end(), d.begin() + static_cast<long>(q), d.begin() + static_cast<long>(q + n + 1));
            q += n + 1;
          } else if (n > 128) {
            if (q >= d.size()) return {};
            raw.insert(raw.end(), 257 - n, d[q++]);
          }
        }
      }
      if (raw.size() != paddedRow * blockRows) return {};
      for (size_t r = 0; r < blockRows; ++r)
        image.insert(image.end(), raw.begin() + static_cast<long>(r * paddedRow),
                     raw.begin() + static_cast<long>(r * paddedRow + rowBytes));
      if (blockRows && rule == RawBlockSeed::TakesLastRawRow) seed.assign(image.end() - static_cast<long>(rowBytes), image.end());
      continue;
    }
    if (compression != 3) return {};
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

// The delta-row image of a page raster (uncompressed blocks among them).
inline std::vector<uint8_t> DecodeDeltaRowImage(const std::vector<const pclxltest::Operator*>& blocks,
                                                size_t rowBytes, size_t rows) {
  return DecodeImageBlocks(blocks, rowBytes, rows);
}

struct PageImage {
  int64_t width = 0, height = 0;
  int components = 3;        // 3 in the RGB colour space, 1 in the grey one
  std::vector<uint8_t> rgb;  // rows of width * components bytes from the top; empty when it did not decode
  // The pixel at (x, y) as 0xRRGGBB (a grey pixel in all three); -1 outside
  // the image.
  int64_t At(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || rgb.empty()) return -1;
    const uint8_t* p = rgb.data() + (y * width + x) * components;
    if (components == 1) return (int64_t{p[0]} << 16) | (int64_t{p[0]} << 8) | p[0];
    return (int64_t{p[0]} << 16) | (int64_t{p[1]} << 8) | p[2];
  }
};

// Every direct-pixel image of the stream, in stream order, in the colour
// space the stream set before it. An image whose pixels depend on what a
// reader makes of uncompressed blocks does not decode.
inline std::vector<PageImage> PageImages(const pclxltest::Stream& stream) {
  std::vector<PageImage> images;
  const auto& ops = stream.operators;
  int components = 3;
  for (size_t k = 0; k < ops.size(); ++k) {
    if (ops[k].id == 0x6A) {  // SetColorSpace
      const auto* space = ops[k].Find(0x03);
      components = space && !space->value.ints.empty() && space->value.ints[0] == 1 ? 1 : 3;
      continue;
    }
    if (ops[k].id != 0xB0) continue;  // BeginImage
    PageImage image;
    const auto* w = ops[k].Find(0x6C);
    const auto* h = ops[k].Find(0x6B);
    image.width = w && !w->value.ints.empty() ? w->value.ints[0] : 0;
    image.height = h && !h->value.ints.empty() ? h->value.ints[0] : 0;
    std::vector<const pclxltest::Operator*> blocks;
    for (++k; k < ops.size() && ops[k].id == 0xB1; ++k) blocks.push_back(&ops[k]);
    image.components = components;
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(components);
    image.rgb = DecodeImageBlocks(blocks, rowBytes, static_cast<size_t>(image.height), RawBlockSeed::KeepsLastCodedRow);
    if (image.rgb != DecodeImageBlocks(blocks, rowBytes, static_cast<size_t>(image.height), RawBlockSeed::TakesLastRawRow))
      image.rgb.clear();
    images.push_back(std::move(image));
  }
  return images;
}

// Each page as the device prints it (BeginPage to EndPage): a white sheet
// of `width` by `height` pixels (a pixel `unitsPerPixel` units of the
// session) from the page origin, with the solid rectangles painted in the brush's colour and
// the direct-pixel images placed at the cursor, stretched to their
// destination size (direct pixels of eight bits, or one bit a pixel through
// a palette of two colours), their white pixels transparent, in stream
// order. An
// image that does not decode (another colour mapping, a form the decoder
// lacks, rows a reader could take two ways) is left out and counted in
// `undecoded`.
struct ComposedPage {
  PageImage sheet;     // three components
  int rectangles = 0;  // Rectangle operators painted
  int images = 0;      // images placed
  int undecoded = 0;
};

inline std::vector<ComposedPage> ComposePages(const pclxltest::Stream& stream, int64_t width, int64_t height,
                                              int64_t unitsPerPixel = 1) {
  const int64_t u = unitsPerPixel;
  std::vector<ComposedPage> pages;
  const auto& ops = stream.operators;
  int components = 3;
  int64_t cursorX = 0, cursorY = 0, brush = -1;
  std::vector<int64_t> palette;  // of the colour space last set, as 0xRRGGBB
  ComposedPage* page = nullptr;
  auto paint = [&](int64_t x, int64_t y, int64_t rgb) {
    if (!page || x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = page->sheet.rgb.data() + (y * width + x) * 3;
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
  };
  auto begin = [&]() {
    pages.emplace_back();
    page = &pages.back();
    page->sheet.width = width;
    page->sheet.height = height;
    page->sheet.rgb.assign(static_cast<size_t>(width * height * 3), 0xFF);
    brush = -1;
  };
  // A raster written on its own, outside a page, is one page.
  if (std::none_of(ops.begin(), ops.end(), [](const pclxltest::Operator& op) { return op.id == 0x43; })) begin();
  for (size_t k = 0; k < ops.size(); ++k) {
    const pclxltest::Operator& op = ops[k];
    const auto ints = [&op](uint8_t id) -> const std::vector<int64_t>* {
      const pclxltest::Attribute* a = op.Find(id);
      return a && !a->value.ints.empty() ? &a->value.ints : nullptr;
    };
    if (op.id == 0x43) {  // BeginPage
      begin();
    } else if (op.id == 0x44) {  // EndPage
      page = nullptr;
    } else if (op.id == 0x6A) {  // SetColorSpace
      const auto* space = ints(0x03);
      components = space && (*space)[0] == 1 ? 1 : 3;
      const auto* data = ints(0x06);
      palette.clear();
      if (data) {
        for (size_t i = 0; i + static_cast<size_t>(components) <= data->size(); i += static_cast<size_t>(components))
          palette.push_back(components == 1 ? (*data)[i] * 0x010101
                                            : ((*data)[i] << 16) | ((*data)[i + 1] << 8) | (*data)[i + 2]);
      }
    } else if (op.id == 0x6B) {  // SetCursor
      if (const auto* point = ints(0x4C); point && point->size() == 2) {
        cursorX = (*point)[0];
        cursorY = (*point)[1];
      }
    } else if (op.id == 0x63) {  // SetBrushSource: a solid colour
      if (const auto* grey = ints(0x09)) brush = (*grey)[0] * 0x010101;
      else if (const auto* rgb = ints(0x0B); rgb && rgb->size() == 3) brush = ((*rgb)[0] << 16) | ((*rgb)[1] << 8) | (*rgb)[2];
      else brush = -1;
    } else if (op.id == 0xA0 && page) {  // Rectangle
      const auto* box = ints(0x42);
      if (!box || box->size() != 4 || brush < 0) continue;
      ++page->rectangles;
      for (int64_t y = (*box)[1] / u; y < (*box)[3] / u; ++y)
        for (int64_t x = (*box)[0] / u; x < (*box)[2] / u; ++x) paint(x, y, brush);
    } else if (op.id == 0xB0 && page) {  // BeginImage
      const auto* mapping = ints(0x64);
      const auto* w = ints(0x6C);
      const auto* h = ints(0x6B);
      const auto* dest = ints(0x67);
      std::vector<const pclxltest::Operator*> blocks;
      size_t next = k + 1;
      for (; next < ops.size() && ops[next].id == 0xB1; ++next) blocks.push_back(&ops[next]);
      k = next - 1;
      const auto* depth = ints(0x62);
      // Direct pixels of eight bits, or one bit a pixel through a palette
      // of two colours.
      const bool direct = mapping && (*mapping)[0] == 0 && (!depth || (*depth)[0] == 2);
      const bool indexedBits = mapping && (*mapping)[0] == 1 && depth && (*depth)[0] == 0 && palette.size() == 2;
      if ((!direct && !indexedBits) || !w || !h) {
        ++page->undecoded;
        continue;
      }
      const int64_t sw = (*w)[0], sh = (*h)[0];
      const int64_t dw = dest && dest->size() == 2 ? (*dest)[0] / u : sw, dh = dest && dest->size() == 2 ? (*dest)[1] / u : sh;
      const size_t rowBytes = indexedBits ? static_cast<size_t>((sw + 7) / 8) : static_cast<size_t>(sw) * static_cast<size_t>(components);
      std::vector<uint8_t> pixels = DecodeImageBlocks(blocks, rowBytes, static_cast<size_t>(sh), RawBlockSeed::KeepsLastCodedRow);
      if (pixels.empty() || pixels != DecodeImageBlocks(blocks, rowBytes, static_cast<size_t>(sh), RawBlockSeed::TakesLastRawRow)) {
        ++page->undecoded;
        continue;
      }
      ++page->images;
      for (int64_t y = 0; y < dh; ++y)
        for (int64_t x = 0; x < dw; ++x) {
          const int64_t sy = y * sh / dh, sx = x * sw / dw;
          int64_t rgb;
          if (indexedBits) {
            const uint8_t byte = pixels[static_cast<size_t>(sy) * rowBytes + static_cast<size_t>(sx / 8)];
            rgb = palette[(byte >> (7 - sx % 8)) & 1];
          } else {
            const uint8_t* p = pixels.data() + (sy * sw + sx) * components;
            rgb = components == 1 ? int64_t{p[0]} * 0x010101 : (int64_t{p[0]} << 16) | (int64_t{p[1]} << 8) | p[2];
          }
          if (rgb != 0xFFFFFF) paint(cursorX / u + x, cursorY / u + y, rgb);
        }
    }
  }
  return pages;
}

// The sheets of ComposePages alone.
inline std::vector<PageImage> PageSheets(const pclxltest::Stream& stream, int64_t width, int64_t height,
                                         int64_t unitsPerPixel = 1) {
  std::vector<PageImage> sheets;
  for (ComposedPage& page : ComposePages(stream, width, height, unitsPerPixel)) sheets.push_back(std::move(page.sheet));
  return sheets;
}

}  // namespace rendertest
