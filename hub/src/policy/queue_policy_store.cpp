// The queue's policy store over the common library's policy helper.
#include "hub/features_applicator.h"
#include "hub/print_policy_helper.h"
#include "settings/preconfig/print_policy.h"
#include "win32/spooler.h"

namespace QPrint {
namespace {

class HelperStore : public QueuePolicyStore {
 public:
  explicit HelperStore(std::unique_ptr<PrintPolicyHelper> helper) : helper_(std::move(helper)) {}
  bool Get(const char16_t* name, DWORD* value) override { return helper_->GetPolicyDword(name, value); }
  bool Set(const char16_t* name, DWORD value) override { return helper_->SetPolicyDword(name, value); }

 private:
  std::unique_ptr<PrintPolicyHelper> helper_;
};

}  // namespace

std::unique_ptr<PrintPolicyHelper> OpenPrintPolicyHelper(const std::u16string& printerName) {
  if (printerName.empty()) return nullptr;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, &full)) {
    if (GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, &use)) return nullptr;
  }
  auto helper = std::make_unique<PrintPolicyHelper>(nullptr);
  helper->Initialize(printer);
  ClosePrinter(printer);
  return helper;
}

std::unique_ptr<QueuePolicyStore> QueuePolicyStore::Open(const std::u16string& queueName) {
  std::unique_ptr<PrintPolicyHelper> helper = OpenPrintPolicyHelper(queueName);
  if (!helper || !helper->store() || !helper->store()->wrapper()) return nullptr;
  return std::make_unique<HelperStore>(std::move(helper));
}

}  // namespace QPrint
