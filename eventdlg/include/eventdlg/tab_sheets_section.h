// The tab-sheets block of the job settings (7,564 bytes, read by the print
// processor when it inserts the divider sheets) and the entry list the tab
// sheets dialog edits: divider sets, automatic numbering and the save.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

inline constexpr size_t kTabSheetsSectionSize = 7564;
inline constexpr size_t kTabSheetsEntrySize = 140;
inline constexpr size_t kTabSheetsMaxEntries = 50;
inline constexpr int kTabTextStoredChars = 49;
inline constexpr uint32_t kTabMediaTypeDefault = 1001;

struct DividerSet {
  int textId;
  const char16_t* fallback;
  bool a4;
  int tabs;
};
inline constexpr int kDividerSetCount = 13;
extern const DividerSet kDividerSets[kDividerSetCount];

// One entry (the dialog's _tTabSheetsOption).
struct TabSheetsOption {
  int32_t position = 0;  // 1..n; 0 for an automatic entry not yet numbered
  int32_t page = 0;      // 1..9999
  std::u16string text;   // at most 49 characters are stored
  uint32_t automatic = 0;
  bool operator==(const TabSheetsOption&) const = default;
};

// What the section holds for the dialog.
struct TabSheetsContents {
  int dividerSet = 0;
  bool rotate90 = true;
  std::vector<TabSheetsOption> entries;  // pages 1..9999 only
};

// The section's entries and settings; entries with a page outside 1..9999
// are dropped. Nothing is read when the count is below 1; at most 50.
TabSheetsContents LoadTabSheetsSection(const BYTE* section);

// Writes the dialog's state into the section (bytes 24..31 kept). The media
// type is the queue's value for the "Tab" option, else 1001; the face is the
// menu font's (null leaves the stored name). True when the bytes changed.
bool SaveTabSheetsSection(const TabSheetsContents& contents, uint32_t tabMediaType, const char16_t* fontFace,
                          BYTE* section);

// "position/tabs", with " Auto" for an automatic entry.
std::u16string FormatTabPosition(int position, int tabs, bool automatic, const char16_t* autoText = u"Auto");

// Positions of automatic entries (every entry when `all`) in ascending page
// order, 1..tabs and round again.
void RenumberAutoPositions(std::vector<TabSheetsOption>& entries, int tabs, bool all);

// True when an entry already uses the page.
bool IsTabPageUsed(const std::vector<TabSheetsOption>& entries, int32_t page, int except = -1);
