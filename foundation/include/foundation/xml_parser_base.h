// The helper XML reader: loads a model's helper XML, checks that it belongs to
// this driver family ("device/software/component[name = 'Vorla']"), keeps one
// node list per section and offers the look-ups the derived readers share
// (entries by their `name` child, the model's printer group, borderless and
// roll data, the system's country code). It also runs the file's macros into
// the pop-up record and shows the pop-up (macro_popup.h).
#pragma once
#include <cstdint>

#include "foundation/macro_popup.h"
#include "win32/base.h"
#include "win32/xml.h"

// Sections, in the order they are selected.
enum XmlHelperSection : int {
  kXmlEvents = 0,
  kXmlFeatures,
  kXmlColorOptions,
  kXmlMacros,
  kXmlPresets,
  kXmlJobUIEvents,
  kXmlHybridSettings,
  kXmlProxyModules,
  kXmlBandSizes,
  kXmlCommandCallbacks,
  kXmlCommandStore,
  kXmlBorderless,
  kXmlMargins,
  kXmlMacros2,
  kXmlMacros3,
  kXmlMacros4,
  kXmlDocUISettings,
  kXmlPaperOptions,
  kXmlPmlData,
  kXmlDeviceSettings,
  kXmlRollSheetData,
  kXmlDeviceRollWidths,
  kXmlRollTypes,
  kXmlRollWidths,
  kXmlEmfSpoolOptions,
  kXmlGroups,
  kXmlSectionCount
};

// One `fname` of a model's printer group. Owned by the caller; free the
// array with FreeGroupFileRecords.
struct XMLGroupFileRecord {
  char16_t* name = nullptr;
  char16_t* defaultValue = nullptr;
  char16_t** optionNames = nullptr;
  char16_t** optionValues = nullptr;
  void* reserved = nullptr;
  int32_t optionCount = 0;
};
void FreeGroupFileRecords(XMLGroupFileRecord** records, int32_t count);

// The key under which helper files may list a model instead of its name
// (upper-cases the name in place; new[] result or null). The model-name hash
// lives in the bidi library above this one, so the deliverable installs it;
// without one, groups are matched by the model name alone.
using ModelKeyFunction = char16_t* (*)(char16_t* modelName);
void SetModelKeyFunction(ModelKeyFunction function);

// Reader state the derived readers keep; cleared by Reset.
struct XMLReaderState {
  int32_t popupsEnabled = 0;
  int32_t stringOrdinal = 0;
  int32_t callDepth = 0;
};

class XMLParserBase {
 public:
  static constexpr int32_t kPartnerChars = 256;

  XMLParserBase();
  explicit XMLParserBase(const char16_t* path);
  virtual ~XMLParserBase();
  XMLParserBase(const XMLParserBase&) = delete;
  XMLParserBase& operator=(const XMLParserBase&) = delete;

  // Clears the reader state and initialises COM (apartment) for the thread;
  // true when COM is usable or initialised in the other mode.
  bool Reset();
  // Loads the file (null: the stored path); true when parsed, of this family,
  // and the features and macros queries succeeded.
  bool Load(const char16_t* path);
  bool LoadDocument();

  // Walks the list from its start; the first entry whose `name` child text
  // matches (case ignored) is handed out with its own reference. An entry
  // without a name, or with an empty one, ends the walk.
  bool FindNodeByName(IXMLDOMNodeList* list, const char16_t* name, IXMLDOMNode** node);
  // With a name: the entry below the path whose `name` is that text (its
  // parent element). Without: the first node of the path.
  bool FindNodeByNameAndValue(IXMLDOMNode* context, const char16_t* path, const char16_t* name,
                              IXMLDOMNode** node);
  // Non-zero with a new[] copy of the attribute's text.
  static int GetAttributeText(IXMLDOMNode* node, const char16_t* attribute, char16_t** text);

  int32_t GetSystemCountryCode();
  bool IsEuropeanUnionCountry();

  // The `prn_grp` of the feature whose `models` lists the model (its
  // upper-cased name or its model key); caller releases. The name is
  // upper-cased in place.
  IXMLDOMNode* FindModelGroup(const char16_t* feature, char16_t* model);
  bool GetModelGroupFiles(const char16_t* feature, char16_t* model, XMLGroupFileRecord*** records, int32_t* count);
  // From `first` through its following siblings: the entry naming the paper
  // (as Borderless_Paper or as Paper), its partner and overspray values.
  bool GetBorderlessOverspray(IXMLDOMNode* first, const char16_t* paper, char16_t partner[kPartnerChars], float* left,
                              float* top, float* right, float* bottom);

  // ---- macros and pop-ups ----
  int RunMacro(const char16_t* name, HANDLE printer);
  void ProcessMacroNode(IXMLDOMNode* macro, HANDLE printer);
  bool ParseMessageType(const char16_t* word, int32_t* flags);
  void FormatStringIdText(HANDLE printer, const char16_t* reference, int ordinal);
  void ShowPopup(HANDLE printer);
  void ShowWarningDialog(HANDLE printer, HMODULE eventModule);
  bool RunSwitchMacro(bool enable, const char16_t* value, char16_t** mapped);
  // The case of the quality group in the switch on PrintQualityGroup of
  // "macro_PrintQualityGroup", read as settings: of its select_option
  // entries (feature.option) the Resolution/JCLResolution, Quickel/JCLQuickel
  // and JXLpiSelection ones give their option part (new[]; an output without
  // an entry is left untouched). True when the group's case was found.
  bool GetQualityGroupSettings(const char16_t* group, char16_t** resolution, char16_t** quickel, char16_t** lpi);
  IXMLDOMNode* SelectCase(IXMLDOMNode* switchNode, const char16_t* nameTag, const char16_t* value);
  // The "data" attribute (new[]) of the case of the keyword, else of the
  // default case, in the switch named "JXTarvix"; true when found.
  bool GetSwitchCaseData(const char16_t* keyword, char16_t** text);
  static bool GetSelectOption(IXMLDOMNode* caseNode, char16_t** text);

  int32_t loaded() const { return loaded_; }
  int32_t comUsable() const { return comUsable_; }
  int32_t popupResult() const { return popupResult_; }
  void setPopupResult(int32_t result) { popupResult_ = result; }
  IXMLDOMNodeList* section(int index) const {
    return index >= 0 && index < kXmlSectionCount ? sections_[index] : nullptr;
  }
  IXMLDOMDocument* document() const { return document_; }
  IXMLDOMNode* componentNode() const { return component_; }
  PopupRecord& popupRecord() { return popup_; }
  XMLReaderState& readerState() { return state_; }

 protected:
  IXMLDOMNodeList* SelectList(const char16_t* path);
  // The case of the value in the print-quality switch macro; caller releases.
  IXMLDOMNode* FindQualityGroupCase(const char16_t* value);
  bool HasNode(const char16_t* path);
  void ReleaseAll();

  int32_t loaded_ = 0;
  int32_t popupResult_ = 0;
  XMLReaderState state_;
  int32_t countryCode_ = 0;
  IXMLDOMNodeList* sections_[kXmlSectionCount] = {};
  int32_t comUsable_ = 0;
  char16_t* path_ = nullptr;
  IXMLDOMDocument* document_ = nullptr;
  IXMLDOMNode* component_ = nullptr;
  bool comRecorded_ = false;
  PopupRecord popup_;
};

// Each of the five texts (new[]) of a roll-sheet entry; a missing element
// leaves its output untouched. True when MaxJobPageHeight was read.
bool GetRollSheetData(IXMLDOMNode* node, char16_t** minJobPageWidth, char16_t** maxJobPageWidth,
                      char16_t** rollRealWidth, char16_t** minJobPageHeight, char16_t** maxJobPageHeight);

// Upper-cases the model name; for a name of the given maker it cuts the
// blanks before the first "JX" (or, without "JX", at the last blank when the
// name has a '.'). The maker word is configuration, not part of the code.
void TrimMakerModelName(char16_t* model, const char16_t* makerWord);
