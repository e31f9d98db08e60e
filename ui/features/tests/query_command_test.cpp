// tovhost ui query on the engine's fixture queue: the answers a person who
// adds a model's helper XML reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"

namespace {

using enginetest::EngineTest;

// Runs the built tovhost binary through a shell against the fixture's root and compares the
// printed text and exit status with literal expectations. Both tests skip when the binary is
// absent, so a build without the tool does not fail here. The query text is pasted into the
// command line as it stands, so an argument with spaces has to bring its own quotes.
std::string Host() { return std::string(TOV_OUTPUT_DIR) + "/tovhost"; }

class QueryCommand : public EngineTest {
 protected:
  // Runs the query; the exit status, with standard output in *out.
  int Query(const std::string& what, std::string* out) {
    const std::string file = root_.path() + "/query.txt";
    // Standard error is redirected after standard output, so both end up in the file. That is how
    // a failing query's message can be compared through *out.
    const int rc = tovtest::RunShell(Host() + " --root " + root_.path() + " ui query Engine " + what + " > " + file +
                                     " 2>&1");
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return rc;
  }
};

TEST_F(QueryCommand, PrintsTheModelSettingWithItsSource) {
  if (!std::filesystem::exists(Host())) GTEST_SKIP() << "tovhost is not built";
  std::string out;
  SetBidiText(u"MODEL_NAME", u"TOV Luma 300");
  ASSERT_EQ(Query("model-setting 'Color Themes'", &out), 0) << out;
  EXPECT_EQ(out,
            "source: model\n"
            "RGBColor default=Vivid options=Vivid=Vivid,Photo=Photo\n"
            "CMYKInks default=Rich options=Rich=Rich,Pale=Pale\n");
  // The same queue with a model name that gets no entry of its own: the answer falls back to
  // DEFAULT and no longer mentions CMYKInks.
  SetBidiText(u"MODEL_NAME", u"TOV Unlisted");
  ASSERT_EQ(Query("model-setting 'Color Themes'", &out), 0) << out;
  EXPECT_EQ(out, "source: DEFAULT\nRGBColor default=Default options=Default=Default\n");
  EXPECT_NE(Query("model-setting 'No Such Setting'", &out), 0);
  EXPECT_EQ(out, "tovhost: ui query: Engine has no model setting \"No Such Setting\"\n");
}

TEST_F(QueryCommand, PrintsProductClassAndColourCapability) {
  if (!std::filesystem::exists(Host())) GTEST_SKIP() << "tovhost is not built";
  std::string out;
  ASSERT_EQ(Query("product-class", &out), 0) << out;
  EXPECT_EQ(out, "0 standard\n");
  ASSERT_EQ(Query("color-device", &out), 0) << out;
  EXPECT_EQ(out, "color\n");
  // Status 2 is checked exactly here, while the unknown setting above needs just a non-zero
  // status.
  EXPECT_EQ(Query("nonsense", &out), 2) << "usage";
}

}  // namespace
