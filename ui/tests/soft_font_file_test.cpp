// The queue's font file: metrics files read within their bytes, the names
// fonts are listed by, and the font file written byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_root.h"
#include "ui/core/fonts/soft_font_file.h"
#include "win32/files.h"

namespace soft_font_file_test {

using namespace tovfonts;
// The core helper's header has PDL numbers of the same names at global scope.
using tovfonts::kPdlPcl5;
using tovfonts::kPdlPcl6;

namespace {

// A metrics file as a font vendor ships it.
struct PfmFields {
  // The defaults describe one bold 12-point bitmap font. Several tests expect numbers worked out
  // from them, such as the name "Fixed 12pt-Bd" or the 400-byte metrics block, so changing a
  // default means working those numbers out again.
  std::string face = "Fixed";
  std::string selection = "\x1B(s0p10h12v0s3b3T";
  bool driverInfo = true;
  WORD pixWidth = 10;
  uint8_t pitchAndFamily = 0x30;  // bit 0 clear: no width table
  // defaultChar and breakChar count from first, not from zero: 31 with first 32 stands for
  // character 63, the question mark, and 0 stands for the space.
  uint8_t first = 32, last = 126, defaultChar = 31, breakChar = 0;
  WORD weight = 700;
  uint8_t charSet = 0;
  int16_t ascent = 10, internalLeading = 2, externalLeading = 1, pixHeight = 12;
  int16_t avgWidth = 10, maxWidth = 10;
  WORD horizRes = 300, vertRes = 300;
  uint8_t underline = 0, strikeOut = 0;
  // When bit 0 is set, the list needs last - first + 2 entries, one more than there are
  // characters. For 32 to 255 that is 225, and for 0 to 255 it is 257.
  std::vector<WORD> widths;  // with bit 0 of the pitch
  bool ext = false;
  int16_t etm[26] = {};      // the 16-bit fields of the extended metrics
  std::vector<KernRecord> kerning;
};

// Writes low byte first and one byte at a time, because metrics fields also sit at odd offsets
// such as 83 and 105. A write past the end grows the buffer, with zeros in the gap.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = BYTE(v);
  b[at + 1] = BYTE(v >> 8);
}
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = BYTE(v >> (8 * i));
}
// Returns the offset where the bytes begin. Callers keep offsets rather than pointers, since
// growing the vector may move its storage.
size_t Append(std::vector<BYTE>& b, const void* p, size_t n) {
  const size_t at = b.size();
  b.insert(b.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
  return at;
}
// at() throws when an offset is outside the block, so a block that comes out too short fails the
// test instead of yielding stray memory.
WORD Get16(const std::vector<BYTE>& b, size_t at) { return WORD(b.at(at) | b.at(at + 1) << 8); }
DWORD Get32(const std::vector<BYTE>& b, size_t at) {
  return DWORD(b.at(at)) | DWORD(b.at(at + 1)) << 8 | DWORD(b.at(at + 2)) << 16 | DWORD(b.at(at + 3)) << 24;
}
// Reads 16-bit units up to a zero unit. A missing terminator ends in the exception from Get16
// rather than an endless loop.
std::u16string WideAt(const std::vector<BYTE>& b, size_t at) {
  std::u16string s;
  for (; Get16(b, at); at += 2) s.push_back(char16_t(Get16(b, at)));
  return s;
}

// Lays out the fixed 117-byte header, the optional width table, the 30-byte extension, and then
// the variable parts, whose offsets are patched into the header or extension. With the default
// fields the extension is at 117, the face at 147, the driver information at 153 and the selection
// at 169, for 187 bytes in total.
std::vector<BYTE> BuildPfm(const PfmFields& s) {
  std::vector<BYTE> b(117, 0);
  Put16(b, 0, 0x0100);
  Put16(b, 70, s.vertRes);
  Put16(b, 72, s.horizRes);
  Put16(b, 74, WORD(s.ascent));
  Put16(b, 76, WORD(s.internalLeading));
  Put16(b, 78, WORD(s.externalLeading));
  b[81] = s.underline;
  b[82] = s.strikeOut;
  Put16(b, 83, s.weight);
  b[85] = s.charSet;
  Put16(b, 86, s.pixWidth);
  Put16(b, 88, WORD(s.pixHeight));
  b[90] = s.pitchAndFamily;
  Put16(b, 91, WORD(s.avgWidth));
  Put16(b, 93, WORD(s.maxWidth));
  b[95] = s.first;
  b[96] = s.last;
  b[97] = s.defaultChar;
  b[98] = s.breakChar;
  if (s.pitchAndFamily & 1)
    for (WORD w : s.widths) Append(b, &w, 2);
  // The extension has no offset field of its own. It directly follows the width table, so it
  // starts at 117 without widths and at 117 + 450 = 567 with 225 of them.
  const size_t extension = b.size();
  b.resize(extension + 30, 0);
  Put16(b, extension, 30);
  // Append runs before Put32 writes, so the stored offset is that of the face just added. The
  // terminating NUL is copied too, hence the + 1.
  Put32(b, 105, DWORD(Append(b, s.face.c_str(), s.face.size() + 1)));
  if (s.ext) {
    std::vector<BYTE> etm(52, 0);
    for (int i = 0; i < 26; ++i) Put16(etm, 2 * size_t(i), WORD(s.etm[i]));
    Put32(b, extension + 2, DWORD(Append(b, etm.data(), etm.size())));
  }
  if (!s.kerning.empty()) {
    const size_t at = b.size();
    for (const KernRecord& k : s.kerning) {
      // The amount is signed and stored low byte first: -80 is 0xFFB0 and becomes B0 FF.
      const BYTE r[4] = {k.first, k.second, BYTE(k.amount), BYTE(WORD(k.amount) >> 8)};
      Append(b, r, 4);
    }
    // Four zero bytes close the list. No pair count is written in front of it.
    const BYTE end[4] = {};
    Append(b, end, 4);
    Put32(b, extension + 14, DWORD(at));
  }
  if (s.driverInfo) {
    const size_t info = b.size();
    b.resize(info + 16, 0);
    Put32(b, extension + 22, DWORD(info));
    Put32(b, info + 8, DWORD(Append(b, s.selection.c_str(), s.selection.size() + 1)));
  }
  // The file's own size goes in last, once everything it has to cover is appended. Tests that
  // shorten a file afterwards must write this field again if the size is to match.
  Put32(b, 2, DWORD(b.size()));
  return b;
}

// For files that are expected to parse. EXPECT is used because ASSERT needs a function returning
// void, so after a failed parse the caller goes on with whatever the parser left in the default
// Pfm.
Pfm Parse(const std::vector<BYTE>& bytes) {
  Pfm p;
  EXPECT_TRUE(ParsePfm(bytes.data(), bytes.size(), &p));
  return p;
}

// The suffix comes from the PCL 5 escape sequence: the number before v gives the point size,
// rounded, so 11.6 becomes 12pt, and the one before b gives the weight, with 3 adding -Bd, -3
// adding -Lt and 0 adding nothing. A selection may hold a PCL 5 and an XL part in either order,
// divided by ~XL~; an XL font gets no suffix.
TEST(SoftFonts, DisplayNamesAndAcceptancePerPdl) {
  const std::string esc = "\x1B";
  struct Case {
    const char* what;
    std::string face, selection;
    DWORD pdl;
    std::u16string name;  // empty: not accepted
  } cases[] = {
      {"size and bold", "Courier", esc + "(s0p12.00h10.0v0s3b4099T", kPdlPcl5, u"Courier 10pt-Bd"},
      {"a PCL 5 command only", "Courier", esc + "(s0p12.00h10.0v0s3b4099T", kPdlPcl6, u""},
      {"scalable: no suffix", "Univers", esc + "(s1p#HEIGHTv0s0b4148T", kPdlPcl5, u"Univers"},
      {"light, size rounded", "Serif", esc + "(s0p10h11.6v0s-3b3T", kPdlPcl5, u"Serif 12pt-Lt"},
      {"upper-case fields", "Serif", esc + "(S0P10H8V0S0B3T", kPdlPcl5, u"Serif 8pt"},
      {"PCL 5 part after the XL part", "Dual", "!a!b!c~XL~" + esc + "(s9v3B", kPdlPcl5, u"Dual 9pt-Bd"},
      {"PCL 5 first, XL after", "Dual", esc + "(s9v~XL~!a!Dual9!c", kPdlPcl6, u"Dual"},
      {"XL only", "Mono", "!0!Mono12!x", kPdlPcl6, u"Mono"},
      {"XL only, PCL 5 queue", "Mono", "!0!Mono12!x", kPdlPcl5, u""},
      {"another PDL", "Courier", esc + "(s10v", 3, u""},
      {"neither part", "Odd", "plain", kPdlPcl5, u""},
  };
  for (const Case& c : cases) {
    PfmFields fields;
    fields.face = c.face;
    fields.selection = c.selection;
    EXPECT_EQ(PfmDisplayName(Parse(BuildPfm(fields)), c.pdl), c.name) << c.what;
  }
  PfmFields none;
  none.driverInfo = false;
  EXPECT_EQ(PfmDisplayName(Parse(BuildPfm(none)), kPdlPcl5), u"") << "no driver information";
  // The suffix for this selection would take the name past 79 characters, so the name comes back
  // at its old length with no part of the suffix on it.
  EXPECT_EQ(AppendPointSizeAndWeight(std::string(79, 'x'), "\x1B(s10v3B"), std::string(79, 'x')) << "kept at 79";
}

// What is stored depends on the queue's language. PCL 5 gets its escape sequence without the ~XL~
// divider; PCL 6 gets just the second of the fields marked by exclamation marks, so !a!b!c gives
// b. The order of the two parts makes no difference.
TEST(SoftFonts, StoredSelectionPerPdl) {
  PfmFields fields;
  fields.selection = "\x1B(s10v3B~XL~!a!b!c";
  const Pfm pfm = Parse(BuildPfm(fields));
  EXPECT_EQ(StoredSelection(pfm, kPdlPcl5), "\x1B(s10v3B");
  EXPECT_EQ(StoredSelection(pfm, kPdlPcl6), "b");
  fields.selection = "!x!y!z~XL~\x1B(s8v";
  const Pfm xlFirst = Parse(BuildPfm(fields));
  EXPECT_EQ(StoredSelection(xlFirst, kPdlPcl5), "\x1B(s8v");
  EXPECT_EQ(StoredSelection(xlFirst, kPdlPcl6), "y");
  fields.selection = "\x1B(s#HEIGHTv";
  EXPECT_EQ(StoredSelection(Parse(BuildPfm(fields)), kPdlPcl5), "\x1B(s#HEIGHTv") << "copied unchanged";
}

// Offsets and sizes that point off the file count as absent.
TEST(SoftFonts, HostileOffsetsStayInsideTheFile) {
  const std::vector<BYTE> good = BuildPfm(PfmFields{});
  // The size is checked before the output is touched, which is why a null output is acceptable
  // here.
  EXPECT_FALSE(ParsePfm(good.data(), 100, nullptr));
  Pfm p;
  // One byte less than the 117-byte header.
  EXPECT_FALSE(ParsePfm(good.data(), 116, &p)) << "a cut header";

  std::vector<BYTE> face = good;
  Put32(face, 105, 0x7FFFFFF0);
  // A bad face offset costs the face alone: Parse still expects success and the name is empty. The
  // selection cases below behave the same way, losing one part and not the whole file.
  EXPECT_EQ(Parse(face).face, "");

  std::vector<BYTE> selection = good;
  // The extension is at 117 here, and its field at 22 holds the offset of the driver information,
  // 153. The selection's offset is 8 bytes into that structure.
  const size_t info = Get32(good, 117 + 22);
  Put32(selection, info + 8, DWORD(good.size()));  // just past the end
  EXPECT_FALSE(Parse(selection).hasSelection);
  EXPECT_EQ(PfmDisplayName(Parse(selection), kPdlPcl5), u"");

  std::vector<BYTE> unterminated = good;
  unterminated.pop_back();  // the selection's NUL
  Put32(unterminated, 2, DWORD(unterminated.size()));
  EXPECT_FALSE(Parse(unterminated).hasSelection);

  std::vector<BYTE> small = good;
  // The buffer still has its 187 bytes, but the size field now says 153. The parser must respect
  // the smaller of the two.
  Put32(small, 2, DWORD(info));  // the driver information lies beyond dfSize
  EXPECT_FALSE(Parse(small).hasDriverInfo);

  PfmFields wide;
  wide.pitchAndFamily = 0x31;
  wide.first = 0;
  wide.last = 255;
  // The table would take 257 * 2 = 514 bytes, from 117 to 631, well past the cut at 300.
  wide.widths.assign(257, 8);
  std::vector<BYTE> cut = BuildPfm(wide);
  cut.resize(300);  // the width table runs off the file
  Put32(cut, 2, 300);
  EXPECT_FALSE(Parse(cut).hasWidthTable);

  // A container whose walk would leave it.
  std::vector<BYTE> pcm(16, 0);
  Put16(pcm, 0, 0x0CAC);
  // Both the container's size and its title offset point far outside the buffer. The title must
  // come back empty, which is why it starts as "x" below.
  Put32(pcm, 4, 0xFFFFFFFF);
  Put32(pcm, 8, 0xFFFFFF00);
  Put32(pcm, 12, 16);
  const size_t at = Append(pcm, good.data(), good.size());
  // This size field is the step to the next font. A step of 0x7FFFFFFF leaves the buffer, so the
  // walk ends, but the font it has already reached at 16 is kept.
  Put32(pcm, at + 2, 0x7FFFFFFF);
  std::string title = "x";
  std::vector<PcmEntry> entries;
  ASSERT_TRUE(ReadPcm(pcm.data(), pcm.size(), &title, &entries));
  EXPECT_EQ(title, "");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].offset, 16u);
  // Breaks the 0x0CAC mark at the start, without which the bytes are not taken for a container.
  pcm[0] = 0;
  EXPECT_FALSE(ReadPcm(pcm.data(), pcm.size(), &title, &entries));
}

// The metrics block of the fixed-pitch fixture, worked out field by field.
TEST(SoftFonts, MetricsBlockOfAFixedPitchFont) {
  // The offsets follow from the string lengths. The selection has 17 characters and a NUL, so 96 +
  // 18 = 114 is rounded up to 120. The name takes 14 * 2 = 28 bytes and is stored twice, at 208
  // and 236, giving 264 bytes of IFIMETRICS. 120 + 264 = 384 is where the 16-byte width table
  // begins, and the block ends at 400.
  const Pfm pfm = Parse(BuildPfm(PfmFields{}));
  const std::u16string name = PfmDisplayName(pfm, kPdlPcl5);
  ASSERT_EQ(name, u"Fixed 12pt-Bd");
  const std::vector<BYTE> m = BuildFontMetrics(pfm, name, kPdlPcl5);
  ASSERT_EQ(m.size(), 400u);
  // UNIFM_HDR
  const DWORD header[11] = {400, 0x00010000, 1252, 0, 48, 120, 0, 384, 0, 0, 0};
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(Get32(m, 4 * i), header[i]) << "header " << i;
  // UNIDRVINFO and the selection at 96
  EXPECT_EQ(Get32(m, 48), 66u);
  EXPECT_EQ(Get32(m, 52), 2u);
  EXPECT_EQ(Get16(m, 56), 1u);
  EXPECT_EQ(Get16(m, 58), 0u);
  EXPECT_EQ(Get16(m, 60), 300u);
  EXPECT_EQ(Get16(m, 62), 300u);
  EXPECT_EQ(Get32(m, 72), 17u);
  EXPECT_EQ(Get32(m, 76), 48u);
  EXPECT_EQ(Get32(m, 80), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 96)), "\x1B(s0p10h12v0s3b3T");
  // IFIMETRICS at 120
  const size_t f = 120;
  EXPECT_EQ(Get32(m, f + 0), 264u);
  EXPECT_EQ(Get32(m, f + 4), 24u);
  EXPECT_EQ(Get32(m, f + 8), 236u);
  EXPECT_EQ(Get32(m, f + 16), 208u);
  EXPECT_EQ(m[f + 44], 0);
  EXPECT_EQ(m[f + 45], 1);
  EXPECT_EQ(Get16(m, f + 46), 700u);
  EXPECT_EQ(Get32(m, f + 48), 0x00483822u);
  EXPECT_EQ(Get16(m, f + 52), 0u);
  EXPECT_EQ(Get16(m, f + 54), 2u);
  const int16_t fwords[26] = {10, 0, 10, 2, 10, 2, 1, 10, 2, 1, 10, 10, 0,
                              0,  2, 0, 7, 0, 2, 0, 7, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < 26; ++i) EXPECT_EQ(int16_t(Get16(m, f + 56 + 2 * i)), fwords[i]) << "fword " << i;
  EXPECT_EQ(m[f + 108], 32);
  EXPECT_EQ(m[f + 109], 126);
  // Characters are stored as absolute codes here: 32 + 31 = 63 for the default and 32 + 0 = 32 for
  // the break character.
  EXPECT_EQ(m[f + 110], 63);
  EXPECT_EQ(m[f + 111], 32);
  EXPECT_EQ(Get16(m, f + 112), 0x20u);
  EXPECT_EQ(Get16(m, f + 114), 0x7Eu);
  EXPECT_EQ(Get16(m, f + 116), u'?');
  EXPECT_EQ(Get16(m, f + 118), u' ');
  // The last four values are the font box: left 0, top at the ascent of 10, right at the maximum
  // width of 10, and bottom 2 below the baseline, hence negative.
  const DWORD points[10] = {1, 0, 300, 300, 0, 1, 0, 10, 10, DWORD(-2)};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Get32(m, f + 120 + 4 * i), points[i]) << "point " << i;
  EXPECT_EQ(std::memcmp(m.data() + f + 160, "Unkn", 4), 0);
  EXPECT_EQ(Get32(m, f + 164), 0u);
  const BYTE panose[10] = {0, 0, 8, 9, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(m.data() + f + 172, panose, 10), 0);
  // 94 is the last character less the first, 126 - 32.
  EXPECT_EQ(Get32(m, f + 192), 94u) << "cig";
  EXPECT_EQ(WideAt(m, f + 208), name);
  EXPECT_EQ(WideAt(m, f + 236), name);
  // WIDTHTABLE at 384: no widths
  EXPECT_EQ(Get32(m, 384), 16u);
  EXPECT_EQ(Get32(m, 388), 1u);
  EXPECT_EQ(Get16(m, 392), 1u);
  EXPECT_EQ(Get16(m, 394), 0u);
  EXPECT_EQ(Get32(m, 396), 16u);
  // The estimate is larger than the 400 bytes really used. ComposeFontFile sizes its output by it,
  // so the exact figure shows up in the file lengths checked further down.
  EXPECT_EQ(EstimateFontMetricsSize(pfm, kPdlPcl5), 496u);
}

TEST(SoftFonts, VariablePitchExtendedMetricsAndSortedKerning) {
  PfmFields fields;
  fields.face = "Prop";
  fields.selection = "\x1B(s1p#HEIGHTv0s0b4101T";
  fields.pixWidth = 0;
  fields.pitchAndFamily = 0x21;
  fields.first = 32;
  fields.last = 255;
  // Each width is 100 plus its index, so a table shifted by a single entry would show in the
  // checks of the first and last width.
  for (int i = 0; i < 225; ++i) fields.widths.push_back(WORD(100 + i));
  fields.ext = true;
  fields.etm[4] = 4;     // etmMinScale
  fields.etm[5] = 999;   // etmMaxScale
  fields.etm[6] = 1000;  // etmMasterUnits
  fields.etm[7] = 700;   // etmCapHeight
  fields.etm[11] = 12;   // etmSlant
  fields.etm[16] = 80;   // etmUnderlineOffset
  fields.etm[24] = 3;    // etmKernPairs
  // Given out of order on purpose: the block must list the pairs by first and then by second
  // character.
  fields.kerning = {{'A', 'V', -80}, {'T', 'o', -40}, {'A', 'T', -60}};
  const std::vector<BYTE> bytes = BuildPfm(fields);
  EXPECT_EQ(Get16(bytes, 567), 30u) << "the extension behind 225 widths";
  const Pfm pfm = Parse(bytes);
  ASSERT_TRUE(pfm.hasWidthTable);
  EXPECT_EQ(pfm.widths.size(), 225u);
  ASSERT_TRUE(pfm.hasExtMetrics);
  const std::u16string name = PfmDisplayName(pfm, kPdlPcl5);
  EXPECT_EQ(name, u"Prop");
  const std::vector<BYTE> m = BuildFontMetrics(pfm, name, kPdlPcl5);
  // header: 96 + 22 + 1 -> 120; IFI 208 + 16 + 4 = 228 -> 232: 120..352;
  // ETM 352..404 -> 408; widths 408 + 16 + 450 + 2 = 876 -> 880; kerning
  // 880 + 16 + 18 = 914 -> 920.
  EXPECT_EQ(Get32(m, 20), 120u);
  EXPECT_EQ(Get32(m, 24), 352u);
  EXPECT_EQ(Get32(m, 28), 408u);
  EXPECT_EQ(Get32(m, 32), 880u);
  EXPECT_EQ(Get32(m, 0), 920u);
  ASSERT_EQ(m.size(), 920u);
  EXPECT_EQ(Get32(m, 52), 6u) << "no fixed size";
  // The extended metrics are carried over field by field from 352, so index 16 lands at byte 32
  // and index 7 at byte 14. The underline offset changes sign on the way, and the same -80 appears
  // in IFIMETRICS at 102.
  EXPECT_EQ(int16_t(Get16(m, 352 + 32)), -80) << "underline offset negated";
  EXPECT_EQ(Get16(m, 352 + 14), 700u);
  const size_t f = 120;
  EXPECT_EQ(Get32(m, f + 32), 12u) << "italic angle";
  // The sum is 0x01483822, the fixed-pitch fixture's 0x00483822 with the bit 0x01000000 added.
  EXPECT_EQ(Get32(m, f + 48), 0x00082822u + 0x00401000u + 0x01000000u) << "scales, proportional";
  // The em size and the smallest scale come from the extended metrics when they exist: 1000 master
  // units and a minimum scale of 4.
  EXPECT_EQ(Get16(m, f + 56), 1000u);
  EXPECT_EQ(Get16(m, f + 58), 4u);
  EXPECT_EQ(int16_t(Get16(m, f + 102)), -80);
  EXPECT_EQ(Get32(m, f + 136), 3153u);
  EXPECT_EQ(Get32(m, f + 140), 10000u);
  EXPECT_EQ(Get32(m, f + 164), 3u) << "kerning pairs";
  EXPECT_EQ(Get16(m, 408 + 10), 225u);
  EXPECT_EQ(Get16(m, 408 + 16), 100u);
  EXPECT_EQ(Get16(m, 408 + 16 + 2 * 224), 324u);
  // A zero follows the 225 widths; these are the extra 2 bytes in the size worked out above.
  EXPECT_EQ(Get16(m, 408 + 16 + 2 * 225), 0u);
  EXPECT_EQ(Get32(m, 880), 34u);
  EXPECT_EQ(Get32(m, 884), 3u);
  // Get16 returns unsigned values, so the negative amounts are cast to WORD to compare equal. A
  // pair takes 6 bytes, and the first one is 8 bytes into the kerning block.
  const WORD pairs[3][3] = {{'A', 'T', WORD(-60)}, {'A', 'V', WORD(-80)}, {'T', 'o', WORD(-40)}};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(Get16(m, 888 + 6 * i + 2 * j), pairs[i][j]) << i << "," << j;
}

// Weights of 0 and 1200 both fall back to 400, while 700 is kept. The PANOSE weight follows the
// corrected value, 5 for 400 and 8 for 700, and the character set passes through unchanged.
TEST(SoftFonts, IfiMetricsRules) {
  struct Case {
    WORD weight;
    uint8_t charSet;
    int16_t avg;
    WORD expectWeight;
    uint8_t expectPanose, expectCharSet;
  } cases[] = {{0, 0, 10, 400, 5, 0}, {1200, 1, 10, 400, 5, 1}, {700, 2, 0, 700, 8, 0}};
  for (const Case& c : cases) {
    PfmFields fields;
    fields.weight = c.weight;
    fields.charSet = c.charSet;
    fields.avgWidth = c.avg;
    const Pfm pfm = Parse(BuildPfm(fields));
    const std::vector<BYTE> m = BuildFontMetrics(pfm, PfmDisplayName(pfm, kPdlPcl5), kPdlPcl5);
    EXPECT_EQ(Get16(m, 120 + 46), c.expectWeight);
    EXPECT_EQ(m[120 + 174], c.expectPanose);
    EXPECT_EQ(m[120 + 44], c.expectCharSet);
    if (c.avg == 0) {
      // These fields depend on the average width. With a width of 10 they hold 10, 2, 7, 2 and 7,
      // and with 0 they are zero, while the maximum width next to them has its own source.
      for (size_t at : {76, 84, 88, 92, 96}) EXPECT_EQ(Get16(m, 120 + at), 0u) << at;
      EXPECT_EQ(Get16(m, 120 + 78), 10u) << "the maximum stays";
    }
  }
}

// One fixed-pitch font in a new file: header, directory, the aligned name,
// the data header and the metrics block.
TEST(SoftFonts, NewRebuiltAndEmptiedFiles) {
  NewFont fixed{BuildPfm(PfmFields{}), false, u"Fixed 12pt-Bd", {}};
  const std::vector<BYTE> one = ComposeFontFile(nullptr, {}, {fixed}, kPdlPcl5);
  // 48 bytes of header, 36 for one directory entry and the estimated 496 for the font. The name
  // starts at 84 rounded up to 88, ends at 116, and the data header follows at 120.
  ASSERT_EQ(one.size(), 580u);
  EXPECT_EQ(std::memcmp(one.data(), "UFF1", 4), 0);
  const DWORD header[8] = {0x00010001, 48, 1, 0, 0, 48, 1, 0};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Get32(one, 4 + 4 * i), header[i]) << "header " << i;
  EXPECT_EQ(std::memcmp(one.data() + 48, "FREC", 4), 0);
  EXPECT_EQ(Get16(one, 52), 36u);
  EXPECT_EQ(Get16(one, 54), 0u);
  EXPECT_EQ(Get16(one, 56), 0u);
  EXPECT_EQ(Get16(one, 58), 1u);
  EXPECT_EQ(std::memcmp(one.data() + 60, "JXFI", 4), 0);
  const DWORD offsets[5] = {88, 0, 120, 0, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Get32(one, 64 + 4 * i), offsets[i]) << "offset " << i;
  EXPECT_EQ(WideAt(one, 88), u"Fixed 12pt-Bd");
  EXPECT_EQ(std::memcmp(one.data() + 120, "DUFM", 4), 0);
  EXPECT_EQ(Get16(one, 124), 16u);
  EXPECT_EQ(Get16(one, 126), 0u);
  EXPECT_EQ(Get32(one, 128), 400u);
  const Pfm pfm = Parse(fixed.source);
  const std::vector<BYTE> metrics = BuildFontMetrics(pfm, fixed.displayName, kPdlPcl5);
  EXPECT_TRUE(std::equal(metrics.begin(), metrics.end(), one.begin() + 136));
  // The metrics end at 136 + 400 = 536. The room the estimate left over stays in the file and must
  // be zero.
  for (size_t at = 536; at < one.size(); ++at) ASSERT_EQ(one[at], 0) << at;

  // A second font on top: the first stays with its bytes, its name no longer
  // aligned; the new one is aligned after it.
  PfmFields second;
  second.face = "Other";
  NewFont other{BuildPfm(second), false, u"Other 12pt-Bd", {}};
  const std::vector<BYTE> two = ComposeFontFile(&one, {u"Fixed 12pt-Bd"}, {other}, kPdlPcl5);
  // 48 + 36 * 2 + 380 + 400 = 900 to start with, then the new font's room.
  EXPECT_EQ(Get32(two, 12), 2u);
  EXPECT_EQ(Get32(two, 48 + 16), 120u) << "name right after the directory";
  EXPECT_EQ(WideAt(two, 120), u"Fixed 12pt-Bd");
  EXPECT_EQ(Get32(two, 48 + 24), 148u) << "not aligned";
  // The 416 bytes are the 16-byte data header and the 400-byte block. Only their place changes,
  // from 120 to 148.
  EXPECT_TRUE(std::equal(one.begin() + 120, one.begin() + 536, two.begin() + 148)) << "the old data header and block";
  EXPECT_EQ(two[564], 0);
  // End 565: the new name at 568, its data at A8(568 + 28) = 600.
  EXPECT_EQ(Get16(two, 84 + 6), 1u);
  EXPECT_EQ(Get32(two, 84 + 16), 568u);
  EXPECT_EQ(Get32(two, 84 + 24), 600u);
  EXPECT_EQ(Get16(two, 600 + 6), 1u);
  // The length is the end of the old fonts plus the estimate for the new one, 1061, although the
  // new font's data stops at 600 + 16 + 400 = 1016.
  EXPECT_EQ(two.size(), 565u + 496u);
  std::vector<InstalledFont> read;
  ASSERT_TRUE(ReadFontFile(two.data(), two.size(), &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].name, u"Other 12pt-Bd");

  // Keeping only the second renumbers it and keeps its data header's id.
  const std::vector<BYTE> kept = ComposeFontFile(&two, {u"Other 12pt-Bd"}, {}, kPdlPcl5);
  EXPECT_EQ(Get32(kept, 12), 1u);
  EXPECT_EQ(Get16(kept, 54), 0u);
  // The directory number is given afresh by position, but the data header is copied with its
  // bytes. The two can therefore differ, here 0 and 1, and the data must be found through the
  // directory's offset.
  EXPECT_EQ(Get16(kept, Get32(kept, 48 + 24) + 6), 1u) << "wDataID as it was";

  // Nothing kept and nothing added: the bare header.
  const std::vector<BYTE> empty = ComposeFontFile(&two, {}, {}, kPdlPcl5);
  ASSERT_EQ(empty.size(), 48u);
  EXPECT_EQ(Get32(empty, 12), 0u);
  EXPECT_EQ(Get32(empty, 24), 0u);
  EXPECT_EQ(Get32(empty, 28), 0u);

  // A font that cannot be built is not counted.
  NewFont broken{std::vector<BYTE>(20, 0), false, u"Broken", {}};
  const std::vector<BYTE> skipped = ComposeFontFile(nullptr, {}, {broken, fixed}, kPdlPcl5);
  EXPECT_EQ(Get32(skipped, 12), 1u);
  EXPECT_EQ(std::memcmp(skipped.data() + 48, "FREC", 4), 0);
  EXPECT_EQ(Get16(skipped, 54), 0u);
}

TEST(SoftFonts, FontsOfAContainerAreFoundByTheirName) {
  PfmFields a, b;
  a.face = "Alpha";
  b.face = "Beta";
  b.selection = "\x1B(s14v0B";
  std::vector<BYTE> pcm(16, 0);
  Put16(pcm, 0, 0x0CAC);
  Put32(pcm, 12, 16);
  // The two BuildPfm calls make separate temporaries. Equal fields give equal bytes, so the size
  // of one fits the data of the other, and both live until the statement ends.
  Append(pcm, BuildPfm(a).data(), BuildPfm(a).size());
  Append(pcm, BuildPfm(b).data(), BuildPfm(b).size());
  Put32(pcm, 8, DWORD(Append(pcm, "Card", 5)));
  // Written after the title is appended, so that the container's size covers it.
  Put32(pcm, 4, DWORD(pcm.size()));
  std::string title;
  std::vector<PcmEntry> entries;
  ASSERT_TRUE(ReadPcm(pcm.data(), pcm.size(), &title, &entries));
  EXPECT_EQ(title, "Card");
  ASSERT_EQ(entries.size(), 2u);
  // The flag marks the source as a container, and the display name then picks the font inside it.
  // Beta's name comes from 14v and 0B, size 14 with no weight suffix.
  NewFont beta{pcm, true, u"Beta 14pt", {}};
  const std::vector<BYTE> file = ComposeFontFile(nullptr, {}, {beta}, kPdlPcl5);
  EXPECT_EQ(Get32(file, 12), 1u);
  EXPECT_EQ(WideAt(file, Get32(file, 48 + 16)), u"Beta 14pt");
  NewFont missing{pcm, true, u"Gamma", {}};
  // A name that matches no font in the container adds nothing, and composing still returns a valid
  // empty file.
  EXPECT_EQ(Get32(ComposeFontFile(nullptr, {}, {missing}, kPdlPcl5), 12), 0u);
}

TEST(SoftFonts, AFailedRewriteKeepsTheOldFile) {
  tovtest::TempRoot root;
  const std::u16string path = u"C:\\fonts.uff";
  ASSERT_TRUE(ReplaceFile(path, {1, 2, 3}));
  // The second content is shorter than the first, so a plain overwrite that left the old tail
  // would read back as 4, 5, 3.
  ASSERT_TRUE(ReplaceFile(path, {4, 5}));
  // The 16-byte buffer exceeds what this test writes, and is cut to the count actually read. If
  // the file cannot be opened, the count stays 0 and the comparison fails on an empty vector. The
  // handle is closed before the next replacement.
  auto read = [&] {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<BYTE> b(16);
    DWORD got = 0;
    ReadFile(f, b.data(), DWORD(b.size()), &got, nullptr);
    CloseHandle(f);
    b.resize(got);
    return b;
  };
  EXPECT_EQ(read(), (std::vector<BYTE>{4, 5}));
  // The file cannot be written beside the old one: the old one stays.
  ASSERT_TRUE(CreateDirectoryW((path + u".new").c_str(), nullptr));
  EXPECT_FALSE(ReplaceFile(path, {9, 9, 9}));
  EXPECT_EQ(read(), (std::vector<BYTE>{4, 5}));
}

}  // namespace

}  // namespace soft_font_file_test
