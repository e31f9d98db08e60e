// The helper XML reader: family check, sections, shared look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/xml_parser_common.h"
#include "platform/paths.h"
#include "test_root.h"
#include "win32/system.h"

namespace {

std::u16string Place(const std::string& fixture) {
  std::u16string windows = u"C:\\Helper\\" + std::u16string(fixture.begin(), fixture.end());
  std::string linux = platform::MapWindowsPath(windows).value();
  std::filesystem::create_directories(std::filesystem::path(linux).parent_path());
  std::filesystem::copy_file(tovtest::DataFile("helperxml/" + fixture), linux,
                             std::filesystem::copy_options::overwrite_existing);
  return windows;
}

std::u16string NameOf(IXMLDOMNode* node) {
  IXMLDOMNode* name = nullptr;
  BSTR query = SysAllocString(u"name");
  node->selectSingleNode(query, &name);
  SysFreeString(query);
  if (!name) return u"<none>";
  BSTR text = nullptr;
  name->get_text(&text);
  std::u16string out = text ? text : u"";
  SysFreeString(text);
  name->Release();
  return out;
}

LONG Length(IXMLDOMNodeList* list) {
  LONG n = -1;
  if (list) list->get_length(&n);
  return n;
}

class HelperXmlTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetUILanguage(1033);
    SetModelKeyFunction(nullptr);
  }
  tovtest::TempRoot root_;
};

TEST_F(HelperXmlTest, LoadsOnlyFilesOfThisFamilyWithTheirSections) {
  CJXXmlParserCommon parser;
  ASSERT_TRUE(parser.Load(Place("helper_vorla.xml").c_str()));
  EXPECT_EQ(parser.loaded(), 1);
  EXPECT_EQ(parser.comUsable(), 1);
  struct {
    int section;
    LONG count;
  } sections[] = {{kXmlEvents, 3},         {kXmlFeatures, 2},     {kXmlColorOptions, 1}, {kXmlMacros, 1},
                  {kXmlMacros2, 1},        {kXmlMacros4, 1},      {kXmlPresets, 1},      {kXmlJobUIEvents, 1},
                  {kXmlBorderless, 3},     {kXmlMargins, 1},      {kXmlDeviceSettings, 1}, {kXmlRollSheetData, 2},
                  {kXmlGroups, 1},         {kXmlHybridSettings, 0}};
  for (auto& s : sections) EXPECT_EQ(Length(parser.section(s.section)), s.count) << s.section;
  IXMLDOMNode* node = nullptr;
  // English system: the English preset and device settings.
  ASSERT_TRUE(parser.FindNodeByName(parser.section(kXmlPresets), u"englishpreset", &node));
  node->Release();
  ASSERT_TRUE(parser.FindNodeByName(parser.section(kXmlDeviceSettings), u"EnglishDevice", &node));
  node->Release();

  CJXXmlParserCommon other(Place("helper_other_family.xml").c_str());
  EXPECT_EQ(other.loaded(), 0);
  EXPECT_EQ(other.section(kXmlFeatures), nullptr);

  CJXXmlParserCommon missing;
  EXPECT_FALSE(missing.Load(u"C:\\Helper\\none.xml"));
  EXPECT_EQ(missing.loaded(), 0);
  // An empty file does not load either.
  std::ofstream(platform::MapWindowsPath(u"C:\\Helper\\empty.xml").value()).close();
  EXPECT_FALSE(missing.Load(u"C:\\Helper\\empty.xml"));
}

TEST_F(HelperXmlTest, PresetAndDeviceSettingsFollowTheCountry) {
  struct {
    const char* fixture;
    LANGID language;
    const char16_t* preset;  // null: no presets list
    const char16_t* device;  // null: no device settings list
  } cases[] = {
      {"helper_vorla.xml", 0x0411, u"JapanesePreset", u"JapaneseDevice"},
      {"helper_vorla.xml", 0x0407, u"EnglishPreset", u"EnglishDevice"},
      {"helper_english_only.xml", 0x0411, u"EnglishPreset", nullptr},
      {"helper_generic_preset.xml", 0x0409, nullptr, nullptr},
  };
  for (auto& c : cases) {
    platform::SetUILanguage(c.language);
    CJXXmlParserCommon parser(Place(c.fixture).c_str());
    ASSERT_EQ(parser.loaded(), 1) << c.fixture;
    IXMLDOMNode* node = nullptr;
    if (c.preset) {
      ASSERT_EQ(Length(parser.section(kXmlPresets)), 1) << c.fixture << c.language;
      ASSERT_TRUE(parser.FindNodeByName(parser.section(kXmlPresets), c.preset, &node));
      node->Release();
    } else {
      EXPECT_EQ(parser.section(kXmlPresets), nullptr) << c.fixture;
    }
    if (c.device) {
      ASSERT_TRUE(parser.FindNodeByName(parser.section(kXmlDeviceSettings), c.device, &node));
      node->Release();
    } else {
      EXPECT_EQ(parser.section(kXmlDeviceSettings), nullptr) << c.fixture << c.language;
    }
  }
}

TEST_F(HelperXmlTest, CountryCodeAndEuropeanUnion) {
  struct {
    LANGID language;
    int32_t country;
    bool eu;
  } cases[] = {{0x0411, 81, false}, {0x0409, 1, false}, {0x0407, 49, true},
               {0x0405, 420, true}, {0x0807, 41, false}, {0x0401, 966, false},
               {0x0436, 1, false}};  // a locale without a country code: 1
  for (auto& c : cases) {
    platform::SetUILanguage(c.language);
    XMLParserBase parser;
    EXPECT_EQ(parser.GetSystemCountryCode(), c.country) << c.language;
    EXPECT_EQ(parser.IsEuropeanUnionCountry(), c.eu) << c.language;
    platform::SetUILanguage(0x0411);  // cached once asked
    EXPECT_EQ(parser.GetSystemCountryCode(), c.country);
  }
}

TEST_F(HelperXmlTest, EntriesByNameStopAtAnEntryWithoutName) {
  CJXXmlParserCommon parser(Place("helper_vorla.xml").c_str());
  ASSERT_EQ(parser.loaded(), 1);
  IXMLDOMNode* node = reinterpret_cast<IXMLDOMNode*>(1);
  EXPECT_TRUE(parser.FindNodeByName(parser.section(kXmlEvents), u"OPEN", &node));
  EXPECT_EQ(NameOf(node), u"Open");
  node->Release();
  // The second event has an empty name: the third is never reached.
  EXPECT_FALSE(parser.FindNodeByName(parser.section(kXmlEvents), u"Close", &node));
  EXPECT_EQ(node, nullptr);
  EXPECT_FALSE(parser.FindNodeByName(parser.section(kXmlFeatures), u"Nothing", &node));
  EXPECT_FALSE(parser.FindNodeByName(nullptr, u"Open", &node));

  // The entry that owns a matching name below a path; or the path's first node.
  EXPECT_TRUE(parser.FindNodeByNameAndValue(parser.componentNode(), u"//helper/features", u"jcljxinkpdlgrayscale", &node));
  EXPECT_EQ(NameOf(node), u"JCLJXInkPdlGrayScale");
  node->Release();
  EXPECT_TRUE(parser.FindNodeByNameAndValue(parser.componentNode(), u"//helper/groups/group", nullptr, &node));
  EXPECT_EQ(NameOf(node), u"Finishing");
  node->Release();
  EXPECT_FALSE(parser.FindNodeByNameAndValue(parser.componentNode(), u"//helper/features", u"Absent", &node));
  EXPECT_EQ(node, nullptr);
}

char16_t* KeyOfModel(char16_t* model) {
  // Stands in for the model-name hash: a fixed key for one model, the
  // name itself (unhashed) for names with DEFAULT.
  std::u16string name(model);
  const char16_t* key = name == u"TOV ZX-900" ? u"3f0c92a5d1e24b7c8a9d0e1f2a3b4c5d"
                        : name.find(u"DEFAULT") != std::u16string::npos ? model
                                                                        : u"00000000000000000000000000000000";
  size_t n = std::char_traits<char16_t>::length(key);
  char16_t* copy = new char16_t[n + 1];
  std::memcpy(copy, key, (n + 1) * sizeof(char16_t));
  return copy;
}

TEST_F(HelperXmlTest, ModelGroupsByNameOrKeyAndTheirFiles) {
  SetModelKeyFunction(KeyOfModel);
  CJXXmlParserCommon parser(Place("helper_vorla.xml").c_str());
  ASSERT_EQ(parser.loaded(), 1);
  struct {
    const char16_t* feature;
    const char16_t* model;
    const char16_t* firstFile;  // null: no group
  } cases[] = {
      {u"JXInkPdlGrayScale", u"tov zx-200", u"GrayMode"},
      {u"JXInkPdlGrayScale", u"TOV ZX-900", u"KeyedMode"},  // listed by its key only
      {u"JCLJXInkPdlGrayScale", u"TOV ZX-100", u"PsGray"},
      {u"JCLJXInkPdlGrayScale", u"TOV ZX-200", nullptr},
      {u"JXInkPdlGrayScale", u"TOV ZX-100 DEFAULT", nullptr},
      {u"NoSuchFeature", u"TOV ZX-100", nullptr},
  };
  for (auto& c : cases) {
    std::u16string model(c.model);
    XMLGroupFileRecord** records = nullptr;
    int32_t count = 0;
    bool found = parser.GetModelGroupFiles(c.feature, model.data(), &records, &count);
    EXPECT_EQ(found, c.firstFile != nullptr) << std::string(model.begin(), model.end());
    if (found) {
      ASSERT_GE(count, 1);
      EXPECT_EQ(std::u16string(records[0]->name), c.firstFile);
    }
    FreeGroupFileRecords(records, count);
  }

  std::u16string model = u"tov zx-100";
  XMLGroupFileRecord** records = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(parser.GetModelGroupFiles(u"JXInkPdlGrayScale", model.data(), &records, &count));
  EXPECT_EQ(model, u"TOV ZX-100");  // upper-cased in place
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(records[0]->defaultValue), u"BlackInkOnly");
  ASSERT_EQ(records[0]->optionCount, 2);
  EXPECT_EQ(std::u16string(records[0]->optionNames[1]), u"Composite");
  EXPECT_EQ(std::u16string(records[0]->optionValues[1]), u"CompositeGray");
  EXPECT_EQ(std::u16string(records[1]->name), u"Second");
  EXPECT_EQ(records[1]->optionCount, 0);
  FreeGroupFileRecords(records, count);
}

TEST_F(HelperXmlTest, BorderlessPartnersAndRollSheetData) {
  CJXXmlParserCommon parser(Place("helper_vorla.xml").c_str());
  ASSERT_EQ(parser.loaded(), 1);
  IXMLDOMNode* first = nullptr;
  ASSERT_EQ(parser.section(kXmlBorderless)->get_item(0, &first), S_OK);
  struct {
    const char16_t* paper;
    bool found;
    const char16_t* partner;
    float left, top, right, bottom;
  } cases[] = {
      {u"Letter_Borderless", true, u"Letter", 4, 5, 6, 7},
      {u"letter", true, u"Letter_Borderless", 4, 5, 6, 7},
      {u"A4", true, u"A4_Borderless", 1.5f, 2.25f, 3, 0.5f},
      {u"Photo_Borderless", true, u"unchanged", 1, 0, 0, 0},  // no Paper: the partner stays
      {u"Tabloid", false, u"unchanged", -1, -1, -1, -1},
  };
  for (auto& c : cases) {
    char16_t partner[XMLParserBase::kPartnerChars] = u"unchanged";
    float l = -1, t = -1, r = -1, b = -1;
    EXPECT_EQ(parser.GetBorderlessOverspray(first, c.paper, partner, &l, &t, &r, &b), c.found);
    EXPECT_EQ(std::u16string(partner), c.partner);
    EXPECT_FLOAT_EQ(l, c.left);
    EXPECT_FLOAT_EQ(t, c.top);
    EXPECT_FLOAT_EQ(r, c.right);
    EXPECT_FLOAT_EQ(b, c.bottom);
  }
  first->Release();

  IXMLDOMNode* roll = nullptr;
  ASSERT_EQ(parser.section(kXmlRollSheetData)->get_item(0, &roll), S_OK);
  char16_t *minW = nullptr, *maxW = nullptr, *real = nullptr, *minH = nullptr, *maxH = nullptr;
  EXPECT_TRUE(GetRollSheetData(roll, &minW, &maxW, &real, &minH, &maxH));
  EXPECT_EQ(std::u16string(real), u"1117.6");
  EXPECT_EQ(std::u16string(maxH), u"15000");
  for (char16_t* p : {minW, maxW, real, minH, maxH}) delete[] p;
  roll->Release();
  ASSERT_EQ(parser.section(kXmlRollSheetData)->get_item(1, &roll), S_OK);
  minW = maxH = nullptr;
  EXPECT_FALSE(GetRollSheetData(roll, &minW, &maxW, &real, &minH, &maxH));
  EXPECT_EQ(std::u16string(minW), u"100");
  EXPECT_EQ(maxH, nullptr);  // missing: untouched
  delete[] minW;
  roll->Release();
}

TEST(HelperXmlModelName, MakerModelNamesAreCutBeforeTheFamilyCode) {
  struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"Zentro Pro 500  JX Series", u"ZENTRO PRO 500"},
      {u"zentro pro 500JX", u"ZENTRO PRO 500JX"},  // no blank before JX: nothing cut
      {u"JX zentro", u"JX ZENTRO"},                // JX at the start: nothing before it
      {u"Zentro Pro v2.1 Series", u"ZENTRO PRO V2.1"},
      {u"Zentro Pro Series", u"ZENTRO PRO SERIES"},
      {u"Other Pro 500 JX", u"OTHER PRO 500 JX"},  // another maker: only upper-cased
  };
  for (auto& c : cases) {
    std::u16string text(c.in);
    TrimMakerModelName(text.data(), u"Zentro");
    EXPECT_EQ(std::u16string(text.c_str()), c.out);
  }
}

}  // namespace

namespace {

TEST(HelperXmlCom, AThreadInTheOtherApartmentStillReadsAndIsLeftAsItWas) {
  tovtest::TempRoot root;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  {
    XMLParserBase parser;
    EXPECT_TRUE(parser.Reset());
    EXPECT_EQ(parser.comUsable(), 0);
    ASSERT_TRUE(parser.Load(Place("helper_vorla.xml").c_str()));
    EXPECT_EQ(parser.loaded(), 1);
  }
  // The reader's initialisations were balanced: the thread's own one is the
  // only one left, so a further multithreaded one only counts (S_FALSE).
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  CoUninitialize();
}

}  // namespace
