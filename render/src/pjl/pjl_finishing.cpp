// Finishing command tables and the booklet, binding and folding writers.
#include "render/pjl/pjl_finishing.h"

#include <string>

#include "platform/text.h"

namespace {

struct ProcessingRow {
  const char16_t* keyword;
  const char* type;
  const char* option;
  bool faceDown;
};

constexpr ProcessingRow kProcessing[] = {
    {u"None", "STAPLING", "NONE", false},
    {u"1parallel", "STAPLING", "ONE_STAPLE", false},
    {u"1diagonal", "STAPLING", "ANGLED_STAPLE", true},
    {u"1diagonalmax15", "STAPLING", "ONE_STAPLE", false},
    {u"1Left", "STAPLING", "LEFT_1PT_ANGLED", true},
    {u"1diagonalRight", "STAPLING", "RIGHT_1PT_ANGLED", true},
    {u"2parallel", "STAPLING", "TWO_STAPLES", false},
    {u"3parallel", "STAPLING", "THREE_STAPLES", false},
    {u"6parallel", "STAPLING", "SIX_STAPLES", false},
    {u"1rightAngled", "STAPLING", "RIGHT_1PT_ANGLED", false},
    {u"3right", "STAPLING", "RIGHT_3PT", false},
    {u"1Right", "STAPLING", "RIGHT_1PT", false},
    {u"2Right", "STAPLING", "RIGHT_2PT", true},
    {u"2leftortop", "STAPLING", "TWO_STAPLES", true},
    {u"1diagonalZT", "STAPLING", "LEFT_1PT_ANGLED", false},
    {u"StitchingReverse", "BOOKLET_MAKER", "BOOKLET_MAKER", false},
    {u"Stitching", "BOOKLET_MAKER", "BOOKLET_MAKER", false},
    {u"StitchingReverseFold", "BOOKLET_MAKER", "BOOKLET_MAKER", true},
    {u"1StapleLeft_PC", "STAPLING", "LEFT_1PT", false},
    {u"1StapleRight_PC", "STAPLING", "RIGHT_1PT", false},
    {u"1Staple_PC", "STAPLING", "ONE_STAPLE", false},
    {u"2StaplesLeft_PC", "STAPLING", "LEFT_2PT", false},
    {u"2StaplesRight_PC", "STAPLING", "RIGHT_2PT", false},
    {u"2StaplesTop_PC", "STAPLING", "TOP_2PT", false},
    {u"2StaplesBottom_PC", "STAPLING", "BT_2T", false},
    {u"2StaplesLeftOrTop_PC", "STAPLING", "TWO_STAPLES", false},
    {u"3StaplesLeft_PC", "STAPLING", "LEFT_3PT", false},
    {u"3StaplesRight_PC", "STAPLING", "RIGHT_3PT", false},
    {u"3StaplesTop_PC", "STAPLING", "TOP_3PT", false},
    {u"3StaplesBottom_PC", "STAPLING", "BT_3PT", false},
    {u"3StaplesLeftOrTop_PC", "STAPLING", "THREE_STAPLES", false},
    {u"FoldAndStitch_PC", "BOOKLET_MAKER", "BOOKLET_MAKER", false},
};

std::string ProcessingBlock(const char* type, const char* option) {
  return std::string("@PJL SET PROCESSINGACTION=APPEND\n@PJL SET PROCESSINGTYPE=\"") + type +
         "\"\n@PJL SET PROCESSINGOPTION=\"" + option + "\"\n@PJL SET PROCESSINGBOUNDARY=RPLX\n";
}

bool Is(const std::optional<std::u16string>& option, std::u16string_view value) {
  return option && platform::EqualsNoCase(*option, value);
}

std::string Bounded(std::string text) {
  if (text.size() > 999) text.resize(999);
  return text;
}

}  // namespace

std::string LookupProcessingStapleCommand(std::u16string_view keyword) {
  for (const auto& row : kProcessing) {
    if (keyword == row.keyword) {
      std::string text = ProcessingBlock(row.type, row.option);
      if (row.faceDown) text += ProcessingBlock("FACE_DOWN", "FACE_DOWN");
      return text;
    }
  }
  return std::string();
}

std::string LookupVerodStapleCommand(std::u16string_view keyword, bool portrait) {
  struct Row {
    const char16_t* keyword;
    const char* count;
    const char* position;
  };
  static constexpr Row kRows[] = {{u"1StapleLeft_PC", "1", "LEFT"},
                                  {u"1StapleRight_PC", "1", "RIGHT"},
                                  {u"2StaplesLeft_PC", "2", "LEFT"},
                                  {u"2StaplesRight_PC", "2", "RIGHT"},
                                  {u"2StaplesTop_PC", "2", "TOP"}};
  for (const auto& row : kRows) {
    if (keyword == row.keyword) {
      return std::string(portrait ? "@PJL SET STAPLE=PORTRAIT\n" : "@PJL SET STAPLE=LANDSCAPE\n") +
             "@PJL SET STAPLENUM=" + row.count + "\n@PJL SET STAPLEPOSITION=" + row.position + "\n";
    }
  }
  if (keyword == u"FoldAndStitch_PC") return "@PJL SET BOOKLETMODE=FOLDING&STAPLE\n";
  return std::string();
}

std::string LookupDedevStapleCommand(std::u16string_view keyword, bool portrait) {
  if (keyword == u"None") return "@PJL SET STAPLEOPTION=NONE\n";
  if (keyword == u"1StapleLeftLEPort_SH") return "@PJL SET STAPLEOPTION=ONEANGLED\n";
  if (keyword == u"1StapleRightREPort_SH") return "@PJL SET BINDING=RIGHTEDGE\n@PJL SET STAPLEOPTION=ONEANGLED\n";
  if (keyword == u"2StaplesLeftLEPort_SH") {
    return std::string(portrait ? "@PJL SET BINDING=LONGEDGE\n" : "@PJL SET BINDING=SHORTEDGE\n") +
           "@PJL SET STAPLEOPTION=TWO\n";
  }
  if (keyword == u"2StaplesTopSEPort_SH") {
    return std::string(portrait ? "@PJL SET BINDING=SHORTEDGE\n" : "@PJL SET BINDING=LONGEDGE\n") +
           "@PJL SET STAPLEOPTION=TWO\n";
  }
  if (keyword == u"2StaplesRightREPort_SH") return "@PJL SET BINDING=RIGHTEDGE\n@PJL SET STAPLEOPTION=TWO\n";
  if (keyword == u"FoldInward_SH" || keyword == u"FoldOutward_SH") {
    bool inward = keyword == u"FoldInward_SH";
    return std::string("@PJL SET JOBBUNDLE=ON\n@PJL SET JOBBUNDLEPRINTSIDE=") + (inward ? "INSIDE" : "OUTSIDE") +
           "\n@PJL SET FOLD=\"" + (inward ? "#1%0" : "#1%1") +
           "\"\n@PJL SET OUTBIN=OPTIONALOUTBIN3\n@PJL SET STAPLEOPTION=NONE\n";
  }
  if (keyword == u"FoldAndStitch_SH") {
    return "@PJL SET JOBBUNDLE=ON\n@PJL SET OUTBIN=OPTIONALOUTBIN3\n@PJL SET STAPLEOPTION=SADDLE\n";
  }
  return std::string();
}

const char16_t* StaplingFeatureName(DWORD pdlType) { return pdlType == 3 ? u"StapleLocation" : u"Stapling"; }

std::u16string StaplingKeyword(bool haveDevMode, SHORT copies, SHORT collate,
                               const std::optional<std::u16string>& option) {
  // Staples would bind the copies together: uncollated copies are never stapled.
  if (haveDevMode && copies > 1 && collate == 0) return u"None";
  return option ? option->substr(0, 255) : std::u16string();
}

std::string BuildStandardStapling(bool haveDevMode, SHORT copies, SHORT collate,
                                  const std::optional<std::u16string>& staplingOption) {
  return LookupProcessingStapleCommand(StaplingKeyword(haveDevMode, copies, collate, staplingOption));
}

std::string BuildVerodStapling(bool haveDevMode, SHORT copies, SHORT collate, SHORT orientation,
                               const std::optional<std::u16string>& staplingOption) {
  return LookupVerodStapleCommand(StaplingKeyword(haveDevMode, copies, collate, staplingOption), orientation != 2);
}

std::string GetDEDEVStaplingCommand(bool portrait, bool haveDevMode, SHORT copies, SHORT collate,
                                    const std::optional<std::u16string>& staplingOption) {
  return LookupDedevStapleCommand(StaplingKeyword(haveDevMode, copies, collate, staplingOption), portrait);
}

std::string BuildDEDEVBookletLines(bool bookletOn, DWORD binding) {
  if (!bookletOn) return std::string();
  std::string text = "@PJL SET DUPLEX=ON\n@PJL SET JOBBOOKLET=ON\n@PJL SET PAGEIMAGEINFO=TILEDPAMPHLET\n";
  if (binding == 1) text += "@PJL SET BINDING=LEFTEDGE";
  if (binding == 2) text += "@PJL SET BINDING=RIGHTEDGE";
  return text + "\n";
}

std::string BuildVERODDuplexLine() { return "@PJL SET DUPLEX=ON\n"; }

std::string BuildVERODBookletLines(const std::optional<std::u16string>& staplingOption) {
  std::string text = "@PJL SET BINDING=SHORTEDGE\n@PJL SET BOOKLET=ON\n";
  if (Is(staplingOption, u"FoldAndStitch_PC")) text += "@PJL SET DIVIDESET=25\n";
  return text;
}

std::string BuildDEDEVBindingEdgeLine(int pagesPerSheet, const std::optional<std::u16string>& punchOption,
                                      const std::optional<std::u16string>& stapleOption, DWORD orientationCopy) {
  if (pagesPerSheet != 2 && pagesPerSheet != 6) return std::string();
  if (!punchOption && !stapleOption) return std::string();
  if (Is(punchOption, u"NONE") && Is(stapleOption, u"1StapleLeftLEPort_SH")) return "@PJL SET BINDING=RIGHTEDGE\n";
  static constexpr const char16_t* kRightPunches[] = {
      u"2H-Right-RE", u"2H-LandRight-RE", u"3H-3Right-RE",  u"3H-2Right-RE",    u"3H-LandRight-RE",
      u"4H-Right-RE", u"4H-LandRight-RE", u"4HW-Right-RE", u"4HW-LandRight-RE"};
  bool right = Is(stapleOption, u"1StapleRightREPort_SH") || Is(stapleOption, u"2StaplesRightREPort_SH");
  for (const char16_t* punch : kRightPunches) right = right || Is(punchOption, punch);
  if (!right) return std::string();
  return orientationCopy == 1 ? "@PJL SET BINDING=SHORTEDGE\n" : "@PJL SET BINDING=LONGEDGE\n";
}

std::string BuildProcessingFoldingLines(const std::optional<std::u16string>& foldOption, DWORD sheetsPerSet) {
  struct Row {
    const char16_t* option;
    const char* value;
  };
  static constexpr Row kRows[] = {{u"PCInwardCFoldLeftUp", "C_IN_TOP"},     {u"PCInwardCFoldRightDown", "C_IN_BOTTOM"},
                                  {u"PCOutwardCFoldLeftUp", "C_OUT_TOP"},   {u"PCOutwardCFoldRightDown", "C_OUT_BOTTOM"},
                                  {u"PCInwardVFold", "V_IN_TOP"},           {u"PCOutwardVFold", "V_OUT_TOP"}};
  for (const auto& row : kRows) {
    if (!Is(foldOption, row.option)) continue;
    std::string text = std::string("@PJL SET PROCESSINGACTION =APPEND\n@PJL SET PROCESSINGTYPE=\"FOLDING\"\n"
                                   "@PJL SET PROCESSINGOPTION=\"") +
                       row.value + "\"\n";
    if (sheetsPerSet != 0) {
      text += "@PJL SET PROCESSINGBOUNDARY=SET\n@PJL SET SHEETSPERSET=" + std::to_string(sheetsPerSet) + "\n";
    } else {
      text += "@PJL SET PROCESSINGBOUNDARY=RPLX\n";
    }
    return Bounded(text);
  }
  return std::string();
}

std::string BuildVERODFoldingLines(const std::optional<std::u16string>& foldOption, DWORD sheetsPerSet) {
  if (Is(foldOption, u"None")) return "@PJL SET CFOLDING=OFF\n@PJL SET VFOLDING=OFF\n";
  struct Row {
    const char16_t* option;
    const char* pattern;
  };
  static constexpr Row kC[] = {{u"PCInwardCFoldLeftUp", "3"},
                               {u"PCInwardCFoldRightDown", "4"},
                               {u"PCOutwardCFoldLeftUp", "1"},
                               {u"PCOutwardCFoldRightDown", "2"}};
  for (const auto& row : kC) {
    if (!Is(foldOption, row.option)) continue;
    std::string text = std::string("@PJL SET CFOLDING=ON\n@PJL SET CFOLDINGPATTERN=") + row.pattern + "\n";
    if (sheetsPerSet != 0) text += "@PJL SET CFOLDING_DIVIDESET=" + std::to_string(sheetsPerSet) + "\n";
    return text;
  }
  bool inward = Is(foldOption, u"PCInwardVFold");
  if (inward || Is(foldOption, u"PCOutwardVFold")) {
    std::string text = std::string("@PJL SET VFOLD=ON\n@PJL SET VFOLDTYPE=") + (inward ? "INSIDE" : "OUTSIDE") + "\n";
    if (sheetsPerSet != 0) text += "@PJL SET DIVIDESET=" + std::to_string(sheetsPerSet) + "\n";
    return text;
  }
  return std::string();
}
