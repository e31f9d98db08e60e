// The resizing block of the Effects page: actual size or scaling options,
// the scaling types, "Print document on" and its paper-id mapping, the
// percentage, the alignment, the scale-to-fit ratio and the rules that tie
// scaling to posters, pages per sheet and special papers.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/effects_tab.h"
#include "win32/compstui.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace effects_ids;
namespace F = effects_fields;

namespace {

constexpr int kPaperNameChars = 64;

u16string ComboText(HWND combo, LRESULT index) {
  if (!combo || index < 0) return {};
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length <= 0) return {};
  u16string text(size_t(length), u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  return text;
}

// A string option (not a resource id) that is not both hidden and marked.
const char16_t* OptionText(const _OPTPARAM& option) {
  const auto* text = reinterpret_cast<const char16_t*>(option.pData);
  return reinterpret_cast<uintptr_t>(text) >= 0x10000 ? text : nullptr;
}

_OPTITEM* FormItem(IJXCoreUIHelper* core) {
  _OPTITEM* item = nullptr;
  return GetCoreItemByDMPubID(core, 9, -1, &item) == kCoreOk && item && item->pOptType ? item : nullptr;
}

}  // namespace

// ---- paper names and the paper-id mapping ----

BOOL CJXEffectsTab::LoadPaperNames(PageContext* context) {
  FreePaperNames();
  IJXCoreUIHelper* core = Core(context);
  const char16_t* printer = core ? core->GetPrinterName() : nullptr;
  const char16_t* port = context->queueInfo ? context->queueInfo->portName : nullptr;
  const DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  const int count = DeviceCapabilitiesW(printer, port, DC_PAPERNAMES, nullptr, pub);
  if (count <= 0) return FALSE;
  std::vector<char16_t> buffer(size_t(count + 1) * kPaperNameChars, 0);
  if (DeviceCapabilitiesW(printer, port, DC_PAPERNAMES, buffer.data(), pub) == -1) return FALSE;
  for (int i = 0; i < count; ++i) {
    const char16_t* name = buffer.data() + size_t(i) * kPaperNameChars;
    size_t n = 0;
    while (n < kPaperNameChars && name[n]) ++n;
    paperNames_.emplace_back(name, n);
  }
  return TRUE;
}

void CJXEffectsTab::FreePaperNames() { paperNames_.clear(); }

int32_t CJXEffectsTab::PaperSizeFromComboItem(int count, int index, const WORD* paperIds, PageContext* context) {
  const u16string text = ComboText(control(kPrintOn), index);
  if (text.empty()) return -1;
  if (!paperNames_.empty() && paperIds)
    for (int i = 0; i < count && size_t(i) < paperNames_.size(); ++i)
      if (paperNames_[size_t(i)] == text) return paperIds[i];
  IJXCoreUIHelper* core = Core(context);
  _OPTITEM* form = FormItem(core);
  if (!form || form->pOptType->Count <= 1) return -1;
  const LONG previous = form->Sel;
  int32_t result = -1;
  for (int j = 1; j < form->pOptType->Count; ++j) {
    const _OPTPARAM& o = form->pOptType->pOptParam[j];
    const char16_t* name = OptionText(o);
    if (!name || ((o.Flags & OPTPF_HIDE) && (o.Flags & OPTPF_OVERLAY_WARNING_ICON)) || text != name) continue;
    if (SelectCoreItemByDMPubID(core, 9, -1, j) == kCoreOk && form->Sel == j) result = DocumentPaper();
    SelectCoreItemByDMPubID(core, 9, -1, previous);
    break;
  }
  return result;
}

int32_t CJXEffectsTab::ComboIndexFromPaperSize(int count, const WORD* paperIds, int32_t paperId, PageContext* context) {
  HWND combo = control(kPrintOn);
  if (!combo) return -1;
  if (paperIds && !paperNames_.empty()) {
    for (int i = 0; i < count; ++i) {
      if (paperIds[i] != paperId || size_t(i) >= paperNames_.size()) continue;
      const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                      reinterpret_cast<LPARAM>(paperNames_[size_t(i)].c_str()));
      if (at != CB_ERR) return int32_t(at);
      break;
    }
  }
  // The document's own paper is the form item's selection.
  if (paperId == DocumentPaper()) {
    if (_OPTITEM* form = FormItem(Core(context)); form && form->Sel >= 0 && form->Sel < form->pOptType->Count)
      if (const char16_t* name = OptionText(form->pOptType->pOptParam[form->Sel])) {
        const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
        if (at != CB_ERR) return int32_t(at);
      }
  }
  return -1;
}

int32_t CJXEffectsTab::ComboPaper(PageContext* context) {
  const LRESULT at = SendMessageW(control(kPrintOn), CB_GETCURSEL, 0, 0);
  const PrinterQueueInfo* q = context->queueInfo;
  return PaperSizeFromComboItem(q ? int(q->paperCount) : 0, int(at), q ? q->paperNumbers : nullptr, context);
}

void CJXEffectsTab::SelectComboPaper(PageContext* context, int32_t paperId, bool letterFallback) {
  HWND combo = control(kPrintOn);
  if (!combo) return;
  const PrinterQueueInfo* q = context->queueInfo;
  const int count = q ? int(q->paperCount) : 0;
  const WORD* ids = q ? q->paperNumbers : nullptr;
  int32_t at = ComboIndexFromPaperSize(count, ids, paperId, context);
  if (at < 0 && letterFallback) at = ComboIndexFromPaperSize(count, ids, DocumentPaper(), context);
  if (at < 0 && letterFallback) {
    const LRESULT letter = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Letter"));
    at = letter == CB_ERR ? -1 : int32_t(letter);
  }
  if (at < 0) at = 0;
  SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
  selectedTarget_ = at;
}

void CJXEffectsTab::SelectFormByText(PageContext* context, const u16string& text) {
  IJXCoreUIHelper* core = Core(context);
  _OPTITEM* form = FormItem(core);
  if (!form) return;
  JXBlock w = Working(context);
  const LONG previous = form->Sel;
  for (int j = 0; j < form->pOptType->Count; ++j) {
    const char16_t* name = OptionText(form->pOptType->pOptParam[j]);
    if (!name || text != name) continue;
    SelectCoreItemByDMPubID(core, 9, -1, j);
    _OPTITEM* duplex = nullptr;
    bool warned = false;
    if (GetCoreItemByDMPubID(core, 7, -1, &duplex) == kCoreOk && duplex && duplex->pOptType)
      for (int k : {1, 2})
        if (k < duplex->pOptType->Count && (duplex->pOptType->pOptParam[k].Flags & OPTPF_OVERLAY_WARNING_ICON))
          warned = true;
    if (w.U16(F::kDuplex) != 1 && warned) {
      w.SetU32(F::kDuplexRefused, 1);
      w.SetU32(F::kManualDuplexForced, 1);
    } else {
      w.SetU32(F::kDuplexRefused, 0);
    }
    SelectCoreItemByDMPubID(core, 9, -1, previous);
    return;
  }
}

// ---- the "Print document on" list ----

void CJXEffectsTab::FillTargetPaperFromFeature(PageContext* context) {
  HWND combo = control(kPrintOn);
  if (!combo || !pageParam() || !pageParam()->pPublicDM) return;
  CJXTreeView* tree = context->treeView;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (tree->SyncControlWithFeature(9, nullptr, combo, nullptr, nullptr, 1, 0, 0, nullptr) != 0) return;
  _OPTITEM* form = FormItem(Core(context));
  if (!form) return;
  // Only papers a user can choose: no banner or borderless forms, nothing
  // hidden or forbidden.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  std::vector<u16string> keywords;
  {
    char16_t** list = nullptr;
    int32_t count = 0;
    IJXCoreUIHelper* core = Core(context);
    if (core && core->EnumOptions(PostScript(context) ? u"PageSize" : u"PaperSize", &list, &count, -1, 0) == kCoreOk &&
        list)
      for (int32_t i = 0; i < count; ++i) keywords.emplace_back(list[i] ? list[i] : u"");
    FreePointerArray(reinterpret_cast<void**>(list), count);
  }
  int32_t maxWidth = 0, maxHeight = 0;
  tree->GetCustomPaperRange(&maxWidth, &maxHeight);
  const bool fromLarge = tree->IsScaleFromLargePaperInstalled() != 0;
  for (int j = 0; j < form->pOptType->Count; ++j) {
    const _OPTPARAM& o = form->pOptType->pOptParam[j];
    const char16_t* name = OptionText(o);
    if (!name || (o.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON))) continue;
    if (size_t(j) < keywords.size()) {
      const u16string upper = platform::ToUpper(keywords[size_t(j)]);
      if (upper.rfind(u"JX_BANNER", 0) == 0 || upper.rfind(u"JX_BORDERLESS", 0) == 0) continue;
    }
    const PrinterQueueInfo* q = context->queueInfo;
    if (fromLarge && q && q->paperSizes && DWORD(j) < q->paperCount &&
        (q->paperSizes[j].x > maxWidth / 100 || q->paperSizes[j].y > maxHeight / 100))
      continue;
    if (SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name)) == CB_ERR)
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
}

// ---- the ratio ----

int CJXEffectsTab::GetScaleToFitPercent(PageContext* context) {
  if (!context || !context->queueInfo || !context->treeView || !Core(context)) return 100;
  int32_t tw = 0, th = 0, sw = 0, sh = 0;
  if (!GetPaperSizeDimensions(int16_t(ComboPaper(context)), &tw, &th, context->queueInfo, Core(context)) ||
      !GetPaperSizeDimensions(DocumentPaper(), &sw, &sh, context->queueInfo, Core(context)) || !sw || !sh)
    return 100;
  return ScaleToFitPercent(sw, sh, tw, th);
}

void CJXEffectsTab::UpdateScaleFactor(PageContext* context) {
  JXBlock w = Working(context);
  const uint32_t percentage = w.U32(F::kPercentage);
  if (percentage != 100) {
    w.SetF32(F::kScaleFactor, float(percentage) / 100.0f);
  } else if (w.U32(F::kFit) == 1 && w.U32(F::kScaleToFit) == 0) {
    w.SetF32(F::kScaleFactor, 1.0f);
  } else if (context->queueInfo && context->queueInfo->paperSizes) {
    int32_t tw = 0, th = 0, sw = 0, sh = 0;
    float ratio = 1.0f;
    if (Core(context) &&
        GetPaperSizeDimensions(int16_t(ComboPaper(context)), &tw, &th, context->queueInfo, Core(context)) &&
        GetPaperSizeDimensions(DocumentPaper(), &sw, &sh, context->queueInfo, Core(context)) && sw && sh)
      ScaleToFitPercent(sw, sh, tw, th, &ratio);
    w.SetF32(F::kScaleFactor, ratio);
  }
}

// ---- the controls ----

int CJXEffectsTab::GetScalingType() {
  const LRESULT at = SendMessageW(control(kScalingType), CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? 1 : int(SendMessageW(control(kScalingType), CB_GETITEMDATA, WPARAM(at), 0));
}

int CJXEffectsTab::GetAlignment() {
  const LRESULT at = SendMessageW(control(kAlignment), CB_GETCURSEL, 0, 0);
  return at == CB_ERR ? 0 : int(SendMessageW(control(kAlignment), CB_GETITEMDATA, WPARAM(at), 0));
}

void CJXEffectsTab::UpdateScalingTypeControls(int type) {
  for (int id : {kPercent, kPercentLabel, kPercentSpin, kPercentRange}) EnableWindow(control(id), FALSE);
  for (int id : {kAlignment, kAlignmentLabel}) EnableWindow(control(id), type == 1 ? FALSE : TRUE);
  if (type == 2)
    for (int id : {kPercent, kPercentRange, kPercentLabel, kPercentSpin}) EnableWindow(control(id), TRUE);
}

void CJXEffectsTab::DisableScalingControls() {
  for (int id : {kScalingTypeLabel, kScalingType, kPrintOnLabel, kPrintOn, kPercentLabel, kPercent, kPercentSpin,
                 kAlignmentLabel, kAlignment, kPercentRange})
    EnableWindow(control(id), FALSE);
}

void CJXEffectsTab::UpdateTargetPaperForPostScript(int type, PageContext* context) {
  if (type == 2) {
    Working(context).SetI32(F::kTargetPaper, DocumentPaper());
    SelectComboPaper(context, DocumentPaper(), false);
  }
  EnableWindow(control(kPrintOnLabel), type == 2 ? FALSE : TRUE);
  EnableWindow(control(kPrintOn), type == 2 ? FALSE : TRUE);
}

void CJXEffectsTab::ResetPSDocumentScaling(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  if (SelectCoreFeatureOptionIndex(core, u"JXPSDocumentOptions", 0, 1) == kCoreOk)
    SelectCoreFeatureOptionIndex(core, u"JXPSAutoScaling", 0, 1);
}

// ---- the Finishing page's poster state ----

bool CJXEffectsTab::PosterFlag(PageContext* context) const {
  return context->ui && context->ui->finishingPage() && context->ui->finishingPage()->posterPrinting == 1;
}

void CJXEffectsTab::ClearPoster(PageContext* context, bool disableControl) {
  CJXFinishingTab* finishing = context->ui ? context->ui->finishingPage() : nullptr;
  if (!finishing) return;
  finishing->posterPrinting = 0;
  if (disableControl) finishing->EnablePosterControls(false);
}

// ---- the user's choices ----

void CJXEffectsTab::OnActualSize(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  if (tree->IsLargePaperSelected(context->queueInfo)) {
    if (w.U32(F::kPdlType) != 4) {
      char16_t* keyword = nullptr;
      SelectCoreOptionByName(core, PostScript(context) ? u"PageSize" : u"PaperSize", u"LETTER", &keyword);
      delete[] keyword;
    }
    tree->UpdateBorderlessItems();
  }
  SelectComboPaper(context, DocumentPaper(), false);
  SelectFormByText(context, ComboText(control(kPrintOn), SendMessageW(control(kPrintOn), CB_GETCURSEL, 0, 0)));
  w.SetI32(F::kTargetPaper, ComboPaper(context));
  w.SetU32(F::kFit, 0);
  w.SetU32(F::kDuplexRefused, 0);
  ResetPSDocumentScaling(context);
  DisableScalingControls();
  SetWindowTextW(control(kPercent), u"100");
  w.SetU32(F::kPercentage, 100);
  SendMessageW(control(kScalingType), CB_SETCURSEL, 1, 0);
  w.SetU32(F::kScaleToFit, 1);
  SendMessageW(control(kAlignment), CB_SETCURSEL, 0, 0);
  w.SetU32(F::kAlignment, 0);
  UpdateImageShiftAvailability(false, context);
}

void CJXEffectsTab::OnScalingOptions(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  w.SetU32(F::kPosterBorders, 0);
  if (PosterFlag(context) || (w.U32(F::kPagesPerSheet) != 1 && w.U32(F::kForcedFit) == 0)) {
    w.SetU32(F::kPagesPerSheet, 1);
    w.SetU32(F::kNUpPageOrder, 0);
    if (tree->IsPosterPrintingAvailable() && SelectCoreFeatureOptionIndex(core, u"JXPosterPrinting", 0, 1) == kCoreOk)
      ClearPoster(context, true);
  }
  w.SetI32(F::kTargetPaper, ComboPaper(context));
  if (tree->IsBannerPaperSelected() || tree->IsBorderlessPaperSelected()) {
    tree->UpdateBorderlessItems();
    SelectComboPaper(context, DocumentPaper(), false);
    ResetPSDocumentScaling(context);
  }
  EnableWindow(control(kPrintOn), TRUE);
  EnableWindow(control(kPrintOnLabel), TRUE);
  const bool forced = w.U32(F::kForcedFit) != 0;
  if (forced) {
    SendMessageW(control(kScalingType), CB_SETCURSEL, 1, 0);
    w.SetU32(F::kScaleToFit, 1);
  }
  EnableWindow(control(kScalingType), forced ? FALSE : TRUE);
  EnableWindow(control(kScalingTypeLabel), forced ? FALSE : TRUE);
  w.SetU32(F::kFit, 1);
  const int t = GetScalingType();
  if (PostScript(context) && t == 2) UpdateTargetPaperForPostScript(2, context);
  UpdateScalingTypeControls(t);
  UpdateImageShiftAvailability(w.U32(F::kPercentage) != 100 && t == 2, context);
  ClearCenterOnPage(context);
}

void CJXEffectsTab::OnScalingTypeChanged(PageContext* context) {
  JXBlock w = Working(context);
  const int t = GetScalingType();
  UpdateScalingTypeControls(t);
  if (PostScript(context)) UpdateTargetPaperForPostScript(t, context);
  if (t == 0) {
    SetWindowTextW(control(kPercent), u"100");
    w.SetU32(F::kPercentage, 100);
    w.SetU32(F::kScaleToFit, 0);
    UpdateImageShiftAvailability(false, context);
  } else if (t == 1) {
    SetWindowTextW(control(kPercent), platform::FromUtf8(std::to_string(GetScaleToFitPercent(context))).c_str());
    SendMessageW(control(kAlignment), CB_SETCURSEL, 0, 0);
    w.SetU32(F::kAlignment, 0);
    w.SetU32(F::kScaleToFit, 1);
    w.SetU32(F::kPercentage, 100);
    UpdateImageShiftAvailability(false, context);
  } else {
    char16_t text[16] = {};
    GetWindowTextW(control(kPercent), text, 16);
    const int v = std::atoi(platform::ToUtf8(text).c_str());
    if (v < percentMin_ || v > percentMax_) {
      SetWindowTextW(control(kPercent), u"100");
      w.SetU32(F::kPercentage, 100);
    } else {
      w.SetU32(F::kPercentage, uint32_t(v));
      if (v != 100) {
        w.SetF32(F::kShiftX, 0.0f);
        w.SetF32(F::kShiftY, 0.0f);
        SetWindowTextW(control(kHorizontal), u"0");
        SetWindowTextW(control(kVertical), u"0");
      }
    }
    w.SetU32(F::kScaleToFit, 0);
    UpdateImageShiftAvailability(w.U32(F::kPercentage) != 100, context);
  }
}

void CJXEffectsTab::OnPercentTyped(PageContext* context) {
  JXBlock w = Working(context);
  HWND edit = control(kPercent);
  char16_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  u16string typed = text;
  bool number = !typed.empty();
  for (char16_t c : typed) number = number && c >= u'0' && c <= u'9';
  if (!typed.empty() && !number) {
    SetWindowTextW(edit, u"100");
    SendMessageW(edit, EM_SETSEL, 3, 3);
    typed = u"100";
  }
  int v = std::atoi(platform::ToUtf8(typed).c_str());
  if (v > percentMax_) {
    SetWindowTextW(edit, u"400");
    v = percentMax_;
  }
  w.SetU32(F::kPercentage, uint32_t(v));
  if (GetScalingType() != 2 || v == 100) {
    UpdateImageShiftAvailability(false, context);
  } else {
    w.SetF32(F::kShiftX, 0.0f);
    w.SetF32(F::kShiftY, 0.0f);
    SetWindowTextW(control(kHorizontal), u"0");
    SetWindowTextW(control(kVertical), u"0");
    EnableImageShiftControls(false);
  }
}

void CJXEffectsTab::OnTargetPaperChanged(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  if (GetScalingType() == 1)
    SetWindowTextW(control(kPercent), platform::FromUtf8(std::to_string(GetScaleToFitPercent(context))).c_str());
  HWND combo = control(kPrintOn);
  SelectFormByText(context, ComboText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0)));
  Working(context).SetI32(F::kTargetPaper, ComboPaper(context));
  char16_t* option = nullptr;
  if (GetCoreFeatureOption(Core(context), u"JXPSAutoScaling", &option) == kCoreOk) {
    if (tree->SyncControlWithFeature(0, u"JXPSAutoScaling", combo, nullptr, nullptr, 3, 0, 0, nullptr) == 3)
      SelectCoreFeatureOption(Core(context), u"JXPSAutoScaling", u"JXCustomPaperSize", 1);
  }
  delete[] option;
  UpdateDiagonalAngle(context);
}

void CJXEffectsTab::ApplyPaperRestrictions(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  if (tree->IsBorderlessPaperSelected() || tree->IsBannerPaperSelected()) {
    CheckDlgButton(page_, kMinimizeMargins, BST_UNCHECKED);
    EnableWindow(control(kMinimizeMargins), FALSE);
    SelectCoreFeatureOptionIndex(Core(context), u"JXMinimizeMargins", 0, 1);
  }
  ShowWindow(control(kPrintedOn), SW_HIDE);
  EnableWindow(control(kPrintedOn), FALSE);
  bool block = false;
  if (w.U32(F::kFit)) {
    if (tree->IsTargetSizeLocked()) {
      EnableWindow(control(kActualSize), FALSE);
      EnableWindow(control(kScalingOptions), FALSE);
      DisableScalingControls();
    }
    if (w.U32(F::kForcedFit)) {
      EnableWindow(control(kScalingType), FALSE);
      EnableWindow(control(kScalingTypeLabel), FALSE);
    }
    if (w.U32(F::kScaleToFit) == 0 && w.U32(F::kPercentage) != 100) {
      if (PostScript(context)) UpdateTargetPaperForPostScript(2, context);
      block = true;
    }
  }
  UpdateWatermarkControls(context);
  UpdateImageShiftAvailability(block, context);
}

void CJXEffectsTab::ResetScalingMode(PageContext* context) {
  if (!context || !context->treeView) return;
  CJXTreeView* tree = context->treeView;
  JXBlock w = Working(context);
  w.SetU32(F::kForcedFit, 0);
  if (w.U32(F::kPagesPerSheet) != 1 || PosterFlag(context)) {
    w.SetU32(F::kPagesPerSheet, 1);
    w.SetU32(F::kNUpPageOrder, 0);
    if (tree->IsPosterPrintingAvailable() &&
        SelectCoreFeatureOptionIndex(Core(context), u"JXPosterPrinting", 0, 1) == kCoreOk)
      ClearPoster(context, true);
  }
  if (tree->IsBannerPaperSelected() || tree->IsLargePaperSelected(context->queueInfo) ||
      tree->IsBorderlessPaperSelected()) {
    if (context->ui) context->ui->GetXmlParser();
    tree->UpdateBorderlessItems();
  }
}
