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
    const Row noise = NoiseRow(static_cast<size_t>(stride), 11);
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
    const size_t rowBytes = static_cast<size_t>((c.width * 3 + 3) & ~3);
    std::vector<Row> rows;
    for (const pclxltest::Operator& op : stream->operators) {
      if (op.id != 0xB1) continue;
      const pclxltest::Attribute* mode = op.Find(0x65);
      const pclxltest::Attribute* blockHeight = op.Find(0x63);
      ASSERT_TRUE(mode && blockHeight);
      EXPECT_EQ(mode->value.ints[0], c.compression);
      const size_t n = static_cast<size_t>(blockHeight->value.ints[0]);
      if (c.compression == 3) {
        auto decoded = DecodeFramedRows(op.data.data(), op.data.size(), rowBytes, n);
        ASSERT_TRUE(decoded);
        rows.insert(rows.end(), decoded->begin(), decoded->end());
      } else {
        ASSERT_EQ(op.data.size(), rowBytes * n);
        for (size_t r = 0; r < n; ++r) rows.emplace_back(op.data.begin() + r * rowBytes, op.data.begin() + (r + 1) * rowBytes);
      }
    }
    ASSERT_EQ(rows.size(), static_cast<size_t>(height));
    // The rows go out as red, green, blue; the surface holds blue, green, red.
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < c.width; x += 997) {
        const uint8_t* px = bits.data() + y * stride + x * 3;
        ASSERT_EQ(rows[y][x * 3], px[2]) << y << "," << x;
        ASSERT_EQ(rows[y][x * 3 + 1], px[1]);
        ASSERT_EQ(rows[y][x * 3 + 2], px[0]);
      }
    // The changed byte is the red of the second pixel of row 1.
    EXPECT_EQ(rows[1][3], bits[static_cast<size_t>(stride) + 5]) << "the changed pixel arrives";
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
  // SetColorSpace with the grey colour space.
  EXPECT_TRUE(Contains(out, {0xC0, 0x01, 0xF8, 0x03, 0x6A}));
  // BeginImage: direct pixels of eight bits, 5 by 2.
  EXPECT_TRUE(Contains(out, {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x05, 0x00, 0xF8, 0x6C, 0xC1,
                             0x02, 0x00, 0xF8, 0x6B}));
  // One delta-row block: the first row replaces its five bytes (count 5 at
  // offset 0), the second only its last byte (count 1 at offset 4).
  EXPECT_TRUE(Contains(out, {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x02, 0x00, 0xF8, 0x63, 0xC0, 0x03, 0xF8, 0x65,
                             0xB1, 0xFB, 0x0C, 0x06, 0x00, 0x80, 0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0x02, 0x00, 0x04,
                             0x00, 0xB2}));
  std::string error;
  auto stream = pclxltest::Parse(out, &error);
  ASSERT_TRUE(stream) << error;
  const auto images = rendertest::PageImages(*stream);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].components, 1);
  const std::vector<uint8_t> pixels = {0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0x00};
  EXPECT_EQ(images[0].rgb, pixels);
}

TEST(PageRaster, ABlockThatCodesLargerThanItsPixelsGoesOutUncompressed) {
  // Noise beside flat rows, 24 bits a pixel, 333 pixels a row (999 bytes,
  // 1000 uncompressed): the noise blocks would grow by an eighth coded.
  const LONG width = 333, height = 200, stride = (width * 3 + 3) & ~3;
  std::mt19937 random(5);
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 0xFF);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width * 3; ++x)
      if (y < 64 || (y >= 128 && y < 186)) bits[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(1 + random() % 255);
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, stride, BMF_24BPP), &error);
  ASSERT_TRUE(stream) << error;
  const auto blocks = ReadImages(*stream);
  ASSERT_EQ(blocks.size(), 4u);
  const int64_t expected[] = {0, 3, 0, 3};  // noise, flat, noise then flat, flat
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const int64_t rows = blocks[i]->Find(0x63)->value.ints[0];
    EXPECT_EQ(blocks[i]->Find(0x65)->value.ints[0], expected[i]);
    EXPECT_LE(blocks[i]->data.size(), static_cast<size_t>(rows) * 1000) << "never above the block's pixels";
  }
  const auto images = rendertest::PageImages(*stream);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_FALSE(images[0].rgb.empty()) << "the same pixels whatever the reader keeps as the seed row";
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const uint8_t* px = bits.data() + y * stride + x * 3;
      ASSERT_EQ(images[0].At(x, y), (int64_t{px[2]} << 16) | (int64_t{px[1]} << 8) | px[0]) << x << "," << y;
    }
}

TEST(PageRaster, TheFirstCodedRowAfterAnUncompressedBlockReplacesEveryByte) {
  // Eight grey pixels a row: 64 rows of noise (sent uncompressed), then 64
  // rows of 1..8.
  const LONG width = 8, height = 128;
  std::mt19937 random(9);
  std::vector<uint8_t> bits(static_cast<size_t>(width) * height);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      bits[static_cast<size_t>(y * width + x)] = y < 64 ? static_cast<uint8_t>(1 + random() % 255) : static_cast<uint8_t>(x + 1);
  std::string error;
  auto stream = pclxltest::Parse(PageRasterBytes(bits, width, height, width, BMF_8BPP), &error);
  ASSERT_TRUE(stream) << error;
  const auto blocks = ReadImages(*stream);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->Find(0x65)->value.ints[0], 0);
  EXPECT_EQ(blocks[0]->data, std::vector<uint8_t>(bits.begin(), bits.begin() + 64 * 8));
  EXPECT_EQ(blocks[1]->Find(0x65)->value.ints[0], 3);
  // Nine bytes for the first row: one command of eight at offset 0 and the
  // row, whatever seed row the device kept; then 63 repeated rows.
  std::vector<uint8_t> coded = {0x09, 0x00, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 63; ++i) coded.insert(coded.end(), {0x00, 0x00});
  EXPECT_EQ(blocks[1]->data, coded);
}

}  // namespace
