// Group-policy groups of the job's user and the PJL include file.
#include "render/pjl/pjl_include_file.h"

#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace {

constexpr const char16_t* kGroupMembershipKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\GroupMembership";

class Key {
 public:
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  bool Open(HKEY root, const std::u16string& path) {
    return RegOpenKeyExW(root, reinterpret_cast<LPCWSTR>(path.c_str()), 0, KEY_READ, &key_) == ERROR_SUCCESS;
  }
  std::optional<DWORD> Dword(const char16_t* name) const {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key_, reinterpret_cast<LPCWSTR>(name), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD) {
      return std::nullopt;
    }
    return value;
  }
  // A REG_SZ value of at most `bytes` bytes.
  std::optional<std::u16string> Text(const char16_t* name, DWORD bytes) const {
    std::vector<BYTE> buffer(bytes + 2, 0);
    DWORD type = 0, size = bytes;
    if (RegQueryValueExW(key_, reinterpret_cast<LPCWSTR>(name), nullptr, &type, buffer.data(), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::nullopt;
    }
    std::u16string text;
    for (DWORD i = 0; i + 1 < size; i += 2) {
      char16_t c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
      if (!c) break;
      text += c;
    }
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool CollectUserGroupsFromPolicy(AccountLookup& lookup, std::vector<std::u16string>& groups) {
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, kGroupMembershipKey)) return !groups.empty();
  DWORD count = key.Dword(u"Count").value_or(0);
  for (DWORD i = 0; i < count; ++i) {
    std::u16string name = u"Group" + platform::FromUtf8(std::to_string(i));
    auto sid = key.Text(name.c_str(), 520);
    if (!sid) continue;
    std::u16string account;
    int use = 0;
    if (lookup.LookupAccountSid(*sid, &account, &use) && use == kSidTypeGroup) groups.push_back(account);
  }
  return !groups.empty();
}

bool IsPathInsideFolder(const std::u16string& path, const std::u16string& folder) {
  if (path.find(u"%s") != std::u16string::npos) return false;
  // Device and raw-namespace paths are never files of the driver folder.
  if (path.rfind(u"\\\\.\\", 0) == 0 || path.rfind(u"\\\\?\\", 0) == 0) return false;
  std::u16string full = platform::FullWindowsPath(path);
  std::u16string base = platform::FullWindowsPath(folder);
  if (full.empty() || base.empty()) return false;
  if (base.back() != u'\\') base += u'\\';
  return full.size() > base.size() && platform::EqualsNoCase(std::u16string_view(full).substr(0, base.size()), base);
}

std::optional<std::string> ReadPjlIncludeFile(const std::u16string& keyPrefix, const std::u16string& subKey,
                                              const std::u16string& allowedFolder) {
  Key key;
  if (!key.Open(HKEY_CURRENT_USER, keyPrefix + u"\\" + subKey)) return std::nullopt;
  auto location = key.Text(u"PJLLocation", 256);
  if (!location || location->empty()) return std::nullopt;
  // The value is the user's; the file is read by the spooler and sent to the
  // device as it is, so only files of the driver folder are taken.
  if (!IsPathInsideFolder(*location, allowedFolder)) return std::nullopt;
  std::u16string full = platform::FullWindowsPath(*location);
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(full.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> content;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size != INVALID_FILE_SIZE && high == 0 && size <= kMaxPjlIncludeBytes) {
    std::string bytes(size, '\0');
    DWORD read = 0;
    if (size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size)) content = std::move(bytes);
  }
  CloseHandle(file);
  return content;
}
