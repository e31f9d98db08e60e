// The common helper XML reader that the rule engine and the event-mapping
// reader of the UI derive from; it adds nothing to the base.
#pragma once
#include "foundation/xml_parser_base.h"

class CJXXmlParserCommon : public XMLParserBase {
 public:
  CJXXmlParserCommon() = default;
  explicit CJXXmlParserCommon(const char16_t* path) : XMLParserBase(path) {}
  ~CJXXmlParserCommon() override = default;
};
