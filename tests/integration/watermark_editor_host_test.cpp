// A person opens the printing preferences, goes to the Effects page, opens
// "Watermark Details" from its edit button, types a new watermark over the
// none entry, makes it horizontal and keeps it: the editor's window dump
// lists it and shows the colours with their swatches, and the settings the
// sheet gives name it and turn it on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

TEST(WatermarkEditorHost, AWatermarkTypedInTheEditorReachesTheSettings) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port LPT1: >/dev/null 2>&1"), 0);
  const std::string script = root.path() + "/editor.ui", dump = root.path() + "/dump";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Effects\"; click 188; click IDOK\n"
                           "dialog caption~\"Watermark Details\" : type 214 \"Quarterly\"; click 221; dump; "
                           "click IDOK\n";
  const std::string devmode = root.path() + "/editor.dm", out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --ui-dump '" + dump +
                              "' --devmode-out '" + devmode + "' >'" + out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  const std::string shown = tovtest::ReadFileBytes(out);
  EXPECT_NE(shown.find("result ok"), std::string::npos) << shown;
  std::string editor;
  for (const auto& entry : fs::directory_iterator(dump)) {
    const std::string text = tovtest::ReadFileBytes(entry.path().string());
    if (entry.path().filename().string().find("dialog-108-step") != std::string::npos) editor += text;
  }
  EXPECT_NE(editor.find("\"Quarterly\""), std::string::npos) << "the editor lists the new watermark\n" << editor;
  EXPECT_NE(editor.find("\"MM/DD/YYYY\""), std::string::npos) << editor;
  // The colour box: each colour with its own swatch from the queue's
  // resource module, in the image list's order.
  EXPECT_EQ(editor.find("images=[-1"), std::string::npos) << editor;
  EXPECT_NE(editor.find("images=[0,1,2,3,4,5,6]"), std::string::npos) << editor;
  // The shade, style and layer boxes take their texts from that module too.
  EXPECT_NE(editor.find("items=[\"Lightest\",\"Very Light\",\"Lighter\",\"Light\",\"Medium\""), std::string::npos)
      << editor;
  EXPECT_NE(editor.find("items=[\"Regular\",\"Bold\",\"Italic\",\"Bold Italic\"]"), std::string::npos) << editor;
  EXPECT_NE(editor.find("items=[\"Blend\",\"Background Print\",\"Foreground Print\"]"), std::string::npos) << editor;
  ASSERT_TRUE(fs::exists(devmode)) << shown;
  const std::string fields = root.path() + "/fields.txt";
  ASSERT_EQ(tovtest::RunShell(host + "devmode dump '" + devmode + "' >'" + fields + "' 2>&1"), 0);
  const std::string settings = tovtest::ReadFileBytes(fields);
  EXPECT_NE(settings.find("Watermarks @248 = \"Quarterly\"\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("WatermarkOn @2892 = 1\n"), std::string::npos) << settings;
}

// A stock watermark whose face the machine lists under another name (here
// its "Arial" prints in the face that stands in for it) keeps that face when
// a person only turns it in the editor.
TEST(WatermarkEditorHost, TurningAStockWatermarkKeepsItsFace) {
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") +
                              "' >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --driver \"TOV Office 4600 Color\" --port LPT1: >/dev/null 2>&1"),
            0);
  const std::string script = root.path() + "/editor.ui";
  // The angle's digits deleted one by one from the end, then the new angle typed.
  std::ofstream(script) << "dialog caption~\"Watermark Details\" : click 236; key 238 END; key 238 BACK; "
                           "key 238 BACK; key 238 BACK; type 238 \"90\"; click IDOK\n"
                           "sheet caption~\"Demo\" : page \"Effects\"; select 186 \"Draft\"; click 188; click IDOK\n";
  const std::string devmode = root.path() + "/editor.dm", out = root.path() + "/properties.txt";
  ASSERT_EQ(tovtest::RunShell(host + "properties Demo --ui-script '" + script + "' --devmode-out '" + devmode + "' >'" +
                              out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  const std::string fields = root.path() + "/fields.txt";
  ASSERT_EQ(tovtest::RunShell(host + "devmode dump '" + devmode + "' >'" + fields + "' 2>&1"), 0);
  const std::string settings = tovtest::ReadFileBytes(fields);
  EXPECT_NE(settings.find("WMFont @1272 = \"Arial\"\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("WMCustomAngle @1784 = 90\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("Watermarks @248 = \"Draft\"\n"), std::string::npos) << settings;
}

// ---- OK, Cancel and the close box against the settings and the pool ----

// One watermark of the queue's pool as its stored record gives it: texts in
// UTF-16LE ended by two zero bytes and one more, then the angle and the size
// in 4-byte slots, then the angle kind, shade and style as single bytes.
struct PoolRecord {
  std::string name, text, font;
  int angle = -1, size = -1, angleMode = -1, shade = -1, style = -1;
};

std::optional<PoolRecord> DecodePoolRecord(const std::string& hex) {
  std::vector<unsigned> b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(unsigned(std::stoul(hex.substr(i, 2), nullptr, 16)));
  size_t at = 0;
  bool ok = true;
  auto text = [&] {
    std::string t;
    while (at + 1 < b.size() && (b[at] || b[at + 1])) {
      const unsigned c = b[at] | b[at + 1] << 8;
      t += c < 0x80 ? char(c) : '?';
      at += 2;
    }
    if (at + 3 > b.size()) ok = false;
    at += 3;
    return t;
  };
  auto four = [&] {
    if (at + 4 > b.size()) {
      ok = false;
      return -1;
    }
    const int v = int(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    at += 4;
    return v;
  };
  auto one = [&] { return at < b.size() ? int(b[at++]) : (ok = false, -1); };
  PoolRecord r;
  r.name = text();
  r.text = text();
  r.font = text();
  r.angle = four();
  r.size = four();
  r.angleMode = one();
  r.shade = one();
  r.style = one();
  if (!ok) return std::nullopt;
  return r;
}

struct CloseCase {
  const char* name;
  const char* close;  // the editor's last step
  bool kept;          // the edits reach the settings and the pool
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class WatermarkEditorHostClose : public ::testing::TestWithParam<CloseCase> {};

// The pool's "Draft" is diagonal (angle kind 0) in style 1; in the
// editor it is chosen, made horizontal and given style 2. OK keeps that in
// the settings and the pool; Cancel and the close box leave the settings as
// the sheet opened them (no watermark) and the pool's "Draft" as it was.
TEST_P(WatermarkEditorHostClose, TheEditorsEndDecidesWhatTheSettingsAndThePoolKeep) {
  const CloseCase& c = GetParam();
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root.path() + "/package") + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host + "printer add Demo --port LPT1: >/dev/null 2>&1"), 0);
  const std::string script = root.path() + "/editor.ui", devmode = root.path() + "/editor.dm";
  const std::string out = root.path() + "/properties.txt";
  std::ofstream(script) << "sheet caption~\"Demo\" : page \"Effects\"; click 188; click IDOK\n"
                           "dialog caption~\"Watermark Details\" : select 203 \"Draft\"; click 221; select 234 2; "
                        << c.close << "\n";
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                              "' >'" + out + "' 2>&1"),
            0)
      << tovtest::ReadFileBytes(out);
  const std::string fields = root.path() + "/fields.txt";
  ASSERT_EQ(tovtest::RunShell(host + "devmode dump '" + devmode + "' >'" + fields + "' 2>&1"), 0);
  const std::string settings = tovtest::ReadFileBytes(fields);
  const auto has = [&](const std::string& line) { return settings.find(line + "\n") != std::string::npos; };
  if (c.kept) {
    EXPECT_TRUE(has("Watermarks @248 = \"Draft\"")) << settings;
    EXPECT_TRUE(has("WMCustomAngle @1784 = 0")) << settings;
    EXPECT_TRUE(has("WMFontEscapement @1792 = 1")) << settings;
    EXPECT_TRUE(has("WMFontStyle @1800 = 2")) << settings;
    EXPECT_TRUE(has("WatermarkOn @2892 = 1")) << settings;
  } else {
    EXPECT_TRUE(has("Watermarks @248 = \" [none]\"")) << settings;
    EXPECT_TRUE(has("WatermarkOn @2892 = 0")) << settings;
  }

  const std::string poolFile = root.path() + "/pool.txt";
  ASSERT_EQ(tovtest::RunShell(host + "printer data enum Demo 'JXPresetRoot\\WatermarkPoolData' >'" + poolFile +
                              "' 2>&1"),
            0);
  std::istringstream lines(tovtest::ReadFileBytes(poolFile));
  std::optional<PoolRecord> draft;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" = hex:");
    if (line.rfind("WatermarkPool:", 0) != 0 || at == std::string::npos) continue;
    const auto record = DecodePoolRecord(line.substr(at + 7));
    ASSERT_TRUE(record) << line;
    if (record->name == "Draft") draft = record;
  }
  ASSERT_TRUE(draft) << tovtest::ReadFileBytes(poolFile);
  EXPECT_EQ(draft->text, "Draft");
  EXPECT_EQ(draft->size, 220);
  EXPECT_EQ(draft->shade, 1);
  if (c.kept) {
    EXPECT_EQ(draft->angle, 0);
  }
  EXPECT_EQ(draft->angleMode, c.kept ? 1 : 0);
  EXPECT_EQ(draft->style, c.kept ? 2 : 1);
}

const CloseCase kCloseCases[] = {
    {"Ok", "click IDOK", true}, {"Cancel", "click IDCANCEL", false}, {"CloseBox", "close", false}};
INSTANTIATE_TEST_SUITE_P(Ends, WatermarkEditorHostClose, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

}  // namespace
