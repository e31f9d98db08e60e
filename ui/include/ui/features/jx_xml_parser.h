// The UI object's reader of the model's helper XML (the rule file the feature
// engine runs).
#pragma once
#include <cstdint>

#include "foundation/core_ui_helper.h"
#include "foundation/xml_parser_common.h"

class CJXXmlParser : public CJXXmlParserCommon {
 public:
  CJXXmlParser() = default;
  ~CJXXmlParser() override = default;

  int32_t loaded = 0;  // 1 once a file was loaded

  // The rule engine's entry points the queue-level code runs; each does
  // nothing while no file is loaded.
  void RunFeatureMacros(const char16_t* feature, IJXCoreUIHelper* helper);
  // A named macro runs through the base reader: RunMacro(name, printer).
  using CJXXmlParserCommon::RunMacro;
  void RunNamedEntryMacros(const char16_t* entry, IJXCoreUIHelper* helper);
  // The option the element's "switch" child selects (at most 255
  // characters); false without a switch or when it selects nothing.
  bool EvaluateDefaultOption(IXMLDOMNode* element, char16_t out[256]);
};
