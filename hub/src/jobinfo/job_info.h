// The job-information exchanges with the package's port monitor: what the
// hub tells it while a job passes through a queue (JobInfoData kinds 0, 1,
// 2, 4 and the job-delivery start event), and the records the accounting
// launcher asks for after printing (kinds 5 and 6, job-delivery events 2
// and 3), handed over as self-contained GlobalAlloc blocks.
//
// Every request and reply is a little-endian byte record (32-bit fields,
// UTF-16LE texts, offsets counted from the record's own start, 0 = absent);
// handles inside them are the platform's 32-bit handle ids.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "hub/discovery.h"
#include "hub/hub_managed_policy.h"
#include "hub/job_settings.h"
#include "hub/print_path.h"
#include "hub/seams.h"
#include "win32/base.h"
#include "win32/spooler.h"

class QuessaPrintingExtension;

namespace hub::jobinfo {

inline constexpr const char16_t* kJobInfoCommand = u"JobInfoData";
inline constexpr const char16_t* kCalvaneCommand = u"CalvanePrintEvent";
inline constexpr DWORD kAccountingMarker = 0xF32AA23F;
inline constexpr DWORD kCalvaneMarker = 0xE49F4EF9;
inline constexpr DWORD kRecordVersion = 0x00010000;
// The fixed part of a request; a job-start request's texts follow it.
inline constexpr DWORD kRequestFixedSize = 88;
inline constexpr DWORD kCalvaneHeaderSize = 96;
inline constexpr DWORD kAccountingHeaderSize = 56;
// The 32-bit JOB_INFO_1W inside an accounting reply.
inline constexpr DWORD kJobInfo1Size = 64;

enum RequestKind : DWORD {
  kJobStarted = 0,
  kAssociateJob = 1,
  kJobAttributes = 2,
  kEndOfDocument = 4,
  kAccountingWanted = 5,
  kAccountingFinished = 6,
};
enum CalvaneKind : DWORD { kCalvaneStarted = 1, kCalvaneRecordWanted = 2, kCalvaneFinished = 3 };

// The fields of one request; what a kind does not carry stays 0.
struct JobInfoRequest {
  DWORD kind = 0;
  DWORD jobId = 0;
  DWORD processId = 0;
  DWORD duplex = 0;
  DWORD delivery = 0;
  DWORD accounting = 0;
  DWORD printer = 0;  // handle id
  DWORD dc = 0;       // handle id
  DWORD level = 0;
  std::vector<BYTE> attributes;  // the level's bytes (28, 32 or 36), written at 40
  std::u16string queueName, destination;  // job start only
};

// The attribute bytes a level carries (28, 32, 36); 0 for another level.
DWORD AttributeBytes(DWORD level);

std::vector<BYTE> EncodeJobInfoRequest(const JobInfoRequest& request);
// The XcvData input: total size, 7, the request, 88 zero bytes.
std::vector<BYTE> EncodeJobInfoInput(const BYTE* request);
// A job-delivery event: 96 bytes, or the start event with the destination
// text behind the header.
std::vector<BYTE> EncodeCalvaneEvent(DWORD kind, DWORD jobId, DWORD duplex = 0, DWORD copies = 0,
                                     const std::u16string& destination = {});

// The policy strings of an accounting record.
struct AccountingStrings {
  std::u16string userId, url, module, entryPoint;
};
// The accounting record for a kind-5 reply; nothing when the reply is too
// short or one of its offsets or texts leaves it.
std::optional<std::vector<BYTE>> BuildAccountingRecord(const BYTE* reply, size_t replySize,
                                                       const AccountingStrings& strings);

// The job-accounting and job-delivery strings of a job-delivery record.
struct CalvaneStrings {
  std::u16string intentUrl, userId, accountingUrl, accountingModule, accountingEntry, deliveryUrl, deliveryModule,
      deliveryEntry, completionUrl, completionModule, completionEntry, completionProgram;
};
// The job-delivery record for a kind-2 reply; nothing when the reply is too
// short or one of its offsets or texts leaves it.
std::optional<std::vector<BYTE>> BuildCalvaneRecord(const BYTE* reply, size_t replySize,
                                                    const CalvaneStrings& strings);

// The fields of an accounting or job-delivery record as (name, value)
// lines, texts whose offsets leave the record shown as "(outside)"; empty
// for a block that is neither.
std::vector<std::pair<std::string, std::u16string>> DescribeRecord(const BYTE* record, size_t size);

// One JobInfoData exchange: the monitor's status, 87 for a null request or
// when the monitor cannot be opened; *size in: the output's size, out: the
// bytes the monitor needs.
DWORD SendJobInfoRequest(const BYTE* request, BYTE* output, DWORD* size);
// Called with each exchange's command and input bytes before they go to the
// monitor (a test run writes them down); null for none.
using ExchangeObserver = void (*)(const char16_t* command, const BYTE* input, DWORD size);
void SetExchangeObserver(ExchangeObserver observer);
// One CalvanePrintEvent exchange; statuses as SendJobInfoRequest.
DWORD SendCalvaneEvent(const std::vector<BYTE>& request, BYTE* output, DWORD* size);

// What the hooks send.
void SendJobStartRequest(HANDLE printer, DWORD jobId, bool delivery, bool accounting,
                         const std::u16string& queueName, const std::u16string& destination);
bool SendAssociateJobRequest(HDC dc, HANDLE printer);
void SendEndOfDocumentRequest(HANDLE printer, HDC dc);
void SendJobAttributes(HANDLE printer, const DEVMODEW* devmode, DWORD level, const BYTE* attributes);
bool AnnounceCalvaneJob(HANDLE printer, DWORD jobId);
bool SendCalvaneJobFinished(DWORD jobId);

// What the exports answer (GlobalAlloc blocks in *out).
BOOL GetJobAccountingInfo(DWORD jobId, const char* queueName, void** out);
BOOL FinishedJobAccounting(DWORD jobId);
BOOL GetCalvaneJobInfo(DWORD jobId, const char* queueName, void** out);
BOOL FinishedCalvaneJob(DWORD jobId, const char16_t* queueName);
// The extension's job-delivery record for the job (ANSI queue name).
BOOL BuildCalvaneJobRecord(QuessaPrintingExtension& extension, DWORD jobId, const char* queueName, void** out);

// The accounting and job-delivery strings of a queue as a job's settings
// resolve them (the print-time choice, the managed list, the policy), then
// the queue's own printer data of the same names (REG_SZ).
class QueueSettingsPolicy : public QPrint::HubManagedPolicy {};

// The hub's seams with the job-information exchanges sent to the monitor
// (and the queue's own accounting strings); the module installs them.
class JobInformationServices : public HubServices {
 public:
  std::unique_ptr<ManagedPolicy> CreatePolicy() override { return std::make_unique<QueueSettingsPolicy>(); }
  std::unique_ptr<SelectionSettings> CreateSelectionSettings(const SelectionSettingsInit& init) override {
    return QPrint::CreateHubSelectionSettings(init);
  }
  // The discovery services and the managed printer lists the chooser's
  // searches offer, the policy's own and custom lists among them. The lists
  // copy what they need of the policy, so they may outlive the extension
  // whose policy they were built under.
  bool StartComponents(ManagedPolicy& policy, bool first) override {
    (void)first;
    auto* hubPolicy = dynamic_cast<QPrint::HubManagedPolicy*>(&policy);
    return QPrint::RestartDiscoveryServices(hubPolicy ? &hubPolicy->policy() : nullptr) == 0;
  }
  void StopComponents() override { QPrint::GetDiscoveryManager().DestroyDiscoveryServices(); }
  // The destination's (else the queue's own) job-delivery switch. The switch
  // is not a policy value, so no policy is read for it.
  bool HasJobDeliverySettings(const char16_t* printerName, HANDLE printer, QPrint::PrintPathAttributes* path,
                              const std::u16string&) override {
    auto* destination = dynamic_cast<QPrint::PrintPath*>(path);
    if (printer) return QPrint::JobDeliverySettings(printer, destination, nullptr).JobDelivery();
    if (printerName && *printerName)
      return QPrint::JobDeliverySettings(std::u16string(printerName), destination, nullptr).JobDelivery();
    return false;
  }
  void SendAssociateJobRequest(HDC dc, HANDLE printer) override { jobinfo::SendAssociateJobRequest(dc, printer); }
  void SendEndOfDocumentRequest(HANDLE printer, HDC dc) override { jobinfo::SendEndOfDocumentRequest(printer, dc); }
  void SendJobStartRequest(HANDLE printer, DWORD jobId, bool delivery, bool accounting,
                           const std::u16string& queueName, const std::u16string& destination) override {
    jobinfo::SendJobStartRequest(printer, jobId, delivery, accounting, queueName, destination);
  }
  void SendJobAttributes(HANDLE printer, const DEVMODEW* devmode, DWORD level, const BYTE* attributes) override {
    jobinfo::SendJobAttributes(printer, devmode, level, attributes);
  }
  void AnnounceCalvaneJob(HANDLE printer, DWORD jobId) override { jobinfo::AnnounceCalvaneJob(printer, jobId); }
  void SendCalvaneJobFinished(HANDLE, DWORD jobId) override { jobinfo::SendCalvaneJobFinished(jobId); }
};

}  // namespace hub::jobinfo
