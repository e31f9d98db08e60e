#include "settings/models/emf_despooling.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

struct Opened {
  HANDLE printer = nullptr;
  explicit Opened(const char16_t* name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults));
  }
  ~Opened() {
    if (printer) ClosePrinter(printer);
  }
  void SetEmfSetting(DWORD v) {
    ASSERT_EQ(SetPrinterDataW(printer, u"EmfDespoolingSetting", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              DWORD(ERROR_SUCCESS));
  }
};

void InstallDriver() {
  platform::DriverPackage package;
  package.name = u"Emf Driver";
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
}

EmfDespoolingSources Sources(int processorKind, int os, std::u16string* seen = nullptr) {
  EmfDespoolingSources s;
  s.printProcessorKind = [=](HANDLE, const std::u16string& name) {
    if (seen) *seen = name;
    return processorKind;
  };
  s.osKind = [=] { return os; };
  return s;
}

}  // namespace

TEST(EmfDespooling, LocalQueuesAlwaysAllowIt) {
  tovtest::TempRoot root;
  InstallDriver();
  ASSERT_EQ(platform::AddQueue(u"Local", u"Emf Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  Opened q(u"Local");
  q.SetEmfSetting(1);
  EXPECT_TRUE(IsEmfDespoolingAllowed(q.printer, Sources(2, 2)));
  EXPECT_TRUE(IsEmfDespoolingAllowed(nullptr, Sources(2, 2)));
  platform::store::CloseThreadConnection();
}

TEST(EmfDespooling, ConnectionsDependOnProcessorSwitchAndSystem) {
  tovtest::TempRoot root;
  InstallDriver();
  ASSERT_EQ(platform::AddConnection(u"printsrv", u"Shared", u"Emf Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  Opened q(u"\\\\printsrv\\Shared");
  std::u16string seen = u"?";
  struct Case {
    int processor, os;
    BOOL allowed;
  } cases[] = {
      {1, 4, TRUE},   // the driver's own processor
      {1, 6, TRUE},
      {1, 2, FALSE},  // version 5.1
      {2, 4, FALSE},  // WinPrint on the server
      {3, 4, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsEmfDespoolingAllowed(q.printer, Sources(c.processor, c.os, &seen)), c.allowed)
        << c.processor << " " << c.os;
  EXPECT_NE(seen, u"?") << "the queue's processor name is asked about";
  q.SetEmfSetting(1);
  EXPECT_FALSE(IsEmfDespoolingAllowed(q.printer, Sources(1, 4)));
  q.SetEmfSetting(0);
  EXPECT_TRUE(IsEmfDespoolingAllowed(q.printer, Sources(1, 4)));
  platform::store::CloseThreadConnection();
}

TEST(EmfDespooling, ProcessorNamesAreClassified) {
  tovtest::TempRoot root;
  struct Case {
    const char16_t* name;
    int kind;
  } cases[] = {
      {u"tovproc.dll", 1}, {u"WINPRINT.DLL", 2}, {u"winprint.dll", 2}, {u"jxproc2.dll", 1},
      {u"other.dll", 3},   {u"", 3},             {u"JX-a-name-that-is-far-too-long.dll", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPrintProcessorName(nullptr, c.name), c.kind);
}
