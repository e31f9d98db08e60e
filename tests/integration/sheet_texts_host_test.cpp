// What a person reads on the sheets of each model: every page of the
// printing preferences and the printer properties, as the window dump gives
// them, holds no tree item named by a bare description keyword and no
// visible list without choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace sheet_texts_host_test {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> DumpLines(const std::string& folder) {
  std::vector<std::string> lines;
  if (!fs::exists(folder)) return lines;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

// The quoted texts of a dump line's "items=[...]" (or "tabs=[...]").
std::vector<std::string> Quoted(const std::string& line, const std::string& field) {
  std::vector<std::string> out;
  const size_t at = line.find(field + "=[");
  if (at == std::string::npos) return out;
  const size_t end = line.find("]", at);
  const std::string list = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  static const std::regex text("\"([^\"]*)\"");
  for (std::sregex_iterator it(list.begin(), list.end(), text), stop; it != stop; ++it) out.push_back((*it)[1]);
  return out;
}

// A description keyword shown as it stands: one word with an underscore, a
// lower-to-upper hump ("PaperSize") or the package's "JX" prefix.
bool BareKeyword(const std::string& text) {
  static const std::regex keyword("^(JX[A-Za-z0-9_]*|[A-Za-z0-9]*_[A-Za-z0-9_]*|[A-Za-z0-9]*[a-z][A-Z][A-Za-z0-9]*)$");
  return !text.empty() && std::regex_match(text, keyword);
}

struct Queue {
  const char* name;
  const char* driver;  // null: the class driver
  bool device;         // the printer properties, else the printing preferences
};

class SheetTextsHost : public tovtest::InstalledPackageSuite<Queue> {
 protected:

  // Opens the sheet (printer properties with `device`) and dumps each page:
  // once to learn the pages from the tab control, once to visit them.
  std::vector<std::string> EveryPage(const std::string& queue, bool device) {
    const std::string host = tovtest::HostCommand(root_->path());
    const std::string base = root_->path() + "/" + queue + (device ? "-device" : "-document");
    const std::string script = base + ".ui", first = base + "-first", pages = base + "-pages";
    const std::string flag = device ? " --device" : "";
    std::ofstream(script) << "sheet caption~\"" << queue << "\" : dump; click IDCANCEL\n";
    EXPECT_EQ(tovtest::RunShell(host + "properties --dump " + queue + flag + " --ui-script '" + script + "' --ui-dump '" +
                                first + "' >/dev/null 2>&1"),
              0);
    std::vector<std::string> lines = DumpLines(first);
    EXPECT_FALSE(lines.empty()) << queue;
    size_t count = 0;
    for (const std::string& line : lines)
      if (line.find("SysTabControl32") != std::string::npos) count = std::max(count, Quoted(line, "tabs").size());
    EXPECT_GT(count, 0u) << queue;
    if (count < 2) return lines;
    std::ostringstream all;
    all << "sheet caption~\"" << queue << "\" :";
    for (size_t tab = 1; tab < count; ++tab) all << " tab 12320 " << tab << "; dump;";
    all << " click IDCANCEL\n";
    std::ofstream(script) << all.str();
    EXPECT_EQ(tovtest::RunShell(host + "properties --dump " + queue + flag + " --ui-script '" + script + "' --ui-dump '" +
                                pages + "' >/dev/null 2>&1"),
              0);
    for (const std::string& line : DumpLines(pages)) lines.push_back(line);
    return lines;
  }
};

TEST_P(SheetTextsHost, NoBareKeywordAndNoEmptyList) {
  const Queue q = GetParam();
  const std::string host = tovtest::HostCommand(root_->path());
  const std::string add = tovtest::ModelQueueAddArgs(q.name, q.driver);
  ASSERT_EQ(tovtest::RunShell(host + add + " >/dev/null 2>&1"), 0) << add;
  std::set<std::string> bare, empty;
  for (const std::string& line : EveryPage(q.name, q.device)) {
    if (line.find(" visible") == std::string::npos) continue;
    if (line.find("SysTreeView32") != std::string::npos)
      for (const std::string& item : Quoted(line, "items"))
        if (BareKeyword(item)) bare.insert(item);
    if ((line.find("ComboBox") != std::string::npos || line.find("ListBox") != std::string::npos) &&
        line.find("items=[]") != std::string::npos)
      empty.insert(line.substr(line.find_first_not_of(' ')));
  }
  for (const std::string& b : bare) ADD_FAILURE() << q.name << ": tree item \"" << b << "\"";
  for (const std::string& e : empty) ADD_FAILURE() << q.name << ": empty list " << e;
}

// One item of a dump's tree: its depth and its text.
struct TreeRow {
  size_t depth;
  std::string text;
};

std::vector<TreeRow> TreeRows(const std::string& line) {
  std::vector<TreeRow> rows;
  const size_t at = line.find(" items=[");
  if (at == std::string::npos) return rows;
  static const std::regex item("(>*)(?:\\[[ x]\\])?\"([^\"]*)\"");
  const std::string list = line.substr(at + 8, line.find("] count=", at) - at - 8);
  for (std::sregex_iterator it(list.begin(), list.end(), item), stop; it != stop; ++it)
    rows.push_back({size_t((*it)[1].length()), (*it)[2]});
  return rows;
}

// Every tree a person reads names each setting with its value ("Name:
// Value") and holds no unnamed item; every tab row shows its current tab,
// and the page opened by its tab is the one selected.
TEST_P(SheetTextsHost, TreesShowTheirValuesAndTheCurrentTabIsInView) {
  const Queue q = GetParam();
  const std::string host = tovtest::HostCommand(root_->path());
  // A queue of its own beside the one the other case of the suite adds.
  const std::string queue = std::string(q.name) + "Shown";
  const std::string add = tovtest::ModelQueueAddArgs(queue, q.driver);
  ASSERT_EQ(tovtest::RunShell(host + add + " >/dev/null 2>&1"), 0) << add;
  // Push buttons open a dialog and hold no value of their own.
  const std::set<std::string> buttons = {"Font Installer"};
  size_t trees = 0, tabs = 0;
  static const std::regex tabLine(" sel=(-?[0-9]+)(?: shown=([0-9]+)\\.\\.([0-9]+) arrows)?");
  for (const std::string& line : EveryPage(queue, q.device)) {
    if (line.find(" visible") == std::string::npos) continue;
    if (line.find("SysTreeView32") != std::string::npos) {
      const std::vector<TreeRow> rows = TreeRows(line);
      if (!rows.empty()) ++trees;
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].text.empty()) << q.name << ": an unnamed item in " << line;
        const bool leaf = i + 1 == rows.size() || rows[i + 1].depth <= rows[i].depth;
        if (leaf && !buttons.count(rows[i].text)) {
          EXPECT_NE(rows[i].text.find(": "), std::string::npos) << q.name << ": \"" << rows[i].text << "\" has no value";
        }
      }
    }
    std::smatch m;
    if (line.find("SysTabControl32") != std::string::npos && std::regex_search(line, m, tabLine)) {
      ++tabs;
      const int sel = std::stoi(m[1]);
      EXPECT_GE(sel, 0) << q.name << ": " << line;
      if (m[2].matched) {
        EXPECT_GE(sel, std::stoi(m[2])) << q.name << ": the current tab is out of view: " << line;
        EXPECT_LE(sel, std::stoi(m[3])) << q.name << ": the current tab is out of view: " << line;
      }
    }
  }
  EXPECT_GT(trees, 0u) << q.name;
  EXPECT_GT(tabs, 0u) << q.name;
}

// Each queue once with its printing preferences and once with its printer
// properties; a queue is added by the first of its two cases.
INSTANTIATE_TEST_SUITE_P(
    Models, SheetTextsHost,
    ::testing::Values(Queue{"ClassQueue", nullptr, false}, Queue{"ClassQueueDevice", nullptr, true},
                      Queue{"Office3300", "TOV Office 3300 Color", false},
                      Queue{"Office3300Device", "TOV Office 3300 Color", true},
                      Queue{"Office4000", "TOV Office 4000", false}, Queue{"Office4000Device", "TOV Office 4000", true},
                      Queue{"Office4600", "TOV Office 4600 Color", false},
                      Queue{"Office4600Device", "TOV Office 4600 Color", true},
                      Queue{"Office7200", "TOV Office 7200 MFP", false},
                      Queue{"Office7200Device", "TOV Office 7200 MFP", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SheetTextsKeywords, WhatCountsAsABareKeyword) {
  for (const char* bare : {"EdgeToEdgeSupport_PC", "JXXMLFileUsed", "JXNWatermark", "PaperSize", "PQGroup_BEST_PC"})
    EXPECT_TRUE(BareKeyword(bare)) << bare;
  for (const char* plain : {"Orientation", "Copies", "Page Order", "Edge-to-Edge Printing Support", "A4", "Print Quality",
                            ""})
    EXPECT_FALSE(BareKeyword(plain)) << plain;
}

}  // namespace

}  // namespace sheet_texts_host_test
