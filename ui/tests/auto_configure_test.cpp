// The auto-configuration run of a queue against a real SNMP agent (Debian's
// snmpd) on 127.0.0.1, through the package's bidi components and device-I/O
// server, on the printer-properties items of the family's GPD; and the rules
// that turn cached answers into installable options.
#include <gtest/gtest.h>

#include "auto_config_fixture.h"

namespace auto_configure_test {

namespace {

using namespace autoconfigtest;

// ---- whole runs against the agent ----

TEST_F(AutoConfig, ATcpQueueEndsWithStatusThreeAndTheDevicesOptions) {
  // The answers are handed over when the agent starts, so it must be up before the run. The
  // assertion stops here with the agent's log, where otherwise a long row of value checks would
  // fail without saying why.
  auto agent = StartDevice("TOV Office 4500", OfficeAnswers());
  ASSERT_TRUE(agent->running()) << agent->Log();
  // Starting with no class registered is what gives the server checks at the end their meaning:
  // the entries found there can only come from this run.
  for (const char16_t* clsid : kComponentClasses) EXPECT_EQ(ClassServer(clsid), u"(none)");
  sheet_->Select("AutoConfiguration", "INSTALLED");

  // One call goes through the whole chain: it registers the components, asks the device, fills the
  // cache, turns the cache into option choices and writes the status. The checks below follow that
  // order from the outcome to the sheet.
  const UpdateNowOutcome outcome = RunDeviceSettingsUpdateNow(*tree_, printer_, u"Office", false, nullptr);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.status, 3u);
  EXPECT_EQ(outcome.applied, 1);
  EXPECT_EQ(Top(u"EACStatus"), "dword:3");
  EXPECT_EQ(Value(u"EACStatus"), "dword:3");
  EXPECT_EQ(Top(u"BidiState"), "dword:3");
  // A successful AutoConfigure leaves this flag at 1 and ApplyInstallableOptions sets it back to
  // 0. Zero together with applied == 1 therefore means that both halves ran.
  EXPECT_EQ(Value(u"DevSetUpdate"), "dword:0") << "the answers were applied";
  EXPECT_EQ(Value(u"UpdateNowPreviousState", u"PrinterDriverData"), "dword:2");
  EXPECT_EQ(Value(u"MODEL_NAME"), "text:TOV Office 4500");
  // The cached size is in kilobytes: 262144 / 1024 = 256, which is why the Memory option below
  // reads 256MB.
  EXPECT_EQ(Value(u"hrMemorySize"), "dword:262144");
  EXPECT_EQ(Value(u"hrDiskStorageMedia2"), "dword:3");
  EXPECT_EQ(Value(u"prtInputMaxCapacity3"), "dword:500");
  EXPECT_EQ(Value(u"prtInputMaxCapacity4"), "dword:6400") << "not answered: the unknown number stays";

  EXPECT_EQ(Option(u"Memory"), "256MB");
  EXPECT_EQ(Option(u"DuplexUnit"), "INSTALLED");
  // One cached answer decides three options. Storage medium 3 counts as a hard disk, and the disk
  // in turn switches on JobRetention and SecurePrinting.
  EXPECT_EQ(Option(u"PrinterHardDisk"), "INSTALLED");
  EXPECT_EQ(Option(u"JobRetention"), "INSTALLED");
  EXPECT_EQ(Option(u"SecurePrinting"), "INSTALLED");
  // Tray 3 is installed because the answered 500 equals the capacity recorded for that feature.
  // Tray 4 gave neither a capacity nor a type that speaks for it.
  EXPECT_EQ(Option(u"Tray3_install"), "INSTALLED");
  EXPECT_EQ(Option(u"Tray4_install"), "NOTINSTALLED");
  EXPECT_EQ(Option(u"AutoConfiguration"), "NOTINSTALLED") << "update now is a command";
  EXPECT_EQ(MessageBoxes(), 0);
  // The run registered the components it needed, and they stay registered
  // for the runs of other queues.
  EXPECT_EQ(ClassServer(kComponentClasses[0]), u"tovsib14.dll");
  EXPECT_EQ(ClassServer(kComponentClasses[1]), u"tovsib14.dll");
  EXPECT_EQ(ClassServer(kComponentClasses[2]), u"tovsib14.dll");
  EXPECT_EQ(ClassServer(kComponentClasses[3]), u"tovsib05.dll");
  EXPECT_TRUE(AreBidiComObjectsRegistered());
}

// No agent is started here, and still the callback must run exactly once. It receives the CBIDI
// object while that object holds a printer handle, so code in the callback can use the queue.
TEST_F(AutoConfig, TheWarmUpIsDecidedOnceTheDeviceWasAsked) {
  sheet_->Select("AutoConfiguration", "INSTALLED");
  int calls = 0;
  bool named = false;
  RunDeviceSettingsUpdateNow(*tree_, printer_, u"Office", false, nullptr, [&](CBIDI& bidi) {
    ++calls;
    named = bidi.printer() != nullptr;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(named);
  MessageBoxes();
}

// A failed run does not keep old answers. The cache is first set to the unknown values and then
// checked, so afterwards it holds just those values, and the status is 2 because the device was
// asked in vain.
TEST_F(AutoConfig, WithTheAgentStoppedTheRunEndsWithStatusTwoAndTheErrorBox) {
  sheet_->Select("AutoConfiguration", "INSTALLED");
  const UpdateNowOutcome outcome = RunDeviceSettingsUpdateNow(*tree_, printer_, u"Office", false, nullptr);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.status, 2u);
  EXPECT_EQ(outcome.applied, 0);
  EXPECT_EQ(outcome.errorShown, 1);
  EXPECT_EQ(Top(u"EACStatus"), "dword:2");
  EXPECT_EQ(Top(u"BidiState"), "dword:3");
  EXPECT_EQ(Value(u"DevSetUpdate"), "dword:0");
  // The unknown value depends on the kind of entry: a single blank for these texts, 6400 for
  // numbers. IsUsableBidiAnswer refuses both, so code that reads the cache later does not take
  // them for answers.
  EXPECT_EQ(Value(u"MODEL_NAME"), "text: ");
  EXPECT_EQ(Value(u"SERIAL_NUMBER"), "text: ");
  EXPECT_EQ(Value(u"hrMemorySize"), "dword:6400");
  EXPECT_EQ(Value(u"prtMediaPathType2"), "dword:6400");
  EXPECT_EQ(Value(u"hrDiskStorageMedia3"), "dword:6400");
  // Tray 1 gets type 127 and tray 2 a real name instead of unknown values. The slot builder takes
  // such trays as present, so a queue whose device stays silent can still offer them.
  EXPECT_EQ(Value(u"prtInputType1"), "dword:127");
  EXPECT_EQ(Value(u"prtInputName2"), "text:Tray 2");
  EXPECT_EQ(Value(u"prtInputName3"), "text: ");
  EXPECT_EQ(Value(u"prtInputMaxCapacity16"), "dword:6400");
  EXPECT_EQ(Value(u"COLLATE-ORIGINALS-SUPPORT"), "binary:1");
  EXPECT_EQ(Value(u"MEDIA-NAMES-ENABLED"), "binary:0");
  // This name is empty, not blank, because the reset of the user media names writes empty texts
  // for names 13 to 50.
  EXPECT_EQ(Value(u"MEDIA13-NAME"), "text:");
  EXPECT_EQ(Value(u"CAC-GROUP-NAME-SUPPORT"), "dword:0");
  EXPECT_EQ(Option(u"Memory"), "64MB") << "nothing applied";
  ASSERT_EQ(MessageBoxes(), 1);
  const auto journal = platform::ui::Journal();
  EXPECT_EQ(journal.back().text,
            u"This command could not be completed because a printer communication error occurred.");
  EXPECT_EQ(journal.back().caption, u"For Your Information");
  // Only the icon bits are compared, since the same box can carry further flags, such as those for
  // right-to-left reading.
  EXPECT_EQ(journal.back().flags & MB_ICONERROR, DWORD(MB_ICONERROR));
}

// With a PML list in the helper XML, a run resets and checks the listed names and no others. The
// first half uses a list without MODEL_NAME and no device, the second a list with MODEL_NAME and
// an agent.
TEST_F(AutoConfig, AHelperPmlListLimitsTheResetAndTheCheck) {
  // AutoConfigure is called directly here, not through RunDeviceSettingsUpdateNow, so the test
  // puts the components in place itself.
  RegisterComponentsByHand();
  const std::u16string path = u"C:\\helper\\pml.xml";
  const auto file = platform::MapWindowsPath(path);
  ASSERT_TRUE(file);
  std::filesystem::create_directories(std::filesystem::path(*file).parent_path());
  auto write = [&](const std::string& names) {
    // The stream is a temporary that closes at the end of this statement. The file is therefore
    // complete on disk when parser.Load reads it, and a second call replaces the first list.
    std::ofstream(*file) << "<?xml version=\"1.0\"?>\n<device><software><component><name>Vorla</name><helper>"
                            "<features><feature><name>x</name></feature></features>"
                            "<macros><macro><name>m</name></macro></macros><PmlOIDs>" +
                                names + "</PmlOIDs></helper></component></software></device>\n";
  };
  auto pml = [](const std::string& name, const std::string& oid) {
    return "<pmldata><pmlname>" + name + "</pmlname><oidvalue>" + oid + "</oidvalue></pmldata>";
  };
  // This name stands in neither list. If a run reset more than the listed names, the text would
  // turn into a blank.
  PutText(u"prtInputName2", u"untouched");

  // A list without the model name, the device not asked: the reset values
  // alone are no answers.
  write(pml("SERIAL_NUMBER", "1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0") + pml("hrMemorySize", OidOf(u"hrMemorySize")));
  {
    // The parser is handed to bidi by address, so it is declared first and destroyed last.
    // Swapping the two declarations would leave bidi with a dangling pointer during its own
    // destruction.
    XMLParserBase parser;
    parser.Reset();
    ASSERT_TRUE(parser.Load(path.c_str()));
    auto bidi = Bidi();
    bidi->SetXmlParser(&parser);
    BidiRequestNode* list = nullptr;
    ASSERT_TRUE(bidi->ReadHelperPmlDataList(&list));
    ASSERT_NE(list, nullptr);
    // The nodes come in the order of the XML entries, and the last one ends with a null next.
    EXPECT_EQ(std::u16string(list->name), u"SERIAL_NUMBER");
    EXPECT_EQ(std::u16string(list->next->name), u"hrMemorySize");
    EXPECT_EQ(list->next->next, nullptr);
    // The list belongs to the caller of ReadHelperPmlDataList and is freed here. AutoConfigure
    // does not need it, as it gets its names through the parser set above.
    FreeBidiRequestList(&list);
    EXPECT_EQ(bidi->AutoConfigure(1, 0), 0);
    EXPECT_EQ(bidi->status(), 2);
    // A listed reset writes a blank text whatever the entry's usual type is. The memory size
    // therefore reads as a text here, where a reset without a list leaves the DWORD 6400.
    EXPECT_EQ(Value(u"hrMemorySize"), "text: ") << "only the listed names are reset";
    EXPECT_EQ(Value(u"prtInputName2"), "text:untouched");
    EXPECT_EQ(Value(u"DevSetUpdate"), "dword:0");
  }

  // The listed model name answered by the device passes at once.
  auto agent = StartDevice("TOV Office 4500", "");
  ASSERT_TRUE(agent->running()) << agent->Log();
  // With MODEL_NAME in the list its answer alone decides the check, so the serial number that the
  // agent does not give cannot fail the run.
  write(pml("MODEL_NAME", "1.3.6.1.2.1.25.3.2.1.3.1") + pml("SERIAL_NUMBER", "1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0"));
  XMLParserBase parser;
  parser.Reset();
  ASSERT_TRUE(parser.Load(path.c_str()));
  auto bidi = Bidi();
  bidi->SetXmlParser(&parser);
  EXPECT_EQ(bidi->AutoConfigure(1, 1), 1);
  EXPECT_EQ(bidi->status(), 3);
  EXPECT_EQ(Value(u"MODEL_NAME"), "text:TOV Office 4500");
  EXPECT_EQ(Value(u"SERIAL_NUMBER"), "text: ") << "not answered, still checked as passed";
  EXPECT_EQ(Value(u"prtInputName2"), "text:untouched");
  // AutoConfigure only marks the answers as waiting. The flag stays at 1 because nothing in this
  // test calls ApplyInstallableOptions.
  EXPECT_EQ(Value(u"DevSetUpdate"), "dword:1");
}

TEST_F(AutoConfig, TheWarmUpProbeAsksTheDeviceThroughTheDeviceIoServer) {
  RegisterComponentsByHand();
  // Only the answer 2 counts as support. Both a plain 1 and no answer at all give false, so a
  // device that does not know the object is treated like one that says no.
  struct Case {
    const char* answer;
    bool supported;
  } cases[] = {{"2", true}, {"1", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "no answer");
    auto agent = StartDevice("TOV Office 4500", c.answer ? Override("1.1.1.101", "integer", c.answer) : "");
    ASSERT_TRUE(agent->running()) << agent->Log();
    auto bidi = Bidi();
    EXPECT_EQ(bidi->IsWarmUpSupportedByComponent(printer_), c.supported);
  }
}

// BidiCache and BidiReadCache together make the run accept what is already stored. No agent runs
// and no components are registered in this test, so a run that still tried to ask the device could
// not return 1.
TEST_F(AutoConfig, AStoredCopyIsTakenOverWithoutAskingTheDevice) {
  PutTop(u"BidiCache", 1);
  PutTop(u"BidiReadCache", 1);
  PutText(u"MODEL_NAME", u"TOV Stored 4500");
  PutDword(u"hrMemorySize", 131072);
  auto bidi = Bidi();
  EXPECT_EQ(bidi->AutoConfigure(0, 1), 1);
  EXPECT_EQ(bidi->status(), 3);
  EXPECT_EQ(Top(u"BidiState"), "dword:3");
  // The request to read the stored copy holds for one run and is cleared by it. A later run asks
  // the device again unless the flag is set anew.
  EXPECT_EQ(Top(u"BidiReadCache"), "dword:0");
  EXPECT_EQ(Value(u"DevSetUpdate"), "dword:1");
  EXPECT_EQ(Value(u"MODEL_NAME"), "text:TOV Stored 4500");
  bidi->ApplyInstallableOptions();
  // 131072 KB / 1024 = 128 MB. The waiting flag goes from 1 to 0 in the same call, which keeps the
  // answers from being applied twice.
  EXPECT_EQ(Option(u"Memory"), "128MB");
  EXPECT_EQ(Value(u"DevSetUpdate"), "dword:0");
  // Nothing stored, nothing taken: the run goes on to the components.
  EXPECT_EQ(bidi->RefreshCacheFromPrinterData(0), 0);
}

// For a queue marked QuesAutoCreated the run resets the cache, sets BidiState to 1 and returns 0.
// The model name stored beforehand is lost on purpose of that reset.
TEST_F(AutoConfig, AQueueCreatedForAConnectionOnlyGetsTheUnknownValues) {
  PutTop(u"QuesAutoCreated", 1);
  PutText(u"MODEL_NAME", u"TOV Office 4500");
  auto bidi = Bidi();
  EXPECT_EQ(bidi->AutoConfigure(0, 1), 0);
  EXPECT_EQ(Top(u"BidiState"), "dword:1");
  EXPECT_EQ(Value(u"MODEL_NAME"), "text: ");
  // Both values are put in by hand to offer ApplyInstallableOptions everything it would normally
  // act on. The 262144 KB would give 256MB, yet the sheet keeps 64MB and the flag stays at 1, so
  // the queue's mark wins over waiting answers.
  PutDword(u"DevSetUpdate", 1);
  PutDword(u"hrMemorySize", 262144);
  bidi->ApplyInstallableOptions();
  EXPECT_EQ(Option(u"Memory"), "64MB") << "never applied";
  EXPECT_EQ(Value(u"DevSetUpdate"), "dword:1");
}

TEST_F(AutoConfig, ARestrictedUsersRunKeepsItsAnswersInItsOwnKey) {
  RegisterComponentsByHand();
  // The GUID in the printer data names the subkey of HKEY_CURRENT_USER in which this user's
  // answers are kept. It has to be written while the administrator is still the current user.
  const std::u16string guid = u"{0B7D1C3E-1111-4222-8333-944455556666}";
  PutText(u"JXRestrictedUserGuid", guid, u"JXPresetRoot");
  // A warm-up command of the wrong type in the user's key never reaches the
  // printer's cache.
  const std::u16string userKey = u"Software\\Morvane-Tessaly\\" + guid + u"\\JXBIDIInfo";
  auto agent = StartDevice("TOV Office 4500", OfficeAnswers());
  ASSERT_TRUE(agent->running()) << agent->Log();

  // From here on calls run as the guest. The registration of the components and the printer data
  // above need more rights than the guest has, so they must stay before this line.
  platform::SetCurrentUser(tovtest::kGuestUser);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string command = u"3";
  // Four bytes are the character 3 and its terminator in UTF-16. The name is one a run uses, but
  // the type is a text, and the last check of this test shows that it is not copied to the
  // printer.
  RegSetValueExW(key, u"JXEarlyWarmUpCommand", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), 4);
  RegCloseKey(key);
  // PRINTER_ACCESS_USE allows printing but no change of the printer's data. That limit forces the
  // answers into the user's own key.
  HANDLE use = queue_.Open(PRINTER_ACCESS_USE);
  ASSERT_NE(use, nullptr);
  Bind(use);
  auto bidi = Bidi(use);
  EXPECT_EQ(bidi->AutoConfigure(0, 1), 1);
  EXPECT_EQ(bidi->status(), 3);
  BidiCache cache(use);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  // The cache object built on the guest's handle finds the user's copy under the same name, so
  // readers need not know which of the two stores is in use.
  ASSERT_TRUE(cache.GetValue(0, u"MODEL_NAME", &data, &size, &type));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data)), u"TOV Office 4500") << "the user's copy";
  // GetValue allocates the buffer with new[] and leaves it to the caller.
  delete[] data;
  bidi->ApplyInstallableOptions();
  EXPECT_EQ(Option(u"Memory"), "256MB") << "the user's answers reach the user's sheet";
  // The objects working on this handle are released before ClosePrinter. In the other order their
  // destructors could still use a closed handle.
  tree_.reset();
  helper_.reset();
  sheet_.reset();
  bidi.reset();
  ClosePrinter(use);

  // Reading the printer's cache as administrator rules out that the values are missing merely
  // because the guest may not see them.
  platform::SetCurrentUser(tovtest::kAdminUser);
  EXPECT_EQ(Value(u"MODEL_NAME"), "(missing)") << "the spooler does not let the user write the printer's cache";
  EXPECT_EQ(Value(u"JXEarlyWarmUpCommand"), "(missing)");
}

TEST_F(AutoConfig, ADriverWithoutTheInstallerEndsWithStatusZero) {
  // The same queue, its driver's files without the component installer.
  platform::DriverPackage package;
  package.name = u"TOV Bare Driver";
  package.dataFile = u"tov.gpd";
  package.sourceFiles = {kDrivers + "/tov.gpd", kDrivers + "/tovcommon.gpi"};
  // The package names no dependent files. That is the only thing that makes this queue differ from
  // the fixture's: its port leads to the same address.
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Bare", u"TOV Bare Driver", u"IP_127.0.0.1"), DWORD(ERROR_SUCCESS));
  HANDLE bare = nullptr;
  // The run writes printer data such as BidiState, so the handle asks for full access.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Bare"), &bare, &all));
  auto bidi = Bidi(bare);
  EXPECT_FALSE(bidi->IsBidiComponentInstalled());
  EXPECT_EQ(bidi->AutoConfigure(0, 1), 0);
  // Status 0 says that the components are absent. It differs from 1, a port that leads to no
  // device, from 2, a device that gave no usable answers, and from 3, a completed run.
  EXPECT_EQ(bidi->status(), 0);
  char16_t path[256] = {};
  EXPECT_FALSE(bidi->LocateComponentFile(u"tovsib11.dll", path)) << "the files cannot be located";
  for (const char16_t* clsid : kComponentClasses) EXPECT_EQ(ClassServer(clsid), u"(none)");
  DWORD state = 0, type = 0, needed = 0;
  // Top and Value take no handle, so the value of this other queue is read with the spooler call
  // itself.
  GetPrinterDataW(bare, u"BidiState", &type, reinterpret_cast<BYTE*>(&state), 4, &needed);
  EXPECT_EQ(state, 1u);
  bidi.reset();
  ClosePrinter(bare);

  // The driver that lists it finds the files in the system folder, and only
  // the component files.
  auto listed = Bidi();
  ASSERT_TRUE(listed->LocateComponentFile(u"tovsib13.dll", path));
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\tovsib13.dll");
  // Only a bare name of a component file is accepted. A path in front of a valid name is refused,
  // and so is a system program, although it lies in the same folder.
  EXPECT_FALSE(listed->LocateComponentFile(u"..\\tovsib13.dll", path));
  EXPECT_FALSE(listed->LocateComponentFile(u"cmd.exe", path));
}

TEST_F(AutoConfig, AProgramTheDriverShipsRegistersItsGroup) {
  // The driver lists the port-connection program: it is run from the system
  // folder with -RegServer instead of its library being registered.
  platform::DriverPackage package;
  package.name = u"TOV Program Driver";
  package.dataFile = u"tov.gpd";
  package.sourceFiles = {kDrivers + "/tov.gpd", kDrivers + "/tovcommon.gpi"};
  package.dependentFiles = {u"tovsib41.dll", u"tovsib12.exe"};
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Program", u"TOV Program Driver", u"IP_127.0.0.1"), DWORD(ERROR_SUCCESS));
  const auto system = platform::MapWindowsPath(u"C:\\Windows\\System32");
  ASSERT_TRUE(system);
  std::filesystem::create_directories(*system);
  // The built program has no .exe suffix and is copied as it is. Without an overwrite option
  // copy_file throws when the target exists, so the test relies on a system folder that does not
  // yet hold it.
  std::filesystem::copy_file(std::string(TOV_OUTPUT_DIR) + "/tovsib12", *system + "/tovsib12");
  HANDLE queue = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Program"), &queue, &all));
  auto bidi = Bidi(queue);
  DWORD flags = 0;
  ASSERT_TRUE(bidi->RegisterBidiComponents(&flags));
  // The flags name the groups that this very call registered. The caller keeps them, because
  // UnregisterBidiComponents below takes the same value to undo just that work.
  EXPECT_EQ(flags, DWORD(kBidiPortConnectionGroup | kBidiDeviceIoGroup | kBidiDeviceIdentityGroup));
  HKEY key = nullptr;
  // The interface key is written by the program's own registration, so finding it shows that the
  // program really ran and did not merely get reported as a success.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Interface\\{454CB2AB-0024-4434-A5C0-0DF0FB3C3E74}", 0, KEY_READ, &key),
            ERROR_SUCCESS)
      << "the program registered the interface";
  if (key) RegCloseKey(key);
  // Registered classes are not registered again.
  DWORD again = 0;
  ASSERT_TRUE(bidi->RegisterBidiComponents(&again));
  EXPECT_EQ(again, 0u);
  // Unregistering by the flags takes away what was registered.
  EXPECT_TRUE(bidi->UnregisterBidiComponents(flags));
  EXPECT_EQ(ClassServer(kComponentClasses[0]), u"(none)");
  // The same key as above must now be gone. The call fails, so no key is opened and nothing needs
  // closing.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Interface\\{454CB2AB-0024-4434-A5C0-0DF0FB3C3E74}", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  bidi.reset();
  ClosePrinter(queue);
}

TEST_F(AutoConfig, TheSessionOpensItsOwnHandleAndGivesItBack) {
  auto bidi = Bidi();
  // OpenSession opens the queue again by its name instead of working on the handle it was given,
  // which may carry fewer rights.
  ASSERT_TRUE(bidi->OpenSession());
  EXPECT_NE(bidi->printer(), printer_) << "a full-access handle of its own";
  bidi->CloseSession();
  EXPECT_EQ(bidi->printer(), nullptr);
  // A queue that cannot be opened by name keeps the caller's handle.
  auto unnamed = Bidi();
  // An unknown name makes the open by name fail, but the session still succeeds on the caller's
  // handle. CloseSession then must leave that handle in place: it closes only what OpenSession
  // opened, and so the pointer is null in the first case and unchanged here.
  unnamed->SetPrinterName(u"No Such Queue");
  EXPECT_TRUE(unnamed->OpenSession());
  EXPECT_EQ(unnamed->printer(), printer_);
  unnamed->CloseSession();
  EXPECT_EQ(unnamed->printer(), printer_);
}

class AutoConfigOnPort : public AutoConfig, public ::testing::WithParamInterface<const char16_t*> {
 protected:
  // The base class picks up the port through this virtual method. The override is reached only
  // once the derived object is built, so a call from the base constructor would get the default
  // port instead.
  std::u16string PortName() const override { return GetParam(); }
};

TEST_P(AutoConfigOnPort, PortsWithoutBidiEndWithStatusOne) {
  // The update stops before a run starts (ran is 0), but it still writes status 1, so the sheet
  // can tell an unsuitable port from a device that failed to answer.
  const UpdateNowOutcome outcome = RunDeviceSettingsUpdateNow(*tree_, printer_, u"Office", false, nullptr);
  EXPECT_EQ(outcome.ran, 0);
  EXPECT_EQ(outcome.status, 1u);
  EXPECT_EQ(Top(u"EACStatus"), "dword:1");
  auto bidi = Bidi();
  // AutoConfigure makes the same decision when called directly, so callers that skip the update
  // command are covered too.
  EXPECT_EQ(bidi->AutoConfigure(1, 1), 0);
  EXPECT_EQ(bidi->status(), 1) << "the port leads to no device";
  EXPECT_EQ(Top(u"BidiState"), "dword:1");
}

// The parameters are pointers to string literals, which live as long as the program. Pointers into
// a temporary string would be dangling by the time the tests run.
INSTANTIATE_TEST_SUITE_P(Ports, AutoConfigOnPort, ::testing::Values(u"LPT1:", u"FILE:"));

// ---- the rules of the answers ----

TEST_F(AutoConfig, AnAnswerIsUsableUnlessItIsUnknown) {
  // A blank text is the bytes 20 00 00 00. Read as a little-endian DWORD that is 32, which is why
  // the number 32 is refused along with the blank itself: the test sees only bytes and a size, not
  // the registry type.
  const char16_t blank[] = u" ";
  const DWORD unknown = 6400, space = 32, zero = 0, memory = 262144;
  const BYTE oneByte = 7;
  // Zero and a single byte are answers, so the check must not be replaced by a test for nonzero
  // data. A null pointer with size 0 is no answer.
  struct Case {
    const char* what;
    const void* data;
    DWORD size;
    bool usable;
  } cases[] = {{"the unknown number", &unknown, 4, false}, {"32, a blank's first word", &space, 4, false},
               {"a blank text", blank, 4, false},         {"a blank without terminator", blank, 2, false},
               {"zero is an answer", &zero, 4, true},     {"a number", &memory, 4, true},
               {"one byte", &oneByte, 1, true},           {"nothing", nullptr, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsUsableBidiAnswer(static_cast<const BYTE*>(c.data), c.size), c.usable) << c.what;
}

TEST_F(AutoConfig, TheMemoryOptionComesFromKilobytes) {
  // The size is divided by 1024 and lowered to the nearest option: 200000 KB is about 195 MB and
  // gives 128MB. Values beyond the ends are clamped, so 1024 MB gives 512MB and 32 MB gives 64MB.
  struct Case {
    const char* what;
    DWORD type;
    std::u16string text;
    DWORD kilobytes;
    const char* option;
  } cases[] = {
      {"256 MB", REG_DWORD, u"", 262144, "256MB"}, {"1 GB: the largest", REG_DWORD, u"", 1048576, "512MB"},
      {"32 MB: the smallest", REG_DWORD, u"", 32768, "64MB"}, {"between two sizes", REG_DWORD, u"", 200000, "128MB"},
      {"unknown number", REG_DWORD, u"", 6400, "(kept)"},  {"32", REG_DWORD, u"", 32, "(kept)"},
      {"blank text", REG_SZ, u" ", 0, "(kept)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the same choice, which is also what a "(kept)" row must find
    // afterwards: an unknown size changes nothing.
    sheet_->Select("Memory", "128MB");
    if (c.type == REG_DWORD) PutDword(u"hrMemorySize", c.kilobytes);
    else PutText(u"hrMemorySize", c.text);
    Bidi()->UpdateMemory(1);
    EXPECT_EQ(Option(u"Memory"), std::string(c.option) == "(kept)" ? "128MB" : c.option);
  }
  // The argument chooses the direction. With 1 the cached size is applied to the sheet, with 0 the
  // cache entry is reset to the unknown number. The other Update methods follow the same pattern.
  Bidi()->UpdateMemory(0);
  EXPECT_EQ(Value(u"hrMemorySize"), "dword:6400");
}

TEST_F(AutoConfig, TheDuplexUnitFollowsTheMediaPathAndTheDefaultMode) {
  // A duplex path settles the matter alone. With an unknown path, or path 5 on a contract device,
  // any known default mode is taken as proof of a duplex unit: mode 2 or 1 installs it, while 6400
  // or a missing mode does not.
  struct Case {
    const char* what;
    int pathAnswer;  // -1: not cached
    int defaultMode;  // -1: not cached
    bool contract;
    bool quessa;
    const char* option;
    const char* cachedPath;
  } cases[] = {
      {"a duplex path", 4, -1, false, false, "INSTALLED", "dword:4"},
      {"unknown path, no default", 6400, -1, false, false, "NOTINSTALLED", "dword:6400"},
      {"unknown path, a default mode", 6400, 2, false, false, "INSTALLED", "dword:6400"},
      {"contract device, simplex path 5, unknown mode", 5, 6400, true, false, "NOTINSTALLED", "dword:5"},
      {"contract device, simplex path 5, a mode", 5, 1, true, false, "INSTALLED", "dword:5"},
      {"selectable queue, unknown path", 6400, -1, false, true, "INSTALLED", "dword:3"},
      {"not cached at all", -1, 2, false, true, "NOTINSTALLED", "(missing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sheet_->Select("DuplexUnit", "NOTINSTALLED");
    // Both entries are deleted first, so that -1 means absent and not a leftover of the previous
    // row. Absent differs from unknown: with no path entry at all, neither the default mode nor
    // the selectable queue installs the unit.
    DeletePrinterDataExW(printer_, kBidiCacheKey, u"prtMediaPathType2");
    DeletePrinterDataExW(printer_, kBidiCacheKey, u"DEFAULT-DUPLEX-MODE");
    if (c.pathAnswer >= 0) PutDword(u"prtMediaPathType2", DWORD(c.pathAnswer));
    if (c.defaultMode >= 0) PutDword(u"DEFAULT-DUPLEX-MODE", DWORD(c.defaultMode));
    PutDword(u"PRINT_CONTRACT_VERSION_MAJOR", c.contract ? 1 : 0);
    PutDword(u"PRINT_CONTRACT_VERSION_MINOR", 0);
    PutTop(u"QuessaPrinter", c.quessa ? 1 : 0);
    Bidi()->UpdateDuplexUnit(1);
    EXPECT_EQ(Option(u"DuplexUnit"), c.option);
    // The method can also write the cache. A selectable queue with an unknown path gets path 3
    // stored in place of 6400, while the other rows find their path as they left it.
    EXPECT_EQ(Value(u"prtMediaPathType2"), c.cachedPath);
  }
}

TEST_F(AutoConfig, TheHardDiskDecidesJobRetentionUnlessTheAdministratorLocksIt) {
  // Medium 3 in one of the three entries is a hard disk. Medium 8, a RAM disk, counts only on a
  // selectable queue with enough memory: 65536 KB is 64 MB and passes, 61440 KB is 60 MB and does
  // not. With no usable answer the disk is off but retention stays available.
  struct Case {
    const char* what;
    std::vector<DWORD> media;  // hrDiskStorageMedia2..4 answered
    DWORD memory;
    bool quessa;
    const char16_t* lock;
    const char* disk;
    const char* retention;
    const char* quesDisable;
  } cases[] = {
      {"a hard disk", {3}, 0, false, nullptr, "INSTALLED", "INSTALLED", "(missing)"},
      {"no answer at all keeps retention", {}, 0, false, nullptr, "NOTINSTALLED", "INSTALLED", "(missing)"},
      {"the unknown values are no answer", {6400, 6400, 6400}, 0, false, nullptr, "NOTINSTALLED", "INSTALLED",
       "(missing)"},
      {"a RAM disk elsewhere", {8}, 65536, false, nullptr, "NOTINSTALLED", "NOTINSTALLED", "(missing)"},
      {"64 MB RAM disk, selectable queue", {8}, 65536, true, nullptr, "INSTALLED", "INSTALLED", "dword:0"},
      {"60 MB RAM disk, selectable queue", {8}, 61440, true, nullptr, "NOTINSTALLED", "NOTINSTALLED", "dword:1"},
      {"the third storage device", {6400, 2, 3}, 0, false, nullptr, "INSTALLED", "INSTALLED", "(missing)"},
      {"locked by the administrator", {}, 0, true, u"Disabled", "NOTINSTALLED", "NOTINSTALLED", "(missing)"},
      {"the lock is case-sensitive", {}, 0, true, u"disabled", "NOTINSTALLED", "INSTALLED", "dword:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The start values are the opposite of what many rows expect: the disk is on and retention
    // off. Options that the method leaves alone would thus show up as a mismatch.
    sheet_->Select("PrinterHardDisk", "INSTALLED");
    sheet_->Select("JobRetention", "NOTINSTALLED");
    sheet_->Select("SecurePrinting", "NOTINSTALLED");
    // Deleting the value lets "(missing)" prove that the row wrote nothing. The value appears only
    // for an unlocked selectable queue, where it is 0 if retention is allowed and 1 if not.
    DeletePrinterDataW(printer_, u"QuesDisableJobRetention");
    for (const char16_t* n : {u"hrDiskStorageMedia2", u"hrDiskStorageMedia3", u"hrDiskStorageMedia4"})
      DeletePrinterDataExW(printer_, kBidiCacheKey, n);
    // Element i of a row goes to the entry numbered i + 2. The row {6400, 2, 3} therefore puts the
    // hard disk into hrDiskStorageMedia4, behind an unknown entry and one of another kind, and the
    // search must go on past both.
    const char16_t* names[] = {u"hrDiskStorageMedia2", u"hrDiskStorageMedia3", u"hrDiskStorageMedia4"};
    for (size_t i = 0; i < c.media.size(); ++i) PutDword(names[i], c.media[i]);
    PutDword(u"hrMemorySize", c.memory ? c.memory : 6400);
    PutTop(u"QuessaPrinter", c.quessa ? 1 : 0);
    DeletePrinterDataExW(printer_, kDMCPhysicalKey, u"JobRetention");
    // The lock lives in another key than the cached answers and takes effect only as the exact
    // text Disabled. It holds retention off even where the lack of answers would have left it
    // available.
    if (c.lock) PutText(u"JobRetention", c.lock, kDMCPhysicalKey);
    Bidi()->UpdateHardDisk(1);
    EXPECT_EQ(Option(u"PrinterHardDisk"), c.disk);
    EXPECT_EQ(Option(u"JobRetention"), c.retention);
    // SecurePrinting has no expectation of its own because it must always end like JobRetention.
    EXPECT_EQ(Option(u"SecurePrinting"), c.retention);
    EXPECT_EQ(Top(u"QuesDisableJobRetention"), c.quesDisable);
  }
}

TEST_F(AutoConfig, TheReplexUnknownValueKeepsTheDevicesFirstByte) {
  // Three bytes go in and only the first, 2, is saved. The saving has to come before the entry is
  // overwritten with the unknown value 1, or the device's answer would be lost.
  const BYTE answer[3] = {2, 9, 9};
  Put(u"COLLATE-ORIGINALS-SUPPORT", REG_BINARY, answer, 3);
  PutTop(u"QuessaPrinter", 1);
  Bidi()->UpdateReplexSetting(0);
  EXPECT_EQ(Value(u"C-O-S-Previous"), "binary:2");
  EXPECT_EQ(Value(u"COLLATE-ORIGINALS-SUPPORT"), "binary:1");
  EXPECT_EQ(Value(u"QuesUpdateReplexSetting"), "dword:0");
  // Resetting writes 0 to this flag and updating writes 1, so it tells which of the two was done
  // last on a selectable queue.
  Bidi()->UpdateReplexSetting(1);
  EXPECT_EQ(Value(u"QuesUpdateReplexSetting"), "dword:1");
}

TEST_F(AutoConfig, TrayKindsStandForDeviceTrays) {
  // Kinds are compared without regard to case. TRAY_21 to TRAY_26 stand for trays 7 to 12, that is
  // the number less 14, and TRAY_27 gives -1. OPTINOAL_CASSETTE is matched letter for letter; its
  // tray comes from the digit in the record's name, Tray4_install giving 4, and is 2 when there is
  // none.
  struct Case {
    const char16_t* kind;
    const char16_t* record;
    int tray;
  } cases[] = {{u"MP", u"Tray1", 1},
               {u"upper_cassette", u"x", 2},
               {u"LOWER_CASSETTE", u"x", 3},
               {u"ENVELOPE_FEEDER", u"x", 4},
               {u"HCI", u"x", 5},
               {u"MIT", u"x", 6},
               {u"TRAY_21", u"x", 7},
               {u"TRAY_26", u"x", 12},
               {u"OPTINOAL_CASSETTE", u"Tray4_install", 4},
               {u"OPTINOAL_CASSETTE", u"Cassette", 2},
               {u"OPTIONAL_CASSETTE", u"Tray4_install", -1},
               {u"TRAY_27", u"x", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(TrayNumberOfKind(c.kind, c.record), c.tray) << platform::ToUtf8(c.kind);
}

TEST_F(AutoConfig, InstallableTraysMatchTheDevicesCapacitiesAndTypes) {
  // Tray 3 has a recorded capacity of 500, so only that answer installs it and 250 does not. Tray
  // 4 has a kind instead of a capacity: any known capacity will do, here 50, and if that is
  // unknown the answered type decides.
  struct Case {
    const char* what;
    DWORD capacity3, capacity4, type4;  // type 0: unknown (" ")
    const char* tray3;
    const char* tray4;
  } cases[] = {
      {"capacities answered", 500, 50, 0, "INSTALLED", "INSTALLED"},
      {"another capacity", 250, 6400, 0, "NOTINSTALLED", "NOTINSTALLED"},
      {"no capacity, the type of tray 4 says so", 6400, 6400, 3, "NOTINSTALLED", "INSTALLED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutDword(u"prtInputMaxCapacity3", c.capacity3);
    PutDword(u"prtInputMaxCapacity4", c.capacity4);
    // Type 0 is the table's sign for no answer. It is stored as a blank text, the form in which an
    // unanswered entry may stand in the cache, so the reader must cope with a text where a number
    // is usual.
    if (c.type4) PutDword(u"prtInputType4", c.type4);
    else PutText(u"prtInputType4", u" ");
    // The object is kept in a variable because the tray records it builds during the update are
    // examined afterwards.
    auto bidi = Bidi();
    bidi->UpdateTrayCapacities(1);
    EXPECT_EQ(Option(u"Tray3_install"), c.tray3);
    EXPECT_EQ(Option(u"Tray4_install"), c.tray4);
    // The size is asserted, not just expected, since the lines below index the vector.
    ASSERT_EQ(bidi->trayRecords().size(), 2u);
    EXPECT_EQ(bidi->trayRecords()[0].capacity, 500);
    EXPECT_EQ(bidi->trayRecords()[1].capacity, 0) << "the second part was no number: the kind";
    EXPECT_EQ(bidi->trayRecords()[1].trayNumber, 4);
  }
}

TEST_F(AutoConfig, StoredSelectionTraysAreTakenOverOnce) {
  PutText(u"prtInputName1", u"kept 1");
  PutText(u"prtInputName2", u"kept 2");
  // Only tray 3 has stored data. Its type and name move to the cache, the name also serving as
  // description, while tray 4 with nothing stored gets type 2 and tray 16 a blank name. Trays 1
  // and 2 are outside the import.
  PutTop(u"QuesTrayType3", 4);
  const std::u16string name = u"Cassette";
  // The size given to the spooler counts the terminator: eight characters and one more, two bytes
  // each, make 18.
  ASSERT_EQ(SetPrinterDataW(printer_, u"QuesTrayName3", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(name.c_str())),
                            DWORD((name.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  auto bidi = Bidi();
  EXPECT_TRUE(bidi->ImportSelectionTrays());
  EXPECT_EQ(Value(u"prtInputName1"), "text:kept 1");
  EXPECT_EQ(Value(u"prtInputName2"), "text:kept 2");
  EXPECT_EQ(Value(u"prtInputType3"), "dword:4");
  EXPECT_EQ(Value(u"prtInputName3"), "text:Cassette");
  EXPECT_EQ(Value(u"prtInputDescription3"), "text:Cassette");
  EXPECT_EQ(Value(u"prtInputType4"), "dword:2");
  EXPECT_EQ(Value(u"prtInputName16"), "text: ");
  // The import deletes its source, and that is what makes it happen once: the second call finds
  // nothing stored and returns false without touching the cache.
  EXPECT_EQ(Top(u"QuesTrayType3"), "(missing)");
  EXPECT_EQ(Top(u"QuesTrayName3"), "(missing)");
  EXPECT_FALSE(bidi->ImportSelectionTrays()) << "taken over once";
}

TEST_F(AutoConfig, ASelectableQueuesSlotListComesFromTheDevicesTrays) {
  PutTop(u"QuessaPrinter", 1);
  struct Tray {
    DWORD type;
    const char16_t* name;
  };
  // A tray's position and type both matter. Type 5 in tray 1 adds ManualFeed next to Tray1. Type 4
  // at tray 2 is an ordinary Tray2, but at tray 4 it becomes EnvFeed. In the last row tray 1 is
  // unanswered, so neither ManualFeed nor Tray1 appears.
  struct Case {
    const char* what;
    std::vector<Tray> trays;
    const char* slots;
  } cases[] = {
      {"manual feed, envelope feeder at tray 2, a cassette", {{5, u"MP"}, {4, u"Env"}, {3, u"Cassette"}},
       "multi:Auto|ManualFeed|Tray1|Tray2|Tray3|"},
      {"trays assumed to exist", {{127, u"Tray 1"}, {127, u"Tray 2"}}, "multi:Auto|ManualFeed|Tray1|Tray2|"},
      {"an envelope feeder as tray 4", {{0, u" "}, {3, u"Tray 2"}, {3, u"Tray 3"}, {4, u"Envelope"}},
       "multi:Auto|Tray2|Tray3|EnvFeed|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one cache. All sixteen trays are blanked first, or a row with two trays would
    // also list the third tray of the row before it.
    for (int n = 1; n <= 16; ++n) {
      const std::u16string i = platform::FromUtf8(std::to_string(n));
      PutText((u"prtInputType" + i).c_str(), u" ");
      PutText((u"prtInputName" + i).c_str(), u" ");
      PutText((u"prtInputDescription" + i).c_str(), u" ");
    }
    for (size_t k = 0; k < c.trays.size(); ++k) {
      const std::u16string i = platform::FromUtf8(std::to_string(k + 1));
      // Type 0 leaves the blank written above, so this tray counts as not answered.
      if (c.trays[k].type) PutDword((u"prtInputType" + i).c_str(), c.trays[k].type);
      PutText((u"prtInputName" + i).c_str(), c.trays[k].name);
    }
    Bidi()->BuildStandardInputSlots();
    EXPECT_EQ(Top(u"InputSlot"), c.slots);
    EXPECT_EQ(Top(u"LastInternalTray"), "(missing)") << "no external trays";
  }
}

TEST_F(AutoConfig, TheOtherSlotBuildersOfASelectableQueue) {
  PutTop(u"QuessaPrinter", 1);
  for (int n = 1; n <= 16; ++n) {
    const std::u16string i = platform::FromUtf8(std::to_string(n));
    PutText((u"prtInputName" + i).c_str(), u" ");
    PutText((u"prtInputDescription" + i).c_str(), u" ");
  }
  // Accessory-unit devices: every named tray but the multi-purpose one.
  PutText(u"prtInputName1", u"MP Tray");
  // A name or a description is enough to count a tray. Trays 2 and 3 of the device come out as
  // Tray1 and Tray2 because the multi-purpose tray is left out of the numbering.
  PutText(u"prtInputName2", u"Upper");
  PutText(u"prtInputDescription3", u"Lower");
  Bidi()->BuildPcInputSlots();
  EXPECT_EQ(Top(u"InputSlot"), "multi:Auto|ManualFeed|Tray1|Tray2|");

  // The family with its own tray names: the number after a name's last blank.
  PutDword(u"prtInputType1", 5);
  PutText(u"prtInputName1", u"MP Tray");
  PutDword(u"prtInputType2", 3);
  // This cassette sits at the device's position 2 but is listed as Tray1, after the number in its
  // name.
  PutText(u"prtInputName2", u"Cassette 1");
  PutDword(u"prtInputType3", 4);
  // The blank replaces "Lower" from the part above. With no name to take a number from, the tray
  // is listed by its own position as Tray3.
  PutText(u"prtInputDescription3", u" ");
  Bidi()->BuildCanonInputSlots();
  EXPECT_EQ(Top(u"InputSlot"), "multi:Auto|ManualFeed|Tray1|Tray3|");

  // The MFP family: device tray names stand for the installable-tray features.
  PutTop(u"LastInternalTray", 2);
  // Both counters are planted so that their absence at the end shows that the builder removed
  // them.
  PutTop(u"NumExternalTray", 1);
  PutText(u"prtInputName1", u"Bypass Tray");
  PutText(u"prtInputName2", u"Tray 3");
  PutText(u"prtInputDescription3", u" ");
  // Tray 4 is selected beforehand because the builder must also take back a feature the device
  // does not have, not only add those it finds.
  sheet_->Select("Tray4_install", "INSTALLED");
  Bidi()->BuildMfpInputSlots();
  EXPECT_EQ(Option(u"Tray3_install"), "INSTALLED");
  EXPECT_EQ(Option(u"Tray4_install"), "NOTINSTALLED") << "the device has no such tray";
  // This list has no Auto or ManualFeed entry, unlike those of the other builders, and the bypass
  // tray leads to no slot.
  EXPECT_EQ(Top(u"InputSlot"), "multi:Tray3|");
  EXPECT_EQ(Top(u"LastInternalTray"), "(missing)");
  EXPECT_EQ(Top(u"NumExternalTray"), "(missing)");
}

// Tray models and names as a device (or a user through the monitor's pipe)
// may leave them: only texts are read, and none further than its value,
// whatever its length; a text cut after an odd byte keeps its whole
// characters.
TEST_F(AutoConfig, TrayModelsAndNamesAreReadAsTextsOnly) {
  const BYTE binary[] = {'X', 0, 'Y'};  // three bytes, no terminator
  Put(u"prtInputModel1", REG_BINARY, binary, sizeof binary);
  // Five bytes hold two whole characters and half of a third, with no terminator. A reader must
  // round the size down to 4 and end the text itself, which gives LC.
  const BYTE cut[] = {'L', 0, 'C', 0, 'X'};
  Put(u"prtInputModel2", REG_SZ, cut, sizeof cut);
  // None of the four bytes is zero, so treating the number as a text would find no terminator and
  // read on past the value.
  const DWORD number = 0x4D564F54;
  Put(u"prtInputModel3", REG_DWORD, &number, 4);
  PutText(u"prtInputModel4", u"HCI-2000");
  auto bidi = Bidi();
  bidi->UpdateInputTrays(1);
  EXPECT_EQ(bidi->trayModel(1), nullptr) << "bytes are no model";
  // The pointer is asserted before use, as building a string from a null pointer is undefined.
  ASSERT_NE(bidi->trayModel(2), nullptr);
  EXPECT_EQ(std::u16string(bidi->trayModel(2)), u"LC");
  EXPECT_EQ(bidi->trayModel(3), nullptr) << "a number is no model";
  ASSERT_NE(bidi->trayModel(4), nullptr);
  EXPECT_EQ(std::u16string(bidi->trayModel(4)), u"HCI-2000");

  // The MFP family's tray names: "Tray 3" cut after an odd byte is still
  // that tray; bytes that read as its name are not.
  for (int n = 1; n <= 16; ++n) PutText((u"prtInputName" + platform::FromUtf8(std::to_string(n))).c_str(), u" ");
  PutTop(u"QuessaPrinter", 1);
  const std::u16string tray3 = u"Tray 3";
  std::vector<BYTE> odd;
  // Each character is written as its low byte and a zero, which is little-endian UTF-16 for these
  // plain letters. The six characters give 12 bytes, and the extra Z makes 13.
  for (char16_t c : tray3) odd.push_back(BYTE(c)), odd.push_back(0);
  odd.push_back('Z');
  Put(u"prtInputName1", REG_SZ, odd.data(), DWORD(odd.size()));
  // These are the same 12 bytes without the extra one, stored as REG_BINARY. The content would
  // match a tray name perfectly, so only the check of the type can reject it.
  std::vector<BYTE> bytes(odd.begin(), odd.end() - 1);
  Put(u"prtInputName2", REG_BINARY, bytes.data(), DWORD(bytes.size()));
  sheet_->Select("Tray4_install", "INSTALLED");
  bidi->BuildMfpInputSlots();
  EXPECT_EQ(Option(u"Tray3_install"), "INSTALLED");
  EXPECT_EQ(Top(u"InputSlot"), "multi:Tray3|");
}

TEST_F(AutoConfig, UserMediaComeFromTheMaskInTheRange) {
  // Bit n of the mask stands for media n + 1. {16, 0} is 0x1000, bit 12, so media 13; {0x30, 0} is
  // 0x3000, bits 12 and 13, so media 13 and 14. In {0, 1} only media 1 is enabled, which lies
  // outside 2-8, and the list is deleted.
  struct Case {
    const char* what;
    DWORD enabledType;
    std::vector<BYTE> enabled;
    std::vector<BYTE> available;
    const char16_t* range;
    const char* list;
  } cases[] = {
      {"a binary mask, big-endian: bit 12 is media 13", REG_BINARY, {16, 0}, {}, u"13-20", "multi:Thirteen|"},
      {"a DWORD counts with its first byte", REG_DWORD, {4, 1, 0, 0}, {}, u"1-8", "multi:Three|"},
      {"an enabled mask of zero: the available one decides", REG_BINARY, {0}, {0x30, 0}, u"13-14",
       "multi:Thirteen|M14|"},
      {"blank and empty names are skipped", REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0x0F}, {}, u"1-4", "multi:Three|M4|"},
      {"more than ten names fit", REG_BINARY, {0xFF, 0xFF}, {}, u"1-16", "(count 12)"},
      {"nothing left: the list disappears", REG_BINARY, {0, 1}, {}, u"2-8", "(missing)"},
      {"a range starting with '-' stays unset", REG_BINARY, {0xFF}, {}, u"-5", "(missing)"},
  };
  for (int i = 1; i <= 16; ++i) {
    const std::u16string n = platform::FromUtf8(std::to_string(i));
    // Name 1 is empty and name 2 a blank, the two forms that must not reach the list even when
    // their bits are set.
    const std::u16string text = i == 1 ? u"" : i == 2 ? u" " : i == 3 ? u"Three" : i == 13 ? u"Thirteen" : u"M" + n;
    PutText((u"MEDIA" + n + u"-NAME").c_str(), text);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The available mask is consulted only when the enabled one is zero. It is deleted here so
    // that one row's mask cannot decide the next row's result.
    DeletePrinterDataExW(printer_, kBidiCacheKey, u"MEDIA-NAMES-AVAILABLE");
    Put(u"MEDIA-NAMES-ENABLED", c.enabledType, c.enabled.data(), DWORD(c.enabled.size()));
    if (!c.available.empty()) Put(u"MEDIA-NAMES-AVAILABLE", REG_BINARY, c.available.data(), DWORD(c.available.size()));
    // An old list is planted so that rows ending in "(missing)" prove a deletion and not merely
    // that nothing was written.
    PutText(u"UserDefinedMedia", u"old");
    CUserMediaTypeHelper media;
    media.SetRangeFromText(c.range);
    media.UpdateUserDefinedMedia(printer_);
    // This text is a marker that sends the row to CollectMediaNames, whose returned count is
    // compared directly instead of the stored list.
    if (std::string(c.list) == "(count 12)") {
      std::vector<std::u16string> names;
      uint64_t mask = 0;
      ASSERT_TRUE(CUserMediaTypeHelper::ReadMediaNamesMask(printer_, &mask));
      EXPECT_EQ(media.CollectMediaNames(printer_, &names, mask), 14) << "16 enabled, two of them blank";
      continue;
    }
    EXPECT_EQ(Value(u"UserDefinedMedia"), c.list);
    // The list must stand in the cache and in the printer data alike, and it disappears from both.
    EXPECT_EQ(Top(u"UserDefinedMedia"), c.list);
  }
  // The unknown values: names 13 to 50 empty, both masks one zero byte.
  CUserMediaTypeHelper::ResetUserMediaNames(printer_);
  EXPECT_EQ(Value(u"MEDIA13-NAME"), "text:");
  EXPECT_EQ(Value(u"MEDIA50-NAME"), "text:");
  // Names below 13 survive the reset, so this one still has the text from the table above.
  EXPECT_EQ(Value(u"MEDIA3-NAME"), "text:Three");
  EXPECT_EQ(Value(u"MEDIA-NAMES-AVAILABLE"), "binary:0");
  EXPECT_EQ(Value(u"MEDIA-NAMES-ENABLED"), "binary:0");
}

// Media names as a device may answer them: only texts are names, read no
// further than the value.
TEST_F(AutoConfig, UserMediaNamesAreReadAsTextsOnly) {
  const DWORD number = 0x4D564F54;  // "TOVM", no terminator
  Put(u"MEDIA1-NAME", REG_DWORD, &number, 4);
  // The bytes spell a name but have the wrong type, and their odd length would also cut the last
  // character.
  const BYTE bytes[] = {'B', 0, 'i', 0, 'n'};
  Put(u"MEDIA2-NAME", REG_BINARY, bytes, sizeof bytes);
  const BYTE cut[] = {'C', 0, 'u', 0, 't'};  // a text cut after an odd byte
  Put(u"MEDIA3-NAME", REG_SZ, cut, sizeof cut);
  PutText(u"MEDIA4-NAME", u"Four");
  CUserMediaTypeHelper media;
  media.SetRangeFromText(u"1-4");
  std::vector<std::u16string> names;
  // Mask 0x0F enables media 1 to 4. The number and the binary value are dropped, which leaves two
  // names, the first of them shortened to the two characters that its five bytes hold completely.
  EXPECT_EQ(media.CollectMediaNames(printer_, &names, 0x0F), 2);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Cu", u"Four"}));
}

TEST_F(AutoConfig, ASelectableQueueTakesTheMediaRangeFromTheHelperXml) {
  const std::u16string path = u"C:\\helper\\media.xml";
  const auto file = platform::MapWindowsPath(path);
  ASSERT_TRUE(file);
  std::filesystem::create_directories(std::filesystem::path(*file).parent_path());
  // The group's model is in capitals while the cached MODEL_NAME below is in mixed case, so the
  // range is found only if the comparison ignores case.
  std::ofstream(*file) << "<?xml version=\"1.0\"?>\n<device><software><component><name>Vorla</name><helper>"
                          "<features><feature><name>UserMediaTypes</name><prn_grp models=\"TOV OFFICE 4500\">"
                          "<fname name=\"PMLRange\" default=\"13-20\"/></prn_grp></feature></features>"
                          "<macros><macro><name>m</name></macro></macros></helper></component></software></device>\n";
  XMLParserBase parser;
  parser.Reset();
  ASSERT_TRUE(parser.Load(path.c_str()));
  CUserMediaTypeHelper media;
  media.InitFromXml(printer_, &parser);
  EXPECT_EQ(media.firstIndex(), 0) << "no model name: the range stays unset";
  // The same object is initialised a second time, so a first attempt without a model must not
  // block a later one.
  PutText(u"MODEL_NAME", u"TOV Office 4500");
  media.InitFromXml(printer_, &parser);
  EXPECT_EQ(media.firstIndex(), 13);
  EXPECT_EQ(media.lastIndex(), 20);
}

TEST_F(AutoConfig, TheNotifyDateIsStampedWhenTheNamesChange) {
  // Each list is a row of terminated texts closed by one more terminator, which the literal's own
  // final null supplies. The counts are passed separately, and null means that no list existed.
  struct Case {
    const char* what;
    const char16_t* before;
    int beforeCount;
    const char16_t* after;
    int afterCount;
    bool stamped;
  } cases[] = {
      {"same names in another case", u"Plain\0Gloss\0", 2, u"PLAIN\0gloss\0", 2, false},
      {"another name", u"Plain\0Gloss\0", 2, u"Plain\0Matte\0", 2, true},
      {"another count", u"Plain\0", 1, u"Plain\0Gloss\0", 2, true},
      {"both empty", u"", 0, u"", 0, false},
      {"a first appearance", nullptr, 0, u"Plain\0", 1, true},
      {"a disappearance", u"Plain\0", 1, nullptr, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeletePrinterDataW(printer_, u"NotifyDate");
    // Both lists come first and both counts after them, which is not the order of the table's
    // fields.
    Bidi()->StampNotifyDateIfChanged(c.before, c.after, c.beforeCount, c.afterCount);
    const std::string date = Top(u"NotifyDate");
    if (!c.stamped) {
      EXPECT_EQ(date, "(missing)");
      continue;
    }
    // "text:" then MM/DD/YYYY:hh:mm:ss in UTC.
    SYSTEMTIME now{};
    GetSystemTime(&now);
    ASSERT_EQ(date.size(), 5u + 19u) << date;
    // The offsets count the five characters of "text:" first. The year starts six characters into
    // the date, so at 11; the slashes stand at 5 + 2 and 5 + 5, and the colon before the time at 5
    // + 10.
    EXPECT_EQ(date.substr(5 + 6, 4), std::to_string(now.wYear));
    EXPECT_EQ(date[7], '/');
    EXPECT_EQ(date[10], '/');
    EXPECT_EQ(date[15], ':');
  }
}

TEST_F(AutoConfig, ListedAnswersPassOnlyWithAnAnswer) {
  BidiRequestNode* list = nullptr;
  ASSERT_TRUE(AppendBidiRequestNode(&list, u"SERIAL_NUMBER", u"1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3.0"));
  ASSERT_TRUE(AppendBidiRequestNode(&list, u"hrMemorySize", u"1.3.6.1.2.1.25.2.2.0"));
  auto bidi = Bidi();
  // The flag selects the pass: false writes a blank to each listed name, true checks what has
  // arrived since. A check without the reset before it could pass on answers of an earlier run.
  ASSERT_TRUE(bidi->ResetOrVerifyListedAnswers(list, false));
  EXPECT_EQ(Value(u"SERIAL_NUMBER"), "text: ");
  EXPECT_EQ(Value(u"hrMemorySize"), "text: ");
  EXPECT_FALSE(bidi->ResetOrVerifyListedAnswers(list, true)) << "the reset values alone are no answer";
  // Without a model name in the list one usable answer is enough, although the serial number is
  // still blank.
  PutDword(u"hrMemorySize", 131072);
  EXPECT_TRUE(bidi->ResetOrVerifyListedAnswers(list, true));
  ASSERT_TRUE(AppendBidiRequestNode(&list, u"MODEL_NAME", u"1.3.6.1.2.1.25.3.2.1.3.1"));
  // A listed name with no cache entry must not disturb the check: the result still follows from
  // the model name.
  ASSERT_TRUE(AppendBidiRequestNode(&list, u"NotInTheCache", u"1.2.3"));
  PutText(u"MODEL_NAME", u" ");
  // The memory size from above is still a valid answer, yet the check fails. Once listed, the
  // model name outweighs every other entry in both directions.
  EXPECT_FALSE(bidi->ResetOrVerifyListedAnswers(list, true)) << "a blank model name fails at once";
  PutText(u"MODEL_NAME", u"TOV Office 4500");
  EXPECT_TRUE(bidi->ResetOrVerifyListedAnswers(list, true)) << "an answered model name passes at once";
  FreeBidiRequestList(&list);
}

// A device-I/O target that notes how it was pointed at the device.
class RecordingTarget final : public IDeviceIoSnmpSession {
 public:
  std::string calls;
  // A row can set this to a failure to force the fallback from the queue's name to the port's
  // address.
  HRESULT renewAnswer = S_OK;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed numbers because the object lives on the test's stack. A real count that
  // deleted the object at zero would destroy memory it does not own.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Renew(LPCWSTR queue) override {
    calls += "renew " + platform::ToUtf8(queue) + ";";
    return renewAnswer;
  }
  HRESULT STDMETHODCALLTYPE Open(LPCWSTR deviceId, DWORD transport, LPCWSTR address, DWORD parameter) override {
    calls += "open " + std::string(deviceId ? "id" : "0") + " " + std::to_string(transport) + " " +
             platform::ToUtf8(address) + " " + std::to_string(parameter) + ";";
    return S_OK;
  }
  // Pointing a target at the device needs no traffic, so the three transfer methods simply report
  // that they are not implemented.
  HRESULT STDMETHODCALLTYPE Get(IDeviceIoVariableList*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNext(IDeviceIoVariableList*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Set(IDeviceIoVariableList*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Configure(LPCWSTR, LONG, LONG, DWORD, DWORD, DWORD, DWORD) override { return S_OK; }
};

TEST_F(AutoConfig, TheDeviceIoTargetFollowsTheOverrideThePortAndTheQueue) {
  const std::u16string port = u"IP_127.0.0.1";
  // An override is used only when its stored port name equals the queue's current port. Type 7 and
  // number 9101 then appear in Open unchanged. Otherwise Renew gets the queue's name, and only if
  // that fails does Open get the port's own address with 2 and 9100.
  struct Case {
    const char* what;
    DWORD override;
    const char16_t* overridePort;
    HRESULT renew;
    const char* calls;
  } cases[] = {
      {"no override: by the queue's name", 0, nullptr, S_OK, "renew Office;"},
      {"an override for this port", 1, u"IP_127.0.0.1", S_OK, "open 0 7 10.1.2.3 9101;"},
      {"an override made for another port is ignored", 1, u"IP_other", S_OK, "renew Office;"},
      {"the name fails: by the port's address", 0, nullptr, E_FAIL, "renew Office;open 0 2 127.0.0.1 9100;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutTop(u"BIDIDeviceAddressOverride", c.override);
    // Rows without an override port leave the values of earlier rows in place. The last row thus
    // also shows that an override of 0 ignores a stored address.
    if (c.overridePort) {
      const std::u16string text = c.overridePort;
      ASSERT_EQ(SetPrinterDataW(printer_, u"BIDICurrentPort", REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                DWORD((text.size() + 1) * 2)),
                DWORD(ERROR_SUCCESS));
      const std::u16string address = u"10.1.2.3";
      ASSERT_EQ(SetPrinterDataW(printer_, u"BIDIDeviceAddress", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(address.c_str())),
                                DWORD((address.size() + 1) * 2)),
                DWORD(ERROR_SUCCESS));
      PutTop(u"BIDIPortNumber", 9101);
      PutTop(u"BIDIPortType", 7);
    }
    RecordingTarget target;
    target.renewAnswer = c.renew;
    EXPECT_TRUE(Bidi()->SetDeviceComponentTarget(&target));
    EXPECT_EQ(target.calls, c.calls);
  }
  // An IPP queue is always reached by its device's address.
  ASSERT_EQ(platform::AddLocalPort(u"ipp://127.0.0.1:8631/ipp/print"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Ipp", u"TOV Test Driver", u"ipp://127.0.0.1:8631/ipp/print"), DWORD(ERROR_SUCCESS));
  HANDLE ipp = nullptr;
  PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Ipp"), &ipp, &full));
  {
    RecordingTarget target;
    // Renew would succeed here, as its default answer is S_OK, so the missing renew entry shows
    // that the name was not even tried.
    EXPECT_TRUE(Bidi(ipp)->SetDeviceComponentTarget(&target));
    EXPECT_EQ(target.calls, "open 0 4 ipp://127.0.0.1:8631/ipp/print 0;") << "never by the name; the URL as a host";
  }
  ClosePrinter(ipp);
  // A USB queue needs no target at all.
  platform::AddLocalPort(u"USB001");  // a port of every machine
  ASSERT_EQ(platform::AddQueue(u"Usb", u"TOV Test Driver", u"USB001"), DWORD(ERROR_SUCCESS));
  HANDLE usb = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Usb"), &usb, &all));
  RecordingTarget target;
  // Success with an empty record means that the target was left untouched, not that pointing it
  // failed.
  EXPECT_TRUE(Bidi(usb)->SetDeviceComponentTarget(&target));
  EXPECT_EQ(target.calls, "");
  ClosePrinter(usb);
}

TEST_F(AutoConfig, RevalidationKeepsTheChoiceThatIsStillAllowed) {
  sheet_->Select("JobRetention", "NOTINSTALLED");
  Bidi()->RevalidateJobRetentionItems();
  EXPECT_EQ(Option(u"JobRetention"), "NOTINSTALLED") << "the person's choice comes back";
  // The warning overlay on a choice is what marks it as forbidden. Choice 0 is NOTINSTALLED, the
  // one selected, so the method cannot restore it and falls back to INSTALLED.
  sheet_->Option("JobRetention", 0).Flags = OPTPF_OVERLAY_WARNING_ICON;
  Bidi()->RevalidateJobRetentionItems();
  EXPECT_EQ(Option(u"JobRetention"), "INSTALLED") << "a forbidden choice gives way to the last allowed one";
  // The call above changed the selection, so the flag and the choice are set back before the lock
  // is tried with the same forbidden state.
  sheet_->Option("JobRetention", 0).Flags = 0;
  sheet_->Select("JobRetention", "NOTINSTALLED");
  PutText(u"JobRetention", u"Disabled", kDMCPhysicalKey);
  sheet_->Option("JobRetention", 0).Flags = OPTPF_OVERLAY_WARNING_ICON;
  Bidi()->RevalidateJobRetentionItems();
  EXPECT_EQ(Option(u"JobRetention"), "NOTINSTALLED") << "locked by the administrator: left alone";
}

TEST_F(AutoConfig, ARestrictedUsersCopyGoesBackOnlyAsKnownValues) {
  // This is the reverse of a restricted user's run: values are planted in the user's key and then
  // copied to the printer's cache. Three entries cover an accepted value, an unknown name and a
  // known name with a wrong size.
  const std::u16string guid = u"{0B7D1C3E-1111-4222-8333-944455556666}";
  PutText(u"JXRestrictedUserGuid", guid, u"JXPresetRoot");
  PutTop(u"BidiCache", 1);
  HKEY key = nullptr;
  const std::u16string userKey = u"Software\\Morvane-Tessaly\\" + guid + u"\\JXBIDIInfo";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, userKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string model = u"TOV Office 4500";
  RegSetValueExW(key, u"MODEL_NAME", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                 DWORD((model.size() + 1) * 2));
  RegSetValueExW(key, u"SomethingElse", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                 DWORD((model.size() + 1) * 2));
  const BYTE shortNumber[2] = {1, 0};
  RegSetValueExW(key, u"hrMemorySize", 0, REG_DWORD, shortNumber, 2);
  RegCloseKey(key);
  // The argument 1 asks for the way back to the printer's cache. The call reports success although
  // two of the three entries were skipped, so a bad entry does not stop the good ones.
  EXPECT_EQ(Bidi()->RefreshCacheFromPrinterData(1), 1);
  EXPECT_EQ(Value(u"MODEL_NAME"), "text:TOV Office 4500");
  EXPECT_EQ(Value(u"SomethingElse"), "(missing)") << "not a value of a run";
  EXPECT_EQ(Value(u"hrMemorySize"), "(missing)") << "a DWORD of two bytes";
}

TEST_F(AutoConfig, TheCommunicationErrorReadsRightToLeftForArabicAndHebrew) {
  // The languages are US English, Arabic and Hebrew. The extra flags 0x00180000 are MB_RIGHT
  // (0x00080000) and MB_RTLREADING (0x00100000) together, so the text is both aligned and read
  // from the right.
  struct Case {
    LANGID ui;
    bool rtl;
  } cases[] = {{0x0409, false}, {0x0401, true}, {0x040D, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ui);
    platform::SetUILanguage(c.ui);
    // Clearing the record in each row keeps the count at one; the boxes of earlier rows would
    // otherwise add up.
    platform::ClearMessageBoxes();
    EXPECT_EQ(Bidi()->ShowCommunicationError(), 1);
    const auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONERROR) | (c.rtl ? 0x00180000u : 0u));
    EXPECT_EQ(boxes[0].owner, nullptr);
  }
  // The language is state of the whole platform layer and outlives this test. 1033 is 0x0409, so
  // later tests find English texts again.
  platform::SetUILanguage(1033);
}

TEST_F(AutoConfig, TheStatusIsWrittenToPrinterDataAndTheCache) {
  EXPECT_TRUE(SetEACStatus(2, printer_));
  EXPECT_EQ(Top(u"EACStatus"), "dword:2");
  EXPECT_EQ(Value(u"EACStatus"), "dword:2");
  // Without a printer handle there is nowhere to write, and the function reports that by returning
  // false.
  EXPECT_FALSE(SetEACStatus(3, nullptr));
}

}  // namespace

}  // namespace auto_configure_test
