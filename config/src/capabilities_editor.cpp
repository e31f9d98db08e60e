// The capabilities edit: options the bound printer cannot use are marked
// constrained by its settings, and trays, user-defined media and custom
// forms get the names and sizes this printer knows. Only texts change; no
// node is added or removed.
#include <new>

#include "bidi/bidi_cache.h"
#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "platform/text.h"
#include "print_schema.h"
#include "win32/strings.h"

namespace cfg {

struct CapabilitiesEditor::Pass {
  CJXCommon common;
  int32_t extensionPosition = 0;
  CPaperUtility* forms = nullptr;
};

namespace {

constexpr const char16_t* kConstrained = u"psk:DeviceSettings";
constexpr const char16_t* kUserMediaPrefix = u"USERDEFINEDMEDIA";  // compared on its first 15 characters

struct PaperRow {
  const char16_t* option;
  const char16_t* paper;
};
// Print-schema (or description-derived) option names and the paper keywords
// they stand for; first match wins.
constexpr PaperRow kPaperNames[] = {
    {u"NorthAmericaLetter", u"LETTER"},
    {u"NorthAmericaLegal", u"LEGAL"},
    {u"NorthAmericaStatement", u"STATEMENT"},
    {u"NorthAmericaExecutive", u"EXECUTIVE"},
    {u"ISOA3", u"A3"},
    {u"ISOA4", u"A4"},
    {u"ISOA5", u"A5"},
    {u"ISOA2", u"A2"},
    {u"NorthAmericaCSheet", u"CSHEET"},
    {u"JISB4", u"B4"},
    {u"JISB5", u"B5"},
    {u"NorthAmerica11x17", u"11X17"},
    {u"_11X17", u"11X17"},
    {u"NorthAmericaNumber9Envelope", u"ENV_9"},
    {u"NorthAmericaNumber10Envelope", u"ENV_10"},
    {u"ISODLEnvelope", u"ENV_DL"},
    {u"ISOC5Envelope", u"ENV_C5"},
    {u"ISOC6Envelope", u"ENV_C6"},
    {u"ISOB5Envelope", u"ENV_B5"},
    {u"NorthAmericaMonarchEnvelope", u"ENV_MONARCH"},
    {u"JapanHagakiPostcard", u"JAPANESE_POSTCARD"},
    {u"ISOA6", u"A6"},
    {u"JENV_CHOU3", u"JENV_CHOU3"},
    {u"JENV_CHOU4", u"JENV_CHOU4"},
    {u"JapanChou3Envelope", u"JENV_CHOU3"},
    {u"JapanChou4Envelope", u"JENV_CHOU4"},
    {u"JapanDoubleHagakiPostcardRotated", u"DBL_JAPANESE_POSTCARD_ROTATED"},
    {u"JISB6", u"B6_JIS"},
    {u"_8_5X13", u"8_5X13"},
    {u"_12X18", u"12X18"},
    {u"_3X5", u"3X5"},
    {u"_4X6", u"4X6"},
    {u"_5X7", u"5X7"},
    {u"_5X8", u"5X8"},
    {u"RA3", u"RA3"},
    {u"SRA3", u"SRA3"},
    {u"RA4", u"RA4"},
    {u"SRA4", u"SRA4"},
    {u"L_9_x_13_CM", u"L_9_x_13_CM"},
    {u"_10X15CM", u"10X15CM"},
    {u"Oficio_216x340mm", u"Oficio_216x340mm"},
    {u"Oficio_216x343mm", u"Oficio_216x343mm"},
    {u"Oficio_216x347mm", u"Oficio_216x347mm"},
    {u"_8K_270_390", u"8K_270_390"},
    {u"_16K_195_270", u"16K_195_270"},
    {u"_8K_260_368", u"8K_260_368"},
    {u"_16K_184_260", u"16K_184_260"},
    {u"_8K", u"8K"},
    {u"_16K", u"16K"},
    {u"EXECUTIVE_JIS", u"EXECUTIVE_JIS"},
    {u"_11X17", u"11X17"},
    {u"CUSTOMSIZE", u"Customsize"},
    {u"CustomPageSize", u"CustomPageSize"},
};
static_assert(sizeof kPaperNames / sizeof kPaperNames[0] == 53);

const char16_t* MapPageMediaSizeName(const std::u16string& local) {
  for (const PaperRow& row : kPaperNames)
    if (local == row.option) return row.paper;
  return nullptr;
}

bool StartsWithUserMedia(const std::u16string& name) { return _wcsnicmp(name.c_str(), kUserMediaPrefix, 15) == 0; }

bool Contains(const std::u16string& s, const char16_t* part) { return s.find(part) != std::u16string::npos; }

struct TrayRow {
  int tray;
  const char16_t* device;
  uint32_t id;
};
constexpr TrayRow kLargeCapacity[] = {
    {5, u"Large Capacity Cassette", 7429},
    {5, u"Large Capacity Upper Tray", 7427},
    {5, u"Large Capacity Tray", 7429},
    {6, u"Large Capacity Lower Tray", 7428},
};
constexpr uint32_t kExtensionTrayIds[] = {130, 728, 3490, 3491, 3492, 3493, 3494, 3495};  // positions 3 to 10

}  // namespace

CapabilitiesEditor::CapabilitiesEditor(const char16_t* printerName, HANDLE printer, PrintSchemaContext* context,
                                       int32_t quessa)
    : context_(context), printerName_(printerName ? printerName : u""), printer_(printer), quessa_(quessa) {}

HRESULT CapabilitiesEditor::EditCapabilities(IXMLDOMDocument2* document) {
  if (!document || !context_) return S_OK;
  ChildList top(document);
  for (IXMLDOMNode* child : top.nodes())
    if (NodeName(child) == u"psf:PrintCapabilities") return EditFeatures(child);
  return top.result();
}

HRESULT CapabilitiesEditor::EditFeatures(IXMLDOMNode* root) {
  Pass pass;
  pass_ = &pass;
  struct Reset {
    CapabilitiesEditor* e;
    ~Reset() {
      delete e->pass_->forms;
      e->pass_ = nullptr;
    }
  } reset{this};
  ChildList features(root);
  HRESULT hr = features.result();
  int recognised = 0;
  for (IXMLDOMNode* feature : features.nodes()) {
    std::optional<std::u16string> name = AttributeValue(feature, u"name");
    if (!name) continue;
    if (quessa_) {
      recognised += EditFeature(feature, *name, &hr);
      if (FAILED(hr) || recognised >= 7) break;
    } else if (*name == u"psk:PageMediaType") {
      hr = ForEachOption(feature, &CapabilitiesEditor::EditMediaTypeOption);
      break;
    }
  }
  return hr;
}

int CapabilitiesEditor::EditFeature(IXMLDOMNode* feature, const std::u16string& name, HRESULT* hr) {
  using Edit = void (CapabilitiesEditor::*)(IXMLDOMNode*, const std::u16string&);
  Edit edit = nullptr;
  if (name == u"psk:PageMediaType") edit = &CapabilitiesEditor::EditMediaTypeOption;
  else if (name == u"psk:PageMediaSize") {
    edit = &CapabilitiesEditor::EditMediaSizeOption;
    if (printer_) {
      delete pass_->forms;
      pass_->forms = new CPaperUtility();
      pass_->forms->LoadForms(printer_);
    }
  } else if (name == u"psk:PageOutputQuality") edit = &CapabilitiesEditor::EditQualityOption;
  else if (name == u"psk:JobInputBin") {
    edit = &CapabilitiesEditor::EditInputBinOption;
    pass_->common.LoadResourceModule(printer_);
    pass_->extensionPosition = context_->GetFirstExtensionTrayPosition();
  } else if (name == u"psk:JobStapleAllDocuments") edit = &CapabilitiesEditor::EditStapleOption;
  else if (name == u"psk:PageOutputColor") edit = &CapabilitiesEditor::EditColorOption;
  else if (name == u"psk:PageOrientation") edit = &CapabilitiesEditor::EditOrientationOption;
  if (!edit) return 0;
  *hr = ForEachOption(feature, edit);
  return 1;
}

HRESULT CapabilitiesEditor::ForEachOption(IXMLDOMNode* feature,
                                          void (CapabilitiesEditor::*edit)(IXMLDOMNode*, const std::u16string&)) {
  ChildList options(feature);
  for (IXMLDOMNode* option : options.nodes()) {
    if (NodeName(option) != u"psf:Option") continue;
    std::optional<std::u16string> name = AttributeValue(option, u"name");
    if (!name || !AttributeValue(option, u"constrained")) continue;
    std::u16string local;
    BSTR text = SysAllocStringLen(name->data(), static_cast<UINT>(name->size()));
    if (!text) throw std::bad_alloc();
    if (FAILED(StripNamespacePrefix(local, kSchemaNameChars, text))) continue;
    (this->*edit)(option, local);
  }
  return options.result();
}

void CapabilitiesEditor::MarkConstrained(IXMLDOMNode* option) {
  HRESULT hr = SetAttributeText(option, u"constrained", kConstrained);
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
}

void CapabilitiesEditor::EditMediaTypeOption(IXMLDOMNode* option, const std::u16string& local) {
  std::u16string key = local;
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  if (context_->HasMediaType(key)) {
    std::u16string name;
    if (StartsWithUserMedia(key) && context_->GetMediaDisplayName(key, name) == 0) SetOptionValues(option, name);
    return;
  }
  if (quessa_ || StartsWithUserMedia(key)) MarkConstrained(option);
}

void CapabilitiesEditor::EditMediaSizeOption(IXMLDOMNode* option, const std::u16string& local) {
  if (const char16_t* paper = MapPageMediaSizeName(local)) {
    if (!context_->IsPaperSizeSupported(paper)) MarkConstrained(option);
    return;
  }
  if (!Contains(local, u"JX_USERCUSTOMFORM")) return;
  std::u16string formName;
  UserFormRecord record;
  CPaperUtility* forms = pass_->forms;
  if (!forms || !forms->HasFormAlias(local) || !forms->ResolveFormName(local, formName) ||
      !forms->GetFormSize(formName, record)) {
    MarkConstrained(option);
    return;
  }
  // The placeholders the inner provider writes for a custom form's size and name.
  ChildList children(option);
  for (IXMLDOMNode* child : children.nodes()) {
    IXMLDOMNode* first = nullptr;
    if (FAILED(child->get_firstChild(&first)) || !first) continue;
    if (NodeName(first) == u"psf:Value") {
      std::u16string text = NodeText(first);
      if (text == u"254000") SetNodeText(first, platform::FromUtf8(std::to_string(record.width)));
      else if (text == u"508000") SetNodeText(first, platform::FromUtf8(std::to_string(record.height)));
      else if (Contains(text, u"JX_USERCUSTOMFORM")) SetNodeText(first, formName);
    }
    first->Release();
  }
}

void CapabilitiesEditor::EditQualityOption(IXMLDOMNode* option, const std::u16string& local) {
  if (!context_->HasQualityGroup(local)) MarkConstrained(option);
}

void CapabilitiesEditor::EditInputBinOption(IXMLDOMNode* option, const std::u16string& local) {
  if (!context_->HasInputSlot(local)) {
    if (_wcsicmp(local.c_str(), u"AutoSelect") != 0) MarkConstrained(option);
    return;
  }
  auto is = [&](const char16_t* name) { return _wcsicmp(local.c_str(), name) == 0; };
  if (is(u"InsUpH1") || is(u"InsLwH1") || is(u"InsUnit")) MarkConstrained(option);
  else if (is(u"Tray5") || is(u"ManualFeed") || is(u"Tray6")) NameTrayOption(option, local);
  else
    for (int n = 1; n <= 6; ++n)
      if (is((u"TrayExt" + platform::FromUtf8(std::to_string(n))).c_str())) {
        NameExtensionTray(option);
        break;
      }
}

void CapabilitiesEditor::SetDisplayString(IXMLDOMNode* option, uint32_t id, bool* loaded) {
  char16_t text[kResourceStringChars] = {};
  bool ok = pass_->common.LoadResourceString(id, text) == 1;
  if (loaded) *loaded = ok;
  if (ok) SetOptionDisplayValue(option, text);
}

void CapabilitiesEditor::NameTrayOption(IXMLDOMNode* option, const std::u16string& local) {
  const bool manual = _wcsicmp(local.c_str(), u"ManualFeed") == 0;
  if (context_->modelFamily() == 1) {
    if (manual) SetDisplayString(option, 3613);
    else NameLargeCapacityTray(option, _wcsicmp(local.c_str(), u"Tray5") == 0 ? 5 : 6);
  } else if (context_->modelFamily() == 0 && context_->pdlType() == 3 && manual) {
    SetDisplayString(option, 3972);
  }
}

void CapabilitiesEditor::NameLargeCapacityTray(IXMLDOMNode* option, int tray) {
  BidiCache cache(printer_);
  // The device numbers its input trays from 1.
  for (int n = 1; n <= 16; ++n) {
    std::u16string name = u"prtInputName" + platform::FromUtf8(std::to_string(n));
    std::u16string value;
    if (!cache.GetText(name.c_str(), &value)) continue;
    for (const TrayRow& row : kLargeCapacity)
      if (row.tray == tray && value == row.device) SetDisplayString(option, row.id);
  }
}

void CapabilitiesEditor::NameExtensionTray(IXMLDOMNode* option) {
  int32_t position = pass_->extensionPosition;
  if (position < 3 || position > 10) return;
  bool loaded = false;
  SetDisplayString(option, kExtensionTrayIds[position - 3], &loaded);
  if (loaded) ++pass_->extensionPosition;
}

void CapabilitiesEditor::EditStapleOption(IXMLDOMNode* option, const std::u16string& local) {
  if (context_->staplingFlag() != 1) {
    MarkConstrained(option);
    return;
  }
  const bool none = local == u"None";
  const int32_t family = context_->modelFamily();
  bool mark = false;
  if (family == 1) mark = !Contains(local, u"_SH") && !none;
  else if (family == 3) mark = !Contains(local, u"_CN") && !none;
  else if (context_->GetPrintContractLevel() == 2) mark = !Contains(local, u"_PC") && !none;
  else mark = (Contains(local, u"_SH") || Contains(local, u"_CN") || Contains(local, u"_PC")) && !none;
  if (_wcsicmp(local.c_str(), u"HelpIndex") == 0) mark = true;
  if (mark) MarkConstrained(option);
}

void CapabilitiesEditor::EditColorOption(IXMLDOMNode* option, const std::u16string& local) {
  if (context_->colorFlag() == 0 && local == u"Color") MarkConstrained(option);
}

void CapabilitiesEditor::EditOrientationOption(IXMLDOMNode* option, const std::u16string& local) {
  if (local == u"ReverseLandscape") MarkConstrained(option);
}

}  // namespace cfg
