/*
 * Keeps the tab settings of a job and writes them out as records for a single page. Load reads a
 * settings block and files its entries by page, SetTabPaperSize adds the paper to an entry, and
 * GetTabRecord fills the records. pageCount_ has to be right before Load, which drops pages beyond
 * it, and the paper size has to be set before GetTabRecord, or the record carries zero.
 */
#include "printproc/tab_data.h"

#include "foundation/escape_records.h"
#include "settings/devmode/private_devmode.h"

namespace tovproc {

// Zeroes four settings and, in each entry, the page number and the 128-byte label, room for 64
// characters. The rest of the block, the entry count and the tab numbers included, keeps its
// contents.
void ResetTabBlock(BYTE* block) {
  JXBlock b(block, JobInfo::TabBlockSize);
  for (size_t o : {TabBlock::SettingA, TabBlock::SettingB, TabBlock::SettingF, TabBlock::SettingG}) b.SetU32(o, 0);
  for (size_t i = 0; i < TabBlock::MaxEntries; ++i) {
    const size_t e = TabBlock::Entries + i * TabBlock::EntrySize;
    b.SetU32(e + 4, 0);
    b.Fill(e + 8, 128, 0);
  }
}

void CTabDataPP::Load(const BYTE* block) {
  JXConstBlock b(block, JobInfo::TabBlockSize);
  settingA_ = b.U32(TabBlock::SettingA);
  settingB_ = b.U32(TabBlock::SettingB);
  pageWidth_ = b.U16(TabBlock::PageWidth);
  pageHeight_ = b.U16(TabBlock::PageHeight);
  tabsPerBank_ = b.U32(TabBlock::TabsPerBank);
  settingG_ = b.U32(TabBlock::SettingG);
  settingF_ = b.U32(TabBlock::SettingF);
  settingH_ = b.U32(TabBlock::SettingH);
  settingI_ = b.U32(TabBlock::SettingI);
  fontFace_ = b.Text(TabBlock::FontFace, 256);
  settingJ_ = b.U32(TabBlock::SettingJ);
  settingC_ = b.U16(TabBlock::SettingC);
  settingD_ = b.U16(TabBlock::SettingD);
  settingE_ = b.U16(TabBlock::SettingE);
  // The count comes from outside: never more entries than the block holds.
  const DWORD count = std::min<DWORD>(b.U32(TabBlock::EntryCount), TabBlock::MaxEntries);
  for (DWORD i = 0; i < count; ++i) {
    const size_t e = TabBlock::Entries + i * TabBlock::EntrySize;
    // An entry holds the tab number at offset 0, the page at 4 and the label at 8.
    const DWORD page = b.U32(e + 4);
    if (page > pageCount_) continue;
    // The first entry of a page stands.
    if (map_.emplace(page, TabEntry{b.U32(e), b.Text(e + 8, 64), 0}).second) hasTabs_ = true;
  }
}

void CTabDataPP::SetTabPaperSize(DWORD page, SHORT paperSize) {
  auto it = map_.find(page);
  if (it != map_.end()) it->second.paperSize = paperSize;
}

// Returns 1 if the page has a tab and 0 if not, in which case neither buffer is touched. Either
// pointer may be null to leave that record out.
int CTabDataPP::GetTabRecord(DWORD page, BYTE* geometry, BYTE* tabText) const {
  if (page == 0 || page > pageCount_) return 0;
  auto it = map_.find(page);
  if (it == map_.end()) return 0;
  const TabEntry& tab = it->second;
  if (geometry) {
    JXBlock g(geometry, TabGeometry::Size);
    g.SetU32(TabGeometry::SettingA, settingA_);
    g.SetU32(TabGeometry::SettingB, settingB_);
    g.SetU16(TabGeometry::PageWidth, pageWidth_);
    g.SetU16(TabGeometry::PageHeight, pageHeight_);
    g.SetU16(TabGeometry::PaperSize, static_cast<WORD>(tab.paperSize));
    g.SetU16(TabGeometry::SettingD, settingD_);
    g.SetU16(TabGeometry::SettingE, settingE_);
  }
  if (tabText) {
    namespace T = TabTextRecord;
    JXBlock r(tabText, kTabTextRecordSize);
    r.SetU32(T::TabNumber, tab.tabNumber);
    // A label of the full 64 characters keeps its terminator in the two
    // units before setting A.
    r.SetText(T::Label, (T::SettingA - T::Label) / 2, tab.label);
    r.SetU32(T::SettingA, settingA_);
    r.SetU32(T::SettingB, settingB_);
    r.SetU16(T::PageWidth, pageWidth_);
    r.SetU16(T::PageHeight, pageHeight_);
    r.SetU32(T::TabsPerBank, tabsPerBank_);
    r.SetU32(T::SettingG, settingG_);
    r.SetU32(T::Print, 1);
    r.SetU32(T::SettingF, settingF_);
    r.SetU32(T::SettingH, settingH_);
    r.SetU32(T::SettingI, settingI_);
    // The room is the distance between two byte offsets, halved because a text unit takes two
    // bytes.
    r.SetText(T::FontFace, (T::SettingJ - T::FontFace) / 2, fontFace_);
    r.SetU32(T::SettingJ, settingJ_);
    r.SetU16(T::SettingC, settingC_);
    r.SetU16(T::SettingD, settingD_);
    r.SetU16(T::SettingE, settingE_);
  }
  return 1;
}

}  // namespace tovproc
