// The values the feature engine leaves in printer data, byte for byte: the
// three constraint tables (count and 4 x N slots of device-capability
// numbers), the face orientation twins under XMLData and JCTData, and the
// custom duplexable ranges; then the page-order items the face orientation
// drives.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "ui/features/settings_fields.h"

namespace {

// Unlike the default ids, this set numbers the page-order item, which the face orientation tests
// need, and leaves InputBin at 0.
inline BYTE PrinterDataIds(const std::string& keyword) {
  if (keyword == "PaperSize") return 9;
  if (keyword == "MediaType") return 12;
  if (keyword == "PageOrder") return 17;
  return 0;
}

// Binds the engine to a sheet that has, besides the GPD's items, one plug-in item and a public
// devmode. The tests call one engine method each and compare the stored bytes and item states.
class PrinterDataTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .Package(tovtest::DataPackage(u"TOV Printer Data Driver", "printerdata.gpd"))
        .Queue(u"PrinterData");
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("printerdata.gpd"), PrinterDataIds);
    sheet_->param.hPrinter = printer_;
    sheet_->param.pPrinterName = const_cast<LPWSTR>(u"PrinterData");
    // The engine reads the fixture's devmode through this pointer, so a test changes the duplex
    // mode by writing to devmode_.
    sheet_->param.pPublicDM = &devmode_;
    devmode_.dmSize = sizeof devmode_;
    // The plug-in's own page-order item (104).
    twinParams_[0].cbSize = twinParams_[1].cbSize = OPTPARAM_CBSIZE;
    twinType_.cbSize = OPTTYPE_CBSIZE;
    twinType_.Count = 2;
    twinType_.pOptParam = twinParams_;
    twin_.cbSize = OPTITEM_CBSIZE;
    // Page order exists twice on this sheet, as the driver's item with id 17 and as this plug-in
    // item with id 104, and the engine has to keep both in step.
    twin_.DMPubID = 104;
    twin_.pOptType = &twinType_;
    sheet_->param.pOEMOptItems = &twin_;
    sheet_->param.cOEMOptItems = 1;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&sheet_->param, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&sheet_->param);
  }
  void TearDown() override {
    // The engine goes first, then the helper, then the sheet whose param both of them use.
    engine_.reset();
    helper_.reset();
    sheet_.reset();
  }
  std::vector<BYTE> Data(const char16_t* key, const char16_t* name, DWORD* type = nullptr) {
    return tovtest::PrinterDataBytes(printer_, key, name, type);
  }
  // Gives the bytes as printer data stores them, low byte first: 40 becomes 40, 0, 0, 0, and 258
  // becomes 2, 1, 0, 0.
  static std::vector<BYTE> Dword(DWORD v) {
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
  }
  // Writes each code unit low byte first and adds no terminator, so an expected string must carry
  // its own closing zeros.
  static std::vector<BYTE> Utf16(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) {
      out.push_back(BYTE(c & 0xFF));
      out.push_back(BYTE(c >> 8));
    }
    return out;
  }

  // These members are declared before the sheet, helper and engine, and so are destroyed after
  // them; the param points at them throughout.
  DEVMODEW devmode_{};
  OPTPARAM twinParams_[2] = {};
  OPTTYPE twinType_{};
  OPTITEM twin_{};
  std::unique_ptr<enginetest::GpdSheet> sheet_;
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

TEST_F(PrinterDataTest, ConstraintTablesHoldTheCapabilityNumbers) {
  // The own form's text on the sheet is not a name the device lists.
  static char16_t renamed[] = u"Renamed Form";
  // Only the text pointer of the fourth paper changes. The engine then meets a name that the
  // device's own list does not have, the case in which a paper is left out.
  sheet_->Option("PaperSize", 3).pData = renamed;
  EXPECT_EQ(engine_->WritePaperSizeDuplexConstraints(), 1);
  EXPECT_EQ(engine_->WritePaperSizeALMConstraints(), 1);
  EXPECT_EQ(engine_->WriteMediaTypeDuplexConstraints(), 1);
  const char16_t kData[] = u"PrinterDriverData";
  DWORD type = 0;
  // Legal 5, the unknown paper takes no slot, A4 9, then the free slot.
  EXPECT_EQ(Data(kData, u"JXFormCount", &type), Dword(3));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  // The count of 3 includes the free slot at the end, so the table has 3 x 4 = 12 bytes: 5, 9 and
  // 0, each as a little-endian number.
  EXPECT_EQ(Data(kData, u"JXFORMINFOREGDATA", &type), (std::vector<BYTE>{5, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(type, DWORD(REG_BINARY));
  // A missing name gives 0; the keyword matches in any case.
  EXPECT_EQ(Data(kData, u"JXConstraintFormCount"), Dword(2));
  // Two slots make 8 bytes. This table does keep a slot for a name it cannot find, filled with 0,
  // where the form table above drops it.
  EXPECT_EQ(Data(kData, u"JXCONSTRAINTFORMINFOREGDATA"), (std::vector<BYTE>{0, 0, 0, 0, 1, 0, 0, 0}));
  // The queue numbers media types of its own from 257 on (Plain 257, Glossy
  // 258, Special 259): each number in the low word of its slot.
  EXPECT_EQ(Data(kData, u"JXMediaTypeCountRegKey"), Dword(2));
  // The bytes 2, 1 read as 0x0102 = 258 and 3, 1 as 0x0103 = 259, so Glossy and Special are in the
  // table and Plain is not.
  EXPECT_EQ(Data(kData, u"JXMediaTypeInfoRegKey"), (std::vector<BYTE>{2, 1, 0, 0, 3, 1, 0, 0}));
}

TEST_F(PrinterDataTest, ConstraintTablesNeedTheListAndTheItem) {
  // Without the constraint feature there is no list to read; the answer is 0 and not even a count
  // is written.
  sheet_->Remove("JXPaperSizeDuplexConstraints");
  EXPECT_EQ(engine_->WritePaperSizeDuplexConstraints(), 0);
  EXPECT_TRUE(Data(u"PrinterDriverData", u"JXFormCount").empty());
  // Without the standard media item nothing is written.
  sheet_->Item("MediaType")->DMPubID = 0;
  EXPECT_EQ(engine_->WriteMediaTypeDuplexConstraints(), 0);
  EXPECT_TRUE(Data(u"PrinterDriverData", u"JXMediaTypeInfoRegKey").empty());
  // An engine with neither helper nor param answers 0 as well.
  CJXTreeView unbound;
  EXPECT_EQ(unbound.WritePaperSizeALMConstraints(), 0);
}

TEST_F(PrinterDataTest, CustomDuplexableRangesAreOneJoinedString) {
  EXPECT_EQ(engine_->WriteCustomDuplexableRange(), 1);
  DWORD type = 0;
  // The count is the number of ranges joined by "^" in the string: a, bb and ccc make 3.
  EXPECT_EQ(Data(u"PrinterDriverData", u"JXCustomPaperSizeCount"), Dword(3));
  const std::vector<BYTE> dimensions = Data(u"PrinterDriverData", u"JXCustomPaperSizeDimensions", &type);
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  // The text has 8 characters and two closing zeros, so 10 code units of 2 bytes each.
  EXPECT_EQ(dimensions.size(), 20u);
  // The length is passed because a string built from the bare literal would end at its first zero
  // and lose both terminators.
  EXPECT_EQ(dimensions, Utf16(std::u16string(u"a^bb^ccc\0\0", 10)));
  sheet_->Remove("JXCustomDUplexableRange");
  // The keyword is matched as the GPD spells it; without the feature, the call must answer
  // something other than 1.
  EXPECT_NE(engine_->WriteCustomDuplexableRange(), 1);
}

// A queue without the QuessaPrinter value is only read: its stored orientation moves the
// page-order item, and the JCTData key stays empty.
TEST_F(PrinterDataTest, FaceOrientationOfOtherQueuesIsRead) {
  OPTITEM* order = sheet_->Item("PageOrder");
  engine_->WriteFaceOrientation(printer_);
  EXPECT_EQ(order->Sel, 0) << "missing reads as face down";
  // Written in lower case, while the engine's own value is "FaceDown", so the comparison is shown
  // to ignore case.
  const std::u16string up = u"faceup";
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\XMLData", u"DuplexOrientation", REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(up.c_str())),
                              DWORD((up.size() + 1) * 2)),
            ERROR_SUCCESS);
  engine_->WriteFaceOrientation(printer_);
  EXPECT_EQ(order->Sel, 1);
  EXPECT_TRUE(Data(u"PrinterDriverData\\JCTData", u"DuplexOrientation").empty()) << "nothing written";
}

TEST_F(PrinterDataTest, QuessaQueueWritesItsFaceFourTimes) {
  DWORD one = 1;
  // This value is what turns WriteFaceOrientation from reading the stored orientation into writing
  // it.
  ASSERT_EQ(SetPrinterDataW(printer_, u"QuessaPrinter", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  // Starts at back to front, so the 0 expected below shows that the call moved the item.
  sheet_->Item("PageOrder")->Sel = 1;
  // No model setting says face up.
  engine_->WriteFaceOrientation(printer_);
  EXPECT_EQ(sheet_->Item("PageOrder")->Sel, 0);
  // Eight characters and the terminator: 9 code units, or 18 bytes, the same under both keys and
  // both names.
  const std::vector<BYTE> faceDown = Utf16(std::u16string(u"FaceDown\0", 9));
  for (const char16_t* key : {u"PrinterDriverData\\XMLData", u"PrinterDriverData\\JCTData"})
    for (const char16_t* name : {u"DuplexOrientation", u"OutputBinOrientation"}) {
      DWORD type = 0;
      EXPECT_EQ(Data(key, name, &type), faceDown) << platform::ToUtf8(key) << " " << platform::ToUtf8(name);
      EXPECT_EQ(type, DWORD(REG_SZ));
    }
}

TEST_F(PrinterDataTest, PageOrderItemsMoveTogetherOnce) {
  OPTITEM* order = sheet_->Item("PageOrder");
  // The count is compared with a starting value because building the sheet and engine may already
  // have caused updates.
  const int before = sheet_->updates;
  EXPECT_EQ(engine_->SetPageOrder(1), kCoreOk);
  EXPECT_EQ(order->Sel, 1);
  EXPECT_EQ(twin_.Sel, 1);
  EXPECT_TRUE(twin_.Flags & OPTIF_CHANGED);
  const int once = sheet_->updates;
  // Only an increase is required, so the number of updates per change may differ without breaking
  // this test.
  EXPECT_GT(once, before);
  // The items already stand at 1, so the call succeeds without telling the driver again; a
  // repeated update would make the sheet refresh for nothing.
  EXPECT_EQ(engine_->SetPageOrder(1), kCoreOk);
  EXPECT_EQ(sheet_->updates, once) << "the second call changes nothing";
  EXPECT_EQ(engine_->SetPageOrder(7), kCoreOk);
  EXPECT_EQ(order->Sel, 0) << "anything but 1 is front to back";
  CJXTreeView unbound;
  EXPECT_EQ(unbound.SetPageOrder(1), kCoreFailed);
}

TEST_F(PrinterDataTest, FaceUpDeviceGreysThePageOrder) {
  OPTITEM* order = sheet_->Item("PageOrder");
  sheet_->Select("FaceControl", "FaceUp");
  // The answer is 2 both for greying and for releasing the items, so the flags below are what
  // tells the two apart.
  EXPECT_EQ(engine_->ApplyFaceUpRule(), 2);
  EXPECT_TRUE(order->Flags & OPTIF_DISABLED);
  EXPECT_TRUE(twin_.Flags & OPTIF_DISABLED);
  sheet_->Select("FaceControl", "FaceDown");
  EXPECT_EQ(engine_->ApplyFaceUpRule(), 2);
  EXPECT_FALSE(order->Flags & OPTIF_DISABLED);
  EXPECT_FALSE(twin_.Flags & OPTIF_DISABLED);
  // The plug-in item is still in memory, but a count of 0 makes it invisible to the engine, and
  // the rule needs both items.
  sheet_->param.cOEMOptItems = 0;
  EXPECT_EQ(engine_->ApplyFaceUpRule(), 0) << "without the twin";
}

TEST_F(PrinterDataTest, TwoSidedJobsPrintFrontToBack) {
  OPTITEM* order = sheet_->Item("PageOrder");
  order->Sel = 1;
  // The value 1 is one-sided printing, which leaves a chosen page order alone; 3 is two-sided and
  // puts it back to 0.
  devmode_.dmDuplex = 1;
  engine_->ResetPageOrderForDuplex();
  EXPECT_EQ(order->Sel, 1);
  devmode_.dmDuplex = 3;
  engine_->ResetPageOrderForDuplex();
  EXPECT_EQ(order->Sel, 0);
}

TEST_F(PrinterDataTest, PhysicalOrientationFollowsPagesPerSheet) {
  // The codes 1 and 3 keep the orientation of the page, 2 and 4 turn it: portrait with code 2
  // expects a landscape sheet, landscape with code 4 a portrait one.
  struct Case {
    int32_t pdl;
    const char* orientation;
    DWORD pagesPerSheetCode;
    const char* sheet;
  } cases[] = {
      {2, "PORTRAIT", 1, "PO_Portrait"},       {2, "PORTRAIT", 2, "PO_Landscape"},
      {2, "LANDSCAPE_CC90", 1, "PO_Landscape"}, {2, "LANDSCAPE_CC90", 4, "PO_Portrait"},
      {3, "JXOrientationPortrait", 4, "PO_Landscape"}, {3, "JXOrientationLandscape", 3, "PO_Landscape"},
  };
  for (const Case& c : cases) {
    // A new engine for every row, so that neither the PDL type nor the settings of the row before
    // can affect the result.
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetKnownPdlType(c.pdl);
    // PDL type 3 takes its orientation from a feature with another keyword and other option names,
    // so the row has to select in the right one.
    sheet_->Select(c.pdl == 3 ? "JXOrientation" : "Orientation", c.orientation);
    engine_->workingSettings().View().SetU32(treefield::kPagesPerSheet, c.pagesPerSheetCode);
    EXPECT_TRUE(engine_->UpdatePhysicalOrientation());
    char16_t* option = nullptr;
    ASSERT_EQ(GetCoreFeatureOption(helper_.get(), u"JXPhysicalOrientation", &option), kCoreOk);
    EXPECT_EQ(platform::ToUtf8(option), c.sheet) << c.orientation << " " << c.pagesPerSheetCode;
    // The option text is handed over in a buffer allocated as bytes and owned by the caller, so it
    // is released as a byte array.
    delete[] reinterpret_cast<BYTE*>(option);
  }
}

TEST_F(PrinterDataTest, DirectoryValuesArePublishedTwice) {
  auto dword = [&](const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  };
  // More than one byte is set on purpose: the colour value is published as a single byte, and
  // 0x101 has to arrive as 1.
  dword(u"QuesIsColorDevice", 0x101);
  // The published value is the opposite of this one: disable 0 gives printDuplexSupported 1, and
  // disable 1 gives 0 further down.
  dword(u"QuesDisableDuplex", 0);
  dword(u"QuesPagesPerMinute", 40);
  BYTE collates = 1;
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"COLLATE-ORIGINALS-SUPPORT", REG_BINARY,
                              &collates, 1),
            ERROR_SUCCESS);
  // With 0 as the last argument the call publishes only when an update is pending; with 1 it
  // always does.
  engine_->PublishDeviceCapabilities(printer_, 0);
  EXPECT_TRUE(Data(u"DsDriver", u"printColor").empty()) << "no update pending, not forced";
  engine_->PublishDeviceCapabilities(printer_, 1);
  for (const char16_t* key : {u"DsDriver", u"PrinterDriverData"}) {
    DWORD type = 0;
    EXPECT_EQ(Data(key, u"printColor", &type), std::vector<BYTE>{1}) << "the low byte";
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(Data(key, u"printCollate"), std::vector<BYTE>{1});
    EXPECT_EQ(Data(key, u"printDuplexSupported"), std::vector<BYTE>{1});
    EXPECT_EQ(Data(key, u"printPagesPerMinute", &type), Dword(40));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(Data(key, u"printRate"), Dword(40));
  }
  // A speed of 0 counts as unknown. The values of 40 written before must disappear under both
  // keys, since a stale speed would otherwise stay published.
  dword(u"QuesPagesPerMinute", 0);
  dword(u"QuesDisableDuplex", 1);
  engine_->PublishDeviceCapabilities(printer_, 1);
  for (const char16_t* key : {u"DsDriver", u"PrinterDriverData"}) {
    EXPECT_TRUE(Data(key, u"printPagesPerMinute").empty());
    EXPECT_TRUE(Data(key, u"printRate").empty());
    EXPECT_EQ(Data(key, u"printDuplexSupported"), std::vector<BYTE>{0});
    // The colour value is unchanged by the second round, so removing the speeds does not clear the
    // other values.
    EXPECT_EQ(Data(key, u"printColor"), std::vector<BYTE>{1});
  }
}

}  // namespace
