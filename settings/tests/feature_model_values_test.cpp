// Data-dictionary words and the image-adjustment records.
#include <gtest/gtest.h>

#include <string>

#include "settings/models/feature_model.h"
#include "settings/tickets/jct_ticket.h"
#include "test_root.h"
#include "ticket_test_util.h"

namespace feature_model_values_test {

using namespace DataDictionary;

namespace {

std::u16string W(MultiTypeString s) { return s.GetWide(); }

TEST(DataDictionaryWords, EachTableReadsAndWritesTheSameWords) {
  struct {
    int32_t (*parse)(MultiTypeString&);
    MultiTypeString (*text)(int32_t);
    const char16_t* word;
    int32_t value;
  } words[] = {
      {ParseEnabledState, EnabledStateToText, u"enabled", 0},   {ParseEnabledState, EnabledStateToText, u"disabled", 1},
      {ParseFaceOrientation, FaceOrientationToText, u"FaceUp", 0},
      {ParseFaceOrientation, FaceOrientationToText, u"FaceDown", 1},
      {ParseColorSpaceLocation, ColorSpaceLocationToText, u"device", 0},
      {ParseColorSpaceLocation, ColorSpaceLocationToText, u"host", 1},
      {ParseColorSpaceLocation, ColorSpaceLocationToText, u"none", 2},
      {ParseLevel, LevelToText, u"disabled", 0},                {ParseLevel, LevelToText, u"lower3", 1},
      {ParseLevel, LevelToText, u"lower", 2},                   {ParseLevel, LevelToText, u"low", 3},
      {ParseLevel, LevelToText, u"middle", 4},                  {ParseLevel, LevelToText, u"high", 5},
      {ParseLevel, LevelToText, u"higher", 6},                  {ParseLevel, LevelToText, u"higher3", 7},
      {ParseLevel, LevelToText, u"useDefaults", 8},             {ParseLevel, LevelToText, u"invalid", 9},
      {ParseTriState, TriStateToText, u"true", 1},              {ParseTriState, TriStateToText, u"false", 0},
  };
  for (auto& w : words) {
    MultiTypeString word(w.word);
    EXPECT_EQ(w.parse(word), w.value) << W(word).size();
    EXPECT_EQ(W(w.text(w.value)), w.word);
  }
  struct {
    int32_t (*parse)(MultiTypeString&);
    const char16_t* word;
    int32_t value;
  } reads[] = {{ParseTriState, u"1", 1},          {ParseTriState, u"0", 0},
               {ParseTriState, u"maybe", -1},     {ParseTriState, u"True", -1},
               {ParseLevel, u"Middle", 10},       {ParseLevel, u"", 10},
               {ParseEnabledState, u"on", 2},     {ParseFaceOrientation, u"faceup", 2},
               {ParseColorSpaceLocation, u"printer", 3}};
  for (auto& r : reads) {
    MultiTypeString word(r.word);
    EXPECT_EQ(r.parse(word), r.value);
  }
  EXPECT_EQ(W(TriStateToText(-1)), u"maybe");
  EXPECT_EQ(W(LevelToText(10)), u"");
  EXPECT_EQ(W(ColorSpaceLocationToText(3)), u"");
  EXPECT_EQ(W(EnabledStateToText(-5)), u"");
}

VistrelSettings Photo() {
  VistrelSettings s;
  s.contrast = 4;
  s.shadowDetail = 3;
  s.sharpening = 4;
  s.smoothing = 0;
  s.smartFocus = 5;
  s.redEye = 1;
  s.petEye = 0;
  return s;
}

const char16_t kTwo[] =
    u"[Photo(device)(Contrast:middle ShadowDetail:low Sharpening:middle Smoothing:disabled SmartFocus:high "
    u"RedEye:true PetEye:false)][Text(host)()]";

TEST(ImageAdjustmentText, ListFormatsAndParsesBack) {
  ImageAdjustmentList list;
  auto* photo = new ImageAdjustment();
  photo->imageType = u"Photo";
  photo->location = kLocationDevice;
  photo->settings = Photo();
  photo->settingsPresent = true;
  list.Append(photo);
  auto* text = new ImageAdjustment();
  text->imageType = u"Text";
  text->location = kLocationHost;
  list.Append(text);
  EXPECT_EQ(W(FormatImageAdjustmentList(list)), kTwo);

  ImageAdjustmentList back;
  MultiTypeString t(kTwo);
  ASSERT_TRUE(ParseImageAdjustmentList(t, back));
  ASSERT_EQ(back.Count(), 2u);
  EXPECT_EQ(W(FormatImageAdjustmentList(back)), kTwo);
  MultiTypeString type(u"Text");
  ImageAdjustment* found = FindImageAdjustment(type, back);
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(found->settingsPresent);
  EXPECT_EQ(found->location, kLocationHost);

  // The later of two with one type is found; Remove takes it out and nulls the pointer.
  MultiTypeString more(u"[Photo(host)()][Photo(none)()]");
  ASSERT_TRUE(ParseImageAdjustmentList(more, back));
  MultiTypeString photoType(u"Photo");
  found = FindImageAdjustment(photoType, back);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->location, kLocationNone);
  back.Remove(found);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(back.Count(), 1u);
  MultiTypeString empty(u"");
  EXPECT_TRUE(ParseImageAdjustmentList(empty, back));
  EXPECT_TRUE(back.IsEmpty());
}

TEST(ImageAdjustmentText, SingleAdjustmentsAndSettings) {
  struct {
    const char16_t* text;
    bool made;
    bool settings;
  } cases[] = {
      {u"Photo(device)", true, false},
      {u"Photo", false, false},
      {u"Photo(sideways)", false, false},
      {u"Photo(device)(Contrast:middle)(x)", false, false},
      {u"Photo(none)(Contrast:middle ShadowDetail:low Sharpening:middle Smoothing:disabled SmartFocus:high RedEye:1 "
       u"PetEye:0)",
       true, true},
      // One of the seven missing.
      {u"Photo(none)(Contrast:middle ShadowDetail:low Sharpening:middle Smoothing:disabled RedEye:1 PetEye:0)", true,
       false},
  };
  for (auto& c : cases) {
    MultiTypeString t(c.text);
    ImageAdjustment* a = ParseImageAdjustment(t);
    EXPECT_EQ(a != nullptr, c.made) << W(t).size();
    if (a) {
      EXPECT_EQ(a->settingsPresent, c.settings);
    }
    delete a;
  }
  VistrelSettings s = Photo();
  s.petEye = -1;  // "maybe" would not read back: no text at all
  EXPECT_EQ(W(FormatVistrelSettings(s)), u"");
  s = Photo();
  s.smoothing = 10;
  EXPECT_EQ(W(FormatVistrelSettings(s)), u"");
  MultiTypeString odd(u"Contrast:middle ShadowDetail");
  EXPECT_FALSE(ParseVistrelSettings(odd, s));
  MultiTypeString later(
      u"Contrast:low Contrast:high ShadowDetail:low Sharpening:middle Smoothing:disabled SmartFocus:high RedEye:true "
      u"PetEye:false Unknown:x");
  ASSERT_TRUE(ParseVistrelSettings(later, s));
  EXPECT_EQ(s.contrast, 5);
}

TEST(ImageAdjustmentTicket, EveryAdjustmentOfTheOptionIsRead) {
  tovtest::TempRoot root;
  QPrint::JCTTicket ticket;
  ASSERT_TRUE(ticket.Open());
  ASSERT_TRUE(ticket.LoadFile(tickettest::PlaceFixture("jct_full.xml", u"C:\\Tickets\\jct.xml")));
  ImageAdjustmentList list;
  list.Append(new ImageAdjustment());  // emptied first
  MultiTypeString option(u"/Capabilities/Task/Values/Feature[@feature-Type='dd:ImageAdjustments']");
  ASSERT_TRUE(ReadImageAdjustments(&ticket, option, list));
  ASSERT_EQ(list.Count(), 3u);
  auto it = list.begin();
  ImageAdjustment* photo = *it++;
  ImageAdjustment* text = *it++;
  ImageAdjustment* graphics = *it;
  EXPECT_EQ(W(photo->imageType), u"Photo");
  EXPECT_TRUE(photo->settingsPresent);
  EXPECT_EQ(photo->settings.petEye, 0);
  EXPECT_EQ(W(text->imageType), u"Text");
  EXPECT_FALSE(text->settingsPresent);
  EXPECT_EQ(W(graphics->imageType), u"Graphics");
  EXPECT_EQ(graphics->location, kLocationNone);
  EXPECT_FALSE(graphics->settingsPresent);  // no PetEye
  EXPECT_EQ(W(FormatImageAdjustmentList(list)),
            std::u16string(u"[Photo(device)(Contrast:middle ShadowDetail:low Sharpening:middle Smoothing:disabled "
                           u"SmartFocus:high RedEye:true PetEye:false)][Text(host)()][Graphics(none)()]"));

  MultiTypeString element(u"/Capabilities/Task/Values/Feature[@feature-Type='dd:EconoMode']");
  EXPECT_FALSE(ReadImageAdjustments(&ticket, element, list));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(ReadImageAdjustments(nullptr, option, list));

  int32_t value = -7;
  MultiTypeString face(
      u"/Capabilities/Task/Values/Feature[@feature-Type='media:MediaOutput']/Option[@id='OutputBinAuto']/"
      u"media:MediaOutput/dd:PageOrientation");
  EXPECT_TRUE(ReadTicketFaceOrientation(&ticket, face, value));
  EXPECT_EQ(value, 0);
  MultiTypeString notEnabled(u"/Capabilities/Task/Values/Feature[@feature-Type='dd:PNGPassthrough']/Option/dd:PNGPassthrough");
  EXPECT_FALSE(ReadTicketEnabledState(&ticket, notEnabled, value));
  EXPECT_EQ(value, kEnabledInvalid);  // set once the text was read
  MultiTypeString absent(u"/Capabilities/None");
  value = -7;
  EXPECT_FALSE(ReadTicketLevel(&ticket, absent, value));
  EXPECT_EQ(value, -7);
}

}  // namespace

}  // namespace feature_model_values_test
