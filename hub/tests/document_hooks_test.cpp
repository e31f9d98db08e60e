// The start-of-document decision and the job start: when the chooser runs,
// what a cancel returns, and what happens to the job the spooler started.
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/kaly_print_driver.h"
#include "hub/hub_entry.h"
#include "hub/module_state.h"
#include "hub/printer_settings.h"
#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "hub_fakes.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "win32/unidrv_oemui.h"

namespace document_hooks_test {

class DocumentHooks : public tovtest::QueueTest {
 protected:
  int StartDoc() {
    const DOCINFOW* p = &doc_;
    return hub::DocumentEventHook(printer_, nullptr, DOCUMENTEVENT_STARTDOC, sizeof p, &p, 0, nullptr);
  }
  DWORD NewJob() {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_PAUSE);  // kept in the queue for the test
    EndDocPrinter(printer_);
    return job;
  }
  void JobStart(DWORD job) {
    hub::DocumentEventHook(printer_, nullptr, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr);
  }
  DWORD JobStatus(DWORD job) {
    DWORD needed = 0;
    GetJobW(printer_, job, 1, nullptr, 0, &needed);
    if (!needed) return 0xFFFFFFFF;
    std::vector<BYTE> b(needed);
    if (!GetJobW(printer_, job, 1, b.data(), needed, &needed)) return 0xFFFFFFFF;
    return reinterpret_cast<JOB_INFO_1W*>(b.data())->Status;
  }
  void SetDword(const char16_t* name, DWORD value) {
    SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
  }

  hubtest::RecordingServices services_;
  DOCINFOW doc_{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
};

TEST_F(DocumentHooks, ACancelledChooserCancelsTheDocument) {
  services_.chooserAnswers = {2};
  SetLastError(0);
  EXPECT_EQ(StartDoc(), -2);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
  EXPECT_EQ(services_.Count("chooser:2"), 1);
  EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 0u) << "the prompt's value is gone";
}

// A driver that names the hub both as its configuration module's extension
// and in its event-mapping file: the UI plug-in's handler hears the start of
// the document (and the job's start) right after the hook, for the same
// device context, and leaves them to the hook; on its own it decides.
TEST_F(DocumentHooks, TheStartOfADocumentIsDecidedOnceWhenTheHookAndTheHandlerBothHearIt) {
  const DOCINFOW* p = &doc_;
  HDC dc = reinterpret_cast<HDC>(intptr_t(0x51));
  services_.chooserAnswers = {1, 1};
  EXPECT_EQ(hub::DocumentEventFromHook(printer_, dc, DOCUMENTEVENT_STARTDOC, sizeof p, &p, 0, nullptr), 0);
  int result = 7;
  EXPECT_EQ(hub::DocEventStartDocPre(printer_, dc, DOCUMENTEVENT_STARTDOC, sizeof p, &p, 0, nullptr, &result), 0);
  EXPECT_EQ(result, 7) << "left to the hook";
  EXPECT_EQ(services_.Count("chooser"), 1);
  // The handler alone (no hook before it): it decides.
  EXPECT_EQ(hub::DocEventStartDocPre(printer_, dc, DOCUMENTEVENT_STARTDOC, sizeof p, &p, 0, nullptr, &result), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(services_.Count("chooser"), 2);
}

// The UI plug-in's sheet handlers get the plug-in's own sheet record: the
// queue comes from its parameter record, and the document sheet's close is
// noted for that queue.
TEST_F(DocumentHooks, TheSheetHandlersFindTheQueueInThePluginsRecord) {
  OEMUIPSPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  std::u16string name = u"Office";
  param.pPrinterName = name.data();
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof info;
  info.lParamInit = reinterpret_cast<LPARAM>(&param);
  EXPECT_EQ(hub::DocPropSheetInit(&info, 0), 0);
  EXPECT_EQ(hub::DocPropSheetDestroy(&info, 0), 0);
  EXPECT_EQ(GetPrinterVolatileValue(printer_, nullptr, hub::kQuesDocPropId), GetCurrentProcessId());
  // A cancelled chooser of that sheet: its next opening is handed back.
  SetPrinterVolatileValue(printer_, nullptr, hub::kQuesCancelDocProp, GetCurrentProcessId());
  EXPECT_EQ(hub::DocPropSheetInit(&info, 0), 2);
}

TEST_F(DocumentHooks, AClosedDocumentSheetAndARapidRepeatNeedNoChooser) {
  // The document sheet was closed with OK in this process.
  hub::DocPropSheetDestroy(nullptr, 0);  // no header: nothing
  SetPrinterVolatileValue(printer_, nullptr, hub::kQuesDocPropId, GetCurrentProcessId());
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(services_.Count("chooser"), 0);
  // ... unless its chooser had been cancelled.
  SetPrinterVolatileValue(printer_, nullptr, hub::kQuesDocPropId, GetCurrentProcessId());
  SetPrinterVolatileValue(printer_, nullptr, hub::kQuesCancelDocProp, GetCurrentProcessId());
  services_.chooserAnswers = {1};
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(services_.Count("chooser"), 1);

  // A job has just started: the next document within 3500 ms is not asked
  // (on the platform's virtual clock, so the machine's load plays no part).
  platform::clock::UseVirtualTime(true);
  DWORD job = NewJob();
  JobStart(job);
  platform::clock::AdvanceMs(3400);
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(services_.Count("chooser"), 1);
  // Later than that it is.
  platform::clock::AdvanceMs(200);
  services_.chooserAnswers = {1};
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(services_.Count("chooser"), 2);
  JobStart(job);
  platform::clock::AdvanceMs(100);
  // With "RapidPrintNoPrompt" 0 it is.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  DWORD zero = 0;
  RegSetValueExW(key, u"RapidPrintNoPrompt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
  RegCloseKey(key);
  services_.chooserAnswers = {1};
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(services_.Count("chooser"), 3);
  platform::clock::UseVirtualTime(false);
  SetJobW(printer_, job, 0, nullptr, JOB_CONTROL_DELETE);
}

TEST_F(DocumentHooks, ARefusedDeviceOfAStaticQueueLosesItsJob) {
  SetDword(u"StaticMode", 1);
  SetDword(u"QuesDeviceVerify", 0);
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(services_.Count("chooser"), 0);
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_NE(services_.messages[0].find(u"\"Office\""), std::u16string::npos) << "message 115 names the printer";
  EXPECT_EQ(GetVolatileValue(hub::kQuesCancelJob), GetCurrentProcessId());
  DWORD job = NewJob();
  JobStart(job);
  DWORD status = JobStatus(job);
  EXPECT_TRUE(status == 0xFFFFFFFF || (status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED))) << status;
  EXPECT_EQ(GetVolatileValue(hub::kQuesCancelJob), 0u);
}

TEST_F(DocumentHooks, AChosenRedirectionPausesTheJobAndAsksForTheResume) {
  DWORD earlier = NewJob();
  services_.chooserAnswers = {1};
  services_.onChooser = [](QuessaPrintingExtension& ext) {
    ext.setPauseJob(true);
    ext.setMakePermanent(true);
  };
  EXPECT_EQ(StartDoc(), 0);
  EXPECT_EQ(GetVolatileValue(hub::kQuesChangePortPauseJob), earlier);
  DWORD job = NewJob();
  JobStart(job);
  EXPECT_TRUE(JobStatus(job) & JOB_STATUS_PAUSED);
  EXPECT_EQ(services_.Count("resume:" + std::to_string(job) + "," + std::to_string(earlier)), 1)
      << ::testing::PrintToString(services_.calls);
  EXPECT_EQ(services_.Count("permanent"), 1);
  EXPECT_EQ(GetVolatileValue(hub::kQuesChangePortPauseJob), 0u);
  EXPECT_EQ(GetVolatileValue(hub::kQuesRunMakePermanent), 0u);
  for (DWORD j : {earlier, job}) SetJobW(printer_, j, 0, nullptr, JOB_CONTROL_DELETE);
}

// A job the start of the document meant to end (cancelled, or to be paused
// and redirected) that the spooler would neither pause nor delete keeps
// printing where it is: the make-permanent owed for it is not launched.
TEST_F(DocumentHooks, AJobThatCouldNotBeEndedLaunchesNoMakePermanent) {
  const DWORD pid = GetCurrentProcessId();
  const DWORD gone = NewJob();
  SetJobW(printer_, gone, 0, nullptr, JOB_CONTROL_DELETE);
  for (const char16_t* ending : {hub::kQuesCancelJob, hub::kQuesChangePortPauseJob}) {
    SCOPED_TRACE(platform::ToUtf8(ending));
    SetVolatileValue(ending, pid);
    SetVolatileValue(hub::kQuesRunMakePermanent, pid);
    JobStart(gone);
    EXPECT_EQ(services_.Count("permanent"), 0) << ::testing::PrintToString(services_.calls);
    EXPECT_EQ(GetVolatileValue(ending), 0u);
    TakeVolatileValue(hub::kQuesRunMakePermanent);
  }
}

// The sheets' handlers tell an installer that announced itself that a
// sheet event ran; the device sheet's prompt drops the process-wide cancel
// mark and leaves the document sheet's mark of the printer alone.
TEST_F(DocumentHooks, TheSheetsTellTheInstallerAndTheDeviceSheetDropsTheProcesssCancelMark) {
  const DWORD pid = GetCurrentProcessId();
  hub::DevPropSheetInit(nullptr, 0);
  EXPECT_EQ(GetVolatileValue(hub::kInstallState), 0u) << "no installer announced itself";
  SetVolatileValue(hub::kExInstallReg, kInstallerMarker);
  hub::DevPropSheetInit(nullptr, 0);
  EXPECT_EQ(GetVolatileValue(hub::kInstallState), 0x80000u);
  TakeVolatileValue(hub::kInstallState);
  hub::DevPropSheetDestroy(nullptr, 0);
  EXPECT_EQ(GetVolatileValue(hub::kInstallState), 0x80000u);
  TakeVolatileValue(hub::kInstallState);
  TakeVolatileValue(hub::kExInstallReg);

  SetVolatileValue(hub::kQuesCancelDocProp, pid);
  SetPrinterVolatileValue(printer_, u"Office", hub::kQuesCancelDocProp, pid);
  services_.chooserAnswers = {1};
  hub::PromptFromDeviceSheet(hub::SheetRecord{}, printer_, u"Office");
  EXPECT_EQ(GetVolatileValue(hub::kQuesCancelDocProp), 0u);
  EXPECT_EQ(GetPrinterVolatileValue(printer_, u"Office", hub::kQuesCancelDocProp), pid);
  TakePrinterVolatileValue(printer_, u"Office", hub::kQuesCancelDocProp);
  TakeVolatileValue(hub::kQuesInDevProp);
}

TEST_F(DocumentHooks, PromptValuesGoAlsoWhenThePromptThrows) {
  services_.onChooser = [](QuessaPrintingExtension&) { throw std::runtime_error("chooser failed"); };
  EXPECT_THROW(StartDoc(), std::runtime_error);
  EXPECT_EQ(GetVolatileValue(hub::kQuesUIOpen), 0u);
}

TEST_F(DocumentHooks, CommonUIPropDuringItsPromptReturnsAtOnce) {
  OEMCUIPPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer_;
  param.pPrinterName = const_cast<PWSTR>(u"Office");
  int nested = -1;
  services_.onChooser = [&](QuessaPrintingExtension&) { nested = hub::CommonUIProp(1, &param); };
  services_.chooserAnswers = {2};
  EXPECT_EQ(hub::CommonUIProp(1, &param), 0);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(services_.Count("chooser"), 1) << "the nested call showed nothing";
  // The sheet's chooser was cancelled: the sheet is to close unseen.
  EXPECT_EQ(GetPrinterVolatileValue(printer_, u"Office", hub::kQuesCancelDocProp), GetCurrentProcessId());
  DWORD cancelNtx = 0, type = 0, needed = 0;
  GetPrinterDataW(printer_, u"QuesCancelNTX", &type, reinterpret_cast<LPBYTE>(&cancelNtx), 4, &needed);
  EXPECT_EQ(cancelNtx, 1u);
}

// The same start of a document in a process that passes for the spooler.
TEST(InSpoolerTest, OnlyTheCreateDcPolicyPassRuns) {
  if (!IsSpoolerHostProcess()) GTEST_SKIP() << "runs as hub_tests.InSpooler";
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup()));
  hubtest::RecordingServices services;
  hub::RefreshHostFlags();
  DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  const DOCINFOW* p = &doc;
  services.chooserAnswers = {2};
  EXPECT_EQ(hub::DocumentEventHook(queue.printer(), nullptr, DOCUMENTEVENT_STARTDOC, sizeof p, &p, 0, nullptr), 0);
  hub::ExtensionRef ext(u"Office");
  EXPECT_EQ(ext->ShowDestinationChooser(nullptr, 10, nullptr), 2);
  EXPECT_EQ(services.Count("chooser"), 0);
}

}  // namespace document_hooks_test
