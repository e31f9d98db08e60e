// Pages the render core draws in bands: the same calls printed on a page
// drawn whole and on pages cut into bands of several heights give the same
// job bytes, in colour and in a monochrome job, with pictures, blends, text
// and lines that cross the bands' edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "card_cycle_package.h"
#include "job_reader.h"
#include "page_raster_support.h"
#include "platform/identity.h"
#include "platform/unidrv_host.h"
#include "test_queue.h"
#include "win32/gdi.h"

namespace {

// A source picture: a pattern that differs in every row and column, so that
// a row or column drawn from the wrong place shows.
struct Picture {
  Picture(LONG width, LONG height, ULONG format, bool bottomUp = false) {
    const LONG bytes = format == BMF_32BPP ? 4 : 3;
    const LONG stride = (width * bytes + 3) & ~3;
    bits.assign(static_cast<size_t>(stride) * height, 0);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) {
        BYTE* p = bits.data() + static_cast<size_t>(y) * stride + x * bytes;
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>(y * 5);
        p[2] = static_cast<BYTE>(x * 3 ^ y);
        if (bytes == 4) p[3] = static_cast<BYTE>(x * 2);  // alpha
      }
    std::memset(&so, 0, sizeof so);
    so.iBitmapFormat = format;
    so.sizlBitmap = SIZEL{width, height};
    so.pvBits = bits.data();
    so.lDelta = stride;
    so.pvScan0 = bits.data();
    if (bottomUp) {
      // Rows from the bottom: the first row in memory is the last one.
      so.pvScan0 = bits.data() + static_cast<size_t>(stride) * (height - 1);
      so.lDelta = -stride;
    } else {
      so.fjBitmap = BMF_TOPDOWN;
    }
    so.iType = STYPE_BITMAP;
  }
  std::vector<BYTE> bits;
  SURFOBJ so;
};

// One page of every kind of call, most of them across the rows where bands
// of 50 or 64 rows meet (the card page is 400 by 300 pixels). The plug-in
// sends the blits' pictures itself; the core draws the blends (pictures
// copied and drawn over the page), text, lines and fills.
void DrawPage(platform::UnidrvDevice& device) {
  Picture rgb(90, 70, BMF_24BPP), bottomUp(60, 80, BMF_24BPP, true), alpha(40, 40, BMF_32BPP);
  EXPECT_TRUE(device.Paint(RECTL{10, 20, 390, 280}, RGB(240, 230, 200)));
  EXPECT_TRUE(device.BitBlt(&rgb.so, RECTL{20, 30, 110, 100}, POINTL{0, 0}, 0xCCCC));
  // Part of a picture, some of it off the page's bottom.
  EXPECT_TRUE(device.BitBlt(&bottomUp.so, RECTL{300, 250, 360, 330}, POINTL{5, 3}, 0xCCCC));
  // Enlarged by an uneven factor, and mirrored.
  EXPECT_TRUE(device.StretchBlt(&rgb.so, RECTL{120, 40, 297, 233}, RECTL{3, 2, 80, 61}));
  EXPECT_TRUE(device.StretchBlt(&bottomUp.so, RECTL{390, 60, 300, 190}, RECTL{0, 0, 60, 80}));
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 140, 0};
  EXPECT_TRUE(device.AlphaBlend(&rgb.so, RECTL{60, 90, 200, 160}, RECTL{0, 0, 90, 70}, RECTL{0, 0, 400, 300}, constant));
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(device.AlphaBlend(&alpha.so, RECTL{210, 45, 290, 125}, RECTL{0, 0, 40, 40}, RECTL{0, 0, 250, 300},
                                perPixel));
  EXPECT_TRUE(device.LineTo(0, 299, 399, 0, RGB(0, 0, 0)));
  EXPECT_TRUE(device.LineTo(5, 5, 395, 140, RGB(0, 0, 255)));
  EXPECT_TRUE(device.StrokeLine(30, 10, 370, 290, RGB(0, 128, 0), LA_GEOMETRIC, 5));
  // Text as boxes, and text drawn as coverage on the page's rows (as GDI
  // draws it: at the page's coordinates, moved to the rows handed over).
  RECTL opaque{40, 180, 200, 215};
  EXPECT_TRUE(device.TextOut(u"Bands", RECTL{45, 185, 195, 210}, RGB(90, 0, 0), {}, &opaque, RGB(250, 250, 0)));
  EXPECT_TRUE(device.TextOut(u"Cover", RECTL{100, 40, 160, 75}, RGB(0, 0, 0), [](platform::RasterPage& page) {
    for (LONG y = 40; y < 75; ++y) {
      const LONG row = y - page.top;
      if (row < 0 || row >= page.height) continue;
      for (LONG x = 100; x < 160; ++x) {
        BYTE* p = page.bits.data() + static_cast<size_t>(row) * page.stride + x * page.bytesPerPixel;
        const int a = (x + y) % 256;
        for (LONG k = 0; k < page.bytesPerPixel; ++k) p[k] = static_cast<BYTE>(p[k] * (255 - a) / 255);
      }
    }
  }));
}

class BandedPage : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    platform::DriverPackage package = rendertest::CardCyclePackage(u"TOV Band Card");
    if (Monochrome()) {
      package.dataFile = u"mono_card.gpd";
      package.sourceFiles = {tovtest::DataFile("mono_card.gpd"), tovtest::DataFile("job_cycle.gpd"),
                             tovtest::DataFile("job_cycle.ini")};
    }
    ASSERT_TRUE(queue_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Bands").Port(u"LPT1:").NotOpened()));
  }
  bool Monochrome() const { return GetParam(); }

  // Two pages printed with the page surface limit `limit` (0: the core's
  // own, larger than the card's page); the job's PCL XL bytes.
  std::string Print(size_t limit, bool* banded, void (*draw)(platform::UnidrvDevice&) = DrawPage) {
    platform::UnidrvDeviceOptions options;
    options.printerName = u"Bands";
    options.pageSurfaceLimit = limit;
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return {};
    EXPECT_TRUE(device->StartDoc(u"Bands"));
    const DWORD job = device->JobId();
    for (int page = 0; page < 2; ++page) {
      EXPECT_TRUE(device->StartPage());
      // A banded page has no page-sized pixels while it is drawn.
      *banded = device->Surface()->pvScan0 == nullptr;
      EXPECT_EQ(*banded, device->Page().bits.empty());
      draw(*device);
      if (page == 1) {
        EXPECT_TRUE(device->Paint(RECTL{0, 0, 400, 300}, RGB(255, 255, 255)));
      }
      EXPECT_TRUE(device->SendPage());
    }
    EXPECT_TRUE(device->EndDoc(false));
    device.reset();
    std::string why;
    auto split = tovtest::SplitJob(queue_.PortOutput(job), &why);
    EXPECT_TRUE(split) << why;
    return split ? split->pdl : std::string();
  }

  // The pages of a job as the device prints them (400 x 300 pixels at 100
  // dpi, six session units a pixel).
  std::vector<rendertest::ComposedPage> Sheets(const std::string& job, pclxltest::Stream* stream = nullptr) {
    std::string why;
    auto parsed = pclxltest::Parse(std::vector<uint8_t>(job.begin(), job.end()), &why);
    EXPECT_TRUE(parsed) << why;
    if (!parsed) return {};
    if (stream) *stream = *parsed;
    return rendertest::ComposePages(*parsed, 400, 300, 6);
  }

  // The job printed in bands of each of `rows` is the job printed whole.
  void ExpectBandsGive(const std::string& whole, std::initializer_list<size_t> rows,
                       void (*draw)(platform::UnidrvDevice&)) {
    // Each row is the bytes of the page (colour or grey pixels) padded to
    // four bytes.
    const size_t stride = Monochrome() ? 400 : 1200;
    for (size_t r : rows) {
      SCOPED_TRACE(r);
      bool banded = false;
      const std::string bands = Print(stride * r, &banded, draw);
      EXPECT_TRUE(banded);
      EXPECT_TRUE(bands == whole) << "the banded job differs (" << bands.size() << " bytes, " << whole.size() << ")";
    }
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
};

TEST_P(BandedPage, GivesTheBytesOfTheWholePageForEveryBandHeight) {
  bool banded = true;
  const std::string whole = Print(0, &banded);
  EXPECT_FALSE(banded);
  // The plug-in sends some pictures itself; the core drew the blends, text
  // and lines on the page's raster, which the device prints so.
  pclxltest::Stream parsed;
  const auto sheets = Sheets(whole, &parsed);
  ASSERT_EQ(sheets.size(), 2u);
  const rendertest::PageImage& page = sheets[0].sheet;
  EXPECT_NE(page.At(100, 95), page.At(15, 25)) << "the constant-alpha blend";
  EXPECT_NE(page.At(130, 50), page.At(15, 25)) << "the text coverage";
  EXPECT_GT(sheets[0].rectangles, 0) << "the flat background";
  // A monochrome page is sent in grey alone.
  bool rgb = false;
  for (const pclxltest::Operator& op : parsed.operators)
    if (op.id == 0x6A && op.Find(0x03) && op.Find(0x03)->value.ints[0] == 2) rgb = true;
  EXPECT_EQ(rgb, !Monochrome());
  // Bands of a single row up to more than a block.
  ExpectBandsGive(whole, {1, 50, 64, 299}, DrawPage);
}

// Small marks here and there on white paper, few of them in any one band:
// what a call drew on one band must be gone from the next, where that band
// has nothing of it, also where the call's own area is all the core is told
// of (text coverage that names where it lands).
void DrawSparsePage(platform::UnidrvDevice& device) {
  EXPECT_TRUE(device.Paint(RECTL{10, 10, 30, 140}, RGB(200, 0, 0)));
  EXPECT_TRUE(device.Paint(RECTL{350, 5, 395, 12}, RGB(0, 0, 200)));
  EXPECT_TRUE(device.LineTo(50, 60, 390, 61, RGB(0, 0, 0)));
  EXPECT_TRUE(device.LineTo(200, 10, 201, 290, RGB(0, 90, 0)));
  Picture rgb(30, 20, BMF_24BPP);
  EXPECT_TRUE(device.StretchBlt(&rgb.so, RECTL{250, 150, 310, 170}, RECTL{0, 0, 30, 20}));
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 140, 0};
  EXPECT_TRUE(
      device.AlphaBlend(&rgb.so, RECTL{60, 200, 120, 240}, RECTL{0, 0, 30, 20}, RECTL{0, 0, 400, 300}, constant));
  const RECTL ink{100, 40, 160, 75};
  EXPECT_TRUE(device.TextOut(
      u"Mark", RECTL{100, 40, 160, 75}, RGB(0, 0, 0),
      [ink](platform::RasterPage& page) {
        for (LONG y = ink.top; y < ink.bottom; ++y) {
          const LONG row = y - page.top;
          if (row < 0 || row >= page.height) continue;
          for (LONG x = ink.left; x < ink.right; x += 2) {
            BYTE* p = page.bits.data() + static_cast<size_t>(row) * page.stride + x * page.bytesPerPixel;
            for (LONG k = 0; k < page.bytesPerPixel; ++k) p[k] = 0;
          }
        }
      },
      nullptr, 0, &ink));
}

TEST_P(BandedPage, SparseMarksLeaveNothingOfThemselvesInTheBandsAfterThem) {
  bool banded = true;
  const std::string whole = Print(0, &banded, DrawSparsePage);
  EXPECT_FALSE(banded);
  const auto sheets = Sheets(whole);
  ASSERT_EQ(sheets.size(), 2u);
  const rendertest::PageImage& page = sheets[0].sheet;
  EXPECT_NE(page.At(130, 50), page.At(130, 100)) << "the text coverage";
  EXPECT_NE(page.At(20, 100), page.At(40, 100)) << "the red bar";
  ExpectBandsGive(whole, {1, 7, 50, 64}, DrawSparsePage);
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, BandedPage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mono" : "Colour"; });

}  // namespace
