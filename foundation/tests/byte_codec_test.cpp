#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "win32/strings.h"

TEST(ByteCodec, DwordIsLittleEndianAtAnyAddress) {
  BYTE buf[9] = {};
  BYTE* w = buf + 1;  // unaligned on purpose
  WriteDwordToBuffer(&w, 0x01020304);
  EXPECT_EQ(w, buf + 5);
  EXPECT_EQ(std::vector<BYTE>(buf + 1, buf + 5), (std::vector<BYTE>{0x04, 0x03, 0x02, 0x01}));
  BYTE* r = buf + 1;
  EXPECT_EQ(ReadDwordFromBuffer(&r), 0x01020304u);
  EXPECT_EQ(r, buf + 5);
  // The cursor-free readers see the same bytes; high bits are not sign-extended.
  const BYTE high[] = {0x00, 0xFE, 0xFF, 0x80, 0x7F};
  EXPECT_EQ(DwordAt(buf + 1), 0x01020304u);
  EXPECT_EQ(DwordAt(high + 1), 0x7F80FFFEu);
  EXPECT_EQ(WordAt(buf + 2), 0x0203u);
  EXPECT_EQ(WordAt(high + 2), 0x80FFu);
}

TEST(ByteCodec, TextsHaveThreeTrailingZeroBytes) {
  struct Case {
    std::u16string text;
    std::vector<BYTE> bytes;
  } cases[] = {
      {u"", {0, 0, 0}},
      {u"AB", {0x41, 0, 0x42, 0, 0, 0, 0}},
      {u"\u4E2D", {0x2D, 0x4E, 0, 0, 0}},                 // high byte non-zero
      {u"A\u3000B", {0x41, 0, 0x00, 0x30, 0x42, 0, 0, 0, 0}},  // zero bytes inside the text
  };
  for (const auto& c : cases) {
    BYTE buf[600];
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    BYTE* w = buf;
    WriteWideStringToBuffer(&w, c.text.c_str());
    WriteDwordToBuffer(&w, 0xCAFEBABE);  // the field that follows
    ASSERT_EQ(size_t(w - buf), c.bytes.size() + 4);
    EXPECT_EQ(std::vector<BYTE>(buf, buf + c.bytes.size()), c.bytes);

    BYTE* r = buf;
    WCHAR out[256];
    ReadWideStringFromBuffer(&r, out);
    EXPECT_EQ(std::u16string(out), c.text);
    EXPECT_EQ(ReadDwordFromBuffer(&r), 0xCAFEBABEu) << "next field read from its own place";
  }
}

TEST(ByteCodec, NullTextWritesNothing) {
  BYTE buf[4] = {1, 2, 3, 4};
  BYTE* w = buf;
  WriteWideStringToBuffer(&w, nullptr);
  EXPECT_EQ(w, buf);
  EXPECT_EQ(buf[0], 1);
}

TEST(ByteCodec, OverlongTextStaysInsideItsBuffers) {
  std::u16string longText(400, u'x');
  std::vector<BYTE> buf(2 * 255 + 3 + 16, 0xEE);
  BYTE* w = buf.data();
  WriteWideStringToBuffer(&w, longText.c_str());
  EXPECT_EQ(size_t(w - buf.data()), 2u * 255 + 3);
  BYTE* r = buf.data();
  WCHAR out[256];
  ReadWideStringFromBuffer(&r, out);
  EXPECT_EQ(std::u16string(out), std::u16string(255, u'x'));
  EXPECT_EQ(r, w);
}

TEST(ByteCodec, BoundedReadersStopAtTheValuesEnd) {
  // "A" then U+4E00: the bytes 41 00 00 4E hold a zero byte pair across two
  // units, which must not end the text.
  const std::vector<BYTE> good = {0x41, 0, 0x00, 0x4E, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
  const BYTE* r = good.data();
  WCHAR out[256] = {u'?', 0};
  ASSERT_TRUE(ReadWideStringFromBufferBounded(&r, good.data() + good.size(), out));
  EXPECT_EQ(std::u16string(out), u"A\u4E00");
  DWORD value = 0;
  ASSERT_TRUE(ReadDwordFromBufferBounded(&r, good.data() + good.size(), &value));
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(r, good.data() + good.size());
  EXPECT_FALSE(ReadDwordFromBufferBounded(&r, good.data() + good.size(), &value)) << "nothing left";

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"no zero unit before the end", {0x41, 0, 0x42, 0}},
      {"zero unit but not the third byte", {0x41, 0, 0, 0}},
      {"odd last byte", {0x41}},
      {"empty value", {}},
  };
  for (const auto& c : cases) {
    // Each case sits in a buffer of exactly its own size, so an over-read
    // shows under the address sanitizer.
    std::vector<BYTE> exact(c.bytes);
    const BYTE* begin = exact.empty() ? reinterpret_cast<const BYTE*>(&exact) : exact.data();
    const BYTE* cursor = begin;
    WCHAR text[256] = {u'?', 0};
    EXPECT_FALSE(ReadWideStringFromBufferBounded(&cursor, begin + exact.size(), text)) << c.what;
    EXPECT_EQ(cursor, begin) << c.what;
    EXPECT_EQ(text[0], u'?') << c.what;
  }
  // 256 units without a zero: longer than any stored text may be.
  std::vector<BYTE> tooLong(2 * 256 + 3, 0);
  for (size_t i = 0; i < 256; ++i) tooLong[2 * i] = 'x';
  const BYTE* cursor = tooLong.data();
  EXPECT_FALSE(ReadWideStringFromBufferBounded(&cursor, tooLong.data() + tooLong.size(), out));
  // 255 units is the most a writer stores, and reads back whole.
  tooLong[2 * 255] = 0;
  ASSERT_TRUE(ReadWideStringFromBufferBounded(&cursor, tooLong.data() + tooLong.size(), out));
  EXPECT_EQ(std::u16string(out), std::u16string(255, u'x'));
}

TEST(ParseNumericRange, FormsOfPageRanges) {
  struct Case {
    const char* text;
    int first, last;
  } cases[] = {{"5", 5, 5}, {"PG7", 7, 7}, {"3-9", 3, 9}, {"3-", 3, 3}, {"PG3-9", 3, 9}, {"12-x40", 12, 40}};
  for (const auto& c : cases) {
    int first = -1, last = -1;
    EXPECT_EQ(ParseNumericRange(c.text, &first, &last), 1);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
    EXPECT_EQ(ParseRangeStart(c.text), c.first);
  }
}

TEST(IndexMaps, PageLayout) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(PagesPerSheetIndexToOption(i), i);
    EXPECT_EQ(ComboIndexToPagesPerSheet(i), i + 1);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PosterOptionIndexToValue(i), i);
}

TEST(ByteCodec, CodePageConversionsIntoNewBuffers) {
  char* narrow = nullptr;
  ASSERT_EQ(ConvertWideToMultiByte(u"Gr\u00FC\u00DFe", &narrow, CP_UTF8), 1);
  EXPECT_STREQ(narrow, "Gr\xC3\xBC\xC3\x9F" "e");
  delete[] narrow;
  ASSERT_EQ(ConvertWideToMultiByte(u"A\u00E9", &narrow, CP_ACP), 1);  // Windows-1252
  EXPECT_STREQ(narrow, "A\xE9");
  delete[] narrow;
  narrow = reinterpret_cast<char*>(1);
  EXPECT_EQ(ConvertWideToMultiByte(nullptr, &narrow, CP_ACP), 0);
  EXPECT_EQ(narrow, nullptr);

  WCHAR* wide = nullptr;
  ASSERT_EQ(ConvertMultiByteToWide(&wide, "A\xE9"), 1);
  EXPECT_EQ(std::u16string(wide), u"A\u00E9");
  delete[] wide;
  EXPECT_EQ(ConvertMultiByteToWide(&wide, nullptr), 0);
  EXPECT_EQ(wide, nullptr);
  EXPECT_EQ(ConvertMultiByteToWide(nullptr, "x"), 0);
}

