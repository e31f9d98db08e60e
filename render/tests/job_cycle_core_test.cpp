// Jobs printed through the platform's render core with the render plug-in:
// the bytes that reach the port are the PJL header, the PCL XL session and
// one framed page per page with its raster, and the footer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "card_cycle_package.h"
#include "job_reader.h"
#include "page_raster_support.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/unidrv_host.h"
#include "render/job/job_cycle.h"
#include "render/job/render_pdev.h"
#include "test_queue.h"
#include "win32/devmode.h"
#include "win32/files.h"
#include "win32/spooler.h"

namespace job_cycle_core_test {

namespace {

constexpr const char16_t* kDriver = u"TOV Card Cycle";
using tovtest::kUel;

// What the job leaves at the port, cut into its three parts.
struct JobBytes {
  std::string pjlHeader;        // up to and including ENTER LANGUAGE's line
  std::vector<uint8_t> pclxl;   // the stream header line and the PCL XL stream
  std::string footer;           // from the UEL after EndSession
};

struct Page {
  std::vector<BYTE> rgb;  // rows of width * 3 bytes, red-green-blue, from the top
};

class JobCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()
                                   .User(tovtest::kAdminUser)
                                   .Package(rendertest::CardCyclePackage(kDriver))
                                   .Queue(u"Cards")
                                   .Port(u"LPT1:")
                                   .NotOpened()));
  }

  static std::vector<BYTE> PublicDevmode(SHORT orientation, SHORT duplex, SHORT copies, SHORT collate) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW), 0);
    DEVMODEW dm;
    std::memset(&dm, 0, sizeof dm);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION | DM_DUPLEX | DM_COPIES | DM_COLLATE;
    dm.dmOrientation = orientation;
    dm.dmDuplex = duplex;
    dm.dmCopies = copies;
    dm.dmCollate = collate;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
  }

  // Prints `pages` pages, each with a different rectangle, and returns the
  // port's bytes; the page rasters the core drew go to *drawn.
  std::string Print(const std::vector<BYTE>& devmode, int pages, std::vector<Page>* drawn,
                    platform::GpdSelections selections = {}) {
    platform::UnidrvDeviceOptions options;
    options.printerName = u"Cards";
    options.devmode = devmode;
    options.selections = std::move(selections);
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    EXPECT_TRUE(device) << error;
    if (!device) return {};
    EXPECT_TRUE(device->HasPlugin());
    EXPECT_TRUE(device->StartDoc(u"Cards"));
    const DWORD job = device->JobId();
    for (int i = 0; i < pages; ++i) {
      EXPECT_TRUE(device->StartPage());
      EXPECT_TRUE(device->Paint(RECTL{10 + 40 * i, 20, 90 + 40 * i, 70}, RGB(200, 30, 60 + i)));
      EXPECT_TRUE(device->LineTo(0, 299, 399, 0, RGB(0, 0, 0)));
      const platform::RasterPage& raster = device->Page();
      Page page;
      for (LONG y = 0; y < raster.height; ++y)
        for (LONG x = 0; x < raster.width; ++x) {
          const BYTE* p = raster.bits.data() + y * raster.stride + x * 3;
          page.rgb.insert(page.rgb.end(), {p[2], p[1], p[0]});
        }
      drawn->push_back(std::move(page));
      EXPECT_TRUE(device->SendPage());
    }
    EXPECT_TRUE(device->EndDoc(false));
    device.reset();
    return queue_.PortOutput(job);
  }

  static JobBytes Split(const std::string& out) {
    std::string error;
    auto split = tovtest::SplitJob(out, &error);
    EXPECT_TRUE(split) << error;
    if (!split) return {};
    return JobBytes{split->header, std::vector<uint8_t>(split->pdl.begin(), split->pdl.end()), split->footer};
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
};

const pclxltest::Attribute* Attr(const pclxltest::Operator& op, uint8_t id) { return op.Find(id); }

int64_t IntOf(const pclxltest::Operator& op, uint8_t id, size_t i = 0) {
  const auto* a = op.Find(id);
  return a && a->value.ints.size() > i ? a->value.ints[i] : -1;
}

TEST_F(JobCycle, ATwoPageJobIsFramedAndItsRasterDecodesBack) {
  std::vector<Page> drawn;
  const std::string out = Print(PublicDevmode(DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 1, DMCOLLATE_FALSE), 2, &drawn);
  ASSERT_FALSE(out.empty());
  const JobBytes parts = Split(out);

  // The job opening and the resolution lines of the 100 dpi option
  // (callback 35), byte for byte.
  EXPECT_EQ(parts.pjlHeader,
            kUel + "@PJL \n@PJL SET RESOLUTION=600\n@PJL SET BITSPERPIXEL=8\n@PJL ENTER LANGUAGE=PCLXL\n");
  EXPECT_EQ(parts.footer, kUel + "@PJL EOJ\n" + kUel);

  // The stream header of class 2.1 (no device version known), then the
  // session at 600 units an inch and the data source, byte for byte.
  const std::string stream(parts.pclxl.begin(), parts.pclxl.end());
  const size_t lineEnd = stream.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  const std::string header = stream.substr(0, lineEnd);
  EXPECT_EQ(header.rfind(") ", 0), 0u);
  EXPECT_NE(header.find(";2;1;Comment "), std::string::npos);
  const std::vector<uint8_t> session = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03,
                                        0xF8, 0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48};
  ASSERT_GE(parts.pclxl.size(), lineEnd + 1 + session.size());
  EXPECT_EQ(std::vector<uint8_t>(parts.pclxl.begin() + static_cast<long>(lineEnd + 1),
                                 parts.pclxl.begin() + static_cast<long>(lineEnd + 1 + session.size())),
            session);

  std::string error;
  auto parsed = pclxltest::Parse(parts.pclxl, &error);
  ASSERT_TRUE(parsed) << error;
  const auto& ops = parsed->operators;
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[0].id, 0x41);
  EXPECT_EQ(ops[1].id, 0x48);
  EXPECT_EQ(ops.back().id, 0x42);  // EndSession
  EXPECT_EQ(ops[ops.size() - 2].id, 0x49);  // CloseDataSource

  // Each page: BeginPage with its attributes, the origin, the raster,
  // EndPage. The page is 400 x 300 pixels at 100 dpi, six session units a
  // pixel.
  const auto sheets = rendertest::ComposePages(*parsed, 400, 300, 6);
  ASSERT_EQ(sheets.size(), 2u);
  size_t pages = 0;
  for (size_t i = 2; i + 2 < ops.size(); ++i) {
    if (ops[i].id != 0x43) continue;
    const auto& begin = ops[i];
    EXPECT_EQ(IntOf(begin, 0x28), 0);     // Orientation portrait
    EXPECT_EQ(IntOf(begin, 0x34), 0);     // SimplexPageMode front side
    EXPECT_EQ(Attr(begin, 0x35), nullptr);
    EXPECT_EQ(IntOf(begin, 0x2F, 0), 1016);  // 4 x 3 inch in tenths of a millimetre
    EXPECT_EQ(IntOf(begin, 0x2F, 1), 762);
    EXPECT_EQ(IntOf(begin, 0x30), 2);
    ASSERT_LT(i + 4, ops.size());
    EXPECT_EQ(ops[i + 1].id, 0x75);  // SetPageOrigin
    // The raster keeps its state to itself; white raster pixels leave what
    // was drawn before them (the pictures the plug-in wrote itself) in place.
    EXPECT_EQ(ops[i + 2].id, 0x61);  // PushGS
    size_t k = i + 2;
    while (k < ops.size() && ops[k].id != 0x7C) ++k;
    ASSERT_LT(k, ops.size());
    EXPECT_EQ(IntOf(ops[k], 0x2D), 1);  // SetSourceTxMode transparent
    // The page's rectangle is a rectangle; the diagonal goes as coded
    // images (delta row or run-length).
    size_t end = k;
    int rectangles = 0, images = 0;
    for (; end < ops.size() && ops[end].id != 0x44; ++end) {
      rectangles += ops[end].id == 0xA0;
      images += ops[end].id == 0xB0;
      if (ops[end].id == 0xB1) {
        EXPECT_TRUE(IntOf(ops[end], 0x65) == 3 || IntOf(ops[end], 0x65) == 1);
      }
    }
    ASSERT_LT(end, ops.size());
    EXPECT_GE(rectangles, 1);
    EXPECT_GE(images, 1);
    // The raster's state is dropped, and what follows finds what a page
    // image left: ROP 204 and a transparent source.
    ASSERT_GE(end, 4u);
    EXPECT_EQ(ops[end - 4].id, 0x60);  // PopGS
    EXPECT_EQ(ops[end - 2].id, 0x7B);
    EXPECT_EQ(IntOf(ops[end - 2], 0x2C), 204);
    EXPECT_EQ(ops[end - 1].id, 0x7C);
    EXPECT_EQ(IntOf(ops[end], 0x31), 1);  // EndPage with its copies
    ASSERT_LT(pages, drawn.size());
    EXPECT_EQ(sheets[pages].undecoded, 0);
    EXPECT_EQ(sheets[pages].sheet.rgb, drawn[pages].rgb) << "page " << pages;
    ++pages;
    i = end;
  }
  EXPECT_EQ(pages, 2u);
}

TEST_F(JobCycle, PageAttributesAndCopiesFollowTheJobsSettings) {
  struct Case {
    SHORT orientation, duplex, copies, collate;
    int64_t orientationValue, duplexMode, simplexMode, pageCopies;
  };
  const Case cases[] = {
      // Uncollated copies are made by the device: every page carries them.
      {DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 3, DMCOLLATE_FALSE, 0, -1, 0, 3},
      // Long-edge binding of portrait pages binds vertically.
      {DMORIENT_PORTRAIT, DMDUP_VERTICAL, 1, DMCOLLATE_FALSE, 0, 1, -1, 1},
      // Landscape pages bound on the sheet's long edge are bound at their
      // own top: horizontal binding.
      {DMORIENT_LANDSCAPE, DMDUP_VERTICAL, 1, DMCOLLATE_FALSE, 1, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " duplex " << c.duplex << " copies "
                                    << c.copies);
    std::vector<Page> drawn;
    platform::GpdSelections selections;
    if (c.duplex == DMDUP_VERTICAL) selections["Duplex"] = "VERTICAL";
    if (c.orientation == DMORIENT_LANDSCAPE) selections["Orientation"] = "LANDSCAPE_CC270";
    const std::string out = Print(PublicDevmode(c.orientation, c.duplex, c.copies, c.collate), 2, &drawn, selections);
    const JobBytes parts = Split(out);
    const std::string stream(parts.pclxl.begin(), parts.pclxl.end());
    auto parsed = pclxltest::Parse(parts.pclxl);
    ASSERT_TRUE(parsed);
    int pages = 0;
    for (const auto& op : parsed->operators) {
      if (op.id == 0x43) {
        ++pages;
        EXPECT_EQ(IntOf(op, 0x28), c.orientationValue);
        EXPECT_EQ(IntOf(op, 0x35), c.duplexMode);
        EXPECT_EQ(IntOf(op, 0x34), c.simplexMode);
      } else if (op.id == 0x44) {
        EXPECT_EQ(IntOf(op, 0x31), c.pageCopies);
      }
    }
    EXPECT_EQ(pages, 2);
  }
}

}  // namespace

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(JobCycle, CollatedCopiesOfARawJobAreTheWholeJobSentAgain) {
  std::vector<Page> drawn;
  const std::string out = Print(PublicDevmode(DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 3, DMCOLLATE_TRUE), 2, &drawn);
  ASSERT_FALSE(out.empty());
  // Three whole jobs, one after the other, each page once in each.
  const std::string footer = kUel + "@PJL EOJ\n" + kUel;
  EXPECT_EQ(Count(out, "@PJL ENTER LANGUAGE=PCLXL\n"), 3u);
  ASSERT_EQ(Count(out, footer), 3u);
  const size_t one = out.size() / 3;
  ASSERT_EQ(out.size(), one * 3);
  EXPECT_EQ(out.substr(0, one), out.substr(one, one));
  EXPECT_EQ(out.substr(0, one), out.substr(2 * one, one));
  const JobBytes parts = Split(out.substr(0, one));
  auto parsed = pclxltest::Parse(parts.pclxl);
  ASSERT_TRUE(parsed);
  int pages = 0;
  for (const auto& op : parsed->operators)
    if (op.id == 0x44) {
      ++pages;
      EXPECT_EQ(IntOf(op, 0x31), 1);
    }
  EXPECT_EQ(pages, 2);
  // The kept copy of the job is gone.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
    EXPECT_NE(e.path().filename().string().rfind("JX_", 0), 0u) << "capture file left behind: " << e.path();
}

}  // namespace

namespace {

TEST_F(JobCycle, ReplayingACapturedJobSendsItFromItsLanguageSwitchOn) {
  const std::string marker = "@PJL ENTER LANGUAGE=PCLXL\n";
  struct Case {
    size_t markerAt;  // npos: no marker
    const char* what;
  };
  const Case cases[] = {
      {600, "in the first block"},
      {4096 - 7, "split by the first block's end"},
      {std::string::npos, "absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string job(c.markerAt == std::string::npos ? 5000 : c.markerAt, 'h');
    if (c.markerAt != std::string::npos) job += marker;
    std::string pdl(6000, '\0');
    for (size_t i = 0; i < pdl.size(); ++i) pdl[i] = static_cast<char>(i * 7);
    job += pdl;

    auto pdev = std::make_unique<RenderPDEV>();
    pdev->signature = kRenderPdevSignature;
    CreateCaptureFile(pdev.get());
    ASSERT_TRUE(pdev->captureEnabled);
    std::u16string path(pdev->capturePath, pdev->capturePath + std::strlen(pdev->capturePath));
    FILE* f = _wfopen(path.c_str(), u"wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(job.data(), 1, job.size(), f);
    std::fclose(f);

    HANDLE printer = nullptr;
    std::u16string queue = u"Cards";
    ASSERT_TRUE(OpenPrinterW(queue.data(), &printer, nullptr));
    std::u16string name = u"Replay", type = u"RAW";
    DOC_INFO_1W doc{name.data(), nullptr, type.data()};
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);
    ReplayCapturedJob(printer, pdev.get());
    EndDocPrinter(printer);
    ClosePrinter(printer);

    const std::string sent = queue_.PortOutput(jobId);
    EXPECT_EQ(sent, c.markerAt == std::string::npos ? std::string() : kUel + marker + pdl);
    EXPECT_FALSE(pdev->captureEnabled);
    EXPECT_EQ(pdev->capturePath[0], '\0');
    FILE* gone = _wfopen(path.c_str(), u"rb");
    EXPECT_EQ(gone, nullptr);
    if (gone) std::fclose(gone);
  }
}

}  // namespace

namespace {

TEST_F(JobCycle, ANewDevmodeBetweenPagesKeepsTheSessionsUnits) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Cards";
  options.devmode = PublicDevmode(DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 1, DMCOLLATE_FALSE);
  options.selections["Resolution"] = "DPI100AT300";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Reset"));
  const DWORD job = device->JobId();
  // Each page black from edge to edge: one rectangle as wide as the page.
  ASSERT_TRUE(device->StartPage());
  EXPECT_TRUE(device->Paint(RECTL{0, 0, 400, 300}, RGB(0, 0, 0)));
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->Reset(PublicDevmode(DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 2, DMCOLLATE_FALSE)));
  ASSERT_TRUE(device->StartPage());
  EXPECT_TRUE(device->Paint(RECTL{0, 0, 400, 300}, RGB(0, 0, 0)));
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();
  const std::string out = queue_.PortOutput(job);
  auto parsed = pclxltest::Parse(Split(out).pclxl);
  ASSERT_TRUE(parsed);
  std::vector<int64_t> widths, copies;
  for (const auto& op : parsed->operators) {
    if (op.id == 0xA0) widths.push_back(IntOf(op, 0x42, 2));
    if (op.id == 0x44) copies.push_back(IntOf(op, 0x31));
  }
  // Both pages are drawn at the session's 300 units an inch; the second
  // page carries the new DEVMODE's copies.
  EXPECT_EQ(widths, (std::vector<int64_t>{1200, 1200}));
  EXPECT_EQ(copies, (std::vector<int64_t>{1, 2}));
}

// A monochrome job: the core draws it on a grey page, and the page goes out
// in the grey colour space, one byte a pixel, as it was drawn.
TEST(MonochromeJob, ThePageGoesOutInGreyAsTheCoreDrewIt) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  platform::DriverPackage package = rendertest::CardCyclePackage(u"TOV Mono Card");
  package.dataFile = u"mono_card.gpd";
  package.sourceFiles = {tovtest::DataFile("mono_card.gpd"), tovtest::DataFile("job_cycle.gpd"),
                         tovtest::DataFile("job_cycle.ini")};
  ASSERT_TRUE(queue.Install(
      tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Mono").Port(u"LPT1:").NotOpened()));
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Mono";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Grey"));
  const DWORD job = device->JobId();
  ASSERT_TRUE(device->StartPage());
  EXPECT_EQ(device->Surface()->iBitmapFormat, static_cast<ULONG>(BMF_8BPP));
  EXPECT_TRUE(device->Paint(RECTL{10, 20, 90, 70}, RGB(200, 30, 60)));
  EXPECT_TRUE(device->LineTo(0, 299, 399, 0, RGB(0, 0, 0)));
  const platform::RasterPage& raster = device->Page();
  ASSERT_EQ(raster.bytesPerPixel, 1);
  std::vector<uint8_t> drawn;
  for (LONG y = 0; y < raster.height; ++y)
    drawn.insert(drawn.end(), raster.bits.begin() + y * raster.stride, raster.bits.begin() + y * raster.stride + raster.width);
  // The colour lands as its grey level; the page is otherwise white.
  EXPECT_EQ(drawn[static_cast<size_t>(30 * 400 + 50)], platform::GreyLevel(200, 30, 60));
  EXPECT_EQ(drawn[static_cast<size_t>(30 * 400 + 5)], 0xFF);
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();

  std::string splitError;
  auto split = tovtest::SplitJob(queue.PortOutput(job), &splitError);
  ASSERT_TRUE(split) << splitError;
  std::string parseError;
  auto parsed = pclxltest::Parse(std::vector<uint8_t>(split->pdl.begin(), split->pdl.end()), &parseError);
  ASSERT_TRUE(parsed) << parseError;
  // Only the grey colour space, and the page prints the grey page drawn
  // (400 x 300 pixels at 100 dpi, six session units a pixel).
  for (const pclxltest::Operator& op : parsed->operators)
    if (op.id == 0x6A) {
      EXPECT_EQ(op.Find(0x03)->value.ints[0], 1);
    }
  const auto pages = rendertest::ComposePages(*parsed, 400, 300, 6);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].undecoded, 0);
  std::vector<uint8_t> printed;
  for (size_t i = 0; i < pages[0].sheet.rgb.size(); i += 3) printed.push_back(pages[0].sheet.rgb[i]);
  EXPECT_EQ(printed, drawn);
}

}  // namespace

}  // namespace job_cycle_core_test
