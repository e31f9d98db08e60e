// The despooler: prints each ready job through its queue's print processor,
// one job at a time per port, on a job thread of its own, and passes pause,
// resume and cancel requests to the processor that prints: those of the
// spooler's own processes, an administrator's and the job's own user's,
// from whatever process they come.
//
// One despooler serves a system root. It owns a datagram socket in the
// abstract namespace named after the root: binding it is what makes a
// despooler the only one (the kernel frees it when the process dies, so a
// despooler that was killed is noticed by the next one), and its messages
// are the wake-ups ("K"), job ends ("D") and job control ("C <job> <cmd>")
// that reach it from every process.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/despooler.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/root.h"
#include "platform/store.h"
#include "spooler_internal.h"
#include "win32/modules.h"
#include "win32/system.h"

using namespace platform::spooler;

namespace {

// Jobs the despooler leaves alone: still spooling, held, printing, done, failed.
constexpr DWORD kNotReady = JOB_STATUS_PAUSED | JOB_STATUS_SPOOLING | JOB_STATUS_DELETING | JOB_STATUS_PRINTING |
                            JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_COMPLETE | JOB_STATUS_DELETED;

// The spooler's event for a document that failed to print.
constexpr DWORD kEventDocumentFailed = 372;

std::string SocketName() {
  std::string root = platform::SystemRoot();
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(root, ec);
  if (!ec) root = canonical.string();
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : root) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "tov-despooler-%016llx", static_cast<unsigned long long>(h));
  return name;
}

socklen_t Address(const std::string& name, sockaddr_un* a) {
  std::memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  // A leading NUL puts the name in the abstract namespace: no file, and it
  // goes away with the process.
  std::memcpy(a->sun_path + 1, name.data(), std::min(name.size(), sizeof(a->sun_path) - 2));
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

int BindSocket() {
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un a;
  socklen_t len = Address(SocketName(), &a);
  // Each datagram then carries its sender's process and account, as the
  // kernel saw them: job control is taken only from those who may give it.
  const int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when a despooler received the message. Job control ("C ...") waits
// for the despooler's answer (a few seconds at most): the despooler asks
// who sent it while the sender is still there to be asked.
bool Send(const std::string& message) {
  if (platform::SystemRoot().empty()) return false;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered = !message.empty() && message[0] == 'C';
  if (answered) {
    // A name of the kernel's choosing, for the answer to come back to.
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    timeval wait{5, 0};
    if (bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
      close(fd);
      return false;
    }
  }
  sockaddr_un a;
  socklen_t len = Address(SocketName(), &a);
  bool ok = sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&a), len) ==
            static_cast<ssize_t>(message.size());
  if (ok && answered) {
    char answer = 0;
    while (recv(fd, &answer, 1, 0) < 0 && errno == EINTR) {
    }
  }
  close(fd);
  return ok;
}

struct ReadyJob {
  DWORD id = 0;
  std::u16string printer, document, datatype, printProc, params, outputFile, machine, user, sid;
  std::vector<BYTE> devmode;
  DWORD size = 0, totalPages = 0;
};

// A job being printed: its thread, and the processor the control thread
// talks to once the job thread has opened it.
struct Running {
  ReadyJob job;
  std::u16string port;  // the queue's port when the job started
  std::thread thread;
  std::mutex control;
  HANDLE processor = nullptr;
  PFN_ControlPrintProcessor controlFn = nullptr;
  bool finished = false;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  bool active = false;  // a despooler thread of this process serves the root
  std::thread thread;
  std::map<DWORD, std::shared_ptr<Running>> running;
};

State& Despooler() {
  static State* s = new State;  // lives as long as the process
  return *s;
}

thread_local std::shared_ptr<DespoolContext> tContext;
thread_local bool tDespoolerThread = false;

DWORD Status(DWORD id, bool* exists = nullptr) {
  Stmt s(Db(), "SELECT status FROM spl_jobs WHERE id=?");
  s.Bind(1, id);
  bool found = s.Step();
  if (exists) *exists = found;
  return found ? static_cast<DWORD>(s.Int(0)) : 0;
}

void UpdateStatus(DWORD id, DWORD set, DWORD clear, const char16_t* text = nullptr) {
  Stmt s(Db(), text ? "UPDATE spl_jobs SET status=(status & ~?2) | ?1, statustext=?4 WHERE id=?3"
                    : "UPDATE spl_jobs SET status=(status & ~?2) | ?1 WHERE id=?3");
  s.Bind(1, set).Bind(2, clear).Bind(3, id);
  if (text) s.Bind(4, std::u16string(text));
  s.Run();
}

void ReportFailure(const ReadyJob& j, DWORD error) {
  HANDLE log = RegisterEventSourceW(nullptr, u"Print");
  if (!log) return;
  std::u16string id = platform::FromUtf8(std::to_string(j.id));
  std::u16string size = platform::FromUtf8(std::to_string(j.size));
  std::u16string pages = platform::FromUtf8(std::to_string(j.totalPages));
  std::u16string code = platform::FromUtf8(std::to_string(error));
  std::u16string text = u"The document " + j.document + u" (job " + id + u"), owned by " + j.user +
                        u", failed to print on printer " + j.printer + u". Data type: " + j.datatype +
                        u". Win32 error code returned by the print processor: " + code + u".";
  LPCWSTR strings[] = {text.c_str(), j.document.c_str(), j.user.c_str(), j.printer.c_str(), j.datatype.c_str(),
                       size.c_str(), pages.c_str(), j.machine.c_str(), code.c_str(), id.c_str()};
  ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, kEventDocumentFailed, nullptr,
               static_cast<WORD>(sizeof strings / sizeof strings[0]), 0, strings, nullptr);
  DeregisterEventSource(log);
}

std::u16string FirstPort(const std::u16string& list) { return list.substr(0, list.find(u',')); }

std::string OutputPath(DWORD id) {
  std::string spool = SpoolFilePath(id);
  if (spool.empty()) return spool;
  return spool.substr(0, spool.size() - 4) + ".OUT";
}

// Runs one job through its processor on the calling (job) thread; the
// result is the Windows error, ERROR_SUCCESS when the port has the job.
DWORD PrintThroughProcessor(Running& r, const std::shared_ptr<DespoolContext>& ctx) {
  const ReadyJob& j = r.job;
  DWORD err = ERROR_SUCCESS;
  HMODULE module = LoadPrintProcessor(j.printProc, &err);
  if (!module) return err ? err : ERROR_UNKNOWN_PRINTPROCESSOR;
  auto sym = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
  auto open = reinterpret_cast<PFN_OpenPrintProcessor>(sym("OpenPrintProcessor"));
  auto print = reinterpret_cast<PFN_PrintDocumentOnPrintProcessor>(sym("PrintDocumentOnPrintProcessor"));
  auto closeFn = reinterpret_cast<PFN_ClosePrintProcessor>(sym("ClosePrintProcessor"));
  auto control = reinterpret_cast<PFN_ControlPrintProcessor>(sym("ControlPrintProcessor"));
  if (!open || !print || !closeFn || !control) {
    FreeLibrary(module);
    return ERROR_PROC_NOT_FOUND;
  }
  bool listed = false;
  for (auto& t : ProcessorDatatypes(module, j.printProc))
    if (platform::EqualsNoCase(t, j.datatype)) listed = true;
  if (!listed) {
    FreeLibrary(module);
    return ERROR_INVALID_DATATYPE;
  }

  std::u16string printer = j.printer, document = j.document, datatype = j.datatype, params = j.params,
                 output = j.outputFile;
  std::vector<uint64_t> devmode((j.devmode.size() + 7) / 8);  // aligned copy
  if (!j.devmode.empty()) std::memcpy(devmode.data(), j.devmode.data(), j.devmode.size());
  PRINTPROCESSOROPENDATA od{};
  od.pDevMode = j.devmode.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(devmode.data());
  od.pDatatype = datatype.data();
  od.pParameters = params.data();
  od.pDocumentName = document.data();
  od.JobId = j.id;
  od.pOutputFile = output.empty() ? nullptr : output.data();
  od.pPrinterName = printer.data();
  std::u16string openName = printer;

  HANDLE h = open(openName.data(), &od);
  if (!h) {
    err = GetLastError();
    FreeLibrary(module);
    return err ? err : ERROR_INVALID_HANDLE;
  }
  {
    std::lock_guard<std::mutex> lock(r.control);
    r.processor = h;
    r.controlFn = control;
    // Requests that came while the processor was being opened.
    DWORD st = Status(j.id);
    if (st & JOB_STATUS_PAUSED) control(h, JOB_CONTROL_PAUSE);
    if (st & JOB_STATUS_DELETING) control(h, JOB_CONTROL_CANCEL);
  }
  std::u16string jobName = printer + u", Job " + platform::FromUtf8(std::to_string(j.id));
  SetLastError(ERROR_SUCCESS);
  BOOL ok = print(h, jobName.data());
  if (!ok) err = GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
  {
    std::lock_guard<std::mutex> lock(r.control);
    r.processor = nullptr;
    r.controlFn = nullptr;
  }
  closeFn(h);
  FreeLibrary(module);
  if (!ctx->CloseOutput() && !err) err = ERROR_DISK_FULL;
  if (ok && ctx->aborted) err = ERROR_PRINT_CANCELLED;
  if (err) return err;

  bool exists = false;
  if (Status(j.id, &exists) & JOB_STATUS_DELETING || !exists) return ERROR_PRINT_CANCELLED;
  std::error_code ec;
  if (!std::filesystem::exists(ctx->output, ec)) {
    const int fd = platform::OpenOwnerOnlyFile(ctx->output, true);
    if (fd >= 0) close(fd);
  }
  return SendToPort(r.port, j.outputFile, ctx->output, j.id);
}

void JobThread(std::shared_ptr<Running> r) {
  tDespoolerThread = true;
  auto ctx = std::make_shared<DespoolContext>();
  ctx->job = r->job.id;
  ctx->printer = r->job.printer;
  ctx->sid = r->job.sid;
  ctx->output = OutputPath(r->job.id);
  {
    std::error_code ec;
    std::filesystem::remove(ctx->output, ec);
  }
  tContext = ctx;
  DWORD err = ERROR_GEN_FAILURE;
  try {
    err = PrintThroughProcessor(*r, ctx);
  } catch (...) {
    err = ERROR_NOT_ENOUGH_MEMORY;
  }
  tContext.reset();
  {
    std::error_code ec;
    std::filesystem::remove(ctx->output, ec);
  }
  bool exists = false;
  DWORD status = Status(r->job.id, &exists);
  if (!exists) {
    // Deleted while it printed.
  } else if (status & JOB_STATUS_DELETING) {
    RemoveJob(r->job.id);
  } else if (err != ERROR_SUCCESS) {
    UpdateStatus(r->job.id, JOB_STATUS_ERROR, JOB_STATUS_PRINTING, u"Error");
    ReportFailure(r->job, err);
  } else {
    auto p = LoadPrinter(r->job.printer);
    if (p && (p->attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS)) {
      Stmt s(Db(), "UPDATE spl_jobs SET status=(status & ~?2) | ?1, pagesprinted=totalpages WHERE id=?3");
      s.Bind(1, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE).Bind(2, JOB_STATUS_PRINTING).Bind(3, r->job.id);
      s.Run();
    } else {
      RemoveJob(r->job.id);
    }
  }
  platform::store::CloseThreadConnection();
  {
    State& st = Despooler();
    std::lock_guard<std::mutex> lock(st.mutex);
    r->finished = true;
  }
  Send("D " + std::to_string(r->job.id));
}

// Jobs a despooler that is gone left printing are taken up again from their
// start, as a spooler does after a restart (the port got nothing of them:
// it is sent the job's output only when the processor is done); the ones
// being deleted go.
void MarkOrphans() {
  std::vector<std::pair<DWORD, DWORD>> orphans;
  {
    Stmt s(Db(), "SELECT id, status FROM spl_jobs WHERE (status & ?) != 0");
    s.Bind(1, JOB_STATUS_PRINTING);
    while (s.Step()) orphans.emplace_back(static_cast<DWORD>(s.Int(0)), static_cast<DWORD>(s.Int(1)));
  }
  for (auto [id, status] : orphans) {
    if (status & JOB_STATUS_DELETING) {
      RemoveJob(id);
      continue;
    }
    UpdateStatus(id, JOB_STATUS_RESTART, JOB_STATUS_PRINTING);
    std::error_code ec;
    std::filesystem::remove(OutputPath(id), ec);
  }
}

std::vector<ReadyJob> ReadyJobs() {
  std::vector<ReadyJob> out;
  Stmt s(Db(),
         "SELECT j.id,j.printer,j.document,j.datatype,j.printproc,j.params,j.outputfile,j.devmode,j.machine,j.user,"
         "j.size,j.totalpages,j.sid FROM spl_jobs j JOIN spl_printers p ON p.name=j.printer "
         "WHERE (j.status & ?1)=0 AND (p.status & ?2)=0 ORDER BY j.seq, j.id");
  s.Bind(1, kNotReady).Bind(2, PRINTER_STATUS_PAUSED);
  while (s.Step()) {
    ReadyJob j;
    j.id = static_cast<DWORD>(s.Int(0));
    j.printer = s.Text(1);
    j.document = s.Text(2);
    j.datatype = s.Text(3);
    j.printProc = s.Text(4);
    j.params = s.Text(5);
    j.outputFile = s.Text(6);
    j.devmode = s.Blob(7);
    j.machine = s.Text(8);
    j.user = s.Text(9);
    j.size = static_cast<DWORD>(s.Int(10));
    j.totalPages = static_cast<DWORD>(s.Int(11));
    j.sid = s.Text(12);
    out.push_back(std::move(j));
  }
  return out;
}

bool Claim(DWORD id) {
  sqlite3* db = Db();
  platform::store::Transaction tx(db);
  Stmt s(db, "UPDATE spl_jobs SET status=(status & ~?3) | ?2 WHERE id=?1 AND (status & ?4)=0");
  s.Bind(1, id).Bind(2, JOB_STATUS_PRINTING).Bind(3, JOB_STATUS_RESTART).Bind(4, kNotReady);
  return tx.ok() && s.Run() && sqlite3_changes(db) == 1 && tx.Commit();
}

// Starts the ready jobs whose port is free.
void StartReady(State& st) {
  for (auto& j : ReadyJobs()) {
    auto p = LoadPrinter(j.printer);
    if (!p) continue;
    std::u16string port = FirstPort(p->port);
    {
      std::lock_guard<std::mutex> lock(st.mutex);
      bool busy = false;
      for (auto& [id, r] : st.running)
        if (platform::EqualsNoCase(FirstPort(r->port), port)) busy = true;
      if (busy) continue;
    }
    if (j.printProc.empty()) j.printProc = p->printProcessor.empty() ? u"winprint" : p->printProcessor;
    if (!Claim(j.id)) continue;
    auto r = std::make_shared<Running>();
    r->job = std::move(j);
    r->port = p->port;
    std::lock_guard<std::mutex> lock(st.mutex);
    st.running[r->job.id] = r;
    r->thread = std::thread(JobThread, r);
  }
}

void JoinFinished(State& st) {
  std::vector<std::shared_ptr<Running>> done;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    for (auto it = st.running.begin(); it != st.running.end();) {
      if (it->second->finished) {
        done.push_back(it->second);
        it = st.running.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& r : done)
    if (r->thread.joinable()) r->thread.join();
}

// Who may pause, resume or cancel a job being printed: the spooler itself
// (this process, or one running as the system's account), an
// administrator, or the job's own user. A sender whose kernel credentials
// are missing, of another account of the machine, or whose identity cannot
// be told gives no control.
bool MayControl(const ucred* sender, const ReadyJob& job) {
  if (!sender) return false;
  if (sender->pid == getpid()) return true;
  if (sender->uid != getuid() && sender->uid != 0) return false;
  platform::UserIdentity who;
  if (!platform::IdentityOfProcess(static_cast<uint32_t>(sender->pid), &who)) return false;
  if (who.administrator || platform::EqualsNoCase(who.sid, u"S-1-5-18")) return true;
  return !who.sid.empty() && platform::EqualsNoCase(who.sid, job.sid);
}

void Control(State& st, DWORD job, DWORD command, const ucred* sender) {
  std::shared_ptr<Running> r;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.running.find(job);
    if (it == st.running.end()) return;
    r = it->second;
  }
  if (!MayControl(sender, r->job)) return;
  std::lock_guard<std::mutex> lock(r->control);
  if (r->processor && r->controlFn) r->controlFn(r->processor, command);
}

// The despooler's control thread: schedules, reaps and passes control until
// idle (or for ever). Owns `fd`, and closes it.
void Serve(int fd, bool untilIdle, bool ownsState) {
  tDespoolerThread = true;
  State& st = Despooler();
  MarkOrphans();
  char buf[128];
  for (;;) {
    JoinFinished(st);
    StartReady(st);
    if (untilIdle) {
      std::unique_lock<std::mutex> lock(st.mutex);
      if (st.running.empty()) {
        // Checked and closed under the lock, so that a kick of this process
        // either reaches the socket or finds the despooler gone and starts one.
        if (ReadyJobs().empty()) {
          close(fd);
          if (ownsState) {
            st.active = false;
            st.changed.notify_all();
          }
          lock.unlock();
          platform::store::CloseThreadConnection();
          return;
        }
        continue;
      }
    }
    iovec data{buf, sizeof buf - 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    sockaddr_un from{};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = recvmsg(fd, &message, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    buf[n] = 0;
    const ucred* sender = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(ucred)))
        sender = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    unsigned long job = 0, command = 0;
    if (buf[0] == 'C' && std::sscanf(buf + 1, "%lu %lu", &job, &command) == 2) {
      Control(st, static_cast<DWORD>(job), static_cast<DWORD>(command), sender);
      // The sender waits for this, taken or not.
      if (message.msg_namelen > sizeof(sa_family_t))
        sendto(fd, "A", 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), message.msg_namelen);
    }
  }
  if (fd >= 0) close(fd);
  JoinFinished(st);
  platform::store::CloseThreadConnection();
  if (ownsState) {
    std::lock_guard<std::mutex> lock(st.mutex);
    st.active = false;
    st.changed.notify_all();
  }
}

// Starts this process's despooler thread, or wakes the one that serves the
// root. True when this process's thread serves it.
bool StartLocal() {
  State& st = Despooler();
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::unique_lock<std::mutex> lock(st.mutex);
    if (st.active) {
      Send("K");
      return true;
    }
    int fd = BindSocket();
    if (fd < 0) {
      lock.unlock();
      if (Send("K")) return false;  // another process serves the root
      std::this_thread::yield();   // it is going away; take over
      continue;
    }
    if (st.thread.joinable()) st.thread.join();
    st.active = true;
    st.thread = std::thread(Serve, fd, true, true);
    return true;
  }
  return false;
}

void SpawnProcess() {
  std::string host = platform::BuildOutputDir() + "/tovhost";
  if (access(host.c_str(), X_OK) != 0) return;
  const char* argv[] = {host.c_str(), "spooler", "run", "--until-idle", nullptr};
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // A grandchild of its own session, so no one has to wait for it.
    setsid();
    if (fork() == 0) {
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      execv(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

namespace platform::spooler {

std::shared_ptr<DespoolContext> CurrentDespoolContext() { return tContext; }

void KickDespooler() {
  if (platform::SystemRoot().empty()) return;
  switch (platform::CurrentDespoolMode()) {
    case platform::DespoolMode::Manual: return;
    case platform::DespoolMode::Process:
      if (!Send("K")) SpawnProcess();
      return;
    case platform::DespoolMode::InProcess: StartLocal(); return;
    case platform::DespoolMode::Inline:
      // A job thread that finishes another job must not wait for itself.
      if (StartLocal() && !tDespoolerThread) platform::WaitDespoolerIdle();
      return;
  }
}

void SendJobControl(DWORD jobId, DWORD command) {
  Send("C " + std::to_string(jobId) + " " + std::to_string(command));
}

}  // namespace platform::spooler

namespace platform {

DespoolMode CurrentDespoolMode() {
  const char* v = std::getenv("TOV_SPOOLER");
  if (!v) return DespoolMode::Inline;
  std::string m = v;
  if (m == "inproc") return DespoolMode::InProcess;
  if (m == "manual") return DespoolMode::Manual;
  if (m == "process") return DespoolMode::Process;
  return DespoolMode::Inline;
}

bool RunDespooler(bool untilIdle) {
  if (platform::SystemRoot().empty()) return false;
  int fd = BindSocket();
  if (fd < 0) return false;
  bool was = tDespoolerThread;
  Serve(fd, untilIdle, false);
  tDespoolerThread = was;
  return true;
}

void WaitDespoolerIdle() {
  State& st = Despooler();
  std::unique_lock<std::mutex> lock(st.mutex);
  st.changed.wait(lock, [&] { return !st.active; });
  if (st.thread.joinable() && st.thread.get_id() != std::this_thread::get_id()) {
    std::thread t = std::move(st.thread);
    lock.unlock();
    t.join();
  }
}

DWORD DespoolJobId() {
  auto c = tContext;
  return c ? c->job : 0;
}

}  // namespace platform
