// The image side of the engine and GDI: clips of many rectangles, 8- and
// 32-bit stretches, and compressed pictures handed to a printer DC.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/gdi.h"
#include "win32/spooler.h"
#include "win32/unidrv.h"

namespace {

TEST(GdiImageEngine, ClipsOfManyRectanglesEnumerateInBatchesAndAsFigures) {
  CLIPOBJ* clip = EngCreateClip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->iDComplexity, DC_TRIVIAL);
  const RECTL rects[3] = {{0, 0, 10, 5}, {20, 0, 30, 5}, {0, 10, 5, 40}};
  ASSERT_TRUE(platform::SetClipRectangles(clip, rects, 3));
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(clip->iMode, TC_RECTANGLES);
  EXPECT_EQ(clip->rclBounds.right, 30);
  EXPECT_EQ(clip->rclBounds.bottom, 40);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0), 3u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);  // above the limit
  // Room for two a call: two, then the last one.
  struct {
    ULONG c;
    RECTL arcl[2];
  } batch{};
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_TRUE(CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
  EXPECT_EQ(batch.c, 2u);
  EXPECT_EQ(batch.arcl[1].left, 20);
  EXPECT_FALSE(CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
  EXPECT_EQ(batch.c, 1u);
  EXPECT_EQ(batch.arcl[0].bottom, 40);
  // The path: one closed figure of four points a rectangle, in 28.4.
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  ASSERT_NE(path, nullptr);
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  int figures = 0;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(path, &data);
    ASSERT_EQ(data.count, 4u);
    EXPECT_EQ(data.flags, ULONG(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
    EXPECT_EQ(data.pptfx[0].x, rects[figures].left * 16);
    ++figures;
  } while (more);
  EXPECT_EQ(figures, 3);
  EngDeletePath(path);
  EngDeleteClip(clip);
  // A clip the engine did not make is refused.
  CLIPOBJ plain{};
  EXPECT_FALSE(platform::SetClipRectangles(&plain, rects, 3));
}

TEST(GdiImageEngine, StretchesKeepPlanesAndTransparencyBytes) {
  auto make = [](ULONG format, LONG w, LONG h) {
    return EngLockSurface(reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{w, h}, 0, format, BMF_TOPDOWN, nullptr)));
  };
  SURFOBJ* src8 = make(BMF_8BPP, 2, 1);
  SURFOBJ* dst8 = make(BMF_8BPP, 4, 2);
  SURFOBJ* dst24 = make(BMF_24BPP, 4, 2);
  static_cast<BYTE*>(src8->pvScan0)[0] = 7;
  static_cast<BYTE*>(src8->pvScan0)[1] = 9;
  RECTL d{0, 0, 4, 2}, s{0, 0, 2, 1};
  ASSERT_TRUE(EngStretchBlt(dst8, src8, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  const BYTE* row = static_cast<const BYTE*>(dst8->pvScan0) + dst8->lDelta;
  EXPECT_EQ(std::vector<BYTE>(row, row + 4), (std::vector<BYTE>{7, 7, 9, 9}));
  // Planes and colour surfaces do not mix.
  EXPECT_FALSE(EngStretchBlt(dst24, src8, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));

  SURFOBJ* src32 = make(BMF_32BPP, 1, 1);
  SURFOBJ* dst32 = make(BMF_32BPP, 2, 1);
  const BYTE px[4] = {1, 2, 3, 200};
  std::memcpy(src32->pvScan0, px, 4);
  RECTL d2{0, 0, 2, 1}, s2{0, 0, 1, 1};
  ASSERT_TRUE(EngStretchBlt(dst32, src32, nullptr, nullptr, nullptr, nullptr, nullptr, &d2, &s2, nullptr, COLORONCOLOR));
  const BYTE* out = static_cast<const BYTE*>(dst32->pvScan0);
  EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{1, 2, 3, 200, 1, 2, 3, 200}));
  for (SURFOBJ* so : {src8, dst8, dst24, src32, dst32}) EngDeleteSurface(so->hsurf);
}

// A minimal JPEG start: SOI and the start of a JFIF segment.
const BYTE kJpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};

BITMAPINFO StreamInfo(DWORD compression, DWORD size) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 4;
  bmi.bmiHeader.biHeight = -4;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biCompression = compression;
  bmi.bmiHeader.biSizeImage = size;
  return bmi;
}

TEST(GdiImagePrinter, DevicesWithoutTheQueryTakeNoStreams) {
  tovtest::TempRoot root;
  const std::string data = std::string(TOV_TEST_DATA_DIR);
  platform::DriverPackage plain;
  plain.name = u"TOV Card Plain";
  plain.driverPath = u"unidrv.dll";
  plain.configFile = u"unidrvui.dll";
  plain.dataFile = u"recdevice.gpd";
  plain.sourceFiles = {data + "/gpd/recdevice.gpd", data + "/unidrv_recdevice.ini"};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(
      tovtest::QueueSetup().User(tovtest::kAdminUser).Package(plain).Queue(u"Plain").Port(u"LPT2:").NotOpened()));

  HDC hdc = CreateDCW(nullptr, u"Plain", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  // A RAW job: the device itself is asked, not the journal of an EMF job.
  DOCINFOW doc{sizeof(DOCINFOW), u"Streams", nullptr, u"RAW", 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  ASSERT_GT(StartPage(hdc), 0);
  DWORD answer = 7;
  EXPECT_EQ(ExtEscape(hdc, CHECKJPEGFORMAT, sizeof kJpegStart, reinterpret_cast<LPCSTR>(kJpegStart), sizeof answer,
                      reinterpret_cast<LPSTR>(&answer)),
            0);
  EXPECT_EQ(answer, 0u);
  // The core cannot draw a stream itself: the call fails.
  BITMAPINFO bmi = StreamInfo(BI_JPEG, sizeof kJpegStart);
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 8, 0, 0, 4, 4, kJpegStart, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
  // A stream without its size is not a picture.
  BITMAPINFO empty = StreamInfo(BI_PNG, 0);
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 8, 8, 0, 0, 4, 4, kJpegStart, &empty, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_GT(EndPage(hdc), 0);
  EXPECT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));

  // A memory DC never takes streams.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 8, 8);
  SelectObject(memory, bitmap);
  EXPECT_EQ(StretchDIBits(memory, 0, 0, 8, 8, 0, 0, 4, 4, kJpegStart, &bmi, DIB_RGB_COLORS, SRCCOPY), 0);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

}  // namespace
