// The Paper/Quality page as a person sees it on each model (and the pages
// whose controls are placed at run time: the 3300's Printing Shortcuts page,
// the colour models' Color page and the 7200's Output page with every
// finishing row it offers): opened through tovhost, every control stands
// between the page's top and bottom, no two of the page's visible controls
// lie over each other (controls too small to draw anything aside), no
// control stands across or on a group box's frame, two group boxes either
// stand apart or one holds the other, and the print-quality group shows what
// the model offers there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace paper_quality_layout_host_test {

namespace {

namespace fs = std::filesystem;

struct Control {
  std::string line;
  int id = 0;
  bool groupBox = false;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The visible controls of the visible page `title` of a window dump, and
// the page's own rectangle (`page`).
std::vector<Control> PageControls(const std::string& dumpFolder, const std::string& title, Control* pageRect) {
  std::vector<Control> out;
  if (!fs::exists(dumpFolder)) return out;
  std::string file;
  for (const auto& entry : fs::directory_iterator(dumpFolder))
    if (entry.path().filename().string().find("step2") != std::string::npos) file = entry.path().string();
  std::ifstream in(file);
  static const std::regex control(
      R"(^    (\S+) id=(-?\d+) "[^"]*" style=0x([0-9A-F]+) ex=0x[0-9A-F]+ rect=\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\) visible)");
  bool page = false;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line.rfind("  #32770", 0) == 0) {
      page = line.find("\"" + title + "\"") != std::string::npos && line.find(" visible") != std::string::npos;
      static const std::regex rect(R"(rect=\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\))");
      if (page && pageRect && std::regex_search(line, m, rect)) {
        pageRect->line = line.substr(2);
        pageRect->left = std::stoi(m[1]);
        pageRect->top = std::stoi(m[2]);
        pageRect->right = std::stoi(m[3]);
        pageRect->bottom = std::stoi(m[4]);
      }
    }
    if (!page || !std::regex_search(line, m, control)) continue;
    Control c;
    c.line = line.substr(4);
    c.id = std::stoi(m[2]);
    c.groupBox = m[1] == "Button" && (std::stoul(m[3], nullptr, 16) & 0xF) == 7;
    c.left = std::stoi(m[4]);
    c.top = std::stoi(m[5]);
    c.right = std::stoi(m[6]);
    c.bottom = std::stoi(m[7]);
    out.push_back(c);
  }
  return out;
}

bool Overlap(const Control& a, const Control& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Holds(const Control& outer, const Control& inner) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

// Inside a frame and clear of its lines: a frame's line is two pixels wide
// along the edges of its rectangle, and a control standing on it paints its
// background over the line.
bool InsideTheLines(const Control& frame, const Control& c) {
  constexpr int kLine = 2;
  return frame.left + kLine <= c.left && c.right <= frame.right - kLine && frame.top + kLine <= c.top &&
         c.bottom <= frame.bottom - kLine;
}

bool Shows(const std::vector<Control>& controls, int id) {
  for (const Control& c : controls)
    if (c.id == id) return true;
  return false;
}

struct Model {
  const char* name;
  const char* driver;  // null: the class driver
  // Which of the print-quality group's controls show: EconoMode (384),
  // Digital Imaging (563), Remove red eye (721).
  bool economode, digitalImaging, redEye;
  // The page looked at: the Paper/Quality page, the simplified Printing
  // Shortcuts page of the 3300, whose rows (a title over a list each) are
  // built in the page's row places, or a colour model's Color page, whose
  // controls move to close the places of what the model lacks.
  const char* page = "Paper/Quality";
  // The device has told its print-contract version (1.0) through the
  // bidirectional cache, which offers its folding adjustments.
  bool printContract = false;
};

// The paper's dimensions stand at the right end of the paper size row's
// title line, over the title's empty end; an up-down control stands a
// little into the edge of its number field.
bool SharesALineByDesign(const Control& a, const Control& b) {
  const auto is = [](const Control& c, const char* cls) { return c.line.rfind(cls, 0) == 0; };
  return (a.id == 1014 && is(b, "Static")) || (b.id == 1014 && is(a, "Static")) ||
         (is(a, "msctls_updown32") && is(b, "Edit")) || (is(b, "msctls_updown32") && is(a, "Edit"));
}

class PaperQualityLayoutHost : public tovtest::InstalledPackageSuite<Model> {};


TEST_P(PaperQualityLayoutHost, NoTwoVisibleControlsOverlap) {
  const Model m = GetParam();
  const std::string host = tovtest::HostCommand(root_->path());
  const std::string add = tovtest::ModelQueueAddArgs(m.name, m.driver);
  ASSERT_EQ(tovtest::RunShell(host + add + " >/dev/null 2>&1"), 0) << add;
  if (m.printContract) {
    for (const char* value : {"PRINT_CONTRACT_VERSION_MAJOR dword 1", "PRINT_CONTRACT_VERSION_MINOR dword 0"})
        ASSERT_EQ(tovtest::RunShell(host + "printer data set " + m.name + " 'PrinterDriverData\\BidiCache' " + value +
                                    " >/dev/null 2>&1"),
                  0);
  }
  const std::string base = root_->path() + "/" + m.name;
  std::ofstream(base + ".ui") << "sheet caption~\"" << m.name << "\" : page \"" << m.page << "\"; dump; click IDCANCEL\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump " + m.name + " --ui-script '" + base + ".ui' --ui-dump '" + base +
                              "-dump' >/dev/null 2>&1"),
            0);
  Control page;
  std::vector<Control> controls = PageControls(base + "-dump", m.page, &page);
  ASSERT_GT(controls.size(), 5u) << m.name << ": no " << m.page << " page in the dump";
  // Every control stands between the page's top and bottom: below it lie
  // the sheet's buttons, and a system that clips a page's children would
  // cut off whatever runs past it.
  for (const Control& c : controls)
    if (c.top < page.top || c.bottom > page.bottom)
      ADD_FAILURE() << m.name << ": " << c.line << "\n  runs off the page " << page.line;
  std::vector<Control> drawn, boxes;
  for (const Control& c : controls)
    if (c.groupBox)
      boxes.push_back(c);
    else if (c.right - c.left > 2 && c.bottom - c.top > 2)
      drawn.push_back(c);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t k = i + 1; k < boxes.size(); ++k)
      if (Overlap(boxes[i], boxes[k]) && !Holds(boxes[i], boxes[k]) && !Holds(boxes[k], boxes[i]))
        ADD_FAILURE() << m.name << ": the frame " << boxes[i].line << "\n  cuts the frame " << boxes[k].line;
  for (const Control& box : boxes)
    for (const Control& c : drawn)
      if (Overlap(box, c) && !InsideTheLines(box, c))
        ADD_FAILURE() << m.name << ": " << c.line << "\n  stands across the frame " << box.line;
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t k = i + 1; k < drawn.size(); ++k)
      if (Overlap(drawn[i], drawn[k]) && !SharesALineByDesign(drawn[i], drawn[k]))
        ADD_FAILURE() << m.name << ": " << drawn[i].line << "\n  lies over " << drawn[k].line;
  if (std::string(m.page) != "Paper/Quality") return;
  EXPECT_EQ(Shows(controls, 384), m.economode) << m.name << ": EconoMode";
  EXPECT_EQ(Shows(controls, 563), m.digitalImaging) << m.name << ": Digital Imaging";
  EXPECT_EQ(Shows(controls, 721), m.redEye) << m.name << ": Remove red eye";
}

// The 4600 offers economode as a print-quality group and, since it saves
// toner on colour pages too, as the EconoMode box, and red-eye reduction in
// its image-enhancement dialog; the 7200, the 4000 and the class driver have
// the EconoMode box, so no model's print-quality group stands empty.
INSTANTIATE_TEST_SUITE_P(Models, PaperQualityLayoutHost,
                         ::testing::Values(Model{"ClassQueue", nullptr, true, false, false},
                                           Model{"Office4000", "TOV Office 4000", true, false, false},
                                           Model{"Office4600", "TOV Office 4600 Color", true, true, false},
                                           Model{"Office7200", "TOV Office 7200 MFP", true, false, false},
                                           Model{"Office3300Shortcuts", "TOV Office 3300 Color", false, false, false,
                                                 "Printing Shortcuts"},
                                           Model{"Office4600Color", "TOV Office 4600 Color", false, false, false,
                                                 "Color"},
                                           Model{"Office3300Color", "TOV Office 3300 Color", false, false, false,
                                                 "Color"},
                                           Model{"Office7200Output", "TOV Office 7200 MFP", false, false, false,
                                                 "Output", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace paper_quality_layout_host_test
