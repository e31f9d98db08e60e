// What the small option dialogs share: numbers shown in and read from their
// edit boxes, a control's text, and the template's control without an id of
// its own. Private to the dialogs' sources.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "win32/user.h"

namespace option_dialogs {

// `value` written with a printf pattern for one double ("%1.2lf", "%.0f").
inline std::u16string FormatNumber(const char* pattern, double value) {
  char text[64] = {};
  std::snprintf(text, sizeof text, pattern, value);
  return std::u16string(text, text + std::strlen(text));
}

// At most 259 characters of the window's text; empty without a window.
inline std::u16string ControlText(HWND window) {
  char16_t text[260] = {};
  if (window) GetWindowTextW(window, text, 260);
  return text;
}

// The number the text starts with; 0 when it starts with none.
inline double ParseNumber(const std::u16string& text) {
  return std::strtod(platform::ToUtf8(text).c_str(), nullptr);
}

// The first child the template gave no id (-1, read back as 0xFFFF too).
inline HWND UnnamedControl(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id == -1 || id == 0xFFFF) return child;
  }
  return nullptr;
}

}  // namespace option_dialogs
