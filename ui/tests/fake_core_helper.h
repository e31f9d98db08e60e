// A core UI helper whose options, features and devmodes a test sets.
#pragma once
#include <cstring>
#include <map>
#include <string>

#include "null_core_helper.h"
#include "foundation/core_ui_helper.h"
#include "settings/devmode/private_devmode.h"

namespace tovuitest {

// The handles and devmodes set here are only borrowed: this class frees none of them, so the test
// keeps them alive while the helper is in use.
class Options : public foundationtest::NullCoreHelper {
 public:
  std::map<std::u16string, std::u16string> options;
  std::map<std::u16string, int> features;
  // A negative count makes GetAvailableOptionCount answer kCoreNotFound and leave *count
  // untouched; 0 is a real answer of no bins.
  int usableBins = -1;
  HANDLE printer = nullptr;
  JXPrivateDevMode* job = nullptr;
  DEVMODEW* devmode = nullptr;
  int GetOption(JXFeatureArg feature, char16_t** option, int32_t, uint32_t) override {
    auto it = options.find(feature);
    if (it == options.end()) return kCoreNotFound;
    *option = new char16_t[it->second.size() + 1];
    // The terminator is copied too, at two bytes a unit: "None" takes 5 units and 10 bytes. The
    // array passes to the caller, who releases it with delete[].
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
  DEVMODEW* GetDevMode() override { return devmode; }
  JXPrivateDevMode* GetPrivateDevMode() override { return job; }
};

}  // namespace tovuitest
