#include "foundation/user_bcm_list.h"

#include "win32/windows.h"

namespace {

constexpr size_t kMaxGuidChars = 233;

std::u16string RestrictedUserGuid(const char16_t* printerName) {
  HANDLE printer = nullptr;
  if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return {};
  char16_t guid[261] = {};
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, u"JXPresetRoot", u"JXRestrictedUserGuid", &type,
                               reinterpret_cast<BYTE*>(guid), 520, &needed);
  ClosePrinter(printer);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::u16string(guid);
}

}  // namespace

int UserBcmKeyList::Load(const char16_t* printerName) {
  Clear();
  std::u16string path;
  std::u16string guid = RestrictedUserGuid(printerName);
  if (!guid.empty() && guid.size() <= kMaxGuidChars) path = u"Software\\Morvane-Tessaly\\" + guid;
  path += u"\\BCM";
  if (path.size() >= kPathChars) return 0;
  keyPath_ = path;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
    key_ = nullptr;
    return 1;
  }
  for (DWORD index = 0;; ++index) {
    char16_t name[kPathChars] = {};
    DWORD size = kPathChars;
    if (RegEnumKeyExW(key_, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names_.emplace_back(name, size);
  }
  return 1;
}

void UserBcmKeyList::Clear() {
  if (key_) {
    RegCloseKey(key_);
    key_ = nullptr;
  }
  names_.clear();
  names_.shrink_to_fit();
}
