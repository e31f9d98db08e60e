// What a chosen destination and the managed policy imply for a queue: the
// device facts of the destination's print path, the job delivery and
// accounting endpoints, and the policy defaults that lock driver features
// (in the user's policy store of the queue).
#pragma once
#include <memory>
#include <string>

#include "win32/base.h"

class PrinterSettings;

namespace QPrint {

class ManagedPrintPolicy;
class PrintPath;

// The user's policy store of one queue (kept apart: its settings types are
// the common library's).
class QueuePolicyStore {
 public:
  static std::unique_ptr<QueuePolicyStore> Open(const std::u16string& queueName);
  virtual ~QueuePolicyStore() = default;
  virtual bool Get(const char16_t* name, DWORD* value) = 0;
  virtual bool Set(const char16_t* name, DWORD value) = 0;
};

// A managed value that is not managed.
inline constexpr DWORD kNotManaged = 1000;

class PrinterFeaturesApplicator {
 public:
  PrinterFeaturesApplicator(ManagedPrintPolicy* policy, PrinterSettings& writer, PrintPath* path);
  virtual ~PrinterFeaturesApplicator() = default;
  virtual bool ApplyDeviceAttributes(const std::u16string& queueName);
  virtual bool ApplyPolicyDefaults(const std::u16string& queueName);
  virtual bool ApplyManagedSetting(const char16_t* storeName, const char16_t* policyName, QueuePolicyStore& store,
                                   bool markDocProp);
  virtual bool ApplyColorPolicy(QueuePolicyStore& store);
  virtual bool ApplyPolicyValues(const std::u16string& queueName, QueuePolicyStore& store);
  virtual bool ApplyPdlList();
  virtual bool ApplyConfigAddress();
  virtual void MarkForceDocPropCall();

 private:
  ManagedPrintPolicy* policy_;
  PrinterSettings& writer_;
  PrintPath* path_;
};

}  // namespace QPrint
