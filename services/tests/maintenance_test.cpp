// The maintenance commands as a person uses them on the page: the wizard
// pages answered by the scripted user, the maintenance jobs as the queue's
// port receives them, and the colour-usage log read from and reset on a real
// SNMP agent through the device-I/O server.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "job_reader.h"
#include "printer_services.h"
#include "services_fixture.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "win32/com.h"

namespace {

using namespace servicestest;

// A job of the maintenance module as its fixture file holds it.
std::string JobFile(int job) {
  return tovtest::DataFile("../../../outside/tovsib38/jobs/job_" + std::to_string(job) + ".prn");
}

class MaintenanceTest : public ServicesTest {
 protected:
  void SetUp() override {
    port_ = u"LPT1:";
    ServicesTest::SetUp();
    if (HasFatalFailure()) return;
    // The RAW jobs go through the system's print processor, so the port gets
    // each job as the module wrote it.
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
    auto* two = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    two->pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    two->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0)) << GetLastError();
  }

  // Clicks a command of the services page in the printing preferences.
  void Command(int id) {
    WithPage([&](HWND page) {
      ASSERT_NE(page, nullptr);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      // A cancelled or failed wizard leaves the page open and working.
      EXPECT_TRUE(IsWindow(page));
      EXPECT_EQ(TextOf(page, 109), u"A&bout...");
    });
  }

  // The jobs the port received, in order, until the first job number
  // without output.
  std::vector<std::string> PortJobs() {
    std::vector<std::string> jobs;
    for (DWORD id = 1; id < 40; ++id) {
      const std::string path = platform::CapturedPortOutput(port_, id);
      if (!std::filesystem::exists(path)) break;
      jobs.push_back(tovtest::ReadFileBytes(path));
    }
    return jobs;
  }

  // What each wizard page showed in its picture's frame, in the order the
  // pages came up, while the scripted user works the printing preferences.
  std::vector<std::vector<COLORREF>> FramesShown() {
    std::vector<std::vector<COLORREF>> frames;
    platform::SetModalDialogHook([&](HWND dialog) {
      HWND frame = GetDlgItem(dialog, 903);
      if (!frame) return;
      // The page is met as it comes up: shown and painted as a person sees it.
      ShowWindow(dialog, SW_SHOW);
      InvalidateRect(dialog, nullptr, TRUE);
      UpdateWindow(dialog);
      RECT r{};
      GetWindowRect(frame, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      HDC dc = GetDC(dialog);
      frames.emplace_back();
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) frames.back().push_back(GetPixel(dc, x, y));
      ReleaseDC(dialog, dc);
    });
    std::vector<BYTE> buffer(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0));
    DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(buffer.data()), nullptr,
                        DM_OUT_BUFFER | DM_IN_PROMPT);
    platform::SetModalDialogHook(nullptr);
    return frames;
  }
  // The pixels of picture `id` of the queue's resource module.
  static std::vector<COLORREF> Picture(int id) {
    std::vector<COLORREF> pixels;
    HMODULE resources = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    HBITMAP picture = resources ? LoadBitmapW(resources, MAKEINTRESOURCEW(id)) : nullptr;
    BITMAP info{};
    if (picture && GetObjectW(picture, sizeof info, &info)) {
      HDC memory = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(memory, picture);
      for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) pixels.push_back(GetPixel(memory, x, y));
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    if (picture) DeleteObject(picture);
    if (resources) FreeLibrary(resources);
    return pixels;
  }

  static std::vector<platform::ui::JournalEntry> Entries(platform::ui::Kind kind) {
    std::vector<platform::ui::JournalEntry> found;
    for (auto& e : platform::ui::Journal())
      if (e.kind == kind) found.push_back(e);
    return found;
  }
};

// Calibrate: the alignment job goes out, Align on the confirmation prints it
// again after the first page, Done ends the wizard. Each job reaches the
// port unchanged.
TEST_F(MaintenanceTest, CalibrationSendsTheAlignmentJobAndRepeatsOnAlign) {
  Script("dialog : click 226\n"   // the first page: Align
         "dialog : click 226\n"   // the confirmation: Align again
         "dialog : click 226\n"
         "dialog : click 225\n");  // the confirmation: Done
  Command(386);
  const std::vector<std::string> jobs = PortJobs();
  ASSERT_EQ(jobs.size(), 2u) << platform::ui::JournalText();
  for (DWORD id : {1u, 2u})
    EXPECT_EQ(tovtest::RunShell("cmp -s '" + platform::CapturedPortOutput(port_, id) + "' '" + JobFile(14) + "'"), 0)
        << id;
  EXPECT_EQ(jobs[0], tovtest::ReadFileBytes(JobFile(14)));
  std::vector<std::u16string> titles;
  for (const auto& e : Entries(platform::ui::Kind::Dialog)) titles.push_back(e.caption);
  EXPECT_EQ(titles, (std::vector<std::u16string>(4, u"Calibrate the Device"))) << platform::ui::JournalText();
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

// Cancel on the first page sends nothing and shows no failure; the page stays.
TEST_F(MaintenanceTest, ACancelledWizardKeepsThePageAndSendsNothing) {
  Script("dialog : click IDCANCEL\n");
  Command(386);
  EXPECT_TRUE(PortJobs().empty());
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

// The configuration page's Print Page sends its job unchanged.
TEST_F(MaintenanceTest, TheConfigurationPageSendsItsJob) {
  Script("dialog : click 381\n");
  Command(101);
  const std::vector<std::string> jobs = PortJobs();
  ASSERT_EQ(jobs.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(tovtest::RunShell("cmp -s '" + platform::CapturedPortOutput(port_, 1) + "' '" + JobFile(17) + "'"), 0);
  const auto pages = Entries(platform::ui::Kind::Dialog);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].caption, u"Print Configuration Page");
}

// The queue lists the job under the page's name, without the row label's
// mnemonic mark.
TEST_F(MaintenanceTest, TheConfigurationPageJobIsListedByItsName) {
  ASSERT_TRUE(SetPrinterW(printer_, 0, nullptr, PRINTER_CONTROL_PAUSE));
  Script("dialog : click 381\n");
  Command(101);
  DWORD needed = 0, count = 0;
  EnumJobsW(printer_, 0, 10, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> jobs(needed ? needed : 1);
  ASSERT_TRUE(EnumJobsW(printer_, 0, 10, 1, jobs.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u) << platform::ui::JournalText();
  EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(jobs.data())->pDocument), u"Print Configuration Page");
  EXPECT_TRUE(SetPrinterW(printer_, 0, nullptr, PRINTER_CONTROL_RESUME));
}

// A device whose alignment kind is "AlignSemi" calibrates through the
// family's alignment wizard like every other kind: the printhead-alignment
// page, the alignment job, then the confirmation; Align prints it again.
class ScannerAlignmentTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    gpd_ = "semi_align.gpd";
    MaintenanceTest::SetUp();
  }
};

TEST_F(ScannerAlignmentTest, TheAlignmentWizardPrintsTheAlignmentJobAndAsksForConfirmation) {
  Script("dialog : click 226\n"   // the alignment page: Align
         "dialog : click 226\n"   // the confirmation: Align again
         "dialog : click 226\n"
         "dialog : click 225\n");  // the confirmation: Done
  Command(386);
  const std::vector<std::string> jobs = PortJobs();
  ASSERT_EQ(jobs.size(), 2u) << platform::ui::JournalText();
  for (const std::string& job : jobs) EXPECT_EQ(job, tovtest::ReadFileBytes(JobFile(14)));
  std::vector<std::u16string> titles;
  for (const auto& e : Entries(platform::ui::Kind::Dialog)) titles.push_back(e.caption);
  EXPECT_EQ(titles, (std::vector<std::u16string>(4, u"Calibrate the Device"))) << platform::ui::JournalText();
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

// Cancel on the alignment page ends the wizard there, sends nothing and
// leaves the page working.
TEST_F(ScannerAlignmentTest, CancelEndsTheWizardWhereItIs) {
  Script("dialog : click IDCANCEL\n");
  Command(386);
  EXPECT_TRUE(PortJobs().empty());
  EXPECT_EQ(Entries(platform::ui::Kind::Dialog).size(), 1u) << platform::ui::JournalText();
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

// The cleaning table of the description: each level sends its jobs (at most
// three, the fourth number is ignored) and then the result-page job (the
// last number of the first text).
class CleaningTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    gpd_ = "cleaning.gpd";
    MaintenanceTest::SetUp();
  }
};

TEST_F(CleaningTest, EachLevelSendsItsJobsAndTheResultPage) {
  Script("dialog : click 216\n"   // the first page: Clean
         "dialog : click 216\n"   // after level 1: Intermediate Clean
         "dialog : click 241\n"   // after level 2: Prime
         "dialog : click 225\n");  // after level 3: Done
  Command(393);
  const int expected[] = {21, 22, 20, 23, 20, 24, 25, 26, 20};
  const std::vector<std::string> jobs = PortJobs();
  ASSERT_EQ(jobs.size(), std::size(expected)) << platform::ui::JournalText();
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jobs[i], tovtest::ReadFileBytes(JobFile(expected[i])));
  }
  EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
}

// Done after the first level ends the wizard there; Clean Again after the
// third starts over at the first page.
TEST_F(CleaningTest, DoneEndsAndCleanAgainStartsOver) {
  Script("dialog : click 216\n"
         "dialog : click 216\n"
         "dialog : click 241\n"
         "dialog : click 200\n"   // after level 3: Clean Again
         "dialog : click 216\n"
         "dialog : click 225\n");  // after level 1: Done
  Command(393);
  const int expected[] = {21, 22, 20, 23, 20, 24, 25, 26, 20, 21, 22, 20};
  const std::vector<std::string> jobs = PortJobs();
  ASSERT_EQ(jobs.size(), std::size(expected)) << platform::ui::JournalText();
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jobs[i], tovtest::ReadFileBytes(JobFile(expected[i])));
  }
}

// Each wizard page shows its own picture where its frame lies: every pixel
// of the frame is the picture's, on each page of the calibration, the
// configuration page and the cleaning levels. The pictures come from the
// queue's resource module, here the one the package ships.
class WizardPictureTest : public CleaningTest {
 protected:
  void SetUp() override {
    ini_ = "pictures.ini";
    modules_.push_back(u"tovsib01.dll");
    CleaningTest::SetUp();
  }
};

TEST_F(WizardPictureTest, EachWizardPageShowsItsPicture) {
  // Calibrate (Align, then Done), the configuration page (Cancel), then the
  // cleaning levels (Clean, Intermediate Clean, Prime, Done).
  Script("sheet : page \"Services\"; click 386; click 101; click 393; click IDCANCEL\n"
         "dialog : click 226\ndialog : click 225\n"
         "dialog : click IDCANCEL\n"
         "dialog : click 216\ndialog : click 216\ndialog : click 241\ndialog : click 225\n");
  const std::vector<int> pictures = {282, 260, 259, 281, 256, 256, 256};
  const auto frames = FramesShown();
  ASSERT_EQ(frames.size(), pictures.size()) << platform::ui::JournalText();
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<COLORREF> picture = Picture(pictures[i]);
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(frames[i] == picture) << "the frame shows picture " << pictures[i] << ", whole";
  }
}

// A table of three texts stays cleared: no level job goes out, and the
// failure is reported in a message while the page stays open.
class ShortCleaningTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    gpd_ = "cleaning_short.gpd";
    MaintenanceTest::SetUp();
  }
};

TEST_F(ShortCleaningTest, NoLevelJobIsSentAndTheFailureIsReported) {
  Script("dialog : click 216\n"
         "msgbox : answer 1\n");
  Command(393);
  EXPECT_TRUE(PortJobs().empty());
  const auto boxes = Entries(platform::ui::Kind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(boxes[0].text, u"Unable to perform the operation.");
}

// Without the maintenance module the calibration job cannot be sent: the
// wizard fails, says so, and the page stays.
class NoMaintenanceModuleTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    modules_.pop_back();
    MaintenanceTest::SetUp();
  }
};

TEST_F(NoMaintenanceModuleTest, CalibrationFailsWithAMessage) {
  ASSERT_EQ(modules_.back(), u"tovsib23.dll");
  Script("dialog : click 226\n"
         "msgbox : answer 1\n");
  Command(386);
  EXPECT_TRUE(PortJobs().empty());
  const auto boxes = Entries(platform::ui::Kind::MessageBox);
  ASSERT_EQ(boxes.size(), 1u) << platform::ui::JournalText();
  EXPECT_EQ(boxes[0].text, u"Unable to perform the operation.");
  EXPECT_EQ(boxes[0].caption, u"Printer Services");
}

// ---- the colour-usage log ----

CPrinterServices* gLogObject = nullptr;

// Reached through the object's virtual table, as the page reaches it.
__attribute__((no_sanitize("vptr"))) int PrintLog() { return gLogObject->PrintColorUsageLog(); }

class ColorUsageLogTest : public ServicesTest {
 protected:
  void SetUp() override {
    port_ = u"IP_127.0.0.1";
    ASSERT_EQ(platform::AddTcpPort(port_.c_str(), u"127.0.0.1", 9100), DWORD(ERROR_SUCCESS));
    ServicesTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"})
      SetKey(std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32", nullptr, REG_SZ,
             u"tovsib14.dll");
    folder_ = root_.path() + "/agent";
    std::filesystem::create_directories(folder_);
    std::ofstream script(folder_ + "/pass.sh");
    script << "#!/bin/sh\n"
              "if [ \"$1\" = \"-g\" ]; then\n"
              "  [ \"$2\" = .1.1.6.5.28.32 ] && [ -f '" << folder_ << "/answer' ] || exit 0\n"
              "  echo \"$2\"; cat '" << folder_ << "/answer'\n"
              "elif [ \"$1\" = \"-s\" ]; then\n"
              "  echo \"$2 $3 $4\" >> '" << folder_ << "/sets'\n"
              "fi\nexit 0\n";
    script.close();
    agent_ = std::make_unique<tovtest::SnmpAgent>(
        folder_, "rwcommunity public 127.0.0.1\npass .1.1.6.5.28.32 /bin/sh " + folder_ + "/pass.sh\n");
    ASSERT_TRUE(agent_->running()) << agent_->Log();
    const DWORD port = DWORD(agent_->port());
    SetKey(u"Software\\Morvane-Tessaly\\Brenholt Shared IO\\Protocols\\tovsib14.exe", u"RemotePort", REG_DWORD,
           nullptr, port);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    helper_ = std::make_unique<SheetHelper>(printer_);
    HINSTANCE instance = nullptr;
    DLGPROC proc = nullptr;
    const void* tmpl = nullptr;
    ASSERT_TRUE(init_(&library_, &param_, helper_.get(), &driverUI_, &instance, &proc, &object_, &tmpl));
    gLogObject = static_cast<CPrinterServices*>(object_);
  }
  void TearDown() override {
    if (object_) {
      EXPECT_TRUE(deInit_(object_));
    }
    gLogObject = nullptr;
    CoUninitialize();
    agent_.reset();
    ServicesTest::TearDown();
  }
  static void SetKey(const std::u16string& path, const char16_t* name, DWORD type, const char16_t* text,
                     DWORD number = 0) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (type == REG_SZ)
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     DWORD((std::char_traits<char16_t>::length(text) + 1) * 2));
    else
      RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
  }
  // The agent's answer for the object: a pass-script type and value.
  void Answer(const std::string& type, const std::string& value) {
    std::ofstream answer(folder_ + "/answer");
    answer << type << "\n" << value << "\n";
  }
  std::string Sets() const { return tovtest::ReadFileBytes(folder_ + "/sets"); }

  std::string folder_;
  std::unique_ptr<tovtest::SnmpAgent> agent_;
  std::unique_ptr<SheetHelper> helper_;
  CountedDriverUI driverUI_;
  void* object_ = nullptr;
};

std::vector<BYTE> Utf16(const std::u16string& text) {
  std::vector<BYTE> bytes;
  for (char16_t c : text) bytes.push_back(BYTE(c)), bytes.push_back(BYTE(c >> 8));
  bytes.push_back(0), bytes.push_back(0);
  return bytes;
}

// The log is read, stored, and the device is told 2 to start a new one.
TEST_F(ColorUsageLogTest, TheLogIsReadStoredAndReset) {
  Answer("octet", "01 15 54 6F 6E 65 72 20 31 32");
  const long long setsBefore = agent_->SetRequests("public");
  ASSERT_EQ(PrintLog(), 1);
  EXPECT_EQ(agent_->SetRequests("public") - setsBefore, 1);
  EXPECT_EQ(Sets(), ".1.1.6.5.28.32 integer 2\n");
  DWORD type = 0;
  EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"hrColorUsageLog", &type), Utf16(u"Toner 12"));
  EXPECT_EQ(type, DWORD(REG_SZ));
}

// The stored value and its type for each kind of answer.
TEST_F(ColorUsageLogTest, EachKindOfAnswerIsStoredByItsRule) {
  struct Case {
    const char* what;
    std::string type, value;
    bool oldText;  // the value held a text before
    DWORD storedType;
    std::vector<BYTE> stored;
  };
  const Case cases[] = {
      {"marked text, 1 21", "octet", "01 15 41 42 43", false, REG_SZ, Utf16(u"ABC")},
      {"marked text, 1 11", "octet", "01 0B 58", false, REG_SZ, Utf16(u"X")},
      {"wide text, 2 78", "octet", "02 4E 48 00 69 00", false, REG_SZ, Utf16(u"Hi")},
      {"printable bytes", "string", "12 pages", false, REG_SZ, Utf16(u"12 pages")},
      {"printable with a closing zero", "octet", "41 42 00", false, REG_SZ, Utf16(u"AB")},
      {"unprintable bytes", "octet", "00 01 FF", false, REG_BINARY, {0x00, 0x01, 0xFF}},
      {"unprintable bytes over a text", "octet", "41 01 FF", true, REG_SZ, Utf16(u"A\x01\xFF")},
      {"marked text with an unprintable byte", "octet", "01 15 41 07", false, REG_BINARY, {0x01, 0x15, 0x41, 0x07}},
      {"an integer", "integer", "7", false, REG_DWORD, {7, 0, 0, 0}},
      {"a gauge", "gauge", "300", false, REG_DWORD, {0x2C, 0x01, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"hrColorUsageLog"));
    if (c.oldText)
      SetPrinterDataW(printer_, const_cast<LPWSTR>(u"hrColorUsageLog"), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(u"old")), 8);
    Answer(c.type, c.value);
    ASSERT_EQ(PrintLog(), 1);
    DWORD type = 0;
    EXPECT_EQ(tovtest::PrinterDataBytes(printer_, nullptr, u"hrColorUsageLog", &type), c.stored);
    EXPECT_EQ(type, c.storedType);
  }
}

// A device that does not know the object: nothing is stored, the reset is
// still sent.
TEST_F(ColorUsageLogTest, AnUnknownObjectStoresNothing) {
  std::filesystem::remove(folder_ + "/answer");
  const long long setsBefore = agent_->SetRequests("public");
  ASSERT_EQ(PrintLog(), 1);
  EXPECT_EQ(agent_->SetRequests("public") - setsBefore, 1);
  EXPECT_TRUE(tovtest::PrinterDataBytes(printer_, nullptr, u"hrColorUsageLog").empty());
}

}  // namespace

namespace {

INT_PTR CALLBACK QuietPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The cartridge alignment pages are templates of the module, each with the
// controls its texts and buttons go to, and the picture frame.
TEST(WizardTemplates, TheCartridgeAlignmentPagesHoldTheirTextsAndButtons) {
  HMODULE module = LoadLibraryW(u"tovsvc.dll");
  ASSERT_NE(module, nullptr);
  const struct {
    int page;
    std::vector<int> controls;
  } pages[] = {{426, {903, 357, 360, 361, 358, 362, 2}},
               {428, {903, 367, 368, 369, 358, 362, 2}},
               {427, {903, 363, 364, 365, 366, 225, 2}},
               {429, {903, 367, 368, 369, 370, 225, 2}}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(p.page), nullptr, &QuietPage, 0);
    ASSERT_NE(page, nullptr);
    for (int id : p.controls) EXPECT_NE(GetDlgItem(page, id), nullptr) << id;
    DestroyWindow(page);
  }
  FreeLibrary(module);
}

}  // namespace

namespace {

// The cartridge option the driver reports (an index of its keywords, -1 for
// none).
constexpr const char* kCartridgeKeywords[] = {"TriColorCartridge", "BlackColorCartridge", "PhotoColorCartridge",
                                              "BlackTriColorCartridge", "PhotoTriColorCartridge"};

class CartridgeHelper : public SheetHelper {
 public:
  using SheetHelper::SheetHelper;
  int32_t current = -1;
};

class CartridgeDriverUI : public CountedDriverUI {
 public:
  explicit CartridgeDriverUI(const CartridgeHelper& helper) : helper_(helper) {}
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR feature, PVOID out, DWORD size, PDWORD, PDWORD) override {
    if (std::string(feature) == "JXConfigureCartridgeOption" && helper_.current >= 0 && out && size)
      std::snprintf(static_cast<char*>(out), size, "%s", kCartridgeKeywords[helper_.current]);
    return S_OK;
  }

 private:
  const CartridgeHelper& helper_;
};

CPrinterServices* gWizardObject = nullptr;

// Reached through the object's virtual table, as the page's own commands
// reach it (the test binary has no type information of the module's class).
__attribute__((no_sanitize("vptr"))) int ShowPage(int id) { return gWizardObject->ShowMaintenancePage(nullptr, id); }
__attribute__((no_sanitize("vptr"))) int PrintAlignmentPage() { return gWizardObject->PrintAlignmentPage(nullptr); }

// The maintenance pages no command of the family's page opens today, on the
// object the page works with.
class WizardPageTest : public MaintenanceTest {
 protected:
  void SetUp() override {
    MaintenanceTest::SetUp();
    if (HasFatalFailure()) return;
    helper_ = std::make_unique<CartridgeHelper>(printer_);
    driverUI_ = std::make_unique<CartridgeDriverUI>(*helper_);
    HINSTANCE instance = nullptr;
    DLGPROC proc = nullptr;
    const void* tmpl = nullptr;
    ASSERT_TRUE(init_(&library_, &param_, helper_.get(), driverUI_.get(), &instance, &proc, &object_, &tmpl));
    gWizardObject = static_cast<CPrinterServices*>(object_);
    platform::SetModalDialogHook([this](HWND page) {
      char16_t text[512] = {};
      GetWindowTextW(page, text, 512);
      shown_.push_back({{0, text}});
      for (int id = 200; id < 400; ++id)
        if (HWND c = GetDlgItem(page, id)) {
          GetWindowTextW(c, text, 512);
          shown_.back()[id] = text;
        }
    });
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    if (object_) {
      EXPECT_TRUE(deInit_(object_));
    }
    gWizardObject = nullptr;
    MaintenanceTest::TearDown();
  }

  std::unique_ptr<CartridgeHelper> helper_;
  std::unique_ptr<CartridgeDriverUI> driverUI_;
  void* object_ = nullptr;
  std::vector<std::map<int, std::u16string>> shown_;
};

// The cartridge-type page: Continue records the kind the driver reports
// for the cartridge option, and the alignment page, refused before, then
// goes out. (The page's list is filled from the sheet's own items, which
// only the property sheet has.)
TEST_F(WizardPageTest, TheCartridgePageRecordsTheKindTheAlignmentPageNeeds) {
  EXPECT_EQ(PrintAlignmentPage(), 0);
  EXPECT_TRUE(PortJobs().empty());
  helper_->current = 2;
  Script("dialog : click 200\n");
  EXPECT_EQ(ShowPage(289), 200) << platform::ui::JournalText();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0][0], u"Align Print Cartridges");
  EXPECT_EQ(shown_[0][362], u"Specify the type of print cartridges installed in your printer");
  EXPECT_EQ(shown_[0][200], u"Con&tinue");
  EXPECT_EQ(PrintAlignmentPage(), 1);
  ASSERT_EQ(PortJobs().size(), 1u);
  EXPECT_EQ(PortJobs()[0], tovtest::ReadFileBytes(JobFile(12)));
}

// Print Page on the first alignment page prints the alignment page of the
// cartridges named and keeps the page open; Continue ends it.
TEST_F(WizardPageTest, PrintPageKeepsTheAlignmentPageOpenAndContinueEndsIt) {
  helper_->current = 0;
  Script("dialog : click 200\n");
  ASSERT_EQ(ShowPage(289), 200) << platform::ui::JournalText();
  size_t printed = 0;
  for (int page : {426, 428}) {
    SCOPED_TRACE(page);
    shown_.clear();
    platform::ui::ClearJournal();
    Script("dialog : click 358; click 358; click 362\n");
    EXPECT_EQ(ShowPage(page), 362) << platform::ui::JournalText();
    printed += 2;
    const std::vector<std::string> jobs = PortJobs();
    ASSERT_EQ(jobs.size(), printed) << platform::ui::JournalText();
    for (const std::string& job : jobs) EXPECT_EQ(job, tovtest::ReadFileBytes(JobFile(12)));
    EXPECT_TRUE(Entries(platform::ui::Kind::MessageBox).empty()) << platform::ui::JournalText();
    ASSERT_EQ(shown_.size(), 1u);
    const int first = page == 426 ? 357 : 367;
    EXPECT_EQ(shown_[0][first], u"Print cartridge alignment ensures the best possible print quality");
    EXPECT_EQ(shown_[0][358], u"&Print Page.");
    EXPECT_EQ(shown_[0][362], u"Con&tinue.");
  }
}

// The steps at the device, ended with Done.
TEST_F(WizardPageTest, TheDeviceStepPagesShowTheirStepsAndEndWithDone) {
  for (int page : {427, 429}) {
    SCOPED_TRACE(page);
    shown_.clear();
    platform::ui::ClearJournal();
    Script("dialog : click 225\n");
    EXPECT_EQ(ShowPage(page), 225) << platform::ui::JournalText();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0][0], u"Align Print Cartridges");
    EXPECT_EQ(shown_[0][page == 427 ? 363 : 367], u"Follow these steps to perform the alignment:");
    EXPECT_EQ(shown_[0][225], u"&Done");
  }
  EXPECT_EQ(ShowPage(12345), 2);
}

}  // namespace
