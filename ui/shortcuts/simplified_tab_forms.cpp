// Paper and form lookups of the simplified Printing Shortcuts page, and the
// release of the selected shortcut's rows.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/features/jx_tree_view.h"
#include "ui/shortcuts/simplified_tab.h"
#include "win32/compstui.h"
#include "win32/memory.h"
#include "win32/spooler.h"

using std::u16string;

// Looks up paper names and server forms for the printer, and moves a custom paper back to the base
// shortcut's size. RestoreBasePaperSize goes from the list box text to the base quick set, from
// that set's paper keyword to a paper number, and from there to an item option. It writes only
// after IsFormKnown has failed to find the custom size. The paper queries hand back arrays
// released here as BYTE arrays, while the form array goes to GlobalFree.
u16string CJXDocUISUITab::GetPaperNameById(int16_t paperId) const {
  std::unique_ptr<char16_t[]> printer(GetPrinterNameFromHandle(printer_));
  if (!printer) return u"";
  DWORD idCount = 0, nameCount = 0;
  WORD* ids = nullptr;
  char16_t* names = nullptr;
  u16string found;
  // Both queries run before either result is tested, so the two deletes below release whatever
  // came back even when only one succeeded; the pointers start null, which delete[] accepts.
  const int haveIds = CJXCommon::BGetPaperSizeIndices(printer.get(), u"LPT1:", nullptr, &idCount, &ids);
  const int haveNames = CJXCommon::BGetPaperNames(printer.get(), u"LPT1:", nullptr, &nameCount, &names);
  if (haveIds && haveNames && ids && names) {
    // Names are fields of 64 characters, one per paper id.
    for (DWORD i = 0; i < idCount && i < nameCount; ++i) {
      // The ids are unsigned words. Without the cast a negative paperId such as -1 would be
      // compared with 65535 as an int and never match.
      if (ids[i] != WORD(paperId)) continue;
      const char16_t* name = names + size_t(i) * 64;
      // A name that fills its whole field has no terminator, so the scan stops at 64 instead of
      // running into the next name.
      size_t length = 0;
      while (length < 64 && name[length]) ++length;
      found.assign(name, std::min<size_t>(length, 255));
      break;
    }
  }
  delete[] reinterpret_cast<BYTE*>(ids);
  delete[] reinterpret_cast<BYTE*>(names);
  return found;
}

// An empty name or a missing printer counts as unknown. The comparison ignores case, and a failed
// enumeration leaves forms null, so the loop is skipped.
bool CJXDocUISUITab::IsFormKnown(const char16_t* formName) const {
  if (!formName || !formName[0] || !printer_) return false;
  DWORD count = 0;
  FORM_INFO_1W* forms = EnumFormsAlloc(printer_, &count);
  bool known = false;
  for (DWORD i = 0; forms && i < count && !known; ++i)
    known = forms[i].pName && platform::EqualsNoCase(std::u16string_view(forms[i].pName), formName);
  if (forms) GlobalFree(forms);
  return known;
}

void CJXDocUISUITab::ClearCurrentShortcut() {
  FreePresetDefinition(&currentShortcut_);
  std::memset(currentShortcut_.name, 0, sizeof currentShortcut_.name);
  // UpdatePageDimensionText walks the rows up to this count, so zero leaves it no row to place the
  // text beside.
  currentShortcut_.featureCount = 0;
}

namespace {

// The quick set's option of the feature; empty when it lists none.
u16string QuickSetPaperOption(const PresetNode* node, const u16string& feature) {
  // The first matching entry wins; a null node or an entry without a feature or option text is
  // passed over.
  for (const PresetFeature* f = node ? node->features : nullptr; f; f = f->next)
    if (f->feature && f->option && platform::EqualsNoCase(std::u16string_view(f->feature), feature))
      return u16string(f->option).substr(0, 255);
  return u"";
}

}  // namespace

// Returns 1 only when both the paper item and the current quick set were changed; every earlier
// exit returns 0 and leaves them alone.
int CJXDocUISUITab::RestoreBasePaperSize() {
  IJXCoreUIHelper* helper = Helper();
  if (!engine_ || !helper || !list_ || selectedBaseName_.empty()) return 0;
  const u16string shownBase = Shown(selectedBaseName_);
  // A start index of -1 searches the whole list. The match ignores case, so the entry's own text
  // is read back and converted by Stored before the quick set is looked up.
  const int at = int(SendMessageW(list_, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(shownBase.c_str())));
  if (at < 0) return 0;
  const PresetNode* base = engine_->FindQuickSet(Stored(ListText(at)).c_str());
  if (!base) return 0;
  const u16string& feature = keywords_.paperSize;
  const u16string b = QuickSetPaperOption(base, feature);
  PresetNode* current = engine_->FindQuickSet(currentName_.c_str());
  if (!current) return 0;
  const char16_t* printerName = helper->GetPrinterName();
  DWORD numberCount = 0, nameCount = 0;
  WORD* numbers = nullptr;
  char16_t* names = nullptr;
  const bool lists = CJXCommon::BGetPaperSizeIndices(printerName, u"LPT1:", nullptr, &numberCount, &numbers) == 1 &&
                     CJXCommon::BGetPaperNames(printerName, u"LPT1:", nullptr, &nameCount, &names) == 1 && numbers &&
                     names;
  WORD number = 0;
  // The smaller count keeps the lookup to entries that have both a number and a name.
  if (lists) engine_->PaperKeywordToPaperNumber(b.c_str(), numbers, names, std::min(numberCount, nameCount), &number);
  delete[] reinterpret_cast<BYTE*>(numbers);
  delete[] reinterpret_cast<BYTE*>(names);
  if (!lists) return 0;
  const int32_t position = engine_->FindPaperItemOption(int16_t(number));
  const u16string c = CurrentOption(feature.c_str());
  const u16string q = QuickSetPaperOption(current, feature);
  if (platform::EqualsNoCase(q, c)) return 0;
  u16string shown = q;
  char16_t* display = nullptr;
  if (!q.empty() && GetFeatureOptionValue(helper, feature.c_str(), q.c_str(), &display) == kCoreOk && display &&
      display[0])
    shown = display;
  delete[] display;
  // Only a custom size the server has no form for goes back to the base
  // shortcut's paper.
  if ((q != u"CUSTOMSIZE" && q != u"CUSTOMPAGESIZE") || IsFormKnown(shown.c_str())) return 0;
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(helper, DMPUB_FORMNAME, -1, &item) != kCoreOk || !item) return 0;
  const int32_t options = item->pOptType ? item->pOptType->Count : 0;
  // A position outside the item's options falls back to the first one: with 10 options, 9 is kept,
  // while 10 and -1 become 0.
  const int32_t selection = position >= 0 && position < options ? position : 0;
  SelectCoreItemByDMPubID(helper, DMPUB_FORMNAME, -1, selection);
  item->Sel = selection;
  item->Flags |= OPTIF_CHANGED;
  // The quick set takes the base keyword as well, so that it agrees with the selection just made
  // in the item.
  CPreSets::SetPresetFeatureOption(current->features, feature.c_str(), b.c_str());
  return 1;
}
