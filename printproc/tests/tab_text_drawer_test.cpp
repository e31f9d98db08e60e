// The tab label a PostScript queue's tab sheet gets from the print
// processor: parsed from the page's tab-text record, turned along the tab,
// placed from the tab's box.
#include "printproc/tab_text_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "win32/gdi.h"
#include "win32/gdi_raster.h"

namespace tab_text_drawer_test {

namespace {

void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
void Put16(std::vector<BYTE>& b, size_t at, uint16_t v) { b[at] = BYTE(v), b[at + 1] = BYTE(v >> 8); }
void PutText(std::vector<BYTE>& b, size_t at, const std::u16string& t) {
  for (size_t i = 0; i < t.size(); ++i) Put16(b, at + 2 * i, t[i]);
}

// Tab 2 of a set of 5 on Letter (8.5 x 11 in), 12-point bold, side `side`.
std::vector<BYTE> Record(uint32_t side, const std::u16string& face = u"DejaVu Sans") {
  std::vector<BYTE> r(696, 0);
  Put32(r, 0, 2);
  PutText(r, 4, u"Chapter");
  Put16(r, 144, 2159);
  Put16(r, 146, 2794);
  Put32(r, 148, 5);
  Put32(r, 156, 1);
  Put32(r, 160, side);
  Put32(r, 164, 12);
  Put32(r, 168, 1);
  PutText(r, 172, face);
  return r;
}

TEST(TabTextDrawer, RecordFieldsAngleAndOrigin) {
  // Tab length (8.5 - 2 x 0.5) / 5 = 1.5 in, depth 0.5 in, at 300 dpi:
  // e = 75, f = 225. A 100 x 30 text: g = 50, k = 15 - 10 = 5.
  struct Case {
    int32_t orientation;
    uint32_t side;
    int32_t turn;
    int angle;
    double x0, y0;
    POINT origin;
  } cases[] = {
      {1, 0, 0, 90, 1000, 500, {1000 + 75 + 5, 500 + 225 + 50}},
      {1, 1, 0, 270, 1000, 500, {1000 + 75 - 5, 500 + 225 - 50}},
      {2, 0, 0, 180, 1000, 500, {1000 + 225 + 50, 500 + 75 - 5}},
      {2, 1, 0, 0, 1000, 500, {1000 + 225 - 50, 500 + 75 + 5}},
      // The turn flag leaves the angle as the side gives it.
      {1, 0, 1, 90, 1000, 500, {1080, 775}},
      {2, 1, 1, 0, 1000, 500, {1175, 580}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << "/" << c.side << "/" << c.turn);
    std::vector<BYTE> record = Record(c.side);
    auto drawer = tovproc::CreateTabTextDrawer(nullptr, 3, c.turn, c.orientation, 300, record.data());
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->Tab().tabText, u"Chapter");
    EXPECT_EQ(drawer->Tab().tabIndex, 2);
    EXPECT_EQ(drawer->Tab().fontSize, 12);
    EXPECT_EQ(drawer->Angle(), c.angle);
    double box[4];
    const_cast<CTabSetData&>(drawer->Tab()).GetTabTextBox(box);  // sets the tab length
    const POINT at = drawer->ComputeOrigin(c.x0, c.y0, 100, 30);
    EXPECT_EQ(at.x, c.origin.x);
    EXPECT_EQ(at.y, c.origin.y);
  }
}

TEST(TabTextDrawer, TheLabelIsDrawnInTheTabsFontTurnedAlongTheTab) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3400;
  info.bmiHeader.biHeight = -1000;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(bitmap);
  std::memset(bits, 0xFF, size_t(3400) * 3 * 1000);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  const UINT align = GetTextAlign(dc);

  std::vector<BYTE> record = Record(0);
  auto drawer = tovproc::CreateTabTextDrawer(dc, 3, 0, 1, 300, record.data());
  ASSERT_TRUE(drawer);
  HFONT font = drawer->CreateTabFont();
  ASSERT_TRUE(font);
  LOGFONTW lf{};
  ASSERT_TRUE(GetObjectW(font, sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, -50);  // 300 x 12 / 72
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfOrientation, 900);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
  EXPECT_NE(drawer->Draw(), 0);
  // Something was drawn, and the DC's text alignment is as it was.
  size_t dark = 0;
  const BYTE* p = static_cast<const BYTE*>(bits);
  for (size_t i = 0; i < size_t(3400) * 3 * 1000; ++i) dark += p[i] < 128;
  EXPECT_GT(dark, 0u);
  EXPECT_EQ(GetTextAlign(dc), align);

  // No text, nothing drawn.
  std::vector<BYTE> empty = Record(0);
  std::fill(empty.begin() + 4, empty.begin() + 136, BYTE(0));
  auto none = tovproc::CreateTabTextDrawer(dc, 3, 0, 1, 300, empty.data());
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Draw(), 0);

  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace

}  // namespace tab_text_drawer_test
