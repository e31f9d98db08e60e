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
  // The Paper/Quality page's state of the rule engine: macros are running,
  // the media-type and print-quality keywords the rules read, and the source
  // combo's selection.
  int32_t macroRunning = 0;
  char16_t mediaTypeKeyword[256] = {};
  char16_t printQualityKeyword[256] = {};
  int32_t currentSourceIndex = 0;

  // The rule engine's entry points the queue-level code runs; each does
  // nothing while no file is loaded.
  void RunFeatureMacros(const char16_t* feature, IJXCoreUIHelper* helper);
  // A named macro runs through the base reader: RunMacro(name, printer).
  using CJXXmlParserCommon::RunMacro;
  void RunNamedEntryMacros(const char16_t* entry, IJXCoreUIHelper* helper);
  // The media-type chooser's tree: the helper XML's media-type groups with
  // the media types below them, as the media types' display names.
  void FillMediaTypeTree(HWND tree, IJXCoreUIHelper* helper);
};
