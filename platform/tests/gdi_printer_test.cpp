/*
 * Prints pages through GDI and GDI+ onto test queues, then reads back what the port captured and
 * compares single pixels with positions worked out by hand. The fixture installs two queues for
 * the same device description, one plain and one with a recording plug-in, and two tests install a
 * further queue of their own. The job id from StartDocW names the capture, which is read after
 * EndDoc, and FirstPage turns it into an Image to probe. Where the driver calls matter, the tests
 * search the log the plug-in writes at the path given in an environment variable.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "job_reader.h"
#include "test_queue.h"
#include "win32/gdi.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"
#include "win32/gdiplus.h"
#include "platform/paths.h"

namespace gdi_printer_test {

namespace {

// Resolves a name against the test data directory that the build supplies as a macro.
std::string Fixture(const std::string& name) {
  return (std::filesystem::path(TOV_TEST_DATA_DIR) / name).string();
}

// A decoded page: three bytes a pixel in R, G, B order, top row first, with no padding between
// rows.
struct Image {
  int width = 0, height = 0;
  std::vector<BYTE> rgb;
  // Does no range check, so callers must stay inside width and height. In a page 400 wide, pixel
  // (10, 10) starts at byte (10 * 400 + 10) * 3 = 12030. The result compares directly with RGB()
  // values.
  COLORREF At(int x, int y) const {
    const BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// The first page image of a job's port output, decoded by the real libpng.
bool FirstPage(const std::string& stream, Image* out) {
  // The device's own commands may come before the picture, so decoding starts at the eight-byte
  // PNG signature rather than at the start of the stream.
  size_t at = stream.find("\x89PNG\r\n\x1a\n");
  if (at == std::string::npos) return false;
  // The library is opened at run time, so the casts below must spell out the exact signatures; the
  // compiler cannot check them against the symbols.
  void* lib = dlopen("libpng16.so.16", RTLD_NOW);
  if (!lib) return false;
  auto begin = reinterpret_cast<int (*)(png_imagep, png_const_voidp, size_t)>(
      dlsym(lib, "png_image_begin_read_from_memory"));
  auto finish = reinterpret_cast<int (*)(png_imagep, png_const_colorp, void*, png_int_32, void*)>(
      dlsym(lib, "png_image_finish_read"));
  auto release = reinterpret_cast<void (*)(png_imagep)>(dlsym(lib, "png_image_free"));
  // dlsym gives null for a symbol it does not find, so all three are checked before the first
  // call.
  if (!begin || !finish || !release) return false;
  png_image image;
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  // The length passed runs to the end of the stream, an upper limit and not the PNG's own size.
  if (!begin(&image, stream.data() + at, stream.size() - at)) return false;
  // Set after begin, which fills in the format found in the file: from here on libpng converts to
  // 8-bit RGB. PNG_IMAGE_SIZE below depends on this format, so a 400 x 300 page needs 360000
  // bytes.
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 means tightly packed rows, the layout Image::At relies on.
  bool ok = finish(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  release(&image);
  return ok;
}

// Makes the fixed-metric test font. A negative height asks for the em size, not the cell height,
// so -20 is an em of 20 pixels. The caller owns the font and deletes it.
HFONT TestFont(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::u16string face = TOV_TEST_FONT_FACE;
  // Copies no terminator; the zeroed structure supplies it as long as the name is shorter than
  // lfFaceName.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// Gives each test a fresh root with the queues "Plain" on LPT2: and "Recorder" on LPT1:, plus the
// path of the plug-in's log. Both queues use the same device data, so a page should come out alike
// on either; they differ in the plug-in among the dependent files.
class GdiPrinter : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the set-up, and gtest then skips the test body, so tests can count
  // on both queues.
  void SetUp() override {
    platform::DriverPackage plain;
    plain.name = u"TOV Card Plain";
    plain.driverPath = u"unidrv.dll";
    plain.configFile = u"unidrvui.dll";
    plain.dataFile = u"recdevice.gpd";
    plain.sourceFiles = {Fixture("gpd/recdevice.gpd"), Fixture("unidrv_recdevice.ini")};
    ASSERT_TRUE(plain_.Install(
        tovtest::QueueSetup().User(tovtest::kAdminUser).Package(plain).Queue(u"Plain").Port(u"LPT2:").NotOpened()));
    platform::DriverPackage recorder = plain;
    recorder.name = u"TOV Card Recorder";
    recorder.dependentFiles = {u"unidrv_recdevice.ini", u"recplugin.dll"};
    ASSERT_TRUE(
        recorder_.Install(tovtest::QueueSetup().Package(recorder).Queue(u"Recorder").Port(u"LPT1:").NotOpened()));
    log_ = root_.path() + "/recplugin.log";
    // Set before a test creates its first DC, so the plug-in can find the path once it is loaded.
    setenv("TOV_RECPLUGIN_LOG", log_.c_str(), 1);
  }
  // The environment belongs to the whole process; left in place, the variable would point later
  // tests at this test's log.
  void TearDown() override { unsetenv("TOV_RECPLUGIN_LOG"); }
  // Declared before the queues and therefore destroyed after them, so the root outlives what was
  // installed in it.
  tovtest::TempRoot root_;
  tovtest::TestQueue plain_, recorder_;
  std::string log_;
};

TEST_F(GdiPrinter, TestPageShapesAndTextLandAtTheirPixels) {
  HDC hdc = CreateDCW(nullptr, u"Plain", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  EXPECT_EQ(GetDeviceCaps(hdc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSX), 100);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 400);
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALHEIGHT), 300);
  EXPECT_EQ(StartPage(hdc), SP_ERROR);  // no document yet

  // No data type is named, which leaves the choice to the queue; other tests here ask for RAW
  // explicitly.
  DOCINFOW doc{sizeof(DOCINFOW), u"Test page", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);

  // A red rectangle with the black one-pixel outline.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(hdc, red);
  // The right and bottom edges are exclusive: the outline runs over x 10 to 109 and y 10 to 59.
  // That is why the probes expect black at (109, 59), red at (11, 11) and white at (110, 60).
  EXPECT_TRUE(Rectangle(hdc, 10, 10, 110, 60));

  // Text of the fixed-metric font: em 20, advance 10, boxes from y+2 to y+16.
  HFONT font = TestFont(-20);
  SelectObject(hdc, font);
  SetTextColor(hdc, RGB(0, 0, 255));
  SetBkMode(hdc, TRANSPARENT);
  // "A" has its cell at x 200 to 209 and its box at 201 to 208, and "B" starts its box at 211.
  // Down the page the boxes cover y 102 to 115, so the probes at 101 and 116 must be white.
  EXPECT_TRUE(TextOutW(hdc, 200, 100, u"AB", 2));

  // A scaled and moved rectangle, then the saved state back.
  int saved = SaveDC(hdc);
  // SetWorldTransform fails in the default compatible mode, so the mode comes first.
  SetGraphicsMode(hdc, GM_ADVANCED);
  // Scales by 2 and moves by (300, 200): the corners (0, 0) and (10, 10) land at (300, 200) and
  // (320, 220). The last red pixel is (319, 219).
  XFORM xf{2, 0, 0, 2, 300, 200};
  ASSERT_TRUE(SetWorldTransform(hdc, &xf));
  SelectObject(hdc, GetStockObject(NULL_PEN));
  EXPECT_TRUE(Rectangle(hdc, 0, 0, 10, 10));
  // Without this the next fill would still be transformed and its corner (0, 250) would land at
  // (300, 700), off the page. The pen and graphics mode come back too.
  ASSERT_TRUE(RestoreDC(hdc, saved));
  RECT small{0, 250, 5, 255};
  EXPECT_EQ(FillRect(hdc, &small, (HBRUSH)GetStockObject(BLACK_BRUSH)), 1);

  // Clipping cuts a fill at the clip's edge.
  IntersectClipRect(hdc, 0, 0, 50, 300);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT cut{40, 280, 60, 290};
  // The fill asks for x 40 to 59 but the clip ends before 50, so 49 is green and 50 stays white.
  EXPECT_EQ(FillRect(hdc, &cut, green), 1);

  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  SelectObject(hdc, oldBrush);
  // The font is still selected here. An object in use cannot be deleted, so the DC has to go
  // before the DeleteObject calls below can succeed.
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(green));
  EXPECT_TRUE(DeleteObject(font));

  Image page;
  // Read only after EndDoc, when the job is complete; port and job id together pick the capture.
  ASSERT_TRUE(FirstPage(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT2:", job)), &page));
  ASSERT_EQ(page.width, 400);
  ASSERT_EQ(page.height, 300);
  const COLORREF white = RGB(255, 255, 255), black = 0, red_ = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  struct Probe {
    int x, y;
    COLORREF color;
  } probes[] = {
      {10, 10, black}, {109, 59, black}, {50, 30, red_}, {11, 11, red_}, {110, 60, white}, {9, 30, white},
      {205, 110, blue}, {200, 110, white}, {209, 110, white}, {211, 110, blue}, {205, 101, white},
      {205, 102, blue}, {205, 115, blue}, {205, 116, white},
      {300, 200, red_}, {319, 219, red_}, {320, 210, white}, {299, 210, white},
      {0, 250, black}, {4, 254, black}, {5, 254, white},
      {45, 285, RGB(0, 255, 0)}, {49, 285, RGB(0, 255, 0)}, {50, 285, white},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(page.At(p.x, p.y), p.color) << p.x << "," << p.y;
}

// A paper with a printable area: the application's page is that area, its
// origin the area's corner; nothing lands in the margins.
TEST_F(GdiPrinter, APrintableAreaIsThePageAndTheMarginsStayBlank) {
  platform::DriverPackage margins;
  margins.name = u"TOV Card Margins";
  margins.driverPath = u"unidrv.dll";
  margins.configFile = u"unidrvui.dll";
  margins.dataFile = u"recmargins.gpd";
  margins.sourceFiles = {Fixture("gpd/recmargins.gpd"), Fixture("unidrv_recdevice.ini")};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(margins).Queue(u"Margins").Port(u"LPT3:").NotOpened()));
  HDC hdc = CreateDCW(nullptr, u"Margins", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  // What an application reads: the sheet, the area's offset and size, in
  // pixels, and the area in millimetres.
  const struct {
    int index, value;
  } caps[] = {{PHYSICALWIDTH, 400}, {PHYSICALHEIGHT, 300}, {PHYSICALOFFSETX, 20}, {PHYSICALOFFSETY, 30},
              {HORZRES, 360},       {VERTRES, 240},        {DESKTOPHORZRES, 360}, {DESKTOPVERTRES, 240},
              {HORZSIZE, 91},       {VERTSIZE, 60}};
  // The area is the sheet less its offsets on both sides: 400 - 2 * 20 = 360 and 300 - 2 * 30 =
  // 240. At 100 pixels an inch that is 91.44 by 60.96 mm, and the expected 91 and 60 show that the
  // fraction is cut off, not rounded.
  for (const auto& c : caps) EXPECT_EQ(GetDeviceCaps(hdc, c.index), c.value) << c.index;

  DOCINFOW doc{sizeof(DOCINFOW), u"Margins", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  // Black far beyond every edge of the page, then a red corner at its origin.
  RECT all{-500, -500, 1000, 1000}, corner{0, 0, 5, 5};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // With the origin at device (20, 30) this fill would cover the entire sheet, so white margins
  // can only come from clipping to the printable area. It must precede the red corner, which it
  // would otherwise paint over.
  EXPECT_EQ(FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_EQ(FillRect(hdc, &corner, red), 1);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(DeleteObject(red));

  // The red corner covers device x 20 to 24 and y 30 to 34. The area's last pixel is (20 + 360 -
  // 1, 30 + 240 - 1) = (379, 269), which must be black while (380, 150) and (200, 270) are white.
  Image page;
  ASSERT_TRUE(FirstPage(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT3:", job)), &page));
  // The device is sent the whole sheet.
  ASSERT_EQ(page.width, 400);
  ASSERT_EQ(page.height, 300);
  const COLORREF white = RGB(255, 255, 255), black = 0, red_ = RGB(255, 0, 0);
  struct Probe {
    int x, y;
    COLORREF color;
  } probes[] = {
      {0, 0, white},   {19, 150, white}, {200, 29, white}, {380, 150, white}, {200, 270, white}, {399, 299, white},
      {20, 30, red_},  {24, 34, red_},   {26, 36, black},  {379, 269, black}, {200, 150, black}, {20, 269, black},
  };
  for (const Probe& p : probes) EXPECT_EQ(page.At(p.x, p.y), p.color) << p.x << "," << p.y;
}

// Measures on a memory DC, so no job is printed and the results do not depend on a printer's
// resolution.
TEST_F(GdiPrinter, FixedTestFontHasExactMetricsAndInstalledFontsHaveSome) {
  HDC hdc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(hdc);
  HFONT font = TestFont(-20);
  SelectObject(hdc, font);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"Hello", 5, &size));
  // Five characters of advance 10; the height is the ascent of 16 plus the descent of 4.
  EXPECT_EQ(size.cx, 50);
  EXPECT_EQ(size.cy, 20);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(hdc, &tm));
  EXPECT_EQ(tm.tmAscent, 16);
  EXPECT_EQ(tm.tmDescent, 4);
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmAveCharWidth, 10);

  // A font found through fontconfig: wider text measures wider.
  LOGFONTW lf{};
  lf.lfHeight = -24;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT sans = CreateFontIndirectW(&lf);
  SelectObject(hdc, sans);
  SIZE one{}, three{};
  ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"W", 1, &one));
  ASSERT_TRUE(GetTextExtentPoint32W(hdc, u"WWW", 3, &three));
  EXPECT_GT(one.cx, 0);
  // The two pixels of slack allow for rounding when scaled advances are added up.
  EXPECT_NEAR(three.cx, 3 * one.cx, 2);
  EXPECT_GE(three.cy, 24);
  // The sans font is still selected, so the DC goes first; the test font was released when the
  // sans font replaced it.
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(sans));
}

TEST_F(GdiPrinter, BitmapsReachThePageThroughBlitsAndDibs) {
  HDC hdc = CreateDCW(nullptr, u"Plain", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Images", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);

  // A 2 x 2 bottom-up DIB: bottom row blue, green; top row red, black.
  BITMAPINFO bmi{};
  // A positive height makes the rows bottom-up. The image size may be 0 for uncompressed BI_RGB
  // data.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[16] = {255, 0, 0, 0, 255, 0, 0, 0,    // bottom row (BGR), padded to 8
                         0, 0, 255, 0, 0, 0, 0, 0};     // top row
  // Returns the number of source rows, not of device rows. Each source pixel grows to 10 x 10, so
  // red covers (20, 20) to (29, 29), and the first row in memory, blue and green, lands in the
  // lower half from y 30.
  EXPECT_EQ(StretchDIBits(hdc, 20, 20, 20, 20, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);

  // The same picture through a DIB section in a memory DC, copied 1:1.
  HDC mem = CreateCompatibleDC(hdc);
  // Receives a pointer into the section's own memory: it is valid until the section is deleted and
  // must not be freed.
  void* sectionBits = nullptr;
  HBITMAP section = CreateDIBSection(mem, &bmi, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
  ASSERT_TRUE(section);
  // Can be copied as one block because the section was made from the same header and so has the
  // same 8-byte rows.
  std::memcpy(sectionBits, bits, sizeof(bits));
  HGDIOBJ old = SelectObject(mem, section);
  // GetPixel counts from the top, so red here proves the bottom-up rows were understood before
  // anything is copied to the page.
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
  EXPECT_TRUE(BitBlt(hdc, 100, 100, 2, 2, mem, 0, 0, SRCCOPY));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  // Takes the section out of the memory DC, since a selected bitmap cannot be deleted.
  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(section));
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteDC(hdc));

  Image page;
  ASSERT_TRUE(FirstPage(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT2:", job)), &page));
  struct Probe {
    int x, y;
    COLORREF color;
  } probes[] = {
      {20, 20, RGB(255, 0, 0)}, {29, 29, RGB(255, 0, 0)}, {30, 20, 0},           {39, 29, 0},
      {20, 30, RGB(0, 0, 255)}, {30, 30, RGB(0, 255, 0)}, {39, 39, RGB(0, 255, 0)}, {40, 40, RGB(255, 255, 255)},
      {100, 100, RGB(255, 0, 0)}, {101, 100, 0}, {100, 101, RGB(0, 0, 255)}, {101, 101, RGB(0, 255, 0)},
      {102, 101, RGB(255, 255, 255)},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(page.At(p.x, p.y), p.color) << p.x << "," << p.y;
}

// A PNG of the given BGR pixels (one row), written by the real libpng.
std::vector<BYTE> PngRow(const std::vector<BYTE>& rgb) {
  // Gives an empty vector on any failure, which the caller has to check.
  void* lib = dlopen("libpng16.so.16", RTLD_NOW);
  if (!lib) return {};
  auto write = reinterpret_cast<int (*)(png_imagep, void*, png_alloc_size_t*, int, const void*, png_int_32,
                                        const void*)>(dlsym(lib, "png_image_write_to_memory"));
  if (!write) return {};
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  // One row, three bytes a pixel: the six bytes {255, 0, 0, 0, 0, 255} make a picture 2 wide, red
  // then blue.
  image.width = static_cast<png_uint_32>(rgb.size() / 3);
  image.height = 1;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // A null buffer makes libpng report the size it needs; the second call then writes the data.
  if (!write(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
  std::vector<BYTE> out(size);
  if (!write(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  // The second call stores the number of bytes really written, so the buffer is cut to that.
  out.resize(size);
  return out;
}

// A page turned a quarter turn, as the print processor turns pages into the
// cells of a landscape sheet: logical x runs up the device, logical y to the
// right. Each picture is red on its left half and blue on its right, so on
// the device red must lie below blue; text must run upwards; a picture turned
// by another angle covers its parallelogram and not its whole box.
TEST_F(GdiPrinter, AQuarterTurnedWorldTurnsTextPicturesStreamsBlendsAndGradients) {
  // The queue spools EMF: every call is recorded, then played by the print
  // processor onto the device.
  HDC hdc = CreateDCW(nullptr, u"Plain", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Turned", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0), black = 0;
  RECT under{280, 150, 336, 206};  // below the picture turned by 30 degrees
  // Black is laid down first so that a picture wrongly drawn over its whole bounding box would
  // hide it at (282, 152).
  EXPECT_EQ(FillRect(hdc, &under, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  RECT keyed{350, 20, 370, 30};
  // The ground for the colour-keyed copy at the end: where the key is skipped, this black must
  // still show.
  EXPECT_EQ(FillRect(hdc, &keyed, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);

  const int saved = SaveDC(hdc);
  SetGraphicsMode(hdc, GM_ADVANCED);
  // Device x = y + 100 and device y = 250 - x. The logical point (20, 30) lands at (130, 230), and
  // a larger logical x moves up the page.
  const XFORM quarter{0, -1, 1, 0, 100, 250};
  ASSERT_TRUE(SetWorldTransform(hdc, &quarter));
  HFONT font = TestFont(-20);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  SetTextColor(hdc, blue);
  SetBkMode(hdc, TRANSPARENT);
  // The box of "A" covers logical x 1 to 8, which turns into device y 241 to 248, and that of "B"
  // 231 to 238. The probe at y 239 therefore falls into the gap between them.
  EXPECT_TRUE(TextOutW(hdc, 0, 0, u"AB", 2));

  BITMAPINFO bmi{};
  // The height of -1 makes a top-down picture of one row. Its six bytes of colour are padded to
  // eight.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // red, blue (BGR)
  // Logical x 20 to 40 becomes device y 230 up to 210, so the red half is probed at 225 and the
  // blue half at 215.
  EXPECT_EQ(StretchDIBits(hdc, 20, 30, 20, 10, 0, 0, 2, 1, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 1);

  const std::vector<BYTE> png = PngRow({255, 0, 0, 0, 0, 255});
  ASSERT_FALSE(png.empty());
  BITMAPINFO stream{};
  // For a PNG stream the bit count is 0 and the size field must hold the length of the stream,
  // because the bits pointer carries a whole file and not rows.
  stream.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 0, BI_PNG, static_cast<DWORD>(png.size()), 0, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(hdc, 50, 30, 20, 10, 0, 0, 2, 1, png.data(), &stream, DIB_RGB_COLORS, SRCCOPY), 1);

  HDC mem = CreateCompatibleDC(hdc);
  BITMAPINFO bmi32{};
  bmi32.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* sectionBits = nullptr;
  HBITMAP section = CreateDIBSection(mem, &bmi32, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
  ASSERT_TRUE(section);
  const BYTE pixels[8] = {0, 0, 255, 255, 255, 0, 0, 255};
  std::memcpy(sectionBits, pixels, sizeof pixels);
  HGDIOBJ oldBitmap = SelectObject(mem, section);
  // A constant alpha of 255 and no per-pixel alpha make this an opaque copy, so the probes can
  // expect pure red and blue.
  EXPECT_TRUE(AlphaBlend(hdc, 80, 30, 20, 10, mem, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));

  // Vertex colours have 16 bits a channel, so 0xFF00 is full intensity. Logical x 110 to 150
  // becomes device y 140 up to 100, which puts the red end at the bottom.
  TRIVERTEX ends[2] = {{110, 30, 0xFF00, 0, 0, 0}, {150, 40, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT rect{0, 1};
  EXPECT_TRUE(GradientFill(hdc, ends, 2, &rect, 1, GRADIENT_FILL_RECT_H)) << GetLastError();

  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const XFORM turned{float(c), float(s), float(-s), float(c), 300, 150};
  // Replaces the quarter turn instead of adding to it. The 40 x 40 square now has its corners near
  // (300, 150), (335, 170), (315, 205) and (280, 185), and its middle (20, 20) lands at about
  // (307, 177).
  ASSERT_TRUE(SetWorldTransform(hdc, &turned));
  BITMAPINFO one{};
  one.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const BYTE greenBits[4] = {0, 255, 0, 0};
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 40, 40, 0, 0, 1, 1, greenBits, &one, DIB_RGB_COLORS, SRCCOPY), 1);
  // Brings back the untransformed world, so the coordinates from here on are device pixels again.
  ASSERT_TRUE(RestoreDC(hdc, saved));

  // Curves unturned: a round rectangle, the upper half of an ellipse's
  // outline, and its upper right quarter as a pie.
  HBRUSH redBrush = CreateSolidBrush(red), greenBrush = CreateSolidBrush(green);
  HPEN bluePen = CreatePen(PS_SOLID, 1, blue);
  HGDIOBJ oldBrush = SelectObject(hdc, redBrush);
  HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
  // The corners are quarter circles of radius 10, which leaves (201, 21) outside the shape.
  EXPECT_TRUE(RoundRect(hdc, 200, 20, 260, 60, 20, 20));
  SelectObject(hdc, bluePen);
  // Arcs run counter-clockwise by default: from the right end (260, 100) over the top to the left
  // end (200, 100). Swapping the two points would draw the lower half.
  EXPECT_TRUE(Arc(hdc, 200, 70, 260, 130, 260, 100, 200, 100));
  SelectObject(hdc, greenBrush);
  SelectObject(hdc, GetStockObject(NULL_PEN));
  // Counter-clockwise from the right of the centre (300, 100) to its top, so (310, 90) is inside
  // and (290, 110) is not.
  EXPECT_TRUE(Pie(hdc, 270, 70, 330, 130, 330, 100, 300, 70));
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);

  // A colour-keyed copy on a device: the key's pixels leave the page as it was.
  const BYTE keyPixels[8] = {0, 0, 255, 255, 255, 255, 255, 255};  // red, white
  // Overwrites the pixels AlphaBlend used earlier. Its probes still expect red and blue, so the
  // recorded call must hold its own copy of them.
  std::memcpy(sectionBits, keyPixels, sizeof keyPixels);
  // Each source pixel becomes 10 wide: red covers x 350 to 359, and the white key from 360 leaves
  // the black fill visible.
  EXPECT_TRUE(TransparentBlt(hdc, 350, 20, 20, 10, mem, 0, 0, 2, 1, RGB(255, 255, 255))) << GetLastError();

  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  SelectObject(mem, oldBitmap);
  SelectObject(hdc, oldFont);
  EXPECT_TRUE(DeleteObject(section));
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(redBrush));
  EXPECT_TRUE(DeleteObject(greenBrush));
  EXPECT_TRUE(DeleteObject(bluePen));

  Image page;
  ASSERT_TRUE(FirstPage(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT2:", job)), &page));
  const COLORREF white = RGB(255, 255, 255);
  // The arc's outline crosses the top of its box, never its bottom.
  auto blueNear = [&](int x, int y0, int y1) {
    // Accepts blue anywhere between the two rows, both included, since a thin curve may fall a row
    // to either side.
    for (int y = y0; y <= y1; ++y)
      if (page.At(x, y) == blue) return true;
    return false;
  };
  // x 230 is the middle of the arc's box, whose top is at y 70 and bottom at y 130; both windows
  // lie around those rows.
  EXPECT_TRUE(blueNear(230, 68, 73)) << "the arc's top";
  EXPECT_FALSE(blueNear(230, 126, 131)) << "no lower half";
  struct Probe {
    const char* what;
    int x, y;
    COLORREF color;
  } probes[] = {
      // The glyph boxes of "AB" stand one above the other, reading upwards.
      {"first glyph", 108, 245, blue}, {"second glyph", 108, 235, blue}, {"between the glyphs", 108, 239, white},
      {"left of the line", 101, 245, white}, {"where the unturned line would lie", 108, 258, white},
      {"DIB, left half", 135, 225, red}, {"DIB, right half", 135, 215, blue},
      {"PNG stream, left half", 135, 195, red}, {"PNG stream, right half", 135, 185, blue},
      {"alpha blend, left half", 135, 165, red}, {"alpha blend, right half", 135, 155, blue},
      {"turned picture's middle", 307, 177, green}, {"outside the turned picture", 282, 152, black},
      {"keyed copy's red", 355, 25, red}, {"keyed copy's key", 365, 25, black},
      {"round rectangle's middle", 230, 40, red}, {"round rectangle's cut corner", 201, 21, white},
      {"pie's quarter", 310, 90, green}, {"outside the pie's quarter", 290, 110, white},
  };
  for (const Probe& p : probes) EXPECT_EQ(page.At(p.x, p.y), p.color) << p.what << " at " << p.x << "," << p.y;
  // The gradient runs from red at the bottom to blue at the top of its box.
  const COLORREF low = page.At(135, 138), high = page.At(135, 102);
  // The samples lie two pixels inside the ends of a 40-pixel run, so a little of the other colour
  // is mixed in and the limits are loose.
  EXPECT_GT(GetRValue(low), 200);
  EXPECT_LT(GetBValue(low), 60);
  EXPECT_GT(GetBValue(high), 200);
  EXPECT_LT(GetRValue(high), 60);
}

TEST_F(GdiPrinter, ExtEscapeReachesThePluginsHandlerWithItsBytes) {
  HDC hdc = CreateDCW(nullptr, u"Recorder", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  const char in[] = {'\x10', '\x20', '\x30'};
  char out[3] = {};
  // The handler answers with the input bytes reversed, which shows that data travels both ways;
  // the return value is its own.
  EXPECT_EQ(ExtEscape(hdc, 3883, 3, in, 3, out), 3);
  EXPECT_EQ(std::string(out, 3), std::string("\x30\x20\x10", 3));
  // A negative input length must come back as -1.
  EXPECT_EQ(ExtEscape(hdc, 3883, -1, in, 3, out), -1);
  EXPECT_TRUE(DeleteDC(hdc));
  // The plug-in logs the escape number and then the input bytes in hexadecimal.
  EXPECT_NE(tovtest::ReadFileBytes(log_).find("DrvEscape 3883 102030\n"), std::string::npos);

  EXPECT_FALSE(CreateDCW(nullptr, u"No such queue", nullptr, nullptr));
}


TEST_F(GdiPrinter, GdiPlusImagesReachTheRecordingPluginAsAlphaBlendOrStretchBlt) {
  // A 4 x 4 red PNG in the system root, written by libpng.
  std::vector<BYTE> rgba(4 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255, rgba[i + 1] = 0, rgba[i + 2] = 0, rgba[i + 3] = 255;
  // Turns the Windows path into the host's path so libpng can write the file; GDI+ opens the same
  // file below by its Windows name.
  auto file = platform::MapWindowsPath(u"C:\\red.png");
  ASSERT_TRUE(file);
  png_image out;
  std::memset(&out, 0, sizeof out);
  out.version = PNG_IMAGE_VERSION;
  out.width = out.height = 4;
  out.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&out, file->c_str(), 0, rgba.data(), 0, nullptr));

  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  HDC hdc = CreateDCW(nullptr, u"Recorder", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  // A RAW job: the plug-in itself draws, not the journal of an EMF job.
  DOCINFOW doc{sizeof(DOCINFOW), u"Watermark", nullptr, u"RAW", 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  {
    // The inner block destroys the GDI+ objects before the page ends, the DC is deleted and
    // GdiplusShutdown runs; they must not outlive any of these.
    Gdiplus::Graphics g(hdc);
    ASSERT_EQ(g.SetPageUnit(Gdiplus::UnitPixel), Gdiplus::Ok);
    Gdiplus::Image image(u"C:\\red.png");
    ASSERT_EQ(image.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(g.DrawImage(&image, Gdiplus::Rect(10, 10, 40, 40), 0, 0, 4, 4, Gdiplus::UnitPixel, nullptr),
              Gdiplus::Ok);
    Gdiplus::ImageAttributes translucent;
    Gdiplus::ColorMatrix m{};
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
    // The rest of the matrix is the identity, so only alpha changes: opaque pixels become 45
    // percent opaque.
    m.m[3][3] = 0.45f;
    translucent.SetColorMatrix(&m);
    EXPECT_EQ(g.DrawImage(&image, Gdiplus::Rect(100, 100, 40, 40), 0, 0, 4, 4, Gdiplus::UnitPixel, &translucent),
              Gdiplus::Ok);
  }
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
  Gdiplus::GdiplusShutdown(token);

  const std::string log = tovtest::ReadFileBytes(log_);
  // Rect takes a width and height while the log shows edges, so (10, 10, 40, 40) appears as
  // 10,10,50,50. Without attributes the opaque image needs no blending.
  EXPECT_NE(log.find("DrvStretchBlt 10,10,50,50 from 0,0,4,4\n"), std::string::npos) << log;
  // The constant alpha stays at 255 and format=1 marks per-pixel alpha, so the 0.45 is carried in
  // the pixels themselves.
  EXPECT_NE(log.find("DrvAlphaBlend 100,100,140,140 from 0,0,4,4 alpha=255 format=1\n"), std::string::npos) << log;
  // The plug-in passes both on to the core, which draws them on the page.
  Image page;
  ASSERT_TRUE(FirstPage(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", job)), &page));
  EXPECT_EQ(page.At(20, 20), RGB(255, 0, 0));
  const COLORREF blended = page.At(120, 120);
  EXPECT_EQ(GetRValue(blended), 255);
  // Red at 0.45 over white paper leaves 0.55 * 255 = 140.25 of green and blue, while red stays at
  // 255.
  EXPECT_NEAR(GetGValue(blended), 0.55 * 255, 1.0);
  EXPECT_NEAR(GetBValue(blended), 0.55 * 255, 1.0);
  EXPECT_EQ(page.At(141, 141), RGB(255, 255, 255));
}

}  // namespace

namespace {

// One page with a rectangle on a printer DC; the job's id.
int PrintRectanglePage(HDC hdc) {
  DOCINFOW doc{sizeof(DOCINFOW), u"Default", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this function
  // returns the job id.
  EXPECT_GT(job, 0);
  EXPECT_GT(StartPage(hdc), 0);
  EXPECT_TRUE(Rectangle(hdc, 10, 10, 110, 60));
  EXPECT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  return job;
}

std::string EnablePdevLine(const std::string& log) {
  const size_t at = log.find("EnablePDEV ");
  // Cuts out the first such line without its newline, or gives an empty string if there is none.
  // If the newline is missing, substr stops at the end of the log.
  return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

}  // namespace

TEST_F(GdiPrinter, ADcWithoutDevmodePrintsAsWithTheQueuesDefault) {
  // A colour card device: its default DEVMODE prints in colour.
  platform::DriverPackage colour;
  colour.name = u"TOV Card Colour";
  colour.driverPath = u"unidrv.dll";
  colour.configFile = u"unidrvui.dll";
  colour.dataFile = u"reccolour.gpd";
  // The files the device description needs besides its own data file, among them the plug-in,
  // whose log is compared below.
  colour.dependentFiles = {u"recdevice.gpd", u"unidrv_recdevice.ini", u"recplugin.dll"};
  colour.sourceFiles = {Fixture("gpd/reccolour.gpd"), Fixture("gpd/recdevice.gpd"), Fixture("unidrv_recdevice.ini")};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(colour).Queue(u"Colour").Port(u"LPT1:").NotOpened()));

  // Once without a DEVMODE, once with the one the queue gives.
  HDC without = CreateDCW(nullptr, u"Colour", nullptr, nullptr);
  ASSERT_TRUE(without);
  const int first = PrintRectanglePage(without);
  DeleteDC(without);
  const std::string firstLog = tovtest::ReadFileBytes(log_);
  // Clears the log between the runs. EnablePdevLine takes the first match, so an old line would
  // make the comparison pass without looking at the second run.
  std::filesystem::remove(log_);

  // With no buffer and mode 0 the call returns the size needed. That can exceed sizeof(DEVMODEW),
  // since a driver may append private data, hence the byte vector.
  const LONG size = DocumentPropertiesW(nullptr, nullptr, u"Colour", nullptr, nullptr, 0);
  ASSERT_GE(size, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> queueDefault(static_cast<size_t>(size));
  ASSERT_EQ(DocumentPropertiesW(nullptr, nullptr, u"Colour", reinterpret_cast<DEVMODEW*>(queueDefault.data()),
                                nullptr, DM_OUT_BUFFER),  // IDOK
            1);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(queueDefault.data())->dmColor, DMCOLOR_COLOR);
  HDC with = CreateDCW(nullptr, u"Colour", nullptr, reinterpret_cast<DEVMODEW*>(queueDefault.data()));
  ASSERT_TRUE(with);
  const int second = PrintRectanglePage(with);
  DeleteDC(with);
  const std::string secondLog = tovtest::ReadFileBytes(log_);

  // The plug-in sees the same device, and the same bytes reach the port: a
  // colour page (PNG colour type 2).
  EXPECT_FALSE(EnablePdevLine(firstLog).empty());
  EXPECT_EQ(EnablePdevLine(firstLog), EnablePdevLine(secondLog));
  const std::string firstJob = tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", static_cast<DWORD>(first)));
  const size_t png = firstJob.find("\x89PNG");
  ASSERT_NE(png, std::string::npos);
  ASSERT_GT(firstJob.size(), png + 25);
  // The colour type follows 8 bytes of signature, 8 of chunk length and name, 8 of width and
  // height and 1 of bit depth, so it is at offset 25.
  EXPECT_EQ(firstJob[png + 25], 2);
  EXPECT_EQ(firstJob, tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT1:", static_cast<DWORD>(second))));
}

TEST_F(GdiPrinter, LinesOfAWidePenAreAsWideAsItsRectangleEdges) {
  HDC hdc = CreateDCW(nullptr, u"Plain", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Wide lines", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(hdc, wide);
  // Without a fill the inside of the rectangle stays white, so only the edges count as black.
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(Rectangle(hdc, 250, 150, 350, 250));  // edges 5 pixels wide
  EXPECT_TRUE(MoveToEx(hdc, 20, 100, nullptr));
  EXPECT_TRUE(LineTo(hdc, 200, 100));  // level
  EXPECT_TRUE(MoveToEx(hdc, 100, 150, nullptr));
  EXPECT_TRUE(LineTo(hdc, 100, 250));  // upright
  EXPECT_TRUE(MoveToEx(hdc, 150, 150, nullptr));
  EXPECT_TRUE(LineTo(hdc, 200, 200));  // slanted
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  SelectObject(hdc, oldPen);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(DeleteObject(wide));

  Image page;
  ASSERT_TRUE(FirstPage(tovtest::ReadFileBytes(platform::CapturedPortOutput(u"LPT2:", job)), &page));
  const COLORREF white = RGB(255, 255, 255), black = 0;
  // Counts the black pixels of one column, with the end row excluded; the window has to hold a
  // single line for the count to be its width.
  auto column = [&](int x, int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y) n += page.At(x, y) == black;
    return n;
  };
  auto row = [&](int y, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) n += page.At(x, y) == black;
    return n;
  };
  // The window ends at y 169, far above the bottom edge near y 250, so only the top edge is
  // counted.
  EXPECT_EQ(column(300, 140, 170), 5) << "the rectangle's top edge";
  EXPECT_EQ(column(100, 90, 110), 5) << "the level line";
  // Five pixels centred on y 100 are rows 98 to 102, and 103 is the first white one.
  EXPECT_EQ(page.At(100, 98), black);
  EXPECT_EQ(page.At(100, 102), black);
  EXPECT_EQ(page.At(100, 103), white);
  EXPECT_EQ(row(200, 90, 110), 5) << "the upright line";
  // The pen's square swept along a slant covers more than its width.
  EXPECT_GE(row(175, 165, 190), 5) << "the slanted line across a row";
  // A line leaves out its last point: the level one ends before x = 200
  // (the pen's square reaches two pixels beyond its last drawn point).
  EXPECT_EQ(page.At(201, 100), black);
  // The last point drawn is x = 199, so the pen reaches 199 + 2 = 201 and leaves 202 white.
  EXPECT_EQ(page.At(202, 100), white);
}

}  // namespace gdi_printer_test
