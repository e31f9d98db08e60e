// A core UI helper that answers nothing: every read fails, every change is
// refused or ignored, no sheet stands behind it. The tests' own helpers
// derive from it and answer only what their case needs.
#pragma once

#include "foundation/core_ui_helper.h"

namespace foundationtest {

// Refusal takes three shapes: kCoreFailed where a result code is expected, 0 where the answer is a
// yes or no or a change is ignored, and null for pointers and handles.
class NullCoreHelper : public IJXCoreUIHelper {
 public:
  // Output parameters are left unwritten here and in the other overrides, so a caller has to check
  // the result before it reads them.
  int GetOption(JXFeatureArg, char16_t**, int32_t, uint32_t) override { return kCoreFailed; }
  int GetOptionIndex(JXFeatureArg, int32_t*, int32_t, uint32_t) override { return kCoreFailed; }
  int GetFeatureItem(JXFeatureArg, _OPTITEM**, int32_t, uint32_t) override { return kCoreFailed; }
  int GetFeatureItemContaining(const char16_t*, _OPTITEM**, uint32_t) override { return kCoreFailed; }
  int GetOptionCount(JXFeatureArg, int32_t*, int32_t, uint32_t) override { return kCoreFailed; }
  int GetAvailableOptionCount(JXFeatureArg, int32_t*, uint32_t) override { return kCoreFailed; }
  // No arrays are allocated, so there is nothing for the caller to free.
  int EnumOptions(JXFeatureArg, char16_t***, int32_t*, int32_t, uint32_t) override { return kCoreFailed; }
  int EnumOptionDisplayNames(JXFeatureArg, char16_t***, int32_t*, uint32_t) override { return kCoreFailed; }
  int EnumFeatureSelections(char16_t***, char16_t***, int32_t*) override { return kCoreFailed; }
  // 0 means the feature is absent, which is an answer and not a failure.
  int HasFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int SetOption(JXFeatureArg, const char16_t*, uint32_t) override { return kCoreFailed; }
  int SetOptionByIndex(JXFeatureArg, int32_t, int32_t, uint32_t) override { return kCoreFailed; }
  int ApplyOptItemSelection(_OPTITEM*, int32_t, uint32_t) override { return kCoreFailed; }
  int HideFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int HideFeaturesContaining(const char16_t*, uint32_t) override { return 0; }
  int DisableFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int EnableFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int HideOption(JXFeatureArg, int32_t, int32_t, uint32_t) override { return 0; }
  DEVMODEW* GetDevMode() override { return nullptr; }
  HANDLE GetPrinterHandle() override { return nullptr; }
  const char16_t* GetPrinterName() override { return nullptr; }
  JXPrivateDevMode* GetPrivateDevMode() override { return nullptr; }
  _OEMCUIPPARAM* GetPropertySheetParam() override { return nullptr; }
  // The one getter with a real value. SetPDLType below drops its argument, so this stays kPdlPcl6
  // whatever was set.
  int GetPDLType() override { return kPdlPcl6; }
  void SetPDLType(int) override {}
  JXFeatureCatalog* CreateFeatureCatalog(uint32_t) override { return nullptr; }
  // Returns 0, while the other Enum methods return kCoreFailed; a derived helper should not assume
  // one convention for all.
  int EnumFeatures(char16_t***, int32_t*) override { return 0; }
};

}  // namespace foundationtest
