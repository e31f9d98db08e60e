// The control of one EMF job: its devmode, its job data, the spool file and
// its playback DC, the job-information document, one pass (two with a print
// preview), the page strategy of each pass, and the event-log report of
// every failure.
#pragma once

#include <functional>
#include <string>

#include "printproc/job_data.h"
#include "printproc/print_processor.h"

namespace tovproc {

inline constexpr DWORD kPrintErrorEventId = 9191;

// "\n\nERROR: <reason>\nJOB INFO:\nDoc - <doc>\nPrinter - <device>\nJobID - <id>\n",
// cut to 511 characters.
std::u16string FormatPrintError(const std::u16string& reason, const char16_t* document, const char16_t* device,
                                DWORD jobId);
// Writes the text as an error of source "Print", event 9191.
void ReportPrintError(const std::u16string& text);
// A RAW or TEXT job whose spooled data could not be read to its end: the
// report names the job by its document and queue, with the read's error.
void ReportJobDataReadError(const PrintProcessorHandle& handle, DWORD error);

// The page strategies a pass chooses from.
enum class PageStrategy { Default, Booklet, Special };
PageStrategy ChooseStrategy(const CData& data);

// A pass's page strategy: plays the pass's pages over the job data; false
// when the pass could not be played to its end.
using StrategyRunner = std::function<bool(PageStrategy, CData&)>;
// The strategies of this module.
bool RunStrategy(PageStrategy strategy, CData& data);
bool PrintJobInfoPage(CData& data);

class CPrintManager {
 public:
  explicit CPrintManager(PrintProcessorHandle* handle, StrategyRunner runner = RunStrategy);
  CPrintManager(const CPrintManager&) = delete;
  CPrintManager& operator=(const CPrintManager&) = delete;
  virtual ~CPrintManager();

  BOOL PrintEMFJob(LPWSTR documentName);
  BOOL CopyDevmode();
  void EndJob(bool endDocument, bool resetTransform, bool success);
  PDEVMODEW Devmode() const { return devmode_; }

 private:
  void Report(const std::u16string& reason);
  PrintProcessorHandle* handle_;
  StrategyRunner runner_;
  HANDLE spool_ = nullptr;
  HDC dc_ = nullptr;
  PDEVMODEW devmode_ = nullptr;
  XFORM savedTransform_{1, 0, 0, 1, 0, 0};
};

}  // namespace tovproc
