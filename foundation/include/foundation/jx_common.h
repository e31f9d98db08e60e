// The root object of the UI plug-in's pages, dialogs and configuration
// classes: lazily filled caches, the string-resource module and the loading
// of localized strings.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/feature_list.h"
#include "win32/base.h"
#include "win32/devmode.h"
#include "win32/modules.h"

class CPaperUtility;
class IProductHelpLauncher;
class CVorlaAppFlags;

inline constexpr int kResourceStringChars = 255;  // buffer of LoadResourceString

class CJXCommon {
 public:
  CJXCommon();
  virtual ~CJXCommon();
  CJXCommon(const CJXCommon&) = delete;
  CJXCommon& operator=(const CJXCommon&) = delete;

  void ResetPrintContractLevel();
  // Loads the queue's string-resource module (INI key Component_R_B,
  // "TOVSIB01.DLL" by default) when none is loaded yet.
  void LoadResourceModule(HANDLE printer);
  // 1 when a non-empty string was copied (at most 254 characters), else 0.
  int LoadResourceString(uint32_t id, char16_t buffer[kResourceStringChars]);
  // Takes a module that the caller owns; a module this object loaded is freed first.
  void SetResourceModule(HMODULE module);
  // Re-reads the feature's display names from the core helper into the cache.
  int RefreshOptionDisplayNames(IJXCoreUIHelper* core, const char16_t* feature);
  // A copy (new[] as BYTE) of the display name of the feature's option
  // (keyword letter case ignored), through the feature list: 0, 10 not
  // found, 4 out of memory, 5 otherwise.
  int GetFeatureOptionValue(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option,
                            char16_t** value);
  // Created on first request, owned. Only the first call's printer counts:
  // the utility keeps it and loads that queue's forms (none for a null handle).
  CPaperUtility* GetPaperUtility(HANDLE printer = nullptr);
  // The host application's flags, determined on first request, owned.
  CVorlaAppFlags* GetAppFlags();
  // True when the queue's paper-size feature has its custom size selected
  // and the form's size was found (tenths of a millimetre in out[0], out[1]).
  bool IsCustomPaperSizeSelected(IJXCoreUIHelper* core, const char16_t* formName, int32_t out[2]);
  // The size of a driver custom form or of a spooler form in tenths of a
  // millimetre; 1 when found.
  int GetFormDimensions(HANDLE printer, const char16_t* formName, int32_t* width, int32_t* height);

  // Print contract of the queue's device: 0 none, 1 none but automatic
  // configuration state 3, 2 present; version major * 10 + minor. Both are
  // read from the bidi answers once per object and then kept.
  int32_t GetPrintContractLevel(HANDLE printer);
  int32_t GetPrintContractVersion(HANDLE printer);
  void ForcePrintContractLevel();
  void SetPrintContractVersion(int32_t version);
  bool HasAccessoriesWithoutPrintContract(IJXCoreUIHelper* core, int skip);

  // The property sheets' resource data files, named by the options of
  // JXDocPropResourceData (kind 1) or JXPrnPropResourceData (any other kind):
  // option 1 names the cabinet, option 2 the file, option 3 a second file.
  // Each is unpacked into the temporary directory once the queue is
  // installed; nothing happens when the description does not name them.
  void ExtractResourceDataFile(int kind, IJXCoreUIHelper* core);
  void ExtractSecondaryResourceFile(int kind, IJXCoreUIHelper* core);
  // The product help registered for the document properties, started for a
  // helper bound to a property sheet only (by the process launcher unless
  // another is given).
  void DisplayPrintingHelp(IJXCoreUIHelper* core, IProductHelpLauncher* launcher = nullptr);

  // DeviceCapabilitiesW lists of a queue, retried while the spooler answers
  // -1. Each gives 1 with the count and a new array (delete[] as BYTE*), or 0
  // with a null array; the count is written as soon as it is known.
  static int BGetPaperNames(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode, DWORD* count,
                            char16_t** names);
  static int BGetPaperSizes(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode, DWORD* count,
                            POINT** sizes);
  static int BGetPaperSizeIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                  DWORD* count, WORD** indices);
  static int BGetPaperSourceNames(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                  DWORD* count, char16_t** names);
  static int BGetPaperSourceIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                    DWORD* count, WORD** indices);
  static int BGetMediaTypeNames(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                DWORD* count, char16_t** names, WORD capability);
  static int BGetMediaSizeIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                  DWORD* count, WORD** indices);
  static int BGetMediaTypeIndices(const char16_t* printer, const char16_t* port, const DEVMODEW* devmode,
                                  DWORD* count, DWORD** types);

  HMODULE resourceModule() const { return resourceModule_; }
  bool ownsResourceModule() const { return resourceModuleOwned_ != 0; }
  CJXFeatureList& featureList() { return featureList_; }
  int32_t* printContractLevelCell() const { return printContractLevel_; }
  int32_t* printContractVersionCell() const { return printContractVersion_; }
  // The queue's PDL type as this object last learnt it (0 until known).
  int32_t knownPdlType() const { return pdlType_; }
  void SetKnownPdlType(int32_t type) { pdlType_ = type; }

 protected:
  int32_t state_[3] = {};
  HMODULE extraModule_ = nullptr;
  CJXFeatureList featureList_;
  uint32_t extraModuleOwned_ = 0;
  int32_t spare1_ = 0;
  HMODULE resourceModule_ = nullptr;
  uint32_t cartridgeFlags_[13] = {};
  int32_t spare2_ = 0;
  uint32_t resourceModuleOwned_ = 0;
  CPaperUtility* paperUtility_ = nullptr;
  CVorlaAppFlags* appFlags_ = nullptr;
  int32_t spare3_ = 0;
  int32_t* printContractLevel_ = nullptr;
  int32_t* printContractVersion_ = nullptr;
  int32_t pdlType_ = 0;
};

// The product version of the module that holds this code: "%d.%d.%d.%d"
// and "(%d.%d.%d)". Both stay unchanged when the version cannot be read.
bool GetModuleVersionStrings(std::u16string& longText, std::u16string& shortText);

// The device allows the ink-settings dialog (level decided afresh).
bool IsInkSettingsEnabled(HANDLE printer);
// Print-contract accessories are installed while the legacy accessory feature is empty.
bool HasPrintContractAccessories(IJXCoreUIHelper* core);

// The whole string's length (0 when absent); the buffer receives at most
// size - 1 characters and a terminator. Looks in the UI language, then
// English (1033), then the first language the module has.
int LoadStringForUILanguage(HMODULE module, uint32_t id, char16_t* buffer, int size);
// The cached UI language is Arabic or Hebrew.
bool IsRightToLeftUILanguage();
// The module-wide cached UI language (read once; the string loader may
// replace it by a fallback). Reset forgets it so that it is read again.
LANGID StringUILanguage();
void ResetStringUILanguage();
// Replaces the cached UI language (a caller that tries every language puts
// the previous one back with it).
void SetStringUILanguage(LANGID language);
// String `id` in one language: true when the module has its block in that
// language or, through the fallback above (which then becomes the cached UI
// language), in the cached UI language; the buffer receives at most size - 1
// characters and a terminator, empty when the block lacks the string.
bool LoadStringInLanguage(HMODULE module, uint32_t id, LANGID language, char16_t* buffer, int size);
