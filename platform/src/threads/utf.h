// Text conversions of the thread, process and module calls.
#pragma once
#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform::threads {

using platform::FromUtf8;
using platform::ToUtf8;

// Narrow texts of the A calls are in the process's ANSI code page.
inline std::u16string FromNarrow(const char* s) { return s ? platform::FromAnsi(s) : std::u16string(); }
inline std::string ToNarrow(std::u16string_view s) { return platform::ToAnsi(s); }

}  // namespace platform::threads
