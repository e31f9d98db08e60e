// The job's tab sheets: which pages get a tab, with which label, and the
// records the tab sheet of a page is printed from.
#pragma once

#include <map>
#include <string>

#include "foundation/escape_records.h"
#include "win32/base.h"

namespace tovproc {

// Tab block fields, by offset in the block (inside the job description):
// the layout the render plug-in writes.
namespace TabBlock = ::TabBlock;

// Tab-geometry record fields (the default strategy prints the sheet from it).
namespace TabGeometry {
inline constexpr size_t SettingA = 0;
inline constexpr size_t SettingB = 4;
inline constexpr size_t PageWidth = 8;    // 16 bits
inline constexpr size_t PageHeight = 10;  // 16 bits
inline constexpr size_t PaperSize = 20;   // 16 bits
inline constexpr size_t SettingD = 22;    // 16 bits
inline constexpr size_t SettingE = 24;    // 16 bits
inline constexpr size_t Size = 26;
}  // namespace TabGeometry

// Clears settings A, B, F, G and every entry's page and label.
void ResetTabBlock(BYTE* block);

class CTabDataPP {
 public:
  struct TabEntry {
    DWORD tabNumber = 0;
    std::u16string label;
    SHORT paperSize = 0;
  };
  CTabDataPP() = default;
  virtual ~CTabDataPP() = default;

  void SetPageCount(DWORD pages) { pageCount_ = pages; }
  // Takes the block's header and its entries for pages within the job.
  void Load(const BYTE* block);
  bool HasTab(DWORD page) const { return map_.count(page) != 0; }
  bool HasTabs() const { return hasTabs_; }
  void SetTabPaperSize(DWORD page, SHORT paperSize);
  // 0 for page 0, a page beyond the job or without a tab; otherwise both
  // records are filled and 1 returned. Either record may be null.
  int GetTabRecord(DWORD page, BYTE* geometry, BYTE* tabText) const;

 private:
  std::map<DWORD, TabEntry> map_;
  DWORD settingA_ = 0, settingB_ = 0;
  WORD pageWidth_ = 0, pageHeight_ = 0;
  DWORD tabsPerBank_ = 0, settingG_ = 0, settingF_ = 0, settingH_ = 0, settingI_ = 0;
  std::u16string fontFace_;
  DWORD settingJ_ = 0;
  WORD settingC_ = 0, settingD_ = 0, settingE_ = 0;
  DWORD pageCount_ = 0;
  bool hasTabs_ = false;
};

}  // namespace tovproc
