// The result analyzer's list splitting, collection parsing and item writers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bidi/udm_result_analyzer.h"
#include "platform/text.h"

namespace {

using Pieces = std::vector<std::u16string>;

TEST(UdmAnalyzerText, SplittingKeepsOrDropsEmptyPiecesAsEachSplitterDoes) {
  struct Case {
    const char16_t* text;
    Pieces answer, list, tokens;
  } cases[] = {
      {u"a,,b", {u"a", u"", u"b"}, {u"a", u"", u"b"}, {u"a", u"b"}},
      {u"stationery,", {u"stationery"}, {u"stationery", u""}, {u"stationery"}},
      {u",", {u""}, {u"", u""}, {}},
      {u"", {}, {u""}, {}},
      {u"one", {u"one"}, {u"one"}, {u"one"}},
      {u",x, y ,", {u"", u"x", u" y "}, {u"", u"x", u" y ", u""}, {u"x", u" y "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text));
    EXPECT_EQ(UDMResultAnalyzer::SplitAnswer(c.text, u","), c.answer);
    EXPECT_EQ(UDMResultAnalyzer::SplitList(c.text, u","), c.list);
    EXPECT_EQ(UDMResultAnalyzer::SplitTokens(c.text), c.tokens);
  }
  // A separator of several characters.
  EXPECT_EQ(UDMResultAnalyzer::SplitAnswer(u"a::b::", u"::"), (Pieces{u"a", u"b"}));
}

// A device may answer with a very long list: splitting it costs its length,
// not its length times its items.
TEST(UdmAnalyzerText, AnAnswerOfManyItemsSplitsInOnePass) {
  constexpr size_t kItems = 200000;
  // Each set becomes a map of its own, which costs more than a piece: fewer
  // sets, still far too many for a splitter that erases from the front.
  constexpr size_t kSets = 20000;
  std::u16string list, sets;
  for (size_t i = 0; i < kItems; ++i) list += u"tray" + platform::FromUtf8(std::to_string(i % 10)) + u",";
  for (size_t i = 0; i < kSets; ++i) sets += u"media-size,4,IPP_Set_Start,";
  // Each splitter within a minute, a bound far above its time under the
  // sanitizers on a loaded machine; one that erases from the front takes
  // many minutes.
  auto timed = [](auto split) {
    const auto start = std::chrono::steady_clock::now();
    auto result = split();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    return result;
  };
  const Pieces answer = timed([&] { return UDMResultAnalyzer::SplitAnswer(list, u","); });
  EXPECT_EQ(answer.size(), kItems);
  EXPECT_EQ(answer.back(), u"tray9");
  EXPECT_EQ(timed([&] { return UDMResultAnalyzer::SplitList(list, u","); }).size(), kItems + 1);
  const std::vector<IppMemberMap> collection =
      timed([&] { return UDMResultAnalyzer::ParseIppCollection(sets, {u"media-size"}); });
  ASSERT_EQ(collection.size(), kSets);
  EXPECT_EQ(collection.back().at(u"media-size"), u"4");
}

TEST(UdmAnalyzerText, CollectionSetsAreReadByExactMemberNames) {
  using Sets = std::vector<IppMemberMap>;
  struct Case {
    const char* what;
    const char16_t* text;
    std::vector<std::u16string> names;
    Sets sets;
  } cases[] = {
      {"empty text", u"", {u"type"}, {}},
      {"only the end marker", u"IPP_Set_End", {u"type"}, {}},
      {"one bracketed set", u"IPP_Set_Start,type,4,pq-mode,2,IPP_Set_End", {u"type", u"pq-mode"},
       {{{u"type", u"4"}, {u"pq-mode", u"2"}}}},
      {"name last in its set gets no value", u"name,2,mode", {u"name", u"mode"}, {{{u"name", u"2"}}}},
      {"two sets in device order",
       u"IPP_Set_Start,type,4,IPP_Set_End,IPP_Set_Start,type,5,optimal-resolution,600,IPP_Set_End",
       {u"type", u"optimal-resolution"},
       {{{u"type", u"4"}}, {{u"type", u"5"}, {u"optimal-resolution", u"600"}}}},
      {"names compare with case", u"Type,4,type,6", {u"type"}, {{{u"type", u"6"}}}},
      {"first occurrence wins; empty tokens skipped", u"mode,,3,mode,9", {u"mode"}, {{{u"mode", u"3"}}}},
      {"a set without members", u"a,b,IPP_Set_Start,type,3", {u"type"}, {{}, {{u"type", u"3"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UDMResultAnalyzer::ParseIppCollection(c.text, c.names), c.sets);
  }
}

TEST(UdmAnalyzerText, ValueAfterNameTakesTheNextFieldAndTheRestAtTheEnd) {
  std::u16string set = u"maxcapacity,250,name,Tray 2";
  std::u16string value = u"old";
  int position = 11;  // the comma after "maxcapacity"
  UDMResultAnalyzer::TakeValueAfterName(position, u",", set, value);
  EXPECT_EQ(value, u"250");
  EXPECT_EQ(position, 3);
  EXPECT_EQ(set, u"250,name,Tray 2");

  set = u"name,Tray 2";
  position = 4;
  UDMResultAnalyzer::TakeValueAfterName(position, u",", set, value);
  EXPECT_EQ(value, u"Tray 2");
  EXPECT_EQ(position, -1);
}

TEST(UdmAnalyzerText, AnswerIntegerReadsLeadingDecimalDigits) {
  struct Case {
    const char16_t* text;
    int value;
  } cases[] = {{u"45", 45}, {u"  -7x", -7}, {u"+12", 12}, {u"abc", 0}, {u"", 0}, {u"600dpi", 600}};
  for (const Case& c : cases) EXPECT_EQ(UDMResultAnalyzer::AnswerInteger(c.text), c.value) << platform::ToUtf8(c.text);
}

std::vector<BidiQueryItem> Items(std::initializer_list<const char16_t*> names) {
  std::vector<BidiQueryItem> items;
  for (const char16_t* name : names) items.emplace_back("1.2.3", name);
  return items;
}

TEST(UdmAnalyzerWriters, IntegerGoesToTheFirstItemOfTheNameIgnoringCase) {
  auto items = Items({u"PC_ONE_STAPLE_LEFT", u"PC_TWO_STAPLE_LEFT", u"PC_TWO_STAPLE_LEFT"});
  EXPECT_EQ(UDMResultAnalyzer::SetItemInteger(items.data(), 3, u"pc_two_staple_left", 2), S_OK);
  EXPECT_EQ(items[1].value.status, kBidiAnswered);
  EXPECT_EQ(items[1].value.type, kBidiInteger);
  EXPECT_EQ(items[1].value.integer, 2);
  EXPECT_EQ(items[2].value.status, kBidiNotAsked);
  EXPECT_EQ(items[0].value.status, kBidiNotAsked);
  EXPECT_EQ(UDMResultAnalyzer::SetItemInteger(items.data(), 3, u"PC_THREE_STAPLE_TOP", 2), E_FAIL);
  // The count bounds the search.
  EXPECT_EQ(UDMResultAnalyzer::SetItemInteger(items.data(), 1, u"PC_TWO_STAPLE_LEFT", 2), E_FAIL);
}

TEST(UdmAnalyzerWriters, StringIsStoredInTheAnsiCodePage) {
  auto items = Items({u"MODEL_NAME", u"PC_MediaSize13"});
  EXPECT_EQ(UDMResultAnalyzer::SetItemString(items.data(), 2, u"MODEL_NAME", u"Caf\u00e9 4000"), S_OK);
  EXPECT_EQ(items[0].value.type, kBidiString);
  EXPECT_EQ(items[0].value.text, "Caf\xe9 4000");
  EXPECT_EQ(UDMResultAnalyzer::SetItemString(items.data(), 0, u"MODEL_NAME", u"x"), E_FAIL);
  EXPECT_EQ(UDMResultAnalyzer::SetItemString(items.data(), 2, u"PC_MediaSize1", u"LETTER"), E_FAIL);

  // A code page the text cannot be converted to leaves the item unanswered.
  UINT saved = platform::AnsiCodePage();
  platform::SetAnsiCodePage(54321);
  EXPECT_EQ(UDMResultAnalyzer::SetItemString(items.data(), 2, u"PC_MediaSize13", u"A4"), E_FAIL);
  EXPECT_FALSE(UDMResultAnalyzer::SetItemText(&items[1], u"A4"));
  platform::SetAnsiCodePage(saved);
  EXPECT_EQ(items[1].value.status, kBidiNotAsked);
  EXPECT_EQ(items[1].value.type, kBidiNone);
}

TEST(UdmAnalyzerWriters, ResetLeavesNameAndOidAndFreesBinaryAnswers) {
  auto items = Items({u"JXSTSSTR"});
  const BYTE bytes[] = {1, 2, 3};
  items[0].value.SetData(bytes, 3);
  items[0].value.status = kBidiAnswered;
  items[0].value.type = kBidiBinary;
  items[0].value.integer = 7;
  items[0].value.text = "x";
  UDMResultAnalyzer::ResetQueryItems(items.data(), 1);
  EXPECT_EQ(items[0].value.status, kBidiNotAsked);
  EXPECT_EQ(items[0].value.type, kBidiNone);
  EXPECT_EQ(items[0].value.integer, -1);
  EXPECT_EQ(items[0].value.text, "");
  EXPECT_EQ(items[0].value.data, nullptr);
  EXPECT_EQ(items[0].value.dataLength, 0u);
  EXPECT_EQ(items[0].oid, "1.2.3");
  EXPECT_EQ(items[0].attributeName, u"JXSTSSTR");
  UDMResultAnalyzer::SetItemOid(&items[0], "1.3.6");
  UDMResultAnalyzer::SetItemOid(nullptr, "1.3.6");
  EXPECT_EQ(items[0].oid, "1.3.6");
}

}  // namespace
