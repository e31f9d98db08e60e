// The two runs of the accounting launcher: one job's accounting record, or
// one job-delivery record, fetched from tovhub (loaded under its earlier
// name from the driver folder's "3" folder) and handed on.
#pragma once
#include <optional>
#include <string>

#include "win32/base.h"

namespace accounting {

struct CommandLine {
  DWORD jobId = 0;
  std::string queue;
};
// "job=<id> prn=\"<queue>\"" (the quote closing the line); nothing when the
// job id or the queue name is missing.
std::optional<CommandLine> ParseCommandLine(const char* line);

// What a run did, for the caller that wants to know (tests, tovhost).
struct RunReport {
  bool ran = false;       // a record was fetched and handed on
  bool finished = false;  // the end-of-job call was made
  std::string reason;     // why not, in one line
};

RunReport RunJobAccounting(const char* commandLine);
RunReport RunCalvanePrint(const char* commandLine);

}  // namespace accounting
