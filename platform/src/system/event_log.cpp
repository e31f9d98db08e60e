// The event log: sources registered by name, entries kept in the machine
// store so that an entry written by the despooler process is there for any
// process (and `tovhost eventlog`) to read.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/despooler.h"
#include "platform/handles.h"
#include "platform/identity.h"
#include "platform/store.h"
#include "platform/text.h"
#include "win32/memory.h"
#include "win32/system.h"

namespace {

// Keeps an event log in one SQLite table of the shared store. RegisterEventSourceW ties a source
// name to a handle, ReportEventW looks that name up and inserts one row, and ReadEventLog returns
// the rows in record order. The strings of an entry travel through PackStrings into a single blob
// and come back through UnpackStrings, so the two must agree on the layout. Table access starts
// with LogDb, which makes sure that the schema exists.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS evt_log(record INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER, source TEXT,
  type INTEGER, category INTEGER, eventid INTEGER, sid TEXT, strings BLOB, data BLOB);
)SQL";

// Holds only the name, which ReportEventW writes into each entry made through the handle.
class EventSource : public platform::KernelObject {
 public:
  std::u16string name;
};

// Returns null when the store is not available or the table cannot be set up; callers have to test
// for it.
sqlite3* LogDb() {
  sqlite3* db = platform::store::Db();
  if (!db || !platform::store::EnsureSchema("eventlog", kSchema)) return nullptr;
  return db;
}

// Null, an empty name and this computer's own name count as local. Leading backslashes are removed
// first, so "\\NAME" and "NAME" are treated alike, without regard to case.
bool IsLocal(LPCWSTR server) {
  if (!server || !*server) return true;
  std::u16string s = server;
  while (!s.empty() && s.front() == u'\\') s.erase(0, 1);
  return platform::EqualsNoCase(s, platform::ComputerName());
}

// The strings of an entry as one blob: each text with its terminator.
std::vector<BYTE> PackStrings(WORD count, LPCWSTR* strings) {
  std::vector<BYTE> out;
  for (WORD i = 0; i < count; ++i) {
    // A null entry is stored as an empty string, so the strings after it keep their positions.
    const char16_t* p = strings[i] ? strings[i] : u"";
    for (;; ++p) {
      // Low byte first, whatever the machine's byte order: "A" is stored as 41 00 00 00. The
      // terminator is written before the loop ends, because UnpackStrings splits on it.
      out.push_back(BYTE(*p & 0xFF));
      out.push_back(BYTE(*p >> 8));
      if (!*p) break;
    }
  }
  return out;
}

std::vector<std::u16string> UnpackStrings(const BYTE* p, size_t size) {
  std::vector<std::u16string> out;
  std::u16string cur;
  // Reads whole pairs only, so an odd last byte is ignored. Text after the last terminator is not
  // returned, and a null p is fine when size is 0.
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = char16_t(p[i] | (p[i + 1] << 8));
    if (c) {
      cur.push_back(c);
    } else {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

// Gives an empty text for a missing, invalid or unconvertible SID, so an entry is still written
// without its user.
std::u16string SidText(PSID sid) {
  if (!sid || !IsValidSid(sid)) return std::u16string();
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return std::u16string();
  std::u16string s = text;
  // The converted text is allocated by the system call and has to be released with LocalFree once
  // it is copied.
  LocalFree(text);
  return s;
}

}  // namespace

WINBASEAPI HANDLE WINAPI RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
  try {
    if (!lpSourceName || !*lpSourceName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (!IsLocal(lpUNCServerName)) {
      SetLastError(ERROR_BAD_NETPATH);
      return nullptr;
    }
    // Tested here so that a caller learns at registration, not at the first report, that the log
    // cannot be used.
    if (!LogDb()) {
      SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
      return nullptr;
    }
    auto src = std::make_shared<EventSource>();
    src->name = lpSourceName;
    SetLastError(ERROR_SUCCESS);
    return platform::RegisterHandle(src);
  } catch (...) {
    // Exceptions must not leave an API call; whatever was thrown is reported as lack of memory.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

WINBASEAPI BOOL WINAPI DeregisterEventSource(HANDLE hEventLog) {
  // The lookup by type keeps this call from closing a handle of another kind.
  if (!platform::LookupHandleAs<EventSource>(hEventLog)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  platform::UnregisterHandle(hEventLog);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

WINBASEAPI BOOL WINAPI ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid,
                                    WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData) {
  try {
    auto src = platform::LookupHandleAs<EventSource>(hEventLog);
    if (!src) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // A count without its array is refused before PackStrings or SQLite would read through the
    // null pointer.
    if ((wNumStrings && !lpStrings) || (dwDataSize && !lpRawData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    sqlite3* db = LogDb();
    if (!db) {
      SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
      return FALSE;
    }
    std::vector<BYTE> strings = PackStrings(wNumStrings, lpStrings);
    std::string source = platform::ToUtf8(src->name), sid = platform::ToUtf8(SidText(lpUserSid));
    // Stored as milliseconds since the system clock's epoch, the unit ReadEventLog hands out as
    // timeMs.
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO evt_log(time,source,type,category,eventid,sid,strings,data) "
                           "VALUES(?,?,?,?,?,?,?,?)",
                           -1, &st, nullptr) != SQLITE_OK) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
    sqlite3_bind_int64(st, 1, now);
    sqlite3_bind_text(st, 2, source.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, wType);
    sqlite3_bind_int(st, 4, wCategory);
    // Bound as 64 bits because an identifier may use the top bit: 0xC0000001 is stored as
    // 3221225473, where a 32-bit int would make it negative.
    sqlite3_bind_int64(st, 5, dwEventID);
    sqlite3_bind_text(st, 6, sid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 7, strings.data(), int(strings.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 8, lpRawData, int(dwDataSize), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    // Finalized before the result is tested, so the statement is released on both paths.
    sqlite3_finalize(st);
    if (!ok) {
      SetLastError(ERROR_CANTWRITE);
      return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

namespace platform {

// Returns an empty list when the log cannot be opened or queried, which a caller cannot tell from
// a log without entries. If a step fails midway, the entries read so far are returned.
std::vector<EventLogEntry> ReadEventLog() {
  std::vector<EventLogEntry> out;
  sqlite3* db = LogDb();
  if (!db) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT record,time,source,type,category,eventid,sid,strings,data FROM evt_log "
                         "ORDER BY record",
                         -1, &st, nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    EventLogEntry e;
    e.record = sqlite3_column_int64(st, 0);
    e.timeMs = sqlite3_column_int64(st, 1);
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(st, col);
      // A NULL column gives a null pointer, which becomes an empty text.
      return t ? FromUtf8(reinterpret_cast<const char*>(t)) : std::u16string();
    };
    e.source = text(2);
    e.type = uint16_t(sqlite3_column_int(st, 3));
    e.category = uint16_t(sqlite3_column_int(st, 4));
    e.eventId = DWORD(sqlite3_column_int64(st, 5));
    e.userSid = text(6);
    auto* s = static_cast<const BYTE*>(sqlite3_column_blob(st, 7));
    e.strings = UnpackStrings(s, size_t(sqlite3_column_bytes(st, 7)));
    auto* d = static_cast<const BYTE*>(sqlite3_column_blob(st, 8));
    // SQLite returns a null pointer for a NULL or zero-length blob; data then stays empty.
    if (d) e.data.assign(d, d + sqlite3_column_bytes(st, 8));
    out.push_back(std::move(e));
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace platform
