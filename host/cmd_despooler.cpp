// tovhost spooler|eventlog : the despooler process and the event log.
#include <cstdio>
#include <ctime>
#include <string>

#include "host_command.h"
#include "platform/despooler.h"
#include "platform/text.h"
#include "win32/system.h"

namespace {

using tovhost::Args;

bool Has(const Args& a, const char* flag) {
  for (auto& s : a)
    if (s == flag) return true;
  return false;
}

int Spooler(const Args& a) {
  if (a.empty() || a[0] != "run" || Has(a, "--help")) {
    std::fprintf(stderr,
                 "usage: spooler run [--until-idle]\n"
                 "  prints the ready jobs of the root through their queues' print processors;\n"
                 "  with --until-idle it ends when no job is printing or ready\n");
    return a.empty() || a[0] != "run" ? 2 : 0;
  }
  platform::SetMainImagePath(platform::kSpoolerImagePath);
  if (!platform::RunDespooler(Has(a, "--until-idle"))) {
    std::fprintf(stderr, "spooler run failed: another despooler serves this root\n");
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
