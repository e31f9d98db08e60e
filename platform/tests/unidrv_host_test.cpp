/*
 * Runs whole print jobs through UnidrvDevice on queues installed for each test, then compares the
 * bytes captured at the port and the calls the recorder plug-in logged. A job goes from Open to
 * StartDoc, then StartPage, drawing and SendPage for each page, then EndDoc; the device is
 * destroyed before the port's bytes are read. Helpers cut the PNG pictures out of those bytes and
 * decode them. The tests at the end need no queue: they check that PNG and JPEG pictures can be
 * read in bands of rows and that broken ones are refused with a reason.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdio.h>
// INT32 comes from the platform's base types, not from the JPEG library.
#define XMD_H
#include <jpeglib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpd.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "platform/unidrv_devmode.h"
#include "platform/unidrv_host.h"
#include "job_reader.h"
#include "test_queue.h"
#include "win32/spooler.h"

namespace unidrv_host_test {

namespace {

constexpr const char16_t* kRecorderDriver = u"TOV Card Recorder";
constexpr const char16_t* kPlainDriver = u"TOV Card Plain";

std::string Fixture(const std::string& name) {
  return (std::filesystem::path(TOV_TEST_DATA_DIR) / name).string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

// A job's DEVMODE: the public part with copies and duplex, then the
// plug-in's private area.
std::vector<BYTE> JobDevMode(SHORT copies, SHORT duplex, const char (&privateArea)[9]) {
  // The record is the public part plus exactly the eight bytes that dmDriverExtra announces. The
  // array parameter of nine takes an eight-character literal with its NUL, and the NUL is not
  // copied.
  std::vector<BYTE> out(sizeof(DEVMODEW) + 8, 0);
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 8;
  dm.dmFields = DM_COPIES | DM_DUPLEX;
  dm.dmCopies = copies;
  dm.dmDuplex = duplex;
  std::memcpy(out.data(), &dm, sizeof(dm));
  std::memcpy(out.data() + sizeof(dm), privateArea, 8);
  return out;
}

// The page images of the port output, decoded by the real libpng.
struct Decoded {
  int width = 0, height = 0;
  std::vector<BYTE> rgb;
  // Channels count in red, green, blue order, the reverse of the drawing surfaces. Rows are packed
  // without padding, so the width alone finds a row.
  BYTE At(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

bool DecodePng(const std::string& bytes, Decoded* out) {
  // libpng comes with the platform library; its simplified reader is enough.
  void* lib = dlopen("libpng16.so.16", RTLD_NOW | RTLD_NOLOAD);
  // The first dlopen only finds a copy that is already in the process; this one loads it if there
  // was none. Looking the functions up by name spares the test from linking against libpng.
  if (!lib) lib = dlopen("libpng16.so.16", RTLD_NOW);
  if (!lib) return false;
  auto begin = reinterpret_cast<int (*)(png_imagep, png_const_voidp, size_t)>(
      dlsym(lib, "png_image_begin_read_from_memory"));
  auto finish = reinterpret_cast<int (*)(png_imagep, png_const_colorp, void*, png_int_32, void*)>(
      dlsym(lib, "png_image_finish_read"));
  auto release = reinterpret_cast<void (*)(png_imagep)>(dlsym(lib, "png_image_free"));
  if (!begin || !finish || !release) return false;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!begin(&image, bytes.data(), bytes.size())) return false;
  // The order matters: reading the header fills in the size and the file's own format, then the
  // format is overridden, and only then does PNG_IMAGE_SIZE give the right buffer size. Asking for
  // RGB also turns a grey picture into three equal channels, so callers can read either kind in
  // the same way.
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  bool ok = finish(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  release(&image);
  return ok;
}

// Every PNG image of a byte stream, in order.
std::vector<std::string> PngImages(const std::string& stream) {
  std::vector<std::string> out;
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // The end mark is the chunk's type and its checksum, which is constant because the chunk is
  // empty. The zero length in front of it is left out: a literal holding NUL bytes would be cut
  // short when made into a std::string.
  const std::string end = "IEND\xAE\x42\x60\x82";
  size_t at = 0;
  while ((at = stream.find(signature, at)) != std::string::npos) {
    size_t stop = stream.find(end, at);
    // A picture without its end mark is not returned, so a truncated stream shows up as a wrong
    // count in the caller.
    if (stop == std::string::npos) break;
    out.push_back(stream.substr(at, stop + end.size() - at));
    at = stop + end.size();
  }
  return out;
}

// Gives each test two queues made from the same device description: Recorder on LPT1: with the
// recording plug-in, and Plain on LPT2: without it. A test chooses between plug-in and core by the
// printer name alone.
class UnidrvHost : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DriverPackage recorder;
    recorder.name = kRecorderDriver;
    recorder.driverPath = u"unidrv.dll";
    recorder.configFile = u"unidrvui.dll";
    recorder.dataFile = u"recdevice.gpd";
    recorder.dependentFiles = {u"unidrv_recdevice.ini", u"recplugin.dll"};
    recorder.sourceFiles = {Fixture("gpd/recdevice.gpd"), Fixture("unidrv_recdevice.ini")};
    ASSERT_TRUE(recorder_.Install(tovtest::QueueSetup()
                                      .User(tovtest::kAdminUser)
                                      .Package(recorder)
                                      .Queue(u"Recorder")
                                      .Port(u"LPT1:")
                                      .NotOpened()));
    // Only the name and the dependent files differ. With neither the ini nor the plug-in among the
    // dependent files, a device opened on this queue has no plug-in, although the ini is still
    // among the source files.
    platform::DriverPackage plain = recorder;
    plain.name = kPlainDriver;
    plain.dependentFiles = {};
    ASSERT_TRUE(plain_.Install(tovtest::QueueSetup().Package(plain).Queue(u"Plain").Port(u"LPT2:").NotOpened()));
    log_ = root_.path() + "/recplugin.log";
    // The log lies under this test's own root, so calls of different tests do not mix. The
    // variable is set before any test opens a device.
    setenv("TOV_RECPLUGIN_LOG", log_.c_str(), 1);
  }
  // The environment belongs to the whole process, so the variable is taken away again for the
  // tests that follow.
  void TearDown() override { unsetenv("TOV_RECPLUGIN_LOG"); }

  std::vector<std::string> CallsWithoutWrites() {
    std::vector<std::string> out;
    // WritePrinter entries are left out because their number depends on how the output is cut into
    // writes. The bytes themselves are checked at the port.
    for (const auto& line : Lines(tovtest::ReadFileBytes(log_)))
      if (line != "WritePrinter") out.push_back(line);
    return out;
  }

  // Members are destroyed in reverse order, so the root declared first outlives the queues
  // installed under it.
  tovtest::TempRoot root_;
  tovtest::TestQueue recorder_, plain_;
  std::string log_;
};

TEST_F(UnidrvHost, RecordingPluginReceivesTheJobInTheGenericDriversOrder) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Recorder";
  options.devmode = JobDevMode(2, DMDUP_VERTICAL, "JOBDATA!");
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->HasPlugin());
  EXPECT_EQ(device->GdiInfo().szlPhysSize.cx, 400);
  EXPECT_EQ(device->GdiInfo().szlPhysSize.cy, 300);

  ASSERT_TRUE(device->StartDoc(u"Report"));
  // Taken while the device lives, because the captured output is looked up by job number after the
  // device is gone.
  DWORD job = device->JobId();
  for (int page = 1; page <= 2; ++page) {
    ASSERT_TRUE(device->StartPage());
    // RGB puts red in the lowest byte, which is why the log below shows this colour as 0000FF.
    EXPECT_TRUE(device->Paint(RECTL{10, 20, 30, 40}, RGB(255, 0, 0)));
    EXPECT_TRUE(device->LineTo(0, 100, 50, 100, RGB(0, 0, 0)));  // not hooked: the core draws it
    EXPECT_TRUE(device->TextOut(u"Hi", RECTL{100, 100, 120, 110}, RGB(0, 0, 0), [](platform::RasterPage& p) {
      // Stands in for a glyph: it clears only the first byte of pixel 110,105, which is blue in
      // the raster and so channel 2 once the picture is decoded.
      p.bits[static_cast<size_t>(105) * p.stride + 110 * 3] = 0;
    }));
    ASSERT_TRUE(device->SendPage());
  }
  ASSERT_TRUE(device->EndDoc(false));
  // Destroying the device is part of the test: the log's last entries, from DisablePDEV on, are
  // expected in the list below.
  device.reset();

  const std::string jobLine = "DrvStartDoc Report job=" + std::to_string(job);
  // The whole log is compared, order included. Callbacks 1 and 20 come once, after the first
  // DrvStartPage and not at DrvStartDoc; 71 comes with each page and 70 after DrvEndDoc. LineTo
  // leaves no entry. The job's copies reach the plug-in as a number in DrvSendPage, so each page
  // is sent once.
  const std::vector<std::string> expected = {
      "PublishDriverInterface",
      "GetInfo 1",
      "EnableDriver 65536",
      "GetImplementedMethod WritePrinter",
      "DevMode 1",
      "DevMode 2",
      "DevMode 4 JOBDATA!",
      "GetImplementedMethod GetPDEVAdjustment",
      "GetPDEVAdjustment 8 16",
      "EnablePDEV Recorder gdi=1 dev=1 dpi=100 duplex=VERTICAL copies=2 private=JOBDATA!",
      jobLine,
      "DrvStartPage 1 size=400x300",
      "CommandCallback 1",
      "CommandCallback 20",
      "CommandCallback 71",
      "DrvBitBlt 10,20,30,40 rop=F0F0 color=0000FF",
      "DrvTextOut Hi",
      "DrvSendPage 1 copies=2",
      "DrvStartPage 2 size=400x300",
      "CommandCallback 71",
      "DrvBitBlt 10,20,30,40 rop=F0F0 color=0000FF",
      "DrvTextOut Hi",
      "DrvSendPage 2 copies=2",
      "DrvEndDoc 0",
      "CommandCallback 70",
      "DisablePDEV",
      "DisableDriver",
      "Destroyed",
  };
  EXPECT_EQ(CallsWithoutWrites(), expected);

  // Every byte reached the port through the plug-in's WritePrinter: the
  // callbacks' bytes, each page's image and the page-end command.
  std::string output = tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", job));
  auto images = PngImages(output);
  // Two pictures are the two pages, not the two copies.
  ASSERT_EQ(images.size(), 2u);
  std::string skeleton = output;
  // Each picture is replaced by a marker, so that everything around the pictures can be compared
  // byte for byte without fixing the compressed data.
  for (const auto& image : images) skeleton.replace(skeleton.find(image), image.size(), "[PAGE]");
  // The literals are split after \x0C on purpose: C and B are hexadecimal digits, and an unbroken
  // \x0CCB71 would be read as one long escape.
  EXPECT_EQ(skeleton, "CB1;CB20;CB71;[PAGE]\x0C" "CB71;[PAGE]\x0C" "CB70;");

  Decoded page;
  ASSERT_TRUE(DecodePng(images[1], &page));
  EXPECT_EQ(page.width, 400);
  EXPECT_EQ(page.height, 300);
  // The red fill (hooked and passed on), the core's line and the text glyph.
  EXPECT_EQ(page.At(10, 20, 0), 255);
  EXPECT_EQ(page.At(10, 20, 1), 0);
  EXPECT_EQ(page.At(29, 39, 0), 255);
  EXPECT_EQ(page.At(30, 40, 1), 255);  // right and bottom edges are outside
  EXPECT_EQ(page.At(9, 20, 1), 255);
  EXPECT_EQ(page.At(25, 100, 0), 0);
  EXPECT_EQ(page.At(50, 100, 0), 255);  // a line's last point is not drawn
  EXPECT_EQ(page.At(110, 105, 2), 0);
}

TEST_F(UnidrvHost, EscapesReachThePluginsHandlerWithTheirBytes) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Recorder";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Escapes"));
  DWORD job = device->JobId();

  // The zero in the middle shows that the data travels by its length and not as a string. The
  // plug-in answers with the bytes reversed.
  const BYTE in[] = {0x01, 0x02, 0xFE, 0x00, 0x7F};
  BYTE out[5] = {};
  EXPECT_EQ(device->Escape(3883, in, sizeof(in), out, sizeof(out)), 5u);
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{0x7F, 0x00, 0xFE, 0x02, 0x01}));

  // What the plug-in passes on, the core answers: support queries and
  // pass-through bytes (a WORD count first), refusing a count beyond the data.
  const DWORD passthrough = PASSTHROUGH;
  EXPECT_EQ(device->Escape(QUERYESCSUPPORT, &passthrough, sizeof(passthrough), nullptr, 0), 1u);
  const DWORD unknown = 4242;
  EXPECT_EQ(device->Escape(QUERYESCSUPPORT, &unknown, sizeof(unknown), nullptr, 0), 0u);
  // The first two bytes are the count, low byte first: 3, followed by three bytes of data. The
  // answer is the number of data bytes passed on.
  const BYTE raw[] = {3, 0, 'A', 'B', 'C'};
  EXPECT_EQ(device->Escape(PASSTHROUGH, raw, sizeof(raw), nullptr, 0), 3u);
  // The count announces nine bytes where one follows. The call answers 0 and the X must not appear
  // at the port.
  const BYTE overlong[] = {9, 0, 'X'};
  EXPECT_EQ(device->Escape(PASSTHROUGH, overlong, sizeof(overlong), nullptr, 0), 0u);
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();

  auto calls = CallsWithoutWrites();
  std::vector<std::string> escapes;
  for (const auto& c : calls)
    if (c.rfind("DrvEscape", 0) == 0) escapes.push_back(c);
  // Escapes are logged as number and bytes in hexadecimal. QUERYESCSUPPORT is 8 and its DWORD is
  // stored low byte first: 19 gives 13000000 and 4242, which is 0x1092, gives 92100000. Refused
  // requests are logged as well, since the plug-in sees each one before the core answers.
  EXPECT_EQ(escapes, (std::vector<std::string>{"DrvEscape 3883 0102FE007F", "DrvEscape 8 13000000",
                                               "DrvEscape 8 92100000", "DrvEscape 19 0300414243",
                                               "DrvEscape 19 090058"}));
  // No page was started, so the start callbacks 1, 20 and 71 are missing, while the end callback
  // 70 still comes.
  EXPECT_EQ(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", job)), "ABCCB70;");
}

TEST_F(UnidrvHost, WithoutPluginTheCoreWritesPlainRasterPages) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Plain";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  EXPECT_FALSE(device->HasPlugin());
  ASSERT_TRUE(device->StartDoc(u"Plain page"));
  DWORD job = device->JobId();
  ASSERT_TRUE(device->StartPage());
  EXPECT_TRUE(device->Paint(RECTL{0, 0, 400, 10}, RGB(0, 0, 255)));
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();

  std::string output = tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT2:", job));
  auto images = PngImages(output);
  ASSERT_EQ(images.size(), 1u);
  // No plug-in answers the callbacks; only the page and its end command.
  EXPECT_EQ(output, images[0] + "\x0C");
  Decoded page;
  ASSERT_TRUE(DecodePng(images[0], &page));
  // The fill ends before row 10: the last pixel of row 9 is blue, and the first pixel of row 10,
  // checked below, is still white.
  EXPECT_EQ(page.At(399, 9, 2), 255);
  EXPECT_EQ(page.At(399, 9, 0), 0);
  EXPECT_EQ(page.At(0, 10, 0), 255);
}

// The core's picture of each page goes out unless the description says that
// the plug-in sends the raster itself; a monochrome job's picture is grey.
TEST_F(UnidrvHost, TheCoresPagePictureGoesOutOnlyWhenNoPluginSendsTheRaster) {
  // The rows combine a description, a plug-in or none, a colour mode and the pixel depth that the
  // plug-in asks for. With recraster.gpd the picture is left out only when the plug-in is there;
  // without it the core sends its picture after all. A colour type of -1 marks the rows that
  // expect no picture.
  struct Case {
    const char* gpd;
    bool plugin;
    const char* colorMode;
    const char* pluginBits;  // what the plug-in asks of the page, or null
    size_t pictures;
    int pngColorType;  // of the picture: 0 grey, 2 red-green-blue
    std::string skeleton;
  } cases[] = {
      {"recraster.gpd", true, "Color", nullptr, 0, -1, "CB1;CB71;\x0C" "CB70;"},
      {"recraster.gpd", true, "Mono", nullptr, 0, -1, "CB1;CB71;\x0C" "CB70;"},
      {"recraster.gpd", false, "Color", nullptr, 1, 2, "[PAGE]\x0C"},
      {"recgrey.gpd", true, "Mono", nullptr, 1, 0, "CB1;CB71;[PAGE]\x0C" "CB70;"},
      {"recgrey.gpd", false, "Color", nullptr, 1, 2, "[PAGE]\x0C"},
      // A plug-in that asks for eight bits a pixel gets a grey page.
      {"recgrey.gpd", true, "Color", "8", 1, 0, "CB1;CB71;[PAGE]\x0C" "CB70;"},
      {"recgrey.gpd", true, "Color", "24", 1, 2, "CB1;CB71;[PAGE]\x0C" "CB70;"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gpd << (c.plugin ? " with" : " without") << " the plug-in, " << c.colorMode);
    // Each round installs a queue and package of its own, CaseA, CaseB and so on, in the root that
    // all rounds share.
    const std::u16string queue = u"Case" + std::u16string(1, static_cast<char16_t>(u'A' + n));
    const std::u16string port = u"LPT1:";
    ++n;
    platform::DriverPackage package;
    package.name = u"TOV Card Case " + queue;
    package.driverPath = u"unidrv.dll";
    package.configFile = u"unidrvui.dll";
    package.dataFile = platform::FromUtf8(c.gpd);
    package.dependentFiles = {u"recdevice.gpd"};
    // These two files are what turns the same description into a device with a plug-in.
    if (c.plugin) package.dependentFiles.insert(package.dependentFiles.end(), {u"unidrv_recdevice.ini", u"recplugin.dll"});
    package.sourceFiles = {Fixture(std::string("gpd/") + c.gpd), Fixture("gpd/recdevice.gpd"), Fixture("unidrv_recdevice.ini")};
    tovtest::TestQueue installed;
    ASSERT_TRUE(installed.Install(tovtest::QueueSetup().Package(package).Queue(queue).Port(port).NotOpened()));
    platform::UnidrvDeviceOptions options;
    options.printerName = queue;
    options.selections = {{"ColorMode", c.colorMode}};
    if (c.pluginBits) setenv("TOV_RECPLUGIN_BITS", c.pluginBits, 1);
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    // Cleared before the assertion, so that a failed open cannot leave the variable set for
    // whatever runs next. It is needed only while the device opens.
    unsetenv("TOV_RECPLUGIN_BITS");
    ASSERT_TRUE(device) << error;
    EXPECT_EQ(device->HasPlugin(), c.plugin);
    ASSERT_TRUE(device->StartDoc(u"Pictures"));
    const DWORD job = device->JobId();
    ASSERT_TRUE(device->StartPage());
    EXPECT_TRUE(device->Paint(RECTL{0, 0, 400, 10}, RGB(0, 0, 255)));
    ASSERT_TRUE(device->SendPage());
    ASSERT_TRUE(device->EndDoc(false));
    device.reset();
    std::string output = tovtest::ReadFileBytes(platform::CapturedPortOutput(port, job));
    auto images = PngImages(output);
    ASSERT_EQ(images.size(), c.pictures);
    std::string skeleton = output;
    for (const auto& image : images) skeleton.replace(skeleton.find(image), image.size(), "[PAGE]");
    EXPECT_EQ(skeleton, c.skeleton);
    // With no picture expected, the port's bytes have already been compared and there is nothing
    // to decode.
    if (images.empty()) continue;
    ASSERT_GT(images[0].size(), 25u);
    // Byte 25 is the colour type: 8 bytes of signature, 4 of length, 4 of chunk type, 4 of width,
    // 4 of height and 1 of bit depth come before it. It is read from the file itself because
    // decoding to RGB would hide whether the picture was grey.
    EXPECT_EQ(static_cast<int>(static_cast<BYTE>(images[0][25])), c.pngColorType);
    Decoded page;
    ASSERT_TRUE(DecodePng(images[0], &page));
    // Blue as itself, or as its grey level on a grey page.
    const BYTE blue = c.pngColorType == 0 ? platform::GreyLevel(0, 0, 255) : 255;
    EXPECT_EQ(page.At(399, 9, 2), blue);
    EXPECT_EQ(page.At(0, 10, 0), 255);
  }
}

TEST_F(UnidrvHost, ThePageRasterExistsFromAPagesStartOn) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Plain";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  // A device that records its pages, or has not started one, holds no
  // page-sized raster, and drawing has nowhere to land.
  EXPECT_TRUE(device->Page().bits.empty());
  // The surface already knows its size before a page starts, but has no pixels. Code that draws
  // through it must look at pvScan0, not at the size.
  EXPECT_EQ(device->Surface()->pvScan0, nullptr);
  EXPECT_EQ(device->Surface()->sizlBitmap.cx, 400);
  EXPECT_FALSE(device->Paint(RECTL{0, 0, 10, 10}, RGB(0, 0, 0)));
  ASSERT_TRUE(device->StartDoc(u"Raster"));
  EXPECT_TRUE(device->Page().bits.empty());
  ASSERT_TRUE(device->StartPage());
  // 400 pixels of three bytes make 1200 bytes a row, already a multiple of four, times 300 rows.
  EXPECT_EQ(device->Page().bits.size(), static_cast<size_t>(1200) * 300);
  EXPECT_NE(device->Surface()->pvScan0, nullptr);
  EXPECT_TRUE(device->Paint(RECTL{0, 0, 10, 10}, RGB(0, 0, 0)));
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
}

TEST_F(UnidrvHost, TheCoreDrawsTextInItsBrushAndStrokesOnePixelWide) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Plain";
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Text and lines"));
  ASSERT_TRUE(device->StartPage());
  // Two glyph boxes in the brush's red on a blue opaque box.
  const RECTL box{10, 10, 60, 40};
  // With an empty drawing function the core paints a box for each character. The 20 pixel wide
  // rectangle is shared by two characters, so the second box begins near x = 30, with a gap before
  // it.
  EXPECT_TRUE(device->TextOut(u"Hi", RECTL{20, 20, 40, 30}, RGB(255, 0, 0), {}, &box, RGB(0, 0, 255)));
  // The core's own stroke is one pixel wide, whatever the pen's width.
  EXPECT_TRUE(device->StrokeLine(0, 100, 399, 100, RGB(0, 0, 0), LA_GEOMETRIC, 7));
  const platform::RasterPage& page = device->Page();
  // Builds red-green-blue from the raster's blue-green-red bytes, so blue reads as 0x0000FF here,
  // the opposite of a COLORREF.
  auto pixel = [&](LONG x, LONG y) {
    const BYTE* p = page.bits.data() + y * page.stride + x * 3;
    return (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
  };
  EXPECT_EQ(pixel(12, 12), 0x0000FFu);  // the opaque box
  EXPECT_EQ(pixel(21, 25), 0xFF0000u);  // the first glyph
  EXPECT_EQ(pixel(29, 25), 0x0000FFu);  // the gap between the glyphs
  EXPECT_EQ(pixel(31, 25), 0xFF0000u);  // the second glyph
  EXPECT_EQ(pixel(200, 100), 0u);
  // Rows 99 and 101 stay white, so the pen width of 7 had no effect on the core's stroke.
  EXPECT_EQ(pixel(200, 99), 0xFFFFFFu);
  EXPECT_EQ(pixel(200, 101), 0xFFFFFFu);
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
}

TEST_F(UnidrvHost, OpenRefusesUnknownQueuesAndOptions) {
  DWORD error = 0;
  platform::UnidrvDeviceOptions missing;
  missing.printerName = u"Nowhere";
  EXPECT_FALSE(platform::UnidrvDevice::Open(missing, &error));
  EXPECT_NE(error, (DWORD)ERROR_SUCCESS);

  platform::UnidrvDeviceOptions badOption;
  badOption.printerName = u"Plain";
  // The feature exists but the option does not; Open refuses it instead of falling back to the
  // default.
  badOption.selections = {{"Duplex", "SIDEWAYS"}};
  EXPECT_FALSE(platform::UnidrvDevice::Open(badOption, &error));
  EXPECT_EQ(error, (DWORD)ERROR_INVALID_PARAMETER);

  // Page calls outside a document fail instead of writing to no job.
  platform::UnidrvDeviceOptions plain;
  plain.printerName = u"Plain";
  auto device = platform::UnidrvDevice::Open(plain, &error);
  ASSERT_TRUE(device);
  // The device is open but StartDoc was not called, so none of the three page and document calls
  // may succeed.
  EXPECT_FALSE(device->StartPage());
  EXPECT_FALSE(device->SendPage());
  EXPECT_FALSE(device->EndDoc(false));
}

}  // namespace

namespace {

TEST_F(UnidrvHost, PlainRasterPagesAreRepeatedForTheJobsCopies) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Plain";
  options.devmode = JobDevMode(3, 1, "IGNORED!");
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Copies"));
  DWORD job = device->JobId();
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();
  std::string output = tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT2:", job));
  auto images = PngImages(output);
  ASSERT_EQ(images.size(), 3u);
  // Without a plug-in the core itself repeats the picture for the copies, while the page's end
  // command comes only once. With the recorder plug-in the picture goes out once and the count is
  // passed along.
  EXPECT_EQ(output, images[0] + images[0] + images[0] + "\x0C");
}

}  // namespace

namespace {

TEST_F(UnidrvHost, ResetBetweenPagesMovesThePluginsStateToANewPdev) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Recorder";
  options.devmode = JobDevMode(2, DMDUP_VERTICAL, "JOBDATA!");
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->StartDoc(u"Reset"));
  ASSERT_TRUE(device->StartPage());
  // Refused while a page is open, and without a trace: INPAGE!! appears nowhere in the calls
  // compared below.
  EXPECT_FALSE(device->Reset(JobDevMode(1, 1, "INPAGE!!")));  // only between pages
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->Reset(JobDevMode(1, 1, "SECOND!!")));
  ASSERT_TRUE(device->StartPage());
  ASSERT_TRUE(device->SendPage());
  ASSERT_TRUE(device->EndDoc(false));
  device.reset();

  auto calls = CallsWithoutWrites();
  // The calls up to the first page's end are covered by an earlier test, so only what follows them
  // is compared. The assertion on the iterator has to come before first + 1 is formed.
  auto first = std::find(calls.begin(), calls.end(), "DrvSendPage 1 copies=2");
  ASSERT_NE(first, calls.end());
  std::vector<std::string> after(first + 1, calls.end());
  // The new PDEV is enabled first, then ResetPDEV sees the old and new private data together, and
  // only then is the old one disabled; in another order the plug-in could not carry its state
  // over. The job goes on: the page number continues at 2, and callbacks 1 and 20 are not sent
  // again. The second DisablePDEV belongs to the new PDEV.
  EXPECT_EQ(after, (std::vector<std::string>{
                       "DevMode 1",
                       "DevMode 2",
                       "DevMode 4 SECOND!!",
                       "GetImplementedMethod GetPDEVAdjustment",
                       "GetPDEVAdjustment 8 16",
                       "EnablePDEV Recorder gdi=1 dev=1 dpi=100 duplex=NONE copies=1 private=SECOND!!",
                       "ResetPDEV old=JOBDATA! new=SECOND!!",
                       "DisablePDEV",
                       "DrvStartPage 2 size=400x300",
                       "CommandCallback 71",
                       "DrvSendPage 2 copies=1",
                       "DrvEndDoc 0",
                       "CommandCallback 70",
                       "DisablePDEV",
                       "DisableDriver",
                       "Destroyed",
                   }));
}

}  // namespace

namespace {

TEST_F(UnidrvHost, DeviceFontCommandsGoToThePluginOrStraightToTheJob) {
  // The same command takes two ways: the recorder receives it and writes its own FONT bytes, while
  // the plain device puts the text into the job unchanged, the #HEIGHT part included.
  struct Case {
    const char16_t* queue;
    const char* port;
    std::string expected;
  } cases[] = {
      {u"Recorder", "LPT1:", "FONT(s#HEIGHTV;CB70;"},
      {u"Plain", "LPT2:", "(s#HEIGHTV\x0C"},
  };
  for (const Case& c : cases) {
    platform::UnidrvDeviceOptions options;
    options.printerName = c.queue;
    DWORD error = 0;
    auto device = platform::UnidrvDevice::Open(options, &error);
    ASSERT_TRUE(device) << error;
    EXPECT_FALSE(device->SendFontCommand("(s#HEIGHTV", 1200));  // no job yet
    ASSERT_TRUE(device->StartDoc(u"Fonts"));
    DWORD job = device->JobId();
    ASSERT_TRUE(device->SendFontCommand("(s#HEIGHTV", 1200));
    // Compared as strings, because == on two char16_t pointers would compare addresses.
    if (std::u16string(c.queue) == u"Plain") {
      // The plain device still ends its (empty) document normally.
      ASSERT_TRUE(device->StartPage());
      ASSERT_TRUE(device->SendPage());
    }
    ASSERT_TRUE(device->EndDoc(false));
    device.reset();
    std::string output = tovtest::ReadFileBytes(platform::CapturedPortOutput(platform::FromUtf8(c.port), job));
    // The plain queue's page picture is cut out, which leaves the font command and the page's form
    // feed. The recorder's job has no page and so only its end callback.
    for (const auto& image : PngImages(output)) output.erase(output.find(image), image.size());
    EXPECT_EQ(output, c.expected);
  }
  auto calls = CallsWithoutWrites();
  // Of the two queues only the recorder writes this log, and the height must arrive there as it
  // was given.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SendFontCmd (s#HEIGHTV height=1200"), calls.end());
}

}  // namespace

namespace {

TEST_F(UnidrvHost, DriverServicesAnswerSettingsAndStandardVariables) {
  platform::UnidrvDeviceOptions options;
  options.printerName = u"Plain";
  options.devmode = JobDevMode(3, DMDUP_VERTICAL, "IGNORED!");
  DWORD error = 0;
  auto device = platform::UnidrvDevice::Open(options, &error);
  ASSERT_TRUE(device) << error;
  PDEVOBJ devobj = device->DevObj();
  DRVPROCS* procs = devobj->pDrvProcs;
  // The calls below go through this table, as a plug-in's would, so a missing entry has to stop
  // the test here.
  ASSERT_TRUE(procs && procs->DrvGetDriverSetting && procs->DrvGetStandardVariable && procs->DrvWriteSpoolBuf);

  // needed counts the terminating NUL: VERTICAL has eight letters and needs nine bytes, so a
  // buffer of eight is refused, still told 9, and left empty. An unknown name is refused with 0,
  // which is how a caller can tell it from a buffer that is too small.
  struct Setting {
    const char* feature;
    DWORD size;
    BOOL ok;
    DWORD needed;
    const char* value;
  } settings[] = {
      {"Duplex", 64, TRUE, 9, "VERTICAL"},   // from the job's DEVMODE
      {"PaperSize", 64, TRUE, 5, "CARD"},    // the description file's default
      {"JXPDLType", 64, TRUE, 7, "RASTER"},  // a driver keyword
      {"Duplex", 8, FALSE, 9, ""},           // one byte short of the terminator
      {"NoSuchFeature", 64, FALSE, 0, ""},
  };
  for (const Setting& s : settings) {
    // Cleared for each round, so that a refused call that writes nothing compares equal to the
    // empty string.
    char out[64] = {};
    DWORD needed = 0, count = 0;
    EXPECT_EQ(procs->DrvGetDriverSetting(devobj, s.feature, out, s.size, &needed, &count), s.ok) << s.feature;
    EXPECT_EQ(needed, s.needed) << s.feature;
    EXPECT_STREQ(out, s.value) << s.feature;
  }

  // Paper sizes are expected in units of 1200 to the inch: 400 pixels at 100 dots per inch are 4
  // inches and give 4800, and 300 pixels give 3600. The copies come from the job's DEVMODE.
  struct Variable {
    DWORD id;
    LONG value;
  } variables[] = {{SVI_COPIES, 3}, {SVI_TEXTXRES, 100}, {SVI_TEXTYRES, 100}, {SVI_PHYSPAPERWIDTH, 4800},
                   {SVI_PHYSPAPERLENGTH, 3600}};
  for (const Variable& v : variables) {
    LONG value = -1;
    DWORD needed = 0;
    EXPECT_TRUE(procs->DrvGetStandardVariable(devobj, v.id, &value, sizeof(value), &needed)) << v.id;
    EXPECT_EQ(value, v.value) << v.id;
  }
  SHORT small = 0;
  DWORD needed = 0;
  // The value is a LONG of four bytes and the SHORT offers two, so the call fails and reports the
  // size it needs.
  EXPECT_FALSE(procs->DrvGetStandardVariable(devobj, SVI_COPIES, &small, sizeof(small), &needed));
  EXPECT_EQ(needed, 4u);

  // Nothing is written before the job exists.
  EXPECT_EQ(procs->DrvWriteSpoolBuf(devobj, const_cast<char*>("x"), 1), 0u);
}

// The printer's own options come from the queue's device settings, whatever
// a document's DEVMODE carries for them: a sheet of the document only ever
// holds them at the values it last saw (often the file's defaults).
TEST_F(UnidrvHost, InstallableOptionsComeFromTheQueueNotTheDocument) {
  platform::DriverPackage options;
  options.name = u"TOV Card Options";
  options.driverPath = u"unidrv.dll";
  options.configFile = u"unidrvui.dll";
  options.dataFile = u"uidevice.gpd";
  options.sourceFiles = {Fixture("gpd/uidevice.gpd")};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(options).Queue(u"Options").Port(u"LPT3:").NotOpened()));
  std::string error;
  auto gpd = platform::GpdFile::Load(Fixture("gpd/uidevice.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_DUPLEX;
  dm.dmDuplex = DMDUP_VERTICAL;
  // The document says NOTINSTALLED from beginning to end, so any change in the answers below has
  // to come from the queue or from the caller.
  const std::vector<BYTE> document =
      platform::BuildUnidrvDevmode(dm, *gpd, platform::UnidrvPersonality::Gpd,
                                   {{"Duplex", "VERTICAL"}, {"DuplexUnit", "NOTINSTALLED"}}, 0);

  // Opens a new device for each question, so that the queue's settings are read as they are at
  // that moment. Failures come back as text and so show up in the comparison.
  auto read = [&](const platform::GpdSelections& selections) -> std::string {
    platform::UnidrvDeviceOptions open;
    open.printerName = u"Options";
    open.devmode = document;
    open.selections = selections;
    DWORD code = 0;
    auto device = platform::UnidrvDevice::Open(open, &code);
    if (!device) return "open failed " + std::to_string(code);
    PDEVOBJ devobj = device->DevObj();
    char out[64] = {};
    DWORD needed = 0, count = 0;
    if (!devobj->pDrvProcs->DrvGetDriverSetting(devobj, "DuplexUnit", out, sizeof out, &needed, &count))
      return "unread";
    return out;
  };
  // Without device settings, the file's default.
  EXPECT_EQ(read({}), "NOTINSTALLED");
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Options"), &printer, &administer));
  // Name and value each end in a NUL, and the literal's own NUL closes the list: 10 + 1 + 9 + 1 +
  // 1 = 22 bytes. sizeof keeps that last one; strlen would stop after the name.
  static const char kInstalled[] = "DuplexUnit\0INSTALLED\0";  // with the list's closing NUL
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<char*>(kInstalled)), sizeof kInstalled),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(printer);
  // The same document as before, now overruled by the queue's setting.
  EXPECT_EQ(read({}), "INSTALLED");
  // A caller that names the option explicitly still decides.
  EXPECT_EQ(read({{"DuplexUnit", "NOTINSTALLED"}}), "NOTINSTALLED");
}

}  // namespace

namespace {

// A page raster of a gradient, colour or grey.
platform::RasterPage Gradient(LONG width, LONG height, LONG bytesPerPixel) {
  platform::RasterPage page;
  page.width = width;
  page.height = height;
  page.bytesPerPixel = bytesPerPixel;
  // Rounds a row up to a multiple of four: 301 pixels of three bytes make 903 and a stride of 904;
  // in grey, 301 becomes 304. The padding bytes stay zero.
  page.stride = (width * bytesPerPixel + 3) & ~3;
  page.bits.assign(static_cast<size_t>(page.stride) * height, 0);
  // Neighbouring bytes differ by 7 and neighbouring rows by 3, so a band that is shifted, repeated
  // or left out changes the result.
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width * bytesPerPixel; ++x)
      page.bits[static_cast<size_t>(y) * page.stride + x] = static_cast<BYTE>((x * 7 + y * 3) & 0xFF);
  return page;
}

TEST(RasterPngBands, APictureIsReadInBoundedBandsThatMakeUpTheWholeDecode) {
  // The sizes cover a short last band (1000 rows are 15 bands of 64 and one of 40), a picture
  // smaller than one band, and bands of a single row.
  struct Case {
    LONG width, height, bytesPerPixel, bandRows;
  } cases[] = {{301, 1000, 3, 64}, {301, 1000, 1, 64}, {50, 10, 3, 64}, {7, 129, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bytesPerPixel << " bands of "
                                    << c.bandRows);
    const std::vector<BYTE> png = platform::EncodeRasterPng(Gradient(c.width, c.height, c.bytesPerPixel), 600);
    platform::RasterPage whole;
    ASSERT_TRUE(platform::DecodeRasterPng(png, &whole));
    std::vector<BYTE> rows;
    LONG next = 0;
    size_t largest = 0;
    ASSERT_TRUE(platform::ReadRasterPngBands(png, c.bandRows, [&](const platform::RasterPage& band, LONG top,
                                                                   LONG imageHeight) {
      // Bands must follow each other without gap or overlap: each one starts where the last ended.
      EXPECT_EQ(top, next);
      EXPECT_EQ(imageHeight, c.height);
      EXPECT_EQ(band.width, c.width);
      EXPECT_LE(band.height, c.bandRows);
      largest = std::max(largest, band.bits.size());
      // Copies the pixels without the padding of the row. Three bytes a pixel hold for the grey
      // case too, because bands are delivered in three channels.
      for (LONG y = 0; y < band.height; ++y)
        rows.insert(rows.end(), band.bits.begin() + y * band.stride, band.bits.begin() + y * band.stride + c.width * 3);
      next = top + band.height;
      return true;
    }));
    EXPECT_EQ(next, c.height);
    // Never more than one band of pixels held at a time.
    EXPECT_LE(largest, static_cast<size_t>(whole.stride) * static_cast<size_t>(std::min(c.bandRows, c.height)));
    // The decode in one piece is the yardstick; both the bands from memory and those from the file
    // must add up to it.
    std::vector<BYTE> expected;
    for (LONG y = 0; y < whole.height; ++y)
      expected.insert(expected.end(), whole.bits.begin() + y * whole.stride, whole.bits.begin() + y * whole.stride + c.width * 3);
    EXPECT_EQ(rows, expected);

    // The same bands straight from the file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("tov_raster_bands_" + std::to_string(::getpid()) + ".png");
    // The temporary stream closes at the end of the statement, so the whole picture is on disk
    // before it is read. The process id in the name keeps test runs at the same time apart.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::vector<BYTE> fromFile;
    ASSERT_TRUE(platform::ReadRasterPngFileBands(file, c.bandRows, [&](const platform::RasterPage& band, LONG, LONG) {
      EXPECT_LE(band.height, c.bandRows);
      for (LONG y = 0; y < band.height; ++y)
        fromFile.insert(fromFile.end(), band.bits.begin() + y * band.stride, band.bits.begin() + y * band.stride + c.width * 3);
      return true;
    }));
    std::filesystem::remove(file);
    EXPECT_EQ(fromFile, expected);
  }
}

TEST(RasterPngBands, ABrokenOffPictureOrAStoppedReadingFails) {
  std::vector<BYTE> png = platform::EncodeRasterPng(Gradient(100, 300, 3), 600);
  const auto any = [](const platform::RasterPage&, LONG, LONG) { return true; };
  int bands = 0;
  // Stopped by the caller: the caller knows why.
  std::string why;
  // The third call answers false and no fourth may follow. The reason stays empty, which tells a
  // reading stopped by its caller from a broken picture.
  EXPECT_FALSE(platform::ReadRasterPngBands(png, 10, [&](const platform::RasterPage&, LONG, LONG) { return ++bands < 3; },
                                            &why));
  EXPECT_EQ(bands, 3);
  EXPECT_EQ(why, "");
  // Bad data past the header: the library's word on it.
  std::vector<BYTE> garbled = png;
  const size_t data = size_t(std::search(png.begin(), png.end(), "IDAT", "IDAT" + 4) - png.begin());
  ASSERT_LT(data + 200, png.size());
  // The damage starts 40 bytes past the chunk's type, so the header and the start of the data stay
  // readable and the failure comes while rows are being decoded.
  for (size_t i = data + 40; i < data + 200; ++i) garbled[i] ^= 0x5A;
  EXPECT_FALSE(platform::ReadRasterPngBands(garbled, 10, any, &why));
  // rfind with position 0 tests for a prefix; the library's own words after the bracket are left
  // open.
  EXPECT_EQ(why.rfind("its picture data is damaged (", 0), 0u) << why;
  // Every row there, the end mark not.
  const std::vector<BYTE> unended(png.begin(), png.end() - 12);
  // The last 12 bytes are the end chunk: four of length, four of type, no data and four of
  // checksum. All 300 rows can be read and the answer is still false, so bands already handed out
  // do not prove that the picture was complete.
  EXPECT_FALSE(platform::ReadRasterPngBands(unended, 10, any, &why));
  EXPECT_EQ(why, "the file ends after its last row, before its end mark");
  // Broken off: the first row that cannot be read, of the picture's 300.
  png.resize(png.size() / 2);
  EXPECT_FALSE(platform::ReadRasterPngBands(png, 10, any, &why));
  std::smatch at;
  // regex_match has to cover the whole message, so nothing may stand before or after it. The row
  // number depends on the compression and is only checked to lie within the picture.
  ASSERT_TRUE(std::regex_match(why, at, std::regex("the file ends before row ([0-9]+) of 300"))) << why;
  EXPECT_GE(std::stoi(at[1]), 1);
  EXPECT_LT(std::stoi(at[1]), 300);
  // Three bytes are too few even for the signature, which gives another reason than a picture that
  // breaks off.
  EXPECT_FALSE(platform::ReadRasterPngBands({1, 2, 3}, 10, any, &why));
  EXPECT_EQ(why, "it is not a PNG picture");
}

// A JPEG file of `components` (1 grey, 3 colour, 4 CMYK) with four flat
// quarters: red, green over blue, yellow (their grey levels for a grey one).
std::filesystem::path WriteQuartersJpeg(const std::string& name, int components, int width, int height) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tov_jpeg_" + name + "_" + std::to_string(::getpid()) + ".jpg");
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return {};
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  // The error handler has to be in place before jpeg_create_compress, which can already report
  // errors through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // Takes its defaults from in_color_space, so the colour space is set before this call; the
  // quality comes after it, because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  static const BYTE kRgb[4][3] = {{230, 20, 20}, {20, 200, 20}, {20, 20, 230}, {240, 220, 20}};
  std::vector<BYTE> row(size_t(width) * size_t(components));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Doubling before the division gives 0 or 1 for each direction, and together the quarter's
      // index: in a 40 x 32 picture, pixel 30,10 has 20 / 32 = 0 and 60 / 40 = 1, so index 1,
      // green.
      const BYTE* c = kRgb[(y * 2 / height) * 2 + x * 2 / width];
      BYTE* p = row.data() + size_t(x) * size_t(components);
      // The weights add up to 256, so the shift by eight divides by their sum. The red quarter
      // gives (230 * 77 + 20 * 150 + 20 * 29) >> 8 = 83.
      if (components == 1) p[0] = BYTE((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8);
      else for (int k = 0; k < components; ++k) p[k] = k < 3 ? c[k] : 0;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
  return file;
}

// A JPEG reads in the bands a PNG does: blue-green-red rows from the top,
// at most the asked rows a band, each quarter in its colour; a grey one
// with its grey in the three channels.
TEST(RasterJpegBands, GreyAndColourPicturesReadInBandsFromTheTop) {
  // Of the 32 rows, bands of 7 leave a last one of 4 and bands of 5 a last one of 2; 1000 asks for
  // more rows than there are and has to give one band.
  struct Case {
    const char* name;
    int components;
    LONG bandRows;
  } cases[] = {{"colour", 3, 7}, {"colour_one_band", 3, 1000}, {"grey", 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = 40, height = 32;
    const std::filesystem::path file = WriteQuartersJpeg(c.name, c.components, width, height);
    ASSERT_FALSE(file.empty());
    LONG w = 0, h = 0;
    ASSERT_TRUE(platform::ReadJpegFileSize(file, &w, &h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    std::vector<BYTE> pixels;  // blue-green-red, row after row
    LONG next = 0;
    ASSERT_TRUE(platform::ReadRasterJpegFileBands(file, c.bandRows, [&](const platform::RasterPage& band, LONG top,
                                                                         LONG imageHeight) {
      EXPECT_EQ(top, next);
      EXPECT_EQ(imageHeight, height);
      EXPECT_EQ(band.width, width);
      EXPECT_LE(band.height, c.bandRows);
      for (LONG y = 0; y < band.height; ++y)
        pixels.insert(pixels.end(), band.bits.begin() + y * band.stride, band.bits.begin() + y * band.stride + width * 3);
      next = top + band.height;
      return true;
    }));
    std::filesystem::remove(file);
    // Fatal, because the pixel lookups below rely on every row having been collected.
    ASSERT_EQ(next, height);
    // The colours of the written quarters with their bytes reversed, as the bands deliver them.
    static const int kBgr[4][3] = {{20, 20, 230}, {20, 200, 20}, {230, 20, 20}, {20, 220, 240}};
    for (int q = 0; q < 4; ++q) {
      SCOPED_TRACE(q);
      // The middle of each quarter, away from the edges where JPEG blurs one colour into the next:
      // quarter 3 is read at 20 + 10 = 30 and 16 + 8 = 24.
      const int x = (q % 2) * width / 2 + width / 4, y = (q / 2) * height / 2 + height / 4;
      const BYTE* p = pixels.data() + (size_t(y) * width + size_t(x)) * 3;
      const int* e = kBgr[q];
      const int grey = (e[2] * 77 + e[1] * 150 + e[0] * 29) >> 8;
      // JPEG does not keep exact values, so each channel may be off by up to 12. A grey picture
      // must show the same level in all three channels.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.components == 1 ? grey : e[k], 12) << "channel " << k;
    }
  }
}

// A CMYK picture, another kind of file, a broken-off file and a reading the
// caller stops all answer false.
TEST(RasterJpegBands, WhatCannotBeReadWholeFails) {
  const auto any = [](const platform::RasterPage&, LONG, LONG) { return true; };
  LONG w = 0, h = 0;
  // Four components are written without trouble, so the refusal below comes from the reader, for
  // the size as well as for the bands.
  const std::filesystem::path cmyk = WriteQuartersJpeg("cmyk", 4, 16, 16);
  std::string why;
  EXPECT_FALSE(platform::ReadJpegFileSize(cmyk, &w, &h));
  EXPECT_FALSE(platform::ReadRasterJpegFileBands(cmyk, 4, any, &why));
  EXPECT_EQ(why, "its colours are neither grey nor RGB");
  std::filesystem::remove(cmyk);

  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("tov_jpeg_png_" + std::to_string(::getpid()) + ".png");
  const std::vector<BYTE> pngBytes = platform::EncodeRasterPng(Gradient(16, 16, 3), 600);
  // A complete, valid PNG, so that it is turned down for its kind and not for being damaged.
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(pngBytes.data()), std::streamsize(pngBytes.size()));
  EXPECT_FALSE(platform::ReadJpegFileSize(png, &w, &h));
  EXPECT_FALSE(platform::ReadRasterJpegFileBands(png, 4, any, &why));
  EXPECT_EQ(why, "it is not a JPEG picture");
  std::filesystem::remove(png);

  const std::filesystem::path colour = WriteQuartersJpeg("cut", 3, 512, 512);
  int bands = 0;
  // Called without a place for the reason, which may be left out. As with PNG, the third answer
  // ends the reading.
  EXPECT_FALSE(platform::ReadRasterJpegFileBands(colour, 8, [&](const platform::RasterPage&, LONG, LONG) { return ++bands < 3; }));
  EXPECT_EQ(bands, 3);
  // Cut inside its picture data: the library would fill the rest with grey.
  std::filesystem::resize_file(colour, std::filesystem::file_size(colour) * 3 / 4);
  // The header at the front survives the cut, so the size can still be read. A size that is
  // answered does not mean that the rows are all there.
  EXPECT_TRUE(platform::ReadJpegFileSize(colour, &w, &h));
  EXPECT_FALSE(platform::ReadRasterJpegFileBands(colour, 8, any, &why));
  std::smatch at;
  ASSERT_TRUE(std::regex_match(why, at, std::regex("the file ends before row ([0-9]+) of 512"))) << why;
  // Some rows must have been readable before the cut, and fewer than all 512, so the reader has
  // noticed the missing rest.
  EXPECT_GT(std::stoi(at[1]), 1);
  EXPECT_LT(std::stoi(at[1]), 512);
  std::filesystem::remove(colour);
}

}  // namespace

}  // namespace unidrv_host_test
