#include "settings/coreui/option_name_tables.h"

#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

struct OptionRow {
  const char16_t* feature;
  const char16_t* older;
  const char16_t* current;
};

const OptionRow kOptionRows[] = {
    {u"RetChoice", u"ON", u"TRUE"}, {u"RetChoice", u"OFF", u"FALSE"},
    {u"MetChoice", u"ON", u"TRUE"}, {u"MetChoice", u"OFF", u"FALSE"},
    {u"RasterizationChoice", u"RasterizationAuto", u"Automatic"},
    {u"RasterizationChoice", u"RasterizationVector", u"JXGL2MODE"},
    {u"RasterizationChoice", u"RasterizationGRaster", u"RASTERMODE"},
    {u"RasterizationChoice", u"RasterizationRaster", u"Send Page as Raster"},
#define PAPER(f)                                                                                       \
  {f, u"DBL_JAPANESE_POSTCARD", u"DBL_JAPANESE_POSTCARD_ROTATED"}, {f, u"B4", u"B4_ISO"},              \
      {f, u"B4_JIS", u"B4"}, {f, u"B5", u"B5_ISO"}, {f, u"B5_JIS", u"B5"}, {f, u"A6_CARD", u"A6"},     \
      {f, u"A4_BANNER", u"JX_BANNER_A4"}, {f, u"LETTER_BANNER", u"JX_BANNER_LETTER"},                  \
      {f, u"CUSTOMIZE", u"Custom"}
    PAPER(u"PaperSize"), PAPER(u"TargetSizeChoice"),
#undef PAPER
    {u"PageOrder", u"FrontToBack", u"0"}, {u"PageOrder", u"BackToFront", u"1"},
    {u"OutputBin", u"Auto", u"Auto"}, {u"OutputBin", u"Top", u"Top"}, {u"OutputBin", u"Left", u"Left"},
    {u"OutputBin", u"Mailbox1", u"OutputBin1"}, {u"OutputBin", u"Mailbox2", u"OutputBin2"},
    {u"OutputBin", u"Mailbox3", u"OutputBin3"}, {u"OutputBin", u"Mailbox4", u"OutputBin4"},
    {u"OutputBin", u"Mailbox5", u"OutputBin5"}, {u"OutputBin", u"Mailbox6", u"OutputBin6"},
    {u"OutputBin", u"Mailbox7", u"OutputBin7"}, {u"OutputBin", u"Mailbox8", u"OutputBin8"},
    {u"OutputBin", u"Stapler", u"Stapler"}, {u"OutputBin", u"Stacker", u"Stacker"},
    {u"OutputBin", u"Collator", u"Collator"}, {u"OutputBin", u"Separator", u"Seperator"},
    {u"OutputBin", u"Stacker-Stapled", u"StackerStapled"},
    {u"DryTime", u"-15", u"-15"}, {u"DryTime", u"-10", u"-10"}, {u"DryTime", u"-5", u"-5"},
    {u"DryTime", u"0", u"0"}, {u"DryTime", u"5", u"5"}, {u"DryTime", u"10", u"10"},
    {u"DryTime", u"15", u"15"}, {u"DryTime", u"20", u"20"}, {u"DryTime", u"25", u"25"},
    {u"DryTime", u"30", u"30"},
    {u"InkVolume", u"Heavier", u"Heavier"}, {u"InkVolume", u"Heavy", u"Heavy"},
    {u"InkVolume", u"Normal", u"Normal"}, {u"InkVolume", u"Light", u"Light"},
    {u"InkVolume", u"Lighter", u"Lighter"},
    {u"MediaType", u"JXPremiumPaper", u"JXPremiumChoiceMatte"},
    {u"InputBin", u"Tray3_500", u"Tray3"}, {u"InputBin", u"500_Tray3", u"Tray3_500"},
    {u"InputBin", u"Tray3_1500", u"Tray3"}, {u"InputBin", u"Tray4_500", u"Tray4"},
    {u"InputBin", u"Tray4_1500", u"Tray4"}, {u"InputBin", u"Tray5_500", u"Tray5"},
    {u"InputBin", u"Tray5_1500", u"Tray5"},
};

struct FeatureRow {
  const char16_t* name;
  const char16_t* feature;
};

const FeatureRow kFeatureRows[] = {
    {u"JXTintora_Text_NeutralGrays", u"JXTintora_Text_NeutralGrays"},
    {u"JXTintora_Text_Halftone", u"JXTintora_Text_Halftone"},
    {u"JXTintora_Graphics_Halftone", u"JXTintora_Graphics_Halftone"},
    {u"JXTintora_Graphics_NeutralGrays", u"JXTintora_Graphics_NeutralGrays"},
    {u"JXTintora_Photo_Halftone", u"JXTintora_Photo_Halftone"},
    {u"JXTintora_Photo_NeutralGrays", u"JXTintora_Photo_NeutralGrays"},
    {u"JXTintora_ColorOptions_EdgeControl", u"JXTintora_ColorOptions_EdgeControl"},
    {u"JXTintora_Photo_SRGBColor", u"JXTintora_Photo_RGBColor"},
    {u"JXTintora_Text_SRGBColor", u"JXTintora_Text_RGBColor"},
    {u"JXTintora_Graphics_SRGBColor", u"JXTintora_Graphics_RGBColor"},
    {u"PrintColorAsGray", u"ColorMode"},
    {u"Option", u"JXPrintInGrayScale"},
    {u"Option", u"JCLJXPrintInGrayScale"},
    {u"RetChoice", u"RETChoice"},
    {u"RetChoice", u"JCLRETChoice"},
    {u"TextAsBlack", u"PrintAllTextAsBlack"},
    {u"TTAsBitmapSetting", u"TTAsBitmapsSetting"},
    {u"MetChoice", u"MEt"},
    {u"RasterizationChoice", u"GraphicsMode"},
    {u"StaplerChoice", u"Stapling"},
    {u"Stapling", u"Stapling"},
    {u"Stapling", u"StapleLocation"},
    {u"MirrorPrint", u"Mirrored Output"},
    {u"EconoMode", u"Economode"},
    {u"JXEmulateQJVMargins", u"JXEmulateRavelinMargins"},
    {u"JXSymmetricalMargins", u"JXSymmetricMargins"},
    {u"DryTime", u"JXDryTime"},
    {u"DryTime", u"JCLJXDryTime"},
    {u"EconoMode", u"JCLEconomode"},
    {u"InkVolume", u"JXInkVolume"},
    {u"InkVolume", u"JCLJXInkVolume"},
    {u"JXInputColorSpace", u"JXInputColorSpace"},
};
static_assert(sizeof(kFeatureRows) / sizeof(kFeatureRows[0]) == 32);

struct ValueRow {
  const char16_t* feature;
  const char16_t* stored;
  const char16_t* option;
  bool exported;
};

const ValueRow kValueRows[] = {
    {u"BinderUnit", u"NotInstalled", u"FALSE", true},    {u"BinderUnit", u"Installed", u"TRUE", true},
    {u"ScannerChoice", u"NotInstalled", u"FALSE", true}, {u"ScannerChoice", u"Installed", u"TRUE", true},
    {u"CollationUnit", u"NotInstalled", u"FALSE", true}, {u"CollationUnit", u"Installed", u"TRUE", true},
    {u"JobRetention", u"Enabled", u"Installed", true},   {u"JobRetention", u"Disabled", u"NotInstalled", true},
    {u"ScaleFromLargePaper", u"FALSE", u"NotInstalled", true},
    {u"ScaleFromLargePaper", u"TRUE", u"Installed", true},
    {u"ManualDuplex", u"Enabled", u"True", true},        {u"ManualDuplex", u"Disabled", u"False", true},
    {u"JXDisplayDocUITab", u"Enable", u"True", false},   {u"JXDisplayDocUITab", u"Disable", u"False", false},
};

// Device accessory identifiers (the finishers' identifiers as the devices
// report them) and the option keyword each stands for.
struct AccessoryRow {
  const char16_t* identifier;
  const char16_t* keyword;
};

const AccessoryRow kAccessoryRows[21] = {
    {u"NotInstalled", u"NotInstalled"},
    {u"JXA-STK500-1", u"500Stacker"},      {u"JXA-STK500-2", u"500Stacker"},
    {u"JXA-STP500-1", u"500Stapler"},      {u"JXA-STP500-2", u"500Stapler"},
    {u"JXA-STP500-3", u"500Stapler"},      {u"JXA-STP500-4", u"500Stapler"},
    {u"JXA-MBM5S-1", u"MBM5S"},
    {u"JXA-STK3000-1", u"3000Stacker"},    {u"JXA-STK3000-2", u"3000Stacker"},
    {u"JXA-STP3000-1", u"3000Stapler"},    {u"JXA-STP3000-2", u"3000Stapler"},
    {u"JXA-STP3000-3", u"3000Stapler"},
    {u"JXA-MFF-1", u"MultiFunctionFinisher"}, {u"JXA-MFF-2", u"MultiFunctionFinisher"},
    {u"JXA-MBM7-1", u"MBM7"},
    {u"JXA-MBM8-1", u"MBM8"},
    {u"MAILBOX", u"MBM3Mailbox"},
    {u"STACKER", u"MBM3Stacker"},
    {u"FUNCTION SEPARATOR", u"MBM3FunctionSeparator"},
    {u"JXA-STP750-1", u"750Stapler"},
};

bool AccessoryFeature(std::u16string_view f) {
  return platform::EqualsNoCase(f, u"AccessoryOutputBins") || platform::EqualsNoCase(f, u"JXPunchUnitType") ||
         platform::EqualsNoCase(f, u"JXPostInsertionKit") || platform::EqualsNoCase(f, u"OptionalPaperSources");
}

struct GroupRow {
  const char16_t* numbered;
  const char16_t* named;
};
const GroupRow kGroupRows[] = {{u"PQGroup_27", u"PQGroup_PRESENTATION_PC"},
                               {u"PQGroup_6", u"PQGroup_GENOFF_PC"},
                               {u"PQGroup_7", u"PQGroup_PROFESSIONAL_PC"},
                               {u"PQGroup_28", u"PQGroup_MAXDPI_PC"}};

void Copy(char16_t* out, std::u16string_view text) {
  size_t n = text.substr(0, kOptionNameChars - 1).copy(out, kOptionNameChars - 1);
  out[n] = 0;
}

bool Eq(const char16_t* a, const char16_t* b) { return a && b && platform::EqualsNoCase(a, b); }

}  // namespace

int TranslateLegacyOptionName(const char16_t* feature, const char16_t* option, char16_t* out) {
  if (!out) return 0;
  for (const OptionRow& r : kOptionRows) {
    if (Eq(feature, r.feature) && Eq(option, r.older)) {
      Copy(out, r.current);
      return 1;
    }
  }
  return 0;
}

int TranslateToLegacyOptionName(const char16_t* feature, const char16_t* option, char16_t* out) {
  if (!out) return 0;
  for (const OptionRow& r : kOptionRows) {
    if (Eq(feature, r.feature) && Eq(option, r.current)) {
      Copy(out, r.older);
      return 1;
    }
  }
  return 0;
}

int TranslatePhysicalValueName(const char16_t* valueName, char16_t* out) {
  if (!Eq(valueName, u"MailboxModes")) return 0;
  if (out) Copy(out, u"MailboxModes");
  return 1;
}

int MapPhysicalOptionValue(const char16_t* feature, const char16_t* value, char16_t* inOut) {
  if (!feature || !value || !inOut) return 1;
  for (const ValueRow& r : kValueRows) {
    if (Eq(feature, r.feature) && Eq(value, r.stored)) {
      Copy(inOut, r.option);
      return 1;
    }
  }
  if (AccessoryFeature(feature)) {
    for (const AccessoryRow& r : kAccessoryRows) {
      if (Eq(value, r.identifier)) {
        Copy(inOut, r.keyword);
        break;
      }
    }
  }
  return 1;
}

int MapPhysicalValueForExport(const char16_t* feature, const char16_t* option, char16_t* out) {
  if (!out) return 0;
  for (const ValueRow& r : kValueRows) {
    if (r.exported && Eq(feature, r.feature) && Eq(option, r.option)) {
      Copy(out, r.stored);
      return 1;
    }
  }
  return 0;
}

int FindAccessoryIdentifier(char16_t* option, int startIndex, int* outIndex) {
  if (!option || startIndex < 0 || startIndex > 20) return 0;
  std::u16string wanted(option);
  for (int i = startIndex; i <= 20; ++i) {
    if (Eq(wanted.c_str(), kAccessoryRows[i].keyword)) {
      Copy(option, kAccessoryRows[i].identifier);
      if (outIndex) *outIndex = i;
      return 1;
    }
  }
  return 0;
}

void TranslatePrintQualityGroupName(char16_t* inOut, int toNamed) {
  if (!inOut) return;
  for (const GroupRow& r : kGroupRows) {
    if (Eq(inOut, toNamed ? r.numbered : r.named)) {
      Copy(inOut, toNamed ? r.named : r.numbered);
      return;
    }
  }
}

const char16_t* DMCFeatureCandidate(const char16_t* name, size_t index) {
  for (const FeatureRow& r : kFeatureRows) {
    if (Eq(name, r.name) && index-- == 0) return r.feature;
  }
  return nullptr;
}
