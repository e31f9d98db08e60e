#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "null_core_helper.h"
#include "foundation/byte_codec.h"
#include "platform/paths.h"
#include "foundation/core_ui_helper.h"
#include "foundation/feature_list.h"
#include "foundation/jx_common.h"
#include "test_root.h"
#include "win32/com.h"
#include "win32/files.h"

namespace feature_list_test {

namespace {

// A core helper over a fixed table of features that counts how often it is asked.
class RecordingCoreHelper : public foundationtest::NullCoreHelper {
 public:
  struct Feature {
    std::vector<std::u16string> keywords;
    std::vector<std::u16string> names;
    int namesResult = kCoreOk;
  };
  std::map<std::u16string, Feature> features;
  int enumOptionsCalls = 0, enumNamesCalls = 0;

  static char16_t** List(const std::vector<std::u16string>& texts) {
    char16_t** list = NewTextList(int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) list[i] = NewListText(texts[i].c_str());
    return list;
  }
  int EnumOptions(JXFeatureArg feature, char16_t*** keywords, int32_t* count, int32_t, uint32_t) override {
    ++enumOptionsCalls;
    if (IsNumericFeatureId(feature)) return kCoreFailed;
    auto it = features.find(feature);
    if (it == features.end()) return kCoreNotFound;
    if (it->second.keywords.empty()) return kCoreFailed;
    *keywords = List(it->second.keywords);
    *count = int32_t(it->second.keywords.size());
    return kCoreOk;
  }
  int EnumOptionDisplayNames(JXFeatureArg feature, char16_t*** names, int32_t* count, uint32_t) override {
    ++enumNamesCalls;
    auto it = features.find(feature);
    if (it == features.end()) return kCoreNotFound;
    if (it->second.namesResult != kCoreOk) return it->second.namesResult;
    *names = List(it->second.names);
    *count = int32_t(it->second.names.size());
    return kCoreOk;
  }
};

std::vector<std::u16string> Take(char16_t** list, int32_t count) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(list[i] ? list[i] : u"<null>");
  FreePointerArray(reinterpret_cast<void**>(list), count);
  return out;
}

const int kOwner = 1;

class FeatureListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core.features[u"Duplex"] = {{u"None", u"LongEdge", u"ShortEdge"}, {u"Off", u"Long Edge", u"Short Edge"}};
    core.features[u"Staple"] = {{u"Auto"}, {}, kCoreNotFound};
    core.features[u"Punch"] = {{u"None", u"TwoHole"}, {}, kCoreNotFound};
  }
  RecordingCoreHelper core;
  CJXFeatureList list;
};

}  // namespace

TEST(CoreUIHelper, NumericIdsBelow256) {
  RecordingCoreHelper core;
  EXPECT_EQ(core.IsNumericFeatureId(FeatureIdArg(255)), 1);
  EXPECT_EQ(core.IsNumericFeatureId(FeatureIdArg(256)), 0);
  EXPECT_EQ(core.IsNumericFeatureId(nullptr), 1);  // a null keyword is id 0
  EXPECT_EQ(core.IsNumericFeatureId(u"Duplex"), 0);
}

TEST_F(FeatureListTest, OneCoreCallPerFeatureThenCopies) {
  char16_t** out = nullptr;
  int32_t count = 0;
  ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, u"Duplex", &out, &count, 1), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"None", u"LongEdge", u"ShortEdge"}));
  ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, u"Duplex", &out, &count, 1), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"None", u"LongEdge", u"ShortEdge"}));
  ASSERT_EQ(list.GetOptionDisplayNames(&core, &kOwner, u"Duplex", &out, &count), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"Off", u"Long Edge", u"Short Edge"}));
  EXPECT_EQ(core.enumOptionsCalls, 1);
  EXPECT_EQ(core.enumNamesCalls, 1);

  // Letter case makes another cache entry for the getters.
  ASSERT_EQ(list.GetOptionDisplayNames(&core, &kOwner, u"duplex", &out, &count), kCoreNotFound);
  EXPECT_EQ(core.enumOptionsCalls, 2);
  EXPECT_EQ(list.size(), 1);

  // Without a core helper or owner a miss is 5; a hit does not need them.
  EXPECT_EQ(list.GetOptionKeywords(nullptr, &kOwner, u"Other", &out, &count, 0), kCoreFailed);
  EXPECT_EQ(list.GetOptionKeywords(&core, nullptr, u"Other", &out, &count, 0), kCoreFailed);
  ASSERT_EQ(list.GetOptionKeywords(nullptr, nullptr, u"Duplex", &out, &count, 0), 0);
  Take(out, count);
}

TEST_F(FeatureListTest, MissingDisplayNamesFallBackOrLeaveFeatureEmpty) {
  char16_t** out = nullptr;
  int32_t count = 0;
  // One option: its keyword stands in for its name.
  ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, u"Staple", &out, &count, 0), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"Auto"}));
  ASSERT_EQ(list.GetOptionDisplayNames(&core, &kOwner, u"Staple", &out, &count), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"Auto"}));
  // Two options: cached without options; the first answer is the core's own list.
  ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, u"Punch", &out, &count, 0), 0);
  EXPECT_EQ(Take(out, count).size(), 2u);
  ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, u"Punch", &out, &count, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(core.enumOptionsCalls, 2);
}

TEST_F(FeatureListTest, SetDisplayNamesIgnoresCaseChecksCountStopsAtEmpty) {
  char16_t** out = nullptr;
  int32_t count = 0;
  ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, u"Duplex", &out, &count, 0), 0);
  Take(out, count);
  char16_t a[] = u"Aus", b[] = u"", c[] = u"Kurze Kante";
  char16_t* names[] = {a, b, c};
  EXPECT_EQ(list.SetOptionDisplayNames(u"Missing", names, 3), kFeatureNotCached);
  EXPECT_EQ(list.SetOptionDisplayNames(u"DUPLEX", names, 2), kCoreFailed);
  ASSERT_EQ(list.GetOptionDisplayNames(&core, &kOwner, u"Duplex", &out, &count), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"Off", u"Long Edge", u"Short Edge"}));  // unchanged
  EXPECT_EQ(list.SetOptionDisplayNames(u"DUPLEX", names, 3), kCoreOutOfMemory);
  ASSERT_EQ(list.GetOptionDisplayNames(&core, &kOwner, u"Duplex", &out, &count), 0);
  EXPECT_EQ(Take(out, count), (std::vector<std::u16string>{u"Aus", u"", u"Short Edge"}));
}

TEST(FeatureListGrowth, ManyFeaturesKeepTheirOrder) {
  RecordingCoreHelper core;
  CJXFeatureList list;
  for (int i = 0; i < 40; ++i) {
    std::string n = "F" + std::to_string(i);
    std::u16string k(n.begin(), n.end());
    core.features[k] = {{u"A", u"B", u"C", u"D", u"E"}, {u"a", u"b", u"c", u"d", u"e"}};
    char16_t** out = nullptr;
    int32_t count = 0;
    ASSERT_EQ(list.GetOptionKeywords(&core, &kOwner, k.c_str(), &out, &count, 0), 0);
    Take(out, count);
  }
  ASSERT_EQ(list.size(), 40);
  EXPECT_EQ(std::u16string(list.at(39)->keyword), u"F39");
  EXPECT_EQ(list.at(39)->count, 5);
  EXPECT_GT(list.at(39)->capacity, list.at(39)->count);  // one slot always free
}

namespace {

JXFeatureCatalog* Catalog(const std::vector<std::pair<const char16_t*, std::vector<std::pair<const char16_t*, const char16_t*>>>>& features) {
  auto* catalog = new JXFeatureCatalog;
  for (const auto& [keyword, options] : features) {
    auto* e = new JXFeatureCatalogEntry;
    e->keyword = NewListText(keyword);
    e->optionCount = int(options.size());
    e->options = new JXFeatureOptionPair[options.size()];
    for (size_t i = 0; i < options.size(); ++i) {
      e->options[i].keyword = options[i].first ? NewListText(options[i].first) : nullptr;
      e->options[i].displayName = options[i].second ? NewListText(options[i].second) : nullptr;
    }
    catalog->entries.push_back(e);
  }
  return catalog;
}

std::string ReadFile(const std::u16string& path) {
  std::ifstream in(platform::MapWindowsPath(path).value(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Utf16LeWithCrLf(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    if (c == '\n') out += std::string("\r\0", 2);
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace

TEST(FeatureCatalogReport, ComparisonLogIsUtf16Text) {
  tovtest::TempRoot root;
  CreateDirectoryW(u"C:\\Temp", nullptr);
  JXFeatureCatalog* sheet = Catalog({{u"PaperSize", {{u"A4", u"A4"}}},
                                     {u"Duplex", {{u"None", u"Off"}, {u"Long", u"Long edge"}}},
                                     {u"Staple", {{u"One", u"One staple"}, {nullptr, nullptr}}},
                                     {u"Fold", {}}});
  JXFeatureCatalog* gpd = Catalog({{u"Duplex", {{u"None", u"Off"}, {u"Long", nullptr}}},
                                   {u"Staple", {{u"One", u"Single"}}}});
  EXPECT_EQ(CompareFeatureCatalogs(sheet, gpd, u"C:\\Temp\\compare.log", 1), 0);
  std::string expected =
      "Compairing Document Properties features from OEMUI with GPDPPDHelper \n"
      "\nCompairing feature \"Duplex\" \n----------------------------------------\n"
      "Option Name \"Long\":  OEMUI display string \"Long edge\", is not available in GPDPPDHelper. \n"
      "\nResult= FAIL.\n"
      "\nCompairing feature \"Staple\" \n----------------------------------------\n"
      "Option Name \"One\":  OEMUI DS \"One staple\", doesn't match with GPDPPDHelper DS  \"Single\". \n"
      "\n                            Result= SUCCESS.\n"  // a null keyword after the mismatch resets the flag
      "\nCompairing feature \"Fold\" \n----------------------------------------\n"
      "Feature Fold is not present in the GPDPPDHelper. \n"
      "\n----------------------------------------\n"
      "Final Result Success= 1, Failure = 1. \n";
  EXPECT_EQ(ReadFile(u"C:\\Temp\\compare.log"), Utf16LeWithCrLf(expected));
  EXPECT_EQ(CompareFeatureCatalogs(sheet, gpd, u"C:\\NoSuchFolder\\x\\compare.log", 2), 0);
  FreeFeatureCatalog(sheet);
  FreeFeatureCatalog(gpd);
}

TEST(FeatureCatalogReport, XmlExportPassesXmllint) {
  tovtest::TempRoot root;
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  CreateDirectoryW(u"C:\\Temp", nullptr);
  JXFeatureCatalog* catalog =
      Catalog({{u"Duplex", {{u"None", u"Off"}, {nullptr, nullptr}, {u"Long", u"Long \"edge\" & <more>"}}},
               {u"PaperSize", {}}});
  ExportFeatureCatalogXml(catalog, u"C:\\Temp\\catalog.xml");
  FreeFeatureCatalog(catalog);
  std::string xml = ReadFile(u"C:\\Temp\\catalog.xml");
  EXPECT_EQ(xml.rfind("<?xml version='1.0' encoding='UTF-8'?>", 0), 0u);
  EXPECT_NE(xml.find("<GPDString>Long</GPDString><DisplayString>Long \"edge\" &amp; &lt;more&gt;</DisplayString>"),
            std::string::npos)
      << xml;
  std::string command = "xmllint --noout '" + platform::MapWindowsPath(u"C:\\Temp\\catalog.xml").value() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  CoUninitialize();
}

TEST_F(FeatureListTest, RootObjectReadsDisplayNamesThroughItsCache) {
  CJXCommon common;
  char16_t* value = nullptr;
  ASSERT_EQ(common.GetFeatureOptionValue(&core, u"Duplex", u"longedge", &value), kCoreOk);
  EXPECT_EQ(std::u16string(value), u"Long Edge");
  delete[] reinterpret_cast<BYTE*>(value);
  EXPECT_EQ(common.GetFeatureOptionValue(&core, u"Duplex", u"Booklet", &value), kCoreOptionTextIsResourceId);
  EXPECT_EQ(common.GetFeatureOptionValue(&core, u"Unknown", u"A", &value), kCoreFailed);
  EXPECT_EQ(common.GetFeatureOptionValue(nullptr, u"Duplex", u"None", &value), kCoreFailed);
  EXPECT_EQ(core.enumOptionsCalls, 2);  // Duplex once, Unknown once

  // New names from the core replace the cached ones.
  core.features[u"Duplex"].names = {u"Aus", u"Lange Kante", u"Kurze Kante"};
  EXPECT_EQ(common.RefreshOptionDisplayNames(&core, u"Duplex"), kCoreOk);
  ASSERT_EQ(common.GetFeatureOptionValue(&core, u"Duplex", u"ShortEdge", &value), kCoreOk);
  EXPECT_EQ(std::u16string(value), u"Kurze Kante");
  delete[] reinterpret_cast<BYTE*>(value);
  EXPECT_EQ(common.RefreshOptionDisplayNames(nullptr, u"Duplex"), kCoreFailed);
  EXPECT_EQ(common.RefreshOptionDisplayNames(&core, u"Missing"), kCoreNotFound);
}

}  // namespace feature_list_test
