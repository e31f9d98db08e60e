// An application's DEVMODE whose private area is shorter than the driver's
// own: CreateDC still prints, with the driver's default private settings,
// and nothing reads past the bytes the application handed in.
#include "job_header_support.h"

#include "win32/gdi.h"

namespace private_area_length_test {

namespace {

using namespace jobheadertest;
using PrivateAreaLength = JobHeaderStack;

// A job whose front sides shift 2 mm to the right: its image-shift lines
// show whether the job's own private settings were used.
JobSettings ShiftedJob() {
  JobSettings job;
  job.edit = [](JXBlock& s) {
    s.SetU32(10928, 1);
    s.SetI32(10940, 2);
  };
  return job;
}

TEST_F(PrivateAreaLength, AShortAreaPrintsWithTheDefaultPrivateSettings) {
  const std::vector<BYTE> full = Devmode(ShiftedJob());
  ASSERT_EQ(full.size(), sizeof(DEVMODEW) + kJXStoredSize);
  // 0 and 4 bytes: an application's own short area; 24 and 5095 bytes: the
  // start of a real stored area, cut (it begins with the stored area's
  // header and its compressed stream).
  for (size_t extra : {size_t{0}, size_t{4}, size_t{24}, size_t{kJXStoredSize - 1}, size_t{kJXStoredSize}}) {
    SCOPED_TRACE(extra);
    // The application's buffer is exactly as long as its DEVMODE says.
    std::vector<BYTE> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(sizeof(DEVMODEW) + extra));
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmDriverExtra = static_cast<WORD>(extra);

    HDC hdc = CreateDCW(nullptr, kQueue, nullptr, dm);
    ASSERT_TRUE(hdc) << GetLastError();
    DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    const int job = StartDocW(hdc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_TRUE(Rectangle(hdc, 10, 10, 200, 100));
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));

    const std::string out = queue_.PortOutput(static_cast<DWORD>(job));
    std::string error;
    ASSERT_TRUE(tovtest::ParseJobPclxl(out, &error)) << error;
    const std::vector<std::string> shift = tovtest::PjlLines(Header(out), "@PJL SET IMAGESHIFTFRONT");
    if (extra == kJXStoredSize) {
      // The whole area: the job's own settings.
      EXPECT_EQ(shift, (std::vector<std::string>{"@PJL SET IMAGESHIFTFRONT = ON", "@PJL SET IMAGESHIFTFRONTX= 2000"}));
    } else {
      EXPECT_EQ(shift, (std::vector<std::string>{"@PJL SET IMAGESHIFTFRONT = OFF"}));
    }
  }
}

}  // namespace

}  // namespace private_area_length_test
