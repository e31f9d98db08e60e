// The per-user policy store's marks the queue preparation reads and writes
// (kept apart: the store's header and the hub's queue settings both name a
// device-settings class of their own).
#include "binding/policy_store_marks.h"

#include "hub/print_policy_helper.h"
#include "settings/preconfig/print_policy.h"

namespace hub::binding {

bool PolicyPreProcessed(const std::u16string& printerName) {
  std::unique_ptr<PrintPolicyHelper> store = QPrint::OpenPrintPolicyHelper(printerName);
  DWORD value = 0;
  return store && store->GetPolicyDword(u"PolicyPreProcessed", &value) && value == 1;
}

void ClearPolicyPreProcessed(const std::u16string& printerName) {
  if (std::unique_ptr<PrintPolicyHelper> store = QPrint::OpenPrintPolicyHelper(printerName))
    store->DeletePolicy(u"PolicyPreProcessed");
}

void MarkPolicyUpdate(const std::u16string& printerName) {
  if (std::unique_ptr<PrintPolicyHelper> store = QPrint::OpenPrintPolicyHelper(printerName))
    store->SetPolicyDword(u"QuesUpdatePolicy", 1);
}

}  // namespace hub::binding
