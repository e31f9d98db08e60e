// A core UI helper whose options, features and devmodes a test sets.
#pragma once
#include <cstring>
#include <map>
#include <string>

#include "foundation/core_ui_helper.h"
#include "settings/devmode/private_devmode.h"

namespace tovuitest {

class Options : public IJXCoreUIHelper {
 public:
  std::map<std::u16string, std::u16string> options;
  std::map<std::u16string, int> features;
  int usableBins = -1;
  HANDLE printer = nullptr;
  JXPrivateDevMode* job = nullptr;
  DEVMODEW* devmode = nullptr;
  int GetOption(JXFeatureArg feature, char16_t** option, int32_t, uint32_t) override {
    auto it = options.find(feature);
    if (it == options.end()) return kCoreNotFound;
    *option = new char16_t[it->second.size() + 1];
    std::memcpy(*option, it->second.c_str(), (it->second.size() + 1) * 2);
    return kCoreOk;
  }
  int HasFeature(JXFeatureArg feature, int32_t, uint32_t) override { return features.count(feature) ? 1 : 0; }
  int GetAvailableOptionCount(JXFeatureArg, int32_t* count, uint32_t) override {
    if (usableBins < 0) return kCoreNotFound;
    *count = usableBins;
    return kCoreOk;
  }
  HANDLE GetPrinterHandle() override { return printer; }
  int GetOptionIndex(JXFeatureArg, int32_t*, int32_t, uint32_t) override { return kCoreFailed; }
  int GetFeatureItem(JXFeatureArg, _OPTITEM**, int32_t, uint32_t) override { return kCoreFailed; }
  int GetFeatureItemContaining(const char16_t*, _OPTITEM**, uint32_t) override { return kCoreFailed; }
  int GetOptionCount(JXFeatureArg, int32_t*, int32_t, uint32_t) override { return kCoreFailed; }
  int EnumOptions(JXFeatureArg, char16_t***, int32_t*, int32_t, uint32_t) override { return kCoreFailed; }
  int EnumOptionDisplayNames(JXFeatureArg, char16_t***, int32_t*, uint32_t) override { return kCoreFailed; }
  int EnumFeatureSelections(char16_t***, char16_t***, int32_t*) override { return kCoreFailed; }
  int SetOption(JXFeatureArg, const char16_t*, uint32_t) override { return kCoreFailed; }
  int SetOptionByIndex(JXFeatureArg, int32_t, int32_t, uint32_t) override { return kCoreFailed; }
  int ApplyOptItemSelection(_OPTITEM*, int32_t, uint32_t) override { return kCoreFailed; }
  int HideFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int HideFeaturesContaining(const char16_t*, uint32_t) override { return 0; }
  int DisableFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int EnableFeature(JXFeatureArg, int32_t, uint32_t) override { return 0; }
  int HideOption(JXFeatureArg, int32_t, int32_t, uint32_t) override { return 0; }
  DEVMODEW* GetDevMode() override { return devmode; }
  const char16_t* GetPrinterName() override { return nullptr; }
  JXPrivateDevMode* GetPrivateDevMode() override { return job; }
  _OEMCUIPPARAM* GetPropertySheetParam() override { return nullptr; }
  int GetPDLType() override { return 2; }
  void SetPDLType(int) override {}
  JXFeatureCatalog* CreateFeatureCatalog(uint32_t) override { return nullptr; }
  int EnumFeatures(char16_t***, int32_t*) override { return 0; }
};

}  // namespace tovuitest
