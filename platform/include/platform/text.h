// Text conversions used across the driver: UTF-16 <-> UTF-8, case mapping and
// case-insensitive comparison of UTF-16 text, and the process's ANSI code page.
#pragma once
#include <string>
#include <string_view>

#include "win32/base.h"

namespace platform {

// UTF-16 -> UTF-8. Unpaired surrogates become U+FFFD.
PLATFORM_API std::string ToUtf8(std::u16string_view text);
// UTF-8 -> UTF-16. Invalid sequences become U+FFFD.
PLATFORM_API std::u16string FromUtf8(std::string_view text);

// Simple (one unit to one unit) case mapping of the Basic Multilingual Plane,
// as the Windows run time does for towlower/towupper.
PLATFORM_API char16_t ToLowerChar(char16_t c);
PLATFORM_API char16_t ToUpperChar(char16_t c);
PLATFORM_API std::u16string ToLower(std::u16string_view text);
PLATFORM_API std::u16string ToUpper(std::u16string_view text);

// Case-insensitive ordering of UTF-16 text: <0, 0, >0 (compares the lower-case
// forms unit by unit, as _wcsicmp does).
PLATFORM_API int CompareNoCase(std::u16string_view a, std::u16string_view b);
PLATFORM_API bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// The ANSI code page of this process: 1252 unless SetAnsiCodePage or the
// environment variable TOV_ACP (read once, at first use) names another.
PLATFORM_API UINT AnsiCodePage();
PLATFORM_API void SetAnsiCodePage(UINT codePage);
// The OEM code page: 437 unless TOV_OEMCP names another.
PLATFORM_API UINT OemCodePage();

// Through the current ANSI code page. Characters the code page cannot hold
// become '?'; bytes it cannot map become U+FFFD.
PLATFORM_API std::string ToAnsi(std::u16string_view text);
PLATFORM_API std::u16string FromAnsi(std::string_view text);

// Through a named code page (CP_ACP, CP_OEMCP, CP_UTF8 or a number such as
// 932). Same replacement rules as ToAnsi/FromAnsi.
PLATFORM_API std::string ToCodePage(UINT codePage, std::u16string_view text);
PLATFORM_API std::u16string FromCodePage(UINT codePage, std::string_view text);

}  // namespace platform
