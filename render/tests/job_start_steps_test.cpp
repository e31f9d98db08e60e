// The document and page start steps of whole jobs: the PIN and the access
// code that the job set-up leaves in the job's parameters reach the header
// and leave the spooler's record; the job user name is panel-safe.
#include "job_header_support.h"

#include "render/job/render_pdev.h"

namespace job_start_steps_test {

namespace {

using namespace jobheadertest;
using JobStart = JobHeaderStack;

const std::string kStorageTail = "@PJL SET JOBNAME=\"Report\"\n";

TEST_F(JobStart, ThePinOfTheJobsParametersIsSentAndTakenOutOfTheRecord) {
  struct Case {
    const char* what;
    std::u16string parameters;  // empty: none set
    LONG settingsPin;
    bool pinToPrintOnly;
    std::string retentionLines;  // from HOLD to the job-storage user name
    std::optional<std::u16string> parametersLeft;
  };
  const Case cases[] = {
      {"a PIN to be taken, with other items", u"/p=0042 /d= MDDisplayed", -1, false,
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"0042\"\n@PJL SET USERNAME=\"TOVUSER\"\n",
       u"/d= MDDisplayed"},
      {"only the PIN item", u"/p=7", -1, false,
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"0007\"\n@PJL SET USERNAME=\"TOVUSER\"\n",
       std::nullopt},
      // No PIN anywhere: the job is held without a key rather than with "-001".
      {"no PIN item", u"/d= MDDisplayed", -1, false,
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET USERNAME=\"TOVUSER\"\n", u"/d= MDDisplayed"},
      {"a PIN already set keeps the job's item", u"/p=9999", 1234, false,
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"1234\"\n@PJL SET USERNAME=\"TOVUSER\"\n",
       u"/p=9999"},
      // PIN-to-print-only makes a plain job a personal job with the job's PIN.
      {"PIN-to-print-only", u"/p=2468", 0, true,
       "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"2468\"\n@PJL SET USERNAME=\"TOVUSER\"\n",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSettings job;
    const LONG pin = c.settingsPin;
    const bool personal = !c.pinToPrintOnly;
    job.edit = [pin, personal](JXBlock& s) {
      if (personal) {
        s.SetU32(JXOffset::JobRetentionMode, 2);
        s.SetU32(3028, 1);
      }
      s.SetI32(JXOffset::Pin, pin);
      s.SetText(JXOffset::JobStorageUserName, 257, u"alice");
    };
    platform::GpdSelections selections{{"JobRetention", "INSTALLED"}};
    if (c.pinToPrintOnly) selections["JXPinToPrintOnly"] = "INSTALLED";
    std::optional<std::u16string> left = u"(unread)";
    const std::string out = Print(
        job, selections, [&](DWORD id) { SetJobParameters(id, c.parameters); },
        [&](DWORD id) { left = JobParameters(id); });
    EXPECT_EQ(Header(out), kUel + "@PJL \n" + c.retentionLines + kStorageTail + kNoShift + kNoFoldAdjustment +
                               "@PJL SET RESOLUTION=600\n@PJL SET BITSPERPIXEL=8\n");
    EXPECT_EQ(left, c.parametersLeft);
  }
}

TEST_F(JobStart, TheAccessCodeLeavesTheParametersAndReachesTheAccountingLine) {
  JobSettings job;
  job.edit = [](JXBlock& s) {
    s.SetU32(15108, 1);  // the code is asked at print time
    s.SetU32(15112, 1);  // embedded accounting on
  };
  std::optional<std::u16string> left;
  const std::string out = Print(
      job, {{"JXJobAccounting", "JXJOBACCT_TIMESTAMP"}, {"EmbeddedJobAccounting", "INSTALLED"}},
      [&](DWORD id) { SetJobParameters(id, u"/uac=4:abcd /d= MDDisplayed"); },
      [&](DWORD id) { left = JobParameters(id); });
  EXPECT_NE(Header(out).find("@PJL SET JOBATTR=\"JobAcct17=abcd\"\n"), std::string::npos) << Header(out);
  EXPECT_EQ(left, std::optional<std::u16string>(u"/d= MDDisplayed"));
}

TEST_F(JobStart, TheDocumentStartReadsTheImageAdjustments) {
  struct Case {
    const char* redEye;
    const char* contrast;
    DWORD redEyeValue, contrastValue;
  };
  const Case cases[] = {
      {"On", "High", 1, 1},
      {"Off", "Low", 0, static_cast<DWORD>(-1)},
      {"Off", "Medium", 0, 0},
      {"Off", "On", 0, 99},
      {"Off", "Off", 0, static_cast<DWORD>(-99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contrast);
    platform::UnidrvDeviceOptions options;
    options.printerName = kQueue;
    options.devmode = Devmode(JobSettings{});
    options.selections = {{"JXRedEyeReduction", c.redEye}, {"JXContrast", c.contrast}};
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    ASSERT_TRUE(device) << error;
    ASSERT_TRUE(device->StartDoc(u"Report"));
    const auto* pdev = static_cast<const RenderPDEV*>(device->DevObj()->pdevOEM);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->imageAdjust[0], c.redEyeValue);
    EXPECT_EQ(pdev->imageAdjust[1], static_cast<DWORD>(-99));  // no smart focus in the GPD
    EXPECT_EQ(pdev->imageAdjust[2], c.contrastValue);
    EXPECT_EQ(pdev->imageAdjust[3], static_cast<DWORD>(-99));
    EXPECT_TRUE(device->EndDoc(true));
  }
}

}  // namespace

}  // namespace job_start_steps_test
