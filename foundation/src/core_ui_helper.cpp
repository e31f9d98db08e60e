#include "foundation/core_ui_helper.h"

#include <string>

#include "foundation/byte_codec.h"
#include "foundation/feature_list.h"
#include "platform/text.h"
#include "win32/unidrv_ui.h"

using std::u16string;

namespace {

constexpr DWORD kOptItemChanged = 0x08;      // OPTIF_CHANGED
constexpr BYTE kOptParamWarning = 0x08;      // OPTPF_OVERLAY_WARNING_ICON
constexpr uint32_t kCopiesItem = 3;
constexpr uint32_t kDuplexItem = 7;
constexpr BYTE kPageOrderItem = 104;  // the sheet's own page-order item

u16string NumberText(LONG value) {
  const std::string digits = std::to_string(value);
  return u16string(digits.begin(), digits.end());
}

JXFeatureArg IdArg(uint32_t id) { return FeatureIdArg(id & 0xFF); }

bool IsText(const LPWSTR data) { return reinterpret_cast<uintptr_t>(data) >= 0x10000; }

int OptionCount(const OPTITEM* item) { return item && item->pOptType ? item->pOptType->Count : 0; }

// Applies Sel through the helper with the warning overlay of the option cleared.
void Apply(IJXCoreUIHelper* core, OPTITEM* item, int32_t index, int32_t previous, uint32_t mode) {
  OPTPARAM* param = index >= 0 && index < OptionCount(item) ? &item->pOptType->pOptParam[index] : nullptr;
  const bool warning = param && (param->Flags & kOptParamWarning);
  if (warning) param->Flags = BYTE(param->Flags & ~kOptParamWarning);
  core->ApplyOptItemSelection(item, previous, mode);
  if (warning) param->Flags = BYTE(param->Flags | kOptParamWarning);
}

void FreeText(char16_t* text) { delete[] reinterpret_cast<BYTE*>(text); }

}  // namespace

int GetCoreFeatureOption(IJXCoreUIHelper* core, const char16_t* feature, char16_t** option) {
  return core ? core->GetOption(feature, option, -1, 0) : kCoreFailed;
}
int GetCoreFeatureItem(IJXCoreUIHelper* core, const char16_t* feature, _OPTITEM** item) {
  return core ? core->GetFeatureItem(feature, item, -1, 0) : kCoreFailed;
}
int HideCoreFeature(IJXCoreUIHelper* core, const char16_t* feature, uint32_t mode) {
  return core ? core->HideFeature(feature, -1, mode) : kCoreFailed;
}
int SelectCoreFeatureOption(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option, uint32_t mode) {
  return core ? core->SetOption(feature, option, mode) : kCoreFailed;
}
int SelectCoreFeatureOptionIndex(IJXCoreUIHelper* core, const char16_t* feature, int32_t index, uint32_t mode) {
  return core ? core->SetOptionByIndex(feature, index, -1, mode) : kCoreFailed;
}
int GetCoreItemByDMPubID(IJXCoreUIHelper* core, uint32_t dmPubId, int32_t occurrence, _OPTITEM** item) {
  return core ? core->GetFeatureItem(IdArg(dmPubId), item, occurrence, 0) : kCoreFailed;
}
int GetCoreOptionById(IJXCoreUIHelper* core, uint32_t id, char16_t** option) {
  return core ? core->GetOption(IdArg(id), option, -1, 0) : kCoreFailed;
}

int SelectItemOption(IJXCoreUIHelper* core, _OPTITEM* item, int32_t index) {
  if (!core || !item) return kCoreFailed;
  const int32_t previous = item->Sel;
  item->Sel = index;
  item->Flags |= kOptItemChanged;
  Apply(core, item, index, previous, 1);
  return kCoreOk;
}

int SelectOptItemParamByName(IJXCoreUIHelper* core, _OPTITEM* item, const char16_t* text, uint32_t mode) {
  if (!core || !item || !text || !item->pOptType) return kCoreFailed;
  for (int i = 0; i < OptionCount(item); ++i) {
    LPWSTR data = item->pOptType->pOptParam[i].pData;
    if (!IsText(data) || u16string(data) != text) continue;
    item->Sel = i;
    Apply(core, item, i, 0, mode);
    return kCoreOk;
  }
  return kCoreOptionTextIsResourceId;
}

int SelectCoreOptionByName(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* text,
                           char16_t** keyword) {
  if (!core || !feature || !text || !keyword) return kCoreFailed;
  OPTITEM* item = nullptr;
  if (core->GetFeatureItem(feature, &item, -1, 0) != kCoreOk || !item || !item->pOptType) return kCoreFailed;
  int found = -1;
  for (int i = 0; i < OptionCount(item) && found < 0; ++i) {
    LPWSTR data = item->pOptType->pOptParam[i].pData;
    if (IsText(data) && platform::EqualsNoCase(data, text)) found = i;
  }
  if (found < 0) return kCoreOptionTextIsResourceId;
  const int32_t previous = item->Sel;
  SelectItemOption(core, item, found);
  const int result = core->GetOption(feature, keyword, -1, 0);
  if (found != previous) SelectItemOption(core, item, previous);
  return result;
}

int SelectCoreItemByDMPubID(IJXCoreUIHelper* core, uint32_t dmPubId, int32_t occurrence, int32_t index) {
  if (!core) return kCoreFailed;
  OPTITEM* item = nullptr;
  int result = core->GetFeatureItem(IdArg(dmPubId), &item, occurrence, 0);
  if (result != kCoreOk || !item) return result != kCoreOk ? result : kCoreFailed;
  // The copies item holds the copy count, not an option index.
  if ((dmPubId & 0xFF) != kCopiesItem && (index < 0 || index >= OptionCount(item) || index == item->Sel))
    return kCoreOk;
  return SelectItemOption(core, item, index);
}

int SelectDuplexItemIndex(IJXCoreUIHelper* core, int32_t index) {
  if (!core) return kCoreFailed;
  OPTITEM* item = nullptr;
  int result = core->GetFeatureItem(IdArg(kDuplexItem), &item, -1, 0);
  if (result != kCoreOk || !item) return result;
  if (index < 0 || index >= OptionCount(item) || index == item->Sel) return kCoreOk;
  return SelectItemOption(core, item, index);
}

int FindCoreOptionIndex(IJXCoreUIHelper* core, const char16_t* keyword, const char16_t* feature, _OPTITEM* item) {
  if (!core || !keyword || !feature || !item) return -1;
  const int32_t remembered = item->Sel;
  int found = -1;
  for (int i = 0; i < OptionCount(item) && found < 0; ++i) {
    SelectItemOption(core, item, i);
    char16_t* option = nullptr;
    if (core->GetOption(feature, &option, -1, 0) == kCoreOk && option && platform::EqualsNoCase(option, keyword))
      found = i;
    FreeText(option);
  }
  SelectItemOption(core, item, remembered);
  return found;
}

int GetStandardSettingValues(IJXCoreUIHelper* core, char16_t*** names, char16_t*** values, int32_t* count) {
  if (names) *names = nullptr;
  if (values) *values = nullptr;
  if (count) *count = 0;
  if (!core || !names || !values || !count) return kCoreFailed;
  OPTITEM* copies = nullptr;
  if (core->GetFeatureItem(IdArg(kCopiesItem), &copies, -1, 0) != kCoreOk || !copies) return kCoreFailed;
  const OEMCUIPPARAM* sheet = core->GetPropertySheetParam();
  const OPTITEM* pageOrder = nullptr;
  for (DWORD i = 0; sheet && sheet->pOEMOptItems && i < sheet->cOEMOptItems && !pageOrder; ++i)
    if (sheet->pOEMOptItems[i].DMPubID == kPageOrderItem) pageOrder = &sheet->pOEMOptItems[i];
  if (!pageOrder) return kCoreFailed;
  OPTITEM* duplex = nullptr;
  const bool hasDuplex = core->GetFeatureItem(IdArg(kDuplexItem), &duplex, -1, 0) == kCoreOk && duplex;
  const int32_t n = hasDuplex ? 2 : 3;
  const u16string texts[3][2] = {{u"Copies", NumberText(copies->Sel)},
                                 {u"PageOrder", NumberText(pageOrder->Sel)},
                                 {u"Duplex", u"NONE"}};
  char16_t** outNames = NewTextList(n);
  char16_t** outValues = NewTextList(n);
  bool complete = outNames && outValues;
  for (int32_t i = 0; complete && i < n; ++i) {
    outNames[i] = NewListText(texts[i][0].c_str());
    outValues[i] = NewListText(texts[i][1].c_str());
    complete = outNames[i] && outValues[i];
  }
  if (!complete) {
    if (outNames) FreePointerArray(reinterpret_cast<void**>(outNames), n);
    if (outValues) FreePointerArray(reinterpret_cast<void**>(outValues), n);
    return kCoreOutOfMemory;
  }
  *names = outNames;
  *values = outValues;
  *count = n;
  return kCoreOk;
}
