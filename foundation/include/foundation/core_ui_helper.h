// The one interface through which the UI plug-in reads and changes the
// driver's features and options, hides or disables items, and reaches the
// devmodes and printer of the current operation: inside a property sheet
// over the sheet's items, outside one over a devmode and the core driver's
// helper. The virtual slots keep their order for code that dispatches on it.
#pragma once
#include <cstdint>
#include <list>

#include "win32/base.h"
#include "win32/devmode.h"
#include "win32/modules.h"

// The sheet's item records and the property-sheet parameter block of the
// platform's printing UI; only pointers pass through this interface.
struct _OPTITEM;
struct _OEMCUIPPARAM;
class JXPrivateDevMode;

// A feature argument is a pointer to a wide GPD keyword, or a public devmode
// item id below 256 passed in the same argument (see IsNumericFeatureId).
using JXFeatureArg = const char16_t*;

// Numeric feature ids (the common UI's DMPubID numbering).
enum JXFeatureId : uintptr_t {
  kFeatureIdNone = 0,
  kFeatureIdOrientation = 1,
  kFeatureIdCopiesCollate = 3,
  kFeatureIdDefaultSource = 4,
  kFeatureIdPrintQuality = 5,
  kFeatureIdColor = 6,
  kFeatureIdDuplex = 7,
  kFeatureIdFormName = 9,
  kFeatureIdMediaType = 12,
  kFeatureIdNup = 16,
  kFeatureIdPageOrder = 17,
};

inline JXFeatureArg FeatureIdArg(uintptr_t id) { return reinterpret_cast<JXFeatureArg>(id); }

// Result codes of the helper's operations.
enum JXCoreResult : int {
  kCoreOk = 0,
  kCoreConversionFailed = 1,
  kCoreNotFound = 2,
  kCoreOutOfMemory = 4,  // also: nothing to list
  kCoreFailed = 5,       // no context, null argument, unsupported operation or id
  kCoreEnumBySelectionFailed = 6,
  kCoreAlreadyHidden = 7,
  kCoreAlreadyDisabled = 8,
  kCoreNotDisabled = 9,
  kCoreOptionTextIsResourceId = 10,
};

// PDL types of GetPDLType / SetPDLType.
enum JXPdlType : int { kPdlInvalid = 0, kPdlPcl5 = 1, kPdlPcl6 = 2, kPdlPostScript = 3, kPdlPcl3 = 4, kPdlJxgl2 = 5 };

// One option of a catalogue entry; either text may be null.
struct JXFeatureOptionPair {
  char16_t* keyword = nullptr;
  char16_t* displayName = nullptr;
};

// One feature of a catalogue; the display name is null where the helper has none.
struct JXFeatureCatalogEntry {
  char16_t* keyword = nullptr;
  char16_t* displayName = nullptr;
  JXFeatureOptionPair* options = nullptr;
  int optionCount = 0;
};

// A catalogue made by CreateFeatureCatalog, owned by its caller
// (FreeFeatureCatalog releases it).
struct JXFeatureCatalog {
  std::list<JXFeatureCatalogEntry*> entries;
  size_t count() const { return entries.size(); }
};

// Lists handed out are new[] arrays of new[] strings (zero-filled: entries
// that could not be filled are null); the caller frees each entry, then the
// array (FreePointerArray).
class IJXCoreUIHelper {
 public:
  virtual ~IJXCoreUIHelper() = default;                                                                   // 0
  virtual int GetOption(JXFeatureArg feature, char16_t** option, int32_t occurrence, uint32_t mode) = 0;  // 1
  virtual int GetOptionIndex(JXFeatureArg feature, int32_t* index, int32_t occurrence, uint32_t mode) = 0;  // 2
  virtual int GetFeatureItem(JXFeatureArg feature, _OPTITEM** item, int32_t occurrence, uint32_t mode) = 0;  // 3
  virtual int GetFeatureItemContaining(const char16_t* text, _OPTITEM** item, uint32_t mode) = 0;           // 4
  virtual int GetOptionCount(JXFeatureArg feature, int32_t* count, int32_t occurrence, uint32_t mode) = 0;  // 5
  virtual int GetAvailableOptionCount(JXFeatureArg feature, int32_t* count, uint32_t mode) = 0;             // 6
  virtual int EnumOptions(JXFeatureArg feature, char16_t*** keywords, int32_t* count, int32_t occurrence,
                          uint32_t mode) = 0;                                                                // 7
  virtual int EnumOptionDisplayNames(JXFeatureArg feature, char16_t*** names, int32_t* count,
                                     uint32_t mode) = 0;                                                     // 8
  virtual int EnumFeatureSelections(char16_t*** features, char16_t*** options, int32_t* count) = 0;         // 9
  virtual int HasFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) = 0;                      // 10
  virtual int SetOption(JXFeatureArg feature, const char16_t* option, uint32_t mode) = 0;                   // 11
  virtual int SetOptionByIndex(JXFeatureArg feature, int32_t index, int32_t occurrence, uint32_t mode) = 0;  // 12
  virtual int ApplyOptItemSelection(_OPTITEM* item, int32_t previousSelection, uint32_t mode) = 0;          // 13
  virtual int HideFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) = 0;                     // 14
  virtual int HideFeaturesContaining(const char16_t* text, uint32_t mode) = 0;                              // 15
  virtual int DisableFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) = 0;                  // 16
  virtual int EnableFeature(JXFeatureArg feature, int32_t occurrence, uint32_t mode) = 0;                   // 17
  virtual int HideOption(JXFeatureArg feature, int32_t optionIndex, int32_t occurrence, uint32_t mode) = 0;  // 18
  virtual DEVMODEW* GetDevMode() = 0;                                                                        // 19
  virtual HANDLE GetPrinterHandle() = 0;                                                                     // 20
  virtual const char16_t* GetPrinterName() = 0;                                                              // 21
  virtual JXPrivateDevMode* GetPrivateDevMode() = 0;                                                         // 22
  virtual _OEMCUIPPARAM* GetPropertySheetParam() = 0;                                                        // 23
  virtual int GetPDLType() = 0;                                                                              // 24
  virtual void SetPDLType(int pdlType) = 0;                                                                  // 25
  virtual JXFeatureCatalog* CreateFeatureCatalog(uint32_t mode) = 0;                                         // 26
  virtual int EnumFeatures(char16_t*** keywords, int32_t* count) = 0;                                        // 27
  // 1 when the argument is a numeric id (below 256), else 0.
  virtual int IsNumericFeatureId(JXFeatureArg feature) {                                                    // 28
    return reinterpret_cast<uintptr_t>(feature) < 256 ? 1 : 0;
  }
  // Only the sheet's helper loads option display names from a module.
  virtual void SetResourceModule(HMODULE) {}                                                                 // 29
};

// Releases every text, pair array and entry, then the catalogue.
void FreeFeatureCatalog(JXFeatureCatalog* catalog);

// ---- Conveniences over the helper (each answers 5 for a null helper) ----
int GetCoreFeatureOption(IJXCoreUIHelper* core, const char16_t* feature, char16_t** option);
int GetCoreFeatureItem(IJXCoreUIHelper* core, const char16_t* feature, _OPTITEM** item);
int HideCoreFeature(IJXCoreUIHelper* core, const char16_t* feature, uint32_t mode);
int SelectCoreFeatureOption(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* option, uint32_t mode);
int SelectCoreFeatureOptionIndex(IJXCoreUIHelper* core, const char16_t* feature, int32_t index, uint32_t mode);
int GetCoreItemByDMPubID(IJXCoreUIHelper* core, uint32_t dmPubId, int32_t occurrence, _OPTITEM** item);
int GetCoreOptionById(IJXCoreUIHelper* core, uint32_t id, char16_t** option);

// Selects an option of an item the way the sheet expects: Sel and
// OPTIF_CHANGED set, the warning overlay cleared while the helper applies it.
int SelectItemOption(IJXCoreUIHelper* core, _OPTITEM* item, int32_t index);
// 0 when an option with exactly that text was selected; 10 none; 5 null arguments.
int SelectOptItemParamByName(IJXCoreUIHelper* core, _OPTITEM* item, const char16_t* text, uint32_t mode);
// The keyword of the option whose text is given (letter case ignored); the
// item's selection is left as it was. 0, 10 not found, 5 otherwise.
int SelectCoreOptionByName(IJXCoreUIHelper* core, const char16_t* feature, const char16_t* text,
                           char16_t** keyword);
int SelectCoreItemByDMPubID(IJXCoreUIHelper* core, uint32_t dmPubId, int32_t occurrence, int32_t index);
int SelectDuplexItemIndex(IJXCoreUIHelper* core, int32_t index);
// Index of the option whose keyword equals the given one (letter case
// ignored), or -1; the item's selection is restored.
int FindCoreOptionIndex(IJXCoreUIHelper* core, const char16_t* keyword, const char16_t* feature, _OPTITEM* item);
// The standard settings as parallel lists of new texts (FreePointerArray
// frees each): "Copies" and "PageOrder" (the sheet's own item 104) with their
// selections as decimal numbers, and "Duplex" as "NONE" when the helper has no
// duplex item (with one, only the first two are listed). 0; 5 without a
// helper, its sheet or one of the items; 4 out of memory. On failure both
// lists are null and the count 0.
int GetStandardSettingValues(IJXCoreUIHelper* core, char16_t*** names, char16_t*** values, int32_t* count);
