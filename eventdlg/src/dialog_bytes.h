// What both page dialogs read of their request blocks and their controls:
// little-endian words and NUL-ended wide texts of a block, and a control's text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "win32/user.h"

namespace eventdlg::detail {

inline uint32_t U32(const BYTE* b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// At most `chars` characters, up to the first NUL.
inline std::u16string TextAt(const BYTE* b, size_t at, size_t chars) {
  std::u16string out;
  for (size_t i = 0; i < chars; ++i) {
    const char16_t c = char16_t(b[at + 2 * i] | b[at + 2 * i + 1] << 8);
    if (!c) break;
    out.push_back(c);
  }
  return out;
}

inline std::u16string WindowText(HWND window) {
  const int length = window ? GetWindowTextLengthW(window) : 0;
  if (length <= 0) return {};
  std::u16string text(size_t(length) + 1, u'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(size_t(std::max(got, 0)));
  return text;
}

}  // namespace eventdlg::detail
