#include "platform/identity.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

namespace platform {
namespace {

std::mutex g_mutex;
std::optional<UserIdentity> g_user;
// A thread that works for a service of the machine runs as that service's
// account, whoever the process's user is.
thread_local std::optional<UserIdentity> t_user;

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

// The process's identity, whatever a thread of it runs as.
static UserIdentity ProcessUser() {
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

UserIdentity CurrentUser() { return t_user ? *t_user : ProcessUser(); }

void SetCurrentUser(const UserIdentity& user) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_user = user;
}

bool IsRestrictedUser() { return !CurrentUser().administrator; }

void SetThreadUser(const UserIdentity* user) {
  if (user)
    t_user = *user;
  else
    t_user.reset();
}

bool IdentityOfProcess(uint32_t pid, UserIdentity* user) {
  if (!user) return false;
  if (pid == static_cast<uint32_t>(getpid())) {
    *user = ProcessUser();
    return true;
  }
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!in) return false;
  const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (block.empty()) return false;
  std::map<std::string, std::string> env;
  for (size_t at = 0; at < block.size();) {
    size_t end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    const std::string entry = block.substr(at, end - at);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    at = end + 1;
  }
  auto value = [&](const char* name, const char* fallback) {
    auto it = env.find(name);
    return Widen(it != env.end() && !it->second.empty() ? it->second.c_str() : fallback);
  };
  UserIdentity u;
  u.name = value("TOV_USER", "tovuser");
  u.domain = env.count("TOV_USER_DOMAIN") ? value("TOV_USER_DOMAIN", "") : value("TOV_COMPUTER_NAME", "TOVPC");
  u.sid = value("TOV_USER_SID", "S-1-5-21-3623811015-3361044348-30300820-1001");
  auto restricted = env.find("TOV_RESTRICTED");
  u.administrator = !(restricted != env.end() && !restricted->second.empty() && restricted->second[0] == '1');
  *user = u;
  return true;
}

}  // namespace platform
