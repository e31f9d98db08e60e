// Comparing the document settings with a quick set: one comparison per group
// of settings, the two combined checks, the baseline quick set and the
// operations that detach the active quick set.
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "foundation/process_markers.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/prsht.h"
#include "win32/spooler.h"
#include "win32/user.h"

using std::u16string;

namespace {

// The record offset the settings map pairs with a settings-block offset: the
// comparison looks where the copy put the value, so a quick set captured
// from the settings always compares equal to them.
uint32_t RecordOffsetOf(uint32_t blockOffset) {
  for (const PresetSettingsRow& row : PresetSettingsMap())
    if (blockOffset >= row.blockOffset && blockOffset < row.blockOffset + row.width)
      return row.recordOffset + (blockOffset - row.blockOffset);
  return 0;
}

struct Compare {
  JXConstBlock block;
  JXConstBlock record;
  bool Dword(uint32_t blockOffset) const {
    return block.U32(blockOffset) != record.U32(RecordOffsetOf(blockOffset));
  }
  bool Word(uint32_t blockOffset) const { return block.U16(blockOffset) != record.U16(RecordOffsetOf(blockOffset)); }
  bool Text(uint32_t blockOffset, size_t units) const {
    return block.Text(blockOffset, units) != record.Text(RecordOffsetOf(blockOffset), units);
  }
  template <size_t N>
  bool AnyDword(const uint32_t (&offsets)[N]) const {
    for (uint32_t offset : offsets)
      if (Dword(offset)) return true;
    return false;
  }
};

Compare Of(JXPrivateDevMode* block, const PresetNode* node) {
  return {block->View(), JXConstBlock(node->record, sizeof node->record)};
}

bool Same(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

bool OneOf(const char16_t* feature, std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names)
    if (Same(feature, name)) return true;
  return false;
}

// Hundredths, rounded half up, as the Effects tab shows them.
long Hundredths(float value) { return long(double(value) * 100.0 + 0.5); }

void FreeTexts(char16_t** texts, int32_t count) {
  FreePointerArray(reinterpret_cast<void**>(texts), count);
}

}  // namespace

// ---- the groups ----

int CPreSets::PaperSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  OPTITEM* media = nullptr;
  const bool withMedia = coreHelper() &&
                         coreHelper()->GetFeatureItem(FeatureIdArg(kFeatureIdMediaType), &media, -1, 0) == kCoreOk;
  const uint32_t source[] = {4208, 4212, 4220, 4244};
  const uint32_t sourceMedia[] = {4216, 4240, 4248};
  const uint32_t perPage[] = {8708, 8716, 8724, 8732, 8736, 8744};
  const uint32_t perPageMedia[] = {8712, 8720, 8728};
  const uint32_t tabs[] = {15140, 15136, 15144, 15148, 15168, 15172};
  if (c.AnyDword(source) || c.AnyDword(perPage) || c.AnyDword(tabs)) return 1;
  if (withMedia && (c.AnyDword(sourceMedia) || c.AnyDword(perPageMedia))) return 1;
  for (uint32_t k = 0; k < 30; ++k) {
    const uint32_t entry = 10964 + 120 * k;
    if (c.Text(entry, 50)) return 1;
    for (uint32_t field : {100u, 104u, 108u, 112u})
      if (c.Dword(entry + field)) return 1;
  }
  for (uint32_t k = 0; k < 50; ++k) {
    const uint32_t entry = 15176 + 140 * k;
    if (c.Text(entry + 8, 50) || c.Dword(entry + 4) || c.Dword(entry + 136) || c.Dword(entry)) return 1;
  }
  return 0;
}

int CPreSets::FinishingSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  for (uint32_t offset = 2956; offset <= 2988; offset += 4)
    if (c.Dword(offset)) return 1;
  // Only the tiles of the poster chosen in this sheet take part.
  const int32_t tiles = posterGridSize > 0 && posterGridSize <= 5 ? posterGridSize * posterGridSize : 0;
  for (int32_t k = 0; k < tiles; ++k)
    if (c.Dword(8600 + 4 * uint32_t(k))) return 1;
  return 0;
}

int CPreSets::ImageShiftDiffers(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  for (uint32_t offset = 10928; offset <= 10960; offset += 4)
    if (c.Dword(offset)) return 1;
  return 0;
}

int CPreSets::EffectsSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  const bool watermarks = !FeatureReads(u"JXNWatermark", u"INSTALLED", u"TRUE");
  const uint32_t values[] = {2900, 2904, 2908, 2920, 2952};
  if (c.AnyDword(values)) return 1;
  for (uint32_t offset : {2936u, 2940u}) {
    float stored = 0;
    const DWORD bits = c.record.U32(RecordOffsetOf(offset));
    std::memcpy(&stored, &bits, sizeof stored);
    if (Hundredths(c.block.F32(offset)) != Hundredths(stored)) return 1;
  }
  if (c.Dword(2944) || c.Dword(2948)) return 1;
  if (!watermarks) return 0;
  const u16string current = c.block.Text(248, 256);
  const u16string stored = c.record.Text(RecordOffsetOf(248), 256);
  if (current == stored) return 0;
  // Each language has its own name for "no watermark".
  return IsReservedWatermarkName(current.c_str(), resourceModule()) &&
                 IsReservedWatermarkName(stored.c_str(), resourceModule())
             ? 0
             : 1;
}

int CPreSets::ColorSettingsDiffer(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  const uint32_t values[] = {128, 184, 192, 212, 216, 220, 224, 228, 232, 236, 200, 204, 208};
  if (c.AnyDword(values)) return 1;
  if (c.Text(JXOffset::ColorThemeName, JXOffset::ColorThemeNameUnits)) return 1;
  return c.Dword(240) ? 1 : 0;
}

int CPreSets::OutputSettingsDiffer(JXPrivateDevMode* settingsBlock, const PresetNode* node) {
  if (!settingsBlock || !node) return 0;
  JXBlock block = settingsBlock->View();
  if (block.Text(JXOffset::JobName, 257).empty()) {
    char16_t text[256] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), 3058, text, 256) <= 0 || !text[0])
      std::memcpy(text, u"<Automatic>", sizeof u"<Automatic>");
    block.SetText(JXOffset::JobName, 257, text);
  }
  const Compare c = Of(settingsBlock, node);
  // The PIN (3032) is not compared: a quick set never holds one.
  const uint32_t values[] = {3028, 4064, 4152, 4148, 4144};
  bool differs = c.AnyDword(values) || c.Text(JXOffset::JobName, 257);
  const uint32_t secure[] = {4168, 4184, 4188, 4196};
  differs = differs || c.AnyDword(secure);
  if (c.block.U32(4156) != 0) differs = differs || c.Dword(4164);
  if (c.block.U32(4144) != 0 || c.record.U32(RecordOffsetOf(4144)) != 0)
    differs = differs || c.Text(JXOffset::JobStorageUserName, 257);
  if (ImageShiftDiffers(settingsBlock, node)) return 1;
  return differs ? 1 : 0;
}

int CPreSets::JobAccountingDiffers(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  return c.Dword(15112) || c.Dword(15108) || c.Text(15116, 9) ? 1 : 0;
}

int CPreSets::AccountIdDiffers(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  return Of(block, node).Text(7356, 32) ? 1 : 0;
}

int CPreSets::SeparatorPageDiffers(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node || !FeatureReads(u"JXJobSeparatorPage", u"INSTALLED")) return 0;
  const uint32_t values[] = {5844, 5848, 5852, 5856};
  return Of(block, node).AnyDword(values) ? 1 : 0;
}

int CPreSets::DuplexOrientationDiffer(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  return c.Word(JXOffset::Duplex) || c.Word(JXOffset::Orientation) ? 1 : 0;
}

int CPreSets::HandedInChoicesDiffer(JXPrivateDevMode* block, const PresetNode* node) {
  if (!block || !node) return 0;
  const Compare c = Of(block, node);
  // A choice left at 0, by the quick set or the job, is not set.
  for (uint32_t at : {uint32_t(JXOffset::Duplex), uint32_t(JXOffset::Orientation)})
    if (c.record.U16(RecordOffsetOf(at)) != 0 && c.block.U16(at) != 0 && c.Word(at)) return 1;
  return 0;
}

int CPreSets::FeatureOptionsDiffer(const PresetNode* node) {
  if (!node || !coreHelper()) return 0;
  HANDLE queue = Printer();
  DWORD quessa = 0;
  if (!queue || GetPrinterDataDword(queue, u"QuessaPrinter", &quessa) != ERROR_SUCCESS) quessa = 0;
  JXPrivateDevMode* block = coreHelper()->GetPrivateDevMode();
  const DWORD pdl = block ? block->View().U32(JXOffset::PdlType) : DWORD(PdlType());

  const int count = int(node->FeatureCount());
  char16_t** names = nullptr;
  char16_t** options = nullptr;
  size_t total = 0;
  if (!BuildFeatureArrays(node->features, &names, &options, std::min(count, CountPresetFeatures(node->features)),
                          &total))
    return 0;
  const int entries = std::min(count, CountPresetFeatures(node->features));
  char16_t** features = nullptr;
  char16_t** current = nullptr;
  int32_t currentCount = 0;
  if (coreHelper()->EnumFeatureSelections(&features, &current, &currentCount) != kCoreOk) currentCount = 0;
  char16_t** standardNames = nullptr;
  char16_t** standardValues = nullptr;
  int32_t standardCount = 0;
  if (GetStandardSettingValues(coreHelper(), &standardNames, &standardValues, &standardCount) != kCoreOk)
    standardCount = 0;

  bool differs = false;
  char16_t* formName = nullptr;
  const bool haveForm = GetCoreOptionById(coreHelper(), kFeatureIdFormName, &formName) == kCoreOk && formName &&
                        formName[0];
  for (int32_t f = 0; f < currentCount && !differs; ++f) {
    const char16_t* feature = features[f];
    const char16_t* option = current[f];
    if (!feature || !option) continue;
    for (int e = 0; e < entries; ++e) {
      if (!names[e] || std::u16string_view(names[e]) != feature) continue;
      if (OneOf(feature, {u"JXStaplingOpposed", u"Duplex", u"JXPrintOnBothSidesManually",
                          u"JCLJXPrintOnBothSidesManually", u"JXReportSymmetricMargins", u"JXDocPropResourceData",
                          u"JXPrnPropResourceData", u"JXEnableRAWSpooling", u"JRConstraints", u"JXXMLFileUsed",
                          u"JXPhysicalOrientation"}))
        continue;
      if (Same(feature, u"ColorMode") && pdl != PDL_PS) continue;
      if (firstPageValue != 0 && OneOf(feature, {u"MediaType", u"InputBin", u"InputSlot"})) continue;
      if ((std::u16string_view(feature) == u"PageSize" || std::u16string_view(feature) == u"PaperSize") &&
          haveForm && IsCustomPaperSize(formName)) {
        differs = !Same(formName, options[e]);
        break;
      }
      if (std::u16string_view(feature) == u"InputBin" && Same(option, u"FORMSOURCE") &&
          Same(options[e], u"Automatically Select"))
        break;
      if (Same(option, options[e])) break;
      if (quessa && OneOf(feature, {u"AccessoryOutputBins", u"PrinterHardDisk", u"JobRetention", u"DuplexUnit",
                                    u"InputSlot", u"InputBin", u"Collate", u"CNAccessoryOutputBins",
                                    u"CNPaperFoldUnit", u"CNPuncherUnit", u"CNDocInsertionUnit"}))
        continue;
      // Of the other option changes only these two kinds move the settings
      // away from the quick set.
      if (Same(feature, u"EdgeToEdge_PC")) {
        differs = true;
      } else if (Same(option, u"NoCmd") &&
                 !OneOf(feature, {u"JXColorAsGray", u"JXPrintInGrayScale", u"JXMediaTypeDuplexConstraints",
                                  u"JXManualDuplexFirstHalfRotate"})) {
        char16_t* shown = nullptr;
        const bool named = GetFeatureOptionValue(coreHelper(), feature, option, &shown) == kCoreOk && shown &&
                           shown[0];
        delete[] reinterpret_cast<BYTE*>(shown);
        differs = !named;
      }
      break;
    }
  }
  delete[] reinterpret_cast<BYTE*>(formName);

  for (int32_t s = 0; s < standardCount && !differs; ++s) {
    if (!standardNames[s] || std::u16string_view(standardNames[s]) == u"Duplex") continue;
    // The first entry is never looked at.
    for (int e = entries - 1; e >= 1; --e) {
      if (!names[e] || std::u16string_view(names[e]) != standardNames[s]) continue;
      differs = !standardValues[s] || std::u16string_view(standardValues[s]) != options[e];
      break;
    }
  }

  // The plug-in's orientation item can only add a difference.
  if (const OPTITEM* orientation = FindOemItem(103)) {
    const JXConstBlock record(node->record, sizeof node->record);
    if (orientation->Sel + 1 != LONG(record.U16(182))) differs = true;
  }

  FreeTexts(features, currentCount);
  FreeTexts(current, currentCount);
  FreeTexts(standardNames, standardCount);
  FreeTexts(standardValues, standardCount);
  for (int e = 0; e < entries; ++e) {
    delete[] names[e];
    delete[] options[e];
  }
  delete[] names;
  delete[] options;
  return differs ? 1 : 0;
}

// ---- the combined checks ----

int CPreSets::SettingsDifferFromActivePreset(JXPrivateDevMode* block) {
  if (!block) return 0;
  const JXConstBlock view = block->View();
  firstPageValue = view.I32(4208);
  const PresetNode* node = &baseline;
  if (PaperSettingsDiffer(block, node) || FinishingSettingsDiffer(block, node) || ImageShiftDiffers(block, node))
    return 1;
  if (view.U32(36) == 3 && EffectsSettingsDiffer(block, node)) return 1;
  if (view.U32(16) == 2 && ColorSettingsDiffer(block, node)) return 1;
  DWORD encryption = 0, type = 0, needed = 0;
  if (!Printer() || GetPrinterDataExW(Printer(), u"PrinterDriverData\\BidiCache", u"PC_ENCRYPTION_PASSWORD_TYPE",
                                      &type, reinterpret_cast<BYTE*>(&encryption), sizeof encryption,
                                      &needed) != ERROR_SUCCESS)
    encryption = 0;
  const bool encrypted = encryption == 2 || encryption == 3;
  if (((view.U32(JXOffset::JobStorage) != 0 && IsJobStorageActive(block->Data(), block->Size())) || encrypted) &&
      OutputSettingsDiffer(block, node))
    return 1;
  if (IsEmbeddedJobAccountingInstalled() && JobAccountingDiffers(block, node)) return 1;
  if (AccountIdDiffers(block, node) || SeparatorPageDiffers(block, node)) return 1;
  if (DuplexOrientationDiffer(block, node)) return 1;
  return FeatureOptionsDiffer(node);
}

int CPreSets::SettingsMatchPreset(JXPrivateDevMode* block, const PresetNode* node) {
  if (!node) return 1;
  if (!block) return 0;
  const bool differs = AccountIdDiffers(block, node) || ColorSettingsDiffer(block, node) ||
                       OutputSettingsDiffer(block, node) || EffectsSettingsDiffer(block, node) ||
                       FinishingSettingsDiffer(block, node) || PaperSettingsDiffer(block, node) ||
                       DuplexOrientationDiffer(block, node) || ImageShiftDiffers(block, node) ||
                       FeatureOptionsDiffer(node) || JobAccountingDiffers(block, node) ||
                       SeparatorPageDiffers(block, node);
  return differs ? 0 : 1;
}

// ---- the baseline ----

namespace {
void CopyHeader(PresetNode* to, const PresetNode& from) {
  to->flags = from.flags;
  to->poolIndex = from.poolIndex;
  to->next = to->prev = nullptr;
  std::memcpy(to->record, from.record, 12);
  to->SetName(from.Name().substr(0, kPresetNameCapacity - 1).c_str());
  std::memcpy(to->record + kPresetSettingsSizeOffset, from.record + kPresetSettingsSizeOffset, 4);
  to->SetFeatureCount(from.FeatureCount());
}
}  // namespace

void CPreSets::LoadActivePresetByName() {
  FreePresetFeatureList(&baseline.features);
  std::memset(baseline.record, 0, sizeof baseline.record);
  baseline.flags = 0;
  baseline.poolIndex = 0;
  const PresetNode* node = FindQuickSet(defaultsName);
  if (!node) return;
  CopyHeader(&baseline, *node);
  std::memcpy(baseline.Settings(), node->Settings(), kPresetSettingsSize);
  for (const PresetFeature* f = node->features; f; f = f->next) AddPresetFeature(&baseline.features, f->feature, f->option);
}

void CPreSets::CaptureSettingsAsActivePreset(JXPrivateDevMode* block) {
  FreePresetFeatureList(&baseline.features);
  std::memset(baseline.record, 0, sizeof baseline.record);
  baseline.flags = 0;
  baseline.poolIndex = 0;
  const PresetNode* node = FindQuickSet(defaultsName);
  if (!node || !block) return;
  CopyHeader(&baseline, *node);
  CopyPresetSettings(block, baseline.Settings(), kCapture);
  int32_t total = 0;
  if (coreHelper()) {
    char16_t** features = nullptr;
    char16_t** options = nullptr;
    int32_t count = 0;
    if (coreHelper()->EnumFeatureSelections(&features, &options, &count) == kCoreOk) {
      for (int32_t i = 0; i < count; ++i)
        if (features[i] && options[i]) AddPresetFeature(&baseline.features, features[i], options[i]);
      total += count;
      FreeTexts(features, count);
      FreeTexts(options, count);
    }
    char16_t** names = nullptr;
    char16_t** values = nullptr;
    count = 0;
    if (GetStandardSettingValues(coreHelper(), &names, &values, &count) == kCoreOk) {
      for (int32_t i = 0; i < count; ++i)
        if (names[i] && values[i]) AddPresetFeature(&baseline.features, names[i], values[i]);
      total += count;
      FreeTexts(names, count);
      FreeTexts(values, count);
    }
  }
  baseline.SetFeatureCount(DWORD(total));
}

// ---- detaching ----

void CPreSets::Detach() {
  active = false;
  std::memset(currentName, 0, sizeof currentName);
  for (int i = 0; i + 1 < kNameChars && promptText[i]; ++i) currentName[i] = promptText[i];
}

void CPreSets::DetachIfFeaturesChanged() {
  if (!active) return;
  const PresetNode* node = FindQuickSet(currentName);
  if (node && FeatureOptionsDiffer(node)) Detach();
}

void CPreSets::DetachIfOptionsChanged() {
  if (!coreHelper() || !active) return;
  OEMCUIPPARAM* param = coreHelper()->GetPropertySheetParam();
  if (!param || !param->pDrvOptItems) return;
  for (DWORD i = 0; i < param->cDrvOptItems; ++i) {
    const OPTITEM& item = param->pDrvOptItems[i];
    const bool named = reinterpret_cast<uintptr_t>(item.pName) >= 0x10000;
    if (!named && item.DMPubID != kFeatureIdFormName) continue;
    if (!item.pOptType || item.Sel < 0 || item.Sel >= item.pOptType->Count) continue;
    // A constrained option is selected: the settings cannot be the quick set's.
    if (item.pOptType->pOptParam[item.Sel].Flags & OPTPF_OVERLAY_WARNING_ICON) {
      Detach();
      return;
    }
  }
}

int CPreSets::MarkSheetChanged(HWND page) {
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  sheetChanged = 1;
  return 1;
}

bool CPreSets::IsCustomPaperSize(const char16_t* paperName) {
  if (!paperName || !paperName[0]) return false;
  HANDLE queue = Printer() ? Printer() : printer;
  if (CPaperUtility* paper = GetPaperUtility(queue)) {
    UserFormRecord record;
    if (paper->GetFormSize(paperName, record)) return true;
  }
  if (!queue) return false;
  DWORD needed = 0, returned = 0;
  EnumFormsW(queue, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(queue, 1, buffer.data(), needed, &needed, &returned)) return false;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i)
    if (forms[i].Flags == FORM_USER && forms[i].pName && std::u16string_view(forms[i].pName) == paperName) return true;
  return false;
}
