// UTF-8 <-> UTF-16 conversion for the COM, automation, XML and resource code:
// the platform's one converter (invalid sequences become U+FFFD).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform::comutil {

inline std::u16string Utf8To16(std::string_view s) { return platform::FromUtf8(s); }

inline std::string Utf16To8(std::u16string_view s) { return platform::ToUtf8(s); }

inline size_t Len16(const char16_t* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

}  // namespace platform::comutil
