#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_root.h"
#include "win32/gdi.h"
#include "win32/registry.h"

namespace {

HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  std::u16string f = face;
  std::copy(f.begin(), f.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

class GdiFont : public ::testing::Test {
 protected:
  void SetUp() override { hdc_ = CreateCompatibleDC(nullptr); }
  void TearDown() override {
    DeleteDC(hdc_);
    for (HFONT f : fonts_) DeleteObject(f);
  }
  void Select(HFONT f) {
    fonts_.push_back(f);
    SelectObject(hdc_, f);
  }
  HDC hdc_ = nullptr;
  std::vector<HFONT> fonts_;
};

TEST_F(GdiFont, TestFontGlyphBitmapsAndWidthsAreExact) {
  Select(MakeFont(TOV_TEST_FONT_FACE, -20));
  INT widths[3] = {};
  ASSERT_TRUE(GetCharWidth32W(hdc_, 'A', 'C', widths));
  EXPECT_EQ(widths[0], 10);
  EXPECT_EQ(widths[2], 10);

  GLYPHMETRICS gm{};
  DWORD size = GetGlyphOutlineW(hdc_, 'A', GGO_BITMAP, &gm, 0, nullptr, nullptr);
  // An 8 x 14 box one pixel in from the origin, its top 14 above the baseline;
  // each one-bit row padded to four bytes.
  EXPECT_EQ(size, 56u);
  EXPECT_EQ(gm.gmBlackBoxX, 8u);
  EXPECT_EQ(gm.gmBlackBoxY, 14u);
  EXPECT_EQ(gm.gmptGlyphOrigin.x, 1);
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 14);
  EXPECT_EQ(gm.gmCellIncX, 10);
  std::vector<BYTE> bits(size);
  ASSERT_EQ(GetGlyphOutlineW(hdc_, 'A', GGO_BITMAP, &gm, size, bits.data(), nullptr), size);
  for (size_t row = 0; row < 14; ++row)
    EXPECT_EQ(std::vector<BYTE>(bits.begin() + row * 4, bits.begin() + row * 4 + 4),
              (std::vector<BYTE>{0xFF, 0, 0, 0}));
  EXPECT_EQ(GetGlyphOutlineW(hdc_, 'A', GGO_BITMAP, &gm, 10, bits.data(), nullptr), GDI_ERROR);  // too small
  EXPECT_EQ(GetGlyphOutlineW(hdc_, ' ', GGO_BITMAP, &gm, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(GetGlyphOutlineW(hdc_, 'A', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(GetFontData(hdc_, 0, 0, nullptr, 0), GDI_ERROR);  // no file behind it
}

TEST_F(GdiFont, InstalledFontGivesItsFileTablesAndOutlineMetrics) {
  Select(MakeFont(u"DejaVu Sans", -32));
  DWORD size = GetFontData(hdc_, 0, 0, nullptr, 0);
  ASSERT_NE(size, GDI_ERROR);
  ASSERT_GT(size, 1000u);
  std::vector<BYTE> file(size);
  ASSERT_EQ(GetFontData(hdc_, 0, 0, file.data(), size), size);
  // A TrueType file: version 1.0, then the table directory.
  EXPECT_EQ(std::vector<BYTE>(file.begin(), file.begin() + 4), (std::vector<BYTE>{0, 1, 0, 0}));

  // The 'head' table: 54 bytes, its magic number 0x5F0F3CF5 at byte 12.
  const DWORD head = 'h' | ('e' << 8) | ('a' << 16) | ('d' << 24);
  ASSERT_EQ(GetFontData(hdc_, head, 0, nullptr, 0), 54u);
  BYTE magic[4] = {};
  ASSERT_EQ(GetFontData(hdc_, head, 12, magic, 4), 4u);
  EXPECT_EQ(std::vector<BYTE>(magic, magic + 4), (std::vector<BYTE>{0x5F, 0x0F, 0x3C, 0xF5}));
  const DWORD missing = 'z' | ('z' << 8) | ('z' << 16) | ('z' << 24);
  EXPECT_EQ(GetFontData(hdc_, missing, 0, nullptr, 0), GDI_ERROR);

  GLYPHMETRICS gm{};
  DWORD bitmap = GetGlyphOutlineW(hdc_, 'I', GGO_BITMAP, &gm, 0, nullptr, nullptr);
  ASSERT_NE(bitmap, GDI_ERROR);
  EXPECT_EQ(bitmap, ((gm.gmBlackBoxX + 31) / 32) * 4 * gm.gmBlackBoxY);
  EXPECT_GT(gm.gmptGlyphOrigin.y, 15);  // a capital stands well above the baseline

  UINT need = GetOutlineTextMetricsW(hdc_, 0, nullptr);
  ASSERT_GT(need, sizeof(OUTLINETEXTMETRICW));
  std::vector<BYTE> otm(need);
  ASSERT_EQ(GetOutlineTextMetricsW(hdc_, need, reinterpret_cast<LPOUTLINETEXTMETRICW>(otm.data())), need);
  OUTLINETEXTMETRICW m;
  std::memcpy(&m, otm.data(), sizeof(m));
  EXPECT_EQ(m.otmEMSquare, 2048u);
  EXPECT_EQ(m.otmItalicAngle, 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(otm.data() + m.otmpFaceName)), u"DejaVu Sans");
}

// A font with an escapement gives its glyphs turned with its line, counter-
// clockwise: an upright stroke lies down at 90 degrees and hangs below the
// baseline, head first, at 180.
TEST_F(GdiFont, GlyphBitmapsTurnWithTheEscapement) {
  struct Turned {
    int escapement;
    bool wide;  // the stroke lies across
    bool below; // it hangs below the baseline
  } cases[] = {{0, false, false}, {900, true, false}, {1800, false, true}, {2700, true, false}, {450, false, false}};
  for (const Turned& c : cases) {
    SCOPED_TRACE(c.escapement);
    LOGFONTW lf{};
    lf.lfHeight = -64;
    lf.lfEscapement = lf.lfOrientation = c.escapement;
    std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(hdc_, font);
    GLYPHMETRICS gm{};
    ASSERT_NE(GetGlyphOutlineW(hdc_, 'I', GGO_BITMAP, &gm, 0, nullptr, nullptr), GDI_ERROR);
    if (c.escapement == 450) {
      // Half way: as wide as it is tall, give or take the stroke.
      EXPECT_NEAR(double(gm.gmBlackBoxX), double(gm.gmBlackBoxY), 12.0);
    } else if (c.wide) {
      EXPECT_GT(gm.gmBlackBoxX, 3 * gm.gmBlackBoxY);
    } else {
      EXPECT_GT(gm.gmBlackBoxY, 3 * gm.gmBlackBoxX);
    }
    if (c.below) {
      EXPECT_LE(gm.gmptGlyphOrigin.y, 1);
    } else if (!c.wide) {
      EXPECT_GT(gm.gmptGlyphOrigin.y, 30);
    }
    SelectObject(hdc_, old);
    DeleteObject(font);
  }
}

// Each face the machine lists as an outline face gives its font file, for
// its regular and bold weights: a family also installed as Type 1 copies
// must still bring a TrueType or OpenType file when selected.
TEST_F(GdiFont, EveryListedFaceGivesItsOutlineFile) {
  std::vector<std::u16string> faces;
  EnumFontsW(
      hdc_, nullptr,
      [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
        reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(lf->lfFaceName);
        return 1;
      },
      reinterpret_cast<LPARAM>(&faces));
  for (const std::u16string& face : faces) {
    if (face == TOV_TEST_FONT_FACE) continue;  // built in, no file
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      SCOPED_TRACE(std::string(face.begin(), face.end()) + (weight == FW_BOLD ? " bold" : ""));
      Select(MakeFont(face.c_str(), -16, weight));
      const DWORD size = GetFontData(hdc_, 0, 0, nullptr, 0);
      ASSERT_NE(size, GDI_ERROR);
      ASSERT_GT(size, 12u);
      std::vector<BYTE> file(size);
      ASSERT_EQ(GetFontData(hdc_, 0, 0, file.data(), size), size);
      const std::string tag(file.begin(), file.begin() + 4);
      EXPECT_TRUE(tag == std::string("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf")
          << "not an outline file";
      const DWORD head = 'h' | ('e' << 8) | ('a' << 16) | ('d' << 24);
      EXPECT_EQ(GetFontData(hdc_, head, 0, nullptr, 0), 54u);
    }
  }
}

TEST_F(GdiFont, ObjectsInUseOrInASavedStateAreNotDeleted) {
  HFONT font = MakeFont(TOV_TEST_FONT_FACE, -10);
  HGDIOBJ old = SelectObject(hdc_, font);
  EXPECT_FALSE(DeleteObject(font));  // selected
  int saved = SaveDC(hdc_);
  SelectObject(hdc_, old);
  EXPECT_FALSE(DeleteObject(font));  // RestoreDC would select it again
  ASSERT_TRUE(RestoreDC(hdc_, saved));
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"ab", 2, &size));
  EXPECT_EQ(size.cx, 10);
  SelectObject(hdc_, old);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_FALSE(DeleteObject(font));                      // already gone
}

// A face the machine substitutes is drawn and measured in its substitute:
// the test face advances half its em per character.
TEST(GdiFontSubstitutes, AFaceTakesTheMachinesSubstitute) {
  tovtest::TempRoot root;
  HDC dc = CreateCompatibleDC(nullptr);
  auto width = [&](const char16_t* face) {
    HFONT font = MakeFont(face, -20);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"abcd", 4, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    return size.cx;
  };
  EXPECT_EQ(width(TOV_TEST_FONT_FACE), 40);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string face = TOV_TEST_FONT_FACE;
  ASSERT_EQ(RegSetValueExW(key, u"Made Up Face", 0, REG_SZ, reinterpret_cast<const BYTE*>(face.c_str()),
                           DWORD((face.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(width(u"Made Up Face"), 40);
  HFONT font = MakeFont(u"Made Up Face", -20);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), face);
  DeleteObject(font);
  DeleteDC(dc);
}

}  // namespace
