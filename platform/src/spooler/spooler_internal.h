// Shared pieces of the spooler stand-in: its tables in the machine store,
// statement helpers, the printer handle object and the buffer packer that
// lays records out the way the spooler returns them.
#pragma once
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/identity.h"
#include "platform/store.h"
#include "platform/text.h"
#include "win32/spooler.h"

#ifndef ERROR_PRINT_CANCELLED
#define ERROR_PRINT_CANCELLED 63L
#endif
#ifndef ERROR_INVALID_PRINTER_NAME
#define ERROR_INVALID_PRINTER_NAME 1801L
#endif
#ifndef ERROR_UNKNOWN_PRINT_MONITOR
#define ERROR_UNKNOWN_PRINT_MONITOR 3000L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3004L
#endif
#ifndef ERROR_SPL_NO_ADDJOB
#define ERROR_SPL_NO_ADDJOB 3005L
#endif

namespace platform::spooler {

// ---- Store ----
// The spooler's tables; created on first use in each connection. Null when
// no system root is set.
sqlite3* Db();

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return st_ != nullptr; }
  Stmt& Bind(int i, const std::u16string& v);
  Stmt& Bind(int i, const std::string& v);
  Stmt& Bind(int i, int64_t v);
  Stmt& BindBlob(int i, const void* data, size_t size);
  Stmt& BindNull(int i);
  bool Step();  // true while a row is available
  bool Run();   // runs to completion; true on success
  // The statement could not be made or its last step failed (not a row,
  // not the end).
  bool Failed() const { return !st_ || (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE); }
  std::u16string Text(int col) const;
  std::optional<std::u16string> OptText(int col) const;
  int64_t Int(int col) const;
  std::vector<BYTE> Blob(int col) const;
  bool IsNull(int col) const;

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_OK;
};

inline std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }
inline std::optional<std::u16string> OptStr(LPCWSTR s) {
  if (!s) return std::nullopt;
  return std::u16string(s);
}
// A double-NUL list (multi-string) at p, with its final terminator.
std::u16string MultiSz(LPCWSTR p);
std::vector<std::u16string> SplitMultiSz(const std::u16string& list);

// ---- Names ----
std::u16string LocalServerName();  // "\\TOVPC"
// True when `server` ("\\name", "name" or empty) is this machine.
bool IsLocalServer(const std::u16string& server);

// ---- Records ----
struct PrinterRecord {
  std::u16string name;
  std::u16string server;  // empty for a local queue; "\\server" for a connection
  std::u16string share, port, driver, comment, location, sepFile, printProcessor, datatype, parameters;
  DWORD attributes = 0, priority = 1, defaultPriority = 1, startTime = 0, untilTime = 0, status = 0;
  DWORD dnsTimeout = 15000, txRetry = 45000;
  std::vector<BYTE> devmode;
};
std::optional<PrinterRecord> LoadPrinter(const std::u16string& name);
// Whether a queue of that name exists, without reading its record.
bool PrinterExists(const std::u16string& name);
std::vector<PrinterRecord> LoadPrinters();
// Validates and stores a new local queue from its level-2 description,
// without checking the caller's rights; 0 or the error AddPrinterW sets.
DWORD InsertLocalQueue(const PRINTER_INFO_2W* in, PrinterRecord& p);
// The name the handle and the records show: "\\server\queue" for a connection.
std::u16string FullPrinterName(const PrinterRecord& p);
DWORD CountJobs(const std::u16string& printer);

// ---- Handles ----
enum class HandleKind { Server, Printer, XcvMonitor, XcvPort, Job };

class PrinterHandle : public platform::KernelObject {
 public:
  HandleKind kind = HandleKind::Printer;
  std::u16string printer;  // queue name as stored (Printer, Job)
  std::u16string target;   // monitor or port name (Xcv*)
  ACCESS_MASK access = 0;
  std::u16string datatype;
  std::vector<BYTE> devmode;
  // Document in progress (StartDocPrinter .. EndDocPrinter).
  DWORD job = 0;
  bool inPage = false;
  bool addJob = false;
  // Reading a job (handle "<printer>, Job <id>").
  uint64_t readPos = 0;
  // A document of a despool thread: its bytes go to the job's port output.
  std::shared_ptr<struct DespoolContext> despool;
};
std::shared_ptr<PrinterHandle> GetHandle(HANDLE h);
// A queue renamed through one handle stays reachable through the others, as
// the spooler's handles follow the queue and not its name.
void NoteQueueRenamed(const std::u16string& from, const std::u16string& to);
// The handle of a queue, with the access its use needs; sets the last error
// (ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED) and answers null otherwise.
std::shared_ptr<PrinterHandle> QueueHandle(HANDLE h, ACCESS_MASK need, DWORD* error = nullptr);
// The same with the queue's record, read in the one look that finds the
// queue still there.
std::shared_ptr<PrinterHandle> QueueHandle(HANDLE h, ACCESS_MASK need, PrinterRecord* record, DWORD* error = nullptr);
// The handle's checks without the look at the store: for a caller whose own
// read of the queue tells whether it is still there.
std::shared_ptr<PrinterHandle> QueueHandleUnchecked(HANDLE h, ACCESS_MASK need, DWORD* error = nullptr);
bool CallerIsAdmin();
// Drops what the package monitor kept of a job that left the spooler.
void ForgetJobInformation(DWORD job);
// Who the caller is: the caller of the package monitor's pipe while one of
// its requests runs on this thread, else this process's user.
platform::UserIdentity CallerIdentity();
class PipeCallerScope {
 public:
  explicit PipeCallerScope(const platform::UserIdentity& caller);
  ~PipeCallerScope();
  PipeCallerScope(const PipeCallerScope&) = delete;
  PipeCallerScope& operator=(const PipeCallerScope&) = delete;

 private:
  const platform::UserIdentity* previous_;
};

// DocumentPropertiesW through the queue's configuration module: false when
// the module has no DrvDocumentPropertySheets and nothing was asked of it
// (a prompt without one fails); otherwise *answer is the call's answer.
// The configuration module's events: a printer event of a queue; the
// driver's default DEVMODE for a queue (empty when the module has none);
// the driver's install event, and the upgrade of each of its queues when it
// was installed before.
DWORD RaisePrinterEvent(const std::u16string& printer, int event);
// Calls each copy-file module of the driver (of this machine's environment)
// for the printer: GenerateCopyFilePaths with `flags`, then
// SpoolerCopyFileEvent with `event`. A module that does not load or lacks an
// export is passed over, as the spooler does.
void RunCopyFileModules(const std::u16string& printer, const std::u16string& driver, DWORD flags, DWORD event);
std::vector<BYTE> DriverDefaultDevmode(HANDLE printer);
void RaiseDriverInstalled(const std::u16string& driver, const std::u16string& env, bool reinstalled);

bool DocumentPropertiesByModule(HWND window, HANDLE printer, PDEVMODEW out, PDEVMODEW in, DWORD mode,
                                LONG* answer);

// ---- Buffer packing ----
// Fixed records from the start of the buffer, the strings and blobs they point
// at after all of them. Run once to measure, then again to write.
class Packer {
 public:
  Packer(BYTE* base, size_t fixedTotal) : base_(base), fixed_(0), var_(fixedTotal) {}
  bool writing() const { return base_ != nullptr; }
  template <class T>
  T* Record() {
    fixed_ = (fixed_ + alignof(T) - 1) & ~(alignof(T) - 1);
    T* p;
    if (base_) {
      p = reinterpret_cast<T*>(base_ + fixed_);
    } else {
      scratch_.assign(sizeof(T) + alignof(T), 0);
      void* raw = scratch_.data();
      size_t space = scratch_.size();
      p = reinterpret_cast<T*>(std::align(alignof(T), sizeof(T), raw, space));
    }
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    fixed_ += sizeof(T);
    return p;
  }
  LPWSTR String(const std::u16string& s) { return Chars(s.data(), s.size() + 1); }
  LPWSTR OptString(const std::optional<std::u16string>& s) { return s ? String(*s) : nullptr; }
  // A list already holding its terminators (multi-string).
  LPWSTR Chars(const char16_t* s, size_t count);
  LPSTR Narrow(const std::string& s);
  BYTE* Bytes(const void* data, size_t size, size_t align = 4);
  size_t size() const { return var_; }

 private:
  BYTE* base_;
  size_t fixed_;
  size_t var_;
  std::vector<BYTE> scratch_;
};

// Measures with `fill`, reports the size in *pcbNeeded and fills when the
// buffer is large enough; ERROR_INSUFFICIENT_BUFFER otherwise.
BOOL PackBuffer(LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded, size_t fixedTotal,
                const std::function<void(Packer&)>& fill);

// ---- Jobs and ports (jobs.cpp, ports.cpp) ----
// Sends a finished, not paused job to its port; updates its status.
void DeliverJob(DWORD jobId);
// Delivers the queue's waiting jobs (after the queue is resumed).
void DeliverWaitingJobs(const std::u16string& printer);
// Writes `data` to a port; ERROR_SUCCESS or the error of the port.
DWORD SendToPort(const std::u16string& port, const std::u16string& outputFile, const std::string& spoolFile,
                 DWORD jobId);
bool PortExists(const std::u16string& port);
std::string CapturedOutput(const std::u16string& port, DWORD jobId);
std::string SpoolFilePath(DWORD jobId);
void DeleteJobsOf(const std::u16string& printer);

// ---- Despooler (despooler.cpp) ----
// What a job thread prints into: the job, and the file that collects the
// port's bytes until the processor is done.
struct DespoolContext {
  DWORD job = 0;
  std::u16string printer;
  std::u16string sid;  // the job's owner
  std::string output;
  bool aborted = false;
  // The output stays open from the processor's first write until it is done
  // (a job's bytes come in hundreds of writes).
  bool Append(const void* data, size_t size);
  // Closes the output; false when a write of it did not reach the file.
  bool CloseOutput();
  ~DespoolContext();

 private:
  std::mutex outputLock_;
  int outputFd_ = -1;
  bool outputFailed_ = false;
};
// The despool context of the calling thread; null outside a job thread.
std::shared_ptr<DespoolContext> CurrentDespoolContext();
// A job became ready (ended, scheduled, resumed, restarted, its queue
// resumed): wakes or starts the despooler, as TOV_SPOOLER says.
void KickDespooler();
// Passes pause (1), resume (2) or cancel (3) to the processor printing the
// job, in whatever process the despooler runs.
void SendJobControl(DWORD jobId, DWORD command);
// ---- The asynchronous UI channel across processes (async_remote.cpp) ----
// A listener of this process becomes reachable from other processes of the
// root (and stops being so).
void PublishListener(uint32_t id, const std::u16string& printer, const GUID& type, const std::u16string& sid,
                     bool allUsers);
void WithdrawListener(uint32_t id);
// A channel to a matching listener of another process; HRESULT_FROM_WIN32(
// ERROR_NOT_FOUND) when none answers.
HRESULT OpenRemoteChannel(const std::u16string& printer, const GUID& type, bool perUser, const std::u16string& sid,
                          IPrintAsyncNotifyCallback* sender, IPrintAsyncNotifyChannel** out);
// The callback of this process's listener `id`, with a reference; null when gone.
IPrintAsyncNotifyCallback* ListenerCallback(uint32_t id);
// The user a channel of this thread speaks for: the job's owner on a
// despool thread, else the process's user.
std::u16string ChannelUserSid();

// Deletes a job's record and spool file.
void RemoveJob(DWORD id);
// Stores the queue's "PrintProcCaps_EMF" from its processor
// (print_processors.cpp); removes it when the processor has no EMF answer.
void StoreProcessorCaps(const std::u16string& printer);
// Loads a print processor module by its name (AddPrintProcessorW's, or the
// built-in "winprint"); null with the Windows error in *error.
HMODULE LoadPrintProcessor(const std::u16string& name, DWORD* error);
// The datatypes a loaded processor module lists.
std::vector<std::u16string> ProcessorDatatypes(HMODULE module, const std::u16string& name);

// XcvData of the standard TCP/IP monitor and the package's port monitor.
BOOL XcvStandardTcp(PrinterHandle& h, const std::u16string& command, PBYTE in, DWORD cbIn, PBYTE out, DWORD cbOut,
                    PDWORD pcbNeeded, PDWORD pdwStatus);
BOOL XcvPackageMonitor(PrinterHandle& h, const std::u16string& command, PBYTE in, DWORD cbIn, PBYTE out,
                       DWORD cbOut, PDWORD pcbNeeded, PDWORD pdwStatus);
// The package monitor's job-information commands (monitor_pipe.cpp); false
// for another command.
bool AnswerJobInformation(const std::u16string& command, const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut,
                          PDWORD needed, PDWORD status);
// The port commands of the package's monitors (package_port_monitor.cpp);
// false for another command or monitor. `access` is the monitor handle's:
// the TCP/IP and IPX/SPX monitors make a port only for a handle with
// SERVER_ACCESS_ADMINISTER.
bool AnswerPackagePortCommand(const std::u16string& monitor, const std::u16string& command, ACCESS_MASK access,
                              const BYTE* in, DWORD cbIn, PBYTE out, DWORD cbOut, PDWORD needed, PDWORD status);

// Printer data written for a queue (printer_data.cpp), without access checks.
DWORD WriteData(const std::u16string& printer, const std::u16string& key, const std::u16string& name, DWORD type,
                const BYTE* data, DWORD size);
void DeleteAllData(const std::u16string& printer);

}  // namespace platform::spooler

namespace platform::spooler {

// ---- The driver's configuration module ----
// Loads the module (a reference the caller frees); the first load in the
// process also pins it, so its state lives across calls.
HMODULE LoadConfigModule(LPCWSTR configFile);
// After a configuration-module call that failed: the module could not
// answer at all (its real module or the export is missing), so the
// spooler's own answer applies.
bool ConfigModuleCannotAnswer();

}  // namespace platform::spooler
