// The hub's one way of reading a registry value: a DWORD (little- or, where
// the caller takes it, big-endian) and a string that ends at its first NUL
// or at the end of the stored bytes, whichever comes first, so a value of an
// odd size or without its terminator is never read past.
#pragma once
#include <string>

#include "win32/registry.h"

namespace QPrint {

// Far above any text the hub stores (a destination's XML is a few KiB).
inline constexpr size_t kMaxRegistryStringChars = size_t(1) << 20;

// False when the value is absent, not a DWORD of four bytes (with
// `anyType`, any four bytes are taken as stored) or unreadable.
bool ReadRegistryDword(HKEY key, const std::u16string& name, DWORD& value, bool anyType = false);

// False when the value is absent or not REG_SZ / REG_EXPAND_SZ (with
// `anyType`, any type's bytes are taken as UTF-16 text). Values above
// `maxChars` characters are refused.
bool ReadRegistryString(HKEY key, const std::u16string& name, std::u16string& value, bool anyType = false,
                        size_t maxChars = kMaxRegistryStringChars);

// Text from the raw bytes of a string value: up to the first NUL, an odd
// last byte left out.
std::u16string RegistryBytesToText(const BYTE* bytes, size_t size);

}  // namespace QPrint
