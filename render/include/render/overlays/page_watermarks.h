// The PCL XL drawing of a page watermark's text once its text, font and
// placement are known: graphics state, clip, character angle and shear, the
// shading pattern and palette of the watermark colour, the soft font, and
// the text either as one Text operator or character by character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/overlays/watermark_stamp.h"
#include "win32/base.h"

struct PclXlWriter;
class WatermarkTokens;

// What the macros of a watermark expand to, from the job's information.
struct WatermarkJobFacts {
  std::u16string submittedText;  // the submission time, local, formatted
  std::u16string documentName;   // empty: the job has none
  std::u16string userName;
  std::u16string computerName;
  DWORD pageNumber = 0;          // of the sub-page
};

// Which kind of stamp the resolved text is.
struct WatermarkStampFlags {
  bool dateStamp = false;
  bool documentStamp = false;
  bool pageNumber = false;  // a dynamic text holds the page-number macro
};

inline constexpr size_t kMaxWatermarkText = 255;

// The text to draw. A plain watermark (position 0) whose name is a macro
// token gets its value; a dynamic one (positions 1-9) is rebuilt from its
// words and bracketed macros, each followed by a blank, at most
// kMaxWatermarkText characters. Without job facts the text stays as it is.
void ResolveWatermarkText(const WatermarkTokens& tokens, const std::u16string& watermarkName,
                          const std::u16string& dynamicText, int32_t position, const WatermarkJobFacts* facts,
                          std::u16string* watermarkText, WatermarkStampFlags* flags);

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
// Where the watermark's settings sit in the private settings block.
namespace WatermarkSettingsOffset {
inline constexpr size_t Name = 248, Text = 760, Font = 1272;  // 256 wide characters each
inline constexpr size_t Angle = 1784, FontSize = 1788, AngleMode = 1792, Shading = 1796, Style = 1800, Color = 1808;
inline constexpr size_t DateOrder = 1820, TimeFormat = 1824, DynamicText = 1828, Position = 2340, Image = 2344;
inline constexpr size_t ImagePath = 2348;  // 255 wide characters and a terminator
inline constexpr size_t ImageValueA = 2868, ImageValueB = 2872, ImageLayering = 2876, ImageValueC = 2880;
inline constexpr size_t On = 2892, FitToPaper = 2896, FitToPaperScaling = 2904, Scale = 2908, FirstPageOnly = 2920,
                        FitToPaperScale = 2924;
inline constexpr size_t Orientation = 48, ColorMode = 16, Grayscale = 184, Booklet = 2976, NUp = 2980, ManualDuplex = 2992;
}  // namespace WatermarkSettingsOffset

int32_t GetPagesPerSheet(int32_t nupCode);

// Pages per sheet of a watermark: the n-up code's, but 1 for a booklet on a
// simplex device printed without manual duplex.
int32_t WatermarkPagesPerSheet(int32_t nupCode, bool booklet, bool simplex, bool manualDuplex,
                               bool mediaForcesManualDuplex);

// The watermark's size in points on its cell: the n-up size factor, then the
// document scale (or the fit-to-paper scale while that applies).
float WatermarkFontSizePoints(int32_t fontSize, int32_t pagesPerSheet, int32_t printableWidth,
                              int32_t printableHeight, int32_t sheetWidth, int32_t sheetHeight,
                              int32_t scalePercent, bool fitToPaperScaling, int32_t fitToPaperScalePercent);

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

// The watermark font state of a job (kept in the render PDEV): the outline
// soft font goes to the device once, its code-to-glyph map stays for the
// later sheets. Tab text keeps its own map, so it never disturbs this one.
struct WatermarkFontState {
  bool outlineDownloaded = false;
  uint32_t glyphMap[256] = {};
};

// One sub-page's watermark, resolved from the settings and the sheet.
struct WatermarkDrawRequest {
  std::u16string text;      // resolved, at most kMaxWatermarkText characters
  std::u16string faceName;  // at most 31 characters are used
  float sizePoints = 0;     // after the n-up and scale factors
  int32_t resolution = 600;
  float angle = 0;
  int32_t style = 0;  // 1 bold, 2 italic, 3 bold italic
  int32_t color = 0;
  int32_t shading = 8;
  bool grayscale = false;
  int32_t subPage[4] = {};  // left, top, right, bottom
  int32_t referenceX = 0, referenceY = 0;
  int16_t clip[4] = {};
  int32_t pagesPerSheet = 1;
  bool downloadAgain = false;  // page-number text changes per sub-page
  // A positioned stamp (date, document name, page number, or a dynamic
  // watermark off the centre): its text starts at PlaceWatermarkStamp's
  // point, given these inputs and the text's measured extent, and no
  // character is left out.
  bool stamp = false;
  WatermarkStampInputs placement;
  // A plain text on a right-to-left user interface, while the job has no
  // outline watermark font: the bitmap text is drawn in reverse order, once
  // per job (the cache keeps the reversed text).
  bool rightToLeftText = false;
};

// Draws the watermark from the outline soft font of its TrueType font: 1
// when the text was written; 0 when nothing was, or only the soft font: the
// text is empty, holds characters of 0x80 and above or the font file is
// above 1,000,000 bytes, or its tables do not fit a soft-font header (these
// take bitmap fonts), or GDI fails.
int WriteOutlineWatermark(PclXlWriter* writer, const WatermarkDrawRequest& request, WatermarkFontState* state);

// The job's bitmap fonts of watermark text, one per angle and cell
// orientation (kept in the render PDEV). A slot of angle 0 and orientation
// 0 is free.
struct WatermarkBitmapCache {
  float angle[4] = {};
  int16_t orientation[4] = {};
  bool hit = false;
  int32_t slot = 0;  // the slot in use
  // The text as a right-to-left interface displays it, kept once reversed
  // (empty until then); a later sub-page drawing from a cached font draws it.
  char16_t displayText[kMaxWatermarkText + 1] = {};
};

// Finds or takes the slot of the angle and orientation: a match is a hit;
// otherwise the first free slot, or, when all are taken, the slot in use
// (its font is replaced).
void LookupBitmapFontSlot(WatermarkBitmapCache* cache, float angle, int16_t orientation);

// Sends every character of `text` into the bitmap font `slotFontName`,
// numbered by position, as GDI renders it in the font selected into `dc`
// (blanks have no bitmap and are left out); the character definition is
// always closed, also when a character cannot be rendered or is refused.
void DownloadStampBitmapGlyphs(PclXlWriter* writer, HDC dc, const std::string& slotFontName,
                               const std::u16string& text);

// Draws the watermark from a bitmap soft font of its rotated GDI font, for
// texts that outlines cannot carry. On a cache miss the slot's font is
// written with every character of the text; a page-number text then sends
// its characters again into the slot, hit or miss. `drawnText`, when given,
// receives the text as drawn (reversed for a right-to-left interface, or the
// cache's stored display text on a hit). 1 when the text was written.
int WriteBitmapWatermark(PclXlWriter* writer, const WatermarkDrawRequest& request, int16_t subPageOrientation,
                         WatermarkBitmapCache* cache, std::u16string* drawnText = nullptr);

// ---- the sheet's watermarks ----

struct RenderPDEV;

// The sheet layout of the watermarks, kept in the PDEV's sheet state words
// (device units of the page stream): printable width and height, sheet width
// and height, and the sheet's last page number.
inline constexpr int kSheetPrintableWidth = 0, kSheetPrintableHeight = 1, kSheetWidth = 2, kSheetHeight = 3,
                     kSheetLastPage = 5;

// True when the settings select a text watermark and the sheet's sub-page
// holds a page that exists.
bool IsSubpageWatermarkDue(const RenderPDEV* pdev, const BYTE* settings, int subPage);

// Draws the settings' text watermark on one sub-page of the sheet: the text
// (macros resolved from the job), its size on the cell, its angle, and the
// outline or bitmap soft font. `resolution` is the page stream's units per
// inch. 1 when the text was written.
int WritePageWatermarks(PclXlWriter* writer, RenderPDEV* pdev, BYTE* settings, int subPage, int32_t resolution);
