// Shared pieces of the DOM over libxml2: the document state that keeps the
// libxml2 tree alive for every node object, and text helpers.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../com/utf16.h"
#include "win32/xml.h"

namespace platform::xmldom {

// Settings of a document object, kept across loads.
struct Settings {
  bool preserveWhiteSpace = false;
  bool validateOnParse = true;
  bool resolveExternals = false;  // recorded only: externals are never resolved
  bool async = true;
  std::u16string selectionLanguage = u"XPath";
  std::u16string selectionNamespaces;
  bool prohibitDtd = false;
};

// One libxml2 tree. Nodes taken out of the tree (removed, replaced, created
// and not yet inserted) are kept here and freed with the tree, so that a node
// object never points at freed memory.
class DocState {
 public:
  DocState(xmlDocPtr doc, std::shared_ptr<Settings> settings) : doc_(doc), settings_(std::move(settings)) {}
  ~DocState();
  DocState(const DocState&) = delete;
  DocState& operator=(const DocState&) = delete;

  xmlDocPtr doc() const { return doc_; }
  Settings& settings() { return *settings_; }
  std::shared_ptr<Settings> sharedSettings() const { return settings_; }
  void Detached(xmlNodePtr node) { detached_.insert(node); }

 private:
  xmlDocPtr doc_;
  std::shared_ptr<Settings> settings_;
  std::set<xmlNodePtr> detached_;
};

inline std::u16string FromXml(const xmlChar* s) {
  return s ? comutil::Utf8To16(reinterpret_cast<const char*>(s)) : std::u16string();
}
// Texts given in are read up to their terminator, so callers may pass plain
// literals where a BSTR is expected.
inline std::string ToXml(const WCHAR* s) { return comutil::Utf16To8(std::u16string_view(s ? s : u"")); }
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

inline HRESULT ReturnBstr(const std::u16string& s, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Creates the COM object for a libxml2 node (a document node gives a
// document object sharing the state).
HRESULT WrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, REFIID riid, void** out);
HRESULT WrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, IXMLDOMNode** out);

// A node list over a snapshot of nodes.
HRESULT MakeNodeList(const std::shared_ptr<DocState>& state, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** out);
// The attribute map of an element.
HRESULT MakeAttributeMap(const std::shared_ptr<DocState>& state, xmlNodePtr element, IXMLDOMNamedNodeMap** out);

// XPath over the document (positions 1-based); prefixes bound from the
// selection namespaces, then from the document's own declarations.
HRESULT SelectNodes(const std::shared_ptr<DocState>& state, xmlNodePtr context, const std::string& query,
                    std::vector<xmlNodePtr>* result);

// The DOM class objects, registered as built-in COM classes.
HRESULT CreateDocument(REFIID riid, void** ppv);
HRESULT CreateSaxReader(REFIID riid, void** ppv);

// Reads bytes of a file named by a Windows path or a file: URL. Other URLs
// are refused (nothing is fetched over the network).
HRESULT ReadSource(const std::u16string& url, std::string* bytes);

// libxml2 parse options for every document: no network, no DTD loading, no
// entity substitution (entity references stay references, so no external
// entity is ever read), bounded expansion (no XML_PARSE_HUGE).
int ParseOptions(bool preserveWhiteSpace);

}  // namespace platform::xmldom
