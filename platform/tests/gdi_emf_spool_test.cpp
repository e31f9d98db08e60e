// The EMF-mode printer DC: the spool file it writes (checked byte for byte
// against the layout of the EMF and EMF spool formats), the reader's
// refusals, the player's pixels against direct drawing, document events into
// a recording configuration module, and the spool-kind decision.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/emf_spool.h"
#include "platform/identity.h"
#include "platform/spool_data.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/gdi.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"

namespace gdi_emf_spool_test {

namespace emf = platform::emf;

namespace {

std::string Fixture(const std::string& name) {
  return std::string(TOV_TEST_DATA_DIR) + "/" + name;
}

// A file that can't be opened yields an empty list, not an error, so a module that logged nothing
// shows up as a mismatch in the caller's comparison.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Bytes of the expected files, field by field.
struct Out {
  // Grows strictly in call order; nothing is aligned or padded on its own, so each caller writes
  // padding explicitly with zeros or a zero u16.
  std::vector<BYTE> b;
  // Writes the least significant byte first by shifting, whatever the host's byte order. The
  // signature 0x464D4520 becomes 20 45 4D 46. Returning the object lets a record be written as one
  // chain in field order.
  Out& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
    return *this;
  }
  // Two's complement carries negative values through the unsigned path: -20 is written as EC FF FF
  // FF.
  Out& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Out& u16(uint16_t v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
    return *this;
  }
  // Copies the float's bit pattern instead of converting its value, so 1.0f is written as 00 00 80
  // 3F. A plain cast to uint32_t would write 1 and break the transform fields.
  Out& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Out& raw(const std::vector<BYTE>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  Out& u8s(std::initializer_list<BYTE> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Out& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// A negative height asks for that character height, not a cell height. The zeroed structure also
// ends the face name, which must stay shorter than the 32 characters of lfFaceName because the
// copy isn't bounded.
LOGFONTW TestLogFont(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  std::u16string face = TOV_TEST_FONT_FACE;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return lf;
}

// Only orientation and copies are named in dmFields, which leaves the paper, resolution and form
// for the device to fill in; DeviceView adds those to the expected bytes. The queue name must be
// shorter than 32 characters, since the copy into the zeroed dmDeviceName isn't bounded.
DEVMODEW CardDevmode(const std::u16string& queue, short orientation) {
  DEVMODEW dm{};
  std::copy(queue.begin(), queue.end(), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_COPIES;
  dm.dmOrientation = orientation;
  dm.dmCopies = 1;
  return dm;
}

// Takes the 220 bytes of the public structure and nothing behind it. A devmode with a private area
// needs DeviceDevmodeBytes.
std::vector<BYTE> DevmodeBytes(const DEVMODEW& dm) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&dm);
  return std::vector<BYTE>(p, p + sizeof dm);
}

// The DC's DEVMODE as the render core keeps it: the public part, then the
// core's own area: "UNID", version 1, three features, the offset word (20)
// of the plug-in's (empty) area, each feature's option index (the card,
// 100 dpi, the orientation), the pages-per-sheet option (one page) and two
// bytes of padding to a multiple of four.
// The public part the device keeps of an application's DEVMODE on the card
// device: the fields the application named, the description file's defaults
// for the others (the card, 100 dpi) and the paper's own size in tenths of a
// millimetre (4 x 3 inches, as it lies in the tray). Colour and sides hold
// monochrome and one side, unnamed: the file offers no choice of either.
DEVMODEW DeviceView(DEVMODEW dm) {
  // Works on a copy, so a test can go on using the devmode it passed to the DC. The named fields
  // are added to those the application set, not put in their place.
  dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME;
  dm.dmPaperSize = 257;  // the file's first paper without a standard id
  // 4 inches x 254 tenths of a millimetre is 1016, and 3 x 254 is 762. The two aren't swapped for
  // landscape: the same view is expected for both orientations, and only dmOrientation and the
  // private index differ.
  dm.dmPaperWidth = 1016;
  dm.dmPaperLength = 762;
  dm.dmPrintQuality = dm.dmYResolution = 100;
  dm.dmColor = DMCOLOR_MONOCHROME;
  dm.dmDuplex = DMDUP_SIMPLEX;
  const std::u16string form = u"Card";
  std::copy(form.begin(), form.end(), dm.dmFormName);
  return dm;
}

std::vector<BYTE> DeviceDevmodeBytes(DEVMODEW dm, BYTE orientationIndex) {
  // Must be set before the public part is copied out, or the bytes would still declare no private
  // area. 220 public bytes and 20 private ones make the 240 that the devmode records carry.
  dm.dmDriverExtra = 20;
  std::vector<BYTE> out = DevmodeBytes(dm);
  // The orientation's option index sits at byte 14 of this area, behind the indexes of the card
  // and the resolution. The tests pass 0 for portrait and 1 for landscape.
  const BYTE area[20] = {0x55, 0x4E, 0x49, 0x44, 1, 0, 3, 0, 20, 0, 0, 0, 0, 0, orientationIndex, 0, 0, 0, 0, 0};
  out.insert(out.end(), area, area + 20);
  return out;
}

// A page's EMR_HEADER on the card device (100 dpi), and its EMR_EOF.
void PageHeader(Out& o, RECTL bounds, int32_t w, int32_t h, int32_t mmw, int32_t mmh, uint32_t bytes,
                uint32_t records, uint16_t handles) {
  // Type 1 and size 108, then the inclusive bounds of what was drawn. The caller works these out
  // by hand as the union of its records' boxes.
  o.u32(1).u32(108).i32(bounds.left).i32(bounds.top).i32(bounds.right).i32(bounds.bottom);
  // The frame covers the whole page, not the drawing: 400 dots at 100 dpi give 400 x 2540 / 100 =
  // 10160, and 300 dots give 7620.
  o.i32(0).i32(0).i32(w * 2540 / 100).i32(h * 2540 / 100);  // frame, 0.01 mm at 100 dpi
  // The byte count and record count include the header and the EOF record. The handle count
  // includes the reserved slot 0, so a page that creates two objects has 3 and a page that creates
  // none has 1.
  o.u32(0x464D4520).u32(0x00010000).u32(bytes).u32(records).u16(handles).u16(0);
  // The micrometre fields come from the millimetres already cut to whole numbers. 400 dots are
  // 101.6 mm, which is passed as 101 and so gives 101000, not 101600.
  o.u32(0).u32(0).u32(0).i32(w).i32(h).i32(mmw).i32(mmh).u32(0).u32(0).u32(0).i32(mmw * 1000).i32(mmh * 1000);
}
// An EOF without a palette: 20 bytes, no entries, the palette offset 16, and the record's own size
// repeated as the last field so that the file can be read from its end.
void PageEof(Out& o) { o.u32(14).u32(20).u32(0).u32(16).u32(20); }

// A memory DC over a top-down 32-bit DIB section.
struct Raster {
  // The raster owns the DC and the bitmap. The bits belong to the bitmap and are valid only as
  // long as it exists.
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  BYTE* bits = nullptr;
  Raster(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, so the pixel at x, y starts at bits + (y
    // * w + x) * 4, with its bytes in the order blue, green, red, unused.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    SelectObject(dc, bitmap);
    // A new raster starts as white paper. Direct drawing and played pages must begin from the same
    // background, or untouched pixels would count as differences.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Raster() {
    // The DC goes first because a bitmap can't be deleted while it is selected into a DC.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// Gives every test two installed drivers and two queues under its own root. Turner is used for the
// file layout and the events, Recorder where a test needs the log of the rendering plug-in as
// well.
class GdiEmf : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user is set before the packages and queues are installed, so that the installation and
    // the jobs run under one known identity.
    platform::SetCurrentUser({u"tovuser", u"TOVPC", u"S-1-5-21-1-2-3-1001", true});
    platform::DriverPackage turner;
    turner.name = u"TOV Card Turner";
    turner.driverPath = u"unidrv.dll";
    // The configuration module receives the document events and logs them. Both packages name it,
    // because the recorder package starts as a copy of this one.
    turner.configFile = u"cfgrec.dll";
    turner.dataFile = u"cardturn.gpd";
    turner.sourceFiles = {Fixture("gpd/cardturn.gpd"), Fixture("unidrv_recdevice.ini")};
    ASSERT_EQ(platform::InstallDriverPackage(turner), ERROR_SUCCESS);
    // The copy keeps the driver and the configuration module; only the name, the description file
    // and the files that bring in the rendering plug-in are changed.
    platform::DriverPackage recorder = turner;
    recorder.name = u"TOV Card Recorder";
    recorder.dataFile = u"recdevice.gpd";
    recorder.sourceFiles = {Fixture("gpd/recdevice.gpd"), Fixture("unidrv_recdevice.ini")};
    recorder.dependentFiles = {u"unidrv_recdevice.ini", u"recplugin.dll"};
    ASSERT_EQ(platform::InstallDriverPackage(recorder), ERROR_SUCCESS);
    // Printed jobs stay, so their spool files can be read back.
    ASSERT_EQ(platform::AddQueue(u"Turner", u"TOV Card Turner", u"LPT2:", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS),
              ERROR_SUCCESS);
    ASSERT_EQ(platform::AddQueue(u"Recorder", u"TOV Card Recorder", u"LPT1:", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS),
              ERROR_SUCCESS);
    plugin_ = root_.path() + "/recplugin.log";
    events_ = root_.path() + "/cfgrec.log";
    // The recording modules take their log paths from the environment, so these must be set before
    // a test creates its first printer DC.
    setenv("TOV_RECPLUGIN_LOG", plugin_.c_str(), 1);
    setenv("TOV_CFGREC_LOG", events_.c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process. A switch left behind, such as a forced failure
    // or a manual spooler, would change the tests that run after this one.
    for (const char* v : {"TOV_RECPLUGIN_LOG", "TOV_CFGREC_LOG", "TOV_CFGREC_FILTER", "TOV_CFGREC_FAIL",
                          "TOV_CFGREC_LANDSCAPE", "TOV_CFGREC_DRAW", "TOV_SPOOLER"})
      unsetenv(v);
  }

  // The job's spool file, read back through the spooler.
  std::vector<BYTE> SpoolBytes(const std::u16string& queue, int job) {
    // The handle starts as null and is tested before each use, because EXPECT doesn't leave the
    // function. If the job can't be opened the result is an empty vector, which the caller's size
    // check or parse then reports.
    HANDLE r = nullptr;
    // A job is opened by the name of its queue followed by the job number, as in "Turner, Job 3".
    // A handle opened this way can read the job's data back with ReadPrinter.
    std::u16string name = queue + u", Job " + platform::FromUtf8(std::to_string(job));
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &r, nullptr));
    std::vector<BYTE> out;
    BYTE data[4096];
    DWORD got = 0;
    while (r && ReadPrinter(r, data, sizeof data, &got) && got) out.insert(out.end(), data, data + got);
    if (r) ClosePrinter(r);
    return out;
  }

  // Where the job's spool file lies.
  std::string SpoolPath(const std::u16string& queue, int job) {
    // Asks through a job handle, as SpoolBytes does, but returns the file's location. That lets a
    // test look at the file while the job is still being written, map it, or change it.
    HANDLE r = nullptr;
    std::u16string name = queue + u", Job " + platform::FromUtf8(std::to_string(job));
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &r, nullptr));
    std::string path = platform::JobDataPath(r);
    if (r) ClosePrinter(r);
    return path;
  }

  tovtest::TempRoot root_;
  std::string plugin_, events_;
};

const std::u16string kEmf = u"NT EMF 1.008";

// ---- The bytes of a two-page job ----
TEST_F(GdiEmf, TwoPageJobWithResetToLandscapeHasTheLayoutWorkedOutByHand) {
  const DEVMODEW portrait = CardDevmode(u"Turner", DMORIENT_PORTRAIT);
  const DEVMODEW landscape = CardDevmode(u"Turner", DMORIENT_LANDSCAPE);
  // The DC starts in portrait with an explicit devmode. This is the devmode expected in front of
  // page 1.
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, &portrait);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Two", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The right and bottom edges are exclusive, so this box covers 10 to 29 and 20 to 39. Those
  // inclusive values are the bounds expected in the fill's record.
  RECT box{10, 20, 30, 40};
  ASSERT_EQ(FillRect(hdc, &box, red), 1);
  const LOGFONTW lf = TestLogFont(-20);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(hdc, font);
  SetTextColor(hdc, RGB(0, 0, 255));
  SetBkMode(hdc, TRANSPARENT);
  // With the 20-unit font each letter advances 10, so the text covers x 50 to 69 and y 60 to 79.
  // Together with the box this gives the page bounds 10, 20, 69, 79.
  ASSERT_TRUE(TextOutW(hdc, 50, 60, u"Hi", 2));
  ASSERT_GT(EndPage(hdc), 0);
  // The reset stands between the pages because it is refused inside one. The new devmode has to
  // appear in the file in front of the page that follows.
  ASSERT_TRUE(ResetDCW(hdc, &landscape));
  // The card lies 400 dots wide and 300 high in portrait, so turning it to landscape makes the
  // page 300 wide.
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 300);
  ASSERT_GT(StartPage(hdc), 0);
  MoveToEx(hdc, 5, 5, nullptr);
  ASSERT_TRUE(LineTo(hdc, 100, 5));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
  // The brush and the font are deleted after the DC is gone, so neither page holds a record that
  // deletes an object.
  DeleteObject(red);
  DeleteObject(font);

  // The logical font as EMR_EXTCREATEFONTINDIRECTW carries it: LOGFONTW,
  // then the empty rest of the 320-byte panose form.
  Out font332;
  // The index is left at 0 here because it differs between the pages. The fields up to the face
  // name take 28 bytes of the LOGFONTW, and its weight is 400, the value of FW_NORMAL.
  font332.u32(82).u32(332).u32(0 /* index, set below */).i32(-20).i32(0).i32(0).i32(0).i32(400).zeros(8);
  for (char16_t c : std::u16string(TOV_TEST_FONT_FACE)) font332.u16(c);
  // The face name is filled up to its 64 bytes. LOGFONTW is then 92 bytes long, the rest of the
  // 320 is zero, and with type, size and index the record has 332.
  font332.zeros(64 - 2 * std::u16string(TOV_TEST_FONT_FACE).size()).zeros(320 - 92);
  auto fontRecord = [&](uint32_t index) {
    std::vector<BYTE> r = font332.b;
    // The object index follows type and size, at byte 8. Patching a copy lets both pages share one
    // template: index 2 on page 1 and index 1 on page 2.
    for (int i = 0; i < 4; ++i) r[8 + i] = static_cast<BYTE>(index >> (8 * i));
    return r;
  };
  auto header = PageHeader;
  auto eof = PageEof;

  // Page 1: the red fill (its brush selected for the one record), then the
  // font, colour and mode the text needs, then the text with its advances.
  Out page1;
  // The nine drawing records take 24 + 12 + 100 + 12 + 332 + 12 + 12 + 12 + 88 = 604 bytes. Header
  // and EOF bring the page to 732 bytes and 11 records. Three handles are slot 0, the brush and
  // the font.
  header(page1, RECTL{10, 20, 69, 79}, 400, 300, 101, 76, 108 + 604 + 20, 11, 3);
  // Index 1, solid style, then the colour. A COLORREF holds red in its low byte, so pure red is
  // 0x0000FF.
  page1.u32(39).u32(24).u32(1).u32(0).u32(0x0000FF).u32(0);          // EMR_CREATEBRUSHINDIRECT
  page1.u32(37).u32(12).u32(1);                                      // EMR_SELECTOBJECT
  // The bounds are inclusive, but the destination below is a corner with width and height, so 29
  // and 39 here match 20 and 20 there.
  page1.u32(76).u32(100).i32(10).i32(20).i32(29).i32(39);            // EMR_BITBLT, bounds
  page1.i32(10).i32(20).i32(20).i32(20).u32(PATCOPY).i32(0).i32(0);  // dest, rop, source origin
  // The identity transform, then the source colour, usage, offsets and sizes all zero: a pattern
  // fill has no source bitmap, and the record ends at 100 bytes.
  page1.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  // The high bit marks a stock object, which needs no creating record and takes no slot in the
  // handle table.
  page1.u32(37).u32(12).u32(0x80000000 | WHITE_BRUSH);               // back to the stock brush
  // The font takes index 2 because the brush still holds index 1: the page has no record that
  // frees it.
  page1.raw(fontRecord(2));
  page1.u32(37).u32(12).u32(2);
  page1.u32(24).u32(12).u32(0x00FF0000);                             // EMR_SETTEXTCOLOR
  page1.u32(18).u32(12).u32(TRANSPARENT);                            // EMR_SETBKMODE
  page1.u32(84).u32(88).i32(50).i32(60).i32(69).i32(79);             // EMR_EXTTEXTOUTW, device bounds
  // The string starts at 76, directly behind the fixed fields. Without opaquing or clipping the
  // options are 0.
  page1.i32(GM_COMPATIBLE).f32(0).f32(0).i32(50).i32(60).u32(2).u32(76).u32(0);
  // The rectangle 0, 0, -1, -1 is empty because no option uses it. "Hi" takes 4 bytes, so the
  // advances start at 76 + 4 = 80 without padding, and two of them end the record at 88.
  page1.i32(0).i32(0).i32(-1).i32(-1).u32(80).u16('H').u16('i').i32(10).i32(10);
  eof(page1);
  ASSERT_EQ(page1.b.size(), 732u);

  // Page 2 begins with the DC's state re-created, on the turned device.
  Out page2;
  // Width and height have changed places. The records take 332 + 12 + 12 + 12 + 16 + 16 = 400
  // bytes and the page has 8 of them. Only the font needs a handle, since the red brush was
  // selected for the fill alone and is no part of the DC's state.
  header(page2, RECTL{5, 5, 100, 5}, 300, 400, 76, 101, 108 + 400 + 20, 8, 2);
  // Each page is a metafile of its own with its own handle table, so the font must be created
  // again and takes index 1 here.
  page2.raw(fontRecord(1));
  page2.u32(37).u32(12).u32(1);
  page2.u32(24).u32(12).u32(0x00FF0000);
  page2.u32(18).u32(12).u32(TRANSPARENT);
  page2.u32(27).u32(16).i32(5).i32(5);    // EMR_MOVETOEX
  page2.u32(54).u32(16).i32(100).i32(5);  // EMR_LINETO
  eof(page2);

  Out file;
  // The header is 24 bytes: four 32-bit fields, then "Two" with its terminator at offset 16. The
  // zero after that offset says that there is no output name.
  file.u32(0x00010000).u32(24).u32(16).u32(0).u16('T').u16('w').u16('o').u16(0);  // header, "Two"
  file.u32(3).u32(240).raw(DeviceDevmodeBytes(DeviceView(portrait), 0));  // EMRI_DEVMODE
  file.u32(12).u32(732).raw(page1.b);                                            // EMRI_METAFILE_DATA
  // The extension record points back to the start of its page's data record, not to the page
  // itself: 732 bytes of page and 8 of record head give 740. For page 2 it is 528 + 8 = 536.
  file.u32(13).u32(8).u32(740).u32(0);                                           // EMRI_METAFILE_EXT
  // The reset puts its devmode between the first page's extension and the second page's data. The
  // private orientation index changes to 1 together with dmOrientation.
  file.u32(3).u32(240).raw(DeviceDevmodeBytes(DeviceView(landscape), 1));
  file.u32(12).u32(528).raw(page2.b);
  file.u32(13).u32(8).u32(536).u32(0);

  const std::vector<BYTE> spooled = SpoolBytes(u"Turner", job);
  ASSERT_EQ(spooled.size(), file.b.size());
  // Stops at the first byte that differs, because later differences are mostly a consequence of it
  // and the offset leads to the field.
  for (size_t i = 0; i < spooled.size(); ++i) ASSERT_EQ(spooled[i], file.b[i]) << "byte " << i;

  // The job's record: the EMF datatype and two pages.
  HANDLE q = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Turner", &q, nullptr));
  DWORD need = 0;
  // The first call has no buffer and serves to learn the size, so its result isn't checked. The
  // second call must succeed with exactly that size.
  GetJobW(q, job, 1, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetJobW(q, job, 1, info.data(), need, &need));
  auto* j = reinterpret_cast<JOB_INFO_1W*>(info.data());
  EXPECT_EQ(std::u16string(j->pDatatype), kEmf);
  EXPECT_EQ(j->TotalPages, 2u);
  ClosePrinter(q);

  // The reader takes the file: two pages, the second under the landscape
  // devmode.
  DWORD error = 0;
  auto parsed = emf::SpoolFile::Parse(spooled, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->DocumentName(), u"Two");
  ASSERT_EQ(parsed->PageCount(), 2u);
  EXPECT_EQ(parsed->Pages()[0].devmode, 0u);
  // The reader has to tie a devmode to the page behind it. If it took the first one for the whole
  // job, page 2 would be printed in portrait.
  EXPECT_TRUE(parsed->Pages()[1].devmodeBefore);
  ASSERT_TRUE(parsed->DevmodeForPage(1));
  EXPECT_EQ(*parsed->DevmodeForPage(1), DeviceDevmodeBytes(DeviceView(landscape), 1));
}

// Ellipses, polygons, polylines and alpha blends as their records: the
// 32-bit point forms with their bounding boxes, the fill mode set before the
// figure it changes, and the blend's four bytes with the source bitmap.
TEST_F(GdiEmf, ShapesAndAlphaBlendsAreRecordedAsTheirRecords) {
  Raster source(2, 2);
  // Four pixels of four bytes, the last byte of each being alpha, with different values. They are
  // expected back in the record unchanged, the alpha bytes included.
  const BYTE pixels[16] = {0x10, 0x20, 0x30, 0x80, 0x00, 0x00, 0x40, 0x40, 0x7F, 0x7F, 0x7F, 0xFF, 0, 0, 0, 0};
  std::memcpy(source.bits, pixels, sizeof pixels);
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Shapes", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_TRUE(Ellipse(hdc, 50, 60, 10, 20));  // corners in either order
  // Setting the mode after the ellipse and before the polygon fixes where its record must stand:
  // just in front of the polygon.
  SetPolyFillMode(hdc, WINDING);
  const POINT triangle[3] = {{60, 10}, {90, 10}, {75, 40}};
  ASSERT_TRUE(Polygon(hdc, triangle, 3));
  const POINT line[2] = {{5, 80}, {40, 95}};
  ASSERT_TRUE(Polyline(hdc, line, 2));
  ASSERT_TRUE(AlphaBlend(hdc, 100, 100, 4, 4, source.dc, 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);

  Out page;
  // The bounds join four figures: left 5 from the line, top 10 from the triangle, right and bottom
  // 103 from the blend, which covers 100 to 103. No figure creates an object, so the handle count
  // is 1.
  PageHeader(page, RECTL{5, 10, 103, 103}, 400, 300, 101, 76, 108 + 24 + 12 + 52 + 44 + 164 + 20, 7, 1);
  // The corners were given in reverse and are expected sorted, as left, top, right, bottom. They
  // are written as the caller gave them, without taking one off the exclusive edges.
  page.u32(42).u32(24).i32(10).i32(20).i32(50).i32(60);                      // EMR_ELLIPSE, the box
  page.u32(19).u32(12).u32(WINDING);                                         // EMR_SETPOLYFILLMODE
  // A polygon record has 28 fixed bytes and 8 per point: 3 points give 52, and the polyline's 2
  // points give 44.
  page.u32(3).u32(52).i32(60).i32(10).i32(90).i32(40).u32(3);                // EMR_POLYGON, bounds, count
  page.i32(60).i32(10).i32(90).i32(10).i32(75).i32(40);
  page.u32(4).u32(44).i32(5).i32(80).i32(40).i32(95).u32(2);                 // EMR_POLYLINE
  page.i32(5).i32(80).i32(40).i32(95);
  page.u32(114).u32(164).i32(100).i32(100).i32(103).i32(103);                // EMR_ALPHABLEND, device bounds
  page.i32(100).i32(100).i32(4).i32(4);                                      // destination
  // The four blend bytes stand where a plain stretch blit has its 32-bit raster operation, so the
  // fields behind them keep their offsets.
  page.u8s({AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}).i32(0).i32(0);               // blend, source origin
  page.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(DIB_RGB_COLORS);  // source transform, colour, usage
  // The bitmap header starts at 108, behind the fixed fields, and its 40 bytes put the pixels at
  // 148. With 16 bytes of pixels the record is 164 long.
  page.u32(108).u32(40).u32(148).u32(16).i32(2).i32(2);                      // bitmap header and bits, source size
  // The height is -2 because the source raster is stored with its top row first. The sign has to
  // survive, or the image would be played upside down.
  page.u32(40).i32(2).i32(-2).u16(1).u16(32).u32(BI_RGB).u32(0).i32(0).i32(0).u32(0).u32(0);
  page.raw(std::vector<BYTE>(pixels, pixels + 16));
  PageEof(page);

  DWORD error = 0;
  std::string why;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error, &why);
  ASSERT_TRUE(file) << why;
  ASSERT_EQ(file->PageCount(), 1u);
  const std::vector<BYTE> got(file->PageData(0), file->PageData(0) + file->PageSize(0));
  ASSERT_EQ(got.size(), page.b.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], page.b[i]) << "byte " << i;
}

// Round rectangles, arcs, pies, gradients and colour-keyed blits as their
// records: the box and corner, the box with the points whose radials bound
// the arc, the gradient's counts, mode, vertices and rectangle indexes, and
// the keyed blit in the stretch layout with its colour where the raster
// operation stands.
TEST_F(GdiEmf, RoundRectsArcsGradientsAndKeyedBlitsAreRecordedAsTheirRecords) {
  Raster source(2, 2);
  const BYTE pixels[16] = {0x10, 0x20, 0x30, 0x80, 0x7F, 0x7F, 0x7F, 0x40, 0x7F, 0x7F, 0x7F, 0xFF, 0, 0, 0, 0};
  std::memcpy(source.bits, pixels, sizeof pixels);
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Curves", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_TRUE(RoundRect(hdc, 10, 20, 60, 50, 8, 6));
  // The box comes first, then the start and end points. These only give directions from the
  // centre, so they needn't lie on the curve, and the record has to keep them as given.
  ASSERT_TRUE(Arc(hdc, 0, 0, 40, 20, 40, 10, 0, 10));
  ASSERT_TRUE(Pie(hdc, 100, 0, 140, 40, 140, 20, 120, 0));
  ASSERT_TRUE(Chord(hdc, 60, 0, 90, 30, 90, 15, 60, 15));
  // Vertex colours have 16 bits per channel, so 0xFF00 stands for a full 8-bit 255. The fill runs
  // from red on the left to blue on the right.
  TRIVERTEX ends[2] = {{10, 60, 0xFF00, 0, 0, 0}, {50, 80, 0, 0, 0xFF00, 0}};
  // The rectangle names its two corners by their position in the vertex array: upper left 0, lower
  // right 1.
  GRADIENT_RECT rect{0, 1};
  ASSERT_TRUE(GradientFill(hdc, ends, 2, &rect, 1, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(TransparentBlt(hdc, 100, 100, 4, 4, source.dc, 0, 0, 2, 2, RGB(0x7F, 0x7F, 0x7F)));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);

  Out page;
  // The right bound comes from the pie, whose box ends at 140 and so covers up to 139. The bottom
  // 103 comes from the keyed blit, and the left and top 0 from the arc.
  PageHeader(page, RECTL{0, 0, 139, 103}, 400, 300, 101, 76, 108 + 32 + 40 + 40 + 40 + 76 + 164 + 20, 8, 1);
  page.u32(44).u32(32).i32(10).i32(20).i32(60).i32(50).i32(8).i32(6);                  // EMR_ROUNDRECT
  page.u32(45).u32(40).i32(0).i32(0).i32(40).i32(20).i32(40).i32(10).i32(0).i32(10);   // EMR_ARC
  page.u32(47).u32(40).i32(100).i32(0).i32(140).i32(40).i32(140).i32(20).i32(120).i32(0);  // EMR_PIE
  page.u32(46).u32(40).i32(60).i32(0).i32(90).i32(30).i32(90).i32(15).i32(60).i32(15);     // EMR_CHORD
  // The length is 36 fixed bytes, two vertices of 16 and one rectangle of 8, which makes 76. The
  // bounds are the vertices' own coordinates, not reduced by one as the blits' bounds are.
  page.u32(118).u32(76).i32(10).i32(60).i32(50).i32(80);                               // EMR_GRADIENTFILL, bounds
  page.u32(2).u32(1).u32(GRADIENT_FILL_RECT_H);                                        // vertices, rectangles, mode
  page.i32(10).i32(60).u16(0xFF00).u16(0).u16(0).u16(0);
  page.i32(50).i32(80).u16(0).u16(0).u16(0xFF00).u16(0);
  page.u32(0).u32(1);                                                                  // the rectangle's vertices
  page.u32(116).u32(164).i32(100).i32(100).i32(103).i32(103);                          // EMR_TRANSPARENTBLT
  page.i32(100).i32(100).i32(4).i32(4);                                                // destination
  page.u32(0x007F7F7F).i32(0).i32(0);                                                  // key, source origin
  page.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(DIB_RGB_COLORS);
  page.u32(108).u32(40).u32(148).u32(16).i32(2).i32(2);
  page.u32(40).i32(2).i32(-2).u16(1).u16(32).u32(BI_RGB).u32(0).i32(0).i32(0).u32(0).u32(0);
  page.raw(std::vector<BYTE>(pixels, pixels + 16));
  PageEof(page);

  DWORD error = 0;
  std::string why;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error, &why);
  ASSERT_TRUE(file) << why;
  ASSERT_EQ(file->PageCount(), 1u);
  const std::vector<BYTE> got(file->PageData(0), file->PageData(0) + file->PageSize(0));
  ASSERT_EQ(got.size(), page.b.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], page.b[i]) << "byte " << i;
}

// Another reader of the format: Debian's converter of EMF to SVG takes each
// page of the spool file as an enhanced metafile, and its SVG holds the
// page's text.
TEST_F(GdiEmf, EachPageConvertsToSvgWithAnotherReader) {
  const char* converter = "/usr/bin/emf2svg-conv";
  // A missing converter fails the test instead of skipping it, so a machine without the package
  // can't pass unnoticed.
  ASSERT_EQ(access(converter, X_OK), 0) << "the emf2svg package is not installed";
  const DEVMODEW landscape = CardDevmode(u"Turner", DMORIENT_LANDSCAPE);
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Converted", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  const LOGFONTW lf = TestLogFont(-20);
  HFONT font = CreateFontIndirectW(&lf);
  const std::u16string texts[2] = {u"Front of the card", u"Back of the card"};
  for (int p = 0; p < 2; ++p) {
    if (p == 1) {
      ASSERT_TRUE(ResetDCW(hdc, &landscape));
    }
    ASSERT_GT(StartPage(hdc), 0);
    // The font is selected on each page, so the second page doesn't depend on what ResetDCW keeps
    // of the DC's state.
    SelectObject(hdc, font);
    HBRUSH b = CreateSolidBrush(RGB(200, 30, 30));
    SelectObject(hdc, b);
    Ellipse(hdc, 10, 10, 120, 80);
    // The stock brush is selected before the deletion because an object still selected into a DC
    // can't be deleted.
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
    ASSERT_TRUE(TextOutW(hdc, 20, 120, texts[p].c_str(), static_cast<int>(texts[p].size())));
    ASSERT_GT(EndPage(hdc), 0);
  }
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DeleteObject(font);

  DWORD error = 0;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->PageCount(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    const std::string emfPath = root_.path() + "/page" + std::to_string(p) + ".emf";
    const std::string svgPath = root_.path() + "/page" + std::to_string(p) + ".svg";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the converter is started.
    std::ofstream(emfPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(file->PageData(p)), static_cast<std::streamsize>(file->PageSize(p)));
    // The argument vector takes non-const pointers and must end with a null. The path strings stay
    // alive until the child has been started.
    char* argv[] = {const_cast<char*>("emf2svg-conv"), const_cast<char*>("-i"), const_cast<char*>(emfPath.c_str()),
                    const_cast<char*>("-o"), const_cast<char*>(svgPath.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number itself and doesn't set errno, so the result is compared
    // with 0.
    ASSERT_EQ(posix_spawn(&pid, converter, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must have ended by itself and with code 0. The exit code means nothing if a signal
    // ended it, which is why WIFEXITED is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "page " << p;
    std::ifstream in(svgPath);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<svg"), std::string::npos) << "page " << p;
    // The text is searched for as UTF-8 in the SVG. It can only be there if the converter followed
    // the string offset and length in the text record.
    EXPECT_NE(svg.find(platform::ToUtf8(texts[p])), std::string::npos) << "page " << p << ": " << svg;
  }
}

// ExtTextOutW as its own record: the options, the opaquing rectangle and
// the caller's advances as given; the text alignment set before it.
TEST_F(GdiEmf, ExtendedTextIsRecordedWithItsOptionsRectangleAndAdvances) {
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Text", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  const LOGFONTW lf = TestLogFont(-20);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(hdc, font);
  SetTextAlign(hdc, TA_BASELINE);
  const RECT box{15, 130, 60, 160};
  // The advances add up to 12 + 9 + 30 = 51, which is the width of the text's box. They differ
  // from each other so that a swapped or measured value would show.
  const INT dx[3] = {12, 9, 30};
  ASSERT_TRUE(ExtTextOutW(hdc, 20, 150, ETO_OPAQUE | ETO_CLIPPED, &box, u"Abc", 3, dx));
  // What the page could not follow fails: the current position moved by
  // text, options of glyph indexes.
  SetTextAlign(hdc, TA_UPDATECP);
  // The last error is cleared before each refused call. Otherwise the value left by the first
  // refusal would satisfy the check on the second.
  SetLastError(0);
  EXPECT_FALSE(TextOutW(hdc, 0, 0, u"x", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  SetTextAlign(hdc, TA_TOP);
  SetLastError(0);
  EXPECT_FALSE(ExtTextOutW(hdc, 0, 0, ETO_GLYPH_INDEX, nullptr, u"x", 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DeleteObject(font);

  Out align, text;
  // The comparison below expects this as the one alignment record. The later settings, TA_UPDATECP
  // and TA_TOP, must leave none, since no text was successfully drawn under them.
  align.u32(22).u32(12).u32(TA_BASELINE);                                   // EMR_SETTEXTALIGN
  // The device box: the text's (51 x 20 at the reference point) with the
  // rectangle, inclusive.
  text.u32(84).u32(96).i32(15).i32(130).i32(70).i32(169);
  // Three characters take 6 bytes and 2 of padding, so the advances start at 76 + 8 = 84 and the
  // record is 84 + 12 = 96 bytes long. The box in front joins x 20 to 70 and y 150 to 169 with the
  // rectangle.
  text.i32(GM_COMPATIBLE).f32(0).f32(0).i32(20).i32(150).u32(3).u32(76);   // reference, chars, string offset
  text.u32(ETO_OPAQUE | ETO_CLIPPED).i32(15).i32(130).i32(60).i32(160);   // options, rectangle
  text.u32(84).u16('A').u16('b').u16('c').u16(0).i32(12).i32(9).i32(30);  // advances offset, text, advances
  DWORD error = 0;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error);
  ASSERT_TRUE(file);
  const BYTE* page = file->PageData(0);
  std::vector<std::vector<BYTE>> found;
  // Picks out the text and alignment records in file order. Comparing the whole list also proves
  // that the two refused calls left no text record.
  for (const emf::MetafileRecord& r : emf::MetafileRecords(page, file->PageSize(0)))
    if (r.type == emf::EMR_SETTEXTALIGN || r.type == emf::EMR_EXTTEXTOUTW)
      found.emplace_back(page + r.offset, page + r.offset + r.size);
  EXPECT_EQ(found, (std::vector<std::vector<BYTE>>{align.b, text.b}));
}

// ---- Refusals ----
TEST_F(GdiEmf, MalformedSpoolFilesAreRefusedAsInvalidData) {
  // A one-page file worked out from the formats: header, a page holding
  // only EMR_HEADER and EMR_EOF, its EXT record, then a devmode.
  Out page;
  // An empty page: the bounds 0, 0, -1, -1 enclose nothing, and header and EOF make 108 + 20 = 128
  // bytes in 2 records.
  page.u32(1).u32(108).i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(100).i32(100);
  page.u32(0x464D4520).u32(0x00010000).u32(128).u32(2).u16(1).u16(0).u32(0).u32(0).u32(0);
  page.i32(10).i32(10).i32(3).i32(3).u32(0).u32(0).u32(0).i32(3000).i32(3000);
  page.u32(14).u32(20).u32(0).u32(16).u32(20);
  const DEVMODEW dm = CardDevmode(u"Turner", DMORIENT_PORTRAIT);
  Out good;
  // The shortest header, 16 bytes with both name offsets 0. The first record therefore starts at
  // byte 16.
  good.u32(0x00010000).u32(16).u32(0).u32(0);
  good.u32(12).u32(128).raw(page.b).u32(13).u32(8).u32(136).u32(0);
  good.u32(3).u32(220).raw(DevmodeBytes(dm));
  DWORD error = 0;
  // The unchanged file must be accepted first. Otherwise the cases below could be refused for a
  // reason they all share and not for their own patch.
  ASSERT_TRUE(emf::SpoolFile::Parse(good.b, &error));

  // Takes the file by value and returns the changed copy, so each case differs from the good file
  // in one 32-bit field.
  auto patch = [](std::vector<BYTE> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
    return b;
  };
  // The data record starts at 16 and its page 8 bytes later at 24. The extension follows at 24 +
  // 128 = 152 and the devmode record at 168.
  const size_t dataRecord = 16, pageAt = 24, ext = pageAt + 128, devmodeRecord = ext + 16;
  // Inside the devmode, byte 68 holds dmSize and dmDriverExtra as two words. The patched value
  // claims 220 + 100 = 320 bytes in a record of 220. The extension's patch says 132 where 128 + 8
  // = 136 is right. The page patches hit the EOF's type at 108, the signature at 40 and the record
  // count at 52.
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    // Part of the reader's explanation. All cases give the same error code, so this text is what
    // shows that the intended check refused the file.
    const char* reason;
  } cases[] = {
      {"truncated header", std::vector<BYTE>(good.b.begin(), good.b.begin() + 10), "header truncated"},
      {"page past the end", patch(good.b, dataRecord + 4, 4096), "past the end"},
      {"size not a multiple of 4", patch(good.b, dataRecord + 4, 130), "multiple of 4"},
      {"EXT pointing elsewhere", patch(good.b, ext + 8, 132), "does not point at its page"},
      {"devmode longer than its record", patch(good.b, devmodeRecord + 8 + 68, 220 | (100u << 16)),
       "longer than its record"},
      {"page without EOF", patch(good.b, pageAt + 108, 70 /* EMR_GDICOMMENT */), "without EMR_EOF"},
      {"no signature at byte 40", patch(good.b, pageAt + 40, 0x20202020), "signature"},
      {"record count wrong", patch(good.b, pageAt + 52, 5), "record count"},
      {"page without its EXT", std::vector<BYTE>(good.b.begin(), good.b.begin() + ext), "EXT"},
  };
  for (const Case& c : cases) {
    error = 0;
    std::string why;
    // Cleared for each case, so that the later check proves the reader also sets the thread's last
    // error and doesn't only fill the error argument.
    SetLastError(0);
    EXPECT_FALSE(emf::SpoolFile::Parse(c.bytes, &error, &why)) << c.name;
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA)) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

TEST_F(GdiEmf, MetafileRecordsAreCheckedAgainstTheirLayout) {
  // A page around one record; each case is one malformed record.
  auto pageWith = [](const Out& rec, uint16_t handles) {
    Out p;
    // The header's size and its count of 3 records are right for the inserted record. A refusal
    // therefore comes from the record and not from the page around it.
    const uint32_t size = 108 + static_cast<uint32_t>(rec.b.size()) + 20;
    p.u32(1).u32(108).i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(100).i32(100);
    p.u32(0x464D4520).u32(0x00010000).u32(size).u32(3).u16(handles).u16(0).u32(0).u32(0).u32(0);
    p.i32(10).i32(10).i32(3).i32(3).u32(0).u32(0).u32(0).i32(3000).i32(3000);
    p.raw(rec.b).u32(14).u32(20).u32(0).u32(16).u32(20);
    return p.b;
  };
  Out selectUnknown, restoreTooFar, textOutside, bitmapTooSmall, createOutside, hugeTransform, okSelect;
  Out polygonShort, blendWithoutBitmap, unknownMix;
  // Room for 3 points would need 28 + 24 = 52 bytes, but the record has 44. A player that trusted
  // the count would read into the next record.
  polygonShort.u32(3).u32(44).i32(0).i32(0).i32(9).i32(9).u32(3).i32(0).i32(0).i32(9).i32(9);  // 3 points, room for 2
  blendWithoutBitmap.u32(114).u32(108).zeros(100);
  // Type 20 sets the binary raster operation, whose values run from 1 to 16.
  unknownMix.u32(20).u32(12).u32(17);
  // Index 1 lies inside the handle table of 2 that the case gives the page. The refusal has to
  // come from knowing that no record created the object.
  selectUnknown.u32(37).u32(12).u32(1);
  // -1 asks for the latest saved state, and this page never saved one.
  restoreTooFar.u32(34).u32(12).i32(-1);
  // The four characters are said to start at 76, which is exactly where the record ends, so the
  // first of them already lies outside.
  textOutside.u32(84).u32(76).zeros(28).i32(0).i32(0).u32(4).u32(76).u32(0).zeros(16).u32(0);
  // EMR_STRETCHDIBITS of a 4x4 32-bit image with 16 bytes of bits.
  bitmapTooSmall.u32(81).u32(80 + 40 + 16).zeros(16).i32(0).i32(0).i32(0).i32(0).i32(4).i32(4);
  // The offsets agree with the record: header at 80, bits at 120, length 16. What fails is the
  // image size, since 4 x 4 pixels of 4 bytes need 64.
  bitmapTooSmall.u32(80).u32(40).u32(120).u32(16).u32(0).u32(SRCCOPY).i32(4).i32(4);
  bitmapTooSmall.u32(40).i32(4).i32(4).u16(1).u16(32).u32(0).zeros(20).zeros(16);
  // A pen with index 5 on a page whose header announces 2 handles. Storing it would write past the
  // player's table.
  createOutside.u32(38).u32(28).u32(5).u32(0).i32(1).i32(0).u32(0);
  hugeTransform.u32(35).u32(32).f32(1e30f).f32(0).f32(0).f32(1).f32(0).f32(0);
  // The one record that must pass. It shows that the page built around each case is accepted when
  // the record inside is right.
  okSelect.u32(37).u32(12).u32(0x80000000 | BLACK_BRUSH);
  const emf::SpoolLimits limits;
  struct Case {
    const char* name;
    std::vector<BYTE> page;
    bool valid;
  } cases[] = {
      {"stock object", pageWith(okSelect, 1), true},
      {"object never created", pageWith(selectUnknown, 2), false},
      {"RestoreDC without SaveDC", pageWith(restoreTooFar, 1), false},
      {"text outside its record", pageWith(textOutside, 1), false},
      {"bits smaller than the bitmap", pageWith(bitmapTooSmall, 1), false},
      {"index past the handle table", pageWith(createOutside, 2), false},
      {"transform out of range", pageWith(hugeTransform, 1), false},
      {"polygon with more points than its record", pageWith(polygonShort, 1), false},
      {"alpha blend without a source bitmap", pageWith(blendWithoutBitmap, 1), false},
      {"mix outside the sixteen", pageWith(unknownMix, 1), false},
  };
  for (const Case& c : cases) {
    std::string why;
    // Both results are checked through one path, and the reason is printed so that a good record
    // refused by mistake explains itself.
    EXPECT_EQ(emf::ValidateMetafile(c.page.data(), c.page.size(), limits, &why), c.valid) << c.name << ": " << why;
  }
}

// ---- Round trip ----

TEST_F(GdiEmf, DrawingsPlayedFromTheSpoolFileGiveThePixelsOfDirectDrawing) {
  // A source bitmap for the blits: a 6x4 pattern.
  Raster source(6, 4);
  // Every pixel gets its own colour, with red rising along x and green along y. A blit that is
  // shifted, mirrored or cut wrongly therefore can't give the same picture.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      HBRUSH b = CreateSolidBrush(RGB(40 * x, 60 * y, 200));
      RECT px{x, y, x + 1, y + 1};
      FillRect(source.dc, &px, b);
      DeleteObject(b);
    }
  // A bottom-up 24-bit DIB of 3x2 pixels, its rows padded to 12 bytes.
  BITMAPINFO dib{};
  dib.bmiHeader = BITMAPINFOHEADER{40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Three pixels take 9 bytes, so 3 bytes of padding end each row. The height is positive, which
  // puts the bottom row first: red, green and blue, in blue-green-red byte order, with three grays
  // above it.
  const BYTE dibBits[24] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 9, 9, 9, 90, 90, 90, 200, 200, 200, 0, 0, 0};
  const LOGFONTW lf = TestLogFont(-20);

  // Each drawing runs twice, once on a memory DC and once on the printer DC. It must therefore set
  // up all it needs itself and create its objects anew on each run.
  struct Drawing {
    const char* name;
    std::function<void(HDC)> draw;
  } drawings[] = {
      {"outlined rectangle",
       [](HDC dc) {
         HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
         HPEN p = CreatePen(PS_SOLID, 3, RGB(0, 0, 128));
         HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
         Rectangle(dc, 10, 10, 110, 60);
         // The former brush and pen are put back before the deletion, since a selected object
         // can't be deleted.
         SelectObject(dc, ob), SelectObject(dc, op);
         DeleteObject(b), DeleteObject(p);
       }},
      {"opaque and transparent text",
       [&](HDC dc) {
         HFONT f = CreateFontIndirectW(&lf);
         HGDIOBJ of = SelectObject(dc, f);
         SetBkColor(dc, RGB(255, 255, 0));
         SetTextColor(dc, RGB(0, 128, 0));
         TextOutW(dc, 20, 100, u"Opaque", 6);
         SetBkMode(dc, TRANSPARENT);
         TextOutW(dc, 20, 150, u"Clear", 5);
         SelectObject(dc, of);
         DeleteObject(f);
       }},
      {"world transform, save and restore",
       [](HDC dc) {
         // World transforms are accepted only in the advanced graphics mode, so this has to come
         // before SetWorldTransform. It stands before SaveDC, so the mode still holds after the
         // restore.
         SetGraphicsMode(dc, GM_ADVANCED);
         int saved = SaveDC(dc);
         // Maps x to 2x + 100 and y to 3y + 50, so the rectangle 0, 0, 20, 10 lands on 100, 50,
         // 140, 80. Different scales show whether the two axes were mixed up.
         XFORM xf{2, 0, 0, 3, 100, 50};
         SetWorldTransform(dc, &xf);
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 0, 0, 20, 10);
         // Brings back the transform and the brush from before. If the restore weren't recorded,
         // the next rectangle would be black, scaled and far off its place.
         RestoreDC(dc, saved);
         XFORM shift{1, 0, 0, 1, 5, 0};
         // After the restore the transform is the identity again, so this only shifts by 5: the
         // rectangle from 200 to 230 is drawn from 205 to 235.
         ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY);
         Rectangle(dc, 200, 200, 230, 230);
       }},
      {"clip rectangle",
       [](HDC dc) {
         IntersectClipRect(dc, 50, 50, 120, 90);
         HBRUSH b = CreateSolidBrush(RGB(0, 200, 200));
         // Fills the whole page, but only the clip box from 50, 50 to 120, 90 may take the colour.
         RECT r{0, 0, 400, 300};
         FillRect(dc, &r, b);
         // A null region removes the clipping. The next fill lies outside the former box, so it's
         // visible only if this step is played as well.
         SelectClipRgn(dc, nullptr);
         RECT s{300, 250, 320, 260};
         FillRect(dc, &s, b);
         DeleteObject(b);
       }},
      {"pens and lines",
       [](HDC dc) {
         HPEN p = CreatePen(PS_SOLID, 1, RGB(200, 0, 200));
         HGDIOBJ op = SelectObject(dc, p);
         MoveToEx(dc, 10, 290, nullptr);
         // Each line starts where the last one ended. The record holds only the end point, so the
         // player has to keep the current position, also across the change of pen.
         LineTo(dc, 390, 200);
         LineTo(dc, 390, 290);
         SelectObject(dc, GetStockObject(BLACK_PEN));
         LineTo(dc, 10, 290);
         SelectObject(dc, op);
         DeleteObject(p);
       }},
      {"blits from a memory bitmap",
       [&](HDC dc) {
         BitBlt(dc, 300, 20, 6, 4, source.dc, 0, 0, SRCCOPY);
         // Takes 4 x 3 pixels from inside the source to 24 x 16. The vertical factor isn't a whole
         // number, which shows whether both ways choose the same source rows.
         StretchBlt(dc, 300, 40, 24, 16, source.dc, 1, 1, 4, 3, SRCCOPY);
         PatBlt(dc, 300, 70, 10, 10, BLACKNESS);
       }},
      {"ellipse, polygons and a polyline",
       [](HDC dc) {
         HBRUSH b = CreateSolidBrush(RGB(0, 160, 60));
         HPEN p = CreatePen(PS_SOLID, 2, RGB(120, 0, 0));
         HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
         Ellipse(dc, 20, 20, 140, 90);
         // A star that crosses itself, in the default alternate mode, keeps its middle hollow. The
         // same star 100 units to the right is filled throughout in winding mode, so a lost mode
         // change shows.
         const POINT star[5] = {{200, 20}, {230, 110}, {160, 55}, {240, 55}, {170, 110}};
         Polygon(dc, star, 5);
         SetPolyFillMode(dc, WINDING);
         const POINT wound[5] = {{300, 20}, {330, 110}, {260, 55}, {340, 55}, {270, 110}};
         Polygon(dc, wound, 5);
         // This mix stays in force for the dashed line too, so both polylines depend on its
         // record.
         SetROP2(dc, R2_NOTCOPYPEN);
         const POINT zigzag[4] = {{20, 200}, {60, 260}, {100, 200}, {140, 260}};
         Polyline(dc, zigzag, 4);
         HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 200));
         SelectObject(dc, dashed);
         const POINT dashes[3] = {{200, 200}, {380, 210}, {390, 290}};
         Polyline(dc, dashes, 3);
         // Puts the solid pen back so that the dashed one can be deleted.
         SelectObject(dc, p);
         DeleteObject(dashed);
         SelectObject(dc, ob), SelectObject(dc, op);
         DeleteObject(b), DeleteObject(p);
       }},
      {"alpha blends",
       [&](HDC dc) {
         // This raster is destroyed when the drawing returns, before the page ends. The printer DC
         // must have taken the pixels by then, since nothing is left to read later.
         Raster glass(3, 2);
         for (int i = 0; i < 6; ++i) {
           // Premultiplied: colour channels never above alpha.
           BYTE a = static_cast<BYTE>(40 * (i + 1));
           BYTE* px = glass.bits + 4 * i;
           px[0] = a / 2, px[1] = a / 3, px[2] = a, px[3] = a;
         }
         HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
         RECT under{40, 40, 200, 120};
         FillRect(dc, &under, b);
         DeleteObject(b);
         AlphaBlend(dc, 50, 50, 90, 60, glass.dc, 0, 0, 3, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
         // Without AC_SRC_ALPHA the pixels' own alpha is ignored, and the constant 100 of 255
         // applies to the whole source.
         AlphaBlend(dc, 150, 50, 30, 20, glass.dc, 1, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 100, 0});
       }},
      {"extended text, alignment and advances",
       [&](HDC dc) {
         HFONT f = CreateFontIndirectW(&lf);
         HGDIOBJ of = SelectObject(dc, f);
         SetBkColor(dc, RGB(200, 255, 200));
         const RECT box{30, 200, 180, 240};
         const INT dx[4] = {14, 20, 8, 16};
         ExtTextOutW(dc, 40, 210, ETO_OPAQUE | ETO_CLIPPED, &box, u"Wide", 4, dx);
         // The alignment changes which point of the text the coordinates mean, so the same call
         // gives other pixels if the setting isn't recorded before the text.
         SetTextAlign(dc, TA_BASELINE | TA_CENTER);
         TextOutW(dc, 300, 280, u"Base", 4);
         SetTextAlign(dc, TA_TOP | TA_LEFT);
         SelectObject(dc, of);
         DeleteObject(f);
       }},
      {"device-independent bits",
       [&](HDC dc) {
         StretchDIBits(dc, 200, 20, 30, 20, 0, 0, 3, 2, dibBits, &dib, DIB_RGB_COLORS, SRCCOPY);
         // Takes a single row of the source and stretches it to three. This checks that the source
         // offset and the row order are read the same way in both paths.
         StretchDIBits(dc, 240, 20, 9, 3, 0, 1, 3, 1, dibBits, &dib, DIB_RGB_COLORS, SRCCOPY);
       }},
  };

  for (const Drawing& d : drawings) {
    // The raster has the printer page's size, 400 x 300 dots, so positions can be compared without
    // scaling.
    Raster direct(400, 300);
    d.draw(direct.dc);

    HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
    ASSERT_TRUE(hdc);
    DOCINFOW doc{sizeof(DOCINFOW), u"Round trip", nullptr, kEmf.c_str(), 0};
    const int job = StartDocW(hdc, &doc);
    ASSERT_GT(job, 0) << d.name;
    ASSERT_GT(StartPage(hdc), 0);
    d.draw(hdc);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);

    DWORD error = 0;
    std::string why;
    auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error, &why);
    ASSERT_TRUE(file) << d.name << ": " << why;
    ASSERT_EQ(file->PageCount(), 1u);
    Raster played(400, 300);
    ASSERT_TRUE(emf::PlayPage(played.dc, *file, 0, nullptr)) << d.name;
    int differ = 0;
    // The fourth byte of each pixel is left out because it holds no colour. Its value may depend
    // on how a pixel was written, which isn't what this comparison is about.
    for (size_t i = 0; i < 400u * 300u * 4u; ++i)
      if (i % 4 != 3 && direct.bits[i] != played.bits[i]) ++differ;
    EXPECT_EQ(differ, 0) << d.name;
    // Played where it lies, each record checked again on its way.
    auto mapped = emf::SpoolFile::Map(SpoolPath(u"Turner", job), emf::SpoolLimits{}, &error, &why);
    ASSERT_TRUE(mapped) << d.name << ": " << why;
    Raster fromFile(400, 300);
    ASSERT_TRUE(emf::PlayPage(fromFile.dc, *mapped, 0, nullptr)) << d.name;
    // Compares all four bytes this time, because both rasters were produced by the same player
    // from the same records.
    EXPECT_EQ(0, std::memcmp(played.bits, fromFile.bits, 400u * 300u * 4u)) << d.name;
  }
}

// A page of picture drawn band by band: each band is on the spool before
// the next is drawn (the page is never held whole), and the page's bytes are
// still the format's, its data record's length and the header's size,
// bounds and record count filled in when it ends, and a band of compressed
// bits whose length is no multiple of four padded as any record is.
TEST_F(GdiEmf, APageOfPictureReachesTheSpoolFileBandByBand) {
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Picture", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  const std::string path = SpoolPath(u"Turner", job);
  ASSERT_FALSE(path.empty());
  // Measured after StartPage and before any drawing, so what is written at the start of the
  // document and the page doesn't count towards the bands.
  const uintmax_t before = std::filesystem::file_size(path);

  // 20 bands of 256 x 100 pixels (76,800 bytes each), each on 15 rows of the
  // page; after the tenth, a JPEG of 65,537 bytes (3 bytes of padding).
  BITMAPINFO band{};
  // 256 pixels of 3 bytes make rows of 768, already a multiple of four, and 100 rows make 76,800.
  // The negative height means that the rows come top first.
  band.bmiHeader = BITMAPINFOHEADER{40, 256, -100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPINFO photo{};
  // A JPEG has no rows to compute a length from, so biSizeImage must state it, and the bit count
  // is 0.
  photo.bmiHeader = BITMAPINFOHEADER{40, 64, 64, 1, 0, BI_JPEG, 65537, 0, 0, 0, 0};
  std::vector<BYTE> jpeg(65537);
  for (size_t k = 0; k < jpeg.size(); ++k) jpeg[k] = static_cast<BYTE>(k * 13 + 1);
  jpeg[0] = 0xFF, jpeg[1] = 0xD8;
  auto bandBits = [](int i) {
    std::vector<BYTE> bits(76800);
    // The pattern is shifted by 7 for each band, so bands that were swapped or written twice would
    // not match.
    for (size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<BYTE>(i * 7 + k);
    return bits;
  };
  for (int i = 0; i < 20; ++i) {
    const std::vector<BYTE> bits = bandBits(i);
    // The return value is the number of source rows taken, 100, and not the 15 rows covered on the
    // page.
    ASSERT_EQ(StretchDIBits(hdc, 0, 15 * i, 256, 15, 0, 0, 256, 100, bits.data(), &band, DIB_RGB_COLORS, SRCCOPY),
              100);
    // One band's record is 80 fixed bytes, 40 of bitmap header and 76,800 of bits, 76,920 in all.
    // The check uses "at least" because the JPEG adds its own bytes after the tenth band.
    EXPECT_GE(std::filesystem::file_size(path), before + (i + 1) * uintmax_t{76920}) << "band " << i;
    if (i == 9) {
      ASSERT_EQ(StretchDIBits(hdc, 300, 0, 80, 80, 0, 0, 64, 64, jpeg.data(), &photo, DIB_RGB_COLORS, SRCCOPY), 64);
    }
  }
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);

  auto record = [](Out& o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sw, int32_t sh,
                   const BITMAPINFOHEADER& bh, const std::vector<BYTE>& bits) {
    // 65,537 leaves 1 over a multiple of four, so 3 bytes are added. The outer modulo keeps a
    // length that is already a multiple at 0 instead of 4.
    const uint32_t pad = (4 - bits.size() % 4) % 4;
    // The record's size includes the padding, while the length of the bits written further down
    // doesn't. A reader can thus step to the next record and still get the exact image.
    o.u32(81).u32(static_cast<uint32_t>(120 + bits.size() + pad));
    o.i32(x).i32(y).i32(x + w - 1).i32(y + h - 1).i32(x).i32(y);  // bounds (inclusive), destination
    o.i32(0).i32(0).i32(sw).i32(sh);                              // source
    o.u32(80).u32(40).u32(120).u32(static_cast<uint32_t>(bits.size())).u32(DIB_RGB_COLORS).u32(SRCCOPY);
    o.i32(w).i32(h);
    o.u32(bh.biSize).i32(bh.biWidth).i32(bh.biHeight).u16(bh.biPlanes).u16(bh.biBitCount).u32(bh.biCompression);
    o.u32(bh.biSizeImage).i32(0).i32(0).u32(0).u32(0);
    o.raw(bits).zeros(pad);
  };
  Out body;
  for (int i = 0; i < 20; ++i) {
    record(body, 0, 15 * i, 256, 15, 256, 100, band.bmiHeader, bandBits(i));
    if (i == 9) record(body, 300, 0, 80, 80, 64, 64, photo.bmiHeader, jpeg);
  }
  // 120 + 65,537 + 3 = 65,660 for the JPEG, besides the 20 bands. This checks the expected bytes
  // themselves before they are used as the measure.
  ASSERT_EQ(body.b.size(), 20u * 76920 + 65660);
  Out page;
  // The bands reach down to 20 x 15 - 1 = 299 and the photo right to 300 + 80 - 1 = 379. The
  // records are 20 bands, 1 photo, the header and the EOF, 23 in all.
  PageHeader(page, RECTL{0, 0, 379, 299}, 400, 300, 101, 76, static_cast<uint32_t>(108 + body.b.size() + 20), 23, 1);
  page.raw(body.b);
  PageEof(page);

  const std::vector<BYTE> spooled = SpoolBytes(u"Turner", job);
  DWORD error = 0;
  std::string why;
  auto file = emf::SpoolFile::Parse(spooled, &error, &why);
  ASSERT_TRUE(file) << why;
  ASSERT_EQ(file->PageCount(), 1u);
  ASSERT_EQ(file->PageSize(0), page.b.size());
  EXPECT_TRUE(std::equal(page.b.begin(), page.b.end(), file->PageData(0)));
  // The page's two records around it: its data record's head, and the
  // extension that points back at it.
  const size_t at = file->Pages()[0].offset;
  Out head, tail;
  head.u32(12).u32(static_cast<uint32_t>(page.b.size()));
  tail.u32(13).u32(8).u32(static_cast<uint32_t>(8 + page.b.size())).u32(0);
  // The data record's length had to be written before the page's size was known, so this shows
  // that it was filled in afterwards at the right place.
  EXPECT_EQ(std::vector<BYTE>(spooled.begin() + at - 8, spooled.begin() + at), head.b);
  // Runs to the end of the file, so it also shows that nothing follows the page's extension
  // record.
  EXPECT_EQ(std::vector<BYTE>(spooled.begin() + at + page.b.size(), spooled.end()), tail.b);
}

// A spool file played where it lies: the same pixels as the file read into
// memory; a record changed under the mapping after the file was checked is
// refused when its turn comes, never played unchecked.
TEST_F(GdiEmf, AMappedSpoolFileIsPlayedRecordByRecordCheckedAgain) {
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Mapped", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(hdc, red);
  Rectangle(hdc, 20, 20, 200, 120);
  SelectObject(hdc, old);
  DeleteObject(red);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);

  DWORD error = 0;
  auto read = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error);
  ASSERT_TRUE(read);
  const std::string path = SpoolPath(u"Turner", job);
  auto mapped = emf::SpoolFile::Map(path, emf::SpoolLimits{}, &error);
  ASSERT_TRUE(mapped) << error;
  // Checks that the file really is mapped. If it had been copied into memory, the later change on
  // disk couldn't reach the player.
  EXPECT_TRUE(mapped->Mapped());
  ASSERT_EQ(mapped->PageCount(), 1u);
  Raster fromMemory(400, 300), fromFile(400, 300);
  ASSERT_TRUE(emf::PlayPage(fromMemory.dc, *read, 0, nullptr));
  ASSERT_TRUE(emf::PlayPage(fromFile.dc, *mapped, 0, nullptr));
  EXPECT_EQ(0, std::memcmp(fromMemory.bits, fromFile.bits, 400 * 300 * 4));
  // Pixel 50, 50 lies inside the rectangle. Byte 2 is red and byte 0 is blue, so this proves that
  // something was drawn and that the equal rasters aren't just both white.
  EXPECT_EQ(fromFile.bits[(50 * 400 + 50) * 4 + 2], 255);  // red inside the rectangle
  EXPECT_EQ(fromFile.bits[(50 * 400 + 50) * 4 + 0], 0);

  // The brush's selection now names an object the page never created.
  size_t select = 0;
  // Adds the page's place in the file to the record's place in the page, because the change is
  // made in the file. The first selection is taken, which is the brush's.
  for (const emf::MetafileRecord& r : emf::MetafileRecords(mapped->PageData(0), mapped->PageSize(0)))
    if (r.type == emf::EMR_SELECTOBJECT && !select) select = mapped->Pages()[0].offset + r.offset;
  ASSERT_NE(select, 0u);
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const BYTE seven[4] = {7, 0, 0, 0};
  // The object index stands at byte 8, behind type and size. Writing 7 keeps the record well
  // formed, so only a check against the page's objects can refuse it.
  ASSERT_EQ(pwrite(fd, seven, 4, static_cast<off_t>(select + 8)), 4);
  close(fd);
  Raster changed(400, 300);
  SetLastError(0);
  // The mapping made before the change is used on purpose: this page passed the check when it was
  // mapped and must still be refused now.
  EXPECT_FALSE(emf::PlayPage(changed.dc, *mapped, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // A file refused as it stands now when it is checked again.
  EXPECT_FALSE(emf::SpoolFile::Map(path, emf::SpoolLimits{}, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_FALSE(emf::SpoolFile::Map(root_.path() + "/no such file", emf::SpoolLimits{}, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SPOOL_FILE_NOT_FOUND));
}

TEST_F(GdiEmf, CompressedImageBitsAreCarriedUnchanged) {
  // The bytes a device that takes JPEG receives as they are: never decoded.
  const std::vector<BYTE> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 0xFF, 0xD9};
  BITMAPINFO bi{};
  // The bytes aren't a picture that could be decoded, only a JPEG's first and last markers with
  // filler between, so the test passes only if nobody tries.
  bi.bmiHeader = BITMAPINFOHEADER{40, 8, 8, 1, 0, BI_JPEG, static_cast<DWORD>(jpeg.size()), 0, 0, 0, 0};
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Photo", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  // Returns the image's 8 rows although nothing was decoded; the header's height is all it can be
  // based on.
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 80, 80, 0, 0, 8, 8, jpeg.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 8);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DWORD error = 0;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error);
  ASSERT_TRUE(file);
  const BYTE* page = file->PageData(0);
  bool found = false;
  for (const emf::MetafileRecord& r : emf::MetafileRecords(page, file->PageSize(0))) {
    if (r.type != emf::EMR_STRETCHDIBITS) continue;
    const BYTE* rec = page + r.offset;
    uint32_t offBmi, offBits, cbBits, compression;
    // In this record the bitmap header's offset is at 48, the bits' offset at 56 and their length
    // at 60. The compression is 16 bytes into the bitmap header. Copying avoids reading unaligned
    // integers through a cast pointer.
    std::memcpy(&offBmi, rec + 48, 4);
    std::memcpy(&offBits, rec + 56, 4);
    std::memcpy(&cbBits, rec + 60, 4);
    std::memcpy(&compression, rec + offBmi + 16, 4);
    EXPECT_EQ(compression, static_cast<uint32_t>(BI_JPEG));
    // The recorded length must be the true 13 bytes, without the padding that brings the record to
    // a multiple of four.
    EXPECT_EQ(std::vector<BYTE>(rec + offBits, rec + offBits + cbBits), jpeg);
    found = true;
  }
  // Without this a page that holds no image record at all would pass, since the loop would check
  // nothing.
  EXPECT_TRUE(found);
}

TEST_F(GdiEmf, CallsWithoutARecordFailAndResetInsideAPageIsRefused) {
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Limits", nullptr, kEmf.c_str(), 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(mem, 4, 4);
  SelectObject(mem, bm);
  // A region fill has no record here.
  HRGN region = CreateRectRgn(0, 0, 4, 4);
  SetLastError(0);
  // The call has to fail openly. If it reported success without a record, the fill would be
  // missing from the printed page and the application would never know.
  EXPECT_FALSE(FillRgn(hdc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  DeleteObject(region);
  const DEVMODEW dm = CardDevmode(u"Turner", DMORIENT_LANDSCAPE);
  SetLastError(0);
  // A page is recorded for one device size and one devmode, so the DC can't change while the page
  // is open.
  EXPECT_FALSE(ResetDCW(hdc, &dm));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The page and the document can still be finished: neither refused call may leave the DC in a
  // failed state.
  EXPECT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DeleteDC(mem);
  DeleteObject(bm);
}

// ---- Document events ----
TEST_F(GdiEmf, ConfigurationModuleSeesTheEventsInOrderWithTheirArguments) {
  // Thirteen numbers, which is more than the first query has room for. Numbers 3 and 4 are on the
  // list but belong to a reset, and this test makes none, so they must not appear in the log.
  setenv("TOV_CFGREC_FILTER", "14,1,2,5,13,6,7,8,12,3,4,10,11", 1);
  setenv("TOV_CFGREC_DRAW", "1", 1);
  setenv("TOV_CFGREC_LANDSCAPE", "1", 1);
  const DEVMODEW portrait = CardDevmode(u"Turner", DMORIENT_PORTRAIT);
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, &portrait);
  // The application asks for portrait, so the landscape width checked next can only come from the
  // devmode the module hands back while the DC is created.
  ASSERT_TRUE(hdc);
  // The module's landscape devmode is the DC's.
  EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), 300);
  DOCINFOW doc{sizeof(DOCINFOW), u"Events", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  // Sent while the page is open, so its event must be logged between those of StartPage and
  // EndPage, as escape 8.
  ExtEscape(hdc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));

  const std::string id = std::to_string(job);
  // The filter query comes twice because the first has room for 4 numbers and the list has 13. The
  // buffer grows from 32 to 68 bytes, 16 and 4 per number. Escape 3907 stands before event 7
  // because the module sends it while it is still handling the end of the page and logs its own
  // line afterwards.
  const std::vector<std::string> expected = {
      "EVENT 14 hdc=0 in=0 out=32 room=4 preset=1",
      "EVENT 14 hdc=0 in=0 out=68 room=13 preset=1",
      "EVENT 1 hdc=0 in=" + std::to_string(sizeof(DOCEVENT_CREATEDCPRE)) + " out=8 device=Turner ic=0 devmode=1",
      "EVENT 2 hdc=1 in=8 out=0 returned=1",
      "EVENT 5 hdc=1 in=8 out=0 doc=Events",
      "EVENT 13 hdc=1 in=4 out=0 job=" + id,
      "EVENT 6 hdc=1 in=0 out=0",
      "EVENT 11 hdc=1 in=" + std::to_string(sizeof(DOCEVENT_ESCAPE)) + " out=0 escape=8",
      "EVENT 11 hdc=1 in=" + std::to_string(sizeof(DOCEVENT_ESCAPE)) + " out=0 escape=3907",
      "EVENT 7 hdc=1 in=0 out=0 watermark=0",
      "EVENT 8 hdc=1 in=0 out=0",
      "EVENT 12 hdc=1 in=0 out=0",
      "EVENT 10 hdc=1 in=0 out=0",
  };
  EXPECT_EQ(Lines(events_), expected);

  // The job carries the module's devmode; the square the module drew at
  // ENDPAGE is on the page.
  DWORD error = 0;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->DevmodeForPage(0));
  const auto* dm = reinterpret_cast<const DEVMODEW*>(file->DevmodeForPage(0)->data());
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  Raster played(300, 400);
  ASSERT_TRUE(emf::PlayPage(played.dc, *file, 0, nullptr));
  // The module's square is black at 3, 3 and has ended before 9, 9. What the module draws during
  // ENDPAGE must still be recorded before the page is closed.
  EXPECT_EQ(GetPixel(played.dc, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(played.dc, 9, 9), RGB(255, 255, 255));
}

TEST_F(GdiEmf, FilteredEventsAndFailuresAtTheStartOfTheDocument) {
  // With the module's list, only the listed events reach it; RAW jobs get
  // them too.
  setenv("TOV_CFGREC_FILTER", "5,13", 1);
  struct Case {
    const char* name;
    // The number of the event that the module is to refuse, or null if it is to refuse none.
    const char* fail;
    const char16_t* datatype;
    bool started;
    // How many jobs the case adds to the queue. A document refused at event 13 already had a job,
    // so 0 there means that the job was taken away again.
    size_t jobsAfter;
  } cases[] = {
      {"EMF job", nullptr, u"NT EMF 1.008", true, 1},
      {"RAW job", nullptr, u"RAW", true, 1},
      {"refused at STARTDOC", "5", u"NT EMF 1.008", false, 0},
      {"refused at STARTDOCPOST", "13", u"NT EMF 1.008", false, 0},
      {"RAW refused at STARTDOCPOST", "13", u"RAW", false, 0},
  };
  for (const Case& c : cases) {
    // The module appends to one log, so it is removed before each case. Removing a file that
    // doesn't exist is no error here.
    std::filesystem::remove(events_);
    if (c.fail) setenv("TOV_CFGREC_FAIL", c.fail, 1);
    else unsetenv("TOV_CFGREC_FAIL");
    HANDLE q = nullptr;
    ASSERT_TRUE(OpenPrinterW(u"Turner", &q, nullptr));
    auto jobs = [&] {
      DWORD need = 0, count = 0;
      EnumJobsW(q, 0, 100, 1, nullptr, 0, &need, &count);
      // At least one byte is allocated, so the second call has a real buffer even when the queue
      // is empty and no size was reported.
      std::vector<BYTE> buf(need ? need : 1);
      EnumJobsW(q, 0, 100, 1, buf.data(), need, &need, &count);
      return static_cast<size_t>(count);
    };
    // Printed jobs stay in this queue, so the count grows from case to case and only the
    // difference can be checked.
    const size_t before = jobs();
    HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
    ASSERT_TRUE(hdc);
    DOCINFOW doc{sizeof(DOCINFOW), u"F", nullptr, c.datatype, 0};
    SetLastError(0);
    const int job = StartDocW(hdc, &doc);
    EXPECT_EQ(job > 0, c.started) << c.name;
    if (!c.started) {
      // The handler's last error stays.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED)) << c.name;
    } else {
      // The document is ended without a page. A started job must be finished before the DC is
      // deleted, or it wouldn't count as a completed one.
      EXPECT_GT(EndDoc(hdc), 0);
    }
    DeleteDC(hdc);
    EXPECT_EQ(jobs() - before, c.jobsAfter) << c.name;
    ClosePrinter(q);
    std::vector<std::string> lines = Lines(events_);
    std::vector<std::string> kinds;
    // Cuts a line such as "EVENT 14 hdc=0 in=0" down to "EVENT 14", since this test is about which
    // events arrive and not about their arguments.
    for (const std::string& l : lines) kinds.push_back(l.substr(0, l.find(" hdc")));
    // One filter query is enough here, because the two listed events fit into its room for four.
    // The events of creating the DC aren't on the list and must not be logged.
    std::vector<std::string> want = {"EVENT 14", "EVENT 5"};
    // A refusal at event 5 ends the start of the document, so event 13 must not follow it.
    if (!c.fail || std::string(c.fail) == "13") want.push_back("EVENT 13");
    EXPECT_EQ(kinds, want) << c.name;
  }
}

TEST_F(GdiEmf, PrivateEscapesReachThePluginOfTheInformationInstanceAndStayOutOfTheFile) {
  setenv("TOV_CFGREC_DRAW", "1", 1);
  // Only the application's side: the job is not printed, so whatever starts
  // a document in the plug-in's log is the application's DC.
  setenv("TOV_SPOOLER", "manual", 1);
  HDC hdc = CreateDCW(nullptr, u"Recorder", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Escapes", nullptr, kEmf.c_str(), 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  DWORD id = static_cast<DWORD>(job);
  std::vector<BYTE> block(1680, 0);
  // The job number goes in and a block of 1680 bytes comes back. The block is zeroed beforehand,
  // so the marker checked next must have been written by the plug-in.
  EXPECT_EQ(ExtEscape(hdc, 3900, 4, reinterpret_cast<LPCSTR>(&id), 1680, reinterpret_cast<LPSTR>(block.data())), 1);
  DWORD marker = 0;
  std::memcpy(&marker, block.data(), 4);
  EXPECT_EQ(marker, 0x3900u);
  ASSERT_GT(StartPage(hdc), 0);
  RECT r{0, 0, 20, 20};
  FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  ASSERT_GT(EndPage(hdc), 0);  // the module's ENDPAGE sends 3907, filled in place
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);

  bool saw3900 = false, saw3907 = false, startedDoc = false;
  for (const std::string& l : Lines(plugin_)) {
    // Searching backwards from position 0 can only match at the start of the line, so this tests a
    // prefix. The flags gather over all lines, whatever their order.
    saw3900 |= l.rfind("DrvEscape 3900", 0) == 0;
    saw3907 |= l.rfind("DrvEscape 3907", 0) == 0;
    startedDoc |= l.rfind("DrvStartDoc", 0) == 0 || l.rfind("DrvStartPage", 0) == 0;
  }
  EXPECT_TRUE(saw3900);
  EXPECT_TRUE(saw3907);
  // The application's DC only records, so the plug-in is loaded to answer escapes and must never
  // be told to render a document.
  EXPECT_FALSE(startedDoc);
  bool filled = false;
  // The plug-in's answer has to travel back into the module's buffer. On the Turner queue, which
  // has no such plug-in, the same field is logged as 0.
  for (const std::string& l : Lines(events_)) filled |= l.find("EVENT 7 ") == 0 && l.find("watermark=1") != std::string::npos;
  EXPECT_TRUE(filled);

  DWORD error = 0;
  auto file = emf::SpoolFile::Parse(SpoolBytes(u"Recorder", job), &error);
  ASSERT_TRUE(file);
  // Private escapes are answered while the document is being written. Any record kind besides
  // these three would mean that one had been stored in the file.
  for (const emf::SpoolRecord& rec : file->Records())
    EXPECT_TRUE(rec.id == emf::EMRI_DEVMODE || rec.id == emf::EMRI_METAFILE_DATA || rec.id == emf::EMRI_METAFILE_EXT)
        << rec.id;
  const std::vector<emf::MetafileRecord> records = emf::MetafileRecords(file->PageData(0), file->PageSize(0));
  std::vector<DWORD> types;
  for (const auto& m : records) types.push_back(m.type);
  // The application's gray square, then the module's black one: each a fill
  // in a brush of its own colour.
  const std::vector<DWORD> want = {emf::EMR_HEADER,       emf::EMR_CREATEBRUSHINDIRECT, emf::EMR_SELECTOBJECT,
                                   emf::EMR_BITBLT,       emf::EMR_SELECTOBJECT,        emf::EMR_CREATEBRUSHINDIRECT,
                                   emf::EMR_SELECTOBJECT, emf::EMR_BITBLT,              emf::EMR_SELECTOBJECT,
                                   emf::EMR_EOF};
  EXPECT_EQ(types, want);
}

// ---- Spool kind ----
TEST(SpoolKind, EmfOnlyWhenAskedAndEverythingAllowsIt) {
  // Each row after the first few changes one fact of a case that would otherwise be spooled as
  // EMF, so a wrong answer points to the fact that was ignored.
  struct Row {
    DWORD caps, attributes;
    std::u16string datatype;
    // Whether the print processor takes EMF, whether anyone asked for it, and the answer expected.
    bool processor, asked, emf;
  } rows[] = {
      {0, 0, u"NT EMF 1.008", true, true, true},
      {0, 0, u"", true, true, true},
      {0, 0, u"nt emf 1.006", true, true, true},
      {0, 0, u"", true, false, false},                                     // nobody asked
      {GCAPS_DONTJOURNAL, 0, u"NT EMF 1.008", true, true, false},          // the device does not journal
      {0, PRINTER_ATTRIBUTE_RAW_ONLY, u"NT EMF 1.008", true, true, false},
      {0, PRINTER_ATTRIBUTE_DIRECT, u"NT EMF 1.008", true, true, false},
      {0, 0, u"RAW", true, true, false},
      {0, 0, u"NT EMF 1.008", false, true, false},                         // processor lacks EMF
      {0, PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS, u"NT EMF 1.008", true, true, true},
  };
  for (const Row& r : rows) {
    emf::SpoolKindFacts f;
    f.graphicsCaps = r.caps;
    f.queueAttributes = r.attributes;
    f.datatype = r.datatype;
    f.processorTakesEmf = r.processor;
    f.asked = r.asked;
    // Keeping printed jobs is an attribute that must not matter, unlike RAW-only and direct
    // printing. An empty datatype leaves the choice open, while RAW settles it.
    EXPECT_EQ(emf::ChooseEmfSpooling(f), r.emf) << platform::ToUtf8(r.datatype) << " " << r.caps << " " << r.attributes;
  }
  EXPECT_TRUE(emf::IsEmfDatatype(u"NT EMF 1.003"));
  // The name alone isn't enough: the version has to follow it. Which version it is doesn't matter,
  // and neither does the case of the letters.
  EXPECT_FALSE(emf::IsEmfDatatype(u"NT EMF"));
  EXPECT_FALSE(emf::IsEmfDatatype(u"RAW"));
}

TEST_F(GdiEmf, WinprintListsTheEmfDatatypeAndJobsAreJournalledUnlessTheMachineSaysNo) {
  DWORD need = 0, count = 0;
  std::u16string winprint = u"winprint";
  // Fails for want of a buffer but reports the size needed, which the second call then uses.
  EXPECT_FALSE(EnumPrintProcessorDatatypesW(nullptr, winprint.data(), 1, nullptr, 0, &need, &count));
  std::vector<BYTE> buf(need);
  ASSERT_TRUE(EnumPrintProcessorDatatypesW(nullptr, winprint.data(), 1, buf.data(), need, &need, &count));
  bool emfListed = false;
  for (DWORD i = 0; i < count; ++i)
    emfListed |= std::u16string(reinterpret_cast<DATATYPES_INFO_1W*>(buf.data())[i].pName) == kEmf;
  EXPECT_TRUE(emfListed);
  // Without a datatype the job is journalled: EMF is the spool kind.
  HDC hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  // The null datatype leaves the decision to the system. The same structure serves for both
  // documents, so only the registry value differs between them.
  DOCINFOW doc{sizeof(DOCINFOW), u"Plain", nullptr, nullptr, 0};
  int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  DWORD error = 0;
  // That the file parses is the proof of the spool kind: a raster wouldn't start with an EMF spool
  // header.
  EXPECT_TRUE(emf::SpoolFile::Parse(SpoolBytes(u"Turner", job), &error)) << error;
  // The machine may turn it off; a RAW job then carries the page raster.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\Platform\\EmfSpool", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD off = 0;
  // The value must be written before the next document starts. A new DC is created afterwards, so
  // nothing decided for the first one can carry over.
  ASSERT_EQ(RegSetValueExW(key, u"SpoolAsEmf", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off),
            ERROR_SUCCESS);
  RegCloseKey(key);
  hdc = CreateDCW(nullptr, u"Turner", nullptr, nullptr);
  job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  DeleteDC(hdc);
  const std::vector<BYTE> bytes = SpoolBytes(u"Turner", job);
  // A PNG signature is 8 bytes long; the check also keeps the iterators below inside the data.
  ASSERT_GE(bytes.size(), 8u);
  // The first byte of a PNG is 0x89, which isn't a letter, so the name is compared from byte 1 to
  // byte 3.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
}

}  // namespace

}  // namespace gdi_emf_spool_test
