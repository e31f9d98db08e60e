// A watermark drawn from the outline soft font of an installed TrueType font:
// the font goes to the device once a job, the text uses its glyph codes.
#include <gtest/gtest.h>

#include <vector>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"
#include "render/overlays/page_watermarks.h"
#include "render/pclxl/pclxl_writer.h"
#include "win32/gdi.h"

namespace watermark_outline_test {

namespace {

constexpr uint8_t kBeginFontHeader = 0x4F;
constexpr uint8_t kBeginChar = 0x52;
constexpr uint8_t kReadChar = 0x53;
constexpr uint8_t kText = 0xA8;
constexpr uint8_t kTextData = 0xAB;
constexpr uint8_t kXSpacing = 0xAF;

WatermarkDrawRequest Request(const std::u16string& text) {
  WatermarkDrawRequest q;
  q.text = text;
  q.faceName = u"DejaVu Sans";
  q.sizePoints = 48;
  q.resolution = 600;
  q.subPage[2] = 4900, q.subPage[3] = 6400;
  q.clip[2] = 4900, q.clip[3] = 6400;
  return q;
}

struct Result {
  int written = 0;
  pclxltest::Stream stream;
  size_t Count(uint8_t id) const {
    size_t n = 0;
    for (const auto& op : stream.operators) n += op.id == id;
    return n;
  }
  const pclxltest::Operator* Last(uint8_t id) const {
    const pclxltest::Operator* found = nullptr;
    for (const auto& op : stream.operators) {
      if (op.id == id) found = &op;
    }
    return found;
  }
};

Result Draw(const WatermarkDrawRequest& q, WatermarkFontState* state) {
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  Result r;
  r.written = WriteOutlineWatermark(w, q, state);
  PclXlWriter::Close(w);
  std::string error;
  auto parsed = pclxltest::Parse(spool.All(), &error);
  EXPECT_TRUE(parsed) << error;
  if (parsed) r.stream = *parsed;
  return r;
}

TEST(WatermarkOutline, FontDownloadedOnceAndTextUsesItsGlyphs) {
  WatermarkFontState state;
  const Result first = Draw(Request(u"AAB"), &state);
  ASSERT_EQ(first.written, 1);
  EXPECT_TRUE(state.outlineDownloaded);
  EXPECT_EQ(first.Count(kBeginFontHeader), 1u);
  EXPECT_EQ(first.Count(kBeginChar), 1u);
  EXPECT_EQ(first.Count(kReadChar), 3u);  // 'A' twice, 'B' once
  const auto* text = first.Last(kText);
  ASSERT_NE(text, nullptr);
  // The glyph indexes of 'A' and 'B' in this font.
  EXPECT_EQ(text->Find(kTextData)->value.ints, (std::vector<int64_t>{36, 36, 37}));

  // The advances are GDI's widths of the characters at this size.
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -(48 * 600 / 72);
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  INT widths[2] = {};
  ASSERT_TRUE(GetCharWidth32W(dc, 'A', 'B', widths));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  EXPECT_EQ(text->Find(kXSpacing)->value.ints, (std::vector<int64_t>{widths[0], widths[0], widths[1]}));

  // A later sheet of the job: no font, no characters, the same codes.
  const Result second = Draw(Request(u"BA"), &state);
  ASSERT_EQ(second.written, 1);
  EXPECT_EQ(second.Count(kBeginFontHeader), 0u);
  EXPECT_EQ(second.Count(kReadChar), 0u);
  EXPECT_EQ(second.Last(kText)->Find(kTextData)->value.ints, (std::vector<int64_t>{37, 36}));

  // Page numbers change per cell: their glyphs go again.
  WatermarkDrawRequest page = Request(u"7");
  page.downloadAgain = true;
  const Result third = Draw(page, &state);
  ASSERT_EQ(third.written, 1);
  EXPECT_EQ(third.Count(kBeginFontHeader), 0u);
  EXPECT_EQ(third.Count(kReadChar), 1u);
}

TEST(WatermarkOutline, TextsForBitmapFontsAndEmptyTextsWriteNothing) {
  for (const std::u16string& text : {std::u16string(u"Entw\u00FCrfe"), std::u16string()}) {
    WatermarkFontState state;
    const Result r = Draw(Request(text), &state);
    EXPECT_EQ(r.written, 0);
    EXPECT_TRUE(r.stream.operators.empty());
    EXPECT_FALSE(state.outlineDownloaded);
  }
}

}  // namespace

}  // namespace watermark_outline_test
