// The queue's policy store over the common library's policy helper.
#include "hub/features_applicator.h"
#include "settings/preconfig/print_policy.h"
#include "win32/spooler.h"

namespace QPrint {
namespace {

class HelperStore : public QueuePolicyStore {
 public:
  HelperStore(HANDLE printer, std::unique_ptr<PrintPolicyHelper> helper) : printer_(printer), helper_(std::move(helper)) {}
  ~HelperStore() override {
    helper_.reset();
    ClosePrinter(printer_);
  }
  bool Get(const char16_t* name, DWORD* value) override { return helper_->GetPolicyDword(name, value); }
  bool Set(const char16_t* name, DWORD value) override { return helper_->SetPolicyDword(name, value); }

 private:
  HANDLE printer_;
  std::unique_ptr<PrintPolicyHelper> helper_;
};

}  // namespace

std::unique_ptr<QueuePolicyStore> QueuePolicyStore::Open(const std::u16string& queueName) {
  HANDLE printer = nullptr;
  if (queueName.empty() || !OpenPrinterW(const_cast<LPWSTR>(queueName.c_str()), &printer, nullptr)) return nullptr;
  auto helper = std::make_unique<PrintPolicyHelper>(printer);
  if (!helper->store() || !helper->store()->wrapper()) {
    ClosePrinter(printer);
    return nullptr;
  }
  return std::make_unique<HelperStore>(printer, std::move(helper));
}

}  // namespace QPrint
