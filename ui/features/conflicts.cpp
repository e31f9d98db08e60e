// Settling the conflicts a tab's changes leave behind. The platform marks
// every option a constraint of the description file forbids; when the user
// leaves a tab, each forbidden pair is resolved by falling back to a safe
// choice for one side of it, always in the same order, and the working
// settings follow the items. Poster printing and watermarks exclude each
// other and are settled here too.
#include <string>

#include "foundation/core_ui_helper.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/sheet_user_data.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "win32/user.h"

namespace {

// The different-paper pages of the Paper/Quality tab.
constexpr size_t kDocumentBin = JXOffset::PaperSource;  // 4200
constexpr size_t kDocumentMedia = JXOffset::MediaType;  // 4204
constexpr size_t kBinNameChars = 24;

bool Constrained(const OPTITEM* item) {
  return item && item->pOptType && item->Sel >= 0 && item->Sel < item->pOptType->Count &&
         (item->pOptType->pOptParam[item->Sel].Flags & OPTPF_OVERLAY_WARNING_ICON);
}

bool OptionMarked(const OPTITEM* item, int index) {
  return item->pOptType->pOptParam[index].Flags & OPTPF_OVERLAY_WARNING_ICON;
}

// Hands the item's selection to the platform again so that it recomputes
// the marks.
void Reapply(IJXCoreUIHelper* core, OPTITEM* item) {
  if (item) core->ApplyOptItemSelection(item, item->Sel, 1);
}

OPTITEM* Standard(IJXCoreUIHelper* core, uint32_t id) {
  OPTITEM* item = nullptr;
  return GetCoreItemByDMPubID(core, id, -1, &item) == kCoreOk ? item : nullptr;
}

OPTITEM* ByKeyword(IJXCoreUIHelper* core, const char16_t* keyword) {
  OPTITEM* item = nullptr;
  return core->GetFeatureItem(keyword, &item, -1, 0) == kCoreOk ? item : nullptr;
}

}  // namespace

int FindIntInArray(DWORD value, const PrinterQueueInfo* queue, int32_t* index) {
  if (!queue || !queue->mediaTypeNumbers) return 0;
  for (DWORD i = 0; i < queue->mediaTypeCount; ++i)
    if (queue->mediaTypeNumbers[i] == value) {
      if (index) *index = static_cast<int32_t>(i);
      return 1;
    }
  return 0;
}

int32_t CJXTreeView::FindSourceOptionForBin(DWORD bin, const PrinterQueueInfo* queue, int32_t* index) {
  if (index) *index = 0;
  OPTITEM* source = coreHelper_ ? Standard(coreHelper_, kFeatureIdDefaultSource) : nullptr;
  if (!queue || !queue->binNumbers || !queue->binNames || !source || !source->pOptType || !index) return 1;
  for (DWORD i = 0; i < queue->binCount; ++i) {
    if (queue->binNumbers[i] != bin) continue;
    const char16_t* field = queue->binNames + i * kBinNameChars;
    const std::u16string name(field, std::char_traits<char16_t>::length(field) < kBinNameChars
                                         ? std::char_traits<char16_t>::length(field)
                                         : kBinNameChars);
    for (int k = 0; k < source->pOptType->Count; ++k) {
      const LPWSTR text = source->pOptType->pOptParam[k].pData;
      // Options without a text end the list the user can see.
      if (reinterpret_cast<uintptr_t>(text) < 0x10000 || !*text) break;
      if (name == text) {
        *index = k;
        break;
      }
    }
    break;
  }
  return 1;
}

void CJXTreeView::SelectStandardItemOption(uint32_t id, int32_t index) {
  OPTITEM* item = coreHelper_ ? Standard(coreHelper_, id) : nullptr;
  if (!item || !item->pOptType || index < 0 || index >= item->pOptType->Count) return;
  OPTPARAM& option = item->pOptType->pOptParam[index];
  const bool marked = option.Flags & OPTPF_OVERLAY_WARNING_ICON;
  const LONG previous = item->Sel;
  item->Sel = index;
  item->Flags |= OPTIF_CHANGED;
  option.Flags &= ~OPTPF_OVERLAY_WARNING_ICON;
  coreHelper_->ApplyOptItemSelection(item, previous, 1);
  if (marked) option.Flags |= OPTPF_OVERLAY_WARNING_ICON;
  else option.Flags &= ~OPTPF_OVERLAY_WARNING_ICON;
}

void CJXTreeView::ResolveSettingConflicts() {
  if (!coreHelper_) return;
  IJXCoreUIHelper* core = coreHelper_;
  JXBlock s = workingSettings().View();
  OEMCUIPPARAM* param = core->GetPropertySheetParam();
  if (!param) param = commonUIParam_;
  auto* user = param ? static_cast<SheetUserData*>(param->pOEMUserData) : nullptr;
  PrinterQueueInfo* queue = user ? user->queueInfo : nullptr;
  const char16_t* manualKeyword =
      PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";

  // One-sided from here on: the companions of two-sided printing go with it.
  auto oneSidedSettings = [&](bool keepScaleForLargePaper) {
    s.SetU16(treefield::kDuplex, 1);
    s.SetU32(JXOffset::FlipPagesUp, 0);
    if (s.U32(JXOffset::Booklet)) {
      s.SetU32(JXOffset::Booklet, 0);
      if (!keepScaleForLargePaper) s.SetU32(JXOffset::FitToOtherSize, 0);
    }
  };
  auto duplexFallback = [&](bool keepScaleForLargePaper) {
    SelectDuplexItemIndex(core, 0);
    oneSidedSettings(keepScaleForLargePaper);
  };
  auto manualFallback = [&]() {
    s.SetU32(treefield::kManualDuplex, 0);
    SelectCoreFeatureOptionIndex(core, manualKeyword, 0, 1);
    oneSidedSettings(false);
  };
  // The print-quality group survives a media change, and the rules that
  // hang on the media and on the group run again.
  auto mediaMacros = [&]() {
    OPTITEM* media = Standard(core, kFeatureIdMediaType);
    OPTITEM* group = ByKeyword(core, u"PrintQualityGroup");
    const LONG remembered = group ? group->Sel : -1;
    auto* parser = user ? user->xmlParser : nullptr;
    if (parser && media) parser->RunFeatureMacros(u"MediaType", core);
    if (!group || remembered < 0) return;
    SelectCoreFeatureOptionIndex(core, u"PrintQualityGroup", remembered, 1);
    std::u16string option;
    if (!ReadOption(u"PrintQualityGroup", &option)) return;
    if (GetPrintContractLevel(Printer()) == 2)
      ApplyPrintQualityGroupResolution(Printer(), option.c_str(), nullptr, core);
    else if (parser)
      parser->RunFeatureMacros(u"PrintQualityGroup", core);
  };
  // The first media option without a mark. When every option is marked the
  // current one stays: no search runs past the options or the number list.
  auto firstFreeMedia = [&](OPTITEM* media) -> bool {
    int found = -1;
    for (int i = 0; i < media->pOptType->Count && found < 0; ++i)
      if (!OptionMarked(media, i)) found = i;
    if (found < 0) return true;
    SelectStandardItemOption(kFeatureIdMediaType, found);
    if (!queue || !queue->mediaTypeNumbers || !queue->mediaTypeCount) return false;
    if (static_cast<DWORD>(found) < queue->mediaTypeCount) s.SetU32(kDocumentMedia, queue->mediaTypeNumbers[found]);
    mediaMacros();
    return true;
  };
  auto firstBin = [&]() -> bool {
    if (!queue || !queue->binNumbers || !queue->binCount) return false;
    s.SetU32(kDocumentBin, queue->binNumbers[0]);
    SelectCoreItemByDMPubID(core, kFeatureIdDefaultSource, -1, 0);
    return true;
  };

  OPTITEM* duplex = Standard(core, kFeatureIdDuplex);
  OPTITEM* paper = Standard(core, kFeatureIdFormName);
  OPTITEM* source = Standard(core, kFeatureIdDefaultSource);
  OPTITEM* media = Standard(core, kFeatureIdMediaType);
  OPTITEM* manual = ByKeyword(core, manualKeyword);

  // 1. Two-sided printing on a paper that forbids it.
  if (Constrained(duplex) && Constrained(paper)) {
    Reapply(core, paper);
    duplexFallback(!user || IsLargePaperSelected(queue));
  }
  // 2. A source that does not hold the paper.
  paper = Standard(core, kFeatureIdFormName);
  source = Standard(core, kFeatureIdDefaultSource);
  if (Constrained(paper) && Constrained(source)) {
    Reapply(core, paper);
    if (!firstBin()) return;
  }
  // 3. Manual two-sided printing on a paper that forbids it.
  paper = Standard(core, kFeatureIdFormName);
  manual = ByKeyword(core, manualKeyword);
  if (Constrained(manual) && Constrained(paper)) {
    Reapply(core, paper);
    manualFallback();
  }
  // 4. The straight paper path.
  if (OPTITEM* straight = ByKeyword(core, u"JXStraightPaperPath"); Constrained(straight)) {
    Reapply(core, straight);
    s.SetU32(JXOffset::StraightPaperPath, 0);
    SelectCoreFeatureOptionIndex(core, u"JXStraightPaperPath", 0, 1);
  }
  // 5 and 6, also run for each different-paper page below.
  auto manualAlone = [&]() {
    OPTITEM* m = ByKeyword(core, manualKeyword);
    if (!Constrained(m)) return;
    Reapply(core, m);
    manualFallback();
  };
  auto duplexAlone = [&]() {
    OPTITEM* d = Standard(core, kFeatureIdDuplex);
    if (!Constrained(d)) return;
    Reapply(core, d);
    duplexFallback(false);
  };
  manualAlone();
  duplexAlone();
  // 7. A source the rest forbids.
  if (Constrained(Standard(core, kFeatureIdDefaultSource))) {
    Reapply(core, Standard(core, kFeatureIdDefaultSource));
    if (!firstBin()) return;
  }
  // 8 and 9. Media type against the paper, then on its own.
  paper = Standard(core, kFeatureIdFormName);
  media = Standard(core, kFeatureIdMediaType);
  if (Constrained(media) && Constrained(paper)) {
    Reapply(core, paper);
    if (!firstFreeMedia(media)) return;
  }
  media = Standard(core, kFeatureIdMediaType);
  if (Constrained(media)) {
    Reapply(core, media);
    if (!firstFreeMedia(media)) return;
  }
  // 10. Two-sided printing on a media that forbids it: the media gives way.
  duplex = Standard(core, kFeatureIdDuplex);
  media = Standard(core, kFeatureIdMediaType);
  if (Constrained(duplex) && Constrained(media)) {
    Reapply(core, media);
    if (!queue || !queue->mediaTypeNumbers || !queue->mediaTypeCount) return;
    s.SetU32(kDocumentMedia, queue->mediaTypeNumbers[0]);
    SelectCoreItemByDMPubID(core, kFeatureIdMediaType, -1, 0);
    mediaMacros();
  }
  // 11. The different-paper pages: their source and media probed against
  // the two-sided choice, then the normal pages' choice back.
  media = Standard(core, kFeatureIdMediaType);
  source = Standard(core, kFeatureIdDefaultSource);
  if (s.U32(JXOffset::DifferentFirstPage) && media && source) {
    const LONG rememberedMedia = media->Sel;
    const LONG rememberedSource = source->Sel;
    auto probe = [&](size_t binField, size_t mediaField) {
      int32_t index = 0;
      FindSourceOptionForBin(s.U32(binField), queue, &index);
      SelectStandardItemOption(kFeatureIdDefaultSource, index);
      int32_t mediaIndex = 0;
      if (FindIntInArray(s.U32(mediaField), queue, &mediaIndex))
        SelectStandardItemOption(kFeatureIdMediaType, mediaIndex);
      manualAlone();
      duplexAlone();
    };
    probe(JXOffset::FirstPageSource, JXOffset::FirstPageMediaType);
    if (s.U32(JXOffset::BackCoverEnabled)) probe(JXOffset::BackCoverSource, JXOffset::BackCoverMediaType);
    SelectStandardItemOption(kFeatureIdMediaType, rememberedMedia);
    SelectStandardItemOption(kFeatureIdDefaultSource, rememberedSource);
  }
  // 12. A locked target paper that cannot be printed on both sides.
  if (s.U32(JXOffset::FitToOtherSize) && !CheckTargetSizeConflicts()) {
    SetDuplex(1);
    oneSidedSettings(false);
  }
  // 13. Pages per sheet after the paper the job really uses.
  if (user) UpdatePagesPerSheetForJobIntent(queue);
  // 14.
  if (s.I16(treefield::kDuplex) == 1) duplexTabState = 0;
}

void CJXTreeView::RecheckColorSpaceConstraints() {
  if (!coreHelper_) return;
  OPTITEM* space = ByKeyword(coreHelper_, u"JXInputColorSpace");
  OPTITEM* media = ByKeyword(coreHelper_, u"MediaType");
  OPTITEM* quality = ByKeyword(coreHelper_, u"PrintQuality");
  if (!space || !media || !quality || !Constrained(space)) return;
  if (Constrained(media)) Reapply(coreHelper_, media);
  else if (Constrained(quality)) Reapply(coreHelper_, quality);
}

void CJXTreeView::ResolvePosterWatermarkConflict(bool posterWins, const char16_t* noWatermarkText,
                                                 HWND posterControl) {
  JXBlock s = workingSettings().View();
  if (posterWins) {
    s.SetU32(JXOffset::WatermarkOn, 0);
    s.SetU32(JXOffset::WatermarkFirstPageOnly, 0);
    if (noWatermarkText) {
      s.SetText(treefield::kWatermarkName, 256, noWatermarkText);
      s.SetText(treefield::kWatermarkText, 256, noWatermarkText);
    }
    return;
  }
  if (coreHelper_) SelectCoreFeatureOptionIndex(coreHelper_, u"JXPosterPrinting", 0, 1);
  s.SetU32(treefield::kPagesPerSheet, 1);
  if (posterControl) EnableWindow(posterControl, FALSE);
}
