// The helper XML's state interpreter: the same macro language run without
// touching any tree item. Switches test values the parser holds (media type,
// print-quality group, locale) and the statements' outcome is kept in the
// parser's rule state, where the engine, the tabs and the UI object read it.
#include <cstring>

#include "foundation/xml_parser_base.h"
#include "ui/features/jx_xml_parser.h"
#include "xml_parser_nodes.h"

using xmlnodes::Contains;
using xmlnodes::Elements;
using xmlnodes::Equal;

namespace {

// Statement-by-call chains of a file that calls itself stop here instead of
// exhausting the stack.
constexpr int kMaxStateDepth = kMaxMacroCallDepth;
thread_local int g_stateDepth = 0;

struct DepthGuard {
  bool ok;
  DepthGuard() : ok(++g_stateDepth <= kMaxStateDepth) {}
  ~DepthGuard() { --g_stateDepth; }
};

void CopyField(char16_t* field, size_t units, const std::u16string& text) {
  std::memset(field, 0, units * sizeof(char16_t));
  text.copy(field, units - 1);
}

// The group number after the first "_" of a print-quality group reference.
int32_t GroupNumber(const std::u16string& text) {
  const size_t underscore = text.find(u'_');
  return underscore == std::u16string::npos ? 0 : xmlnodes::Number(text.substr(underscore + 1));
}

// Every entry of the list, each with its own reference (the list's own
// cursor is not used: a macro may call into the same list).
std::vector<IXMLDOMNode*> Entries(IXMLDOMNodeList* list) {
  std::vector<IXMLDOMNode*> out;
  LONG length = 0;
  if (!list || FAILED(list->get_length(&length))) return out;
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* node = nullptr;
    if (list->get_item(i, &node) == S_OK && node) out.push_back(node);
  }
  return out;
}

void ReleaseNodes(std::vector<IXMLDOMNode*>& nodes) {
  for (IXMLDOMNode* n : nodes) n->Release();
  nodes.clear();
}

}  // namespace

int CJXXmlParser::RunStateMacro(IXMLDOMNodeList* list, const char16_t* name) {
  DepthGuard guard;
  if (!guard.ok || !list || !name) return 0;
  std::vector<IXMLDOMNode*> entries = Entries(list);
  int found = 0;
  for (IXMLDOMNode* entry : entries) {
    Elements children(entry);
    for (IXMLDOMNode* child : children) {
      const std::u16string element = xmlnodes::Name(child);
      std::u16string text;
      if (element.empty() || !xmlnodes::Text(child, &text)) break;
      if (element == u"name") {
        if (!Equal(text, name)) break;
        found = 1;
      } else if (element == u"switch") {
        EvaluateStateSwitch(child);
      } else {
        ExecuteStateStatement(child);
      }
    }
    if (found) break;
  }
  ReleaseNodes(entries);
  return found;
}

int CJXXmlParser::RunNamedEntryMacros(IXMLDOMNodeList* list, const char16_t* name) {
  DepthGuard guard;
  if (!guard.ok || !list || !name) return 0;
  std::vector<IXMLDOMNode*> entries = Entries(list);
  int found = 0;
  for (IXMLDOMNode* entry : entries) {
    Elements children(entry);
    for (IXMLDOMNode* child : children) {
      const std::u16string element = xmlnodes::Name(child);
      std::u16string text;
      if (element.empty() || !xmlnodes::Text(child, &text)) break;
      if (element == u"name") {
        if (!Equal(text, name)) break;
        found = 1;
      } else if (element == u"macro_name") {
        if (text.empty()) break;
        RunStateMacro(section(kXmlMacros), text.c_str());
      }
    }
    if (found) break;
  }
  ReleaseNodes(entries);
  return found;
}

int CJXXmlParser::RunNamedEntryMacros(const char16_t* event, IJXCoreUIHelper*) {
  const int found = RunNamedEntryMacros(section(kXmlEvents), event);
  if (found) admin.present = 1;
  return found;
}

bool CJXXmlParser::HasMacro(const char16_t* name) {
  IXMLDOMNode* macro = nullptr;
  if (!FindNodeByName(section(kXmlMacros), name, &macro)) return false;
  macro->Release();
  return true;
}

void CJXXmlParser::ExecuteStateStatement(IXMLDOMNode* statement) {
  const std::u16string element = xmlnodes::Name(statement);
  std::u16string text;
  if (element.empty() || element[0] < u'a' || element[0] > u'z') return;
  if (!xmlnodes::Text(statement, &text) || text.empty()) return;
  const std::u16string group = u"PrintQualityGroup", turbo = u"JXTurboMode", photo = u"JXPhotoPaperPrinting";
  if (Equal(element, u"call")) {
    RunStateMacro(section(kXmlMacros), text.c_str());
  } else if (Equal(element, u"disable") || Equal(element, u"enable")) {
    const int32_t state = Equal(element, u"disable") ? 2 : 0;
    if (Contains(group, text.c_str())) printQualityGroupState = state;
    if (Contains(turbo, text.c_str())) admin.turboModeState = state;
    if (Contains(photo, text.c_str())) admin.photoPaperState = state;
  } else if (Equal(element, u"hide")) {
    if (Contains(group, text.c_str())) printQualityGroupState = 1;
  } else if (Equal(element, u"enable_option") || Equal(element, u"hide_option")) {
    if (!Contains(text, group.c_str())) return;
    const int32_t number = GroupNumber(text);
    if (number >= 1 && number <= 6) admin.groupHidden[number - 1] = Equal(element, u"hide_option") ? 1 : 0;
  } else if (Equal(element, u"map_option")) {
    printQualityGroupValue = text.substr(0, 255);
  } else if (Equal(element, u"unmap_option")) {
    printQualityImportValue = text.substr(0, 255);
  } else if (Equal(element, u"select_option")) {
    RecordStateSelection(text);
  }
}

void CJXXmlParser::RecordStateSelection(const std::u16string& text) {
  if (Contains(text, u"PrintQualityGroup")) admin.groupIndex = text.size() > 255 ? 0 : GroupNumber(text) - 1;
  if (text.size() > 255) return;
  const size_t dot = text.find(u'.');
  const std::u16string option = dot == std::u16string::npos ? std::u16string() : text.substr(dot + 1);
  const bool fits = option.size() < 80;
  if (fits && Contains(text, u"Resolution")) CopyField(admin.resolution, 80, option);
  if (fits && Contains(text, u"JCLQuickel")) CopyField(admin.quickel, 80, option);
  if (fits && Contains(text, u"Quickel")) CopyField(admin.quickel, 80, option);
  if (fits && Contains(text, u"JXLpiSelection")) CopyField(admin.lpiSelection, 80, option);
  if (fits && Contains(text, u"PrintQuality")) CopyField(admin.printQuality, 80, option);
  if (Contains(text, u"JXTurboMode") && Contains(text, u".Off")) admin.turboModeOff = 1;
  if (Contains(text, u"JXPhotoPaperPrinting")) {
    if (Contains(text, u".Lumarex"))
      admin.photoMode = 0;
    else if (Contains(text, u".2400x1200dpi"))
      admin.photoMode = 1;
  }
  if (captureSelection) capturedOption = text;
}

void CJXXmlParser::EvaluateStateSwitch(IXMLDOMNode* switchNode) {
  std::u16string variable;
  if (!xmlnodes::ChildText(switchNode, u"name", &variable)) return;
  std::u16string value;
  if (Equal(variable, u"MediaType")) {
    value = mediaTypeValue;
  } else if (Equal(variable, u"PrintQualityGroup") || Equal(variable, u"PrintQualityExport")) {
    value = printQualityGroupValue;
  } else if (Equal(variable, u"PrintQualityImport")) {
    value = printQualityImportValue;
  } else if (Equal(variable, u"LocaleID")) {
    const std::string digits = std::to_string(GetSystemCountryCode());
    value.assign(digits.begin(), digits.end());
  } else if (Equal(variable, u"CountryGroup")) {
    value = IsEuropeanUnionCountry() ? u"1" : u"0";
  } else {
    return;
  }
  Elements children(switchNode);
  for (IXMLDOMNode* c : children) {
    if (xmlnodes::Name(c) != u"case") continue;
    bool active = false;
    Elements statements(c);
    for (IXMLDOMNode* s : statements) {
      if (xmlnodes::Name(s) == u"name") {
        if (Equal(xmlnodes::TextOf(s), value.c_str())) active = true;
      } else if (active) {
        ExecuteStateStatement(s);
      }
    }
    if (active) return;
  }
  IXMLDOMNode* fallback = xmlnodes::Child(switchNode, u"case_default");
  if (!fallback) return;
  {
    Elements statements(fallback);
    for (IXMLDOMNode* s : statements) {
      if (xmlnodes::Name(s) == u"name") break;
      ExecuteStateStatement(s);
    }
  }
  fallback->Release();
}

bool CJXXmlParser::EvaluateDefaultOption(IXMLDOMNode* element, std::u16string* option) {
  IXMLDOMNode* switchNode = xmlnodes::Child(element, u"switch");
  if (!switchNode) return false;
  captureSelection = 1;
  capturedOption.clear();
  EvaluateStateSwitch(switchNode);
  captureSelection = 0;
  switchNode->Release();
  if (capturedOption.empty()) return false;
  if (option) *option = capturedOption.substr(0, 255);
  return true;
}

void CJXXmlParser::SetCountryCode(int32_t code) { countryCode_ = code; }
