// The user's settings of the print-time destination chooser for one queue:
// when to ask, how strictly a device is verified, whether profiles are
// offered, restricted mode and the current profile; the managed policy may
// override them. Plugs into the hub as its selection settings.
#pragma once
#include <string>

#include "hub/seams.h"
#include "win32/registry.h"

namespace QPrint {

class ManagedPrintPolicy;
class ResourceLoader;

// Resource string of the default profile's name.
inline constexpr UINT kDefaultProfileNameId = 25;

class SelectionSettings : public hub::SelectionSettings {
 public:
  // `settingsKey` and `historyKey` are reopened as the object's own handles
  // (either may be null); `policy` may be null.
  SelectionSettings(const std::u16string& temporaryFolder, HKEY settingsKey, HKEY historyKey,
                    const ResourceLoader* resources, const char16_t* printerName, ManagedPrintPolicy* policy);
  ~SelectionSettings() override;

  DWORD PromptMethod() const override { return promptMethod_; }
  DWORD DeviceVerifyLevel() const override { return verifyLevel_; }
  bool IsAnyVendorAllowed() const override;
  void SetCurrentProfileName(const std::u16string& name) override;
  // False for a name that cannot make a profile key (empty, "\" or ";").
  bool SetCurrentProfile(const std::u16string& name) override;
  void RemoveCustomProfile(const std::u16string& name);
  // Under the settings key when it is open; the value is used either way.
  LONG StoreSelectionValue(const std::u16string& name, DWORD value) override;
  LONG lastWriteResult() const { return lastWrite_; }

  // A DWORD (REG_DWORD or REG_DWORD_BIG_ENDIAN, as stored) of the settings
  // key; false when there is none.
  bool ReadSettingDword(const char16_t* name, DWORD& value) const;

  bool profilesOffered() const { return profilesOffered_; }
  bool restricted() const { return restricted_; }
  HKEY historyKey() const { return historyKey_; }

  SelectionSettings(const SelectionSettings&) = delete;
  SelectionSettings& operator=(const SelectionSettings&) = delete;

 private:
  std::u16string temporaryFolder_;
  HKEY settingsKey_ = nullptr;
  HKEY historyKey_ = nullptr;
  bool profilesOffered_ = true;
  bool restricted_ = false;
  std::u16string printerName_;
  ManagedPrintPolicy* policy_ = nullptr;
  DWORD promptMethod_ = 0;
  DWORD verifyLevel_ = 1;
  LONG lastWrite_ = ERROR_SUCCESS;
};

// The entries of a ";"-ended list and the list again.
bool ProfileListHolds(const std::u16string& list, const std::u16string& name);
std::u16string ProfileListWithout(const std::u16string& list, const std::u16string& name);

}  // namespace QPrint
