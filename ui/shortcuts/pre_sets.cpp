// The quick-set engine's nodes, pools and counters.
#include "ui/shortcuts/pre_sets.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/jx_common.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/option_name_tables.h"
#include "settings/preconfig/apply_document_items.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/xml.h"

using std::u16string;

namespace {

bool EqualNoCase(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}

void CopyName(char16_t* out, int units, const char16_t* text) {
  std::memset(out, 0, size_t(units) * sizeof(char16_t));
  for (int i = 0; i + 1 < units && text && text[i]; ++i) out[i] = text[i];
}

void Unlink(PresetList* list, PresetNode* node) {
  if (node->prev) node->prev->next = node->next;
  else list->head = node->next;
  if (node->next) node->next->prev = node->prev;
  else list->tail = node->prev;
  node->next = node->prev = nullptr;
}

bool Holds(const PresetList& list, const PresetNode* node) {
  for (const PresetNode* n = list.head; n; n = n->next)
    if (n == node) return true;
  return false;
}

PresetNode* Append(PresetList* list) {
  PresetNode* node = NewPresetNodeZeroed();
  if (!node) return nullptr;
  node->prev = list->tail;
  if (list->tail) list->tail->next = node;
  else list->head = node;
  list->tail = node;
  return node;
}

bool IsGrayscaleFeature(const char16_t* feature) {
  return EqualNoCase(feature, u"JXPrintInGrayScale") || EqualNoCase(feature, u"JCLJXPrintInGrayScale");
}

// A 32-bit value of at least four stored bytes.
bool ReadCounter(const BYTE* data, DWORD size, int32_t* counter) {
  if (size < 4) return false;
  *counter = int32_t(DwordAt(data));
  return true;
}

}  // namespace

void FreePresetList(PresetList* list) {
  if (!list) return;
  PresetNode* node = list->head;
  while (node) {
    PresetNode* next = node->next;
    FreePresetNode(node);
    node = next;
  }
  list->head = list->tail = nullptr;
}

CPreSets::CPreSets() {
  persistence.featureValues.clear();
  watermark.Clear();
}

CPreSets::~CPreSets() {
  FreePresetList(&quickSets);
  FreePresetList(&staging);
  FreePresetFeatureList(&baseline.features);
  if (closeWritable && writable) ClosePrinter(writable);
}

void CPreSets::AttachPrinter(HANDLE queue) {
  if (closeWritable && writable) ClosePrinter(writable);
  printer = queue;
  writable = nullptr;
  int close = 0;
  HANDLE handle = nullptr;
  restricted = GetWritablePrinterHandle(queue, &handle, &close);
  if (!restricted) {
    writable = handle;
    closeWritable = close != 0;
  } else {
    closeWritable = false;
  }
  LoadDefaultTexts();
}

void CPreSets::DetachPrinter() {
  if (closeWritable && writable) ClosePrinter(writable);
  printer = nullptr;
  writable = nullptr;
  closeWritable = false;
}

void CPreSets::LoadDefaultTexts() {
  char16_t text[255] = {};
  HMODULE module = resourceModule();
  auto load = [&](int id, const char16_t* fallback, char16_t* out, int units) {
    std::memset(text, 0, sizeof text);
    if (!module || LoadStringForUILanguage(module, uint32_t(id), text, 255) <= 0 || !text[0])
      CopyName(text, 255, fallback);
    CopyName(out, units, text);
  };
  load(kFactoryDefaultsStringId, u"Factory Defaults", defaultsName, kNameChars);
  load(kPromptStringId, u"Type new Quick Set name here", promptText, kNameChars);
  load(kCaptionStringId, u"Print Task Quicksets", caption, 255);
}

// ---- nodes ----

PresetNode* CPreSets::NewPresetNode() { return Append(&quickSets); }
PresetNode* CPreSets::NewStagingNode() { return Append(&staging); }

void CPreSets::RemovePresetNode(PresetNode* node) {
  if (!node) return;
  if (Holds(quickSets, node)) Unlink(&quickSets, node);
  else if (Holds(staging, node)) Unlink(&staging, node);
  if (referenceNode == node) referenceNode = nullptr;
  FreePresetNode(node);
}

PresetNode* CPreSets::FindQuickSet(const char16_t* name) const {
  if (!name) return nullptr;
  for (PresetNode* node = quickSets.head; node; node = node->next)
    if (platform::EqualsNoCase(node->Name(), std::u16string_view(name))) return node;
  return nullptr;
}

bool CPreSets::MatchesStringInAnyLanguage(const char16_t* name, int id, const char16_t* fallback) const {
  if (!name || !name[0]) return false;
  const u16string wanted = u16string(name).substr(0, kNameChars - 1);
  auto same = [&](const char16_t* text) {
    return text && text[0] && platform::EqualsNoCase(wanted, u16string(text).substr(0, kNameChars - 1));
  };
  HMODULE module = resourceModule();
  char16_t text[255] = {};
  if (module && LoadStringForUILanguage(module, uint32_t(id), text, 255) > 0 && same(text)) return true;
  if (same(fallback)) return true;
  char16_t** all = nullptr;
  bool found = false;
  if (module && LoadStringAllLanguages(module, id, &all)) {
    for (int i = 0; i < kUILanguageCount && !found; ++i) found = same(all[i]);
    FreeStringAllLanguages(all);
  }
  return found;
}

bool CPreSets::IsFactoryDefaultsName(const char16_t* name) const {
  return MatchesStringInAnyLanguage(name, kFactoryDefaultsStringId, u"Factory Defaults");
}

bool CPreSets::IsPromptName(const char16_t* name) const {
  return MatchesStringInAnyLanguage(name, kPromptStringId, promptText[0] ? promptText : nullptr);
}

bool CPreSets::IsXmlPresetName(const char16_t* name, const CJXXmlParser* parser) const {
  if (!name || !parser) return false;
  const XMLParserBase& reader = *parser;
  if (!reader.loaded()) return false;
  // Both lists: the presets and the printing-shortcut definitions; an
  // entry is named by its "name" attribute or its "name" child.
  bool found = false;
  for (int section : {int(kXmlPresets), int(kXmlDocUISettings)}) {
    IXMLDOMNodeList* presets = reader.section(section);
    LONG count = 0;
    if (!presets || presets->get_length(&count) != S_OK) continue;
    for (LONG i = 0; i < count && !found; ++i) {
      IXMLDOMNode* node = nullptr;
      if (presets->get_item(i, &node) != S_OK || !node) continue;
      char16_t* text = nullptr;
      if (XMLParserBase::GetAttributeText(node, u"name", &text) && text) {
        found = EqualNoCase(text, name);
      } else {
        BSTR query = SysAllocString(u"name");
        IXMLDOMNode* child = nullptr;
        if (query && node->selectSingleNode(query, &child) == S_OK && child) {
          BSTR value = nullptr;
          if (child->get_text(&value) == S_OK && value) found = EqualNoCase(value, name);
          SysFreeString(value);
          child->Release();
        }
        SysFreeString(query);
      }
      delete[] text;
      node->Release();
    }
  }
  return found;
}

// ---- pools ----

long CPreSets::InstallationComplete() const {
  DWORD value = 0;
  if (!printer || GetPrinterDataDword(printer, u"InstallationComplete", &value) != ERROR_SUCCESS) return -1;
  return long(value);
}

bool CPreSets::ParsePreset(const BYTE* data, DWORD size, PresetNode* node) {
  PresetParseContext context;
  context.installationComplete = InstallationComplete();
  context.reference = referenceNode;
  context.isFactoryDefaultsName = [this](const char16_t* name) { return IsFactoryDefaultsName(name); };
  // Whether a shortcut of the record's name exists decides the grayscale
  // entries; it is asked once, for the first entry that needs it.
  bool shortcutAsked = false;
  context.addFeature = [&](PresetFeature** list, const char16_t* feature, const char16_t* option) {
    const u16string recordName = node->Name();
    char16_t value[256] = {};
    CopyName(value, 256, option);
    if (EqualNoCase(feature, u"PrintQualityGroup") && IsAdminShortcut(recordName.c_str()) &&
        GetPrintContractLevel(printer) == 2)
      TranslatePrintQualityGroupName(value, 1);
    if (IsGrayscaleFeature(feature) && !shortcutAsked) {
      ShortcutRecord probe{};
      CopyName(probe.name, 256, recordName.c_str());
      shortcutExists = ReadShortcut(&probe);
      FreeShortcutFeatures(&probe);
      shortcutAsked = true;
    }
    AddPresetFeature(list, feature, value);
  };
  shortcutExists = false;
  return ::ParsePreset(data, size, node, context);
}

void CPreSets::AddPresetFeature(PresetFeature** list, const char16_t* feature, const char16_t* option) {
  if (!list || !feature || !option) return;
  char16_t value[256] = {};
  CopyName(value, 256, option);
  if (IsGrayscaleFeature(feature)) {
    if (InstallationComplete() != 0) {
      // While the installation runs, the administrator's choice decides.
      u16string gray;
      QueueDMCItems items(printer);
      if (printer && (items.Read(DMCItemKind::OptItems, u"PrintColorAsGray", gray) ||
                      items.Read(DMCItemKind::DevModeItems, u"PrintColorAsGray", gray)))
        CopyName(value, 256, platform::EqualsNoCase(gray, u"TRUE") ? u"Mono" : u"Color");
    } else if (shortcutExists && coreHelper()) {
      char16_t* current = nullptr;
      if (coreHelper()->GetOption(feature, &current, -1, 0) == kCoreOk && current && !EqualNoCase(current, value))
        CopyName(value, 256, current);
      delete[] reinterpret_cast<BYTE*>(current);
    }
  }
  AppendPresetFeature(list, feature, value);
}

void CPreSets::LoadPresetPool() {
  if (!printer) return;
  DWORD predefined = 0;
  if (HKEY user = OpenRestrictedUserKey(printer, nullptr, false)) {
    DWORD type = 0, size = sizeof predefined;
    if (RegQueryValueExW(user, kPredefinedQuicksetCountValue, nullptr, &type, reinterpret_cast<BYTE*>(&predefined),
                         &size) != ERROR_SUCCESS ||
        size != sizeof predefined)
      predefined = 0;
    RegCloseKey(user);
  }
  const std::vector<StoredPoolValue> shared = EnumPrinterPool(printer, kPresetPoolKey);
  long spare = long(predefined) - long(shared.size());
  std::vector<u16string> sharedNames;
  int parsed = 0;
  for (const StoredPoolValue& value : shared) {
    if (parsed >= kPresetPoolLimit) break;
    PresetNode* node = NewPresetNode();
    if (!node) return;
    referenceNode = node;
    node->poolIndex = value.name.empty() ? 0 : PoolIndexFromValueName(value.name.c_str());
    if (!ParsePreset(value.data.data(), DWORD(value.data.size()), node)) {
      RemovePresetNode(node);
      continue;
    }
    const u16string name = node->Name();
    if (IsFactoryDefaultsName(name.c_str())) {
      char16_t localized[kNameChars] = {};
      CopyName(localized, kNameChars, u"Factory Defaults");
      char16_t text[255] = {};
      if (resourceModule() && LoadStringForUILanguage(resourceModule(), kFactoryDefaultsStringId, text, 255) > 0 &&
          text[0])
        CopyName(localized, kNameChars, text);
      node->SetName(localized);
      node->flags |= PRESET_LOCKED;
    } else {
      node->flags |= restricted ? PRESET_LOCKED : PRESET_USER;
    }
    sharedNames.push_back(node->Name());
    ++parsed;
  }
  referenceNode = nullptr;
  if (parsed >= kPresetPoolLimit || !restricted) return;

  HKEY pool = OpenRestrictedUserKey(printer, kPresetPoolKey, true);
  if (!pool) return;
  for (DWORD index = 0; parsed + int(index) < kPresetPoolLimit; ++index) {
    char16_t name[256] = {};
    DWORD nameUnits = 256, type = 0, size = 0;
    LSTATUS rc = RegEnumValueW(pool, index, name, &nameUnits, nullptr, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || size == 0) continue;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(pool, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) continue;
    data.resize(size);
    PresetNode* node = NewPresetNode();
    if (!node) break;
    referenceNode = node;
    node->poolIndex = PoolIndexFromValueName(name);
    if (!ParsePreset(data.data(), DWORD(data.size()), node)) {
      RemovePresetNode(node);
      continue;
    }
    node->flags |= kFromUserPool;
    if (spare > 0) {
      node->flags |= PRESET_LOCKED;
      --spare;
    } else {
      node->flags |= PRESET_USER;
    }
    const u16string nodeName = node->Name();
    for (const u16string& sharedName : sharedNames)
      if (sharedName == nodeName) node->flags |= PRESET_SHADOWED;
  }
  referenceNode = nullptr;
  RegCloseKey(pool);
}

bool CPreSets::WritePreset(PresetNode* node, bool keepIndex) {
  if (!node) return false;
  HANDLE handle = restricted ? printer : writable;
  if (!handle) return false;
  const int index = keepIndex ? node->poolIndex : (restricted ? userCounter : sharedCounter);
  node->poolIndex = index;
  BYTE* data = nullptr;
  DWORD size = 0;
  if (!SerializePreset(&data, &size, node)) return false;
  const u16string valueName = PresetPoolValueName(index);
  const bool written =
      CJXUtility::WritePrinterSetting(handle, restricted, kPresetPoolKey, valueName.c_str(), data, size, REG_BINARY);
  delete[] data;
  return written;
}

bool CPreSets::DeletePresetValue(const PresetNode* node) {
  if (!node || !printer) return false;
  // Factory Defaults, predefined and shared quick sets stay; and a quick set
  // is deleted from the pool it came from, never from the other one.
  if (node->flags & PRESET_LOCKED) return false;
  const u16string valueName = PresetPoolValueName(node->poolIndex);
  if (restricted) {
    if (!(node->flags & kFromUserPool)) return false;
    HKEY pool = OpenRestrictedUserKey(printer, kPresetPoolKey, true);
    if (!pool) return false;
    const bool ok = DeleteRegistryValue(pool, valueName.c_str()) == ERROR_SUCCESS;
    RegCloseKey(pool);
    return ok;
  }
  return writable && DeletePrinterDataExValue(writable, kPresetPoolKey, valueName.c_str()) == ERROR_SUCCESS;
}

void CPreSets::WritePresetIndexCounter() {
  HANDLE handle = restricted ? printer : writable;
  if (!handle) return;
  // All 32 bits: a counter cut to 16 bits would come round to indexes still
  // in use and overwrite their quick sets.
  BYTE bytes[4];
  BYTE* cursor = bytes;
  WriteDwordToBuffer(&cursor, DWORD(restricted ? userCounter : sharedCounter));
  CJXUtility::WritePrinterSetting(handle, restricted, kPresetRootKey, kPresetCounterValue, bytes, 4, REG_BINARY);
}

void CPreSets::ReadPresetIndexCounters() {
  if (!printer) return;
  BYTE bytes[16] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, kPresetRootKey, kPresetCounterValue, &type, bytes, sizeof bytes, &needed) ==
      ERROR_SUCCESS)
    ReadCounter(bytes, needed, &sharedCounter);
  if (!restricted) return;
  if (HKEY root = OpenRestrictedUserKey(printer, kPresetRootKey, false)) {
    DWORD size = sizeof bytes;
    if (RegQueryValueExW(root, kPresetCounterValue, nullptr, &type, bytes, &size) == ERROR_SUCCESS)
      ReadCounter(bytes, size, &userCounter);
    RegCloseKey(root);
  }
}

int CPreSets::TakeNextPoolIndex() {
  int32_t& counter = restricted ? userCounter : sharedCounter;
  const int index = counter;
  ++counter;
  WritePresetIndexCounter();
  return index;
}

// ---- shortcuts ----

bool CPreSets::ReadShortcut(ShortcutRecord* record) const { return ::ReadShortcut(printer, restricted, record); }
bool CPreSets::IsAdminShortcut(const char16_t* name) const { return ::IsAdminShortcut(printer, name); }
std::vector<StoredPoolValue> CPreSets::EnumCustomShortcutPool() const {
  std::vector<StoredPoolValue> pool = EnumPrinterPool(printer, kCustomShortcutPoolKey);
  if (restricted)
    for (StoredPoolValue& own : EnumUserPool(printer, kCustomShortcutPoolKey)) pool.push_back(std::move(own));
  return pool;
}
std::vector<StoredPoolValue> CPreSets::EnumAdminShortcutPool() const {
  std::vector<StoredPoolValue> pool = EnumPrinterPool(printer, kAdminShortcutPoolKey);
  if (restricted)
    for (StoredPoolValue& own : EnumUserPool(printer, kAdminShortcutPoolKey)) pool.push_back(std::move(own));
  return pool;
}
