// The security groups of the job's user for the accounting group lines: from
// the group-policy cache of the current user's profile, or from the directory
// for a user named by the job's settings.
#include <string>
#include <vector>

#include "platform/identity.h"
#include "render/pjl/pjl_header.h"
#include "render/pjl/pjl_include_file.h"
#include "render/pjl/pjl_job_options.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace {

constexpr DWORD kAccountNameBytes = 520;

// Text SIDs resolved through the machine's account database.
class MachineAccounts : public AccountLookup {
 public:
  bool LookupAccountSid(const std::u16string& text, std::u16string* name, int* use) override {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text.c_str(), &sid)) return false;
    WCHAR account[kAccountNameBytes / sizeof(WCHAR)] = {};
    WCHAR domain[kAccountNameBytes / sizeof(WCHAR)] = {};
    DWORD accountCount = kAccountNameBytes / sizeof(WCHAR), domainCount = kAccountNameBytes / sizeof(WCHAR);
    SID_NAME_USE kind = SidTypeUnknown;
    const BOOL found = LookupAccountSidW(nullptr, sid, account, &accountCount, domain, &domainCount, &kind);
    LocalFree(sid);
    if (!found) return false;
    *name = account;
    *use = static_cast<int>(kind);
    return true;
  }
};

}  // namespace

size_t AppendGroupName(std::vector<std::u16string>& groups, const std::u16string& name) {
  groups.push_back(name);
  return groups.size() - 1;
}

bool CollectUserGroupsFromPolicy(std::vector<std::u16string>& groups) {
  MachineAccounts accounts;
  return CollectUserGroupsFromPolicy(accounts, groups);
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
