// The job control of EMF jobs: where its devmode comes from, and the one
// event-log entry every failure leaves, with the job's facts.
#include <stdexcept>

#include "emf_fixture.h"
#include "printproc/print_manager.h"

namespace {

using proctest::ErrorText;
using proctest::JobHandle;

class PrintManager : public proctest::ProcTest {
 protected:
  platform::DriverPackage Package() const override { return proctest::CardPackage(); }
  void SetUp() override {
    ProcTest::SetUp();
    setenv("TOV_SPOOLER", "manual", 1);  // the jobs stay spooled for the test to play
    AddQueue(u"Card", u"LPT1:");
    devmode_ = proctest::QueueDevmode(u"Card");
    ASSERT_FALSE(devmode_.empty());
  }
  std::u16string Device() const {
    return std::u16string(reinterpret_cast<const DEVMODEW*>(devmode_.data())->dmDeviceName);
  }
  // One spooled job of `pages` pages.
  DWORD Spooled(int pages) {
    const int job = proctest::PrintEmfDocument(u"Card", pages);
    EXPECT_GT(job, 0);
    return static_cast<DWORD>(job);
  }
  std::vector<BYTE> devmode_;
};

TEST_F(PrintManager, ADevmodeBelow98BytesIsCorrupted) {
  const DWORD job = Spooled(1);
  // 97 is refused before anything else; 98 passes the check (and goes on
  // to fail later on this device, which takes no such devmode).
  for (WORD size : {WORD(97), WORD(98)}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> dm = devmode_;
    reinterpret_cast<DEVMODEW*>(dm.data())->dmSize = size;
    reinterpret_cast<DEVMODEW*>(dm.data())->dmDriverExtra = 0;
    dm.resize(size);
    JobHandle h(u"Card", job, dm);
    const size_t before = proctest::PrintErrors().size();
    tovproc::CPrintManager manager(h.get());
    std::u16string spool = h.SpoolName();
    EXPECT_FALSE(manager.PrintEMFJob(spool.data()));
    auto errors = proctest::PrintErrors();
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_EQ(errors.back().type, EVENTLOG_ERROR_TYPE);
    ASSERT_EQ(errors.back().strings.size(), 1u);
    const std::string corrupted = platform::ToUtf8(ErrorText(u"Corrupted Devmode", Device(), job));
    if (size == 97) {
      EXPECT_EQ(platform::ToUtf8(errors.back().strings[0]), corrupted);
    } else {
      EXPECT_NE(platform::ToUtf8(errors.back().strings[0]), corrupted);
    }
  }
}

TEST_F(PrintManager, WithoutADevmodeTheQueueDefaultIsUsed) {
  JobHandle h(u"Card", Spooled(1), {});
  tovproc::CPrintManager manager(h.get());
  ASSERT_TRUE(manager.CopyDevmode());
  const DEVMODEW* dm = manager.Devmode();
  EXPECT_EQ(std::u16string(dm->dmDeviceName), Device());
  EXPECT_EQ(dm->dmSize, reinterpret_cast<const DEVMODEW*>(devmode_.data())->dmSize);

  // A queue that cannot be asked gives none.
  JobHandle gone(u"No Such Queue", 9, {});
  tovproc::CPrintManager lost(gone.get());
  std::u16string spool = gone.SpoolName();
  EXPECT_FALSE(lost.PrintEMFJob(spool.data()));
  auto errors = proctest::PrintErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(platform::ToUtf8(errors[0].strings[0]), platform::ToUtf8(ErrorText(u"Failed to Copy Devmode", u"", 9)));
}

TEST_F(PrintManager, EachFailureLeavesOneEntryWithItsReason) {
  const DWORD job = Spooled(2);
  struct Case {
    const char* name;
    std::u16string spoolName;
    tovproc::StrategyRunner runner;
    std::u16string reason;
  } cases[] = {
      {"no spool file", u"Card, Job 999", tovproc::RunStrategy,
       u"Failed get spool file handle (GdiGetSpoolFileHandle){" +
           platform::FromUtf8(std::to_string(ERROR_INVALID_PRINTER_NAME)) + u"}"},
      {"pass cut short", u"", [](tovproc::PageStrategy, tovproc::CData&) { return false; },
       u"Failed to print the pages of pass 1 "},
      {"exception", u"",
       [](tovproc::PageStrategy, tovproc::CData&) -> bool { throw std::runtime_error("page"); },
       u"Got Exception printing EMF Single copy "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobHandle h(u"Card", job, devmode_);
    const size_t before = proctest::PrintErrors().size();
    tovproc::CPrintManager manager(h.get(), c.runner);
    std::u16string spool = c.spoolName.empty() ? h.SpoolName() : c.spoolName;
    EXPECT_FALSE(manager.PrintEMFJob(spool.data()));
    EXPECT_NE(GetLastError(), 0u) << c.name;
    auto errors = proctest::PrintErrors();
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_EQ(platform::ToUtf8(errors.back().strings[0]), platform::ToUtf8(ErrorText(c.reason, Device(), job)));
  }
}

// The strategy of each pass, first match.
TEST(PrintManagerStrategy, BookletThenReverseManualDuplexOrOrderedNupThenDefault) {
  struct Case {
    DWORD booklet, reverse, manual;
    int perSide;
    DWORD order;
    tovproc::PageStrategy want;
  } cases[] = {
      {1, 1, 1, 2, 1, tovproc::PageStrategy::Booklet}, {0, 1, 0, 1, 0, tovproc::PageStrategy::Special},
      {0, 0, 1, 1, 0, tovproc::PageStrategy::Special}, {0, 0, 0, 4, 2, tovproc::PageStrategy::Special},
      {0, 0, 0, 4, 0, tovproc::PageStrategy::Default}, {0, 0, 0, 1, 3, tovproc::PageStrategy::Default},
  };
  for (const Case& c : cases) {
    tovproc::CData d(nullptr, nullptr);
    d.SetInfo(JobInfo::Booklet, c.booklet);
    d.reverseOrder = c.reverse;
    d.SetInfo(JobInfo::ManualDuplex, c.manual);
    d.pagesPerSide = c.perSide;
    d.SetInfo(JobInfo::NupOrder, c.order);
    EXPECT_EQ(tovproc::ChooseStrategy(d), c.want);
  }
}

}  // namespace
