// What the print-schema edits know of the bound printer, gathered once from
// printer data, the bidi cache and the job-capability tables; and the small
// DOM helpers both edits share.
#include <algorithm>
#include <cstring>
#include <new>

#include "settings/models/model_name_hash.h"
#include "bidi/bidi_cache.h"
#include "bidi/printer_handle_utils.h"
#include "foundation/jx_common.h"
#include "foundation/print_quality_modes.h"
#include "foundation/queue_queries.h"
#include "foundation/xml_parser_base.h"
#include "platform/text.h"
#include "print_schema.h"
#include "settings/tickets/jct_capabilities.h"
#include "win32/spooler.h"
#include "win32/strings.h"

namespace cfg {

// ---- Node helpers ----

HRESULT StripNamespacePrefix(std::u16string& out, size_t room, BSTR qualified) {
  // Cuts at the last ':', so "psk:A4" gives "A4" and a name without a prefix passes through whole.
  // On E_FAIL `out` keeps its old content.
  HRESULT hr = E_FAIL;
  if (qualified) {
    std::u16string text(qualified);
    size_t colon = text.rfind(u':');
    std::u16string last = colon == std::u16string::npos ? text : text.substr(colon + 1);
    if (last.empty()) {
      // Only ':' characters (or a trailing ':'): take the last non-empty piece.
      size_t end = text.find_last_not_of(u':');
      if (end != std::u16string::npos) {
        size_t start = text.rfind(u':', end);
        last = text.substr(start == std::u16string::npos ? 0 : start + 1, end - (start == std::u16string::npos ? 0 : start + 1) + 1);
      }
    }
    if (!last.empty()) {
      // `room` counts a terminator as a C buffer would, so kSchemaNameChars (260) keeps at most
      // 259 characters.
      out = last.substr(0, room ? room - 1 : 0);
      hr = S_OK;
    }
  }
  // Reached on success and failure alike, so the caller must neither use nor free the BSTR
  // afterwards. SysFreeString accepts null.
  SysFreeString(qualified);
  return hr;
}

std::u16string NodeName(IXMLDOMNode* node) {
  std::u16string out;
  BSTR name = nullptr;
  if (node && SUCCEEDED(node->get_nodeName(&name)) && name) out = name;
  SysFreeString(name);
  return out;
}

IXMLDOMNode* AttributeNode(IXMLDOMNode* node, const char16_t* name) {
  if (!node) return nullptr;
  IXMLDOMNamedNodeMap* map = nullptr;
  // MSXML can succeed with a null map for node types that have no attributes, so both the result
  // and the pointer are tested.
  if (FAILED(node->get_attributes(&map)) || !map) return nullptr;
  BSTR key = SysAllocString(name);
  IXMLDOMNode* attribute = nullptr;
  if (!key) {
    map->Release();
    throw std::bad_alloc();
  }
  // A missing attribute is reported as S_FALSE, which SUCCEEDED would accept; only S_OK counts as
  // found.
  if (map->getNamedItem(key, &attribute) != S_OK && attribute) {
    attribute->Release();
    attribute = nullptr;
  }
  SysFreeString(key);
  map->Release();
  return attribute;
}

std::u16string NodeText(IXMLDOMNode* node) {
  std::u16string out;
  BSTR text = nullptr;
  if (node && SUCCEEDED(node->get_text(&text)) && text) out = text;
  SysFreeString(text);
  return out;
}

// An attribute that is present but empty gives an empty string, not nullopt, so callers can tell
// the two apart.
std::optional<std::u16string> AttributeValue(IXMLDOMNode* node, const char16_t* name) {
  IXMLDOMNode* attribute = AttributeNode(node, name);
  if (!attribute) return std::nullopt;
  std::u16string value = NodeText(attribute);
  attribute->Release();
  return value;
}

HRESULT SetNodeText(IXMLDOMNode* node, const std::u16string& text) {
  if (!node) return S_OK;
  BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!value) throw std::bad_alloc();
  HRESULT hr = node->put_text(value);
  SysFreeString(value);
  return hr;
}

HRESULT SetAttributeText(IXMLDOMNode* element, const char16_t* name, const std::u16string& text) {
  IXMLDOMNode* attribute = AttributeNode(element, name);
  // A missing attribute is not created, and S_OK is returned, so the result does not tell whether
  // anything was written.
  if (!attribute) return S_OK;
  HRESULT hr = SetNodeText(attribute, text);
  attribute->Release();
  return hr;
}

// Takes a snapshot of the element children, skipping text and comment nodes. If the walk fails
// midway, the nodes gathered so far stay in the list and result() carries the error.
ChildList::ChildList(IXMLDOMNode* parent) {
  if (!parent) return;
  IXMLDOMNode* child = nullptr;
  hr_ = parent->get_firstChild(&child);
  while (SUCCEEDED(hr_) && child) {
    DOMNodeType type = NODE_INVALID;
    if (SUCCEEDED(child->get_nodeType(&type)) && type == NODE_ELEMENT) {
      // The list needs its own reference, because the one held by the walk is released before
      // moving to the next sibling.
      child->AddRef();
      nodes_.push_back(child);
    }
    IXMLDOMNode* next = nullptr;
    hr_ = child->get_nextSibling(&next);
    child->Release();
    child = next;
  }
  // MSXML answers S_FALSE when there is no first child or no further sibling; that is the normal
  // end of the walk, not an error.
  if (hr_ == S_FALSE) hr_ = S_OK;
}

ChildList::~ChildList() {
  for (IXMLDOMNode* n : nodes_) n->Release();
}

namespace {

// Works two levels below the option: its children, then their "psf:Value" elements. The prefix is
// compared literally. Finding no such element still returns S_OK; a failed write stops the loop,
// with earlier values already changed.
HRESULT SetValues(IXMLDOMNode* option, const std::u16string& text, bool firstOnly) {
  HRESULT hr = S_OK;
  ChildList children(option);
  for (IXMLDOMNode* child : children.nodes()) {
    ChildList values(child);
    for (IXMLDOMNode* value : values.nodes()) {
      if (NodeName(value) != u"psf:Value") continue;
      hr = SetNodeText(value, text);
      if (FAILED(hr)) return hr;
      // Leaves the inner loop only, so each child of the option gets its first value set. With two
      // children of two values each, this writes two values; without firstOnly it writes four.
      if (firstOnly) break;
    }
  }
  return hr;
}

// A null key reads through GetPrinterDataW, any other key through GetPrinterDataExW. *value is
// written on success only, so a caller's preset default survives a failed read.
bool ReadDword(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* value) {
  DWORD type = 0, need = 0, v = 0;
  DWORD rc = key ? GetPrinterDataExW(printer, key, name, &type, reinterpret_cast<BYTE*>(&v), sizeof v, &need)
                 : GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&v), sizeof v, &need);
  // The registry type is not checked, but the size must be exactly four bytes; a value stored as a
  // single byte is refused.
  if (rc != ERROR_SUCCESS || need != sizeof v) return false;
  *value = v;
  return true;
}

// The strings of a multi-string of `units` UTF-16 units, up to the first empty one.
std::vector<std::u16string> SplitMultiString(const char16_t* text, size_t units) {
  std::vector<std::u16string> out;
  // The units A,0,B,C,0,0 (units = 6) give "A" and "BC": i goes 0, 2, 5 and stops at the empty
  // string. The bound on `units` also ends data that lacks its terminators.
  size_t i = 0;
  while (i < units && text[i]) {
    size_t end = i;
    while (end < units && text[end]) ++end;
    out.emplace_back(text + i, end - i);
    i = end + 1;
  }
  return out;
}

std::u16string Decimal(long long n) { return platform::FromUtf8(std::to_string(n)); }

// Changes ASCII letters only, independent of the locale.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
  return s;
}

struct JclRow {
  const char16_t* group;
  const char16_t* name;
};
// Looked up by exact group name in ComputeDeviceQualityValues; a group without a row becomes
// "Normal" there. Two groups share "Maximum".
constexpr JclRow kJclQuality[] = {
    {u"PQGroup_BEST_PC", u"Best"},           {u"PQGroup_DRAFT_PC", u"Draft"},
    {u"PQGroup_NORMAL_PC", u"Normal"},       {u"PQGroup_ECONOMODE_PC", u"PCEconomode"},
    {u"PQGroup_MAX_PC", u"Maximum"},         {u"PQGroup_MAXDPI_PC", u"Maximum"},
    {u"PQGroup_GENOFF_PC", u"General"},      {u"PQGroup_PROFESSIONAL_PC", u"Professional"},
    {u"PQGroup_PRESENTATION_PC", u"Presentation"}, {u"PQGroup_JXHIGHSPEED_PC", u"JXHighSpeed"},
    {u"PQGroup_JXCOLORSAVE_PC", u"JXColorSave"},   {u"PQGroup_JXTONERSAVE_PC", u"JXTonerSave"},
    {u"PQGroup_QUICKDRAFT_PC", u"QuickDraft"},     {u"PQGroup_JXSTANDARD_PC", u"JXStandard"},
    {u"PQGroup_STANDARD_PC", u"Standard"},         {u"PQGroup_PREMIUM_PC", u"Premium"},
    {u"PQGroup_DETAILED_PC", u"Detailed"},
};

}  // namespace

HRESULT SetOptionDisplayValue(IXMLDOMNode* option, const std::u16string& text) { return SetValues(option, text, true); }
HRESULT SetOptionValues(IXMLDOMNode* option, const std::u16string& text) { return SetValues(option, text, false); }

// ---- PrintSchemaContext ----

PrintSchemaContext::PrintSchemaContext(const char16_t* printerName, HANDLE printer, int32_t quessa)
    : printer_(printer), printerName_(printerName ? printerName : u""), quessa_(quessa) {}

// Defined here rather than in the header, where JCTCapabilityTables is only declared: unique_ptr
// needs the complete type to delete it.
PrintSchemaContext::~PrintSchemaContext() = default;

void PrintSchemaContext::Load() {
  // Without the flag only the user-defined media are loaded. The other members keep their
  // defaults: color_ stays 1, the lists stay empty and paperSizes_ stays null.
  if (!quessa_) {
    LoadUserDefinedMedia();
    return;
  }
  auto tables = std::make_unique<JCTCapabilityTables>(printerName_.c_str());
  if (tables->hasJct()) {
    // The table's names go in before the user-defined ones. emplace never overwrites, so the
    // table's name wins if a keyword occurs in both.
    for (const auto& [keyword, name] : tables->mediaTypes()) media_.emplace(keyword, name);
    LoadUserDefinedMedia();
    tables_ = std::move(tables);
    // Points into the object tables_ owns, so it must be taken after the move and is valid only as
    // long as tables_ is kept.
    paperSizes_ = &tables_->paperSizes();
  }
  LoadQualityGroups();
  LoadInputSlots();
  LoadColorCapability();
  LoadStapling();
  LoadModelFamily();
  LoadPdlType();
}

void PrintSchemaContext::LoadUserDefinedMedia() {
  if (!printer_) return;
  BidiCache cache(printer_);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!cache.GetValue(0, u"UserDefinedMedia", &data, &size, &type) || !data) return;
  // The size is in bytes, hence the halving to UTF-16 units. The strings are copied, so the buffer
  // can be freed right after.
  std::vector<std::u16string> names = SplitMultiString(reinterpret_cast<const char16_t*>(data), size / 2);
  delete[] data;
  // Takes at most ten names and numbers the keywords from 1: names[0] becomes USERDEFINEDMEDIA1,
  // names[9] USERDEFINEDMEDIA10.
  for (size_t i = 0; i < names.size() && i < 10; ++i)
    media_.emplace(u"USERDEFINEDMEDIA" + Decimal(i + 1), names[i]);
}

void PrintSchemaContext::LoadQualityGroups() {
  if (!qualityGroups_.empty()) return;
  auto addRecord = [this](const char16_t* defaultOption, char16_t** keywords, int32_t count) {
    // The first record that has a default decides the cached group; later defaults are ignored.
    // Only the name is set here, the group's values are computed when it is selected.
    if (!cachedGroup_ && defaultOption) cachedGroup_ = std::u16string(defaultOption);
    for (int32_t i = 0; i < count; ++i)
      if (keywords && keywords[i]) qualityGroups_.emplace_back(keywords[i]);
  };
  if (GetPrintContractLevel() == 2) {
    FeatureInfo** list = nullptr;
    int32_t length = 0;
    if (!BuildPrintQualityModeList(printer_, &list, &length) || !list) return;
    for (int32_t r = 0; r < length; ++r)
      if (list[r]) addRecord(list[r]->defaultOption, list[r]->optionKeywords, list[r]->count);
    FreeFeatureInfoArray(list, length);
    return;
  }
  // Other devices list their groups in the model's helper XML.
  char16_t* model = GetPrinterModelName(printer_);
  if (!model) return;
  std::u16string name(model);
  delete[] model;
  // A model name of one blank counts as no name.
  if (name.empty() || name == u" ") return;
  ReadHelperXmlPath();
  if (!helperXmlPath_) return;
  InstallHelperXmlModelKey();
  XMLParserBase parser(helperXmlPath_->c_str());
  if (!parser.loaded()) return;
  TrimMakerModelName(name.data(), u"CANON");
  // The trim works on the string's buffer and leaves the string's own length alone, so the size is
  // cut back to the terminator.
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  XMLGroupFileRecord** records = nullptr;
  int32_t count = 0;
  if (parser.GetModelGroupFiles(u"PrintQuality", name.data(), &records, &count) && records)
    for (int32_t r = 0; r < count; ++r)
      if (records[r]) addRecord(records[r]->defaultValue, records[r]->optionNames, records[r]->optionCount);
  // Runs whether or not the lookup succeeded; the keywords were copied into qualityGroups_ by
  // then.
  FreeGroupFileRecords(records, count);
}

// "JXXMLFileUsed" of the driver's key; only a value the size query reports
// as present and non-empty is read.
void PrintSchemaContext::ReadHelperXmlPath() {
  // A path once found is kept. After a failure or an empty value it stays unset, which is what
  // LoadQualityGroups and ComputeGroupValues test for.
  if (helperXmlPath_ || !printer_) return;
  DWORD type = 0, need = 0;
  if (GetPrinterDataExW(printer_, u"PrinterDriverData", u"JXXMLFileUsed", &type, nullptr, 0, &need) !=
          ERROR_MORE_DATA ||
      need == 0)
    return;
  std::vector<BYTE> buf(need, 0);
  std::u16string path;
  if (GetPrinterDataExW(printer_, u"PrinterDriverData", u"JXXMLFileUsed", &type, buf.data(), need, &need) !=
          ERROR_SUCCESS ||
      !BidiValueText(buf.data(), need, type, &path))
    return;
  if (!path.empty()) helperXmlPath_ = path;
}

void PrintSchemaContext::LoadInputSlots() {
  DWORD type = 0, need = 0;
  // Size query only: its return code is ignored and `need` alone decides whether there is anything
  // to read.
  GetPrinterDataW(printer_, const_cast<LPWSTR>(u"InputSlot"), &type, nullptr, 0, &need);
  if (!need) return;
  std::vector<BYTE> buf(need + 4, 0);
  if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"InputSlot"), &type, buf.data(), need, &need) != ERROR_SUCCESS)
    return;
  for (auto& s : SplitMultiString(reinterpret_cast<const char16_t*>(buf.data()), need / 2)) inputSlots_.push_back(s);
}

void PrintSchemaContext::LoadColorCapability() {
  DWORD override = 1, isColor = 1;
  if (!ReadDword(printer_, nullptr, u"QuesOverrideColor", &override)) override = 1;
  // Colour is turned off only when both values were read and both are 0. A missing override counts
  // as 1, so QuesIsColorDevice = 0 alone leaves color_ at 1.
  if (ReadDword(printer_, nullptr, u"QuesIsColorDevice", &isColor) && isColor == 0 && override == 0) color_ = 0;
}

void PrintSchemaContext::LoadStapling() {
  // ReadDword cannot be used here, since it refuses anything but four bytes.
  DWORD value = 0;
  // One byte, as the feature engine writes it.
  if (ReadPrintStaplingSupported(printer_, &value) && value == 1) stapling_ = 1;
}

void PrintSchemaContext::LoadModelFamily() {
  char16_t* model = GetPrinterModelName(printer_);
  if (!model) return;
  std::u16string name = Upper(model);
  delete[] model;
  // CANON is tested first and wins if a name would match both; a name that matches neither leaves
  // the family at 0.
  if (name.find(u"CANON") != std::u16string::npos) family_ = 3;
  else if (name.find(u"JX COLOR MFP S") != std::u16string::npos || name.find(u"JX MFP S") != std::u16string::npos)
    family_ = 1;
}

void PrintSchemaContext::LoadPdlType() {
  DWORD value = 0;
  pdl_ = ReadDword(printer_, nullptr, u"JXPDLType", &value) ? value : 0;
}

bool PrintSchemaContext::HasMediaType(const std::u16string& keyword) const { return media_.count(keyword) != 0; }

int PrintSchemaContext::GetMediaDisplayName(const std::u16string& keyword, std::u16string& out) const {
  auto it = media_.find(keyword);
  if (it == media_.end()) return 1;
  out = it->second.substr(0, kSchemaNameChars - 1);
  return 0;
}

bool PrintSchemaContext::IsPaperSizeSupported(const std::u16string& keyword) const {
  // False for every keyword while no capability tables are loaded, as paperSizes_ is then null.
  return paperSizes_ && !paperSizes_->empty() && paperSizes_->count(keyword);
}

bool PrintSchemaContext::HasQualityGroup(const std::u16string& keyword) const {
  return std::find(qualityGroups_.begin(), qualityGroups_.end(), keyword) != qualityGroups_.end();
}

bool PrintSchemaContext::HasInputSlot(const std::u16string& keyword) const {
  return std::find(inputSlots_.begin(), inputSlots_.end(), keyword) != inputSlots_.end();
}

int32_t PrintSchemaContext::GetFirstExtensionTrayPosition() const {
  int32_t count = 0;
  for (const auto& slot : inputSlots_) {
    // These two are not counted as trays: Auto, ManualFeed, Tray1, Tray2, TrayExt1 gives 3. The
    // result is 1-based, so 0 is free to mean no extension tray.
    if (slot == u"Auto" || slot == u"ManualFeed") continue;
    ++count;
    if (slot.rfind(u"TrayExt", 0) == 0) return count;
  }
  return 0;
}

int32_t PrintSchemaContext::GetPrintContractLevel() {
  // The printer is asked once; whatever comes back is kept for the life of the context.
  if (!contractLevel_) {
    CJXCommon common;
    contractLevel_ = common.GetPrintContractLevel(printer_);
  }
  return *contractLevel_;
}

// Leaves jclQuality_ alone; ComputeDeviceQualityValues resets that one itself.
void PrintSchemaContext::ClearValues() {
  resolution_.reset();
  quickel_.reset();
  lpi_.reset();
}

void PrintSchemaContext::ComputeDeviceQualityValues(const std::u16string& group) {
  int32_t dpi = GetPrintQualityModeResolution(printer_, group.c_str(), nullptr);
  // A resolution of 0 falls back to "600dpi"; 1200 gives "1200dpi". The text form matters, because
  // SelectQualityGroupByResolution compares it as a string.
  resolution_ = Decimal(dpi ? dpi : 600) + u"dpi";
  quickel_ = u"None";
  lpi_ = u"None";
  jclQuality_.reset();
  // Only PDL type 3 gets a JCL quality name; for the others it stays unset.
  if (pdl_ != 3) return;
  jclQuality_ = u"Normal";
  for (const JclRow& row : kJclQuality)
    if (group == row.group) {
      jclQuality_ = row.name;
      break;
    }
}

// The group's values: device values on print-contract devices, else what
// the helper XML's quality macro selects for it (none without a helper XML).
void PrintSchemaContext::ComputeGroupValues(const std::u16string& group) {
  if (GetPrintContractLevel() == 2) {
    ComputeDeviceQualityValues(group);
    return;
  }
  // Returning here leaves the values as the caller cleared them, so callers must run ClearValues
  // first.
  if (!helperXmlPath_) return;
  InstallHelperXmlModelKey();
  XMLParserBase parser(helperXmlPath_->c_str());
  if (!parser.loaded()) return;
  char16_t *resolution = nullptr, *quickel = nullptr, *lpi = nullptr;
  parser.GetQualityGroupSettings(group.c_str(), &resolution, &quickel, &lpi);
  // A setting the XML does not supply stays null and its member stays unset; delete[] on null does
  // nothing.
  if (resolution) resolution_ = std::u16string(resolution);
  if (quickel) quickel_ = std::u16string(quickel);
  if (lpi) lpi_ = std::u16string(lpi);
  delete[] resolution;
  delete[] quickel;
  delete[] lpi;
}

void PrintSchemaContext::SelectQualityGroup(const std::u16string* group) {
  if (!group) return;
  // The name alone is not enough, since LoadQualityGroups sets the default group without values.
  // If any of the three is unset, the group is computed again on each call.
  if (cachedGroup_ && *cachedGroup_ == *group && resolution_ && quickel_ && lpi_) return;
  ClearValues();
  cachedGroup_ = *group;
  ComputeGroupValues(*group);
}

// Tries the groups in order and keeps the quickel and lpi values of the first whose resolution
// matches. With groups of 600dpi and 1200dpi, asking for "1200dpi" computes and clears the first,
// then stops at the second.
void PrintSchemaContext::SelectQualityGroupByResolution(const std::u16string* resolution) {
  if (!resolution) return;
  ClearValues();
  for (const auto& group : qualityGroups_) {
    ComputeGroupValues(group);
    if (resolution_ && *resolution_ == *resolution) {
      // cachedGroup_ is not changed to the matching group. The empty resolution_ makes the next
      // SelectQualityGroup recompute, even for the cached name, instead of reusing these values.
      resolution_.reset();
      return;
    }
    // Otherwise a value of this group would survive into the next one when the XML gives that one
    // none.
    ClearValues();
  }
  // No group matched: the values come from the cached group, again without a resolution.
  if (cachedGroup_) ComputeGroupValues(*cachedGroup_);
  resolution_.reset();
}

// ---- PrintSchemaEditor ----

PrintSchemaEditor::PrintSchemaEditor(const char16_t* printerName, HANDLE printer) : printer_(printer) {
  Initialize(printerName);
}

PrintSchemaEditor::~PrintSchemaEditor() { Release(); }

void PrintSchemaEditor::Initialize(const char16_t* printerName) {
  printerName_ = printerName ? printerName : u"";
  // Without a printer handle no context or editor is created, and the accessors return null.
  if (!printer_) return;
  DWORD value = 0;
  quessa_ = ReadDword(printer_, nullptr, u"QuessaPrinter", &value) && value != 0 ? 1 : 0;
  if (!context_) {
    // The context must exist and be loaded first, because both editors receive a raw pointer to
    // it.
    context_ = std::make_unique<PrintSchemaContext>(printerName_.c_str(), printer_, quessa_);
    context_->Load();
  }
  if (!ticket_) ticket_ = std::make_unique<TicketEditor>(context_.get());
  if (!capabilities_)
    capabilities_ = std::make_unique<CapabilitiesEditor>(printerName_.c_str(), printer_, context_.get(), quessa_);
}

void PrintSchemaEditor::Release() {
  // The editors go before the context they point to. The printer handle is only forgotten, not
  // closed. A second call, as from the destructor, finds nothing left to do.
  capabilities_.reset();
  ticket_.reset();
  context_.reset();
  printerName_.clear();
  printer_ = nullptr;
}

DWORD PagesPerSheetIndex(int32_t pages) {
  // The index is a position in the list of counts, not the count itself: 4 pages give 3, 16 give
  // 6, and 8 gives 0.
  switch (pages) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 6: return 4;
    case 9: return 5;
    case 16: return 6;
    default: return 0;
  }
}

}  // namespace cfg
