// The whole job of fixed pages, printed through tovhost, against the bytes
// it was recorded with: the page output may get faster, but a change to a
// single byte of what the device receives shows here. Each job is compared
// by its length and a 64-bit FNV-1a hash of all its bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/unidrv_host.h"
#include "test_root.h"

namespace {

uint64_t Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// A picture enlarged to the page by an uneven factor, with colour ramps and
// a wave that make every row differ from the one above it (as a
// photograph's rows do).
void WritePicture(const std::string& path) {
  platform::RasterPage page;
  page.width = 700;
  page.height = 500;
  page.bytesPerPixel = 3;
  page.stride = (page.width * 3 + 3) & ~3;
  page.bits.assign(static_cast<size_t>(page.stride) * page.height, 0);
  for (LONG y = 0; y < page.height; ++y)
    for (LONG x = 0; x < page.width; ++x) {
      BYTE* p = page.bits.data() + static_cast<size_t>(y) * page.stride + x * 3;
      p[0] = static_cast<BYTE>((x + y) * 3);               // blue: the wave
      p[1] = static_cast<BYTE>(y * 255 / (page.height - 1));  // green: down
      p[2] = static_cast<BYTE>(x * 255 / (page.width - 1));   // red: across
    }
  const std::vector<BYTE> png = platform::EncodeRasterPng(page, 300);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
}

// One queue for both jobs, and a public DEVMODE that asks for 300 dpi and
// nothing else, so that each job stays small enough for a quick test while
// its pages still take every step of the page output.
class JobBytesHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new tovtest::TempRoot;
    const std::string host = tovtest::HostCommand(root_->path());
    ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + tovtest::WritePlainPackage(root_->path() + "/package") + "' >/dev/null"), 0);
    ASSERT_EQ(tovtest::RunShell(host + "printer add Bench --port FILE: >/dev/null"), 0);
    std::vector<BYTE> devmode(220, 0);
    const BYTE fields[] = {0x01, 0x04, 0x00, 0x00, 220, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00};
    std::memcpy(devmode.data() + 64, fields, sizeof fields);  // version, size, DM_PRINTQUALITY
    devmode[90] = 300 & 0xFF;                                // dmPrintQuality
    devmode[91] = 300 >> 8;
    std::ofstream(root_->path() + "/q300.dm", std::ios::binary)
        .write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
    WritePicture(root_->path() + "/picture.png");
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // The job `args` prints on the queue at 300 dpi.
  static std::string Job(const std::string& args) {
    const std::string folder = root_->path() + "/ports/FILE_";
    tovtest::RunShell("rm -f '" + folder + "'/*.prn");
    const std::string host = tovtest::HostCommand(root_->path());
    EXPECT_EQ(tovtest::RunShell(host + "print Bench " + args + " --devmode '" + root_->path() + "/q300.dm' >/dev/null"),
              0);
    return tovtest::PortJob(root_->path(), "FILE_");
  }

  static tovtest::TempRoot* root_;
};

tovtest::TempRoot* JobBytesHost::root_ = nullptr;

TEST_F(JobBytesHost, TheTestPagePrintsItsRecordedBytes) {
  const std::string job = Job("--test-page");
  EXPECT_EQ(job.size(), 14653u);
  EXPECT_EQ(Hex(Fnv1a64(job)), "9d388138f85a45c2");
}

TEST_F(JobBytesHost, APictureFittedToThePagePrintsItsRecordedBytes) {
  const std::string job = Job("--image '" + root_->path() + "/picture.png'");
  EXPECT_EQ(job.size(), 880739u);
  EXPECT_EQ(Hex(Fnv1a64(job)), "821d090fdb7a8be4");
}

}  // namespace
