// The UI plug-in as the generic driver's UI core loads it for a queue: the
// queue's set-up stores the tray, media and paper tables, and the printing
// preferences answer with the plug-in's own settings block for a DEVMODE
// that lacks the driver's part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "job_reader.h"
#include "test_root.h"
#include "win32/devmode.h"

namespace {

struct Entry {
  std::u16string name;
  uint32_t id;
};

// A table as it is stored: each name in UTF-16LE without its terminator,
// three zero bytes, the 32-bit little-endian id; a zeroed buffer of one
// record more than there are entries.
std::string TableHex(const std::vector<Entry>& entries, size_t recordBytes) {
  std::vector<uint8_t> bytes;
  for (const Entry& e : entries) {
    for (char16_t c : e.name) {
      bytes.push_back(uint8_t(c & 0xFF));
      bytes.push_back(uint8_t(c >> 8));
    }
    bytes.insert(bytes.end(), 3, 0);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(e.id >> shift));
  }
  bytes.resize((entries.size() + 1) * recordBytes, 0);
  std::string hex;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

std::string Line(const std::string& text, const std::string& start) {
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return {};
  const size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(UiCoreHost, TheQueueTablesAndTheDevmodeAnswersOfThePlugIn) {
  tovtest::TempRoot root;
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' --root '" +
                           root.path() + "' ";
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port FILE: >/dev/null 2>&1"), 0);

  // The queue's initialisation went through the UI core into the plug-in,
  // which stored the three tables of the shipped model.
  const std::string data = root.path() + "/data.txt";
  ASSERT_EQ(tovtest::RunShell(host + "printer data enum Demo PrinterDriverData >'" + data + "' 2>&1"), 0);
  const std::string values = "\n" + tovtest::ReadFileBytes(data);
  const std::pair<const char*, std::string> tables[] = {
      {"JXTRAYINFOREGDATA = hex:",
       TableHex({{u"Automatically select", 7}, {u"Tray 1", 257}, {u"Tray 2", 258}}, 52)},
      {"JXMEDIAINFOREGDATA = hex:", TableHex({{u"Plain", 1}, {u"Transparency", 2}}, 132)},
      {"JXMEDIAINSIZEFOREGDATA = hex:", TableHex({{u"A4", 9}, {u"Letter", 1}, {u"Envelope #10", 20}}, 132)},
  };
  for (const auto& [name, hex] : tables) EXPECT_EQ(Line(values, name), name + hex) << values;
  EXPECT_NE(values.find("\nJXTrayCount = dword:3\n"), std::string::npos) << values;
  EXPECT_NE(values.find("\nJXMediaCount = dword:2\n"), std::string::npos) << values;
  EXPECT_NE(values.find("\nJXMediaSizeCount = dword:3\n"), std::string::npos) << values;
  EXPECT_NE(values.find("\nCombinedMediaFilteredState = dword:1\n"), std::string::npos) << values;

  // An application hands in a bare public DEVMODE, turned to landscape,
  // without the driver's part: the plug-in answers the UI core's devmode
  // calls with a settings block of its own, the turn reaches its settings
  // and the settings load fills the job name.
  DEVMODEW plain{};
  static_assert(sizeof plain == 220, "the public DEVMODE of the current layout");
  std::memcpy(plain.dmDeviceName, u"Demo", 10);
  plain.dmSpecVersion = DM_SPECVERSION;
  plain.dmSize = sizeof plain;
  plain.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  plain.dmOrientation = DMORIENT_LANDSCAPE;
  plain.dmPaperSize = DMPAPER_A4;
  const std::string in = root.path() + "/plain.dm", script = root.path() + "/ok.ui",
                    out = root.path() + "/properties.txt";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(&plain), sizeof plain);
  std::ofstream(script) << "sheet caption~\"Demo\" : click IDOK\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --devmode-in '" + in + "' >'" +
                              out + "' 2>&1"),
            0);
  const std::string shown = tovtest::ReadFileBytes(out);
  for (const char* expected :
       {"result ok", " orientation 2 paper 9 ", "plug-in area: 5096 bytes", "stored area: 5096 bytes, version 0x10030",
        "\nexpanded block: 22700 bytes, version 0x10030\n", "\nSignature @4 = 0x4A584544\n",
        "\nOrientation @48 = 2\n", "\nPrintProcessorKind @24 = 1\n", "\nCustomJobName_JS @3550 = \"<Automatic>\"\n"})
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << "\n" << shown;
}

}  // namespace
