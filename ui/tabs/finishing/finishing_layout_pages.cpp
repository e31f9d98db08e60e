// Pages per sheet and posters on the Finishing page: one list offers both
// the layouts and, on models that print posters, the poster sizes at its
// end; page order and page borders only mean something with several pages
// on a sheet.
#include <algorithm>
#include <string>

#include "foundation/byte_codec.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "finishing_util.h"
#include "ui/tabs/finishing_tab.h"

using std::u16string;
using namespace finishing_ids;
using namespace finishing_util;
namespace F = finishing_fields;

namespace {

// The four entries of a poster block; a shorter list fills its end.
constexpr int kPosterBlock = 4;

void ResetScaling(JXBlock working) {
  working.SetU32(F::kFit, 0);
  working.SetU32(F::kScaleToFit, 0);
  working.SetU32(F::kPercentage, 100);
  working.SetU32(F::kAlignment, 0);
}

int32_t CodeFromIndex(int index) { return index >= 0 && index <= 5 ? index + 1 : 1; }

}  // namespace

int32_t CJXFinishingTab::PagesPerSheetFromCombo() const {
  return CodeFromIndex(Selection(control(kPagesPerSheet)));
}

void CJXFinishingTab::FillLayoutCombos(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  auto add = [&](HWND combo, int stringId) {
    char16_t text[256] = {};
    if (!LoadStringW(resourceModule(), UINT(stringId), text, 256)) text[0] = 0;
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  };
  if (HWND order = control(kPageOrder)) {
    SendMessageW(order, CB_RESETCONTENT, 0, 0);
    for (int id = 700; id <= 703; ++id) add(order, id);
  }
  if (HWND nup = control(kPagesPerSheet)) {
    SendMessageW(nup, CB_RESETCONTENT, 0, 0);
    for (int id = 3300; id <= 3305; ++id) add(nup, id);
    char16_t** names = nullptr;
    int32_t count = 0;
    if (tree->IsPosterPrintingAvailable() && Item(core, u"JXPosterPrintingOption") &&
        core->EnumOptionDisplayNames(u"JXPosterPrintingOption", &names, &count, 0) == kCoreOk && names) {
      for (int32_t i = 0; i < count; ++i)
        SendMessageW(nup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i] ? names[i] : u""));
      FreePointerArray(reinterpret_cast<void**>(names), count);
    }
  }
}

bool CJXFinishingTab::ReadPosterSelection(PageContext* context) {
  if (!context || !context->treeView) return false;
  HWND combo = control(kPagesPerSheet);
  const int count = Count(combo), selection = Selection(combo);
  if (count == -1 || selection == -1) return false;
  IJXCoreUIHelper* core = Core(context);
  OPTITEM* options = Item(core, u"JXPosterPrintingOption");
  if (Item(core, u"JXPosterPrinting") && options && OpeningSpoolPath() == 3 &&
      selection >= count - OptionCount(options)) {
    posterPrinting = 1;
    const int value = selection - count + kPosterBlock;
    posterOption = value >= 0 && value <= 3 ? value : 0;
    return true;
  }
  posterPrinting = 0;
  return false;
}

void CJXFinishingTab::ReadPosterState(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  bool found = false;
  const u16string poster = Option(core, u"JXPosterPrinting", &found);
  if (found) posterPrinting = platform::EqualsNoCase(poster, u"TRUE") && OpeningSpoolPath() == 3 ? 1 : 0;
  if (context->treeView->workingSettings().View().U32(F::kPagesPerSheet) != 1) posterPrinting = 0;
}

void CJXFinishingTab::RefreshLayoutControls(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = context->treeView->workingSettings().View();
  Check(control(kPageBorder), working.U32(F::kPageBorders) != 0);
  Select(control(kPageOrder), int(working.U32(F::kPageOrder)));
  OPTITEM* options = Item(core, u"JXPosterPrintingOption");
  if (Item(core, u"JXPosterPrinting") && options) {
    ReadPosterState(context);
    if (posterPrinting) {
      Select(control(kPagesPerSheet), Count(control(kPagesPerSheet)) - OptionCount(options) + int(options->Sel));
      return;
    }
  }
  const uint32_t code = working.U32(F::kPagesPerSheet);
  Select(control(kPagesPerSheet), code >= 1 && code <= 6 ? int(code) - 1 : 0);
}

void CJXFinishingTab::ApplyPosterSelection(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  if (posterPrinting != 1) {
    SelectIndex(core, u"JXPosterPrinting", 0);
    return;
  }
  SelectIndex(core, u"JXPosterPrinting", 1);
  // The poster's entry among the list's last entries is the option index.
  if (OPTITEM* options = Item(core, u"JXPosterPrintingOption")) {
    const int index = Selection(control(kPagesPerSheet)) - (Count(control(kPagesPerSheet)) - OptionCount(options));
    if (index >= 0 && index < OptionCount(options)) SelectIndex(core, u"JXPosterPrintingOption", index);
  }
  for (const char16_t* feature : {u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXMinimizeMargins"})
    SelectIndex(core, feature, 0);
  if (context->ui) {
    context->ui->minimizeMarginsChanged = 0;
    context->ui->minimizeMarginsSelection = 0;
  }
  (void)tree;
}

void CJXFinishingTab::EnablePageOrderControls(PageContext*) {
  const bool several = PagesPerSheetFromCombo() != 1 && Selection(control(kBooklet)) <= 0;
  if (!several) {
    Select(control(kPageOrder), 0);
    Enable(control(kPageOrder), false);
    Enable(control(kPageOrderLabel), false);
    Check(control(kPageBorder), false);
    Enable(control(kPageBorder), false);
  } else {
    Enable(control(kPageOrder), true);
    Enable(control(kPageOrderLabel), true);
    Enable(control(kPageBorder), true);
  }
}

void CJXFinishingTab::ApplyTabSheetLock(PageContext*) {
  if (tabSheetLock) {
    for (int id : {kPageOrder, kPagesPerSheet, kBooklet}) Select(control(id), 0);
    for (int id : {kPageOrder, kPagesPerSheet, kPageOrderLabel, kPagesPerSheetLabel, kPageBorder})
      Enable(control(id), false);
  } else {
    Enable(control(kPagesPerSheet), true);
    Enable(control(kPagesPerSheetLabel), true);
  }
}

void CJXFinishingTab::OnPagesPerSheetChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  const bool poster = ReadPosterSelection(context);
  int32_t code = 1;
  if (poster) {
    working.SetU32(F::kPageBorders, 0);
    ResetScaling(working);
    if (working.U16(F::kDuplex) != 1) {
      Check(control(kDuplex), false);
      working.SetU16(F::kDuplex, 1);
      bookletSelection = 0;
      Select(control(kBooklet), 0);
      tree->SyncDuplexWithDevmode();
    }
    // The Effects page's name for no watermark.
    char16_t none[256] = {};
    if (!LoadStringW(resourceModule(), 874, none, 256)) std::char_traits<char16_t>::copy(none, u" [none]", 8);
    tree->ResolvePosterWatermarkConflict(true, none);
    EnablePosterControls(true);
  } else {
    code = PagesPerSheetFromCombo();
    EnablePosterControls(false);
  }
  if (tree->IsPosterPrintingAvailable()) ApplyPosterSelection(context);
  if (code != 2 && bookletSelection != 0) {
    bookletSelection = 0;
    Select(control(kBooklet), 0);
    Enable(control(kFlipPagesUp), true);
    if (ProductDedevPcl6(context)) {
      working.SetU32(F::kFastBooklet, 0);
      Check(control(kFastBooklet), false);
      Enable(control(kFastBooklet), false);
    }
  }
  if (code != 1 || poster) {
    if (tree->IsLargePaperSelected(context->queueInfo) || tree->IsBannerPaperSelected() ||
        tree->IsBorderlessPaperSelected())
      tree->UpdateBorderlessItems();
    ResetScaling(working);
    SelectIndex(core, u"JXCenterOnPage", 0);
  } else if (working.U32(F::kFit) == 0) {
    working.SetU32(F::kScaleToFit, 1);
  }
  TestTwoSidedConstraints(context);
  EnablePageOrderControls(context);
  RefreshPreserveLayout(context);
  working.SetU32(F::kPagesPerSheet, uint32_t(code));
  working.SetU16(F::kDuplex, uint16_t(TwoSidedValue(context)));
  working.SetU32(F::kBooklet, uint32_t(bookletSelection));
  UpdateChangedState(page, context);
  RunStaplingRules(context);
  if (code == 1 && tree->IsTargetSizeLocked() == 1) {
    working.SetU32(F::kFit, 1);
    working.SetU32(F::kScaleToFit, 1);
  }
  tree->RefreshFinishingAvailability();
  if (working.U32(F::kPagesPerSheet) != 1) {
    working.SetF32(F::kShiftHorizontal, 0.0f);
    working.SetF32(F::kShiftVertical, 0.0f);
  }
  RepaintPreview(false);
}

void CJXFinishingTab::SaveLayoutControls(PageContext* context) {
  JXBlock working = context->treeView->workingSettings().View();
  working.SetU32(F::kPageBorders, Checked(control(kPageBorder)) ? 1 : 0);
  working.SetU32(F::kPageOrder, uint32_t(std::max(0, Selection(control(kPageOrder)))));
  if (working.U32(F::kPagesPerSheet) == 1) {
    if (ReadPosterSelection(context)) ApplyPosterSelection(context);
  } else {
    working.SetU32(F::kPagesPerSheet, uint32_t(PagesPerSheetFromCombo()));
  }
  ApplyPosterSelection(context);
  context->treeView->ResetConstrainedTargetSize();
}
