// The Output page object and its dialog procedure: initialisation,
// activation, leaving and apply, the controls' texts and help, the
// orientation turn of the preview, face control, the selection changes of the
// four finishing lists and whether the page differs from its state when it
// became active.
#include <cstring>
#include <string>

#include "foundation/jx_dialog_utility.h"
#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/print_contract_caps.h"
#include "foundation/html_help.h"
#include "foundation/page_banners.h"
#include "foundation/ui_controls.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/preview/preview_fill.h"
#include "ui/core/about_tab.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/features/settings_fields.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/base/watermark_texts.h"
#include "ui/preview/page_preview.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/tabs/output_tab.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/user.h"

using std::u16string;
using namespace output_ids;

// The position of an id here is also the index of its window in controls_ and of its rectangle in
// rects_, so control(), recorded(), BindControls and RecordControlRects depend on this one order.
// For example 527 sits at index 0 and belongs to controls_[0] and rects_[0]. For an id missing
// from the table, control() returns null and recorded() an empty rectangle, even if the dialog has
// such a control.
const int kOutputControlIds[kOutputControlCount] = {527, 534, 445,  1086, 532, 518, 530, 521, 2036,
                                                    2035, 2037, 676, 544,  675, 1088, 1087, 352, 358,
                                                    354, 816, 817, 442,  441, 889, 111,  409, 410};

namespace {

// Null until OnInitDialog stores the context in DWLP_USER; DialogProc turns away messages that
// arrive earlier.
PageContext* ContextOf(HWND page) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER)); }
// Hiding a window does not disable it, and a hidden but enabled control can still react to its
// mnemonic key, so both states are switched together.
void ShowEnable(HWND control, bool on) {
  ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  EnableWindow(control, on ? TRUE : FALSE);
}
// An indeterminate box, and a null handle for which SendMessageW returns 0, both count as not
// checked.
bool Checked(HWND control) { return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// The fallback is used when the resource lookup yields no characters. The copy takes the
// terminator along if it fits; a longer fallback is cut and the last cell is set to zero. The
// fallback must not be null and size must be at least 1.
void LoadText(HMODULE module, int id, const char16_t* fallback, char16_t* out, int size) {
  if (LoadStringForUILanguage(module, UINT(id), out, size) > 0) return;
  std::char_traits<char16_t>::copy(out, fallback, std::min<size_t>(std::char_traits<char16_t>::length(fallback) + 1, size_t(size)));
  out[size - 1] = 0;
}
// Tells which of the two preview buttons applies. Two or four pages per sheet swap the answer:
// portrait with 1 page gives true, portrait with 2 gives false, and landscape (2) with 4 gives
// true. An orientation other than 2 counts as portrait.
bool Upright(JXBlock working) {
  const DWORD nup = working.U32(treefield::kPagesPerSheet);
  const bool turned = nup == 2 || nup == 4;
  const bool portrait = working.U16(treefield::kOrientation) != 2;
  return portrait != turned;
}

}  // namespace

// ---- the object ----

CJXOutputTab::CJXOutputTab() = default;
CJXOutputTab::~CJXOutputTab() = default;

// Searches the id table and returns the handle cached by BindControls. Null means either an id
// outside the table or a control that the dialog template lacks, so callers that go on to use the
// window must allow for it.
HWND CJXOutputTab::control(int id) const {
  for (int i = 0; i < kOutputControlCount; ++i)
    if (kOutputControlIds[i] == id) return controls_[i];
  return nullptr;
}

// An id outside the table yields a reference to one shared empty rectangle, so the returned
// reference stays valid in that case too.
const RecordedRect& CJXOutputTab::recorded(int id) const {
  static const RecordedRect kNone{};
  for (int i = 0; i < kOutputControlCount; ++i)
    if (kOutputControlIds[i] == id) return rects_[i];
  return kNone;
}

// Null before OnInitDialog has set tree_; the feature helpers below test for this before using the
// core.
IJXCoreUIHelper* CJXOutputTab::Core() const { return tree_ ? tree_->coreHelper() : nullptr; }

// Takes the first source that has an answer: the type the tree already knows, then the one in the
// working settings, then the core helper. Zero in either of the first two means unknown and falls
// through to the next. Without a tree the answer is false.
bool CJXOutputTab::PostScript() const {
  if (!tree_) return false;
  if (tree_->knownPdlType()) return tree_->knownPdlType() == int32_t(PDL_PS);
  const DWORD working = tree_->workingSettings().View().U32(treefield::kPdlType);
  if (working) return working == PDL_PS;
  IJXCoreUIHelper* core = Core();
  return core && core->GetPDLType() == int(PDL_PS);
}

// The context's tree takes precedence over tree_, and 0 is returned when neither exists.
int32_t CJXOutputTab::Class(PageContext* context) {
  CJXTreeView* tree = context && context->treeView ? context->treeView : tree_;
  return tree ? tree->GetProductClass() : 0;
}

bool CJXOutputTab::HasFeature(const char16_t* keyword) const {
  IJXCoreUIHelper* core = Core();
  return core && keyword && core->HasFeature(keyword, -1, 0) != 0;
}

// Stricter than HasFeature: the feature's item must exist, carry an option type and offer at least
// one option.
bool CJXOutputTab::HasOptions(const char16_t* keyword) const {
  IJXCoreUIHelper* core = Core();
  OPTITEM* item = nullptr;
  return core && keyword && core->GetFeatureItem(keyword, &item, -1, 0) == kCoreOk && item && item->pOptType &&
         item->pOptType->Count > 0;
}

// Returns a copy of the selected option's name. An empty string alone does not tell a failed
// lookup from an empty name, so callers that must know pass found.
u16string CJXOutputTab::CurrentOption(const char16_t* keyword, bool* found) const {
  char16_t* text = nullptr;
  const bool ok = keyword && GetCoreFeatureOption(Core(), keyword, &text) == kCoreOk && text;
  u16string out = ok ? u16string(text) : u16string();
  // The helper hands over an array that this method owns. It has been copied into out by now, and
  // deleting null after a failed lookup has no effect.
  delete[] text;
  if (found) *found = ok;
  return out;
}

// Does nothing for a null keyword or a feature the core does not have, so handlers may call it
// without testing the printer's features first.
void CJXOutputTab::SelectIndex(const char16_t* keyword, int32_t index) {
  if (keyword && HasFeature(keyword)) SelectCoreFeatureOptionIndex(Core(), keyword, index, 1);
}

// Gives -1 for a missing list as well as for one without a selection (CB_ERR). The handlers test
// for > 0, which puts both cases together with the first entry.
int CJXOutputTab::ListIndex(int id) const {
  HWND list = control(id);
  return list ? int(SendMessageW(list, CB_GETCURSEL, 0, 0)) : -1;
}

// Uses xmlParser unchecked; the callers on this page first test that it exists and is loaded.
void CJXOutputTab::RunStaplingConstraints(PageContext* context) {
  // The helper XML's staple rules read the sheet's physical orientation.
  context->treeView->UpdatePhysicalOrientation();
  context->xmlParser->RunMacro(u"macro_StaplingConstraints", Core());
}

void CJXOutputTab::RepaintPreview(bool erase) {
  // The preview is painted by the page over the area of the two buttons; the
  // buttons themselves are not invalidated, so drawing them (WM_DRAWITEM)
  // cannot start another round of drawing.
  RECT area{};
  // Nothing is invalidated before BindControls has set page_, or when no rectangle can be found
  // for the two buttons.
  if (page_ && GetControlsInvalidRect(page_, kPreviewPortrait, kPreviewLandscape, &area))
    InvalidateRect(page_, &area, erase ? TRUE : FALSE);
}

// ---- binding, texts and places ----

void CJXOutputTab::BindControls(HWND page) {
  // Has to run before the texts are set and the rectangles recorded, since both work from these
  // cached handles. A control absent from the template is stored as null.
  page_ = page;
  for (int i = 0; i < kOutputControlCount; ++i) controls_[i] = GetDlgItem(page, kOutputControlIds[i]);
}

void CJXOutputTab::SetControlTexts() {
  struct Row {
    int id;
    int text;
    const char16_t* fallback;
  };
  // Accessory type 19 changes only the staple label, to resource 7142 with a fallback that names
  // the booklet as well.
  const bool booklet = tree_ && tree_->GetOutputAccessoryType() == 19;
  const Row rows[] = {{kFeaturesGroup, 4005, u"Output Features"},
                      {kStapleLabel, booklet ? 7142 : 4006, booklet ? u"&Staple/Booklet:" : u"&Staple:"},
                      {kOffset, 7138, u"&Offset"},
                      {kPunchLabel, 4007, u"&Punch:"},
                      {kFoldLabel, 6221, u"Fo&ld:"},
                      {kFoldingAdjustments, 6222, u"&Folding Adjustments..."},
                      {kImageShift, 4044, u"&Image Shift"},
                      {kImageShiftSettings, 5420, u"Image shift s&ettings..."},
                      {kNoteGroup, 7179, u"Note"},
                      {kNoteText, 7178, u"Orientation must match document orientation for expected output"},
                      {kBinGroup, 802, u"Output Bin Options"},
                      {kBinLabel, 803, u"Bin:"},
                      {kFaceDown, 4654, u"Face Down (Faster)"},
                      {kFaceUp, 4655, u"Face Up (Straightest Path)"},
                      {kPreviewPortrait, 3072, u"Portrait"},
                      {kPreviewLandscape, 3073, u"Landscape"},
                      {kHelp, 797, u"&Help"}};
  // Controls the template lacks are skipped, so one table serves templates with different sets of
  // controls.
  for (const Row& r : rows)
    if (HWND window = control(r.id)) SetResourceText(r.text, window, r.fallback);
  char16_t text[256] = {};
  LoadText(resourceModule(), 6603, u"A&bout...", text, 256);
  SetWindowTextW(control(kAbout), text);
  char16_t label[256] = {};
  // The limit of 254 in a buffer of 256 leaves room for the colon: at most 253 characters are
  // loaded, so the colon lands at index 253 at the latest and the new terminator at 254.
  if (LoadStringForUILanguage(resourceModule(), 7625, label, 254) > 0) {
    const size_t n = std::char_traits<char16_t>::length(label);
    label[n] = u':';
    label[n + 1] = 0;
  } else {
    LoadText(nullptr, 0, u"Maximum Sheets per set:", label, 256);
  }
  SetWindowTextW(control(kMaxSheetsLabel), label);
}

// Stores the places of the listed finishing and bin controls in page coordinates, for recorded()
// to return. OnInitDialog calls this before its control updates, so the rectangles are those the
// dialog opened with.
void CJXOutputTab::RecordControlRects() {
  for (int id : {kBinGroup, kFeaturesGroup, kBinLabel, kBin, kStapleLabel, kStaple, kOffset, kPunchLabel, kPunch, kFoldLabel, kFold,
                 kFoldingAdjustments, kMaxSheetsLabel, kMaxSheets, kMaxSheetsRange, kImageShift,
                 kImageShiftSettings}) {
    for (int i = 0; i < kOutputControlCount; ++i) {
      if (kOutputControlIds[i] != id || !controls_[i]) continue;
      RecordedRect& r = rects_[i];
      GetWindowRect(controls_[i], &r.rect);
      // GetWindowRect answers in screen coordinates. Passing two points makes the system treat
      // them as a rectangle, which keeps left below right even on a mirrored page, so the width
      // computed next stays positive.
      MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r.rect), 2);
      r.width = r.rect.right - r.rect.left;
      r.height = r.rect.bottom - r.rect.top;
    }
  }
}

// ---- help ----

int CJXOutputTab::BuildHelpMap(HelpTopicRow out[kHelpRows], PageContext* context) {
  // The rows depend on the current settings, so DialogProc builds the table anew for each help
  // request instead of keeping one.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  // Stays -1, the value the rows also use for labels and groups, unless the call below supplies a
  // help id for the bin list.
  int32_t binHelp = -1;
  tree->SyncControlWithFeature(0, Keyword(OutputFunction::kBin, context), nullptr, nullptr, nullptr, 6, 0, 0,
                               &binHelp);
  // Only the preview button that matches the current orientation gets a row; the other one has no
  // topic.
  const bool upright = Upright(tree->workingSettings().View());
  const HelpTopicRow rows[] = {
      {kFeaturesGroup, -1},
      {kStapleLabel, -1},
      {kStaple, 15106},
      {kPunchLabel, -1},
      {kPunch, 15312},
      {kFoldLabel, -1},
      {kFold, 15313},
      {kFoldingAdjustments, 15742},
      {kImageShift, 15310},
      {kImageShiftSettings, 15649},
      {kBinGroup, -1},
      {kBinLabel, -1},
      {kBin, CJXTreeView::IsDMCLocked(printer, nullptr, u"OutputBin") == 1 ? 15147 : binHelp},
      {kFaceDown, 15528},
      {kFaceUp, 15529},
      {upright ? kPreviewPortrait : kPreviewLandscape, 14060},
      {kLogoHolder, -1},
      {kHelp, 15054},
  };
  int n = 0;
  // At most kHelpRows - 1 rows are copied, so the last row is left for the loop below to fill with
  // zeros. Further rows would be dropped without notice, so kHelpRows must grow with the table.
  for (const HelpTopicRow& r : rows)
    if (n < kHelpRows - 1) out[n++] = r;
  for (int i = n; i < kHelpRows; ++i) out[i] = HelpTopicRow{0, 0};
  return n;
}

// Finds the control a context menu request is about, or null if there is nothing to explain. A
// window other than the page is taken as it is; for the page itself, the child under the screen
// point is looked up.
HWND CJXOutputTab::ContextHelpWindow(HWND page, HWND clicked, POINT screen) {
  HWND window = clicked;
  if (window == page) {
    POINT client = screen;
    ScreenToClient(page, &client);
    // Returns the page itself when no child lies under the point, and null when the point is
    // outside the page. Hidden and disabled children are found too, which is why visibility is
    // tested at the end.
    window = ChildWindowFromPoint(page, client);
    if (window == page) return nullptr;
    const int id = window ? GetDlgCtrlID(window) : 0;
    if (id == kBinGroup || id == kFeaturesGroup) {
      // A disabled control does not take the click itself: look for it under
      // the point inside the group; the group's own area shows nothing.
      DisabledChildSearch search{nullptr, window, screen};
      EnumChildWindows(page, FindDisabledChildAtPoint, reinterpret_cast<LPARAM>(&search));
      // Null if the search met no disabled child, which discards the group found before.
      window = search.found;
    }
  }
  if (!window || !IsWindowVisible(window)) return nullptr;
  return window;
}

// ---- the administrator's locks ----

void CJXOutputTab::ApplyDMCLocks(PageContext* context) {
  (void)context;
  // Only disables controls and does not enable them again when a lock is absent. A result other
  // than 1 from IsDMCLocked counts as not locked.
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (CJXTreeView::IsDMCLocked(printer, nullptr, u"OutputBin") == 1)
    for (int id : {kBinLabel, kBin, kBinGroup}) EnableWindow(control(id), FALSE);
  if (CJXTreeView::IsDMCLocked(printer, nullptr, u"Stapling") == 1) EnableWindow(control(kStaple), FALSE);
}

// ---- changed state ----

void CJXOutputTab::CaptureActivationState(PageContext* context) {
  // Records the option indices that UpdateChangedState later compares with. The order of the
  // keywords must match the bound table there, because both use activeSelections_ by position.
  IJXCoreUIHelper* core = Core();
  const char16_t* keywords[6] = {Keyword(OutputFunction::kBin, context), Keyword(OutputFunction::kStaple, context),
                                 Keyword(OutputFunction::kPunch, context), Keyword(OutputFunction::kFold, context),
                                 u"JXImageShift", u"CNOffset"};
  for (int i = 0; i < 6; ++i) {
    int32_t index = -1;
    // An unreadable feature is stored as -1, which makes UpdateChangedState skip it instead of
    // reporting a difference.
    activeSelections_[i] =
        core && keywords[i] && core->GetOptionIndex(keywords[i], &index, -1, 0) == kCoreOk ? index : -1;
  }
  int32_t face = -1;
  activeFaceUp_ = core && core->GetOptionIndex(u"FaceControl", &face, -1, 0) == kCoreOk ? face : -1;
}

// Compares the page with the state recorded by CaptureActivationState and tells the property
// sheet, which enables or disables its Apply button accordingly. The tests run from lists to
// settings to face control, and later ones are skipped once a difference is found. Returns 1 for a
// change on this page and 0 otherwise.
int CJXOutputTab::UpdateChangedState(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  struct Bound {
    int id;
    const char16_t* keyword;
    int checkBox;
  };
  const Bound bound[6] = {{kBin, Keyword(OutputFunction::kBin, context), 0},
                          {kStaple, Keyword(OutputFunction::kStaple, context), 0},
                          {kPunch, Keyword(OutputFunction::kPunch, context), 0},
                          {kFold, Keyword(OutputFunction::kFold, context), 0},
                          {kImageShift, u"JXImageShift", 1},
                          {kOffset, u"CNOffset", 1}};
  bool changed = false;
  for (int i = 0; i < 6 && !changed; ++i) {
    // The offset check box, the last row, takes part for this one product class only.
    if (i == 5 && cls != kProductZozuv) continue;
    // Either the feature could not be read at activation, or this printer has no keyword for the
    // function; in both cases there is nothing to compare with.
    if (activeSelections_[i] < 0 || !bound[i].keyword) continue;
    int32_t differs = 0;
    if (tree->SyncControlWithFeature(0, bound[i].keyword, control(bound[i].id), &differs, nullptr, 4,
                                     bound[i].checkBox, activeSelections_[i], nullptr) == 0 &&
        differs)
      changed = true;
  }
  JXBlock working = tree->workingSettings().View();
  // Orientation and the sheets per fold set are no list selections, so they are compared directly
  // between the working settings and the sheet's private devmode.
  if (!changed && pageParam() && pageParam()->pOEMDM) {
    JXBlock sheet = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
    changed = working.U16(treefield::kOrientation) != sheet.U16(treefield::kOrientation) ||
              working.U32(kMaxSheetsPerFoldSetField) != sheet.U32(kMaxSheetsPerFoldSetField);
  }
  // The radio button is turned into an option index, 1 for face up and 0 otherwise, the same
  // numbers OnFaceControl selects. If the index could not be read at activation, the page counts
  // as changed.
  if (!changed && HasFeature(u"FaceControl"))
    changed = activeFaceUp_ < 0 || (Checked(control(kFaceUp)) ? 1 : 0) != activeFaceUp_;
  if (foldAdjust_.changesPending) {
    changed = true;
    foldAdjust_.changesPending = 0;
  }
  HWND sheet = GetParent(page);
  // A change made on another page must keep the sheet marked as changed even if this page is back
  // at its starting state. It influences the message only, not the return value.
  const bool elsewhere = context->ui && context->ui->changedElsewhere == 1;
  SendMessageW(sheet, changed || elsewhere ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
  NoteQuickSetDifference(context);
  return changed ? 1 : 0;
}

// Marks the working settings as differing from their quick set. It sets the mark and does not
// clear it, so undoing a change on the page leaves the mark in place.
void CJXOutputTab::NoteQuickSetDifference(PageContext* context) {
  auto* sheetBlock = pageParam() ? static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM) : nullptr;
  // A zero QuickSetApplied in the sheet's own devmode, not the working copy, ends the comparison
  // early.
  if (!context->ui || !sheetBlock || sheetBlock->View().U32(JXOffset::QuickSetApplied) == 0) return;
  CPreSets& engine = context->ui->preSets();
  // The engine gets the current core and first page value before the comparisons below, so that
  // they do not run with those of an earlier call.
  engine.SetCoreHelper(Core());
  JXPrivateDevMode* block = &context->treeView->workingSettings();
  JXBlock working = block->View();
  engine.firstPageValue = working.I32(JXOffset::DifferentFirstPage);
  // The quick set the settings came from; without one nothing is compared.
  const PresetNode* quickSet = &engine.baseline;
  if (quickSet->Name().empty()) return;
  // The groups are compared from left to right and the first difference ends the test.
  if (engine.OutputSettingsDiffer(block, quickSet) || engine.SeparatorPageDiffers(block, quickSet) ||
      engine.DuplexOrientationDiffer(block, quickSet) || engine.FeatureOptionsDiffer(quickSet))
    working.SetU32(JXOffset::DiffersFromQuickSet, 1);
}

// ---- leaving the page ----

void CJXOutputTab::RecordSelectionIndices(PageContext* context) {
  // Translates each finishing list's selected entry into an option index of its feature, in the
  // order bin, staple, punch, fold. Entry and option numbers need not agree, hence the lookup
  // through FindOptParamForComboItem.
  IJXCoreUIHelper* core = Core();
  const OutputFunction functions[4] = {OutputFunction::kBin, OutputFunction::kStaple, OutputFunction::kPunch,
                                       OutputFunction::kFold};
  const int ids[4] = {kBin, kStaple, kPunch, kFold};
  for (int i = 0; i < 4; ++i) {
    OPTITEM* item = nullptr;
    const char16_t* keyword = Keyword(functions[i], context);
    if (!core || !keyword || core->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk || !item) continue;
    HWND list = control(ids[i]);
    if (!list) {
      // The feature exists but the page has no list for it, so an index from an earlier call is
      // overwritten with -1.
      selectionIndex[i] = -1;
      continue;
    }
    const int entry = int(SendMessageW(list, CB_GETCURSEL, 0, 0));
    // With nothing selected, the staple, punch and fold entries keep their earlier index. For the
    // bin, CB_ERR is passed on to the lookup.
    if (entry == CB_ERR && i > 0) continue;
    selectionIndex[i] = FindOptParamForComboItem(entry, list, item);
  }
}

// Runs when the page loses activation: it takes over the bin selection, settles page order and
// face orientation, records the list indices and stores the typed sheet limit. The early return
// for unfolded output still leaves that limit in a defined state, namely 0.
void CJXOutputTab::StoreSelections(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  tree->SyncControlWithFeature(0, Keyword(OutputFunction::kBin, context), control(kBin), nullptr, nullptr, 3, 0, 0,
                               nullptr);
  CheckMediaAgainstFaceControl(context);
  int32_t face = -1;
  // Only PostScript output with FaceControl at index 1, face up, sets the page order here;
  // otherwise it is left as it was.
  if (PostScript() && core && core->GetOptionIndex(u"FaceControl", &face, -1, 0) == kCoreOk && face == 1)
    tree->SetPageOrder(1);
  tree->GetOutputBinFaceOrientation();
  RecordSelectionIndices(context);
  JXBlock working = tree->workingSettings().View();
  working.SetI32(JXOffset::SettingsNameId, 4029);
  bool found = false;
  const u16string fold = CurrentOption(u"PCFolding", &found);
  const bool contract = core && GetPrintContractLevel(core->GetPrinterHandle()) == 2;
  // The limit applies only to folded output, and only with contract level 2 or the one product
  // class. Otherwise 0 is stored, so that a number typed earlier does not linger. The comparison
  // looks at the first four characters, so an option name that merely begins with None also counts
  // as no fold.
  if (!found || fold.compare(0, 4, u"None") == 0 || !(contract || Class(context) == kProductVerod)) {
    working.SetU32(kMaxSheetsPerFoldSetField, 0);
    return;
  }
  char16_t typed[256] = {};
  GetWindowTextW(control(kMaxSheets), typed, 255);
  uint64_t value = 0;
  // Reads leading digits and stops at the first other character, so "12a" gives 12 and an empty
  // box gives 0. The cap is applied after each digit: 4294967296 becomes 4294967295, and further
  // digits cannot overflow the 64-bit value.
  for (size_t i = 0; typed[i] >= u'0' && typed[i] <= u'9'; ++i)
    value = std::min<uint64_t>(value * 10 + uint64_t(typed[i] - u'0'), 0xFFFFFFFFu);
  working.SetU32(kMaxSheetsPerFoldSetField, DWORD(value));
}

// ---- the preview ----

void CJXOutputTab::LoadPreviewSettings(PageContext* context) {
  // The fill from the settings comes first and the page's own values are written over it, so an
  // assignment moved ahead of FillFromSettings could be lost.
  if (!context || !context->treeView) return;
  CJXTreeView* tree = context->treeView;
  JXBlock working = tree->workingSettings().View();
  char16_t none[256] = {};
  LoadText(resourceModule(), 874, u" [none]", none, 256);
  const DEVMODEW* publicDevmode = pageParam() ? pageParam()->pPublicDM : nullptr;
  // The sheet as every other page draws it; this page adds its covers, the
  // fold direction and the centring it offers.
  preview::FillFromSettings(tree, working, context->queueInfo,
                            publicDevmode ? publicDevmode->dmPaperSize : working.I16(JXOffset::PaperSize), none,
                            &preview_);
  // The button handles come from the cache, so BindControls must have run.
  preview_.portraitControl = control(kPreviewPortrait);
  preview_.landscapeControl = control(kPreviewLandscape);
  const auto& covers = tree->paperQuality;
  preview_.frontSheet2 = covers.previewFrontCoverFeeder;
  preview_.frontSheet1 = covers.previewFrontCover;
  preview_.backSheet1 = covers.previewBackCover;
  preview_.backSheet2 = covers.previewBackCoverFeeder;
  preview_.tabSheets = covers.previewTabSheets;
  preview_.foldInward = CurrentOption(u"FoldInward") == u"TRUE" ? 1 : 0;
  // The poster as the Finishing page holds it while the sheet is open.
  if (!preview_.posterMode && context->ui && context->ui->finishingTab().posterPrinting) {
    // Reached only when the fill has not already set a poster. The mode is then switched on even
    // if the tree reports poster printing as unavailable, but the grid and tile choices are filled
    // in only when it is available.
    preview_.posterMode = 1;
    if (tree->IsPosterPrintingAvailable()) {
      preview_.posterGrid = 2;
      // The tiles are consecutive 32-bit values, so tile 3 is read 12 bytes after the first.
      for (int i = 0; i < 4; ++i) preview_.tileSelected[i] = working.I32(JXOffset::PosterTiles + 4 * size_t(i));
    }
  }
  preview_.centerOnPage = platform::EqualsNoCase(CurrentOption(u"JXCenterOnPage"), u"TRUE") ? 1 : 0;
}

// ---- the dialog procedure ----

INT_PTR CALLBACK CJXOutputTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // A C++ exception must not travel through the window manager's calling code, so it ends here and
  // the message counts as not handled.
  try {
    PageContext* context = nullptr;
    // With WM_INITDIALOG the property sheet passes its page description in lParam, whose own
    // lParam is the context. Later messages carry no such pointer and take the context from the
    // window.
    if (message == WM_INITDIALOG) {
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
    } else {
      context = ContextOf(page);
    }
    auto* tab = context ? static_cast<CJXOutputTab*>(context->tab) : nullptr;
    // The message handlers use the tab, its page parameter, the private devmode and the tree
    // without further tests, so a message that arrives without one of them is refused here.
    if (!context || !tab || !tab->pageParam() || !tab->pageParam()->pOEMDM || !context->treeView) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    switch (message) {
      case WM_INITDIALOG:
        return tab->OnInitDialog(page, context);
      case WM_COMMAND:
        return tab->OnCommand(page, context, HIWORD(wParam), LOWORD(wParam));
      case WM_NOTIFY:
        return tab->OnNotify(page, context, reinterpret_cast<const NMHDR*>(lParam));
      case WM_PAINT: {
        // BeginPaint and EndPaint validate the window. Without the pair, the system would go on
        // sending WM_PAINT.
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(page, &paint);
        if (dc) DrawTabBanner(page, dc, tab->uiModule_);
        EndPaint(page, &paint);
        // The settings are gathered again only when a refill is due, while the preview itself is
        // loaded and painted with each WM_PAINT.
        if (PreviewRefillDue(tab->preview_)) tab->LoadPreviewSettings(context);
        if (context->preview) {
          context->preview->LoadSettings(tab->preview_);
          context->preview->Paint();
        }
        return TRUE;
      }
      case WM_DRAWITEM:
        // The owner-drawn buttons are not drawn here. Their area on the page is invalidated
        // instead, so the next WM_PAINT shows the preview there.
        tab->RepaintPreview(true);
        if (HWND printed = tab->control(kPrintedOn)) InvalidateRect(printed, nullptr, FALSE);
        return FALSE;
      case WM_SETCURSOR:
        return SetPreviewButtonCursor(page, kPreviewPortrait, kPreviewLandscape);
      case WM_ERASEBKGND:
        // FALSE leaves the erasing to the default dialog procedure.
        return FALSE;
      case WM_HELP:
      case WM_CONTEXTMENU: {
        HWND window = nullptr;
        if (message == WM_HELP) {
          const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
          window = info ? static_cast<HWND>(info->hItemHandle) : nullptr;
        } else {
          // The casts keep the sign: on a monitor left of the primary one x is negative, and
          // 0xFFFF must become -1 rather than 65535.
          const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
          window = tab->ContextHelpWindow(page, reinterpret_cast<HWND>(wParam), at);
        }
        if (!window || !IsWindowVisible(window)) return FALSE;
        HelpTopicRow table[kHelpRows] = {};
        tab->BuildHelpMap(table, context);
        char16_t topic[32] = {};
        // The count leaves out the final zero row. A control without a topic ends the request
        // before the help file is looked up.
        if (!CJXUtility::GetControlHelpTopic(window, table, kHelpRows - 1, topic, 32)) return FALSE;
        char16_t path[128] = {};
        const u16string file = context->treeView->workingSettings().View().Text(10336, 256);
        CopyHelpFilePath(path, file.c_str());
        ShowHtmlHelpTopic(path, window, topic);
        return FALSE;
      }
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

// Prepares the page in a fixed order: bind the controls, set texts, record places, fill the
// finishing lists, store the context, and finally capture the state for comparison. If the
// allocation fails, the context is not stored in the window, so DialogProc refuses the messages
// that follow.
BOOL CJXOutputTab::OnInitDialog(HWND page, PageContext* context) {
  tree_ = context->treeView;
  CJXTreeView* tree = tree_;
  const int32_t cls = tree->GetProductClass();
  // 1.
  baseBlock_ = tree->heapManager().Allocate(pageParam()->hOEMHeap, 4);
  if (!baseBlock_) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::memset(baseBlock_, 0, 4);
  imageShift_.SetPageParam(pageParam());
  foldAdjust_.SetPageParam(pageParam());
  uiModule_ = static_cast<HMODULE>(pageParam()->hModule);
  // 2.
  BindControls(page);
  SetControlTexts();
  RecordControlRects();
  if (context->ui)
    context->ui->preSets().InitQuickSetControls(page, &quickSetGroup_, &quickSetName_, &quickSetSave_,
                                                &quickSetDelete_);
  // 3.
  if (!tree->titleVersionAppended()) {
    // The flag is kept in the tree, not in this page, so the version is not appended again if this
    // method runs a second time with the same tree.
    tree->AppendVersionToSheetTitle(GetParent(page));
    tree->SetTitleVersionAppended(1);
  }
  // 4.
  if (cls != kProductStandard) FilterFoldOptions(context);
  UpdateBinControls(context);
  UpdateStapleControls(context);
  UpdatePunchControls(context);
  UpdateFoldControls(context);
  ShowHCOOutputBins(context);
  InitializeControls(context);
  ApplyFinishingLocks(context);
  // 5.
  CJXUtility::SubclassPrintedOnText(page);
  tree->EnsurePrivateDevmode();
  // From here on DialogProc can find the context. Notifications raised by the steps above were
  // turned away, while those from the steps below are handled.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context->ui) context->ui->NotePageCreated();
  // 6.
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // Versions before 6, that is before Windows Vista, get the extended context help style added to
  // the page's existing styles.
  if (GetVersionExW(&version) && version.dwMajorVersion < 6)
    SetWindowLongPtrW(page, GWL_EXSTYLE, GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // 8.
  if (tree->workingSettings().View().U16(treefield::kDuplex) != 1) tree->SetPageOrder(0);
  // 9.
  LoadFoldSheetLimits(context);
  UpdateMaxSheetsControls(context, false);
  // Comes last, so that selections adjusted during the set-up are part of the starting state and
  // are not reported as changes by the user.
  CaptureActivationState(context);
  return TRUE;
}

// Brings the page up to date with what other pages changed. It also runs after a quick set was
// chosen, so it must not assume that the page was inactive before.
void CJXOutputTab::OnSetActive(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  if (Class(context) != kProductStandard) FilterFoldOptions(context);
  OPTITEM* oem = nullptr;
  // The selection of core item 103 is taken as the orientation and copied to item 1 and to the
  // orientation feature, so the staple rules and controls that follow see the same value.
  if (GetCoreItemByDMPubID(core, 103, -1, &oem) == kCoreOk && oem) {
    SelectCoreItemByDMPubID(core, 1, -1, oem->Sel);
    SelectIndex(PostScript() ? u"JXOrientation" : u"Orientation", oem->Sel);
  }
  CJXXmlParser* xml = context->xmlParser;
  if (xml && xml->loaded) RunStaplingConstraints(context);
  InitializeControls(context);
  UpdateMaxSheetsControls(context, false);
  const int32_t index = tree->GetPropertyPageIndex(4);
  // Only ever raised, so going back to an earlier page does not lower it.
  if (index > tree->highestPageActivated) tree->highestPageActivated = index;
  if (context->ui) {
    PageContext* paper = context->ui->pageContext(kPagePaperQuality);
    // The page object may not exist yet, so both the context and its tab are tested before the
    // cast.
    if (paper && paper->tab) static_cast<CJXPaperMediaTab*>(paper->tab)->UpdatePageExceptionsCheck(paper);
  }
  RepaintPreview(false);
  // Stands after InitializeControls, as in OnInitDialog, so the locks act on controls that are
  // already set up.
  ApplyFinishingLocks(context);
  if (xml && xml->loaded)
    xml->RunFeatureMacros(PostScript() ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually", core);
  tree->SyncControlWithFeature(0, Keyword(OutputFunction::kBin, context), control(kBin), nullptr, nullptr, 2, 0, 0,
                               nullptr);
  if (context->ui) context->ui->preSets().SelectCurrentQuickSet(quickSetName_, quickSetSave_, quickSetDelete_);
  // The starting state is taken afresh on each activation, after the adjustments above, so
  // UpdateChangedState measures from the latest one.
  CaptureActivationState(context);
  (void)page;
}

INT_PTR CJXOutputTab::OnNotify(HWND page, PageContext* context, const NMHDR* header) {
  if (!header) return FALSE;
  CJXTreeView* tree = context->treeView;
  // Runs for each notification with a header, including codes the switch below does not handle.
  RepaintPreview(true);
  switch (header->code) {
    case UINT(PSN_SETACTIVE):
      OnSetActive(page, context);
      return 0;
    case UINT(PSN_KILLACTIVE):
      // The selections are stored whenever the page is left; returning 0 lets the sheet move on.
      StoreSelections(context);
      return 0;
    case UINT(PSN_APPLY): {
      const int32_t index = tree->GetPropertyPageIndex(4);
      if (index > tree->highestPageActivated) tree->highestPageActivated = index;
      if (context->ui) context->ui->preSets().DetachIfOptionsChanged();
      // Conflicts are resolved and colour constraints checked again before a possible commit, so
      // the committed settings include the results.
      tree->ResolveSettingConflicts();
      tree->RecheckColorSpaceConstraints();
      const bool last = context->ui && context->ui->NotePageApplied();
      // The document settings are committed only when NotePageApplied reports true, so pages
      // applied earlier do not commit a partly applied sheet.
      if (last) context->ui->CommitDocumentSettings();
      // Once applied, the changes of other pages no longer count, and UpdateChangedState can
      // report the sheet as unchanged again.
      if (context->ui) context->ui->changedElsewhere = 0;
      const LONG_PTR answer = context->ui ? context->ui->SetPageResult(pageIndex, CPSUI_OK) : 1;
      return answer > 0 ? 0 : 2;
    }
    case UINT(PSN_RESET):
      // Cancelling clears the changed mark and stores nothing here.
      SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
      return 0;
    default:
      return FALSE;
  }
}

// Quick set commands are offered first and end the handling if taken. After that the notification
// code decides: list selections, opening lists, the typed sheet limit, and clicks.
INT_PTR CJXOutputTab::OnCommand(HWND page, PageContext* context, WORD code, WORD id) {
  CJXTreeView* tree = context->treeView;
  if (context->ui) {
    QuickSetTarget target;
    target.settings = &tree->workingSettings();
    const int handled = context->ui->preSets().OnQuickSetCommand(
        page, code, id, quickSetName_, quickSetSave_, quickSetDelete_, &target,
        IsRightToLeftLanguage(GetUserDefaultUILanguage()) ? 1 : 0);
    // The page shows what the quick set chose.
    if (handled == 2) OnSetActive(page, context);
    if (handled) return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kBin: OnBinChanged(page, context); break;
      case kStaple: OnStapleChanged(page, context); break;
      case kPunch: OnPunchChanged(page, context); break;
      case kFold: OnFoldChanged(page, context); break;
      default: break;
    }
    return FALSE;
  }
  if (code == CBN_DROPDOWN) {
    // The width is fitted each time one of the four lists opens, because its entries can change
    // with the other selections.
    if (id == kBin || id == kStaple || id == kPunch || id == kFold) CJXUtility::FitComboDropWidth(control(id));
    return FALSE;
  }
  // EN_CHANGE is also sent when the program itself sets the text. The flag filters those out, so
  // only typing counts as a change.
  if (code == EN_CHANGE && id == kMaxSheets && !settingMaxSheets_) {
    UpdateMaxSheetsControls(context, true);
    UpdateChangedState(page, context);
    return FALSE;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case kHelp: {
      const u16string help = tree->workingSettings().View().Text(10336, 256);
      ShowContextHelp(page, 15243, help.c_str());
      return FALSE;
    }
    case kAbout: {
      CJXAboutDlg about;
      about.SetResourceModule(resourceModule());
      about.SetPageParam(pageParam());
      about.Run(uiModule_, page);
      return FALSE;
    }
    case kPreviewPortrait:
    case kPreviewLandscape:
      ToggleOrientation(page, context);
      return FALSE;
    case kImageShift:
      tree->SyncControlWithFeature(0, u"JXImageShift", control(kImageShift), nullptr, nullptr, 3, 1, 0, nullptr);
      return UpdateChangedState(page, context);
    case kOffset:
      tree->SyncControlWithFeature(0, u"CNOffset", control(kOffset), nullptr, nullptr, 3, 1, 0, nullptr);
      return UpdateChangedState(page, context);
    case kImageShiftSettings: {
      imageShift_.SetResourceModule(resourceModule());
      const int templ = tree->rightToLeft() ? IDD_DLG_IMAGE_SHIFT_RTL : IDD_DLG_IMAGE_SHIFT;
      // Leaving the dialog with anything but OK skips the comparison, so the sheet's changed mark
      // stays as it was.
      if (imageShift_.Run(uiModule_, templ, page, context) == IDOK) UpdateChangedState(page, context);
      return FALSE;
    }
    case kFoldingAdjustments: {
      foldAdjust_.SetResourceModule(resourceModule());
      const int templ = tree->rightToLeft() ? IDD_DLG_FOLDING_ADJUSTMENTS_RTL : IDD_DLG_FOLDING_ADJUSTMENTS;
      if (foldAdjust_.Run(uiModule_, templ, page, context) == IDOK) UpdateChangedState(page, context);
      return FALSE;
    }
    case kFaceDown: OnFaceControl(page, context, 0); return FALSE;
    case kFaceUp: OnFaceControl(page, context, 1); return FALSE;
    case kPrintedOn: {
      JXBlock working = tree->workingSettings().View();
      // Turns the stored region into a plain switch: zero becomes 1 and any other value becomes 0.
      working.SetU32(JXOffset::A4PaperRegion, working.U32(JXOffset::A4PaperRegion) ? 0 : 1);
      PaperLayoutFacts facts = PaperLayoutFacts::FromBlock(working);
      // Set again from the new region after the facts are read, so the printed-on text follows the
      // switch just made.
      facts.metric = working.U32(JXOffset::A4PaperRegion) != 0;
      UpdatePrintedOnText(facts, context->queueInfo, control(kPrintedOn), 0);
      InvalidateRect(control(kPrintedOn), nullptr, FALSE);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- the orientation turn ----

void CJXOutputTab::ToggleOrientation(HWND page, PageContext* context) {
  // Swaps portrait and landscape in the working settings, then in the core, then in the controls
  // that depend on them. The staple rules run after the core items are changed, since they would
  // otherwise judge the old orientation.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  JXBlock working = tree->workingSettings().View();
  const WORD current = working.U16(treefield::kOrientation);
  const bool known = current == 1 || current == 2;
  // Turns 1 into 2 and 2 into 1. Another value is kept; it counts as index 0 for the core items
  // below, and the focus is then left alone at the end.
  const WORD next = current == 2 ? 1 : current == 1 ? 2 : current;
  if (known) working.SetU16(treefield::kOrientation, next);
  const int32_t index = next == 2 ? 1 : 0;
  // Makes the option now selected in the core persistent, and does nothing if the feature cannot
  // be read or there is no ui.
  auto persist = [&](const char16_t* feature) {
    bool found = false;
    const u16string option = CurrentOption(feature, &found);
    if (found && context->ui) context->ui->SetPersistentFeatureOption(feature, option.c_str(), 0);
  };
  if (PostScript()) {
    bool found = false;
    const u16string option = CurrentOption(u"JXOrientation", &found);
    // PostScript keeps the orientation as a feature of its own, which is flipped by its current
    // option name; with a different name the selection stays.
    if (found && option == u"JXOrientationLandscape") SelectIndex(u"JXOrientation", 0);
    else if (found && option == u"JXOrientationPortrait") SelectIndex(u"JXOrientation", 1);
    persist(u"JXOrientation");
  }
  tree->RefreshFinishingAvailability();
  SelectCoreItemByDMPubID(core, 103, -1, index);
  SelectCoreItemByDMPubID(core, 1, -1, index);
  persist(u"Orientation");
  UpdateStapleControls(context);
  CJXXmlParser* xml = context->xmlParser;
  if (xml && xml->loaded) RunStaplingConstraints(context);
  const char16_t* staple = Keyword(OutputFunction::kStaple, context);
  bool found = false;
  const u16string option = CurrentOption(staple, &found);
  char16_t* value = nullptr;
  // The list shows display texts, not option names, so the current staple option is translated
  // before the matching entry is searched. This happens after InitializeControls, which would
  // otherwise be free to replace the selection.
  if (found && GetFeatureOptionValue(core, staple, option.c_str(), &value) == 0 && value) {
    InitializeControls(context);
    const LRESULT at = SendMessageW(control(kStaple), CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(value));
    if (at != CB_ERR) SendMessageW(control(kStaple), CB_SETCURSEL, WPARAM(at), 0);
  }
  delete[] reinterpret_cast<BYTE*>(value);
  tree->RecomputeDuplexMode();
  UpdateChangedState(page, context);
  if (HWND printed = control(kPrintedOn)) InvalidateRect(printed, nullptr, FALSE);
  RepaintPreview(true);
  // The view reads the settings as just changed, so the focus moves to the button of the new
  // orientation.
  if (known) SetFocus(control(Upright(working) ? kPreviewPortrait : kPreviewLandscape));
}

// ---- face control ----

void CJXOutputTab::OnFaceControl(HWND page, PageContext* context, int face) {
  // Face up cannot be combined with separator pages: each active kind is announced to the user and
  // then turned off before the feature is selected. Face down leaves them alone.
  if (face == 1) {
    JXBlock working = context->treeView->workingSettings().View();
    char16_t caption[256] = {}, text[256] = {};
    LoadText(resourceModule(), 6297, u"Separator Selection", caption, 256);
    if (working.U32(JXOffset::SeparatorPageKind) != 0) {
      LoadText(resourceModule(), 6296, u"Separator Page will be turned off for this feature", text, 256);
      CJXUtility::ShowMessage(nullptr, text, caption, MB_OK);
      working.SetU32(JXOffset::SeparatorPageKind, 0);
    }
    if (working.U32(JXOffset::SeparatorPageFlags) & 0x10) {
      LoadText(resourceModule(), 7487, u"Separator Page (Alternate) will be turned off for this feature", text, 256);
      CJXUtility::ShowMessage(nullptr, text, caption, MB_OK);
      // Clears the one bit and keeps the others, so flags of 0x13 become 0x03.
      working.SetU32(JXOffset::SeparatorPageFlags, working.U32(JXOffset::SeparatorPageFlags) & ~DWORD(0x10));
    }
  }
  SelectIndex(u"FaceControl", face);
  // The macro runs after the selection and before the four lists are refreshed, so they show its
  // effects.
  RunFaceControlToStaplingMacro(context);
  UpdateBinControls(context);
  UpdateStapleControls(context);
  UpdatePunchControls(context);
  UpdateFoldControls(context);
  UpdateChangedState(page, context);
  if (face == 1) RepaintPreview(false);
}

// ---- the selection changes ----

void CJXOutputTab::OnBinChanged(HWND page, PageContext* context) {
  // Each of the four selection handlers takes over its own list first and then refreshes the other
  // three. Here staple, punch and fold selections that conflict with the new bin are reset before
  // those lists are refreshed.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  tree->SyncControlWithFeature(0, bin, control(kBin), nullptr, nullptr, 3, 0, 0, nullptr);
  if (ListIndex(kBin) > 0) tree->ResetStraightPaperPath();
  ResetConstrained(Keyword(OutputFunction::kStaple, context));
  ResetConstrained(Keyword(OutputFunction::kPunch, context));
  ResetConstrained(Keyword(OutputFunction::kFold, context));
  UpdateStapleControls(context);
  UpdatePunchControls(context);
  UpdateFoldControls(context);
  ApplyFinishingExclusions(context);
  UpdateChangedState(page, context);
  RepaintPreview(true);
  bool found = false;
  const u16string option = CurrentOption(bin, &found);
  if (!found) return;
  // With automatic selection no particular bin is known, so neither its macros nor its face
  // orientation are applied.
  if (!platform::EqualsNoCase(option, u"Automatically Select")) {
    if (context->xmlParser && context->xmlParser->loaded) context->xmlParser->RunFeatureMacros(bin, core);
    if (core && GetPrintContractLevel(core->GetPrinterHandle()) == 2) {
      int32_t face = 0;
      GetOutputBinOrientation(option.c_str(), &face, core->GetPrinterHandle());
      // Only a reported face of 1 gives page order 1; a bin without a known orientation leaves
      // face at 0 and so gives order 0.
      tree->SetPageOrder(face == 1 ? 1 : 0);
    }
  }
  tree->SyncControlWithFeature(0, Keyword(OutputFunction::kStaple, context), control(kStaple), nullptr, nullptr, 2, 0,
                               0, nullptr);
}

// A real staple choice, an entry after the first, also affects the bin, the straight paper path
// and face control. The refresh of the other lists follows for either choice, and the
// product-specific booklet handling comes last.
void CJXOutputTab::OnStapleChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  const int32_t cls = Class(context);
  const char16_t* staple = Keyword(OutputFunction::kStaple, context);
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  tree->SyncControlWithFeature(0, staple, control(kStaple), nullptr, nullptr, 3, 0, 0, nullptr);
  if (ListIndex(kStaple) > 0) {
    tree->SyncControlWithFeature(0, bin, control(kBin), nullptr, nullptr, 2, 0, 0, nullptr);
    tree->ResetStraightPaperPath();
    RunStaplingToFaceControlMacro(context);
    tree->GetOutputBinFaceOrientation();
  }
  FilterFinishingForOrientation(context, 6);
  UpdateBinControls(context);
  UpdatePunchControls(context);
  UpdateFoldControls(context);
  ApplyFinishingExclusions(context);
  LayoutFinishingControls(context);
  ApplyFinishingLocks(context);
  CJXXmlParser* xml = context->xmlParser;
  if (xml && xml->loaded) RunStaplingConstraints(context);
  ResetConstrained(bin);
  UpdateChangedState(page, context);
  RepaintPreview(true);
  bool found = false;
  const u16string option =
      CurrentOption(cls == kProductVerod && PostScript() ? u"StapleLocation" : u"Stapling", &found);
  if (found && option != u"None") {
    if (xml && xml->loaded) xml->RunFeatureMacros(staple, core);
    // Choosing any other staple option ends fold and stitch for this class.
    if (cls == kProductDedev && option != u"FoldAndStitch_SH") tree->SetFoldAndStitch(0);
    if (cls == kProductVerod) {
      if (option == u"FoldAndStitch_PC") {
        // The booklet staple forces the Booklet bin and locks the list, so the user cannot pick
        // one that contradicts it. Other staple options unlock the list.
        SelectCoreFeatureOption(core, bin, u"Booklet", 1);
        EnableWindow(control(kBin), FALSE);
      } else {
        EnableWindow(control(kBin), TRUE);
      }
    }
    tree->SyncControlWithFeature(0, bin, control(kBin), nullptr, nullptr, 2, 0, 0, nullptr);
  } else if (cls == kProductVerod) {
    // Leaving the booklet staple gives the bin back.
    EnableWindow(control(kBin), TRUE);
  }
  SetFocus(page);
}

void CJXOutputTab::OnPunchChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  tree->SyncControlWithFeature(0, Keyword(OutputFunction::kPunch, context), control(kPunch), nullptr, nullptr, 3, 0,
                               0, nullptr);
  if (ListIndex(kPunch) > 0) {
    if (cls == kProductStandard || cls == kProductVerod) {
      // For these two classes punching puts the bin back to its first option, and the next call
      // brings the list into line with it.
      SelectIndex(bin, 0);
      tree->SyncControlWithFeature(0, bin, control(kBin), nullptr, nullptr, 2, 0, 0, nullptr);
      tree->ResetStraightPaperPath();
    } else if (cls == kProductDedev) {
      tree->SetFoldAndStitch(0);
    }
  }
  FilterFinishingForOrientation(context, 5);
  UpdateBinControls(context);
  UpdateStapleControls(context);
  UpdateFoldControls(context);
  ApplyFinishingExclusions(context);
  LayoutFinishingControls(context);
  UpdateChangedState(page, context);
  RepaintPreview(true);
}

// Folding shows or hides the adjustments button and can force the bin, depending on the product
// class. The steps for the Booklet bin stand at the end, after the refreshes.
void CJXOutputTab::OnFoldChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  const int32_t cls = Class(context);
  const char16_t* bin = Keyword(OutputFunction::kBin, context);
  tree->SyncControlWithFeature(0, Keyword(OutputFunction::kFold, context), control(kFold), nullptr, nullptr, 3, 0, 0,
                               nullptr);
  const bool folded = ListIndex(kFold) > 0;
  if (cls == kProductDedev && folded) tree->SetFoldAndStitch(0);
  // For this class the punch choices are determined again when the paper is legal or ledger,
  // before the punch list is brought up to date.
  if (cls == kProductZozuv && tree->IsLegalOrLedgerPaper(nullptr)) {
    tree->RefreshPunchingAvailability(0);
    const char16_t* punch = Keyword(OutputFunction::kPunch, context);
    tree->SyncControlWithFeature(0, punch, control(kPunch), nullptr, nullptr, 5, 0, 0, nullptr);
    tree->SyncControlWithFeature(0, punch, control(kPunch), nullptr, nullptr, 2, 0, 0, nullptr);
  }
  if (cls == kProductStandard || cls == kProductVerod) {
    if (folded) {
      ShowEnable(control(kFoldingAdjustments), true);
      // The bin starts from its first option; for one of the two classes the end of this method
      // then replaces it with Booklet.
      SelectIndex(bin, 0);
      tree->SyncControlWithFeature(0, bin, control(kBin), nullptr, nullptr, 2, 0, 0, nullptr);
      tree->ResetStraightPaperPath();
    } else {
      ShowEnable(control(kFoldingAdjustments), false);
      // Gives back the bin list, which an earlier fold had locked.
      if (cls == kProductVerod) EnableWindow(control(kBin), TRUE);
    }
    UpdateMaxSheetsControls(context, false);
  }
  UpdateBinControls(context);
  UpdateStapleControls(context);
  UpdatePunchControls(context);
  ApplyFinishingExclusions(context);
  LayoutFinishingControls(context);
  if (cls == kProductVerod && folded) {
    // Placed after the list updates, so the Booklet selection and the locked list are what remains
    // on the page when the comparison below runs.
    SelectCoreFeatureOption(Core(), bin, u"Booklet", 1);
    tree->SyncControlWithFeature(0, bin, control(kBin), nullptr, nullptr, 2, 0, 0, nullptr);
    EnableWindow(control(kBin), FALSE);
  }
  UpdateChangedState(page, context);
  RepaintPreview(true);
}
