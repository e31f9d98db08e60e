#include "platform/identity.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform {
namespace {

std::mutex g_mutex;
std::optional<UserIdentity> g_user;

std::u16string Widen(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

std::u16string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return Widen(v && *v ? v : fallback);
}

}  // namespace

std::u16string ComputerName() { return EnvOr("TOV_COMPUTER_NAME", "TOVPC"); }

UserIdentity CurrentUser() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_user) return *g_user;
  UserIdentity user;
  user.name = EnvOr("TOV_USER", "tovuser");
  user.domain = std::getenv("TOV_USER_DOMAIN") ? EnvOr("TOV_USER_DOMAIN", "") : ComputerName();
  user.sid = EnvOr("TOV_USER_SID", "S-1-5-21-3623811015-3361044348-30300820-1001");
  const char* restricted = std::getenv("TOV_RESTRICTED");
  user.administrator = !(restricted && restricted[0] == '1');
  return user;
}

void SetCurrentUser(const UserIdentity& user) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_user = user;
}

bool IsRestrictedUser() { return !CurrentUser().administrator; }

}  // namespace platform
