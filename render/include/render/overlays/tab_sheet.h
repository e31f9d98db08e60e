// Tab sheets: the geometry of one tab sheet of a staggered set (where the
// tab's text box lies, in device pixels) and the divisors that place the
// rotated tab text inside it.
#pragma once

#include <cstdint>
#include <string>

#include "win32/base.h"

// What the end-of-sheet hook gathers for one tab sheet.
struct TabRecord {
  int32_t tabIndex = 0;  // 1-based position in its set
  std::u16string tabText;
  int32_t carried1 = 0, carried2 = 0;
  int16_t tabbedEdgeLength = 0;  // tenths of a millimetre
  int16_t otherEdgeLength = 0;   // tenths of a millimetre
  int32_t tabsPerSet = 0;
  int32_t carried3 = 0, carried4 = 0;
  int32_t textRotationKind = 0;  // 0 or 1
  int32_t fontSize = 0;          // points
  int32_t carried5 = 0;
  std::u16string fontFace;  // at most kMaxFontFace characters are kept
  int32_t carried6 = 0, carried7 = 0;
  int16_t carried8 = 0;
};

class CTabSetData {
 public:
  static constexpr int32_t kPortrait = 1;
  static constexpr int32_t kLandscape = 2;
  static constexpr int32_t kPdlPostScript = 3;
  static constexpr size_t kMaxTabText = 63;
  static constexpr size_t kMaxFontFace = 49;

  CTabSetData(int32_t pdlType, int32_t reversed, int32_t orientation, int16_t resolution, const TabRecord& record);
  virtual ~CTabSetData() = default;

  // The text box (x1, y1, x2, y2) in device pixels; also stores the tab
  // length and the page box.
  void GetTabTextBox(double* box);
  // Replaces the tab text (at most kMaxTabText characters); null is ignored.
  void SetTabText(const char16_t* text);
  // The divisors of the text start point for the tab text's angle; left
  // unchanged for an orientation other than portrait and landscape.
  void GetTextPlacementDivisors(int* d1, int* d2) const;
  // The angle of the tab text: 180 (landscape) or 90 (portrait) for
  // rotation kind 0, 0 or 270 for kind 1, plus 180 when reversed; above
  // 360 reduced by 360 when `reduce` (360 itself stays).
  int GetTextAngle(bool reduce = true) const;

  double sideMargin = 0.5;
  double endMargin = 0.5;
  double tabDepth = 0.5;
  double tabLength = 0;
  int32_t orientation = 0;
  int32_t tabIndex = 0;
  std::u16string tabText;
  int16_t tabbedEdgeLength = 0;
  int16_t otherEdgeLength = 0;
  int32_t tabsPerSet = 0;
  int32_t textRotationKind = 0;
  int32_t fontSize = 0;
  std::u16string fontFace;
  int32_t reversed = 0;
  int16_t resolution = 0;
  double pageBox[4] = {};
  double pdlShift[4] = {};
  int32_t pdlType = 0;
  TabRecord carried;  // the values the render plug-in only passes on
};

// A new CTabSetData, or null when memory is short.
CTabSetData* CreateTabSetData(int32_t pdlType, int32_t reversed, int32_t orientation, int16_t resolution,
                              const TabRecord& record);

struct PclXlWriter;

// The tab-text settings of the private settings block.
struct TabTextSettings {
  int32_t textStyle = 0;      // 1 bold, 2 italic, 3 bold italic
  bool noPattern = false;     // draw with the device's current brush
};

// Draws the tab's text inside the tab's text box from a soft font of the tab
// set's font that is removed afterwards: the outline font for ASCII text, a
// bitmap font of slot 0 (at most 49 characters, reversed for right-to-left
// interfaces) for text with characters of 0x80 and above or a font file
// above 1,000,000 bytes. The glyph map is the tab text's own (never the
// watermark's). 1 when the text was written; 0 when nothing was, or only
// the soft font: empty text, outline tables that do not fit a soft-font
// header, or a GDI failure.
int WriteTabText(PclXlWriter* writer, CTabSetData* tabSet, const TabTextSettings& settings, uint32_t* glyphMap);

// Where the tab text's settings sit in the private settings block. The tab
// record of the page brings the tab's place in its set, its text and the
// paper's edges; the font and the text's turn are the job's.
namespace TabSettingsOffset {
inline constexpr size_t PdlType = 20;
inline constexpr size_t Orientation = 48;   // 16-bit: 1 portrait, 2 landscape
inline constexpr size_t Reversed = 15148;   // tabs counted from the other end, on the other edge
inline constexpr size_t TextRotation = 15152;  // rotation kind 0 or 1
inline constexpr size_t FontSize = 22176;   // points
inline constexpr size_t TextStyle = 22180;  // 1 bold, 2 italic, 3 bold italic
inline constexpr size_t FontName = 22184;   // wide text; at most 49 characters are taken
inline constexpr size_t NoPattern = 22696;  // non-zero: the device's current brush
}  // namespace TabSettingsOffset

// The tab record a page's tab-text escape left in the PDEV.
struct PendingTab {
  DWORD tabIndex = 0;
  char16_t text[70] = {};  // at most 69 characters
  WORD tabbedEdgeLength = 0, otherEdgeLength = 0;  // tenths of a millimetre
  DWORD tabsPerSet = 0;
  DWORD carried1 = 0;
  DWORD printSwitch = 0;  // 1: the tab text prints at this page's end
  DWORD carried2 = 0;
};

// Draws the page's pending tab text from the settings block and the record
// (a tab set built for the sheet, drawn, and deleted); `resolution` is the
// job's print quality in dots per inch. The record's text and print switch
// are cleared afterwards, whether or not anything was drawn. 1 when the
// text was written.
int DrawTabSheetText(PclXlWriter* writer, PendingTab* tab, const uint8_t* settings, size_t settingsSize,
                     int16_t resolution, uint32_t* glyphMap);
