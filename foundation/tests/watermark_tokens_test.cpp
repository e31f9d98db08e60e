/*
 * Tests the text and image parts of watermarks: recognising macro names, formatting dates,
 * splitting text into tokens, reading strings from a byte record, finding the computer name and
 * drawing a picture. The text tests use built-in English strings or a callback that supplies
 * localized ones. The image tests write a PNG into the temporary root, describe it in a binary
 * block and draw that block on a white bitmap, whose pixels are then compared with calculated
 * colours and edges. The root must exist before the PNG is written.
 */
#include "foundation/watermark_tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unidrv_host.h"
#include "test_root.h"
#include "win32/windows.h"

TEST(WatermarkTokens, RecognizersCompareAsEachMacroRequires) {
  WatermarkTokens t;
  // A member pointer in each row lets one loop run all recognizers. Date and page number compare
  // with exact case, while the computer name ignores case. The user name skips leading spaces but
  // not trailing ones, and null matches nothing.
  struct Case {
    bool (WatermarkTokens::*is)(const char16_t*) const;
    const char16_t* text;
    bool expected;
  } cases[] = {
      {&WatermarkTokens::IsDateTimeToken, u"Date and Time", true},
      {&WatermarkTokens::IsDateTimeToken, u"date and time", false},
      {&WatermarkTokens::IsDateTimeToken, u"Date and Time ", false},
      {&WatermarkTokens::IsComputerNameToken, u"computer NAME", true},
      {&WatermarkTokens::IsComputerNameToken, u"Computer Names", false},
      {&WatermarkTokens::IsDocumentNameToken, u"Document Name", true},
      {&WatermarkTokens::IsPageNumberToken, u"Page Number", true},
      {&WatermarkTokens::IsPageNumberToken, u"page number", false},
      {&WatermarkTokens::IsWatermarkImageToken, u"Watermark Image", true},
      {&WatermarkTokens::IsUserNameToken, u"   [Username]", true},
      {&WatermarkTokens::IsUserNameToken, u"[Username]", true},
      {&WatermarkTokens::IsUserNameToken, u"[Username] ", false},
      {&WatermarkTokens::IsUserNameToken, u"   ", false},
      {&WatermarkTokens::IsUserNameToken, nullptr, false},
      {&WatermarkTokens::IsDateTimeToken, nullptr, false},
      {&WatermarkTokens::IsComputerNameToken, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ((t.*c.is)(c.text), c.expected) << (c.text ? platform::ToUtf8(c.text) : "(null)");

  // Localized tokens replace the built-in ones.
  std::map<UINT, std::u16string> german = {{7528, u"Datum und Uhrzeit"}, {7060, u"[Benutzername]"}};
  // Returning false means that no translation exists for the id, and the built-in English text is
  // then used for that token alone.
  WatermarkTokens de([&](UINT id, std::u16string& text) {
    auto it = german.find(id);
    if (it == german.end()) return false;
    text = it->second;
    return true;
  });
  EXPECT_TRUE(de.IsDateTimeToken(u"Datum und Uhrzeit"));
  EXPECT_FALSE(de.IsDateTimeToken(u"Date and Time"));
  // Skipping leading spaces works for a localized user name as well.
  EXPECT_TRUE(de.IsUserNameToken(u" [Benutzername]"));
  EXPECT_TRUE(de.IsPageNumberToken(u"Page Number")) << "missing strings fall back to English";
}

TEST(WatermarkTokens, DateAndTimeTexts) {
  WatermarkTokens t;
  // Order 1 puts the day first, order 2 the year, and 0 or an unknown code such as 9 the month.
  // Time code 0 is the 12-hour clock, where hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 01
  // PM; code 1 is the 24-hour clock.
  struct Case {
    WORD hour, minute, second;
    int order, time;
    const char16_t* text;
  } cases[] = {
      {13, 7, 9, 1, 0, u"05/03/2024 01:07:09 PM"},
      {13, 7, 9, 2, 1, u"2024/03/05 13:07:09"},
      {13, 7, 9, 0, 1, u"03/05/2024 13:07:09"},
      {13, 7, 9, 9, 1, u"03/05/2024 13:07:09"},
      {0, 0, 0, 0, 0, u"03/05/2024 12:00:00 AM"},
      {12, 30, 0, 0, 0, u"03/05/2024 12:30:00 PM"},
      {11, 59, 59, 0, 0, u"03/05/2024 11:59:59 AM"},
      {13, 7, 9, 1, 2, u"05/03/2024 "},  // an unknown time code adds no time
  };
  for (const Case& c : cases) {
    char16_t out[64] = {};
    // The arguments follow the SYSTEMTIME order, so the 2 after the month is the weekday and the 5
    // is the day. The weekday does not appear in the text.
    EXPECT_TRUE(t.FormatDateTime(2024, 3, 2, 5, c.hour, c.minute, c.second, 0, c.order, c.time, out, 64));
    EXPECT_EQ(std::u16string(out), c.text);
  }
  // "05/03/2024 13:07:09" needs 19 characters and a NUL, so 12 are too few and the call fails
  // instead of returning a shortened date.
  char16_t small[12];
  EXPECT_FALSE(t.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 1, small, 12));
  EXPECT_FALSE(t.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 1, nullptr, 12));
  EXPECT_FALSE(t.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 1, small, 0));

  // Only the afternoon mark is translated here; the digits and their order stay as they were.
  WatermarkTokens de([](UINT id, std::u16string& text) {
    if (id != 7530) return false;
    text = u"nachm.";
    return true;
  });
  char16_t out[64] = {};
  ASSERT_TRUE(de.FormatDateTime(2024, 3, 2, 5, 13, 7, 9, 0, 1, 0, out, 64));
  EXPECT_EQ(std::u16string(out), u"05/03/2024 01:07:09 nachm.");
}

TEST(WatermarkTokens, SplitsWordsAndBracketedMacros) {
  // Spaces inside brackets stay in the token, doubled brackets form one token, and punctuation
  // does not split words. A bracket without a partner is dropped, and a stray closing one still
  // separates "a" from "b". Empty brackets remain a token.
  struct Case {
    std::u16string text;
    std::vector<std::u16string> tokens;
  } cases[] = {
      {u"Printed by [User Name] on [Date and Time]", {u"Printed", u"by", u"[User Name]", u"on", u"[Date and Time]"}},
      {u"  Page: [[Page Number]]  of 3,5-x.y!", {u"Page:", u"[[Page Number]]", u"of", u"3,5-x.y!"}},
      {u"Gr\u00fc\u00dfe f\u00fcr \u4e2d\u6587", {u"Gr\u00fc\u00dfe", u"f\u00fcr", u"\u4e2d\u6587"}},
      {u"[open without close", {u"open", u"without", u"close"}},
      {u"a]b []", {u"a", u"b", u"[]"}},
      {u"", {}},
      {u"   ", {}},
  };
  for (const Case& c : cases) {
    // The old entry proves that the result replaces the vector's content and is not appended to
    // it.
    std::vector<std::u16string> tokens = {u"stale"};
    EXPECT_EQ(SplitTextTokens(tokens, c.text), c.tokens) << platform::ToUtf8(c.text);
  }
}

TEST(WatermarkTokens, RecordStringsReadWithinBounds) {
  // "A" U+4E00, NUL, zero byte; then "Hi", NUL, zero byte: 7 + 7 bytes.
  const BYTE record[] = {0x41, 0x00, 0x00, 0x4E, 0x00, 0x00, 0x00, 0x48, 0x00, 0x69, 0x00, 0x00, 0x00, 0x00};
  // The zero bytes at offsets 1 and 2 belong to two different characters, so the search for the
  // NUL must step by whole characters. The second text starts at offset 7, so characters may lie
  // at odd addresses.
  const BYTE* cursor = record;
  DWORD remaining = sizeof record;
  char16_t out[256] = {};
  ReadBoundedWideStringFromBuffer(cursor, remaining, out);
  EXPECT_EQ(std::u16string(out), u"A\u4E00");
  EXPECT_EQ(cursor, record + 7);
  EXPECT_EQ(remaining, 7u);
  ReadBoundedWideStringFromBuffer(cursor, remaining, out);
  EXPECT_EQ(std::u16string(out), u"Hi");
  EXPECT_EQ(cursor, record + sizeof record);
  EXPECT_EQ(remaining, 0u) << "cursor and count move together";
  // With nothing remaining, the call changes neither the cursor nor the text from the read before.
  ReadBoundedWideStringFromBuffer(cursor, remaining, out);
  EXPECT_EQ(cursor, record + sizeof record);
  EXPECT_EQ(std::u16string(out), u"Hi");

  // No NUL inside the record: nothing read, nothing passed.
  const BYTE open[] = {0x41, 0x00, 0x42, 0x00, 0x43};
  cursor = open;
  remaining = sizeof open;
  char16_t keep[256] = u"kept";
  ReadBoundedWideStringFromBuffer(cursor, remaining, keep);
  EXPECT_EQ(std::u16string(keep), u"kept");
  // The unfinished record is still used up: the cursor moves past all 5 bytes, so a later call
  // cannot read the same bytes again.
  EXPECT_EQ(cursor, open + sizeof open);
  EXPECT_EQ(remaining, 0u);

  // A text of 256 characters does not fit the out buffer but is skipped.
  std::vector<BYTE> longRec;
  // The out buffer has room for 255 characters and the NUL. This record takes 512 + 2 + 1 = 515
  // bytes, and the text "Q" follows in the last 5 of 520.
  for (int i = 0; i < 256; ++i) longRec.insert(longRec.end(), {0x5A, 0x00});
  longRec.insert(longRec.end(), {0, 0, 0, 0x51, 0x00, 0, 0, 0});
  cursor = longRec.data();
  remaining = DWORD(longRec.size());
  ReadBoundedWideStringFromBuffer(cursor, remaining, keep);
  EXPECT_EQ(std::u16string(keep), u"kept");
  // Reading "Q" proves that the cursor stopped exactly behind the long record although its text
  // was not copied.
  ReadBoundedWideStringFromBuffer(cursor, remaining, keep);
  EXPECT_EQ(std::u16string(keep), u"Q");
  EXPECT_EQ(remaining, 0u);
}

TEST(WatermarkTokens, ComputerNameFromTheMachine) {
  tovtest::TempRoot root;
  char16_t name[64] = {};
  ASSERT_TRUE(GetComputerNameString(name, 64));
  EXPECT_EQ(std::u16string(name), platform::ComputerName());
  EXPECT_FALSE(GetComputerNameString(nullptr, 64));
}

// A buffer too small for the machine's name falls back on the registry; the
// fallback only reads, so a machine without the key keeps having none.
TEST(WatermarkTokens, ComputerNameFallbackOnlyReads) {
  tovtest::TempRoot root;
  const char16_t* path = u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
  char16_t small[3] = {};
  EXPECT_FALSE(GetComputerNameString(small, 3));
  HKEY key = nullptr;
  // The key must still be missing after the failed call; a fallback that opened it with a create
  // call would leave it behind.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), (LSTATUS)ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            (LSTATUS)ERROR_SUCCESS);
  const std::u16string stored = u"HALL";
  ASSERT_EQ(RegSetValueExW(key, u"ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                           DWORD((stored.size() + 1) * 2)),
            (LSTATUS)ERROR_SUCCESS);
  RegCloseKey(key);
  // Three characters hold two letters and the NUL. Unlike the date text, a name that is too long
  // is cut and still counts as success.
  EXPECT_TRUE(GetComputerNameString(small, 3));
  EXPECT_EQ(std::u16string(small), u"HA") << "cut to the buffer";
}

namespace {

// A white 400 x 200 raster (four 200 x 100 sub-pages) to draw on.
struct RasterDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  RasterDC() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 400;
    // A negative height makes the bitmap top-down, so its first row in memory is the top row.
    info.bmiHeader.biHeight = -200;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A row takes 400 * 3 = 1200 bytes, already a multiple of 4, so there is no padding to count.
    if (bits) memset(bits, 0xFF, 400 * 3 * 200);
    old = SelectObject(dc, bitmap);
  }
  ~RasterDC() {
    // A bitmap cannot be deleted while it is selected, so the old one goes back into the DC first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  // Writes the low byte first, at any offset. The caller must leave four bytes of room from there.
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}

// A 200 x 100 PNG of one colour, as a file of the machine.
std::u16string WritePng(BYTE r, BYTE g, BYTE b) {
  platform::RasterPage page;
  page.width = 200;
  page.height = 100;
  page.stride = 600;
  page.bits.resize(600 * 100);
  // Pixels are stored as blue, green, red, so the arguments are written in reverse.
  for (size_t i = 0; i < page.bits.size(); i += 3) page.bits[i] = b, page.bits[i + 1] = g, page.bits[i + 2] = r;
  std::vector<BYTE> png = platform::EncodeRasterPng(page, 96);
  std::u16string path = u"C:\\wm.png";
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // path is returned.
  std::ofstream(*platform::MapWindowsPath(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return path;
}

std::vector<BYTE> FourUpBlock(const std::u16string& path, uint32_t position, uint32_t layering, bool grey,
                              uint32_t lightness) {
  // The zero fill ends the path, which is written as 16-bit characters from offset 0 and must stay
  // shorter than the 256 that fit before offset 512.
  std::vector<BYTE> b(kImageWatermarkBlockSize, 0);
  for (size_t i = 0; i < path.size(); ++i) b[2 * i] = BYTE(path[i]), b[2 * i + 1] = BYTE(path[i] >> 8);
  Put32(b, 512, 100);
  Put32(b, 516, lightness);
  Put32(b, 520, position);
  Put32(b, 524, layering);
  Put32(b, 528, 4);
  Put32(b, 532, 1);
  Put32(b, 540, grey ? 1 : 0);
  const LONG rects[4][4] = {{0, 0, 200, 100}, {200, 0, 400, 100}, {0, 100, 200, 200}, {200, 100, 400, 200}};
  for (size_t n = 0; n < 4; ++n) {
    // The sub-page records are 28 bytes apart, so the last one starts at 604 + 84 = 688. A record
    // begins with a first-page flag, set here for sub-page 0 alone, and its rectangle follows 4
    // bytes later.
    size_t at = 604 + 28 * n;
    Put32(b, at, n == 0 ? 1 : 0);
    for (size_t k = 0; k < 4; ++k) Put32(b, at + 4 + 4 * k, uint32_t(rects[n][k]));
  }
  return b;
}

const COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

TEST(WatermarkImage, DrawsFourUpGreyAndLightenedAtTheDevicesSize) {
  tovtest::TempRoot root;
  RasterDC r;
  // The expected pixel positions hold for 96 dots per inch, so another resolution stops the test
  // here.
  ASSERT_EQ(GetDeviceCaps(r.dc, LOGPIXELSX), 96);
  std::u16string png = WritePng(200, 40, 40);
  std::vector<BYTE> block = FourUpBlock(png, 4, 2, true, 10);
  DrawWatermarkImage(r.dc, block.data());
  // 200 x 100 pixels a quarter the size: 50 x 25, centred in each sub-page.
  // Grey 0.299*200 + 0.587*40 + 0.114*40 = 87.84, plus 10 % of 255: 113.
  const COLORREF grey = RGB(113, 113, 113);
  for (LONG ox : {0, 200})
    for (LONG oy : {0, 100}) {
      SCOPED_TRACE(ox * 1000 + oy);
      // Centring gives a left edge of (200 - 50) / 2 = 75 and a top of (100 - 25) / 2 = 37.5,
      // drawn from row 38. The picture thus covers columns 75 to 124 and rows 38 to 62, and the
      // four white checks lie one pixel outside.
      EXPECT_EQ(GetPixel(r.dc, ox + 75, oy + 38), grey);
      EXPECT_EQ(GetPixel(r.dc, ox + 124, oy + 62), grey);
      EXPECT_EQ(GetPixel(r.dc, ox + 74, oy + 38), kWhite);
      EXPECT_EQ(GetPixel(r.dc, ox + 125, oy + 62), kWhite);
      EXPECT_EQ(GetPixel(r.dc, ox + 75, oy + 37), kWhite);
      EXPECT_EQ(GetPixel(r.dc, ox + 75, oy + 63), kWhite);
    }
}

TEST(WatermarkImage, TranslucentCornersFirstPageOnlyAndDisabled) {
  tovtest::TempRoot root;
  std::u16string png = WritePng(200, 40, 40);
  {
    RasterDC r;
    // Bottom-right, translucent colour over white: 0.45 * (colour + 10 %) + 0.55.
    std::vector<BYTE> block = FourUpBlock(png, 8, 0, false, 10);
    Put32(block, 536, 1);  // first page only: sub-page 0
    DrawWatermarkImage(r.dc, block.data());
    COLORREF c = GetPixel(r.dc, 199, 99);
    // Red: 200 + 25.5 = 225.5, times 0.45 is 101.5, plus 0.55 * 255 = 140.25 gives about 242.
    // Green and blue: 65.5 * 0.45 + 140.25 is about 170. One step either way is allowed for
    // rounding.
    EXPECT_NEAR(GetRValue(c), 242, 1);
    EXPECT_NEAR(GetGValue(c), 170, 1);
    EXPECT_NEAR(GetBValue(c), 170, 1);
    // The picture fills columns 150 to 199 and rows 75 to 99, so this is its opposite corner and
    // column 149 is still paper.
    EXPECT_EQ(GetPixel(r.dc, 150, 75), c);
    EXPECT_EQ(GetPixel(r.dc, 149, 75), kWhite);
    EXPECT_EQ(GetPixel(r.dc, 399, 99), kWhite) << "other sub-pages are not first pages";
  }
  {
    RasterDC r;
    std::vector<BYTE> block = FourUpBlock(png, 0, 2, false, 0);
    // A zero at offset 532 switches the watermark off, even though the file exists and the rest of
    // the block is complete.
    Put32(block, 532, 0);
    DrawWatermarkImage(r.dc, block.data());
    EXPECT_EQ(GetPixel(r.dc, 0, 0), kWhite);
    // A picture file that cannot be found leaves the page untouched.
    std::vector<BYTE> missing = FourUpBlock(u"C:\\none.png", 0, 2, false, 0);
    DrawWatermarkImage(r.dc, missing.data());
    EXPECT_EQ(GetPixel(r.dc, 0, 0), kWhite);
    // The last draw uses the same DC and settings with a good file, which shows that the white
    // results above came from the switch and the missing file. With layering 2 and no lightening
    // the colour arrives unchanged.
    std::vector<BYTE> topLeft = FourUpBlock(png, 0, 2, false, 0);
    DrawWatermarkImage(r.dc, topLeft.data());
    EXPECT_EQ(GetPixel(r.dc, 0, 0), RGB(200, 40, 40));
    EXPECT_EQ(GetPixel(r.dc, 49, 24), RGB(200, 40, 40));
    EXPECT_EQ(GetPixel(r.dc, 50, 24), kWhite);
  }
}
