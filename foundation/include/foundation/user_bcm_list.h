// The names of the subkeys of the current user's "BCM" key of a queue's
// per-user store (HKCU "Software\Morvane-Tessaly\<restricted-user GUID>\BCM"),
// offered in the Color tab's RGB colour list.
#pragma once
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/registry.h"

class UserBcmKeyList {
 public:
  static constexpr size_t kPathChars = 256;

  UserBcmKeyList() = default;
  ~UserBcmKeyList() { Clear(); }
  UserBcmKeyList(const UserBcmKeyList&) = delete;
  UserBcmKeyList& operator=(const UserBcmKeyList&) = delete;

  // 1 when the key path could be built (also when the key is missing, the
  // list then being empty), 0 when it does not fit in 256 characters.
  int Load(const char16_t* printerName);
  // Closes the key and frees the names.
  void Clear();

  size_t count() const { return names_.size(); }
  // Valid until Clear.
  const char16_t* name(size_t i) const { return i < names_.size() ? names_[i].c_str() : nullptr; }
  const std::u16string& keyPath() const { return keyPath_; }

 private:
  std::u16string keyPath_;
  HKEY key_ = nullptr;
  std::vector<std::u16string> names_;
};
