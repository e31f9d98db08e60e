// `tovhost devmode dump` names the fields of the page-exception table and
// the tab-sheets block as the dialogs and the print processor read them:
// a block whose two sections were written by the independent encoders (and
// whose header was worked out by hand) shows each value under its name.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_root.h"

namespace devmode_dump_host_test {

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DevModeDumpHost, NamesThePageExceptionsAndTabSheetsFields) {
  tovtest::TempRoot root;
  const std::string dir = root.path();
  std::ofstream(dir + "/table.txt") << "3-5|262|259|4|32|0\n"
                                       "|0|1|8|4|3\n"
                                       "7|0|0|1|128|0\n";
  std::ofstream(dir + "/tabs.json")
      << R"({"media": 1001, "set": 3, "tabs": 5, "a4": true, "rotate90": true, "face": "Arial",
             "kept": [1, 0, 0, 0, 2, 0, 0, 0],
             "entries": [[1, 12, "Intro", 0], [2, 30, "Appendix", 1]], "stale": {}})";
  // Both encoders in one interpreter (its start is most of the time).
  const std::string encode =
      "import runpy, sys\n"
      "for script, args in (('" + tovtest::DataFile("page_exception_table.py") + "', ['" + dir + "/table.txt', '" +
      dir + "/table.bin']), ('" + tovtest::DataFile("tab_sheets_section.py") + "', ['" + dir + "/tabs.json', '" + dir +
      "/tabs.bin'])):\n"
      "    sys.argv = [script] + args\n"
      "    runpy.run_path(script, run_name='__main__')\n";
  std::ofstream(dir + "/encode.py") << encode;
  ASSERT_EQ(tovtest::RunShell("python3 '" + dir + "/encode.py'"), 0);
  const std::vector<unsigned char> table = ReadBytes(dir + "/table.bin"), tabs = ReadBytes(dir + "/tabs.bin");
  ASSERT_EQ(table.size(), 3600u);
  ASSERT_EQ(tabs.size(), 7564u);

  // The expanded block: 22700 bytes; its header says 5096, "JXED" and
  // version 0x10030; the table lies at 10964, the tab-sheets block at 15136.
  std::vector<unsigned char> block(22700, 0);
  const unsigned char header[12] = {0xE8, 0x13, 0, 0, 0x44, 0x45, 0x58, 0x4A, 0x30, 0x00, 0x01, 0x00};
  std::copy(header, header + 12, block.begin());
  std::copy(table.begin(), table.end(), block.begin() + 10964);
  std::copy(tabs.begin(), tabs.end(), block.begin() + 15136);
  {
    std::ofstream out(dir + "/block.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
  }
  ASSERT_EQ(tovtest::RunShell("ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                              dir + "' devmode dump '" + dir + "/block.bin' >'" + dir + "/dump.txt' 2>&1"),
            0);
  std::ifstream in(dir + "/dump.txt");
  const std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* lines[] = {
      // A printed insertion on pages 3-5, a cover on both sides from the
      // inserter, chapter starts facing the next page.
      "PageException[0].Pages @10964 = \"3-5\"",
      "PageException[0].PaperType @11064 = 262",
      "PageException[0].PaperSource @11068 = 259",
      "PageException[0].Type @11072 = 4",
      "PageException[0].Placement @11076 = 32",
      "PageException[0].InserterFlags @11080 = 0",
      "PageException[1].Pages @11084 = \"\"",
      "PageException[1].PaperSource @11188 = 1",
      "PageException[1].Type @11192 = 8",
      "PageException[1].Placement @11196 = 4",
      "PageException[1].InserterFlags @11200 = 3",
      "PageException[2].Pages @11204 = \"7\"",
      "PageException[2].Type @11312 = 1",
      "PageException[2].Placement @11316 = 128",
      "PageException[3].Type @11432 = 0",
      // Five-tab A4 dividers, the text turned by 90 degrees.
      "TabSheetsMediaType @15136 = 1001",
      "TabSheetsSaved @15140 = 259",
      "TabSheetsCount @15144 = 2",
      "TabSheetsDividerSet @15148 = 3",
      "TabSheetsTabsPerSet @15152 = 5",
      "TabSheetsLength @15156 = 2969",
      "TabSheetsWidth @15158 = 2228",
      "TabSheetsCallerValues @15160 = [1, 2]",
      "TabSheetsRotate90 @15168 = 1",
      "TabSheetsLetterFamily @15172 = 0",
      "TabSheet[0].Position @15176 = 1",
      "TabSheet[0].Page @15180 = 12",
      "TabSheet[0].Text @15184 = \"Intro\"",
      "TabSheet[0].Automatic @15312 = 0",
      "TabSheet[1].Position @15316 = 2",
      "TabSheet[1].Page @15320 = 30",
      "TabSheet[1].Text @15324 = \"Appendix\"",
      "TabSheet[1].Automatic @15452 = 1",
      "TabSheetsFixedValues @22176 = [11, 0]",
      "TabSheetsFontFace @22184 = \"Arial\"",
      "TabSheetsLastValue @22696 = 0",
  };
  for (const char* line : lines) EXPECT_NE(dump.find(std::string(line) + "\n"), std::string::npos) << line;
}

}  // namespace devmode_dump_host_test
