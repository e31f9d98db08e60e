// A queue whose description file switches pre-analysis on prints through
// the whole stack (render plug-in, EMF spooling, the package's print
// processor) as a person would: every page of the job reaches the port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

TEST(PreAnalysisHost, AQueueWithPreAnalysisPrintsEveryPage) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::filesystem::path package = std::filesystem::path(root.path()) / "package";
  std::filesystem::copy(TOV_PACKAGE_DIR, package, std::filesystem::copy_options::recursive);
  std::ofstream(package / "tov.gpd", std::ios::app) << "\n*JXPreAnalysis: \"On\"\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);
  const std::string out = root.path() + "/print.txt";
  EXPECT_EQ(tovtest::RunShell(host + "print Demo --test-page >'" + out + "' 2>&1"), 0) << tovtest::ReadFileBytes(out);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  ASSERT_FALSE(job.empty()) << "nothing reached the port";
  std::string error;
  const auto pages = tovtest::JobPageSides(job, &error);
  ASSERT_TRUE(pages) << error;
  EXPECT_EQ(pages->size(), 1u) << "the test page, once";
  // Nothing was reported as failed.
  const std::string log = root.path() + "/events.txt";
  ASSERT_EQ(tovtest::RunShell(host + "eventlog --source Print >'" + log + "' 2>&1"), 0);
  EXPECT_EQ(tovtest::ReadFileBytes(log).find("Failed"), std::string::npos) << tovtest::ReadFileBytes(log);
}

// On the driver's own print processor the processor plays each page twice,
// the render plug-in keeps the first pass from the device: each page of a
// three-page job reaches the port once, and nothing fails.
TEST(PreAnalysisHost, TheOwnProcessorPrintsEachPageOnce) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::filesystem::path package = std::filesystem::path(root.path()) / "package";
  std::filesystem::copy(TOV_PACKAGE_DIR, package, std::filesystem::copy_options::recursive);
  std::ofstream(package / "tov.gpd", std::ios::app) << "\n*JXPreAnalysis: \"On\"\n";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port LPT1: --print-processor tovproc >/dev/null 2>&1"), 0);
  const std::string out = root.path() + "/print.txt";
  EXPECT_EQ(tovtest::RunShell(host + "print Demo --test-page --emf --pages 3 >'" + out + "' 2>&1"), 0)
      << tovtest::ReadFileBytes(out);
  const std::string job = tovtest::PortJob(root.path(), "LPT1_");
  ASSERT_FALSE(job.empty()) << "nothing reached the port";
  std::string error;
  const auto pages = tovtest::JobPageSides(job, &error);
  ASSERT_TRUE(pages) << error;
  EXPECT_EQ(pages->size(), 3u) << "each page, once";
  const std::string log = root.path() + "/events.txt";
  ASSERT_EQ(tovtest::RunShell(host + "eventlog --source Print >'" + log + "' 2>&1"), 0);
  EXPECT_EQ(tovtest::ReadFileBytes(log).find("Failed"), std::string::npos) << tovtest::ReadFileBytes(log);
}

}  // namespace
