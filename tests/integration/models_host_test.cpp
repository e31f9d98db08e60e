// A person installs the family's package, finds a driver for each model,
// adds a queue of each, opens its printing preferences and printer
// properties, and prints: each page shows its groups with their texts and
// the selections the settings hold, and each choice reaches the job the
// device receives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "job_reader.h"
#include "png_reader.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

struct Model {
  const char* queue;
  const char* driver;
  const char* gpd;
};

// The family's models, each with its queue in the shared root.
const Model kOffice{"Office", "TOV Office 4600 Color", "tov4600.gpd"};
const Model kFinisher{"Finisher", "TOV Office 7200 MFP", "tov7200.gpd"};
const Model kSimple{"Simple", "TOV Office 3300 Color", "tov3300.gpd"};

// What the installed root is made of: the newest change among the build's
// modules and the package's files.
std::string BuildStamp() {
  // The file clock's epoch may lie after today (its counts then are below
  // zero): the oldest time is the start.
  fs::file_time_type newest = fs::file_time_type::min();
  for (const char* dir : {TOV_OUTPUT_DIR, TOV_PACKAGE_DIR})
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && entry.last_write_time() > newest) newest = entry.last_write_time();
  return std::to_string(newest.time_since_epoch().count());
}

// The package installed once for the build (every test process of the
// binary shares it, made under a lock by the first): a queue of each model
// on a parallel port bound to the package's print processor, and "Plain", a
// queue of the family's driver on the system's processor on COM1. Empty when
// it could not be made.
const std::string& InstalledTemplate() {
  static const std::string path = [] {
    const fs::path base = fs::path(TOV_OUTPUT_DIR).parent_path() / "test-roots";
    fs::create_directories(base);
    const fs::path dir = base / ("models-" + BuildStamp());
    const int lock = open((base / "models.lock").c_str(), O_CREAT | O_RDWR, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return std::string();
    bool ok = fs::exists(dir / "ready");
    if (!ok) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(base))
        if (entry.is_directory() && entry.path().filename().string().rfind("models-", 0) == 0)
          fs::remove_all(entry.path(), ec);
      fs::create_directories(dir);
      const std::string host = tovtest::HostCommand(dir.string());
      ok = tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage((dir / "package").string()) + "' >/dev/null 2>&1") == 0;
      int port = 1;
      for (const Model& m : {kOffice, kFinisher, kSimple})
        ok = ok && tovtest::RunShell(host + "printer add " + m.queue + " --driver '" + m.driver + "' --port LPT" +
                                     std::to_string(port++) + ": --print-processor tovproc >/dev/null 2>&1") == 0;
      ok = ok && tovtest::RunShell(host + "printer add Plain --port COM1: >/dev/null 2>&1") == 0;
      // The simplified page lists the shortcut pool the queue's start-up
      // builds from the helper XML.
      ok = ok && tovtest::RunShell(host + "quickset rebuild Simple >/dev/null 2>&1") == 0;
      if (ok) std::ofstream(dir / "ready") << "installed\n";
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok ? dir.string() : std::string();
  }();
  return path;
}

// Copies the installed root into `to`: the modules (never written after the
// installation) as links, everything else as copies of its own.
bool CopyRoot(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path target = to / fs::relative(it->path(), from);
    if (it->path().filename() == "ready") continue;
    if (it->is_directory()) {
      fs::create_directories(target, ec);
    } else if (it->is_regular_file()) {
      if (it->path().extension() == ".so") fs::create_hard_link(it->path(), target, ec);
      if (it->path().extension() != ".so" || ec) {
        ec.clear();
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
      }
    }
    if (ec) return false;
  }
  return !ec;
}

// A case's own copy of the installed root.
class ModelsRoot {
 public:
  ModelsRoot() {
    ok_ = !InstalledTemplate().empty() && CopyRoot(InstalledTemplate(), root_.path());
    host_ = tovtest::HostCommand(root_.path());
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return root_.path(); }
  // Runs `tovhost ARGS`; its exit code, and what it printed in *out.
  int Host(const std::string& args, std::string* out = nullptr) {
    const std::string file = root_.path() + "/out" + std::to_string(++runs_) + ".txt";
    const int rc = tovtest::RunShell(host_ + args + " >'" + file + "' 2>&1");
    if (out) *out = tovtest::ReadFileBytes(file);
    return rc;
  }
  std::string Script(const std::string& text) {
    const std::string file = root_.path() + "/script" + std::to_string(++runs_) + ".ui";
    std::ofstream(file) << text;
    return file;
  }
  // The job a print left on the port's folder ("LPT1_", "COM1_").
  std::string Job(const std::string& port) const { return tovtest::PortJob(root_.path(), port); }

 private:
  tovtest::TempRoot root_;
  std::string host_;
  bool ok_ = false;
  int runs_ = 0;
};

// Every dump file of the folder, joined.
std::string Dumps(const std::string& folder) {
  std::string all;
  if (!fs::exists(folder)) return all;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) all += tovtest::ReadFileBytes(file.string());
  return all;
}

// The dump line of the control `id` on the page whose dialog is titled
// `page` (its last showing); empty when the page or control is missing.
std::string Control(const std::string& dumps, const std::string& page, int id) {
  const size_t at = dumps.rfind("#32770 id=0 \"" + page + "\"");
  if (at == std::string::npos) return {};
  const size_t end = dumps.find("#32770 id=0 ", at + 1);
  const std::string body = dumps.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const size_t line = body.find(" id=" + std::to_string(id) + " ");
  if (line == std::string::npos) return {};
  const size_t start = body.rfind('\n', line) + 1;
  return body.substr(start, body.find('\n', line) - start);
}

// The items of a combo or list line, as the dump quotes them.
std::vector<std::string> Items(const std::string& line) {
  std::vector<std::string> out;
  const size_t open = line.find("items=[");
  if (open == std::string::npos) return out;
  const size_t close = line.find("] sel=", open);
  const std::string list = line.substr(open + 7, close - open - 7);
  static const std::regex quoted("\"((?:[^\"\\\\]|\\\\.)*)\"");
  for (std::sregex_iterator it(list.begin(), list.end(), quoted), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The document features (those that are no printer property) of a model's
// description file and its common include.
std::vector<std::string> DocumentFeatures(const std::string& gpd) {
  std::vector<std::string> features;
  for (const std::string& file : {gpd, std::string("tovcommon.gpi")}) {
    const std::string text = tovtest::ReadFileBytes(std::string(TOV_PACKAGE_DIR) + "/" + file);
    static const std::regex feature("\\*Feature: *([A-Za-z0-9_]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), feature), end; it != end; ++it) {
      const size_t from = size_t(it->position(0));
      const size_t next = text.find("*Feature:", from + 1);
      const std::string block = text.substr(from, next == std::string::npos ? std::string::npos : next - from);
      if (block.find("PRINTER_PROPERTY") == std::string::npos) features.push_back((*it)[1]);
    }
  }
  return features;
}

// Sheets the count of BeginPage operators of a job's PCL XL stream.
int Sheets(const std::string& job, std::string* error) {
  const auto stream = tovtest::ParseJobPclxl(job, error);
  if (!stream) return -1;
  int pages = 0;
  for (const pclxltest::Operator& op : stream->operators)
    if (op.id == 0x43) ++pages;  // BeginPage
  return pages;
}

TEST(ModelsHost, DriverListNamesEachModelAndItsDescription) {
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  std::string out;
  ASSERT_EQ(root.Host("driver list", &out), 0) << out;
  EXPECT_NE(out.find("TOV PCL XL Class Driver\ttov.gpd\n"), std::string::npos) << out;
  for (const Model& m : {kOffice, kFinisher, kSimple})
    EXPECT_NE(out.find(std::string(m.driver) + "\t" + m.gpd + "\n"), std::string::npos) << out;
  // A driver that is not installed is refused with its name.
  EXPECT_EQ(root.Host("printer add Other --driver 'TOV Office 9999' --port LPT3:", &out), 1);
  EXPECT_EQ(out, "printer add: no driver \"TOV Office 9999\" is installed (see driver list)\n");
  ASSERT_EQ(root.Host("printer list", &out), 0);
  EXPECT_NE(out.find("Office\tTOV Office 4600 Color\tLPT1:"), std::string::npos) << out;
  EXPECT_NE(out.find("Plain\tTOV PCL XL Class Driver\tCOM1:"), std::string::npos) << out;
}

struct SheetCase {
  Model model;
  std::vector<std::string> pages;  // the pages the script visits, each dumped
};

class ModelSheets : public ::testing::TestWithParam<SheetCase> {};

// The printing preferences of each model, every page visited: the pages the
// model offers, their lists with texts, and the tree with every document
// feature of the model.
TEST_P(ModelSheets, PreferencesShowThePagesWithTheirSettings) {
  const SheetCase& c = GetParam();
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  std::string script = std::string("sheet caption~\"") + c.model.queue + "\" : ";
  for (const std::string& page : c.pages) script += "page \"" + page + "\"; dump; ";
  script += "click IDOK\n";
  const std::string dumpDir = root.path() + "/dump";
  std::string out;
  ASSERT_EQ(root.Host(std::string("properties --dump ") + c.model.queue + " --ui-script '" + root.Script(script) +
                          "' --ui-dump '" + dumpDir + "' --dump-tree",
                      &out),
            0)
      << out;
  EXPECT_NE(out.find("result ok"), std::string::npos) << out;
  const std::string dumps = Dumps(dumpDir);
  for (const std::string& page : c.pages)
    EXPECT_NE(dumps.find("\"" + page + "\""), std::string::npos) << "page " << page;
  // No list or combo of any page holds an entry without a text.
  std::istringstream lines(dumps);
  for (std::string line; std::getline(lines, line);) {
    const size_t kind = line.find_first_not_of(' ');
    if (line.find(" visible") == std::string::npos || kind == std::string::npos ||
        (line.compare(kind, 9, "ComboBox ") != 0 && line.compare(kind, 8, "ListBox ") != 0))
      continue;
    for (const std::string& item : Items(line)) EXPECT_FALSE(item.empty()) << line;
  }
  // The tree lists every document feature the model describes.
  for (const std::string& feature : DocumentFeatures(c.model.gpd))
    EXPECT_NE(out.find("\ntree " + feature + " dmpub "), std::string::npos) << feature << "\n" << out;

  if (std::string(c.model.queue) == "Office") {
    // Paper/Quality: the trays and the print-quality group at the settings' choice.
    EXPECT_EQ(Items(Control(dumps, "Paper/Quality", 433)),
              (std::vector<std::string>{"Automatically select", "Tray 1", "Tray 2"}));
    const std::string quality = Control(dumps, "Paper/Quality", 382);
    EXPECT_NE(quality.find(" visible"), std::string::npos) << quality;
    EXPECT_EQ(Items(quality), (std::vector<std::string>{"Best", "Normal", "EconoMode"}));
    EXPECT_NE(quality.find("sel=1"), std::string::npos) << quality;
    // Finishing: portrait checked as the settings say, the layouts and orders named.
    EXPECT_NE(Control(dumps, "Finishing", 536).find("check=1"), std::string::npos) << Control(dumps, "Finishing", 536);
    EXPECT_NE(Control(dumps, "Finishing", 538).find("check=0"), std::string::npos) << Control(dumps, "Finishing", 538);
    const std::vector<std::string> nup = Items(Control(dumps, "Finishing", 390));
    ASSERT_GE(nup.size(), 6u) << Control(dumps, "Finishing", 390);
    EXPECT_EQ(std::vector<std::string>(nup.begin(), nup.begin() + 6),
              (std::vector<std::string>{"1 page per sheet", "2 pages per sheet", "4 pages per sheet",
                                        "6 pages per sheet", "9 pages per sheet", "16 pages per sheet"}));
    EXPECT_EQ(Items(Control(dumps, "Finishing", 261)),
              (std::vector<std::string>{"Right, then Down", "Down, then Right", "Left, then Down", "Down, then Left"}));
  }
  if (std::string(c.model.queue) == "Simple") {
    EXPECT_EQ(dumps.find("\"Paper/Quality\""), std::string::npos) << "the simplified page takes its place";
    for (const char* shortcut : {"General Everyday Printing", "Two-Sided (Duplex) Printing", "Factory Defaults"})
      EXPECT_NE(dumps.find(shortcut), std::string::npos) << shortcut;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Family, ModelSheets,
    ::testing::Values(SheetCase{kOffice, {"Paper/Quality", "Effects", "Finishing", "Output", "Color", "Advanced"}},
                      SheetCase{kFinisher, {"Paper/Quality", "Effects", "Finishing", "Output", "Advanced"}},
                      SheetCase{kSimple, {"Printing Shortcuts", "Advanced"}}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.model.queue); });

// The printer properties of each model: the Device Settings tree with the
// model's installable options, each named.
class ModelDevice : public ::testing::TestWithParam<Model> {};

TEST_P(ModelDevice, PrinterPropertiesListTheInstallableOptions) {
  const Model& m = GetParam();
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  const std::string dumpDir = root.path() + "/dump";
  std::string out;
  ASSERT_EQ(root.Host(std::string("properties --dump ") + m.queue + " --device --ui-script '" +
                          root.Script(std::string("sheet caption~\"") + m.queue +
                                      "\" : page \"Device Settings\"; dump; click IDOK\n") +
                          "' --ui-dump '" + dumpDir + "'",
                      &out),
            0)
      << out;
  const std::string dumps = Dumps(dumpDir);
  EXPECT_NE(dumps.find("\"Device Settings\""), std::string::npos) << dumps.substr(0, 2000);
  for (const char* option : {"Duplex Unit (for 2-Sided Printing)", "Printer Memory"})
    EXPECT_NE(dumps.find(option), std::string::npos) << option;
  if (std::string(m.queue) == "Office") {
    for (const char* option : {"Optional Tray 3", "Optional Tray 4", "Printer Hard Disk", "Secure Printing"})
      EXPECT_NE(dumps.find(option), std::string::npos) << option;
  }
  if (std::string(m.queue) == "Finisher") {
    for (const char* option : {"Accessory Output Bin", "Stapling Unit", "Punch Unit", "Mailbox Mode", "Job Accounting"})
      EXPECT_NE(dumps.find(option), std::string::npos) << option;
  }
}

INSTANTIATE_TEST_SUITE_P(Family, ModelDevice, ::testing::Values(kOffice, kFinisher, kSimple),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.queue); });

// `print --test-page --emf --nup N` puts N pages on each side of a sheet,
// through the package's processor and through the system's.
struct NupCase {
  const char* queue;
  const char* port;
  int nup;
  int pages;
  int sheets;
};

class PrintNup : public ::testing::TestWithParam<NupCase> {};

TEST_P(PrintNup, PagesShareTheSheets) {
  const NupCase& c = GetParam();
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  std::string out;
  ASSERT_EQ(root.Host(std::string("print ") + c.queue + " --test-page --emf --pages " + std::to_string(c.pages) +
                          " --nup " + std::to_string(c.nup),
                      &out),
            0)
      << out;
  std::string error;
  EXPECT_EQ(Sheets(root.Job(c.port), &error), c.sheets) << error;
}

INSTANTIATE_TEST_SUITE_P(Processors, PrintNup,
                         ::testing::Values(NupCase{"Office", "LPT1_", 2, 3, 2}, NupCase{"Office", "LPT1_", 4, 4, 1},
                                           NupCase{"Office", "LPT1_", 6, 7, 2}, NupCase{"Office", "LPT1_", 9, 9, 1},
                                           NupCase{"Office", "LPT1_", 16, 17, 2}, NupCase{"Plain", "COM1_", 4, 4, 1}),
                         [](const ::testing::TestParamInfo<NupCase>& info) {
                           return std::string(info.param.queue) + "Nup" + std::to_string(info.param.nup);
                         });

// The paper of a page preview: a rectangle framed in black one pixel wide,
// white just inside its corner, its top edge and both sides at least 10
// pixels long, found inside `area` of the picture (its bottom may lie under
// another control). Empty when there is none.
std::optional<RECT> PaperFrame(const tovtest::Png& png, RECT area) {
  area.left = std::max<LONG>(area.left, 0), area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, png.width), area.bottom = std::min<LONG>(area.bottom, png.height);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  auto blackRun = [&](LONG x, LONG y, int dx, int dy) {
    LONG n = 0;
    while (x >= area.left && x < area.right && y >= area.top && y < area.bottom && png.At(x, y) == black)
      x += dx, y += dy, ++n;
    return n;
  };
  for (LONG y = area.top; y + 1 < area.bottom; ++y)
    for (LONG x = area.left; x + 1 < area.right; ++x) {
      if (png.At(x, y) != black || (x > area.left && png.At(x - 1, y) == black)) continue;
      const LONG w = blackRun(x, y, 1, 0), h = blackRun(x, y, 0, 1);
      if (w < 10 || h < 10 || blackRun(x + w - 1, y, 0, 1) < h || png.At(x + 1, y + 1) != white) continue;
      return RECT{x, y, x + w, y + h};
    }
  return std::nullopt;
}

// `preview show` writes what a page's preview shows for the queue's
// settings, through the page's own record and the one painter: a valid
// picture of the page's canvas with the paper's frame in it, upright (the
// queue's pages are portrait).
class PreviewShow : public ::testing::TestWithParam<const char*> {};

TEST_P(PreviewShow, PaintsWhatThePagesPreviewShows) {
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  const std::string png = root.path() + "/" + GetParam() + ".png";
  std::string out;
  ASSERT_EQ(root.Host(std::string("preview show Office --page ") + GetParam() + " --png '" + png + "'", &out), 0)
      << out;
  EXPECT_EQ(tovtest::RunShell("pngcheck -q '" + png + "' >/dev/null 2>&1"), 0);
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(png, &picture));
  const auto frame = PaperFrame(picture, RECT{0, 0, picture.width, picture.height});
  ASSERT_TRUE(frame) << "no paper in " << png;
  EXPECT_LT(frame->right - frame->left, frame->bottom - frame->top);
}

INSTANTIATE_TEST_SUITE_P(Pages, PreviewShow, ::testing::Values("finishing", "paper"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The page numbers of a preview picture: blue shapes at least 12 pixels
// high (the page's own blue letter is shorter) that are not a solid bar
// (the page's chart has one). Width says nothing: a "1" is a thin stroke in
// many sans faces, and the first page's number may touch the chart's bar.
int PageNumbersIn(const tovtest::Png& png) {
  std::vector<char> seen(size_t(png.width) * size_t(png.height), 0);
  auto blue = [&](int x, int y) {
    const COLORREF c = png.At(x, y);
    return GetBValue(c) > 200 && GetRValue(c) < 100 && GetGValue(c) < 100;
  };
  int figures = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      if (seen[size_t(y) * png.width + x] || !blue(x, y)) continue;
      std::vector<POINT> stack{{x, y}};
      seen[size_t(y) * png.width + x] = 1;
      LONG left = x, right = x, top = y, bottom = y;
      long area = 0;
      while (!stack.empty()) {
        const POINT p = stack.back();
        stack.pop_back();
        ++area;
        left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y),
        bottom = std::max(bottom, p.y);
        const POINT next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
        for (const POINT& q : next) {
          if (q.x < 0 || q.y < 0 || q.x >= png.width || q.y >= png.height) continue;
          char& mark = seen[size_t(q.y) * png.width + q.x];
          if (!mark && blue(q.x, q.y)) mark = 1, stack.push_back(q);
        }
      }
      const long w = right - left + 1, h = bottom - top + 1;
      if (h >= 12 && area < w * h) ++figures;
    }
  return figures;
}

// A document's settings that a sheet saved with several pages per sheet
// keep them when a sheet opens with them again, though the queue's quick
// set has one page per sheet: the Finishing preview draws that many pages.
struct HandedNup {
  int option, code, pages;
};
class PreviewShowHanded : public ::testing::TestWithParam<HandedNup> {};

TEST_P(PreviewShowHanded, TheHandedPagesPerSheetAreDrawn) {
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  const std::string saved = root.path() + "/saved.dm";
  std::string out;
  // The queue's quick sets, as its first opening leaves them: the sheet
  // applies the current one again when it opens.
  ASSERT_EQ(root.Host("quickset rebuild Office", &out), 0) << out;
  const std::string choose = root.Script("sheet caption~\"Office\" : page \"Finishing\"; select 390 " +
                                         std::to_string(GetParam().option) + "; click IDOK");
  ASSERT_EQ(root.Host("properties --dump Office --ui-script '" + choose + "' --devmode-out '" + saved + "'", &out), 0)
      << out;
  ASSERT_NE(out.find("NUpChoice @2980 = " + std::to_string(GetParam().code) + "\n"), std::string::npos) << out;
  const std::string png = root.path() + "/finishing.png";
  ASSERT_EQ(root.Host("preview show Office --page finishing --devmode-in '" + saved + "' --png '" + png + "'", &out),
            0)
      << out;
  tovtest::Png picture;
  ASSERT_TRUE(tovtest::ReadPng(png, &picture));
  EXPECT_EQ(PageNumbersIn(picture), GetParam().pages) << png;
}

INSTANTIATE_TEST_SUITE_P(Pages, PreviewShowHanded,
                         ::testing::Values(HandedNup{1, 2, 2}, HandedNup{2, 3, 4}),
                         [](const ::testing::TestParamInfo<HandedNup>& info) {
                           return "Nup" + std::to_string(info.param.pages);
                         });

// One sheet run with pictures: every page with a preview shows its paper,
// framed, inside its visible canvas (the place the window dump gives).
// The dump and the picture of each step of a script run, by the step's
// number ("step3"), from the folders given to --ui-dump and --ui-png.
void StepFiles(const std::string& dumps, const std::string& pictures, std::map<std::string, std::string>* dumpOf,
               std::map<std::string, std::string>* pngOf) {
  static const std::regex step(".*-(step[0-9]+)\\.(txt|png)");
  for (const std::string& folder : {dumps, pictures})
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::smatch m;
      const std::string name = entry.path().filename().string();
      if (std::regex_match(name, m, step)) (*(m[2] == "txt" ? dumpOf : pngOf))[m[1]] = entry.path().string();
    }
}

TEST(ModelsHost, EachPagesPreviewIsDrawnInTheSheetsPictures) {
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  const std::vector<std::string> pages = {"Paper/Quality", "Effects", "Finishing", "Output", "Color"};
  std::string script = "sheet caption~\"Office\" : ";
  for (const std::string& page : pages) script += "page \"" + page + "\"; dump; ";
  script += "click IDCANCEL\n";
  const std::string dumps = root.path() + "/dump", pictures = root.path() + "/png";
  std::string out;
  ASSERT_EQ(root.Host("properties --dump Office --ui-script '" + root.Script(script) + "' --ui-dump '" + dumps +
                          "' --ui-png '" + pictures + "'",
                      &out),
            0)
      << out;
  std::map<std::string, std::string> dumpOf, pngOf;
  StepFiles(dumps, pictures, &dumpOf, &pngOf);
  ASSERT_EQ(dumpOf.size(), pages.size());
  const auto rectOf = tovtest::DumpLineRect;
  for (const auto& [when, dumpFile] : dumpOf) {
    const std::string tree = tovtest::ReadFileBytes(dumpFile);
    SCOPED_TRACE(when);
    ASSERT_TRUE(pngOf.count(when));
    EXPECT_EQ(tovtest::RunShell("pngcheck -q '" + pngOf[when] + "' >/dev/null 2>&1"), 0);
    // The sheet's own place is the first line; the picture starts below a
    // 20-pixel caption band. The canvas is the visible one of the page on
    // show (the pages shown before stay, hidden).
    const RECT sheet = rectOf(tree.substr(0, tree.find('\n')));
    std::optional<RECT> canvas;
    std::istringstream lines(tree);
    bool pageShown = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("#32770 id=0 ") != std::string::npos) pageShown = line.find(" visible") != std::string::npos;
      if (pageShown && !canvas &&
          (line.find("Button id=442 ") != std::string::npos || line.find("Button id=441 ") != std::string::npos) &&
          line.find(" visible") != std::string::npos) {
        RECT r = rectOf(line);
        r = RECT{r.left - sheet.left, r.top + 20 - sheet.top, r.right - sheet.left, r.bottom + 20 - sheet.top};
        canvas = r;
      }
    }
    ASSERT_TRUE(canvas) << "no visible preview canvas\n" << tree;
    tovtest::Png picture;
    ASSERT_TRUE(tovtest::ReadPng(pngOf[when], &picture));
    EXPECT_TRUE(PaperFrame(picture, *canvas))
        << "no paper inside the canvas (" << canvas->left << "," << canvas->top << ")-(" << canvas->right << ","
        << canvas->bottom << ") of " << pngOf[when];
  }
}

// The Printing Shortcuts page of a model, each of its shortcuts picked in
// turn: every row on show has its title, and every picture on show (a row's
// and the shortcut's own) shows something other than a blank square.
struct ShortcutsCase {
  Model model;
  int list;  // the shortcut chooser
  std::vector<std::string> shortcuts;
  int minRows, minPictures;  // per shortcut (the simplified page has no row pictures)
};

class ShortcutsPage : public ::testing::TestWithParam<ShortcutsCase> {};

TEST_P(ShortcutsPage, EachRowHasItsTitleAndPicture) {
  const ShortcutsCase& c = GetParam();
  ModelsRoot root;
  ASSERT_TRUE(root.ok());
  std::string script = std::string("sheet caption~\"") + c.model.queue + "\" : page \"Printing Shortcuts\"; ";
  for (const std::string& shortcut : c.shortcuts)
    script += "select " + std::to_string(c.list) + " \"" + shortcut + "\"; dump; ";
  script += "click IDCANCEL\n";
  const std::string dumps = root.path() + "/dump", pictures = root.path() + "/png";
  std::string out;
  ASSERT_EQ(root.Host(std::string("properties --dump ") + c.model.queue + " --ui-script '" + root.Script(script) +
                          "' --ui-dump '" + dumps + "' --ui-png '" + pictures + "'",
                      &out),
            0)
      << out;
  std::map<std::string, std::string> dumpOf, pngOf;
  StepFiles(dumps, pictures, &dumpOf, &pngOf);
  ASSERT_EQ(dumpOf.size(), c.shortcuts.size());
  const auto rectOf = tovtest::DumpLineRect;
  for (const auto& [when, dumpFile] : dumpOf) {
    SCOPED_TRACE(when);
    const std::string tree = tovtest::ReadFileBytes(dumpFile);
    ASSERT_TRUE(pngOf.count(when));
    tovtest::Png picture;
    ASSERT_TRUE(tovtest::ReadPng(pngOf[when], &picture));
    const RECT sheet = rectOf(tree.substr(0, tree.find('\n')));
    // The pixels inside a control's place on the picture (below the sheet's
    // 20-pixel caption band) that are neither white nor the page's face.
    auto inked = [&](const RECT& r) {
      const int left = r.left - sheet.left, top = r.top + 20 - sheet.top;
      const COLORREF face = picture.At(left - 2, top);
      int count = 0;
      for (int y = top; y < r.bottom + 20 - sheet.top && y < picture.height; ++y)
        for (int x = left; x < r.right - sheet.left && x < picture.width; ++x) {
          const COLORREF p = picture.At(x, y);
          if (p != face && p != RGB(255, 255, 255)) ++count;
        }
      return count;
    };
    int rows = 0, rowPictures = 0;
    std::istringstream lines(tree);
    static const std::regex control("^ *(Static|Button) id=([0-9]+) (\"(?:[^\"\\\\]|\\\\.)*\")");
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (line.find(" visible") == std::string::npos || !std::regex_search(line, m, control)) continue;
      const int id = std::stoi(m[2]);
      if ((id >= 684 && id <= 693) || id == 653 || id == 657) {
        ++rowPictures;
        EXPECT_GT(inked(rectOf(line)), 40) << "a blank row picture in " << pngOf[when] << "\n" << line;
      } else if (id == 632) {
        EXPECT_GT(inked(rectOf(line)), 100) << "a blank shortcut picture in " << pngOf[when] << "\n" << line;
      } else if (m[1] == "Static" && id >= 500 && id < 572) {
        ++rows;
        EXPECT_NE(m[3], "\"\"") << "a row without its title\n" << line;
      }
    }
    EXPECT_GE(rows, c.minRows) << tree;
    EXPECT_GE(rowPictures, c.minPictures) << tree;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Family, ShortcutsPage,
    ::testing::Values(ShortcutsCase{kOffice, 572,
                                    {"General Everyday Printing", "Two-Sided (Duplex) Printing", "Economy Printing"},
                                    1, 2},
                      ShortcutsCase{kSimple, 956, {"General Everyday Printing", "Two-Sided (Duplex) Printing"}, 2, 0}),
    [](const ::testing::TestParamInfo<ShortcutsCase>& info) { return std::string(info.param.model.queue); });

}  // namespace
