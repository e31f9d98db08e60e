// The core UI helper outside a sheet, over the core driver's helper on a
// description file and a real DEVMODE image with its private area.
#include "settings/coreui/core_gpd_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_codec.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "settings/devmode/devmode_merge.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace {

// Drives CoreGPDPPDHelper over an in-memory DEVMODE and compares its answers with what the core
// driver's helper reads from the same bytes. Options travel by name, index, numeric id or item
// record into the image, while the private block is unpacked from the tail of the image, changed
// and packed back by a commit. The tests build their own helper on the shared core and image, so
// changes made through one helper remain visible to the next one in that test. One test adds a
// real queue, because the collation answer is also written to printer data.
std::shared_ptr<const platform::GpdFile> LoadGpd() {
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("core_helper.gpd"), &error);
  EXPECT_TRUE(gpd) << error;
  return gpd;
}

// A zero-filled buffer with the public DEVMODEW first and driverExtra private bytes after it. The
// pointers from dm() and area() lead into the vector and stay valid only as long as it is not
// resized.
struct Image {
  std::vector<BYTE> bytes;
  explicit Image(WORD driverExtra = kJXStoredSize) : bytes(sizeof(DEVMODEW) + driverExtra, 0) {
    dm()->dmSize = sizeof(DEVMODEW);
    dm()->dmDriverExtra = driverExtra;
    dm()->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    dm()->dmOrientation = DMORIENT_PORTRAIT;
    dm()->dmPaperSize = DMPAPER_LETTER;
    dm()->dmCopies = 1;
    dm()->dmColor = DMCOLOR_COLOR;
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  DWORD size() const { return static_cast<DWORD>(bytes.size()); }
  // Counts back from the end, so this is the start of the private data only when driverExtra
  // equals kJXStoredSize. With a larger extra size it points into the middle of that data.
  BYTE* area() { return bytes.data() + bytes.size() - kJXStoredSize; }
};

// Owns one reference to core, released after the test body has ended and its local helpers are
// gone.
class CoreHelperTest : public ::testing::Test {
 protected:
  CoreHelperTest() : core(platform::CreateGpdCoreHelper(LoadGpd())) {}
  ~CoreHelperTest() override {
    if (core) core->Release();
  }
  // Asks the core directly instead of the helper under test, so a match proves that the selection
  // reached the DEVMODE image. A failed lookup gives an empty string.
  std::string Selected(const char* feature) {
    PCSTR option = nullptr;
    return core->GetOption(image.dm(), image.size(), feature, &option) == S_OK ? option : "";
  }
  // Takes ownership of a string returned by the helper: copies it, then frees it as the BYTE array
  // it was allocated as. Null gives an empty string.
  std::u16string Take(char16_t* text) {
    std::u16string s = text ? text : u"";
    delete[] reinterpret_cast<BYTE*>(text);
    return s;
  }

  IPrintCoreHelper* core;
  Image image;
};

TEST_F(CoreHelperTest, ReadsAndSetsOptions) {
  CoreGPDPPDHelper helper(core, image.dm(), image.size(), nullptr, u"Office", nullptr);
  char16_t* option = nullptr;
  ASSERT_EQ(helper.GetOption(u"InputBin", &option, -1, 0), kCoreOk);
  EXPECT_EQ(Take(option), u"Auto");
  // Spelled differently from the description file: found on the second try.
  EXPECT_EQ(helper.SetOption(u"InputBin", u"tray2", 0), kCoreOk);
  EXPECT_EQ(Selected("InputBin"), "Tray2");
  // An unknown option is refused and must leave the earlier choice, Tray2, in place.
  EXPECT_EQ(helper.SetOption(u"InputBin", u"Tray9", 0), kCoreFailed);
  EXPECT_EQ(Selected("InputBin"), "Tray2");

  int32_t index = -1;
  EXPECT_EQ(helper.GetOptionIndex(u"InputBin", &index, -1, 0), kCoreOk);
  EXPECT_EQ(index, 2);
  // An index out of range selects the first option.
  EXPECT_EQ(helper.SetOptionByIndex(u"InputBin", 3, -1, 0), kCoreOk);
  EXPECT_EQ(Selected("InputBin"), "Auto");

  int32_t count = 0;
  EXPECT_EQ(helper.GetOptionCount(u"PaperSize", &count, -1, 0), kCoreOk);
  EXPECT_EQ(count, 3);
  // Numeric ids go through the id table; ids without a keyword are not
  // reported as success, and leave the output alone.
  option = nullptr;
  ASSERT_EQ(helper.GetOption(FeatureIdArg(kFeatureIdFormName), &option, -1, 0), kCoreOk);
  EXPECT_EQ(Take(option), u"LETTER");
  for (uintptr_t id : {0, 6, 16, 103}) {
    // The pointer value is only a marker to compare with and is never dereferenced; 77 below does
    // the same job for the count.
    char16_t* untouched = reinterpret_cast<char16_t*>(0x10);
    EXPECT_EQ(helper.GetOption(FeatureIdArg(id), &untouched, -1, 0), kCoreNotFound) << id;
    EXPECT_EQ(untouched, reinterpret_cast<char16_t*>(0x10));
    int32_t n = 77;
    EXPECT_EQ(helper.GetOptionCount(FeatureIdArg(id), &n, -1, 0), kCoreNotFound) << id;
    EXPECT_EQ(n, 77);
  }
  // An id outside the table's range fails with kCoreFailed, a different result from the
  // kCoreNotFound of ids that merely lack a keyword.
  EXPECT_EQ(helper.GetOption(FeatureIdArg(42), &option, -1, 0), kCoreFailed);
  EXPECT_EQ(helper.GetAvailableOptionCount(u"PaperSize", &count, 0), kCoreFailed);

  char16_t** features = nullptr;
  char16_t** options = nullptr;
  // The two arrays run in parallel, so features[i] belongs to options[i]. The caller frees both,
  // and needs the same count for each.
  ASSERT_EQ(helper.EnumFeatureSelections(&features, &options, &count), kCoreOk);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::u16string(features[1]), u"InputBin");
  EXPECT_EQ(std::u16string(options[0]), u"LETTER");
  FreePointerArray(reinterpret_cast<void**>(features), count);
  FreePointerArray(reinterpret_cast<void**>(options), count);
}

TEST_F(CoreHelperTest, ItemRecordsAreCachedAndApplied) {
  CoreGPDPPDHelper helper(core, image.dm(), image.size(), nullptr, u"Office", nullptr);
  OPTITEM* item = nullptr;
  // Only records this helper handed out are found with occurrence -100.
  EXPECT_EQ(helper.GetFeatureItem(u"PaperSize", &item, -100, 0), kCoreFailed);
  ASSERT_EQ(helper.GetFeatureItem(u"papersize", &item, -1, 0), kCoreOk);
  ASSERT_EQ(helper.GetFeatureItem(u"PaperSize", &item, -1, 0), kCoreOk);
  OPTITEM* again = nullptr;
  ASSERT_EQ(helper.GetFeatureItem(u"PaperSize", &again, -100, 0), kCoreOk);
  // Comparing pointers, not contents, shows that the cached record itself is returned and no
  // second one is built.
  EXPECT_EQ(again, item);
  EXPECT_EQ(item->cbSize, OPTITEM_CBSIZE);
  EXPECT_EQ(item->Sel, 0);
  ASSERT_NE(item->pOptType, nullptr);
  EXPECT_EQ(item->pOptType->Count, 3);
  EXPECT_EQ(std::u16string(item->pOptType->pOptParam[1].pData), u"A4");
  auto* data = reinterpret_cast<USERDATA*>(item->UserData);
  EXPECT_EQ(data->dwSize, DWORD(USERDATA_CBSIZE));
  EXPECT_STREQ(data->pKeyWordName, "PaperSize");

  // Sel is a zero-based index into pOptParam: 0 is the current LETTER, 1 is A4 and 2 is LEGAL.
  item->Sel = 2;
  EXPECT_EQ(helper.ApplyOptItemSelection(item, 0, 0), kCoreOk);
  EXPECT_EQ(Selected("PaperSize"), "LEGAL");

  // A copies item carries the count into the DEVMODE, not an option.
  OPTITEM* copies = nullptr;
  ASSERT_EQ(helper.GetFeatureItem(FeatureIdArg(kFeatureIdCopiesCollate), &copies, -1, 0), kCoreOk);
  EXPECT_EQ(copies->DMPubID, kFeatureIdCopiesCollate);
  copies->Sel = 5;
  // The result is kCoreFailed although dmCopies does become 5, so callers cannot read this code as
  // "nothing changed" for a copies item.
  EXPECT_EQ(helper.ApplyOptItemSelection(copies, 0, 0), kCoreFailed);
  EXPECT_EQ(image.dm()->dmCopies, 5);
  EXPECT_EQ(Selected("Collate"), "ON");

  OPTITEM* contained = nullptr;
  // The search runs the other way round from a normal lookup: the text passed in contains the
  // feature's keyword.
  ASSERT_EQ(helper.GetFeatureItemContaining(u"use the InputBin list", &contained, 0), kCoreOk);
  EXPECT_STREQ(reinterpret_cast<USERDATA*>(contained->UserData)->pKeyWordName, "InputBin");
  EXPECT_EQ(helper.HasFeature(u"Staple", -1, 0), 0);
  EXPECT_EQ(helper.HasFeature(u"Collate", -1, 0), 1);
}

TEST_F(CoreHelperTest, PrivateBlockIsUnpackedAndCommitted) {
  std::vector<BYTE> block(kJXExpandedSize, 0);
  ASSERT_TRUE(InitPrivateDevModeDefaults(image.dm(), block.data()));
  // The mark is set before packing, so finding it again after the commit proves that the stored
  // block was read and kept, not rebuilt.
  JXBlock(block.data(), block.size()).SetU32(3020, 1);  // job storage on
  DevModeZLIB zlib;
  ASSERT_EQ(zlib.PackTo(image.area(), block.data()), 1);
  {
    CoreGPDPPDHelper helper(core, image.dm(), image.size(), nullptr, u"Office", nullptr);
    JXPrivateDevMode* expanded = helper.GetPrivateDevMode();
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(expanded->View().U32(3020), 1u);
    helper.SetPDLType(kPdlPostScript);
    // Changed in the public part after the helper has unpacked its block. The commit has to carry
    // this value into the private block along with the PDL type.
    image.dm()->dmOrientation = DMORIENT_LANDSCAPE;
    helper.CommitPrivateDevMode();
  }
  int ok = 0;
  DWORD size = 0;
  // Unpacks the image's own bytes once the helper is gone, so the checks see what was committed
  // and not the helper's working copy.
  BYTE* back = zlib.UnpackPrivateDevMode(image.area(), &ok, &size);
  ASSERT_NE(back, nullptr);
  JXConstBlock committed(back, size);
  EXPECT_EQ(committed.U32(JXOffset::PdlType), DWORD(PDL_PS));
  EXPECT_EQ(committed.I16(JXOffset::Orientation), DMORIENT_LANDSCAPE);
  EXPECT_EQ(committed.U32(3020), 1u);
}

TEST_F(CoreHelperTest, UnpackedAreaIsTakenOnlyWhenTheExtraDataHoldsIt) {
  // A 5096-byte area that is not packed: reading 22700 bytes back from the
  // end would reach into the public part and before the DEVMODE.
  std::memset(image.area(), 0x5A, kJXStoredSize);
  {
    CoreGPDPPDHelper helper(core, image.dm(), image.size(), nullptr, u"Office", nullptr);
    JXPrivateDevMode* block = helper.GetPrivateDevMode();
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->IsValid());
    EXPECT_EQ(block->View().I32(8576), 2);  // the defaults
  }
  // Driver-extra data large enough for an expanded block: it is used.
  Image large(kJXExpandedSize);
  std::vector<BYTE> block(kJXExpandedSize, 0);
  ASSERT_TRUE(InitPrivateDevModeDefaults(large.dm(), block.data()));
  JXBlock(block.data(), block.size()).SetU32(3020, 1);
  // The block goes right behind the public part. Starting at area() would run past the end of the
  // vector, since that leaves room for only kJXStoredSize bytes.
  std::memcpy(large.bytes.data() + sizeof(DEVMODEW), block.data(), block.size());
  CoreGPDPPDHelper helper(core, large.dm(), large.size(), nullptr, u"Office", nullptr);
  ASSERT_NE(helper.GetPrivateDevMode(), nullptr);
  EXPECT_EQ(helper.GetPrivateDevMode()->View().U32(3020), 1u);
}

TEST_F(CoreHelperTest, CollationFollowsTheReplexAnswer) {
  tovtest::TempRoot root;
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup()));
  HANDLE printer = queue.printer();
  struct Case {
    const char* answer;
    const char* collate;
    DWORD flag;
  } cases[] = {{"NotInstalled", "OFF", 0}, {"Installed", "ON", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    PRINT_FEATURE_OPTION pair{"DeviceIsReplex", c.answer};
    DWORD written = 0, result = 0;
    // The answer is placed in the DEVMODE through the core before the helper is created, and
    // SyncCollateWithReplex then turns it into both the Collate option and the printer's flag. The
    // second case must switch Collate from OFF back to ON.
    ASSERT_EQ(core->SetOptions(image.dm(), image.size(), FALSE, &pair, 1, &written, &result), S_OK);
    CoreGPDPPDHelper helper(core, image.dm(), image.size(), printer, u"Office", nullptr);
    helper.SyncCollateWithReplex();
    EXPECT_EQ(Selected("Collate"), c.collate);
    // Starting at 99 keeps a read that stores nothing from passing as flag 0 or 1.
    DWORD type = 0, value = 99, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, u"IsReplexInstalled", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(value, c.flag);
  }
  // The queue and then the thread's store connection are closed while root still exists; as the
  // first local declared, it is destroyed last.
  queue.Close();
  platform::store::CloseThreadConnection();
}

}  // namespace
