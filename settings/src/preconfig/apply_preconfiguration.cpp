#include "settings/preconfig/apply_preconfiguration.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "settings/coreui/option_name_tables.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/unidrv_ui.h"

namespace {

using Values = std::vector<std::pair<std::u16string, std::u16string>>;

bool SameNoCase(const std::u16string& a, const char16_t* b) { return b && _wcsicmp(a.c_str(), b) == 0; }

DWORD ReadDword(HANDLE printer, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return 0;
  return value;
}

void WriteDword(HANDLE printer, const char16_t* name, DWORD value) {
  SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

constexpr const char16_t* kDeviceOwnedOptions[] = {
    u"Tray1_install", u"Tray2_install", u"Tray3_install", u"Tray4_install", u"Tray5_install", u"Tray6_install",
    u"Tray7_install", u"Tray8_install", u"Tray9_install", u"Tray10_install", u"DeviceIsReplex", u"DuplexUnit",
    u"ManualDuplex", u"AccessoryOutputBins", u"PrinterHardDisk", u"EnvFeeder", u"PCVFoldUnit", u"PCCFoldUnit",
    u"PCOptionalOutputBin", u"StaplingUnit_PC", u"JXPunchUnitType", u"BookletMakerUnit_PC"};

// The leading decimal number of a text (0 when there is none).
long DecimalValue(const char16_t* text) {
  long value = 0;
  while (*text == u' ') ++text;
  for (; *text >= u'0' && *text <= u'9' && value < 100000000; ++text) value = value * 10 + (*text - u'0');
  return value;
}

}  // namespace

int ShouldKeepDeviceInstallable(IJXCoreUIHelper* coreHelper, const char16_t* feature, const char16_t* option,
                                DWORD mode) {
  if (!coreHelper || !feature || !option) return 0;
  const std::u16string f = feature;
  if (std::none_of(std::begin(kDeviceOwnedOptions), std::end(kDeviceOwnedOptions),
                   [&](const char16_t* name) { return SameNoCase(f, name); }))
    return 0;
  HANDLE printer = coreHelper->GetPrinterHandle();
  if (!printer || (mode != 1 && mode != 4) || !IsEacStatusThree(printer)) return 0;
  char16_t* current = nullptr;
  if (coreHelper->GetOption(feature, &current, -1, 0) != kCoreOk || !current) return 0;
  const bool differs = _wcsicmp(current, option) != 0;
  delete[] reinterpret_cast<BYTE*>(current);
  return differs ? 1 : 0;
}

int ApplyInstalledMemory(CJXDMCConfig& config, IJXCoreUIHelper* coreHelper, const char16_t* feature,
                         const char16_t* option, std::u16string* outOption) {
  if (!feature || _wcsicmp(feature, u"Memory") != 0) return 1;
  if (!coreHelper || !option) return 0;
  const bool postScript = config.pdlType == kPdlPostScript;
  const char16_t* used = postScript ? u"InstalledMemory" : u"Memory";
  const long configured = DecimalValue(option);
  char16_t** keywords = nullptr;
  int32_t count = 0;
  if (coreHelper->EnumOptions(used, &keywords, &count, -1, 0) != kCoreOk || !keywords) return 0;
  std::vector<std::u16string> list;
  for (int32_t i = 0; i < count; ++i) list.emplace_back(keywords[i] ? keywords[i] : u"");
  FreePointerArray(reinterpret_cast<void**>(keywords), count);
  if (postScript && !list.empty()) {
    // A trailing help entry is no amount; any other trailing entry makes the
    // list unusable.
    if (SameNoCase(list.back(), u"HelpIndex")) list.pop_back();
    else list.clear();
  }
  if (list.empty()) return 0;
  std::vector<long> amounts;
  for (const std::u16string& k : list) {
    std::string narrow(k.begin(), k.end());
    int first = 0, last = 0;
    ParseNumericRange(narrow.c_str(), &first, &last);
    amounts.push_back(first);
  }
  size_t index = amounts.size() - 1;
  if (amounts[0] >= configured) {
    index = 0;
  } else {
    for (size_t i = 0; i + 1 < amounts.size(); ++i) {
      if (amounts[i] <= configured && configured < amounts[i + 1]) {
        index = i;
        break;
      }
    }
  }
  std::u16string chosen = list[index].substr(0, 255);
  if (outOption) *outOption = chosen;
  coreHelper->SetOption(used, chosen.c_str(), 2);
  return 0;
}

void ApplyPhysicalItems(CJXDMCConfig& config, IJXCoreUIHelper* coreHelper) {
  if (!coreHelper) return;
  HANDLE printer = coreHelper->GetPrinterHandle();
  const Values values = EnumeratePrinterDataStrings(printer, kDMCPhysicalKey);
  if (values.empty()) return;
  const DWORD mode = ReadAutoConfigurationMode(printer);
  for (const auto& [name, data] : values) {
    char16_t translated[kOptionNameChars] = {};
    std::u16string feature = TranslatePhysicalValueName(name.c_str(), translated) && translated[0] ? translated : name;
    char16_t mapped[kOptionNameChars] = {};
    std::copy_n(data.c_str(), data.size() + 1, mapped);
    MapPhysicalOptionValue(feature.c_str(), data.c_str(), mapped);
    std::u16string option = mapped;

    std::u16string memoryOption;
    if (ApplyInstalledMemory(config, coreHelper, feature.c_str(), option.c_str(), &memoryOption) == 0) continue;
    if (!ShouldKeepDeviceInstallable(coreHelper, feature.c_str(), option.c_str(), mode)) {
      if (mode == 0) {
        DWORD bit = SameNoCase(feature, u"JXPunchUnitType")       ? 4
                    : SameNoCase(feature, u"StaplingUnit_PC")     ? 2
                    : SameNoCase(feature, u"BookletMakerUnit_PC") ? 1
                                                                  : 0;
        if (bit) {
          DWORD flags = ReadDword(printer, u"PCUnitComboModifiedByUserFlag") | bit;
          WriteDword(printer, u"PCUnitComboModifiedByUserFlag", flags);
        }
      }
      coreHelper->SetOption(feature.c_str(), option.c_str(), 2);
    }
    if (feature == u"VRNX_Level" && option == u"Disabled") WriteDword(printer, u"VRNXNotifyEventSetting", 0);
  }
}

int ResolveDMCFeature(IJXCoreUIHelper* coreHelper, const char16_t* dmcName, std::u16string* outFeature,
                      uintptr_t* outItem) {
  if (!coreHelper) return 5;
  if (!dmcName) return 0;
  // The first candidate feature that the description file has wins; a name
  // without a known candidate is taken as it stands.
  std::u16string feature = dmcName;
  for (size_t i = 0; const char16_t* candidate = DMCFeatureCandidate(dmcName, i); ++i) {
    _OPTITEM* known = nullptr;
    if (coreHelper->GetFeatureItem(candidate, &known, -1, 0) == kCoreOk) {
      feature = candidate;
      break;
    }
  }
  struct Standard {
    const char16_t* feature;
    uintptr_t item;
  } static const standards[] = {{u"PaperSize", 9}, {u"NUpChoice", 16}, {u"PageOrder", 17}, {u"Duplex", 7},
                                {u"MediaType", 12}, {u"InputBin", 4},  {u"InputSlot", 4},  {u"Copies", 3},
                                {u"Collate", 3},    {u"TrueTypeFont", 8}};
  uintptr_t item = 0;
  for (const Standard& s : standards)
    if (feature == s.feature) item = s.item;
  if (outFeature) *outFeature = feature;
  if (outItem) *outItem = item;
  return item ? 1 : 0;
}

void DisableLockedItems(IJXCoreUIHelper* coreHelper, uint32_t flags, const char16_t* lockKey) {
  if (!coreHelper || !lockKey) return;
  HANDLE printer = coreHelper->GetPrinterHandle();
  if (!printer) return;
  for (const auto& [name, data] : EnumeratePrinterDataStrings(printer, lockKey)) {
    if (data.empty()) continue;
    std::u16string feature;
    uintptr_t item = 0;
    int rc;
    JXFeatureArg arg;
    if (ResolveDMCFeature(coreHelper, name.c_str(), &feature, &item) == 1) {
      arg = FeatureIdArg(item);
      rc = coreHelper->DisableFeature(arg, -1, 0);
    } else {
      if (feature == u"PrintQualityGroup") continue;
      arg = feature.c_str();
      rc = coreHelper->DisableFeature(arg, -1, flags);
    }
    if (rc != kCoreOk) continue;
    _OPTITEM* found = nullptr;
    if (coreHelper->GetFeatureItem(arg, &found, -1, 0) == kCoreOk && found) found->HelpIndex = kLockedItemHelpIndex;
  }
}
