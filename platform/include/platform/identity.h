// Who the current process runs as. Tests switch between an administrator and a
// restricted user; the spooler and registry stand-ins check it.
#pragma once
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

// The machine's computer name: TOV_COMPUTER_NAME, else "TOVPC".
PLATFORM_API std::u16string ComputerName();

}  // namespace platform
