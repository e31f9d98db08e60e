// The module's seams for a run of the whole print path under test: the
// destination chooser answers from a script and the launches are written
// down instead of started, each as one line of a record file. Installed
// only when the environment names that file (TOV_HUB_RECORD); the script is
// TOV_HUB_CHOOSER, answers separated by ",": 1 OK, 2 cancelled, 4 again,
// "1+pause" OK with the job paused for its redirection, "dialog" the
// chooser dialog itself (its person plays --ui-script). Past the script's
// end the chooser answers 2. A resume is written down with the line its
// process would be started with ("resume-line:LINE"), so that a test can
// run it itself. A static queue's update after its printer
// properties close is written down as "static-update:QUEUE" when it is due.
// Each exchange with the port monitor is written
// down too: "monitor:COMMAND HEX" with the input bytes as sent.
#pragma once
#include <deque>
#include <mutex>
#include <string>

#include "binding/binding_services.h"

namespace hub {

class RecordingServices : public binding::BindingServices {
 public:
  RecordingServices(std::string recordFile, const std::string& script);
  // Null unless the environment asks for the recording.
  static RecordingServices* FromEnvironment();
  ~RecordingServices() override;

  int RunDestinationChooser(QuessaPrintingExtension& extension, int reason, const char16_t* printerName, HWND parent,
                            LPARAM initValue) override;
  bool LaunchResumePrintJob(QuessaPrintingExtension& extension, HANDLE printer, DWORD pausedJobId,
                            DWORD previousJobId) override;
  bool LaunchMakePermanent(QuessaPrintingExtension& extension, HANDLE printer) override;
  void LaunchStaticModeUpdate(HANDLE printer, const std::u16string& printerName) override;

 private:
  void Record(const std::string& line);
  static void RecordExchange(const char16_t* command, const BYTE* input, DWORD size);

  std::mutex lock_, fileLock_;
  std::string file_;
  std::deque<std::string> answers_;
};

}  // namespace hub
