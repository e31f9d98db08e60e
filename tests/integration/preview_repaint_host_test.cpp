// The previews follow the settings after their first paint: a sheet script
// that changes pages per sheet, a staple, a punch and the watermark, with a
// picture of the sheet after each change, finds each change in the preview
// canvas of the Finishing and Effects pages and of the watermark editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "png_reader.h"
#include "test_root.h"

namespace preview_repaint_host_test {

namespace fs = std::filesystem;

namespace {

// What a canvas shows: its pixels in the step's picture, and how many of
// them are of a colour family the preview draws its marks in.
struct Canvas {
  std::vector<COLORREF> pixels;
  int green = 0, red = 0, grey = 0;
};

bool operator==(const Canvas& a, const Canvas& b) { return a.pixels == b.pixels; }

// The visible preview canvas (control 442 or 441) of the dialog dumped in
// `dump`, cut out of `png`; the picture starts below a 20-pixel caption
// band at the dialog's own place (the dump's first line).
std::optional<Canvas> CanvasOf(const std::string& dumpFile, const std::string& pngFile) {
  const std::string tree = tovtest::ReadFileBytes(dumpFile);
  const auto rectOf = tovtest::DumpLineRect;
  const RECT frame = rectOf(tree.substr(0, tree.find('\n')));
  // The canvas of the page on show: the last page dialog shown before it.
  std::optional<RECT> canvas;
  std::istringstream lines(tree);
  bool shown = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("#32770 id=0 ") != std::string::npos) shown = line.find(" visible") != std::string::npos;
    if (shown && !canvas &&
        (line.find("Button id=442 ") != std::string::npos || line.find("Button id=441 ") != std::string::npos) &&
        line.find(" visible") != std::string::npos)
      canvas = rectOf(line);
  }
  tovtest::Png png;
  if (!canvas || !tovtest::ReadPng(pngFile, &png)) return std::nullopt;
  Canvas out;
  for (LONG y = canvas->top + 20 - frame.top; y < canvas->bottom + 20 - frame.top; ++y)
    for (LONG x = canvas->left - frame.left; x < canvas->right - frame.left; ++x) {
      if (x < 0 || y < 0 || x >= png.width || y >= png.height) return std::nullopt;
      const COLORREF c = png.At(x, y);
      out.pixels.push_back(c);
      const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (g > 150 && r < 100 && b < 100) ++out.green;
      if (r > 150 && g < 100 && b < 100) ++out.red;
      if (r == g && g == b && r > 100 && r < 250) ++out.grey;
    }
  return out;
}

// The dump and picture files of each numbered step of a folder, by step.
std::map<int, std::string> Steps(const std::string& folder, const std::string& prefix, const std::string& ext) {
  std::map<int, std::string> out;
  static const std::regex step(".*-step([0-9]+)\\.(txt|png)");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    std::smatch m;
    if (name.rfind(prefix, 0) == 0 && std::regex_match(name, m, step) && m[2] == ext)
      out[std::stoi(m[1])] = entry.path().string();
  }
  return out;
}

}  // namespace

TEST(PreviewRepaintHost, EachChangeAfterTheFirstPaintReachesThePreviews) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string package = tovtest::WritePlainPackage(root.path() + "/package");
  ASSERT_FALSE(package.empty());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Finisher --driver 'TOV Office 7200 MFP' --port LPT2: "
                                     "--print-processor tovproc >/dev/null 2>&1"),
            0);
  // Each "dump" is a numbered step with a picture: the Finishing page
  // first as it opens, then after 4 pages per sheet, a staple and a punch
  // chosen on the Output page; the Effects page before and after a
  // watermark; the editor with Draft, then Confidential, then horizontal.
  const std::string script = root.path() + "/repaint.ui";
  std::ofstream(script)
      << "sheet caption~\"Finisher\" : page \"Finishing\"; dump; select 390 2; dump; page \"Output\"; "
         "select 445 1; page \"Finishing\"; dump; page \"Output\"; select 518 1; page \"Finishing\"; dump; "
         "page \"Effects\"; dump; select 186 \"Draft\"; dump; click 188; click IDCANCEL\n"
      << "dialog caption~\"Watermark Details\" : dump; select 203 \"Confidential\"; dump; click 221; dump; "
         "click IDCANCEL\n";
  const std::string dumps = root.path() + "/dump", pictures = root.path() + "/png";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Finisher --ui-script '" + script + "' --ui-dump '" + dumps +
                              "' --ui-png '" + pictures + "' >/dev/null 2>&1"),
            0);
  struct Sheet {
    const char* dumpPrefix;
    const char* pngPrefix;
  };
  const Sheet sheet{"001-sheet", "01-"}, editor{"002-dialog", "02-"};
  std::vector<Canvas> seen;
  for (const Sheet& s : {sheet, editor}) {
    const auto dumpOf = Steps(dumps, s.dumpPrefix, "txt"), pngOf = Steps(pictures, s.pngPrefix, "png");
    ASSERT_EQ(dumpOf.size(), s.dumpPrefix == sheet.dumpPrefix ? 6u : 3u);
    for (const auto& [step, dump] : dumpOf) {
      ASSERT_TRUE(pngOf.count(step)) << "no picture of step " << step;
      const auto canvas = CanvasOf(dump, pngOf.at(step));
      ASSERT_TRUE(canvas) << "no preview canvas in step " << step << " of " << dump;
      seen.push_back(*canvas);
    }
  }
  ASSERT_EQ(seen.size(), 9u);
  enum { kFirst, kFourUp, kStaple, kPunch, kEffects, kWatermark, kEditorDraft, kEditorConfidential, kHorizontal };
  EXPECT_FALSE(seen[kFourUp] == seen[kFirst]) << "4 pages per sheet";
  EXPECT_FALSE(seen[kStaple] == seen[kFourUp]) << "a staple";
  EXPECT_GT(seen[kStaple].green, seen[kFourUp].green) << "the staple's green corner";
  EXPECT_FALSE(seen[kPunch] == seen[kStaple]) << "a punch";
  EXPECT_GT(seen[kPunch].red, seen[kStaple].red) << "the punch's holes";
  EXPECT_FALSE(seen[kWatermark] == seen[kEffects]) << "the Effects page's watermark";
  EXPECT_FALSE(seen[kEditorConfidential] == seen[kEditorDraft]) << "another watermark in the editor";
  EXPECT_FALSE(seen[kHorizontal] == seen[kEditorConfidential]) << "the editor's watermark turned horizontal";
}

}  // namespace preview_repaint_host_test
