// Where a page watermark's text is drawn: the angle of its text for a
// sub-page of an n-up sheet, given the sheet's and the cell's orientation.
#pragma once

#include <cstdint>

// What the angle of one sub-page's watermark depends on.
struct WatermarkAngleInputs {
  int32_t pagesPerSheet = 1;     // after the booklet rule
  int32_t watermarkAngle = 0;    // degrees, used modulo 360
  int32_t angleMode = 0;         // 0: the sheet's diagonal
  int32_t sheetWidth = 0;        // device pixels
  int32_t sheetHeight = 0;
  bool rightToLeftUi = false;    // Arabic or Hebrew user interface
  bool cellsTurned = false;      // the cells of a 2-up or 6-up sheet are turned
  int16_t subPageOrientation = 1;   // 1 portrait, 2 landscape
  int16_t devmodeOrientation = 1;   // the public DEVMODE's
  int16_t settingsOrientation = 1;  // the settings' own copy
};

// The angle in degrees at which the sub-page's text is drawn.
float ComputeWatermarkAngle(const WatermarkAngleInputs& in);
