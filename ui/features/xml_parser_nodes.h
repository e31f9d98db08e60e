// Small readers over the platform's XML DOM shared by the helper-XML
// interpreters and section readers: element children, names and texts.
#pragma once
#include <string>
#include <vector>

#include "win32/oleauto.h"
#include "win32/strings.h"
#include "win32/xml.h"

namespace xmlnodes {

// The element children of a node, each with its own reference.
class Elements {
 public:
  explicit Elements(IXMLDOMNode* parent) {
    if (!parent) return;
    IXMLDOMNode* child = nullptr;
    if (FAILED(parent->get_firstChild(&child))) return;
    while (child) {
      DOMNodeType type = NODE_INVALID;
      child->get_nodeType(&type);
      IXMLDOMNode* next = nullptr;
      child->get_nextSibling(&next);
      if (type == NODE_ELEMENT)
        nodes_.push_back(child);
      else
        child->Release();
      child = next;
    }
  }
  ~Elements() {
    for (IXMLDOMNode* n : nodes_) n->Release();
  }
  Elements(const Elements&) = delete;
  Elements& operator=(const Elements&) = delete;
  size_t size() const { return nodes_.size(); }
  IXMLDOMNode* operator[](size_t i) const { return nodes_[i]; }
  std::vector<IXMLDOMNode*>::const_iterator begin() const { return nodes_.begin(); }
  std::vector<IXMLDOMNode*>::const_iterator end() const { return nodes_.end(); }

 private:
  std::vector<IXMLDOMNode*> nodes_;
};

inline std::u16string Name(IXMLDOMNode* node) {
  std::u16string out;
  BSTR name = nullptr;
  if (node && SUCCEEDED(node->get_nodeName(&name)) && name) out.assign(name, SysStringLen(name));
  SysFreeString(name);
  return out;
}

inline bool Text(IXMLDOMNode* node, std::u16string* out) {
  BSTR text = nullptr;
  const bool ok = node && SUCCEEDED(node->get_text(&text)) && text;
  if (ok && out) out->assign(text, SysStringLen(text));
  SysFreeString(text);
  return ok;
}

inline std::u16string TextOf(IXMLDOMNode* node) {
  std::u16string out;
  Text(node, &out);
  return out;
}

// The first child element of that name (letter case ignored), with its own
// reference; null when there is none.
inline IXMLDOMNode* Child(IXMLDOMNode* parent, const char16_t* name) {
  Elements children(parent);
  for (IXMLDOMNode* c : children)
    if (_wcsicmp(Name(c).c_str(), name) == 0) {
      c->AddRef();
      return c;
    }
  return nullptr;
}

inline bool ChildText(IXMLDOMNode* parent, const char16_t* name, std::u16string* out) {
  IXMLDOMNode* child = Child(parent, name);
  if (!child) return false;
  const bool ok = Text(child, out);
  child->Release();
  return ok;
}

inline bool Equal(const std::u16string& a, const char16_t* b) { return _wcsicmp(a.c_str(), b) == 0; }
inline bool StartsWith(const std::u16string& text, const char16_t* prefix) {
  const size_t n = std::char_traits<char16_t>::length(prefix);
  return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}
// Letter case ignored.
inline bool Contains(const std::u16string& text, const char16_t* part) {
  std::u16string a = text, b = part;
  for (char16_t& c : a)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  for (char16_t& c : b)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return a.find(b) != std::u16string::npos;
}

// A decimal number with the usual leading-digits rule (text that does not
// start with a digit, after an optional sign, gives 0).
inline int32_t Number(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// "Feature.Option" split at its first full stop, each part at most 79
// characters; without a full stop the option part is empty.
inline void SplitReference(const std::u16string& text, std::u16string* feature, std::u16string* option) {
  const size_t dot = text.find(u'.');
  *feature = text.substr(0, dot).substr(0, 79);
  *option = dot == std::u16string::npos ? std::u16string() : text.substr(dot + 1).substr(0, 79);
}

}  // namespace xmlnodes
