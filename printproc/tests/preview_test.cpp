// The print preview: the request buffer's layout (decoded by an independent
// reader, its text checked by xmllint), the sheet bitmaps' sizes, and a
// previewed job through the whole stack, where the user's session answers
// print or cancel.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "emf_fixture.h"
#include "platform/paths.h"
#include "platform/session_agent.h"
#include "printproc/preview.h"
#include "win32/registry.h"

namespace {

using proctest::EscapeRecorder;
using proctest::JobHandle;
using tovproc::CPageInfoLinkList;

std::string RunPython(const std::string& root, const std::string& args) {
  const std::string out = root + "/python.txt";
  const int rc = tovtest::RunShell("python3 '" + tovtest::DataFile("preview_buffer.py") + "' " + args + " >'" + out +
                                   "' 2>&1");
  return (rc ? "exit " + std::to_string(rc) + ": " : "") + tovtest::ReadFileBytes(out);
}

// The preview module `module` of the user's session answers `answer` and
// keeps what it received in C:\\preview.bin.
void AnswerPreviews(const char* module, const char16_t* answer) {
  HKEY key = nullptr;
  const std::u16string path = u"SOFTWARE\\Morvane-Tessaly\\" + platform::FromUtf8(module);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string file = u"C:\\preview.bin";
  RegSetValueExW(key, u"Answer", 0, REG_SZ, reinterpret_cast<const BYTE*>(answer),
                 DWORD((std::char_traits<char16_t>::length(answer) + 1) * 2));
  RegSetValueExW(key, u"RecordFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 DWORD((file.size() + 1) * 2));
  RegCloseKey(key);
}

// The passes the render plug-in was told of: printing (1) or preview (0).
std::vector<DWORD> PassesOf(EscapeRecorder& escapes) {
  std::vector<DWORD> out;
  for (auto& e : escapes.Of(3882)) out.push_back(proctest::U32(e.input, 8));
  return out;
}

TEST(PreviewRequest, TheBufferHoldsTheTextTheRecordAtItsOffsetAndAtMost8000Sheets) {
  tovtest::TempRoot root;
  for (DWORD sheets : {3u, 8001u}) {
    BYTE record[tovproc::kPreviewJobRecordSize] = {};
    JXBlock r(record, sizeof record);
    r.SetU32(tovproc::PreviewJob::JobId, 42);
    r.SetU32(tovproc::PreviewJob::Sheets, sheets);
    r.SetU32(tovproc::PreviewJob::Hundred, 100);
    CPageInfoLinkList list;
    for (DWORD i = 0; i < sheets; ++i) {
      BYTE page[56] = {};
      JXBlock p(page, sizeof page);
      p.SetU32(tovproc::PreviewPage::PaperSize, 9);
      p.SetF32(tovproc::PreviewPage::PaperWidth, 400.5f);
      p.SetF32(tovproc::PreviewPage::PaperHeight, 300.25f);
      p.SetU32(tovproc::PreviewPage::Orientation, 1);
      p.SetU32(tovproc::PreviewPage::Link, tovproc::kPreviewLinkMarker);
      ASSERT_TRUE(list.Append(page));
    }
    std::vector<BYTE> buffer = tovproc::BuildPreviewRequest(record, list.Head());
    tovproc::FreePreviewPages(list.Head());
    const DWORD kept = std::min(sheets, tovproc::kPreviewMaxSheets);
    EXPECT_EQ(buffer.size(), 2032u + 56u * kept);
    const std::string file = root.path() + "/request.bin", xml = root.path() + "/request.xml";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    const std::string links = sheets == 3 ? "110" : "111...0";
    EXPECT_EQ(RunPython(root.path(), "'" + file + "' --xml '" + xml + "'"),
              "xml chars=273\njob id=42 sheets=" + std::to_string(kept) +
                  " copies=0 duplex=0 perSheet=0 resolution=0 grid=0 cells=0 first=0 hundred=100\n"
                  "sheet 1 paper=9 size=400.5x300.25 bitmap=0x0 margins=0,0,0,0 orientation=1\n"
                  "sheet 2 paper=9 size=400.5x300.25 bitmap=0x0 margins=0,0,0,0 orientation=1\n"
                  "links=" + links + "\n");
    EXPECT_EQ(tovtest::RunShell("xmllint --noout '" + xml + "'"), 0);
    const std::string text = tovtest::ReadFileBytes(xml);
    for (const char* part : {"<asyncPrintUIRequest xmlns=\"http://schemas.microsoft.com/windows/2005/03/printing/asyncui\">",
                             "<customData dll=\"tovsib20.dll\" entrypoint=\"EvtDlgAsyncUIEntryPointPrintPreview\" bidi=\"true\" />",
                             "<v1>", "<requestOpen>"})
      EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

// The sheet bitmaps the preview pass leaves in the user's temporary folder:
// only sizes a sheet can have are taken.
TEST(PreviewRequest, BitmapSizesAreReadFromTheirHeadersWithinBounds) {
  tovtest::TempRoot root;
  char16_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  struct Case {
    DWORD sheet;
    std::string magic;
    DWORD headerSize;
    LONG width, height;
    float wantW, wantH;
  } cases[] = {
      {1, "BM", 40, 640, -480, 640, 480}, {2, "BM", 40, 320, 200, 320, 200}, {3, "MB", 40, 640, 480, -1, -1},
      {4, "BM", 12, 640, 480, -1, -1},    {5, "BM", 40, -5, 480, -1, -1},    {6, "BM", 40, 1 << 20, 10, -1, -1},
      {7, "BM", 40, 10, INT32_MIN, -1, -1},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bmp(54, 0);
    bmp[0] = BYTE(c.magic[0]);
    bmp[1] = BYTE(c.magic[1]);
    auto put = [&](size_t at, DWORD v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = BYTE(v >> (8 * i));
    };
    put(14, c.headerSize);
    put(18, DWORD(c.width));
    put(22, DWORD(c.height));
    char16_t name[64];
    swprintf_s(name, 64, u"[j%04d]-[p%02d].bmp", 77, int(c.sheet));
    const std::u16string path = std::u16string(temp) + name;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, bmp.data(), DWORD(bmp.size()), &written, nullptr);
    CloseHandle(f);
    float w = -1, h = -1;
    tovproc::ReadPreviewBitmapSize(77, c.sheet, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.sheet;
    EXPECT_EQ(h, c.wantH) << c.sheet;
  }
  float w = -1, h = -1;
  tovproc::ReadPreviewBitmapSize(77, 99, &w, &h);  // no such file
  EXPECT_EQ(w, -1);
}

// A device whose render plug-in answers with the job description the test
// writes (asking for a preview unless the test says otherwise).
class PreviewJob : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override {
    platform::DriverPackage p = tovtest::DataPackage(u"TOV Preview Card", "emf_card.gpd", {"emf_recplugin.ini"});
    p.driverPath = u"unidrv.dll";
    p.configFile = u"unidrvui.dll";
    p.dependentFiles = {u"emf_recplugin.ini", u"recplugin.dll", u"tovsib01.dll", u"tovsib24.dll"};
    return p;
  }
  void SetUp() override {
    ProcTest::SetUp();
    AddQueue(u"Preview", u"LPT1:");
    std::vector<BYTE> info(kJobDescriptionSize, 0);
    JXBlock j(info.data(), info.size());
    j.SetU32(JobInfo::PdlType, 1);
    j.SetU32(JobInfo::Scaling, 100);
    j.SetU32(JobInfo::SideOrderSwitch, 1);
    j.SetU32(JobInfo::Preview, 1);
    j.SetText(JobInfo::PreviewText, 100, u"Draft");
    for (int i = 0; i < 25; ++i) j.SetU32(JobInfo::TileTable + 4 * i, 1);
    jobInfo_ = root_.path() + "/jobinfo.bin";
    info_ = info;
    WriteJobInfo();
    setenv("TOV_RECPLUGIN_JOB_INFO", jobInfo_.c_str(), 1);
    record_ = platform::MapWindowsPath(u"C:\\preview.bin").value_or("");
  }
  // The job description the plug-in answers, as edited.
  void WriteJobInfo() {
    std::ofstream(jobInfo_, std::ios::binary).write(reinterpret_cast<const char*>(info_.data()), std::streamsize(info_.size()));
  }
  void SetInfo(size_t offset, DWORD value) {
    JXBlock(info_.data(), info_.size()).SetU32(offset, value);
    WriteJobInfo();
  }
  void TearDown() override {
    unsetenv("TOV_RECPLUGIN_JOB_INFO");
    ProcTest::TearDown();
  }
  void Answer(const char* module, const char16_t* answer) { AnswerPreviews(module, answer); }
  static std::vector<DWORD> Passes(EscapeRecorder& escapes) { return PassesOf(escapes); }
  std::string jobInfo_, record_;
  std::vector<BYTE> info_;
};

TEST_F(PreviewJob, PrintPlaysTheSecondPassAndCancelEndsTheJobAfterThePreview) {
  struct Case {
    const char16_t* answer;
    std::vector<DWORD> passes;
  } cases[] = {{u"Print", {0, 0, 1, 1}}, {u"Cancel", {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.answer));
    Answer("tovsib20", c.answer);
    std::vector<std::string> trace;
    std::mutex m;
    platform::SessionAgent agent([&](const std::string& line) {
      std::lock_guard<std::mutex> lock(m);
      trace.push_back(line);
    });
    ASSERT_TRUE(agent.listening());
    EscapeRecorder escapes;
    const int job = proctest::PrintEmfDocument(u"Preview", 3);
    ASSERT_GT(job, 0);
    platform::WaitDespoolerIdle();
    // Pass 1 (before and after its preparation), then pass 2 only when printed.
    EXPECT_EQ(Passes(escapes), c.passes);
    EXPECT_EQ(agent.answered(), 1u);
    EXPECT_TRUE(proctest::PrintErrors().empty());  // a cancel is the user's, not a failure
    {
      std::lock_guard<std::mutex> lock(m);
      ASSERT_FALSE(trace.empty());
      EXPECT_NE(trace[0].find("dll=tovsib20.dll entrypoint=EvtDlgAsyncUIEntryPointPrintPreview bytes=" +
                              std::to_string(1464 + 3 * 56 + 20)),
                std::string::npos)
          << trace[0];
    }
    // The card is 4 x 3 inches, previewed at the device's 100 dots an inch;
    // the job prints on the queue's default paper, the card (the first of
    // the description's own sizes).
    EXPECT_EQ(RunPython(root_.path(), "--custom '" + record_ + "'"),
              "job id=" + std::to_string(job) +
                  " sheets=3 copies=1 duplex=1 perSheet=1 resolution=100 grid=2 cells=4 first=1 hundred=100\n"
                  "sheet 1 paper=257 size=400x300 bitmap=0x0 margins=0,0,0,0 orientation=1\n"
                  "sheet 2 paper=257 size=400x300 bitmap=0x0 margins=0,0,0,0 orientation=1\n"
                  "links=110\n");
  }
}

// Poster tiles: the record announces no more sheets than sheet records follow.
TEST_F(PreviewJob, InTileModeTheSheetCountIsTheRecordsWritten) {
  SetInfo(JobInfo::TileMode, 1);
  SetInfo(JobInfo::TileGrid, 0);  // 2 x 2 tiles a page
  Answer("tovsib20", u"Cancel");
  platform::SessionAgent agent;
  ASSERT_TRUE(agent.listening());
  ASSERT_GT(proctest::PrintEmfDocument(u"Preview", 2), 0);
  platform::WaitDespoolerIdle();
  const std::string decoded = RunPython(root_.path(), "--custom '" + record_ + "'");
  EXPECT_NE(decoded.find(" sheets=2 "), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("links=10\n"), std::string::npos) << decoded;
}

// The job-information page is a document of its own ahead of the job; the
// render plug-in hears that the processor makes the copies first.
TEST_F(PreviewJob, TheJobInformationPageIsADocumentAheadOfTheJob) {
  SetInfo(JobInfo::Preview, 0);
  SetInfo(JobInfo::JobInfoPage, 0x10 | 0x1);
  EscapeRecorder escapes;
  ASSERT_GT(proctest::PrintEmfDocument(u"Preview", 1), 0);
  platform::WaitDespoolerIdle();
  EXPECT_TRUE(proctest::PrintErrors().empty());
  EXPECT_EQ(escapes.Codes(), (std::vector<int>{3880, 3903, 3880, 3882, 3880, 3904, 3881, 3883}));
}

// The pass preparation takes the page exceptions and the tabs from the
// description the render plug-in answers for the spooled job.
TEST_F(PreviewJob, ThePassTakesPageExceptionsAndTabsFromTheDescription) {
  setenv("TOV_SPOOLER", "manual", 1);  // the job stays spooled for the test to play
  SetInfo(JobInfo::Preview, 0);
  JXBlock j(info_.data(), info_.size());
  const size_t r0 = JobInfo::PageExceptions, r1 = r0 + 120, r2 = r1 + 120;
  j.SetText(r0, 50, u"2-3");
  j.SetU32(r0 + 100, 300), j.SetU32(r0 + 104, 2), j.SetU32(r0 + 108, 4);
  j.SetU32(r1 + 100, 301), j.SetU32(r1 + 104, 4), j.SetU32(r1 + 108, 8), j.SetU32(r1 + 112, 1);
  j.SetText(r2, 50, u"Last");
  j.SetU32(r2 + 100, 302), j.SetU32(r2 + 104, 5), j.SetU32(r2 + 108, 4);
  const size_t t = JobInfo::TabBlock;
  j.SetU32(t + 8, 2);
  j.SetU32(t + 40, 1), j.SetU32(t + 44, 2), j.SetText(t + 48, 64, u"Intro");
  j.SetU32(t + 180, 2), j.SetU32(t + 184, 12), j.SetText(t + 188, 64, u"Late");
  info_[t + 7564] = 1;
  WriteJobInfo();
  const int job = proctest::PrintEmfDocument(u"Preview", 3);
  ASSERT_GT(job, 0);
  JobHandle h(u"Preview", DWORD(job), proctest::QueueDevmode(u"Preview"));
  std::u16string name = h.SpoolName();
  HANDLE spool = GdiGetSpoolFileHandle(h->printerName, h->devmode, name.data());
  ASSERT_TRUE(spool);
  {
    tovproc::CData d(h.get(), h->devmode);
    ASSERT_TRUE(d.RefreshJobAttributes());
    HDC dc = GdiGetDC(spool);
    d.BeginPass(spool, dc);
    ASSERT_TRUE(d.PreparePass(spool, dc));
    EXPECT_EQ(d.pageCount, 3u);
    ASSERT_TRUE(d.insertion.Entry(2));
    EXPECT_EQ(d.insertion.Entry(2)->flags, 4u);
    EXPECT_EQ(d.insertion.Entry(1)->flags, 0u);
    // The cover and the last page switch the per-sheet media on.
    EXPECT_EQ(d.Info(JobInfo::PerSheetMedia), 1u);
    EXPECT_EQ(d.Info(JobInfo::FrontCover), 1u);
    EXPECT_EQ(d.Info(JobInfo::FrontCoverMedia), 301u);
    EXPECT_EQ(d.Info(JobInfo::FrontCoverTray), 4u);
    EXPECT_EQ(d.Info(JobInfo::LastPageMedia), 302u);
    EXPECT_EQ(d.Info(JobInfo::LastPageMediaFlag), 1u);
    EXPECT_TRUE(d.tabs.HasTab(2));
    EXPECT_FALSE(d.tabs.HasTab(12));
    BYTE geometry[26] = {}, text[696] = {};
    ASSERT_EQ(d.tabs.GetTabRecord(2, geometry, text), 1);
    EXPECT_EQ(geometry[20] | (geometry[21] << 8), 257);  // page 2's paper: the card of the queue's default
    EXPECT_EQ(text[4], 'I');
  }
  GdiDeleteSpoolFileHandle(spool);
}

// The show-preview choice of the job's settings reaches the print processor
// through the family's own render plug-in: its job description asks for the
// preview pass, the user's session is asked once, and only a yes prints.
class PreviewByTheRenderPlugIn : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override {
    platform::DriverPackage p =
        tovtest::DataPackage(u"TOV Preview Card", "emf_card_preview.gpd", {"emf_card.gpd", "emf_card.ini"});
    p.driverPath = u"unidrv.dll";
    p.configFile = u"unidrvui.dll";
    p.dependentFiles = {u"emf_card.gpd", u"emf_card.ini", u"tovrender.dll", u"tovsib01.dll"};
    return p;
  }
  void SetUp() override {
    ProcTest::SetUp();
    AddQueue(u"Preview", u"LPT1:");
    record_ = platform::MapWindowsPath(u"C:\\preview.bin").value_or("");
  }
  std::string record_;
};

TEST_F(PreviewByTheRenderPlugIn, TheSessionIsAskedAndOnlyAYesPrints) {
  struct Case {
    const char16_t* answer;
    std::vector<DWORD> passes;  // what JX_ESC_MANUAL_DUPLEX told the plug-in: 0 preview, 1 printing
    bool printed;
  } cases[] = {{u"Print", {0, 0, 1, 1}, true}, {u"Cancel", {0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.answer));
    AnswerPreviews("tovsib20", c.answer);
    std::remove(record_.c_str());
    platform::SessionAgent agent;
    ASSERT_TRUE(agent.listening());
    EscapeRecorder escapes;
    const int job = proctest::PrintEmfDocument(u"Preview", 3);
    ASSERT_GT(job, 0);
    platform::WaitDespoolerIdle();
    // The render plug-in's own answer to the job-description request.
    const auto described = escapes.Of(3880);
    ASSERT_FALSE(described.empty());
    for (const auto& e : described) EXPECT_EQ(proctest::U32(e.output, 2820), 1u);
    EXPECT_EQ(PassesOf(escapes), c.passes);
    EXPECT_EQ(agent.answered(), 1u);
    EXPECT_TRUE(proctest::PrintErrors().empty());
    // The session saw the job's three sheets.
    const std::string decoded = RunPython(root_.path(), "--custom '" + record_ + "'");
    EXPECT_NE(decoded.find("job id=" + std::to_string(job) + " sheets=3 "), std::string::npos) << decoded;
    // Pages that reached the device: the preview pass sends none.
    std::string error;
    const auto stream = tovtest::ParseJobPclxl(PortBytes(u"LPT1:", DWORD(job)), &error);
    int pages = 0;
    if (stream)
      for (auto& op : stream->operators) pages += op.id == 0x44;  // EndPage
    EXPECT_EQ(pages, c.printed ? 3 : 0) << error;
  }
}

// Nobody in the session listens: the request cannot be sent, the job is not
// printed without a yes, and the reason is in the event log.
TEST_F(PreviewJob, ARequestThatCannotBeSentEndsTheJobWithAReason) {
  EscapeRecorder escapes;
  const int job = proctest::PrintEmfDocument(u"Preview", 2);
  ASSERT_GT(job, 0);
  platform::WaitDespoolerIdle();
  EXPECT_EQ(Passes(escapes), (std::vector<DWORD>{0, 0}));
  auto errors = proctest::PrintErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(platform::ToUtf8(errors[0].strings[0]).find("ERROR: Print preview request could not be sent \nJOB INFO:"),
            std::string::npos);
}

// The system's version for one test.
class OlderSystem {
 public:
  OlderSystem() {
    saved_.dwOSVersionInfoSize = sizeof saved_;
    GetVersionExW(&saved_);
    platform::SetWindowsVersion(5, 1, 2600);
  }
  ~OlderSystem() { platform::SetWindowsVersion(saved_.dwMajorVersion, saved_.dwMinorVersion, saved_.dwBuildNumber); }

 private:
  OSVERSIONINFOW saved_{};
};

// Before version 6 of the system the preview component of the queue's own
// driver runs in the spooler's process.
TEST_F(PreviewJob, TheInProcessComponentOfTheQueuesDriverAnswers) {
  OlderSystem older;
  struct Case {
    const char16_t* answer;
    std::vector<DWORD> passes;
  } cases[] = {{u"Print", {0, 0, 1, 1}}, {u"Cancel", {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.answer));
    Answer("tovsib24", c.answer);
    EscapeRecorder escapes;
    const int job = proctest::PrintEmfDocument(u"Preview", 3);
    ASSERT_GT(job, 0);
    platform::WaitDespoolerIdle();
    EXPECT_EQ(Passes(escapes), c.passes);
    EXPECT_TRUE(proctest::PrintErrors().empty());
    EXPECT_EQ(RunPython(root_.path(), "--record '" + record_ + "'"),
              "job id=" + std::to_string(job) +
                  " sheets=3 copies=1 duplex=1 perSheet=1 resolution=100 grid=2 cells=4 first=1 hundred=100\n"
                  "component=tovsib01.dll\nprinter=Preview\nlinks=110\n");
  }
}

// A driver that does not name the component among its files gets no
// component from elsewhere: the job is not printed.
class PreviewJobWithoutComponent : public PreviewJob {
 protected:
  platform::DriverPackage Package() const override {
    platform::DriverPackage p = PreviewJob::Package();
    p.dependentFiles = {u"emf_recplugin.ini", u"recplugin.dll", u"tovsib01.dll"};
    return p;
  }
};

TEST_F(PreviewJobWithoutComponent, TheModuleIsLookedForAmongTheDriversFilesOnly) {
  OlderSystem older;
  Answer("tovsib24", u"Print");
  EscapeRecorder escapes;
  ASSERT_GT(proctest::PrintEmfDocument(u"Preview", 1), 0);
  platform::WaitDespoolerIdle();
  EXPECT_EQ(Passes(escapes), (std::vector<DWORD>{0, 0}));
  std::ifstream recorded(record_);
  EXPECT_FALSE(recorded.good());
}

}  // namespace

namespace {

// The document-event module's preview entry point, run on the custom data
// of the print processor's own request (what follows the request text), in
// a local block of the data's size as the user's session hands it.
std::u16string RunEventPreviewEntry(const std::vector<BYTE>& custom) {
  HMODULE events = LoadLibraryW(u"tovevent.dll");
  if (!events) return u"(no module)";
  using Entry = LPWSTR(WINAPI*)(PVOID);
  auto entry = reinterpret_cast<Entry>(GetProcAddress(events, "EvtDlgAsyncUIEntryPointPrintPreview"));
  std::u16string text = u"(no entry)";
  if (entry) {
    HLOCAL block = LocalAlloc(LPTR, custom.size());
    std::memcpy(block, custom.data(), custom.size());
    LPWSTR reply = entry(block);
    text = reply ? std::u16string(reply) : u"(null)";
    if (reply) LocalFree(reply);
    LocalFree(block);
  }
  FreeLibrary(events);
  return text;
}

// The custom data of a print processor's request for `queue`: a job record
// of three sheets naming `component`, and its page records.
std::vector<BYTE> EventPreviewData(const std::u16string& queue, const std::u16string& component) {
  BYTE record[tovproc::kPreviewJobRecordSize] = {};
  JXBlock r(record, sizeof record);
  r.SetText(tovproc::PreviewJob::ComponentPath, 256, component);
  r.SetText(tovproc::PreviewJob::PrinterName, 256, queue);
  r.SetU32(tovproc::PreviewJob::JobId, 42);
  r.SetU32(tovproc::PreviewJob::Sheets, 3);
  r.SetU32(tovproc::PreviewJob::Hundred, 100);
  CPageInfoLinkList list;
  for (int i = 0; i < 3; ++i) {
    BYTE page[56] = {};
    JXBlock(page, sizeof page).SetU32(tovproc::PreviewPage::Link, tovproc::kPreviewLinkMarker);
    list.Append(page);
  }
  const std::vector<BYTE> buffer = tovproc::BuildPreviewRequest(record, list.Head());
  tovproc::FreePreviewPages(list.Head());
  return std::vector<BYTE>(buffer.begin() + tovproc::kPreviewJobRecordOffset, buffer.end());
}

}  // namespace

TEST_F(PreviewJob, TheEventModulesEntryPointShowsTheRequestThroughTheQueuesComponent) {
  const std::vector<BYTE> custom = EventPreviewData(u"Preview", u"C:\\Temp\\tovsib01.dll");
  for (const char16_t* answer : {u"Print", u"Cancel"}) {
    SCOPED_TRACE(platform::ToUtf8(answer));
    Answer("tovsib24", answer);
    std::remove(record_.c_str());
    EXPECT_EQ(RunEventPreviewEntry(custom), std::u16string(answer) == u"Print" ? u"OK" : u"Cancel");
    // The component of the queue's own driver got the job record and every
    // page record after it, chained; the record's component path is not
    // where the module came from.
    EXPECT_EQ(RunPython(root_.path(), "--record '" + record_ + "'"),
              "job id=42 sheets=3 copies=0 duplex=0 perSheet=0 resolution=0 grid=0 cells=0 first=1 hundred=100\n"
              "component=tovsib01.dll\nprinter=Preview\nlinks=110\n");
  }

  // A count the data does not hold, or a queue that does not open, is
  // answered Cancel and asks no component.
  Answer("tovsib24", u"Print");
  std::vector<BYTE> overstated = custom;
  JXBlock(overstated.data(), overstated.size()).SetU32(tovproc::PreviewJob::Sheets, 4);
  const std::vector<BYTE> noQueue = EventPreviewData(u"No Such Queue", u"C:\\Temp\\tovsib01.dll");
  const std::vector<BYTE> unnamed = EventPreviewData(u"", u"C:\\Temp\\tovsib01.dll");
  for (const std::vector<BYTE>* data : std::initializer_list<const std::vector<BYTE>*>{&overstated, &noQueue, &unnamed}) {
    std::remove(record_.c_str());
    EXPECT_EQ(RunEventPreviewEntry(*data), u"Cancel");
    EXPECT_FALSE(std::filesystem::exists(record_));
  }
}

// A driver without the module among its files: the event module's entry
// loads nothing from elsewhere.
TEST_F(PreviewJobWithoutComponent, TheEventModulesEntryPointFindsNoComponentOutsideTheDriversFiles) {
  Answer("tovsib24", u"Print");
  std::remove(record_.c_str());
  EXPECT_EQ(RunEventPreviewEntry(EventPreviewData(u"Preview", u"C:\\Temp\\tovsib01.dll")), u"Cancel");
  EXPECT_FALSE(std::filesystem::exists(record_));
}
