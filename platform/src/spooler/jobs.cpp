// Jobs: documents spooled to the spool folder and delivered to the queue's
// port when they end (or are resumed), their records, control and order.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/spool_data.h"
#include "spooler_internal.h"

using namespace platform::spooler;

namespace {

// Appends the bytes to a job's file (made owner-only when it is new); false
// when not all of them could be written.
bool AppendOwnerOnly(const std::string& path, const void* data, size_t size) {
  const int fd = platform::OpenOwnerOnlyFile(path, true);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return close(fd) == 0 && size == 0;
}

}  // namespace

namespace platform::spooler {

bool DespoolContext::Append(const void* data, size_t size) {
  std::lock_guard<std::mutex> lock(outputLock_);
  if (outputFd_ < 0) outputFd_ = platform::OpenOwnerOnlyFile(output, true);
  if (outputFd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(outputFd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    size -= static_cast<size_t>(n);
  }
  if (size) outputFailed_ = true;
  return size == 0;
}

bool DespoolContext::CloseOutput() {
  std::lock_guard<std::mutex> lock(outputLock_);
  bool ok = !outputFailed_;
  if (outputFd_ >= 0 && close(outputFd_) != 0) ok = false;
  outputFd_ = -1;
  outputFailed_ = false;
  return ok;
}

DespoolContext::~DespoolContext() { CloseOutput(); }

}  // namespace platform::spooler

namespace {

struct JobRecord {
  DWORD id = 0;
  std::u16string printer, machine, user, sid, document, notify, datatype, printProc, params, driver, statusText;
  std::vector<BYTE> devmode;
  DWORD status = 0, priority = 1, position = 0, startTime = 0, untilTime = 0, totalPages = 0, size = 0;
  DWORD pagesPrinted = 0;
  int64_t submitted = 0;  // milliseconds since 1970, UTC
  std::u16string outputFile;
};

constexpr const char* kJobCols =
    "SELECT id,printer,machine,user,sid,document,notify,datatype,printproc,params,driver,devmode,statustext,status,"
    "priority,starttime,untiltime,totalpages,size,submitted,pagesprinted,outputfile FROM spl_jobs";

JobRecord ReadJob(const Stmt& s) {
  JobRecord j;
  j.id = static_cast<DWORD>(s.Int(0));
  j.printer = s.Text(1);
  j.machine = s.Text(2);
  j.user = s.Text(3);
  j.sid = s.Text(4);
  j.document = s.Text(5);
  j.notify = s.Text(6);
  j.datatype = s.Text(7);
  j.printProc = s.Text(8);
  j.params = s.Text(9);
  j.driver = s.Text(10);
  j.devmode = s.Blob(11);
  j.statusText = s.Text(12);
  j.status = static_cast<DWORD>(s.Int(13));
  j.priority = static_cast<DWORD>(s.Int(14));
  j.startTime = static_cast<DWORD>(s.Int(15));
  j.untilTime = static_cast<DWORD>(s.Int(16));
  j.totalPages = static_cast<DWORD>(s.Int(17));
  j.size = static_cast<DWORD>(s.Int(18));
  j.submitted = s.Int(19);
  j.pagesPrinted = static_cast<DWORD>(s.Int(20));
  j.outputFile = s.Text(21);
  return j;
}

// The queue's jobs in print order, with their positions.
std::vector<JobRecord> QueueJobs(const std::u16string& printer) {
  std::vector<JobRecord> out;
  Stmt s(Db(), (std::string(kJobCols) + " WHERE printer=? ORDER BY seq, id").c_str());
  s.Bind(1, printer);
  while (s.Step()) {
    out.push_back(ReadJob(s));
    out.back().position = static_cast<DWORD>(out.size());
  }
  return out;
}

std::optional<JobRecord> LoadJob(const std::u16string& printer, DWORD id) {
  for (auto& j : QueueJobs(printer))
    if (j.id == id) return j;
  return std::nullopt;
}

SYSTEMTIME ToSystemTime(int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = static_cast<WORD>(ms % 1000);
  return st;
}

size_t JobLevelSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(JOB_INFO_1W);
    case 2: return sizeof(JOB_INFO_2W);
    case 3: return sizeof(JOB_INFO_3);
    default: return 0;
  }
}

void PackJob(Packer& pk, DWORD level, const JobRecord& j, DWORD nextId) {
  if (level == 1) {
    auto* r = pk.Record<JOB_INFO_1W>();
    r->JobId = j.id;
    r->pPrinterName = pk.String(j.printer);
    r->pMachineName = pk.String(j.machine);
    r->pUserName = pk.String(j.user);
    r->pDocument = pk.String(j.document);
    r->pDatatype = pk.String(j.datatype);
    r->pStatus = j.statusText.empty() ? nullptr : pk.String(j.statusText);
    r->Status = j.status;
    r->Priority = j.priority;
    r->Position = j.position;
    r->TotalPages = j.totalPages;
    r->PagesPrinted = j.pagesPrinted;
    r->Submitted = ToSystemTime(j.submitted);
  } else if (level == 2) {
    auto* r = pk.Record<JOB_INFO_2W>();
    r->JobId = j.id;
    r->pPrinterName = pk.String(j.printer);
    r->pMachineName = pk.String(j.machine);
    r->pUserName = pk.String(j.user);
    r->pDocument = pk.String(j.document);
    r->pNotifyName = pk.String(j.notify);
    r->pDatatype = pk.String(j.datatype);
    r->pPrintProcessor = pk.String(j.printProc);
    r->pParameters = pk.String(j.params);
    r->pDriverName = pk.String(j.driver);
    r->pDevMode = j.devmode.empty() ? nullptr
                                    : reinterpret_cast<LPDEVMODEW>(pk.Bytes(j.devmode.data(), j.devmode.size(), 8));
    r->pStatus = j.statusText.empty() ? nullptr : pk.String(j.statusText);
    r->Status = j.status;
    r->Priority = j.priority;
    r->Position = j.position;
    r->StartTime = j.startTime;
    r->UntilTime = j.untilTime;
    r->TotalPages = j.totalPages;
    r->Size = j.size;
    r->Submitted = ToSystemTime(j.submitted);
    r->PagesPrinted = j.pagesPrinted;
  } else {
    auto* r = pk.Record<JOB_INFO_3>();
    r->JobId = j.id;
    r->NextJobId = nextId;
  }
}

bool SetStatus(DWORD id, DWORD set, DWORD clear, const std::u16string* text = nullptr) {
  Stmt s(Db(), text ? "UPDATE spl_jobs SET status=(status & ~?2) | ?1, statustext=?4 WHERE id=?3"
                    : "UPDATE spl_jobs SET status=(status & ~?2) | ?1 WHERE id=?3");
  s.Bind(1, set).Bind(2, clear).Bind(3, id);
  if (text) s.Bind(4, *text);
  return s.Run();
}

BOOL Fail(DWORD e) {
  SetLastError(e);
  return FALSE;
}

template <class F>
BOOL GuardB(F&& f) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// A new job on the queue, with its empty spool file.
DWORD CreateJob(PrinterHandle& h, const std::u16string& document, const std::u16string& output,
                const std::u16string& datatype, DWORD status) {
  auto p = LoadPrinter(h.printer);
  std::vector<BYTE> dm = h.devmode.empty() ? p->devmode : h.devmode;
  auto user = platform::CurrentUser();
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  sqlite3* db = Db();
  platform::store::Transaction tx(db);
  Stmt s(db,
         "INSERT INTO spl_jobs(printer,machine,user,sid,document,notify,datatype,printproc,params,driver,devmode,"
         "statustext,status,priority,position,starttime,untiltime,totalpages,size,submitted,pagesprinted,outputfile,"
         "seq) VALUES(?,?,?,?,?,?,?,?,?,?,?,'',?,?,0,?,?,0,0,?,0,?,(SELECT IFNULL(MAX(seq),0)+1 FROM spl_jobs))");
  s.Bind(1, p->name).Bind(2, LocalServerName()).Bind(3, user.name).Bind(4, user.sid).Bind(5, document);
  s.Bind(6, user.name).Bind(7, datatype).Bind(8, p->printProcessor).Bind(9, p->parameters).Bind(10, p->driver);
  s.BindBlob(11, dm.data(), dm.size()).Bind(12, status).Bind(13, p->defaultPriority).Bind(14, p->startTime);
  s.Bind(15, p->untilTime).Bind(16, now).Bind(17, output);
  if (!tx.ok() || !s.Run()) return 0;
  DWORD id = static_cast<DWORD>(sqlite3_last_insert_rowid(db));
  if (!tx.Commit()) return 0;
  platform::EnsureWindowsDirectory(platform::SpoolPrintersDir());
  std::string path = SpoolFilePath(id);
  // A held job's spool file may carry its PIN: the owner's alone.
  const int fd = platform::OpenOwnerOnlyFile(path, false);
  if (fd < 0) {
    RemoveJob(id);
    return 0;
  }
  close(fd);
  return id;
}

bool CanControl(const PrinterHandle& h, const JobRecord& j) {
  return (h.access & PRINTER_ACCESS_ADMINISTER) || j.sid == platform::CurrentUser().sid;
}

}  // namespace

namespace platform::spooler {

std::string SpoolFilePath(DWORD jobId) {
  char name[32];
  std::snprintf(name, sizeof name, "\\%05u.SPL", jobId);
  auto p = platform::MapWindowsPath(platform::SpoolPrintersDir() + platform::FromUtf8(name));
  return p ? *p : std::string();
}

void RemoveJob(DWORD id) {
  Stmt s(Db(), "DELETE FROM spl_jobs WHERE id=?");
  s.Bind(1, id);
  s.Run();
  // What the package monitor kept of the job goes with it, so no later job
  // of the same id inherits it and the table does not grow.
  ForgetJobInformation(id);
  std::error_code ec;
  std::string path = SpoolFilePath(id);
  if (!path.empty()) std::filesystem::remove(path, ec);
}

// Jobs are printed by the despooler; these only tell it that one is ready.
void DeliverJob(DWORD) { KickDespooler(); }

void DeliverWaitingJobs(const std::u16string&) { KickDespooler(); }

void DeleteJobsOf(const std::u16string& printer) {
  for (auto& j : QueueJobs(printer)) RemoveJob(j.id);
}

}  // namespace platform::spooler

WINBASEAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  try {
    auto h = QueueHandle(hPrinter, PRINTER_ACCESS_USE);
    if (!h) return 0;
    if (h->kind != HandleKind::Printer) return SetLastError(ERROR_INVALID_HANDLE), 0;
    if (Level != 1) return SetLastError(ERROR_INVALID_LEVEL), 0;
    if (!pDocInfo) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    if (h->job) return SetLastError(ERROR_INVALID_PRINTER_STATE), 0;
    if (auto ctx = CurrentDespoolContext()) {
      // The print processor's document is the job being printed.
      h->job = ctx->job;
      h->despool = ctx;
      h->addJob = false;
      h->inPage = false;
      SetLastError(ERROR_SUCCESS);
      return ctx->job;
    }
    auto* di = reinterpret_cast<DOC_INFO_1W*>(pDocInfo);
    auto p = LoadPrinter(h->printer);
    std::u16string datatype = di->pDatatype && *di->pDatatype ? std::u16string(di->pDatatype)
                              : !h->datatype.empty()          ? h->datatype
                                                              : p->datatype;
    DWORD id = CreateJob(*h, Str(di->pDocName), Str(di->pOutputFile), datatype, JOB_STATUS_SPOOLING);
    if (!id) return SetLastError(ERROR_CANTWRITE), 0;
    h->job = id;
    h->addJob = false;
    h->inPage = false;
    SetLastError(ERROR_SUCCESS);
    return id;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    if (!h->job || h->kind != HandleKind::Printer) return Fail(ERROR_SPL_NO_STARTDOC);
    if (h->despool) {
      h->inPage = true;
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    Stmt s(Db(), "UPDATE spl_jobs SET totalpages=totalpages+1 WHERE id=?");
    s.Bind(1, h->job);
    s.Run();
    if (sqlite3_changes(Db()) == 0) return Fail(ERROR_PRINT_CANCELLED);
    h->inPage = true;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    if (!h->job || h->kind != HandleKind::Printer) return Fail(ERROR_SPL_NO_STARTDOC);
    h->inPage = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return GuardB([&]() -> BOOL {
    if (pcWritten) *pcWritten = 0;
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    if (!h->job || h->kind != HandleKind::Printer || h->addJob) return Fail(ERROR_SPL_NO_STARTDOC);
    if (h->despool) {
      if (!h->despool->Append(pBuf, cbBuf)) return Fail(ERROR_DISK_FULL);
      *pcWritten = cbBuf;
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    auto j = LoadJob(h->printer, h->job);
    if (!j || (j->status & JOB_STATUS_DELETING)) return Fail(ERROR_PRINT_CANCELLED);
    if (!AppendOwnerOnly(SpoolFilePath(h->job), pBuf, cbBuf)) return Fail(ERROR_DISK_FULL);
    Stmt s(Db(), "UPDATE spl_jobs SET size=size+? WHERE id=?");
    s.Bind(1, cbBuf).Bind(2, h->job);
    s.Run();
    *pcWritten = cbBuf;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

namespace platform {

BOOL RewritePrinterData(HANDLE hPrinter, uint64_t back, const void* data, DWORD size) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    if (!h->job || h->kind != HandleKind::Printer || h->addJob) return Fail(ERROR_SPL_NO_STARTDOC);
    if ((!data && size) || back < size) return Fail(ERROR_INVALID_PARAMETER);
    const std::string path = h->despool ? h->despool->output : SpoolFilePath(h->job);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(ERROR_SPOOL_FILE_NOT_FOUND);
    struct stat st {};
    if (fstat(fd, &st) != 0 || back > static_cast<uint64_t>(st.st_size)) {
      close(fd);
      return Fail(ERROR_INVALID_PARAMETER);
    }
    off_t at = static_cast<off_t>(static_cast<uint64_t>(st.st_size) - back);
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
      const ssize_t n = pwrite(fd, p, left, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      at += n;
      left -= static_cast<size_t>(n);
    }
    if (close(fd) != 0 || left) return Fail(ERROR_DISK_FULL);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

std::string JobDataPath(HANDLE hJob) {
  try {
    auto h = GetHandle(hJob);
    if (!h || h->kind != HandleKind::Job || !h->job) return {};
    return SpoolFilePath(h->job);
  } catch (...) {
    return {};
  }
}

}  // namespace platform

WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    if (!h->job || h->kind != HandleKind::Printer) return Fail(ERROR_SPL_NO_STARTDOC);
    DWORD id = h->job;
    h->job = 0;
    h->inPage = false;
    if (h->despool) {
      h->despool.reset();
      SetLastError(ERROR_SUCCESS);
      return TRUE;
    }
    if (!LoadJob(h->printer, id)) return Fail(ERROR_PRINT_CANCELLED);
    SetStatus(id, 0, JOB_STATUS_SPOOLING);
    DeliverJob(id);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    if (!h->job) return Fail(ERROR_SPL_NO_STARTDOC);
    if (h->despool) {
      // The processor gave up: nothing of the job reaches the port.
      h->despool->aborted = true;
      h->despool.reset();
    } else {
      RemoveJob(h->job);
    }
    h->job = 0;
    h->inPage = false;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI ReadPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead) {
  return GuardB([&]() -> BOOL {
    if (pNoBytesRead) *pNoBytesRead = 0;
    auto h = GetHandle(hPrinter);
    if (!h || h->kind != HandleKind::Job) return Fail(ERROR_INVALID_HANDLE);
    if (!pNoBytesRead || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    std::ifstream f(SpoolFilePath(h->job), std::ios::binary);
    if (!f) return Fail(ERROR_SPOOL_FILE_NOT_FOUND);
    f.seekg(static_cast<std::streamoff>(h->readPos));
    f.read(static_cast<char*>(pBuf), cbBuf);
    DWORD n = static_cast<DWORD>(f.gcount());
    h->readPos += n;
    *pNoBytesRead = n;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI AddJobW(HANDLE hPrinter, DWORD Level, LPBYTE pData, DWORD cbBuf, LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, PRINTER_ACCESS_USE);
    if (!h) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    if (h->job) return Fail(ERROR_INVALID_PRINTER_STATE);
    // The size does not depend on the id: ids are written with at least five digits.
    std::u16string sample = platform::SpoolPrintersDir() + u"\\00000.SPL";
    Packer measure(nullptr, sizeof(ADDJOB_INFO_1W));
    measure.Record<ADDJOB_INFO_1W>();
    measure.String(sample);
    *pcbNeeded = static_cast<DWORD>(measure.size());
    if (!pData || cbBuf < measure.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto p = LoadPrinter(h->printer);
    DWORD id = CreateJob(*h, u"", u"", h->datatype.empty() ? p->datatype : h->datatype, JOB_STATUS_SPOOLING);
    if (!id) return Fail(ERROR_CANTWRITE);
    char num[16];
    std::snprintf(num, sizeof num, "\\%05u.SPL", id);
    std::u16string path = platform::SpoolPrintersDir() + platform::FromUtf8(num);
    return PackBuffer(pData, cbBuf, pcbNeeded, sizeof(ADDJOB_INFO_1W), [&](Packer& pk) {
      auto* r = pk.Record<ADDJOB_INFO_1W>();
      r->Path = pk.String(path);
      r->JobId = id;
    });
  });
}

WINBASEAPI BOOL WINAPI ScheduleJob(HANDLE hPrinter, DWORD JobId) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, PRINTER_ACCESS_USE);
    if (!h) return FALSE;
    auto j = LoadJob(h->printer, JobId);
    if (!j) return Fail(ERROR_INVALID_PARAMETER);
    if (!(j->status & JOB_STATUS_SPOOLING)) return Fail(ERROR_SPL_NO_ADDJOB);
    std::error_code ec;
    auto size = std::filesystem::file_size(SpoolFilePath(JobId), ec);
    Stmt s(Db(), "UPDATE spl_jobs SET size=? WHERE id=?");
    s.Bind(1, ec ? 0 : static_cast<int64_t>(size)).Bind(2, JobId);
    s.Run();
    SetStatus(JobId, 0, JOB_STATUS_SPOOLING);
    DeliverJob(JobId);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}

WINBASEAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                               LPDWORD pcbNeeded) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    size_t fixed = JobLevelSize(Level);
    if (!fixed || Level == 3) return Fail(ERROR_INVALID_LEVEL);
    auto j = LoadJob(h->printer, JobId);
    if (!j) return Fail(ERROR_INVALID_PARAMETER);
    return PackBuffer(pJob, cbBuf, pcbNeeded, fixed, [&](Packer& pk) { PackJob(pk, Level, *j, 0); });
  });
}

WINBASEAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                                 DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return GuardB([&]() -> BOOL {
    if (!pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    size_t fixed = JobLevelSize(Level);
    if (!fixed) return Fail(ERROR_INVALID_LEVEL);
    auto all = QueueJobs(h->printer);
    std::vector<JobRecord> list;
    for (size_t i = FirstJob; i < all.size() && list.size() < NoJobs; ++i) list.push_back(all[i]);
    BOOL ok = PackBuffer(pJob, cbBuf, pcbNeeded, fixed * list.size(), [&](Packer& pk) {
      for (size_t i = 0; i < list.size(); ++i) PackJob(pk, Level, list[i], i + 1 < list.size() ? list[i + 1].id : 0);
    });
    if (ok) *pcReturned = static_cast<DWORD>(list.size());
    return ok;
  });
}

WINBASEAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  return GuardB([&]() -> BOOL {
    auto h = QueueHandle(hPrinter, 0);
    if (!h) return FALSE;
    auto j = LoadJob(h->printer, JobId);
    if (!j) return Fail(ERROR_INVALID_PARAMETER);
    if (!CanControl(*h, *j)) return Fail(ERROR_ACCESS_DENIED);
    sqlite3* db = Db();
    if (Level != 0) {
      if (Level != 1 && Level != 2 && Level != 3) return Fail(ERROR_INVALID_LEVEL);
      if (!pJob) return Fail(ERROR_INVALID_PARAMETER);
      DWORD position = 0;
      platform::store::Transaction tx(db);
      auto setText = [&](const char* col, LPWSTR v) {
        if (!v) return true;
        Stmt s(db, (std::string("UPDATE spl_jobs SET ") + col + "=? WHERE id=?").c_str());
        s.Bind(1, std::u16string(v)).Bind(2, JobId);
        return s.Run();
      };
      bool ok = tx.ok();
      DWORD priority = 0;
      if (Level == 1) {
        auto* r = reinterpret_cast<JOB_INFO_1W*>(pJob);
        // The user name is what the job shows; the owner that controls the job does not change.
        ok = ok && setText("user", r->pUserName) && setText("document", r->pDocument) &&
             setText("datatype", r->pDatatype) && setText("statustext", r->pStatus);
        position = r->Position;
        priority = r->Priority;
      } else if (Level == 2) {
        auto* r = reinterpret_cast<JOB_INFO_2W*>(pJob);
        ok = ok && setText("user", r->pUserName) && setText("document", r->pDocument) &&
             setText("notify", r->pNotifyName) && setText("datatype", r->pDatatype) &&
             setText("printproc", r->pPrintProcessor) && setText("params", r->pParameters) &&
             setText("statustext", r->pStatus);
        position = r->Position;
        priority = r->Priority;
        Stmt t(db, "UPDATE spl_jobs SET starttime=?, untiltime=? WHERE id=?");
        t.Bind(1, r->StartTime).Bind(2, r->UntilTime).Bind(3, JobId);
        ok = ok && t.Run();
      }
      if (priority) {
        if (priority > MAX_PRIORITY) return Fail(ERROR_INVALID_PRIORITY);
        Stmt t(db, "UPDATE spl_jobs SET priority=? WHERE id=?");
        t.Bind(1, priority).Bind(2, JobId);
        ok = ok && t.Run();
      }
      if (position != JOB_POSITION_UNSPECIFIED && Level != 3) {
        auto all = QueueJobs(h->printer);
        if (position > all.size()) return Fail(ERROR_INVALID_PARAMETER);
        std::vector<DWORD> order;
        for (auto& x : all)
          if (x.id != JobId) order.push_back(x.id);
        order.insert(order.begin() + (position - 1), JobId);
        int64_t seq = 1;
        for (DWORD id : order) {
          Stmt t(db, "UPDATE spl_jobs SET seq=? WHERE id=?");
          t.Bind(1, seq++).Bind(2, id);
          ok = ok && t.Run();
        }
      }
      if (!ok || !tx.Commit()) return Fail(ERROR_CANTWRITE);
    }
    switch (Command) {
      case 0: break;
      case JOB_CONTROL_PAUSE:
        SetStatus(JobId, JOB_STATUS_PAUSED, 0);
        if (j->status & JOB_STATUS_PRINTING) SendJobControl(JobId, JOB_CONTROL_PAUSE);
        break;
      case JOB_CONTROL_RESUME:
        SetStatus(JobId, 0, JOB_STATUS_PAUSED);
        if (j->status & JOB_STATUS_PRINTING) SendJobControl(JobId, JOB_CONTROL_RESUME);
        DeliverJob(JobId);
        break;
      case JOB_CONTROL_CANCEL:
      case JOB_CONTROL_DELETE:
        if (j->status & JOB_STATUS_PRINTING) {
          // The despooler deletes the job when its processor has stopped.
          SetStatus(JobId, JOB_STATUS_DELETING, 0);
          SendJobControl(JobId, JOB_CONTROL_CANCEL);
        } else {
          RemoveJob(JobId);
        }
        break;
      case JOB_CONTROL_RESTART:
        SetStatus(JobId, JOB_STATUS_RESTART, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE | JOB_STATUS_ERROR);
        SetStatus(JobId, 0, JOB_STATUS_RESTART);
        DeliverJob(JobId);
        break;
      case JOB_CONTROL_RETAIN: SetStatus(JobId, JOB_STATUS_RETAINED, 0); break;
      case JOB_CONTROL_RELEASE: SetStatus(JobId, 0, JOB_STATUS_RETAINED); break;
      case JOB_CONTROL_SENT_TO_PRINTER:
      case JOB_CONTROL_LAST_PAGE_EJECTED: break;
      default: return Fail(ERROR_INVALID_PARAMETER);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  });
}
