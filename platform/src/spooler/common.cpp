// The spooler's tables, statement helpers, names, handles and the buffer packer.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/identity.h"
#include "spooler_internal.h"

namespace platform::spooler {

namespace {

// Built-in forms in paper-number order (sizes in thousandths of a millimetre).
struct BuiltinForm {
  const char* name;
  LONG cx, cy;
};
constexpr BuiltinForm kBuiltinForms[] = {
    {"Letter", 215900, 279400},
    {"Letter Small", 215900, 279400},
    {"Tabloid", 279400, 431800},
    {"Ledger", 431800, 279400},
    {"Legal", 215900, 355600},
    {"Statement", 139700, 215900},
    {"Executive", 184150, 266700},
    {"A3", 297000, 420000},
    {"A4", 210000, 297000},
    {"A4 Small", 210000, 297000},
    {"A5", 148000, 210000},
    {"B4 (JIS)", 257000, 364000},
    {"B5 (JIS)", 182000, 257000},
    {"Folio", 215900, 330200},
    {"Quarto", 215000, 275000},
    {"10x14", 254000, 355600},
    {"11x17", 279400, 431800},
    {"Note", 215900, 279400},
    {"Envelope #9", 98425, 225425},
    {"Envelope #10", 104775, 241300},
    {"Envelope #11", 114300, 263525},
    {"Envelope #12", 120650, 279400},
    {"Envelope #14", 127000, 292100},
    {"C size sheet", 431800, 558800},
    {"D size sheet", 558800, 863600},
    {"E size sheet", 863600, 1117600},
    {"Envelope DL", 110000, 220000},
    {"Envelope C5", 162000, 229000},
    {"Envelope C3", 324000, 458000},
    {"Envelope C4", 229000, 324000},
    {"Envelope C6", 114000, 162000},
    {"Envelope C65", 114000, 229000},
    {"Envelope B4", 250000, 353000},
    {"Envelope B5", 176000, 250000},
    {"Envelope B6", 176000, 125000},
    {"Envelope", 110000, 230000},
    {"Envelope Monarch", 98425, 190500},
    {"6 3/4 Envelope", 92075, 165100},
    {"US Std Fanfold", 377825, 279400},
    {"German Std Fanfold", 215900, 304800},
    {"German Legal Fanfold", 215900, 330200},
    {"B4 (ISO)", 250000, 353000},
    {"Japanese Postcard", 100000, 148000},
    {"9x11", 228600, 279400},
    {"10x11", 254000, 279400},
    {"15x11", 381000, 279400},
    {"Envelope Invite", 220000, 220000},
    {"A2", 420000, 594000},
    {"A6", 105000, 148000},
    {"B6 (JIS)", 128000, 182000},
};

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS spl_printers(
  name TEXT PRIMARY KEY COLLATE NOCASE, server TEXT NOT NULL DEFAULT '', share TEXT NOT NULL DEFAULT '',
  port TEXT NOT NULL DEFAULT '', driver TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL DEFAULT '', sepfile TEXT NOT NULL DEFAULT '', printproc TEXT NOT NULL DEFAULT '',
  datatype TEXT NOT NULL DEFAULT '', params TEXT NOT NULL DEFAULT '', attributes INTEGER NOT NULL DEFAULT 0,
  priority INTEGER NOT NULL DEFAULT 1, defpriority INTEGER NOT NULL DEFAULT 1, starttime INTEGER NOT NULL DEFAULT 0,
  untiltime INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 0, dnstimeout INTEGER NOT NULL DEFAULT 15000,
  txretry INTEGER NOT NULL DEFAULT 45000, devmode BLOB);
CREATE TABLE IF NOT EXISTS spl_user_devmodes(printer TEXT COLLATE NOCASE, sid TEXT, devmode BLOB,
  PRIMARY KEY(printer, sid));
CREATE TABLE IF NOT EXISTS spl_keys(printer TEXT COLLATE NOCASE, key TEXT COLLATE NOCASE, PRIMARY KEY(printer, key));
CREATE TABLE IF NOT EXISTS spl_data(printer TEXT COLLATE NOCASE, key TEXT COLLATE NOCASE, name TEXT COLLATE NOCASE,
  type INTEGER, data BLOB, PRIMARY KEY(printer, key, name));
CREATE TABLE IF NOT EXISTS spl_drivers(name TEXT COLLATE NOCASE, env TEXT COLLATE NOCASE, version INTEGER,
  driverpath TEXT, datafile TEXT, configfile TEXT, helpfile TEXT, depfiles BLOB, monitor TEXT, defdatatype TEXT,
  prevnames BLOB, driverdate INTEGER, driverversion INTEGER, mfg TEXT, oemurl TEXT, hwid TEXT, provider TEXT,
  printproc TEXT, vendorsetup TEXT, colorprofiles BLOB, infpath TEXT, drvattributes INTEGER, coredeps BLOB,
  PRIMARY KEY(name, env));
CREATE TABLE IF NOT EXISTS spl_ports(name TEXT PRIMARY KEY COLLATE NOCASE, monitor TEXT, description TEXT,
  type INTEGER);
CREATE TABLE IF NOT EXISTS spl_monitors(name TEXT PRIMARY KEY COLLATE NOCASE, env TEXT, dll TEXT);
CREATE TABLE IF NOT EXISTS spl_forms(name TEXT PRIMARY KEY COLLATE NOCASE, seq INTEGER, flags INTEGER, cx INTEGER,
  cy INTEGER, l INTEGER, t INTEGER, r INTEGER, b INTEGER, keyword TEXT);
CREATE TABLE IF NOT EXISTS spl_jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT COLLATE NOCASE,
  machine TEXT, user TEXT, sid TEXT, document TEXT, notify TEXT, datatype TEXT, printproc TEXT, params TEXT,
  driver TEXT, devmode BLOB, statustext TEXT, status INTEGER, priority INTEGER, position INTEGER,
  starttime INTEGER, untiltime INTEGER, totalpages INTEGER, size INTEGER, submitted INTEGER, pagesprinted INTEGER,
  outputfile TEXT, seq INTEGER);
CREATE TABLE IF NOT EXISTS spl_settings(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS spl_owners(printer TEXT PRIMARY KEY COLLATE NOCASE, sid TEXT);
CREATE TABLE IF NOT EXISTS spl_async_listeners(pid INTEGER, id INTEGER, socket TEXT, printer TEXT, type BLOB,
  sid TEXT, allusers INTEGER, PRIMARY KEY(pid, id));
INSERT OR IGNORE INTO spl_ports VALUES('FILE:','Local Port','Local Port',1),('LPT1:','Local Port','Local Port',3),
  ('LPT2:','Local Port','Local Port',3),('LPT3:','Local Port','Local Port',3),('COM1:','Local Port','Local Port',3),
  ('USB001','USB Monitor','Virtual printer port for USB',1);
INSERT OR IGNORE INTO spl_monitors VALUES('Local Port','Windows x64','localspl.dll'),
  ('Standard TCP/IP Port','Windows x64','tcpmon.dll'),('USB Monitor','Windows x64','usbmon.dll'),
  ('WSD Port','Windows x64','WSDMon.dll');
)SQL";

bool SeedForms(sqlite3* db) {
  Stmt count(db, "SELECT COUNT(*) FROM spl_forms WHERE flags=1");
  if (!count.Step() || count.Int(0) > 0) return true;
  platform::store::Transaction tx(db);
  if (!tx.ok()) return false;
  int seq = 1;
  for (const auto& f : kBuiltinForms) {
    Stmt ins(db, "INSERT OR IGNORE INTO spl_forms VALUES(?,?,1,?,?,0,0,?,?,NULL)");
    ins.Bind(1, std::string(f.name)).Bind(2, seq++).Bind(3, f.cx).Bind(4, f.cy).Bind(5, f.cx).Bind(6, f.cy);
    if (!ins.Run()) return false;
  }
  return tx.Commit();
}

}  // namespace

sqlite3* Db() {
  sqlite3* db = store::Db();
  if (!db) return nullptr;
  if (!store::EnsureSchema("spooler", kSchema)) return nullptr;
  thread_local sqlite3* seeded = nullptr;
  if (seeded != db) {
    if (!SeedForms(db)) return nullptr;
    seeded = db;
  }
  return db;
}

Stmt::Stmt(sqlite3* db, const char* sql) : st_(platform::store::Prepare(db, sql)) {}
Stmt::~Stmt() { platform::store::Release(st_); }
Stmt& Stmt::Bind(int i, const std::u16string& v) { return Bind(i, platform::ToUtf8(v)); }
Stmt& Stmt::Bind(int i, const std::string& v) {
  if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  return *this;
}
Stmt& Stmt::Bind(int i, int64_t v) {
  if (st_) sqlite3_bind_int64(st_, i, v);
  return *this;
}
Stmt& Stmt::BindBlob(int i, const void* data, size_t size) {
  if (st_) sqlite3_bind_blob(st_, i, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}
Stmt& Stmt::BindNull(int i) {
  if (st_) sqlite3_bind_null(st_, i);
  return *this;
}
bool Stmt::Step() {
  if (!st_) return false;
  rc_ = sqlite3_step(st_);
  return rc_ == SQLITE_ROW;
}
bool Stmt::Run() {
  if (!st_) return false;
  do {
    rc_ = sqlite3_step(st_);
  } while (rc_ == SQLITE_ROW);
  return rc_ == SQLITE_DONE;
}
std::u16string Stmt::Text(int col) const {
  const unsigned char* t = sqlite3_column_text(st_, col);
  if (!t) return {};
  return platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st_, col)));
}
std::optional<std::u16string> Stmt::OptText(int col) const {
  if (IsNull(col)) return std::nullopt;
  return Text(col);
}
int64_t Stmt::Int(int col) const { return sqlite3_column_int64(st_, col); }
std::vector<BYTE> Stmt::Blob(int col) const {
  const BYTE* p = static_cast<const BYTE*>(sqlite3_column_blob(st_, col));
  int n = sqlite3_column_bytes(st_, col);
  if (!p || n <= 0) return {};
  return std::vector<BYTE>(p, p + n);
}
bool Stmt::IsNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

std::u16string MultiSz(LPCWSTR p) {
  if (!p) return {};
  const char16_t* q = p;
  while (*q) q += std::char_traits<char16_t>::length(q) + 1;
  return std::u16string(p, q - p + 1);
}

std::vector<std::u16string> SplitMultiSz(const std::u16string& list) {
  std::vector<std::u16string> out;
  size_t i = 0;
  while (i < list.size() && list[i]) {
    size_t e = list.find(u'\0', i);
    if (e == std::u16string::npos) e = list.size();
    out.push_back(list.substr(i, e - i));
    i = e + 1;
  }
  return out;
}

std::u16string LocalServerName() { return u"\\\\" + platform::ComputerName(); }

bool IsLocalServer(const std::u16string& server) {
  std::u16string s = server;
  while (!s.empty() && s[0] == u'\\') s.erase(0, 1);
  if (s.empty()) return true;
  return platform::EqualsNoCase(s, platform::ComputerName()) || platform::EqualsNoCase(s, u"localhost") ||
         s == u"127.0.0.1" || s == u".";
}

namespace {
PrinterRecord ReadPrinterRow(const Stmt& s) {
  PrinterRecord p;
  p.name = s.Text(0);
  p.server = s.Text(1);
  p.share = s.Text(2);
  p.port = s.Text(3);
  p.driver = s.Text(4);
  p.comment = s.Text(5);
  p.location = s.Text(6);
  p.sepFile = s.Text(7);
  p.printProcessor = s.Text(8);
  p.datatype = s.Text(9);
  p.parameters = s.Text(10);
  p.attributes = static_cast<DWORD>(s.Int(11));
  p.priority = static_cast<DWORD>(s.Int(12));
  p.defaultPriority = static_cast<DWORD>(s.Int(13));
  p.startTime = static_cast<DWORD>(s.Int(14));
  p.untilTime = static_cast<DWORD>(s.Int(15));
  p.status = static_cast<DWORD>(s.Int(16));
  p.dnsTimeout = static_cast<DWORD>(s.Int(17));
  p.txRetry = static_cast<DWORD>(s.Int(18));
  p.devmode = s.Blob(19);
  return p;
}
constexpr const char* kPrinterCols =
    "SELECT name,server,share,port,driver,comment,location,sepfile,printproc,datatype,params,attributes,priority,"
    "defpriority,starttime,untiltime,status,dnstimeout,txretry,devmode FROM spl_printers";
}  // namespace

std::optional<PrinterRecord> LoadPrinter(const std::u16string& name) {
  static auto& records = *new store::ReadCache<std::u16string, std::optional<PrinterRecord>>;
  sqlite3* db = Db();
  return records.Get(db, name, [&](bool& keep) -> std::optional<PrinterRecord> {
    static const std::string sql = std::string(kPrinterCols) + " WHERE name=?";
    Stmt s(db, sql.c_str());
    s.Bind(1, name);
    if (!s.Step()) {
      keep = !s.Failed();
      return std::nullopt;
    }
    return ReadPrinterRow(s);
  });
}

bool PrinterExists(const std::u16string& name) {
  static auto& queues = *new store::ReadCache<std::u16string, bool>;
  sqlite3* db = Db();
  return queues.Get(db, name, [&](bool& keep) {
    Stmt s(db, "SELECT 1 FROM spl_printers WHERE name=?");
    s.Bind(1, name);
    const bool found = s.Step();
    keep = found || !s.Failed();
    return found;
  });
}

std::vector<PrinterRecord> LoadPrinters() {
  std::vector<PrinterRecord> out;
  Stmt s(Db(), (std::string(kPrinterCols) + " ORDER BY rowid").c_str());
  while (s.Step()) out.push_back(ReadPrinterRow(s));
  return out;
}

std::u16string FullPrinterName(const PrinterRecord& p) { return p.name; }

DWORD CountJobs(const std::u16string& printer) {
  Stmt s(Db(), "SELECT COUNT(*) FROM spl_jobs WHERE printer=?");
  s.Bind(1, printer);
  return s.Step() ? static_cast<DWORD>(s.Int(0)) : 0;
}

namespace {
std::mutex g_renamedLock;
std::map<std::u16string, std::u16string> g_renamed;  // old name -> new name
}  // namespace

void NoteQueueRenamed(const std::u16string& from, const std::u16string& to) {
  std::lock_guard<std::mutex> lock(g_renamedLock);
  g_renamed[from] = to;
  g_renamed.erase(to);  // a queue named so again is that queue
}

std::shared_ptr<PrinterHandle> GetHandle(HANDLE h) {
  if (!h) return nullptr;
  auto p = platform::LookupHandleAs<PrinterHandle>(h);
  if (p && (p->kind == HandleKind::Printer || p->kind == HandleKind::Job)) {
    std::lock_guard<std::mutex> lock(g_renamedLock);
    if (!g_renamed.empty()) {
      // Follow the renames only while the handle's name names no queue.
      for (int hops = 0; hops < 16; ++hops) {
        auto it = g_renamed.find(p->printer);
        if (it == g_renamed.end() || PrinterExists(p->printer)) break;
        p->printer = it->second;
      }
    }
  }
  return p;
}

namespace {
// The handle's checks; with look, also that its queue is still there (and,
// with record, that queue's record).
std::shared_ptr<PrinterHandle> CheckedQueueHandle(HANDLE h, ACCESS_MASK need, bool look, PrinterRecord* record,
                                                  DWORD* error) {
  auto p = GetHandle(h);
  DWORD e = ERROR_SUCCESS;
  if (!p || (p->kind != HandleKind::Printer && p->kind != HandleKind::Job)) {
    e = ERROR_INVALID_HANDLE;
  } else if ((p->access & need) != need) {
    e = ERROR_ACCESS_DENIED;
  } else if (look && record) {
    if (auto r = LoadPrinter(p->printer))
      *record = std::move(*r);
    else
      e = ERROR_INVALID_PRINTER_NAME;
  } else if (look && !PrinterExists(p->printer)) {
    e = ERROR_INVALID_PRINTER_NAME;
  }
  if (e != ERROR_SUCCESS) {
    if (error)
      *error = e;
    else
      SetLastError(e);
    return nullptr;
  }
  return p;
}
}  // namespace

std::shared_ptr<PrinterHandle> QueueHandle(HANDLE h, ACCESS_MASK need, DWORD* error) {
  return CheckedQueueHandle(h, need, true, nullptr, error);
}

std::shared_ptr<PrinterHandle> QueueHandle(HANDLE h, ACCESS_MASK need, PrinterRecord* record, DWORD* error) {
  return CheckedQueueHandle(h, need, true, record, error);
}

std::shared_ptr<PrinterHandle> QueueHandleUnchecked(HANDLE h, ACCESS_MASK need, DWORD* error) {
  return CheckedQueueHandle(h, need, false, nullptr, error);
}

namespace {
// The identity a request of the package monitor's pipe runs as: its
// caller's, not this process's.
thread_local const platform::UserIdentity* tPipeCaller = nullptr;
}  // namespace

bool CallerIsAdmin() { return tPipeCaller ? tPipeCaller->administrator : !platform::IsRestrictedUser(); }

platform::UserIdentity CallerIdentity() { return tPipeCaller ? *tPipeCaller : platform::CurrentUser(); }

PipeCallerScope::PipeCallerScope(const platform::UserIdentity& caller) : previous_(tPipeCaller) {
  tPipeCaller = &caller;
}
PipeCallerScope::~PipeCallerScope() { tPipeCaller = previous_; }

LPWSTR Packer::Chars(const char16_t* s, size_t count) {
  var_ = (var_ + 1) & ~size_t(1);
  LPWSTR p = nullptr;
  if (base_) {
    p = reinterpret_cast<LPWSTR>(base_ + var_);
    std::memcpy(p, s, count * sizeof(char16_t));
  }
  var_ += count * sizeof(char16_t);
  return p;
}

LPSTR Packer::Narrow(const std::string& s) {
  LPSTR p = nullptr;
  if (base_) {
    p = reinterpret_cast<LPSTR>(base_ + var_);
    std::memcpy(p, s.c_str(), s.size() + 1);
  }
  var_ += s.size() + 1;
  return p;
}

BYTE* Packer::Bytes(const void* data, size_t size, size_t align) {
  var_ = (var_ + align - 1) & ~(align - 1);
  BYTE* p = nullptr;
  if (base_) {
    p = base_ + var_;
    if (size) std::memcpy(p, data, size);
  }
  var_ += size;
  return p;
}

BOOL PackBuffer(LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded, size_t fixedTotal,
                const std::function<void(Packer&)>& fill) {
  if (!pcbNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Packer measure(nullptr, fixedTotal);
  fill(measure);
  size_t need = measure.size();
  *pcbNeeded = static_cast<DWORD>(need);
  if (!buf && cbBuf) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (!buf || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buf, fixedTotal);
  fill(write);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace platform::spooler
