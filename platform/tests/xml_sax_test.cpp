#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "win32/xml.h"

namespace xml_sax_test {

namespace {

std::string Narrow(const WCHAR* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(s[i] < 0x80 ? static_cast<char>(s[i]) : '?');
  return out;
}

// Records every event as one line; adjacent character runs are joined.
class Recorder final : public ISAXContentHandler {
 public:
  std::vector<std::string> events;
  int failAtElement = -1;  // startElement number that answers E_ABORT
  int elements = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_ISAXContentHandler) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE startDocument() override { return Add("startDocument"); }
  HRESULT STDMETHODCALLTYPE endDocument() override { return Add("endDocument"); }
  HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR* p, int cp, const WCHAR* u, int cu) override {
    return Add("prefix " + Narrow(p, cp) + "=" + Narrow(u, cu));
  }
  HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR* p, int cp) override { return Add("endprefix " + Narrow(p, cp)); }
  HRESULT STDMETHODCALLTYPE startElement(const WCHAR* uri, int cu, const WCHAR* local, int cl, const WCHAR* q, int cq,
                                         ISAXAttributes* attrs) override {
    if (elements++ == failAtElement) return E_ABORT;
    std::string e = "start {" + Narrow(uri, cu) + "}" + Narrow(local, cl) + " " + Narrow(q, cq);
    int n = 0;
    attrs->getLength(&n);
    for (int i = 0; i < n; ++i) {
      const WCHAR* name;
      const WCHAR* value;
      int nn, nv;
      attrs->getQName(i, &name, &nn);
      attrs->getValue(i, &value, &nv);
      e += " " + Narrow(name, nn) + "=" + Narrow(value, nv);
    }
    return Add(e);
  }
  HRESULT STDMETHODCALLTYPE endElement(const WCHAR*, int, const WCHAR* local, int cl, const WCHAR*, int) override {
    return Add("end " + Narrow(local, cl));
  }
  HRESULT STDMETHODCALLTYPE characters(const WCHAR* s, int n) override {
    std::string t = Narrow(s, n);
    if (!events.empty() && events.back().rfind("text ", 0) == 0)
      events.back() += t;
    else
      events.push_back("text " + t);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR* t, int ct, const WCHAR* d, int cd) override {
    return Add("pi " + Narrow(t, ct) + " " + Narrow(d, cd));
  }
  HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR* n, int c) override { return Add("skipped " + Narrow(n, c)); }

 private:
  HRESULT Add(const std::string& e) {
    events.push_back(e);
    return S_OK;
  }
};

class XmlSax : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_INPROC_SERVER, IID_ISAXXMLReader,
                               reinterpret_cast<void**>(&reader_)),
              S_OK);
    reader_->putContentHandler(&recorder_);
  }
  void TearDown() override {
    reader_->Release();
    CoUninitialize();
  }
  HRESULT Parse(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    HRESULT hr = reader_->parse(v);
    VariantClear(&v);
    return hr;
  }

  ISAXXMLReader* reader_ = nullptr;
  Recorder recorder_;
};

TEST_F(XmlSax, EventsArriveInDocumentOrder) {
  ASSERT_EQ(Parse(u"<?xml version='1.0' encoding='UTF-16'?>"
                  u"<p:Objects xmlns:p='urn:p' count='2'><Object id='a'>one &amp; <![CDATA[two]]></Object>"
                  u"<?note here?><Object id='b'/></p:Objects>"),
            S_OK);
  std::vector<std::string> expected = {
      "startDocument",
      "prefix p=urn:p",
      "start {urn:p}Objects p:Objects count=2",
      "start {}Object Object id=a",
      "text one & two",
      "end Object",
      "pi note here",
      "start {}Object Object id=b",
      "end Object",
      "end Objects",
      "endprefix p",
      "endDocument",
  };
  EXPECT_EQ(recorder_.events, expected);
}

TEST_F(XmlSax, ExternalEntitiesAreSkippedNotRead) {
  ASSERT_EQ(Parse(u"<!DOCTYPE r [<!ENTITY ext SYSTEM 'file:///etc/hostname'><!ENTITY in 'inner'>]>"
                  u"<r>&ext;|&in;</r>"),
            S_OK);
  std::vector<std::string> expected = {"startDocument", "start {}r r", "skipped ext", "text |inner", "end r",
                                       "endDocument"};
  EXPECT_EQ(recorder_.events, expected);
}

TEST_F(XmlSax, MalformedInputAndHandlerFailureStopTheParse) {
  HRESULT hr = Parse(u"<a><b></a>");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(std::count(recorder_.events.begin(), recorder_.events.end(), "endDocument"), 0);

  recorder_.events.clear();
  recorder_.elements = 0;
  recorder_.failAtElement = 1;
  EXPECT_EQ(Parse(u"<a><b/><c/></a>"), E_ABORT);
  std::vector<std::string> expected = {"startDocument", "start {}a a"};
  EXPECT_EQ(recorder_.events, expected);  // nothing after the refused element
}

}  // namespace

}  // namespace xml_sax_test
