// The person's way in: `tovhost driver install` places and registers the
// print processor, `printer add --print-processor` binds a queue to it, the
// stored EMF capabilities show with `printer data get`, and `print --raw` /
// `print --text` spool jobs that the processor prints.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "job_reader.h"
#include "platform/despooler.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "test_root.h"

namespace {

class HostPrintProcessor : public ::testing::Test {
 protected:
  // Runs tovhost; its exit status, its output in *out.
  int Host(const std::string& args, std::string* out = nullptr) {
    const std::string file = root_.path() + "/host.out";
    int rc = tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' " + args +
                               " >'" + file + "' 2>&1");
    if (out) *out = tovtest::ReadFileBytes(file);
    return rc;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = root_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static DWORD JobOf(const std::string& out) {
    size_t p = out.find("printed job ");
    return p == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(out.substr(p + 12)));
  }
  void TearDown() override { platform::store::CloseThreadConnection(); }
  // Desk on a model of the family's package that prints on both sides (a
  // queue of the driver `driver install` sets up without a description file
  // has no duplex unit, and two-sided jobs are refused on it).
  void AddTwoSidedDesk() {
    std::string out;
    const std::string package = tovtest::WritePlainPackage(root_.path() + "/package");
    ASSERT_FALSE(package.empty());
    ASSERT_EQ(Host("driver install --from '" + package + "'", &out), 0) << out;
    ASSERT_EQ(Host("printer add Desk --driver \"TOV Office 4600 Color\" --port LPT1: --print-processor tovproc", &out),
              0)
        << out;
  }

  tovtest::TempRoot root_;
};

TEST_F(HostPrintProcessor, QueuesBoundToTheProcessorPrintRawAndTextFiles) {
  std::string out;
  ASSERT_EQ(Host("driver install", &out), 0) << out;
  ASSERT_EQ(Host("printer add Desk --port LPT1: --print-processor tovproc", &out), 0) << out;
  ASSERT_EQ(Host("printer show Desk", &out), 0) << out;
  EXPECT_NE(out.find("print processor: tovproc\n"), std::string::npos) << out;
  // Level 1; 1, 2, 4, 6, 9 and 16 pages a sheet; reverse and booklet; any copies.
  ASSERT_EQ(Host("printer data get Desk PrinterDriverData PrintProcCaps_EMF", &out), 0) << out;
  EXPECT_EQ(out, "hex:010000002b81000003000000ffffffff\n");

  const std::string raw = Write("page.txt", "text");
  ASSERT_EQ(Host("print Desk --raw '" + raw + "' --datatype 'RAW [FF auto]' --copies 2", &out), 0) << out;
  EXPECT_EQ(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", JobOf(out))), "text\x0ctext\x0c");

  // The driver `driver install` sets up without a description file sends
  // its pages as PNG images.
  ASSERT_EQ(Host("print Desk --text '" + raw + "'", &out), 0) << out;
  const std::string page = tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", JobOf(out)));
  EXPECT_EQ(page.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(page.find("\x89PNG", 1), std::string::npos);  // one page
}

// A test page spooled as EMF is played by the processor; the job leaves no
// failure in the event log.
TEST_F(HostPrintProcessor, AnEmfTestPageIsPlayedByTheProcessor) {
  std::string out;
  ASSERT_EQ(Host("driver install", &out), 0) << out;
  ASSERT_EQ(Host("printer add Desk --port LPT1: --print-processor tovproc", &out), 0) << out;
  ASSERT_EQ(Host("print Desk --test-page --emf", &out), 0) << out;
  EXPECT_NE(JobOf(out), 0u) << out;
  ASSERT_EQ(Host("eventlog --source Print", &out), 0) << out;
  EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;
  EXPECT_EQ(Host("print Desk --raw '" + Write("p.txt", "x") + "' --emf", &out), 2);
}

// Several numbered test pages, n-up, copies and settings from the command
// line.
TEST_F(HostPrintProcessor, EmfTestPagesWithLayoutOptions) {
  std::string out;
  ASSERT_NO_FATAL_FAILURE(AddTwoSidedDesk());
  ASSERT_EQ(Host("print Desk --test-page --emf --pages 3 --nup 2 --orientation landscape", &out), 0) << out;
  EXPECT_NE(JobOf(out), 0u) << out;
  // The pages-per-side setting held for that job only.
  EXPECT_NE(Host("printer data get Desk JobPagesPerSide", &out), 0) << out;
  ASSERT_EQ(Host("print Desk --test-page --emf --pages 2 --copies 2 --collate --duplex long", &out), 0) << out;
  ASSERT_EQ(Host("eventlog --source Print", &out), 0) << out;
  EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;
  EXPECT_EQ(Host("print Desk --test-page --emf --set NoSuchSetting=1", &out), 2);
  EXPECT_NE(out.find("no setting named NoSuchSetting"), std::string::npos) << out;
  EXPECT_EQ(Host("print Desk --test-page --emf --duplex sideways", &out), 2);
  EXPECT_EQ(Host("print Desk --test-page --emf --nup 3", &out), 2);
  // Two-sided printing on a device without its duplex unit is refused, not
  // printed on one side.
  ASSERT_EQ(Host("printer add Single --driver \"TOV PCL XL Class Driver\" --port LPT1: --print-processor tovproc", &out),
            0)
      << out;
  EXPECT_EQ(Host("print Single --test-page --emf --pages 2 --duplex long", &out), 2);
  EXPECT_NE(out.find("Single cannot print on both sides"), std::string::npos) << out;
  EXPECT_EQ(Host("print Desk --raw '" + Write("r.txt", "x") + "' --pages 2", &out), 2);
}

// The imposing strategies from the command line: a booklet, reverse order
// (the reverse-order base, element 0 of its settings), manual duplex and an
// n-up order, by the names `devmode dump` prints. One job a case: each job
// is a whole print through the processor.
struct ImposedJob {
  const char* name;
  const char* options;
};
void PrintTo(const ImposedJob& job, std::ostream* os) { *os << job.options; }

class ImposedJobs : public HostPrintProcessor, public ::testing::WithParamInterface<ImposedJob> {};

TEST_P(ImposedJobs, PrintFromTheCommandLine) {
  std::string out;
  ASSERT_NO_FATAL_FAILURE(AddTwoSidedDesk());
  ASSERT_EQ(Host(std::string("print Desk --test-page --emf ") + GetParam().options, &out), 0) << out;
  EXPECT_NE(JobOf(out), 0u) << out;
  ASSERT_EQ(Host("eventlog --source Print", &out), 0) << out;
  EXPECT_EQ(out.find("ERROR:"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Strategies, ImposedJobs,
    ::testing::Values(ImposedJob{"Booklet", "--pages 5 --duplex long --set BookletPrintingChoice=1"},
                      ImposedJob{"CollatedBookletCopies",
                                 "--pages 5 --duplex long --set BookletPrintingChoice=2 --copies 2 --collate"},
                      ImposedJob{"ReverseOrder", "--pages 3 --duplex long --set LayoutValues3008[0]=1"},
                      ImposedJob{"ManualDuplex", "--pages 5 --set ManualDuplex=1"},
                      ImposedJob{"NUpOrder", "--pages 5 --nup 4 --set NUpPageOrderChoice=3"}),
    [](const ::testing::TestParamInfo<ImposedJob>& info) { return std::string(info.param.name); });

TEST_F(HostPrintProcessor, AnElementPastTheSettingsEndIsNamed) {
  std::string out;
  ASSERT_EQ(Host("driver install", &out), 0) << out;
  ASSERT_EQ(Host("printer add Desk --port LPT1: --print-processor tovproc", &out), 0) << out;
  EXPECT_EQ(Host("print Desk --test-page --emf --set LayoutValues3008[3]=1", &out), 2);
  EXPECT_NE(out.find("has no element 3"), std::string::npos) << out;
  EXPECT_EQ(Host("print Desk --test-page --emf --set LayoutValues3008[x]=1", &out), 2);
}

TEST_F(HostPrintProcessor, WrongUsesFailWithAReason) {
  std::string out;
  ASSERT_EQ(Host("driver install", &out), 0) << out;
  ASSERT_EQ(Host("printer add Desk --port LPT1: --print-processor tovproc", &out), 0) << out;
  const std::string file = Write("page.txt", "text");
  EXPECT_EQ(Host("print Desk --text '" + file + "' --datatype RAW", &out), 2);
  EXPECT_EQ(Host("print Desk --raw '" + file + "' --text '" + file + "'", &out), 2);
  EXPECT_EQ(Host("print Desk --raw '" + root_.path() + "/missing'", &out), 1);
  EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
  EXPECT_EQ(Host("printer add Other --port LPT2: --print-processor nosuch", &out), 1);
  EXPECT_NE(out.find("print processor"), std::string::npos) << out;
  EXPECT_NE(Host("printer show Other", &out), 0);  // no queue half made
}

}  // namespace
