// Settings of a queue that belong to its user rather than to the queue: the
// per-user key named by the queue's restricted-user GUID under
// HKEY_CURRENT_USER "Software\Morvane-Tessaly", the store over its
// "UserPolicyStore" sub-key, and small printer-data helpers.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"
#include "win32/registry.h"
#include "win32/spooler.h"

inline constexpr const char16_t* kVendorRegistryRoot = u"Software\\Morvane-Tessaly";
inline constexpr const char16_t* kPresetRootKey = u"JXPresetRoot";
inline constexpr const char16_t* kRestrictedUserGuidValue = u"JXRestrictedUserGuid";
inline constexpr const char16_t* kUserPolicyStoreKey = u"UserPolicyStore";

// A registry key opened through the wrapper, with the last registry result.
class RegistryKeyWrapper {
 public:
  enum AccessMode : uint32_t { kReadOnly = 0, kFullAccess = 2 };

  RegistryKeyWrapper() = default;
  // Opens (mode 0, KEY_READ) or creates/opens (mode 2, full access) root\path.
  RegistryKeyWrapper(HKEY root, const char16_t* path, uint32_t accessMode);
  ~RegistryKeyWrapper();
  RegistryKeyWrapper(const RegistryKeyWrapper&) = delete;
  RegistryKeyWrapper& operator=(const RegistryKeyWrapper&) = delete;

  bool QueryString(const char16_t* valueName, std::u16string& text);
  bool QueryDword(const char16_t* valueName, DWORD& value);
  bool SetString(const char16_t* valueName, const char16_t* text);
  bool SetStringValue(const std::u16string& valueName, const std::u16string& text);
  bool SetDword(const char16_t* valueName, DWORD value);
  void Close();

  HKEY key() const { return key_; }
  uint32_t accessMode() const { return accessMode_; }
  LONG lastError() const { return lastError_; }
  bool created() const { return created_; }
  void setLastError(LONG error) { lastError_ = error; }

 private:
  HKEY key_ = nullptr;
  uint32_t accessMode_ = kReadOnly;
  LONG lastError_ = ERROR_SUCCESS;
  bool created_ = false;
};

// Abstract base of settings stores.
class DeviceSettings {
 public:
  virtual ~DeviceSettings() = default;                                                       // 0
  virtual bool WriteString(const char16_t* valueName, const char16_t* text) = 0;             // 1
  virtual bool WriteDword(const char16_t* valueName, DWORD value) = 0;                       // 2
  virtual bool ReadString(const char16_t* valueName, std::u16string& text) = 0;              // 3
  virtual bool ReadDword(const char16_t* valueName, DWORD& value) = 0;                       // 4
  virtual bool DeleteValue(const char16_t* valueName) = 0;                                   // 5
};

// The user's "UserPolicyStore" of one queue; empty when the queue has no GUID.
class CurrentUserPrinterSettings : public DeviceSettings {
 public:
  explicit CurrentUserPrinterSettings(HANDLE printer);
  ~CurrentUserPrinterSettings() override;
  CurrentUserPrinterSettings(const CurrentUserPrinterSettings&) = delete;
  CurrentUserPrinterSettings& operator=(const CurrentUserPrinterSettings&) = delete;

  bool WriteString(const char16_t* valueName, const char16_t* text) override;
  bool WriteDword(const char16_t* valueName, DWORD value) override;
  bool ReadString(const char16_t* valueName, std::u16string& text) override;
  bool ReadDword(const char16_t* valueName, DWORD& value) override;
  bool DeleteValue(const char16_t* valueName) override;

  RegistryKeyWrapper* wrapper() const { return wrapper_; }

 private:
  RegistryKeyWrapper* wrapper_ = nullptr;
};

// The queue's restricted-user GUID ("JXPresetRoot", "JXRestrictedUserGuid").
bool ReadRestrictedUserGuid(HANDLE printer, std::u16string& guid);

// The per-user key of the queue (with the sub-key appended), or null. The
// disposition is 0 when nothing was opened, REG_OPENED_EXISTING_KEY (2) for a
// plain open, or what the registry reported when the key was created. Inside
// the spooler the key is only opened. For client and terminal-server queues a
// created key is volatile. The caller closes the key.
HKEY OpenUserPrinterKey(HANDLE printer, bool create, DWORD* disposition, const char16_t* subKey);

// Printer-data helpers. Error codes are the spooler's (0 on success).
DWORD GetPrinterDataDword(HANDLE printer, const char16_t* valueName, DWORD* value);
DWORD ReadPdlTypePrinterData(HANDLE printer, DWORD* value);
bool IsQuessaPrinter(HANDLE printer);
bool IsEacStatusThree(HANDLE printer);
bool GetPrinterDataExString(HANDLE printer, const char16_t* keyName, const char16_t* valueName,
                            std::u16string& text);
bool IsFullAutoConfigAllowed(HANDLE printer);
bool HasWatermarkPool(HANDLE printer);
// Delete a value when present: 13 (invalid data) for null arguments, the read
// error when the value cannot be read (2 when missing), else the deletion's result.
DWORD DeletePrinterDataValue(HANDLE printer, const char16_t* valueName);
DWORD DeletePrinterDataExValue(HANDLE printer, const char16_t* keyName, const char16_t* valueName);
LONG DeleteRegistryValue(HKEY key, const char16_t* valueName);
LONG DeleteRegistryValueIfPresent(HKEY key, const char16_t* valueName);
bool IsMakerModelName(const char16_t* modelName);
