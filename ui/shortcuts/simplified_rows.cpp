// The feature rows of the simplified Printing Shortcuts page: the controls
// made at run time in the row placeholders, the number rows over the page's
// own Scaling and Copies fields, the filling of the rows' drop-down lists,
// the current settings shown in the rows and the page's help-id table.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/simplified_rows.h"
#include "ui/shortcuts/simplified_tab.h"
#include "ui/tabs/tab_page.h"
#include "win32/commctrl.h"
#include "win32/compstui.h"
#include "win32/spooler.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

using std::u16string;

namespace {

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

// Like the other default hooks, this quietly does nothing when the context, the UI or the page
// concerned does not exist yet.
void DefaultResetScaling(PageContext* context) {
  if (context && context->ui && context->ui->effectsPage()) context->ui->effectsPage()->ResetScalingMode(context);
}
bool DefaultReadPoster(PageContext* context) {
  return context && context->ui && context->ui->finishingPage() && context->ui->finishingPage()->ReadPosterSelection(context);
}
void DefaultSetPosterFlag(PageContext* context, bool on) {
  if (context && context->ui && context->ui->finishingPage()) context->ui->finishingPage()->posterPrinting = on ? 1 : 0;
}
void DefaultUpdateFinishing(PageContext* context) {
  if (context && context->ui && context->ui->finishingPage()) context->ui->finishingPage()->UpdateControls(context);
}

// The Paper/Quality page, once it exists, lists the media types of the
// settings again, with its own context.
void DefaultRefreshPaperQuality(PageContext* context) {
  // The caller's context serves just to reach the UI object. The type combo is checked as well
  // because the page object can exist without its dialog controls.
  CJXPrintUI* ui = context ? context->ui : nullptr;
  CJXPaperMediaTab* paper = ui ? ui->paperTab() : nullptr;
  PageContext* own = ui ? ui->pageContext(kPagePaperQuality) : nullptr;
  if (!paper || !own || !own->treeView || !paper->control(paper_ids::kTypeCombo)) return;
  paper->RefreshTypeList(own);
}

// Gives the placeholder's rectangle in client coordinates of the dialog, which child windows are
// positioned in. The two corners are mapped as two points. A missing dialog or placeholder gives
// an all-zero rectangle.
RECT HolderRect(HWND dialog, int32_t id) {
  RECT r{};
  HWND holder = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (holder && GetWindowRect(holder, &r)) MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT ControlRect(HWND dialog, HWND control) {
  RECT r{};
  if (control && GetWindowRect(control, &r)) MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Reads one entry of a drop-down list; an index below zero or a failed length query gives an empty
// string.
u16string ComboText(HWND list, LRESULT index) {
  if (!list || index < 0) return u"";
  const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length == CB_ERR || length < 0) return u"";
  // One unit more than the reported length leaves room for the terminator. The reported length may
  // exceed the real one, so the string is cut at its first null afterwards.
  u16string text(size_t(length) + 1, u'\0');
  SendMessageW(list, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// An option counts as visible when the flag array or its own flag is missing. The index is not
// checked here, so callers must keep it within optionCount.
bool Hidden(const DocFeatureRecord* row, int o) {
  return row->optionHidden && row->optionHidden[o] && *row->optionHidden[o];
}

// Gives an empty string for a missing array, a null entry or an index out of range, so callers can
// pass selectedOption unchecked. The text still belongs to the row and must not be kept beyond it.
const char16_t* TextAt(const DocFeatureRecord* row, int o) {
  return row->optionTexts && o >= 0 && o < row->optionCount && row->optionTexts[o] ? row->optionTexts[o] : u"";
}

const char16_t* KeywordAt(const DocFeatureRecord* row, int o) {
  return row->optionKeywords && o >= 0 && o < row->optionCount && row->optionKeywords[o] ? row->optionKeywords[o]
                                                                                          : u"";
}

// Reads the leading digits of the first option's keyword: "100%" gives 100, and a keyword without
// leading digits gives 0.
int32_t FirstNumber(const DocFeatureRecord* row) {
  const u16string text = KeywordAt(row, 0);
  int32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    // Stopping above 100000 keeps the value from overflowing: "1234567" ends as 123456, since the
    // sixth digit passes the limit.
    if (value > 100000) break;
  }
  return value;
}

}  // namespace

// One table shared by all callers. It is returned by reference, so a hook replaced by one caller
// is replaced for the others too. The fourth hook starts out null.
SimplifiedRowHooks& SimplifiedRowTabHooks() {
  static SimplifiedRowHooks hooks{&DefaultResetScaling, &DefaultReadPoster, &DefaultUpdateFinishing, nullptr,
                                  &DefaultSetPosterFlag, &DefaultRefreshPaperQuality};
  return hooks;
}

// ---- small decisions of the rows ----

DuplexListChoice ChooseDuplexListOptions(const std::vector<std::u16string>& keywords, int selected, bool unit,
                                         bool manual) {
  // The result mixes two numberings: shown holds option indexes of the row, while selected is a
  // position within shown. With None, Automatically, Manually, option 1 selected and manual duplex
  // without a unit, shown is {0, 2}; the selection moves to option 2, which is position 1.
  DuplexListChoice choice;
  if (keywords.empty()) return choice;
  // With neither a duplex unit nor manual duplex, the first option is the whole list, whatever was
  // selected.
  if (!unit && !manual) {
    choice.shown.push_back(0);
    choice.selected = 0;
    return choice;
  }
  auto binding = [](const u16string& k) { return k == u"LeftEdgeBinding" || k == u"RightEdgeBinding"; };
  for (size_t o = 0; o < keywords.size(); ++o) {
    const u16string& k = keywords[o];
    // Automatically needs the unit and Manually needs manual duplex; other keywords stay when
    // either of the two is there.
    if ((k == u"Automatically" && !unit) || (k == u"Manually" && !manual) || (binding(k) && !unit && !manual))
      continue;
    choice.shown.push_back(int(o));
  }
  const bool shownSelected =
      std::find(choice.shown.begin(), choice.shown.end(), selected) != choice.shown.end();
  int option = selected;
  // Just a valid option that was left out is replaced. An index out of range passes through
  // unchanged, matches no shown option below and so ends at position 0.
  if (!shownSelected && selected >= 0 && size_t(selected) < keywords.size()) {
    const u16string& k = keywords[size_t(selected)];
    u16string replacement = u"None";
    if (binding(k)) replacement = u"None";
    else if (k == u"Automatically" && manual) replacement = u"Manually";
    else if (k == u"Manually" && unit) replacement = u"Automatically";
    // The first option stands in when the row has no option with the replacement's keyword.
    option = 0;
    for (size_t o = 0; o < keywords.size(); ++o)
      if (Same(keywords[o], replacement)) option = int(o);
  }
  // The list position of the option; the first entry when it is not shown.
  choice.selected = 0;
  for (size_t i = 0; i < choice.shown.size(); ++i)
    if (choice.shown[i] == option) choice.selected = int(i);
  return choice;
}

// Sets the hidden flag of each option whose keyword the map lacks. Flags are set but not cleared
// here, so an option hidden earlier stays hidden. An empty map is taken as no information and
// hides nothing. Both arrays must hold count entries.
void HideOptionsNotInCapabilityMap(const std::map<std::u16string, std::u16string>& map, char16_t** keywords,
                                   int32_t count, int32_t** hidden) {
  if (!keywords || !keywords[0] || !hidden || !hidden[0] || map.empty()) return;
  for (int32_t o = 0; o < count; ++o)
    if (keywords[o] && hidden[o] && map.find(keywords[o]) == map.end()) *hidden[o] = 1;
}

// The flags are changed in the row itself, so the call has to come before the row's options are
// put in the list. Without an engine or its tables the row is left as it is.
void CJXDocUISUITab::HidePaperSizesNotInJct(DocFeatureRecord* row) {
  JCTCapabilityTables* tables = engine_ ? engine_->GetJCTCapabilityTables() : nullptr;
  if (row && tables) HideOptionsNotInCapabilityMap(tables->paperSizes(), row->optionKeywords, row->optionCount,
                                                   row->optionHidden);
}

// The same filter as for paper sizes, run against the media type table.
void CJXDocUISUITab::HideMediaTypesNotInJct(DocFeatureRecord* row) {
  JCTCapabilityTables* tables = engine_ ? engine_->GetJCTCapabilityTables() : nullptr;
  if (row && tables) HideOptionsNotInCapabilityMap(tables->mediaTypes(), row->optionKeywords, row->optionCount,
                                                   row->optionHidden);
}

// Fills the list with the options that both the row and the feature's item offer, in the row's
// order. No entry is selected here; that is left to the caller.
int CJXDocUISUITab::FillListFromFeatureItem(const char16_t* feature, HWND list) {
  if (!feature || !list) return kCoreFailed;
  const int index = FindFeatureRow(feature);
  const DocFeatureRecord* row =
      index >= 0 ? currentShortcut_.features[index]
                 : (currentShortcut_.features && currentShortcut_.featureCount > 0 ? currentShortcut_.features[0]
                                                                                    : nullptr);
  // The list is emptied before the item is looked up, so a failure further down leaves it empty
  // instead of showing stale entries.
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  IJXCoreUIHelper* helper = Helper();
  OPTITEM* item = nullptr;
  if (!helper || GetCoreFeatureItem(helper, feature, &item) != kCoreOk || !item || !item->pOptType) return kCoreFailed;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  const int status = helper->EnumOptions(feature, &keywords, &count, -1, 0);
  // A trailing help entry of the feature is never a choice.
  const bool dropLast = status == kCoreOk && count > 0 && keywords[count - 1] &&
                        std::u16string_view(keywords[count - 1]) == u"HelpIndex";
  // The last keyword has been examined by now; after this call its string must not be read.
  FreePointerArray(reinterpret_cast<void**>(keywords), count);
  // The item's own count includes the help entry, so 5 parameters ending in HelpIndex leave 4 to
  // compare.
  const int options = item->pOptType->Count - (dropLast ? 1 : 0);
  for (int o = 0; row && o < row->optionCount; ++o) {
    for (int i = 0; i < options; ++i) {
      const OPTPARAM& param = item->pOptType->pOptParam[i];
      const auto* name = static_cast<const char16_t*>(param.pData);
      // A value below 0x10000 is a string resource id, not a pointer, and reading it as text would
      // crash. Hidden parameters and those with the warning overlay are not offered.
      if (reinterpret_cast<uintptr_t>(name) < 0x10000 || (param.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON)))
        continue;
      // Names are matched without regard to case, and the item's spelling is the one shown.
      // Stopping at the first match keeps a repeated name in the item from being added twice for
      // one option.
      if (!Same(name, TextAt(row, o))) continue;
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      break;
    }
  }
  return status;
}

// ---- creating the row controls ----

int32_t CJXDocUISUITab::NextRowId(const char16_t* windowClass) {
  // The id is handed out but not used up: PlaceAfterAnchor advances the counter once the control
  // exists. After a failed creation the next control therefore gets the same id.
  const int32_t id = nextControlId_;
  // A window of the right class is left in place for MakeOrReuse to move. The comparison must
  // ignore case, since the system reports "ComboBox" for a control requested as "Combobox".
  if (HWND existing = Control(id)) {
    char16_t name[64] = {};
    GetClassNameW(existing, name, 64);
    // A window of another class under this id cannot be reused.
    if (!Same(name, windowClass)) DestroyWindow(existing);
  }
  return id;
}

// Puts the control behind the current anchor in the z-order, which is also the dialog's Tab order,
// and then makes it the anchor for the next one. Call it exactly once for each new control,
// because it also uses up the control's id.
void CJXDocUISUITab::PlaceAfterAnchor(HWND control) {
  SetWindowPos(control, Control(zOrderAnchor_), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  const int32_t id = GetDlgCtrlID(control);
  ++nextControlId_;
  // Keeps the end of the id range one past the highest id in use, which is where
  // DestroyRowControls stops.
  controlIdEnd_ = std::max(controlIdEnd_, nextControlId_);
  zOrderAnchor_ = anchorAt441_ ? sui::kPreviewLandscape : id;
}

namespace {

// Creates the control, or moves the one that already has this id. A reused control keeps its old
// caption and style, so a caller that needs a fresh caption sets it afterwards. Null means the
// creation failed.
HWND MakeOrReuse(HWND dialog, int32_t id, const char16_t* cls, const char16_t* text, DWORD style, const RECT& r,
                 HINSTANCE instance, HFONT font) {
  HWND control = GetDlgItem(dialog, id);
  if (!control)
    control = CreateWindowExW(0, cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  else
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  // A control made at run time starts with the system font, so it is given the dialog's.
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return control;
}

}  // namespace

// Puts a label and a drop-down list where the placeholder is. With the placeholder's top at 100,
// the label covers 100 to 114 and the list starts at 115. If the label fails, neither id is filled
// in; if the list fails, just the label's id is returned.
CJXDocUISUITab::RowControlIds CJXDocUISUITab::CreateListRow(HINSTANCE instance, HFONT font, int32_t labelStringId,
                                                            int32_t holderId) {
  RowControlIds ids;
  const RECT place = HolderRect(dialog_, holderId);
  const u16string title = Text(labelStringId, u"");
  const int width = place.right - place.left;
  int32_t id = NextRowId(u"Static");
  HWND label = MakeOrReuse(dialog_, id, u"Static", title.c_str(), WS_CHILD | WS_VISIBLE,
                           RECT{place.left, place.top, place.left + width, place.top + 14}, instance, font);
  if (!label) return ids;
  SetWindowTextW(label, title.c_str());
  // This must come before the next NextRowId call, or the list would be given the label's id and
  // the label would be destroyed as a window of another class.
  PlaceAfterAnchor(label);
  ids.labelId = id;
  id = NextRowId(u"Combobox");
  const int top = place.top + 14 + 1;
  // The height of 200 covers the dropped-down part of the combo box, not just the closed field.
  HWND list = MakeOrReuse(dialog_, id, u"Combobox", u"Combo Box",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                          RECT{place.left, top, place.left + width, top + 200}, instance, font);
  if (!list) return ids;
  PlaceAfterAnchor(list);
  ids.controlId = id;
  ShowWindow(Control(holderId), SW_HIDE);
  return ids;
}

// Like CreateListRow, but the second control is plain text. It sits 5 units below the label
// instead of 1 and is 20 high: with the top at 100 it covers 119 to 139.
CJXDocUISUITab::RowControlIds CJXDocUISUITab::CreateTextRow(HINSTANCE instance, HFONT font, int32_t labelStringId,
                                                            int32_t holderId) {
  RowControlIds ids;
  const RECT place = HolderRect(dialog_, holderId);
  const u16string title = Text(labelStringId, u"");
  const int width = place.right - place.left;
  int32_t id = NextRowId(u"Static");
  HWND label = MakeOrReuse(dialog_, id, u"Static", title.c_str(), WS_CHILD | WS_VISIBLE,
                           RECT{place.left, place.top, place.left + width, place.top + 14}, instance, font);
  if (!label) return ids;
  SetWindowTextW(label, title.c_str());
  PlaceAfterAnchor(label);
  ids.labelId = id;
  id = NextRowId(u"Static");
  const int top = place.top + 14 + 5;
  HWND value = MakeOrReuse(dialog_, id, u"Static", u"Static Text", WS_CHILD | WS_VISIBLE,
                           RECT{place.left, top, place.left + width, top + 20}, instance, font);
  if (!value) return ids;
  PlaceAfterAnchor(value);
  ids.controlId = id;
  ShowWindow(Control(holderId), SW_HIDE);
  return ids;
}

// The box fills the whole placeholder and carries its own caption, so there is no label control.
// Returns the new id, or 0 when the box could not be made.
int32_t CJXDocUISUITab::CreateCheckBoxRow(HINSTANCE instance, HFONT font, int32_t labelStringId, int32_t holderId) {
  const RECT place = HolderRect(dialog_, holderId);
  const u16string title = Text(labelStringId, u"");
  const int32_t id = NextRowId(u"Button");
  HWND box = MakeOrReuse(dialog_, id, u"Button", title.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                         place, instance, font);
  if (!box) return 0;
  PlaceAfterAnchor(box);
  ShowWindow(Control(holderId), SW_HIDE);
  return id;
}

// The button has a fixed height of 25 and starts 5 below the placeholder's top, so a top of 100
// gives 105 to 130 whatever the placeholder's height. Returns 0 on failure.
int32_t CJXDocUISUITab::CreateButtonRow(HINSTANCE instance, HFONT font, int32_t labelStringId, int32_t holderId) {
  const RECT place = HolderRect(dialog_, holderId);
  const u16string title = Text(labelStringId, u"");
  const int32_t id = NextRowId(u"Button");
  HWND button = MakeOrReuse(dialog_, id, u"Button", title.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            RECT{place.left, place.top + 5, place.right, place.top + 5 + 25}, instance, font);
  if (!button) return 0;
  SetWindowTextW(button, title.c_str());
  PlaceAfterAnchor(button);
  ShowWindow(Control(holderId), SW_HIDE);
  return id;
}

// Destroys the controls made at run time, found by their id range, and returns the counters to
// their starting point. The page's own Scaling and Copies fields are not destroyed here.
void CJXDocUISUITab::DestroyRowControls() {
  if (dialog_)
    for (int32_t id = sui::kFirstRowControl; id < controlIdEnd_; ++id)
      if (HWND window = GetDlgItem(dialog_, id)) DestroyWindow(window);
  // The state is reset even without a dialog, so the next build starts from the first id.
  nextControlId_ = controlIdEnd_ = sui::kFirstRowControl;
  zOrderAnchor_ = sui::kList;
  // These handles may refer to windows that were just destroyed and must not be used again.
  focusedControl_ = colorRowWindow_ = managedDuplexControl_ = nullptr;
  rowListBase_.clear();
}

// ---- number rows ----

void CJXDocUISUITab::SetUpNumberRow(DocFeatureRecord* row, int rowIndex, bool useShortcutValue) {
  // A row named Copies gets the copies fields; a row of any other name is handled as scaling.
  if (!row || !dialog_) return;
  JXPrivateDevMode* settings = Settings();
  const bool copies = Same(row->name, u"Copies");
  if (copies) {
    copiesShown_ = true;
    SetWindowTextW(Control(sui::kCopiesLabel), row->name);
    // Four digits match the largest value, 9999. In the range message the upper limit is the low
    // word, so the spin control runs from 1 to 9999.
    SendMessageW(Control(sui::kCopiesEdit), EM_LIMITTEXT, 4, 0);
    SendMessageW(Control(sui::kCopiesSpin), UDM_SETRANGE, 0, MAKELONG(9999, 1));
    // The value has three sources, later ones winning: the number in the row's first keyword, the
    // remembered option of a built-in shortcut, and the current settings when the shortcut's own
    // value is not wanted.
    int32_t value = FirstNumber(row);
    const int selected = int(SendMessageW(list_, LB_GETCURSEL, 0, 0));
    // The predefined shortcuts are the first predefinedCount_ entries of the list. The position
    // alone is not enough; the stored name must also be a built-in one.
    if (selected >= 0 && selected < predefinedCount_ && IsBuiltInShortcut(Stored(ListText(selected)).c_str()))
      GetRememberedOption(u"Copies", &value);
    if (!useShortcutValue && settings) value = settings->View().I32(JXOffset::ShortcutCopies);
    SetDlgItemInt(dialog_, sui::kCopiesEdit, UINT(value), FALSE);
    LayOutNumberRow(sui::kCopiesLabel, sui::kCopiesEdit, sui::kCopiesSpin, 657, rowIndex);
  } else {
    scalingShown_ = true;
    SetWindowTextW(Control(sui::kScalingLabel), Text(4264, u"P&ercent Of Normal Size").c_str());
    SendMessageW(Control(sui::kScalingEdit), EM_LIMITTEXT, 3, 0);
    // The percentage runs from 25 to 400, which is why three digits are enough.
    SendMessageW(Control(sui::kScalingSpin), UDM_SETRANGE, 0, MAKELONG(400, 25));
    int32_t value = FirstNumber(row);
    if (!useShortcutValue && settings) value = settings->View().I32(JXOffset::ShortcutScaling);
    SetDlgItemInt(dialog_, sui::kScalingEdit, UINT(value), FALSE);
    LayOutNumberRow(sui::kScalingLabel, sui::kScalingEdit, sui::kScalingSpin, 653, rowIndex);
  }
}

// Moves existing dialog controls into the row instead of creating any. Label, edit field and spin
// control are chained in the z-order so that Tab follows the row. If one of the three is missing,
// nothing is moved and the anchor stays where it was.
void CJXDocUISUITab::LayOutNumberRow(int32_t labelId, int32_t editId, int32_t spinId, int32_t, int rowIndex) {
  const RECT place = HolderRect(dialog_, sui::kFirstHolder + rowIndex);
  HWND label = Control(labelId), edit = Control(editId), spin = Control(spinId);
  if (!label || !edit || !spin) return;
  const int width = place.right - place.left;
  SetWindowPos(label, Control(zOrderAnchor_), place.left, place.top, width, 14, SWP_SHOWWINDOW);
  // The edit field and the spin control keep their own sizes, so these are measured and just the
  // position changes.
  const RECT e = ControlRect(dialog_, edit);
  const int top = place.top + 14 + 1;
  SetWindowPos(edit, label, place.left, top, e.right - e.left, e.bottom - e.top, SWP_SHOWWINDOW);
  const RECT s = ControlRect(dialog_, spin);
  // The spin control overlaps the right edge of the edit field by 2: with the row at 10 and a
  // field 40 wide it starts at 48.
  SetWindowPos(spin, edit, place.left + (e.right - e.left) - 2, top, s.right - s.left, s.bottom - s.top,
               SWP_SHOWWINDOW);
  ShowWindow(Control(sui::kFirstHolder + rowIndex), SW_HIDE);
  zOrderAnchor_ = anchorAt441_ ? sui::kPreviewLandscape : spinId;
}

// ---- filling the lists ----

bool CJXDocUISUITab::IsInputBinAvailable(const char16_t* text, bool byKeyword) const {
  // In doubt the answer is yes: a missing engine, helper, text, printer value or item does not
  // remove a bin from the list. By keyword the printer's own InputSlot list decides; otherwise the
  // state of the paper source item does.
  IJXCoreUIHelper* helper = Helper();
  if (!engine_ || !helper || !text) return true;
  if (byKeyword) {
    DWORD type = 0, needed = 0;
    // The first call passes no buffer and just asks for the size in bytes; zero means there is no
    // list to check against.
    GetPrinterDataW(printer_, const_cast<LPWSTR>(u"InputSlot"), &type, nullptr, 0, &needed);
    if (needed == 0) return true;
    // Bytes are turned into 16-bit units with two zeroed spare ones, so 10 bytes give a buffer of
    // 7 units.
    std::vector<char16_t> list(needed / 2 + 2, u'\0');
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"InputSlot"), &type, reinterpret_cast<BYTE*>(list.data()),
                        needed, &needed) != ERROR_SUCCESS)
      return true;
    // The list is read within the bytes the value holds.
    const size_t units = std::min<size_t>(needed / 2, list.size());
    // The value is a run of null-terminated names closed by an empty one. Each null ends the name
    // that began at start, and a name of length zero ends the list. Going up to i == units also
    // closes a last name that lacks its null.
    size_t start = 0;
    for (size_t i = 0; i <= units; ++i) {
      if (i < units && list[i]) continue;
      if (i == start) break;
      if (Same(u16string(list.data() + start, i - start), text)) return true;
      start = i + 1;
    }
    return false;
  }
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(helper, DMPUB_DEFSOURCE, -1, &item) != kCoreOk || !item || !item->pOptType) return true;
  for (int i = 0; i < item->pOptType->Count; ++i) {
    const OPTPARAM& option = item->pOptType->pOptParam[i];
    // Hidden parameters are passed over, so the first visible one with this name decides. The
    // warning overlay marks it as not available.
    if (option.Flags & OPTPF_HIDE) continue;
    const auto* name = static_cast<const char16_t*>(option.pData);
    if (reinterpret_cast<uintptr_t>(name) < 0x10000 || !Same(name, text)) continue;
    return !(option.Flags & OPTPF_OVERLAY_WARNING_ICON);
  }
  return true;
}

void CJXDocUISUITab::FillInputBinList(DocFeatureRecord* row, HWND list) {
  if (!row || !list) return;
  // The flag starts at zero, so a printer without this value is handled by display text; a nonzero
  // value switches the check to keywords.
  DWORD type = 0, needed = 0, quessa = 0;
  GetPrinterDataW(printer_, const_cast<LPWSTR>(u"QuessaPrinter"), &type, reinterpret_cast<BYTE*>(&quessa), 4,
                  &needed);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  bool selectedAvailable = true;
  for (int o = 0; o < row->optionCount; ++o) {
    const bool available = IsInputBinAvailable(quessa ? KeywordAt(row, o) : TextAt(row, o), quessa != 0);
    if (!available) {
      // Just remembers that the selected bin was left out, so that the first entry is chosen
      // below.
      if (o == row->selectedOption) selectedAvailable = false;
      continue;
    }
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TextAt(row, o)));
  }
  LRESULT at = 0;
  if (selectedAvailable) {
    // Left-out bins shift the positions, so the selected option is found by its text and not by
    // its index.
    at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(TextAt(row, row->selectedOption)));
    if (at == CB_ERR) at = 0;
  }
  SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
}

// The choice of entries is made by ChooseDuplexListOptions from the keywords; this part supplies
// what the device can do and shows the result. Without an engine the list is left untouched.
void CJXDocUISUITab::FillDuplexList(DocFeatureRecord* row, HWND list) {
  if (!row || !list || !engine_) return;
  const bool unit = engine_->IsDuplexUnitAvailable() != 0;
  const bool manual = engine_->IsManualDuplexSupported() != 0;
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  std::vector<u16string> keywords;
  for (int o = 0; o < row->optionCount; ++o) keywords.push_back(KeywordAt(row, o));
  const DuplexListChoice choice = ChooseDuplexListOptions(keywords, row->selectedOption, unit, manual);
  for (int o : choice.shown) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TextAt(row, o)));
  // The choice's selected member is already a list position, so it needs no further conversion.
  SendMessageW(list, CB_SETCURSEL, WPARAM(choice.selected), 0);
}

// Fills one drop-down row by the rules of its feature and greys it when the feature is locked.
// Names are compared with exact case here, although FindFeatureRow ignores case.
void CJXDocUISUITab::FillListRow(DocFeatureRecord* row, HWND list) {
  if (!row || !list) return;
  const u16string name = row->name;
  const int index = FindFeatureRow(row->name);
  // A locked row stays visible with its value; it just cannot be changed.
  auto disable = [&] {
    EnableWindow(list, FALSE);
    ShowWindow(list, SW_SHOW);
  };
  if (name == keywords_.inputSlot || name == u"Duplex") {
    if (name == u"Duplex") {
      LoadDuplexLock();
      FillDuplexList(row, list);
    } else {
      LoadInputSourceLocks();
      FillInputBinList(row, list);
    }
    if (locks_.inputSource || locks_.duplex) disable();
  } else {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    if (name == keywords_.scaleToPaper) {
      FillScaleToPaperList(row, list);
      return;
    }
    if (name == keywords_.staple) {
      // The staple list offers what the helper XML's rules and the feature's
      // item allow; without the rules, what the item allows.
      focusedControl_ = list;
      if (ApplyStaplingConstraints(list) != kCoreOk) {
        FillListFromFeatureItem(row->name, list);
        // The item may have left out options of the row, so the selection is looked up by text,
        // and the first entry is taken when it is absent.
        const LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1),
                                        reinterpret_cast<LPARAM>(TextAt(row, row->selectedOption)));
        SendMessageW(list, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
      }
      if (index >= 0) {
        if (rowListBase_.size() < size_t(sui::kRowCount)) rowListBase_.resize(sui::kRowCount, 0);
        // Records how many entries the row itself supplied. ShowSettingsInRows compares against
        // this number to recognise an extra entry it added earlier.
        rowListBase_[size_t(index)] = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
      }
      return;
    }
    if (name == u"PrintQualityGroup" || name == u"PrintQuality") {
      LoadInputSourceLocks();
      if (locks_.printQuality) disable();
    } else if (name == u"MediaType") {
      LoadMediaTypeLock();
      if (locks_.mediaType) disable();
    } else if (name == keywords_.grayscale) {
      LoadColorLock();
      colorRowWindow_ = list;
      if (locks_.color) disable();
    } else if (name == u"InputBin" || name == u"InputSlot") {
      if (locks_.inputSource) disable();
    } else if (name == u"PagesPerSheet") {
      locks_.pagesPerSheet = engine_ && engine_->IsTargetSizeLocked() ? 1 : 0;
      if (locks_.pagesPerSheet) disable();
    }
    // Paper sizes and media types the device cannot print are not offered.
    if (name == keywords_.paperSize) HidePaperSizesNotInJct(row);
    if (name == u"MediaType") HideMediaTypesNotInJct(row);
    // Counts the visible options ahead of the selected one to turn its index into a list position.
    // With four options, the second hidden and the last selected, the count ends at 2, the
    // position of the last of three entries.
    int visibleBefore = 0;
    bool selectedHidden = false;
    for (int o = 0; o < row->optionCount; ++o) {
      if (Hidden(row, o)) {
        if (o == row->selectedOption) selectedHidden = true;
        continue;
      }
      if (o < row->selectedOption) ++visibleBefore;
      // A blank option is a separator of the definition, never an entry.
      if (std::u16string_view(TextAt(row, o)) == u" ") continue;
      SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TextAt(row, o)));
    }
    // When the selected option is hidden, the first entry is selected instead.
    SendMessageW(list, CB_SETCURSEL, WPARAM(selectedHidden ? 0 : visibleBefore), 0);
  }
  if (index >= 0) {
    if (rowListBase_.size() < size_t(sui::kRowCount)) rowListBase_.resize(sui::kRowCount, 0);
    rowListBase_[size_t(index)] = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
  }
}

// ---- building the rows ----

void CJXDocUISUITab::BuildRowControls(HINSTANCE instance) {
  // Old run-time controls go first, which also resets the id counter and the anchor. A rebuild for
  // another shortcut therefore reuses the same ids.
  DestroyRowControls();
  copiesShown_ = scalingShown_ = false;
  // Everything is hidden up front; a number row shows its own fields again through
  // LayOutNumberRow, so fields without a row stay hidden.
  for (int i = 0; i < sui::kRowCount; ++i) ShowWindow(Control(sui::kFirstHolder + i), SW_HIDE);
  for (int id : {sui::kScalingLabel, sui::kScalingEdit, sui::kScalingSpin, sui::kCopiesLabel, sui::kCopiesEdit,
                 sui::kCopiesSpin})
    ShowWindow(Control(id), SW_HIDE);
  if (!dialog_ || !currentShortcut_.features) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
  // There are kRowCount placeholders, so features beyond that number get no control.
  const int rows = std::min<int>(currentShortcut_.featureCount, sui::kRowCount);
  for (int i = 0; i < rows; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    // While the seventh row is built, each placed control sets the anchor to the landscape preview
    // button. The controls placed next, including those of later rows, then follow that button in
    // the Tab order.
    anchorAt441_ = i == 6;
    const int32_t holder = sui::kFirstHolder + i;
    // The ids stored in the row are how the later methods find its controls. A kind not listed
    // here gets no control, and its ids are left as they were.
    switch (row->controlKind) {
      case 0: {
        const RowControlIds ids = CreateListRow(instance, font, row->labelStringId, holder);
        row->controlId = ids.controlId;
        row->labelId = ids.labelId;
        row->pictureHolderId = 684 + i;
        // The ids must be stored before the list is filled, since ShowPagesPerSheet reaches both
        // windows through the row.
        FillListRow(row, Control(row->controlId));
        if (Same(row->name, u"PagesPerSheet")) ShowPagesPerSheet(row);
        break;
      }
      case 7: {
        const RowControlIds ids = CreateTextRow(instance, font, row->labelStringId, holder);
        row->controlId = ids.controlId;
        row->labelId = ids.labelId;
        row->pictureHolderId = 684 + i;
        // The text is filled in here when the row has a single option; otherwise the control keeps
        // its initial text.
        if (row->optionCount == 1) SetWindowTextW(Control(row->controlId), TextAt(row, 0));
        break;
      }
      case 1:
        row->controlId = CreateCheckBoxRow(instance, font, row->labelStringId, holder);
        row->labelId = 0;
        row->pictureHolderId = 684 + i;
        SendMessageW(Control(row->controlId), BM_SETCHECK,
                     Same(KeywordAt(row, row->selectedOption), u"Enabled") ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case 2:
        row->controlId = CreateButtonRow(instance, font, row->labelStringId, holder);
        row->labelId = 0;
        row->pictureHolderId = 684 + i;
        break;
      case 5: {
        const bool copies = Same(row->name, u"Copies");
        row->controlId = copies ? sui::kCopiesEdit : sui::kScalingEdit;
        row->labelId = copies ? sui::kCopiesLabel : sui::kScalingLabel;
        row->pictureHolderId = copies ? 657 : 653;
        // Passing true shows the number that belongs to the shortcut and not the one in the
        // current settings.
        SetUpNumberRow(row, i, true);
        break;
      }
      default: break;
    }
  }
  anchorAt441_ = false;
  // From here on RowValue reads the drop-down lists themselves instead of the stored selection.
  controlsReady_ = true;
}

// Shows or hides the label and the list together. Without an engine the row is open; one or more
// page layout locks close it. In BuildRowControls this runs after FillListRow, so the enabled
// state set here is the one that stays.
void CJXDocUISUITab::ShowPagesPerSheet(const DocFeatureRecord* row) {
  const bool open = !engine_ || engine_->pageLayoutLockCount < 1;
  for (HWND window : {Control(row->controlId), Control(row->labelId)}) {
    EnableWindow(window, open ? TRUE : FALSE);
    ShowWindow(window, open ? SW_SHOW : SW_HIDE);
  }
}

// The record still belongs to the current shortcut, so the pointer must not be freed or kept once
// the shortcut is replaced.
DocFeatureRecord* CJXDocUISUITab::FindFeatureEntry(const char16_t* name) const {
  const int index = FindFeatureRow(name);
  return index >= 0 ? currentShortcut_.features[index] : nullptr;
}

// Finds the first row of this name, ignoring case, or -1. The search covers all features of the
// shortcut, so the row found may lie beyond kRowCount and have no control.
int CJXDocUISUITab::FindFeatureRow(const char16_t* name) const {
  if (!name || !currentShortcut_.features) return -1;
  for (int i = 0; i < currentShortcut_.featureCount; ++i)
    if (currentShortcut_.features[i] && Same(currentShortcut_.features[i]->name, name)) return i;
  return -1;
}

bool CJXDocUISUITab::HasPaperSizeRow() const { return FindFeatureEntry(keywords_.paperSize.c_str()) != nullptr; }

// Gives an empty string when the helper is missing or the read fails. The buffer is freed here on
// either path, so the caller gets its own copy.
u16string CJXDocUISUITab::CurrentOption(const char16_t* feature) const {
  IJXCoreUIHelper* helper = Helper();
  char16_t* option = nullptr;
  u16string out;
  if (helper && feature && helper->GetOption(feature, &option, -1, 0) == kCoreOk && option) out = option;
  delete[] option;
  return out;
}

// Gives the text a row shows, cut to 255 characters. Once the controls are ready a drop-down row
// is read from its list, which may hold an entry that is no option of the record; other kinds give
// the stored option's text.
u16string CJXDocUISUITab::RowValue(const DocFeatureRecord* row) const {
  if (!row) return u"";
  if (controlsReady_ && row->controlKind != 7 && row->controlKind != 8) {
    HWND list = Control(row->controlId);
    if (list && row->controlKind == 0) {
      const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
      // With nothing selected in the list, its first entry is taken.
      return ComboText(list, at == CB_ERR ? 0 : at).substr(0, 255);
    }
  }
  return u16string(TextAt(row, row->selectedOption)).substr(0, 255);
}

// Matches the display text, not the keyword, ignoring case. When no option matches, the old
// selection stays.
void CJXDocUISUITab::SelectEntryOption(DocFeatureRecord* row, const u16string& text) {
  if (!row) return;
  for (int o = 0; o < row->optionCount; ++o)
    if (Same(TextAt(row, o), text)) {
      row->selectedOption = o;
      return;
    }
}

// ---- the current settings in the rows ----

void CJXDocUISUITab::ShowSettingsInRows() {
  // Each row is first resolved to an option keyword, a display text or both, and then shown in the
  // way its control kind needs. A text that is already set wins over looking one up from the
  // keyword.
  JXPrivateDevMode* settings = Settings();
  IJXCoreUIHelper* helper = Helper();
  if (!settings || !currentShortcut_.features) return;
  JXBlock s = settings->View();
  for (int i = 0; i < currentShortcut_.featureCount; ++i) {
    DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row) continue;
    const u16string name = row->name;
    // The source is the feature asked for the display name; it differs from the row's name just
    // where a row stands for another feature.
    u16string option, text, source = name;
    if (name == u"PagesPerSheet") {
      // Both the keyword and the text come from the code, so the display name lookup further down
      // is skipped.
      const int32_t code = s.I32(JXOffset::NUpChoice);
      option = PagesPerSheetOfCode(code).keyword;
      text = GetPagesPerSheetText(code);
    } else if (name == u"Duplex") {
      // Three cases: with a duplex unit the driver's option counts; without one, manual duplex in
      // the settings gives a text naming the flip direction; otherwise the row's first option is
      // shown.
      const bool unit = engine_ && engine_->IsDuplexUnitAvailable();
      if (unit) {
        option = CurrentOption(u"Duplex");
      } else if (engine_ && engine_->IsManualDuplexSupported() && s.I32(JXOffset::ManualDuplex)) {
        text = s.I32(JXOffset::FlipPagesUp) ? Text(6215, u"Yes, Flip Up") : Text(6214, u"Yes, Flip Over");
      } else {
        option = KeywordAt(row, 0);
      }
    } else if (name == keywords_.orientation) {
      // The page's orientation, which turning the preview changes too.
      option = s.U16(JXOffset::Orientation) == 2 ? keywords_.landscape : keywords_.portrait;
    } else if (name == u"JXColorOptions") {
      option = CurrentOption(keywords_.grayscale.c_str()) != u"FALSE" ? u"Gray" : u"Color";
      // Written back so that the helper's value agrees with what the row shows.
      if (helper) helper->SetOption(u"JXColorOptions", option.c_str(), 1);
    } else if (name == u"JXColorMgmt") {
      // Colour management is what the input colour space says; no colour
      // space is the application's colour management.
      option = CurrentOption(u"JXInputColorSpace");
      if (option == u"NONE") {
        option = u"ApplicationManagedColors";
        if (helper) helper->SetOption(u"JXInputColorSpace", u"NONE", 1);
      }
      if (helper && !option.empty()) helper->SetOption(u"JXColorMgmt", option.c_str(), 1);
    } else if (name == u"PosterPrinting" || name == u"BorderlessAutoFit") {
      // These rows show a feature of another name.
      source = name == u"PosterPrinting" ? u"JXPosterPrinting" : u"JXBorderLessAutoFit";
      option = CurrentOption(source.c_str());
    } else if (name == u"Collate") {
      // The sheet's copies-and-collate item carries the collation.
      option = s.U16(JXOffset::Collate) == 1 ? u"Enabled" : u"Disabled";
    } else if (row->controlKind != 5 && row->controlKind != 1 && row->controlKind != 2) {
      // Number, check box and button rows not named above get no option here, so they are skipped
      // later and keep what they show.
      option = CurrentOption(row->name);
    }
    if (option.empty() && text.empty() && name == keywords_.scaleToPaper && row->controlKind == 0 &&
        s.I32(JXOffset::TargetPaper) >= 0)
      text = GetPaperNameById(int16_t(s.I32(JXOffset::TargetPaper)));
    // The helper is asked for the display name first; if it has none, the row's own text for the
    // same keyword is used.
    if (!option.empty() && text.empty()) {
      char16_t* display = nullptr;
      if (helper && GetFeatureOptionValue(helper, source.c_str(), option.c_str(), &display) == kCoreOk && display)
        text = display;
      delete[] display;
      if (text.empty())
        for (int o = 0; o < row->optionCount; ++o)
          if (Same(KeywordAt(row, o), option)) text = TextAt(row, o);
    }
    // This runs after the lookup because it replaces the text found there.
    if (name == u"Duplex" && s.U32(JXOffset::PdlType) == PDL_PCL3) ApplyPcl3DuplexText(&text);
    // A setting that could not be resolved leaves the row's control unchanged.
    if (text.empty()) continue;
    if (row->controlKind == 0) {
      HWND list = Control(row->controlId);
      if (!list) continue;
      const LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
      if (at != CB_ERR) {
        // A match among the entries ends the row here, so it does not mark the settings as
        // different.
        SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
        continue;
      }
      // A setting that is none of the row's options is shown as one extra
      // last entry; a later one replaces it.
      const int base = size_t(i) < rowListBase_.size() ? rowListBase_[size_t(i)] : 0;
      const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
      // More entries than the row supplied means an earlier extra one is still last. With 4
      // supplied and 5 present, entry 4 is removed and the new text takes its place, so the list
      // does not grow with each call.
      if (count > base) SendMessageW(list, CB_DELETESTRING, WPARAM(count - 1), 0);
      const LRESULT added = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      SendMessageW(list, CB_SETCURSEL, WPARAM(added), 0);
      settingsDiffer_ = true;
    } else if (row->controlKind == 7 && row->optionCount == 1) {
      SetWindowTextW(Control(row->controlId), text.c_str());
    } else if (row->controlKind == 1 && !option.empty()) {
      // The check box goes by the keyword and not by the translated text; any keyword other than
      // Enabled clears it.
      SendMessageW(Control(row->controlId), BM_SETCHECK, Same(option, u"Enabled") ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  // A zero answer is handled as settings that match the shortcut: the entry for customized
  // settings goes, there is nothing to save or reset, and the shortcut itself is selected again.
  if (engine_ && !engine_->CheckSettingsAgainstQuickSet(settings, currentName_.c_str())) {
    RemoveCustomizedSettingsEntry();
    EnableWindow(Control(sui::kSave), FALSE);
    EnableWindow(Control(sui::kReset), FALSE);
    // The list holds the shown form of the name, so the stored name is converted before the
    // search.
    const int index = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1),
                                       reinterpret_cast<LPARAM>(Shown(currentName_).c_str())));
    if (index >= 0) SendMessageW(list_, LB_SETCURSEL, WPARAM(index), 0);
  }
}

// PCL 3 models name their two-sided printing by how it is done, and the
// booklet shortcut by its binding.
void CJXDocUISUITab::ApplyPcl3DuplexText(u16string* text) {
  IJXCoreUIHelper* helper = Helper();
  if (!helper || !text) return;
  // Index 0 means off, and the variables start there, so a failed read counts as off. Manual
  // printing is asked first and wins over Duplex; when both are off the text stays as it was.
  int32_t manual = 0, duplex = 0;
  if (helper->GetOptionIndex(u"JXPrintOnBothSidesManually", &manual, -1, 0) == kCoreOk && manual != 0)
    *text = Text(4267, u"Manually");
  else if (helper->GetOptionIndex(u"Duplex", &duplex, -1, 0) == kCoreOk && duplex != 0)
    *text = Text(4266, u"Automatically");
  // The booklet shortcut overrides the text chosen above with its binding, and shows None for a
  // binding other than 1 or 2.
  if (currentName_ == Text(4405, u"Booklet Printing")) {
    if (bookletBinding == 1) *text = Text(4268, u"Left Edge Booklet");
    else if (bookletBinding == 2) *text = Text(4269, u"Right Edge Booklet");
    else *text = Text(3160, u"None");
  }
}

// Brings the orientation row into line with the settings, where 1 is portrait and 2 is landscape.
// Both the stored selection and the visible control are changed.
void CJXDocUISUITab::SyncOrientationRow() {
  JXPrivateDevMode* settings = Settings();
  DocFeatureRecord* row = FindFeatureEntry(keywords_.orientation.c_str());
  if (!settings || !row) return;
  const uint16_t orientation = settings->View().U16(JXOffset::Orientation);
  const bool showsPortrait = Same(KeywordAt(row, row->selectedOption), keywords_.portrait);
  // Nothing happens when the row already agrees or the orientation is neither 1 nor 2, so the
  // option is not remembered again needlessly.
  if (!((showsPortrait && orientation == 2) || (!showsPortrait && orientation == 1))) return;
  const bool landscape = orientation == 2;
  // The row's option of the page's orientation.
  int option = -1;
  for (int o = 0; o < row->optionCount; ++o)
    if (Same(KeywordAt(row, o), landscape ? keywords_.landscape : keywords_.portrait)) option = o;
  // Without a matching keyword the order of the options decides: the first is taken for portrait
  // and the second for landscape. A row with one option gives min(1, 0), its first.
  if (option < 0) option = landscape ? std::min(1, row->optionCount - 1) : 0;
  row->selectedOption = option;
  // Remembered under the row's name so that the choice is not confined to this record.
  RememberOption(row->name, option);
  if (row->controlKind == 0) {
    HWND list = Control(row->controlId);
    const LRESULT at =
        SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(TextAt(row, option)));
    SendMessageW(list, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
  } else if (row->controlKind == 7) {
    SetWindowTextW(Control(row->controlId), TextAt(row, option));
  }
}

// ---- help ids ----

bool CJXDocUISUITab::BuildHelpIdTable(HelpIdPair* table) {
  // The table is both input and output: it must hold kHelpIdTableSize pairs, and the caller's
  // entries 16 and 19 are kept. Without a table or settings the call fails with
  // ERROR_INVALID_DATA.
  JXPrivateDevMode* settings = Settings();
  if (!table || !settings) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  const JXBlock s = settings->View();
  const uint16_t orientation = s.U16(JXOffset::Orientation);
  const int32_t code = s.I32(JXOffset::NUpChoice);
  // Codes 2 and 4 turn the sheet against the page orientation. Orientation 1 with code 2 gives a
  // landscape sheet, orientation 2 with code 2 a portrait one, and orientation 1 with code 1 stays
  // portrait.
  const bool rotated = code == 2 || code == 4;
  const bool landscapeSheet = (orientation == 1 && rotated) || (orientation != 1 && !rotated);
  int32_t previewHelp = -1;
  if (engine_) {
    int32_t help = -1;
    engine_->SyncControlWithFeature(0, u"JXPrintPreview", nullptr, nullptr, nullptr, 6, 0, 0, &help);
    previewHelp = help;
  }
  // The pairs are gathered in a separate array because two of them are read from the table that is
  // then overwritten. The order matters, as those two must return to their own positions.
  const HelpIdPair fixed[22] = {{810, -1},
                                {632, -1},
                                {sui::kList, 15491},
                                {sui::kPrintingHelp, 15499},
                                {sui::kHelp, 15054},
                                {landscapeSheet ? sui::kPreviewLandscape : sui::kPreviewPortrait, 14060},
                                {sui::kCustom1, -1},
                                {sui::kCustom2, -1},
                                {sui::kCustom3, -1},
                                {sui::kPrintedOn, -1},
                                {sui::kSave, 15639},
                                {sui::kDelete, 15640},
                                {sui::kTitle1, -1},
                                {sui::kTitle2, -1},
                                {954, 15638},
                                {sui::kShowPreview, previewHelp},
                                table[16],
                                {sui::kDocumentSize, -1},
                                {sui::kReset, 15771},
                                table[19],
                                {sui::kBanner, -1},
                                {sui::kPageDimensions, -1}};
  std::copy(std::begin(fixed), std::end(fixed), table);
  // The row pairs start right behind the 22 fixed ones.
  int at = 22;
  // Two closing pairs always fit.
  auto add = [&](int32_t control, int32_t help) {
    // Pairs beyond this limit are dropped. At most kHelpIdTableSize - 2 entries are filled here,
    // so the banner pair and the zero pair still land inside the table.
    if (at < kHelpIdTableSize - 2) table[at++] = {control, help};
  };
  for (int i = 0; currentShortcut_.features && i < currentShortcut_.featureCount; ++i) {
    const DocFeatureRecord* row = currentShortcut_.features[i];
    if (!row || !row->controlId) continue;
    const u16string name = row->name;
    int32_t help = row->helpId;
    // The lock is asked for by a feature name that can differ from the row's. A locked feature
    // gets the help id 15147 in place of its own.
    const char16_t* lock = name == keywords_.inputSlot ? u"InputBin"
                           : name == keywords_.grayscale ? u"PrintColorAsGray"
                           : name == u"MediaType"        ? u"MediaType"
                           : name == u"Duplex"           ? u"Duplex"
                                                         : nullptr;
    if (lock && CJXTreeView::IsDMCLocked(printer_, nullptr, lock)) help = 15147;
    add(row->controlId, help);
    add(row->pictureHolderId, -1);
    if (row->labelId) add(row->labelId, help);
    // The spin control gets the same help as the edit field it belongs to.
    if (row->controlKind == 5) add(Same(row->name, u"Copies") ? sui::kCopiesSpin : sui::kScalingSpin, help);
  }
  table[at++] = {sui::kBanner, -1};
  // The zero pair marks the end of the table for the help call, so it has to come last.
  table[at] = {0, 0};
  return true;
}

// Adds one visible option at the end of the row, or changes nothing and returns false. The row
// must not be null. Everything that can fail is done before the row is touched.
bool AppendRowOption(DocFeatureRecord* row, const char16_t* keyword, const char16_t* text) {
  const int32_t n = row->optionCount;
  auto** keywords = new (std::nothrow) char16_t*[size_t(n) + 1]();
  auto** texts = new (std::nothrow) char16_t*[size_t(n) + 1]();
  auto** bitmaps = new (std::nothrow) int32_t*[size_t(n) + 1]();
  auto** hidden = new (std::nothrow) int32_t*[size_t(n) + 1]();
  auto* bitmap = new (std::nothrow) int32_t(0);
  auto* flag = new (std::nothrow) int32_t(0);
  char16_t* k = nullptr;
  char16_t* t = nullptr;
  // The two strings are made last and just when the allocations worked. On failure all of it is
  // released together, and deleting a null pointer has no effect.
  if (!keywords || !texts || !bitmaps || !hidden || !bitmap || !flag || !AssignHeapString(&k, keyword) ||
      !AssignHeapString(&t, text)) {
    delete[] keywords;
    delete[] texts;
    delete[] bitmaps;
    delete[] hidden;
    delete bitmap;
    delete flag;
    delete[] k;
    delete[] t;
    return false;
  }
  // The existing strings and flags move over by pointer, so they are not copied. An array the row
  // lacked gives null entries, which Hidden, TextAt and KeywordAt accept.
  for (int32_t o = 0; o < n; ++o) {
    keywords[o] = row->optionKeywords ? row->optionKeywords[o] : nullptr;
    texts[o] = row->optionTexts ? row->optionTexts[o] : nullptr;
    bitmaps[o] = row->optionBitmapIds ? row->optionBitmapIds[o] : nullptr;
    hidden[o] = row->optionHidden ? row->optionHidden[o] : nullptr;
  }
  keywords[n] = k;
  texts[n] = t;
  bitmaps[n] = bitmap;
  hidden[n] = flag;
  // Just the outer arrays are deleted; their entries now belong to the new arrays.
  delete[] row->optionKeywords;
  delete[] row->optionTexts;
  delete[] row->optionBitmapIds;
  delete[] row->optionHidden;
  row->optionKeywords = keywords;
  row->optionTexts = texts;
  row->optionBitmapIds = bitmaps;
  row->optionHidden = hidden;
  // The count rises once all four arrays have n + 1 entries, so an index below it is valid in each
  // of them.
  row->optionCount = n + 1;
  return true;
}

// Returns the option of the first feature with this name, ignoring case and cut to 255 characters.
// Entries without a name or an option are passed over, so a later entry of the same name can still
// answer. A null node or no match gives an empty string.
std::u16string QuickSetFeatureOption(const PresetNode* node, const char16_t* feature) {
  for (const PresetFeature* f = node ? node->features : nullptr; f; f = f->next)
    if (f->feature && f->option && Same(f->feature, feature)) return u16string(f->option).substr(0, 255);
  return u"";
}
