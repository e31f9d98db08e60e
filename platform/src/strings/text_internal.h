// Shared inside the strings area: the conversion cores behind the code page
// calls and the text helpers.
#pragma once
#include <string>

#include "win32/base.h"

namespace platform {

enum class CodePageStatus { Ok, Invalid, Unknown };

UINT ResolveCodePage(UINT cp);
bool CodePageKnown(UINT cp);
bool LeadByte(UINT cp, unsigned char b);
bool DecodeUtf8(const char* s, size_t n, bool strict, std::u16string& out);
bool EncodeUtf8(const char16_t* s, size_t n, bool strict, std::string& out);
// Appends the conversion of s to out. strict: an invalid sequence fails
// instead of becoming U+FFFD.
CodePageStatus DecodeCodePage(UINT cp, const char* s, size_t n, bool strict, std::u16string& out);
// strictUtf8: an unpaired surrogate fails (UTF-8 only). Characters the code
// page lacks become defaultChar (or '?') and set *usedDefault.
CodePageStatus EncodeCodePage(UINT cp, const char16_t* s, size_t n, bool strictUtf8, const char* defaultChar,
                              bool* usedDefault, std::string& out);

}  // namespace platform
