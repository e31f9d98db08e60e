// Page orientation and duplex binding of whole jobs: the attributes of each
// page's BeginPage follow the finishing, n-up and booklet rules, and what one
// job decides (the reverse-stapling latch) never carries into the next.
#include "job_header_support.h"

#include "job_reader.h"

namespace job_header_orientation_test {

namespace {

using namespace jobheadertest;
using PageAttributes = JobHeaderStack;

struct Attributes {
  int64_t orientation = -1, duplexMode = -1, simplexMode = -1;
  bool operator==(const Attributes& o) const {
    return orientation == o.orientation && duplexMode == o.duplexMode && simplexMode == o.simplexMode;
  }
};

std::ostream& operator<<(std::ostream& os, const Attributes& a) {
  return os << "{orientation " << a.orientation << ", duplex " << a.duplexMode << ", simplex " << a.simplexMode
            << "}";
}

// The attributes of every BeginPage of the job.
std::vector<Attributes> PagesOf(const std::string& out) {
  auto parsed = tovtest::ParseJobPclxl(out);
  if (!parsed) return {};
  std::vector<Attributes> pages;
  for (const auto& op : parsed->operators) {
    if (op.id != 0x43) continue;
    auto value = [&op](uint8_t id) -> int64_t {
      const auto* a = op.Find(id);
      return a && !a->value.ints.empty() ? a->value.ints[0] : -1;
    };
    pages.push_back({value(0x28), value(0x35), value(0x34)});
  }
  return pages;
}

TEST_F(PageAttributes, OrientationAndBindingFollowTheFinishingRules) {
  struct Case {
    const char* what;
    SHORT orientation, duplex;
    DWORD nup, rotate180, booklet;
    platform::GpdSelections selections;
    Attributes page;  // every page of the job
  };
  const Case cases[] = {
      {"portrait, one-up, no finishing", DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 1, 0, 0, {}, {0, -1, 0}},
      // Stapled landscape two-up sheets turn so the staples land on the
      // binding edge; the rotate-by-180 switch turns them back.
      {"landscape, two-up, stapled", DMORIENT_LANDSCAPE, DMDUP_SIMPLEX, 2, 0, 0,
       {{"Orientation", "LANDSCAPE_CC270"}, {"Stapling", "1StapleLeft_PC"}}, {3, -1, 0}},
      {"landscape, two-up, stapled, rotated", DMORIENT_LANDSCAPE, DMDUP_SIMPLEX, 2, 1, 0,
       {{"Orientation", "LANDSCAPE_CC270"}, {"Stapling", "1StapleLeft_PC"}}, {1, -1, 0}},
      // Landscape sheets of two or six pages hold their pages turned towards
      // the sheet's left: turned round, finished or not, they read upright.
      {"landscape, two-up, no finishing", DMORIENT_LANDSCAPE, DMDUP_SIMPLEX, 2, 0, 0,
       {{"Orientation", "LANDSCAPE_CC270"}}, {3, -1, 0}},
      {"landscape, six-up, no finishing", DMORIENT_LANDSCAPE, DMDUP_SIMPLEX, 4, 0, 0,
       {{"Orientation", "LANDSCAPE_CC270"}}, {3, -1, 0}},
      {"landscape, four-up, no finishing", DMORIENT_LANDSCAPE, DMDUP_SIMPLEX, 3, 0, 0,
       {{"Orientation", "LANDSCAPE_CC270"}}, {1, -1, 0}},
      {"portrait, two-up, no finishing", DMORIENT_PORTRAIT, DMDUP_SIMPLEX, 2, 0, 0, {}, {0, -1, 0}},
      // A RAW two-up long-edge job of portrait pages binds vertically.
      {"portrait, two-up, long edge", DMORIENT_PORTRAIT, DMDUP_VERTICAL, 2, 0, 0, {{"Duplex", "VERTICAL"}},
       {0, 1, -1}},
      // A booklet of a simplex job counts one page a sheet: no turn.
      {"landscape booklet, simplex, stapled", DMORIENT_LANDSCAPE, DMDUP_SIMPLEX, 2, 0, 1,
       {{"Orientation", "LANDSCAPE_CC270"}, {"Stapling", "1StapleLeft_PC"}}, {1, -1, 0}},
      // DEDEV products bind by the content orientation, else by the page's
      // (a RAW job maps the sheet's edge through the back-side flip that the
      // settings give landscape long-edge jobs).
      {"DEDEV portrait, long edge", DMORIENT_PORTRAIT, DMDUP_VERTICAL, 1, 0, 0,
       {{"ProductClass", "DEDEV"}, {"Duplex", "VERTICAL"}}, {0, 1, -1}},
      {"DEDEV landscape, long edge", DMORIENT_LANDSCAPE, DMDUP_VERTICAL, 1, 0, 0,
       {{"ProductClass", "DEDEV"}, {"Duplex", "VERTICAL"}, {"Orientation", "LANDSCAPE_CC270"}}, {1, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSettings job;
    job.duplex = c.duplex;
    job.orientation = c.orientation;
    const DWORD nup = c.nup, rotate = c.rotate180, booklet = c.booklet;
    job.edit = [nup, rotate, booklet](JXBlock& s) {
      s.SetU32(2980, nup);
      s.SetU32(2964, rotate);
      s.SetU32(2976, booklet);
    };
    const auto pages = PagesOf(Print(job, c.selections));
    ASSERT_EQ(pages.size(), 2u);
    for (const Attributes& page : pages) EXPECT_EQ(page, c.page);
  }
}

TEST_F(PageAttributes, TheReverseStaplingLatchBelongsToOneJob) {
  // Reverse-stitched duplex booklets of two pages a sheet: the first page of
  // each job decides whether its sheets turn.
  auto booklet = [](SHORT orientation) {
    JobSettings job;
    job.duplex = DMDUP_VERTICAL;
    job.orientation = orientation;
    job.edit = [](JXBlock& s) {
      s.SetU32(2980, 2);
      s.SetU32(2976, 1);
    };
    return job;
  };
  platform::GpdSelections landscape{
      {"Stapling", "StitchingReverse"}, {"Duplex", "VERTICAL"}, {"Orientation", "LANDSCAPE_CC270"}};
  platform::GpdSelections portrait{{"Stapling", "StitchingReverse"}, {"Duplex", "VERTICAL"}};
  const auto first = PagesOf(Print(booklet(DMORIENT_LANDSCAPE), landscape));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].orientation, 3);
  const auto second = PagesOf(Print(booklet(DMORIENT_PORTRAIT), portrait));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].orientation, 0);
  EXPECT_EQ(second[1].orientation, 0);
}

}  // namespace

}  // namespace job_header_orientation_test
