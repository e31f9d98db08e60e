#include "eventdlg/tab_sheets_section.h"

#include <algorithm>
#include <cstring>
#include <map>

const DividerSet kDividerSets[kDividerSetCount] = {
    {3160, u"None", false, 0},
    {7733, u"3-Tab (A4 + \u00BD inch)", true, 3},
    {7734, u"4-Tab (A4 + \u00BD inch)", true, 4},
    {7735, u"5-Tab (A4 + \u00BD inch)", true, 5},
    {7736, u"6-Tab (A4 + \u00BD inch)", true, 6},
    {7737, u"8-Tab (A4 + \u00BD inch)", true, 8},
    {7738, u"10-Tab (A4 + \u00BD inch)", true, 10},
    {7739, u"3-Tab (Letter + \u00BD inch)", false, 3},
    {7740, u"4-Tab (Letter + \u00BD inch)", false, 4},
    {7741, u"5-Tab (Letter + \u00BD inch)", false, 5},
    {7742, u"6-Tab (Letter + \u00BD inch)", false, 6},
    {7743, u"8-Tab (Letter + \u00BD inch)", false, 8},
    {7744, u"10-Tab (Letter + \u00BD inch)", false, 10},
};

namespace {

constexpr size_t kMediaTypeAt = 0, kMarkerAt = 4, kCountAt = 8, kSetAt = 12, kTabsAt = 16, kLengthAt = 20,
                 kWidthAt = 22, kRotationAt = 32, kFamilyAt = 36, kEntriesAt = 40, kTrailerAt = 7040,
                 kTrailer2At = 7044, kFaceAt = 7048, kEndAt = 7560;
constexpr size_t kEntryTextAt = 8, kEntryAutoAt = 136;
constexpr size_t kFaceChars = 32;

uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
void Put16(BYTE* p, uint16_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void PutText(BYTE* p, size_t bytes, const std::u16string& text, size_t chars) {
  std::memset(p, 0, bytes);
  const size_t n = std::min({text.size(), chars, bytes / 2 - 1});
  for (size_t i = 0; i < n; ++i) Put16(p + 2 * i, uint16_t(text[i]));
}
std::u16string GetText(const BYTE* p, size_t chars) {
  std::u16string s;
  for (size_t i = 0; i < chars; ++i) {
    const char16_t c = char16_t(p[2 * i] | p[2 * i + 1] << 8);
    if (!c) break;
    s += c;
  }
  return s;
}

}  // namespace

TabSheetsContents LoadTabSheetsSection(const BYTE* section) {
  TabSheetsContents contents;
  if (!section) return contents;
  const int32_t count = int32_t(U32(section + kCountAt));
  contents.rotate90 = U32(section + kRotationAt) == 1;
  if (count < 1) return contents;
  const uint32_t set = U32(section + kSetAt);
  contents.dividerSet = set < uint32_t(kDividerSetCount) ? int(set) : 0;
  for (size_t i = 0; i < std::min(size_t(count), kTabSheetsMaxEntries); ++i) {
    const BYTE* e = section + kEntriesAt + i * kTabSheetsEntrySize;
    TabSheetsOption option;
    option.position = int32_t(U32(e));
    option.page = int32_t(U32(e + 4));
    if (option.page < 1 || option.page > 9999) continue;
    option.text = GetText(e + kEntryTextAt, kTabTextStoredChars);
    option.automatic = U32(e + kEntryAutoAt);
    contents.entries.push_back(std::move(option));
  }
  return contents;
}

bool SaveTabSheetsSection(const TabSheetsContents& contents, uint32_t tabMediaType, const char16_t* fontFace,
                          BYTE* section) {
  if (!section) return false;
  std::vector<BYTE> before(section, section + kTabSheetsSectionSize);
  Put32(section + kMarkerAt, 0);
  Put32(section + kMediaTypeAt, 0);
  Put16(section + kLengthAt, 0);
  Put16(section + kWidthAt, 0);
  Put32(section + kFamilyAt, 0);
  Put32(section + kRotationAt, 1);
  for (size_t i = 0; i < kTabSheetsMaxEntries; ++i) {
    BYTE* e = section + kEntriesAt + i * kTabSheetsEntrySize;
    PutText(e + kEntryTextAt, 128, u"", 0);
    Put32(e + 4, 0);
    Put32(e + kEntryAutoAt, 1);
  }
  const size_t count = std::min(contents.entries.size(), kTabSheetsMaxEntries);
  Put32(section + kCountAt, uint32_t(count));
  if (count == 0) {
    Put32(section + kSetAt, 0);
    Put32(section + kRotationAt, 1);
    Put32(section + kMediaTypeAt, kTabMediaTypeDefault);
  } else {
    const int set = contents.dividerSet;
    Put32(section + kSetAt, uint32_t(set));
    for (size_t i = 0; i < count; ++i) {
      const TabSheetsOption& option = contents.entries[i];
      BYTE* e = section + kEntriesAt + i * kTabSheetsEntrySize;
      Put32(e + kEntryAutoAt, option.automatic);
      Put32(e + 4, uint32_t(option.page));
      PutText(e + kEntryTextAt, 128, option.text, kTabTextStoredChars);
      Put32(e, uint32_t(option.position));
    }
    const bool known = set >= 0 && set < kDividerSetCount;
    Put32(section + kTabsAt, known ? uint32_t(kDividerSets[set].tabs) : uint32_t(-1));
    const bool a4 = known && kDividerSets[set].a4;
    Put32(section + kFamilyAt, a4 ? 0 : 1);
    Put16(section + kLengthAt, a4 ? 2969 : 2794);
    Put16(section + kWidthAt, a4 ? 2228 : 2286);
    Put32(section + kRotationAt, contents.rotate90 ? 1 : 0);
    Put32(section + kMarkerAt, 259);
    Put32(section + kMediaTypeAt, tabMediaType);
    Put32(section + kTrailerAt, 11);
    Put32(section + kEndAt, 0);
    Put32(section + kTrailer2At, 0);
    if (fontFace) {
      const std::u16string face(fontFace);
      PutText(section + kFaceAt, 512, face.size() < kFaceChars ? face : std::u16string(u"MS Shell Dlg"), kFaceChars - 1);
    }
  }
  return std::memcmp(before.data(), section, kTabSheetsSectionSize) != 0;
}

std::u16string FormatTabPosition(int position, int tabs, bool automatic, const char16_t* autoText) {
  auto decimal = [](int v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  };
  std::u16string text = decimal(position) + u"/" + decimal(tabs);
  if (automatic) text += std::u16string(u" ") + (autoText ? autoText : u"Auto");
  return text;
}

void RenumberAutoPositions(std::vector<TabSheetsOption>& entries, int tabs, bool all) {
  std::map<int32_t, size_t> byPage;
  for (size_t i = 0; i < std::min(entries.size(), kTabSheetsMaxEntries); ++i) byPage.emplace(entries[i].page, i);
  int j = 0;
  for (const auto& [page, index] : byPage) {
    TabSheetsOption& option = entries[index];
    if (!option.automatic && !all) continue;
    ++j;
    option.position = j;
    option.automatic = 1;
    if (j >= tabs) j = 0;
  }
}

bool IsTabPageUsed(const std::vector<TabSheetsOption>& entries, int32_t page, int except) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (int(i) != except && entries[i].page == page) return true;
  return false;
}
