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
