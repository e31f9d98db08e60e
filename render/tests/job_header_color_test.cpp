// Colour treatment of colour models whose helper XML lists colour options:
// the document set-up carries the PCL XL graphics-state operators of the
// job's colour choices right after the session starts.
#include "job_header_support.h"

namespace job_header_color_test {

namespace {

using namespace jobheadertest;
using ColorTreatment = JobHeaderStack;

// BeginSession at 600 units an inch and OpenDataSource.
const std::string kSessionStart = std::string(
    "\xD1\x58\x02\x58\x02\xF8\x89\xC0\x00\xF8\x86\xC0\x03\xF8\x8F\x41\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48", 25);

TEST_F(ColorTreatment, ListedModelsGetTheOperatorsOfTheirChoices) {
  struct Case {
    const char* what;
    std::u16string model;
    std::optional<BYTE> colorFlag;
    platform::GpdSelections selections;
    std::string bytes;  // what follows the session start
  };
  const std::string smoothAll("\xC0\x02\xF8\x1E\xC0\x02\xF8\x1F\xC0\x02\xF8\x20\x6D", 13);
  const std::string detailAll("\xC0\x00\xF8\x1E\xC0\x00\xF8\x1F\xC0\x00\xF8\x20\x6D", 13);
  const std::string edgeNormal("\xC0\x01\xF8\x1D\x94\xC0\x02\xF8\x1D\x92", 10);
  const std::string edgeMaximum("\xC0\x01\xF8\x1D\x94\xC0\x01\xF8\x1D\x92", 10);
  const Case cases[] = {
      {"listed model, defaults", u"TOV Colour Card", std::nullopt, {}, smoothAll + edgeNormal},
      {"listed model, detail and maximum edge", u"TOV Colour Card", BYTE{1},
       {{"JXTintora_ColorOptions_Halftone", "Detail"}, {"JXTintora_ColorOptions_EdgeControl", "Maximum"}},
       detailAll + edgeMaximum},
      {"a model the file does not list", u"TOV Mono Card", std::nullopt, {}, ""},
      {"a queue marked monochrome", u"TOV Colour Card", BYTE{0}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string model = c.model;
    ASSERT_EQ(SetPrinterDataW(printer, u"LPT1:", REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(model.c_str())),
                              static_cast<DWORD>((model.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
    if (c.colorFlag) {
      BYTE flag = *c.colorFlag;
      ASSERT_EQ(SetPrinterDataW(printer, u"ColorFlag", REG_BINARY, &flag, 1), static_cast<DWORD>(ERROR_SUCCESS));
    } else {
      DeletePrinterDataW(printer, const_cast<LPWSTR>(u"ColorFlag"));
    }
    platform::GpdSelections selections = c.selections;
    selections["JXXMLFileUsed"] = "job_header.xml";
    const std::string out = Print(JobSettings{}, selections);
    // A model the file lists takes the stream class of the colour
    // operators, whatever version the device reported.
    const size_t enter = out.find(tovtest::kEnterPclxl);
    ASSERT_NE(enter, std::string::npos);
    const std::string streamHeader = out.substr(enter + tovtest::kEnterPclxl.size(), 40);
    EXPECT_NE(streamHeader.find(c.model == u"TOV Colour Card" ? ";3;0;" : ";2;1;"), std::string::npos) << streamHeader;
    const size_t at = out.find(kSessionStart);
    ASSERT_NE(at, std::string::npos);
    const std::string after = out.substr(at + kSessionStart.size(), c.bytes.size());
    EXPECT_EQ(after, c.bytes);
    if (c.bytes.empty()) {
      // Nothing of the colour operators anywhere in the job.
      EXPECT_EQ(out.find(smoothAll), std::string::npos);
      EXPECT_EQ(out.find(std::string("\xF8\x1D\x94", 3)), std::string::npos);
    }
  }
}

}  // namespace

}  // namespace job_header_color_test
