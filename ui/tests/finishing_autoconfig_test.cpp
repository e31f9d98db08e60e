// The finishing side of the auto-configuration: the product class, the
// partner unit codes, the paper-handling devices and their options, the
// accessory output bins and their HCO maps, the print-contract bins and the
// PC accessory units, on the printer-properties items of a description
// file with the features of every keyword family; and whole runs against a
// real SNMP agent on 127.0.0.1.
#include <gtest/gtest.h>

#include "auto_config_fixture.h"
#include "platform/text.h"
#include "win32/system.h"

namespace finishing_autoconfig_test {

namespace {

using namespace autoconfigtest;

const std::string kFinishingGpd = std::string(TOV_TEST_DATA_DIR) + "/finishing.gpd";

// Turns a number into UTF-16 digits for the numbered value names: N(2) between u"PHD" and
// u"-MODEL" gives PHD2-MODEL.
std::u16string N(int n) { return platform::FromUtf8(std::to_string(n)); }

// The tests share one pattern: put the answers of a device into the cache of printer_, run one
// update step of a CBIDI object, then read the selected options with Option and the published or
// reset values with Value or Bytes.
class FinishingConfig : public AutoConfig {
 protected:
  void SetUp() override {
    // GoogleTest calls only the overriding SetUp, so the base one has to be called by hand, and
    // before printer_ is used in the next line.
    AutoConfig::SetUp();
    Bind(printer_, kFinishingGpd);
  }
  // A run's object whose finishing family is that of the model name.
  std::unique_ptr<CBIDI> Detected(const std::u16string& model) {
    // The name has to be in the cache before the detection runs, because the class is worked out
    // from it. The returned object then keeps the class in productClass(), which a caller can use
    // to pick the matching update routine.
    PutText(u"MODEL_NAME", model);
    auto bidi = Bidi();
    bidi->DetectProductClass();
    return bidi;
  }
  // The raw bytes of a cached value, "(missing)" when absent.
  std::string Bytes(const char16_t* name) {
    // 64 bytes are enough for the short values checked here. A longer value makes the call fail
    // with ERROR_MORE_DATA and would read "(missing)" as well.
    BYTE buffer[64] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, kBidiCacheKey, name, &type, buffer, sizeof buffer, &needed) != ERROR_SUCCESS)
      return "(missing)";
    // The result is the registry type, a colon and each stored byte in decimal. A REG_SZ of the
    // single byte 0x20 gives "1:32", while a UTF-16 blank with its terminator gives "1:32 0 0 0",
    // so a lacking terminator can be seen.
    std::string out = std::to_string(type) + ":";
    for (DWORD i = 0; i < needed; ++i) out += (i ? " " : "") + std::to_string(buffer[i]);
    return out;
  }
  // Stores exactly the given bytes as REG_BINARY and adds no terminator, which allows lengths that
  // UTF-16 text cannot have.
  void PutBytes(const char16_t* name, std::vector<BYTE> bytes) {
    Put(name, REG_BINARY, bytes.data(), DWORD(bytes.size()));
  }
  void ClearPartnerCodes(const char16_t* prefix) {
    // All 15 slots are emptied, not just those the next case fills; otherwise a case with one code
    // would still see the second and third code of the case before. Deleting a slot that is
    // already missing does no harm, as the result is ignored.
    for (int i = 1; i <= 15; ++i) DeletePrinterDataExW(printer_, kBidiCacheKey, (prefix + N(i)).c_str());
  }
};

// The object identifier of an attribute of the table the run picks for the
// family with partner unit codes.
std::string PartnerFamilyOidOf(const char16_t* name) {
  // The groups are applied before the lookup because they change the rows of the table. An
  // identifier taken from the plain table could differ from the one a partner-unit run asks for,
  // and an agent override placed on it would then go unread.
  BidiAttributeTableRows table = BidiAttributeTable();
  ApplyAttributeGroups(table, CanonFamilyAttributeGroups());
  for (const BidiAttributeEntry& row : table)
    if (std::u16string(row.name) == name) return row.OidText();
  // ADD_FAILURE marks the test as failed and lets the function go on to its return; the ASSERT
  // macros return without a value and so do not compile in a function that returns a string.
  ADD_FAILURE() << "no attribute";
  return "";
}

// ---- product class ----

TEST_F(FinishingConfig, TheProductClassComesFromTheModelName) {
  // Each row pairs the class number with the ProductClass option it selects: 0 with Standard, 1
  // with DEDEV, 2 with VEROD and 3 with ZozuvIZU. When a name fits two families the partner-unit
  // one is taken, so a name with both that word and an MFP S prefix gives 3, not 1.
  struct Case {
    const char* what;
    const char16_t* model;  // null: none cached
    int found;
    const char* option;
  } cases[] = {
      {"the partner-unit family in any case", u"canon TOV 9000", 3, "ZozuvIZU"},
      {"the MFP S prefix in small letters", u"TOV jx mfp s600", 1, "DEDEV"},
      {"the colour MFP S prefix", u"JX Color MFP S700", 1, "DEDEV"},
      {"the PC accessory family", u"TOV Kestrin 30", 2, "VEROD"},
      {"the partner-unit name wins over the MFP prefix", u"Canon JX MFP S500", 3, "ZozuvIZU"},
      {"any other model", u"TOV Office 4500", 0, "Standard"},
      {"no model name", nullptr, 0, "Standard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row with a null model needs a cache without the value; without this line it would run on
    // the name left by the row before it.
    DeletePrinterDataExW(printer_, kBidiCacheKey, u"MODEL_NAME");
    if (c.model) PutText(u"MODEL_NAME", c.model);
    // VEROD belongs to class 2, so for the rows of the other classes the expected option can only
    // appear if the detection really selects it. This matters most for Standard, which must
    // replace an earlier choice and not merely be found there.
    sheet_->Select("ProductClass", "VEROD");
    auto bidi = Bidi();
    EXPECT_EQ(bidi->DetectProductClass(), c.found);
    EXPECT_EQ(bidi->productClass(), c.found);
    EXPECT_EQ(Option(u"ProductClass"), c.option);
    EXPECT_EQ(bidi->GetProductClass(), c.found) << "the unit features follow the new selection";
  }
}

TEST_F(FinishingConfig, AUsbQueueKeepsTheClassItsDescriptionFileReports) {
  platform::AddLocalPort(u"USB001");
  ASSERT_EQ(platform::AddQueue(u"Usb", u"TOV Test Driver", u"USB001"), DWORD(ERROR_SUCCESS));
  HANDLE usb = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Usb"), &usb, &all));
  const std::u16string model = u"TOV Office 4500";
  // PutText takes no queue, so the name is written straight through the handle of the USB queue.
  // The size counts bytes and includes the terminator: 15 characters give (15 + 1) * 2 = 32.
  SetPrinterDataExW(usb, kBidiCacheKey, u"MODEL_NAME", REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<char16_t*>(model.c_str())), DWORD((model.size() + 1) * 2));
  // The model name alone would give class 0, as the same name does in the table of the test above.
  // The expected 2 can therefore only come from the option selected here, which the detection must
  // also leave in place.
  sheet_->Select("ProductClass", "VEROD");
  EXPECT_EQ(Bidi(usb)->DetectProductClass(), 2);
  EXPECT_EQ(Option(u"ProductClass"), "VEROD");
  // The same model on the network port is a standard device.
  sheet_->Select("ProductClass", "VEROD");
  PutText(u"MODEL_NAME", model);
  EXPECT_EQ(Bidi()->DetectProductClass(), 0);
  EXPECT_EQ(Option(u"ProductClass"), "Standard");
  // The object made on this handle was a temporary that ended with its own statement, so nothing
  // uses the handle any more when it is closed.
  ClosePrinter(usb);
}

// ---- partner unit codes ----

TEST_F(FinishingConfig, PartnerUnitCodesSelectTheUnitsOfTheirFamily) {
  // The prefix names the family of cached values that is filled, and the codes go into its slots
  // from 1 upwards. The options list only the features a row is about; others may change without
  // failing it.
  struct Case {
    const char* what;
    const char16_t* model;
    const char16_t* prefix;
    std::vector<std::u16string> codes;  // a code "(blank)" is the one-byte unknown value
    std::vector<std::pair<const char16_t*, const char*>> options;
  } cases[] = {
      {"a code in small letters is capitalised", u"Canon TOV 9000", u"FINISHER_NAME",
       {u"canon staple finisher-a1"},
       {{u"CNAccessoryOutputBins", "STPLFINA1"}, {u"CNMOutputBinHCOMap", "STPLFINA1-Tray"},
        {u"CNPuncherUnit", "None"}, {u"CNPaperFoldUnit", "None"}}},
      {"the unknown code is skipped", u"Canon TOV 9000", u"FINISHER_NAME",
       {u"(blank)", u"CANON BOOKLET FINISHER-A1"}, {{u"CNAccessoryOutputBins", "BKLTFINA1"}}},
      {"of two codes of one kind the first decides", u"Canon TOV 9000", u"FINISHER_NAME",
       {u"CANON INNER FINISHER-A1", u"CANON STAPLE FINISHER-A1"},
       {{u"CNAccessoryOutputBins", "INFINA1"}, {u"CNMOutputBinHCOMap", "None"}}},
      {"a puncher row written in mixed case matches", u"Canon TOV 9000", u"FINISHER_NAME",
       {u"CANON PUNCHER UNIT-BT1"}, {{u"CNPuncherUnit", "2or4Holes"}}},
      {"the paper folding unit joins the insertion unit", u"Canon TOV 9000", u"FINISHER_NAME",
       {u"CANON DOCUMENT INSERTION UNIT-L1", u"Canon Paper Folding Unit"},
       {{u"CNDocInsertionUnit", "DIFUH1"}, {u"CNPaperFoldUnit", "DIFUH1"}}},
      {"an insertion unit alone", u"Canon TOV 9000", u"FINISHER_NAME", {u"CANON DOCUMENT INSERTION UNIT-P1"},
       {{u"CNDocInsertionUnit", "DIUP1"}, {u"CNPaperFoldUnit", "None"}}},
      {"the MFP family's finisher and its map", u"JX MFP S600", u"FINISHER_NAME_S", {u"MX-FN19"},
       {{u"SHAccessoryOutputBins", "MXFN19"}, {u"SHMOutputBinHCOMap", "MXFN19-Standard"},
        {u"SHInstallableHCO", "MXFN19-Standard"}}},
      {"a punch code whose keyword the file lacks gives option 0", u"JX MFP S600", u"FINISHER_NAME_S",
       {u"MX-PN13C"}, {{u"SHPuncherUnit", "NONE"}}},
      {"trays of the MFP family", u"JX MFP S600", u"FINISHER_NAME_S", {u"mx-lcx3 n", u"MX-MF10", u"MX-PN12B"},
       {{u"SHLargeCapacityTray", "MXLCX3N"}, {u"SHByPassTray", "MXMF10"}, {u"SHPuncherUnit", "3Holes"},
        {u"SHAccessoryOutputBins", "NONE"}}},
      {"no codes: every unit at its none option", u"JX MFP S600", u"FINISHER_NAME_S", {},
       {{u"SHAccessoryOutputBins", "NONE"}, {u"SHPaperFoldUnit", "NOTINSTALLED"},
        {u"SHDocInsertionUnit", "NOTINSTALLED"}, {u"SHLargeCapacityTray", "NOTINSTALLED"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is bound again and three units are selected beforehand so that a row has to replace
    // them. The last row has no codes at all and still expects SHAccessoryOutputBins at NONE and
    // SHLargeCapacityTray at NOTINSTALLED, although MXFN17 and MXLC11 were selected here.
    Bind(printer_, kFinishingGpd);
    sheet_->Select("SHAccessoryOutputBins", "MXFN17");
    sheet_->Select("SHLargeCapacityTray", "MXLC11");
    sheet_->Select("CNAccessoryOutputBins", "BKLTFINA1");
    ClearPartnerCodes(c.prefix);
    for (size_t i = 0; i < c.codes.size(); ++i) {
      // Slots count from 1 and the vector from 0: codes[1] of the blank-code row is stored as
      // FINISHER_NAME2, behind the blank in FINISHER_NAME1, which shows that a blank slot does not
      // end the list.
      const std::u16string name = c.prefix + N(int(i) + 1);
      // A lone 0x20 is half a UTF-16 unit, which a text value cannot hold, so this code has to be
      // written as raw bytes.
      if (c.codes[i] == u"(blank)") PutBytes(name.c_str(), {0x20});
      else PutText(name.c_str(), c.codes[i]);
    }
    auto bidi = Detected(c.model);
    // The class found from the model picks the routine. Each routine reads its own slots,
    // FINISHER_NAME or FINISHER_NAME_S, so calling the other one would miss the codes just stored.
    if (bidi->productClass() == 3) bidi->UpdateCanonFinishers(1);
    else bidi->UpdateShFinishers(1);
    for (const auto& [feature, option] : c.options) EXPECT_EQ(Option(feature), option) << platform::ToUtf8(feature);
  }
  // The maps chosen through the units are published with their output bins.
  EXPECT_EQ(Value(u"SHMOutputBinHCOMap"), "multi:Auto|Center|Finisher|");
  // One map is published twice, under the feature name and under the option name. Both values come
  // from the MX-FN19 row: the three rows after it select no finisher and leave what was published
  // in the cache.
  EXPECT_EQ(Value(u"MXFN19-Standard"), "multi:Auto|Center|Finisher|");
}

TEST_F(FinishingConfig, TheUnknownValuesOfTheFinishingAnswers) {
  // The counts must be stored before the resets, which read them to know how many option models to
  // blank. With 8 cut down to 6, models 1 to 6 of the second device are blanked and model 7 keeps
  // its text; with 2, the third device gets models 1 and 2 and no third.
  PutDword(u"PHD2-NUMBER-OF-OPTIONS", 8);
  PutDword(u"PHD3-NUMBER-OF-OPTIONS", 2);
  PutText(u"PHD2-OPTIONS-MODEL-7", u"kept");
  auto bidi = Bidi();
  // With the argument 0 the routines write the unknown values into the cache; the tests that want
  // options worked out from cached answers pass 1.
  bidi->UpdateCanonFinishers(0);
  bidi->UpdateShFinishers(0);
  bidi->UpdatePaperHandlingDevices(0);
  bidi->UpdatePaperHandlingDeviceOptions(0);
  bidi->ResetOutputBinNames();
  EXPECT_EQ(Bytes(u"FINISHER_NAME1"), "1:32") << "one blank byte, no terminator";
  EXPECT_EQ(Bytes(u"FINISHER_NAME15"), "1:32");
  EXPECT_EQ(Bytes(u"FINISHER_NAME_S15"), "1:32");
  EXPECT_EQ(Value(u"PHD6-MODEL"), "text: ");
  // Unlike the finisher names, this unknown value is proper UTF-16 text: 32 0 is the blank and 0 0
  // the terminator. Value shows only the text, so the stored form is checked byte by byte.
  EXPECT_EQ(Bytes(u"PHD6-MODEL"), "1:32 0 0 0");
  EXPECT_EQ(Value(u"PHD1-TYPE"), "dword:2");
  EXPECT_EQ(Value(u"PHD1-CAPACITY"), "dword:0");
  EXPECT_EQ(Value(u"PHD4-DEVICE-MEMORY"), "binary:0");
  EXPECT_EQ(Value(u"PHD2-NUMBER-OF-OPTIONS"), "dword:6") << "more than six are written back as six";
  EXPECT_EQ(Value(u"PHD2-OPTIONS-MODEL-6"), "text: ");
  EXPECT_EQ(Value(u"PHD2-OPTIONS-MODEL-7"), "text:kept");
  EXPECT_EQ(Value(u"PHD3-NUMBER-OF-OPTIONS"), "dword:2");
  EXPECT_EQ(Value(u"PHD3-OPTIONS-MODEL-2"), "text: ");
  EXPECT_EQ(Value(u"PHD3-OPTIONS-MODEL-3"), "(missing)");
  EXPECT_EQ(Value(u"PHD1-OPTIONS-MODEL-1"), "(missing)") << "no count, nothing reset";
  EXPECT_EQ(Value(u"prtOutputName14"), "text: ");
}

// ---- paper-handling devices, accessory output bins and HCO maps ----

TEST_F(FinishingConfig, PaperHandlingModelsChooseTheAccessoryAndItsMaps) {
  // The expected columns depend on each other. The accessory comes from the model texts and the
  // map follows the accessory: "TOV 500Sheet Stacker" selects JXStacker, then
  // TOO4500-JXStacker-500SHEET, then the range Stacker. The mailbox mode comes from the device
  // memory instead: {1, 3} expects MailboxModeCollator and {1, 4} expects MailboxModeMailbox.
  struct Case {
    const char* what;
    std::vector<const char16_t*> models;  // PHD1..
    std::vector<BYTE> memory;             // of the first device with a model
    const char16_t* mode;                 // PRINT_AUTO_CONFIG, null: none
    const char16_t* administrator;        // AccessoryOutputBins of the administrator, null: none
    const char* accessory;
    const char* map;
    const char* mailbox;
    const char* range;
  } cases[] = {
      {"no accessory matches: the map of the model code", {u"TOV Tray Unit"}, {0}, nullptr, nullptr, "None",
       "TOO4500", "MailboxModeSeparator", "Standard"},
      {"a stacker model", {u"TOV 500Sheet Stacker"}, {1, 3}, nullptr, nullptr, "JXStacker",
       "TOO4500-JXStacker-500SHEET", "MailboxModeCollator", "Stacker"},
      {"the mailbox accessory needs the mode word", {u"TOV 5BIN Mailbox"}, {1, 5}, nullptr, nullptr, "MBMMailbox",
       "MBMMailbox-5BIN", "MailboxModeSeparator", "Standard"},
      {"the stacker word picks the other mailbox accessory", {u" ", u"TOV 5bin stacker"}, {1, 4}, nullptr, nullptr,
       "MBMStacker", "TOO4500", "MailboxModeMailbox", "Standard"},
      {"the unknown model never matches", {u" "}, {}, nullptr, nullptr, "None", "TOO4500", "MailboxModeSeparator",
       "Standard"},
      {"the administrator's text is the only model", {u"TOV 5BIN Mailbox"}, {}, u"DRIVER_PRE_CONFIG_TAKES_PRIORITY",
       u"500Sheet unit", "JXStacker", "TOO4500-JXStacker-500SHEET", "MailboxModeSeparator", "Stacker"},
      {"another mode keeps the device's models", {u"TOV 5BIN Mailbox"}, {}, u"ENABLED_AUTO_CONFIG_TAKES_PRIORITY",
       u"500Sheet unit", "MBMMailbox", "MBMMailbox-5BIN", "MailboxModeSeparator", "Standard"},
  };
  // The model name is the same for all rows, so a difference between the selected maps comes from
  // the devices or the administrator.
  PutText(u"MODEL_NAME", u"TOV Office 4500");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bind(printer_, kFinishingGpd);
    // MBMStacker is selected first so that the rows expecting None prove that the routine clears
    // an accessory, and do not just find none selected.
    sheet_->Select("AccessoryOutputBins", "MBMStacker");
    sheet_->Select("MailboxModes", "MailboxModeSeparator");
    sheet_->Select("JXMOutputBinHCOMap", "MBMMailbox-5BIN");
    // The administrator's values live under their own key, apart from the cached answers, and both
    // are removed so that a row with null sees neither. The text counts only under
    // DRIVER_PRE_CONFIG_TAKES_PRIORITY: there "500Sheet unit" replaces the 5BIN model and gives
    // JXStacker, while the other mode still gives MBMMailbox.
    DeletePrinterDataExW(printer_, kDMCPhysicalKey, u"PRINT_AUTO_CONFIG");
    DeletePrinterDataExW(printer_, kDMCPhysicalKey, u"AccessoryOutputBins");
    if (c.mode) PutText(u"PRINT_AUTO_CONFIG", c.mode, kDMCPhysicalKey);
    if (c.administrator) PutText(u"AccessoryOutputBins", c.administrator, kDMCPhysicalKey);
    // All six devices are written for every row, with the blank unknown model where the row has
    // none, so no model of an earlier row remains. The stacker-word row, for example, has a blank
    // PHD1, its model in PHD2 and blanks in PHD3 to PHD6.
    for (int n = 1; n <= 6; ++n) {
      const std::u16string model = size_t(n) <= c.models.size() ? c.models[size_t(n - 1)] : u" ";
      PutText((u"PHD" + N(n) + u"-MODEL").c_str(), model);
      PutBytes((u"PHD" + N(n) + u"-DEVICE-MEMORY").c_str(), {0});
    }
    if (!c.memory.empty()) {
      // The mode comes from the first device with a model.
      PutBytes(u"PHD1-DEVICE-MEMORY", c.memory);
      // In the row whose first model is blank, the second device is the one whose memory counts;
      // in the other rows it is the first. Writing the same bytes to both covers either case
      // without a further column.
      PutBytes(u"PHD2-DEVICE-MEMORY", c.memory);
    }
    Bidi()->UpdatePaperHandlingDevices(1);
    EXPECT_EQ(Option(u"AccessoryOutputBins"), c.accessory);
    EXPECT_EQ(Option(u"JXMOutputBinHCOMap"), c.map);
    EXPECT_EQ(Option(u"MailboxModes"), c.mailbox);
    EXPECT_EQ(Option(u"JXOutputBinPMLRange"), c.range);
  }
  // What the maps publish: the bins under the map option's name and under
  // the map feature's.
  EXPECT_EQ(Value(u"MBMMailbox-5BIN"), "multi:Auto|Upper|Mailbox 1|Mailbox 2|");
  // Values under the option names stay in the cache from row to row, so after the loop the maps
  // chosen by different rows can be checked side by side.
  EXPECT_EQ(Value(u"TOO4500-JXStacker-500SHEET"), "multi:Auto|Upper|Stacker|");
  EXPECT_EQ(Value(u"TOO4500"), "multi:Auto|Upper|");
  // The value under the feature name is replaced with each newly chosen map, so it holds the bins
  // of the last row, which selected MBMMailbox-5BIN. JXInstallableHCO follows that same choice.
  EXPECT_EQ(Value(u"JXMOutputBinHCOMap"), "multi:Auto|Upper|Mailbox 1|Mailbox 2|");
  EXPECT_EQ(Option(u"JXInstallableHCO"), "MBMMailbox-5BIN");
}

TEST_F(FinishingConfig, HcoMapOptionsMatchTheAccessoryOnThisModel) {
  // A map option is compared part by part between its dashes. With accessory A, code C and the
  // last argument P, the options C-A-P, A-P, A and C all match. A-Q fails on a part that is none
  // of these, B-A fails on the order, and c-A-P on the case of the code. Repeated dashes count as
  // one, so C--A---P equals C-A-P.
  struct Case {
    const char16_t* map;
    const char16_t* accessory;
    const char16_t* code;
    int matches;
  } cases[] = {
      {u"C-A-P", u"A", u"C", 1},       {u"A-P", u"A", u"C", 1},        {u"C", u"A", u"C", 1},
      {u"A-Q", u"A", u"C", 0},         {u"C-A-B", u"A-B", u"C", 1},    {u"A-B", u"A-B", u"C", 1},
      {u"B-A", u"A-B", u"C", 0},       {u"c-A-P", u"A", u"C", 0},      {u"A", u"A", u"C", 1},
      {u"A-P", u"A", u"", 1},          {u"C", u"A", u"", 0},          {u"A-B", u"A-B", u"", 1},       {u"C--A---P", u"A", u"C", 1},
      {u"C-A-B-D", u"C-A-B-D-E", u"C", 1}, {u"C-A-B-D-E", u"C-A-B-D-E", u"C", 1},
      {u"C-A-B-D-F", u"C-A-B-D-E", u"C", 0}, {u"C-A-B", u"C-A-B-D", u"C", 1},
  };
  auto bidi = Bidi();
  for (const Case& c : cases)
    EXPECT_EQ(bidi->MatchHcoMapKeyword(c.map, c.accessory, c.code, u"P"), c.matches)
        << platform::ToUtf8(c.map) << " / " << platform::ToUtf8(c.accessory) << " / " << platform::ToUtf8(c.code);
}

TEST_F(FinishingConfig, OptionModelsChooseThePunchUnitAndTheInsertionKit) {
  // The outer list is the devices from PHD1 and the inner one their option models. In the second
  // row PHD1 has PK2H, PHD2 has none and PHD3 has PK3H, and the expected 3HolePunch shows that the
  // later device overrides the earlier.
  struct Case {
    const char* what;
    std::vector<std::vector<const char16_t*>> devices;  // option models of PHD1..
    const char* punch;
    const char* kit;
  } cases[] = {
      {"a punch kit and an insertion kit", {{}, {u"Punch Kit pk3h", u"ik1 insert"}}, "3HolePunch", "InsertKit"},
      {"the last device with options decides", {{u"PK2H"}, {}, {u"PK3H"}}, "3HolePunch", "NOTINSTALLED"},
      {"only six of eight models are read", {{u"a", u"b", u"c", u"d", u"e", u"f", u"PK2H", u"IK1"}}, "NOTINSTALLED",
       "NOTINSTALLED"},
      {"no option models: the insertion kit is left alone", {}, "NOTINSTALLED", "InsertKit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two units start from installed options because they behave differently without option
    // models: the punch unit must go back to NOTINSTALLED, while the insertion kit must keep
    // InsertKit.
    sheet_->Select("JXPunchUnitType", "24PunchUnit_PC");
    sheet_->Select("JXPostInsertionKit", "InsertKit");
    for (int n = 1; n <= 6; ++n) {
      const std::u16string count = u"PHD" + N(n) + u"-NUMBER-OF-OPTIONS";
      const std::vector<const char16_t*> models =
          size_t(n) <= c.devices.size() ? c.devices[size_t(n - 1)] : std::vector<const char16_t*>{};
      // A device without models gets the count 0. The count guards the texts: model values from an
      // earlier row may remain in the cache, but they are not read beyond it.
      PutDword(count.c_str(), DWORD(models.size()));
      // All models are stored, also those past the sixth. In the row with eight, PK2H lands in
      // slot 7 and IK1 in slot 8, so neither may select a unit.
      for (size_t k = 0; k < models.size(); ++k)
        PutText((u"PHD" + N(n) + u"-OPTIONS-MODEL-" + N(int(k) + 1)).c_str(), models[k]);
    }
    Bidi()->UpdatePaperHandlingDeviceOptions(1);
    EXPECT_EQ(Option(u"JXPunchUnitType"), c.punch);
    EXPECT_EQ(Option(u"JXPostInsertionKit"), c.kit);
  }
}

// ---- print-contract output bins and PC accessory units ----

TEST_F(FinishingConfig, PrintContractBinsChooseTheOptionalBinAndTheMap) {
  // One bin becomes three cached values: PC_OUTBINn for the type, and the same name with _OPMODE
  // and _FOLDSUPPORTED. The type 99 is a marker of this table and is never written.
  struct Bin {
    DWORD type, mode, fold;  // type 99: bin not cached
  };
  // A type of 0 ends the list, but a missing bin does not. In the first row the bin of type 6
  // comes after the 0 and is ignored; if it counted, the bins 2, 5 and 6 would give JXMailbox2Bin
  // as in the row of two mailbox bins, and not JXStandardOutputBin1.
  struct Case {
    const char* what;
    std::vector<Bin> bins;
    const char* option;
    const char* map;
  } cases[] = {
      {"a standard bin, a first output bin, then the end", {{2, 0, 0}, {5, 0, 0}, {0, 0, 0}, {6, 0, 0}},
       "JXStandardOutputBin1", "multi:Auto|PCStandardBin|PCOutputBin1|"},
      {"the standard bin alone", {{2, 0, 0}}, "None", "multi:Auto|"},
      {"a bin in operating mode 4 is left out", {{2, 0, 0}, {3, 4, 0}}, "None", "multi:Auto|"},
      {"a bin that cannot fold is left out", {{2, 0, 0}, {14, 0, 2}}, "None", "multi:Auto|"},
      {"a missing bin is skipped", {{2, 0, 0}, {99, 0, 0}, {5, 0, 0}}, "JXStandardOutputBin1",
       "multi:Auto|PCStandardBin|PCOutputBin1|"},
      {"five mailbox bins", {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}}, "JXMailbox5Bin",
       "multi:Auto|PCOutputBin1|PCOutputBin2|PCOutputBin3|PCOutputBin4|PCOutputBin5|"},
      {"two mailbox bins", {{2, 0, 0}, {5, 0, 0}, {6, 0, 0}}, "JXMailbox2Bin",
       "multi:Auto|PCStandardBin|PCOutputBin1|PCOutputBin2|"},
      {"a stacker", {{2, 0, 0}, {13, 0, 0}}, "JXStackerBin", "multi:Auto|PCStandardBin|PCStackerBins|"},
      {"an engine bin and an alternate bin", {{2, 0, 0}, {3, 0, 0}}, "JXStandardAlternateBin",
       "multi:Auto|PCStandardBin|PCEngineOptionalOutputBin|"},
      {"no standard bin: the option stays", {{4, 0, 0}}, "None", "multi:Auto|PCAlternateBin|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects JXCollatorBin, so each expected option proves that the routine made a
    // selection of its own.
    sheet_->Select("PCOptionalOutputBin", "JXCollatorBin");
    // Ten slots with three names each are cleared, which is more than any row fills. Otherwise a
    // longer row would add its last bins to a shorter one that follows.
    for (int i = 1; i <= 10; ++i)
      for (const char16_t* suffix : {u"", u"_OPMODE", u"_FOLDSUPPORTED"})
        DeletePrinterDataExW(printer_, kBidiCacheKey, (u"PC_OUTBIN" + N(i) + suffix).c_str());
    for (size_t i = 0; i < c.bins.size(); ++i) {
      // Skipping keeps the numbering: the row with a missing bin stores PC_OUTBIN1 and PC_OUTBIN3
      // and leaves a real gap at 2.
      if (c.bins[i].type == 99) continue;
      const std::u16string name = u"PC_OUTBIN" + N(int(i) + 1);
      PutDword(name.c_str(), c.bins[i].type);
      PutDword((name + u"_OPMODE").c_str(), c.bins[i].mode);
      PutDword((name + u"_FOLDSUPPORTED").c_str(), c.bins[i].fold);
    }
    Bidi()->UpdatePcOutputBins();
    EXPECT_EQ(Option(u"PCOptionalOutputBin"), c.option);
    // The map lists the accepted bins after Auto. A standard bin appears only together with
    // another one: type 2 alone gives just Auto, while 2 and 13 give PCStandardBin and
    // PCStackerBins.
    EXPECT_EQ(Value(u"JXMOutputBinHCOMap"), c.map);
  }
}

TEST_F(FinishingConfig, ShortCodesSelectThePcAccessoryUnits) {
  // Units are found by short codes inside the three answers. 1S with 2S gives the two-staple unit;
  // US, EU and SW each choose a punch unit. Staple and punch codes also count in small letters,
  // but CF, VF and BM must be capitals. SF and IF combine only when they come in separate answers;
  // within one answer IF is taken alone.
  struct Case {
    const char* what;
    const char16_t* finisher;  // null: not cached
    const char16_t* innerBin;
    const char16_t* mailbox;
    const char* stapling;
    const char* punch;
    const char* cFold;
    const char* vFold;
    const char* booklet;
    const char* bin;
    const char* map;
  } cases[] = {
      {"both staple codes in any case", u"1s-2s-us-CF-VF-BM", nullptr, nullptr, "2StapleUnit_PC", "23PunchUnit_PC",
       "INSTALLED", "INSTALLED", "INSTALLED", "None", "multi:Auto|"},
      {"fold codes in small letters are not capitalised", u"1S-EU-cf-vf-bm", nullptr, nullptr, "1StapleUnit_PC",
       "24PunchUnit_PC", "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED", "None", "multi:Auto|"},
      {"an inner bin installed wins", u"SF-IF", u"Installed", u"4B", "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED",
       "NOTINSTALLED", "NOTINSTALLED", "OptionalInnerOutputBin", "multi:Auto|Inner|Standard|"},
      {"standard finisher and inner finisher", u"SF SW", u"IF", nullptr, "NOTINSTALLED", "4SwedishPunchUnit_PC",
       "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED", "StandardFinisherWithOptionalInnerOutputBin",
       "multi:Auto|Inner|Top|Finishing|"},
      {"one answer with IF and SF sets only IF", u"IF SF", nullptr, nullptr, "NOTINSTALLED", "NOTINSTALLED",
       "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED", "InnerFinisher", "multi:Auto|Top|Finishing|"},
      {"a mailbox alone", nullptr, nullptr, u"4B", "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED",
       "NOTINSTALLED", "MailBox", "multi:Auto|Bin1|MailBoxBin2|Bin3|Bin4|Bin5|"},
      {"a mailbox and two bins", u"2B", nullptr, u"4B", "NOTINSTALLED", "NOTINSTALLED", "NOTINSTALLED",
       "NOTINSTALLED", "NOTINSTALLED", "TwoBinFinisherWithMailbox", "multi:Auto|Bin1|MailBoxBin2|Bin3|Bin4|Bin5|Bin6|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null column stands for an answer the device never gave, so all three values are removed
    // before the row stores its own.
    for (const char16_t* name : {u"VKS_Finisher", u"VKS_InnerBin", u"VKS_MailBox"})
      DeletePrinterDataExW(printer_, kBidiCacheKey, name);
    if (c.finisher) PutText(u"VKS_Finisher", c.finisher);
    if (c.innerBin) PutText(u"VKS_InnerBin", c.innerBin);
    if (c.mailbox) PutText(u"VKS_MailBox", c.mailbox);
    // The C-fold unit starts as installed, so the rows without a CF code show that the fold step
    // also takes a unit away.
    sheet_->Select("PCCFoldUnit", "INSTALLED");
    auto bidi = Bidi();
    // Each step sets its own options from the cached answers, so a row can check them all after
    // one pass. The output bin step also publishes the bin map that the last check reads.
    bidi->UpdateVksOutputBin();
    bidi->UpdateVksStaplingUnit();
    bidi->UpdateVksPunchUnit();
    bidi->UpdateVksFoldUnits();
    bidi->UpdateVksBookletMaker();
    EXPECT_EQ(Option(u"StaplingUnit_PC"), c.stapling);
    EXPECT_EQ(Option(u"JXPunchUnitType"), c.punch);
    EXPECT_EQ(Option(u"PCCFoldUnit"), c.cFold);
    EXPECT_EQ(Option(u"PCVFoldUnit"), c.vFold);
    EXPECT_EQ(Option(u"BookletMakerUnit_PC"), c.booklet);
    EXPECT_EQ(Option(u"VKSOptionalOutputBin"), c.bin);
    EXPECT_EQ(Value(u"VKSOutputBinHCOMap"), c.map);
  }
}

TEST_F(FinishingConfig, TheAdministratorDecidesTabPrintingAndJobAccounting) {
  // The two settings treat the administrator differently. For tab printing the text picks the
  // option and an unknown text gives Automatic; for job accounting a text only makes the routine
  // leave the present option alone.
  struct Case {
    const char* what;
    const char16_t* tabs;        // administrator's TabPrinting, null: none
    const char16_t* accounting;  // administrator's EmbeddedJobAccounting
    int support;                 // PC_EJA_SUPPORT, -1: not cached
    const char* tabOption;
    const char* accountingOption;
  } cases[] = {
      {"nothing set: automatic, not installed", nullptr, nullptr, -1, "Automatic", "NotInstalled"},
      {"another text gives automatic", u"Sometimes", nullptr, 2, "Automatic", "Installed"},
      {"small letters select the option", u"disabled", nullptr, 1, "Disabled", "NotInstalled"},
      {"the administrator's accounting stays", u"Enabled", u"notinstalled", 2, "Enabled", "Installed (kept)"},
      {"an empty administrator's text counts as none", u"Enabled", u"", 2, "Enabled", "Installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheet_->Select("TabPrinting", "Enabled");
    sheet_->Select("EmbeddedJobAccounting", "NotInstalled");
    // "(kept)" is a mark within this table, not an option name. In that row Installed is selected
    // beforehand and must survive although the administrator's text says notinstalled; the mark is
    // dropped again for the comparison below.
    const bool kept = std::string(c.accountingOption).find("(kept)") != std::string::npos;
    if (kept) sheet_->Select("EmbeddedJobAccounting", "Installed");
    DeletePrinterDataExW(printer_, kDMCPhysicalKey, u"TabPrinting");
    DeletePrinterDataExW(printer_, kDMCPhysicalKey, u"EmbeddedJobAccounting");
    DeletePrinterDataExW(printer_, kBidiCacheKey, u"PC_EJA_SUPPORT");
    if (c.tabs) PutText(u"TabPrinting", c.tabs, kDMCPhysicalKey);
    if (c.accounting) PutText(u"EmbeddedJobAccounting", c.accounting, kDMCPhysicalKey);
    // With -1 the value stays missing, which has to give NotInstalled just as the value 1 does;
    // only the rows with 2 get Installed from the device.
    if (c.support >= 0) PutDword(u"PC_EJA_SUPPORT", DWORD(c.support));
    auto bidi = Bidi();
    bidi->UpdateTabPrinting();
    bidi->UpdateEmbeddedJobAccounting();
    EXPECT_EQ(Option(u"TabPrinting"), c.tabOption);
    EXPECT_EQ(Option(u"EmbeddedJobAccounting"), kept ? "Installed" : c.accountingOption);
  }
}

TEST_F(FinishingConfig, TheStandardRoutineByPrintContractLevel) {
  // Without a print contract: paper-handling devices, and the PC units reset.
  sheet_->Select("PCFolding", "PCInwardVFold");
  // These PC units are selected beforehand because the path without a print contract has to put
  // them back to their none options, not just skip them.
  sheet_->Select("PCCFoldUnit", "INSTALLED");
  sheet_->Select("PCOptionalOutputBin", "JXStackerBin");
  PutText(u"PHD1-MODEL", u"TOV 500Sheet Stacker");
  PutText(u"MODEL_NAME", u"TOV Office 4500");
  Bidi()->UpdateStandardAccessories();
  EXPECT_EQ(Option(u"EdgeToEdgeSupport_PC"), "Enabled");
  EXPECT_EQ(Option(u"TabPrinting"), "Automatic");
  EXPECT_EQ(Option(u"AccessoryOutputBins"), "JXStacker");
  EXPECT_EQ(Option(u"PCOptionalOutputBin"), "None");
  EXPECT_EQ(Option(u"PCCFoldUnit"), "NOTINSTALLED");
  EXPECT_EQ(Option(u"PCFolding"), "None");

  // With one: job accounting, the contract's bins and units.
  Bind(printer_, kFinishingGpd);
  // The cached contract version 6.0 sends the same routine down its other path, where the bins of
  // types 2 and 13 give JXStackerBin as in the table for print-contract bins.
  PutDword(u"PRINT_CONTRACT_VERSION_MAJOR", 6);
  PutDword(u"PRINT_CONTRACT_VERSION_MINOR", 0);
  PutDword(u"PC_EJA_SUPPORT", 2);
  PutDword(u"PC_OUTBIN1", 2);
  PutDword(u"PC_OUTBIN2", 13);
  PutDword(u"PC_CFold_MaxSheets", 5);
  Bidi()->UpdateStandardAccessories();
  EXPECT_EQ(Option(u"EmbeddedJobAccounting"), "Installed");
  EXPECT_EQ(Option(u"PCOptionalOutputBin"), "JXStackerBin");
  // Nothing here removes the stacker model stored in PHD1-MODEL above, so JXStacker would show up
  // again if this path still looked at the devices.
  EXPECT_EQ(Option(u"AccessoryOutputBins"), "None") << "the paper-handling devices are not asked";
  EXPECT_EQ(Value(u"JXMOutputBinHCOMap"), "multi:Auto|PCStandardBin|PCStackerBins|");
}

// ---- against the agent ----

TEST_F(FinishingConfig, AStandardDeviceGetsItsPaperHandlingOptionsThroughARun) {
  // A queue that ran before knows how many option models the second device has.
  PutDword(u"PHD2-NUMBER-OF-OPTIONS", 1);
  // The answers are spread over two devices on purpose: the first supplies the accessory and the
  // mailbox mode, the second the punch kit, so the run has to combine both.
  auto agent = StartDevice("TOV Office 4500", Override(OidOf(u"PHD1-MODEL"), "octet_str", "\"TOV 5BIN Mailbox\"") +
                                                  Override(OidOf(u"PHD1-DEVICE-MEMORY"), "octet_str", "0x0104") +
                                                  Override(OidOf(u"PHD2-NUMBER-OF-OPTIONS"), "integer", "1") +
                                                  Override(OidOf(u"PHD2-OPTIONS-MODEL-1"), "octet_str",
                                                           "\"Punch Kit PK2H\""));
  ASSERT_TRUE(agent->running()) << agent->Log();
  sheet_->Select("AutoConfiguration", "INSTALLED");
  const UpdateNowOutcome outcome = RunDeviceSettingsUpdateNow(*tree_, printer_, u"Office", false, nullptr);
  EXPECT_EQ(outcome.status, 3u);
  EXPECT_EQ(outcome.applied, 1);
  EXPECT_EQ(Value(u"PHD1-MODEL"), "text:TOV 5BIN Mailbox");
  // The octet string 0x0104 is cached as two raw bytes and not as text. These are the bytes {1, 4}
  // that select MailboxModeMailbox in the table for paper-handling models.
  EXPECT_EQ(Value(u"PHD1-DEVICE-MEMORY"), "binary:1 4");
  EXPECT_EQ(Value(u"PHD2-NUMBER-OF-OPTIONS"), "dword:1");
  EXPECT_EQ(Option(u"ProductClass"), "Standard");
  EXPECT_EQ(Option(u"AccessoryOutputBins"), "MBMMailbox");
  EXPECT_EQ(Option(u"JXMOutputBinHCOMap"), "MBMMailbox-5BIN");
  EXPECT_EQ(Value(u"JXMOutputBinHCOMap"), "multi:Auto|Upper|Mailbox 1|Mailbox 2|");
  EXPECT_EQ(Option(u"MailboxModes"), "MailboxModeMailbox");
  EXPECT_EQ(Option(u"JXPunchUnitType"), "2HolePunch");
  EXPECT_EQ(Option(u"EdgeToEdgeSupport_PC"), "Enabled");
  EXPECT_EQ(Option(u"TabPrinting"), "Automatic");
}

TEST_F(FinishingConfig, APartnerUnitDeviceGetsItsFinishersThroughARun) {
  // The overrides use the identifiers of the partner family, since the run switches to that table
  // once the model name is known. Only two of the 15 names are answered.
  auto agent = StartDevice("Canon TOV 9000",
                           Override(PartnerFamilyOidOf(u"FINISHER_NAME1"), "octet_str", "\"Canon Staple Finisher-A1\"") +
                               Override(PartnerFamilyOidOf(u"FINISHER_NAME2"), "octet_str",
                                        "\"Canon Puncher Unit-BS1\""));
  ASSERT_TRUE(agent->running()) << agent->Log();
  sheet_->Select("AutoConfiguration", "INSTALLED");
  const UpdateNowOutcome outcome = RunDeviceSettingsUpdateNow(*tree_, printer_, u"Office", false, nullptr);
  EXPECT_EQ(outcome.status, 3u);
  EXPECT_EQ(outcome.applied, 1);
  // The cache keeps the spelling the device sent; capitals are used only for matching, which is
  // why the mixed-case name still selects STPLFINA1 below.
  EXPECT_EQ(Value(u"FINISHER_NAME1"), "text:Canon Staple Finisher-A1");
  EXPECT_EQ(Bytes(u"FINISHER_NAME3"), "1:32") << "not answered: the unknown byte stays";
  EXPECT_EQ(Option(u"ProductClass"), "ZozuvIZU");
  EXPECT_EQ(Option(u"CNAccessoryOutputBins"), "STPLFINA1");
  EXPECT_EQ(Option(u"CNMOutputBinHCOMap"), "STPLFINA1-Tray");
  EXPECT_EQ(Value(u"CNMOutputBinHCOMap"), "multi:Auto|Tray A|Tray B|");
  // The second code sets the puncher without disturbing the finisher chosen by the first: codes of
  // different kinds add up, and only codes of the same kind compete.
  EXPECT_EQ(Option(u"CNPuncherUnit"), "2or3Holes");
  EXPECT_EQ(Option(u"AccessoryOutputBins"), "None") << "the standard routine did not run";
}

TEST_F(FinishingConfig, TheOptionCountQueryUsesTheSecondaryRawPortsCommunity) {
  RegisterComponentsByHand();
  { std::ofstream(root_.path() + "/debug-output.on"); }
  // This known line is looked for at the end. Without it, a log that was never written would also
  // contain no community, and that check would pass for the wrong reason.
  OutputDebugStringW(u"option count query\n");
  auto agent = StartDevice("TOV Office 4500", Override(OidOf(u"PHD2-NUMBER-OF-OPTIONS"), "integer", "3") +
                                                  Override(OidOf(u"PHD3-NUMBER-OF-OPTIONS"), "integer", "2"),
                           "s3cretName");
  ASSERT_TRUE(agent->running()) << agent->Log();
  // Both rows use the same agent, address and community and differ only in queue and port number.
  // The counts 3 and 2 can therefore arrive only if the community was passed on; otherwise both
  // stay at 0.
  struct Case {
    const char* what;
    const char16_t* queue;
    DWORD portNumber;
    const char* count2;
    const char* count3;
  } cases[] = {
      {"a secondary raw port hands its community to the agent", u"Second", 9103, "dword:3", "dword:2"},
      {"the first raw port does not", u"First", 9100, "dword:0", "dword:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string port = std::u16string(u"IP_") + c.queue;
    ASSERT_EQ(platform::AddTcpPort(port, u"127.0.0.1", c.portNumber, PROTOCOL_RAWTCP_TYPE, u"s3cretName"),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(platform::AddQueue(c.queue, u"TOV Test Driver", port), DWORD(ERROR_SUCCESS));
    HANDLE queue = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(c.queue), &queue, &all));
    auto bidi = Bidi(queue);
    bidi->SetPrinterName(c.queue);
    ASSERT_TRUE(bidi->OpenSession());
    // The call returns 1 in both rows, also when the agent gives no counts, so the result alone
    // does not tell them apart and the cached values have to be read.
    EXPECT_EQ(bidi->RefreshPaperHandlingOptionCounts(), 1);
    // Value takes no queue, so the counts are read through a cache object on the handle of the
    // queue just tested.
    BidiCache cache(bidi->printer());
    for (const auto& [name, expected] : {std::pair{u"PHD2-NUMBER-OF-OPTIONS", c.count2},
                                         std::pair{u"PHD3-NUMBER-OF-OPTIONS", c.count3}}) {
      BYTE* data = nullptr;
      DWORD size = 0, type = 0;
      ASSERT_TRUE(cache.GetValue(0, name, &data, &size, &type));
      EXPECT_EQ("dword:" + std::to_string(*reinterpret_cast<DWORD*>(data)), expected);
      // GetValue hands over an array that belongs to the caller, so it is released on each pass
      // before the next name is read.
      delete[] data;
    }
    bidi->CloseSession();
    // The object works on this queue's handle, so it is destroyed after its session is closed and
    // before the handle is.
    bidi.reset();
    ClosePrinter(queue);
  }
  // The log is read only after both queues have run, so the search for the community covers the
  // port that passes it on and the one that does not.
  std::ifstream log(platform::DebugLogPath());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("option count query"), std::string::npos) << "the debug log is on";
  EXPECT_EQ(text.find("s3cretName"), std::string::npos) << "the community never reaches the debug log";
  // The marker file is taken away again so that debug output does not stay switched on after this
  // test.
  std::filesystem::remove(root_.path() + "/debug-output.on");
}

}  // namespace

}  // namespace finishing_autoconfig_test
