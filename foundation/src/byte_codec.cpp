#include "foundation/byte_codec.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "win32/strings.h"

namespace {
constexpr int kMaxCodecUnits = 255;
}

DWORD DwordAt(const BYTE* at) {
  return DWORD(at[0]) | (DWORD(at[1]) << 8) | (DWORD(at[2]) << 16) | (DWORD(at[3]) << 24);
}

WORD WordAt(const BYTE* at) { return WORD(at[0] | (at[1] << 8)); }

std::u16string WideTextOfBytes(const BYTE* bytes, size_t size) {
  std::u16string text;
  if (!bytes) return text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = static_cast<char16_t>(WordAt(bytes + i));
    if (!c) break;
    text.push_back(c);
  }
  return text;
}

DWORD ReadDwordFromBuffer(BYTE** cursor) {
  DWORD value = DwordAt(*cursor);
  *cursor += 4;
  return value;
}

void WriteDwordToBuffer(BYTE** cursor, DWORD value) {
  BYTE* p = *cursor;
  p[0] = BYTE(value);
  p[1] = BYTE(value >> 8);
  p[2] = BYTE(value >> 16);
  p[3] = BYTE(value >> 24);
  *cursor += 4;
}

void WriteWideStringToBuffer(BYTE** cursor, const WCHAR* text) {
  if (!text) return;
  size_t n = 0;
  while (n < kMaxCodecUnits && text[n]) ++n;
  BYTE* p = *cursor;
  for (size_t i = 0; i < n; ++i) {
    *p++ = BYTE(text[i] & 0xFF);
    *p++ = BYTE(text[i] >> 8);
  }
  *p++ = 0;
  *p++ = 0;
  *p++ = 0;
  *cursor = p;
}

void ReadWideStringFromBuffer(BYTE** cursor, WCHAR* destination) {
  const BYTE* p = *cursor;
  size_t n = 0;
  while (n < kMaxCodecUnits) {
    WCHAR unit = WCHAR(p[2 * n] | (p[2 * n + 1] << 8));
    if (unit == 0) break;
    destination[n] = unit;
    ++n;
  }
  destination[n] = 0;
  // The writer puts the text, one zero unit and one extra zero byte. A text
  // cut at the limit has no zero unit in the stream at that place; the cursor
  // still moves by the same 2n + 3 so a reader never runs past the record.
  *cursor += 2 * n + 3;
}

bool ReadDwordFromBufferBounded(const BYTE** cursor, const BYTE* end, DWORD* value) {
  if (!cursor || !*cursor || !end || end < *cursor || end - *cursor < 4) return false;
  if (value) *value = DwordAt(*cursor);
  *cursor += 4;
  return true;
}

bool ReadWideStringFromBufferBounded(const BYTE** cursor, const BYTE* end, WCHAR* destination) {
  if (!cursor || !*cursor || !end || end < *cursor || !destination) return false;
  const BYTE* p = *cursor;
  const size_t available = size_t(end - p);
  size_t n = 0;
  for (;; ++n) {
    if (2 * n + 2 > available) return false;
    if ((p[2 * n] | (p[2 * n + 1] << 8)) == 0) break;
    if (n == size_t(kMaxCodecUnits)) return false;
  }
  // The zero unit and the one byte after it close the field.
  if (2 * n + 3 > available) return false;
  for (size_t i = 0; i < n; ++i) destination[i] = WCHAR(p[2 * i] | (p[2 * i + 1] << 8));
  destination[n] = 0;
  *cursor = p + 2 * n + 3;
  return true;
}

int ParseNumericRange(const char* text, int* first, int* last) {
  if (!text) {
    *first = *last = 0;
    return 1;
  }
  // A two-letter tag such as "PG" precedes the number in both the single and
  // the range form; skipping it only without a dash would turn "PG3-9" into 0-9.
  const char* start = text;
  if (std::isalpha(static_cast<unsigned char>(start[0])) && start[1] != '\0') start += 2;
  int value = static_cast<int>(std::strtod(start, nullptr));
  *first = value;
  *last = value;
  if (const char* dash = std::strchr(text, '-')) {
    for (const char* q = dash + 1; *q; ++q) {
      if (std::isdigit(static_cast<unsigned char>(*q))) {
        *last = static_cast<int>(std::strtod(q, nullptr));
        break;
      }
    }
  }
  return 1;
}

int ParseRangeStart(const char* text) {
  int first = 0, last = 0;
  ParseNumericRange(text, &first, &last);
  return first;
}

void FreePointerArray(void** array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    if (array[i]) {
      delete[] static_cast<BYTE*>(array[i]);
      array[i] = nullptr;
    }
  }
  delete[] reinterpret_cast<BYTE*>(array);
}

int PagesPerSheetIndexToOption(int index) { return index; }
int ComboIndexToPagesPerSheet(int index) { return index + 1; }
int PosterOptionIndexToValue(int index) { return index; }

int ConvertWideToMultiByte(const WCHAR* text, char** out, UINT codePage) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (text == nullptr) return 0;
  int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  int size = 2 * needed + 2;
  char* buffer = new (std::nothrow) char[static_cast<size_t>(size)]();
  if (buffer == nullptr) return 0;
  if (WideCharToMultiByte(codePage, 0, text, -1, buffer, size, nullptr, nullptr) <= 0) {
    delete[] buffer;
    return 0;
  }
  *out = buffer;
  return 1;
}

int ConvertMultiByteToWide(WCHAR** out, const char* text) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (text == nullptr) return 0;
  int count = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, nullptr, 0);
  if (count <= 0) return 0;
  // count * 2 + 2 bytes: count characters and one spare.
  WCHAR* buffer = new (std::nothrow) WCHAR[static_cast<size_t>(count) + 1]();
  if (buffer == nullptr) return 0;
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, buffer, count) <= 0) {
    delete[] buffer;
    return 0;
  }
  *out = buffer;
  return 1;
}

