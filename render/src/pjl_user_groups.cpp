// The security groups of the job's user for the accounting group lines: from
// the group-policy cache of the current user's profile, or from the directory
// for a user named by the job's settings.
#include <string>
#include <vector>

#include "platform/identity.h"
#include "render/pjl_header.h"
#include "render/pjl_job_options.h"
#include "win32/memory.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace {

constexpr const char16_t* kGroupMembershipKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Group Policy\\GroupMembership";
constexpr DWORD kSidTextBytes = 520;
constexpr DWORD kAccountNameBytes = 520;

// The account name of a text SID when it names a group of this machine.
bool GroupNameOfSid(const std::u16string& text, std::u16string* name) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(text.c_str(), &sid)) return false;
  WCHAR account[kAccountNameBytes / sizeof(WCHAR)] = {};
  WCHAR domain[kAccountNameBytes / sizeof(WCHAR)] = {};
  DWORD accountCount = kAccountNameBytes / sizeof(WCHAR), domainCount = kAccountNameBytes / sizeof(WCHAR);
  SID_NAME_USE use = SidTypeUnknown;
  const BOOL found = LookupAccountSidW(nullptr, sid, account, &accountCount, domain, &domainCount, &use);
  LocalFree(sid);
  if (!found || use != SidTypeGroup) return false;
  *name = account;
  return true;
}

}  // namespace

size_t AppendGroupName(std::vector<std::u16string>& groups, const std::u16string& name) {
  groups.push_back(name);
  return groups.size() - 1;
}

bool CollectUserGroupsFromPolicy(std::vector<std::u16string>& groups) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kGroupMembershipKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return !groups.empty();
  DWORD count = 0, type = 0, size = sizeof count;
  if (RegQueryValueExW(key, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    count = 0;
  for (DWORD i = 0; i < count; ++i) {
    const std::string valueName = "Group" + std::to_string(i);
    const std::u16string wideName(valueName.begin(), valueName.end());
    WCHAR text[kSidTextBytes / sizeof(WCHAR) + 1] = {};
    DWORD textSize = kSidTextBytes;
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &textSize) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      continue;
    std::u16string name;
    if (GroupNameOfSid(text, &name)) AppendGroupName(groups, name);
  }
  RegCloseKey(key);
  return !groups.empty();
}

bool CollectUserGroupsFromDirectory(const std::u16string& domain, const std::u16string& user,
                                    std::vector<std::u16string>& groups) {
  // Names that could point the look-up at another directory object than the
  // user's own are refused.
  if (!BuildDirectoryUserPath(domain, user)) return false;
  std::vector<std::u16string> names;
  if (!platform::GroupsOfAccount(domain, user, &names)) return !groups.empty();
  for (const auto& name : names)
    if (!name.empty()) AppendGroupName(groups, name);
  return !groups.empty();
}
