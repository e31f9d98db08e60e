// Text watermarks drawn by the page cycle: every page of a job whose
// settings select a watermark carries it between its content and its end,
// drawn from the watermark's TrueType font downloaded once for the job.
#include "job_header_support.h"

#include "job_reader.h"

namespace job_watermark_page_test {

namespace {

using namespace jobheadertest;
using PageWatermark = JobHeaderStack;

constexpr uint8_t kOpBeginPage = 0x43, kOpEndPage = 0x44, kOpPushGS = 0x61, kOpPopGS = 0x60, kOpSetFont = 0x6F,
                  kOpText = 0xA8, kOpBeginFontHeader = 0x4F;
constexpr uint8_t kAttrFontName = 0xA8, kAttrTextData = 0xAB;

struct PageMarks {
  std::vector<std::string> fonts;  // SetFont names
  size_t textCodes = 0;            // codes of all Text operators
  bool balanced = false;           // PushGS ... PopGS before EndPage
};

std::vector<PageMarks> MarksOf(const std::string& out, int* fontHeaders) {
  std::string error;
  auto parsed = tovtest::ParseJobPclxl(out, &error);
  EXPECT_TRUE(parsed) << error;
  if (!parsed) return {};
  std::vector<PageMarks> pages;
  int depth = 0;
  *fontHeaders = 0;
  for (const auto& op : parsed->operators) {
    if (op.id == kOpBeginFontHeader) ++*fontHeaders;
    if (op.id == kOpBeginPage) {
      pages.emplace_back();
      depth = 0;
    }
    if (pages.empty()) continue;
    PageMarks& page = pages.back();
    if (op.id == kOpPushGS) ++depth;
    if (op.id == kOpPopGS) {
      --depth;
      page.balanced = depth == 0;
    }
    if (op.id == kOpSetFont) {
      if (const auto* name = op.Find(kAttrFontName)) page.fonts.emplace_back(name->value.ints.begin(), name->value.ints.end());
    }
    if (op.id == kOpText) {
      if (const auto* codes = op.Find(kAttrTextData)) page.textCodes += codes->value.ints.size();
    }
    if (op.id == kOpEndPage && depth != 0) page.balanced = false;
  }
  return pages;
}

JobSettings Watermarked(const std::u16string& name, const std::u16string& text, DWORD firstPageOnly) {
  JobSettings job;
  job.edit = [name, text, firstPageOnly](JXBlock& s) {
    s.SetU32(2892, 1);  // watermark on
    s.SetText(248, 256, name);
    s.SetText(760, 256, text);
    s.SetText(1272, 256, u"DejaVu Sans");
    s.SetU32(1788, 24);  // points
    s.SetU32(1792, 1);   // the given angle
    s.SetI32(1784, 30);
    s.SetU32(1796, 4);   // medium shading
    s.SetU32(1808, 1);   // red
    s.SetU32(2920, firstPageOnly);
  };
  return job;
}

TEST_F(PageWatermark, EveryPageCarriesTheWatermarkOfItsSettings) {
  struct Case {
    const char* what;
    std::u16string name, text;
    DWORD firstPageOnly;
    std::vector<size_t> codesPerPage;  // 0: no watermark on that page
  };
  const Case cases[] = {
      {"a fixed text on every page", u"Draft", u"DRAFT", 0, {5, 5}},
      {"the first page only", u"Draft", u"DRAFT", 1, {5, 0}},
      // The page-number watermark prints each page's own number.
      {"the page number", u"Page Number", u"", 0, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fontHeaders = 0;
    const auto pages = MarksOf(Print(Watermarked(c.name, c.text, c.firstPageOnly), {}), &fontHeaders);
    ASSERT_EQ(pages.size(), c.codesPerPage.size());
    // The outline font goes to the device once for the job.
    EXPECT_EQ(fontHeaders, 1);
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pages[i].textCodes, c.codesPerPage[i]);
      if (c.codesPerPage[i] == 0) continue;
      EXPECT_TRUE(pages[i].balanced);
      ASSERT_EQ(pages[i].fonts.size(), 1u);
      EXPECT_EQ(pages[i].fonts[0], "DejaVu SansJX_WM");
    }
  }
}

TEST_F(PageWatermark, NoWatermarkWithoutTheSwitchOrForAnImage) {
  for (int image = 0; image < 2; ++image) {
    JobSettings job = Watermarked(u"Draft", u"DRAFT", 0);
    auto edit = job.edit;
    job.edit = [edit, image](JXBlock& s) {
      edit(s);
      if (image) s.SetU32(2344, 1);
      else s.SetU32(2892, 0);
    };
    int fontHeaders = 0;
    const auto pages = MarksOf(Print(job, {}), &fontHeaders);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(fontHeaders, 0);
    for (const auto& page : pages) EXPECT_EQ(page.textCodes, 0u);
  }
}

}  // namespace

}  // namespace job_watermark_page_test
