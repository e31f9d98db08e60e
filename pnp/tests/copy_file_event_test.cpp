// The copy-file module on a point-and-print client: a connection registers
// the five bidi servers in order (each a regsvr32 process of the machine),
// then runs the package's installer and records the event-mapping file; the
// server flag does nothing; the administrator's modes 2 and 3 keep only the
// record; the installer's file and the printer's ANSI name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/copy_files.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "pnp/copy_file_event.h"
#include "test_queue.h"
#include "test_root.h"
#include "win32/copy_file_events.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

constexpr const char16_t* kDriver = u"Pnp Test Driver";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

std::u16string DriverKey(const std::u16string& driver) {
  return u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\" + driver;
}

// The driver key's "DEMFileName", "<absent>" without one.
std::u16string DemFileName(const std::u16string& driver) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, DriverKey(driver).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return u"<absent>";
  char16_t value[MAX_PATH] = {};
  DWORD size = sizeof value - 2, type = 0;
  const LSTATUS rc = RegQueryValueExW(key, u"DEMFileName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return u"<absent>";
  if (type != REG_SZ) return u"<not text>";
  const std::u16string text(value);
  return size == 2 * (text.size() + 1) ? text : u"<bad size>";
}

void SetDemFileName(const std::u16string& driver, const std::u16string& name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, DriverKey(driver).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"DEMFileName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 DWORD(2 * (name.size() + 1)));
  RegCloseKey(key);
}

// The queue's DWORD, -1 when absent.
long long DwordOf(HANDLE printer, const char16_t* name) {
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return -1;
  return type == REG_DWORD ? static_cast<long long>(value) : -2;
}

void SetAutoConfiguration(HANDLE printer, const std::u16string& text) {
  ASSERT_EQ(SetPrinterDataExW(printer, u"DMCDriverData\\Physical", u"PRINT_AUTO_CONFIG", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())), DWORD(2 * (text.size() + 1))),
            DWORD(ERROR_SUCCESS));
}

platform::DriverPackage Package(std::vector<std::u16string> dependents) {
  platform::DriverPackage package;
  package.name = kDriver;
  package.dependentFiles = std::move(dependents);
  return package;
}

class CopyFileEvent : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup()
        .User(tovtest::kAdminUser)
        .Package(Package({u"tovsib41.dll", u"Fam\\Tov.DEM"}));
  }
  void SetUp() override {
    tovtest::QueueTest::SetUp();
    ASSERT_EQ(platform::RegisterCopyFileModule(kDriver, u"tovpnp.dll"), DWORD(ERROR_SUCCESS));
    record_ = root_.path() + "/installer.txt";
    setenv("TOVSIB41_RECORD_FILE", record_.c_str(), 1);
    { std::ofstream(root_.path() + "/debug-output.on"); }
  }
  void TearDown() override { unsetenv("TOVSIB41_RECORD_FILE"); }

  std::vector<std::string> Registrations() const {
    return LinesStartingWith(ReadAll(root_.path() + "/logs/debug.log"), "regsvr32: ");
  }

  // Calls the module's export the way the spooler does; the directory
  // buffers must come back as they went in.
  DWORD CallModule(const std::u16string& printer, DWORD flags) {
    HMODULE module = LoadLibraryW(u"tovpnp.dll");
    EXPECT_NE(module, nullptr);
    if (!module) return ~0u;
    auto generate = reinterpret_cast<PFN_GenerateCopyFilePaths>(GetProcAddress(module, "GenerateCopyFilePaths"));
    auto notify = reinterpret_cast<PFN_SpoolerCopyFileEvent>(GetProcAddress(module, "SpoolerCopyFileEvent"));
    EXPECT_NE(generate, nullptr);
    EXPECT_NE(notify, nullptr);
    DWORD result = ~0u;
    if (generate && notify) {
      char16_t source[MAX_PATH] = u"C:\\src\\dir";
      char16_t target[MAX_PATH] = u"C:\\target";
      DWORD sourceChars = MAX_PATH, targetChars = MAX_PATH;
      result = generate(printer.c_str(), u"ColorProfiles", nullptr, 1, source, &sourceChars, target, &targetChars,
                        flags);
      EXPECT_EQ(std::u16string(source), u"C:\\src\\dir");
      EXPECT_EQ(std::u16string(target), u"C:\\target");
      EXPECT_EQ(sourceChars, DWORD(MAX_PATH));
      EXPECT_EQ(targetChars, DWORD(MAX_PATH));
      std::u16string name = printer, key = u"CopyFiles\\tovpnp";
      EXPECT_EQ(notify(name.data(), key.data(), COPYFILE_EVENT_ADD_PRINTER_CONNECTION), TRUE);
    }
    FreeLibrary(module);
    return result;
  }

  std::string record_;
};

TEST_F(CopyFileEvent, AConnectionRegistersTheBidiServersInOrderThenRunsTheInstallerAndRecordsTheMappingFile) {
  ASSERT_EQ(platform::AddConnection(u"\\\\PRINTSRV", u"Annex", kDriver, u"FILE:"), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Registrations(), (std::vector<std::string>{
                                 "regsvr32: /s C:\\Windows\\System32\\tovsib13.dll: 0x00000000",
                                 "regsvr32: /s C:\\Windows\\System32\\tovsib11.dll: 0x00000000",
                                 "regsvr32: /s C:\\Windows\\System32\\tovsib05.dll: 0x00000000",
                                 "regsvr32: /s C:\\Windows\\System32\\tovsib04.dll: 0x00000000",
                                 "regsvr32: /s C:\\Windows\\System32\\tovsib12.dll: 0x00000000",
                             }));
  EXPECT_EQ(ReadAll(record_), "5 \\\\PRINTSRV\\Annex 0 0\n");
  EXPECT_EQ(platform::ToUtf8(DemFileName(kDriver)), "Tov.DEM") << "the bare name, its case as the driver lists it";
  HANDLE connection = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"\\\\PRINTSRV\\Annex", &connection, nullptr));
  EXPECT_EQ(DwordOf(connection, u"DMCEACValue"), 4) << "no administrator mode: stored as absent";
  ClosePrinter(connection);
}

TEST_F(CopyFileEvent, OnlyTheClientFlagAloneActs) {
  for (DWORD flags : {DWORD(0), DWORD(COPYFILE_FLAG_SERVER_SPOOLER),
                      DWORD(COPYFILE_FLAG_CLIENT_SPOOLER | COPYFILE_FLAG_SERVER_SPOOLER)}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(CallModule(queue_.name(), flags), 0u);
    EXPECT_EQ(DwordOf(printer_, u"DMCEACValue"), -1) << "the mode is not even read";
    EXPECT_EQ(platform::ToUtf8(DemFileName(kDriver)), "<absent>");
  }
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(ReadAll(record_), "");
  // A queue that does not open answers 0 too, and nothing is written.
  EXPECT_EQ(CallModule(u"No Such Queue", COPYFILE_FLAG_CLIENT_SPOOLER), 0u);
  EXPECT_EQ(platform::ToUtf8(DemFileName(kDriver)), "<absent>");
}

TEST_F(CopyFileEvent, TheAdministratorsModesTwoAndThreeOnlyRecordTheMappingFile) {
  const struct {
    const char16_t* text;
    long long mode;
  } cases[] = {{u"Disabled", 2}, {u"enabled_limited_features_from_device", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.text));
    SetDemFileName(kDriver, u"Old.dem");
    SetAutoConfiguration(printer_, c.text);
    EXPECT_EQ(CallModule(queue_.name(), COPYFILE_FLAG_CLIENT_SPOOLER), 0u);
    EXPECT_EQ(DwordOf(printer_, u"DMCEACValue"), c.mode);
    EXPECT_EQ(platform::ToUtf8(DemFileName(kDriver)), "Tov.DEM");
  }
  EXPECT_TRUE(Registrations().empty()) << "no registration process";
  EXPECT_EQ(ReadAll(record_), "") << "no installer call";
}

TEST_F(CopyFileEvent, TheMappingFileIsTheFirstDependentFileNamedDemIgnoringCase) {
  const struct {
    const char16_t* driver;
    std::vector<std::u16string> dependents;
    const char* expected;
  } cases[] = {
      {u"Pnp Mixed", {u"tov.ini.bak", u"C:\\drv\\Family.Dem", u"Second.DEM"}, "Family.Dem"},
      {u"Pnp None", {u"tov.jxx", u"demo.txt"}, "Kept.dem"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.driver));
    platform::DriverPackage package = Package(c.dependents);
    package.name = c.driver;
    ASSERT_EQ(platform::RegisterDriverPackage(package), DWORD(ERROR_SUCCESS));
    const std::u16string queue = std::u16string(c.driver) + u" Queue";
    ASSERT_EQ(platform::AddQueue(queue, c.driver, u"FILE:"), DWORD(ERROR_SUCCESS));
    SetDemFileName(c.driver, u"Kept.dem");
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue.c_str(), &printer, nullptr));
    pnp::RecordEventMappingFileName(printer);
    ClosePrinter(printer);
    EXPECT_EQ(platform::ToUtf8(DemFileName(c.driver)), c.expected);
  }
}

TEST_F(CopyFileEvent, TheInstallerIsTheIniNamedFileOfTheVersionFolderAndGetsTheAnsiName) {
  // No INI: the default file, present in the driver folder.
  pnp::RunBidiComponentInstaller(printer_, u"Caf\u00e9 Office");
  // A name that cannot be converted: the installer still runs, without it.
  pnp::RunBidiComponentInstaller(printer_, nullptr);
  EXPECT_EQ(ReadAll(record_), "5 Caf\xe9 Office 0 0\n5 (null) 0 0\n");

  // An INI naming a component that is not in the folder: nothing runs.
  platform::DriverPackage package = Package({u"pnp.ini", u"tovsib41.dll"});
  package.name = u"Pnp Ini";
  package.sourceFiles = {tovtest::DataFile("pnp.ini")};
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Ini Queue", u"Pnp Ini", u"FILE:"), DWORD(ERROR_SUCCESS));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Ini Queue", &printer, nullptr));
  pnp::RunBidiComponentInstaller(printer, u"Ini Queue");
  ClosePrinter(printer);
  EXPECT_EQ(ReadAll(record_), "5 Caf\xe9 Office 0 0\n5 (null) 0 0\n");
}

// The registrations name each module by its full path in the system folder
// (quoted), never by a bare name a search path would resolve.
TEST(CopyFileEventLines, TheRegistrationsNameTheirModulesByTheirSystemPath) {
  tovtest::TempRoot root;
  char16_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::u16string folder(system);
  for (const char16_t* module : pnp::kRegistrationModules) {
    SCOPED_TRACE(platform::ToUtf8(module));
    EXPECT_EQ(pnp::RegistrationCommandLine(module),
              folder + u"\\regsvr32.exe /s " + folder + u"\\" + module);
  }
  // A folder with a blank is quoted as one argument.
  EXPECT_EQ(pnp::RegistrationCommandLine(u"my module.dll"),
            folder + u"\\regsvr32.exe /s \"" + folder + u"\\my module.dll\"");
}

// The installer the INI names is loaded only as the driver's own file of
// that bare name: a name that climbs out of the version folder, or one the
// driver did not install, runs nothing.
TEST_F(CopyFileEvent, TheInstallerNameIsABareNameOfTheDriversFiles) {
  char16_t directory[MAX_PATH] = {};
  DWORD needed = 0;
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory), sizeof directory,
                                         &needed));
  // A file of that name beside (not inside) the version folder.
  auto outside = platform::MapWindowsPath(std::u16string(directory) + u"\\tovsib41.dll");
  ASSERT_TRUE(outside);
  std::ofstream(*outside) << "not the driver's";
  struct Case {
    const char16_t* driver;
    const char* ini;
    std::vector<std::u16string> dependents;
  } cases[] = {
      {u"Pnp Escape", "pnp_escape.ini", {u"pnp_escape.ini", u"tovsib41.dll"}},
      {u"Pnp Unlisted", nullptr, {u"tov.jxx"}},  // the default name, not a file of this driver
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.driver));
    platform::DriverPackage package = Package(c.dependents);
    package.name = c.driver;
    if (c.ini) package.sourceFiles = {tovtest::DataFile(c.ini)};
    ASSERT_EQ(c.ini ? platform::InstallDriverPackage(package) : platform::RegisterDriverPackage(package),
              DWORD(ERROR_SUCCESS));
    const std::u16string queue = std::u16string(c.driver) + u" Queue";
    ASSERT_EQ(platform::AddQueue(queue, c.driver, u"FILE:"), DWORD(ERROR_SUCCESS));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue.c_str(), &printer, nullptr));
    pnp::RunBidiComponentInstaller(printer, queue.c_str());
    ClosePrinter(printer);
    EXPECT_EQ(ReadAll(record_), "") << "no installer ran";
  }
}

}  // namespace
