// A watermark made in the "Watermark Details" editor, kept, the sheet
// applied, and the test page printed with the settings the sheet gave, on a
// queue bound to the package's print processor (the watermark reaches the
// page only through it): the job's page stream carries it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// What the page stream of a job draws: the texts of its Text operators and
// the sizes of its images (BeginImage's source and destination sizes).
struct Drawn {
  std::vector<std::vector<int64_t>> texts;  // the codes each Text operator draws
  struct Image {
    int64_t width = 0, height = 0, destWidth = -1, destHeight = -1;
  };
  std::vector<Image> images;
};

std::optional<Drawn> DrawnIn(const std::string& job, std::string* error) {
  const auto stream = tovtest::ParseJobPclxl(job, error);
  if (!stream) return std::nullopt;
  Drawn drawn;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id == 0xA8)  // Text
      if (const pclxltest::Attribute* data = op.Find(0xAB)) drawn.texts.push_back(data->value.ints);  // TextData
    if (op.id != 0xB0) continue;  // BeginImage
    Drawn::Image image;
    if (const pclxltest::Attribute* w = op.Find(0x6C); w && !w->value.ints.empty()) image.width = w->value.ints[0];
    if (const pclxltest::Attribute* h = op.Find(0x6B); h && !h->value.ints.empty()) image.height = h->value.ints[0];
    if (const pclxltest::Attribute* d = op.Find(0x67); d && d->value.ints.size() == 2) {  // DestinationSize
      image.destWidth = d->value.ints[0];
      image.destHeight = d->value.ints[1];
    }
    drawn.images.push_back(image);
  }
  return drawn;
}

std::string Listed(const Drawn& d) {
  std::string out = "texts:";
  for (const auto& t : d.texts) {
    out += " [";
    for (int64_t c : t) out += std::to_string(c) + (&c == &t.back() ? "" : ",");
    out += "]";
  }
  out += "\nimages:";
  for (const Drawn::Image& i : d.images)
    out += " " + std::to_string(i.width) + "x" + std::to_string(i.height) + "->" + std::to_string(i.destWidth) + "x" +
           std::to_string(i.destHeight);
  return out;
}

// The glyph indexes of `text` in the font file fontconfig gives for `face`,
// read with FreeType: the codes a downloaded outline font draws it with.
std::vector<int64_t> GlyphIndexes(const std::string& face, const std::string& text, std::string* error) {
  std::string file;
  if (FILE* pipe = popen(("fc-match -f '%{file}' '" + face + "' 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) file += buffer;
    pclose(pipe);
  }
  std::vector<int64_t> glyphs;
  FT_Library library = nullptr;
  FT_Face font = nullptr;
  if (file.empty() || FT_Init_FreeType(&library) || FT_New_Face(library, file.c_str(), 0, &font)) {
    *error = "no font file for " + face + " (" + file + ")";
  } else {
    for (unsigned char c : text) glyphs.push_back(int64_t(FT_Get_Char_Index(font, c)));
  }
  if (font) FT_Done_Face(font);
  if (library) FT_Done_FreeType(library);
  return glyphs;
}

class WatermarkEditorPrintHost : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = tovtest::HostCommand(root_.path());
    ASSERT_EQ(tovtest::RunShell(host_ + "driver install --from '" + TOV_PACKAGE_DIR + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(
        tovtest::RunShell(host_ + "printer add Demo --port LPT1: --print-processor tovproc >/dev/null 2>&1"), 0);
  }

  // Opens the editor from the Effects page, runs `steps` in it (ending with
  // its OK), says OK to the sheet and prints the test page with the settings
  // it gave. `rules` go before the editor's rule (the picker's answer).
  // What the job's page draws; the settings' field dump in *fields.
  std::optional<Drawn> MakeAndPrint(const std::string& rules, const std::string& steps, std::string* fields) {
    const std::string script = root_.path() + "/editor.ui", devmode = root_.path() + "/editor.dm";
    const std::string out = root_.path() + "/properties.txt";
    std::ofstream(script) << rules << "sheet caption~\"Demo\" : page \"Effects\"; click 188; click IDOK\n"
                          << "dialog caption~\"Watermark Details\" : " << steps << "\n";
    EXPECT_EQ(tovtest::RunShell(host_ + "properties --dump Demo --ui-script '" + script + "' --devmode-out '" + devmode +
                                "' >'" + out + "' 2>&1"),
              0)
        << tovtest::ReadFileBytes(out);
    if (!fs::exists(devmode)) return std::nullopt;
    const std::string dump = root_.path() + "/fields.txt";
    EXPECT_EQ(tovtest::RunShell(host_ + "devmode dump '" + devmode + "' >'" + dump + "' 2>&1"), 0);
    *fields = tovtest::ReadFileBytes(dump);
    const std::string printed = root_.path() + "/print.txt";
    EXPECT_EQ(tovtest::RunShell(host_ + "print Demo --test-page --devmode '" + devmode + "' >'" + printed + "' 2>&1"),
              0)
        << tovtest::ReadFileBytes(printed);
    std::string error;
    auto drawn = DrawnIn(tovtest::PortJob(root_.path(), "LPT1_"), &error);
    EXPECT_TRUE(drawn) << error;
    return drawn;
  }

  tovtest::TempRoot root_;
  std::string host_;
};

// A text typed over the none entry, made horizontal, in an installed
// TrueType face: the page draws it with that face's glyphs.
TEST_F(WatermarkEditorPrintHost, ATextWatermarkMadeInTheEditorIsDrawnOnThePage) {
  std::string error;
  const std::vector<int64_t> quarterly = GlyphIndexes("DejaVu Sans", "Quarterly", &error);
  if (!error.empty()) GTEST_SKIP() << error;
  std::string fields;
  const auto drawn =
      MakeAndPrint("", "type 214 \"Quarterly\"; click 221; select 226 \"DejaVu Sans\"; click IDOK", &fields);
  ASSERT_TRUE(drawn);
  EXPECT_NE(fields.find("Watermarks @248 = \"Quarterly\"\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("WMFont @1272 = \"DejaVu Sans\"\n"), std::string::npos) << fields;
  bool found = false;
  for (const auto& codes : drawn->texts) found = found || codes == quarterly;
  EXPECT_TRUE(found) << Listed(*drawn);
}

// A picture chosen through the picker (an 8 x 4 pixel PNG), laid over the
// page (the print processor draws it): the page carries the picture at its
// size at 100 %, 8 x 4 pixels at 96 dpi drawn at the job's 600 dpi.
TEST_F(WatermarkEditorPrintHost, AnImageWatermarkMadeInTheEditorReachesThePage) {
  const fs::path pics = fs::path(root_.path()) / "drive_c" / "Pics";
  fs::create_directories(pics);
  fs::copy_file(tovtest::DataFile("watermark_logo.png"), pics / "logo.png");
  std::string fields;
  const auto drawn = MakeAndPrint("picker : file \"C:\\\\Pics\\\\logo.png\"\n",
                                  "select 203 \"Watermark Image\"; click 205; click 206; select 2074 1; click IDOK",
                                  &fields);
  ASSERT_TRUE(drawn);
  EXPECT_NE(fields.find("ImageFlag @2344 = 1\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("Image Path @2348 = \"C:\\Pics\\logo.png\"\n"), std::string::npos) << fields;
  EXPECT_NE(fields.find("Layering @2876 = 1\n"), std::string::npos) << fields;
  int pictures = 0;
  for (const Drawn::Image& i : drawn->images)
    pictures += i.width == 50 && i.height == 25 && i.destWidth == 50 && i.destHeight == 25;
  EXPECT_EQ(pictures, 1) << Listed(*drawn);
}

}  // namespace
