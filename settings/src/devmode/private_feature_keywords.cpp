#include "settings/devmode/private_feature_keywords.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/byte_codec.h"
#include "devmode/jx_fields.h"
#include "settings/preconfig/apply_document_items.h"
#include "platform/text.h"

namespace {

using std::u16string;
using std::u16string_view;

struct Word {
  const char16_t* text;
  int number;
};
struct Vocabulary {
  const char16_t* keyword;
  std::vector<Word> rows;
};

const std::vector<Vocabulary>& Vocabularies() {
  static const std::vector<Vocabulary> v = {
      {u"Orientation", {{u"Portrait", 1}, {u"Landscape", 2}, {u"Landscape_CC90", 2}, {u"Landscape_CC270", 2},
                        {u"RotatedPortrait", 1}, {u"RotatedLandscape", 2}}},
      {u"WMFirstPageOnly", {{u"NoPages", 0}, {u"AllPages", 0}, {u"FirstPageOnly", 1}}},
      {u"DuplexEdge", {{u"OFF", 1}, {u"LongEdge", 2}, {u"ShortEdge", 3}}},
      {u"NUpChoice", {{u"OneUp", 1}, {u"TwoUp", 2}, {u"FourUp", 3}, {u"SixUp", 4}, {u"NineUp", 5}, {u"SixteenUp", 6}}},
      {u"NUpBordersChoice", {{u"NoBorders", 0}, {u"PrintBorders", 1}}},
      {u"NUpPageOrderChoice", {{u"RightThenDown", 0}, {u"DownThenRight", 1}, {u"LeftThenDown", 2}, {u"DownThenLeft", 3}}},
      {u"PageOrder", {{u"FrontToBack", 0}, {u"BackToFront", 1}}},
      {u"ScalePageChoice", {{u"FitWithoutScaling", 0}, {u"ScaleToFit", 1}}},
      {u"FitToOtherSizeChoice", {{u"PrintActualSize", 0}, {u"FitToOtherSize", 1}}},
      {u"EconoMode", {{u"FALSE", 2}, {u"TRUE", 3}}},
      {u"ColorMode", {{u"Mono", 1}, {u"24bpp", 2}}},
      {u"JobRetentionModeChoice", {{u"OFF", 0}, {u"ProofNHold", 1}, {u"PrivatePrint", 2}, {u"QuickCopy", 3}, {u"StoreJob", 4}}},
      {u"BookletPrintingChoice", {{u"Off", 0}, {u"LeftEdge", 1}, {u"RightEdge", 2}, {u"OFF", 0}, {u"ON", 1}, {u"Reverse", 2}}},
      {u"WMColor", {{u"Gray", 0}, {u"Red", 1}, {u"Yellow", 2}, {u"Green", 3}, {u"Cyan", 4}, {u"Blue", 5}, {u"Magenta", 6}}},
      {u"WMShadeLevel", {{u"Lightest", 0}, {u"VeryLight", 1}, {u"Light", 2}, {u"MediumLight", 3}, {u"Medium", 4},
                         {u"MediumDark", 5}, {u"Dark", 6}, {u"VeryDark", 7}, {u"Darkest", 8}}},
      {u"WMFontStyle", {{u"Regular", 0}, {u"Bold", 1}, {u"Italic", 2}, {u"BoldItalic", 3}}},
      {u"WMFontEscapement", {{u"Diagonal", 0}, {u"Horizontal", 1}, {u"Vertical", 2}, {u"Custom", 2}}},
      {u"WMDateFormat", {{u"MMDDYYYY", 0}, {u"DDMMYYYY", 1}, {u"YYYYMMDD", 2}}},
      {u"WMTimeFormat", {{u"12 hours", 0}, {u"24 hours", 1}}},
      {u"WMPosition", {{u"None", 0}, {u"Top Left", 1}, {u"Top Middle", 2}, {u"Top Right", 3}, {u"Center Left", 4},
                       {u"Center", 5}, {u"Center Right", 6}, {u"Bottom Left", 7}, {u"Bottom Middle", 8},
                       {u"Bottom Right", 9}}},
      {u"Positioning", {{u"Top Left", 0}, {u"Top Right", 2}, {u"Top Middle", 1}, {u"Center Left", 3}, {u"Center", 4},
                        {u"Center Right", 5}, {u"Bottom Left", 6}, {u"Bottom Right", 8}, {u"Bottom Middle", 7}}},
      {u"Layering", {{u"Blend", 0}, {u"Background Print", 1}, {u"Foreground Print", 2}}},
  };
  return v;
}

bool Eq(u16string_view a, u16string_view b) { return platform::EqualsNoCase(a, b); }

const Vocabulary* FindVocabulary(u16string_view keyword) {
  for (const Vocabulary& v : Vocabularies())
    if (Eq(v.keyword, keyword)) return &v;
  return nullptr;
}

bool Lookup(u16string_view keyword, u16string_view text, int* number) {
  const Vocabulary* v = FindVocabulary(keyword);
  if (!v) return false;
  for (const Word& w : v->rows) {
    if (Eq(w.text, text)) {
      *number = w.number;
      return true;
    }
  }
  return false;
}

// The text of the last row with the number; rows [first, last) only.
const char16_t* TextOf(u16string_view keyword, int number, size_t first = 0, size_t last = SIZE_MAX) {
  const Vocabulary* v = FindVocabulary(keyword);
  if (!v) return nullptr;
  const char16_t* found = nullptr;
  for (size_t i = first; i < v->rows.size() && i < last; ++i)
    if (v->rows[i].number == number) found = v->rows[i].text;
  return found;
}

using Fields = JXNamedFields;

LONG Decimal(const char16_t* text) {
  std::string ansi = platform::ToAnsi(text);
  return LONG(std::strtol(ansi.c_str(), nullptr, 10));
}

void Put(char16_t* out, u16string_view text) {
  size_t n = text.substr(0, kFeatureValueChars - 1).copy(out, kFeatureValueChars - 1);
  out[n] = 0;
}

void PutNumber(char16_t* out, LONG n) { Put(out, platform::FromUtf8(std::to_string(n))); }

constexpr const char16_t* kNone = u" [none]";
constexpr const char16_t* kUserNameMark = u" [Username]";

int ApplyWatermark(Fields& f, u16string_view option) {
  auto names = [&](u16string_view text) {
    f.SetText("Watermarks", text, 255);
    f.SetText("WatermarkText", text, 255);
  };
  if (option == u" [none]" || option == u"[none]") {
    names(kNone);
    f.Set("WatermarkOn", 0);
    return 0;
  }
  if (option == u" [Username]" || option == u"[Username]") {
    names(kUserNameMark);
    f.Set("WatermarkOn", 1);
    f.Set("ImageFlag", 0);
    f.Set("UserNameWatermark", 1);
    return 0;
  }
  if (option == u"SAMPLE" || option == u"Confidential" || option == u"Draft" || option == u"Computer Name") {
    names(option);
    f.Set("WatermarkOn", 1);
    f.Set("ImageFlag", 0);
    return 0;
  }
  struct Dynamic { const char16_t* text; LONG id; };
  static constexpr Dynamic kDynamic[] = {{u"Date and Time", 7528}, {u"Document Name", 5475}, {u"Page Number", 7545}};
  for (const Dynamic& d : kDynamic) {
    if (option == d.text) {
      names(option);
      f.Set("WatermarkOn", 1);
      f.Set("ImageFlag", 0);
      f.Set("WMFontEscapement", 1);
      f.Set("WMCustomAngle", 0);
      f.Set("WatermarkId", d.id);
      return 0;
    }
  }
  if (option == u"Watermark Image") {
    names(option);
    f.Set("WatermarkOn", 1);
    f.Set("WMXWidth", 50);
    f.Set("WMYHeight", 50);
    f.Set("Scale", 100);
    f.Set("Lightness", 10);
    f.Set("Layering", 0);
    f.Set("Positioning", 4);
    f.Set("WatermarkId", 7776);
    return 0;
  }
  return 0;
}

const char* const kNumberFields[][2] = {
    {"WMShadeLevel", "WMShadeLevel"}, {"WMFontStyle", "WMFontStyle"}, {"WMDateFormat", "WMDateFormat"},
    {"WMTimeFormat", "WMTimeFormat"}, {"Layering", "Layering"},       {"Positioning", "Positioning"},
    {"NUpBordersChoice", "NUpBordersChoice"}, {"NUpPageOrderChoice", "NUpPageOrderChoice"},
    {"PageOrder", "PageOrder"},       {"EconoMode", "EconoMode"},     {"ColorMode", "ColorMode"},
    {"FitToOtherSizeChoice", "FitToOtherSizeChoice"}, {"ScalePageChoice", "ScalePageChoice"},
};

}  // namespace

bool IsPrivateDevModeFeature(const char16_t* keyword) {
  static constexpr const char16_t* kNames[] = {
      u"WMColor", u"WMShadeLevel", u"WMFontStyle", u"WMFontEscapement", u"WMCustomAngle", u"WMFont", u"WMFontSize",
      u"NUpBordersChoice", u"NUpPageOrderChoice", u"JobRetentionModeChoice", u"FitToOtherSizeChoice",
      u"ScalePageChoice", u"ScaleChoice", u"UseDiffFirstPageChoice", u"BackCoverChoice", u"BookletPrintingChoice",
      u"JXTintora", u"WMFirstPageOnly", u"Orientation", u"DuplexEdge", u"NUpChoice", u"PrintColorAsGray",
      u"JobAuthentication", u"PIN", u"SecurePrinting", u"WMDateFormat", u"WMTimeFormat", u"WMFormat", u"WMPosition",
      u"Image Name", u"Image Path", u"Scale", u"Lightness", u"Positioning", u"Layering", u"PINtoPrintType",
      u"JobRetentionModeChoiceJobName", u"JobRetentionModeChoiceUserName", u"JobRetentionModeChoiceJNO",
      u"CustomJobName_JS", u"CustomUserName_JS", u"JobRetentionJobNameExists"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == 42);
  if (!keyword) return false;
  for (const char16_t* n : kNames)
    if (Eq(n, keyword)) return true;
  return false;
}

bool IsSpecialOptItem(const char16_t* keyword) {
  static constexpr const char16_t* kNames[] = {u"MediaTypeRest", u"InputBin", u"InputBinRest", u"BackCoverTrayChoice",
                                               u"BackCoverMediaTypeSetting", u"MirrorPrint", u"NegativePrint",
                                               u"TargetSizeChoice", u"LanguageLevel", u"PrintQuality"};
  if (!keyword) return false;
  for (const char16_t* n : kNames)
    if (Eq(n, keyword)) return true;
  return false;
}

int WatermarkOptionToNumber(CJXCommon* strings, const char16_t* keyword, const char16_t* option, int* outNumber) {
  if (!keyword || !option || !outNumber) return 0;
  static constexpr const char16_t* kWatermarkKeywords[] = {u"WMShadeLevel", u"WMColor", u"WMFontStyle",
                                                           u"WMFontEscapement", u"WMDateFormat", u"WMTimeFormat",
                                                           u"WMPosition", u"Layering", u"Positioning"};
  bool known = false;
  for (const char16_t* k : kWatermarkKeywords) known = known || Eq(k, keyword);
  if (!known) return 0;
  u16string text(option);
  if (Eq(keyword, u"WMPosition")) {
    struct Position { uint32_t id; const char16_t* english; };
    static constexpr Position kPositions[] = {
        {7780, u"Top Left"},    {7781, u"Top Middle"}, {7121, u"Top Right"},     {7783, u"Center Left"},
        {7645, u"Center"},      {7785, u"Center Right"}, {7786, u"Bottom Left"}, {7787, u"Bottom Middle"},
        {7788, u"Bottom Right"}};
    u16string replaced = u"None";
    for (const Position& p : kPositions) {
      char16_t local[kResourceStringChars] = {};
      u16string shown = strings && strings->LoadResourceString(p.id, local) ? u16string(local) : u16string(p.english);
      if (shown == text) {
        replaced = p.english;
        break;
      }
    }
    text = replaced;
  }
  int number = 0;
  if (!Lookup(keyword, text, &number)) return 0;
  *outNumber = number;
  return 1;
}

void ApplyManualDuplexFallback(const CJXDMCConfig& config, JXPrivateDevMode* privateDevMode, IJXCoreUIHelper* core) {
  if (!privateDevMode) return;
  if (config.duplexUnitAvailable == 0 && config.manualDuplexSupported != 0) {
    if (core) {
      const char16_t* feature =
          config.pdlType == kPdlPostScript ? u"JCLJXPrintOnBothSidesManually" : u"JXPrintOnBothSidesManually";
      core->SetOptionByIndex(feature, 1, -1, 1);
    }
    Fields f{privateDevMode->View()};
    f.Set("ManualDuplex", 1);
  }
}

namespace {

// Every currently selected feature whose keyword names neutral greys prints
// them with black only.
void SelectBlackOnlyNeutralGrays(IJXCoreUIHelper* core) {
  char16_t** features = nullptr;
  char16_t** options = nullptr;
  int32_t count = 0;
  if (core->EnumFeatureSelections(&features, &options, &count) != kCoreOk) return;
  std::vector<u16string> neutral;
  for (int32_t i = 0; i < count; ++i)
    if (features && features[i] && u16string_view(features[i]).find(u"NeutralGrays") != u16string_view::npos)
      neutral.emplace_back(features[i]);
  if (features) FreePointerArray(reinterpret_cast<void**>(features), count);
  if (options) FreePointerArray(reinterpret_cast<void**>(options), count);
  for (const u16string& feature : neutral) core->SetOption(feature.c_str(), u"BlackOnly", 1);
}

// The separator page of the pre-configuration: its kind, which details it
// shows, and its media and source.
int ApplySeparatorPage(Fields& f, IJXCoreUIHelper* core, u16string_view option) {
  constexpr LONG kAlternate = 16;
  LONG flags = f.Get("SeparatorPageFlags");
  const bool off = Eq(option, u"OFF"), page = Eq(option, u"SeparatorPage"), alt = Eq(option, u"SeparatorPageAlt");
  if (!off && !page && !alt) return -1;
  flags = alt ? (flags | kAlternate) : (flags & ~kAlternate);
  f.Set("SeparatorPageDetails", page ? 1 : 0);
  if (!off) {
    HANDLE printer = core ? core->GetPrinterHandle() : nullptr;
    static constexpr struct {
      const char16_t* name;
      LONG bit;
    } kDetails[] = {{u"UserName", 1}, {u"FileName", 2}, {u"AppName", 4}, {u"DateTime", 8}};
    for (const auto& d : kDetails) {
      u16string value;
      const bool on = printer && GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, d.name, value) && value == u"TRUE";
      flags = on ? (flags | d.bit) : (flags & ~d.bit);
    }
    if (page && printer) {
      u16string value;
      DWORD number = 0;
      if (GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, u"Media_Type", value) &&
          FindMediaTypeIndex(core, value.c_str(), &number))
        f.Set("SeparatorMediaType", LONG(number));
      if (GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, u"Input_Bin", value) &&
          FindInputBinIndex(core, value.c_str(), &number))
        f.Set("SeparatorPaperSource", LONG(number));
    }
  }
  f.Set("SeparatorPageFlags", flags);
  return 0;
}

}  // namespace

int ApplyPrivateFeatureValue(CJXDMCConfig& config, JXPrivateDevMode* privateDevMode, DEVMODEW* devmode,
                             const char16_t* keyword, const char16_t* option, int flags, IJXCoreUIHelper* core) {
  if (!privateDevMode || !devmode || !keyword || !option) return -1;
  Fields f{privateDevMode->View()};
  u16string_view key(keyword), opt(option);
  int n = 0;
  bool known = Lookup(key, opt, &n);

  // Only a new watermark choice ends a user-name watermark: clearing it for
  // every keyword would lose a "[Username]" watermark applied earlier in the
  // same pass.
  if (key == u"Watermarks") {
    f.Set("UserNameWatermark", 0);
    return ApplyWatermark(f, opt);
  }
  if (key == u"Collate") {
    bool on = Eq(opt, u"True");
    f.Set("Collate", on ? 1 : 0);
    devmode->dmCollate = on ? 1 : 0;
    return on || Eq(opt, u"FALSE") ? 0 : -1;
  }
  if (key == u"Orientation") {
    if (flags != 0) return 0;
    if (!known) return 0;
    f.Set("Orientation", n);
    devmode->dmOrientation = SHORT(n);
    f.Set("Rotate180", (Eq(opt, u"RotatedPortrait") || Eq(opt, u"RotatedLandscape")) ? 1 : 0);
    return 0;
  }
  if (key == u"WMFirstPageOnly") {
    if (!known) return 0;
    f.Set("WMFirstPageOnly", n);
    f.Set("WatermarkOn", Eq(opt, u"NoPages") ? 0 : 1);
    return 0;
  }
  if (key == u"WMColor") {
    if (known) f.Set("WMColor", f.Get("ColorMode") == 1 ? 0 : n);
    else if (f.Get("ColorMode") == 1) f.Set("WMColor", 0);
    return 0;
  }
  for (const auto& nf : kNumberFields) {
    if (key == platform::FromUtf8(nf[0])) {
      if (known) f.Set(nf[1], n);
      return 0;
    }
  }
  if (key == u"WMFontEscapement") {
    if (!known) return 0;
    f.Set("WMFontEscapement", n);
    if (Eq(opt, u"Horizontal")) f.Set("WMCustomAngle", 0);
    if (Eq(opt, u"Vertical")) f.Set("WMCustomAngle", 90);
    return 0;
  }
  if (key == u"WMCustomAngle") return f.Set("WMCustomAngle", Decimal(option)), 0;
  if (key == u"WMFontSize") return f.Set("WMFontSize", Decimal(option)), 0;
  if (key == u"Scale") return f.Set("Scale", Decimal(option)), 0;
  if (key == u"Lightness") return f.Set("Lightness", Decimal(option)), 0;
  if (key == u"WMFont") return f.SetText("WMFont", opt, 255), 0;
  if (key == u"WMFormat") return f.SetText("WMFormat", opt, 255), 0;
  if (key == u"Image Path") {
    f.SetText("Image Path", opt, 255);
    f.Set("ImageFlag", 1);
    return 0;
  }
  if (key == u"WMPosition") {
    if (!known) return 0;
    f.Set("WMPosition", n);
    if (n != 0 && n != 5) {
      f.Set("WMFontEscapement", 1);
      f.Set("WMCustomAngle", 0);
    }
    return 0;
  }
  if (key == u"Duplex") {
    if (Eq(opt, u"FALSE")) {
      f.Set("Duplex", 1);
      devmode->dmDuplex = 1;
    }
    return 0;
  }
  if (key == u"DuplexEdge") {
    if (known) {
      f.Set("Duplex", n);
      devmode->dmDuplex = SHORT(n);
    }
    ApplyManualDuplexFallback(config, privateDevMode, core);
    return 0;
  }
  if (key == u"NUpChoice") {
    if (!known) return 0;
    f.Set("NUpChoice", n);
    if (n != 1) f.Set("ScalePageChoice", 0);
    return 0;
  }
  if (key == u"JobRetentionModeChoice") {
    if (!known) return 0;
    f.Set("JobRetentionModeChoice", n);
    if (!Eq(opt, u"OFF")) {
      f.Set("RetentionActive", 1);
      f.Set("RetentionActive2", 1);
    }
    return 0;
  }
  if (key == u"JobRetentionModeChoiceJobName") {
    if (Eq(opt, u"CUSTOM_JN_NR")) f.Set("CustomJobNameFlag", 1);
    return 0;
  }
  if (key == u"JobRetentionModeChoiceUserName") {
    if (Eq(opt, u"CUSTOM_UN_NR")) f.Set("CustomUserNameFlag", 1);
    return 0;
  }
  if (key == u"CustomJobName_JS") return f.SetText("CustomJobName_JS", opt, 256), 0;
  if (key == u"CustomUserName_JS") return f.SetText("CustomUserName_JS", opt, 256), 0;
  if (key == u"JobRetentionModeChoiceJNO") {
    if (Eq(opt, u"JobRetentionModeChoiceJNO_DisplayJobID")) f.Set("JobRetentionModeChoiceJNO", 1);
    else if (Eq(opt, u"None")) f.Set("JobRetentionModeChoiceJNO", 0);
    return 0;
  }
  if (key == u"JobRetentionJobNameExists") {
    if (Eq(opt, u"JobRetentionJobNameExists_UseJobName")) f.Set("NameConflictChoice", 1);
    else if (Eq(opt, u"JobRetentionJobNameExists_ReplaceFile")) f.Set("NameConflictChoice", 0);
    return 0;
  }
  if (key == u"JobAuthentication") {
    if (Eq(opt, u"PINtoPrint")) f.Set("PinRequired", 1);
    else if (Eq(opt, u"securenormaljob")) f.Set("SecureJobKind", 2);
    else if (Eq(opt, u"Encrypt_with_OFF_SmartCard")) f.Set("SecureJobKind", 5);
    else if (Eq(opt, u"Encrypt_with_Personal_SmartCard")) f.Set("SecureJobKind", 4);
    else if (Eq(opt, u"Encrypt_with_Stored_SmartCard")) f.Set("SecureJobKind", 5);
    else f.Set("PinRequired", 0);
    return 0;
  }
  if (key == u"PIN") return f.Set("PIN", Decimal(option)), 0;
  if (key == u"SecurePrinting") {
    LONG on = Eq(opt, u"Automatic") ? 1 : 0;
    f.Set("SecurePrintingActive", on);
    f.Set("SecurePrinting", on);
    f.Set("SecureJobKind", 0);
    return 0;
  }
  if (key == u"PrintColorAsGray") {
    bool gray = Eq(opt, u"True");
    f.Set("PrintInGrayscale", gray ? 1 : 0);
    f.Set("ColorMode", gray ? 1 : 2);
    if (gray && core) SelectBlackOnlyNeutralGrays(core);
    return 0;
  }
  if (key == u"JXHuelight") {
    if (config.pdlType == 2) f.Set("JXHuelight", Eq(opt, u"On") ? 1 : 0);
    return -1;
  }
  if (key == u"UseDiffFirstPageChoice") return f.Set("UseDiffFirstPageChoice", Eq(opt, u"DifferentFirstPage")), 0;
  if (key == u"BackCoverChoice") return f.Set("BackCoverChoice", !Eq(opt, u"NoBackPage")), 0;
  if (key == u"JXTintora") return f.Set("JXTintora", Eq(opt, u"Automatic")), 0;
  if (key == u"ScaleChoice") {
    if (f.Get("NUpChoice") == 1) {
      f.Set("ScaleChoice", Decimal(option));
    } else {
      f.Set("ScaleChoice", 100);
      if (f.Get("BookletPrintingChoice") == 0) f.Set("FitToOtherSizeChoice", 0);
    }
    LONG scale = f.Get("ScaleChoice");
    if (scale != 100) f.b.SetF32(JXOffset::ScaleFactor, float(scale) / 100.0f);
    if (f.Get("FitToOtherSizeChoice") == 1 && f.Get("ScalePageChoice") == 0) f.b.SetF32(JXOffset::ScaleFactor, 1.0f);
    return 0;
  }
  if (key == u"BookletPrintingChoice") {
    if (!known) return 0;
    f.Set("BookletPrintingChoice", n);
    if (n != 0) {
      f.Set("ScaleChoice", 100);
      f.Set("ScalePageChoice", 1);
      f.Set("FitToOtherSizeChoice", 0);
      f.Set("BackCoverChoice", 0);
      f.Set("NUpChoice", 2);
      f.Set("Duplex", 3);
    }
    return 0;
  }
  if (key == u"MirrorPrint") {
    f.Set("MirrorPrint", (config.pdlType == 3 && Eq(opt, u"True")) ? 1 : 0);
    return -1;
  }
  if (key == u"SeparatorPageDetails") return ApplySeparatorPage(f, core, opt);
  return -1;
}

void GetPrivateFeatureValue(const JXPrivateDevMode* privateDevMode, const DEVMODEW* devmode,
                            const char16_t* keyword, char16_t* out) {
  if (!privateDevMode || !devmode || !keyword || !out) return;
  JXPrivateDevMode copy(privateDevMode->Data(), privateDevMode->Size());  // reading never changes the block
  Fields f{copy.View()};
  u16string_view key(keyword);
  auto vocabulary = [&](const char* field) {
    // The booklet's second set of texts ("OFF", "ON", "Reverse") is accepted
    // when applying only; reading back answers with the edge names.
    size_t last = key == u"BookletPrintingChoice" ? 3 : SIZE_MAX;
    const char16_t* text = TextOf(key, int(f.Get(field)), 0, last);
    if (text) Put(out, text);
  };

  if (key == u"Orientation") {
    bool rotated = f.Get("Rotate180") != 0;
    const char16_t* text = rotated ? TextOf(key, devmode->dmOrientation, 2, 6) : TextOf(key, devmode->dmOrientation, 0, 2);
    if (text) Put(out, text);
  } else if (key == u"Collate") {
    Put(out, devmode->dmCollate == 1 ? u"True" : u"False");
  } else if (key == u"DuplexEdge") {
    vocabulary("Duplex");
  } else if (key == u"WMFirstPageOnly") {
    // A switched-off watermark is shown on no page at all.
    if (f.Get("WatermarkOn") == 0 && f.Get("WMFirstPageOnly") == 0) Put(out, u"NoPages");
    else vocabulary("WMFirstPageOnly");
  } else if (key == u"JobRetentionModeChoice" || key == u"FitToOtherSizeChoice" || key == u"ScalePageChoice" ||
             key == u"WMColor" || key == u"WMShadeLevel" || key == u"WMFontEscapement" || key == u"WMFontStyle" ||
             key == u"WMDateFormat" || key == u"WMTimeFormat" || key == u"WMPosition" || key == u"Layering" ||
             key == u"Positioning" || key == u"NUpChoice" || key == u"NUpBordersChoice" ||
             key == u"NUpPageOrderChoice" || key == u"BookletPrintingChoice") {
    vocabulary(platform::ToUtf8(key).c_str());
  } else if (key == u"PageOrder") {
    LONG order = f.Get("PageOrder");
    if (order == 0 || order == 1) Put(out, TextOf(key, int(order)));
  } else if (key == u"JobAuthentication") {
    LONG kind = f.Get("SecureJobKind");
    if (f.Get("PinRequired")) Put(out, u"PINtoPrint");
    else if (kind == 1 || kind == 2) Put(out, u"securenormaljob");  // applying stores 2
    else if (kind == 5) Put(out, u"Encrypt_with_OFF_SmartCard");
    else if (kind == 4) Put(out, u"Encrypt_with_Personal_SmartCard");
    else if (f.Get("SecurePrintingActive") == 1) Put(out, u"SecurePrinting");
    else Put(out, u"False");
  } else if (key == u"JobRetentionModeChoiceJobName") {
    if (f.Get("CustomJobNameFlag")) Put(out, u"CUSTOM_JN_NR");
  } else if (key == u"JobRetentionModeChoiceUserName") {
    if (f.Get("CustomUserNameFlag")) Put(out, u"CUSTOM_UN_NR");
  } else if (key == u"JobRetentionModeChoiceJNO") {
    LONG v = f.Get("JobRetentionModeChoiceJNO");
    if (v == 1) Put(out, u"JobRetentionModeChoiceJNO_DisplayJobID");
    else if (v == 0) Put(out, u"None");
  } else if (key == u"CustomJobName_JS") {
    Put(out, f.Text("CustomJobName_JS"));
  } else if (key == u"CustomUserName_JS") {
    Put(out, f.Text("CustomUserName_JS"));
  } else if (key == u"JobRetentionJobNameExists") {
    LONG v = f.Get("NameConflictChoice");
    if (v == 1) Put(out, u"JobRetentionJobNameExists_UseJobName");
    else if (v == 0) Put(out, u"JobRetentionJobNameExists_ReplaceFile");
  } else if (key == u"SecurePrinting") {
    Put(out, f.Get("SecurePrinting") == 0 ? u"Disabled" : u"Automatic");
  } else if (key == u"PINtoPrintType") {
    Put(out, u"DefaultPIN");
  } else if (key == u"PIN") {
    // Secret: never handed out as text (an exported configuration would carry it).
  } else if (key == u"WMCustomAngle" || key == u"WMFontSize" || key == u"WMXWidth" || key == u"WMYHeight" ||
             key == u"Scale" || key == u"Lightness") {
    PutNumber(out, f.Get(platform::ToUtf8(key).c_str()));
  } else if (key == u"ScaleChoice") {
    if (f.Get("NUpChoice") == 1) PutNumber(out, f.Get("ScaleChoice"));
  } else if (key == u"PrintColorAsGray") {
    Put(out, f.Get("PrintInGrayscale") == 1 ? u"True" : u"False");
  } else if (key == u"UseDiffFirstPageChoice") {
    Put(out, f.Get("UseDiffFirstPageChoice") == 1 ? u"DifferentFirstPage" : u"SameFirstPage");
  } else if (key == u"BackCoverChoice") {
    Put(out, f.Get("BackCoverChoice") == 1 ? u"UseAlternateSource" : u"NoBackPage");
  } else if (key == u"Watermarks") {
    Put(out, f.Text("Watermarks"));
  } else if (key == u"WMFont") {
    Put(out, f.Text("WMFont"));
  } else if (key == u"WMFormat") {
    Put(out, f.Text("WMFormat"));
  } else if (key == u"Image Path") {
    Put(out, f.Text("Image Path"));
  } else if (key == u"JXTintora") {
    Put(out, f.Get("JXTintora") == 1 ? u"Automatic" : u"Manual");
  }
}
