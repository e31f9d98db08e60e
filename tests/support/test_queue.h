// The printer most whole-stack tests start from: the driver package
// installed into the current system root (a TempRoot the test holds), a
// queue on a port, and that queue opened with the access the test asks.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_root.h"
#include "win32/spooler.h"

namespace tovtest {

// The accounts the tests run as: the machine's administrator and a
// restricted user of the same machine.
inline const platform::UserIdentity kAdminUser{u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true};
inline const platform::UserIdentity kGuestUser{u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", false};

// What to set up; the defaults give the family's driver without a description
// file, the queue "Office" on FILE:, opened with all access. The setters chain:
//   QueueSetup().User(kAdminUser).Gpd(u"tov.gpd").Port(u"LPT1:")
struct QueueSetup {
  std::optional<platform::UserIdentity> user;  // set as the current user first; unset: left as it is
  platform::DriverPackage package;
  bool install = true;                         // false: the driver is already in the root
  std::u16string queue = u"Office";            // empty: no queue is added (nor opened)
  std::u16string port = u"FILE:";
  std::u16string portMonitor;                  // set: the port is added to this monitor first
  DWORD attributes = 0;
  bool open = true;
  std::optional<DWORD> access = PRINTER_ALL_ACCESS;  // unset: opened without printer defaults

  QueueSetup& User(const platform::UserIdentity& who) { user = who; return *this; }
  QueueSetup& Package(platform::DriverPackage p) { package = std::move(p); return *this; }
  QueueSetup& Driver(std::u16string name) { package.name = std::move(name); return *this; }
  QueueSetup& Gpd(std::u16string dataFile) { package.dataFile = std::move(dataFile); return *this; }
  QueueSetup& AlreadyInstalled() { install = false; return *this; }
  QueueSetup& Queue(std::u16string name) { queue = std::move(name); return *this; }
  QueueSetup& NoQueue() { queue.clear(); return *this; }
  QueueSetup& Port(std::u16string name, std::u16string monitor = {}) {
    port = std::move(name);
    portMonitor = std::move(monitor);
    return *this;
  }
  QueueSetup& Attributes(DWORD a) { attributes = a; return *this; }
  QueueSetup& Access(DWORD a) { access = a; return *this; }
  QueueSetup& WithoutDefaults() { access.reset(); return *this; }
  QueueSetup& NotOpened() { open = false; return *this; }
};

// The package with `dataFile` as its description file, copied with the
// other files named from the test folder's data/ directory. Inline, so the
// names resolve in the data folder of the test binary that calls it.
inline platform::DriverPackage DataPackage(const std::u16string& driver, const std::string& dataFile,
                                           const std::vector<std::string>& otherFiles = {}) {
  platform::DriverPackage package;
  package.name = driver;
  package.dataFile = std::u16string(dataFile.begin(), dataFile.end());
  package.sourceFiles.push_back(DataFile(dataFile));
  for (const std::string& name : otherFiles) package.sourceFiles.push_back(DataFile(name));
  return package;
}

class TestQueue {
 public:
  TestQueue() = default;
  ~TestQueue();
  TestQueue(const TestQueue&) = delete;
  TestQueue& operator=(const TestQueue&) = delete;

  // Sets the printer up as `setup` says; a failure names the step that failed.
  ::testing::AssertionResult Install(const QueueSetup& setup);

  HANDLE printer() const { return printer_; }
  const std::u16string& name() const { return setup_.queue; }
  const std::u16string& driver() const { return setup_.package.name; }
  const std::u16string& port() const { return setup_.port; }

  // Closes the queue's handle now, for a test whose tear-down order matters.
  void Close();

  // Another handle on the queue (the caller closes it); unset access: no
  // printer defaults. Null when the spooler refuses.
  HANDLE Open(std::optional<DWORD> access = PRINTER_ALL_ACCESS) const;

  // The bytes job `jobId` sent to the queue's port (a port without a device:
  // FILE: without a file name, LPT, COM, USB, WSD); empty when none arrived.
  std::string PortOutput(DWORD jobId) const;

 private:
  QueueSetup setup_;
  HANDLE printer_ = nullptr;
};

// The raw bytes of a printer-data value of the queue, under `key` (nullptr:
// the driver's own data), empty when it is absent or cannot be read; *type
// receives the value's type when it is read.
std::vector<BYTE> PrinterDataBytes(HANDLE printer, const char16_t* key, const char16_t* name, DWORD* type = nullptr);

// A test on one opened queue in a fresh root: override Setup() for the
// variations; SetUp() of a derived fixture calls this one first.
class QueueTest : public ::testing::Test {
 protected:
  virtual QueueSetup Setup() const { return {}; }
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(Setup()));
    printer_ = queue_.printer();
  }

  TempRoot root_;
  TestQueue queue_;
  HANDLE printer_ = nullptr;
};

}  // namespace tovtest
