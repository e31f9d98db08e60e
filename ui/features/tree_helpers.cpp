// Small engine operations other rules call at fixed moments: the features
// of the tree told to start again, the duplex value recomputed after a
// layout change, one-sided printing forced, the locked target paper checked
// against two-sided printing, and a few readers.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/features/feature.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/settings_fields.h"

namespace {

OPTITEM* Standard(IJXCoreUIHelper* core, uint32_t id) {
  OPTITEM* item = nullptr;
  return GetCoreItemByDMPubID(core, id, -1, &item) == kCoreOk ? item : nullptr;
}

bool Marked(const OPTITEM* item) {
  return item && item->pOptType && item->Sel >= 0 && item->Sel < item->pOptType->Count &&
         (item->pOptType->pOptParam[item->Sel].Flags & OPTPF_OVERLAY_WARNING_ICON);
}

constexpr size_t kPaperNameChars = 64;

}  // namespace

void CJXTreeView::AddTreeFeature(Feature* feature) {
  if (feature) treeFeatures_.push_back(feature);
}

void CJXTreeView::BroadcastReinitialize() {
  for (Feature* feature : treeFeatures_) {
    NOTIFICATION n;
    n.treeView = this;
    n.message = FMSG_REINITIALIZE;
    n.settings = &workingSettings();
    feature->HandleNotification(&n);
  }
}

void CJXTreeView::RecomputeDuplexMode() {
  if (twoSided.duplex == 1) return;
  if (twoSided.booklet) twoSided.flip = twoSided.orientation != 1 ? 1 : 0;
  twoSided.duplex = GetDuplexMode(twoSided.pagesPerSheet, twoSided.orientation, twoSided.flip, twoSided.booklet != 0);
  // The items are reconciled from the settings, so the new value goes there
  // first.
  workingSettings().View().SetU16(treefield::kDuplex, static_cast<WORD>(twoSided.duplex));
  if (IsManualDuplexSupported()) SyncDuplexWithDevmode();
  else SetDuplex(static_cast<int16_t>(twoSided.duplex));
}

void CJXTreeView::ForceOneSided() {
  if (!coreHelper_) return;
  JXBlock s = workingSettings().View();
  JXPrivateDevMode* sheetDevmode = coreHelper_->GetPrivateDevMode();
  s.SetU16(treefield::kDuplex, 1);
  twoSided.duplex = 1;
  twoSided.flip = 0;
  s.SetU32(JXOffset::FlipPagesUp, 0);
  if (sheetDevmode) sheetDevmode->View().SetU32(JXOffset::FlipPagesUp, 0);
  if (IsManualDuplexSupported() && !IsDuplexUnitAvailable(0, nullptr)) {
    twoSided.manualPending = 0;
    s.SetU32(treefield::kManualDuplex, 0);
    if (sheetDevmode) sheetDevmode->View().SetU32(treefield::kManualDuplex, 0);
  }
  if (DEVMODEW* devmode = coreHelper_->GetDevMode()) devmode->dmDuplex = DMDUP_SIMPLEX;
  coreHelper_->SetOptionByIndex(u"Duplex", 0, -1, 1);
}

void CJXTreeView::ForceSimplexPrinting() { ForceOneSided(); }

bool CJXTreeView::CheckTargetSizeConflicts() {
  if (!coreHelper_ || !coreHelper_->GetPropertySheetParam()) return true;
  JXBlock s = workingSettings().View();
  if (!IsTargetSizeLocked() || !s.U32(JXOffset::FitToOtherSize)) return true;
  bool result = true;
  const char16_t* printer = coreHelper_->GetPrinterName();
  DWORD count = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  const bool read = BGetPaperSizeIndices(printer, u"LPT1:", coreHelper_->GetDevMode(), &count, &numbers) &&
                    BGetPaperNames(printer, u"LPT1:", coreHelper_->GetDevMode(), &nameCount, &names) && numbers &&
                    names;
  OPTITEM* paper = Standard(coreHelper_, kFeatureIdFormName);
  LONG remembered = -1;
  if (read && paper && paper->pOptType) {
    const DWORD target = s.U32(JXOffset::TargetPaper);
    for (DWORD i = 0; i < count && i < nameCount; ++i) {
      if (numbers[i] != target) continue;
      const char16_t* field = names + i * kPaperNameChars;
      size_t length = 0;
      while (length < kPaperNameChars && field[length]) ++length;
      const std::u16string name(field, length);
      for (int k = 0; k < paper->pOptType->Count; ++k) {
        const LPWSTR text = paper->pOptType->pOptParam[k].pData;
        if (reinterpret_cast<uintptr_t>(text) < 0x10000 || !platform::EqualsNoCase(name.c_str(), text)) continue;
        remembered = paper->Sel;
        const LONG previous = paper->Sel;
        paper->Sel = k;
        paper->Flags |= OPTIF_CHANGED;
        coreHelper_->ApplyOptItemSelection(paper, previous, 1);
        break;
      }
      break;
    }
  }
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
  const char16_t* manualKeyword =
      PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
  OPTITEM* duplex = Standard(coreHelper_, kFeatureIdDuplex);
  OPTITEM* manual = nullptr;
  if (coreHelper_->GetFeatureItem(manualKeyword, &manual, -1, 0) != kCoreOk) manual = nullptr;
  if (duplex && manual && (Marked(duplex) || Marked(manual) || Marked(paper))) result = false;
  if (remembered >= 0) {
    // The remembered option keeps the mark it carried.
    OPTPARAM& option = paper->pOptType->pOptParam[remembered];
    const bool mark = option.Flags & OPTPF_OVERLAY_WARNING_ICON;
    const LONG previous = paper->Sel;
    paper->Sel = remembered;
    paper->Flags |= OPTIF_CHANGED;
    coreHelper_->ApplyOptItemSelection(paper, previous, 1);
    if (mark) option.Flags |= OPTPF_OVERLAY_WARNING_ICON;
  }
  return result;
}

bool CJXTreeView::IsDeviceDefaultDuplex() {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  HANDLE printer = Printer();
  if (!printer || !ReadBidiCacheValue(printer, u"PC_DEFAULT_DUPLEX_STANDARD", &data, &size, &type) || !data)
    return false;
  DWORD value = 0;
  if (size >= sizeof value) std::memcpy(&value, data, sizeof value);
  else if (size >= 1) value = data[0];
  delete[] data;
  return size >= 1 && value == 2;
}

bool CJXTreeView::IsPageOrderFirstOption() {
  OPTITEM* item = coreHelper_ ? Standard(coreHelper_, kFeatureIdPageOrder) : nullptr;
  return item && item->Sel == 0;
}

bool CJXTreeView::ParseOrientationName(const char16_t* text, int32_t* value) {
  static const struct {
    uint32_t id;
    int32_t value;
  } kNames[] = {{764, 0}, {765, 1}, {7445, 0}, {7446, 1}};
  if (!text) return false;
  if (!resourceModule() && coreHelper_ && coreHelper_->GetPrinterName()) LoadResourceModule(coreHelper_->GetPrinterName());
  for (const auto& row : kNames) {
    char16_t name[kResourceStringChars] = {};
    if (!LoadResourceString(row.id, name)) continue;
    if (!platform::EqualsNoCase(name, text)) continue;
    if (value) *value = row.value;
    return true;
  }
  return false;
}

namespace {

// Hides each option of the item's feature whose keyword none of the allowed
// values names; an empty list hides them all. The walk ends at the first
// option without a keyword.
void HideUnlisted(IJXCoreUIHelper* core, const char16_t* itemFeature, const std::vector<std::u16string>& options,
                  const std::vector<std::u16string>& allowed) {
  int32_t count = 0;
  core->GetOptionCount(itemFeature, &count, -1, 1);
  for (int32_t i = 0; i < count && static_cast<size_t>(i) < options.size(); ++i) {
    if (options[i].empty()) break;
    bool listed = false;
    for (const std::u16string& v : allowed) listed = listed || platform::EqualsNoCase(v.c_str(), options[i].c_str());
    if (!listed) core->HideOption(itemFeature, i, -1, 1);
  }
}

}  // namespace

void CJXTreeView::HideOptionsNotInList(const char16_t* itemFeature, const char16_t* listFeature) {
  if (!coreHelper_ || !itemFeature || !listFeature) return;
  std::vector<std::u16string> allowed, options;
  OptionKeywords(listFeature, &allowed);
  OptionKeywords(itemFeature, &options);
  HideUnlisted(coreHelper_, itemFeature, options, allowed);
}

// The theme item offers only the themes the model's entry lists.
void CJXTreeView::RebuildColorThemeOptions(const char16_t* feature, const FeatureInfo* entry) {
  if (!coreHelper_ || !feature || !entry) return;
  std::vector<std::u16string> allowed, options;
  for (int32_t i = 0; i < entry->count && entry->optionKeywords; ++i)
    if (entry->optionKeywords[i]) allowed.emplace_back(entry->optionKeywords[i]);
  OptionKeywords(entry->featureName ? entry->featureName : feature, &options);
  HideUnlisted(coreHelper_, feature, options, allowed);
}
