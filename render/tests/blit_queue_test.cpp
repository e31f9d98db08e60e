// A JPEG and a PNG printed by an application through GDI on a queue of this
// driver: the device's probes, and the streams as they reach the port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "jpeg_test_support.h"
#include "render/pclxl/jpeg_compress.h"
#include "job_reader.h"
#include "test_queue.h"
#include "win32/gdi.h"
#include "win32/spooler.h"

namespace blit_queue_test {

namespace {

// Prints one page with a JPEG and a PNG through GDI and checks what comes out at the queue's port.
// The test installs a queue, opens a DC on it, asks the device through ExtEscape which streams it
// takes, then draws both pictures between StartPage and EndPage. The port is read after EndDoc,
// under the job number StartDocW returned. Payload finds the image data in the PCL XL stream
// again, so the JPEG can be compared byte for byte and the PNG pixel for pixel after decoding.
std::string RepoFile(const std::string& relative) {
  return std::string(TOV_TEST_DATA_DIR) + "/../../../" + relative;
}

// A red ramp across, blue the other way.
uint8_t Ramp(int x, int, int c) {
  // At width 16 red runs from 0 to 120 and blue from 255 down to 135. From x = 32 on the products
  // exceed a byte and the casts wrap.
  if (c == 0) return static_cast<uint8_t>(x * 8);
  if (c == 1) return 100;
  return static_cast<uint8_t>(255 - x * 8);
}
std::vector<uint8_t> Jpeg(int w, int h) {
  return blittest::MakeJpeg(w, h, 3, JCS_RGB, JCS_YCbCr, Ramp, blittest::kDefaultJpegQuality);
}

std::vector<uint8_t> RgbaPng() {
  // Opaque red and fully transparent green on the top row, half transparent blue and opaque white
  // below.
  const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 255};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size it needs, which the second call takes as its
  // capacity.
  png_image_write_to_memory(&image, nullptr, &size, 0, px, 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, px, 0, nullptr);
  out.resize(size);
  return out;
}

// The data of the job's first ReadImage of the given compression.
std::vector<uint8_t> Payload(const std::string& job, int compression) {
  std::string error;
  auto stream = tovtest::ParseJobPclxl(job, &error);
  EXPECT_TRUE(stream) << error;
  // EXPECT_TRUE does not end the function, so a job that fails to parse has to leave here before
  // stream is dereferenced.
  if (!stream) return {};
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id != 0xB1 || !op.hasData) continue;  // ReadImage with its data
    const pclxltest::Attribute* c = op.Find(0x65);  // Compression
    if (c && c->value.ints.size() == 1 && c->value.ints[0] == compression) return op.data;
  }
  return {};
}

int Draw(HDC hdc, DWORD compression, const std::vector<uint8_t>& data, LONG w, LONG h, int x, int y) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height marks the picture as top-down.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biCompression = compression;
  bmi.bmiHeader.biSizeImage = static_cast<DWORD>(data.size());
  // Drawn four times as large, the JPEG covers x 100 to 163 and the PNG starts at 300, so they do
  // not overlap.
  return StretchDIBits(hdc, x, y, w * 4, h * 4, 0, 0, w, h, data.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
}

TEST(BlitQueue, ApplicationStreamsReachThePortAsTheDeviceTakesThem) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.name = u"TOV Image Test Driver";
  package.dataFile = u"tov.gpd";
  package.dependentFiles = {u"tov.ini"};
  package.sourceFiles = {tovtest::DataFile("images/tov.gpd"), RepoFile("drivers/tovcommon.gpi"),
                         RepoFile("drivers/tov.ini")};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(
      tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package).Queue(u"Images").Port(u"LPT1:").NotOpened()));

  HDC hdc = CreateDCW(nullptr, u"Images", nullptr, nullptr);
  ASSERT_TRUE(hdc);
  DOCINFOW doc{sizeof(DOCINFOW), u"Images", nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);

  const auto jpeg = Jpeg(16, 8);
  const auto png = RgbaPng();
  DWORD answer = 0;
  EXPECT_GT(ExtEscape(hdc, CHECKJPEGFORMAT, int(jpeg.size()), reinterpret_cast<LPCSTR>(jpeg.data()), sizeof answer,
                      reinterpret_cast<LPSTR>(&answer)), 0);
  EXPECT_EQ(answer, 1u);
  // Without its first ten bytes the stream has lost the start marker that identifies a JPEG.
  std::vector<uint8_t> notJpeg(jpeg.begin() + 10, jpeg.end());
  ExtEscape(hdc, CHECKJPEGFORMAT, int(notJpeg.size()), reinterpret_cast<LPCSTR>(notJpeg.data()), sizeof answer,
            reinterpret_cast<LPSTR>(&answer));
  // The answer was 1 before this call, so 0 proves that the device wrote it.
  EXPECT_EQ(answer, 0u);
  ExtEscape(hdc, CHECKPNGFORMAT, int(png.size()), reinterpret_cast<LPCSTR>(png.data()), sizeof answer,
            reinterpret_cast<LPSTR>(&answer));
  EXPECT_EQ(answer, 1u);

  EXPECT_GT(Draw(hdc, BI_JPEG, jpeg, 16, 8, 100, 100), 0);
  EXPECT_GT(Draw(hdc, BI_PNG, png, 2, 2, 300, 100), 0);
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));

  const std::string out = queue.PortOutput(DWORD(job));
  ASSERT_FALSE(out.empty());
  // The JPEG is the application's own stream, byte for byte.
  EXPECT_EQ(Payload(out, 2), jpeg);
  // The PNG is a new stream of the decoded picture with its transparency.
  const auto sent = Payload(out, 7);
  ASSERT_FALSE(sent.empty());
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&read, sent.data(), sent.size()));
  // The format must be set before PNG_IMAGE_SIZE, which depends on it: 2 x 2 pixels of 4 bytes
  // make 16.
  read.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 255}));
}

}  // namespace

}  // namespace blit_queue_test
