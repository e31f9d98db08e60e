// Job redirection and resume (see job_redirection.h).
#include "hub/job_redirection.h"

#include <vector>

#include "foundation/command_line.h"
#include "hub/device_verification.h"
#include "hub/hub_utilities.h"
#include "hub/module_state.h"
#include "hub/printing_extension.h"
#include "hub/queue_binding.h"
#include "hub/run_application_policy.h"
#include "hub/volatile_store.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/threads.h"
#include "win32/windows.h"

namespace hub::binding {

namespace {

constexpr DWORD kJobStatusDeleting = 0x4;
constexpr DWORD kJobStatusDeleted = 0x100;
constexpr DWORD kJobResume = 2;
constexpr DWORD kJobDelete = 5;

void Log(const std::u16string& text) {
  const std::u16string line = u"tovhub: " + text + u"\n";
  OutputDebugStringW(line.c_str());
}

std::u16string Decimal(long value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

std::u16string SystemFolderFile(const char16_t* file) {
  char16_t folder[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  std::u16string path(folder, n);
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  return path + file;
}

std::u16string OwnModulePath() {
  char16_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(hub::Module().instance, path, MAX_PATH);
  return n ? std::u16string(path, n) : std::u16string(u"TOVHUBV0.DLL");
}

// A job's level-1 record; empty when the job is gone (any error other than
// a short buffer).
std::vector<BYTE> ReadJob(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  if (GetJobW(printer, jobId, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
  std::vector<BYTE> buffer(needed + 4096);
  if (!GetJobW(printer, jobId, 1, buffer.data(), DWORD(buffer.size()), &needed)) return {};
  return buffer;
}

DWORD ResumeWaitMs() {
  DWORD minutes = kDefaultResumeWaitMinutes;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kJXPrintSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, kResumeWaitMinutesValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && value)
      minutes = value;
    RegCloseKey(key);
  }
  return minutes * 60 * 1000;
}

void ReportStillPaused(const ResumeRequest& request, const char16_t* why) {
  HANDLE source = RegisterEventSourceW(nullptr, u"tovhub");
  const std::u16string text = u"Job " + Decimal(long(request.pausedJobId)) + u" of \"" + request.printer +
                              u"\" stays paused: " + why;
  if (source) {
    const char16_t* strings[] = {text.c_str()};
    ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
  }
  Log(text);
}

// Waits until no job older than the paused one is left; false when the
// machine's limit ran out first.
bool WaitForEarlierJobs(HANDLE printer, const ResumeRequest& request) {
  DWORD previous = request.previousJobId;
  const DWORD limit = ResumeWaitMs();
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<BYTE> job = previous == DWORD(-1) ? std::vector<BYTE>() : ReadJob(printer, previous);
    if (!job.empty()) {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
      if (!(info->Status & (kJobStatusDeleting | kJobStatusDeleted))) {
        if (GetTickCount() - start >= limit) return false;
        Sleep(kResumePollMs);
        continue;
      }
    }
    DWORD count = 0;
    BYTE* jobs = EnumJobsAlloc(printer, 3, &count);
    DWORD earlier = 0;
    bool found = false;
    if (jobs) {
      const auto* ids = reinterpret_cast<const JOB_INFO_3*>(jobs);
      for (DWORD i = count; i-- > 0;)
        if (ids[i].JobId < request.pausedJobId && ids[i].JobId != previous) {
          earlier = ids[i].JobId;
          found = true;
          break;
        }
      GlobalFree(jobs);
    }
    if (!found) return true;
    // A job being deleted has not left yet: another earlier job is watched
    // in its place, and the wait goes on by the same clock and limit, so two
    // jobs that are both being deleted are never polled in a busy loop.
    const bool leaving = !job.empty();
    previous = earlier;
    if (leaving) {
      if (GetTickCount() - start >= limit) return false;
      Sleep(kResumePollMs);
    }
  }
}

void TrackPausedJob(const std::u16string& printer, DWORD jobId) {
  const std::u16string module = hub::ModuleFolder() + u"TOVSIB21.DLL";
  HMODULE library = LoadLibraryW(module.c_str());
  if (!library) return;
  typedef void(WINAPI * TrackFn)(LPCWSTR, DWORD);
  if (auto track = reinterpret_cast<TrackFn>(GetProcAddress(library, "TrackPausedJob"))) track(printer.c_str(), jobId);
  FreeLibrary(library);
}

}  // namespace

std::u16string QuoteCommandLineValue(const std::u16string& value) {
  return QuoteCommandLineArgument(value, QuoteWhen::Always);
}

namespace {
// One argument of a command line as the Windows rules read it: its value,
// the text it was read from, and whether its quotes were closed.
struct Argument {
  std::u16string value, raw;
  bool closed = true;
};

std::vector<Argument> ReadArguments(const std::u16string& line) {
  std::vector<Argument> args;
  size_t i = 0;
  auto blank = [&](size_t at) { return line[at] == u' ' || line[at] == u'\t'; };
  for (;;) {
    while (i < line.size() && blank(i)) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    Argument arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(i))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg.value.append(backslashes / 2, u'\\');
        if (backslashes % 2) {
          arg.value += u'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg.value += u'"';  // "" inside quotes is one quote
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      arg.value.append(backslashes, u'\\');
      if (i < line.size() && (quoted || !blank(i))) arg.value += line[i++];
    }
    arg.raw = line.substr(start, i - start);
    arg.closed = !quoted;
    args.push_back(std::move(arg));
  }
  return args;
}

// The value of the first argument that begins with `key`. A key is matched
// only at the start of an argument, so a value that holds another key's
// text is read whole. A quoted value must follow the key in quotes that
// close.
std::optional<std::u16string> ArgumentValue(const std::u16string& line, const std::u16string& key, bool quoted) {
  for (const Argument& arg : ReadArguments(line)) {
    if (arg.raw.compare(0, key.size(), key) != 0) continue;
    if (quoted && (arg.raw.size() <= key.size() || arg.raw[key.size()] != u'"' || !arg.closed)) return std::nullopt;
    return arg.value.substr(key.size());
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::u16string> ReadQuotedValue(const std::u16string& line, const std::u16string& key) {
  return ArgumentValue(line, key, true);
}

std::optional<long> ReadNumberValue(const std::u16string& line, const std::u16string& key) {
  const std::optional<std::u16string> text = ArgumentValue(line, key, false);
  if (!text) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (i < text->size() && (*text)[i] == u'-') negative = true, ++i;
  long value = 0;
  while (i < text->size() && (*text)[i] >= u'0' && (*text)[i] <= u'9') value = value * 10 + ((*text)[i++] - u'0');
  return negative ? -value : value;
}

std::u16string ResumeCommandLine(const std::u16string& modulePath, const ResumeRequest& request) {
  return QuoteCommandLineValue(SystemFolderFile(u"rundll32.exe")) + u" " + QuoteCommandLineValue(modulePath) +
         u",ResumePrintJob /pausedJobId=" + Decimal(long(request.pausedJobId)) +
         u" /previousJobId=" + Decimal(long(int32_t(request.previousJobId))) +
         u" /printer=" + QuoteCommandLineValue(request.printer) + u" /dest=" +
         QuoteCommandLineValue(request.destination) + u" /profile=" + QuoteCommandLineValue(request.profile);
}

std::optional<ResumeRequest> ParseResumeCommandLine(const std::u16string& line) {
  auto paused = ReadNumberValue(line, u"/pausedJobId=");
  auto previous = ReadNumberValue(line, u"/previousJobId=");
  auto printer = ReadQuotedValue(line, u"/printer=");
  auto destination = ReadQuotedValue(line, u"/dest=");
  auto profile = ReadQuotedValue(line, u"/profile=");
  if (!paused || !previous || !printer || !destination || !profile) return std::nullopt;
  ResumeRequest r;
  r.pausedJobId = DWORD(*paused);
  r.previousJobId = DWORD(*previous);
  r.printer = *printer;
  r.destination = *destination;
  r.profile = *profile;
  return r;
}

namespace {
// Starts a line of the hub's rundll32 entries in the module's folder.
bool StartHubProcess(const std::u16string& module, std::u16string line) {
  std::u16string folder = module.substr(0, module.find_last_of(u'\\') == std::u16string::npos
                                               ? 0
                                               : module.find_last_of(u'\\'));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<char16_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  // Nothing is handed over by handle: the child inherits none (a pipe the
  // printing program writes to is not held open by the resume).
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
}  // namespace

std::optional<std::u16string> ResumeLaunchLine(QuessaPrintingExtension& extension, HANDLE printer,
                                               DWORD pausedJobId, DWORD previousJobId) {
  QPrint::RunApplicationPolicy policy;
  if (!policy.IsLaunchAllowed(u"TOVHUBV0.DLL")) return std::nullopt;
  const std::u16string name = QueueNameOf(printer);
  if (name.empty()) return std::nullopt;
  ResumeRequest request;
  request.pausedJobId = pausedJobId;
  request.previousJobId = previousJobId;
  request.printer = name;
  request.destination = extension.currentAddress();
  request.profile = extension.currentProfile();
  return ResumeCommandLine(OwnModulePath(), request);
}

bool LaunchResumePrintJob(QuessaPrintingExtension& extension, HANDLE printer, DWORD pausedJobId,
                          DWORD previousJobId) {
  const std::optional<std::u16string> line = ResumeLaunchLine(extension, printer, pausedJobId, previousJobId);
  return line && StartHubProcess(OwnModulePath(), *line);
}

int ResumeRedirectedJob(QuessaPrintingExtension& extension, HWND owner, const std::u16string& printerName,
                        const std::u16string& destination, const std::u16string& profile, DWORD jobId) {
  extension.setReason(kReasonResume);
  if (printerName.empty() || destination.empty()) return 2;
  HANDLE printer = nullptr;
  if (!OpenPrinterWithAccess(printerName.c_str(), &printer, PRINTER_ACCESS_USE)) return 2;
  std::vector<BYTE> job = ReadJob(printer, jobId);
  if (job.empty()) {
    ClosePrinter(printer);
    return 2;
  }
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
  extension.EnsureDestinationContext(printerName.c_str(), info->pDocument);
  extension.SetCurrentAddress(destination);
  int result = 2;
  if (std::unique_ptr<QPrint::PrintPath> path = QPrint::TakePrintPathFromHistory(destination, profile)) {
    if (VerifyAndApplyDestination(path.get(), printerName, owner, true) == 0) result = 1;
  }
  SetJobW(printer, jobId, 0, nullptr, result == 1 ? kJobResume : kJobDelete);
  ClosePrinter(printer);
  return result;
}

void ResumePrintJob(HWND window, const std::u16string& commandLine) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  std::optional<ResumeRequest> request = ParseResumeCommandLine(commandLine);
  if (!request) {
    // The job named (if any) stays paused; the entry says why.
    ResumeRequest partial;
    partial.pausedJobId = DWORD(ReadNumberValue(commandLine, u"/pausedJobId=").value_or(0));
    partial.printer = ReadQuotedValue(commandLine, u"/printer=").value_or(u"");
    ReportStillPaused(partial, u"the resume line lacks one of its keys");
  } else if (!request->printer.empty()) {
    HANDLE printer = nullptr;
    if (OpenPrinterWithAccess(request->printer.c_str(), &printer, PRINTER_ACCESS_USE)) {
      bool go = !ReadJob(printer, request->pausedJobId).empty();
      if (go && !WaitForEarlierJobs(printer, *request)) {
        ReportStillPaused(*request, u"the earlier jobs did not leave the queue in time");
        go = false;
      }
      if (go) go = !ReadJob(printer, request->pausedJobId).empty();
      ClosePrinter(printer);
      if (go) {
        hub::ExtensionRef ext(request->printer.c_str());
        if (ext) {
          SetVolatileValue(kQuesUIOpen, GetCurrentProcessId());
          if (ext->ResumeRedirectedJob(window, request->printer.c_str(), request->destination.c_str(),
                                       request->profile.c_str(), request->pausedJobId) == 1)
            TrackPausedJob(request->printer, request->pausedJobId);
          TakeVolatileValue(kQuesUIOpen);
        }
      }
    }
  }
  SetCursor(previous);
}

// ---- make-permanent and the static queue's update ----

std::u16string MakePermanentCommandLine(const std::u16string& modulePath, const std::u16string& printerName) {
  return QuoteCommandLineValue(SystemFolderFile(u"rundll32.exe")) + u" " + QuoteCommandLineValue(modulePath) +
         u",MakePermanent  /printer=" + QuoteCommandLineValue(printerName);
}

bool LaunchMakePermanent(QuessaPrintingExtension&, HANDLE printer) {
  QPrint::RunApplicationPolicy policy;
  if (!policy.IsLaunchAllowed(u"TOVHUBV0.DLL")) return false;
  const std::u16string name = QueueNameOf(printer);
  if (name.empty()) return false;
  const std::u16string module = OwnModulePath();
  return StartHubProcess(module, MakePermanentCommandLine(module, name));
}

void MakePermanent(HWND window, const std::u16string& commandLine) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // Read back by the same rules the launch quoted it with.
  const std::optional<std::u16string> name = ReadQuotedValue(commandLine, u"/printer=");
  if (!name || name->empty()) {
    Log(u"MakePermanent: the line names no queue; nothing changed");
  } else if (hub::ExtensionRef ext(name->c_str()); ext) {
    SetVolatileValue(kQuesUIOpen, GetCurrentProcessId());
    ext->RunMakePermanent(window, name->c_str());
    TakeVolatileValue(kQuesUIOpen);
  }
  SetCursor(previous);
}

std::u16string StaticModeUpdateCommandLine(const std::u16string& modulePath, const std::u16string& printerName) {
  return QuoteCommandLineValue(SystemFolderFile(u"rundll32.exe")) + u" " + QuoteCommandLineValue(modulePath) +
         u",UpdateStaticModePrinter " + QuoteCommandLineValue(printerName);
}

std::optional<std::u16string> StaticModeUpdateDue(HANDLE printer, const std::u16string& printerName) {
  if (!printer) return std::nullopt;
  DWORD type = 0, value = 0, size = 0;
  auto read = [&](const char16_t* name) {
    value = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                           &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
  };
  if (!read(u"StaticMode") || value == 0) return std::nullopt;
  if (read(u"QuesNewInstall") && value != 0) return std::nullopt;
  hub::ExtensionRef ext(printerName.empty() ? nullptr : printerName.c_str());
  if (!ext) return std::nullopt;
  DWORD updateNow = 0;
  bool protectedMode = false;
  if (!AccessUpdateNowFlag(1, printer, &updateNow, &protectedMode) || updateNow == 0 || protectedMode)
    return std::nullopt;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (!needed) return std::nullopt;
  std::vector<BYTE> level1(needed);
  if (!GetPrinterW(printer, 1, level1.data(), needed, &needed)) return std::nullopt;
  const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(level1.data());
  if (!info->pName || !*info->pName) return std::nullopt;
  return std::u16string(info->pName);
}

bool LaunchStaticModeUpdate(HANDLE printer, const std::u16string& printerName) {
  try {
    const std::optional<std::u16string> name = StaticModeUpdateDue(printer, printerName);
    if (!name) return false;
    QPrint::RunApplicationPolicy policy;
    if (!policy.IsLaunchAllowed(u"TOVHUBV0.DLL")) return false;
    const std::u16string module = OwnModulePath();
    return StartHubProcess(module, StaticModeUpdateCommandLine(module, *name));
  } catch (...) {
    TakeVolatileValue(kQuesUIOpen);
    return false;
  }
}

int UpdateStaticModePrinter(HWND window, HINSTANCE instance, const std::u16string& commandLine, int show) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  const size_t first = commandLine.find(u'"');
  if (first == std::u16string::npos) {
    SetCursor(previous);
    return 1;
  }
  // Read back by the rules the launch quoted it with; a name without its
  // closing quote runs to the end of the line.
  const std::u16string name =
      ReadQuotedValue(commandLine.substr(first), u"").value_or(commandLine.substr(first + 1));
  const bool quiet = commandLine.find(u"/q") != std::u16string::npos;
  int bound = 0;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!name.empty() && OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &all)) {
    DWORD type = 0, staticMode = 0, size = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"StaticMode"), &type, reinterpret_cast<LPBYTE>(&staticMode), 4,
                        &size) == ERROR_SUCCESS &&
        staticMode != 0) {
      hub::ExtensionRef ext(name.c_str());
      DWORD value = staticMode;
      bool protectedMode = false;
      AccessUpdateNowFlag(0, printer, &value, &protectedMode);
      SetVolatileValue(kQuesUIOpen, GetCurrentProcessId());
      bound = BindQueueToDevice(printer, name, window, !quiet);
      TakeVolatileValue(kQuesUIOpen);
    }
    ClosePrinter(printer);
  }
  if (bound == 1 && !quiet) {
    // The queue's properties open once it is bound again.
    // The name quoted by the rules the entry reads its text with, so that
    // no name can add a switch; the module from the system folder.
    const std::u16string command = u" /p /n " + QuoteCommandLineValue(name);
    if (HMODULE printui = LoadLibraryW(SystemFolderFile(u"printui.dll").c_str())) {
      using Entry = void(WINAPI*)(HWND, HINSTANCE, LPCWSTR, int);
      if (auto entry = reinterpret_cast<Entry>(GetProcAddress(printui, "PrintUIEntryW")))
        entry(window, instance, command.c_str(), show);
      FreeLibrary(printui);
    }
  }
  SetCursor(previous);
  return 1;
}

}  // namespace hub::binding
