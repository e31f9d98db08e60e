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

// The size factor of a watermark on an n-up sheet (the cells are smaller
// than the sheet); 1 for one page per sheet.
float WatermarkSizeFactor(int32_t pagesPerSheet, int32_t printableWidth, int32_t printableHeight, int32_t sheetWidth,
                          int32_t sheetHeight);

// For 2-up and 6-up sheets: a cell is turned against the sheet.
bool IsNupCellCrosswise(int32_t pagesPerSheet, int32_t printableWidth, int32_t printableHeight, int32_t sheetWidth,
                        int32_t sheetHeight);

// What the start point of a positioned stamp depends on.
struct WatermarkStampInputs {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the sub-page rectangle
  int32_t sheetWidth = 0, sheetHeight = 0;
  int32_t printableWidth = 0, printableHeight = 0;
  int32_t textWidth = 0, textHeight = 0;  // extent of the whole text
  int32_t position = 0;                   // 1-9 of the 3x3 grid
  int16_t subPageOrientation = 1;
  int16_t devmodeOrientation = 1;
  int32_t pagesPerSheet = 1;  // after the booklet rule
  float scale = 1.0f;         // document scale (1 while fit-to-paper scales)
  bool stampName = false;     // a date-and-time, document-name or page-number watermark
  bool cellsCrosswise = false;  // IsNupCellCrosswise of the sheet
};

// The start point of a stamp's text; 0 (x and y unchanged) when either
// pointer is missing, else 1.
int PlaceWatermarkStamp(const WatermarkStampInputs& in, int32_t* x, int32_t* y);
