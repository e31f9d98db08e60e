#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "render/job/duplex_range.h"
#include "render/job/job_description.h"
#include "render/pjl/pjl_job_options.h"

namespace {

DWORD U32(const std::vector<BYTE>& b, size_t o) {
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<DWORD>(b[o + 3]) << 24);
}

std::u16string Text(const std::vector<BYTE>& b, size_t o, size_t units) {
  std::u16string t;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(b[o + 2 * i] | (b[o + 2 * i + 1] << 8));
    if (!c) break;
    t += c;
  }
  return t;
}

void SetU32(std::vector<BYTE>& b, size_t o, DWORD v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<BYTE>(v >> (8 * i));
}

void SetText(std::vector<BYTE>& b, size_t o, const std::u16string& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    b[o + 2 * i] = static_cast<BYTE>(t[i]);
    b[o + 2 * i + 1] = static_cast<BYTE>(t[i] >> 8);
  }
}

// A settings block where every 32-bit field holds its own offset, so each
// copied value shows where it came from.
std::vector<BYTE> NumberedSettings() {
  std::vector<BYTE> s(22700, 0);
  for (size_t o = 0; o + 4 <= s.size(); o += 4) SetU32(s, o, static_cast<DWORD>(o));
  SetU32(s, 20, 2);
  return s;
}

TEST(PjlJobDescription, FieldsAtTheirOffsets) {
  std::vector<BYTE> s = NumberedSettings();
  SetText(s, 248, std::u16string(300, u'w'));  // longer than its field
  SetText(s, 1272, std::u16string(255, u'z'));
  SetU32(s, 2976, 0);  // no booklet: the changed paper is reported
  std::memset(&s[8584], 0, 15);
  std::memcpy(&s[8584], "winword.exe", 11);
  std::memset(&s[6372], 0, 70);
  SetText(s, 6372, u"acct1");
  std::memset(&s[10964], 0, 100);
  SetText(s, 10964, u"page3");
  JobDescriptionPdev pdev;
  pdev.maxRawPaperWidth = 3000;
  pdev.maxRawPaperLength = 4500;
  pdev.manualDuplexOrder = 1;
  pdev.finishingValue = 77;
  pdev.nextFinishingValue = 78;
  pdev.pageValues[0] = 9;
  pdev.pageValues[16] = 555;  // 9072 takes the scale instead
  JobDescriptionInput in;
  in.productClassOption = u"DEDEV";
  in.displayName = u"Alice Smith";
  in.localTime.wYear = 2024;
  in.localTime.wMonth = 3;
  in.tabPrinting = true;
  std::vector<BYTE> rec(20296, 0xEE);
  ASSERT_EQ(BuildJobDescription(JXConstBlock(s.data(), s.size()), pdev, in, rec.data(), rec.size()), 20296u);

  struct Field {
    size_t offset;
    DWORD value;
  } fields[] = {
      {0, 2},       {4, 2956},    {12, 2964},   {16, 0},   {20, 2896},   {28, 2904},   {32, 2908},
      {36, 3000},   {40, 4500},   {44, 2892},   {48, 2920},   {1592, 1784}, {1620, 1812}, {1628, 1820},
      {1632, 1824}, {2148, 2340}, {2152, 2344}, {2668, 2860}, {2688, 2880}, {2692, 4208}, {2704, 4220},
      {2708, 4236}, {2720, 4248}, {2740, 2992}, {2744, 2984}, {2748, 2988}, {2752, 3004}, {2756, 3008},
      {2760, 1},    {2772, 2996}, {2776, 3000}, {2780, 77},   {2784, 78},   {2812, 0xFFFFFFFF},
      {2832, 8600}, {2928, 8696}, {2988, 8700}, {3000, 8712}, {3004, 8736}, {3008, 5844}, {3012, 5848},
      {3544, 5852}, {3548, 5856}, {6624, 1},    {6628, 4800}, {6632, 4804}, {6640, 8748}, {6660, 0},
      {9008, 9},    {9072, 2908}, {9200, 10964 + 100}, {9216, 10964 + 116}, {12704, 3016},
      {20276, 2936}, {20280, 2940}, {20292, 2952},
  };
  for (const auto& f : fields) EXPECT_EQ(U32(rec, f.offset), f.value) << f.offset;
  EXPECT_EQ(Text(rec, 56, 256), std::u16string(255, u'w'));
  EXPECT_EQ(Text(rec, 1080, 256), std::u16string(254, u'z'));
  EXPECT_EQ(Text(rec, 3032, 256), u"winword.exe");
  EXPECT_EQ(Text(rec, 3552, 35), u"acct1");
  EXPECT_EQ(Text(rec, 4064, 512), u"Alice Smith");
  EXPECT_EQ(Text(rec, 9100, 50), u"page3");
  EXPECT_EQ(rec[3016], 0xE8);  // 2024
  EXPECT_EQ(rec[3017], 0x07);
  EXPECT_EQ(rec[3018], 3);
  EXPECT_EQ(rec[20272], 1);
  // Fields the record does not list keep the sender's bytes.
  EXPECT_EQ(U32(rec, 52), 0xEEEEEEEEu);
  EXPECT_EQ(U32(rec, 2792), 0xEEEEEEEEu);
  EXPECT_EQ(U32(rec, 20284), 0xEEEEEEEEu);
}

// Tab printing on: the settings' tab-sheet section (15136 on) reaches the
// tab block the print processor reads its tab pages from (12708 on), with
// the job's paper in place of the section's paper fields.
TEST(PjlJobDescription, TheTabSheetsReachTheTabBlock) {
  std::vector<BYTE> s = NumberedSettings();
  SetU32(s, 15144, 2);  // two tabs
  for (size_t e : {size_t(15176), size_t(15176 + 140)}) std::memset(&s[e + 8], 0, 128);
  SetText(s, 15176 + 8, u"Chapter 1");
  SetText(s, 15176 + 140 + 8, u"Chapter 2");
  std::memset(&s[22184], 0, 512);
  SetText(s, 22184, u"Tab Sans");
  JobDescriptionInput in;
  in.tabPrinting = true;
  in.paperSize = 9;
  in.paperLength = 2970;
  in.paperWidth = 2100;
  std::vector<BYTE> rec(20296, 0xEE);
  ASSERT_EQ(BuildJobDescription(JXConstBlock(s.data(), s.size()), JobDescriptionPdev{}, in, rec.data(), rec.size()),
            20296u);
  constexpr size_t b = 12708;
  struct Field {
    size_t offset;
    DWORD value;
  } fields[] = {
      {b + 0, 15136},   {b + 4, 15140},        {b + 8, 2},           {b + 12, 15148}, {b + 16, 15152},
      {b + 20, 15156},  // two 16-bit values: 15156 and 0
      {b + 32, 15168},  {b + 36, 15172},
      {b + 40, 15176},  {b + 44, 15180},       {b + 176, 15312},     // entry 1: number, page, value
      {b + 180, 15316}, {b + 184, 15320},      {b + 316, 15452},     // entry 2
      {b + 7040, 22176}, {b + 7044, 22180},    {b + 7560, 22696},
  };
  for (const auto& f : fields) EXPECT_EQ(U32(rec, f.offset), f.value) << f.offset;
  // The job's paper: size, length, width (16 bits each).
  EXPECT_EQ(U32(rec, b + 24), 9u | (2970u << 16));
  EXPECT_EQ(rec[b + 28] | (rec[b + 29] << 8), 2100);
  EXPECT_EQ(Text(rec, b + 48, 64), u"Chapter 1");
  EXPECT_EQ(Text(rec, b + 188, 64), u"Chapter 2");
  EXPECT_EQ(Text(rec, b + 7048, 256), u"Tab Sans");
  EXPECT_EQ(rec[20272], 1);
  // A count beyond the 50 entries is cut to them.
  SetU32(s, 15144, 500);
  ASSERT_EQ(BuildJobDescription(JXConstBlock(s.data(), s.size()), JobDescriptionPdev{}, in, rec.data(), rec.size()),
            20296u);
  EXPECT_EQ(U32(rec, b + 8), 50u);
}

TEST(PjlJobDescription, PostScriptScaleAndClassRules) {
  std::vector<BYTE> s = NumberedSettings();
  SetU32(s, 20, 3);
  SetU32(s, 2976, 1);  // booklet binding: the paper is not reported as changed
  JobDescriptionPdev pdev;
  pdev.nextFinishingValue = 78;
  JobDescriptionInput in;
  in.stapleLocationOption = u"foldandstitch_pc";
  std::vector<BYTE> rec(20296, 0xEE);
  ASSERT_EQ(BuildJobDescription(JXConstBlock(s.data(), s.size()), pdev, in, rec.data(), rec.size()), 20296u);
  EXPECT_EQ(U32(rec, 32), 100u);
  EXPECT_EQ(U32(rec, 2784), 78u);
  EXPECT_EQ(U32(rec, 6624), 0u);
  EXPECT_EQ(U32(rec, 12704), 0xEEEEEEEEu);
  EXPECT_EQ(rec[20272], 0xEE);

  in.stapleLocationOption = u"Stitching";
  std::vector<BYTE> rec2(20296, 0xEE);
  BuildJobDescription(JXConstBlock(s.data(), s.size()), pdev, in, rec2.data(), rec2.size());
  EXPECT_EQ(U32(rec2, 2784), 0xEEEEEEEEu);
}

// The print processor plays a preview pass and asks the user's session only
// when the record's preview field is 1: the show-preview choice sets it.
TEST(PjlJobDescription, ThePreviewFieldFollowsTheShowPreviewChoice) {
  std::vector<BYTE> s = NumberedSettings();
  struct Case {
    std::optional<std::u16string> option;
    DWORD preview;
  } cases[] = {{u"TRUE", 1}, {u"True", 1}, {u"FALSE", 0}, {u"", 0}, {std::nullopt, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option ? std::string(c.option->begin(), c.option->end()) : std::string("no option"));
    JobDescriptionInput in;
    in.printPreview = IsPrintPreviewOn(c.option);
    std::vector<BYTE> rec(20296, 0xEE);
    ASSERT_EQ(BuildJobDescription(JXConstBlock(s.data(), s.size()), {}, in, rec.data(), rec.size()), 20296u);
    EXPECT_EQ(U32(rec, 2820), c.preview);
    // Its neighbours are other fields.
    EXPECT_EQ(U32(rec, 2816), 0u);
    EXPECT_EQ(U32(rec, 2824), 0u);
  }
}

TEST(PjlJobDescription, RefusesMissingSettingsAndShortOutput) {
  std::vector<BYTE> s = NumberedSettings();
  std::vector<BYTE> rec(20295, 0xEE);
  EXPECT_EQ(BuildJobDescription(JXConstBlock(s.data(), s.size()), {}, {}, rec.data(), rec.size()), 0u);
  EXPECT_EQ(rec[0], 0xEE);
  std::vector<BYTE> full(20296, 0xEE);
  EXPECT_EQ(BuildJobDescription(JXConstBlock(), {}, {}, full.data(), full.size()), 0u);
  EXPECT_EQ(full[0], 0xEE);
}

ManualDuplexInstructions Table() {
  ManualDuplexInstructions in;
  in.selected = true;
  for (int r = 0; r < 3; ++r)
    for (int v = 0; v < 4; ++v)
      for (int k = 0; k < 2; ++k) in.table[r][v][k] = 100 * (r + 1) + 10 * v + k;
  return in;
}

TEST(PjlManualDuplex, RequestTail) {
  struct Case {
    bool rotate;
    DWORD faceUpFirst, faceUpSecond;
    int variant;
  } cases[] = {{false, 0, 0, 0}, {true, 0, 0, 1}, {false, 1, 0, 2}, {true, 0, 5, 3}, {false, 2, 0, 0}};
  for (const auto& c : cases) {
    ManualDuplexInstructions in = Table();
    in.faceUpFirst = c.faceUpFirst;
    in.faceUpSecond = c.faceUpSecond;
    ManualDuplexPdev pdev{0, 1, 1, 0};
    std::vector<BYTE> req(1580, 0xEE);
    FillManualDuplexRequestTail(req.data(), c.rotate, pdev, in);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(U32(req, 1536 + 8 * r), static_cast<DWORD>(100 * (r + 1) + 10 * c.variant));
      EXPECT_EQ(U32(req, 1540 + 8 * r), static_cast<DWORD>(100 * (r + 1) + 10 * c.variant + 1));
    }
    EXPECT_EQ(U32(req, 1560), 1u);
    EXPECT_EQ(U32(req, 1564), 1u);
    EXPECT_EQ(U32(req, 1568), 1u);
    EXPECT_EQ(U32(req, 1572), 0xEEEEEEEEu);
    EXPECT_EQ(U32(req, 1576), 0u);
  }
  ManualDuplexInstructions off = Table();
  off.selected = false;
  std::vector<BYTE> req(1580, 0xEE);
  FillManualDuplexRequestTail(req.data(), false, ManualDuplexPdev{}, off);
  for (size_t o = 1536; o < 1564; o += 4) EXPECT_EQ(U32(req, o), 0u);
  EXPECT_EQ(U32(req, 1564), 0xEEEEEEEEu);
}

TEST(PjlManualDuplex, RotationAndDialogItems) {
  struct Case {
    int p, o;
    bool flip, booklet, rotated;
  } cases[] = {
      {1, 1, false, false, true},  {2, 1, false, false, false}, {2, 1, true, false, true},
      {2, 1, true, true, false},   {6, 1, true, false, true},   {4, 1, true, false, false},
      {2, 2, false, false, true},  {2, 2, false, true, false},  {6, 2, false, false, true},
      {1, 2, false, false, false}, {1, 2, true, false, true},   {6, 2, true, false, false},
      {1, 0, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSecondSideRotated(c.p, c.o, c.flip, c.booklet), c.rotated) << c.p << " " << c.o << " " << c.flip;
  }
  const int nup[][2] = {{1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 9}, {6, 16}, {7, 16}, {8, 1}};
  for (const auto& n : nup) EXPECT_EQ(PagesPerSheetFromNupCode(n[0]), n[1]);

  std::u16string variant;
  EXPECT_EQ(ParseManualDuplexDialogItem(u"Item_2_FACEUP-ROTATE_17", &variant), 2);
  EXPECT_EQ(variant, u"FACEUP-ROTATE");
  EXPECT_EQ(ParseManualDuplexDialogItem(u"", &variant), 1);
  EXPECT_EQ(ParseManualDuplexDialogItem(u"Item", &variant), 1);
  ManualDuplexInstructions in;
  StoreManualDuplexDialogItem(u"Item_2_faceup-rotate_17", in);
  StoreManualDuplexDialogItem(u"Item_1_SIDEWAYS_9", in);
  EXPECT_EQ(in.table[1][3][0], 2);
  EXPECT_EQ(in.table[1][3][1], 17);
  EXPECT_EQ(in.table[0][0][1], 0);
}

TEST(PjlJobStorageEscape, Block) {
  JobStorageEscapeInput in;
  in.userName = u"a-very-long-user-name";
  in.jobName = u"Report";
  in.encoding = 1;
  in.showDialog = true;
  in.customJobName = 1;
  in.duplicateAvailable = true;
  in.duplicateChoice = 0;
  in.furtherValue = 6;
  in.numberingMode = 1;
  in.counter = 41;
  in.fillManualDuplex = true;
  in.manualDuplex = {1, 1, 0, 0};
  in.instructions = Table();
  std::vector<BYTE> out(1680, 0xEE);
  ASSERT_EQ(BuildJobStorageEscape(in, out.data(), out.size()), 1u);
  EXPECT_EQ(Text(out, 0, 17), u"a-very-long-user");
  EXPECT_EQ(out[32], 0);
  EXPECT_EQ(out[33], 0);
  EXPECT_EQ(Text(out, 34, 17), u"Report");
  const size_t offsets[] = {68, 72, 76, 80, 84, 88, 92, 96};
  const DWORD values[] = {1, 1, 1, 0, 1, 6, 1, 41};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(U32(out, offsets[i]), values[i]) << offsets[i];
  EXPECT_EQ(U32(out, 100), 0u);
  EXPECT_EQ(U32(out, 100 + 1536), 100u);
  EXPECT_EQ(U32(out, 100 + 1560), 1u);

  JobStorageEscapeInput quiet;
  std::vector<BYTE> out2(1680, 0xEE);
  ASSERT_EQ(BuildJobStorageEscape(quiet, out2.data(), out2.size()), 1u);
  EXPECT_EQ(U32(out2, 72), 0u);
  EXPECT_EQ(U32(out2, 68), 0xEEEEEEEEu);
  EXPECT_EQ(U32(out2, 92), 0xEEEEEEEEu);
  EXPECT_EQ(out2[100], 0xEE);
  EXPECT_EQ(BuildJobStorageEscape(quiet, out2.data(), 1679), 0u);
  EXPECT_EQ(NextJobCounter(98), 99u);
  EXPECT_EQ(NextJobCounter(99), 1u);
}

std::vector<DuplexForm> Forms() {
  return {{u"A4", 2100, 2970, false}, {u"A3", 2970, 4200, false}, {u"Letter", 2159, 2794, false},
          {u"11x17", 2794, 4318, false}, {u"Mine", 1000, 1500, true}};
}

TEST(PjlDuplexRange, Vectors) {
  struct Case {
    LONG w, l;
    const char* range;
    int result;
  } cases[] = {
      {2159, 2794, "5.00x7.00x8.50x14.00", kDuplexRangeInside},   // Letter 8.50 x 11.00
      {2159, 2794, "5_7_8.5_14", kDuplexRangeInside},
      {2970, 4200, "8x11x8.5x12", kDuplexRangeInside},           // A3 is checked as A4 (8.27 x 11.69)
      {2970, 4200, "8.5x11x12x18", kDuplexRangeOutside},
      {2794, 4318, "8.5x11x8.5x11", kDuplexRangeInside},         // 11x17 as Letter
      {1000, 1500, "5x7x8.5x14", kDuplexRangeOutside},
      {2159, 2794, "0x7x8.5x14", kDuplexRangeInvalid},
      {2159, 2794, "8x7x8.5x14", kDuplexRangeInvalid},          // min width > min length
      {2159, 2794, "5x7x4x14", kDuplexRangeInvalid},            // min width > max width
      {2159, 2794, "5x7x8.5", kDuplexRangeInvalid},
      {2159, 2794, "", kDuplexRangeInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckDuplexableRange(Forms(), c.w, c.l, c.range), c.result) << c.range;
  LONG length = 4200, width = 2970;
  FindHalfSizeForm(Forms(), length, width);
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(length, 2970);
}

TEST(PjlDuplexRange, Constraints) {
  EXPECT_FALSE(IsDuplexUnitUsableForPaper(9, {5, 9}));
  EXPECT_TRUE(IsDuplexUnitUsableForPaper(1, {5, 9}));

  MediaDuplexInput media;
  media.autoSwitchAllowed = true;
  media.simplex = false;
  media.settingsMediaTypes = {0, 0, 270, 0, 0};
  EXPECT_TRUE(MediaTypeNeedsManualDuplex(media, {270}));
  EXPECT_FALSE(MediaTypeNeedsManualDuplex(media, {271}));
  media.simplex = true;
  EXPECT_FALSE(MediaTypeNeedsManualDuplex(media, {270}));

  PaperSizeDuplexInput paper;
  paper.autoSwitchAllowed = true;
  paper.simplex = false;
  paper.paperSize = 256;
  paper.paperNumbers = {9, 256};
  paper.paperNames = {u"A4", u"Mine"};
  paper.forms = Forms();
  EXPECT_TRUE(PaperSizeNeedsManualDuplex(paper));  // a user-defined form
  paper.paperSize = 9;
  EXPECT_FALSE(PaperSizeNeedsManualDuplex(paper));
  paper.constrainedPapers = {9};
  EXPECT_TRUE(PaperSizeNeedsManualDuplex(paper));
  paper.constrainedPapers.clear();
  paper.customPaperSizeCount = 1;
  paper.paperWidth = 1000;
  paper.paperLength = 1500;
  paper.customPaperSizeRanges = "bad^5x7x8.5x14";
  EXPECT_TRUE(PaperSizeNeedsManualDuplex(paper));
  paper.selectionQueue = true;
  EXPECT_FALSE(PaperSizeNeedsManualDuplex(paper));
}

}  // namespace

#include "test_root.h"
#include "win32/registry.h"

namespace {

class Directory : public UserFullNameLookup {
 public:
  std::optional<std::u16string> FullName(const std::u16string& user) override {
    if (user == u"alice") return u"Alice Smith";
    return std::nullopt;
  }
};

void SetText(HKEY root, const std::u16string& path, const std::u16string& name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * 2));
  RegCloseKey(key);
}

std::optional<std::u16string> Remembered() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  char16_t buffer[300] = {};
  DWORD type = 0, size = sizeof buffer - 2;
  LSTATUS status = RegQueryValueExW(key, u"LoggedOnDisplayName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return std::u16string(buffer);
}

TEST(PjlJobDescription, LoggedOnDisplayName) {
  tovtest::TempRoot root;
  Directory directory;
  // Nothing known: the user name itself, remembered.
  EXPECT_EQ(GetLoggedOnDisplayName(u"bob", &directory), u"bob");
  EXPECT_EQ(Remembered().value(), u"bob");
  // The machine's last logged-on name is only a fallback for the owner's own.
  SetText(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI",
          u"LastLoggedOnDisplayName", u"Carol Jones");
  EXPECT_EQ(GetLoggedOnDisplayName(u"alice", &directory), u"Alice Smith");
  EXPECT_EQ(Remembered().value(), u"Alice Smith");
  EXPECT_EQ(GetLoggedOnDisplayName(u"bob", &directory), u"Carol Jones");
  EXPECT_EQ(Remembered().value(), u"Carol Jones");
  EXPECT_EQ(GetLoggedOnDisplayName(u"", nullptr), u"Carol Jones");
}

}  // namespace

namespace {

TEST(PjlJobStorageEscape, ManualDuplexRequestCondition) {
  struct Case {
    ManualDuplexRequestCondition c;
    bool fill;
  } cases[] = {
      {{0, 1, 1, 3, u"Console", false}, true},  {{0, 1, 0, 2, u"Console", false}, true},
      {{0, 1, 0, 3, u"Console", false}, false}, {{0, 0, 1, 2, u"Console", false}, false},
      {{0, 0, 0, 3, u"ICA-tcp#1", false}, true}, {{0, 0, 0, 3, u"", true}, true},
      {{1, 1, 1, 2, u"ICA", true}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ShouldFillManualDuplexRequest(c.c), c.fill);
}

}  // namespace

namespace {

TEST(PjlJobStorageEscape, DialogDecision) {
  struct Case {
    JobStorageDialogInput in;
    bool retention, show;
  } cases[] = {
      {{true, true, 0, 2, false}, true, true},   {{true, true, 1, 2, false}, false, false},
      {{true, false, 1, 2, false}, true, false}, {{true, true, 0, 0, false}, true, false},
      {{true, true, 0, 2, true}, true, false},   {{false, true, 0, 2, false}, false, false},
  };
  for (const auto& c : cases) {
    JobStorageDialogDecision d = DecideJobStorageDialog(c.in);
    EXPECT_EQ(d.retentionAvailable, c.retention);
    EXPECT_EQ(d.showDialog, c.show);
  }
}

}  // namespace
