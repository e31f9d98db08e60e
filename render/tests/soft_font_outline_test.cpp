// Outline soft fonts: the font header and characters of a TrueType file,
// against hand-worked bytes for small built fonts and against an independent
// reader of a real installed font; broken and hostile files fail cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/overlays/soft_font.h"
#include "test_root.h"
#include "win32/gdi.h"

namespace soft_font_outline_test {

namespace {

using Bytes = std::vector<uint8_t>;
using pclxltest::Hex;

constexpr uint8_t kReadFontHeader = 0x50;
constexpr uint8_t kReadChar = 0x53;
constexpr uint8_t kCharCode = 0xA2;

struct Table {
  std::string tag;
  uint32_t checksum = 0;
  Bytes data;
};

void Be16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Be32(Bytes& b, uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// A TrueType file: the directory lists the tables in the given order, the
// tables lie in the file in `fileOrder`, each padded to 4 bytes.
Bytes BuildFont(const std::vector<Table>& tables, const std::vector<size_t>& fileOrder) {
  const uint32_t n = static_cast<uint32_t>(tables.size());
  std::vector<uint32_t> offsets(n);
  uint32_t at = 12 + 16 * n;
  for (size_t i : fileOrder) {
    offsets[i] = at;
    at += (static_cast<uint32_t>(tables[i].data.size()) + 3) & ~3u;
  }
  Bytes font;
  Be32(font, 0x00010000);
  Be16(font, n);
  Be16(font, 64);  // search range, entry selector, range shift as for 4 tables
  Be16(font, 2);
  Be16(font, 0);
  for (uint32_t i = 0; i < n; ++i) {
    for (char c : tables[i].tag) font.push_back(static_cast<uint8_t>(c));
    Be32(font, tables[i].checksum);
    Be32(font, offsets[i]);
    Be32(font, static_cast<uint32_t>(tables[i].data.size()));
  }
  for (size_t i : fileOrder) {
    font.insert(font.end(), tables[i].data.begin(), tables[i].data.end());
    while (font.size() % 4) font.push_back(0);
  }
  return font;
}

Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes Head(bool longLoca) {
  Bytes head(54, 0);
  head[51] = longLoca ? 1 : 0;
  return head;
}
Bytes Maxp(uint16_t glyphs) { return Bytes{0, 0, 0x50, 0, static_cast<uint8_t>(glyphs >> 8), static_cast<uint8_t>(glyphs)}; }

// A font with the given glyphs (short 'loca').
Bytes GlyphFont(const std::vector<Bytes>& glyphs) {
  Bytes glyf, loca;
  Be16(loca, 0);
  for (const Bytes& g : glyphs) {
    glyf.insert(glyf.end(), g.begin(), g.end());
    while (glyf.size() % 2) glyf.push_back(0);
    Be16(loca, static_cast<uint32_t>(glyf.size() / 2));
  }
  return BuildFont({{"glyf", 0, glyf}, {"head", 0, Head(false)}, {"loca", 0, loca},
                    {"maxp", 0, Maxp(static_cast<uint16_t>(glyphs.size()))}},
                   {0, 1, 2, 3});
}

struct Captured {
  pclxltest::Spool spool;
  PclXlWriter* writer = nullptr;
  Captured() { writer = pclxltest::NewWriter(spool); }
  ~Captured() {
    if (writer) PclXlWriter::Close(writer);
  }
  Bytes Finish() {
    PclXlWriter::Close(writer);
    writer = nullptr;
    return spool.All();
  }
};

std::vector<std::pair<int64_t, Bytes>> Chars(const Bytes& stream) {
  std::string error;
  auto parsed = pclxltest::Parse(stream, &error);
  EXPECT_TRUE(parsed) << error;
  std::vector<std::pair<int64_t, Bytes>> chars;
  if (!parsed) return chars;
  for (const auto& op : parsed->operators) {
    if (op.id != kReadChar) continue;
    const auto* code = op.Find(kCharCode);
    chars.emplace_back(code ? code->value.ints.at(0) : -1, op.data);
  }
  return chars;
}

TEST(SoftFontOutline, HeaderOfSmallFontHasGdirThenSelectedTablesInFileOrder) {
  // Directory in tag order, file order head, cvt, name, maxp: 'name' is not
  // sent but the padding after 'cvt ' travels with it.
  // The outlines lie first in the file and are not part of the header.
  const Bytes font = BuildFont({{"cvt ", 0xC0C1C2C3, Fill(6, 0x22)},
                                {"glyf", 0, Fill(4, 0x44)},
                                {"head", 0xA0A1A2A3, Fill(54, 0x11)},
                                {"loca", 0, Fill(4, 0x55)},
                                {"maxp", 0xB0B1B2B3, Maxp(2)},
                                {"name", 0xD0D1D2D3, Fill(4, 0x33)}},
                               {1, 3, 2, 0, 5, 4});
  WatermarkFontRecord record;
  record.glyphCount = 2;
  Captured out;
  ASSERT_EQ(WriteTrueTypeFontHeader(out.writer, font.data(), static_cast<uint32_t>(font.size()), record, "FJX_WM"),
            1);
  std::string expected =
      "C8 C1 06 00 46 4A 58 5F 57 4D F8 A8  C0 00 F8 A9  4F"
      // outline header: format 0, orientation 0, mapping 1, TrueType, variety 0, 2 characters
      "C1 08 00 F8 A7 50 FA 08 00 00 00  00 00 00 01 01 00 00 02"
      // GT segment: 76 + 56 + 8 + 8 = 148
      "C1 06 00 F8 A7 50 FA 06 00 00 00  47 54 00 00 00 94"
      "C1 4C 00 F8 A7 50 FA 4C 00 00 00"
      "00 01 00 00 00 04 00 40 00 02 00 00"
      "67 64 69 72 00000000 00000000 00000000"
      "68 65 61 64 A0A1A2A3 0000004C 00000036"
      "63 76 74 20 C0C1C2C3 00000084 00000006"
      "6D 61 78 70 B0B1B2B3 0000008C 00000006"
      "C1 38 00 F8 A7 50 FA 38 00 00 00";
  for (int i = 0; i < 54; ++i) expected += " 11";
  expected += " 00 00  C1 08 00 F8 A7 50 FA 08 00 00 00  22 22 22 22 22 22 00 00";
  expected += " C1 08 00 F8 A7 50 FA 08 00 00 00  00 00 50 00 00 02 00 00";
  expected += " C1 06 00 F8 A7 50 FA 06 00 00 00  FF FF 00 00 00 00  51";
  EXPECT_EQ(pclxltest::ToHex(out.Finish()), pclxltest::ToHex(Hex(expected)));
}

TEST(SoftFontOutline, SelectedTablesBeyondSixteenBitLengthsAreNotSent) {
  // hmtx alone exceeds a 16-bit block: nothing is written, the caller falls
  // back to a bitmap font instead of sending a corrupt header.
  const Bytes font = BuildFont({{"glyf", 0, Fill(4, 0)}, {"head", 0, Head(false)}, {"hmtx", 0, Fill(70000, 1)},
                                {"loca", 0, Fill(4, 0)}, {"maxp", 0, Maxp(1)}},
                               {0, 3, 1, 2, 4});
  // Many small tables whose sum exceeds it.
  const Bytes sum = BuildFont({{"cvt ", 0, Fill(40000, 1)}, {"fpgm", 0, Fill(30000, 2)}, {"glyf", 0, Fill(4, 0)},
                               {"loca", 0, Fill(4, 0)}, {"maxp", 0, Maxp(1)}},
                              {2, 3, 0, 1, 4});
  for (const Bytes* f : {&font, &sum}) {
    Captured out;
    WatermarkFontRecord record;
    EXPECT_EQ(WriteTrueTypeFontHeader(out.writer, f->data(), static_cast<uint32_t>(f->size()), record, "X"), 0);
    EXPECT_TRUE(out.Finish().empty());
  }
}

// A file of CFF outlines ('OTTO'), or a TrueType file without its glyph
// tables, has no glyph a soft font could carry: no header is sent, so the
// caller draws the text another way instead of the device refusing the font.
TEST(SoftFontOutline, FontsWithoutTrueTypeOutlinesAreNotSent) {
  struct Case {
    const char* name;
    Bytes font;
    bool sent;
  };
  std::vector<Case> cases;
  const Bytes trueType = GlyphFont({Fill(12, 0x01)});
  cases.push_back({"TrueType outlines", trueType, true});
  Bytes cff = BuildFont({{"CFF ", 0, Fill(40, 0x07)}, {"head", 0, Head(false)}, {"maxp", 0, Maxp(1)}}, {0, 1, 2});
  cff[0] = 'O', cff[1] = 'T', cff[2] = 'T', cff[3] = 'O';
  cases.push_back({"CFF outlines", cff, false});
  Bytes otto = trueType;  // glyph tables under a CFF version
  otto[0] = 'O', otto[1] = 'T', otto[2] = 'T', otto[3] = 'O';
  cases.push_back({"OTTO version", otto, false});
  Bytes apple = trueType;
  apple[0] = 't', apple[1] = 'r', apple[2] = 'u', apple[3] = 'e';
  cases.push_back({"'true' version", apple, true});
  cases.push_back({"no glyph tables",
                   BuildFont({{"head", 0, Head(false)}, {"maxp", 0, Maxp(1)}}, {0, 1}), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasTrueTypeOutlines(c.font.data(), static_cast<uint32_t>(c.font.size())), c.sent);
    Captured out;
    WatermarkFontRecord record;
    EXPECT_EQ(WriteTrueTypeFontHeader(out.writer, c.font.data(), static_cast<uint32_t>(c.font.size()), record, "X"),
              c.sent ? 1 : 0);
    EXPECT_EQ(out.Finish().empty(), !c.sent);
  }
}

TEST(SoftFontOutline, HostileDirectoriesFailBeforeAnythingIsWritten) {
  const Bytes good = GlyphFont({Fill(12, 0x01)});
  struct Case {
    const char* name;
    Bytes font;
  };
  std::vector<Case> cases;
  cases.push_back({"ten bytes", Bytes(good.begin(), good.begin() + 10)});
  cases.push_back({"directory cut", Bytes(good.begin(), good.begin() + 40)});
  Bytes manyTables = good;
  manyTables[4] = manyTables[5] = 0xFF;
  cases.push_back({"table count 65535", manyTables});
  Bytes farOffset = good;
  farOffset[12 + 8] = 0x7F;  // first table's offset far beyond the file
  cases.push_back({"offset beyond file", farOffset});
  Bytes longTable = good;
  longTable[12 + 16 + 12] = 0xFF;  // second table's length wraps past the end
  longTable[12 + 16 + 13] = 0xFF;
  longTable[12 + 16 + 14] = 0xFF;
  longTable[12 + 16 + 15] = 0xF0;
  cases.push_back({"length beyond file", longTable});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FontTableRecord> records;
    EXPECT_EQ(CollectFontTables(c.font.data(), static_cast<uint32_t>(c.font.size()), &records), -1);
    Captured out;
    WatermarkFontRecord record;
    EXPECT_EQ(WriteTrueTypeFontHeader(out.writer, c.font.data(), static_cast<uint32_t>(c.font.size()), record, "X"),
              0);
    EXPECT_TRUE(out.Finish().empty());
  }
}

TEST(SoftFontOutline, GlyphLookupStaysInsideItsTables) {
  // glyph 0: 12 bytes, glyph 1: empty, then loca of glyph 2 points past 'glyf'.
  Bytes font = GlyphFont({Fill(12, 0x01), Bytes{}, Fill(4, 0x02)});
  uint32_t length = 99;
  const uint8_t* g = FindGlyphData(font.data(), static_cast<uint32_t>(font.size()), &length, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(length, 12u);
  EXPECT_NE(FindGlyphData(font.data(), static_cast<uint32_t>(font.size()), &length, 1), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(FindGlyphData(font.data(), static_cast<uint32_t>(font.size()), &length, 3), nullptr);  // >= count

  // loca is the third table: its data starts after glyf (16 bytes) and head (56).
  const size_t loca = 12 + 16 * 4 + 16 + 56;
  font[loca + 6] = 0x7F;  // end of glyph 2 far beyond 'glyf'
  EXPECT_EQ(FindGlyphData(font.data(), static_cast<uint32_t>(font.size()), &length, 2), nullptr);
  font[loca + 2] = 0x00;  // end of glyph 0 before its start: no glyph
  font[loca + 3] = 0x00;
  font[loca + 1] = 0x04;
  EXPECT_EQ(FindGlyphData(font.data(), static_cast<uint32_t>(font.size()), &length, 0), nullptr);

  // Missing glyph: marked in the map, only BeginChar/EndChar sent.
  WatermarkFontRecord record;
  record.glyphMap['A'] = 2;
  Captured out;
  ASSERT_TRUE(DownloadWatermarkGlyphs(out.writer, u"F", u"A", font.data(), static_cast<uint32_t>(font.size()),
                                      &record));
  EXPECT_EQ(record.glyphMap['A'], WatermarkFontRecord::kGlyphNotFound);
  EXPECT_EQ(pclxltest::ToHex(out.Finish()), pclxltest::ToHex(Hex("C8 C1 06 00 46 4A 58 5F 57 4D F8 A8 52 54")));
}

Bytes Composite(const std::vector<Bytes>& components) {
  Bytes g = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0x10, 0, 0x10};
  for (const Bytes& c : components) g.insert(g.end(), c.begin(), c.end());
  return g;
}

TEST(SoftFontOutline, CompositesSendComponentsFirstAndStopOnSelfReference) {
  // Component 1: word arguments, a 2x2 transformation, more to come;
  // component 2: byte arguments.
  const Bytes simple0 = {0, 1, 0, 0, 0, 0, 0, 8, 0, 8, 0xA0, 0xA1};
  const Bytes simple1 = {0, 1, 0, 0, 0, 0, 0, 9, 0, 9, 0xB0, 0xB1};
  const Bytes composite = Composite({Hex("00 A1 00 00  00 05 00 06  40 00 00 00 00 00 40 00"), Hex("00 00 00 01 07 08")});
  Bytes font = GlyphFont({simple0, simple1, composite});
  uint32_t length = 0;
  const uint8_t* g = FindGlyphData(font.data(), static_cast<uint32_t>(font.size()), &length, 2);
  ASSERT_NE(g, nullptr);
  Captured out;
  ASSERT_EQ(WriteTrueTypeChar(out.writer, font.data(), static_cast<uint32_t>(font.size()), 2, g, length, false), 1);
  auto chars = Chars(out.Finish());
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].first, 0xFFFF);
  EXPECT_EQ(pclxltest::ToHex(chars[0].second), "01 00 00 10 00 00 00 01 00 00 00 00 00 08 00 08 A0 A1");
  EXPECT_EQ(chars[1].first, 0xFFFF);
  EXPECT_EQ(pclxltest::ToHex(chars[1].second), "01 00 00 10 00 01 00 01 00 00 00 00 00 09 00 09 B0 B1");
  EXPECT_EQ(chars[2].first, 2);
  EXPECT_EQ(chars[2].second.size(), composite.size() + 6);

  // A glyph that names itself as its component ends after a bounded depth.
  Bytes loop = GlyphFont({Composite({Hex("00 00 00 00 01 02")})});
  g = FindGlyphData(loop.data(), static_cast<uint32_t>(loop.size()), &length, 0);
  ASSERT_NE(g, nullptr);
  Captured looped;
  ASSERT_EQ(WriteTrueTypeChar(looped.writer, loop.data(), static_cast<uint32_t>(loop.size()), 0, g, length, false),
            1);
  chars = Chars(looped.Finish());
  ASSERT_EQ(chars.size(), static_cast<size_t>(kMaxComponentDepth) + 1);
  EXPECT_EQ(chars.back().first, 0);

  // A component list cut short by the glyph's end is not read past it.
  Bytes cut = GlyphFont({simple0, Composite({Hex("00 20 00 00 01 02"), Hex("00 00")})});
  g = FindGlyphData(cut.data(), static_cast<uint32_t>(cut.size()), &length, 1);
  ASSERT_NE(g, nullptr);
  Captured short_;
  ASSERT_EQ(WriteTrueTypeChar(short_.writer, cut.data(), static_cast<uint32_t>(cut.size()), 1, g, length, false), 1);
  EXPECT_EQ(Chars(short_.Finish()).size(), 2u);
}

TEST(SoftFontOutline, SymbolFontCmapMapsBytesThroughF000) {
  // One (3,0) format 4 subtable: F041-F042 by delta to 5-6, F0FF through the
  // glyph id array (9 + delta 2), and the closing FFFF segment.
  const Bytes sub = Hex(
      "0004 002A 0000 0006 0004 0001 0002"
      "F042 F0FF FFFF  0000  F041 F0FF FFFF"
      "0FC4 0002 0001  0000 0004 0000  0009");
  Bytes cmap = Hex("0000 0001 0003 0000 0000000C");
  cmap.insert(cmap.end(), sub.begin(), sub.end());
  const Bytes font = BuildFont({{"cmap", 0, cmap}, {"maxp", 0, Maxp(300)}}, {0, 1});
  WatermarkFontRecord record;
  record.glyphCount = 256;
  BuildGlyphMap(font.data(), static_cast<uint32_t>(font.size()), &record);
  EXPECT_EQ(record.cmapFormat, 4);
  EXPECT_EQ(record.glyphMap[0x41], 5u);
  EXPECT_EQ(record.glyphMap[0x42], 6u);
  EXPECT_EQ(record.glyphMap[0xFF], 11u);
  EXPECT_EQ(record.glyphMap[0x43], 0u);
  EXPECT_EQ(record.glyphMap[0x20], 0u);

  // A subtable whose segment count runs past the table keeps the identity map.
  Bytes bad = cmap;
  bad[12 + 6] = 0x7F;
  const Bytes badFont = BuildFont({{"cmap", 0, bad}, {"maxp", 0, Maxp(300)}}, {0, 1});
  WatermarkFontRecord identity;
  identity.glyphCount = 256;
  BuildGlyphMap(badFont.data(), static_cast<uint32_t>(badFont.size()), &identity);
  EXPECT_EQ(identity.glyphMap[0x41], 0x41u);
  EXPECT_EQ(identity.glyphMap[0xFF], 0xFFu);
}

// ---- a real installed font through GDI, against an independent reader ----

struct Oracle {
  std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> tables;  // tag, offset, length
  std::map<int, uint32_t> map;
  std::vector<std::pair<int64_t, Bytes>> chars;
};

std::string TagText(uint32_t tag) {
  return std::string{static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                     static_cast<char>(tag)};
}

bool RunOracle(const std::string& fontPath, const std::string& textHex, Oracle* oracle) {
  std::string command = "/usr/bin/python3 " + tovtest::DataFile("font_oracle.py") + " '" + fontPath + "' " + textHex;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string all;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
  if (pclose(pipe) != 0) return false;
  std::istringstream lines(all);
  std::string kind;
  while (lines >> kind) {
    if (kind == "table") {
      std::string tag;
      uint32_t offset, length;
      lines >> tag >> offset >> length;
      oracle->tables.push_back({static_cast<uint32_t>(std::stoul(tag, nullptr, 16)), {offset, length}});
    } else if (kind == "map") {
      int b;
      uint32_t g;
      lines >> b >> g;
      oracle->map[b] = g;
    } else if (kind == "char") {
      int64_t code;
      std::string hex;
      lines >> code >> hex;
      oracle->chars.emplace_back(code, Hex(hex));
    }
  }
  return true;
}

TEST(SoftFontOutline, InstalledFontMatchesIndependentReader) {
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  LOGFONTW lf{};
  lf.lfHeight = -40;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
  ASSERT_NE(size, GDI_ERROR);
  Bytes file(size);
  ASSERT_EQ(GetFontData(dc, 0, 0, file.data(), size), size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  {
    std::ifstream in(path, std::ios::binary);
    Bytes disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(disk, file) << "GDI chose another file than " << path;
  }

  // 'A', 'Ä' (a composite in this font), a space (empty glyph), 'A' again.
  Oracle oracle;
  ASSERT_TRUE(RunOracle(path, "41c42041", &oracle));
  ASSERT_FALSE(oracle.tables.empty());

  WatermarkFontRecord record;
  record.glyphCount = 256;
  record.fontName = "DejaVu SansJX_WM";
  BuildGlyphMap(file.data(), size, &record);
  for (const auto& [b, g] : oracle.map) EXPECT_EQ(record.glyphMap[b], g) << "byte " << b;

  Captured out;
  ASSERT_EQ(WriteTrueTypeFontHeader(out.writer, file.data(), size, record, record.fontName), 1);
  ASSERT_TRUE(DownloadWatermarkGlyphs(out.writer, u"DejaVu Sans", u"A\u00C4 A", file.data(), size, &record));
  const Bytes stream = out.Finish();
  auto parsed = pclxltest::Parse(stream);
  ASSERT_TRUE(parsed);

  // The header blocks: outline header, GT segment, directory, the selected
  // tables' spans in file order, the null segment.
  std::vector<const pclxltest::Operator*> blocks;
  for (const auto& op : parsed->operators) {
    if (op.id == kReadFontHeader) blocks.push_back(&op);
  }
  std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> expected;  // tag, offset, span
  for (size_t i = 0; i < oracle.tables.size(); ++i) {
    std::string tag = TagText(oracle.tables[i].first);
    static const std::vector<std::string> selected = {"cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"};
    if (std::find(selected.begin(), selected.end(), tag) == selected.end()) continue;
    uint32_t offset = oracle.tables[i].second.first;
    uint32_t end = i + 1 < oracle.tables.size() ? oracle.tables[i + 1].second.first : size;
    expected.push_back({tag, {offset, end - offset}});
  }
  ASSERT_EQ(blocks.size(), 3 + expected.size() + 1);
  const Bytes& directory = blocks[2]->data;
  ASSERT_EQ(directory.size(), 28 + 16 * expected.size());
  EXPECT_EQ(directory[5], expected.size() + 1);
  EXPECT_EQ(std::string(directory.begin() + 12, directory.begin() + 16), "gdir");
  uint32_t newOffset = static_cast<uint32_t>(directory.size());
  uint32_t total = newOffset;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    const uint8_t* entry = directory.data() + 28 + 16 * i;
    EXPECT_EQ(std::string(entry, entry + 4), expected[i].first);
    EXPECT_EQ((uint32_t(entry[8]) << 24) | (entry[9] << 16) | (entry[10] << 8) | entry[11], newOffset);
    const auto [offset, span] = expected[i].second;
    EXPECT_EQ(blocks[3 + i]->data, Bytes(file.begin() + offset, file.begin() + offset + span));
    newOffset += span;
    total += span;
  }
  EXPECT_EQ(blocks[1]->data, (Bytes{'G', 'T', 0, 0, static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)}));

  // The characters of the text, components first, 'A' sent twice, the space
  // as a 6-byte record.
  auto chars = Chars(stream);
  ASSERT_EQ(chars.size(), oracle.chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chars[i].first, oracle.chars[i].first);
    EXPECT_EQ(chars[i].second, oracle.chars[i].second);
  }
  EXPECT_EQ(chars[chars.size() - 2].second.size(), 6u);
  EXPECT_EQ(chars.front().second, chars.back().second);

  // Half of the same file: every table past the cut is refused, no read
  // leaves the buffer.
  const uint32_t half = size / 2;
  Bytes cut(file.begin(), file.begin() + half);
  Captured broken;
  EXPECT_EQ(WriteTrueTypeFontHeader(broken.writer, cut.data(), half, record, "X"), 0);
  uint32_t length = 0;
  EXPECT_EQ(FindGlyphData(cut.data(), half, &length, record.glyphMap['A']), nullptr);
  EXPECT_TRUE(broken.Finish().empty());
}

}  // namespace

}  // namespace soft_font_outline_test
