// The angle of a sub-page's watermark text.
#include <gtest/gtest.h>

#include <cmath>

#include "render/overlays/watermark_stamp.h"

namespace {

TEST(WatermarkAngle, GivenAndDiagonalAnglesPerCellOrientation) {
  // Slope of the diagonal of a 6600 x 5100 sheet, rise over run, in degrees. The loop below feeds
  // in the same sheet size, so the two must change together.
  const float diag = static_cast<float>(std::atan2(5100.0, 6600.0) * 180.0 / M_PI);  // about 37.69
  struct Case {
    const char* name;
    // In the rows below, mode 0 takes the sheet diagonal, mode 1 the given angle, and mode 2 the
    // given angle mirrored on a right-to-left interface: 30 becomes 360 - 30 = 330.
    int32_t n, angle, mode;
    bool rtl, turned;
    // Orientations of the cell, the DEVMODE and the settings, 1 for portrait and 2 for landscape.
    // Together with the pages per sheet they decide the turn: a given 30 comes out as 30, 120, 300
    // or -60.
    int16_t o, d, s;
    float expected;
  };
  const Case cases[] = {
      {"given 400 is 40", 1, 400, 1, false, false, 1, 1, 1, 40},
      {"given -30 stays", 1, -30, 1, false, false, 1, 1, 1, -30},
      {"given, right-to-left not mirrored", 1, 30, 1, true, false, 1, 1, 1, 30},
      {"mode 2 mirrored right-to-left", 1, 30, 2, true, false, 1, 1, 1, 330},
      {"portrait cell and settings, landscape DEVMODE", 1, 30, 1, false, false, 1, 2, 1, 300},
      {"landscape everywhere", 4, 30, 1, false, false, 2, 2, 2, 30},
      {"landscape cell and settings, portrait DEVMODE, 2-up", 2, 30, 1, false, false, 2, 1, 2, -60},
      {"landscape cell and settings, portrait DEVMODE, 4-up", 4, 30, 1, false, false, 2, 1, 2, 300},
      {"landscape cell, portrait settings and DEVMODE, 4-up", 4, 30, 1, false, false, 2, 1, 1, 120},
      {"landscape cell, portrait settings and DEVMODE, 1-up", 1, 30, 1, false, false, 2, 1, 1, 30},
      {"landscape cell and DEVMODE, portrait settings", 4, 30, 1, false, false, 2, 2, 1, 30},
      {"portrait cell, landscape settings and DEVMODE", 4, 30, 1, false, false, 1, 2, 2, -60},
      {"portrait cell and DEVMODE, landscape settings", 4, 30, 1, false, false, 1, 1, 2, 30},
      {"diagonal", 1, 0, 0, false, false, 2, 1, 1, diag},
      {"diagonal right-to-left", 1, 0, 0, true, false, 1, 1, 1, 360 - diag},
      {"diagonal, portrait cell on landscape, 4-up", 4, 0, 0, false, false, 1, 2, 1, -diag},
      {"diagonal, landscape cell on portrait, 4-up", 4, 0, 0, false, false, 2, 1, 1, -diag - 180},
      {"diagonal, landscape cell on portrait, 6-up", 6, 0, 0, false, false, 2, 1, 1, 360 - diag},
      {"diagonal, turned 2-up cells", 2, 0, 0, false, true, 1, 2, 1, 180 - (diag + 90)},
      {"turned cells only count for 2- and 6-up", 4, 0, 0, false, true, 1, 1, 1, diag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkAngleInputs in;
    in.pagesPerSheet = c.n;
    in.watermarkAngle = c.angle;
    in.angleMode = c.mode;
    in.sheetWidth = 6600;
    in.sheetHeight = 5100;
    in.rightToLeftUi = c.rtl;
    in.cellsTurned = c.turned;
    in.subPageOrientation = c.o;
    in.devmodeOrientation = c.d;
    in.settingsOrientation = c.s;
    // Angles are compared as numbers, not directions: -60 and 300 point the same way but are
    // different results here, so folding every angle into 0 to 360 would fail the 2-up row. The
    // tolerance covers rounding.
    EXPECT_NEAR(ComputeWatermarkAngle(in), c.expected, 1e-3);
  }
}

}  // namespace
