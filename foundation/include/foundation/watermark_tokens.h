// Dynamic-watermark macros ("[Date and Time]", "[Page Number]", ...), the
// date and time text, the computer name, splitting a watermark text into words
// and macros, and the string reader of the stored watermark record.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win32/base.h"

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
