#include "platform/store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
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

// The store's commit count, shared by every process of a root through a
// small mapped file beside the database: each connection adds one after each
// of its commits, so a reader that finds the count where it was knows that
// nothing it read since has changed.
struct CommitCount {
  uint64_t source = 0;  // this process's name for this count (never 0)
  dev_t device = 0;
  ino_t inode = 0;
  std::atomic<uint64_t>* count = nullptr;
};

// Made once and never destroyed: a connection's commit hook points at its
// count, and a thread may commit while the process exits.
struct CommitCounts {
  std::mutex lock;
  uint64_t lastSource = 0;
  std::map<std::string, std::unique_ptr<CommitCount>> byRoot;
  std::vector<std::unique_ptr<CommitCount>> replaced;
};
CommitCounts& Counts() {
  static CommitCounts* counts = new CommitCounts;
  return *counts;
}

// The commit count of the root's store, mapped when first asked for or when
// its file is no longer the one mapped (the root was made again). Null
// where no file can be made or mapped: nothing read is then kept.
CommitCount* AttachCommitCount(const std::string& root) {
  const std::string path = root + "/system.db-commits";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return nullptr;
  struct stat st {};
  CommitCounts& counts = Counts();
  std::lock_guard<std::mutex> lock(counts.lock);
  CommitCount* found = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    auto it = counts.byRoot.find(root);
    if (it != counts.byRoot.end() && it->second->device == st.st_dev && it->second->inode == st.st_ino) {
      found = it->second.get();
    } else if (st.st_size >= static_cast<off_t>(sizeof(uint64_t)) || ftruncate(fd, sizeof(uint64_t)) == 0) {
      // Growing the file to its eight bytes keeps a count another process
      // wrote first.
      void* map = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        auto count = std::make_unique<CommitCount>();
        count->source = ++counts.lastSource;
        count->device = st.st_dev;
        count->inode = st.st_ino;
        count->count = static_cast<std::atomic<uint64_t>*>(map);
        found = count.get();
        if (it != counts.byRoot.end()) {
          counts.replaced.push_back(std::move(it->second));
          it->second = std::move(count);
        } else {
          counts.byRoot.emplace(root, std::move(count));
        }
      }
    }
  }
  close(fd);
  return found;
}

// What sqlite's own commit hook did (a passive checkpoint once the log holds
// this many pages), and the commit counted after the commit is over: a
// reader that took the count before then reads again.
constexpr int kCheckpointPages = 1000;

int AfterCommit(void* arg, sqlite3* db, const char* name, int pages) {
  static_cast<CommitCount*>(arg)->count->fetch_add(1, std::memory_order_acq_rel);
  if (pages >= kCheckpointPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

struct ThreadConnection {
  sqlite3* db = nullptr;
  std::string root;
  std::set<std::string> schemas;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;
  CommitCount* commits = nullptr;
  // Statements of Prepare not yet given back: one under way may hold an
  // older view of the store than the latest commit.
  size_t inUse = 0;
  ~ThreadConnection() { Close(); }
  void Close() {
    for (auto& [text, statements] : idle)
      for (sqlite3_stmt* st : statements) sqlite3_finalize(st);
    idle.clear();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    root.clear();
    schemas.clear();
    commits = nullptr;
    inUse = 0;
  }
};

thread_local ThreadConnection t_conn;

int TakeJournalMode(void* out, int columns, char** values, char**) {
  if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
  return 0;
}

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
  for (const char* suffix : {"", "-wal", "-shm", "-commits"}) chmod((path + suffix).c_str(), S_IRUSR | S_IWUSR);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 10000);
  // The log is copied into the database by the commit that fills it (every
  // thousand pages or so), not by each process's last close: that close
  // spent several milliseconds of every print waiting for the disk, and a
  // commit is no more durable for it than a registry write is on Windows,
  // whose hives are written out lazily too. A process killed after its
  // commit loses nothing either way; the log is read by the next opener.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  std::string mode;
  // Small pages for a new store (an existing one keeps its size): a change
  // is a value or two, and every page it touches is written to the log
  // whole; with 1 KiB pages a registry write costs about half what it did.
  sqlite3_exec(db, "PRAGMA page_size=1024;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL;", TakeJournalMode, &mode, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
  // Commits are counted only where each one comes through the log's hook.
  CommitCount* commits = mode == "wal" ? AttachCommitCount(root) : nullptr;
  if (commits) sqlite3_wal_hook(db, AfterCommit, commits);
  t_conn.db = db;
  t_conn.root = root;
  t_conn.commits = commits;
  return db;
}

ContentsMark MarkContents(sqlite3* db) {
  if (!db || db != t_conn.db || !t_conn.commits || t_conn.inUse != 0 || !sqlite3_get_autocommit(db)) return {};
  return {t_conn.commits->source, t_conn.commits->count->load(std::memory_order_acquire)};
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
      ++t_conn.inUse;
      return st;
    }
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, db == t_conn.db ? SQLITE_PREPARE_PERSISTENT : 0, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  if (db == t_conn.db) ++t_conn.inUse;
  return st;
}

void Release(sqlite3_stmt* statement) {
  if (!statement) return;
  if (sqlite3_db_handle(statement) == t_conn.db) {
    if (t_conn.inUse > 0) --t_conn.inUse;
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

bool RunKept(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = Prepare(db, sql);
  if (!st) return false;
  const int rc = sqlite3_step(st);
  Release(st);
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

Transaction::Transaction(sqlite3* db) : db_(db) {
  if (db_ && RunKept(db_, "BEGIN IMMEDIATE")) begun_ = true;
}

Transaction::~Transaction() {
  if (begun_ && !done_) RunKept(db_, "ROLLBACK");
}

bool Transaction::Commit() {
  if (!begun_ || done_) return false;
  done_ = RunKept(db_, "COMMIT");
  return done_;
}

void CloseThreadConnection() { t_conn.Close(); }

}  // namespace platform::store
