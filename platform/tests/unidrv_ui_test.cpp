// The generic driver's UI module hosting a recording UI plug-in: the calls
// it makes and their order, the DEVMODE it builds, the document and device
// sheets, and the events the spooler raises through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job_reader.h"
#include "platform/compstui_test.h"
#include "platform/sheet_test.h"
#include "platform/text.h"
#include "platform/unidrv_devmode.h"
#include "platform/unidrv_host.h"
#include "platform/user_test.h"
#include "ui_queue.h"
#include "win32/windows.h"

namespace unidrv_ui_test {

namespace {

// The package is installed under this name. The expected log lines spell it out again, as in
// "DriverEvent 1 level=3 TOV Sheet Tester", so a change here has to be made there too.
constexpr const char16_t* kDriver = u"TOV Sheet Tester";

// Splits at line feeds. A closing line feed adds no empty last entry, and an empty text gives an
// empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

// Fixture for a queue whose driver package carries the recording plug-in. Tests act on the queue,
// then compare the lines that TakeLog returns; hooks stand in for the person at a sheet.
class UnidrvUi : public tovtest::UiQueueTest {
 protected:
  // Derived fixtures override this to install another description file, and keep the log handling
  // and the DEVMODE reader as they are.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Package(tovtest::UiCorePackage(kDriver, "gpd/uidevice.gpd", "unidrv_uidevice.ini"));
  }
  void SetUp() override {
    // The log path has to be in the environment before the base class builds the queue, because
    // the calls made during that installation are already expected in the log.
    log_ = root_.path() + "/uirec.log";
    setenv("TOV_UIREC_LOG", log_.c_str(), 1);
    tovtest::UiQueueTest::SetUp();
  }
  void TearDown() override {
    // The tests' hooks capture local variables by reference. Those are gone by now, so the hook is
    // dropped before the base teardown runs.
    platform::SetModalDialogHook(nullptr);
    tovtest::UiQueueTest::TearDown();
    // Unset only after the base teardown, so the variable still names the log while the queue is
    // taken down.
    unsetenv("TOV_UIREC_LOG");
  }
  // Reads the log and deletes it, so each call returns only what was written since the one before.
  // A bare call throws away the lines of the setup.
  std::vector<std::string> TakeLog() {
    auto lines = Lines(tovtest::ReadFileBytes(log_));
    std::remove(log_.c_str());
    return lines;
  }
  // Returns a copy of the queue's DEVMODE, public part and driver areas together, or an empty
  // vector when the queue has none. Changing the copy does not change the queue.
  std::vector<BYTE> QueueDevmode() {
    DWORD need = 0;
    // This call has no buffer and is expected to fail; it is made for the byte count it leaves in
    // need.
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> buf(need);
    EXPECT_TRUE(GetPrinterW(printer_, 2, buf.data(), need, &need));
    // pDevMode points into buf, which dies with this function, so the bytes are copied out before
    // returning.
    auto* dm = reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode;
    if (!dm) return {};
    auto* p = reinterpret_cast<BYTE*>(dm);
    // The driver areas follow the public part directly: for the generic device 220 + 36 = 256
    // bytes.
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
  }
  std::string log_;
};

// The binding order and the DEVMODE of a new queue.
const std::vector<std::string> kBind = {"DllGetClassObject",
                                        "PublishDriverInterface IPrintOemDriverUI",
                                        "GetInfo 1",
                                        "GetInfo 3",
                                        "GetInfo 5",
                                        "PublishDriverInterface IPrintCoreHelper",
                                        "DevMode SIZE"};

// `expected` appears in `calls` in this order (other calls may come between).
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
  // Index of the next expected line, moved on only by a match. With {A, B} expected, the calls A,
  // X, B take it 1, 1, 2 and pass, while B, A stop at 1 and fail. An empty expectation passes.
  size_t at = 0;
  for (const auto& c : calls)
    if (at < expected.size() && c == expected[at]) ++at;
  return at == expected.size();
}

// The first list is taken by value, so appending to it leaves the shared kBind unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(UnidrvUi, ANewQueueGetsTheDriversDevmodeAndBothWaysFindThePluginArea) {
  // The whole log is compared, not searched: four bindings of seven lines each plus three closing
  // lines, 31 in all. One more or one less load of the plug-in makes the test fail.
  auto log = TakeLog();
  // AddPrinterW: the driver's default (size query, then the record), then the printer event.
  // The driver's install event; AddPrinterW: the size of the driver's
  // DEVMODE, the DEVMODE itself, then the printer event.
  EXPECT_EQ(log, Join(Join(Join(kBind, {"DriverEvent 1 level=3 TOV Sheet Tester"}), Join(kBind, {})),
                      Join(Join(kBind, {"DevMode DEFAULT"}), Join(kBind, {"PrinterEvent 3 Office flags=1"}))));
  std::vector<BYTE> dm = QueueDevmode();
  // Public part, core area and plug-in area: 220 + 20 + 16 = 256 bytes. Further down, fixed
  // positions such as 220 + 10 rely on this layout.
  ASSERT_EQ(dm.size(), 220u + 20 + 16);
  auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
  EXPECT_EQ(pub->dmDriverExtra, 36);
  EXPECT_EQ(pub->dmPaperSize, DMPAPER_A4);
  // The core's area: signature, version, four features, the offset word
  // (20) at dmSize + 8, one index per feature; then the plug-in's area.
  const std::vector<BYTE> extra = {0x55, 0x4E, 0x49, 0x44, 0x01, 0x00, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x10, 0x00, 0x00, 0x00, 0x55, 0x52, 0x45, 0x43, 0x01, 0x00, 0x00, 0x00,
                                   0x07, 0x00, 0x00, 0x00};
  // Within the core's 20 bytes the two-byte feature indexes start at byte 10, so feature i lies at
  // 220 + 10 + 2 * i. They are all 0 here, since a new queue holds the first option of each
  // feature.
  EXPECT_EQ(std::vector<BYTE>(dm.begin() + 220, dm.end()), extra);
  // The area that ends at dmSize + dmDriverExtra is the one the offset word names.
  size_t viaOffset = 220 + (dm[220 + 8] | (dm[220 + 9] << 8));
  // The offset counts from the end of the public part, low byte first: 220 + 20 = 240, which is
  // also 256 - 16.
  EXPECT_EQ(viaOffset, dm.size() - 16);

  // A merge hands the plug-in the caller's area.
  std::vector<BYTE> in = dm, out(dm.size());
  // This is the low byte of the last four-byte value in the plug-in's area. A new queue holds 7
  // there, so a 5 in the result can only have come from the caller's record.
  in[dm.size() - 4] = 5;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(out[dm.size() - 4], 5);
  log = TakeLog();
  // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "DevMode MERGE in=5");
}

// Drives the helper directly, with no sheet open, on a copy of the queue's DEVMODE. It first asks
// what is constrained and why, then sets a conflicting pair of options and looks at what was
// written.
TEST_F(UnidrvUi, TheCoreHelperReadsAndSetsOptionsInTheDevmodeWithTheConstraints) {
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("gpd/uidevice.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  // DuplexUnit goes in through the last argument, apart from the DEVMODE's own choices. It is the
  // option that WhyConstrained names below as the reason against long-edge printing.
  IPrintCoreHelper* core = platform::CreateGpdCoreHelper(gpd, {}, platform::UnidrvPersonality::Gpd,
                                                         {{"DuplexUnit", "NOTINSTALLED"}});
  ASSERT_NE(core, nullptr);
  // The queue was installed from the same description file that the helper loaded, so the indexes
  // in the core's area mean the same features and options to both.
  std::vector<BYTE> dm = QueueDevmode();
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  DWORD size = DWORD(dm.size());
  PCSTR* list = nullptr;
  DWORD count = 0;
  // Duplex still stands at NONE here. The list therefore names options that would conflict if
  // chosen, not just a conflict that already exists.
  ASSERT_EQ(core->EnumConstrainedOptions(d, size, "Duplex", &list, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(list[0], "VERTICAL");
  const PRINT_FEATURE_OPTION* why = nullptr;
  ASSERT_EQ(core->WhyConstrained(d, size, "Duplex", "VERTICAL", &why, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(why[0].pszFeature, "DuplexUnit");
  EXPECT_STREQ(why[0].pszOption, "NOTINSTALLED");
  // The installed options are the printer's: a conflict with them remains.
  PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "VERTICAL"}, {"PaperSize", "LETTER"}};
  DWORD written = 0, result = 0;
  // TRUE asks the helper to resolve conflicts, but no change to the DEVMODE can install the duplex
  // unit. The call still returns S_OK and writes the options; what remains is told only through
  // result, so a caller has to look at both.
  ASSERT_EQ(core->SetOptions(d, size, TRUE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(result, DWORD(SETOPTIONS_RESULT_CONFLICT_REMAINED));
  PCSTR option = nullptr;
  ASSERT_EQ(core->GetOption(d, size, "PaperSize", &option), S_OK);
  EXPECT_STREQ(option, "LETTER");
  // Written into the DEVMODE: its core area and the public field.
  EXPECT_EQ(d->dmPaperSize, DMPAPER_LETTER);
  // LETTER is option 1 of the first feature, so the index at byte 10 of the core's area turns from
  // 0 to 1 along with the public field.
  EXPECT_EQ(dm[220 + 10], 1);
  core->Release();
}

// The options a sheet marks as constrained, asked of one helper while the
// DEVMODE's choices change between the questions: each answer is that of the
// DEVMODE as it is now.
TEST_F(UnidrvUi, TheConstrainedOptionsFollowTheDevmodeAsItChanges) {
  std::string error;
  std::shared_ptr<const platform::GpdFile> gpd = platform::GpdFile::Load(tovtest::DataFile("gpd/uirules.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  // One helper answers for all the steps, so a list remembered from an earlier state of the
  // DEVMODE would show up as a wrong answer in a later step.
  IPrintCoreHelper* core = platform::CreateGpdCoreHelper(gpd, {}, platform::UnidrvPersonality::Gpd, {});
  ASSERT_NE(core, nullptr);
  std::vector<BYTE> dm = QueueDevmode();
  auto* d = reinterpret_cast<DEVMODEW*>(dm.data());
  const DWORD size = DWORD(dm.size());
  // Copies the names into strings so that the lists compare by text and in order. A call that
  // returns anything but S_OK gives an empty list too.
  auto constrained = [&](const char* feature) {
    PCSTR* list = nullptr;
    DWORD count = 0;
    std::vector<std::string> out;
    if (core->EnumConstrainedOptions(d, size, feature, &list, &count) == S_OK)
      for (DWORD i = 0; i < count; ++i) out.push_back(list[i]);
    return out;
  };
  // Sets one option without asking for conflicts to be resolved. The steps need this, because a
  // conflicting choice has to stay in the DEVMODE for the next questions.
  auto choose = [&](const char* feature, const char* option) {
    PRINT_FEATURE_OPTION pair{feature, option};
    DWORD written = 0, result = 0;
    ASSERT_EQ(core->SetOptions(d, size, FALSE, &pair, 1, &written, &result), S_OK);
  };
  using List = std::vector<std::string>;
  // One change to the DEVMODE and the four lists expected after it. Changes add up from step to
  // step, so moving or removing a row alters what the rows below it should expect.
  struct Step {
    const char* what;
    const char* feature;  // chosen before the questions (null: nothing)
    const char* option;
    List paper, bin, duplex, media;
  };
  // By the fourth row the DEVMODE holds LOWER, VERTICAL, FILM and A4. The lower tray excludes
  // LETTER, two-sided printing excludes A6, and film with two-sided printing excludes A4, so all
  // three sizes are listed, even the selected one. Moving to LETTER in the fifth row breaks up the
  // film conflict, which empties the duplex and media lists, and puts LOWER on the bin list
  // instead.
  const Step steps[] = {
      {"the defaults", nullptr, nullptr, {}, {}, {}, {}},
      {"the lower tray rules out Letter", "InputBin", "LOWER", {"LETTER"}, {}, {}, {}},
      {"two-sided printing rules out A6, and film on A4", "Duplex", "VERTICAL", {"LETTER", "A6"}, {}, {}, {"FILM"}},
      {"film: A4 completes the list", "MediaType", "FILM", {"A4", "LETTER", "A6"}, {}, {"VERTICAL"}, {"FILM"}},
      {"Letter with the lower tray", "PaperSize", "LETTER", {"A4", "LETTER", "A6"}, {"LOWER"}, {}, {}},
      {"back to the upper tray", "InputBin", "UPPER", {"A4", "A6"}, {"LOWER"}, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The first row has no feature, so its questions go to the DEVMODE just as the queue gave it.
    if (step.feature) choose(step.feature, step.option);
    EXPECT_EQ(constrained("PaperSize"), step.paper);
    EXPECT_EQ(constrained("InputBin"), step.bin);
    EXPECT_EQ(constrained("Duplex"), step.duplex);
    EXPECT_EQ(constrained("MediaType"), step.media);
  }
  core->Release();
}

// Opens the document sheet twice, makes the same choices each time, and ends with OK and then
// Cancel. The call log must match in both passes except for one closing callback, while the output
// buffer may change only after OK.
TEST_F(UnidrvUi, DocumentSheetKeepsItsResultOnlyOnOk) {
  TakeLog();
  std::vector<std::u16string> titles;
  BYTE overlay = 0;
  // Both start at the opposite of what is expected, so the checks fail if the hook never runs.
  bool darknessBefore = false, darknessAfter = true;
  // The second pass expects the same "in=7" and "old=0" lines as the first, which also shows that
  // OK changed the returned DEVMODE and not the one the queue holds.
  for (bool ok : {true, false}) {
    // Runs while DocumentPropertiesW has the sheet open, and passes its findings out through the
    // captured variables. A failed ASSERT in here only leaves the lambda, before the button is
    // pressed.
    platform::SetModalDialogHook([&](HWND sheet) {
      titles = platform::SheetPageTitles(sheet);
      ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
      HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
      ASSERT_TRUE(platform::UserChooseTreeOption(page, u"Duplex", 1));
      POPTITEM duplex = platform::TreePageItem(page, u"Duplex");
      ASSERT_NE(duplex, nullptr);
      // Entry 1 is VERTICAL's own parameter. The duplex unit is not installed on a new queue, so
      // choosing VERTICAL conflicts and the option carries the warning icon.
      overlay = duplex->pOptType->pOptParam[1].Flags & OPTPF_OVERLAY_WARNING_ICON;
      darknessBefore = platform::TreePageItem(page, u"Rec Darkness") != nullptr;
      // Choosing option 1 of Rec Toner takes the Rec Darkness item out of the tree, so it is
      // looked up by name before and after, with no pointer to it kept across the change.
      ASSERT_TRUE(platform::UserChooseTreeOption(page, u"Rec Toner", 1));
      darknessAfter = platform::TreePageItem(page, u"Rec Darkness") != nullptr;
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    // The 0xEE filling makes any written byte visible, which the Cancel pass depends on.
    std::vector<BYTE> in = QueueDevmode(), out(in.size(), 0xEE);
    LONG r = DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                 reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT);
    EXPECT_EQ(r, ok ? IDOK : IDCANCEL);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Rec One", u"Rec Two", u"Advanced"}));
    EXPECT_EQ(overlay, OPTPF_OVERLAY_WARNING_ICON);
    EXPECT_TRUE(darknessBefore);
    EXPECT_FALSE(darknessAfter);
    auto log = TakeLog();
    std::vector<std::string> calls;
    // rfind with position 0 returns 0 only if the line starts with that text, and any other result
    // lets the line through. Binding lines such as "GetInfo 3" drop out, while "DevMode SIZE"
    // stays.
    for (const auto& l : log)
      if (l.rfind("GetInfo", 0) && l.rfind("Publish", 0) && l != "DllGetClassObject") calls.push_back(l);
    // The driver's items: the header, copies, three features and the pages per sheet.
    std::vector<std::string> expected = {"DevMode SIZE", "DevMode DEFAULT", "DevMode MERGE in=7",
                                         "CommonUIProp 1 count drv=6", "CommonUIProp 1 fill 2",
                                         "driver item Duplex dmpub=7",
                                         "DrvGetDriverSetting size failed need=5 error=122",
                                         "DrvGetDriverSetting Duplex=NONE", "DocumentPropertySheets reason=0",
                                         "DocumentPropertySheets param size=44 oemdm=7",
                                         "OEMCUIPCallback reason=0 item=Duplex old=0 sel=1",
                                         "OEMCUIPCallback reason=0 item=Rec Toner old=0 sel=1",
                                         "DrvUpdateUISetting PaperSize ok paper=1"};
    // This callback comes only with OK. Its duplex=2 is the public value DMDUP_VERTICAL, whereas
    // sel=1 in the lines above is an option index.
    if (ok) expected.push_back("OEMCUIPCallback reason=6 item=Document Options old=-1 sel=0 duplex=2");
    EXPECT_TRUE(InOrder(calls, expected)) << ::testing::PrintToString(calls);
    if (ok) {
      auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
      EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);
      // The plug-in's change of a driver item moved the public field too.
      EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
      EXPECT_EQ(out[220 + 10], 1);
      EXPECT_EQ(out[220 + 10 + 2 * 2], 1);  // Duplex (the third feature): VERTICAL in the core's area
      // The low byte of the plug-in's last value went from its default 7 to 42, so changes the
      // plug-in makes to its own area come back with the result as well.
      EXPECT_EQ(out[out.size() - 4], 42);

      // The selection reaches the render core's job.
      platform::UnidrvDeviceOptions options;
      // Opens a render device on the returned bytes and asks it for Duplex by name, so the check
      // covers how the core's area is read and not just the byte at a fixed place.
      options.printerName = u"Office";
      options.devmode = out;
      DWORD error = 0;
      auto device = platform::UnidrvDevice::Open(options, &error);
      ASSERT_TRUE(device) << error;
      char value[32] = {};
      DWORD need = 0, n = 0;
      ASSERT_TRUE(device->DevObj()->pDrvProcs->DrvGetDriverSetting(device->DevObj(), "Duplex", value, sizeof value,
                                                                   &need, &n));
      EXPECT_STREQ(value, "VERTICAL");
    } else {
      // After Cancel the caller's buffer is left alone entirely; not even the DEVMODE that went in
      // is copied to it.
      EXPECT_EQ(out, std::vector<BYTE>(in.size(), 0xEE));
    }
  }
}

TEST_F(UnidrvUi, DeviceSheetWritesInstalledOptionsAndTheTrayFormTable) {
  TakeLog();
  std::vector<std::u16string> titles;
  // The hook is entered a second time for the dialog that the push button opens, while the first
  // call is still running. The inner call returns before titles is touched, so the outer sheet's
  // titles are kept.
  platform::SetModalDialogHook([&](HWND sheet) {
    if (!PropSheet_GetTabControl(sheet)) return;  // the font installer's own dialog
    titles = platform::SheetPageTitles(sheet);
    HWND page = platform::SheetPageByTitle(sheet, u"Device Settings");
    // The font installer is the plug-in's, with the right to change fonts.
    ASSERT_TRUE(platform::UserPickTreeItemByName(GetDlgItem(page, platform::kTreePageTree), u"Font Installer"));
    // SendMessageW returns only when the click has been handled, so the font dialog is finished
    // before the next option is chosen.
    SendMessageW(GetDlgItem(page, platform::kTreePagePush), BM_CLICK, 0, 0);
    ASSERT_TRUE(platform::UserChooseTreeOption(page, u"DuplexUnit", 1));
    ASSERT_TRUE(platform::UserChooseTreeOption(page, u"Tray 2", 1));
    platform::UserPressSheetButton(sheet, IDOK);
  });
  // Unlike the document sheet, this one has no DEVMODE to hand back. OK stores the choices as
  // printer data, which is read back below.
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Device Settings", u"Rec Device"}));
  BYTE data[256] = {};
  DWORD type = 0, need = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"FeatureKeyword"), &type, data, sizeof data, &need),
            DWORD(ERROR_SUCCESS));
  // The length is given because a literal with embedded nulls would otherwise end at the first
  // one: 11 for the keyword, 10 for the option and 1 for the closing null make 22.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), need), std::string("DuplexUnit\0INSTALLED\0\0", 22));
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"TrayFormTable"), &type, data, sizeof data, &need),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  // need counts bytes, and each character takes two.
  std::u16string table(reinterpret_cast<char16_t*>(data), need / 2);
  // Each tray gives three strings, its name, form and a "1", and one more null ends the list: 12 +
  // 16 + 1 = 29 characters. The literals are split before each "1" because \0 followed by that
  // digit would be read as a single octal escape.
  EXPECT_EQ(table, std::u16string(u"Tray 1\0A4\0" u"1\0" u"Tray 2\0Letter\0" u"1\0" u"\0", 29));
  auto log = TakeLog();
  // These lines may stand anywhere in the log; their order is not checked here.
  for (const char* e : {"CommonUIProp 2 count drv=6", "CommonUIProp 2 fill 1", "DevicePropertySheets reason=0",
                        "FontInstallerDlgProc INITDIALOG flags=128",
                        "OEMCUIPCallback reason=0 item=DuplexUnit old=0 sel=1"})
    EXPECT_NE(std::find(log.begin(), log.end(), e), log.end()) << e << "\n" << ::testing::PrintToString(log);
}

TEST_F(UnidrvUi, WarningsFollowThePrintersInstalledOptions) {
  // Opens the document sheet, reads the warning flag of the long-edge option without choosing it,
  // and cancels. The current selection goes out through sel, which must point to a live variable.
  auto duplexWarning = [&](LONG* sel) {
    // 0xFF is neither of the two expected results, so a hook that never ran cannot pass for an
    // answer.
    BYTE overlay = 0xFF;
    platform::SetModalDialogHook([&](HWND sheet) {
      ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
      POPTITEM duplex = platform::TreePageItem(platform::SheetPageByTitle(sheet, u"Advanced"), u"Duplex");
      ASSERT_NE(duplex, nullptr);
      overlay = duplex->pOptType->pOptParam[1].Flags & OPTPF_OVERLAY_WARNING_ICON;
      *sel = duplex->Sel;
      platform::UserPressSheetButton(sheet, IDCANCEL);
    });
    // No DEVMODE goes in, hence no DM_IN_BUFFER among the flags, and the sheet opens on the
    // queue's own settings.
    std::vector<BYTE> out(QueueDevmode().size());
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                  DM_OUT_BUFFER | DM_IN_PROMPT),
              IDCANCEL);
    return overlay;
  };
  LONG sel = -1;
  EXPECT_EQ(duplexWarning(&sel), OPTPF_OVERLAY_WARNING_ICON);
  // Duplex stands at NONE while VERTICAL carries the icon: the warning marks an option that would
  // conflict, before anybody picks it.
  EXPECT_EQ(sel, 0);
  // The plug-in's object went with the sheet, and its module with it.
  EXPECT_EQ(GetModuleHandleW(u"uirec.dll"), nullptr);

  // With the duplex unit installed, long-edge printing breaks no rule.
  platform::SetModalDialogHook([&](HWND sheet) {
    ASSERT_TRUE(platform::UserChooseTreeOption(platform::SheetPageByTitle(sheet, u"Device Settings"), u"DuplexUnit", 1));
    platform::UserPressSheetButton(sheet, IDOK);
  });
  // OK stores DuplexUnit as INSTALLED with the printer, and the next document sheet takes its
  // constraints from there.
  ASSERT_TRUE(PrinterProperties(nullptr, printer_));
  // The lambda puts its own hook in place of the device sheet's, so it can be called again as it
  // is.
  EXPECT_EQ(duplexWarning(&sel), 0);
}

// Calls the module's exported function directly: once with too small a size, once for the default,
// and once to convert a record that has only the public part.
TEST_F(UnidrvUi, ConvertDevModeGivesTheDefaultOrTheMergeAndSaysTheSize) {
  using ConvertFn = BOOL (*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
  HMODULE ui = LoadLibraryW(u"unidrvui.dll");
  ASSERT_NE(ui, nullptr);
  auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvConvertDevMode")));
  ASSERT_NE(convert, nullptr);
  // The function takes a non-const LPWSTR, so the name is held in a string whose data() can be
  // written to.
  std::u16string name = u"Office";
  std::vector<BYTE> queue = QueueDevmode();
  // Ten bytes are too few on purpose. The refused call replaces this value with the size needed,
  // 256.
  LONG size = 10;
  std::vector<BYTE> out(queue.size());
  EXPECT_FALSE(convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4 /* CDM_DRIVER_DEFAULT */));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, LONG(queue.size()));
  // The size left by the failed call is passed straight back in, and now it is large enough.
  ASSERT_TRUE(convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
  EXPECT_EQ(out, queue);
  // A DEVMODE of the public part alone takes the driver's areas.
  DEVMODEW pub{};
  // dmDriverExtra stays 0, and dmFields names the paper size as the one field that is set.
  pub.dmSize = sizeof pub;
  pub.dmFields = DM_PAPERSIZE;
  pub.dmPaperSize = DMPAPER_LETTER;
  ASSERT_TRUE(convert(name.data(), &pub, reinterpret_cast<DEVMODEW*>(out.data()), &size, 1 /* CDM_CONVERT */));
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmPaperSize, DMPAPER_LETTER);
  // Only the public field asked for LETTER, so the index found here shows that the conversion
  // carries public fields over into the core's own area.
  EXPECT_EQ(out[220 + 10], 1);  // PaperSize: LETTER in the core's area
  FreeLibrary(ui);
}

// The PostScript personality: its offset word sits at dmSize + 114.
class UnidrvUiPostScript : public UnidrvUi {
 protected:
  // Only the driver name and the description file differ. The plug-in is configured by the same
  // ini file, so its area is again 16 bytes.
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Package(tovtest::UiCorePackage(u"TOV Post Tester", "gpd/uipost.ppd", "unidrv_uidevice.ini"));
  }
};

TEST_F(UnidrvUiPostScript, TheQueuesDevmodeNamesThePluginAreaAtItsOwnPlace) {
  std::vector<BYTE> dm = QueueDevmode();
  auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
  ASSERT_EQ(pub->dmDriverExtra, 124 + 16);
  // The two bytes read next are 114 and 115 of the driver's part, so that part must be longer than
  // 116 bytes.
  EXPECT_GT(pub->dmDriverExtra, 116);
  // The core's area takes 124 bytes here, so the word should lead to 220 + 124 = 344, the same
  // place as 16 bytes before the end of a 360-byte DEVMODE.
  size_t viaOffset = 220 + (dm[220 + 114] | (dm[220 + 115] << 8));
  EXPECT_EQ(viaOffset, dm.size() - 16);
  // Byte 12 of the plug-in's area is the value that the other tests reach as size - 4.
  EXPECT_EQ(dm[viaOffset + 12], 7);  // the plug-in's default
  // PostScript names of the public fields: Letter, portrait.
  EXPECT_EQ(pub->dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(pub->dmOrientation, DMORIENT_PORTRAIT);
  // The sheet's items carry the PostScript keywords.
  std::vector<std::u16string> titles;
  bool orientation = false;
  platform::SetModalDialogHook([&](HWND sheet) {
    ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
    HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
    ASSERT_TRUE(platform::UserChooseTreeOption(page, u"%Orientation", 1));
    POPTITEM item = platform::TreePageItem(page, u"%Orientation");
    // The item is named by a PostScript keyword yet still carries the public field's id, and its
    // option 1 comes back below as landscape in dmOrientation.
    orientation = item && item->DMPubID == DMPUB_ORIENTATION;
    platform::UserPressSheetButton(sheet, IDOK);
  });
  std::vector<BYTE> out(dm.size());
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                reinterpret_cast<DEVMODEW*>(dm.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
            IDOK);
  EXPECT_TRUE(orientation);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(UnidrvUi, EventsAndQueriesGoToThePlugin) {
  TakeLog();
  // Its own list of document events.
  DWORD buf[8] = {};
  // Eight DWORDs hold the structure's four counters and room for four events. cbSize therefore
  // says 32, and the plug-in fills two of the four slots.
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buf);
  filter->cbSize = sizeof buf;
  filter->cElementsAllocated = 4;
  EXPECT_EQ(DocumentEvent(printer_, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof buf, filter),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(filter->cElementsReturned, 2u);
  EXPECT_EQ(filter->aDocEventCall[0], DWORD(DOCUMENTEVENT_STARTDOC));
  // Capabilities: the plug-in replaces one answer and leaves the core's other.
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", u"FILE:", DC_COPIES, nullptr, nullptr), 99);
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", u"FILE:", DC_BINS, nullptr, nullptr), 2);
  // Job attributes from the DEVMODE when the plug-in declines.
  std::vector<BYTE> dm = QueueDevmode();
  // Changed only in the local copy. The 3 in the answer below must therefore come from the DEVMODE
  // passed in and not from the queue.
  reinterpret_cast<DEVMODEW*>(dm.data())->dmCopies = 3;
  using QueryFn = BOOL (*)(HANDLE, PDEVMODEW, DWORD, LPBYTE);
  HMODULE ui = LoadLibraryW(u"unidrvui.dll");
  ASSERT_NE(ui, nullptr);
  auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvQueryJobAttributes")));
  ASSERT_NE(query, nullptr);
  ATTRIBUTE_INFO_1 a{};
  // The level and the structure belong together: level 1 fills an ATTRIBUTE_INFO_1, so a change of
  // one needs a change of the other.
  ASSERT_TRUE(query(printer_, reinterpret_cast<DEVMODEW*>(dm.data()), 1, reinterpret_cast<LPBYTE>(&a)));
  EXPECT_EQ(a.dwJobNumberOfCopies, 3u);
  FreeLibrary(ui);
  auto log = TakeLog();
  // DC_COPIES is 18 and DC_BINS is 6. The old value in each line is the core's answer: the plug-in
  // turned 9999 into 99 for the copies and left the 2 for the bins.
  for (const char* e : {"DocumentEvent 14", "DeviceCapabilities 18 old=9999 oemdm=7", "DeviceCapabilities 6 old=2 oemdm=7"})
    EXPECT_NE(std::find(log.begin(), log.end(), e), log.end()) << e << "\n" << ::testing::PrintToString(log);

  // The driver installed again: its event, then each queue's upgrade.
  ASSERT_EQ(platform::InstallDriverPackage(Setup().package), DWORD(ERROR_SUCCESS));
  log = TakeLog();
  for (const char* e : {"DriverEvent 1 level=3 TOV Sheet Tester", "UpgradePrinter 2 Office"})
    EXPECT_NE(std::find(log.begin(), log.end(), e), log.end()) << e << "\n" << ::testing::PrintToString(log);
  // The queue deleted: the driver hears it first.
  HANDLE doomed = queue_.Open();
  ASSERT_TRUE(DeletePrinter(doomed));
  // The handle stays open across the deletion and still has to be closed by the caller.
  ClosePrinter(doomed);
  log = TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "PrinterEvent 4 Office flags=1"), log.end())
      << ::testing::PrintToString(log);
}

}  // namespace

namespace {

// The person's way in: tovhost opens the sheets under a script and prints
// what came out.
TEST_F(UnidrvUi, HostPropertiesPrintsTheDevmodeAndThePrinterDataTheSheetsChanged) {
  // Command prefix for the child process, with a trailing space so that arguments can be appended.
  // Leak detection is off there, so a leak report cannot change the exit status that the checks
  // rely on.
  const std::string host = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TOV_OUTPUT_DIR) + "/tovhost' ";
  const std::string script = root_.path() + "/ok.script", in = root_.path() + "/in.dm", out = root_.path() + "/out.dm",
                    text = root_.path() + "/out.txt";
  {
    // The inner block closes the stream, so the script is complete on disk before the host reads
    // it. The DEVMODE file below is written in the same way.
    std::ofstream s(script);
    s << "sheet : click IDOK\n";
  }
  // The DEVMODE going in asks for long-edge printing, as the sheet writes
  // it: the public field and the core's area.
  std::vector<BYTE> dm = QueueDevmode();
  // Duplex is the third feature, so its index lies at 10 + 2 * 2 = 14 in the core's area. It is
  // set along with dmDuplex to make the two places agree.
  dm[220 + 10 + 2 * 2] = 1;
  reinterpret_cast<DEVMODEW*>(dm.data())->dmDuplex = DMDUP_VERTICAL;
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(dm.data()), std::streamsize(dm.size()));
  }
  // The shell returns the host's exit status, and its standard output goes to a file that is
  // searched afterwards.
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Office --devmode-in '" + in + "' --devmode-out '" + out +
                              "' --ui-script '" + script + "' > '" + text + "'"),
            0);
  std::string printed = tovtest::ReadFileBytes(text);
  // The script presses OK and nothing else, so the options printed are those that went in: the
  // long-edge choice made above and the queue's own A4.
  for (const char* line : {"result ok", "option Duplex=VERTICAL", "option PaperSize=A4", "plug-in area: 16 bytes"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  EXPECT_NE(printed.find("duplex 2"), std::string::npos) << printed;
  std::string written = tovtest::ReadFileBytes(out);
  ASSERT_EQ(written.size(), dm.size());
  EXPECT_EQ(BYTE(written[220 + 10 + 2 * 2]), 1);

  // The printer properties: the table and the printer's options are written.
  ASSERT_EQ(tovtest::RunShell(host + "properties --dump Office --device --ui-script '" + script + "' > '" + text + "'"), 0);
  printed = tovtest::ReadFileBytes(text);
  // OK alone is enough to store the table. No tray was changed, so Tray 2 still has A4, where the
  // device sheet test picked Letter. The host prints each null as a bar, so the two at the end are
  // the last string's null and the list's.
  EXPECT_NE(printed.find("printer data TrayFormTable = \"Tray 1|A4|1|Tray 2|A4|1||\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("printer data FeatureKeyword = "), std::string::npos) << printed;

  // A printer event by hand; an unknown one is refused with the usage.
  TakeLog();
  // The word refresh becomes event number 5 in the plug-in's log.
  EXPECT_EQ(tovtest::RunShell(host + "printer event Office refresh >/dev/null"), 0);
  auto log = TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "PrinterEvent 5 Office flags=1"), log.end())
      << ::testing::PrintToString(log);
  // An unknown event name and, below, an unknown printer both have to give a non-zero exit status;
  // the error text is discarded.
  EXPECT_NE(tovtest::RunShell(host + "printer event Office reboot 2>/dev/null"), 0);
  EXPECT_NE(tovtest::RunShell(host + "properties --dump Nowhere 2>/dev/null"), 0);
}

}  // namespace

namespace {

// The copies item of the document tree over a device without and with
// collation: the DEVMODE's count is its selection, a typed count goes back
// into the DEVMODE (held to the item's range), and the collate box shows
// and works only where the device collates.
struct CopiesCase {
  // Used as the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  const char* gpd;
  bool collates;
  // The count entered, and the count that the item and the DEVMODE hold afterwards: 3 stays 3,
  // while 10000 is cut to 9999.
  LONG typed, kept;
};
const CopiesCase kCopiesCases[] = {
    {"WithoutCollation", "gpd/uidevice.gpd", false, 3, 3},
    {"WithCollation", "gpd/uicollate.gpd", true, 10000, 9999},
};

// Adds the case parameter to the queue fixture, so that Setup can choose the description file by
// case before the test body runs.
class UnidrvUiCopies : public UnidrvUi, public ::testing::WithParamInterface<CopiesCase> {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Package(tovtest::UiCorePackage(kDriver, GetParam().gpd, "unidrv_uidevice.ini"));
  }
};

// For each device, sends a DEVMODE with two collated copies through the sheet, types a new count,
// presses the collate box, and closes with OK and then with Cancel.
TEST_P(UnidrvUiCopies, TheCopiesItemCarriesTheCountAndTheCollateBox) {
  const CopiesCase& c = GetParam();
  for (bool ok : {true, false}) {
    OPTITEM seen{};
    BYTE type = 0;
    LONG chosen = 0;
    bool found = false;
    platform::SetModalDialogHook([&](HWND sheet) {
      ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
      HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
      POPTITEM copies = platform::TreePageItem(page, u"Copies");
      found = copies != nullptr;
      if (copies) {
        // A copy of the item as the sheet opened it, taken before the count is typed. That is why
        // Sel can be compared with 2 after the dialog is gone.
        seen = *copies;
        // Read here because the copied item only holds a pointer to its type, and that belongs to
        // the open sheet.
        type = copies->pOptType ? copies->pOptType->Type : 0;
        ASSERT_TRUE(platform::UserChooseTreeOption(page, u"Copies", c.typed));
        chosen = copies->Sel;
        // The press reports whether the box could be used, and that must be so exactly where the
        // device collates.
        EXPECT_EQ(platform::UserPressTreeExtended(page, u"Copies"), c.collates);
      }
      platform::UserPressSheetButton(sheet, ok ? IDOK : IDCANCEL);
    });
    std::vector<BYTE> in = QueueDevmode(), out(in.size(), 0xEE);
    auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
    dmIn->dmCopies = 2;
    dmIn->dmCollate = DMCOLLATE_TRUE;
    // The two field bits declare the count and the collation as set; the values alone would not.
    dmIn->dmFields |= DM_COPIES | DM_COLLATE;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), dmIn,
                                  DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              ok ? IDOK : IDCANCEL);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(seen.DMPubID, DMPUB_COPIES_COLLATE);
    EXPECT_EQ(type, TVOT_UDARROW);
    EXPECT_EQ(seen.Sel, 2) << "the count of the DEVMODE the sheet opened with";
    EXPECT_EQ((seen.Flags & OPTIF_EXT_HIDE) != 0, !c.collates);
    // The incoming DEVMODE asks for collation in both cases, but the box is checked only on the
    // device that collates. On the other it is hidden and unchecked.
    EXPECT_EQ((seen.Flags & OPTIF_ECB_CHECKED) != 0, c.collates);
    EXPECT_EQ(chosen, c.kept);
    auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    if (!ok) {
      EXPECT_EQ(out, std::vector<BYTE>(in.size(), 0xEE));
      continue;
    }
    // The count in the DEVMODE is the one held to the range, so typing 10000 gives 9999 here as
    // well.
    EXPECT_EQ(dm->dmCopies, c.kept);
    EXPECT_TRUE(dm->dmFields & DM_COPIES);
    // The box was pressed where it shows: collation off; else as it came.
    EXPECT_EQ(dm->dmCollate, c.collates ? DMCOLLATE_FALSE : DMCOLLATE_TRUE);
  }
}

// The case's name ends up in the test's name, as in
// Devices/UnidrvUiCopies.TheCopiesItemCarriesTheCountAndTheCollateBox/WithCollation.
INSTANTIATE_TEST_SUITE_P(Devices, UnidrvUiCopies, ::testing::ValuesIn(kCopiesCases),
                         [](const ::testing::TestParamInfo<CopiesCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The pages-per-sheet item of the Advanced page: it opens at the option the
// DEVMODE holds, and the option chosen reaches the job's attributes, which
// the print processor places the pages by.
class UnidrvUiNup : public UnidrvUi {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Package(tovtest::UiCorePackage(kDriver, "gpd/uidevice.gpd", "unidrv_uidevice.ini"));
  }
};

// Each row writes an option into a DEVMODE, lets the sheet change it, and then reads the result
// twice: as the stored option index and as the page count given to the job.
TEST_F(UnidrvUiNup, ThePagesPerSheetChosenReachTheJobAttributes) {
  std::string error;
  // The same description file as the queue's. The test needs it to find the pages-per-sheet option
  // in the core's area when writing and reading it.
  auto gpd = platform::GpdFile::Load(tovtest::DataFile("gpd/uidevice.gpd"), &error);
  ASSERT_TRUE(gpd) << error;
  const auto personality = platform::UnidrvPersonality::Gpd;
  // Loaded once and freed after the last row, because query points into this module.
  HMODULE ui = LoadLibraryW(u"unidrvui.dll");
  ASSERT_NE(ui, nullptr);
  using QueryFn = BOOL (*)(HANDLE, PDEVMODEW, DWORD, LPBYTE);
  auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(ui, "DrvQueryJobAttributes")));
  ASSERT_NE(query, nullptr);
  // In the row {3, 5, 16} the sheet opens at option 3, six pages, the person picks option 5, and
  // the job gets 16 pages a side. The row {0, 6, 2} picks the booklet, which counts as two.
  struct Row {
    WORD opened;  // the option the DEVMODE holds
    LONG chosen;  // the option the person picks
    DWORD pages;  // pages a side of the job
  };
  // Options 0..6 are 1, 2, 4, 6, 9, 16 pages and the booklet (two a side).
  const Row rows[] = {{0, 2, 4}, {3, 5, 16}, {1, 0, 1}, {0, 6, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chosen);
    // No option has the index -1, so this value cannot be mistaken for one read from the sheet.
    LONG seen = -1;
    BYTE dmPub = 0;
    platform::SetModalDialogHook([&](HWND sheet) {
      ASSERT_TRUE(platform::UserChooseSheetPage(sheet, u"Advanced"));
      HWND page = platform::SheetPageByTitle(sheet, u"Advanced");
      POPTITEM item = platform::TreePageItem(page, u"Pages per Sheet");
      ASSERT_NE(item, nullptr);
      seen = item->Sel;
      dmPub = item->DMPubID;
      ASSERT_TRUE(platform::UserChooseTreeOption(page, u"Pages per Sheet", r.chosen));
      platform::UserPressSheetButton(sheet, IDOK);
    });
    std::vector<BYTE> in = QueueDevmode(), out(in.size(), 0);
    // Written into the local copy before the sheet opens, so the queue keeps its own setting and
    // each row starts from the same DEVMODE.
    ASSERT_TRUE(platform::WriteCoreNupOption(in.data(), in.size(), *gpd, personality, r.opened));
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              IDOK);
    EXPECT_EQ(dmPub, DMPUB_NUP);
    EXPECT_EQ(seen, LONG(r.opened));
    EXPECT_EQ(platform::ReadCoreNupOption(out.data(), out.size(), *gpd, personality), WORD(r.chosen));
    ATTRIBUTE_INFO_3 a{};
    // Asks at level 3 with the DEVMODE the sheet returned, so the page count comes from the
    // person's choice and not from the queue.
    ASSERT_TRUE(query(printer_, reinterpret_cast<DEVMODEW*>(out.data()), 3, reinterpret_cast<LPBYTE>(&a)));
    EXPECT_EQ(a.dwJobNumberOfPagesPerSide, r.pages);
    // The driver's own pages per side stays 1 whatever was chosen, since placing several pages on
    // a side is left to the print processor.
    EXPECT_EQ(a.dwDrvNumberOfPagesPerSide, 1u);
  }
  FreeLibrary(ui);
}

}  // namespace

}  // namespace unidrv_ui_test
