// The second-pass instructions of a model read from a helper XML file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "render/job/manual_duplex.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

// The fixture copied into the system root, by its Windows path.
std::u16string FixturePath() {
  const std::u16string windows = u"C:\\Helper\\manual_duplex_helper.xml";
  const std::string linux = platform::MapWindowsPath(windows).value();
  std::filesystem::create_directories(std::filesystem::path(linux).parent_path());
  std::filesystem::copy_file(tovtest::DataFile("manual_duplex_helper.xml"), linux,
                             std::filesystem::copy_options::overwrite_existing);
  return windows;
}

TEST(ManualDuplexItems, TheModelsEntriesFillTheirRowsAndVariants) {
  tovtest::TempRoot root;
  ManualDuplexInstructions table;
  ASSERT_TRUE(ReadManualDuplexDialogItems(FixturePath().c_str(), u"TOV Office 4000", &table));
  // Face down without rotation: the rows' own numbers.
  EXPECT_EQ(table.table[0][0][0], 1);
  EXPECT_EQ(table.table[0][0][1], 11);
  EXPECT_EQ(table.table[1][0][1], 22);
  EXPECT_EQ(table.table[2][0][0], 3);
  EXPECT_EQ(table.table[2][0][1], 33);
  EXPECT_EQ(table.table[0][3][1], 41);  // face up, rotated
  EXPECT_EQ(table.table[1][3][1], 0);   // an unknown variant stores nothing
}

TEST(ManualDuplexItems, ModelWithoutEntriesOrGroupAndUnreadableFiles) {
  tovtest::TempRoot root;
  ManualDuplexInstructions table;
  EXPECT_TRUE(ReadManualDuplexDialogItems(FixturePath().c_str(), u"TOV Card 100", &table));
  EXPECT_EQ(table.table[0][0][1], 0);
  EXPECT_FALSE(ReadManualDuplexDialogItems(FixturePath().c_str(), u"TOV Other", &table));
  EXPECT_FALSE(ReadManualDuplexDialogItems(u"C:\\Helper\\missing.xml", u"TOV Office 4000", &table));
  EXPECT_FALSE(ReadManualDuplexDialogItems(FixturePath().c_str(), u"", &table));
}

}  // namespace
