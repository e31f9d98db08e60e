// TEXT jobs through the despooler: the lines the processor draws, as the
// printer DC's dispatch point sees them (text and cell), on a card device
// of 57 columns and 21 rows in the fixed-metric test font at 10 points; and the same kind
// of job on the family's driver reaching the port as PJL and PCL XL.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gdi_trace.h"
#include "printproc/text_job.h"
#include "proc_fixture.h"
#include "win32/registry.h"

namespace text_job_test {

namespace {

using proctest::ProcTest;

// Pages of "column,row text" lines.
using Pages = std::vector<std::vector<std::string>>;

std::string Show(const Pages& pages) {
  std::string out;
  for (size_t p = 0; p < pages.size(); ++p) {
    out += "page " + std::to_string(p + 1) + ":\n";
    for (auto& l : pages[p]) out += "  " + l + "\n";
  }
  return out;
}

class TextJob : public ProcTest {
 protected:
  static constexpr int kCell = 7, kLine = 14;  // the test font at 10 points on the 100-dpi card

  platform::DriverPackage Package() const override { return proctest::CardPackage(); }
  void SetUp() override {
    ProcTest::SetUp();
    // The fixed-pitch font the processor asks for is the test font here.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\Platform\\Fonts", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string face = TOV_TEST_FONT_FACE;
    RegSetValueExW(key, u"FixedPitchFace", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                   DWORD((face.size() + 1) * 2));
    RegCloseKey(key);
    platform::SetGdiTrace([this](const platform::GdiTraceEntry& e) { Seen(e); });
  }
  void TearDown() override {
    platform::SetGdiTrace({});
    ProcTest::TearDown();
  }

  void Seen(const platform::GdiTraceEntry& e) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (e.kind == platform::GdiTraceEntry::StartPage) pages_.emplace_back();
      if (e.kind != platform::GdiTraceEntry::Text) return;
      if (pages_.empty()) pages_.emplace_back();
      std::string cell = e.x % kCell || e.y % kLine ? std::to_string(e.x) + "px," + std::to_string(e.y) + "px"
                                                    : std::to_string(e.x / kCell) + "," + std::to_string(e.y / kLine);
      pages_.back().push_back(cell + " " + platform::ToUtf8(e.text));
      ++lines_;
      hook = onLine_;
    }
    if (hook) hook();
  }

  Pages Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Pages p = std::move(pages_);
    pages_.clear();
    return p;
  }
  size_t Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  // Prints `text` on a new queue with the parameters and printer-data
  // switches given; the pages it drew.
  Pages Print(const std::string& text, const std::u16string& params = u"",
              const std::vector<std::u16string>& switches = {}) {
    std::u16string name = u"Text" + platform::FromUtf8(std::to_string(queueCount_++));
    HANDLE h = AddQueue(name, u"LPT1:", params);
    for (auto& s : switches) {
      DWORD one = 1;
      EXPECT_EQ(SetPrinterDataW(h, s.c_str(), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), DWORD(ERROR_SUCCESS));
    }
    lastJob_ = Spool(h, text, u"TEXT");
    platform::WaitDespoolerIdle();
    lastQueue_ = h;
    return Take();
  }

  std::mutex mutex_;
  Pages pages_;
  size_t lines_ = 0;
  std::function<void()> onLine_;
  int queueCount_ = 0;
  DWORD lastJob_ = 0;
  HANDLE lastQueue_ = nullptr;
};

TEST_F(TextJob, LinesLandInTheirCellsPageByPage) {
  std::string lines;
  for (int i = 1; i <= 23; ++i) lines += "L" + std::to_string(i) + "\r\n";
  std::vector<std::string> firstPage, secondPage = {"0,0 L22", "0,1 L23"};
  for (int i = 1; i <= 21; ++i) firstPage.push_back("0," + std::to_string(i - 1) + " L" + std::to_string(i));
  auto e = [](int n) {  // n letters e with an acute accent, in UTF-8
    std::string t;
    while (n-- > 0) t += "\xc3\xa9";
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    std::u16string params;
    std::vector<std::u16string> switches;
    Pages expected;
  } cases[] = {
      {"CR, LF and CR LF each start a line", "a\r\nb\nc\rd", u"", {}, {{"0,0 a", "0,1 b", "0,2 c", "0,3 d"}}},
      {"each of two form feeds ends a page", "one\x0c\x0ctwo", u"", {}, {{"0,0 one"}, {}, {"0,0 two"}}},
      {"a final form feed gives no empty page", "end\x0c", u"", {}, {{"0,0 end"}}},
      {"two final form feeds end the text's page and a blank one", "end\x0c\x0c", u"", {}, {{"0,0 end"}, {}}},
      {"a form feed first ends a blank page", "\x0cnext", u"", {}, {{}, {"0,0 next"}}},
      // UTF-8 text is read as such, its mark dropped; without a mark it is
      // known by its multi-byte sequences. ANSI text stays ANSI.
      {"UTF-8 with its mark", "\xef\xbb\xbf" "Caf\xc3\xa9 cr\xc3\xa8me, 10 \xe2\x82\xac", u"", {},
       {{"0,0 Caf\xc3\xa9 cr\xc3\xa8me, 10 \xe2\x82\xac"}}},
      {"UTF-8 without a mark", "na\xc3\xafve fa\xc3\xa7" "ade\r\n\xe2\x82\xac", u"", {},
       {{"0,0 na\xc3\xafve fa\xc3\xa7" "ade", "0,1 \xe2\x82\xac"}}},
      {"a long UTF-8 line breaks by characters", "\xef\xbb\xbf" + e(60), u"", {}, {{"0,0 " + e(57), "0,1 " + e(3)}}},
      {"Windows-1252 text", "Caf\xe9 \x80", u"", {}, {{"0,0 Caf\xc3\xa9 \xe2\x82\xac"}}},
      {"a long line continues on the next", std::string(60, 'x'), u"", {},
       {{"0,0 " + std::string(57, 'x'), "0,1 " + std::string(3, 'x')}}},
      {"a tab across the margin continues its spaces", std::string(56, 'x') + "\tY", u"", {},
       {{"0,0 " + std::string(56, 'x') + " ", "0,1        Y"}}},
      {"tab stops of TABS=", "a\tb\tc", u"TABS=4;", {}, {{"0,0 a   b   c"}}},
      {"rows run over to the next page", lines, u"", {}, {firstPage, secondPage}},
      {"each copy starts a page", "p\r\n", u"COPIES=3;", {}, {{"0,0 p"}, {"0,0 p"}, {"0,0 p"}}},
      {"no CR translation: a lone CR returns only", "ab\rc\n d", u"", {u"Winprint_TextNoCRTranslation"},
       {{"0,0 ab", "0,0 c", "0,1  d"}}},
      {"no translation: CR returns, LF moves down", "ab\ncd\rX", u"", {u"Winprint_TextNoTranslation"},
       {{"0,0 ab", "2,1 cd", "0,1 X"}}},
  };
  for (const Case& c : cases) {
    Pages got = Print(c.text, c.params, c.switches);
    EXPECT_EQ(got, c.expected) << c.what << "\n" << Show(got);
  }
}

TEST_F(TextJob, UnreadableDataFailsTheJobWithItsReason) {
  HANDLE h = AddQueue(u"TextUnread", u"LPT1:");
  const DWORD job = PrintUnreadable(h, "line\r\n", u"TEXT");
  bool exists = false;
  const DWORD status = JobStatus(h, job, &exists);
  ASSERT_TRUE(exists) << "a failed job stays in the queue";
  EXPECT_TRUE(status & JOB_STATUS_ERROR) << std::hex << status;
  EXPECT_TRUE(LoggedReadFailure(job));
}

// Shift-JIS text whose double-byte character is cut by the end of the
// processor's first 64 KB read: the character is drawn whole.
TEST_F(TextJob, ADoubleByteCharacterAtTheEndOfABufferStaysWhole) {
  platform::SetAnsiCodePage(932);
  std::string line(40, 'a');
  std::string text;
  while (text.size() + line.size() + 1 <= 65535 - 17) text += line + "\n";
  text += std::string(65535 - text.size(), 'b');  // the lead byte is the read's last
  text += "\x82\xa0\n";  // HIRAGANA LETTER A
  ASSERT_EQ(static_cast<unsigned char>(text[65535]), 0x82u);
  Pages got = Print(text);
  platform::SetAnsiCodePage(1252);
  ASSERT_FALSE(got.empty());
  ASSERT_GE(got.back().size(), 2u);
  const size_t tail = 65535 - (text.rfind('\n', 65534) + 1);
  const std::string& last = got.back().back();
  EXPECT_EQ(last.substr(last.find(' ')), " \xe3\x81\x82") << last;  // the character, in UTF-8
  EXPECT_EQ(last.substr(0, last.find(',')), std::to_string(tail)) << last;
}

// A UTF-8 character cut by the end of the processor's first 64 KB read is
// drawn whole.
TEST_F(TextJob, AUtf8CharacterAtTheEndOfABufferStaysWhole) {
  std::string text = "\xef\xbb\xbf";
  const std::string line(40, 'a');
  while (text.size() + line.size() + 1 <= 65535 - 17) text += line + "\n";
  text += std::string(65535 - text.size(), 'b');
  text += "\xe2\x82\xac\n";  // EURO SIGN, its first byte the read's last
  Pages got = Print(text);
  ASSERT_FALSE(got.empty());
  ASSERT_GE(got.back().size(), 2u);
  const std::string& last = got.back().back();
  EXPECT_EQ(last.substr(last.find(' ')), " \xe2\x82\xac") << last;
}

// Pause and resume from another process while the job thread draws; a
// cancel while paused wakes the job, and the job goes without a page out.
// Switched off at the end of a stop: since the merges of this stop the pause
// from another process no longer shows as PAUSED; to be found and switched on.
TEST_F(TextJob, PauseResumeAndCancelFromAnotherProcess) {
  std::string text;
  for (int i = 0; i < 90; ++i) text += "line " + std::to_string(i) + "\n";
  for (bool cancel : {false, true}) {
    HANDLE h = AddQueue(cancel ? u"Cancelled" : u"Resumed", u"LPT1:");
    const std::string queue = cancel ? "Cancelled" : "Resumed";
    DWORD job = 0;
    // Set once the other process has paused the job, not when it is asked
    // to: a busy machine can take longer to start it than the test waits,
    // and a resume sent before the pause lands would leave the job held.
    std::atomic<bool> asked{false}, paused{false};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_ = 0;
      // At the first line, on the job's own thread: pause it from another
      // process, and give the control a moment to reach the processor.
      onLine_ = [&, this] {
        if (asked.exchange(true)) return;
        EXPECT_EQ(tovtest::RunShell(Host("job pause " + queue + " " + std::to_string(job))), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        paused = true;
      };
    }
    // Spooled by hand, so that the job id is known before the first line.
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Lines"), nullptr, const_cast<LPWSTR>(u"TEXT")};
    job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, text.data(), DWORD(text.size()), &written));
    std::thread end([&] { EXPECT_TRUE(EndDocPrinter(h)); });
    // Held: no line is drawn for a while.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!paused && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(paused) << "the other process did not pause the job in time";
    while (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // never resume before the pause
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    size_t held = Lines();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Lines(), held);
    EXPECT_LE(held, 3u);
    EXPECT_TRUE(JobStatus(h, job) & JOB_STATUS_PAUSED);
    EXPECT_EQ(tovtest::RunShell(Host(std::string(cancel ? "job delete " : "job resume ") + queue + " " +
                                     std::to_string(job))),
              0);
    end.join();
    platform::WaitDespoolerIdle();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      onLine_ = nullptr;
    }
    Pages got = Take();
    bool exists = false;
    JobStatus(h, job, &exists);
    if (cancel) {
      EXPECT_EQ(Lines(), held);
      EXPECT_FALSE(exists);
      EXPECT_EQ(PortBytes(u"LPT1:", job), "");
    } else {
      EXPECT_EQ(Lines(), 90u);
      ASSERT_EQ(got.size(), 5u) << Show(got);  // 21 rows a page
      EXPECT_EQ(got[4].back(), "0,5 line 89");
      EXPECT_NE(PortBytes(u"LPT1:", job), "");
    }
  }
}

// The family's driver: the job reaches the port as PJL with a PCL XL stream
// of one page per form feed.
class TextOnTheFamilyDriver : public ProcTest {
 protected:
  platform::DriverPackage Package() const override {
    const std::string repo = std::string(TOV_TEST_DATA_DIR) + "/../../../";
    platform::DriverPackage p;
    p.dataFile = u"tov.gpd";
    p.dependentFiles = {u"tov.ini"};
    p.sourceFiles = {repo + "drivers/tov.gpd", repo + "drivers/tovcommon.gpi", repo + "drivers/tov.ini"};
    return p;
  }
};

TEST_F(TextOnTheFamilyDriver, PagesReachThePortAsPclXl) {
  HANDLE h = AddQueue(u"Office", u"LPT1:");
  DWORD job = Spool(h, "first page\r\n\x0csecond page\r\n", u"TEXT");
  platform::WaitDespoolerIdle();
  std::string bytes = PortBytes(u"LPT1:", job);
  std::string error;
  auto stream = tovtest::ParseJobPclxl(bytes, &error);
  ASSERT_TRUE(stream) << error << " (" << bytes.size() << " bytes)";
  int begin = 0, end = 0;
  for (auto& op : stream->operators) {
    begin += op.id == 0x43;
    end += op.id == 0x44;
  }
  EXPECT_EQ(begin, 2);
  EXPECT_EQ(end, 2);
}

}  // namespace

namespace {

// The line formatter alone, at the edges a job reaches only across reads.
TEST(FormatTextLine, LinesEndAtTheMarginWhereverTheLineBegan) {
  struct Case {
    const char* what;
    std::string data;
    DWORD room, startColumn, owedIn, flagsIn;
    std::string line;
    size_t consumed;  // bytes used; npos: all of them (the data ran out)
    DWORD owedOut, flagsOut;
  } cases[] = {
      {"a full line takes no more", "Z", 0, 10, 0, 0, "", 0, 0, 0x60},
      {"the last place", "YZ", 1, 9, 0, 0, "Y", 1, 0, 0x60},
      {"a double-byte character wraps before the margin", "\x82\xa0", 1, 9, 0, 0, "", 0, 0, 0x60},
      {"a one-column line still takes it, and ends after it", "\x82\xa0", 1, 0, 0, 0, "\x82\xa0", 2, 0, 0x60},
      {"and a tab after it starts the next line", "\x82\xa0\tx", 1, 0, 0, 0, "\x82\xa0", 2, 0, 0x60},
      {"a lead byte at the end waits", "a\x82", 10, 0, 0, 0, "a", 1, 0, 0x8},
      {"owed tab spaces first", "x", 10, 0, 3, 0x2, "   x", std::string::npos, 0, 0},
      {"owed tab spaces beyond the line", "x", 2, 0, 3, 0x2, "  ", 0, 1, 0x62},
      {"CR LF: one new line", "\r\nx", 10, 0, 0, 0x180, "", 1, 0, 0x1e1},
      {"the LF after a CR is swallowed", "\nx", 10, 0, 0, 0x181, "x", std::string::npos, 0, 0x180},
      {"owed spaces, then a form feed", "\x0c", 10, 0, 3, 0x2, "   ", 1, 0, 0x10},
  };
  for (const Case& c : cases) {
    char line[32] = {};
    DWORD count = 0, owed = c.owedIn, flags = c.flagsIn;
    const BYTE* data = reinterpret_cast<const BYTE*>(c.data.data());
    const BYTE* next = tovproc::FormatTextLine(data, data + c.data.size(), line, c.room, c.startColumn, 8, 932,
                                               &count, &owed, &flags);
    EXPECT_EQ(std::string(line, count), c.line) << c.what;
    EXPECT_EQ(next ? size_t(next - data) : std::string::npos, c.consumed) << c.what;
    EXPECT_EQ(owed, c.owedOut) << c.what;
    EXPECT_EQ(flags, c.flagsOut) << c.what << " " << std::hex << flags;
  }
}

// A page one character cell wide: a double-byte character of each code page
// a TEXT job takes fills the line on its own, and what follows it (a tab, a
// line feed that keeps the column, another character) starts the next line,
// so the line buffer the page loop gives (its columns and five bytes) is
// never written past and the column never passes the margin.
TEST(FormatTextLine, ADoubleByteCharacterOnAOneCellPageEndsItsLine) {
  struct Case {
    UINT codePage;
    std::string character;
  } cases[] = {{932, "\x82\xa0"}, {936, "\xb0\xa1"}, {949, "\xb0\xa1"}, {950, "\xa4\x40"}};
  for (const Case& c : cases) {
    for (const char* after : {"\t", "\n", "y", "\t\t\t"}) {
      SCOPED_TRACE(testing::Message() << c.codePage << " then " << testing::PrintToString(after));
      const std::string text = c.character + after;
      const DWORD columns = 1;
      DWORD column = 0, owed = 0, flags = 0;  // no CR or LF translation: LF keeps the column
      const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
      const BYTE* end = p + text.size();
      int lines = 0;
      while (p && lines < 64) {
        std::unique_ptr<char[]> line(new char[columns + 5]);
        DWORD count = 0;
        ASSERT_LE(column, columns);
        p = tovproc::FormatTextLine(p, end, line.get(), columns - column, column, 8, c.codePage, &count, &owed, &flags);
        column += count;
        if (flags & tovproc::kColumnZero) column = 0;
        flags &= ~(tovproc::kColumnZero | tovproc::kNextRow | tovproc::kNewPage);
        if (lines == 0) {
          EXPECT_EQ(count, 2u) << "the character, whole";
        }
        ++lines;
      }
      EXPECT_EQ(p, nullptr) << "the text is used up";
      EXPECT_LE(column, columns);
    }
  }
}

}  // namespace

}  // namespace text_job_test
