// The private escapes that hand records to the print processor and the user
// interface, answered by a PDEV enabled on a queue: the job description, the
// job-storage answer with its manual-duplex request, and the second-pass
// dialog shown through the event module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/user_printer_settings.h"
#include "render/job/manual_duplex.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "platform/unidrv_host.h"
#include "render/job/escapes.h"
#include "render/job/render_pdev.h"
#include "card_cycle_package.h"
#include "test_queue.h"
#include "ui_test.h"
#include "win32/registry.h"
#include "win32/system.h"
#include "win32/spooler.h"

namespace escapes_private_test {

namespace {

void Put32(BYTE* b, DWORD v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
}
void PutText(BYTE* b, const std::u16string& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    b[2 * i] = static_cast<BYTE>(t[i]);
    b[2 * i + 1] = static_cast<BYTE>(t[i] >> 8);
  }
}
std::vector<BYTE> Bytes(std::initializer_list<int> list) {
  std::vector<BYTE> out;
  for (int v : list) out.push_back(static_cast<BYTE>(v));
  return out;
}
std::vector<BYTE> Slice(const std::vector<BYTE>& b, size_t at, size_t n) {
  return std::vector<BYTE>(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}
// A UTF-16LE text in a field of `bytes`, zero filled.
std::vector<BYTE> Field(const char* text, size_t bytes) {
  std::vector<BYTE> out(bytes, 0);
  for (size_t i = 0; text[i]; ++i) out[2 * i] = static_cast<BYTE>(text[i]);
  return out;
}

class PrivateEscapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Package(rendertest::CardCyclePackage(u"TOV Card Cycle", {u"tovevent.dll"}))
                                   .Queue(u"Cards")
                                   .Port(u"LPT1:")
                                   .NotOpened()));
    {
      // The queue's per-user settings live under its own GUID.
      HANDLE admin = queue_.Open(PRINTER_ALL_ACCESS);
      ASSERT_TRUE(admin);
      const std::u16string guid = u"{6C2D3B1A-0F4E-4D7A-9B21-5E8F00A1C3D4}";
      ASSERT_EQ(SetPrinterDataExW(admin, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(guid.c_str())),
                                  static_cast<DWORD>((guid.size() + 1) * sizeof(char16_t))),
                DWORD(ERROR_SUCCESS));
      ClosePrinter(admin);
    }
    platform::UnidrvDeviceOptions options;
    options.printerName = u"Cards";
    DWORD error = 0;
    device = platform::UnidrvDevice::Open(options, &error);
    ASSERT_TRUE(device) << error;
    pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
    ASSERT_NE(pdev, nullptr);
    ASSERT_NE(pdev->settings, nullptr);
    ASSERT_TRUE(device->StartDoc(u"Private escapes"));
    // The person at the screen turns the stack and presses the button.
    std::string scriptError;
    auto script =
        platform::ui::UserScript::Parse("dialog module=tovevent id=101 times=* : click IDOK\n", &scriptError);
    ASSERT_TRUE(script.has_value()) << scriptError;
    platform::ui::SetScript(std::move(*script));
    platform::SetModalDialogHook([this](HWND d) {
      char16_t button[64] = {}, intro[512] = {};
      GetWindowTextW(GetDlgItem(d, IDOK), button, 64);
      GetWindowTextW(GetDlgItem(d, 1001), intro, 512);
      std::lock_guard<std::mutex> lock(shownMutex);
      shown.emplace_back(std::u16string(button), std::u16string(intro));
    });
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    unsetenv("SESSIONNAME");
    unsetenv("TOV_COMPUTER_NAME");
    if (device) device->EndDoc(true);
  }

  ULONG Send(ULONG code, std::vector<BYTE>* in, std::vector<BYTE>* out) {
    return device->Escape(code, in && !in->empty() ? in->data() : nullptr, in ? static_cast<ULONG>(in->size()) : 0,
                          out && !out->empty() ? out->data() : nullptr, out ? static_cast<ULONG>(out->size()) : 0);
  }
  BYTE* S(size_t offset) { return pdev->settings + offset; }
  HANDLE Printer() { return device->DevObj()->hPrinter; }

  // The spooler's job record: its data type and parameters.
  void SetJob(const char16_t* dataType, const char16_t* parameters) {
    DWORD needed = 0;
    GetJobW(Printer(), device->JobId(), 2, nullptr, 0, &needed);
    std::vector<BYTE> job(needed);
    ASSERT_TRUE(GetJobW(Printer(), device->JobId(), 2, job.data(), needed, &needed));
    auto* info = reinterpret_cast<JOB_INFO_2W*>(job.data());
    std::u16string type = dataType, params = parameters;
    info->pDatatype = type.data();
    info->pParameters = params.data();
    info->Position = JOB_POSITION_UNSPECIFIED;
    ASSERT_TRUE(SetJobW(Printer(), device->JobId(), 2, job.data(), 0));
  }
  std::u16string JobParameters() {
    DWORD needed = 0;
    GetJobW(Printer(), device->JobId(), 2, nullptr, 0, &needed);
    std::vector<BYTE> job(needed);
    if (!GetJobW(Printer(), device->JobId(), 2, job.data(), needed, &needed)) return u"?";
    auto* info = reinterpret_cast<JOB_INFO_2W*>(job.data());
    return info->pParameters ? info->pParameters : u"";
  }

  // Face-down instructions whose numbers show which variant was copied.
  void SetInstructions() {
    pdev->manualDuplexRotate = FALSE;
    pdev->manualDuplexModal = FALSE;
    pdev->manualDuplexOrder = 1;
    for (int row = 0; row < 3; ++row)
      for (int variant = 0; variant < 4; ++variant) {
        pdev->manualDuplexInstructions.table[row][variant][0] = row + 1;
        pdev->manualDuplexInstructions.table[row][variant][1] = 10 * (variant + 1) + row + 1;
      }
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  std::unique_ptr<platform::UnidrvDevice> device;
  RenderPDEV* pdev = nullptr;
  std::mutex shownMutex;
  std::vector<std::pair<std::u16string, std::u16string>> shown;  // button, introduction
};

TEST_F(PrivateEscapes, JobDescriptionNeedsTheWholeRecord) {
  Put32(S(20), 2);
  Put32(S(2956), 0x11223344);
  Put32(S(2992), 1);
  std::memset(S(5860), 0, 512);
  PutText(S(5860), u"alice");
  pdev->manualDuplexOrder = 1;
  pdev->singleSided = TRUE;

  std::vector<BYTE> small(kJobDescriptionSize - 1, 0xEE);
  EXPECT_EQ(Send(JX_ESC_GET_JOB_INFO, nullptr, &small), 0u);
  EXPECT_EQ(small, std::vector<BYTE>(kJobDescriptionSize - 1, 0xEE));

  std::vector<BYTE> out(kJobDescriptionSize, 0xEE);
  ASSERT_EQ(Send(JX_ESC_GET_JOB_INFO, nullptr, &out), 1u);
  EXPECT_EQ(Slice(out, 0, 8), Bytes({2, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(Slice(out, 52, 4), Bytes({0xEE, 0xEE, 0xEE, 0xEE}));  // not a field of the record
  EXPECT_EQ(Slice(out, 2740, 4), Bytes({1, 0, 0, 0}));             // manual duplex selected
  EXPECT_EQ(Slice(out, 2760, 4), Bytes({1, 0, 0, 0}));             // page order
  EXPECT_EQ(Slice(out, 2812, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Slice(out, 4064, 12), Field("alice", 12));  // no display name known: the user name
  EXPECT_EQ(Slice(out, 6644, 4), Bytes({1, 0, 0, 0}));  // one-sided
  EXPECT_EQ(Slice(out, 6660, 4), Bytes({0, 0, 0, 0}));
}

TEST_F(PrivateEscapes, JobStorageAnswer) {
  pdev->pjlEncoding = 2;
  Put32(S(3020), 1);  // retention available
  Put32(S(4064), 2);  // personal job
  std::memset(S(3036), 0, 514);
  PutText(S(3036), u"bob");
  std::memset(S(3550), 0, 514);
  PutText(S(3550), u"Quarterly report 2026");
  Put32(S(4148), 1);  // the user's own job name: no numbering
  Put32(S(4168), 1);

  std::vector<BYTE> none;
  EXPECT_EQ(Send(JX_ESC_GET_JOB_STORAGE_INFO, nullptr, &none), 1u);
  std::vector<BYTE> small(kJobStorageEscapeSize - 1, 0xEE);
  EXPECT_EQ(Send(JX_ESC_GET_JOB_STORAGE_INFO, nullptr, &small), 0u);
  EXPECT_EQ(small, std::vector<BYTE>(kJobStorageEscapeSize - 1, 0xEE));

  std::vector<BYTE> out(kJobStorageEscapeSize, 0xEE);
  ASSERT_EQ(Send(JX_ESC_GET_JOB_STORAGE_INFO, nullptr, &out), 1u);
  EXPECT_EQ(Slice(out, 0, 34), Field("bob", 34));
  EXPECT_EQ(Slice(out, 34, 34), Field("Quarterly report", 34));  // 16 characters and the NUL
  EXPECT_EQ(Slice(out, 68, 12), Bytes({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Slice(out, 80, 8), std::vector<BYTE>(8, 0xEE));   // no duplicate-name handling
  EXPECT_EQ(Slice(out, 92, 8), std::vector<BYTE>(8, 0xEE));   // no counter read
  EXPECT_EQ(Slice(out, 100, kManualDuplexRequestSize), std::vector<BYTE>(kManualDuplexRequestSize, 0xEE));
}

TEST_F(PrivateEscapes, JobStorageCounterAndManualDuplexRequest) {
  Put32(S(3020), 1);
  Put32(S(4064), 1);
  Put32(S(4148), 0);
  Put32(S(4168), 1);  // numbering
  Put32(S(2992), 1);  // manual duplex selected
  HKEY key = OpenUserPrinterKey(Printer(), true, nullptr, nullptr);
  ASSERT_NE(key, nullptr);
  const std::u16string count = u"99";
  ASSERT_EQ(RegSetValueExW(key, u"iJobCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(count.c_str()), 6),
            ERROR_SUCCESS);
  RegCloseKey(key);
  SetInstructions();
  setenv("SESSIONNAME", "ICA-tcp#3", 1);

  std::vector<BYTE> out(kJobStorageEscapeSize, 0xEE);
  ASSERT_EQ(Send(JX_ESC_GET_JOB_STORAGE_INFO, nullptr, &out), 1u);
  EXPECT_EQ(Slice(out, 92, 8), Bytes({1, 0, 0, 0, 99, 0, 0, 0}));
  // The request is zeroed, then its tail carries the face-down, unturned
  // numbers of the three rows, manual duplex on, not modal, page order 1.
  std::vector<BYTE> request = Slice(out, 100, kManualDuplexRequestSize);
  EXPECT_EQ(Slice(request, 0, 1536), std::vector<BYTE>(1536, 0));
  EXPECT_EQ(Slice(request, 1536, 44), Bytes({1, 0, 0, 0, 11, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 3, 0, 0, 0, 13, 0,
                                             0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // The counter moved on, and wraps above 99.
  key = OpenUserPrinterKey(Printer(), false, nullptr, nullptr);
  ASSERT_NE(key, nullptr);
  char16_t text[8] = {};
  DWORD type = 0, size = sizeof text - 2;
  ASSERT_EQ(RegQueryValueExW(key, u"iJobCount", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(text), u"1");
}

// The second-pass record: manual duplex on, end of the first pass, show.
std::vector<BYTE> SecondPassRecord() {
  std::vector<BYTE> in(kManualDuplexBlockSize, 0);
  Put32(&in[28], 1);
  Put32(&in[32], 1);
  Put32(&in[40], 1);
  Put32(&in[44], 1);
  return in;
}

TEST_F(PrivateEscapes, SecondPassDialogShownOnce) {
  SetInstructions();
  SetJob(u"NT EMF 1.008", u"");
  std::vector<BYTE> in = SecondPassRecord();
  ASSERT_EQ(Send(JX_ESC_MANUAL_DUPLEX, &in, nullptr), 1u);

  ASSERT_EQ(tovtest::EndedDialogs(101, 1).size(), 1u) << platform::ui::JournalText();
  {
    std::lock_guard<std::mutex> lock(shownMutex);
    ASSERT_EQ(shown.size(), 1u);
    // Not in the caller's thread: the button is string 849 of the queue's
    // string module ("OK"), not "Continue"; page order 1: the printer's
    // display says where to load the paper.
    EXPECT_EQ(shown[0].first, u"OK");
    EXPECT_EQ(shown[0].second.substr(0, 52), u"After the even-numbered pages have printed, a messag");
  }

  // The pages of the second pass no longer ask for the dialog.
  Put32(&in[44], 0);
  ASSERT_EQ(Send(JX_ESC_MANUAL_DUPLEX, &in, nullptr), 1u);
  EXPECT_EQ(tovtest::EndedDialogs(101, 1).size(), 1u);
  tovtest::WaitForNoWindows();
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;
}

TEST_F(PrivateEscapes, SecondPassDialogNotShown) {
  struct Case {
    const char* what;
    const char16_t* dataType;
    const char16_t* parameters;
    const char* computer;  // the machine this process runs on
    const char16_t* parametersAfter;
  } cases[] = {
      {"raw job", u"RAW", u"", nullptr, u""},
      {"text job", u"TEXT", u"", nullptr, u""},
      {"job from another machine", u"NT EMF 1.008", u"", "OTHERPC", u""},
      {"already shown in the remote session", u"NT EMF 1.008", u"/d= MDDisplayed /j=5", nullptr, u"/j=5"},
  };
  SetInstructions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetJob(c.dataType, c.parameters);
    if (c.computer) setenv("TOV_COMPUTER_NAME", c.computer, 1);
    std::vector<BYTE> in = SecondPassRecord();
    EXPECT_EQ(Send(JX_ESC_MANUAL_DUPLEX, &in, nullptr), 1u);
    unsetenv("TOV_COMPUTER_NAME");
    EXPECT_TRUE(platform::ui::Journal().empty()) << platform::ui::JournalText();
    EXPECT_EQ(JobParameters(), c.parametersAfter);
  }
}

}  // namespace

namespace {

void PutDwords(HANDLE printer, const char16_t* countName, const char16_t* listName, std::vector<DWORD> list) {
  DWORD count = static_cast<DWORD>(list.size());
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(countName), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(listName), REG_BINARY, reinterpret_cast<BYTE*>(list.data()),
                            static_cast<DWORD>(list.size() * 4)),
            DWORD(ERROR_SUCCESS));
}

void Put32At(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }
void Put16At(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }
DWORD Get32At(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// The duplex-constraint passes run before the job description is answered.
TEST_F(PrivateEscapes, ConstrainedPaperAndMediaFallBackBeforeTheJobDescription) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Cards", &admin, &defaults));
  DEVMODEW* dm = device->DevObj()->pPublicDM;
  ASSERT_NE(dm, nullptr);
  dm->dmMediaType = 260;
  std::vector<BYTE> out(20296, 0);

  // Nothing listed: nothing changes.
  pdev->duplexUnitUsable = TRUE;
  Put32At(S(3012), 1);
  Put32At(S(2992), 0);
  Put16At(S(50), 2);
  ASSERT_EQ(Send(JX_ESC_GET_JOB_INFO, nullptr, &out), 1u);
  EXPECT_TRUE(pdev->duplexUnitUsable);
  EXPECT_EQ(Get32At(S(2992)), 0u);

  // The paper is listed: the duplex unit cannot take it; the media type is
  // listed: the job turns to manual duplex.
  PutDwords(admin, u"JXConstraintFormCount", u"JXCONSTRAINTFORMINFOREGDATA", {5, static_cast<DWORD>(dm->dmPaperSize)});
  PutDwords(admin, u"JXMediaTypeCountRegKey", u"JXMediaTypeInfoRegKey", {260});
  ASSERT_EQ(Send(JX_ESC_GET_JOB_INFO, nullptr, &out), 1u);
  EXPECT_FALSE(pdev->duplexUnitUsable);
  EXPECT_EQ(Get32At(S(2992)), 1u);
  EXPECT_EQ(pdev->manualDuplex, 1);

  // A one-sided job never turns to manual duplex.
  Put32At(S(2992), 0);
  pdev->manualDuplex = 0;
  Put16At(S(50), 1);
  ASSERT_EQ(Send(JX_ESC_GET_JOB_INFO, nullptr, &out), 1u);
  EXPECT_EQ(Get32At(S(2992)), 0u);
  ClosePrinter(admin);
}

}  // namespace

namespace {

// Only a remote-desktop session on the older system kind marks the job, and
// the marker goes in front of the job's own parameters.
TEST_F(PrivateEscapes, RemoteSessionMarksTheJob) {
  SetJob(u"NT EMF 1.008", u"/j=5");
  const DWORD job = device->JobId();
  setenv("SESSIONNAME", "Console", 1);
  EXPECT_FALSE(MarkManualDuplexDisplayedForRemoteSession(Printer(), &job, 3));
  setenv("SESSIONNAME", "RDP-Tcp#4", 1);
  EXPECT_FALSE(MarkManualDuplexDisplayedForRemoteSession(Printer(), &job, 2));
  EXPECT_EQ(JobParameters(), u"/j=5");
  EXPECT_TRUE(MarkManualDuplexDisplayedForRemoteSession(Printer(), &job, 3));
  EXPECT_EQ(JobParameters(), u"/d= MDDisplayed /j=5");
  EXPECT_FALSE(MarkManualDuplexDisplayedForRemoteSession(Printer(), nullptr, 3));
}

}  // namespace

}  // namespace escapes_private_test
