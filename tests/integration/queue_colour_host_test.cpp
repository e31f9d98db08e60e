// A person installs one of the family's models on a port no device answers
// behind, opens the printing preferences, says OK and prints the test page
// with the settings the sheet gave. A colour model prints colour, its
// pictures sent as the streams they are; a grey job and a mono model send
// nothing in colour. The sheet, the published device facts and the job all
// take the queue's colour from one rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_fixture.h"
#include "job_render.h"
#include "test_root.h"

namespace {

struct ColourCase {
  const char* name;
  const char* model;
  // A queue outside the printer-selection kind (as on a site without the
  // hub) rather than the hub's own queue.
  bool plainQueue;
  // What the person does on the document sheet before OK (empty: nothing).
  const char* actions;
  // What the queue is and what the job should be.
  bool colourQueue;
  bool colourJob;
  // Printed through the package's print processor on a parallel port
  // rather than straight to the file port.
  bool processor = false;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class QueueColourHost : public ::testing::TestWithParam<ColourCase> {
 protected:
  void SetUp() override {
    host_ = tovtest::HostCommand(root_.path());
    // The shipped package in the pictures' mask form, which the interpreter
    // reads (it does not know the family's own PNG stream form).
    const std::filesystem::path package = std::filesystem::path(root_.path()) / "package";
    ASSERT_FALSE(tovtest::CopyPackage(package.string()).empty());
    for (const auto& entry : std::filesystem::directory_iterator(package)) {
      if (entry.path().extension() != ".gpd") continue;
      std::string text = tovtest::ReadFileBytes(entry.path().string());
      const std::string device = "*PNGTransparency: \"device\"";
      for (size_t at = text.find(device); at != std::string::npos; at = text.find(device))
        text.replace(at, device.size(), "*PNGTransparency: \"mask\"");
      std::ofstream(entry.path(), std::ios::binary) << text;
    }
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + package.string() + "' >/dev/null 2>&1"), 0);
    const std::string port = GetParam().processor ? "LPT1: --print-processor tovproc" : "FILE:";
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Q --driver '" + GetParam().model + "' --port " + port +
                                " >/dev/null 2>&1"),
              0);
    if (GetParam().plainQueue) {
      ASSERT_EQ(tovtest::RunShell(host_ + "printer data set Q PrinterDriverData QuessaPrinter dword 0 >/dev/null"), 0);
    }
  }

  std::string Run(const std::string& command) {
    const std::string out = root_.path() + "/out.txt";
    tovtest::RunShell(host_ + command + " >'" + out + "' 2>&1");
    return tovtest::ReadFileBytes(out);
  }

  tovtest::TempRoot root_;
  std::string host_;
};

TEST_P(QueueColourHost, TheSheetTheDeviceFactsAndTheJobAgree) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(Run("ui query Q color-device"), c.colourQueue ? "color\n" : "monochrome\n");
  // The directory learns the queue's colour before any device answered.
  EXPECT_EQ(Run("printer data get Q DsDriver printColor"), c.colourQueue ? "hex:01\n" : "hex:00\n");

  const std::string script = root_.path() + "/sheet.ui";
  const std::string devmode = root_.path() + "/sheet.dm";
  std::ofstream(script) << "sheet caption~\"Q\" : " << c.actions << (*c.actions ? "; " : "") << "click IDOK\n";
  const std::string shown = Run("properties --dump Q --ui-script '" + script + "' --devmode-out '" + devmode + "'");
  ASSERT_NE(shown.find("result ok"), std::string::npos) << shown;
  // dmColor: 2 colour, 1 monochrome.
  EXPECT_NE(shown.find(c.colourJob ? " color 2 " : " color 1 "), std::string::npos) << shown;
  // The settings block's colour capability, which the colour models' option
  // list waits for: 2 for a colour model, 1 for a mono one.
  EXPECT_NE(shown.find(c.colourQueue ? "\nHeaderValue16 @16 = 2\n" : "\nHeaderValue16 @16 = 1\n"), std::string::npos)
      << shown;

  const std::string portFolder = c.processor ? "LPT1_" : "FILE_";
  const std::filesystem::path port = std::filesystem::path(root_.path()) / "ports" / portFolder;
  if (std::filesystem::exists(port))
    for (const auto& entry : std::filesystem::directory_iterator(port)) std::filesystem::remove(entry.path());
  ASSERT_EQ(tovtest::RunShell(host_ + "print Q --test-page --devmode '" + devmode + "' >/dev/null 2>&1"), 0);
  const std::string job = tovtest::PortJob(root_.path(), portFolder);
  ASSERT_FALSE(job.empty());

  // What the device is sent: colour spaces and the pictures' compressions.
  std::string error;
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  bool rgb = false, jpegStream = false;
  for (const pclxltest::Operator& op : stream->operators) {
    const pclxltest::Attribute* space = op.Find(0x03);  // ColorSpace
    if (op.id == 0x6A && space && !space->value.ints.empty() && space->value.ints[0] == 2) rgb = true;
    const pclxltest::Attribute* compression = op.Find(0x65);  // CompressMode
    if (op.id == 0xB1 && compression && !compression->value.ints.empty() && compression->value.ints[0] == 2)
      jpegStream = true;  // ReadImage of a JPEG stream
  }
  EXPECT_EQ(rgb, c.colourJob) << "a colour space of RGB";
  // The test page's JPEG goes out as it is in a colour job; a grey job's is
  // made grey first.
  EXPECT_EQ(jpegStream, c.colourJob) << "the JPEG passed through";

  // What the person sees on the sheet.
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  std::string why;
  const auto rendered = tovtest::RenderJobBytes(job, 30, root_.path() + "/pages", &why);
  ASSERT_TRUE(rendered) << why;
  EXPECT_FALSE(rendered->error) << rendered->messages;
  ASSERT_EQ(rendered->pages.size(), 1u);
  const tovtest::RenderedPage& page = rendered->pages[0];
  // The colour bars and the three pictures lie in the page's upper half.
  const double coloured = tovtest::ColouredFraction(page.png, page.Part(0, 0, 1, 0.5));
  if (c.colourJob) {
    EXPECT_GT(coloured, 0.05);
    // The JPEG's and the PNG's places, right of the gradient, are coloured too.
    EXPECT_GT(tovtest::ColouredFraction(page.png, page.Part(0.4, 0.28, 0.85, 0.42)), 0.2);
  } else {
    EXPECT_EQ(coloured, 0.0);
  }
}

// The administrator's managed colour policy turns colour off for the
// queue's users: a job printed with the queue's own colour settings comes
// out grey, raster and pictures.
TEST(QueueColourPolicyHost, TheManagedColourPolicyMakesTheJobGrey) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") +
                              "' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Q --driver 'TOV Office 4600 Color' --port FILE: >/dev/null 2>&1"), 0);
  // The queue's users have a policy store of their own.
  const std::string guid = "{0C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F}";
  ASSERT_EQ(tovtest::RunShell(host + "printer data set Q JXPresetRoot JXRestrictedUserGuid sz '" + guid + "' >/dev/null"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "reg set 'HKCU\\Software\\Morvane-Tessaly\\" + guid +
                              "\\UserPolicyStore' QuesDisableColor REG_DWORD 1 >/dev/null"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "print Q --test-page >/dev/null 2>&1"), 0);
  const std::string job = tovtest::PortJob(root.path(), "FILE_");
  std::string error;
  const auto parts = tovtest::SplitJob(job, &error);
  ASSERT_TRUE(parts) << error;
  const std::vector<std::string> pjl = tovtest::PjlLines(parts->header);
  EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL SET PLANESINUSE=1"), pjl.end());
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  for (const pclxltest::Operator& op : stream->operators) {
    const pclxltest::Attribute* space = op.Find(0x03);  // ColorSpace
    if (op.id == 0x6A && space && !space->value.ints.empty()) {
      EXPECT_NE(space->value.ints[0], 2) << "RGB";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Models, QueueColourHost,
    ::testing::Values(
        // The hub's queue of the colour office model: no device told it
        // anything, so the model's colour stands.
        ColourCase{"ColourModel", "TOV Office 4600 Color", false, "", true, true},
        // Grayscale on the Color page: nothing of the job in colour.
        ColourCase{"ColourModelGreyJob", "TOV Office 4600 Color", false, "page \"Color\"; click 422", true, false},
        ColourCase{"ColourModelGreyJobThroughTheProcessor", "TOV Office 4600 Color", false,
                   "page \"Color\"; click 422", true, false, true},
        ColourCase{"ColourModelThroughTheProcessor", "TOV Office 4600 Color", false, "", true, true, true},
        ColourCase{"MonoModel", "TOV Office 4000", false, "", false, false},
        // Without the hub the mono model is still mono: its sheet commits a
        // grey job.
        ColourCase{"MonoModelPlainQueue", "TOV Office 4000", true, "", false, false},
        ColourCase{"ColourModelPlainQueue", "TOV Office 3300 Color", true, "", true, true},
        ColourCase{"FinishingMonoModel", "TOV Office 7200 MFP", false, "", false, false}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

}  // namespace
