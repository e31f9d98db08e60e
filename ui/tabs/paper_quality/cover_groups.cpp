// The Paper/Quality page's covers and page exceptions: the page groups of
// the cover list with the source and type each prints on, the feeders, the
// layout of the paper-options group box, and the page-exceptions list of the
// devices that edit exceptions in their own dialog.
#include <cstdio>
#include <cstring>
#include <string>

#include "bidi/bidi_cache.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/printer_port.h"
#include "foundation/user_printer_settings.h"
#include "page_util.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/compstui.h"
#include "win32/gdi.h"
#include "win32/resources.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"
#include "win32/user_paint.h"

using std::u16string;
using namespace paper_ids;
using namespace paper_fields;
using namespace paper_util;

namespace {

// Pairs a string resource id with the English text that GroupText returns when the resource can't
// be loaded.
struct GroupName {
  int id;
  const char16_t* text;
};
// By group value.
constexpr GroupName kGroupNames[CJXPaperMediaTab::kGroups] = {
    {766, u"First Page"},  {780, u"Other Pages"},           {4003, u"Last Page"},
    {834, u"Back Cover"},  {4001, u"Front Cover"},          {4002, u"Back Cover from Feeder"},
    {4000, u"Front Cover from Feeder"}};

// Both are feature keywords. A feeder row takes its source from the options of one of these
// features, not from the general source feature that the other groups share.
constexpr const char16_t* kBackFeeder = u"Back_Cover_from_Feeder_InputBin";
constexpr const char16_t* kFrontFeeder = u"Front_Cover_from_Feeder_InputBin";

bool IsFeeder(int g) {
  return g == CJXPaperMediaTab::kBackCoverFromFeeder || g == CJXPaperMediaTab::kFrontCoverFromFeeder;
}
// Relies on the group order shown in kGroupNames: first, other and last pages come before
// kBackCover, and the four covers, feeders included, follow it. A new page group must go before
// kBackCover.
bool IsCover(int g) { return g >= CJXPaperMediaTab::kBackCover; }

// RemoveDoubleAngleMarker edits its argument in place, so the text goes into a local buffer first.
// At most 256 characters are copied, and the zero-filled 257th keeps the copy terminated. A null
// pointer gives an empty string.
u16string StripMarker(const char16_t* text) {
  char16_t copy[257] = {};
  size_t n = 0;
  for (; text && n < 256 && text[n]; ++n) copy[n] = text[n];
  RemoveDoubleAngleMarker(copy);
  return copy;
}


// The display names of a feature's options (resource ids as empty texts).
std::vector<u16string> DisplayNames(const _OPTITEM* item) {
  std::vector<u16string> out;
  for (int i = 0; i < OptionCount(item); ++i) {
    const char16_t* name = item->pOptType->pOptParam[i].pData;
    // An option without text still gets an empty entry. Callers pair this vector with Keywords()
    // by index, and leaving the option out would shift the names after it onto the wrong keywords.
    out.push_back(IsText(name) ? u16string(name) : u16string());
  }
  return out;
}

// Lists the keywords of a feature in the order the core enumerates them. The result is empty when
// the core is null or the enumeration fails, so loops bounded by both this size and the size of
// DisplayNames do nothing.
std::vector<u16string> Keywords(IJXCoreUIHelper* core, const char16_t* feature) {
  std::vector<u16string> out;
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (core && core->EnumOptions(feature, &keywords, &count, -1, 0) == kCoreOk && keywords) {
    for (int32_t i = 0; i < count; ++i) out.push_back(keywords[i] ? keywords[i] : u"");
    // The array and its strings are released here, after the loop has copied them into the vector.
    FreePointerArray(reinterpret_cast<void**>(keywords), count);
  }
  return out;
}

// The kinds are single bits, so the kinds of the whole exception table can be ORed together and
// tested one by one, as in `kinds & 8` for covers. A keyword not listed here gives 0.
int32_t KindOfKeyword(const u16string& keyword) {
  if (keyword == u"ChapterPages") return 1;
  if (keyword == u"BlankInsertion") return 2;
  if (keyword == u"PrintedInsertion") return 4;
  if (keyword == u"CoverInsertion") return 8;
  if (keyword == u"TabSheetsInsertion") return 16;
  return 0;
}

// The tab-sheet section as a fresh block has it: no tab sheets.
void ClearTabSheetSection(JXBlock block) {
  // Together with the writes below, this resets the section field by field. Not every default is
  // zero: the field at 15168 and the last field of each table entry become 1.
  for (size_t off : {15136, 15140, 15144, 15148, 15152, 15172, 22176, 22180, 22696}) block.SetU32(off, 0);
  block.SetU16(15156, 0);
  block.SetU16(15158, 0);
  block.SetU32(15168, 1);
  block.SetText(22184, 256, u"");
  for (size_t i = 0; i < 50; ++i) {
    // The table has 50 entries of 140 bytes: two 32-bit fields, 64 characters at +8 and a 32-bit
    // field at +136. The last entry starts at 15176 + 140 * 49 = 22036 and ends at 22176, exactly
    // where the next field cleared above begins.
    const size_t entry = 15176 + 140 * i;
    block.SetU32(entry, 0);
    block.SetU32(entry + 4, 0);
    block.SetText(entry + 8, 64, u"");
    block.SetU32(entry + 136, 1);
  }
}

}  // namespace

// ---- groups ----

bool CJXPaperMediaTab::HasPageExceptions() {
  IJXCoreUIHelper* core = Core();
  return core && core->HasFeature(u"JXPageExceptions", -1, 0);
}

// The state of the check box decides, not kUseDifferentPaper in the settings block. Code that
// changes the setting must bring the box into line before calling anything that asks here. Devices
// with page exceptions never use the cover list.
bool CJXPaperMediaTab::CoverListInUse() { return !HasPageExceptions() && Checked(control(kDifferentPaper)); }

u16string CJXPaperMediaTab::GroupText(int group) {
  // A group number outside the table takes entry 0, the first page, so the lookup stays in bounds.
  const GroupName& g = kGroupNames[group >= 0 && group < kGroups ? group : 0];
  char16_t text[256] = {};
  // The localized name is preferred. The same names identify list rows in ClassifyCoverRow, so
  // what this returns is a key as well as a label.
  if (LoadStringForUILanguage(resourceModule(), g.id, text, 256) <= 0) return g.text;
  return text;
}

// Turns a row's text back into its group by comparing it, without its marker, with the name of
// each group in the UI language. Text that matches no name, the empty string included, counts as
// kFirstPage, so callers can't tell an unknown row from the first page.
CJXPaperMediaTab::Group CJXPaperMediaTab::ClassifyCoverRow(const char16_t* text) {
  const u16string row = StripMarker(text);
  Group found = kFirstPage;
  for (int g = 0; g < kGroups; ++g)
    if (GroupText(g) == row) found = Group(g);
  return found;
}

// Works from the text of the selected row and not from its position, because hidden or constrained
// options leave gaps between option numbers and rows.
CJXPaperMediaTab::Group CJXPaperMediaTab::SelectedRowGroup() {
  HWND list = control(kCoverList);
  return ClassifyCoverRow(ListText(list, SendMessageW(list, LB_GETCURSEL, 0, 0)).c_str());
}

int32_t CJXPaperMediaTab::GroupEnabled(int group) {
  // The flags live in two places: the three page groups keep theirs in members of this class,
  // which UpdateModifiedGroupMarks computes, while the covers keep theirs in the working settings
  // block. SetGroupEnabled splits them the same way.
  JXBlock working = tree_->workingSettings().View();
  switch (group) {
    case kFirstPage: return firstPageModified;
    case kOtherPages: return otherPagesModified;
    case kLastPage: return lastPageModified;
    default: return working.I32(FieldsOf(group).enabled);
  }
}

bool CJXPaperMediaTab::CoverRowMarked(const char16_t* text) { return GroupEnabled(ClassifyCoverRow(text)) != 0; }

// ---- source and type combos ----

int CJXPaperMediaTab::SelectSourceEntry(HWND combo, PageContext* context, int32_t option) {
  // The result is 1 when an entry was selected and 0 when the combo was left as it was. An option
  // of -1 means that no source is known.
  if (!context || option == -1) return 0;
  const PrinterQueueInfo* queue = context->queueInfo;
  if (!queue || !queue->binNames || !queue->binCount) return 0;
  if (option == 0) {
    // Bin names lie in fixed fields of 24 characters, and a name that fills its field has no
    // terminator. The 25th element of the buffer supplies one. Option 0 matches only if the
    // combo's first entry shows that first bin name.
    char16_t automatic[25] = {};
    std::memcpy(automatic, queue->binNames, 24 * sizeof(char16_t));
    if (EntryText(combo, 0) != automatic) return 0;
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return 1;
  }
  _OPTITEM* source = Item(Core(), FeatureIdArg(4));
  // The option number indexes the core's list, while the combo may hold fewer entries. The
  // option's display name is therefore looked up in the combo instead of using the number as a
  // position.
  if (!source || option >= OptionCount(source) || !IsText(source->pOptType->pOptParam[option].pData)) return 0;
  const u16string name = source->pOptType->pOptParam[option].pData;
  // The search starts at entry 1, because entry 0 belongs to the automatic source handled above.
  const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 1; i < count; ++i)
    if (EntryText(combo, i) == name) {
      SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
      return 1;
    }
  return 0;
}

void CJXPaperMediaTab::ShowGroupSourceAndType(PageContext* context, int32_t source, int32_t media,
                                              bool useSelectedRow) {
  IJXCoreUIHelper* core = Core();
  const Group group = SelectedRowGroup();
  // A feeder's stored source is an option of its own feature, which SelectSourceEntry would look
  // up in the general source list. This branch asks the feeder feature for its current keyword and
  // finds the display name at the same index.
  if (!HasPageExceptions() && useSelectedRow && IsFeeder(group)) {
    const char16_t* feeder = group == kBackCoverFromFeeder ? kBackFeeder : kFrontFeeder;
    const u16string keyword = Option(core, feeder);
    const std::vector<u16string> keys = Keywords(core, feeder);
    const std::vector<u16string> names = DisplayNames(Item(core, feeder));
    for (size_t i = 0; i < keys.size() && i < names.size(); ++i)
      if (keys[i] == keyword && !names[i].empty())
        SendMessageW(control(kSourceCombo), CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(names[i].c_str()));
  } else {
    SelectSourceEntry(control(kSourceCombo), context, source);
  }
  _OPTITEM* type = Item(core, FeatureIdArg(12));
  if (type && media >= 0 && media < OptionCount(type) && IsText(type->pOptType->pOptParam[media].pData)) {
    // An exact match is needed because type names may begin alike, and a prefix search could stop
    // at the longer name. CB_SETCURSEL sends no CBN_SELCHANGE, so showing a group's values doesn't
    // run the handler of a user's choice.
    const LRESULT at = SendMessageW(control(kTypeCombo), CB_FINDSTRINGEXACT, WPARAM(-1),
                                    reinterpret_cast<LPARAM>(type->pOptType->pOptParam[media].pData));
    if (at != CB_ERR) SendMessageW(control(kTypeCombo), CB_SETCURSEL, WPARAM(at), 0);
  }
}

// Reads both combos and writes the choice to the group members and to the working settings. With
// the cover list in use only the selected row's group is written; otherwise first, other and last
// pages all get the same values.
void CJXPaperMediaTab::StoreGroupSourceAndType(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  JXBlock working = tree_->workingSettings().View();
  HWND sourceCombo = control(kSourceCombo), typeCombo = control(kTypeCombo);
  const LRESULT s = SendMessageW(sourceCombo, CB_GETCURSEL, 0, 0), t = SendMessageW(typeCombo, CB_GETCURSEL, 0, 0);
  // A combo without a selection gives -1, which the code below takes as "keep the group's earlier
  // index".
  const int32_t source = s == CB_ERR ? -1 : OptionIndexFromComboText(context, nullptr, 4, sourceCombo, int(s));
  const int32_t media = t == CB_ERR ? -1 : OptionIndexFromComboText(context, nullptr, 12, typeCombo, int(t));
  auto store = [&](int g) {
    // The members hold option indexes, while the block holds bin and media type ids. Both ids are
    // written again even if an index was kept, so the block follows the members.
    if (source >= 0) groupSourceIndex[g] = source;
    if (media >= 0) groupMediaTypeIndex[g] = media;
    groupMediaTypeId[g] = GetMediaTypeIdAt(groupMediaTypeIndex[g], context);
    working.SetI32(FieldsOf(g).source, GetBinIdAtSourceOption(groupSourceIndex[g], context));
    working.SetI32(FieldsOf(g).media, groupMediaTypeId[g]);
  };
  if (CoverListInUse()) {
    const Group g = SelectedRowGroup();
    if (IsFeeder(g)) {
      // The source is read from the feeder feature and not from the combo. If the feature is not
      // found, the group's earlier option stays and is written again below.
      bool found = false;
      const int32_t option = OptionIndex(core, g == kBackCoverFromFeeder ? kBackFeeder : kFrontFeeder, &found);
      if (found) groupSourceIndex[g] = option;
      if (media >= 0) groupMediaTypeIndex[g] = media;
      groupMediaTypeId[g] = GetMediaTypeIdAt(groupMediaTypeIndex[g], context);
      // A feeder's source field holds the feeder's option, never a source id.
      working.SetI32(FieldsOf(g).source, groupSourceIndex[g]);
      working.SetI32(FieldsOf(g).media, groupMediaTypeId[g]);
    } else {
      store(g);
    }
    return;
  }
  for (int g : {kOtherPages, kFirstPage, kLastPage}) store(g);
}

// Refills the source combo for the group in view and selects that group's source. The return value
// depends on the path: a combo position from the feeder and size-change paths, but just 1 or 0
// from SelectSourceEntry.
int CJXPaperMediaTab::FillGroupSourceList(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  CJXTreeView* tree = context->treeView;
  _OPTITEM* source = Item(core, FeatureIdArg(4));
  if (!source) return 0;
  HWND combo = control(kSourceCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Without the cover list there is no row to ask, so the document's source is the one of
  // kOtherPages.
  const Group g = CoverListInUse() ? SelectedRowGroup() : kOtherPages;
  if (IsFeeder(g)) {
    const char16_t* feeder = g == kBackCoverFromFeeder ? kBackFeeder : kFrontFeeder;
    tree->SyncControlWithFeature(0, feeder, combo, nullptr, nullptr, 5, 0, 0, nullptr);
    // Dropping the first entry moves the rest up by one, so from here a combo position is not what
    // it was after the sync. The selection below goes by display name for this reason.
    SendMessageW(combo, CB_DELETESTRING, 0, 0);
    JXBlock working = tree->workingSettings().View();
    // The first feeder tray is the feeder's option 2.
    if (working.I32(FieldsOf(g).source) == 0) {
      // A stored 0 means that no tray has been set yet. The default is written to the member, the
      // settings block and the core feature together, since the other methods read the choice from
      // different ones of the three.
      groupSourceIndex[g] = 2;
      working.SetI32(FieldsOf(g).source, 2);
      SelectFeatureIndex(feeder, 2);
    }
    _OPTITEM* item = Item(core, feeder);
    bool found = false;
    const int32_t at = OptionIndex(core, feeder, &found);
    if (found && item && at < OptionCount(item) && IsText(item->pOptType->pOptParam[at].pData))
      return int(SendMessageW(combo, CB_SELECTSTRING, WPARAM(-1),
                              reinterpret_cast<LPARAM>(item->pOptType->pOptParam[at].pData)));
    return 0;
  }
  FillSourceCombo(combo, context);
  // An option the core flags with the warning icon conflicts with the current settings. A group
  // that had it falls back to option 0 before the selection is made.
  const int32_t index = groupSourceIndex[g];
  if (index >= 0 && index < OptionCount(source) && (source->pOptType->pOptParam[index].Flags & OPTPF_OVERLAY_WARNING_ICON))
    groupSourceIndex[g] = 0;
  if (sizeChangedForSource_ && !IsQuessaPrinter(core->GetPrinterHandle())) {
    // The flag is cleared on use, so the special selection after a size change happens once and
    // later calls go back to the group's own source.
    sizeChangedForSource_ = 0;
    const int32_t last = context->xmlParser ? context->xmlParser->currentSourceIndex : 0;
    // The source remembered by the parser is searched by name. If it is 0, out of range or not in
    // the combo, entry 0 is selected.
    LRESULT at = CB_ERR;
    if (last > 0 && last < OptionCount(source) && IsText(source->pOptType->pOptParam[last].pData))
      at = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                        reinterpret_cast<LPARAM>(source->pOptType->pOptParam[last].pData));
    return int(SendMessageW(combo, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0));
  }
  return SelectSourceEntry(combo, context, groupSourceIndex[g]);
}

// ---- the group display family ----

void CJXPaperMediaTab::ShowGroupSelection(PageContext* context, int group) {
  IJXCoreUIHelper* core = Core();
  // The group's source stands in the kOtherPages slot while the lists are rebuilt, because the
  // helpers called in between may read that slot as the current source. The true value goes back
  // at the end, so don't return early from this method.
  const int32_t saved = groupSourceIndex[kOtherPages];
  groupSourceIndex[kOtherPages] = groupSourceIndex[group];
  SelectCoreItemByDMPubID(core, 12, -1, groupMediaTypeIndex[group]);
  // The stored source is selected in the core only if it is a valid position among the queue's
  // bins. The cast to DWORD follows the test for a negative index, since -1 would become a huge
  // unsigned number.
  const PrinterQueueInfo* queue = context->queueInfo;
  if (queue && groupSourceIndex[group] >= 0 && DWORD(groupSourceIndex[group]) < queue->binCount)
    SelectCoreItemByDMPubID(core, 4, -1, groupSourceIndex[group]);
  if (group == kFrontCoverFromFeeder) {
    // The feeder branches refresh the type list alone and handle the source combo themselves, so
    // the general sources never fill it. OnCoverListChanged calls FillGroupSourceList afterwards,
    // which fills the combo from the feeder feature.
    SendMessageW(control(kSourceCombo), CB_RESETCONTENT, 0, 0);
    RefreshTypeList(context);
  } else if (group == kBackCoverFromFeeder) {
    HWND combo = control(kSourceCombo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    context->treeView->SyncControlWithFeature(0, kBackFeeder, combo, nullptr, nullptr, 5, 0, 0, nullptr);
    RefreshTypeList(context);
  } else {
    FillSourceAndTypeLists(context);
  }
  if (IsFeeder(group) && context->treeView->IsBorderlessPaperSelected()) SelectFeatureIndex(u"JXBorderLessPhoto", 1);
  ShowGroupSourceAndType(context, groupSourceIndex[group], groupMediaTypeIndex[group], true);
  if (group == kBackCover) {
    // For a back cover the core is put back on the type and source of the other pages after the
    // combos have been set, so the combos show the cover while the core holds the document's
    // values.
    SelectCoreItemByDMPubID(core, 12, -1, groupMediaTypeIndex[kOtherPages]);
    SelectCoreItemByDMPubID(core, 4, -1, saved);
  }
  // The restore must come before PersistInputSlot, or the call would run with the borrowed source
  // still in the slot.
  groupSourceIndex[kOtherPages] = saved;
  PersistInputSlot(context);
}

void CJXPaperMediaTab::SelectOtherPagesMediaType(PageContext*) {
  SelectCoreItemByDMPubID(Core(), 12, -1, groupMediaTypeIndex[kOtherPages]);
}

void CJXPaperMediaTab::RemapOtherPagesMediaType(PageContext* context) {
  // The id is taken before the index is replaced, because the id is what identifies the type. The
  // index is then looked up again from the id, and it stays unchanged if the queue has no media
  // type table.
  const int32_t id = GetMediaTypeIdAt(groupMediaTypeIndex[kOtherPages], context);
  const PrinterQueueInfo* queue = context->queueInfo;
  if (queue && queue->mediaTypeNumbers && queue->mediaTypeCount)
    groupMediaTypeIndex[kOtherPages] = GetMediaTypeIndexForId(id, context);
  groupMediaTypeId[kOtherPages] = id;
  SelectOtherPagesMediaType(context);
  ShowGroupSourceAndType(context, groupSourceIndex[kOtherPages], groupMediaTypeIndex[kOtherPages], false);
}

// Writes the choice of one combo to the feature that belongs to the selected cover row, and
// returns the row's name without its marker. The feature name is the cover's keyword plus the
// suffix: Back_Cover_from_Feeder with _InputBin would give the name in kBackFeeder. The row is
// returned even if no cover matches it.
u16string CJXPaperMediaTab::ChosenCoverRow(const char16_t* suffix, int comboId) {
  IJXCoreUIHelper* core = Core();
  HWND list = control(kCoverList);
  u16string row = ListText(list, SendMessageW(list, LB_GETCURSEL, 0, 0));
  // Removes the three characters of the marker "<< " so that the row can equal a display name
  // exactly.
  if (row.rfind(u"<< ", 0) == 0) row.erase(0, 3);
  const std::vector<u16string> covers = DisplayNames(Item(core, u"JXCovers"));
  const std::vector<u16string> coverKeys = Keywords(core, u"JXCovers");
  for (size_t i = 0; i < covers.size() && i < coverKeys.size(); ++i) {
    if (covers[i].empty() || covers[i] != row) continue;
    const u16string feature = coverKeys[i] + suffix;
    HWND combo = control(comboId);
    const u16string text = EntryText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0));
    const std::vector<u16string> names = DisplayNames(Item(core, feature.c_str()));
    // Option 0 is chosen when the combo has no text or its text is not among the feature's names.
    int32_t option = 0;
    for (size_t k = 0; k < names.size(); ++k)
      if (!text.empty() && names[k] == text) {
        option = int32_t(k);
        break;
      }
    SelectFeatureIndex(feature.c_str(), option);
    break;
  }
  return row;
}

void CJXPaperMediaTab::ApplyTypeToCoverRow(PageContext* context) {
  const u16string row = ChosenCoverRow(u"_MediaType", kTypeCombo);
  const Group g = ClassifyCoverRow(row.c_str());
  switch (g) {
    case kFirstPage:
    case kLastPage:
    case kBackCover:
    case kFrontCover:
      // SelectOtherPagesMediaType sends the kOtherPages slot to the core, so the row's type has to
      // be placed there before the fall-through. For kOtherPages itself the slot already holds it.
      groupMediaTypeIndex[kOtherPages] = groupMediaTypeIndex[g];
      [[fallthrough]];
    case kOtherPages:
      SelectOtherPagesMediaType(context);
      break;
    default:
      break;  // the type combo is disabled while a feeder row is chosen
  }
}

void CJXPaperMediaTab::ApplySourceToCoverRow(PageContext* context) {
  const u16string row = ChosenCoverRow(u"_InputBin", kSourceCombo);
  const Group g = ClassifyCoverRow(row.c_str());
  switch (g) {
    case kFirstPage:
    case kLastPage:
    case kBackCover:
    case kFrontCover:
      // Passes the row's source to the core through the kOtherPages slot, in the same way as
      // ApplyTypeToCoverRow does for the type.
      groupSourceIndex[kOtherPages] = groupSourceIndex[g];
      [[fallthrough]];
    case kOtherPages:
      SelectCurrentSource(context);
      PersistInputSlot(context);
      break;
    case kBackCoverFromFeeder:
    case kFrontCoverFromFeeder: {
      bool found = false;
      // ChosenCoverRow has already set the row's feature from the combo, so reading the feeder
      // option back here picks up the new choice. This read must stay after that call.
      const int32_t at = OptionIndex(Core(), g == kBackCoverFromFeeder ? kBackFeeder : kFrontFeeder, &found);
      if (found) groupSourceIndex[g] = at;
      break;
    }
    default:
      break;
  }
}

// Brings the core, both combos and the list of chosen types into line with the newly selected row.
// It has to be called directly after a selection made in code, since LB_SETCURSEL sends no
// LBN_SELCHANGE.
void CJXPaperMediaTab::OnCoverRowChanged(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  const Group g = SelectedRowGroup();
  if (g == kOtherPages) {
    // The other pages are the document's own values, so they need none of the swapping that
    // ShowGroupSelection does. The core is set first because the lists are then filled from it.
    SelectCoreItemByDMPubID(core, 4, -1, groupSourceIndex[kOtherPages]);
    SelectCoreItemByDMPubID(core, 12, -1, groupMediaTypeIndex[kOtherPages]);
    FillSourceAndTypeLists(context);
  } else {
    ShowGroupSelection(context, g);
  }
  ShowGroupSourceAndType(context, groupSourceIndex[g], groupMediaTypeIndex[g], true);
  if (_OPTITEM* type = Item(core, FeatureIdArg(12))) {
    const int32_t m = groupMediaTypeIndex[g];
    if (m >= 0 && m < OptionCount(type) && IsText(type->pOptType->pOptParam[m].pData))
      AddChosenMediaType(context, type->pOptType->pOptParam[m].pData);
    // Leaves the core on the row's own type. This matters after a back cover, where
    // ShowGroupSelection has just put the core back on the type of the other pages.
    if (m != groupMediaTypeIndex[kOtherPages]) SelectCoreItemByDMPubID(core, 12, -1, m);
  }
}

int32_t CJXPaperMediaTab::GetGroupMediaTypeIndex(PageContext*) {
  if (!CoverListInUse()) return groupMediaTypeIndex[kOtherPages];
  return groupMediaTypeIndex[SelectedRowGroup()];
}

void CJXPaperMediaTab::SetGroupEnabled(PageContext*, int32_t value) {
  JXBlock working = tree_->workingSettings().View();
  // The group comes from the selected row, so the row must be selected before this is called.
  const Group g = SelectedRowGroup();
  switch (g) {
    case kFirstPage: firstPageModified = value; break;
    case kOtherPages: otherPagesModified = value; break;
    case kLastPage: lastPageModified = value; break;
    default: working.SetI32(FieldsOf(g).enabled, value); break;
  }
  // While there are tab sheets, their cover flag follows the value just set, whichever group is
  // selected.
  if (working.I32(kTabSheetCount) > 0) working.SetI32(kTabSheetCoverEnabled, value);
}

void CJXPaperMediaTab::SetCoverGroupEnabled(PageContext* context, int32_t value) {
  // The guard keeps the check box of the covers from changing the modified marks of the first,
  // other and last pages.
  if (!CoverListInUse() || !IsCover(SelectedRowGroup())) return;
  SetGroupEnabled(context, value);
}

void CJXPaperMediaTab::UpdateMediaTypeComboState(PageContext*) {
  if (!CoverListInUse()) return;
  // Call this after LayoutPaperOptionsGroup, as the click handlers do: the layout enables the type
  // controls by mediaTypeLocked alone and would undo the disabling for a feeder row.
  const bool on = !IsFeeder(SelectedRowGroup()) && !mediaTypeLocked;
  for (int id : {kTypeCombo, kTypeLabel}) EnableWindow(control(id), on ? TRUE : FALSE);
}

void CJXPaperMediaTab::UpdateModifiedGroupMarks(PageContext* context) {
  if (!CoverListInUse() || IsFeeder(SelectedRowGroup())) return;
  JXBlock working = tree_->workingSettings().View();
  // The document's ids are turned into option indexes first, because the groups are compared by
  // index.
  const int32_t source = GetSourceIndexForBinId(working.I32(kDocumentSource), context);
  const int32_t media = GetMediaTypeIndexForId(working.I32(kDocumentMediaType), context);
  // The conditional operator binds more loosely than ||, so either difference gives 1. With a
  // document at source 2 and type 0, a group at source 2 and type 3 is marked, and one at 2 and 0
  // is not.
  auto differs = [&](int g) { return groupSourceIndex[g] != source || groupMediaTypeIndex[g] != media ? 1 : 0; };
  firstPageModified = differs(kFirstPage);
  otherPagesModified = differs(kOtherPages);
  lastPageModified = differs(kLastPage);
}

// ---- the cover list ----

void CJXPaperMediaTab::SetCoverRow(PageContext*, bool add, const char16_t* text, int row) {
  // Adds one row, or rewrites the given row, and updates the preview flag of its cover on the way.
  // The flags are set before the booklet test, so a row that is left out of the list still has its
  // flag brought up to date.
  JXBlock working = tree_->workingSettings().View();
  auto& state = tree_->paperQuality;
  const u16string copy = u16string(text ? text : u"").substr(0, 256);
  const Group g = ClassifyCoverRow(copy.c_str());
  switch (g) {
    case kBackCover: state.previewBackCover = GroupEnabled(g) ? 1 : 0; break;
    case kFrontCover: state.previewFrontCover = GroupEnabled(g) ? 1 : 0; break;
    case kBackCoverFromFeeder: state.previewBackCoverFeeder = GroupEnabled(g) ? 1 : 0; break;
    case kFrontCoverFromFeeder: state.previewFrontCoverFeeder = GroupEnabled(g) ? 1 : 0; break;
    default: break;
  }
  state.previewTabSheets = working.I32(kTabSheetCount) > 0 ? 1 : 0;
  HWND list = control(kCoverList);
  if (add) {
    // A booklet has no last page of its own, and no back cover unless one is asked for.
    if (working.I32(kBooklet) &&
        (g == kLastPage || ((g == kBackCover || g == kBackCoverFromFeeder) && !GroupEnabled(g))))
      return;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str()));
    return;
  }
  // The row is deleted and inserted again at the same place, which makes the list draw it afresh
  // with or without its marker. Deleting the selected row drops the selection, so it is set again
  // last.
  SendMessageW(list, LB_DELETESTRING, WPARAM(row), 0);
  SendMessageW(list, LB_INSERTSTRING, WPARAM(row), reinterpret_cast<LPARAM>(copy.c_str()));
  SendMessageW(list, LB_SETCURSEL, WPARAM(row), 0);
}

// Works in three ways: rewrites the selected row, rebuilds the whole list, or clears the cover
// previews when different paper is off. The result is the row, the number of rows or 0
// respectively, and LB_ERR if there is no selected row to rewrite.
int CJXPaperMediaTab::UpdateCoverRows(PageContext* context, bool rebuild) {
  JXBlock working = tree_->workingSettings().View();
  auto& state = tree_->paperQuality;
  HWND list = control(kCoverList);
  if (working.I32(kUseDifferentPaper) && !rebuild) {
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR) return int(LB_ERR);
    SetCoverRow(context, false, ListText(list, row).c_str(), int(row));
    return int(row);
  }
  if (working.I32(kUseDifferentPaper)) {
    _OPTITEM* covers = Item(Core(), u"JXCovers");
    if (!covers) return 0;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < OptionCount(covers); ++i) {
      const OPTPARAM& p = covers->pOptType->pOptParam[i];
      // Hidden and constrained covers get no row, so a row number is not an option number of
      // JXCovers.
      if ((p.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON)) || !IsText(p.pData)) continue;
      SetCoverRow(context, true, p.pData, i);
    }
    return int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  }
  // The previews start from nothing here, and devices with page exceptions then set them again
  // from their exception table.
  state.previewFrontCoverFeeder = state.previewFrontCover = state.previewBackCover = state.previewBackCoverFeeder =
      state.previewTabSheets = 0;
  if (HasPageExceptions()) {
    // The bits of all entries are collected first. The sides therefore tell what occurs anywhere
    // in the table, not which entry asked for it.
    DWORD kinds = 0, sides = 0;
    for (size_t i = 0; i < kExceptionCount; ++i) {
      kinds |= working.U32(kExceptionTable + i * kExceptionEntry + kExceptionKind);
      sides |= working.U32(kExceptionTable + i * kExceptionEntry + kExceptionSides);
    }
    if (kinds & 8) {
      // Bit 1 stands for the front cover, bit 2 for the back cover and bit 4 for both. Sides of 4
      // set both previews, while sides of 2 set the back cover alone.
      if (sides & (1 | 4)) state.previewFrontCover = 1;
      if (sides & (2 | 4)) state.previewBackCover = 1;
    }
    state.previewTabSheets = working.I32(kTabSheetCount) > 0 ? 1 : 0;
  }
  return 0;
}

void CJXPaperMediaTab::SelectInitialCoverRow(PageContext* context) {
  if (!CoverListInUse()) return;
  HWND list = control(kCoverList);
  SetFocus(list);
  const int rows = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  // The starting row depends on how many rows the list has: row 0 for four or fewer, row 1 for
  // exactly five and row 2 for six or more.
  SendMessageW(list, LB_SETCURSEL, WPARAM(rows == 5 ? 1 : rows < 5 ? 0 : 2), 0);
  OnCoverRowChanged(context);
}

void CJXPaperMediaTab::DrawCoverRow(const DRAWITEMSTRUCT* draw, PageContext* context) {
  if (!draw || !context || !context->treeView->platformParam()) return;
  _OPTITEM* covers = Item(Core(), u"JXCovers");
  // Windows passes an item id of -1 to draw the focus of an empty list, and there is no text to
  // draw then.
  if (!covers || draw->itemID == UINT(-1) || int(draw->itemID) >= OptionCount(covers)) return;
  HDC dc = draw->hDC;
  RECT row = draw->rcItem;
  if (draw->itemState & ODS_FOCUS) DrawFocusRect(dc, &row);
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  // Text and background colors both follow the selection, and ExtTextOutW fills the row with the
  // background color because of ETO_OPAQUE.
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  SetBkColor(dc, back);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &row, brush);
  DeleteObject(brush);
  const u16string text = ListText(draw->hwndItem, LRESULT(draw->itemID));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  // The text starts two horizontal dialog units plus 27 pixels from the left of the device
  // context. With a base unit of 8 that is 2 * (8 / 4) + 27 = 31. The division is done on
  // integers, so a base unit of 7 gives 29.
  const int x = 2 * (LOWORD(GetDialogBaseUnits()) / 4) + 27;
  const int y = row.top + (row.bottom - row.top - extent.cy) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &row, text.c_str(), UINT(text.size()), nullptr);
  // The marker follows the group by the UI language's names, so it shows in
  // every language.
  if (!CoverRowMarked(text.c_str())) return;
  // The icon is loaded when the first marked row is drawn and kept in the member for later rows.
  // If loading fails, the row simply has no marker and the next draw tries again.
  if (!coverMarker_)
    coverMarker_ = static_cast<HICON>(LoadImageW(resourceModule(), MAKEINTRESOURCEW(226), IMAGE_ICON, 32, 32, 0));
  if (coverMarker_) DrawIconEx(dc, row.left, row.top, coverMarker_, 32, 32, 0, nullptr, DI_NORMAL);
}

// ---- the paper-options group box ----

void CJXPaperMediaTab::LayoutPaperOptionsGroup(PageContext* context) {
  // Stacks the visible controls from top to bottom: each one placed moves y down by its height and
  // a gap, and a hidden one takes no room. The order of the place() calls is therefore the order
  // on the page.
  IJXCoreUIHelper* core = Core();
  CJXTreeView* tree = context->treeView;
  JXBlock working = tree->workingSettings().View();
  const bool exceptions = HasPageExceptions();
  // The page-size label and list keep their place at the group's top; the
  // stack starts on the row the template gives the first stacked control,
  // right under the size list.
  const ControlRect* group = recordedRect(kPaperOptionsGroup);
  const ControlRect* first = recordedRect(kCustom);
  // Without a recorded place for the first control, the stack starts 16 pixels below the top of
  // the group box, and at 0 if that is not recorded either.
  int y = first ? int(first->rect.top) : group ? int(group->rect.top) + 16 : 0;
  // Left edge, width and height come from the recorded template; y alone is computed. With the
  // default gap a control 20 pixels high moves y by 24. A control that is missing or has no
  // recorded place leaves y unchanged.
  auto place = [&](int id, int gap = 4) {
    HWND window = control(id);
    const ControlRect* r = recordedRect(id);
    if (!window || !r) return;
    SetWindowPos(window, nullptr, r->rect.left, y, r->width, r->height, SWP_NOZORDER | SWP_NOACTIVATE);
    y += r->height + gap;
  };
  auto has = [&](const char16_t* feature) { return core && core->HasFeature(feature, -1, 0); };
  bool found = false;
  Option(core, u"JXConsumerCustomPaper", &found);
  ShowWindow(control(kCustom), found ? SW_SHOW : SW_HIDE);
  if (found) place(kCustom);
  for (int id : {kMargins, kExtendedMargins}) ShowWindow(control(id), SW_HIDE);
  ShowWindow(control(kBorderless), has(u"JXBorderLessPhoto") ? SW_SHOW : SW_HIDE);
  if (has(u"JXBorderLessPhoto")) place(kBorderless);
  // This box is shown or hidden where the template put it and takes no part in the stack.
  ShowWindow(control(kQuietPrinting), has(u"JXQuietPrinting") ? SW_SHOW : SW_HIDE);
  ShowWindow(control(kBorderlessAutoFit), has(u"JXBorderLessAutoFit") ? SW_SHOW : SW_HIDE);
  if (has(u"JXBorderLessAutoFit")) place(kBorderlessAutoFit);

  // Needs both a device that supports a different first page and print processor mode 3. If either
  // fails, the check box and the list are hidden.
  const bool coverList = tree->IsDifferentFirstPageSupported() && working.I32(kPrintProcessorMode) == 3;
  bool showSource = true, showType = true;
  if (coverList) {
    ShowEnable(control(kDifferentPaper), true);
    place(kDifferentPaper);
    const bool checked = Checked(control(kDifferentPaper));
    ShowEnable(control(kCoverList), checked);
    if (checked) place(kCoverList);
    // The enabling check box appears for cover rows alone, since the page groups have no such
    // switch. A cover that is switched off also hides its source and type, because they have no
    // effect until it is on.
    const Group g = SelectedRowGroup();
    if (checked && IsCover(g)) {
      ShowWindow(control(paper_ids::kBackCover), SW_SHOW);
      Check(control(paper_ids::kBackCover), GroupEnabled(g) != 0);
      place(paper_ids::kBackCover);
      showSource = showType = GroupEnabled(g) != 0;
    } else {
      ShowWindow(control(paper_ids::kBackCover), SW_HIDE);
    }
  } else {
    for (int id : {kDifferentPaper, kCoverList}) ShowWindow(control(id), SW_HIDE);
  }
  if (!coverList || !Checked(control(kDifferentPaper))) {
    ShowWindow(control(paper_ids::kBackCover), SW_HIDE);
    _OPTITEM* source = Item(core, FeatureIdArg(4));
    // With the cover list out of use, a choice of source is offered from three options upward.
    showSource = OptionCount(source) >= 3;
    showType = tree->mediaTypeHidden() != 0;
  }
  for (int id : {kSourceLabel, kSourceCombo}) ShowWindow(control(id), showSource ? SW_SHOW : SW_HIDE);
  if (showSource) {
    place(kSourceLabel, 2);
    place(kSourceCombo);
  }
  for (int id : {kTypeLabel, kTypeCombo}) ShowWindow(control(id), showType ? SW_SHOW : SW_HIDE);
  if (showType) {
    place(kTypeLabel, 2);
    place(kTypeCombo);
  }
  // Showing and enabling are separate: a locked control stays visible but can't be changed.
  for (int id : {kSourceLabel, kSourceCombo}) EnableWindow(control(id), sourceLocked ? FALSE : TRUE);
  for (int id : {kTypeLabel, kTypeCombo}) EnableWindow(control(id), mediaTypeLocked ? FALSE : TRUE);

  _OPTITEM* back = Item(core, u"JXNBackCover");
  if (OptionCount(back) > 0) SetResourceText(828, control(kDifferentPaper), u"&Use Different Paper");
  else if (!exceptions) SetResourceText(3998, control(kDifferentPaper), u"&Use Different Paper/Covers");

  ShowWindow(control(kTransparencySeparator), has(u"OHTInterleave") ? SW_SHOW : SW_HIDE);
  if (has(u"OHTInterleave")) place(kTransparencySeparator);
  if (exceptions) {
    y += 22;
    place(kExceptionsLabel, 2);
    // The top of the list is saved before place() moves y past it. The constraint mark uses it to
    // stand beside the list, 4 pixels to the right, without taking a row of its own in the stack.
    const int listTop = y;
    place(kExceptionsList);
    if (HWND constraint = control(kConstraint); const ControlRect* r = recordedRect(kConstraint)) {
      const ControlRect* l = recordedRect(kExceptionsList);
      const int x = l ? int(l->rect.left) + l->width + 4 : int(r->rect.left);
      SetWindowPos(constraint, nullptr, x, listTop, r->width, r->height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    place(kExceptionsSettings);
  } else {
    // The mark of a constrained page exception belongs beside their list.
    ShowWindow(control(kConstraint), SW_HIDE);
  }
  for (int id : {kAutoCutter, kPrintedOn}) ShowWindow(control(id), SW_HIDE);

  // The imaging controls of the quality group show as its layout placed them.
  const PrintQualityControlSet quality = GetPrintQualityControlSet(context);
  for (int id : {kImaging, kImagingLabel}) ShowWindow(control(id), quality.hasPhotoFix ? SW_SHOW : SW_HIDE);
  ShowWindow(control(kRedEye), quality.hasRedEye ? SW_SHOW : SW_HIDE);
  // Every condition must hold: product class 0, the gloss feature present, a color device, color
  // mode chosen and a gloss option other than NoCmd.
  const bool bestGloss = tree->GetProductClass() == 0 && has(u"JXBestGloss") && tree->IsColorDevice() &&
                         working.U16(kColorMode) == DMCOLOR_COLOR && Option(core, u"JXBestGloss") != u"NoCmd";
  for (int id : {kGloss, kGlossLabel}) ShowWindow(control(id), bestGloss ? SW_SHOW : SW_HIDE);
}

// ---- page exceptions ----

void CJXPaperMediaTab::ShowPageExceptionsControls(PageContext*) {
  for (int id : {kCoverList, kDifferentPaper, paper_ids::kBackCover}) ShowEnable(control(id), false);
  for (int id : {kExceptionsLabel, kExceptionsList, kExceptionsSettings}) ShowEnable(control(id), true);
  ShowWindow(control(kConstraint), SW_HIDE);
  HWND list = control(kExceptionsList);
  for (const u16string& name : DisplayNames(Item(Core(), u"JXPageExceptions"))) {
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Item data 1 has the selectable bit set and the marked bit clear, in the coding that
    // RefreshPageExceptionsList uses.
    if (row >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(row), 1);
  }
}

bool CJXPaperMediaTab::IsTabSheetPrintingAvailable(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
  if (!printer) return false;
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  BidiCache cache(printer);
  // The value counts as support only if it was read, has at least one byte and that byte is 2. The
  // buffer is freed before the result is tested, so both ways out release it.
  const bool cached = cache.GetValue(0, u"TABBED-MEDIA-PRINTING", &data, &size, &type) && data && size >= 1 && data[0] == 2;
  delete[] data;
  if (!cached) return false;
  PrinterPort port(printer);
  // The port has to be classified before kind() is asked.
  port.ClassifyPort(false);
  // On USB, file and WSD ports the cached value is enough. On other ports the device must also
  // offer a media type named Tab, in whatever case.
  if (port.kind() == PORT_KIND_USB || port.kind() == PORT_KIND_FILE || port.kind() == PORT_KIND_WSD) return true;
  for (const u16string& name : DisplayNames(Item(core, FeatureIdArg(12))))
    if (platform::EqualsNoCase(name, u"Tab")) return true;
  (void)context;
  return false;
}

void CJXPaperMediaTab::RefreshPageExceptionsList(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  JXBlock working = tree_->workingSettings().View();
  for (int id : {kCoverList, kDifferentPaper, paper_ids::kBackCover}) ShowEnable(control(id), false);
  for (int id : {kExceptionsLabel, kExceptionsList, kExceptionsSettings}) ShowEnable(control(id), true);
  ShowWindow(control(kConstraint), SW_HIDE);
  DWORD kinds = 0;
  // One OR over the whole table tells which kinds occur at all, which is enough to mark the rows
  // below.
  for (size_t i = 0; i < kExceptionCount; ++i) kinds |= working.U32(kExceptionTable + i * kExceptionEntry + kExceptionKind);
  const int32_t nupCode = working.I32(kPagesPerSheet);
  const bool nup = nupCode >= 2 && nupCode <= 6, manual = working.I32(kManualDuplex) != 0,
             booklet = working.I32(kBooklet) != 0;
  const int32_t mode = tree_->GetTabPrintingMode();
  // Mode 1 turns tab sheets on without asking, mode 0 asks the printer, and other modes leave them
  // off.
  const bool tabs = mode == 1 || (mode == 0 && IsTabSheetPrintingAvailable(context));
  HWND list = control(kExceptionsList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // The flag starts at 0 and is set by the loop if a row can't be selected; it then decides
  // whether the constraint mark shows.
  exceptionsConstrained = 0;
  const std::vector<u16string> keys = Keywords(core, u"JXPageExceptions");
  const std::vector<u16string> names = DisplayNames(Item(core, u"JXPageExceptions"));
  for (size_t i = 0; i < keys.size() && i < names.size(); ++i) {
    const u16string& k = keys[i];
    if (k == u"TabSheetsInsertion" && !tabs) {
      // Refreshing the list also changes the working settings here: without support, the tab-sheet
      // data is cleared along with its row, so no stored tab sheets remain that the user can't
      // see.
      ClearTabSheetSection(working);
      continue;
    }
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].c_str()));
    if (row < 0) continue;
    bool selectable = true, marked = false;
    // Each kind has its own rule. Several pages per sheet, manual duplex or a booklet block blank
    // insertion, while chapter pages allow several pages per sheet within a booklet. Two pages per
    // sheet in a booklet without manual duplex therefore blocks the first and permits the second.
    if (k == u"CoverInsertion") marked = kinds & 8;
    else if (k == u"PrintedInsertion") marked = kinds & 4;
    else if (k == u"TabSheetsInsertion") marked = working.I32(kTabSheetCount) != 0;
    else if (k == u"BlankInsertion") selectable = !(nup || manual || booklet), marked = kinds & 2;
    else if (k == u"ChapterPages") selectable = !(manual || (nup && !booklet)), marked = kinds & 1;
    else continue;
    if (!selectable) exceptionsConstrained = 1;
    // Bit 0 says that the row can be selected and bit 1 that the table holds such an exception, so
    // 3 is a usable row in use and 2 one in use but blocked.
    SendMessageW(list, LB_SETITEMDATA, WPARAM(row), LPARAM((selectable ? 1 : 0) | (marked ? 2 : 0)));
  }
  // The reset dropped the selection, and rows may have moved because tab sheets were left out. The
  // row is found again by its kind instead of its old number.
  const int at = FindPageExceptionRow(selectedExceptionKind, context);
  if (at >= 0) SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
  ShowEnable(control(kConstraint), exceptionsConstrained != 0);
}

int32_t CJXPaperMediaTab::GetPageExceptionKind(int row, PageContext*) {
  HWND list = control(kExceptionsList);
  if (!list || row < 0 || row >= int(SendMessageW(list, LB_GETCOUNT, 0, 0))) return 0;
  // Tab sheets may be missing from the list, which shifts the rows after them, so the row's text
  // is matched with the option names to find its keyword.
  const u16string text = ListText(list, row);
  IJXCoreUIHelper* core = Core();
  const std::vector<u16string> keys = Keywords(core, u"JXPageExceptions");
  const std::vector<u16string> names = DisplayNames(Item(core, u"JXPageExceptions"));
  for (size_t i = 0; i < keys.size() && i < names.size(); ++i)
    if (names[i] == text) return KindOfKeyword(keys[i]);
  return 0;
}

// The reverse of GetPageExceptionKind. The first keyword of the kind decides, and -1 means either
// that the feature has no such keyword or that its name has no row in the list.
int CJXPaperMediaTab::FindPageExceptionRow(int32_t kind, PageContext*) {
  IJXCoreUIHelper* core = Core();
  const std::vector<u16string> keys = Keywords(core, u"JXPageExceptions");
  const std::vector<u16string> names = DisplayNames(Item(core, u"JXPageExceptions"));
  for (size_t i = 0; i < keys.size() && i < names.size(); ++i) {
    if (KindOfKeyword(keys[i]) != kind) continue;
    const LRESULT row = SendMessageW(control(kExceptionsList), LB_FINDSTRINGEXACT, WPARAM(-1),
                                     reinterpret_cast<LPARAM>(names[i].c_str()));
    return row == LB_ERR ? -1 : int(row);
  }
  return -1;
}

void CJXPaperMediaTab::UpdatePageExceptionsCheck(PageContext* context) {
  if (!context || !tree_) return;
  JXBlock working = tree_->workingSettings().View();
  // Sets the check box from the stored setting before UpdateCoverRows runs. When different paper
  // is off, the feeder features go back to option 0 as well, so they don't stay chosen without a
  // list to show them.
  if (working.I32(kUseDifferentPaper)) {
    Check(control(kDifferentPaper), true);
  } else if (!HasPageExceptions()) {
    Check(control(kDifferentPaper), false);
    SelectFeatureIndex(kBackFeeder, 0);
    SelectFeatureIndex(kFrontFeeder, 0);
  }
  UpdateCoverRows(context, true);
}

// ---- the handlers of 430, 431 and 427 ----

namespace {

// The keyword of the option whose display name is `name`; the option that
// was current stays current.
u16string CoverKeyword(IJXCoreUIHelper* core, const u16string& name) {
  char16_t* keyword = nullptr;
  u16string out;
  // The core hands back a keyword buffer that belongs to this function, so it is copied and then
  // deleted. Deleting is harmless when the call left the pointer null.
  if (SelectCoreOptionByName(core, u"JXCovers", name.c_str(), &keyword) == kCoreOk && keyword) out = keyword;
  delete[] keyword;
  return out;
}

}  // namespace

void CJXPaperMediaTab::OnDifferentPaperClicked(HWND page, PageContext* context) {
  IJXCoreUIHelper* core = Core();
  JXBlock working = tree_->workingSettings().View();
  const u16string others = CoverKeyword(core, GroupText(kOtherPages));
  const bool checked = Checked(control(kDifferentPaper));
  if (checked) {
    // The setting must be written before UpdateCoverRows, which reads it to decide between filling
    // the list and clearing the previews.
    working.SetI32(kUseDifferentPaper, 1);
    UpdateCoverRows(context, true);
    SelectInitialCoverRow(context);
    EnableWindow(control(kCoverList), TRUE);
    // First and last page start with the source and type of the other pages, so a group differs
    // only after the user changes it.
    for (int g : {kFirstPage, kLastPage}) {
      groupSourceIndex[g] = groupSourceIndex[kOtherPages];
      groupMediaTypeIndex[g] = groupMediaTypeIndex[kOtherPages];
      groupMediaTypeId[g] = groupMediaTypeId[kOtherPages];
    }
    // A feeder cover that was already enabled gets its stored tray selected again, since switching
    // different paper off resets both feeder features to 0.
    if (working.I32(FieldsOf(kBackCoverFromFeeder).enabled))
      SelectFeatureIndex(kBackFeeder, groupSourceIndex[kBackCoverFromFeeder]);
    if (working.I32(FieldsOf(kFrontCoverFromFeeder).enabled))
      SelectFeatureIndex(kFrontFeeder, groupSourceIndex[kFrontCoverFromFeeder]);
    FillSourceAndTypeLists(context);
    UpdateModifiedGroupMarks(context);
    OnCoverRowChanged(context);
    SelectFeatureIndex(u"JXCovers", 0);
  } else {
    ResetGroupSelections(context);
    ShowGroupSourceAndType(context, groupSourceIndex[kOtherPages], groupMediaTypeIndex[kOtherPages], false);
    working.SetI32(kUseDifferentPaper, 0);
    // Puts the core back on the other pages' entry, because the list that could change it is being
    // hidden.
    if (!others.empty()) SelectCoreFeatureOption(core, u"JXCovers", others.c_str(), 1);
    SelectFeatureIndex(kBackFeeder, 0);
    SelectFeatureIndex(kFrontFeeder, 0);
    auto& state = tree_->paperQuality;
    state.previewFrontCoverFeeder = state.previewFrontCover = state.previewBackCover = state.previewBackCoverFeeder =
        state.previewTabSheets = 0;
  }
  // The source list is filled before the layout, for both states of the check box.
  FillGroupSourceList(context);
  LayoutPaperOptionsGroup(context);
  if (checked) UpdateMediaTypeComboState(context);
  UpdateChangedState(page, context);
  RECT area{};
  // The preview doesn't redraw by itself when a setting changes, so the area covering its portrait
  // and landscape controls is invalidated.
  if (GetControlsInvalidRect(page, kPreviewPortrait, kPreviewLandscape, &area)) InvalidateRect(page, &area, TRUE);
}

void CJXPaperMediaTab::OnGroupCheckClicked(HWND page, PageContext* context) {
  IJXCoreUIHelper* core = Core();
  HWND list = control(kCoverList);
  // The name without its marker is needed here, because the core looks up the cover by its display
  // name.
  const u16string row = StripMarker(ListText(list, SendMessageW(list, LB_GETCURSEL, 0, 0)).c_str());
  const u16string keyword = CoverKeyword(core, row);
  const Group g = SelectedRowGroup();
  if (!keyword.empty()) {
    const u16string feeder = keyword + u"_InputBin";
    if (Checked(control(paper_ids::kBackCover))) {
      SetCoverGroupEnabled(context, 1);
      SetGroupEnabled(context, 1);
      if (g == kBackCoverFromFeeder) SelectFeatureIndex(kBackFeeder, groupSourceIndex[kBackCoverFromFeeder]);
      if (g == kFrontCoverFromFeeder) SelectFeatureIndex(kFrontFeeder, groupSourceIndex[kFrontCoverFromFeeder]);
    } else {
      SetCoverGroupEnabled(context, 0);
      SetGroupEnabled(context, 0);
      // Switching a cover off also sets its own source feature to option 0. Its group index is not
      // touched, which is what lets a feeder's tray be selected again when the cover is switched
      // on.
      SelectFeatureIndex(feeder.c_str(), 0);
    }
  }
  // Without a rebuild the selected row alone is rewritten, which updates its marker and preview
  // flag and keeps the selection.
  UpdateCoverRows(context, false);
  LayoutPaperOptionsGroup(context);
  UpdateMediaTypeComboState(context);
  FillGroupSourceList(context);
  UpdateChangedState(page, context);
  RECT area{};
  if (GetControlsInvalidRect(page, kPreviewPortrait, kPreviewLandscape, &area)) InvalidateRect(page, &area, TRUE);
}

void CJXPaperMediaTab::OnCoverListChanged(HWND page, PageContext* context) {
  IJXCoreUIHelper* core = Core();
  HWND list = control(kCoverList);
  const u16string row = StripMarker(ListText(list, SendMessageW(list, LB_GETCURSEL, 0, 0)).c_str());
  const u16string keyword = CoverKeyword(core, row);
  // The core is moved to the new cover before the lists are filled, so that they are built with
  // this cover as the current choice.
  if (!keyword.empty()) SelectCoreFeatureOption(core, u"JXCovers", keyword.c_str(), 1);
  FillSourceAndTypeLists(context);
  OnCoverRowChanged(context);
  // Runs after OnCoverRowChanged so that a feeder row ends with the trays of its own feature in
  // the source combo.
  FillGroupSourceList(context);
  LayoutPaperOptionsGroup(context);
  UpdateMediaTypeComboState(context);
  UpdateChangedState(page, context);
}
