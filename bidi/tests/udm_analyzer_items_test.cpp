// Device attributes answered by the result analyzer from the kept answers of
// IPP, OID and WSD data maps, the emulated interpreter table, the cached
// short cut and the run entry point.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bidi/udm_result_analyzer.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/oleauto.h"

namespace udm_analyzer_items_test {

namespace {

struct Item {
  const char* oid;
  const char16_t* name;
};

std::vector<BidiQueryItem> MakeItems(std::initializer_list<Item> list) {
  std::vector<BidiQueryItem> items;
  for (const Item& i : list) items.emplace_back(i.oid, i.name);
  return items;
}

// "-" unanswered, "i:N" an integer, "s:text" a string.
std::string Show(const BidiQueryItem& item) {
  // The status decides before type and value are looked at, so a value left in an unanswered item
  // still shows as "-".
  if (item.value.status != kBidiAnswered) return "-";
  if (item.value.type == kBidiInteger) return "i:" + std::to_string(item.value.integer);
  if (item.value.type == kBidiString) return "s:" + item.value.text;
  return "?";
}

// Comparing whole lists makes a failure print every item at once, which shows answers that ended
// up in the wrong item.
std::vector<std::string> ShowAll(const std::vector<BidiQueryItem>& items) {
  std::vector<std::string> out;
  for (const BidiQueryItem& item : items) out.push_back(Show(item));
  return out;
}

// The key in the answers and the name of the item are separate because they can differ:
// PC_PUNCH_REGION is answered from "PunchRegion", and hrMemorySize from "hrDiskStorageMedia2" but
// not from an answer under its own name.
struct AttributeCase {
  const char* what;
  UdmAnswerMap answers;
  const char16_t* name;
  bool kestrin;
  std::string shown;
  std::string walkOid;  // the OID after a walk step ("" : unchanged)
};

TEST(UdmAnalyzerItems, IppAndOidAnswersConvertPerAttribute) {
  // Speeds are turned from minutes to hours: 45 * 60 = 2700. A Kestrin device's 45 is passed on as
  // it is, and 2147483647 * 60 would not fit, so the result stays at 2147483647. Duplex gives 3
  // both for a two-sided keyword and for the OID answer "4". Colour keywords match without case.
  // Where an attribute counts as not present the item usually stays unanswered, but some give a
  // definite value, such as 1 for no edge to edge or 0 for no collation.
  const AttributeCase cases[] = {
      {"duplex unit from IPP sides", {{u"prtMediaPathType2", u"one-sided,two-sided-short-edge"}},
       u"prtMediaPathType2", false, "i:3", "1.3.6.1.2.1.43.13.4.1.9.1.2"},
      {"one-sided only", {{u"prtMediaPathType2", u"one-sided"}}, u"prtMediaPathType2", false, "-", ""},
      {"duplex from an OID map", {{u"prtMediaPathType2", u"4"}}, u"prtMediaPathType2", false, "i:3",
       "1.3.6.1.2.1.43.13.4.1.9.1.2"},
      {"colour from IPP", {{u"prtMarkerColorantMarkerIndex1", u"monochrome,COLOR"}}, u"prtMarkerColorantMarkerIndex1",
       false, "i:1", "1.3.6.1.2.1.43.12.1.1.2.1.2"},
      {"colour 3 from an OID map", {{u"prtMarkerColorantMarkerIndex1", u"3"}}, u"prtMarkerColorantMarkerIndex1", false,
       "i:1", "1.3.6.1.2.1.43.12.1.1.2.1.2"},
      {"colorant 1 is monochrome", {{u"prtMarkerColorantMarkerIndex1", u"1"}}, u"prtMarkerColorantMarkerIndex1", false,
       "-", ""},
      {"speed per minute", {{u"prtMediaPathMaxSpeed", u"45"}}, u"prtMediaPathMaxSpeed", false, "i:2700", ""},
      {"speed as a Kestrin device gives it", {{u"prtMediaPathMaxSpeed", u"45"}}, u"prtMediaPathMaxSpeed", true, "i:45",
       ""},
      {"speed beyond range is held", {{u"prtMediaPathMaxSpeed", u"2147483647"}}, u"prtMediaPathMaxSpeed", false,
       "i:2147483647", ""},
      {"duplex default on", {{u"PC_DEFAULT_DUPLEX_STANDARD", u"1"}}, u"PC_DEFAULT_DUPLEX_STANDARD", false, "i:2", ""},
      {"duplex default off", {{u"PC_DEFAULT_DUPLEX_STANDARD", u"0"}}, u"PC_DEFAULT_DUPLEX_STANDARD", false, "-", ""},
      {"auto-monochrome", {{u"PROCESS_BLACK", u"monochrome,auto-monochrome"}}, u"PROCESS_BLACK", false, "i:2", ""},
      {"no auto-monochrome", {{u"PROCESS_BLACK", u"monochrome"}}, u"PROCESS_BLACK", false, "i:1", ""},
      {"empty process black", {{u"PROCESS_BLACK", u""}}, u"PROCESS_BLACK", false, "-", ""},
      {"model gets one blank", {{u"PHD2-MODEL", u"Model 4000"}}, u"PHD2-MODEL", false, "s:Model 4000 ", ""},
      {"model already ends in a blank", {{u"PHD2-MODEL", u"Model "}}, u"PHD2-MODEL", false, "s:Model ", ""},
      {"storage", {{u"hrDiskStorageMedia2", u"retentive"}}, u"hrDiskStorageMedia2", false, "i:3",
       "1.3.6.1.2.1.25.3.6.1.2.2"},
      {"storage installed", {{u"hrDiskStorageMedia2", u"INSTALLED"}}, u"hrDiskStorageMedia2", false, "i:3",
       "1.3.6.1.2.1.25.3.6.1.2.2"},
      {"memory from storage", {{u"hrDiskStorageMedia2", u"none,volatile"}}, u"hrMemorySize", false, "i:524288",
       "1.3.6.1.2.1.25.2.2"},
      {"memory from an OID map", {{u"hrDiskStorageMedia2", u"524288"}}, u"hrMemorySize", false, "i:524288",
       "1.3.6.1.2.1.25.2.2"},
      {"memory not from its own answer", {{u"hrMemorySize", u"524288"}}, u"hrMemorySize", false, "-", ""},
      {"collate with storage", {{u"hrDiskStorageMedia2", u"retentive"}}, u"COLLATE-ORIGINALS-SUPPORT", false, "i:1",
       ""},
      {"collate without storage", {{u"hrDiskStorageMedia2", u"installed"}}, u"COLLATE-ORIGINALS-SUPPORT", false, "i:0",
       ""},
      {"edge to edge", {{u"PC_EDGE_TO_EDGE", u"1"}}, u"PC_EDGE_TO_EDGE", false, "i:2", ""},
      {"no edge to edge", {{u"PC_EDGE_TO_EDGE", u"true"}}, u"PC_EDGE_TO_EDGE", false, "i:1", ""},
      {"alphanumeric password", {{u"PC_ENCRYPTION_PASSWORD_TYPE", u"AlphaNumeric"}}, u"PC_ENCRYPTION_PASSWORD_TYPE",
       false, "i:1", ""},
      {"numeric password", {{u"PC_ENCRYPTION_PASSWORD_TYPE", u"numeric"}}, u"PC_ENCRYPTION_PASSWORD_TYPE", false,
       "i:0", ""},
      {"other password type", {{u"PC_ENCRYPTION_PASSWORD_TYPE", u"pattern"}}, u"PC_ENCRYPTION_PASSWORD_TYPE", false,
       "-", ""},
      {"punch region", {{u"PunchRegion", u"3"}}, u"PC_PUNCH_REGION", false, "i:3", ""},
      {"contract version", {{u"PRINT_CONTRACT_VERSION_MINOR", u"5"}}, u"PRINT_CONTRACT_VERSION_MINOR", false, "i:5",
       ""},
      {"model name", {{u"MODEL_NAME", u"Vendor (Model 4000)"}}, u"MODEL_NAME", false, "s:Vendor (Model 4000)", ""},
      {"job storage encryption", {{u"PC_JOB_STORAGE_ENCRYPTION", u"aes-256"}}, u"PC_JOB_STORAGE_ENCRYPTION", false,
       "s:aes-256", ""},
      {"tabbed media", {{u"TABBED-MEDIA-PRINTING", u"2"}}, u"TABBED-MEDIA-PRINTING", false, "i:2", ""},
      {"finisher only on a Kestrin device", {{u"VKS_Finisher", u"2"}}, u"VKS_Finisher", false, "-", ""},
      {"finisher of a Kestrin device", {{u"VKS_Finisher", u"2"}}, u"VKS_Finisher", true, "s:2", ""},
      {"inner bin installed", {{u"VKS_InnerBin", u"installed"}}, u"VKS_InnerBin", true, "s:installed", ""},
      {"inner bin absent", {{u"VKS_InnerBin", u"none"}}, u"VKS_InnerBin", true, "-", ""},
      {"mailbox 4B", {{u"VKS_MailBox", u"4b"}}, u"VKS_MailBox", true, "s:4b", ""},
      {"Kestrin tray type", {{u"prtInputType3", u"4"}}, u"prtInputType3", true, "i:4", ""},
      {"Kestrin tray name", {{u"prtInputName3", u"Tray 3"}}, u"prtInputName3", true, "s:Tray 3", ""},
      {"absent answer", {}, u"MODEL_NAME", false, "-", ""},
  };
  // Both passes expect the same values. A walk may change only the OID of the item, and only where
  // the row names one.
  for (bool walk : {false, true}) {
    for (const AttributeCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (walk ? " (walk)" : ""));
      // A new analyzer for each row, so kept answers and the Kestrin setting do not carry over.
      UDMResultAnalyzer analyzer(2);
      analyzer.Answers() = c.answers;
      analyzer.SetKestrinDevice(c.kestrin);
      // This OID belongs to none of the attributes, so an answer proves that the lookup goes by
      // name. It also shows that a walk puts in the attribute's own OID instead of extending the
      // one asked for.
      auto items = MakeItems({{"1.3.6.1.9.9", c.name}});
      analyzer.AnswerItems(items.data(), 1, walk);
      EXPECT_EQ(Show(items[0]), c.shown);
      EXPECT_EQ(items[0].oid, walk && !c.walkOid.empty() ? c.walkOid : "1.3.6.1.9.9");
    }
  }
}

TEST(UdmAnalyzerItems, ColourThemesComeFromTheCmykAnswer) {
  UDMResultAnalyzer analyzer(0);
  // One kept answer serves several items. Its two keywords give PC_RGB_COLOR_THEMES and
  // INK-SETTINGS-ENABLE the value 2, while the item named like the answer itself stays unanswered,
  // as does PC_COLOR_SETTINGS.
  analyzer.Answers()[u"PC_CMYK_COLOR_THEMES"] = u"rgb-color-themes,advance-ink-control";
  auto items = MakeItems({{"1", u"PC_RGB_COLOR_THEMES"},
                          {"2", u"PC_CMYK_COLOR_THEMES"},
                          {"3", u"PC_COLOR_SETTINGS"},
                          {"4", u"INK-SETTINGS-ENABLE"}});
  EXPECT_TRUE(analyzer.AnswerItems(items.data(), 4, false));
  EXPECT_EQ(ShowAll(items), (std::vector<std::string>{"i:2", "-", "-", "i:2"}));
}

TEST(UdmAnalyzerItems, FamiliesAreAnsweredOnlyThroughTheirTriggerItem) {
  // An answer made of sets puts each set between IPP_Set_Start and IPP_Set_End, with member names
  // and values taking turns: "type,4" and "optimal-resolution,600" are two members. The media and
  // finishing answers are plain lists.
  const UdmAnswerMap answers = {
      {u"PC_MediaSize", u"iso_a4_210x297mm,na_letter_8.5x11in"},
      {u"PC_MediaType", u"stationery"},
      {u"OutputBin", u"IPP_Set_Start,name,2,IPP_Set_End"},
      {u"FinishingSupported", u"20,93"},
      {u"PrintQuality", u"IPP_Set_Start,type,4,optimal-resolution,600,pq-mode,2,IPP_Set_End"},
      {u"prtInputName1", u"IPP_Set_Start,type,auto,maxcapacity,100,name,Tray 1,IPP_Set_End"},
  };
  // The triggers are PC_MediaSize1, PC_MediaType2, PC_OUTBIN1, PC_ONE_STAPLE_LEFT,
  // PQ_NORMAL_RESOLUTION and prtInputName1. Their place in the request does not matter:
  // PC_MediaSize13 stands before PC_MediaSize1 and is still answered. A caller that asks for a
  // family member without its trigger gets nothing, even when the answer is kept.
  struct Case {
    const char* what;
    std::vector<const char16_t*> names;
    std::vector<std::string> shown;
  } cases[] = {
      {"with the triggers",
       {u"PC_MediaSize13", u"PC_MediaSize1", u"PC_MediaType2", u"PC_OUTBIN1", u"PC_VFold_MaxSheets",
        u"PC_ONE_STAPLE_LEFT", u"PQ_NORMAL_PQMODE", u"PQ_NORMAL_RESOLUTION", u"prtInputType1", u"prtInputName1"},
       {"s:A4", "s:LETTER", "s:Plain", "i:2", "i:-1", "i:2", "i:2", "i:3", "i:2", "s:Tray 1"}},
      {"without them",
       {u"PC_MediaSize13", u"PC_MediaType3", u"PC_OUTBIN2", u"PC_VFold_MaxSheets", u"PQ_NORMAL_PQMODE",
        u"prtInputType1", u"prtInputName2"},
       {"-", "-", "-", "-", "-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UDMResultAnalyzer analyzer(2);
    // Both cases get the same answers, so the difference in the results comes from the requested
    // names alone.
    analyzer.Answers() = answers;
    std::vector<BidiQueryItem> items;
    for (const char16_t* name : c.names) items.emplace_back("1.3", name);
    analyzer.AnswerItems(items.data(), static_cast<int>(items.size()), false);
    EXPECT_EQ(ShowAll(items), c.shown);
  }
}

// For a Kestrin device prtInputName1 returns the unparsed set instead of "Tray 1". The set is
// still taken apart for the other tray items, which is where the capacity of 100 comes from.
TEST(UdmAnalyzerItems, KestrinTrayItemAlsoCarriesTheWholeAnswer) {
  const std::u16string trays = u"IPP_Set_Start,type,auto,maxcapacity,100,name,Tray 1,IPP_Set_End";
  UDMResultAnalyzer analyzer(2);
  analyzer.Answers()[u"prtInputName1"] = trays;
  analyzer.SetKestrinDevice(true);
  auto items = MakeItems({{"1", u"prtInputName1"}, {"2", u"prtInputMaxCapacity1"}});
  analyzer.AnswerItems(items.data(), 2, false);
  EXPECT_EQ(Show(items[0]), "s:" + platform::ToUtf8(trays));
  EXPECT_EQ(Show(items[1]), "i:100");
}

// True means that a name was recognised, not that a value was found: MODEL_NAME counts without an
// answer, a Kestrin name does not. Interpreter items count as long as a row follows the one in
// their OID. Row 3 is the last, so asking from it gives false.
TEST(UdmAnalyzerItems, ResultTellsWhetherAnyItemWasHandled) {
  struct Case {
    const char* what;
    std::vector<Item> items;
    bool kestrin;
    bool result;
  } cases[] = {
      {"known name without an answer", {{"1", u"MODEL_NAME"}}, false, true},
      {"unknown names only", {{"1", u"PQ_BEST_PQMODE"}, {"2", u""}}, false, false},
      {"Kestrin name without an answer", {{"1", u"VKS_Finisher"}}, true, false},
      {"interpreter item inside the table", {{"1.3.6.1.2.1.43.15.1.1.2.1", u"LANGUAGE-FAMILY"}}, false, true},
      {"interpreter item of another column", {{"1.3.6.1.2.1.43.15.1.1.4.1", u"VERSION"}}, false, true},
      {"interpreter item at the table's end", {{"1.3.6.1.2.1.43.15.1.1.2.1.3", u"LANGUAGE-FAMILY"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UDMResultAnalyzer analyzer(0);
    analyzer.SetKestrinDevice(c.kestrin);
    std::vector<BidiQueryItem> items;
    for (const Item& i : c.items) items.emplace_back(i.oid, i.name);
    EXPECT_EQ(analyzer.AnswerItems(items.data(), static_cast<int>(items.size()), true), c.result);
    // No answers are kept here, and the WSD path handles only items that have one, so it reports
    // false for each row, including those for which the call above gave true.
    EXPECT_EQ(analyzer.AnswerWsdItems(items.data(), static_cast<int>(items.size()), true), false);
  }
}

constexpr char kInterpreters[] = "1.3.6.1.2.1.43.15.1.1";

// A get-next walk down one column: each answered OID asks for the next row.
std::vector<std::string> Walk(UDMResultAnalyzer& analyzer, int column, const char16_t* name) {
  // Each entry joins the shown value and the OID behind the table's prefix, for example "i:6
  // 2.1.1". sizeof counts the terminating null, so 21 characters plus 1 also skips the dot after
  // the prefix.
  std::vector<std::string> steps;
  // The starting OID names the column but no row, so the first step has to land on row 1.
  std::string oid = std::string(kInterpreters) + "." + std::to_string(column) + ".1";
  // Four steps are expected. The limit of five ends the loop even if the analyzer never reports
  // the end, and the extra entry would then fail the comparison.
  for (int step = 0; step < 5; ++step) {
    auto items = MakeItems({{oid.c_str(), name}});
    bool more = analyzer.AnswerItems(items.data(), 1, true);
    steps.push_back(Show(items[0]) + " " + items[0].oid.substr(sizeof(kInterpreters)));
    // Leaves only after the step was recorded, so the unanswered last step and its OID are checked
    // too.
    if (!more) break;
    oid = items[0].oid;
  }
  return steps;
}

// Column 5 goes from 5.1 through 5.1.1, 5.1.2 and 5.1.3. The fourth step finds no row, gives no
// value and moves the OID to 5.2.4, outside the column, which tells a walking client to stop. All
// three walks share one analyzer, so the position must come from the OID and not from state kept
// between calls.
TEST(UdmAnalyzerItems, InterpreterWalkAnswersThreeRowsThenLeavesTheColumn) {
  UDMResultAnalyzer analyzer(2);
  EXPECT_EQ(Walk(analyzer, 5, u"DESCRIPTION"),
            (std::vector<std::string>{"s:POSTSCRIPT 5.1.1", "s:PCLXL 5.1.2", "s:PCL 5.1.3", "- 5.2.4"}));
  EXPECT_EQ(Walk(analyzer, 2, u"LANGUAGE-FAMILY"),
            (std::vector<std::string>{"i:6 2.1.1", "i:47 2.1.2", "i:3 2.1.3", "- 2.2.4"}));
  EXPECT_EQ(Walk(analyzer, 3, u"VERSION"), (std::vector<std::string>{"s:Version 3010.107 3.1.1", "s:Version 3.0 3.1.2",
                                                                     "s:Version 5.00 3.1.3", "- 3.2.4"}));
}

// The table is built once, at the first interpreter request, so version answers have to be in
// place before that.
TEST(UdmAnalyzerItems, InterpreterLevelsComeFromAnswersKeptBeforeTheFirstRequest) {
  UDMResultAnalyzer analyzer(2);
  analyzer.Answers()[u"PCLXL-VERSION"] = u"Version 2.1";
  // An OID asks for the row after it even when this is no walk: 3.1.1 names row 1 and gets the
  // version of row 2, the PCLXL row set above. Column 4 is recognised but has no value to give.
  auto items = MakeItems({{"1.3.6.1.2.1.43.15.1.1.3.1.1", u"VERSION"}, {"1.3.6.1.2.1.43.15.1.1.4.1", u"VERSION"}});
  EXPECT_TRUE(analyzer.AnswerItems(items.data(), 2, false));
  EXPECT_EQ(ShowAll(items), (std::vector<std::string>{"s:Version 2.1", "-"}));
  EXPECT_EQ(items[0].oid, "1.3.6.1.2.1.43.15.1.1.3.1.1");  // not a walk: the OID stays

  // Answers that arrive later leave the built table as it is.
  analyzer.Answers()[u"PS-VERSION"] = u"Version 2.0";
  // The OID without a row asks for row 1, the PostScript row. It still shows the built-in version
  // and not the "Version 2.0" stored just before, because the table already exists.
  auto again = MakeItems({{"1.3.6.1.2.1.43.15.1.1.3.1", u"VERSION"}});
  analyzer.AnswerWsdItems(again.data(), 1, false);  // no own answer: skipped on the WSD path
  EXPECT_EQ(Show(again[0]), "-");
  analyzer.AnswerItems(again.data(), 1, false);
  EXPECT_EQ(Show(again[0]), "s:Version 3010.107");
  // An ASSERT on the size: the late answer must not have added a row either.
  ASSERT_EQ(analyzer.InterpreterTable().size(), 3u);
}

TEST(UdmAnalyzerItems, WsdAnswersAlreadyHaveTheirForm) {
  UDMResultAnalyzer analyzer(1);
  // Most values pass through unchanged, with exceptions. The model name is cut to the text between
  // the first opening and the last closing parenthesis, which keeps the inner pair in "Model 4000
  // (rev B)". The speed is still multiplied: 45 * 60 = 2700. DESCRIPTION needs an answer to be
  // handled at all, but its value comes from row 1 of the interpreter table, so "PCLXL" turns into
  // "POSTSCRIPT".
  analyzer.Answers() = {
      {u"MODEL_NAME", u"Vendor (Model 4000 (rev B))"},
      {u"prtMediaPathType2", u"3"},
      {u"prtMediaPathMaxSpeed", u"45"},
      {u"prtInputName10", u"Tray 9"},
      {u"hrMemorySize", u"262144"},
      {u"PC_MediaSize13", u"A4"},
      {u"PC_MediaType52", u"JX Tri Glossy 180"},
      {u"PC_OUTBIN1", u"2"},
      {u"DESCRIPTION", u"PCLXL"},
      {u"pc_mediasize1", u"LETTER"},
  };
  // The lower-case pc_mediasize1 finds its answer, but the names given out as text are compared
  // with case. It is therefore read as a number, and "LETTER" becomes 0. PC_MediaType2 has no
  // answer of its own and stays open, since this path does not derive family members from each
  // other.
  auto items = MakeItems({{"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"},
                          {"1.3.6.1.2.1.43.13.4.1.9.1", u"prtMediaPathType2"},
                          {"1.3.6.1.2.1.43.13.4.1.4.1", u"prtMediaPathMaxSpeed"},
                          {"1.3.6.1.2.1.43.8.2.1.13.1.10", u"prtInputName10"},
                          {"1.3.6.1.2.1.25.2", u"hrMemorySize"},
                          {"1", u"PC_MediaSize13"},
                          {"2", u"PC_MediaType52"},
                          {"3", u"PC_OUTBIN1"},
                          {"1.3.6.1.2.1.43.15.1.1.5.1", u"DESCRIPTION"},
                          {"4", u"pc_mediasize1"},
                          {"5", u"PC_MediaType2"}});
  EXPECT_TRUE(analyzer.AnswerWsdItems(items.data(), static_cast<int>(items.size()), true));
  EXPECT_EQ(ShowAll(items), (std::vector<std::string>{"s:Model 4000 (rev B)", "i:3", "i:2700", "s:Tray 9", "i:262144",
                                                      "s:A4", "s:JX Tri Glossy 180", "i:2", "s:POSTSCRIPT",
                                                      "i:0", "-"}));
  // The walk moves the OIDs of the duplex, memory and interpreter items, just as on the path for
  // IPP and OID maps.
  EXPECT_EQ(items[1].oid, "1.3.6.1.2.1.43.13.4.1.9.1.2");
  EXPECT_EQ(items[4].oid, "1.3.6.1.2.1.25.2.2");
  EXPECT_EQ(items[8].oid, "1.3.6.1.2.1.43.15.1.1.5.1.1");

  // A model without a complete pair of parentheses is taken whole.
  for (const char16_t* model : {u"Model 4000", u"Model) 4000 (x", u"Vendor (Model"}) {
    // The three names have no parentheses, a closing one before the opening one, and an opening
    // one only. None of them may be cut.
    analyzer.Answers()[u"MODEL_NAME"] = model;
    auto one = MakeItems({{"1", u"MODEL_NAME"}});
    analyzer.AnswerWsdItems(one.data(), 1, false);
    EXPECT_EQ(Show(one[0]), "s:" + platform::ToUtf8(model));
  }
}

TEST(UdmAnalyzerItems, CachedAnswersNeedAllFiveCoreNames) {
  // The empty text for prtInputName1 is intended: a name counts as kept as soon as it is in the
  // map, whatever its text.
  const std::pair<const char16_t*, const char16_t*> core[] = {{u"MODEL_NAME", u"Model 4000"},
                                                              {u"prtMediaPathType2", u"one-sided"},
                                                              {u"prtInputName1", u""},
                                                              {u"prtMarkerColorantMarkerIndex1", u"color"},
                                                              {u"prtMediaPathMaxSpeed", u"30"}};
  UDMResultAnalyzer analyzer(2);
  auto items = MakeItems({{"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"}});
  EXPECT_FALSE(analyzer.HasCachedAnswers(items.data(), 1));
  for (size_t i = 0; i < std::size(core); ++i) {
    // Checked before each insertion, so none to four of the names are shown to be too few and only
    // the fifth makes the difference.
    EXPECT_FALSE(analyzer.HasCachedAnswers(items.data(), 1)) << i;
    analyzer.Answers()[core[i].first] = core[i].second;
  }
  EXPECT_TRUE(analyzer.HasCachedAnswers(items.data(), 1));
  analyzer.Answers().erase(u"prtInputName1");
  // The number of entries is five again, so a check that only counted them or ignored case would
  // wrongly pass here.
  analyzer.Answers()[u"prtinputname1"] = u"";  // names are exact
  EXPECT_FALSE(analyzer.HasCachedAnswers(items.data(), 1));
}

using Values = std::vector<std::pair<std::u16string, std::u16string>>;

// A data collection of the data-map library as a device would fill it.
class TextCollection : public IUdmDataCollection {
 public:
  // Takes the values by copy, so one constant list can fill several collections.
  explicit TextCollection(Values values)
      : values_(std::move(values)) {}
  // Offers no other interface. The out pointer is cleared first, as COM requires on failure, so a
  // caller never sees an old pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Counts down but does not delete: the tests create these objects on the stack, and their scope
  // ends them, not the count.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  // Compares names exactly and takes the first match. The text is handed over as a newly allocated
  // BSTR, which the caller has to free. A name that is not in the list fails and leaves the
  // variant untouched.
  HRESULT STDMETHODCALLTYPE GetValue(const OLECHAR* name, VARIANT* value, LONG) override {
    for (const auto& [n, text] : values_) {
      if (n != name) continue;
      V_VT(value) = VT_BSTR;
      V_BSTR(value) = SysAllocString(text.c_str());
      return S_OK;
    }
    return E_FAIL;
  }

 private:
  Values values_;
  // Starts at 1 for the test that owns the object, so balanced AddRef and Release calls never
  // bring it to 0.
  std::atomic<ULONG> refs_{1};
};

// Items, map name and collection are each missing once. The arguments are checked before the items
// are reset, so an answer from an earlier run survives, and nothing is added to the kept answers.
TEST(UdmAnalyzerRun, MissingArgumentsFailBeforeAnyItemIsTouched) {
  TextCollection collection(Values{{u"MODEL_NAME", u"Model 4000"}});
  UDMResultAnalyzer analyzer(1);
  auto items = MakeItems({{"1", u"MODEL_NAME"}});
  items[0].value.status = kBidiAnswered;
  items[0].value.type = kBidiString;
  items[0].value.text = "earlier";
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(u"map.xml", &collection, nullptr, 1, false, false), E_FAIL);
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(nullptr, &collection, items.data(), 1, false, false), E_FAIL);
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(u"map.xml", nullptr, items.data(), 1, false, false), E_FAIL);
  EXPECT_EQ(Show(items[0]), "s:earlier");
  EXPECT_TRUE(analyzer.Answers().empty());
}

// With "wsd" in place of a map path the run needs no map file; this test writes none. The
// collection holds exactly the five core names, so after one run HasCachedAnswers is true. VERSION
// is answered although the device gives none.
TEST(UdmAnalyzerRun, WsdRunKeepsAnswersAndAFailedReadoutForgetsThem) {
  UDMResultAnalyzer analyzer(1);
  TextCollection device(Values{{u"MODEL_NAME", u"Vendor (Model 4000)"},
                         {u"prtMediaPathType2", u"3"},
                         {u"prtInputName1", u"Tray 1"},
                         {u"prtMarkerColorantMarkerIndex1", u"1"},
                         {u"prtMediaPathMaxSpeed", u"40"}});
  auto items = MakeItems({{"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"},
                          {"1.3.6.1.2.1.43.13.4.1.9.1", u"prtMediaPathType2"},
                          {"1.3.6.1.2.1.43.15.1.1.3.1", u"VERSION"}});
  items[2].value.integer = 99;  // reset before the run
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(u"wsd", &device, items.data(), 3, true, false), S_OK);
  EXPECT_EQ(ShowAll(items), (std::vector<std::string>{"s:Model 4000", "i:3", "s:Version 3.0"}));
  EXPECT_EQ(items[1].oid, "1.3.6.1.2.1.43.13.4.1.9.1.2");
  EXPECT_TRUE(analyzer.HasCachedAnswers(items.data(), 3));

  // A later run keeps the first answer of a name.
  TextCollection renamed(Values{{u"MODEL_NAME", u"Other"}});
  auto model = MakeItems({{"1", u"MODEL_NAME"}});
  // The run succeeds, but a name that is already kept is not overwritten, so "Other" never reaches
  // the item. New device data shows up only after the kept answers were cleared.
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(u"wsd", &renamed, model.data(), 1, false, false), S_OK);
  EXPECT_EQ(Show(model[0]), "s:Model 4000");

  // A device that gives nothing makes the run fail, although the kept answers could have served
  // the item. The failure clears them all and leaves the item unanswered, so old values do not
  // pass for current ones.
  TextCollection silent(Values{});
  EXPECT_NE(analyzer.UpdateCachedDataFromUdm(u"wsd", &silent, model.data(), 1, false, false), S_OK);
  EXPECT_EQ(Show(model[0]), "-");
  EXPECT_FALSE(analyzer.HasCachedAnswers(model.data(), 1));
}

// A data map of the device as the data-map library runs it.
constexpr char kIppDataMap[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<DataMaps><IPPDataMap>"
    "<StaticDataItem Name=\"Protocol\">IPP</StaticDataItem>"
    "<DataItem Name=\"MODEL_NAME\" AttributeID=\"printer-make-and-model\"/>"
    "<DataItem Name=\"prtMediaPathType2\" AttributeID=\"sides-supported\"/>"
    "<DataItem Name=\"PC_MediaSize\" AttributeID=\"media-supported\"/>"
    "<DataItem Name=\"FinishingSupported\" AttributeID=\"finishings-supported\"/>"
    "<DataItem Name=\"supply-colors\" AttributeID=\"marker-colors\"/>"
    "<DataItem Name=\"prtMarkerSuppliesLevel\" AttributeID=\"marker-levels\"/>"
    "<DataItem AttributeID=\"printer-state\"/>"
    "</IPPDataMap></DataMaps>\n";

// Supplies a map file on disk and a switched-on debug log, both of which the runs with a real map
// path need.
class UdmAnalyzerDataMapRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto linux = platform::MapWindowsPath(kMapPath);
    ASSERT_TRUE(linux.has_value());
    // An output stream does not create missing directories; without this the map would silently
    // not be written.
    std::filesystem::create_directories(std::filesystem::path(*linux).parent_path());
    std::ofstream(*linux) << kIppDataMap;
    // The debug lines go to the root's log.
    std::ofstream(root_.path() + "/debug-output.on") << "";
  }
  // Returns the whole log since the fixture was set up, so each later check has to repeat the
  // lines of the earlier runs. A log that does not exist reads as an empty string.
  std::string DebugLog() {
    std::ifstream in(root_.path() + "/logs/debug.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static constexpr const char16_t* kMapPath = u"C:\\Windows\\Temp\\pwf1a2b.xml";
  // A member, so it is in place before SetUp maps the path and stays until the test is over.
  tovtest::TempRoot root_;
};

// The collection is asked by the names of the map, not by the attribute IDs: "prtMediaPathType2",
// not "sides-supported". The printer state is the exception, because its map entry has no Name and
// the AttributeID is used instead. The last entry is in no map entry and must never be fetched.
const Values kDeviceAnswers = {
    {u"Protocol", u"IPP"},
    {u"MODEL_NAME", u"Model 4000"},
    {u"prtMediaPathType2", u"one-sided,two-sided-long-edge"},
    {u"PC_MediaSize", u"iso_a4_210x297mm,na_legal_8.5x14in"},
    {u"FinishingSupported", u"3,20"},
    {u"supply-colors", u"#000000"},
    {u"prtMarkerSuppliesLevel", u"70"},
    {u"printer-state", u"3"},
    {u"not-in-the-map", u"x"},
};

TEST_F(UdmAnalyzerDataMapRun, AnswersOfTheDataMapAreKeptAndConverted) {
  TextCollection device(kDeviceAnswers);
  UDMResultAnalyzer analyzer(2);
  // PC_MediaSize1 and PC_ONE_STAPLE_LEFT are asked for because they trigger their families.
  // PC_MediaSize1 does so even though the device has no Letter paper and it stays unanswered
  // itself. Legal goes to place 2 and A4 to place 13.
  auto items = MakeItems({{"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"},
                          {"1.3.6.1.2.1.43.13.4.1.9.1", u"prtMediaPathType2"},
                          {"1", u"PC_MediaSize1"},
                          {"2", u"PC_MediaSize2"},
                          {"3", u"PC_MediaSize13"},
                          {"4", u"PC_ONE_STAPLE_LEFT"},
                          {"5", u"PC_TWO_STAPLE_LEFT"}});
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(kMapPath, &device, items.data(), 7, true, false), S_OK);
  EXPECT_EQ(ShowAll(items), (std::vector<std::string>{"s:Model 4000", "i:3", "-", "s:LEGAL", "s:A4", "i:2", "-"}));
  EXPECT_EQ(items[1].oid, "1.3.6.1.2.1.43.13.4.1.9.1.2");
  std::u16string text;
  EXPECT_TRUE(analyzer.FindAnswer(u"printer-state", text));
  EXPECT_EQ(text, u"3");
  EXPECT_TRUE(analyzer.FindAnswer(u"Protocol", text));
  // Only names that the map lists are kept, so a value the device could give but the map does not
  // mention is not found.
  EXPECT_FALSE(analyzer.FindAnswer(u"not-in-the-map", text));
  EXPECT_EQ(DebugLog(), "UDM:UpdateCachedDataFromUdm/UpdateCachedData SUCCESS \n \n");

  // A readout that fails forgets what was kept.
  TextCollection noProtocol(Values{{u"MODEL_NAME", u"Model 4000"}});
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(kMapPath, &noProtocol, items.data(), 7, false, false), E_INVALIDARG);
  EXPECT_TRUE(analyzer.Answers().empty());
  // Two things must be gone after the failure: the kept answers and the value the item had from
  // the successful run.
  EXPECT_EQ(Show(items[0]), "-");
  EXPECT_EQ(DebugLog(),
            "UDM:UpdateCachedDataFromUdm/UpdateCachedData SUCCESS \n \n"
            "UDM:UpdateCachedDataFromUdm/UpdateCachedData FAIL, error code= -2147024809 \n \n");
}

// With the last argument true the answers serve this one run and are then dropped, so the kept
// answers stay empty. Each run below therefore reads the device afresh and can use the same
// analyzer.
TEST_F(UdmAnalyzerDataMapRun, DirectRunAnswersFromItsOwnAnswersOnly) {
  TextCollection device(kDeviceAnswers);
  UDMResultAnalyzer analyzer(0);
  // An unanswered item does not make the run fail: prtMarkerSuppliesClass stays open while the
  // level gives 70. The walk moves the level's OID from the column to its first row, 9.1.1.
  auto items = MakeItems({{"1.3.6.1.2.1.43.11.1.1.4.1", u"prtMarkerSuppliesClass"},
                          {"1.3.6.1.2.1.43.11.1.1.9.1", u"prtMarkerSuppliesLevel"},
                          {"1.3.6.1.2.1.43.11.1.1.5.1", u"prtMarkerSuppliesType"},
                          {"1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME"}});
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(kMapPath, &device, items.data(), 4, true, true), S_OK);
  EXPECT_EQ(ShowAll(items), (std::vector<std::string>{"-", "i:70", "i:21", "s:Model 4000"}));
  EXPECT_EQ(items[1].oid, "1.3.6.1.2.1.43.11.1.1.9.1.1");
  EXPECT_TRUE(analyzer.Answers().empty());

  // A supply the device does not list fails the run; so does a model name
  // that no item asks for, which ends the run before the supplies.
  auto cyan = MakeItems({{"1.3.6.1.2.1.43.11.1.1.4.1.1", u"prtMarkerSuppliesClass"}, {"1", u"MODEL_NAME"}});
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(kMapPath, &device, cyan.data(), 2, true, true), E_FAIL);
  EXPECT_EQ(cyan[0].oid, "1.3.6.1.2.1.43.11.1.1.4.1.1");
  auto noModel = MakeItems({{"1.3.6.1.2.1.43.11.1.1.4.1", u"prtMarkerSuppliesClass"},
                            {"1.3.6.1.2.1.43.11.1.1.9.1", u"prtMarkerSuppliesLevel"}});
  EXPECT_EQ(analyzer.UpdateCachedDataFromUdm(kMapPath, &device, noModel.data(), 2, true, true), E_FAIL);
  // The level gave 70 in the first run with the same device, so "-" here shows that the supplies
  // were never reached.
  EXPECT_EQ(ShowAll(noModel), (std::vector<std::string>{"-", "-"}));
}

}  // namespace

}  // namespace udm_analyzer_items_test
