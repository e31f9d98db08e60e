// Dynamic-watermark macros ("[Date and Time]", "[Page Number]", ...), the
// date and time text, the computer name, splitting a watermark text into words
// and macros, and the string reader of the stored watermark record.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/gdi.h"

// Loads string `id` of the UI resource module in the user's language (at most
// 255 characters); false when it cannot, and the built-in English text is used.
using WatermarkStringLoader = std::function<bool(UINT id, std::u16string& text)>;

// The macro recognizers and the date and time text. Tokens and day-half
// suffixes come from the loader, else from the built-in English texts.
class WatermarkTokens {
 public:
  explicit WatermarkTokens(WatermarkStringLoader loader = nullptr);

  // Whole text, without regard to case.
  bool IsComputerNameToken(const char16_t* text) const;
  // Whole text, exact.
  bool IsDateTimeToken(const char16_t* text) const;
  bool IsDocumentNameToken(const char16_t* text) const;
  bool IsPageNumberToken(const char16_t* text) const;
  bool IsWatermarkImageToken(const char16_t* text) const;
  // Exact after leading blanks are removed from both (trailing ones count);
  // the text is cut to 255 characters first.
  bool IsUserNameToken(const char16_t* text) const;

  // Date by order code (0 month/day/year, 1 day/month/year, 2 year/month/day,
  // other codes as 0), a blank, then the time by time code (0 twelve-hour with
  // the AM/PM suffix, 1 twenty-four-hour; other codes add no time). True only
  // when the whole text fitted into `size` characters.
  bool FormatDateTime(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute, WORD second,
                      WORD milliseconds, int dateOrder, int timeCode, char16_t* out, int size) const;

  std::u16string Token(UINT id, const char16_t* builtIn) const;

 private:
  WatermarkStringLoader loader_;
};

// The computer name into `buffer` (size in characters); false when none.
bool GetComputerNameString(char16_t* buffer, DWORD size);

// Splits a watermark text into its tokens: runs of word and punctuation
// characters without blanks or brackets, and bracketed macros (blanks allowed
// inside); blanks between tokens are dropped. The list is cleared first.
std::vector<std::u16string>& SplitTextTokens(std::vector<std::u16string>& tokens, const std::u16string& text);

// Reads one string of the watermark record: UTF-16 characters, a 2-byte NUL
// and one more zero byte. The text (at most 255 characters) and its NUL are
// copied into `out` (256 characters), else `out` is left alone. Cursor and
// remaining count move by the same number of bytes and never past the end.
void ReadBoundedWideStringFromBuffer(const BYTE*& cursor, DWORD& remaining, char16_t* out);

// The image-watermark block the render plug-in fills (1052 bytes): image path
// (256 UTF-16 characters at 0), scale % (512), lightness % (516), position
// 0-8 (520), layering (524: 0 translucent per sub-page, 1 once over the page,
// 2 opaque per sub-page), pages per sheet (528), enabled (532), first page
// only (536), grey scale (540), rotated sub-pages (588), and 16 sub-pages of
// 28 bytes from 604 (u32 first-page flag, left, top, right, bottom).
inline constexpr size_t kImageWatermarkBlockSize = 1052;

// Draws the block's image onto the device context: colour matrix (grey scale,
// lightness, 45 % opacity for layering 0), size from the device resolution,
// scale and pages per sheet, placed by the position code inside each
// sub-page and clipped to it. Nothing is drawn when the image cannot be read.
void DrawWatermarkImage(HDC dc, const BYTE* block);
