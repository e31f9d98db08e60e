// The recording seams of a test run (see recording_services.h).
#include "entry/recording_services.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "hub/job_redirection.h"
#include "hub/printing_extension.h"
#include "platform/text.h"

namespace hub {

namespace {
// The recording whose file the monitor exchanges go to (one per module).
std::atomic<RecordingServices*> gExchanges{nullptr};
}  // namespace

RecordingServices::RecordingServices(std::string recordFile, const std::string& script)
    : file_(std::move(recordFile)) {
  gExchanges.store(this);
  jobinfo::SetExchangeObserver(&RecordingServices::RecordExchange);
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find(',', at);
    if (end == std::string::npos) end = script.size();
    if (end > at) answers_.push_back(script.substr(at, end - at));
    at = end + 1;
  }
}

RecordingServices::~RecordingServices() {
  jobinfo::SetExchangeObserver(nullptr);
  gExchanges.store(nullptr);
}

void RecordingServices::RecordExchange(const char16_t* command, const BYTE* input, DWORD size) {
  RecordingServices* self = gExchanges.load();
  if (!self || !command) return;
  std::string line = "monitor:";
  for (const char16_t* c = command; *c; ++c) line += char(*c);
  line += ' ';
  static const char kHex[] = "0123456789abcdef";
  for (DWORD i = 0; input && i < size; ++i) line += kHex[input[i] >> 4], line += kHex[input[i] & 15];
  self->Record(line);
}

RecordingServices* RecordingServices::FromEnvironment() {
  const char* file = std::getenv("TOV_HUB_RECORD");
  if (!file || !*file) return nullptr;
  const char* script = std::getenv("TOV_HUB_CHOOSER");
  return new RecordingServices(file, script ? script : "");
}

void RecordingServices::Record(const std::string& line) {
  std::lock_guard<std::mutex> guard(fileLock_);
  if (FILE* f = std::fopen(file_.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

int RecordingServices::RunDestinationChooser(QuessaPrintingExtension& extension, int reason,
                                             const char16_t* printerName, HWND parent, LPARAM initValue) {
  std::string answer = "2";
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
  }
  if (answer == "dialog") {
    const int shown = BindingServices::RunDestinationChooser(extension, reason, printerName, parent, initValue);
    Record("chooser:" + std::to_string(reason) + " dialog " + std::to_string(shown));
    return shown;
  }
  Record("chooser:" + std::to_string(reason) + " " + answer);
  const bool pause = answer.size() > 6 && answer.compare(answer.size() - 6, 6, "+pause") == 0;
  if (pause) {
    extension.setPauseJob(true);
    answer.resize(answer.size() - 6);
  }
  const int value = std::atoi(answer.c_str());
  return value == 1 || value == 4 ? value : 2;
}

bool RecordingServices::LaunchResumePrintJob(QuessaPrintingExtension& extension, HANDLE printer, DWORD pausedJobId,
                                             DWORD previousJobId) {
  Record("resume:" + std::to_string(pausedJobId) + "," + std::to_string(previousJobId));
  if (std::optional<std::u16string> line = binding::ResumeLaunchLine(extension, printer, pausedJobId, previousJobId))
    Record("resume-line:" + platform::ToUtf8(*line));
  return true;
}

bool RecordingServices::LaunchMakePermanent(QuessaPrintingExtension&, HANDLE) {
  Record("permanent");
  return true;
}

void RecordingServices::LaunchStaticModeUpdate(HANDLE printer, const std::u16string& printerName) {
  if (std::optional<std::u16string> name = binding::StaticModeUpdateDue(printer, printerName))
    Record("static-update:" + platform::ToUtf8(*name));
}

}  // namespace hub
