// Security descriptors in SDDL form and the access lists of files. Files
// have POSIX modes here: an access list is recorded per file in the machine
// store (so a test sees exactly what was set) and mapped to the mode it
// implies for the users of the machine.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/security.h"
#include "platform/store.h"
#include "platform/text.h"
#include "win32/memory.h"
#include "win32/security.h"
#include "win32/system.h"

// An access list is kept as its SDDL text, not as binary entries. text is declared with one
// element, but the allocation extends it to the full length plus the terminator.
struct _ACL {
  uint32_t magic;
  char16_t text[1];  // the "D:..." text, terminated
};

namespace platform {
namespace {

constexpr uint32_t kDescriptorMagic = 0x53444C31;  // "1LDS"
// Differs from the descriptor's value, so a descriptor passed where an access list belongs is
// refused.
constexpr uint32_t kAclMagic = 0x41434C31;

// Head of a single block that also holds the _ACL. Freeing the descriptor therefore frees the list
// too, and a PACL taken from it must not be freed by itself.
struct Descriptor {
  uint32_t magic;
  uint32_t aclOffset;  // from the start of the block
};

// Keeps only what the mode calculation needs; the other inheritance flags are checked while
// parsing and then dropped.
struct Ace {
  char16_t type = 0;       // 'A' allow, 'D' deny
  // Such an entry applies only to children, not to the object that carries it.
  bool inheritOnly = false;
  uint32_t rights = 0;
  std::u16string sid;      // alias ("BU") or "S-1-..."
};

constexpr uint32_t kGenericAll = 0x10000000, kGenericExecute = 0x20000000, kGenericWrite = 0x40000000,
                   kGenericRead = 0x80000000;

// SDDL right letters.
bool RightOf(std::u16string_view code, uint32_t* right) {
  // Codes are matched by exact case, and an unknown one leaves *right untouched.
  static const struct {
    const char16_t* code;
    uint32_t value;
  } kRights[] = {
      {u"GA", kGenericAll}, {u"GR", kGenericRead}, {u"GW", kGenericWrite}, {u"GX", kGenericExecute},
      {u"FA", 0x001F01FF},  {u"FR", 0x00120089},   {u"FW", 0x00120116},    {u"FX", 0x001200A0},
      {u"RC", 0x00020000},  {u"SD", 0x00010000},   {u"WD", 0x00040000},    {u"WO", 0x00080000},
      {u"CC", 0x00000001},  {u"DC", 0x00000002},   {u"LC", 0x00000004},    {u"SW", 0x00000008},
      {u"RP", 0x00000010},  {u"WP", 0x00000020},   {u"DT", 0x00000040},    {u"LO", 0x00000080},
      {u"CR", 0x00000100},
  };
  for (const auto& r : kRights)
    if (code == r.code) {
      *right = r.value;
      return true;
    }
  return false;
}

bool ParseRights(std::u16string_view text, uint32_t* rights) {
  *rights = 0;
  // Rights come either as a hex number or as letter pairs. A bare "0x" is too short for this
  // branch and fails below as an unknown pair.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    uint64_t v = 0;
    for (char16_t c : text.substr(2)) {
      int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      // Checked after every digit, so v never grows far enough to overflow: "0x1FFFFFFFF" is
      // refused at its ninth digit.
      if (d < 0 || (v = v * 16 + uint64_t(d)) > 0xFFFFFFFFu) return false;
    }
    *rights = uint32_t(v);
    return true;
  }
  // Letter rights are pairs without separators, so an empty or odd length is an error. "FRFX" is
  // read as FR and FX and gives 0x00120089 | 0x001200A0 = 0x001200A9.
  if (text.empty() || text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    uint32_t r = 0;
    if (!RightOf(text.substr(i, 2), &r)) return false;
    *rights |= r;
  }
  return true;
}

// Accepts the listed aliases, or anything with the "S-1-" prefix that converts. Only the success
// of the conversion matters, so the SID is freed at once.
bool KnownSid(const std::u16string& sid) {
  static const char16_t* kAliases[] = {u"SY", u"BA", u"BU", u"CO", u"WD", u"AU", u"LS", u"NS", u"IU", u"PU", u"CG"};
  for (const char16_t* a : kAliases)
    if (sid == a) return true;
  if (sid.rfind(u"S-1-", 0) != 0) return false;
  PSID parsed = nullptr;
  if (!ConvertStringSidToSidW(sid.c_str(), &parsed)) return false;
  LocalFree(parsed);
  return true;
}

// "D:" [flags] ACE...; false for anything else.
bool ParseDacl(std::u16string_view text, std::vector<Ace>* aces) {
  if (text.size() < 2 || text.substr(0, 2) != u"D:") return false;
  size_t at = 2;
  // Flags stand without separators before the first '(': in "D:PAI(A;;FA;;;BA)" the loop takes P
  // and then AI. They are checked but not passed on to the caller.
  while (at < text.size() && text[at] != u'(') {
    static const char16_t* kFlags[] = {u"AI", u"AR", u"P", u"NO_ACCESS_CONTROL"};
    bool matched = false;
    for (const char16_t* f : kFlags) {
      std::u16string_view flag(f);
      if (text.substr(at, flag.size()) == flag) {
        at += flag.size();
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  // The loop may run zero times: "D:" alone is a valid list without entries.
  while (at < text.size()) {
    if (text[at] != u'(') return false;
    const size_t end = text.find(u')', at);
    if (end == std::u16string_view::npos) return false;
    std::vector<std::u16string> fields;
    std::u16string field;
    for (char16_t c : text.substr(at + 1, end - at - 1)) {
      if (c == u';') {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    // The last field has no ';' after it, so it is added here. "A;OICI;FR;;;BU" gives the required
    // six: A, OICI, FR, two empty ones and BU.
    fields.push_back(field);
    if (fields.size() != 6) return false;
    Ace ace;
    if (fields[0] != u"A" && fields[0] != u"D") return false;
    ace.type = fields[0][0];
    const std::u16string& flags = fields[1];
    if (flags.size() % 2) return false;
    for (size_t i = 0; i < flags.size(); i += 2) {
      const std::u16string f = flags.substr(i, 2);
      // Only IO changes the outcome; the other four flags are accepted without effect on the mode.
      if (f == u"IO") ace.inheritOnly = true;
      else if (f != u"OI" && f != u"CI" && f != u"NP" && f != u"ID") return false;
    }
    // The fourth and fifth fields are for object GUIDs, which are not supported and must be empty.
    // When this fails, *aces may already hold earlier entries, so callers drop it on false.
    if (!ParseRights(fields[2], &ace.rights) || !fields[3].empty() || !fields[4].empty() || !KnownSid(fields[5]))
      return false;
    ace.sid = fields[5];
    aces->push_back(ace);
    at = end + 1;
  }
  return true;
}

// Has to succeed before any statement touches the table; both the reader and the writer call it
// first.
bool EnsureTable() {
  return store::EnsureSchema("file_security",
                             "CREATE TABLE IF NOT EXISTS file_security(path TEXT PRIMARY KEY, dacl TEXT NOT NULL);");
}

}  // namespace

int FileModeOfDacl(std::u16string_view sddl, bool directory) {
  std::vector<Ace> aces;
  // -1 cannot be a mode, so callers can tell a bad text from a result.
  if (!ParseDacl(sddl, &aces)) return -1;
  // The owner keeps full access; what the machine's users (and everyone)
  // may do becomes the group and other bits.
  uint32_t users = 0;
  // Only allow entries that apply to the object itself and name BU, WD or AU are added up; rights
  // of other accounts do not change the mode.
  for (const Ace& ace : aces)
    if (ace.type == u'A' && !ace.inheritOnly && (ace.sid == u"BU" || ace.sid == u"WD" || ace.sid == u"AU"))
      users |= ace.rights;
  int others = 0;
  // These three tests build one octal digit: 4 read, 2 write, 1 execute. On files, 0x1 is reading
  // data, 0x2 and 0x4 are writing and appending, and 0x20 is executing; on folders the same bits
  // mean listing, adding files, adding subfolders and traversing.
  if (users & (kGenericAll | kGenericRead | 0x1)) others |= 4;
  if (users & (kGenericAll | kGenericWrite | 0x2 | 0x4)) others |= 2;
  // A folder that may be listed also gets the search bit, because without it POSIX gives no access
  // to the entries.
  if (users & (kGenericAll | kGenericExecute | 0x20) || (directory && (others & 4))) others |= 1;
  // The same digit serves group and others. FR for BU sets only read, so a file becomes 0744 and a
  // folder, through the added search bit, 0755.
  int mode = 0700 | (others << 3) | others;
  // Users who may add entries to a folder but not delete its children may
  // not remove what others put there: the sticky bit says the same.
  if (directory && (others & 2) && !(users & (kGenericAll | 0x40))) mode |= 01000;
  // For a folder, "FRFWFX" for BU ends as 01777, while "FA" ends as 0777 because FA includes 0x40,
  // the right to delete children.
  return mode;
}

// An empty result covers several cases alike: no record, a path that does not resolve and a store
// that cannot be used. The key is the resolved path, the same one SetNamedSecurityInfoW writes.
std::u16string RecordedFileDacl(std::u16string_view windowsPath) {
  std::string linux;
  if (ResolveWindowsPath(windowsPath, linux) != ERROR_SUCCESS || !EnsureTable()) return std::u16string();
  sqlite3_stmt* st = nullptr;
  std::u16string dacl;
  if (sqlite3_prepare_v2(store::Db(), "SELECT dacl FROM file_security WHERE path = ?", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, linux.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
      dacl = FromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  // Must stay after the conversion above, since the column's text lives only as long as the
  // statement. If prepare failed, st is null and this does nothing.
  sqlite3_finalize(st);
  return dacl;
}

}  // namespace platform

using namespace platform;

WINBASEAPI BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                                          PVOID* descriptor, PULONG size) {
  // A failed allocation in the strings or the vector becomes an error code instead of an exception
  // leaving the function.
  try {
    if (!text || !descriptor || revision != SDDL_REVISION_1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *descriptor = nullptr;
    const std::u16string sddl(text);
    std::vector<Ace> aces;
    // Parsing here only validates. The entries are thrown away, the text itself is stored, and it
    // is parsed again when a mode is needed.
    if (!ParseDacl(sddl, &aces)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // For "D:" this is 4 bytes of magic and 3 units of 2 bytes, 10 in all; with the 8-byte
    // Descriptor in front, the block takes 18.
    const size_t aclBytes = offsetof(_ACL, text) + (sddl.size() + 1) * sizeof(char16_t);
    const size_t total = sizeof(Descriptor) + aclBytes;
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LMEM_ZEROINIT, total));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    auto* d = reinterpret_cast<Descriptor*>(block);
    d->magic = kDescriptorMagic;
    d->aclOffset = sizeof(Descriptor);
    auto* acl = reinterpret_cast<_ACL*>(block + d->aclOffset);
    acl->magic = kAclMagic;
    std::memcpy(acl->text, sddl.c_str(), (sddl.size() + 1) * sizeof(char16_t));
    *descriptor = block;
    if (size) *size = ULONG(total);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// *dacl points into the descriptor's block, so it is good only until the descriptor is freed.
WINBASEAPI BOOL WINAPI GetSecurityDescriptorDacl(PVOID descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted) {
  auto* d = static_cast<Descriptor*>(descriptor);
  if (!d || d->magic != kDescriptorMagic || !present || !dacl || !defaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *present = TRUE;
  *defaulted = FALSE;
  *dacl = reinterpret_cast<PACL>(reinterpret_cast<BYTE*>(d) + d->aclOffset);
  return TRUE;
}

WINBASEAPI DWORD WINAPI SetNamedSecurityInfoW(LPWSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID,
                                              PSID, PACL dacl, PACL) {
  try {
    // info has to be exactly the DACL flag; a combination with owner, group or protection flags is
    // refused.
    if (!name || type != SE_FILE_OBJECT || info != DACL_SECURITY_INFORMATION || !dacl || dacl->magic != kAclMagic)
      return ERROR_INVALID_PARAMETER;
    std::string linux;
    DWORD err = ResolveWindowsPath(name, linux);
    if (err != ERROR_SUCCESS) return err;
    struct stat st;
    // The file must exist, and its kind is needed because folders and files get different modes
    // from the same list.
    if (stat(linux.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
    const std::u16string sddl(dacl->text);
    // Worked out before anything is written, so a bad list changes neither the store nor the file.
    const int mode = FileModeOfDacl(sddl, S_ISDIR(st.st_mode));
    if (mode < 0) return ERROR_INVALID_ACL;
    if (!EnsureTable()) return ERROR_CANTWRITE;
    sqlite3* db = store::Db();
    sqlite3_stmt* s = nullptr;
    // The path is the primary key, so a second call for the same file replaces its record.
    bool ok = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO file_security VALUES(?, ?)", -1, &s, nullptr) == SQLITE_OK;
    const std::string text = ToUtf8(sddl);
    if (ok) {
      sqlite3_bind_text(s, 1, linux.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(s) == SQLITE_DONE;
    }
    sqlite3_finalize(s);
    if (!ok) return ERROR_CANTWRITE;
    if (chmod(linux.c_str(), mode_t(mode)) != 0) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
