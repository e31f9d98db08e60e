// Start points of positioned stamps on 1-up and n-up sheets, and the n-up
// cell questions they depend on.
#include <gtest/gtest.h>

#include "render/overlays/watermark_stamp.h"

namespace {

// Letter portrait at 600 dpi: sheet 5100 x 6600, printable 4900 x 6400
// (margins of 100 pixels); a text of 1000 x 200 pixels.
WatermarkStampInputs Sheet(int32_t n, int32_t right, int32_t bottom) {
  WatermarkStampInputs in;
  in.left = 0, in.top = 0, in.right = right, in.bottom = bottom;
  in.sheetWidth = 5100, in.sheetHeight = 6600;
  in.printableWidth = 4900, in.printableHeight = 6400;
  in.textWidth = 1000, in.textHeight = 200;
  in.pagesPerSheet = n;
  return in;
}

TEST(WatermarkStamp, StartPointsByPositionAndLayout) {
  struct Case {
    const char* name;
    int32_t n, right, bottom, position;
    int16_t z, d;
    float scale;
    bool stampName, crosswise;
    int32_t textHeight;
    int32_t x, y;
  };
  const Case cases[] = {
      // One page per sheet.
      {"date stamp at the top right", 1, 4900, 6400, 0, 1, 1, 1.0f, true, false, 200, 3900, 400},
      {"top centre", 1, 4900, 6400, 2, 1, 1, 1.0f, false, false, 200, 2050, 400},
      {"middle left", 1, 4900, 6400, 4, 1, 1, 1.0f, false, false, 200, 200, 3400},
      {"bottom right", 1, 4900, 6400, 9, 1, 1, 1.0f, false, false, 200, 3900, 6400},
      {"top left at half scale", 1, 4900, 6400, 1, 1, 1, 0.5f, false, false, 200, 100, 300},
      {"unknown position raised to the left edge", 1, 4900, 6400, 0, 1, 1, 1.0f, false, false, 200, 200, 400},
      {"tall text lowered to the bottom", 1, 4900, 6400, 1, 1, 1, 1.0f, false, false, 7000, 200, 6400},
      // 4-up, top-left cell, cells as the sheet.
      {"4-up top right", 4, 2450, 3200, 3, 1, 1, 1.0f, false, false, 200, 1503, 400},
      {"4-up top centre", 4, 2450, 3200, 2, 1, 1, 1.0f, false, false, 200, 825, 400},
      {"4-up top left raised", 4, 2450, 3200, 1, 1, 1, 1.0f, false, false, 200, 200, 400},
      // 4-up, landscape cell on a portrait DEVMODE.
      {"4-up landscape cell, 1", 4, 2450, 3200, 1, 2, 1, 1.0f, false, false, 200, 200, 3347},
      {"4-up landscape cell, 2", 4, 2450, 3200, 2, 2, 1, 1.0f, false, false, 200, 200, 2247},
      {"4-up landscape cell, 9", 4, 2450, 3200, 9, 2, 1, 1.0f, false, false, 200, 2450, 1147},
      {"4-up landscape cell, stamp", 4, 2450, 3200, 0, 2, 1, 1.0f, true, false, 200, 200, 1147},
      // 4-up, portrait cell on a landscape DEVMODE.
      {"4-up portrait cell, 3", 4, 2450, 3200, 3, 1, 2, 1.0f, false, false, 200, 2450, 2200},
      {"4-up portrait cell, 2", 4, 2450, 3200, 2, 1, 2, 1.0f, false, false, 200, 2450, 1200},
      {"4-up portrait cell, 4", 4, 2450, 3200, 4, 1, 2, 1.0f, false, false, 200, 1125, 200},
      {"4-up portrait cell, centre raised", 4, 2450, 3200, 5, 1, 2, 1.0f, false, false, 200, 2450, 200},
      // 2-up with crosswise cells, top cell.
      {"2-up same orientation, 4", 2, 4900, 3200, 4, 1, 1, 1.0f, false, true, 200, 2650, 3363},
      {"2-up same orientation, 8", 2, 4900, 3200, 8, 1, 1, 1.0f, false, true, 200, 4900, 2200},
      {"2-up same orientation, centre", 2, 4900, 3200, 5, 1, 1, 1.0f, false, true, 200, 400, 3463},
      {"2-up same orientation, stamp", 2, 4900, 3200, 0, 1, 1, 1.0f, true, true, 200, 400, 1163},
      {"2-up landscape cell, 3", 2, 4900, 3200, 3, 2, 1, 1.0f, false, true, 200, 1163, 3300},
      {"2-up landscape cell, 7", 2, 4900, 3200, 7, 2, 1, 1.0f, false, true, 200, 3161, 300},
      {"2-up landscape cell, 2", 2, 4900, 3200, 2, 2, 1, 1.0f, false, true, 200, 2112, 3300},
      {"2-up portrait cell, 1 raised", 2, 4900, 3200, 1, 1, 2, 1.0f, false, true, 200, 200, 400},
      {"2-up portrait cell, 9", 2, 4900, 3200, 9, 1, 2, 1.0f, false, true, 200, 3937, 3200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkStampInputs in = Sheet(c.n, c.right, c.bottom);
    in.position = c.position;
    in.subPageOrientation = c.z;
    in.devmodeOrientation = c.d;
    in.scale = c.scale;
    in.stampName = c.stampName;
    in.cellsCrosswise = c.crosswise;
    in.textHeight = c.textHeight;
    int32_t x = -1, y = -1;
    ASSERT_EQ(PlaceWatermarkStamp(in, &x, &y), 1);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // A wide stamp on a crosswise 2-up cell stays above the cell's bottom.
  WatermarkStampInputs wide = Sheet(2, 4900, 3200);
  wide.stampName = true;
  wide.cellsCrosswise = true;
  wide.textWidth = 4000;
  int32_t wx = 0, wy = 0;
  ASSERT_EQ(PlaceWatermarkStamp(wide, &wx, &wy), 1);
  EXPECT_EQ(wx, 400);
  EXPECT_EQ(wy, 3300);

  int32_t x = 7;
  EXPECT_EQ(PlaceWatermarkStamp(Sheet(1, 10, 10), &x, nullptr), 0);
  EXPECT_EQ(x, 7);
}

TEST(WatermarkStamp, NupCellsAndSizeFactor) {
  struct Case {
    int32_t n, pw, ph, sw, sh;
    bool crosswise;
  };
  const Case cases[] = {
      {2, 4900, 6400, 5100, 6600, true},   // portrait sheet, halves 4900 x 3200
      {2, 6400, 4900, 6600, 5100, true},   // landscape sheet, halves 3200 x 4900
      {6, 4900, 6400, 5100, 6600, true},   // 2450 x 2133: wider, on a portrait sheet
      {6, 6400, 4900, 6600, 5100, true},   // 2133 x 2450: narrower, on a landscape sheet
      {4, 4900, 6400, 5100, 6600, false},  // only 2- and 6-up ask
      {2, 4000, 4000, 5000, 5000, false},  // square sheet counts as landscape: 4000 x 2000 is not narrower
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.pw << "x" << c.ph);
    EXPECT_EQ(IsNupCellCrosswise(c.n, c.pw, c.ph, c.sw, c.sh), c.crosswise);
  }
  EXPECT_FLOAT_EQ(WatermarkSizeFactor(1, 4900, 6400, 5100, 6600), 1.0f);
  EXPECT_NEAR(WatermarkSizeFactor(4, 4900, 6400, 5100, 6600), 0.4773797f, 1e-6);
  EXPECT_NEAR(WatermarkSizeFactor(2, 4900, 6400, 5100, 6600), 0.6322875f, 1e-6);
}

}  // namespace
