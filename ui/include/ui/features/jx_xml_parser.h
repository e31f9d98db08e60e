// The UI object's reader of the model's helper XML (the rule file the feature
// engine runs).
#pragma once
#include <cstdint>

#include "foundation/xml_parser_common.h"

class CJXXmlParser : public CJXXmlParserCommon {
 public:
  CJXXmlParser() = default;
  ~CJXXmlParser() override = default;

  int32_t loaded = 0;  // 1 once a file was loaded
};
