// Model settings from every source (device, the model's group, the key of
// its name, the default groups), checked against md5sum and xmllint, and the
// colour-capability predicates.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings/models/model_name_hash.h"
#include "core_sheet_fixture.h"
#include "foundation/driver_files.h"
#include "foundation/xml_parser_base.h"

namespace {

using enginetest::BareSheetTest;
using enginetest::CoreSheetTest;

struct Setting {
  bool found = false;
  ModelSettingSource source = kModelSettingNone;
  std::vector<std::pair<std::u16string, std::u16string>> entries;  // name, default
};

Setting Read(CJXTreeView& engine, const char16_t* name, const char16_t* model = nullptr) {
  Setting s;
  FeatureInfo** list = nullptr;
  int32_t count = 0;
  s.found = engine.GetModelSetting(name, &list, &count, model, nullptr, &s.source);
  for (int32_t i = 0; i < count; ++i)
    s.entries.emplace_back(list[i]->featureName ? list[i]->featureName : u"",
                           list[i]->defaultOption ? list[i]->defaultOption : u"");
  FreeFeatureInfoArray(list, count);
  return s;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST_F(CoreSheetTest, ModelSettingComesFromTheModelsGroupItsKeyOrTheDefaultGroup) {
  OnSheet([&] {
    struct Case {
      const char16_t* model;
      ModelSettingSource source;
      const char16_t* firstDefault;
    } cases[] = {
        {u"tov luma 310", kModelSettingModel, u"Vivid"},
        {u"TOV Keyed 9", kModelSettingModel, u"Photo"},  // listed by its key only
        {u"TOV Unlisted", kModelSettingDefault, u"Default"},
        {u" ", kModelSettingDefault, u"Default"},  // an unknown model
    };
    for (const Case& c : cases) {
      Setting s = Read(*engine_, u"Color Themes", c.model);
      ASSERT_TRUE(s.found) << platform::ToUtf8(c.model);
      EXPECT_EQ(s.source, c.source) << platform::ToUtf8(c.model);
      ASSERT_FALSE(s.entries.empty());
      EXPECT_EQ(s.entries[0].first, u"RGBColor");
      EXPECT_EQ(s.entries[0].second, c.firstDefault) << platform::ToUtf8(c.model);
    }
    // The queue's own model when none is given; the setting lists both values.
    SetModel(u"TOV Luma 300");
    Setting own = Read(*engine_, u"Color Themes");
    ASSERT_EQ(own.entries.size(), 2u);
    EXPECT_EQ(own.entries[1].first, u"CMYKInks");
    EXPECT_FALSE(Read(*engine_, u"No Such Setting", u"TOV Luma 300").found);
  });
}

TEST_F(CoreSheetTest, VerodModelsFallBackToTheColourOrMonoDefault) {
  OnSheet([&] {
    sheet_->Select("ProductClass", "VEROD");
    // Not a Quessa queue: a colour device.
    Setting colour = Read(*engine_, u"Color Themes", u"TOV Unlisted");
    ASSERT_TRUE(colour.found);
    EXPECT_EQ(colour.entries[0].second, u"Vivid");
    SetData(u"PrinterDriverData", u"QuessaPrinter", 1);
    sheet_->Select("DynamicRender", "MONODEVICE");
    Setting mono = Read(*engine_, u"Color Themes", u"TOV Unlisted");
    ASSERT_TRUE(mono.found);
    EXPECT_EQ(mono.source, kModelSettingDefault);
    EXPECT_EQ(mono.entries[0].second, u"Mono");
  });
}

TEST_F(CoreSheetTest, PrintContractDevicesAnswerFromTheDevice) {
  OnSheet([&] {
    SetBidi(u"PRINT_CONTRACT_VERSION_MAJOR", 1);
    SetBidi(u"PRINT_CONTRACT_VERSION_MINOR", 0);
    SetModel(u"TOV Luma 300");
    Setting quality = Read(*engine_, u"PrintQuality");
    ASSERT_TRUE(quality.found);
    EXPECT_EQ(quality.source, kModelSettingDevice);
    EXPECT_EQ(quality.entries.size(), 1u);
    // Gloss is never a device list, and the helper XML is not asked.
    EXPECT_FALSE(Read(*engine_, u"JXBestGloss").found);
    // The device's themes are its own; other settings still come from the
    // helper XML.
    EXPECT_FALSE(Read(*engine_, u"Color Themes").found) << "a device that supports no theme list";
    EXPECT_EQ(Read(*engine_, u"JXInkPdlGrayScale").source, kModelSettingModel);
    // The lists the device enables (value 2), RGB first, each defaulting to
    // its first theme.
    using Entries = std::vector<std::pair<std::u16string, std::u16string>>;
    struct Case {
      DWORD rgb, cmyk;
      Entries entries;
    } cases[] = {
        {2, 1, {{u"RGBColor", u"Printer_Default_sRGB_Common"}}},
        {1, 2, {{u"CMYKInks", u"PrinterDefaultCMYK"}}},
        {2, 2, {{u"RGBColor", u"Printer_Default_sRGB_Common"}, {u"CMYKInks", u"PrinterDefaultCMYK"}}},
    };
    for (const Case& c : cases) {
      SetBidi(u"PC_RGB_COLOR_THEMES", c.rgb);
      SetBidi(u"PC_CMYK_COLOR_THEMES", c.cmyk);
      Setting themes = Read(*engine_, u"Color Themes");
      ASSERT_TRUE(themes.found) << c.rgb << c.cmyk;
      EXPECT_EQ(themes.source, kModelSettingDevice);
      EXPECT_EQ(themes.entries, c.entries);
    }
  });
}

TEST_F(CoreSheetTest, TheModelKeyIsTheSaltedMd5AndSelectsTheGroupXmllintFinds) {
  OnSheet([&] {
    const std::string dir = root_.path();
    const std::string digest = dir + "/model_key.txt";
    ASSERT_EQ(tovtest::RunShell("printf 'qzt%stzq\\0' \"$(printf 'TOV Keyed 9' | tr a-z A-Z)\" | md5sum | cut -c1-32 > " +
                                digest),
              0);
    const std::string expected = Slurp(digest);
    std::u16string name = u"tov keyed 9";
    char16_t* key = HashModelName(name.data());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(platform::ToUtf8(key), expected);
    delete[] key;

    const std::string picked = dir + "/picked.txt";
    ASSERT_EQ(tovtest::RunShell("xmllint --xpath \"string(//feature[name='Color Themes']/prn_grp[contains(@models,'" +
                                expected + "')]/fname[1]/@default)\" " + tovtest::DataFile("engine.xml") + " > " +
                                picked),
              0);
    Setting s = Read(*engine_, u"Color Themes", u"tov keyed 9");
    ASSERT_TRUE(s.found);
    EXPECT_EQ(platform::ToUtf8(s.entries[0].second), Slurp(picked));
  });
}

TEST_F(BareSheetTest, WithoutAHelperFileNoModelSettingIsFound) {
  OnSheet([&] { EXPECT_FALSE(Read(*engine_, u"Color Themes", u"TOV Luma 300").found); });
}

TEST_F(CoreSheetTest, ColourDeviceFollowsQuessaDynamicRenderAndTheOverride) {
  OnSheet([&] {
    // A monochrome model is mono on every kind of queue; any other model
    // prints colour outside the printer-selection kind.
    sheet_->Select("DynamicRender", "MONODEVICE");
    EXPECT_FALSE(engine_->IsColorDevice()) << "a mono model, not a Quessa queue";
    sheet_->Select("DynamicRender", "AUTODEVICE");
    EXPECT_TRUE(engine_->IsColorDevice()) << "not a Quessa queue";
    sheet_->Select("DynamicRender", "MONODEVICE");
    SetData(u"PrinterDriverData", u"QuessaPrinter", 1);
    EXPECT_FALSE(engine_->IsColorDevice());
    sheet_->Select("DynamicRender", "COLORDEVICE");
    EXPECT_TRUE(engine_->IsColorDevice());
    sheet_->Select("DynamicRender", "OTHERDEVICE");
    EXPECT_FALSE(engine_->IsColorDevice());
    sheet_->Select("DynamicRender", "AUTODEVICE");
    EXPECT_FALSE(engine_->IsColorDevice());
    SetData(u"PrinterDriverData", u"QuesIsColorDevice", 1);
    EXPECT_TRUE(engine_->IsColorDevice());
    SetData(u"PrinterDriverData", u"QuesOverrideColor", 0);
    EXPECT_FALSE(engine_->IsColorDevice());
    // A colour model prints colour until the device or the user says not.
    sheet_->Select("DynamicRender", "COLORDEVICE");
    EXPECT_FALSE(engine_->IsColorDevice());
    SetData(u"PrinterDriverData", u"QuesOverrideColor", 1);
    EXPECT_TRUE(engine_->IsColorDevice());
  });
}

TEST_F(CoreSheetTest, MirrorItemPositionByPortAttributesAndReverseOrder) {
  OnSheet([&] {
    MirrorPortRecord port;
    std::u16string name = u"\\\\server\\file:share";
    name.copy(port.portName, 255);
    EXPECT_EQ(engine_->GetMirrorItemPosition(port), 5) << "a file port, whatever its case";
    MirrorPortRecord net;
    std::u16string ip = u"IP_10.0.0.9";
    ip.copy(net.portName, 255);
    EXPECT_EQ(engine_->GetMirrorItemPosition(net), 5) << "no reverse printing known";
    BYTE caps[16] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"PrintProcCaps_EMF", REG_BINARY, caps, sizeof caps),
              ERROR_SUCCESS);
    EXPECT_EQ(engine_->GetMirrorItemPosition(net), 6);
    net.attributes = 0x1000;
    EXPECT_EQ(engine_->GetMirrorItemPosition(net), 5);
  });
}

TEST_F(CoreSheetTest, GrayScaleBooleanNeedsExactlyTheTwoChoices) {
  OnSheet([&] {
    EXPECT_TRUE(engine_->IsGrayScaleFeatureBoolean());
  });
}

TEST_F(BareSheetTest, AMissingGrayScaleFeatureIsNoPlainChoice) {
  OnSheet([&] { EXPECT_FALSE(engine_->IsGrayScaleFeatureBoolean()); });
}

TEST_F(CoreSheetTest, TheTintoraValueOfTheFeaturesCurrentOptionIsMarked) {
  OnSheet([&] {
    std::vector<TintoraOptionNode*> options;
    auto node = [&](int32_t level, const char16_t* name) {
      auto* n = new TintoraOptionNode();
      n->level = level;
      n->chosenIndex = level == 2 ? 0 : -1;
      std::u16string(name).copy(n->keywordName, 79);
      engine_->AppendTintoraOptionNode(n);
      if (level == 2) options.push_back(n);
    };
    node(1, u"Graphics");
    node(2, u"Greys");  // the category is not the feature's
    node(3, u"Neutral");
    node(1, u"Text");
    node(2, u"Edges");  // the option is not the feature's
    node(3, u"Neutral");
    node(2, u"Greys");
    node(3, u"Auto");
    node(3, u"CMYK");
    node(3, u"Neutral");
    struct {
      const char* option;
      bool marked;
      int32_t chosen;
    } cases[] = {{"Neutral", true, 2}, {"CMYK", true, 1}, {"Unlisted", false, 1}};
    for (const auto& c : cases) {
      sheet_->Select("JXTintora_Text_Greys", c.option);
      EXPECT_EQ(engine_->FindModelOptionEntry(u"JXTintora_Text_Greys", engine_->tintoraHead()), c.marked) << c.option;
      EXPECT_EQ(options[0]->chosenIndex, 0);
      EXPECT_EQ(options[1]->chosenIndex, 0);
      EXPECT_EQ(options[2]->chosenIndex, c.chosen) << c.option;
    }
    EXPECT_FALSE(engine_->FindModelOptionEntry(u"JXTintora_Text_Missing", engine_->tintoraHead()));
  });
}

TEST_F(CoreSheetTest, ColourQualityLabelReadsTheEnginesHelperXml) {
  OnSheet([&] {
    char16_t* path = nullptr;
    ASSERT_TRUE(GetDriverFilePath(printer_, &path, u"engine.xml"));
    XMLParserBase parser(path);
    delete[] path;
    ASSERT_EQ(parser.loaded(), 1);
    EXPECT_FALSE(engine_->GetColorQualityLabel(0)) << "no parser yet";
    engine_->SetXmlParser(&parser);
    EXPECT_TRUE(engine_->GetColorQualityLabel(0));
    EXPECT_FALSE(engine_->GetColorQualityLabel(1));
    EXPECT_FALSE(engine_->GetColorQualityLabel(2));
  });
}

}  // namespace

namespace {

TEST_F(CoreSheetTest, MirroredOutputIsReadFromThePostScriptItemAtItsPosition) {
  OnSheet([&] {
    MirrorPortRecord port;
    EXPECT_FALSE(engine_->IsMirroredOutputOff(port)) << "a PCL 6 queue has no mirrored output";
    SetData(u"PrinterDriverData", u"JXPDLType", 3);
    CJXTreeView ps;
    ps.SetCoreHelper(helper_.get());
    // The sixth item without a public id (position 5) is the mirror item:
    // the core's tree starts with its group header, so that is CMYKInks.
    EXPECT_TRUE(ps.IsMirroredOutputOff(port));
    sheet_->Select("PrintQualityGroup", "PQGroup_BEST_PC");
    EXPECT_TRUE(ps.IsMirroredOutputOff(port)) << "the item before it";
    sheet_->Select("CMYKInks", "Rich");
    EXPECT_FALSE(ps.IsMirroredOutputOff(port));
  });
}

}  // namespace
