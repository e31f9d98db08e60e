// Predefined quick sets from the helper XML, the shortcut records built from
// them, Factory Defaults, the standard settings of a quick set, and two text
// and sheet utilities the tabs share.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/core_ui_helper.h"
#include "platform/text.h"
#include "settings/preconfig/apply_document_items.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/compstui.h"
#include "win32/spooler.h"
#include "win32/xml.h"

using std::u16string;

namespace {

bool Same(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

void CopyUnits(char16_t* out, size_t units, const char16_t* text) {
  std::memset(out, 0, units * sizeof(char16_t));
  for (size_t i = 0; i + 1 < units && text && text[i]; ++i) out[i] = text[i];
}

// The decimal text as a real number, truncated; 0 when absent.
int32_t AttributeNumber(IXMLDOMNode* node, const char16_t* name) {
  char16_t* text = nullptr;
  int32_t value = 0;
  if (XMLParserBase::GetAttributeText(node, name, &text) && text && text[0])
    value = int32_t(std::strtod(platform::ToUtf8(text).c_str(), nullptr));
  delete[] text;
  return value;
}

// The children of an element with that name, in document order.
std::vector<IXMLDOMNode*> Children(IXMLDOMNode* node, const char16_t* name) {
  std::vector<IXMLDOMNode*> out;
  BSTR query = SysAllocString(name);
  IXMLDOMNodeList* list = nullptr;
  if (query && SUCCEEDED(node->selectNodes(query, &list)) && list) {
    LONG count = 0;
    list->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
      IXMLDOMNode* child = nullptr;
      if (list->get_item(i, &child) == S_OK && child) out.push_back(child);
    }
    list->Release();
  }
  SysFreeString(query);
  return out;
}

void ReleaseAll(std::vector<IXMLDOMNode*>& nodes) {
  for (IXMLDOMNode* n : nodes) n->Release();
  nodes.clear();
}

}  // namespace

// ---- text and blob utilities ----

bool StripMnemonicMarks(const char16_t* text, char16_t** copy) {
  if (!copy) return false;
  *copy = nullptr;
  if (!text || !text[0]) return false;
  const size_t length = std::char_traits<char16_t>::length(text);
  char16_t* out = new (std::nothrow) char16_t[length + 1]();
  if (!out) return false;
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c != u'&') {
      // "(&X)" goes as a whole: the bracket before the mark is taken back.
      if (c == u'(' && i + 3 < length && text[i + 1] == u'&' && text[i + 3] == u')') {
        i += 3;
        continue;
      }
      out[n++] = c;
      continue;
    }
    if (i + 1 < length && text[i + 1] == u' ') out[n++] = c;
  }
  *copy = out;
  return true;
}

DWORD SerializeShortcutForPool(BYTE** out, const ShortcutRecord& record) {
  // One writer for the pool and the store: an absent text is written as an
  // empty field, so every later field stays where a reader looks for it.
  return SerializeShortcut(out, record);
}

// ---- standard settings ----

void CPreSets::ApplyStandardSetting(int id, const char16_t* value) {
  IJXCoreUIHelper* core = coreHelper();
  if (!core || !core->GetPrivateDevMode()) return;
  if (id == 7) return;  // the settings copy decides duplex
  if (id == 103 || id == 104) {
    OPTITEM* item = FindOemItem(DWORD(id));
    if (!item || !value) return;
    LONG index = 0;
    if (id == 103) {
      index = (Same(value, u"PORTRAIT") || (PdlType() == PDL_PS && Same(value, u"JXOrientationPortrait"))) ? 0 : 1;
    } else {
      index = LONG(std::strtol(platform::ToUtf8(value).c_str(), nullptr, 10));
      SelectCoreItemByDMPubID(core, kFeatureIdPageOrder, -1, index);
    }
    item->Sel = index;
    item->Flags |= OPTIF_CHANGED;
    return;
  }
  OPTITEM* item = nullptr;
  if (GetCoreItemByDMPubID(core, uint32_t(id), -1, &item) != kCoreOk || !item || !value) return;
  const LONG previous = item->Sel;
  const LONG n = LONG(std::strtol(platform::ToUtf8(value).c_str(), nullptr, 10));
  if (id == 3) {
    if (Same(value, u"Off") || Same(value, u"FALSE")) item->Flags &= ~DWORD(OPTIF_ECB_CHECKED);
    else if (Same(value, u"On") || Same(value, u"TRUE")) item->Flags |= OPTIF_ECB_CHECKED;
    else item->Sel = n;
  } else {
    const bool warned = item->pOptType && n >= 0 && n < item->pOptType->Count &&
                        (item->pOptType->pOptParam[n].Flags & OPTPF_OVERLAY_WARNING_ICON);
    if (!warned) item->Sel = n;
  }
  item->Flags |= OPTIF_CHANGED;
  core->ApplyOptItemSelection(item, previous, 1);
}

void CPreSets::SyncMirrorItemAfterApply(QuickSetTarget* target) {
  if (!target || !target->settings || !coreHelper()) return;
  if (target->settings->View().U32(JXOffset::PdlType) != PDL_PS || HasMirrorPrintFeature()) return;
  MirrorPortRecord port;
  HANDLE queue = Printer();
  DWORD needed = 0;
  GetPrinterW(queue, 2, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(queue, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
      CopyUnits(port.portName, 256, info->pPortName);
      CopyUnits(port.printProcessorFile, 256, info->pPrintProcessor);
      port.attributes = info->Attributes;
    }
  }
  const int32_t position = GetMirrorItemPosition(port);
  const int32_t index = target->settings->View().U32(2972) == 0 ? 1 : 0;
  SelectCoreItemByDMPubID(coreHelper(), 0, position, index);
}

// ---- predefined quick sets ----

void CPreSets::NormalizeXmlPreset(PresetNode* node) {
  if (!node) return;
  JXBlock record(node->record, sizeof node->record);
  for (PresetFeature* f = node->features; f; f = f->next) {
    if (std::u16string_view(f->feature) == u"MediaType") {
      DWORD value = 0;
      if (FindMediaTypeIndex(coreHelper(), f->option, &value)) {
        for (uint32_t at : {196u, 212u, 220u}) record.SetU32(at, value);
      } else {
        std::u16string current;
        if (ReadOption(u"MediaType", &current)) {
          char16_t* copy = new (std::nothrow) char16_t[256]();
          if (copy) {
            CopyUnits(copy, 256, current.c_str());
            delete[] f->option;
            f->option = copy;
          }
        }
        for (uint32_t at : {196u, 212u, 220u}) record.SetU32(at, 0);
      }
    } else if (std::u16string_view(f->feature) == u"PaperSize" && record.U32(1660) == 0) {
      record.SetU32(1664, DWORD(FindPaperSizeIndex(coreHelper(), f->option)));
      record.SetU32(1672, 100);
      record.SetU32(1668, 1);
      record.SetU32(17444, 0);
    }
  }
  struct Name {
    const char16_t* stored;
    int id;
    const char16_t* fallback;
  };
  static constexpr Name kNames[] = {
      {u"[none]", 874, u" [none]"},           {u"[Username]", 7060, u" [Username]"},
      {u"Date and Time", 5119, u"Date and Time"}, {u"Document Name", 5475, u"Document Name"},
      {u"Page Number", 7545, u"Page Number"},   {u"Watermark Image", 7776, u"Watermark Image"},
      {u"Computer Name", 7871, u"Computer Name"},
  };
  const u16string name = record.Text(1148, 256);
  for (const Name& entry : kNames) {
    if (!(name.empty() && entry.id == 874) && !Same(name.c_str(), entry.stored)) continue;
    char16_t text[256] = {};
    if (!resourceModule() || LoadStringForUILanguage(resourceModule(), uint32_t(entry.id), text, 256) <= 0 || !text[0])
      CopyUnits(text, 256, entry.fallback);
    record.SetText(1148, 256, text);
    break;
  }
}

bool CPreSets::BuildShortcutFromPreset(const CJXXmlParser* parser, const PresetNode* node, ShortcutRecord* record,
                                       const char16_t* base) {
  if (!node || !record) return false;
  CopyUnits(record->name, 256, node->Name().c_str());
  if (base && base[0]) CopyUnits(record->baseName, 256, base);
  else if (defaultsName[0]) CopyUnits(record->baseName, 256, defaultsName);
  else CopyUnits(record->baseName, 256, u"General Everyday Printing");

  if (!parser) return false;
  const XMLParserBase& reader = *parser;
  if (!reader.loaded() || parser->loaded != 1) return false;
  IXMLDOMNodeList* presets = reader.section(kXmlPresets);
  LONG count = 0;
  if (!presets || presets->get_length(&count) != S_OK) return false;
  IXMLDOMNode* preset = nullptr;
  for (LONG i = 0; i < count && !preset; ++i) {
    IXMLDOMNode* candidate = nullptr;
    if (presets->get_item(i, &candidate) != S_OK || !candidate) continue;
    char16_t* name = nullptr;
    if (XMLParserBase::GetAttributeText(candidate, u"name", &name) && Same(name, record->baseName))
      preset = candidate;
    else
      candidate->Release();
    delete[] name;
  }
  if (!preset) return false;

  PresetDefinition definition{};
  definition.bitmapId = AttributeNumber(preset, u"bitmap_id");
  definition.customBitmapId = AttributeNumber(preset, u"custbitmap_id");
  std::vector<IXMLDOMNode*> features = Children(preset, u"DocFeature");
  preset->Release();
  if (features.empty() || features.size() > size_t(kMaxPresetDocFeatures)) {
    ReleaseAll(features);
    return false;
  }
  definition.featureCount = int32_t(features.size());
  definition.features = new (std::nothrow) DocFeatureRecord*[features.size()]();
  bool ok = definition.features != nullptr;
  for (size_t i = 0; ok && i < features.size(); ++i) {
    auto* entry = new (std::nothrow) DocFeatureRecord{};
    if (!entry) {
      ok = false;
      break;
    }
    definition.features[i] = entry;
    // The feature's name as the page's rows read it (a "name" child), else
    // a "name" attribute: a shortcut whose features lost their names would
    // come back without the rows' options.
    std::u16string featureName;
    char16_t* text = nullptr;
    if (CJXXmlParser::GetNameText(features[i], &featureName)) CopyUnits(entry->name, 256, featureName.c_str());
    else if (XMLParserBase::GetAttributeText(features[i], u"name", &text) && text) CopyUnits(entry->name, 256, text);
    delete[] text;
    text = nullptr;
    if (XMLParserBase::GetAttributeText(features[i], u"hidden", &text) && text) CopyUnits(entry->hiddenText, 256, text);
    delete[] text;
    std::vector<IXMLDOMNode*> hidden = Children(features[i], u"hidden");
    BSTR hiddenText = nullptr;
    if (!entry->hiddenText[0] && !hidden.empty() && hidden[0]->get_text(&hiddenText) == S_OK && hiddenText)
      CopyUnits(entry->hiddenText, 256, hiddenText);
    SysFreeString(hiddenText);
    ReleaseAll(hidden);
    std::vector<IXMLDOMNode*> options = Children(features[i], u"DocOption");
    entry->optionCount = int32_t(options.size());
    ReleaseAll(options);
    entry->controlKind = Same(entry->hiddenText, u"True") && entry->optionCount == 1 ? 8 : 0;
  }
  ReleaseAll(features);
  if (ok) {
    FreeShortcutFeatures(record);
    record->featureCount = 0;
    record->bitmapId = uint32_t(definition.customBitmapId);
    for (int32_t i = 0; ok && i < definition.featureCount; ++i) {
      ShortcutFeatureRecord* feature =
          NewShortcutFeature(definition.features[i]->name, definition.features[i]->controlKind, 0);
      ok = feature && AppendShortcutFeature(record, feature);
      if (!ok) delete feature;
    }
  }
  FreePresetDefinition(&definition);
  return ok;
}

void CPreSets::WriteShortcutToPool(HANDLE queue, const ShortcutRecord& record, const char16_t* poolKey) {
  BYTE* data = nullptr;
  const DWORD size = SerializeShortcutForPool(&data, record);
  HANDLE own = printer ? printer : queue;
  bool mayWrite = own && CanWritePrinterData(own);
  if (!mayWrite && own) {
    if (HANDLE probe = ReopenPrinterWithAccess(own, PRINTER_ALL_ACCESS)) {
      mayWrite = true;
      ClosePrinter(probe);
    }
  }
  restricted = !mayWrite;
  char16_t* name = nullptr;
  HANDLE opened = nullptr;
  if (queue) name = GetPrinterNameFromHandle(queue);
  if (name) {
    PRINTER_DEFAULTSW defaults{};
    defaults.pDevMode = coreHelper() ? coreHelper()->GetDevMode() : nullptr;
    defaults.DesiredAccess = restricted ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS;
    if (!OpenPrinterW(name, &opened, &defaults)) opened = nullptr;
  }
  if (data && size && opened)
    CJXUtility::WritePrinterSetting(opened, restricted, poolKey ? poolKey : kCustomShortcutPoolKey, record.name, data,
                                    size, REG_BINARY);
  if (opened) ClosePrinter(opened);
  delete[] name;
  delete[] data;
}

void CPreSets::WritePredefinedQuickSetCount() {
  HANDLE handle = restricted ? printer : writable;
  if (!handle) return;
  // The stored count keeps the low 16 bits, as the readers expect.
  const DWORD value = DWORD(quickSetCount) & 0xFFFF;
  CJXUtility::WritePrinterSetting(handle, restricted, kPresetRootKey, kPredefinedQuicksetCountValue,
                                  reinterpret_cast<const BYTE*>(&value), sizeof value, REG_DWORD);
}

// ---- Factory Defaults ----

PresetNode* CPreSets::FindFactoryDefaultsPreset() const {
  for (PresetNode* node = quickSets.head; node; node = node->next)
    if (IsFactoryDefaultsName(node->Name().c_str())) return node;
  return nullptr;
}

void CPreSets::ApplyFactoryDefaults(JXPrivateDevMode* block) {
  PresetNode* node = FindQuickSet(u"Factory Defaults");
  if (!node) return;
  CopyUnits(defaultsName, kNameChars, u"Factory Defaults");
  CopyPresetSettings(block, node->Settings(), kApply);
  if (block) block->View().SetText(8316, kNameChars, u"Factory Defaults");
  for (const PresetFeature* f = node->features; f; f = f->next)
    if (std::u16string_view(f->feature) == u"Copies" && StandardSettingItemId(f->feature) == 3)
      ApplyStandardSetting(3, f->option);
}
