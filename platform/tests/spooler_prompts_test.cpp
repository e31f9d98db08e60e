// The printer prompts go to the queue's configuration module: the document
// sheet with DM_IN_PROMPT (OK and Cancel as the person answers, cancelled
// when nobody does), the module's call without a sheet, the advanced sheet
// and the printer sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sheet_test.h"
#include "platform/spooler_admin.h"
#include "platform/user_test.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

// The fixture opens a queue whose driver uses restestsheet.dll as its configuration module and
// loads that module here as well, to read the record of calls it keeps. The expected strings in
// the tests are that record, in call order, joined with semicolons.
class PrinterPrompts : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage package;
    package.name = u"TOV Prompt Recorder";
    package.configFile = u"restestsheet.dll";
    package.driverPath = u"restestsheet.dll";
    package.dataFile = u"none.gpd";
    ASSERT_EQ(platform::InstallDriverPackage(package), (DWORD)ERROR_SUCCESS);
    ASSERT_EQ(platform::AddQueue(u"Prompted", package.name, u"FILE:"), (DWORD)ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Prompted"), &printer_, nullptr));
    // The same module file the spooler loads, so its record is the one we read.
    DWORD need = 0;
    // The first call has no buffer and only fills in the size; the second one fetches the record.
    GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, buf.data(), need, &need));
    module_ = LoadLibraryW(reinterpret_cast<DRIVER_INFO_3W*>(buf.data())->pConfigFile);
    ASSERT_NE(module_, nullptr);
    log_ = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "RestestSheetLog")));
    reset_ = reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(GetProcAddress(module_, "RestestSheetReset")));
    ASSERT_TRUE(log_ && reset_);
    // Resetting last keeps calls made during setup out of a test's log. The argument also selects
    // the module's behaviour: 0 here, 1 in the test where it closes its own sheet.
    reset_(0);
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, and those are gone by now, so no
    // later sheet may run them.
    platform::SetModalDialogHook(nullptr);
    // TearDown also runs when an ASSERT ended SetUp early, so the handle and the module may still
    // be null.
    if (printer_) ClosePrinter(printer_);
    if (module_) FreeLibrary(module_);
  }
  std::string Log() { return log_(); }
  tovtest::TempRoot root_;
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  const char* (*log_)() = nullptr;
  void (*reset_)(int) = nullptr;
};

TEST_F(PrinterPrompts, APromptAnswersIdOkOnAScriptedOkAndIdCancelWhenUnscripted) {
  DEVMODEW in{}, out{};
  in.dmSize = sizeof in;
  in.dmFields = DM_COPIES;
  in.dmCopies = 1;
  std::u16string caption;
  platform::SetModalDialogHook([&](HWND sheet) {
    char16_t text[64] = {};
    GetWindowTextW(sheet, text, 64);
    caption = text;
    EXPECT_TRUE(platform::UserPressSheetButton(sheet, IDOK));
  });
  LONG r = DocumentPropertiesW(nullptr, printer_, u"Prompted", &out, &in, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(caption, u"Recorder Properties");
  // The input asked for 1 copy, so 3 shows that the sheet's result reached the output rather than
  // an echo of the input.
  EXPECT_EQ(out.dmCopies, 3);
  // 14 is DM_OUT_BUFFER (2) + DM_IN_PROMPT (4) + DM_IN_BUFFER (8). The module is asked for the
  // size with mode 0 before the sheet starts.
  EXPECT_EQ(Log(), "doc direct 0;doc INIT 14 cbOut=" + std::to_string(sizeof(DEVMODEW)) +
                       ";doc GET_INFO_HEADER;doc SET_RESULT 1;page SET_RESULT 1;doc DESTROY");
  // Nobody at the screen: the sheet is cancelled and the output left alone.
  platform::SetModalDialogHook(nullptr);
  reset_(0);
  DEVMODEW untouched{};
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, u"Prompted", &untouched, &in, DM_IN_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  EXPECT_EQ(untouched.dmCopies, 0);
  // Mode 6 lacks DM_IN_BUFFER, although a pointer to an input is passed. Neither SET_RESULT entry
  // appears, because a cancelled sheet goes straight to DESTROY.
  EXPECT_EQ(Log(), "doc direct 0;doc INIT 6 cbOut=" + std::to_string(sizeof(DEVMODEW)) +
                       ";doc GET_INFO_HEADER;doc DESTROY");
}

TEST_F(PrinterPrompts, TheModuleClosesItsOwnSheetWithoutAWindow) {
  reset_(1);
  DEVMODEW out{};
  // No hook is set, and an unanswered window would give IDCANCEL, so IDOK shows that none had to
  // be answered.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dmCopies, 3);
}

TEST_F(PrinterPrompts, WithoutAPromptTheModuleAnswersDirectly) {
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, u"Prompted", nullptr, nullptr, 0), (LONG)sizeof(DEVMODEW));
  DEVMODEW out{};
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, u"Prompted", &out, nullptr, DM_OUT_BUFFER), IDOK);
  // The module's direct answer has 2 copies and its sheet gives 3, which tells the two paths
  // apart.
  EXPECT_EQ(out.dmCopies, 2);
  EXPECT_EQ(Log(), "doc direct 0;doc direct 0;doc direct 2");
}

TEST_F(PrinterPrompts, TheAdvancedAndThePrinterSheetsComeFromTheModuleToo) {
  DEVMODEW in{}, out{};
  in.dmSize = sizeof in;
  platform::SetModalDialogHook([&](HWND sheet) { platform::UserPressSheetButton(sheet, IDOK); });
  EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(u"Prompted"), &out, &in), IDOK);
  // 30 is the plain prompt's 14 with bit 16 added; the trailing space keeps longer numbers from
  // matching.
  EXPECT_NE(Log().find("doc INIT 30 "), std::string::npos);
  reset_(0);
  std::vector<std::u16string> titles;
  platform::SetModalDialogHook([&](HWND sheet) {
    titles = platform::SheetPageTitles(sheet);
    platform::UserPressSheetButton(sheet, IDCANCEL);
  });
  // The call succeeds even though the hook cancels the sheet.
  EXPECT_TRUE(PrinterProperties(nullptr, printer_));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Layout"}));
  // A handle for printing only gets a sheet that may not change the queue.
  EXPECT_EQ(Log(), "dev INIT Prompted flags=1;dev GET_INFO_HEADER;dev DESTROY");
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE full = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Prompted"), &full, &admin));
  reset_(0);
  EXPECT_TRUE(PrinterProperties(nullptr, full));
  EXPECT_EQ(Log(), "dev INIT Prompted flags=0;dev GET_INFO_HEADER;dev DESTROY");
  ClosePrinter(full);
  EXPECT_FALSE(PrinterProperties(nullptr, nullptr));
}

}  // namespace
