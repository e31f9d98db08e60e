// The registry over the system root's store.
//
// Keys form one tree under two hives, MACHINE (HKEY_LOCAL_MACHINE) and USER
// (HKEY_USERS); HKEY_CURRENT_USER is USER\<sid of the current user>,
// HKEY_CURRENT_CONFIG is MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current
// and HKEY_CLASSES_ROOT merges the user's Software\Classes over the machine's.
// Every change is one store transaction, so another process sees either the
// old or the new state and a writer that dies mid-change leaves the old one.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/handles.h"
#include "platform/identity.h"
#include "platform/registry_admin.h"
#include "registry_internal.h"

namespace platform::reg {
namespace {

// These ids are fixed by the seed rows in kSchema and must match them: kMachineClassesId 6 is the
// row ('Classes', parent 3), and kCurrentConfigId 10 sits at the end of the chain 1, 4, 8, 9, 10.
// IsHiveRoot also relies on 10 being the highest seeded id.
constexpr int64_t kMachineId = 1;
constexpr int64_t kUsersId = 2;
constexpr int64_t kMachineClassesId = 6;
constexpr int64_t kCurrentConfigId = 10;

// Names are stored twice: `name` keeps the caller's spelling and `fold` is the form that lookups
// and the UNIQUE constraints use, so two spellings with one fold are one key. AUTOINCREMENT
// matters because ids of deleted rows are not handed out again, so an open handle holding a stale
// id cannot land on a newer key. All statements here can be run again on an existing store without
// changing it.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS reg_key("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " volatile INTEGER NOT NULL DEFAULT 0,"
    " class TEXT NOT NULL DEFAULT '',"
    " written INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS reg_value("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " fold TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB,"
    " UNIQUE(key, fold));"
    "CREATE TABLE IF NOT EXISTS reg_boot(id INTEGER PRIMARY KEY CHECK(id = 1), count INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO reg_boot VALUES(1, 0);"
    "INSERT OR IGNORE INTO reg_key(id, parent, name, fold) VALUES"
    " (1, 0, 'MACHINE', 'MACHINE'), (2, 0, 'USER', 'USER'),"
    " (3, 1, 'SOFTWARE', 'SOFTWARE'), (4, 1, 'SYSTEM', 'SYSTEM'), (5, 1, 'HARDWARE', 'HARDWARE'),"
    " (6, 3, 'Classes', 'CLASSES'), (7, 2, '.DEFAULT', '.DEFAULT'),"
    " (8, 4, 'CurrentControlSet', 'CURRENTCONTROLSET'), (9, 8, 'Hardware Profiles', 'HARDWARE PROFILES'),"
    " (10, 9, 'Current', 'CURRENT');";

// ---- statements ----
class Stmt {
 public:
  // A failed prepare leaves a null statement and ok_ false. Step() then answers SQLITE_ERROR, so
  // callers can chain binds and test just the result of Run() or Step().
  Stmt(sqlite3* db, const char* sql) : st_(store::Prepare(db, sql)), ok_(st_ != nullptr) {}
  ~Stmt() { store::Release(st_); }
  // A copy would release the same statement twice.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return ok_; }
  // Parameter numbers start at 1 here, while the column numbers of Int, Text and Blob start at 0.
  Stmt& Bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Stmt& Bind(int i, const std::u16string& v) {
    std::string u = ToUtf8(v);
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because `u` dies when this
    // function returns, before the statement is stepped.
    sqlite3_bind_text(st_, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& BindBlob(int i, const void* p, size_t n) {
    // Binding a null pointer as a blob would store NULL. The zero-length zeroblob stores an empty
    // blob instead, and lets callers pass a null pointer when n is 0.
    if (n == 0)
      sqlite3_bind_zeroblob(st_, i, 0);
    else
      sqlite3_bind_blob(st_, i, p, static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return ok_ ? sqlite3_step(st_) : SQLITE_ERROR; }
  // True just for a statement that ran to its end. A statement that yields a row counts as not
  // run, so this is for writes and not for SELECT.
  bool Run() { return Step() == SQLITE_DONE; }
  int64_t Int(int c) { return sqlite3_column_int64(st_, c); }
  std::u16string Text(int c) {
    // The text is fetched before the byte count, since the fetch may convert the column and the
    // count has to describe the UTF-8 form.
    const unsigned char* t = sqlite3_column_text(st_, c);
    int n = sqlite3_column_bytes(st_, c);
    return t ? FromUtf8(std::string(reinterpret_cast<const char*>(t), n)) : std::u16string();
  }
  std::vector<BYTE> Blob(int c) {
    const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(st_, c));
    int n = sqlite3_column_bytes(st_, c);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
    // as an empty vector.
    return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>();
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  bool ok_ = false;
};

int64_t NowFileTime() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // FILETIME counts 100 ns ticks from 1601 while system_clock counts from 1970. The gap is
  // 11644473600 seconds, or 116444736000000000 ticks, so one second after the 1970 epoch becomes
  // 116444736010000000.
  return ns / 100 + 116444736000000000LL;
}

// Splits a tick count into the two halves of a FILETIME: 0x0000000100000002 gives high 1 and low
// 2. A null target is accepted because the callers pass on an optional out parameter.
void PutFileTime(PFILETIME ft, int64_t v) {
  if (!ft) return;
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
}

struct Node {
  int64_t id = 0;
  bool isVolatile = false;
};

// A read's answer; an answer of a failed step is not kept.
std::optional<Node> ReadNode(Stmt& st, bool& keep) {
  // Finding no row is an answer too: SQLITE_DONE sets `keep`, so the absence of a key can be
  // cached, while an error clears it and the next call asks the store again.
  const int rc = st.Step();
  if (rc == SQLITE_ROW) return Node{st.Int(0), st.Int(1) != 0};
  keep = rc == SQLITE_DONE;
  return std::nullopt;
}

// Looks up a direct child by its folded name. Callers must fold first, because the comparison in
// the query is exact.
std::optional<Node> FindChild(sqlite3* db, int64_t parent, const std::u16string& fold) {
  // Allocated once and not destroyed, so the cache stays usable while other static objects are
  // being torn down at exit.
  static auto& children = *new store::ReadCache<std::u16string, std::optional<Node>>;
  // The cache key is the parent id's 8 raw bytes, taken as four char16_t units, followed by the
  // name. The fixed-width prefix keeps pairs apart: parent 3 with CLASSES gives 4 + 7 = 11 units,
  // and no other parent can produce the same string.
  std::u16string key(reinterpret_cast<const char16_t*>(&parent), sizeof parent / sizeof(char16_t));
  key += fold;
  return children.Get(db, key, [&](bool& keep) {
    Stmt st(db, "SELECT id, volatile FROM reg_key WHERE parent = ?1 AND fold = ?2");
    st.Bind(1, parent).Bind(2, fold);
    return ReadNode(st, keep);
  });
}

std::optional<Node> GetNode(sqlite3* db, int64_t id) {
  static auto& nodes = *new store::ReadCache<int64_t, std::optional<Node>>;
  return nodes.Get(db, id, [&](bool& keep) {
    Stmt st(db, "SELECT id, volatile FROM reg_key WHERE id = ?1");
    st.Bind(1, id);
    return ReadNode(st, keep);
  });
}

// Sets the last-write time of a key. Callers run it inside the same WriteScope as the change it
// records, so both are committed or dropped together.
void Touch(sqlite3* db, int64_t id) {
  Stmt st(db, "UPDATE reg_key SET written = ?2 WHERE id = ?1");
  st.Bind(1, id).Bind(2, NowFileTime()).Run();
}

// Adds one key under `parent` and returns its id. A sibling with the same fold breaks the UNIQUE
// constraint and gives nullopt. It is two statements, so the caller must hold a WriteScope.
std::optional<int64_t> InsertKey(sqlite3* db, int64_t parent, const std::u16string& name, bool isVolatile,
                                 const std::u16string& cls) {
  Stmt st(db, "INSERT INTO reg_key(parent, name, fold, volatile, class, written) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  st.Bind(1, parent).Bind(2, name).Bind(3, Fold(name)).Bind(4, isVolatile ? 1 : 0).Bind(5, cls).Bind(6,
                                                                                                 NowFileTime());
  if (!st.Run()) return std::nullopt;
  Touch(db, parent);
  // Still the id of the new key after Touch, since an UPDATE does not change the last insert
  // rowid.
  return sqlite3_last_insert_rowid(db);
}

// Collects the key and all its descendants through the `parent` links. With includeSelf false the
// key's row stays but its own values still go: for a chain 20, 21, 22 started at 20, the values of
// all three are deleted and the rows 21 and 22.
bool DeleteTreeRows(sqlite3* db, int64_t id, bool includeSelf) {
  const char* values =
      "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM reg_key k JOIN t ON k.parent = t.id) "
      "DELETE FROM reg_value WHERE key IN (SELECT id FROM t)";
  const char* keys =
      "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM reg_key k JOIN t ON k.parent = t.id) "
      "DELETE FROM reg_key WHERE id IN (SELECT id FROM t) AND (?2 OR id <> ?1)";
  // Values have to go first, because the recursive query finds the descendants through reg_key
  // rows that the second statement removes.
  Stmt v(db, values);
  v.Bind(1, id);
  if (!v.Run()) return false;
  Stmt k(db, keys);
  k.Bind(1, id).Bind(2, includeSelf ? 1 : 0);
  return k.Run();
}

// ---- key references ----
// A key as a handle sees it. In the classes view, `user` is the user's key and
// `main` the machine's (either may be 0, not both); otherwise `main` is the key.
struct KeyRef {
  // An id of 0 means "no key on this side". Real ids start at 1, so the tests on these fields need
  // no separate flag.
  int64_t main = 0;
  int64_t user = 0;
  bool classes = false;
  bool machine = false;  // `main` lies in the machine hive
};

// Where writes of values through a reference go, and whether that is the machine hive.
int64_t WriteTarget(const KeyRef& r) { return r.classes ? (r.user ? r.user : r.main) : r.main; }
// Answers for the same key that WriteTarget picks. Keep the two in step, as the access checks for
// restricted users rest on it.
bool WritesMachine(const KeyRef& r) { return r.classes ? r.user == 0 : r.machine; }

// The state of the store an enumeration list was read in: the connection,
// its own changes, other connections' commits, and the key itself.
struct EnumStamp {
  // `own` rises with rows changed through this connection, and `others` changes when another
  // connection commits. Neither alone would notice both kinds of change. The ids are included
  // because Resolve may drop a deleted half of a classes reference from one call to the next.
  sqlite3* db = nullptr;
  int64_t own = -1;
  int64_t others = -1;
  int64_t main = 0;
  int64_t user = 0;
  bool operator==(const EnumStamp&) const = default;
};

// What an open key handle points to. `ref` and `access` are set in NewHandle before the handle is
// registered, and the shown code does not change them afterwards; the lists and their stamps do
// change and are guarded by enumMutex.
class RegKeyObject : public KernelObject {
 public:
  KeyRef ref;
  REGSAM access = 0;
  // The lists the last enumeration by index walked, kept while the store is
  // unchanged: walking n entries by index reads the key once, not n times.
  std::mutex enumMutex;
  EnumStamp valuesStamp, keysStamp;
  // The lists are shared and const, so a caller can go on reading its list after the lock is
  // released even if another thread has put a newer one on the handle.
  std::shared_ptr<const std::vector<ValueInfo>> values;
  std::shared_ptr<const std::vector<SubKeyInfo>> keys;
};

// The rights a restricted user is refused in the machine hive. READ_CONTROL is left out on purpose
// of the checks below: it is part of KEY_READ, which such a user may still have.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Turns generic rights into registry rights and drops the WOW64 view bits, as there is one tree
// for all callers. GENERIC_READ | KEY_WOW64_64KEY gives plain KEY_READ. MAXIMUM_ALLOWED gives
// KEY_ALL_ACCESS here, and OpenKey and CreateKey then take the write rights off where the user may
// not have them.
REGSAM MapAccess(REGSAM sam) {
  sam &= ~static_cast<REGSAM>(KEY_WOW64_RES);
  REGSAM out = sam & ~static_cast<REGSAM>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL |
                                         MAXIMUM_ALLOWED);
  if (sam & GENERIC_READ) out |= KEY_READ;
  if (sam & GENERIC_WRITE) out |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
  return out;
}

// The low 32 bits of a predefined root, or 0 for any other handle. Both the
// sign-extended form and a value that went through 32 bits are recognised.
uint32_t PredefinedId(HKEY h) {
  // 0xFFFFFFFF80000002 and 0x0000000080000002 both give 0x80000002. Any other upper half means an
  // ordinary handle. 0x80000004 passes this range test too, but ResolvePredefined has no key for
  // it and answers ERROR_INVALID_HANDLE.
  uint64_t v = reinterpret_cast<uintptr_t>(h);
  uint32_t high = static_cast<uint32_t>(v >> 32);
  uint32_t low = static_cast<uint32_t>(v);
  if (high != 0 && high != 0xFFFFFFFFu) return 0;
  if (low >= 0x80000000u && low <= 0x80000005u) return low;
  return 0;
}

// SQLite turns autocommit off for as long as a transaction is open on the connection.
bool InTransaction(sqlite3* db) { return sqlite3_get_autocommit(db) == 0; }

// USER\<sid> of the current user, created on first use.
LSTATUS CurrentUserKey(sqlite3* db, int64_t* id) {
  std::u16string sid = platform::CurrentUser().sid;
  // The sid becomes a single key name, and a backslash in it could not be reached by a path, since
  // SplitPath cuts there.
  if (sid.empty() || sid.find(u'\\') != std::u16string::npos) return ERROR_INVALID_HANDLE;
  // The usual case ends here without asking for the write lock.
  if (auto n = FindChild(db, kUsersId, Fold(sid))) {
    *id = n->id;
    return ERROR_SUCCESS;
  }
  WriteScope scope(db);
  if (!scope.ok()) return ERROR_CANTWRITE;
  // Looked up again inside the scope, because another process may have created the key between the
  // first look and the lock. Returning without Commit is fine here, as nothing was written.
  if (auto n = FindChild(db, kUsersId, Fold(sid))) {
    *id = n->id;
    return ERROR_SUCCESS;
  }
  auto created = InsertKey(db, kUsersId, sid, false, u"");
  // When the caller already has a transaction open, this commit just releases a savepoint. The new
  // key then lasts only if the caller commits too.
  if (!created || !scope.Commit()) return ERROR_CANTWRITE;
  *id = *created;
  return ERROR_SUCCESS;
}

// Maps a predefined root to its key ids. `ref` is reset first, so fields that a case does not set
// mean "none" and "not machine".
LSTATUS ResolvePredefined(sqlite3* db, uint32_t which, KeyRef* ref) {
  *ref = KeyRef{};
  switch (which) {
    case 0x80000002u:  // HKEY_LOCAL_MACHINE
      ref->main = kMachineId;
      ref->machine = true;
      return ERROR_SUCCESS;
    case 0x80000005u:  // HKEY_CURRENT_CONFIG
      ref->main = kCurrentConfigId;
      ref->machine = true;
      return ERROR_SUCCESS;
    case 0x80000003u:  // HKEY_USERS
      ref->main = kUsersId;
      return ERROR_SUCCESS;
    case 0x80000001u:  // HKEY_CURRENT_USER
      return CurrentUserKey(db, &ref->main);
    // Both halves are looked up on each call, so a user's Software\Classes created later is picked
    // up. While it is missing, `user` stays 0 and writes go to the machine's classes.
    case 0x80000000u: {  // HKEY_CLASSES_ROOT
      ref->classes = true;
      ref->machine = true;
      ref->main = kMachineClassesId;
      int64_t user = 0;
      LSTATUS rc = CurrentUserKey(db, &user);
      if (rc != ERROR_SUCCESS) return rc;
      // The names are given in folded form already, as FindChild expects.
      if (auto sw = FindChild(db, user, u"SOFTWARE"))
        if (auto cl = FindChild(db, sw->id, u"CLASSES")) ref->user = cl->id;
      return ERROR_SUCCESS;
    }
    default:
      return ERROR_INVALID_HANDLE;
  }
}

// The reference and the access of a handle; a key deleted since it was opened
// gives ERROR_KEY_DELETED.
LSTATUS Resolve(sqlite3* db, HKEY h, KeyRef* ref, REGSAM* access) {
  // Tested first because predefined roots are constants and have no object in the handle table.
  if (uint32_t which = PredefinedId(h)) {
    LSTATUS rc = ResolvePredefined(db, which, ref);
    if (rc != ERROR_SUCCESS) return rc;
    *access = KEY_ALL_ACCESS;
    // A restricted user gets read access to machine roots. For HKEY_CLASSES_ROOT this depends on
    // whether the user has a classes key of their own, since WritesMachine is false once there is
    // one.
    if (platform::IsRestrictedUser() && WritesMachine(*ref)) *access = KEY_READ;
    return ERROR_SUCCESS;
  }
  auto obj = platform::LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(h));
  if (!obj) return ERROR_INVALID_HANDLE;
  *ref = obj->ref;
  *access = obj->access;
  // A merged reference lives on while one half is left. The lost half is zeroed in the caller's
  // copy, not in the handle's object, so each call checks again.
  if (ref->classes) {
    if (ref->main && !GetNode(db, ref->main)) ref->main = 0;
    if (ref->user && !GetNode(db, ref->user)) ref->user = 0;
    if (!ref->main && !ref->user) return ERROR_KEY_DELETED;
  } else if (!GetNode(db, ref->main)) {
    return ERROR_KEY_DELETED;
  }
  return ERROR_SUCCESS;
}

// Splits a subkey path; a leading backslash or an empty component is refused,
// a trailing backslash is allowed.
LSTATUS SplitPath(LPCWSTR sub, std::vector<std::u16string>* parts) {
  parts->clear();
  if (!sub) return ERROR_SUCCESS;
  std::u16string s(sub);
  if (!s.empty() && s[0] == u'\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find(u'\\', start);
    if (end == std::u16string::npos) end = s.size();
    if (end == start) return ERROR_BAD_PATHNAME;
    // The limit applies to one component, not to the whole path.
    if (end - start > REG_MAX_KEY_NAME_LENGTH) return ERROR_INVALID_PARAMETER;
    parts->push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// One step down from a reference; false when there is no such subkey.
bool Descend(sqlite3* db, const KeyRef& from, const std::u16string& fold, KeyRef* to) {
  *to = from;
  if (from.classes) {
    to->main = 0;
    to->user = 0;
    if (from.main)
      if (auto n = FindChild(db, from.main, fold)) to->main = n->id;
    if (from.user)
      if (auto n = FindChild(db, from.user, fold)) to->user = n->id;
    return to->main || to->user;
  }
  auto n = FindChild(db, from.main, fold);
  if (!n) return false;
  to->main = n->id;
  return true;
}

// Does no checking of its own: `access` must be what the caller has already decided to grant.
HKEY NewHandle(const KeyRef& ref, REGSAM access) {
  auto obj = std::make_shared<RegKeyObject>();
  obj->ref = ref;
  obj->access = access;
  return reinterpret_cast<HKEY>(platform::RegisterHandle(std::move(obj)));
}

// ---- values ----
std::optional<ValueInfo> FindValue(sqlite3* db, int64_t key, const std::u16string& fold) {
  // Lets callers pass a missing half of a classes reference without testing it first.
  if (!key) return std::nullopt;
  static auto& values = *new store::ReadCache<std::u16string, std::optional<ValueInfo>>;
  // Same key layout as in FindChild: the id's 8 bytes as four units, then the name.
  std::u16string at(reinterpret_cast<const char16_t*>(&key), sizeof key / sizeof(char16_t));
  at += fold;
  return values.Get(db, at, [&](bool& keep) -> std::optional<ValueInfo> {
    Stmt st(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 AND fold = ?2");
    st.Bind(1, key).Bind(2, fold);
    const int rc = st.Step();
    if (rc != SQLITE_ROW) {
      // A value that does not exist may be remembered, while a failed read must not pass for a
      // missing value later.
      keep = rc == SQLITE_DONE;
      return std::nullopt;
    }
    ValueInfo v;
    v.name = st.Text(0);
    v.fold = fold;
    v.type = static_cast<DWORD>(st.Int(1));
    v.data = st.Blob(2);
    return v;
  });
}

// The user's value hides the machine's of the same name. Outside the classes view only `main` is
// asked.
std::optional<ValueInfo> LookupValue(sqlite3* db, const KeyRef& ref, const std::u16string& fold) {
  if (ref.classes && ref.user)
    if (auto v = FindValue(db, ref.user, fold)) return v;
  return FindValue(db, ref.main, fold);
}

void ListValuesOf(sqlite3* db, int64_t key, std::vector<ValueInfo>* out) {
  if (!key) return;
  // A value of the user's classes shadows the machine's of the same name.
  std::unordered_set<std::u16string> seen;
  // Seeded from what the list already holds, so the order of calls decides who wins: ListValues
  // adds the user's values first.
  for (const ValueInfo& e : *out) seen.insert(e.fold);
  // Ordered by row id, which is the order of creation. SetValue updates an existing row in place,
  // so overwriting a value does not move it in an enumeration.
  Stmt st(db, "SELECT name, fold, type, data FROM reg_value WHERE key = ?1 ORDER BY id");
  st.Bind(1, key);
  while (st.Step() == SQLITE_ROW) {
    ValueInfo v;
    v.name = st.Text(0);
    v.fold = st.Text(1);
    v.type = static_cast<DWORD>(st.Int(2));
    v.data = st.Blob(3);
    // `fold` is copied into the set before the value is moved into the list.
    if (seen.insert(v.fold).second) out->push_back(std::move(v));
  }
}

std::vector<ValueInfo> ListValues(sqlite3* db, const KeyRef& ref) {
  std::vector<ValueInfo> out;
  if (ref.classes) ListValuesOf(db, ref.user, &out);
  ListValuesOf(db, ref.main, &out);
  return out;
}

// Works like ListValuesOf, but in name order. For a subkey that exists on both sides, the class
// and the time reported are those of the side listed first.
void ListKeysOf(sqlite3* db, int64_t key, std::vector<SubKeyInfo>* out) {
  if (!key) return;
  std::unordered_set<std::u16string> seen;
  for (const SubKeyInfo& e : *out) seen.insert(e.fold);
  Stmt st(db, "SELECT name, fold, class, written FROM reg_key WHERE parent = ?1 ORDER BY fold");
  st.Bind(1, key);
  while (st.Step() == SQLITE_ROW) {
    SubKeyInfo k;
    k.name = st.Text(0);
    k.fold = st.Text(1);
    k.cls = st.Text(2);
    k.written = st.Int(3);
    if (seen.insert(k.fold).second) out->push_back(std::move(k));
  }
}

std::vector<SubKeyInfo> ListKeys(sqlite3* db, const KeyRef& ref) {
  std::vector<SubKeyInfo> out;
  if (ref.classes) ListKeysOf(db, ref.user, &out);
  ListKeysOf(db, ref.main, &out);
  // Each half arrives sorted, but the second is appended to the first, so the merged list must be
  // sorted again.
  if (ref.classes) {
    std::sort(out.begin(), out.end(), [](const SubKeyInfo& a, const SubKeyInfo& b) {
      // Compared as UTF-8 to match the byte order of ORDER BY fold. UTF-16 units order some names
      // differently: U+10000 starts with 0xD800 and would come before U+FF5E, while in UTF-8 it
      // starts with 0xF0 and comes after 0xEF.
      return ToUtf8(a.fold) < ToUtf8(b.fold);
    });
  }
  return out;
}

EnumStamp StampOf(sqlite3* db, const KeyRef& ref) {
  EnumStamp stamp;
  stamp.db = db;
  stamp.own = sqlite3_total_changes64(db);
  // SQLite changes this number when another connection has committed to the database. The
  // connection's own changes do not move it, which is why `own` is read as well.
  Stmt st(db, "PRAGMA data_version");
  if (st.Step() == SQLITE_ROW) stamp.others = st.Int(0);
  stamp.main = ref.main;
  stamp.user = ref.user;
  return stamp;
}

// The list an enumeration by index reads: the handle's kept copy while the
// store is unchanged, else a fresh one (kept on the handle for the next index).
template <class Info, class List>
std::shared_ptr<const std::vector<Info>> EnumList(sqlite3* db, HKEY h, const KeyRef& ref, List list,
                                                  EnumStamp RegKeyObject::*stampOf,
                                                  std::shared_ptr<const std::vector<Info>> RegKeyObject::*keptOf) {
  // Predefined roots have no object to keep a list on, so each index walked through one reads the
  // list afresh.
  auto obj = PredefinedId(h) ? nullptr : platform::LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(h));
  if (!obj) return std::make_shared<const std::vector<Info>>(list(db, ref));
  // The stamp is taken before the list is read. If another process commits in between, the list is
  // newer than its stamp, and the next call sees a difference and reads again; the other way
  // round, a stale list could pass for current.
  const EnumStamp stamp = StampOf(db, ref);
  std::lock_guard<std::mutex> lock(obj->enumMutex);
  if (!((*obj).*keptOf) || !((*obj).*stampOf == stamp)) {
    (*obj).*keptOf = std::make_shared<const std::vector<Info>>(list(db, ref));
    (*obj).*stampOf = stamp;
  }
  return (*obj).*keptOf;
}

int64_t KeyWritten(sqlite3* db, int64_t id) {
  Stmt st(db, "SELECT written FROM reg_key WHERE id = ?1");
  st.Bind(1, id);
  return st.Step() == SQLITE_ROW ? st.Int(0) : 0;
}

std::u16string KeyClass(sqlite3* db, int64_t id) {
  Stmt st(db, "SELECT class FROM reg_key WHERE id = ?1");
  st.Bind(1, id);
  return st.Step() == SQLITE_ROW ? st.Text(0) : std::u16string();
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Hands a value's bytes out by the size rules of RegQueryValueEx.
LSTATUS CopyOut(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD cb) {
  DWORD need = static_cast<DWORD>(bytes.size());
  if (!data) {
    if (cb) *cb = need;
    return ERROR_SUCCESS;
  }
  if (*cb < need) {
    *cb = need;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (need) std::memcpy(data, bytes.data(), need);
  *cb = need;
  return ERROR_SUCCESS;
}

// Reads the bytes as little-endian pairs, so 41 00 becomes `A`. A last odd byte is dropped: 5
// bytes give 2 units.
std::vector<BYTE> WideBytesToAnsiBytes(const std::vector<BYTE>& bytes) {
  std::u16string w(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  std::string a = WideToAnsi(w.data(), w.size());
  return std::vector<BYTE>(a.begin(), a.end());
}

// The reverse of WideBytesToAnsiBytes, low byte first. `n` is the byte count given by the caller,
// which for string values can take in terminators.
std::vector<BYTE> AnsiBytesToWideBytes(const BYTE* p, size_t n) {
  std::u16string w = AnsiToWide(reinterpret_cast<const char*>(p), n);
  std::vector<BYTE> out(w.size() * 2);
  for (size_t i = 0; i < w.size(); ++i) {
    out[2 * i] = static_cast<BYTE>(w[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(w[i] >> 8);
  }
  return out;
}

// A null name becomes the empty string, which is the name of a key's default value.
std::u16string AnsiName(LPCSTR s) { return s ? AnsiToWide(s, std::strlen(s)) : std::u16string(); }

// Every entry point answers a code, never an exception.
template <class F>
LSTATUS Guard(F&& f) {
  // Exceptions must not cross the API boundary. While one unwinds, an open WriteScope is destroyed
  // without a commit and its changes are rolled back.
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INTERNAL_ERROR;
  }
}

// ---- the operations behind the W and A calls ----
LSTATUS OpenKey(HKEY hKey, LPCWSTR sub, REGSAM sam, PHKEY out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  sqlite3* db = RegDb();
  if (!db) return ERROR_CANTOPEN;
  KeyRef ref;
  REGSAM baseAccess;
  LSTATUS rc = Resolve(db, hKey, &ref, &baseAccess);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string> parts;
  if ((rc = SplitPath(sub, &parts)) != ERROR_SUCCESS) return rc;
  for (auto& p : parts) {
    KeyRef next;
    if (!Descend(db, ref, Fold(p), &next)) return ERROR_FILE_NOT_FOUND;
    ref = next;
  }
  REGSAM access = MapAccess(sam);
  // This has to come before the refusal below: a restricted user who asks for MAXIMUM_ALLOWED gets
  // the remaining rights, while one who asks for KEY_WRITE on a machine key is turned away.
  if ((sam & MAXIMUM_ALLOWED) && platform::IsRestrictedUser() && WritesMachine(ref)) access &= ~kWriteRights;
  if ((access & kWriteRights) && platform::IsRestrictedUser() && WritesMachine(ref)) return ERROR_ACCESS_DENIED;
  *out = NewHandle(ref, access);
  return ERROR_SUCCESS;
}

// Works in two passes: first it tries to open the whole path with no write lock, then, if a
// component is missing, it walks again inside a WriteScope and creates what is not there. Each key
// created on the way gets the same class and the same volatility.
LSTATUS CreateKey(HKEY hKey, LPCWSTR sub, const std::u16string& cls, DWORD options, REGSAM sam, PHKEY out,
                  LPDWORD disposition) {
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  sqlite3* db = RegDb();
  if (!db) return ERROR_CANTOPEN;
  std::vector<std::u16string> parts;
  LSTATUS rc = SplitPath(sub, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  const bool wantVolatile = (options & REG_OPTION_VOLATILE) != 0;
  const bool restricted = platform::IsRestrictedUser();
  // The access the new handle gets: refused where a restricted user would
  // write the machine's keys.
  auto grant = [&](const KeyRef& key, REGSAM* access) -> LSTATUS {
    *access = MapAccess(sam);
    if ((sam & MAXIMUM_ALLOWED) && restricted && WritesMachine(key)) *access &= ~kWriteRights;
    if ((*access & kWriteRights) && restricted && WritesMachine(key)) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  };

  KeyRef ref;
  REGSAM baseAccess;
  {
    // A key that is there already is opened without taking the store's
    // write lock: nothing is written for it.
    if ((rc = Resolve(db, hKey, &ref, &baseAccess)) != ERROR_SUCCESS) return rc;
    bool all = true;
    for (auto& p : parts) {
      KeyRef next;
      if (!Descend(db, ref, Fold(p), &next)) {
        all = false;
        break;
      }
      ref = next;
    }
    // Also true for an empty path. The class and the options have no effect on a key that exists.
    if (all) {
      REGSAM access;
      if ((rc = grant(ref, &access)) != ERROR_SUCCESS) return rc;
      *out = NewHandle(ref, access);
      if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
      return ERROR_SUCCESS;
    }
  }

  WriteScope scope(db);
  if (!scope.ok()) return ERROR_CANTWRITE;
  // Started again from the handle, because keys may have been created or deleted before the lock
  // was taken. What the first pass found is not relied on.
  if ((rc = Resolve(db, hKey, &ref, &baseAccess)) != ERROR_SUCCESS) return rc;
  bool created = false;
  for (auto& p : parts) {
    std::u16string fold = Fold(p);
    KeyRef next;
    if (Descend(db, ref, fold, &next)) {
      ref = next;
      continue;
    }
    // A new key: in the classes view it goes beside the machine's key when
    // there is one, else beside the user's.
    if (!(baseAccess & KEY_CREATE_SUB_KEY) && !created) return ERROR_ACCESS_DENIED;
    bool inMachine = ref.classes ? ref.main != 0 : ref.machine;
    if (restricted && inMachine) return ERROR_ACCESS_DENIED;
    // Picks the same side as `inMachine` above. The two must agree, or a restricted user's check
    // would cover a different key from the one written.
    int64_t parent = ref.classes ? (ref.main ? ref.main : ref.user) : ref.main;
    auto parentNode = GetNode(db, parent);
    if (!parentNode) return ERROR_KEY_DELETED;
    // RebootSystemRoot deletes volatile keys by their own flag alone, so a lasting key below one
    // would be left with a parent that no longer exists.
    if (parentNode->isVolatile && !wantVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
    auto id = InsertKey(db, parent, p, wantVolatile, cls);
    if (!id) return ERROR_CANTWRITE;
    next = ref;
    // The new key exists on one side only. From main 40 and user 50, a new id 60 gives main 60 and
    // user 0, and deeper components then go below 60.
    if (ref.classes) {
      next.main = ref.main ? *id : 0;
      next.user = ref.main ? 0 : *id;
    } else {
      next.main = *id;
    }
    ref = next;
    created = true;
  }
  REGSAM access;
  // A refusal here returns without a commit, so the keys created above disappear again.
  if ((rc = grant(ref, &access)) != ERROR_SUCCESS) return rc;
  // Committed even when nothing was created: the user's own root may have been.
  if (!scope.Commit()) return ERROR_CANTWRITE;
  *out = NewHandle(ref, access);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS QueryValue(HKEY hKey, const std::u16string& name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cb,
                   bool ansi) {
  // A buffer without a size is refused here, which gives CopyOut the `cb` it depends on.
  if (reserved || (data && !cb)) return ERROR_INVALID_PARAMETER;
  sqlite3* db = RegDb();
  if (!db) return ERROR_CANTOPEN;
  KeyRef ref;
  REGSAM access;
  LSTATUS rc = Resolve(db, hKey, &ref, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  auto v = LookupValue(db, ref, Fold(name));
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Set before the data is copied, so the caller learns the type even when the buffer is too
  // small.
  if (type) *type = v->type;
  // String data is converted before it is measured, so sizes are those of the ANSI form: `AB` with
  // its terminator is 6 bytes in the store and 3 bytes here. Other types are passed through byte
  // for byte.
  if (ansi && IsStringType(v->type)) return CopyOut(WideBytesToAnsiBytes(v->data), data, cb);
  return CopyOut(v->data, data, cb);
}

LSTATUS SetValue(HKEY hKey, const std::u16string& name, DWORD type, const BYTE* data, DWORD cb) {
  if (!data && cb) return ERROR_NOACCESS;
  if (name.size() > REG_MAX_VALUE_NAME_LENGTH) return ERROR_INVALID_PARAMETER;
  sqlite3* db = RegDb();
  if (!db) return ERROR_CANTOPEN;
  // Opened before Resolve, so the key that is checked and the key that is written belong to the
  // same transaction.
  WriteScope scope(db);
  if (!scope.ok()) return ERROR_CANTWRITE;
  KeyRef ref;
  REGSAM access;
  LSTATUS rc = Resolve(db, hKey, &ref, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // The handle's access is not enough. A classes handle may have been granted write rights while
  // the user's half existed; if that half is gone, Resolve leaves the machine's key as the target.
  if (platform::IsRestrictedUser() && WritesMachine(ref)) return ERROR_ACCESS_DENIED;
  int64_t key = WriteTarget(ref);
  // Overwriting keeps the row, and with it the id and the spelling of the name from when the value
  // was first set. Only type and data change.
  Stmt st(db,
          "INSERT INTO reg_value(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  st.Bind(1, key).Bind(2, name).Bind(3, Fold(name)).Bind(4, type).BindBlob(5, data, cb);
  if (!st.Run()) return ERROR_CANTWRITE;
  Touch(db, key);
  return scope.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS DeleteValue(HKEY hKey, const std::u16string& name) {
  sqlite3* db = RegDb();
  if (!db) return ERROR_CANTOPEN;
  WriteScope scope(db);
  if (!scope.ok()) return ERROR_CANTWRITE;
  KeyRef ref;
  REGSAM access;
  LSTATUS rc = Resolve(db, hKey, &ref, &access);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::u16string fold = Fold(name);
  // Unlike SetValue, this takes the side that holds the value, the user's first. Deleting a user's
  // value can therefore uncover the machine's value of the same name.
  int64_t key = 0;
  if (ref.classes && ref.user && FindValue(db, ref.user, fold))
    key = ref.user;
  else if (ref.main && FindValue(db, ref.main, fold))
    key = ref.main;
  if (!key) return ERROR_FILE_NOT_FOUND;
  // In the classes view the hive follows from which half was chosen, so `ref.machine` does not
  // answer it.
  bool machine = ref.classes ? key == ref.main : ref.machine;
  if (platform::IsRestrictedUser() && machine) return ERROR_ACCESS_DENIED;
  Stmt st(db, "DELETE FROM reg_value WHERE key = ?1 AND fold = ?2");
  st.Bind(1, key).Bind(2, fold);
  if (!st.Run()) return ERROR_CANTWRITE;
  Touch(db, key);
  return scope.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Covers the seeded keys 1 to 10. AUTOINCREMENT gives later keys higher ids.
bool IsHiveRoot(int64_t id) { return id <= kCurrentConfigId; }

// The key ids a reference stands for, each with whether it is in the machine hive.
std::vector<std::pair<int64_t, bool>> Targets(const KeyRef& ref) {
  std::vector<std::pair<int64_t, bool>> out;
  if (ref.classes) {
    if (ref.user) out.push_back({ref.user, false});
    if (ref.main) out.push_back({ref.main, true});
  } else {
    out.push_back({ref.main, ref.machine});
  }
  return out;
}

// Gives 0 for the two hives, whose parent is 0, and for a key that is not found.
int64_t ParentOf(sqlite3* db, int64_t id) {
  Stmt st(db, "SELECT parent FROM reg_key WHERE id = ?1");
  st.Bind(1, id);
  return st.Step() == SQLITE_ROW ? st.Int(0) : 0;
}

bool HasSubKeys(sqlite3* db, int64_t id) {
  Stmt st(db, "SELECT 1 FROM reg_key WHERE parent = ?1 LIMIT 1");
  st.Bind(1, id);
  return st.Step() == SQLITE_ROW;
}

// `tree` tells the two kinds of deletion apart: without it the key must have no subkeys, with it
// everything below goes as well. An empty but non-null path without `tree` deletes the key that
// the handle stands for.
LSTATUS DeleteKey(HKEY hKey, LPCWSTR sub, bool tree) {
  if (!sub && !tree) return ERROR_INVALID_PARAMETER;
  sqlite3* db = RegDb();
  if (!db) return ERROR_CANTOPEN;
  std::vector<std::u16string> parts;
  LSTATUS rc = SplitPath(sub, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  // A predefined root itself is never deleted.
  if (parts.empty() && !tree && PredefinedId(hKey)) return ERROR_ACCESS_DENIED;
  // One scope spans all targets. If the user's key has been removed and the machine's is then
  // refused, the return without Commit brings the user's key back.
  WriteScope scope(db);
  if (!scope.ok()) return ERROR_CANTWRITE;
  KeyRef ref;
  REGSAM access;
  if ((rc = Resolve(db, hKey, &ref, &access)) != ERROR_SUCCESS) return rc;
  for (auto& p : parts) {
    KeyRef next;
    if (!Descend(db, ref, Fold(p), &next)) return ERROR_FILE_NOT_FOUND;
    ref = next;
  }
  const bool restricted = platform::IsRestrictedUser();
  // RegDeleteTreeW without a subkey empties the key but keeps it.
  const bool keepSelf = tree && parts.empty();
  auto targets = Targets(ref);
  // The classes view deletes the user's key where there is one.
  if (ref.classes && targets.size() > 1 && !tree) targets.resize(1);
  for (auto& [id, machine] : targets) {
    if (restricted && machine) return ERROR_ACCESS_DENIED;
    // A key that is only emptied keeps its row, so the test is needed just where the row itself
    // would go.
    if (!keepSelf && IsHiveRoot(id)) return ERROR_ACCESS_DENIED;
    if (!tree && HasSubKeys(db, id)) return ERROR_ACCESS_DENIED;
    // Read before the deletion, because the row that holds the parent id is about to go.
    int64_t parent = ParentOf(db, id);
    // Without `tree` the key has no subkeys at this point, so this removes just its row and its
    // values.
    if (!DeleteTreeRows(db, id, !keepSelf)) return ERROR_CANTWRITE;
    if (keepSelf)
      Touch(db, id);
    else if (parent)
      Touch(db, parent);
  }
  return scope.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace

// ---- WriteScope ----
WriteScope::WriteScope(sqlite3* db) : db_(db) {
  if (!db_) return;
  if (InTransaction(db_)) {
    savepoint_ = true;
    ok_ = platform::store::RunKept(db_, "SAVEPOINT reg_change");
  } else {
    tx_.emplace(db_);
    ok_ = tx_->ok();
  }
}

WriteScope::~WriteScope() {
  if (!ok_ || done_) return;
  // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so it has to be released
  // as well.
  if (savepoint_)
    if (platform::store::RunKept(db_, "ROLLBACK TO reg_change")) platform::store::RunKept(db_, "RELEASE reg_change");
  // A transaction of our own rolls back in its destructor.
}

// Works once; a second call returns false. For a nested scope the changes become permanent when
// the outer transaction commits. After a failed commit done_ stays false, so the destructor still
// tries to undo a savepoint.
bool WriteScope::Commit() {
  if (!ok_ || done_) return false;
  if (savepoint_)
    done_ = platform::store::RunKept(db_, "RELEASE reg_change");
  else
    done_ = tx_->Commit();
  return done_;
}

// The entry point to the store for the calls below: it makes sure the tables and seed rows exist
// before anyone gets the connection. Null means that the store or its schema is not available.
sqlite3* RegDb() {
  sqlite3* db = platform::store::Db();
  if (!db) return nullptr;
  if (!platform::store::EnsureSchema("registry", kSchema)) return nullptr;
  return db;
}

}  // namespace platform::reg

namespace platform {

// Drops what must not outlive a boot and counts the boot in the same transaction. Values are
// deleted first, since their keys are found through the volatile rows that the next statement
// removes. It tries up to three times to get the scope and commit.
void RebootSystemRoot() {
  sqlite3* db = reg::RegDb();
  if (!db) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    reg::WriteScope scope(db);
    if (!scope.ok()) continue;
    sqlite3_exec(db,
                 "UPDATE reg_boot SET count = count + 1 WHERE id = 1;"
                 "DELETE FROM reg_value WHERE key IN (SELECT id FROM reg_key WHERE volatile = 1);"
                 "DELETE FROM reg_key WHERE volatile = 1;",
                 nullptr, nullptr, nullptr);
    if (scope.Commit()) return;
  }
}

// 0 stands for a store that cannot be read as well as for one that has not been booted yet.
uint64_t SystemRootBootCount() {
  sqlite3* db = reg::RegDb();
  if (!db) return 0;
  reg::Stmt st(db, "SELECT count FROM reg_boot WHERE id = 1");
  return st.Step() == SQLITE_ROW ? static_cast<uint64_t>(st.Int(0)) : 0;
}

}  // namespace platform

using namespace platform::reg;

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return Guard([&] { return OpenKey(hKey, lpSubKey, samDesired, phkResult); });
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  return Guard([&] {
    std::u16string sub = AnsiName(lpSubKey);
    return OpenKey(hKey, lpSubKey ? sub.c_str() : nullptr, samDesired, phkResult);
  });
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return Guard([&] {
    // A null subkey is refused, while an empty string opens the key itself. The cast is there
    // because all returns of a lambda with a deduced result must have the same type.
    if (!lpSubKey) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return CreateKey(hKey, lpSubKey, lpClass ? std::u16string(lpClass) : std::u16string(), dwOptions, samDesired,
                     phkResult, lpdwDisposition);
  });
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return Guard([&] {
    if (!lpSubKey) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    std::u16string sub = AnsiName(lpSubKey);
    return CreateKey(hKey, sub.c_str(), AnsiName(lpClass), dwOptions, samDesired, phkResult, lpdwDisposition);
  });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  return Guard([&] {
    // Closing a predefined root succeeds and does nothing, as there is no object behind it.
    if (PredefinedId(hKey)) return static_cast<LSTATUS>(ERROR_SUCCESS);
    // The typed lookup comes first so that a handle to another kind of object is refused instead
    // of being unregistered here.
    if (!platform::LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(hKey)))
      return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    platform::UnregisterHandle(reinterpret_cast<HANDLE>(hKey));
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  // What is left to do is to check the handle, so the result tells whether the key still exists.
  return Guard([&] {
    sqlite3* db = RegDb();
    if (!db) return static_cast<LSTATUS>(ERROR_CANTOPEN);
    KeyRef ref;
    REGSAM access;
    // Every change is already committed when its call returns.
    return Resolve(db, hKey, &ref, &access);
  });
}

LSTATUS WINAPI RegConnectRegistryW(LPCWSTR lpMachineName, HKEY hKey, PHKEY phkResult) {
  return Guard([&] {
    if (!phkResult) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    std::u16string name = lpMachineName ? lpMachineName : u"";
    // Removes up to two leading backslashes, so `\\HOST` and `HOST` are the same. A null or empty
    // name, or bare backslashes, means this machine, and any other computer's name is refused.
    size_t skip = 0;
    while (skip < name.size() && skip < 2 && name[skip] == u'\\') ++skip;
    name = name.substr(skip);
    if (!name.empty() && Fold(name) != Fold(platform::ComputerName())) return static_cast<LSTATUS>(ERROR_BAD_NETPATH);
    uint32_t which = PredefinedId(hKey);
    // PredefinedId accepts 0x80000004, but no key stands behind it, so it is turned away here with
    // the ordinary handles.
    if (!which || which == 0x80000004u) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    // The result is a handle with an object of its own, not the predefined constant, so it must be
    // closed with RegCloseKey.
    return OpenKey(hKey, nullptr, MAXIMUM_ALLOWED, phkResult);
  });
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  return Guard([&] {
    return QueryValue(hKey, lpValueName ? std::u16string(lpValueName) : std::u16string(), lpReserved, lpType, lpData,
                      lpcbData, false);
  });
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  return Guard([&] { return QueryValue(hKey, AnsiName(lpValueName), lpReserved, lpType, lpData, lpcbData, true); });
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  return Guard([&] {
    return SetValue(hKey, lpValueName ? std::u16string(lpValueName) : std::u16string(), dwType, lpData, cbData);
  });
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  return Guard([&] {
    if (!lpData && cbData) return static_cast<LSTATUS>(ERROR_NOACCESS);
    if (IsStringType(dwType) && lpData) {
      // Strings are stored in wide form, so the size grows with the conversion: the 3 bytes of
      // `AB` with its terminator are stored as 6. QueryValue converts back for ANSI callers.
      std::vector<BYTE> wide = AnsiBytesToWideBytes(lpData, cbData);
      return SetValue(hKey, AnsiName(lpValueName), dwType, wide.data(), static_cast<DWORD>(wide.size()));
    }
    return SetValue(hKey, AnsiName(lpValueName), dwType, lpData, cbData);
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return Guard([&] { return DeleteValue(hKey, lpValueName ? std::u16string(lpValueName) : std::u16string()); });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return Guard([&] { return DeleteKey(hKey, lpSubKey, false); });
}

// The view argument is ignored, since there is one tree and no separate 32-bit view.
LSTATUS WINAPI RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD) {
  return Guard([&] { return DeleteKey(hKey, lpSubKey, false); });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  return Guard([&] { return DeleteKey(hKey, lpSubKey, true); });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return Guard([&] {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
      return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    sqlite3* db = RegDb();
    if (!db) return static_cast<LSTATUS>(ERROR_CANTOPEN);
    KeyRef ref;
    REGSAM access;
    LSTATUS rc = Resolve(db, hKey, &ref, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (!(access & KEY_ENUMERATE_SUB_KEYS)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    // The index refers to the list as it is at this call. A subkey added or deleted between two
    // calls shifts the indexes of those sorted after it.
    auto keys = EnumList<SubKeyInfo>(db, hKey, ref, ListKeys, &RegKeyObject::keysStamp, &RegKeyObject::keys);
    if (dwIndex >= keys->size()) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
    const SubKeyInfo& k = (*keys)[dwIndex];
    // Sizes count characters with room for the terminator: a 5-character name needs *lpcchName of
    // at least 6, and 5 is returned. Both sizes are tested before anything is copied, so a refusal
    // leaves the buffers untouched.
    if (*lpcchName <= k.name.size()) return static_cast<LSTATUS>(ERROR_MORE_DATA);
    if (lpClass && *lpcchClass <= k.cls.size()) return static_cast<LSTATUS>(ERROR_MORE_DATA);
    std::memcpy(lpName, k.name.c_str(), (k.name.size() + 1) * sizeof(char16_t));
    *lpcchName = static_cast<DWORD>(k.name.size());
    if (lpClass) {
      std::memcpy(lpClass, k.cls.c_str(), (k.cls.size() + 1) * sizeof(char16_t));
      *lpcchClass = static_cast<DWORD>(k.cls.size());
    }
    PutFileTime(lpftLastWriteTime, k.written);
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return Guard([&] {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
      return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    sqlite3* db = RegDb();
    if (!db) return static_cast<LSTATUS>(ERROR_CANTOPEN);
    KeyRef ref;
    REGSAM access;
    LSTATUS rc = Resolve(db, hKey, &ref, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (!(access & KEY_QUERY_VALUE)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    auto values =
        EnumList<ValueInfo>(db, hKey, ref, ListValues, &RegKeyObject::valuesStamp, &RegKeyObject::values);
    if (dwIndex >= values->size()) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
    const ValueInfo& v = (*values)[dwIndex];
    if (*lpcchValueName <= v.name.size()) return static_cast<LSTATUS>(ERROR_MORE_DATA);
    // Name and type are written before the data is tried. If only the data buffer is too small,
    // the caller still gets both, and CopyOut reports the size needed.
    std::memcpy(lpValueName, v.name.c_str(), (v.name.size() + 1) * sizeof(char16_t));
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    if (lpType) *lpType = v.type;
    return CopyOut(v.data, lpData, lpcbData);
  });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return Guard([&] {
    if (lpReserved || (lpClass && !lpcchClass)) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    sqlite3* db = RegDb();
    if (!db) return static_cast<LSTATUS>(ERROR_CANTOPEN);
    KeyRef ref;
    REGSAM access;
    LSTATUS rc = Resolve(db, hKey, &ref, &access);
    if (rc != ERROR_SUCCESS) return rc;
    if (!(access & KEY_QUERY_VALUE)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    // Class and time come from one key, the one that writes would go to, while the counts and
    // maximum lengths below cover the merged view.
    int64_t self = WriteTarget(ref);
    std::u16string cls = KeyClass(db, self);
    if (lpcchClass) {
      if (lpClass) {
        // Here the length is reported on failure, without the terminator, so the caller must add
        // one character before trying again.
        if (*lpcchClass <= cls.size()) {
          *lpcchClass = static_cast<DWORD>(cls.size());
          return static_cast<LSTATUS>(ERROR_MORE_DATA);
        }
        std::memcpy(lpClass, cls.c_str(), (cls.size() + 1) * sizeof(char16_t));
      }
      *lpcchClass = static_cast<DWORD>(cls.size());
    }
    // Read afresh for each call, without the lists that the enumeration functions keep on the
    // handle.
    auto keys = ListKeys(db, ref);
    auto values = ListValues(db, ref);
    DWORD maxKey = 0, maxClass = 0, maxName = 0, maxData = 0;
    for (auto& k : keys) {
      // Name and class lengths are in characters without the terminator; the data length below is
      // in bytes as stored.
      maxKey = std::max<DWORD>(maxKey, static_cast<DWORD>(k.name.size()));
      maxClass = std::max<DWORD>(maxClass, static_cast<DWORD>(k.cls.size()));
    }
    for (auto& v : values) {
      maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
      maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(keys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = maxClass;
    if (lpcValues) *lpcValues = static_cast<DWORD>(values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    PutFileTime(lpftLastWriteTime, KeyWritten(db, self));
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
}
