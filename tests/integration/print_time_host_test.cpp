// The print-time prompts as a person meets them through tovhost: the PIN the
// scripted user types reaches the device's job-storage lines, and a refused
// prompt ends the document with one line and a non-zero exit.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host_fixture.h"
#include "test_root.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PrintTimeHost, APinJobAsksForItsPinAndARefusedPromptEndsTheDocument) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --port FILE: >/dev/null"), 0);
  const std::string pinJob = "--test-page --set JobStorage=1 --set JobRetentionModeChoice=2 --set PinRequired=1";
  const std::string script = root.path() + "/pin.ui", err = root.path() + "/stderr.txt";

  std::ofstream(script) << "dialog id=1073 : type 1049 \"1234\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "print Office " + pinJob + " --ui-script '" + script + "' >/dev/null 2>'" + err +
                              "'"),
            0)
      << ReadText(err);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  EXPECT_NE(job.find("@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"1234\"\n"), std::string::npos)
      << job.substr(0, 600);

  std::ofstream(script) << "dialog id=1073 : type 1049 \"12\"; click IDCANCEL\n";
  EXPECT_EQ(tovtest::RunShell(host + "print Office " + pinJob + " --ui-script '" + script + "' >/dev/null 2>'" + err +
                              "'"),
            1);
  const std::string reason = ReadText(err);
  EXPECT_EQ(reason.rfind("print: the job did not start: it was cancelled at its set-up", 0), 0u) << reason;
  EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1);
}

// A person keeps a job on the device's disk with a PIN: the Job Storage page
// of the 4600's preferences offers the modes its hard disk allows, the
// settings go to a DEVMODE file, and the job printed with that file carries
// the stored job and its PIN in its job-storage lines.
TEST(PrintTimeHost, AStoredJobWithItsPinChosenOnThePageReachesTheDevice) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + std::string(TOV_PACKAGE_DIR) + "' >/dev/null"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Office --driver 'TOV Office 4600 Color' --port FILE: "
                              "--print-processor tovproc >/dev/null"),
            0);
  const std::string script = root.path() + "/sheet.ui", devmode = root.path() + "/stored.dm",
                    err = root.path() + "/stderr.txt";
  std::ofstream(script) << "sheet : page \"Job Storage\"; click 323; select 2006 \"PIN to Print\"; "
                           "type 336 \"1234\"; click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties Office --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >/dev/null 2>'" + err + "'"),
            0)
      << ReadText(err);
  ASSERT_EQ(tovtest::RunShell(host + "print Office --test-page --emf --devmode '" + devmode + "' >/dev/null 2>'" +
                              err + "'"),
            0)
      << ReadText(err);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  const size_t at = job.find("@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"1234\"\n"
                             "@PJL SET USERNAME=\"TOVUSER\"\n@PJL SET JOBNAME=\"Test page");
  EXPECT_NE(at, std::string::npos) << job.substr(0, 1200);
}

}  // namespace
