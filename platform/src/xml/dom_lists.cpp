// Node lists (snapshots in document order) and the attribute map of an element.
#include <atomic>

#include "dom_internal.h"

namespace platform::xmldom {
namespace {

// Supplies the reference count and the IDispatch stubs for both collection classes below. The
// count starts at 1, so whoever creates an object already owns a reference and must not add one
// before handing it out. Derived classes write QueryInterface themselves, because only they know
// their own interface ID, and pass it to Query.
template <class Interface>
class DispatchBase : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { if (n) *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

 protected:
  virtual ~DispatchBase() = default;
  HRESULT Query(REFIID riid, REFIID own, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == own) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Holds a fixed list of node pointers, so later changes to the tree alter neither its length nor
// its order. The pointers are raw; state_ keeps the tree they point into alive for as long as the
// list exists.
class NodeList final : public DispatchBase<IXMLDOMNodeList> {
 public:
  NodeList(std::shared_ptr<DocState> state, std::vector<xmlNodePtr> nodes) : state_(std::move(state)), nodes_(std::move(nodes)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return Query(riid, IID_IXMLDOMNodeList, ppv); }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // value. With 3 nodes, indexes 0 to 2 give a node, while -1 and 3 give S_FALSE and a null
    // item.
    if (index < 0 || size_t(index) >= nodes_.size()) return S_FALSE;
    return WrapNode(state_, nodes_[size_t(index)], item);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* n) override {
    if (!n) return E_POINTER;
    *n = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    if (cursor_ >= nodes_.size()) return S_FALSE;
    return WrapNode(state_, nodes_[cursor_++], item);
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::shared_ptr<DocState> state_;
  std::vector<xmlNodePtr> nodes_;
  size_t cursor_ = 0;
};

// Builds the name as written in the markup: libxml2 stores prefix and local name apart, so prefix
// "xml" and name "lang" give "xml:lang".
std::string AttrName(xmlAttrPtr a) {
  std::string name = reinterpret_cast<const char*>(a->name);
  if (a->ns && a->ns->prefix) return std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
  return name;
}

// A live view of the element's attributes.
class AttributeMap final : public DispatchBase<IXMLDOMNamedNodeMap> {
 public:
  AttributeMap(std::shared_ptr<DocState> state, xmlNodePtr element) : state_(std::move(state)), element_(element) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { return Query(riid, IID_IXMLDOMNamedNodeMap, ppv); }
  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    std::string n = ToXml(name);
    // libxml2 lays out attributes and nodes with the same leading fields, which is what allows the
    // cast to xmlNodePtr.
    for (xmlAttrPtr a = element_->properties; a; a = a->next)
      if (AttrName(a) == n) return WrapNode(state_, reinterpret_cast<xmlNodePtr>(a), item);
    return S_FALSE;
  }
  // Leaves the tree change to the element's setAttributeNode, so the map has no insertion logic of
  // its own. A replaced attribute is released here rather than returned; on success the caller
  // gets newItem back with its own reference.
  HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** out) override {
    if (out) *out = nullptr;
    IXMLDOMAttribute* attr = nullptr;
    if (!newItem || FAILED(newItem->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attr)))) return E_INVALIDARG;
    IXMLDOMElement* element = nullptr;
    HRESULT hr = WrapNode(state_, element_, IID_IXMLDOMElement, reinterpret_cast<void**>(&element));
    if (SUCCEEDED(hr)) {
      IXMLDOMAttribute* old = nullptr;
      hr = element->setAttributeNode(attr, &old);
      if (old) old->Release();
      element->Release();
    }
    if (SUCCEEDED(hr) && out) {
      *out = newItem;
      newItem->AddRef();
    }
    attr->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR name, IXMLDOMNode** out) override {
    if (out) *out = nullptr;
    IXMLDOMNode* item = nullptr;
    if (getNamedItem(name, &item) != S_OK) return S_FALSE;
    IXMLDOMElement* element = nullptr;
    IXMLDOMAttribute* attr = nullptr;
    HRESULT hr = WrapNode(state_, element_, IID_IXMLDOMElement, reinterpret_cast<void**>(&element));
    if (SUCCEEDED(hr)) hr = item->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(&attr));
    if (SUCCEEDED(hr)) hr = element->removeAttributeNode(attr, nullptr);
    if (attr) attr->Release();
    if (element) element->Release();
    // The reference obtained from getNamedItem passes to the caller, so there is no AddRef; if it
    // isn't handed out, it must be released here.
    if (SUCCEEDED(hr) && out)
      *out = item;
    else
      item->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    LONG i = 0;
    // A negative index never equals i, so it runs off the end and yields S_FALSE like one that is
    // too large.
    for (xmlAttrPtr a = element_->properties; a; a = a->next, ++i)
      if (i == index) return WrapNode(state_, reinterpret_cast<xmlNodePtr>(a), item);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* n) override {
    if (!n) return E_POINTER;
    LONG count = 0;
    for (xmlAttrPtr a = element_->properties; a; a = a->next) ++count;
    *n = count;
    return S_OK;
  }
  // Matches local name and namespace URI, ignoring the prefix, whereas getNamedItem compares the
  // prefixed name. An attribute without a namespace counts as having an empty URI, which a null
  // namespaceURI also becomes.
  HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR baseName, BSTR namespaceURI, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    std::string n = ToXml(baseName), uri = ToXml(namespaceURI);
    for (xmlAttrPtr a = element_->properties; a; a = a->next) {
      std::string href = a->ns && a->ns->href ? reinterpret_cast<const char*>(a->ns->href) : "";
      if (n == reinterpret_cast<const char*>(a->name) && href == uri)
        return WrapNode(state_, reinterpret_cast<xmlNodePtr>(a), item);
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR, BSTR, IXMLDOMNode** item) override {
    if (item) *item = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** item) override {
    HRESULT hr = get_item(cursor_, item);
    // Moves on only after a successful read, so at the end the cursor stays put and repeated calls
    // keep returning S_FALSE.
    if (hr == S_OK) ++cursor_;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::shared_ptr<DocState> state_;
  xmlNodePtr element_;
  // A position, not a pointer, so it never dangles when attributes are removed, but it counts
  // within the list as it stands at each call.
  LONG cursor_ = 0;
};

}  // namespace

HRESULT MakeNodeList(const std::shared_ptr<DocState>& state, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Allocation failure becomes an HRESULT here, so that no C++ exception reaches a COM caller.
  try {
    *out = new NodeList(state, std::move(nodes));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The node passed in must be an element, because the map reads its properties field directly. The
// caller receives the map's initial reference.
HRESULT MakeAttributeMap(const std::shared_ptr<DocState>& state, xmlNodePtr element, IXMLDOMNamedNodeMap** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = new AttributeMap(state, element);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace platform::xmldom
