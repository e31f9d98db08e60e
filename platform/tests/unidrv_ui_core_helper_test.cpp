// The core driver's helper over a description file.
#include <gtest/gtest.h>

#include <string>

#include "test_root.h"
#include "win32/unidrv_oemui.h"
#include "win32/unidrv_ui.h"

namespace {

// Takes one helper through listing, reading, writing and reference counting in that order; the
// later reads depend on the selections the earlier calls left.
TEST(UnidrvCoreHelper, ListsFeaturesAndKeepsSelections) {
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("gpd/recdevice.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  IPrintCoreHelper* core = platform::CreateGpdCoreHelper(gpd, {{"Duplex", "VERTICAL"}});
  ASSERT_NE(core, nullptr);
  // dmDriverExtra stays 0, so this record has no driver area from which a selection could be read.
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;

  PCSTR* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(core->EnumFeatures(&features, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(features[0], "PaperSize");
  EXPECT_STREQ(features[2], "Duplex");
  PCSTR* options = nullptr;
  ASSERT_EQ(core->EnumOptions("Duplex", &options, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(options[1], "VERTICAL");
  EXPECT_NE(core->EnumOptions("Staple", &options, &count), S_OK);

  PCSTR option = nullptr;
  ASSERT_EQ(core->GetOption(&dm, sizeof dm, "Duplex", &option), S_OK);
  EXPECT_STREQ(option, "VERTICAL");
  ASSERT_EQ(core->GetOption(&dm, sizeof dm, "PaperSize", &option), S_OK);
  EXPECT_STREQ(option, "CARD");

  // A batch with one unknown option changes nothing; keywords are exact.
  PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "NONE"}, {"PaperSize", "card"}};
  // Both start at 9, so the 0 read back below must have been written by the refused call.
  DWORD written = 9, result = 9;
  EXPECT_NE(core->SetOptions(&dm, sizeof dm, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(core->GetOption(&dm, sizeof dm, "Duplex", &option), S_OK);
  EXPECT_STREQ(option, "VERTICAL");
  // With a count of 1 only the valid first pair goes in, and Duplex moves to NONE.
  EXPECT_EQ(core->SetOptions(&dm, sizeof dm, FALSE, pairs, 1, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  ASSERT_EQ(core->GetOption(&dm, sizeof dm, "Duplex", &option), S_OK);
  EXPECT_STREQ(option, "NONE");

  // The helper answers for its own interface only.
  void* same = nullptr;
  ASSERT_EQ(core->QueryInterface(IID_IPrintCoreHelper, &same), S_OK);
  EXPECT_EQ(same, static_cast<void*>(core));
  // The query above took a reference, so the count falls from 2 to 1 and core stays usable.
  EXPECT_EQ(core->Release(), 1u);
  // same still holds the earlier pointer, so the null check shows that a refused query clears it.
  EXPECT_EQ(core->QueryInterface(IID_IPrintOemDriverUI, &same), E_NOINTERFACE);
  EXPECT_EQ(same, nullptr);

  EXPECT_EQ(core->AddRef(), 2u);
  EXPECT_EQ(core->Release(), 1u);
  // This drops the last reference; core must not be used afterwards.
  EXPECT_EQ(core->Release(), 0u);
}

}  // namespace
