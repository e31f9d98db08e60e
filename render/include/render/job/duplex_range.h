// Whether a two-sided job must fall back to manual duplex because the device
// cannot duplex its paper or media, and the duplexable-range check of custom
// paper sizes.
#pragma once

#include <string>
#include <vector>

#include "win32/base.h"

// One form of the queue: name and size in tenths of a millimetre.
struct DuplexForm {
  std::u16string name;
  LONG width = 0;
  LONG length = 0;
  bool userDefined = false;
};

// Replaces a large paper's size by its half-size partner's (A3 -> A4,
// 11x17 -> LETTER, ...) when the form of that size is one of the large ones
// and the partner is among the forms.
void FindHalfSizeForm(const std::vector<DuplexForm>& forms, LONG& length, LONG& width);

enum DuplexRangeResult { kDuplexRangeInvalid = 0, kDuplexRangeInside = 1, kDuplexRangeOutside = 2 };

// Checks a paper size (tenths of a millimetre) against a range text of four
// inch values "minW x minL x maxW x maxL" (separated by "x" or "_").
int CheckDuplexableRange(const std::vector<DuplexForm>& forms, LONG paperWidth, LONG paperLength,
                         const std::string& rangeText);

// The paper-number constraint: false (the duplex unit is not usable) when the
// paper number is listed.
bool IsDuplexUnitUsableForPaper(SHORT paperSize, const std::vector<DWORD>& constrainedPapers);

// The media-type constraint: true when manual duplex must be selected.
struct MediaDuplexInput {
  bool autoSwitchAllowed = false;  // settings +3012 = 1
  bool manualDuplexSelected = false;
  bool simplex = true;
  DWORD devModeMediaType = 0;
  std::vector<DWORD> settingsMediaTypes;  // +4216, +4240, +8704, +8712, +8720
};
bool MediaTypeNeedsManualDuplex(const MediaDuplexInput& input, const std::vector<DWORD>& constrainedMediaTypes);

// The paper-size constraint: true when manual duplex must be selected.
struct PaperSizeDuplexInput {
  bool selectionQueue = false;
  bool autoSwitchAllowed = false;
  bool manualDuplexSelected = false;
  bool simplex = true;
  bool scaleToFitTarget = false;
  SHORT paperSize = 0;
  LONG paperWidth = 0, paperLength = 0;
  std::vector<DWORD> constrainedPapers;          // JXFORMINFOREGDATA
  DWORD customPaperSizeCount = 0;                // JXCustomPaperSizeCount
  std::string customPaperSizeRanges;              // JXCustomPaperSizeDimensions, "^"-separated
  std::vector<WORD> paperNumbers;                 // the queue's paper numbers
  std::vector<std::u16string> paperNames;         // and their names
  std::vector<DuplexForm> forms;
};
bool PaperSizeNeedsManualDuplex(const PaperSizeDuplexInput& input);
