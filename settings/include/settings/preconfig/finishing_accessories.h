// Finishing accessories of print-contract devices: the GPD keyword of each
// finishing feature per device family, and the installable units (staplers,
// punches, folders, booklet maker) set from what the device reported.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "foundation/core_ui_helper.h"
#include "foundation/jx_common.h"

// Device families (the GPD's ProductClass).
enum JXDeviceFamily : int32_t { kFamilyStandard = 0, kFamilyDedev = 1, kFamilyVerod = 2, kFamilyZozuvizu = 3 };

// The feature keyword of an accessory kind (0..16), or null.
const char16_t* GetAccessoryFeatureKeyword(int32_t family, int32_t kind, int32_t printContractLevel, int pdlType);

using StringList = std::list<std::u16string>;
StringList::const_iterator FindStringInList(StringList::const_iterator first, StringList::const_iterator end,
                                            const std::u16string& text);

class PrintContractAccessoriesHandler : public CJXCommon {
 public:
  PrintContractAccessoriesHandler(IJXCoreUIHelper* core, int32_t family) : core_(core), family_(family) {}
  ~PrintContractAccessoriesHandler() override;

  void UpdateStaplingUnits();
  void UpdateFoldUnits();
  void UpdatePunchUnits();
  bool IsUnitUserModified(DWORD mask);
  // True when the feature was set to "None" because the device cannot do the option.
  bool ValidateFinishingOption(const char16_t* feature, const char16_t* option);

  void CollectStapleOptions(StringList& units, StringList& unsupported);
  void CollectPunchOptions(StringList& units, StringList& unsupported);
  void IsFoldAndStitchSupported(int* flag);
  void SelectStaplingUnit(const StringList& units);
  void SelectPunchUnit(const StringList& units);
  void SelectBookletMakerUnit(int foldAndStitch);

 private:
  HANDLE Printer() const { return core_ ? core_->GetPrinterHandle() : nullptr; }
  bool UnitGateOpen();
  void ResetUserModifiedFlag();

  IJXCoreUIHelper* core_;
  int32_t family_;
};
