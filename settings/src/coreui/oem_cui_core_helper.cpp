/*
 * Reads and changes the options of a printer property sheet through the core driver's OPTITEM
 * array and its DrvGetDriverSetting and DrvUpdateUISetting callbacks. A feature argument is either
 * a keyword string or a small number stored in the pointer itself, and Find sends it to the
 * matching search. Changes are reported to the core driver, mainly by Select and Update. The
 * sheet's option texts are not option keywords, so several methods select each option in turn and
 * read the setting back with GetOption. Strings and lists handed out belong to the caller.
 */
#include "settings/coreui/oem_cui_core_helper.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "platform/text.h"
#include "settings/devmode/private_devmode.h"
#include "win32/strings.h"

namespace {

// Pointer values 0 to 255 count as numeric ids, so a null feature is id 0. Test this before
// reading a feature as a string.
bool IsId(JXFeatureArg feature) { return reinterpret_cast<uintptr_t>(feature) < 256; }
uintptr_t IdOf(JXFeatureArg feature) { return reinterpret_cast<uintptr_t>(feature); }

// Windows resource convention: a value below 0x10000 in a string pointer is a resource id, not an
// address, and must not be dereferenced.
bool IsText(const char16_t* p) { return reinterpret_cast<uintptr_t>(p) >= 0x10000; }

// The trailing () zeroes the buffer, which supplies the terminator: "Tray1" takes 12 bytes, 10
// copied and 2 left zero. The memory is a BYTE array, so it has to be released with delete[] on a
// BYTE pointer, as HasFeature does.
char16_t* NewWide(std::u16string_view text) {
  BYTE* buffer = new (std::nothrow) BYTE[(text.size() + 1) * sizeof(char16_t)]();
  if (!buffer) return nullptr;
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  return reinterpret_cast<char16_t*>(buffer);
}

// Slots start out null, so a list that was only partly filled can be told apart from a full one. A
// count of 0 still allocates one slot, which keeps null as the sign of a failed allocation.
char16_t** NewList(size_t count) {
  return reinterpret_cast<char16_t**>(new (std::nothrow) BYTE[(count ? count : 1) * sizeof(char16_t*)]());
}

void FreeList(char16_t** list, size_t count) { FreePointerArray(reinterpret_cast<void**>(list), static_cast<int>(count)); }

// The driver's keyword hangs off the item's UserData. Items without it yield null, and the loops
// below pass over them.
const char* ItemKeyword(const OPTITEM& item) {
  const auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  return data ? data->pKeyWordName : nullptr;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which plain
  // char can hold for non-ASCII bytes.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

JXOemCUICoreHelper::JXOemCUICoreHelper(OEMCUIPPARAM* param, IPrintCoreHelper* coreHelper)
    : param_(param), core_(coreHelper) {
  // param_ and uiobj_ are borrowed and must outlive this object. Only the core helper is reference
  // counted, with the AddRef here paired with the Release in the destructor.
  if (param_) uiobj_ = param_->poemuiobj;
  if (core_) core_->AddRef();
}

JXOemCUICoreHelper::~JXOemCUICoreHelper() {
  if (core_) core_->Release();
}

// Three outcomes matter to callers: not found leaves *item null, a match with option data gives
// kCoreOk, and a match without pOptType gives kCoreFailed but still sets *item. HideFeature and
// DisableFeature test the item instead of the code, so they also work on items that have no option
// list.
int JXOemCUICoreHelper::FindByKeyword(JXFeatureArg feature, OPTITEM** item) {
  *item = nullptr;
  if (!param_ || !feature) return kCoreNotFound;
  const std::string narrow = platform::ToAnsi(feature);
  for (DWORD i = 0; i < param_->cDrvOptItems; ++i) {
    OPTITEM& candidate = param_->pDrvOptItems[i];
    const char* keyword = ItemKeyword(candidate);
    if (keyword && EqualNoCase(keyword, narrow)) {
      *item = &candidate;
      return candidate.pOptType ? kCoreOk : kCoreFailed;
    }
  }
  return kCoreNotFound;
}

// Unlike the keyword search, kCoreOk here does not promise a pOptType, so callers check it
// themselves before touching options.
int JXOemCUICoreHelper::FindById(uintptr_t id, int32_t occurrence, OPTITEM** item) {
  *item = nullptr;
  if (!HasContext()) return kCoreNotFound;
  int32_t seen = 0;
  for (DWORD i = 0; i < param_->cDrvOptItems; ++i) {
    OPTITEM& candidate = param_->pDrvOptItems[i];
    if (candidate.DMPubID != id) continue;
    // Id 0 may be shared by several items, so occurrence picks among them, counting from 0:
    // occurrence 2 takes the third item with id 0. Other ids take the first match and ignore
    // occurrence. An occurrence of -1 never matches id 0.
    if (id != 0 || seen++ == occurrence) {
      *item = &candidate;
      return kCoreOk;
    }
  }
  return kCoreNotFound;
}

int JXOemCUICoreHelper::Find(JXFeatureArg feature, int32_t occurrence, OPTITEM** item) {
  return IsId(feature) ? FindById(IdOf(feature), occurrence, item) : FindByKeyword(feature, item);
}

// Expects item->Sel to hold the new selection already, with the old one passed separately. It uses
// uiobj_ unchecked, so each caller tests HasContext() first. A missing callback counts as failure.
bool JXOemCUICoreHelper::Update(OPTITEM* item, LONG previous, uint32_t mode) {
  auto update = uiobj_->pOemUIProcs->DrvUpdateUISetting;
  return update && update(uiobj_, item, static_cast<DWORD>(previous), mode);
}

// The order is fixed: remember the old selection, store the new one, mark the item changed, then
// notify the driver. If the driver refuses, Sel keeps the new index; nothing is rolled back here.
bool JXOemCUICoreHelper::Select(OPTITEM* item, LONG index, uint32_t mode) {
  const LONG previous = item->Sel;
  item->Sel = index;
  item->Flags |= OPTIF_CHANGED;
  // Stays null when the item has no options or the index is out of range, so only the overlay
  // handling is skipped; the update is still sent.
  OPTPARAM* param = (item->pOptType && index >= 0 && index < item->pOptType->Count) ? &item->pOptType->pOptParam[index]
                                                                                    : nullptr;
  // A warning overlay would make the core driver refuse the selection.
  const bool warned = param && (param->Flags & OPTPF_OVERLAY_WARNING_ICON);
  // The flag is cleared just for the call and put back whatever the result, because other methods
  // read it as a mark of an unavailable option.
  if (warned) param->Flags &= ~OPTPF_OVERLAY_WARNING_ICON;
  const bool ok = Update(item, previous, mode);
  if (warned) param->Flags |= OPTPF_OVERLAY_WARNING_ICON;
  return ok;
}

// Asks twice: the first call, with no buffer, only fetches the size, and the second fills the
// buffer. *value is written only on success.
int JXOemCUICoreHelper::ReadSetting(const std::string& keyword, std::u16string* value) {
  auto get = uiobj_->pOemUIProcs->DrvGetDriverSetting;
  if (!get) return kCoreFailed;
  DWORD needed = 0, count = 0;
  get(uiobj_, keyword.c_str(), nullptr, 0, &needed, &count);
  // One extra zero byte guarantees a terminator even if the driver fills all the bytes it asked
  // for. An empty string is treated like a missing setting.
  std::vector<char> buffer(needed + 1, 0);
  if (needed == 0 || !get(uiobj_, keyword.c_str(), buffer.data(), needed, &needed, &count) || !buffer[0])
    return kCoreNotFound;
  *value = platform::FromAnsi(buffer.data());
  return kCoreOk;
}

// The result differs by kind of feature: an id yields the display text of the selected option from
// the sheet, while a keyword yields the option keyword from the driver's settings, whether or not
// the sheet has an item for it. *option is written only on success.
int JXOemCUICoreHelper::GetOption(JXFeatureArg feature, char16_t** option, int32_t occurrence, uint32_t) {
  if (!HasContext() || !option) return kCoreFailed;
  if (IsId(feature)) {
    OPTITEM* item = nullptr;
    int rc = FindById(IdOf(feature), -1, &item);
    (void)occurrence;
    if (rc != kCoreOk) return rc;
    // An item without options or with a selection outside the list gives the same code as a text
    // that is a resource id.
    if (!item->pOptType || item->Sel < 0 || item->Sel >= item->pOptType->Count) return kCoreOptionTextIsResourceId;
    const char16_t* text = item->pOptType->pOptParam[item->Sel].pData;
    if (!IsText(text)) return kCoreOptionTextIsResourceId;
    char16_t* copy = NewWide(text);
    if (!copy) return kCoreOutOfMemory;
    *option = copy;
    return kCoreOk;
  }
  std::u16string value;
  int rc = ReadSetting(platform::ToAnsi(feature), &value);
  if (rc != kCoreOk) return rc;
  char16_t* copy = NewWide(value);
  if (!copy) return kCoreOutOfMemory;
  *option = copy;
  return kCoreOk;
}

// Finds the position of the current setting within the list from EnumOptions. *index is written
// only on a match, and kCoreOk can come back with it untouched, for example when the list cannot
// be built, so callers should preset it.
int JXOemCUICoreHelper::GetOptionIndex(JXFeatureArg feature, int32_t* index, int32_t, uint32_t) {
  if (!HasContext() || !index || IsId(feature)) return kCoreFailed;
  OPTITEM* item = nullptr;
  FindByKeyword(feature, &item);
  std::u16string current;
  int rc = ReadSetting(platform::ToAnsi(feature), &current);
  if (rc != kCoreOk || !item || !item->pOptType) return rc;
  // The sheet's option texts are display names: find the current option's
  // name by selecting each option in turn.
  char16_t** keywords = nullptr;
  int32_t count = 0;
  // Without a core helper, or for paper sizes, this call moves the sheet's selection through the
  // options and back again.
  if (EnumOptions(feature, &keywords, &count, -1, 0) != kCoreOk) return rc;
  for (int32_t i = 0; i < count; ++i) {
    if (keywords[i] && _wcsicmp(keywords[i], current.c_str()) == 0) {
      *index = i;
      break;
    }
  }
  FreeList(keywords, count);
  return rc;
}

int JXOemCUICoreHelper::GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t occurrence, uint32_t) {
  if (!param_ || !item || !param_->pDrvOptItems) return kCoreFailed;
  return Find(feature, occurrence, item);
}

// The test runs from the text to the item: the first item whose keyword occurs inside the given
// text wins. Text "InputSlotExtra" matches an item with keyword "InputSlot", not the reverse. The
// comparison is case sensitive, unlike FindByKeyword.
int JXOemCUICoreHelper::GetFeatureItemContaining(const char16_t* text, _OPTITEM** item, uint32_t) {
  if (!param_ || !item || IsId(text)) return kCoreFailed;
  const std::string narrow = platform::ToAnsi(text);
  for (DWORD i = 0; i < param_->cDrvOptItems; ++i) {
    OPTITEM& candidate = param_->pDrvOptItems[i];
    const char* keyword = ItemKeyword(candidate);
    if (keyword && narrow.find(keyword) != std::string::npos) {
      *item = &candidate;
      return candidate.pOptType ? kCoreOk : kCoreFailed;
    }
  }
  *item = nullptr;
  return kCoreNotFound;
}

// *count is set whenever the item has option data and is otherwise left as it was; the return code
// is that of the search.
int JXOemCUICoreHelper::GetOptionCount(JXFeatureArg feature, int32_t* count, int32_t occurrence, uint32_t) {
  if (!count) return kCoreFailed;
  OPTITEM* item = nullptr;
  int rc = Find(feature, occurrence, &item);
  if (item && item->pOptType) *count = item->pOptType->Count;
  return rc;
}

// Counts the options that carry none of the four flags. With 6 options, one hidden and one with a
// warning overlay, the answer is 4. FindByKeyword returns kCoreOk only when pOptType exists, which
// the loop depends on.
int JXOemCUICoreHelper::GetAvailableOptionCount(JXFeatureArg feature, int32_t* count, uint32_t) {
  if (!count || IsId(feature)) return kCoreFailed;
  OPTITEM* item = nullptr;
  int rc = FindByKeyword(feature, &item);
  if (rc != kCoreOk) return rc;
  int32_t available = 0;
  for (WORD i = 0; i < item->pOptType->Count; ++i)
    if (!(item->pOptType->pOptParam[i].Flags &
          (OPTPF_HIDE | OPTPF_DISABLED | OPTPF_OVERLAY_WARNING_ICON | OPTPF_OVERLAY_NO_ICON)))
      ++available;
  *count = available;
  return kCoreOk;
}

// Tries up to three sources: the core helper's own list, the current setting alone when the sheet
// has no such item, and finally enumeration by selection. On success the caller owns the array and
// its strings.
int JXOemCUICoreHelper::EnumOptions(JXFeatureArg feature, char16_t*** keywords, int32_t* count, int32_t,
                                    uint32_t mode) {
  if (!HasContext() || !param_->pDrvOptItems || IsId(feature) || !keywords || !count) return kCoreFailed;
  const std::u16string name = feature;
  // Paper sizes bypass the core helper even when there is one and are listed from the sheet.
  const bool paper = _wcsicmp(feature, u"PageSize") == 0 || _wcsicmp(feature, u"PaperSize") == 0;
  if (core_ && !paper) {
    PCSTR* list = nullptr;
    DWORD n = 0;
    HRESULT hr = core_->EnumOptions(platform::ToAnsi(name).c_str(), &list, &n);
    // A failing HRESULT is handed back unchanged, so callers should compare with kCoreOk and not
    // expect only the kCore codes.
    if (hr != S_OK) return hr;
    if (n == 0 || !list) return kCoreOutOfMemory;
    char16_t** out = NewList(n);
    if (!out) return kCoreOutOfMemory;
    for (DWORD i = 0; i < n; ++i) {
      out[i] = NewWide(platform::FromAnsi(list[i] ? list[i] : ""));
      if (!out[i]) {
        FreeList(out, n);
        *keywords = nullptr;
        *count = 0;
        return kCoreConversionFailed;
      }
    }
    *keywords = out;
    *count = static_cast<int32_t>(n);
    return kCoreOk;
  }
  OPTITEM* item = nullptr;
  FindByKeyword(feature, &item);
  // With no item to step through, the list holds one entry, the current option, whose string moves
  // into the list without another copy.
  if (!item) {
    char16_t* current = nullptr;
    int rc = GetOption(feature, &current, -1, 0);
    if (rc != kCoreOk) return rc;
    char16_t** out = NewList(1);
    if (!out) {
      delete[] reinterpret_cast<BYTE*>(current);
      return kCoreOutOfMemory;
    }
    out[0] = current;
    *keywords = out;
    *count = 1;
    return kCoreOk;
  }
  // An empty option list shares the out-of-memory code, here and in the other listing methods.
  if (!item->pOptType || item->pOptType->Count == 0) return kCoreOutOfMemory;
  // Enumeration by selection: each option is selected, its keyword read
  // back, and the starting selection restored afterwards.
  const WORD n = item->pOptType->Count;
  const LONG start = item->Sel;
  char16_t** out = NewList(n);
  if (!out) return kCoreOutOfMemory;
  int result = kCoreOk;
  // Settings are read back under the item's own spelling, since the caller's may differ in case.
  const std::u16string keyword = platform::FromAnsi(ItemKeyword(*item));
  for (WORD i = 0; i < n; ++i) {
    Select(item, i, mode);
    if (GetOption(keyword.c_str(), &out[i], -1, 0) != kCoreOk) {
      result = kCoreEnumBySelectionFailed;
      break;
    }
  }
  // This runs before the result is checked, so the sheet is put back after a failed read too. If
  // the last option was the starting one, no extra update is sent.
  if (item->Sel != start) Select(item, start, mode);
  if (result != kCoreOk) {
    FreeList(out, n);
    return result;
  }
  *keywords = out;
  *count = n;
  return kCoreOk;
}

// Returns texts as the sheet shows them, without selecting anything. *count is reset early, so
// most failures leave it at 0.
int JXOemCUICoreHelper::EnumOptionDisplayNames(JXFeatureArg feature, char16_t*** names, int32_t* count, uint32_t) {
  if (!HasContext() || !names || !count || !param_->pDrvOptItems) return kCoreFailed;
  *count = 0;
  OPTITEM* item = nullptr;
  int rc = Find(feature, -1, &item);
  if (rc != kCoreOk || !item || !item->pOptType) return rc == kCoreOk ? kCoreFailed : rc;
  const WORD n = item->pOptType->Count;
  if (n == 0) return kCoreOutOfMemory;
  char16_t** out = NewList(n);
  if (!out) return kCoreOutOfMemory;
  int32_t written = 0;
  WORD first = 0;
  // The first option of the input tray feature gets a fixed name in place of its sheet text, and
  // the loop then starts at option 1.
  if (!IsId(feature) && (std::u16string(feature) == u"InputBin" || std::u16string(feature) == u"InputSlot")) {
    out[written++] = NewWide(u"Automatically Select");
    first = 1;
  }
  for (WORD i = first; i < n; ++i) {
    const char16_t* text = item->pOptType->pOptParam[i].pData;
    // Options whose text is a resource id are dropped and the rest move up, so positions can
    // differ from option indexes: with 4 options and a resource id at index 2, the list holds
    // options 0, 1 and 3 and the count is 3.
    if (!IsText(text)) continue;
    std::u16string name = text;
    if (name.size() > 255 && IsId(feature)) name.resize(255);
    out[written] = NewWide(name);
    if (!out[written]) {
      FreeList(out, n);
      return kCoreOutOfMemory;
    }
    ++written;
  }
  *names = out;
  *count = written;
  return kCoreOk;
}

// Builds two parallel arrays, keyword and current setting, for the items that have a keyword. One
// setting that cannot be read fails the whole call, and both arrays are released.
int JXOemCUICoreHelper::EnumFeatureSelections(char16_t*** features, char16_t*** options, int32_t* count) {
  if (!HasContext() || !features || !options || !count) return kCoreFailed;
  std::vector<OPTITEM*> items;
  for (DWORD i = 0; i < param_->cDrvOptItems; ++i)
    if (ItemKeyword(param_->pDrvOptItems[i])) items.push_back(&param_->pDrvOptItems[i]);
  *features = nullptr;
  *options = nullptr;
  *count = 0;
  if (items.empty()) return kCoreOutOfMemory;
  char16_t** names = NewList(items.size());
  char16_t** values = NewList(items.size());
  if (!names || !values) {
    FreeList(names, items.size());
    FreeList(values, items.size());
    return kCoreOutOfMemory;
  }
  int result = kCoreOk;
  for (size_t i = 0; i < items.size() && result != kCoreConversionFailed && result != kCoreOutOfMemory; ++i) {
    const std::string keyword = ItemKeyword(*items[i]);
    names[i] = NewWide(platform::FromAnsi(keyword));
    std::u16string value;
    int rc = ReadSetting(keyword, &value);
    if (rc != kCoreOk) {
      result = rc;
      continue;
    }
    values[i] = NewWide(value);
  }
  if (result != kCoreOk) {
    FreeList(names, items.size());
    FreeList(values, items.size());
    return result;
  }
  *features = names;
  *options = values;
  *count = static_cast<int32_t>(items.size());
  return kCoreOk;
}

int JXOemCUICoreHelper::HasFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) {
  if (!HasContext() || !feature) return 0;
  char16_t* option = nullptr;
  if (GetOption(feature, &option, occurrence, mode) != kCoreOk) return 0;
  delete[] reinterpret_cast<BYTE*>(option);
  return 1;
}

// Tries the options one after another until the setting read back equals the wanted keyword, and
// leaves that option selected. Each try sends the driver a real update, so the cost grows with the
// position of the match.
int JXOemCUICoreHelper::SetOption(JXFeatureArg feature, const char16_t* option, uint32_t mode) {
  if (!HasContext() || !option || IsId(feature)) return kCoreFailed;
  OPTITEM* item = nullptr;
  int rc = FindByKeyword(feature, &item);
  if (rc != kCoreOk) return rc;
  const LONG start = item->Sel;
  // The selection is read back under the item's own spelling of the keyword.
  const std::u16string keyword = platform::FromAnsi(ItemKeyword(*item));
  for (WORD i = 0; i < item->pOptType->Count; ++i) {
    Select(item, i, mode);
    char16_t* current = nullptr;
    if (GetOption(keyword.c_str(), &current, -1, mode) == kCoreOk) {
      const bool match = _wcsicmp(current, option) == 0;
      delete[] reinterpret_cast<BYTE*>(current);
      if (match) return kCoreOk;
    }
  }
  // Nothing matched: the starting selection comes back.
  if (item->Sel != start) Select(item, start, mode);
  return kCoreFailed;
}

// An index outside the option list is ignored and still reported as kCoreOk. For ids the updates
// go out with mode 1 and the mode argument is unused.
int JXOemCUICoreHelper::SetOptionByIndex(JXFeatureArg feature, int32_t index, int32_t occurrence, uint32_t mode) {
  if (!HasContext()) return kCoreFailed;
  OPTITEM* item = nullptr;
  if (IsId(feature)) {
    int rc = FindById(IdOf(feature), occurrence, &item);
    if (rc != kCoreOk) return rc;
    if (IdOf(feature) == kFeatureIdCopiesCollate) {
      // The copies item's selection is the copy count.
      const LONG previous = item->Sel;
      // No range check against an option list applies here: an index of 25 means 25 copies.
      item->Sel = index;
      item->Flags |= OPTIF_CHANGED;
      Update(item, previous, 1);
    } else if (item->pOptType && index >= 0 && index < item->pOptType->Count && index != item->Sel) {
      Select(item, index, 1);
    }
    return kCoreOk;
  }
  int rc = FindByKeyword(feature, &item);
  if (rc != kCoreOk) return rc;
  if (index < 0 || index >= item->pOptType->Count) return kCoreOk;
  if (index != item->Sel) Select(item, index, mode);
  return kCoreOk;
}

// For callers that have already stored the new selection in item->Sel. Nothing in the item is
// changed here, so OPTIF_CHANGED is theirs to set as well.
int JXOemCUICoreHelper::ApplyOptItemSelection(_OPTITEM* item, int32_t previousSelection, uint32_t mode) {
  if (!item || !HasContext()) return kCoreFailed;
  auto update = uiobj_->pOemUIProcs->DrvUpdateUISetting;
  if (!update) return kCoreFailed;
  return update(uiobj_, item, static_cast<DWORD>(previousSelection), mode) < 0 ? kCoreFailed : kCoreOk;
}

int JXOemCUICoreHelper::HideFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) {
  if (!HasContext()) return kCoreFailed;
  OPTITEM* item = nullptr;
  int rc = Find(feature, occurrence, &item);
  if (!item) return rc;
  if (item->Flags & OPTIF_HIDE) return kCoreAlreadyHidden;
  item->Flags |= OPTIF_HIDE;
  // The selection did not move, so the current one is passed as the previous one; the call only
  // makes the driver take in the new flag.
  Update(item, item->Sel, IsId(feature) ? 1 : mode);
  return kCoreOk;
}

// Uses the same direction of matching as GetFeatureItemContaining but acts on every match. Items
// already hidden count as matches and are not updated again.
int JXOemCUICoreHelper::HideFeaturesContaining(const char16_t* text, uint32_t mode) {
  if (!HasContext() || IsId(text)) return kCoreFailed;
  const std::string narrow = platform::ToAnsi(text);
  bool matched = false;
  for (DWORD i = 0; i < param_->cDrvOptItems; ++i) {
    OPTITEM& item = param_->pDrvOptItems[i];
    const char* keyword = ItemKeyword(item);
    if (!keyword || narrow.find(keyword) == std::string::npos) continue;
    matched = true;
    if (item.Flags & OPTIF_HIDE) continue;
    item.Flags |= OPTIF_HIDE;
    Update(&item, item.Sel, mode);
  }
  return matched ? kCoreOk : kCoreFailed;
}

int JXOemCUICoreHelper::DisableFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) {
  if (!HasContext()) return kCoreFailed;
  OPTITEM* item = nullptr;
  int rc = Find(feature, occurrence, &item);
  if (!item) return rc;
  if (item->Flags & OPTIF_DISABLED) return kCoreAlreadyDisabled;
  item->Flags |= OPTIF_DISABLED;
  Update(item, item->Sel, IsId(feature) ? 1 : mode);
  return kCoreOk;
}

int JXOemCUICoreHelper::EnableFeature(JXFeatureArg feature, int32_t, uint32_t mode) {
  if (!HasContext() || IsId(feature)) return kCoreOk;
  OPTITEM* item = nullptr;
  int rc = FindByKeyword(feature, &item);
  if (!item) return rc;
  // Only the sheet item's disabled flag is examined; an enabled item is left alone and gets no
  // update.
  if (!(item->Flags & OPTIF_DISABLED)) return kCoreNotDisabled;
  item->Flags &= ~OPTIF_DISABLED;
  Update(item, item->Sel, mode);
  return kCoreOk;
}

int JXOemCUICoreHelper::HideOption(JXFeatureArg feature, int32_t optionIndex, int32_t occurrence, uint32_t mode) {
  if (!HasContext()) return kCoreOk;
  OPTITEM* item = nullptr;
  int rc = Find(feature, occurrence, &item);
  if (!item || !item->pOptType) return rc == kCoreOk ? kCoreFailed : rc;
  if (optionIndex < 0 || optionIndex >= item->pOptType->Count) return kCoreFailed;
  OPTPARAM& option = item->pOptType->pOptParam[optionIndex];
  // A warning overlay counts as hidden too, in line with GetAvailableOptionCount, which leaves out
  // both kinds.
  if (option.Flags & (OPTPF_HIDE | OPTPF_OVERLAY_WARNING_ICON)) return kCoreAlreadyHidden;
  option.Flags |= OPTPF_HIDE;
  Update(item, item->Sel, IsId(feature) ? 1 : mode);
  return kCoreOk;
}

JXPrivateDevMode* JXOemCUICoreHelper::GetPrivateDevMode() {
  return param_ ? static_cast<JXPrivateDevMode*>(param_->pOEMDM) : nullptr;
}

// Keeps the value in the object and, when a private devmode block exists, writes it there as well
// so that the two agree.
void JXOemCUICoreHelper::SetPDLType(int pdlType) {
  pdlType_ = pdlType;
  if (JXPrivateDevMode* block = GetPrivateDevMode()) block->View().SetU32(JXOffset::PdlType, static_cast<DWORD>(pdlType));
}

// Builds a snapshot of the items that have a keyword, with their options. The caller owns the
// catalogue. Names stay null where the sheet has no real text, and an option's keyword stays null
// if reading it back fails.
JXFeatureCatalog* JXOemCUICoreHelper::CreateFeatureCatalog(uint32_t mode) {
  if (!param_ || !param_->pDrvOptItems) return nullptr;
  auto* catalog = new (std::nothrow) JXFeatureCatalog();
  if (!catalog) return nullptr;
  for (DWORD i = 0; i < param_->cDrvOptItems; ++i) {
    OPTITEM& item = param_->pDrvOptItems[i];
    const char* keyword = ItemKeyword(item);
    if (!keyword) continue;
    auto* entry = new JXFeatureCatalogEntry();
    const std::u16string wide = platform::FromAnsi(keyword);
    entry->keyword = NewWide(wide);
    if (IsText(item.pName)) entry->displayName = NewWide(item.pName);
    // Without a context no option can be selected, so the entry then carries only its names and no
    // options.
    if (item.pOptType && HasContext()) {
      const WORD n = item.pOptType->Count;
      entry->options = new JXFeatureOptionPair[n]();
      entry->optionCount = n;
      const LONG start = item.Sel;
      for (WORD g = 0; g < n; ++g) {
        Select(&item, g, mode);
        GetOption(wide.c_str(), &entry->options[g].keyword, -1, 0);
        const char16_t* text = item.pOptType->pOptParam[g].pData;
        if (IsText(text)) entry->options[g].displayName = NewWide(text);
      }
      // Puts back the user's selection before the next item is walked, so the snapshot does not
      // leave each item on its last option.
      if (item.Sel != start) Select(&item, start, mode);
    }
    catalog->entries.push_back(entry);
  }
  return catalog;
}
