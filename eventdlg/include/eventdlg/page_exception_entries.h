// Page-exception entries: the 120-byte record, the 30-record table that is
// the page-exceptions section of the private DEVMODE, and the list the page
// exceptions dialog edits with its duplicate and conflict rules.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

inline constexpr size_t kPageExceptionRecordSize = 120;
inline constexpr size_t kPageExceptionSlots = 30;
inline constexpr size_t kPageExceptionTableSize = kPageExceptionRecordSize * kPageExceptionSlots;  // 3600

// Types.
inline constexpr uint32_t kPageTypeChapter = 1;
inline constexpr uint32_t kPageTypeBlank = 2;
inline constexpr uint32_t kPageTypePrinted = 4;
inline constexpr uint32_t kPageTypeCover = 8;
// Placements.
inline constexpr uint32_t kCoverFront = 1, kCoverBack = 2, kCoverBoth = 4;
inline constexpr uint32_t kPrintedFirst = 8, kPrintedLast = 16, kPrintedPages = 32;
inline constexpr uint32_t kChapterFacingPrevious = 64, kChapterFacingNext = 128;

// One entry as the dialog holds it.
struct PageExceptionOption {
  std::u16string pages;  // at most 49 characters
  uint32_t paperType = 0;
  uint32_t paperSource = 0;
  uint32_t type = 0;  // 0: an unused slot
  uint32_t placement = 0;
  uint32_t inserterFlags = 0;
  bool operator==(const PageExceptionOption&) const = default;
};

// The record at `record` (120 bytes); the pages stop at the first NUL or
// after 49 characters.
PageExceptionOption ReadPageExceptionRecord(const BYTE* record);
// Writes the whole record, the text NUL-terminated and zero-filled.
void WritePageExceptionRecord(const PageExceptionOption& option, BYTE* record);
// The used slots of the table in slot order, without gaps.
std::vector<PageExceptionOption> LoadPageExceptionTable(const BYTE* table);
// Clears all 30 slots, then writes the first 30 entries packed from slot 0.
// True when the table's bytes changed.
bool SavePageExceptionTable(const std::vector<PageExceptionOption>& entries, BYTE* table);

// What the conflict test found.
struct PageExceptionConflict {
  int duplicate = -1;  // index of an equal entry (the test ended there)
  int replace = -1;    // index of an entry the new one replaces
  bool conflict = false;
};
// The new entry against the entries of its type, in list order.
PageExceptionConflict FindPageExceptionConflict(const std::vector<PageExceptionOption>& entries,
                                                const PageExceptionOption& entry);

// The dialog's entry list with the Add, Update, Delete and Delete all rules.
class PageExceptionList {
 public:
  enum class Outcome { Added, Updated, Duplicate, Full, Nothing };
  struct Result {
    Outcome outcome = Outcome::Nothing;
    int index = -1;         // the row to select afterwards (-1 none)
    bool conflict = false;  // the conflict warning is due
  };

  explicit PageExceptionList(std::vector<PageExceptionOption> entries = {}) : entries_(std::move(entries)) {}
  const std::vector<PageExceptionOption>& entries() const { return entries_; }
  // Appends the entry, or replaces the entry the conflict test names by the
  // new one at the end; a duplicate only selects its row.
  Result Add(const PageExceptionOption& entry);
  // Overwrites the selected entry (or the one the test names); with a
  // conflict the target goes and the new entry is appended.
  Result Update(int selected, const PageExceptionOption& entry);
  // The removed entry (type 0 when `index` names none).
  PageExceptionOption Delete(int index);
  void DeleteAll() { entries_.clear(); }
  bool HasType(uint32_t type) const;

 private:
  std::vector<PageExceptionOption> entries_;
};
