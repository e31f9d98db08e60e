// Writes the cached feature list (features of the GPD with their options,
// keywords and display names) as an XML file through the XML DOM.
#pragma once
#include "win32/base.h"
#include "win32/com.h"
#include "win32/xml.h"

// One option of a feature record; a null text is absent.
struct FeatureListXmlOption {
  const char16_t* keyword = nullptr;
  const char16_t* displayName = nullptr;
};

// The feature record passed in (owned by the caller).
struct FeatureListXmlFeature {
  const char16_t* keyword = nullptr;
  const char16_t* displayName = nullptr;
  const FeatureListXmlOption* options = nullptr;
  int optionCount = 0;
};

// Create, then AddXmlDeclaration, AddFeature for each feature, Save. The
// thread must have COM initialised. AddFeature and AddXmlDeclaration raise
// _com_error on a failing DOM call (E_POINTER without a document).
class FeatureListXmlWriter {
 public:
  FeatureListXmlWriter() = default;
  ~FeatureListXmlWriter();
  FeatureListXmlWriter(const FeatureListXmlWriter&) = delete;
  FeatureListXmlWriter& operator=(const FeatureListXmlWriter&) = delete;

  // Creates the document holding "<FEATURES></FEATURES>"; the creation's
  // HRESULT, E_FAIL when the fixed text does not load.
  HRESULT Create();
  HRESULT AddXmlDeclaration();
  void AddFeature(const FeatureListXmlFeature& feature);
  HRESULT Save(const char16_t* path);
  void Release();

 private:
  void AppendTextElement(IXMLDOMNode* parent, const char16_t* name, const char16_t* text);

  IXMLDOMDocument* document_ = nullptr;
  IXMLDOMElement* root_ = nullptr;
};
