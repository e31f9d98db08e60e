// The paper size, source and type combos of the Paper/Quality page: how they
// are filled, how a combo entry, an option index and a DeviceCapabilities id
// turn into one another, the input-source list and the dimensions text.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/ui_controls.h"
#include "platform/text.h"
#include "ui/core/jx_print_ui.h"
#include "ui/tabs/paper_media_tab.h"
#include "win32/compstui.h"
#include "win32/unidrv_ui.h"
#include "win32/user.h"

using std::u16string;

namespace {

// Option texts may be small integer resource ids stored in the pointer instead of addresses.
// Values below 0x10000 are such ids, and null falls in the same range, so a text must pass this
// test before it is read.
bool IsText(const char16_t* text) { return reinterpret_cast<uintptr_t>(text) >= 0x10000; }

IJXCoreUIHelper* CoreOf(PageContext* context) {
  return context && context->treeView ? context->treeView->coreHelper() : nullptr;
}

// An item comes back only when it also has its option type, so callers may go straight to the
// options. The selection is not checked: Sel can still be negative or out of range and needs its
// own test.
OPTITEM* ItemById(IJXCoreUIHelper* core, BYTE id) {
  OPTITEM* item = nullptr;
  if (!core || GetCoreItemByDMPubID(core, id, -1, &item) != kCoreOk || !item || !item->pOptType) return nullptr;
  return item;
}

int OptionCount(const OPTITEM* item) { return item && item->pOptType ? item->pOptType->Count : 0; }
// There is no bounds check here. The item must have passed ItemById or an equal test, and i must
// lie between 0 and OptionCount - 1.
const OPTPARAM& Param(const OPTITEM* item, int i) { return item->pOptType->pOptParam[i]; }

// Names lie back to back in slots of 24 characters, so index 2 starts at character 48. A name that
// fills its slot has no terminator, which is why the scan also stops at 24. The caller makes sure
// that binNames is set and the index is below binCount.
u16string BinName(const PrinterQueueInfo* queue, DWORD index) {
  const char16_t* at = queue->binNames + size_t(index) * 24;
  size_t n = 0;
  while (n < 24 && at[n]) ++n;
  return u16string(at, n);
}

HWND TabControl(PageContext* context, int id) {
  auto* tab = context ? static_cast<CJXPaperMediaTab*>(context->tab) : nullptr;
  return tab ? tab->control(id) : nullptr;
}

// Failure is reported as the one-character text \x1, because an empty text is a valid combo entry
// and could not be told apart from an error.
u16string ComboText(HWND combo, int entry) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(entry), 0);
  if (length == CB_ERR || length < 0) return u16string(1, u'\x1');
  // CB_GETLBTEXT writes a terminator after the text, so the buffer has one character more than the
  // reported length. The resize below removes it again.
  u16string text(size_t(length) + 1, u'\0');
  if (SendMessageW(combo, CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text.data())) == CB_ERR)
    return u16string(1, u'\x1');
  text.resize(size_t(length));
  if (text.size() > 255) text.resize(255);
  return text;
}

}  // namespace

// ---- CJXSourceDevmode ----

CJXSourceDevmode::~CJXSourceDevmode() { Clear(); }

void CJXSourceDevmode::Clear() {
  while (first_) {
    SourceEntry* next = first_->next;
    delete first_;
    first_ = next;
  }
  count_ = 0;
}

// The index given to an entry equals its place in the list, because entries only ever join at the
// end and Clear sets the count back to 0. A null name still makes an entry and uses up an index.
// False means that the allocation failed, and then the count is unchanged.
bool CJXSourceDevmode::Append(const char16_t* name) {
  auto* entry = new (std::nothrow) SourceEntry;
  if (!entry) return false;
  entry->index = count_++;
  for (size_t i = 0; name && i < 255 && name[i]; ++i) entry->name[i] = name[i];
  SourceEntry** tail = &first_;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return true;
}

void CJXSourceDevmode::Build(PageContext* context) { BuildSkipping(context, OPTPF_HIDE | OPTPF_DISABLED); }

// Makes the list that ties a source name to its place in the queue's bin table. Entry 0 is the
// queue's first bin; the source options that are not skipped follow, numbered without gaps. With
// options automatic, tray A, tray B (disabled) and tray C, Build gives tray A index 1 and tray C
// index 2. Without a core the former list is kept.
void CJXSourceDevmode::BuildSkipping(PageContext* context, BYTE skippedFlags) {
  IJXCoreUIHelper* core = CoreOf(context);
  if (!core) return;
  Clear();
  const char16_t* paperFeature = core->GetPDLType() == kPdlPostScript ? u"PageSize" : u"PaperSize";
  // No paper or media constraint may hide a source while the list is made.
  OPTITEM* media = ItemById(core, 12);
  OPTITEM* form = ItemById(core, 9);
  // Both selections are remembered before either is changed. The value -1 stands for an absent
  // item, and the restoring lines at the end skip negative values.
  const LONG mediaSel = media ? media->Sel : -1, formSel = form ? form->Sel : -1;
  if (media) SelectCoreFeatureOptionIndex(core, u"MediaType", 0, 1);
  if (form) SelectCoreFeatureOptionIndex(core, paperFeature, 0, 1);
  // The source item is read after paper and media were moved to their option 0, so the flags
  // tested in the loop are those that hold under these neutral selections.
  OPTITEM* source = ItemById(core, 4);
  const PrinterQueueInfo* queue = context->queueInfo;
  const u16string automatic = queue && queue->binNames && queue->binCount ? BinName(queue, 0) : u"";
  // Entry 0 is made even when the queue has no names, with an empty text then. The loop below
  // starts at option 1 and relies on place 0 being taken.
  bool room = Append(automatic.c_str());
  for (int i = 1; room && i < OptionCount(source); ++i) {
    const OPTPARAM& p = Param(source, i);
    if ((p.Flags & skippedFlags) || !IsText(p.pData)) continue;
    room = Append(p.pData);
  }
  char16_t* feeder = nullptr;
  if (room && OptionCount(source) > 0 && GetCoreFeatureOption(core, u"EnvFeeder", &feeder) == kCoreOk && feeder &&
      (platform::EqualsNoCase(feeder, u"INSTALLED") || platform::EqualsNoCase(feeder, u"TRUE"))) {
    // The feeder takes the text of the last source option, whatever its flags. If the loop has
    // already listed that option, its name is in the list twice, under two different indexes.
    const OPTPARAM& last = Param(source, OptionCount(source) - 1);
    Append(IsText(last.pData) ? last.pData : u"");
  }
  delete[] feeder;
  // Paper goes back first and media second, the reverse of the order in which they were moved.
  // This also runs when the list was cut short by a failed allocation, so the user's choices are
  // not lost.
  if (form && formSel >= 0) SelectCoreFeatureOptionIndex(core, paperFeature, formSel, 1);
  if (media && mediaSel >= 0) SelectCoreFeatureOptionIndex(core, u"MediaType", mediaSel, 1);
}

// ---- conversions ----

int OptionIndexFromComboText(PageContext* context, const char16_t* keyword, BYTE dmPubId, HWND combo, int entry) {
  IJXCoreUIHelper* core = CoreOf(context);
  if (!core || (!keyword && !dmPubId)) return -1;
  // A nonzero dmPubId decides which item is searched; the keyword is used for the lookup only when
  // dmPubId is 0.
  OPTITEM* item = dmPubId ? ItemById(core, dmPubId) : nullptr;
  if (!dmPubId && (core->GetFeatureItem(keyword, &item, -1, 0) != kCoreOk || !item || !item->pOptType)) return -1;
  if (!item) return -1;
  const u16string text = ComboText(combo, entry);
  // An unreadable entry must stop here. Further down, a text that matches nothing is answered with
  // a usable option, and an error would then look like a choice.
  if (text == u16string(1, u'\x1')) return -1;
  const bool automaticRule = (keyword && IsText(keyword) && u16string(keyword) == u"InputBin") || dmPubId == 4;
  const PrinterQueueInfo* queue = context->queueInfo;
  for (int i = 0; i < OptionCount(item); ++i) {
    const OPTPARAM& p = Param(item, i);
    if (p.Flags & OPTPF_HIDE) continue;
    // The source combo shows option 0 under the queue's first bin name and not under its own text,
    // so it is compared with that name alone. If it differs, the option's own text is not tried.
    if (i == 0 && automaticRule && queue && queue->binNames && queue->binCount) {
      if (BinName(queue, 0) == text) return 0;
      continue;
    }
    if (IsText(p.pData) && text == p.pData) return i;
  }
  // Nothing matched, so the first option that has a text and is neither hidden nor disabled is
  // returned. With option 0 hidden, option 1 disabled and option 2 free, the answer is 2; -1
  // remains only when no option qualifies.
  for (int i = 0; i < OptionCount(item); ++i) {
    const OPTPARAM& p = Param(item, i);
    if (IsText(p.pData) && !(p.Flags & (OPTPF_HIDE | OPTPF_DISABLED))) return i;
  }
  return -1;
}

// The way from option to bin id goes by name: option text, its position in the source combo, the
// entry of the source list, that entry's index, and last the queue's bin number. Option indexes
// cannot be used directly, since skipped options make the two numberings differ. Without bin
// tables the result is 0; otherwise the first bin's id is the fallback.
int32_t GetBinIdAtSourceOption(int32_t option, PageContext* context) {
  const PrinterQueueInfo* queue = context ? context->queueInfo : nullptr;
  if (!queue || !queue->binNumbers || !queue->binNames || queue->binCount == 0) return 0;
  const int32_t first = queue->binNumbers[0];
  IJXCoreUIHelper* core = CoreOf(context);
  OPTITEM* item = ItemById(core, 4);
  if (!item || option <= 0 || DWORD(option) >= queue->binCount || option >= OptionCount(item)) return first;
  auto* tab = static_cast<CJXPaperMediaTab*>(context->tab);
  if (!tab) return first;
  if (tab->sources().empty()) tab->sources().Build(context);
  const OPTPARAM& p = Param(item, option);
  const u16string name = IsText(p.pData) ? p.pData : u"";
  const int position = FindComboItemByText(name.c_str(), tab->control(paper_ids::kSourceCombo));
  const SourceEntry* entry = tab->sources().first();
  // The combo position only says where to start looking. If the entry there has another name, the
  // search goes on through later entries. A name missing from the combo starts at the first entry,
  // and one that is never found leaves index 0.
  for (int k = 0; k < position && entry; ++k) entry = entry->next;
  int32_t index = 0;
  if (entry) {
    if (name == entry->name) {
      index = entry->index;
    } else {
      for (const SourceEntry* later = entry->next; later; later = later->next)
        if (name == later->name) {
          index = later->index;
          break;
        }
    }
  }
  // The list can hold more entries than the queue has bins, so an index beyond the table falls
  // back to the first bin.
  if (index < 0 || DWORD(index) >= queue->binCount) index = 0;
  return queue->binNumbers[index];
}

// The reverse of GetBinIdAtSourceOption, found by trying the entries and asking that function for
// the id of each. The queue's first bin is answered with the combo position of its name; other ids
// are answered with an option index. An id that is not found gives 0.
int32_t GetSourceIndexForBinId(int32_t id, PageContext* context) {
  const PrinterQueueInfo* queue = context ? context->queueInfo : nullptr;
  if (!queue || !queue->binNumbers || !queue->binNames || queue->binCount == 0) return 0;
  OPTITEM* item = ItemById(CoreOf(context), 4);
  if (!item) return 0;
  HWND combo = TabControl(context, paper_ids::kSourceCombo);
  if (id == queue->binNumbers[0]) {
    const int at = FindComboItemByText(BinName(queue, 0).c_str(), combo);
    return at < 0 ? 0 : at;
  }
  int32_t remembered = -1;
  for (DWORD i = 1; i < queue->binCount; ++i) {
    const int option = FindOptParamForComboItem(int(i), combo, item);
    if (option < 0) continue;
    const int32_t entryId = GetBinIdAtSourceOption(option, context);
    if (entryId == id || (entryId == 1256 && id == 269)) return option;
    // Second choice for ids above 258 without a match of their own. If no entry has id 300 but one
    // has 258, that entry's option is returned; for id 200 the result would be 0. When several
    // entries have 258, the last one counts.
    if (entryId == 258 && id > 258) remembered = option;
  }
  return remembered < 0 ? 0 : remembered;
}

// Media types need no matching by name: the option index is used directly as the place in the
// queue's table. An index out of range, -1 included, gives the first id, and 0 is returned when
// the queue has no table.
int32_t GetMediaTypeIdAt(int32_t option, PageContext* context) {
  const PrinterQueueInfo* queue = context ? context->queueInfo : nullptr;
  if (!queue || !queue->mediaTypeNumbers || !queue->mediaTypeNames || queue->mediaTypeCount == 0) return 0;
  const int32_t first = int32_t(queue->mediaTypeNumbers[0]);
  if (option < 0 || DWORD(option) >= queue->mediaTypeCount || !ItemById(CoreOf(context), 12)) return first;
  return int32_t(queue->mediaTypeNumbers[option]);
}

int32_t GetMediaTypeIndexForId(int32_t id, PageContext* context) {
  const PrinterQueueInfo* queue = context ? context->queueInfo : nullptr;
  if (!queue || !queue->mediaTypeNames || !queue->mediaTypeNumbers) return 0;
  OPTITEM* item = ItemById(CoreOf(context), 12);
  if (!item) return 0;
  // The loop stops at the shorter of the two tables, as the same index reads both. An id that is
  // not found also returns 0, so the caller cannot tell it from a match on option 0.
  for (DWORD i = 0; i < queue->mediaTypeCount && int(i) < OptionCount(item); ++i)
    if (int32_t(queue->mediaTypeNumbers[i]) == id && IsText(Param(item, int(i)).pData)) return int32_t(i);
  return 0;
}

// Width and height come in tenths of a millimetre and are swapped when portrait is false: 2100 by
// 2970 then reads 297 × 210. For inches they are divided by 254, so 2159 becomes 8.5.
u16string FormatPaperDimensions(int32_t width, int32_t height, bool millimetres, bool portrait) {
  const int32_t a = portrait ? width : height, b = portrait ? height : width;
  if (millimetres) {
    auto round = [](int32_t tenths) {
      const float v = float(tenths) / 10.0f;
      // Rounds to the nearest millimetre, with an exact half going down. 2794 is 279.4: the
      // ceiling 280 is 0.6 away, so 279 is taken. 2159 is 215.9 and stays at 216, while 2155 gives
      // 215.
      float r = std::ceil(v);
      if (r - v >= 0.5f) r = std::floor(v);
      return int(r);
    };
    char text[64];
    std::snprintf(text, sizeof text, "%d \xC3\x97 %d", round(a), round(b));
    return platform::FromUtf8(text);
  }
  char16_t* x = nullptr;
  char16_t* y = nullptr;
  CJXUtility::FormatLocaleDecimal(float(a / 254.0), &x);
  CJXUtility::FormatLocaleDecimal(float(b / 254.0), &y);
  u16string out = u16string(x ? x : u"") + u" \u00D7 " + (y ? y : u"");
  delete[] x;
  delete[] y;
  return out;
}

int SelectMediaTypeByName(PageContext* context, const char16_t* name) {
  IJXCoreUIHelper* core = CoreOf(context);
  OPTITEM* item = ItemById(core, 12);
  if (!item || !name) return 0;
  for (int i = 0; i < OptionCount(item); ++i) {
    OPTPARAM& p = item->pOptType->pOptParam[i];
    if (!IsText(p.pData) || u16string(p.pData) != name) continue;
    const bool disabled = (p.Flags & OPTPF_DISABLED) != 0;
    // The disabled mark is lifted only for the length of the selection call and then put back, so
    // the option stays marked as constrained although it is now selected.
    if (disabled) p.Flags &= ~DWORD(OPTPF_DISABLED);
    SelectItemOption(core, item, i);
    if (disabled) p.Flags |= OPTPF_DISABLED;
    return 1;
  }
  return 0;
}

bool LookupBorderlessPaper(PageContext* context, char16_t out[256]) {
  if (!out) return false;
  // The buffer is emptied before any test, so a caller that ignores the result still finds a
  // terminated text after a failure.
  out[0] = 0;
  IJXCoreUIHelper* core = CoreOf(context);
  CJXXmlParser* parser = context && context->ui ? context->ui->GetXmlParser() : nullptr;
  if (!core || !parser || !parser->loaded) return false;
  char16_t* paper = nullptr;
  if (GetCoreFeatureOption(core, u"PaperSize", &paper) != kCoreOk || !paper) return false;
  float left = 0, top = 0, right = 0, bottom = 0;
  char16_t partner[XMLParserBase::kPartnerChars] = {};
  IXMLDOMNodeList* entries = parser->section(kXmlBorderless);
  IXMLDOMNode* first = nullptr;
  if (entries) entries->get_item(0, &first);
  const bool found = first && parser->GetBorderlessOverspray(first, paper, partner, &left, &top, &right, &bottom);
  if (first) first->Release();
  delete[] paper;
  if (!found) return false;
  size_t n = 0;
  while (n < 255 && partner[n]) out[n] = partner[n], ++n;
  out[n] = 0;
  // A partner of 255 characters or more may have been cut, and a cut keyword could never be
  // compared reliably, so it is reported as not found.
  return n < 255;
}

bool HasBorderlessPaper(PageContext* context) {
  char16_t partner[256] = {};
  return LookupBorderlessPaper(context, partner) && partner[0];
}

// ---- the lists of the page ----

void CJXPaperMediaTab::HideInserterSources(PageContext* context) {
  IJXCoreUIHelper* core = CoreOf(context);
  OPTITEM* source = ItemById(core, 4);
  if (!source) return;
  for (const char16_t* feature : {u"InputSlot", u"InputBin"}) {
    char16_t** keywords = nullptr;
    int32_t count = 0;
    if (core->EnumOptions(feature, &keywords, &count, -1, 0) != kCoreOk || !keywords) continue;
    // Keywords and options are matched by index alone. That holds only when both lists have the
    // same length; otherwise the hide flag could land on the wrong tray.
    if (count == OptionCount(source))
      for (int32_t i = 0; i < count; ++i)
        if (keywords[i] && (u16string(keywords[i]) == u"InsUpH1" || u16string(keywords[i]) == u"InsLwH1" ||
                            u16string(keywords[i]) == u"InsUnit"))
          source->pOptType->pOptParam[i].Flags |= OPTPF_HIDE;
    FreePointerArray(reinterpret_cast<void**>(keywords), count);
  }
}

void CJXPaperMediaTab::FillSourceCombo(HWND combo, PageContext* context) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  CJXTreeView* tree = context ? context->treeView : nullptr;
  if (!tree) return;
  const PrinterQueueInfo* queue = context->queueInfo;
  const bool automatic = queue && queue->binNames && queue->binCount;
  if (automatic) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(BinName(queue, 0).c_str()));
  // Option 0 of the source item is the automatic source the queue's first
  // name already stands for. Listed a second time it would shift every tray
  // one place against the input-source list, and each tray would then read
  // back as the automatic bin; so it is kept out of the fill.
  OPTITEM* item = automatic ? ItemById(CoreOf(context), 4) : nullptr;
  OPTPARAM* first = item && OptionCount(item) > 0 ? &item->pOptType->pOptParam[0] : nullptr;
  // The whole flag byte is kept and restored, not just the hide bit cleared, so an option that was
  // hidden before this call is still hidden after it.
  const BYTE flags = first ? first->Flags : 0;
  if (first) first->Flags |= OPTPF_HIDE;
  tree->SyncControlWithFeature(4, nullptr, combo, nullptr, nullptr, 5, 0, 0, nullptr);
  if (first) first->Flags = flags;
}

void CJXPaperMediaTab::PersistInputSlot(PageContext* context) {
  IJXCoreUIHelper* core = CoreOf(context);
  if (!core || !context->ui) return;
  const char16_t* feature = core->GetPDLType() == kPdlPostScript ? u"InputSlot" : u"InputBin";
  char16_t* option = nullptr;
  if (GetCoreFeatureOption(core, feature, &option) == kCoreOk && option)
    context->ui->SetPersistentFeatureOption(feature, option, 0);
  delete[] option;
}

void CJXPaperMediaTab::PersistPaperSize(PageContext* context) {
  IJXCoreUIHelper* core = CoreOf(context);
  if (!core || !context->ui) return;
  const bool postScript = core->GetPDLType() == kPdlPostScript;
  const char16_t* feature = postScript ? u"PageSize" : u"PaperSize";
  // The form's selected index goes along as the last argument for PaperSize. For PageSize, or when
  // there is no form item, that argument is 0.
  OPTITEM* form = postScript ? nullptr : ItemById(core, 9);
  char16_t* option = nullptr;
  if (GetCoreFeatureOption(core, feature, &option) == kCoreOk && option)
    context->ui->SetPersistentFeatureOption(feature, option, form ? int32_t(form->Sel) : 0);
  delete[] option;
}

void CJXPaperMediaTab::FillSourceAndTypeLists(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  HWND source = control(paper_ids::kSourceCombo), type = control(paper_ids::kTypeCombo);
  const int32_t productClass = tree->GetProductClass();
  // Must come before the combo is filled: the hide flags set here are what keeps the inserter
  // sources out of the list.
  if (productClass == 1 || productClass == 3) HideInserterSources(context);
  FillSourceCombo(source, context);
  if (popupTypeListMode_) {
    HANDLE printer = tree->coreHelper() ? tree->coreHelper()->GetPrinterHandle() : nullptr;
    DWORD value = 0, kind = 0, needed = 0;
    // Makes sure that the queue has a MediaType value, writing 0 when it cannot be read. The value
    // that was read is not used here, and a failed write is ignored.
    if (printer && GetPrinterDataW(printer, const_cast<LPWSTR>(u"MediaType"), &kind, reinterpret_cast<LPBYTE>(&value),
                                   sizeof value, &needed) != ERROR_SUCCESS) {
      value = 0;
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"MediaType"), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                      sizeof value);
    }
    FillPopupTypeList(type, context);
  } else {
    tree->SyncControlWithFeature(12, nullptr, type, nullptr, nullptr, 1, 0, 0, nullptr);
  }
  tree->SyncControlWithFeature(0, u"JXPhotoFixLaser", control(paper_ids::kImaging), nullptr, nullptr, 1, 0, 0,
                               nullptr);
  tree->SyncControlWithFeature(0, u"JXBestGloss", control(paper_ids::kGloss), nullptr, nullptr, 1, 0, 0, nullptr);
  tree->SyncControlWithFeature(0, u"JXRedEyeReduction", control(paper_ids::kRedEye), nullptr, nullptr, 1, 1, 0,
                               nullptr);
  IJXCoreUIHelper* core = tree->coreHelper();
  // Without the JXJPEGReduction feature, the matching imaging choice is taken out again after the
  // fill. It is found by its shown text, because the combo does not hold keywords; entries below
  // it move up one place.
  if (core && !core->HasFeature(u"JXJPEGReduction", -1, 0)) {
    OPTITEM* photo = nullptr;
    char16_t** keywords = nullptr;
    int32_t count = 0;
    if (core->GetFeatureItem(u"JXPhotoFixLaser", &photo, -1, 0) == kCoreOk && photo && photo->pOptType &&
        core->EnumOptions(u"JXPhotoFixLaser", &keywords, &count, -1, 0) == kCoreOk && keywords) {
      for (int32_t i = 0; i < count && i < OptionCount(photo); ++i)
        if (keywords[i] && u16string(keywords[i]) == u"JPEGREDUCTION" && IsText(Param(photo, i).pData)) {
          const LRESULT at = SendMessageW(control(paper_ids::kImaging), CB_FINDSTRINGEXACT, WPARAM(-1),
                                          reinterpret_cast<LPARAM>(Param(photo, i).pData));
          if (at != CB_ERR) SendMessageW(control(paper_ids::kImaging), CB_DELETESTRING, WPARAM(at), 0);
        }
    }
    if (keywords) FreePointerArray(reinterpret_cast<void**>(keywords), count);
  }
}

void CJXPaperMediaTab::RefreshTypeList(PageContext* context) {
  CJXTreeView* tree = context->treeView;
  HWND type = control(paper_ids::kTypeCombo);
  if (!popupTypeListMode_) {
    tree->SyncControlWithFeature(12, u"MediaType", type, nullptr, nullptr, 1, 0, 0, nullptr);
    tree->SyncControlWithFeature(12, u"MediaType", type, nullptr, nullptr, 2, 0, 0, nullptr);
    return;
  }
  OPTITEM* media = ItemById(Core(), 12);
  if (media && media->Sel >= 0 && media->Sel < OptionCount(media) && IsText(Param(media, media->Sel).pData))
    AddChosenMediaType(context, Param(media, media->Sel).pData);
  else
    FillPopupTypeList(type, context);
}

// Because the order may differ from the form item's, a combo position here is not an option index.
// Other methods translate with FindComboItemByText and FindOptParamForComboItem.
void CJXPaperMediaTab::FillSizeCombo(PageContext* context) {
  // The helper XML may give the papers in its own order; else the form
  // item's order.
  HWND size = control(paper_ids::kSizeCombo);
  if (!context->treeView->FillPaperSizeList(size, context->xmlParser))
    context->treeView->SyncControlWithFeature(9, nullptr, size, nullptr, nullptr, 1, 0, 0, nullptr);
}

// Refilling empties the combo's selection, so the form's current option is looked up by text and
// selected again. Only when that fails are scaling, dimensions, types and quality brought up to
// date here. A nonzero skipMacros keeps the paper's rules from running, which initialisation and
// activation need.
void CJXPaperMediaTab::RefreshSizeList(PageContext* context, int skipMacros) {
  HWND size = control(paper_ids::kSizeCombo);
  UpdateSizeDimensionsText(context);
  FillSizeCombo(context);
  OPTITEM* form = ItemById(Core(), 9);
  bool selected = false;
  if (form && form->Sel >= 0 && form->Sel < OptionCount(form) && IsText(Param(form, form->Sel).pData)) {
    const int at = FindComboItemByText(Param(form, form->Sel).pData, size);
    selected = at >= 0 && SendMessageW(size, CB_SETCURSEL, WPARAM(at), 0) != CB_ERR;
  }
  if (!selected) {
    UpdateScalingForSize(context);
    UpdateSizeDimensionsText(context);
    RefreshTypeList(context);
    UpdatePrintQualityControls(context);
  }
  if (!skipMacros && context->xmlParser && context->xmlParser->loaded)
    context->xmlParser->RunFeatureMacros(PaperFeature(), Core());
}

void CJXPaperMediaTab::SelectCurrentSource(PageContext* context) {
  const PrinterQueueInfo* queue = context->queueInfo;
  if (queue && groupSourceIndex[kOtherPages] >= 0 && DWORD(groupSourceIndex[kOtherPages]) < queue->binCount)
    SelectCoreItemByDMPubID(Core(), 4, -1, groupSourceIndex[kOtherPages]);
}

// Carries the size combo's choice into the core. No selection, or an entry without an option,
// leaves everything as it was. Setting the combo from code sends no change notice, so code that
// picks a size calls this itself.
void CJXPaperMediaTab::ApplyPaperSizeSelection(PageContext* context) {
  IJXCoreUIHelper* core = Core();
  OPTITEM* form = ItemById(core, 9);
  HWND size = control(paper_ids::kSizeCombo);
  const LRESULT entry = SendMessageW(size, CB_GETCURSEL, 0, 0);
  const int option = form && entry != CB_ERR ? FindOptParamForComboItem(int(entry), size, form) : -1;
  if (option < 0) return;
  OPTPARAM& p = form->pOptType->pOptParam[option];
  const bool disabled = (p.Flags & OPTPF_DISABLED) != 0;
  if (disabled) p.Flags &= ~DWORD(OPTPF_DISABLED);
  SelectItemOption(core, form, option);
  if (disabled) p.Flags |= OPTPF_DISABLED;
  JXBlock working = context->treeView->workingSettings().View();
  // From here on only the target paper is concerned. If the field at 2896 is set, the value at
  // 2900 keeps what it has, although the paper itself was already changed.
  if (working.U32(2896)) return;
  if (context->treeView->IsLargePaperSelected(context->queueInfo)) {
    context->treeView->SelectHalfSizeTargetPaper();
  } else if (!context->treeView->IsBorderlessPaperSelected() && !context->treeView->IsTargetSizeLocked()) {
    DEVMODEW* dm = core ? core->GetDevMode() : nullptr;
    if (dm) working.SetU32(2900, DWORD(dm->dmPaperSize));
  }
}

void CJXPaperMediaTab::UpdateSizeDimensionsText(PageContext* context) {
  CJXTreeView* tree = context ? context->treeView : nullptr;
  IJXCoreUIHelper* core = Core();
  DEVMODEW* dm = publicDevmode_ ? publicDevmode_ : core ? core->GetDevMode() : nullptr;
  if (!tree || !core || !context->queueInfo || !dm) return;
  int32_t width = 0, height = 0;
  // An unknown paper or a zero side leaves the former text standing, instead of showing an empty
  // or zero size.
  if (!GetPaperSizeDimensions(int16_t(dm->dmPaperSize), &width, &height, context->queueInfo, core) || !width ||
      !height)
    return;
  JXBlock working = tree->workingSettings().View();
  const bool mm = working.U32(5832) != 0;
  const u16string unit = mm ? Text(3334, u"mm") : Text(3333, u"inches");
  const bool portrait = working.U16(48) != 2;
  const u16string text = FormatPaperDimensions(width, height, mm, portrait) + u" " + unit;
  size_t n = 0;
  // The text is also kept in the object because WM_DRAWITEM paints from this buffer and not from
  // the window's own text.
  for (; n < 255 && n < text.size(); ++n) sizeDimensionText_[n] = text[n];
  sizeDimensionText_[n] = 0;
  SetWindowTextW(control(paper_ids::kSizeDimensions), sizeDimensionText_);
}

void CJXPaperMediaTab::ResetGroupSelections(PageContext* context) {
  JXBlock working = context->treeView->workingSettings().View();
  const int32_t source = working.I32(4200), media = working.I32(4204);
  const bool mediaIds = context->queueInfo && context->queueInfo->mediaTypeNumbers;
  for (int g : {kBackCover, kFrontCover}) groupSourceIndex[g] = GetSourceIndexForBinId(source, context);
  for (int g : {kBackCover, kFrontCover, kBackCoverFromFeeder, kFrontCoverFromFeeder}) {
    groupMediaTypeIndex[g] = mediaIds ? GetMediaTypeIndexForId(media, context) : 0;
    groupMediaTypeId[g] = media;
  }
  SendMessageW(control(paper_ids::kBackCover), BM_SETCHECK, BST_UNCHECKED, 0);
  // The first page is the model: the last page and the other pages copy its source and media
  // index. Its own index is not changed, only its media id is worked out again from that index at
  // the end.
  for (int g : {kOtherPages, kLastPage}) {
    groupSourceIndex[g] = groupSourceIndex[kFirstPage];
    groupMediaTypeIndex[g] = groupMediaTypeIndex[kFirstPage];
    groupMediaTypeId[g] = GetMediaTypeIdAt(groupMediaTypeIndex[kFirstPage], context);
  }
  groupMediaTypeId[kFirstPage] = GetMediaTypeIdAt(groupMediaTypeIndex[kFirstPage], context);
}

bool CJXPaperMediaTab::SelectBorderlessPaperSize(PageContext* context) {
  char16_t partner[256] = {};
  if (!LookupBorderlessPaper(context, partner)) return false;
  HWND size = control(paper_ids::kSizeCombo);
  const int count = int(SendMessageW(size, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const u16string text = ComboText(size, i);
    char16_t* keyword = nullptr;
    const bool match = SelectCoreOptionByName(Core(), u"PaperSize", text.c_str(), &keyword) == kCoreOk && keyword &&
                       u16string(keyword) == partner;
    delete[] keyword;
    if (!match) continue;
    if (SendMessageW(size, CB_SETCURSEL, WPARAM(i), 0) == CB_ERR) return false;
    ApplyPaperSizeSelection(context);
    return true;
  }
  return false;
}
