#include "render/pclxl/delta_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "pclxl_reader.h"
#include "page_raster_support.h"
#include "pclxl_test_support.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/image/huelight.h"
#include "render/job/page_frame.h"

namespace {

using Row = std::vector<uint8_t>;

// Mode-3 (delta row) decoder written from the format: a command byte holds
// the replacement count less one in its top 3 bits and the offset in its low
// 5 bits; an offset of 31 continues in the following bytes, each added, until
// one below 255. The offset counts bytes left as in the seed since the end of
// the previous replacement. A row of no commands repeats the seed row.
std::optional<Row> DecodeDeltaRow(const Row& seed, const uint8_t* data, size_t size) {
  Row row = seed;
  size_t pos = 0;  // position in the row
  size_t i = 0;
  while (i < size) {
    const uint8_t command = data[i++];
    const size_t count = (command >> 5) + 1;
    size_t offset = command & 31;
    if (offset == 31) {
      while (true) {
        if (i >= size) return std::nullopt;
        const uint8_t extra = data[i++];
        offset += extra;
        if (extra != 255) break;
      }
    }
    pos += offset;
    if (i + count > size || pos + count > row.size()) return std::nullopt;
    for (size_t j = 0; j < count; ++j) row[pos++] = data[i++];
  }
  return row;
}

// Codes rows one after another with one coder, each into its own area
// guarded by marker bytes.
struct Coded {
  std::vector<HRESULT> results;
  std::vector<Row> coded;
};

Coded CodeRows(const std::vector<Row>& rows, size_t capacityOverride = 0) {
  Coded result;
  std::unique_ptr<CompressionMethodDeltaRow> coder(CompressionMethodFactory::CreateDeltaRow());
  EXPECT_TRUE(coder->ResetSeedRow(static_cast<uint32_t>(rows[0].size())));
  for (const Row& r : rows) {
    // Half as much again as the row, plus the two held-back bytes and room for
    // the command byte of very short rows.
    const size_t capacity = capacityOverride ? capacityOverride : r.size() + r.size() / 2 + 4;
    Row area(capacity + 2, 0xCD);
    Row input = r;
    RasterScanLine current, output;
    current.Attach(input.data(), static_cast<uint32_t>(input.size()));
    output.Attach(area.data(), static_cast<uint32_t>(capacity));
    const HRESULT hr = coder->Compress(current, output);
    result.results.push_back(hr);
    if (hr == S_OK || hr == S_FALSE) {
      EXPECT_LE(output.GetLength(), capacity);
      result.coded.emplace_back(area.begin(), area.begin() + output.GetLength());
      for (size_t j = capacity; j < area.size(); ++j) EXPECT_EQ(area[j], 0xCD) << "wrote past the area";
    } else {
      result.coded.emplace_back();
    }
  }
  return result;
}

void ExpectRoundTrip(const std::vector<Row>& rows) {
  Coded c = CodeRows(rows);
  Row seed(rows[0].size(), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(c.results[i] == S_OK || c.results[i] == S_FALSE) << std::hex << c.results[i];
    EXPECT_EQ(c.results[i] == S_FALSE, rows[i] == seed);
    auto decoded = DecodeDeltaRow(seed, c.coded[i].data(), c.coded[i].size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(*decoded, rows[i]);
    seed = *decoded;
  }
}

Row Bytes(std::initializer_list<int> v) {
  Row r;
  for (int b : v) r.push_back(static_cast<uint8_t>(b));
  return r;
}

TEST(DeltaRowCoding, CommandBytesForRunsAndOffsets) {
  struct Case {
    const char* name;
    Row row;
    Row expected;
  };
  Row offset31(40, 0), offset286(300, 0), offset300(320, 0), ten(10, 0);
  offset31[31] = 0x77;
  offset286[286] = 0x77;
  offset300[300] = 0x77;
  for (int i = 0; i < 10; ++i) ten[i] = static_cast<uint8_t>(i + 1);
  Row twoRuns = Bytes({9, 0, 8, 8, 0, 0, 0, 7});
  const Case cases[] = {
      {"one byte at offset 2", Bytes({0, 0, 5, 0}), Bytes({0x02, 0x05})},
      {"ten bytes at offset 0", ten, Bytes({0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10})},
      {"offset 31", offset31, Bytes({0x1F, 0x00, 0x77})},
      {"offset 286", offset286, Bytes({0x1F, 0xFF, 0x00, 0x77})},
      {"offset 300", offset300, Bytes({0x1F, 0xFF, 0x0E, 0x77})},
      // Runs separated by one equal byte stay separate; offsets count from
      // the end of the previous run.
      {"runs in row order", twoRuns, Bytes({0x00, 9, 0x21, 8, 8, 0x03, 7})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coded coded = CodeRows({c.row});
    ASSERT_EQ(coded.results[0], S_OK);
    EXPECT_EQ(coded.coded[0], c.expected);
  }
}

TEST(DeltaRowCoding, RowEqualToSeedGivesEmptyOutputAndKeepsSeed) {
  std::unique_ptr<CompressionMethodDeltaRow> coder(CompressionMethodFactory::CreateDeltaRow());
  Row row = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  Row area(32);
  RasterScanLine current, output;
  current.Attach(row.data(), 8);
  output.Attach(area.data(), 12);
  ASSERT_EQ(coder->Compress(current, output), S_OK);  // seed starts as zeros
  output.Attach(area.data(), 12);
  EXPECT_EQ(coder->Compress(current, output), S_FALSE);
  EXPECT_EQ(output.GetLength(), 0u);
  ASSERT_EQ(coder->SeedRow().GetLength(), 8u);
  EXPECT_EQ(Row(coder->SeedRow().GetData(), coder->SeedRow().GetData() + 8), row);
  EXPECT_NE(coder->SeedRow().GetData(), row.data()) << "the seed row is a copy";
}

TEST(DeltaRowCoding, RefusesWithoutChangingTheSeed) {
  std::unique_ptr<CompressionMethodDeltaRow> coder(CompressionMethodFactory::CreateDeltaRow());
  Row row(16, 0xAA), longer(17, 0xAA), area(64);
  RasterScanLine current, output, empty;
  current.Attach(row.data(), 16);
  // Capacity one short of n + n/8 + 1.
  output.Attach(area.data(), 16 + 2);
  EXPECT_EQ(coder->Compress(current, output), E_FAIL);
  output.Attach(area.data(), 16 + 2 + 1);
  EXPECT_EQ(coder->Compress(empty, output), E_FAIL);
  EXPECT_EQ(coder->Compress(current, empty), E_FAIL);
  // All-different 16 bytes code to 18 bytes; with 19 of capacity the two
  // held-back bytes leave room for 17 only.
  EXPECT_EQ(coder->Compress(current, output), E_FAIL);
  EXPECT_EQ(coder->SeedRow().GetByte(0), 0);
  output.Attach(area.data(), 24);
  EXPECT_EQ(coder->Compress(current, output), S_OK);
  EXPECT_EQ(output.GetLength(), 18u);
  // A row longer than the seed row is refused rather than read past it.
  RasterScanLine tooLong;
  tooLong.Attach(longer.data(), 17);
  output.Attach(area.data(), 40);
  EXPECT_EQ(coder->Compress(tooLong, output), E_FAIL);
  EXPECT_EQ(coder->SeedRow().GetLength(), 16u);
  EXPECT_FALSE(coder->ResetSeedRow(0));
}

TEST(DeltaRowRoundTrip, EdgeRowsDecodeToTheOriginal) {
  const size_t n = 700;  // longer than the 255-byte offset step and many 8-byte runs
  Row zeros(n, 0), ones(n, 0xFF), ramp(n), sparse(n, 0), alternating(n), lastByte(n, 0), tail(n, 0);
  for (size_t i = 0; i < n; ++i) ramp[i] = static_cast<uint8_t>(i * 31 + 1);
  for (size_t i = 0; i < n; i += 97) sparse[i] = 0x5A;
  for (size_t i = 0; i < n; ++i) alternating[i] = (i % 2) ? 0x11 : 0;
  lastByte[n - 1] = 1;
  for (size_t i = n - 20; i < n; ++i) tail[i] = 0x42;
  ExpectRoundTrip({zeros, zeros, ones, ones, ramp, zeros});
  ExpectRoundTrip({sparse, alternating, sparse, lastByte, tail, ramp, tail});
  ExpectRoundTrip({lastByte});
  ExpectRoundTrip({Row(1, 9), Row(1, 9), Row(1, 0)});
}

TEST(DeltaRowRoundTrip, RandomRowsDecodeToTheOriginal) {
  std::mt19937 rng(12345);
  for (size_t width : {3u, 64u, 257u, 1000u, 5000u}) {
    SCOPED_TRACE(width);
    std::vector<Row> rows;
    Row row(width, 0);
    for (int r = 0; r < 40; ++r) {
      // Change a random share of the bytes, in runs of random length.
      const int changes = static_cast<int>(rng() % 12);
      for (int c = 0; c < changes; ++c) {
        const size_t at = rng() % width;
        const size_t len = 1 + rng() % (r % 3 == 0 ? 40 : 6);
        for (size_t j = at; j < width && j < at + len; ++j) row[j] = static_cast<uint8_t>(rng());
      }
      rows.push_back(row);
    }
    ExpectRoundTrip(rows);
  }
}

TEST(DeltaRowRoundTrip, FarOffsetsNeverRunPastTheArea) {
  // A long unchanged stretch needs more offset bytes than the estimate
  // counts; the coder must fail cleanly or stay within its area.
  const size_t n = 200000;
  Row row(n, 0);
  row[n - 1] = 1;
  const size_t capacity = n + n / 8 + 1;
  Coded c = CodeRows({row}, capacity);
  ASSERT_EQ(c.results[0], S_OK);
  auto decoded = DecodeDeltaRow(Row(n, 0), c.coded[0].data(), c.coded[0].size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, row);
  // Offset n-1 = 199999: 1 command, 784 extension bytes, 1 data byte.
  EXPECT_EQ(c.coded[0].size(), 1u + 1u + (n - 1 - 31) / 255 + 1u);
}

// An image as the image path sends it: each coded row framed by its 2-byte
// length, low byte first, in the data of one ReadImage with compression
// mode 3. The stream is read back and every row decoded.
TEST(DeltaRowRoundTrip, ImageInAPclXlStreamDecodesRowByRow) {
  const uint16_t width = 40, height = 6;
  std::vector<Row> rows;
  Row row(width, 0);
  for (int r = 0; r < height; ++r) {
    if (r != 2) row[(r * 7) % width] = static_cast<uint8_t>(0x10 + r);  // row 2 repeats row 1
    if (r == 4) std::fill(row.begin() + 10, row.begin() + 30, 0xEE);
    rows.push_back(row);
  }
  std::unique_ptr<CompressionMethodDeltaRow> coder(CompressionMethodFactory::CreateDeltaRow());
  ASSERT_TRUE(coder->ResetSeedRow(width));
  Row data(static_cast<size_t>(height) * (width + width / 2 + 2));
  size_t at = 0;
  for (Row& r : rows) {
    RasterScanLine current, output;
    current.Attach(r.data(), width);
    output.Attach(data.data() + at + 2, width + width / 2);
    const HRESULT hr = coder->Compress(current, output);
    ASSERT_TRUE(hr == S_OK || hr == S_FALSE);
    const uint32_t n = hr == S_OK ? output.GetLength() : 0;
    data[at] = static_cast<uint8_t>(n);
    data[at + 1] = static_cast<uint8_t>(n >> 8);
    at += n + 2;
  }
  data.resize(at);

  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  PclXlWriter::WriteBeginImage(w, 0, 3, width, height, width, height);
  PclXlWriter::WriteReadImage(w, height, 3);
  PclXlWriter::PutEmbeddedData(w, data.data(), static_cast<uint32_t>(data.size()));
  PclXlWriter::PutOperator(w, PclXlOp::EndImage);
  PclXlWriter::Close(w);

  std::string error;
  auto stream = pclxltest::Parse(spool.All(), &error);
  ASSERT_TRUE(stream) << error;
  ASSERT_EQ(stream->operators.size(), 3u);
  const pclxltest::Operator& read = stream->operators[1];
  ASSERT_EQ(read.id, PclXlOp::ReadImage);
  EXPECT_EQ(read.Find(0x65)->value.ints, (std::vector<int64_t>{3}));
  const Row& body = read.data;
  Row seed(width, 0);
  size_t pos = 0;
  for (int r = 0; r < height; ++r) {
    SCOPED_TRACE(r);
    ASSERT_LE(pos + 2, body.size());
    const size_t n = body[pos] | (body[pos + 1] << 8);
    pos += 2;
    ASSERT_LE(pos + n, body.size());
    auto decoded = DecodeDeltaRow(seed, body.data() + pos, n);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, rows[r]);
    if (r == 2) {
      EXPECT_EQ(n, 0u);
    }
    seed = *decoded;
    pos += n;
  }
  EXPECT_EQ(pos, body.size());
}

TEST(RasterScanLine, OwnsCopiesAndOnlyPointsAtAttachedBuffers) {
  Row buffer = Bytes({1, 2, 3});
  RasterScanLine line;
  EXPECT_FALSE(line.IsValid());
  EXPECT_FALSE(line.Attach(nullptr, 3));
  EXPECT_FALSE(line.Attach(buffer.data(), 0));
  ASSERT_TRUE(line.Attach(buffer.data(), 3));
  EXPECT_EQ(line.GetData(), buffer.data());
  EXPECT_EQ(line.GetByte(2), 3);
  EXPECT_EQ(line.GetByte(3), 0);
  RasterScanLine copy;
  copy = line;
  ASSERT_TRUE(copy.IsValid());
  EXPECT_NE(copy.GetData(), buffer.data());
  buffer[0] = 9;
  EXPECT_EQ(copy.GetByte(0), 1);
  // Copying a row from its own data keeps it intact.
  EXPECT_TRUE(copy.CopyData(copy.GetData(), 3));
  EXPECT_EQ(copy.GetByte(2), 3);
  copy.Release();
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.GetByte(0), 0);
}


// ---- rows longer than a length field can frame ----

// Rows of noise with no zero byte, so every byte differs from the zero seed:
// each codes into about nine eighths of itself.
Row NoiseRow(size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  Row row(bytes);
  for (uint8_t& b : row) b = static_cast<uint8_t>(1 + random() % 255);
  return row;
}

// The rows of a coded image, each behind its two-byte length.
std::optional<std::vector<Row>> DecodeFramedRows(const uint8_t* data, size_t size, size_t rowBytes, size_t rows) {
  std::vector<Row> out;
  Row seed(rowBytes, 0);
  size_t i = 0;
  for (size_t r = 0; r < rows; ++r) {
    if (i + 2 > size) return std::nullopt;
    const size_t length = data[i] | (data[i + 1] << 8);
    i += 2;
    if (i + length > size) return std::nullopt;
    auto row = DecodeDeltaRow(seed, data + i, length);
    if (!row) return std::nullopt;
    i += length;
    seed = *row;
    out.push_back(seed);
  }
  if (i != size) return std::nullopt;
  return out;
}

TEST(DeltaRowImage, ARowThatCannotBeFramedGivesUpTheCodedImage) {
  struct Case {
    size_t rowBytes;
    bool coded;  // the coded first row fits a 16-bit length
  } cases[] = {{57000, true}, {58200, true}, {58300, false}, {70000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowBytes);
    // Three rows: noise, the same again (no bytes), and one byte changed.
    const size_t stride = (c.rowBytes + 3) / 4 * 4;
    const Row noise = NoiseRow(c.rowBytes, 7);
    std::vector<uint8_t> bits(stride * 3, 0);
    for (int r = 0; r < 3; ++r) std::copy(noise.begin(), noise.end(), bits.begin() + r * stride);
    bits[2 * stride + 10] ^= 0xFF;
    const uint32_t capacity = static_cast<uint32_t>(bits.size() + bits.size() / 2);
    std::vector<uint8_t> out(capacity);
    const uint32_t length = CompressImageDeltaRow(bits.data(), out.data(), capacity,
                                                  static_cast<uint32_t>(c.rowBytes), 3, true, kDeltaRowByteMode);
    if (!c.coded) {
      EXPECT_EQ(length, 0u);
      continue;
    }
    ASSERT_GT(length, 0u);
    EXPECT_LT(length, bits.size()) << "the repeated rows make the coded form shorter than the raw one";
    auto rows = DecodeFramedRows(out.data(), length, c.rowBytes, 3);
    ASSERT_TRUE(rows);
    for (int r = 0; r < 3; ++r)
      EXPECT_TRUE(std::equal((*rows)[r].begin(), (*rows)[r].end(), bits.begin() + r * stride)) << r;
  }
}

// The page raster of a surface of noise; returns the ReadImage operators.
struct PageRasterJob {
  static pclxltest::Spool* spool;
  static DWORD Write(PDEVOBJ, PVOID data, DWORD size) {
    spool->writes.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return size;
  }
};
pclxltest::Spool* PageRasterJob::spool = nullptr;

TEST(DeltaRowImage, ThePageRasterSendsRowsTooLongToFrameUncompressed) {
  struct Case {
    LONG width;
    uint8_t compression;  // of the blocks
  } cases[] = {{19000, 3}, {19500, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const LONG height = 3;
    const LONG stride = c.width * 3;
    Row noise = NoiseRow(static_cast<size_t>(stride), 11);
    // No white pixel, so that the rows go out whole.
    for (size_t i = 0; i < noise.size(); i += 3) noise[i] &= 0x7F;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * height);
    for (LONG y = 0; y < height; ++y) std::copy(noise.begin(), noise.end(), bits.begin() + y * stride);
    bits[static_cast<size_t>(stride) + 5] ^= 0x55;
    SURFOBJ surface{};
    surface.sizlBitmap = {c.width, height};
    surface.pvScan0 = bits.data();
    surface.pvBits = bits.data();
    surface.lDelta = stride;
    surface.iBitmapFormat = BMF_24BPP;
    pclxltest::Spool spool;
    PageRasterJob::spool = &spool;
    DRVPROCS procs{};
    procs.DrvWriteSpoolBuf = &PageRasterJob::Write;
    DEVOBJ devobj{};
    devobj.dwSize = sizeof devobj;
    devobj.pDrvProcs = &procs;
    ASSERT_TRUE(WritePageRaster(&devobj, &surface, 600, 600));
    std::string error;
    auto stream = pclxltest::Parse(spool.All(), &error);
    ASSERT_TRUE(stream) << error;
    int blocks = 0;
    for (const pclxltest::Operator& op : stream->operators) {
      if (op.id != 0xB1) continue;
      ++blocks;
      EXPECT_EQ(op.Find(0x65)->value.ints[0], c.compression);
    }
    EXPECT_EQ(blocks, 1);
    const auto pages = rendertest::ComposePages(*stream, c.width, height);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].undecoded, 0);
    // The rows go out as red, green, blue; the surface holds blue, green, red.
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < c.width; x += 997) {
        const uint8_t* px = bits.data() + y * stride + x * 3;
        ASSERT_EQ(pages[0].sheet.At(x, y), (int64_t{px[2]} << 16) | (int64_t{px[1]} << 8) | px[0]) << y << "," << x;
      }
    // The changed byte is the red of the second pixel of row 1.
    EXPECT_EQ(pages[0].sheet.At(1, 1) >> 16, bits[static_cast<size_t>(stride) + 5]) << "the changed pixel arrives";
  }
}

}  // namespace

namespace {

// The page raster of a surface, as the device receives it.
std::vector<uint8_t> PageRasterBytes(std::vector<uint8_t>& bits, LONG width, LONG height, LONG stride, ULONG format) {
  SURFOBJ surface{};
  surface.sizlBitmap = {width, height};
  surface.pvScan0 = bits.data();
  surface.pvBits = bits.data();
  surface.lDelta = stride;
  surface.iBitmapFormat = format;
  pclxltest::Spool spool;
  PageRasterJob::spool = &spool;
  DRVPROCS procs{};
  procs.DrvWriteSpoolBuf = &PageRasterJob::Write;
  DEVOBJ devobj{};
  devobj.dwSize = sizeof devobj;
  devobj.pDrvProcs = &procs;
  EXPECT_TRUE(WritePageRaster(&devobj, &surface, 600, 600));
  return spool.All();
}

std::vector<const pclxltest::Operator*> ReadImages(const pclxltest::Stream& stream) {
  std::vector<const pclxltest::Operator*> blocks;
  for (const pclxltest::Operator& op : stream.operators)
    if (op.id == 0xB1) blocks.push_back(&op);
  return blocks;
}

bool Contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(PageRaster, AGreySurfaceGoesOutInTheGreyColourSpaceOneByteAPixel) {
  // Five grey pixels a row, rows padded to eight bytes on the surface.
  std::vector<uint8_t> bits = {0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA,
                               0xFF, 0xFF, 0x80, 0xFF, 0x00, 0xAA, 0xAA, 0xAA};
  const std::vector<uint8_t> out = PageRasterBytes(bits, 5, 2, 8, BMF_8BPP);
  // The raster's state is its own (PushGS), rectangles have no outline
  // (SetPenSource NullPen) and white lets what lies below show.
  EXPECT_TRUE(Contains(out, {0x61, 0xC0, 0x00, 0xF8, 0x05, 0x79, 0xC0, 0x01, 0xF8, 0x2D, 0x7C}));
  // The columns in use, 2 to 4, as one image in the grey colour space at
  // (2, 0): SetColorSpace, SetROP 204, SetCursor, BeginImage of direct
  // pixels of eight bits, 3 by 2, as large on the page.
  EXPECT_TRUE(Contains(out, {0xC0, 0x01, 0xF8, 0x03, 0x6A, 0xC0, 0xCC, 0xF8, 0x2C, 0x7B, 0xD3, 0x02, 0x00, 0x00, 0x00,
                             0xF8, 0x4C, 0x6B, 0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x03, 0x00, 0xF8,
                             0x6C, 0xC1, 0x02, 0x00, 0xF8, 0x6B, 0xD1, 0x03, 0x00, 0x02, 0x00, 0xF8, 0x67, 0xB0}));
  // One block of both rows. Delta-row coded it would take ten bytes (the
  // first row replacing its three, the second its last byte), more than
  // the rows' eight padded to four bytes each, so it goes uncompressed.
  EXPECT_TRUE(Contains(out, {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x02, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65,
                             0xB1, 0xFB, 0x08, 0x80, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x00, 0x00, 0xB2}));
  // Then the state before the raster comes back, and the state a page image
  // left: grey, ROP 204, transparent source.
  EXPECT_TRUE(Contains(out, {0xB2, 0x60, 0xC0, 0x01, 0xF8, 0x03, 0x6A, 0xC0, 0xCC, 0xF8, 0x2C, 0x7B, 0xC0, 0x01,
                             0xF8, 0x2D, 0x7C}));
  std::string error;
  auto stream = pclxltest::Parse(out, &error);
  ASSERT_TRUE(stream) << error;
  const auto pages = rendertest::ComposePages(*stream, 5, 2);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].images, 1);
  EXPECT_EQ(pages[0].rectangles, 0);
  const int64_t expected[2][5] = {{0xFFFFFF, 0xFFFFFF, 0x808080, 0xFFFFFF, 0xFFFFFF},
                                  {0xFFFFFF, 0xFFFFFF, 0x808080, 0xFFFFFF, 0x000000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pages[0].sheet.At(x, y), expected[y][x]) << x << "," << y;
}

TEST(PageRaster, FlatRunsGoOutAsRectanglesAndTheRestAsImagesCutToIt) {
  // A 300 x 100 RGB page: a red bar (rows 10-29, columns 20-199), a
  // one-pixel black line down column 250 over the whole page, a grey block
  // of changing rows (rows 50-59, columns 40-99) and a colour one (rows
  // 70-74, columns 150-169); the rest white.
  const LONG width = 300, height = 100, stride = width * 3;
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0xFF);
  auto put = [&](LONG x, LONG y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = bits.data() + y * stride + x * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  };
  for (LONG y = 10; y < 30; ++y)
    for (LONG x = 20; x < 200; ++x) put(x, y, 0xFF, 0, 0);
  for (LONG y = 0; y < height; ++y) put(250, y, 0, 0, 0);
  for (LONG y = 50; y < 60; ++y)
    for (LONG x = 40; x < 100; ++x) {
      const auto v = static_cast<uint8_t>((x * 7 + y * 13) % 200);
      put(x, y, v, v, v);
    }
  for (LONG y = 70; y < 75; ++y)
    for (LONG x = 150; x < 170; ++x) put(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9);
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, stride, BMF_24BPP), &error);
  ASSERT_TRUE(stream) << error;
  // The rectangles: the bar and the line, each in its colour, filled with
  // the brush's colour (ROP 240).
  std::vector<std::vector<int64_t>> boxes;
  std::vector<int64_t> rops;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0x7B) rops.push_back(op.Find(0x2C)->value.ints[0]);
    if (op.id != 0xA0) continue;
    boxes.push_back(op.Find(0x42)->value.ints);
    EXPECT_EQ(rops.back(), 240);
  }
  const std::vector<std::vector<int64_t>> expectedBoxes = {{20, 10, 200, 30}, {250, 0, 251, 100}};
  EXPECT_EQ(boxes, expectedBoxes);
  // The images: the grey block in the grey colour space, the colour one in
  // RGB, each only as large as its pixels.
  struct Placed {
    int64_t x, y, w, h, components;
  };
  std::vector<Placed> placed;
  int64_t x = 0, y = 0, components = 3;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0x6A) components = op.Find(0x03)->value.ints[0] == 1 ? 1 : 3;
    if (op.id == 0x6B) x = op.Find(0x4C)->value.ints[0], y = op.Find(0x4C)->value.ints[1];
    if (op.id == 0xB0)
      placed.push_back({x, y, op.Find(0x6C)->value.ints[0], op.Find(0x6B)->value.ints[0], components});
  }
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ((std::vector<int64_t>{placed[0].x, placed[0].y, placed[0].w, placed[0].h, placed[0].components}),
            (std::vector<int64_t>{40, 50, 60, 10, 1}));
  EXPECT_EQ((std::vector<int64_t>{placed[1].x, placed[1].y, placed[1].w, placed[1].h, placed[1].components}),
            (std::vector<int64_t>{150, 70, 20, 5, 3}));
  // And the page prints the surface's pixels.
  const auto pages = rendertest::ComposePages(*stream, width, height);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].undecoded, 0);
  for (LONG py = 0; py < height; ++py)
    for (LONG px = 0; px < width; ++px) {
      const uint8_t* p = bits.data() + py * stride + px * 3;
      ASSERT_EQ(pages[0].sheet.At(px, py), (int64_t{p[2]} << 16) | (int64_t{p[1]} << 8) | p[0]) << px << "," << py;
    }
}

TEST(PageRaster, AStretchShorterThanARunStaysInTheImage) {
  // Grey, 40 pixels a row: a black stretch (columns 5-14) for 7 rows, one
  // row fewer than a run takes, then for 8 rows further down.
  const LONG width = 40, height = 30;
  std::vector<uint8_t> bits(static_cast<size_t>(width) * height, 0xFF);
  for (LONG y = 2; y < 9; ++y) std::fill_n(bits.begin() + y * width + 5, 10, 0x00);
  for (LONG y = 15; y < 15 + PageRasterStream::kRunRows; ++y) std::fill_n(bits.begin() + y * width + 5, 10, 0x00);
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, width, BMF_8BPP), &error);
  ASSERT_TRUE(stream) << error;
  const auto pages = rendertest::ComposePages(*stream, width, height);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].rectangles, 1);
  EXPECT_EQ(pages[0].images, 1);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      ASSERT_EQ(pages[0].sheet.At(x, y), bits[static_cast<size_t>(y * width + x)] * int64_t{0x010101}) << x << "," << y;
}

TEST(PageRaster, ABlockThatCodesLargerThanItsPixelsGoesOutUncompressed) {
  // Noise, 24 bits a pixel, 333 pixels a row (999 bytes, 1000
  // uncompressed), rows 0-63 and 128-185: the noise blocks would grow by an
  // eighth coded; the white rows between and after send nothing.
  const LONG width = 333, height = 200, stride = (width * 3 + 3) & ~3;
  std::mt19937 random(5);
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0xFF);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width * 3; ++x)
      if (y < 64 || (y >= 128 && y < 186)) bits[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(1 + random() % 254);
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, stride, BMF_24BPP), &error);
  ASSERT_TRUE(stream) << error;
  const auto blocks = ReadImages(*stream);
  ASSERT_EQ(blocks.size(), 2u);
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const int64_t rows = blocks[i]->Find(0x63)->value.ints[0];
    EXPECT_EQ(blocks[i]->Find(0x65)->value.ints[0], 0);
    EXPECT_EQ(blocks[i]->data.size(), static_cast<size_t>(rows) * 1000) << "the block's pixels, padded";
  }
  const auto pages = rendertest::ComposePages(*stream, width, height);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].undecoded, 0) << "the same pixels whatever the reader keeps as the seed row";
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const uint8_t* px = bits.data() + y * stride + x * 3;
      ASSERT_EQ(pages[0].sheet.At(x, y), (int64_t{px[2]} << 16) | (int64_t{px[1]} << 8) | px[0]) << x << "," << y;
    }
}

TEST(PageRaster, TheFirstCodedRowAfterAnUncompressedBlockReplacesEveryByte) {
  // Eight grey pixels a row: 64 rows of noise (sent uncompressed), then 64
  // rows that each change two bytes (columns y % 4 and y % 4 + 4), so that
  // no column keeps its value long enough to be a rectangle.
  const LONG width = 8, height = 128;
  std::mt19937 random(9);
  std::vector<uint8_t> bits(static_cast<size_t>(width) * height);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < width; ++x) bits[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(1 + random() % 254);
  for (LONG x = 0; x < width; ++x) bits[static_cast<size_t>(64 * width + x)] = static_cast<uint8_t>(x + 1);
  for (LONG y = 65; y < height; ++y) {
    uint8_t* row = bits.data() + y * width;
    std::copy(row - width, row, row);
    const LONG p = y % 4;
    row[p] = static_cast<uint8_t>((y * 7 + p) % 250 + 1);
    row[p + 4] = static_cast<uint8_t>((y * 11 + p) % 250 + 1);
  }
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, width, BMF_8BPP), &error);
  ASSERT_TRUE(stream) << error;
  const auto blocks = ReadImages(*stream);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->Find(0x65)->value.ints[0], 0);
  EXPECT_EQ(blocks[0]->data, std::vector<uint8_t>(bits.begin(), bits.begin() + 64 * 8));
  EXPECT_EQ(blocks[1]->Find(0x65)->value.ints[0], 3);
  // Nine bytes for the first row: one command of eight at offset 0 and the
  // row, whatever seed row the device kept; then each row replaces a byte
  // at offset y % 4 and one three bytes after it, four bytes in all.
  std::vector<uint8_t> coded = {0x09, 0x00, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (LONG y = 65; y < height; ++y) {
    const uint8_t p = static_cast<uint8_t>(y % 4);
    coded.insert(coded.end(), {0x04, 0x00, p, bits[static_cast<size_t>(y * width + p)], 0x03,
                               bits[static_cast<size_t>(y * width + p + 4)]});
  }
  EXPECT_EQ(blocks[1]->data, coded);
}

TEST(PageRaster, ABlockOfFlatStretchesThatChangeEveryRowGoesOutRunLengthCoded) {
  // Grey, 200 pixels a row, 64 rows: each row two flat stretches of 100
  // pixels whose levels change from row to row, so no stretch is a
  // rectangle and delta-row coding would replace every byte.
  const LONG width = 200, height = 64;
  std::vector<uint8_t> bits(static_cast<size_t>(width) * height);
  auto level = [](LONG y, int half) { return static_cast<uint8_t>((y * 37 + half * 125) % 250); };
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) bits[static_cast<size_t>(y * width + x)] = level(y, x < 100 ? 0 : 1);
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, width, BMF_8BPP), &error);
  ASSERT_TRUE(stream) << error;
  const auto blocks = ReadImages(*stream);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->Find(0x65)->value.ints[0], 1);
  // Each run of 100 bytes is one count (257 - 100) and its byte.
  std::vector<uint8_t> coded;
  for (LONG y = 0; y < height; ++y) coded.insert(coded.end(), {157, level(y, 0), 157, level(y, 1)});
  EXPECT_EQ(blocks[0]->data, coded);
  const auto pages = rendertest::ComposePages(*stream, width, height);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].undecoded, 0);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; x += 7)
      ASSERT_EQ(pages[0].sheet.At(x, y), bits[static_cast<size_t>(y * width + x)] * int64_t{0x010101}) << x << "," << y;
}

TEST(PageRaster, WhiteAndOneInkGoOutOneBitAPixelThroughAPalette) {
  // Grey, 16 pixels a row, 2 rows: black at columns 0 and 9, then at 1.
  std::vector<uint8_t> bits(32, 0xFF);
  bits[0] = bits[9] = bits[16 + 1] = 0x00;
  const std::vector<uint8_t> out = PageRasterBytes(bits, 16, 2, 16, BMF_8BPP);
  // The grey colour space with a palette of white and black, eight bits an
  // entry; ROP 204; the columns in use (0 to 9) at (0, 0): indexed pixels of
  // one bit, 10 by 2.
  EXPECT_TRUE(Contains(out, {0xC0, 0x01, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x02, 0x00, 0xFF, 0x00,
                             0xF8, 0x06, 0x6A, 0xC0, 0xCC, 0xF8, 0x2C, 0x7B, 0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x4C,
                             0x6B, 0xC0, 0x01, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62, 0xC1, 0x0A, 0x00, 0xF8, 0x6C, 0xC1,
                             0x02, 0x00, 0xF8, 0x6B, 0xD1, 0x0A, 0x00, 0x02, 0x00, 0xF8, 0x67, 0xB0}));
  // The rows' bits, the leftmost pixel the highest bit, each row padded to
  // four bytes; coded either way they would be longer.
  EXPECT_TRUE(Contains(out, {0xC0, 0x00, 0xF8, 0x65, 0xB1, 0xFB, 0x08, 0x80, 0x40, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
                             0xB2}));
  std::string error;
  auto stream = pclxltest::Parse(out, &error);
  ASSERT_TRUE(stream) << error;
  const auto pages = rendertest::ComposePages(*stream, 16, 2);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].undecoded, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(pages[0].sheet.At(x, y), bits[static_cast<size_t>(y * 16 + x)] * int64_t{0x010101}) << x << "," << y;

  // A coloured ink on an RGB page: the palette is white and that colour.
  std::vector<uint8_t> rgb(16 * 3 * 2, 0xFF);
  for (int x : {2, 3, 16 + 2}) {
    rgb[static_cast<size_t>(x) * 3] = 0x40;  // blue, green, red on the surface
    rgb[static_cast<size_t>(x) * 3 + 1] = 0x20;
    rgb[static_cast<size_t>(x) * 3 + 2] = 0xC0;
  }
  const std::vector<uint8_t> colour = PageRasterBytes(rgb, 16, 2, 48, BMF_24BPP);
  EXPECT_TRUE(Contains(colour, {0xC0, 0x02, 0xF8, 0x03, 0xC0, 0x02, 0xF8, 0x02, 0xC8, 0xC1, 0x06, 0x00, 0xFF, 0xFF,
                                0xFF, 0xC0, 0x20, 0x40, 0xF8, 0x06, 0x6A}));
  auto colourStream = pclxltest::Parse(colour, &error);
  ASSERT_TRUE(colourStream) << error;
  const auto colourPages = rendertest::ComposePages(*colourStream, 16, 2);
  ASSERT_EQ(colourPages.size(), 1u);
  EXPECT_EQ(colourPages[0].undecoded, 0);
  EXPECT_EQ(colourPages[0].sheet.At(2, 0), 0xC02040);
  EXPECT_EQ(colourPages[0].sheet.At(3, 0), 0xC02040);
  EXPECT_EQ(colourPages[0].sheet.At(2, 1), 0xC02040);
  EXPECT_EQ(colourPages[0].sheet.At(3, 1), 0xFFFFFF);
}

}  // namespace
