// The feature rows of the standard Printing Shortcuts page: a shortcut read
// from the helper XML, its options' texts, the controls built for it at run
// time, each row's choice carried into the settings, and the check at page
// build whether the stored settings still match the first shortcut.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/core/jx_print_ui.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/shortcut_page_helpers.h"
#include "ui/shortcuts/standard_tab.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/commctrl.h"
#include "win32/oleauto.h"
#include "win32/spooler.h"
#include "win32/user.h"
#include "win32/xml.h"

using namespace docui;
namespace f = docuifield;
using std::u16string;

namespace {

// The block comes back by value, but it is a view: what the code below sets through it goes into
// the working settings, so there is nothing to write back.
JXBlock Working(PageContext* context) { return context->treeView->workingSettings().View(); }

// A null on either side counts as different, even null against null. Callers lean on this and pass
// SelectedKeyword or OptionText results without checking them first.
bool Same(const char16_t* a, const char16_t* b) { return a && b && platform::EqualsNoCase(a, b); }

// Cuts the text to fit and ends it with a zero; null gives an empty string. With chars 16 a text
// of 20 characters keeps its first 15. chars must be at least 1, because the terminator is written
// in every case.
void CopyText(char16_t* out, size_t chars, const char16_t* text) {
  size_t i = 0;
  for (; text && text[i] && i + 1 < chars; ++i) out[i] = text[i];
  out[i] = 0;
}

// An absent attribute and an empty one look the same to the caller: both give an empty string. The
// buffer from the parser belongs to this function, which frees it after copying.
u16string Attribute(IXMLDOMNode* node, const char16_t* name) {
  char16_t* text = nullptr;
  u16string out;
  if (XMLParserBase::GetAttributeText(node, name, &text) && text) out = text;
  delete[] text;
  return out;
}

// A decimal attribute, cut to an integer; 0 when absent.
int32_t Number(IXMLDOMNode* node, const char16_t* name) {
  // Read as a floating-point number first, so "12.9" gives 12 and "-3.7" gives -3. Text that holds
  // no number gives 0, the same as an absent attribute.
  const u16string text = Attribute(node, name);
  if (text.empty()) return 0;
  const double value = std::strtod(platform::ToUtf8(text).c_str(), nullptr);
  return std::isfinite(value) ? int32_t(std::trunc(value)) : 0;
}

// Returns the matching nodes in list order, which later becomes the row and option order. The
// caller owns one reference on each node and gives it back with ReleaseAll. A null node or a
// failed query gives an empty vector.
std::vector<IXMLDOMNode*> Children(IXMLDOMNode* node, const char16_t* name) {
  std::vector<IXMLDOMNode*> out;
  BSTR query = SysAllocString(name);
  IXMLDOMNodeList* list = nullptr;
  if (query && node && SUCCEEDED(node->selectNodes(query, &list)) && list) {
    LONG count = 0;
    list->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* child = nullptr;
      if (list->get_item(i, &child) == S_OK && child) out.push_back(child);
    }
    list->Release();
  }
  SysFreeString(query);
  return out;
}

// The vector is emptied as well, so a second call on it releases nothing twice.
void ReleaseAll(std::vector<IXMLDOMNode*>& nodes) {
  for (IXMLDOMNode* n : nodes) n->Release();
  nodes.clear();
}

// For these names LoadOptionTexts keeps an option offered even when its keyword is the best text
// it can find. For other features such an option is hidden.
bool IsOwnFeature(const u16string& name) {
  return name == u"DigitalPhotography" || name == u"Scaling" || name == u"Copies" || name == u"BorderlessAutoFit" ||
         name == u"Collate";
}

// The kind steers both BuildRowControl and ApplyFeature. A name not listed here becomes a combo
// box, so a new sort of row must be added here as well as in those two switches.
int KindOf(const u16string& name) {
  if (name == u"DigitalPhotography") return kKindPushButton;
  if (name == u"Scaling" || name == u"Copies") return kKindNumber;
  if (name == u"BorderlessAutoFit" || name == u"Collate") return kKindCheckBox;
  return kKindCombo;
}

// The sheet item behind a feature of the page (names compared exactly).
bool GetCoreItemForFeature(IJXCoreUIHelper* helper, const u16string& name, OPTITEM** item) {
  *item = nullptr;
  // Zero stands for a feature without a public item number; it is then looked up by its name in
  // the helper.
  uint32_t id = 0;
  if (name == u"PaperSize") id = DMPUB_FORMNAME;
  else if (name == u"MediaType") id = DMPUB_MEDIATYPE;
  else if (name == u"Orientation") id = DMPUB_ORIENTATION;
  else if (name == u"InputBin" || name == u"InputSlot") id = DMPUB_DEFSOURCE;
  else if (name == u"Copies" || name == u"Collate") id = DMPUB_COPIES_COLLATE;
  else if (name == u"Duplex") return false;
  // Duplex has already been turned away above, so its rows have no sheet item here and take their
  // texts from the resources or the keyword. Success needs both a good status and a non-null item.
  const int status = id ? GetCoreItemByDMPubID(helper, id, -1, item) : GetCoreFeatureItem(helper, name.c_str(), item);
  return status == kCoreOk && *item;
}

// An option's pData can hold either a string pointer or a small resource number. Values below
// 0x10000 are such numbers, and reading them as text would crash, so they give null, as does an
// index outside the item's options.
const char16_t* OptionText(const OPTITEM* item, int index) {
  if (!item || !item->pOptType || index < 0 || index >= item->pOptType->Count) return nullptr;
  const auto* text = static_cast<const char16_t*>(item->pOptType->pOptParam[index].pData);
  return reinterpret_cast<uintptr_t>(text) >= 0x10000 ? text : nullptr;
}

// The option of an item showing the text (letter case ignored), or -1.
int ItemOptionByText(const OPTITEM* item, const char16_t* text) {
  if (!item || !item->pOptType || !text) return -1;
  // The first match wins when two options show the same text.
  for (int i = 0; i < item->pOptType->Count; ++i)
    if (Same(OptionText(item, i), text)) return i;
  return -1;
}

// Number rows carry their preset value as the keyword of their first option: "100" gives 100. No
// options, or a keyword without leading digits, gives 0, which ApplyNumberRow then brings into
// range.
int32_t FirstOptionNumber(const DocFeatureRecord* feature) {
  if (!feature->optionKeywords || feature->optionCount < 1 || !feature->optionKeywords[0]) return 0;
  return int32_t(std::strtol(platform::ToUtf8(feature->optionKeywords[0]).c_str(), nullptr, 10));
}

// Null when the selection lies outside the options. Passed on to Same, that null matches no
// keyword.
const char16_t* SelectedKeyword(const DocFeatureRecord* feature) {
  if (!feature->optionKeywords || feature->selectedOption < 0 || feature->selectedOption >= feature->optionCount)
    return nullptr;
  return feature->optionKeywords[feature->selectedOption];
}

const char16_t* SelectedText(const DocFeatureRecord* feature) {
  if (!feature->optionTexts || feature->selectedOption < 0 || feature->selectedOption >= feature->optionCount)
    return nullptr;
  return feature->optionTexts[feature->selectedOption];
}

// An option needs a text to be offered. A missing hidden flag counts as not hidden. The index is
// not checked, so o must lie below optionCount.
bool Offered(const DocFeatureRecord* feature, int o) {
  return feature->optionTexts && feature->optionTexts[o] && !(feature->optionHidden && feature->optionHidden[o] &&
                                                               *feature->optionHidden[o]);
}

// Falls back to option 0, not to -1 as FirstOptionWithText does, because FillCombo wants some
// option to show. If no option is named "None", for example, the first one is shown instead.
int FirstOptionNamed(const DocFeatureRecord* feature, const char16_t* name) {
  for (int o = 0; o < feature->optionCount; ++o)
    if (Same(feature->optionKeywords[o], name)) return o;
  return 0;
}

// Gives -1 when no option shows the text, which callers take as a reason to leave selectedOption
// as it was.
int FirstOptionWithText(const DocFeatureRecord* feature, const char16_t* text) {
  for (int o = 0; o < feature->optionCount; ++o)
    if (feature->optionTexts && Same(feature->optionTexts[o], text)) return o;
  return -1;
}

// The rectangle comes in screen coordinates and is mapped as two points, its corners, into the
// page's client coordinates, which child windows are placed by. A missing control gives a
// rectangle of zeros.
RECT PlaceOf(HWND page, int id) {
  RECT r{};
  HWND place = GetDlgItem(page, id);
  if (place && GetWindowRect(place, &r)) MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Id 0 means that no string was named. A string that loads but is empty also gives the fallback.
u16string LoadLabel(HMODULE module, int id, const char16_t* fallback = u"") {
  char16_t text[256] = {};
  if (id && module && LoadStringForUILanguage(module, uint32_t(id), text, 256) > 0 && text[0]) return text;
  return fallback;
}

}  // namespace

// ---- the current shortcut ----

void CJXDocUITab::ClearCurrentShortcut() {
  // The heap parts go first, then the plain fields. With featureCount at 0 the loops over the
  // features do not run, so nothing reaches for the freed records.
  FreePresetDefinition(&currentShortcut);
  std::memset(currentShortcut.name, 0, sizeof currentShortcut.name);
  currentShortcut.bitmapId = 0;
  currentShortcut.featureCount = 0;
}

// Takes the name chosen in the list and walks the presets for it. The node returned carries a
// reference which the caller must release. The name stays in currentShortcut even when no preset
// matches, and BuildShortcutControls relies on that.
IXMLDOMNode* CJXDocUITab::FindSelectedPreset(PageContext* context) {
  ClearCurrentShortcut();
  if (!shortcutCombo) return nullptr;
  const LRESULT index = SendMessageW(shortcutCombo, CB_GETCURSEL, 0, 0);
  // CB_GETLBTEXT takes no buffer size, so the length is asked first. Up to 255 characters fit
  // beside the terminator; a longer name is not copied and the name stays empty.
  if (index >= 0 && SendMessageW(shortcutCombo, CB_GETLBTEXTLEN, WPARAM(index), 0) < 256)
    SendMessageW(shortcutCombo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(currentShortcut.name));
  CJXXmlParser* parser = context->ui->GetXmlParser();
  IXMLDOMNodeList* presets = parser && parser->XMLParserBase::loaded() ? parser->section(kXmlPresets) : nullptr;
  LONG count = 0;
  if (!presets || presets->get_length(&count) != S_OK) return nullptr;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* preset = nullptr;
    if (presets->get_item(i, &preset) != S_OK || !preset) continue;
    // Letter case is ignored and the first preset of that name wins. Its reference passes to the
    // caller, while the ones before it are released in the loop.
    if (Same(Attribute(preset, u"name").c_str(), currentShortcut.name)) return preset;
    preset->Release();
  }
  return nullptr;
}

// Fills currentShortcut from the XML. Call ClearCurrentShortcut first, since the feature array is
// overwritten here without being freed. The caller keeps its reference on the preset. True means
// that at least one feature was read in full.
bool CJXDocUITab::ReadPresetFeatures(IXMLDOMNode* preset, PageContext* context) {
  if (!preset) return false;
  currentShortcut.bitmapId = Number(preset, u"bitmap_id");
  std::vector<IXMLDOMNode*> children = Children(preset, u"DocFeature");
  // A shortcut with more features than the page has rows is refused as a whole rather than cut
  // short, and so is one without features.
  if (children.size() > size_t(kRows) || children.empty()) {
    ReleaseAll(children);
    return false;
  }
  // The empty parentheses set the pointers to null. If memory runs out halfway, the remaining
  // slots stay null while featureCount still gives the full number, which is why loops over the
  // features test each pointer.
  currentShortcut.features = new (std::nothrow) DocFeatureRecord*[children.size()]();
  if (!currentShortcut.features) {
    ReleaseAll(children);
    return false;
  }
  currentShortcut.featureCount = int32_t(children.size());
  CJXXmlParser* parser = context ? context->ui->GetXmlParser() : nullptr;
  int read = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    auto* feature = new (std::nothrow) DocFeatureRecord{};
    if (!feature) break;
    currentShortcut.features[i] = feature;
    IXMLDOMNode* child = children[i];
    CopyText(feature->name, 256, Attribute(child, u"name").c_str());
    CopyText(feature->hiddenText, 256, Attribute(child, u"hidden").c_str());
    feature->labelStringId = Number(child, u"resource_id");
    feature->helpId = Number(child, u"help_id");
    char16_t select[256] = {};
    const u16string given = Attribute(child, u"select_option");
    // An option named in the XML comes first; without one the parser works out the default. If
    // neither gives a name, select stays empty and selectedOption keeps its initial value.
    if (!given.empty()) CopyText(select, 256, given.c_str());
    else if (std::u16string chosen; parser && parser->EvaluateDefaultOption(child, &chosen))
      CopyText(select, 256, chosen.c_str());
    std::vector<IXMLDOMNode*> options = Children(child, u"DocOption");
    std::vector<int32_t> resourceIds;
    const size_t n = options.size();
    // At least one element is allocated, so the null test below means lack of memory and not a
    // feature without options.
    feature->optionKeywords = new (std::nothrow) char16_t*[n ? n : 1]();
    feature->optionTexts = new (std::nothrow) char16_t*[n ? n : 1]();
    feature->optionBitmapIds = new (std::nothrow) int32_t*[n ? n : 1]();
    feature->optionHidden = new (std::nothrow) int32_t*[n ? n : 1]();
    if (!feature->optionKeywords || !feature->optionTexts || !feature->optionBitmapIds || !feature->optionHidden) {
      ReleaseAll(options);
      break;
    }
    // Set once the four arrays exist, so that a record given up halfway does not claim options it
    // has no arrays for.
    feature->optionCount = int32_t(n);
    for (size_t o = 0; o < n; ++o) {
      AssignHeapString(&feature->optionKeywords[o], Attribute(options[o], u"name").c_str());
      feature->optionBitmapIds[o] = new (std::nothrow) int32_t(Number(options[o], u"bitmap_id"));
      resourceIds.push_back(Number(options[o], u"resource_id"));
      // The loop goes on after a match, so with the same keyword at options 1 and 3 the selection
      // ends at 3.
      if (select[0] && Same(feature->optionKeywords[o], select)) feature->selectedOption = int32_t(o);
    }
    ReleaseAll(options);
    feature->controlKind = KindOf(feature->name);
    // Must follow the option loop: it needs the keywords, optionCount and the resource ids, which
    // line up with the options by index.
    LoadOptionTexts(feature, context, resourceIds);
    ++read;
  }
  ReleaseAll(children);
  return read > 0;
}

// Each option's text comes from the first source that has one: the core helper's display text, the
// string resource, then the bare keyword. The option arrays and optionCount must already be set.
void CJXDocUITab::LoadOptionTexts(DocFeatureRecord* feature, PageContext* context,
                                  const std::vector<int32_t>& resourceIds) {
  IJXCoreUIHelper* helper = context ? context->treeView->coreHelper() : nullptr;
  OPTITEM* item = nullptr;
  const bool core = helper && GetCoreItemForFeature(helper, feature->name, &item);
  const u16string name = feature->name;
  for (int o = 0; o < feature->optionCount; ++o) {
    // The flag may be null if memory runs out. Offered reads a null flag as not hidden, and the
    // write further down checks for it.
    feature->optionHidden[o] = new (std::nothrow) int32_t(0);
    const char16_t* keyword = feature->optionKeywords[o];
    u16string text;
    char16_t* display = nullptr;
    if (core && keyword && GetFeatureOptionValue(helper, feature->name, keyword, &display) == kCoreOk && display &&
        display[0])
      text = display;
    delete[] display;
    if (text.empty() && size_t(o) < resourceIds.size() && resourceIds[size_t(o)])
      text = LoadLabel(resourceModule(), resourceIds[size_t(o)]);
    if (text.empty()) {
      if (keyword) text = keyword;
      // A bare keyword is no fit label for a driver feature, so the option is hidden. For the
      // page's own features it stays: a Scaling option "100" without a label would otherwise count
      // as not offered, and BuildShortcutControls would skip the whole row.
      if (!IsOwnFeature(name) && feature->optionHidden[o]) *feature->optionHidden[o] = 1;
    }
    StripMnemonicMarks(text.c_str(), &feature->optionTexts[o]);
  }
}

// ---- building the rows ----

void CJXDocUITab::PlaceAfterAnchor(HWND control) {
  // The Tab key follows the stacking order of a dialog's children, so putting a control right
  // behind the anchor makes it the next stop. The anchor itself is not moved on here; callers set
  // tabOrderAnchor when they are done with a control.
  SetWindowPos(control, GetDlgItem(dialog, tabOrderAnchor), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
}

// With apply set, the rows start from the preset's own choices and each is carried into the
// settings. Without it, stored choices are put back first, and the settings are checked for having
// moved away from the shortcut; if they have, no rows are built.
void CJXDocUITab::BuildShortcutControls(HMODULE module, PageContext* context, bool apply) {
  scalingShown = copiesShown = 0;
  IXMLDOMNode* preset = FindSelectedPreset(context);
  const bool read = preset && ReadPresetFeatures(preset, context);
  // The records hold copies of everything needed from the XML, so the node can go now whether or
  // not the reading worked.
  if (preset) preset->Release();
  if (!read) {
    // Nothing of the previous shortcut may stay: its controls would point at
    // features that no longer exist.
    char16_t name[256] = {};
    // Clearing wipes the name too. It is kept aside and put back, so the page still knows which
    // entry of the list is chosen.
    CopyText(name, 256, currentShortcut.name);
    ClearCurrentShortcut();
    CopyText(currentShortcut.name, 256, name);
    DestroyRunTimeControls();
    tabOrderAnchor = kShortcutList;
    for (int i = 0; i < kRows; ++i) {
      ShowWindow(GetDlgItem(dialog, kRowPictureFirst + i), SW_HIDE);
      ShowWindow(GetDlgItem(dialog, kRowPlaceFirst + i), SW_HIDE);
    }
    UpdateControlStates(context);
    return;
  }
  for (int i = 0; i < kRows; ++i) {
    ShowWindow(GetDlgItem(dialog, kRowPictureFirst + i), SW_SHOW);
    // The place holders are hidden but stay in use: a hidden window keeps its rectangle, and
    // PlaceOf measures it to position the row's controls.
    ShowWindow(GetDlgItem(dialog, kRowPlaceFirst + i), SW_HIDE);
  }
  ShowWindow(GetDlgItem(dialog, kScalingPicture), SW_SHOW);
  ShowWindow(GetDlgItem(dialog, kCopiesPicture), SW_SHOW);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  JXBlock w = Working(context);
  // The stored numbers are option indexes of the shortcut they were saved with. Under another name
  // index 2 would mean some other option, so they are used just when the names agree.
  if (!apply && Same(w.Text(f::kShortcutName, 256).c_str(), currentShortcut.name))
    for (int i = 0; i < currentShortcut.featureCount; ++i) {
      DocFeatureRecord* feature = currentShortcut.features[i];
      const int32_t stored = w.I32(f::kShortcutSelections + 4 * size_t(i));
      // A stored index outside the options would address no option.
      if (feature && stored >= 0 && stored < feature->optionCount) feature->selectedOption = stored;
    }
  DestroyRunTimeControls();
  // The anchor may still name a run-time control that has just been destroyed, so the tab order
  // starts again from the shortcut list.
  tabOrderAnchor = kShortcutList;
  IJXCoreUIHelper* helper = context->treeView->coreHelper();
  // PaperSize and Orientation are compared with the current settings. The loop ends as soon as
  // kCustomSettings is set, be it from before or by one of these two checks.
  if (!apply)
    for (int i = 0; i < currentShortcut.featureCount && !w.U32(f::kCustomSettings); ++i) {
      DocFeatureRecord* feature = currentShortcut.features[i];
      if (!feature) continue;
      const u16string name = feature->name;
      const char16_t* keyword = SelectedKeyword(feature);
      if (name == u"PaperSize" && keyword) {
        char16_t* display = nullptr;
        OPTITEM* form = nullptr;
        // The sheet item holds display texts, not keywords, so the keyword is first turned into
        // its display text. If either side cannot be had, nothing is concluded and the flag stays
        // as it is.
        if (GetFeatureOptionValue(helper, u"PaperSize", keyword, &display) == kCoreOk && display &&
            GetCoreItemByDMPubID(helper, DMPUB_FORMNAME, -1, &form) == kCoreOk && form &&
            !Same(display, OptionText(form, form->Sel)))
          w.SetU32(f::kCustomSettings, 1);
        delete[] display;
      } else if (name == u"Orientation" && keyword) {
        // In the devmode 1 is portrait and 2 is landscape. Any keyword other than PORTRAIT counts
        // as landscape, so "LANDSCAPE" with a stored 1 marks the settings as custom.
        const bool portrait = Same(keyword, u"PORTRAIT");
        const WORD orientation = w.U16(JXOffset::Orientation);
        if ((portrait && orientation == 2) || (!portrait && orientation == 1)) w.SetU32(f::kCustomSettings, 1);
      }
    }
  // This holds for apply too: a caller that leaves kCustomSettings set gets neither controls nor
  // applied choices.
  if (!w.U32(f::kCustomSettings))
    for (int i = 0; i < currentShortcut.featureCount; ++i) {
      // Row 6, the seventh, is marked because the tab order goes on from the landscape preview
      // after it, not from the row's own control.
      lastLeftRow = i == 6 ? 1 : 0;
      DocFeatureRecord* feature = currentShortcut.features[i];
      if (!feature) continue;
      bool any = false;
      for (int o = 0; o < feature->optionCount && !any; ++o) any = Offered(feature, o);
      // A row without an offered option gets no control, but it keeps its number, so the rows
      // after it do not move up.
      if (!any) {
        ShowWindow(GetDlgItem(dialog, kRowPictureFirst + i), SW_HIDE);
        continue;
      }
      BuildRowControl(context, i, font, apply, module);
      // A row is applied before the next is built. An InputBin list built after a PaperSize row is
      // thus filled from the paper sources as that row left them.
      if (apply) ApplyFeature(context, i);
    }
  lastLeftRow = 0;
  HideRowPictures(currentShortcut.featureCount);
}

// Creates the row's controls over its place holder, notes their ids in the feature and moves the
// tab anchor on. The ids are how the later steps find the controls again; 0 means that creation
// failed.
void CJXDocUITab::BuildRowControl(PageContext* context, int row, HFONT font, bool apply, HMODULE module) {
  DocFeatureRecord* feature = currentShortcut.features[row];
  const int placeId = kRowPlaceFirst + row;
  const RECT place = PlaceOf(dialog, placeId);
  const int width = place.right - place.left;
  feature->pictureHolderId = kRowPictureFirst + row;
  auto* instance = static_cast<HINSTANCE>(module);
  auto make = [&](const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int cx, int cy) {
    // The number is used up even if the window cannot be created, so the next control does not get
    // it again.
    const int id = nextDynamicId++;
    HWND control = CreateWindowExW(0, cls, text, style, x, y, cx, cy, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    // A new control would otherwise draw in the system font and not match the rest of the dialog.
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return control;
  };
  const u16string label = LoadLabel(resourceModule(), feature->labelStringId);
  HWND last = nullptr;
  switch (feature->controlKind) {
    case kKindCombo: {
      HWND title = make(u"Static", label.c_str(), WS_CHILD | WS_VISIBLE, place.left, place.top, width, 14);
      // The title takes 14 pixels and one is left free: with place.top at 50 the combo box starts
      // at 65. The height of 200 includes the drop-down list.
      HWND combo = make(u"Combobox", u"Combo Box", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                        place.left, place.top + 14 + 1, width, 200);
      feature->labelId = title ? GetDlgCtrlID(title) : 0;
      feature->controlId = combo ? GetDlgCtrlID(combo) : 0;
      if (title) {
        // The title goes in front of the combo box and becomes the anchor for it. Its access key
        // then moves the focus to the control that follows, which has to be the combo box.
        PlaceAfterAnchor(title);
        tabOrderAnchor = feature->labelId;
      }
      if (combo) {
        FillCombo(context, feature, combo);
        PlaceAfterAnchor(combo);
      }
      last = combo;
      break;
    }
    case kKindCheckBox: {
      HWND box = make(u"Button", label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, place.left,
                      place.top, width, place.bottom - place.top);
      feature->controlId = box ? GetDlgCtrlID(box) : 0;
      if (box) {
        const char16_t* keyword = SelectedKeyword(feature);
        // Anything but the keyword Enabled leaves the box unchecked, including no valid selection.
        SendMessageW(box, BM_SETCHECK, Same(keyword, u"Enabled") ? BST_CHECKED : BST_UNCHECKED, 0);
        PlaceAfterAnchor(box);
      }
      last = box;
      break;
    }
    case kKindPushButton: {
      HWND button =
          make(u"Button", label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, place.left, place.top + 5, width, 25);
      feature->controlId = button ? GetDlgCtrlID(button) : 0;
      if (button) {
        if (u16string(feature->name) == u"DigitalPhotography") EnableImageEnhancement(context, button);
        PlaceAfterAnchor(button);
      }
      last = button;
      break;
    }
    // Number rows reuse controls that already exist. PlaceNumberRow hides the place holder and
    // sets the anchor itself, so the common ending below is skipped.
    case kKindNumber: PlaceNumberRow(context, row, apply); return;
    default: return;
  }
  ShowWindow(GetDlgItem(dialog, placeId), SW_HIDE);
  if (last) tabOrderAnchor = lastLeftRow ? kLandscapePreview : GetDlgCtrlID(last);
}

// The button is off for the quality groups PQGroup_3 and PQGroup_4 and on for other ones. If the
// group cannot be read, the button keeps the state it has.
void CJXDocUITab::EnableImageEnhancement(PageContext* context, HWND button) {
  char16_t* option = nullptr;
  IJXCoreUIHelper* helper = context->treeView->coreHelper();
  if (GetCoreFeatureOption(helper, u"PrintQualityGroup", &option) == kCoreOk && option)
    EnableWindow(button, !Same(option, u"PQGroup_3") && !Same(option, u"PQGroup_4"));
  delete[] option;
}

// Moves the page's one set of scaling or copies controls into the row instead of creating new
// ones. KindOf lets just Scaling and Copies through to here, so whatever is not Scaling is Copies.
void CJXDocUITab::PlaceNumberRow(PageContext* context, int row, bool apply) {
  DocFeatureRecord* feature = currentShortcut.features[row];
  const bool scaling = u16string(feature->name) == u"Scaling";
  const int pictureId = scaling ? kScalingPicture : kCopiesPicture;
  HWND picture = GetDlgItem(dialog, pictureId);
  HWND label = scaling ? scalingLabel : copiesLabel;
  HWND edit = scaling ? scalingEdit : copiesEdit;
  HWND spin = scaling ? scalingSpin : copiesSpin;
  const RECT rowPicture = PlaceOf(dialog, kRowPictureFirst + row);
  const RECT place = PlaceOf(dialog, kRowPlaceFirst + row);
  if (picture)
    SetWindowPos(picture, nullptr, rowPicture.left, rowPicture.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  ShowWindow(GetDlgItem(dialog, kRowPictureFirst + row), SW_HIDE);
  // The shared picture now stands in for the row's own, so redraws after a change have to go to
  // it.
  feature->pictureHolderId = pictureId;
  feature->labelId = scaling ? kScalingLabel : kCopiesLabel;
  feature->controlId = scaling ? kScalingEdit : kCopiesEdit;
  if (label) {
    SetResourceText(scaling ? 4264 : 4271, label, scaling ? u"P&ercent Of Normal Size" : u"&Copies");
    SetWindowPos(label, GetDlgItem(dialog, tabOrderAnchor), place.left, place.top, place.right - place.left, 14, 0);
  }
  // Measured after the label has moved, because the edit field hangs from the label's lower edge.
  // The edit field is measured again after its own move, since the spin button hangs from its
  // right edge.
  RECT labelRect = PlaceOf(dialog, feature->labelId);
  RECT editRect = PlaceOf(dialog, feature->controlId);
  if (edit) {
    SetWindowPos(edit, label, labelRect.left, labelRect.bottom + 1, 0, 0, SWP_NOSIZE);
    // Three digits are enough for 400 percent and four for 9999 copies, the upper ends of the
    // ranges set below.
    SendMessageW(edit, EM_LIMITTEXT, scaling ? 3 : 4, 0);
    editRect = PlaceOf(dialog, feature->controlId);
  }
  if (spin) {
    SetWindowPos(spin, edit, editRect.right - 2, editRect.top, 0, 0, SWP_NOSIZE);
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(spin, UDM_SETRANGE32, scaling ? 25 : 1, scaling ? 400 : 9999);
  }
  ShowWindow(GetDlgItem(dialog, kRowPlaceFirst + row), SW_HIDE);
  tabOrderAnchor = lastLeftRow ? kLandscapePreview : (scaling ? kScalingSpin : kCopiesSpin);
  (scaling ? scalingShown : copiesShown) = 1;
  // When a shortcut is applied the number comes from the XML. Otherwise it is the last one saved:
  // offsets 40 and 44 are the eleventh and twelfth four-byte slots, which StoreSelections fills
  // beside the row selections.
  const int32_t value = apply ? FirstOptionNumber(feature)
                              : Working(context).I32(f::kShortcutSelections + (scaling ? 40 : 44));
  if (edit) SetWindowTextW(edit, platform::FromUtf8(std::to_string(value)).c_str());
}

// Rebuilds the list from the options that can be used now. Entries that are left out shift the
// rest, so entry numbers and option indexes need not agree, and the two are matched by text. The
// feature's selectedOption is not changed.
void CJXDocUITab::FillCombo(PageContext* context, DocFeatureRecord* feature, HWND combo) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const u16string name = feature->name;
  CJXTreeView* tree = context->treeView;
  // Marks the options to leave out. Those not offered are marked first, and InputBin and Duplex
  // add more below.
  std::vector<bool> left(size_t(feature->optionCount), false);
  for (int o = 0; o < feature->optionCount; ++o) left[size_t(o)] = !Offered(feature, o);
  int shown = feature->selectedOption;
  if (name == u"InputBin") {
    OPTITEM* source = nullptr;
    if (GetCoreItemByDMPubID(tree->coreHelper(), DMPUB_DEFSOURCE, -1, &source) == kCoreOk && source &&
        source->pOptType)
      for (int o = 0; o < feature->optionCount; ++o) {
        if (left[size_t(o)]) continue;
        for (int k = 0; k < source->pOptType->Count; ++k) {
          const OPTPARAM& p = source->pOptType->pOptParam[k];
          if (!OptionText(source, k) || (p.Flags & OPTPF_HIDE)) continue;
          // A paper source marked with the warning icon takes the option of the same text out of
          // the list. Hidden source entries are passed over and have no say.
          if ((p.Flags & OPTPF_OVERLAY_WARNING_ICON) && Same(OptionText(source, k), feature->optionTexts[o]))
            left[size_t(o)] = true;
        }
      }
    if (shown < 0 || shown >= feature->optionCount || left[size_t(shown)]) shown = -1;
  } else if (name == u"Duplex") {
    // "Automatically" needs the duplex unit and "Manually" needs manual duplex support. The two
    // edge bindings go when neither is there.
    const bool unit = tree->IsDuplexUnitAvailable(0, nullptr) != 0;
    const bool manual = tree->IsManualDuplexSupported() != 0;
    for (int o = 0; o < feature->optionCount; ++o) {
      const char16_t* k = feature->optionKeywords[o];
      if ((Same(k, u"Automatically") && !unit) || (Same(k, u"Manually") && !manual) ||
          ((Same(k, u"LeftEdgeBinding") || Same(k, u"RightEdgeBinding")) && !unit && !manual))
        left[size_t(o)] = true;
    }
    // A chosen way that is not available gives way to the nearest one that is. "Automatically"
    // without a unit shows "Manually" if that is supported, otherwise "None".
    if (shown >= 0 && shown < feature->optionCount && left[size_t(shown)]) {
      const char16_t* k = feature->optionKeywords[shown];
      const char16_t* replacement = u"None";
      if (Same(k, u"Automatically") && manual) replacement = u"Manually";
      else if (Same(k, u"Manually") && unit) replacement = u"Automatically";
      shown = FirstOptionNamed(feature, replacement);
    }
  } else if (shown >= 0 && shown < feature->optionCount && left[size_t(shown)]) {
    shown = -1;
  }
  for (int o = 0; o < feature->optionCount; ++o)
    if (!left[size_t(o)]) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(feature->optionTexts[o]));
  // Found by text because of the shifted entries: if option 1 is left out, option 3 sits at entry
  // 2.
  LRESULT entry = CB_ERR;
  if (shown >= 0 && shown < feature->optionCount && feature->optionTexts[shown])
    entry = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(feature->optionTexts[shown]));
  // When the chosen option is not in the list, the first entry is shown.
  SendMessageW(combo, CB_SETCURSEL, WPARAM(entry == CB_ERR ? 0 : entry), 0);
}

// ---- carrying a row into the settings ----

bool CJXDocUITab::ReadRowText(PageContext*, DocFeatureRecord* feature, char16_t* text, int chars, int* position) {
  text[0] = 0;
  *position = feature->selectedOption;
  // While interactive is set the list on screen decides, and the position is the entry's place in
  // it. Otherwise the record decides, and the position is the option's index.
  if (interactive) {
    HWND combo = GetDlgItem(dialog, feature->controlId);
    const LRESULT index = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    // Fails rather than cuts: a text of 256 characters would leave no room for the terminator in
    // the caller's buffer of 256.
    if (index == CB_ERR || SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0) >= chars) return false;
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    *position = int(index);
    return true;
  }
  CopyText(text, size_t(chars), SelectedText(feature));
  return text[0] != 0;
}

// Carries one row's choice into the settings. While interactive is set the choice is read from the
// controls, otherwise from the record. A row number out of range or an empty slot does nothing.
void CJXDocUITab::ApplyFeature(PageContext* context, int row) {
  if (row < 0 || row >= currentShortcut.featureCount || !currentShortcut.features) return;
  DocFeatureRecord* feature = currentShortcut.features[row];
  if (!feature) return;
  switch (feature->controlKind) {
    case kKindCombo: {
      char16_t text[256] = {};
      int position = 0;
      if (!ReadRowText(context, feature, text, 256, &position)) break;
      const u16string name = feature->name;
      const int match = FirstOptionWithText(feature, text);
      const bool paper = name == u"PaperSize";
      const bool layout = name == u"PagesPerSheet" || name == u"PosterPrinting";
      // The record follows the text before the feature is applied, as several branches read
      // SelectedKeyword. PaperSize is left out because its record moves once the form has been
      // accepted. The two layout rows move here just while interactive is set; otherwise they are
      // applied by the index they already have.
      if (match >= 0 && !paper && (!layout || interactive)) feature->selectedOption = match;
      ApplyComboFeature(context, feature, text, position);
      break;
    }
    case kKindCheckBox: ApplyCheckFeature(context, feature); break;
    // ApplyNumberRow redraws its picture itself, hence the return. Passing false for leaving keeps
    // it from rewriting a scaling value that is out of range.
    case kKindNumber: ApplyNumberRow(context, row, false); return;
    default: break;
  }
  if (interactive) InvalidateRect(GetDlgItem(dialog, feature->pictureHolderId), nullptr, TRUE);
}

// Writes the choice to the sheet item or option, to the private settings, or to both, depending on
// the feature. For Orientation, Duplex and the grayscale row the record's selectedOption must
// already be up to date.
void CJXDocUITab::ApplyComboFeature(PageContext* context, DocFeatureRecord* feature, const char16_t* text,
                                    int position) {
  CJXTreeView* tree = context->treeView;
  IJXCoreUIHelper* helper = tree->coreHelper();
  JXBlock w = Working(context);
  const u16string name = feature->name;
  const DEVMODEW* publicDevmode = pageParam() ? pageParam()->pPublicDM : nullptr;
  // While kDifferentPaper is set, the first page and the other pages have a source and media of
  // their own. The branches below then write just the current value and leave those two alone.
  const bool overrideCopies = w.U32(f::kDifferentPaper) != 0;
  // Gives -2 when the item cannot be had and -1 when no option shows the text; any negative value
  // means there is nothing to select.
  auto itemIndex = [&](uint32_t id, OPTITEM** out) {
    OPTITEM* item = nullptr;
    if (GetCoreItemByDMPubID(helper, id, -1, &item) != kCoreOk || !item) return -2;
    *out = item;
    return ItemOptionByText(item, text);
  };
  if (name == u"InputBin") {
    OPTITEM* source = nullptr;
    int index = -1;
    if (GetCoreItemByDMPubID(helper, DMPUB_DEFSOURCE, -1, &source) == kCoreOk && source && source->pOptType) {
      // The first source may be shown under the text in firstSourceText. If that is not empty, it
      // is compared in place of the item's own text for entry 0.
      for (int k = 0; k < source->pOptType->Count && index < 0; ++k) {
        const char16_t* shown = k == 0 && context->ui->firstSourceText[0] ? context->ui->firstSourceText
                                                                          : OptionText(source, k);
        if (Same(shown, text)) index = k;
      }
      // If no source has the text, the first one that is neither hidden nor marked with the
      // warning icon is taken. If there is none either, index stays -1 and is passed on like that.
      for (int k = 0; k < source->pOptType->Count && index < 0; ++k) {
        const OPTPARAM& p = source->pOptType->pOptParam[k];
        if (OptionText(source, k) && !(p.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON))) index = k;
      }
    }
    if (!source) return;
    const int32_t tray = GetTrayValueForSource(context, index);
    w.SetI32(f::kCurrentSource, tray);
    if (!overrideCopies) {
      w.SetI32(f::kFirstPageSource, tray);
      w.SetI32(f::kOtherPagesSource, tray);
    }
    if (index >= 0) SelectCoreItemByDMPubID(helper, DMPUB_DEFSOURCE, -1, index);
  } else if (name == u"MediaType") {
    OPTITEM* media = nullptr;
    const int index = itemIndex(DMPUB_MEDIATYPE, &media);
    if (index < 0) return;
    const PrinterQueueInfo* queue = context->queueInfo;
    // The printer's media numbers line up with the sheet options by index. Where there is no
    // number for the index, the private settings stay as they are, but the sheet item is still
    // selected below.
    if (queue && queue->mediaTypeNumbers && DWORD(index) < queue->mediaTypeCount) {
      const DWORD id = queue->mediaTypeNumbers[index];
      w.SetU32(f::kCurrentMediaType, id);
      if (!overrideCopies) {
        w.SetU32(f::kFirstPageMediaType, id);
        w.SetU32(f::kOtherPagesMediaType, id);
      }
    }
    SelectCoreItemByDMPubID(helper, DMPUB_MEDIATYPE, -1, index);
  } else if (name == u"PaperSize") {
    // Settings marked as custom keep their paper, whatever the shortcut's row shows.
    if (w.U32(f::kCustomSettings)) return;
    OPTITEM* form = nullptr;
    if (GetCoreItemByDMPubID(helper, DMPUB_FORMNAME, -1, &form) == kCoreOk && form &&
        SelectOptItemParamByName(helper, form, text, 0) == kCoreOk) {
      const int match = FirstOptionWithText(feature, text);
      // The record follows only after the form has been selected, so a refused paper leaves the
      // earlier choice in place.
      if (match >= 0) feature->selectedOption = match;
      if (!(IsQuessaPrinter(helper->GetPrinterHandle()) && tree->IsTargetSizeLocked()))
        context->ui->UpdateScalingForPaperSize();
      if (!w.U32(f::kPrintDocumentOn) && publicDevmode) w.SetI32(f::kTargetPaper, publicDevmode->dmPaperSize);
    }
    // The flags on the paper sources can depend on the paper, so the InputBin list is filled again
    // and its choice applied again. This call back into ApplyFeature ends there, because the
    // InputBin branch does not touch PaperSize. A row not yet built has controlId 0 and is passed
    // over.
    for (int i = 0; i < currentShortcut.featureCount; ++i) {
      DocFeatureRecord* bin = currentShortcut.features[i];
      if (!bin || u16string(bin->name) != u"InputBin" || !bin->controlId) continue;
      if (HWND combo = GetDlgItem(dialog, bin->controlId)) FillCombo(context, bin, combo);
      ApplyFeature(context, i);
    }
  } else if (name == u"PrintQuality" || name == u"PrintQualityGroup") {
    // A row may name the group feature itself, as the simplified page's
    // rows do: either way the row chooses the print-quality group.
    OPTITEM* group = nullptr;
    if (GetCoreFeatureItem(helper, u"PrintQualityGroup", &group) != kCoreOk || !group ||
        SelectOptItemParamByName(helper, group, text, 0) != kCoreOk)
      return;
    CJXXmlParser* parser = context->ui->GetXmlParser();
    if (parser && parser->XMLParserBase::loaded()) {
      HANDLE printer = helper->GetPrinterHandle();
      // At contract level 2 the XML macros carry out what follows from the new group. At other
      // levels the tree sets the resolution from the group's keyword, read back after the
      // selection.
      if (tree->GetPrintContractLevel(printer) == 2) {
        parser->RunFeatureMacros(u"PrintQualityGroup", helper);
        if (u16string(text) == u"Maximum dpi") parser->RunMacro(u"macro_pop_up_4800_1200_warning", printer);
      } else {
        char16_t* keyword = nullptr;
        if (GetCoreFeatureOption(helper, u"PrintQualityGroup", &keyword) == kCoreOk && keyword)
          tree->ApplyResolutionForQuality(keyword);
        delete[] keyword;
      }
      // This is the index in the sheet item's list, not in the row's options, which may hold fewer
      // entries or another order.
      w.SetI32(f::kPrintQualityIndex, ItemOptionByText(group, text));
    }
    // Whether the DigitalPhotography button is enabled depends on the quality group, so it is
    // worked out again after the change.
    if (interactive)
      for (int i = 0; i < currentShortcut.featureCount; ++i) {
        const DocFeatureRecord* other = currentShortcut.features[i];
        if (other && u16string(other->name) == u"DigitalPhotography" && other->controlId)
          EnableImageEnhancement(context, GetDlgItem(dialog, other->controlId));
      }
  } else if (name == u"Orientation") {
    // Anything but Portrait counts as landscape, a missing keyword included. The devmode value is
    // 1 or 2, and the sheet option is one less, 0 or 1.
    const WORD orientation = Same(SelectedKeyword(feature), u"Portrait") ? 1 : 2;
    w.SetU16(JXOffset::Orientation, orientation);
    const int index = orientation == 2 ? 1 : 0;
    // This helper keeps an item of its own for the orientation. It is set directly and flagged as
    // changed; with another kind of helper this step falls away.
    if (auto* oem = dynamic_cast<JXOemCUICoreHelper*>(helper)) {
      OPTITEM* item = nullptr;
      if (oem->FindOemItemByDMPubID(103, &item) == kCoreOk && item) {
        item->Flags |= OPTIF_CHANGED;
        item->Sel = index;
      }
    }
    SelectCoreItemByDMPubID(helper, DMPUB_ORIENTATION, -1, index);
    if (interactive)
      for (int i = 0; i < currentShortcut.featureCount; ++i)
        if (currentShortcut.features[i] && u16string(currentShortcut.features[i]->name) == u"PaperSize")
          InvalidateRect(GetDlgItem(dialog, currentShortcut.features[i]->pictureHolderId), nullptr, TRUE);
  } else if (name == u"JXPrintInGrayScale") {
    // Sepia and gray exclude each other, so each branch clears the other one's setting and option.
    // Sepia leaves gray at false, which keeps the color item at 1: "JXPrintInSepia" gives kSepia
    // 1, kGrayscale 0, ColorMode 1 and JXColorAsGray 0.
    const char16_t* keyword = SelectedKeyword(feature);
    bool gray = false;
    if (Same(keyword, u"JXPrintInSepia")) {
      w.SetU32(f::kSepia, 1);
      w.SetU32(f::kGrayscale, 0);
      helper->SetOptionByIndex(u"JXPrintInSepia", 1, -1, 1);
      helper->SetOptionByIndex(u"JXPrintInGrayScale", 0, -1, 1);
    } else {
      gray = !Same(keyword, u"FALSE");
      w.SetU32(f::kSepia, 0);
      w.SetU32(f::kGrayscale, gray ? 1 : 0);
      if (keyword) SelectCoreFeatureOption(helper, u"JXPrintInGrayScale", keyword, 1);
      helper->SetOptionByIndex(u"JXPrintInSepia", 0, -1, 1);
    }
    SelectCoreItemByDMPubID(helper, DMPUB_COLOR, -1, gray ? 0 : 1);
    helper->SetOptionByIndex(u"ColorMode", gray ? 0 : 1, -1, 1);
    helper->SetOptionByIndex(u"JXColorAsGray", gray ? 1 : 0, -1, 1);
  } else if (name == u"Duplex") {
    const char16_t* keyword = SelectedKeyword(feature);
    if (!Same(keyword, u"None") && (Same(keyword, u"VERTICAL") || Same(keyword, u"HORIZONTAL"))) {
      // The row shows an edge: the job is bound on it, as the Finishing
      // page's two-sided box binds it.
      const WORD duplex = Same(keyword, u"HORIZONTAL") ? 3 : 2;
      // The devmode counts 1 as one-sided, 2 as vertical and 3 as horizontal binding. The field is
      // written first because SyncDuplexWithDevmode is given no value and works from the settings,
      // while SetDuplex is told the value.
      w.SetU16(JXOffset::Duplex, duplex);
      if (tree->IsManualDuplexSupported()) tree->SyncDuplexWithDevmode();
      else tree->SetDuplex(int16_t(duplex));
    }
    if (Same(keyword, u"None")) {
      w.SetU16(JXOffset::Duplex, 1);
      tree->SetDuplex(1);
      // A booklet needs both sides of the sheet, so choosing None ends it and goes back to one
      // page per sheet.
      if (w.U32(f::kBooklet)) {
        w.SetU32(f::kBooklet, 0);
        w.SetU32(f::kPagesPerSheet, 1);
        if (!tree->IsLargePaperSelected(context->queueInfo)) {
          w.SetU32(f::kPrintDocumentOn, 0);
          w.SetU32(f::kPrintDocumentCompanion, 0);
        }
      }
    }
    // The duplex value is read back from the settings, since a keyword that matches neither block
    // above leaves it unchanged. With PCL3 two-sided jobs get page order 1 and others 0.
    if (w.U32(JXOffset::PdlType) == PDL_PCL3) {
      const WORD duplex = w.U16(JXOffset::Duplex);
      tree->SetPageOrder(duplex == 2 || duplex == 3 ? 1 : 0);
    }
  } else if (name == u"PagesPerSheet") {
    // The list position maps to the code one higher: position 0 is code 1 and position 3 is code
    // 4. Positions outside 0 to 5 count as code 1.
    const DWORD code = position >= 0 && position <= 5 ? DWORD(position + 1) : 1;
    // The booklet setting can stay just with code 2, and any code but 1 drops document fitting and
    // goes back to 100 percent. All this comes before the duplex step, which reads the booklet
    // setting.
    if (code != 2) w.SetU32(f::kBooklet, 0);
    if (code != 1) {
      w.SetU32(f::kPrintDocumentOn, 0);
      w.SetU32(f::kPrintDocumentCompanion, 0);
      w.SetU32(f::kScaling, 100);
    }
    w.SetU32(f::kPagesPerSheet, code);
    // The binding edge depends on the layout and the orientation, so a two-sided job gets its
    // duplex mode worked out again with the new code. A one-sided job stays as it is.
    if (w.U16(JXOffset::Duplex) != 1) {
      const int duplex = GetDuplexMode(int(code), w.U16(JXOffset::Orientation), int(w.U32(2988)), w.U32(f::kBooklet) != 0);
      w.SetU16(JXOffset::Duplex, WORD(duplex));
      if (tree->IsManualDuplexSupported()) tree->SyncDuplexWithDevmode();
      else tree->SetDuplex(int16_t(duplex));
    }
    tree->UpdatePagesPerSheetForJobIntent(context->queueInfo);
  } else if (name == u"PosterPrinting") {
    // Position 0 turns the poster off. Any other position turns it on and first resets what would
    // get in its way: page borders, document fitting, scaling, two-sided printing and the margin
    // options. All 25 tiles start selected.
    if (position != 0) {
      for (int i = 0; i < 25; ++i) w.SetU32(f::kPosterTiles + 4 * size_t(i), 1);
      w.SetU32(f::kPageBorders, 0);
      w.SetU32(f::kPrintDocumentOn, 0);
      w.SetU32(f::kPrintDocumentCompanion, 0);
      w.SetU32(f::kScaling, 100);
      if (w.U16(JXOffset::Duplex) != 1) {
        w.SetU32(f::kBooklet, 0);
        w.SetU16(JXOffset::Duplex, 1);
        tree->SetDuplex(1);
        tree->SyncDuplexWithDevmode();
      }
      tree->ResolvePosterWatermarkConflict();
      w.SetU32(f::kPagesPerSheet, 1);
      for (const char16_t* margins : {u"JXEmulateRavelinMargins", u"JXSymmetricMargins", u"JXMinimizeMargins"})
        helper->SetOptionByIndex(margins, 0, -1, 1);
      context->ui->minimizeMarginsChanged = 0;
      context->ui->minimizeMarginsSelection = 0;
      helper->SetOptionByIndex(u"JXPosterPrinting", 1, -1, 1);
      if (const char16_t* keyword = SelectedKeyword(feature))
        SelectCoreFeatureOption(helper, u"JXPosterPrintingOption", keyword, 1);
      tree->UpdatePagesPerSheetForJobIntent(context->queueInfo);
    } else {
      helper->SetOptionByIndex(u"JXPosterPrinting", 0, -1, 1);
    }
    // The grid size follows what the tree reports after the change, whether the poster went on or
    // off. Codes 1, 2 and 3 give 3, 4 and 5, and any other code gives 2; if nothing is reported
    // the old size stays.
    int32_t code = 0;
    if (tree->GetPosterPrintingSelection(&code))
      context->ui->preSets().posterGridSize = code == 1 ? 3 : code == 2 ? 4 : code == 3 ? 5 : 2;
  }
}

void CJXDocUITab::ApplyCheckFeature(PageContext* context, DocFeatureRecord* feature) {
  IJXCoreUIHelper* helper = context->treeView->coreHelper();
  HWND box = GetDlgItem(dialog, feature->controlId);
  const bool checkedBox = box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (interactive) {
    const int match = FirstOptionWithText(feature, checkedBox ? u"Enabled" : u"Disabled");
    if (match >= 0) feature->selectedOption = match;
  }
  const bool enabled = Same(SelectedKeyword(feature), u"Enabled");
  const u16string name = feature->name;
  if (name == u"BorderlessAutoFit") {
    // The engine keeps the same flag the simplified page's row sets.
    context->treeView->paperQuality.autoFit = enabled ? 1 : 0;
    helper->SetOptionByIndex(u"JXBorderLessAutoFit", enabled ? 1 : 0, -1, 1);
  } else if (name == u"Collate") {
    OPTITEM* item = nullptr;
    if (GetCoreItemByDMPubID(helper, DMPUB_COPIES_COLLATE, -1, &item) != kCoreOk || !item) return;
    const bool on = interactive ? checkedBox : enabled;
    // Collate has no item of its own: it is the check mark on the copies item. Just the flag is
    // changed and Sel is handed on as it is, so the number of copies is kept.
    if (on) item->Flags |= OPTIF_ECB_CHECKED;
    else item->Flags &= ~DWORD(OPTIF_ECB_CHECKED);
    item->Flags |= OPTIF_CHANGED;
    helper->ApplyOptItemSelection(item, item->Sel, 0);
  }
}

// Takes the number from the edit field while interactive is set, otherwise from the preset.
// Scaling is brought to the nearest end of 25 to 400, while a copies number outside 1 to 9999
// becomes 1. With leaving set, the field also shows the corrected scaling.
void CJXDocUITab::ApplyNumberRow(PageContext* context, int row, bool leaving) {
  if (row < 0 || row >= currentShortcut.featureCount) return;
  DocFeatureRecord* feature = currentShortcut.features[row];
  const bool scaling = u16string(feature->name) == u"Scaling";
  HWND edit = scaling ? scalingEdit : copiesEdit;
  JXBlock w = Working(context);
  int32_t value = 0;
  if (interactive && edit) {
    char16_t text[16] = {};
    GetWindowTextW(edit, text, 16);
    auto replace = [&](const char16_t* with) {
      SetWindowTextW(edit, with);
      const WPARAM end = WPARAM(std::char_traits<char16_t>::length(with));
      SendMessageW(edit, EM_SETSEL, end, LPARAM(end));  // the caret after the text
    };
    // One character that is not a digit discards the whole entry: "12a" becomes 100 for scaling
    // and 1 for copies.
    if (text[0] && !CJXUtility::IsAllDigits(text)) {
      replace(scaling ? u"100" : u"1");
      CopyText(text, 16, scaling ? u"100" : u"1");
    }
    value = text[0] ? int32_t(std::strtol(platform::ToUtf8(text).c_str(), nullptr, 10)) : 0;
    if (scaling) {
      const int32_t clamped = value > 400 ? 400 : value < 25 ? 25 : value;
      // While the user is still typing, the field is left alone. The "5" of an intended "50" sets
      // the scaling to 25 for the moment but stays on screen; changing it then would make "50"
      // impossible to type.
      if (leaving && clamped != value) replace(platform::FromUtf8(std::to_string(clamped)).c_str());
      value = clamped;
    } else if (value < 1 || value > 9999) {
      // Unlike scaling, copies are corrected in the field at once, so an emptied field or a 0
      // turns into 1 straight away.
      value = 1;
      replace(u"1");
    }
  } else {
    value = FirstOptionNumber(feature);
    if (scaling) value = value > 400 ? 400 : value < 25 ? 25 : value;
    else if (value < 1 || value > 9999) value = 1;
  }
  if (scaling) {
    w.SetI32(f::kScaling, value);
    if (context->ui->effectsPage()) context->ui->effectsPage()->ResetScalingMode(context);
    const DEVMODEW* publicDevmode = pageParam() ? pageParam()->pPublicDM : nullptr;
    if (!w.U32(f::kPrintDocumentOn) && publicDevmode) w.SetI32(f::kTargetPaper, publicDevmode->dmPaperSize);
  } else {
    IJXCoreUIHelper* helper = context->treeView->coreHelper();
    OPTITEM* item = nullptr;
    if (GetCoreItemByDMPubID(helper, DMPUB_COPIES_COLLATE, -1, &item) == kCoreOk && item) {
      // For this item Sel is the number of copies itself, not an option index. The old number is
      // kept before it is overwritten because the helper is given it along with the changed item.
      const LONG previous = item->Sel;
      item->Sel = value;
      item->Flags |= OPTIF_CHANGED;
      helper->ApplyOptItemSelection(item, previous, 0);
    }
  }
  if (interactive) InvalidateRect(GetDlgItem(dialog, feature->pictureHolderId), nullptr, TRUE);
}

// ---- the page's state in the settings ----

void CJXDocUITab::StoreSelections(PageContext* context) {
  JXBlock w = Working(context);
  // The name goes in together with the selections: BuildShortcutControls trusts the stored indexes
  // just when this name matches the chosen shortcut.
  w.SetText(f::kShortcutName, 256, currentShortcut.name);
  // All slots are written, with 0 where the shortcut has no feature, so no index of a longer
  // shortcut saved earlier is left behind.
  for (int i = 0; i < kRows; ++i) {
    const DocFeatureRecord* feature =
        i < currentShortcut.featureCount && currentShortcut.features ? currentShortcut.features[i] : nullptr;
    w.SetI32(f::kShortcutSelections + 4 * size_t(i), feature ? feature->selectedOption : 0);
  }
  for (int i = 0; i < currentShortcut.featureCount; ++i) {
    const DocFeatureRecord* feature = currentShortcut.features[i];
    if (!feature || feature->controlKind != kKindNumber) continue;
    const bool scaling = u16string(feature->name) == u"Scaling";
    // A number row has its value stored besides its option index, because the index cannot express
    // what the user typed. PlaceNumberRow reads it back from the same two slots.
    int32_t value = FirstOptionNumber(feature);
    if (interactive) {
      BOOL read = FALSE;
      value = int32_t(GetDlgItemInt(dialog, scaling ? kScalingEdit : kCopiesEdit, &read, TRUE));
    }
    w.SetI32(f::kShortcutSelections + (scaling ? 40 : 44), value);
  }
  context->treeView->coreHelper()->SetOptionByIndex(u"JXBorderLessPhoto",
                                                    context->treeView->IsBorderlessPaperSelected() ? 1 : 0, -1, 1);
}

// Loads the first preset into currentShortcut as scratch space, compares it with the stored
// settings and notes the result there. No controls are touched. It turns interactive off, so later
// steps read the records and not the screen.
void CJXDocUITab::MatchCurrentShortcut(PageContext* context) {
  interactive = 0;
  if (!context || !context->ui || !context->treeView) return;
  CJXXmlParser* parser = context->ui->GetXmlParser();
  IXMLDOMNodeList* presets = parser && parser->XMLParserBase::loaded() ? parser->section(kXmlPresets) : nullptr;
  if (!presets) return;
  // The walking position is shared with every other walk of the list: from
  // its start, the first preset is the first.
  presets->reset();
  IXMLDOMNode* first = nullptr;
  if (presets->nextNode(&first) != S_OK || !first) return;
  ClearCurrentShortcut();
  CopyText(currentShortcut.name, 256, Attribute(first, u"name").c_str());
  const bool read = ReadPresetFeatures(first, context);
  first->Release();
  OEMUIPSPARAM* param = pageParam();
  // This looks at the settings handed over with the page parameters, not at the tree view's
  // working settings that the other methods use.
  JXBlock stored = param && param->pOEMDM ? static_cast<JXPrivateDevMode*>(param->pOEMDM)->View() : JXBlock();
  IJXCoreUIHelper* helper = context->treeView->coreHelper();
  bool differs = false;
  // The first difference settles it and ends the loop. Paper size, print quality, media type,
  // orientation and duplex are compared; other features do not make the settings custom.
  for (int i = 0; read && i < currentShortcut.featureCount && !differs; ++i) {
    const DocFeatureRecord* feature = currentShortcut.features[i];
    if (!feature) continue;
    const u16string name = feature->name;
    const char16_t* keyword = SelectedKeyword(feature);
    const WORD duplex = stored.U16(JXOffset::Duplex);
    // Two-sided through the unit: duplex on and not the manual way.
    const bool unit = duplex != 1 && stored.U32(f::kManualDuplex) == 0;
    if (name == u"PaperSize" || name == u"PrintQuality" || name == u"MediaType" || name == u"Orientation") {
      char16_t* option = nullptr;
      // If the current option or the preset's keyword is not known, the feature counts as
      // matching.
      if (GetCoreFeatureOption(helper, feature->name, &option) == kCoreOk && option && keyword)
        differs = !Same(option, keyword);
      delete[] option;
    } else if (name == u"Duplex" && keyword) {
      // NONE asks for a one-sided job and Automatically for the unit; any other keyword is content
      // with two-sided printing of either kind. With duplex 2 and kManualDuplex 1, for example,
      // unit is false: Automatically differs but Manually matches.
      if (Same(keyword, u"NONE")) differs = unit || duplex != 1;
      else if (Same(keyword, u"Automatically")) differs = !unit;
      else differs = duplex == 1;
    }
  }
  if (differs) {
    // With the flag set, the name stored below is the label for custom settings, not that of a
    // shortcut. If the string cannot be loaded, the English text is used.
    stored.SetU32(f::kCustomSettings, 1);
    char16_t text[256] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), kCustomStringId, text, 256) <= 0 || !text[0])
      CopyText(text, 256, u"Custom Print Settings");
    stored.SetText(f::kShortcutName, 256, text);
  } else if (read) {
    stored.SetText(f::kShortcutName, 256, currentShortcut.name);
    for (int i = 0; i < kRows; ++i) {
      const DocFeatureRecord* feature = i < currentShortcut.featureCount ? currentShortcut.features[i] : nullptr;
      stored.SetI32(f::kShortcutSelections + 4 * size_t(i), feature ? feature->selectedOption : 0);
    }
    // The two number slots start at 100 percent and 1 copy.
    stored.SetI32(f::kShortcutSelections + 40, 100);
    stored.SetI32(f::kShortcutSelections + 44, 1);
  }
  // The records served just for the comparison. BuildShortcutControls reads the chosen shortcut
  // anew.
  ClearCurrentShortcut();
}

void CJXDocUITab::RefreshAfterShortcutChange(PageContext* context) {
  CPreSets& engine = context->ui->preSets();
  QuickSetTarget target;
  target.settings = &context->treeView->workingSettings();
  engine.ApplySelectedQuickSet(nullptr, nullptr, nullptr, &target);
  CJXXmlParser* parser = context->ui->GetXmlParser();
  IJXCoreUIHelper* helper = context->treeView->coreHelper();
  if (parser) parser->RunMediaTypeMacros(helper);
  // Applied a second time so that the quick set works on the settings as the media type macros
  // left them.
  engine.ApplySelectedQuickSet(nullptr, nullptr, nullptr, &target);
  if (auto* paper = static_cast<CJXPaperMediaTab*>(context->ui->paperQualityTab()))
    paper->UpdatePageExceptionsCheck(context);
  CJXFinishingTab& finishing = context->ui->finishingTab();
  finishing.UpdateControls(context);
  // Comes after UpdateControls, so that enabling the poster controls is the last word on their
  // state.
  if (finishing.ReadPosterSelection(context)) finishing.EnablePosterControls(true);
  // Both values go to 0 first, so they are defined even when the option cannot be read. An index
  // other than 0 then counts as changed: index 2 gives a selection of 2 and the changed mark 1.
  context->ui->minimizeMarginsChanged = 0;
  context->ui->minimizeMarginsSelection = 0;
  int32_t index = -1;
  if (helper && helper->GetOptionIndex(u"JXMinimizeMargins", &index, -1, 0) == kCoreOk) {
    context->ui->minimizeMarginsSelection = index;
    if (index != 0) context->ui->minimizeMarginsChanged = 1;
  }
}

void CJXDocUITab::FillPreviewSettings(PageContext* context) {
  previewSettings.portraitControl = portraitPreview;
  previewSettings.landscapeControl = landscapePreview;
  // The two window handles are set just above because the same structure is handed on here to be
  // filled. Without page parameters the public devmode is passed as null.
  FillShortcutPagePreview(context->treeView, Working(context), pageParam() ? pageParam()->pPublicDM : nullptr,
                          context->queueInfo, resourceModule(), &previewSettings);
}

int32_t GetTrayValueForSource(PageContext* context, int32_t sourceIndex) {
  // Without a context or its UI object the tray value is 0. A missing tree view or helper still
  // leads to the lookup, with a null printer handle. sourceIndex may be -1 when ApplyComboFeature
  // found no source, and it is passed on unchanged.
  if (!context || !context->ui) return 0;
  IJXCoreUIHelper* helper = context->treeView ? context->treeView->coreHelper() : nullptr;
  return GetTrayNumber(helper ? helper->GetPrinterHandle() : nullptr, sourceIndex, context->ui->defaultSourceValue);
}
