// Registry steps the hub's tests share: values written under a key made on
// the way, and a profile's stored destination history as a fresh reader sees
// it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "platform/text.h"
#include "win32/registry.h"

namespace hubtest {

inline void SetString(HKEY root, const std::u16string& path, const char16_t* name, const std::u16string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD((value.size() + 1) * 2));
  RegCloseKey(key);
}

inline void SetDword(HKEY root, const std::u16string& path, const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// The entries of the profile's "Target History" in their stored order;
// {"(none)"} when the profile has none.
inline std::vector<std::string> StoredHistory(const std::u16string& profile) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    (std::u16string(kJXPrintSettingsKey) + u"\\" + profile + u"\\Target History").c_str(), 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return {"(none)"};
  QPrint::TargetHistory history(key, 0);
  RegCloseKey(key);
  history.Load();
  std::vector<std::string> out;
  for (auto it = history.entries().begin(); it != history.entries().end(); ++it)
    out.push_back(platform::ToUtf8(history.GetEntryText(it)));
  return out;
}

}  // namespace hubtest
