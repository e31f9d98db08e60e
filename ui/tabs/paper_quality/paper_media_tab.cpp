// The Paper/Quality page object and its dialog procedure: initialisation,
// activation, apply, the controls' texts and handlers, and whether the page
// differs from the settings the sheet opened with.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/html_help.h"
#include "foundation/page_banners.h"
#include "foundation/queue_registration.h"
#include "foundation/ui_controls.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/settings_fields.h"
#include "ui/tabs/effects_tab.h"
#include "ui/tabs/paper_media_tab.h"
#include "page_util.h"
#include "win32/compstui.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

using std::u16string;
using namespace paper_ids;
using namespace paper_util;

// The order counts: controls_ takes it over, and the help search inside a group box returns the
// first control that matches. The -1 only holds a place and is skipped when the handles are
// collected.
const int kPaperMediaControlIds[65] = {
    429,  440,  674,  437,  439,  675,  492,  460,  902,  462,  430, 427, 431,  432, 433,  540,  536,
    538,  434,  435,  719,  436,  438,  493,  442,  441,  890,  889, 729, 677,  976, 1003, 443,  547,
    574,  542,  564,  549,  567,  382,  1046, 383,  721,  1047, 385, 714, 384,  711, 712,  392,  680,
    563,  720,  413,  111,  990,  1989, 409,  410,  995,  1049, -1,  2032, 2033, 2043};

namespace {

// Copies at most size - 1 characters and always writes the terminator, so size must be at least 1.
// A longer text is cut.
void CopyText(char16_t* out, size_t size, const char16_t* text) {
  size_t n = 0;
  for (; n + 1 < size && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

// Null until OnInitDialog has stored the context. Messages that reach the dialog before then are
// answered with FALSE by the dialog procedure.
PageContext* ContextOf(HWND page) { return reinterpret_cast<PageContext*>(GetWindowLongPtrW(page, DWLP_USER)); }

}  // namespace

// ---- the object ----

CJXPaperMediaTab::CJXPaperMediaTab() = default;

CJXPaperMediaTab::~CJXPaperMediaTab() {
  ReleaseImages();
  sources_.Clear();
}

void CJXPaperMediaTab::ReleaseImages() {
  if (warningIcon_) DestroyIcon(warningIcon_);
  if (coverMarker_) DestroyIcon(coverMarker_);
  warningIcon_ = nullptr;
  coverMarker_ = nullptr;
}

// Null means either that the id is not in the table or that the dialog template has no such
// control. Works only after InitControlHandles has run.
HWND CJXPaperMediaTab::control(int id) const {
  for (const auto& [cid, window] : controls_)
    if (cid == id) return window;
  return nullptr;
}

// Null until OnInitDialog has set tree_. PostScript() is then false and PaperFeature() gives
// PaperSize, so nothing that depends on the page language should be decided before that.
IJXCoreUIHelper* CJXPaperMediaTab::Core() const { return tree_ ? tree_->coreHelper() : nullptr; }
bool CJXPaperMediaTab::PostScript() const { return Core() && Core()->GetPDLType() == kPdlPostScript; }
const char16_t* CJXPaperMediaTab::PaperFeature() const { return PostScript() ? u"PageSize" : u"PaperSize"; }

void CJXPaperMediaTab::SelectFeatureIndex(const char16_t* feature, int32_t index) {
  SelectCoreFeatureOptionIndex(Core(), feature, index, 1);
}

void CJXPaperMediaTab::Redraw(std::initializer_list<int> ids) {
  // The null test matters: InvalidateRect with a null window repaints all windows of the desktop
  // instead of none.
  for (int id : ids)
    if (HWND window = control(id)) InvalidateRect(window, nullptr, TRUE);
}

void CJXPaperMediaTab::InitControlHandles(HWND page) {
  page_ = page;
  // The old handles are dropped first, since a page that is created again has new windows under
  // the same ids.
  controls_.clear();
  for (int id : kPaperMediaControlIds)
    if (id != -1) controls_.emplace_back(id, GetDlgItem(page, id));
  if (!warningIcon_) warningIcon_ = LoadIconW(nullptr, IDI_WARNING);
  constraintButton_.Attach(GetDlgItem(page, kConstraint), nullptr);
}

// ---- texts ----

void CJXPaperMediaTab::SetControlTexts(PageContext* context) {
  struct Row {
    int id;
    int text;
    const char16_t* fallback;
    // Lets a text depend on another control than its own. The imaging label and the red-eye box,
    // for example, both get their texts only while the imaging combo is visible.
    int visibleBy;  // the control whose visibility decides, 0 always
  };
  const bool colorLabel = context->treeView->GetColorQualityLabel(0);
  const Row rows[] = {
      {kPaperOptionsGroup, 827, u"Paper Options", 0},
      {kSizeLabel, 6190, u"Page si&ze:", 0},
      {kMargins, -1, u"Margins / Layout...", 0},
      {kCustom, 4252, u"Custom...", 0},
      {kBorderless, 4093, u"Borderless &Printing", kBorderless},
      {kBorderlessAutoFit, 4031, u"Borderless Auto &Fit", kBorderless},
      {kDifferentPaper, 3998, u"&Use Different Paper/Covers", kDifferentPaper},
      {kBackCover, 3999, u"Add a &Blank or Preprinted Cover", kDifferentPaper},
      {kSourceLabel, 5331, u"Paper &Source:", 0},
      {kTypeLabel, 6191, u"Paper &Type:", 0},
      {kExceptionsLabel, 6404, u"Speci&al pages:", kExceptionsLabel},
      {kExceptionsSettings, 5535, u"S&ettings...", kExceptionsSettings},
      {kPreviewPortrait, 3072, u"Portrait", 0},
      {kPreviewLandscape, 3073, u"Landscape", 0},
      {kExtendedMargins, 4962, u"&Extended Margins", kExtendedMargins},
      {kTransparencySeparator, 5433, u"&Transparency separator sheets:", kTransparencySeparator},
      {kQualityGroup, colorLabel ? 6422 : 823, colorLabel ? u"Color Quality" : u"Print Quality", 0},
      {kImagingLabel, 6614, u"Imaging Technologies:", kImaging},
      {kRedEye, 6389, u"Remo&ve red eye", kImaging},
      {kGlossLabel, 6570, u"&Gloss Level:", kGloss},
      {kOptimizeFor, 91, u"Optimize for", kOptimizeFor},
      {kEconoMode, 90, u"Ec&onoMode", kEconoMode},
      {kDrawingText, 4477, u"Dra&wings/Text", kDrawingText},
      {kImages, 4620, u"&Images", kImages},
      {kGlossFinish, 825, u"&Gloss Print Finish", kGlossFinish},
      {kMaximumDetail, 4478, u"&Maximum Detail", kMaximumDetail},
      {kQuietPrinting, -1, u"Quiet Printing", kQuietPrinting},
      {kPrintingHelp, 4219, u"Pri&nting Help", 0},
      {kHelp, 797, u"&Help", 0},
      {kEdgeToEdge, 240, u"Edge To Edge", 0},
  };
  for (const Row& r : rows) {
    HWND window = control(r.id);
    if (!window || (r.visibleBy && !IsWindowVisible(control(r.visibleBy)))) continue;
    SetResourceText(r.text, window, r.fallback);
  }
  if (IsWindowVisible(control(kImageEnhancement))) {
    char16_t** keywords = nullptr;
    int32_t count = 0;
    bool business = false;
    if (Core() && Core()->EnumOptions(u"JXDigitalImaging", &keywords, &count, -1, 0) == kCoreOk && keywords) {
      // One matching keyword is enough: JXBusinessPrinting among the options decides which of two
      // captions the button gets. If the options cannot be listed, the second caption is used.
      for (int32_t i = 0; i < count; ++i) business = business || (keywords[i] && u16string(keywords[i]) == u"JXBusinessPrinting");
      FreePointerArray(reinterpret_cast<void**>(keywords), count);
    }
    if (business) SetResourceText(4831, control(kImageEnhancement), u"JX &Digital Imaging");
    else SetResourceText(4858, control(kImageEnhancement), u"Vis Trel &Digital Photography");
  }
  if (HWND resolution = control(kResolution)) SetResourceText(3024, resolution, u"Resolution");
  char16_t about[256] = {};
  // The count of 10 covers the nine characters of the fallback and its terminator, though the
  // buffer was already cleared.
  if (LoadStringForUILanguage(resourceModule(), 6603, about, 256) <= 0)
    std::char_traits<char16_t>::copy(about, u"A&bout...", 10);
  SetWindowTextW(control(kAbout), about);
}

// ---- the changed state ----

namespace {

// The controls whose state counts for the changed mark, with their items.
struct Bound {
  int id;
  // Nonzero picks a standard item by its id, and then the feature names do not matter for the
  // lookup. Zero means that the item is found by keyword.
  BYTE item;
  const char16_t* feature;
  // Takes the place of the feature when the page language is PostScript; null means that both
  // languages use the same keyword.
  const char16_t* postScriptFeature;
  bool checkBox;
  // The print-quality control it is (counted only while the page shows it).
  int quality = 0;
};
// kAlways is 0 and so the default of Bound::quality: a row that names no group is compared
// whatever quality controls the page shows.
enum : int { kAlways = 0, kQualityGroups, kDetail, kOptimize, kPhotoFix };
constexpr Bound kBound[] = {{kTransparencySeparator, 0, u"OHTInterleave", nullptr, true},
                            {kEconoMode, 0, u"Economode", u"JCLEconomode", true},
                            {kExtendedMargins, 0, u"JXMarginType", nullptr, true},
                            {kBorderless, 0, u"JXBorderLessPhoto", nullptr, true},
                            {kBorderlessAutoFit, 0, u"JXBorderLessAutoFit", nullptr, true},
                            {kQuietPrinting, 0, u"JXQuietPrinting", nullptr, true},
                            {kGlossFinish, 0, u"PrintFinish", nullptr, true},
                            {kShowPreview, 0, u"JXPrintPreview", nullptr, true},
                            {kSizeCombo, 9, nullptr, nullptr, false},
                            {kRedEye, 0, u"JXRedEyeReduction", nullptr, true},
                            {kGloss, 0, u"JXBestGloss", nullptr, false},
                            {kEdgeToEdge, 0, u"EdgeToEdge_PC", nullptr, true},
                            {kPrintQuality, 0, u"PrintQualityGroup", nullptr, false, kQualityGroups},
                            {kMaximumDetail, 0, u"JXMaximumDetail", nullptr, true, kDetail},
                            {kImages, 0, u"JXOptimizeFor", nullptr, true, kOptimize},
                            {kImaging, 0, u"JXPhotoFixLaser", nullptr, false, kPhotoFix}};

}  // namespace

// Takes the starting values that UpdateChangedState compares with. It has to run at the very end
// of initialisation, because the rules run there move selections, and those moves would otherwise
// count as changes by the user. Features the printer lacks get no starting value and are never
// compared.
void CJXPaperMediaTab::CaptureOpenedSelections() {
  IJXCoreUIHelper* core = Core();
  opened_.clear();
  for (const Bound& b : kBound) {
    OPTITEM* item = nullptr;
    const char16_t* feature = PostScript() && b.postScriptFeature ? b.postScriptFeature : b.feature;
    // Standard items are looked up by id, the others by keyword. For PostScript the keyword may be
    // another one, and UpdateChangedState makes the same choice, so both must be kept alike.
    const int found = b.item ? GetCoreItemByDMPubID(core, b.item, -1, &item)
                             : core ? core->GetFeatureItem(feature, &item, -1, 0) : kCoreFailed;
    if (found != kCoreOk || !item) continue;
    // The images radio stands for one option: its check state is compared
    // with whether the sheet opened on that option, whatever its index.
    if (b.id == kImages) {
      bool known = false;
      const u16string option = Option(core, b.feature, &known);
      opened_.emplace_back(b.id, known && option == u"OptimizeImage" ? 1 : 0);
      continue;
    }
    opened_.emplace_back(b.id, int32_t(item->Sel));
  }
  openedIndexes_.clear();
  // The margins and layout button has no state of its own: its two features
  // count by their options.
  for (const char16_t* feature : {u"JXPrintWithMargins", u"JXBorderless", u"JXMarginType", u"JXLayoutType"}) {
    bool found = false;
    const int32_t index = OptionIndex(core, feature, &found);
    // Only features that exist now are remembered. The comparison later goes through this list, so
    // the others need no test there.
    if (found) openedIndexes_.emplace_back(feature, index);
  }
}

// Decides whether the sheet's Apply button should be on. The checks run from the page's flags
// through the controls and the private settings to the dialogs, and most are skipped once a
// difference is found. The result is always 0; the answer goes to the sheet by message.
int CJXPaperMediaTab::UpdateChangedState(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  bool changed = pageExceptionsChanged || tabSheetsChanged;
  const PrintQualityControlSet shown = GetPrintQualityControlSet(context);
  for (const Bound& b : kBound) {
    if (changed) break;
    // A quality control that the page does not show for this printer is left out, since its state
    // says nothing about a choice of the user.
    if ((b.quality == kQualityGroups && !shown.usesQualityGroups) || (b.quality == kDetail && !shown.hasMaximumDetail) ||
        (b.quality == kOptimize && !shown.hasOptimizeFor) || (b.quality == kPhotoFix && !shown.hasPhotoFix))
      continue;
    int32_t opened = -1;
    bool known = false;
    for (const auto& [id, value] : opened_)
      if (id == b.id) opened = value, known = true;
    // No starting value was taken for this control, so there is nothing to compare with and it
    // cannot count as changed.
    if (!known) continue;
    int32_t differs = 0;
    const char16_t* feature = PostScript() && b.postScriptFeature ? b.postScriptFeature : b.feature;
    // The comparison counts only when the call itself succeeds, that is returns 0. A feature that
    // cannot be read therefore does not mark the page as changed.
    if (tree->SyncControlWithFeature(b.item, feature, control(b.id), &differs, nullptr, 4, b.checkBox ? 1 : 0, opened,
                                     nullptr) == 0 &&
        differs)
      changed = true;
  }
  // The page's own fields against the settings the sheet opened with.
  JXPrivateDevMode* committedBlock = pageParam() ? static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM) : nullptr;
  JXBlock working = tree->workingSettings().View();
  if (!changed && committedBlock) {
    const JXBlock committed = committedBlock->View();
    _OPTITEM* source = Item(Core(), FeatureIdArg(4));
    const PrinterQueueInfo* queue = context->queueInfo;
    for (int g = 0; g < kGroups && !changed; ++g) {
      const paper_fields::GroupFields& f = FieldsOf(g);
      // Sources are compared only when the item has at least three options; with fewer, the
      // automatic source has at most one tray beside it.
      if (source && OptionCount(source) >= 3 && committed.I32(f.source) != working.I32(f.source)) changed = true;
      // Unlike the source, the medium is compared with the page's own groupMediaTypeId and not
      // with the working settings. A new medium has to reach that array to be noticed.
      if (queue && queue->mediaTypeCount && committed.I32(f.media) != groupMediaTypeId[g]) changed = true;
      // An offset of 0 means that the group has no field of its own for being switched on, so
      // there is nothing to compare.
      if (f.enabled && committed.I32(f.enabled) != working.I32(f.enabled)) changed = true;
    }
    for (size_t field : {paper_fields::kUseDifferentPaper, paper_fields::kTabSheetCoverEnabled})
      if (committed.I32(field) != working.I32(field)) changed = true;
    if (committed.U16(48) != working.U16(48)) changed = true;
  }
  for (const auto& [feature, opened] : openedIndexes_) {
    if (changed) break;
    bool found = false;
    const int32_t now = OptionIndex(Core(), feature, &found);
    // A feature that can no longer be read is passed over and does not count as a difference.
    if (found && now != opened) changed = true;
  }
  // The image-enhancement dialog's change counts once; the resolution
  // dialog's while its flag is set.
  if (imageEnhancementDlg.changed) {
    imageEnhancementDlg.changed = 0;
    changed = true;
  }
  if (resolutionDlg.changed) changed = true;
  if (!changed && context->ui && context->ui->changedElsewhere == 1) changed = true;
  HWND sheet = GetParent(page);
  // The page's handle goes along because the sheet keeps this state for each page: Apply is only
  // greyed when no other page still reports a change.
  SendMessageW(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
  // A page that left the applied quick set marks the settings as differing.
  if (committedBlock && committedBlock->View().U32(JXOffset::QuickSetApplied) != 0 && context->ui) {
    CPreSets& sets = context->ui->preSets();
    sets.SetCoreHelper(Core());
    // Set before the comparisons below, which are made through the same object and should see the
    // page's present value.
    sets.firstPageValue = working.I32(paper_fields::kUseDifferentPaper);
    const PresetNode* quickSet = &sets.baseline;
    JXPrivateDevMode* block = &tree->workingSettings();
    // A baseline without a name means that there is no quick set to compare with. The mark is only
    // ever set here; a later return to the same values does not clear it in this method.
    if (!quickSet->Name().empty() &&
        (sets.PaperSettingsDiffer(block, quickSet) || sets.SeparatorPageDiffers(block, quickSet) ||
         sets.FeatureOptionsDiffer(quickSet) || sets.DuplexOrientationDiffer(block, quickSet)))
      working.SetU32(JXOffset::DiffersFromQuickSet, 1);
  }
  return 0;
}

// ---- the user's media ----

void CJXPaperMediaTab::StoreUserMediaText(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  OEMUIPSPARAM* param = pageParam();
  if (!core || !param || !param->pOEMDM) return;
  std::vector<u16string> user;
  // Only a medium that the user defined is stored. With no such names, or when the selected medium
  // is not among them, the stored text is left as it is.
  if (!GetUserDefinedMediaNames(core->GetPrinterHandle(), &user) || user.empty()) return;
  _OPTITEM* media = Item(core, u"MediaType");
  if (!media || media->Sel < 0 || media->Sel >= OptionCount(media)) return;
  const char16_t* shown = media->pOptType->pOptParam[media->Sel].pData;
  if (!IsText(shown)) return;
  for (const u16string& name : user) {
    if (name != shown) continue;
    // The sheet's settings; leaving the page copies them into the engine's.
    static_cast<JXPrivateDevMode*>(param->pOEMDM)->View().SetText(paper_fields::kUserMediaText, 256, name.substr(0, 255));
    break;
  }
  (void)context;
}

// ---- help ----

int CJXPaperMediaTab::BuildHelpIdTable(HelpTopicRow out[kHelpRows], PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  // A setting locked by the administrator gets the common topic for locked settings in place of
  // its own. Most combos and boxes below ask this first.
  auto locked = [&](const char16_t* item) { return (CJXTreeView::IsDMCLocked(printer, nullptr, item) == 1); };
  // The help index of an item, or -1 when the item does not exist.
  auto help = [&](BYTE id, const char16_t* feature) {
    int32_t index = -1;
    if (tree->SyncControlWithFeature(id, feature, nullptr, nullptr, nullptr, 6, 0, 0, &index) != 0) return -1;
    return int(index);
  };
  // For controls that have a general topic: if the item does not exist and help gives -1, the
  // fallback is used. Rows that call help directly keep the -1, which stands for no topic.
  auto orNone = [&](BYTE id, const char16_t* feature, int fallback) {
    const int h = help(id, feature);
    return h < 0 ? fallback : h;
  };
  constexpr int kLocked = 15147;
  std::vector<HelpTopicRow> rows;
  for (int id : {117, 429, 427, 432, 434, 423, 443, 483, 437, 440, 719, 111, 889, 677, 902, 1046})
    rows.push_back({id, -1});
  rows.push_back({kDifferentPaper, locked(u"UseDiffFirstPageChoice") ? kLocked : 15314});
  rows.push_back({kBackCover, locked(u"BackCoverChoice") ? kLocked : 15315});
  rows.push_back({kSourceCombo, locked(u"InputBin") ? kLocked : 14025});
  rows.push_back({kTypeCombo, locked(u"MediaType") ? kLocked : help(12, nullptr)});
  const DWORD nup = tree->workingSettings().View().U32(2980);
  const bool portrait = tree->workingSettings().View().U16(48) != 2;
  const bool twoOrFour = nup == 2 || nup == 3;
  // Only one of the two preview buttons gets the topic. The picture is turned when 2980 holds 2 or
  // 3: portrait then uses the landscape button, and landscape the portrait one. With 2980 at 1,
  // portrait uses the portrait button. ToggleOrientation applies the same rule to the focus.
  rows.push_back({(twoOrFour && portrait) || (!twoOrFour && !portrait) ? kPreviewLandscape : kPreviewPortrait, 14060});
  rows.push_back({kHelp, 15054});
  const char16_t* econo = PostScript() ? u"JCLEconomode" : u"Economode";
  rows.push_back({kEconoMode, locked(u"EconoMode") ? kLocked : help(0, econo)});
  rows.push_back({kGlossFinish, locked(u"PrintFinish") ? kLocked : help(0, u"PrintFinish")});
  rows.push_back({kPrintQuality, locked(u"PrintQualityGroup") ? kLocked : orNone(0, u"PrintQualityGroup", 15131)});
  rows.push_back({485, 15208});
  rows.push_back({489, 15209});
  rows.push_back({490, 15210});
  rows.push_back({kSizeCombo, locked(u"PaperSize") ? kLocked : PostScript() ? 15284 : help(9, nullptr)});
  rows.push_back({kBorderless, 15306});
  rows.push_back({kBorderlessAutoFit, 15305});
  for (int id : {kRenderDpi, kRender, kInputDpiLabel, kInput}) rows.push_back({id, 15307});
  for (int id : {kOutput, kOutputDpi}) rows.push_back({id, 15308});
  rows.push_back({kImageEnhancement, help(0, u"JXDigitalImaging")});
  rows.push_back({kPrintingHelp, 15499});
  for (int id : {kOptimizeFor, kDrawingText, kImages}) rows.push_back({id, orNone(0, u"JXOptimizeFor", 15470)});
  rows.push_back({kMaximumDetail, orNone(0, u"JXMaximumDetail", 15468)});
  rows.push_back({kCustom, 15473});
  rows.push_back({kMargins, 15562});
  rows.push_back({kQuietPrinting, 15564});
  rows.push_back({kExceptionsList, 15666});
  rows.push_back({kExceptionsSettings, 15667});
  rows.push_back({kPortraitRadio, 15420});
  rows.push_back({kLandscapeRadio, 15421});
  rows.push_back({kOrientationGroup, 15200});
  rows.push_back({kShowPreview, help(0, u"JXPrintPreview")});
  rows.push_back({kImaging, 15637});
  rows.push_back({kRedEye, 15437});
  rows.push_back({kGloss, 15794});
  rows.push_back({kGlossLabel, 15794});
  rows.push_back({kEdgeToEdge, 15838});
  // The fixed table is filled up with rows of id 0, so nothing in it is left unset. Rows that do
  // not fit are not copied.
  for (int i = 0; i < kHelpRows; ++i) out[i] = i < int(rows.size()) ? rows[size_t(i)] : HelpTopicRow{0, -1};
  return int(rows.size());
}

void CJXPaperMediaTab::ShowControlHelp(HWND window, PageContext* context) {
  if (!window || !IsWindowVisible(window)) return;
  HelpTopicRow table[kHelpRows] = {};
  // The table is made anew for each request, because its topics depend on what is locked, on the
  // selected options and on the orientation at that moment.
  BuildHelpIdTable(table, context);
  char16_t topic[32] = {};
  if (!CJXUtility::GetControlHelpTopic(window, table, kHelpRows - 1, topic, 32)) return;
  char16_t path[128] = {};
  const u16string file = context->treeView->workingSettings().View().Text(10336, 256);
  CopyHelpFilePath(path, file.c_str());
  ShowHtmlHelpTopic(path, window, topic);
}

// ---- edge to edge ----

void CJXPaperMediaTab::UpdateEdgeToEdge(PageContext* context, bool atInit) {
  // Edge-to-edge printing needs three things: the support option, the feature itself and a value
  // cached from the printer. If one is missing, the feature is set to option 0 and the box is
  // cleared and switched off, at whatever time this is called.
  IJXCoreUIHelper* core = Core();
  bool haveS = false, haveE = false;
  const u16string s = Option(core, u"EdgeToEdgeSupport_PC", &haveS);
  const u16string e = Option(core, u"EdgeToEdge_PC", &haveE);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  const bool cached = printer && CJXUtility::ReadBidiCacheValue(printer, u"PC_EDGE_TO_EDGE", &data, &size, &type) &&
                      data;
  DWORD value = 0;
  // A reply shorter than four bytes leaves the value at 0, which counts as not supported below.
  // Copying the bytes avoids reading a DWORD from a buffer that is only known as bytes.
  if (cached && size >= 4) std::memcpy(&value, data, 4);
  delete[] data;
  HWND box = control(kEdgeToEdge);
  if (haveS && haveE && cached) {
    // Both the option and the printer must agree: Enabled together with a cached 2. Any other
    // value selects option 0 of the feature.
    const bool supported = platform::EqualsNoCase(s, u"Enabled") && value == 2;
    if (!supported) SelectFeatureIndex(u"EdgeToEdge_PC", 0);
    // Showing or hiding the box is left to initialisation in this case; later activations only
    // bring its check mark up to date.
    if (atInit) ShowEnable(box, supported);
    Check(box, supported && platform::EqualsNoCase(e, u"TRUE"));
    return;
  }
  (void)context;
  SelectFeatureIndex(u"EdgeToEdge_PC", 0);
  ShowEnable(box, false);
  Check(box, false);
}

// ---- orientation ----

void CJXPaperMediaTab::ToggleOrientation(HWND page, PageContext* context, int /*clicked*/) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  JXBlock working = tree->workingSettings().View();
  const WORD current = working.U16(48);
  // Only 1 and 2 can be exchanged. Any other stored value ends the call before anything is
  // changed.
  if (current != 1 && current != 2) return;
  const WORD next = current == 2 ? 1 : 2;
  // The core's items count from 0 while the stored orientation counts from 1: turning from 1 to 2
  // stores 2 and selects option 1.
  const int32_t value = next == 1 ? 0 : 1;
  // The printing shortcuts keep the orientation as the tabs last chose it.
  auto persist = [&](const char16_t* feature) {
    bool found = false;
    const u16string option = Option(core, feature, &found);
    if (found && context->ui) context->ui->SetPersistentFeatureOption(feature, option.c_str(), 0);
  };
  if (PostScript()) {
    bool found = false;
    const u16string option = Option(core, u"JXOrientation", &found);
    // This feature is turned over from its own present option, not from the orientation stored in
    // the working settings. Option 0 is portrait and option 1 landscape, and the new choice is
    // made before it is persisted.
    if (found && option == u"JXOrientationLandscape") SelectFeatureIndex(u"JXOrientation", 0);
    else if (found && option == u"JXOrientationPortrait") SelectFeatureIndex(u"JXOrientation", 1);
    if (found) persist(u"JXOrientation");
  }
  // Has to be stored before the finishing options are refreshed, since those read the sheet's new
  // orientation.
  working.SetU16(48, next);
  // Staples and holes allowed on the sheet follow its orientation.
  tree->RefreshFinishingAvailability();
  SelectCoreItemByDMPubID(core, 103, -1, value);
  SelectCoreItemByDMPubID(core, 1, -1, value);
  persist(u"Orientation");
  // Despite its name, this only says that the stapling option could be read. The macro therefore
  // also runs when the option is there but no staple is chosen.
  bool stapled = false;
  if (const char16_t* staple = tree->StaplingFeature()) Option(core, staple, &stapled);
  if (stapled && context->xmlParser && context->xmlParser->loaded) {
    tree->GetOrientation();
    context->xmlParser->RunMacro(u"macro_StaplingConstraints", core);
  }
  tree->RecomputeDuplexMode();
  UpdateChangedState(page, context);
  UpdateSizeDimensionsText(context);
  Redraw({kSizeDimensions, kPreviewPortrait, kPreviewLandscape});
  const DWORD nup = working.U32(2980);
  // The focus follows the button that now shows the picture, as a click exchanges the two.
  // Example: next is 2 and 2980 holds 1, so the landscape button gets it; with 2980 at 2 it would
  // be the portrait button.
  const bool landscapePicture = next == 1 ? (nup == 2 || nup == 3) : !(nup == 2 || nup == 3);
  SetFocus(control(landscapePicture ? kPreviewLandscape : kPreviewPortrait));
}

// ---- the dialog procedure ----

INT_PTR CALLBACK CJXPaperMediaTab::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing may be thrown out of a window procedure into the system code that called it, so any
  // exception ends here as a message not handled.
  try {
    PageContext* context = nullptr;
    if (message == WM_INITDIALOG) {
      // During WM_INITDIALOG the window does not hold the context yet. It comes from the lParam of
      // the property sheet page, to which the message's lParam points.
      const auto* sheet = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      context = sheet ? reinterpret_cast<PageContext*>(sheet->lParam) : nullptr;
    } else {
      context = ContextOf(page);
    }
    auto* tab = context ? static_cast<CJXPaperMediaTab*>(context->tab) : nullptr;
    if (!context || !tab || !tab->pageParam() || !context->treeView) {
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
      case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!draw) return FALSE;
        if (draw->CtlID == UINT(kTypeCombo) || draw->CtlID == UINT(kSizeCombo) || draw->CtlID == UINT(kSourceCombo)) {
          const uint32_t item = draw->CtlID == UINT(kTypeCombo) ? 12 : draw->CtlID == UINT(kSizeCombo) ? 9 : 4;
          return context->treeView->DrawFeatureComboItem(nullptr, item, draw, draw->hwndItem);
        }
        // The handle is compared as well as the id, so the button draws itself only when the
        // message really comes from the window it was attached to.
        if (draw->CtlID == UINT(kConstraint) && draw->hwndItem == tab->constraintButton_.GetHwnd()) {
          tab->constraintButton_.DrawItem(draw);
          return TRUE;
        }
        if (draw->CtlID == UINT(kCoverList)) {
          tab->DrawCoverRow(draw, context);
          return TRUE;
        }
        if (draw->CtlID == UINT(kSizeDimensions)) {
          // The menu font's face at 8 points.
          NONCLIENTMETRICSW metrics{};
          // SystemParametersInfoW needs the size of the structure filled in beforehand and fails
          // without it.
          metrics.cbSize = sizeof metrics;
          LOGFONTW face{};
          if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            std::memcpy(face.lfFaceName, metrics.lfMenuFont.lfFaceName, sizeof face.lfFaceName);
          // Eight points in pixels, rounded by the added 36, half of 72: at 96 dpi (768 + 36) / 72
          // gives 11. The minus sign asks for the height of the characters and not of the whole
          // cell.
          face.lfHeight = -((8 * GetDeviceCaps(draw->hDC, LOGPIXELSY) + 36) / 72);
          face.lfWeight = 400;
          face.lfCharSet = DEFAULT_CHARSET;
          face.lfOutPrecision = OUT_TT_PRECIS;
          HFONT font = CreateFontIndirectW(&face);
          HGDIOBJ before = font ? SelectObject(draw->hDC, font) : nullptr;
          SetBkMode(draw->hDC, TRANSPARENT);
          SetTextColor(draw->hDC, GetSysColor(COLOR_BTNTEXT));
          // With right alignment the x passed to ExtTextOutW is where the text ends, so
          // client.right puts it against the right edge.
          SetTextAlign(draw->hDC, TA_RIGHT);
          RECT client{};
          GetClientRect(draw->hwndItem, &client);
          const UINT n = UINT(std::char_traits<char16_t>::length(tab->sizeDimensionText_));
          ExtTextOutW(draw->hDC, client.right, client.top, 0, &client, tab->sizeDimensionText_, n, nullptr);
          // The former font must go back first, because a font still selected into a device
          // context cannot be deleted.
          if (before) SelectObject(draw->hDC, before);
          if (font) DeleteObject(font);
          if (GetFocus() == draw->hwndItem && (draw->itemAction & ODA_FOCUS) && (draw->itemState & ODS_FOCUS))
            DrawDimensionFocus(draw->hwndItem);
          return TRUE;
        }
        return FALSE;
      }
      case WM_SETCURSOR:
        return SetPreviewButtonCursor(page, kPreviewPortrait, kPreviewLandscape);
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(page, &paint);
        if (dc) DrawTabBanner(page, dc, tab->uiModule_);
        if (dc && tab->ShowInkvaraLogo(context)) DrawStatusBanner(page, dc, tab->uiModule_);
        EndPaint(page, &paint);
        // The preview is drawn after EndPaint, and its settings are renewed beforehand if they are
        // out of date. Loading them into the preview before this step would paint the old state.
        if (PreviewRefillDue(tab->previewRecord)) tab->UpdatePreviewParameters(context);
        if (context->preview) {
          context->preview->LoadSettings(tab->previewRecord);
          context->preview->Paint();
        }
        return TRUE;
      }
      case WM_ERASEBKGND:
        return FALSE;
      case WM_DESTROY:
        tab->constraintButton_.Detach();
        return FALSE;
      case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info) tab->ShowControlHelp(static_cast<HWND>(info->hItemHandle), context);
        return FALSE;
      }
      case WM_CONTEXTMENU: {
        HWND window = reinterpret_cast<HWND>(wParam);
        // Screen coordinates can be negative on a monitor left of or above the main one. The casts
        // to short keep the sign, so 0xFFF6 becomes -10 and not 65526.
        POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
        // A click on a disabled control is reported for the page itself. The child under the point
        // is looked for in client coordinates; if the page is found again, there was no control
        // there.
        if (window == page) {
          POINT client = at;
          ScreenToClient(page, &client);
          window = ChildWindowFromPoint(page, client);
          if (window == page) window = nullptr;
        }
        const int id = window ? GetDlgCtrlID(window) : 0;
        if (id == kPaperOptionsGroup || id == kOrientationGroup || id == kQualityGroup) {
          // The control inside the group under the point.
          HWND inside = nullptr;
          // A group box covers the controls inside it, so the real target is searched by
          // rectangle, with other group boxes left out. GetWindowRect gives screen coordinates, so
          // the point is used unconverted. If nothing lies under it, no help is shown.
          for (const auto& [cid, control] : tab->controls_) {
            RECT r{};
            if (cid == id || !control || !IsWindowVisible(control) || !GetWindowRect(control, &r) || !PtInRect(&r, at))
              continue;
            if (cid == kPaperOptionsGroup || cid == kOrientationGroup || cid == kQualityGroup) continue;
            inside = control;
            break;
          }
          window = inside;
        }
        if (window) tab->ShowControlHelp(window, context);
        return FALSE;
      }
      case kLaunchCommandMessage:
        // Only the product help the driver itself names is ever started; a
        // command line handed in by the message's sender is not.
        if (context->ui) {
          IJXCoreUIHelper* core = tab->Core();
          FeatureOptions options;
          char16_t** keywords = nullptr;
          int32_t count = 0;
          if (core && core->EnumOptions(u"JXDisplayPrintingHelp", &keywords, &count, -1, 0) == kCoreOk && keywords) {
            for (int32_t i = 0; i < count; ++i) options.keywords.push_back(keywords[i] ? keywords[i] : u"");
            FreePointerArray(reinterpret_cast<void**>(keywords), count);
          }
          // The launch depends on this test, so a printer without product help gets no error, only
          // no reaction.
          if (core && IsProductHelpAvailable(core->GetPrinterHandle(), options, 7))
            LaunchProductHelp(core->GetPrinterHandle(), options, 7);
        }
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

// Needs the parser object and the private settings block, but not a parser that has loaded its
// file; that is tested where rules run. When it gives up here the context is not stored in the
// window, so later messages are ignored as well.
BOOL CJXPaperMediaTab::OnInitDialog(HWND page, PageContext* context) {
  if (!context->xmlParser || !pageParam()->pOEMDM) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // Core() works only from this point on, and so do the methods that ask it, such as PostScript()
  // and PaperFeature().
  tree_ = context->treeView;
  CJXTreeView* tree = tree_;
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  if (context->ui) context->ui->NotePageCreated();
  IJXCoreUIHelper* core = Core();
  uiModule_ = static_cast<HMODULE>(pageParam()->hModule);
  // Comes before all work on controls, since control() answers only from the handles collected
  // here.
  InitControlHandles(page);
  RecordControlRectangles();
  ShowEnable(control(kResolution), core && core->HasFeature(u"DisplayDPI", -1, 0));
  ShowEnable(control(kHintGroup), false);
  ShowEnable(control(kHintText), false);
  // The orientation radio buttons never show: the preview pictures turn the page.
  for (int id : {kOrientationGroup, kPortraitRadio, kLandscapeRadio}) ShowEnable(control(id), false);
  // The flag lives in the tree view and not in this page, so the version is added once even if the
  // page is created again.
  if (!tree->titleVersionAppended()) {
    tree->AppendVersionToSheetTitle(GetParent(page));
    tree->SetTitleVersionAppended(1);
  }
  if (context->queueInfo) {
    size_t n = 0;
    for (; n < 255 && context->queueInfo->portName[n]; ++n) portName_[n] = context->queueInfo->portName[n];
    portName_[n] = 0;
  }
  publicDevmode_ = pageParam()->pPublicDM;
  // Must be known before the lists are filled, because it decides how the type combo gets its
  // entries.
  popupTypeListMode_ = tree->IsMediaTypeTreeviewPopupEnabled();
  FillSourceAndTypeLists(context);
  // Made after the combos, because filling them may hide the inserter sources, and Build leaves
  // out options that are hidden.
  sources_.Build(context);
  FillSizeCombo(context);
  bool found = false;
  const int32_t redEyeIndex = OptionIndex(core, u"JXRedEyeReduction", &found);
  ShowEnable(control(kRedEye), found && GetPrintQualityControlSet(context).hasRedEye);
  (void)redEyeIndex;
  // The imaging choices as the page finds them: the rules of the paper,
  // media and quality run below may move them, the user's stay.
  int32_t imaging[6] = {};
  {
    static constexpr const char16_t* kImaging[6] = {u"JXContrast",   u"JXDigitalFlash", u"JXSharpness",
                                                    u"JXSmartFocus", u"JXSmoothing",    u"JXRedEyeReduction"};
    // The place in this table is the place in the array later given to SetImageOptions, so the
    // order of the names must not be changed alone. A feature the printer lacks leaves its value
    // at 0.
    for (int i = 0; i < 6; ++i) {
      bool present = false;
      const int32_t index = OptionIndex(core, kImaging[i], &present);
      if (present) imaging[i] = index;
    }
  }
  const int32_t photo = OptionIndex(core, u"JXPhotoFixLaser", &found);
  if (found) {
    SelectFeatureIndex(u"JXPhotoFixLaser", photo);
    bool keyword = false;
    Option(core, u"JXPhotoFixLaser", &keyword);
    if (keyword && context->xmlParser->loaded) context->xmlParser->RunFeatureMacros(u"JXPhotoFixLaser", core);
  }
  if (context->xmlParser->loaded) {
    bool quality = false;
    // The media-type item is a standard item: its selection is read off the item.
    OPTITEM* mediaItem = nullptr;
    // Media and quality are noted before the paper's rules run, since these rules may move both.
    // Each is selected again right before its own rules run, in the order paper, media, quality.
    const bool media = GetCoreItemByDMPubID(core, 12, -1, &mediaItem) == kCoreOk && mediaItem && mediaItem->Sel >= 0;
    const int32_t mediaIndex = media ? mediaItem->Sel : -1;
    const int32_t qualityIndex = OptionIndex(core, u"PrintQualityGroup", &quality);
    bool paper = false;
    Option(core, PaperFeature(), &paper);
    if (paper) {
      context->xmlParser->RunFeatureMacros(PaperFeature(), core);
      if (media) {
        SelectCoreItemByDMPubID(core, 12, -1, mediaIndex);
        context->xmlParser->RunFeatureMacros(u"MediaType", core);
      }
      if (quality) {
        SelectFeatureIndex(u"PrintQualityGroup", qualityIndex);
        bool keyword = false;
        const u16string group = Option(core, u"PrintQualityGroup", &keyword);
        // At contract level 2 the quality group is still selected again, but its rules are not
        // run.
        if (keyword && GetPrintContractLevel(core->GetPrinterHandle()) != 2)
          context->xmlParser->RunFeatureMacros(u"PrintQualityGroup", core);
      }
      bool space = false;
      Option(core, u"JXInputColorSpace", &space);
      // Comes last, after all rules of paper, media and quality, so that the six imaging values
      // found at the start are the ones that remain.
      if (space) tree->SetImageOptions(imaging);
    }
  }
  // The 1 keeps the paper's rules from running a second time; they have just been run above, and
  // would move media and quality again.
  RefreshSizeList(context, 1);
  RefreshTypeList(context);
  // Brings the borderless feature in line with the paper. An ordinary paper turns it off, and a
  // borderless one with a counterpart turns it on. A borderless paper without a counterpart leaves
  // the feature as it was. The box is then set from the result.
  if (!tree->IsBorderlessPaperSelected()) SelectFeatureIndex(u"JXBorderLessPhoto", 0);
  else if (HasBorderlessPaper(context)) SelectFeatureIndex(u"JXBorderLessPhoto", 1);
  tree->SyncControlWithFeature(0, u"JXBorderLessPhoto", control(kBorderless), nullptr, nullptr, 2, 1, 0, nullptr);
  // While one paper serves the whole document, the groups must not keep sources and media of their
  // own from earlier.
  if (!Checked(control(kDifferentPaper))) ResetGroupSelections(context);
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
  SubclassDimensionText(control(kSizeDimensions));
  CJXUtility::SubclassPrintedOnText(page);
  CJXUtility::SubclassDocumentSizeText(page);
  // The keyword differs by page language. With black-only grayscale, borderless printing is not
  // offered, so its box is cleared and greyed.
  const u16string gray = Option(core, PostScript() ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale");
  if (gray == u"BlackOnly") {
    Check(control(kBorderless), false);
    EnableWindow(control(kBorderless), FALSE);
  }
  SetControlTexts(context);
  const bool rtl = tree->rightToLeft() != 0;
  constraintButton_.LoadBitmaps(resourceModule(), rtl ? 372 : 369, rtl ? 371 : 370);
  UpdateEdgeToEdge(context, true);
  const WORD duplex = tree->workingSettings().View().U16(50);
  if (duplex == 2 || duplex == 3) tree->SetPageOrder(0);
  if (HasPageExceptions()) ShowPageExceptionsControls(context);
  RefreshControls(context);
  SelectInitialCoverRow(context);
  resolutionDlg.SetPageParam(pageParam());
  CaptureOpenedSelections();
  return TRUE;
}

// Other pages may have changed paper, media or duplex since this one was last shown, so lists and
// selections are read again from the core instead of trusting what the combos still hold.
void CJXPaperMediaTab::OnSetActive(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  UpdateEdgeToEdge(context, false);
  tree->ResetStapleForUncollatedCopies();
  // Two-sided printing on a model told not to use its duplex unit is done by hand.
  JXBlock working = tree->workingSettings().View();
  int32_t error = 0;
  if (core && !core->HasFeature(u"JXUseAutoDuplexUnit", -1, 0) && tree->IsDuplexUnitAvailable(0, &error) &&
      tree->IsManualDuplexSupported() && working.U16(treefield::kDuplex) != 1 &&
      !working.U32(treefield::kManualDuplex)) {
    // Runs only when duplex is wanted and manual duplex is not yet chosen, so coming back to the
    // page does not repeat the change.
    SelectDuplexItemIndex(core, 0);
    tree->SelectManualDuplex();
  }
  if (popupTypeListMode_) RefreshTypeList(context);
  // The media type of the page group the cover list shows.
  const int32_t groupMedia = GetGroupMediaTypeIndex(context);
  // Selected before the lists are refilled, so that they are made and marked for this medium.
  // Nothing is done when the group already has the medium of the other pages, or when its index is
  // negative.
  if (groupMedia >= 0 && groupMedia != groupMediaTypeIndex[kOtherPages]) SelectCoreItemByDMPubID(core, 12, -1, groupMedia);
  FillSourceAndTypeLists(context);
  RefreshTypeList(context);
  // Showing the page is not a choice of paper, so the 1 keeps the paper's rules from running and
  // changing other settings.
  RefreshSizeList(context, 1);
  // The source combo shows the document's source.
  OPTITEM* source = nullptr;
  if (GetCoreItemByDMPubID(core, 4, -1, &source) == kCoreOk && source && source->pOptType &&
      source->Sel >= 0 && source->Sel < source->pOptType->Count && IsText(source->pOptType->pOptParam[source->Sel].pData)) {
    // Position and option index can differ in this combo, so the entry is found by its text. A
    // source that is not listed shows the first entry, as does a source item that cannot be read.
    const int at = FindComboItemByText(source->pOptType->pOptParam[source->Sel].pData, control(kSourceCombo));
    SendMessageW(control(kSourceCombo), CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
  } else {
    SendMessageW(control(kSourceCombo), CB_SETCURSEL, 0, 0);
  }
  const LRESULT selected = SendMessageW(control(kSourceCombo), CB_GETCURSEL, 0, 0);
  // The parser gets a combo position here, not an option index, and 0 when nothing is selected.
  // OnSourceChanged passes it the same way.
  if (context->xmlParser) context->xmlParser->currentSourceIndex = selected == CB_ERR ? 0 : int32_t(selected);
  Redraw({kPreviewPortrait, kPreviewLandscape});
  const u16string gray = Option(core, PostScript() ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale");
  if (gray == u"BlackOnly") {
    Check(control(kBorderless), false);
    EnableWindow(control(kBorderless), FALSE);
  }
  bool gloss = false;
  // The flag is set by the Option call on the left, so it has to stand to the right of it; tested
  // first, it would still be false and the controls would never be hidden.
  if (platform::EqualsNoCase(Option(core, u"JXBestGloss", &gloss), u"NoCmd") && gloss)
    for (int id : {kGloss, kGlossLabel}) ShowWindow(control(id), SW_HIDE);
  bool redEye = false;
  const u16string red = Option(core, u"JXRedEyeReduction", &redEye);
  if (redEye) tree->SyncControlWithFeature(0, u"JXRedEyeReduction", control(kRedEye), nullptr, nullptr, 2, 1, 0, nullptr);
  UpdateSizeDimensionsText(context);
  (void)page;
}

INT_PTR CJXPaperMediaTab::OnNotify(HWND page, PageContext* context, const NMHDR* header) {
  if (!header) return FALSE;
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  switch (header->code) {
    case UINT(PSN_SETACTIVE):
      OnSetActive(page, context);
      // OnSetActive fills the combos, the controls are refreshed, and only then are the group's
      // source and type stored. Storing earlier would take the choice from combos that still show
      // the former state.
      RefreshControls(context);
      StoreGroupSourceAndType(context);
      UpdateModifiedGroupMarks(context);
      return FALSE;
    case UINT(PSN_KILLACTIVE): {
      int32_t error = 0;
      if (tree->IsDuplexUnitAvailable(0, &error) && tree->IsManualDuplexSupported()) tree->SyncDuplexWithDevmode();
      // The borderless check box is committed when the page is left.
      tree->SyncControlWithFeature(0, u"JXBorderLessPhoto", control(kBorderless), nullptr, nullptr, 3, 1, 0, nullptr);
      // Writes into the sheet's settings, which CommitSettings then passes on. It and the duplex
      // correction must therefore stay before that call.
      StoreUserMediaText(context);
      tree->UpdateDuplexForCustomSize();
      CommitSettings(page, context);
      return FALSE;
    }
    case UINT(PSN_APPLY): {
      const int32_t index = tree->GetPropertyPageIndex(7);
      // Records the furthest page that has been applied; the value only grows, so applying an
      // earlier page does not lower it.
      if (index > tree->highestPageActivated) tree->highestPageActivated = index;
      if (context->ui) context->ui->preSets().DetachIfOptionsChanged();
      // Conflicts are settled before the document is committed below, otherwise the committed
      // settings could still contain a combination that is not allowed.
      tree->ResolveSettingConflicts();
      tree->RecheckColorSpaceConstraints();
      tree->CachePrintQualityOptionName();
      SelectFeatureIndex(u"EdgeToEdge_PC", Checked(control(kEdgeToEdge)) ? 1 : 0);
      // A box that is not shown does not speak for the user, so the feature keeps its option. Edge
      // to edge, one line up, is written in either case: an unsupported printer has its box
      // cleared and gets option 0.
      if (IsWindowVisible(control(kRedEye))) SelectFeatureIndex(u"JXRedEyeReduction", Checked(control(kRedEye)) ? 1 : 0);
      // The pages of the sheet are applied one after another. The document is committed once, when
      // the last of them has reported, so that it contains the changes of all pages.
      const bool last = context->ui && context->ui->NotePageApplied();
      if (last) context->ui->CommitDocumentSettings();
      pageExceptionsChanged = tabSheetsChanged = 0;
      if (context->ui) context->ui->changedElsewhere = 0;
      const LONG_PTR answer = context->ui ? context->ui->SetPageResult(pageIndex, CPSUI_OK) : 1;
      // The settings are committed either way; the sheet may close.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
      (void)core;
      // Both answers let the sheet close. With 2 the sheet reads the result just stored, and 0
      // means the same as PSNRET_NOERROR.
      return answer > 0 ? 0 : 2;
    }
    case UINT(PSN_RESET):
      SendMessageW(GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CJXPaperMediaTab::OnCommand(HWND page, PageContext* context, WORD code, WORD id) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  // Here the feature follows the check box through SyncControlWithFeature. The helper below picks
  // the option by number instead, 1 for checked and 0 for clear, and so suits only features whose
  // options come in that order. Both use the id of the current message and report the change
  // afterwards.
  auto apply = [&](const char16_t* feature) {
    tree->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 3, 1, 0, nullptr);
    UpdateChangedState(page, context);
  };
  auto byCheck = [&](const char16_t* feature) {
    SelectFeatureIndex(feature, Checked(control(id)) ? 1 : 0);
    UpdateChangedState(page, context);
  };
  if (code == CBN_DROPDOWN && (id == kSourceCombo || id == kTypeCombo || id == kSizeCombo)) {
    // The width is worked out when the list opens, because the entries change with printer, paper
    // and medium.
    CJXUtility::FitComboDropWidth(control(id));
    return 0;
  }
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kSizeCombo:
        sizeChangedForSource_ = 1;
        OnSizeChanged(page, context);
        return 0;
      case kSourceCombo:
        OnSourceChanged(page, context);
        StoreGroupSourceAndType(context);
        UpdateModifiedGroupMarks(context);
        return 0;
      case kTypeCombo:
        OnTypeChanged(page, context);
        // Black-only grayscale prints only on plain paper.
        if (Option(core, u"JXBlackOnlyWithPlain") == u"TRUE" && Option(core, u"MediaType") != u"PLAIN")
          ResetBlackOnlyGrayscale(context);
        StoreGroupSourceAndType(context);
        UpdateModifiedGroupMarks(context);
        return 0;
      case kPrintQuality: OnPrintQualityChanged(page, context); return 0;
      case kImaging: OnImagingChanged(page, context); return 0;
      case kGloss: {
        const LRESULT at = SendMessageW(control(kGloss), CB_GETCURSEL, 0, 0);
        // The position in this combo is used directly as the option index, so its entries must
        // keep the order and number of the feature's options.
        if (at != CB_ERR) SelectFeatureIndex(u"JXBestGloss", int32_t(at));
        UpdateChangedState(page, context);
        return 0;
      }
      default: return FALSE;
    }
  }
  if (code == LBN_SELCHANGE && id == kCoverList) {
    OnCoverListChanged(page, context);
    return 0;
  }
  if (code == LBN_DBLCLK && id == kExceptionsList) {
    RunPageExceptionsRequest(page, context);
    return 0;
  }
  if (code != BN_CLICKED) return FALSE;
  switch (id) {
    case kGlossFinish: apply(u"PrintFinish"); return 0;
    case kDifferentPaper: OnDifferentPaperClicked(page, context); return 0;
    case paper_ids::kBackCover: OnGroupCheckClicked(page, context); return 0;
    case kEconoMode: OnEconoModeClicked(page, context); return 0;
    case kQuietPrinting: apply(u"JXQuietPrinting"); return 0;
    case kTransparencySeparator: apply(u"OHTInterleave"); return 0;
    case kBorderlessAutoFit:
      apply(u"JXBorderLessAutoFit");
      Redraw({kPreviewPortrait, kPreviewLandscape, kSizeDimensions});
      return 0;
    case kHelp: {
      const u16string help = tree->workingSettings().View().Text(10336, 256);
      ShowContextHelp(page, 15400, help.c_str());
      return 0;
    }
    case kSizeDimensions: {
      JXBlock working = tree->workingSettings().View();
      // Exchanges the unit: 0 shows inches and any other value millimetres. Only the display
      // changes, so the page is not marked as changed.
      working.SetU32(5832, working.U32(5832) ? 0 : 1);
      UpdateSizeDimensionsText(context);
      Redraw({kSizeDimensions});
      return 0;
    }
    case kSizeDimensionsAltX:
      // Stands in for the dimensions button: it gives that button the focus and clicks it, and the
      // click comes back as kSizeDimensions, where the unit is exchanged.
      SetFocus(control(kSizeDimensions));
      SendMessageW(control(kSizeDimensions), BM_CLICK, 0, 0);
      return 0;
    case kPreviewPortrait:
    case kPreviewLandscape:
      ToggleOrientation(page, context, id);
      return 0;
    case kBorderless: OnBorderlessClicked(page, context); return 0;
    case kExceptionsSettings: RunPageExceptionsRequest(page, context); return 0;
    // The radio button shares this branch but its own state is not read; what counts is the check
    // box for the preview.
    case kLandscapeRadio:
    case kShowPreview:
      SelectFeatureIndex(u"JXPrintPreview", Checked(control(kShowPreview)) ? 1 : 0);
      UpdateChangedState(page, context);
      return 0;
    case kExtendedMargins: byCheck(u"JXMarginType"); return 0;
    case kMaximumDetail:
      byCheck(u"JXMaximumDetail");
      if (context->xmlParser && context->xmlParser->loaded && core)
        context->xmlParser->RunMacro(u"macro_JXOptimizeFor", core);
      return 0;
    case kDrawingText:
    case kImages:
      // Selected by keyword and not by index, so the order in which the printer lists the two
      // options does not matter.
      SelectCoreFeatureOption(core, u"JXOptimizeFor", id == kDrawingText ? u"OptimizeText" : u"OptimizeImage", 1);
      if (context->xmlParser && context->xmlParser->loaded && core)
        context->xmlParser->RunMacro(u"macro_JXOptimizeFor", core);
      UpdateChangedState(page, context);
      return 0;
    case kAutoCutter:
      UpdateChangedState(page, context);
      Redraw({kPreviewPortrait, kPreviewLandscape});
      return 0;
    case kRedEye: byCheck(u"JXRedEyeReduction"); return 0;
    case kEdgeToEdge:
      SelectFeatureIndex(u"EdgeToEdge_PC", Checked(control(kEdgeToEdge)) ? 1 : 0);
      UpdateChangedState(page, context);
      Redraw({kPreviewPortrait, kPreviewLandscape});
      return 0;
    case kConstraint: {
      char16_t text[512] = {}, caption[256] = {};
      // A result of 0 or less means that the string is missing in the resources; the English text
      // then keeps the message from being empty.
      if (LoadStringForUILanguage(resourceModule(), 6038, text, 512) <= 0)
        CopyText(text, 512,
                           u"Some options cannot be selected because incompatible finishing options have been "
                           u"chosen. Go to the Finishing tab if you want to change those options.");
      if (LoadStringForUILanguage(resourceModule(), 6037, caption, 256) <= 0)
        CopyText(caption, 256, u"Options cannot be combined");
      CJXUtility::ShowMessage(page, text, caption, MB_ICONINFORMATION);
      return 0;
    }
    case kCustom:
      if (customPaperDlg.Run(uiModule_, tree->rightToLeft() ? IDD_DLG_CUSTOM_PAPER_RTL : IDD_DLG_CUSTOM_PAPER, page,
                             context) == 1)
        UpdateChangedState(page, context);
      return 0;
    case kImageEnhancement:
      if (imageEnhancementDlg.Run(uiModule_, tree->rightToLeft() ? IDD_DLG_IMAGE_ENHANCEMENT_RTL : IDD_DLG_IMAGE_ENHANCEMENT,
                                  page, context) == 1) {
        // The page's red-eye box, committed on apply, follows the dialog.
        bool found = false;
        const int32_t redEye = OptionIndex(core, u"JXRedEyeReduction", &found);
        // Without this step the box would keep its old state, and applying the page would write
        // that state over the choice just made in the dialog.
        if (found) Check(control(kRedEye), redEye == 1);
        UpdateChangedState(page, context);
      }
      return 0;
    case kResolution: {
      // The dialog explains the resolutions of the rules the group runs.
      bool found = false;
      const u16string group = Option(core, u"PrintQualityGroup", &found);
      if (found) {
        HANDLE printer = core->GetPrinterHandle();
        if (GetPrintContractLevel(printer) == 2) tree->FormatResolutionText(printer, group.c_str(), nullptr, core);
        else if (context->xmlParser && context->xmlParser->loaded)
          context->xmlParser->RunFeatureMacros(u"PrintQualityGroup", core);
      }
      resolutionDlg.Run(uiModule_, tree->rightToLeft() ? IDD_DLG_RESOLUTION_RTL : IDD_DLG_RESOLUTION, page, context);
      return 0;
    }
    case kAbout: {
      CJXAboutDlg about;
      about.SetResourceModule(resourceModule());
      about.SetPageParam(pageParam());
      about.Run(uiModule_, page);
      return 0;
    }
    case kPrintedOn:
    case kDocumentSize: {
      JXBlock working = tree->workingSettings().View();
      // A click on either of these texts exchanges the unit in the same way as a click on the
      // dimensions.
      working.SetU32(5832, working.U32(5832) ? 0 : 1);
      UpdateSizeDimensionsText(context);
      Redraw({kSizeDimensions});
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---- the three combos and the borderless box ----

void CJXPaperMediaTab::OnSizeChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  // Taken before the new size is applied, because several steps below depend on what the paper was
  // changed from.
  const u16string old = Option(core, PaperFeature());
  ApplyPaperSizeSelection(context);
  PersistPaperSize(context);
  const u16string now = Option(core, PaperFeature());
  // Punching and fold-and-stitch depend on the paper on some finishers.
  const int32_t productClass = tree->GetProductClass();
  if (productClass == 1) {
    // Punching is looked at again only when the change crosses the border between the two kinds of
    // paper. Going from A4 to Letter gives the same answer twice and changes nothing; going from
    // A4 to another size refreshes it. Product class 3 draws the border around Legal and Ledger
    // instead.
    if (tree->IsLetterOrA4Paper(old.c_str()) != tree->IsLetterOrA4Paper(now.c_str())) tree->RefreshPunchingAvailability(1);
    if (tree->foldAndStitch()) tree->CheckFoldAndStitchCondition(1, context->queueInfo);
  } else if (productClass == 3) {
    if (tree->IsLegalOrLedgerPaper(old.c_str()) != tree->IsLegalOrLedgerPaper(now.c_str()))
      tree->RefreshPunchingAvailability(1);
  }
  UpdateScalingForSize(context);
  UpdateSizeDimensionsText(context);
  CJXXmlParser* xml = context->xmlParser;
  bool stapled = false;
  if (const char16_t* staple = tree->StaplingFeature()) Option(core, staple, &stapled);
  if (stapled && xml && xml->loaded) {
    tree->GetOrientation();
    xml->RunMacro(u"macro_StaplingConstraints", core);
  }
  tree->ApplyMediaWidthSensor(1, now.c_str());
  tree->ResetConstrainedStapleAndFold();
  bool gray = false;
  const u16string grayscale = Option(core, PostScript() ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale", &gray);
  // There are three cases. Black-only grayscale turns borderless printing off altogether. Any
  // other readable option lets the boxes follow the new paper. If the grayscale option cannot be
  // read, the boxes and the feature stay as they are.
  if (gray && grayscale == u"BlackOnly") {
    for (int id : {kBorderless, kBorderlessAutoFit}) {
      Check(control(id), false);
      EnableWindow(control(id), FALSE);
    }
    SelectFeatureIndex(u"JXBorderLessPhoto", 0);
  } else if (gray) {
    const bool borderlessForm = tree->IsBorderlessPaperSelected() != 0;
    const bool counterpart = HasBorderlessPaper(context);
    Check(control(kBorderless), borderlessForm);
    EnableWindow(control(kBorderless), counterpart ? TRUE : FALSE);
    Check(control(kBorderlessAutoFit), false);
    EnableWindow(control(kBorderlessAutoFit), borderlessForm ? TRUE : FALSE);
    SelectFeatureIndex(u"JXBorderLessPhoto", counterpart ? 1 : 0);
  }
  // If the administrator has locked the media type, none of the paper's rules run, as they could
  // move it; the type list and the resolution text are left alone too.
  if (xml && xml->loaded && !(CJXTreeView::IsDMCLocked(printer, nullptr, u"MediaType") == 1)) {
    // Nine is the length of JX_BANNER, so any banner size matches. The rule runs only when a
    // banner is left for an ordinary paper, not between two banners, and before the rules of the
    // new paper.
    if (old.compare(0, 9, u"JX_BANNER") == 0 && now.compare(0, 9, u"JX_BANNER") != 0)
      xml->RunMacro(u"macro_PaperSize_to_Mediatype", core);
    if (PostScript()) {
      if (!now.empty()) xml->RunFeatureMacros(u"PageSize", core);
    } else if (!now.empty()) {
      xml->RunFeatureMacros(u"PaperSize", core);
      xml->RunMacro(u"macro_SnapPQ_to_Media", core);
    }
    // A banner whose length the user typed has rules of its own.
    HWND size = control(kSizeCombo);
    const LRESULT entry = size ? SendMessageW(size, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (entry != CB_ERR) {
      char16_t text[256] = {};
      // The buffer holds 255 characters and a terminator. A longer entry is not fetched at all,
      // and the text then stays empty.
      if (SendMessageW(size, CB_GETLBTEXTLEN, WPARAM(entry), 0) < 256)
        SendMessageW(size, CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text));
      if (tree->IsCustomBannerSize(now.c_str(), text)) xml->RunMacro(u"macro_custom_paper_size", core);
    }
    ShowResolutionInfo(context);
    RefreshTypeList(context);
    UpdatePrintQualityControls(context);
  }
  // The hide flags are set again before the group's source list is filled, because the steps above
  // may have renewed the options and the list must not offer the inserter.
  HideInserterSources(context);
  FillGroupSourceList(context);
  UpdateModifiedGroupMarks(context);
  UpdateCoverRows(context, false);
  StoreGroupSourceAndType(context);
  tree->UpdateDuplexForCustomSize();
  LayoutPaperOptionsGroup(context);
  UpdateMediaTypeComboState(context);
  UpdateChangedState(page, context);
  UpdatePrintQualityControls(context);
  Redraw({kPreviewPortrait, kPreviewLandscape, kSizeDimensions, kTypeCombo, kSizeCombo});
}

void CJXPaperMediaTab::OnSourceChanged(HWND page, PageContext* context) {
  IJXCoreUIHelper* core = Core();
  HWND combo = control(kSourceCombo);
  // Read first, since the source list is filled again further down. The position the user picked
  // is still needed then for the parser.
  const LRESULT entry = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  StoreGroupSourceAndType(context);
  // The choice just stored is kept aside and put back below, so it stands whatever the calls in
  // between do to this entry of the array.
  const int32_t saved = groupSourceIndex[kOtherPages];
  // Without the cover list the source belongs to the whole document: it is selected in the core,
  // persisted, and the medium is matched to it. With the list it belongs only to the row that is
  // selected, and nothing is persisted.
  if (!CoverListInUse()) {
    SelectCurrentSource(context);
    PersistInputSlot(context);
    RemapOtherPagesMediaType(context);
  } else {
    ApplySourceToCoverRow(context);
  }
  groupSourceIndex[kOtherPages] = saved;
  UpdateModifiedGroupMarks(context);
  UpdateCoverRows(context, false);
  if (context->xmlParser) context->xmlParser->currentSourceIndex = entry == CB_ERR ? 0 : int32_t(entry);
  HideInserterSources(context);
  FillGroupSourceList(context);
  bool found = false;
  const u16string keyword = Option(core, FeatureIdArg(4), &found);
  if (found && platform::EqualsNoCase(keyword, u"Sheet")) {
    UpdatePreviewParameters(context);
    // Single sheets need no cutting, so the box is cleared and greyed for this source. It becomes
    // available again with another source, but only where the page shows it.
    Check(control(kAutoCutter), false);
    EnableWindow(control(kAutoCutter), FALSE);
  } else if (IsWindowVisible(control(kAutoCutter))) {
    EnableWindow(control(kAutoCutter), TRUE);
  }
  if (context->treeView) context->treeView->EnsurePrivateDevmode();
  UpdateChangedState(page, context);
  Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape, kSizeDimensions});
}

// Scaling is left alone only when the printer test and the locked target size both hold; either of
// them alone does not stop it. Without a printer handle nothing is done.
void CJXPaperMediaTab::UpdateScalingForSize(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (context->ui && printer && !(IsQuessaPrinter(printer) && context->treeView->IsTargetSizeLocked()))
    context->ui->UpdateScalingForPaperSize();
}

void CJXPaperMediaTab::OnTypeChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HWND combo = control(kTypeCombo);
  const u16string old = Option(core, u"MediaType");
  const LRESULT entry = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  // In popup mode the last entry is no medium but opens the chooser. With six entries that is
  // position 5. Its text must not be taken for a media name, so it is left out of the selection by
  // name below.
  const bool more = popupTypeListMode_ && entry != CB_ERR && int(entry) == count - 1;
  if (more && context->xmlParser && context->xmlParser->loaded) ShowChooser(page, context);
  StoreGroupSourceAndType(context);
  // Kept aside and put back as in OnSourceChanged, so that the stored medium of the other pages
  // survives the calls in between.
  const int32_t saved = groupMediaTypeIndex[kOtherPages];
  if (CoverListInUse()) ApplyTypeToCoverRow(context);
  else SelectOtherPagesMediaType(context);
  groupMediaTypeIndex[kOtherPages] = saved;
  if (!more && entry != CB_ERR) {
    u16string text(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(entry), 0)) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text.data()));
    // Cuts the text at its terminator, which removes the extra character reserved for it.
    // Otherwise the length would include the terminator.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    SelectMediaTypeByName(context, text.c_str());
  }
  JXBlock working = tree->workingSettings().View();
  // The rules that follow the medium of the whole document do not run for
  // a cover's or a special page's medium.
  const bool documentMedium = working.I32(paper_fields::kUseDifferentPaper) == 0 || SelectedRowGroup() == kOtherPages;
  CJXXmlParser* xml = context->xmlParser;
  if (xml && xml->loaded) {
    try {
      const u16string now = Option(core, u"MediaType");
      bool media = false, group = false;
      Option(core, u"MediaType", &media);
      Option(core, u"PrintQualityGroup", &group);
      // The quality is first fitted to the new medium, then the medium's own rules run, unless a
      // macro is still running. The warning comes last, because only then is the resulting quality
      // known.
      if (documentMedium && media && group) {
        xml->RunMacro(u"macro_SnapPQ_to_Media", core);
        if (!xml->macroRunning) xml->RunFeatureMacros(u"MediaType", core);
        if (platform::EqualsNoCase(Option(core, u"PrintQuality"), u"4800x1200"))
          xml->RunMacro(u"macro_pop_up_4800_1200_warning", core);
      }
      // An application's or the system's colour management needs a quality
      // that can carry it.
      const u16string space = Option(core, u"JXInputColorSpace");
      const u16string quality = Option(core, u"PrintQuality");
      // The space is given up only when the quality is neither 4800x1200 nor Best; option 0 of the
      // feature takes its place.
      if ((space == u"MANAGEDBYAPPLN" || space == u"ICM") && !platform::EqualsNoCase(quality, u"4800x1200") &&
          !platform::EqualsNoCase(quality, u"Best"))
        SelectFeatureIndex(u"JXInputColorSpace", 0);
      if (core && core->HasFeature(u"FaceControl", -1, 0) && media)
        xml->RunMacro(u"macro_MediaType_to_FaceControl", core);
      if (!tree->IsBannerPaperSelected()) {
        xml->RunMacro(u"macro_BannerMediaType_to_BannerPaperSize", core);
        xml->RunMacro(u"macro_BannerMediaType_to_BannerPaperSize", core);
      }
      if (now == u"JX_CD_TATTOO_PAPER") {
        // A disc is printed whole, one page on it, never as a poster.
        if (JXPrivateDevMode* second = core ? core->GetPrivateDevMode() : nullptr) {
          JXBlock image = second->View();
          image.SetU32(2980, 1);
          image.SetU32(2972, 1);
        }
        SelectFeatureIndex(u"JXPosterPrinting", 0);
        CJXEffectsTab::ClearPoster(context, true);
        if (Checked(control(kBorderless))) {
          // A disc cannot be printed borderless, so the paper is exchanged for its counterpart
          // first and the boxes are cleared afterwards. The 0 lets the rules of the new paper run.
          if (HasBorderlessPaper(context) && SelectBorderlessPaperSize(context)) RefreshSizeList(context, 0);
          Check(control(kBorderless), false);
          Check(control(kBorderlessAutoFit), false);
          EnableWindow(control(kBorderlessAutoFit), FALSE);
        }
        xml->RunMacro(u"macro_CD_DVD", core);
      }
      // Follows all rules that can still change the medium, so that the paper is fitted to the
      // final one. Scaling comes after it because it depends on that paper.
      xml->RunMacro(u"macro_SnapMedia_to_Paper", core);
      UpdateScalingForSize(context);
      if (tree->IsBorderlessPaperSelected()) {
        bool found = false;
        const int32_t borderless = OptionIndex(core, u"JXBorderLessPhoto", &found);
        // The paper is borderless but the feature is off, so the page moves to the counterpart
        // size. The box is then set from the feature, and automatic fitting is cleared and greyed.
        if (found && borderless == 0 && HasBorderlessPaper(context) && SelectBorderlessPaperSize(context)) {
          tree->SyncControlWithFeature(0, u"JXBorderLessPhoto", control(kBorderless), nullptr, nullptr, 2, 1, 0,
                                       nullptr);
          Check(control(kBorderlessAutoFit), false);
          EnableWindow(control(kBorderlessAutoFit), FALSE);
        }
      } else if (tree->IsBannerPaperSelected()) {
        for (int id : {kBorderless, kBorderlessAutoFit}) {
          Check(control(id), false);
          EnableWindow(control(id), FALSE);
        }
      }
      ShowResolutionInfo(context);
      if (documentMedium && old.compare(0, 9, u"JX_BANNER") == 0 && now.compare(0, 9, u"JX_BANNER") != 0)
        xml->RunMacro(u"macro_Mediatype_to_PaperSize", core);
      UpdatePrintQualityControls(context);
      // The rules may have moved the paper, so the size list is filled and marked again at the
      // end. The 1 keeps the paper's rules from running in turn.
      RefreshSizeList(context, 1);
    } catch (...) {
      // The settings made so far stay; the checks below still run.
    }
  }
  // Read again because the rules above may have chosen another medium than the user did. These
  // checks stand outside the block, so they also apply when no rules are loaded or one of them
  // failed.
  const u16string now = Option(core, u"MediaType");
  if (platform::EqualsNoCase(Option(core, u"JXBlackOnlyWithPlain"), u"TRUE") && now != u"PLAIN")
    ResetBlackOnlyGrayscale(context);
  const u16string space = Option(core, u"JXInputColorSpace");
  if ((space == u"MANAGEDBYAPPLN" || space == u"ICM") && now == u"AUTOMATIC") SelectFeatureIndex(u"JXInputColorSpace", 0);
  HideInserterSources(context);
  FillGroupSourceList(context);
  UpdateModifiedGroupMarks(context);
  UpdateCoverRows(context, false);
  tree->ResetConstrainedStapleAndFold();
  UpdateChangedState(page, context);
  Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape, kSizeDimensions, kTypeCombo});
}

void CJXPaperMediaTab::OnBorderlessClicked(HWND page, PageContext* context) {
  // Clearing the box does nothing at this point; its state is committed when the page is left.
  if (!Checked(control(kBorderless))) return;
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  // Moves to the borderless counterpart of the paper if there is one. The 0 lets the rules of the
  // new paper run and may change other settings, so banner and borderless are tested only
  // afterwards.
  if (HasBorderlessPaper(context) && SelectBorderlessPaperSize(context)) RefreshSizeList(context, 0);
  Check(control(kBorderlessAutoFit), false);
  EnableWindow(control(kBorderlessAutoFit), TRUE);
  SelectFeatureIndex(u"JXCenterOnPage", 0);
  const u16string paper = Option(core, u"PaperSize");
  const bool banner = tree->IsBannerPaperSelected() != 0, borderless = tree->IsBorderlessPaperSelected() != 0;
  if (!banner && !borderless) {
    if (HasBorderlessPaper(context) && SelectBorderlessPaperSize(context)) RefreshSizeList(context, 0);
    // The paper is still neither a banner nor borderless, so fitting to a borderless sheet makes
    // no sense and the box just enabled is greyed again.
    EnableWindow(control(kBorderlessAutoFit), FALSE);
  } else if (paper.find(u"HAGAKI") == u16string::npos) {
    JXBlock working = tree->workingSettings().View();
    working.SetU32(2976, 0);
    if (JXPrivateDevMode* second = core ? core->GetPrivateDevMode() : nullptr) {
      JXBlock image = second->View();
      image.SetU16(50, 1);
      image.SetU32(2980, 1);
      image.SetU32(2896, 0);
      image.SetU32(2904, 0);
      image.SetU32(2952, 0);
      image.SetU32(2908, 100);
    }
    SelectFeatureIndex(u"JXPosterPrinting", 0);
    SelectCoreItemByDMPubID(core, 7, -1, 0);
    // Has to follow the selection one line up, so that the duplex state is taken from the new
    // option and not from the former one.
    tree->SyncDuplexWithDevmode();
    if (banner) tree->SetPageOrder(1);
  }
  // The feature is committed only now, after the paper was exchanged, and before the paper's rules
  // run, which can then take the borderless state into account.
  tree->SyncControlWithFeature(0, u"JXBorderLessPhoto", control(kBorderless), nullptr, nullptr, 3, 1, 0, nullptr);
  bool found = false;
  Option(core, PaperFeature(), &found);
  if (found) {
    if (context->xmlParser && context->xmlParser->loaded) context->xmlParser->RunFeatureMacros(PaperFeature(), core);
    RefreshTypeList(context);
  }
  UpdateChangedState(page, context);
  Redraw({kPreviewPortrait, kPreviewLandscape, kSizeDimensions, kSizeCombo});
}

// The custom paper and resolution dialogs: modal over the page, with the
// page's context as their parameter.
INT_PTR CALLBACK MemberDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The id of the button becomes the result of the dialog: 1 for OK and 2 for Cancel. Other
    // commands are left to the dialog.
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Returns only after the dialog is closed, with the id of the button that closed it, or with -1 if
// the dialog could not be created. The context is passed to the dialog, though the procedure above
// does not use it.
INT_PTR CJXPaperMediaTab::RunMemberDialog(HWND page, PageContext* context, int templateId) {
  return DialogBoxParamW(uiModule_, MAKEINTRESOURCEW(templateId), page, MemberDialogProc,
                         reinterpret_cast<LPARAM>(context));
}
