// Answers of a data map generated for the query items: supplies per get-next
// step of the supplies walk, the printer status and the control-panel text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bidi/direct_answer_analyzer.h"
#include "platform/text.h"

namespace udm_convert_supplies_test {

namespace {

constexpr char kClass[] = "1.3.6.1.2.1.43.11.1.1.4.1";

// The items of one supplies get-next step: the first item's OID names the
// supply (the previous instance of the class column).
std::vector<BidiQueryItem> SupplyStep(const std::string& classOid) {
  std::vector<BidiQueryItem> items;
  const std::string instance = classOid == kClass ? "" : classOid.substr(std::string(kClass).size());
  items.emplace_back(classOid.c_str(), u"prtMarkerSuppliesClass");
  items.emplace_back(("1.3.6.1.2.1.43.11.1.1.6.1" + instance).c_str(), u"prtMarkerSuppliesDesc");
  items.emplace_back(("1.3.6.1.2.1.43.11.1.1.5.1" + instance).c_str(), u"prtMarkerSuppliesType");
  items.emplace_back(("1.3.6.1.2.1.43.11.1.1.9.1" + instance).c_str(), u"prtMarkerSuppliesLevel");
  items.emplace_back(("1.4.1.10.5.1.3" + instance).c_str(), u"prtMarkerSuppliesLowLevel");
  items.emplace_back(("1.3.6.1.2.1.43.11.1.1.8.1" + instance).c_str(), u"prtMarkerSuppliesMaxCapacity");
  return items;
}

std::string Show(const BidiQueryItem& item) {
  if (item.value.status != kBidiAnswered) return "-";
  if (item.value.type == kBidiInteger) return "i:" + std::to_string(item.value.integer);
  return "s:" + item.value.text;
}

// Desc, type, level, low level, max capacity, then the OIDs after the step.
std::vector<std::string> Outcome(const std::vector<BidiQueryItem>& items) {
  std::vector<std::string> out;
  for (size_t i = 1; i < items.size(); ++i) out.push_back(Show(items[i]));
  for (const BidiQueryItem& item : items) out.push_back(item.oid);
  return out;
}

const UdmAnswerMap kColourDevice = {
    {u"supply-colors", u"#000000,#00FFFF,#FF00FF,#FFFF00"},
    {u"prtMarkerSuppliesDesc", u"Black Cartridge,Cyan Cartridge,Magenta Cartridge,Yellow Cartridge"},
    {u"prtMarkerSuppliesLevel", u"80,60,40,20"},
    {u"cfg:prtMarkerSuppliesLowLevel", u"5,6,7,8"},
    {u"prtMarkerSuppliesMaxCapacity", u"100,100,100,90"},
};

TEST(UdmConvertSupplies, EachStepAnswersOneSupplyAndMovesTheWalkOn) {
  struct Case {
    const char* what;
    UdmAnswerMap answers;
    std::string firstOid;
    HRESULT result;
    std::vector<std::string> outcome;
  } cases[] = {
      {"yellow at position 3", kColourDevice, "1.3.6.1.2.1.43.11.1.1.4.1.3", S_OK,
       {"s:Yellow Cartridge", "i:21", "i:20", "i:8", "i:90", "1.3.6.1.2.1.43.11.1.1.4.1.4",
        "1.3.6.1.2.1.43.11.1.1.6.1.4", "1.3.6.1.2.1.43.11.1.1.5.1.4", "1.3.6.1.2.1.43.11.1.1.9.1.4",
        "1.4.1.10.5.1.3.4", "1.3.6.1.2.1.43.11.1.1.8.1.4"}},
      {"black from the column OID", kColourDevice, kClass, S_OK,
       {"s:Black Cartridge", "i:21", "i:80", "i:5", "i:100", "1.3.6.1.2.1.43.11.1.1.4.1.1",
        "1.3.6.1.2.1.43.11.1.1.6.1.1", "1.3.6.1.2.1.43.11.1.1.5.1.1", "1.3.6.1.2.1.43.11.1.1.9.1.1",
        "1.4.1.10.5.1.3.1", "1.3.6.1.2.1.43.11.1.1.8.1.1"}},
      {"colour order of the device",
       {{u"supply-colors", u"#FFFF00,#000000"}, {u"prtMarkerSuppliesLevel", u"80,60"}},
       kClass, S_OK,
       {"s:", "i:21", "i:60", "i:0", "i:0", "1.3.6.1.2.1.43.11.1.1.4.1.1", "1.3.6.1.2.1.43.11.1.1.6.1.1",
        "1.3.6.1.2.1.43.11.1.1.5.1.1", "1.3.6.1.2.1.43.11.1.1.9.1.1", "1.4.1.10.5.1.3.1",
        "1.3.6.1.2.1.43.11.1.1.8.1.1"}},
      {"a position past the list gives its last entry",
       {{u"supply-colors", u"#000000,#00FFFF,#FF00FF,#FFFF00"}, {u"prtMarkerSuppliesLevel", u"80,60"}},
       "1.3.6.1.2.1.43.11.1.1.4.1.3", S_OK,
       {"s:", "i:21", "i:60", "i:0", "i:0", "1.3.6.1.2.1.43.11.1.1.4.1.4", "1.3.6.1.2.1.43.11.1.1.6.1.4",
        "1.3.6.1.2.1.43.11.1.1.5.1.4", "1.3.6.1.2.1.43.11.1.1.9.1.4", "1.4.1.10.5.1.3.4",
        "1.3.6.1.2.1.43.11.1.1.8.1.4"}},
      // A monochrome device lists one colour and one value per list.
      {"one-entry lists of a monochrome device",
       {{u"supply-colors", u"#000000"},
        {u"prtMarkerSuppliesDesc", u"Black Toner"},
        {u"prtMarkerSuppliesLevel", u"70"},
        {u"prtMarkerSuppliesMaxCapacity", u"3000"}},
       kClass, S_OK,
       {"s:Black Toner", "i:21", "i:70", "i:0", "i:3000", "1.3.6.1.2.1.43.11.1.1.4.1.1",
        "1.3.6.1.2.1.43.11.1.1.6.1.1", "1.3.6.1.2.1.43.11.1.1.5.1.1", "1.3.6.1.2.1.43.11.1.1.9.1.1",
        "1.4.1.10.5.1.3.1", "1.3.6.1.2.1.43.11.1.1.8.1.1"}},
      {"the plain name wins over cfg:",
       {{u"supply-colors", u"#000000"}, {u"cfg:prtMarkerSuppliesLevel", u"11"}, {u"prtMarkerSuppliesLevel", u"22"}},
       kClass, S_OK,
       {"s:", "i:21", "i:22", "i:0", "i:0", "1.3.6.1.2.1.43.11.1.1.4.1.1", "1.3.6.1.2.1.43.11.1.1.6.1.1",
        "1.3.6.1.2.1.43.11.1.1.5.1.1", "1.3.6.1.2.1.43.11.1.1.9.1.1", "1.4.1.10.5.1.3.1",
        "1.3.6.1.2.1.43.11.1.1.8.1.1"}},
      {"colour missing from the list", {{u"supply-colors", u"#000000,#00FFFF"}}, "1.3.6.1.2.1.43.11.1.1.4.1.2",
       E_FAIL,
       {"-", "-", "-", "-", "-", "1.3.6.1.2.1.43.11.1.1.4.1.2", "1.3.6.1.2.1.43.11.1.1.6.1.2",
        "1.3.6.1.2.1.43.11.1.1.5.1.2", "1.3.6.1.2.1.43.11.1.1.9.1.2", "1.4.1.10.5.1.3.2",
        "1.3.6.1.2.1.43.11.1.1.8.1.2"}},
      {"end of the walk", kColourDevice, "1.3.6.1.2.1.43.11.1.1.4.1.4", E_FAIL,
       {"-", "-", "-", "-", "-", "1.3.6.1.2.1.43.11.1.1.4.1.4", "1.3.6.1.2.1.43.11.1.1.6.1.4",
        "1.3.6.1.2.1.43.11.1.1.5.1.4", "1.3.6.1.2.1.43.11.1.1.9.1.4", "1.4.1.10.5.1.3.4",
        "1.3.6.1.2.1.43.11.1.1.8.1.4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BidiQueryItem> items = SupplyStep(c.firstOid);
    DirectAnswerAnalyzer analyzer(items.data(), static_cast<int>(items.size()));
    EXPECT_EQ(analyzer.AnswerAll(c.answers), c.result);
    EXPECT_EQ(Outcome(items), c.outcome);
  }
}

TEST(UdmConvertSupplies, MakerColumnsAndOtherOidsMoveOrStay) {
  std::vector<BidiQueryItem> items;
  items.emplace_back("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.1.2", u"a");
  items.emplace_back("1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.5", u"b");
  items.emplace_back("1.3.6.1.2.1.43.11.1.1.7.1.3", u"c");
  items.emplace_back("1.3.6.1.2.1.43.11.1.1.7.1.4", u"d");  // last instance: stays
  items.emplace_back("1.3.6.1.2.1.25.3.2.1.3.1", u"e");
  EXPECT_EQ(DirectAnswerAnalyzer(items.data(), 5).AdvanceSupplyOids(), S_OK);
  EXPECT_EQ(items[0].oid, "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.1.3");
  EXPECT_EQ(items[1].oid, "1.3.6.1.4.1.11.2.3.9.4.2.1.4.1.10.5.1.5.1");
  EXPECT_EQ(items[2].oid, "1.3.6.1.2.1.43.11.1.1.7.1.4");
  EXPECT_EQ(items[3].oid, "1.3.6.1.2.1.43.11.1.1.7.1.4");
  EXPECT_EQ(items[4].oid, "1.3.6.1.2.1.25.3.2.1.3.1");
}

std::vector<BidiQueryItem> StatusRequest() {
  std::vector<BidiQueryItem> items;
  items.emplace_back("1.3.6.1.2.1.25.3.2.1.3.1", u"MODEL_NAME");
  items.emplace_back("1.3.6.1.2.1.25.3.5.1.1.1", u"hrPrinterStatus");
  items.emplace_back("1.3.6.1.2.1.25.3.2.1.5.1", u"hrDeviceStatus");
  for (int n = 1; n <= 6; ++n) {
    std::string name = "ControlText" + std::to_string(n);
    items.emplace_back("1.3.6.1.2.1.43.16.5.1.2.1", platform::FromUtf8(name).c_str());
  }
  return items;
}

TEST(UdmConvertSupplies, StatusAndControlPanelText) {
  struct Case {
    const char* what;
    UdmAnswerMap answers;
    HRESULT result;
    std::vector<std::string> shown;  // model, two status items, six panel lines
  } cases[] = {
      {"status text is not read", {{u"hrPrinterStatus", u"3"}}, S_OK,
       {"-", "i:5", "i:5", "-", "-", "-", "-", "-", "-"}},
      {"two panel lines", {{u"ControlText1", u"Ready,Tray-2-empty"}}, S_OK,
       {"-", "-", "-", "s:Ready", "s:Tray 2 empty", "-", "-", "-", "-"}},
      {"empty first line", {{u"ControlText1", u",Toner-low"}}, S_OK,
       {"-", "-", "-", "-", "s:Toner low", "-", "-", "-", "-"}},
      {"lone empty line", {{u"ControlText1", u""}}, E_FAIL, {"-", "-", "-", "-", "-", "-", "-", "-", "-"}},
      {"lines beyond six have no place", {{u"ControlText1", u"1,2,3,4,5,6,7,8"}}, S_OK,
       {"-", "-", "-", "s:1", "s:2", "s:3", "s:4", "s:5", "s:6"}},
      {"model and the rest in name order",
       {{u"MODEL_NAME", u"Model 4000"}, {u"ControlText1", u"Ready"}, {u"hrPrinterStatus", u"4"}}, S_OK,
       {"s:Model 4000", "i:5", "i:5", "s:Ready", "-", "-", "-", "-", "-"}},
      {"names compare ignoring case", {{u"model_name", u"M"}, {u"HRPRINTERSTATUS", u""}}, S_OK,
       {"s:M", "i:5", "i:5", "-", "-", "-", "-", "-", "-"}},
      {"nothing that converts", {{u"printer-state", u"3"}}, E_FAIL, {"-", "-", "-", "-", "-", "-", "-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BidiQueryItem> items = StatusRequest();
    EXPECT_EQ(DirectAnswerAnalyzer(items.data(), static_cast<int>(items.size())).AnswerAll(c.answers), c.result);
    std::vector<std::string> shown;
    for (const BidiQueryItem& item : items) shown.push_back(Show(item));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(UdmConvertSupplies, ModelNameWithoutItsItemEndsTheRun) {
  std::vector<BidiQueryItem> items;
  items.emplace_back("1.3.6.1.2.1.25.3.5.1.1.1", u"hrPrinterStatus");
  // "MODEL_NAME" sorts before "hrPrinterStatus": the run stops before it.
  UdmAnswerMap answers = {{u"MODEL_NAME", u"Model 4000"}, {u"hrPrinterStatus", u"3"}};
  EXPECT_EQ(DirectAnswerAnalyzer(items.data(), 1).AnswerAll(answers), E_FAIL);
  EXPECT_EQ(items[0].value.status, kBidiNotAsked);
}

}  // namespace

}  // namespace udm_convert_supplies_test
