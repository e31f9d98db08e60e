// Bringing stored quick sets in line with the queue: managed policies,
// quality and colour options, collate and target size, the installed
// cartridges; and hiding the quick sets the device cannot print.
#include <cstring>
#include <string_view>

#include "bidi/spooler_bidi_client.h"
#include "foundation/byte_codec.h"
#include "foundation/cartridge_status.h"
#include "foundation/core_ui_helper.h"
#include "foundation/environment.h"
#include "foundation/paper_utility.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/preconfig/apply_document_items.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/preconfig/print_policy.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/compstui.h"
#include "win32/spooler.h"

using std::u16string;

namespace {

bool Same(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

// Finisher accessories that bring their own stapler and hole puncher: a
// constrained stapling or punching option does not hide a quick set while
// one of them is installed.
constexpr const char16_t* kSelfStaplingAccessories[] = {
    u"MailboxStapler", u"MailboxStaplerPunch", u"MailboxBooklet", u"MailboxBookletPunch", u"StackerStapler",
    u"StackerStaplerPunch", u"StackerBooklet", u"StackerBookletPunch", u"SeparatorStapler", u"SeparatorBooklet"};

const char16_t* Option(const PresetNode* node, const char16_t* feature) {
  const char16_t* o = node ? FindPresetFeatureOption(node->features, feature) : nullptr;
  return o ? o : u"";
}

void FreeTexts(char16_t** texts, int32_t count) { FreePointerArray(reinterpret_cast<void**>(texts), count); }

}  // namespace

bool CPreSets::IsDeviceDefaultDuplex() {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  bool standard = false;
  if (printer && ReadBidiCacheValue(printer, u"PC_DEFAULT_DUPLEX_STANDARD", &data, &size, &type) && data && size >= 4)
    standard = DwordAt(data) == 2;
  delete[] data;
  return standard;
}

bool CPreSets::IsDMCLocked(const char16_t* item) {
  if (!printer || !item) return false;
  char16_t value[64] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, u"DMCLockData\\Printing", item, &type, reinterpret_cast<BYTE*>(value),
                        sizeof value - 2, &needed) != ERROR_SUCCESS)
    return false;
  return Same(value, u"Lock");
}

bool CPreSets::IsEconoModePreconfigured() const {
  if (!printer) return false;
  QueueDMCItems items(printer);
  u16string text;
  if (!items.Read(DMCItemKind::OptItems, u"EconoMode", text) || !platform::EqualsNoCase(text, u"TRUE")) return false;
  const DWORD mode = ReadAutoConfigurationMode(printer);
  return mode == 0 || mode == 2 || mode == 3;
}

bool CPreSets::DuplexDiffersFromFactoryDefaults(const PresetNode* node) {
  const PresetNode* factory = FindQuickSet(u"Factory Defaults");
  if (!factory || !node) return false;
  const char16_t* o = Option(node, u"Duplex");
  const int mapped = !o[0] ? 0 : Same(o, u"NONE") ? 1 : Same(o, u"VERTICAL") ? 2 : Same(o, u"HORIZONTAL") ? 3 : 0;
  return mapped != JXConstBlock(factory->record, kPresetFixedSize).U16(180);
}

void CPreSets::MarkUnavailablePreset(PresetNode* node) {
  if (!node || !coreHelper() || !coreHelper()->GetPrivateDevMode()) return;
  const JXConstBlock r(node->record, kPresetFixedSize);
  const WORD duplex = r.U16(180);
  auto hide = [&] { node->flags |= PRESET_SHADOWED; };
  // 1. duplex hardware; 2. the duplex policy.
  if (!IsDuplexUnitAvailable() && !IsManualDuplexSupported() && duplex != 1) return hide();
  DWORD managed = 0;
  PrintPolicyHelper policy(printer);
  if (policy.GetPolicyDword(u"ManagedDuplex", &managed) && managed == 101 && duplex == 1) return hide();
  // 3. stored jobs need the hard disk.
  if ((FeatureReads(u"PrinterHardDisk", u"NOTINSTALLED", u"FALSE")) && (r.U32(2724) == 3 || r.U32(2724) == 4))
    node->flags |= PRESET_SHADOWED;
  // 4. job accounting.
  const int32_t productClass = GetProductClass();
  std::u16string accounting;
  const bool accountingRead = ReadOption(u"EmbeddedJobAccounting", &accounting);
  if ((productClass != 0 || (accountingRead && platform::EqualsNoCase(accounting, u"NOTINSTALLED"))) &&
      (productClass != 0 || accountingRead) && r.U32(9840) != 0)
    return hide();
  // 5. economode the device does not have.
  DWORD econo = 0;
  if (!policy.GetPolicyDword(u"ManagedEconomode", &econo) && !UpdateEconomodeAvailability() &&
      Same(Option(node, PdlType() == PDL_PS ? u"JCLEconomode" : u"Economode"), u"TRUE") && !IsEconoModePreconfigured())
    node->flags |= PRESET_SHADOWED;
  // 6. stored jobs without job retention.
  std::u16string retention;
  if (ReadOption(u"JobRetention", &retention) && !platform::EqualsNoCase(retention, u"INSTALLED") &&
      !platform::EqualsNoCase(retention, u"TRUE") && r.U32(2724) != 0)
    return hide();
  // 7. constrained finishing and input options: the option the quick set
  // names carries the sheet's constraint mark.
  static const char16_t* const kClass0[] = {u"OutputBin", u"Stapling", u"StapleLocation", u"InputBin", u"InputSlot",
                                            u"Punching", u"Folding", u"Front_Cover_from_Feeder_InputBin",
                                            u"Back_Cover_from_Feeder_InputBin"};
  static const char16_t* const kClass1[] = {u"SHOutputBin", u"JCLSHOutputBin", u"StapleLocation",
                                            u"Stapling",    u"JCLSHPunching",  u"SHPunching",
                                            u"JCLSHFolding", u"InputSlot",     u"SHFolding"};
  static const char16_t* const kClass3[] = {u"CNOutput", u"StapleLocation", u"CNPunching",
                                            u"CNFolding", u"CNOffset",       u"InputSlot"};
  std::vector<const char16_t*> list;
  if (productClass == 1) list.assign(std::begin(kClass1), std::end(kClass1));
  else if (productClass == 3) list.assign(std::begin(kClass3), std::end(kClass3));
  else list.assign(std::begin(kClass0), std::end(kClass0));
  std::u16string accessory;
  const bool exempt = ReadOption(u"AccessoryOutputBins", &accessory) && [&] {
    for (const char16_t* k : kSelfStaplingAccessories)
      if (platform::EqualsNoCase(accessory, k)) return true;
    return false;
  }();
  char16_t photoTray[256] = {};
  if (!resourceModule() || LoadStringForUILanguage(resourceModule(), 1035, photoTray, 256) <= 0 || !photoTray[0])
    std::memcpy(photoTray, u"Photo Tray", 22);
  for (const char16_t* feature : list) {
    const char16_t* wanted = Option(node, feature);
    OPTITEM* item = nullptr;
    if (!wanted[0] || coreHelper()->GetFeatureItem(feature, &item, -1, 0) != kCoreOk || !item || !item->pOptType)
      continue;
    char16_t** keywords = nullptr;
    int32_t count = 0;
    if (coreHelper()->EnumOptions(feature, &keywords, &count, -1, 0) != kCoreOk) continue;
    for (int32_t k = 0; k < count && k < item->pOptType->Count; ++k) {
      if (!keywords[k] || !Same(keywords[k], wanted)) continue;
      const OPTPARAM& param = item->pOptType->pOptParam[k];
      bool blocking = (param.Flags & OPTPF_OVERLAY_WARNING_ICON) != 0;
      const bool input = Same(feature, u"InputBin") || (PdlType() == PDL_PS && Same(feature, u"InputSlot"));
      if (blocking && input && reinterpret_cast<uintptr_t>(param.pData) >= 0x10000 && Same(param.pData, photoTray))
        blocking = false;
      if (blocking && exempt && (Same(feature, u"Stapling") || Same(feature, u"StapleLocation") ||
                                 Same(feature, u"Punching")))
        blocking = false;
      if (blocking) node->flags |= PRESET_SHADOWED;
      break;
    }
    FreeTexts(keywords, count);
  }
  // 8. the administrator's locks, against Factory Defaults.
  const PresetNode* factory = FindFactoryDefaultsPreset();
  if (!factory || factory == node) return;
  const JXConstBlock f(factory->record, kPresetFixedSize);
  const bool ps = PdlType() == PDL_PS;
  if ((IsDMCLocked(u"InputBin") || (ps && IsDMCLocked(u"InputSlot"))) && r.U32(216) != f.U32(216)) return hide();
  if (IsDMCLocked(u"MediaType") && r.U32(220) != f.U32(220)) return hide();
  if (IsDMCLocked(u"PrintColorAsGray") && r.U32(2752) != f.U32(2752)) return hide();
  if (IsDMCLocked(u"Duplex") && DuplexDiffersFromFactoryDefaults(node)) return hide();
  const char16_t* bin = OutputBinFeatureOfClass();
  if (IsDMCLocked(u"OutputBin") && bin && !Same(Option(node, bin), Option(factory, bin))) return hide();
  if ((IsDMCLocked(u"PrintQualityGroup") || IsDMCLocked(u"PrintQuality")) &&
      !Same(Option(node, u"PrintQualityGroup"), Option(factory, u"PrintQualityGroup")))
    return hide();
}

void CPreSets::MarkUnsupportedPaperPreset(PresetNode* node) {
  if (!node || !coreHelper() || !coreHelper()->GetPrivateDevMode()) return;
  JCTCapabilityTables* tables = GetJCTCapabilityTables();
  if (!tables) return;
  if (!tables->paperSizes().empty()) {
    const u16string paper = Option(node, PdlType() == PDL_PS ? u"PageSize" : u"PaperSize");
    bool supported = false;
    for (const auto& [key, value] : tables->paperSizes())
      supported = supported || platform::EqualsNoCase(key, paper) || platform::EqualsNoCase(value, paper);
    if (!supported && !paper.empty()) {
      CPaperUtility forms;
      forms.LoadForms(printer);
      supported = forms.FindFormIdByName(paper.c_str()) >= 0;
    }
    if (!supported) node->flags |= PRESET_SHADOWED;
  }
  if (!tables->mediaTypes().empty()) {
    const u16string media = Option(node, u"MediaType");
    bool supported = false;
    for (const auto& [key, value] : tables->mediaTypes())
      supported = supported || platform::EqualsNoCase(key, media) || platform::EqualsNoCase(value, media);
    if (!supported) node->flags |= PRESET_SHADOWED;
  }
}

// ---- policy and device updates ----

void CPreSets::ApplyManagedPoliciesToPresets(JXPrivateDevMode* block, CJXXmlParser* parser) {
  if (!block || !parser) return;
  std::memcpy(defaultsName, u"Factory Defaults", 34);
  FreePresetList(&quickSets);
  if (coreHelper()) AttachPrinter(coreHelper()->GetPrinterHandle());
  LoadPresetPool();
  const JXConstBlock b = block->View();
  const bool hostMayChange = hostProcessName.empty() || Same(hostProcessName.c_str(), u"Explorer.EXE");
  for (PresetNode* node = quickSets.head; node; node = node->next) {
    if (!IsXmlPresetName(node->Name().c_str(), parser) && !hostMayChange) continue;
    PrintPolicyHelper policy(printer);
    auto on = [&](const char16_t* name) {
      DWORD value = 0;
      return policy.GetPolicyDword(name, &value) && value != 0;
    };
    JXBlock r(node->record, sizeof node->record);
    bool changed = false;
    auto put = [&](size_t at, DWORD value) {
      if (r.U32(at) != value) changed = true;
      r.SetU32(at, value);
    };
    if (on(u"ManagedDuplex") && r.U16(180) != b.U16(50)) {
      r.SetU16(180, b.U16(50));
      changed = true;
    }
    if (on(u"ManagedGrayscale") || on(u"QuesDisableColor")) put(2752, b.U32(184));
    if (on(u"ManagedPrivatePrint")) {
      // The PIN stays with the job; the quick set keeps only the mode.
      put(2724, b.U32(4064));
      put(1688, b.U32(3028));
      put(7184, b.U32(4184));
    }
    if (on(u"ManagedEconomode") && b.U32(4228) == 3) {
      SetPresetFeatureOption(node->features, u"Economode", u"TRUE");
      changed = true;
    }
    if (changed) WritePreset(node, true);
  }
}

void CPreSets::CopyCurrentOptionsIntoPreset(PresetNode* node, const std::vector<const char16_t*>& keywords) {
  if (!node || !coreHelper()) return;
  for (const char16_t* keyword : keywords) {
    u16string value;
    if (Same(keyword, u"PageOrder")) {
      OPTITEM* item = nullptr;
      if (GetCoreItemByDMPubID(coreHelper(), kFeatureIdPageOrder, -1, &item) != kCoreOk || !item) continue;
      value = item->Sel == 1 ? u"1" : u"0";
    } else if (!ReadOption(keyword, &value)) {
      continue;
    }
    const char16_t* stored = FindPresetFeatureOption(node->features, keyword);
    if (stored && !Same(stored, value.c_str())) SetPresetFeatureOption(node->features, keyword, value.c_str());
  }
}

void CPreSets::RefreshQualityFeaturesInPresets(CJXXmlParser* parser) {
  static const std::vector<const char16_t*> kKeywords = {
      u"PrintQualityGroup", u"Resolution", u"JCLResolution", u"JXLpiSelection", u"JCLPrintQuality", u"Quickel",
      u"JCLQuickel", u"RGBColor", u"CMYKInks", u"JXTintora_ColorOptions_EdgeControl",
      u"JXTintora_ColorOptions_Halftone", u"JXTintora_Text_NeutralGrays", u"JXTintora_Text_Halftone",
      u"JXTintora_Text_RGBColor", u"JXTintora_Graphics_NeutralGrays", u"JXTintora_Graphics_Halftone",
      u"JXTintora_Graphics_RGBColor", u"JXTintora_Photo_NeutralGrays", u"JXTintora_Photo_Halftone",
      u"JXTintora_Photo_RGBColor", u"JXInkPdlGrayScale", u"JCLJXInkPdlGrayScale", u"JXBestGloss", u"PageOrder"};
  for (PresetNode* node = quickSets.head; node; node = node->next) {
    if (!IsXmlPresetName(node->Name().c_str(), parser)) continue;
    CopyCurrentOptionsIntoPreset(node, kKeywords);
    WritePreset(node, true);
  }
}

void CPreSets::SyncPresetCollate(CJXXmlParser* parser) {
  u16string collate;
  const bool readable = ReadOption(u"Collate", &collate);
  for (PresetNode* node = quickSets.head; node; node = node->next) {
    if (!IsXmlPresetName(node->Name().c_str(), parser)) continue;
    const char16_t* stored = FindPresetFeatureOption(node->features, u"Collate");
    if (readable && stored && !Same(stored, collate.c_str()))
      SetPresetFeatureOption(node->features, u"Collate", collate.c_str());
    WritePreset(node, true);
  }
}

void CPreSets::SetPresetFieldForAll(const char16_t* keyword, int32_t value, CJXXmlParser* parser) {
  size_t at = 0;
  if (Same(keyword, u"JXHuelight")) at = 7192;
  else if (Same(keyword, u"TargetSizeChoice")) at = 1664;
  else return;
  for (PresetNode* node = quickSets.head; node; node = node->next) {
    if (!IsXmlPresetName(node->Name().c_str(), parser)) continue;
    JXBlock r(node->record, sizeof node->record);
    if (r.I32(at) == value) continue;
    r.SetI32(at, value);
    WritePreset(node, true);
  }
}

int CPreSets::UpdateInstalledCartridges() {
  constexpr const char16_t* kItem = u"JXInstalledPrintCartridges";
  if (!coreHelper() || !coreHelper()->HasFeature(kItem, -1, 0)) return 1;
  OPTITEM* item = nullptr;
  if (coreHelper()->GetFeatureItem(kItem, &item, -1, 0) != kCoreOk || !item) return 1;
  auto index = [&](const char16_t* keyword) {
    const int i = FindCoreOptionIndex(coreHelper(), keyword, kItem, item);
    return i < 0 ? 0 : i;
  };
  int v = 0;
  SpoolerBidiClient client;
  const char16_t* name = coreHelper()->GetPrinterName();
  Environment environment;
  if (environment.GetOsKind() == Environment::kOsFiveZero) {
    // The oldest system has no bidi answer for the pens: the device's status
    // string says which cartridges are in.
    CartridgeStatus status;
    switch (status.GetInstalledCartridgeCombination(printer ? printer : coreHelper()->GetPrinterHandle())) {
      case -1: v = -1; break;
      case 40: v = 6; break;
      case 50: v = index(u"TRICOLOR"); break;
      case 60: v = 7; break;
      case 70: v = index(u"BLACK"); break;
      case 80: v = index(u"PHOTO"); break;
      case 90: v = index(u"PHOTOBLACK"); break;
      case 100: v = index(u"PHOTOGRAY"); break;
      case 110: v = index(u"PHOTOPHOTOGRAY"); break;
      case 120: v = 8; break;
      default: v = 0; break;
    }
  } else if (name && client.Bind(name)) {
    switch (client.GetPenStatus()) {
      case -1: v = -1; break;
      case 2: v = index(u"TRICOLOR"); break;
      case 4: v = index(u"BLACK"); break;
      case 5: v = index(u"PHOTO"); break;
      case 9: v = index(u"PHOTOBLACK"); break;
      case 10: v = index(u"PHOTOGRAY"); break;
      case 11: v = index(u"PHOTOPHOTOGRAY"); break;
      default: v = 0; break;
    }
    client.Unbind();
  }
  HANDLE handle = writable ? writable : printer;
  auto write = [&](const char16_t* value, DWORD data) {
    if (handle) SetPrinterDataW(handle, value, REG_DWORD, reinterpret_cast<BYTE*>(&data), 4);
  };
  DWORD previous = 0, modified = 0;
  if (GetPrinterDataDword(printer, u"PrintCartrigesPrevValue", &previous) != ERROR_SUCCESS) {
    write(u"PrintCartrigesPrevValue", DWORD(v));
    previous = 0;
  }
  const bool hasModified = GetPrinterDataDword(printer, u"PrintCartrigesModified", &modified) == ERROR_SUCCESS;
  if (previous != DWORD(v)) {
    if (hasModified) {
      write(u"PrintCartrigesModified", 0);
      modified = 0;
    }
    write(u"PrintCartrigesPrevValue", DWORD(v));
  }
  if (v != -1) {
    if (v != item->Sel && modified != 1 && !cartridgeChoice) SelectCoreFeatureOptionIndex(coreHelper(), kItem, v, 1);
    return 1;
  }
  coreHelper()->SetOptionByIndex(kItem, 0, -1, 1);
  if (hasModified) write(u"PrintCartrigesModified", 0);
  return 0;
}
