#include "settings/preconfig/apply_document_items.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/jx_common.h"
#include "foundation/print_quality_modes.h"
#include "foundation/process_markers.h"
#include "devmode/jx_fields.h"
#include "platform/text.h"
#include "settings/preconfig/apply_preconfiguration.h"
#include "settings/preconfig/finishing_accessories.h"
#include "settings/coreui/option_name_tables.h"
#include "settings/devmode/private_feature_keywords.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/strings.h"
#include "win32/unidrv_ui.h"

namespace {

using std::u16string;
using Values = std::vector<std::pair<u16string, u16string>>;

bool Eq(const u16string& a, const char16_t* b) { return b && platform::EqualsNoCase(a, b); }

u16string Cut255(const char16_t* text, size_t units) {
  u16string s(text, units);
  s = s.substr(0, s.find(u'\0'));
  if (s.size() > 255) s.resize(255);
  return s;
}

const char16_t* QueueKeyOf(DMCItemKind kind) {
  switch (kind) {
    case DMCItemKind::Physical: return kDMCPhysicalKey;
    case DMCItemKind::DevModeItems: return kDMCDevModeItemsKey;
    case DMCItemKind::OptItems: return kDMCOptItemsKey;
  }
  return kDMCOptItemsKey;
}

// A text handed out by the core helper (new[] as bytes).
struct OwnedText {
  char16_t* p = nullptr;
  ~OwnedText() { delete[] reinterpret_cast<BYTE*>(p); }
};

// A list handed out by the core helper or the feature list.
struct OwnedList {
  char16_t** p = nullptr;
  int32_t n = 0;
  ~OwnedList() {
    if (p) FreePointerArray(reinterpret_cast<void**>(p), n);
  }
  std::vector<u16string> Texts() const {
    std::vector<u16string> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(p && p[i] ? p[i] : u"");
    return out;
  }
};

template <typename T>
struct OwnedArray {
  T* p = nullptr;
  ~OwnedArray() { delete[] reinterpret_cast<BYTE*>(p); }
};

bool CurrentOption(IJXCoreUIHelper* core, JXFeatureArg feature, u16string& out) {
  OwnedText t;
  if (core->GetOption(feature, &t.p, -1, 0) != kCoreOk || !t.p) return false;
  out = t.p;
  return true;
}

std::vector<u16string> OptionKeywords(IJXCoreUIHelper* core, JXFeatureArg feature) {
  OwnedList list;
  if (core->EnumOptions(feature, &list.p, &list.n, -1, 0) != kCoreOk) return {};
  return list.Texts();
}

int IndexOfNoCase(const std::vector<u16string>& list, const u16string& text) {
  for (size_t i = 0; i < list.size(); ++i)
    if (platform::EqualsNoCase(list[i], text)) return int(i);
  return -1;
}

JXNamedFields FieldsOf(JXPrivateDevMode* block) { return JXNamedFields{block->View()}; }

// The plug-in's OEM items of the sheet (none outside a property sheet).
std::pair<OPTITEM*, DWORD> OemItems(IJXCoreUIHelper* core) {
  OEMCUIPPARAM* param = core ? core->GetPropertySheetParam() : nullptr;
  if (!param || !param->pOEMOptItems) return {nullptr, 0};
  return {param->pOEMOptItems, param->cOEMOptItems};
}

OPTITEM* OemItemById(IJXCoreUIHelper* core, uint32_t id) {
  auto [items, count] = OemItems(core);
  for (DWORD i = 0; i < count; ++i)
    if (items[i].DMPubID == id) return &items[i];
  return nullptr;
}

void MarkSelected(OPTITEM* item, LONG selection) {
  if (!item) return;
  item->Sel = selection;
  item->Flags |= OPTIF_CHANGED;
}

// The keyword of a standard item's feature.
u16string ItemFeature(CJXDMCConfig& config, IJXCoreUIHelper* core, uintptr_t id) {
  OPTITEM* item = nullptr;
  if (core->GetFeatureItem(FeatureIdArg(id), &item, -1, 0) == kCoreOk && item && item->UserData) {
    const auto* data = reinterpret_cast<const USERDATA*>(item->UserData);
    if (data->pKeyWordName) return platform::FromAnsi(data->pKeyWordName);
  }
  const bool postScript = config.pdlType == kPdlPostScript;
  switch (id) {
    case kFeatureIdDefaultSource: return postScript ? u"InputSlot" : u"InputBin";
    case kFeatureIdFormName: return postScript ? u"PageSize" : u"PaperSize";
    case kFeatureIdMediaType: return u"MediaType";
    default: return u"";
  }
}

// The option of a companion value of the store, legacy names translated.
bool CompanionOption(const DMCItemSource& source, const char16_t* name, u16string& out) {
  u16string value;
  if (!source.Read(DMCItemKind::OptItems, name, value)) return false;
  char16_t translated[kOptionNameChars] = {};
  out = TranslateLegacyOptionName(name, value.c_str(), translated) ? u16string(translated) : value;
  return true;
}

bool DifferentFirstPage(const DMCItemSource& source) {
  u16string v;
  return source.Read(DMCItemKind::DevModeItems, u"UseDiffFirstPageChoice", v) && !Eq(v, u"SameFirstPage");
}

bool BackCoverUsesFirstPage(const DMCItemSource& source) {
  u16string v;
  return source.Read(DMCItemKind::DevModeItems, u"BackCoverChoice", v) && Eq(v, u"UseFirstPage");
}

// The source or media item: the first-page value found by `find`, copied to
// the other pages and the back cover by the store's companion values, then
// the item selected by the option's position among its feature's keywords.
int ApplySourceLikeItem(CJXDMCConfig& config, IJXCoreUIHelper* core, uintptr_t id, const char16_t* option,
                        bool (*find)(IJXCoreUIHelper*, const char16_t*, DWORD*), const char* first,
                        const char* other, const char* back, const char16_t* restName) {
  std::unique_ptr<DMCItemSource> source = CompanionItemSource(core);
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  const bool different = DifferentFirstPage(*source);
  DWORD number = 0;
  if (block && find(core, option, &number)) {
    JXNamedFields f = FieldsOf(block);
    f.Set(first, LONG(number));
    if (!different) f.Set(other, LONG(number));
    if (BackCoverUsesFirstPage(*source)) f.Set(back, LONG(number));
  }
  u16string chosen = option;
  if (different) {
    u16string rest;
    if (CompanionOption(*source, restName, rest)) chosen = rest;
  }
  const u16string feature = ItemFeature(config, core, id);
  const int index = IndexOfNoCase(OptionKeywords(core, feature.c_str()), chosen);
  if (index < 0) return kCoreNotFound;
  return SelectCoreItemByDMPubID(core, uint32_t(id), -1, index);
}

LONG DecimalOf(const char16_t* text) { return wcstol(text, nullptr, 10); }

bool TryNumber(const char16_t* text, LONG* out) {
  char16_t* end = nullptr;
  LONG v = wcstol(text, &end, 10);
  if (end == text) return false;
  *out = v;
  return true;
}

// The standard steps that end every application of option items.
void FinishLayout(CJXDMCConfig& config, IJXCoreUIHelper* core, bool duplexFirst, LONG bookletFitToSize) {
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  DEVMODEW* devmode = core->GetDevMode();
  if (!block || !devmode) return;
  JXNamedFields f = FieldsOf(block);
  auto selectDuplex = [&] {
    const LONG duplex = f.Get("Duplex");
    SelectDuplexItemIndex(core, duplex == 2 ? 1 : duplex == 3 ? 2 : 0);
  };
  if (duplexFirst) selectDuplex();
  if (f.Get("BookletPrintingChoice") != 0) {
    f.Set("ScaleChoice", 100);
    f.Set("ScalePageChoice", 1);
    f.Set("FitToOtherSizeChoice", bookletFitToSize);
    f.Set("BackCoverChoice", 0);
    f.Set("NUpChoice", 2);
    f.Set("Duplex", 3);
  }
  if (f.Get("FitToOtherSizeChoice") == 0) f.Set("TargetPaperSize", devmode->dmPaperSize);
  const LONG orientation = f.Get("Orientation");
  SelectCoreItemByDMPubID(core, kFeatureIdOrientation, -1, orientation == 1 ? 0 : 1);
  MarkSelected(OemItemById(core, kOemOrientationItem), orientation - 1);
  if (!duplexFirst) selectDuplex();
  const LONG duplex = f.Get("Duplex");
  f.Set("Flip", duplex == 1 ? 0 : ComputeDuplexFlip(f.Get("NUpChoice"), orientation, duplex));
  (void)config;
}

}  // namespace

// ---------------------------------------------------------------------------
// Item sources

std::vector<std::pair<u16string, u16string>> QueueDMCItems::Enumerate(DMCItemKind kind) const {
  return EnumeratePrinterDataStrings(printer_, QueueKeyOf(kind));
}

bool QueueDMCItems::Read(DMCItemKind kind, const char16_t* name, u16string& out) const {
  if (!printer_ || !name) return false;
  return GetPrinterDataExStringAlloc(printer_, QueueKeyOf(kind), name, out);
}

void QueueDMCItems::Remove(DMCItemKind kind, const char16_t* name) const {
  if (printer_ && name) DeletePrinterDataExW(printer_, QueueKeyOf(kind), name);
}

VelmarItems::VelmarItems(const BYTE* block, size_t size) : base_(JobProcessKeyPath(block, size)) {}

u16string VelmarItems::KeyOf(DMCItemKind kind) const {
  switch (kind) {
    case DMCItemKind::Physical: return base_ + u"VelmarDriverData\\Physical";
    case DMCItemKind::DevModeItems: return base_ + u"VelmarDriverData\\Printing\\DevModeItems";
    case DMCItemKind::OptItems: return base_ + u"VelmarDriverData\\Printing\\OptItems";
  }
  return base_;
}

std::vector<std::pair<u16string, u16string>> VelmarItems::Enumerate(DMCItemKind kind) const {
  Values values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyOf(kind).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  // Names and data of up to 256 characters, as the application writes them.
  for (DWORD i = 0;; ++i) {
    char16_t name[256] = {};
    BYTE data[512] = {};
    DWORD nameChars = 256, dataBytes = sizeof data, type = 0;
    LSTATUS rc = RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data, &dataBytes);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
    values.emplace_back(Cut255(name, nameChars), Cut255(reinterpret_cast<const char16_t*>(data), dataBytes / 2));
  }
  RegCloseKey(key);
  return values;
}

bool VelmarItems::Read(DMCItemKind kind, const char16_t* name, u16string& out) const {
  if (!name) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyOf(kind).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE data[512] = {};
  DWORD type = 0, bytes = sizeof data;
  const bool ok = RegQueryValueExW(key, name, nullptr, &type, data, &bytes) == ERROR_SUCCESS && type == REG_SZ;
  RegCloseKey(key);
  if (ok) out = Cut255(reinterpret_cast<const char16_t*>(data), bytes / 2);
  return ok;
}

void VelmarItems::Remove(DMCItemKind, const char16_t*) const {
  // The per-job keys belong to the application that left them.
}

std::unique_ptr<DMCItemSource> CompanionItemSource(IJXCoreUIHelper* core) {
  JXPrivateDevMode* block = core ? core->GetPrivateDevMode() : nullptr;
  if (block && IsVelmarProcessing(block->Data(), block->Size()))
    return std::make_unique<VelmarItems>(block->Data(), block->Size());
  return std::make_unique<QueueDMCItems>(core ? core->GetPrinterHandle() : nullptr);
}

// ---------------------------------------------------------------------------
// Look-ups through the device's capability lists

bool FindInputBinIndex(IJXCoreUIHelper* core, const char16_t* option, DWORD* outBin) {
  if (!core || !option || !outBin) return false;
  CJXDMCConfig config;
  config.pdlType = core->GetPDLType();
  const u16string feature = ItemFeature(config, core, kFeatureIdDefaultSource);
  const char16_t* printer = core->GetPrinterName();
  if (feature.empty() || !printer) return false;
  DWORD binCount = 0, nameCount = 0;
  OwnedArray<WORD> bins;
  OwnedArray<char16_t> names;
  if (!CJXCommon::BGetPaperSourceIndices(printer, u"LPT1:", nullptr, &binCount, &bins.p) || !bins.p) return false;
  if (!CJXCommon::BGetPaperSourceNames(printer, u"LPT1:", nullptr, &nameCount, &names.p) || !names.p) return false;
  if (binCount != nameCount) return false;
  const int position = IndexOfNoCase(OptionKeywords(core, feature.c_str()), option);
  if (position < 0) return false;
  OwnedList display;
  if (config.featureList().GetOptionDisplayNames(core, &config, feature.c_str(), &display.p, &display.n) != kCoreOk)
    return false;
  if (position >= display.n || !display.p[position]) return false;
  const u16string wanted = display.p[position];
  for (DWORD i = 0; i < nameCount; ++i) {
    const char16_t* name = names.p + size_t(i) * 24;
    if (u16string(name, std::find(name, name + 24, u'\0')) == wanted) {
      *outBin = bins.p[i];
      return true;
    }
  }
  return false;
}

bool FindMediaTypeIndex(IJXCoreUIHelper* core, const char16_t* option, DWORD* outType) {
  if (!core || !option || !outType) return false;
  const char16_t* printer = core->GetPrinterName();
  if (!printer) return false;
  const int position = IndexOfNoCase(OptionKeywords(core, u"MediaType"), option);
  if (position < 0) return false;
  DWORD count = 0;
  OwnedArray<DWORD> types;
  if (!CJXCommon::BGetMediaTypeIndices(printer, u"LPT1:", nullptr, &count, &types.p) || !types.p) return false;
  if (DWORD(position) >= count) return false;
  *outType = types.p[position];
  return true;
}

DWORD FindPaperSizeIndex(IJXCoreUIHelper* core, const char16_t* option) {
  if (!core || !option) return 0;
  const char16_t* printer = core->GetPrinterName();
  if (!printer) return 0;
  const char16_t* feature = u"PaperSize";
  std::vector<u16string> keywords = OptionKeywords(core, feature);
  if (keywords.empty()) {
    feature = u"PageSize";
    keywords = OptionKeywords(core, feature);
  }
  const int position = IndexOfNoCase(keywords, option);
  if (position < 0) return 0;
  CJXDMCConfig config;
  OwnedList display;
  if (config.featureList().GetOptionDisplayNames(core, &config, feature, &display.p, &display.n) != kCoreOk) return 0;
  if (position >= display.n || !display.p[position]) return 0;
  const u16string wanted = display.p[position];
  DWORD sizeCount = 0, nameCount = 0;
  OwnedArray<WORD> sizes;
  OwnedArray<char16_t> names;
  if (!CJXCommon::BGetPaperSizeIndices(printer, u"LPT1:", nullptr, &sizeCount, &sizes.p) || !sizes.p) return 0;
  if (!CJXCommon::BGetMediaTypeNames(printer, u"LPT1:", nullptr, &nameCount, &names.p, DC_PAPERNAMES) || !names.p)
    return 0;
  for (DWORD i = 0; i < nameCount && i < sizeCount; ++i) {
    const char16_t* name = names.p + size_t(i) * 64;
    if (platform::EqualsNoCase(u16string(name, std::find(name, name + 64, u'\0')), wanted)) return sizes.p[i];
  }
  return 0;
}

int ComputeDuplexFlip(LONG n, LONG orientation, LONG duplex) {
  if (duplex == 3) orientation = orientation == 1 ? 2 : orientation == 2 ? 1 : orientation;
  else if (duplex != 2) return 0;
  if (orientation == 1) return (n == 2 || n == 4) ? 1 : 0;
  if (orientation == 2) return (n == 2 || n == 4) ? 0 : 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Applying items

int ApplyPublicItem(CJXDMCConfig& config, IJXCoreUIHelper* core, uintptr_t item, const char16_t* option,
                    int* outResult) {
  int result = -1;
  if (outResult) *outResult = result;
  if (!core || !option) return result;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  DEVMODEW* devmode = core->GetDevMode();
  switch (item) {
    case kFeatureIdCopiesCollate: {
      LONG copies = 0;
      if (TryNumber(option, &copies) && copies != 0) {
        result = SelectCoreItemByDMPubID(core, kFeatureIdCopiesCollate, -1, copies);
        break;
      }
      OPTITEM* copiesItem = nullptr;
      result = core->GetFeatureItem(FeatureIdArg(kFeatureIdCopiesCollate), &copiesItem, -1, 0);
      if (result != kCoreOk || !copiesItem) break;
      const u16string text = option;
      if (Eq(text, u"On") || Eq(text, u"TRUE")) {
        copiesItem->Flags |= kItemCheckBoxChecked;
        result = SelectItemOption(core, copiesItem, copiesItem->Sel);
      } else if (Eq(text, u"Off") || Eq(text, u"FALSE")) {
        copiesItem->Flags &= ~kItemCheckBoxChecked;
        result = SelectItemOption(core, copiesItem, copiesItem->Sel);
      } else {
        result = SelectItemOption(core, copiesItem, 0);
      }
      break;
    }
    case kFeatureIdDefaultSource:
      result = ApplySourceLikeItem(config, core, item, option, FindInputBinIndex, "FirstPagePaperSource",
                                   "OtherPagesPaperSource", "BackCoverPaperSource", u"InputBinRest");
      break;
    case 8: {
      const LONG tt = Eq(option, u"DownloadAsSoftfont") ? 2 : 3;
      if (block) FieldsOf(block).Set("TTOption", tt);
      if (devmode) devmode->dmTTOption = SHORT(tt);
      result = kCoreOk;
      break;
    }
    case kFeatureIdFormName: {
      std::vector<u16string> keywords = OptionKeywords(core, u"PaperSize");
      if (keywords.empty()) keywords = OptionKeywords(core, u"PageSize");
      for (u16string& k : keywords) k = k.substr(0, k.find(u'~'));
      const int index = IndexOfNoCase(keywords, option);
      result = index < 0 ? int(kCoreNotFound) : SelectCoreItemByDMPubID(core, kFeatureIdFormName, -1, index);
      if (block && devmode) FieldsOf(block).Set("PaperSize", devmode->dmPaperSize);
      break;
    }
    case kFeatureIdMediaType:
      result = ApplySourceLikeItem(config, core, item, option, FindMediaTypeIndex, "FirstPageMediaType",
                                   "OtherPagesMediaType", "BackCoverMediaType", u"MediaTypeRest");
      break;
    case kFeatureIdNup: {
      if (!block) break;
      JXNamedFields f = FieldsOf(block);
      const LONG code = f.Get("NUpChoice");
      const LONG index = f.Get("BookletPrintingChoice") != 0 ? 6 : (code >= 2 && code <= 6) ? code - 1 : 0;
      result = SelectCoreItemByDMPubID(core, kFeatureIdNup, -1, index);
      break;
    }
    case kFeatureIdPageOrder: {
      const LONG order = DecimalOf(option);
      result = SelectCoreItemByDMPubID(core, kFeatureIdPageOrder, -1, order);
      MarkSelected(OemItemById(core, kOemPageOrderItem), order);
      break;
    }
    default:
      break;
  }
  if (outResult) *outResult = result;
  return result;
}

void ApplyPostScriptItem(CJXDMCConfig&, IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option) {
  if (!core || !feature || !option) return;
  const u16string f = feature;
  const bool languageLevel = Eq(f, u"LanguageLevel");
  const LONG selection = languageLevel ? DecimalOf(option) : (Eq(option, u"True") ? 0 : 1);
  if (OemItems(core).first) {
    OPTITEM* item = nullptr;
    if (core->GetFeatureItem(u"JXMirrorPrint", &item, -1, 0) == kCoreOk && item) {
      SelectItemOption(core, item, selection);
      return;
    }
    const int32_t occurrence = Eq(f, u"MirrorPrint") ? 6 : Eq(f, u"NegativePrint") ? 7 : 4;
    if (core->GetFeatureItem(FeatureIdArg(0), &item, occurrence, 0) == kCoreOk && item) {
      SelectItemOption(core, item, selection);
      if (JXPrivateDevMode* block = core->GetPrivateDevMode()) FieldsOf(block).Set("MirrorPrint", selection ? 0 : 1);
    }
    return;
  }
  if (Eq(f, u"MirrorPrint")) core->SetOption(u"%Mirroring", Eq(option, u"True") ? u"True" : u"False", 1);
  else if (languageLevel) core->SetOption(u"%OutputPSLevel", option, 1);
  else core->SetOption(u"%Negative", option, 1);
}

int ApplySpecialOptItem(CJXDMCConfig& config, IJXCoreUIHelper* core, const char16_t* feature,
                        const char16_t* option) {
  if (!core || !feature || !option) return 5;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  DEVMODEW* devmode = core->GetDevMode();
  const u16string f = feature;
  const u16string o = option;
  DWORD number = 0;
  if (Eq(f, u"InputBinRest") || Eq(f, u"BackCoverTrayChoice")) {
    if (block && FindInputBinIndex(core, option, &number))
      FieldsOf(block).Set(Eq(f, u"InputBinRest") ? "OtherPagesPaperSource" : "BackCoverPaperSource", LONG(number));
    return 0;
  }
  if (Eq(f, u"MediaTypeRest") || Eq(f, u"BackCoverMediaTypeSetting")) {
    if (block && FindMediaTypeIndex(core, option, &number))
      FieldsOf(block).Set(Eq(f, u"MediaTypeRest") ? "OtherPagesMediaType" : "BackCoverMediaType", LONG(number));
    return 0;
  }
  if (Eq(f, u"TargetSizeChoice") || Eq(f, u"BookletTargetSize")) {
    DWORD size = 0;
    if (o.rfind(u"JX_BORDERLESS", 0) == 0 || o.rfind(u"JX_BANNER", 0) == 0) size = devmode ? devmode->dmPaperSize : 0;
    else size = FindPaperSizeIndex(core, option);
    if (block && size != 0) FieldsOf(block).Set("TargetPaperSize", LONG(size));
    return 0;
  }
  if (Eq(f, u"MirrorPrint") || Eq(f, u"NegativePrint") || Eq(f, u"LanguageLevel")) {
    if (config.pdlType == kPdlPostScript || config.pdlType == kPdlPcl3) ApplyPostScriptItem(config, core, feature, option);
    return 0;
  }
  if (Eq(f, u"Orientation")) {
    auto [items, count] = OemItems(core);
    if (items && count > 1)
      MarkSelected(&items[1], (Eq(o, u"PORTRAIT") || Eq(o, u"RotatedPortrait")) ? 0 : 1);
    const bool rotated = Eq(o, u"RotatedLandscape") || Eq(o, u"RotatedPortrait");
    if (block) FieldsOf(block).Set("Rotate180", rotated ? 1 : 0);
    if (rotated) core->SetOption(u"JXOrientRotate180", u"True", 1);
    return 0;
  }
  if (Eq(f, u"OutputBin")) {
    OPTITEM* item = nullptr;
    const bool known = core->GetFeatureItem(u"OutputBin", &item, -1, 0) == kCoreOk;
    if (block) FieldsOf(block).Set("OutputBinPresent", known ? 1 : 0);
    return 1;
  }
  if (Eq(f, u"PrintColorAsGrayOptions") || Eq(f, u"ColorMode") ||
      (config.pdlType == kPdlPostScript && Eq(f, u"PrintColorAsGray"))) {
    if (block && FieldsOf(block).Get("PrintInGrayscale") == 1) {
      const char16_t* gray = config.pdlType == kPdlPostScript ? u"JCLJXPrintInGrayScale" : u"JXPrintInGrayScale";
      if (core->SetOption(gray, option, 1) != kCoreOk) core->SetOption(gray, u"Mono", 1);
      core->SetOptionByIndex(u"ColorMode", 0, -1, 1);
    }
    return 0;
  }
  return 1;
}

void ApplyDMCDevModeItems(CJXDMCConfig& config, IJXCoreUIHelper* core) {
  if (!core) return;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  DEVMODEW* devmode = core->GetDevMode();
  if (!block || !devmode) return;
  QueueDMCItems store(core->GetPrinterHandle());
  for (const auto& [name, data] : store.Enumerate(DMCItemKind::DevModeItems))
    ApplyPrivateFeatureValue(config, block, devmode, name.c_str(), data.c_str(), 0, core);
  static constexpr const char16_t* kDocumentNames[] = {
      u"InkVolume", u"EconoMode", u"NUpChoice", u"Orientation", u"PageOrder", u"ColorMode",
      u"PrintColorAsGray", u"Collate", u"JXHuelight", u"MirrorPrint", u"SeparatorPageDetails"};
  for (const char16_t* name : kDocumentNames) {
    u16string value;
    if (store.Read(DMCItemKind::OptItems, name, value))
      ApplyPrivateFeatureValue(config, block, devmode, name, value.c_str(), 0, core);
  }
}

void ApplyDMCOptItems(CJXDMCConfig& config, IJXCoreUIHelper* core, int32_t accessoryFamily) {
  if (!core) return;
  HANDLE printer = core->GetPrinterHandle();
  if (!printer) return;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  DEVMODEW* devmode = core->GetDevMode();
  if (!block || !devmode) return;
  QueueDMCItems store(printer);
  const Values values = store.Enumerate(DMCItemKind::OptItems);
  if (values.empty()) {
    JXNamedFields f = FieldsOf(block);
    f.Set("FirstPageMediaType", devmode->dmMediaType);
    f.Set("OtherPagesMediaType", devmode->dmMediaType);
    f.Set("BackCoverMediaType", devmode->dmMediaType);
  } else {
    const int32_t level = config.GetPrintContractLevel(printer);
    const DWORD autoMode = ReadAutoConfigurationMode(printer);
    u16string lockedGroup;
    const bool qualityGroupLocked =
        GetPrinterDataExStringAlloc(printer, kDMCLockPrintingKey, u"PrintQualityGroup", lockedGroup);
    bool econoModeForced = false;
    for (const auto& [name, data] : values) {
      if (data.empty()) continue;
      char16_t translated[kOptionNameChars] = {};
      u16string option = TranslateLegacyOptionName(name.c_str(), data.c_str(), translated) ? translated : data;
      u16string feature;
      uintptr_t item = 0;
      if (ResolveDMCFeature(core, name.c_str(), &feature, &item) == 1) {
        if (item == kFeatureIdDefaultSource) {
          ApplyPublicItem(config, core, item, option.c_str(), nullptr);
          continue;
        }
        u16string current;
        if (CurrentOption(core, feature.c_str(), current) && !Eq(feature, u"PaperSize") &&
            !Eq(feature, u"PageSize") && platform::EqualsNoCase(current, option)) {
          store.Remove(DMCItemKind::OptItems, name.c_str());
        } else {
          ApplyPublicItem(config, core, item, option.c_str(), nullptr);
        }
        continue;
      }
      if (ApplySpecialOptItem(config, core, feature.c_str(), option.c_str()) != 1) continue;
      if (level == 2 && (autoMode == 1 || autoMode == 4)) {
        PrintContractAccessoriesHandler handler(core, accessoryFamily);
        if (handler.ValidateFinishingOption(feature.c_str(), option.c_str())) continue;
      }
      u16string current;
      if (CurrentOption(core, feature.c_str(), current) && platform::EqualsNoCase(current, option) &&
          !qualityGroupLocked) {
        store.Remove(DMCItemKind::OptItems, name.c_str());
        continue;
      }
      if (Eq(feature, u"TextAsBlack") && Eq(option, u"TRUE") && config.pdlType == kPdlPcl5)
        core->SetOption(u"GraphicsMode", u"JXGL2MODE", 1);
      if (level == 2) {
        if (IsEconoModeResolutionSupported(printer) && Eq(feature, u"Economode") && Eq(option, u"TRUE")) {
          core->SetOption(u"PrintQualityGroup", u"PQGroup_ECONOMODE_PC", 1);
          econoModeForced = true;
        } else if (Eq(feature, u"PrintQualityGroup")) {
          if (econoModeForced) {
            option = u"PQGroup_ECONOMODE_PC";
          } else {
            char16_t group[kOptionNameChars] = {};
            option.substr(0, kOptionNameChars - 1).copy(group, kOptionNameChars - 1);
            TranslatePrintQualityGroupName(group, 1);
            option = group;
          }
        }
      }
      if (option == u"CMYKGray") option = u"4-Color";
      core->SetOption(feature.c_str(), option.c_str(), 1);
    }
  }
  FinishLayout(config, core, false, 0);
}

// ---------------------------------------------------------------------------
// The per-job variant

void CJXVelmarConfig::ApplyPhysicalItems(IJXCoreUIHelper* core) {
  if (!core || !core->GetPrinterHandle()) return;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  if (!block) return;
  VelmarItems store(block->Data(), block->Size());
  for (const auto& [name, data] : store.Enumerate(DMCItemKind::Physical)) {
    char16_t translated[kOptionNameChars] = {};
    u16string feature = TranslatePhysicalValueName(name.c_str(), translated) && translated[0] ? translated : name;
    char16_t mapped[kOptionNameChars] = {};
    std::copy_n(data.c_str(), data.size() + 1, mapped);
    MapPhysicalOptionValue(feature.c_str(), data.c_str(), mapped);
    if (ApplyInstalledMemory(*this, core, feature.c_str(), mapped, nullptr) == 0) continue;
    core->SetOption(feature.c_str(), mapped, 2);
  }
}

void CJXVelmarConfig::ApplyDevModeItems(IJXCoreUIHelper* core, const Callback& callback) {
  if (!core) return;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  DEVMODEW* devmode = core->GetDevMode();
  if (!block || !devmode) return;
  VelmarItems store(block->Data(), block->Size());
  for (const auto& [name, data] : store.Enumerate(DMCItemKind::DevModeItems)) {
    int rc = ApplyPrivateFeatureValue(*this, block, devmode, name.c_str(), data.c_str(), 0, core);
    if (callback) callback(name.c_str(), data.c_str(), rc == 0 ? 0 : -1);
  }
  static constexpr const char16_t* kDocumentNames[] = {u"EconoMode", u"NUpChoice", u"Orientation",
                                                       u"PageOrder", u"ColorMode", u"PrintColorAsGray"};
  for (const char16_t* name : kDocumentNames) {
    u16string value;
    if (!store.Read(DMCItemKind::OptItems, name, value)) continue;
    int rc = ApplyPrivateFeatureValue(*this, block, devmode, name, value.c_str(), 0, core);
    const bool reported = u16string(name) == u"ColorMode" || u16string(name) == u"PrintColorAsGray";
    if (reported && callback) callback(name, value.c_str(), rc == 0 ? 0 : -1);
  }
}

void CJXVelmarConfig::ApplyOptItems(IJXCoreUIHelper* core, const Callback& callback) {
  if (!core || !core->GetPrinterHandle()) return;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  if (!block || !core->GetDevMode()) return;
  VelmarItems store(block->Data(), block->Size());
  for (const auto& [name, data] : store.Enumerate(DMCItemKind::OptItems)) {
    if (data.empty()) continue;
    char16_t translated[kOptionNameChars] = {};
    u16string option = TranslateLegacyOptionName(name.c_str(), data.c_str(), translated) ? translated : data;
    u16string feature;
    uintptr_t item = 0;
    int rc;
    if (ResolveDMCFeature(core, name.c_str(), &feature, &item) == 1) {
      ApplyPublicItem(*this, core, item, option.c_str(), &rc);
    } else {
      rc = ApplySpecialOptItem(*this, core, feature.c_str(), option.c_str());
      if (rc == 1) rc = core->SetOption(feature.c_str(), option.c_str(), 1);
    }
    if (callback) callback(name.c_str(), option.c_str(), rc == 0 ? 0 : -1);
  }
  FinishLayout(*this, core, true, 1);
}

int CJXVelmarConfig::GetPrintQuality(IJXCoreUIHelper* core, char16_t out[256]) {
  if (!core || !out) return 0;
  JXPrivateDevMode* block = core->GetPrivateDevMode();
  VelmarItems store(block ? block->Data() : nullptr, block ? block->Size() : 0);
  u16string value;
  if (!store.Read(DMCItemKind::DevModeItems, u"PrintQuality", value)) return 0;
  out[value.substr(0, 255).copy(out, 255)] = 0;
  return 1;
}
