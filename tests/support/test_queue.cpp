#include "test_queue.h"

#include "job_reader.h"
#include "platform/text.h"

namespace tovtest {

TestQueue::~TestQueue() { Close(); }

void TestQueue::Close() {
  if (printer_) ClosePrinter(printer_);
  printer_ = nullptr;
}

::testing::AssertionResult TestQueue::Install(const QueueSetup& setup) {
  Close();
  setup_ = setup;
  if (setup.user) platform::SetCurrentUser(*setup.user);
  if (setup.install) {
    if (DWORD error = platform::InstallDriverPackage(setup.package); error != ERROR_SUCCESS)
      return ::testing::AssertionFailure() << "installing " << platform::ToUtf8(setup.package.name) << ": error "
                                           << error;
  }
  if (setup.queue.empty()) return ::testing::AssertionSuccess();
  if (!setup.portMonitor.empty()) {
    if (DWORD error = platform::AddLocalPort(setup.port, setup.portMonitor); error != ERROR_SUCCESS)
      return ::testing::AssertionFailure() << "adding port " << platform::ToUtf8(setup.port) << ": error " << error;
  }
  if (DWORD error = platform::AddQueue(setup.queue, setup.package.name, setup.port, setup.attributes);
      error != ERROR_SUCCESS)
    return ::testing::AssertionFailure() << "adding queue " << platform::ToUtf8(setup.queue) << ": error " << error;
  if (!setup.open) return ::testing::AssertionSuccess();
  printer_ = Open(setup.access);
  if (!printer_)
    return ::testing::AssertionFailure() << "opening " << platform::ToUtf8(setup.queue) << ": error "
                                         << GetLastError();
  return ::testing::AssertionSuccess();
}

HANDLE TestQueue::Open(std::optional<DWORD> access) const {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access.value_or(0)};
  std::u16string name = setup_.queue;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, access ? &defaults : nullptr)) return nullptr;
  return printer;
}

std::string TestQueue::PortOutput(DWORD jobId) const {
  return ReadFileBytes(platform::CapturedPortOutput(setup_.port, jobId));
}

std::vector<BYTE> PrinterDataBytes(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* type) {
  auto read = [&](DWORD* t, BYTE* bytes, DWORD size, DWORD* needed) {
    return key ? GetPrinterDataExW(printer, key, name, t, bytes, size, needed)
               : GetPrinterDataW(printer, const_cast<LPWSTR>(name), t, bytes, size, needed);
  };
  DWORD t = 0, needed = 0;
  read(&t, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed);
  if (needed == 0 || read(&t, bytes.data(), needed, &needed) != ERROR_SUCCESS) return {};
  if (type) *type = t;
  return bytes;
}

}  // namespace tovtest
