// The Device Settings tree over device.gpd: the tree callback's reasons, the
// tray items and the printer's tray table, the input-slot values, the
// hardware auto-off control job, the snapshots and the unattended sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_test.h"
#include "settings/devmode/devmode_zlib.h"
#include "ui/core/sheet_user_data.h"
#include "win32/memory.h"
#include "win32/prsht.h"

namespace {

// Tests the engine's device-side code on a tree built from device.gpd and a queue of its own, with
// many results read back as printer data. SetUp ties the tree, two plug-in items, a packed private
// devmode, a heap and two windows into one OEMCUIPPARAM. Call() enters through the static sheet
// callback, which finds its engine in the user data; Engine() builds a fresh engine on a copy of
// that parameter block. Both work on the same items, so changes outlive the engine that made them.
// The tray-table parser is tested without a fixture, and the capture record on another one.
inline const char16_t kDeviceDriver[] = u"TOV Device Driver";

// A literal with its embedded zeros, without the closing one.
template <size_t N>
std::u16string L(const char16_t (&text)[N]) {
  // N counts the closing zero, so u"A\0" has N = 3 and gives two characters. Without the explicit
  // length the string would stop at its first embedded zero and a list would lose all but its
  // first entry.
  return std::u16string(text, N - 1);
}

class DeviceTreeTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().Package(tovtest::DataPackage(kDeviceDriver, "device.gpd")).Queue(u"Device");
  }
  void SetUp() override {
    // The queue has to exist first, since printer_ goes into the parameter block below.
    tovtest::QueueTest::SetUp();
    platform::ClearMessageBoxes();
    sheet_ = std::make_unique<enginetest::GpdSheet>(tovtest::DataFile("device.gpd"));
    // With zero sizes the heap can grow as needed. It is handed over as the plug-in heap and
    // destroyed in TearDown.
    heap_ = HeapCreate(0, 0, 0);
    // The plug-in's width item (107) and its value item (105).
    oemItems_.resize(2);
    for (int i = 0; i < 2; ++i) {
      oemTypes_[i].cbSize = OPTTYPE_CBSIZE;
      // With three options the last index is 2, which the width test relies on: 0 comes before the
      // last option, 2 is the last.
      oemTypes_[i].Count = 3;
      oemTypes_[i].pOptParam = oemParams_[i];
      // Each option carries its own structure size as well as the type and the item; the
      // platform's structures are versioned by these fields.
      for (auto& p : oemParams_[i]) p.cbSize = OPTPARAM_CBSIZE;
      oemItems_[i].cbSize = OPTITEM_CBSIZE;
      oemItems_[i].pOptType = &oemTypes_[i];
    }
    oemItems_[0].DMPubID = 107;
    oemItems_[0].pName = const_cast<LPWSTR>(u"Width");
    oemItems_[1].DMPubID = 105;
    oemItems_[1].pName = const_cast<LPWSTR>(u"8.5");
    // The value item keeps its number in its name and its unit in the text of option 0, so tests
    // check both places.
    oemParams_[1][0].pData = const_cast<LPWSTR>(u"inches");

    devmode_.dmSize = sizeof(DEVMODEW);
    devmode_.dmPaperSize = DMPAPER_LETTER;
    JXPrivateDevMode fresh;
    fresh.FillDefaults(JXPublicDevMode::FromDevMode(devmode_), {});
    DevModeZLIB zlib;
    // The private settings are stored in packed form. Defaults are built from the Letter devmode
    // and packed into stored_, whose size is fixed at kJXStoredSize; 1 means the packing worked.
    ASSERT_EQ(zlib.PackTo(stored_.data(), fresh.Data()), 1);

    OEMCUIPPARAM& p = sheet_->param;
    p.hPrinter = printer_;
    p.pPrinterName = const_cast<LPWSTR>(u"Device");
    p.pPublicDM = &devmode_;
    p.pOEMDM = stored_.data();
    p.pOEMUserData = &user_;
    p.hOEMHeap = heap_;
    // The block keeps a bare pointer into the vector, so oemItems_ must not grow after this line.
    p.pOEMOptItems = oemItems_.data();
    p.cOEMOptItems = DWORD(oemItems_.size());
    // The sheet callback takes its engine from here. Clearing this pointer is how one test checks
    // that the callback then does nothing.
    user_.engine = &persistent_;
    // The frame plays the property sheet and the page its tab. Callbacks receive the page, while
    // the title, visibility and OK button are checked on the frame.
    frame_ = CreateWindowExW(0, u"Static", u"Device Properties", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                             nullptr, nullptr, nullptr);
    page_ = CreateWindowExW(0, u"Static", u"Device Settings", WS_CHILD | WS_VISIBLE, 0, 0, 500, 300, frame_, nullptr,
                            nullptr, nullptr);
    // direct_ is still zeroed at this point; Engine(), or the test itself, fills it before an
    // engine is bound to it.
    helper_ = std::make_unique<JXOemCUICoreHelper>(&direct_, nullptr);
  }
  void TearDown() override {
    // The engine was given a bare pointer to the helper, so it is destroyed first.
    engine_.reset();
    helper_.reset();
    // The frame may already be gone when a test has closed the sheet. Destroying it takes the
    // child page along.
    if (IsWindow(frame_)) DestroyWindow(frame_);
    sheet_.reset();
    HeapDestroy(heap_);
    // Passing null lets the clock run again, so a date fixed by one test does not reach the next.
    platform::clock::FixWallClock(nullptr);
  }
  // An engine bound to the sheet directly.
  CJXTreeView& Engine() {
    // The block is copied afresh on each call, so later changes to the sheet's own block are seen
    // by the new engine. A call also replaces the previous engine, which makes any reference
    // returned earlier invalid.
    direct_ = sheet_->param;
    helper_ = std::make_unique<JXOemCUICoreHelper>(&direct_, nullptr);
    engine_ = std::make_unique<CJXTreeView>();
    engine_->SetCoreHelper(helper_.get());
    engine_->SetCommonUIParam(&direct_);
    return *engine_;
  }
  LONG Call(WORD reason, OPTITEM* current = nullptr, LONG oldSel = 0) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = reason;
    cb.hDlg = page_;
    cb.pCurItem = current;
    // The callback cannot learn the former selection from the item, which already holds the new
    // one, so it is passed along here.
    cb.OldSel = oldSel;
    return CJXTreeView::DevicePropertyCallback(&cb, &sheet_->param);
  }
  void SetData(const char16_t* name, DWORD value) {
    // A failed assertion here returns from the helper only; the test itself goes on.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              ERROR_SUCCESS);
  }
  void SetMulti(const char16_t* name, const std::u16string& chars) {
    // The byte count covers the string exactly as given and adds no terminator, so the caller's
    // literal must contain the closing zeros of the list.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_MULTI_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(chars.data())), DWORD(chars.size() * 2)),
              ERROR_SUCCESS);
  }
  std::vector<BYTE> Data(const char16_t* name, DWORD* type = nullptr) {
    return tovtest::PrinterDataBytes(printer_, nullptr, name, type);
  }
  // Returns text so that one comparison can tell a number from "absent" or from a value of another
  // size. The bytes are joined lowest first: 1, 0, 0, 0 reads as "1".
  std::string Dword(const char16_t* name) {
    std::vector<BYTE> b = Data(name);
    if (b.size() != 4) return b.empty() ? "absent" : "size " + std::to_string(b.size());
    return std::to_string(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
  }
  std::u16string Text(const char16_t* name) {
    std::vector<BYTE> b = Data(name);
    // Zeros are kept, so tests compare whole lists including their terminators. With an odd byte
    // count the last byte is left out.
    std::u16string s(b.size() / 2, u'\0');
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
  }
  OPTITEM* Item(const std::string& k) { return sheet_->Item(k); }

  std::unique_ptr<enginetest::GpdSheet> sheet_;
  HANDLE heap_ = nullptr;
  std::vector<OPTITEM> oemItems_;
  OPTPARAM oemParams_[2][3] = {};
  OPTTYPE oemTypes_[2] = {};
  DEVMODEW devmode_{};
  std::vector<BYTE> stored_ = std::vector<BYTE>(kJXStoredSize);
  // One engine serves the Call() invocations of a test, so state it gathers in one callback is
  // there in the next.
  CJXTreeView persistent_;
  DeviceSheetUserData user_;
  HWND frame_ = nullptr, page_ = nullptr;
  OEMCUIPPARAM direct_{};
  std::unique_ptr<JXOemCUICoreHelper> helper_;
  std::unique_ptr<CJXTreeView> engine_;
};

// ---- the tree callback ----

TEST_F(DeviceTreeTest, UpdateNowOnAFilePortAsksNoDeviceAndRestoresTheSelection) {
  sheet_->Select("AutoConfiguration", "INSTALLED");
  // The old selection 0 goes in with the call; since no device can be asked, the item returns to
  // it from the option selected just above.
  EXPECT_EQ(Call(CPSUICB_REASON_SEL_CHANGED, Item("AutoConfiguration"), 0), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(Dword(u"EACStatus"), "1") << "FILE: leads to no device";
  EXPECT_EQ(Item("AutoConfiguration")->Sel, 0) << "the previous selection is back";
  EXPECT_EQ(Dword(u"QuesUpdateNow"), "absent");
}

TEST_F(DeviceTreeTest, AFoldUnitAloneClosesTheSheetThroughItsOwnPage) {
  MSG m;
  // Empties the thread's queue first, so that the key message found later can only come from the
  // callback.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  sheet_->Select("PCCFoldUnit", "CFold_PC");
  Call(CPSUICB_REASON_SEL_CHANGED, Item("PCCFoldUnit"));
  // Two checks are needed: "absent" also differs from "0", so neither alone proves that a nonzero
  // value was written.
  EXPECT_NE(Dword(u"QuesUpdateNow"), "absent");
  EXPECT_NE(Dword(u"QuesUpdateNow"), "0");
  bool returnKey = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message == WM_KEYDOWN) {
      EXPECT_EQ(m.hwnd, page_);
      EXPECT_EQ(m.wParam, WPARAM(VK_RETURN));
      // For a key message the low word is the repeat count and bits 16 to 23 the scan code, so 1 |
      // 28 << 16 describes one press of the Return key.
      EXPECT_EQ(m.lParam, LPARAM(1 | 28 << 16));
      returnKey = true;
    }
  EXPECT_TRUE(returnKey);
}

TEST_F(DeviceTreeTest, AUnitBesideAnotherDoesNotCloseTheSheet) {
  sheet_->Select("PCCFoldUnit", "CFold_PC");
  // The call is the same as in the previous test; only this second installed unit differs, and it
  // is enough to leave the update value unwritten.
  sheet_->Select("StaplingUnit_PC", "StapleUnit_PC");
  Call(CPSUICB_REASON_SEL_CHANGED, Item("PCCFoldUnit"));
  EXPECT_EQ(Dword(u"QuesUpdateNow"), "absent");
}

TEST_F(DeviceTreeTest, AWidthBeforeItsLastOptionDisablesTheValueAsUnknown) {
  oemItems_[0].Sel = 0;
  // Choosing a width other than the last affects the other item: it is disabled, its name becomes
  // "Unknown" and its unit text is emptied.
  Call(CPSUICB_REASON_SEL_CHANGED, &oemItems_[0]);
  EXPECT_TRUE(oemItems_[1].Flags & OPTIF_DISABLED);
  EXPECT_EQ(std::u16string(oemItems_[1].pName), u"Unknown");
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(oemParams_[1][0].pData)), u"");
  oemItems_[0].Sel = 2;
  Call(CPSUICB_REASON_SEL_CHANGED, &oemItems_[0]);
  EXPECT_FALSE(oemItems_[1].Flags & OPTIF_DISABLED);
}

TEST_F(DeviceTreeTest, AValueItemIsWrittenWithTwoDecimalsAndReportsNoChange) {
  // The exponent form shows that the text is parsed as a number and written anew, not merely
  // padded: 8.5e0 becomes 8.50.
  oemItems_[1].pName = const_cast<LPWSTR>(u"8.5e0");
  EXPECT_EQ(Call(CPSUICB_REASON_SEL_CHANGED, &oemItems_[1]), CPSUICB_ACTION_NONE);
  EXPECT_EQ(std::u16string(oemItems_[1].pName), u"8.50");
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(oemParams_[1][0].pData)), u"inches");
}

TEST_F(DeviceTreeTest, ApplyWritesTheInstallableOptions) {
  SetData(u"QuessaPrinter", 1);
  struct Case {
    const char* duplex;
    std::string disable;
    int supported;  // -1: not written
  } cases[] = {{"NotInstalled", "1", 0}, {"Installed", "0", 1}, {"Unknown", "absent", -1}};
  for (const Case& c : cases) {
    // Both values are removed before each row. Otherwise the last row, which expects them not to
    // be written, would find those of the row before.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"QuesDisableDuplex"));
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"printDuplexSupported"));
    sheet_->Select("DuplexUnit", c.duplex);
    sheet_->Select("EmbeddedJobAccounting", "Installed");
    sheet_->Select("JXPinToPrintOnly", "Installed");
    sheet_->Select("SecurePrinting", "NOTINSTALLED");
    sheet_->Select("JXHardwareAutoOff", "Later");
    EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
    EXPECT_EQ(Dword(u"QuesDisableDuplex"), c.disable) << c.duplex;
    DWORD type = 0;
    // This value is a single binary byte, which Dword() would report only as "size 1", so the raw
    // bytes and the type are checked.
    const std::vector<BYTE> supported = Data(u"printDuplexSupported", &type);
    if (c.supported < 0) {
      EXPECT_TRUE(supported.empty()) << c.duplex;
    } else {
      ASSERT_EQ(supported.size(), 1u) << c.duplex;
      EXPECT_EQ(type, DWORD(REG_BINARY));
      EXPECT_EQ(supported[0], c.supported);
    }
    // The senses differ: a "Disable" value is 0 when the option is installed and 1 when it is not,
    // while an "Enabled" value is 1 when installed.
    EXPECT_EQ(Dword(u"DisableEJA"), "0");
    EXPECT_EQ(Dword(u"JXPinToPrintOnlyEnabled"), "1");
    EXPECT_EQ(Dword(u"DisableSecurePrinting"), "1");
  }
}

TEST_F(DeviceTreeTest, APostScriptQueueRenamesItsTraysAfterEveryCall) {
  sheet_->Select("Tray1_install", "INSTALLED");
  Call(CPSUICB_REASON_SEL_CHANGED, Item("Tray1"));
  EXPECT_TRUE(Data(u"InputSlot").empty()) << "PCL XL: the trays are left to the apply";
  // From here the queue counts as PostScript. The callback below is identical to the first one, so
  // the values it writes depend on this setting alone.
  SetData(u"JXPDLType", 3);
  Call(CPSUICB_REASON_SEL_CHANGED, Item("Tray1"));
  EXPECT_FALSE(Data(u"InputSlot").empty());
  EXPECT_FALSE(Data(u"JXMInputSlotHCIMap").empty());
}

TEST_F(DeviceTreeTest, WithoutTheEngineInTheUserDataNothingHappens) {
  user_.engine = nullptr;
  // The sheet still gets a normal answer, and the absent value shows that the apply branch wrote
  // nothing.
  EXPECT_EQ(Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
  EXPECT_EQ(Dword(u"DisableEJA"), "absent");
}

// ---- the printer's tray table ----

TEST(TrayFormTableParse, EveryStepStaysInsideTheValue) {
  using R = std::vector<std::pair<std::u16string, std::u16string>>;
  auto parse = [](const std::u16string& v, bool ps) {
    R out;
    // Records are turned into plain pairs, which can be compared with a literal list in one step.
    for (const TrayFormRecord& r : ParseTrayFormTable(v, ps)) out.emplace_back(r.tray, r.form);
    return out;
  };
  // The plain layout has three strings to a record: tray, form and one that is read past. An empty
  // string ends the list.
  const std::u16string whole = L(u"Tray 1\0A4\0x\0Tray 2\0Letter\0y\0\0");
  EXPECT_EQ(parse(whole, false), (R{{u"Tray 1", u"A4"}, {u"Tray 2", u"Letter"}}));
  // The PostScript layout skips one character at the start and two after each form, so the second
  // tray name begins right after the two dots.
  const std::u16string ps = L(u"#Tray 1\0A4\0..Tray 2\0A3\0..");
  EXPECT_EQ(parse(ps, true), (R{{u"Tray 1", u"A4"}, {u"Tray 2", u"A3"}}));
  struct Case {
    const char* what;
    std::u16string value;
    bool ps;
    // A record counts once its tray and form are both terminated; a cut after that costs only what
    // follows. So "Tray 1", "A4", "xy" gives one record, but "A4" without its zero gives none.
    size_t records;
  } cases[] = {
      {"empty", u"", false, 0},
      {"a form without its terminator", L(u"Tray 1\0A4"), false, 0},
      {"a tray name only", L(u"Tray 1"), false, 0},
      {"the third string cut off", L(u"Tray 1\0A4\0xy"), false, 1},
      {"PostScript: one character only", u"#", true, 0},
      {"PostScript: the skip runs past the end", L(u"#Tray 1\0A4\0."), true, 1},
      {"PostScript: cut in the second record", L(u"#Tray 1\0A4\0..Tray"), true, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTrayFormTable(c.value, c.ps).size(), c.records) << c.what;
}

TEST_F(DeviceTreeTest, TheTrayTableSelectsFormsAndAnInserterHidesWhatFollows) {
  const char* trays[] = {"Tray1", "Tray2", "Tray3", "InsUpH1", "Tray4"};
  const char16_t* names[] = {u"Tray 1", u"Tray 2", u"Tray 3", u"Inserter", u"Tray 4"};
  // The table names trays by the text shown in the tree, while the other values use keywords, so
  // the items need these names to be matched.
  for (int i = 0; i < 5; ++i) Item(trays[i])->pName = const_cast<LPWSTR>(names[i]);
  SetMulti(u"TrayFormFirstAndLastTraysOption", L(u"Tray1\0Tray4\0\0"));
  SetMulti(u"InputSlot", L(u"Tray1\0Tray2\0Tray3\0\0"));
  // The literal is split before the digit because "\00" would be read as one octal escape, and the
  // form "0" would be lost.
  SetMulti(u"TrayFormTable", L(u"Tray 1\0A3\0-\0Tray 2\0" u"0\0-\0\0"));
  // Starts on another form, so that falling back to the first one is visible.
  Item("Tray2")->Sel = 2;
  Engine().ApplyTrayFormTable();
  // A3 is option 2 of the tray item, so the table's text has been turned into an option number.
  EXPECT_EQ(Item("Tray1")->Sel, 2) << "the table's form";
  EXPECT_EQ(Item("Tray2")->Sel, 0) << "form \"0\": the first form";
  EXPECT_EQ(Item("Tray3")->Sel, 0) << "no entry: the first form";
  EXPECT_FALSE(Item("Tray3")->Flags & OPTIF_HIDE);
  EXPECT_TRUE(Item("InsUpH1")->Flags & OPTIF_HIDE);
  EXPECT_TRUE(Item("Tray4")->Flags & OPTIF_HIDE) << "after the inserter every tray is hidden";
}

TEST_F(DeviceTreeTest, AMalformedTrayTableEndsTheWalkWithoutHarm) {
  SetMulti(u"TrayFormFirstAndLastTraysOption", L(u"Tray1\0Tray3\0\0"));
  SetMulti(u"InputSlot", L(u"Tray1\0\0"));
  for (const std::u16string& value : {L(u"Tray 1\0A4"), L(u"T")}) {
    // An odd byte count as well as a cut record.
    std::vector<BYTE> bytes(value.size() * 2 + 1, 0x41);
    std::memcpy(bytes.data(), value.data(), value.size() * 2);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"TrayFormTable"), REG_MULTI_SZ, bytes.data(),
                              DWORD(bytes.size())),
              ERROR_SUCCESS);
    Item("Tray1")->pName = const_cast<LPWSTR>(u"Tray 1");
    Engine().ApplyTrayFormTable();
    EXPECT_EQ(Item("Tray1")->Sel, 0);
  }
}

// ---- installable trays and the input-slot values ----

TEST_F(DeviceTreeTest, TheTrayNameMapOfTheExample) {
  // The map holds resource ids written as decimal text, one for each slot and in the slots' order,
  // so the third slot, Tray2, gives 726.
  Engine().BuildTrayNameMap(L(u"Auto\0ManualFeed\0Tray2\0Tray3\0\0").c_str(), 1, 0);
  DWORD type = 0;
  Data(u"JXMInputSlotHCIMap", &type);
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(Text(u"JXMInputSlotHCIMap"), L(u"241\0" u"3972\0" u"726\0" u"727\0\0"));
}

TEST_F(DeviceTreeTest, EveryIdOfTheTrayNameMapHasItsName) {
  // The module is loaded for its strings only; this flag keeps its start-up code from running and
  // its imports from being resolved.
  HMODULE strings = LoadLibraryExW(u"tovuires.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(strings, nullptr);
  CJXTreeView& engine = Engine();
  engine.SetResourceModule(strings);
  SetMulti(u"JXMInputSlotHCIMap", L(u"241\0" u"725\0" u"726\0" u"727\0" u"728\0" u"3490\0" u"3491\0" u"3492\0"
                                    u"3493\0" u"3494\0" u"3495\0" u"3613\0" u"3972\0" u"3783\0\0"));
  char16_t* names = nullptr;
  DWORD size = 0;
  // The engine allocates the names and the caller frees them with delete[]. The size is in bytes,
  // hence the division by 2 before the text is built.
  ASSERT_EQ(engine.ReadInputSlotHCIMap(printer_, &names, &size), 1);
  const std::u16string got(names, size / 2);
  delete[] names;
  EXPECT_EQ(got, L(u"Automatically Select\0Tray 1\0Tray 2\0Tray 3\0Tray 4\0Tray 5\0Tray 6\0Tray 7\0Tray 8\0"
                   u"Tray 9\0Tray 10\0Bypass Tray\0Manual Feed\0Envelope Feeder\0\0"));
  // The engine has to let go of the module before it is unloaded.
  engine.SetResourceModule(nullptr);
  FreeLibrary(strings);
}

TEST_F(DeviceTreeTest, TheTrayNameMapStopsAtThirtyIdsAndTheTenthTray) {
  // External trays are numbered after the last internal one: with 8, the first becomes tray 9 and
  // the second tray 10. The third and fourth would be 11 and 12 and get no id.
  SetData(u"LastInternalTray", 8);
  std::u16string slots;
  for (int i = 0; i < 40; ++i) slots += (i < 4 ? u"TrayExt" + std::u16string(1, char16_t(u'1' + i)) : u"Tray2") + u'\0';
  slots += u'\0';
  Engine().BuildTrayNameMap(slots.c_str(), 0, 0);
  const std::u16string map = Text(u"JXMInputSlotHCIMap");
  // 241, then external trays 9 and 10 (3494, 3495) and no more, then Tray2s.
  EXPECT_EQ(map.substr(0, 18), L(u"241\0" u"3494\0" u"3495\0" u"726\0"));
  size_t ids = 0;
  // Each id ends with a zero and the list with one more, so 30 ids give 31. They are 241, two
  // external trays and 27 of the 36 Tray2 entries.
  for (char16_t c : map) ids += c == 0;
  EXPECT_EQ(ids, 31u) << "30 ids and the closing empty string";
}

TEST_F(DeviceTreeTest, InstalledTraysGiveTheInputSlotValues) {
  // The list is complete: trays it names become installed and the others do not, so trays 1 and 2
  // end up at option 0.
  Engine().SetInstalledTrays(L(u"Tray3\0\0").c_str());
  EXPECT_EQ(Item("Tray3_install")->Sel, 1);
  EXPECT_EQ(Item("Tray2_install")->Sel, 0);
  EXPECT_EQ(Item("Tray1_install")->Sel, 0);
  sheet_->Select("Tray1_install", "INSTALLED");
  Engine().UpdateInstallableTrays();
  // Tray 1 was installed as well but does not appear; the input-source item offers just Auto,
  // ManualFeed, Tray2 and Tray3.
  EXPECT_EQ(Text(u"InputSlot"), L(u"Auto\0ManualFeed\0Tray3\0\0"));
  // One u16 per slot: the input-source option offering it, or 0xFFFF.
  EXPECT_EQ(Data(u"InputSlotIndicies"), (std::vector<BYTE>{0, 0, 1, 0, 3, 0}));
  EXPECT_EQ(Text(u"JXMInputSlotHCIMap"), L(u"241\0" u"3972\0" u"727\0\0"));
}

TEST_F(DeviceTreeTest, TheTrayHidingStepsKeepTheirOwnTrays) {
  const char* trays[] = {"Auto_install", "Tray1_install", "Tray2_install", "Tray3_install"};
  struct {
    const char* step;
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no wrapper type.
    void (*run)(CJXTreeView&);
    bool hidden[4];
  } cases[] = {
      {"hide all", [](CJXTreeView& e) { e.HideInstallableTrays(0); }, {true, true, true, true}},
      {"hide all but 3 and 4", [](CJXTreeView& e) { e.HideInstallableTrays(1); }, {true, true, true, false}},
      {"multi-tray class", [](CJXTreeView& e) { e.HideTraysForVks(); }, {true, true, false, false}},
  };
  for (const auto& c : cases) {
    // Hiding only adds flags, so each row has to start with its trays visible.
    for (const char* t : trays) Item(t)->Flags &= ~OPTIF_HIDE;
    c.run(Engine());
    for (int i = 0; i < 4; ++i) EXPECT_EQ((Item(trays[i])->Flags & OPTIF_HIDE) != 0, c.hidden[i]) << c.step << " " << trays[i];
  }
}

TEST_F(DeviceTreeTest, ClearingTheTrayMarksLeavesTheOtherOptionsWarnings) {
  for (const char* t : {"Auto_install", "Tray3_install"}) {
    Item(t)->Flags |= OPTIF_CHANGED;
    sheet_->Option(t, 0).Flags |= OPTPF_OVERLAY_WARNING_ICON;
    // Option 1 is marked as well to show the limit of the clearing: the changed flag and the
    // warning on option 0 go, this one stays.
    sheet_->Option(t, 1).Flags |= OPTPF_OVERLAY_WARNING_ICON;
  }
  Item("InputBin")->Flags |= OPTIF_CHANGED;
  Engine().ClearInstallableTrayMarks();
  for (const char* t : {"Auto_install", "Tray3_install"}) {
    EXPECT_FALSE(Item(t)->Flags & OPTIF_CHANGED) << t;
    EXPECT_FALSE(sheet_->Option(t, 0).Flags & OPTPF_OVERLAY_WARNING_ICON) << t;
    EXPECT_TRUE(sheet_->Option(t, 1).Flags & OPTPF_OVERLAY_WARNING_ICON) << t;
  }
  EXPECT_TRUE(Item("InputBin")->Flags & OPTIF_CHANGED) << "not a tray item";
}

// An engine of the class whose trays 2 to 6 are its own.
class MultiTrayEngine : public CJXTreeView {
 public:
  // Sets the product class directly, so the test needs no printer data that would make the engine
  // work it out.
  MultiTrayEngine() { productClass_ = new int32_t(kProductVerod); }
};

TEST_F(DeviceTreeTest, ResettingTheTraysStartsFromTheClassesOwnInstallation) {
  sheet_->Select("Tray2_install", "NOTINSTALLED");
  // An ordinary engine starts from tray 2 alone, so the tray removed just above returns and
  // appears in the slot list.
  Engine().ResetInstallableTrays();
  EXPECT_EQ(Item("Tray2_install")->Sel, 1) << "tray 2 comes back";
  EXPECT_EQ(Item("Tray3_install")->Sel, 0);
  EXPECT_EQ(Text(u"InputSlot"), L(u"Auto\0ManualFeed\0Tray2\0\0"));

  sheet_->Select("Tray2_install", "INSTALLED");
  sheet_->Select("Tray3_install", "INSTALLED");
  // Engine() would create the ordinary class, so this one is bound by hand and the parameter copy
  // has to be refreshed here too.
  direct_ = sheet_->param;
  MultiTrayEngine multi;
  multi.SetCoreHelper(helper_.get());
  multi.SetCommonUIParam(&direct_);
  multi.ResetInstallableTrays();
  EXPECT_EQ(Item("Tray2_install")->Sel, 0);
  EXPECT_EQ(Item("Tray3_install")->Sel, 0);
  EXPECT_TRUE(Item("Auto_install")->Flags & OPTIF_HIDE);
  EXPECT_TRUE(Item("Tray1_install")->Flags & OPTIF_HIDE);
  EXPECT_FALSE(Item("Tray2_install")->Flags & OPTIF_HIDE);
  // With trays 2 and 3 both off, only the two slots that need no installed tray remain.
  EXPECT_EQ(Text(u"InputSlot"), L(u"Auto\0ManualFeed\0\0"));
  // The helper belongs to the fixture, so the local engine is detached from it before it is
  // destroyed.
  multi.SetCoreHelper(nullptr);
}

TEST_F(DeviceTreeTest, TheInsertionUnitsNamesAreAppendedAsStrings) {
  struct {
    int32_t kind, next;
    std::u16string written;
  } cases[] = {
      {1, 10, L(u"InsUnit\0")},
      {2, 18, L(u"InsUpH1\0InsLwH1\0")},
      {0, 2, u""},
      {3, 2, u""},
  };
  for (const auto& c : cases) {
    std::u16string buffer(24, u'x');
    // The call takes the offset to write at and returns the next free one: "InsUnit" with its zero
    // is 8 characters, so 2 becomes 10, and the two names of kind 2 take 16, giving 18.
    EXPECT_EQ(Engine().AppendInsertionUnitNames(buffer.data(), 2, c.kind), c.next) << c.kind;
    EXPECT_EQ(buffer.substr(0, 2), u"xx") << c.kind;
    EXPECT_EQ(buffer.substr(2, c.written.size()), c.written) << c.kind;
    // The character after the last name is untouched, so no closing empty string is written;
    // whoever finishes the list has to add it.
    EXPECT_EQ(buffer[2 + c.written.size()], u'x') << c.kind;
  }
}

// The input-source item offers only the slots the device reported; each
// option is judged by the driver's own setting for it.
TEST_F(DeviceTreeTest, TheInputSourceOffersOnlyTheDevicesSlots) {
  const char* bins[] = {"Auto", "ManualFeed", "Tray2", "Tray3"};
  struct {
    const char* name;
    std::u16string inputSlot;  // empty: no value
    bool hidden[4];
  } cases[] = {
      {"the device's list", L(u"Auto\0Tray3\0\0"), {false, true, true, false}},
      {"no list: the first option alone", u"", {false, true, true, true}},
  };
  for (const auto& c : cases) {
    for (size_t k = 0; k < 4; ++k) sheet_->Option("InputBin", k).Flags = 0;
    Item("InputBin")->Flags &= ~OPTIF_CHANGED;
    // Judging options one by one moves the selection, so it starts at 2, an option both rows hide,
    // to show that it is restored even then.
    Item("InputBin")->Sel = 2;
    if (c.inputSlot.empty())
      DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"InputSlot"));
    else
      SetMulti(u"InputSlot", c.inputSlot);
    Engine().UpdateInputSlotItem(Item("InputBin"));
    for (size_t k = 0; k < 4; ++k) {
      const BYTE flags = sheet_->Option("InputBin", k).Flags;
      EXPECT_EQ((flags & OPTPF_HIDE) != 0, c.hidden[k]) << c.name << " " << bins[k];
      // The hide flag and the no-icon flag go together, so an option left visible must have
      // neither.
      EXPECT_EQ((flags & OPTPF_OVERLAY_NO_ICON) != 0, c.hidden[k]) << c.name << " " << bins[k];
    }
    EXPECT_EQ(Item("InputBin")->Sel, 2) << c.name << ": the selection is given back";
    // The changed flag is set although the selection ends where it began, because the set of
    // offered options was redone.
    EXPECT_TRUE(Item("InputBin")->Flags & OPTIF_CHANGED) << c.name;
  }
}

TEST_F(DeviceTreeTest, RestrictingAnItemAnswersWhyItStopped) {
  sheet_->Option("InputBin", 3).Flags |= OPTPF_OVERLAY_WARNING_ICON;
  EXPECT_EQ(Engine().RestrictItemOptions(Item("InputBin"), L(u"Tray3\0\0").c_str()), 0);
  EXPECT_TRUE(sheet_->Option("InputBin", 3).Flags & OPTPF_OVERLAY_WARNING_ICON) << "the mark is put back";
  EXPECT_FALSE(sheet_->Option("InputBin", 3).Flags & OPTPF_HIDE) << "a marked option is tried too";
  // The null item is answered with 1 and is not touched, while the completed run above gives 0.
  EXPECT_EQ(Engine().RestrictItemOptions(nullptr, nullptr), 1);
}

TEST_F(DeviceTreeTest, AnOptionsValueTextBecomesAList) {
  sheet_->Option("Tray3_install", 0).pData = const_cast<LPWSTR>(u"A4-LETTER-A5");
  char16_t* list = Engine().GetOptionTextList(u"Tray3_install");
  ASSERT_NE(list, nullptr);
  // Each dash becomes a zero and two zeros close the list: 12 characters of text plus 2 make the
  // 14 compared here. The caller owns the array.
  EXPECT_EQ(std::u16string(list, 14), L(u"A4\0LETTER\0A5\0\0"));
  delete[] list;
  EXPECT_EQ(Engine().GetOptionTextList(u"NoSuchFeature"), nullptr);
}

TEST_F(DeviceTreeTest, TheBidiValueNamedByTheCurrentOption) {
  DWORD value = 0x01020304;
  ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData\\BidiCache", u"NOTINSTALLED", REG_DWORD,
                              reinterpret_cast<BYTE*>(&value), 4),
            ERROR_SUCCESS);
  struct {
    const char16_t* feature;
    const char16_t* option;
    // Without an option the feature's current one names the value. A given option takes
    // precedence: in the last row tray 3 stands at NOTINSTALLED, which exists, but INSTALLED is
    // looked up and not found.
    bool found;
  } cases[] = {
      {u"Tray3_install", nullptr, true},  // current option NOTINSTALLED
      {u"Tray2_install", nullptr, false},  // current option INSTALLED: no such value
      {nullptr, u"NOTINSTALLED", true},
      {u"Tray3_install", u"INSTALLED", false},
  };
  for (const auto& c : cases) {
    // Starting from 99 shows that a failed lookup also writes the size, as 0.
    DWORD size = 99;
    BYTE* data = Engine().LookupModelValueByPath(c.feature, c.option, &size);
    EXPECT_EQ(data != nullptr, c.found);
    if (data) {
      EXPECT_EQ(size, 4u);
      EXPECT_EQ(std::memcmp(data, &value, 4), 0);
    } else {
      EXPECT_EQ(size, 0u);
    }
    // The bytes belong to the caller, and deleting null does nothing, so both outcomes can share
    // this line.
    delete[] data;
  }
}

// The slot list the queue keeps is put back into the input-source item
// after the device's configuration was read.
TEST_F(DeviceTreeTest, TheStoredSlotListIsPutBackIntoTheTree) {
  SetData(u"QuesUpdateNow", 1);
  SetMulti(u"JXMInputSlotHCIMap", L(u"241\0" u"727\0\0"));
  SetMulti(u"InputSlot", L(u"Auto\0Tray3\0\0"));
  Engine().ApplyStoredInputSlot();
  // One u16 per GPD slot: the option offering the listed slot, else 0xFFFF.
  EXPECT_EQ(Data(u"InputSlotIndicies"), (std::vector<BYTE>{0, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Text(u"InputSlotDisplayNames"), L(u"Automatically Select\0Tray 3\0\0"));
}

// An input-source option whose text is a resource id is no string option:
// the listed slot it would offer is not found, and nothing reads the id as
// a text.
TEST_F(DeviceTreeTest, AnOptionNamedByAResourceIdOffersNoSlot) {
  SetData(u"QuesUpdateNow", 1);
  SetMulti(u"JXMInputSlotHCIMap", L(u"241\0" u"727\0\0"));
  SetMulti(u"InputSlot", L(u"Auto\0Tray3\0\0"));
  OPTPARAM& tray3 = sheet_->Option("InputBin", 3);
  LPWSTR text = tray3.pData;
  // Windows allows a small integer in place of a text pointer to mean a resource id. Reading this
  // one as a string would access address 727.
  tray3.pData = reinterpret_cast<LPWSTR>(uintptr_t(727));
  Engine().ApplyStoredInputSlot();
  const LPWSTR after = tray3.pData;
  // The real text is put back before the checks, so later code does not meet the id where it
  // expects a string.
  tray3.pData = text;
  EXPECT_EQ(after, reinterpret_cast<LPWSTR>(uintptr_t(727)));
  EXPECT_EQ(Data(u"InputSlotIndicies"), (std::vector<BYTE>{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Text(u"InputSlotDisplayNames"), L(u"Automatically Select\0\0"));
}

// ---- the hardware auto-off control job ----

std::string HardwareOffJob(bool on) {
  std::string job(3592, '\0');
  // The literals are split after \x1b because a hex escape takes every hex digit that follows, and
  // the E would become part of it.
  const std::string reset = "\x1b" "E" "\x1b" "%-12345X";
  job += reset + "@PJL ENTER LANGUAGE=PCL3GUI\r\n";
  // The number in the prefix counts the four characters "PML " and the data: 4 + 10 = 14, and 15
  // and 13 below follow in the same way. The explicit lengths are needed because the data contains
  // zero bytes.
  job += std::string("\x1b&b14WPML ") + std::string("\x04\x00\x04\x01\x01\x02\x0b\x04\x01\x01", 10);
  if (on)
    job += std::string("\x1b&b15WPML ") + std::string("\x04\x00\x04\x01\x01\x01\x01\x08\x02\x07\x08", 11);
  else
    job += std::string("\x1b&b13WPML ") + std::string("\x04\x00\x04\x01\x01\x01\x01\x08\x00", 9);
  return job + reset;
}

TEST_F(DeviceTreeTest, TheHardwareAutoOffJobReachesThePortUnchanged) {
  // The parts add up to 3592 + 11 + 29 + 20 + 19 + 11 = 3682. The job for "on" has 11 data bytes
  // where "off" has 9, hence 3684.
  ASSERT_EQ(HardwareOffJob(false).size(), 3682u);
  ASSERT_EQ(HardwareOffJob(true).size(), 3684u);
  CJXTreeView& engine = Engine();
  sheet_->Select("JXHardwareAutoOff", "TRUE");
  EXPECT_EQ(engine.SendHardwareAutoOffJob(printer_, 1), 1);
  sheet_->Select("JXHardwareAutoOff", "FALSE");
  EXPECT_EQ(engine.SendHardwareAutoOffJob(printer_, 1), 1);
  // Jobs are counted from 1 in the order sent, and the comparison is byte for byte, so the leading
  // zeros have to get through as well.
  EXPECT_EQ(queue_.PortOutput(1), HardwareOffJob(true));
  EXPECT_EQ(queue_.PortOutput(2), HardwareOffJob(false));
  sheet_->Select("JXHardwareAutoOff", "Later");
  EXPECT_EQ(engine.SendHardwareAutoOffJob(printer_, 1), 0) << "no job for another option";
  sheet_->Select("JXHardwareAutoOff", "TRUE");
  // The option would call for a job, so it is the 0 passed here that prevents it.
  EXPECT_EQ(engine.SendHardwareAutoOffJob(printer_, 0), 0);
}

TEST_F(DeviceTreeTest, AFailingSpoolerIsReportedEvenWithAClearLastError) {
  CJXTreeView& engine = Engine();
  sheet_->Select("JXHardwareAutoOff", "TRUE");
  HANDLE other = queue_.Open();
  ASSERT_NE(other, nullptr);
  ClosePrinter(other);  // a handle the spooler no longer knows
  // With the last error at 0, a result derived from it would look like success; the failure has to
  // be taken from the spooler calls themselves.
  SetLastError(0);
  EXPECT_EQ(engine.SendHardwareAutoOffJob(other, 1), 0);
}

// ---- snapshots, the notify date and the unattended sheet ----

TEST_F(DeviceTreeTest, ADeviceChangeStampsTheFixedUtcDate) {
  SYSTEMTIME fixed{};
  fixed.wYear = 2026;
  fixed.wMonth = 3;
  fixed.wDay = 4;
  fixed.wHour = 5;
  fixed.wMinute = 6;
  fixed.wSecond = 7;
  platform::clock::FixWallClock(&fixed);
  SetData(u"JXTrayCount", 3);
  CJXTreeView& engine = Engine();
  // Records the selections that the later comparison uses, so it has to run before the item is
  // changed.
  engine.SnapshotDeviceItems(0);
  EXPECT_EQ(engine.StoreNotifyDate(printer_), 1);
  EXPECT_TRUE(Data(u"NotifyDate").empty()) << "nothing changed";
  Item("Tray2")->Sel = 1;
  // The return value is 1 with or without a change; only the stored date and the changed flag tell
  // the two apart.
  EXPECT_EQ(engine.StoreNotifyDate(printer_), 1);
  EXPECT_EQ(engine.deviceItemsChanged(), 1);
  // The order is month, day, year, then the time, each padded with zeros, which makes March 4 read
  // 03/04.
  EXPECT_EQ(Text(u"NotifyDate"), L(u"03/04/2026:05:06:07\0"));
}

TEST_F(DeviceTreeTest, TheSheetStaysVisibleOutsideTheUnseenPasses) {
  CJXTreeView& engine = Engine();
  // The queue does not say yet that its installation is complete, so this is a sheet the user
  // opened: the answer is 0 and the window is left alone.
  EXPECT_EQ(engine.AutoApplyHiddenSheet(page_, printer_, 1, nullptr), 0);
  EXPECT_TRUE(IsWindowVisible(frame_));
  SetData(u"InstallationComplete", 1);
  // Here 0 stands for the moment the items are created and 1, used below, for the page becoming
  // active, when the sheet may also be confirmed.
  EXPECT_EQ(engine.AutoApplyHiddenSheet(page_, printer_, 0, nullptr), 1);
  EXPECT_FALSE(IsWindowVisible(frame_)) << "items created: only hidden";
  EXPECT_TRUE(IsWindow(frame_));
  EXPECT_EQ(engine.AutoApplyHiddenSheet(page_, printer_, 1, nullptr), 1);
  MSG m;
  bool quit = false, ok = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    quit = quit || m.message == WM_QUIT;
    // The button message must be addressed to the frame, not the page. It is only read from the
    // queue and not dispatched, so the window still exists afterwards.
    ok = ok || (m.hwnd == frame_ && m.message == PSM_PRESSBUTTON && m.wParam == PSBTN_OK);
  }
  EXPECT_TRUE(ok) << "active: the sheet confirms itself";
  EXPECT_FALSE(quit) << "the thread's next sheet is not ended";
}

TEST_F(DeviceTreeTest, PreparationHidesTheFirstTraysOfASmallDevice) {
  struct Case {
    DWORD trays;
    int hidden;
  } cases[] = {{2, 3}, {3, 0}};
  for (const Case& c : cases) {
    for (const char* k : {"Tray1", "Tray2", "Tray3", "InsUpH1"}) Item(k)->Flags &= ~DWORD(OPTIF_HIDE);
    SetData(u"JXTrayCount", c.trays);
    // A new engine for each row, so nothing the first one kept from a count of 2 can affect the
    // row with 3.
    Engine().PrepareDeviceSettingsTree();
    int hidden = 0;
    for (const char* k : {"Tray1", "Tray2", "Tray3", "InsUpH1"}) hidden += (Item(k)->Flags & OPTIF_HIDE) ? 1 : 0;
    EXPECT_EQ(hidden, c.hidden) << c.trays;
  }
  EXPECT_EQ(Dword(u"DisableEJA"), "1");
  EXPECT_EQ(Dword(u"JXPinToPrintOnlyEnabled"), "0");
}

TEST_F(DeviceTreeTest, TheVersionIsAddedToTheTitleOnce) {
  CJXTreeView& engine = Engine();
  engine.AppendVersionToSheetTitle(page_);
  // The second call has to recognise the version already in the title. The page is passed in, but
  // the title changed is that of the frame above it.
  engine.AppendVersionToSheetTitle(page_);
  char16_t title[128] = {};
  GetWindowTextW(frame_, title, 128);
  EXPECT_EQ(std::u16string(title), u"Device Properties (6.1.2)");
}

// ---- Replex ----

TEST_F(DeviceTreeTest, WithoutDiskAndWithLittleMemoryJobRetentionGoesOff) {
  CJXTreeView& engine = Engine();
  EXPECT_EQ(engine.CheckReplexThreshold(Item("Memory"), 2, 0), 1);
  EXPECT_EQ(engine.replexCapable(), 0);
  // The check only records whether the device is capable; this separate step carries the result
  // into the tree, so the two are called in this order.
  EXPECT_EQ(engine.UpdateDeviceIsReplex(2, 0), 1);
  EXPECT_EQ(Item("JobRetention")->Sel, 0);
  EXPECT_EQ(Item("DeviceIsReplex")->Sel, 0);
  sheet_->Select("PrinterHardDisk", "INSTALLED");
  EXPECT_EQ(engine.CheckReplexThreshold(Item("PrinterHardDisk"), 2, 0), 1);
  EXPECT_EQ(engine.replexCapable(), 1) << "a disk makes it capable whatever the memory";
}

// After the device's configuration was read the check takes the hard-disk
// item when the queue has one, else the memory item.
TEST_F(DeviceTreeTest, TheCheckAfterTheDeviceReadTakesDiskThenMemory) {
  CJXTreeView& engine = Engine();
  const struct {
    const char* what;
    bool disk;
    const char* diskOption;
    const char* memory;
    int32_t capable;
  } cases[] = {{"disk missing, little memory", true, "NOTINSTALLED", "64", 0},
               {"disk installed", true, "INSTALLED", "64", 1},
               {"no disk item, little memory", false, nullptr, "64", 0},
               {"no disk item, enough memory", false, nullptr, "256", 1}};
  for (const auto& c : cases) {
    // The row order matters: a removed item does not come back, so the rows without a disk have to
    // follow those with one.
    if (c.disk) sheet_->Select("PrinterHardDisk", c.diskOption);
    else sheet_->Remove("PrinterHardDisk");
    sheet_->Select("Memory", c.memory);
    engine.CheckReplexThreshold();
    EXPECT_EQ(engine.replexCapable(), c.capable) << c.what;
  }
}

}  // namespace

namespace {

// ---- the toolbox ----

TEST_F(DeviceTreeTest, TheToolboxLineQuotesThePathAndNeverRunsThePrinterName) {
  CJXTreeView& engine = Engine();
  // Asked before the registry value exists, so the empty answer is for a queue without a toolbox
  // path.
  EXPECT_EQ(engine.ToolboxCommandLine(), u"") << "no program found: nothing to start";
  HKEY key = nullptr;
  const std::u16string path = std::u16string(u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\") + kDeviceDriver;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string program = u"C:\\Program Files\\Tool Box\\toolbox";
  // The size is in bytes and includes the terminating zero, as the registry expects for a string
  // value.
  RegSetValueExW(key, u"ToolboxPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                 DWORD((program.size() + 1) * 2));
  RegCloseKey(key);
  // The folder has spaces, so without quotes the line would break up into several arguments. The
  // extension is not in the registry value and is added by the engine.
  EXPECT_EQ(engine.ToolboxCommandLine(), u"\"C:\\Program Files\\Tool Box\\toolbox.exe\" \"Device\"");
}


// The toolbox starts only where the machine's web browser can open it: a
// browser of another kind, or none at all, gets the error box and nothing
// is started.
TEST_F(DeviceTreeTest, TheToolboxStartsOnlyWithABrowserThatCanOpenIt) {
  HKEY key = nullptr;
  const std::u16string path = std::u16string(u"SOFTWARE\\Morvane-Tessaly\\JXTV Printing System Config\\") + kDeviceDriver;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string program = u"C:\\Toolbox\\toolbox";
  RegSetValueExW(key, u"ToolboxPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                 DWORD((program.size() + 1) * 2));
  RegCloseKey(key);
  const auto mapped = platform::MapWindowsPath(program);
  ASSERT_TRUE(mapped);
  // Puts a small script that exits at once at the host path behind the Windows path, so a
  // successful start has something to run and no real program opens.
  ASSERT_EQ(std::system(("mkdir -p \"$(dirname '" + *mapped + "')\" && printf '#!/bin/sh\\nexit 0\\n' > '" +
                         *mapped + "' && chmod +x '" + *mapped + "'")
                            .c_str()),
            0);
  auto setDefault = [](const char16_t* subkey, const char16_t* value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // A null name addresses the key's default value.
    RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD((std::char_traits<char16_t>::length(value) + 1) * 2));
    RegCloseKey(k);
  };
  struct Case {
    const char* what;
    const char16_t* browser;  // null: no such value
    const char16_t* command;  // null: no such value
    bool started;
  } cases[] = {
      {"no browser registered", nullptr, nullptr, false},
      {"a browser of another kind", u"Firefox", u"firefox.exe %1", false},
      {"a browser it works with", u"IExplore", u"iexplore.exe %1", true},
      {"a browser that opens nothing", u"Opera", u"", false},
  };
  for (const Case& c : cases) {
    // Both values live below this key, so deleting it keeps one row's browser from being found by
    // the next, above all by rows that set only part of it.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, u"http");
    if (c.browser) setDefault(u"http\\shell\\open\\ddeexec\\Application", c.browser);
    if (c.command) setDefault(u"http\\shell\\open\\command", c.command);
    platform::ClearMessageBoxes();
    // The result is 1 in every row, so it does not tell whether the toolbox started; the message
    // box does.
    EXPECT_EQ(Engine().LaunchToolbox(), 1) << c.what;
    const auto boxes = platform::MessageBoxes();
    EXPECT_EQ(boxes.empty(), c.started) << c.what;
    if (!boxes.empty()) {
      EXPECT_EQ(boxes.front().text, u"Unable to perform the operation") << c.what;
    }
  }
  // This key is shared by the whole machine view, so the last row's entry must not remain for
  // other tests.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, u"http");
}

}  // namespace

namespace {

// ---- the capture record ----

class CaptureRecord : public enginetest::EngineTest {};

TEST_F(CaptureRecord, EachFeatureHasItsSlotAndAnAbsentOneStaysUnrecorded) {
  for (const char* k : {"PrintQualityGroup", "Economode", "RGBColor", "CMYKInks", "JXPrintInGrayScale",
                        "JXPosterPrinting", "PaperSize"}) {
    OPTITEM* item = sheet_->Item(k);
    ASSERT_NE(item, nullptr) << k;
    // The last option is used because its number is usually not 0 and so cannot pass for a
    // default; an item with three options should record 2.
    item->Sel = item->pOptType->Count - 1;
  }
  engine_->CaptureTreeSelections();
  // The record is a flat array owned by the engine, with a fixed index for each feature, so
  // changing an index would move a feature away from where its readers look.
  const int32_t* r = engine_->captureRecord();
  struct Slot {
    size_t index;
    const char* feature;  // null: not on this sheet
  } slots[] = {{0, "PrintQualityGroup"}, {1, nullptr},     {2, "Economode"},          {35, nullptr},
               {52, "RGBColor"},         {59, "CMYKInks"}, {60, "JXPrintInGrayScale"}, {64, "JXPosterPrinting"},
               {66, "PaperSize"},        {68, nullptr}};
  for (const Slot& s : slots) {
    // A feature this sheet does not have must read -1, since 0 would mean that its first option is
    // selected.
    const int32_t expected = s.feature ? int32_t(sheet_->Item(s.feature)->pOptType->Count - 1) : -1;
    EXPECT_EQ(r[s.index], expected) << s.index;
  }
}

}  // namespace
