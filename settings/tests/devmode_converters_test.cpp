// Upgrades of old settings blocks. Each old block is built here from the old
// layouts' offset tables (written out below, independent of the converters),
// with a distinct marker in every field that moves; the checks then look for
// each marker at its place in the 0x10030 block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_zlib.h"
#include <zlib.h>

namespace {

// Old section starts: minimum size, section 2 byte count, sections 3, 5 (two
// parts), 6, 8, 18, 10, 12, 13, 14, 15, 7, 16 (0 = absent).
struct TableA {
  DWORD version;
  long v[15];
};
const TableA kTableA[] = {
    {0x10014, {13840, 112, 240, 1856, 7476, 1916, 4720, 7356, 5600, 9716, 9780, 9796, 9832, 0, 0}},
    {0x10015, {13848, 112, 240, 1856, 7476, 1916, 4720, 7356, 5600, 9720, 9784, 9800, 9836, 0, 0}},
    {0x10016, {13848, 112, 240, 1856, 7476, 1916, 4720, 7356, 5600, 9720, 9784, 9800, 9836, 0, 0}},
    {0x10017, {13856, 116, 244, 1864, 7484, 1924, 4728, 7364, 5608, 9728, 9792, 9808, 9844, 0, 0}},
    {0x10018, {13856, 116, 244, 1864, 7484, 1924, 4728, 7364, 5608, 9728, 9792, 9808, 9844, 0, 0}},
    {0x10019, {13976, 116, 244, 1864, 7484, 1924, 4728, 7364, 5608, 9728, 9792, 9808, 9844, 0, 0}},
    {0x10020, {13980, 120, 248, 1868, 7488, 1928, 4732, 7368, 5612, 9732, 9796, 9812, 9848, 0, 0}},
    {0x10021, {13996, 120, 248, 1868, 7504, 1928, 4748, 7384, 5628, 9748, 9812, 9828, 9864, 0, 0}},
    {0x10022, {14000, 120, 248, 1872, 7508, 1932, 4752, 7388, 5632, 9752, 9816, 9832, 9868, 0, 0}},
    {0x10023, {14008, 120, 248, 1880, 7516, 1940, 4760, 7396, 5640, 9760, 9824, 9840, 9876, 0, 0}},
    {0x10024, {14016, 120, 248, 1880, 7516, 1940, 4760, 7396, 5640, 9760, 9824, 9840, 9876, 0, 0}},
    {0x10025, {14540, 120, 248, 2396, 8036, 2460, 5280, 7916, 6160, 10280, 10344, 10360, 10396, 0, 0}},
    {0x10026, {14568, 120, 248, 2396, 8036, 2460, 5280, 7916, 6160, 10280, 10344, 10360, 10396, 14540, 0}},
    {0x10027, {22136, 120, 248, 2396, 8036, 2460, 5280, 7916, 6160, 10284, 10348, 10364, 10400, 14544, 14572}},
    {0x10028, {22692, 120, 248, 2952, 8592, 3016, 5836, 8472, 6716, 10840, 10904, 10920, 10956, 15100, 15128}},
    {0x10029, {22696, 120, 248, 2956, 8596, 3020, 5840, 8476, 6720, 10844, 10908, 10924, 10960, 15104, 15132}},
};
enum A { kMin, kS2, kS3, kS5, kS5b, kS6, kS8, kS18, kS10, kS12, kS13, kS14, kS15, kS7, kS16 };

// Old places of the fields that land at 8576, 8316, 8580, 8584, 8772, 8760,
// 8768, 10328, 10332, 14576, 14580, 15092, 15100, 15104 (-1 absent, 0 written
// as zero), 10320 / 8764 / 10326, 4200 / 8700 / 10336, 7292 / 9294 / 9806.
struct TableB {
  DWORD version;
  long v[23];
};
const TableB kTableB[] = {
    {0x10014, {7452, 7192, 7456, 7460, 7644, 7632, 7640, 9196, 9200, 13324, 13328, -1, -1, -1, 9188, 7636, 9194, 3076, 7576, 9204, 6168, 8164, 8676}},
    {0x10015, {7452, 7192, 7456, 7460, 7644, 7632, 7640, 9200, 9204, 13328, 13332, 13844, -1, -1, 9192, 7636, 9198, 3076, 7576, 9208, 6168, 8166, 8678}},
    {0x10016, {7452, 7192, 7456, 7460, 7644, 7632, 7640, 9200, 9204, 13328, 13332, 13844, -1, -1, 9192, 7636, 9198, 3076, 7576, 9208, 6168, 8166, 8678}},
    {0x10017, {7460, 7200, 7464, 7468, 7652, 7640, 7648, 9208, 9212, 13336, 13340, 13852, -1, -1, 9200, 7644, 9206, 3084, 7584, 9216, 6176, 8174, 8686}},
    {0x10018, {7460, 7200, 7464, 7468, 7652, 7640, 7648, 9208, 9212, 13336, 13340, 13852, -1, -1, 9200, 7644, 9206, 3084, 7584, 9216, 6176, 8174, 8686}},
    {0x10019, {7460, 7200, 7464, 7468, 7652, 7640, 7648, 9208, 9212, 13456, 13460, 13972, -1, -1, 9200, 7644, 9206, 3084, 7584, 9216, 6176, 8174, 8686}},
    {0x10020, {7464, 7204, 7468, 7472, 7656, 7644, 7652, 9212, 9216, 13460, 13464, 13976, -1, -1, 9204, 7648, 9210, 3088, 7588, 9220, 6180, 8178, 8690}},
    {0x10021, {7480, 7220, 7484, 7488, 7672, 7660, 7668, 9228, 9232, 13476, 13480, 13992, -1, -1, 9220, 7664, 9226, 3104, 7604, 9236, 6196, 8194, 8706}},
    {0x10022, {7484, 7224, 7488, 7492, 7676, 7664, 7672, 9232, 9236, 13480, 13484, 13996, -1, -1, 9224, 7668, 9230, 3108, 7608, 9240, 6200, 8198, 8710}},
    {0x10023, {7492, 7232, 7496, 7500, 7684, 7672, 7680, 9240, 9244, 13488, 13492, 14004, 0, -1, 9232, 7676, 9238, 3116, 7616, 9248, 6208, 8206, 8718}},
    {0x10024, {7492, 7232, 7496, 7500, 7684, 7672, 7680, 9240, 9244, 13488, 13492, 14004, 14012, 0, 9232, 7676, 9238, 3116, 7616, 9248, 6208, 8206, 8718}},
    {0x10025, {8012, 7752, 8016, 8020, 8204, 8192, 8200, 9760, 9764, 14008, 14012, 14524, 14532, 14536, 9752, 8196, 9758, 3636, 8136, 9768, 6728, 8726, 9238}},
    {0x10026, {8012, 7752, 8016, 8020, 8204, 8192, 8200, 9760, 9764, 14008, 14012, 14524, 14532, 14536, 9752, 8196, 9758, 3636, 8136, 9768, 6728, 8726, 9238}},
    {0x10027, {8012, 7752, 8016, 8020, 8208, 8196, 8204, 9764, 9768, 14012, 14016, 14528, 14536, 14540, 9756, 8200, 9762, 3636, 8136, 9772, 6728, 8730, 9242}},
    {0x10028, {8568, 8308, 8572, 8576, 8764, 8752, 8760, 10320, 10324, 14568, 14572, 15084, 15092, 15096, 10312, 8756, 10318, 4192, 8692, 10328, 7284, 9286, 9798}},
    {0x10029, {8572, 8312, 8576, 8580, 8768, 8756, 8764, 10324, 10328, 14572, 14576, 15088, 15096, 15100, 10316, 8760, 10322, 4196, 8696, 10332, 7288, 9290, 9802}},
};
enum B { k8576, k8316, k8580, k8584, k8772, k8760, k8768, k10328, k10332, k14576, k14580, k15092, k15100, k15104,
         k10320, k8764, k10326, k4200, k8700, k10336, k7292, k9294, k9806 };

void Put32(std::vector<BYTE>& b, size_t off, DWORD v) {
  for (int i = 0; i < 4; ++i) b.at(off + i) = static_cast<BYTE>(v >> (8 * i));
}
void PutText(std::vector<BYTE>& b, size_t off, const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    b.at(off + 2 * i) = static_cast<BYTE>(s[i]);
    b.at(off + 2 * i + 1) = static_cast<BYTE>(s[i] >> 8);
  }
}
DWORD Get32(const std::vector<BYTE>& b, size_t off) {
  return b.at(off) | (b.at(off + 1) << 8) | (b.at(off + 2) << 16) | (static_cast<DWORD>(b.at(off + 3)) << 24);
}
int16_t Get16(const std::vector<BYTE>& b, size_t off) { return static_cast<int16_t>(b.at(off) | (b.at(off + 1) << 8)); }
std::u16string GetText(const std::vector<BYTE>& b, size_t off, size_t units) {
  return JXConstBlock(b.data(), b.size()).Text(off, units);
}

DEVMODEW Public() {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmDefaultSource = DMBIN_AUTO;
  return dm;
}

// An old block of `version` with markers: every value that moves holds a
// number unique to its target offset.
struct OldBlock {
  const TableA& a;
  const TableB& b;
  std::vector<BYTE> bytes;
  OldBlock(const TableA& ta, const TableB& tb) : a(ta), b(tb), bytes(static_cast<size_t>(ta.v[kMin]), 0) {
    Put32(bytes, 0, 5096);
    Put32(bytes, 4, 0x4A584544);
    Put32(bytes, 8, ta.version);
  }
};

OldBlock MakeOld(size_t index) {
  OldBlock o(kTableA[index], kTableB[index]);
  auto& x = o.bytes;
  const long* A = o.a.v;
  const long* Bv = o.b.v;
  Put32(x, 12, 0xA012);
  Put32(x, 20, 3);  // the old queue's PDL type
  Put32(x, 44, 0xA044);
  Put32(x, 116, 0xA116);
  Put32(x, 48, 0x00020001);        // orientation 1, duplex 2
  Put32(x, 60, 0xA060);            // colour mode and the reserved half word
  Put32(x, 112, 0xA112);           // paper width and the last half word of section 1
  Put32(x, 128, 0xB128);           // start of section 2
  Put32(x, 128 + A[kS2] - 4, 0xB1FF);  // its last value
  PutText(x, A[kS3], u"Draft");
  PutText(x, A[kS3] + 512, u"Second");
  PutText(x, A[kS3] + 1024, u"Arial");
  Put32(x, A[kS3] + 1536, 0xC000);  // angle
  Put32(x, A[kS5], 0xD956);
  Put32(x, A[kS5] + 56, 0xD3012);
  Put32(x, A[kS5b], 0xD8600);
  Put32(x, A[kS6], 0xE3020);
  Put32(x, A[kS6] + 1156, 0xE4176);
  Put32(x, A[kS8], 0xF5844);
  Put32(x, A[kS8] + 876, 0xF6720);
  Put32(x, A[kS18], 0x18480);
  Put32(x, A[kS10], 0x10672);
  Put32(x, A[kS12], 0x12848);
  Put32(x, A[kS13] + 12, 0x13924);
  Put32(x, A[kS14] + 32, 0x14960);
  size_t entry = o.a.version <= 0x10018 ? 116 : 120;
  Put32(x, A[kS15] + entry + 100, 0x15001);  // media type of entry 1
  Put32(x, Bv[k8576], 0x8576);
  PutText(x, Bv[k8316], u"carried");
  Put32(x, Bv[k8580], 0x8580);
  const char host[] = "winword.exe";
  std::memcpy(&x.at(Bv[k8584]), host, sizeof host);
  PutText(x, Bv[k8772], u"C:\\Office\\winword.exe");
  Put32(x, Bv[k8760], 0x8760);
  Put32(x, Bv[k8768], 0x8768);
  Put32(x, Bv[k10328], 0x10328);
  Put32(x, Bv[k10332], 0x10332);
  Put32(x, Bv[k14576], 0x14576);
  PutText(x, Bv[k14580], u"text14580");
  if (Bv[k15092] > 0) Put32(x, Bv[k15092], 0x15092);
  if (Bv[k15100] > 0) Put32(x, Bv[k15100], 0x15100);
  if (Bv[k15104] > 0) Put32(x, Bv[k15104], 0x15104);
  Put32(x, Bv[k10320], 0x10320);
  Put32(x, Bv[k8764], 0x8764);
  x.at(Bv[k10326]) = 0x26;
  x.at(Bv[k10326] + 1) = 0x03;
  Put32(x, Bv[k4200], 0x4200);
  Put32(x, Bv[k4200] + 1640, 0x5840);
  Put32(x, Bv[k8700], 0x8700);
  Put32(x, Bv[k8700] + 36, 0x8736);
  Put32(x, Bv[k8700] + 40, 0x8740);
  Put32(x, Bv[k8700] + 44, 0x8744);
  PutText(x, Bv[k10336], u"paper10336");
  Put32(x, Bv[k7292], 0x7292);
  PutText(x, Bv[k9294], u"jobuser");
  PutText(x, Bv[k9806], u"DOMAIN");
  if (A[kS7]) {
    Put32(x, A[kS7], 0x15108);
    PutText(x, A[kS7] + 8, u"abcdefghij");  // longer than the 8 the field keeps
  }
  if (A[kS16]) {
    Put32(x, A[kS16], 0x15136);
    Put32(x, A[kS16] + 36, 0x15172);
    Put32(x, A[kS16] + 40 + 140 + 4, 0x16001);  // second value of tab sheet 1
    PutText(x, A[kS16] + 40 + 140 + 8, u"Tab one");
    Put32(x, A[kS16] + 40 + 140 + 136, 0x16002);
    Put32(x, A[kS16] + 7040, 0x22176);
    PutText(x, A[kS16] + 7048, u"tabtext");
    Put32(x, A[kS16] + 7560, 0x22696);
  }
  return o;
}

std::vector<BYTE> Upgrade(const std::vector<BYTE>& old, bool expectOk = true) {
  std::vector<BYTE> target(kJXExpandedSize);
  EXPECT_EQ(UpgradePrivateDevMode(old.data(), old.size(), Public(), {u"tovuser", true}, target.data(), target.size()),
            expectOk);
  return target;
}

TEST(DevModeConverters, EveryOldVersionMovesItsFields) {
  for (size_t i = 0; i < std::size(kTableA); ++i) {
    ASSERT_EQ(kTableA[i].version, kTableB[i].version);
    const DWORD v = kTableA[i].version;
    SCOPED_TRACE(testing::Message() << std::hex << "version 0x" << v);
    OldBlock old = MakeOld(i);
    std::vector<BYTE> n = Upgrade(old.bytes);

    // Header, origin record and the in-place fields.
    EXPECT_EQ(Get32(n, 0), 5096u);
    EXPECT_EQ(Get32(n, 4), 0x4A584544u);
    EXPECT_EQ(Get32(n, 8), 0x10030u);
    EXPECT_EQ(Get32(n, JXOffset::UpgradeOrigin), 5096u);
    EXPECT_EQ(Get32(n, JXOffset::UpgradeOrigin + 4), 0x4A584544u);
    EXPECT_EQ(Get32(n, JXOffset::UpgradeOrigin + 8), v);
    // The origin is a record of its own: the fold adjustments the job
    // header writes keep their defaults (millimetres, no shift).
    EXPECT_EQ(Get32(n, JXOffset::FoldUnit), 0u);
    EXPECT_EQ(Get32(n, JXOffset::FoldAdjustments), 0u);
    EXPECT_EQ(Get32(n, JXOffset::FoldAdjustments + 4), 0u);
    EXPECT_EQ(Get32(n, 12), 0xA012u);
    EXPECT_EQ(Get32(n, 20), 0u);  // the PDL type stays the current queue's
    EXPECT_EQ(Get32(n, 44), 0xA044u);
    EXPECT_EQ(Get32(n, 116), 0xA116u);
    EXPECT_EQ(Get32(n, 8576), 0x8576u);
    EXPECT_EQ(GetText(n, 8316, 82), u"carried");
    EXPECT_EQ(Get32(n, 8580), 0x8580u);
    EXPECT_EQ(JXConstBlock(n.data(), n.size()).AnsiText(8584, 15), "winword.exe");
    EXPECT_EQ(GetText(n, 8772, 260), u"C:\\Office\\winword.exe");
    EXPECT_EQ(Get32(n, 8760), 0x8760u);
    EXPECT_EQ(Get32(n, 8768), 0x8768u);
    EXPECT_EQ(Get32(n, 10328), 0x10328u);
    EXPECT_EQ(Get32(n, 10332), 0x10332u);
    EXPECT_EQ(Get32(n, 14576), 0x14576u);
    EXPECT_EQ(GetText(n, 14580, 256), u"text14580");
    EXPECT_EQ(Get32(n, 15092), v >= 0x10015 ? 0x15092u : 0u);
    EXPECT_EQ(Get32(n, 15096), v >= 0x10016 ? 0x15092u : 0u);
    EXPECT_EQ(Get32(n, 15100), v >= 0x10024 ? 0x15100u : 0u);
    EXPECT_EQ(Get32(n, 15104), v >= 0x10025 ? 0x15104u : 0u);

    // Sections 1 and 2.
    EXPECT_EQ(Get16(n, 48), 1);
    EXPECT_EQ(Get16(n, 50), 2);
    EXPECT_EQ(Get32(n, 60), 0xA060u);
    EXPECT_EQ(Get32(n, 112), 0xA112u);
    EXPECT_EQ(Get32(n, 128), 0xB128u);
    EXPECT_EQ(Get32(n, 128 + kTableA[i].v[kS2] - 4), 0xB1FFu);
    if (kTableA[i].v[kS2] == 112) {
      EXPECT_EQ(static_cast<LONG>(Get32(n, 240)), -2);  // keeps its default
    }
    if (kTableA[i].v[kS2] < 120) {
      EXPECT_EQ(Get32(n, 244), 0u);

    // Section 3.
    }
    EXPECT_EQ(GetText(n, 248, 256), u"Draft");
    EXPECT_EQ(GetText(n, 760, 256), u"Second");
    EXPECT_EQ(GetText(n, 1272, 256), u"Arial");
    EXPECT_EQ(Get32(n, 1784), 0xC000u);
    if (v <= 0x10021) {
      EXPECT_EQ(Get32(n, 1816), 878u);

    // Sections 5, 6, 8, 18, 10, 12, 13, 14, 15.
    }
    EXPECT_EQ(Get32(n, 2956), 0xD956u);
    EXPECT_EQ(Get32(n, 3012), 0xD3012u);
    EXPECT_EQ(Get32(n, 8600), 0xD8600u);
    EXPECT_EQ(Get32(n, 3020), 0xE3020u);
    EXPECT_EQ(Get32(n, 4176), 0xE4176u);
    if (v <= 0x10020) {
      EXPECT_EQ(static_cast<LONG>(Get32(n, 4192)), -1);
    }
    EXPECT_EQ(Get32(n, 5844), 0xF5844u);
    EXPECT_EQ(Get32(n, 6720), 0xF6720u);
    EXPECT_EQ(Get32(n, 8480), 0x18480u);
    EXPECT_EQ(Get32(n, 6724), 0x10672u);
    EXPECT_EQ(Get32(n, 10848), 0x12848u);
    EXPECT_EQ(Get32(n, 10924), 0x13924u);
    EXPECT_EQ(Get32(n, 10960), 0x14960u);
    EXPECT_EQ(Get32(n, 10964 + 120 + 100), 0x15001u);

    // Sections 4, 9, 11.
    EXPECT_EQ(Get32(n, 10320), 0x10320u);
    EXPECT_EQ(Get32(n, 8764), 0x8764u);
    EXPECT_EQ(Get16(n, 10326), 0x0326);
    EXPECT_EQ(Get32(n, 4200), 0x4200u);
    EXPECT_EQ(Get32(n, 5840), 0x5840u);
    EXPECT_EQ(Get32(n, 8700), 0x8700u);
    EXPECT_EQ(Get32(n, 8736), 0x8736u);
    if (v <= 0x10026) {
      EXPECT_EQ(Get32(n, 8740), 0u);
      EXPECT_EQ(Get32(n, 8744), 0x8740u);
      EXPECT_EQ(Get32(n, 8748), 0x8744u);
    } else {
      EXPECT_EQ(Get32(n, 8740), 0x8740u);
      EXPECT_EQ(Get32(n, 8744), 0x8744u);
    }
    EXPECT_EQ(GetText(n, 10336, 256), u"paper10336");
    EXPECT_EQ(Get32(n, 7292), 0x7292u);
    EXPECT_EQ(GetText(n, 9294, 256), u"jobuser");
    EXPECT_EQ(GetText(n, 9806, 256), u"DOMAIN");

    // Sections 7 and 16 exist from 0x10026 and 0x10027 on; before, defaults.
    if (v >= 0x10026) {
      EXPECT_EQ(Get32(n, 15108), 0x15108u);
      EXPECT_EQ(GetText(n, 15116, 10), u"abcdefgh");
    } else {
      EXPECT_EQ(Get32(n, 15108), 0u);
      EXPECT_EQ(GetText(n, 15116, 10), u"");
    }
    if (v >= 0x10027) {
      EXPECT_EQ(Get32(n, 15136), 0x15136u);
      EXPECT_EQ(Get32(n, 15172), 0x15172u);
      EXPECT_EQ(Get32(n, 15176 + 140 + 4), 0x16001u);
      EXPECT_EQ(GetText(n, 15176 + 140 + 8, 64), u"Tab one");
      EXPECT_EQ(Get32(n, 15176 + 140 + 136), 0x16002u);
      EXPECT_EQ(Get32(n, 22176), 0x22176u);
      EXPECT_EQ(GetText(n, 22184, 256), u"tabtext");
      EXPECT_EQ(Get32(n, 22696), 0x22696u);
    } else {
      EXPECT_EQ(Get32(n, 15168), 1u);
      EXPECT_EQ(Get32(n, 15176 + 136), 1u);
    }
  }
}

TEST(DevModeConverters, WatermarkIdComesFromTheExactName) {
  const std::pair<std::u16string, DWORD> cases[] = {
      {u"Draft", 878}, {u"draft", 0}, {u" [Username]", 7060}, {u"Computer Name", 7871}, {u"My own", 0}};
  for (const auto& [name, id] : cases) {
    OldBlock old = MakeOld(0);  // 0x10014
    std::fill(old.bytes.begin() + 240, old.bytes.begin() + 240 + 512, 0);
    PutText(old.bytes, 240, name);
    std::vector<BYTE> n = Upgrade(old.bytes);
    EXPECT_EQ(Get32(n, 1816), id) << std::string(name.begin(), name.end());
    EXPECT_EQ(Get32(n, 1820), 0u);
  }
}

size_t IndexOf(DWORD version) {
  for (size_t i = 0; i < std::size(kTableA); ++i)
    if (kTableA[i].version == version) return i;
  return 0;
}

TEST(DevModeConverters, WatermarkRulesOfTheLaterLayouts) {
  // 0x10022 copies the id as the ninth value; the second group starts at +1572.
  {
    OldBlock old = MakeOld(IndexOf(0x10022));
    Put32(old.bytes, 248 + 1536 + 32, 5475);
    Put32(old.bytes, 248 + 1572, 0x2884);
    std::vector<BYTE> n = Upgrade(old.bytes);
    EXPECT_EQ(Get32(n, 1816), 5475u);
    EXPECT_EQ(Get32(n, 2884), 0x2884u);
  }
  // 0x10025: format text and position; the second group at +2096.
  {
    OldBlock old = MakeOld(IndexOf(0x10025));
    PutText(old.bytes, 248 + 1580, u"%d %t");
    Put32(old.bytes, 248 + 2092, 5);
    Put32(old.bytes, 248 + 2096, 0x2884);
    std::vector<BYTE> n = Upgrade(old.bytes);
    EXPECT_EQ(GetText(n, 1828, 256), u"%d %t");
    EXPECT_EQ(Get32(n, 2340), 5u);
    EXPECT_EQ(Get32(n, 2884), 0x2884u);
    EXPECT_EQ(Get32(n, 2344), 0u);
  }
  // 0x10027 sets the image flag and the image defaults.
  {
    OldBlock old = MakeOld(IndexOf(0x10027));
    Put32(old.bytes, 248 + 2096 + 48, 0x2932);
    std::vector<BYTE> n = Upgrade(old.bytes);
    EXPECT_EQ(Get32(n, 2344), 1u);
    EXPECT_EQ(Get32(n, 2860), 50u);
    EXPECT_EQ(Get32(n, 2880), 4u);
    EXPECT_EQ(Get32(n, 2932), 0x2932u);
  }
  // 0x10028 and 0x10029 carry the image fields; only 0x10029 has 2952.
  for (DWORD v : {0x10028u, 0x10029u}) {
    OldBlock old = MakeOld(IndexOf(v));
    Put32(old.bytes, 2344, 1);
    PutText(old.bytes, 2348, u"C:\\logo.png");
    Put32(old.bytes, 2860, 33);
    Put32(old.bytes, 2948, 0x2948);
    if (v == 0x10029) Put32(old.bytes, 2952, 0x2952);
    // Job-storage values that the upgrade resets.
    for (size_t off : {4184, 4188, 4192, 4196}) Put32(old.bytes, (v == 0x10028 ? 3016 : 3020) + (off - 3020), 9);
    std::vector<BYTE> n = Upgrade(old.bytes);
    EXPECT_EQ(Get32(n, 2344), 1u);
    EXPECT_EQ(GetText(n, 2348, 256), u"C:\\logo.png");
    EXPECT_EQ(Get32(n, 2860), 33u);
    EXPECT_EQ(Get32(n, 2948), 0x2948u);
    EXPECT_EQ(Get32(n, 2952), v == 0x10029 ? 0x2952u : 0u);
    EXPECT_EQ(Get32(n, 4196), 0u);
    EXPECT_EQ(Get32(n, 4184), v == 0x10029 ? 0u : 9u);
    EXPECT_EQ(Get32(n, 4192), v == 0x10029 ? 0u : 9u);
  }
}

TEST(DevModeConverters, PageExceptionsOfThe116ByteLayout) {
  OldBlock old = MakeOld(IndexOf(0x10018));
  const long s = old.a.v[kS15];
  for (size_t e = 0; e < 30; ++e) Put32(old.bytes, s + 116 * e + 112, 0x7000 + static_cast<DWORD>(e));
  std::vector<BYTE> n = Upgrade(old.bytes);
  for (size_t e = 0; e < 30; ++e) {
    EXPECT_EQ(Get32(n, 10964 + 120 * e + 112), 0x7000 + e) << e;
    EXPECT_EQ(Get32(n, 10964 + 120 * e + 116), 0u) << e;
  }
}

TEST(DevModeConverters, UnterminatedOldTextsAreCut) {
  OldBlock old = MakeOld(IndexOf(0x10029));
  PutText(old.bytes, 248, std::u16string(300, u'w'));  // runs into the next field
  PutText(old.bytes, old.b.v[k8316], std::u16string(100, u'c'));
  std::memset(&old.bytes.at(old.b.v[k8584]), 'h', 20);
  std::vector<BYTE> n = Upgrade(old.bytes);
  EXPECT_EQ(GetText(n, 248, 256), std::u16string(255, u'w'));
  EXPECT_EQ(GetText(n, 8316, 82), std::u16string(81, u'c'));
  EXPECT_EQ(JXConstBlock(n.data(), n.size()).AnsiText(8584, 15), std::string(14, 'h'));
}

TEST(DevModeConverters, BlocksWithoutAConverterOrTooShortAreRefused) {
  auto header = [](DWORD size, DWORD signature, DWORD version, size_t length) {
    std::vector<BYTE> b(length, 0);
    Put32(b, 0, size);
    Put32(b, 4, signature);
    Put32(b, 8, version);
    return b;
  };
  const struct {
    const char* what;
    std::vector<BYTE> block;
  } none[] = {
      {"0x10013", header(5096, 0x4A584544, 0x10013, 22700)},
      {"0x1001A", header(5096, 0x4A584544, 0x1001A, 22700)},
      {"current version", header(5096, 0x4A584544, 0x10030, 22700)},
      {"stored signature", header(5096, 0x4A585549, 0x10020, 22700)},
      {"wrong size field", header(22700, 0x4A584544, 0x10020, 22700)},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CreateDevModeConverter(c.block.data(), c.block.size()), nullptr);
    std::vector<BYTE> n = Upgrade(c.block, false);
    EXPECT_EQ(Get32(n, 8), 0x10030u);  // defaults, not a half conversion
    EXPECT_EQ(Get32(n, JXOffset::UpgradeOrigin + 8), 0u);
  }
  std::vector<BYTE> tiny = header(5096, 0x4A584544, 0x10020, 12);
  EXPECT_EQ(CreateDevModeConverter(tiny.data(), 11), nullptr);
  EXPECT_EQ(CreateDevModeConverter(nullptr, 100), nullptr);

  // One byte short of the old layout: nothing is read past the end (ASan).
  for (DWORD v : {0x10014u, 0x10025u, 0x10029u}) {
    SCOPED_TRACE(v);
    OldBlock old = MakeOld(IndexOf(v));
    std::vector<BYTE> cut(old.bytes.begin(), old.bytes.end() - 1);
    std::vector<BYTE> n = Upgrade(cut, false);
    EXPECT_EQ(Get32(n, JXOffset::UpgradeOrigin + 8), 0u);
    EXPECT_EQ(GetText(n, 248, 256), u" [none]");
  }
}

TEST(DevModeConverters, ConvertChecksItsArguments) {
  OldBlock old = MakeOld(IndexOf(0x10020));
  std::unique_ptr<IConvertOEMDevMode> c(CreateDevModeConverter(old.bytes.data(), old.bytes.size()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetSourceVersion(), 0x10020u);
  EXPECT_EQ(c->MinimumSourceSize(), 13980u);
  DEVMODEW dm = Public();
  std::vector<BYTE> target(kJXExpandedSize);
  ASSERT_TRUE(JXPrivateDevMode::FillDefaults(target.data(), target.size(), JXPublicDevMode::FromDevMode(dm), {}));
  EXPECT_EQ(c->Convert(nullptr, old.bytes.size(), &dm, target.data(), target.size()), 0);
  EXPECT_EQ(c->Convert(old.bytes.data(), old.bytes.size(), nullptr, target.data(), target.size()), 0);
  EXPECT_EQ(c->Convert(old.bytes.data(), old.bytes.size(), &dm, target.data(), 22699), 0);
  // A block of another version than the converter's.
  OldBlock other = MakeOld(IndexOf(0x10021));
  EXPECT_EQ(c->Convert(other.bytes.data(), other.bytes.size(), &dm, target.data(), target.size()), 0);
  // A target that is not a current block.
  std::vector<BYTE> blank(kJXExpandedSize, 0);
  EXPECT_EQ(c->Convert(old.bytes.data(), old.bytes.size(), &dm, blank.data(), blank.size()), 0);
  EXPECT_EQ(c->Convert(old.bytes.data(), old.bytes.size(), &dm, target.data(), target.size()), 1);
  EXPECT_EQ(Get32(target, JXOffset::UpgradeOrigin + 8), 0x10020u);
}

TEST(DevModeConverters, OldStoredAreaUnpacksAndUpgrades) {
  // An earlier driver stored its own (shorter) block: the unpacked size is the
  // old layout's, and that is what the converter checks against.
  OldBlock old = MakeOld(IndexOf(0x10021));
  std::vector<BYTE> area(kJXStoredSize, 0);
  Put32(area, 0, 5096);
  Put32(area, 4, 0x4A585549);
  Put32(area, 8, 0x10021);
  uLongf len = kJXStreamCapacity;
  ASSERT_EQ(compress2(area.data() + 12, &len, old.bytes.data(), old.bytes.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  DevModeZLIB zlib;
  int success = 0;
  DWORD size = 0;
  BYTE* expanded = zlib.UnpackPrivateDevMode(area.data(), &success, &size);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(size, 13996u);
  std::vector<BYTE> target(kJXExpandedSize);
  ASSERT_TRUE(UpgradePrivateDevMode(expanded, size, Public(), {}, target.data(), target.size()));
  EXPECT_EQ(Get32(target, JXOffset::UpgradeOrigin + 8), 0x10021u);
  EXPECT_EQ(Get32(target, 1816), 878u);
  // The upgraded block packs into the current stored form.
  std::vector<BYTE> again(kJXStoredSize);
  EXPECT_EQ(zlib.PackTo(again.data(), target.data()), 1);
  EXPECT_EQ(Get32(again, 8), 0x10030u);
}

}  // namespace
