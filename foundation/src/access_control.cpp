#include "foundation/access_control.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "foundation/user_printer_settings.h"
#include "platform/identity.h"
#include "platform/text.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/spooler.h"
#include "win32/system.h"

using std::u16string;

namespace {

void PutU16(BYTE* p, uint16_t v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}
void PutU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

BYTE* NewSid(uint64_t authority, const std::vector<uint32_t>& subAuthorities) {
  if (subAuthorities.size() > 15) return nullptr;
  const size_t size = 8 + 4 * subAuthorities.size();
  auto* sid = new BYTE[size]();
  sid[0] = 1;
  sid[1] = BYTE(subAuthorities.size());
  for (int i = 0; i < 6; ++i) sid[2 + i] = BYTE(authority >> (8 * (5 - i)));
  for (size_t i = 0; i < subAuthorities.size(); ++i) PutU32(sid + 8 + 4 * i, subAuthorities[i]);
  return sid;
}

// "S-1-5-21-..." into the binary form (new[]), through the platform's
// parser; null when it does not parse.
BYTE* SidFromString(const u16string& text) {
  PSID parsed = nullptr;
  if (!ConvertStringSidToSidW(text.c_str(), &parsed) || !parsed) return nullptr;
  const DWORD size = GetLengthSid(parsed);
  auto* sid = new (std::nothrow) BYTE[size ? size : 1]();
  if (sid) std::memcpy(sid, parsed, size);
  LocalFree(parsed);
  return sid;
}

// The local account database of this machine: the process user is the one
// account it knows by name.
BYTE* LookupLocalAccount(const char16_t* name) {
  platform::UserIdentity user = platform::CurrentUser();
  if (!platform::EqualsNoCase(user.name, name)) return nullptr;
  return SidFromString(user.sid);
}

}  // namespace

DWORD SidLength(const BYTE* sid) { return sid ? 8 + 4 * DWORD(sid[1]) : 0; }

bool IsValidSidBytes(const BYTE* sid) { return sid && sid[0] == 1 && sid[1] <= 15; }

u16string SidToString(const BYTE* sid) {
  if (!IsValidSidBytes(sid)) return {};
  uint64_t authority = 0;
  for (int i = 0; i < 6; ++i) authority = authority << 8 | sid[2 + i];
  std::string s = "S-1-" + std::to_string(authority);
  for (int i = 0; i < sid[1]; ++i) s += "-" + std::to_string(DwordAt(sid + 8 + 4 * i));
  return platform::FromUtf8(s);
}

BYTE* GetAccountSid(const char16_t* accountName, bool* wellKnown) {
  if (wellKnown) *wellKnown = false;
  if (!accountName) return nullptr;
  if (u16string(accountName) == u"Everyone") {
    // The group's name depends on the system language; its SID does not.
    if (wellKnown) *wellKnown = true;
    return NewSid(1, {0});
  }
  return LookupLocalAccount(accountName);
}

void FreeAccountSid(BYTE* sid, bool) { delete[] sid; }

// ---- CAccessControlList ----

CAccessControlList::~CAccessControlList() {
  for (Entry* e : entries_) {
    FreeAccountSid(e->sid, e->wellKnown != 0);
    delete e;
  }
  delete[] acl_;
}

bool CAccessControlList::AddAccount(const char16_t* accountName) {
  bool wellKnown = false;
  BYTE* sid = GetAccountSid(accountName, &wellKnown);
  if (!sid || !IsValidSidBytes(sid)) {
    FreeAccountSid(sid, wellKnown);
    return false;
  }
  aclSize_ += SidLength(sid) + 8;
  entries_.push_back(new Entry{uint8_t(wellKnown ? 1 : 0), kFullAccessMask, sid, kAllow});
  return true;
}

const BYTE* CAccessControlList::BuildAcl() {
  delete[] acl_;
  acl_ = nullptr;
  if (aclSize_ > 0xFFFF) return nullptr;
  acl_ = new BYTE[aclSize_]();
  acl_[0] = kAclRevisionDs;
  PutU16(acl_ + 2, uint16_t(aclSize_));
  uint16_t count = 0;
  size_t offset = 8;
  for (uint32_t pass : {uint32_t(kDeny), uint32_t(kAllow)}) {
    for (const Entry* e : entries_) {
      if (e->kind != pass) continue;
      const DWORD sidLength = SidLength(e->sid);
      const uint16_t aceSize = uint16_t(8 + sidLength);
      acl_[offset] = pass == kDeny ? kAccessDeniedAceType : kAccessAllowedAceType;
      acl_[offset + 1] = 0;
      PutU16(acl_ + offset + 2, aceSize);
      PutU32(acl_ + offset + 4, e->mask);
      std::memcpy(acl_ + offset + 8, e->sid, sidLength);
      offset += aceSize;
      ++count;
    }
  }
  PutU16(acl_ + 4, count);
  return acl_;
}

// ---- CAccessAttributes ----

CAccessAttributes::CAccessAttributes(const BYTE* acl) {
  SetOwnerToCurrentUser();
  descriptor_.daclPresent = true;
  descriptor_.daclDefaulted = false;
  descriptor_.dacl = acl;
  attributes_.nLength = sizeof(SECURITY_ATTRIBUTES);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

CAccessAttributes::~CAccessAttributes() { FreeAccountSid(owner_, wellKnown_ != 0); }

bool CAccessAttributes::SetOwnerToCurrentUser() {
  char16_t name[256] = {};
  DWORD length = 256;
  if (!GetUserNameW(name, &length)) return false;
  bool wellKnown = false;
  BYTE* sid = GetAccountSid(name, &wellKnown);
  if (!sid) return false;
  FreeAccountSid(owner_, wellKnown_ != 0);
  owner_ = sid;
  wellKnown_ = wellKnown ? 1 : 0;
  descriptor_.owner = owner_;
  return true;
}

// ---- shared user folder ----

bool GetCurrentUserSidString(char16_t** sidText) {
  if (!sidText) return false;
  *sidText = nullptr;
  BYTE* sid = SidFromString(platform::CurrentUser().sid);
  u16string text = SidToString(sid);
  delete[] sid;
  if (text.empty()) return false;
  auto* out = static_cast<char16_t*>(LocalAlloc(LMEM_ZEROINIT, (text.size() + 1) * sizeof(char16_t)));
  if (!out) return false;
  std::memcpy(out, text.c_str(), text.size() * sizeof(char16_t));
  *sidText = out;
  return true;
}

bool GetSharedDocumentsFolder(u16string& path) {
  char16_t base[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, base) != S_OK) return false;
  u16string p = u16string(base) + u"\\Morvane-Tessaly";
  if (p.size() >= MAX_PATH) return false;
  path = p;
  return true;
}

bool CreateSharedFolder(const u16string& path) {
  // Default security on every system: the folder records which users used a
  // queue, so it is never made writable for everyone.
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

void RegisterUserSid(HANDLE printer) {
  u16string guid;
  if (!ReadRestrictedUserGuid(printer, guid)) return;
  char16_t* sid = nullptr;
  if (!GetCurrentUserSidString(&sid) || !sid || !*sid) {
    if (sid) LocalFree(sid);
    return;
  }
  u16string folder;
  if (GetSharedDocumentsFolder(folder) && CreateSharedFolder(folder)) {
    u16string file = folder + u"\\UserSid.ini";
    char16_t value[261] = {};
    GetPrivateProfileStringW(guid.c_str(), sid, u"", value, 261, file.c_str());
    if (u16string(value) != u"1") WritePrivateProfileStringW(guid.c_str(), sid, u"1", file.c_str());
  }
  LocalFree(sid);
}

void RemoveIniSectionAndFile(const char16_t* section, const char16_t* profileFile, const char16_t* folder,
                             char16_t* workBuffer) {
  if (!section || !profileFile || !workBuffer) return;
  WritePrivateProfileStringW(section, nullptr, nullptr, profileFile);
  std::memset(workBuffer, 0, 32767 * sizeof(char16_t));
  if (GetPrivateProfileSectionNamesW(workBuffer, 32767, profileFile) == 0) {
    if (DeleteFileW(profileFile) && folder) RemoveDirectoryW(folder);
  }
}
