// The job user's security groups (for the accounting GROUP lines) and the PJL
// file whose bytes a job inserts into its header.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win32/base.h"

// Resolves a SID in text form on the local machine: the account name
// (without domain) and its use (2 for a group).
class AccountLookup {
 public:
  virtual ~AccountLookup() = default;
  virtual bool LookupAccountSid(const std::u16string& sidText, std::u16string* name, int* use) = 0;
};

inline constexpr int kSidTypeGroup = 2;

// The groups of the group-policy cache of the current user
// (HKCU "...\Group Policy\GroupMembership", Count and Group0, Group1, ...).
// Entries that cannot be read, resolved or are not groups are skipped.
// True when the list is not empty afterwards.
bool CollectUserGroupsFromPolicy(AccountLookup& lookup, std::vector<std::u16string>& groups);

// The largest include file a job takes.
inline constexpr DWORD kMaxPjlIncludeBytes = 1u << 20;

// Reads the include file that the per-user value PJLLocation under
// HKCU <keyPrefix>\<subKey> names. The file must lie inside `allowedFolder`
// (the driver directory): a path outside it, with "%s", naming a device or
// larger than kMaxPjlIncludeBytes is refused. nullopt when nothing is to be
// included; an empty file gives an empty text.
std::optional<std::string> ReadPjlIncludeFile(const std::u16string& keyPrefix, const std::u16string& subKey,
                                              const std::u16string& allowedFolder);

// True when `path` (a Windows path) resolves inside `folder`.
bool IsPathInsideFolder(const std::u16string& path, const std::u16string& folder);
