// Where a destination's jobs are delivered, what runs when they complete and
// where they are reported: each value from the print-time choice ("q"
// prefix), the managed list entry ("mpl" prefix) or the managed policy (no
// prefix), the first non-empty one in that order. Writers copy the values
// into a queue's printer data.
//
// Module and program names come from downloaded lists or the policy: they
// are kept only as plain file names (a name holding a path is dropped with a
// debug-log line); what loads them checks them again.
#pragma once
#include <string>

#include "win32/base.h"

class PrinterSettings;

namespace QPrint {

class ManagedPrintPolicy;
class PrintPath;

// The name when it is a plain file name, else empty (logged).
std::u16string PlainModuleName(const std::u16string& name);

class JobDeliverySettings {
 public:
  // `path` (may be null, not owned): the destination of this job; `policy`
  // (may be null): the process's managed policy.
  JobDeliverySettings(const std::u16string& queueName, PrintPath* path, ManagedPrintPolicy* policy);
  JobDeliverySettings(HANDLE printer, PrintPath* path, ManagedPrintPolicy* policy);
  // The destination of that display text in the profile's target history
  // gives the managed-list values (the per-job ones stay empty).
  JobDeliverySettings(const std::u16string& queueName, const std::u16string& destination,
                      const std::u16string& profile, ManagedPrintPolicy* policy);

  const std::u16string& DeliveryURL() const { return resolved_[kUrl]; }
  const std::u16string& DeliveryModule() const { return resolved_[kModule]; }
  const std::u16string& DeliveryAPI() const { return resolved_[kApi]; }
  const std::u16string& CompleteURL() const { return resolved_[kCompleteUrl]; }
  const std::u16string& CompleteExe() const { return resolved_[kCompleteExe]; }
  const std::u16string& CompleteModule() const { return resolved_[kCompleteModule]; }
  const std::u16string& CompleteAPI() const { return resolved_[kCompleteApi]; }
  const std::u16string& IntentDeliveryURL() const { return intentUrl_; }
  bool JobDelivery() const { return jobDelivery_; }
  DWORD IntentType() const { return intentType_; }
  // Where a resolved value came from: "q", "mpl", "policy" or "".
  const char* SourceOf(int row) const { return source_[row]; }

  // The destination's managed-list values into the queue's printer data.
  void WriteListValues(PrinterSettings& writer, PrintPath* path);

  enum Row { kUrl, kModule, kApi, kCompleteUrl, kCompleteExe, kCompleteModule, kCompleteApi, kRows };

 private:
  void Load(PrintPath* path);

  std::u16string queueName_;
  ManagedPrintPolicy* policy_ = nullptr;
  bool makePermanent_ = false;
  std::u16string resolved_[kRows];
  const char* source_[kRows] = {};
  std::u16string preProcessModule_, preProcessApi_, intentUrl_, intentFolder_;
  DWORD intentType_ = 0;
  PrintPath* historyPath_ = nullptr;  // while loading from the target history
  bool jobDelivery_ = false;
};

class JobAccountingSettings {
 public:
  JobAccountingSettings(const std::u16string& queueName, PrintPath* path, ManagedPrintPolicy* policy);
  // The managed-list values of the destination of that display text in the
  // profile's target history.
  JobAccountingSettings(const std::u16string& queueName, const std::u16string& destination,
                        const std::u16string& profile, ManagedPrintPolicy* policy);

  const std::u16string& URL() const { return url_; }
  const std::u16string& Module() const { return module_; }
  const std::u16string& API() const { return api_; }
  const std::u16string& UserId() const { return userId_; }

  void WriteListValues(PrinterSettings& writer, PrintPath* path);
  // During a make-permanent run: the queue's or policy's accounting values
  // (module names only as plain file names) into the queue's printer data.
  void WritePolicyValues(PrinterSettings& writer);

 private:
  void Load(PrintPath* path);

  std::u16string queueName_;
  ManagedPrintPolicy* policy_ = nullptr;
  std::u16string url_, module_, api_, userId_;
};

// The per-job choices of the print path into printer data.
void WriteJobDeliveryRequest(PrinterSettings& writer, PrintPath* path);
void WriteJobAccountingRequest(PrinterSettings& writer, PrintPath* path);
// During a make-permanent run, when the queue opens: the job-delivery switch
// of the print path and the queue's or policy's delivery values.
void WritePolicyJobDelivery(PrinterSettings& writer, PrintPath* path, const std::u16string& queueName,
                            ManagedPrintPolicy* policy);
// Processing modules "mplJobProcessingModuleName<i>" / "...Order<i>".
void DeleteProcessingModules(PrinterSettings& writer);
void WriteProcessingModules(PrinterSettings& writer, PrintPath* path);
void RemoveProcessingModules(PrintPath* path);

}  // namespace QPrint
