// The EMF spool reader and player against mutated spool files: seeds
// recorded from a job that uses every record the recording DC writes, then a
// fixed, repeatable series of mutations (bit flips, bytes, 32-bit fields set
// to edge values, truncations, cut and doubled stretches). Under the
// sanitizers any read outside the input, overflow or crash fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "emf_spool_feed.h"
#include "platform/emf_spool.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace gdi_emf_fuzz_test {

namespace {

std::vector<BYTE> RecordSeedJob() {
  HDC hdc = CreateDCW(nullptr, u"Seeds", nullptr, nullptr);
  EXPECT_TRUE(hdc);
  if (!hdc) return {};
  const std::u16string emf = u"NT EMF 1.008";
  DOCINFOW doc{sizeof(DOCINFOW), u"Seed", u"out.prn", emf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  EXPECT_GT(job, 0);
  // A source for the blits and blends.
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{40, 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memset(bits, 0x40, 24);
  SelectObject(mem, bm);
  const BYTE dibBits[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  BITMAPINFO dib{};
  dib.bmiHeader = BITMAPINFOHEADER{40, 1, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  LOGFONTW lf{};
  lf.lfHeight = -12;
  std::u16string face = TOV_TEST_FONT_FACE;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(9, 8, 7));
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  for (int page = 0; page < 2; ++page) {
    if (page == 1) {
      DEVMODEW dm{};
      dm.dmSpecVersion = DM_SPECVERSION;
      dm.dmSize = sizeof dm;
      dm.dmFields = DM_ORIENTATION;
      dm.dmOrientation = DMORIENT_LANDSCAPE;
      EXPECT_TRUE(ResetDCW(hdc, &dm));
    }
    EXPECT_GT(StartPage(hdc), 0);
    SetGraphicsMode(hdc, GM_ADVANCED);
    const int saved = SaveDC(hdc);
    XFORM xf{1.5f, 0, 0, 1.5f, 4, 2};
    SetWorldTransform(hdc, &xf);
    SelectObject(hdc, pen);
    SelectObject(hdc, brush);
    SelectObject(hdc, font);
    SetTextColor(hdc, RGB(0, 0, 200));
    SetBkMode(hdc, TRANSPARENT);
    SetROP2(hdc, R2_XORPEN);
    SetPolyFillMode(hdc, WINDING);
    IntersectClipRect(hdc, 2, 2, 200, 150);
    Rectangle(hdc, 5, 5, 40, 30);
    Ellipse(hdc, 10, 10, 60, 40);
    const POINT pts[4] = {{5, 5}, {50, 8}, {30, 40}, {8, 30}};
    Polygon(hdc, pts, 4);
    Polyline(hdc, pts, 4);
    MoveToEx(hdc, 1, 1, nullptr);
    LineTo(hdc, 70, 50);
    TextOutW(hdc, 12, 60, u"Seed", 4);
    RestoreDC(hdc, saved);
    RECT box{80, 10, 90, 20};
    FillRect(hdc, &box, brush);
    PatBlt(hdc, 90, 10, 5, 5, BLACKNESS);
    BitBlt(hdc, 100, 10, 3, 2, mem, 0, 0, SRCCOPY);
    StretchBlt(hdc, 100, 20, 9, 6, mem, 0, 0, 3, 2, SRCINVERT);
    StretchDIBits(hdc, 110, 10, 4, 8, 0, 0, 1, 2, dibBits, &dib, DIB_RGB_COLORS, SRCCOPY);
    AlphaBlend(hdc, 120, 10, 6, 4, mem, 0, 0, 3, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA});
    EXPECT_GT(EndPage(hdc), 0);
  }
  EXPECT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DeleteDC(mem);
  for (HGDIOBJ o : {(HGDIOBJ)bm, (HGDIOBJ)font, (HGDIOBJ)pen, (HGDIOBJ)brush}) DeleteObject(o);

  HANDLE r = nullptr;
  std::u16string name = u"Seeds, Job " + platform::FromUtf8(std::to_string(job));
  EXPECT_TRUE(OpenPrinterW(name.c_str(), &r, nullptr));
  std::vector<BYTE> out;
  BYTE data[4096];
  DWORD got = 0;
  while (r && ReadPrinter(r, data, sizeof data, &got) && got) out.insert(out.end(), data, data + got);
  if (r) ClosePrinter(r);
  return out;
}

// One mutation of the input, chosen and placed by the generator.
void Mutate(std::vector<BYTE>& b, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  static const uint32_t kEdges[] = {0,          1,          4,          8,          0x7FFFFFFF, 0x80000000,
                                    0xFFFFFFFF, 0xFFFFFFFC, 0x00010000, 0x464D4520, 0x0000FFFF, 0x40000000};
  if (b.empty()) {
    b.push_back(static_cast<BYTE>(rng()));
    return;
  }
  switch (rng() % 7) {
    case 0: b[pick(b.size())] ^= static_cast<BYTE>(1u << (rng() % 8)); break;
    case 1: b[pick(b.size())] = static_cast<BYTE>(rng()); break;
    case 2:
    case 3: {
      // Record sizes, counts and offsets are 32-bit fields on 4-byte steps.
      if (b.size() < 4) break;
      const size_t at = pick(b.size() / 4) * 4;
      uint32_t v = kEdges[pick(std::size(kEdges))];
      if (rng() % 3 == 0) v = static_cast<uint32_t>(b.size() - at + (rng() % 9) - 4);
      for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
      break;
    }
    case 4: b.resize(pick(b.size())); break;
    case 5: {
      const size_t at = pick(b.size()), n = std::min(b.size() - at, pick(64) + 1);
      b.erase(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n));
      break;
    }
    default: {
      const size_t at = pick(b.size()), n = std::min(b.size() - at, pick(64) + 1);
      std::vector<BYTE> chunk(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n));
      b.insert(b.begin() + static_cast<ptrdiff_t>(pick(b.size())), chunk.begin(), chunk.end());
      break;
    }
  }
}

// A 64 x 48 memory DC over a top-down 32-bit DIB section.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  BYTE* bits = nullptr;
  Surface() {
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    SelectObject(dc, bitmap);
  }
  ~Surface() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

TEST(SpoolFuzz, MutatedSpoolFilesAreRefusedOrPlayedWithoutAFinding) {
  tovtest::TempRoot root;
  platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
  platform::DriverPackage turner;
  turner.name = u"TOV Card Turner";
  turner.driverPath = u"unidrv.dll";
  turner.configFile = u"cfgrec.dll";
  turner.dataFile = u"cardturn.gpd";
  turner.sourceFiles = {tovtest::DataFile("gpd/cardturn.gpd"), tovtest::DataFile("unidrv_recdevice.ini")};
  ASSERT_EQ(platform::InstallDriverPackage(turner), ERROR_SUCCESS);
  ASSERT_EQ(platform::AddQueue(u"Seeds", u"TOV Card Turner", u"LPT2:", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS),
            ERROR_SUCCESS);
  const std::vector<BYTE> seed = RecordSeedJob();
  DWORD error = 0;
  auto parsed = platform::emf::SpoolFile::Parse(seed, &error);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->PageCount(), 2u);
  // The seed for the coverage-guided fuzzer's corpus, when asked for.
  if (const char* dir = std::getenv("TOV_FUZZ_SEED_DIR")) {
    std::ofstream(std::string(dir) + "/job.spl", std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    std::ofstream(std::string(dir) + "/page.emf", std::ios::binary)
        .write(reinterpret_cast<const char*>(parsed->PageData(0)), static_cast<std::streamsize>(parsed->PageSize(0)));
  }
  std::vector<std::vector<BYTE>> seeds{seed,
                                       std::vector<BYTE>(parsed->PageData(0), parsed->PageData(0) + parsed->PageSize(0))};

  // A fixed series, so a finding can be repeated; the time budget keeps the
  // test short on a slow machine (TOV_FUZZ_MS lengthens it).
  const char* budgetSetting = std::getenv("TOV_FUZZ_MS");
  const auto budget = std::chrono::milliseconds(budgetSetting ? std::atoi(budgetSetting) : 2500);
  const auto start = std::chrono::steady_clock::now();
  std::mt19937 rng(20261215);
  int runs = 0, refused = 0, compared = 0;
  const std::string mapped = root.path() + "/mapped.spl";
  Surface fromMemory, fromFile;
  while (runs < 20 || std::chrono::steady_clock::now() - start < budget) {
    std::vector<BYTE> input = seeds[static_cast<size_t>(runs) % seeds.size()];
    const int mutations = 1 + static_cast<int>(rng() % 4);
    for (int m = 0; m < mutations; ++m) Mutate(input, rng);
    // The input about to be fed, kept when asked for, so a hang can be
    // looked at afterwards.
    if (const char* last = std::getenv("TOV_FUZZ_LAST"))
      std::ofstream(last, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    tovfuzz::FeedSpoolBytes(input.data(), input.size());
    auto accepted = platform::emf::SpoolFile::Parse(input, &error);
    if (!accepted) ++refused;
    // A file the check takes plays the same from its mapping, each record
    // checked again on the way, as from memory.
    if (accepted && accepted->PageCount()) {
      std::ofstream(mapped, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
      auto file = platform::emf::SpoolFile::Map(mapped, platform::emf::SpoolLimits::FromSettings(), &error);
      ASSERT_TRUE(file) << runs;
      for (size_t p = 0; p < file->PageCount(); ++p) {
        PatBlt(fromMemory.dc, 0, 0, 64, 48, WHITENESS);
        PatBlt(fromFile.dc, 0, 0, 64, 48, WHITENESS);
        const RECT box{0, 0, 64, 48};
        EXPECT_EQ(platform::emf::PlayPage(fromMemory.dc, *accepted, p, &box),
                  platform::emf::PlayPage(fromFile.dc, *file, p, &box)) << runs;
        EXPECT_EQ(0, std::memcmp(fromMemory.bits, fromFile.bits, 64 * 48 * 4)) << runs << " page " << p;
        ++compared;
      }
    }
    ++runs;
  }
  RecordProperty("runs", runs);
  // The mutations reach the checks: most inputs are refused.
  EXPECT_GT(refused, runs / 2) << runs << " runs";
  EXPECT_GT(compared, 0);
}

}  // namespace

namespace {

// What the mutations found: a pen a billion units wide on a long line was
// stroked square by square for hours, also when a transform the DC refused
// made the pen look narrow. The line is passed over, the page plays, and
// narrow lines still draw.
TEST(SpoolFuzz, AHugePenOnALongLineIsPassedOverAndTheRestPlays) {
  tovtest::TempRoot root;
  auto u32 = [](std::vector<BYTE>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto f32 = [&](std::vector<BYTE>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(b, v);
  };
  auto xform = [&](std::vector<BYTE>& b, float scale) {
    u32(b, 35), u32(b, 32);  // EMR_SETWORLDTRANSFORM
    for (float f : {scale, 0.0f, 0.0f, scale, 0.0f, 0.0f}) f32(b, f);
  };
  struct Case {
    const char* name;
    std::vector<BYTE> before;  // records ahead of the huge pen
    uint32_t width;
    uint32_t records;
  } cases[] = {{"huge pen", {}, 0x40000000u, 0},
               {"after a refused transform", {}, 200000u, 3}};
  xform(cases[1].before, 100.0f);
  xform(cases[1].before, 0.0f);  // degenerate: the DC keeps the one before
  for (const Case& c : cases) {
    std::vector<BYTE> rec = c.before;
    for (uint32_t v : {38u, 28u, 1u, 0u, c.width, 0u, 0u}) u32(rec, v);            // EMR_CREATEPEN 1
    for (uint32_t v : {37u, 12u, 1u}) u32(rec, v);                                 // EMR_SELECTOBJECT 1
    for (uint32_t v : {27u, 16u, 0u, 0u, 54u, 16u, 40000u, 30000u}) u32(rec, v);  // MOVETO, LINETO
    if (c.records) xform(rec, 1.0f);
    for (uint32_t v : {37u, 12u, 0x80000000u | BLACK_PEN}) u32(rec, v);
    for (uint32_t v : {27u, 16u, 0u, 5u, 54u, 16u, 40u, 5u}) u32(rec, v);  // a narrow line still draws
    std::vector<BYTE> page;
    const uint32_t size = 108 + static_cast<uint32_t>(rec.size()) + 20;
    for (uint32_t v : {1u, 108u, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 0u, 100u, 100u, 0x464D4520u, 0x00010000u, size,
                       9u + c.records})
      u32(page, v);
    u32(page, 2);  // two handles, no reserved bits
    for (uint32_t v : {0u, 0u, 0u, 64u, 48u, 17u, 13u, 0u, 0u, 0u, 17000u, 13000u}) u32(page, v);
    page.insert(page.end(), rec.begin(), rec.end());
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) u32(page, v);
    std::string why;
    ASSERT_TRUE(platform::emf::ValidateMetafile(page.data(), page.size(), platform::emf::SpoolLimits{}, &why))
        << c.name << ": " << why;

    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bm);
    PatBlt(dc, 0, 0, 64, 48, WHITENESS);
    EXPECT_TRUE(platform::emf::PlayMetafile(dc, page.data(), page.size(), nullptr)) << c.name;
    const BYTE* px = static_cast<const BYTE*>(bits);
    EXPECT_EQ(px[(5 * 64 + 20) * 4], 0) << c.name << ": the narrow line";
    EXPECT_EQ(px[(30 * 64 + 30) * 4], 255) << c.name << ": nothing of the huge pen";
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

}  // namespace

namespace {

// Also found: advances that go backwards, or add up past any surface, placed
// characters outside the text's box. Such characters are left out; the
// ones inside draw.
TEST(SpoolFuzz, AdvancesThatGoBackwardsOrFarAwayStayInsideTheTextsBox) {
  tovtest::TempRoot root;
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{40, 120, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 120, 40, WHITENESS);
  LOGFONTW lf{};
  lf.lfHeight = -20;
  std::u16string face = TOV_TEST_FONT_FACE;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const struct {
    const char* name;
    std::vector<INT> dx;
  } cases[] = {{"backwards", {-500, 20, 20}}, {"far away", {20, 0x7FFFFFF0, 0x7FFFFFF0}}, {"both", {-0x7FFFFFF0, 20, 1 << 30}}};
  for (const auto& c : cases)
    EXPECT_TRUE(ExtTextOutW(dc, 10, 10, 0, nullptr, u"MMM", 3, c.dx.data())) << c.name;
  // The first character of "far away" sits at the reference point.
  bool inked = false;
  const BYTE* px = static_cast<const BYTE*>(bits);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) inked = inked || px[(y * 120 + x) * 4] == 0;
  EXPECT_TRUE(inked);
  DeleteDC(dc);
  DeleteObject(bm);
  DeleteObject(font);
}

}  // namespace

}  // namespace gdi_emf_fuzz_test
