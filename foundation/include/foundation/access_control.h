// Explicit security for objects that the spooler's account, administrators
// and restricted users all reach: an account list built into an access
// control list, security attributes owned by the current user, and the
// shared folder that records which users used a queue's restricted-user
// profile ("UserSid.ini").
//
// SIDs and ACLs are byte records in their Windows layout (SID: revision,
// sub-authority count, 6-byte big-endian authority, u32 sub-authorities; ACL:
// 8-byte header then entries of type, flags, u16 size, u32 mask, SID).
#pragma once
#include <cstdint>
#include <list>
#include <string>

#include "win32/base.h"
#include "win32/files.h"
#include "win32/spooler.h"

inline constexpr DWORD kFullAccessMask = 0x101F0000u;  // GENERIC_ALL | STANDARD_RIGHTS_ALL
inline constexpr BYTE kAclRevisionDs = 4;
inline constexpr BYTE kAccessAllowedAceType = 0;
inline constexpr BYTE kAccessDeniedAceType = 1;

// A new SID (delete[] by FreeAccountSid) for the account, or null. "Everyone"
// is the world SID S-1-1-0 whatever the system language (flag 1).
BYTE* GetAccountSid(const char16_t* accountName, bool* wellKnown);
void FreeAccountSid(BYTE* sid, bool wellKnown);
DWORD SidLength(const BYTE* sid);
bool IsValidSidBytes(const BYTE* sid);
std::u16string SidToString(const BYTE* sid);

class CAccessControlList {
 public:
  enum Kind : uint32_t { kAllow = 0, kDeny = 1 };
  struct Entry {
    uint8_t wellKnown = 0;
    uint32_t mask = kFullAccessMask;
    BYTE* sid = nullptr;
    uint32_t kind = kAllow;
  };

  CAccessControlList() = default;
  virtual ~CAccessControlList();
  CAccessControlList(const CAccessControlList&) = delete;
  CAccessControlList& operator=(const CAccessControlList&) = delete;

  bool AddAccount(const char16_t* accountName);
  // Denials first, then grants, in list order; replaces an earlier ACL.
  const BYTE* BuildAcl();

  const BYTE* acl() const { return acl_; }
  uint32_t aclSize() const { return aclSize_; }
  const std::list<Entry*>& entries() const { return entries_; }

 private:
  std::list<Entry*> entries_;
  BYTE* acl_ = nullptr;
  uint32_t aclSize_ = 8;
};

// The descriptor as this process keeps it in memory (absolute form).
struct AbsoluteSecurityDescriptor {
  BYTE revision = 1;
  const BYTE* owner = nullptr;
  bool daclPresent = false;
  bool daclDefaulted = false;
  const BYTE* dacl = nullptr;
};

class CAccessAttributes {
 public:
  // The ACL stays owned by its CAccessControlList, which must outlive this.
  explicit CAccessAttributes(const BYTE* acl);
  virtual ~CAccessAttributes();
  CAccessAttributes(const CAccessAttributes&) = delete;
  CAccessAttributes& operator=(const CAccessAttributes&) = delete;

  bool SetOwnerToCurrentUser();

  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  const AbsoluteSecurityDescriptor& descriptor() const { return descriptor_; }
  const BYTE* owner() const { return owner_; }

 private:
  uint8_t wellKnown_ = 0;
  SECURITY_ATTRIBUTES attributes_{};
  AbsoluteSecurityDescriptor descriptor_;
  BYTE* owner_ = nullptr;
};

// The process user's SID as text, in a LocalAlloc block (LocalFree it).
bool GetCurrentUserSidString(char16_t** sidText);
// "<all-users documents>\Morvane-Tessaly".
bool GetSharedDocumentsFolder(std::u16string& path);
// Creates the folder with default security; an existing folder is success.
bool CreateSharedFolder(const std::u16string& path);
// Records the current user's SID as "1" in the queue's section of "UserSid.ini".
void RegisterUserSid(HANDLE printer);
// Deletes the section; the file and the folder go with the last section.
void RemoveIniSectionAndFile(const char16_t* section, const char16_t* profileFile, const char16_t* folder,
                             char16_t* workBuffer);
