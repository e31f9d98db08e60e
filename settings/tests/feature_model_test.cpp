// Feature models over a queue's printer data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "settings/models/feature_model.h"
#include "test_queue.h"
#include "ticket_test_util.h"
#include "win32/spooler.h"

namespace {

class FeatureModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().Queue(u"Studio")));
    printer_ = queue_.printer();
  }
  void Set(const char16_t* key, const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  std::string Stored(const char16_t* name, DWORD* type) {
    std::vector<BYTE> buffer(512);
    DWORD needed = 0;
    if (GetPrinterDataExW(printer_, u"FeatureModel", name, type, buffer.data(), 512, &needed) != ERROR_SUCCESS) return "";
    return std::string(reinterpret_cast<char*>(buffer.data()), needed);
  }
  static std::u16string Text(MultiTypeString s) { return s.GetWide(); }

  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
};

TEST_F(FeatureModelTest, SourcesAreAskedInOrderAndTheStateTextRecordsThem) {
  struct {
    const char16_t* jct;  // null: no value
    const char16_t* xml;
    bool refresh;
    bool supported;
    const char16_t* value;
    int32_t reg, jctState, dxml, gpd;
    const char16_t* state;
  } cases[] = {
      {u"FaceUp", nullptr, true, true, u"FaceUp", -1, 1, -1, -1, u"[JCT:1][GPD:-1][DXML:-1]FaceUp"},
      // Present but neither text: the JCT source answered, the feature is not offered.
      {u"Unknown", u"FaceUp", true, false, u"FaceDown", -1, 0, -1, -1, u"[JCT:0][GPD:-1][DXML:-1]FaceDown"},
      {nullptr, u"FaceDown", true, true, u"FaceDown", -1, 0, 1, -1, u"[JCT:0][GPD:-1][DXML:1]FaceDown"},
      {nullptr, nullptr, false, false, u"FaceDown", -1, 0, 0, 0, u"[JCT:0][GPD:0][DXML:0]FaceDown"},
  };
  for (auto& c : cases) {
    DeletePrinterDataExW(printer_, u"PrinterDriverData\\JCTData", u"DuplexOrientation");
    DeletePrinterDataExW(printer_, u"PrinterDriverData\\XMLData", u"DuplexOrientation");
    if (c.jct) Set(u"PrinterDriverData\\JCTData", u"DuplexOrientation", c.jct);
    if (c.xml) Set(u"PrinterDriverData\\XMLData", u"DuplexOrientation", c.xml);
    DuplexOrientationFeatureModel model(u"Studio", u"JX Pro 400");
    EXPECT_EQ(model.Refresh(false), c.refresh) << Text(c.state).size();
    EXPECT_EQ(model.IsSupported(), c.supported);
    EXPECT_EQ(Text(model.value()), c.value);
    EXPECT_EQ(model.IsOn(), std::u16string(c.value) == u"FaceUp");
    EXPECT_EQ(model.regState(), c.reg);
    EXPECT_EQ(model.jctState(), c.jctState);
    EXPECT_EQ(model.dxmlState(), c.dxml);
    EXPECT_EQ(model.gpdState(), c.gpd);
    EXPECT_EQ(Text(model.GetStateText()), c.state);
  }
}

TEST_F(FeatureModelTest, RefreshAsksAgainOnlyWhenForced) {
  Set(u"PrinterDriverData\\JCTData", u"OutputBinOrientation", u"FaceUp");
  OutputBinOrientationFeatureModel model(u"Studio", u"");
  ASSERT_TRUE(model.Refresh(false));
  EXPECT_TRUE(model.IsOn());
  Set(u"PrinterDriverData\\JCTData", u"OutputBinOrientation", u"FaceDown");
  EXPECT_TRUE(model.Refresh(false));
  EXPECT_TRUE(model.IsOn());
  EXPECT_TRUE(model.Refresh(true));
  EXPECT_FALSE(model.IsOn());
  EXPECT_EQ(Text(model.GetOptionText(true)), u"FaceUp");
  EXPECT_EQ(Text(model.GetOptionText(false)), u"FaceDown");

  DuplexOrientationFeatureModel nowhere(u"No Such Queue", u"");
  EXPECT_FALSE(nowhere.Refresh(false));
  EXPECT_FALSE(nowhere.Persist());
}

TEST_F(FeatureModelTest, APersistedStateReadsBack) {
  Set(u"PrinterDriverData\\JCTData", u"DuplexOrientation", u"FaceUp");
  {
    DuplexOrientationFeatureModel model(u"Studio", u"");
    ASSERT_TRUE(model.Refresh(false));
    ASSERT_TRUE(model.Persist());
  }
  DWORD type = 0;
  // The ANSI bytes of the text and its terminator, under REG_SZ.
  EXPECT_EQ(Stored(u"DuplexOrientation", &type), std::string("[JCT:1][GPD:-1][DXML:-1]FaceUp\0", 31));
  EXPECT_EQ(type, DWORD(REG_SZ));

  // The device data changes, but the persisted state answers first.
  Set(u"PrinterDriverData\\JCTData", u"DuplexOrientation", u"FaceDown");
  DuplexOrientationFeatureModel again(u"Studio", u"");
  EXPECT_TRUE(again.Refresh(false));
  EXPECT_TRUE(again.IsSupported());
  EXPECT_TRUE(again.IsOn());
  EXPECT_EQ(again.jctState(), 1);
  EXPECT_EQ(again.dxmlState(), -1);
  EXPECT_EQ(Text(again.GetStateText()), u"[JCT:1][GPD:-1][DXML:-1]FaceUp");
}

TEST_F(FeatureModelTest, StateTextParsing) {
  DuplexOrientationFeatureModel model(u"Studio", u"");
  MultiTypeString text(u"[JCT:0]");
  EXPECT_TRUE(model.ParseJCTState(text));
  EXPECT_EQ(model.jctState(), 0);
  EXPECT_TRUE(text.IsEmpty());
  MultiTypeString none(u"[DXML:1]");
  EXPECT_FALSE(model.ParseJCTState(none));
  EXPECT_EQ(model.jctState(), 0);

  struct {
    const char16_t* text;
    bool accepted;
  } cases[] = {{u"[JCT:1][GPD:0][DXML:-1]FaceUp", true},
               {u"[DXML:1][REG:0][GPD:-1][JCT:0]FaceDown", true},  // any order
               {u"[JCT:1][DXML:-1]FaceUp", false},                   // no GPD tag
               {u"FaceUp", false}};
  for (auto& c : cases) {
    MultiTypeString t(c.text);
    EXPECT_EQ(model.SetStateText(t), c.accepted) << Text(c.text).size();
  }
  MultiTypeString t(u"[DXML:1][REG:0][GPD:-1][JCT:0]FaceDown");
  ASSERT_TRUE(model.SetStateText(t));
  EXPECT_EQ(model.regState(), 0);
  EXPECT_EQ(model.dxmlState(), 1);
  EXPECT_EQ(Text(model.value()), u"FaceDown");
  MultiTypeString all;
  model.AppendREGState(all);
  EXPECT_EQ(Text(all), u"[REG:0]");
}

TEST_F(FeatureModelTest, HuelightFollowsTheDeviceAndThePreconfiguration) {
  Set(u"PrinterDriverData", u"Model", u"JX Pro 400");
  Set(u"PrinterDriverData\\JCTData", u"Huelight", u"enabled");
  struct {
    const char16_t* preset;  // null: none
    bool on;
  } cases[] = {{nullptr, true}, {u"ON", true}, {u"on", false}, {u"OFF", false}};
  for (auto& c : cases) {
    DeletePrinterDataExW(printer_, u"DMCDriverData\\Printing\\OptItems", u"JXHuelight");
    if (c.preset) Set(u"DMCDriverData\\Printing\\OptItems", u"JXHuelight", c.preset);
    HuelightFeatureModel model(u"Studio", u"");
    ASSERT_TRUE(model.Refresh(false));
    EXPECT_TRUE(model.IsSupported());
    EXPECT_EQ(model.IsOn(), c.on) << (c.preset ? Text(c.preset).size() : 0);
  }
  // A model of another maker is not offered the feature.
  Set(u"PrinterDriverData", u"Model", u"Other Laser 9");
  HuelightFeatureModel other(u"Studio", u"");
  other.Refresh(false);
  EXPECT_FALSE(other.IsSupported());
  EXPECT_FALSE(other.IsOn());
}

TEST_F(FeatureModelTest, TintoraLockAndInkGrayScaleFromTheHelperFile) {
  TintoraFeatureModel tintora(u"Studio", u"");
  EXPECT_FALSE(tintora.IsLocked());
  Set(u"DMCLockData\\printing", u"JXTintora", u"Lock");
  EXPECT_TRUE(tintora.IsLocked());
  Set(u"DMCLockData\\printing", u"JXTintora", u"lock");
  EXPECT_FALSE(tintora.IsLocked());

  Set(u"PrinterDriverData", u"Model", u"JX Pro 400");
  InkPdlGrayScaleFeatureModel none(u"Studio", u"");
  EXPECT_FALSE(none.Refresh(false));  // no helper file known
  EXPECT_EQ(Text(none.GetValue()), u"NoCmd");
  EXPECT_EQ(none.GetREGState(), 0);

  std::u16string helper = tickettest::PlaceFixture("helper_ink.xml", u"C:\\Drivers\\helper_ink.xml");
  Set(u"PrinterDriverData", u"JXXMLFileUsed", helper);
  InkPdlGrayScaleFeatureModel ink(u"Studio", u"");
  EXPECT_TRUE(ink.Refresh(false));
  EXPECT_TRUE(ink.IsSupported());
  EXPECT_EQ(Text(ink.GetValue()), u"CompositeGray");
  EXPECT_EQ(ink.GetDXMLState(), 1);
  EXPECT_EQ(ink.GetREGState(), 0);

  // A model the helper file lists by its key alone is found by this library
  // too, not only by the sheets' feature engine.
  Set(u"PrinterDriverData", u"Model", u"JX Pro 600");
  InkPdlGrayScaleFeatureModel keyed(u"Studio", u"");
  EXPECT_TRUE(keyed.Refresh(false));
  EXPECT_EQ(Text(keyed.GetValue()), u"KeyedGray");

  Set(u"PrinterDriverData", u"Model", u"JX Pro 900");
  InkPdlGrayScaleFeatureModel unlisted(u"Studio", u"");
  EXPECT_FALSE(unlisted.Refresh(false));
  EXPECT_EQ(Text(unlisted.GetValue()), u"NoCmd");
  EXPECT_EQ(unlisted.GetDXMLState(), 0);
}

}  // namespace
