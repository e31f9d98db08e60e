// An application's EMF job whose page draws GDI's curves, a gradient and a
// blend, printed through the package's print processor and its render
// plug-in and rendered by the independent interpreter: each shape is on the
// sheet where the application drew it, as it drew it.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "job_render.h"
#include "test_root.h"

namespace shapes_host_test {

namespace {

constexpr int kDpi = 100;
// The application draws on the printable area, which starts a sixth of an
// inch inside the sheet's top left corner; places below are the
// application's, in inches.
constexpr double kOrigin = 1.0 / 6;

struct Rgb {
  int r, g, b;
};

Rgb At(const tovtest::Png& png, double x, double y) {
  const COLORREF c = png.At(int((x + kOrigin) * kDpi), int((y + kOrigin) * kDpi));
  return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

bool White(const Rgb& c) { return c.r > 235 && c.g > 235 && c.b > 235; }

// Whether a pixel of the column at `x` inches between `y0` and `y1` is blue.
bool BlueIn(const tovtest::Png& png, double x, double y0, double y1) {
  for (int y = int((y0 + kOrigin) * kDpi); y <= int((y1 + kOrigin) * kDpi); ++y) {
    const COLORREF c = png.At(int((x + kOrigin) * kDpi), y);
    if (GetBValue(c) > 180 && GetRValue(c) < 100 && GetGValue(c) < 100) return true;
  }
  return false;
}

}  // namespace

TEST(ShapesHost, AnEmfJobsArcRoundRectangleGradientAndBlendAllPrint) {
  TOV_SKIP_WITHOUT_PCLXL_INTERPRETER();
  tovtest::TempRoot root;
  const std::string host = tovtest::HostCommand(root.path());
  const std::string package = tovtest::WritePlainPackage(root.path() + "/package");
  ASSERT_FALSE(package.empty());
  ASSERT_EQ(tovtest::RunShell(host + "driver install --from '" + package + "' >/dev/null 2>&1"), 0);
  ASSERT_EQ(tovtest::RunShell(host +
                              "printer add Office --driver 'TOV Office 4600 Color' --port LPT1: --print-processor "
                              "tovproc >/dev/null 2>&1"),
            0);
  ASSERT_EQ(tovtest::RunShell(host + "print Office --shapes --emf >/dev/null 2>&1"), 0);
  const std::string job = tovtest::PortJob(root.path(), "LPT1_");
  ASSERT_FALSE(job.empty());
  std::string why;
  const auto rendered = tovtest::RenderJobBytes(job, kDpi, root.path() + "/render", &why);
  ASSERT_TRUE(rendered) << why;
  ASSERT_FALSE(rendered->error) << rendered->messages;
  ASSERT_EQ(rendered->pages.size(), 1u);
  const tovtest::Png& png = rendered->pages[0].png;

  // The round rectangle: red inside, its corners cut round.
  for (const auto& [x, y] : {std::pair{2.0, 1.5}, {1.2, 1.5}, {2.8, 1.1}}) {
    const Rgb c = At(png, x, y);
    EXPECT_TRUE(c.r > 200 && c.g < 60 && c.b < 60) << "round rectangle at " << x << "," << y;
  }
  EXPECT_TRUE(White(At(png, 1.03, 1.03))) << "the round rectangle's cut corner";
  EXPECT_TRUE(White(At(png, 2.97, 1.97))) << "the round rectangle's cut corner";

  // The arc: the ellipse's upper half as an outline, nothing inside it, no
  // lower half.
  EXPECT_TRUE(BlueIn(png, 2.0, 2.44, 2.56)) << "the arc's top";
  EXPECT_TRUE(BlueIn(png, 1.3, 2.6, 3.0)) << "the arc's left flank";
  EXPECT_FALSE(BlueIn(png, 2.0, 2.7, 4.6)) << "the arc's inside and lower half";

  // The pie: its upper right quarter filled green, the rest of the ellipse
  // and the box's corner left white.
  for (const auto& [x, y] : {std::pair{5.0, 3.0}, {4.6, 2.6}, {5.4, 3.4}}) {
    const Rgb c = At(png, x, y);
    EXPECT_TRUE(c.g > 120 && c.r < 60 && c.b < 60) << "pie at " << x << "," << y;
  }
  EXPECT_TRUE(White(At(png, 5.4, 2.6))) << "outside the pie's curve";
  EXPECT_TRUE(White(At(png, 4.0, 4.0))) << "the ellipse's lower left quarter";
  EXPECT_TRUE(White(At(png, 4.0, 3.0))) << "the ellipse's upper left quarter";

  // The gradient: red on the left, blue on the right, both halfway between.
  const Rgb left = At(png, 1.05, 5.5), middle = At(png, 3.0, 5.5), right = At(png, 4.95, 5.5);
  EXPECT_TRUE(left.r > 200 && left.b < 60) << left.r << " " << left.b;
  EXPECT_TRUE(right.b > 200 && right.r < 60) << right.r << " " << right.b;
  EXPECT_TRUE(middle.r > 80 && middle.r < 180 && middle.b > 80 && middle.b < 180) << middle.r << " " << middle.b;
  EXPECT_TRUE(White(At(png, 5.2, 5.5))) << "beside the gradient";

  // The blend: half red and half blue over white, light red then light blue.
  const Rgb pink = At(png, 2.0, 7.0), lightBlue = At(png, 4.0, 7.0);
  EXPECT_TRUE(pink.r > 230 && pink.g > 90 && pink.g < 170 && pink.b > 90 && pink.b < 170)
      << pink.r << " " << pink.g << " " << pink.b;
  EXPECT_TRUE(lightBlue.b > 230 && lightBlue.r > 90 && lightBlue.r < 170 && lightBlue.g > 90 && lightBlue.g < 170)
      << lightBlue.r << " " << lightBlue.g << " " << lightBlue.b;
  EXPECT_TRUE(White(At(png, 2.0, 7.6))) << "below the blend";
}

}  // namespace shapes_host_test
