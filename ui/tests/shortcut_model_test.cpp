// Feature persistence, helper-XML presets, the watermark record, the names of
// the built-in shortcuts and the quick-set engine's name helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/jx_common.h"
#include "platform/text.h"
#include "ui/preview/watermark_record.h"
#include "ui/shortcuts/pre_sets.h"
#include "ui/shortcuts/shortcut_model.h"
#include "win32/modules.h"
#include "win32/system.h"

namespace shortcut_model_test {

namespace {

// Checks the data structures behind the printing shortcuts directly, without a page or a print
// queue. The persistence model and the preset lists are built from heap nodes, the watermark
// record is filled as raw memory, and the tests on the ResourceStrings fixture read their names
// from a resource module. The UI language is state of the whole process, so UseLanguage pairs the
// platform setting with ResetStringUILanguage, and the fixture goes back to 1033 after each of its
// tests.
void UseLanguage(LANGID language) {
  platform::SetUILanguage(language);
  ResetStringUILanguage();
}

TEST(FeaturePersistence, AnEmptyModelKeepsNothing) {
  CJXFeaturePersistence model;
  EXPECT_FALSE(model.UpdateFeature(u"Duplex", u"None", 0));
  char16_t buffer[256];
  // The fill pattern makes a stray write visible: a failed lookup that stored even an empty text
  // would replace the first '#'.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_FALSE(model.GetShortcutFeatureOption(u"Everyday", u"Duplex", buffer));
  EXPECT_EQ(buffer[0], u'#') << "the caller's buffer is left as it was";
  CJXPrintingShortcut* found = nullptr;
  // A null name is valid input here and simply counts as not found.
  EXPECT_FALSE(model.FindShortcut(nullptr, &found));
}

TEST(FeaturePersistence, LookupsByEitherNameAndKeptOptions) {
  CJXFeaturePersistence model;
  auto* everyday = new CJXPrintingShortcut(u"Everyday");
  // Pointers are compared, not texts. Each name needs a buffer of its own, because
  // AssignHeapString below replaces secondName of one shortcut and must leave its name alone.
  EXPECT_NE(everyday->name, everyday->secondName) << "two separate copies";
  EXPECT_EQ(std::u16string(everyday->secondName), u"Everyday");
  auto* renamed = new CJXPrintingShortcut(u"Shown Name");
  AssignHeapString(&renamed->secondName, u"Stored Name");
  // An option is found in two steps: the shortcut's features say that MediaType belongs to it, and
  // the text comes from the entry of the same name in featureValues. The names differ in letter
  // case on purpose.
  renamed->features.push_back(new CJXPersistentFeature(u"MediaType"));
  model.shortcuts = {everyday, renamed};
  auto* media = new CJXFeatureSS(u"mediatype");
  model.featureValues.push_back(media);

  CJXPrintingShortcut* found = nullptr;
  ASSERT_TRUE(model.FindShortcut(u"EVERYDAY", &found));
  EXPECT_EQ(found, everyday);
  ASSERT_TRUE(model.FindShortcut(u"Stored Name", &found)) << "found by the second name";
  EXPECT_EQ(found, renamed);
  EXPECT_FALSE(model.FindShortcut(u"Other", &found));

  EXPECT_TRUE(model.UpdateFeature(u"MediaType", u"Glossy", 4));
  EXPECT_EQ(media->value, 4);
  char16_t buffer[256] = {};
  ASSERT_TRUE(model.GetShortcutFeatureOption(u"shown name", u"MEDIATYPE", buffer));
  EXPECT_EQ(std::u16string(buffer), u"Glossy");
  EXPECT_FALSE(model.GetShortcutFeatureOption(u"Everyday", u"MediaType", buffer)) << "not one of its features";

  // A kept option is copied at most 255 characters long; an empty one
  // leaves 255 zero units and false.
  const std::u16string longOption(300, u'o');
  ASSERT_TRUE(media->SetOption(longOption.c_str()));
  // A copy of 255 characters fills units 0 to 254, so the zero at 255 has to be there already.
  // Without it the string built from the buffer could read past the array.
  buffer[255] = 0;
  ASSERT_TRUE(media->CopyOption(buffer));
  EXPECT_EQ(std::u16string(buffer), std::u16string(255, u'o'));
  // A null option is refused and also drops the text kept so far, which is why the copy after it
  // fails too.
  EXPECT_FALSE(media->SetOption(nullptr));
  EXPECT_FALSE(media->CopyOption(buffer));
  EXPECT_EQ(std::u16string(buffer), u"");
}

TEST(PresetDefinition, ReleasingTwiceFreesOnce) {
  PresetDefinition preset{};
  // Eight characters and the closing zero at two bytes each make 18 bytes.
  std::memcpy(preset.name, u"Everyday", 18);
  preset.bitmapId = 12;
  preset.featureCount = 1;
  preset.features = new DocFeatureRecord*[1];
  auto* feature = new DocFeatureRecord{};
  feature->optionCount = 2;
  feature->optionKeywords = new char16_t*[2]{nullptr, nullptr};
  feature->optionTexts = new char16_t*[2]{nullptr, nullptr};
  // Null and allocated slots are mixed in the option arrays, since the release has to cope with
  // options that have no text, no bitmap id or no keyword.
  feature->optionBitmapIds = new int32_t*[2]{new int32_t(3), nullptr};
  feature->optionHidden = new int32_t*[2]{new int32_t(0), new int32_t(1)};
  AssignHeapString(&feature->optionKeywords[0], u"Plain");
  AssignHeapString(&feature->optionTexts[1], u"Glossy");
  preset.features[0] = feature;
  FreePresetDefinition(&preset);
  EXPECT_EQ(preset.features, nullptr);
  // featureCount is still 1 at this second call, so the null features pointer and not the count
  // has to stop the release.
  FreePresetDefinition(&preset);
  EXPECT_EQ(preset.featureCount, 1) << "the other fields stay";
  EXPECT_EQ(preset.bitmapId, 12);
  EXPECT_EQ(std::u16string(preset.name), u"Everyday");
}

TEST(WatermarkRecord, ClearEmptiesTheTextsAndTheImageFlagOnly) {
  WatermarkRecord record;
  // Every byte gets a value that is not zero, so cleared and untouched fields can be told apart
  // afterwards.
  std::memset(&record, 0x5A, sizeof record);
  record.Clear();
  EXPECT_EQ(record.name[0], 0);
  // The last unit is checked as well as the first: Clear zeroes the whole field instead of just
  // ending the text at its start.
  EXPECT_EQ(record.name[255], 0);
  EXPECT_EQ(record.text[0], 0);
  EXPECT_EQ(record.fontName[200], 0);
  EXPECT_EQ(record.imagePath[255], 0);
  EXPECT_EQ(record.imageWatermark, 0);
  EXPECT_EQ(record.layout[0], 0x5A);
  EXPECT_EQ(record.layout[559], 0x5A);
  EXPECT_EQ(record.imageValues[23], 0x5A);
}

struct ResourceStrings : ::testing::Test {
  void SetUp() override {
    // The module is loaded for its resources; with this flag Windows neither runs its entry point
    // nor loads the modules it imports.
    module = LoadLibraryExW(u"tovsib01.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module);
    // Without this step the German of the name test would carry over into whatever runs next in
    // the process.
    UseLanguage(1033);
  }
  HMODULE module = nullptr;
};

TEST_F(ResourceStrings, LocalizedShortcutNamesBothWays) {
  CJXCommon owner;
  owner.SetResourceModule(module);
  CJXLocalizedPSNameMap map;
  EXPECT_FALSE(map.Add(u"Factory Defaults", 5997)) << "no owner yet";
  map.owner = &owner;
  // The language is chosen before Add, so string 5997 is the German text when the entry is made.
  UseLanguage(1031);
  EXPECT_TRUE(map.Add(u"Factory Defaults", 5997));
  EXPECT_TRUE(map.Add(u"Factory Defaults", 3043)) << "duplicates are not checked";
  EXPECT_FALSE(map.Add(u"No String", 1)) << "an id without a string adds nothing";
  EXPECT_FALSE(map.Add(u"No Id", 0));
  ASSERT_EQ(map.entries.size(), 2u);

  char16_t out[64];
  EXPECT_TRUE(map.GetLocalizedName(u"factory DEFAULTS", out, 64));
  EXPECT_EQ(std::u16string(out), u"Werkseinstellungen") << "the first of two entries wins";
  EXPECT_TRUE(map.GetName(u"WERKSEINSTELLUNGEN", out, 64));
  EXPECT_EQ(std::u16string(out), u"Factory Defaults");
  EXPECT_FALSE(map.GetLocalizedName(u"My Own", out, 64));
  EXPECT_EQ(std::u16string(out), u"My Own") << "unknown names pass through";
  EXPECT_FALSE(map.GetName(u"My Own", out, 64));
  EXPECT_EQ(std::u16string(out), u"My Own");
  // Six units hold five characters and the closing zero, so "Werkseinstellungen" becomes "Werks"
  // and the call still reports success.
  char16_t small[6];
  EXPECT_TRUE(map.GetLocalizedName(u"Factory Defaults", small, 6));
  EXPECT_EQ(std::u16string(small), u"Werks") << "cut to the buffer";
  EXPECT_FALSE(map.GetLocalizedName(nullptr, out, 64));
}

TEST_F(ResourceStrings, FactoryDefaultsInEveryLanguageAndThePrompt) {
  CPreSets engine;
  engine.SetResourceModule(module);
  UseLanguage(1033);
  EXPECT_TRUE(engine.IsFactoryDefaultsName(u"factory defaults"));
  EXPECT_TRUE(engine.IsFactoryDefaultsName(u"Werkseinstellungen")) << "another UI language's name";
  EXPECT_FALSE(engine.IsFactoryDefaultsName(u"Factory"));
  // An empty name must not match, or an unnamed shortcut would be taken for the built-in one.
  EXPECT_FALSE(engine.IsFactoryDefaultsName(u""));
  EXPECT_TRUE(engine.IsPromptName(u"NEW"));
  EXPECT_TRUE(engine.IsPromptName(u"Neu"));
  EXPECT_FALSE(engine.IsPromptName(u"Mine"));
}

TEST(PreSetsNodes, ListsFindAndRemove) {
  CPreSets engine;
  PresetNode* a = engine.NewPresetNode();
  PresetNode* b = engine.NewPresetNode();
  PresetNode* c = engine.NewPresetNode();
  PresetNode* staged = engine.NewStagingNode();
  a->SetName(u"Alpha");
  b->SetName(u"Beta");
  c->SetName(u"Beta");
  staged->SetName(u"Gamma");
  EXPECT_EQ(engine.FindQuickSet(u"beta"), b) << "the first of that name";
  EXPECT_EQ(engine.FindQuickSet(u"Gamma"), nullptr) << "the staging list is not searched";
  // Taking out the middle node of a, b, c has to join a and c in both directions. The search then
  // reaches c, the second node called Beta.
  engine.RemovePresetNode(b);
  EXPECT_EQ(engine.FindQuickSet(u"BETA"), c);
  EXPECT_EQ(engine.quickSets.head, a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a);
  engine.RemovePresetNode(a);
  engine.RemovePresetNode(c);
  EXPECT_EQ(engine.quickSets.head, nullptr);
  EXPECT_EQ(engine.quickSets.tail, nullptr);
  // The same call serves the staging list, so the node has to leave the list it is in and not the
  // quick sets by default.
  engine.RemovePresetNode(staged);
  EXPECT_EQ(engine.staging.head, nullptr);
  // A long name is cut to 81 characters.
  PresetNode* longName = engine.NewPresetNode();
  const std::u16string name(100, u'n');
  longName->SetName(name.c_str());
  EXPECT_EQ(longName->Name(), std::u16string(81, u'n'));
}

}  // namespace

}  // namespace shortcut_model_test
