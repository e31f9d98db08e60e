// The print-quality group box of the Paper/Quality page: which quality and
// imaging controls the device has, how they are stacked and enabled, their
// handlers with the managed policies, and the texts naming the device's
// imaging technology.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/print_quality_modes.h"
#include "foundation/user_printer_settings.h"
#include "page_util.h"
#include "platform/text.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace paper_ids;
using namespace paper_fields;
using namespace paper_util;

namespace {

// The list is read in two ways: GetPrintQualityControlSet asks whether at least one of these
// features exists, UpdatePrintQualityControls whether all six do.
constexpr const char16_t* kImageFeatures[] = {u"JXContrast",   u"JXDigitalFlash", u"JXSharpness",
                                              u"JXSmartFocus", u"JXSmoothing",    u"JXRedEyeReduction"};

// Pairs the keyword of a quality group with the name of the cached device value that holds its
// imaging-technology code.
struct QualityGroup {
  const char16_t* group;
  const char16_t* value;
};
// Several groups share one value: the DRAFT, GENOFF and QUICKDRAFT groups all read
// PQ_DRAFT_IMAGING_TECH. Keep the count equal to the number of rows, because a surplus row would
// hold null names and the lookup builds a string from each name.
constexpr QualityGroup kQualityGroupTable[17] = {
    {u"PQGroup_DRAFT_PC", u"PQ_DRAFT_IMAGING_TECH"},
    {u"PQGroup_NORMAL_PC", u"PQ_NORMAL_IMAGING_TECH"},
    {u"PQGroup_BEST_PC", u"PQ_BEST_IMAGING_TECH"},
    {u"PQGroup_MAX_PC", u"PQ_MAX_IMAGING_TECH"},
    {u"PQGroup_JXHIGHSPEED_PC", u"PQ_CUSTOM1_IMAGING_TECH"},
    {u"PQGroup_JXTONERSAVE_PC", u"PQ_CUSTOM2_IMAGING_TECH"},
    {u"PQGroup_JXCOLORSAVE_PC", u"PQ_CUSTOM3_IMAGING_TECH"},
    {u"PQGroup_GENOFF_PC", u"PQ_DRAFT_IMAGING_TECH"},
    {u"PQGroup_PROFESSIONAL_PC", u"PQ_NORMAL_IMAGING_TECH"},
    {u"PQGroup_PRESENTATION_PC", u"PQ_BEST_IMAGING_TECH"},
    {u"PQGroup_MAXDPI_PC", u"PQ_MAX_IMAGING_TECH"},
    {u"PQGroup_ECONOMODE_PC", u"PQ_ECONOMODE_IMAGING_TECH"},
    {u"PQGroup_QUICKDRAFT_PC", u"PQ_DRAFT_IMAGING_TECH"},
    {u"PQGroup_JXSTANDARD_PC", u"PQ_NORMAL_IMAGING_TECH"},
    {u"PQGroup_STANDARD_PC", u"PQ_NORMAL_IMAGING_TECH"},
    {u"PQGroup_PREMIUM_PC", u"PQ_BEST_IMAGING_TECH"},
    {u"PQGroup_DETAILED_PC", u"PQ_MAX_IMAGING_TECH"},
};

// For these three groups the device may supply the text itself, so OnPrintQualityChanged tries
// GetCustomImagingTechText before the table.
bool CustomGroup(const u16string& g) {
  return g == u"PQGroup_JXHIGHSPEED_PC" || g == u"PQGroup_JXTONERSAVE_PC" || g == u"PQGroup_JXCOLORSAVE_PC";
}

// Copies until the text ends, the source limit is reached or one unit is left for the terminator.
// With size 4, "Draft" becomes "Dra". The limit is tested before the unit is read, so a source
// without a terminator is not read past units.
void CopyBounded(char16_t* out, size_t size, const char16_t* text, size_t units) {
  if (!out || !size) return;
  size_t n = 0;
  for (; n + 1 < size && n < units && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

}  // namespace

// ---- imaging-technology texts ----

int CJXPaperMediaTab::MapImagingTechCode(DWORD code) {
  // Turns a device code into the id of a string resource; 0 means there is no text for the code.
  switch (code) {
    case 21: return 7845;
    case 22: return 7846;
    case 23: return 7847;
    case 4000: return 7662;
    case 4005: return 7664;
    case 4010: return 7663;
    case 4015: return 7665;
    case 4020: return 7855;
    case 4030: return 7856;
    case 4040: return 7857;
    case 4050: return 7858;
    case 4060: return 7859;
    case 5010: return 7867;
    // Codes 2000 to 2005 map to consecutive ids, so 2003 gives 7636 + 3 = 7639. The range is
    // tested before the subtraction because code is unsigned and a smaller one would wrap.
    default: return code >= 2000 && code <= 2005 ? int(7636 + (code - 2000)) : 0;
  }
}

// Goes from group to value name, from there to the cached code, the string id and the localized
// text. Each step that fails returns 0 and leaves out untouched, so the caller must test the
// result before it uses the buffer.
int CJXPaperMediaTab::GetImagingTechText(const char16_t* group, char16_t* out, size_t size, HANDLE printer) {
  if (!group || !out || !size) return 0;
  const QualityGroup* row = nullptr;
  for (const QualityGroup& q : kQualityGroupTable)
    if (u16string(q.group) == group) {
      row = &q;
      break;
    }
  if (!row || !printer) return 0;
  DWORD code = 0;
  // A cached code of 0 counts the same as a value that cannot be read.
  if (!ReadCachedBidiDword(printer, row->value, &code) || code == 0) return 0;
  const int id = MapImagingTechCode(code);
  if (!id) return 0;
  char16_t text[256] = {};
  if (LoadStringForUILanguage(resourceModule(), id, text, 256) <= 0) return 0;
  CopyBounded(out, size, text, 255);
  return 1;
}

// Reads the text the device itself gave for a custom quality mode. It returns 1 only for a text
// that is not empty, and 0 for groups outside the three custom ones.
int CJXPaperMediaTab::GetCustomImagingTechText(HANDLE printer, const char16_t* group, char16_t* out, size_t size) {
  if (!printer || !group || !out || !size) return 0;
  const u16string g = group;
  DWORD mode = 0;
  // Toner save and color save share mode 7, so the two groups lead to the same cached text.
  if (g == u"PQGroup_JXHIGHSPEED_PC") mode = 6;
  else if (g == u"PQGroup_JXTONERSAVE_PC" || g == u"PQGroup_JXCOLORSAVE_PC") mode = 7;
  else return 0;
  // The index starts at -1 so that a search which finds nothing is rejected below. Only 0 to 2
  // have a name in kNames; index 1, for example, reads PQ_CUSTOM2_IMAGING_TECH_STR.
  int index = -1;
  FindCustomPQModeIndex(printer, mode, &index);
  if (index < 0 || index > 2) return 0;
  static const char16_t* const kNames[] = {u"PQ_CUSTOM1_IMAGING_TECH_STR", u"PQ_CUSTOM2_IMAGING_TECH_STR",
                                           u"PQ_CUSTOM3_IMAGING_TECH_STR"};
  char16_t value[260] = {};
  DWORD type = 0, need = 0;
  // The spooler counts in bytes: 520 is the 260 units of value. The copy stops at 259 units, so
  // data that fills the buffer without a terminator is still handled within it.
  if (GetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", kNames[index], &type,
                        reinterpret_cast<BYTE*>(value), 520, &need) != ERROR_SUCCESS)
    return 0;
  // The device's text is cut to the caller's buffer, never beyond it.
  CopyBounded(out, size, value, 259);
  return out[0] ? 1 : 0;
}

// ---- which controls exist ----

CJXPaperMediaTab::PrintQualityControlSet CJXPaperMediaTab::GetPrintQualityControlSet(PageContext* context) {
  // Decides from the device's features alone what the group box offers. The layout and the update
  // both work from this one set, so they agree on which controls exist.
  IJXCoreUIHelper* core = Core();
  CJXTreeView* tree = context->treeView;
  // Without a core helper each feature counts as absent.
  auto has = [&](const char16_t* f) { return core && core->HasFeature(f, -1, 0); };
  PrintQualityControlSet set;
  const bool engine = context->xmlParser && context->xmlParser->loaded;
  // The quality groups need the loaded XML engine as well as the feature, since their effects are
  // carried out by its macros.
  set.usesQualityGroups = engine && has(u"PrintQualityGroup");
  set.hasGloss = has(u"PrintFinish");
  // The order matters: UpdateEconomodeAvailability is called only when the device has the feature,
  // and the contract level is asked for last. Level 2 rules the separate check box out.
  set.hasEconoMode = has(PostScript() ? u"JCLEconomode" : u"Economode") && tree->UpdateEconomodeAvailability() &&
                     GetPrintContractLevel(core ? core->GetPrinterHandle() : nullptr) != 2;
  set.hasOptimizeFor = has(u"JXOptimizeFor");
  set.hasMaximumDetail = has(u"JXMaximumDetail");
  bool anyImage = false;
  for (const char16_t* f : kImageFeatures) anyImage = anyImage || has(f);
  // JXDigitalImaging decides between two designs that exclude each other. With it, the single
  // enhancement control stands for the image features; without it, the photo-fix list and the
  // red-eye box can appear. JXRedEyeReduction is itself an image feature, so hasRedEye can be true
  // only when JXDigitalImaging is absent.
  set.hasImageEnhancement = anyImage && has(u"JXDigitalImaging");
  set.hasQuietPrinting = has(u"JXQuietPrinting");
  set.hasPhotoFix = anyImage && !has(u"JXDigitalImaging") && has(u"JXPhotoFixLaser");
  set.hasRedEye = has(u"JXRedEyeReduction") && !set.hasImageEnhancement;
  return set;
}

// ---- the group box ----

void CJXPaperMediaTab::UpdatePrintQualityControls(PageContext* context) {
  // Refreshes the whole group box: policy locks first, then the layout, then the quality list, and
  // last the image controls, whose state depends on the quality group and on grayscale.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  const PrintQualityControlSet set = GetPrintQualityControlSet(context);
  // The locks are applied before the layout because LayoutPrintQualityGroup sets the enabled state
  // of both controls again by its own conditions.
  EnableWindow(control(kPrintQuality), printQualityLocked ? FALSE : TRUE);
  EnableWindow(control(kEconoMode), econoModeLocked ? FALSE : TRUE);
  LayoutPrintQualityGroup(context, set);
  HWND quality = control(kPrintQuality);
  if (set.usesQualityGroups) {
    tree->SyncControlWithFeature(0, u"PrintQualityGroup", quality, nullptr, nullptr, 5, 0, 0, nullptr);
    tree->SyncControlWithFeature(0, u"PrintQualityGroup", quality, nullptr, nullptr, 2, 0, 0, nullptr);
    if (!IsQuessaPrinter(core ? core->GetPrinterHandle() : nullptr)) {
      // Writes the entry the list now shows back into the option item, matched by its text, so
      // that list and item agree. An empty text, as with no selection, changes nothing.
      const u16string text = EntryText(quality, SendMessageW(quality, CB_GETCURSEL, 0, 0));
      if (_OPTITEM* item = Item(core, u"PrintQualityGroup"); item && !text.empty())
        SelectOptItemParamByName(core, item, text.c_str(), 1);
    }
  }
  JXBlock working = tree->workingSettings().View();
  bool all = true;
  // One missing feature, or no core helper, makes this false, and then the enhancement control is
  // hidden and the rest of the update skipped.
  for (const char16_t* f : kImageFeatures) all = all && core && core->HasFeature(f, -1, 0);
  HWND enhance = control(kImageEnhancement);
  if (working.I32(kPrintProcessorMode) != 3 || !all) {
    ShowEnable(enhance, false);
    return;
  }
  bool found = false;
  const u16string group = Option(core, u"PrintQualityGroup", &found);
  if (!found) return;
  // For these two groups the enhancement control stays visible but cannot be used. They are tested
  // before grayscale, so the grayscale steps do not run for them.
  if (group == u"PQGroup_3" || group == u"PQGroup_4") {
    ShowWindow(enhance, SW_SHOW);
    EnableWindow(enhance, FALSE);
  } else if (working.I32(kGrayscale)) {
    // In grayscale the image corrections are switched off in the options as well as on the page:
    // photo fix goes to its OFF value and red-eye to index 0.
    if (set.hasPhotoFix) ShowWindow(enhance, SW_HIDE);
    char16_t* off = nullptr;
    if (GetFeatureOptionValue(core, u"JXPhotoFixLaser", u"OFF", &off) == 0 && off) {
      if (_OPTITEM* photo = Item(core, u"JXPhotoFixLaser")) SelectOptItemParamByName(core, photo, off, 1);
    }
    // The value was allocated for this caller, which has to free it. Deleting is harmless when the
    // lookup left the pointer null.
    delete[] off;
    // Box and option are changed together, so a later read of either gives the same answer.
    if (Checked(control(kRedEye))) {
      Check(control(kRedEye), false);
      SelectFeatureIndex(u"JXRedEyeReduction", 0);
    }
    // Grayscale leaves nothing to enhance: the controls the page shows stay
    // in their places, greyed.
    for (int id : {kImaging, kImagingLabel, kRedEye}) {
      // The red-eye box depends on its own flag, the imaging list and its label on the photo-fix
      // flag.
      if (!(id == kRedEye ? set.hasRedEye : set.hasPhotoFix)) continue;
      ShowWindow(control(id), SW_SHOW);
      EnableWindow(control(id), FALSE);
    }
  } else if (set.hasImageEnhancement) {
    ShowEnable(enhance, true);
  } else {
    if (set.hasPhotoFix)
      for (int id : {kImaging, kImagingLabel}) ShowEnable(control(id), true);
    if (set.hasRedEye) ShowEnable(control(kRedEye), true);
  }
}

// Stacks the controls from the recorded top of the quality list downwards. Left edge and size come
// from the recorded rectangles and only the vertical position is computed, so repeated calls do
// not drift. The order of the calls is the order on the page.
void CJXPaperMediaTab::LayoutPrintQualityGroup(PageContext* context, const PrintQualityControlSet& set) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HWND quality = control(kPrintQuality);
  const ControlRect* qr = recordedRect(kPrintQuality);
  double y = qr ? double(qr->rect.top) : 0;
  // Returns the recorded height even when the window is missing, so the space is still used up;
  // without a record it moves nothing and returns 0. Positions are fractional until here, where
  // int cuts them.
  auto place = [&](int id, double at) {
    const ControlRect* r = recordedRect(id);
    if (HWND w = control(id); w && r)
      SetWindowPos(w, nullptr, r->rect.left, int(at), r->width, r->height, SWP_NOZORDER | SWP_NOACTIVATE);
    return r ? r->height : 0;
  };
  if (!set.usesQualityGroups) {
    // With the list hidden, y stays at its recorded top and the next control moves up into its
    // place.
    ShowWindow(quality, SW_HIDE);
    // The group box goes only when neither gloss nor economode needs it; the photo-fix, red-eye
    // and best-gloss steps further down show it again.
    if (!set.hasGloss && !set.hasEconoMode)
      for (int id : {kQualityGroup, kPrintQuality, kEconoMode, kGlossFinish}) ShowWindow(control(id), SW_HIDE);
  } else {
    bool found = false;
    const u16string gray = Option(core, PostScript() ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale", &found);
    ShowWindow(quality, SW_SHOW);
    // A device set to Mono has no quality to choose when the tree has the color quality label.
    if (tree->GetColorQualityLabel(1) && found && gray == u"Mono") EnableWindow(quality, FALSE);
    else if (!found) EnableWindow(quality, TRUE);
    else if (!printQualityLocked) EnableWindow(quality, TRUE);
    const bool econo = Checked(control(kEconoMode));
    // This test must follow the enabling above, because it has the last word: economode, whether
    // selected under a lock, ticked on product class 2 or fixed by policy, keeps the list
    // disabled.
    if ((tree->IsEconomodePQGroupSelected() && econoModeLocked) || (tree->GetProductClass() == 2 && econo) ||
        (tree->paperQuality.economodePolicyValue && tree->paperQuality.economodePolicyLocked))
      EnableWindow(quality, FALSE);
    place(kPrintQuality, y);
    // With a recorded top of 20 and a height of 14, y becomes 40.5 and a control stacked next
    // lands at 40.
    y += (qr ? qr->height : 0) + 6.5;
  }
  if (set.hasOptimizeFor) {
    // The label and the first radio button share a row, the second button sits below. For y = 40
    // and a height of 10 they are at 50 and 64, and the next control starts at 40 + 10 + 20 + 8 =
    // 78.
    place(kOptimizeFor, y + 10);
    const int h = place(kDrawingText, y + 10);
    place(kImages, y + 10 + h + 4);
    for (int id : {kOptimizeFor, kDrawingText, kImages}) ShowEnable(control(id), true);
    y += 10 + 2 * h + 8;
  }
  // Leaves 4 units between controls. A control without a recorded rectangle still adds this gap.
  auto stack = [&](int id) {
    const int h = place(id, y);
    y += h + 4;
  };
  if (set.hasEconoMode) {
    ShowWindow(control(kEconoMode), SW_SHOW);
    // Either the policy value or the lock is enough to grey the box; it remains visible so the
    // user sees the state.
    const bool policy = tree->paperQuality.economodePolicyValue != 0;
    EnableWindow(control(kEconoMode), policy || econoModeLocked ? FALSE : TRUE);
    stack(kEconoMode);
  } else {
    // Economode is one of the print-quality groups here, or not offered.
    ShowWindow(control(kEconoMode), SW_HIDE);
  }
  if (set.hasGloss) {
    ShowEnable(control(kGlossFinish), true);
    stack(kGlossFinish);
  }
  if (set.hasMaximumDetail) {
    ShowEnable(control(kMaximumDetail), true);
    stack(kMaximumDetail);
  }
  // These rows take part in the stack only while they are visible, so hidden resolution texts
  // leave no gap.
  if (IsWindowVisible(control(kRenderDpi)))
    for (int id : {kRenderDpi, kInputDpiLabel, kOutput}) stack(id);
  if (set.hasPhotoFix) {
    ShowWindow(control(kQualityGroup), SW_SHOW);
    for (int id : {kImagingLabel, kImaging}) stack(id);
  }
  if (set.hasRedEye) {
    ShowWindow(control(kQualityGroup), SW_SHOW);
    stack(kRedEye);
  }
  if (Item(core, u"JXBestGloss")) {
    ShowWindow(control(kQualityGroup), SW_SHOW);
    for (int id : {kGlossLabel, kGloss}) stack(id);
  } else {
    for (int id : {kGlossLabel, kGloss}) ShowEnable(control(id), false);
  }
  if (set.hasImageEnhancement) stack(kImageEnhancement);
  if (set.hasQuietPrinting) stack(kQuietPrinting);
  for (int id : {kOrientationGroup, kPortraitRadio, kLandscapeRadio, kShowPreview}) ShowEnable(control(id), false);
  if (!set.hasImageEnhancement) ShowWindow(control(kImageEnhancement), SW_HIDE);
  if (!set.hasPhotoFix)
    for (int id : {kImaging, kImagingLabel}) ShowWindow(control(id), SW_HIDE);
  if (!set.hasRedEye) ShowWindow(control(kRedEye), SW_HIDE);
  // The paper options box goes back to its recorded place and does not take part in the stack.
  if (const ControlRect* g = recordedRect(kPaperOptionsGroup))
    SetWindowPos(control(kPaperOptionsGroup), nullptr, g->rect.left, g->rect.top, g->width, g->height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lets the red-eye box follow the photo-fix list. A missing feature or an index outside 0 to 2
// leaves the box and the red-eye option as they are.
void CJXPaperMediaTab::SyncRedEyeWithPhotoFix(PageContext*) {
  bool found = false;
  const int32_t index = OptionIndex(Core(), u"JXPhotoFixLaser", &found);
  if (!found || index < 0 || index > 2) return;
  Check(control(kRedEye), index == 2);
  SelectFeatureIndex(u"JXRedEyeReduction", 0);
}

// Acts only when the working settings have grayscale on and the option is BlackOnly; another
// grayscale choice is kept.
void CJXPaperMediaTab::ResetBlackOnlyGrayscale(PageContext* context) {
  const bool postScript = context->treeView->workingSettings().View().I32(kPdlType) == 3;
  const char16_t* feature = postScript ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale";
  if (!context->treeView->workingSettings().View().I32(kGrayscale)) return;
  if (platform::EqualsNoCase(Option(Core(), feature), u"BlackOnly")) context->treeView->SelectHighQualityOption(feature);
}

// The macro runs only when the option can be read and the XML engine is loaded.
void CJXPaperMediaTab::RunOptimizeForMacro(PageContext* context) {
  bool found = false;
  Option(Core(), u"JXOptimizeFor", &found);
  if (found && context->xmlParser && context->xmlParser->loaded)
    context->xmlParser->RunMacro(u"macro_JXOptimizeFor", Core());
}

// Fills the captions and values of the resolution rows but does not show them. The result, 1 when
// the device has PQDPI, tells the caller whether to show or hide them.
int CJXPaperMediaTab::ShowResolutionInfo(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  if (!core || !core->HasFeature(u"PQDPI", -1, 0)) return 0;
  SetResourceText(3991, control(kRenderDpi), u"Black render dpi");
  SetResourceText(3992, control(kInputDpiLabel), u"Color input dpi");
  SetResourceText(3993, control(kOutput), u"Color output");
  char16_t colon[16] = {};
  if (LoadStringForUILanguage(resourceModule(), 3994, colon, 16) <= 0) colon[0] = u':', colon[1] = 0;
  const int values[] = {kRender, kInput, kOutputDpi};
  // The parser's string ids and the value controls are matched by position: render, input, output.
  // An id of 0 or a failed load leaves just the separator.
  for (int i = 0; i < 3; ++i) {
    u16string text = colon;
    char16_t value[256] = {};
    const int32_t id = context->xmlParser ? context->xmlParser->resolutionStringIds[i] : 0;
    if (id > 0 && LoadStringForUILanguage(resourceModule(), id, value, 256) > 0) text += value;
    SetWindowTextW(control(values[i]), text.c_str());
  }
  return 1;
}

int CJXPaperMediaTab::ShowInkvaraLogo(PageContext*) {
  IJXCoreUIHelper* core = Core();
  if (!core || IsQuessaPrinter(core->GetPrinterHandle()) || !core->HasFeature(u"Inkvara", -1, 0)) return 0;
  _OPTITEM* item = Item(core, u"Inkvara");
  // Option data can hold a resource id in place of a string pointer, hence the test before it is
  // used as text. The result is 1 even when no text was set.
  if (item && item->pOptType->Count > 0 && IsText(item->pOptType->pOptParam[0].pData))
    SetWindowTextW(control(kInkvaraLogo), item->pOptType->pOptParam[0].pData);
  return 1;
}

// ---- handlers ----

namespace {

// Both texts fall back to built-in English, so the user gets a message even when the resources
// lack the strings.
void ShowPolicyMessage(HMODULE strings) {
  char16_t text[256] = {}, caption[128] = {};
  if (LoadStringForUILanguage(strings, 7312, text, 256) <= 0)
    CopyBounded(text, 256, u"Policy is in place that does not allow the setting to be changed", 255);
  if (LoadStringForUILanguage(strings, 3889, caption, 128) <= 0)
    CopyBounded(caption, 128, u"For Your Information", 127);
  CJXUtility::ShowMessage(nullptr, text, caption, MB_TASKMODAL);
}

}  // namespace

void CJXPaperMediaTab::OnEconoModeClicked(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  {
    PrintPolicyHelper policy(printer);
    DWORD value = 0;
    // Under a managed policy the box is set back to ticked and the handler returns before an
    // option is touched. The policy helper lives only in this block.
    if (!tree->IsUserDefaultsAllowed(&policy) && policy.GetPolicyDword(u"ManagedEconomode", &value) && value) {
      ShowPolicyMessage(resourceModule());
      Check(control(kEconoMode), true);
      return;
    }
  }
  const bool postScript = tree->workingSettings().View().I32(kPdlType) == 3;
  // The box is carried into the option first, since the changed state below has to be judged on
  // the new value.
  tree->SyncControlWithFeature(0, postScript ? u"JCLEconomode" : u"Economode", control(kEconoMode), nullptr, nullptr,
                               3, 1, 0, nullptr);
  UpdateChangedState(page, context);
  if (tree->GetProductClass() == 2) {
    HWND quality = control(kPrintQuality);
    if (Checked(control(kEconoMode))) {
      // Setting the selection from code sends no change notification, so OnPrintQualityChanged
      // does not run. That is why the option is selected and its macros are run here by hand.
      SendMessageW(quality, CB_SETCURSEL, 0, 0);
      EnableWindow(quality, FALSE);
      SelectCoreFeatureOption(core, u"PrintQualityGroup", u"PQGroup_2", 1);
      if (context->xmlParser && context->xmlParser->loaded)
        context->xmlParser->RunFeatureMacros(u"PrintQualityGroup", core);
    } else {
      EnableWindow(quality, TRUE);
    }
  }
  RECT area{};
  if (GetControlsInvalidRect(page, kPreviewPortrait, kPreviewLandscape, &area)) InvalidateRect(page, &area, FALSE);
}

void CJXPaperMediaTab::OnPrintQualityChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  HWND quality = control(kPrintQuality);
  const auto& state = tree->paperQuality;
  // A refused change needs an entry to return to, so the policy test is skipped while
  // qualityEntry_ is -1.
  if ((state.economodePolicyForced || state.printQualityPolicyForced) && qualityEntry_ != -1) {
    PrintPolicyHelper policy(printer);
    if (!tree->IsUserDefaultsAllowed(&policy)) {
      ShowPolicyMessage(resourceModule());
      SendMessageW(quality, CB_SETCURSEL, WPARAM(qualityEntry_), 0);
      return;
    }
  }
  const LRESULT entry = SendMessageW(quality, CB_GETCURSEL, 0, 0);
  const u16string text = EntryText(quality, entry);
  _OPTITEM* item = Item(core, u"PrintQualityGroup");
  CJXXmlParser* xml = context->xmlParser;
  if (entry != CB_ERR && !text.empty() && item) {
    // Selects the option from the text of the entry; 0 means success. The group keyword is then
    // read back from the core, because the lookups and the hint tables work with keywords, not
    // with displayed texts.
    const int chosen = IsQuessaPrinter(printer) ? tree->SelectPrintQualityGroupByValue(text.c_str())
                                                : SelectOptItemParamByName(core, item, text.c_str(), 1);
    bool found = false;
    const u16string group = Option(core, u"PrintQualityGroup", &found);
    if (chosen == 0 && xml && xml->loaded && found) {
      // At contract level 2 the choice updates the resolution and hint texts; at other levels the
      // macros of the group run instead.
      if (GetPrintContractLevel(printer) == 2) {
        tree->FormatResolutionText(printer, group.c_str(), nullptr, core);
        char16_t hint[256] = {};
        int ok = 0;
        // The device's own text comes first. The custom groups also have rows in the table, so a
        // missing device text still falls back to the coded one.
        if (CustomGroup(group)) ok = GetCustomImagingTechText(printer, group.c_str(), hint, 256);
        if (!ok) ok = GetImagingTechText(group.c_str(), hint, 256, printer);
        // A group without a text hides the hint: an older group's text
        // would describe the wrong quality.
        ShowEnable(control(kHintGroup), ok == 1);
        ShowEnable(control(kHintText), ok == 1);
        if (ok) SetWindowTextW(control(kHintText), hint);
      } else {
        xml->RunFeatureMacros(u"PrintQualityGroup", core);
      }
      // The quality is read after the macros, so the warning goes by the value that is in force
      // now.
      if (platform::EqualsNoCase(Option(core, u"PrintQuality"), u"4800x1200"))
        xml->RunMacro(u"macro_pop_up_4800_1200_warning", core);
      UpdatePrintQualityControls(context);
    }
  }
  const u16string space = Option(core, u"JXInputColorSpace");
  bool readable = false;
  const u16string pq = Option(core, u"PrintQuality", &readable);
  // Color managed by the application or by ICM is kept only for the 4800x1200 and Best qualities;
  // with another readable quality it goes back to index 0. An unreadable quality changes nothing.
  if ((space == u"MANAGEDBYAPPLN" || space == u"ICM") && readable && !platform::EqualsNoCase(pq, u"4800x1200") &&
      !platform::EqualsNoCase(pq, u"Best"))
    SelectFeatureIndex(u"JXInputColorSpace", 0);
  // What is stored is the index of the option, found through the entry's text, since a position in
  // the list need not equal it.
  if (entry != CB_ERR)
    tree->workingSettings().View().SetI32(kPrintQualityGroupIndex,
                                          OptionIndexFromComboText(context, u"PrintQualityGroup", 0, quality, int(entry)));
  const bool resolution = ShowResolutionInfo(context) == 1;
  for (int id : {kRenderDpi, kInputDpiLabel, kOutput, kRender, kInput, kOutputDpi}) ShowEnable(control(id), resolution);
  UpdateChangedState(page, context);
  RECT area{};
  if (GetControlsInvalidRect(page, kPreviewPortrait, kPreviewLandscape, &area)) InvalidateRect(page, &area, TRUE);
}

void CJXPaperMediaTab::OnImagingChanged(HWND page, PageContext* context) {
  IJXCoreUIHelper* core = Core();
  const LRESULT entry = SendMessageW(control(kImaging), CB_GETCURSEL, 0, 0);
  if (entry != CB_ERR) {
    // The list position is used directly as the option index, so the list must be filled in option
    // order.
    SelectFeatureIndex(u"JXPhotoFixLaser", int32_t(entry));
    SyncRedEyeWithPhotoFix(context);
    bool found = false;
    const u16string keyword = Option(core, u"JXPhotoFixLaser", &found);
    // The JPEGREDUCTION choice is the one that runs no macros.
    if (context->xmlParser && context->xmlParser->loaded && found && !platform::EqualsNoCase(keyword, u"JPEGREDUCTION"))
      context->xmlParser->RunFeatureMacros(u"JXPhotoFixLaser", core);
  }
  UpdateChangedState(page, context);
}

// ---- the paper-dimension text ----

namespace {

// The procedure the dimension text had before the page's; one for every
// page, since the control class gives them all the same.
WNDPROC g_dimensionPrevious = nullptr;

}  // namespace

// The frame is drawn on the page because it lies one pixel outside the text control. DrawFocusRect
// inverts pixels, so a second call with the same rectangle removes the frame; WM_KILLFOCUS relies
// on this.
void CJXPaperMediaTab::DrawDimensionFocus(HWND dimension) {
  HWND page = dimension ? GetParent(dimension) : nullptr;
  RECT frame{};
  if (!page || !GetClientRect(dimension, &frame)) return;
  MapWindowPoints(dimension, page, reinterpret_cast<POINT*>(&frame), 2);
  InflateRect(&frame, 1, 1);
  HDC dc = GetDC(page);
  if (!dc) return;
  DrawFocusRect(dc, &frame);
  ReleaseDC(page, dc);
}

LRESULT CALLBACK CJXPaperMediaTab::DimensionTextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KILLFOCUS:
      DrawDimensionFocus(window);
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      // Gives the text the hand cursor of a link. The message still goes on to the previous
      // procedure.
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      InvalidateRect(window, nullptr, TRUE);
      break;
    default:
      break;
  }
  // Each message is passed on, whether handled above or not. Until a previous procedure is known,
  // the system default takes its place.
  return g_dimensionPrevious ? CallWindowProcW(g_dimensionPrevious, window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
}

void CJXPaperMediaTab::SubclassDimensionText(HWND dimension) {
  if (!dimension) return;
  const auto own = reinterpret_cast<LONG_PTR>(&DimensionTextWindowProc);
  // A control that already runs through this procedure keeps it; taking it
  // as its own predecessor would loop.
  if (GetWindowLongPtrW(dimension, GWLP_WNDPROC) == own) return;
  const LONG_PTR previous = SetWindowLongPtrW(dimension, GWLP_WNDPROC, own);
  // A result of 0 means the replacement failed or there was nothing before, so the procedure saved
  // earlier is kept.
  if (previous && previous != own) g_dimensionPrevious = reinterpret_cast<WNDPROC>(previous);
}
