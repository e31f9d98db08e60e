#include "settings/tickets/jct_features.h"

#include <algorithm>
#include <string>

#include "settings/tickets/jct_ticket.h"

namespace {

std::u16string Wide(MultiTypeString& text) { return text.IsEmpty() ? std::u16string() : std::u16string(text.GetWide()); }

std::u16string Feature(const char16_t* base, const char16_t* type) {
  return std::u16string(base) + u"[@feature-Type='" + type + u"']";
}

bool ReadText(QPrint::XMLTicket* ticket, const std::u16string& path, std::u16string& out) {
  return ticket && ticket->GetValue(path, &out, true);
}

// Key providers whose descriptor carries credential rules: the embedded PIN
// provider and the password provider that devices declare.
bool HasCredentialRules(const std::u16string& identifier) {
  return identifier.find(u"jx_Embedded") != std::u16string::npos ||
         identifier.find(u"os_GwgcxtfaGvetlrgt_q2") != std::u16string::npos;
}

}  // namespace

const char16_t kDefaultMediaSizeList[] =
    u"na_letter_8.5x11in;na_legal_8.5x14in;na_executive_7.25x10.5in;na_invoice_5.5x8.5in;na_foolscap_8.5x13in;"
    u"na_ledger_11x17in;na_tabloid-extra_12x18in;iso_a3_297x420mm;iso_a4_210x297mm;iso_a5_148x210mm;"
    u"jis_b4_257x364mm;jis_b5_182x257mm;prc_8k_273x394mm;prc_16k_197x273mm;jpn_oufuku_148x200mm;"
    u"na_number-10_4.125x9.5in;na_monarch_3.875x7.5in;iso_b5_176x250mm;iso_c5_162x229mm;iso_dl_110x220mm;"
    u"jis_exec_216x330mm;jpn_hagaki_100x148mm;iso_a6_105x148mm;custom";

const char16_t kDefaultMediaTypeList[] =
    u"auto;plain;jx_matte_105g;jx_softgloss_120g;light;bond;recycled;jx_brochure_matte_150g;"
    u"jx_brochure_glossy_150g;jx_brochure_matte_180g;jx_brochure_glossy_180g;jx_brochure_matte_200g;midweight;"
    u"heavy;midweightGlossy;heavyGlossy;jx_matte_160g;jx_glossy_160g;extraHeavy;extraHeavyGloss;jx_matte_220g;"
    u"jx_glossy_220g;cardstock;cardstockGlossy;generic_Transparency;labels;stationery-letterhead;envelope;"
    u"stationery-preprinted;stationery-prepunched;color;toughPaper;rough;Rough;plain_paper_light_recycled;"
    u"plain_paper_thick";

const char16_t* const kStandardJCTFeatureNames[kStandardJCTFeatureCount] = {
    u"MediaSize",       u"MediaType",         u"Huelight",          u"JPEGArtifactReduction",
    u"JPEGPassthrough", u"PNGPassthrough",    u"PNGTransparency",   u"ImageAdjustments",
    u"ImageIdentification", u"OutputBinOrientation", u"DuplexOrientation", u"SecurePrintEncryptionAlgorithms",
    u"SecurePrintHashMethods", u"SecurePrintKeyProviders", u"EconoMode"};

// ---- JCTFeature ----
JCTFeature::JCTFeature(const MultiTypeString& name) : name_(name) {}
JCTFeature::~JCTFeature() = default;

// ---- single values ----
JCTBooleanFeature::JCTBooleanFeature(const MultiTypeString& name, const MultiTypeString& initialValue,
                                     const MultiTypeString& path, const MultiTypeString& onText,
                                     const MultiTypeString& offText)
    : JCTFeature(name), value_(initialValue), path_(path), onText_(onText), offText_(offText) {}

bool JCTBooleanFeature::SetDefault() {
  hasValue_ = !value_.IsEmpty();
  return hasValue_;
}

bool JCTBooleanFeature::GetValue(MultiTypeString& out) {
  if (!hasValue_) return false;
  out = value_;
  return true;
}

bool JCTBooleanFeature::SetValue(MultiTypeString& text) {
  if (text.IsEmpty()) {
    hasValue_ = false;
    return false;
  }
  value_ = text;
  hasValue_ = true;
  return true;
}

bool JCTBooleanFeature::MapDocumentText(const std::u16string& text, std::u16string& stored, bool&) {
  if (text == u"true" || text == u"1") stored = u"true";
  else if (text == u"false" || text == u"0") stored = u"false";
  else return false;
  return true;
}

bool JCTBooleanFeature::LoadFromTicket(QPrint::XMLTicket* ticket) {
  std::u16string text, stored;
  bool keep = false;
  bool ok = ReadText(ticket, Wide(path_), text) && MapDocumentText(text, stored, keep);
  if (ok) {
    if (!keep) value_ = stored;
    state_ = 1;
    hasValue_ = true;
  } else {
    state_ = 0;
    hasValue_ = false;
  }
  return ok;
}

int32_t JCTBooleanFeature::GetTriState() {
  if (value_.Equals(onText_)) return 1;
  if (value_.Equals(offText_)) return 0;
  return -1;
}

MultiTypeString JCTBooleanFeature::GetValueText() { return value_; }

JCTEnableDisableFeature::JCTEnableDisableFeature(const MultiTypeString& name, const MultiTypeString& path)
    : JCTBooleanFeature(name, u"", path, u"enabled", u"disabled") {}

bool JCTEnableDisableFeature::MapDocumentText(const std::u16string& text, std::u16string& stored, bool&) {
  if (text != u"enabled" && text != u"disabled") return false;
  stored = text;
  return true;
}

JCTHuelight::JCTHuelight()
    : JCTEnableDisableFeature(u"Huelight", Feature(kJctFeaturePath, u"dd:Huelight") + u"/Default/dd:Huelight") {}
JCTImageIdentification::JCTImageIdentification()
    : JCTEnableDisableFeature(u"ImageIdentification", Feature(kJctFeaturePath, u"dd:ImageIdentification") +
                                                           u"/Option/dd:ImageIdentification") {}
JCTJPEGArtifactReduction::JCTJPEGArtifactReduction()
    : JCTEnableDisableFeature(u"JPEGArtifactReduction", Feature(kJctFeaturePath, u"dd:JPEGArtifactReduction") +
                                                             u"/Option/dd:JPEGArtifactReduction") {}
JCTJPEGPassthrough::JCTJPEGPassthrough()
    : JCTEnableDisableFeature(u"JPEGPassthrough",
                              Feature(kJctFeaturePath, u"dd:JPEGPassthrough") + u"/Option/dd:JPEGPassthrough") {}
JCTPNGPassthrough::JCTPNGPassthrough()
    : JCTEnableDisableFeature(u"PNGPassthrough",
                              Feature(kJctFeaturePath, u"dd:PNGPassthrough") + u"/Option/dd:PNGPassthrough") {}

JCTEconoMode::JCTEconoMode()
    : JCTBooleanFeature(u"EconoMode", u"", Feature(kJctFeaturePath, u"dd:EconoMode") + u"/Default/dd:EconoMode",
                        u"true", u"false") {}

static bool MapOrientation(const std::u16string& text, std::u16string& stored) {
  if (text != u"FaceUp" && text != u"FaceDown") return false;
  stored = text;
  return true;
}

JCTDuplexOrientation::JCTDuplexOrientation()
    : JCTBooleanFeature(u"DuplexOrientation", u"FaceDown",
                        Feature(kJctFeaturePath, u"media:MediaPassthru") +
                            u"/Option[@id='PassthruDuplexer']/media:MediaPassthru/dd:Any/dd:PageOrientation",
                        u"FaceUp", u"FaceDown") {}
bool JCTDuplexOrientation::MapDocumentText(const std::u16string& text, std::u16string& stored, bool&) {
  return MapOrientation(text, stored);
}

JCTOutputBinOrientation::JCTOutputBinOrientation()
    : JCTBooleanFeature(u"OutputBinOrientation", u"FaceDown",
                        Feature(kJctFeaturePath, u"media:MediaOutput") +
                            u"/Option[@id='OutputBinAuto']/media:MediaOutput/dd:PageOrientation",
                        u"FaceUp", u"FaceDown") {}
bool JCTOutputBinOrientation::MapDocumentText(const std::u16string& text, std::u16string& stored, bool&) {
  return MapOrientation(text, stored);
}

JCTPNGTransparency::JCTPNGTransparency()
    : JCTBooleanFeature(u"PNGTransparency", u"",
                        Feature(kJctFeaturePath, u"dd:PNGTransparency") + u"/Option/dd:PNGTransparency", u"device",
                        u"host") {}
bool JCTPNGTransparency::MapDocumentText(const std::u16string& text, std::u16string& stored, bool& keep) {
  if (text == u"none") {
    keep = true;
    return true;
  }
  if (text != u"device" && text != u"host") return false;
  stored = text;
  return true;
}

// ---- options ----
JCTOptionsFeature::JCTOptionsFeature(const MultiTypeString& name, const MultiTypeString& separator,
                                     const MultiTypeString& defaultList, const MultiTypeString& featurePath,
                                     const MultiTypeString& defaultPath, const MultiTypeString& optionPath,
                                     const MultiTypeString& optionValuePath)
    : JCTFeature(name),
      separator_(separator),
      featurePath_(featurePath),
      defaultPath_(defaultPath),
      optionPath_(optionPath),
      optionValuePath_(optionValuePath),
      defaultList_(defaultList) {}

JCTOptionsFeature::~JCTOptionsFeature() = default;

bool JCTOptionsFeature::SetDefault() { return SetValue(defaultList_); }

bool JCTOptionsFeature::GetValue(MultiTypeString& out) {
  std::u16string separator = Wide(separator_);
  if (!options_ || options_->empty() || separator.empty()) return false;
  std::u16string text;
  for (const std::u16string& option : *options_) text += option + separator;
  text.resize(text.size() - separator.size());
  if (text.empty()) return false;
  out = text;
  return true;
}

bool JCTOptionsFeature::SetValue(MultiTypeString& text) {
  current_ = u"";
  if (!options_) options_ = std::make_unique<std::vector<std::u16string>>();
  options_->clear();
  std::u16string separator = Wide(separator_);
  if (!separator.empty()) {
    std::u16string piece;
    for (char16_t c : Wide(text)) {
      if (separator.find(c) != std::u16string::npos) {
        if (!piece.empty()) options_->push_back(piece);
        piece.clear();
      } else {
        piece += c;
      }
    }
    if (!piece.empty()) options_->push_back(piece);
  }
  if (!options_->empty()) AddRequiredEntries(*options_);
  hasValue_ = !options_->empty();
  if (hasValue_) current_ = options_->front();
  return hasValue_;
}

bool JCTOptionsFeature::LoadFromTicket(QPrint::XMLTicket* ticket) {
  current_ = u"";
  options_.reset();
  if (!ticket) {
    state_ = 0;
    hasValue_ = false;
    return false;
  }
  std::u16string text;
  bool result = ReadText(ticket, Wide(defaultPath_), text);
  if (result && !text.empty()) {
    current_ = text;
    result = LoadOptions(ticket);
    if (!result) {
      options_.reset();
      current_ = u"";
    }
  }
  state_ = result ? 1 : 0;
  hasValue_ = result;
  return result;
}

bool JCTOptionsFeature::GetOptions(std::vector<MultiTypeString>& out) {
  out.clear();
  if (!options_) return false;
  for (const std::u16string& option : *options_) out.emplace_back(option);
  return !out.empty();
}

bool JCTOptionsFeature::LoadOptions(QPrint::XMLTicket* ticket) {
  if (!ticket) return false;
  int32_t count = 0;
  if (!ticket->GetChildCount(Wide(featurePath_), &count)) return false;
  auto list = std::make_unique<std::vector<std::u16string>>();
  std::u16string current = Wide(current_);
  list->push_back(current);
  bool defaultFound = false;
  for (int32_t i = 0; i <= count; ++i) {
    std::u16string text;
    if (!ReadText(ticket, Wide(optionPath_) + QPrint::MakeIndexPredicate(i) + Wide(optionValuePath_), text)) continue;
    if (text == current) defaultFound = true;
    else list->push_back(text);
  }
  if (!defaultFound) return false;
  options_ = std::move(list);
  return true;
}

namespace {

std::u16string MediaDefaultPath(const char16_t* type, const MultiTypeString& valuePath) {
  MultiTypeString path(valuePath);
  return Feature(kJctFeaturePath, type) + u"/Default" + Wide(path);
}

void Require(std::vector<std::u16string>& list, const char16_t* first, const char16_t* second) {
  for (const char16_t* entry : {first, second})
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

}  // namespace

JCTMediaSize::JCTMediaSize() : JCTMediaSize(MultiTypeString(u"/media:MediaSize/dd:MediaSizeID")) {}
JCTMediaSize::JCTMediaSize(const MultiTypeString& defaultValuePath)
    : JCTOptionsFeature(u"MediaSize", u";", kDefaultMediaSizeList, Feature(kJctFeaturePath, u"media:MediaSize"),
                        MediaDefaultPath(u"media:MediaSize", defaultValuePath),
                        Feature(kJctFeaturePath, u"media:MediaSize") + u"/Option", u"/media:MediaSize/dd:MediaSizeID") {}
void JCTMediaSize::AddRequiredEntries(std::vector<std::u16string>& list) {
  Require(list, u"na_letter_8.5x11in", u"iso_a4_210x297mm");
}

JCTMediaType::JCTMediaType() : JCTMediaType(MultiTypeString(u"/media:MediaType/dd:MediaTypeID")) {}
JCTMediaType::JCTMediaType(const MultiTypeString& defaultValuePath)
    : JCTOptionsFeature(u"MediaType", u";", kDefaultMediaTypeList, Feature(kJctFeaturePath, u"media:MediaType"),
                        MediaDefaultPath(u"media:MediaType", defaultValuePath),
                        Feature(kJctFeaturePath, u"media:MediaType") + u"/Option", u"/media:MediaType/dd:MediaTypeID") {}
void JCTMediaType::AddRequiredEntries(std::vector<std::u16string>& list) { Require(list, u"auto", u"plain"); }

JCTSecurePrintAlgorithm::JCTSecurePrintAlgorithm(bool deviceXml)
    : JCTOptionsFeature(u"SecurePrintEncryptionAlgorithms", u";", u"AES_256",
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintEncryptionMethod"),
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintEncryptionMethod") +
                            u"/Default/print:SecurePrintEncryptionMethod",
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintEncryptionMethod") +
                            u"/Option",
                        u"/print:SecurePrintEncryptionMethod") {}

JCTSecurePrintHashMethod::JCTSecurePrintHashMethod(bool deviceXml)
    : JCTOptionsFeature(u"SecurePrintHashMethods", u";", u"SHA256",
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintHashMethod"),
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintHashMethod") +
                            u"/Default/print:SecurePrintHashMethod",
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintHashMethod") +
                            u"/Option",
                        u"/print:SecurePrintHashMethod") {}

JCTSecurePrintKeyProvider::JCTSecurePrintKeyProvider(bool deviceXml)
    : JCTOptionsFeature(u"SecurePrintKeyProviders", u";", u"os_GwgcxtfaGvetlrgt_q2",
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintKeyProvider"),
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintKeyProvider") +
                            u"/Default/print:SecurePrintKeyProvider/sec:KeyProviderIdentifier",
                        Feature(deviceXml ? kDeviceXmlFeaturePath : kJctFeaturePath, u"print:SecurePrintKeyProvider") +
                            u"/Option",
                        u"/print:SecurePrintKeyProvider/sec:KeyProviderIdentifier") {}

bool JCTSecurePrintKeyProvider::LoadOptions(QPrint::XMLTicket* ticket) {
  if (!ticket) return false;
  int32_t count = 0;
  if (!ticket->GetChildCount(Wide(featurePath_), &count)) return false;
  auto list = std::make_unique<std::vector<std::u16string>>();
  std::u16string current = Wide(current_);
  bool defaultFound = false;
  for (int32_t i = 0; i <= count; ++i) {
    std::u16string option = Wide(optionPath_) + QPrint::MakeIndexPredicate(i);
    std::u16string identifierPath = option + Wide(optionValuePath_);
    std::u16string identifier;
    if (!ReadText(ticket, identifierPath, identifier)) continue;
    std::u16string descriptor = identifier + u"={";
    if (HasCredentialRules(identifier)) {
      std::u16string part;
      if (ReadText(ticket, option + u"/print:SecurePrintKeyProvider/sec:CredentialEncoding", part)) {
        descriptor += part + u",";
        if (ReadText(ticket, option + u"/print:SecurePrintKeyProvider/sec:CredentialMinLength", part)) {
          descriptor += part + u",";
          if (ReadText(ticket, option + u"/print:SecurePrintKeyProvider/sec:CredentialMaxLength", part))
            descriptor += part;
        }
      }
    } else {
      std::u16string xml;
      if (ticket->GetNodeXml(identifierPath, &xml)) descriptor += xml;
    }
    descriptor += u"}";
    if (identifier == current) {
      current_ = descriptor;
      defaultFound = true;
    }
    list->push_back(descriptor);
  }
  if (!defaultFound) return false;
  options_ = std::move(list);
  return true;
}

// ---- image adjustments ----
JCTImageAdjustments::JCTImageAdjustments() : JCTImageAdjustments(Feature(kJctFeaturePath, u"dd:ImageAdjustments")) {}
JCTImageAdjustments::JCTImageAdjustments(const MultiTypeString& featurePath)
    : JCTFeature(u"ImageAdjustments"), featurePath_(featurePath) {}

bool JCTImageAdjustments::SetDefault() {
  MultiTypeString empty(u"");
  return SetValue(empty);
}

bool JCTImageAdjustments::GetValue(MultiTypeString& out) {
  out = DataDictionary::FormatImageAdjustmentList(list_);
  return true;
}

bool JCTImageAdjustments::SetValue(MultiTypeString& text) {
  hasValue_ = DataDictionary::ParseImageAdjustmentList(text, list_);
  return hasValue_;
}

bool JCTImageAdjustments::LoadFromTicket(QPrint::XMLTicket* ticket) {
  bool ok = DataDictionary::ReadImageAdjustments(ticket, featurePath_, list_);
  state_ = ok ? 1 : 0;
  hasValue_ = ok;
  return ok;
}

ImageAdjustmentList& JCTImageAdjustments::GetAdjustmentList() { return list_; }

DataDictionary::ImageAdjustment* JCTImageAdjustments::FindAdjustment(MultiTypeString& imageType) {
  return DataDictionary::FindImageAdjustment(imageType, list_);
}

JCTFeature* CreateStandardJCTFeature(const char16_t* name) {
  if (!name) return nullptr;
  std::u16string n(name);
  if (n == u"MediaSize") return new JCTMediaSize();
  if (n == u"MediaType") return new JCTMediaType();
  if (n == u"Huelight") return new JCTHuelight();
  if (n == u"JPEGArtifactReduction") return new JCTJPEGArtifactReduction();
  if (n == u"JPEGPassthrough") return new JCTJPEGPassthrough();
  if (n == u"PNGPassthrough") return new JCTPNGPassthrough();
  if (n == u"PNGTransparency") return new JCTPNGTransparency();
  if (n == u"ImageAdjustments") return new JCTImageAdjustments();
  if (n == u"ImageIdentification") return new JCTImageIdentification();
  if (n == u"OutputBinOrientation") return new JCTOutputBinOrientation();
  if (n == u"DuplexOrientation") return new JCTDuplexOrientation();
  if (n == u"SecurePrintEncryptionAlgorithms") return new JCTSecurePrintAlgorithm();
  if (n == u"SecurePrintHashMethods") return new JCTSecurePrintHashMethod();
  if (n == u"SecurePrintKeyProviders") return new JCTSecurePrintKeyProvider();
  if (n == u"EconoMode") return new JCTEconoMode();
  return nullptr;
}
