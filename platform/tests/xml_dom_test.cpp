#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/xml.h"

namespace xml_dom_test {

namespace {

// Releases a COM pointer at the end of a scope.
template <class T>
struct Ptr {
  T* p = nullptr;
  ~Ptr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() { return p; }
  explicit operator bool() const { return p != nullptr; }
};

struct Text {
  BSTR b = nullptr;
  ~Text() { SysFreeString(b); }
  BSTR* operator&() { return &b; }
  std::u16string str() const { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }
};

struct Str {
  BSTR b;
  explicit Str(const char16_t* s) : b(SysAllocString(s)) {}
  ~Str() { SysFreeString(b); }
  operator BSTR() const { return b; }
};

class XmlDom : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&doc_)),
              S_OK);
  }
  void TearDown() override {
    if (doc_) doc_->Release();
    CoUninitialize();
  }

  bool LoadXml(const char16_t* text) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc_->loadXML(Str(text), &ok);
    return ok == VARIANT_TRUE;
  }
  bool LoadFile(const std::u16string& path) {
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocString(path.c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc_->load(src, &ok);
    VariantClear(&src);
    return ok == VARIANT_TRUE;
  }
  std::u16string TextOf(IXMLDOMNode* n) {
    Text t;
    EXPECT_EQ(n->get_text(&t), S_OK);
    return t.str();
  }
  std::u16string SingleText(const char16_t* query) {
    Ptr<IXMLDOMNode> n;
    if (doc_->selectSingleNode(Str(query), &n) != S_OK || !n) return u"<none>";
    return TextOf(n.p);
  }
  LONG Count(const char16_t* query) {
    Ptr<IXMLDOMNodeList> list;
    if (FAILED(doc_->selectNodes(Str(query), &list))) return -1;
    LONG n = -1;
    list->get_length(&n);
    return n;
  }
  static void WriteFile(const std::u16string& windowsPath, const std::string& bytes) {
    auto linux = platform::MapWindowsPath(windowsPath);
    ASSERT_TRUE(linux.has_value());
    std::ofstream(*linux, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::u16string& windowsPath) {
    auto linux = platform::MapWindowsPath(windowsPath);
    std::ifstream in(*linux, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  tovtest::TempRoot root_;
  IXMLDOMDocument2* doc_ = nullptr;
};

const char16_t kCatalog[] =
    u"<?xml version='1.0'?>\n"
    u"<device xmlns:dd='urn:tov:dd' xmlns:media='urn:tov:media'>\n"
    u"  <software><component><name>Other</name></component><component><name>Vorla</name><ver>2</ver></component></software>\n"
    u"  <dd:feature id='PassthruDuplexer' feature-Type='dd:Huelight'>first</dd:feature>\n"
    u"  <dd:feature id='Stapler'>second</dd:feature>\n"
    u"  <media:type>plain</media:type>\n"
    u"</device>";

TEST_F(XmlDom, XPathWithNamespacesAndOneBasedPositions) {
  ASSERT_TRUE(LoadXml(kCatalog));
  // Prefixes the query uses are bound from the document's own declarations.
  EXPECT_EQ(Count(u"//dd:feature"), 2);
  EXPECT_EQ(SingleText(u"//dd:feature[1]"), u"first");
  EXPECT_EQ(SingleText(u"//dd:feature[2]"), u"second");
  EXPECT_EQ(Count(u"//dd:feature[0]"), 0);  // positions start at 1
  EXPECT_EQ(SingleText(u"//dd:feature[@id='Stapler']"), u"second");
  EXPECT_EQ(SingleText(u"//*[@feature-Type='dd:Huelight']"), u"first");
  EXPECT_EQ(SingleText(u"device/software/component[name = 'Vorla']/ver"), u"2");
  EXPECT_EQ(SingleText(u"//media:type"), u"plain");

  // Selection namespaces bind other prefixes to the same URIs.
  VARIANT ns;
  VariantInit(&ns);
  ns.vt = VT_BSTR;
  ns.bstrVal = SysAllocString(u"xmlns:x='urn:tov:dd' xmlns:m=\"urn:tov:media\"");
  ASSERT_EQ(doc_->setProperty(Str(u"SelectionNamespaces"), ns), S_OK);
  VariantClear(&ns);
  EXPECT_EQ(Count(u"//x:feature"), 2);
  EXPECT_EQ(SingleText(u"/device/m:type"), u"plain");

  // No match: S_FALSE and null; a broken expression fails.
  Ptr<IXMLDOMNode> none;
  EXPECT_EQ(doc_->selectSingleNode(Str(u"//missing"), &none), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(Count(u"//dd:feature[["), -1);
  EXPECT_EQ(Count(u"//zz:feature"), 0);
}

TEST_F(XmlDom, UndeclaredPrefixesMatchLiterally) {
  // Device pages use prefixed names without declaring the prefixes.
  ASSERT_TRUE(LoadXml(u"<print:Root><dd:Tray id='1'>A</dd:Tray><dd:Tray id='2'>B</dd:Tray>"
                      u"<media:Size dd:unit='mm'>A4</media:Size></print:Root>"));
  EXPECT_EQ(Count(u"/print:Root/dd:Tray"), 2);
  EXPECT_EQ(SingleText(u"//dd:Tray[2]"), u"B");
  EXPECT_EQ(SingleText(u"//dd:Tray[@id='1']"), u"A");
  EXPECT_EQ(SingleText(u"//media:Size[@dd:unit='mm']"), u"A4");
  EXPECT_EQ(Count(u"/print:Root/dd:*"), 2);
  EXPECT_EQ(Count(u"//*[name()='dd:Tray']"), 2);  // quoted names stay as they are
  EXPECT_EQ(Count(u"count(//dd:Tray)"), -1);      // not a node set
}

TEST_F(XmlDom, NodeListWalkAndRelativeSelection) {
  ASSERT_TRUE(LoadXml(kCatalog));
  Ptr<IXMLDOMNodeList> list;
  ASSERT_EQ(doc_->selectNodes(Str(u"//component"), &list), S_OK);
  std::vector<std::u16string> names;
  IXMLDOMNode* n = nullptr;
  while (list->nextNode(&n) == S_OK && n) {
    Ptr<IXMLDOMNode> name;
    EXPECT_EQ(n->selectSingleNode(Str(u"name"), &name), S_OK);  // relative to the node
    names.push_back(TextOf(name.p));
    n->Release();
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Other", u"Vorla"}));
  EXPECT_EQ(list->nextNode(&n), S_FALSE);
  EXPECT_EQ(n, nullptr);
  list->reset();
  ASSERT_EQ(list->nextNode(&n), S_OK);
  n->Release();
  Ptr<IXMLDOMNode> past;
  EXPECT_EQ(list->get_item(2, &past), S_FALSE);
}

TEST_F(XmlDom, ANodeKeepsItsIdentity) {
  ASSERT_TRUE(LoadXml(kCatalog));
  Ptr<IXMLDOMNode> a, b, parent, owner;
  ASSERT_EQ(doc_->selectSingleNode(Str(u"//software"), &a), S_OK);
  ASSERT_EQ(doc_->selectSingleNode(Str(u"/device/software"), &b), S_OK);
  EXPECT_EQ(a.p, b.p);
  Ptr<IXMLDOMNode> child;
  a->get_firstChild(&child);
  child->get_parentNode(&parent);
  EXPECT_EQ(parent.p, a.p);
  Ptr<IXMLDOMDocument> ownerDoc;
  child->get_ownerDocument(&ownerDoc);
  IUnknown* u1 = nullptr;
  IUnknown* u2 = nullptr;
  ownerDoc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
  doc_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
  EXPECT_EQ(u1, u2);
  u1->Release();
  u2->Release();
  // A clone is a new node.
  Ptr<IXMLDOMNode> clone;
  ASSERT_EQ(a->cloneNode(VARIANT_TRUE, &clone), S_OK);
  EXPECT_NE(clone.p, a.p);
  Ptr<IXMLDOMNode> cloneChild;
  clone->get_firstChild(&cloneChild);
  EXPECT_NE(cloneChild.p, child.p);
  EXPECT_EQ(TextOf(cloneChild.p), TextOf(child.p));
}

TEST_F(XmlDom, AttributesNamesAndValues) {
  ASSERT_TRUE(LoadXml(kCatalog));
  Ptr<IXMLDOMNode> feature;
  ASSERT_EQ(doc_->selectSingleNode(Str(u"//dd:feature"), &feature), S_OK);
  Text name;
  feature->get_nodeName(&name);
  EXPECT_EQ(name.str(), u"dd:feature");
  Text base;
  feature->get_baseName(&base);
  EXPECT_EQ(base.str(), u"feature");
  Ptr<IXMLDOMNamedNodeMap> attrs;
  ASSERT_EQ(feature->get_attributes(&attrs), S_OK);
  LONG count = 0;
  attrs->get_length(&count);
  EXPECT_EQ(count, 2);
  Ptr<IXMLDOMNode> id;
  ASSERT_EQ(attrs->getNamedItem(Str(u"id"), &id), S_OK);
  VARIANT v;
  ASSERT_EQ(id->get_nodeValue(&v), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(v.bstrVal), u"PassthruDuplexer");
  VariantClear(&v);
  Ptr<IXMLDOMNode> absent;
  EXPECT_EQ(attrs->getNamedItem(Str(u"nope"), &absent), S_FALSE);

  Ptr<IXMLDOMElement> element;
  ASSERT_EQ(feature->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), S_OK);
  EXPECT_EQ(element->getAttribute(Str(u"nope"), &v), S_FALSE);
  EXPECT_EQ(v.vt, VT_NULL);
  // A text node is no element.
  Ptr<IXMLDOMNode> text;
  feature->get_firstChild(&text);
  Ptr<IXMLDOMElement> notElement;
  EXPECT_EQ(text->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&notElement)), E_NOINTERFACE);
  DOMNodeType type = NODE_INVALID;
  text->get_nodeType(&type);
  EXPECT_EQ(type, NODE_TEXT);
}

TEST_F(XmlDom, ParseErrorGivesReasonLineAndSource) {
  EXPECT_FALSE(LoadXml(u"<root>\n  <a>text</b>\n</root>"));
  Ptr<IXMLDOMParseError> error;
  ASSERT_EQ(doc_->get_parseError(&error), S_OK);
  LONG code = 0, line = 0, linepos = 0, filepos = 0;
  error->get_errorCode(&code);
  error->get_line(&line);
  error->get_linepos(&linepos);
  error->get_filepos(&filepos);
  Text reason, src;
  error->get_reason(&reason);
  error->get_srcText(&src);
  EXPECT_NE(code, 0);
  EXPECT_LT(code, 0);  // a failure code
  EXPECT_EQ(line, 2);
  EXPECT_GT(linepos, 0);
  EXPECT_GE(filepos, 7);  // on the second line
  EXPECT_NE(reason.str().find(u"mismatch"), std::u16string::npos) << std::string(reason.str().begin(), reason.str().end());
  EXPECT_EQ(src.str(), u"  <a>text</b>");
  // The failed load leaves an empty document.
  Ptr<IXMLDOMElement> root;
  EXPECT_EQ(doc_->get_documentElement(&root), S_FALSE);

  // A good load clears the error.
  ASSERT_TRUE(LoadXml(u"<ok/>"));
  Ptr<IXMLDOMParseError> cleared;
  doc_->get_parseError(&cleared);
  cleared->get_errorCode(&code);
  EXPECT_EQ(code, 0);
}

TEST_F(XmlDom, ExternalEntitiesAndDtdsAreNeverRead) {
  // A listening socket on 127.0.0.1 sees whether anything is fetched.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  ASSERT_EQ(listen(listener, 4), 0);
  int port = ntohs(addr.sin_port);

  WriteFile(u"C:\\secret.txt", "TOP-SECRET");
  WriteFile(u"C:\\ext.dtd", "<!ENTITY fromdtd 'DTD-TEXT'>");
  auto secret = platform::MapWindowsPath(u"C:\\secret.txt");
  std::string doc = "<?xml version='1.0'?>\n<!DOCTYPE r SYSTEM 'file:///C:/ext.dtd' [\n"
                    "<!ENTITY file SYSTEM 'file://" + *secret + "'>\n"
                    "<!ENTITY win SYSTEM 'C:\\secret.txt'>\n"
                    "<!ENTITY net SYSTEM 'http://127.0.0.1:" + std::to_string(port) + "/x'>\n"
                    "<!ENTITY inner 'inside'>\n"
                    "]>\n<r><a>&file;</a><b>&win;</b><c>&net;</c><d>&inner;</d></r>";
  WriteFile(u"C:\\doc.xml", doc);
  ASSERT_TRUE(LoadFile(u"C:\\doc.xml"));
  Ptr<IXMLDOMElement> root;
  ASSERT_EQ(doc_->get_documentElement(&root), S_OK);
  std::u16string all = TextOf(root.p);
  EXPECT_EQ(all.find(u"TOP-SECRET"), std::u16string::npos);
  EXPECT_EQ(all.find(u"DTD-TEXT"), std::u16string::npos);
  EXPECT_EQ(SingleText(u"/r/d"), u"inside");  // internal entities still read
  Text xml;
  doc_->get_xml(&xml);
  EXPECT_EQ(xml.str().find(u"TOP-SECRET"), std::u16string::npos);

  // Nothing connected to the listener.
  fcntl(listener, F_SETFL, O_NONBLOCK);
  EXPECT_LT(accept(listener, nullptr, nullptr), 0);
  close(listener);
}

TEST_F(XmlDom, EntityExpansionIsBounded) {
  std::u16string bomb = u"<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lollollollollollollollollollol'>";
  const char16_t* prev = u"lol";
  std::u16string names[10];
  for (int i = 1; i <= 9; ++i) {
    names[i] = u"lol" + std::u16string(1, char16_t(u'0' + i));
    bomb += u"<!ENTITY " + names[i] + u" '";
    for (int k = 0; k < 10; ++k) bomb += u"&" + std::u16string(prev) + u";";
    bomb += u"'>";
    prev = names[i].c_str();
  }
  bomb += u"]><lolz>&lol9;</lolz>";
  bool loaded = LoadXml(bomb.c_str());
  if (loaded) {
    Ptr<IXMLDOMElement> root;
    doc_->get_documentElement(&root);
    Text t;
    root->get_text(&t);
    EXPECT_LT(SysStringLen(t.b), 1000000u);
  } else {
    Ptr<IXMLDOMParseError> error;
    doc_->get_parseError(&error);
    LONG code = 0;
    error->get_errorCode(&code);
    EXPECT_NE(code, 0);
  }
}

TEST_F(XmlDom, FilesAreReadAsTheirDeclarationSays) {
  WriteFile(u"C:\\latin1.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><t>caf\xE9</t>");
  ASSERT_TRUE(LoadFile(u"C:\\latin1.xml"));
  EXPECT_EQ(SingleText(u"/t"), u"caf\u00e9");
  WriteFile(u"C:\\plain.xml", "<t>caf\xC3\xA9</t>");  // undeclared: UTF-8
  ASSERT_TRUE(LoadFile(u"C:\\plain.xml"));
  EXPECT_EQ(SingleText(u"/t"), u"caf\u00e9");
  // Text handed in is UTF-16 whatever its declaration names.
  ASSERT_TRUE(LoadXml(u"<?xml version='1.0' encoding='UTF-16'?><t>\u20ac</t>"));
  EXPECT_EQ(SingleText(u"/t"), u"\u20ac");
  // A missing file and a network URL fail without loading.
  EXPECT_FALSE(LoadFile(u"C:\\missing.xml"));
  EXPECT_FALSE(LoadFile(u"http://127.0.0.1:1/x.xml"));
}

TEST_F(XmlDom, BuildEditAndSaveADocument) {
  Ptr<IXMLDOMProcessingInstruction> pi;
  ASSERT_EQ(doc_->createProcessingInstruction(Str(u"xml"), Str(u" version='1.0' encoding='UTF-8'"), &pi), S_OK);
  Ptr<IXMLDOMNode> out;
  ASSERT_EQ(doc_->appendChild(pi.p, &out), S_OK);
  Ptr<IXMLDOMElement> root;
  ASSERT_EQ(doc_->createElement(Str(u"Settings"), &root), S_OK);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 3;
  ASSERT_EQ(root->setAttribute(Str(u"version"), v), S_OK);  // numbers become text
  Ptr<IXMLDOMNode> rootOut;
  ASSERT_EQ(doc_->appendChild(root.p, &rootOut), S_OK);
  const char16_t* names[] = {u"b", u"c"};
  for (const char16_t* name : names) {
    Ptr<IXMLDOMElement> e;
    doc_->createElement(Str(name), &e);
    e->put_text(Str(u"x<&y"));
    Ptr<IXMLDOMNode> added;
    ASSERT_EQ(root->appendChild(e.p, &added), S_OK);
  }
  // Insert "a" before "b", then drop "c".
  Ptr<IXMLDOMElement> a;
  doc_->createElement(Str(u"a"), &a);
  Ptr<IXMLDOMNode> b;
  root->selectSingleNode(Str(u"b"), &b);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_UNKNOWN;
  ref.punkVal = b.p;
  Ptr<IXMLDOMNode> inserted;
  ASSERT_EQ(root->insertBefore(a.p, ref, &inserted), S_OK);
  Ptr<IXMLDOMNode> c;
  root->selectSingleNode(Str(u"c"), &c);
  Ptr<IXMLDOMNode> removed;
  ASSERT_EQ(root->removeChild(c.p, &removed), S_OK);
  EXPECT_EQ(TextOf(c.p), u"x<&y");  // a removed node stays usable

  // A second top-level element and a cycle are refused.
  Ptr<IXMLDOMElement> second;
  doc_->createElement(Str(u"second"), &second);
  Ptr<IXMLDOMNode> refused;
  EXPECT_TRUE(FAILED(doc_->appendChild(second.p, &refused)));
  Ptr<IXMLDOMNode> cycle;
  EXPECT_TRUE(FAILED(b->appendChild(root.p, &cycle)));

  Ptr<IXMLDOMNodeList> children;
  root->get_childNodes(&children);
  LONG n = 0;
  children->get_length(&n);
  EXPECT_EQ(n, 2);

  Text xml;
  ASSERT_EQ(root->get_xml(&xml), S_OK);
  EXPECT_EQ(xml.str(), u"<Settings version=\"3\"><a/><b>x&lt;&amp;y</b></Settings>");

  VARIANT dest;
  VariantInit(&dest);
  dest.vt = VT_BSTR;
  dest.bstrVal = SysAllocString(u"C:\\out.xml");
  ASSERT_EQ(doc_->save(dest), S_OK);
  VariantClear(&dest);
  EXPECT_EQ(ReadFile(u"C:\\out.xml"),
            "<?xml version='1.0' encoding='UTF-8'?>\r\n<Settings version=\"3\"><a/><b>x&lt;&amp;y</b></Settings>\r\n");

  // Saved into a stream, the same bytes.
  Ptr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  dest.vt = VT_UNKNOWN;
  dest.punkVal = stream.p;
  ASSERT_EQ(doc_->save(dest), S_OK);
  STATSTG st;
  stream->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(st.cbSize.QuadPart, ReadFile(u"C:\\out.xml").size());

  // And loaded back.
  Ptr<IXMLDOMDocument> again;
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                             reinterpret_cast<void**>(&again)), S_OK);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(again->load(dest, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  Ptr<IXMLDOMNode> bAgain;
  again->selectSingleNode(Str(u"/Settings/b"), &bAgain);
  ASSERT_TRUE(bAgain);
  EXPECT_EQ(TextOf(bAgain.p), u"x<&y");
}

TEST_F(XmlDom, WhitespaceOnlyTextIsDroppedUnlessPreserved) {
  ASSERT_TRUE(LoadXml(u"<r>\n  <a> padded </a>\n</r>"));
  Ptr<IXMLDOMElement> root;
  doc_->get_documentElement(&root);
  Ptr<IXMLDOMNodeList> kids;
  root->get_childNodes(&kids);
  LONG n = 0;
  kids->get_length(&n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(SingleText(u"/r/a"), u"padded");
  doc_->put_preserveWhiteSpace(VARIANT_TRUE);
  ASSERT_TRUE(LoadXml(u"<r>\n  <a> padded </a>\n</r>"));
  Ptr<IXMLDOMElement> root2;
  doc_->get_documentElement(&root2);
  Ptr<IXMLDOMNodeList> kids2;
  root2->get_childNodes(&kids2);
  kids2->get_length(&n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(SingleText(u"/r/a"), u" padded ");
}

TEST(XmlClasses, EveryDomClassIdCreatesADocument) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  for (const CLSID* c : {&CLSID_DOMDocument, &CLSID_DOMDocument30, &CLSID_DOMDocument60}) {
    IXMLDOMDocument* d = nullptr;
    EXPECT_EQ(CoCreateInstance(*c, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, reinterpret_cast<void**>(&d)), S_OK);
    if (d) d->Release();
  }
  IXMLDOMElement* wrong = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMElement,
                             reinterpret_cast<void**>(&wrong)),
            E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);
  CoUninitialize();
}

}  // namespace

}  // namespace xml_dom_test
