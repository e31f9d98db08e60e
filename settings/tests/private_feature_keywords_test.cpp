#include <gtest/gtest.h>

#include <string>

#include "settings/devmode/private_devmode.h"
#include "settings/devmode/private_feature_keywords.h"
#include "win32/devmode.h"

namespace {

struct Pass {
  CJXDMCConfig config;
  JXPrivateDevMode block;
  DEVMODEW devmode{};
  int Apply(const char16_t* keyword, const char16_t* option, int flags = 0) {
    return ApplyPrivateFeatureValue(config, &block, &devmode, keyword, option, flags);
  }
  std::u16string Get(const char16_t* keyword) {
    char16_t out[kFeatureValueChars] = u"<unchanged>";
    GetPrivateFeatureValue(&block, &devmode, keyword, out);
    return out;
  }
  LONG Field(const char* name) {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    EXPECT_NE(f, nullptr) << name;
    if (!f) return 0;
    return f->kind == JXFieldKind::I16 ? block.View().I16(f->offset) : block.View().I32(f->offset);
  }
};

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace

// Each keyword applied on a fresh block reads back as the text a store would
// hold; where it reads back as another text of the same number, that is listed.
TEST(PrivateFeatureKeywords, EveryKeywordRoundTrips) {
  struct Case { const char16_t* keyword; const char16_t* option; const char16_t* readBack; const char* field; LONG value; };
  const Case cases[] = {
      {u"Orientation", u"Landscape", u"Landscape", "Orientation", 2},
      {u"Orientation", u"RotatedPortrait", u"RotatedPortrait", "Rotate180", 1},
      {u"Orientation", u"RotatedLandscape", u"RotatedLandscape", "Rotate180", 1},
      {u"Collate", u"True", u"True", "Collate", 1},
      {u"Collate", u"FALSE", u"False", "Collate", 0},
      {u"WMFirstPageOnly", u"FirstPageOnly", u"FirstPageOnly", "WatermarkOn", 1},
      {u"WMFirstPageOnly", u"AllPages", u"AllPages", "WatermarkOn", 1},
      {u"WMFirstPageOnly", u"NoPages", u"NoPages", "WatermarkOn", 0},
      {u"Watermarks", u"Confidential", u"Confidential", "WatermarkOn", 1},
      {u"Watermarks", u"[none]", u" [none]", "WatermarkOn", 0},
      {u"Watermarks", u"Page Number", u"Page Number", "WatermarkId", 7545},
      {u"WMColor", u"Magenta", u"Magenta", "WMColor", 6},
      {u"WMShadeLevel", u"VeryDark", u"VeryDark", "WMShadeLevel", 7},
      {u"WMFontStyle", u"BoldItalic", u"BoldItalic", "WMFontStyle", 3},
      {u"WMFontEscapement", u"Custom", u"Custom", "WMFontEscapement", 2},
      {u"WMFontEscapement", u"Vertical", u"Custom", "WMCustomAngle", 90},
      {u"WMFontEscapement", u"Diagonal", u"Diagonal", "WMFontEscapement", 0},
      {u"WMCustomAngle", u"33", u"33", "WMCustomAngle", 33},
      {u"WMFont", u"Courier New", u"Courier New", nullptr, 0},
      {u"WMFontSize", u"72", u"72", "WMFontSize", 72},
      {u"WMFormat", u"%d %t", u"%d %t", nullptr, 0},
      {u"WMDateFormat", u"YYYYMMDD", u"YYYYMMDD", "WMDateFormat", 2},
      {u"WMTimeFormat", u"24 hours", u"24 hours", "WMTimeFormat", 1},
      {u"WMPosition", u"Bottom Right", u"Bottom Right", "WMFontEscapement", 1},
      {u"Positioning", u"Top Middle", u"Top Middle", "Positioning", 1},
      {u"Layering", u"Foreground Print", u"Foreground Print", "Layering", 2},
      {u"Image Path", u"C:\\logos\\mark.png", u"C:\\logos\\mark.png", "ImageFlag", 1},
      {u"Scale", u"150", u"150", "Scale", 150},
      {u"Lightness", u"40", u"40", "Lightness", 40},
      {u"DuplexEdge", u"ShortEdge", u"ShortEdge", "Duplex", 3},
      {u"NUpChoice", u"NineUp", u"NineUp", "NUpChoice", 5},
      {u"NUpBordersChoice", u"PrintBorders", u"PrintBorders", "NUpBordersChoice", 1},
      {u"NUpPageOrderChoice", u"DownThenLeft", u"DownThenLeft", "NUpPageOrderChoice", 3},
      {u"PageOrder", u"BackToFront", u"BackToFront", "PageOrder", 1},
      {u"ScalePageChoice", u"ScaleToFit", u"ScaleToFit", "ScalePageChoice", 1},
      {u"FitToOtherSizeChoice", u"FitToOtherSize", u"FitToOtherSize", "FitToOtherSizeChoice", 1},
      {u"JobRetentionModeChoice", u"QuickCopy", u"QuickCopy", "RetentionActive", 1},
      {u"JobRetentionModeChoiceJobName", u"CUSTOM_JN_NR", u"CUSTOM_JN_NR", "CustomJobNameFlag", 1},
      {u"JobRetentionModeChoiceUserName", u"CUSTOM_UN_NR", u"CUSTOM_UN_NR", "CustomUserNameFlag", 1},
      {u"CustomJobName_JS", u"Quarterly report", u"Quarterly report", nullptr, 0},
      {u"CustomUserName_JS", u"mweber", u"mweber", nullptr, 0},
      {u"JobRetentionModeChoiceJNO", u"JobRetentionModeChoiceJNO_DisplayJobID",
       u"JobRetentionModeChoiceJNO_DisplayJobID", "JobRetentionModeChoiceJNO", 1},
      {u"JobRetentionJobNameExists", u"JobRetentionJobNameExists_UseJobName",
       u"JobRetentionJobNameExists_UseJobName", nullptr, 0},
      {u"JobAuthentication", u"PINtoPrint", u"PINtoPrint", "PinRequired", 1},
      {u"JobAuthentication", u"securenormaljob", u"securenormaljob", "SecureJobKind", 2},
      {u"JobAuthentication", u"Encrypt_with_Personal_SmartCard", u"Encrypt_with_Personal_SmartCard",
       "SecureJobKind", 4},
      {u"SecurePrinting", u"Automatic", u"Automatic", "SecurePrintingActive", 1},
      {u"PrintColorAsGray", u"True", u"True", "ColorMode", 1},
      {u"UseDiffFirstPageChoice", u"DifferentFirstPage", u"DifferentFirstPage", "UseDiffFirstPageChoice", 1},
      {u"BackCoverChoice", u"UseAlternateSource", u"UseAlternateSource", "BackCoverChoice", 1},
      {u"JXTintora", u"Automatic", u"Automatic", "JXTintora", 1},
      {u"BookletPrintingChoice", u"Reverse", u"RightEdge", "NUpChoice", 2},
      {u"ScaleChoice", u"80", u"80", "ScaleChoice", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.keyword) + " = " + Narrow(c.option));
    Pass pass;
    if (std::u16string(c.keyword) == u"ScaleChoice") pass.Apply(u"NUpChoice", u"OneUp");
    EXPECT_TRUE(IsPrivateDevModeFeature(c.keyword) || std::u16string(c.keyword) == u"Collate" ||
                std::u16string(c.keyword) == u"Watermarks" || std::u16string(c.keyword) == u"PageOrder");
    EXPECT_EQ(pass.Apply(c.keyword, c.option), 0);
    EXPECT_EQ(pass.Get(c.keyword), c.readBack);
    if (c.field) {
      EXPECT_EQ(pass.Field(c.field), c.value);
    }
  }
}

TEST(PrivateFeatureKeywords, UserNameWatermarkSurvivesLaterKeywordsOfThePass) {
  Pass pass;
  EXPECT_EQ(pass.Apply(u"Watermarks", u"[Username]"), 0);
  EXPECT_EQ(pass.Apply(u"Orientation", u"Landscape"), 0);
  EXPECT_EQ(pass.Apply(u"WMColor", u"Red"), 0);
  EXPECT_EQ(pass.Field("UserNameWatermark"), 1);
  EXPECT_EQ(pass.Get(u"Watermarks"), u" [Username]");
  EXPECT_EQ(pass.Apply(u"Watermarks", u"Draft"), 0);  // a new watermark ends it
  EXPECT_EQ(pass.Field("UserNameWatermark"), 0);
}

TEST(PrivateFeatureKeywords, PinIsStoredButNeverReadBackAsText) {
  Pass pass;
  EXPECT_EQ(pass.Apply(u"PIN", u"4711"), 0);
  EXPECT_EQ(pass.block.View().I32(JXOffset::Pin), 4711);
  EXPECT_EQ(pass.Get(u"PIN"), u"<unchanged>");
  EXPECT_EQ(pass.Get(u"PINtoPrintType"), u"DefaultPIN");
  const JXFieldInfo* field = FindJXPrivateDevModeField("PIN");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(FormatJXPrivateDevModeField(pass.block.View(), *field).find("4711"), std::string::npos);
}

TEST(PrivateFeatureKeywords, RulesWithSideEffectsAndResults) {
  Pass pass;
  EXPECT_EQ(pass.Apply(u"Orientation", u"Landscape", 1), 0);  // only with flags 0
  EXPECT_EQ(pass.Field("Orientation"), 0);
  EXPECT_EQ(pass.Apply(u"Collate", u"maybe"), -1);
  EXPECT_EQ(pass.Apply(u"NoSuchKeyword", u"x"), -1);
  EXPECT_EQ(pass.Apply(u"MirrorPrint", u"True"), -1);
  EXPECT_EQ(pass.Field("MirrorPrint"), 0);  // PostScript queues only
  pass.config.pdlType = 3;
  EXPECT_EQ(pass.Apply(u"MirrorPrint", u"True"), -1);
  EXPECT_EQ(pass.Field("MirrorPrint"), 1);
  EXPECT_EQ(ApplyPrivateFeatureValue(pass.config, nullptr, &pass.devmode, u"PIN", u"1", 0), -1);

  // Mono queues draw watermarks in gray whatever the text.
  pass.Apply(u"ColorMode", u"Mono");
  pass.Apply(u"WMColor", u"Blue");
  EXPECT_EQ(pass.Get(u"WMColor"), u"Gray");

  // A booklet forces two-up duplex at full scale.
  Pass booklet;
  booklet.Apply(u"BookletPrintingChoice", u"LeftEdge");
  EXPECT_EQ(booklet.Field("Duplex"), 3);
  EXPECT_EQ(booklet.Field("ScaleChoice"), 100);
  EXPECT_EQ(booklet.Field("ScalePageChoice"), 1);

  // Scale on one-up pages gives the scale factor.
  Pass scale;
  scale.Apply(u"NUpChoice", u"OneUp");
  scale.Apply(u"ScaleChoice", u"150");
  EXPECT_FLOAT_EQ(scale.block.View().F32(JXOffset::ScaleFactor), 1.5f);
  scale.Apply(u"NUpChoice", u"TwoUp");
  EXPECT_EQ(scale.Get(u"ScaleChoice"), u"<unchanged>");

  // Manual duplex stands in on a queue without duplex unit.
  Pass manual;
  manual.config.duplexUnitAvailable = 0;
  manual.Apply(u"DuplexEdge", u"OFF");
  EXPECT_EQ(manual.Field("ManualDuplex"), 1);
  Pass unit;
  unit.Apply(u"DuplexEdge", u"OFF");
  EXPECT_EQ(unit.Field("ManualDuplex"), 0);
}

TEST(PrivateFeatureKeywords, WatermarkNumbersAndMembership) {
  struct Case { const char16_t* keyword; const char16_t* option; int found; int number; };
  const Case cases[] = {{u"WMPosition", u"Center Right", 1, 6}, {u"WMPosition", u"Somewhere", 1, 0},
                        {u"Positioning", u"Bottom Middle", 1, 7}, {u"WMShadeLevel", u"medium", 1, 4},
                        {u"WMFontEscapement", u"Custom", 1, 2}, {u"WMColor", u"Purple", 0, -1},
                        {u"NUpChoice", u"TwoUp", 0, -1}};
  for (const Case& c : cases) {
    int number = -1;
    EXPECT_EQ(WatermarkOptionToNumber(nullptr, c.keyword, c.option, &number), c.found) << Narrow(c.option);
    EXPECT_EQ(number, c.number) << Narrow(c.option);
  }
  EXPECT_TRUE(IsPrivateDevModeFeature(u"jobretentionjobnameexists"));
  EXPECT_FALSE(IsPrivateDevModeFeature(u"Watermarks"));
  EXPECT_TRUE(IsSpecialOptItem(u"printquality"));
  EXPECT_FALSE(IsSpecialOptItem(u"PIN"));
}
