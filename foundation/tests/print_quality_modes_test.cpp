/*
 * Checks the list of print quality modes built from the answers a device has cached in its queue,
 * and the resolution looked up for a mode. Each test creates a Device with a queue of its own,
 * stores resolution codes and display tags as printer data, builds the list and compares it as
 * keyword and dpi pairs. The list belongs to the caller and goes back through FreeFeatureInfoArray
 * together with its length.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/print_quality_modes.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace print_quality_modes_test {

namespace {

struct Device {
  // Stands before `queue` so that the root outlives the queue installed under it.
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue`
  Device() {
    // EXPECT and not ASSERT, because a failed ASSERT returns from the function with an expression
    // that a constructor may not use.
    EXPECT_TRUE(queue.Install(tovtest::QueueSetup()));
    printer = queue.printer();
  }
  void Answer(const char16_t* key, DWORD word) {
    SetPrinterDataExW(printer, u"PrinterDriverData\\BidiCache", key, REG_DWORD, reinterpret_cast<BYTE*>(&word), 4);
  }
};

using Options = std::vector<std::pair<std::u16string, int32_t>>;  // keyword, dpi (0 = no value)

// Copies the keywords into strings, so the result stays valid after the list is freed. A null
// value pointer becomes 0, which makes a mode without a resolution comparable.
Options OptionsOf(const FeatureInfo& info) {
  Options out;
  for (int32_t i = 0; i < info.count; ++i)
    out.emplace_back(info.optionKeywords[i], info.optionValues[i] ? *info.optionValues[i] : 0);
  return out;
}

// A string must not be built from a null pointer, so null becomes a visible marker that equals no
// expected keyword.
std::u16string Text(const char16_t* t) { return t ? t : u"<null>"; }

}  // namespace

TEST(PrintQualityModes, BuiltInListWhenTheDevicePublishesNothing) {
  Device d;
  FeatureInfo** list = nullptr;
  int32_t length = 0;
  ASSERT_EQ(BuildPrintQualityModeList(d.printer, &list, &length), 1);
  ASSERT_EQ(length, 1);
  EXPECT_EQ(OptionsOf(*list[0]), (Options{{u"PQGroup_NORMAL_PC", 600}, {u"PQGroup_BEST_PC", 600},
                                          {u"PQGroup_MAX_PC", 1200}, {u"PQGroup_DRAFT_PC", 300}}));
  EXPECT_EQ(list[0]->featureName, nullptr);
  EXPECT_EQ(list[0]->defaultOption, nullptr);
  EXPECT_EQ(GetPrintQualityModeResolution(d.printer, u"PQGroup_MAX_PC", list[0]), 1200);
  // Keywords are matched with letter case, and a miss gives 0 instead of an error.
  EXPECT_EQ(GetPrintQualityModeResolution(d.printer, u"pqgroup_max_pc", list[0]), 0);
  FreeFeatureInfoArray(list, length);
  // Freeing also clears the caller's pointer, so the list cannot be used again by mistake.
  EXPECT_EQ(list, nullptr);
}

TEST(PrintQualityModes, PublishedModesInTheFixedOrderWithTheirDefault) {
  Device d;
  // Code 2 yields 300 dpi. The keyword comes from the display tag and not from the answer's name:
  // the draft answer with tag 3020 is listed as PQGroup_QUICKDRAFT_PC.
  d.Answer(u"PQ_DRAFT_RESOLUTION", 2);
  d.Answer(u"PQ_DRAFT_DISPLAY_TAG", 3020);
  d.Answer(u"PQ_NORMAL_RESOLUTION", 5);  // no known resolution: listed without a value
  d.Answer(u"PQ_NORMAL_DISPLAY_TAG", 3035);
  d.Answer(u"PQ_BEST_RESOLUTION", 0);    // a tag without resolution is no mode
  d.Answer(u"PQ_BEST_DISPLAY_TAG", 1004);
  d.Answer(u"PQ_MAX_RESOLUTION", 4);
  d.Answer(u"PQ_MAX_DISPLAY_TAG", 7777);  // a tag of no group adds nothing
  FeatureInfo** list = nullptr;
  int32_t length = 0;
  ASSERT_EQ(BuildPrintQualityModeList(d.printer, &list, &length), 1);
  EXPECT_EQ(OptionsOf(*list[0]), (Options{{u"PQGroup_QUICKDRAFT_PC", 300}, {u"PQGroup_STANDARD_PC", 0}}));
  EXPECT_EQ(Text(list[0]->featureName), u"PrintQualityGroup");
  EXPECT_EQ(Text(list[0]->defaultOption), u"PQGroup_STANDARD_PC");
  FreeFeatureInfoArray(list, length);
}

TEST(PrintQualityModes, CustomSlotsFollowTheirModeNumbers) {
  Device d;
  d.Answer(u"PQ_CUSTOM1_PQMODE", 1);
  d.Answer(u"PQ_CUSTOM2_PQMODE", 6);
  d.Answer(u"PQ_CUSTOM3_PQMODE", 7);
  d.Answer(u"PQ_CUSTOM1_RESOLUTION", 1);
  d.Answer(u"PQ_CUSTOM1_DISPLAY_TAG", 21);
  d.Answer(u"PQ_CUSTOM2_RESOLUTION", 2);
  d.Answer(u"PQ_CUSTOM2_DISPLAY_TAG", 21);
  d.Answer(u"PQ_CUSTOM3_RESOLUTION", 4);
  d.Answer(u"PQ_CUSTOM3_DISPLAY_TAG", 22);
  int index = -1;
  EXPECT_EQ(FindCustomPQModeIndex(d.printer, 7, &index), 1);
  // The index counts from zero: mode number 7 is stored in custom slot 3, so it is 2. A number
  // that no slot holds, such as 9, returns 0.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(FindCustomPQModeIndex(d.printer, 9, &index), 0);
  FeatureInfo** list = nullptr;
  int32_t length = 0;
  ASSERT_EQ(BuildPrintQualityModeList(d.printer, &list, &length), 1);
  // High speed reads custom 2, toner save custom 3, custom 3 itself its own slot.
  EXPECT_EQ(OptionsOf(*list[0]), (Options{{u"PQGroup_JXHIGHSPEED_PC", 300}, {u"PQGroup_JXTONERSAVE_PC", 1200},
                                          {u"PQGroup_JXCOLORSAVE_PC", 1200}}));
  EXPECT_EQ(Text(list[0]->defaultOption), u"PQGroup_JXHIGHSPEED_PC");
  FreeFeatureInfoArray(list, length);

  // Without a list the resolution is found from the queue's own answers. A mode the device does
  // not publish gives 0, even PQGroup_DRAFT_PC, which the built-in list would have.
  EXPECT_EQ(GetPrintQualityModeResolution(d.printer, u"PQGroup_JXHIGHSPEED_PC", nullptr), 300);
  EXPECT_EQ(GetPrintQualityModeResolution(d.printer, u"PQGroup_JXCOLORSAVE_PC", nullptr), 1200);
  EXPECT_EQ(GetPrintQualityModeResolution(d.printer, u"PQGroup_DRAFT_PC", nullptr), 0);
  EXPECT_EQ(GetPrintQualityModeResolution(d.printer, u"Nothing", nullptr), 0);
  EXPECT_FALSE(IsEconoModeResolutionSupported(d.printer));
  d.Answer(u"PQ_ECONOMODE_RESOLUTION", 3);
  EXPECT_TRUE(IsEconoModeResolutionSupported(d.printer));
}

}  // namespace print_quality_modes_test
