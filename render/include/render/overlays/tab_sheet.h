// Tab sheets: the geometry of one tab sheet of a staggered set (where the
// tab's text box lies, in device pixels) and the divisors that place the
// rotated tab text inside it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/tab_set_data.h"
#include "win32/base.h"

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
