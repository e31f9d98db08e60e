// The dialog side of the UI base class, shared by the property pages and the
// page dialogs: resource texts on controls, right-to-left aware message
// boxes, help topics, centring over the foreground window, and the search
// for the disabled control under the mouse.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/jx_common.h"
#include "win32/base.h"
#include "win32/user.h"

// Arabic and Hebrew read right to left.
constexpr bool IsRightToLeftLanguage(LANGID language) {
  return (language & 0x3FF) == 0x01 || (language & 0x3FF) == 0x0D;
}
// MB_RTLREADING | MB_RIGHT
inline constexpr UINT kRightToLeftMessageFlags = 0x00180000;

// A row of a help-topic table.
struct HelpTopicRow {
  int32_t controlId;
  int32_t topic;  // -1: no help
};

class CJXDialogUtility : public CJXCommon {
 public:
  CJXDialogUtility() = default;
  ~CJXDialogUtility() override = default;

  // The window's text: string `id` (at most 254 characters), else the
  // fallback cut to 254 characters, else empty.
  void SetResourceText(int id, HWND window, const char16_t* fallback);
  // MessageBoxW with the right-to-left flags for an Arabic or Hebrew UI.
  static int ShowMessage(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
  // "%d.html" of the first row (0..lastIndex) naming the control's id.
  static bool GetControlHelpTopic(HWND control, const HelpTopicRow* table, int lastIndex, char16_t* out,
                                  size_t outChars);
  // Centred over the foreground window, kept inside the desktop, topmost
  // and shown; without `centre` only made topmost and shown.
  static void CenterOnForegroundWindow(HWND window, bool centre = true);
};

// An EnumChildWindows callback over a DisabledChildSearch: the first
// disabled, visible child under the point other than the excluded one.
struct DisabledChildSearch {
  HWND found;
  HWND excluded;
  POINT point;  // screen coordinates
};
BOOL CALLBACK FindDisabledChildProc(HWND child, LPARAM search);
inline BOOL CALLBACK FindDisabledChildAtPoint(HWND child, LPARAM search) {
  return FindDisabledChildProc(child, search);
}
