// Byte-stream codec of stored settings records (shortcut pools, upgrade
// records) and a few small conversions shared by the whole library.
#pragma once
#include <cstddef>
#include <string>

#include "win32/base.h"

// The little-endian 32-bit and 16-bit values at `at`, from any byte address:
// the one reader of the fixed-width fields of stored records and blocks.
DWORD DwordAt(const BYTE* at);
WORD WordAt(const BYTE* at);
// The UTF-16LE text held in `size` bytes (a registry or printer-data value as
// read): up to the first NUL, a trailing odd byte left out. Reads no byte
// beyond `size`, whatever the value holds.
std::u16string WideTextOfBytes(const BYTE* bytes, size_t size);
// Reads a little-endian 32-bit value at *cursor from any byte address and
// moves the cursor by 4.
DWORD ReadDwordFromBuffer(BYTE** cursor);
// Writes a little-endian 32-bit value (the form the record writers use).
void WriteDwordToBuffer(BYTE** cursor, DWORD value);

// Writes the text's UTF-16LE code units followed by three zero bytes
// (2n + 3 bytes); nothing for a null text. Texts are cut at 255 units so the
// record never holds more than the reader accepts.
void WriteWideStringToBuffer(BYTE** cursor, const WCHAR* text);
// Reads a text written by WriteWideStringToBuffer into `destination`, which
// holds at least 256 units (512 bytes), terminator included. The cursor moves
// exactly behind the encoded text.
void ReadWideStringFromBuffer(BYTE** cursor, WCHAR* destination);

// The same two reads for stored values that come from outside, bounded by the
// value's end: false, with the cursor and destination unchanged, when the
// field does not end within [*cursor, end) or a text holds more than 255
// units. A text is read code unit by code unit, so a zero byte inside a unit
// never ends it.
bool ReadDwordFromBufferBounded(const BYTE** cursor, const BYTE* end, DWORD* value);
bool ReadWideStringFromBufferBounded(const BYTE** cursor, const BYTE* end, WCHAR* destination);

// The text converted into a new buffer (release it with delete[]): 1 on
// success; 0 for a null text or any failure, *out then null.
int ConvertWideToMultiByte(const WCHAR* text, char** out, UINT codePage);
// The same from the ANSI code page to UTF-16 (precomposed).
int ConvertMultiByteToWide(WCHAR** out, const char* text);

// Page-range text: "5" -> 5,5; "PG7" -> 7,7; "3-9" -> 3,9; "3-" -> 3,3;
// "PG3-9" -> 3,9 (a two-letter tag is skipped in both forms). Always 1.
int ParseNumericRange(const char* text, int* first, int* last);
int ParseRangeStart(const char* text);

// Releases every non-null element (as a buffer, setting it to null) and then
// the array itself.
void FreePointerArray(void** array, int count);

// Fixed index maps of the page-layout features.
int PagesPerSheetIndexToOption(int index);
int ComboIndexToPagesPerSheet(int index);
int PosterOptionIndexToValue(int index);
