// Applying a quick set to the document settings, and the same copy the other
// way when the settings are captured into a quick set.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/print_contract_caps.h"
#include "foundation/print_quality_modes.h"
#include "platform/text.h"
#include "settings/coreui/oem_cui_core_helper.h"
#include "settings/preconfig/print_policy.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/preview/watermark_dlg.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;

QuickSetTarget* g_currentQuickSetTarget = nullptr;

namespace {

constexpr size_t kSettingsBase = kPresetSettingsOffset;
constexpr size_t kBlockColorMode = JXOffset::ColorMode;
constexpr size_t kBlockNUpChoice = JXOffset::NUpChoice;

bool Same(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

const PresetSettingsRow* RowAt(uint32_t recordOffset) {
  for (const PresetSettingsRow& row : PresetSettingsMap())
    if (row.recordOffset == recordOffset) return &row;
  return nullptr;
}

// One row of the map, in either direction. Texts travel as at most
// width / 2 - 1 units and a terminator.
void CopyRow(const PresetSettingsRow& row, JXBlock block, JXBlock settings, int direction) {
  const size_t at = row.recordOffset - kSettingsBase;
  JXBlock& to = direction == CPreSets::kApply ? block : settings;
  const JXBlock& from = direction == CPreSets::kApply ? settings : block;
  const size_t toOffset = direction == CPreSets::kApply ? row.blockOffset : at;
  const size_t fromOffset = direction == CPreSets::kApply ? at : row.blockOffset;
  if (row.text) {
    const size_t units = row.width / 2;
    to.SetText(toOffset, units, from.Text(fromOffset, units - 1));
  } else {
    to.CopyFrom(toOffset, from, fromOffset, row.width);
  }
}

bool InRange(uint32_t offset, uint32_t first, uint32_t last) { return offset >= first && offset <= last; }

// The rows of steps 1 to 3 of the apply: duplex, orientation, the 16-bit
// field after them, separator, special pages and the layout fields before
// the two duplex-related ones.
bool IsEarlyRow(uint32_t r) {
  return r == 0x0B4 || r == 0x0B6 || r == 0x0B8 || InRange(r, 0x10C, 0x118) || InRange(r, 0x0BC, 0x0DC) ||
         r == 0x1A04 || r == 0x1A08 || InRange(r, 0xB54, 0xB7C) || InRange(r, 0x0E0, 0x0FC);
}
bool IsManagedDuplexRow(uint32_t r) { return r == 0x100 || r == 0x104; }

const char16_t* OptionText(const OPTITEM* item, LONG index) {
  if (!item || !item->pOptType || index < 0 || index >= item->pOptType->Count) return nullptr;
  const char16_t* text = item->pOptType->pOptParam[index].pData;
  return reinterpret_cast<uintptr_t>(text) >= 0x10000 ? text : nullptr;
}

LONG FindOptionByText(const OPTITEM* item, const char16_t* name) {
  if (!item || !item->pOptType || !name) return -1;
  for (LONG k = 0; k < item->pOptType->Count; ++k)
    if (const char16_t* text = OptionText(item, k); text && std::u16string_view(text) == name) return k;
  return -1;
}

}  // namespace

int StandardSettingItemId(const char16_t* feature) {
  if (!feature) return 0;
  const std::u16string_view f(feature);
  if (f == u"Copies" || f == u"Collate") return 3;
  if (f == u"Duplex") return 7;
  if (f == u"Orientation") return 103;
  if (f == u"PageOrder") return 104;
  return 0;
}

// ---- the settings copy ----

void CPreSets::CopyPresetSettings(JXPrivateDevMode* settingsBlock, BYTE* presetSettings, int direction) {
  if (!settingsBlock || !presetSettings) return;
  JXBlock block = settingsBlock->View();
  JXBlock settings(presetSettings, kPresetSettingsSize);
  auto recordU32 = [&](uint32_t recordOffset) { return settings.U32(recordOffset - kSettingsBase); };
  const std::vector<PresetSettingsRow>& rows = PresetSettingsMap();

  if (direction == kCapture) {
    for (const PresetSettingsRow& row : rows) CopyRow(row, block, settings, kCapture);
    // The quick set keeps the settings' "no PIN" value, never a PIN.
    settings.SetI32(kPresetPinOffset - kSettingsBase, kPresetNoPin);
  } else {
    for (const PresetSettingsRow& row : rows)
      if (IsEarlyRow(row.recordOffset)) CopyRow(row, block, settings, kApply);
    if (!rebuilding) {
      const WORD orientation = block.U16(JXOffset::Orientation);
      if (OPTITEM* item = FindOemItem(103)) {
        item->Sel = LONG(orientation) - 1;
        item->Flags |= OPTIF_CHANGED;
      }
      SelectCoreItemByDMPubID(coreHelper(), 1, -1, LONG(orientation) - 1);
    }
    block.SetU16(kBlockColorMode, recordU32(kPresetGrayscaleOffset) == 1 ? 1 : 2);

    // Under a managed duplex policy the settings keep their own binding.
    bool managed = false;
    if (HANDLE queue = Printer()) {
      PrintPolicyHelper policy(queue);
      DWORD value = 0;
      managed = policy.GetPolicyDword(u"ManagedDuplex", &value) && value != 0;
    }
    if (!managed)
      for (const PresetSettingsRow& row : rows)
        if (IsManagedDuplexRow(row.recordOffset)) CopyRow(row, block, settings, kApply);

    if (!IsDuplexUnitAvailable() && !IsManualDuplexSupported()) {
      block.SetU16(JXOffset::Duplex, 1);
    } else if (!rebuilding) {
      const WORD duplex = block.U16(JXOffset::Duplex);
      SetDuplex(duplex);
      SelectCoreFeatureOptionIndex(coreHelper(), FeatureIdArg(kFeatureIdDuplex),
                                   duplex == 2 ? 1 : duplex == 3 ? 2 : 0, 1);
    }

    const LONG nup = block.I32(kBlockNUpChoice);
    // NUpChoice is the pages-per-sheet code (1 = one page); the core item's
    // choices count from 0.
    const int option = nup >= 1 && nup <= 6 ? PagesPerSheetIndexToOption(nup - 1) : 0;
    if (!rebuilding) {
      DWORD intent = 0;
      const bool jobIntent = block.U32(JXOffset::PdlType) == PDL_PS && Printer() &&
                             GetPrinterDataDword(Printer(), u"mplJobIntentType", &intent) == ERROR_SUCCESS &&
                             intent == 3;
      if (!jobIntent) SelectCoreItemByDMPubID(coreHelper(), kFeatureIdNup, -1, option);
    }

    for (const PresetSettingsRow& row : rows) {
      if (IsEarlyRow(row.recordOffset) || IsManagedDuplexRow(row.recordOffset)) continue;
      // The settings keep the PIN of the job at hand.
      if (row.blockOffset == JXOffset::Pin) continue;
      CopyRow(row, block, settings, kApply);
    }
    if (recordU32(0x1C10) != 0) block.SetU32(JXOffset::Encrypted, 1);
  }
  // Scaling a page onto one sheet means nothing once several share a sheet.
  if (block.I32(kBlockNUpChoice) != 1 && block.U32(JXOffset::Booklet) == 0) {
    block.SetU32(JXOffset::ScaleToFit, 0);
    settings.SetU32(RowAt(0x684)->recordOffset - kSettingsBase, 0);
  }
}

// ---- the watermark ----

void CPreSets::CopyWatermarkToSettings(CWaterMarkDlg* pool, JXPrivateDevMode* settingsBlock) {
  if (!pool || !settingsBlock) return;
  JXBlock block = settingsBlock->View();
  const WatermarkListEntry* found = pool->FindWatermark(block.Text(JXOffset::WatermarkName, JXOffset::WatermarkUnits));
  const WatermarkListEntry* none = pool->FindWatermark(pool->noneText);
  if (!found) found = none;
  if (!found) {
    block.SetText(JXOffset::WatermarkName, JXOffset::WatermarkUnits, pool->noneText);
    block.SetU32(JXOffset::WatermarkOn, 0);
    return;
  }
  CopyWatermarkEntryToBlock(*found, block);
  if (found == none) {
    block.SetU32(JXOffset::WatermarkOn, 0);
    block.SetU32(JXOffset::WatermarkFirstPageOnly, 0);
  } else {
    block.SetU32(JXOffset::WatermarkOn, 1);
  }
}

// ---- the features ----

void CPreSets::SwitchEconomodeOn(int32_t contractLevel) {
  const char16_t* economode = PdlType() == PDL_PS ? u"JCLEconomode" : u"Economode";
  if (contractLevel == 2) {
    SelectCoreFeatureOption(coreHelper(), u"PrintQualityGroup", u"PQGroup_ECONOMODE_PC", 1);
    ApplyResolutionForQuality(u"PQGroup_ECONOMODE_PC");
    SelectCoreFeatureOption(coreHelper(), economode, u"FALSE", 1);
  } else {
    SelectCoreFeatureOption(coreHelper(), economode, u"TRUE", 1);
  }
}

void CPreSets::ApplyPrintQuality(const char16_t* option, int32_t contractLevel, bool* economodeOn) {
  // A group the model does not offer gives way to its first group.
  const std::vector<std::u16string> groups = ModelPrintQualityGroups();
  const bool listed = !groups.empty();
  const char16_t* chosen = option;
  if (listed && std::none_of(groups.begin(), groups.end(), [&](const std::u16string& g) { return Same(g.c_str(), option); }))
    chosen = groups.front().c_str();
  if (contractLevel == 2) {
    SelectCoreFeatureOption(coreHelper(), u"PrintQualityGroup", chosen, 1);
    ApplyResolutionForQuality(chosen);
  } else {
    if (xmlParser() && listed) SelectCoreFeatureOption(coreHelper(), u"PrintQualityGroup", chosen, 1);
    if (auto* parser = dynamic_cast<CJXXmlParser*>(xmlParser())) parser->RunFeatureMacros(u"PrintQualityGroup", coreHelper());
    if (Same(option, u"PQGroup_ECONOMODE_PC") && UpdateEconomodeAvailability()) {
      *economodeOn = false;
      SwitchEconomodeOn(contractLevel);
    } else {
      SelectCoreFeatureOption(coreHelper(), PdlType() == PDL_PS ? u"JCLEconomode" : u"Economode", u"FALSE", 1);
    }
  }
}

void CPreSets::ApplyPresetFeatures(char16_t** features, char16_t** options, int count, int32_t grayscale,
                                   QuickSetTarget*) {
  if (!features || !options || count <= 0 || !coreHelper()) return;
  const bool postScript = PdlType() == PDL_PS;
  const char16_t* grayKeyword = postScript ? u"JCLJXInkPdlGrayScale" : u"JXInkPdlGrayScale";
  HANDLE queue = Printer();
  const int32_t level = GetPrintContractLevel(queue);
  bool economodeOn = false;
  for (int i = 0; i < count; ++i) {
    const char16_t* feature = features[i];
    const char16_t* option = options[i];
    if (!feature || !option) continue;
    const int standard = StandardSettingItemId(feature);
    if (standard) {
      ApplyStandardSetting(standard, option);
    } else if ((Same(feature, u"PageSize") || Same(feature, u"PaperSize")) && IsCustomPaperSize(option)) {
      OPTITEM* form = nullptr;
      if (GetCoreItemByDMPubID(coreHelper(), kFeatureIdFormName, -1, &form) == kCoreOk && form)
        SelectOptItemParamByName(coreHelper(), form, option, 1);
    } else if (Same(feature, u"Inputbin") && (Same(option, u"Automatically Select") || Same(option, u"AutoSelect"))) {
      coreHelper()->SetOption(u"Inputbin", u"FORMSOURCE", 1);
    } else if (Same(feature, grayKeyword) || Same(feature, u"JXBestGloss")) {
      const bool gray = Same(feature, grayKeyword);
      FeatureInfo** list = nullptr;
      int32_t n = 0;
      const char16_t* model = GetModelName().GetWideConst();
      const bool offered = GetModelSetting(feature, &list, &n, model) && list && n > 0;
      FreeFeatureInfoArray(list, n);
      const bool apply = (gray && level == 2 && IsProcessBlackSupported(queue)) || (gray && offered) ||
                         (!gray && level != 2 && !offered);
      const char16_t* value = u"NoCmd";
      if (apply) {
        value = option;
        if (Same(option, u"NoCmd")) value = gray ? u"BlackInkOnly" : GetProductClass() == 2 ? u"NoCmd" : u"Default";
      }
      SelectCoreFeatureOption(coreHelper(), feature, value, 1);
    } else if (Same(feature, u"JCLEconomode") || Same(feature, u"Economode")) {
      if (Same(option, u"TRUE")) economodeOn = true;
    } else if (Same(feature, u"PrintQualityGroup")) {
      ApplyPrintQuality(option, level, &economodeOn);
    } else if (postScript ? (Same(feature, u"JCLResolution") || Same(feature, u"JCLQuickel") ||
                             Same(feature, u"JCLPrintQuality"))
                          : (Same(feature, u"Resolution") || Same(feature, u"Quickel") ||
                             Same(feature, u"JXLpiSelection"))) {
      // These follow the print-quality group.
    } else {
      SelectCoreFeatureOption(coreHelper(), feature, option, 1);
    }
    if (grayscale != 0 && Same(feature, u"JXPrintInGrayScale"))
      coreHelper()->SetOptionByIndex(feature, grayscale == 1 ? 1 : 0, -1, 1);
  }
  if (economodeOn) SwitchEconomodeOn(level);
}

void CPreSets::RefreshTintoraSelections(std::vector<TintoraEntry>* list) {
  if (!list || !coreHelper()) return;
  u16string group;
  for (TintoraEntry& entry : *list) {
    if (entry.level == 1) {
      group = u"JXTintora_" + entry.name;
    } else if (entry.level == 2) {
      const u16string keyword = group + u"_" + entry.name;
      OPTITEM* item = nullptr;
      if (coreHelper()->GetFeatureItem(keyword.c_str(), &item, -1, 0) == kCoreOk && item) entry.value = item->Sel - 3;
    }
  }
}

void CPreSets::SelectPresetMediaType(QuickSetTarget* target, JXPrivateDevMode* settingsBlock) {
  if (!target || !settingsBlock || !coreHelper()) return;
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(coreHelper(), kFeatureIdMediaType, -1, &item) != kCoreOk || !item) return;
  const DWORD media = settingsBlock->View().U32(JXOffset::OtherPagesMediaType);
  u16string name;
  for (size_t k = 0; k < target->mediaTypeIds.size(); ++k)
    if (target->mediaTypeIds[k] == media) {
      if (const char16_t* text = OptionText(item, LONG(k))) name = text;
      break;
    }
  if (name.empty()) return;
  name.resize(std::min<size_t>(name.size(), QuickSetTarget::kRecentMediaChars - 1));
  auto& recent = target->recentMedia;
  if (media != target->currentMediaType) {
    for (auto& slot : recent)
      if (name == slot) {
        SelectItemOption(coreHelper(), item, FindOptionByText(item, name.c_str()));
        return;
      }
  }
  auto put = [&](char16_t* slot) {
    std::memset(slot, 0, sizeof recent[0]);
    std::memcpy(slot, name.data(), name.size() * sizeof(char16_t));
  };
  bool placed = false;
  for (auto& slot : recent)
    if (!slot[0]) {
      put(slot);
      placed = true;
      break;
    }
  if (!placed) {
    for (int i = 0; i + 1 < QuickSetTarget::kRecentMediaCount; ++i) std::memcpy(recent[i], recent[i + 1], sizeof recent[i]);
    put(recent[QuickSetTarget::kRecentMediaCount - 1]);
  }
  if (GetCoreItemByDMPubID(coreHelper(), kFeatureIdMediaType, -1, &item) == kCoreOk && item) {
    const LONG index = FindOptionByText(item, name.c_str());
    if (index >= 0) SelectItemOption(coreHelper(), item, index);
  }
}

// ---- the three apply operations ----

void CPreSets::ApplyQuickSet(PresetNode* node, QuickSetTarget* target, bool byName, HWND nameBox,
                             bool comboWithButtons) {
  if (!node || !target) return;
  g_currentQuickSetTarget = target;
  JXPrivateDevMode* block = target->settings;
  CopyPresetSettings(block, node->Settings(), kApply);
  CopyWatermarkToSettings(watermarkPool_, block);
  const int count = CountPresetFeatures(node->features);
  char16_t** names = nullptr;
  char16_t** options = nullptr;
  size_t total = 0;
  const bool arrays = BuildFeatureArrays(node->features, &names, &options, count, &total) && count > 0;
  const JXConstBlock record(node->record, sizeof node->record);
  if (arrays) ApplyPresetFeatures(names, options, count, record.I32(kPresetGrayscaleOffset), target);
  if (IsMediaTypeTreeviewPopupEnabled()) SelectPresetMediaType(target, block);
  if (block && block->View().U32(JXOffset::PdlType) == PDL_PS) SyncMirrorItemAfterApply(target);
  if (byName) RefreshFinishingAvailability();
  RefreshTintoraSelections(target->colorOptions);
  if (nameBox && comboWithButtons) {
    const LRESULT index = SendMessageW(nameBox, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(currentName));
    if (index >= 0) SendMessageW(nameBox, CB_SETCURSEL, WPARAM(index), 0);
  }
  if (byName && arrays && block) {
    if (block->View().U32(JXOffset::PdlType) == PDL_PCL6 && record.I32(kPresetHuelightOffset) != -1) {
      for (int i = 0; i < count; ++i)
        if (Same(names[i], u"JXHuelight")) target->huelightChecked = Same(options[i], u"ON") ? 1 : 0;
    } else if (block->View().U32(JXOffset::PdlType) != PDL_PCL6) {
      target->huelightChecked = 0;
    }
  }
  for (int i = 0; arrays && i < count; ++i) {
    delete[] names[i];
    delete[] options[i];
  }
  delete[] names;
  delete[] options;
}

namespace {
bool CanApply(const OEMCUIPPARAM* param) { return param && param->pOEMDM; }
void CopyName(char16_t* out, const char16_t* text) {
  std::memset(out, 0, CPreSets::kNameChars * sizeof(char16_t));
  for (int i = 0; i + 1 < CPreSets::kNameChars && text && text[i]; ++i) out[i] = text[i];
}
}  // namespace

void CPreSets::ApplySelectedQuickSet(HWND nameBox, HWND saveButton, HWND deleteButton, QuickSetTarget* target) {
  if (!CanApply(commonUIParam())) return;
  const bool combo = nameBox && saveButton && deleteButton;
  if (!nameBox) {
    CopyName(currentName, defaultsName);
  } else {
    char16_t text[256] = {};
    const LRESULT index = SendMessageW(nameBox, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (index >= 0) SendMessageW(nameBox, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    CopyName(currentName, text);
  }
  active = true;
  PresetNode* node = FindQuickSet(currentName);
  ApplyQuickSet(node, target, false, nameBox, combo);
  if (node && target && combo) UpdateSaveDeleteButtons(saveButton, deleteButton);
}

void CPreSets::ApplyQuickSetByName(const char16_t* name, QuickSetTarget* target) {
  if (!CanApply(commonUIParam())) return;
  CopyName(currentName, name);
  active = true;
  ApplyQuickSet(FindQuickSet(currentName), target, true, nullptr, false);
}

void CPreSets::ApplyDefaultQuickSet(HWND nameBox, HWND saveButton, HWND deleteButton, QuickSetTarget* target) {
  if (!CanApply(commonUIParam())) return;
  const bool combo = nameBox && saveButton && deleteButton;
  CopyName(currentName, defaultsName);
  if (nameBox) {
    char16_t text[256] = {};
    const LRESULT index = SendMessageW(nameBox, CB_GETCURSEL, 0, 0);
    if (index >= 0 && SendMessageW(nameBox, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text)) > 0)
      CopyName(currentName, text);
  }
  char16_t text[255] = {};
  if (resourceModule() && LoadStringForUILanguage(resourceModule(), 3041, text, kNameChars) > 0 && text[0])
    CopyName(currentName, text);
  active = true;
  PresetNode* node = FindQuickSet(currentName);
  ApplyQuickSet(node, target, false, nameBox, combo);
  if (node && target && combo) UpdateSaveDeleteButtons(saveButton, deleteButton);
}

// ---- engine answers ----

OPTITEM* CPreSets::FindOemItem(DWORD dmPubId) {
  auto* helper = dynamic_cast<JXOemCUICoreHelper*>(coreHelper());
  OPTITEM* item = nullptr;
  return helper && helper->FindOemItemByDMPubID(dmPubId, &item) == kCoreOk ? item : nullptr;
}

bool CPreSets::FeatureReads(const char16_t* feature, const char16_t* a, const char16_t* b) {
  std::u16string value;
  if (!ReadOption(feature, &value)) return false;
  return platform::EqualsNoCase(value, std::u16string_view(a)) ||
         (b && platform::EqualsNoCase(value, std::u16string_view(b)));
}

// The feature engine's answers: one rule for the sheet and its quick sets.
bool CPreSets::IsDuplexUnitAvailable() { return Bound() && CJXTreeView::IsDuplexUnitAvailable(0, nullptr) != 0; }

bool CPreSets::IsManualDuplexSupported() { return Bound() && CJXTreeView::IsManualDuplexSupported() != 0; }

void CPreSets::SetDuplex(int duplex) {
  if (!Bound()) return;
  if (IsDuplexUnitAvailable()) {
    SelectDuplexItemIndex(coreHelper(), duplex == 2 ? 1 : duplex == 3 ? 2 : 0);
  } else {
    const char16_t* manual = PdlType() == PDL_PS ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
    SelectCoreFeatureOption(coreHelper(), manual, duplex == 1 ? u"FALSE" : u"TRUE", 1);
  }
}

bool CPreSets::UpdateEconomodeAvailability() { return Bound() && CJXTreeView::UpdateEconomodeAvailability() != 0; }

bool CPreSets::IsEmbeddedJobAccountingInstalled() { return Bound() && CJXTreeView::IsEmbeddedJobAccountingInstalled(); }

bool CPreSets::HasMirrorPrintFeature() { return Bound() && CJXTreeView::HasMirrorPrintFeature() != 0; }
