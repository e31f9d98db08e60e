// List and collection answers of IPP data maps turned into families of
// capability items: trays, media sizes and types, bins, finishings and
// print-quality modes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bidi/udm_converters.h"
#include "platform/text.h"

namespace {

struct Request {
  std::vector<BidiQueryItem> items;
  explicit Request(std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) items.emplace_back("1.3.6.1", name);
  }
  BidiQueryItem* data() { return items.data(); }
  int count() const { return static_cast<int>(items.size()); }
  // "-" unanswered, "i:N" an integer, "s:text" a string.
  std::string Show(const std::u16string& name) const {
    for (const BidiQueryItem& item : items) {
      if (item.attributeName != name) continue;
      if (item.value.status != kBidiAnswered) return "-";
      if (item.value.type == kBidiInteger) return "i:" + std::to_string(item.value.integer);
      if (item.value.type == kBidiString) return "s:" + item.value.text;
      return "?";
    }
    return "<not asked>";
  }
};

using Expected = std::vector<std::pair<const char16_t*, std::string>>;

void ExpectAnswers(const Request& request, const Expected& expected) {
  for (const auto& [name, shown] : expected) EXPECT_EQ(request.Show(name), shown) << platform::ToUtf8(name);
}

Request TrayRequest() {
  Request r({});
  for (int n = 1; n <= 15; ++n) {
    for (const char* stem : {"prtInputName", "prtInputDescription", "prtInputMaxCapacity", "prtInputType"}) {
      std::string key = stem + std::to_string(n);
      r.items.emplace_back("1.3.6.1", platform::FromUtf8(key).c_str());
    }
  }
  return r;
}

TEST(UdmConvertTrays, TraySetsAnswerTheItemsOfTheirTrayNumber) {
  struct Case {
    const char* what;
    const char16_t* text;
    Expected expected;
  } cases[] = {
      {"a removable tray 2",
       u"IPP_Set_Start,type,sheetFeedAutoRemovableTray,maxcapacity,250,name,Tray 2,IPP_Set_End",
       {{u"prtInputName2", "s:Tray 2"},
        {u"prtInputDescription2", "s:Tray 2"},
        {u"prtInputMaxCapacity2", "i:250"},
        {u"prtInputType2", "i:3"},
        {u"prtInputName1", "-"}}},
      {"envelope feeder is 4, tray 4 is 5",
       u"IPP_Set_Start,type,auto,maxcapacity,10,name,Envelope Feeder,IPP_Set_End,"
       u"IPP_Set_Start,type,manual,maxcapacity,500,name,Tray 4,IPP_Set_End",
       {{u"prtInputName4", "s:Envelope Feeder"},
        {u"prtInputType4", "i:2"},
        {u"prtInputMaxCapacity4", "i:10"},
        {u"prtInputName5", "s:Tray 4"},
        {u"prtInputDescription5", "s:Tray 4"},
        {u"prtInputMaxCapacity5", "i:500"},
        {u"prtInputType5", "-"}}},
      {"names ignore case", u"IPP_Set_Start,type,SHEETFEEDMANUAL,maxcapacity,100,name,tray 1,IPP_Set_End",
       {{u"prtInputName1", "s:tray 1"}, {u"prtInputType1", "i:5"}, {u"prtInputMaxCapacity1", "i:100"}}},
      {"name last without a comma", u"IPP_Set_Start,type,other,maxcapacity,50,name,Tray 3",
       {{u"prtInputName3", "s:Tray 3"}, {u"prtInputType3", "i:1"}, {u"prtInputMaxCapacity3", "i:50"}}},
      // The capacity written last keeps its value rather than reading 0.
      {"capacity last without a comma", u"IPP_Set_Start,name,Tray 2,type,removableBin,maxcapacity,250",
       {{u"prtInputName2", "s:Tray 2"}, {u"prtInputType2", "i:3"}, {u"prtInputMaxCapacity2", "i:250"}}},
      {"capacity that is not a number", u"IPP_Set_Start,maxcapacity,lots,name,Tray 14,IPP_Set_End",
       {{u"prtInputName15", "s:Tray 14"}, {u"prtInputMaxCapacity15", "i:0"}, {u"prtInputType15", "-"}}},
      {"unknown trays are ignored",
       u"IPP_Set_Start,type,auto,maxcapacity,9,name,Tray 15,IPP_Set_End,"
       u"IPP_Set_Start,type,auto,maxcapacity,9,name,Bypass,IPP_Set_End",
       {{u"prtInputName1", "-"}, {u"prtInputName15", "-"}, {u"prtInputMaxCapacity15", "-"}}},
      {"unknown members and the last value of a member",
       u"IPP_Set_Start,colour,red,type,auto,type,ContinuousRoll,level,-2,name,Tray 1,IPP_Set_End",
       {{u"prtInputName1", "s:Tray 1"}, {u"prtInputType1", "i:6"}, {u"prtInputMaxCapacity1", "i:0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request r = TrayRequest();
    EXPECT_EQ(AnswerInputTrays(r.data(), r.count(), c.text), S_OK);
    ExpectAnswers(r, c.expected);
  }
}

TEST(UdmConvertTrays, ResultIsThatOfTheLastCapacityWritten) {
  Request r({u"prtInputName2"});
  EXPECT_EQ(AnswerInputTrays(r.data(), r.count(), u"IPP_Set_Start,maxcapacity,250,name,Tray 2,IPP_Set_End"), E_FAIL);
  EXPECT_EQ(r.Show(u"prtInputName2"), "s:Tray 2");
  EXPECT_EQ(AnswerInputTrays(r.data(), r.count(), u"IPP_Set_Start,name,Bypass,IPP_Set_End"), S_OK);
}

TEST(UdmConvertMedia, SizesAreMatchedExactlyAndNumberedByTheTable) {
  Request r({u"PC_MediaSize1", u"PC_MediaSize13", u"PC_MediaSize14", u"PC_MediaSize35", u"PC_MediaSize42"});
  AnswerMediaSizes(r.data(), r.count(),
                   u"iso_a4_210x297mm,na_letter_8.5x11in, iso_a5_148x210mm,NA_NUMBER-10_4.125X9.5IN,"
                   u"jpn_chou4_90x205mm,unknown_size,");
  ExpectAnswers(r, {{u"PC_MediaSize1", "s:LETTER"},
                    {u"PC_MediaSize13", "s:A4"},
                    {u"PC_MediaSize14", "-"},
                    {u"PC_MediaSize35", "-"},
                    {u"PC_MediaSize42", "s:JCHOU4"}});
}

TEST(UdmConvertMedia, TypesShareKeysAndFiftyAndFiftyOneStayUnanswerable) {
  Request r({u"PC_MediaType2", u"PC_MediaType19", u"PC_MediaType22", u"PC_MediaType24", u"PC_MediaType49",
             u"PC_MediaType50", u"PC_MediaType51", u"PC_MediaType52", u"PC_MediaType3"});
  AnswerMediaTypes(r.data(), r.count(),
                   u"stationery,stationery-lightweight,stationery-heavyweight,Cardstock,"
                   u"com.jx-trifold-brochure-glossy-150gsm,COM.JX.VERDALIS-LITE,com.jx-trifold-brochure-glossy-180gsm");
  ExpectAnswers(r, {{u"PC_MediaType2", "s:Plain"},
                    {u"PC_MediaType19", "s:Light"},
                    {u"PC_MediaType22", "s:Heavy"},
                    {u"PC_MediaType24", "s:Card Stock"},
                    {u"PC_MediaType49", "s:JX Tri Glossy 160"},
                    {u"PC_MediaType50", "-"},
                    {u"PC_MediaType51", "-"},
                    {u"PC_MediaType52", "s:JX Tri Glossy 180"},
                    {u"PC_MediaType3", "-"}});

  Request lower({u"PC_MediaType24", u"PC_MediaType3"});
  AnswerMediaTypes(lower.data(), lower.count(), u"com.jx.VerDALISLite,cardstock");
  ExpectAnswers(lower, {{u"PC_MediaType24", "s:Card Stock"}, {u"PC_MediaType3", "s:JXVerdalisLite"}});
  AnswerMediaTypes(nullptr, 3, u"stationery");  // nothing to answer, nothing touched
}

TEST(UdmConvertMedia, TablesHoldTheirRowsInOrder) {
  size_t sizes = 0, types = 0;
  const UdmMediaRow* size = udm_tables::MediaSizes(sizes);
  const UdmMediaRow* type = udm_tables::MediaTypes(types);
  ASSERT_EQ(sizes, 42u);
  ASSERT_EQ(types, 75u);  // 73 keys for 49 capability keys, and the two shadowed rows
  EXPECT_EQ(std::u16string(size[22].media), u"oe_photo-l_3.5x5in");
  EXPECT_EQ(std::u16string(size[22].driverName), u"L 9X13CM");
  EXPECT_EQ(std::u16string(size[22].key), u"PC_MediaSize23");
  EXPECT_EQ(std::u16string(type[0].key), u"PC_MediaType2");
  EXPECT_EQ(std::u16string(type[72].key), u"PC_MediaType52");
  // Each capability key of the request names is one the key tests accept.
  for (size_t i = 0; i < sizes; ++i) EXPECT_TRUE(IsMediaSizeKey(size[i].key));
  for (size_t i = 0; i < types; ++i) EXPECT_TRUE(IsMediaTypeKey(type[i].key));
  EXPECT_FALSE(IsMediaTypeKey(u"PC_MediaType1"));
  EXPECT_FALSE(IsMediaSizeKey(u"PC_MediaSize43"));
  EXPECT_FALSE(IsMediaSizeKey(u"pc_mediasize1"));
}

TEST(UdmConvertOutput, BinsAreNumberedInDeviceOrderSkippingNamesOutOfRange) {
  Request r({u"PC_OUTBIN1", u"PC_OUTBIN1_ORIENTATION", u"PC_OUTBIN1_OPMODE", u"PC_OUTBIN1_FOLDSUPPORTED",
             u"PC_OUTBIN2", u"PC_OUTBIN2_ORIENTATION", u"PC_OUTBIN2_OPMODE", u"PC_OUTBIN2_FOLDSUPPORTED",
             u"PC_OUTBIN3", u"PC_OUTBIN3_FOLDSUPPORTED", u"PC_OUTBIN4"});
  AnswerOutputBins(r.data(), r.count(),
                   u"IPP_Set_Start,name,1,page-delivery,2,IPP_Set_End,"
                   u"IPP_Set_Start,name,2,page-delivery,5,mode,1,physical-fold-unit,1,IPP_Set_End,"
                   u"IPP_Set_Start,name,7,physical-fold-unit,3,IPP_Set_End,"
                   u"IPP_Set_Start,name,16,IPP_Set_End,"
                   u"IPP_Set_Start,page-delivery,4,IPP_Set_End,"
                   u"IPP_Set_Start,name,15,physical-fold-unit,0,IPP_Set_End");
  ExpectAnswers(r, {{u"PC_OUTBIN1", "i:2"},
                    {u"PC_OUTBIN1_ORIENTATION", "i:5"},
                    {u"PC_OUTBIN1_OPMODE", "i:1"},
                    {u"PC_OUTBIN1_FOLDSUPPORTED", "i:2"},
                    {u"PC_OUTBIN2", "i:7"},
                    {u"PC_OUTBIN2_ORIENTATION", "-"},
                    {u"PC_OUTBIN2_OPMODE", "-"},
                    {u"PC_OUTBIN2_FOLDSUPPORTED", "i:1"},
                    {u"PC_OUTBIN3", "i:15"},
                    {u"PC_OUTBIN3_FOLDSUPPORTED", "i:1"},
                    {u"PC_OUTBIN4", "-"}});
}

TEST(UdmConvertOutput, FinishingValuesAnswerTheirKeys) {
  struct Case {
    const char16_t* list;
    Expected expected;
  } cases[] = {
      {u"20,21,33,93",
       {{u"PC_ONE_STAPLE_LEFT", "i:2"},
        {u"PC_THREE_STAPLE_TOP", "i:2"},
        {u"PC_VFold_MaxSheets", "i:-1"},
        {u"PC_ONE_STAPLE_RIGHT", "-"},
        {u"PC_TWO_STAPLE_LEFT", "-"}}},
      {u"12,97,staple,13,96,85,74,22",
       {{u"PC_FOLD_AND_STITCH", "i:2"},
        {u"PC_CFold_MaxSheets", "i:-1"},
        {u"PC_FOUR_HOLES_BOTTOM", "i:2"},
        {u"PC_TWO_HOLES_LEFT", "i:2"},
        {u"PC_ONE_STAPLE_RIGHT", "i:2"},
        {u"PC_ONE_STAPLE_LEFT", "-"},
        {u"PC_VFold_MaxSheets", "-"}}},
      {u"28,28", {{u"PC_TWO_STAPLE_LEFT", "i:2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.list));
    Request r({u"PC_ONE_STAPLE_LEFT", u"PC_ONE_STAPLE_RIGHT", u"PC_TWO_STAPLE_LEFT", u"PC_TWO_STAPLE_LEFT",
               u"PC_THREE_STAPLE_TOP", u"PC_FOLD_AND_STITCH", u"PC_TWO_HOLES_LEFT", u"PC_FOUR_HOLES_BOTTOM",
               u"PC_VFold_MaxSheets", u"PC_CFold_MaxSheets"});
    AnswerFinishings(r.data(), r.count(), c.list);
    ExpectAnswers(r, c.expected);
    // A second item of the same name is never written.
    EXPECT_EQ(r.items[3].value.status, kBidiNotAsked);
  }
}

TEST(UdmConvertOutput, FinishingTableCoversThirteenToNinetySix) {
  size_t count = 0;
  const UdmFinishingRow* rows = udm_tables::Finishings(count);
  ASSERT_EQ(count, 84u);
  int keyed = 0;
  for (size_t i = 0; i < count; ++i) keyed += rows[i].key != nullptr;
  EXPECT_EQ(keyed, 25);
  EXPECT_EQ(std::u16string(rows[0].key), u"PC_FOLD_AND_STITCH");
  EXPECT_EQ(rows[8].key, nullptr);  // 21, staple bottom left
  EXPECT_EQ(std::u16string(rows[83].key), u"PC_CFold_MaxSheets");
  EXPECT_EQ(rows[83].answer, -1);
}

TEST(UdmConvertQuality, ModesAnswerTheirFourKeys) {
  Request r({u"PQ_NORMAL_RESOLUTION", u"PQ_NORMAL_IMAGING_TECH", u"PQ_NORMAL_DISPLAY_TAG", u"PQ_NORMAL_PQMODE",
             u"PQ_BEST_RESOLUTION", u"PQ_BEST_PQMODE", u"PQ_DRAFT_RESOLUTION", u"PQ_CUSTOM2_RESOLUTION",
             u"PQ_CUSTOM2_IMAGING_TECH", u"PQ_CUSTOM2_DISPLAY_TAG", u"PQ_CUSTOM2_PQMODE", u"PQ_ECONOMODE_RESOLUTION"});
  AnswerPrintQualityModes(r.data(), r.count(),
                          u"IPP_Set_Start,type,4,optimal-resolution,600,pq-mode,2,IPP_Set_End,"
                          u"IPP_Set_Start,type,5,optimal-resolution,1200,pq-mode,3,IPP_Set_End,"
                          u"IPP_Set_Start,type,6,optimal-resolution,300,IPP_Set_End,"
                          u"IPP_Set_Start,optimal-resolution,150,IPP_Set_End,"
                          u"IPP_Set_Start,type,22,optimal-resolution,2400,imaging-technology,1,"
                          u"display-string,42,pq-mode,7,IPP_Set_End,"
                          u"IPP_Set_Start,type,5,pq-mode,9,IPP_Set_End");
  ExpectAnswers(r, {{u"PQ_NORMAL_RESOLUTION", "i:3"},
                    {u"PQ_NORMAL_PQMODE", "i:2"},
                    {u"PQ_NORMAL_IMAGING_TECH", "-"},
                    {u"PQ_NORMAL_DISPLAY_TAG", "-"},
                    {u"PQ_BEST_RESOLUTION", "i:4"},
                    {u"PQ_BEST_PQMODE", "i:9"},
                    {u"PQ_DRAFT_RESOLUTION", "-"},
                    {u"PQ_ECONOMODE_RESOLUTION", "-"},
                    {u"PQ_CUSTOM2_RESOLUTION", "i:3"},
                    {u"PQ_CUSTOM2_IMAGING_TECH", "i:1"},
                    {u"PQ_CUSTOM2_DISPLAY_TAG", "i:42"},
                    {u"PQ_CUSTOM2_PQMODE", "i:7"}});
}

TEST(UdmConvertQuality, ResolutionLevels) {
  const std::pair<int, int> cases[] = {{150, 1}, {300, 2}, {600, 3}, {1200, 4}, {2400, 3}, {0, 3}, {-300, 3}};
  for (auto [dpi, level] : cases) EXPECT_EQ(ResolutionToLevel(dpi), level) << dpi;
  const std::pair<int, const char16_t*> modes[] = {{3, u"DRAFT"},     {4, u"NORMAL"},   {5, u"BEST"},
                                                   {10, u"MAX"},      {11, u"ECONOMODE"}, {21, u"CUSTOM1"},
                                                   {22, u"CUSTOM2"}, {23, u"CUSTOM3"}};
  for (auto [type, mode] : modes) EXPECT_EQ(std::u16string(udm_tables::PrintQualityMode(type)), mode);
  EXPECT_EQ(udm_tables::PrintQualityMode(6), nullptr);
}

}  // namespace
