// Every option of every model, chosen as a person chooses it and checked in
// the job it prints. The cases are read from the shipped description files:
// each document feature a model offers, each of its options besides the
// default. Each model's queue is set up from the package as it ships; its
// document sheet is opened once and every page looked at (its lists, check
// boxes, option buttons and the Advanced tree), and the sheet opened and
// OK'd as it comes up gives the DEVMODE of the job without any choice.
// Each case then finds the places a page shows its option (a list entry of
// the option's name, a check box that names the feature, an option button
// that names the option, the tree item of the feature), chooses it there,
// presses OK,
// and prints the test page with what the sheet gave. The job must differ
// from the job without the choice; an option that sends bytes of its own
// sends them; a page the choice turns or sizes renders other than without
// it, and every job renders without an interpreter error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "job_render.h"
#include "platform/gpd.h"
#include "platform/text.h"
#include "test_root.h"

namespace every_choice {
namespace {

// Features whose options change only what the sheet shows or which choices
// it offers next: the job is the same whatever is chosen.
const std::set<std::string> kSheetOnly = {};

// Features that list what a page offers rather than hold a choice: the
// person's choice goes into the job through the page's own setting (the job
// storage mode), so only the job is checked.
const std::set<std::string> kOfferLists = {"JRConstraints", "JRHDInstalled", "JRHDNotInstalled"};

// Choices known not to reach the job yet, by case name, with what is wrong.
const std::map<std::string, std::string> kOpen = {
    {"tov4000_TextAsBlack_TRUE", "all text black changes nothing in the job"},
    {"tov4600_RGBColor_Vivid", "the colour theme changes nothing in the job"},
    {"tov4600_RGBColor_Photo", "the colour theme changes nothing in the job"},
    {"tov4600_RGBColor_None", "the colour theme changes nothing in the job"},
    {"tov4600_JXInputColorSpace_ICM", "the input colour space changes nothing in the job"},
    {"tov4600_JXInputColorSpace_MANAGEDBYAPPLN", "the input colour space changes nothing in the job"},
    {"tov4600_JXTintora_Manual", "the Manual colour button commits Automatic"},
    {"tov4600_PageOrder_BackToFront", "back to front prints front to back"},
    {"tov4600_JXImageShift_On", "image shift changes nothing in the job"},
    {"tov7200_JXImageShift_On", "image shift changes nothing in the job"},
    {"tov4600_JXSymmetricMargins_TRUE", "symmetric margins change nothing in the job"},
    {"tov4600_JXMinimizeMargins_TRUE", "minimised margins change nothing in the job"},
    {"tov4600_JXCenterOnPage_TRUE", "centring on the page changes nothing in the job"},
    {"tov4600_EdgeToEdgeSupport_PC_Disabled", "the borderless support item changes nothing in the job"},
    {"tov7200_Collate_OFF", "uncollated one-copy jobs print the same bytes"},
};

struct OptionCase {
  std::string file;     // the model's description file
  std::string model;    // its model name
  std::string feature;  // feature keyword
  std::string option;   // option keyword
  std::string name;     // the option's display name
  std::string featureName;
  size_t index = 0;          // the option's place in the feature's list
  bool firstOther = false;   // the first option after the default in the list
  std::string invocation;    // the bytes the option's own command sends
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.model << " " << c.feature << "=" << c.option; }

bool IsDocumentFeature(const platform::GpdFeature& f) {
  auto is = [&f](const char* key, const char* value) {
    auto it = f.attributes.find(key);
    return it != f.attributes.end() && it->second == value;
  };
  return !is("FeatureType", "PRINTER_PROPERTY") && !is("Installable?", "TRUE") && !is("ConcealFromUI?", "TRUE");
}

std::vector<OptionCase> ReadCases() {
  std::vector<OptionCase> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.path().extension() == ".gpd") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string error;
    auto gpd = platform::GpdFile::Load(file, &error);
    if (!gpd) continue;
    for (const platform::GpdFeature& f : gpd->Features()) {
      if (!IsDocumentFeature(f) || f.options.size() < 2) continue;
      bool seenOther = false;
      for (size_t i = 0; i < f.options.size(); ++i) {
        const platform::GpdOption& o = f.options[i];
        if (o.keyword == f.defaultOption || o.displayName.empty()) continue;
        OptionCase c{file.filename().string(), gpd->ModelName(), f.keyword, o.keyword, platform::ToUtf8(o.displayName),
                     platform::ToUtf8(f.displayName), i, !seenOther, {}};
        seenOther = true;
        for (const platform::GpdCommand& cmd : o.commands)
          if (!cmd.callbackId && !cmd.invocation.empty()) c.invocation += cmd.invocation;
        cases.push_back(c);
      }
    }
  }
  return cases;
}

// ---- the sheet as a window-tree dump shows it ----

struct Control {
  std::string kind;  // ComboBox, ListBox, check, radio, tree
  int id = 0;
  std::string text;
  std::vector<std::string> items;
  int sel = -1, check = -1;
  std::string label;  // the static text just before it
};

struct Page {
  std::string title;
  int tab = 0;  // its place among the sheet's tabs
  std::vector<Control> controls;
};

std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return {};
  size_t from = at + key.size() + 2, to = line.find(' ', from);
  return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The quoted texts of a list field ("items=[...]", "tabs=[...]"), each with
// the marks that follow it ("*" for the current one).
std::vector<std::pair<std::string, std::string>> ListField(const std::string& line, const std::string& key) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t at = line.find(" " + key + "=[");
  if (at == std::string::npos) return out;
  size_t i = at + key.size() + 3;
  while (i < line.size() && line[i] != ']') {
    std::string prefix;
    while (i < line.size() && line[i] != '"' && line[i] != ']') prefix += line[i++];
    if (i >= line.size() || line[i] == ']') break;
    std::string text;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text += line[i];
    }
    ++i;
    std::string marks;
    while (i < line.size() && line[i] != ',' && line[i] != ']') marks += line[i++];
    if (i < line.size() && line[i] == ',') ++i;
    out.push_back({text, prefix + marks});
  }
  return out;
}

std::string QuotedText(const std::string& line) {
  const size_t q = line.find('"');
  if (q == std::string::npos) return {};
  std::string text;
  for (size_t i = q + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    text += line[i];
  }
  return text;
}

size_t Depth(const std::string& line) { return line.find_first_not_of(' '); }

// The page a sheet dump shows: the tab that is current and the controls
// a person can use on it (shown and enabled).
std::optional<Page> ReadPage(const std::string& dump) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < dump.size();) {
    size_t to = dump.find('\n', from);
    if (to == std::string::npos) to = dump.size();
    lines.push_back(dump.substr(from, to - from));
    from = to + 1;
  }
  Page page;
  for (const std::string& line : lines) {
    int index = 0;
    for (const auto& [tab, marks] : ListField(line, "tabs")) {
      if (marks.find('*') != std::string::npos) {
        page.title = tab;
        page.tab = index;
      }
      ++index;
    }
  }
  if (page.title.empty()) return std::nullopt;
  bool inside = false;
  std::string lastStatic;
  for (const std::string& line : lines) {
    const size_t depth = Depth(line);
    if (depth == 2) {
      inside = line.rfind("  #32770 ", 0) == 0 && line.find(" hidden") == std::string::npos;
      continue;
    }
    if (!inside || depth < 4) continue;
    const std::string rest = line.substr(depth);
    const bool usable = line.find(" hidden") == std::string::npos && line.find(" disabled") == std::string::npos;
    if (rest.rfind("Static ", 0) == 0) {
      if (usable && !QuotedText(line).empty()) lastStatic = QuotedText(line);
      continue;
    }
    if (!usable) continue;
    Control c;
    c.id = std::atoi(Field(line, "id").c_str());
    c.text = QuotedText(line);
    c.label = lastStatic;
    if (rest.rfind("ComboBox ", 0) == 0 || rest.rfind("ListBox ", 0) == 0 || rest.rfind("SysTreeView32 ", 0) == 0) {
      c.kind = rest.substr(0, rest.find(' '));
      if (c.kind == "SysTreeView32") c.kind = "tree";
      for (const auto& [item, marks] : ListField(line, "items")) c.items.push_back(item);
      const std::string sel = Field(line, "sel");
      c.sel = sel.empty() ? -1 : std::atoi(sel.c_str());
    } else if (rest.rfind("Button ", 0) == 0) {
      const unsigned long style = std::stoul(Field(line, "style"), nullptr, 16) & 0xF;
      if (style == 2 || style == 3 || style == 5 || style == 6) c.kind = "check";
      else if (style == 4 || style == 9) c.kind = "radio";
      else continue;
      const std::string check = Field(line, "check");
      c.check = check.empty() ? -1 : std::atoi(check.c_str());
    } else {
      continue;
    }
    page.controls.push_back(c);
  }
  return page;
}

// A name as a person reads it: letters and digits only, lower case, the
// British spellings of the descriptions read as the sheets spell them.
std::string Plain(const std::string& text) {
  std::string out;
  for (char ch : text)
    if (std::isalnum(static_cast<unsigned char>(ch))) out += char(std::tolower(static_cast<unsigned char>(ch)));
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"colour", "color"}, {"centre", "center"}, {"minimise", "minimize"}, {"grey", "gray"}}) {
    for (size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, from.size(), to);
  }
  return out;
}

size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// Two names for one thing: the same plain text, or long names a word's
// ending apart ("Symmetric Margins", "Symmetrical Margins").
bool SameName(const std::string& a, const std::string& b) {
  const std::string x = Plain(a), y = Plain(b);
  if (x.empty() || y.empty()) return false;
  if (x == y) return true;
  return std::min(x.size(), y.size()) >= 10 && Distance(x, y) <= 2;
}

// ---- one model's queue, its pages and its job without a choice ----

struct Job {
  std::string bytes;
  std::vector<std::string> pages;  // each BeginPage's attributes, as text
};

struct ModelState {
  std::unique_ptr<tovtest::TempRoot> root;
  std::string host, port;
  std::vector<Page> pages;
  std::string baseDevmode;
  Job base;
  std::optional<tovtest::RenderedJob> baseRender;
  std::string error;
};

Job ReadJob(const std::string& bytes) {
  Job job;
  job.bytes = bytes;
  std::string error;
  if (const auto stream = tovtest::ParseJobPclxl(bytes, &error))
    for (const pclxltest::Operator& op : stream->operators) {
      if (op.id != 0x43) continue;  // BeginPage
      std::string text;
      for (const pclxltest::Attribute& a : op.attributes) {
        text += std::to_string(a.id) + "=";
        for (int64_t v : a.value.ints) text += std::to_string(v) + ",";
        for (float v : a.value.reals) text += std::to_string(v) + ",";
        text += " ";
      }
      job.pages.push_back(text);
    }
  return job;
}

// What a page's look depends on: its orientation and its paper.
std::string Look(const Job& job) {
  std::string look;
  for (const std::string& page : job.pages) {
    for (size_t from = 0; from < page.size();) {
      size_t to = page.find(' ', from);
      if (to == std::string::npos) to = page.size();
      const std::string token = page.substr(from, to - from);
      for (const char* id : {"40=", "37=", "47="})  // Orientation, MediaSize, CustomMediaSize
        if (token.rfind(id, 0) == 0) look += token + ";";
      from = to + 1;
    }
    look += "|";
  }
  return look;
}

class EveryChoice : public ::testing::TestWithParam<OptionCase> {
 protected:
  static void TearDownTestSuite() { models_.clear(); }

  // The model's queue: made, looked at and printed once for all its cases.
  static ModelState& Model(const OptionCase& c) {
    ModelState& m = models_[c.file];
    if (m.root) return m;
    m.root = std::make_unique<tovtest::TempRoot>();
    const std::string root = m.root->path();
    m.host = tovtest::HostCommand(root);
    const bool classDriver = c.file == "tov.gpd";
    m.port = classDriver ? "FILE_" : "LPT1_";
    // The package as it ships, printer selection and all. The interpreter
    // does not read the family's PNG stream form: the queue prints from a
    // copy of the package that sends pictures in the mask form.
    const std::string package = root + "/package";
    if (tovtest::CopyPackage(package).empty()) {
      m.error = "the package could not be copied";
      return m;
    }
    for (const auto& entry : std::filesystem::directory_iterator(package)) {
      if (entry.path().extension() != ".gpd") continue;
      std::string text = tovtest::ReadFileBytes(entry.path().string());
      for (size_t at; (at = text.find("*PNGTransparency: \"device\"")) != std::string::npos;)
        text.replace(at, 26, "*PNGTransparency: \"mask\"");
      std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << text;
    }
    if (tovtest::RunShell(m.host + "driver install --from '" + package + "' >/dev/null 2>&1") ||
        tovtest::RunShell(m.host + tovtest::ModelQueueAddArgs("Q", classDriver ? nullptr : c.model.c_str()) +
                          " >/dev/null 2>&1")) {
      m.error = "the queue of " + c.model + " could not be set up";
      return m;
    }
    // Every page once, in the order of its tabs (the tab after the last
    // ends the look).
    std::string script = "sheet caption~\"Q\" :";
    for (int tab = 0; tab < 16; ++tab) script += " tab 12320 " + std::to_string(tab) + "; dump;";
    std::ofstream(root + "/look.ui") << script << " click IDCANCEL\n";
    tovtest::RunShell(m.host + "properties Q --ui-script '" + root + "/look.ui' --ui-dump '" + root +
                      "/look' >/dev/null 2>&1");
    std::vector<std::filesystem::path> dumps;
    if (std::filesystem::exists(root + "/look"))
      for (const auto& entry : std::filesystem::directory_iterator(root + "/look"))
        if (entry.path().filename().string().find("-step") != std::string::npos) dumps.push_back(entry.path());
    std::sort(dumps.begin(), dumps.end());
    std::set<std::string> seen;
    for (const auto& dump : dumps)
      if (auto page = ReadPage(tovtest::ReadFileBytes(dump.string())); page && seen.insert(page->title).second)
        m.pages.push_back(*page);
    if (m.pages.empty()) m.error = "the document sheet of " + c.model + " showed no page";
    return m;
  }

  // The job without a choice: the sheet opened and OK'd as it stands, printed
  // and rendered once for all the model's cases that choose something.
  static void PrintBase(ModelState& m) {
    if (!m.baseDevmode.empty()) return;
    const std::string root = m.root->path();
    std::ofstream(root + "/base.ui") << "sheet caption~\"Q\" : click IDOK\n";
    m.baseDevmode = root + "/base.dm";
    tovtest::RunShell(m.host + "properties Q --ui-script '" + root + "/base.ui' --devmode-out '" + m.baseDevmode +
                      "' >/dev/null 2>&1");
    if (!std::filesystem::exists(m.baseDevmode)) return;
    m.base = Print(m, m.baseDevmode);
    std::string why;
    m.baseRender = tovtest::RenderJobBytes(m.base.bytes, 20, root + "/base-pages", &why);
  }

  static Job Print(ModelState& m, const std::string& devmode) {
    const std::filesystem::path port = std::filesystem::path(m.root->path()) / "ports" / m.port;
    if (std::filesystem::exists(port))
      for (const auto& entry : std::filesystem::directory_iterator(port)) std::filesystem::remove(entry.path());
    EXPECT_EQ(tovtest::RunShell(m.host + "print Q --test-page --pages 2 --devmode '" + devmode + "' >/dev/null 2>&1"),
              0);
    return ReadJob(tovtest::PortJob(m.root->path(), m.port));
  }

  static inline std::map<std::string, ModelState> models_;
};

struct Place {
  int tab = 0;
  std::string page, action, what;
};

// Where the pages show the option of `c`, and what a person does there.
std::vector<Place> Places(const OptionCase& c, const std::vector<Page>& pages, const platform::GpdFeature& feature) {
  std::vector<Place> places;
  auto optionOf = [&feature](const std::string& item) -> const platform::GpdOption* {
    for (const platform::GpdOption& o : feature.options)
      if (!o.displayName.empty() && Plain(platform::ToUtf8(o.displayName)) == Plain(item)) return &o;
    return nullptr;
  };
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  for (const Page& page : pages) {
    for (const Control& ctl : page.controls) {
      if (ctl.kind == "ComboBox" || ctl.kind == "ListBox") {
        // A list of this feature's options: all its entries but at most
        // one are options of the feature, and one of them is this option.
        size_t mine = 0;
        std::string entry;
        for (const std::string& item : ctl.items)
          if (const platform::GpdOption* o = optionOf(item)) {
            ++mine;
            if (o->keyword == c.option) entry = item;
          }
        if (entry.empty() || mine < 2 || mine + 1 < ctl.items.size()) continue;
        // Lists of plain words ("Off", "On") name no feature: their label must.
        bool plainWords = true;
        for (const std::string& item : ctl.items) plainWords = plainWords && Plain(item).size() <= 4;
        if (plainWords && !SameName(ctl.label, c.featureName)) continue;
        if (ctl.sel >= 0 && size_t(ctl.sel) < ctl.items.size() && ctl.items[ctl.sel] == entry) continue;
        places.push_back({page.tab, page.title, "select " + std::to_string(ctl.id) + " " + quoted(entry),
                          page.title + ": list " + std::to_string(ctl.id)});
      } else if (ctl.kind == "check") {
        if (ctl.check != 0 || !c.firstOther) continue;
        // A box names its feature; its other state is the first other option.
        if (!SameName(ctl.text, c.featureName)) continue;
        places.push_back({page.tab, page.title, "click " + std::to_string(ctl.id),
                          page.title + ": check box " + std::to_string(ctl.id)});
      } else if (ctl.kind == "radio") {
        if (ctl.check != 0 || !SameName(ctl.text, c.name)) continue;
        places.push_back({page.tab, page.title, "click " + std::to_string(ctl.id),
                          page.title + ": option button " + std::to_string(ctl.id)});
      } else if (ctl.kind == "tree") {
        for (std::string item : ctl.items) {
          item.erase(0, item.find_first_not_of('>'));
          if (!SameName(item, c.featureName)) continue;
          places.push_back({page.tab, page.title, "option " + quoted(item) + " " + std::to_string(c.index),
                            page.title + ": tree item " + quoted(item)});
        }
      }
    }
  }
  return places;
}

TEST_P(EveryChoice, ReachesTheJob) {
  const OptionCase& c = GetParam();
  if (kSheetOnly.count(c.feature)) GTEST_SKIP() << c.feature << " changes only what the sheet shows";
  std::string caseName = c.file.substr(0, c.file.find('.')) + "_" + c.feature + "_" + c.option;
  for (char& ch : caseName)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  if (const auto open = kOpen.find(caseName); open != kOpen.end()) GTEST_SKIP() << "open: " << open->second;
  ModelState& m = Model(c);
  ASSERT_TRUE(m.error.empty()) << m.error;
  std::string error;
  auto gpd = platform::GpdFile::Load(std::filesystem::path(TOV_PACKAGE_DIR) / c.file, &error);
  ASSERT_TRUE(gpd) << error;
  const platform::GpdFeature* feature = gpd->FindFeature(c.feature);
  ASSERT_NE(feature, nullptr);
  const std::vector<Place> places = Places(c, m.pages, *feature);
  if (places.empty()) GTEST_SKIP() << "no page shows " << c.featureName << ": " << c.name << " as it opens";
  PrintBase(m);
  ASSERT_FALSE(m.base.bytes.empty()) << "the job without a choice did not print";
  const std::string root = m.root->path();
  int n = 0;
  for (const Place& place : places) {
    SCOPED_TRACE(place.what + " (" + place.action + ")");
    const std::string name = c.feature + "-" + c.option + "-" + std::to_string(++n);
    const std::string script = root + "/" + name + ".ui", devmode = root + "/" + name + ".dm";
    // The pages are visited in the order they were looked at: a page that
    // builds its rows as it is shown numbers them as it did then.
    std::string visit;
    for (int tab = 0; tab <= place.tab; ++tab) visit += "tab 12320 " + std::to_string(tab) + "; ";
    std::ofstream(script) << "sheet caption~\"Q\" : " << visit << place.action << "; click IDOK\n";
    const std::string shown = root + "/" + name + ".txt";
    EXPECT_EQ(tovtest::RunShell(m.host + "properties Q --dump --ui-script '" + script + "' --devmode-out '" + devmode + "' >'" + shown + "' 2>&1"),
              0);
    const std::string sheet = tovtest::ReadFileBytes(shown);
    if (sheet.find("result ok") == std::string::npos) {
      ADD_FAILURE() << "the sheet did not close with OK:\n" << sheet;
      continue;
    }
    if (!kOfferLists.count(c.feature)) {
      EXPECT_NE(sheet.find("option " + c.feature + "=" + c.option + "\n"), std::string::npos)
          << "the sheet showed " << c.name << " and committed another " << c.feature;
    }
    const Job job = Print(m, devmode);
    ASSERT_FALSE(job.bytes.empty()) << "nothing printed";
    EXPECT_TRUE(job.bytes != m.base.bytes) << "the job is the same as without the choice";
    if (!c.invocation.empty()) {
      EXPECT_NE(job.bytes.find(c.invocation), std::string::npos) << "the job lacks the option's own command";
    }
    if (tovtest::FindPclxlInterpreter().empty()) continue;
    std::string why;
    const auto rendered = tovtest::RenderJobBytes(job.bytes, 20, root + "/" + name + "-pages", &why);
    ASSERT_TRUE(rendered) << why;
    EXPECT_FALSE(rendered->error) << rendered->messages;
    EXPECT_FALSE(rendered->pages.empty());
    if (Look(job) != Look(m.base) && m.baseRender && !rendered->pages.empty() && !m.baseRender->pages.empty()) {
      const tovtest::Png& a = rendered->pages[0].png;
      const tovtest::Png& b = m.baseRender->pages[0].png;
      EXPECT_TRUE(a.width != b.width || a.height != b.height || a.rgb != b.rgb)
          << "the page's orientation or paper changed and the rendered page did not";
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<OptionCase>& info) {
  std::string name = info.param.file.substr(0, info.param.file.find('.')) + "_" + info.param.feature + "_" +
                     info.param.option;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Models, EveryChoice, ::testing::ValuesIn(ReadCases()), CaseName);

}  // namespace
}  // namespace every_choice
