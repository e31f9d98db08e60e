// Who the current process runs as. Tests switch between an administrator and a
// restricted user; the spooler and registry stand-ins check it.
#pragma once
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace platform {

struct UserIdentity {
  std::u16string name;    // account name, e.g. u"tovuser"
  std::u16string domain;  // domain or computer name
  std::u16string sid;     // text form, e.g. u"S-1-5-21-...-1001"
  bool administrator = true;
};

// Defaults come from the environment: TOV_USER, TOV_USER_DOMAIN, TOV_USER_SID,
// TOV_RESTRICTED=1 (a restricted user); else an administrator "tovuser".
PLATFORM_API UserIdentity CurrentUser();
// Replaces the identity for the rest of this process.
PLATFORM_API void SetCurrentUser(const UserIdentity& user);
PLATFORM_API bool IsRestrictedUser();
// The identity of the calling thread alone (null: the process's again), for
// a thread that serves the machine with a service's account.
PLATFORM_API void SetThreadUser(const UserIdentity* user);
// Who another process of this machine runs as, from what it was started
// with (TOV_USER, TOV_USER_DOMAIN, TOV_USER_SID, TOV_RESTRICTED); this
// process's own identity for its own id. False when the process cannot be
// read (gone, or another account's).
PLATFORM_API bool IdentityOfProcess(uint32_t pid, UserIdentity* user);

// The machine's computer name: TOV_COMPUTER_NAME, else "TOVPC".
PLATFORM_API std::u16string ComputerName();

}  // namespace platform

#include <vector>

namespace platform {

// The machine's account database: the current user (a user account) and the
// local groups a test adds. Each account has a text SID; a group lists the
// names of its members ("name" or "domain\name").
struct LocalAccount {
  std::u16string name;
  std::u16string domain;
  std::u16string sid;
  int use = 1;  // SID_NAME_USE
};

// Adds (or replaces, by name) a local group of the computer's domain.
PLATFORM_API void AddLocalGroup(const std::u16string& name, const std::u16string& sid,
                                const std::vector<std::u16string>& members);
// Removes every local group added.
PLATFORM_API void ClearLocalGroups();
// The account with this text SID (case-insensitive); false when none.
PLATFORM_API bool FindAccountBySid(const std::u16string& sid, LocalAccount* account);
// The account of this name (domain may be empty); false when none.
PLATFORM_API bool FindAccountByName(const std::u16string& domain, const std::u16string& name, LocalAccount* account);
// The names of the local groups the account is a member of, in the order the
// groups were added; false when the account is not known to the machine.
PLATFORM_API bool GroupsOfAccount(const std::u16string& domain, const std::u16string& name,
                                  std::vector<std::u16string>* groups);

}  // namespace platform
