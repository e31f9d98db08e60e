// The exports as the spooler calls them: the datatype listing, the
// capabilities table, opens that fail and leave nothing behind, handles the
// module never gave out, the parameter string, and pause, resume and cancel
// of a RAW job on its own thread.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes the process holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "printproc/print_processor.h"
#include "proc_fixture.h"
#include "win32/gdi.h"

namespace {

using proctest::ProcTest;

using proctest::Exports;

// Base of the tests that call the module through its exports. A fatal assertion in SetUp keeps the
// test body from running, so the tests use x_ without checking its entries again.
class ProcExports : public ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    ASSERT_TRUE(x_.complete());
  }
  Exports x_;
};

TEST_F(ProcExports, DatatypesAreListedWithTheirExactSize) {
  // Starts at 7 so that the zero expected further down has to be written by a call.
  DWORD needed = 0, returned = 7;
  SetLastError(0);
  EXPECT_FALSE(x_.enumTypes(nullptr, nullptr, 1, nullptr, 0, nullptr, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(x_.enumTypes(nullptr, nullptr, 1, nullptr, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // No buffer with a size of zero is the size query: it fails, but reports the bytes needed and no
  // entries.
  EXPECT_FALSE(x_.enumTypes(nullptr, nullptr, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  const char16_t* names[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"NT EMF 1.003",
                             u"NT EMF 1.006", u"NT EMF 1.007",      u"NT EMF 1.008",  u"TEXT"};
  // Each entry costs its structure plus its name with the terminator, two bytes a character. With
  // 8-byte pointers RAW takes 8 + 4 * 2 = 16 bytes, and the eight names 64 + 186 = 250.
  DWORD expected = 0;
  for (auto* n : names) expected += DWORD(sizeof(DATATYPES_INFO_1W) + (std::u16string(n).size() + 1) * 2);
  EXPECT_EQ(needed, expected);

  // 64-bit elements align the buffer for the structures' pointers. Dividing by 8 and adding one
  // rounds up, so 250 bytes get 32 elements, or 256 bytes.
  std::vector<uint64_t> buf(needed / 8 + 1);
  auto* bytes = reinterpret_cast<LPBYTE>(buf.data());
  DWORD again = 0;
  // One byte short fails as a whole, and the size is reported again so the caller can retry.
  EXPECT_FALSE(x_.enumTypes(nullptr, nullptr, 1, bytes, needed - 1, &again, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(again, needed);
  // No buffer together with a size other than zero is a caller's mistake, not a size query, hence
  // the different error.
  EXPECT_FALSE(x_.enumTypes(nullptr, nullptr, 1, nullptr, needed, &again, &returned));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  ASSERT_TRUE(x_.enumTypes(nullptr, nullptr, 1, bytes, needed, &again, &returned));
  ASSERT_EQ(returned, 8u);
  auto* info = reinterpret_cast<DATATYPES_INFO_1W*>(bytes);
  for (DWORD i = 0; i < 8; ++i) {
    // Every name lies inside the caller's buffer.
    auto* p = reinterpret_cast<const BYTE*>(info[i].pName);
    // The strings come after the eight structures. A pointer to the module's own memory would fail
    // here, as would a name overlapping the array.
    ASSERT_TRUE(p >= bytes + 8 * sizeof(DATATYPES_INFO_1W) && p < bytes + needed) << i;
    EXPECT_EQ(std::u16string(info[i].pName), names[i]);
  }
}

TEST_F(ProcExports, CapabilitiesByDatatypeAndQueue) {
  BYTE data[16];
  DWORD needed = 0;
  LPWSTR raw = const_cast<LPWSTR>(u"RAW");
  // One byte less than the 16 of the structure, which is four DWORDs. The needed size is still
  // reported.
  EXPECT_EQ(x_.caps(raw, 0, data, 15, &needed), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 16u);
  EXPECT_EQ(x_.caps(nullptr, 0, data, 16, &needed), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(x_.caps(raw, 0, nullptr, 16, &needed), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(x_.caps(raw, 0, data, 16, nullptr), DWORD(ERROR_INVALID_PARAMETER));
  // One datatype and queue attribute combination. caps counts only where result is zero.
  struct Case {
    const char16_t* datatype;
    DWORD attributes;
    DWORD result;
    PRINTPROCESSOR_CAPS_1 caps;
  } cases[] = {
      {u"RAW", 0, 0, {1, 1, 0, 0xFFFFFFFF}},
      {u"raw [ff auto]", 0, 0, {1, 1, 0, 0xFFFFFFFF}},
      {u"TEXT", PRINTER_ATTRIBUTE_DIRECT, 0, {1, 1, 0, 0xFFFFFFFF}},
      {u"NT EMF 1.008", PRINTER_ATTRIBUTE_LOCAL, 0, {1, 0x812B, 3, 0xFFFFFFFF}},
      {u"nt emf 1.006", 0, 0, {1, 0x812B, 3, 0xFFFFFFFF}},
      {u"NT EMF 1.007", PRINTER_ATTRIBUTE_NETWORK, 0, {1, 0x812B, 3, 0xFFFFFFFF}},
      {u"NT EMF 1.008", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK, 0, {1, 1, 0, 1}},
      {u"NT EMF 1.008", PRINTER_ATTRIBUTE_DIRECT, 0, {1, 1, 0, 1}},
      {u"NT EMF 1.008", PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_LOCAL, 0, {1, 1, 0, 1}},
      {u"NT EMF 1.003", 0, ERROR_INVALID_DATATYPE, {}},
      {u"PostScript", 0, ERROR_INVALID_DATATYPE, {}},
  };
  // Datatypes match in any letter case. For EMF, LOCAL alone, NETWORK alone or no attribute keeps
  // the full answer. DIRECT, RAW_ONLY, or LOCAL together with NETWORK reduces it to an n-up value
  // of 1 and one copy. NT EMF 1.003 is refused here although the listing names it.
  for (const Case& c : cases) {
    std::u16string type = c.datatype;
    // A fill that matches no expected field, so a field the call leaves unwritten can't pass as a
    // zero or as the previous case's value.
    std::memset(data, 0xEE, sizeof data);
    needed = 0;
    EXPECT_EQ(x_.caps(type.data(), c.attributes, data, sizeof data, &needed), c.result) << platform::ToUtf8(type);
    // The size is reported for a refused datatype too.
    EXPECT_EQ(needed, 16u);
    if (c.result) continue;
    PRINTPROCESSOR_CAPS_1 got;
    // Copied out because a byte array isn't guaranteed the alignment of the structure.
    std::memcpy(&got, data, sizeof got);
    EXPECT_EQ(got.dwLevel, c.caps.dwLevel);
    EXPECT_EQ(got.dwNupOptions, c.caps.dwNupOptions) << platform::ToUtf8(type) << " " << c.attributes;
    EXPECT_EQ(got.dwPageOrderFlags, c.caps.dwPageOrderFlags);
    EXPECT_EQ(got.dwNumberOfCopies, c.caps.dwNumberOfCopies);
  }
}

// The queue's stored EMF capabilities are the processor's answer for it.
TEST_F(ProcExports, TheSpoolerStoresTheEmfAnswerOfTheQueue) {
  struct Case {
    const char16_t* queue;
    DWORD attributes;
    PRINTPROCESSOR_CAPS_1 caps;
  } cases[] = {
      {u"Local", 0, {1, 0x812B, 3, 0xFFFFFFFF}},
      {u"Direct", PRINTER_ATTRIBUTE_DIRECT, {1, 1, 0, 1}},
      {u"RawOnly", PRINTER_ATTRIBUTE_RAW_ONLY, {1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    // Creating the queue is all the test does before it reads the stored value, so the value must
    // be in place when AddQueue returns.
    HANDLE h = AddQueue(c.queue, u"LPT1:", u"", c.attributes);
    PRINTPROCESSOR_CAPS_1 got{};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"PrintProcCaps_EMF", &type, reinterpret_cast<LPBYTE>(&got),
                                sizeof got, &needed),
              DWORD(ERROR_SUCCESS))
        << platform::ToUtf8(c.queue);
    EXPECT_EQ(needed, 16u);
    // Comparing raw bytes works because the structure is four DWORDs without padding.
    EXPECT_EQ(std::memcmp(&got, &c.caps, sizeof got), 0) << platform::ToUtf8(c.queue) << " " << got.dwNupOptions;
  }
}

// Fills the open data with pointers into the caller's strings, which must therefore outlive it.
// Taking them by non-const reference keeps temporaries out and gives the writable pointers the
// structure wants. The devmode stays null until a test sets it.
PRINTPROCESSOROPENDATA OpenData(std::u16string& datatype, std::u16string& params, std::u16string& queue) {
  PRINTPROCESSOROPENDATA od{};
  od.pDatatype = datatype.data();
  od.pParameters = params.data();
  od.pDocumentName = const_cast<LPWSTR>(u"Report");
  od.JobId = 1;
  od.pPrinterName = queue.data();
  return od;
}

TEST_F(ProcExports, FailedOpensSayWhyAndKeepNothing) {
  AddQueue(u"Desk", u"LPT1:");
  std::u16string params = u"", desk = u"Desk", missing = u"Nowhere";
  struct Case {
    const char16_t* datatype;
    std::u16string* printer;
    DWORD error;
  } cases[] = {
      {u"NT EMF 1.003", &desk, ERROR_INVALID_DATATYPE},
      {u"PostScript", &desk, ERROR_INVALID_DATATYPE},
      {u"", &desk, ERROR_INVALID_PARAMETER},
      {u"RAW", &missing, ERROR_INVALID_PRINTER_NAME},
      {u"TEXT", &missing, ERROR_INVALID_PRINTER_NAME},
  };
  // The failing opens are kept in a lambda so that the same set can be repeated for the memory
  // count below.
  auto openAll = [&] {
    for (const Case& c : cases) {
      std::u16string type = c.datatype;
      PRINTPROCESSOROPENDATA od = OpenData(type, params, *c.printer);
      // Cleared before each call, so an error left by the previous case can't satisfy the check.
      SetLastError(0);
      EXPECT_EQ(x_.open(c.printer->data(), &od), nullptr) << platform::ToUtf8(type);
      EXPECT_EQ(GetLastError(), c.error) << platform::ToUtf8(type);
    }
    SetLastError(0);
    EXPECT_EQ(x_.open(desk.data(), nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A devmode shorter than 98 bytes is none, where one is taken.
    DEVMODEW shortDevmode{};
    shortDevmode.dmSize = 97;
    for (const char16_t* t : {u"NT EMF 1.008", u"TEXT"}) {
      std::u16string type = t;
      PRINTPROCESSOROPENDATA od = OpenData(type, params, desk);
      od.pDevMode = &shortDevmode;
      SetLastError(0);
      EXPECT_EQ(x_.open(desk.data(), &od), nullptr) << platform::ToUtf8(type);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
  };
  openAll();  // warms up what the spooler keeps
#if defined(__SANITIZE_ADDRESS__)
  size_t before = __sanitizer_get_current_allocated_bytes();
  for (int i = 0; i < 50; ++i) openAll();
  // The counts are unsigned and memory may also shrink, so a drop counts as zero growth instead of
  // wrapping. The limit of 2048 bytes over 50 rounds allows about 40 bytes a round.
  size_t after = __sanitizer_get_current_allocated_bytes();
  // A record left behind by each failed open would be 50 x 5 blocks.
  EXPECT_LT(after > before ? after - before : 0, size_t(2048));
#endif
}

TEST_F(ProcExports, HandlesTheModuleNeverGaveOutAreRefused) {
  AddQueue(u"Desk", u"LPT1:");
  // Memory that looks like a record.
  tovproc::PrintProcessorHandle fake{};
  // Signature and size are both right, so looking at the contents isn't enough to refuse this one:
  // the module has to know which records it gave out.
  fake.signature = tovproc::kHandleSignature;
  fake.size = sizeof fake;
  std::u16string type = u"RAW", params = u"", desk = u"Desk";
  PRINTPROCESSOROPENDATA od = OpenData(type, params, desk);
  // Opened and closed at once, to have a handle that was valid and no longer is.
  HANDLE real = x_.open(desk.data(), &od);
  ASSERT_NE(real, nullptr) << GetLastError();
  ASSERT_TRUE(x_.close(real));
  int junk = 0x5051;
  // Null and 0x10 are not addresses that can be read, so the refusal has to come before the handle
  // is dereferenced. All three exports must refuse all five values with the same error.
  for (HANDLE h : {static_cast<HANDLE>(&fake), static_cast<HANDLE>(&junk), HANDLE(nullptr), real,
                   reinterpret_cast<HANDLE>(uintptr_t(0x10))}) {
    SetLastError(0);
    EXPECT_FALSE(x_.control(h, JOB_CONTROL_PAUSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(x_.print(h, const_cast<LPWSTR>(u"Desk, Job 1")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(x_.close(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  // Only the three commands.
  HANDLE h = x_.open(desk.data(), &od);
  ASSERT_NE(h, nullptr);
  // The commands are numbered 1 to 3, so 4 is the first value past them.
  EXPECT_FALSE(x_.control(h, 4));
  EXPECT_TRUE(x_.control(h, JOB_CONTROL_RESUME));  // without a pause: nothing to do
  EXPECT_TRUE(x_.close(h));
}

// The spooler may close a record while another of its threads still sends
// it a command: the command either finds the live record or is refused,
// and never reads a freed one (the sanitizers would report it).
TEST_F(ProcExports, ACommandRacingACloseNeverUsesAFreedRecord) {
  AddQueue(u"Desk", u"LPT1:");
  std::u16string type = u"RAW", params = u"", desk = u"Desk";
  PRINTPROCESSOROPENDATA od = OpenData(type, params, desk);
  for (int round = 0; round < 100; ++round) {
    HANDLE h = x_.open(desk.data(), &od);
    ASSERT_NE(h, nullptr);
    // Holds the controller until the main thread is about to close. Without it the close would
    // often be over before the new thread had started, and nothing would race.
    std::atomic<bool> go{false};
    std::thread controller([&] {
      while (!go.load()) {
      }
      // The results are ignored because both are right: success before the close, refusal after
      // it.
      for (int i = 0; i < 200; ++i) x_.control(h, i % 2 ? JOB_CONTROL_RESUME : JOB_CONTROL_PAUSE);
    });
    go = true;
    // The close has to succeed even with a command in progress.
    EXPECT_TRUE(x_.close(h));
    // The thread uses h and go by reference, so it must end before this round's variables go out
    // of scope.
    controller.join();
    EXPECT_FALSE(x_.control(h, JOB_CONTROL_PAUSE));
  }
}

// A key matches in any letter case, but must be followed directly by the equals sign. The value is
// its leading digits, and the entry needs a semicolon: "7x;" gives 7, while "3 ;" and a bare "3"
// give no data. A number too large for a DWORD becomes 0xFFFFFFFF.
TEST(ParameterString, KeysMatchWholeAndValuesNeedTheirSemicolon) {
  struct Case {
    const char16_t* params;
    const char16_t* key;
    DWORD result, value;
  } cases[] = {
      {u"COPIES=3;TABS=4;", u"COPIES", ERROR_SUCCESS, 3},
      {u"COPIES=3;TABS=4;", u"TABS", ERROR_SUCCESS, 4},
      {u"copies=12;", u"COPIES", ERROR_SUCCESS, 12},
      {u"  COPIES=7x;", u"COPIES", ERROR_SUCCESS, 7},  // the digits it starts with
      {u"TABS=2;\tCOPIES=5;", u"COPIES", ERROR_SUCCESS, 5},
      {u"COPIES=99999999999;", u"COPIES", ERROR_SUCCESS, 0xFFFFFFFF},
      {u"copiesX=3;", u"COPIES", ERROR_NO_DATA, 0},
      {u"XCOPIES=3;", u"COPIES", ERROR_NO_DATA, 0},
      {u"COPIES=3", u"COPIES", ERROR_NO_DATA, 0},
      {u"COPIES = 3;", u"COPIES", ERROR_NO_DATA, 0},
      {u"COPIES=3 ;", u"COPIES", ERROR_NO_DATA, 0},
      {u"COPIES=x3;", u"COPIES", ERROR_NO_DATA, 0},
      {u"COPIES==3;", u"COPIES", ERROR_NO_DATA, 0},
      {u"A B=1;COPIES=2;", u"COPIES", ERROR_SUCCESS, 2},
      {u"", u"COPIES", ERROR_NO_DATA, 0},
  };
  for (const Case& c : cases) {
    // The length is the size of the value in bytes, in and out: it stays 4 on success and becomes
    // 0 when nothing is found.
    DWORD length = 4, value = 0;
    EXPECT_EQ(tovproc::GetParameterValue(c.params, c.key, &length, &value), c.result) << platform::ToUtf8(c.params);
    EXPECT_EQ(length, c.result ? 0u : 4u);
    if (!c.result) {
      EXPECT_EQ(value, c.value) << platform::ToUtf8(c.params);
    }
  }
  // Three bytes can't hold a DWORD, so the call fails although the key is there.
  DWORD length = 3, value = 0;
  EXPECT_EQ(tovproc::GetParameterValue(u"COPIES=3;", u"COPIES", &length, &value), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, 0u);
  length = 4;
  EXPECT_EQ(tovproc::GetParameterValue(nullptr, u"COPIES", &length, &value), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(tovproc::GetParameterValue(u"COPIES=3;", u"COPIES", nullptr, &value), DWORD(ERROR_INVALID_PARAMETER));
}

// A RAW job printed by the exports on a thread of the test: a pause holds
// the copy before the next block is written, a resume lets it go on, a
// cancel while paused wakes it and nothing more is written.
TEST_F(ProcExports, PauseHoldsTheCopyAtTheNextBlockAndCancelWakesIt) {
  // Keeps the spooler from playing the jobs itself, so the source stays queued for both rounds and
  // the output can be measured.
  setenv("TOV_SPOOLER", "manual", 1);
  HANDLE q = AddQueue(u"Desk", u"LPT1:");
  const std::string data(3 * 65536, 'r');
  DWORD source = Spool(q, data, u"RAW");
  // The print export is told its source by this name, the queue followed by the job number.
  std::u16string document = u"Desk, Job " + platform::FromUtf8(std::to_string(source));
  // Bytes spooled for a job so far. A job that can't be found gives 0xFFFFFFFF, so a missing job
  // isn't mistaken for one with nothing written. Each level is asked twice, first for the size and
  // then for the data.
  auto spooledSize = [&](DWORD job) {
    DWORD need = 0;
    GetJobW(q, job, 1, nullptr, 0, &need);
    std::vector<BYTE> buf(need ? need : 1);
    if (!need || !GetJobW(q, job, 1, buf.data(), need, &need)) return DWORD(0xFFFFFFFF);
    DWORD n = 0;
    GetJobW(q, job, 2, nullptr, 0, &need);
    std::vector<BYTE> b2(need ? need : 1);
    if (need && GetJobW(q, job, 2, b2.data(), need, &need)) n = reinterpret_cast<JOB_INFO_2W*>(b2.data())->Size;
    return n;
  };
  DWORD newest = source;
  // The first round resumes and the second cancels, both from the same source job.
  for (bool cancel : {false, true}) {
    std::u16string type = u"RAW", params = u"", desk = u"Desk";
    PRINTPROCESSOROPENDATA od = OpenData(type, params, desk);
    HANDLE h = x_.open(desk.data(), &od);
    ASSERT_NE(h, nullptr) << GetLastError();
    // Paused before the printing thread exists, so no block can be written ahead of the pause.
    ASSERT_TRUE(x_.control(h, JOB_CONTROL_PAUSE));
    // Written by the thread and read only after the join, so it needs no lock.
    BOOL result = FALSE;
    std::thread job([&] {
      result = x_.print(h, document.data());
      platform::store::CloseThreadConnection();
    });
    // The processor's own document is the newest job of the queue.
    DWORD out = 0;
    // At 2 ms a try this gives up after a minute or a little more.
    for (int i = 0; i < 30000 && !out; ++i) {  // a bound for a hang only
      DWORD need = 0, count = 0;
      EnumJobsW(q, 0, 100, 1, nullptr, 0, &need, &count);
      std::vector<BYTE> buf(need ? need : 1);
      if (need && EnumJobsW(q, 0, 100, 1, buf.data(), need, &need, &count))
        for (DWORD k = 0; k < count; ++k) out = std::max(out, reinterpret_cast<JOB_INFO_1W*>(buf.data())[k].JobId);
      // The source and the previous round's output may still be listed, so only a number above the
      // highest seen so far is the new document.
      if (out <= newest) out = 0;
      if (!out) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(out, 0u);
    newest = out;
    // Gives the copy time to reach its first write. Without the wait, the zero below could just
    // mean that it hadn't got that far.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(spooledSize(out), 0u) << "written while paused";
    ASSERT_TRUE(x_.control(h, cancel ? JOB_CONTROL_CANCEL : JOB_CONTROL_RESUME));
    job.join();
    // A cancelled print also returns TRUE. Only the size tells the two rounds apart: 0 bytes after
    // the cancel, all 196608 after the resume.
    EXPECT_TRUE(result) << GetLastError();
    EXPECT_EQ(spooledSize(out), cancel ? 0u : DWORD(data.size()));
    EXPECT_TRUE(x_.close(h));
  }
}

// An EMF job keeps its playback DC in its record while it plays; a cancel
// from the control thread reaches that DC, so the job's next spool call
// fails instead of the job playing to its end.
class EmfCancel : public ProcExports {
 protected:
  platform::DriverPackage Package() const override { return proctest::CardPackage(); }
};

TEST_F(EmfCancel, ACancelReachesThePlaybackDc) {
  // The job must stay spooled, as the test opens its spool file and plays it by hand.
  setenv("TOV_SPOOLER", "manual", 1);
  AddQueue(u"Card", u"LPT1:");
  // An application's EMF job.
  HDC app = CreateDCW(nullptr, u"Card", nullptr, nullptr);
  ASSERT_TRUE(app);
  DOCINFOW doc{sizeof(DOCINFOW), u"Cards", nullptr, u"NT EMF 1.008", 0};
  const int job = StartDocW(app, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(app), 0);
  Rectangle(app, 10, 10, 100, 100);
  ASSERT_GT(EndPage(app), 0);
  ASSERT_GT(EndDoc(app), 0);
  DeleteDC(app);

  std::u16string card = u"Card", document = u"Card, Job " + platform::FromUtf8(std::to_string(job));
  // From here the test does what the processor does when it plays a job: it opens the spool file,
  // takes its DC and starts the document.
  HANDLE spool = GdiGetSpoolFileHandle(card.data(), nullptr, document.data());
  ASSERT_TRUE(spool);
  HDC playback = GdiGetDC(spool);
  DOCINFOW played{sizeof(DOCINFOW), u"Cards", nullptr, nullptr, 0};
  // Started before the cancel, so the failing page below can be put down to the cancel and not to
  // a missing document.
  ASSERT_TRUE(GdiStartDocEMF(spool, &played));

  std::u16string type = u"NT EMF 1.008", params = u"";
  PRINTPROCESSOROPENDATA od = OpenData(type, params, card);
  HANDLE h = x_.open(card.data(), &od);
  ASSERT_NE(h, nullptr) << GetLastError();
  // Print is never called on this handle, so the DC is put into the record by hand. The cast works
  // because the handle is the record's address.
  tovproc::SetPlaybackDc(*static_cast<tovproc::PrintProcessorHandle*>(h), playback);
  ASSERT_TRUE(x_.control(h, JOB_CONTROL_CANCEL));
  EXPECT_FALSE(GdiStartPageEMF(spool));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  // The record must let go of the DC before the spool handle it came from is deleted.
  tovproc::SetPlaybackDc(*static_cast<tovproc::PrintProcessorHandle*>(h), nullptr);
  EXPECT_TRUE(x_.close(h));
  EXPECT_TRUE(GdiDeleteSpoolFileHandle(spool));
}

}  // namespace
