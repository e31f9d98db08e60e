// Positioned stamps drawn at their place on the cell, bitmap watermark text
// on right-to-left interfaces, and page numbers re-sent into a cached
// bitmap font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pclxl_reader.h"
#include "pclxl_test_support.h"
#include "render/overlays/page_watermarks.h"
#include "render/pclxl/pclxl_writer.h"
#include "render/job/render_pdev.h"
#include "settings/devmode/private_devmode.h"
#include "test_root.h"
#include "win32/gdi.h"
#include "win32/system.h"

namespace watermark_stamp_text_test {

namespace {

namespace Op {
constexpr uint8_t BeginFontHeader = 0x4F, BeginChar = 0x52, ReadChar = 0x53, EndChar = 0x54, PopGS = 0x60,
                  PushGS = 0x61, SetCharAngle = 0x64, SetCharScale = 0x65, SetCharShear = 0x66,
                  SetClipRectangle = 0x68, SetColorSpace = 0x6A, SetCursor = 0x6B, SetFont = 0x6F,
                  SetPageDefaultCTM = 0x74, SetPaintTxMode = 0x78, SetROP = 0x7B, SetSourceTxMode = 0x7C,
                  SetCharBoldValue = 0x7D, SetBrushSource = 0x63, Text = 0xA8, BeginRastPattern = 0xB3,
                  ReadRastPattern = 0xB4, EndRastPattern = 0xB5;
}  // namespace Op
constexpr uint8_t kAttrPoint = 0x4C, kAttrBoundingBox = 0x42, kAttrCharCode = 0xA2, kAttrTextData = 0xAB,
                  kAttrXSpacing = 0xAF;

// 48 points at 600 dots per inch, in the face the tests draw with.
constexpr float kPoints = 48;
constexpr int32_t kDpi = 600;

// The watermark font as GDI makes it for the angle.
struct Gdi {
  HDC dc = nullptr;
  HFONT font = nullptr;
  HGDIOBJ old = nullptr;
  explicit Gdi(float angle) {
    LOGFONTW lf{};
    lf.lfHeight = -(static_cast<LONG>(kPoints * kDpi) / 72);
    lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(angle) * 10;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 4;
    lf.lfPitchAndFamily = 0x17;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    dc = CreateCompatibleDC(nullptr);
    font = CreateFontIndirectW(&lf);
    old = SelectObject(dc, font);
  }
  ~Gdi() {
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  SIZE Extent(const std::u16string& text) const {
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()), &s));
    return s;
  }
  INT Width(char16_t c) const {
    INT w = 0;
    EXPECT_TRUE(GetCharWidth32W(dc, c, c, &w));
    return w;
  }
  std::vector<uint8_t> Bitmap(char16_t c) const {
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc, c, GGO_BITMAP, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> bits(size);
    GetGlyphOutlineW(dc, c, GGO_BITMAP, &gm, size, bits.data(), &identity);
    return bits;
  }
};

std::vector<pclxltest::Operator> Parse(const pclxltest::Spool& spool) {
  std::string error;
  auto parsed = pclxltest::Parse(spool.All(), &error);
  EXPECT_TRUE(parsed) << error;
  return parsed ? parsed->operators : std::vector<pclxltest::Operator>{};
}

std::vector<uint8_t> Ids(const std::vector<pclxltest::Operator>& ops, size_t from = 0) {
  std::vector<uint8_t> ids;
  for (size_t i = from; i < ops.size(); ++i) ids.push_back(ops[i].id);
  return ids;
}

// The operators of the text itself: everything after its SetFont.
std::vector<pclxltest::Operator> AfterSetFont(const std::vector<pclxltest::Operator>& ops) {
  for (size_t i = ops.size(); i-- > 0;) {
    if (ops[i].id == Op::SetFont) return std::vector<pclxltest::Operator>(ops.begin() + static_cast<long>(i) + 1, ops.end());
  }
  return {};
}

std::vector<int64_t> Ints(const pclxltest::Operator& op, uint8_t attribute) {
  const auto* a = op.Find(attribute);
  return a ? a->value.ints : std::vector<int64_t>{};
}

// The drawing of a bitmap text, SetFont included, before its characters.
const std::vector<uint8_t> kBitmapOpening = {
    Op::PushGS,          Op::SetPageDefaultCTM, Op::SetCharScale,     Op::SetCharBoldValue, Op::SetCharShear,
    Op::SetCharAngle,    Op::SetClipRectangle,  Op::SetPaintTxMode,   Op::SetSourceTxMode,  Op::SetColorSpace,
    Op::SetCursor,       Op::BeginRastPattern,  Op::ReadRastPattern,  Op::EndRastPattern,  Op::SetBrushSource,
    Op::SetPaintTxMode,  Op::SetSourceTxMode,   Op::SetROP,           Op::SetFont};
const std::vector<uint8_t> kClosing = {Op::SetCharShear, Op::SetCharAngle, Op::PopGS};

WatermarkDrawRequest Request(const std::u16string& text) {
  WatermarkDrawRequest q;
  q.text = text;
  q.faceName = u"DejaVu Sans";
  q.sizePoints = kPoints;
  q.resolution = kDpi;
  return q;
}

// Letter portrait at 600 dpi: sheet 5100 x 6600, printable 4900 x 6400,
// margins of 100 pixels around it; one page filling the printable area.
WatermarkStampInputs OneUp(int32_t position, bool stampName) {
  WatermarkStampInputs in;
  in.right = 4900, in.bottom = 6400;
  in.sheetWidth = 5100, in.sheetHeight = 6600;
  in.printableWidth = 4900, in.printableHeight = 6400;
  in.position = position;
  in.stampName = stampName;
  return in;
}

// Outline stamps start at the point of the placement tables, worked out from
// the cell and the measured text extent (cx, cy); the text is one Text
// operator there.
TEST(WatermarkStampText, OutlineStampsStartAtTheirPlaceOnTheCell) {
  struct Case {
    const char* what;
    WatermarkStampInputs in;
    int32_t (*x)(int32_t cx, int32_t cy);
    int32_t (*y)(int32_t cx, int32_t cy);
  };
  // 1-up: E = P = 200 (left/top plus both margins), J = 4900, Lb = 6400.
  // 2-up, top cell (0, 0, 4800, 3200) of a 5000 x 6600 sheet with 4800 x
  // 6400 printable: cells are crosswise; a landscape cell on a portrait
  // DEVMODE at position 3 starts at (cx + S + C, M) with C = 100, M = 3300
  // and S = trunc(100 x 0.6324024) = 63.
  WatermarkStampInputs twoUp;
  twoUp.right = 4800, twoUp.bottom = 3200;
  twoUp.sheetWidth = 5000, twoUp.sheetHeight = 6600;
  twoUp.printableWidth = 4800, twoUp.printableHeight = 6400;
  twoUp.position = 3;
  twoUp.pagesPerSheet = 2;
  twoUp.subPageOrientation = 2;
  twoUp.devmodeOrientation = 1;
  twoUp.cellsCrosswise = true;
  const Case cases[] = {
      {"date stamp: top right", OneUp(0, true), [](int32_t cx, int32_t) { return 4900 - cx; },
       [](int32_t, int32_t cy) { return cy + 200; }},
      {"top left", OneUp(1, false), [](int32_t, int32_t) { return 200; }, [](int32_t, int32_t cy) { return cy + 200; }},
      {"top right", OneUp(3, false), [](int32_t cx, int32_t) { return 4900 - cx; },
       [](int32_t, int32_t cy) { return cy + 200; }},
      {"bottom left", OneUp(7, false), [](int32_t, int32_t) { return 200; }, [](int32_t, int32_t) { return 6400; }},
      {"bottom right", OneUp(9, false), [](int32_t cx, int32_t) { return 4900 - cx; },
       [](int32_t, int32_t) { return 6400; }},
      {"2-up crosswise landscape cell, top right", twoUp, [](int32_t cx, int32_t) { return cx + 163; },
       [](int32_t, int32_t) { return 3300; }},
  };
  const std::u16string text = u"DRAFT";
  const SIZE extent = Gdi(0).Extent(text);
  ASSERT_GT(extent.cx, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatermarkDrawRequest q = Request(text);
    q.stamp = true;
    q.placement = c.in;
    q.subPage[2] = c.in.right, q.subPage[3] = c.in.bottom;
    pclxltest::Spool spool;
    PclXlWriter* w = pclxltest::NewWriter(spool);
    WatermarkFontState state;
    ASSERT_EQ(WriteOutlineWatermark(w, q, &state), 1);
    PclXlWriter::Close(w);
    const auto tail = AfterSetFont(Parse(spool));
    const std::vector<uint8_t> ids = {Op::SetCursor, Op::Text, Op::SetCharShear, Op::SetCharAngle, Op::PopGS};
    ASSERT_EQ(Ids(tail), ids);
    EXPECT_EQ(Ints(tail[0], kAttrPoint),
              (std::vector<int64_t>{c.x(extent.cx, extent.cy), c.y(extent.cx, extent.cy)}));
    EXPECT_EQ(Ints(tail[1], kAttrTextData).size(), text.size());
  }
}

// A bitmap stamp goes character by character from the stamp's point, each
// character after the advance of the one before; none is left out.
TEST(WatermarkStampText, BitmapStampWalksFromItsPlace) {
  const std::u16string text = u"Gr\u00FC\u00DFe";
  Gdi gdi(0);
  const SIZE extent = gdi.Extent(text);
  WatermarkDrawRequest q = Request(text);
  q.stamp = true;
  q.placement = OneUp(9, false);
  q.subPage[2] = 4900, q.subPage[3] = 6400;
  pclxltest::Spool spool;
  PclXlWriter* w = pclxltest::NewWriter(spool);
  WatermarkBitmapCache cache;
  ASSERT_EQ(WriteBitmapWatermark(w, q, 1, &cache), 1);
  PclXlWriter::Close(w);
  const auto tail = AfterSetFont(Parse(spool));
  std::vector<uint8_t> ids;
  for (size_t i = 0; i < text.size(); ++i) ids.insert(ids.end(), {Op::SetCursor, Op::Text});
  ids.insert(ids.end(), kClosing.begin(), kClosing.end());
  ASSERT_EQ(Ids(tail), ids);
  int32_t x = 4900 - extent.cx;  // bottom right: (J - cx, Lb)
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Ints(tail[2 * i], kAttrPoint), (std::vector<int64_t>{x, 6400}));
    EXPECT_EQ(Ints(tail[2 * i + 1], kAttrTextData), (std::vector<int64_t>{static_cast<int64_t>(i)}));
    x += gdi.Width(text[i]);
  }
}

// The settings fields the page watermark reads.
namespace Wm {
constexpr size_t Name = 248, Text = 760, Font = 1272, Angle = 1784, FontSize = 1788, AngleMode = 1792,
                 Shading = 1796, Position = 2340, On = 2892, Scale = 2908, Orientation = 48;
}  // namespace Wm

pclxltest::Spool* g_spool = nullptr;
DWORD SheetWrite(void*, const void* buffer, DWORD length) {
  const auto* b = static_cast<const uint8_t*>(buffer);
  g_spool->writes.emplace_back(b, b + length);
  return length;
}

// One job's sheet: a page filling the printable area of Letter at 600 dpi,
// and a printer whose job information cannot be read (macros keep the
// stored text).
struct Sheet {
  tovtest::TempRoot root;
  DEVMODEW dm{};
  DEVOBJ dev{};
  std::unique_ptr<RenderPDEV> pdev = std::make_unique<RenderPDEV>();
  std::vector<BYTE> settings = std::vector<BYTE>(kJXExpandedSize);

  Sheet(const std::u16string& name, const std::u16string& text, int32_t position) {
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dev.pPublicDM = &dm;
    dev.hPrinter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5157));
    JXBlock s(settings.data(), kJXExpandedSize);
    s.SetU32(Wm::On, 1);
    s.SetText(Wm::Name, 256, name);
    s.SetText(Wm::Text, 256, text);
    s.SetText(Wm::Font, 256, u"DejaVu Sans");
    s.SetU32(Wm::FontSize, static_cast<DWORD>(kPoints));
    s.SetU32(Wm::AngleMode, 1);
    s.SetI32(Wm::Angle, 30);
    s.SetU32(Wm::Shading, 8);
    s.SetI32(Wm::Position, position);
    s.SetU32(Wm::Scale, 100);
    s.SetU32(Wm::Orientation, 1);
    const DWORD layout[] = {4900, 6400, 5100, 6600};
    std::copy(layout, layout + 4, pdev->wmSheetState);
    pdev->wmSheetState[kSheetLastPage] = 2;
    for (int i = 0; i < 2; ++i) {
      pdev->subPages[i].pageNumber = static_cast<DWORD>(i + 1);
      pdev->subPages[i].area[2] = 4900;
      pdev->subPages[i].area[3] = 6400;
      pdev->subPages[i].inUse = 1;
    }
  }
  std::u16string SettingsText() const { return JXConstBlock(settings.data(), kJXExpandedSize).Text(Wm::Text, 256); }
  void SetSettingsText(const std::u16string& text) { JXBlock(settings.data(), kJXExpandedSize).SetText(Wm::Text, 256, text); }

  std::vector<pclxltest::Operator> Draw(int subPage, int* written) {
    pclxltest::Spool spool;
    g_spool = &spool;
    PclXlWriter* w = PclXlWriter::Create(PclXlWriter::kDefaultCapacity);
    PclXlWriter::SetDeviceContext(w, &dev, &SheetWrite);
    *written = WritePageWatermarks(w, pdev.get(), settings.data(), subPage, kDpi);
    PclXlWriter::Close(w);
    g_spool = nullptr;
    return Parse(spool);
  }
};

// From the settings: a date-and-time watermark and dynamic ones off the
// centre are stamps, clipped to the printable area placed half the margins
// in; a dynamic one in the centre is not.
TEST(WatermarkStampText, PageWatermarksPlaceStampsFromTheSettings) {
  struct Case {
    const char* what;
    std::u16string name;
    int32_t position;
    bool stamp;
    int32_t (*x)(int32_t cx, int32_t cy);
    int32_t (*y)(int32_t cx, int32_t cy);
  };
  const Case cases[] = {
      {"date and time", u"Date and Time", 0, true, [](int32_t cx, int32_t) { return 4900 - cx; },
       [](int32_t, int32_t cy) { return cy + 200; }},
      {"dynamic, bottom left", u"Mine", 7, true, [](int32_t, int32_t) { return 200; },
       [](int32_t, int32_t) { return 6400; }},
      {"dynamic, centre", u"Mine", 5, false, nullptr, nullptr},
  };
  const std::u16string text = u"DRAFT";
  const SIZE extent = Gdi(30).Extent(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet sheet(c.name, text, c.position);
    int written = 0;
    const auto ops = sheet.Draw(0, &written);
    ASSERT_EQ(written, 1);
    const pclxltest::Operator* clip = nullptr;
    for (const auto& op : ops) {
      if (op.id == Op::SetClipRectangle) clip = &op;
    }
    ASSERT_NE(clip, nullptr);
    // Stamps and centred texts alike are drawn on the sheet: the clip is
    // the printable area where it lies on the sheet.
    const std::vector<int64_t> box = {100, 100, 5000, 6500};
    EXPECT_EQ(Ints(*clip, kAttrBoundingBox), box);
    const auto tail = AfterSetFont(ops);
    ASSERT_FALSE(tail.empty());
    ASSERT_EQ(tail[0].id, Op::SetCursor);
    const auto point = Ints(tail[0], kAttrPoint);
    if (c.stamp) {
      EXPECT_EQ(point, (std::vector<int64_t>{c.x(extent.cx, extent.cy), c.y(extent.cx, extent.cy)}));
    } else {
      // Centred: the cell's centre on the sheet less the rotated half
      // extent.
      const double t = 30 * M_PI / 180.0;
      const int32_t hx = extent.cx / 2, hy = extent.cy / 2;
      const double r = std::hypot(hx, hy), p = std::atan(static_cast<double>(hy) / hx);
      EXPECT_EQ(point, (std::vector<int64_t>{2550 - static_cast<int32_t>(std::cos(t + p / 2) * r),
                                             3300 + static_cast<int32_t>(std::sin(t + p / 6) * r)}));
    }
  }
}

std::vector<int64_t> Advances(const std::vector<pclxltest::Operator>& ops) {
  std::vector<int64_t> xs;
  for (const auto& op : AfterSetFont(ops)) {
    if (op.id == Op::Text) xs.push_back(Ints(op, kAttrXSpacing).at(0));
  }
  return xs;
}

std::vector<std::vector<uint8_t>> Glyphs(const std::vector<pclxltest::Operator>& ops) {
  std::vector<std::vector<uint8_t>> glyphs;
  for (const auto& op : ops) {
    if (op.id == Op::ReadChar && op.data.size() >= 10) glyphs.emplace_back(op.data.begin() + 10, op.data.end());
  }
  return glyphs;
}

// On an Arabic or Hebrew interface a plain bitmap watermark is drawn in
// reverse order; the reversal happens once a job, and a sub-page drawing
// from the cached font draws the stored reversed text.
TEST(WatermarkStampText, RightToLeftInterfaceReversesAPlainBitmapTextOnce) {
  const std::u16string text = u"Gr\u00FC\u00DFe", reversed = u"e\u00DF\u00FCrG";
  std::vector<int64_t> leftToRight;
  {
    Sheet english(u"Draft", text, 0);
    platform::SetUILanguage(0x0409);
    int written = 0;
    leftToRight = Advances(english.Draw(0, &written));
    ASSERT_EQ(written, 1);
    EXPECT_EQ(english.SettingsText(), text);
    EXPECT_EQ(english.pdev->wmBitmapCache.displayText[0], 0);
  }
  ASSERT_EQ(leftToRight.size(), text.size());
  const std::vector<int64_t> rightToLeft(leftToRight.rbegin(), leftToRight.rend());
  const Gdi gdi(30);

  for (LANGID ui : {LANGID{0x0401}, LANGID{0x040D}}) {
    SCOPED_TRACE(ui);
    platform::SetUILanguage(ui);
    Sheet sheet(u"Draft", text, 0);
    int written = 0;
    // A new font: its characters in the order drawn.
    auto ops = sheet.Draw(0, &written);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(Advances(ops), rightToLeft);
    const auto glyphs = Glyphs(ops);
    ASSERT_EQ(glyphs.size(), text.size());
    EXPECT_EQ(glyphs.front(), gdi.Bitmap(u'e'));
    EXPECT_EQ(glyphs.back(), gdi.Bitmap(u'G'));
    EXPECT_EQ(sheet.SettingsText(), reversed);
    EXPECT_EQ(std::u16string(sheet.pdev->wmBitmapCache.displayText), reversed);

    // The next sub-page hits the cached font: nothing is sent and the
    // stored text is drawn, even where the settings hold the text as typed.
    sheet.SetSettingsText(text);
    ops = sheet.Draw(1, &written);
    ASSERT_EQ(written, 1);
    EXPECT_TRUE(Glyphs(ops).empty());
    EXPECT_EQ(Advances(ops), rightToLeft);
    EXPECT_EQ(sheet.SettingsText(), reversed);

    // A cell of the other orientation takes a new font, from the text as it
    // stands: not reversed a second time.
    sheet.pdev->subPages[1].inUse = 2;
    ops = sheet.Draw(1, &written);
    ASSERT_EQ(written, 1);
    ASSERT_EQ(Glyphs(ops).size(), text.size());
    EXPECT_EQ(Glyphs(ops).front(), gdi.Bitmap(u'e'));
    EXPECT_EQ(sheet.SettingsText(), reversed);
  }
  platform::SetUILanguage(0x0409);
}

// A page number changes from cell to cell: its characters go into the slot's
// font on every sub-page, after the new font's own download and on a cache
// hit alike; other texts are sent once.
TEST(WatermarkStampText, PageNumberBitmapTextResendsItsCharactersPerSubPage) {
  WatermarkBitmapCache cache;
  const Gdi gdi(0);
  auto draw = [&cache](const std::u16string& text, bool pageNumber) {
    WatermarkDrawRequest q = Request(text);
    q.stamp = true;
    q.placement = OneUp(0, true);
    q.subPage[2] = 4900, q.subPage[3] = 6400;
    q.downloadAgain = pageNumber;
    pclxltest::Spool spool;
    PclXlWriter* w = pclxltest::NewWriter(spool);
    EXPECT_EQ(WriteBitmapWatermark(w, q, 1, &cache), 1);
    PclXlWriter::Close(w);
    return Parse(spool);
  };
  auto charCodes = [](const std::vector<pclxltest::Operator>& ops) {
    std::vector<int64_t> codes;
    for (const auto& op : ops) {
      if (op.id == Op::ReadChar) codes.push_back(Ints(op, kAttrCharCode).at(0));
    }
    return codes;
  };

  // Page 12 on a new font: the header, the font's characters, then the
  // page number's characters again.
  auto ops = draw(u"12", true);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0].id, Op::BeginFontHeader);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const auto& op) { return op.id == Op::BeginChar; }), 2);
  EXPECT_EQ(charCodes(ops), (std::vector<int64_t>{0, 1, 0, 1}));

  // Page 13 on the cached font: exactly its two characters, then the text.
  ops = draw(u"13", true);
  std::vector<uint8_t> ids = {Op::BeginChar, Op::ReadChar, Op::ReadChar, Op::EndChar};
  ids.insert(ids.end(), kBitmapOpening.begin(), kBitmapOpening.end());
  ids.insert(ids.end(), {Op::SetCursor, Op::Text, Op::SetCursor, Op::Text});
  ids.insert(ids.end(), kClosing.begin(), kClosing.end());
  EXPECT_EQ(Ids(ops), ids);
  EXPECT_EQ(charCodes(ops), (std::vector<int64_t>{0, 1}));
  const auto glyphs = Glyphs(ops);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0], gdi.Bitmap(u'1'));
  EXPECT_EQ(glyphs[1], gdi.Bitmap(u'3'));

  // A fixed text on the cached font sends nothing.
  ops = draw(u"13", false);
  EXPECT_TRUE(charCodes(ops).empty());
  EXPECT_EQ(ops.front().id, Op::PushGS);
}

}  // namespace

}  // namespace watermark_stamp_text_test
