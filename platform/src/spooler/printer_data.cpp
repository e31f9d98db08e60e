// Printer data: typed values under keys of a queue, with the spooler's size
// and error rules. Each write is one transaction of the machine store.
#include <algorithm>

#include "spooler_internal.h"

using namespace platform::spooler;

namespace {

// The calls that take no key name (GetPrinterDataW, SetPrinterDataW, DeletePrinterDataW and
// EnumPrinterDataW) work on the values of this key.
constexpr const char16_t* kDriverDataKey = u"PrinterDriverData";

// Key names are kept without leading or trailing separators; "" is the root.
std::u16string NormalizeKey(const std::u16string& k) {
  // For "\A\B\" the first other character is at 1 and the last at 3, so three characters from 1
  // give "A\B". Separators between parts stay as they are.
  size_t b = k.find_first_not_of(u'\\');
  // An empty name and one made of separators alone both mean the root.
  if (b == std::u16string::npos) return {};
  size_t e = k.find_last_not_of(u'\\');
  return k.substr(b, e - b + 1);
}

// The root has no row in spl_keys, so it is answered without a query. The queue itself isn't
// checked here; callers resolve the handle through Queue first.
bool KeyExists(const std::u16string& printer, const std::u16string& key) {
  if (key.empty()) return true;
  Stmt s(Db(), "SELECT 1 FROM spl_keys WHERE printer=? AND key=?");
  s.Bind(1, printer).Bind(2, key);
  return s.Step();
}

// The handle's queue, or the error code of the call.
DWORD Queue(HANDLE h, ACCESS_MASK need, std::u16string& printer) {
  // Callers write "if (DWORD e = Queue(...)) return e", which relies on ERROR_SUCCESS being 0. On
  // failure the printer argument is left untouched.
  DWORD err = ERROR_SUCCESS;
  auto p = QueueHandle(h, need, &err);
  if (!p) return err;
  printer = p->printer;
  return ERROR_SUCCESS;
}

// Reads one value through a process-wide cache and then applies the size rules to the result. The
// error is cached along with the value, so a repeated question about a missing value can be
// answered from the cache too.
DWORD GetData(HANDLE hPrinter, const std::u16string& rawKey, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
              DWORD nSize, LPDWORD pcbNeeded) {
  DWORD err = ERROR_SUCCESS;
  // The handle supplies just the queue's name at this point. Whether the queue still exists comes
  // from the query below, which saves a separate lookup on each read.
  auto h = QueueHandleUnchecked(hPrinter, 0, &err);
  if (!h) return err;
  const std::u16string printer = h->printer;
  // With no place to put the size, a queue that has gone is still reported as such before the bad
  // parameter is.
  if (!pcbNeeded) return PrinterExists(printer) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_PRINTER_NAME;
  std::u16string key = NormalizeKey(rawKey);
  const std::u16string name = Str(pValueName);
  struct Found {
    DWORD error = ERROR_SUCCESS;
    DWORD type = 0;
    std::vector<BYTE> data;
  };
  // The cache is allocated once and never freed, so no destructor runs on it at process exit while
  // another thread may still be reading.
  static auto& values = *new platform::store::ReadCache<std::u16string, Found>;
  sqlite3* db = Db();
  // The null characters keep the three parts apart: without them key "ab" with name "c" and key
  // "a" with name "bc" would share one cache entry.
  const Found found = values.Get(db, printer + u'\0' + key + u'\0' + name, [&](bool& keep) {
    // The queue and its value in one look: no row, no queue; a row without
    // a value, a queue without that value.
    Stmt s(db,
           "SELECT d.rowid, d.type, d.data FROM spl_printers p LEFT JOIN spl_data d "
           "ON d.printer=?1 AND d.key=?2 AND d.name=?3 WHERE p.name=?1");
    s.Bind(1, printer).Bind(2, key).Bind(3, name);
    Found f;
    if (!s.Step()) {
      // No row means either no such queue or a query that failed. The second says nothing lasting
      // about the queue, so it must not be kept in the cache.
      keep = !s.Failed();
      f.error = ERROR_INVALID_PRINTER_NAME;
    } else if (s.IsNull(0)) {
      // The rowid of a real row is never null, so a null one shows that the join found no value.
      // Testing the data column instead would confuse this with a value stored without data.
      f.error = ERROR_FILE_NOT_FOUND;
    } else {
      f.type = static_cast<DWORD>(s.Int(1));
      f.data = s.Blob(2);
    }
    return f;
  });
  if (found.error != ERROR_SUCCESS) return found.error;
  const DWORD type = found.type;
  const std::vector<BYTE>& data = found.data;
  // Type and size are set before the size check, so a caller that gets ERROR_MORE_DATA knows what
  // to allocate.
  if (pType) *pType = type;
  *pcbNeeded = static_cast<DWORD>(data.size());
  // A 6-byte value with nSize 4 returns ERROR_MORE_DATA, reports 6 and copies nothing. An empty
  // value succeeds even when pData is null.
  if (data.size() > nSize || (!pData && !data.empty())) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

// Removes one value and leaves its key in place, so the key can still be enumerated when it holds
// nothing more.
DWORD DeleteValue(HANDLE hPrinter, const std::u16string& rawKey, LPCWSTR pValueName) {
  std::u16string printer;
  if (DWORD e = Queue(hPrinter, PRINTER_ACCESS_ADMINISTER, printer)) return e;
  std::u16string key = NormalizeKey(rawKey);
  // WriteData refuses the root as well, so there are no values to delete there.
  if (key.empty()) return ERROR_INVALID_PARAMETER;
  sqlite3* db = Db();
  platform::store::Transaction tx(db);
  Stmt s(db, "DELETE FROM spl_data WHERE printer=? AND key=? AND name=?");
  s.Bind(1, printer).Bind(2, key).Bind(3, Str(pValueName));
  if (!tx.ok() || !s.Run()) return ERROR_CANTWRITE;
  // sqlite3_changes reports on the latest statement of this connection, so it must be read before
  // another write runs on it. Zero rows means the value wasn't there, and nothing needs
  // committing.
  if (sqlite3_changes(db) == 0) return ERROR_FILE_NOT_FOUND;
  return tx.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Runs the body of an exported call and turns any C++ exception into an error code, because
// callers of a C interface can't catch one.
template <class F>
DWORD Guard(F&& f) {
  try {
    return f();
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

namespace platform::spooler {

// Checks no access rights: SetPrinterDataExW does that before it calls, while StoreProcessorCaps
// writes directly. Each early return leaves the transaction uncommitted, so a key is not committed
// without its value.
DWORD WriteData(const std::u16string& printer, const std::u16string& rawKey, const std::u16string& name, DWORD type,
                const BYTE* data, DWORD size) {
  std::u16string key = NormalizeKey(rawKey);
  if (key.empty()) return ERROR_INVALID_PARAMETER;
  sqlite3* db = Db();
  if (!db) return ERROR_SERVICE_DOES_NOT_EXIST;
  platform::store::Transaction tx(db);
  if (!tx.ok()) return ERROR_CANTWRITE;
  // The key and every parent key exist once a value is written.
  for (size_t pos = 0;;) {
    // For "A\B\C" the passes insert "A", then "A\B", then the full key. On the last pass sep is
    // npos, for which substr returns the whole string, and the loop ends after that insert.
    size_t sep = key.find(u'\\', pos);
    std::u16string part = key.substr(0, sep);
    Stmt k(db, "INSERT OR IGNORE INTO spl_keys VALUES(?,?)");
    k.Bind(1, printer).Bind(2, part);
    if (!k.Run()) return ERROR_CANTWRITE;
    if (sep == std::u16string::npos) break;
    pos = sep + 1;
  }
  // Where a row is replaced, SQLite deletes it and inserts a new one with a new rowid. A rewritten
  // value therefore moves to the end of the enumerations, which order by rowid.
  Stmt s(db, "INSERT OR REPLACE INTO spl_data VALUES(?,?,?,?,?)");
  s.Bind(1, printer).Bind(2, key).Bind(3, name).Bind(4, type).BindBlob(5, data, size);
  if (!s.Run() || !tx.Commit()) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

void DeleteAllData(const std::u16string& printer) {
  sqlite3* db = Db();
  platform::store::Transaction tx(db);
  Stmt a(db, "DELETE FROM spl_data WHERE printer=?");
  a.Bind(1, printer);
  Stmt b(db, "DELETE FROM spl_keys WHERE printer=?");
  b.Bind(1, printer);
  // Values and keys go together or not at all. The caller gets no result.
  if (a.Run() && b.Run()) tx.Commit();
}

}  // namespace platform::spooler

WINBASEAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                        DWORD nSize, LPDWORD pcbNeeded) {
  return Guard([&] { return GetData(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded); });
}

WINBASEAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  return Guard([&]() -> DWORD {
    // This must come before the call, since a std::u16string can't be built from a null pointer.
    // An empty name is allowed and means the root.
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
  });
}

WINBASEAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                        DWORD cbData) {
  return SetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

WINBASEAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                          LPBYTE pData, DWORD cbData) {
  return Guard([&]() -> DWORD {
    std::u16string printer;
    if (DWORD e = Queue(hPrinter, PRINTER_ACCESS_ADMINISTER, printer)) return e;
    // A null pData is accepted with cbData 0 and stores an empty value. Access is checked first,
    // so a caller without rights gets that error even when its arguments are bad.
    if (!pKeyName || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
    return WriteData(printer, pKeyName, Str(pValueName), Type, pData, cbData);
  });
}

// The index is a position in rowid order and the rows are read anew on each call. If A is deleted
// from A, B, C after index 0 was read, index 1 returns C and B is skipped.
WINBASEAPI DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                         LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                         LPDWORD pcbData) {
  return Guard([&]() -> DWORD {
    std::u16string printer;
    if (DWORD e = Queue(hPrinter, 0, printer)) return e;
    if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
    // A first call with both sizes 0 asks for the largest name and data.
    Stmt s(Db(), "SELECT name, type, data FROM spl_data WHERE printer=? AND key=? ORDER BY rowid");
    s.Bind(1, printer).Bind(2, std::u16string(kDriverDataKey));
    std::vector<std::tuple<std::u16string, DWORD, std::vector<BYTE>>> all;
    while (s.Step()) all.emplace_back(s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2));
    // In this form dwIndex is ignored. The two maxima may come from different values; buffers of
    // these sizes hold any value of the list as it stands now.
    if (cbValueName == 0 && cbData == 0) {
      if (all.empty()) return ERROR_NO_MORE_ITEMS;
      DWORD maxName = 0, maxData = 0;
      for (auto& [n, t, d] : all) {
        // Sizes are in bytes and include the terminator: "Port" takes (4 + 1) * 2 = 10.
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>((n.size() + 1) * 2));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(d.size()));
      }
      *pcbValueName = maxName;
      *pcbData = maxData;
      return ERROR_SUCCESS;
    }
    if (dwIndex >= all.size()) return ERROR_NO_MORE_ITEMS;
    auto& [n, t, d] = all[dwIndex];
    DWORD nameBytes = static_cast<DWORD>((n.size() + 1) * 2);
    *pcbValueName = nameBytes;
    *pcbData = static_cast<DWORD>(d.size());
    if (pType) *pType = t;
    // Name and data are returned together or not at all. Both sizes and the type are already set,
    // so the caller can retry with the same index.
    if (!pValueName || cbValueName < nameBytes || (d.size() > cbData) || (!pData && !d.empty()))
      return ERROR_MORE_DATA;
    std::memcpy(pValueName, n.c_str(), nameBytes);
    if (!d.empty()) std::memcpy(pData, d.data(), d.size());
    return ERROR_SUCCESS;
  });
}

WINBASEAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues,
                                           DWORD cbEnumValues, LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  return Guard([&]() -> DWORD {
    std::u16string printer;
    if (DWORD e = Queue(hPrinter, 0, printer)) return e;
    if (!pKeyName || !pcbEnumValues || !pnEnumValues) return ERROR_INVALID_PARAMETER;
    *pnEnumValues = 0;
    std::u16string key = NormalizeKey(pKeyName);
    // An unknown key is an error, while a key without values succeeds with a count of 0.
    if (!KeyExists(printer, key)) return ERROR_FILE_NOT_FOUND;
    Stmt s(Db(), "SELECT name, type, data FROM spl_data WHERE printer=? AND key=? ORDER BY rowid");
    s.Bind(1, printer).Bind(2, key);
    struct V {
      std::u16string name;
      DWORD type;
      std::vector<BYTE> data;
    };
    std::vector<V> all;
    while (s.Step()) all.push_back({s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)});
    // One lambda serves the measuring pass and the writing pass, so the size reported and the
    // layout written can't drift apart.
    auto fill = [&](Packer& pk) {
      for (auto& v : all) {
        auto* r = pk.Record<PRINTER_ENUM_VALUESW>();
        r->pValueName = pk.String(v.name);
        r->cbValueName = static_cast<DWORD>((v.name.size() + 1) * 2);
        r->dwType = v.type;
        r->pData = pk.Bytes(v.data.data(), v.data.size(), 4);
        r->cbData = static_cast<DWORD>(v.data.size());
      }
    };
    // The second argument is the room taken by the array of fixed records. It must match the
    // number of records that fill adds.
    Packer measure(nullptr, sizeof(PRINTER_ENUM_VALUESW) * all.size());
    fill(measure);
    *pcbEnumValues = static_cast<DWORD>(measure.size());
    // On this return the count is still 0 from above, while the size needed is already set.
    if (measure.size() > cbEnumValues || (!pEnumValues && !all.empty())) return ERROR_MORE_DATA;
    if (pEnumValues) {
      Packer write(pEnumValues, sizeof(PRINTER_ENUM_VALUESW) * all.size());
      fill(write);
    }
    *pnEnumValues = static_cast<DWORD>(all.size());
    return ERROR_SUCCESS;
  });
}

// Lists the direct children of a key as null-terminated names with one more null at the end.
WINBASEAPI DWORD WINAPI EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                                        LPDWORD pcbSubkey) {
  return Guard([&]() -> DWORD {
    std::u16string printer;
    if (DWORD e = Queue(hPrinter, 0, printer)) return e;
    if (!pKeyName || !pcbSubkey) return ERROR_INVALID_PARAMETER;
    std::u16string key = NormalizeKey(pKeyName);
    if (!KeyExists(printer, key)) return ERROR_FILE_NOT_FOUND;
    Stmt s(Db(), "SELECT key FROM spl_keys WHERE printer=? ORDER BY rowid");
    s.Bind(1, printer);
    std::u16string list;
    // For key "A" the rows "A", "A\B", "A\B\C" and "AB" yield just "B": the first and last are no
    // longer than the prefix "A\", and the third has a further separator after it.
    std::u16string prefix = key.empty() ? std::u16string() : key + u"\\";
    while (s.Step()) {
      std::u16string k = s.Text(0);
      if (k.size() <= prefix.size() || !platform::EqualsNoCase(k.substr(0, prefix.size()), prefix)) continue;
      std::u16string rest = k.substr(prefix.size());
      if (rest.find(u'\\') != std::u16string::npos) continue;
      list += rest;
      list.push_back(u'\0');
    }
    list.push_back(u'\0');
    if (list.size() == 1) list.clear(), list.push_back(u'\0');
    // Children "X" and "Y" give X, null, Y, null, null: 5 characters, so 10 bytes.
    DWORD need = static_cast<DWORD>(list.size() * 2);
    *pcbSubkey = need;
    if (!pSubkey || cbSubkey < need) return ERROR_MORE_DATA;
    std::memcpy(pSubkey, list.data(), need);
    return ERROR_SUCCESS;
  });
}

WINBASEAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName) {
  return Guard([&] { return DeleteValue(hPrinter, kDriverDataKey, pValueName); });
}

WINBASEAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return Guard([&]() -> DWORD {
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    return DeleteValue(hPrinter, pKeyName, pValueName);
  });
}

// Deletes a key with its values and everything below it. The root is refused, so this call can't
// empty a whole queue.
WINBASEAPI DWORD WINAPI DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName) {
  return Guard([&]() -> DWORD {
    std::u16string printer;
    if (DWORD e = Queue(hPrinter, PRINTER_ACCESS_ADMINISTER, printer)) return e;
    if (!pKeyName) return ERROR_INVALID_PARAMETER;
    std::u16string key = NormalizeKey(pKeyName);
    if (key.empty()) return ERROR_INVALID_PARAMETER;
    if (!KeyExists(printer, key)) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = Db();
    platform::store::Transaction tx(db);
    std::string below = platform::ToUtf8(key) + "\\%";
    // The equality takes the key itself and the LIKE takes its descendants. Naming '|' as the
    // escape character leaves the backslash an ordinary character in the pattern.
    Stmt a(db, "DELETE FROM spl_data WHERE printer=?1 AND (key=?2 OR key LIKE ?3 ESCAPE '|')");
    Stmt b(db, "DELETE FROM spl_keys WHERE printer=?1 AND (key=?2 OR key LIKE ?3 ESCAPE '|')");
    // LIKE wildcards inside the key name itself are escaped.
    std::string esc;
    for (char c : platform::ToUtf8(key)) {
      // Key "A_1" becomes "A|_1"; unescaped, its pattern would also match keys below "AB1". These
      // three are ASCII, so they never occur inside a multi-byte UTF-8 character and a scan by
      // bytes is enough.
      if (c == '%' || c == '_' || c == '|') esc.push_back('|');
      esc.push_back(c);
    }
    below = esc + "\\%";
    a.Bind(1, printer).Bind(2, key).Bind(3, below);
    b.Bind(1, printer).Bind(2, key).Bind(3, below);
    if (!tx.ok() || !a.Run() || !b.Run() || !tx.Commit()) return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
  });
}
