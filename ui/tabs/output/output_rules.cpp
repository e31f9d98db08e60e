// The finishing rules of the Output page: which feature each list shows for
// the device family, which lists are shown for the installed units, where
// they sit in the "Output Features" group, how staple, punch, fold and offset
// exclude one another, the locks of tab sheets and fold-and-stitch, the fold
// sheet limits, the high-capacity output bins and the face-control rules.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/finishing_accessories.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/output_tab.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace output_ids;

namespace {

// Hiding also disables, because a dialog still honours the mnemonic of a control that is hidden
// but enabled.
void ShowEnable(HWND control, bool on) {
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on ? TRUE : FALSE);
}
// A text shorter than the prefix does not match, so the empty option UpdateMaxSheetsControls uses
// when the limits do not apply matches no fold name.
bool StartsWith(const u16string& text, const char16_t* prefix) {
  return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}
// Windows lets a string pointer field hold a small resource number instead of an address. Values
// below 0x10000, null included, are therefore not text and must not be read as such.
bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

// The kind numbers GetAccessoryFeatureKeyword takes for the three finishing lists; the fold's is
// also handed to the tree's option filter.
enum FinishingKind : int32_t { kFoldKind = 4, kStapleKind = 5, kPunchKind = 6 };

}  // namespace

// Staple, punch, fold and bin go by different feature names depending on product class, contract
// level and page language, so callers ask here instead of naming a feature. The accessories flag
// matters to the fold alone and then overrides the table. A function outside the enum gives null.
const char16_t* OutputFeatureKeyword(OutputFunction function, int32_t productClass, int32_t pdlType,
                                     int32_t printContractLevel, bool accessoriesWithoutContract) {
  switch (function) {
    case OutputFunction::kBin:
      return GetAccessoryFeatureKeyword(productClass, 7, printContractLevel, pdlType);
    case OutputFunction::kStaple:
      return GetAccessoryFeatureKeyword(productClass, kStapleKind, printContractLevel, pdlType);
    case OutputFunction::kPunch:
      return GetAccessoryFeatureKeyword(productClass, kPunchKind, printContractLevel, pdlType);
    case OutputFunction::kFold:
      if (accessoriesWithoutContract) return u"PCFolding";
      return GetAccessoryFeatureKeyword(productClass, kFoldKind, printContractLevel, pdlType);
  }
  return nullptr;
}

int32_t CJXOutputTab::Level() {
  IJXCoreUIHelper* core = Core();
  return core ? GetPrintContractLevel(core->GetPrinterHandle()) : 0;
}

// Null when there is no core, so callers test the result with HasFeature or HasOptions before
// relying on it. The accessory query runs for the fold alone, as no other function looks at its
// answer.
const char16_t* CJXOutputTab::Keyword(OutputFunction function, PageContext* context) {
  IJXCoreUIHelper* core = Core();
  if (!core) return nullptr;
  const int32_t level = GetPrintContractLevel(core->GetPrinterHandle());
  const bool without = function == OutputFunction::kFold && HasAccessoriesWithoutPrintContract(core, 0);
  return OutputFeatureKeyword(function, Class(context), PostScript() ? 3 : 2, level, without);
}

// ---- filling ----

int CJXOutputTab::FillAndSelectCombo(const char16_t* keyword, HWND list, PageContext* context) {
  // A missing argument gives 5 and leaves the list as it was. Callers compare the result with 0,
  // so this counts as a failed fill.
  if (!keyword || !list || !context || !context->treeView) return 5;
  CJXTreeView* tree = context->treeView;
  // Three passes over the same list, in the order 5, 2, 3: the first fills it, the second shows
  // the current option. A failed fill ends the work, while status 6 from the second pass still
  // lets the third run. The caller gets the status of the last pass made.
  int status = tree->SyncControlWithFeature(0, keyword, list, nullptr, nullptr, 5, 0, 0, nullptr);
  if (status != 0) return status;
  status = tree->SyncControlWithFeature(0, keyword, list, nullptr, nullptr, 2, 0, 0, nullptr);
  if (status != 0 && status != 6) return status;
  return tree->SyncControlWithFeature(0, keyword, list, nullptr, nullptr, 3, 0, 0, nullptr);
}

// Moves a feature back to its first option when the chosen one now carries the constraint mark. A
// selection outside the option array is left alone, and the range test must come before the array
// is indexed.
void CJXOutputTab::ResetConstrained(const char16_t* keyword) {
  IJXCoreUIHelper* core = Core();
  OPTITEM* item = nullptr;
  if (!core || !keyword || core->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk || !item || !item->pOptType) return;
  if (item->Sel >= 0 && item->Sel < item->pOptType->Count &&
      (item->pOptType->pOptParam[item->Sel].Flags & OPTPF_OVERLAY_WARNING_ICON))
    SelectIndex(keyword, 0);
}

void CJXOutputTab::UpdateBinControls(PageContext* context) {
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  if (HasFeature(bin)) {
    if (FillAndSelectCombo(bin, control(kBin), context) != 0)
      for (int id : {kBinGroup, kBinLabel, kBin}) ShowEnable(control(id), true);
    return;
  }
  for (int id : {kBinGroup, kBinLabel, kBin}) ShowEnable(control(id), false);
}

// The staple list goes away at once when the device has neither a staple nor a punch feature.
// Otherwise the installed units decide whether it is filled or hidden.
void CJXOutputTab::UpdateStapleControls(PageContext* context) {
  const char16_t* staple = Keyword(OutputFunction::kStaple, context);
  if (!HasFeature(staple) && !HasFeature(Keyword(OutputFunction::kPunch, context))) {
    for (int id : {kStapleLabel, kStaple}) ShowEnable(control(id), false);
    return;
  }
  if (context->treeView->IsStaplingSupported() == 1) {
    FillAndSelectCombo(staple, control(kStaple), context);
    return;
  }
  for (int id : {kStapleLabel, kStaple}) ShowEnable(control(id), false);
  // Hiding the list is not enough: a staple chosen while stapling was supported would still be set
  // in the core, so the first option is selected too.
  SelectIndex(staple, 0);
}

namespace {
// Two sources can report a punch: the punch unit type, 1 to 5, or the output accessory type 23.
// Layout and refresh share this test, so both agree on whether the punch rows exist.
bool PunchUnitInstalled(CJXTreeView* tree) {
  const int32_t unit = tree->GetPunchUnitType();
  return (unit >= 1 && unit <= 5) || tree->GetOutputAccessoryType() == 23;
}
// The contract level is passed on because the tree reports the fold unit by level.
// UpdateFoldControls and LayoutFinishingControls both decide by this test.
bool FoldUnitInstalled(CJXTreeView* tree, int32_t level) {
  const int32_t unit = tree->GetFoldUnitType(level);
  return unit == 10 || unit == 22 || unit == 25 || unit == 27;
}
}  // namespace

void CJXOutputTab::UpdatePunchControls(PageContext* context) {
  const char16_t* punch = Keyword(OutputFunction::kPunch, context);
  if (!HasFeature(punch)) return;
  // The unit is tested first, so the list is not filled for a device without a punch. Either
  // failure falls through to hiding label and list.
  if (PunchUnitInstalled(context->treeView) && FillAndSelectCombo(punch, control(kPunch), context) == 0) return;
  for (int id : {kPunchLabel, kPunch}) ShowEnable(control(id), false);
}

void CJXOutputTab::UpdateFoldControls(PageContext* context) {
  const char16_t* fold = Keyword(OutputFunction::kFold, context);
  if (!HasFeature(fold)) return;
  if (FoldUnitInstalled(context->treeView, Level()) && FillAndSelectCombo(fold, control(kFold), context) == 0)
    return;
  for (int id : {kFoldLabel, kFold}) ShowEnable(control(id), false);
}

// Sets up the page from the core's current options. The order matters: the lists are filled and
// selected first, then the rows are laid out from those selections, then the exclusions disable
// what conflicts, and the administrator's locks come last so that no earlier step can lift them.
void CJXOutputTab::InitializeControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  // A null keyword counts as a failed fill without asking the tree, so a missing core or feature
  // ends in the same hiding branch.
  auto fill = [&](const char16_t* keyword, int id) {
    return keyword && tree->SyncControlWithFeature(0, keyword, control(id), nullptr, nullptr, 5, 0, 0, nullptr) == 0;
  };
  auto show = [&](const char16_t* keyword, int id, int checkBox = 0) {
    tree->SyncControlWithFeature(0, keyword, control(id), nullptr, nullptr, 2, checkBox, 0, nullptr);
  };
  // 1. The bin.
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  if (!fill(bin, kBin)) {
    for (int id : {kBinGroup, kBinLabel, kBin}) ShowEnable(control(id), false);
  } else {
    for (int id : {kBinGroup, kBinLabel, kBin}) ShowEnable(control(id), true);
    show(bin, kBin);
  }
  // 2, 3. Image shift.
  ShowEnable(control(kImageShiftSettings), HasFeature(u"JXImageShiftVexlin"));
  if (HasFeature(u"JXImageShift")) {
    SendMessageW(control(kImageShift), BM_SETCHECK, BST_CHECKED, 0);
    show(u"JXImageShift", kImageShift, 1);
  } else {
    SendMessageW(control(kImageShift), BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // 4. The staple and the offset.
  const char16_t* staple = Keyword(OutputFunction::kStaple, context);
  if (!fill(staple, kStaple)) {
    for (int id : {kStapleLabel, kStaple}) ShowEnable(control(id), false);
    if (cls == kProductZozuv) show(u"CNOffset", kOffset, 1);
  } else {
    // Runs between filling and showing, so that the selection put into the list is the one left
    // after the reset.
    tree->ResetStapleForUncollatedCopies();
    show(staple, kStaple);
    // On this family a fold-and-stitch staple settles the output bin, so the bin list, enabled a
    // few steps earlier, is locked again.
    if (cls == kProductVerod && CurrentOption(staple) == u"FoldAndStitch_PC") EnableWindow(control(kBin), FALSE);
    if (cls == kProductZozuv) show(u"CNOffset", kOffset, 1);
  }
  // 5. The punch.
  const char16_t* punch = Keyword(OutputFunction::kPunch, context);
  if (!fill(punch, kPunch)) for (int id : {kPunchLabel, kPunch}) ShowEnable(control(id), false);
  else show(punch, kPunch);
  // 6. The fold.
  if (cls != kProductStandard) FilterFoldOptions(context);
  // The filter above marks options hidden on the feature item itself, which is why it has to run
  // before the list is filled from that item.
  const char16_t* fold = Keyword(OutputFunction::kFold, context);
  if (!fill(fold, kFold)) {
    for (int id : {kFoldLabel, kFold, kFoldingAdjustments}) ShowEnable(control(id), false);
  } else {
    show(fold, kFold);
    bool found = false;
    const u16string option = CurrentOption(fold, &found);
    // The found flag keeps an unreadable option from counting as a fold: its text would also
    // differ from None and would lock the bin list.
    if (cls == kProductVerod && found && option != u"None") EnableWindow(control(kBin), FALSE);
  }
  // 7. Face control.
  if (HasFeature(u"FaceControl")) {
    // The buttons are only made visible here. Whether they can be clicked depends on the chosen
    // bin, which UpdateFaceControlButtons works out.
    for (int id : {kFaceDown, kFaceUp}) ShowWindow(control(id), SW_SHOW);
    UpdateFaceControlButtons(context);
  } else {
    for (int id : {kFaceDown, kFaceUp}) ShowEnable(control(id), false);
  }
  // 8. The printed-on text is not part of this page.
  ShowEnable(control(kPrintedOn), false);
  // 9.
  RecordSelectionIndices(context);
  // The layout enables the staple, punch and fold lists by its own simpler tests, so the
  // exclusions must follow it. In the reverse order the layout could enable a list the exclusions
  // had just disabled.
  LayoutFinishingControls(context);
  ApplyFinishingExclusions(context);
  // 10. Large paper ends the Finishing tab's own choice.
  if (context->queueInfo && context->ui && tree->IsLargePaperSelected(context->queueInfo))
    context->ui->finishingTab().posterPrinting = 0;
  // 11. The administrator's locks.
  IJXCoreUIHelper* core = Core();
  // The call passes no buffer because only the value's presence matters. An existing value gives a
  // "more data" error and a missing one gives ERROR_FILE_NOT_FOUND, so every result but the latter
  // applies the locks.
  DWORD type = 0, needed = 0;
  if (core && GetPrinterDataW(core->GetPrinterHandle(), const_cast<LPWSTR>(u"DMCExist"), &type, nullptr, 0,
                              &needed) != ERROR_FILE_NOT_FOUND)
    ApplyDMCLocks(context);
}

// ---- layout ----

void CJXOutputTab::LayoutFinishingControls(PageContext* context) {
  // Decides which finishing rows exist, shows or hides them, and stacks them downwards with a
  // running y. Positions come from the recorded rectangles rather than the current ones, so
  // calling this again does not make the rows drift.
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  const char16_t* stapleKw = Keyword(OutputFunction::kStaple, context);
  const char16_t* foldKw = Keyword(OutputFunction::kFold, context);
  const bool staple = HasFeature(stapleKw) && tree->IsStaplingSupported() == 1;
  const bool punch = PunchUnitInstalled(tree);
  const bool fold = HasFeature(foldKw) && FoldUnitInstalled(tree, Level());
  const bool shift = HasFeature(u"JXImageShift");
  const bool shiftSettings = HasFeature(u"JXImageShiftVexlin");
  const bool adjustments = HasFeature(u"JXAmbrelFoldAdjustments") && fold;
  const bool offset = cls == kProductZozuv && HasFeature(u"CNOffset");
  // The rows are placed once all are known, so that they can be fitted into
  // the features group.
  std::vector<PlacedRow> placed;
  // Nothing moves yet; FitFinishingRows needs the full list, from top to bottom, to know how much
  // space is missing.
  auto place = [&](int id, float y) { placed.push_back({id, y}); };
  // 1. The offset.
  if (offset) {
    ShowEnable(control(kOffset), true);
  } else {
    // An offset that is not offered is cleared in the core as well as on the page, so no hidden
    // choice stays in force.
    SendMessageW(control(kOffset), BM_SETCHECK, BST_UNCHECKED, 0);
    SelectIndex(u"CNOffset", 0);
    ShowEnable(control(kOffset), false);
  }
  // 2. The orientation note.
  for (int id : {kNoteText, kNoteGroup}) ShowEnable(control(id), cls == kProductZozuv);
  // 3.
  if (!staple && !punch && !fold && !shift && !shiftSettings && !adjustments) {
    for (int id : {kFeaturesGroup, kStapleLabel, kStaple, kPunchLabel, kPunch, kFoldLabel, kFold, kImageShift,
                   kImageShiftSettings, kFoldingAdjustments})
      ShowEnable(control(id), false);
    FitFinishingRows(placed);
    return;
  }
  // 4.
  ShowEnable(control(kFeaturesGroup), true);
  // Taken before the staple and punch rows are handled, because a chosen fold must keep those two
  // lists from being enabled below.
  const bool foldSelected = fold && ListIndex(kFold) > 0;
  // Without a staple list the next row rises to the staple label's place. With one, the next row
  // starts at the offset's recorded top, and the staple controls themselves are not moved.
  float y = float(recorded(kStapleLabel).rect.top);
  // 5.
  bool stapleSelected = false;
  if (staple) {
    stapleSelected = ListIndex(kStaple) > 0;
    if (!foldSelected) for (int id : {kStapleLabel, kStaple}) ShowEnable(control(id), true);
    y = float(recorded(kOffset).rect.top);
  } else {
    for (int id : {kStapleLabel, kStaple}) ShowEnable(control(id), false);
  }
  // 6.
  if (offset) {
    // Stapling and offset exclude each other. The box is cleared, disabled and reset in the core
    // together, so that page and settings agree. The row keeps its place all the same.
    if (stapleSelected || OptionConstrained(u"CNOffset", 1)) {
      SendMessageW(control(kOffset), BM_SETCHECK, BST_UNCHECKED, 0);
      EnableWindow(control(kOffset), FALSE);
      SelectIndex(u"CNOffset", 0);
    }
    place(kOffset, y);
    y += float(recorded(kOffset).height + 4);
  }
  // 7.
  bool punchSelected = false;
  if (punch) {
    if (!foldSelected) for (int id : {kPunchLabel, kPunch}) ShowEnable(control(id), true);
    // The list sits 8 pixels below its label and 16 pixels are left after it. From y 100, with a
    // label 16 high and a list 24 high, the list lands at 124 and the next row at 164.
    place(kPunchLabel, y);
    const float listTop = y + float(recorded(kPunchLabel).height + 8);
    place(kPunch, listTop);
    y = listTop + float(recorded(kPunch).height + 16);
    punchSelected = ListIndex(kPunch) > 0;
  } else {
    for (int id : {kPunchLabel, kPunch}) ShowEnable(control(id), false);
  }
  // 8.
  if (fold) {
    // The fold list is enabled only while neither punch nor staple is chosen, but its rows are
    // placed in any case, so the rows below do not depend on the selection.
    if (!punchSelected && !stapleSelected) for (int id : {kFoldLabel, kFold}) ShowEnable(control(id), true);
    place(kFoldLabel, y);
    const float y1 = y + float(recorded(kFoldLabel).height + 4);
    place(kFold, y1);
    const float y2 = y1 + float(recorded(kFold).height + 16);
    // Room for the sheet limit is reserved whatever the fold, since UpdateMaxSheetsControls shows
    // and hides these controls without a new layout. The two texts start 4 pixels lower than the
    // edit box and share its row.
    place(kMaxSheets, y2);
    place(kMaxSheetsLabel, y2 + 4);
    place(kMaxSheetsRange, y2 + 4);
    y = y2 + 4 + float(recorded(kMaxSheets).height + 4);
  } else {
    for (int id : {kFoldLabel, kFold}) ShowEnable(control(id), false);
  }
  // Each of the last rows takes its own height: a button is taller than a
  // label.
  auto next = [&](int id) { y += float(recorded(id).height + 4); };
  // 9.
  if (adjustments) {
    ShowWindow(control(kFoldingAdjustments), SW_SHOW);
    // The adjustments have nothing to act on while the fold is None, so the button stays visible
    // but disabled.
    EnableWindow(control(kFoldingAdjustments), CurrentOption(foldKw) != u"None" ? TRUE : FALSE);
    place(kFoldingAdjustments, y);
    next(kFoldingAdjustments);
  } else {
    ShowEnable(control(kFoldingAdjustments), false);
  }
  // 10.
  if (shift) {
    ShowEnable(control(kImageShift), true);
    place(kImageShift, y);
    next(kImageShift);
  } else {
    ShowEnable(control(kImageShift), false);
  }
  // 11.
  if (shiftSettings) {
    ShowEnable(control(kImageShiftSettings), true);
    place(kImageShiftSettings, y);
  } else {
    ShowEnable(control(kImageShiftSettings), false);
  }
  FitFinishingRows(placed);
}

void CJXOutputTab::FitFinishingRows(const std::vector<PlacedRow>& rows) {
  // The group's bottom, and the lowest it may go: the page's bottom margin.
  HWND group = control(kFeaturesGroup);
  // Starting from the recorded frame, not the current one, lets the group return to its old height
  // when a later call needs fewer rows.
  RECT frame = recorded(kFeaturesGroup).rect, page{};
  if (group) GetClientRect(page_, &page);
  // The gaps above each row (a row beside the one before has none); a hidden
  // row keeps its place, as the rows are not laid out again when it shows.
  float bottom = 0, last = 0;
  std::vector<float> gaps(rows.size(), 0.0f);
  for (size_t i = 0; i < rows.size(); ++i) {
    const float height = float(recorded(rows[i].id).height);
    // The first row has a gap of 0, so it gives nothing and keeps its place. A row that starts
    // above the bottom reached so far, such as the text beside the sheet count box, also gets 0
    // and moves together with its neighbour.
    if (i > 0 && rows[i].y > bottom) gaps[i] = rows[i].y - bottom;
    bottom = i == 0 ? rows[i].y + height : std::max(bottom, rows[i].y + height);
    last = std::max(last, rows[i].y + height);
  }
  float over = 0;
  if (group && !rows.empty()) {
    constexpr int kMargin = 8;
    // The group grows first, as far as the page lets it; then the widest
    // gaps shrink, none below 2 pixels.
    const int wanted = int(std::ceil(last)) + kMargin;
    const int lowest = int(page.bottom) - 4;
    // The group grows but does not shrink below its recorded bottom. With rows ending at 300, a
    // recorded bottom of 280 and a page 306 high, 308 is wanted but 302 is the lowest allowed, so
    // the bottom becomes 302 and the rows are 300 - 294 = 6 pixels too long.
    if (wanted > frame.bottom && lowest > frame.bottom) frame.bottom = std::min(wanted, lowest);
    if (frame.right > frame.left)
      SetWindowPos(group, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    over = last - float(frame.bottom - kMargin);
  }
  if (over > 0) {
    // The level L that no gap passes: the gaps above it give `over` together.
    std::vector<float> sorted(gaps);
    // With the gaps sorted from the widest down, step k lowers the k + 1 widest together to the
    // width of the next one, until they have given enough.
    std::sort(sorted.begin(), sorted.end(), std::greater<float>());
    float level = 2, taken = 0;
    for (size_t k = 0; k < sorted.size() && sorted[k] > 2; ++k) {
      const float next = k + 1 < sorted.size() ? std::max(sorted[k + 1], 2.0f) : 2.0f;
      const float more = (sorted[k] - next) * float(k + 1);
      if (taken + more >= over) {
        // The last step goes only part of the way. For gaps of 16, 16, 8 and 4 and 10 pixels to
        // give, lowering both 16s to 8 would yield 16, so the level stops at 16 - 10 / 2 = 11 and
        // each of the two gives 5. If the loop runs out before this point the level is 2, and what
        // is still missing stays as overflow.
        level = sorted[k] - (over - taken) / float(k + 1);
        break;
      }
      taken += more;
      level = next;
    }
    // From here on the array holds the amount to take from each gap, no longer the gap itself.
    for (float& gap : gaps) gap = gap > level ? gap - level : 0;  // what each gap gives
  } else {
    std::fill(gaps.begin(), gaps.end(), 0.0f);
  }
  float lifted = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The amounts add up on the way down: a row rises by what its own gap gives plus what all the
    // gaps above it gave.
    lifted += gaps[i];
    const RecordedRect& r = recorded(rows[i].id);
    CJXUtility::PlaceControl(control(rows[i].id), r.rect, r.width, r.height, rows[i].y - lifted);
  }
}

// An unreadable feature or an index outside its options counts as not constrained, so the caller
// leaves the control usable.
bool CJXOutputTab::OptionConstrained(const char16_t* keyword, int32_t index) const {
  IJXCoreUIHelper* core = Core();
  OPTITEM* item = nullptr;
  if (!core || core->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk || !item || !item->pOptType) return false;
  return index >= 0 && index < item->pOptType->Count &&
         (item->pOptType->pOptParam[index].Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
}

// ---- exclusions and locks ----

void CJXOutputTab::ApplyFinishingExclusions(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  const char16_t* stapleKw = Keyword(OutputFunction::kStaple, context);
  const char16_t* punchKw = Keyword(OutputFunction::kPunch, context);
  const char16_t* foldKw = Keyword(OutputFunction::kFold, context);
  // Paper size and fold type loosen the rules below: on large paper a chosen punch does not reset
  // the fold, and a Z-fold may keep its punch.
  const bool large = tree->IsLargePaper();
  const bool zFold = tree->IsZFoldSelected();
  auto enable = [&](std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableWindow(control(id), on ? TRUE : FALSE);
  };
  // 2. Staple.
  const bool stapleSelected = HasOptions(stapleKw) && ListIndex(kStaple) > 0;
  if (!HasOptions(stapleKw)) for (int id : {kStapleLabel, kStaple}) ShowEnable(control(id), false);
  else if (stapleSelected) enable({kFold, kFoldLabel}, false);
  // 3. Punch.
  bool foldResetByPunch = false;
  if (!HasOptions(punchKw)) {
    for (int id : {kPunchLabel, kPunch}) ShowEnable(control(id), false);
  } else if (!large && ListIndex(kPunch) > 0) {
    enable({kFold, kFoldLabel}, false);
    if (HasFeature(foldKw)) {
      // A chosen punch wins over the fold: the fold goes back to its first option in the core, and
      // the list is then synchronised to show it.
      SelectIndex(foldKw, 0);
      tree->SyncControlWithFeature(0, foldKw, control(kFold), nullptr, nullptr, 2, 0, 0, nullptr);
    }
    enable({kStapleLabel, kStaple}, true);
    // Remembered for the last step, which would otherwise enable the fold list again while the
    // punch is still chosen.
    foldResetByPunch = true;
  }
  // 4. Fold.
  if (HasOptions(foldKw)) {
    // Read after the punch step, which may just have set the fold to its first option.
    const int fold = ListIndex(kFold);
    if (fold > 0) enable({kStaple, kStapleLabel}, false);
    if (large && zFold) enable({kPunchLabel, kPunch}, true);
    else if (!large && fold >= 1) enable({kPunchLabel, kPunch}, false);
    // A fold other than a Z-fold takes the punch away, on large paper too. With a Z-fold the punch
    // selection is left in the core, even where its list was disabled above.
    if (fold > 0 && !zFold && HasFeature(punchKw)) {
      SelectIndex(punchKw, 0);
      tree->SyncControlWithFeature(0, punchKw, control(kPunch), nullptr, nullptr, 2, 0, 0, nullptr);
      enable({kPunchLabel, kPunch}, false);
    }
  } else {
    for (int id : {kFoldLabel, kFold}) ShowEnable(control(id), false);
  }
  // 5. The offset.
  if (cls == kProductZozuv) {
    if (stapleSelected || OptionConstrained(u"CNOffset", 1)) {
      SendMessageW(control(kOffset), BM_SETCHECK, BST_UNCHECKED, 0);
      EnableWindow(control(kOffset), FALSE);
      SelectIndex(u"CNOffset", 0);
      // With a staple chosen the method must end here, because the last step would enable the fold
      // list that the staple step disabled.
      if (stapleSelected) return;
    } else {
      EnableWindow(control(kOffset), TRUE);
    }
  } else if (stapleSelected) {
    return;
  }
  // 6. The fold comes back unless the punch took it away. Every family tests
  // the fold feature itself here: the offset feature says nothing about
  // whether the fold list can be used.
  if (!foldResetByPunch && HasFeature(foldKw) && HasOptions(foldKw) &&
      (GetWindowLongW(control(kFold), GWL_STYLE) & WS_VISIBLE))
    enable({kFold, kFoldLabel}, true);
}

// Has to run after the layout and the exclusions, since both can enable the same lists again. It
// only adds locks and does not release them.
void CJXOutputTab::ApplyFinishingLocks(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  if (Class(context) == kProductDedev && !PostScript() && tree->foldAndStitch())
    for (int id : {kPunchLabel, kPunch, kFoldLabel, kFold}) EnableWindow(control(id), FALSE);
  if (tree->workingSettings().View().U32(JXOffset::TabSheetsInUse) >= 1) {
    // While tab sheets are in use the lists show their first entry and are disabled. Setting the
    // list position by message sends no selection notification, and the core's options are not
    // written here.
    for (int id : {kStaple, kPunch, kFold}) {
      SendMessageW(control(id), CB_SETCURSEL, 0, 0);
      EnableWindow(control(id), FALSE);
    }
    for (int id : {kStapleLabel, kPunchLabel, kFoldLabel, kBin}) EnableWindow(control(id), FALSE);
  }
}

// ---- fold options ----

void CJXOutputTab::FilterFinishingForOrientation(PageContext* context, int32_t kind) {
  context->treeView->FilterFinishingOptions(kind, context->treeView->IsPortraitSheet());
}

// Works in two stages: units 22, 25 and 27 get the filter for the sheet's orientation, then units
// 22 and 25 also lose most folds while page exceptions are in use. It marks options on the feature
// item, so it must run before the fold list is filled.
void CJXOutputTab::FilterFoldOptions(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t unit = tree->GetFoldUnitType(Level());
  if (unit == 22 || unit == 25 || unit == 27) FilterFinishingForOrientation(context, kFoldKind);
  if (unit != 22 && unit != 25) return;
  JXBlock working = tree->workingSettings().View();
  bool inUse = false;
  // A page exception record counts as used when its first 32-bit value is not 0; one used record
  // is enough.
  for (size_t i = 0; i < JXOffset::PageExceptionCount && !inUse; ++i)
    inUse = working.U32(JXOffset::PageExceptions + i * JXOffset::PageExceptionSize) != 0;
  if (!inUse) return;
  IJXCoreUIHelper* core = Core();
  const char16_t* fold = Keyword(OutputFunction::kFold, context);
  OPTITEM* item = nullptr;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (!core || !fold || core->GetFeatureItem(fold, &item, -1, 0) != kCoreOk || !item || !item->pOptType) return;
  if (core->EnumOptions(fold, &keywords, &count, -1, 0) != kCoreOk || !keywords) return;
  // Keywords and option entries are matched by position alone. If the counts differ the positions
  // cannot be relied on, and nothing is hidden.
  if (count == item->pOptType->Count) {
    for (int32_t i = 0; i < count; ++i) {
      const u16string k = keywords[i] ? keywords[i] : u"";
      const bool keep = unit == 22 ? (k == u"None" || k == u"ZOnL" || k == u"ZOnR") : (k == u"None" || k == u"Eng-Z-fold");
      // The mark is added and not cleared here, so options hidden by the orientation filter stay
      // hidden.
      if (!keep) item->pOptType->pOptParam[i].Flags |= OPTPF_HIDE;
    }
  }
  FreePointerArray(reinterpret_cast<void**>(keywords), count);
}

// ---- the high-capacity output bins ----

void CJXOutputTab::ShowHCOOutputBins(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  // Only the sheet's own helper has the bin item whose options are un-hidden.
  if (!printCoreHelper || !dynamic_cast<JXOemCUICoreHelper*>(core)) return;
  const int32_t cls = Class(context);
  // Kind 9 names the cached value that lists the bins, looked up with contract level 0 and
  // language 2 rather than the printer's own.
  const char16_t* mapName = GetAccessoryFeatureKeyword(cls, 9, 0, 2);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!mapName || !CJXUtility::ReadBidiCacheValue(core->GetPrinterHandle(), mapName, &data, &size, &type) || !data) {
    delete[] data;
    return;
  }
  std::vector<u16string> listed;
  const auto* text = reinterpret_cast<const char16_t*>(data);
  const size_t units = size / sizeof(char16_t);
  // The value is a run of null-terminated names ended by an empty one: "A", null, "B", null, null
  // gives A and B. Both loops also stop at the data's size, so a missing terminator does not lead
  // past the buffer.
  for (size_t at = 0; at < units && text[at];) {
    u16string entry;
    while (at < units && text[at]) entry += text[at++];
    ++at;
    listed.push_back(entry);
  }
  delete[] data;
  if (listed.empty()) return;
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (core->EnumOptions(bin, &keywords, &count, -1, 0) != kCoreOk || !keywords) return;
  // Filled by walking the options upwards, so the positions come out in ascending order. The
  // single pass with a cursor further down depends on that.
  std::vector<int32_t> collected;
  for (int32_t i = 0; i < count; ++i)
    for (const u16string& entry : listed)
      if (keywords[i] && platform::EqualsNoCase(keywords[i], entry)) collected.push_back(i);
  FreePointerArray(reinterpret_cast<void**>(keywords), count);
  OPTITEM* item = nullptr;
  if (collected.empty() || core->GetFeatureItem(bin, &item, -1, 0) != kCoreOk || !item || !item->pOptType) return;
  size_t cursor = 0;
  for (WORD i = 0; i < item->pOptType->Count && cursor < collected.size(); ++i) {
    OPTPARAM& p = item->pOptType->pOptParam[i];
    if (!IsText(p.pData) || collected[cursor] != int32_t(i)) continue;
    ++cursor;
    // A bin that carries the constraint mark stays hidden even though the printer lists it.
    if ((p.Flags & OPTPF_HIDE) && !(p.Flags & OPTPF_OVERLAY_WARNING_ICON)) {
      p.Flags &= BYTE(~OPTPF_HIDE);
      // The current selection is applied again after the flag changes, which leaves the user's bin
      // choice as it was.
      core->ApplyOptItemSelection(item, item->Sel, 1);
    }
  }
}

// ---- the maximum sheets per fold set ----

void CJXOutputTab::LoadFoldSheetLimits(PageContext* context) {
  // Both limits start at 0, which means unknown. UpdateMaxSheetsControls then offers no count, so
  // a missing core or unit needs no further handling.
  cFoldLimit_ = vFoldLimit_ = 0;
  IJXCoreUIHelper* core = Core();
  if (!core) return;
  if (Class(context) == kProductVerod) {
    bool c = false, v = false;
    const u16string cUnit = CurrentOption(u"PCCFoldUnit", &c);
    const u16string vUnit = CurrentOption(u"PCVFoldUnit", &v);
    // This family has fixed limits, 3 sheets for C-folds and 5 for V-folds, given only when the
    // unit's option can be read and is not NOTINSTALLED.
    if (c && cUnit != u"NOTINSTALLED") cFoldLimit_ = 3;
    if (v && vUnit != u"NOTINSTALLED") vFoldLimit_ = 5;
    return;
  }
  // Reads a 32-bit limit from the printer's cached values. A missing or short value gives 0, and
  // so does -1. The bytes are copied out instead of read through a cast, so alignment does not
  // matter, and the buffer is released on every path.
  auto cached = [&](const char16_t* name) -> int32_t {
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    int32_t value = 0;
    if (CJXUtility::ReadBidiCacheValue(core->GetPrinterHandle(), name, &data, &size, &type) && data && size >= 4)
      std::memcpy(&value, data, 4);
    delete[] data;
    return value == -1 ? 0 : value;
  };
  cFoldLimit_ = cached(u"PC_CFold_MaxSheets");
  vFoldLimit_ = cached(u"PC_VFold_MaxSheets");
}

// Keeps the sheet count box in step with the fold. With fromEdit false the stored count is written
// to the box; with true the typed count is checked against the limit and stored.
void CJXOutputTab::UpdateMaxSheetsControls(PageContext* context, bool fromEdit) {
  IJXCoreUIHelper* core = Core();
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  const bool applies = core && (cls == kProductVerod ||
                                (GetPrintContractLevel(core->GetPrinterHandle()) == 2 &&
                                 tree->GetFoldUnitType(2) == 27));
  bool found = false;
  const u16string fold = applies ? CurrentOption(u"PCFolding", &found) : u16string();
  // An unreadable fold option leaves the controls as they are, while a fold that has no sheet
  // count hides them further down.
  if (applies && !found) return;
  int32_t limit = 0;
  // Kept apart from the limit: a C-fold or V-fold whose limit is 0 is still a known kind, so its
  // controls are not hidden but left untouched.
  bool kind = false;
  for (const char16_t* c : {u"PCInwardCFoldLeftUp", u"PCInwardCFoldRightDown", u"PCOutwardCFoldLeftUp",
                            u"PCOutwardCFoldRightDown"})
    if (StartsWith(fold, c)) limit = cFoldLimit_, kind = true;
  for (const char16_t* v : {u"PCInwardVFold", u"PCOutwardVFold"})
    if (StartsWith(fold, v)) limit = vFoldLimit_, kind = true;
  if (!applies || !kind) {
    for (int id : {kMaxSheetsLabel, kMaxSheets, kMaxSheetsRange}) ShowEnable(control(id), false);
    return;
  }
  if (limit == 0) return;
  for (int id : {kMaxSheetsLabel, kMaxSheets}) ShowEnable(control(id), true);
  ShowWindow(control(kMaxSheetsRange), SW_SHOW);
  char16_t range[64] = {};
  // A limit of 5 reads "(1 - 5)". The longest 32-bit number still fits the 64 characters, and the
  // zero-filled buffer supplies the terminator.
  const u16string text = u"(1 - " + platform::FromUtf8(std::to_string(limit)) + u")";
  std::char_traits<char16_t>::copy(range, text.c_str(), text.size());
  SetWindowTextW(control(kMaxSheetsRange), range);
  JXBlock working = tree->workingSettings().View();
  if (!fromEdit) {
    const DWORD value = working.U32(kMaxSheetsPerFoldSetField);
    // A stored 0 means no count was set and is shown as 1; the stored value itself is not changed.
    const u16string shown = platform::FromUtf8(std::to_string(value == 0 ? 1 : value));
    SetMaxSheetsText(shown.c_str());
    return;
  }
  char16_t typed[256] = {};
  GetWindowTextW(control(kMaxSheets), typed, 255);
  if (typed[0] == u'0') {
    // A leading zero is shown as the smallest count, and the value stored is
    // the one the user sees.
    SetMaxSheetsText(u"1");
    working.SetU32(kMaxSheetsPerFoldSetField, 1);
    return;
  }
  uint64_t value = 0;
  // Reading stops at the first character that is not a digit, so "12a" gives 12. The cap after
  // each digit keeps a long entry from overflowing; with a limit of 5 the 12 is then replaced by
  // 5, both in the box and in the settings.
  for (size_t i = 0; typed[i] >= u'0' && typed[i] <= u'9'; ++i) value = std::min<uint64_t>(value * 10 + (typed[i] - u'0'), 0xFFFFFFFFu);
  if (value > uint64_t(uint32_t(limit))) {
    value = uint32_t(limit);
    const u16string shown = platform::FromUtf8(std::to_string(value));
    SetMaxSheetsText(shown.c_str());
  }
  // An emptied box stores nothing, so the previous count survives while the user is retyping.
  if (typed[0]) working.SetU32(kMaxSheetsPerFoldSetField, DWORD(value));
}

void CJXOutputTab::SetMaxSheetsText(const char16_t* text) {
  // The page's own text is no typing: its change notification is not a
  // value the user entered.
  settingMaxSheets_ = true;
  // The edit control sends its change notification before this call returns, so the flag covers
  // exactly that time.
  SetWindowTextW(control(kMaxSheets), text);
  settingMaxSheets_ = false;
}

// ---- face control ----

namespace {
// Sets both buttons and the core option together, with index 0 for face down and 1 for face up.
// Another name changes nothing.
void SetFaceFromName(CJXOutputTab* tab, IJXCoreUIHelper* core, const u16string& name) {
  if (platform::EqualsNoCase(name, u"FaceDown")) {
    SendMessageW(tab->control(kFaceDown), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(tab->control(kFaceUp), BM_SETCHECK, BST_UNCHECKED, 0);
    SelectCoreFeatureOptionIndex(core, u"FaceControl", 0, 1);
  } else if (platform::EqualsNoCase(name, u"FaceUp")) {
    SendMessageW(tab->control(kFaceDown), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageW(tab->control(kFaceUp), BM_SETCHECK, BST_CHECKED, 0);
    SelectCoreFeatureOptionIndex(core, u"FaceControl", 1, 1);
  }
}
}  // namespace

// A bin keyword may carry the face after its first underscore. If it does, the bin decides the
// face and the buttons are locked; if not, they show the core's own setting and the user may
// choose.
void CJXOutputTab::UpdateFaceControlButtons(PageContext* context) {
  bool found = false;
  const u16string bin = CurrentOption(Keyword(OutputFunction::kBin, context), &found);
  if (!found) return;
  const size_t underscore = bin.find(u'_');
  if (underscore == u16string::npos) {
    bool face = false;
    int32_t index = -1;
    IJXCoreUIHelper* core = Core();
    face = core && core->GetOptionIndex(u"FaceControl", &index, -1, 0) == kCoreOk;
    if (face) {
      // Index 1 is face up, matching SetFaceFromName; other values show as face down.
      SendMessageW(control(kFaceDown), BM_SETCHECK, index == 1 ? BST_UNCHECKED : BST_CHECKED, 0);
      SendMessageW(control(kFaceUp), BM_SETCHECK, index == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    for (int id : {kFaceDown, kFaceUp}) EnableWindow(control(id), TRUE);
    return;
  }
  const size_t end = bin.find(u'_', underscore + 1);
  // The face is the part between the first and second underscore, or up to the end if there is one
  // underscore. In "Bin1_FaceDown_X" these stand at 4 and 13, so 8 characters from 5 give
  // "FaceDown".
  const u16string face = bin.substr(underscore + 1, end == u16string::npos ? u16string::npos : end - underscore - 1);
  SetFaceFromName(this, Core(), face);
  for (int id : {kFaceDown, kFaceUp}) EnableWindow(control(id), FALSE);
}

void CJXOutputTab::RunStaplingToFaceControlMacro(PageContext* context) {
  CJXXmlParser* xml = context->xmlParser;
  bool found = false;
  const u16string staple = CurrentOption(Keyword(OutputFunction::kStaple, context), &found);
  // The macro is run only for a staple that is really chosen; None or an unreadable option has no
  // bearing on the face.
  if (xml && xml->loaded && found && staple != u"None") xml->RunMacro(u"macro_Stapling_to_FaceControl", Core());
}

void CJXOutputTab::RunFaceControlToStaplingMacro(PageContext* context) {
  CJXXmlParser* xml = context->xmlParser;
  bool found = false;
  CurrentOption(u"FaceControl", &found);
  if (!xml || !xml->loaded || !found) return;
  xml->RunMacro(u"macro_FaceControl_to_Stapling", Core());
  // The macro may have changed the staple option in the core, so the list is synchronised
  // afterwards.
  context->treeView->SyncControlWithFeature(0, Keyword(OutputFunction::kStaple, context), control(kStaple), nullptr,
                                            nullptr, 2, 0, 0, nullptr);
}

// The macro judges one selected media, so each stored media is put into the core's item 12 in
// turn, the macro is run, and a selection it has moved is written back to the settings. Item 12 is
// only borrowed for this and must be set again at the end.
void CJXOutputTab::CheckMediaAgainstFaceControl(PageContext* context) {
  if (!HasFeature(u"FaceControl")) return;
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  CJXXmlParser* xml = context->xmlParser;
  PageContext* paper = context->ui ? context->ui->pageContext(kPagePaperQuality) : nullptr;
  // The paper page's parser and media list are preferred; this page's own serve when that page has
  // no context.
  if (paper && paper->xmlParser) xml = paper->xmlParser;
  PageContext* lists = paper ? paper : context;
  JXBlock working = tree->workingSettings().View();
  struct Media {
    size_t media;
    size_t enabled;  // 0: no switch of its own
  };
  std::vector<Media> checked = {{4248, 0}};
  if (working.U32(4208) == 1)
    checked.insert(checked.end(), {{4216, 0}, {8704, 0}, {4240, 4220}, {8712, 8736}, {8728, 8732}, {8720, 8744}});
  for (const Media& m : checked) {
    // A media with a switch field of its own is skipped while that field is 0, so its stored value
    // stays as it is.
    if (m.enabled && working.U32(m.enabled) == 0) continue;
    if (!xml || !xml->loaded) continue;
    const int32_t id = int32_t(working.U32(m.media));
    const int32_t index = lists->queueInfo && lists->queueInfo->mediaTypeCount ? GetMediaTypeIndexForId(id, lists) : 0;
    SelectCoreItemByDMPubID(core, 12, -1, index < 0 ? 0 : index);
    xml->RunMacro(u"macro_FaceControl", core);
    OPTITEM* item = nullptr;
    // The item is read again because the macro may have moved it. An id not in the list has a
    // negative index, so entry 0 is tried instead; the selection then differs from the index and
    // the id of the selected entry replaces the unknown one.
    if (GetCoreItemByDMPubID(core, 12, -1, &item) == kCoreOk && item && item->Sel != index)
      working.SetU32(m.media, DWORD(GetMediaTypeIdAt(item->Sel, lists)));
  }
  // Read afresh, since the loop may have replaced this id. Without this step item 12 would be left
  // on whichever media was checked last.
  const int32_t other = int32_t(working.U32(4248));
  const int32_t otherIndex =
      lists->queueInfo && lists->queueInfo->mediaTypeCount ? GetMediaTypeIndexForId(other, lists) : 0;
  SelectCoreItemByDMPubID(core, 12, -1, otherIndex < 0 ? 0 : otherIndex);
}
