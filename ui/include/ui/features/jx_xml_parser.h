// The UI object's reader of the model's helper XML (the rule file the feature
// engine runs).
//
// Two interpreters run the file's macros. The device-option interpreter
// (RunMacro with a core helper, RunFeatureMacros) changes the live tree
// items of the sheet; the state interpreter (RunStateMacro and its callers)
// touches no item and only records what the macros would choose, for the
// administrator import, document-feature defaults and existence tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core_ui_helper.h"
#include "foundation/xml_parser_common.h"

// What the administrator's import macros chose for print quality; the state
// interpreter fills it, the engine applies it to the tree; the Advanced
// tree's callback reaches it through the parser it is handed.
struct AdminPrintSettings {
  int32_t present = 0;  // 1 = an administrator configuration exists
  char16_t mediaType[256] = {};
  char16_t printQualityGroup[256] = {};
  int32_t photoPaperState = 0;  // 2 = disabled by the administrator
  int32_t photoMode = 0;        // the photo-paper selection: 0 Lumarex, 1 2400x1200dpi
  int32_t groupHidden[6] = {};  // 1 = that print-quality group is hidden
  int32_t groupIndex = 0;       // the administrator's group, 0-based
  char16_t resolution[80] = {};
  char16_t quickel[80] = {};
  int32_t turboModeState = 0;  // 2 = disabled by the administrator
  int32_t turboModeOff = 0;  // the turbo-mode selection the macros recorded
  char16_t printQuality[80] = {};
  char16_t lpiSelection[80] = {};
};

// Custom-size limits a caller may register to receive (in the file's units).
struct CustomSizeLimits {
  int32_t minWidth = 0;
  int32_t maxWidth = 0;
  int32_t minLength = 0;
  int32_t maxLength = 0;
};

// One document feature of a printing shortcut, as its reader hands it out.
struct XmlDocFeature {
  std::u16string name;
  int32_t resourceId = 0;
  int32_t helpId = 0;
  std::u16string hidden;
  std::u16string selectedOption;
  int32_t selectedIndex = -1;
  std::u16string disabled;
  std::vector<std::u16string> optionNames;
  std::vector<int32_t> optionBitmapIds;
  std::vector<int32_t> optionResourceIds;
};

class CJXXmlParser : public CJXXmlParserCommon {
 public:
  // The deepest the device-option interpreter's macros may nest.
  static constexpr uint16_t kMaxMacroDepth = 6;
  static constexpr int32_t kMaxResourceIds = 5;

  // Installs the sender through which pop-ups reach the user's session,
  // unless one is installed already.
  CJXXmlParser();
  ~CJXXmlParser() override = default;

  AdminPrintSettings admin;
  int32_t loaded = 0;        // 1 once a file was loaded
  // The Paper/Quality page's state of the rule engine: macros are running,
  // the media-type and print-quality keywords the rules read, and the source
  // combo's selection.
  int32_t macroRunning = 0;
  char16_t mediaTypeKeyword[256] = {};
  char16_t printQualityKeyword[256] = {};
  int32_t currentSourceIndex = 0;
  // The resource strings of the current quality's render, colour input and
  // colour output resolutions that the rules chose (0 none).
  int32_t resolutionStringIds[3] = {};

  // ---- device-option interpreter (the live tree) ----
  // Runs the macro of that name against the sheet's items; always 0.
  int RunMacro(const char16_t* name, IJXCoreUIHelper* helper);
  // A named macro for its pop-up only runs through the base reader.
  using CJXXmlParserCommon::RunMacro;
  // Every macro the feature's entry lists, in order; always 0.
  int RunFeatureMacros(const char16_t* feature, IJXCoreUIHelper* helper);
  // The macros of "MediaType", when a file is loaded and the sheet has a
  // media type; always 0.
  int RunMediaTypeMacros(IJXCoreUIHelper* helper);
  // Runs the pop-up macro of that name; true when the user answered with
  // the pop-up's first button (OK or Yes). A macro that asks nothing, or
  // an answer left from an earlier pop-up, counts as no.
  bool RunPopUpMacroAnsweredYes(const char16_t* name, IJXCoreUIHelper* helper);
  // The option part of the resolution "macro_PrintQualityGroup" selects for
  // a print-quality group, cut before "dpi" ("Resolution.600dpi" gives 600).
  bool GetPrintQualityGroupDpi(const char16_t* group, std::u16string* dpi);

  // ---- state interpreter ----
  // 1 when an entry of that name was found in the list (and run).
  int RunStateMacro(IXMLDOMNodeList* list, const char16_t* name);
  // 1 when an entry of that name was found (its macro_name macros run).
  int RunNamedEntryMacros(IXMLDOMNodeList* list, const char16_t* name);
  // The event of that name from the events section; the administrator
  // import's hooks ("DMCInstallTime", "DMCUpgradeTime"). The helper is not
  // used: the state interpreter changes no item.
  int RunNamedEntryMacros(const char16_t* event, IJXCoreUIHelper* helper);
  // True with the option the element's switch selects.
  bool EvaluateDefaultOption(IXMLDOMNode* element, std::u16string* option);
  void EvaluateStateSwitch(IXMLDOMNode* switchNode);
  void ExecuteStateStatement(IXMLDOMNode* statement);
  // Whether the macros section has a macro of that name.
  bool HasMacro(const char16_t* name);

  // ---- section readers ----
  static bool GetNameText(IXMLDOMNode* entry, std::u16string* name);
  static bool GetElementName(IXMLDOMNode* docSetting, std::u16string* name);
  static bool GetResourceId(IXMLDOMNode* entry, int32_t* id);
  static bool GetBitmapId(IXMLDOMNode* docSetting, int32_t* id);
  bool ReadDocFeatureBasic(IXMLDOMNode* docFeature, XmlDocFeature* out);
  bool ReadDocFeature(IXMLDOMNode* docFeature, XmlDocFeature* out);
  bool ListDocFeatureDefaults(IXMLDOMNode* docSetting, std::vector<std::u16string>* names,
                              std::vector<std::u16string>* options);
  static bool ReadDocOption(IXMLDOMNode* docOption, std::u16string* name, int32_t* bitmapId, int32_t* resourceId);
  // The display name is the string of resource_id when `strings` loads it,
  // else the name text; cut to 81 characters (then false, outputs filled).
  bool ReadPreset(IXMLDOMNode* preset, HMODULE strings, std::u16string* displayName,
                  std::vector<std::u16string>* settings);
  static bool ReadSettingList(IXMLDOMNode* element, std::vector<std::u16string>* settings);
  static bool ReadPmlOid(IXMLDOMNode* entry, std::u16string* name, std::u16string* oid);
  // The first child of the named group (caller releases); 1 found, else 0.
  int FindMediaGroup(const char16_t* group, IXMLDOMNode** first);
  // 1 when a text was copied, 0 none.
  static int ReadMediaGroupLists(IXMLDOMNode* first, std::vector<std::u16string>* listOne,
                                 std::vector<std::u16string>* listTwo);
  // Fills a tree-view control from the groups section; `strings` loads the
  // headers, `helper` names the media types, `jctMedia` (null: none) limits
  // the subgroups' media. Always 1.
  int FillMediaTypeTree(HWND tree, IJXCoreUIHelper* helper, HMODULE strings,
                        const std::vector<std::u16string>* jctMedia);
  // 0 found, 5 no helper or unreadable lists, 10 not found.
  static int GetMediaTypeDisplayName(IJXCoreUIHelper* helper, const char16_t* media, std::u16string* name);

  // ---- rule state of the device-option interpreter ----
  uint16_t macroDepth = 0;
  int32_t popUpPending = 0;
  int32_t snapPrintQuality = 0;
  int32_t resourceIds[kMaxResourceIds] = {};
  int32_t resourceIdCount = 0;
  int32_t inputBinMinWidth = 0, inputBinMaxWidth = 0, inputBinMinLength = 0, inputBinMaxLength = 0;
  int32_t customMinLength = 0, customMaxLength = 0, customMinWidth = 0, customMaxWidth = 0;
  CustomSizeLimits* customSizeTarget = nullptr;  // not owned
  int32_t selectedInputBin = 0;
  int32_t selectedPhotoFix = 0;

  // ---- rule state of the state interpreter (besides `admin`) ----
  std::u16string mediaTypeValue;           // set by the owner
  std::u16string printQualityGroupValue;   // map_option
  std::u16string printQualityImportValue;  // unmap_option
  int32_t printQualityGroupState = 0;      // 0 enabled, 1 hidden, 2 disabled
  int32_t captureSelection = 0;
  std::u16string capturedOption;
  // The country code the locale switches and the preset choice use in place
  // of the system's (0: ask the system again).
  void SetCountryCode(int32_t code);

 private:
  // Returns false when the body must end here.
  bool ExecuteDeviceStatement(IXMLDOMNode* statement, IJXCoreUIHelper* helper, bool* resourceListStarted);
  void ExecuteDeviceBody(IXMLDOMNode* body, IJXCoreUIHelper* helper);
  bool RunDeviceSwitch(IXMLDOMNode* switchNode, IJXCoreUIHelper* helper);
  void RunSpecialCall(const std::u16string& text, IJXCoreUIHelper* helper);
  void SelectDeviceOption(const std::u16string& text, IJXCoreUIHelper* helper);
  void ApplyOptionName(const std::u16string& text);
  void RecordStateSelection(const std::u16string& text);
};
