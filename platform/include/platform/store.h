// The system root's machine-state store: one SQLite database, <root>/system.db,
// shared by the registry and the spooler stand-ins (and any process using the root).
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "win32/base.h"

namespace platform::store {

// The connection of this thread for the current system root, opened on first
// use (WAL journal, 10 s busy time-out). Reopened when the root changes.
// Null when no root is set or the database cannot be opened.
PLATFORM_API sqlite3* Db();

// Runs `sql` (several statements allowed) once per connection, keyed by `name`;
// used by each area to create its tables. Returns false on failure.
PLATFORM_API bool EnsureSchema(const char* name, const char* sql);

// A statement of `sql` on `db`, prepared once per text and connection and
// kept between uses: a sheet or a job runs the same few spooler and registry
// statements thousands of times, and compiling them again each time was most
// of their cost. Null when it cannot be prepared. Each one taken is given
// back with Release; a statement in use is never handed out twice (a nested
// use of the same text gets a statement of its own).
PLATFORM_API sqlite3_stmt* Prepare(sqlite3* db, const char* sql);

// Gives back a statement of Prepare (null is allowed): reset, its bindings
// cleared, kept for the next Prepare of its text on this thread's
// connection, or finalized when it belongs to another connection.
PLATFORM_API void Release(sqlite3_stmt* statement);

// Runs one statement that returns no rows (transaction control, for one) from
// the statements Prepare keeps: every change of the store begins and ends
// with such a statement, and compiling it each time cost about as much as
// the change itself. False when it cannot be prepared or does not succeed.
PLATFORM_API bool RunKept(sqlite3* db, const char* sql);

// A write transaction (BEGIN IMMEDIATE): rolled back unless Commit() succeeds,
// so a failed or killed writer never leaves half a change.
class PLATFORM_API Transaction {
 public:
  explicit Transaction(sqlite3* db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool ok() const { return begun_; }
  bool Commit();

 private:
  sqlite3* db_;
  bool begun_ = false;
  bool done_ = false;
};

// Closes this thread's connection (tests that delete a root call it first).
PLATFORM_API void CloseThreadConnection();

// Where the store's contents stand, for keeping what was read from them: two
// marks of one source are equal only while no change was committed to the
// store between them, by this or any other process. Not valid (source 0)
// where a read may not see the latest commit or what it reads may not last:
// this thread's connection inside a transaction or with a statement under
// way, `db` another connection, no root or no commit count (kept in
// <root>/system.db-commits, counted by every connection's commit hook).
struct ContentsMark {
  uint64_t source = 0;
  uint64_t commits = 0;
  bool valid() const { return source != 0; }
};
PLATFORM_API ContentsMark MarkContents(sqlite3* db);

// Answers of one kind of read of the store, kept while the store is unchanged:
// a job asks the same few questions of the queue, its driver and the registry
// hundreds of times, and each answer costs a statement and its file locks.
// Get returns the kept answer or calls read(keep) on `db`; read clears keep
// when its answer must not be kept (the read failed). Made once with new and
// never destroyed: a thread may still read while the process exits.
template <class Key, class Value, class Hash = std::hash<Key>>
class ReadCache {
 public:
  template <class Read>
  Value Get(sqlite3* db, const Key& key, Read&& read) {
    const ContentsMark mark = MarkContents(db);
    if (mark.valid()) {
      std::lock_guard<std::mutex> lock(lock_);
      if (mark_.source == mark.source && mark_.commits == mark.commits) {
        auto it = entries_.find(key);
        if (it != entries_.end()) return it->second;
      }
    }
    bool keep = true;
    Value value = read(keep);
    if (mark.valid() && keep) {
      std::lock_guard<std::mutex> lock(lock_);
      if (mark_.source != mark.source || mark_.commits < mark.commits) {
        entries_.clear();
        mark_ = mark;
      }
      // An answer read before a commit another thread has already seen is
      // not kept.
      if (mark_.commits == mark.commits && entries_.size() < kMaxEntries) entries_.emplace(key, value);
    }
    return value;
  }

 private:
  static constexpr size_t kMaxEntries = 4096;
  std::mutex lock_;
  ContentsMark mark_;
  std::unordered_map<Key, Value, Hash> entries_;
};

}  // namespace platform::store
