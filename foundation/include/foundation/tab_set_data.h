// Tab sheets: the geometry of one tab sheet of a staggered set (where the
// tab's text box lies, in device pixels), the angle of its text and the
// divisors that place the turned text inside the box. The render plug-in
// writes the text into its page stream from it, the print processor draws it
// on PostScript queues: one set of rules for both.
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
