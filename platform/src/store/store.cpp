#include "platform/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/paths.h"
#include "platform/root.h"

namespace platform::store {
namespace {

struct ThreadConnection {
  sqlite3* db = nullptr;
  std::string root;
  std::set<std::string> schemas;
  ~ThreadConnection() { Close(); }
  void Close() {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    root.clear();
    schemas.clear();
  }
};

thread_local ThreadConnection t_conn;

}  // namespace

sqlite3* Db() {
  std::string root = SystemRoot();
  if (root.empty()) return nullptr;
  if (t_conn.db && t_conn.root == root) return t_conn.db;
  t_conn.Close();
  // The store holds users' settings and jobs: the root and the store's files
  // are the owner's alone, made so before the first byte is written. The file
  // is made here only when it is new (O_EXCL): opening and closing a store
  // file that another connection of this process holds would drop its locks.
  MakeOwnerOnlyDirs(root);
  std::string path = root + "/system.db";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) close(fd);
  for (const char* suffix : {"", "-wal", "-shm"}) chmod((path + suffix).c_str(), S_IRUSR | S_IWUSR);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 10000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr, nullptr,
               nullptr);
  t_conn.db = db;
  t_conn.root = root;
  return db;
}

bool EnsureSchema(const char* name, const char* sql) {
  sqlite3* db = Db();
  if (!db) return false;
  if (t_conn.schemas.count(name)) return true;
  for (int attempt = 0; attempt < 50; ++attempt) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      t_conn.schemas.insert(name);
      return true;
    }
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return false;
    sqlite3_sleep(20);
  }
  return false;
}

Transaction::Transaction(sqlite3* db) : db_(db) {
  if (db_ && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) begun_ = true;
}

Transaction::~Transaction() {
  if (begun_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::Commit() {
  if (!begun_ || done_) return false;
  done_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  return done_;
}

void CloseThreadConnection() { t_conn.Close(); }

}  // namespace platform::store
