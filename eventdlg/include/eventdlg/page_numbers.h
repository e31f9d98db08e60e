// Page-number lists of the page exceptions: what the four page-number fields
// accept while the user types, pastes or leaves them, the parse of a text such
// as "1, 3, 5-12" into single pages and ranges, and the overlap test of the
// conflict rules.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/base.h"

// The longest page-number text a field holds.
inline constexpr int kPageNumberTextChars = 49;
// The longest text the parser reads.
inline constexpr int kPageNumberParseChars = 260;

class CPageNumberRange {
 public:
  CPageNumberRange() = default;
  CPageNumberRange(int32_t from, int32_t to) : from_(from), to_(to) {}
  virtual ~CPageNumberRange() = default;

  int32_t from() const { return from_; }
  int32_t to() const { return to_; }
  void Set(int32_t from, int32_t to) {
    from_ = from;
    to_ = to;
  }
  bool IsUsed() const { return from_ != -1 && to_ != -1; }
  // 0 when the two closed ranges share no page, else 1.
  int Overlaps(const CPageNumberRange& other) const;

 private:
  int32_t from_ = -1;
  int32_t to_ = -1;
};

class CPageNumbersInfo {
 public:
  CPageNumbersInfo() = default;
  virtual ~CPageNumbersInfo() = default;

  // Parses at most 260 characters of the text; a length of 0 only marks
  // every range and page unused. Earlier objects are reused in order.
  void Parse(const char16_t* text, int length);
  // A page of the other list found in this list (single pages equal, a
  // single page inside a range, or two ranges overlapping). Not symmetric.
  bool Intersects(const CPageNumbersInfo& other) const;

  // The used ranges and single pages, in parse order.
  std::vector<CPageNumberRange> Ranges() const;
  std::vector<int32_t> Pages() const;
  // Objects kept for reuse, used or not.
  size_t RangeSlots() const { return ranges_.size(); }
  size_t PageSlots() const { return pages_.size(); }

 private:
  void AddRange(size_t& used, int32_t from, int32_t to);
  void AddPage(size_t& used, int32_t page);

  std::vector<std::unique_ptr<CPageNumberRange>> ranges_;
  std::vector<std::unique_ptr<int32_t>> pages_;
};

// ---- the page-number fields ----

// Whether a typed character is taken by a field holding `text` with the
// caret (selection start) at `caret` (-1: the end).
bool AcceptPageNumberChar(const std::u16string& text, int caret, char16_t character);
// A pasted text made acceptable: cut to 49 characters, then before the first
// character that is neither a digit nor a separator right after a digit, and
// a separator in the 49th place cut too.
std::u16string CleanPageNumberText(const std::u16string& text);
// A text left ending in ',' or '-' loses that one character.
std::u16string TrimPageNumberSeparator(const std::u16string& text);

// The subclass procedure of a page-number edit field (typing and pasting),
// and its installation; the field's own procedure is kept with the window.
LRESULT CALLBACK PageNumberEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SubclassPageNumberEdit(HWND edit);
// The EN_KILLFOCUS rule of a page-number field.
void OnPageNumberEditKillFocus(HWND edit);
