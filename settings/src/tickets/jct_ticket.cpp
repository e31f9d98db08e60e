/*
 * Wraps an MSXML document so that XML can be loaded, queried by path, edited and saved. Open comes
 * first: it initialises COM and creates an empty document, which a load then replaces. File and
 * stream loads gather the bytes in a zero-terminated buffer and pass it through AppendValue to
 * AppendXml, which sets document_ and root_ together; path methods find their node through
 * SelectNode. The ticket holds one reference to each of the two, and CloseBase releases them
 * before giving up COM. It must therefore be closed on the thread that opened it.
 */
#include "settings/tickets/jct_ticket.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/com_init.h"
#include "foundation/multi_type_string.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/oleauto.h"
#include "win32/strings.h"
#include "win32/system.h"
#include "win32/threads.h"

namespace QPrint {

namespace {

// Takes the pointer by reference and nulls it, so releasing the same variable twice does nothing
// the second time.
template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A BSTR for the duration of one call; null when it could not be had.
class TempBstr {
 public:
  explicit TempBstr(const std::u16string& text)
      : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~TempBstr() { SysFreeString(value_); }
  // A copy would hold the same BSTR and both destructors would free it.
  TempBstr(const TempBstr&) = delete;
  TempBstr& operator=(const TempBstr&) = delete;
  explicit operator bool() const { return value_ != nullptr; }
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

// Takes a BSTR result into a string and frees it.
bool TakeBstr(HRESULT hr, BSTR value, std::u16string* out) {
  // A null BSTR counts as failure even with a good result code, and out is then left unchanged.
  // The string is freed in either case, so callers must not free it again.
  bool ok = SUCCEEDED(hr) && value != nullptr;
  if (ok) out->assign(value, SysStringLen(value));
  SysFreeString(value);
  return ok;
}

// Needs COM to be initialised on this thread. The one reference it returns belongs to the caller.
IXMLDOMDocument* NewDocument() {
  IXMLDOMDocument* document = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&document));
  if (FAILED(hr)) return nullptr;
  return document;
}

// Widening byte by byte works because the text holds just ASCII digits and perhaps a minus sign.
std::u16string NumberText(LONG value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

// Reads a whole text of known length into a zero-terminated buffer.
bool LoadNarrow(XMLTicket& ticket, const char* text) { return ticket.AppendValue(text, false); }

}  // namespace

XMLTicket::XMLTicket() = default;

XMLTicket::~XMLTicket() { CloseBase(); }

bool XMLTicket::Initialize(const std::u16string&, XmlTreeProvider*) { return false; }

// RPC_E_CHANGED_MODE means the thread already runs COM in another apartment model. COM is usable
// then, so it counts as success, although that call added nothing that must be balanced.
bool XMLTicket::OpenCom() {
  // One balanced initialisation per ticket, however often it is opened.
  if (comOpen_) return SUCCEEDED(comResult_) || comResult_ == RPC_E_CHANGED_MODE;
  DWORD thread = GetCurrentThreadId();
  COMWrapper* wrapper = GetThreadComWrapper(thread);
  HRESULT hr = CoInitialize(nullptr);
  if (wrapper) wrapper->RecordInitialize(thread, hr);
  comResult_ = hr;
  // Set even when initialisation failed, provided a wrapper recorded it. A repeated call then
  // returns the remembered outcome until CloseBase resets it.
  comOpen_ = wrapper != nullptr;
  if (!wrapper && SUCCEEDED(hr)) {
    // Without a record the initialisation could never be balanced.
    CoUninitialize();
    return false;
  }
  return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

// Opening again discards a loaded document and starts with an empty one, but does not initialise
// COM a second time.
bool XMLTicket::Open() {
  if (!OpenCom()) return false;
  return CreateDocument();
}

// Interfaces must be released while COM is still running, hence the order. A second call finds
// null pointers and a cleared flag and does nothing more.
bool XMLTicket::CloseBase() {
  SafeRelease(root_);
  SafeRelease(document_);
  if (comOpen_) {
    comOpen_ = false;
    // The wrapper is looked up by the current thread, so closing on another thread would not
    // balance the initialisation made in OpenCom.
    COMWrapper* wrapper = GetThreadComWrapper(GetCurrentThreadId());
    if (wrapper) wrapper->Uninitialize();
  }
  comResult_ = E_FAIL;
  return true;
}

bool XMLTicket::Close() { return CloseBase(); }

// The base class answers these lookups with false and leaves the outputs untouched; JCTTicket
// supplies the working versions.
bool XMLTicket::GetValues(const std::vector<std::u16string>&, std::u16string*, bool) { return false; }
bool XMLTicket::GetValue(const std::u16string&, std::u16string*, bool) { return false; }
bool XMLTicket::GetChildCount(const std::u16string&, int32_t*) { return false; }

// Relative paths start at the root element, or at the document node when onDocument is set. Before
// anything is loaded root_ is null and the default search finds nothing. The caller must release
// the returned node.
IXMLDOMNode* XMLTicket::SelectNode(const std::u16string& path, bool onDocument) {
  if (path.empty()) return nullptr;
  IXMLDOMNode* base = onDocument ? static_cast<IXMLDOMNode*>(document_) : static_cast<IXMLDOMNode*>(root_);
  if (!base) return nullptr;
  TempBstr query(path);
  if (!query) return nullptr;
  IXMLDOMNode* node = nullptr;
  HRESULT hr = base->selectSingleNode(query, &node);
  // No match is reported as S_FALSE, which FAILED would let through, so the test is for S_OK
  // exactly.
  if (hr != S_OK || !node) {
    SafeRelease(node);
    return nullptr;
  }
  return node;
}

// The number picks the property: 0 the text, 1 the XML, anything else the node name.
bool XMLTicket::NodeString(const std::u16string& path, int which, std::u16string* out) {
  if (!document_ || !out) return false;
  IXMLDOMNode* node = SelectNode(path);
  if (!node) return false;
  BSTR value = nullptr;
  HRESULT hr = which == 0 ? node->get_text(&value) : which == 1 ? node->get_xml(&value) : node->get_nodeName(&value);
  // The BSTR is a separate allocation and outlives the node, so the node can be released before
  // the string is read.
  node->Release();
  return TakeBstr(hr, value, out);
}

bool XMLTicket::GetNodeText(const std::u16string& path, std::u16string* text) { return NodeString(path, 0, text); }
bool XMLTicket::GetNodeXml(const std::u16string& path, std::u16string* xml) { return NodeString(path, 1, xml); }
bool XMLTicket::GetNodeName(const std::u16string& path, std::u16string* name) { return NodeString(path, 2, name); }

// Tries UTF-8 first. The ANSI attempt follows a parse that failed, so malformed XML is parsed
// twice before false is returned.
bool XMLTicket::AppendValue(const char* text, bool append) {
  if (!text) return false;
  std::u16string wide;
  if (!MultiByteToWideString(text, wide, CP_UTF8)) return false;
  if (AppendXml(wide, append)) return true;
  // A document that is not valid UTF-8 may still read in the ANSI code page.
  std::u16string ansi;
  if (!MultiByteToWideString(text, ansi, CP_ACP)) return false;
  return AppendXml(ansi, append);
}

// Without append the text becomes the ticket's document; with append its root element is added as
// the last child of the existing root.
bool XMLTicket::AppendXml(const std::u16string& xml, bool append) {
  if (!document_ || xml.empty()) return false;
  TempBstr text(xml);
  if (!text) return false;
  if (!append) {
    // Loaded into a fresh document first, so a text that does not parse
    // leaves the ticket's document and root as they were.
    IXMLDOMDocument* fresh = NewDocument();
    if (!fresh) return false;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = fresh->loadXML(text, &loaded);
    // A text that does not parse gives S_FALSE, which is not a failure code, so the loaded flag
    // has to be checked as well.
    if (FAILED(hr) || loaded != VARIANT_TRUE) {
      CheckDocument(fresh);
      fresh->Release();
      return false;
    }
    IXMLDOMElement* element = nullptr;
    hr = fresh->get_documentElement(&element);
    if (hr != S_OK || !element) {
      SafeRelease(element);
      fresh->Release();
      return false;
    }
    SafeRelease(root_);
    SafeRelease(document_);
    // The references obtained above move into the members, so neither is released or counted again
    // here.
    document_ = fresh;
    root_ = element;
    return true;
  }
  // Appending needs a loaded document; the empty one made by Open has no root to append to.
  if (!root_) return false;
  IXMLDOMDocument* second = NewDocument();
  if (!second) return false;
  bool appended = false;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  HRESULT hr = second->loadXML(text, &loaded);
  if (SUCCEEDED(hr) && loaded == VARIANT_TRUE) {
    // These start as null because the chain of calls below can stop at any step, and the releases
    // after it then skip what was not obtained.
    IXMLDOMElement* element = nullptr;
    IXMLDOMDocument3* own = nullptr;
    IXMLDOMNode* imported = nullptr;
    // The element belongs to the second document: a copy of it is made in
    // the ticket's document and appended there.
    if (second->get_documentElement(&element) == S_OK && element &&
        SUCCEEDED(document_->QueryInterface(IID_IXMLDOMDocument3, reinterpret_cast<void**>(&own))) && own &&
        SUCCEEDED(own->importNode(element, VARIANT_TRUE, &imported)) && imported) {
      IXMLDOMNode* added = nullptr;
      appended = SUCCEEDED(root_->appendChild(imported, &added)) && added;
      SafeRelease(added);
    }
    SafeRelease(imported);
    SafeRelease(own);
    SafeRelease(element);
  } else {
    CheckDocument(second);
  }
  second->Release();
  return appended;
}

// Adds an empty element as the last child of the node at path, which must already exist.
bool XMLTicket::AddNode(const std::u16string& path, const std::u16string& name) {
  if (!document_ || name.empty()) return false;
  IXMLDOMNode* parent = SelectNode(path);
  if (!parent) return false;
  bool ok = false;
  TempBstr tag(name);
  IXMLDOMElement* element = nullptr;
  if (tag && SUCCEEDED(document_->createElement(tag, &element)) && element) {
    IXMLDOMNode* added = nullptr;
    ok = SUCCEEDED(parent->appendChild(element, &added)) && added;
    SafeRelease(added);
  }
  SafeRelease(element);
  parent->Release();
  return ok;
}

// An empty text is refused, so this cannot clear a node. Setting the text of an element replaces
// its child nodes, nested elements included.
bool XMLTicket::SetNodeText(const std::u16string& path, const std::u16string& text) {
  if (!document_ || text.empty()) return false;
  IXMLDOMNode* node = SelectNode(path);
  if (!node) return false;
  TempBstr value(text);
  bool ok = value && SUCCEEDED(node->put_text(value));
  node->Release();
  return ok;
}

// Saves into a memory stream, copies that into a second one with two zero bytes added, then writes
// the locked memory up to the first zero. The terminator is needed because the memory block may be
// larger than its contents: 100 bytes of XML give 102 in the second stream, and 100 reach the
// file.
bool XMLTicket::SaveDocument(IXMLDOMDocument* document, const std::u16string& filePath) {
  if (!document || filePath.empty()) return false;
  IStream* first = nullptr;
  IStream* second = nullptr;
  HGLOBAL memory = nullptr;
  char* locked = nullptr;
  bool ok = false;
  // Runs once; each break leads to the shared cleanup below, which copes with whatever was
  // obtained so far.
  do {
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &first)) || !first) break;
    VARIANT target;
    VariantInit(&target);
    target.vt = VT_UNKNOWN;
    // The variant borrows the stream without adding a reference, so it must not be cleared, as
    // that would release the stream once too often.
    target.punkVal = first;
    if (FAILED(document->save(target))) break;
    // Saving leaves the position at the end, and the copy loop has to read from the start.
    LARGE_INTEGER start{};
    if (FAILED(first->Seek(start, STREAM_SEEK_SET, nullptr))) break;
    STATSTG stat{};
    if (FAILED(first->Stat(&stat, STATFLAG_NONAME))) break;
    if (stat.cbSize.QuadPart > 0x7FFFFFFEull) break;
    ULONG size = static_cast<ULONG>(stat.cbSize.QuadPart);
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &second)) || !second) break;
    bool copied = true;
    char buffer[8192];
    for (ULONG left = size; left > 0 && copied;) {
      // Copies in blocks of up to 8192 bytes: 20000 bytes go as 8192, 8192 and 3616.
      ULONG want = left < sizeof buffer ? left : static_cast<ULONG>(sizeof buffer);
      ULONG got = 0, put = 0;
      // A short read or write ends the loop as a failure, so it cannot spin with left unchanged.
      copied = SUCCEEDED(first->Read(buffer, want, &got)) && got == want &&
               SUCCEEDED(second->Write(buffer, got, &put)) && put == got;
      left -= got;
    }
    if (!copied) break;
    const char zeros[2] = {0, 0};
    ULONG put = 0;
    if (FAILED(second->Write(zeros, 2, &put)) || put != 2) break;
    if (FAILED(GetHGlobalFromStream(second, &memory)) || !memory) break;
    locked = static_cast<char*>(GlobalLock(memory));
    if (!locked) break;
    size_t length = std::strlen(locked);
    // Opening truncates an existing file, so it waits until the text is ready; earlier failures
    // leave the old file untouched.
    FILE* file = _wfopen(filePath.c_str(), u"wb");
    if (!file) break;
    size_t written = length ? std::fwrite(locked, 1, length, file) : 0;
    // Buffered data may not reach the disk until the close, so its result counts too.
    bool closed = std::fclose(file) == 0;
    ok = written == length && closed;
  } while (false);
  // Unlocked before the second stream is released, since that release frees the memory.
  if (locked) GlobalUnlock(memory);
  SafeRelease(second);
  SafeRelease(first);
  return ok;
}

bool XMLTicket::Save(const std::u16string& filePath) { return SaveDocument(document_, filePath); }

// The leading slash makes the path start at the document, so the name addresses the document
// element; removing it leaves root_ null.
bool XMLTicket::RemoveTopLevelNode(const std::u16string& name) {
  if (name.empty()) return false;
  return RemoveNode(u"/" + name);
}

bool XMLTicket::RemoveNode(const std::u16string& path) {
  if (!document_) return false;
  IXMLDOMNode* node = SelectNode(path);
  if (!node) return false;
  IXMLDOMNode* parent = nullptr;
  bool ok = true;
  if (SUCCEEDED(node->get_parentNode(&parent)) && parent) {
    IXMLDOMNode* old = nullptr;
    ok = SUCCEEDED(parent->removeChild(node, &old));
    // removeChild hands back a reference to the removed node, separate from the one in node, and
    // both have to be released.
    SafeRelease(old);
    // The document element itself leaves the ticket without a root.
    if (ok && root_ && static_cast<IXMLDOMNode*>(root_) == node) SafeRelease(root_);
  }
  SafeRelease(parent);
  node->Release();
  return ok;
}

// Looks for the terminator at indexes 0 to kTicketTextLimit inclusive, so a text of exactly that
// length still passes. If none is found, length is not changed.
bool XMLTicket::MeasureText(const char* text, int32_t* length) {
  if (!text || !length) return false;
  for (int32_t i = 0; i <= kTicketTextLimit; ++i) {
    if (text[i] == '\0') {
      *length = i;
      return true;
    }
  }
  return false;
}

// Searches from the document node, unlike the other path methods, so a relative path must begin
// with the root element's name.
bool XMLTicket::FindNode(const std::u16string& path) {
  if (!document_) return false;
  IXMLDOMNode* node = SelectNode(path, true);
  if (!node) return false;
  node->Release();
  return true;
}

bool XMLTicket::CreateDocument() {
  SafeRelease(root_);
  SafeRelease(document_);
  document_ = NewDocument();
  return document_ != nullptr;
}

// The results of the getters are not checked: a value that cannot be had stays zero or null and is
// printed as 0 or as nothing. It returns false so that it can end a failing path.
bool XMLTicket::ReportParseError(IXMLDOMParseError* error) {
  if (!error) return false;
  LONG code = 0, filepos = 0, line = 0, linepos = 0;
  BSTR reason = nullptr, source = nullptr, url = nullptr;
  error->get_errorCode(&code);
  error->get_filepos(&filepos);
  error->get_line(&line);
  error->get_linepos(&linepos);
  error->get_reason(&reason);
  error->get_srcText(&source);
  error->get_url(&url);
  char hex[16];
  // The text takes 2 + 8 characters and a terminator, 11 of the 16 bytes.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string h(hex);
  std::u16string text = u"  Error code = " + std::u16string(h.begin(), h.end());
  text += u"\n  File Position: " + NumberText(filepos);
  text += u"\n  Line Number: " + NumberText(line);
  text += u"\n  Line Position: " + NumberText(linepos);
  // A string cannot be built from a null pointer, so a missing BSTR is replaced by an empty
  // literal, here and in the next two lines.
  text += u"\n  Reason: " + std::u16string(reason ? reason : u"");
  text += u"\n  Source: " + std::u16string(source ? source : u"");
  text += u"\n  URL String: " + std::u16string(url ? url : u"");
  text += u"\n";
  SysFreeString(reason);
  SysFreeString(source);
  SysFreeString(url);
  OutputDebugStringW(u"Failed to load XML from stream.");
  OutputDebugStringW(text.c_str());
  return false;
}

// Called for its debug output after a failed load; the result is false whether or not an error was
// found.
bool XMLTicket::CheckDocument(IXMLDOMDocument* document) {
  if (!document) return false;
  IXMLDOMParseError* error = nullptr;
  if (SUCCEEDED(document->get_parseError(&error)) && error) {
    LONG code = 0;
    if (SUCCEEDED(error->get_errorCode(&code)) && code != 0) ReportParseError(error);
    error->Release();
  }
  return false;
}

bool XMLTicket::LoadFile(const std::u16string& filePath) {
  if (filePath.empty()) return false;
  FILE* file = _wfopen(filePath.c_str(), u"rb");
  if (!file) return false;
  bool ok = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
      // The extra byte, zeroed by the trailing parentheses, ends the text. An empty file gives an
      // empty text, which AppendXml refuses.
      char* buffer = new (std::nothrow) char[static_cast<size_t>(size) + 1]();
      if (buffer) {
        size_t got = size ? std::fread(buffer, 1, static_cast<size_t>(size), file) : 0;
        if (got == static_cast<size_t>(size) && !std::ferror(file)) ok = LoadNarrow(*this, buffer);
        delete[] buffer;
      }
    }
  }
  std::fclose(file);
  return ok;
}

// Seeks to the end to learn the size and then back to the start, so the caller's position does not
// matter. The stream stays the caller's to release.
bool XMLTicket::LoadStream(IStream* stream) {
  if (!stream) return false;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end))) return false;
  if (end.QuadPart > 0x7FFFFFFEull) return false;
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return false;
  ULONG size = static_cast<ULONG>(end.QuadPart);
  char* buffer = new (std::nothrow) char[static_cast<size_t>(size) + 1]();
  if (!buffer) return false;
  ULONG got = 0;
  bool ok = (size == 0 || (SUCCEEDED(stream->Read(buffer, size, &got)) && got == size)) && LoadNarrow(*this, buffer);
  delete[] buffer;
  return ok;
}

// The order of the paths is the order of preference: the first that yields a text wins. If none
// does, text keeps its old content.
bool JCTTicket::GetValues(const std::vector<std::u16string>& paths, std::u16string* text, bool useCached) {
  for (const std::u16string& path : paths)
    if (GetValue(path, text, useCached)) return true;
  return false;
}

// The unnamed flag is ignored; the text is read from the document on each call.
bool JCTTicket::GetValue(const std::u16string& path, std::u16string* text, bool) {
  if (path.empty() || !text) return false;
  return GetNodeText(path, text);
}

// Counts child nodes of any kind, text and comments included, not just elements. The count is
// written on success only.
bool JCTTicket::GetChildCount(const std::u16string& path, int32_t* count) {
  if (!document_ || !count) return false;
  IXMLDOMNode* node = SelectNode(path);
  if (!node) return false;
  IXMLDOMNodeList* children = nullptr;
  LONG length = 0;
  bool ok = SUCCEEDED(node->get_childNodes(&children)) && children && SUCCEEDED(children->get_length(&length));
  SafeRelease(children);
  node->Release();
  if (ok) *count = length;
  return ok;
}

std::u16string MakeIndexPredicate(int32_t n) {
  // Written as into a four-character buffer: a number that needs more is left out.
  std::string digits = std::to_string(n);
  // 12 gives [12] and 999 gives [999], while 1000 has four digits and gives []. A minus sign
  // counts as a character, so -12 still fits.
  if (digits.size() > 3) digits.clear();
  return u"[" + std::u16string(digits.begin(), digits.end()) + u"]";
}

}  // namespace QPrint
