// Saving, replacing and deleting shortcuts on the simplified Printing
// Shortcuts page: the name dialog, the checks before a save, the Delete
// button's state and the base shortcut of an entry.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "foundation/jx_common.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "ui/core/base/jx_utility.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/gdi.h"
#include "win32/system.h"
#include "win32/xml.h"

using std::u16string;

namespace {

// Stores the current settings as a named shortcut and deletes shortcuts, keeping the pool, the
// engine's quick sets and the list box in step. NameDialogProc leaves the name in enteredName_,
// CheckSaveName and ConfirmReplace judge it and set replaceFlag_, and SaveAs then writes the
// record from BuildSaveRecord, tells the engine and updates the list last. DeleteSelected removes
// the shortcut from all three and makes a neighbouring entry current. LookupBaseShortcut also
// marks a name that is not built in as the user's, so calling it changes the page's state.
bool Same(const u16string& a, const u16string& b) { return platform::EqualsNoCase(a, b); }

// Clears the whole buffer and copies at most units - 1, so the text is terminated and no earlier
// text remains behind it. The buffer must really hold that many units.
void CopyUnits(char16_t* out, size_t units, const u16string& text) {
  std::memset(out, 0, units * sizeof(char16_t));
  text.copy(out, std::min(text.size(), units - 1));
}

u16string WindowText(HWND window, int limit) {
  // One unit more than the limit, for the terminator; GetWindowTextW gets the same size and cuts
  // longer text.
  std::vector<char16_t> buffer(size_t(limit) + 1, 0);
  GetWindowTextW(window, buffer.data(), limit + 1);
  return u16string(buffer.data());
}

UINT RightToLeftFlags() {
  return IsRightToLeftLanguage(GetUserDefaultUILanguage()) ? kRightToLeftMessageFlags : 0;
}

}  // namespace

// ---- the name dialog ----

INT_PTR CALLBACK CJXDocUISUITab::NameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The tab arrives as lParam only with WM_INITDIALOG and is stored in the window for the messages
  // that follow.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
  auto* tab = reinterpret_cast<CJXDocUISUITab*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  // Some messages, such as WM_SETFONT, reach a dialog before WM_INITDIALOG; there is no tab yet,
  // so they get the default handling.
  if (!tab) {
    if (message == WM_INITDIALOG) SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextW(dialog, tab->TitleText().c_str());
      tab->SetResourceText(5150, GetDlgItem(dialog, sui::kNameText),
                           u"Please type a name for the new printing shortcut.");
      tab->SetResourceText(3013, GetDlgItem(dialog, sui::kNameGroup), u"Name");
      tab->SetResourceText(849, GetDlgItem(dialog, IDOK), u"OK");
      tab->SetResourceText(850, GetDlgItem(dialog, IDCANCEL), u"Cancel");
      // The name is still empty, so OK stays disabled until EN_CHANGE reports a usable text.
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      // The edit control takes no more characters than WindowText reads back, so a typed name is
      // not shortened later.
      SendMessageW(GetDlgItem(dialog, sui::kNameEdit), EM_LIMITTEXT, sui::kNameChars, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id == sui::kNameEdit && HIWORD(wParam) == EN_CHANGE) {
        const u16string text = WindowText(GetDlgItem(dialog, sui::kNameEdit), sui::kNameChars);
        const u16string reserved = tab->Text(5149, u"");
        const bool blank = text.find_first_not_of(u' ') == u16string::npos;
        // A name of spaces only counts as blank. The reserved text is compared with its case.
        EnableWindow(GetDlgItem(dialog, IDOK), !blank && text != reserved ? TRUE : FALSE);
        return TRUE;
      }
      if (id == IDOK) {
        const u16string text = WindowText(GetDlgItem(dialog, sui::kNameEdit), sui::kNameChars);
        // The typed name is turned into its stored form first, so the later checks compare it with
        // stored names and not with translated ones.
        CopyUnits(tab->enteredName_, 256, tab->Stored(text).substr(0, 255));
        // The dialog ends with 1 for OK and 2 for Cancel or closing. Callers go on only with 1,
        // which also covers a dialog that could not be opened.
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, 2);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
    default: return FALSE;
  }
}

// ---- the checks ----

bool CJXDocUISUITab::IsBuiltInShortcut(const char16_t* name) const {
  // Searches all presets of the helper XML, including those not listed, so a hidden built-in name
  // is still recognized. Without a loaded parser no name counts as built in.
  if (!name || !parser_) return false;
  const XMLParserBase& reader = *parser_;
  IXMLDOMNodeList* presets = reader.loaded() ? reader.section(kXmlPresets) : nullptr;
  LONG count = 0;
  if (!presets || presets->get_length(&count) != S_OK) return false;
  bool found = false;
  for (LONG i = 0; i < count && !found; ++i) {
    IXMLDOMNode* element = nullptr;
    if (presets->get_item(i, &element) != S_OK || !element) continue;
    char16_t* text = nullptr;
    if (XMLParserBase::GetAttributeText(element, u"name", &text) && text) found = Same(text, name);
    delete[] text;
    // The element is released on each pass, also on the one that finds the name.
    element->Release();
  }
  return found;
}

// Returns 1 if saving may go on and 0 if not. A return of 1 does not say whether something is
// replaced; that is in replaceFlag_.
int CJXDocUISUITab::ConfirmReplace(HWND owner) {
  // Cleared first, so a refusal or a No cannot leave the flag set from an earlier save.
  replaceFlag_ = 0;
  const u16string name(enteredName_);
  // A name the engine does not know replaces nothing, so no question is asked.
  if (!engine_ || !engine_->FindQuickSet(name.c_str())) return 1;
  const bool refused = IsBuiltInShortcut(name.c_str()) || Same(name, customSettingsName_) ||
                       IsAdminShortcut(printer_, name.c_str());
  const u16string refusal =
      Text(5337, u"A Print Task Quick Set with that name already exists and cannot be replaced.  Please use another "
                 u"name.");
  if (refused) {
    MessageBoxW(owner, refusal.c_str(), name.c_str(), MB_ICONHAND | RightToLeftFlags());
    return 0;
  }
  // A restricted user may replace only shortcuts from the per-user pool; a name that exists
  // elsewhere gets the same refusal as a built-in one.
  if (restrictedUser_ && !IsInUserShortcutPool(printer_, name.c_str())) {
    ShowMessage(owner, refusal.c_str(), name.c_str(), MB_ICONHAND);
    return 0;
  }
  const u16string question = Text(
      5336, u"A Printing Shortcut with that name already exists. Do you want to replace it with the current settings?");
  // Any answer other than Yes, including a closed box, stops the save.
  if (ShowMessage(owner, question.c_str(), name.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  replaceFlag_ = 1;
  return 1;
}

// Checks the name, then the room for it. It may run the name dialog a second time, so callers must
// read enteredName_ after it returns and not before.
int CJXDocUISUITab::CheckSaveName(HWND owner, bool rightToLeft) {
  replaceFlag_ = 0;
  // For a restricted user the total kept from filling the list includes the per-user values. For
  // others the pools are counted afresh.
  const int total = restrictedUser_ ? poolTotal_
                                    : predefinedCount_ + CountShortcutPool(printer_, kAdminShortcutPoolKey) +
                                          CountShortcutPool(printer_, kCustomShortcutPoolKey);
  const u16string reserved = Text(5149, u"");
  // The reserved text is not accepted as a name; the dialog is shown again and its new name goes
  // through ConfirmReplace.
  if (!reserved.empty() && u16string(enteredName_) == reserved) {
    const INT_PTR answer =
        DialogBoxParamW(pageModule, MAKEINTRESOURCEW(rightToLeft ? sui::kNameDialogRtl : sui::kNameDialog), owner,
                        NameDialogProc, reinterpret_cast<LPARAM>(this));
    if (answer != 1) return 0;
    const int confirmed = ConfirmReplace(owner);
    // Runs before the answer is tested, so the buttons are disabled even if the replacement was
    // declined.
    DisableSaveAndDelete();
    if (!confirmed) return 0;
  } else if (!ConfirmReplace(owner)) {
    return 0;
  }
  const int count = int(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  // A name already in the list adds no entry, so it passes even when the limit has been reached.
  for (int i = 0; i < count; ++i)
    if (Same(Stored(ListText(i)), enteredName_)) return 1;
  // The total is the number before this save, so one below the limit still leaves room for one
  // more.
  if (total < sui::kMaxShortcuts) return 1;
  const u16string limit = Text(5414,
                               u"The maximum number of Printing Shortcuts has been saved on your computer.  You must "
                               u"delete some before more can be saved.");
  const u16string caption = Text(GetShortcutsTabTitleId(), u"Printing shortcut:");
  MessageBoxW(owner, limit.c_str(), caption.c_str(), MB_ICONEXCLAMATION | RightToLeftFlags());
  SetFocus(list_);
  return 0;
}

// Expects currentName_ to be set for this entry already, since userShortcutName_ is taken from it
// and not from the list text.
void CJXDocUISUITab::UpdateDeleteButton(const char16_t* listText) {
  HWND remove = GetDlgItem(dialog_, sui::kDelete);
  const u16string name = Stored(listText ? listText : u"");
  // Only the user's own shortcuts can be deleted: built-in and
  // administrator entries never leave Delete enabled from an earlier entry.
  if (name.empty() || IsBuiltInShortcut(name.c_str()) || IsAdminShortcut(printer_, name.c_str()) ||
      Same(name, customSettingsName_)) {
    EnableWindow(remove, FALSE);
    return;
  }
  userShortcutName_ = currentName_;
  if (!restrictedUser_) {
    EnableWindow(remove, TRUE);
  } else if (IsInPrinterCustomPool(printer_, name.c_str())) {
    EnableWindow(remove, FALSE);
  } else {
    EnableWindow(remove, IsInUserShortcutPool(printer_, name.c_str()) ? TRUE : FALSE);
  }
}

// Records the base of the selected entry; enable affects only Save and Reset. Through
// LookupBaseShortcut it also sets isUserShortcut_ for a name that is not built in.
void CJXDocUISUITab::OnShortcutSelected(bool enable) {
  const u16string name = Stored(ListText(int(SendMessageW(list_, LB_GETCURSEL, 0, 0))));
  char16_t base[256] = {};
  LookupBaseShortcut(name.c_str(), base);
  selectedBaseName_ = base;
  EnableWindow(GetDlgItem(dialog_, sui::kSave), enable ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog_, sui::kReset), enable ? TRUE : FALSE);
}

// Writes the base into a buffer of 256 units, which is empty when there is none. A built-in
// shortcut is its own base; for other names the stored record is read.
void CJXDocUISUITab::LookupBaseShortcut(const char16_t* name, char16_t* baseName) {
  if (!baseName) return;
  baseName[0] = 0;
  if (!name || !name[0]) return;
  if (IsBuiltInShortcut(name)) {
    CopyUnits(baseName, 256, name);
    return;
  }
  // These are set before the record is read, so they hold even when no stored shortcut is found.
  userShortcutName_ = name;
  isUserShortcut_ = true;
  ShortcutRecord record{};
  CopyUnits(record.name, 256, name);
  if (ReadShortcut(printer_, restrictedUser_ != 0, &record)) CopyUnits(baseName, 256, record.baseName);
  ClearShortcutRecord(&record);
}

// The buffer is input and output at once: it brings the shortcut's name and returns its base. It
// must hold 256 units, because CopyUnits clears that many.
void CJXDocUISUITab::GetBaseShortcutName(char16_t* name) {
  if (!name) return;
  // A name without a stored shortcut has no base: nothing from an earlier
  // lookup is handed out.
  std::memset(saveRecord_.baseName, 0, sizeof saveRecord_.baseName);
  CopyUnits(saveRecord_.name, 256, name);
  const bool read = ReadShortcut(printer_, restrictedUser_ != 0, &saveRecord_);
  // The base is copied into a string before the buffer is overwritten, and before the record is
  // cleared.
  CopyUnits(name, 256, read ? u16string(saveRecord_.baseName) : u16string());
  ClearShortcutRecord(&saveRecord_);
}

void CJXDocUISUITab::RemoveCustomizedSettingsEntry() {
  if (!list_ || customSettingsName_.empty()) return;
  const u16string shown = Shown(customSettingsName_);
  // The entry is searched for by its shown name, since that is what the list holds; a missing
  // entry is no error.
  const int index = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(shown.c_str())));
  if (index >= 0) EraseEntry(index);
}

// ---- Save As and Delete ----

void CJXDocUISUITab::SelectShownOption(const char16_t* feature, const u16string& shown) {
  IJXCoreUIHelper* helper = Helper();
  if (!helper || !feature || shown.empty()) return;
  char16_t* keyword = nullptr;
  char16_t* current = nullptr;
  // The shown text is turned into a keyword first. The option is then selected only if the
  // helper's current one differs or cannot be read, so an unchanged row causes no new selection.
  if (SelectCoreOptionByName(helper, feature, shown.c_str(), &keyword) == kCoreOk && keyword &&
      (GetCoreFeatureOption(helper, feature, &current) != kCoreOk || !current ||
       !platform::EqualsNoCase(current, keyword)))
    SelectCoreFeatureOption(helper, feature, keyword, 1);
  // Both buffers belong to this method, and deleting a null pointer is harmless, so each path ends
  // here.
  delete[] keyword;
  delete[] current;
}

void CJXDocUISUITab::BuildSaveRecord(ShortcutRecord* record, const u16string& baseName) {
  // The rows of the base shortcut as the helper XML defines them; the name
  // and base are the new shortcut's.
  PresetNode* node = NewPresetNodeZeroed();
  // The node only carries the new name into the build and is freed straight after it. If it cannot
  // be made, the record still gets its name and base below but no features.
  if (node) {
    node->SetName(enteredName_);
    if (engine_) engine_->BuildShortcutFromPreset(parser_, node, record, baseName.c_str());
    FreePresetNode(node);
  }
  // Written after the build, so these values stand whatever the build left in the two fields.
  CopyUnits(record->name, 256, enteredName_);
  CopyUnits(record->baseName, 256, baseName);
  // Each drop-down row keeps the entries its list shows beyond the base
  // shortcut's options, so the shortcut comes back with them.
  IJXCoreUIHelper* helper = Helper();
  for (int32_t f = 0; record->features && f < record->featureCount; ++f) {
    // A reference to the slot in the array, so assigning the grown feature at the end of the loop
    // replaces it in the record itself.
    ShortcutFeatureRecord*& feature = record->features[f];
    DocFeatureRecord* row = feature ? FindFeatureEntry(feature->name) : nullptr;
    if (!row) continue;
    feature->controlKind = row->controlKind;
    HWND control = Control(row->controlId);
    if (row->controlKind == 7) SelectShownOption(row->name, RowValue(row));
    if (row->controlKind != 0 || !control) continue;
    // Options from this index on were added after the definition. With 4 defined and 6 in the row,
    // 0 to 3 belong to the base and 4 and 5 are searched for the keywords of extra entries. The
    // clamp keeps the index within the row.
    const int base = std::clamp(row->definitionOptionCount, 0, row->optionCount);
    std::vector<std::pair<u16string, u16string>> extras;  // keyword, text
    const int entries = int(SendMessageW(control, CB_GETCOUNT, 0, 0));
    for (int e = 0; e < entries; ++e) {
      char16_t text[256] = {};
      // A text of 255 units just fits with its terminator; a longer one is skipped, because
      // CB_GETLBTEXT does not know the size of the buffer.
      if (SendMessageW(control, CB_GETLBTEXTLEN, WPARAM(e), 0) >= 256) continue;
      SendMessageW(control, CB_GETLBTEXT, WPARAM(e), reinterpret_cast<LPARAM>(text));
      if (!text[0]) continue;
      bool inBase = false;
      for (int o = 0; o < base && !inBase; ++o)
        inBase = row->optionTexts && row->optionTexts[o] && platform::EqualsNoCase(row->optionTexts[o], text);
      if (inBase) continue;
      u16string keyword;
      for (int o = base; o < row->optionCount && keyword.empty(); ++o)
        if (row->optionTexts && row->optionTexts[o] && row->optionKeywords && row->optionKeywords[o] &&
            platform::EqualsNoCase(row->optionTexts[o], text))
          keyword = row->optionKeywords[o];
      if (keyword.empty() && helper) {
        // The feature's own option of that shown name.
        char16_t* found = nullptr;
        if (SelectCoreOptionByName(helper, row->name, text, &found) == kCoreOk && found) keyword = found;
        delete[] found;
      }
      // A text whose keyword cannot be found serves as its own keyword.
      extras.push_back({keyword.empty() ? u16string(text) : keyword, text});
    }
    // Comes after the lookups in the loop, so the option the row really shows is the last one
    // handed to the helper.
    SelectShownOption(row->name, RowValue(row));
    if (extras.empty()) continue;
    // The new feature holds only the extra entries, not the base's options. If it cannot be made,
    // the feature from the base stays in place.
    ShortcutFeatureRecord* grown = NewShortcutFeature(feature->name, feature->controlKind, int32_t(extras.size()));
    if (!grown) continue;
    for (size_t o = 0; o < extras.size(); ++o) {
      CopyUnits(grown->optionKeywords[o], 256, extras[o].first);
      CopyUnits(grown->optionTexts[o], 256, extras[o].second);
    }
    // Freed only now, because the new feature was made from its name and kind.
    FreeShortcutFeature(feature);
    feature = grown;
  }
}

void CJXDocUISUITab::SaveAs() {
  const bool rightToLeft = IsRightToLeftLanguage(GetUserDefaultUILanguage());
  const INT_PTR answer =
      DialogBoxParamW(pageModule, MAKEINTRESOURCEW(rightToLeft ? sui::kNameDialogRtl : sui::kNameDialog), dialog_,
                      NameDialogProc, reinterpret_cast<LPARAM>(this));
  if (answer != 1) return;
  if (!CheckSaveName(dialog_, rightToLeft)) return;
  ShowCustomized(false);
  // Read after CheckSaveName, which may have asked for another name.
  const u16string name(enteredName_);
  // The base of the new shortcut is the base of the entry it was made from.
  char16_t base[256] = {};
  LookupBaseShortcut(currentName_.c_str(), base);
  // An entry without a base, such as one whose record cannot be read, is placed under the first
  // predefined shortcut.
  u16string baseName = base[0] ? u16string(base) : firstPredefinedName_;
  const bool replacing = replaceFlag_ != 0;
  // The new shortcut is written first, over the old value of the same name;
  // the old one is kept until the new one is stored.
  ShortcutRecord old{};
  bool hadOld = false;
  if (replacing) {
    CopyUnits(old.name, 256, name);
    // Keeps the old shortcut in memory, to be written back if the engine fails to save.
    hadOld = ReadShortcut(printer_, restrictedUser_ != 0, &old);
  }
  ShortcutRecord record{};
  BuildSaveRecord(&record, baseName);
  const bool written = WriteShortcutToPool(printer_, restrictedUser_ != 0, record);
  // Taken out before the record is cleared, because the new list entry needs it at the end.
  const uint32_t bitmapId = record.bitmapId;
  ClearShortcutRecord(&record);
  bool saved = written;
  if (!written) {
    ShowMessage(dialog_, u"The Printing Shortcut could not be saved; nothing was changed.",
                TitleText().c_str(), MB_ICONEXCLAMATION | MB_OK);
  } else if (engine_ && !engine_->SaveQuickSet(dialog_, name.c_str(), nullptr, nullptr, Settings(),
                                               rightToLeft ? 1 : 0, replacing)) {
    // The engine told why; the shortcut goes back to what it was.
    saved = false;
    // An old copy is written over the new value. If the name was new, the value just written is
    // removed instead, so the pool holds no shortcut the engine did not save.
    if (hadOld) WriteShortcutToPool(printer_, restrictedUser_ != 0, old);
    else if (!replacing) DeleteShortcutFromPool(printer_, restrictedUser_ != 0, name.c_str());
  }
  ClearShortcutRecord(&old);
  // Up to here the list's shortcut entries have not been touched, so a failed save needs no repair
  // there.
  if (!saved) return;
  if (replacing) {
    const int at = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str())));
    // The old entry goes because the replacement may have another base and so another place in the
    // list.
    if (at >= 0) EraseEntry(at);
  }
  RemoveCustomizedSettingsEntry();
  // Searched only after both removals, since erasing an entry above the base moves it up by one.
  const int b = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(Shown(baseName).c_str())));
  InsertEntry(b >= 0 ? b + 1 : -1, name, LoadShortcutBitmap(bitmapId));
  // The position is looked up again instead of computed, because the entry may have been inserted
  // without a known base position.
  const int index = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str())));
  SendMessageW(list_, LB_SETCURSEL, WPARAM(index), 0);
  DisableSaveAndDelete();
  SetFocus(list_);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the message is sent by hand and the page handles the
  // new entry like one the user picked.
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(sui::kList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list_));
}

void CJXDocUISUITab::DeleteSelected() {
  const int index = int(SendMessageW(list_, LB_GETCURSEL, 0, 0));
  if (index < 0) return;
  const u16string name = Stored(ListText(index));
  // Tested here as well as for the button, so a protected shortcut is kept even if Delete was
  // still enabled; the button is then corrected.
  if (IsBuiltInShortcut(name.c_str()) || IsAdminShortcut(printer_, name.c_str())) {
    EnableWindow(GetDlgItem(dialog_, sui::kDelete), FALSE);
    return;
  }
  const u16string ask = Text(3011, u"Are you sure you want to delete the selected item?");
  const u16string caption = Text(GetShortcutsTabTitleId(), u" Printing Shortcuts");
  if (ShowMessage(dialog_, ask.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
    // Nothing was deleted: the selection and its settings stay.
    SetFocus(list_);
    return;
  }
  // Nothing is removed before the question has been answered with OK. The index is still valid for
  // EraseEntry, as the list has not changed since it was read.
  DeleteShortcutFromPool(printer_, restrictedUser_ != 0, name.c_str());
  if (engine_) engine_->DeleteQuickSetByName(name.c_str());
  EraseEntry(index);
  ShowQuickControls();
  if (!restrictedUser_) {
    KeepSettings();
    KeepManagedDuplex();
  }
  DisableSaveAndDelete();
  const int count = int(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  // The entry that moves up takes the selection. Deleting index 4 of 12 selects 4 again; deleting
  // 11 leaves 11 entries, so 10 is selected.
  const int next = index < count ? index : count - 1;
  SendMessageW(list_, LB_SETCURSEL, WPARAM(next), 0);
  currentName_ = Stored(ListText(next));
  // Set before the refresh below, which reads the flag to decide whether the rows are applied and
  // whether saved options are added.
  isUserShortcut_ = !IsBuiltInShortcut(currentName_.c_str());
  userShortcutName_ = isUserShortcut_ ? currentName_ : u"";
  ApplyQuickSet(currentName_);
  SetFocus(list_);
  NotifyFeaturesOfSelection();
  DisableSaveAndDelete();
  // Follows DisableSaveAndDelete, so Delete is enabled again only if the new entry may be deleted.
  UpdateDeleteButton(ListText(next).c_str());
  // Passing false leaves Save and Reset disabled, as the entry was just loaded and nothing has
  // been changed yet.
  OnShortcutSelected(false);
  // Runs once the selection and currentName_ both point to the new entry; passing true treats it
  // as a selection, so the rows are not compared with the settings.
  RefreshShortcutFeatures(pageModule, true);
  ReevaluateCustomized();
  UpdatePageDimensionText();
  InvalidateRect(GetDlgItem(dialog_, sui::kPrintedOn), nullptr, FALSE);
  CapturePreviewSettings();
}
