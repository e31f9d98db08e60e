/*
 * Packs page exceptions into fixed-size byte records and holds the rules for taking a new one into
 * the list. Loading turns the used slots of the table into a vector, the list class edits that
 * vector in memory, and saving writes it back packed from slot 0. Add and Update both run the
 * conflict search first, which names an exact duplicate, an entry to replace or a mere clash; on a
 * duplicate they leave the list as it is. A type of 0 marks an empty slot.
 */
#include "eventdlg/page_exception_entries.h"

#include <cstring>

#include "eventdlg/page_numbers.h"
#include <algorithm>

namespace {

constexpr size_t kPagesChars = 50;  // 100 bytes with the NUL
constexpr size_t kPaperTypeAt = 100, kPaperSourceAt = 104, kTypeAt = 108, kPlacementAt = 112, kInserterAt = 116;

// Puts the value together low byte first, so the record needs no alignment: bytes 02 01 00 00 give
// 258.
uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

// Asks in both directions, so the answer does not depend on which of the two lists is the new one.
bool PagesOverlap(const std::u16string& a, const std::u16string& b) {
  CPageNumbersInfo first, second;
  first.Parse(a.c_str(), int(a.size()));
  second.Parse(b.c_str(), int(b.size()));
  return first.Intersects(second) || second.Intersects(first);
}

}  // namespace

PageExceptionOption ReadPageExceptionRecord(const BYTE* record) {
  PageExceptionOption option;
  for (size_t i = 0; i < size_t(kPageNumberTextChars); ++i) {
    const char16_t c = char16_t(record[2 * i] | record[2 * i + 1] << 8);
    if (!c) break;
    option.pages += c;
  }
  option.paperType = U32(record + kPaperTypeAt);
  option.paperSource = U32(record + kPaperSourceAt);
  option.type = U32(record + kTypeAt);
  option.placement = U32(record + kPlacementAt);
  option.inserterFlags = U32(record + kInserterAt);
  return option;
}

void WritePageExceptionRecord(const PageExceptionOption& option, BYTE* record) {
  std::memset(record, 0, kPageExceptionRecordSize);
  // At most 49 characters are written, so the 50th keeps the NUL from the memset; a list of 60
  // characters loses its last 11.
  const size_t chars = std::min(option.pages.size(), kPagesChars - 1);
  for (size_t i = 0; i < chars; ++i) {
    record[2 * i] = BYTE(option.pages[i]);
    record[2 * i + 1] = BYTE(option.pages[i] >> 8);
  }
  PutU32(record + kPaperTypeAt, option.paperType);
  PutU32(record + kPaperSourceAt, option.paperSource);
  PutU32(record + kTypeAt, option.type);
  PutU32(record + kPlacementAt, option.placement);
  PutU32(record + kInserterAt, option.inserterFlags);
}

std::vector<PageExceptionOption> LoadPageExceptionTable(const BYTE* table) {
  std::vector<PageExceptionOption> entries;
  if (!table) return entries;
  for (size_t slot = 0; slot < kPageExceptionSlots; ++slot) {
    PageExceptionOption option = ReadPageExceptionRecord(table + slot * kPageExceptionRecordSize);
    // Empty slots are dropped, so a position in the vector is not a slot number: with slots 0 and
    // 2 in use, the second becomes entry 1.
    if (option.type != 0) entries.push_back(std::move(option));
  }
  return entries;
}

bool SavePageExceptionTable(const std::vector<PageExceptionOption>& entries, BYTE* table) {
  if (!table) return false;
  // The old bytes are kept because the result tells whether the table changed. Clearing the table
  // first leaves type 0 in the slots behind the last entry, which is how loading finds them empty.
  std::vector<BYTE> before(table, table + kPageExceptionTableSize);
  std::memset(table, 0, kPageExceptionTableSize);
  for (size_t i = 0; i < entries.size() && i < kPageExceptionSlots; ++i)
    WritePageExceptionRecord(entries[i], table + i * kPageExceptionRecordSize);
  return std::memcmp(before.data(), table, kPageExceptionTableSize) != 0;
}

// Compares n with the entries of its own type. A duplicate ends the search at once, so callers
// must test it before conflict, which an earlier entry may have set. A clash without a replace
// index means that both entries stay.
PageExceptionConflict FindPageExceptionConflict(const std::vector<PageExceptionOption>& entries,
                                                const PageExceptionOption& n) {
  PageExceptionConflict found;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PageExceptionOption& e = entries[i];
    if (e.type != n.type) continue;
    const bool samePaper = e.paperType == n.paperType && e.paperSource == n.paperSource;
    const bool samePages = e.pages == n.pages;
    switch (n.type) {
      case kPageTypeCover:
        if (e.placement == n.placement) {
          if (samePaper) {
            found.duplicate = int(i);
            return found;
          }
          found.replace = int(i);
          // Front and Back can stand side by side, but Both clashes with either of them: exactly
          // one of the two placements being Both is a conflict.
          found.conflict = true;
        } else if ((e.placement == kCoverBoth) != (n.placement == kCoverBoth)) {
          found.conflict = true;
        }
        break;
      case kPageTypePrinted:
        if (e.placement == n.placement && (n.placement != kPrintedPages || samePages)) {
          if (samePaper) {
            found.duplicate = int(i);
            return found;
          }
          found.replace = int(i);
          found.conflict = true;
        } else if (PagesOverlap(n.pages, e.pages)) {
          found.conflict = true;
        }
        break;
      case kPageTypeBlank:
        if (samePages) {
          if (samePaper) {
            found.duplicate = int(i);
            return found;
          }
          found.replace = int(i);
          found.conflict = true;
        } else if (PagesOverlap(n.pages, e.pages)) {
          found.conflict = true;
        }
        break;
      // Chapters are told apart by placement where the other types use the paper: same pages and
      // same placement is the duplicate, same pages with another placement a replacement.
      case kPageTypeChapter:
        if (samePages) {
          if (e.placement == n.placement) {
            found.duplicate = int(i);
            return found;
          }
          found.replace = int(i);
          found.conflict = true;
        } else if (PagesOverlap(n.pages, e.pages)) {
          found.conflict = true;
        }
        break;
      default:
        break;
    }
  }
  return found;
}

PageExceptionList::Result PageExceptionList::Add(const PageExceptionOption& entry) {
  Result result;
  // Tested before the search, so a full list reports Full even for an entry it already holds.
  if (entries_.size() >= kPageExceptionSlots) {
    result.outcome = Outcome::Full;
    return result;
  }
  const PageExceptionConflict found = FindPageExceptionConflict(entries_, entry);
  if (found.duplicate >= 0) {
    result.outcome = Outcome::Duplicate;
    result.index = found.duplicate;
    return result;
  }
  result.conflict = found.conflict;
  // The new entry goes to the end, also when it replaces one: with A, B, C and replace 0 the list
  // becomes B, C, new and the index is 2.
  if (found.replace >= 0) entries_.erase(entries_.begin() + found.replace);
  entries_.push_back(entry);
  result.outcome = Outcome::Added;
  result.index = int(entries_.size()) - 1;
  return result;
}

// The search covers the selected entry too, so an update that alters nothing comes back as
// Duplicate with that entry's own index.
PageExceptionList::Result PageExceptionList::Update(int selected, const PageExceptionOption& entry) {
  Result result;
  if (selected < 0 || size_t(selected) >= entries_.size()) return result;
  const PageExceptionConflict found = FindPageExceptionConflict(entries_, entry);
  if (found.duplicate >= 0) {
    result.outcome = Outcome::Duplicate;
    result.index = found.duplicate;
    return result;
  }
  result.conflict = found.conflict;
  const int target = found.replace >= 0 ? found.replace : selected;
  // After a conflict the entry moves to the end of the list; without one it is changed in place
  // and keeps its row.
  if (found.conflict) {
    entries_.erase(entries_.begin() + target);
    entries_.push_back(entry);
    result.index = int(entries_.size()) - 1;
  } else {
    entries_[size_t(target)] = entry;
    result.index = target;
  }
  result.outcome = Outcome::Updated;
  return result;
}

// An index out of range gives a default record and leaves the list alone.
PageExceptionOption PageExceptionList::Delete(int index) {
  if (index < 0 || size_t(index) >= entries_.size()) return {};
  PageExceptionOption removed = entries_[size_t(index)];
  entries_.erase(entries_.begin() + index);
  return removed;
}

bool PageExceptionList::HasType(uint32_t type) const {
  for (const auto& e : entries_)
    if (e.type == type) return true;
  return false;
}
