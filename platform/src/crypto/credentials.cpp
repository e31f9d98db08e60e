// The credential manager: generic and domain credentials of the current user,
// kept in the machine-state store. The secret is stored protected for its
// user (never in the clear); the other fields are plain.
#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/store.h"
#include "platform/text.h"
#include "win32/crypto.h"
#include "win32/memory.h"

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS credentials("
    " sid TEXT NOT NULL, type INTEGER NOT NULL, target_key TEXT NOT NULL,"
    " target TEXT NOT NULL, comment TEXT, alias TEXT, username TEXT,"
    " flags INTEGER NOT NULL, persist INTEGER NOT NULL, written INTEGER NOT NULL,"
    " secret BLOB NOT NULL,"
    " PRIMARY KEY(sid, type, target_key))";

// Entropy that ties stored secrets to this store.
constexpr BYTE kStoreEntropy[] = {'c', 'r', 'e', 'd'};

struct Stmt {
  sqlite3_stmt* st = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Stmt() { sqlite3_finalize(st); }
  void Text(int i, const std::string& s) { sqlite3_bind_text(st, i, s.c_str(), -1, SQLITE_TRANSIENT); }
};

sqlite3* OpenDb() {
  if (!platform::store::EnsureSchema("credentials", kSchema)) return nullptr;
  return platform::store::Db();
}

std::string Sid() { return platform::ToUtf8(platform::CurrentUser().sid); }
std::string TargetKey(LPCWSTR target) { return platform::ToUtf8(platform::ToUpper(target)); }

bool ValidType(DWORD type) { return type >= CRED_TYPE_GENERIC && type <= CRED_TYPE_DOMAIN_EXTENDED; }

uint64_t NowFileTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // 100-ns intervals since 1601-01-01.
  return (static_cast<uint64_t>(ts.tv_sec) + 11644473600ULL) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

bool Protect(const BYTE* data, DWORD size, std::vector<BYTE>& out) {
  BYTE empty = 0;
  DATA_BLOB in{size, size ? const_cast<BYTE*>(data) : &empty};
  DATA_BLOB entropy{sizeof kStoreEntropy, const_cast<BYTE*>(kStoreEntropy)};
  DATA_BLOB result{};
  if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result)) return false;
  out.assign(result.pbData, result.pbData + result.cbData);
  LocalFree(result.pbData);
  return true;
}

bool Unprotect(const void* data, int size, std::vector<BYTE>& out) {
  DATA_BLOB in{static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
  DATA_BLOB entropy{sizeof kStoreEntropy, const_cast<BYTE*>(kStoreEntropy)};
  DATA_BLOB result{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result)) return false;
  out.assign(result.pbData, result.pbData + result.cbData);
  memset(result.pbData, 0, result.cbData);
  LocalFree(result.pbData);
  return true;
}

std::u16string ColumnText(sqlite3_stmt* st, int i) {
  const unsigned char* p = sqlite3_column_text(st, i);
  return p ? platform::FromUtf8(reinterpret_cast<const char*>(p)) : std::u16string();
}

bool NullColumn(sqlite3_stmt* st, int i) { return sqlite3_column_type(st, i) == SQLITE_NULL; }

std::string OptionalUtf8(LPCWSTR s) { return s ? platform::ToUtf8(s) : std::string(); }

}  // namespace

extern "C" {

WINBASEAPI BOOL WINAPI CredWriteW(PCREDENTIALW Credential, DWORD Flags) {
  try {
    if (!Credential || !Credential->TargetName || !Credential->TargetName[0] || !ValidType(Credential->Type) ||
        Credential->Persist < CRED_PERSIST_SESSION || Credential->Persist > CRED_PERSIST_ENTERPRISE ||
        Credential->CredentialBlobSize > CRED_MAX_CREDENTIAL_BLOB_SIZE ||
        (Credential->CredentialBlobSize && !Credential->CredentialBlob) ||
        (Flags & ~static_cast<DWORD>(CRED_PRESERVE_CREDENTIAL_BLOB))) {
      SetLastError(Flags & ~static_cast<DWORD>(CRED_PRESERVE_CREDENTIAL_BLOB) ? ERROR_INVALID_FLAGS
                                                                              : ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Credential->UserName && std::char_traits<char16_t>::length(Credential->UserName) > CRED_MAX_USERNAME_LENGTH) {
      SetLastError(ERROR_BAD_USERNAME);
      return FALSE;
    }
    sqlite3* db = OpenDb();
    if (!db) {
      SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
      return FALSE;
    }
    std::string sid = Sid();
    std::string key = TargetKey(Credential->TargetName);
    platform::store::Transaction tx(db);
    if (!tx.ok()) {
      SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
      return FALSE;
    }
    std::vector<BYTE> secret;
    bool haveSecret = false;
    if (Flags & CRED_PRESERVE_CREDENTIAL_BLOB) {
      Stmt q(db, "SELECT secret FROM credentials WHERE sid=?1 AND type=?2 AND target_key=?3");
      q.Text(1, sid);
      sqlite3_bind_int64(q.st, 2, Credential->Type);
      q.Text(3, key);
      if (sqlite3_step(q.st) == SQLITE_ROW) {
        const void* p = sqlite3_column_blob(q.st, 0);
        secret.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + sqlite3_column_bytes(q.st, 0));
        haveSecret = true;
      }
    }
    if (!haveSecret && !Protect(Credential->CredentialBlob, Credential->CredentialBlobSize, secret)) {
      SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
      return FALSE;
    }
    Stmt w(db,
           "INSERT OR REPLACE INTO credentials(sid,type,target_key,target,comment,alias,username,flags,persist,"
           "written,secret) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    w.Text(1, sid);
    sqlite3_bind_int64(w.st, 2, Credential->Type);
    w.Text(3, key);
    w.Text(4, platform::ToUtf8(Credential->TargetName));
    if (Credential->Comment) w.Text(5, OptionalUtf8(Credential->Comment));
    if (Credential->TargetAlias) w.Text(6, OptionalUtf8(Credential->TargetAlias));
    if (Credential->UserName) w.Text(7, OptionalUtf8(Credential->UserName));
    sqlite3_bind_int64(w.st, 8, Credential->Flags & ~static_cast<DWORD>(CRED_FLAGS_PROMPT_NOW));
    sqlite3_bind_int64(w.st, 9, Credential->Persist);
    sqlite3_bind_int64(w.st, 10, static_cast<sqlite3_int64>(NowFileTime()));
    sqlite3_bind_blob(w.st, 11, secret.data(), static_cast<int>(secret.size()), SQLITE_TRANSIENT);
    if (!w.st || sqlite3_step(w.st) != SQLITE_DONE || !tx.Commit()) {
      SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI CredReadW(LPCWSTR TargetName, DWORD Type, DWORD Flags, PCREDENTIALW* Credential) {
  try {
    if (!TargetName || !Credential || !ValidType(Type)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Flags) {
      SetLastError(ERROR_INVALID_FLAGS);
      return FALSE;
    }
    sqlite3* db = OpenDb();
    if (!db) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    Stmt q(db,
           "SELECT target,comment,alias,username,flags,persist,written,secret FROM credentials "
           "WHERE sid=?1 AND type=?2 AND target_key=?3");
    q.Text(1, Sid());
    sqlite3_bind_int64(q.st, 2, Type);
    q.Text(3, TargetKey(TargetName));
    if (!q.st || sqlite3_step(q.st) != SQLITE_ROW) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    std::vector<BYTE> plain;
    if (!Unprotect(sqlite3_column_blob(q.st, 7), sqlite3_column_bytes(q.st, 7), plain)) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    std::u16string texts[4];
    bool present[4];
    for (int i = 0; i < 4; ++i) {
      texts[i] = ColumnText(q.st, i);
      present[i] = !NullColumn(q.st, i);
    }
    // One block: the record, the secret, then the texts.
    size_t size = sizeof(CREDENTIALW) + plain.size();
    size = (size + 1) & ~size_t(1);
    for (int i = 0; i < 4; ++i)
      if (present[i]) size += (texts[i].size() + 1) * sizeof(char16_t);
    auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size));
    if (!block) {
      memset(plain.data(), 0, plain.size());
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    auto* cred = reinterpret_cast<CREDENTIALW*>(block);
    BYTE* cursor = block + sizeof(CREDENTIALW);
    cred->Type = Type;
    cred->Flags = static_cast<DWORD>(sqlite3_column_int64(q.st, 4));
    cred->Persist = static_cast<DWORD>(sqlite3_column_int64(q.st, 5));
    uint64_t written = static_cast<uint64_t>(sqlite3_column_int64(q.st, 6));
    cred->LastWritten.dwLowDateTime = static_cast<DWORD>(written);
    cred->LastWritten.dwHighDateTime = static_cast<DWORD>(written >> 32);
    cred->CredentialBlobSize = static_cast<DWORD>(plain.size());
    if (!plain.empty()) {
      memcpy(cursor, plain.data(), plain.size());
      memset(plain.data(), 0, plain.size());
      cred->CredentialBlob = cursor;
      cursor += cred->CredentialBlobSize;
    }
    cursor = block + ((cursor - block + 1) & ~std::ptrdiff_t(1));
    LPWSTR* fields[4] = {&cred->TargetName, &cred->Comment, &cred->TargetAlias, &cred->UserName};
    for (int i = 0; i < 4; ++i) {
      if (!present[i]) continue;
      auto* text = reinterpret_cast<LPWSTR>(cursor);
      memcpy(text, texts[i].c_str(), (texts[i].size() + 1) * sizeof(char16_t));
      *fields[i] = text;
      cursor += (texts[i].size() + 1) * sizeof(char16_t);
    }
    *Credential = cred;
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI BOOL WINAPI CredDeleteW(LPCWSTR TargetName, DWORD Type, DWORD Flags) {
  try {
    if (!TargetName || !ValidType(Type)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Flags) {
      SetLastError(ERROR_INVALID_FLAGS);
      return FALSE;
    }
    sqlite3* db = OpenDb();
    if (!db) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    Stmt d(db, "DELETE FROM credentials WHERE sid=?1 AND type=?2 AND target_key=?3");
    d.Text(1, Sid());
    sqlite3_bind_int64(d.st, 2, Type);
    d.Text(3, TargetKey(TargetName));
    if (!d.st || sqlite3_step(d.st) != SQLITE_DONE) {
      SetLastError(ERROR_NO_SUCH_LOGON_SESSION);
      return FALSE;
    }
    if (sqlite3_changes(db) == 0) {
      SetLastError(ERROR_NOT_FOUND);
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

WINBASEAPI void WINAPI CredFree(PVOID Buffer) {
  if (!Buffer) return;
  auto* cred = static_cast<CREDENTIALW*>(Buffer);
  if (cred->CredentialBlob && cred->CredentialBlobSize) memset(cred->CredentialBlob, 0, cred->CredentialBlobSize);
  LocalFree(Buffer);
}

}  // extern "C"
