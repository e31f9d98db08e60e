// The SAX reader over libxml2's SAX2 interface: events reach the content
// handler in document order, as UTF-16 texts. Same safety as the DOM: no
// network, no DTD loading, no external entity (reported as skipped), bounded
// expansion.
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <atomic>
#include <vector>

#include "dom_internal.h"

namespace platform::xmldom {
namespace {

// One attribute of the current element, converted to UTF-16 so that Attributes can hand out
// pointers into these strings. OnStartElement fills the fields by position, so their order
// matters.
struct Attr {
  std::u16string uri, local, qname, value;
};

// The attribute list passed to startElement. Lookups by name resolve to an index first and then
// share the path of the lookups by index.
class Attributes final : public ISAXAttributes {
 public:
  std::vector<Attr> items;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISAXAttributes) {
      *ppv = static_cast<ISAXAttributes*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the reader's stack for one startElement call.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  // The count is a fixed number, so releasing never destroys the object. A handler that wants the
  // attributes after startElement returns must copy them, because holding a reference does not
  // extend their life.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE getLength(int* n) override {
    if (!n) return E_POINTER;
    *n = static_cast<int>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getURI(int i, const WCHAR** p, int* n) override { return Give(i, &Attr::uri, p, n); }
  HRESULT STDMETHODCALLTYPE getLocalName(int i, const WCHAR** p, int* n) override { return Give(i, &Attr::local, p, n); }
  HRESULT STDMETHODCALLTYPE getQName(int i, const WCHAR** p, int* n) override { return Give(i, &Attr::qname, p, n); }
  HRESULT STDMETHODCALLTYPE getName(int i, const WCHAR** u, int* cu, const WCHAR** l, int* cl, const WCHAR** q,
                                    int* cq) override {
    // Stops at the first failure, so output pairs after the failing one are left unwritten.
    HRESULT hr = Give(i, &Attr::uri, u, cu);
    if (SUCCEEDED(hr)) hr = Give(i, &Attr::local, l, cl);
    if (SUCCEEDED(hr)) hr = Give(i, &Attr::qname, q, cq);
    return hr;
  }
  // Linear search comparing namespace and local name exactly. A null name is compared as an empty
  // string whatever its length argument says. A miss sets the index to -1 and returns
  // E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE getIndexFromName(const WCHAR* uri, int cu, const WCHAR* local, int cl, int* index) override {
    if (!index) return E_POINTER;
    std::u16string u(uri ? uri : u"", uri ? size_t(cu) : 0), l(local ? local : u"", local ? size_t(cl) : 0);
    for (size_t k = 0; k < items.size(); ++k)
      if (items[k].uri == u && items[k].local == l) {
        *index = static_cast<int>(k);
        return S_OK;
      }
    *index = -1;
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE getIndexFromQName(const WCHAR* q, int cq, int* index) override {
    if (!index) return E_POINTER;
    std::u16string name(q ? q : u"", q ? size_t(cq) : 0);
    for (size_t k = 0; k < items.size(); ++k)
      if (items[k].qname == name) {
        *index = static_cast<int>(k);
        return S_OK;
      }
    *index = -1;
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE getType(int i, const WCHAR** p, int* n) override {
    // The index is checked here because CData answers the same for every attribute and never sees
    // it.
    if (i < 0 || size_t(i) >= items.size()) return E_INVALIDARG;
    return CData(p, n);
  }
  HRESULT STDMETHODCALLTYPE getTypeFromName(const WCHAR* uri, int cu, const WCHAR* local, int cl, const WCHAR** p,
                                            int* n) override {
    int i;
    HRESULT hr = getIndexFromName(uri, cu, local, cl, &i);
    // A failed lookup leaves p and n untouched.
    return FAILED(hr) ? hr : CData(p, n);
  }
  HRESULT STDMETHODCALLTYPE getTypeFromQName(const WCHAR* q, int cq, const WCHAR** p, int* n) override {
    int i;
    HRESULT hr = getIndexFromQName(q, cq, &i);
    return FAILED(hr) ? hr : CData(p, n);
  }
  HRESULT STDMETHODCALLTYPE getValue(int i, const WCHAR** p, int* n) override { return Give(i, &Attr::value, p, n); }
  HRESULT STDMETHODCALLTYPE getValueFromName(const WCHAR* uri, int cu, const WCHAR* local, int cl, const WCHAR** p,
                                             int* n) override {
    int i;
    HRESULT hr = getIndexFromName(uri, cu, local, cl, &i);
    return FAILED(hr) ? hr : getValue(i, p, n);
  }
  HRESULT STDMETHODCALLTYPE getValueFromQName(const WCHAR* q, int cq, const WCHAR** p, int* n) override {
    int i;
    HRESULT hr = getIndexFromQName(q, cq, &i);
    return FAILED(hr) ? hr : getValue(i, p, n);
  }

 private:
  // Shared getter behind the calls by index; the member pointer selects which string of the
  // attribute to return. The caller gets a borrowed pointer into items, valid only while this list
  // exists, and a length in UTF-16 units without the terminator: "a:b" gives 3.
  HRESULT Give(int i, std::u16string Attr::*field, const WCHAR** p, int* n) {
    if (!p || !n) return E_POINTER;
    if (i < 0 || size_t(i) >= items.size()) return E_INVALIDARG;
    const std::u16string& s = items[size_t(i)].*field;
    *p = s.c_str();
    *n = static_cast<int>(s.size());
    return S_OK;
  }
  static HRESULT CData(const WCHAR** p, int* n) {
    if (!p || !n) return E_POINTER;
    *p = u"CDATA";
    *n = 5;
    return S_OK;
  }
};

class Reader;

// Gives handlers the position in the document while Run is parsing. It lives on Run's stack, so
// its reference counts are fixed numbers, and holding a reference does not keep it alive past the
// parse.
class Locator final : public ISAXLocator {
 public:
  // Borrowed from Run, which clears it before freeing the context. Line and column read as 0 when
  // it is null.
  xmlParserCtxtPtr ctxt = nullptr;
  // The URL given to parseURL, or empty for input that came through parse.
  std::u16string systemId;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISAXLocator) {
      *ppv = static_cast<ISAXLocator*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE getColumnNumber(int* c) override {
    if (!c) return E_POINTER;
    *c = ctxt ? xmlSAX2GetColumnNumber(ctxt) : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getLineNumber(int* l) override {
    if (!l) return E_POINTER;
    *l = ctxt ? xmlSAX2GetLineNumber(ctxt) : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getPublicId(const WCHAR** p) override {
    if (!p) return E_POINTER;
    *p = u"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getSystemId(const WCHAR** p) override {
    if (!p) return E_POINTER;
    *p = systemId.c_str();
    return S_OK;
  }
};

// The reference-counted reader object. parse and parseURL both gather the whole input as bytes and
// pass it to Run, which installs the static On... callbacks; those find the reader again through
// the parser context and forward each event to content_.
class Reader final : public ISAXXMLReader {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISAXXMLReader) {
      *ppv = static_cast<ISAXXMLReader*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because no member may be touched once the object is
    // deleted.
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }

  HRESULT STDMETHODCALLTYPE getFeature(const WCHAR*, VARIANT_BOOL* v) override {
    if (!v) return E_POINTER;
    *v = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putFeature(const WCHAR*, VARIANT_BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE getProperty(const WCHAR*, VARIANT* v) override {
    if (!v) return E_POINTER;
    VariantInit(v);
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE putProperty(const WCHAR*, VARIANT) override { return E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE getEntityResolver(ISAXEntityResolver** r) override {
    if (r) *r = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putEntityResolver(ISAXEntityResolver*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getContentHandler(ISAXContentHandler** h) override {
    if (!h) return E_POINTER;
    *h = content_;
    // The caller receives its own reference and must release it.
    if (content_) content_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putContentHandler(ISAXContentHandler* h) override {
    // The new handler is referenced before the old one is released, so setting the same handler
    // again cannot drop its last reference in between. Null simply removes the handler.
    if (h) h->AddRef();
    if (content_) content_->Release();
    content_ = h;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getDTDHandler(ISAXDTDHandler** h) override {
    if (h) *h = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putDTDHandler(ISAXDTDHandler*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE getErrorHandler(ISAXErrorHandler** h) override {
    if (!h) return E_POINTER;
    *h = errors_;
    if (errors_) errors_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putErrorHandler(ISAXErrorHandler* h) override {
    if (h) h->AddRef();
    if (errors_) errors_->Release();
    errors_ = h;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getBaseURL(const WCHAR** p) override {
    if (!p) return E_POINTER;
    *p = baseUrl_.c_str();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE putBaseURL(const WCHAR* p) override {
    baseUrl_ = p ? p : u"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getSecureBaseURL(const WCHAR** p) override { return getBaseURL(p); }
  HRESULT STDMETHODCALLTYPE putSecureBaseURL(const WCHAR* p) override { return putBaseURL(p); }

  // Accepts a string, a byte array or an object that offers IStream; any other variant type gives
  // E_INVALIDARG. The result is the parse result from Run.
  HRESULT STDMETHODCALLTYPE parse(VARIANT input) override {
    std::string bytes;
    bool utf16Text = false;
    if (input.vt == VT_BSTR) {
      bytes = ToXml(input.bstrVal);
      // The text is now UTF-8 whatever its XML declaration says, so Run has to be told to
      // disregard the declared encoding.
      utf16Text = true;
    } else if (input.vt == (VT_ARRAY | VT_UI1) && input.parray) {
      void* data = nullptr;
      if (FAILED(SafeArrayAccessData(input.parray, &data))) return E_INVALIDARG;
      LONG lo = 0, hi = -1;
      SafeArrayGetLBound(input.parray, 1, &lo);
      SafeArrayGetUBound(input.parray, 1, &hi);
      // Bounds are inclusive: 0 and 9 give 10 bytes, and an empty array with bounds 0 and -1 gives
      // 0. The data is copied so that the array can be unlocked before any handler runs.
      bytes.assign(static_cast<const char*>(data), static_cast<size_t>(hi - lo + 1));
      SafeArrayUnaccessData(input.parray);
    } else if ((input.vt == VT_UNKNOWN || input.vt == VT_DISPATCH) && input.punkVal) {
      IStream* stream = nullptr;
      if (FAILED(input.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)))) return E_INVALIDARG;
      char buf[8192];
      ULONG got = 0;
      while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) bytes.append(buf, got);
      stream->Release();
    } else {
      return E_INVALIDARG;
    }
    return Run(bytes, utf16Text, u"");
  }

  HRESULT STDMETHODCALLTYPE parseURL(const WCHAR* url) override {
    std::string bytes;
    std::u16string u = url ? url : u"";
    // A failure to fetch the source is returned as it is; no handler is called for it.
    HRESULT hr = ReadSource(u, &bytes);
    if (FAILED(hr)) return hr;
    return Run(bytes, false, u);
  }

 private:
  // Private, so the object can only be destroyed through Release.
  ~Reader() {
    if (content_) content_->Release();
    if (errors_) errors_->Release();
  }

  // Recovers the reader from the parser context, where Run stored it. The returned pointer may be
  // null when nested is true, so callers must test nested before using it.
  static Reader* Self(void* ctx, bool* nested) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* r = static_cast<Reader*>(ctxt->_private);
    // libxml2 parses an internal entity's text once with a nested context
    // to check it; its events are not the document's.
    *nested = !r || r->ctxt_ != ctxt;
    return r;
  }
  // Every content handler result passes through here. The first failure is kept in result_ and
  // stops the parser; later failures do not overwrite it. Returns whether this one call succeeded,
  // so callers can break off a series of events.
  bool Check(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(result_)) {
      result_ = hr;
      xmlStopParser(ctxt_);
    }
    return SUCCEEDED(hr);
  }

  static std::u16string U(const xmlChar* s) { return FromXml(s); }
  // For text that is given by length and not terminated, such as attribute values and character
  // data. len counts UTF-8 bytes, not UTF-16 units.
  static std::u16string U(const xmlChar* s, int len) {
    return s ? comutil::Utf8To16(std::string_view(reinterpret_cast<const char*>(s), size_t(len))) : std::u16string();
  }
  // Builds the qualified name: prefix "p" and local name "b" give "p:b", and without a prefix the
  // local name stands alone.
  static std::u16string Q(const xmlChar* prefix, const xmlChar* local) {
    return prefix ? U(prefix) + u":" + U(local) : U(local);
  }

  static void OnStartDocument(void* ctx) {
    // This builds the document that libxml2's default handlers store declarations in, and
    // OnReference later looks entities up there. It must run even when there is no content
    // handler.
    xmlSAX2StartDocument(ctx);  // keeps the entity declarations
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_) return;
    r->Check(r->content_->startDocument());
  }
  static void OnEndDocument(void* ctx) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    // A document that is not well formed ends with the error, not endDocument.
    if (nested || !r->content_ || FAILED(r->result_) || !static_cast<xmlParserCtxtPtr>(ctx)->wellFormed) return;
    r->Check(r->content_->endDocument());
  }
  static void OnStartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nbNs,
                             const xmlChar** ns, int nbAttrs, int, const xmlChar** attrs) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_ || FAILED(r->result_)) return;
    // libxml2 passes namespace declarations as pairs of prefix and URI, hence the step of 2. The
    // mappings are announced before startElement, as SAX requires.
    for (int i = 0; i < nbNs; ++i) {
      std::u16string p = U(ns[2 * i]), u = U(ns[2 * i + 1]);
      if (!r->Check(r->content_->startPrefixMapping(p.c_str(), int(p.size()), u.c_str(), int(u.size())))) return;
    }
    // One entry is pushed per element, even an empty one, so that the pop in OnEndElement stays
    // paired. For <a xmlns:p="y"><b/></a> the stack holds {"p"} and then {}; closing b ends no
    // mapping, closing a ends "p".
    r->prefixes_.emplace_back();
    for (int i = 0; i < nbNs; ++i) r->prefixes_.back().push_back(U(ns[2 * i]));
    Attributes a;
    for (int i = 0; i < nbAttrs; ++i) {
      // Each attribute takes five pointers: local name, prefix, URI, start of value and end of
      // value. The value is not terminated, so its length is the difference of the last two.
      const xmlChar** at = attrs + 5 * i;
      a.items.push_back({U(at[2]), U(at[0]), Q(at[1], at[0]), U(at[3], int(at[4] - at[3]))});
    }
    std::u16string u = U(uri), l = U(local), q = Q(prefix, local);
    r->Check(r->content_->startElement(u.c_str(), int(u.size()), l.c_str(), int(l.size()), q.c_str(), int(q.size()), &a));
  }
  static void OnEndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_ || FAILED(r->result_)) return;
    std::u16string u = U(uri), l = U(local), q = Q(prefix, local);
    if (!r->Check(r->content_->endElement(u.c_str(), int(u.size()), l.c_str(), int(l.size()), q.c_str(), int(q.size()))))
      return;
    if (!r->prefixes_.empty()) {
      // Prefix mappings end after endElement, mirroring their start before startElement.
      for (const std::u16string& p : r->prefixes_.back())
        if (!r->Check(r->content_->endPrefixMapping(p.c_str(), int(p.size())))) return;
      r->prefixes_.pop_back();
    }
  }
  static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_ || FAILED(r->result_)) return;
    std::u16string t = U(ch, len);
    // The length is taken from the converted text, since len counts bytes: "é" is 2 bytes in UTF-8
    // but 1 unit in UTF-16. One run of text may arrive in several calls.
    r->Check(r->content_->characters(t.c_str(), int(t.size())));
  }
  static void OnWhitespace(void* ctx, const xmlChar* ch, int len) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_ || FAILED(r->result_)) return;
    std::u16string t = U(ch, len);
    r->Check(r->content_->ignorableWhitespace(t.c_str(), int(t.size())));
  }
  static void OnPI(void* ctx, const xmlChar* target, const xmlChar* data) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_ || FAILED(r->result_)) return;
    std::u16string t = U(target), d = U(data);
    r->Check(r->content_->processingInstruction(t.c_str(), int(t.size()), d.c_str(), int(d.size())));
  }
  // Entity references stay references (no substitution): an internal
  // entity's text is handed on as characters, an external one is skipped.
  static void OnReference(void* ctx, const xmlChar* name) {
    bool nested;
    Reader* r = Self(ctx, &nested);
    if (nested || !r->content_ || FAILED(r->result_)) return;
    xmlEntityPtr e = xmlSAX2GetEntity(ctx, name);
    // With <!ENTITY x "abc"> a reference &x; is reported as the characters "abc". Anything else,
    // including a name with no declaration, goes to skippedEntity under its name.
    if (e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content) {
      std::u16string t = U(e->content);
      r->Check(r->content_->characters(t.c_str(), int(t.size())));
      return;
    }
    std::u16string n = U(name);
    r->Check(r->content_->skippedEntity(n.c_str(), int(n.size())));
  }

  // Runs one complete parse and cleans up its context. A failure returned by a handler takes
  // precedence over a parse error.
  HRESULT Run(const std::string& bytes, bool utf16Text, const std::u16string& url) {
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    // The context cannot be created for empty input either, so that case is told apart from lack
    // of memory.
    if (!ctxt) return bytes.empty() ? XML_E_PARSEFAILED : E_OUTOFMEMORY;
    int options = ParseOptions(true);
    if (utf16Text) options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt, options);
    // A string whose declaration says encoding="utf-16" has already been converted, so the
    // declaration is ignored and UTF-8 is forced. Byte input keeps libxml2's own detection.
    if (utf16Text) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    // The handlers are installed after the options, because applying options can itself change
    // entries of this table.
    xmlSAXHandler* h = ctxt->sax;
    h->startDocument = OnStartDocument;
    h->endDocument = OnEndDocument;
    h->startElementNs = OnStartElement;
    h->endElementNs = OnEndElement;
    h->startElement = nullptr;
    h->endElement = nullptr;
    h->characters = OnCharacters;
    // CDATA sections are reported as ordinary characters.
    h->cdataBlock = OnCharacters;
    h->ignorableWhitespace = OnWhitespace;
    h->processingInstruction = OnPI;
    h->reference = OnReference;
    h->comment = nullptr;
    h->error = nullptr;
    h->warning = nullptr;
    h->fatalError = nullptr;
    h->serror = nullptr;
    // Marks the table as SAX2, without which libxml2 would not call the startElementNs and
    // endElementNs entries.
    h->initialized = XML_SAX2_MAGIC;
    ctxt->_private = this;
    // Must be set before the first handler call: Check stops this context, and Self compares
    // against it to recognise nested ones.
    ctxt_ = ctxt;
    result_ = S_OK;
    // A parse that was broken off can leave entries behind, so the stack is emptied before the
    // reader is used again.
    prefixes_.clear();
    Locator locator;
    locator.ctxt = ctxt;
    locator.systemId = url;
    if (content_) Check(content_->putDocumentLocator(&locator));
    // If the handler already refused the locator, nothing is parsed.
    if (SUCCEEDED(result_)) xmlParseDocument(ctxt);
    HRESULT hr = result_;
    if (SUCCEEDED(hr) && !ctxt->wellFormed) {
      const xmlError* err = xmlCtxtGetLastError(ctxt);
      int code = err && err->code ? err->code : XML_ERR_DOCUMENT_EMPTY;
      // The libxml2 error code goes into the low 16 bits of a failure HRESULT. Code 76, a
      // mismatched end tag, becomes 0xC00C004C.
      hr = static_cast<HRESULT>(0xC00C0000u | (static_cast<uint32_t>(code) & 0xFFFF));
      if (errors_) {
        std::u16string msg = err && err->message ? FromXml(BAD_CAST err->message) : u"The document is not well formed.";
        // Called while the locator still has its context, so the handler can ask for the line and
        // column of the error. Its return value does not alter the result.
        errors_->fatalError(&locator, msg.c_str(), hr);
      }
    }
    locator.ctxt = nullptr;
    if (ctxt->myDoc) {
      // Freeing a parser context does not free its document, so the one made in OnStartDocument is
      // released separately.
      xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
    }
    ctxt_ = nullptr;
    xmlFreeParserCtxt(ctxt);
    return hr;
  }

  std::atomic<ULONG> refs_{1};
  ISAXContentHandler* content_ = nullptr;
  ISAXErrorHandler* errors_ = nullptr;
  std::u16string baseUrl_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  // The first handler failure of the current parse; once it is set, the element, text and
  // reference callbacks return at once.
  HRESULT result_ = S_OK;
  // The prefixes declared on each open element, innermost last.
  std::vector<std::vector<std::u16string>> prefixes_;
};

}  // namespace

HRESULT CreateSaxReader(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  Reader* r = new Reader;
  HRESULT hr = r->QueryInterface(riid, ppv);
  // The reader starts with one reference and QueryInterface adds a second, so this leaves the
  // caller's one. If the interface is not supported, the count drops to 0 and the reader is
  // deleted.
  r->Release();
  return hr;
}

namespace {

// The DOM and SAX classes are served by the platform itself.
struct RegisterClasses {
  // Runs during static initialization, whose order between source files is not fixed, so whatever
  // it calls must not rely on another file's globals being constructed already.
  RegisterClasses() {
    xmlInitParser();
    for (const CLSID* c : {&CLSID_DOMDocument, &CLSID_DOMDocument26, &CLSID_DOMDocument30, &CLSID_DOMDocument40,
                           &CLSID_DOMDocument60})
      platform::RegisterBuiltinClass(*c, CreateDocument);
    // All the SAX class identifiers create the same Reader, so no behaviour depends on the version
    // requested.
    for (const CLSID* c : {&CLSID_SAXXMLReader, &CLSID_SAXXMLReader30, &CLSID_SAXXMLReader60})
      platform::RegisterBuiltinClass(*c, CreateSaxReader);
  }
} g_registerClasses;

}  // namespace

}  // namespace platform::xmldom
