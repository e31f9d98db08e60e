// Rebuilding the feature rows of the simplified Printing Shortcuts page for
// the selected entry, and telling the sheet's features of a new selection.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/core_ui_helper.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "ui/features/feature.h"
#include "ui/shortcuts/simplified_rows.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/user.h"
#include "win32/xml.h"

using std::u16string;

namespace {

// Turns the selected list entry into feature rows with controls, and passes selections and changes
// on to the features in the engine's tree. RefreshShortcutFeatures loads the rows into
// currentShortcut_, lets the device default, remembered options and duplex policy override the
// selected options in that order, and records the result as the initial state. Only then does it
// build the controls, apply the rows and show the quick set's options. Later steps win over
// earlier ones, so their order matters. NotifyFeaturesOfChange can also take back a two-sided
// choice.
constexpr const char16_t* kFactoryDefaults = u"Factory Defaults";

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

// Needs room for at least one unit, since chars - 1 would wrap at 0. A buffer of 256 takes at most
// 255 units and the terminator; longer text is cut.
void CopyText(char16_t* out, size_t chars, std::u16string_view text) {
  const size_t n = std::min(text.size(), chars - 1);
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
}

// A null row, an index out of range or a null slot gives an empty string, so the result can be
// compared or read without a check.
const char16_t* KeywordAt(const DocFeatureRecord* row, int o) {
  return row && row->optionKeywords && o >= 0 && o < row->optionCount && row->optionKeywords[o]
             ? row->optionKeywords[o]
             : u"";
}

// Follows the same rule as KeywordAt, which lets callers test the first character directly.
const char16_t* TextAt(const DocFeatureRecord* row, int o) {
  return row && row->optionTexts && o >= 0 && o < row->optionCount && row->optionTexts[o] ? row->optionTexts[o]
                                                                                          : u"";
}

// The administrator's configuration is there but names no item directly
// under its root.
bool DmcRootWithoutValues(HANDLE printer) {
  if (!printer) return false;
  DWORD needed = 0, count = 0;
  // Without a buffer the call can succeed only if there is nothing to return; existing values give
  // ERROR_MORE_DATA. Success with a count of 0 therefore means the key is there and holds no
  // values.
  const DWORD status = EnumPrinterDataExW(printer, u"DMCDriverData", nullptr, 0, &needed, &count);
  return status == ERROR_SUCCESS && count == 0;
}

// The row must not be null; only its keyword slots are checked.
bool HasKeyword(const DocFeatureRecord* row, const char16_t* keyword) {
  for (int o = 0; o < row->optionCount; ++o)
    if (Same(KeywordAt(row, o), keyword)) return true;
  return false;
}

}  // namespace

// With fromSelection set, the rows may be written into the settings; without it they are only
// compared with them. Callers should have currentName_ and the list selection agree first, since
// both are read here.
void CJXDocUISUITab::RefreshShortcutFeatures(HINSTANCE instance, bool fromSelection) {
  JXPrivateDevMode* settings = Settings();
  copiesShown_ = scalingShown_ = false;
  // The pool entries follow the helper XML's in the list.
  const int poolEnd = predefinedCount_ + CountShortcutPool(printer_, kCustomShortcutPoolKey) +
                      CountShortcutPool(printer_, kAdminShortcutPoolKey);
  const int selection = list_ ? int(SendMessageW(list_, LB_GETCURSEL, 0, 0)) : -1;
  const int listCount = list_ ? int(SendMessageW(list_, LB_GETCOUNT, 0, 0)) : 0;
  const u16string shown = ListText(selection);
  // The customized-settings entry has no definition of its own, so it takes the name of the first
  // predefined shortcut.
  const u16string name = !customSettingsName_.empty() && shown == Shown(customSettingsName_) ? firstPredefinedName_
                                                                                             : Stored(shown);
  if (!name.empty() && !IsBuiltInShortcut(name.c_str()) && !IsAdminShortcut(printer_, name.c_str())) {
    // This branch only raises the flag. DeleteSelected, for one, sets it either way before it
    // calls here.
    isUserShortcut_ = true;
    userShortcutName_ = name;
  }
  ClearCurrentShortcut();
  IXMLDOMNode* element = FindSelectedPresetElement();
  bool loaded = false;
  if (element) {
    char16_t* text = nullptr;
    u16string elementName;
    if (XMLParserBase::GetAttributeText(element, u"name", &text) && text) elementName = text;
    delete[] text;
    // The element's own name is preferred; the name from the list fills in when the attribute
    // cannot be read.
    CopyText(currentShortcut_.name, 256, elementName.empty() ? name : elementName);
    loaded = LoadShortcutDefinition(element) != 0;
    element->Release();
  }
  if (!loaded) {
    // No row of an earlier shortcut may stay behind: its controls would
    // name features that are gone.
    ClearCurrentShortcut();
    DestroyRowControls();
    for (int i = 0; i < sui::kRowCount; ++i) ShowWindow(GetDlgItem(dialog_, sui::kFirstHolder + i), SW_HIDE);
    controlsReady_ = false;
    return;
  }
  // The device prints two-sided by default: the Duplex rows start there.
  if (engine_ && engine_->IsDeviceDefaultDuplex())
    for (int i = 0; i < currentShortcut_.featureCount; ++i)
      if (DocFeatureRecord* row = currentShortcut_.features[i])
        if (Same(row->name, u"Duplex") && row->optionCount > 1) row->selectedOption = 1;
  // The administrator's factory defaults of a configuration without items.
  u16string exist;
  // Only the success of reading the exist value counts; its text is not used. Rows loaded here
  // still pass through the remembered options and the policy below.
  if (DmcRootWithoutValues(printer_) &&
      (Same(currentName_, kFactoryDefaults) || Same(currentShortcut_.name, kFactoryDefaults)) &&
      ReadDMCExistValue(printer_, exist))
    LoadSelectedShortcut();

  // All holders start hidden, so a shortcut with fewer rows than the last one leaves none of its
  // holders standing.
  for (int i = 0; i < sui::kRowCount; ++i) ShowWindow(Control(sui::kFirstHolder + i), SW_HIDE);
  for (int id : {653, 657}) {
    // Showing a window that is already visible does nothing; hiding it first makes it appear anew
    // and repaint.
    ShowWindow(Control(id), SW_HIDE);
    ShowWindow(Control(id), SW_SHOW);
  }
  // Rows compared with the settings: a row that shows another option than
  // the sheet marks the settings as different.
  if (!fromSelection && settings) {
    const uint16_t orientation = settings->View().U16(JXOffset::Orientation);
    // Stops at the first difference. The flag is only set here, so a difference found earlier
    // stays.
    for (int i = 0; i < currentShortcut_.featureCount && !settingsDiffer_; ++i) {
      const DocFeatureRecord* row = currentShortcut_.features[i];
      if (!row || row->controlKind == 5) continue;
      const u16string keyword = KeywordAt(row, row->selectedOption);
      // Orientation is compared by its number in the settings, 1 for portrait and 2 for landscape.
      // A row on portrait differs when the settings hold 2, any other row when they hold 1.
      if (Same(row->name, keywords_.orientation)) {
        const bool portrait = Same(keyword, keywords_.portrait);
        if ((portrait && orientation == 2) || (!portrait && orientation == 1)) settingsDiffer_ = true;
        continue;
      }
      const u16string current = CurrentOption(row->name);
      // An empty keyword on either side means there is nothing to compare and does not count as a
      // difference.
      if (!current.empty() && !keyword.empty() && !Same(current, keyword)) settingsDiffer_ = true;
    }
  }
  // The rows of a pool entry keep the options the user chose for them.
  const bool poolEntry =
      selection >= predefinedCount_ && (selection < poolEnd || (restrictedUser_ && selection < listCount));
  // For a restricted user the per-user entries lie beyond poolEnd, so every index after the
  // predefined ones and within the list qualifies.
  if (poolEntry)
    for (int i = 0; i < currentShortcut_.featureCount; ++i)
      if (DocFeatureRecord* row = currentShortcut_.features[i])
        if (row->controlKind == 0) {
          int32_t option = row->selectedOption;
          GetRememberedOption(row->name, &option);
          // A remembered index outside the row's present options is dropped: with 3 options, 3 is
          // refused and the shortcut's own choice stays.
          if (option >= 0 && option < row->optionCount) row->selectedOption = option;
        }
  // A managed duplex policy decides the Duplex row's edge.
  DWORD managed = 0;
  {
    // managed starts at 0, so a helper that fails to initialize means no override.
    PrintPolicyHelper policies(printer_);
    if (policies.Initialize(printer_)) policies.GetPolicyDword(u"ManagedDuplex", &managed);
  }
  if (managed == 1 || managed == 101 || managed == 2 || managed == 102)
    for (int i = 0; i < currentShortcut_.featureCount; ++i) {
      DocFeatureRecord* row = currentShortcut_.features[i];
      if (!row || row->controlKind != 0 || !Same(row->name, u"Duplex") || !settings) continue;
      // With a duplex unit the feature's current option gives the direction; otherwise it is
      // derived from the settings.
      const u16string direction = engine_ && engine_->IsDuplexUnitAvailable() ? CurrentOption(u"Duplex")
                                                                              : GetDuplexDirectionKeyword(settings);
      // The result is an index into the row, so the row's options must stand in the order
      // one-sided, vertical, horizontal. "DuplexTumble" gives 2; on a row with only two options
      // the check below refuses it and the selection stays.
      const int32_t option = Same(direction, u"VERTICAL") || Same(direction, u"DuplexNoTumble")    ? 1
                             : Same(direction, u"HORIZONTAL") || Same(direction, u"DuplexTumble") ? 2
                                                                                                   : 0;
      if (option < row->optionCount) row->selectedOption = option;
    }
  // What the shortcut itself selects is what a change is measured against.
  for (int i = 0; i < currentShortcut_.featureCount; ++i)
    if (DocFeatureRecord* row = currentShortcut_.features[i]) row->initialOption = row->selectedOption;
  // The selections must be settled before this call; the steps after it work on the controls
  // through each row's controlId.
  BuildRowControls(instance);
  // A row without choices shows no picture.
  for (int i = 0; i < currentShortcut_.featureCount && i < sui::kRowCount; ++i) {
    const DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    bool empty = true;
    // Stops at the first option with a text, so a row counts as empty only if all its texts are.
    for (int o = 0; o < row->optionCount && empty; ++o) empty = TextAt(row, o)[0] == 0;
    if (empty || Same(TextAt(row, 0), u"Automatically Select") || Same(row->name, u"Duplex"))
      ShowWindow(Control(684 + i), SW_HIDE);
  }
  // Covers the rows the shortcut does not have: with 3 features, the controls from 687 on are
  // hidden.
  for (int i = currentShortcut_.featureCount; i < sui::kRowCount; ++i) ShowWindow(Control(684 + i), SW_HIDE);
  // A built-in or administrator shortcut chosen on this printer's sheet
  // brings its rows into the settings.
  const AdministratorShortcutItems admin = ReadAdministratorShortcutItems(printer_);
  // A shortcut the administrator disabled may still be selected here, but its rows are then not
  // applied.
  const bool hidden = std::any_of(admin.disabled.begin(), admin.disabled.end(),
                                  [&](const u16string& n) { return Same(n, currentShortcut_.name); });
  IJXCoreUIHelper* helper = Helper();
  // No helper, or a helper without a printer handle, counts as this printer; only a different
  // handle keeps the rows out of the settings.
  const bool thisPrinter = !helper || !helper->GetPrinterHandle() || helper->GetPrinterHandle() == printer_;
  if (!hidden && fromSelection && !isUserShortcut_ && thisPrinter)
    for (int i = 0; i < currentShortcut_.featureCount; ++i) ApplyRow(i);
  ApplyEntryLocks(isUserShortcut_);
  if (isUserShortcut_) {
    // The user's own shortcut adds the options it was saved with.
    ShortcutRecord stored{};
    CopyText(stored.name, 256, currentName_);
    if (ReadShortcut(printer_, restrictedUser_ != 0, &stored)) {
      for (int f = 0; f < stored.featureCount && stored.features; ++f) {
        const ShortcutFeatureRecord* saved = stored.features[f];
        DocFeatureRecord* row = saved ? FindFeatureEntry(saved->name) : nullptr;
        // Only drop-down rows, of kind 0, take further options; a saved feature without a matching
        // row is passed over.
        if (!row || row->controlKind != 0) continue;
        HWND list = Control(row->controlId);
        for (int o = 0; o < saved->optionCount; ++o) {
          const char16_t* keyword = saved->optionKeywords ? saved->optionKeywords[o] : nullptr;
          // An option saved without a text is shown under its keyword.
          const char16_t* text = saved->optionTexts && saved->optionTexts[o] ? saved->optionTexts[o] : keyword;
          if (!keyword || !keyword[0]) continue;
          const bool paper = Same(row->name, keywords_.paperSize);
          const bool staple = Same(row->name, keywords_.staple);
          // A paper size is added only if its form is known. A staple option passes even when the
          // row has its keyword, leaving the decision to the list's texts below; on other rows a
          // keyword already present ends it.
          if (paper ? !IsFormKnown(text) : !staple && HasKeyword(row, keyword)) continue;
          // An entry the list already shows is not shown twice.
          if (list && SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text)) != CB_ERR)
            continue;
          // The row's record grows together with the list, because BuildSaveRecord later finds the
          // keyword of an extra entry by its text in that record.
          if (AppendRowOption(row, keyword, text) && list)
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
      }
    }
    // Runs whether or not the read succeeded, so anything the record holds is released on both
    // paths.
    ClearShortcutRecord(&stored);
  }
  // Each row shows the option of the shortcut's quick set.
  const PresetNode* node = engine_ ? engine_->FindQuickSet(currentName_.c_str()) : nullptr;
  for (int i = 0; node && i < currentShortcut_.featureCount; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    HWND control = Control(row->controlId);
    const u16string option = QuickSetFeatureOption(node, row->name);
    // Outside PCL3 the Duplex row changes only for a booklet text. The general lookup below is
    // skipped, so it cannot replace the option set above.
    if (Same(row->name, u"Duplex") && settings && settings->View().U32(JXOffset::PdlType) != PDL_PCL3) {
      const u16string booklet = GetBookletText(node);
      if (!booklet.empty() && control && row->controlKind == 0)
        SendMessageW(control, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(booklet.c_str()));
      continue;
    }
    if (option.empty()) continue;
    u16string text;
    if (Same(row->name, u"PagesPerSheet")) {
      // The quick set stores a keyword while the row shows a text, so the codes 1 to 6 are tried
      // until one has that keyword.
      for (int32_t code = 1; code <= 6 && text.empty(); ++code)
        if (Same(PagesPerSheetOfCode(code).keyword, option)) text = GetPagesPerSheetText(code);
    } else {
      char16_t* display = nullptr;
      if (helper && GetFeatureOptionValue(helper, row->name, option.c_str(), &display) == kCoreOk && display)
        text = display;
      delete[] display;
    }
    // When neither lookup gave a text, the row's own options are searched by keyword. If that
    // fails too, the control keeps what it shows.
    if (text.empty())
      for (int o = 0; o < row->optionCount && text.empty(); ++o)
        if (Same(KeywordAt(row, o), option)) text = TextAt(row, o);
    if (text.empty() || !control) continue;
    // Kind 7 shows its option as window text and kind 0 as a list selection; other kinds stay as
    // built. Selecting by message sends no CBN_SELCHANGE, so this is not taken for a change by the
    // user.
    if (row->controlKind == 7) SetWindowTextW(control, text.c_str());
    else if (row->controlKind == 0)
      SendMessageW(control, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
  }
}

// Sends each feature the notification a property page gets when it becomes active, so that it can
// react to the new settings. Null slots are skipped.
void CJXDocUISUITab::NotifyFeaturesOfSelection() {
  if (!engine_) return;
  NOTIFICATION notification;
  notification.treeView = engine_;
  notification.message = WM_NOTIFY;
  notification.wParam = int32_t(PSN_SETACTIVE);
  for (Feature* feature : engine_->treeFeatures())
    if (feature) feature->HandleNotification(&notification);
}

void CJXDocUISUITab::NotifyFeaturesOfChange(bool fromList, int32_t controlId) {
  if (!engine_) return;
  const DocFeatureRecord* duplex = FindFeatureEntry(u"Duplex");
  // True only when the change came from a row and that row is the Duplex drop-down; the same
  // control id is not enough if the list was the source.
  const bool duplexList = !fromList && duplex && duplex->controlKind == 0 && duplex->controlId == controlId;
  NOTIFICATION notification;
  notification.treeView = engine_;
  notification.message = WM_COMMAND;
  notification.wParam = fromList ? 1001 : 1;
  notification.controlId = controlId;
  notification.controlWindow = Control(controlId);
  notification.dialogWindow = dialog_;
  // The page order hears every change; every feature hears the duplex row's.
  HRESULT last = S_OK;
  for (Feature* feature : engine_->treeFeatures()) {
    if (!feature || (!duplexList && feature->GetNameString() != u"JXPageOrder")) continue;
    last = feature->HandleNotification(&notification);
    // The first refusal ends the round, so later features do not hear of the change and last keeps
    // the refusal for the test below.
    if (last == E_ABORT) break;
  }
  if (last != E_ABORT || !duplexList) return;
  // A feature refused two-sided printing: the row goes back to one-sided.
  SendMessageW(Control(controlId), CB_SETCURSEL, 0, 0);
  // The value 1 is one-sided in the Duplex field. List and settings both go back before the row is
  // applied, so the row is not applied with the refused choice.
  if (JXPrivateDevMode* settings = Settings()) settings->View().SetU16(JXOffset::Duplex, 1);
  ApplyRow(FindFeatureRow(u"Duplex"));
  InvalidateRect(dialog_, nullptr, TRUE);
  UpdateChangedState();
  ReevaluateCustomized();
}
