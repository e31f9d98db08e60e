// Applying the administrator's pre-configured installable options to a
// queue's device settings through the core UI helper, respecting the
// auto-configuration mode, and disabling the items an administrator locked.
#pragma once

#include <string>

#include "foundation/core_ui_helper.h"
#include "settings/preconfig/dmc_store.h"

// Help index given to a locked item.
constexpr DWORD kLockedItemHelpIndex = 15147;

// Applies every value of "DMCDriverData\Physical" of the helper's queue.
void ApplyPhysicalItems(CJXDMCConfig& config, IJXCoreUIHelper* coreHelper);

// 1 when `feature` is not the memory feature (the caller goes on); 0 when the
// installed amount was handled (the chosen keyword goes to *outOption).
int ApplyInstalledMemory(CJXDMCConfig& config, IJXCoreUIHelper* coreHelper, const char16_t* feature,
                         const char16_t* option, std::u16string* outOption);

// 1 when the device's own selection of an installable option must stay.
int ShouldKeepDeviceInstallable(IJXCoreUIHelper* coreHelper, const char16_t* feature, const char16_t* option,
                                DWORD autoConfigurationMode);

// The feature keyword of a pre-configuration name and its standard item
// number: 1 for a standard item, 0 otherwise, 5 without a helper.
int ResolveDMCFeature(IJXCoreUIHelper* coreHelper, const char16_t* dmcName, std::u16string* outFeature,
                      uintptr_t* outItem);

// Disables the items named by the values of a lock key ("DMCLockData\Printing"
// or "DMCLockData\Physical").
void DisableLockedItems(IJXCoreUIHelper* coreHelper, uint32_t flags, const char16_t* lockKey);
