// tovhost spooler|eventlog : the despooler process and the event log.
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "host_command.h"
#include "platform/despooler.h"
#include "platform/text.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace {

using tovhost::Args;

// The match is exact and case-sensitive, at whatever position the flag stands, so the order of
// options does not matter.
bool Has(const Args& a, const char* flag) {
  for (auto& s : a)
    if (s == flag) return true;
  return false;
}

// "QUEUE job ID" of every job of the root that is in error.
std::set<std::string> JobsInError() {
  std::set<std::string> jobs;
  DWORD need = 0, count = 0;
  // The first call has no buffer and serves to learn the byte count, so its failure is expected
  // and not looked at. With no printers need stays 0 and the set comes back empty.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &need, &count);
  std::vector<BYTE> buf(need ? need : 1);
  if (!need || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), need, &need, &count)) return jobs;
  // The strings these structures point to lie in the same buffer, so buf has to live as long as
  // printers is read.
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    HANDLE printer = nullptr;
    // A queue that does not open is skipped without a message, and its jobs are then missing from
    // the set.
    if (!printers[i].pPrinterName || !OpenPrinterW(printers[i].pPrinterName, &printer, nullptr)) continue;
    DWORD jobNeed = 0, jobCount = 0;
    EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &jobNeed, &jobCount);
    std::vector<BYTE> list(jobNeed ? jobNeed : 1);
    if (jobNeed && EnumJobsW(printer, 0, 0xFFFFFFFF, 1, list.data(), jobNeed, &jobNeed, &jobCount)) {
      const auto* j = reinterpret_cast<const JOB_INFO_1W*>(list.data());
      // Status is a mask of bits, so a job that is in error and also paused still counts. The text
      // carries the queue name because a job id has its meaning within a queue.
      for (DWORD k = 0; k < jobCount; ++k)
        if (j[k].Status & JOB_STATUS_ERROR)
          jobs.insert("job " + std::to_string(j[k].JobId) + " on " + platform::ToUtf8(printers[i].pPrinterName));
    }
    ClosePrinter(printer);
  }
  return jobs;
}

int Spooler(const Args& a) {
  // Options are checked before the verb, so "stop --x" is told about --x. The scan starts at 1
  // because a[0] is the verb.
  for (size_t i = 1; i < a.size(); ++i)
    if (a[i] != "--until-idle" && a[i] != "--help") {
      std::fprintf(stderr, "spooler run: unknown option '%s'\n", a[i].c_str());
      return 2;
    }
  if (a.empty() || a[0] != "run" || Has(a, "--help")) {
    std::fprintf(stderr,
                 "usage: spooler run [--until-idle]\n"
                 "  prints the ready jobs of the root through their queues' print processors;\n"
                 "  with --until-idle it ends when no job is printing or ready\n");
    return a.empty() || a[0] != "run" ? 2 : 0;
  }
  platform::SetMainImagePath(platform::kSpoolerImagePath);
  const bool untilIdle = Has(a, "--until-idle");
  // Errors that stood before the run must not be blamed on it, so they are noted before the
  // despooler starts. With job 3 in error before and jobs 3 and 5 after, job 5 alone is reported
  // and the exit code is 1. Without --until-idle nothing is compared.
  const std::set<std::string> before = untilIdle ? JobsInError() : std::set<std::string>{};
  if (!platform::RunDespooler(untilIdle)) {
    std::fprintf(stderr, "spooler run failed: another despooler serves this root\n");
    return 1;
  }
  // The jobs this run left in error: the run did not print them.
  std::vector<std::string> failed;
  if (untilIdle)
    for (const std::string& job : JobsInError())
      if (!before.count(job)) failed.push_back(job);
  if (!failed.empty()) {
    std::string list = failed[0];
    for (size_t i = 1; i < failed.size(); ++i) list += ", " + failed[i];
    std::fprintf(stderr, "spooler run: %s ended in error\n", list.c_str());
    return 1;
  }
  return 0;
}

const char* TypeName(uint16_t type) {
  switch (type) {
    case EVENTLOG_ERROR_TYPE: return "error";
    case EVENTLOG_WARNING_TYPE: return "warning";
    case EVENTLOG_INFORMATION_TYPE: return "information";
    case EVENTLOG_AUDIT_SUCCESS: return "audit-success";
    case EVENTLOG_AUDIT_FAILURE: return "audit-failure";
    // Covers EVENTLOG_SUCCESS, which is 0; a type value not listed above reads "success" as well.
    default: return "success";
  }
}

// One entry a line: record, UTC time, source, type, event id, then the
// strings, each with its line ends shown as "\n".
int EventLog(const Args& a) {
  if (Has(a, "--help")) {
    std::fprintf(stderr, "usage: eventlog [--source NAME]  list the event log, oldest first\n");
    return 0;
  }
  std::string source;
  // The bound leaves a --source at the very end without effect, so the whole log is listed. Of
  // several, the last one counts.
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == "--source") source = a[i + 1];
  for (auto& e : platform::ReadEventLog()) {
    std::string src = platform::ToUtf8(e.source);
    if (!source.empty() && !platform::EqualsNoCase(e.source, platform::FromUtf8(source))) continue;
    std::time_t t = static_cast<std::time_t>(e.timeMs / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string line = std::to_string(e.record) + "\t" + when + "\t" + src + "\t" + TypeName(e.type) + "\t" +
                       std::to_string(e.eventId);
    for (auto& s : e.strings) {
      std::string text;
      for (char c : platform::ToUtf8(s)) {
        // A carriage return is dropped, so "a\r\nb" becomes a, backslash, n, b, and the entry
        // stays on one output line.
        if (c == '\n') text += "\\n";
        else if (c != '\r') text += c;
      }
      line += "\t" + text;
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

TOVHOST_COMMAND("spooler", "spooler run [--until-idle]    run the despooler of the root", Spooler);
TOVHOST_COMMAND("eventlog", "eventlog [--source NAME]     list the event log", EventLog);
