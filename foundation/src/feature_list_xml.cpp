#include "foundation/feature_list_xml.h"

#include <cstdio>

#include "platform/text.h"
#include "win32/com.h"
#include "win32/oleauto.h"
#include "win32/xml.h"

namespace {

// A BSTR for the duration of one call.
class Bstr {
 public:
  explicit Bstr(const char16_t* text) : value_(SysAllocString(text)) {
    if (!value_) _com_issue_error(E_OUTOFMEMORY);
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

void Check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

void Append(IXMLDOMNode* parent, IXMLDOMNode* child) {
  IXMLDOMNode* added = nullptr;
  Check(parent->appendChild(child, &added));
  SafeRelease(added);
}

}  // namespace

FeatureListXmlWriter::~FeatureListXmlWriter() { Release(); }

void FeatureListXmlWriter::Release() {
  SafeRelease(root_);
  SafeRelease(document_);
}

HRESULT FeatureListXmlWriter::Create() {
  Release();
  IUnknown* unknown = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) return hr;
  hr = OleRun(unknown);
  IXMLDOMDocument2* document = nullptr;
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&document));
  unknown->Release();
  if (FAILED(hr)) return hr;
  document_ = document;

  VARIANT_BOOL loaded = VARIANT_FALSE;
  BSTR text = SysAllocString(u"<FEATURES></FEATURES>");
  if (!text) {
    Release();
    return E_OUTOFMEMORY;
  }
  hr = document_->loadXML(text, &loaded);
  SysFreeString(text);
  // A load that reports false is a failure whatever the thread's last error
  // says (it may well be none); the reason goes to whoever runs the report.
  if (FAILED(hr) || loaded != VARIANT_TRUE) {
    IXMLDOMParseError* error = nullptr;
    BSTR reason = nullptr;
    if (document_->get_parseError(&error) == S_OK && error && error->get_reason(&reason) == S_OK && reason) {
      std::fputs(platform::ToUtf8(reason).c_str(), stdout);
      std::fflush(stdout);
    }
    SysFreeString(reason);
    SafeRelease(error);
    Release();
    return E_FAIL;
  }
  hr = document_->get_documentElement(&root_);
  if (hr != S_OK || !root_) {
    Release();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT FeatureListXmlWriter::AddXmlDeclaration() {
  if (!document_ || !root_) _com_issue_error(E_POINTER);
  IXMLDOMProcessingInstruction* pi = nullptr;
  Check(document_->createProcessingInstruction(Bstr(u"xml"), Bstr(u" version='1.0' encoding='UTF-8'"), &pi));
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_UNKNOWN;
  reference.punkVal = root_;
  IXMLDOMNode* inserted = nullptr;
  HRESULT hr = document_->insertBefore(pi, reference, &inserted);
  SafeRelease(inserted);
  pi->Release();
  Check(hr);
  return S_OK;
}

void FeatureListXmlWriter::AppendTextElement(IXMLDOMNode* parent, const char16_t* name,
                                              const char16_t* text) {
  IXMLDOMElement* element = nullptr;
  Check(document_->createElement(Bstr(name), &element));
  HRESULT hr = element->put_text(Bstr(text ? text : u""));
  if (SUCCEEDED(hr)) {
    IXMLDOMNode* added = nullptr;
    hr = parent->appendChild(element, &added);
    SafeRelease(added);
  }
  element->Release();
  Check(hr);
}

void FeatureListXmlWriter::AddFeature(const FeatureListXmlFeature& feature) {
  if (!document_ || !root_) _com_issue_error(E_POINTER);
  IXMLDOMElement* options = nullptr;
  IXMLDOMElement* element = nullptr;
  IXMLDOMElement* option = nullptr;
  try {
    Check(document_->createElement(Bstr(u"OPTIONS"), &options));
    for (int i = 0; i < feature.optionCount && feature.options; ++i) {
      const FeatureListXmlOption& o = feature.options[i];
      if (!o.keyword && !o.displayName) continue;
      Check(document_->createElement(Bstr(u"OPTION"), &option));
      if (o.keyword) AppendTextElement(option, u"GPDString", o.keyword);
      if (o.displayName) AppendTextElement(option, u"DisplayString", o.displayName);
      Append(options, option);
      SafeRelease(option);
    }
    Check(document_->createElement(Bstr(u"FEATURE"), &element));
    AppendTextElement(element, u"GPDString", feature.keyword);
    if (feature.displayName) AppendTextElement(element, u"DisplayString", feature.displayName);
    Append(element, options);
    Append(root_, element);
  } catch (...) {
    SafeRelease(option);
    SafeRelease(options);
    SafeRelease(element);
    throw;
  }
  SafeRelease(options);
  SafeRelease(element);
}

HRESULT FeatureListXmlWriter::Save(const char16_t* path) {
  if (!document_) return E_POINTER;
  if (!path) return E_INVALIDARG;
  VARIANT destination;
  VariantInit(&destination);
  destination.vt = VT_BSTR;
  destination.bstrVal = SysAllocString(path);
  if (!destination.bstrVal) return E_OUTOFMEMORY;
  HRESULT hr = document_->save(destination);
  SysFreeString(destination.bstrVal);
  if (SUCCEEDED(hr)) {
    std::fputs("created successfully\n", stdout);
    std::fflush(stdout);
  }
  return hr;
}
