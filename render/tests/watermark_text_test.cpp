// The PCL XL drawing of a watermark text, as exact bytes, and its shading
// patterns and palettes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pclxl_test_support.h"
#include "render/overlays/page_watermarks.h"
#include "render/pclxl/pclxl_writer.h"

namespace {

using pclxltest::Hex;
using pclxltest::ToHex;

std::string Zeros(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 00";
  return s;
}

// PushGS, SetPageDefaultCTM, CharScale (1, 1), CharBoldValue 0.
const std::string kOpening = "61 74  D5 00 00 80 3F 00 00 80 3F F8 A4 65  C5 00 00 00 00 F8 B1 7D ";
const std::string kNoShearNoAngle = "D3 00 00 00 00 F8 A5 66  C5 00 00 00 00 F8 A1 64 ";
const std::string kTransparent = "C0 01 F8 2D 78  C0 01 F8 2D 7C ";
// SetCursor (0, 0), the 16x16 pattern 1 with its 64 bytes, EndRastPattern.
std::string Pattern(const std::string& bytes) {
  return "D3 00 00 00 00 F8 4C 6B "
         "C0 01 F8 64 C0 00 F8 62 C1 10 00 F8 6C C1 10 00 F8 6B D1 10 00 10 00 F8 67 C3 01 00 F8 69 C0 00 F8 68 B3 "
         "C1 00 00 F8 6D C1 10 00 F8 63 C0 00 F8 65 B4  FA 40 00 00 00 " +
         bytes + " B5 ";
}
// SetBrushSource pattern 1, transparent modes, ROP 252.
const std::string kBrush = "C3 01 00 F8 08 63  C0 01 F8 2D 78 C0 01 F8 2D 7C  C0 FC F8 2C 7B ";

std::string Write(const WatermarkTextOutput& t) {
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  WriteWatermarkTextOperators(w, t);
  PclXlWriter::Close(w);
  return ToHex(spool.All());
}

TEST(WatermarkText, OutlineTextIsOneTextOperatorAtTheStartPoint) {
  WatermarkTextOutput t;
  t.clip[0] = 100, t.clip[1] = 100, t.clip[2] = 4900, t.clip[3] = 6400;
  t.angle = 405;  // reduced below 360
  t.italicShear = true;
  t.color = 1;    // red
  t.shading = 8;  // solid
  t.fontName = "FJX_WM";
  t.charSize = 600;
  t.symbolSet = 1;
  t.x = 1000, t.y = 2000;
  t.codes = {36, 37};
  t.xAdvance = {300, 310};
  t.yAdvance = {-300, -310};
  const std::string expected =
      kOpening +
      "E3 64 00 64 00 24 13 00 19 F8 42 C0 00 F8 53 68 "
      "D5 F7 E4 A1 3E 00 00 00 00 F8 A5 66  C5 00 00 34 42 F8 A1 64 " +
      kTransparent + "C0 02 F8 03 C0 02 F8 02 C8 C1 06 00 FF 00 00 FF FF FF F8 06 6A " + Pattern(Zeros(64)) +
      kBrush +
      "C8 C1 06 00 46 4A 58 5F 57 4D F8 A8 C5 00 00 16 44 F8 A6 C1 01 00 F8 AA 6F "
      "D3 E8 03 D0 07 F8 4C 6B "
      "C9 C1 02 00 24 00 25 00 F8 AB CB C1 02 00 2C 01 36 01 F8 AF CB C1 02 00 D4 FE CA FE F8 B0 A8 " +
      kNoShearNoAngle + "60";
  EXPECT_EQ(Write(t), ToHex(Hex(expected)));
}

TEST(WatermarkText, BitmapTextGoesCharacterByCharacterAndSkipsInvisibleOnes) {
  WatermarkTextOutput t;
  t.bitmap = true;
  t.grayscale = true;
  t.color = 3;     // ignored for grayscale
  t.shading = 20;  // beyond the table: solid
  t.clip[2] = 1000, t.clip[3] = 1000;
  t.subPage[2] = 1000, t.subPage[3] = 1000;
  t.fontName = "FJX_WM 0";
  t.charSize = 600;
  t.symbolSet = 2;
  t.x = 900, t.y = 500;
  t.codes = {0, 1, 2};
  t.xAdvance = {100, 100, 100};
  t.yAdvance = {0, 0, 0};
  // The third character lies wholly right of the cell; the second starts on
  // its edge, which counts as inside.
  const std::string text =
      "D3 84 03 F4 01 F8 4C 6B  C9 C1 01 00 00 00 F8 AB C8 C1 01 00 64 F8 AF A8 "
      "D3 E8 03 F4 01 F8 4C 6B  C9 C1 01 00 01 00 F8 AB C8 C1 01 00 64 F8 AF A8 ";
  const std::string expected = kOpening + kNoShearNoAngle + "E3 00 00 00 00 E8 03 E8 03 F8 42 C0 00 F8 53 68 " +
                               kTransparent + "C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 00 FF F8 06 6A " +
                               Pattern(Zeros(64)) + kBrush +
                               "C8 C1 08 00 46 4A 58 5F 57 4D 20 30 F8 A8 C5 00 00 16 44 F8 A6 C1 02 00 F8 AA 6F " +
                               text + kNoShearNoAngle + "60";
  EXPECT_EQ(Write(t), ToHex(Hex(expected)));

  // Stamps skip nothing; a start point beyond 32767 goes character by
  // character even for outline text, without cursor moves out of range.
  t.stamp = true;
  t.bitmap = false;
  t.x = 40000;
  const std::string all = Write(t);
  size_t cursors = 0;
  for (size_t at = all.find("F8 4C 6B"); at != std::string::npos; at = all.find("F8 4C 6B", at + 1)) ++cursors;
  EXPECT_EQ(cursors, 1u);  // only the pattern's SetCursor (0, 0)
  EXPECT_NE(all.find("C9 C1 01 00 02 00 F8 AB"), std::string::npos);
  EXPECT_EQ(all.find("D3 40 9C"), std::string::npos);
}

TEST(WatermarkText, ShadingPatternsAndPalettes) {
  auto row = [](int level, int r) {
    const uint8_t* p = WatermarkShadingPattern(level);
    return ToHex(std::vector<uint8_t>(p + 4 * r, p + 4 * r + 4));
  };
  EXPECT_EQ(row(0, 0), "FB FB 00 00");
  EXPECT_EQ(row(0, 1), "FF FF 00 00");
  EXPECT_EQ(row(3, 1), "F9 F1 00 00");  // low byte first
  EXPECT_EQ(row(5, 7), "E0 F0 00 00");
  EXPECT_EQ(row(8, 15), "00 00 00 00");
  EXPECT_EQ(WatermarkShadingPattern(-4), WatermarkShadingPattern(0));
  EXPECT_EQ(WatermarkShadingPattern(9), WatermarkShadingPattern(8));

  struct Case {
    int32_t color;
    bool gray;
    uint8_t space;
    const char* palette;
  };
  const Case cases[] = {
      {0, false, 2, "00 00 00 FF FF FF"}, {1, false, 2, "FF 00 00 FF FF FF"}, {2, false, 2, "FF FF 00 FF FF FF"},
      {3, false, 2, "00 FF 00 FF FF FF"}, {4, false, 2, "00 FF FF FF FF FF"}, {5, false, 2, "00 00 FF FF FF FF"},
      {6, false, 2, "FF 00 FF FF FF FF"}, {9, false, 2, "00 00 00 FF FF FF"}, {1, true, 1, "00 FF"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> palette;
    EXPECT_EQ(WatermarkPalette(c.color, c.gray, &palette), c.space) << c.color;
    EXPECT_EQ(ToHex(palette), c.palette) << c.color;
  }
  const int32_t codes[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 9}, {6, 16}, {7, 16}, {8, 1}};
  for (const auto& c : codes) EXPECT_EQ(GetPagesPerSheet(c[0]), c[1]) << c[0];
}

TEST(WatermarkText, SizeAndPagesPerSheetOfTheCell) {
  // Booklets on a simplex device without manual duplex print one page a sheet.
  EXPECT_EQ(WatermarkPagesPerSheet(3, true, true, false, false), 1);
  EXPECT_EQ(WatermarkPagesPerSheet(3, true, false, false, false), 4);
  EXPECT_EQ(WatermarkPagesPerSheet(3, true, true, true, false), 4);
  EXPECT_EQ(WatermarkPagesPerSheet(3, true, true, false, true), 4);
  EXPECT_EQ(WatermarkPagesPerSheet(3, false, true, false, false), 4);

  struct Case {
    int32_t n, scale;
    bool fit;
    int32_t fitScale;
    float expected;
  };
  // 4-up Letter: ((2450 + 200) / 5100 - 0.04 + (3200 + 200) / 6600 - 0.04) / 2 = 0.4773797.
  const Case cases[] = {
      {1, 100, false, 0, 72.0f},         {1, 50, false, 0, 36.0f},
      {1, 50, true, 200, 144.0f},        {4, 100, false, 0, 72.0f * 0.4773797f},
      {4, 50, false, 0, 36.0f * 0.4773797f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(WatermarkFontSizePoints(72, c.n, 4900, 6400, 5100, 6600, c.scale, c.fit, c.fitScale), c.expected,
                1e-3)
        << c.n << " " << c.scale;
  }
}

}  // namespace
