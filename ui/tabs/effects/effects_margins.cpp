// The image shift and the margin options of the Effects page: the shift
// distances in inches or millimetres with their direction, the three
// exclusive margin boxes, Center On Page and the borderless photo setting,
// with the two-sided features the margins drive.
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/tabs/effects_tab.h"
#include "win32/compstui.h"
#include "win32/user.h"

using std::u16string;
using namespace effects_ids;
namespace F = effects_fields;

namespace {

constexpr int kShiftControls[] = {2070, 2068, 2069, 2058, 2060, 2061, 2062, 2063, 2065, 2066, 2067};
constexpr int kMarginBoxes[] = {kEmulateMargins, kSymmetricMargins, kMinimizeMargins};
constexpr const char16_t* kMarginFeatures[] = {u"JXEmulateRavelinMargins", u"JXSymmetricMargins",
                                               u"JXMinimizeMargins"};

bool Checked(HWND control) { return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

u16string WindowText(HWND window) {
  char16_t text[64] = {};
  if (window) GetWindowTextW(window, text, 64);
  return text;
}

bool Reads(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* value) {
  char16_t* option = nullptr;
  const bool yes = GetCoreFeatureOption(core, feature, &option) == kCoreOk && option &&
                   platform::EqualsNoCase(option, value);
  delete[] option;
  return yes;
}

bool Readable(IJXCoreUIHelper* core, const char16_t* feature) {
  char16_t* option = nullptr;
  const bool yes = GetCoreFeatureOption(core, feature, &option) == kCoreOk && option;
  delete[] option;
  return yes;
}

}  // namespace

// ---- image shift ----

void CJXEffectsTab::HideImageShiftControls() {
  for (int id : kShiftControls) {
    ShowWindow(control(id), SW_HIDE);
    EnableWindow(control(id), FALSE);
  }
}

void CJXEffectsTab::EnableImageShiftControls(bool enable) {
  for (int id : kShiftControls) EnableWindow(control(id), enable ? TRUE : FALSE);
}

void CJXEffectsTab::UpdateImageShiftAvailability(bool block, PageContext* context) {
  JXBlock w = Working(context);
  IJXCoreUIHelper* core = Core(context);
  const bool edgeToEdge = Reads(core, u"EdgeToEdgeSupport_PC", u"Enabled") && Reads(core, u"EdgeToEdge_PC", u"TRUE");
  const bool off = w.U32(F::kPagesPerSheet) != 1 || w.U32(F::kForcedFit) != 0 || block || edgeToEdge;
  EnableImageShiftControls(!off);
}

void CJXEffectsTab::RefreshImageShift(PageContext* context) {
  JXBlock w = Working(context);
  const bool metric = w.U32(F::kMetricUnits) != 0;
  CheckDlgButton(page_, kShiftRight, w.U32(F::kShiftXDirection) == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page_, kShiftLeft, w.U32(F::kShiftXDirection) == 1 ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(page_, kShiftBottom, w.U32(F::kShiftYDirection) == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page_, kShiftTop, w.U32(F::kShiftYDirection) == 1 ? BST_UNCHECKED : BST_CHECKED);
  auto shown = [&](size_t offset) {
    double d = std::fabs(w.F32(offset));
    if (metric) d *= 25.4;
    char text[32] = {};
    std::snprintf(text, sizeof text, "%1.2f", d);
    return platform::FromUtf8(text);
  };
  SetWindowTextW(control(kHorizontal), shown(F::kShiftX).c_str());
  SetWindowTextW(control(kVertical), shown(F::kShiftY).c_str());
  char16_t unit[256] = {};
  const int unitId = metric ? 3334 : 3333;
  if (!resourceModule() || LoadStringForUILanguage(resourceModule(), uint32_t(unitId), unit, 256) <= 0 || !unit[0])
    std::char_traits<char16_t>::copy(unit, metric ? u"mm" : u"inches", metric ? 3 : 7);
  const u16string range = u"(0 - " + u16string(metric ? u"85" : u"3.35") + u") " + unit;
  SetWindowTextW(control(kHorizontalRange), range.c_str());
  SetWindowTextW(control(kVerticalRange), range.c_str());
}

void CJXEffectsTab::ReadImageShift(PageContext* context) {
  JXBlock w = Working(context);
  if (Checked(control(kShiftLeft))) w.SetU32(F::kShiftXDirection, 0);
  else if (Checked(control(kShiftRight))) w.SetU32(F::kShiftXDirection, 1);
  if (Checked(control(kShiftTop))) w.SetU32(F::kShiftYDirection, 0);
  else if (Checked(control(kShiftBottom))) w.SetU32(F::kShiftYDirection, 1);
  const u16string xs = WindowText(control(kHorizontal)), ys = WindowText(control(kVertical));
  if (!control(kHorizontal) || !control(kVertical) || !IsDecimalText(xs) || !IsDecimalText(ys)) return;
  float x = float(std::atof(platform::ToUtf8(xs).c_str())), y = float(std::atof(platform::ToUtf8(ys).c_str()));
  if (x != 0.0f && w.U32(F::kShiftXDirection) == 0) x = -x;
  if (y != 0.0f && w.U32(F::kShiftYDirection) == 0) y = -y;
  if (w.U32(F::kMetricUnits)) {
    x *= 0.0393701f;
    y *= 0.0393701f;
  }
  w.SetF32(F::kShiftX, x);
  w.SetF32(F::kShiftY, y);
}

void CJXEffectsTab::ReadImageShiftControls(PreviewSettings* record) {
  if (!record) return;
  if (Checked(control(kShiftLeft))) record->imageShiftHorizontal = 0;
  else if (Checked(control(kShiftRight))) record->imageShiftHorizontal = 1;
  if (Checked(control(kShiftTop))) record->imageShiftVertical = 0;
  else if (Checked(control(kShiftBottom))) record->imageShiftVertical = 1;
  const u16string xs = WindowText(control(kHorizontal)), ys = WindowText(control(kVertical));
  if (!xs.empty() && !ys.empty() && IsDecimalText(xs) && IsDecimalText(ys))
    record->imageShift = std::atof(platform::ToUtf8(xs).c_str()) != 0 || std::atof(platform::ToUtf8(ys).c_str()) != 0;
}

// ---- margins ----

void CJXEffectsTab::ShowMarginControls(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    const bool present = Readable(core, kMarginFeatures[i]);
    ShowWindow(control(kMarginBoxes[i]), present ? SW_SHOW : SW_HIDE);
    EnableWindow(control(kMarginBoxes[i]), present ? TRUE : FALSE);
    any = any || present;
  }
  ShowWindow(control(kMarginGroup), any ? SW_SHOW : SW_HIDE);
  const bool center = Readable(core, u"JXCenterOnPage");
  ShowWindow(control(kCenterOnPage), center ? SW_SHOW : SW_HIDE);
  EnableWindow(control(kCenterOnPage), center ? TRUE : FALSE);
}

bool CJXEffectsTab::Manual(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  return Working(context).U32(F::kManualDuplexForced) == 1 && tree->IsManualDuplexSupported() != 0;
}

bool CJXEffectsTab::TwoSidedWithUnit(PageContext* context) {
  int32_t error = 0;
  return Working(context).U16(F::kDuplex) != 1 && context->treeView->IsDuplexUnitAvailable(0, &error) != 0;
}

void CJXEffectsTab::RefreshMarginControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  if (tree->IsBannerPaperSelected()) {
    for (const char16_t* f : kMarginFeatures) SelectCoreFeatureOptionIndex(core, f, 0, 1);
  } else if (tree->IsBorderlessPaperSelected()) {
    SelectCoreFeatureOptionIndex(core, u"JXMinimizeMargins", 0, 1);
  }
  int bound[3] = {2, 2, 2};
  for (int i = 0; i < 3; ++i)
    if (control(kMarginBoxes[i]))
      bound[i] = tree->SyncControlWithFeature(0, kMarginFeatures[i], control(kMarginBoxes[i]), nullptr, nullptr, 2, 1,
                                              0, nullptr);
  for (int i = 0; i < 3; ++i) {
    if (!Checked(control(kMarginBoxes[i]))) continue;
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      CheckDlgButton(page_, kMarginBoxes[j], BST_UNCHECKED);
      EnableWindow(control(kMarginBoxes[j]), FALSE);
    }
    EnableWindow(control(kMarginBoxes[i]), TRUE);
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (bound[i] == 0) EnableWindow(control(kMarginBoxes[i]), TRUE);
  const bool manual = Manual(context);
  if (TwoSidedWithUnit(context) && !manual) {
    if (bound[1] == 0) EnableWindow(control(kSymmetricMargins), FALSE);
    if (bound[2] == 0) EnableWindow(control(kMinimizeMargins), FALSE);
  } else if (manual) {
    if (bound[1] == 0) EnableWindow(control(kSymmetricMargins), FALSE);
  } else {
    if (symmetricChoice >= 0) {
      SelectCoreFeatureOptionIndex(core, u"JXSymmetricMargins", symmetricChoice, 1);
      CheckDlgButton(page_, kSymmetricMargins, symmetricChoice == 1 ? BST_CHECKED : BST_UNCHECKED);
      if (symmetricChoice == 1) {
        for (int id : {kEmulateMargins, kMinimizeMargins}) {
          CheckDlgButton(page_, id, BST_UNCHECKED);
          EnableWindow(control(id), FALSE);
        }
        EnableWindow(control(kSymmetricMargins), TRUE);
      }
    }
    if (minimizeChoice >= 0) {
      SelectCoreFeatureOptionIndex(core, u"JXMinimizeMargins", minimizeChoice, 1);
      CheckDlgButton(page_, kMinimizeMargins, minimizeChoice == 1 ? BST_CHECKED : BST_UNCHECKED);
      if (minimizeChoice == 1) {
        for (int id : {kEmulateMargins, kSymmetricMargins}) {
          CheckDlgButton(page_, id, BST_UNCHECKED);
          EnableWindow(control(id), FALSE);
        }
        EnableWindow(control(kMinimizeMargins), TRUE);
      }
    }
  }
}

void CJXEffectsTab::UpdateMarginCheckInterplay(int id, PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  auto clear = [&](std::initializer_list<int> ids) {
    for (int other : ids) {
      CheckDlgButton(page_, other, BST_UNCHECKED);
      EnableWindow(control(other), FALSE);
    }
  };
  const bool emulate = Checked(control(kEmulateMargins)), symmetric = Checked(control(kSymmetricMargins));
  if (id == kEmulateMargins && emulate) return clear({kSymmetricMargins, kMinimizeMargins});
  if (id == kSymmetricMargins && symmetric) return clear({kEmulateMargins, kMinimizeMargins});
  if (id == kMinimizeMargins && Checked(control(kMinimizeMargins))) {
    // The model's rules may ask the user first; a refusal takes the box
    // back and the others are offered again.
    CJXXmlParser* parser = context->ui ? context->ui->GetXmlParser() : nullptr;
    if (!parser || !parser->loaded || !parser->HasMacro(u"macro_pop_up_MinimizeMargin") ||
        parser->RunPopUpMacroAnsweredYes(u"macro_pop_up_MinimizeMargin", core))
      return clear({kEmulateMargins, kSymmetricMargins});
    CheckDlgButton(page_, kMinimizeMargins, BST_UNCHECKED);
  }
  if (Checked(control(kEmulateMargins)) || Checked(control(kSymmetricMargins)) ||
      Checked(control(kMinimizeMargins)))
    return;
  if (savedAutoDuplexScaling >= 0) SelectCoreFeatureOptionIndex(core, u"JXAutoDuplexScaling", savedAutoDuplexScaling, 1);
  if (Readable(core, kMarginFeatures[0])) EnableWindow(control(kEmulateMargins), TRUE);
  if (Readable(core, kMarginFeatures[1]) && !(TwoSidedWithUnit(context) || Manual(context)))
    EnableWindow(control(kSymmetricMargins), TRUE);
  if (Readable(core, kMarginFeatures[2])) EnableWindow(control(kMinimizeMargins), TRUE);
}

void CJXEffectsTab::ApplyMarginFeatures(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    if (!control(kMarginBoxes[i])) continue;
    tree->SyncControlWithFeature(0, kMarginFeatures[i], control(kMarginBoxes[i]), nullptr, nullptr, 3, 1, 0, nullptr);
    any = any || Checked(control(kMarginBoxes[i]));
  }
  if (any && (tree->IsBannerPaperSelected() || tree->IsBorderlessPaperSelected())) {
    if (context->ui) context->ui->GetXmlParser();
    tree->UpdateBorderlessItems();
  }
  CJXFinishingTab* finishing = context->ui ? context->ui->finishingPage() : nullptr;
  if (finishing && finishing->ReadPosterSelection(context) && any && finishing->posterPrinting) {
    JXBlock w = Working(context);
    w.SetU32(F::kPagesPerSheet, 1);
    w.SetU32(F::kNUpPageOrder, 0);
    if (tree->IsPosterPrintingAvailable() && SelectCoreFeatureOptionIndex(core, u"JXPosterPrinting", 0, 1) == kCoreOk)
      finishing->posterPrinting = 0;
  }
  const bool manual = Manual(context);
  int32_t error = 0;
  const bool duplex = tree->IsDuplexUnitAvailable(0, &error) && !manual && Working(context).U16(F::kDuplex) != 1;
  if ((Checked(control(kEmulateMargins)) && (duplex || manual)) || (Checked(control(kMinimizeMargins)) && manual))
    SelectCoreFeatureOptionIndex(core, u"JXAutoDuplexScaling", 1, 1);
  const bool automatic = Reads(core, u"JXAutoDuplexScaling", u"TRUE");
  const int report = ((duplex || manual) && !automatic) || Checked(control(kSymmetricMargins)) ? 1 : 0;
  SelectCoreFeatureOptionIndex(core, u"JXReportSymmetricMargins", report, 1);
}

void CJXEffectsTab::ApplyMinimizeMarginsDuplex(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock w = Working(context);
  _OPTITEM* duplex = nullptr;
  _OPTITEM* minimize = nullptr;
  if (GetCoreItemByDMPubID(core, 7, -1, &duplex) != kCoreOk || !duplex || !duplex->pOptType ||
      GetCoreFeatureItem(core, u"JXMinimizeMargins", &minimize) != kCoreOk || !minimize || !minimize->pOptType)
    return;
  const bool duplexMarked = duplex->Sel >= 0 && duplex->Sel < duplex->pOptType->Count &&
                            (duplex->pOptType->pOptParam[duplex->Sel].Flags & OPTPF_OVERLAY_WARNING_ICON);
  const bool minimizeMarked =
      minimize->pOptType->Count > 1 && (minimize->pOptType->pOptParam[1].Flags & OPTPF_OVERLAY_WARNING_ICON);
  if (duplexMarked && minimizeMarked) {
    SelectCoreItemByDMPubID(core, 7, -1, 0);
    w.SetU16(F::kDuplex, 1);
    if (!tree->IsManualDuplexSupported()) {
      w.SetU32(F::kFlipPagesUp, 0);
      if (w.U32(F::kForcedFit)) {
        w.SetU32(F::kForcedFit, 0);
        if (!tree->IsLargePaperSelected(context->queueInfo)) w.SetU32(F::kFit, 0);
      }
      return;
    }
    SelectCoreFeatureOptionIndex(core, u"JXUseAutoDuplexUnit", 0, 1);
    w.SetU32(F::kManualDuplexForced, 1);
    tree->SelectManualDuplex();
  } else if (w.U16(F::kDuplex) == 1) {
    return;
  }
  SelectCoreFeatureOptionIndex(core, u"JXAutoDuplexScaling", 1, 1);
  savedAutoDuplexScaling = -1;
}

void CJXEffectsTab::ApplyCenterOnPage(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  if (!Reads(core, u"JXCenterOnPage", u"TRUE")) return;
  JXBlock w = Working(context);
  w.SetU16(F::kDuplex, 1);
  w.SetU32(F::kForcedFit, 0);
  w.SetU32(F::kPagesPerSheet, 1);
  SelectCoreFeatureOptionIndex(core, u"JXPosterPrinting", 0, 1);
  if (w.U32(F::kFit)) {
    CheckDlgButton(page_, kActualSize, BST_CHECKED);
    CheckDlgButton(page_, kScalingOptions, BST_UNCHECKED);
    w.SetU32(F::kFit, 0);
    w.SetU32(F::kPercentage, 100);
    SetWindowTextW(control(kPercent), u"100");
    EnableWindow(control(kPrintOn), FALSE);
    w.SetU32(F::kScaleToFit, 1);
  }
  SelectCoreFeatureOptionIndex(core, u"JXBorderLessPhoto", 0, 1);
  if (context->ui) context->ui->GetXmlParser();
  context->treeView->UpdateBorderlessItems();
  SendMessageW(control(kWatermarks), CB_SETCURSEL, 0, 0);
  CheckDlgButton(page_, kFirstPageOnly, BST_UNCHECKED);
  EnableWindow(control(kFirstPageOnly), FALSE);
  CopySelectedWatermark(control(kWatermarks), context);
}

void CJXEffectsTab::ApplyBorderlessPhoto(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  if (!Reads(core, u"JXBorderLessPhoto", u"TRUE")) return;
  JXBlock w = Working(context);
  CheckDlgButton(page_, kActualSize, BST_CHECKED);
  CheckDlgButton(page_, kScalingOptions, BST_UNCHECKED);
  w.SetU32(F::kFit, 0);
  w.SetU32(F::kPercentage, 100);
  SetWindowTextW(control(kPercent), u"100");
  EnableWindow(control(kPrintOn), FALSE);
  w.SetU32(F::kScaleToFit, 1);
  CheckDlgButton(page_, kCenterOnPage, BST_UNCHECKED);
  for (const char16_t* f : {u"JXCenterOnPage", u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXMinimizeMargins"})
    SelectCoreFeatureOptionIndex(core, f, 0, 1);
  symmetricChoice = -1;
  minimizeChoice = -1;
}
