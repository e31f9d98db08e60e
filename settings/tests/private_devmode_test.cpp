// The expanded settings block: the byte codec's bounds, the defaults at their
// documented offsets, and the named field table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "settings/devmode/private_devmode.h"

namespace {

// The top byte is cast before the shift because a BYTE is promoted to int, and a value of 0x80 or
// more shifted by 24 would not fit a signed int.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
// The cast makes the result signed, so FF FF reads as -1.
int16_t Le16(const BYTE* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

std::vector<BYTE> Utf16Le(const std::u16string& s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  // The terminator is part of the result, so a memcmp over it also proves that the field ends
  // where the text ends.
  out.push_back(0);
  out.push_back(0);
  return out;
}

DEVMODEW SamplePublic(SHORT color) {
  DEVMODEW dm{};
  // Thirty characters: short enough for the 32 units of dmFormName, but longer than the 16 units
  // the private block keeps, so the cut can be seen.
  const char16_t name[] = u"A4 Transverse Extra Large Name";
  std::memcpy(dm.dmFormName, name, sizeof name);
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmPaperLength = 2970;
  dm.dmPaperWidth = 2100;
  dm.dmCopies = 3;
  dm.dmDefaultSource = DMBIN_AUTO;
  dm.dmColor = color;
  dm.dmDuplex = DMDUP_VERTICAL;
  dm.dmTTOption = DMTT_DOWNLOAD;
  dm.dmCollate = DMCOLLATE_TRUE;
  dm.dmICMMethod = DMICMMETHOD_SYSTEM;
  dm.dmICMIntent = DMICM_COLORIMETRIC;
  dm.dmMediaType = DMMEDIA_GLOSSY;
  return dm;
}

// A private block filled with defaults from the sample public settings. The at method gives raw
// bytes, so the tests check the layout without relying on the block's own reader.
struct Fresh {
  JXPrivateDevMode block;
  explicit Fresh(SHORT color = DMCOLOR_COLOR, std::u16string user = u"jdoe", bool a4 = true) {
    EXPECT_TRUE(block.FillDefaults(JXPublicDevMode::FromDevMode(SamplePublic(color)), {user, a4}));
  }
  const BYTE* at(size_t off) const { return block.Data() + off; }
};

TEST(PrivateDevModeDefaults, NumericFieldsAtTheirOffsets) {
  Fresh f;
  struct Case {
    size_t offset;
    DWORD value;
  };
  // Values as the layout documents them (u32 / i32 fields, little-endian).
  const Case cases[] = {
      {0, 5096},         {4, 0x4A584544},   {8, 0x10030},      {12, 0},           {20, 0},
      {24, 1},           {36, 0},           {44, 0},           {64, 2},           {68, 3},
      {104, 0},          {116, 0xFFFFFFFF}, {120, 0xFFFFFFFF}, {124, 0xFFFFFFFF}, {128, 1},
      {132, 6},          {184, 0},          {196, 1},          {200, 1},          {204, 0},
      {208, 1},          {240, 0xFFFFFFFE}, {244, 0},          {1784, 52},        {1788, 80},
      {1792, 0},         {1796, 1},         {1804, 0xC0C0C0},  {1812, 0xC0C0C0},  {1816, 874},
      {2340, 0},         {2860, 50},        {2864, 50},        {2868, 100},       {2872, 10},
      {2876, 0},         {2880, 4},         {2900, 9},         {2904, 1},         {2908, 100},
      {2924, 0x3F800000}, {2980, 1},        {3004, 1},         {8600, 1},         {8696, 1},
      {3032, 0xFFFFFFFF}, {4152, 1},        {4164, 1},         {4192, 0xFFFFFFFF}, {4200, 7},
      {4204, 3},         {4212, 7},         {4216, 3},         {4224, 0xFFFFFFFF}, {4236, 7},
      {4240, 3},         {4244, 7},         {4248, 3},         {4268, 2100},      {4272, 2100},
      {4260, 0},         {5832, 1},         {5844, 0},         {5852, 7},         {5856, 3},
      {7284, 100},       {7288, 1},         {8576, 2},         {8580, 0xFFFFFFFF}, {8700, 7},
      {8704, 3},         {8724, 7},         {8728, 3},         {8732, 0},         {8760, 0},
      {8764, 0},         {8768, 1},         {10848, 0x43415049}, {10852, 0x44575244}, {10856, 0x54414753},
      {10860, 0x49504143}, {10912, 0x48425050}, {10916, 0x50524541}, {14564, 0}, {15100, 0},
      {15168, 1},        {15176 + 136, 1},  {15176 + 49 * 140 + 136, 1}, {22696, 0},
  };
  // Signed and floating-point fields are compared as bit patterns: JXHuelight at 240 is -2, so
  // 0xFFFFFFFE, and ScaleFactor at 2924 is 1.0, so 0x3F800000. The tab sheet rows test records 0
  // and 49, 140 bytes apart, so a wrong record size would show.
  for (const Case& c : cases) EXPECT_EQ(Le32(f.at(c.offset)), c.value) << "offset " << c.offset;

  // The 16-bit public mirror.
  const std::pair<size_t, int16_t> mirror[] = {{48, 2}, {50, 2}, {52, 100}, {54, 3},   {56, 1},
                                               {58, 2}, {60, 2}, {108, 9},  {110, 2970}, {112, 2100}};
  // These values come largely from SamplePublic: three copies at 54, A4 as 9 at 108, and its
  // length and width in tenths of a millimetre at 110 and 112.
  for (auto [off, v] : mirror) EXPECT_EQ(Le16(f.at(off)), v) << "offset " << off;
}

TEST(PrivateDevModeDefaults, TextsGuidsAndRawFormName) {
  Fresh f;
  std::vector<BYTE> none = Utf16Le(u" [none]");
  EXPECT_EQ(0, std::memcmp(f.at(248), none.data(), none.size()));
  EXPECT_EQ(0, std::memcmp(f.at(760), none.data(), none.size()));
  // The user name is stored twice, in upper case at 3036 and as given at 5860.
  std::vector<BYTE> upper = Utf16Le(u"JDOE");
  EXPECT_EQ(0, std::memcmp(f.at(3036), upper.data(), upper.size()));
  std::vector<BYTE> plain = Utf16Le(u"jdoe");
  EXPECT_EQ(0, std::memcmp(f.at(5860), plain.data(), plain.size()));
  // The tags read as bytes, and the fixed identifiers in memory order.
  EXPECT_EQ(0, std::memcmp(f.at(10848), "IPACDRWDSGATCAPI", 16));
  const BYTE a[16] = {0x1B, 0x3B, 0xAB, 0x46, 0x87, 0x34, 0xE8, 0x45, 0x81, 0xD4, 0xDF, 0x38, 0x13, 0x51, 0x3B, 0x4B};
  const BYTE b[16] = {0x00, 0x69, 0x9A, 0xDD, 0x85, 0x26, 0xF8, 0x45, 0x89, 0x25, 0xEA, 0x39, 0xAA, 0x10, 0x78, 0xC8};
  EXPECT_EQ(0, std::memcmp(f.at(10864), a, 16));
  EXPECT_EQ(0, std::memcmp(f.at(10896), b, 16));
  const BYTE zero[16] = {};
  EXPECT_EQ(0, std::memcmp(f.at(10880), zero, 16));
  // Only the first 16 units of the form name, raw and unterminated.
  EXPECT_EQ(0, std::memcmp(f.at(72), u"A4 Transverse Ex", 32));
  // Reserved ranges stay zero.
  for (size_t off = 7804; off < 8316; ++off) ASSERT_EQ(*f.at(off), 0) << off;
  // ASSERT stops at the first byte that is not zero instead of reporting each one.
  for (size_t off = 15160; off < 15168; ++off) ASSERT_EQ(*f.at(off), 0) << off;
}

TEST(PrivateDevModeDefaults, FollowsColourRegionAndUserName) {
  // Differs from the default Fresh in colour, user name and region at once. The value at 184 goes
  // from 0 to 1, the one at 5832 from 1 to 0, and an empty user name leaves both name fields
  // empty.
  Fresh mono(DMCOLOR_MONOCHROME, u"", false);
  EXPECT_EQ(Le32(mono.at(184)), 1u);
  EXPECT_EQ(Le32(mono.at(5832)), 0u);
  EXPECT_EQ(Le16(mono.at(3036)), 0);
  EXPECT_EQ(Le16(mono.at(5860)), 0);
  // Non-ASCII user names are upper-cased too.
  Fresh accented(DMCOLOR_COLOR, u"b\u00e9atrice");
  EXPECT_EQ(mono.block.View().Text(3036, 257), u"");
  EXPECT_EQ(accented.block.View().Text(3036, 257), u"B\u00c9ATRICE");

  // A user name longer than the fields: 256 units at 3036, 254 at 5860.
  std::u16string longName(400, u'x');
  Fresh cut(DMCOLOR_COLOR, longName);
  EXPECT_EQ(cut.block.View().Text(3036, 257).size(), 256u);
  // The read would allow 256 units, so the length of 254 shows that the name was cut when written,
  // not when read.
  EXPECT_EQ(cut.block.View().Text(5860, 256).size(), 254u);
  // The field has 257 units, so byte 512 is its last unit, which must stay free for the
  // terminator.
  EXPECT_EQ(Le16(cut.at(3036 + 512)), 0);
}

TEST(PrivateDevModeDefaults, PublicImageBeyondItsSizeReadsAsZero) {
  DEVMODEW dm = SamplePublic(DMCOLOR_COLOR);
  BYTE image[sizeof dm];
  std::memcpy(image, &dm, sizeof dm);
  // An older public record that ends before the ICM and media fields.
  image[68] = 156;
  image[69] = 0;
  // The buffer is still full length; dmSize, now 156, is what hides the ICM method at byte 188 and
  // the media type at 196. Colour at 92 lies below it and is still read.
  JXPublicDevMode older = JXPublicDevMode::FromImage(image, sizeof image);
  EXPECT_EQ(older.color, DMCOLOR_COLOR);
  EXPECT_EQ(older.icmMethod, 0u);
  EXPECT_EQ(older.mediaType, 0u);
  // An image cut in the middle: nothing past its end is read.
  JXPublicDevMode cut = JXPublicDevMode::FromImage(image, 90);
  // With 90 bytes the default source at 88 is the last field that fits whole. Colour at 92 and the
  // form name at 102 read as zero.
  EXPECT_EQ(cut.defaultSource, DMBIN_AUTO);
  EXPECT_EQ(cut.color, 0);
  EXPECT_EQ(cut.formName[0], 0);
  // A null image gives all zeros even when a length is passed with it.
  JXPublicDevMode none = JXPublicDevMode::FromImage(nullptr, 500);
  EXPECT_EQ(none.copies, 0);

  BYTE small[100] = {};
  EXPECT_FALSE(JXPrivateDevMode::FillDefaults(small, sizeof small, older, {}));
  EXPECT_FALSE(JXPrivateDevMode::FillDefaults(nullptr, kJXExpandedSize, older, {}));
}

TEST(PrivateDevModeCodec, ReadsAndWritesStayInsideTheBlock) {
  BYTE buf[16];
  std::memset(buf, 0xAA, sizeof buf);
  JXBlock b(buf, 8);  // only the first 8 bytes belong to the block
  // The last offset that fits: bytes 4 to 7 become 04 03 02 01, low byte first.
  EXPECT_TRUE(b.SetU32(4, 0x01020304));
  EXPECT_EQ(buf[4], 0x04);
  EXPECT_EQ(buf[7], 0x01);
  EXPECT_FALSE(b.SetU32(5, 1));
  EXPECT_FALSE(b.SetU16(7, 1));
  // Adding 4 to this offset wraps round to 2, so a bounds check on the plain sum would let the
  // write through.
  EXPECT_FALSE(b.SetU32(SIZE_MAX - 1, 1));
  EXPECT_FALSE(b.SetText(2, 4, u"ab"));  // 8 bytes from offset 2 do not fit
  // A read outside the block gives 0, which looks the same as a stored zero; a caller who must
  // know the difference has to check the size itself.
  EXPECT_EQ(b.U32(5), 0u);
  EXPECT_EQ(b.U32(SIZE_MAX - 2), 0u);
  for (size_t i = 8; i < 16; ++i) EXPECT_EQ(buf[i], 0xAA) << i;

  JXBlock other(buf + 8, 8);
  EXPECT_FALSE(other.CopyFrom(0, b, 4, 8));  // the source range leaves its block
  EXPECT_TRUE(other.CopyFrom(0, b, 4, 4));
  EXPECT_EQ(buf[8], 0x04);

  // A block without memory refuses writes and reads as empty, so it needs no null test first.
  JXBlock empty;
  EXPECT_FALSE(empty.SetU32(0, 1));
  EXPECT_EQ(empty.Text(0, 10), u"");
}

TEST(PrivateDevModeCodec, TextsAreBoundedByTheirFields) {
  BYTE buf[32];
  std::memset(buf, 0xFF, sizeof buf);
  JXBlock b(buf, sizeof buf);
  // Cut to width - 1 units, terminated, the rest of the field zeroed.
  ASSERT_TRUE(b.SetText(0, 4, u"abcdef"));
  const BYTE expect[] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(buf, expect, sizeof expect));
  EXPECT_EQ(buf[8], 0xFF);
  // A short text over a longer one must clear the rest of the field, or the old "b" and "c" would
  // remain behind the terminator.
  ASSERT_TRUE(b.SetText(0, 4, u"z"));
  const BYTE expect2[] = {'z', 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(buf, expect2, sizeof expect2));

  // An unterminated field is read up to its width, never beyond.
  std::memset(buf, 'q', sizeof buf);
  EXPECT_EQ(b.Text(0, 3), u"\u7171\u7171\u7171");
  // Four bytes are left after offset 28, so two units come back although the caller allows 100.
  EXPECT_EQ(b.Text(28, 100).size(), 2u);
  EXPECT_EQ(b.AnsiText(24, 4), "qqqq");
  EXPECT_EQ(b.AnsiText(30, 100), "qq");

  // The host name field keeps 14 characters and its terminator.
  JXPrivateDevMode block;
  JXBlock v = block.View();
  ASSERT_TRUE(v.SetAnsiText(JXOffset::HostProcessName, 15, "averyverylongprocessname.exe"));
  EXPECT_EQ(v.AnsiText(JXOffset::HostProcessName, 15), "averyverylongp");
  EXPECT_EQ(block.Data()[JXOffset::HostProcessName + 14], 0);
}

TEST(PrivateDevModeFieldTable, CoversTheLayoutWithoutOverlaps) {
  const auto& fields = JXPrivateDevModeFields();
  ASSERT_GT(fields.size(), 300u);
  std::set<std::string> names;
  size_t end = 0;
  for (const JXFieldInfo& f : fields) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    // The table must be sorted by offset: a field out of order fails here just like one that
    // overlaps. Gaps between fields are allowed.
    EXPECT_GE(f.offset, end) << f.name << " overlaps the previous field";
    end = f.offset + f.size;
    EXPECT_LE(end, kJXExpandedSize) << f.name;
  }
  struct Named {
    const char* name;
    size_t offset;
    size_t size;
  };
  // Array elements are named with their index, and the offset is base + index * record size +
  // member. PageException[29].Type lies at 10964 + 3480 + 108 = 14552.
  const Named named[] = {{"Watermarks", 248, 512},      {"WMFont", 1272, 512},     {"PIN", 3032, 4},
                         {"CustomUserName_JS", 3036, 514}, {"HostProcessName", 8584, 15},
                         {"PageException[29].Type", 10964 + 29 * 120 + 108, 4},
                         {"TabSheet[49].Automatic", 15176 + 49 * 140 + 136, 4}, {"Section7Text", 15116, 20}};
  for (const Named& n : named) {
    const JXFieldInfo* f = FindJXPrivateDevModeField(n.name);
    ASSERT_NE(f, nullptr) << n.name;
    EXPECT_EQ(f->offset, n.offset) << n.name;
    EXPECT_EQ(f->size, n.size) << n.name;
  }
  EXPECT_EQ(FindJXPrivateDevModeField("NoSuchField"), nullptr);
}

TEST(PrivateDevModeFieldTable, FormatsValuesByKind) {
  Fresh f;
  // The lookup result is dereferenced at once, so the name must be in the table; an unknown one
  // gives null.
  auto line = [&](const char* name) { return FormatJXPrivateDevModeField(f.block.View(), *FindJXPrivateDevModeField(name)); };
  EXPECT_EQ(line("Watermarks"), "Watermarks @248 = \" [none]\"");
  EXPECT_EQ(line("Signature"), "Signature @4 = 0x4A584544");
  EXPECT_EQ(line("JXHuelight"), "JXHuelight @240 = -2");
  EXPECT_EQ(line("ScaleFactor"), "ScaleFactor @2924 = 1");
  // The first three groups are stored low byte first and the last eight bytes in printed order, so
  // the text differs from the byte order in the block.
  EXPECT_EQ(line("RecordIdentifierA"), "RecordIdentifierA @10864 = {46AB3B1B-3487-45E8-81D4-DF3813513B4B}");
  EXPECT_EQ(line("HeaderValues116"), "HeaderValues116 @116 = [-1, -1, -1]");
  // The job PIN is never shown.
  EXPECT_EQ(line("PIN"), "PIN @3032 = (none)");
  // The default PIN field holds -1, which prints as "(none)". Another number shows that a PIN is
  // set but not which one.
  f.block.View().SetI32(3032, 4711);
  EXPECT_EQ(line("PIN"), "PIN @3032 = (set, hidden)");
  // With 100 bytes the field at 248 lies outside, so the formatter says so instead of reading it.
  JXConstBlock shortBlock(f.block.Data(), 100);
  EXPECT_EQ(FormatJXPrivateDevModeField(shortBlock, *FindJXPrivateDevModeField("Watermarks")),
            "Watermarks @248 = (outside the block)");
}

TEST(PrivateDevModeArea, IsTheLast5096BytesOfTheDriverExtra) {
  std::vector<BYTE> dm(220 + 6000, 0);
  // In a DEVMODEW dmSize is the 16-bit field at byte 68 and dmDriverExtra the one at 70, both low
  // byte first: 6000 is stored as 0x70, 0x17. The area then starts at 220 + 6000 - 5096 = 1124.
  dm[68] = 220;
  dm[70] = 6000 & 0xFF;
  dm[71] = 6000 >> 8;
  size_t off = 0;
  ASSERT_TRUE(LocatePrivateArea(dm.data(), dm.size(), &off));
  EXPECT_EQ(off, 220u + 6000 - 5096);
  // Announcing more extra bytes than the image holds, or fewer than the area.
  EXPECT_FALSE(LocatePrivateArea(dm.data(), dm.size() - 1, &off));
  dm[70] = 100;
  dm[71] = 0;
  EXPECT_FALSE(LocatePrivateArea(dm.data(), dm.size(), &off));
  // Forty bytes end before dmSize itself, so the sizes cannot even be read.
  EXPECT_FALSE(LocatePrivateArea(dm.data(), 40, &off));
}

TEST(PrivateDevModeArea, QueueDefaultsFindItThroughTheCoreDriversOffset) {
  std::vector<BYTE> dm(220 + 300 + 5096, 0);
  dm[68] = 220;
  dm[70] = (300 + 5096) & 0xFF;
  dm[71] = (300 + 5096) >> 8;
  dm[220 + 8] = 40;    // offset kept by a PCL queue's core driver
  dm[220 + 114] = 44;  // and by the PostScript core
  // Two bytes, low first: 44 + 1 * 256 = 300. The area then starts at 520 and its 5096 bytes end
  // exactly at the image's 5616, the furthest start that fits.
  dm[220 + 115] = 1;
  size_t off = 0;
  ASSERT_TRUE(LocateQueuePrivateArea(dm.data(), dm.size(), PDL_PCL6, &off));
  EXPECT_EQ(off, 220u + 40);
  ASSERT_TRUE(LocateQueuePrivateArea(dm.data(), dm.size(), PDL_PS, &off));
  EXPECT_EQ(off, 220u + 300);
  // Extra data too short for the offset: the area starts at dmSize.
  dm[70] = 10;
  dm[71] = 0;
  ASSERT_TRUE(LocateQueuePrivateArea(dm.data(), dm.size(), PDL_PCL6, &off));
  EXPECT_EQ(off, 220u);
  // An offset that would put the area past the image is refused.
  dm[70] = (300 + 5096) & 0xFF;
  dm[71] = (300 + 5096) >> 8;
  // The offset becomes 0x7FFF = 32767, far beyond the 5616 bytes of the image. Unlike extra data
  // that is too short, this is an error and not a reason to fall back to dmSize.
  dm[220 + 8] = 0xFF;
  dm[220 + 9] = 0x7F;
  EXPECT_FALSE(LocateQueuePrivateArea(dm.data(), dm.size(), PDL_PCL6, &off));
  EXPECT_FALSE(LocateQueuePrivateArea(dm.data(), 100, PDL_PCL6, &off));
}

TEST(PredefinedWatermarks, ExactNamesOnly) {
  // The leading space belongs to the name: with it the lookup gives 874, without it 0, the result
  // for an unknown name.
  EXPECT_EQ(PredefinedWatermarkId(u" [none]"), 874u);
  EXPECT_EQ(PredefinedWatermarkId(u" [Username]"), 7060u);
  EXPECT_EQ(PredefinedWatermarkId(u"Computer Name"), 7871u);
  EXPECT_EQ(PredefinedWatermarkId(u"[none]"), 0u);
  EXPECT_EQ(PredefinedWatermarkId(u"sample"), 0u);
}

}  // namespace

TEST(PrivateDevModeBlock, PagesPerSheetIndexOfThePrivateBlock) {
  std::vector<BYTE> block(kJXExpandedSize, 0);
  struct Case {
    // Values 1 to 6 give the index one lower and anything else gives 0, the same as one page. The
    // row 0x00000102 has a low byte of 2, so a reader that took that byte alone would return 1.
    DWORD value;
    int index;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {0, 0}, {7, 0}, {0x00000102, 0}};
  for (const auto& c : cases) {
    block[2980] = static_cast<BYTE>(c.value);
    block[2981] = static_cast<BYTE>(c.value >> 8);
    EXPECT_EQ(PagesPerSheetValueToIndex(JXConstBlock(block.data(), block.size())), c.index) << c.value;
  }
  block[2980] = 4;
  block[2981] = 0;
  // The field covers bytes 2980 to 2983. A block of 2982 bytes cuts it in half and gives index 0,
  // while 2984 is just enough.
  EXPECT_EQ(PagesPerSheetValueToIndex(JXConstBlock(block.data(), 2982)), 0);  // too short for the field
  EXPECT_EQ(PagesPerSheetValueToIndex(JXConstBlock(block.data(), 2984)), 3);
}
