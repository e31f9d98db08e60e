// Shared between the registry's calls and its text export/import.
#pragma once
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/store.h"
#include "win32/registry.h"

namespace platform::reg {

// ---- Text helpers ----
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const std::string& s);
// Case folding used for key and value names (upper case, as Windows compares them).
std::u16string Fold(const std::u16string& s);
// The process's ANSI code page (Windows-1252).
std::u16string AnsiToWide(const char* s, size_t n);
std::string WideToAnsi(const char16_t* s, size_t n);

// ---- Store ----
// This thread's connection with the registry tables in place, or null.
sqlite3* RegDb();

// A change made as one unit: a transaction of its own, or a savepoint when the
// connection is already inside one (so callers may group several calls).
class WriteScope {
 public:
  explicit WriteScope(sqlite3* db);
  ~WriteScope();
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  bool ok() const { return ok_; }
  bool Commit();

 private:
  sqlite3* db_;
  std::optional<platform::store::Transaction> tx_;
  bool savepoint_ = false;
  bool ok_ = false;
  bool done_ = false;
};

struct SubKeyInfo {
  std::u16string name;
  std::u16string fold;
  std::u16string cls;
  int64_t written = 0;
};

struct ValueInfo {
  std::u16string name;
  std::u16string fold;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

}  // namespace platform::reg
