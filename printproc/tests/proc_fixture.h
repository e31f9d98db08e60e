// The print processor installed in a fresh root, and queues that it prints
// for: jobs go through the spooler stand-in and its despooler (a thread of
// the test process) to a port whose bytes the test reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job_reader.h"
#include "platform/despooler.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/modules.h"
#include "win32/spooler.h"

namespace proctest {

inline constexpr const char16_t* kProcessor = u"tovproc";

// A 4 x 3 inch card at 100 dpi on the generic driver alone: a page of
// 400 x 300 pixels.
inline platform::DriverPackage CardPackage() {
  platform::DriverPackage p;
  p.name = u"TOV Text Card";
  p.driverPath = u"unidrv.dll";
  p.configFile = u"unidrvui.dll";
  p.dataFile = u"textcard.gpd";
  p.sourceFiles = {tovtest::DataFile("textcard.gpd")};
  return p;
}

// The processor's exports, as the spooler finds them in its module.
struct Exports {
  HMODULE module = nullptr;
  PFN_EnumPrintProcessorDatatypesW enumTypes = nullptr;
  PFN_OpenPrintProcessor open = nullptr;
  PFN_PrintDocumentOnPrintProcessor print = nullptr;
  PFN_ClosePrintProcessor close = nullptr;
  PFN_ControlPrintProcessor control = nullptr;
  PFN_GetPrintProcessorCapabilities caps = nullptr;
  Exports() {
    module = LoadLibraryW(u"tovproc.dll");
    if (!module) return;
    auto sym = [&](const char* n) { return reinterpret_cast<void*>(GetProcAddress(module, n)); };
    enumTypes = reinterpret_cast<PFN_EnumPrintProcessorDatatypesW>(sym("EnumPrintProcessorDatatypesW"));
    open = reinterpret_cast<PFN_OpenPrintProcessor>(sym("OpenPrintProcessor"));
    print = reinterpret_cast<PFN_PrintDocumentOnPrintProcessor>(sym("PrintDocumentOnPrintProcessor"));
    close = reinterpret_cast<PFN_ClosePrintProcessor>(sym("ClosePrintProcessor"));
    control = reinterpret_cast<PFN_ControlPrintProcessor>(sym("ControlPrintProcessor"));
    caps = reinterpret_cast<PFN_GetPrintProcessorCapabilities>(sym("GetPrintProcessorCapabilities"));
  }
  ~Exports() {
    if (module) FreeLibrary(module);
  }
  bool complete() const { return enumTypes && open && print && close && control && caps && GetProcAddress(module, "DllMain"); }
};

class ProcTest : public ::testing::Test {
 protected:
  // The driver the queues of the test use.
  virtual platform::DriverPackage Package() const { return platform::DriverPackage{}; }

  void SetUp() override {
    setenv("TOV_SPOOLER", "inproc", 1);
    ASSERT_TRUE(driver_.Install(tovtest::QueueSetup().User(tovtest::kAdminUser).Package(Package()).NoQueue()));
    ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, u"tovproc.dll", kProcessor)) << GetLastError();
  }
  void TearDown() override {
    platform::WaitDespoolerIdle();
    for (HANDLE h : queues_) ClosePrinter(h);
    unsetenv("TOV_SPOOLER");
    platform::store::CloseThreadConnection();
  }

  // A queue on `port` printed by the processor, with the queue's parameters.
  HANDLE AddQueue(const std::u16string& name, const std::u16string& port, const std::u16string& params = u"",
                  DWORD attributes = 0) {
    PRINTER_INFO_2W pi{};
    std::u16string n = name, p = port, d = driver_.driver(), proc = kProcessor, par = params;
    pi.pPrinterName = n.data();
    pi.pPortName = p.data();
    pi.pDriverName = d.data();
    pi.pPrintProcessor = proc.data();
    pi.pParameters = par.data();
    pi.Attributes = attributes;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    EXPECT_NE(h, nullptr) << GetLastError();
    if (h) queues_.push_back(h);
    return h;
  }

  // Spools `bytes` as one job of `datatype`; the despooler starts on it.
  static DWORD Spool(HANDLE h, const std::string& bytes, const std::u16string& datatype) {
    std::u16string type = datatype;
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Report"), nullptr, type.data()};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    EXPECT_NE(job, 0u) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written));
    EXPECT_TRUE(EndDocPrinter(h));
    return job;
  }

  // Spools a job whose spool file is gone by the time it prints, and prints
  // it (the despooler runs on this thread).
  static DWORD PrintUnreadable(HANDLE h, const std::string& bytes, const std::u16string& datatype) {
    setenv("TOV_SPOOLER", "manual", 1);
    const DWORD job = Spool(h, bytes, datatype);
    char name[32];
    std::snprintf(name, sizeof name, "\\%05u.SPL", unsigned(job));
    const auto spool = platform::MapWindowsPath(platform::SpoolPrintersDir() + platform::FromUtf8(name));
    EXPECT_TRUE(spool && std::remove(spool->c_str()) == 0);
    EXPECT_TRUE(platform::RunDespooler(true));
    return job;
  }
  // The event log holds the print processor's report that the job's data
  // could not be read.
  static bool LoggedReadFailure(DWORD job) {
    for (auto& e : platform::ReadEventLog())
      if (e.eventId == 9191 && !e.strings.empty() &&
          e.strings[0].find(u"Failed to read the spooled data of the job") != std::u16string::npos &&
          e.strings[0].find(u"JobID - " + platform::FromUtf8(std::to_string(job))) != std::u16string::npos)
        return true;
    return false;
  }

  static DWORD JobStatus(HANDLE h, DWORD job, bool* exists = nullptr) {
    DWORD need = 0;
    GetJobW(h, job, 1, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    bool ok = need && GetJobW(h, job, 1, buf.data(), need, &need);
    if (exists) *exists = ok;
    return ok ? reinterpret_cast<JOB_INFO_1W*>(buf.data())->Status : 0;
  }

  static std::string PortBytes(const std::u16string& port, DWORD job) {
    return tovtest::ReadFileBytes(platform::CapturedPortOutput(port, job));
  }

  static std::string Host(const std::string& args) {
    return "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' " + args;
  }

  tovtest::TempRoot root_;
  tovtest::TestQueue driver_;
  std::vector<HANDLE> queues_;
};

}  // namespace proctest
