// The colour-choice rules of the Color page: grayscale and colour, quality,
// sepia, neutral greys and ink grayscale, Tintora automatic and manual,
// colour themes with the user's colour-matching entries, CMYK inks, the
// input colour space with the public DEVMODE's ICM fields, the
// administrator's locks and the managed grayscale policy.
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/driver_files.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/core/about_tab.h"
#include "settings/devmode/private_devmode.h"
#include "settings/preconfig/print_policy.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/tabs/color_tab.h"
#include "bidi/printer_handle_utils.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/tabs/tab_page.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;
using namespace color_ids;
namespace F = color_fields;

namespace {

// A template without the control hands in a null window, which counts as unchecked. The helpers
// below pass over a null window in the same way, so the rules can name controls that the current
// template lacks.
bool Checked(HWND control) { return control && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Check(HWND control, bool on) {
  if (control) SendMessageW(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
void Show(HWND control, bool on) {
  if (control) ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}
void Enable(HWND control, bool on) {
  if (control) EnableWindow(control, on ? TRUE : FALSE);
}
void ShowEnable(HWND control, bool on) {
  Show(control, on);
  Enable(control, on);
}

// Returns a copy of the feature's selected option. An empty result can mean no core helper, a
// failed read or an option that is itself empty, so callers that must tell these apart pass
// `found`.
u16string Option(IJXCoreUIHelper* core, const char16_t* feature, bool* found = nullptr) {
  char16_t* text = nullptr;
  const bool ok = core && GetCoreFeatureOption(core, feature, &text) == kCoreOk && text;
  // The copy has to be taken before the delete[] below, because the buffer GetCoreFeatureOption
  // fills is released here on success and failure alike.
  u16string out = ok ? u16string(text) : u16string();
  delete[] text;
  if (found) *found = ok;
  return out;
}

// Lists the option keywords in the order of their indexes. Callers use a position in this list as
// an option index, so the order must be kept; `read` tells a failed read from an empty list.
std::vector<u16string> Keywords(IJXCoreUIHelper* core, const char16_t* feature, bool* read = nullptr) {
  std::vector<u16string> out;
  char16_t** list = nullptr;
  int32_t count = 0;
  const bool ok = core && core->EnumOptions(feature, &list, &count, -1, 0) == kCoreOk && list;
  if (ok) {
    // A null entry becomes an empty string instead of being dropped, since dropping it would shift
    // the index of each option after it.
    for (int32_t i = 0; i < count; ++i) out.push_back(list[i] ? list[i] : u"");
    FreePointerArray(reinterpret_cast<void**>(list), count);
  }
  if (read) *read = ok;
  return out;
}

bool Has(const std::vector<u16string>& list, const char16_t* word) {
  for (const u16string& k : list)
    if (k == word) return true;
  return false;
}

// The pointer leads to the core's own item, not to a copy: WriteTintoraSelections changes the
// selection through it. Null stands for a missing core helper or a feature the core does not know.
OPTITEM* Item(IJXCoreUIHelper* core, const char16_t* feature) {
  OPTITEM* item = nullptr;
  return core && core->GetFeatureItem(feature, &item, -1, 0) == kCoreOk ? item : nullptr;
}

void SelectIndex(IJXCoreUIHelper* core, const char16_t* feature, int32_t index) {
  SelectCoreFeatureOptionIndex(core, feature, index, 1);
}
void SelectText(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option) {
  SelectCoreFeatureOption(core, feature, option, 1);
}

}  // namespace

// ---- the user's colour-matching entries ----

bool IsGuidText(const u16string& text) {
  // The braced form has 38 units: two braces, 32 hex digits and four dashes. With the brace at
  // index 0, groups of 8, 4, 4, 4 and 12 digits put the dashes at 9, 14, 19 and 24. Testing the
  // size first also keeps front() and back() off an empty string.
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const char16_t c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != u'-') return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

// Fills `storage` with the subkey names and `names` with raw pointers into those strings, so
// `storage` must outlive `names` and stay unchanged while they are used. False means the queue
// names no usable GUID; true with empty lists means there is a GUID but no entries.
bool ReadColorMatchEntries(HANDLE printer, const char16_t* printerName, SVector* names,
                           std::vector<u16string>* storage) {
  storage->clear();
  names->SetSize(0);
  if (!printer || !printerName) return false;
  char16_t guid[261] = {};
  DWORD type = 0, needed = 0;
  // The size passed leaves out the last unit of the zeroed buffer, so a value stored without its
  // terminator still ends inside it.
  if (GetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &type, reinterpret_cast<BYTE*>(guid),
                        sizeof guid - sizeof(char16_t), &needed) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  // The value becomes part of a key path under HKCU: anything but a GUID
  // (a backslash, "..", another user's path) is refused.
  if (!IsGuidText(guid)) return false;
  const u16string path = u16string(u"Software\\Morvane-Tessaly\\") + guid + u"\\BCM";
  HKEY key = nullptr;
  // A user without this key simply has no entries, which is a successful read of an empty list.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  for (DWORD index = 0;; ++index) {
    char16_t name[256] = {};
    // RegEnumKeyExW overwrites the size with the length of the name it returned, so it must be set
    // again on each turn. The 256 units hold the longest key name, 255 characters, and its end.
    DWORD size = 256;
    if (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    storage->emplace_back(name, size);
  }
  RegCloseKey(key);
  // The pointers are taken only once the vector is complete. Growing it moves the strings, and a
  // short string carries its characters inside itself, so an earlier c_str() could be left
  // dangling.
  for (const u16string& name : *storage) names->Add(reinterpret_cast<intptr_t>(name.c_str()));
  return true;
}

// ---- grayscale and colour ----

void CJXColorTab::ClearAdvancedValues(PageContext* context) {
  // The advanced colour values lie one after the other as 32-bit numbers, hence the step of 4.
  // JXBlock is a view, so the zeros go straight into the working settings.
  JXBlock working = context->treeView->workingSettings().View();
  for (size_t i = 0; i < F::kAdvancedCount; ++i) working.SetI32(F::kAdvancedValues + 4 * i, 0);
}

// Turns grayscale on in the working settings, the core features and the controls. The settings are
// written first because the refresh methods called further down read kGrayscale back from them to
// decide what to show.
void CJXColorTab::SetGrayscaleOn(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  working.SetU32(F::kGrayscale, 1);
  working.SetU16(F::kColorMode, 1);
  // Sepia and grayscale exclude each other, so the stored flag, the check box and the
  // JXPrintInSepia feature are all cleared in this method.
  working.SetU32(F::kSepia, 0);
  tree->colorTabGrayscale = 1;
  Check(control(kSepia), false);
  Check(control(kPrintInColor), false);
  Enable(control(kTintoraOptions), true);
  Enable(control(kGrayscaleCombo), true);
  SelectIndex(core, u"JXPrintInSepia", 0);
  Enable(control(kAdvancedColor), false);
  ClearAdvancedValues(context);
  // The advanced colour adjustments do not apply to a grayscale job. Their stored values were
  // zeroed above; the matching brightness features go back to "0" where the queue has them.
  for (const char16_t* feature : {u"JXCyanBrightness", u"JXMagentaBrightness", u"JXYellowBrightness",
                                  u"JXBlackBrightness"})
    if (core && core->HasFeature(feature, -1, 0)) SelectText(core, feature, u"0");
  // Mode 3 is the one the selection-change commands use to store a combo's choice in its feature,
  // so the entry already shown in the grayscale combo becomes the selected option.
  if (control(kGrayscaleCombo))
    tree->SyncControlWithFeature(0, u"JXPrintInGrayScale", control(kGrayscaleCombo), nullptr, nullptr, 3, 0, 0,
                                 nullptr);
  SelectText(core, u"JXColorOptions", u"Gray");
  SelectGrayscaleQualityGroup(context);
  // This step settles which buttons are shown and enabled; RefreshGrayscaleRadios then sets the
  // checks to match the option that is really selected.
  RefreshColorModeControls(context);
  RefreshInkGrayscaleCombo(context);
  RefreshGrayscaleRadios(context);
  UpdateChangedState(page_, context);
  if (context->preview) Redraw({kPreviewPortrait, kPreviewLandscape});
  // The macros run after the feature has its new option, and only when the parser has loaded its
  // file.
  if (context->xmlParser && context->xmlParser->loaded) context->xmlParser->RunFeatureMacros(u"JXPrintInGrayScale", core);
  // Mode 2 goes the other way from mode 3: the combo is made to show the option the feature has
  // now, which the steps above may have changed.
  if (control(kNeutralGrays))
    tree->SyncControlWithFeature(0, u"JXNeutralGrays", control(kNeutralGrays), nullptr, nullptr, 2, 0, 0, nullptr);
}

// The counterpart of SetGrayscaleOn. Option 0 of the grayscale feature serves as "off" here and
// elsewhere on the page. Sepia is left alone, and the advanced values cleared by SetGrayscaleOn
// are not brought back.
void CJXColorTab::SetGrayscaleOff(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  SelectText(core, u"JXColorOptions", u"Color");
  SelectIndex(core, u"JXPrintInGrayScale", 0);
  working.SetU32(F::kGrayscale, 0);
  working.SetU16(F::kColorMode, 2);
  tree->colorTabGrayscale = 0;
  Enable(control(kGrayscaleCombo), false);
  // The advanced-colour button comes back only with quality group PQGroup_2. IsWindowVisible is
  // also false while a parent window is hidden, so the button is not enabled when the page itself
  // is not showing.
  if (platform::EqualsNoCase(Option(core, u"PrintQualityGroup"), u"PQGroup_2") && control(kAdvancedColor) &&
      IsWindowVisible(control(kAdvancedColor)))
    Enable(control(kAdvancedColor), true);
  SelectGrayscaleQualityGroup(context);
  RefreshColorModeControls(context);
  RefreshInkGrayscaleCombo(context);
  RefreshGrayscaleRadios(context);
  UpdateChangedState(page_, context);
  if (context->preview) Redraw({kPreviewPortrait, kPreviewLandscape});
  if (context->xmlParser && context->xmlParser->loaded) context->xmlParser->RunFeatureMacros(u"JXPrintInGrayScale", core);
  if (control(kNeutralGrays))
    tree->SyncControlWithFeature(0, u"JXNeutralGrays", control(kNeutralGrays), nullptr, nullptr, 2, 0, 0, nullptr);
}

// Shows and enables the grayscale controls from three things: the keywords the feature offers, the
// grayscale flag in the working settings and the duplex field. It selects no option itself;
// RefreshGrayscaleRadios does that, so callers run this one first.
void CJXColorTab::RefreshColorModeControls(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  bool read = false;
  const std::vector<u16string> options = Keywords(core, GrayFeature(context), &read);
  const bool gray = context->treeView->workingSettings().View().U32(F::kGrayscale) == 1;
  const WORD duplex = context->treeView->workingSettings().View().U16(F::kDuplex);
  // A feature that is a plain on/off switch, or cannot be read, has no kinds of grayscale to
  // choose from, so the five buttons go and the grayscale box stays as it was.
  if (!read || context->treeView->IsGrayScaleFeatureBoolean()) {
    for (int id : {kHighQuality, kBlackOnly, kPhotoCopy, kMono, kColor}) ShowEnable(control(id), false);
    return;
  }
  // A feature with Mono or Color keywords is shown as a pair of buttons instead of the grayscale
  // box. Their icons are not shown here; ApplyLayoutMoves does that once it has placed them.
  if (Has(options, u"Color") || Has(options, u"Mono")) {
    Show(control(kGrayscale), false);
    for (int id : {kMono, kColor}) {
      Show(control(id), true);
      Enable(control(id), !colorLocked);
    }
  } else {
    // An administrator's colour lock holds on every activation, not only
    // when the neutral greys are shown again.
    Show(control(kGrayscale), true);
    Enable(control(kGrayscale), !colorLocked);
    for (int id : {kMono, kColor, kMonoIcon, kColorIcon}) Show(control(id), false);
  }
  if (!Has(options, u"HighQuality")) {
    ShowEnable(control(kHighQuality), false);
  } else {
    Show(control(kHighQuality), true);
    // In colour the button is checked but greyed. RefreshGrayscaleRadios leaves the checks alone
    // in colour, so this mark stays until grayscale is turned on.
    if (!gray) {
      Check(control(kHighQuality), true);
      Enable(control(kHighQuality), false);
    } else {
      Enable(control(kHighQuality), !colorLocked);
    }
  }
  if (Has(options, u"BlackOnly")) {
    // The rule starts out as met, so a queue without JXBlackOnlyWithPlain is not limited by media.
    // Where that option is TRUE, only PLAIN passes: with grayscale on, duplex 1 and another media
    // type, the button is unchecked and greyed.
    bool mediaRule = true;
    if (platform::EqualsNoCase(Option(core, u"JXBlackOnlyWithPlain"), u"TRUE"))
      mediaRule = Option(core, u"MediaType") == u"PLAIN";
    bool borderless = false;
    const u16string photo = Option(core, u"JXBorderLessPhoto", &borderless);
    Show(control(kBlackOnly), true);
    if (!(gray && duplex == 1 && mediaRule)) {
      Check(control(kBlackOnly), false);
      Enable(control(kBlackOnly), false);
    } else if (borderless && platform::EqualsNoCase(photo, u"TRUE")) {
      Check(control(kBlackOnly), false);
      Enable(control(kBlackOnly), false);
    } else {
      Enable(control(kBlackOnly), !colorLocked);
    }
  } else {
    ShowEnable(control(kBlackOnly), false);
  }
  if (Has(options, u"PhotoCopy")) {
    Show(control(kPhotoCopy), true);
    // Photocopy quality needs grayscale and a duplex field of 1, like black only, but has no media
    // or borderless condition.
    if (gray && duplex == 1) {
      Enable(control(kPhotoCopy), !colorLocked);
    } else {
      Check(control(kPhotoCopy), false);
      Enable(control(kPhotoCopy), false);
    }
  } else {
    Show(control(kPhotoCopy), false);
  }
}

// Brings the grayscale feature and the three quality buttons into line with the working flag. The
// flag decides: in colour the feature is put on option 0 whatever it held before, so callers must
// write the flag first.
void CJXColorTab::RefreshGrayscaleRadios(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  const char16_t* feature = GrayFeature(context);
  const bool gray = context->treeView->workingSettings().View().U32(F::kGrayscale) == 1;
  if (!gray) {
    SelectIndex(core, feature, 0);
    lastGrayscaleIndex = 0;
    return;
  }
  // For a feature that is only on or off, option 1 is "on", and there are no quality buttons to
  // check.
  if (context->treeView->IsGrayScaleFeatureBoolean()) {
    SelectIndex(core, feature, 1);
    return;
  }
  const u16string option = Option(core, feature);
  // Checks one button and unchecks the other two, so the three behave as a group whatever their
  // state was.
  auto only = [&](int id) {
    for (int other : {kHighQuality, kBlackOnly, kPhotoCopy}) Check(control(other), other == id);
  };
  // FALSE while the flag says grayscale means that no kind has been chosen yet, so high quality is
  // taken. Its index is looked up by keyword: with the options FALSE, BlackOnly and HighQuality,
  // for example, index 2 is selected.
  if (platform::EqualsNoCase(option, u"FALSE") || option == u"HighQuality") {
    only(kHighQuality);
    const std::vector<u16string> options = Keywords(core, feature);
    for (size_t i = 0; i < options.size(); ++i)
      if (options[i] == u"HighQuality") SelectIndex(core, feature, int32_t(i));
  } else if (option == u"BlackOnly") {
    only(kBlackOnly);
  } else if (option == u"PhotoCopy") {
    only(kPhotoCopy);
  } else {
    SelectIndex(core, feature, 1);
  }
}

// Walks the quality groups and the grayscale options side by side, taking equal indexes as
// partners. On PostScript queues the last grayscale option is left out and only the group's flag
// counts, so four grayscale options give at most indexes 0 to 2.
void CJXColorTab::SelectGrayscaleQualityGroup(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  OPTITEM* group = Item(core, u"PrintQualityGroup");
  OPTITEM* gray = Item(core, GrayFeature(context));
  if (!group || !gray || !group->pOptType || !gray->pOptType) return;
  const bool ps = PostScript(context);
  const int grayCount = gray->pOptType->Count - (ps ? 1 : 0);
  // The loop does not stop at a match, so of several flagged groups the last one stays selected.
  // With no match the current quality group is kept.
  for (int i = 0; i < grayCount && i < group->pOptType->Count; ++i) {
    if (!(group->pOptType->pOptParam[i].Flags & OPTPF_OVERLAY_WARNING_ICON)) continue;
    if (!ps && !(gray->pOptType->pOptParam[i].Flags & OPTPF_OVERLAY_WARNING_ICON)) continue;
    SelectIndex(core, u"PrintQualityGroup", i);
  }
}

// Handles a click on the grayscale box after the box has changed its state. The administrator's
// policy is checked first, before any setting is touched, so a refused click only has to put the
// check back.
void CJXColorTab::OnGrayscaleClicked(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  HWND box = control(kGrayscale);
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  PrintPolicyHelper policies(printer);
  if (!tree->IsUserDefaultsAllowed(&policies)) {
    DWORD managed = 0, filtering = 0;
    // A policy value that cannot be read counts as 0, so whatever a failed call may have left in
    // the variable has no effect.
    if (!policies.GetPolicyDword(u"ManagedGrayscale", &managed)) managed = 0;
    ReadApplicationFilteringPolicy(&filtering);
    if (managed == 1 || filtering == 1) {
      // A check the UI makes for the administrator's policy; the policy
      // itself is applied again where the job's settings are made.
      char16_t text[512] = {}, caption[256] = {};
      // A text the module lacks falls back on the English one, copied with
      // its own length and its end.
      const auto fallBack = [](char16_t* to, const char16_t* from) {
        std::char_traits<char16_t>::copy(to, from, std::char_traits<char16_t>::length(from) + 1);
      };
      if (LoadStringForUILanguage(resourceModule(), 7312, text, 512) <= 0)
        fallBack(text, u"Policy is in place that does not allow the setting to be changed");
      if (LoadStringForUILanguage(resourceModule(), 3889, caption, 256) <= 0) fallBack(caption, u"For Your Information");
      CJXUtility::ShowMessage(page, text, caption, MB_SYSTEMMODAL);
      // The click has already changed the box, so it is checked again to agree with the grayscale
      // the policy keeps on.
      Check(box, true);
      return;
    }
  }
  const bool on = Checked(box);
  if (on) SetGrayscaleOn(context);
  else SetGrayscaleOff(context);
  Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape});
  // These two steps come after the switch because both depend on its result: the neutral greys
  // follow the grayscale state, and the automatic value of the Tintora neutral greys differs
  // between grayscale and colour.
  SetNeutralGraysForGrayscale(context, on);
  FollowTintoraChoice(context);
}

// Writes the Tintora choices to the core items, then sets the automatic and manual buttons from
// what the choices amount to, not from the button last pressed. Choices that all equal their
// automatic values therefore show as automatic.
void CJXColorTab::FollowTintoraChoice(PageContext* context) {
  WriteTintoraSelections(context);
  const bool automatic = IsTintoraAutomatic(context);
  Check(control(kAuto), automatic);
  Check(control(kManual), !automatic);
  context->treeView->workingSettings().View().SetU32(F::kTintoraAutomatic, automatic ? 1 : 0);
}

// ---- sepia ----

void CJXColorTab::OnSepiaClicked(HWND page, PageContext* context) {
  // Sepia is printed as a colour job: checking it clears the grayscale flag and sets colour mode
  // 2. Unchecking only ends sepia and does not return to an earlier grayscale choice.
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = context->treeView->workingSettings().View();
  if (Checked(control(kSepia))) {
    working.SetU32(F::kSepia, 1);
    working.SetU32(F::kGrayscale, 0);
    working.SetU16(F::kColorMode, 2);
    Check(control(kGrayscale), false);
    Check(control(kPrintInColor), false);
    Enable(control(kTintoraOptions), false);
    Enable(control(kGrayscaleCombo), false);
    SelectIndex(core, u"JXPrintInSepia", 1);
    const u16string space = Option(core, u"JXInputColorSpace");
    // These two input colour spaces do not go together with sepia, so the feature falls back to
    // its first option and the combo is loaded again to show it.
    if (space == u"MANAGEDBYAPPLN" || space == u"ADOBERGB") {
      SelectIndex(core, u"JXInputColorSpace", 0);
      if (control(kInputColorSpace))
        context->treeView->SyncControlWithFeature(0, u"JXInputColorSpace", control(kInputColorSpace), nullptr,
                                                  nullptr, 2, 0, 0, nullptr);
    }
  } else {
    working.SetU32(F::kSepia, 0);
    Enable(control(kTintoraOptions), true);
    SelectIndex(core, u"JXPrintInSepia", 0);
  }
  // The branch above cleared only the grayscale flag and box. RefreshGrayscaleRadios is what puts
  // the grayscale feature itself on option 0, and for ordinary colour spaces
  // ApplyInputColorSpaceRules ends by applying the sepia rules to the advanced-colour button.
  RefreshColorModeControls(context);
  RefreshGrayscaleRadios(context);
  ApplyInputColorSpaceRules(context);
  UpdateChangedState(page, context);
  Redraw({kPreviewPortrait, kPreviewLandscape});
}

// Sepia rules out the advanced colour adjustments, so they are zeroed and their button greyed.
// Without sepia the button is enabled only in colour and when it is visible; in grayscale it is
// left as it is.
void CJXColorTab::ApplySepiaRules(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  if (platform::EqualsNoCase(Option(core, u"JXPrintInSepia"), u"On")) {
    Enable(control(kAdvancedColor), false);
    ClearAdvancedValues(context);
  } else if (HWND adv = control(kAdvancedColor)) {
    const bool gray = context->treeView->workingSettings().View().U32(F::kGrayscale) == 1;
    if (!gray && IsWindowVisible(adv)) Enable(adv, true);
  }
}

// Decides whether sepia can be chosen with the current input colour space and grayscale state. The
// space is read from the feature, so it must run after any change to that feature.
void CJXColorTab::RefreshSepiaAvailability(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = context->treeView->workingSettings().View();
  const u16string space = Option(core, u"JXInputColorSpace");
  const bool gray = working.U32(F::kGrayscale) == 1;
  if (space == u"MANAGEDBYAPPLN" || space == u"ADOBERGB" || space == u"ICM") {
    working.SetU32(F::kSepia, 0);
    SelectIndex(core, u"JXPrintInSepia", 0);
    Check(control(kSepia), false);
    Enable(control(kSepia), false);
    // Adobe RGB may be combined with grayscale, so the colour button is checked only when
    // grayscale is off. The other two spaces mean colour printing, which ApplyInputColorSpaceRules
    // enforces, so there the button is checked regardless.
    if (space == u"ADOBERGB" && !gray) {
      Check(control(kPrintInColor), true);
      if (HWND adv = control(kAdvancedColor); adv && IsWindowVisible(adv)) Enable(adv, true);
    } else if (space != u"ADOBERGB") {
      Check(control(kPrintInColor), true);
    }
    return;
  }
  bool sepia = false;
  // Only the found flag matters here: it tells whether the queue has sepia at all. The text is
  // dropped.
  Option(core, u"JXPrintInSepia", &sepia);
  // Choosing sepia would clear grayscale, so with grayscale on and the colour choice locked the
  // sepia box has to stay greyed.
  if (gray && colorLocked) Enable(control(kSepia), false);
  else if (sepia) Enable(control(kSepia), true);
}

// ---- neutral greys and ink grayscale ----

std::u16string CJXColorTab::NeutralGraysForInk(PageContext* context) {
  // Translates the ink choice into a neutral-greys keyword. Contract level 2 gives Auto whatever
  // the ink; otherwise ink HighQuality gives 4-Color, and BlackInkOnly or NoCmd gives BlackOnly.
  // An empty result means there is no match, and callers then leave the neutral greys alone.
  IJXCoreUIHelper* core = Core(context);
  bool found = false;
  const u16string ink = Option(core, InkFeature(context), &found);
  if (core && context->treeView->GetPrintContractLevel(core->GetPrinterHandle()) == 2) return u"Auto";
  if (!found) return {};
  if (ink == u"HighQuality") return u"4-Color";
  if (platform::EqualsNoCase(ink, u"BlackInkOnly") || platform::EqualsNoCase(ink, u"NoCmd")) return u"BlackOnly";
  return {};
}

// Leaving grayscale always returns the neutral greys to Default; entering it takes the keyword
// that belongs to the ink, and keeps the present setting when there is none.
void CJXColorTab::SetNeutralGraysForGrayscale(PageContext* context, bool on) {
  if (!on) {
    context->treeView->SetNeutralGrays(u"Default");
    return;
  }
  const u16string choice = NeutralGraysForInk(context);
  if (!choice.empty()) context->treeView->SetNeutralGrays(choice.c_str());
}

void CJXColorTab::RefreshInkGrayscaleCombo(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  // Item returns null for a missing core helper too, so this test also covers the direct use of
  // `core` further down.
  if (!Item(core, InkFeature(context))) return;
  bool found = false;
  const u16string ink = Option(core, InkFeature(context), &found);
  const bool gray = context->treeView->workingSettings().View().U32(F::kGrayscale) == 1;
  const bool quessa = IsQuessaPrinter(core->GetPrinterHandle());
  // The combo is shown only in grayscale. On a Quessa printer it is also hidden when the ink
  // option cannot be read or is NoCmd; on other printers neither matters.
  Show(control(kInkGrayscale), gray && ((found && ink != u"NoCmd") || !quessa));
}

// ---- Tintora ----

namespace {

// The level-3 values of a level-2 node, in order.
std::vector<const TintoraOptionNode*> ValuesOf(const TintoraOptionNode* option) {
  // The Tintora options form one flat linked list: a level-1 category, its level-2 options, and
  // each option's level-3 values right behind it. The first node of another level ends the values.
  std::vector<const TintoraOptionNode*> out;
  for (const TintoraOptionNode* n = option->next; n && n->level == 3; n = n->next) out.push_back(n);
  return out;
}

// Walks back to the nearest category in front of the option. Null means the option stands before
// any category, and WriteTintoraSelections then skips it.
const TintoraOptionNode* CategoryOf(const TintoraOptionNode* option) {
  for (const TintoraOptionNode* n = option->previous; n; n = n->previous)
    if (n->level == 1) return n;
  return nullptr;
}

// The position of an option's automatic value among its values (the value
// count when it has none); neutral greys follow the ink while in grayscale.
int32_t AutomaticIndex(const TintoraOptionNode* n, bool gray, const u16string& ink) {
  // With three values, a wanted keyword equal to the second gives 1, and one that matches nothing
  // gives 3. An empty keyword is never matched, so an ink without a neutral-greys keyword also
  // ends at the value count.
  const std::vector<const TintoraOptionNode*> values = ValuesOf(n);
  const bool neutral = u16string(n->keywordName) == u"NeutralGrays" && gray;
  const u16string wanted = neutral ? ink : u16string(n->automaticChoice);
  for (size_t i = 0; i < values.size(); ++i)
    if (!wanted.empty() && u16string(values[i]->keywordName) == wanted) return int32_t(i);
  return int32_t(values.size());
}

}  // namespace

// Puts each level-2 option on its automatic value. This changes only the nodes; the core items
// follow when WriteTintoraSelections runs.
void CJXColorTab::SelectAutomaticTintoraOptions(PageContext* context) {
  const bool gray = context->treeView->workingSettings().View().U32(F::kGrayscale) == 1;
  const u16string ink = NeutralGraysForInk(context);
  for (TintoraOptionNode* n = context->treeView->tintoraHead(); n; n = n->next)
    if (n->level == 2) n->chosenIndex = AutomaticIndex(n, gray, ink);
}

// Compares the options with the same AutomaticIndex that SelectAutomaticTintoraOptions writes, so
// a call right after that one gives true. A list without level-2 options counts as automatic.
bool CJXColorTab::IsTintoraAutomatic(PageContext* context) {
  const bool gray = context->treeView->workingSettings().View().U32(F::kGrayscale) == 1;
  const u16string ink = NeutralGraysForInk(context);
  for (TintoraOptionNode* n = context->treeView->tintoraHead(); n; n = n->next) {
    if (n->level == 2 && n->chosenIndex != AutomaticIndex(n, gray, ink)) return false;
  }
  return true;
}

// Carries the choices from the option nodes to the core's items. JXTintora itself becomes 0 for
// automatic and 1 for manual, and each option goes to an item whose name is built from its
// category and its own keyword.
void CJXColorTab::WriteTintoraSelections(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  if (!core) return;
  auto write = [&](const std::u16string& name, int32_t selection) {
    OPTITEM* item = Item(core, name.c_str());
    // An item that already has the selection is left alone, so it is not marked as changed and
    // nothing is applied for it.
    if (!item || item->Sel == selection) return;
    // The old selection must be kept before it is overwritten, because ApplyOptItemSelection is
    // given it along with the item.
    const int32_t previous = item->Sel;
    item->Sel = selection;
    item->Flags |= OPTIF_CHANGED;
    core->ApplyOptItemSelection(item, previous, 1);
  };
  write(u"JXTintora", IsTintoraAutomatic(context) ? 0 : 1);
  for (TintoraOptionNode* n = context->treeView->tintoraHead(); n; n = n->next) {
    if (n->level != 2) continue;
    const TintoraOptionNode* category = CategoryOf(n);
    if (!category) continue;
    const u16string name = u"JXTintora_" + u16string(category->keywordName) + u"_" + u16string(n->keywordName);
    // A name that does not fit the item names' 256 units leaves its item alone.
    if (name.size() + 1 > 256) continue;
    // The item's selections run three ahead of the node's values: chosenIndex 0 is written as 3,
    // and 2 as 5.
    write(name, n->chosenIndex + 3);
  }
}

// Compares the level-2 choices, in list order, with those in openedTintora_. A different number of
// options counts as a change too, whether the list has become longer or shorter.
bool CJXColorTab::TintoraSelectionsChanged(PageContext* context) {
  size_t i = 0;
  for (TintoraOptionNode* n = context->treeView->tintoraHead(); n; n = n->next) {
    if (n->level != 2) continue;
    if (i >= openedTintora_.size() || openedTintora_[i] != n->chosenIndex) return true;
    ++i;
  }
  return i != openedTintora_.size();
}

// ---- colour themes and inks ----

void CJXColorTab::OnColorThemeChanged(HWND page, PageContext* context) {
  // The combo can hold the feature's own themes and the user's colour-matching entries. An entry
  // is stored in two parts: the feature gets the fixed option BCMManaged, and the entry's name
  // goes into the private settings.
  CJXTreeView* tree = context->treeView;
  JXBlock working = tree->workingSettings().View();
  HWND combo = control(kRgb);
  if (!combo) return;
  const int r = tree->SyncControlWithFeature(0, u"RGBColor", combo, nullptr, nullptr, 3, 0, 0, nullptr);
  if (r == 3 && colorMatchOffered) {
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    u16string text;
    if (at != CB_ERR) {
      // CB_GETLBTEXTLEN does not count the terminator that CB_GETLBTEXT writes, hence the extra
      // unit; the text is then cut back at its end.
      text.assign(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(at), 0)) + 1, u'\0');
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text.data()));
      text.resize(std::char_traits<char16_t>::length(text.c_str()));
    }
    SelectText(Core(context), u"RGBColor", u"BCMManaged");
    // The name is cut to one unit less than the field holds, which leaves room for the terminator.
    working.SetText(F::kColorThemeName, F::kColorThemeNameUnits, text.substr(0, F::kColorThemeNameUnits - 1));
  } else {
    // An ordinary theme clears the stored name, so the name of an earlier entry does not stay
    // beside it.
    working.SetText(F::kColorThemeName, F::kColorThemeNameUnits, u"");
  }
  if (page) UpdateChangedState(page, context);
}

// Notes the ink chosen in the combo as an option index of the ink feature. The index is first set
// to -1, so each early return leaves "no choice"; the colour flag is set before those returns and
// is valid even without a combo.
void CJXColorTab::RecordColorInkChoice(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  tree->colorInkIndex = -1;
  tree->colorInkColorOn = tree->workingSettings().View().U32(F::kGrayscale) != 1 ? 1 : 0;
  HWND combo = control(kCmyk);
  const LRESULT sel = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (sel == CB_ERR) return;
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(sel), 0);
  if (length == CB_ERR) return;
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(length));
  const OPTITEM* item = Item(Core(context), InksFeature(context));
  if (!item || !item->pOptType || !item->pOptType->pOptParam) return;
  // The option is found by its display text, not by the combo position, because the position is an
  // index into the combo's own list and need not equal the option index.
  for (WORD i = 0; i < item->pOptType->Count; ++i) {
    const LPWSTR name = item->pOptType->pOptParam[i].pData;
    if (name && text == name) {
      tree->colorInkIndex = i;
      return;
    }
  }
}

// ---- the colour-management template ----

void CJXColorTab::OnColorManagementChosen(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  // With the application-managed button unchecked, the only thing to record is whether input
  // profiles are in use; the features keep their options.
  if (!Checked(control(kAppManagedColors))) {
    if (Checked(control(kInputProfilesRadio))) working.SetU32(F::kInputProfiles, 1);
    return;
  }
  bool intent = false;
  // Returns CMYK, RGB and the rendering intent to their default options and loads the controls
  // that exist. A feature without a default is passed over, and then `intent` stays false and the
  // black-point box is not touched.
  for (auto [feature, id] : {std::pair{u"JXCMYK", 721}, {u"JXRGB", 504}, {u"JXIntent", kIntent}}) {
    u16string option;
    if (!tree->GetDefaultOption(feature, &option)) continue;
    if (id == kIntent) intent = true;
    SelectText(core, feature, option.c_str());
    if (control(id)) tree->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 2, 0, 0, nullptr);
  }
  if (intent) {
    // Black-point compensation is offered only with the relative colorimetric intent, so for
    // another default the box is cleared and greyed.
    if (!platform::EqualsNoCase(Option(core, u"JXIntent"), u"RELCOLORIMETRIC")) {
      Check(control(kBlackPointCheck), false);
      Enable(control(kBlackPointCheck), false);
    }
  }
  working.SetU32(F::kInputProfiles, 0);
}

// ---- factory defaults (simplified template) ----

void CJXColorTab::RestoreFactoryDefaults(HWND page, PageContext* context) {
  // Applies the default quick set to the working settings and then brings this page, the paper
  // page and the finishing page up to date. Nothing is changed unless the user confirms.
  CJXTreeView* tree = context->treeView;
  if (tree->ConfirmFactoryDefaults(page) != IDOK) return;
  IJXCoreUIHelper* core = Core(context);
  Enable(control(kGrayscaleCombo), false);
  if (context->ui) {
    CPreSets& quickSets = context->ui->preSets();
    QuickSetTarget target;
    target.settings = &tree->workingSettings();
    CJXXmlParser* parser = context->ui->GetXmlParser();
    for (int pass = 0; pass < 3; ++pass) {
      quickSets.ApplyDefaultQuickSet(nullptr, nullptr, nullptr, &target);
      // The media-type macros can change features the quick set has just set, so the set is
      // applied again after them. They run after the first and second pass only, which makes the
      // quick set the last to write.
      if (pass < 2 && parser) parser->RunFeatureMacros(u"MediaType", core);
    }
    context->ui->minimizeMarginsChanged = 0;
  }
  RefreshControls(context);
  if (context->ui) {
    if (CJXPaperMediaTab* paper = context->ui->paperTab()) paper->UpdatePageExceptionsCheck(context);
    CJXFinishingTab& finishing = context->ui->finishingTab();
    finishing.UpdateControls(context);
    finishing.EnablePosterControls(finishing.ReadPosterSelection(context));
  }
  RefreshColorSpaceControls(context);
  ApplyInputColorSpaceRules(context);
  // The working settings are compared with the active quick set only after all the refreshes,
  // since those can still change features.
  tree->EnsurePrivateDevmode();
  if (context->ui && context->ui->preSets().active &&
      context->ui->preSets().SettingsDifferFromActivePreset(&tree->workingSettings()))
    tree->workingSettings().View().SetU32(F::kDiffersFromQuickSet, 1);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  // A printer that is not local gets its print preview turned off as part of the defaults.
  if (printer && !IsLocalPrinter(printer)) SelectText(core, u"JXPrintPreview", u"False");
  HWND combo = control(kGrayscaleCombo);
  if (!combo) return;
  if (!Item(core, GrayFeature(context))) {
    ShowEnable(combo, false);
    return;
  }
  Show(combo, true);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  tree->SyncControlWithFeature(0, GrayFeature(context), combo, nullptr, nullptr, 1, 0, 0, nullptr);
  // The list leaves the "off" option out: the feature's option count less
  // three is the entry of its first grayscale choice.
  const OPTITEM* grayItem = Item(core, GrayFeature(context));
  const LONG options = grayItem && grayItem->pOptType ? LONG(grayItem->pOptType->Count) : 0;
  // Four options select entry 1 and three select entry 0. With fewer than three the result would
  // be negative, so the selection is left alone.
  if (options >= 3) SendMessageW(combo, CB_SETCURSEL, WPARAM(options - 3), 0);
  const u16string current = Option(core, GrayFeature(context));
  Enable(combo, current == u"BlackOnly" || current == u"HighQuality");
  UpdateChangedState(page, context);
}

// ---- borderless photo media ----

void CJXColorTab::ApplyBorderlessPhotoGrayscale(PageContext* context) {
  // Borderless photo printing leaves high quality as the only kind of grayscale. The other two are
  // taken out of the combo, and the feature is moved too if it still holds one of them.
  IJXCoreUIHelper* core = Core(context);
  if (!platform::EqualsNoCase(Option(core, u"JXBorderLessPhoto"), u"TRUE")) return;
  const char16_t* gray = GrayFeature(context);
  const OPTITEM* item = Item(core, gray);
  const std::vector<u16string> keywords = Keywords(core, gray);
  // The combo lists display names while the rules work with keywords, so the keyword's index is
  // used to fetch the name from the item's parameters. An empty result means the feature lacks
  // that option.
  auto displayName = [&](const char16_t* keyword) -> u16string {
    for (size_t i = 0; i < keywords.size(); ++i)
      if (keywords[i] == keyword && item && item->pOptType && i < item->pOptType->Count &&
          item->pOptType->pOptParam[i].pData)
        return item->pOptType->pOptParam[i].pData;
    return u16string();
  };
  if (HWND combo = control(kGrayscaleCombo)) {
    for (const char16_t* keyword : {u"BlackOnly", u"PhotoCopy"}) {
      const u16string name = displayName(keyword);
      if (name.empty()) continue;
      const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
      if (at != CB_ERR) SendMessageW(combo, CB_DELETESTRING, WPARAM(at), 0);
    }
    // High quality is looked up after the deletions because removing entries shifts the positions
    // behind them, and removing the selected entry leaves the combo with no selection.
    const u16string high = displayName(u"HighQuality");
    const LRESULT at =
        high.empty() ? CB_ERR
                     : SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(high.c_str()));
    if (at != CB_ERR) SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
  const u16string current = Option(core, gray);
  if (platform::EqualsNoCase(current, u"BlackOnly") || platform::EqualsNoCase(current, u"PhotoCopy"))
    context->treeView->SelectHighQualityOption(gray);
}

// ---- the input colour space ----

void CJXColorTab::ApplyInputColorSpaceRules(PageContext* context) {
  // Settles what the input colour space allows. With MANAGEDBYAPPLN and ICM the job must be
  // colour, so grayscale is turned off and its controls greyed; the other spaces leave the choice
  // open, subject to the administrator's lock.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  bool found = false;
  const u16string space = Option(core, u"JXInputColorSpace", &found);
  if (!found) return;
  const bool gray = working.U32(F::kGrayscale) == 1;
  if (space == u"ADOBERGB") ClearAdvancedValues(context);
  if (space != u"MANAGEDBYAPPLN" && space != u"ICM") {
    Enable(control(kGrayscale), !colorLocked);
    // The button is set for grayscale first and the sepia rules come last, because sepia may have
    // to grey it again.
    if (HWND adv = control(kAdvancedColor)) Enable(adv, !gray && IsWindowVisible(adv));
    ApplySepiaRules(context);
    return;
  }
  // A locked grayscale wins over the colour space: the combo and the feature go back to the first
  // space and grayscale stays on.
  if (gray && colorLocked) {
    SendMessageW(control(kInputColorSpace), CB_SETCURSEL, 0, 0);
    SelectIndex(core, u"JXInputColorSpace", 0);
    return;
  }
  Check(control(kGrayscale), false);
  Enable(control(kAdvancedColor), true);
  SelectIndex(core, GrayFeature(context), 0);
  working.SetU32(F::kGrayscale, 0);
  working.SetU16(F::kColorMode, 2);
  // The refresh reads the grayscale flag, so it has to follow the two writes above; run earlier,
  // it would select a grayscale option again.
  RefreshGrayscaleRadios(context);
  for (int id : {kGrayscale, kHighQuality, kBlackOnly, kPhotoCopy, kGrayscaleCombo}) Enable(control(id), false);
  ClearAdvancedValues(context);
}

// Shows the controls that belong to the chosen input colour space: intent, profile and cartridge
// with ICM, and the list of emulated printers where the queue has one. It reads the feature, so
// the new space must be stored beforehand.
void CJXColorTab::RefreshColorSpaceControls(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  bool found = false;
  const u16string space = Option(core, u"JXInputColorSpace", &found);
  if (found && space == u"ICM") {
    const bool intent = Item(core, u"JXIntent") != nullptr;
    ShowEnable(control(kIntentLabel), intent);
    ShowEnable(control(kIntent), intent);
    ShowEnable(control(kProfileLabel), true);
    ShowEnable(control(kProfileName), true);
    const bool cart = Item(core, u"JXInstalledPrintCartridges") != nullptr;
    ShowEnable(control(kCartridgeLabel), cart);
    ShowEnable(control(kCartridge), cart);
  } else {
    for (int id : {kIntentLabel, kIntent, kCartridgeLabel, kCartridge, kProfileLabel, kProfileName})
      ShowEnable(control(id), false);
  }
  if (core && core->GetPDLType() == 5 && found) {
    HWND combo = control(kEmulate);
    if (space != u"PRINTEREMULATION") {
      // When no printer is emulated, the feature is given its placeholder option and the hidden
      // combo shows the same text, so the two agree.
      SelectText(core, u"JXEmulatedPrinters", u"EmulatedPrinters_dummy_option");
      if (combo) {
        const LRESULT at =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"EmulatedPrinters_dummy_option"));
        SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
      }
      ShowEnable(control(kEmulateLabel), false);
      ShowEnable(combo, false);
    } else if (combo) {
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      int32_t selected = 0;
      const std::vector<u16string> options = Keywords(core, u"JXEmulatedPrinters");
      for (const u16string& o : options)
        if (o != u"EmulatedPrinters_dummy_option")
          SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o.c_str()));
      if (OPTITEM* item = Item(core, u"JXEmulatedPrinters")) selected = item->Sel;
      // The placeholder takes the first place in the feature but is left out of the combo, so the
      // combo is one behind: selection 3 is entry 2. Selection 0, the placeholder, falls to the
      // first entry.
      SendMessageW(combo, CB_SETCURSEL, WPARAM(selected > 0 ? selected - 1 : 0), 0);
      const bool exists = Item(core, u"JXEmulatedPrinters") != nullptr;
      ShowEnable(control(kEmulateLabel), exists);
      ShowEnable(combo, exists);
    }
  }
  (void)tree;
}

void CJXColorTab::UpdateIcmMethod(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  bool found = false;
  const u16string space = Option(core, u"JXInputColorSpace", &found);
  // The feature can only be found through a core helper, so passing this test also means `core` is
  // valid below.
  if (!found || !pub) return;
  // A DEVMODE member counts only when its bit in dmFields is set, so the bit goes along with the
  // value.
  pub->dmFields |= DM_ICMMETHOD;
  pub->dmICMMethod = space == u"ICM" ? DMICMMETHOD_SYSTEM : DMICMMETHOD_NONE;
  if (context->ui && control(kProfileName)) {
    char16_t profile[260] = {};
    // The size is given in bytes, not characters. The buffer is zeroed, so if nothing is filled
    // in, the profile name is shown empty.
    DWORD size = sizeof profile;
    context->ui->QueryColorProfile(core->GetPrinterHandle(), pageParam()->poemuiobj, pub, pageParam()->pOEMDM, 0,
                                   profile, &size, nullptr);
    SetWindowTextW(control(kProfileName), profile);
  }
}

void CJXColorTab::UpdateIcmIntent(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  DEVMODEW* pub = pageParam() ? pageParam()->pPublicDM : nullptr;
  bool found = false;
  const u16string intent = Option(core, u"JXIntent", &found);
  if (!found || !pub) return;
  pub->dmFields |= DM_ICMINTENT;
  // DMICM_CONTRAST is the name Windows gives the perceptual intent. An option that matches none of
  // the four leaves the previous intent in the DEVMODE.
  if (intent == u"PERCEPTUAL") pub->dmICMIntent = DMICM_CONTRAST;
  else if (intent == u"SATURATION") pub->dmICMIntent = DMICM_SATURATE;
  else if (intent == u"RELCOLORIMETRIC") pub->dmICMIntent = DMICM_COLORIMETRIC;
  else if (intent == u"ABSCOLORIMETRIC") pub->dmICMIntent = DMICM_ABS_COLORIMETRIC;
}

void CJXColorTab::OnInputColorSpaceChanged(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  // The combo's choice is stored in the feature first, because the macros and the three refreshes
  // below all work from the feature.
  tree->SyncControlWithFeature(0, u"JXInputColorSpace", control(kInputColorSpace), nullptr, nullptr, 3, 0, 0, nullptr);
  if (context->xmlParser && context->xmlParser->loaded) context->xmlParser->RunFeatureMacros(u"JXInputColorSpace", core);
  RefreshColorSpaceControls(context);
  ApplyInputColorSpaceRules(context);
  RefreshSepiaAvailability(context);
  const JXBlock opening = static_cast<JXPrivateDevMode*>(pageParam()->pOEMDM)->View();
  // The space is read again instead of being taken from the combo, since the macros or a grayscale
  // lock may have put the feature on another option.
  const u16string space = Option(core, u"JXInputColorSpace");
  if (opening.U32(20) == 4 && (space == u"MANAGEDBYAPPLN" || space == u"ICM" || space == u"ADOBERGB")) {
    // These spaces need a definite media type, so AUTOMATIC is replaced by PLAIN. Adobe RGB is
    // exempt and keeps the automatic media.
    if (space != u"ADOBERGB" && Option(core, u"MediaType") == u"AUTOMATIC") {
      SelectText(core, u"MediaType", u"PLAIN");
      // The paper page's media-type id follows the standard media item.
      OPTITEM* media = nullptr;
      if (GetCoreItemByDMPubID(core, 12, -1, &media) == kCoreOk && media)
        tree->workingSettings().View().SetI32(paper_fields::kDocumentMediaType,
                                              GetMediaTypeIdAt(int32_t(media->Sel), context));
    }
    if (space == u"ADOBERGB") ClearAdvancedValues(context);
    SelectIndex(core, u"JXPhotoFix", 0);
  }
  // The public DEVMODE is written last, so it gets the space and intent that are left after all
  // the rules.
  UpdateIcmMethod(context);
  UpdateIcmIntent(context);
  UpdateChangedState(page, context);
  Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape});
}

// ---- locks, ink settings, preview check ----

void CJXColorTab::ApplyColorLocks(PageContext* context) {
  // Applies the administrator's locks to the controls. colorLocked is remembered once found, and
  // the refresh methods consult it, so a later refresh does not enable a locked control again.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  // The locks are looked up again unless both are already known to be set. A colour lock found
  // earlier makes the controls greyed again only through the lookup below.
  bool locked = colorLocked && tintoraLocked;
  if (!locked) {
    const bool gray = CJXTreeView::IsDMCLocked(printer, nullptr, u"PrintColorAsGray") == 1;
    const bool mode = CJXTreeView::IsDMCLocked(printer, nullptr, u"ColorMode") == 1;
    if (CJXTreeView::IsDMCLocked(printer, nullptr, u"JXTintora") == 1) tintoraLocked = 1;
    locked = gray || mode;
  }
  if (locked) {
    for (int id : {kGrayscale, kHighQuality, kBlackOnly, kPhotoCopy, kMono, kColor}) Enable(control(id), false);
    colorLocked = 1;
    u16string gray = Option(core, u"JXPrintInGrayScale");
    // PostScript queues carry the feature under the JCL name, so that is tried when the first name
    // gives nothing.
    if (gray.empty()) gray = Option(core, u"JCLJXPrintInGrayScale");
    if (platform::EqualsNoCase(gray, u"Mono")) {
      Enable(control(kNeutralGrays), false);
      JXBlock working = tree->workingSettings().View();
      // A lock on Mono also has to reach the working settings, because the refresh methods judge
      // grayscale by this flag and not by the feature.
      working.SetU32(F::kGrayscale, 1);
      working.SetU16(F::kColorMode, 1);
    }
  }
  if (tree->managedPolicies().grayscaleLocked) Enable(control(kGrayscale), false);
  if (tree->IsColorThemeLockedByDMC()) Enable(control(kRgb), false);
}

void CJXColorTab::RefreshInkSettingsButton(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  HWND button = control(kInkSettings);
  if (!button) return;
  const bool ps = PostScript(context);
  // One of the three ink features is enough to offer the button. Their names carry a JCL prefix on
  // PostScript queues.
  bool available = false;
  for (const char16_t* f : {ps ? u"JCLDryTime" : u"DryTime", ps ? u"JCLSaturation" : u"Saturation",
                            ps ? u"JCLBlackInkSpread" : u"BlackInkSpread"})
    available = available || (core && core->HasFeature(f, -1, 0));
  if (!available || !g_inkSettingsDialog) {
    ShowEnable(button, false);
    return;
  }
  // Huelight counts as on when either the stored setting or the box says so, which covers a box
  // just clicked whose state is not yet in the settings. The button then stays visible but greyed.
  const bool huelight = context->treeView->workingSettings().View().I32(F::kHuelight) == 1 ||
                        Checked(control(kHuelight));
  Show(button, true);
  Enable(button, !huelight);
}

void CJXColorTab::RefreshPreviewCheck(PageContext* context) {
  IJXCoreUIHelper* core = Core(context);
  HWND box = control(kShowPreview);
  if (!box) return;
  bool found = false;
  Option(core, u"JXPrintPreview", &found);
  if (!found) {
    ShowEnable(box, false);
    return;
  }
  if (context->treeView->workingSettings().View().U32(36) == 1) {
    Show(box, false);
    return;
  }
  ShowEnable(box, true);
}

// ---- commands ----

INT_PTR CJXColorTab::OnPageCommand(HWND page, PageContext* context, WORD code, WORD id, HWND) {
  // Returns 1 for a command the page has dealt with and 0 for others. Commands that change a
  // setting end with UpdateChangedState, directly or through the method they call, so the
  // comparison sees the finished state.
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  huelightClicked_ = false;
  if (code == CBN_DROPDOWN && (id == 721 || id == kEmulate || id == kNeutralGrays)) {
    CJXUtility::FitComboDropWidth(control(id));
    return 0;
  }
  auto store = [&](const char16_t* feature) {
    tree->SyncControlWithFeature(0, feature, control(id), nullptr, nullptr, 3, 0, 0, nullptr);
  };
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kGrayscaleCombo: store(u"JXPrintInGrayScale"); UpdateChangedState(page, context); return 1;
      case kNeutralGrays: store(u"JXNeutralGrays"); UpdateChangedState(page, context); return 1;
      case kInkGrayscale:
        store(InkFeature(context));
        // The neutral greys follow the ink in grayscale, so they are set again after the new ink
        // has been stored.
        SetNeutralGraysForGrayscale(context, Checked(control(kGrayscale)));
        UpdateChangedState(page, context);
        return 1;
      case kRgb: OnColorThemeChanged(page, context); return 1;
      case kCmyk:
        store(InksFeature(context));
        RecordColorInkChoice(context);
        UpdateChangedState(page, context);
        return 1;
      case kInputColorSpace: OnInputColorSpaceChanged(page, context); return 1;
      case kIntent: store(u"JXIntent"); UpdateIcmIntent(context); UpdateChangedState(page, context); return 1;
      case kEmulate:
        store(u"JXEmulatedPrinters");
        Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape});
        UpdateChangedState(page, context);
        return 1;
      case 721: store(u"JXCMYK"); UpdateChangedState(page, context); return 1;
      case 504: store(u"JXRGB"); UpdateChangedState(page, context); return 1;
      case kCartridge: {
        store(u"JXInstalledPrintCartridges");
        // The profile name is fetched again with the new cartridge already stored.
        UpdateIcmMethod(context);
        UpdateChangedState(page, context);
        return 1;
      }
      default: return 0;
    }
  }
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case kGrayscale: OnGrayscaleClicked(page, context); return 1;
    case kMono: SetGrayscaleOn(context); return 1;
    case kColor: SetGrayscaleOff(context); return 1;
    case kPrintInColor:
      // Only a check that has just been set switches to colour; otherwise nothing is changed.
      if (!Checked(control(kPrintInColor))) return 1;
      // Colour excludes both grayscale and sepia, so the features, the working flags and the boxes
      // of both are reset together.
      SelectIndex(core, GrayFeature(context), 0);
      SelectText(core, u"JXColorOptions", u"Color");
      working.SetU32(F::kGrayscale, 0);
      working.SetU16(F::kColorMode, 2);
      working.SetU32(F::kSepia, 0);
      SelectIndex(core, u"JXPrintInSepia", 0);
      Check(control(kGrayscale), false);
      Check(control(kSepia), false);
      Enable(control(kGrayscaleCombo), false);
      if (HWND adv = control(kAdvancedColor); adv && IsWindowVisible(adv)) Enable(adv, true);
      UpdateChangedState(page, context);
      Redraw({kPrintedOn, kPreviewPortrait, kPreviewLandscape});
      return 1;
    case kSepia: OnSepiaClicked(page, context); return 1;
    case kHighQuality:
    case kBlackOnly:
    case kPhotoCopy: {
      // The option is found by the button's own text. A negative index means no option has that
      // text, and the selection is then kept.
      const int32_t index = tree->FindOptionIndexByControlText(control(id), 0);
      if (index >= 0) {
        SelectIndex(core, GrayFeature(context), index);
        lastGrayscaleIndex = index;
      }
      UpdateChangedState(page, context);
      return 1;
    }
    case kAuto:
      working.SetU32(F::kTintoraAutomatic, 1);
      SelectAutomaticTintoraOptions(context);
      UpdateChangedState(page, context);
      return 1;
    case kManual:
      // Going to manual keeps the present choices as the starting point, whereas the automatic
      // button above overwrites them.
      working.SetU32(F::kTintoraAutomatic, 0);
      UpdateChangedState(page, context);
      return 1;
    case kTintoraOptions:
      if (!g_tintoraOptionsDialog) return 1;
      g_tintoraOptionsDialog(page, context, 0);
      // The dialog can leave every option on its automatic value or move some away, so the two
      // buttons are set again from the result.
      FollowTintoraChoice(context);
      UpdateChangedState(page, context);
      return 1;
    case kAdvancedColor:
      if (g_advancedColorDialog &&
          g_advancedColorDialog(page, context, tree->rightToLeft() ? IDD_DLG_ADV_COLOR_RTL : IDD_DLG_ADV_COLOR) == 1) {
        // The rules run again only when the dialog returns 1, because its new values must still
        // fit the colour space; Adobe RGB, for example, clears them.
        ApplyInputColorSpaceRules(context);
        UpdateChangedState(page, context);
      }
      return 1;
    case kInkSettings:
      if (g_inkSettingsDialog && g_inkSettingsDialog(page, context, tree->rightToLeft() ? 2018 : 1074) == 1)
        UpdateChangedState(page, context);
      return 1;
    case kHuelight:
      if (Checked(control(kHuelight))) {
        Check(control(kManual), false);
        Check(control(kAuto), true);
        SelectAutomaticTintoraOptions(context);
      }
      return 1;
    case kApplicationManaged:
      if (Checked(control(kApplicationManaged))) {
        SelectText(core, u"JXColorMgmtOptions", u"ApplicationManagedColors");
        // When the application manages colours, Windows must not convert them as well, so the ICM
        // method in the public DEVMODE is turned off too.
        if (DEVMODEW* pub = pageParam()->pPublicDM) pub->dmICMMethod = DMICMMETHOD_NONE;
      }
      UpdateChangedState(page, context);
      return 1;
    case kPrinterManaged:
      if (Checked(control(kPrinterManaged))) SelectText(core, u"JXColorMgmtOptions", u"PrinterManagedColors");
      UpdateChangedState(page, context);
      return 1;
    case kShowPreview:
      SelectIndex(core, u"JXPrintPreview", Checked(control(kShowPreview)) ? 1 : 0);
      UpdateChangedState(page, context);
      return 1;
    case kAppManagedColors:
    case kInputProfilesRadio:
      OnColorManagementChosen(context);
      UpdateChangedState(page, context);
      return 1;
    case kBlackPointCheck:
      working.SetU32(F::kBlackPoint, Checked(control(kBlackPointCheck)) ? 1 : 0);
      UpdateChangedState(page, context);
      return 1;
    case kPantoneCheck:
      working.SetU32(F::kPantone, Checked(control(kPantoneCheck)) ? 1 : 0);
      UpdateChangedState(page, context);
      return 1;
    case kFactoryDefaults: RestoreFactoryDefaults(page, context); return 1;
    case kPrinterServices: return tree->LaunchToolbox();
    case kPreviewPortrait:
    case kPreviewLandscape: TurnOrientation(page, context); return 1;
    case kPrintedOn:
    case kDocumentSize:
      working.SetU32(F::kMetricUnits, working.U32(F::kMetricUnits) ? 0 : 1);
      if (id == kDocumentSize) Redraw({kDocumentSize});
      return 1;
    case kHelp: {
      const u16string help = working.Text(F::kHelpPath, 256);
      ShowContextHelp(page, 15243, help.c_str());
      return 1;
    }
    case kAbout: {
      CJXAboutDlg about;
      about.SetResourceModule(resourceModule());
      about.SetPageParam(pageParam());
      about.Run(static_cast<HMODULE>(pageParam()->hModule), page);
      return 1;
    }
    default: return 0;
  }
}

// Switches between orientation 1 and 2 in the core features and the working settings, then redraws
// the previews. Any other stored value is left unchanged.
void CJXColorTab::TurnOrientation(HWND page, PageContext* context) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* core = Core(context);
  JXBlock working = tree->workingSettings().View();
  const WORD current = working.U16(F::kOrientation);
  if (current != 1 && current != 2) return;
  const WORD next = current == 2 ? 1 : 2;
  if (PostScript(context)) {
    // PostScript queues have an orientation feature of their own with portrait at index 0 and
    // landscape at 1. It is turned from its own current option, and an option with another name is
    // left alone.
    const u16string option = Option(core, u"JXOrientation");
    if (option == u"JXOrientationLandscape") SelectIndex(core, u"JXOrientation", 0);
    else if (option == u"JXOrientationPortrait") SelectIndex(core, u"JXOrientation", 1);
  }
  tree->RefreshFinishingAvailability();
  SelectCoreItemByDMPubID(core, 103, -1, next == 1 ? 0 : 1);
  SelectCoreItemByDMPubID(core, 1, -1, next == 1 ? 0 : 1);
  working.SetU16(F::kOrientation, next);
  UpdateChangedState(page, context);
  Redraw({kPreviewPortrait, kPreviewLandscape});
  const DWORD nup = working.U32(F::kPagesPerSheet);
  const bool twoOrFour = nup == 2 || nup == 3;
  // The focus normally follows the new orientation, but pages-per-sheet values 2 and 3 swap the
  // previews. Orientation 2 with value 1 focuses the landscape preview, and orientation 2 with
  // value 3 the portrait one.
  SetFocus(control((next == 2 && !twoOrFour) || (next == 1 && twoOrFour) ? kPreviewLandscape : kPreviewPortrait));
}
