// Readers of the helper XML's other sections: printing shortcuts and their
// document features, presets, media groups, PML object identifiers, and the
// media-type tree of the Paper/Quality tab.
#include "foundation/byte_codec.h"
#include "foundation/feature_list.h"
#include "ui/core/base/jx_utility.h"
#include "ui/features/jx_tree_view.h"
#include "ui/features/jx_xml_parser.h"
#include "win32/commctrl.h"
#include "win32/resources.h"
#include "win32/user.h"
#include "xml_parser_nodes.h"

using xmlnodes::Elements;
using xmlnodes::Equal;

namespace {

bool NumberChild(IXMLDOMNode* parent, const char16_t* name, int32_t* out) {
  std::u16string text;
  if (!xmlnodes::ChildText(parent, name, &text)) return false;
  if (out) *out = xmlnodes::Number(text);
  return true;
}

// The texts of the element's children of that name.
std::vector<std::u16string> ChildTexts(IXMLDOMNode* parent, const char16_t* name) {
  std::vector<std::u16string> out;
  Elements children(parent);
  for (IXMLDOMNode* c : children)
    if (Equal(xmlnodes::Name(c), name)) out.push_back(xmlnodes::TextOf(c));
  return out;
}

}  // namespace

bool ReadEMFOptionNames(XMLParserBase* parser, std::vector<std::u16string>* names) {
  if (names) names->clear();
  IXMLDOMNodeList* list = parser ? parser->section(kXmlEmfSpoolOptions) : nullptr;
  LONG length = 0;
  if (!list || FAILED(list->get_length(&length)) || length <= 0) return false;
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* entry = nullptr;
    if (list->get_item(i, &entry) != S_OK || !entry) continue;
    std::u16string name;
    // An entry without a name is kept as an empty one: the rules skip it.
    xmlnodes::ChildText(entry, u"name", &name);
    entry->Release();
    if (names) names->push_back(name);
  }
  return true;
}

bool CJXXmlParser::GetNameText(IXMLDOMNode* entry, std::u16string* name) {
  std::u16string text;
  if (!xmlnodes::ChildText(entry, u"name", &text) || text.empty() || text.size() > 255) return false;
  if (name) *name = text;
  return true;
}

bool CJXXmlParser::GetElementName(IXMLDOMNode* docSetting, std::u16string* name) {
  std::u16string ignored;
  xmlnodes::ChildText(docSetting, u"resource_id", &ignored);
  return GetNameText(docSetting, name);
}

bool CJXXmlParser::GetResourceId(IXMLDOMNode* entry, int32_t* id) {
  if (!GetNameText(entry, nullptr)) return false;
  return NumberChild(entry, u"resource_id", id);
}

bool CJXXmlParser::GetBitmapId(IXMLDOMNode* docSetting, int32_t* id) {
  std::u16string text;
  if (!xmlnodes::ChildText(docSetting, u"bitmap_id", &text)) return false;
  if (id) *id = text.empty() ? -1 : xmlnodes::Number(text);
  return true;
}

bool CJXXmlParser::ReadDocOption(IXMLDOMNode* docOption, std::u16string* name, int32_t* bitmapId,
                                 int32_t* resourceId) {
  std::u16string text;
  if (!xmlnodes::ChildText(docOption, u"name", &text)) return false;
  if (name) *name = text.substr(0, 255);
  NumberChild(docOption, u"bitmap_id", bitmapId);
  NumberChild(docOption, u"resource_id", resourceId);
  return true;
}

bool CJXXmlParser::ReadDocFeatureBasic(IXMLDOMNode* docFeature, XmlDocFeature* out) {
  if (!docFeature || !out) return false;
  std::u16string text;
  if (!xmlnodes::ChildText(docFeature, u"name", &text)) return false;
  out->name = text.substr(0, 255);
  NumberChild(docFeature, u"resource_id", &out->resourceId);
  NumberChild(docFeature, u"help_id", &out->helpId);
  if (xmlnodes::ChildText(docFeature, u"hidden", &text)) out->hidden = text.substr(0, 255);
  if (xmlnodes::ChildText(docFeature, u"select_option", &text))
    out->selectedOption = text.substr(0, 255);
  else
    EvaluateDefaultOption(docFeature, &out->selectedOption);
  Elements children(docFeature);
  for (IXMLDOMNode* c : children) {
    if (!Equal(xmlnodes::Name(c), u"DocOption")) continue;
    std::u16string name;
    int32_t bitmap = 0, resource = 0;
    if (!ReadDocOption(c, &name, &bitmap, &resource)) return false;
    out->optionNames.push_back(name);
    out->optionBitmapIds.push_back(bitmap);
    out->optionResourceIds.push_back(resource);
  }
  for (size_t i = 0; i < out->optionNames.size(); ++i)
    if (!out->selectedOption.empty() && Equal(out->optionNames[i], out->selectedOption.c_str())) {
      out->selectedIndex = static_cast<int32_t>(i);
      break;
    }
  return true;
}

bool CJXXmlParser::ReadDocFeature(IXMLDOMNode* docFeature, XmlDocFeature* out) {
  if (!ReadDocFeatureBasic(docFeature, out)) return false;
  std::u16string text;
  if (xmlnodes::ChildText(docFeature, u"Disabled", &text)) out->disabled = text.substr(0, 255);
  return true;
}

bool CJXXmlParser::ListDocFeatureDefaults(IXMLDOMNode* docSetting, std::vector<std::u16string>* names,
                                          std::vector<std::u16string>* options) {
  if (!docSetting || !names || !options) return false;
  Elements children(docSetting);
  for (IXMLDOMNode* c : children) {
    if (!Equal(xmlnodes::Name(c), u"DocFeature")) continue;
    std::u16string name, option;
    if (!xmlnodes::ChildText(c, u"name", &name)) return false;
    if (!xmlnodes::ChildText(c, u"select_option", &option)) EvaluateDefaultOption(c, &option);
    names->push_back(name.substr(0, 255));
    options->push_back(option.substr(0, 255));
  }
  return true;
}

bool CJXXmlParser::ReadPreset(IXMLDOMNode* preset, HMODULE strings, std::u16string* displayName,
                              std::vector<std::u16string>* settings) {
  constexpr size_t kPresetChars = 81;
  std::u16string name;
  if (!xmlnodes::ChildText(preset, u"name", &name) || name.empty() || !displayName || !settings) return false;
  int32_t id = 0;
  if (strings && NumberChild(preset, u"resource_id", &id)) {
    char16_t text[256] = {};
    if (LoadStringW(strings, static_cast<UINT>(id), text, 256) > 0 && text[0]) name = text;
  }
  bool whole = name.size() <= kPresetChars;
  *displayName = name.substr(0, kPresetChars);
  for (std::u16string& s : ChildTexts(preset, u"setting")) {
    whole = whole && s.size() <= kPresetChars;
    settings->push_back(s.substr(0, kPresetChars));
  }
  return whole;
}

bool CJXXmlParser::ReadSettingList(IXMLDOMNode* element, std::vector<std::u16string>* settings) {
  if (!element || !settings) return false;
  *settings = ChildTexts(element, u"setting");
  return true;
}

bool CJXXmlParser::ReadPmlOid(IXMLDOMNode* entry, std::u16string* name, std::u16string* oid) {
  return xmlnodes::ChildText(entry, u"pmlname", name) && xmlnodes::ChildText(entry, u"oidvalue", oid);
}

int CJXXmlParser::FindMediaGroup(const char16_t* group, IXMLDOMNode** first) {
  if (first) *first = nullptr;
  if (!XMLParserBase::loaded() || !group || !first) return 0;
  IXMLDOMNodeList* groups = section(kXmlGroups);
  LONG length = 0;
  if (!groups || FAILED(groups->get_length(&length))) return 0;
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* entry = nullptr;
    if (groups->get_item(i, &entry) != S_OK || !entry) continue;
    Elements children(entry);
    entry->Release();
    if (children.size() && Equal(xmlnodes::TextOf(children[0]), group)) {
      children[0]->AddRef();
      *first = children[0];
      return 1;
    }
  }
  return 0;
}

int CJXXmlParser::ReadMediaGroupLists(IXMLDOMNode* first, std::vector<std::u16string>* listOne,
                                      std::vector<std::u16string>* listTwo) {
  if (!first) return 0;
  int copied = 0;
  IXMLDOMNode* node = nullptr;
  first->get_nextSibling(&node);
  std::vector<std::u16string>* lists[2] = {listOne, listTwo};
  for (int k = 0; k < 2 && node; ++k) {
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    while (node && type != NODE_ELEMENT) {
      IXMLDOMNode* next = nullptr;
      node->get_nextSibling(&next);
      node->Release();
      node = next;
      if (node) node->get_nodeType(&type);
    }
    if (!node) break;
    Elements texts(node);
    for (IXMLDOMNode* t : texts) {
      if (lists[k]) lists[k]->push_back(xmlnodes::TextOf(t));
      copied = 1;
    }
    IXMLDOMNode* next = nullptr;
    node->get_nextSibling(&next);
    node->Release();
    node = next;
  }
  if (node) node->Release();
  return copied;
}

int CJXXmlParser::GetMediaTypeDisplayName(IJXCoreUIHelper* helper, const char16_t* media, std::u16string* name) {
  if (!helper || !media) return kCoreFailed;
  char16_t** keywords = nullptr;
  char16_t** names = nullptr;
  int32_t keywordCount = 0, nameCount = 0;
  const int a = helper->EnumOptions(u"MediaType", &keywords, &keywordCount, -1, 1);
  const int b = helper->EnumOptionDisplayNames(u"MediaType", &names, &nameCount, 1);
  int result = kCoreFailed;
  if (a == kCoreOk && b == kCoreOk && keywords && names && keywordCount == nameCount) {
    result = kCoreOptionTextIsResourceId;
    for (int32_t i = 0; i < keywordCount; ++i)
      if (keywords[i] && _wcsicmp(keywords[i], media) == 0) {
        if (name) *name = std::u16string(names[i] ? names[i] : u"").substr(0, 81);
        result = kCoreOk;
        break;
      }
  }
  FreePointerArray(reinterpret_cast<void**>(keywords), keywordCount);
  FreePointerArray(reinterpret_cast<void**>(names), nameCount);
  return result;
}

int CJXXmlParser::FillMediaTypeTree(HWND tree, IJXCoreUIHelper* helper, HMODULE strings,
                                    const std::vector<std::u16string>* jctMedia) {
  IXMLDOMNodeList* groups = section(kXmlGroups);
  LONG length = 0;
  if (!tree || !groups || FAILED(groups->get_length(&length))) return 1;
  CJXUtility::ResetTreeInsertion();
  auto stringOf = [&](IXMLDOMNode* node) {
    char16_t text[256] = {};
    if (strings) LoadStringW(strings, static_cast<UINT>(xmlnodes::Number(xmlnodes::TextOf(node))), text, 256);
    return std::u16string(text);
  };
  auto expand = [&](HTREEITEM item) {
    if (item) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  };
  auto allowed = [&](const std::u16string& media) {
    if (!jctMedia || jctMedia->empty()) return true;
    for (const std::u16string& m : *jctMedia)
      if (Equal(m, media.c_str())) return true;
    return false;
  };
  for (LONG g = 0; g < length; ++g) {
    IXMLDOMNode* group = nullptr;
    if (groups->get_item(g, &group) != S_OK || !group) continue;
    Elements children(group);
    group->Release();
    for (IXMLDOMNode* c : children) {
      const std::u16string element = xmlnodes::Name(c);
      if (element == u"resource_id") {
        HTREEITEM root = CJXUtility::InsertTreeItem(tree, stringOf(c).c_str(), 1);
        expand(root);
        if (root) SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(root));
      } else if (element == u"name") {
        std::u16string display;
        if (GetMediaTypeDisplayName(helper, xmlnodes::TextOf(c).c_str(), &display) == kCoreOk)
          expand(CJXUtility::InsertTreeItem(tree, display.c_str(), 2));
      } else if (element == u"subgroup") {
        // With a job-capability list the header waits for its first media
        // type, so a subgroup left without any never shows (and the tree's
        // insertion anchors never point at a deleted item).
        const bool filtered = jctMedia && !jctMedia->empty();
        std::u16string header;
        bool headerPending = false;
        Elements members(c);
        for (IXMLDOMNode* m : members) {
          const std::u16string kind = xmlnodes::Name(m);
          if (kind == u"resource_id") {
            header = stringOf(m);
            headerPending = true;
            if (!filtered) {
              expand(CJXUtility::InsertTreeItem(tree, header.c_str(), 2));
              headerPending = false;
            }
          } else if (kind == u"name") {
            const std::u16string media = xmlnodes::TextOf(m);
            std::u16string display;
            if (!allowed(media) || GetMediaTypeDisplayName(helper, media.c_str(), &display) != kCoreOk) continue;
            if (headerPending) {
              expand(CJXUtility::InsertTreeItem(tree, header.c_str(), 2));
              headerPending = false;
            }
            CJXUtility::InsertTreeItem(tree, display.c_str(), 3);
          }
        }
      }
    }
  }
  return 1;
}
