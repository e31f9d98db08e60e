// Security identifiers and the machine's account database.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace platform {
namespace {

// Members are kept as plain names and compared only at look-up, so an entry need not belong to a
// known account.
struct LocalGroup {
  LocalAccount account;
  std::vector<std::u16string> members;
};

// Guards the list behind Groups(). Groups() takes no lock itself, so its reference may be used
// only while this mutex is held.
std::mutex g_groupsMutex;
std::vector<LocalGroup>& Groups() {
  static std::vector<LocalGroup> groups;
  return groups;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Ignores case for ASCII letters only. The length test comes first and keeps the index within both
// strings.
bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// 1 is SidTypeUser, and the groups below get 2 for SidTypeGroup; the look-up functions cast the
// number straight to SID_NAME_USE.
LocalAccount UserAccount(const UserIdentity& user) { return LocalAccount{user.name, user.domain, user.sid, 1}; }

// A member entry names the account as "name" or "domain\name".
bool MemberIs(const std::u16string& member, const std::u16string& domain, const std::u16string& name) {
  const size_t slash = member.find(u'\\');
  if (slash == std::u16string::npos) return SameText(member, name);
  // "LAB\ops" matches ops with domain LAB or with an empty domain, which stands for any. A member
  // written without a domain has been compared by name alone, whatever domain was asked for.
  return SameText(member.substr(slash + 1), name) && (domain.empty() || SameText(member.substr(0, slash), domain));
}

}  // namespace

void AddLocalGroup(const std::u16string& name, const std::u16string& sid, const std::vector<std::u16string>& members) {
  std::lock_guard<std::mutex> lock(g_groupsMutex);
  auto& groups = Groups();
  // Adding a name that exists, in whatever case, replaces its SID and members in place, so a group
  // name occurs only once in the list.
  for (auto& g : groups)
    if (SameText(g.account.name, name)) {
      g.account.sid = sid;
      g.members = members;
      return;
    }
  groups.push_back(LocalGroup{LocalAccount{name, ComputerName(), sid, 2}, members});
}

void ClearLocalGroups() {
  std::lock_guard<std::mutex> lock(g_groupsMutex);
  Groups().clear();
}

// The current user is tried before the groups. A null account makes this a plain test for
// existence. The result is a copy taken under the lock, so it stays good when the groups change.
bool FindAccountBySid(const std::u16string& sid, LocalAccount* account) {
  const UserIdentity user = CurrentUser();
  if (SameText(user.sid, sid)) {
    if (account) *account = UserAccount(user);
    return true;
  }
  std::lock_guard<std::mutex> lock(g_groupsMutex);
  for (const auto& g : Groups())
    if (SameText(g.account.sid, sid)) {
      if (account) *account = g.account;
      return true;
    }
  return false;
}

bool FindAccountByName(const std::u16string& domain, const std::u16string& name, LocalAccount* account) {
  const UserIdentity user = CurrentUser();
  // An empty domain matches any. Here too the user comes first, so a group with the same name is
  // found only if the domain tells them apart.
  if (SameText(user.name, name) && (domain.empty() || SameText(user.domain, domain))) {
    if (account) *account = UserAccount(user);
    return true;
  }
  std::lock_guard<std::mutex> lock(g_groupsMutex);
  for (const auto& g : Groups())
    if (SameText(g.account.name, name) && (domain.empty() || SameText(g.account.domain, domain))) {
      if (account) *account = g.account;
      return true;
    }
  return false;
}

bool GroupsOfAccount(const std::u16string& domain, const std::u16string& name, std::vector<std::u16string>* groups) {
  const UserIdentity user = CurrentUser();
  // An account is known if it is the current user or if some group lists it as a member.
  bool known = SameText(user.name, name) && (domain.empty() || SameText(user.domain, domain));
  std::vector<std::u16string> found;
  std::lock_guard<std::mutex> lock(g_groupsMutex);
  for (const auto& g : Groups())
    for (const auto& m : g.members)
      if (MemberIs(m, domain, name)) {
        known = true;
        found.push_back(g.account.name);
        // One matching entry is enough; without the break, a group listing both "ops" and
        // "LAB\ops" could be reported twice.
        break;
      }
  // The current user without any group gives true and an empty list, while an unknown name gives
  // false and leaves *groups alone.
  if (!known) return false;
  if (groups) *groups = std::move(found);
  return true;
}

}  // namespace platform

namespace {

// Revision, sub-authority count and six authority bytes; 4 bytes for each sub-authority follow.
constexpr size_t kSidHeader = 8;
constexpr BYTE kMaxSubAuthorities = 15;

// Parses "S-1-<authority>-<sub>..." into the binary form.
bool ParseSid(const std::u16string& text, std::vector<BYTE>& out) {
  if (text.size() < 4 || (text[0] != u'S' && text[0] != u's') || text[1] != u'-') return false;
  std::vector<uint64_t> parts;
  size_t i = 2;
  // The <= is deliberate: after a trailing '-' i equals the size, and one more round finds no
  // digits and fails. That is how "S-1-5-" is refused.
  while (i <= text.size()) {
    uint64_t value = 0;
    size_t digits = 0;
    const bool hex = i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X');
    if (hex) i += 2;
    for (; i < text.size() && text[i] != u'-'; ++i, ++digits) {
      const char16_t c = text[i];
      int d;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
      else return false;
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
      // The limit is 48 bits, the width of the authority. Testing it after each digit also keeps
      // the next multiplication within 64 bits.
      if (value > 0xFFFFFFFFFFFFull) return false;
    }
    if (digits == 0) return false;
    parts.push_back(value);
    ++i;  // past the '-' (or the end)
  }
  // Revision, authority and at least one sub-authority.
  if (parts.size() < 3 || parts[0] != 1 || parts.size() - 2 > kMaxSubAuthorities) return false;
  out.assign(kSidHeader + 4 * (parts.size() - 2), 0);
  out[0] = 1;
  out[1] = static_cast<BYTE>(parts.size() - 2);
  // The authority is stored with its high byte first, the sub-authorities below with their low
  // byte first. In "S-1-5-32-545" the authority is 00 00 00 00 00 05, and 545 = 0x221 becomes 21
  // 02 00 00; the whole SID takes 16 bytes.
  for (int b = 0; b < 6; ++b) out[2 + b] = static_cast<BYTE>(parts[1] >> (8 * (5 - b)));
  for (size_t s = 2; s < parts.size(); ++s) {
    // The parser lets values of up to 48 bits through, but a sub-authority has only 32. On this
    // failure out is already partly filled, so it must not be used.
    if (parts[s] > 0xFFFFFFFFull) return false;
    for (int b = 0; b < 4; ++b) out[kSidHeader + 4 * (s - 2) + b] = static_cast<BYTE>(parts[s] >> (8 * b));
  }
  return true;
}

// Looks at the first two bytes only. A count of zero passes here, though ParseSid wants at least
// one sub-authority.
bool ValidSid(const BYTE* sid) { return sid && sid[0] == 1 && sid[1] <= kMaxSubAuthorities; }

// The SID must have passed ValidSid. The authority is written in decimal even if it was once given
// in hex, and FindAccountBySid compares text, so the SIDs of groups have to be registered in this
// form to be found.
std::u16string SidText(const BYTE* sid) {
  uint64_t authority = 0;
  for (int b = 0; b < 6; ++b) authority = (authority << 8) | sid[2 + b];
  std::string text = "S-1-" + std::to_string(authority);
  for (BYTE s = 0; s < sid[1]; ++s) {
    const BYTE* p = sid + kSidHeader + 4 * s;
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    text += "-" + std::to_string(v);
  }
  return std::u16string(text.begin(), text.end());
}

bool LocalSystem(LPCWSTR system) {
  // A null or empty name means this machine; otherwise the computer's name is expected, with or
  // without leading backslashes.
  if (!system || !*system) return true;
  std::u16string name = system;
  while (!name.empty() && name[0] == u'\\') name.erase(0, 1);
  const std::u16string local = platform::ComputerName();
  if (name.size() != local.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (platform::Lower(name[i]) != platform::Lower(local[i])) return false;
  return true;
}

// Copies a name into a counted buffer; false (with the room needed) when it
// does not fit.
bool FitName(const std::u16string& text, LPDWORD count) { return count && *count > text.size(); }
// Call only after FitName, whose strict comparison leaves room for the terminator: a name of 5
// units needs a count of 6. Afterwards the count is 5, without the terminator.
void PutName(const std::u16string& text, LPWSTR buffer, LPDWORD count) {
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  *count = static_cast<DWORD>(text.size());
}

}  // namespace

WINBASEAPI BOOL WINAPI IsValidSid(PSID pSid) { return ValidSid(static_cast<const BYTE*>(pSid)) ? TRUE : FALSE; }

WINBASEAPI DWORD WINAPI GetLengthSid(PSID pSid) {
  const auto* sid = static_cast<const BYTE*>(pSid);
  // 0 stands for an invalid SID; two sub-authorities give 8 + 4 * 2 = 16.
  return ValidSid(sid) ? static_cast<DWORD>(kSidHeader + 4 * sid[1]) : 0;
}

WINBASEAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  // An invalid or null SID has length 0 and so never equals anything, not even itself. memcmp runs
  // only when both lengths agree.
  const DWORD a = GetLengthSid(pSid1), b = GetLengthSid(pSid2);
  SetLastError(ERROR_SUCCESS);
  return a != 0 && a == b && std::memcmp(pSid1, pSid2, a) == 0 ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid) {
  if (!StringSid || !Sid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *Sid = nullptr;
  std::vector<BYTE> bytes;
  if (!ParseSid(StringSid, bytes)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // The caller owns the block and releases it with LocalFree, as KnownSid in the descriptor code
  // does.
  void* block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(block, bytes.data(), bytes.size());
  *Sid = block;
  return TRUE;
}

WINBASEAPI BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid) {
  if (!StringSid || !Sid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *StringSid = nullptr;
  if (!ValidSid(static_cast<const BYTE*>(Sid))) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  const std::u16string text = SidText(static_cast<const BYTE*>(Sid));
  // Also released by the caller with LocalFree; the extra unit is for the terminator.
  auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  *StringSid = block;
  return TRUE;
}

WINBASEAPI BOOL WINAPI LookupAccountSidW(LPCWSTR lpSystemName, PSID Sid, LPWSTR Name, LPDWORD cchName,
                                         LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                                         PSID_NAME_USE peUse) {
  if (!Sid || !cchName || !cchReferencedDomainName || !peUse) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ValidSid(static_cast<const BYTE*>(Sid))) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  platform::LocalAccount account;
  // Only this machine's accounts can be looked up, so the name of another system ends as "none
  // mapped", just like an unknown SID.
  if (!LocalSystem(lpSystemName) || !platform::FindAccountBySid(SidText(static_cast<const BYTE*>(Sid)), &account)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // Both buffers are checked before either is written. A call with null buffers is the way to ask
  // for sizes: both counts come back with the terminator included, whereas on success they exclude
  // it.
  if (!Name || !ReferencedDomainName || !FitName(account.name, cchName) ||
      !FitName(account.domain, cchReferencedDomainName)) {
    *cchName = static_cast<DWORD>(account.name.size() + 1);
    *cchReferencedDomainName = static_cast<DWORD>(account.domain.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  PutName(account.name, Name, cchName);
  PutName(account.domain, ReferencedDomainName, cchReferencedDomainName);
  *peUse = static_cast<SID_NAME_USE>(account.use);
  return TRUE;
}

WINBASEAPI BOOL WINAPI LookupAccountNameW(LPCWSTR lpSystemName, LPCWSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                                          LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                                          PSID_NAME_USE peUse) {
  if (!lpAccountName || !cbSid || !cchReferencedDomainName || !peUse) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without a backslash the domain stays empty and the name matches in any domain; "LAB\ops" is
  // split into LAB and ops.
  std::u16string full = lpAccountName, domain, name = full;
  if (const size_t slash = full.find(u'\\'); slash != std::u16string::npos) {
    domain = full.substr(0, slash);
    name = full.substr(slash + 1);
  }
  platform::LocalAccount account;
  std::vector<BYTE> bytes;
  // The account holds its SID as text, so it is parsed into binary here; a text that does not
  // parse is reported like an unknown name.
  if (!LocalSystem(lpSystemName) || !platform::FindAccountByName(domain, name, &account) ||
      !ParseSid(account.sid, bytes)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // cbSid counts bytes and may match the size exactly, while the domain count must also cover a
  // terminator. If either falls short, both needed sizes are returned and neither buffer is
  // touched.
  if (!Sid || !ReferencedDomainName || *cbSid < bytes.size() || !FitName(account.domain, cchReferencedDomainName)) {
    *cbSid = static_cast<DWORD>(bytes.size());
    *cchReferencedDomainName = static_cast<DWORD>(account.domain.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(Sid, bytes.data(), bytes.size());
  *cbSid = static_cast<DWORD>(bytes.size());
  PutName(account.domain, ReferencedDomainName, cchReferencedDomainName);
  *peUse = static_cast<SID_NAME_USE>(account.use);
  return TRUE;
}
