// The despooler: the part of the spooler that prints finished jobs through
// their queue's print processor, and the machine's event log it writes to.
//
// Where the despooler runs is chosen by TOV_SPOOLER:
//   (unset)  inline: a finished job is printed on a job thread of this
//            process, and the call that finished it (EndDocPrinter,
//            ScheduleJob, a resume) waits until the despooler is idle again;
//   inproc   a despooler thread of this process, started when a job is
//            ready and ended when none is; WaitDespoolerIdle() waits for it;
//   manual   nothing prints until RunDespooler() is called;
//   process  a despooler process (`tovhost spooler run --until-idle`),
//            started when a job is ready and ended when none is.
// One despooler serves a system root at a time, whatever process it lives
// in; job control (SetJobW) of any process reaches it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

namespace platform {

enum class DespoolMode { Inline, InProcess, Manual, Process };
PLATFORM_API DespoolMode CurrentDespoolMode();

// Runs the despooler of the current root on the calling thread: prints the
// ready jobs, one at a time per port, each on a job thread of its own, and
// passes job control to their processors. With untilIdle it returns when no
// job is printing and none is ready; otherwise it runs until the process
// ends. False (at once) when another despooler serves the root.
PLATFORM_API bool RunDespooler(bool untilIdle);

// Waits (up to a few seconds of real time) until every asynchronous
// notification this process is delivering has returned: the callbacks run
// on threads of their own and may still be inside a module that is about to
// be unloaded. A delivery thread itself never waits.
PLATFORM_API void WaitForAsyncDeliveries();

// Waits until this process's despooler thread (inproc) has ended.
PLATFORM_API void WaitDespoolerIdle();

// The job the calling thread prints (its despool context), 0 elsewhere. On
// such a thread StartDocPrinterW, WritePrinter and the DCs write to the job's
// port: no job is created and no document events are raised.
PLATFORM_API DWORD DespoolJobId();

// The name the main program shows (GetModuleFileNameW(NULL)); the despooler
// process shows the spooler's. The setting TOV_PROCESS_IMAGE (a Windows path)
// gives the name from the start, for a host that plays another program.
PLATFORM_API void SetMainImagePath(const std::u16string& windowsPath);
inline constexpr const char16_t* kSpoolerImagePath = u"C:\\Windows\\System32\\spoolsv.exe";

// ---- The event log ----
struct EventLogEntry {
  int64_t record = 0;
  int64_t timeMs = 0;  // milliseconds since 1970, UTC
  std::u16string source;
  uint16_t type = 0;
  uint16_t category = 0;
  DWORD eventId = 0;
  std::u16string userSid;  // empty when none was given
  std::vector<std::u16string> strings;
  std::vector<BYTE> data;
};
// The entries of the current root, oldest first.
PLATFORM_API std::vector<EventLogEntry> ReadEventLog();

}  // namespace platform
