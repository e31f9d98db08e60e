// The page raster as filled rectangles and images cut to what is left of it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "render/common/pixels.h"
#include "render/job/page_frame.h"
#include "render/image/huelight.h"
#include "render/pclxl/delta_row.h"
#include "render/pclxl/pclxl_writer.h"

namespace {

constexpr uint8_t kAttrNullPen = 0x05;
constexpr uint8_t kAttrGrayLevel = 0x09;
constexpr uint8_t kAttrRgbColor = 0x0B;
constexpr uint8_t kAttrBoundingBox = 0x42;
constexpr uint8_t kAttrBlockHeight = 0x63;
constexpr uint8_t kAttrCompressMode = 0x65;
constexpr uint8_t kAttrStartLine = 0x6D;
constexpr uint8_t kOpSetPenSource = 0x79;
constexpr uint8_t kOpRectangle = 0xA0;
constexpr uint8_t kColorSpaceGray = 1;
constexpr uint8_t kColorSpaceRgb = 2;
constexpr uint8_t kDirectPixel = 0;
constexpr uint8_t kIndexedPixel = 1;
constexpr uint8_t kOneBit = 0;
constexpr uint8_t kEightBit = 2;
// The colour space last set carried a palette (an image of white and one ink).
constexpr int kPaletteSpace = 0x100;
constexpr uint8_t kDeltaRow = 3;
constexpr uint8_t kNoCompression = 0;
constexpr uint8_t kRunLength = 1;
// An image prints its own pixels; a rectangle prints the brush's colour (a
// path has no source image, and readers take a missing source as black).
constexpr uint8_t kRopSourceCopy = 204;
constexpr uint8_t kRopBrushCopy = 240;
constexpr uint8_t kTransparent = 1;

// Rows of one ReadImage block.
constexpr LONG kBlockRows = 64;
// The most rows one image of what is left holds: what is kept before it goes
// out stays small, whatever the page holds.
constexpr LONG kPatchRows = 256;

// A surface of the page's rows that the raster can be read from.
bool RasterSurfaceUsable(const SURFOBJ* surface) {
  if (!surface || !surface->pvScan0) return false;
  if (surface->iBitmapFormat != BMF_24BPP && surface->iBitmapFormat != BMF_8BPP) return false;
  const LONG pixelBytes = surface->iBitmapFormat == BMF_8BPP ? 1 : 3;
  const LONG width = surface->sizlBitmap.cx;
  const LONG delta = surface->lDelta;
  return width > 0 && surface->sizlBitmap.cy > 0 && (delta >= width * pixelBytes || -delta >= width * pixelBytes);
}

bool IsWhite(const uint8_t* p, uint32_t pixelBytes) {
  return pixelBytes == 1 ? p[0] == 0xFF : (p[0] & p[1] & p[2]) == 0xFF;
}

uint32_t ColourAt(const uint8_t* p, uint32_t pixelBytes) {
  return pixelBytes == 1 ? p[0] : (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

bool IsNeutral(uint32_t rgb) { return (rgb >> 16) == (rgb & 0xFF) && ((rgb >> 8) & 0xFF) == (rgb & 0xFF); }

// The first pixel at or after x that is not white (width when none is).
int32_t SkipWhite(const uint8_t* row, int32_t x, int32_t width, uint32_t pixelBytes) {
  size_t i = static_cast<size_t>(x) * pixelBytes;
  const size_t end = static_cast<size_t>(width) * pixelBytes;
  // White paper is most of a page: eight bytes at a time.
  while (i + 8 <= end) {
    uint64_t v;
    std::memcpy(&v, row + i, 8);
    if (v != ~uint64_t{0}) break;
    i += 8;
  }
  x = static_cast<int32_t>(i / pixelBytes);
  while (x < width && IsWhite(row + static_cast<size_t>(x) * pixelBytes, pixelBytes)) ++x;
  return x;
}

}  // namespace

bool WritePageRaster(PDEVOBJ pdevobj, const SURFOBJ* surface, LONG dpi, uint16_t unitsPerInch) {
  if (!pdevobj || !RasterSurfaceUsable(surface) || dpi <= 0) return false;
  PageRasterStream stream;
  if (!stream.Begin(pdevobj, surface->sizlBitmap.cx, surface->sizlBitmap.cy, surface->iBitmapFormat == BMF_8BPP, dpi,
                    unitsPerInch))
    return false;
  return stream.AddBand(pdevobj, surface) && stream.Done();
}

bool PageRasterStream::Begin(PDEVOBJ pdevobj, LONG width, LONG height, bool grey, LONG dpi, uint16_t unitsPerInch) {
  *this = PageRasterStream{};
  if (!pdevobj || dpi <= 0 || unitsPerInch == 0 || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
    return false;
  // Positions are sent as 16-bit numbers of the session's units.
  if (static_cast<int64_t>(std::max(width, height)) * unitsPerInch / dpi > 0x7FFF) return false;
  // A monochrome job's page is one byte of grey a pixel and goes out so.
  grey_ = grey;
  width_ = width;
  height_ = height;
  dpi_ = dpi;
  units_ = unitsPerInch;
  pixelBytes_ = grey ? 1 : 3;
  rowBytes_ = static_cast<uint32_t>(width) * pixelBytes_;
  for (Row& row : rows_) row.pixels.assign(rowBytes_, 0xFF);
  PclXlWriter* w = OpenSpoolWriter(pdevobj, PclXlWriter::kDefaultCapacity);
  if (!w) return false;
  // The raster's own state is dropped at its end; rectangles have no outline.
  PclXlWriter::PutOperator(w, PclXlOp::PushGS);
  PclXlWriter::PutUByte(w, 0);
  PclXlWriter::PutAttribute(w, kAttrNullPen);
  PclXlWriter::PutOperator(w, kOpSetPenSource);
  // The raster goes out after the pictures the plug-in wrote itself; where
  // the core left the page white those pictures must show through.
  PclXlWriter::WriteSetSourceTxMode(w, kTransparent);
  const bool written = w->errorCode == 0;
  PclXlWriter::Close(w);
  if (!written) return false;
  flipped_.resize(rowBytes_);
  scratch_.resize(rowBytes_ + rowBytes_ / 8 + 16);
  ok_ = true;
  started_ = true;
  return true;
}

bool PageRasterStream::AddBand(PDEVOBJ pdevobj, const SURFOBJ* band) {
  if (!started_ || !pdevobj || !RasterSurfaceUsable(band) || band->sizlBitmap.cx != width_ ||
      (band->iBitmapFormat == BMF_8BPP) != grey_ || band->sizlBitmap.cy > height_ - rowsIn_)
    return false;
  // One writer for the whole page: a page comes in many bands, and a
  // buffer made for each of them costs more than the band. Each band's
  // bytes reach the spool before the band is over.
  if (!writer_ || writerDevice_ != pdevobj) {
    writer_.reset(OpenSpoolWriter(pdevobj, PclXlWriter::kImageCapacity), [](PclXlWriter* w) { PclXlWriter::Close(w); });
    writerDevice_ = pdevobj;
  }
  PclXlWriter* w = writer_.get();
  if (!w) return false;
  const auto* scan0 = static_cast<const uint8_t*>(band->pvScan0);
  for (LONG y = 0; y < band->sizlBitmap.cy; ++y) {
    const uint8_t* src = scan0 + static_cast<ptrdiff_t>(y) * band->lDelta;
    TakeRow(w, src,
            y == 0                                                   ? AboveIs::kUnknown
            : std::memcmp(src, src - band->lDelta, rowBytes_) == 0 ? AboveIs::kSame
                                                                     : AboveIs::kDifferent);
  }
  PclXlWriter::Flush(w);
  if (w->errorCode != 0) ok_ = false;
  return ok_;
}

void PageRasterStream::TakeRow(PclXlWriter* w, const uint8_t* src, AboveIs aboveIs) {
  const LONG y = rowsIn_;
  // The row kRunRows above leaves the window: whatever of it has not become
  // a rectangle by now never will.
  if (y >= kRunRows) SettleRow(w, y - kRunRows);
  Row& row = rows_[y % kRing];
  const Row* above = y > 0 ? &rows_[(y - 1) % kRing] : nullptr;
  bool same = above && aboveIs == AboveIs::kSame;
  if (!same) {
    // A row of its own goes into its place in the ring. Where that place
    // holds the pixels the row above repeats and the row is still to be
    // compared with them, it is made beside them first.
    const bool compare = above && aboveIs == AboveIs::kUnknown;
    const bool aside = compare && above->origin % kRing == y % kRing;
    uint8_t* d = aside ? flipped_.data() : row.pixels.data();
    if (grey_) {
      std::memcpy(d, src, rowBytes_);
    } else {
      // The image's byte order is red, green, blue; the surface's blue, green, red.
      SwapRedAndBlue(src, d, static_cast<size_t>(width_));
    }
    // Rows that differ as the surface has them differ as the image has them.
    same = compare && std::memcmp(d, PixelsOf(*above), rowBytes_) == 0;
    if (aside && !same) std::memcpy(row.pixels.data(), d, rowBytes_);
  }
  if (same) {
    // Most rows repeat the row above: every stretch goes on.
    row.origin = above->origin;
    row.spans = above->spans;
    for (size_t i = 0; i < row.spans.size(); ++i) row.spans[i].above = static_cast<int32_t>(i);
  } else {
    row.origin = y;
    FindSpans(row, above, y, w);
  }
  // A stretch that has kept its colour and place for kRunRows rows is a
  // rectangle, from the row its run started in.
  for (Span& s : row.spans) {
    if (s.rectangle || y - s.top + 1 < kRunRows) continue;
    s.rectangle = true;
    int32_t index = s.above;
    for (LONG r = y - 1; index >= 0 && r > y - kRunRows; --r) {
      Span& a = rows_[r % kRing].spans[static_cast<size_t>(index)];
      if (a.rectangle) break;
      a.rectangle = true;
      index = a.above;
    }
  }
  ++rowsIn_;
  if (rowsIn_ == height_) Finish(w);
}

void PageRasterStream::FindSpans(Row& row, const Row* above, LONG y, PclXlWriter* w) {
  row.spans.clear();
  const uint8_t* p = row.pixels.data();
  const int32_t width = static_cast<int32_t>(width_);
  const size_t aboveCount = above ? above->spans.size() : 0;
  std::vector<char>& continued = continued_;
  continued.assign(aboveCount, 0);
  size_t j = 0;
  for (int32_t x = SkipWhite(p, 0, width, pixelBytes_); x < width;) {
    const uint8_t* first = p + static_cast<size_t>(x) * pixelBytes_;
    int32_t x1 = x + 1;
    if (pixelBytes_ == 1) {
      while (x1 < width && p[x1] == first[0]) ++x1;
    } else {
      while (x1 < width && std::memcmp(p + static_cast<size_t>(x1) * 3, first, 3) == 0) ++x1;
    }
    Span s{x, x1, ColourAt(first, pixelBytes_), static_cast<int32_t>(y), -1, false};
    while (j < aboveCount && above->spans[j].x0 < x) ++j;
    if (j < aboveCount) {
      const Span& a = above->spans[j];
      if (a.x0 == x && a.x1 == x1 && a.colour == s.colour) {
        s.top = a.top;
        s.above = static_cast<int32_t>(j);
        s.rectangle = a.rectangle;
        continued[j] = 1;
      }
    }
    row.spans.push_back(s);
    x = x1;
    if (x < width && IsWhite(p + static_cast<size_t>(x) * pixelBytes_, pixelBytes_)) x = SkipWhite(p, x, width, pixelBytes_);
  }
  // A rectangle whose stretch this row does not go on with ends above it.
  for (size_t i = 0; i < aboveCount; ++i)
    if (!continued[i] && above->spans[i].rectangle) SendRectangle(w, above->spans[i], y);
}

void PageRasterStream::SettleRow(PclXlWriter* w, LONG y) {
  const Row& row = rows_[y % kRing];
  bool left = false;
  for (const Span& s : row.spans) left = left || !s.rectangle;
  if (!left) {
    // Nothing of the row is left: what was gathered above it goes out.
    if (patchRows_ > 0) SendPatches(w);
    return;
  }
  if (patchRows_ == kPatchRows) SendPatches(w);
  if (patchRows_ == 0) {
    patchTop_ = y;
    patchColumns_.assign(static_cast<size_t>(width_), 0);
  }
  const size_t at = static_cast<size_t>(patchRows_) * rowBytes_;
  // Room for the patch's most rows at once (grown row by row it was copied
  // each time it doubled), though only the rows it uses are touched: a new
  // page of memory costs more than the row copied into it.
  if (patch_.capacity() < static_cast<size_t>(kPatchRows) * rowBytes_)
    patch_.reserve(static_cast<size_t>(kPatchRows) * rowBytes_);
  if (patch_.size() < at + rowBytes_) patch_.resize(at + rowBytes_);
  uint8_t* copy = patch_.data() + at;
  std::memcpy(copy, PixelsOf(row), rowBytes_);
  for (const Span& s : row.spans) {
    if (s.rectangle)
      std::memset(copy + static_cast<size_t>(s.x0) * pixelBytes_, 0xFF, static_cast<size_t>(s.x1 - s.x0) * pixelBytes_);
    else
      std::memset(patchColumns_.data() + s.x0, 1, static_cast<size_t>(s.x1 - s.x0));
  }
  ++patchRows_;
}

void PageRasterStream::SendPatches(PclXlWriter* w) {
  // Columns that are used, joined across gaps narrower than about what a
  // further image costs to begin.
  const int32_t width = static_cast<int32_t>(width_);
  const int32_t gap = std::max<int32_t>(16, static_cast<int32_t>(dpi_ / 10));
  int32_t x = 0;
  while (x < width) {
    while (x < width && !patchColumns_[static_cast<size_t>(x)]) ++x;
    if (x == width) break;
    const int32_t x0 = x;
    int32_t x1 = x;
    while (x < width) {
      while (x < width && patchColumns_[static_cast<size_t>(x)]) ++x;
      x1 = x;
      while (x < width && !patchColumns_[static_cast<size_t>(x)] && x - x1 < gap) ++x;
      if (x == width || !patchColumns_[static_cast<size_t>(x)]) break;
    }
    SendPatch(w, x0, x1);
    x = std::max(x, x1);
  }
  patchRows_ = 0;
}

void PageRasterStream::SendPatch(PclXlWriter* w, int32_t x0, int32_t x1) {
  const uint32_t columns = static_cast<uint32_t>(x1 - x0);
  // What the patch holds: grey pixels only (an RGB page's text, most of
  // it), and whether it is white and one ink alone (text, lines).
  bool grey = true, twoTone = true;
  int64_t ink = -1;
  for (LONG r = 0; (grey || twoTone) && r < patchRows_; ++r) {
    const uint8_t* p = patch_.data() + static_cast<size_t>(r) * rowBytes_ + static_cast<size_t>(x0) * pixelBytes_;
    for (uint32_t i = 0; i < columns; ++i, p += pixelBytes_) {
      if (IsWhite(p, pixelBytes_)) continue;
      const uint32_t c = ColourAt(p, pixelBytes_);
      if (pixelBytes_ == 3 && !IsNeutral(c)) grey = false;
      if (ink < 0) ink = c;
      else if (c != ink) twoTone = false;
    }
  }
  grey = grey || grey_;
  const bool bits = twoTone && ink >= 0;
  const uint32_t bytes = bits ? (columns + 7) / 8 : columns * (grey ? 1 : 3);
  const uint32_t padded = (bytes + 3) & ~3u;
  if (bits) {
    // One bit a pixel, set for the ink: a palette of white and the ink.
    const uint32_t c = static_cast<uint32_t>(ink);
    const uint8_t palette[6] = {0xFF, 0xFF, 0xFF, static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                static_cast<uint8_t>(c)};
    const uint8_t greyPalette[2] = {0xFF, static_cast<uint8_t>(c & 0xFF)};
    PclXlWriter::WriteSetColorSpacePalette(w, grey ? kColorSpaceGray : kColorSpaceRgb, grey ? greyPalette : palette,
                                           grey ? 2 : 6);
    colorSpace_ = kPaletteSpace;
    brush_ = -1;
  } else {
    UseColorSpace(w, grey);
  }
  UseRop(w, kRopSourceCopy);
  PclXlWriter::WriteSetCursor(w, Units(x0), Units(patchTop_));
  PclXlWriter::WriteBeginImage(w, bits ? kIndexedPixel : kDirectPixel, bits ? kOneBit : kEightBit,
                               static_cast<uint16_t>(columns), static_cast<uint16_t>(patchRows_),
                               static_cast<uint16_t>(Units(x1) - Units(x0)),
                               static_cast<uint16_t>(Units(patchTop_ + patchRows_) - Units(patchTop_)));
  CompressionMethodDeltaRow coder;
  if (!coder.ResetSeedRow(bytes)) ok_ = false;
  // Whether the device's seed row is the coder's. Readers differ on what an
  // uncompressed block does to the seed row (kept as the last delta-row row,
  // or replaced by the block's last row), so after such a block the first
  // delta-row row replaces every byte and holds whatever the device kept.
  bool seedShared = true;
  for (LONG top = 0; top < patchRows_; top += kBlockRows) {
    const LONG rows = std::min(kBlockRows, patchRows_ - top);
    line_.assign(static_cast<size_t>(padded) * static_cast<size_t>(rows), 0);
    for (LONG r = 0; r < rows; ++r) {
      const uint8_t* src = patch_.data() + static_cast<size_t>(top + r) * rowBytes_ + static_cast<size_t>(x0) * pixelBytes_;
      uint8_t* dst = line_.data() + static_cast<size_t>(r) * padded;
      if (bits) {
        for (uint32_t i = 0; i < columns; ++i)
          if (!IsWhite(src + static_cast<size_t>(i) * pixelBytes_, pixelBytes_)) dst[i >> 3] |= 0x80 >> (i & 7);
      } else if (grey && !grey_) {
        for (uint32_t i = 0; i < columns; ++i) dst[i] = src[i * 3];
      } else {
        std::memcpy(dst, src, bytes);
      }
    }
    const size_t rawSize = static_cast<size_t>(padded) * static_cast<size_t>(rows);
    block_.clear();
    bool coded = ok_;
    for (LONG r = 0; coded && r < rows; ++r) {
      uint8_t* row = line_.data() + static_cast<size_t>(r) * padded;
      RasterScanLine current, output;
      if (!seedShared && r == 0) {
        // A seed that differs from the row in every byte.
        for (uint32_t i = 0; i < bytes; ++i) flipped_[i] = static_cast<uint8_t>(~row[i]);
        current.Attach(flipped_.data(), bytes);
        output.Attach(scratch_.data(), static_cast<uint32_t>(scratch_.size()));
        if (FAILED(coder.Compress(current, output))) {
          coded = false;
          break;
        }
      }
      current.Attach(row, bytes);
      output.Attach(scratch_.data(), static_cast<uint32_t>(scratch_.size()));
      const HRESULT hr = coder.Compress(current, output);
      const uint32_t n = hr == S_OK ? output.GetLength() : 0;
      // A row too long for its 16-bit length, or a block no smaller than
      // its pixels, goes out uncompressed.
      if (FAILED(hr) || n > 0xFFFF || block_.size() + 2 + n >= rawSize) {
        coded = false;
        break;
      }
      // Each coded row is preceded by its byte count.
      block_.push_back(static_cast<uint8_t>(n & 0xFF));
      block_.push_back(static_cast<uint8_t>(n >> 8));
      block_.insert(block_.end(), scratch_.begin(), scratch_.begin() + n);
    }
    // Run-length coding of the padded rows, where it is shorter still (the
    // flat stretches of large text, for one).
    rle_.resize(rawSize + rawSize / 32 + 1);
    const size_t best = coded ? block_.size() : rawSize;
    const int32_t runs = CompressImageRLE(rle_.data(), static_cast<uint32_t>(rle_.size()), line_.data(),
                                          static_cast<uint32_t>(rawSize), static_cast<uint32_t>(best));
    const bool runLength = runs > 0 && static_cast<size_t>(runs) < best;
    if (runLength) {
      rle_.resize(static_cast<size_t>(runs));
      coded = false;
    }
    seedShared = coded;
    // An uncompressed block is the padded rows themselves.
    const std::vector<uint8_t>& data = runLength ? rle_ : coded ? block_ : line_;
    PclXlWriter::PutUInt16(w, static_cast<uint16_t>(top));
    PclXlWriter::PutAttribute(w, kAttrStartLine);
    PclXlWriter::PutUInt16(w, static_cast<uint16_t>(rows));
    PclXlWriter::PutAttribute(w, kAttrBlockHeight);
    PclXlWriter::PutUByte(w, runLength ? kRunLength : coded ? kDeltaRow : kNoCompression);
    PclXlWriter::PutAttribute(w, kAttrCompressMode);
    PclXlWriter::PutOperator(w, PclXlOp::ReadImage);
    PclXlWriter::PutDataLength(w, static_cast<uint32_t>(data.size()));
    PclXlWriter::PutRawBytes(w, data.data(), static_cast<uint32_t>(data.size()));
  }
  PclXlWriter::PutOperator(w, PclXlOp::EndImage);
}

void PageRasterStream::SendRectangle(PclXlWriter* w, const Span& span, LONG bottom) {
  const int16_t left = Units(span.x0), right = Units(span.x1), top = Units(span.top), end = Units(bottom);
  // Where the session's units are coarser than the raster a sliver can
  // come to nothing; it is not sent as a line.
  if (right <= left || end <= top) return;
  // A grey stays in the colour space the stream is in.
  const bool grey = grey_ || (IsNeutral(span.colour) && colorSpace_ == kColorSpaceGray);
  UseColorSpace(w, grey);
  UseRop(w, kRopBrushCopy);
  const uint32_t value = grey && !grey_ ? (span.colour & 0xFF) : span.colour;
  const int64_t brush = (int64_t{colorSpace_} << 24) | value;
  if (brush_ != brush) {
    if (grey) {
      PclXlWriter::PutUByte(w, static_cast<uint8_t>(value));
      PclXlWriter::PutAttribute(w, kAttrGrayLevel);
    } else {
      const uint8_t rgb[3] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value)};
      PclXlWriter::PutUByteArray(w, rgb, 3);
      PclXlWriter::PutAttribute(w, kAttrRgbColor);
    }
    PclXlWriter::PutOperator(w, PclXlOp::SetBrushSource);
    brush_ = brush;
  }
  PclXlWriter::PutSInt16Box(w, left, top, right, end);
  PclXlWriter::PutAttribute(w, kAttrBoundingBox);
  PclXlWriter::PutOperator(w, kOpRectangle);
}

void PageRasterStream::Finish(PclXlWriter* w) {
  // The runs that reach the page's last row end there.
  const Row& last = rows_[(height_ - 1) % kRing];
  for (const Span& s : last.spans)
    if (s.rectangle) SendRectangle(w, s, height_);
  for (LONG y = std::max<LONG>(0, height_ - kRunRows); y < height_; ++y) SettleRow(w, y);
  if (patchRows_ > 0) SendPatches(w);
  PclXlWriter::PutOperator(w, PclXlOp::PopGS);
  // What follows the raster on the page finds the state a page image left.
  PclXlWriter::WriteSetColorSpace(w, grey_ ? kColorSpaceGray : kColorSpaceRgb);
  PclXlWriter::WriteSetROP(w, kRopSourceCopy);
  PclXlWriter::WriteSetSourceTxMode(w, kTransparent);
  patch_ = std::vector<uint8_t>();
}

void PageRasterStream::UseColorSpace(PclXlWriter* w, bool grey) {
  const int space = grey ? kColorSpaceGray : kColorSpaceRgb;
  if (colorSpace_ == space) return;
  PclXlWriter::WriteSetColorSpace(w, static_cast<uint8_t>(space));
  colorSpace_ = space;
  brush_ = -1;  // a brush is given in the colour space it was set in
}

void PageRasterStream::UseRop(PclXlWriter* w, uint8_t rop) {
  if (rop_ == rop) return;
  PclXlWriter::WriteSetROP(w, rop);
  rop_ = rop;
}

int16_t PageRasterStream::Units(LONG pixels) const {
  return static_cast<int16_t>(static_cast<int64_t>(pixels) * units_ / dpi_);
}
