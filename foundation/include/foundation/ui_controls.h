// Small window helpers of the property pages and dialogs: combo boxes that
// list the options of a sheet item, and the slider made over a placeholder.
#pragma once
#include "win32/base.h"

struct _OPTITEM;

// The index of the item's option whose text equals the combo-box entry's
// text, counting every option; hidden options are passed over, and so are
// options with the warning overlay of the finishing items ("Punching",
// "Stapling", "StapleLocation"). -1 when none, or the entry does not exist.
int FindOptParamForComboItem(int entry, HWND combo, const _OPTITEM* item);
// The index of the combo-box entry with that text (letter case ignored), or -1.
int FindComboItemByText(const char16_t* text, HWND combo);

// A slider to be made over a placeholder control of a dialog.
struct JXTrackbarDescription {
  HWND placeholder = nullptr;  // the control whose rectangle the slider takes
  HWND window = nullptr;       // the slider, once made
  int controlId = 0;
  int minimum = 0;
  int maximum = 0;
  int position = 0;
  int pageSize = 0;            // also the tick frequency
  HWND insertAfter = nullptr;  // the slider follows this window in the z-order (tab order)
};

// Makes the "msctls_trackbar32" slider ("Slider"; child, visible, tab stop,
// automatic ticks) on the placeholder's rectangle, sets its range, position,
// tick frequency and page size, and places it after the insert-after window.
// The new window (or null) is stored in the description.
void CreateTrackbarControl(HWND parent, JXTrackbarDescription* description);
// Bit 28 of the window's style (WS_VISIBLE): nonzero when set.
DWORD IsWindowVisibleStyle(HWND window);
