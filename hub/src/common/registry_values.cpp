// Registry values read once, one way (see registry_values.h).
#include "hub/registry_values.h"

#include <algorithm>
#include <vector>

namespace QPrint {

bool ReadRegistryDword(HKEY key, const std::u16string& name, DWORD& value, bool anyType) {
  DWORD type = 0, size = 4;
  BYTE bytes[4] = {};
  if (!key || RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes, &size) != ERROR_SUCCESS || size != 4)
    return false;
  if (type == REG_DWORD_BIG_ENDIAN) {
    value = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    return true;
  }
  if (type != REG_DWORD && !anyType) return false;
  value = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
  return true;
}

std::u16string RegistryBytesToText(const BYTE* bytes, size_t size) {
  std::u16string text;
  if (!bytes) return text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = char16_t(bytes[i] | bytes[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

bool ReadRegistryString(HKEY key, const std::u16string& name, std::u16string& value, bool anyType,
                        size_t maxChars) {
  DWORD type = 0, size = 0;
  if (!key || RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (!anyType && type != REG_SZ && type != REG_EXPAND_SZ) return false;
  if (size / 2 > maxChars + 1) return false;
  // The value may change between the two calls: the buffer is what the
  // second call says it filled, never more.
  std::vector<BYTE> bytes(size + 2, 0);
  DWORD filled = size;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &filled) != ERROR_SUCCESS) return false;
  if (!anyType && type != REG_SZ && type != REG_EXPAND_SZ) return false;
  value = RegistryBytesToText(bytes.data(), std::min<size_t>(filled, size));
  return true;
}

}  // namespace QPrint
