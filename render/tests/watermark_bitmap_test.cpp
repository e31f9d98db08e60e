// Watermark text from bitmap soft fonts: the per-job cache of fonts by angle
// and cell orientation, and the characters rendered by GDI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"
#include "render/overlays/page_watermarks.h"
#include "render/pclxl/pclxl_writer.h"
#include "win32/gdi.h"

namespace watermark_bitmap_test {

namespace {

constexpr uint8_t kBeginFontHeader = 0x4F, kBeginChar = 0x52, kReadChar = 0x53, kEndChar = 0x54;
constexpr uint8_t kSetFont = 0x6F, kText = 0xA8;
// Attribute ids, looked up inside one operator. kFontName equals the operator id kText, which does
// no harm because ids of the two kinds are not compared with each other.
constexpr uint8_t kFontName = 0xA8, kCharCode = 0xA2, kTextData = 0xAB, kSymbolSet = 0xAA;

TEST(WatermarkBitmap, CacheSlotsByAngleAndOrientation) {
  struct Step {
    float angle;
    int16_t orientation;
    bool hit;
    int32_t slot;
  };
  // The rows depend on their order, as one cache runs through them all. The last one misses
  // although 90/1 was asked for two rows earlier, and it lands in slot 1 because the hit just
  // before made that the slot in use.
  const Step steps[] = {
      {45, 1, false, 0}, {45, 1, true, 0},  {45, 2, false, 1}, {30, 1, false, 2},
      {60, 1, false, 3}, {90, 1, false, 3},  // no slot free: the one in use is replaced
      {45, 2, true, 1},  {90, 1, false, 1},  // the replaced slot kept its own key
  };
  WatermarkBitmapCache cache;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.angle << "/" << s.orientation);
    LookupBitmapFontSlot(&cache, s.angle, s.orientation);
    EXPECT_EQ(cache.hit, s.hit);
    EXPECT_EQ(cache.slot, s.slot);
  }
}

// The name arrives as one integer per character. The attribute is dereferenced unchecked, so pass
// only operators that carry a font name.
std::string Name(const pclxltest::Operator& op) {
  std::string s;
  for (int64_t c : op.Find(kFontName)->value.ints) s += static_cast<char>(c);
  return s;
}

// Each call writes a separate stream, so what carries over from one draw to the next is the
// caller's cache. The writer is closed before the spool is parsed.
std::vector<pclxltest::Operator> Draw(const WatermarkDrawRequest& q, int16_t orientation, WatermarkBitmapCache* cache,
                                      int* written) {
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  *written = WriteBitmapWatermark(w, q, orientation, cache);
  PclXlWriter::Close(w);
  std::string error;
  auto parsed = pclxltest::Parse(spool.All(), &error);
  EXPECT_TRUE(parsed) << error;
  // A stream that does not parse gives an empty list besides the recorded failure, so callers
  // check for that before they index.
  return parsed ? parsed->operators : std::vector<pclxltest::Operator>{};
}

TEST(WatermarkBitmap, NonAsciiTextIsDrawnFromRenderedCharacters) {
  WatermarkDrawRequest q;
  q.text = u"Gr\u00FC\u00DFe";
  q.faceName = u"DejaVu Sans";
  q.sizePoints = 48;
  q.resolution = 600;
  q.angle = 30;
  q.subPage[2] = 4900, q.subPage[3] = 6400;
  q.clip[2] = 4900, q.clip[3] = 6400;
  WatermarkBitmapCache cache;
  int written = 0;
  const auto ops = Draw(q, 1, &cache, &written);
  ASSERT_EQ(written, 1);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0].id, kBeginFontHeader);
  std::vector<int64_t> charCodes, textCodes;
  std::vector<const pclxltest::Operator*> chars;
  bool header = false, begin = false, end = false;
  for (const auto& op : ops) {
    if (op.id == kBeginFontHeader) {
      header = true;
      EXPECT_EQ(Name(op), "DejaVu SansJX_WM 0");
    }
    if (op.id == kBeginChar) {
      begin = true;
      EXPECT_EQ(Name(op), "DejaVu SansJX_WM 0");
    }
    if (op.id == kReadChar) {
      charCodes.push_back(op.Find(kCharCode)->value.ints.at(0));
      // Points into `ops`, which stays alive and unchanged to the end of the test.
      chars.push_back(&op);
    }
    if (op.id == kEndChar) end = true;
    if (op.id == kSetFont) {
      EXPECT_EQ(Name(op), "DejaVu SansJX_WM 0");
      EXPECT_EQ(op.Find(kSymbolSet)->value.ints.at(0), 2);
    }
    // Reads just the first code: a bitmap text has one Text operator per character.
    if (op.id == kText) textCodes.push_back(op.Find(kTextData)->value.ints.at(0));
  }
  EXPECT_TRUE(header && begin && end);
  // Characters are numbered by their position in the text.
  EXPECT_EQ(charCodes, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(textCodes, (std::vector<int64_t>{0, 1, 2, 3, 4}));

  // The first character is GDI's bitmap of 'G' in the rotated font.
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  // 48 points at 600 dpi are 48 * 600 / 72 = 400 pixels. The minus sign asks GDI for character
  // height rather than cell height.
  lf.lfHeight = -(48 * 600 / 72);
  // GDI counts tenths of a degree, so the request's angle of 30 is 300 here.
  lf.lfEscapement = lf.lfOrientation = 300;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  // Each FIXED is {fraction, whole}, so {0, 1} is 1.0. The matrix adds no rotation, since the font
  // is already turned.
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  // With no buffer the call returns the byte count; the second call fills a buffer of that size.
  const DWORD size = GetGlyphOutlineW(dc, u'G', GGO_BITMAP, &gm, 0, nullptr, &identity);
  std::vector<uint8_t> bits(size);
  GetGlyphOutlineW(dc, u'G', GGO_BITMAP, &gm, size, bits.data(), &identity);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  ASSERT_FALSE(chars.empty());
  const std::vector<uint8_t>& data = chars[0]->data;
  // Ten bytes precede the bitmap in the character data. The last two hold its height, high byte
  // first: 1 and 44 would mean 300 rows.
  ASSERT_EQ(data.size(), size + 10);
  EXPECT_EQ((data[8] << 8) | data[9], static_cast<int>(gm.gmBlackBoxY));
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 10, data.end()), bits);

  // The same angle and orientation later in the job: no download.
  const auto again = Draw(q, 1, &cache, &written);
  ASSERT_EQ(written, 1);
  for (const auto& op : again) {
    EXPECT_NE(op.id, kBeginFontHeader);
    EXPECT_NE(op.id, kReadChar);
  }
  // Another cell orientation takes the next slot.
  const auto turned = Draw(q, 2, &cache, &written);
  bool slot1 = false;
  for (const auto& op : turned) {
    if (op.id == kBeginFontHeader) slot1 = Name(op) == "DejaVu SansJX_WM 1";
  }
  EXPECT_TRUE(slot1);
}

}  // namespace

}  // namespace watermark_bitmap_test
