// The blit hooks around the image path: what reaches the core and what the
// job gets, for copies, stretches and copies made inside a PlgBlt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "blit_test_support.h"
#include "render/pclxl/jpeg_compress.h"
#include "render/job/hooks.h"
#include "render/job/render_plugin.h"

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

std::vector<uint8_t> GrayishJpeg(int w, int h) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3, 120);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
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

}  // namespace
