// Whole jobs through the render core whose pages draw text, strokes and
// fills: what the device gets (the page rasters in the PCL XL stream) shows
// what the render plug-in's drawing hooks made of each call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card_cycle_package.h"
#include "job_reader.h"
#include "page_raster_support.h"
#include "platform/identity.h"
#include "platform/unidrv_host.h"
#include "render/job/escapes.h"
#include "render/job/render_pdev.h"
#include "test_queue.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace drawing_hooks_job_test {

namespace {

constexpr const char16_t* kDriver = u"TOV Card Hooks";
constexpr int64_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kGrey = 0x808080, kBlue = 0x0000FF;
// The cards are 400 x 300 pixels at 100 dpi, six session units a pixel.
constexpr int64_t kWidth = 400, kHeight = 300, kUnitsPerPixel = 6;

using DrawPage = std::function<void(platform::UnidrvDevice&, int page)>;

class DrawingHooks : public ::testing::Test {
 protected:
  // The card printer whose description has the drawing options, or (plain)
  // the one without them.
  void Install(bool plain = false) {
    platform::DriverPackage package =
        plain ? rendertest::CardCyclePackage(u"TOV Card Plain")
              : tovtest::DataPackage(kDriver, "drawing_hooks.gpd", {"job_cycle.gpd", "job_cycle.ini"});
    package.driverPath = u"unidrv.dll";
    package.configFile = u"unidrvui.dll";
    package.dependentFiles = {u"job_cycle.ini", u"tovrender.dll"};
    active_ = plain ? &plainQueue_ : &queue_;
    queueName_ = plain ? u"Plain cards" : u"Cards";
    ASSERT_TRUE(active_->Install(tovtest::QueueSetup()
                                     .User(tovtest::kAdminUser)
                                     .Package(package)
                                     .Queue(queueName_)
                                     .Port(plain ? u"LPT2:" : u"LPT1:")
                                     .NotOpened()));
  }

  // Prints `pages` pages drawn by `draw`; the page images the device got.
  std::vector<rendertest::PageImage> Print(platform::GpdSelections selections, int pages, const DrawPage& draw,
                                           std::string* output = nullptr) {
    platform::UnidrvDeviceOptions options;
    options.printerName = queueName_;
    options.selections = std::move(selections);
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return {};
    EXPECT_TRUE(device->StartDoc(u"Hooks"));
    const DWORD job = device->JobId();
    for (int i = 0; i < pages; ++i) {
      EXPECT_TRUE(device->StartPage());
      draw(*device, i);
      EXPECT_TRUE(device->SendPage());
    }
    EXPECT_TRUE(device->EndDoc(false));
    device.reset();
    const std::string out = active_->PortOutput(job);
    if (output) *output = out;
    std::string why;
    auto stream = tovtest::ParseJobPclxl(out, &why);
    EXPECT_TRUE(stream) << why;
    if (!stream) return {};
    std::vector<rendertest::PageImage> images;
    for (auto& page : rendertest::ComposePages(*stream, kWidth, kHeight, kUnitsPerPixel)) {
      EXPECT_EQ(page.undecoded, 0) << "an image that does not decode";
      images.push_back(std::move(page.sheet));
    }
    return images;
  }

  // The queue prints through the driver's own print processor.
  void UseTheDriversOwnProcessor() {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = queueName_;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults)) << GetLastError();
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->pPrintProcessor = const_cast<LPWSTR>(u"tovproc");
    info->pSecurityDescriptor = nullptr;
    ASSERT_TRUE(SetPrinterW(printer, 2, buffer.data(), 0)) << GetLastError();
    ClosePrinter(printer);
  }

  // Rows of column x from y0 to y1 (excluded) in the colour.
  static int Run(const rendertest::PageImage& image, int64_t x, int64_t y0, int64_t y1, int64_t color) {
    int n = 0;
    for (int64_t y = y0; y < y1; ++y) n += image.At(x, y) == color;
    return n;
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  tovtest::TestQueue plainQueue_;
  tovtest::TestQueue* active_ = &queue_;
  std::u16string queueName_ = u"Cards";
};

TEST_F(DrawingHooks, TextAsBlackPrintsColouredTextBlackButKeepsWhiteAndOpaqueText) {
  Install();
  struct Case {
    const char* option;
    int64_t red, white, opaque;
  };
  const Case cases[] = {{"TRUE", kBlack, kWhite, kRed}, {"FALSE", kRed, kWhite, kRed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    auto images = Print({{"TextAsBlack", c.option}}, 1, [](platform::UnidrvDevice& d, int) {
      EXPECT_TRUE(d.Paint(RECTL{0, 0, 400, 300}, RGB(128, 128, 128)));
      EXPECT_TRUE(d.TextOut(u"Red", RECTL{10, 10, 70, 30}, RGB(255, 0, 0), {}));
      EXPECT_TRUE(d.TextOut(u"White", RECTL{10, 50, 110, 70}, RGB(255, 255, 255), {}));
      const RECTL box{100, 90, 200, 130};
      EXPECT_TRUE(d.TextOut(u"Boxed", RECTL{110, 100, 190, 120}, RGB(255, 0, 0), {}, &box, RGB(0, 0, 255)));
    });
    ASSERT_EQ(images.size(), 1u);
    const auto& page = images[0];
    EXPECT_EQ(page.At(5, 5), kGrey);
    EXPECT_EQ(page.At(12, 20), c.red);
    EXPECT_EQ(page.At(12, 60), c.white);
    EXPECT_EQ(page.At(112, 110), c.opaque);
    EXPECT_EQ(page.At(105, 95), kBlue);  // the opaque box itself
  }
}

// A stroke the printer's core takes is one pixel wide; one the hook declines
// is widened by GDI to the pen's nine pixels.
struct StrokeCase {
  const char* option;  // null: the description has no such feature
  ULONG flags;
  int thickness;
};
const StrokeCase kStrokeCases[] = {
    {"Enabled", 0, 1},
    {"Enabled", LA_GEOMETRIC, 9},
    {"Disabled", LA_GEOMETRIC, 9},
    {"Disabled", LA_GEOMETRIC | LA_STYLED, 1},
    {"Disabled", 0, 1},
    {"Widened", LA_GEOMETRIC | LA_STYLED, 9},
    {"Widened", 0, 1},
    {nullptr, LA_GEOMETRIC | LA_STYLED, 9},
    {nullptr, LA_GEOMETRIC, 9},
    {nullptr, 0, 1},
};

TEST_F(DrawingHooks, StrokesFollowTheLineWidthCorrectionOption) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "description without the option" : "description with the option");
    Install(plain);
    for (const StrokeCase& c : kStrokeCases) {
      if ((c.option == nullptr) != plain) continue;
      SCOPED_TRACE(testing::Message() << (c.option ? c.option : "absent") << " flags " << c.flags);
      platform::GpdSelections selections;
      if (c.option) selections["LineWidthCorrection"] = c.option;
      auto images = Print(selections, 1, [&](platform::UnidrvDevice& d, int) {
        EXPECT_TRUE(d.StrokeLine(20, 150, 380, 150, RGB(0, 0, 0), c.flags, 9));
      });
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(Run(images[0], 200, 130, 170, kBlack), c.thickness);
    }
  }
}

TEST_F(DrawingHooks, ASuppressedPassDrawsNothingButBlendsAndTheNextPagePrints) {
  Install();
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Cards";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Suppressed"));
  const DWORD job = device->JobId();
  auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
  ASSERT_NE(pdev, nullptr);

  // The print processor's manual-duplex block: the pages that follow are
  // not printed.
  std::vector<BYTE> block(kManualDuplexBlockSize, 0);
  block[0] = 1;
  ASSERT_EQ(device->Escape(JX_ESC_MANUAL_DUPLEX, block.data(), static_cast<ULONG>(block.size()), nullptr, 0), 1u);
  ASSERT_TRUE(pdev->suppressOutput);
  device->StartPage();
  EXPECT_TRUE(device->Paint(RECTL{0, 0, 100, 100}, RGB(255, 0, 0)));
  EXPECT_TRUE(device->LineTo(0, 150, 399, 150, RGB(0, 0, 0)));
  EXPECT_TRUE(device->StrokeLine(0, 160, 399, 160, RGB(0, 0, 0), LA_GEOMETRIC, 5));
  EXPECT_TRUE(device->TextOut(u"Hidden", RECTL{10, 200, 100, 220}, RGB(0, 0, 0), {}));
  // A blend still reaches the core.
  std::vector<BYTE> bits(4 * 4 * 4, 0);
  for (size_t i = 0; i < bits.size(); i += 4) bits[i + 2] = 255;  // opaque red, blue-green-red-alpha
  SURFOBJ source{};
  source.sizlBitmap = SIZEL{4, 4};
  source.iBitmapFormat = BMF_32BPP;
  source.lDelta = 16;
  source.pvBits = source.pvScan0 = bits.data();
  source.cjBits = static_cast<ULONG>(bits.size());
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
  EXPECT_TRUE(device->AlphaBlend(&source, RECTL{300, 10, 340, 50}, RECTL{0, 0, 4, 4}, RECTL{0, 0, 400, 300}, blend));
  const platform::RasterPage& raster = device->Page();
  auto pixel = [&](LONG x, LONG y) {
    const BYTE* p = raster.bits.data() + y * raster.stride + x * 3;
    return (int64_t{p[2]} << 16) | (int64_t{p[1]} << 8) | p[0];
  };
  EXPECT_EQ(pixel(50, 50), kWhite);
  EXPECT_EQ(pixel(200, 150), kWhite);
  EXPECT_EQ(pixel(200, 160), kWhite);
  EXPECT_EQ(pixel(20, 210), kWhite);
  EXPECT_EQ(pixel(320, 30), kRed);
  device->SendPage();

  block[0] = 0;
  ASSERT_EQ(device->Escape(JX_ESC_MANUAL_DUPLEX, block.data(), static_cast<ULONG>(block.size()), nullptr, 0), 1u);
  ASSERT_TRUE(device->StartPage());
  EXPECT_TRUE(device->Paint(RECTL{0, 0, 100, 100}, RGB(255, 0, 0)));
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();
  auto stream = tovtest::ParseJobPclxl(queue_.PortOutput(job));
  ASSERT_TRUE(stream);
  auto images = rendertest::PageSheets(*stream, kWidth, kHeight, kUnitsPerPixel);
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images.back().At(50, 50), kRed);
}

TEST_F(DrawingHooks, APreAnalysedJobPrintsEveryPage) {
  Install();
  std::string out;
  auto images = Print({{"JXPreAnalysis", "On"}}, 3, [](platform::UnidrvDevice& d, int page) {
    EXPECT_TRUE(d.Paint(RECTL{10 + 100 * page, 10, 60 + 100 * page, 60}, RGB(255, 0, 0)));
  }, &out);
  ASSERT_EQ(images.size(), 3u);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(images[static_cast<size_t>(page)].At(30 + 100 * page, 30), kRed);
    EXPECT_EQ(images[static_cast<size_t>(page)].At(30 + 100 * ((page + 1) % 3), 30), kWhite);
  }
  auto stream = tovtest::ParseJobPclxl(out);
  ASSERT_TRUE(stream);
  int begins = 0, ends = 0;
  for (const auto& op : stream->operators) {
    begins += op.id == 0x43;
    ends += op.id == 0x44;
  }
  EXPECT_EQ(begins, 3);
  EXPECT_EQ(ends, 3);
}

// A RAW job's bytes go to the device as they are: no print processor plays
// its pages twice, so none of its pages may be kept back as a first pass,
// even on the driver's own processor with pre-analysis asked for.
TEST_F(DrawingHooks, ARawJobOnTheOwnProcessorPrintsEveryPageOnceDespitePreAnalysis) {
  Install();
  UseTheDriversOwnProcessor();
  platform::UnidrvDeviceOptions options;
  options.printerName = queueName_;
  options.selections = {{"JXPreAnalysis", "On"}};
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Sent as it is"));
  auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->jobDataType, 2u);
  EXPECT_FALSE(pdev->suppressOutput);
  EXPECT_EQ(pdev->commandStore, nullptr) << "the processor would be asked to play the job twice";
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(device->StartPage());
    EXPECT_FALSE(pdev->suppressOutput) << "the page would never reach the device";
    EXPECT_TRUE(device->Paint(RECTL{10 + 100 * page, 10, 60 + 100 * page, 60}, RGB(255, 0, 0)));
    EXPECT_TRUE(device->SendPage());
  }
  EXPECT_EQ(pdev->pageCount, 3u);
  EXPECT_TRUE(device->EndDoc(false));
}

// On the driver's own print processor, which plays each sheet twice when the
// job asks for pre-analysis, the first pass of every page is kept from the
// device: six start/send pairs count three pages, and every pass succeeds so
// the processor goes on. (What reaches the port through the processor is the
// pre-analysis host scenario's part.)
TEST_F(DrawingHooks, APreAnalysedJobOnTheOwnProcessorSuppressesEachPagesFirstPass) {
  Install();
  UseTheDriversOwnProcessor();

  platform::UnidrvDeviceOptions options;
  options.printerName = queueName_;
  options.selections = {{"JXPreAnalysis", "On"}};
  options.datatype = u"NT EMF 1.008";  // the journal the processor plays
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Analysed"));
  auto* pdev = static_cast<RenderPDEV*>(device->DevObj()->pdevOEM);
  ASSERT_NE(pdev, nullptr);
  EXPECT_TRUE(pdev->preAnalysis);
  EXPECT_TRUE(pdev->suppressOutput) << "the first pass of the first page is suppressed";
  EXPECT_NE(pdev->commandStore, nullptr);
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    // The analysing pass: drawn, not sent.
    EXPECT_TRUE(device->StartPage());
    EXPECT_TRUE(pdev->suppressOutput);
    EXPECT_TRUE(device->Paint(RECTL{10, 200, 60, 250}, RGB(0, 0, 255)));
    EXPECT_TRUE(device->SendPage()) << "the processor goes on to the printing pass";
    EXPECT_FALSE(pdev->suppressOutput);
    // The printing pass.
    EXPECT_TRUE(device->StartPage());
    EXPECT_TRUE(device->Paint(RECTL{10 + 100 * page, 10, 60 + 100 * page, 60}, RGB(255, 0, 0)));
    EXPECT_TRUE(device->SendPage());
    EXPECT_TRUE(pdev->suppressOutput) << "the next page's first pass";
  }
  EXPECT_EQ(pdev->pageCount, 3u);
  EXPECT_TRUE(device->EndDoc(false));
}

}  // namespace

}  // namespace drawing_hooks_job_test
