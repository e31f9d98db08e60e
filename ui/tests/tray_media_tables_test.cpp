// The tray and media tables behind the bin answers: the manual-feed tray,
// the display names of the XPS path, and the tray table rebuilt with the
// combined media entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "queue_fixture.h"
#include "settings/coreui/capability_tables.h"
#include "ui/core/jx_print_ui.h"
#include "win32/spooler.h"

namespace tray_media_tables_test {

namespace {

using tovuitest::SetDword;
using tovuitest::SetMultiString;

// Writes tray records and slot names straight into a queue's printer data, calls the UI object on
// them and compares the bin numbers, bin names or table bytes that come out. A stored table is a
// pair of values, the encoded records and a separate count, and both have to be in place before
// the object is asked. The last test starts from the queue's own tables instead and reads the
// rebuilt one back byte for byte.
class TrayTables : public tovtest::UiQueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(tovuitest::QueuePackage());
  }
  // The ASSERT leaves only this helper when it fails: the count is then not written, but the
  // calling test runs on.
  void StoreTable(const CapabilityTableLayout& layout, const std::vector<CapabilityTableRecord>& records) {
    const std::vector<BYTE> value = EncodeCapabilityTable(layout, records);
    ASSERT_EQ(SetPrinterDataW(printer_, layout.dataValue, REG_BINARY, const_cast<BYTE*>(value.data()),
                              DWORD(value.size())),
              DWORD(ERROR_SUCCESS));
    SetDword(printer_, layout.countValue, DWORD(records.size()));
  }
  // The first call has no buffer and only learns the size. Results are not checked here, so a
  // value that cannot be read shows up as a mismatch in the caller's comparison.
  std::vector<BYTE> Value(const char16_t* name) {
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, name, &type, nullptr, 0, &needed);
    std::vector<BYTE> out(needed);
    GetPrinterDataW(printer_, name, &type, out.data(), needed, &needed);
    return out;
  }
  CJXPrintUI ui_;
};

// The manual-feed tray is written once, where the scan of a map entry first
// reaches it; later entries find their own trays.
TEST_F(TrayTables, TheManualFeedTrayIsOutputOnce) {
  SetDword(printer_, u"CombinedMediaStatus", 0);
  StoreTable(kTrayTableLayout, {{u"Automatically Select", 7}, {u"Manual Feed", 4}, {u"Tray 1", 257}, {u"Tray 2", 258}});
  ASSERT_TRUE(SetMultiString(printer_, u"JXMInputSlotHCIMap", {u"Tray 1", u"Tray 2", u"Tray 3", u"Last"}));
  // The filler shows how far the call writes: the fifth number must still be 0xEEEE when four are
  // reported.
  std::vector<WORD> numbers(8, 0xEEEE);
  DWORD count = 0;
  ASSERT_TRUE(ui_.GetTrayBinNumbers(printer_, numbers.data(), &count));
  // The table's first record (7) leads, then one number for each map entry except the last, so 1 +
  // 3 = 4 and "Last" gives none.
  EXPECT_EQ(count, 4u);
  // "Tray 1" meets the manual-feed record first; "Tray 3" has no tray.
  EXPECT_EQ(std::vector<WORD>(numbers.begin(), numbers.begin() + 5), (std::vector<WORD>{7, 4, 258, 0, 0xEEEE}));
  // Names are compared on their first 22 characters.
  StoreTable(kTrayTableLayout, {{u"Auto", 7}, {u"A tray with a long name xx", 300}});
  ASSERT_TRUE(SetMultiString(printer_, u"JXMInputSlotHCIMap", {u"A tray with a long name yy", u"End"}));
  ASSERT_TRUE(ui_.GetTrayBinNumbers(printer_, numbers.data(), &count));
  EXPECT_EQ(count, 2u);
  // The two long names differ only from character 25 on, so the entry ending in "yy" finds the
  // record ending in "xx".
  EXPECT_EQ(numbers[1], 300);
  // Without a tray table there is no answer.
  DeletePrinterDataW(printer_, u"JXTrayCount");
  EXPECT_FALSE(ui_.GetTrayBinNumbers(printer_, numbers.data(), &count));
  // The records are still stored; a count of 0xFFFFFFFF is refused just as an absent one is.
  SetDword(printer_, u"JXTrayCount", DWORD(-1));
  EXPECT_FALSE(ui_.GetTrayBinNumbers(printer_, numbers.data(), &count));
}

TEST_F(TrayTables, TheXpsPathGoesByDisplayNames) {
  SetDword(printer_, u"CombinedMediaStatus", 0);
  StoreTable(kTrayTableLayout, {{u"Automatically Select", 7}, {u"Tray 1", 257}, {u"Tray 2", 258}});
  ASSERT_TRUE(SetMultiString(printer_, u"InputSlotDisplayNames", {u"Tray 2", u"Unknown"}));
  std::vector<WORD> numbers(5, 0xEEEE);
  DWORD count = 0;
  ASSERT_TRUE(ui_.GetTrayBinNumbersByDisplayName(printer_, numbers.data(), 5, &count));
  EXPECT_EQ(count, 3u);
  // Unlike the slot map call, this one takes a capacity and zeroes the numbers past the count.
  // "Unknown" has no tray and also gives 0, but it is counted.
  EXPECT_EQ(numbers, (std::vector<WORD>{7, 258, 0, 0, 0}));

  ASSERT_TRUE(SetMultiString(printer_, u"JXMInputSlotHCIMap", {u"Tray 1", u"A slot name longer than twenty-two"}));
  // Four cells of 24 characters, one for each name.
  std::vector<char16_t> names(24 * 4, u'#');
  std::u16string first = u"Automatically Select";
  std::copy(first.begin(), first.end(), names.begin());
  // The first cell is input as well: the caller puts the default tray's name there, and the call
  // sets a space before it.
  names[first.size()] = 0;
  ASSERT_TRUE(ui_.GetTrayBinNamesFromSlotMap(printer_, names.data(), 4, &count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::u16string(names.data()), u" Automatically Select");
  EXPECT_EQ(std::u16string(names.data() + 24), u" Tray 1");
  // A space, 22 characters of the name and the terminator fill the 24-character cell exactly.
  EXPECT_EQ(std::u16string(names.data() + 48), u" A slot name longer tha");
  EXPECT_EQ(std::u16string(names.data() + 72), u"");  // cleared up to the capacity
  ASSERT_TRUE(ui_.CountTrayBinNamesFromSlotMap(printer_, &count));
  EXPECT_EQ(count, 3u);
}

TEST_F(TrayTables, TheTrayTableIsRebuiltWithTheCombinedMedia) {
  // The queue's own tables from its initialisation: three trays, two media.
  std::vector<WORD> bins(3, 0);
  SetDword(printer_, u"CombinedMediaFilteredState", 0);
  // DeviceCapabilitiesW is told no buffer size, so the vector must already hold as many entries as
  // the package has trays. The numbers are taken before the rebuild changes the table.
  ASSERT_EQ(DeviceCapabilitiesW(queue_.name().c_str(), u"LPT1:", DC_BINS, reinterpret_cast<LPWSTR>(bins.data()),
                                nullptr),
            3);
  std::vector<DWORD> media(2, 0);
  ASSERT_EQ(DeviceCapabilitiesW(queue_.name().c_str(), u"LPT1:", DC_MEDIATYPES, reinterpret_cast<LPWSTR>(media.data()),
                                nullptr),
            2);
  ASSERT_TRUE(ui_.RebuildTrayTableWithMedia(queue_.name().c_str(), printer_));
  DWORD count = 0, type = 0, needed = 0;
  GetPrinterDataW(printer_, u"JXTrayCount", &type, reinterpret_cast<BYTE*>(&count), 4, &needed);
  EXPECT_EQ(count, 5u);
  // Trays keep their numbers and come first; media follow with 1000 added to theirs. The encoded
  // bytes are compared, so order, names and numbers all count.
  EXPECT_EQ(Value(u"JXTRAYINFOREGDATA"),
            EncodeCapabilityTable(kTrayTableLayout, {{u"Automatically Select", bins[0]},
                                                     {u"Tray 1", bins[1]},
                                                     {u"Tray 2", bins[2]},
                                                     {u"Plain", media[0] + 1000},
                                                     {u"Glossy", media[1] + 1000}}));
}

}  // namespace

}  // namespace tray_media_tables_test
