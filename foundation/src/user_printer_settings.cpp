#include "foundation/user_printer_settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/kaly_print_driver.h"
#include "foundation/printer_port.h"
#include "platform/text.h"
#include "win32/windows.h"

using std::u16string;

namespace {

constexpr REGSAM kUserKeyAccess = KEY_READ | KEY_WRITE;  // 0x2001F
constexpr REGSAM kStoreAccess = KEY_ALL_ACCESS;          // 0xF003F
constexpr size_t kMaxUserKeyPath = 520;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

u16string TextOfBytes(const std::vector<BYTE>& bytes, DWORD size) {
  return WideTextOfBytes(bytes.data(), std::min<size_t>(size, bytes.size()));
}

// Co-branded models sold under partner names; each is listed as printed on
// the device and in upper case.
const char16_t* const kCoBrandedModels[] = {
    u"Arvelle P5120", u"ARVELLE P5120", u"Arvelle P7340", u"ARVELLE P7340",
    u"Sondrik Vela 42", u"SONDRIK VELA 42", u"Sondrik Vela 58", u"SONDRIK VELA 58",
};

}  // namespace

// ---- RegistryKeyWrapper ----

RegistryKeyWrapper::RegistryKeyWrapper(HKEY root, const char16_t* path, uint32_t accessMode)
    : accessMode_(accessMode) {
  if (accessMode == kFullAccess) {
    DWORD disposition = 0;
    lastError_ = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kStoreAccess, nullptr, &key_,
                                 &disposition);
    created_ = lastError_ == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
  } else {
    lastError_ = RegOpenKeyExW(root, path, 0, KEY_READ, &key_);
  }
  if (lastError_ != ERROR_SUCCESS) key_ = nullptr;
}

RegistryKeyWrapper::~RegistryKeyWrapper() { Close(); }

void RegistryKeyWrapper::Close() {
  if (key_) {
    lastError_ = RegCloseKey(key_);
    key_ = nullptr;
  }
}

bool RegistryKeyWrapper::QueryString(const char16_t* valueName, u16string& text) {
  if (!key_) return false;
  DWORD type = 0, size = 0;
  lastError_ = RegQueryValueExW(key_, valueName, nullptr, &type, nullptr, &size);
  if (lastError_ != ERROR_SUCCESS && lastError_ != ERROR_MORE_DATA) return false;
  if (size == 0 || !IsStringType(type)) return false;
  std::vector<BYTE> buffer(size + sizeof(char16_t), 0);
  DWORD read = size;
  lastError_ = RegQueryValueExW(key_, valueName, nullptr, &type, buffer.data(), &read);
  if (lastError_ != ERROR_SUCCESS || !IsStringType(type)) return false;
  text = TextOfBytes(buffer, read);
  return true;
}

bool RegistryKeyWrapper::QueryDword(const char16_t* valueName, DWORD& value) {
  if (!key_) return false;
  DWORD type = 0, size = sizeof(DWORD);
  DWORD read = 0;
  lastError_ = RegQueryValueExW(key_, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
  if (lastError_ != ERROR_SUCCESS || (type != REG_DWORD && type != REG_DWORD_BIG_ENDIAN)) return false;
  value = read;  // a big-endian value is handed out as stored
  return true;
}

bool RegistryKeyWrapper::SetString(const char16_t* valueName, const char16_t* text) {
  if (!key_ || !text) return false;
  u16string t(text);
  lastError_ = RegSetValueExW(key_, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                              static_cast<DWORD>((t.size() + 1) * sizeof(char16_t)));
  return lastError_ == ERROR_SUCCESS;
}

bool RegistryKeyWrapper::SetStringValue(const u16string& valueName, const u16string& text) {
  return SetString(valueName.c_str(), text.c_str());
}

bool RegistryKeyWrapper::SetDword(const char16_t* valueName, DWORD value) {
  if (!key_) return false;
  lastError_ = RegSetValueExW(key_, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  return lastError_ == ERROR_SUCCESS;
}

// ---- per-user key ----

bool ReadRestrictedUserGuid(HANDLE printer, u16string& guid) {
  if (!printer) return false;
  BYTE buffer[522] = {};
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, kPresetRootKey, kRestrictedUserGuidValue, &type, buffer, 520, &needed);
  if (rc != ERROR_SUCCESS) return false;
  std::vector<BYTE> bytes(buffer, buffer + 522);
  guid = TextOfBytes(bytes, needed > 520 ? 520 : needed);
  return !guid.empty();
}

namespace {
bool UserKeyPath(HANDLE printer, const char16_t* subKey, u16string& path) {
  u16string guid;
  if (!ReadRestrictedUserGuid(printer, guid)) return false;
  path = kVendorRegistryRoot;
  if (path.size() + 1 + guid.size() <= kMaxUserKeyPath) path += u"\\" + guid;
  if (subKey) {
    u16string sub(subKey);
    if (path.size() + 1 + sub.size() > kMaxUserKeyPath) return false;
    path += u"\\" + sub;
  }
  return true;
}
}  // namespace

HKEY OpenUserPrinterKey(HANDLE printer, bool create, DWORD* disposition, const char16_t* subKey) {
  if (disposition) *disposition = 0;
  if (!printer) return nullptr;
  u16string path;
  if (!UserKeyPath(printer, subKey, path)) return nullptr;
  HKEY key = nullptr;
  if (!create || IsSpoolerHostProcess()) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, kUserKeyAccess, &key) != ERROR_SUCCESS) return nullptr;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return key;
  }
  DWORD options = REG_OPTION_NON_VOLATILE;
  if (IsClientPortQueue(printer)) {
    // The vendor root stays; what lies below it is dropped at log-off, so a
    // redirected printer leaves nothing behind.
    HKEY root = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kVendorRegistryRoot, 0, nullptr, REG_OPTION_NON_VOLATILE, kUserKeyAccess,
                        nullptr, &root, nullptr) == ERROR_SUCCESS)
      RegCloseKey(root);
    options = REG_OPTION_VOLATILE;
  }
  DWORD reported = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, kUserKeyAccess, nullptr, &key,
                      &reported) != ERROR_SUCCESS)
    return nullptr;
  if (disposition) *disposition = reported;
  return key;
}

// ---- CurrentUserPrinterSettings ----

CurrentUserPrinterSettings::CurrentUserPrinterSettings(HANDLE printer) {
  u16string guid;
  if (!ReadRestrictedUserGuid(printer, guid)) return;
  u16string path = u16string(kVendorRegistryRoot) + u"\\" + guid + u"\\" + kUserPolicyStoreKey;
  wrapper_ = new RegistryKeyWrapper(HKEY_CURRENT_USER, path.c_str(), RegistryKeyWrapper::kFullAccess);
}

CurrentUserPrinterSettings::~CurrentUserPrinterSettings() { delete wrapper_; }

bool CurrentUserPrinterSettings::WriteString(const char16_t* valueName, const char16_t* text) {
  return wrapper_ && wrapper_->SetString(valueName, text);
}

bool CurrentUserPrinterSettings::WriteDword(const char16_t* valueName, DWORD value) {
  return wrapper_ && wrapper_->SetDword(valueName, value);
}

bool CurrentUserPrinterSettings::ReadString(const char16_t* valueName, u16string& text) {
  return wrapper_ && wrapper_->QueryString(valueName, text);
}

bool CurrentUserPrinterSettings::ReadDword(const char16_t* valueName, DWORD& value) {
  return wrapper_ && wrapper_->QueryDword(valueName, value);
}

bool CurrentUserPrinterSettings::DeleteValue(const char16_t* valueName) {
  if (!wrapper_ || !wrapper_->key()) return false;
  LONG rc = DeleteRegistryValueIfPresent(wrapper_->key(), valueName);
  wrapper_->setLastError(rc);
  return rc == ERROR_SUCCESS;
}

// ---- printer-data helpers ----

DWORD GetPrinterDataDword(HANDLE printer, const char16_t* valueName, DWORD* value) {
  DWORD type = 0, needed = 0, read = 0;
  DWORD rc = GetPrinterDataW(printer, valueName, &type, reinterpret_cast<BYTE*>(&read), sizeof(read), &needed);
  if (rc == ERROR_SUCCESS && value) *value = read;
  return rc;
}

DWORD ReadPdlTypePrinterData(HANDLE printer, DWORD* value) { return GetPrinterDataDword(printer, u"JXPDLType", value); }

bool IsQuessaPrinter(HANDLE printer) {
  DWORD value = 0;
  return printer && GetPrinterDataDword(printer, u"QuessaPrinter", &value) == ERROR_SUCCESS && value != 0;
}

bool IsEacStatusThree(HANDLE printer) {
  DWORD value = 0;
  return printer && GetPrinterDataDword(printer, u"EACStatus", &value) == ERROR_SUCCESS && value == 3;
}

bool GetPrinterDataExString(HANDLE printer, const char16_t* keyName, const char16_t* valueName, u16string& text) {
  if (!printer || !keyName || !*keyName || !valueName || !*valueName) return false;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, keyName, valueName, &type, nullptr, 0, &needed) != ERROR_MORE_DATA) return false;
  std::vector<BYTE> buffer(needed + 2, 0);
  DWORD read = 0;
  if (GetPrinterDataExW(printer, keyName, valueName, &type, buffer.data(), needed + 2, &read) != ERROR_SUCCESS)
    return false;
  text = TextOfBytes(buffer, read > needed + 2 ? needed + 2 : read);
  return true;
}

bool IsFullAutoConfigAllowed(HANDLE printer) {
  u16string mode;
  if (!GetPrinterDataExString(printer, u"DMCDriverData\\Physical", u"PRINT_AUTO_CONFIG", mode)) return true;
  return mode != u"Disabled" && mode != u"ENABLED_LIMITED_FEATURES_FROM_DEVICE";
}

bool HasWatermarkPool(HANDLE printer) {
  if (!printer) return false;
  char16_t buffer[260] = {};
  DWORD needed = 0;
  DWORD rc = EnumPrinterKeyW(printer, u"JXPresetRoot\\WatermarkPoolData", buffer, sizeof(buffer), &needed);
  return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
}

DWORD DeletePrinterDataValue(HANDLE printer, const char16_t* valueName) {
  if (!printer || !valueName) return ERROR_INVALID_DATA;
  BYTE probe[32];
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, valueName, &type, probe, sizeof(probe), &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  return DeletePrinterDataW(printer, valueName);
}

DWORD DeletePrinterDataExValue(HANDLE printer, const char16_t* keyName, const char16_t* valueName) {
  if (!printer || !valueName) return ERROR_INVALID_DATA;
  BYTE probe[32];
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, keyName, valueName, &type, probe, sizeof(probe), &needed);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  return DeletePrinterDataExW(printer, keyName, valueName);
}

LONG DeleteRegistryValue(HKEY key, const char16_t* valueName) {
  if (!key || !valueName) return ERROR_INVALID_DATA;
  BYTE probe[256];
  DWORD type = 0, size = sizeof(probe);
  LONG rc = RegQueryValueExW(key, valueName, nullptr, &type, probe, &size);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  return RegDeleteValueW(key, valueName);
}

LONG DeleteRegistryValueIfPresent(HKEY key, const char16_t* valueName) { return DeleteRegistryValue(key, valueName); }

bool IsMakerModelName(const char16_t* modelName) {
  if (!modelName) return false;
  u16string name(modelName);
  for (const char16_t* brand : {u"jx ", u"JX ", u"Morvane-Tessaly", u"MORVANE-TESSALY", u"Corrano"})
    if (name.find(brand) != u16string::npos) return true;
  for (const char16_t* model : kCoBrandedModels)
    if (name.find(model) != u16string::npos) return true;
  return platform::ToLower(name).find(u"kestrin") != u16string::npos;
}
