#include "accounting/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "accounting/configured_programs.h"
#include "accounting/outbox.h"
#include "accounting/upload.h"
#include "win32/files.h"
#include "win32/memory.h"
#include "win32/modules.h"
#include "win32/spooler.h"
#include "win32/system.h"

namespace accounting {
namespace {

constexpr DWORD kAccountingMarker = 0xF32AA23F;
constexpr DWORD kCalvaneMarker = 0xE49F4EF9;

using GetRecordFn = BOOL(WINAPI*)(DWORD, LPCSTR, LPVOID*);
using FinishedFn = BOOL(WINAPI*)(DWORD);
using FinishedCalvaneFn = BOOL(WINAPI*)(DWORD, LPCWSTR);

// tovhub from the driver folder's "3" folder, freed on every path out.
class HubBinding {
 public:
  HubBinding(const char* getName, const char* finishName) {
    std::vector<char> dir(1024, 0);
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir.data()), DWORD(dir.size()),
                                    &needed)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
      dir.assign(needed + 128, 0);
      if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir.data()), DWORD(dir.size()),
                                      &needed))
        return;
    }
    std::string path = std::string(dir.data()) + "\\3";
    SetCurrentDirectoryA(path.c_str());
    path += "\\TOVHUBV0.DLL";
    module_ = LoadLibraryA(path.c_str());
    if (!module_) return;
    get_ = reinterpret_cast<GetRecordFn>(GetProcAddress(module_, getName));
    finish_ = reinterpret_cast<void*>(GetProcAddress(module_, finishName));
  }
  ~HubBinding() {
    if (module_) FreeLibrary(module_);
  }
  explicit operator bool() const { return module_ && get_ && finish_; }
  GetRecordFn get() const { return get_; }
  template <typename F>
  F finish() const {
    return reinterpret_cast<F>(finish_);
  }

 private:
  HMODULE module_ = nullptr;
  GetRecordFn get_ = nullptr;
  void* finish_ = nullptr;
};

// A record block the hub handed over, read inside its own size.
class Record {
 public:
  explicit Record(void* block) : block_(block), size_(block ? GlobalSize(block) : 0) {}
  ~Record() {
    if (block_) GlobalFree(block_);
  }
  DWORD Number(size_t at) const {
    if (at + 4 > size_) return 0;
    const BYTE* b = static_cast<const BYTE*>(block_);
    return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
  }
  // The text at the offset stored at `at`; empty when absent or not
  // terminated inside the record.
  std::u16string Text(size_t at) const {
    const DWORD off = Number(at);
    std::u16string s;
    if (!off || off >= size_) return s;
    const BYTE* b = static_cast<const BYTE*>(block_);
    for (size_t i = off; i + 2 <= size_; i += 2) {
      const char16_t c = char16_t(b[i] | (b[i + 1] << 8));
      if (!c) return s;
      s.push_back(c);
    }
    return {};
  }
  bool Present(size_t at) const { return Number(at) != 0; }

 private:
  void* block_;
  size_t size_;
};

void SetVariables(DWORD jobId, DWORD pages, const std::u16string& doc, const std::u16string& user,
                  const std::u16string& server) {
  SetEnvironmentVariableA("JOBID", std::to_string(jobId).c_str());
  SetEnvironmentVariableA("PAGECOUNT", std::to_string(pages).c_str());
  SetEnvironmentVariableW(u"DOCNAME", doc.empty() ? nullptr : doc.c_str());
  SetEnvironmentVariableW(u"USERID", user.empty() ? nullptr : user.c_str());
  SetEnvironmentVariableW(u"PRINTERNAMEONSERVER", server.empty() ? nullptr : server.c_str());
}

// The job record's fields both entries upload, from the counts the hub's
// record keeps at the same offsets in both records.
JobRecordFields UploadFields(const Record& record, DWORD jobId, const std::u16string& doc, const std::u16string& user,
                             const std::u16string& file, const std::u16string& server) {
  JobRecordFields f;
  f.documentName = doc.c_str();
  f.userId = user.c_str();
  f.fileArgument = file.c_str();
  f.serverPrinterName = server.c_str();
  f.jobId = int32_t(jobId);
  f.pages = int32_t(record.Number(24));
  f.copies = int32_t(record.Number(20));
  f.duplex = int32_t(record.Number(12));
  f.pagesPerSheet = int32_t(record.Number(16));
  return f;
}

// What both entries start with: the command line read, tovhub bound and
// the job's record of the expected kind fetched. Null, with the reason in
// the report, when any of it fails.
struct HubRecord {
  HubRecord(const char* getName, const char* finishName) : hub(getName, finishName) {}
  CommandLine line;
  HubBinding hub;
  std::optional<Record> record;
};

std::unique_ptr<HubRecord> OpenHubRecord(const char* commandLine, const char* getName, const char* finishName,
                                         DWORD marker, const char* kind, RunReport* report) {
  auto line = ParseCommandLine(commandLine);
  if (!line) {
    report->reason = "the command line needs job=<id> and prn=\"<queue>\" closing it";
    return nullptr;
  }
  // What earlier runs could not hand over goes first, oldest first.
  SendOutbox();
  auto opened = std::make_unique<HubRecord>(getName, finishName);
  opened->line = *line;
  if (!opened->hub) {
    report->reason = "tovhub could not be loaded from the driver folder";
    return nullptr;
  }
  void* block = nullptr;
  const BOOL got = opened->hub.get()(line->jobId, line->queue.c_str(), &block);
  opened->record.emplace(block);
  if (!got || !block) {
    report->reason = std::string("tovhub has no ") + kind + " record for the job";
    return nullptr;
  }
  if (opened->record->Number(0) != marker) {
    report->reason = std::string("the record is not ") + (kind[0] == 'a' ? "an " : "a ") + kind + " record";
    return nullptr;
  }
  report->ran = true;
  return opened;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const char* line) {
  if (!line) return std::nullopt;
  const std::string s = line;
  CommandLine c;
  const size_t job = s.find("job=");
  if (job == std::string::npos) return std::nullopt;
  const long id = std::atol(s.c_str() + job + 4);
  if (id <= 0 || id > 0x7FFFFFFFL) return std::nullopt;
  c.jobId = DWORD(id);
  const size_t prn = s.find("prn=");
  if (prn == std::string::npos || prn + 5 > s.size() || s[prn + 4] != '"' || s.back() != '"' ||
      s.size() - 1 <= prn + 4)
    return std::nullopt;
  c.queue = s.substr(prn + 5, s.size() - 1 - (prn + 5));
  if (c.queue.empty()) return std::nullopt;
  return c;
}

RunReport RunJobAccounting(const char* commandLine) {
  RunReport report;
  auto opened =
      OpenHubRecord(commandLine, "GetJobAccountingInfo", "FinishedJobAccounting", kAccountingMarker, "accounting", &report);
  if (!opened) return report;
  const CommandLine* line = &opened->line;
  const HubBinding& hub = opened->hub;
  const Record& record = *opened->record;
  auto note = [&](const std::string& why) {
    if (report.reason.empty()) report.reason = why;
  };
  try {
    const std::u16string doc = record.Text(32), server = record.Text(36), user = record.Text(40),
                         url = record.Text(44), module = record.Text(48);
    SetVariables(line->jobId, record.Number(24), doc, user, server);
    const std::u16string fileArgument = [&] {
      const std::string s = std::to_string(int32_t(record.Number(28))) + ".bytes";
      return std::u16string(s.begin(), s.end());
    }();
    if (!module.empty() && record.Present(52)) {
      const ModuleCall call = CallAccountingModule(
          module, record.Text(52), UploadFields(record, line->jobId, doc, user, fileArgument, server));
      if (!call.called) note(call.reason);
    } else if (!url.empty()) {
      UploadResult r = UploadJobRecord(url, UploadFields(record, line->jobId, doc, user, fileArgument, server),
                                       KeepAs{"job record"});
      if (!r.sent) note("the record was not sent: " + r.reason + (r.kept ? "; kept in the outbox" : ""));
    }
  } catch (...) {
    note("the hand-on step failed");
  }
  // The monitor gets its end-of-job call whatever the step gave: what was
  // not sent waits in the outbox.
  report.finished = hub.finish<FinishedFn>()(line->jobId) != FALSE;
  return report;
}

RunReport RunCalvanePrint(const char* commandLine) {
  RunReport report;
  auto opened = OpenHubRecord(commandLine, "GetCalvaneJobInfo", "FinishedCalvaneJob", kCalvaneMarker, "job-delivery",
                              &report);
  if (!opened) return report;
  const CommandLine* line = &opened->line;
  const HubBinding& hub = opened->hub;
  const Record& record = *opened->record;
  const std::u16string doc = record.Text(28), server = record.Text(32), jobFile = record.Text(36),
                       intentFile = record.Text(40), intentUrl = record.Text(44), user = record.Text(48),
                       accountingUrl = record.Text(52), accountingModule = record.Text(56),
                       deliveryUrl = record.Text(64), deliveryModule = record.Text(68),
                       completionUrl = record.Text(76), completionModule = record.Text(80),
                       completionEntry = record.Text(84), completionProgram = record.Text(88);
  SetVariables(line->jobId, record.Number(24), doc, user, server);
  auto note = [&](const std::string& why) {
    if (report.reason.empty()) report.reason = why;
  };
  auto sent = [&](const char* what, const UploadResult& r) {
    if (!r.sent) note(std::string(what) + " was not sent: " + r.reason + (r.kept ? "; kept in the outbox" : ""));
  };
  try {
    // Accounting.
    if (!accountingModule.empty() && record.Present(60)) {
      const ModuleCall call = CallAccountingModule(accountingModule, record.Text(60),
                                                   UploadFields(record, line->jobId, doc, user, jobFile, server));
      if (!call.called) note(call.reason);
    } else if (!accountingUrl.empty()) {
      sent("the record", UploadJobRecord(accountingUrl, UploadFields(record, line->jobId, doc, user, jobFile, server),
                                         KeepAs{"job record"}));
    }
    // Delivery.
    if (!deliveryModule.empty() && record.Present(72)) {
      const ModuleCall call =
          CallDeliveryModule(deliveryModule, record.Text(72), doc, user, jobFile, server, line->jobId);
      if (!call.called) note(call.reason);
    } else if (!deliveryUrl.empty()) {
      sent("the job file", UploadFileToUrl(deliveryUrl, jobFile, KeepAs{"job file"}));
    }
    // Intent ticket.
    if (!intentUrl.empty()) {
      SetEnvironmentVariableW(u"DOCNAME", u"IntentTicket.xml");
      sent("the intent ticket", UploadFileToUrl(intentUrl, intentFile, KeepAs{"intent ticket"}));
    }
    std::string why;
    if (!completionUrl.empty() && !OpenCompletionUrl(completionUrl, &why)) note(why);
    if (!completionModule.empty() && !completionEntry.empty()) {
      const ModuleCall call =
          CallCompletionModule(completionModule, completionEntry, doc, user, jobFile, server, line->jobId);
      if (!call.called) note(call.reason);
    }
    if (!completionProgram.empty() &&
        !StartCompletionProgram(completionProgram, doc, user, jobFile, server, line->jobId, &why))
      note(why);
  } catch (...) {
    note("a hand-on step failed");
  }
  report.finished = hub.finish<FinishedCalvaneFn>()(line->jobId, server.c_str()) != FALSE;
  return report;
}

}  // namespace accounting
