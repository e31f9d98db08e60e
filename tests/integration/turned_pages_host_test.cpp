// Pages printed two and six to a sheet through the package's print
// processor: each cell holds the page turned a quarter turn, whole. Its
// title runs along the cell, its gradient's edges turn with it, and no
// picture of the job changes its proportions on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "job_reader.h"
#include "job_render.h"
#include "test_root.h"

namespace turned_pages_host_test {

namespace {

// A queue of the colour model on a parallel port, bound to the package's
// print processor, in a root of the test's own.
class TurnedRoot {
 public:
  TurnedRoot() {
    host_ = tovtest::HostCommand(root_.path());
    const std::string package = tovtest::WritePlainPackage(root_.path() + "/package");
    ok_ = !package.empty() &&
          tovtest::RunShell(host_ + "driver install --from '" + package + "' >/dev/null 2>&1") == 0 &&
          tovtest::RunShell(host_ +
                            "printer add Office --driver 'TOV Office 4600 Color' --port LPT1: --print-processor "
                            "tovproc >/dev/null 2>&1") == 0;
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return root_.path(); }
  int Host(const std::string& args) { return tovtest::RunShell(host_ + args + " >/dev/null 2>&1"); }
  std::string Job() const { return tovtest::PortJob(root_.path(), "LPT1_"); }

 private:
  tovtest::TempRoot root_;
  std::string host_;
  bool ok_ = false;
};

// Where a place of the page (fractions u across and v down the page, as the
// test page draws at 600 dpi on A4) lies in a cell whose page frame is
// `frame`, the page turned so that its top left corner went to the corner
// `corner` of the cell (0 top left, 1 top right, 2 bottom right, 3 bottom
// left).
struct CellMap {
  tovtest::Box frame;
  int corner = 3;
  // The page frame's place on the page (its margins of 300 pixels).
  static constexpr double kMu = 300.0 / 4960, kMv = 300.0 / 7015;
  void At(double u, double v, double* x, double* y) const {
    const double fu = (u - kMu) / (1 - 2 * kMu), fv = (v - kMv) / (1 - 2 * kMv);
    double cx = 0, cy = 0;  // fractions of the frame
    switch (corner) {
      case 3: cx = fv, cy = 1 - fu; break;  // turned counter-clockwise
      case 1: cx = 1 - fv, cy = fu; break;  // turned clockwise
      case 0: cx = fu, cy = fv; break;      // not turned
      default: cx = 1 - fu, cy = 1 - fv; break;
    }
    *x = frame.left + cx * frame.Width();
    *y = frame.top + cy * frame.Height();
  }
  tovtest::Box Place(double u0, double v0, double u1, double v1) const {
    double xa, ya, xb, yb;
    At(u0, v0, &xa, &ya);
    At(u1, v1, &xb, &yb);
    return tovtest::Box{int(std::floor(std::min(xa, xb))), int(std::floor(std::min(ya, yb))),
                        int(std::ceil(std::max(xa, xb))), int(std::ceil(std::max(ya, yb)))};
  }
  bool Turned() const { return corner == 1 || corner == 3; }
};

// The mean place of the pixels of a colour family in a box.
struct Centroid {
  double x = 0, y = 0;
  int count = 0;
};

template <class Pred>
Centroid CentroidOf(const tovtest::Png& png, const tovtest::Box& b, Pred pred) {
  Centroid c;
  for (int y = std::max(0, b.top); y < std::min(png.height, b.bottom); ++y)
    for (int x = std::max(0, b.left); x < std::min(png.width, b.right); ++x) {
      const COLORREF p = png.At(x, y);
      if (!pred(GetRValue(p), GetGValue(p), GetBValue(p))) continue;
      c.x += x, c.y += y, ++c.count;
    }
  if (c.count) c.x /= c.count, c.y /= c.count;
  return c;
}

// Every picture of the job goes with the proportions it has: its source's
// width to height is its destination's.
void ExpectPicturesKeepTheirProportions(const std::string& job) {
  std::string error;
  const auto stream = tovtest::ParseJobPclxl(job, &error);
  ASSERT_TRUE(stream) << error;
  int pictures = 0;
  for (const pclxltest::Operator& op : stream->operators) {
    if (op.id != 0xB0) continue;  // BeginImage
    const pclxltest::Attribute* w = op.Find(0x6C);
    const pclxltest::Attribute* h = op.Find(0x6B);
    const pclxltest::Attribute* d = op.Find(0x67);
    if (!w || !h || !d || w->value.ints.empty() || h->value.ints.empty() || d->value.ints.size() < 2) continue;
    const double source = double(w->value.ints[0]) / double(h->value.ints[0]);
    const double dest = double(d->value.ints[0]) / double(d->value.ints[1]);
    ++pictures;
    EXPECT_NEAR(source / dest, 1.0, 0.08) << "source " << w->value.ints[0] << " x " << h->value.ints[0]
                                          << ", destination " << d->value.ints[0] << " x " << d->value.ints[1];
  }
  EXPECT_GT(pictures, 0);
}

struct Layout {
  int nup, columns, rows, dpi;
};

}  // namespace

TEST(TurnedPagesHost, EachCellOfTwoAndSixUpHoldsThePageTurnedWhole) {
  TurnedRoot root;
  ASSERT_TRUE(root.ok());
  const Layout layouts[] = {{2, 1, 2, 75}, {6, 2, 3, 150}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(std::to_string(l.nup) + " pages per sheet");
    // The port's folder holds this job alone.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(root.path()) / "ports" / "LPT1_", ec);
    ASSERT_EQ(root.Host("print Office --test-page --emf --pages " + std::to_string(l.nup) + " --nup " +
                        std::to_string(l.nup)),
              0);
    const std::string job = root.Job();
    ASSERT_FALSE(job.empty());
    ExpectPicturesKeepTheirProportions(job);
    if (tovtest::FindPclxlInterpreter().empty()) {
      std::cout << "[ SKIPPED  ] the rendered cells: " << tovtest::kNoInterpreter << "\n";
      continue;
    }
    std::string why;
    const auto rendered =
        tovtest::RenderJobBytes(job, l.dpi, root.path() + "/render" + std::to_string(l.nup), &why);
    ASSERT_TRUE(rendered) << why;
    ASSERT_FALSE(rendered->error) << rendered->messages;
    ASSERT_EQ(rendered->pages.size(), 1u);
    const tovtest::Png& png = rendered->pages[0].png;
    for (int row = 0; row < l.rows; ++row)
      for (int col = 0; col < l.columns; ++col) {
        SCOPED_TRACE("cell in row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1));
        const tovtest::Box cell{png.width * col / l.columns, png.height * row / l.rows,
                                png.width * (col + 1) / l.columns, png.height * (row + 1) / l.rows};
        CellMap map;
        map.frame = tovtest::DarkBox(png, cell);
        ASSERT_FALSE(map.frame.Empty());
        // The orientation mark, the page's top left corner, names the turn.
        double best = -1;
        for (int corner = 0; corner < 4; ++corner) {
          CellMap m = map;
          m.corner = corner;
          const double dark = tovtest::DarkFraction(png, m.Place(0.065, 0.046, 0.085, 0.06));
          if (dark > best) best = dark, map.corner = corner;
        }
        EXPECT_GT(best, 0.5) << "frame " << map.frame.left << "," << map.frame.top << " to " << map.frame.right << ","
                             << map.frame.bottom;
        EXPECT_TRUE(map.Turned()) << "the mark stands in corner " << map.corner;
        // The title, "Test page N of M", lies along the page's top edge:
        // turned, its ink runs along the cell's height.
        const tovtest::Box title = tovtest::DarkBox(png, map.Place(0.10, 0.080, 0.60, 0.124));
        ASSERT_FALSE(title.Empty());
        if (map.Turned()) {
          EXPECT_GT(title.Height(), 3 * title.Width());
        } else {
          EXPECT_GT(title.Width(), 3 * title.Height());
        }
        // The gradient's left edge (spring green) and right edge (rose) lie
        // apart across the page: along the cell's height when turned.
        const tovtest::Box gradient = map.Place(0.10, 0.28, 0.39, 0.49);
        const Centroid green = CentroidOf(png, gradient, [](int r, int g, int b) {
          return g > 180 && r < 90 && b > 60 && b < 200;
        });
        const Centroid rose = CentroidOf(png, gradient, [](int r, int g, int b) {
          return r > 180 && g < 90 && b > 60 && b < 200;
        });
        ASSERT_GT(green.count, 0);
        ASSERT_GT(rose.count, 0);
        const double dx = std::fabs(rose.x - green.x), dy = std::fabs(rose.y - green.y);
        if (map.Turned()) {
          EXPECT_GT(dy, 3 * dx) << "green at " << green.x << "," << green.y << ", rose at " << rose.x << ","
                                << rose.y;
        } else {
          EXPECT_GT(dx, 3 * dy);
        }
      }
  }
}

}  // namespace turned_pages_host_test
