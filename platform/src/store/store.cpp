#include "platform/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/paths.h"
#include "platform/root.h"

namespace platform::store {
namespace {

// Statements kept between uses: at most this many of one text (a statement
// used inside a loop over the same statement needs a second one) and of all
// texts together (the texts are the code's own, so this is never reached
// unless a text is built from values).
constexpr size_t kIdlePerText = 4;
constexpr size_t kIdleTexts = 512;

struct ThreadConnection {
  sqlite3* db = nullptr;
  std::string root;
  std::set<std::string> schemas;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;
  ~ThreadConnection() { Close(); }
  void Close() {
    for (auto& [text, statements] : idle)
      for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
    idle.clear();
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

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  if (!db || !sql) return nullptr;
  if (db == t_conn.db) {
    auto it = t_conn.idle.find(sql);
    if (it != t_conn.idle.end() && !it->second.empty()) {
      sqlite3_stmt* st = it->second.back();
      it->second.pop_back();
      return st;
    }
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, db == t_conn.db ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return st;
}

void Release(sqlite3_stmt* statement) {
  if (!statement) return;
  if (sqlite3_db_handle(statement) == t_conn.db) {
    // Reset ends the statement's read of the store as finalizing did.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const char* text = sqlite3_sql(statement);
    auto it = t_conn.idle.find(text);
    if (it == t_conn.idle.end() && t_conn.idle.size() < kIdleTexts) it = t_conn.idle.emplace(text, std::vector<sqlite3_stmt*>{}).first;
    if (it != t_conn.idle.end() && it->second.size() < kIdlePerText) {
      it->second.push_back(statement);
      return;
    }
  }
  sqlite3_finalize(statement);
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
