#include <gtest/gtest.h>

#include <string>

#include "render/pjl/pjl_header.h"

namespace {

TEST(PjlFooter, JobInfoComment) {
  struct Case {
    JobInfoInput in;
    std::string expected;
  } cases[] = {
      {{true, 2, true, u"2StaplesLeft", true},
       "@PJL COMMENT \"JOBINFO=1;COLOR=1;COPIES=2;COLLATE=1;STAPLE=1;DUPLEX=1;\"\r\n"},
      {{false, 1, false, u"none", false},
       "@PJL COMMENT \"JOBINFO=1;COLOR=0;COPIES=1;COLLATE=0;STAPLE=0;DUPLEX=0;\"\r\n"},
      {{false, 3, false, u"", false},
       "@PJL COMMENT \"JOBINFO=1;COLOR=0;COPIES=3;COLLATE=0;STAPLE=0;DUPLEX=0;\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildJobInfoComment(c.in), c.expected);
  EXPECT_EQ(EffectiveCopies(1, 2), 2u);
  EXPECT_EQ(EffectiveCopies(3, 2), 3u);
  EXPECT_EQ(EffectiveCopies(1, 0), 1u);
}

TEST(PjlFooter, Footer) {
  struct Case {
    DWORD pages;
    bool add;
    SHORT copies;
    DWORD processorCopies;
    std::string expected;
  } cases[] = {
      {10, false, 1, 0, "\x1b%-12345X@PJL EOJ\n\x1b%-12345X"},
      {10, true, 1, 2, "\x1b%-12345X@PJL COMMENT \"PAGECOUNT=5\" \r\n@PJL EOJ\n\x1b%-12345X"},
      {10, true, 2, 2, "\x1b%-12345X@PJL COMMENT \"PAGECOUNT=10\" \r\n@PJL EOJ\n\x1b%-12345X"},
      {0, true, 1, 0, "\x1b%-12345X@PJL EOJ\n\x1b%-12345X"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildJobFooter(c.pages, c.add, c.copies, c.processorCopies), c.expected);
}

TEST(PjlFooter, TabsAndOrientation) {
  EXPECT_EQ(BuildTabPublishingLine(5, 5), "@PJL SET PUBLISHINGOPTION=\"TAB_5\"\n");
  EXPECT_EQ(BuildTabPublishingLine(0, 5), "");
  EXPECT_EQ(BuildEnhancedOrientationLine(1), "@PJL SET ENHANCEDORIENTATION= TRUE\n");
  EXPECT_EQ(BuildEnhancedOrientationLine(0), "");
}

JobCommentsInput Comments() {
  JobCommentsInput in;
  in.printerName = "Office";
  in.renderVersion = "2.1.0.7";
  in.productName = "Windows 10 Pro";
  in.major = 10;
  in.minor = 0;
  in.build = 19045;
  in.productType = 1;
  in.unidrvVersion = "0.3.19041.1";
  in.userName = "alice";
  in.documentName = u"Plan.docx";
  in.localSubmitted.wYear = 2024;
  in.localSubmitted.wMonth = 3;
  in.localSubmitted.wDay = 5;
  in.pagesPerSheet = 4;
  return in;
}

TEST(PjlFooter, IdentificationComments) {
  const std::string version =
      "@PJL COMMENT \"Office (2.1.0.7); Windows 10 Pro 10.0.19045.1; Unidrv 0.3.19041.1\"\n";
  const std::string user = "@PJL COMMENT \"Username: alice; App Filename: Plan.docx; 3-5-2024\"\n";
  const std::string nup4 = "@PJL COMMENT \"NUP = NUP_4\"\r\n";
  struct Case {
    const char* what;
    void (*change)(JobCommentsInput&);
    std::string expected;
  } cases[] = {
      {"all", [](JobCommentsInput&) {}, version + user + nup4},
      {"no render module", [](JobCommentsInput& i) { i.renderVersion.clear(); }, user + nup4},
      {"7-bit name", [](JobCommentsInput& i) {
         i.encoding = kPjlEncoding7Bit;
         i.documentName = u"Pl\u00e4n";
       },
       nup4},
      {"no user", [](JobCommentsInput& i) { i.userName.reset(); }, nup4},
      {"missing pieces", [](JobCommentsInput& i) { i.piecesComplete = false; }, ""},
      {"long name", [](JobCommentsInput& i) { i.documentName = std::u16string(100, u'd'); },
       version + "@PJL COMMENT \"Username: alice; App Filename: " + std::string(75, 'd') + "; 3-5-2024\"\n" + nup4},
      {"one-up", [](JobCommentsInput& i) { i.pagesPerSheet = 1; }, version + user + "@PJL COMMENT \"NUP = NUP_1\"\r\n"},
      {"odd count", [](JobCommentsInput& i) { i.pagesPerSheet = 3; }, version + user + "@PJL COMMENT \"NUP = \"\r\n"},
      {"zero", [](JobCommentsInput& i) { i.pagesPerSheet = 0; }, version + user},
  };
  for (const auto& c : cases) {
    JobCommentsInput in = Comments();
    c.change(in);
    EXPECT_EQ(BuildJobIdentificationComments(in), c.expected) << c.what;
  }
  for (int n : {2, 6, 9, 16}) {
    EXPECT_EQ(BuildNupComment(n), "@PJL COMMENT \"NUP = NUP_" + std::to_string(n) + "\"\r\n");
  }
}

TEST(PjlFooter, ImageShiftFoldAndMediaLines) {
  ImageShiftInput front;
  front.frontOn = true;
  front.frontX = 2;
  EXPECT_EQ(BuildImageShiftLines(front),
            "@PJL SET IMAGESHIFTFRONT = ON\n@PJL SET IMAGESHIFTFRONTX= 2000\n@PJL SET IMAGESHIFTBACK = OFF\n"
            "@PJL SET IMAGESHIFTREDUCETOFIT=OFF\n");
  ImageShiftInput zero;
  zero.frontOn = true;
  zero.backOn = true;
  zero.backX = -3;
  zero.backY = 4;
  zero.reduceToFit = true;
  EXPECT_EQ(BuildImageShiftLines(zero),
            "@PJL SET IMAGESHIFTFRONT = OFF\n@PJL SET IMAGESHIFTBACK = ON\n@PJL SET IMAGESHIFTBACKX= -3000\n"
            "@PJL SET IMAGESHIFTBACKY= 4000\n@PJL SET IMAGESHIFTREDUCETOFIT=ON\n");

  struct Fold {
    int index;
    float value;
    bool inches;
    std::string line;
  } folds[] = {
      {1, 1.5f, false, "@PJL SET PROCESSINGADJUSTMENT=\"FLD01:+15\"\n"},
      {1, -0.05f, false, "@PJL SET PROCESSINGADJUSTMENT=\"FLD01:0\"\n"},
      {2, -0.5f, true, "@PJL SET PROCESSINGADJUSTMENT=\"FLD02:-125\"\n"},
      {2, 0.0f, true, "@PJL SET PROCESSINGADJUSTMENT=\"FLD02:+0\"\n"},
  };
  for (const auto& f : folds) EXPECT_EQ(BuildFoldAdjustmentLine(f.index, f.value, f.inches), f.line);

  EXPECT_EQ(BuildMultiPageLine(true), "@PJL SET MULTIPAGE=TRUE\n");
  EXPECT_EQ(BuildMultiPageLine(false), "@PJL SET MULTIPAGE=FALSE\n");
  EXPECT_EQ(BuildMediaWidthSensorLine(u"TRUE", 2160).value(), "@PJL MEDIAWIDTHSENSOR=ON\n");
  EXPECT_EQ(BuildMediaWidthSensorLine(u"TRUE", 2159).value(), "@PJL MEDIAWIDTHSENSOR=OFF\n");
  EXPECT_EQ(BuildMediaWidthSensorLine(u"False", 3000).value(), "@PJL MEDIAWIDTHSENSOR=OFF\n");
  EXPECT_FALSE(BuildMediaWidthSensorLine(std::nullopt, 3000).has_value());
  EXPECT_EQ(BuildManualDuplexLine(), "@PJL SET MANUALDUPLEX=ON\n");
}

TEST(PjlColorTreatment, Bytes) {
  struct Case {
    int id;
    std::u16string option;
    std::string bytes;
  } cases[] = {
      {57, u"Vivid", std::string("\xC0\x02\xF8\x1F\x58", 5)},
      {57, u"vIVID", std::string("\xC0\x02\xF8\x1F\x58", 5)},
      {56, u"Device", std::string("\xC0\x00\xF8\x1E\x58", 5)},
      {58, u"Default(sRGB)", std::string("\xC0\x01\xF8\x20\x58", 5)},
      {58, u"Adobe_RGB", ""},
      {42, u"Adobe_RGB", std::string("\xC0\x0B\xF8\x1D\x58", 5)},
      {42, u"PhotoImage", std::string("\xC0\x08\xF8\x1D\x58", 5)},
      {43, u"Detail", std::string("\xC0\x00\xF8\x1E\xC0\x00\xF8\x1F\xC0\x00\xF8\x20\x6D", 13)},
      {45, u"Smooth", std::string("\xC0\x02\xF8\x1E\x6D", 5)},
      {49, u"Smooth", std::string("\xC0\x02\xF8\x20\x6D", 5)},
      {44, u"4-Color", std::string("\xC0\x01\xF8\x1E\x7E", 5)},
      {46, u"BlackOnly", std::string("\xC0\x00\xF8\x1F\x7E", 5)},
      {50, u"Light", std::string("\xC0\x01\xF8\x1D\x94\xC0\x03\xF8\x1D\x92", 10)},
      {50, u"Off", std::string("\xC0\x00\xF8\x1D\x94\xC0\x00\xF8\x1D\x92", 10)},
      {50, u"Maximum", std::string("\xC0\x01\xF8\x1D\x94\xC0\x01\xF8\x1D\x92", 10)},
      {50, u"Strong", ""},
      {51, u"Vivid", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildColorTreatmentBytes(c.id, c.option), c.bytes) << c.id;
  EXPECT_EQ(std::u16string(ColorTreatmentFeature(47)), u"JXTintora_Graphics_Halftone");
  EXPECT_EQ(ColorTreatmentFeature(55), nullptr);
  EXPECT_TRUE(IsColorTreatmentAllowed(std::nullopt));
  EXPECT_TRUE(IsColorTreatmentAllowed(std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_FALSE(IsColorTreatmentAllowed(std::vector<BYTE>{0, 1}));
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/root.h"
#include "test_root.h"

namespace {

// Copies the platform library, which carries a version block, into the
// driver folder under a driver file's name.
std::u16string PlaceVersionedFile(const std::u16string& name) {
  std::u16string path = platform::DriverDirectory() + u"\\" + name;
  auto linux = platform::MapWindowsPath(path);
  std::filesystem::create_directories(std::filesystem::path(*linux).parent_path());
  // A second name of the file, not a copy: the module is a hundred megabytes
  // under the sanitizers, and the test only reads it.
  std::error_code linked;
  std::filesystem::remove(*linux, linked);
  std::filesystem::create_hard_link(platform::BuildOutputDir() + "/libtovplatform.so", *linux, linked);
  if (linked)
    std::filesystem::copy_file(platform::BuildOutputDir() + "/libtovplatform.so", *linux,
                               std::filesystem::copy_options::overwrite_existing);
  return path;
}

TEST(PjlFooter, CommentVersionsFromTheDriverFiles) {
  tovtest::TempRoot root;
  std::u16string render = PlaceVersionedFile(u"tovrender.dll");
  std::u16string core = PlaceVersionedFile(u"UNIDRV.DLL");
  std::u16string plain = platform::DriverDirectory() + u"\\unidrv_plain.DLL";
  std::ofstream(*platform::MapWindowsPath(plain)) << "no version";
  const std::string version = GetFileVersionText(render).value();
  EXPECT_EQ(version, "10.0.19045.1");

  struct Case {
    const char* what;
    std::u16string driverPath;
    std::vector<std::u16string> dependents;
    bool complete;
    std::string renderVersion, coreVersion;
  } cases[] = {
      {"both", core, {u"C:\\x\\tovui.dll", render}, true, version, version},
      {"no render module", core, {u"C:\\x\\tovui.dll"}, true, "", version},
      {"no driver path", u"", {render}, true, version, ""},
      {"other core driver", render, {render}, false, version, ""},
      {"core name in small letters", plain, {}, false, "", ""},
      {"render module without version", core, {platform::DriverDirectory() + u"\\missing\\TOVRENDER.DLL"}, false, "",
       version},
  };
  for (const auto& c : cases) {
    JobCommentsInput in;
    FillJobCommentVersions(c.driverPath, c.dependents, in);
    EXPECT_EQ(in.piecesComplete, c.complete) << c.what;
    EXPECT_EQ(in.renderVersion, c.renderVersion) << c.what;
    EXPECT_EQ(in.unidrvVersion, c.coreVersion) << c.what;
  }
}

}  // namespace
