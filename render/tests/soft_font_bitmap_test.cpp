// Bitmap soft fonts: the font header with its resolution segment and the
// bitmap characters in the glyph-bitmap row layout, as exact bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pclxl_test_support.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/overlays/soft_font.h"

namespace {

using pclxltest::Hex;
using pclxltest::ToHex;

TEST(SoftFontBitmap, HeaderNamesTheSlotAndCarriesTheResolution) {
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  WatermarkFontRecord record;
  record.fontName = "WJX_WM";
  record.glyphCount = 3;
  WriteBitmapFontHeader(record, w, 2, 600);
  PclXlWriter::Close(w);
  EXPECT_EQ(ToHex(spool.All()), ToHex(Hex("C8 C1 08 00 57 4A 58 5F 57 4D 20 32 F8 A8  C0 00 F8 A9  4F"
                                          "C1 08 00 F8 A7 50 FA 08 00 00 00  00 00 00 02 FE 00 00 03"
                                          "C1 0A 00 F8 A7 50 FA 0A 00 00 00  42 52 00 00 00 04 02 58 02 58"
                                          "C1 06 00 F8 A7 50 FA 06 00 00 00  FF FF 00 00 00 00  51")));
}

TEST(SoftFontBitmap, CharacterRowsArePaddedToFourBytes) {
  struct Case {
    int width, height, originX, originY;
    uint16_t code;
    std::string head;  // the bytes before the bitmap
    size_t dataSize;
  };
  const Case cases[] = {
      // 20 pixels: rows of 4 bytes, width field 32, 120 data bytes, CharDataSize 130.
      {20, 30, -3, 25, 7, "C1 07 00 F8 A2 C2 82 00 00 00 F8 A3 53 FA 82 00 00 00  00 00 FF FD 00 19 00 20 00 1E", 120},
      // 33 pixels need 8 bytes a row.
      {33, 2, 0, -1, 0x102, "C1 02 01 F8 A2 C2 1A 00 00 00 F8 A3 53 FA 1A 00 00 00  00 00 00 00 FF FF 00 40 00 02", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<uint8_t> bits(c.dataSize);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7 + 1);
    pclxltest::Spool spool;
    PclXlWriter* w = pclxltest::NewWriter(spool);
    EXPECT_EQ(WriteBitmapChar(w, c.width, c.height, c.originX, c.originY, c.code, bits.data()), 1);
    PclXlWriter::Close(w);
    std::vector<uint8_t> expected = Hex(c.head);
    expected.insert(expected.end(), bits.begin(), bits.end());
    EXPECT_EQ(ToHex(spool.All()), ToHex(expected));
  }
}

TEST(SoftFontBitmap, EmptyCharactersWriteNothingAndLargeOnesArriveWhole) {
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  uint8_t one = 0xFF;
  EXPECT_EQ(WriteBitmapChar(w, 0, 10, 0, 0, 1, &one), 0);
  EXPECT_EQ(WriteBitmapChar(w, 10, 0, 0, 0, 1, &one), 0);
  // 1000 x 200: rows of 128 bytes, 25600 data bytes, sent in pieces.
  std::vector<uint8_t> bits(25600);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 251);
  EXPECT_EQ(WriteBitmapChar(w, 1000, 200, 0, 0, 1, bits.data()), 1);
  PclXlWriter::Close(w);
  std::vector<uint8_t> expected = Hex("C1 01 00 F8 A2 C2 0A 64 00 00 F8 A3 53 FA 0A 64 00 00  00 00 00 00 00 00 04 00 00 C8");
  expected.insert(expected.end(), bits.begin(), bits.end());
  EXPECT_EQ(spool.All(), expected);
}

}  // namespace
