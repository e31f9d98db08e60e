// Pre-configured document items and option items applied through the core UI
// helper of a real queue whose description file answers the device's
// capability lists.
#include "settings/preconfig/apply_document_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "settings/coreui/core_gpd_helper.h"
#include "settings/devmode/private_feature_keywords.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// Builds one complete setup per test: an installed queue, a core helper over the same description
// file, and a device mode with its private block behind it. The tests store items through Put, run
// the code under test, and read the outcome through Selected, Field and Stored.
class DocumentItemsTest : public ::testing::Test {
 protected:
  DocumentItemsTest() {
    platform::DriverPackage package;
    package.dataFile = u"document_items.gpd";
    package.sourceFiles = {tovtest::DataFile("document_items.gpd")};
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup().Package(package)));
    printer = queue_.printer();
    std::string error;
    gpd = platform::GpdFile::Load(tovtest::DataFile("document_items.gpd"), &error);
    EXPECT_TRUE(gpd) << error;
    core = platform::CreateGpdCoreHelper(gpd);
    // One buffer holds the public structure followed by the driver's private bytes. dm and helper
    // work on this memory, so the vector must not be resized later.
    image.resize(sizeof(DEVMODEW) + kJXStoredSize);
    dm = reinterpret_cast<DEVMODEW*>(image.data());
    dm->dmSize = sizeof(DEVMODEW);
    // The extra size must match what was allocated behind the public part, because the private
    // block is reached through it.
    dm->dmDriverExtra = kJXStoredSize;
    dm->dmPaperSize = 1;
    // Comes after the fields of dm are filled in, as the helper is given the device mode and its
    // full size here.
    helper = std::make_unique<CoreGPDPPDHelper>(core, dm, DWORD(image.size()), printer, u"Office", nullptr);
    EXPECT_NE(helper->GetPrivateDevMode(), nullptr);
    config.pdlType = kPdlPcl6;
  }
  ~DocumentItemsTest() override {
    // The helper was built on core, so it goes before core is released; the queue is closed before
    // the thread's store connection.
    helper.reset();
    if (core) core->Release();
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  // Returns the option the core helper holds for a feature, or an empty text if it has none.
  std::u16string Selected(const char16_t* feature) {
    char16_t* option = nullptr;
    if (helper->GetOption(feature, &option, -1, 0) != kCoreOk) return u"";
    std::u16string s = option;
    // The option comes back as an array of BYTE, so it is deleted as one.
    delete[] reinterpret_cast<BYTE*>(option);
    return s;
  }
  // Stores a text under a key of the queue's printer data. The size counts the terminator: "NONE"
  // takes (4 + 1) * 2 = 10 bytes. A failed ASSERT leaves this helper, not the calling test.
  void Put(const char16_t* key, const char16_t* name, const std::u16string& value) {
    ASSERT_EQ(SetPrinterDataExW(printer, key, name, REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str())),
                                DWORD((value.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  // Tells whether an option item is still in the queue's store, which is how the tests see that
  // applying an item deleted it.
  bool Stored(const char16_t* name) {
    std::u16string value;
    return GetPrinterDataExStringAlloc(printer, kDMCOptItemsKey, name, value);
  }
  // Finds the field by name and reads it at its declared width, 16 or 32 bits. EXPECT is used
  // because ASSERT cannot be used in a function that returns a value.
  LONG Field(const char* name) {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    EXPECT_NE(f, nullptr) << name;
    JXBlock b = helper->GetPrivateDevMode()->View();
    return f->kind == JXFieldKind::I16 ? b.I16(f->offset) : b.I32(f->offset);
  }
  // Changes the private block directly, without the core helper's options, so a test can set a
  // starting state that no item has produced.
  void SetField(const char* name, LONG v) {
    const JXFieldInfo* f = FindJXPrivateDevModeField(name);
    ASSERT_NE(f, nullptr) << name;
    JXBlock b = helper->GetPrivateDevMode()->View();
    if (f->kind == JXFieldKind::I16) b.SetI16(f->offset, SHORT(v));
    else b.SetI32(f->offset, v);
  }

  // Members are destroyed in reverse order, so root, declared first, outlives the queue and the
  // objects after it.
  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;
  std::shared_ptr<const platform::GpdFile> gpd;
  IPrintCoreHelper* core = nullptr;
  std::vector<BYTE> image;
  DEVMODEW* dm = nullptr;
  std::unique_ptr<CoreGPDPPDHelper> helper;
  CJXDMCConfig config;
};

// Each row gives pages per sheet, orientation, duplex mode and the expected flip. Changing one
// input can turn the result: 1, 1, 2 gives 0, while two pages per sheet, orientation 2 or duplex 3
// each give 1. Duplex 0 and 1 give no flip, and orientation 0 gives 1 for both duplex modes 2 and
// 3.
TEST(DuplexFlip, FollowsOrientationPagesPerSheetAndBindingEdge) {
  struct Case {
    LONG n, orientation, duplex;
    int flip;
  } cases[] = {
      {2, 1, 2, 1}, {1, 1, 2, 0}, {1, 1, 1, 0}, {4, 1, 2, 1}, {1, 2, 2, 1}, {4, 2, 2, 0},
      {2, 1, 3, 0}, {1, 1, 3, 1}, {1, 2, 3, 0}, {1, 0, 2, 1}, {1, 0, 3, 1}, {2, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << "," << c.orientation << "," << c.duplex);
    EXPECT_EQ(ComputeDuplexFlip(c.n, c.orientation, c.duplex), c.flip);
  }
}

TEST_F(DocumentItemsTest, CapabilityNumbersComeFromTheDeviceLists) {
  DWORD bin = 0, media = 0;
  // The names differ in case from the device's spelling on purpose: trayext2 and TrayExt2 must
  // lead to the same bin, 258.
  EXPECT_TRUE(FindInputBinIndex(helper.get(), u"trayext2", &bin));
  EXPECT_EQ(bin, 258u);
  EXPECT_TRUE(FindInputBinIndex(helper.get(), u"TrayExt3", &bin));
  EXPECT_EQ(bin, 259u);
  EXPECT_FALSE(FindInputBinIndex(helper.get(), u"Tray9", &bin));
  EXPECT_TRUE(FindMediaTypeIndex(helper.get(), u"GLOSSY", &media));
  EXPECT_EQ(media, 3u);
  EXPECT_TRUE(FindMediaTypeIndex(helper.get(), u"HEAVY", &media));
  EXPECT_EQ(media, 257u);  // the first number above the user base
  EXPECT_EQ(FindPaperSizeIndex(helper.get(), u"8_5X13"), 257u);
  // Display names are compared without regard to case.
  EXPECT_EQ(FindPaperSizeIndex(helper.get(), u"Oficio_216x340mm"), 258u);
  // The paper size lookup has no separate success flag; 0 is its answer for an unknown name.
  EXPECT_EQ(FindPaperSizeIndex(helper.get(), u"B5"), 0u);
}

// An item that matches the current selection has nothing left to do and is deleted from the store,
// as Duplex is here. PaperSize matches too, yet must stay.
TEST_F(DocumentItemsTest, OptionAlreadyInEffectLeavesTheStoreButPaperSizeStays) {
  Put(kDMCOptItemsKey, u"Duplex", u"NONE");
  Put(kDMCOptItemsKey, u"PaperSize", u"LETTER");
  Put(kDMCOptItemsKey, u"MediaType", u"GLOSSY");
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_FALSE(Stored(u"Duplex"));
  EXPECT_TRUE(Stored(u"PaperSize"));
  EXPECT_EQ(Selected(u"PaperSize"), u"LETTER");
  // A media type not yet in effect is applied and kept for the next time.
  EXPECT_TRUE(Stored(u"MediaType"));
  EXPECT_EQ(Selected(u"MediaType"), u"GLOSSY");
  // Choosing the media type through the core helper must also reach the private block, for first
  // and other pages alike; GLOSSY has number 3 in the device list.
  EXPECT_EQ(Field("FirstPageMediaType"), 3);
  EXPECT_EQ(Field("OtherPagesMediaType"), 3);
}

// The unlocked pass runs first and deletes the item, so the loop stores it anew for the locked
// pass.
TEST_F(DocumentItemsTest, FeatureInEffectStaysWhileTheQualityGroupIsLocked) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    Put(kDMCOptItemsKey, u"Stapling", u"None");
    if (locked) Put(kDMCLockPrintingKey, u"PrintQualityGroup", u"Lock");
    ApplyDMCOptItems(config, helper.get(), 0);
    EXPECT_EQ(Stored(u"Stapling"), locked);
  }
  // The lock from the loop is still in the store. A changed value is applied all the same, so the
  // lock affects the deletion and not the selection.
  Put(kDMCOptItemsKey, u"Stapling", u"OneStaple");
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_EQ(Selected(u"Stapling"), u"OneStaple");
}

// First a grey color mode is stored while the private grey setting is off, and both selections
// must stay as they were. With the setting on, the grey option item takes effect.
TEST_F(DocumentItemsTest, GreyOptionsApplyOnlyWhenGreyPrintingIsOn) {
  Put(kDMCOptItemsKey, u"ColorMode", u"CMYKGray");
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_EQ(Selected(u"ColorMode"), u"Color24");
  EXPECT_EQ(Selected(u"JXPrintInGrayScale"), u"False");

  SetField("PrintInGrayscale", 1);
  Put(kDMCOptItemsKey, u"PrintColorAsGrayOptions", u"True");
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_EQ(Selected(u"JXPrintInGrayScale"), u"True");
  EXPECT_EQ(Selected(u"ColorMode"), u"Color24");  // its first option
}

// Starts with conflicting duplex settings, 1 in the private block and VERTICAL in the store, to
// show that booklet printing overrides both.
TEST_F(DocumentItemsTest, BookletForcesShortEdgeDuplexAndTwoUp) {
  SetField("BookletPrintingChoice", 1);
  SetField("Orientation", 1);
  SetField("Duplex", 1);
  Put(kDMCOptItemsKey, u"Duplex", u"VERTICAL");
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_EQ(Field("Duplex"), 3);
  EXPECT_EQ(Field("NUpChoice"), 2);
  EXPECT_EQ(Field("ScaleChoice"), 100);
  EXPECT_EQ(Field("FitToOtherSizeChoice"), 0);
  EXPECT_EQ(Field("TargetPaperSize"), 1);  // the public paper size, fit-to-size being off
  EXPECT_EQ(Selected(u"Duplex"), u"HORIZONTAL");
  EXPECT_EQ(Selected(u"Orientation"), u"PORTRAIT");
  // Booklet gives two pages per sheet, orientation 1 and duplex 3, for which the flip is 0 in the
  // table of the DuplexFlip test.
  EXPECT_EQ(Field("Flip"), ComputeDuplexFlip(2, 1, 3));
}

TEST_F(DocumentItemsTest, DefaultSourceSetsThePagesByTheCompanionValues) {
  Put(kDMCOptItemsKey, u"InputBin", u"TrayExt2");
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_EQ(Selected(u"InputBin"), u"TrayExt2");
  EXPECT_EQ(Field("FirstPagePaperSource"), 258);
  EXPECT_EQ(Field("OtherPagesPaperSource"), 258);
  // No back cover choice is stored yet, so the bin must not spread to that field.
  EXPECT_EQ(Field("BackCoverPaperSource"), 0);
  EXPECT_TRUE(Stored(u"InputBin"));  // the default source is always applied again

  // A different first page: the rest of the pages come from "InputBinRest",
  // which the item then shows; the back cover follows the first page.
  Put(kDMCDevModeItemsKey, u"UseDiffFirstPageChoice", u"DifferentFirstPage");
  Put(kDMCDevModeItemsKey, u"BackCoverChoice", u"UseFirstPage");
  Put(kDMCOptItemsKey, u"InputBin", u"TrayExt1");
  Put(kDMCOptItemsKey, u"InputBinRest", u"TrayExt3");
  ApplyDMCOptItems(config, helper.get(), 0);
  // The three sources now differ by role: 257 from InputBin for the first page and the back cover,
  // 259 from InputBinRest for the others.
  EXPECT_EQ(Field("FirstPagePaperSource"), 257);
  EXPECT_EQ(Field("BackCoverPaperSource"), 257);
  EXPECT_EQ(Field("OtherPagesPaperSource"), 259);
  EXPECT_EQ(Selected(u"InputBin"), u"TrayExt3");
}

// With nothing stored, media type 3 from the public structure must be copied to first page, other
// pages and back cover.
TEST_F(DocumentItemsTest, NoOptionItemsTakeThePublicMediaType) {
  dm->dmMediaType = 3;
  ApplyDMCOptItems(config, helper.get(), 0);
  EXPECT_EQ(Field("FirstPageMediaType"), 3);
  EXPECT_EQ(Field("OtherPagesMediaType"), 3);
  EXPECT_EQ(Field("BackCoverMediaType"), 3);
}

// Unlike ApplyDMCOptItems, which removes items already in effect, this path must leave the stored
// items in place.
TEST_F(DocumentItemsTest, DocumentItemsReachThePrivateBlockWithoutLeavingTheStore) {
  Put(kDMCDevModeItemsKey, u"NUpChoice", u"FourUp");
  Put(kDMCOptItemsKey, u"Orientation", u"Landscape");
  Put(kDMCOptItemsKey, u"PrintColorAsGray", u"True");
  Put(kDMCOptItemsKey, u"Stapling", u"OneStaple");  // not a document item
  ApplyDMCDevModeItems(config, helper.get());
  // The field holds the number of the choice and not the pages per sheet: FourUp is 3, and TwoUp
  // is 2 in the per-job test below.
  EXPECT_EQ(Field("NUpChoice"), 3);
  EXPECT_EQ(Field("Orientation"), 2);
  EXPECT_EQ(dm->dmOrientation, 2);
  EXPECT_EQ(Field("PrintInGrayscale"), 1);
  // Grey printing prints the neutral greys with black only.
  EXPECT_EQ(Selected(u"JXTintora_Text_NeutralGrays"), u"BlackOnly");
  EXPECT_EQ(Selected(u"JXTintora_Graphics_NeutralGrays"), u"BlackOnly");
  EXPECT_EQ(Selected(u"Stapling"), u"None");
  EXPECT_TRUE(Stored(u"Orientation"));
  EXPECT_TRUE(Stored(u"PrintColorAsGray"));
}

// Runs four values through the same block, so each step starts from the flags the previous one
// left.
TEST_F(DocumentItemsTest, SeparatorPageKindDetailsMediaAndSource) {
  Put(kDMCOptItemsKey, u"UserName", u"TRUE");
  Put(kDMCOptItemsKey, u"AppName", u"true");  // the comparison is exact
  Put(kDMCOptItemsKey, u"DateTime", u"TRUE");
  Put(kDMCOptItemsKey, u"Media_Type", u"GLOSSY");
  Put(kDMCOptItemsKey, u"Input_Bin", u"TrayExt2");
  JXPrivateDevMode* block = helper->GetPrivateDevMode();
  // Starts with bits 2 and 16, 18 in all. Bit 2 must be cleared because the stored AppName is not
  // exactly TRUE, and 16 because this is not the alternate page; user name and date leave 1 + 8 =
  // 9.
  SetField("SeparatorPageFlags", 2 | 16);
  EXPECT_EQ(ApplyPrivateFeatureValue(config, block, dm, u"SeparatorPageDetails", u"SeparatorPage", 0, helper.get()), 0);
  EXPECT_EQ(Field("SeparatorPageDetails"), 1);
  EXPECT_EQ(Field("SeparatorPageFlags"), 1 | 8);
  EXPECT_EQ(Field("SeparatorMediaType"), 3);
  EXPECT_EQ(Field("SeparatorPaperSource"), 258);

  // Reset so that the next call would show if it filled in the media type again.
  SetField("SeparatorMediaType", 0);
  EXPECT_EQ(ApplyPrivateFeatureValue(config, block, dm, u"SeparatorPageDetails", u"SeparatorPageAlt", 0, helper.get()),
            0);
  EXPECT_EQ(Field("SeparatorPageDetails"), 0);
  // The alternate page adds 16 to the 9 from the stored details, giving 25; OFF below takes the 16
  // away again.
  EXPECT_EQ(Field("SeparatorPageFlags"), 1 | 8 | 16);
  EXPECT_EQ(Field("SeparatorMediaType"), 0);  // only the separator page itself takes media and source

  EXPECT_EQ(ApplyPrivateFeatureValue(config, block, dm, u"SeparatorPageDetails", u"OFF", 0, helper.get()), 0);
  EXPECT_EQ(Field("SeparatorPageFlags"), 1 | 8);
  EXPECT_EQ(Field("SeparatorPageDetails"), 0);
  // An unknown value is answered with -1.
  EXPECT_EQ(ApplyPrivateFeatureValue(config, block, dm, u"SeparatorPageDetails", u"Sometimes", 0, helper.get()), -1);
}

// With the duplex unit marked unavailable and manual duplex supported, applying DuplexEdge must
// set the private field and the matching core option together.
TEST_F(DocumentItemsTest, ManualDuplexFallbackSelectsTheManualFeature) {
  config.duplexUnitAvailable = 0;
  config.manualDuplexSupported = 1;
  JXPrivateDevMode* block = helper->GetPrivateDevMode();
  EXPECT_EQ(ApplyPrivateFeatureValue(config, block, dm, u"DuplexEdge", u"OFF", 0, helper.get()), 0);
  EXPECT_EQ(Field("ManualDuplex"), 1);
  EXPECT_EQ(Selected(u"JXPrintOnBothSidesManually"), u"True");
}

// The rows share one helper and run in order, so state carries over: RotatedLandscape sets
// Rotate180 to 1 and the PORTRAIT row after it must bring it back to 0. Result 0 means the
// function dealt with the item, 1 that it left it to others, as for Stapling.
TEST_F(DocumentItemsTest, SpecialItemsTable) {
  struct Case {
    const char16_t* feature;
    const char16_t* option;
    int result;
    const char* field;
    LONG value;
  } cases[] = {
      {u"InputBinRest", u"TrayExt3", 0, "OtherPagesPaperSource", 259},
      {u"BackCoverTrayChoice", u"TrayExt2", 0, "BackCoverPaperSource", 258},
      {u"MediaTypeRest", u"HEAVY", 0, "OtherPagesMediaType", 257},
      {u"BackCoverMediaTypeSetting", u"GLOSSY", 0, "BackCoverMediaType", 3},
      {u"TargetSizeChoice", u"8_5X13", 0, "TargetPaperSize", 257},
      {u"BookletTargetSize", u"JX_BORDERLESS_A4", 0, "TargetPaperSize", 1},
      {u"Orientation", u"RotatedLandscape", 0, "Rotate180", 1},
      {u"Orientation", u"PORTRAIT", 0, "Rotate180", 0},
      {u"OutputBin", u"Upper", 1, "OutputBinPresent", 0},
      {u"MirrorPrint", u"True", 0, "MirrorPrint", 0},  // not a PostScript queue: skipped
      {u"Stapling", u"OneStaple", 1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.feature) + "=" + platform::ToUtf8(c.option));
    EXPECT_EQ(ApplySpecialOptItem(config, helper.get(), c.feature, c.option), c.result);
    // A row without a field name checks the result alone.
    if (c.field) {
      EXPECT_EQ(Field(c.field), c.value);
    }
  }
  EXPECT_EQ(Selected(u"JXOrientRotate180"), u"True");
  // A missing helper has its own result, 5, apart from the 0 and 1 of the table.
  EXPECT_EQ(ApplySpecialOptItem(config, nullptr, u"Orientation", u"PORTRAIT"), 5);
}

TEST_F(DocumentItemsTest, PublicItemsTable) {
  // Starts at a value no call is expected to return, so an output that was not written would show
  // up.
  int rc = 99;
  EXPECT_EQ(ApplyPublicItem(config, helper.get(), 8, u"DownloadAsSoftfont", &rc), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Field("TTOption"), 2);
  // The choice must arrive in the private block and in the public structure alike.
  EXPECT_EQ(dm->dmTTOption, 2);
  // The result pointer is optional; null is passed here and in some calls below.
  ApplyPublicItem(config, helper.get(), 8, u"Substitute", nullptr);
  EXPECT_EQ(dm->dmTTOption, 3);

  // 257 is the number the device list gives 8_5X13, so the public size and the form name agree
  // before the call.
  dm->dmPaperSize = 257;
  EXPECT_EQ(ApplyPublicItem(config, helper.get(), kFeatureIdFormName, u"8_5X13", nullptr), 0);
  EXPECT_EQ(Selected(u"PaperSize"), u"8_5X13");
  EXPECT_EQ(Field("PaperSize"), 257);
  EXPECT_NE(ApplyPublicItem(config, helper.get(), kFeatureIdFormName, u"B5", &rc), 0);
  // A form the device does not know must fail without disturbing the size selected before.
  EXPECT_EQ(Selected(u"PaperSize"), u"8_5X13");

  EXPECT_EQ(ApplyPublicItem(config, helper.get(), kFeatureIdCopiesCollate, u"Off", nullptr), 0);
  EXPECT_EQ(ApplyPublicItem(config, nullptr, kFeatureIdCopiesCollate, u"Off", &rc), -1);
  EXPECT_EQ(rc, -1);
}

// The per-job keys of this process (no job identifier in the block).
class VelmarTest : public DocumentItemsTest {
 protected:
  // Writes under the current user's registry key for this process, while Put writes to the queue's
  // printer data. The sub path is joined without a separator, and an empty one addresses the
  // process key itself.
  void PutJob(const char16_t* sub, const char16_t* name, const std::u16string& value) {
    const std::u16string key = JobProcessKeyPath(nullptr, 0) + sub;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  CJXVelmarConfig velmar;
  std::vector<std::tuple<std::u16string, std::u16string, int>> reported;
  // The callback copies name and value into strings, so the pointers need not outlive the call. It
  // holds this and must not be used after the fixture is gone.
  CJXVelmarConfig::Callback Record() {
    return [this](const char16_t* n, const char16_t* v, int r) { reported.emplace_back(n, v, r); };
  }
};

TEST_F(VelmarTest, DocumentItemsAreReportedAndOnlyColourNamesAmongTheOptions) {
  PutJob(u"VelmarDriverData\\Printing\\DevModeItems", u"NUpChoice", u"TwoUp");
  PutJob(u"VelmarDriverData\\Printing\\DevModeItems", u"Sideways", u"Yes");
  PutJob(u"VelmarDriverData\\Printing\\OptItems", u"Orientation", u"Landscape");
  PutJob(u"VelmarDriverData\\Printing\\OptItems", u"ColorMode", u"Mono");
  velmar.pdlType = kPdlPcl6;
  velmar.ApplyDevModeItems(helper.get(), Record());
  EXPECT_EQ(Field("NUpChoice"), 2);
  // Orientation comes from the option items and is applied, yet it is missing from the reports
  // below, unlike ColorMode: four items are stored and three are reported.
  EXPECT_EQ(Field("Orientation"), 2);
  EXPECT_EQ(Field("ColorMode"), 1);
  // ASSERT stops the test here, since the indexing below needs three entries. Their order matters
  // too: document items come before the option items.
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported[0], std::make_tuple(std::u16string(u"NUpChoice"), std::u16string(u"TwoUp"), 0));
  // An unknown name is still reported, with -1, instead of being dropped.
  EXPECT_EQ(reported[1], std::make_tuple(std::u16string(u"Sideways"), std::u16string(u"Yes"), -1));
  EXPECT_EQ(reported[2], std::make_tuple(std::u16string(u"ColorMode"), std::u16string(u"Mono"), 0));
  // The queue's own pre-configuration is not touched by the per-job variant.
  EXPECT_FALSE(Stored(u"Orientation"));
}

TEST_F(VelmarTest, OptionItemsAreAppliedNeverDeletedAndReported) {
  PutJob(u"VelmarDriverData\\Printing\\OptItems", u"Duplex", u"NONE");
  PutJob(u"VelmarDriverData\\Printing\\OptItems", u"Stapling", u"OneStaple");
  PutJob(u"VelmarDriverData\\Printing\\OptItems", u"Nonsense", u"Value");
  PutJob(u"VelmarDriverData\\Printing\\DevModeItems", u"PrintQuality", u"FastRes 1200");
  PutJob(u"VelmarDriverData\\Physical", u"Stapling", u"OneStaple");
  velmar.ApplyOptItems(helper.get(), Record());
  EXPECT_EQ(Selected(u"Stapling"), u"OneStaple");
  // The three reports match the three option items; the print quality stored among the document
  // items is not one of them.
  ASSERT_EQ(reported.size(), 3u);
  for (const auto& [name, value, result] : reported) {
    SCOPED_TRACE(platform::ToUtf8(name));
    // The duplex item follows the private settings, not an option item, so
    // "Duplex" reports that nothing was applied.
    EXPECT_EQ(result, name == u"Stapling" ? 0 : -1);
  }
  // Reads with the same null and 0 that PutJob uses to build its key, so it sees what the test
  // stored for this process.
  VelmarItems store(nullptr, 0);
  std::u16string kept;
  EXPECT_TRUE(store.Read(DMCItemKind::OptItems, u"Duplex", kept));
  EXPECT_EQ(kept, u"NONE");

  char16_t quality[256] = {};
  EXPECT_EQ(velmar.GetPrintQuality(helper.get(), quality), 1);
  EXPECT_EQ(std::u16string(quality), u"FastRes 1200");

  // Put back to None, since the option items already chose OneStaple and the physical item's
  // effect would otherwise not be visible.
  helper->SetOption(u"Stapling", u"None", 1);
  velmar.ApplyPhysicalItems(helper.get());
  EXPECT_EQ(Selected(u"Stapling"), u"OneStaple");
}

TEST_F(VelmarTest, MarkedJobsTakeTheirCompanionValuesFromTheJobKeys) {
  // This marker in the process key makes the companion lookups read the per-job keys; nothing is
  // stored in the queue's own printer data in this test.
  PutJob(u"", u"ProcessingVelmar", u"TRUE");
  PutJob(u"VelmarDriverData\\Printing\\DevModeItems", u"UseDiffFirstPageChoice", u"DifferentFirstPage");
  PutJob(u"VelmarDriverData\\Printing\\OptItems", u"InputBinRest", u"TrayExt3");
  ApplyPublicItem(config, helper.get(), kFeatureIdDefaultSource, u"TrayExt2", nullptr);
  EXPECT_EQ(Field("FirstPagePaperSource"), 258);
  // The first page takes 258 from the item itself. The companion TrayExt3 shows up in the InputBin
  // option, while the private field for the other pages stays 0, unlike in the queue's own
  // variant, where it becomes 259.
  EXPECT_EQ(Field("OtherPagesPaperSource"), 0);
  EXPECT_EQ(Selected(u"InputBin"), u"TrayExt3");
}

}  // namespace
