// RAW jobs through the spooler stand-in and its despooler to a port: the
// bytes arrive as spooled, once per copy, with exactly the form feeds the
// two form-feed datatypes call for; a port that fails mid-job fails the job.
#include "printproc/raw_job.h"
#include "proc_fixture.h"

namespace {

using proctest::ProcTest;

std::string Fixture(const std::string& name) { return tovtest::ReadFileBytes(tovtest::DataFile(name)); }

class RawJob : public ProcTest {};

TEST_F(RawJob, BytesAndFormFeedsReachThePortAsEachDatatypeSays) {
  const std::string dotMatrix = Fixture("dotmatrix.prn"), pcl5 = Fixture("pcl5.prn");
  ASSERT_EQ(dotMatrix.size(), 34u);
  ASSERT_EQ(pcl5.substr(pcl5.size() - 3), "\x0c\x1b" "E");
  std::string binary;
  for (int i = 0; i < 3 * 65536 + 100; ++i) binary.push_back(char((i * 7) & 0xFF));
  const std::string ff = "\x0c";
  struct Case {
    const char* what;
    const char16_t* datatype;
    const char16_t* params;
    std::string data, expected;
  } cases[] = {
      {"several blocks, untouched", u"RAW", u"", binary, binary},
      {"dot-matrix page, no tracking", u"RAW", u"", dotMatrix, dotMatrix},
      // Its last byte is ESC @, a sequence the recogniser does not know: the
      // form feed before it ended the page.
      {"dot-matrix page, auto", u"RAW [FF auto]", u"", dotMatrix, dotMatrix},
      {"dot-matrix page, appended", u"RAW [FF appended]", u"", dotMatrix, dotMatrix + ff},
      {"PCL 5 page ends in ESC E, auto", u"RAW [FF auto]", u"", pcl5, pcl5},
      {"PCL 5 page ends in ESC E, appended", u"RAW [FF appended]", u"", pcl5, pcl5},
      {"text, auto", u"RAW [FF auto]", u"", "text", "text" + ff},
      {"text, appended", u"RAW [FF appended]", u"", "text", "text" + ff},
      {"form feed last, auto", u"RAW [FF auto]", u"", "page\x0c", "page\x0c"},
      {"form feed last, appended", u"RAW [FF appended]", u"", "page\x0c", "page\x0c" + ff},
      {"ESC o last, auto", u"RAW [FF auto]", u"", "page\x1bo", "page\x1bo"},
      {"ESC o last, appended", u"RAW [FF appended]", u"", "page\x1bo", "page\x1bo"},
      {"ESC E last, appended", u"raw [ff appended]", u"", "page\x1b" "E", "page\x1b" "E"},
      {"unknown ESC % ends at once", u"RAW [FF auto]", u"", "page\x0c\x1b%", "page\x0c\x1b%"},
      {"text after an unknown ESC %", u"RAW [FF auto]", u"", "page\x0c\x1b%X", "page\x0c\x1b%X" + ff},
      {"0x0C inside ESC K data", u"RAW [FF auto]", u"", std::string("text\x1bK\x03\x00\x01\x02\x0c", 10),
       std::string("text\x1bK\x03\x00\x01\x02\x0c", 10) + ff},
      {"0x0C inside ESC [ S data", u"RAW [FF auto]", u"", std::string("text\x1b[S\x02\x00\x0c\x0c", 10),
       std::string("text\x1b[S\x02\x00\x0c\x0c", 10) + ff},
      {"ESC K data after a form feed", u"RAW [FF auto]", u"", std::string("page\x0c\x1bK\x02\x00" "AB", 10),
       std::string("page\x0c\x1bK\x02\x00" "AB", 10)},
      {"ESC X takes two bytes", u"RAW [FF auto]", u"", "page\x0c\x1bXab", "page\x0c\x1bXab"},
      {"two copies", u"RAW", u"COPIES=2;", "ab", "abab"},
      {"three copies, appended", u"RAW [FF appended]", u"TABS=4;COPIES=3;", "ab", "ab\x0c" "ab\x0c" "ab\x0c"},
      {"a longer key is another key", u"RAW", u"copiesX=3;", "ab", "ab"},
      {"zero copies print once", u"RAW", u"COPIES=0;", "ab", "ab"},
      {"a value without ';'", u"RAW", u"COPIES=3", "ab", "ab"},
      {"blanks around '='", u"RAW", u"COPIES = 3;", "ab", "ab"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::u16string name = u"Raw" + platform::FromUtf8(std::to_string(n++));
    HANDLE h = AddQueue(name, u"LPT1:", c.params);
    DWORD job = Spool(h, c.data, c.datatype);
    platform::WaitDespoolerIdle();
    EXPECT_EQ(PortBytes(u"LPT1:", job), c.expected) << c.what;
  }
}

TEST_F(RawJob, CopiesOnADirectQueueArePrintedOnce) {
  HANDLE h = AddQueue(u"Direct", u"LPT1:", u"COPIES=3;", PRINTER_ATTRIBUTE_DIRECT);
  DWORD job = Spool(h, "ab", u"RAW");
  platform::WaitDespoolerIdle();
  EXPECT_EQ(PortBytes(u"LPT1:", job), "ab");
}

// The despooler in a process of its own whose files may not grow beyond a
// limit: the port's bytes stop mid-job, and the job fails instead of
// reaching the port short.
TEST_F(RawJob, APortFailingMidJobFailsTheJob) {
  setenv("TOV_SPOOLER", "manual", 1);
  HANDLE h = AddQueue(u"Short", u"LPT1:");
  std::string data(6 << 20, 'x');
  DWORD job = Spool(h, data, u"RAW");
  platform::store::CloseThreadConnection();
  // Blocks of 1024 bytes: room for the machine's database, not for the job.
  const std::string limit = std::to_string((4 << 20) / 1024);
  // The run ends, and says the job it could not print ended in error.
  ASSERT_EQ(tovtest::RunShell("trap '' XFSZ; ulimit -f " + limit + "; " + Host("spooler run --until-idle")), 1);
  bool exists = false;
  DWORD status = JobStatus(h, job, &exists);
  ASSERT_TRUE(exists);
  EXPECT_TRUE(status & JOB_STATUS_ERROR) << std::hex << status;
  EXPECT_EQ(PortBytes(u"LPT1:", job), "");
  bool logged = false;
  for (auto& e : platform::ReadEventLog())
    if (e.eventId == 372 && e.strings.size() > 9 && e.strings[9] == platform::FromUtf8(std::to_string(job))) {
      logged = true;
      // The port's own error, as the write met it.
      EXPECT_EQ(platform::ToUtf8(e.strings[8]), std::to_string(ERROR_DISK_FULL));
    }
  EXPECT_TRUE(logged);
}

// The spooled data of a job cannot be read (its spool file is gone when the
// job prints): the job ends failed, with the reason in the event log,
// instead of reaching the port short as if it had printed.
TEST_F(RawJob, UnreadableDataFailsTheJobWithItsReason) {
  HANDLE h = AddQueue(u"Unread", u"LPT1:");
  const DWORD job = PrintUnreadable(h, "page one\x0c", u"RAW");
  bool exists = false;
  const DWORD status = JobStatus(h, job, &exists);
  ASSERT_TRUE(exists) << "a failed job stays in the queue";
  EXPECT_TRUE(status & JOB_STATUS_ERROR) << std::hex << status;
  EXPECT_TRUE(LoggedReadFailure(job));
}

// The recogniser alone, on sequences that share their first byte.
TEST(RawTracker, SequencesSharingAFirstByteAreToldApart) {
  struct Case {
    std::string bytes;
    tovproc::RawMark mark;
    uint8_t state;
  } cases[] = {
      {"\x1b[g", tovproc::kMarkData, 4},        // [g: a 16-bit count follows
      {"\x1b[Z", tovproc::kMarkData, 0},        // no such sequence: normal again
      {std::string("\x1b[@\x00\x00", 5), tovproc::kMarkData, 0},  // a zero count skips nothing
      {std::string("\x0c\x1b[@\x01\x00" "A", 7), tovproc::kMarkFormFeed, 0},
      {"\x1b" "B" "abc", tovproc::kMarkData, 3},  // skipping to the terminator
      {std::string("\x0c\x1b" "Babc\x00", 7), tovproc::kMarkFormFeed, 0},
      {"x\x1bo", tovproc::kMarkPageEndO, 0},
      {"x\x1b" "Ey", tovproc::kMarkData, 0},
  };
  for (const Case& c : cases) {
    tovproc::RawTracker t;
    for (char b : c.bytes) tovproc::TrackRawControlCodes(t, static_cast<uint8_t>(b));
    EXPECT_EQ(t.mark, c.mark) << testing::PrintToString(c.bytes);
    EXPECT_EQ(t.state, c.state) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
