// Start-up of the quick-set engine and the rebuild of the stored pools: the
// quick sets of the helper XML, the administrator's printing shortcuts, the
// merge of the quick sets already stored, and the rewrite of the pools.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "bidi/printer_handle_utils.h"
#include "foundation/byte_codec.h"
#include "foundation/core_ui_helper.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/user_printer_settings.h"
#include "platform/text.h"
#include "settings/coreui/option_name_tables.h"
#include "settings/devmode/private_feature_keywords.h"
#include "settings/preconfig/apply_document_items.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/tickets/jct_capabilities.h"
#include "ui/core/base/paper_helpers.h"
#include "ui/features/jx_xml_parser.h"
#include "ui/shortcuts/pre_sets.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/xml.h"

using std::u16string;

namespace {

// Prepares the list of quick sets, either by loading the stored pool or by building it anew and
// writing it back. Initialize chooses the path; when it loads, it also settles currentName and
// active for the sheet. A rebuild makes nodes from the XML, adds the administrator's, merges the
// stored ones by way of the staging list, and writes the result before old values are deleted. The
// builders start from the settings in settings_ and fill two halves of a node, the settings record
// and the list of feature options. Order matters, because a node already in the list wins over a
// stored one of the same name.
constexpr const char16_t* kFactoryDefaults = u"Factory Defaults";
// The leading space belongs to the name; Same ignores case but not spaces.
constexpr const char16_t* kDefaultPrintSettings = u" Default Print Settings";
// The record's 25 poster-tile flags.
constexpr size_t kTileFlagsFirst = 0xAF0;
// The flags take four bytes each, 100 in all, so the last one starts at 0xAF0 + 96 = 0xB50 of the
// record.
constexpr int kTileFlagCount = 25;

// A null text equals nothing, not even another null, so the result of FindPresetFeatureOption can
// be compared without a check for a missing feature.
bool Same(const char16_t* a, const char16_t* b) {
  return a && b && platform::EqualsNoCase(std::u16string_view(a), std::u16string_view(b));
}
bool Same(const u16string& a, const char16_t* b) { return Same(a.c_str(), b); }

// Zero-fills out and copies at most units - 1 characters, so the text is always terminated and
// null gives an empty one. The unit count is in characters, not bytes, and text must not overlap
// out.
void CopyUnits(char16_t* out, size_t units, const char16_t* text) {
  std::memset(out, 0, units * sizeof(char16_t));
  for (size_t i = 0; i + 1 < units && text && text[i]; ++i) out[i] = text[i];
}

void FreeTexts(char16_t** texts, int32_t count) { FreePointerArray(reinterpret_cast<void**>(texts), count); }

// The text of a child element, or empty.
u16string ChildText(IXMLDOMNode* node, const char16_t* child) {
  u16string out;
  BSTR query = SysAllocString(child);
  IXMLDOMNode* found = nullptr;
  // selectSingleNode answers S_FALSE when nothing matches, which SUCCEEDED would let through, so
  // the test is for S_OK and a node.
  if (query && node->selectSingleNode(query, &found) == S_OK && found) {
    BSTR text = nullptr;
    if (found->get_text(&text) == S_OK && text) out = text;
    SysFreeString(text);
    found->Release();
  }
  SysFreeString(query);
  return out;
}

// An element's name: its "name" attribute, else its "name" child.
u16string ElementName(IXMLDOMNode* node) {
  char16_t* text = nullptr;
  u16string out;
  // GetAttributeText hands over a new[] text that has to be deleted here, whether or not it was
  // used.
  if (XMLParserBase::GetAttributeText(node, u"name", &text) && text) out = text;
  delete[] text;
  if (out.empty()) out = ChildText(node, u"name");
  // Cut by one so that the name and its terminator fit a buffer of kNameChars.
  return out.substr(0, CPreSets::kNameChars - 1);
}

// The nodes returned carry a reference that the caller gives back with ReleaseAll. Items that
// cannot be read are left out, so the result can be shorter than the list.
std::vector<IXMLDOMNode*> Elements(IXMLDOMNodeList* list) {
  std::vector<IXMLDOMNode*> out;
  if (!list) return out;
  list->reset();
  LONG count = 0;
  if (list->get_length(&count) != S_OK) return out;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNode* node = nullptr;
    if (list->get_item(i, &node) == S_OK && node) out.push_back(node);
  }
  return out;
}

std::vector<IXMLDOMNode*> Children(IXMLDOMNode* node, const char16_t* name) {
  std::vector<IXMLDOMNode*> out;
  BSTR query = SysAllocString(name);
  IXMLDOMNodeList* list = nullptr;
  if (query && SUCCEEDED(node->selectNodes(query, &list)) && list) {
    out = Elements(list);
    // Releasing the list does not end the nodes taken from it, because they hold references of
    // their own.
    list->Release();
  }
  SysFreeString(query);
  return out;
}

void ReleaseAll(std::vector<IXMLDOMNode*>& nodes) {
  for (IXMLDOMNode* n : nodes) n->Release();
  // Emptied so that a second call cannot release the same nodes again.
  nodes.clear();
}

// The first list: the presets, each a list of "Feature.Option" settings. The
// second: the printing-shortcut definitions, each a list of document features
// with their selected options.
IXMLDOMNodeList* FirstList(const CJXXmlParser* parser) {
  // Null when the parser is missing or not loaded. The list stays with the parser, and the callers
  // here do not release it.
  return parser && parser->XMLParserBase::loaded() ? parser->section(kXmlPresets) : nullptr;
}
IXMLDOMNodeList* SecondList(const CJXXmlParser* parser) {
  return parser && parser->XMLParserBase::loaded() ? parser->section(kXmlDocUISettings) : nullptr;
}
// A missing list and a failed count both give 0, so callers treat them like an empty list.
LONG Length(IXMLDOMNodeList* list) {
  LONG count = 0;
  if (!list || list->get_length(&count) != S_OK) return 0;
  return count;
}

// A definition's features and their selected options (new[] texts).
void ReadFeatureArrays(IXMLDOMNode* element, std::vector<u16string>* features, std::vector<u16string>* options) {
  // Fills two arrays that belong together by index: features[i] has the option options[i]. A
  // feature without a name is skipped before either array grows, which keeps them aligned.
  std::vector<IXMLDOMNode*> docFeatures = Children(element, u"DocFeature");
  for (IXMLDOMNode* f : docFeatures) {
    const u16string name = ElementName(f);
    if (name.empty()) continue;
    char16_t* text = nullptr;
    u16string option;
    if (XMLParserBase::GetAttributeText(f, u"select_option", &text) && text) option = text;
    delete[] text;
    // The option is looked for in three places: the select_option attribute, the child element of
    // that name, and then the name of the first DocOption. If none has it, an empty option is
    // stored.
    if (option.empty()) option = ChildText(f, u"select_option");
    if (option.empty()) {
      std::vector<IXMLDOMNode*> opts = Children(f, u"DocOption");
      if (!opts.empty()) option = ElementName(opts.front());
      ReleaseAll(opts);
    }
    features->push_back(name);
    // Options live in buffers of 256 characters, so 255 is the most that fits with the terminator.
    options->push_back(option.substr(0, 255));
  }
  ReleaseAll(docFeatures);
}

std::vector<u16string> ReadPresetStrings(IXMLDOMNode* element) {
  std::vector<u16string> out;
  std::vector<IXMLDOMNode*> settings = Children(element, u"setting");
  for (IXMLDOMNode* s : settings) {
    BSTR text = nullptr;
    // Empty settings are dropped, and the rest are cut to 81 characters before BuildPresetFromXml
    // splits them at the dot.
    if (s->get_text(&text) == S_OK && text && text[0]) out.push_back(u16string(text).substr(0, 81));
    SysFreeString(text);
  }
  ReleaseAll(settings);
  return out;
}

// Arrays of heap texts over a vector of texts, freed with the holder.
struct TextArray {
  // The pointers are owned and deleted by the destructor, so a holder must not be copied and has
  // to outlive the call that uses data().
  std::vector<char16_t*> items;
  explicit TextArray(const std::vector<u16string>& texts) {
    for (const u16string& t : texts) {
      // One extra zeroed character ends the text, since the copy below moves only the characters
      // themselves.
      char16_t* copy = new char16_t[t.size() + 1]();
      std::memcpy(copy, t.data(), t.size() * 2);
      items.push_back(copy);
    }
  }
  ~TextArray() {
    for (char16_t* t : items) delete[] t;
  }
  // An empty holder gives null, together with a size of 0.
  char16_t** data() { return items.empty() ? nullptr : items.data(); }
  int size() const { return int(items.size()); }
};

// Switches on all 25 poster tiles of the record. Callers use it for new nodes and for stored ones
// of another record version.
void SetTileFlags(PresetNode* node) {
  JXBlock record(node->record, sizeof node->record);
  for (int i = 0; i < kTileFlagCount; ++i) record.SetU32(kTileFlagsFirst + 4 * size_t(i), 1);
}

// Duplex and flip from a duplex option text; false for a text without rule.
bool DuplexFromOption(const char16_t* o, int orientation, int* duplex, int* flip) {
  // Duplex 2 and 3 swap on a landscape page, while flip depends on the option alone. "Horizontal"
  // gives duplex 3 and flip 1 in portrait, and duplex 2 and flip 1 in landscape; "Vertical" gives
  // 2 and 0 in portrait, and 3 and 0 in landscape.
  if (Same(o, u"Horizontal") || Same(o, u"DuplexTumble")) {
    *flip = 1;
    *duplex = orientation == 2 ? 2 : 3;
    return true;
  }
  if (Same(o, u"Vertical") || Same(o, u"DuplexNoTumble")) {
    *flip = 0;
    *duplex = orientation == 2 ? 3 : 2;
    return true;
  }
  // The outputs are left untouched here, so the caller has to test the result before using them.
  return false;
}

// One printer-data or per-user pool as it stood before the rebuild.
struct PoolSnapshot {
  // Must be the pool constant itself: RebuildPresetPools recognises the quick-set pool by
  // comparing this pointer, not the text.
  const char16_t* key;
  std::vector<u16string> names;
};

}  // namespace

// ---- small list operations ----

bool CPreSets::SetPresetFeatureOption(PresetFeature* list, const char16_t* feature, const char16_t* option) {
  // Changes the first entry of that name and adds none. False means that the feature is not in the
  // list, and callers that need it then append it. A null option is stored as an empty text.
  for (PresetFeature* f = list; f; f = f->next) {
    if (!Same(f->feature, feature)) continue;
    // The copy is made before the old text is deleted, so an option that points to the entry's own
    // text still works.
    char16_t* copy = new char16_t[256]();
    CopyUnits(copy, 256, option ? option : u"");
    delete[] f->option;
    f->option = copy;
    return true;
  }
  return false;
}

bool CPreSets::SetPresetFeatureOptionIfPreconfigurable(PresetFeature* list, const char16_t* feature,
                                                       const char16_t* option) {
  DWORD status = 1;
  // A missing printer or an unreadable value counts as status 1, which allows the change. The
  // builders below read the same value with 0 as their fallback.
  if (!printer || GetPrinterDataDword(printer, u"DMCStatus", &status) != ERROR_SUCCESS) status = 1;
  if (!FindPresetFeatureOption(list, feature)) return false;
  // With a status other than 1 or 3 the list stays as it is, yet the result is true because the
  // feature exists. False is kept for a feature that is missing or could not be set.
  if (status != 1 && status != 3) return true;
  return SetPresetFeatureOption(list, feature, option);
}

bool CPreSets::FindDmcItemValue(const char16_t* item, char16_t* out) const {
  // The option items are asked first and the devmode items only if those have no such entry. A
  // null out makes this a plain test for existence; otherwise out must hold 256 characters.
  if (!printer || !item) return false;
  QueueDMCItems items(printer);
  u16string value;
  if (!items.Read(DMCItemKind::OptItems, item, value) && !items.Read(DMCItemKind::DevModeItems, item, value))
    return false;
  if (out) CopyUnits(out, 256, value.c_str());
  return true;
}

bool CPreSets::ReadBorderlessOverspray(const char16_t* paper, char16_t* out, CJXXmlParser* parser) const {
  if (!paper || !out || !parser || !parser->XMLParserBase::loaded()) return false;
  IXMLDOMNodeList* list = parser->section(kXmlBorderless);
  IXMLDOMNode* first = nullptr;
  if (!list || list->get_item(0, &first) != S_OK || !first) return false;
  char16_t partner[XMLParserBase::kPartnerChars] = {};
  float left = 0, top = 0, right = 0, bottom = 0;
  // Only the partner paper is passed on; the four overspray margins are read because the parser
  // delivers them together with it.
  const bool found = parser->GetBorderlessOverspray(first, paper, partner, &left, &top, &right, &bottom);
  first->Release();
  if (found) CopyUnits(out, 256, partner);
  // An entry without a partner name counts as not found, so the caller keeps its own paper.
  return found && partner[0];
}

bool CPreSets::HasXmlFactoryDefaults(const CJXXmlParser* parser) const {
  return IsXmlPresetName(kFactoryDefaults, parser);
}

void CPreSets::AppendCurrentSelections(PresetNode* node, bool withStandard) {
  // Appends to what the list already has and never clears it, so a node that is refilled needs its
  // old list detached first, as SaveQuickSet does.
  if (!node || !coreHelper()) return;
  int total = 0;
  char16_t** features = nullptr;
  char16_t** options = nullptr;
  int32_t count = 0;
  if (coreHelper()->EnumFeatureSelections(&features, &options, &count) == kCoreOk) {
    for (int32_t i = 0; i < count; ++i)
      if (features[i] && options[i] && AppendPresetFeature(&node->features, features[i], options[i])) ++total;
    FreeTexts(features, count);
    FreeTexts(options, count);
  }
  if (withStandard) {
    char16_t** names = nullptr;
    char16_t** values = nullptr;
    count = 0;
    if (GetStandardSettingValues(coreHelper(), &names, &values, &count) == kCoreOk) {
      for (int32_t i = 0; i < count; ++i)
        if (names[i] && values[i] && AppendPresetFeature(&node->features, names[i], values[i])) ++total;
      FreeTexts(names, count);
      FreeTexts(values, count);
    }
  }
  // Counted from the list itself, so entries that were there before this call are included.
  node->SetFeatureCount(DWORD(CountPresetFeatures(node->features)));
}

// ---- start-up ----

void CPreSets::Initialize(CJXXmlParser* parser, CJXDMCConfig* config, JXPrivateDevMode* settings,
                          CJXTreeView* tree) {
  // Takes over the UI parameters of another tree, and its helper only if this engine has none yet.
  if (tree && tree != this) {
    if (tree->commonUIParam()) SetCommonUIParam(tree->commonUIParam());
    if (!coreHelper() && tree->coreHelper()) SetCoreHelper(tree->coreHelper());
  }
  if (!coreHelper()) return;
  JXPrivateDevMode* block = settings ? settings : coreHelper()->GetPrivateDevMode();
  if (!block || !coreHelper()->GetPrinterHandle()) return;
  // Kept for the builder methods, which take their starting values from it.
  settings_ = block;
  // Must come before the checks below, which use the attached printer.
  AttachPrinter(coreHelper()->GetPrinterHandle());

  // On this path the pools are rebuilt and the call ends. The rebuild frees its lists, so no quick
  // set is loaded or chosen here.
  if (InstallationComplete() == 1 && (IsClusterNode() || IsLocalPrinter(printer))) {
    RebuildPresetPools(parser, config);
    return;
  }

  FreePresetList(&quickSets);
  LoadPresetPool();
  // Taken before the loop, because ApplyFactoryDefaults may change the block while the nodes are
  // being walked.
  const u16string stored = block->View().Text(JXOffset::ShortcutNameCopy, kNameChars - 1);
  DWORD colorDevice = 1;
  // True unless the queue states 0 for QuesIsColorDevice; a value that cannot be read leaves it
  // true.
  bool economode = !(GetPrinterDataDword(printer, u"QuesIsColorDevice", &colorDevice) == ERROR_SUCCESS &&
                     colorDevice == 0);
  QueueDMCItems items(printer);
  u16string econoItem;
  const bool adminEconomode = items.Read(DMCItemKind::OptItems, u"EconoMode", econoItem);
  quickSetCount = 0;
  for (PresetNode* node = quickSets.head; node; node = node->next) {
    ++quickSetCount;
    const u16string name = node->Name();
    if (!IsFactoryDefaultsName(name.c_str())) {
      MarkUnavailablePreset(node);
      // The block names a quick set whose options are not available, so its settings go back to
      // the factory defaults.
      if ((node->flags & PRESET_SHADOWED) && !stored.empty() && Same(name, stored.c_str())) {
        ApplyFactoryDefaults(block);
        CopyUnits(defaultsName, kNameChars, kFactoryDefaults);
      }
    }
    if (!IsXmlPresetName(name.c_str(), parser)) MarkUnsupportedPaperPreset(node);
    // The head of the list gives the default name. A later node that takes the branch above
    // replaces it with Factory Defaults.
    if (node == quickSets.head) CopyUnits(defaultsName, kNameChars, name.c_str());
    if (economode && adminEconomode) {
      JCTCapabilityTables* tables = GetJCTCapabilityTables();
      // The capability tables must exist and be filled before their lack of an economy mode means
      // anything. Then the option is set to FALSE in the node, under the keyword of the page
      // language.
      if (tables && tables->hasJct() && !tables->economyMode())
        SetPresetFeatureOption(node->features, PdlType() == PDL_PS ? u"JCLEconomode" : u"Economode", u"FALSE");
    }
  }

  ReadPresetIndexCounters();

  // Read again, since the loop may have put factory settings into the block.
  const u16string name = block->View().Text(JXOffset::ShortcutNameCopy, kNameChars - 1);
  fallback = false;
  // A block without a name gets the default one as currentName. The name is written into the block
  // when no quick set was loaded, or below if it is Factory Defaults.
  if (name.empty()) {
    if (!quickSets.head) block->View().SetText(JXOffset::ShortcutNameCopy, kNameChars, defaultsName);
    CopyUnits(currentName, kNameChars, defaultsName);
  } else if (IsXmlPresetName(name.c_str(), parser)) {
    CopyUnits(currentName, kNameChars, name.c_str());
  } else {
    // A quick set the user saved is kept by its name as well as one that
    // came with a printing shortcut; only a name of neither falls back.
    ShortcutRecord probe{};
    CopyUnits(probe.name, 256, name.c_str());
    // The shortcut is read only when no quick set has the name, but the probe is freed in both
    // cases.
    const bool known = FindQuickSet(name.c_str()) != nullptr || ReadShortcut(&probe);
    FreeShortcutFeatures(&probe);
    if (known) {
      CopyUnits(currentName, kNameChars, name.c_str());
    } else {
      CopyUnits(currentName, kNameChars, defaultsName);
      fallback = true;
    }
  }
  if (IsFactoryDefaultsName(currentName)) block->View().SetText(JXOffset::ShortcutNameCopy, kNameChars, currentName);

  const PresetNode* node = FindQuickSet(currentName);
  // A name that is in no list, or whose quick set is shadowed, is replaced by the prompt text,
  // which also keeps active off.
  if (!node || (node->flags & PRESET_SHADOWED)) {
    CopyUnits(currentName, kNameChars, promptText);
  } else {
    bool encrypted = block->View().U32(0xBCC) != 0;
    BYTE* data = nullptr;
    DWORD size = 0, type = 0;
    // The cached password type is read only when the block itself does not ask for encryption. At
    // least four bytes are needed before the type can be read, and kinds 2 and 3 count as
    // encrypted.
    if (!encrypted && ReadBidiCacheValue(printer, u"PC_ENCRYPTION_PASSWORD_TYPE", &data, &size, &type) && data &&
        size >= 4) {
      const DWORD kind = DwordAt(data);
      encrypted = kind == 2 || kind == 3;
    }
    delete[] data;
    if (encrypted && OutputSettingsDiffer(block, node)) CopyUnits(currentName, kNameChars, promptText);
  }
  active = u16string(currentName) != u16string(promptText);

  if (block->View().U32(0x1A44) != 0) {
    // After a fallback the name in use is not the one the block came with, so its settings do not
    // belong to that name: the preset is loaded, not captured from the block.
    if (block->View().U16(0x1A48) == 0 || fallback) LoadActivePresetByName();
    else CaptureSettingsAsActivePreset(block);
  }
}

// ---- building the quick sets of a rebuild ----

PresetNode* CPreSets::BuildFactoryDefaultsNode() {
  // Makes a locked node from the current settings and sets it as the reference node. Null means
  // that no node could be created.
  PresetNode* node = NewPresetNode();
  if (!node) return nullptr;
  node->InitHeader();
  SetTileFlags(node);
  node->SetName(defaultsName[0] ? defaultsName : kFactoryDefaults);
  node->flags |= PRESET_LOCKED;
  JXPrivateDevMode* block = settings_ ? settings_ : (coreHelper() ? coreHelper()->GetPrivateDevMode() : nullptr);
  if (block) CopyPresetSettings(block, node->Settings(), kCapture);
  // The standard setting values are left out during a rebuild.
  AppendCurrentSelections(node, !rebuilding);
  referenceNode = node;
  return node;
}

int CPreSets::BuildXmlPresets(CJXXmlParser* parser) {
  if (!parser || !parser->XMLParserBase::loaded()) return 0;
  IXMLDOMNodeList* first = FirstList(parser);
  IXMLDOMNodeList* second = SecondList(parser);
  // Without both lists, or with no definitions, the result is a single Factory Defaults node made
  // from the current settings.
  if (!first || !second || Length(second) == 0) return BuildFactoryDefaultsNode() ? 1 : 0;
  int built = 0;
  std::vector<IXMLDOMNode*> elements = Elements(second);
  for (IXMLDOMNode* element : elements) {
    const u16string name = ElementName(element);
    if (name.empty()) continue;
    PresetNode* node = NewPresetNode();
    // Leaves the loop but not the method, so that the elements are still released below.
    if (!node) break;
    node->SetName(name.c_str());
    std::vector<u16string> features, options;
    ReadFeatureArrays(element, &features, &options);
    if (IsDeviceDefaultDuplex()) {
      for (size_t i = 0; i < features.size(); ++i)
        if (Same(features[i], u"Duplex")) {
          // Where duplex is the device default, the definition's first Duplex entry is overruled,
          // in the spelling of the page language.
          options[i] = PdlType() == PDL_PS ? u"DuplexNoTumble" : u"Vertical";
          break;
        }
    }
    TextArray f(features), o(options);
    BuildPresetFromFeatureList(node, f.data(), o.data(), f.size(), parser);
    // The first definition with the default name becomes the reference, unless one was set before.
    if (!referenceNode && Same(name, defaultsName)) referenceNode = node;
    ++built;
  }
  ReleaseAll(elements);
  return built;
}

int CPreSets::BuildPresetsAndMergePool(CJXXmlParser* parser, std::vector<u16string>* bases) {
  int built = 0;
  const bool loaded = parser && parser->XMLParserBase::loaded();
  bool xmlFactoryDefaults = false;
  if (loaded) {
    std::vector<IXMLDOMNode*> second = Elements(SecondList(parser));
    for (IXMLDOMNode* e : second) xmlFactoryDefaults = xmlFactoryDefaults || Same(ElementName(e), kFactoryDefaults);
    ReleaseAll(second);
  }
  // With a Factory Defaults definition the XML presets were already built by BuildXmlPresets, so
  // only a missing reference has to be found.
  if (xmlFactoryDefaults) {
    if (!referenceNode) referenceNode = FindQuickSet(kFactoryDefaults);
  } else if (loaded) {
    // The presets are preferred; the shortcut definitions stand in when there are none.
    IXMLDOMNodeList* list = Length(FirstList(parser)) > 0 ? FirstList(parser) : SecondList(parser);
    std::vector<IXMLDOMNode*> elements = Elements(list);
    for (IXMLDOMNode* element : elements) {
      const u16string name = ElementName(element);
      if (name.empty()) continue;
      PresetNode* node = NewPresetNode();
      if (!node) break;
      node->SetName(name.c_str());
      TextArray strings(ReadPresetStrings(element));
      BuildPresetFromXml(node, strings.data(), strings.size());
      // The default print settings take the reference over from a node of another name, but not
      // from an earlier node of the same name.
      if (Same(name, kDefaultPrintSettings) && (!referenceNode || !Same(referenceNode->Name(), kDefaultPrintSettings)))
        referenceNode = node;
      ++built;
    }
    ReleaseAll(elements);
  } else if (BuildFactoryDefaultsNode()) {
    ++built;
  }

  // The quick sets stored for the queue, so that users keep their own; a
  // restricted user's own pool is rewritten too, so its quick sets come along.
  std::vector<StoredPoolValue> stored = EnumPrinterPool(printer, kPresetPoolKey);
  if (restricted)
    for (StoredPoolValue& own : EnumUserPool(printer, kPresetPoolKey)) stored.push_back(std::move(own));
  if (stored.empty()) return built;
  {
    const std::vector<BYTE>& first = stored.front().data;
    // The first stored value decides for the whole pool. Too short a value, or a version below 21,
    // merges nothing. Versions from 21 up to the current one pass only if their settings block has
    // the current size.
    if (first.size() < kPresetSettingsOffset) return built;
    const DWORD version = DwordAt(first.data() + 4);
    const DWORD settingsSize = DwordAt(first.data() + kPresetSettingsSizeOffset);
    if (version < 21 || (version < kPresetRecordVersion && settingsSize != kPresetSettingsSize)) return built;
  }
  int read = 0;
  for (const StoredPoolValue& value : stored) {
    if (read >= kPresetPoolLimit) break;
    ++read;
    // Stored quick sets go to a separate list first, where they can be compared with the built
    // ones before they join them.
    PresetNode* node = NewStagingNode();
    if (!node) break;
    node->poolIndex = PoolIndexFromValueName(value.name.c_str());
    // A value that cannot be parsed is dropped, and the rest are still read.
    if (!ParsePreset(value.data.data(), DWORD(value.data.size()), node)) {
      RemovePresetNode(node);
      continue;
    }
    const u16string name = node->Name();
    // The default quick set is locked, and for a restricted user all the stored ones are;
    // otherwise they belong to the user.
    node->flags |= Same(name, defaultsName) || restricted ? PRESET_LOCKED : PRESET_USER;
    // The version as stored decides the tile flags below.
    if (value.data.size() >= 8 && DwordAt(value.data.data() + 4) != kPresetRecordVersion) node->flags |= 0x1000;
  }
  int merged = 0;
  for (PresetNode* s = staging.head; s && merged < kPresetPoolLimit; s = s->next) {
    const u16string name = s->Name();
    bool taken = false;
    // A name that is already listed, compared exactly, keeps its present node. Merged nodes join
    // the same list, so of two stored quick sets with one name the first is kept.
    for (PresetNode* n = quickSets.head; n && !taken; n = n->next) taken = n->Name() == name;
    if (taken) continue;
    PresetNode* node = NewPresetNode();
    if (!node) break;
    std::memcpy(node->record, s->record, sizeof node->record);
    // Bit 0x1000 is a mark for this merge alone. It is left out of the kept flags and read from
    // the staging node for the tile flags.
    node->flags = s->flags & ~uint32_t(0x1000);
    // The record is copied as a block, but the options are appended one by one, because a node
    // owns its list.
    for (const PresetFeature* f = s->features; f; f = f->next) AppendPresetFeature(&node->features, f->feature, f->option);
    // A provisional index; StorePresetsAndShortcuts gives the final one.
    node->poolIndex = merged;
    if (s->flags & 0x1000) SetTileFlags(node);
    ShortcutRecord probe{};
    CopyUnits(probe.name, 256, name.c_str());
    // Names that also have a stored shortcut are collected, so that storing can keep the base the
    // shortcut was built on.
    if (bases && ReadShortcut(&probe)) bases->push_back(name);
    FreeShortcutFeatures(&probe);
    ++merged;
  }
  return built + merged;
}

void CPreSets::BuildPresetFromXml(PresetNode* node, char16_t** strings, int count) {
  // Starts from the current settings and selections and lays the "Feature.Option" strings over
  // them. Private features change a copy of the settings, others change the option list, and a few
  // do both, so the record is captured again after the loop.
  if (!node || !coreHelper()) return;
  JXPrivateDevMode* current = settings_ ? settings_ : coreHelper()->GetPrivateDevMode();
  if (!current) return;
  JXPrivateDevMode copy = *current;
  JXBlock b = copy.View();
  char16_t admin[256] = {};
  DEVMODEW* devmode = coreHelper()->GetDevMode();
  // The target size follows the current paper unless the administrator has set one.
  if (!FindDmcItemValue(u"TargetSizeChoice", nullptr) && devmode) b.SetU32(0xB54, DWORD(devmode->dmPaperSize));
  node->InitHeader();
  SetTileFlags(node);
  CopyPresetSettings(&copy, node->Settings(), kCapture);
  AppendCurrentSelections(node, true);

  DWORD status = 0;
  if (GetPrinterDataDword(printer, u"DMCStatus", &status) != ERROR_SUCCESS) status = 0;
  const u16string name = node->Name();
  const bool defaultSettings = Same(name, kDefaultPrintSettings);
  const bool factory = Same(name, kFactoryDefaults);
  bool twoSided = false;
  CJXDMCConfig local;
  CJXDMCConfig& config = dmcConfig_ ? *dmcConfig_ : local;
  // Read once before the loop, so an entry that changes the orientation has no effect on the
  // duplex entries after it.
  const int orientation = b.U16(JXOffset::Orientation) == 2 ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    if (!strings || !strings[i]) continue;
    const u16string entry(strings[i]);
    // Split at the first dot, so a later dot stays in the option: "A.B.C" gives feature "A" and
    // option "B.C". A string without a dot is skipped.
    const size_t dot = entry.find(u'.');
    if (dot == u16string::npos) continue;
    const u16string F = entry.substr(0, dot), O = entry.substr(dot + 1);
    const char16_t* f = F.c_str();
    const char16_t* o = O.c_str();
    if (Same(f, u"Duplex") && (Same(o, u"TRUE") || Same(o, u"Manually"))) twoSided = true;
    // The administrator's print quality must not be overruled by the group from the XML.
    if (status == 3 && Same(f, u"PrintQualityGroup") && FindDmcItemValue(u"PrintQuality", nullptr)) continue;
    // For the default print settings the options in the XML are ignored. With status 3 the
    // administrator's value is used for the feature, translated when its spelling is an older one;
    // otherwise the current selection stays.
    if (defaultSettings) {
      if (status == 3 && FindDmcItemValue(f, admin)) {
        char16_t translated[256] = {};
        if (TranslateLegacyOptionName(f, admin, translated) && translated[0]) CopyUnits(admin, 256, translated);
        SetPresetFeatureOption(node->features, f, admin);
      }
      continue;
    }
    if (Same(f, u"Watermarks") || IsPrivateDevModeFeature(f)) {
      ApplyPrivateFeatureValue(config, &copy, devmode, f, o, 0, coreHelper());
    } else if (Same(f, u"TargetSizeChoice")) {
      // An index of 0 means that the paper is unknown, and the target size stays as it was.
      if (const DWORD paper = FindPaperSizeIndex(coreHelper(), o)) b.SetU32(0xB54, paper);
    } else if (!factory) {
      // The list stores the page order as a number: "FrontToBack" becomes "0" and anything else
      // "1". Factory Defaults never gets here and keeps the current selections.
      if (Same(f, u"PageOrder")) SetPresetFeatureOption(node->features, f, Same(o, u"FrontToBack") ? u"0" : u"1");
      else SetPresetFeatureOption(node->features, f, o);
    }
    DWORD value = 0;
    if (Same(f, u"MediaType") && FindMediaTypeIndex(coreHelper(), o, &value)) {
      // The media number goes to three fields, and five others return to 0. An input bin below
      // uses three fields of its own but clears the same five.
      for (size_t at : {0x1078u, 0x1090u, 0x1098u}) b.SetU32(at, value);
      for (size_t at : {0x1070u, 0x107Cu, 0x221Cu, 0x2220u, 0x2228u}) b.SetU32(at, 0);
    } else if ((Same(f, u"InputBin") || (PdlType() == PDL_PS && Same(f, u"InputSlot"))) &&
               FindInputBinIndex(coreHelper(), o, &value)) {
      for (size_t at : {0x1074u, 0x108Cu, 0x1094u}) b.SetU32(at, value);
      for (size_t at : {0x1070u, 0x107Cu, 0x221Cu, 0x2220u, 0x2228u}) b.SetU32(at, 0);
    } else if (Same(f, u"FlipPagesUp")) {
      b.SetU32(0xBAC, Same(o, u"TRUE") ? 1 : 0);
    } else if (Same(f, u"Duplex")) {
      int duplex = 0, flip = 0;
      if (DuplexFromOption(o, orientation, &duplex, &flip)) {
        b.SetU32(0xBAC, DWORD(flip));
        b.SetU16(JXOffset::Duplex, WORD(duplex));
      } else if (Same(o, u"LeftEdgeBinding") || Same(o, u"RightEdgeBinding")) {
        // Left is 1 and right is 2, the codes that ApplyDmcShortcutValues also uses for a booklet.
        // Such a job is always duplex 3, and flip is 1 for landscape.
        b.SetU32(0xBA0, Same(o, u"LeftEdgeBinding") ? 1 : 2);
        b.SetU32(0xBA4, 2);
        b.SetU16(JXOffset::Duplex, 3);
        b.SetU32(0xBAC, orientation != 1 ? 1 : 0);
        if (b.U32(0xB50)) b.SetU32(0xB58, 1);
      }
    } else if (Same(f, u"JXMirrorPrint")) {
      b.SetU32(0xB9C, Same(o, u"TRUE") ? 1 : 0);
    }
  }
  // "Duplex.TRUE" says only that both sides are used. The mode is worked out after the loop, when
  // the layout, flip and binding fields have their final values.
  if (twoSided && !defaultSettings)
    b.SetU16(JXOffset::Duplex, WORD(GetDuplexMode(int(b.U32(0xBA4)), orientation, int(b.U32(0xBAC)), b.U32(0xBA0) != 0)));
  CopyPresetSettings(&copy, node->Settings(), kCapture);

  const char16_t* quality = FindPresetFeatureOption(node->features, u"StandardPrintQuality");
  // The simple choice is spread over the three options it stands for: "Best" gives PQGroup_3, Best
  // and 600dpi, and "Fast" gives PQGroup_1, Fast and 300dpi. Other choices change nothing.
  if (Same(quality, u"Fast") || Same(quality, u"Best")) {
    const bool best = Same(quality, u"Best");
    SetPresetFeatureOption(node->features, u"PrintQualityGroup", best ? u"PQGroup_3" : u"PQGroup_1");
    SetPresetFeatureOption(node->features, u"PrintQuality", best ? u"Best" : u"Fast");
    SetPresetFeatureOption(node->features, u"Resolution", best ? u"600dpi" : u"300dpi");
  }
  if (const char16_t* color = FindPresetFeatureOption(node->features, u"JXColorMgmt")) {
    const u16string option(color);
    // The value decides which feature takes it: colours managed by the application go to the
    // options entry, another choice goes to the input colour space.
    SetPresetFeatureOption(node->features, Same(option, u"ApplicationManagedColors") ? u"JXColorMgmtOptions"
                                                                                       : u"JXInputColorSpace",
                           option.c_str());
  }
  node->SetFeatureCount(DWORD(CountPresetFeatures(node->features)));
}

void CPreSets::BuildPresetFromFeatureList(PresetNode* node, char16_t** features, char16_t** options, int count,
                                          CJXXmlParser* parser) {
  // Like BuildPresetFromXml, but with separate feature and option arrays and with special rules
  // for Factory Defaults. The options go to the node's list and their counterparts to a copy of
  // the settings, which is captured into the record after the loop.
  if (!node || !coreHelper()) return;
  JXPrivateDevMode* current = settings_ ? settings_ : coreHelper()->GetPrivateDevMode();
  if (!current) return;
  JXPrivateDevMode copy = *current;
  JXBlock b = copy.View();
  DEVMODEW* devmode = coreHelper()->GetDevMode();
  if (!FindDmcItemValue(u"TargetSizeChoice", nullptr)) b.SetU32(0xB54, b.U16(0x06C));
  node->InitHeader();
  SetTileFlags(node);
  CopyPresetSettings(&copy, node->Settings(), kCapture);
  // The current selections, "%PageOrder" as the standard page order; the
  // copies; then the standard settings.
  {
    char16_t** names = nullptr;
    char16_t** values = nullptr;
    int32_t n = 0;
    if (coreHelper()->EnumFeatureSelections(&names, &values, &n) == kCoreOk) {
      for (int32_t i = 0; i < n; ++i) {
        if (!names[i] || !values[i]) continue;
        if (Same(names[i], u"%PageOrder"))
          AppendPresetFeature(&node->features, u"PageOrder", Same(values[i], u"BackToFront") ? u"1" : u"0");
        else
          AppendPresetFeature(&node->features, names[i], values[i]);
      }
      FreeTexts(names, n);
      FreeTexts(values, n);
    }
    // The number of copies becomes an entry of its own, with 1 when there is no public devmode.
    const u16string copies = platform::FromUtf8(std::to_string(devmode ? devmode->dmCopies : 1));
    AppendPresetFeature(&node->features, u"Copies", copies.c_str());
    char16_t** standard = nullptr;
    char16_t** standardValues = nullptr;
    int32_t standardCount = 0;
    // Standard values are fetched only outside a rebuild, as in BuildFactoryDefaultsNode.
    if (!rebuilding && GetStandardSettingValues(coreHelper(), &standard, &standardValues, &standardCount) == kCoreOk) {
      for (int32_t i = 0; i < standardCount; ++i)
        if (standard[i] && standardValues[i]) AppendPresetFeature(&node->features, standard[i], standardValues[i]);
      FreeTexts(standard, standardCount);
      FreeTexts(standardValues, standardCount);
    }
  }
  const u16string name = node->Name();
  const bool factory = Same(name, kFactoryDefaults);
  const bool defaultSettings = Same(name, kDefaultPrintSettings);
  // Where the printer can duplex, by unit or by hand, the entry is aligned with the current
  // settings: 2 gives VERTICAL, 3 gives HORIZONTAL and another value gives NONE.
  if (factory && (IsDuplexUnitAvailable() || IsManualDuplexSupported())) {
    const WORD d = b.U16(JXOffset::Duplex);
    SetPresetFeatureOption(node->features, u"Duplex", d == 2 ? u"VERTICAL" : d == 3 ? u"HORIZONTAL" : u"NONE");
  }
  DWORD status = 0;
  if (GetPrinterDataDword(printer, u"DMCStatus", &status) != ERROR_SUCCESS) status = 0;
  CJXDMCConfig local;
  CJXDMCConfig& config = dmcConfig_ ? *dmcConfig_ : local;
  bool twoSided = false;
  char16_t admin[256] = {};
  // For Factory Defaults the queue's DMCStatus decides whether the entry may change; other quick
  // sets are changed directly. Neither way adds a feature that the list lacks.
  auto set = [&](const char16_t* f, const char16_t* o) {
    if (factory) SetPresetFeatureOptionIfPreconfigurable(node->features, f, o);
    else SetPresetFeatureOption(node->features, f, o);
  };
  for (int i = 0; i < count; ++i) {
    if (!features || !options || !features[i] || !options[i]) continue;
    const char16_t* f = features[i];
    const char16_t* o = options[i];
    // Read again on each pass, because a JXOrientation entry may have changed it. Such an entry
    // must come before the binding or automatic duplex entries that use it.
    const int orientation = b.U16(JXOffset::Orientation) == 2 ? 2 : 1;
    if (Same(f, u"Duplex") && (Same(o, u"TRUE") || Same(o, u"Manually"))) twoSided = true;
    if (status == 3 && Same(f, u"PrintQualityGroup") && FindDmcItemValue(u"PrintQuality", nullptr)) continue;
    if (factory) {
      if (status == 3) {
        static const char16_t* const kAdminFirst[] = {u"InputBin", u"InputSlot", u"PaperSize", u"PageSize",
                                                      u"Orientation", u"JXOrientation", u"MediaType", u"Duplex"};
        bool skip = false;
        // For these features an administrator's value takes precedence over the definition, so the
        // entry is skipped whenever one exists.
        for (const char16_t* k : kAdminFirst) skip = skip || (Same(f, k) && FindDmcItemValue(f, nullptr));
        // The administrator's item for grey printing has a different name from the driver's two
        // keywords, so it is looked up separately.
        if ((Same(f, u"JXPrintInGrayScale") || Same(f, u"JCLJXPrintInGrayScale")) &&
            FindDmcItemValue(u"PrintColorAsGray", nullptr))
          skip = true;
        if (skip) continue;
      } else if (upgrading) {
        // During an upgrade with another status, Factory Defaults takes nothing from the
        // definition and keeps the current selections.
        break;
      }
    }
    if (defaultSettings) {
      // Only the administrator's value for the feature is used here, translated if need be; the
      // option from the definition is passed over.
      if (status == 3 && FindDmcItemValue(f, admin)) {
        char16_t translated[256] = {};
        if (TranslateLegacyOptionName(f, admin, translated) && translated[0]) CopyUnits(admin, 256, translated);
        SetPresetFeatureOption(node->features, f, admin);
      }
      continue;
    }
    DWORD value = 0;
    if (Same(f, u"JXOrientation")) {
      b.SetU16(JXOffset::Orientation, Same(o, u"JXOrientationLandscape") ? 2 : 1);
      set(f, o);
    } else if (Same(f, u"Watermarks") || IsPrivateDevModeFeature(f)) {
      const bool byAdmin = FindDmcItemValue(f, admin);
      // The administrator's value, where there is one, goes into the private settings in place of
      // the option from the definition.
      ApplyPrivateFeatureValue(config, &copy, devmode, f, byAdmin ? admin : o, 0, coreHelper());
      set(f, o);
    } else if (Same(f, u"PaperSize") || Same(f, u"PageSize")) {
      const DWORD paper = FindPaperSizeIndex(coreHelper(), o);
      // True when the option begins with JX_BORDERLESS; the comparison is case-sensitive.
      const bool borderless = std::u16string_view(o).rfind(u"JX_BORDERLESS", 0) == 0;
      // This is the helper's own devmode and not the copy, so the paper changes there at once. An
      // upgrade leaves it alone.
      if (paper && devmode && !upgrading) devmode->dmPaperSize = short(paper);
      if (!FindDmcItemValue(u"TargetSizeChoice", nullptr)) {
        char16_t partner[256] = {};
        DWORD target = paper;
        // A borderless paper is printed through its partner size, so the partner becomes the
        // target. If the partner is not a known paper, the index is 0 and the target stays
        // unchanged.
        if (borderless && ReadBorderlessOverspray(o, partner, parser)) target = FindPaperSizeIndex(coreHelper(), partner);
        if (target) b.SetU32(0xB54, target);
      }
      set(f, o);
      if (factory && !upgrading) {
        // Factory Defaults shows its paper on the sheet's form item too.
        OPTITEM* form = nullptr;
        if (GetCoreItemByDMPubID(coreHelper(), 9, -1, &form) == kCoreOk && form) {
          char16_t* name = nullptr;
          if (GetFeatureOptionValue(coreHelper(), f, o, &name) == 0 && name)
            SelectOptItemParamByName(coreHelper(), form, name, 1);
          // The buffer came as an array of BYTE and has to be deleted as one.
          delete[] reinterpret_cast<BYTE*>(name);
        }
      }
      if (borderless) {
        set(u"JXMinimizeMargins", u"FALSE");
        set(u"JXBorderLessPhoto", u"TRUE");
      }
    } else if (Same(f, u"TargetSizeChoice")) {
      if (const DWORD paper = FindPaperSizeIndex(coreHelper(), o)) b.SetU32(0xB54, paper);
    } else if (Same(f, u"JXScaleToPaper") && !Same(o, u"False")) {
      // The option names the paper to scale to. Scaling and target go into the private settings,
      // while the list entry is set to "False". An option of "False" takes the last branch and is
      // simply stored.
      b.SetU32(0xB50, 1);
      if (const DWORD paper = FindPaperSizeIndex(coreHelper(), o)) b.SetU32(0xB54, paper);
      set(f, u"False");
    } else if (Same(f, u"PageOrder")) {
      set(f, Same(o, u"FrontToBack") ? u"0" : u"1");
    } else {
      set(f, o);
      // The quality groups follow the resolution: the best quality is the
      // highest group, draft the lowest.
      if (Same(f, u"PrintQuality") && Same(o, u"Best")) {
        set(u"Resolution", u"600dpi");
        set(u"PrintQualityGroup", u"PQGroup_3");
      } else if (Same(f, u"PrintQuality") && Same(o, u"FastDraft")) {
        set(u"Resolution", u"300dpi");
        set(u"PrintQualityGroup", u"PQGroup_1");
      } else if (Same(f, u"JXPosterPrintingOptionSUI")) {
        set(u"JXMinimizeMargins", u"FALSE");
      }
    }
    if (Same(f, u"MediaType") && FindMediaTypeIndex(coreHelper(), o, &value)) {
      for (size_t at : {0x1078u, 0x1090u, 0x1098u}) b.SetU32(at, value);
      for (size_t at : {0x1070u, 0x107Cu, 0x221Cu, 0x2220u, 0x2228u}) b.SetU32(at, 0);
    } else if (Same(f, u"InputBin") || Same(f, u"InputSlot")) {
      bool found = FindInputBinIndex(coreHelper(), o, &value);
      // The automatic choice has no bin number of its own, so the first paper source that the
      // printer reports is used.
      if (!found && Same(o, u"Automatically Select")) {
        WORD* bins = nullptr;
        DWORD bincount = 0;
        if (CJXCommon::BGetPaperSourceIndices(coreHelper()->GetPrinterName(), u"LPT1:", devmode, &bincount, &bins) &&
            bincount > 0) {
          value = bins[0];
          found = true;
        }
        delete[] bins;
      }
      // Without a number the six input fields and their neighbours keep the current values.
      if (found) {
        for (size_t at : {0x1074u, 0x108Cu, 0x1094u}) b.SetU32(at, value);
        for (size_t at : {0x1070u, 0x107Cu, 0x221Cu, 0x2220u, 0x2228u}) b.SetU32(at, 0);
      }
    } else if (Same(f, u"JXPrintInGrayScale") || Same(f, u"JCLJXPrintInGrayScale")) {
      b.SetU16(0x0B8, Same(o, u"FALSE") || Same(o, u"Color") ? 0 : 1);
    } else if (Same(f, u"JXHuelight")) {
      // A value of -1 is kept. Otherwise the field becomes 1 only for page language 2 with the
      // option "On".
      if (b.I32(0x0F0) != -1) b.SetI32(0x0F0, b.U32(JXOffset::PdlType) == 2 && Same(o, u"On") ? 1 : 0);
    } else if (Same(f, u"FlipPagesUp")) {
      b.SetU32(0xBAC, Same(o, u"TRUE") ? 1 : 0);
    } else if (Same(f, u"Duplex")) {
      int duplex = 0, flip = 0;
      if (Same(o, u"None")) {
        b.SetU16(JXOffset::Duplex, 1);
      } else if (DuplexFromOption(o, 1, &duplex, &flip)) {
        // Orientation 1 was passed here, so "Vertical" is always duplex 2 and "Horizontal" always
        // duplex 3, on landscape pages too.
        b.SetU32(0xBAC, DWORD(flip));
        b.SetU16(JXOffset::Duplex, WORD(duplex));
      } else if (Same(o, u"LeftEdgeBinding") || Same(o, u"RightEdgeBinding")) {
        b.SetU32(0xBA0, Same(o, u"LeftEdgeBinding") ? 1 : 2);
        b.SetU32(0xBA4, 2);
        b.SetU32(0xBAC, orientation != 1 ? 1 : 0);
        b.SetU16(JXOffset::Duplex, 3);
        set(u"JXUseAutoDuplexUnit", u"TRUE");
      } else if (Same(o, u"Automatically")) {
        // Automatic duplex means no booklet and duplex 2, with flip 1 only in landscape. The two
        // options below switch on the duplex unit and its scaling.
        b.SetU32(0xBA0, 0);
        b.SetU32(0xBA4, 1);
        b.SetU16(JXOffset::Duplex, 2);
        b.SetU32(0xBAC, orientation != 1 ? 1 : 0);
        set(u"JXUseAutoDuplexUnit", u"TRUE");
        set(u"JXAutoDuplexScaling", u"TRUE");
      }
    } else if (Same(f, u"JXMirrorPrint")) {
      b.SetU32(0xB9C, Same(o, u"TRUE") ? 1 : 0);
    }
  }
  // Left until the end because the mode depends on layout, flip, binding and orientation together,
  // in whatever order the entries came.
  if (twoSided && !defaultSettings) {
    const int orientation = b.U16(JXOffset::Orientation) == 2 ? 2 : 1;
    b.SetU16(JXOffset::Duplex, WORD(GetDuplexMode(int(b.U32(0xBA4)), orientation, int(b.U32(0xBAC)), b.U32(0xBA0) != 0)));
  }
  CopyPresetSettings(&copy, node->Settings(), kCapture);
  if (factory) {
    node->flags |= PRESET_LOCKED;
    // Factory Defaults is also applied to the current settings. The capture above must come first,
    // since the record is the source of this copy.
    CopyPresetSettings(current, node->Settings(), kApply);
    if (!rebuilding) SetDuplex(current->View().U16(JXOffset::Duplex));
  }
  const char16_t* quality = FindPresetFeatureOption(node->features, u"StandardPrintQuality");
  if (Same(quality, u"Fast") || Same(quality, u"Best")) {
    const bool best = Same(quality, u"Best");
    SetPresetFeatureOption(node->features, u"PrintQualityGroup", best ? u"PQGroup_3" : u"PQGroup_1");
    SetPresetFeatureOption(node->features, u"PrintQuality", best ? u"Best" : u"Fast");
    SetPresetFeatureOption(node->features, u"Resolution", best ? u"600dpi" : u"300dpi");
  }
  if (const char16_t* color = FindPresetFeatureOption(node->features, u"JXColorMgmt")) {
    char16_t option[kNameChars] = {};
    CopyUnits(option, kNameChars, color);
    SetPresetFeatureOption(node->features, u"JXInputColorSpace", option);
    // Unlike BuildPresetFromXml, the input colour space takes the value first and is then set to
    // NONE when the application manages the colours.
    if (Same(option, u"ApplicationManagedColors")) {
      SetPresetFeatureOption(node->features, u"JXColorMgmtOptions", option);
      SetPresetFeatureOption(node->features, u"JXInputColorSpace", u"NONE");
    }
  }
  node->SetFeatureCount(DWORD(CountPresetFeatures(node->features)));
}

// ---- the administrator's printing shortcuts ----

int CPreSets::ImportDmcPrintingShortcuts(CJXDMCConfig* config) {
  // Runs once for a configuration: one that already has shortcuts, or was enumerated before, gives
  // 0 and adds no second set of nodes.
  if (!coreHelper() || !config || config->HasPrintingShortcuts() || config->enumerated) return 0;
  if (config->OpenDMCConfiguration(printer, coreHelper()->GetPrinterName()) != 1) return 0;
  config->EnumerateDMCFeatures(u"current/printing", u"PrintingShortcuts", u"None");
  const int options = config->GetFeatureCount(u"PrintingShortcuts");
  JXPrivateDevMode* block = settings_ ? settings_ : coreHelper()->GetPrivateDevMode();
  for (int i = 0; i < options; ++i) {
    CDMCFeatureDetails* details = config->GetFeatureAt(u"PrintingShortcuts", i);
    if (!details) continue;
    char16_t* name = nullptr;
    char16_t** keywords = nullptr;
    char16_t** values = nullptr;
    int count = 0;
    // CopyOut hands over the name and both arrays, so the ways out of the loop body after this
    // point give them back with FreeStringPairArrays.
    if (!details->CopyOut(nullptr, &name, &keywords, &values, &count)) continue;
    // "None" is the entry for no shortcut and makes no quick set.
    if (!name || std::u16string_view(name) == u"None") {
      FreeStringPairArrays(name, keywords, values, count);
      continue;
    }
    if (!block) {
      FreeStringPairArrays(name, keywords, values, count);
      return 0;
    }
    PresetNode* node = NewPresetNode();
    if (!node) {
      FreeStringPairArrays(name, keywords, values, count);
      break;
    }
    // The current settings and selections are the base; the shortcut then changes what its
    // keywords name.
    CopyPresetSettings(block, node->Settings(), kCapture);
    AppendCurrentSelections(node, true);
    node->InitHeader();
    SetTileFlags(node);
    node->SetName(name);
    if (PdlType() == PDL_PS) {
      static const std::pair<const char16_t*, const char16_t*> kPostScript[] = {
          {u"InputBin", u"InputSlot"}, {u"PaperSize", u"PageSize"}, {u"Stapling", u"StapleLocation"},
          {u"EconoMode", u"JCLEconomode"}};
      for (int k = 0; k < count; ++k)
        for (const auto& [from, to] : kPostScript)
          if (keywords[k] && Same(keywords[k], from)) {
            // The old keyword is replaced by a new[] copy, because the array is freed as a whole
            // later. None of the new names is itself in the left column, so a keyword is renamed
            // once at most: "InputBin" becomes "InputSlot" and stays so.
            delete[] keywords[k];
            const size_t n = std::char_traits<char16_t>::length(to);
            keywords[k] = new char16_t[n + 1]();
            std::memcpy(keywords[k], to, n * 2);
          }
    }
    int added = 0;
    ApplyDmcShortcutValues(node, keywords, values, count, config, &added);
    node->SetFeatureCount(DWORD(CountPresetFeatures(node->features)));
    FreeStringPairArrays(name, keywords, values, count);
  }
  // This is the number of options listed, "None" included, and not the number of nodes made.
  return options;
}

void CPreSets::ApplyDmcShortcutValues(PresetNode* node, char16_t** keywords, char16_t** values, int count,
                                      CJXDMCConfig* config, int* added) {
  // Writes the values twice: as numbers at fixed offsets of the node's record and as options in
  // its feature list. A value that no table knows leaves the record field as captured in most
  // branches, while the list entry is still set.
  if (!config || !keywords || !values || !node || !coreHelper()) return;
  JXPrivateDevMode* block = settings_ ? settings_ : coreHelper()->GetPrivateDevMode();
  if (!block) return;
  JXBlock r(node->record, sizeof node->record);
  const int pdl = PdlType();
  struct Entry {
    const char16_t* text;
    int32_t value;
  };
  // Finds the number for a text, ignoring case. Without a match out is untouched, so the result
  // has to be tested before n is stored.
  auto lookup = [](const char16_t* v, std::initializer_list<Entry> table, int32_t* out) {
    for (const Entry& e : table)
      if (Same(v, e.text)) {
        *out = e.value;
        return true;
      }
    return false;
  };
  // Gives the driver's spelling of an option, or the value itself when there is no translation.
  auto translated = [](const char16_t* keyword, const char16_t* value) {
    char16_t out[256] = {};
    if (TranslateLegacyOptionName(keyword, value, out) && out[0]) return u16string(out);
    return u16string(value);
  };
  // Falls back from the named bin to the first paper source of the printer, and to 0 when that
  // fails as well.
  auto binNumber = [&](const char16_t* v) -> DWORD {
    DWORD bin = 0;
    if (FindInputBinIndex(coreHelper(), v, &bin)) return bin;
    WORD* bins = nullptr;
    DWORD n = 0;
    if (CJXCommon::BGetPaperSourceIndices(coreHelper()->GetPrinterName(), u"LPT1:", coreHelper()->GetDevMode(), &n,
                                          &bins) &&
        n > 0)
      bin = bins[0];
    delete[] bins;
    return bin;
  };
  for (int i = 0; i < count; ++i) {
    const char16_t* k = keywords[i];
    if (!k || !values[i]) continue;
    // A copy, because some branches rewrite the option for the list. v points into it and must not
    // be used once value has been assigned.
    u16string value(values[i]);
    const char16_t* v = value.c_str();
    int32_t n = 0;
    if (Same(k, u"SeparatorPageDetails")) {
      // Two fields work together: 268 switches the separator page on, and bit 0x10 of 272 marks
      // the alternative one. The other bits of 272 are kept, so 0x03 becomes 0x13 for
      // "SeparatorPageAlt".
      DWORD flags = r.U32(272);
      if (Same(v, u"OFF")) r.SetU32(268, 0), flags &= ~0x10u;
      else if (Same(v, u"SeparatorPage")) r.SetU32(268, 1), flags &= ~0x10u;
      else if (Same(v, u"SeparatorPageAlt")) r.SetU32(268, 0), flags |= 0x10u;
      r.SetU32(272, flags);
    } else if (Same(k, u"UserName") || Same(k, u"FileName") || Same(k, u"AppName") || Same(k, u"DateTime")) {
      // Each keyword owns one bit of 272. With 5 in the field, "FileName" set to TRUE gives 7, and
      // another value for it clears bit 2 alone.
      const DWORD bit = Same(k, u"UserName") ? 1 : Same(k, u"FileName") ? 2 : Same(k, u"AppName") ? 4 : 8;
      r.SetU32(272, Same(v, u"TRUE") ? (r.U32(272) | bit) : (r.U32(272) & ~bit));
    } else if (Same(k, u"Media_Type")) {
      DWORD media = 0;
      if (FindMediaTypeIndex(coreHelper(), v, &media)) r.SetU32(280, media);
    } else if (Same(k, u"Input_Bin")) {
      r.SetU32(276, binNumber(v));
    } else if (Same(k, u"JXTintora")) {
      r.SetU32(2748, Same(v, u"Automatic") ? 1 : 0);
    } else if (Same(k, u"Orientation")) {
      if (lookup(v, {{u"Portrait", 1}, {u"Landscape", 2}, {u"Landscape_CC90", 2}, {u"Landscape_CC270", 2},
                     {u"RotatedPortrait", 1}, {u"RotatedLandscape", 2}}, &n))
        r.SetU16(182, WORD(n));
      // The rotation has a field of its own, since the orientation number alone is the same for
      // "RotatedPortrait" and "Portrait".
      r.SetU32(232, Same(v, u"RotatedLandscape") || Same(v, u"RotatedPortrait") ? 1 : 0);
      // The description files spell the option in capitals ("PORTRAIT"),
      // the quick-set files in mixed case: either names a portrait page.
      u16string upper = value;
      for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      // A search within the text, so "RotatedPortrait" counts as portrait too; whatever lacks the
      // word becomes landscape.
      const bool portrait = upper.find(u"PORTRAIT") != u16string::npos;
      if (pdl == 1 || pdl == 2) value = portrait ? u"PORTRAIT" : u"LANDSCAPE_CC90";
      else if (pdl == PDL_PS) value = portrait ? u"JXOrientationPortrait" : u"JXOrientationLandscape";
    } else if (Same(k, u"PrintColorAsGray")) {
      if (lookup(v, {{u"TRUE", 1}, {u"FALSE", 0}}, &n)) r.SetU32(2752, DWORD(n));
    } else if (Same(k, u"Duplex")) {
      // Only FALSE says enough to act on here. For two-sided printing the edge comes with the
      // DuplexEdge keyword.
      if (Same(v, u"FALSE")) {
        r.SetU16(180, 1);
        const u16string none = translated(u"Duplex", u"NONE");
        if (!SetPresetFeatureOption(node->features, u"Duplex", none.c_str())) {
          AppendPresetFeature(&node->features, u"Duplex", none.c_str());
          ++*added;
        }
      }
    } else if (Same(k, u"JXHuelight")) {
      r.SetI32(7192, block->View().I32(240) == -1 ? -1 : (pdl == 2 && Same(v, u"ON") ? 1 : 0));
    } else if (Same(k, u"DuplexEdge")) {
      if (lookup(v, {{u"OFF", 1}, {u"LongEdge", 2}, {u"ShortEdge", 3}}, &n)) {
        r.SetU16(180, WORD(n));
        // The edge also sets the Duplex entry in the list, which would otherwise keep the option
        // of the current settings: LongEdge gives VERTICAL and ShortEdge gives HORIZONTAL, each in
        // the driver's spelling.
        const u16string option = translated(u"Duplex", n == 1 ? u"NONE" : n == 2 ? u"VERTICAL" : u"HORIZONTAL");
        if (!SetPresetFeatureOption(node->features, u"Duplex", option.c_str())) {
          AppendPresetFeature(&node->features, u"Duplex", option.c_str());
          ++*added;
        }
      }
    } else if (Same(k, u"NUpChoice")) {
      // These are codes, not page counts: "FourUp" is stored as 3 and "SixUp" as 4.
      if (lookup(v, {{u"OneUp", 1}, {u"TwoUp", 2}, {u"FourUp", 3}, {u"SixUp", 4}, {u"NineUp", 5}, {u"SixteenUp", 6}},
                 &n))
        r.SetU32(248, DWORD(n));
    } else if (Same(k, u"NUpPageOrderChoice")) {
      if (lookup(v, {{u"RightThenDown", 0}, {u"DownThenRight", 1}, {u"LeftThenDown", 2}, {u"DownThenLeft", 3}}, &n))
        r.SetU32(228, DWORD(n));
    } else if (Same(k, u"NUpBordersChoice")) {
      if (lookup(v, {{u"NoBorders", 0}, {u"PrintBorders", 1}}, &n)) r.SetU32(224, DWORD(n));
    } else if (Same(k, u"BookletPrintingChoice")) {
      if (lookup(v, {{u"Off", 0}, {u"LeftEdge", 1}, {u"RightEdge", 2}}, &n)) {
        r.SetU32(244, DWORD(n));
        // A booklet prints two pages on a side, so the layout becomes code 2, TwoUp. An NUpChoice
        // later in the list would overwrite it.
        if (n != 0) r.SetU32(248, 2);
      }
    } else if (Same(k, u"FitToOtherSizeChoice")) {
      if (lookup(v, {{u"PrintActualSize", 0}, {u"FitToOtherSize", 1}}, &n)) r.SetU32(1660, DWORD(n));
    } else if (Same(k, u"ScalePageChoice")) {
      if (lookup(v, {{u"FitWithoutScaling", 0}, {u"ScaleToFit", 1}}, &n)) r.SetU32(1668, DWORD(n));
    } else if (Same(k, u"TargetSizeChoice")) {
      if (const DWORD paper = FindPaperSizeIndex(coreHelper(), v)) r.SetU32(1664, paper);
    } else if (Same(k, u"ScaleChoice")) {
      r.SetU32(1672, 100);
    } else if (Same(k, u"Watermarks")) {
      r.SetText(1148, 256, value.substr(0, 255));
    } else if (Same(k, u"MirrorPrint")) {
      // Only a PostScript driver gets the flag; elsewhere it is 0 whatever the keyword says.
      r.SetU32(240, pdl == PDL_PS && Same(v, u"TRUE") ? 1 : 0);
    } else if (Same(k, u"InputBin") || Same(k, u"InputSlot")) {
      if (Same(v, u"Automatically Select")) value = pdl == PDL_PS ? u"*UseFormTrayTable" : u"FORMSOURCE";
      // Looks the bin up by the original text, since value may have just been rewritten for the
      // list and v is no longer valid then.
      r.SetU32(216, binNumber(values[i]));
    } else if (Same(k, u"JobRetentionModeChoice")) {
      if (lookup(v, {{u"OFF", 0}, {u"ProofNHold", 1}, {u"PrivatePrint", 2}, {u"QuickCopy", 3}, {u"StoreJob", 4}}, &n))
        r.SetU32(2724, DWORD(n));
    } else if (Same(k, u"JobAuthentication")) {
      r.SetU32(1688, Same(v, u"PINtoPrint") ? 1 : 0);
    } else if (Same(k, u"PIN")) {
      // The job-storage PIN belongs to the administrator's configuration;
      // it is never copied into a quick set every user can read.
      continue;
    } else if (Same(k, u"SecurePrinting")) {
      r.SetU32(7184, Same(v, u"Automatic") ? 1 : 0);
    }
    // The common step: the list entry of the keyword.
    const u16string t = translated(k, value.c_str());
    // An entry that exists takes the translated option. A keyword the list lacks is appended with
    // the value as it stands in the configuration.
    if (!SetPresetFeatureOption(node->features, k, t.c_str())) {
      AppendPresetFeature(&node->features, k, value.c_str());
      ++*added;
    }
  }
  // The mark by which IsQueuesQuickSet and StorePresetsAndShortcuts recognise a quick set of the
  // administrator.
  AppendPresetFeature(&node->features, u"DMCPreset", u"TRUE");
  ++*added;
  const WORD duplex = r.U16(180);
  const DWORD n = r.U32(248);
  const WORD o = r.U16(182);
  // Compares layout codes, so 2 is TwoUp and 4 is SixUp.
  const bool twoOrFour = n == 2 || n == 4;
  // Derived last, when duplex, orientation and layout are settled. One-sided printing keeps 0.
  // Duplex 3 in portrait with OneUp gives 1, and so does duplex 2 in portrait with TwoUp; duplex 2
  // in portrait with OneUp gives 0.
  DWORD flip = 0;
  if (duplex == 2) flip = (o == 2 && !twoOrFour) || (o != 2 && (o != 1 || twoOrFour)) ? 1 : 0;
  else if (duplex == 3) flip = (o == 1 && !twoOrFour) || (o != 1 && (o != 2 || twoOrFour)) ? 1 : 0;
  r.SetU32(256, flip);
}

bool CPreSets::CarryOverPresetSettings(CJXXmlParser* parser) {
  bool found = false;
  for (PresetNode* s = staging.head; s; s = s->next) {
    found = false;
    const u16string name = s->Name();
    if (!IsXmlPresetName(name.c_str(), parser)) continue;
    // The search starts at the reference node if it is still in the list, otherwise at the head.
    // Nodes before the reference are not considered as partners.
    PresetNode* from = nullptr;
    for (PresetNode* n = quickSets.head; n; n = n->next)
      if (n == referenceNode) from = n;
    if (!from) from = quickSets.head;
    PresetNode* partner = nullptr;
    for (PresetNode* n = from; n && !partner; n = n->next)
      if (platform::EqualsNoCase(n->Name(), name)) partner = n;
    if (!partner) continue;
    found = true;
    // The settings are carried over only between records of the same version.
    if (DwordAt(partner->record + 4) != DwordAt(s->record + 4)) continue;
    JXPrivateDevMode scratch;
    // The stored settings pass through a blank settings block on their way into the partner, so
    // that its name and header are not copied over.
    CopyPresetSettings(&scratch, s->Settings(), kApply);
    CopyPresetSettings(&scratch, partner->Settings(), kCapture);
    // Walks the new node's features and takes the stored option where there is one. Features that
    // exist only in the stored quick set are not carried over.
    for (PresetFeature* f = partner->features; f; f = f->next)
      if (const char16_t* option = FindPresetFeatureOption(s->features, f->feature))
        SetPresetFeatureOption(f, f->feature, option);
  }
  return found;
}

// ---- the rebuild ----

void CPreSets::RebuildPresetPools(CJXXmlParser* parser, CJXDMCConfig* config) {
  // Works in a fixed order: note the old values, build and merge, write under new indexes, then
  // delete. The members set for the run, such as rebuilding and dmcConfig_, are reset at the end.
  // Without a printer nothing is changed.
  if (!printer && coreHelper()) AttachPrinter(coreHelper()->GetPrinterHandle());
  if (!printer) return;
  rebuilding = true;
  dmcConfig_ = config;
  if (!defaultsName[0]) CopyUnits(defaultsName, kNameChars, kFactoryDefaults);
  UpdateInstalledCartridges();

  // What the pools hold now: deleted only once the new values are written.
  std::vector<PoolSnapshot> before = {{kPresetPoolKey, {}}, {kAdminShortcutPoolKey, {}}, {kCustomShortcutPoolKey, {}}};
  int32_t nextIndex = 0;
  for (PoolSnapshot& pool : before) {
    const std::vector<StoredPoolValue> values =
        restricted ? EnumUserPool(printer, pool.key) : EnumPrinterPool(printer, pool.key);
    for (const StoredPoolValue& v : values) {
      pool.names.push_back(v.name);
      // Finds the first index above those in use: with a highest stored index of 7, nextIndex
      // becomes 8. Shortcut pools are left out because their values are stored under names.
      if (pool.key == kPresetPoolKey) nextIndex = std::max(nextIndex, int32_t(PoolIndexFromValueName(v.name.c_str())) + 1);
    }
  }
  ReadPresetIndexCounters();
  int32_t& counter = restricted ? userCounter : sharedCounter;
  // New quick sets take indexes no stored value uses, so an interrupted
  // rebuild leaves every old quick set in place.
  counter = std::max(counter, nextIndex);

  rewritten_.clear();
  writeFailed_ = false;
  // The XML quick sets and the administrator's must be in the list before the merge, so that a
  // stored quick set of the same name does not take their place.
  quickSetCount = BuildXmlPresets(parser);
  ImportDmcPrintingShortcuts(config);
  std::vector<u16string> bases;
  quickSetCount += BuildPresetsAndMergePool(parser, &bases);
  // Needs the staging list that the merge has just filled, and must run before the nodes are
  // written.
  CarryOverPresetSettings(parser);
  StorePresetsAndShortcuts(parser, config, bases);
  WritePresetIndexCounter();
  WritePredefinedQuickSetCount();

  FreePresetList(&quickSets);
  FreePresetList(&staging);
  // The node it pointed to was freed with the list.
  referenceNode = nullptr;
  rebuilding = false;
  dmcConfig_ = nullptr;
  // Deleting last, and only after every new value was written: a failed
  // write keeps the old pools as they were.
  for (PoolSnapshot& pool : before) {
    // A single failed write keeps the old values of all three pools.
    if (writeFailed_) break;
    for (const u16string& name : pool.names) {
      bool replaced = false;
      // A shortcut stored again under its old name has replaced its old value, so deleting that
      // name would remove the new one. Case is ignored, as the registry does for value names.
      for (const auto& [key, value] : rewritten_)
        replaced = replaced || (key == pool.key && platform::EqualsNoCase(value, name));
      if (replaced) continue;
      // A restricted user's pool lies in the user's own registry key. The queue's pool is deleted
      // through the writable printer handle and stays if there is none.
      if (restricted) {
        if (HKEY key = OpenRestrictedUserKey(printer, pool.key, false)) {
          RegDeleteValueW(key, name.c_str());
          RegCloseKey(key);
        }
      } else if (writable) {
        DeletePrinterDataExW(writable, pool.key, name.c_str());
      }
    }
  }
  rewritten_.clear();
  writeFailed_ = false;
}

void CPreSets::StorePresetsAndShortcuts(CJXXmlParser* parser, CJXDMCConfig* config,
                                        const std::vector<u16string>& bases) {
  // The names of the administrator's shortcuts, without "None". Without a configuration the list
  // is empty, and then the XML quick sets are stored in full.
  std::vector<u16string> listed;
  if (config)
    for (int i = 0; i < config->GetFeatureCount(u"PrintingShortcuts"); ++i)
      if (CDMCFeatureDetails* d = config->GetFeatureAt(u"PrintingShortcuts", i))
        if (d->name() && std::u16string_view(d->name()) != u"None") listed.push_back(d->name());
  const bool adminListsNone = listed.empty();
  auto isListed = [&](const u16string& n) {
    for (const u16string& l : listed)
      if (platform::EqualsNoCase(l, n)) return true;
    return false;
  };
  // Writes a quick set under the next index and notes its value name, so that the clean-up leaves
  // it alone. The counter moves on even after a failed write, so no index is used twice in a run.
  auto store = [&](PresetNode* node) {
    int32_t& counter = restricted ? userCounter : sharedCounter;
    node->poolIndex = counter;
    if (WritePreset(node, true)) rewritten_.push_back({kPresetPoolKey, PresetPoolValueName(node->poolIndex)});
    else writeFailed_ = true;
    ++counter;
  };
  auto storeShortcut = [&](const ShortcutRecord& record, const char16_t* key) {
    BYTE* data = nullptr;
    const DWORD size = SerializeShortcutForPool(&data, record);
    // A restricted user writes through the ordinary printer handle, others need the writable one.
    // A missing handle or empty data counts as a failed write.
    HANDLE handle = restricted ? printer : writable;
    if (data && size && handle &&
        CJXUtility::WritePrinterSetting(handle, restricted, key, record.name, data, size, REG_BINARY))
      rewritten_.push_back({key, record.name});
    else
      writeFailed_ = true;
    delete[] data;
  };
  for (PresetNode* node = quickSets.head; node; node = node->next) {
    const u16string name = node->Name();
    const bool isListedName = isListed(name);
    const bool inXml = IsXmlPresetName(name.c_str(), parser);
    // A name that an earlier node already has: the first one is kept.
    bool earlier = false;
    // Only earlier nodes are compared, and the names must match exactly.
    for (PresetNode* n = quickSets.head; n != node; n = n->next) earlier = earlier || n->Name() == name;
    // A listed name that is also in the XML may occur twice, so both nodes go on to the test
    // below, which picks the administrator's.
    if (earlier && !(isListedName && inXml)) continue;
    if (isListedName) {
      // Of the nodes with this name, the one from the XML has no DMCPreset entry and is passed
      // over.
      if (inXml && !FindPresetFeatureOption(node->features, u"DMCPreset")) continue;
      ShortcutRecord record{};
      if (BuildShortcutFromPreset(parser, node, &record, inXml ? name.c_str() : nullptr))
        storeShortcut(record, kAdminShortcutPoolKey);
      FreeShortcutFeatures(&record);
      // The quick set is stored even if no shortcut could be built from it.
      store(node);
    } else if (inXml) {
      // When the administrator lists shortcuts, those replace the XML quick sets, and of the
      // latter only Factory Defaults is still stored.
      if (!adminListsNone && !Same(name, kFactoryDefaults)) continue;
      store(node);
    } else {
      ShortcutRecord recorded{};
      bool hasBase = false;
      for (const u16string& b : bases)
        if (b == name) {
          // The stored shortcut is read again by its name, because its base decides how the new
          // one is built.
          CopyUnits(recorded.name, 256, name.c_str());
          hasBase = ReadShortcut(&recorded);
        }
      ShortcutRecord record{};
      const u16string base = hasBase ? u16string(recorded.baseName) : u16string();
      if (BuildShortcutFromPreset(parser, node, &record, hasBase ? base.c_str() : nullptr)) {
        storeShortcut(record, kCustomShortcutPoolKey);
      } else if (hasBase && FindQuickSet(base.c_str())) {
        // A new shortcut could not be built, but the base still exists as a quick set: the stored
        // shortcut is kept and now refers to the default quick set.
        CopyUnits(recorded.baseName, 256, defaultsName);
        storeShortcut(recorded, kCustomShortcutPoolKey);
      } else if (hasBase) {
        // The user's shortcut stays as it was stored.
        storeShortcut(recorded, kCustomShortcutPoolKey);
      }
      // Both records are freed whichever branch was taken, after the last use of their contents.
      FreeShortcutFeatures(&record);
      FreeShortcutFeatures(&recorded);
      store(node);
    }
  }
}
