// A person opens the printing preferences of a queue of the colour office
// model, makes one choice on one page, says OK, and prints the two-page test
// page with the DEVMODE the sheet gave: each row checks that the choice
// reached the job the device received (its PJL lines or its PCL XL pages).
// A few rows use another model or a queue that reports a colour device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host_fixture.h"
#include "job_render.h"
#include "test_root.h"

namespace {

struct Choice {
  const char* name;
  const char* device;   // a device-settings script run first, or null
  const char* actions;  // what the person does on the document sheet
  // What the job shows: a PJL line it must hold and a line it must not
  // (the same setting without the choice; either may be null), and the
  // sheet sides the pages come out on.
  const char* pjl;
  const char* pjlWithout;
  int sides;
  // DuplexPageMode of every page (0 horizontal, 1 vertical binding), -1
  // when not checked.
  int64_t duplexMode;
  // The MediaType every page names, or null when not checked.
  const char* mediaType = nullptr;
  // The MediaSource every page names (-1 none, as for automatic selection).
  int64_t mediaSource = -1;
  // Character codes every page's Text operators draw at least (a
  // watermark's letters: the test page itself draws none).
  size_t textCodes = 0;
  // The queue reports a colour device (as its configuration leaves it).
  bool colour = false;
  // The test page's pages, and a rule for a dialog the sheet opens.
  int pages = 2;
  const char* dialog = nullptr;
  // The model of the queue ("TOV Office 4600 Color" when null).
  const char* model = nullptr;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class ChoicesHost : public ::testing::TestWithParam<Choice> {
 protected:
  struct Job {
    std::vector<std::string> pjl;
    std::vector<tovtest::PageSides> pages;
    std::string bytes;
  };

  void SetUp() override {
    const Choice& c = GetParam();
    host_ = tovtest::HostCommand(root_.path());
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + tovtest::WritePlainPackage(root_.path() + "/package") + "' >/dev/null 2>&1"), 0);
    // A queue of the package's processor, as a person sets one up.
    ASSERT_EQ(tovtest::RunShell(host_ + "printer add Office --driver \"" +
                                (c.model ? c.model : "TOV Office 4600 Color") +
                                "\" --port LPT1: --print-processor tovproc >/dev/null 2>&1"),
              0);
    if (c.colour) {
      ASSERT_EQ(tovtest::RunShell(host_ + "printer data set Office PrinterDriverData QuesIsColorDevice dword 1 "
                                            ">/dev/null 2>&1"),
                  0);
    }
  }

  // Runs `actions` on the named sheet and presses OK; the DEVMODE it gave.
  std::string Sheet(const std::string& name, const std::string& actions, bool device) {
    const std::string script = root_.path() + "/" + name + ".ui";
    const std::string devmode = root_.path() + "/" + name + ".dm";
    const std::string out = root_.path() + "/" + name + ".txt";
    std::ofstream rules(script);
    rules << "sheet caption~\"Office\" : " << actions << "; click IDOK\n";
    if (!device && GetParam().dialog) rules << GetParam().dialog << "\n";
    rules.close();
    const int rc = tovtest::RunShell(host_ + "properties --dump Office " + (device ? "--device " : "") + "--ui-script '" +
                                     script + "' " + (device ? "" : "--devmode-out '" + devmode + "' ") + ">'" + out +
                                     "' 2>&1");
    const std::string shown = tovtest::ReadFileBytes(out);
    EXPECT_EQ(rc, 0) << shown;
    if (!device) {
      EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
    }
    return devmode;
  }

  // Prints the two-page test page with `devmode` and reads the job back.
  Job Print(const std::string& devmode) {
    const std::filesystem::path port = std::filesystem::path(root_.path()) / "ports" / "LPT1_";
    if (std::filesystem::exists(port))
      for (const auto& entry : std::filesystem::directory_iterator(port)) std::filesystem::remove(entry.path());
    Job job;
    EXPECT_EQ(tovtest::RunShell(host_ + "print Office --test-page --pages " + std::to_string(GetParam().pages) +
                                " --devmode '" + devmode + "' >/dev/null 2>&1"),
              0);
    const std::string bytes = tovtest::PortJob(root_.path(), "LPT1_");
    job.bytes = bytes;
    std::string error;
    const auto parts = tovtest::SplitJob(bytes, &error);
    EXPECT_TRUE(parts) << error;
    if (parts) job.pjl = tovtest::PjlLines(parts->header);
    const auto pages = tovtest::JobPageSides(bytes, &error);
    EXPECT_TRUE(pages) << error;
    if (pages) job.pages = *pages;
    return job;
  }

  tovtest::TempRoot root_;
  std::string host_;
};

// A job's text is drawn from glyphs the job carries: characters were
// downloaded and no code stands for a glyph the font lacks; the
// interpreter prints the job rather than an error page.
void CheckTextPrints(const std::string& job, const std::string& folder) {
  std::string error;
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  size_t chars = 0;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0x53) ++chars;  // ReadChar
    if (op.id != 0xA8) continue;  // Text
    if (const pclxltest::Attribute* codes = op.Find(0xAB)) {
      for (int64_t code : codes->value.ints) EXPECT_NE(code, 0xFFFF) << "a code without a glyph";
    }
  }
  EXPECT_GT(chars, 0u) << "no character downloaded";
  if (tovtest::FindPclxlInterpreter().empty()) return;
  std::string why;
  const auto rendered = tovtest::RenderJobBytes(job, 20, folder, &why);
  ASSERT_TRUE(rendered) << why;
  EXPECT_FALSE(rendered->error) << rendered->messages;
}

TEST_P(ChoicesHost, TheChoiceReachesTheJob) {
  const Choice& c = GetParam();
  if (c.device) Sheet("device", c.device, true);
  const Job chosen = Print(Sheet("chosen", c.actions, false));
  if (c.pjl) {
    EXPECT_NE(std::find(chosen.pjl.begin(), chosen.pjl.end(), c.pjl), chosen.pjl.end())
          << "the job's PJL lacks " << c.pjl;
  }
  // The setting the choice makes is said once: a second line of the same
  // variable would leave the device with whichever came last. The finishing
  // steps are the exception: each "PROCESSINGACTION=APPEND" opens an entry
  // of its own, with its own type and option.
  if (c.pjl && std::string_view(c.pjl).find('=') != std::string_view::npos &&
      std::string_view(c.pjl).rfind("@PJL SET PROCESSING", 0) != 0) {
    const std::string_view line(c.pjl);
    const std::string variable(line.substr(0, line.find('=') + 1));
    const auto times = std::count_if(chosen.pjl.begin(), chosen.pjl.end(),
                                     [&](const std::string& l) { return l.rfind(variable, 0) == 0; });
    EXPECT_EQ(times, 1) << "the job's PJL sets " << variable << " " << times << " times";
  }
  if (c.pjlWithout) {
    EXPECT_EQ(std::find(chosen.pjl.begin(), chosen.pjl.end(), c.pjlWithout), chosen.pjl.end())
          << "the job's PJL still has " << c.pjlWithout;
  }
  EXPECT_EQ(chosen.pages.size(), size_t(c.sides));
  for (size_t i = 0; i < chosen.pages.size(); ++i) {
    if (c.duplexMode >= 0) {
      EXPECT_EQ(chosen.pages[i].duplexMode, c.duplexMode) << "page " << i + 1;
      EXPECT_FALSE(chosen.pages[i].simplex) << "page " << i + 1;
    }
    if (c.mediaType) {
      EXPECT_EQ(chosen.pages[i].mediaType, c.mediaType) << "page " << i + 1;
    }
    EXPECT_EQ(chosen.pages[i].mediaSource, c.mediaSource) << "page " << i + 1;
    EXPECT_GE(chosen.pages[i].textCodes, c.textCodes) << "page " << i + 1;
  }
  if (c.textCodes) CheckTextPrints(chosen.bytes, root_.path() + "/pages");
}



// The duplex unit must be installed in the device settings before the
// document sheet offers two-sided printing.
constexpr const char* kDuplexUnit =
    "page \"Device Settings\"; option \"Duplex Unit (for 2-Sided Printing)\" 1";

INSTANTIATE_TEST_SUITE_P(
    Office, ChoicesHost,
    ::testing::Values(
        // The EconoMode box of a model that shows it (the 4600 does not offer
        // economode beside its colour quality groups).
        Choice{.name = "EconomodeBox",
               .device = nullptr,
               .actions = "page \"Paper/Quality\"; click 384",
               .pjl = "@PJL SET ECONOMODE=ON",
               .pjlWithout = "@PJL SET ECONOMODE=OFF",
               .sides = 2,
               .duplexMode = -1,
               .model = "TOV Office 7200 MFP"},
        // Two-sided on the long edge of portrait pages: vertical binding.
        Choice{"TwoSided", kDuplexUnit, "page \"Finishing\"; click 264", nullptr, nullptr, 2, 1},
        // Flipped pages turn on the short edge: horizontal binding.
        Choice{"TwoSidedFlipped", kDuplexUnit, "page \"Finishing\"; click 264; click 269", nullptr, nullptr, 2, 0},
        // The quality group goes out in place of the plain resolution lines.
        Choice{"NormalQuality", nullptr, "page \"Paper/Quality\"", "@PJL SET PRINTQUALITY=NORMAL",
               "@PJL SET RESOLUTION=600", 2, -1},
        Choice{"BestQuality", nullptr, "page \"Paper/Quality\"; select 382 \"Best\"", "@PJL SET PRINTQUALITY=BEST",
               "@PJL SET PRINTQUALITY=NORMAL", 2, -1},
        // The list of the Finishing page alone: the two pages share a side.
        Choice{"FourPagesPerSheet", nullptr, "page \"Finishing\"; select 390 \"4 pages per sheet\"", nullptr,
               nullptr, 1, -1},
        // A booklet of four pages: one sheet, both sides. The sheet folds
        // across its middle, so its back turns on its short edge.
        Choice{.name = "Booklet",
               .device = kDuplexUnit,
               .actions = "page \"Finishing\"; click 264; select 389 \"Left binding\"",
               .pjl = nullptr,
               .pjlWithout = nullptr,
               .sides = 2,
               .duplexMode = 0,
               .pages = 4},
        // A paper type from the chooser of the popup form names every page;
        // on a colour queue the job stays colour.
        Choice{.name = "PaperType",
               .device = nullptr,
               .actions = "page \"Paper/Quality\"; select 435 \"More...\"",
               .pjl = nullptr,
               .pjlWithout = "@PJL SET PLANESINUSE=1",
               .sides = 2,
               .duplexMode = -1,
               .mediaType = "Transparency",
               .colour = true,
               .dialog = "dialog caption=\"Type is:\" : treeitem 497 \"Paper Types/Transparency\"; click IDOK"},
        // The second tray of the Paper/Quality page: the upper cassette.
        Choice{.name = "SecondTray",
               .device = nullptr,
               .actions = "page \"Paper/Quality\"; select 433 \"Tray 2\"",
               .pjl = nullptr,
               .pjlWithout = nullptr,
               .sides = 2,
               .duplexMode = -1,
               .mediaSource = 4},
        // A grey draft of a colour queue: grayscale on the Color page and
        // the "Draft" watermark of the Effects page on every page.
        Choice{.name = "GrayscaleDraft",
               .device = nullptr,
               .actions = "page \"Color\"; click 422; page \"Effects\"; select 186 \"Draft\"",
               .pjl = "@PJL SET PLANESINUSE=1",
               .pjlWithout = nullptr,
               .sides = 2,
               .duplexMode = -1,
               .textCodes = 5,
               .colour = true},
        // The shortcuts of the page the colour office model opens on: what a
        // shortcut shows is what the job does.
        Choice{"TwoSidedShortcut", nullptr, "page \"Printing Shortcuts\"; select 572 \"Two-Sided (Duplex) Printing\"",
               nullptr, nullptr, 2, 1},
        Choice{"LongEdgeRow", nullptr, "page \"Printing Shortcuts\"; select 505 \"Flip on long edge\"", nullptr,
               nullptr, 2, 1},
        Choice{"ShortEdgeRow", nullptr, "page \"Printing Shortcuts\"; select 505 \"Flip on short edge\"", nullptr,
               nullptr, 2, 0},
        // The economy shortcut and the EconoMode quality group save toner.
        Choice{"EconomyShortcut", nullptr, "page \"Printing Shortcuts\"; select 572 \"Economy Printing\"",
               "@PJL SET ECONOMODE=ON", "@PJL SET PRINTQUALITY=NORMAL", 2, -1},
        Choice{"EconomodeGroup", nullptr, "page \"Paper/Quality\"; select 382 \"EconoMode\"", "@PJL SET ECONOMODE=ON",
               "@PJL SET PRINTQUALITY=NORMAL", 2, -1},
        Choice{.name = "EconomodeGroupOfTheFinisher",
               .device = nullptr,
               .actions = "page \"Paper/Quality\"; select 382 \"EconoMode\"",
               .pjl = "@PJL SET ECONOMODE=ON",
               .pjlWithout = "@PJL SET PRINTQUALITY=NORMAL",
               .sides = 2,
               .duplexMode = -1,
               .model = "TOV Office 7200 MFP"},
        // A quick set chosen from the quick-set box of the Output and the
        // Job Storage pages: the job does what its name says.
        Choice{.name = "StapledHandoutsQuickSet",
               .device = nullptr,
               .actions = "page \"Output\"; select 485 \"Stapled Handouts\"",
               .pjl = "@PJL SET PROCESSINGOPTION=\"LEFT_1PT\"",
               .pjlWithout = "@PJL SET PROCESSINGOPTION=\"NONE\"",
               .sides = 2,
               .duplexMode = 1,
               .model = "TOV Office 7200 MFP"},
        Choice{"EconomyQuickSet", nullptr, "page \"Job Storage\"; select 485 \"Economy Printing\"",
               "@PJL SET ECONOMODE=ON", "@PJL SET ECONOMODE=OFF", 2, -1},
        // The small colour model's row: its options are named in upper case.
        Choice{.name = "ShortEdgeRowOfTheSmallModel",
               .device = nullptr,
               .actions = "page \"Printing Shortcuts\"; select 507 \"Flip on short edge\"",
               .pjl = nullptr,
               .pjlWithout = nullptr,
               .sides = 2,
               .duplexMode = 0,
               .model = "TOV Office 3300 Color"},
        // Stapling on the Output page of the finishing model.
        Choice{.name = "StapledOnTheFinisher",
               .device = nullptr,
               .actions = "page \"Output\"; select 445 \"Two staples, left\"",
               .pjl = "@PJL SET PROCESSINGOPTION=\"LEFT_2PT\"",
               .pjlWithout = "@PJL SET PROCESSINGOPTION=\"NONE\"",
               .sides = 2,
               .duplexMode = -1,
               .model = "TOV Office 7200 MFP"},
        // Holes from the punch unit of the finishing model, beside the
        // stapler's block that says no staples.
        Choice{.name = "PunchedOnTheFinisher",
               .device = nullptr,
               .actions = "page \"Output\"; select 518 \"Three holes, top edge\"",
               .pjl = "@PJL SET PROCESSINGOPTION=\"TOP_3PT\"",
               .pjlWithout = nullptr,
               .sides = 2,
               .duplexMode = -1,
               .model = "TOV Office 7200 MFP"}),
    [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

// A model or queue without a duplex unit prints on one side only, whichever
// way the job asks: the driver says so to applications, and a two-sided job
// is refused rather than printed.
TEST(ChoicesDuplexUnit, OnlyAQueueWithTheUnitPrintsOnBothSides) {
  struct Case {
    const char* model;  // null: the class driver
    bool both;
  };
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::InstallPackage(root.path()), 0);
  int n = 0;
  for (const Case& c : {Case{"TOV Office 4000", false}, Case{nullptr, false}, Case{"TOV Office 4600 Color", true}}) {
    const std::string queue = "Q" + std::to_string(++n);
    SCOPED_TRACE(c.model ? c.model : "class driver");
    ASSERT_EQ(tovtest::RunShell(host + tovtest::ModelQueueAddArgs(queue, c.model) + " >/dev/null 2>&1"), 0);
    const std::string answer = root.path() + "/" + queue + ".txt";
    ASSERT_EQ(tovtest::RunShell(host + "devcaps " + queue + " DC_DUPLEX >'" + answer + "' 2>&1"), 0);
    EXPECT_NE(tovtest::ReadFileBytes(answer).find(c.both ? "result 1" : "result 0"), std::string::npos)
        << tovtest::ReadFileBytes(answer);
    const int rc = tovtest::RunShell(host + "print " + queue + " --test-page --pages 3 --duplex long >'" + answer +
                                     "' 2>&1");
    if (c.both) {
      EXPECT_EQ(rc, 0) << tovtest::ReadFileBytes(answer);
    } else {
      EXPECT_NE(rc, 0);
      EXPECT_NE(tovtest::ReadFileBytes(answer).find("cannot print on both sides"), std::string::npos)
          << tovtest::ReadFileBytes(answer);
    }
  }
}

}  // namespace
