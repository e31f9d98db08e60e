// Queue and form queries of the root object over a real queue and the core
// UI helper of its description file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "foundation/vorla_app_flags.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "settings/coreui/core_gpd_helper.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// Asks the root object CJXCommon about forms, custom paper and its helper objects, using a real
// installed queue. Helper builds a core UI helper from a description file and a zeroed DEVMODEW,
// with the paper size as the one option that varies between tests. The fixture keeps the
// description and the buffer as members, so they last as long as the helpers a test makes. The
// final test stands apart and needs no queue.
class QueueQueriesTest : public ::testing::Test {
 protected:
  QueueQueriesTest() {
    // EXPECT and not ASSERT, because a constructor cannot use the return statement inside ASSERT.
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer = queue_.printer();
  }
  ~QueueQueriesTest() override {
    // The body runs before the members are destroyed, so the queue and this thread's store
    // connection are closed while the temporary root still exists.
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  // A core helper whose paper size is `paper`.
  std::unique_ptr<CoreGPDPPDHelper> Helper(const char* paper) {
    std::string error;
    gpd = platform::GpdFile::Load(tovtest::DataFile("custom_paper.gpd"), &error);
    EXPECT_TRUE(gpd) << error;
    IPrintCoreHelper* core = platform::CreateGpdCoreHelper(gpd, {{"PaperSize", paper}});
    // The public structure and the driver's private bytes lie in one block. Each call to Helper
    // fills this same member again.
    image.assign(sizeof(DEVMODEW) + kJXStoredSize, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
    // The two sizes have to add up to the buffer length that is passed on below.
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kJXStoredSize;
    auto helper = std::make_unique<CoreGPDPPDHelper>(core, dm, DWORD(image.size()), printer, u"Office", nullptr);
    // Gives up the reference from the creation, and only after the helper has been handed the
    // object.
    core->Release();
    return helper;
  }
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;
  std::shared_ptr<const platform::GpdFile> gpd;
  std::vector<BYTE> image;
};

TEST_F(QueueQueriesTest, FormSizesInTenthsOfAMillimetre) {
  CJXCommon common;
  int32_t width = 0, height = 0;
  EXPECT_EQ(common.GetFormDimensions(printer, u"A4", &width, &height), 1);
  // Tenths of a millimetre: A4 is 210 by 297 mm, hence 2100 by 2970.
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(height, 2970);
  EXPECT_EQ(common.GetFormDimensions(printer, u"No such form", &width, &height), 0);
  EXPECT_EQ(common.GetFormDimensions(nullptr, u"A4", &width, &height), 0);
}

TEST_F(QueueQueriesTest, CustomSizeOnlyWhenSelected) {
  CJXCommon common;
  int32_t size[2] = {};
  auto custom = Helper("CUSTOMSIZE");
  EXPECT_TRUE(common.IsCustomPaperSizeSelected(custom.get(), u"Letter", size));
  // The size comes from the named form: Letter is 8.5 by 11 inches, that is 215.9 by 279.4 mm,
  // hence 2159 by 2794.
  EXPECT_EQ(size[0], 2159);
  EXPECT_EQ(size[1], 2794);
  EXPECT_FALSE(common.IsCustomPaperSizeSelected(custom.get(), u"No such form", size));
  EXPECT_FALSE(common.IsCustomPaperSizeSelected(custom.get(), nullptr, size));
  // A fresh object, so no earlier answer can carry over.
  CJXCommon other;
  auto letter = Helper("LETTER");
  EXPECT_FALSE(other.IsCustomPaperSizeSelected(letter.get(), u"Letter", size));
  EXPECT_FALSE(other.IsCustomPaperSizeSelected(nullptr, u"Letter", size));
}

TEST_F(QueueQueriesTest, PaperUtilityKeepsTheFirstPrinterAndAppFlagsAreMadeOnce) {
  CJXCommon common;
  CPaperUtility* paper = common.GetPaperUtility(nullptr);
  ASSERT_NE(paper, nullptr);
  // The first call decides: a later call with a real printer returns the same object, which still
  // has no printer and no forms. Loading forms therefore takes a second CJXCommon.
  EXPECT_EQ(common.GetPaperUtility(printer), paper);
  EXPECT_EQ(paper->printer(), nullptr);
  EXPECT_TRUE(paper->forms().empty());

  CJXCommon withQueue;
  CPaperUtility* loaded = withQueue.GetPaperUtility(printer);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->printer(), printer);
  EXPECT_FALSE(loaded->forms().empty());

  CVorlaAppFlags* flags = common.GetAppFlags();
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(common.GetAppFlags(), flags);
}

TEST(ModuleVersion, ModuleWithoutVersionLeavesTheTextsUnchanged) {
  std::u16string longText = u"keep", shortText = u"keep";
  // On failure both texts keep what the caller put in them.
  EXPECT_FALSE(GetModuleVersionStrings(longText, shortText));
  EXPECT_EQ(longText, u"keep");
  EXPECT_EQ(shortText, u"keep");
}

}  // namespace
