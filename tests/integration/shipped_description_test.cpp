// The description files the package ships name each option the way the
// modules that read it compare it: an option keyword the render plug-in does
// not know reads as no choice at all (a 3 x 3 poster printed as 2 x 2, a
// PCL XL queue taken for one of no page language).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/gpd.h"

namespace shipped_description {
namespace {

struct Named {
  const char* feature;
  std::set<std::string> names;  // every keyword the reader compares with
};

// The settings read by option keyword, with the keywords they are compared
// with, whether the file declares them as a feature or as a driver keyword.
const Named kNamed[] = {
    {"JXPosterPrintingOption", {"POSTER_2", "POSTER_3", "POSTER_4", "POSTER_5"}},
    {"JXPDLType", {"INVALID_PDL", "PDL_PCL5", "PDL_PCL6", "PDL_PS", "PDL_PCL3", "PDL_JXGL2"}},
    {"JXColorMode", {"INVALID_COLOR_MODE", "MONOCHROME_MODE", "COLOR_MODE"}},
    {"JXMaxResolution", {"PDM_INVALID_RESOLUTION", "PDM_150DPI", "PDM_300DPI", "PDM_600DPI", "PDM_1200DPI"}},
    {"JXPJLEncoding", {"INVALID_JXENCODING", "UTF8", "7bitEncoding", "8bitEncoding", "UTF8Subset"}},
    {"DynamicRender", {"AUTODEVICE", "COLORDEVICE", "MONODEVICE"}},
};

std::vector<std::filesystem::path> ShippedDescriptions() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TOV_PACKAGE_DIR))
    if (entry.path().extension() == ".gpd") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ShippedDescription, EveryOptionIsNamedAsItsReaderNamesIt) {
  const auto files = ShippedDescriptions();
  ASSERT_FALSE(files.empty());
  bool posters = false;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::string error;
    const auto gpd = platform::GpdFile::Load(file, &error);
    ASSERT_TRUE(gpd) << error;
    for (const Named& n : kNamed) {
      if (const platform::GpdFeature* feature = gpd->FindFeature(n.feature)) {
        posters = posters || std::string(n.feature) == "JXPosterPrintingOption";
        for (const platform::GpdOption& o : feature->options)
          EXPECT_TRUE(n.names.count(o.keyword)) << n.feature << " has the option " << o.keyword;
        EXPECT_TRUE(n.names.count(feature->defaultOption)) << n.feature << " defaults to " << feature->defaultOption;
      }
      if (const auto keyword = gpd->Keyword(n.feature)) {
        EXPECT_TRUE(n.names.count(*keyword)) << n.feature << " is " << *keyword;
      }
    }
  }
  // The colour office's posters are among the files.
  EXPECT_TRUE(posters);
}

}  // namespace
}  // namespace shipped_description
