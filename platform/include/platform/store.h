// The system root's machine-state store: one SQLite database, <root>/system.db,
// shared by the registry and the spooler stand-ins (and any process using the root).
#pragma once
#include <sqlite3.h>

#include <string>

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

}  // namespace platform::store
