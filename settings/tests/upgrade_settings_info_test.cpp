// Tray and media selections carried across a driver upgrade, through the
// queue's printer data of a real queue.
#include "settings/devmode/upgrade_settings_info.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "settings/devmode/devmode_converters.h"
#include "settings/devmode/devmode_zlib.h"
#include "settings/devmode/private_devmode.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace upgrade_settings_info_test {

namespace {

// Makes the settings report the service process. Save works only then; with a plain
// JXDevModeSettings it returns 0.
class SpoolerSide : public JXDevModeSettings {
 public:
  bool InServiceProcess() override { return true; }
};

// Name as UTF-16LE code units, three zero bytes, then the index (u32).
std::vector<BYTE> Record(const std::string& name, DWORD index) {
  // Builds one entry of the packed lists. Record("Tray 1", 1) is 12 bytes of name, 3 zero bytes
  // and 4 of index, 19 in all, so the next entry starts at an odd offset. Names must be ASCII, as
  // each char becomes one code unit.
  std::vector<BYTE> r;
  for (char c : name) {
    r.push_back(static_cast<BYTE>(c));
    r.push_back(0);
  }
  r.insert(r.end(), {0, 0, 0});
  // Lowest byte first, written singly because the index can fall on an unaligned offset.
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<BYTE>(index >> (8 * i)));
  return r;
}

std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Builds a REG_MULTI_SZ value: each name ends with a zero and one more zero ends the list. {"Tray
// 1", "Tray 2"} takes 7 + 7 + 1 = 15 code units, 30 bytes.
std::vector<BYTE> MultiSz(std::initializer_list<std::u16string> names) {
  std::u16string all;
  for (const auto& n : names) {
    all += n;
    all.push_back(u'\0');
  }
  all.push_back(u'\0');
  std::vector<BYTE> b(all.size() * 2);
  std::memcpy(b.data(), all.data(), b.size());
  return b;
}

// Packs numbers as little-endian DWORDs. It also serves to compare a DWORD read back with Get:
// 0x10030 is the bytes 30 00 01 00.
std::vector<BYTE> Indices(std::initializer_list<DWORD> values) {
  std::vector<BYTE> b;
  for (DWORD v : values)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  return b;
}

// Writes the 12-byte header of an expanded block: size, signature, version. The block must already
// be at least that long.
void PutHeader(std::vector<BYTE>& block, DWORD version) {
  const DWORD header[3] = {kJXStoredSize, kJXExpandedSignature, version};
  std::memcpy(block.data(), header, sizeof header);
}

// Installs a real queue in a temporary root and reads and writes its printer data. The members are
// built before the constructor body, and the destructor closes the queue and the thread's store
// connection while the root still exists.
class UpgradeSettingsTest : public ::testing::Test {
 protected:
  UpgradeSettingsTest() {
    EXPECT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer = queue_.printer();
  }
  ~UpgradeSettingsTest() override {
    queue_.Close();
    platform::store::CloseThreadConnection();
  }
  void Set(const char16_t* key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    // The API takes a pointer to non-const bytes, hence the cast.
    ASSERT_EQ(SetPrinterDataExW(printer, key, name, type, const_cast<BYTE*>(data.data()), DWORD(data.size())),
              DWORD(ERROR_SUCCESS));
  }
  void SetDword(const char16_t* key, const char16_t* name, DWORD v) { Set(key, name, REG_DWORD, Indices({v})); }
  // An empty vector stands for a missing value, but also for any failed read, including a value
  // larger than the 512-byte buffer.
  std::vector<BYTE> Get(const char16_t* key, const char16_t* name) {
    BYTE buffer[512];
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer, key, name, &type, buffer, sizeof buffer, &needed) != ERROR_SUCCESS) return {};
    return std::vector<BYTE>(buffer, buffer + needed);
  }
  // Lays out the lists as the tests expect an installed driver to leave them: a count and a blob
  // of records for media, and the same for trays.
  void InstalledLists() {
    SetDword(u"PrinterDriverData", u"JXMediaCount", 2);
    Set(u"PrinterDriverData", u"JXMEDIAINFOREGDATA", REG_BINARY, Join({Record("Plain", 5), Record("Bond", 6)}));
    SetDword(u"PrinterDriverData", u"JXTrayCount", 2);
    Set(u"PrinterDriverData", u"JXTRAYINFOREGDATA", REG_BINARY, Join({Record("Tray 1", 1), Record("Tray 2", 2)}));
  }
  // Writes a finished save directly. By name, Plain goes from 5 to 9, Tray 1 from 1 to 8 and Tray
  // 2 from 2 to 7. The current trays are listed in reverse order, so matching by position would
  // give wrong numbers.
  void SavedLists() {
    for (const char16_t* key : {kUpgradeInfoPreviousKey, kUpgradeInfoCurrentKey}) {
      const bool previous = key == kUpgradeInfoPreviousKey;
      SetDword(key, u"MediaCount", 1);
      Set(key, u"MediaIndices", REG_BINARY, Indices({previous ? 5u : 9u}));
      Set(key, u"MediaNames", REG_MULTI_SZ, MultiSz({u"Plain"}));
      SetDword(key, u"TrayCount", 2);
      Set(key, u"TrayIndices", REG_BINARY, previous ? Indices({1, 2}) : Indices({7, 8}));
      Set(key, u"TrayNames", REG_MULTI_SZ, previous ? MultiSz({u"Tray 1", u"Tray 2"}) : MultiSz({u"Tray 2", u"Tray 1"}));
    }
    // A version number here marks the save as complete; 0xFFFFFFFF would mean it is still under
    // way.
    SetDword(kUpgradeInfoKey, u"SaveState", 0x10030);
  }

  tovtest::TempRoot root;
  tovtest::TestQueue queue_;
  HANDLE printer = nullptr;
  SpoolerSide spooler;
};

// Follows the save through its states: no value, 0xFFFFFFFF once the previous lists are stored,
// and the version after the current lists are stored as well.
TEST_F(UpgradeSettingsTest, PreviousListsAreSavedOnceAndTheSourcesDropped) {
  InstalledLists();
  UpgradeSettingsInfo info(&spooler);
  EXPECT_EQ(info.Save(printer, UpgradeSettingsInfo::kSavePrevious, 0x10019), 1);
  EXPECT_EQ(Get(kUpgradeInfoKey, u"SaveState"), Indices({0xFFFFFFFF}));
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"TrayCount"), Indices({2}));
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"TrayIndices"), Indices({1, 2}));
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"TrayNames"), MultiSz({u"Tray 1", u"Tray 2"}));
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"MediaIndices"), Indices({5, 6}));
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"MediaNames"), MultiSz({u"Plain", u"Bond"}));
  // The old lists are gone from the driver's key, so what appears there later under the same names
  // belongs to the new driver.
  EXPECT_TRUE(Get(u"PrinterDriverData", u"JXTRAYINFOREGDATA").empty());
  EXPECT_TRUE(Get(u"PrinterDriverData", u"JXMediaCount").empty());

  // A second save finds the save under way and keeps what was saved.
  Set(kUpgradeInfoPreviousKey, u"TrayNames", REG_MULTI_SZ, MultiSz({u"Kept"}));
  // Returns 1 although it rewrites nothing; the planted name "Kept" would be lost if it did.
  EXPECT_EQ(info.Save(printer, UpgradeSettingsInfo::kSavePrevious, 0x10019), 1);
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"TrayNames"), MultiSz({u"Kept"}));

  // The new driver's lists complete the upgrade.
  SetDword(u"PrinterDriverData", u"JXMediaCount", 1);
  Set(u"PrinterDriverData", u"JXMEDIAINFOREGDATA", REG_BINARY, Record("Plain", 9));
  SetDword(u"PrinterDriverData", u"JXTrayCount", 1);
  Set(u"PrinterDriverData", u"JXTRAYINFOREGDATA", REG_BINARY, Record("Tray 2", 7));
  EXPECT_EQ(info.Save(printer, UpgradeSettingsInfo::kSaveCurrent, 0x10030), 1);
  EXPECT_EQ(Get(kUpgradeInfoKey, u"SaveState"), Indices({0x10030}));
  EXPECT_EQ(Get(kUpgradeInfoCurrentKey, u"TrayNames"), MultiSz({u"Tray 2"}));
  // With the state already complete, a further save of the current lists does nothing and returns
  // 0.
  EXPECT_EQ(info.Save(printer, UpgradeSettingsInfo::kSaveCurrent, 0x10030), 0);
}

TEST_F(UpgradeSettingsTest, FailedSaveCanBeRetried) {
  UpgradeSettingsInfo info(&spooler);
  // No lists of the replaced driver yet: nothing saved, and no save left
  // "in progress" behind.
  EXPECT_EQ(info.Save(printer, UpgradeSettingsInfo::kSavePrevious, 0x10019), 0);
  // The failed attempt must not leave 0xFFFFFFFF behind, or the retry would take the save for one
  // under way and skip the lists.
  EXPECT_TRUE(Get(kUpgradeInfoKey, u"SaveState").empty());
  InstalledLists();
  EXPECT_EQ(info.Save(printer, UpgradeSettingsInfo::kSavePrevious, 0x10019), 1);
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"TrayNames"), MultiSz({u"Tray 1", u"Tray 2"}));

  // Outside the spooler nothing is saved.
  JXDevModeSettings application;
  UpgradeSettingsInfo inApp(&application);
  EXPECT_EQ(inApp.Save(printer, UpgradeSettingsInfo::kSaveCurrent, 0x10030), 0);
}

// Plants selections at fixed offsets of an expanded block and checks where each one ends up after
// the lists of SavedLists are applied.
TEST_F(UpgradeSettingsTest, SelectionsFollowTheirNames) {
  SavedLists();
  UpgradeSettingsInfo info(&spooler);
  std::vector<BYTE> block(kJXExpandedSize, 0);
  // Copies bytes instead of casting, which avoids alignment and aliasing trouble in the byte
  // vector.
  auto put = [&](size_t off, LONG v) { std::memcpy(block.data() + off, &v, 4); };
  auto get = [&](size_t off) {
    LONG v;
    std::memcpy(&v, block.data() + off, 4);
    return v;
  };
  put(4200, 1);     // main source Tray 1: the fallback becomes 8
  put(4212, 2);     // Tray 2 -> 7
  put(4236, 3);     // no previous name -> fallback
  put(4244, 1005);  // combined media Plain -> 1009
  put(4256, 0);     // stays 0
  put(8700, -1);    // -> fallback
  put(4204, 5);     // media Plain: media fallback 9
  put(4216, 5);
  put(4240, 6);     // unknown media -> 9
  const size_t exception = JXOffset::PageExceptions;
  // The LONG at +104 is the source of an exception record and the one at +108 marks it as used.
  // The second record keeps 0 at +108, so its source 2 stays while the first one changes to 7.
  put(exception + 104, 2);
  put(exception + 108, 1);
  put(exception + JXOffset::PageExceptionSize + 104, 2);  // not in use: kept

  DEVMODEW dm{};
  dm.dmSize = sizeof(DEVMODEW);
  // The public fields are remapped too: source 2 (Tray 2) becomes 7 and media 5 (Plain) becomes 9.
  dm.dmDefaultSource = 2;
  dm.dmMediaType = 5;
  ASSERT_TRUE(info.RemapDevMode(printer, &dm, block.data()));
  EXPECT_EQ(dm.dmDefaultSource, 7);
  EXPECT_EQ(dm.dmMediaType, 9u);
  // The main source and media at 4200 and 4204 keep their old numbers in the block; they only set
  // the fallbacks 8 and 9. Combined media keeps its offset of 1000, so 1005 becomes 1009.
  struct Case {
    size_t offset;
    LONG value;
  } cases[] = {{4200, 1}, {4212, 7}, {4236, 8}, {4244, 1009}, {4256, 0}, {8700, 8}, {4204, 5}, {4216, 9}, {4240, 9},
               {exception + 104, 7}, {exception + JXOffset::PageExceptionSize + 104, 2}};
  for (const Case& c : cases) EXPECT_EQ(get(c.offset), c.value) << c.offset;

  // Without a finished save nothing changes.
  SetDword(kUpgradeInfoKey, u"SaveState", 0xFFFFFFFF);
  std::vector<BYTE> before = block;
  EXPECT_FALSE(info.RemapDevMode(printer, &dm, block.data()));
  EXPECT_EQ(block, before);
}

// An old block arriving in a merge is upgraded and its selections follow
// their names; in a spooler-side conversion the replaced driver's lists are
// saved first.
TEST_F(UpgradeSettingsTest, UpgradedBlocksAreRemappedInTheMerge) {
  // Starts from an empty block of version 0x10029. The header lets the factory choose the
  // converter, which then tells how long a block of that version has to be before it is
  // compressed.
  std::vector<BYTE> old(kJXExpandedSize, 0);
  PutHeader(old, 0x10029);
  std::unique_ptr<IConvertOEMDevMode> converter(CreateDevModeConverter(old.data(), old.size()));
  ASSERT_TRUE(converter);
  old.resize(converter->MinimumSourceSize());
  // Each image is a public DEVMODEW followed directly by the stored private area. dmDriverExtra
  // has to match the size of that area.
  std::vector<BYTE> image(sizeof(DEVMODEW) + kJXStoredSize, 0), outImage(sizeof(DEVMODEW) + kJXStoredSize, 0);
  for (auto* img : {&image, &outImage}) {
    auto* dm = reinterpret_cast<DEVMODEW*>(img->data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = kJXStoredSize;
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmDefaultSource = 2;
  }
  // The stored area of the old driver: header, then the zlib stream.
  BYTE* area = image.data() + sizeof(DEVMODEW);
  const DWORD header[3] = {kJXStoredSize, kJXPackedSignature, 0x10029};
  std::memcpy(area, header, sizeof header);
  // Goes in as the room available and comes back as the length written. The stream begins at byte
  // 12, behind the uncompressed header.
  uLongf streamSize = kJXStreamCapacity;
  ASSERT_EQ(compress2(area + 12, &streamSize, old.data(), old.size(), Z_DEFAULT_COMPRESSION), Z_OK);
  OEMDMPARAM p{};
  p.cbSize = sizeof p;
  p.hPrinter = printer;
  p.hModule = printer;
  p.pPublicDMIn = reinterpret_cast<DEVMODEW*>(image.data());
  p.pPublicDMOut = reinterpret_cast<DEVMODEW*>(outImage.data());
  p.pOEMDMIn = image.data() + sizeof(DEVMODEW);
  p.pOEMDMOut = outImage.data() + sizeof(DEVMODEW);
  p.cbBufSize = kJXStoredSize;

  InstalledLists();
  std::vector<BYTE> output(kJXExpandedSize, 0);
  // The conversion upgrades the block and saves the previous lists, but no current lists exist
  // yet. There is nothing to map to, so the public source stays 2.
  ASSERT_TRUE(ConvertOemPrivateDevMode(&p, output.data(), OEMDM_CONVERT, &spooler));
  EXPECT_TRUE(JXPrivateDevMode(output.data(), output.size()).IsValid());
  EXPECT_EQ(Get(u"PrinterDriverData", kUpgradeOEMDevModeComplete), Indices({0x10030}));
  EXPECT_EQ(Get(kUpgradeInfoKey, u"SaveState"), Indices({0xFFFFFFFF}));
  EXPECT_EQ(Get(kUpgradeInfoPreviousKey, u"TrayNames"), MultiSz({u"Tray 1", u"Tray 2"}));
  EXPECT_EQ(p.pPublicDMOut->dmDefaultSource, 2);

  SavedLists();
  // Cleared so that the merge cannot pass on what the conversion left in the buffer.
  std::fill(output.begin(), output.end(), 0);
  ASSERT_TRUE(ConvertOemPrivateDevMode(&p, output.data(), OEMDM_MERGE, &spooler));
  // With both lists saved, the merge maps Tray 2 from 2 to 7.
  EXPECT_EQ(p.pPublicDMOut->dmDefaultSource, 7);
}

// With no lists loaded nothing can be matched: 0 stays 0 and the other values take the fallback.
// The combined value 1005 gives the plain 15, without the 1000 added. The mapping needs no
// settings object here, so null will do.
TEST(UpgradeSettingsMapping, SourceValues) {
  UpgradeSettingsInfo empty(nullptr);
  EXPECT_EQ(empty.RemapSource(0, 15), 0);
  EXPECT_EQ(empty.RemapSource(-1, 15), 15);
  EXPECT_EQ(empty.RemapSource(2, 15), 15);
  EXPECT_EQ(empty.RemapSource(1005, 15), 15);
  EXPECT_EQ(empty.RemapMediaValue(0, 1), 0);
  EXPECT_EQ(empty.RemapMediaValue(-4, 1), 1);
}

}  // namespace

}  // namespace upgrade_settings_info_test
