// Verification of a chosen destination: the language check against the
// driver's list, identification with its reuse window, and the whole chain
// (resolve, validate, identify, languages) against a real snmpd on
// 127.0.0.1 that plays a device of the family.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bidi/device_io.h"
#include "bidi/udm_client.h"
#include "bidi/winhttp_helper.h"
#include "foundation/kaly_print_driver.h"
#include "http_test_server.h"
#include "hub/device_configurator.h"
#include "hub/device_verification.h"
#include "hub/print_path.h"
#include "hub/printing_extension.h"
#include "hub/seams.h"
#include "hub/target_history.h"
#include "hub/volatile_store.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "platform/user_test.h"
#include "snmp_agent.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"
#include "win32/system.h"
#include "hub_test_registry.h"

namespace device_verification_test {

using hubtest::SetDword;
using hubtest::SetString;

using QPrint::PdlInfo;
using QPrint::PrintPath;

// Stands for "no such attribute". The checks below expect GetNumericAttribute to give this value
// for an attribute that was not set, and the table uses it on the input side to leave an attribute
// unset.
constexpr DWORD kAbsent = DWORD(-1);
// The id of the configurator that asks the device over SNMP. Tests that build a PrintPath by hand
// add it themselves; the one that resolves a path from text does not.
constexpr GUID kSnmpConfiguratorId = {0x0A65CA79, 0xF227, 0x41AA, {0xB4, 0xEC, 0x17, 0x89, 0x5F, 0x14, 0x95, 0xC1}};

// Selection settings with the verify level and vendor rule a case sets.
struct LevelSettings : hub::SelectionSettings {
  DWORD level = 1;
  bool anyVendor = true;
  DWORD DeviceVerifyLevel() const override { return level; }
  bool IsAnyVendorAllowed() const override { return anyVendor; }
};

// Puts itself in place as the hub's services for as long as it lives. The two fields are read when
// a selection settings object is made, so changing them later does not reach an extension that
// already has its settings. Call VerifyTest::Restart() after a change.
struct LevelServices : hub::HubServices {
  DWORD level = 1;
  bool anyVendor = true;
  LevelServices() { hub::SetHubServices(this); }
  // The order matters: the extensions are shut down while the services they were made with are
  // still installed, and the pointer is cleared afterwards, before this object goes away.
  ~LevelServices() override {
    hub::ShutdownPrintingExtensions();
    hub::SetHubServices(nullptr);
  }
  // Copies level and anyVendor into the new object, which keeps no link back to this one. The
  // language is passed on from the caller's init.
  std::unique_ptr<hub::SelectionSettings> CreateSelectionSettings(const hub::SelectionSettingsInit& init) override {
    auto s = std::make_unique<LevelSettings>();
    s->level = level;
    s->anyVendor = anyVendor;
    s->language = init.language;
    return s;
  }
};

// Seconds, milliseconds and the day of the week stay 0 from the value initialisation.
SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  return t;
}

// A queue with its driver, replaceable services and no person at the screen. Message boxes, the
// input script and the wall clock are shared by the whole process, so SetUp and TearDown bring
// them back to a known state between tests.
class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on an
    // installed queue and a filled driverKey_.
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().User(tovtest::kAdminUser)));
    KalyPrintDriver driver(queue_.printer());
    ASSERT_TRUE(driver.GetDriverRegistryKey(driverKey_));
    // The tests count the recorded boxes, so those of an earlier test must not be left in the
    // record.
    platform::ClearMessageBoxes();
  }
  // The responder may hold references to locals of the test body, which are gone by now, so it has
  // to be replaced here. A clock left fixed or a key left held would change the outcome of later
  // tests.
  void TearDown() override {
    platform::SetMessageBoxResponder({});
    platform::ui::ClearScript();
    platform::clock::FixWallClock(nullptr);
  }
  // Writes the driver's list of languages, separated by semicolons as in "PostScript;PCL6". It
  // belongs to the driver's key under HKEY_LOCAL_MACHINE, not to the queue.
  void SetDriverLanguages(const std::u16string& text) {
    SetString(HKEY_LOCAL_MACHINE, driverKey_, u"VerifyPDL", text);
  }
  // Marks the queue as automatically created (1) or not (0). This is kept with the printer's data,
  // unlike the language list. The casts are there because SetPrinterDataW takes non-const
  // pointers.
  void SetAutoCreated(DWORD v) {
    SetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"QuesAutoCreated"), REG_DWORD,
                    reinterpret_cast<LPBYTE>(&v), sizeof v);
  }
  // The extension is made again with the services' current level.
  void Restart() { hub::ShutdownPrintingExtensions(); }
  const char16_t* name() const { return queue_.name().c_str(); }

  // Members are built in this order and destroyed in reverse: the queue goes first, then the
  // services with their extensions, and the temporary root last.
  tovtest::TempRoot root_;
  LevelServices services_;
  tovtest::TestQueue queue_;
  std::u16string driverKey_;
};

// ---- the language check ----

struct PdlEntry {
  DWORD family;
  const char* version;
};

// One row: the driver's list, what the device reported, the circumstances of the check and then
// what VerifyPdl must return, show and leave on the path.
struct PdlCase {
  const char* what;
  const char16_t* driver;       // VerifyPDL
  std::vector<PdlEntry> device;
  // 0 is high, 1 medium and 2 low, so a larger number is more lenient.
  DWORD level;
  bool autoCreated;
  DWORD modelFromDevice;        // DV:ModelName, kAbsent: not set
  DWORD pdlKnown;               // DV:PDL, kAbsent: not set
  // Goes to path.deviceConfigured. When it is false and there is no model name, the box is 125
  // (not identified) instead of a complaint about languages.
  bool configured;
  const char* model;
  bool interactive;
  int answer;                   // the box's answer when one comes up
  // 1 lets the job pass and 2 refuses it. A third value, 0 for a check that cannot be made, is
  // covered in the next test.
  int result;
  UINT message;                 // 0: no box
  bool storesAcceptance;
  // Expected QuesPSLanguageLevel, taken from the version text: "Version 3.010" gives 3 and "PS
  // version 2.0" gives 2. A row without a usable PostScript entry expects kAbsent.
  DWORD psLevel;
};

// Runs the rows on one queue. The outcome depends on the match, on the verify level, on whether a
// person is there and on whether the queue was created automatically. For example, an empty list
// at level 1 asks with 127, at level 0 it fails with 126, and without a person neither shows a
// box: level 1 passes and level 0 refuses.
TEST_F(VerifyTest, TheDevicesLanguagesAgainstTheDriversList) {
  const PdlCase cases[] = {
      {"PostScript device, PCL6 driver, low level: passes, nothing stored", u"PCL6", {{6, "Version 3.010"}}, 2,
       false, 1, 1, true, "JX Office 5", true, IDOK, 1, 0, false, 3},
      {"the same on an automatically created queue stores the acceptance", u"PCL6", {{6, "version 3"}}, 1, true, 1,
       1, true, "JX Office 5", true, IDOK, 1, 0, true, 3},
      {"a PostScript match sets the level from the version", u"PostScript;PCL6", {{6, "PS version 2.0"}}, 1, false,
       1, 1, true, "JX Office 5", true, IDOK, 1, 0, false, 2},
      {"a PCL entry of level 5 is no PCL 3: refused with the error", u"PCL3", {{3, "5.0"}}, 1, false, 1, 1, true,
       "JX Office 5", true, IDOK, 2, 126, false, kAbsent},
      {"a PCL entry of another level is read as PCL 3", u"PCL3", {{3, "3.0"}}, 1, false, 1, 1, true,
       "JX Office 5", true, IDOK, 1, 0, false, kAbsent},
      {"PCL XL needs PCL6 in the list", u"PCL5;PCL6", {{47, "2.1"}}, 0, false, 1, 1, true, "JX Office 5", true,
       IDOK, 1, 0, false, kAbsent},
      {"no language list from a named device at medium: the question, yes stores", u"PCL6", {{6, "3"}}, 1, false, 1,
       0, true, "JX Office 5", true, IDYES, 1, 127, true, kAbsent},
      {"the question answered no refuses", u"PCL6", {}, 1, false, kAbsent, kAbsent, true, "JX Office 5", true,
       IDNO, 2, 127, false, kAbsent},
      {"high level asks no question: the error", u"PCL6", {}, 0, false, kAbsent, kAbsent, true, "JX Office 5", true,
       IDOK, 2, 126, false, kAbsent},
      {"an unidentified device: message 125", u"PCL6", {}, 1, false, kAbsent, kAbsent, false, "", true, IDOK, 2,
       125, false, kAbsent},
      {"the family rule: a missing list of an inkjet model needs PCL 3", u"PCL3", {}, 1, false, 1, 0, true,
       "JX Tovelin 5100", true, IDOK, 1, 0, false, kAbsent},
      {"without a person the question passes for this job only", u"PCL6", {}, 1, false, kAbsent, kAbsent, true,
       "JX Office 5", false, IDOK, 1, 0, false, kAbsent},
      {"without a person the error refuses", u"PCL6", {}, 0, false, kAbsent, kAbsent, true, "JX Office 5", false,
       IDOK, 2, 0, false, kAbsent},
  };
  for (const PdlCase& c : cases) {
    SCOPED_TRACE(c.what);
    services_.level = c.level;
    // Without this the row would run with the level of the row before it, because the settings
    // copy the level when they are made.
    Restart();
    SetDriverLanguages(c.driver);
    SetAutoCreated(c.autoCreated ? 1 : 0);
    platform::ClearMessageBoxes();
    // Captures c by reference. That holds because the next row installs its own responder and
    // TearDown removes the last one.
    platform::SetMessageBoxResponder([&](const platform::MessageBoxRecord&) { return c.answer; });
    // A fresh path for the row, so that an acceptance or a language level stored by an earlier row
    // cannot decide this one.
    PrintPath path;
    path.SetStringAttribute(u"DisplayString", u"Office 5 on the second floor", true);
    path.hasDevice = true;
    path.deviceConfigured = c.configured;
    path.device.modelName = c.model;
    for (const PdlEntry& e : c.device) {
      auto* pdl = new PdlInfo(e.family, "", e.version);
      pdl->ParseVersion();
      path.device.AddPdl(pdl);
    }
    // A kAbsent input is skipped, not written as a number, so the check meets a missing attribute.
    // That is a different case from a 0, which several rows use for DV:PDL.
    if (c.modelFromDevice != kAbsent) path.SetNumericAttribute(u"DV:ModelName", c.modelFromDevice, false);
    if (c.pdlKnown != kAbsent) path.SetNumericAttribute(u"DV:PDL", c.pdlKnown, false);

    EXPECT_EQ(QPrint::VerifyPdl(&path, nullptr, name(), c.interactive), c.result);
    const auto boxes = platform::MessageBoxes();
    if (c.message) {
      // An ASSERT, since boxes[0] is read just below. A wrong count ends the whole test, not just
      // this row.
      ASSERT_EQ(boxes.size(), 1u);
      const std::u16string expected = c.message == 125   ? u"The device at Office 5 on the second floor could not be identified."
                                      : c.message == 126 ? u"The device at Office 5 on the second floor does not use a printer language that this driver supports."
                                                         : u"The device at Office 5 on the second floor may not use a printer language that this driver supports. Print to it anyway?";
      EXPECT_EQ(boxes[0].text, expected);
      // The mask keeps the button, icon and default button bits and drops the higher flags, such
      // as modality, which the test does not fix. The question has "No" as its default button.
      EXPECT_EQ(boxes[0].type & 0xFFFu, c.message == 127 ? UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
                                                         : UINT(MB_ICONERROR | MB_OK));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // The driver's list is part of the attribute's name: for PCL6 it is IgnorePDLCheckPCL6 with
    // the value "PCL6". An acceptance therefore does not carry over to a driver with another list.
    const std::u16string acceptance = u"IgnorePDLCheck" + std::u16string(c.driver);
    // A row that stores nothing expects the empty string, which is what reading a missing string
    // attribute gives.
    EXPECT_EQ(path.GetStringAttribute(acceptance), c.storesAcceptance ? std::u16string(c.driver) : u"");
    if (c.storesAcceptance) {
      EXPECT_TRUE(path.attributes[acceptance].persistent);
    }
    // Rows one and two expect 3 although the driver has no PostScript: the level is noted even
    // when the languages do not match. The row with the same family but DV:PDL at 0 expects none.
    EXPECT_EQ(path.GetNumericAttribute(u"QuesPSLanguageLevel"), c.psLevel);
    // The conditions leave the three rows that pass through a real match. Passes by low level, by
    // a stored acceptance or without a device entry are left out.
    if (c.result == 1 && !c.device.empty() && c.level != 2 && !c.storesAcceptance) {
      EXPECT_NE(path.GetNumericAttribute(u"QuesIsColorDevice"), kAbsent) << "a match gives the colour verdict";
    }
  }
}

TEST_F(VerifyTest, AcceptedMismatchAndTheColourOverride) {
  SetDriverLanguages(u"PCL6");
  // A stored acceptance of this driver's list passes at once.
  PrintPath accepted;
  // The path has no model and no languages, so a pass without a box can come from the stored
  // acceptance alone.
  accepted.SetStringAttribute(u"IgnorePDLCheckPCL6", u"PCL6", true);
  EXPECT_EQ(QPrint::VerifyPdl(&accepted, nullptr, name(), true), 1);
  EXPECT_TRUE(platform::MessageBoxes().empty());
  // A driver without a list cannot verify; nor can a queue that is not there.
  SetDriverLanguages(u"");
  EXPECT_EQ(QPrint::VerifyPdl(&accepted, nullptr, name(), true), 0);
  EXPECT_EQ(QPrint::VerifyPdl(&accepted, nullptr, u"No such queue", true), 0);

  // A colour model, then the user's monochrome override by printer name.
  SetDriverLanguages(u"PCL6");
  PrintPath colour;
  // This attribute, not the name of the queue, selects the user's colour setting below; the two
  // names differ here.
  colour.SetStringAttribute(u"PrinterName", u"Floor2", true);
  colour.device.modelName = "JX Color Laser 9";
  colour.device.AddPdl(new PdlInfo(47, "", "2.0"));
  EXPECT_EQ(QPrint::VerifyPdl(&colour, nullptr, name(), true), 1);
  EXPECT_EQ(colour.GetNumericAttribute(u"QuesIsColorDevice"), 1u);
  EXPECT_TRUE(colour.attributes[u"QuesIsColorDevice"].persistent);
  // The value is named after the printer, and 0 means monochrome. The second check has to look it
  // up again and replace the 1 that the first one stored on the same path.
  SetDword(HKEY_CURRENT_USER, std::u16string(kJXPrintSettingsKey) + u"\\MPL\\COLOR", u"Floor2", 0);
  EXPECT_EQ(QPrint::VerifyPdl(&colour, nullptr, name(), true), 1);
  EXPECT_EQ(colour.GetNumericAttribute(u"QuesIsColorDevice"), 0u);
}

// ---- against the device ----

constexpr const char* kFamilyDevice =
    "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"JX Office 5\"\n"
    "override 1.3.6.1.2.1.43.5.1.1.1.1 integer 7\n"
    "override 1.3.6.1.2.1.43.10.2.1.6.1.1 integer 1\n"
    "override 1.3.6.1.2.1.43.15.1.1.2.1.1 integer 6\n"
    "override 1.3.6.1.2.1.43.15.1.1.5.1.1 octet_str \"PostScript\"\n"
    "override 1.3.6.1.2.1.43.15.1.1.3.1.1 octet_str \"Version 3.010\"\n";

// Adds a live SNMP agent on the loopback address and points the clients at it. HTTP and IPP are
// sent to closed ports, so what a test learns about the device comes from the agent.
class DeviceVerifyTest : public VerifyTest {
 protected:
  void SetUp() override {
    VerifyTest::SetUp();
    // The null value name writes the key's default value, where COM looks for the library of an
    // in-process server.
    for (const char16_t* clsid : {u"{88721C4D-BC58-11D3-A99D-81EAEC5E8E45}", u"{88721C50-BC58-11D3-A99D-81EAEC5E8E45}"})
      SetString(HKEY_LOCAL_MACHINE, std::u16string(u"Software\\Classes\\CLSID\\") + clsid + u"\\InprocServer32",
                nullptr, u"tovsib14.dll");
    // Short limits, so that a request nobody answers costs a fraction of a second.
    SetDword(HKEY_LOCAL_MACHINE, kDeviceIoServerKey, u"MaxTimeoutMs", 300);
    SetDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"MaxTimeoutMs", 300);
    SetDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"IppPort", DWORD(httptest::ClosedPort()));
    QPrint::WinHttphelperWrapper::SetDefaultPorts(WORD(httptest::ClosedPort()), WORD(httptest::ClosedPort()));
    const std::string folder = root_.path() + "/agent";
    std::filesystem::create_directories(folder);
    // Device() is virtual and is called here, not in a constructor, so a derived fixture's answers
    // are the ones that reach the agent.
    agent_ = std::make_unique<tovtest::SnmpAgent>(folder, "rocommunity public 127.0.0.1\n" + Device());
    ASSERT_TRUE(agent_->running()) << agent_->Log();
    // The two clients read the port from different keys, so both have to be set, and this can be
    // done only once the agent has its port.
    SetDword(HKEY_LOCAL_MACHINE, kUdmLibrarySettingsKey, u"SnmpPort", DWORD(agent_->port()));
    SetDword(HKEY_LOCAL_MACHINE, kDeviceIoServerKey, u"RemotePort", DWORD(agent_->port()));
  }
  // The device's answers as agent configuration lines. In the default set, the model text, the
  // counter 7 and the PostScript version come back in the tests as modelName, ChangeId and
  // language level 3.
  virtual std::string Device() const { return kFamilyDevice; }
  // The requests of others (the identification's) since `before`.
  long long RequestsSince(long long before) const { return agent_->GetRequests("public") - before - 1; }

  std::unique_ptr<tovtest::SnmpAgent> agent_;
};

// Walks one path object through the steps in the order of a real job; each step relies on what the
// earlier ones left on it, such as the address, the model and the languages.
TEST_F(DeviceVerifyTest, ResolveValidateIdentifyAndTheLanguagesOfAFamilyDevice) {
  SetDriverLanguages(u"PCL6");
  services_.level = 2;
  Restart();
  std::unique_ptr<PrintPath> path = QPrint::ResolvePrintPathFromText(nullptr, u"127.0.0.1", name());
  ASSERT_TRUE(path);
  EXPECT_EQ(path->GetStringAttribute(u"Address"), u"127.0.0.1");
  path->SetStringAttribute(u"DisplayString", u"127.0.0.1", true);
  // Starts at a value that is not a success, so the 0 below shows that validation wrote it.
  DWORD status = 99;
  EXPECT_TRUE(QPrint::ValidateDestination(path.get(), nullptr, &status, name(), false));
  EXPECT_EQ(status, 0u);
  const SYSTEMTIME at = Utc(2026, 3, 5, 9, 0);
  platform::clock::FixWallClock(&at);
  EXPECT_TRUE(QPrint::IdentifyDestinationDevice(path.get(), name()));
  EXPECT_EQ(path->device.modelName, "JX Office 5");
  // The stamp packs the day into the low word and the hour into the high word: the 5th at 9
  // o'clock is 5 | 9 << 16 = 589829. The clock is fixed above to make this predictable.
  EXPECT_EQ(path->GetNumericAttribute(u"LastConfigTime"), 5u | (9u << 16));
  EXPECT_EQ(path->GetNumericAttribute(u"DV:ModelName"), 1u);
  // The PostScript-only device and the PCL6 driver: level 2 lets it pass
  // without a box and without storing an acceptance.
  EXPECT_EQ(QPrint::VerifyPdl(path.get(), nullptr, name(), true), 1);
  EXPECT_TRUE(platform::MessageBoxes().empty());
  EXPECT_EQ(path->GetStringAttribute(u"IgnorePDLCheckPCL6"), u"");
  EXPECT_EQ(path->GetNumericAttribute(u"QuesPSLanguageLevel"), 3u);
  // The queue remembers the vendor verdict.
  DWORD type = 0, value = 9, needed = 0;
  EXPECT_EQ(GetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"QuesDeviceVerify"), &type,
                            reinterpret_cast<LPBYTE>(&value), 4, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(value, 1u);
  // At medium level the same mismatch is a question; at a spooler-less
  // desktop with a person it comes up.
  services_.level = 1;
  Restart();
  platform::SetMessageBoxResponder([](const platform::MessageBoxRecord&) { return IDNO; });
  EXPECT_EQ(QPrint::VerifyPdl(path.get(), nullptr, name(), true), 2);
  ASSERT_EQ(platform::MessageBoxes().size(), 1u);
}

// Uses the change id as the witness: the device says 7, the test plants 99, and what is left
// afterwards tells whether the device was asked.
TEST_F(DeviceVerifyTest, AnIdentificationIsReusedWithinSixHoursOfTheSameUtcDay) {
  PrintPath first;
  first.SetStringAttribute(u"Address", u"127.0.0.1", true);
  first.SetStringAttribute(u"IPAddress", u"127.0.0.1", true);
  first.AddConfigurator(kSnmpConfiguratorId);
  const SYSTEMTIME stamped = Utc(2026, 3, 5, 9, 0);
  platform::clock::FixWallClock(&stamped);
  // Kept for the whole test, so that the reason set on the extension is still there when the
  // identification looks for it. The reason is part of what decides on reuse.
  hub::ExtensionRef held(name());
  ASSERT_TRUE(held);
  held->setReason(kReasonStartDoc);
  long long before = agent_->GetRequests("public");
  ASSERT_TRUE(QPrint::IdentifyDestinationDevice(&first, name()));
  // Proves that the first run really spoke to the agent; otherwise the cases below would start
  // from a path that was never identified.
  ASSERT_GT(RequestsSince(before), 0);
  EXPECT_EQ(first.GetNumericAttribute(u"ChangeId"), 7u);

  struct Case {
    const char* what;
    SYSTEMTIME now;
    int reason;
    const char* held;  // a key the script holds, or null
    bool reused;
  };
  // The limit is exclusive: from 09:00, 14:59 is 5 h 59 min and is reused, while 15:00 is exactly
  // six hours and is not. The April row has the same day number and is one hour later by the
  // clock, so the day-and-hour word alone would take it for fresh.
  const Case cases[] = {
      {"14:59 of the same day, at the start of a job", Utc(2026, 3, 5, 14, 59), kReasonStartDoc, nullptr, true},
      {"15:00 is six hours on", Utc(2026, 3, 5, 15, 0), kReasonStartDoc, nullptr, false},
      {"the next day", Utc(2026, 3, 6, 9, 30), kReasonStartDoc, nullptr, false},
      {"the same day of the next month", Utc(2026, 4, 5, 10, 0), kReasonStartDoc, nullptr, false},
      {"the resume of a redirected job reuses too", Utc(2026, 3, 5, 11, 0), kReasonResume, nullptr, true},
      {"document properties always ask the device", Utc(2026, 3, 5, 10, 0), kReasonDocumentProperties, nullptr,
       false},
      {"device properties too", Utc(2026, 3, 5, 10, 0), kReasonDeviceProperties, nullptr, false},
      {"Ctrl held forces it", Utc(2026, 3, 5, 10, 0), kReasonStartDoc, "CONTROL", false},
      {"Alt held forces it", Utc(2026, 3, 5, 10, 0), kReasonStartDoc, "ALT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stamped at 09:00 on the 5th of March. Its change id differs from the
    // device's: a run of the configurators takes the device's (7), a reuse
    // keeps it.
    PrintPath path = first;
    // Removed so that finding it after the run shows that this run set it.
    path.attributes.erase(u"NoBidiQuery");
    path.SetNumericAttribute(u"ChangeId", 99, true);
    platform::clock::FixWallClock(&c.now);
    // Held for the case: the last release would end the extension.
    hub::ExtensionRef ext(name());
    ext->setReason(c.reason);
    std::string error;
    auto script = platform::ui::UserScript::Parse(c.held ? std::string("hold ") + c.held + "\n" : "", &error);
    // Must hold before the script is dereferenced below.
    ASSERT_TRUE(script) << error;
    platform::ui::SetScript(*script);
    // GetKeyState is negative while a key is down. This confirms that the script took effect
    // before the result is judged; the Alt row expects Control to be up.
    EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, c.held && std::string(c.held) == "CONTROL");
    EXPECT_TRUE(QPrint::IdentifyDestinationDevice(&path, name()));
    EXPECT_EQ(path.GetNumericAttribute(u"ChangeId"), c.reused ? 99u : 7u);
    // At 14:59 on the 5th this is 5 | 14 << 16 = 917509, even though the device was not asked.
    EXPECT_EQ(path.GetNumericAttribute(u"LastConfigTime"), DWORD(c.now.wDay) | (DWORD(c.now.wHour) << 16))
        << "stamped again either way";
    if (c.reused) {
      EXPECT_EQ(path.GetNumericAttribute(u"NoBidiQuery"), 99u);
      // Not persistent, so the mark to skip the query is not saved with the path.
      EXPECT_FALSE(path.attributes[u"NoBidiQuery"].persistent);
    }
    platform::ui::ClearScript();
  }
  EXPECT_FALSE(GetKeyState(VK_MENU) < 0) << "a held key goes up with its script";

  // A path stamped only with the day-and-hour word (no full time beside
  // it) is identified again.
  PrintPath older = first;
  older.attributes.erase(QPrint::kLastConfigUtcAttribute);
  older.SetNumericAttribute(u"ChangeId", 99, true);
  platform::clock::FixWallClock(&stamped);
  EXPECT_TRUE(QPrint::IdentifyDestinationDevice(&older, name()));
  EXPECT_EQ(older.GetNumericAttribute(u"ChangeId"), 7u);
}

// The same setup with a device whose model name does not belong to the family. Overriding Device()
// is enough, because the inherited SetUp feeds it to the agent.
class ForeignDeviceTest : public DeviceVerifyTest {
 protected:
  std::string Device() const override {
    return "override 1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Orbel Laser 9\"\n"
           "override 1.3.6.1.2.1.43.5.1.1.1.1 integer 3\n"
           "override 1.3.6.1.2.1.43.15.1.1.2.1.1 integer 47\n"
           "override 1.3.6.1.2.1.43.15.1.1.5.1.1 octet_str \"PCL XL\"\n"
           "override 1.3.6.1.2.1.43.15.1.1.3.1.1 octet_str \"2.1\"\n";
  }
};

TEST_F(ForeignDeviceTest, AForeignModelIsRefusedAndTheVerdictStored) {
  PrintPath path;
  path.SetStringAttribute(u"Address", u"127.0.0.1", true);
  path.SetStringAttribute(u"IPAddress", u"127.0.0.1", true);
  path.AddConfigurator(kSnmpConfiguratorId);
  EXPECT_FALSE(QPrint::IdentifyDestinationDevice(&path, name()));
  // The refusal comes after the device has answered, so the model it reported stays on the path.
  EXPECT_EQ(path.device.modelName, "Orbel Laser 9");
  DWORD type = 0, value = 9, needed = 0;
  ASSERT_EQ(GetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"QuesDeviceVerify"), &type,
                            reinterpret_cast<LPBYTE>(&value), 4, &needed),
            DWORD(ERROR_SUCCESS));
  // A 0 is a stored refusal. The test below expects no value at all when the device was never
  // identified; the two must stay distinct.
  EXPECT_EQ(value, 0u);
}

// A device that did not answer has no model: it is not accepted, and the
// queue keeps no refusal that would delete its jobs.
TEST_F(VerifyTest, AnUnidentifiedDeviceLeavesNoVendorVerdict) {
  QPrint::PrintPath path;
  EXPECT_FALSE(VerifyDeviceVendor(&path, u"", name(), false));
  DWORD type = 0, value = 9, needed = 0;
  // ERROR_FILE_NOT_FOUND means that the queue has no such value, which is more than finding a 0 in
  // it.
  EXPECT_EQ(GetPrinterDataW(queue_.printer(), const_cast<LPWSTR>(u"QuesDeviceVerify"), &type,
                            reinterpret_cast<LPBYTE>(&value), 4, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
}

// ---- validation and the history ----

TEST_F(VerifyTest, ValidationWithoutAServiceAndTheShortCuts) {
  PrintPath unknown;  // no discovery service of its id
  DWORD status = 0;
  EXPECT_FALSE(QPrint::ValidateDestination(&unknown, nullptr, &status, name(), true));
  EXPECT_EQ(status, QPrint::kValidationNoService);
  PrintPath trusted;
  // A 0 here switches validation off for this path, so it passes although it has no discovery
  // service either.
  trusted.SetNumericAttribute(u"ValidateDevice", 0, true);
  EXPECT_TRUE(QPrint::ValidateDestination(&trusted, nullptr, &status, name(), true));
  PrintPath external;
  // The attribute alone decides: the test creates no such file, yet both validation and
  // identification succeed.
  external.SetStringAttribute(u"ExternalBidiConfigData", u"C:\\config.xml", true);
  EXPECT_TRUE(QPrint::ValidateDestination(&external, nullptr, &status, name(), true));
  EXPECT_TRUE(QPrint::IdentifyDestinationDevice(&external, name())) << "configured from its file";
}

// Saves two destinations under the profile "Floor 2" and looks them up by their display text. The
// profile name is a part of the registry path, so the key written here must match the one the
// lookup builds.
TEST_F(VerifyTest, TheHistoryGivesTheEntryOfTheDestinationText) {
  const std::u16string key = std::u16string(kJXPrintSettingsKey) + u"\\Floor 2\\Target History";
  HKEY history = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &history,
                            nullptr),
            ERROR_SUCCESS);
  {
    // The inner block ends the history object before its registry key is closed.
    QPrint::TargetHistory h(history, 2);
    for (const char16_t* text : {u"Laser A", u"Laser B"}) {
      auto* p = new PrintPath;
      p->SetStringAttribute(u"DisplayString", text, true);
      p->SetStringAttribute(u"Address", std::u16string(u"10.0.0.") + (text[6] == u'A' ? u"1" : u"2"), true);
      h.Add(p);
    }
    ASSERT_TRUE(h.Save());
  }
  RegCloseKey(history);
  hub::ExtensionRef ext(name());
  auto path = QPrint::TakePrintPathFromHistory(u"Laser B", u"Floor 2");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->GetStringAttribute(u"Address"), u"10.0.0.2");
  EXPECT_FALSE(QPrint::TakePrintPathFromHistory(u"Laser C", u"Floor 2"));
  // "Laser A" does exist under "Floor 2", so the empty result is due to the profile, for which no
  // history was saved.
  EXPECT_FALSE(QPrint::TakePrintPathFromHistory(u"Laser A", u"No\\Profile"));
}

}  // namespace device_verification_test
