// The PCL XL drawing of a page watermark's text once its text, font and
// placement are known: graphics state, clip, character angle and shear, the
// shading pattern and palette of the watermark colour, the soft font, and
// the text either as one Text operator or character by character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PclXlWriter;

inline constexpr int kWatermarkShadingLevels = 9;
inline constexpr int kWatermarkPatternBytes = 64;  // 16 rows of 2 data bytes and 2 pad bytes

// The 16x16 pattern of a shading level; levels outside 0-8 are clamped
// (below 0 the lightest, above 8 solid).
const uint8_t* WatermarkShadingPattern(int32_t shading);

// The two-entry palette of the watermark: gray (00, FF) for grayscale jobs,
// else RGB with the colour (higher colour values black) and white. Returns
// the colour space (1 gray, 2 RGB) and fills `palette` with 2 or 6 bytes.
uint8_t WatermarkPalette(int32_t color, bool grayscale, std::vector<uint8_t>* palette);

// Pages per sheet of the n-up code.
int32_t GetPagesPerSheet(int32_t nupCode);

// One watermark text ready to be drawn.
struct WatermarkTextOutput {
  bool bitmap = false;          // drawn from a bitmap soft font
  bool stamp = false;           // a positioned stamp: no character is skipped
  bool italicShear = false;     // synthetic italic (outline text only)
  bool grayscale = false;
  int32_t color = 0;
  int32_t shading = 8;
  int16_t clip[4] = {};         // x1, y1, x2, y2
  int32_t subPage[4] = {};      // left, top, right, bottom: the visibility test
  float angle = 0;              // degrees
  std::string fontName;         // the SetFont name (bitmap: "<name> <slot>")
  float charSize = 0;
  uint16_t symbolSet = 1;       // 1 outline, 2 bitmap
  int32_t x = 0, y = 0;         // start point
  std::vector<uint16_t> codes;  // per character
  std::vector<int16_t> xAdvance, yAdvance;
  std::vector<int32_t> cellX, cellY;  // bitmap text: the cell height vector (Hx, Hy); empty: 0
};

// Writes the watermark's operators from PushGS to PopGS.
void WriteWatermarkTextOperators(PclXlWriter* writer, const WatermarkTextOutput& text);
