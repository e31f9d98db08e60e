#include <gtest/gtest.h>

#include <string>

#include "render/pjl/pjl_finishing.h"

namespace {

std::string Block(const std::string& type, const std::string& option) {
  return "@PJL SET PROCESSINGACTION=APPEND\n@PJL SET PROCESSINGTYPE=\"" + type + "\"\n@PJL SET PROCESSINGOPTION=\"" +
         option + "\"\n@PJL SET PROCESSINGBOUNDARY=RPLX\n";
}

TEST(PjlFinishing, ProcessingTable) {
  const std::string faceDown = Block("FACE_DOWN", "FACE_DOWN");
  struct Case {
    const char16_t* keyword;
    std::string text;
  } cases[] = {
      {u"None", Block("STAPLING", "NONE")},
      {u"1parallel", Block("STAPLING", "ONE_STAPLE")},
      {u"1diagonal", Block("STAPLING", "ANGLED_STAPLE") + faceDown},
      {u"1Left", Block("STAPLING", "LEFT_1PT_ANGLED") + faceDown},
      {u"1diagonalRight", Block("STAPLING", "RIGHT_1PT_ANGLED") + faceDown},
      {u"1rightAngled", Block("STAPLING", "RIGHT_1PT_ANGLED")},
      {u"6parallel", Block("STAPLING", "SIX_STAPLES")},
      {u"2Right", Block("STAPLING", "RIGHT_2PT") + faceDown},
      {u"2leftortop", Block("STAPLING", "TWO_STAPLES") + faceDown},
      {u"StitchingReverseFold", Block("BOOKLET_MAKER", "BOOKLET_MAKER") + faceDown},
      {u"Stitching", Block("BOOKLET_MAKER", "BOOKLET_MAKER")},
      {u"2StaplesBottom_PC", Block("STAPLING", "BT_2T")},
      {u"3StaplesBottom_PC", Block("STAPLING", "BT_3PT")},
      {u"3StaplesLeftOrTop_PC", Block("STAPLING", "THREE_STAPLES")},
      {u"FoldAndStitch_PC", Block("BOOKLET_MAKER", "BOOKLET_MAKER")},
      {u"none", ""},
      {u"2staplesbottom_pc", ""},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LookupProcessingStapleCommand(c.keyword), c.text);
}

TEST(PjlFinishing, StaplingByFamily) {
  // Uncollated copies never staple.
  EXPECT_EQ(BuildStandardStapling(true, 3, 0, u"2StaplesLeft_PC"), Block("STAPLING", "NONE"));
  EXPECT_EQ(BuildStandardStapling(true, 3, 1, u"2StaplesLeft_PC"), Block("STAPLING", "LEFT_2PT"));
  EXPECT_EQ(BuildStandardStapling(true, 1, 1, u"Unlisted"), "");
  EXPECT_EQ(BuildStandardStapling(true, 1, 1, std::nullopt), "");

  EXPECT_EQ(BuildVerodStapling(true, 1, 0, 2, u"1StapleRight_PC"),
            "@PJL SET STAPLE=LANDSCAPE\n@PJL SET STAPLENUM=1\n@PJL SET STAPLEPOSITION=RIGHT\n");
  EXPECT_EQ(BuildVerodStapling(true, 1, 0, 1, u"1StapleRight_PC"),
            "@PJL SET STAPLE=PORTRAIT\n@PJL SET STAPLENUM=1\n@PJL SET STAPLEPOSITION=RIGHT\n");
  EXPECT_EQ(BuildVerodStapling(true, 1, 0, 1, u"2StaplesTop_PC"),
            "@PJL SET STAPLE=PORTRAIT\n@PJL SET STAPLENUM=2\n@PJL SET STAPLEPOSITION=TOP\n");
  EXPECT_EQ(BuildVerodStapling(true, 1, 0, 2, u"FoldAndStitch_PC"), "@PJL SET BOOKLETMODE=FOLDING&STAPLE\n");
  EXPECT_EQ(BuildVerodStapling(true, 2, 0, 1, u"1StapleRight_PC"), "");
  EXPECT_EQ(std::u16string(StaplingFeatureName(3)), u"StapleLocation");
  EXPECT_EQ(std::u16string(StaplingFeatureName(2)), u"Stapling");
}

TEST(PjlFinishing, DedevStaplingCommand) {
  struct Case {
    bool portrait;
    SHORT copies, collate;
    std::optional<std::u16string> option;
    std::string text;
  } cases[] = {
      {true, 3, 0, u"2StaplesLeftLEPort_SH", "@PJL SET STAPLEOPTION=NONE\n"},
      {true, 1, 0, u"2StaplesLeftLEPort_SH", "@PJL SET BINDING=LONGEDGE\n@PJL SET STAPLEOPTION=TWO\n"},
      {true, 3, 1, u"2StaplesLeftLEPort_SH", "@PJL SET BINDING=LONGEDGE\n@PJL SET STAPLEOPTION=TWO\n"},
      {false, 1, 0, u"2StaplesLeftLEPort_SH", "@PJL SET BINDING=SHORTEDGE\n@PJL SET STAPLEOPTION=TWO\n"},
      {true, 1, 0, u"2StaplesTopSEPort_SH", "@PJL SET BINDING=SHORTEDGE\n@PJL SET STAPLEOPTION=TWO\n"},
      {false, 1, 0, u"2StaplesTopSEPort_SH", "@PJL SET BINDING=LONGEDGE\n@PJL SET STAPLEOPTION=TWO\n"},
      {true, 1, 0, u"1StapleRightREPort_SH", "@PJL SET BINDING=RIGHTEDGE\n@PJL SET STAPLEOPTION=ONEANGLED\n"},
      {true, 1, 0, u"FoldInward_SH",
       "@PJL SET JOBBUNDLE=ON\n@PJL SET JOBBUNDLEPRINTSIDE=INSIDE\n@PJL SET FOLD=\"#1%0\"\n"
       "@PJL SET OUTBIN=OPTIONALOUTBIN3\n@PJL SET STAPLEOPTION=NONE\n"},
      {false, 1, 0, u"FoldOutward_SH",
       "@PJL SET JOBBUNDLE=ON\n@PJL SET JOBBUNDLEPRINTSIDE=OUTSIDE\n@PJL SET FOLD=\"#1%1\"\n"
       "@PJL SET OUTBIN=OPTIONALOUTBIN3\n@PJL SET STAPLEOPTION=NONE\n"},
      {true, 1, 0, u"FoldAndStitch_SH",
       "@PJL SET JOBBUNDLE=ON\n@PJL SET OUTBIN=OPTIONALOUTBIN3\n@PJL SET STAPLEOPTION=SADDLE\n"},
      {true, 1, 0, u"none", ""},
      {true, 1, 0, u"1StapleLeft_PC", ""},
      {true, 1, 0, std::nullopt, ""},
      {true, 2, 0, std::nullopt, "@PJL SET STAPLEOPTION=NONE\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDEDEVStaplingCommand(c.portrait, true, c.copies, c.collate, c.option), c.text);
  }
}

TEST(PjlFinishing, BookletAndBinding) {
  EXPECT_EQ(BuildDEDEVBookletLines(true, 2),
            "@PJL SET DUPLEX=ON\n@PJL SET JOBBOOKLET=ON\n@PJL SET PAGEIMAGEINFO=TILEDPAMPHLET\n"
            "@PJL SET BINDING=RIGHTEDGE\n");
  EXPECT_EQ(BuildDEDEVBookletLines(true, 0),
            "@PJL SET DUPLEX=ON\n@PJL SET JOBBOOKLET=ON\n@PJL SET PAGEIMAGEINFO=TILEDPAMPHLET\n\n");
  EXPECT_EQ(BuildDEDEVBookletLines(false, 1), "");
  EXPECT_EQ(BuildVERODDuplexLine(), "@PJL SET DUPLEX=ON\n");
  EXPECT_EQ(BuildVERODBookletLines(u"foldandstitch_pc"),
            "@PJL SET BINDING=SHORTEDGE\n@PJL SET BOOKLET=ON\n@PJL SET DIVIDESET=25\n");
  EXPECT_EQ(BuildVERODBookletLines(std::nullopt), "@PJL SET BINDING=SHORTEDGE\n@PJL SET BOOKLET=ON\n");

  struct Case {
    int n;
    std::optional<std::u16string> punch, staple;
    DWORD orientation;
    std::string text;
  } cases[] = {
      {2, u"None", u"1StapleLeftLEPort_SH", 1, "@PJL SET BINDING=RIGHTEDGE\n"},
      {6, u"3H-2Right-RE", std::nullopt, 1, "@PJL SET BINDING=SHORTEDGE\n"},
      {2, u"4hw-landright-re", u"None", 2, "@PJL SET BINDING=LONGEDGE\n"},
      {2, std::nullopt, u"2StaplesRightREPort_SH", 1, "@PJL SET BINDING=SHORTEDGE\n"},
      {1, u"2H-Right-RE", std::nullopt, 1, ""},
      {2, u"2H-Left-LE", u"None", 1, ""},
      {2, std::nullopt, std::nullopt, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildDEDEVBindingEdgeLine(c.n, c.punch, c.staple, c.orientation), c.text);
}

TEST(PjlFinishing, Folding) {
  EXPECT_EQ(BuildProcessingFoldingLines(u"PCOutwardVFold", 5),
            "@PJL SET PROCESSINGACTION =APPEND\n@PJL SET PROCESSINGTYPE=\"FOLDING\"\n"
            "@PJL SET PROCESSINGOPTION=\"V_OUT_TOP\"\n@PJL SET PROCESSINGBOUNDARY=SET\n@PJL SET SHEETSPERSET=5\n");
  EXPECT_EQ(BuildProcessingFoldingLines(u"pcinwardcfoldrightdown", 0),
            "@PJL SET PROCESSINGACTION =APPEND\n@PJL SET PROCESSINGTYPE=\"FOLDING\"\n"
            "@PJL SET PROCESSINGOPTION=\"C_IN_BOTTOM\"\n@PJL SET PROCESSINGBOUNDARY=RPLX\n");
  EXPECT_EQ(BuildProcessingFoldingLines(u"None", 5), "");
  EXPECT_EQ(BuildProcessingFoldingLines(std::nullopt, 5), "");

  EXPECT_EQ(BuildVERODFoldingLines(u"PCOutwardVFold", 5), "@PJL SET VFOLD=ON\n@PJL SET VFOLDTYPE=OUTSIDE\n"
                                                          "@PJL SET DIVIDESET=5\n");
  EXPECT_EQ(BuildVERODFoldingLines(u"PCInwardVFold", 0), "@PJL SET VFOLD=ON\n@PJL SET VFOLDTYPE=INSIDE\n");
  EXPECT_EQ(BuildVERODFoldingLines(u"None", 0), "@PJL SET CFOLDING=OFF\n@PJL SET VFOLDING=OFF\n");
  struct Case {
    const char16_t* option;
    const char* pattern;
  } patterns[] = {{u"PCInwardCFoldLeftUp", "3"},
                  {u"PCInwardCFoldRightDown", "4"},
                  {u"PCOutwardCFoldLeftUp", "1"},
                  {u"PCOutwardCFoldRightDown", "2"}};
  for (const auto& p : patterns) {
    EXPECT_EQ(BuildVERODFoldingLines(p.option, 3), std::string("@PJL SET CFOLDING=ON\n@PJL SET CFOLDINGPATTERN=") +
                                                       p.pattern + "\n@PJL SET CFOLDING_DIVIDESET=3\n");
  }
  EXPECT_EQ(BuildVERODFoldingLines(u"Zfold", 3), "");
}

}  // namespace
