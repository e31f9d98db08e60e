#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/feature_list_xml.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/com.h"
#include "win32/files.h"

namespace {

class FeatureListXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
  std::string Saved(FeatureListXmlWriter& writer) {
    const char16_t* path = u"C:\\Temp\\features.xml";
    CreateDirectoryW(u"C:\\Temp", nullptr);
    EXPECT_EQ(writer.Save(path), S_OK);
    linux_ = platform::MapWindowsPath(path).value();
    std::ifstream in(linux_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool XmllintAccepts() {
    std::string command = "xmllint --noout '" + linux_ + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }
  tovtest::TempRoot root_;
  std::string linux_;
};

// Drops the line breaks and indentation a writer may put between elements.
std::string Compact(const std::string& text) {
  std::string out;
  bool inTag = false, lineStart = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lineStart = true;
      continue;
    }
    if (lineStart && (c == ' ' || c == '\t') && !inTag) continue;
    lineStart = false;
    if (c == '<') inTag = true;
    if (c == '>') inTag = false;
    out += c;
  }
  return out;
}

}  // namespace

TEST_F(FeatureListXmlTest, FeaturesOptionsAndAbsentTexts) {
  FeatureListXmlWriter writer;
  ASSERT_EQ(writer.Create(), S_OK);
  ASSERT_EQ(writer.AddXmlDeclaration(), S_OK);
  writer.AddFeature({u"PaperSize", nullptr, nullptr, 0});
  const FeatureListXmlOption options[] = {
      {u"Tray1", u"Tray 1"}, {nullptr, nullptr}, {nullptr, u"Manual <feed> & more"}, {u"Auto", nullptr}};
  writer.AddFeature({u"InputBin", u"Paper Source", options, 4});
  std::string xml = Compact(Saved(writer));
  EXPECT_EQ(xml,
            "<?xml version='1.0' encoding='UTF-8'?>"
            "<FEATURES>"
            "<FEATURE><GPDString>PaperSize</GPDString><OPTIONS/></FEATURE>"
            "<FEATURE><GPDString>InputBin</GPDString><DisplayString>Paper Source</DisplayString><OPTIONS>"
            "<OPTION><GPDString>Tray1</GPDString><DisplayString>Tray 1</DisplayString></OPTION>"
            "<OPTION><DisplayString>Manual &lt;feed&gt; &amp; more</DisplayString></OPTION>"
            "<OPTION><GPDString>Auto</GPDString></OPTION>"
            "</OPTIONS></FEATURE>"
            "</FEATURES>");
  EXPECT_TRUE(XmllintAccepts());
}

// Whoever runs the report sees that the file was written, and only then.
TEST_F(FeatureListXmlTest, ASavedListSaysSoOnStandardOutput) {
  FeatureListXmlWriter writer;
  ASSERT_EQ(writer.Create(), S_OK);
  ASSERT_EQ(writer.AddXmlDeclaration(), S_OK);
  writer.AddFeature({u"PaperSize", nullptr, nullptr, 0});
  ::testing::internal::CaptureStdout();
  Saved(writer);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "created successfully\n");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(SUCCEEDED(writer.Save(u"C:\\No such folder\\features.xml")));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(FeatureListXmlTest, WithoutDocumentRaisesPointerError) {
  FeatureListXmlWriter writer;
  try {
    writer.AddFeature({u"PaperSize", nullptr, nullptr, 0});
    FAIL() << "no error raised";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
  }
  EXPECT_EQ(writer.Save(u"C:\\Temp\\x.xml"), E_POINTER);
}
