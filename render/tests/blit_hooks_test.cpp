// The blit hooks around the image path: what reaches the core and what the
// job gets, for copies, stretches and copies made inside a PlgBlt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "blit_test_support.h"
#include "jpeg_test_support.h"
#include "render/pclxl/jpeg_compress.h"
#include "render/job/hooks.h"
#include "render/job/render_plugin.h"
#include "test_root.h"
#include "win32/registry.h"

using blittest::Device;
using blittest::SurfacePtr;
using pclxltest::ToHex;

namespace {

template <typename Fn>
Fn Hook(int which) {
  const DRVFN* table = RenderHookTable();
  for (int i = 0; i < kRenderHookCount; ++i)
    if (table[i].iFunc == kRenderHookIndex[which]) return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(table[i].pfn));
  return nullptr;
}

// The core's entries record that they ran.
int g_coreCopies = 0;
BOOL CoreCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  ++g_coreCopies;
  return TRUE;
}
// The core's PlgBlt copies the picture through the plug-in's CopyBits.
BOOL CorePlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*,
                RECTL*, POINTL*, ULONG) {
  RECTL t{10, 20, 11, 21};
  POINTL p{0, 0};
  return Hook<PFN_DrvCopyBits>(kHookCopyBits)(dst, src, clip, nullptr, &t, &p);
}

struct Page {
  Device device;
  SURFOBJ surface{};
  Page() {
    surface.dhpdev = reinterpret_cast<DHPDEV>(device.pdevobj());
    surface.sizlBitmap = SIZEL{1000, 1000};
    device.pdev->unidrvEntry[kHookCopyBits] = reinterpret_cast<PFN>(&CoreCopyBits);
    device.pdev->unidrvEntry[kHookPlgBlt] = reinterpret_cast<PFN>(&CorePlgBlt);
    g_coreCopies = 0;
  }
};

TEST(BlitHooks, CopiesOutsideAPlgBltAreSentRedFirstAndInsideItAsTheyAre) {
  Page page;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}));
  RECTL t{10, 20, 11, 21};
  POINTL p{0, 0};
  ASSERT_TRUE(Hook<PFN_DrvCopyBits>(kHookCopyBits)(&page.surface, image.get(), nullptr, nullptr, &t, &p));
  EXPECT_EQ(g_coreCopies, 0);
  const std::string plain = ToHex(page.device.spooled);
  EXPECT_NE(plain.find("FB 04 03 02 01 00"), std::string::npos);
  page.device.spooled.clear();

  ASSERT_TRUE(Hook<PFN_DrvPlgBlt>(kHookPlgBlt)(&page.surface, image.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, 3));
  EXPECT_NE(ToHex(page.device.spooled).find("FB 04 01 02 03 00"), std::string::npos);
  EXPECT_FALSE(page.device.pdev->plgBltActive);
  EXPECT_FALSE(page.device.pdev->copyBitsInPlgBlt);
}

TEST(BlitHooks, WithoutTheJobsSettingsEveryBlitIsTheCores) {
  Page page;
  page.device.pdev->settings = nullptr;
  SurfacePtr image(blittest::Surface(BMF_24BPP, 1, 1, {1, 2, 3, 0}));
  RECTL t{10, 20, 11, 21};
  POINTL p{0, 0};
  ASSERT_TRUE(Hook<PFN_DrvCopyBits>(kHookCopyBits)(&page.surface, image.get(), nullptr, nullptr, &t, &p));
  EXPECT_EQ(g_coreCopies, 1);
  EXPECT_TRUE(page.device.spooled.empty());
  // While output is suppressed nothing is drawn at all.
  page.device.pdev->suppressOutput = TRUE;
  ASSERT_TRUE(Hook<PFN_DrvCopyBits>(kHookCopyBits)(&page.surface, image.get(), nullptr, nullptr, &t, &p));
  EXPECT_EQ(g_coreCopies, 1);
}

TEST(BlitHooks, DeclinedCopiesReachTheCoreAndTemporarySurfacesAreGone) {
  Page page;
  // A 1-bit source is not the image path's.
  SurfacePtr mono(blittest::Surface(BMF_1BPP, 8, 1, {0xF0, 0, 0, 0}));
  RECTL t{10, 20, 18, 21};
  POINTL p{0, 0};
  ASSERT_TRUE(Hook<PFN_DrvCopyBits>(kHookCopyBits)(&page.surface, mono.get(), nullptr, nullptr, &t, &p));
  EXPECT_EQ(g_coreCopies, 1);
  CHuelightImage* hl = HuelightImageOf(page.device.pdev.get());
  ASSERT_NE(hl, nullptr);
  EXPECT_EQ(hl->surfaces->Count(), 0);
  EXPECT_FALSE(hl->surfaces->InUse());
}

// What the core's BitBlt saw while it drew: the source and translation it
// was handed, the source's first pixel, and whether the image path's
// temporary surfaces and left-over object were still alive.
struct CoreBlit {
  int calls = 0;
  SURFOBJ* source = nullptr;
  XLATEOBJ* xlate = nullptr;
  std::vector<uint8_t> firstPixel;
  bool pathSurfacesHeld = false;
  bool leftOverAlive = false;
};
CoreBlit g_coreBlit;
int g_leftOverAlive = 0;
struct LeftOver : BlitTemporary {
  LeftOver() { ++g_leftOverAlive; }
  ~LeftOver() override { --g_leftOverAlive; }
};
BOOL CoreBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ* xlate, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                POINTL*, ROP4) {
  ++g_coreBlit.calls;
  g_coreBlit.source = src;
  g_coreBlit.xlate = xlate;
  const int bytes = src->iBitmapFormat == BMF_32BPP ? 4 : src->iBitmapFormat == BMF_24BPP ? 3 : 1;
  const auto* p = static_cast<const uint8_t*>(src->pvScan0);
  g_coreBlit.firstPixel.assign(p, p + bytes);
  auto* pdev = static_cast<RenderPDEV*>(reinterpret_cast<PDEVOBJ>(dst->dhpdev)->pdevOEM);
  g_coreBlit.pathSurfacesHeld = HuelightImageOf(pdev)->surfaces->InUse();
  g_coreBlit.leftOverAlive = g_leftOverAlive == 1 && pdev->blitTemp;
  return TRUE;
}

TEST(BlitHooks, ADeclinedBlitReachesTheCoreWithTheCallersSourceAndTranslation) {
  // Light-image enhancement makes the path work on copies (a 24-bit copy of
  // a 32-bit picture, a 24-bit expansion of a palette picture) whose colours
  // it changes; a brush makes the writer leave the blit to the core. The
  // core must then draw the caller's own pixels with the caller's own
  // translation, and the path's copies must outlive the core's drawing.
  ULONG palette[256] = {};
  palette[7] = 0x00C08040;
  XLATEOBJ table{0, XO_TABLE, PAL_INDEXED, PAL_RGB, 256, palette};
  struct Case {
    const char* name;
    ULONG format;
    std::vector<uint8_t> pixel;
    XLATEOBJ* xlate;
  } cases[] = {
      {"32-bit picture", BMF_32BPP, {0xF0, 0xE0, 0xD0, 0x00}, nullptr},
      {"palette picture", BMF_8BPP, {7}, &table},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.device.pdev->unidrvEntry[kHookBitBlt] = reinterpret_cast<PFN>(&CoreBitBlt);
    page.device.pdev->lightImageEnhance = 1;
    page.device.pdev->darknessLevel = 3;
    page.device.pdev->blitTemp = new LeftOver;
    g_coreBlit = CoreBlit{};
    std::vector<uint8_t> pixels = c.pixel;
    pixels.resize(4, 0);
    SurfacePtr image(blittest::Surface(c.format, 1, 1, pixels));
    BRUSHOBJ brush{0x000000FF, nullptr, 0};
    RECTL t{10, 20, 11, 21};
    POINTL p{0, 0};
    ASSERT_TRUE(Hook<PFN_DrvBitBlt>(kHookBitBlt)(&page.surface, image.get(), nullptr, nullptr, c.xlate, &t, &p,
                                                 nullptr, &brush, nullptr, 0xB8B8));
    EXPECT_EQ(g_coreBlit.calls, 1);
    EXPECT_EQ(g_coreBlit.source, image.get());
    EXPECT_EQ(g_coreBlit.xlate, c.xlate);
    EXPECT_EQ(g_coreBlit.firstPixel, c.pixel);
    EXPECT_TRUE(g_coreBlit.leftOverAlive);
    EXPECT_TRUE(g_coreBlit.pathSurfacesHeld);
    EXPECT_TRUE(page.device.spooled.empty());
    // Once the core is done the copies and the left-over object are gone.
    CHuelightImage* hl = HuelightImageOf(page.device.pdev.get());
    EXPECT_EQ(hl->surfaces->Count(), 0);
    EXPECT_FALSE(hl->surfaces->InUse());
    EXPECT_EQ(page.device.pdev->blitTemp, nullptr);
    EXPECT_EQ(g_leftOverAlive, 0);
  }
}

TEST(BlitHooks, ProbesAnswerFromTheLibraries) {
  auto query = Hook<PFN_DrvQueryDeviceSupport>(kHookQueryDeviceSupport);
  Page page;
  const uint8_t notAnImage[16] = {1, 2, 3};
  EXPECT_FALSE(query(&page.surface, nullptr, nullptr, QDS_CHECKJPEGFORMAT, sizeof notAnImage,
                     const_cast<uint8_t*>(notAnImage), 0, nullptr));
  EXPECT_FALSE(query(&page.surface, nullptr, nullptr, QDS_CHECKPNGFORMAT, sizeof notAnImage,
                     const_cast<uint8_t*>(notAnImage), 0, nullptr));
  EXPECT_FALSE(query(&page.surface, nullptr, nullptr, QDS_CHECKJPEGFORMAT, 0, nullptr, 0, nullptr));
}

uint8_t Grayish(int, int, int) { return 120; }
std::vector<uint8_t> GrayishJpeg(int w, int h) {
  return blittest::MakeJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, Grayish, blittest::kDefaultJpegQuality);
}

TEST(BlitHooks, LowerHalfOfAStreamCopiedInTwoEndsAtTheImagesLastRow) {
  Page page;
  page.device.options["JXHuelight"] = "On";
  SurfacePtr jpeg(blittest::Stream(BMF_JPEG, 16, 8, GrayishJpeg(16, 8)));
  // Four rows at y 600 (lower half of the 1000-row page) from source row 0:
  // the rows are the image's last four, so the whole image starts 4 higher.
  RECTL t{10, 600, 26, 604};
  POINTL p{0, 0};
  CLIPOBJ clip{};
  clip.iDComplexity = DC_TRIVIAL;
  ASSERT_TRUE(Hook<PFN_DrvCopyBits>(kHookCopyBits)(&page.surface, jpeg.get(), &clip, nullptr, &t, &p));
  EXPECT_EQ(g_coreCopies, 0);
  const std::string hex = ToHex(page.device.spooled);
  EXPECT_NE(hex.find("D3 0A 00 54 02 F8 4C 6B"), std::string::npos) << hex.substr(0, 200);  // cursor (10, 596)
  EXPECT_NE(hex.find("C1 10 00 F8 6C C1 08 00 F8 6B D1 10 00 08 00 F8 67 B0"), std::string::npos);
  EXPECT_NE(hex.find("C0 02 F8 65 B1"), std::string::npos);
  EXPECT_EQ(t.top, 600);  // the caller's target is left alone
}

// The core's brush and blend entries record that they ran.
int g_coreBrushes = 0, g_coreBlends = 0, g_coreQueries = 0;
BOOL CoreRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  ++g_coreBrushes;
  return TRUE;
}
BOOL CoreGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG) {
  ++g_coreBlends;
  return TRUE;
}
BOOL CoreQuery(SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  ++g_coreQueries;
  return TRUE;
}

TEST(BlitHooks, SuppressedPassesBlendsWithoutADeviceAndOtherQuestions) {
  Page page;
  page.device.pdev->unidrvEntry[kHookRealizeBrush] = reinterpret_cast<PFN>(&CoreRealizeBrush);
  page.device.pdev->unidrvEntry[kHookGradientFill] = reinterpret_cast<PFN>(&CoreGradientFill);
  page.device.pdev->unidrvEntry[kHookQueryDeviceSupport] = reinterpret_cast<PFN>(&CoreQuery);
  g_coreBrushes = g_coreBlends = g_coreQueries = 0;
  auto realize = Hook<PFN_DrvRealizeBrush>(kHookRealizeBrush);
  auto gradient = Hook<PFN_DrvGradientFill>(kHookGradientFill);
  auto blend = Hook<PFN_DrvAlphaBlend>(kHookAlphaBlend);
  BRUSHOBJ brush{0x123456, nullptr, 0};

  // A suppressed pass realizes no brush but still fills gradients.
  page.device.pdev->suppressOutput = TRUE;
  EXPECT_TRUE(realize(&brush, &page.surface, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(g_coreBrushes, 0);
  EXPECT_TRUE(gradient(&page.surface, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0));
  EXPECT_EQ(g_coreBlends, 1);
  page.device.pdev->suppressOutput = FALSE;

  // Without a device object a blend or gradient is a wrong call.
  SURFOBJ bare{};
  SetLastError(0);
  EXPECT_FALSE(gradient(&bare, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  SetLastError(0);
  EXPECT_FALSE(blend(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));

  // Questions other than the two image checks are answered no, without the core.
  EXPECT_FALSE(Hook<PFN_DrvQueryDeviceSupport>(kHookQueryDeviceSupport)(&page.surface, nullptr, nullptr, 2, 0, nullptr,
                                                                         0, nullptr));
  EXPECT_EQ(g_coreQueries, 0);
}

// The switch is read once for the process, at its first realized brush:
// this is the binary's only test that realizes one outside a suppressed pass.
TEST(BlitHooks, TheAdministratorsSwitchLeavesPatternBrushesAsTheyAre) {
  tovtest::TempRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvane-Tessaly\\JX Print Settings", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD on = 1;
  ASSERT_EQ(RegSetValueExW(key, u"SkipRealizeBrushProcess", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on),
            ERROR_SUCCESS);
  RegCloseKey(key);
  Page page;
  page.device.pdev->unidrvEntry[kHookRealizeBrush] = reinterpret_cast<PFN>(&CoreRealizeBrush);
  g_coreBrushes = 0;
  // An even 50 % pattern of vertical lines, which re-dithering would change.
  std::vector<uint8_t> bits(16 * 4, 0);
  for (size_t row = 0; row < 16; ++row) bits[row * 4] = bits[row * 4 + 1] = 0xAA;
  SurfacePtr pattern(blittest::Surface(BMF_1BPP, 16, 16, bits));
  ASSERT_TRUE(pattern);
  std::vector<uint8_t> before(static_cast<const uint8_t*>(pattern->pvBits),
                              static_cast<const uint8_t*>(pattern->pvBits) + pattern->cjBits);
  BRUSHOBJ brush{0xFFFFFFFF, nullptr, 0};
  EXPECT_TRUE(Hook<PFN_DrvRealizeBrush>(kHookRealizeBrush)(&brush, &page.surface, pattern.get(), nullptr, nullptr, 0));
  EXPECT_EQ(g_coreBrushes, 1);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(pattern->pvBits),
                                 static_cast<const uint8_t*>(pattern->pvBits) + pattern->cjBits),
            before);
}

}  // namespace
