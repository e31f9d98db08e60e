// The DOM node, element, attribute, text, comment, processing-instruction
// and document objects over libxml2. One class serves every node kind; it
// answers QueryInterface only for the interfaces of its node's kind.
#include <libxml/xmlsave.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <new>
#include <unistd.h>

#include "dom_internal.h"
#include "platform/paths.h"

namespace platform::xmldom {

// Every DomNode holds a shared_ptr to its DocState, so this runs only when no node object stands
// on the tree any more. Nodes therefore stay valid for as long as a caller holds one of them, even
// after the document object itself is gone.
DocState::~DocState() {
  // Free the detached subtrees first (their names may live in the tree's
  // dictionary), then the tree. A detached node that was inserted again has
  // a parent by now and goes with its new tree.
  std::vector<xmlNodePtr> roots;
  // The roots are picked out before anything is freed. A recorded node may by now sit inside
  // another recorded subtree; freeing that subtree frees the node too, so reading its parent field
  // in the same loop as the freeing would touch released memory.
  for (xmlNodePtr n : detached_)
    if (!n->parent) roots.push_back(n);
  for (xmlNodePtr n : roots) {
    if (n->type == XML_ATTRIBUTE_NODE)
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
    else
      xmlFreeNode(n);
  }
  if (doc_) xmlFreeDoc(doc_);
}

// XML_PARSE_NOENT is not among the options, so entity references stay in the tree as nodes of
// their own, which CollectText and ClearOwners deal with. NOERROR and NOWARNING only keep libxml2
// from printing; Parse still reads the error from the parser context.
int ParseOptions(bool preserveWhiteSpace) {
  int o = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  if (!preserveWhiteSpace) o |= XML_PARSE_NOBLANKS;
  return o;
}

// Turns a url or Windows path into a Linux path and reads the whole file as raw bytes, leaving the
// encoding for the parser to settle. The bytes are written only on the success path; on failure
// the caller gets just the HRESULT, which load turns into a parse error object.
HRESULT ReadSource(const std::u16string& url, std::string* bytes) {
  std::u16string path = url;
  // Only the path side is lowered, and only for A to Z, so the prefix passed in must itself be
  // lower case.
  auto startsNoCase = [&](const char16_t* p) {
    size_t n = comutil::Len16(p);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      char16_t c = path[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != p[i]) return false;
    }
    return true;
  };
  if (startsNoCase(u"file:///")) {
    path = path.substr(8);
  } else if (startsNoCase(u"file://")) {
    path = path.substr(7);
  } else {
    size_t colon = path.find(u':');
    if (colon != std::u16string::npos && colon > 1) return E_ACCESSDENIED;  // http:, ftp: ...: never fetched
  }
  std::string linux;
  DWORD err = ResolveWindowsPath(path, linux);
  if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
  std::ifstream in(linux, std::ios::binary);
  if (!in) return XML_E_FILENOTFOUND;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return S_OK;
}

namespace {

// A private interface id through which a node object finds its own class
// behind an interface pointer handed in by a caller.
constexpr GUID kIID_DomNodeImpl = {0x6b1f2e71, 0x3c4d, 0x4a8e, {0x9d, 0x21, 0x5e, 0x7a, 0x10, 0x44, 0x2b, 0x93}};

// Plain record of one parse result, filled in by load or Parse and read by the caller through COM.
// A fresh object has code 0 and empty strings, which is what a successful parse reports. It starts
// with one reference, which SetError takes over; the caller's references from get_parseError are
// counted on top, so an error object outlives the next load if someone still holds it.
class ParseErrorObject final : public IXMLDOMParseError {
 public:
  LONG code = 0, line = 0, linepos = 0, filepos = 0;
  std::u16string url, reason, srcText;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IXMLDOMParseError) {
      *ppv = static_cast<IXMLDOMParseError*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { if (n) *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_errorCode(LONG* v) override { if (!v) return E_POINTER; *v = code; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_url(BSTR* v) override { return ReturnBstr(url, v); }
  HRESULT STDMETHODCALLTYPE get_reason(BSTR* v) override { return ReturnBstr(reason, v); }
  HRESULT STDMETHODCALLTYPE get_srcText(BSTR* v) override { return ReturnBstr(srcText, v); }
  HRESULT STDMETHODCALLTYPE get_line(LONG* v) override { if (!v) return E_POINTER; *v = line; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_linepos(LONG* v) override { if (!v) return E_POINTER; *v = linepos; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_filepos(LONG* v) override { if (!v) return E_POINTER; *v = filepos; return S_OK; }

 private:
  std::atomic<ULONG> refs_{1};
};

// The node kinds whose value sits directly in the content field. Attributes are not among them:
// their value is a list of child nodes, so callers test for them separately.
bool IsTextLike(xmlElementType t) {
  return t == XML_TEXT_NODE || t == XML_CDATA_SECTION_NODE || t == XML_COMMENT_NODE || t == XML_PI_NODE;
}

// Builds the name as written in markup, prefix and all. A node with prefix x and name item gives
// x:item. A node without a namespace gives its bare name, which may itself contain a colon when it
// came from createElement. Attribute lookup and tag searches compare this string, not the
// namespace URI.
std::string QName(xmlNodePtr n) {
  std::string name = n->name ? reinterpret_cast<const char*>(n->name) : "";
  if (n->ns && n->ns->prefix) return std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + name;
  return name;
}

DOMNodeType DomType(xmlNodePtr n) {
  switch (n->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_NODE: case XML_ENTITY_DECL: return NODE_ENTITY;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE: case XML_HTML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_TYPE_NODE: case XML_DTD_NODE: return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE: return NODE_NOTATION;
    default: return NODE_INVALID;
  }
}

// Text of a subtree. Entity references contribute their internal entity's
// replacement text only (external entities are never read).
void CollectText(xmlNodePtr n, std::string& out, int depth) {
  // The cap bounds the recursion on deeply nested input. The first call passes 0, so text more
  // than 64 element levels further down is left out of the result without an error.
  if (depth > 64) return;
  for (xmlNodePtr c = n->children; c; c = c->next) {
    switch (c->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (c->content) out += reinterpret_cast<const char*>(c->content);
        break;
      case XML_ELEMENT_NODE:
        CollectText(c, out, depth + 1);
        break;
      case XML_ENTITY_REF_NODE: {
        xmlEntityPtr e = xmlGetDocEntity(c->doc, c->name);
        if (e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content) out += reinterpret_cast<const char*>(e->content);
        break;
      }
      // Comments and processing instructions add nothing, so an element holding a, then a child b
      // holding c, then a comment yields ac.
      default:
        break;
    }
  }
}

// Strips the four XML white space characters from both ends. For two blanks, ab and one blank, a
// is 2 and b is 3, so substr takes b - a + 1 = 2 characters. A string of nothing but white space
// returns early as empty, since there is no first character to measure from.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Converts any variant that can become a string into UTF-8. The result is an empty string both for
// failure and for empty text, so callers must look at hr before they use it. VARIANT_ALPHABOOL
// asks for booleans as words instead of numbers.
std::string VariantText(const VARIANT& v, HRESULT* hr) {
  VARIANT t;
  VariantInit(&t);
  *hr = VariantChangeType(&t, &v, VARIANT_ALPHABOOL, VT_BSTR);
  if (FAILED(*hr)) return {};
  std::string s = ToXml(t.bstrVal);
  // The converted string belongs to this local variant, so it is released only after ToXml has
  // taken its text.
  VariantClear(&t);
  return s;
}

// Serialises one node (UTF-8, no declaration).
std::string Serialize(xmlNodePtr n) {
  // A document is written child by child, each followed by a line break and without indentation,
  // because dumping it whole would bring in a declaration; SaveText adds that on its own. An
  // attribute comes out as name="value". Any other node is dumped with its subtree.
  xmlBufferPtr buf = xmlBufferCreate();
  // save catches this and answers with E_OUTOFMEMORY.
  if (!buf) throw std::bad_alloc();
  std::string out;
  if (n->type == XML_DOCUMENT_NODE) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
      xmlNodeDump(buf, n->doc ? n->doc : reinterpret_cast<xmlDocPtr>(n), c, 0, 0);
      out.append(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
      out += "\r\n";
      // The same buffer serves every child, so it must be emptied here; otherwise the text of the
      // first child would be appended again with the second.
      xmlBufferEmpty(buf);
    }
  } else if (n->type == XML_ATTRIBUTE_NODE) {
    xmlChar* v = xmlNodeListGetString(n->doc, n->children, 1);
    out = QName(n) + "=\"" + (v ? reinterpret_cast<const char*>(v) : "") + "\"";
    xmlFree(v);
  } else {
    xmlNodeDump(buf, n->doc, n, 0, 0);
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  }
  xmlBufferFree(buf);
  return out;
}

// Each libxml2 node points (through _private) at the one object that stands
// for it, so a node keeps its identity however it is reached. Copies start
// without an object.
void ClearOwners(xmlNodePtr n) {
  // Walks the whole sibling chain from n as well as everything below it. ClearCopy relies on
  // cutting that chain when only one subtree is meant.
  for (; n; n = n->next) {
    n->_private = nullptr;
    if (n->type == XML_ELEMENT_NODE)
      for (xmlAttrPtr a = n->properties; a; a = a->next) ClearOwners(reinterpret_cast<xmlNodePtr>(a));
    // The children of an entity reference are the entity's declaration, which belongs to the DTD
    // and not to this subtree, so the walk stops there.
    if (n->type != XML_ENTITY_REF_NODE) ClearOwners(n->children);
  }
}

// Cuts the node off from its following siblings for the length of the call and then restores the
// link, so that ClearOwners cannot reach past the copied subtree.
void ClearCopy(xmlNodePtr n) {
  if (!n) return;
  xmlNodePtr next = n->next;
  n->next = nullptr;  // only this subtree
  ClearOwners(n);
  n->next = next;
}

// Insert and putref_documentElement use this to refuse putting a node below itself, which would
// turn the tree into a loop. A null n has no ancestors and gives false.
bool IsAncestorOrSelf(xmlNodePtr maybeAncestor, xmlNodePtr n) {
  for (xmlNodePtr p = n; p; p = p->parent)
    if (p == maybeAncestor) return true;
  return false;
}

// Links node under parent before ref (null: at the end), without libxml2's
// merging of adjacent text nodes (which would free a node still referenced).
void LinkBefore(xmlNodePtr parent, xmlNodePtr ref, xmlNodePtr node) {
  // The node must already be unlinked and ref, when given, must be a child of parent, since only
  // the new neighbours' links are written. Just the node's own doc field is set, not those of its
  // descendants, so callers pass nodes of the same document. The parent may also be an attribute
  // or a document cast to a node, because these structures share their leading link fields.
  node->parent = parent;
  node->doc = parent->doc;
  if (!ref) {
    node->prev = parent->last;
    node->next = nullptr;
    if (parent->last) parent->last->next = node;
    else parent->children = node;
    parent->last = node;
  } else {
    node->next = ref;
    node->prev = ref->prev;
    if (ref->prev) ref->prev->next = node;
    else parent->children = node;
    ref->prev = node;
  }
}

// One object stands for one libxml2 node: node_ is the node and state_ keeps the tree around it
// alive. Each base brings its own IXMLDOMNode part, so a cast to IXMLDOMNode must name the path it
// takes, and calls arrive here through whichever base QueryInterface handed out. Node kinds that
// share a method, such as the text and comment interfaces, share one body that looks at
// node_->type where the kinds differ.
class DomNode final : public IXMLDOMDocument3,
                      public IXMLDOMElement,
                      public IXMLDOMAttribute,
                      public IXMLDOMCDATASection,
                      public IXMLDOMComment,
                      public IXMLDOMProcessingInstruction,
                      public IXMLDOMDocumentFragment {
 public:
  // A document object (owns its state, which a load replaces).
  explicit DomNode(std::shared_ptr<Settings> settings) : isDocument_(true) {
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (!d) throw std::bad_alloc();
    // From here on the DocState owns the tree and frees it; node_ is only a view of the same
    // document.
    state_ = std::make_shared<DocState>(d, std::move(settings));
    node_ = reinterpret_cast<xmlNodePtr>(d);
    node_->_private = this;
  }
  // Wraps a node of an existing tree. It takes the node's _private slot only when that is free, so
  // an object that already stands for the node is not pushed aside. WrapNode looks for such an
  // object first.
  DomNode(std::shared_ptr<DocState> state, xmlNodePtr node)
      : isDocument_(node->type == XML_DOCUMENT_NODE), state_(std::move(state)), node_(node) {
    if (!node_->_private) node_->_private = this;
  }
  // The object already standing for a node, if any (not AddRef'd).
  static DomNode* OwnerOf(xmlNodePtr node) { return static_cast<DomNode*>(node->_private); }

  // Finds the DomNode behind a caller's interface pointer. Null and objects of another
  // implementation both give nullptr, which the callers answer with E_INVALIDARG. The result is
  // borrowed and holds only as long as the caller's own reference does.
  static DomNode* From(IUnknown* p) {
    if (!p) return nullptr;
    DomNode* impl = nullptr;
    if (FAILED(p->QueryInterface(kIID_DomNodeImpl, reinterpret_cast<void**>(&impl)))) return nullptr;
    return impl;  // not AddRef'd
  }

  // Fixed route to IXMLDOMNode for every kind except documents. QueryInterface uses the same route
  // for IUnknown, so repeated queries return the same pointer, as COM identity requires.
  IXMLDOMNode* AsNode() { return static_cast<IXMLDOMNode*>(static_cast<IXMLDOMElement*>(this)); }

  // ---- IUnknown ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // This answer is handed out without AddRef, unlike every other one. From never releases what
    // it gets, so adding a reference here would leak one on each call that takes a node argument.
    if (riid == kIID_DomNodeImpl) {
      *ppv = this;
      return S_OK;
    }
    // The kind is read from the node on each query and decides which interfaces exist: a comment
    // answers for IXMLDOMComment and IXMLDOMCharacterData but not for IXMLDOMText. Methods of one
    // kind are thus not normally reached on a node of another kind.
    DOMNodeType t = DomType(node_);
    void* p = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IXMLDOMNode) {
      // Documents go through IXMLDOMDocument3 and all other kinds through AsNode, so the base
      // pointer of a document lies in the same part of the object as its document interfaces.
      p = t == NODE_DOCUMENT ? static_cast<IXMLDOMNode*>(static_cast<IXMLDOMDocument3*>(this)) : AsNode();
    } else if (t == NODE_DOCUMENT && (riid == IID_IXMLDOMDocument || riid == IID_IXMLDOMDocument2 || riid == IID_IXMLDOMDocument3)) {
      p = static_cast<IXMLDOMDocument3*>(this);
    } else if (t == NODE_ELEMENT && riid == IID_IXMLDOMElement) {
      p = static_cast<IXMLDOMElement*>(this);
    } else if (t == NODE_ATTRIBUTE && riid == IID_IXMLDOMAttribute) {
      p = static_cast<IXMLDOMAttribute*>(this);
    } else if ((t == NODE_TEXT || t == NODE_CDATA_SECTION) && riid == IID_IXMLDOMText) {
      p = static_cast<IXMLDOMText*>(this);
    } else if (t == NODE_CDATA_SECTION && riid == IID_IXMLDOMCDATASection) {
      p = static_cast<IXMLDOMCDATASection*>(this);
    } else if ((t == NODE_TEXT || t == NODE_CDATA_SECTION) && riid == IID_IXMLDOMCharacterData) {
      p = static_cast<IXMLDOMCharacterData*>(static_cast<IXMLDOMText*>(this));
    } else if (t == NODE_COMMENT && riid == IID_IXMLDOMComment) {
      p = static_cast<IXMLDOMComment*>(this);
    } else if (t == NODE_COMMENT && riid == IID_IXMLDOMCharacterData) {
      p = static_cast<IXMLDOMCharacterData*>(static_cast<IXMLDOMComment*>(this));
    } else if (t == NODE_PROCESSING_INSTRUCTION && riid == IID_IXMLDOMProcessingInstruction) {
      p = static_cast<IXMLDOMProcessingInstruction*>(this);
    } else if (t == NODE_DOCUMENT_FRAGMENT && riid == IID_IXMLDOMDocumentFragment) {
      p = static_cast<IXMLDOMDocumentFragment*>(this);
    }
    if (!p) return E_NOINTERFACE;
    AddRef();
    *ppv = p;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }

  // ---- IDispatch (late binding is not offered) ----
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { if (n) *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  // ---- IXMLDOMNode ----
  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
    // QName reads the ns field, which only full xmlNode and xmlAttr structures have at that place.
    // The default branch reads just the name, which is among the fields all libxml2 node
    // structures share.
    switch (node_->type) {
      case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE: case XML_PI_NODE: case XML_ENTITY_REF_NODE:
        return ReturnBstr(comutil::Utf8To16(QName(node_)), name);
      case XML_TEXT_NODE: return ReturnBstr(u"#text", name);
      case XML_CDATA_SECTION_NODE: return ReturnBstr(u"#cdata-section", name);
      case XML_COMMENT_NODE: return ReturnBstr(u"#comment", name);
      case XML_DOCUMENT_NODE: return ReturnBstr(u"#document", name);
      case XML_DOCUMENT_FRAG_NODE: return ReturnBstr(u"#document-fragment", name);
      default: return ReturnBstr(FromXml(node_->name), name);
    }
  }
  HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    // Elements, documents and fragments have no value of their own; they report VT_NULL with
    // S_FALSE, which still counts as success for a caller using SUCCEEDED.
    if (node_->type == XML_ATTRIBUTE_NODE || IsTextLike(node_->type)) {
      value->vt = VT_BSTR;
      return ReturnBstr(FromXml(Content()), &value->bstrVal);
    }
    value->vt = VT_NULL;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) override {
    if (node_->type != XML_ATTRIBUTE_NODE && !IsTextLike(node_->type)) return E_FAIL;
    HRESULT hr;
    std::string text = VariantText(value, &hr);
    if (FAILED(hr)) return hr;
    SetContent(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    *type = DomType(node_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
    if (node_->type == XML_ATTRIBUTE_NODE) return Null(parent);  // attributes have no parent in the DOM
    return Wrap(node_->parent, parent);
  }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    std::vector<xmlNodePtr> nodes;
    if (node_->type != XML_ATTRIBUTE_NODE || true)
      for (xmlNodePtr c = node_->children; c; c = c->next)
        if (Visible(c)) nodes.push_back(c);
    return MakeNodeList(state_, std::move(nodes), list);
  }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** out) override {
    // libxml2 keeps the DTD in the child list, so after a document type declaration the first
    // child shown is the node behind it.
    xmlNodePtr c = node_->children;
    while (c && !Visible(c)) c = c->next;
    return Wrap(c, out);
  }
  HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** out) override {
    xmlNodePtr c = node_->last;
    while (c && !Visible(c)) c = c->prev;
    return Wrap(c, out);
  }
  HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** out) override {
    // libxml2 chains the attributes of an element through prev and next, so without this test the
    // neighbouring attribute would show up as a sibling.
    if (node_->type == XML_ATTRIBUTE_NODE) return Null(out);
    xmlNodePtr c = node_->prev;
    while (c && !Visible(c)) c = c->prev;
    return Wrap(c, out);
  }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** out) override {
    if (node_->type == XML_ATTRIBUTE_NODE) return Null(out);
    xmlNodePtr c = node_->next;
    while (c && !Visible(c)) c = c->next;
    return Wrap(c, out);
  }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** map) override {
    if (!map) return E_POINTER;
    *map = nullptr;
    if (node_->type != XML_ELEMENT_NODE) return S_FALSE;
    return MakeAttributeMap(state_, node_, map);
  }
  // Turns refChild into a position for Insert. An empty, null or VT_ERROR variant, the last being
  // how an omitted argument arrives, and an object variant holding a null pointer all mean to
  // append. Other variant types are refused.
  HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out) override {
    xmlNodePtr ref = nullptr;
    if (refChild.vt == VT_UNKNOWN || refChild.vt == VT_DISPATCH) {
      // VT_UNKNOWN and VT_DISPATCH share the same storage in the variant, and every dispatch
      // pointer is also an IUnknown, so reading punkVal serves both.
      if (refChild.punkVal) {
        DomNode* r = From(refChild.punkVal);
        if (!r || r->node_->parent != node_) return E_INVALIDARG;
        ref = r->node_;
      }
    } else if (refChild.vt != VT_EMPTY && refChild.vt != VT_NULL && refChild.vt != VT_ERROR) {
      return E_INVALIDARG;
    }
    return Insert(newChild, ref, out);
  }
  HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) override {
    DomNode* o = From(oldChild);
    if (!o || o->node_->parent != node_ || !newChild) return E_INVALIDARG;
    if (From(newChild) == o) return Wrap(o->node_, out);
    xmlNodePtr next = o->node_->next;
    Unlink(o->node_);
    HRESULT hr = Insert(newChild, next, nullptr);
    if (FAILED(hr)) {  // put the old child back
      LinkBefore(node_, next, o->node_);
      return hr;
    }
    return Wrap(o->node_, out);
  }
  HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    DomNode* c = From(child);
    // The kind test is needed because an attribute's parent field does point to its element, so
    // the parent test alone would let attributes through; they are removed with
    // removeAttributeNode.
    if (!c || c->node_->parent != node_ || c->node_->type == XML_ATTRIBUTE_NODE) return E_INVALIDARG;
    Unlink(c->node_);
    return Wrap(c->node_, out);
  }
  HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) override {
    return Insert(newChild, nullptr, out);
  }
  HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) override {
    if (!has) return E_POINTER;
    bool any = false;
    for (xmlNodePtr c = node_->children; c; c = c->next) any = any || Visible(c);
    *has = any ? VARIANT_TRUE : VARIANT_FALSE;
    return any ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** doc) override {
    if (!doc) return E_POINTER;
    *doc = nullptr;
    if (isDocument_) return S_FALSE;
    // Gives the document object already in use for this tree if there is one, and otherwise builds
    // a new one over the same DocState. That is the case when the caller released the document, or
    // when it has loaded other content since and this node belongs to the earlier tree.
    return WrapNode(state_, reinterpret_cast<xmlNodePtr>(state_->doc()), IID_IXMLDOMDocument, reinterpret_cast<void**>(doc));
  }
  HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    if (isDocument_) {
      // The copy becomes a tree with a DocState of its own, independent of this one. A shallow
      // copy leaves out the children.
      xmlDocPtr copy = xmlCopyDoc(state_->doc(), deep ? 1 : 0);
      if (!copy) return E_OUTOFMEMORY;
      copy->_private = nullptr;
      ClearOwners(copy->children);
      // The settings are copied by value, so a later setProperty on the clone does not reach the
      // original. A load, in contrast, carries the same settings object over to the new tree.
      auto* d = new DomNode(std::make_shared<DocState>(copy, std::make_shared<Settings>(state_->settings())),
                            reinterpret_cast<xmlNodePtr>(copy));
      *clone = static_cast<IXMLDOMNode*>(static_cast<IXMLDOMDocument3*>(d));
      return S_OK;
    }
    // For an element, 1 copies the subtree and 2 copies the element with its attributes and
    // namespaces but no children: a shallow clone of an element with attribute x and child b keeps
    // x and drops b. The copy has no parent, so it is recorded with the DocState, which will free
    // it unless it is inserted somewhere.
    xmlNodePtr copy;
    if (node_->type == XML_ATTRIBUTE_NODE)
      copy = reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(node_)));
    else
      copy = xmlDocCopyNode(node_, state_->doc(), deep ? 1 : 2);
    if (!copy) return E_OUTOFMEMORY;
    ClearCopy(copy);
    copy->parent = nullptr;
    state_->Detached(copy);
    return Wrap(copy, clone);
  }
  HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* s) override {
    // Indexed by the DOMNodeType value, so the order must follow that enumeration: NODE_ELEMENT is
    // 1, NODE_NOTATION is 12, and NODE_INVALID at 0 gives the empty string.
    static const char16_t* kNames[] = {u"", u"element", u"attribute", u"text", u"cdatasection", u"entityreference", u"entity",
                                       u"processinginstruction", u"comment", u"document", u"documenttype",
                                       u"documentfragment", u"notation"};
    return ReturnBstr(kNames[DomType(node_)], s);
  }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    std::string s;
    // For these kinds the text is the node's own value; for all others it is gathered from the
    // subtree.
    if (IsTextLike(node_->type) || node_->type == XML_ATTRIBUTE_NODE) {
      const xmlChar* c = Content();
      s = c ? reinterpret_cast<const char*>(c) : "";
    } else {
      CollectText(node_, s, 0);
    }
    // Trimming applies to the finished text as a whole, so white space between two words from
    // different elements stays. Attributes and CDATA sections keep their white space under either
    // setting.
    if (!state_->settings().preserveWhiteSpace && node_->type != XML_ATTRIBUTE_NODE && node_->type != XML_CDATA_SECTION_NODE)
      s = Trim(s);
    return ReturnBstr(comutil::Utf8To16(s), text);
  }
  HRESULT STDMETHODCALLTYPE put_text(BSTR text) override {
    // On an element or fragment this replaces all children, elements included, by a single text
    // node. The old children are unlinked and not freed, because callers may still hold objects
    // for them; the DocState releases them later.
    std::string s = ToXml(text);
    if (IsTextLike(node_->type) || node_->type == XML_ATTRIBUTE_NODE) {
      SetContent(s);
      return S_OK;
    }
    if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_FRAG_NODE) return E_FAIL;
    while (node_->children) Unlink(node_->children);
    xmlNodePtr t = xmlNewDocTextLen(state_->doc(), X(s), static_cast<int>(s.size()));
    if (!t) return E_OUTOFMEMORY;
    LinkBefore(node_, nullptr, t);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* v) override { if (!v) return E_POINTER; *v = VARIANT_TRUE; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode** n) override { return Null(n); }
  HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* v) override { return get_nodeValue(v); }
  HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT v) override { return put_nodeValue(v); }
  HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* v) override {
    if (!v) return E_POINTER;
    VariantInit(v);
    v->vt = VT_NULL;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE put_dataType(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    return ReturnBstr(comutil::Utf8To16(Serialize(node_)), xml);
  }
  HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode*, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    if (!query) return E_INVALIDARG;
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = SelectNodes(state_, node_, ToXml(query), &nodes);
    if (FAILED(hr)) return hr;
    return MakeNodeList(state_, std::move(nodes), list);
  }
  HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (!query) return E_INVALIDARG;
    // The full result set is computed and its first entry taken, so this costs as much as
    // selectNodes. No match gives a null node and S_FALSE.
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = SelectNodes(state_, node_, ToXml(query), &nodes);
    if (FAILED(hr)) return hr;
    return Wrap(nodes.empty() ? nullptr : nodes.front(), node);
  }
  HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* v) override { if (!v) return E_POINTER; *v = VARIANT_TRUE; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) override {
    // The ns field is read only after the kind is known to have one; for a document or DTD the
    // same offset holds something else.
    bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
    return ReturnBstr(named && node_->ns ? FromXml(node_->ns->href) : u"", uri);
  }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) override {
    bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
    return ReturnBstr(named && node_->ns ? FromXml(node_->ns->prefix) : u"", prefix);
  }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) override {
    bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_PI_NODE;
    return ReturnBstr(named ? FromXml(node_->name) : u"", name);
  }
  HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode*, VARIANT) override { return E_NOTIMPL; }

  // ---- IXMLDOMDocument ----
  HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType** t) override {
    if (!t) return E_POINTER;
    *t = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation** i) override {
    if (i) *i = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** e) override {
    if (!e) return E_POINTER;
    *e = nullptr;
    xmlNodePtr root = xmlDocGetRootElement(state_->doc());
    if (!root) return S_FALSE;
    return WrapNode(state_, root, IID_IXMLDOMElement, reinterpret_cast<void**>(e));
  }
  // Replaces the top-level element, keeping its place among comments and processing instructions
  // around it. The new element must belong to the same DocState, and a null argument is refused,
  // so this cannot be used to remove the root.
  HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* e) override {
    DomNode* n = From(e);
    if (!n || n->node_->type != XML_ELEMENT_NODE || n->state_ != state_) return E_INVALIDARG;
    xmlNodePtr old = xmlDocGetRootElement(state_->doc());
    if (old == n->node_) return S_OK;
    if (IsAncestorOrSelf(n->node_, old)) return E_INVALIDARG;
    // The new element may lie inside the old root, so it is taken out first. Reading old->next
    // only afterwards also ensures that the insertion point cannot be the element being moved.
    if (n->node_->parent) Unlink(n->node_);
    xmlNodePtr at = old ? old->next : nullptr;
    // The old root is not destroyed: Unlink records it as detached, and a caller holding it can
    // insert it again.
    if (old) Unlink(old);
    LinkBefore(DocNode(), at, n->node_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    std::string name = ToXml(tagName);
    // The name must be a valid qualified name. One with a colon, such as x:item, is stored whole
    // and has no namespace; createNode is the call that splits it and attaches a URI.
    if (name.empty() || xmlValidateQName(X(name), 0) != 0) return E_FAIL;
    xmlNodePtr n = xmlNewDocNode(state_->doc(), nullptr, X(name), nullptr);
    return NewDetached(n, IID_IXMLDOMElement, reinterpret_cast<void**>(element));
  }
  HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment** f) override {
    if (!f) return E_POINTER;
    *f = nullptr;
    return NewDetached(xmlNewDocFragment(state_->doc()), IID_IXMLDOMDocumentFragment, reinterpret_cast<void**>(f));
  }
  HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    std::string s = ToXml(data);
    return NewDetached(xmlNewDocTextLen(state_->doc(), X(s), static_cast<int>(s.size())), IID_IXMLDOMText,
                       reinterpret_cast<void**>(text));
  }
  HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** c) override {
    if (!c) return E_POINTER;
    *c = nullptr;
    return NewDetached(xmlNewDocComment(state_->doc(), X(ToXml(data))), IID_IXMLDOMComment, reinterpret_cast<void**>(c));
  }
  HRESULT STDMETHODCALLTYPE createCDATASection(BSTR data, IXMLDOMCDATASection** c) override {
    if (!c) return E_POINTER;
    *c = nullptr;
    std::string s = ToXml(data);
    return NewDetached(xmlNewCDataBlock(state_->doc(), X(s), static_cast<int>(s.size())), IID_IXMLDOMCDATASection,
                       reinterpret_cast<void**>(c));
  }
  HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) override {
    if (!pi) return E_POINTER;
    *pi = nullptr;
    std::string t = ToXml(target);
    if (t.empty()) return E_FAIL;
    std::string d = ToXml(data);
    // null
    size_t a = d.find_first_not_of(" \t\r\n");  // the separator after the target is not part of the data
    d = a == std::string::npos ? std::string() : d.substr(a);
    return NewDetached(xmlNewDocPI(state_->doc(), X(t), X(d)), IID_IXMLDOMProcessingInstruction, reinterpret_cast<void**>(pi));
  }
  HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) override {
    if (!attribute) return E_POINTER;
    *attribute = nullptr;
    std::string n = ToXml(name);
    if (n.empty() || xmlValidateQName(X(n), 0) != 0) return E_FAIL;
    xmlAttrPtr a = xmlNewDocProp(state_->doc(), X(n), BAD_CAST "");
    return NewDetached(reinterpret_cast<xmlNodePtr>(a), IID_IXMLDOMAttribute, reinterpret_cast<void**>(attribute));
  }
  HRESULT STDMETHODCALLTYPE createEntityReference(BSTR, IXMLDOMEntityReference** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  // Collects matching elements below this node in document order, not counting the node itself.
  // The name is compared with its prefix, and * matches every element. The nodes are gathered at
  // the time of the call.
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    std::string name = ToXml(tagName);
    std::vector<xmlNodePtr> found;
    Descendants(node_, name, found);
    return MakeNodeList(state_, std::move(found), list);
  }
  HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    LONG kind = 0;
    // The type may be a name or something convertible to a number. Names are matched exactly, in
    // lower case; an unknown one leaves kind at 0 and ends in the default branch with
    // E_INVALIDARG. The blank entries at 5 and 6 hold the place of the entity kinds, which cannot
    // be created here.
    if (type.vt == VT_BSTR) {
      std::string t = ToXml(type.bstrVal);
      static const char* kNames[] = {"", "element", "attribute", "text", "cdatasection", "", "", "processinginstruction", "comment"};
      for (LONG i = 1; i <= 8; ++i)
        if (t == kNames[i]) kind = i;
    } else {
      VARIANT v;
      VariantInit(&v);
      if (FAILED(VariantChangeType(&v, &type, 0, VT_I4))) return E_INVALIDARG;
      kind = v.lVal;
    }
    std::string n = ToXml(name), uri = ToXml(namespaceURI);
    xmlNodePtr created = nullptr;
    switch (kind) {
      case NODE_ELEMENT: {
        if (n.empty() || xmlValidateQName(X(n), 0) != 0) return E_FAIL;
        created = xmlNewDocNode(state_->doc(), nullptr, X(n), nullptr);
        if (created && !uri.empty()) {
          // For x:item with a URI, the prefix x goes into a new namespace declaration on the
          // element and the name is cut down to item, so QName puts x:item together again. Without
          // a colon the URI becomes the element's default namespace.
          size_t colon = n.find(':');
          std::string prefix = colon == std::string::npos ? std::string() : n.substr(0, colon);
          xmlNsPtr ns = xmlNewNs(created, X(uri), prefix.empty() ? nullptr : X(prefix));
          if (ns) {
            xmlSetNs(created, ns);
            if (colon != std::string::npos) xmlNodeSetName(created, X(n.substr(colon + 1)));
          }
        }
        break;
      }
      case NODE_ATTRIBUTE:
        if (n.empty()) return E_FAIL;
        created = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(state_->doc(), X(n), BAD_CAST ""));
        break;
      case NODE_TEXT: created = xmlNewDocText(state_->doc(), BAD_CAST ""); break;
      case NODE_CDATA_SECTION: created = xmlNewCDataBlock(state_->doc(), BAD_CAST "", 0); break;
      case NODE_COMMENT: created = xmlNewDocComment(state_->doc(), BAD_CAST ""); break;
      case NODE_PROCESSING_INSTRUCTION: created = xmlNewDocPI(state_->doc(), X(n), nullptr); break;
      default: return E_INVALIDARG;
    }
    return NewDetached(created, IID_IXMLDOMNode, reinterpret_cast<void**>(node));
  }
  HRESULT STDMETHODCALLTYPE nodeFromID(BSTR, IXMLDOMNode** n) override { return Null(n); }
  // Reads from a path or an IStream and hands the bytes to Parse without naming an encoding, so
  // the parser goes by the byte order mark or the declaration. An unsuitable argument returns
  // E_INVALIDARG and leaves the current document as it was.
  HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* ok) override {
    if (ok) *ok = VARIANT_FALSE;
    std::string bytes;
    std::u16string url;
    HRESULT hr = S_OK;
    if (source.vt == VT_BSTR) {
      url = source.bstrVal ? std::u16string(source.bstrVal) : u"";
      hr = ReadSource(url, &bytes);
    } else if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal) {
      IStream* stream = nullptr;
      if (FAILED(source.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)))) return E_INVALIDARG;
      char buf[8192];
      ULONG got = 0;
      while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) bytes.append(buf, got);
      stream->Release();
    } else {
      return E_INVALIDARG;
    }
    // An unreadable source is reported like a malformed one: S_FALSE, ok left at false, details in
    // parseError and an empty document. Callers that only test for a failing HRESULT will not
    // notice it.
    if (FAILED(hr)) {
      auto* e = new ParseErrorObject;
      e->code = hr;
      e->url = url;
      e->reason = hr == XML_E_FILENOTFOUND ? u"The system cannot locate the object specified.\r\n"
                                           : u"The source could not be read.\r\n";
      SetError(e);
      ResetEmpty();
      return S_FALSE;
    }
    return Parse(bytes, nullptr, url, ok);
  }
  HRESULT STDMETHODCALLTYPE get_readyState(LONG* v) override { if (!v) return E_POINTER; *v = 4; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** e) override {
    if (!e) return E_POINTER;
    // Before the first load there is no error object, so a blank one with code 0 is made on demand
    // and the caller always gets something to query.
    if (!error_) SetError(new ParseErrorObject);
    error_->AddRef();
    *e = error_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_url(BSTR* u) override {
    if (!u) return E_POINTER;
    *u = nullptr;
    if (url_.empty()) return S_FALSE;
    return ReturnBstr(url_, u);
  }
  HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    *v = state_->settings().async ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Loads always complete before load() returns; the flag is only recorded.
  HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL v) override { state_->settings().async = v != 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE abort() override { return S_OK; }
  // Parses text from memory. There is no source address, so get_url returns S_FALSE afterwards.
  HRESULT STDMETHODCALLTYPE loadXML(BSTR text, VARIANT_BOOL* ok) override {
    if (ok) *ok = VARIANT_FALSE;
    std::string bytes = ToXml(text);
    return Parse(bytes, "UTF-8", u"", ok);
  }
  HRESULT STDMETHODCALLTYPE save(VARIANT destination) override {
    // The text is complete before the destination is opened or touched, so running out of memory
    // here leaves an existing file as it was.
    std::string text;
    try {
      text = SaveText();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (destination.vt == VT_BSTR) {
      std::string linux;
      DWORD err = ResolveWindowsPath(std::u16string(destination.bstrVal ? destination.bstrVal : u""), linux);
      if (err != ERROR_SUCCESS) return HRESULT_FROM_WIN32(err);
      // Written whole or not at all: a temporary file beside the target, renamed over it.
      std::string tmp = linux + ".tmp" + std::to_string(::getpid());
      {
        // The inner block closes the stream before the rename below, so the file is complete under
        // its temporary name first.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return E_ACCESSDENIED;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Written data may still sit in the stream's buffer, and a full disk shows only when it is
        // flushed. The state is therefore tested after the flush, and the partial file is removed.
        out.flush();
        if (!out) {
          out.close();
          std::remove(tmp.c_str());
          return STG_E_MEDIUMFULL;
        }
      }
      if (std::rename(tmp.c_str(), linux.c_str()) != 0) {
        std::remove(tmp.c_str());
        return E_ACCESSDENIED;
      }
      return S_OK;
    }
    if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) && destination.punkVal) {
      IXMLDOMDocument* other = nullptr;
      // A document is tried first and receives the text through its own loadXML; anything else
      // must offer IStream. loadXML reports malformed text with S_FALSE, so success is judged by
      // ok, and a non-failing result without ok becomes E_FAIL.
      if (SUCCEEDED(destination.punkVal->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&other)))) {
        std::u16string t = comutil::Utf8To16(text);
        BSTR b = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
        VARIANT_BOOL ok = VARIANT_FALSE;
        HRESULT hr = other->loadXML(b, &ok);
        SysFreeString(b);
        other->Release();
        return ok ? S_OK : (FAILED(hr) ? hr : E_FAIL);
      }
      IStream* stream = nullptr;
      if (FAILED(destination.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)))) return E_INVALIDARG;
      ULONG written = 0;
      HRESULT hr = stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
      stream->Release();
      if (FAILED(hr)) return hr;
      // A stream may accept fewer bytes than offered and still report success, so a short write is
      // turned into an error here.
      return written == text.size() ? S_OK : STG_E_MEDIUMFULL;
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    *v = state_->settings().validateOnParse ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Recorded; documents are never validated against a DTD (none is loaded).
  HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL v) override { state_->settings().validateOnParse = v != 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    *v = state_->settings().resolveExternals ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL v) override { state_->settings().resolveExternals = v != 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    *v = state_->settings().preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL v) override { state_->settings().preserveWhiteSpace = v != 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT) override { return S_OK; }

  // ---- IXMLDOMDocument2/3 ----
  HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection** c) override {
    if (c) *c = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_schemas(VARIANT* v) override {
    if (!v) return E_POINTER;
    VariantInit(v);
    v->vt = VT_NULL;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  // Property names are matched exactly. The selection properties demand a string, and the language
  // must be XPath or XSLPattern. The settings object is shared across loads, so a property set
  // before load still holds afterwards.
  HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override {
    std::string n = ToXml(name);
    Settings& s = state_->settings();
    if (n == "SelectionLanguage" || n == "SelectionNamespaces") {
      if (value.vt != VT_BSTR) return E_INVALIDARG;
      std::u16string v = value.bstrVal ? std::u16string(value.bstrVal) : u"";
      if (n == "SelectionLanguage") {
        if (v != u"XPath" && v != u"XSLPattern") return E_FAIL;
        s.selectionLanguage = v;
      } else {
        s.selectionNamespaces = v;
      }
      return S_OK;
    }
    // All of these names are accepted so that callers setting them do not fail, but only
    // ProhibitDTD and ResolveExternals are stored. A value that cannot become a boolean is ignored
    // and still returns S_OK. getProperty knows just the two stored ones and the selection
    // properties.
    if (n == "ProhibitDTD" || n == "NewParser" || n == "ResolveExternals" || n == "AllowDocumentFunction" ||
        n == "AllowXsltScript" || n == "ServerHTTPRequest" || n == "UseInlineSchema" || n == "MultipleErrorMessages" ||
        n == "ValidateOnParse" || n == "ForcedResync" || n == "MaxElementDepth" || n == "MaxXMLSize") {
      VARIANT b;
      VariantInit(&b);
      if (SUCCEEDED(VariantChangeType(&b, &value, 0, VT_BOOL))) {
        if (n == "ProhibitDTD") s.prohibitDtd = b.boolVal != 0;
        if (n == "ResolveExternals") s.resolveExternals = b.boolVal != 0;
      }
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    std::string n = ToXml(name);
    Settings& s = state_->settings();
    if (n == "SelectionLanguage" || n == "SelectionNamespaces") {
      value->vt = VT_BSTR;
      return ReturnBstr(n == "SelectionLanguage" ? s.selectionLanguage : s.selectionNamespaces, &value->bstrVal);
    }
    if (n == "ProhibitDTD" || n == "ResolveExternals") {
      value->vt = VT_BOOL;
      value->boolVal = (n == "ProhibitDTD" ? s.prohibitDtd : s.resolveExternals) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE validateNode(IXMLDOMNode*, IXMLDOMParseError** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  // Copies a node, usually from another document, into this one; the source stays untouched.
  // Insert accepts only nodes with the same DocState, so this is the way to bring foreign nodes
  // in. Whole documents are refused.
  HRESULT STDMETHODCALLTYPE importNode(IXMLDOMNode* node, VARIANT_BOOL deep, IXMLDOMNode** clone) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    DomNode* n = From(node);
    if (!n || n->isDocument_) return E_INVALIDARG;
    xmlNodePtr copy = n->node_->type == XML_ATTRIBUTE_NODE
                          ? reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(n->node_)))
                          : xmlDocCopyNode(n->node_, state_->doc(), deep ? 1 : 2);
    if (!copy) return E_OUTOFMEMORY;
    ClearCopy(copy);
    // xmlCopyProp has no target document argument, so the copy of an attribute must be moved to
    // this document explicitly. xmlDocCopyNode did that already for the other kinds.
    if (copy->type == XML_ATTRIBUTE_NODE) xmlSetTreeDoc(copy, state_->doc());
    copy->parent = nullptr;
    state_->Detached(copy);
    return Wrap(copy, clone);
  }

  // ---- IXMLDOMElement ----
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override { return get_nodeName(name); }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    xmlAttrPtr a = FindAttribute(ToXml(name));
    if (!a) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    xmlChar* v = xmlNodeListGetString(node_->doc, a->children, 1);
    value->vt = VT_BSTR;
    HRESULT hr = ReturnBstr(FromXml(v), &value->bstrVal);
    xmlFree(v);
    // The variant must not claim to hold a string when none was made, or the caller's VariantClear
    // would act on it.
    if (FAILED(hr)) value->vt = VT_EMPTY;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override {
    if (node_->type != XML_ELEMENT_NODE) return E_FAIL;
    std::string n = ToXml(name);
    if (n.empty()) return E_INVALIDARG;
    HRESULT hr;
    std::string v = VariantText(value, &hr);
    if (FAILED(hr)) return hr;
    // libxml2 keeps namespace declarations in nsDef and not among the attributes, so they need a
    // path of their own. For xmlns:x the prefix is what follows the first 6 characters, x; plain
    // xmlns has an empty prefix and stands for the default namespace.
    if (n == "xmlns" || n.rfind("xmlns:", 0) == 0) {
      std::string prefix = n == "xmlns" ? std::string() : n.substr(6);
      for (xmlNsPtr ns = node_->nsDef; ns; ns = ns->next)
        if ((ns->prefix ? std::string(reinterpret_cast<const char*>(ns->prefix)) : std::string()) == prefix) {
          xmlFree(const_cast<xmlChar*>(ns->href));
          // Changing the URI inside the existing declaration keeps its address, so elements and
          // attributes that point to it follow the change.
          ns->href = xmlStrdup(X(v));
          return S_OK;
        }
      return xmlNewNs(node_, X(v), prefix.empty() ? nullptr : X(prefix)) ? S_OK : E_FAIL;
    }
    if (xmlAttrPtr a = FindAttribute(n)) {
      SetAttrValue(a, v);
      return S_OK;
    }
    // The attribute is created without a value and then filled by SetAttrValue, so new and
    // existing attributes get their text in the same way.
    xmlAttrPtr a = xmlNewProp(node_, X(n), nullptr);
    if (!a) return E_OUTOFMEMORY;
    SetAttrValue(a, v);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) override {
    xmlAttrPtr a = FindAttribute(ToXml(name));
    if (!a) return S_FALSE;
    // Unlinked and not freed, because a caller may hold the attribute's object from
    // getAttributeNode.
    Unlink(reinterpret_cast<xmlNodePtr>(a));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attr) override {
    if (!attr) return E_POINTER;
    *attr = nullptr;
    xmlAttrPtr a = FindAttribute(ToXml(name));
    if (!a) return S_FALSE;
    return WrapNode(state_, reinterpret_cast<xmlNodePtr>(a), IID_IXMLDOMAttribute, reinterpret_cast<void**>(attr));
  }
  HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) override {
    if (old) *old = nullptr;
    DomNode* a = From(attribute);
    if (node_->type != XML_ELEMENT_NODE || !a || a->node_->type != XML_ATTRIBUTE_NODE || a->state_ != state_) return E_INVALIDARG;
    if (a->node_->parent) return E_FAIL;  // in use by another element
    // An attribute of the same qualified name is taken off first, so the element never ends up
    // with both. It stays alive as a detached node and goes to the caller through old when asked
    // for.
    xmlAttrPtr existing = FindAttribute(QName(a->node_));
    if (existing) {
      Unlink(reinterpret_cast<xmlNodePtr>(existing));
      if (old) WrapNode(state_, reinterpret_cast<xmlNodePtr>(existing), IID_IXMLDOMAttribute, reinterpret_cast<void**>(old));
    }
    // Linked by hand at the end of the list, so that exactly this attribute, for which the caller
    // holds an object, joins the element. Setting parent also tells the DocState destructor that
    // the node now belongs to the tree.
    xmlAttrPtr attr = reinterpret_cast<xmlAttrPtr>(a->node_);
    attr->parent = node_;
    attr->next = nullptr;
    attr->prev = nullptr;
    if (!node_->properties) {
      node_->properties = attr;
    } else {
      xmlAttrPtr last = node_->properties;
      while (last->next) last = last->next;
      last->next = attr;
      attr->prev = last;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override {
    if (removed) *removed = nullptr;
    DomNode* a = From(attribute);
    if (!a || a->node_->type != XML_ATTRIBUTE_NODE || a->node_->parent != node_) return E_INVALIDARG;
    Unlink(a->node_);
    if (removed) return WrapNode(state_, a->node_, IID_IXMLDOMAttribute, reinterpret_cast<void**>(removed));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE normalize() override { return S_OK; }

  // ---- IXMLDOMAttribute ----
  HRESULT STDMETHODCALLTYPE get_name(BSTR* name) override { return get_nodeName(name); }
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) override { return get_nodeValue(value); }
  HRESULT STDMETHODCALLTYPE put_value(VARIANT value) override { return put_nodeValue(value); }

  // ---- IXMLDOMCharacterData and IXMLDOMProcessingInstruction ----
  HRESULT STDMETHODCALLTYPE get_data(BSTR* data) override { return ReturnBstr(FromXml(Content()), data); }
  HRESULT STDMETHODCALLTYPE put_data(BSTR data) override {
    SetContent(ToXml(data));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    // Length and the offsets of the methods below count UTF-16 units, not the UTF-8 bytes that
    // libxml2 stores. An é takes two bytes but counts as 1, and a character outside the basic
    // plane counts as 2.
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(FromXml(Content()).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE substringData(LONG offset, LONG count, BSTR* data) override {
    std::u16string s = FromXml(Content());
    // An offset equal to the length is allowed and gives an empty string. A count reaching past
    // the end is clipped by substr: abc with offset 1 and count 10 gives bc.
    if (offset < 0 || count < 0 || size_t(offset) > s.size()) return E_INVALIDARG;
    return ReturnBstr(s.substr(size_t(offset), size_t(count)), data);
  }
  HRESULT STDMETHODCALLTYPE appendData(BSTR data) override {
    std::u16string s = FromXml(Content()) + (data ? std::u16string(data) : u"");
    SetContent(comutil::Utf16To8(s));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE insertData(LONG offset, BSTR data) override {
    // The edit is made on a UTF-16 copy and written back as a whole, so offsets mean the same as
    // in get_length. Inserting at the very end is allowed, and a null string inserts nothing.
    std::u16string s = FromXml(Content());
    if (offset < 0 || size_t(offset) > s.size()) return E_INVALIDARG;
    s.insert(size_t(offset), data ? std::u16string(data) : u"");
    SetContent(comutil::Utf16To8(s));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE deleteData(LONG offset, LONG count) override {
    std::u16string s = FromXml(Content());
    if (offset < 0 || count < 0 || size_t(offset) > s.size()) return E_INVALIDARG;
    s.erase(size_t(offset), size_t(count));
    SetContent(comutil::Utf16To8(s));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE replaceData(LONG offset, LONG count, BSTR data) override {
    std::u16string s = FromXml(Content());
    if (offset < 0 || count < 0 || size_t(offset) > s.size()) return E_INVALIDARG;
    s.replace(size_t(offset), size_t(count), data ? std::u16string(data) : u"");
    SetContent(comutil::Utf16To8(s));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE splitText(LONG offset, IXMLDOMText** right) override {
    if (right) *right = nullptr;
    std::u16string s = FromXml(Content());
    if (offset < 0 || size_t(offset) > s.size()) return E_INVALIDARG;
    // The node keeps the left part and a new node of the same kind gets the rest: hello split at 2
    // gives he and llo. The tail is cut from the copy s, so shortening the node first does no
    // harm.
    std::string tail = comutil::Utf16To8(s.substr(size_t(offset)));
    SetContent(comutil::Utf16To8(s.substr(0, size_t(offset))));
    xmlNodePtr t = node_->type == XML_CDATA_SECTION_NODE
                       ? xmlNewCDataBlock(state_->doc(), X(tail), static_cast<int>(tail.size()))
                       : xmlNewDocTextLen(state_->doc(), X(tail), static_cast<int>(tail.size()));
    if (!t) return E_OUTOFMEMORY;
    // Inside a tree the new node becomes the next sibling and the tree owns it. Without a parent
    // nothing would free it, so it is recorded as detached.
    if (node_->parent)
      LinkBefore(node_->parent, node_->next, t);
    else
      state_->Detached(t);
    if (!right) return S_OK;
    return WrapNode(state_, t, IID_IXMLDOMText, reinterpret_cast<void**>(right));
  }
  HRESULT STDMETHODCALLTYPE get_target(BSTR* name) override { return ReturnBstr(FromXml(node_->name), name); }

 private:
  // Private, so objects end only through Release. The members are destroyed after this body, so
  // state_ still keeps the tree alive while the _private slot is cleared. The slot is cleared only
  // if it names this object; otherwise it would cut off another one standing for the same node.
  ~DomNode() {
    if (node_->_private == this) node_->_private = nullptr;
    if (error_) error_->Release();
  }

  static HRESULT Null(IXMLDOMNode** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_FALSE;
  }
  // Common ending for calls that return a node: a missing node becomes null with S_FALSE, anything
  // else goes through WrapNode.
  HRESULT Wrap(xmlNodePtr n, IXMLDOMNode** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!n) return S_FALSE;
    return WrapNode(state_, n, out);
  }
  // Common ending for the create methods. The node is recorded with the DocState before it is
  // wrapped, so it will be freed with the document even if no object can be made or the interface
  // is not supported. A null node means that libxml2 could not allocate it.
  HRESULT NewDetached(xmlNodePtr n, REFIID riid, void** out) {
    if (!n) return E_OUTOFMEMORY;
    state_->Detached(n);
    return WrapNode(state_, n, riid, out);
  }

  xmlNodePtr DocNode() const { return reinterpret_cast<xmlNodePtr>(state_->doc()); }

  // Nodes libxml2 keeps in the tree that the DOM does not show as children.
  static bool Visible(xmlNodePtr n) {
    return n->type != XML_DTD_NODE && n->type != XML_XINCLUDE_START && n->type != XML_XINCLUDE_END &&
           n->type != XML_NAMESPACE_DECL;
  }

  // Returns the value as UTF-8, possibly null. For an attribute it is assembled from the child
  // nodes and kept in attrText_, so the pointer is good only until the next call on this object.
  // For other kinds it points into the node and is good until SetContent.
  const xmlChar* Content() const {
    if (node_->type == XML_ATTRIBUTE_NODE) {
      attrText_.reset(xmlNodeListGetString(node_->doc, node_->children, 1));
      return attrText_.get();
    }
    return node_->content;
  }
  void SetContent(const std::string& text) {
    if (node_->type == XML_ATTRIBUTE_NODE) {
      SetAttrValue(reinterpret_cast<xmlAttrPtr>(node_), text);
      return;
    }
    // Content may be freed only if it was allocated separately. libxml2 can store short text
    // inside the node itself, in the space of the properties field, or share it through the
    // document's dictionary; handing either to xmlFree would corrupt the heap.
    if (node_->content && node_->content != reinterpret_cast<xmlChar*>(&node_->properties) &&
        !(node_->doc && node_->doc->dict && xmlDictOwns(node_->doc->dict, node_->content)))
      xmlFree(node_->content);
    node_->content = xmlStrdup(X(text));
  }
  void SetAttrValue(xmlAttrPtr a, const std::string& text) {
    // The old value nodes may have objects, since they can be reached as children of the
    // attribute, so they are unlinked and left to the DocState. The loop ends because each Unlink
    // moves children on to the next node. The new text is stored literally, so an ampersand needs
    // no escaping.
    xmlNodePtr an = reinterpret_cast<xmlNodePtr>(a);
    while (an->children) Unlink(an->children);
    xmlNodePtr t = xmlNewDocText(state_->doc(), X(text));
    if (t) LinkBefore(an, nullptr, t);
  }

  xmlAttrPtr FindAttribute(const std::string& qname) const {
    if (node_->type != XML_ELEMENT_NODE) return nullptr;
    for (xmlAttrPtr a = node_->properties; a; a = a->next)
      if (QName(reinterpret_cast<xmlNodePtr>(a)) == qname) return a;
    return nullptr;
  }

  // Adds each match before going down into it, which gives document order. Children are searched
  // even when their parent does not match.
  static void Descendants(xmlNodePtr n, const std::string& name, std::vector<xmlNodePtr>& out) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (name == "*" || QName(c) == name) out.push_back(c);
      Descendants(c, name, out);
    }
  }

  // Takes a node out of its tree and passes it to the DocState. Both steps belong together: an
  // unlinked node is no longer freed with the tree, and an object may or may not exist for it.
  void Unlink(xmlNodePtr n) {
    xmlUnlinkNode(n);
    state_->Detached(n);
  }

  // Shared by insertBefore and appendChild. All checks run before the first link is changed, so a
  // refused call leaves both places as they were. A null ref means to append.
  HRESULT Insert(IXMLDOMNode* newChild, xmlNodePtr ref, IXMLDOMNode** out) {
    if (out) *out = nullptr;
    DomNode* c = From(newChild);
    if (!c) return E_INVALIDARG;
    // After a load the document has a new DocState, so nodes kept from its earlier content are
    // refused here as well.
    if (c->state_ != state_) return E_INVALIDARG;  // nodes of another document: importNode first
    xmlNodePtr n = c->node_;
    if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE) return E_FAIL;
    if (node_->type != XML_ELEMENT_NODE && node_->type != XML_DOCUMENT_NODE && node_->type != XML_DOCUMENT_FRAG_NODE)
      return E_FAIL;
    if (IsAncestorOrSelf(n, node_)) return E_FAIL;
    // Inserting a node before itself changes nothing. It has to stop here, because below the node
    // would be unlinked and then used as its own position.
    if (n == ref) return Wrap(n, out);
    // The nodes are listed first because LinkBefore rewrites their next fields, which would break
    // a walk along the fragment's children. A fragment gives up its children and is itself left
    // empty and reusable.
    std::vector<xmlNodePtr> moving;
    if (n->type == XML_DOCUMENT_FRAG_NODE) {
      for (xmlNodePtr k = n->children; k; k = k->next) moving.push_back(k);
    } else {
      moving.push_back(n);
    }
    if (node_->type == XML_DOCUMENT_NODE) {
      // For a document without a top-level element, a fragment with two elements counts 0 + 2 and
      // is refused. Text and CDATA are not allowed directly under a document.
      int elements = xmlDocGetRootElement(state_->doc()) ? 1 : 0;
      for (xmlNodePtr m : moving) {
        if (m->type == XML_ELEMENT_NODE) ++elements;
        if (m->type == XML_TEXT_NODE || m->type == XML_CDATA_SECTION_NODE) return E_FAIL;
      }
      if (elements > 1) return E_FAIL;  // a document has one top-level element
    }
    for (xmlNodePtr m : moving) {
      // The recorded detached nodes are not taken off the DocState's list here; having a parent is
      // what makes the destructor skip them. Each one is placed directly before the same ref, so
      // the nodes keep their order.
      if (m->parent || m->prev || m->next) xmlUnlinkNode(m);
      LinkBefore(node_, ref, m);
    }
    return Wrap(n, out);
  }

  // Takes over the reference the new object was created with and drops the one on the previous
  // error.
  void SetError(ParseErrorObject* e) {
    if (error_) error_->Release();
    error_ = e;
  }
  // Puts an empty document in place of the current one after a failed load, keeping the settings.
  // If no new document can be allocated, the old content stays.
  void ResetEmpty() {
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (!d) return;
    // The old tree may live on through node objects that share its DocState. With the slot
    // cleared, get_ownerDocument on such a node builds a fresh object and does not return this
    // one, which has moved on. It must happen before state_ is replaced, since that may free the
    // old tree and node_ with it.
    if (node_->_private == this) node_->_private = nullptr;
    state_ = std::make_shared<DocState>(d, state_->sharedSettings());
    node_ = DocNode();
    node_->_private = this;
  }

  // Parses bytes and swaps in the new tree, or an empty one if the input is not well formed.
  // Malformed input returns S_FALSE, so callers learn the outcome from ok, which they set to false
  // beforehand. Nodes handed out earlier keep their old DocState and stay usable.
  HRESULT Parse(const std::string& bytes, const char* encoding, const std::u16string& url, VARIANT_BOOL* ok) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return E_OUTOFMEMORY;
    int options = ParseOptions(state_->settings().preserveWhiteSpace);
    // Text handed in as UTF-16 is UTF-8 by now, whatever its declaration says.
    if (encoding) options |= XML_PARSE_IGNORE_ENC;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding, options);
    auto* e = new ParseErrorObject;
    e->url = url;
    // A document without a top-level element counts as failed even if the parser raised no error;
    // the fallback code and message below serve that case.
    bool failed = !doc || !ctxt->wellFormed || !xmlDocGetRootElement(doc);
    if (failed) {
      const xmlError* err = xmlCtxtGetLastError(ctxt);
      int code = err && err->code ? err->code : XML_ERR_DOCUMENT_EMPTY;
      // Puts the libxml2 error number into the low 16 bits of a failing HRESULT.
      // XML_ERR_DOCUMENT_EMPTY, which is 4, becomes 0xC00C0004.
      e->code = static_cast<LONG>(0xC00C0000u | (static_cast<uint32_t>(code) & 0xFFFF));
      std::string msg = err && err->message ? Trim(err->message) : std::string("The document has no top-level element.");
      e->reason = comutil::Utf8To16(msg) + u"\r\n";
      e->line = err ? err->line : 0;
      e->linepos = err ? err->int2 : 0;
      // Byte offset of the error position, and the text of its line.
      if (e->line > 0) {
        size_t pos = 0;
        for (LONG l = 1; l < e->line && pos < bytes.size(); ++l) {
          size_t nl = bytes.find('\n', pos);
          pos = nl == std::string::npos ? bytes.size() : nl + 1;
        }
        size_t end = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, (end == std::string::npos ? bytes.size() : end) - pos);
        // Lines ending in CR LF would otherwise leave the carriage return in srcText.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        e->srcText = comutil::Utf8To16(line);
        e->filepos = static_cast<LONG>(pos + (e->linepos > 0 ? size_t(e->linepos) - 1 : 0));
      }
      if (doc) xmlFreeDoc(doc);
      // The error record belongs to the context, so the context is freed only now that code,
      // message and position have been copied out. The rejected tree has no DocState yet and is
      // freed directly.
      xmlFreeParserCtxt(ctxt);
      SetError(e);
      ResetEmpty();
      url_.clear();
      return S_FALSE;
    }
    xmlFreeParserCtxt(ctxt);
    SetError(e);
    // Same order as in ResetEmpty: release the old node's slot while the node is certainly alive,
    // then replace the state, then claim the new document node.
    if (node_->_private == this) node_->_private = nullptr;
    state_ = std::make_shared<DocState>(doc, state_->sharedSettings());
    node_ = DocNode();
    node_->_private = this;
    url_ = url;
    if (ok) *ok = VARIANT_TRUE;
    return S_OK;
  }

  // The document as saved: UTF-8 with a declaration (the document's own
  // "xml" processing instruction when it has one).
  std::string SaveText() {
    xmlNodePtr first = DocNode()->children;
    // An xml processing instruction gets into the tree when a caller creates and inserts one.
    // Serialize then writes it as the first line, and adding a second declaration would make the
    // output malformed.
    bool ownDecl = first && first->type == XML_PI_NODE && xmlStrcmp(first->name, BAD_CAST "xml") == 0;
    std::string out = ownDecl ? std::string() : std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    out += Serialize(DocNode());
    return out;
  }

  struct XmlFreeDeleter {
    void operator()(xmlChar* p) const { xmlFree(p); }
  };

  bool isDocument_;
  // Shared by the document object, all node objects of the tree and whatever else needs its nodes.
  // Only a load replaces it, and then only in the document object.
  std::shared_ptr<DocState> state_;
  xmlNodePtr node_;
  std::u16string url_;
  ParseErrorObject* error_ = nullptr;
  // Backs the pointer returned by Content for attributes; mutable because Content is const.
  mutable std::unique_ptr<xmlChar, XmlFreeDeleter> attrText_;
  // Starts at 1 for the creator, who must call Release once QueryInterface has added the caller's
  // own reference.
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT WrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Returning the existing object keeps one object per node, so two routes to the same node give
  // equal interface pointers. QueryInterface adds the caller's reference.
  if (DomNode* existing = DomNode::OwnerOf(node)) return existing->QueryInterface(riid, out);
  DomNode* n = nullptr;
  try {
    n = new DomNode(state, node);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // The new object holds its creation reference during the query. Release then leaves the caller's
  // reference alone, or deletes the object when the interface is not supported; the node stays
  // with its DocState in both cases.
  HRESULT hr = n->QueryInterface(riid, out);
  n->Release();
  return hr;
}

HRESULT WrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, IXMLDOMNode** out) {
  return WrapNode(state, node, IID_IXMLDOMNode, reinterpret_cast<void**>(out));
}

HRESULT CreateDocument(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // A new document starts with default settings and an empty tree, and can be filled by load,
  // loadXML or the create methods. As in WrapNode, dropping the creation reference deletes it if
  // riid is not supported.
  DomNode* d = new DomNode(std::make_shared<Settings>());
  HRESULT hr = d->QueryInterface(riid, ppv);
  d->Release();
  return hr;
}

}  // namespace platform::xmldom
