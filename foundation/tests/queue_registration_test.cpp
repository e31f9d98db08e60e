#include "foundation/queue_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/module_version.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "test_root.h"
#include "win32/windows.h"

namespace {

struct Opened {
  HANDLE printer = nullptr;
  explicit Opened(const char16_t* name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults));
  }
  ~Opened() {
    if (printer) ClosePrinter(printer);
    platform::store::CloseThreadConnection();
  }
  void SetText(const char16_t* name, const std::u16string& v) {
    ASSERT_EQ(SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(v.c_str())),
                              DWORD((v.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  std::u16string Text(const char16_t* name) {
    char16_t v[300] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(v), sizeof v - 2, &needed) != ERROR_SUCCESS)
      return u"(none)";
    return v;
  }
};

std::u16string RegText(const std::u16string& key, const char16_t* name) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return u"(none)";
  char16_t v[300] = {};
  DWORD type = 0, size = sizeof v - 2;
  LSTATUS rc = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(v), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? std::u16string(v) : u"(none)";
}

void SetRegText(const std::u16string& key, const char16_t* name, const std::u16string& v) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * 2));
  RegCloseKey(h);
}

constexpr platform::VersionInfoText kHelperVersion{u"tovsib01.dll", u"Helper", {4, 3, 0, 121}, {4, 3, 0, 121},
                                                   u"Maker",        u"Driver", 2};

// A driver whose dependent files include a tovsib01.dll carrying a version.
void InstallDriver(const tovtest::TempRoot& root) {
  std::string helper = root.path() + "/tovsib01.dll";
  {
    std::ofstream f(helper, std::ios::binary);
    f << "not a real module";
    f.write(platform::kVersionMarkerText, platform::kVersionMarkerSize);
    auto block = platform::MakeVersionBlock<platform::VersionBlockSize(kHelperVersion)>(kHelperVersion);
    f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
  }
  platform::DriverPackage package;
  package.name = u"Publish Driver";
  package.dependentFiles = {u"tovsib01.dll"};
  package.sourceFiles = {helper};
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
}

struct Recorder : IProductHelpLauncher {
  int calls = 0;
  std::u16string application;
  std::vector<std::u16string> arguments;
  bool Launch(const std::u16string& app, const std::vector<std::u16string>& args) override {
    ++calls;
    application = app;
    arguments = args;
    return true;
  }
};

void CreateWindowsFile(const std::u16string& path) {
  std::string linux = *platform::MapWindowsPath(path);
  std::filesystem::create_directories(std::filesystem::path(linux).parent_path());
  std::ofstream(linux) << "program";
}

}  // namespace

TEST(QueueRegistration, UsbQueueGetsTheSerialNumberJobAndTheDriverNameAndVersion) {
  tovtest::TempRoot root;
  InstallDriver(root);
  ASSERT_EQ(platform::AddQueue(u"Usb", u"Publish Driver", u"USB001"), DWORD(ERROR_SUCCESS));
  Opened q(u"Usb");
  UpdateSerialNumberData(q.printer, {u"serialnumber", u"DRIVERDATA"});
  EXPECT_EQ(q.Text(u"SerialNumber"), u"<unavailable>");
  std::u16string key = std::u16string(kPrintingSystemConfigKey) + u"Usb";
  EXPECT_EQ(RegText(key, u"DriverName"), u"Usb");
  EXPECT_EQ(RegText(key, u"DriverVersion"), u"4.3.0.121");
}

TEST(QueueRegistration, FilePortQueueGetsNoSerialNumberButTheDriverData) {
  tovtest::TempRoot root;
  InstallDriver(root);
  ASSERT_EQ(platform::AddQueue(u"Office", u"Publish Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  Opened q(u"Office");
  UpdateSerialNumberData(q.printer, {u"SerialNumber", u"DriverData"});
  EXPECT_EQ(q.Text(u"SerialNumber"), u"(none)");
  EXPECT_EQ(RegText(std::u16string(kPrintingSystemConfigKey) + u"Office", u"DriverName"), u"Office");
}

TEST(QueueRegistration, ServerPublishesToolboxValuesAndClientTakesOnlySafeOnes) {
  tovtest::TempRoot root;
  InstallDriver(root);
  const std::u16string toolKey = std::u16string(kToolboxKey) + u"Publish Driver";
  const std::u16string cfgKey = std::u16string(kPrintingSystemConfigKey) + u"Publish Driver";
  {
    ASSERT_EQ(platform::AddQueue(u"Server", u"Publish Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
    Opened server(u"Server");
    SetRegText(toolKey, u"DefaultIniFile", u"toolbox.ini");
    SetRegText(cfgKey, u"ToolboxPath", u"C:\\Program Files\\Toolbox\\tb.exe");
    EXPECT_EQ(RegisterToolboxSettings(server.printer), 1);
    EXPECT_EQ(server.Text(u"DefaultIniFile"), u"toolbox.ini");
    EXPECT_EQ(server.Text(u"ToolboxPath"), u"C:\\Program Files\\Toolbox\\tb.exe");
  }
  SetRegText(toolKey, u"DefaultIniFile", u"");
  SetRegText(cfgKey, u"ToolboxPath", u"");
  ASSERT_EQ(platform::AddConnection(u"printsrv", u"Shared", u"Publish Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  Opened client(u"\\\\printsrv\\Shared");
  struct Case {
    std::u16string ini, path;
    int result;
    std::u16string regIni, regPath;
  } cases[] = {
      // The whole text arrives, not only the part before its first "\".
      {u"toolbox.ini", u"C:\\Program Files\\Toolbox\\tb.exe", 1, u"toolbox.ini", u"C:\\Program Files\\Toolbox\\tb.exe"},
      {u"..\\..\\evil.ini", u"C:\\Tools\\tb.exe", 0, u"", u""},
      {u"sub\\x.ini", u"C:\\Tools\\tb.exe", 0, u"", u""},
      {u"ok.ini", u"\\\\evil\\share\\tb.exe", 0, u"ok.ini", u""},
      {u"ok.ini", u"C:\\Tools\\..\\..\\tb.exe", 0, u"ok.ini", u""},
      {u"ok.ini", u"tb.exe", 0, u"ok.ini", u""},
  };
  for (const Case& c : cases) {
    SetRegText(toolKey, u"DefaultIniFile", u"");
    SetRegText(cfgKey, u"ToolboxPath", u"");
    client.SetText(u"DefaultIniFile", c.ini);
    client.SetText(u"ToolboxPath", c.path);
    EXPECT_EQ(RegisterToolboxSettings(client.printer), c.result) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(RegText(toolKey, u"DefaultIniFile"), c.regIni);
    EXPECT_EQ(RegText(cfgKey, u"ToolboxPath"), c.regPath);
  }
}

TEST(QueueRegistration, ProductHelpStartsOnlyAValidatedProgramWithItsArguments) {
  tovtest::TempRoot root;
  InstallDriver(root);
  ASSERT_EQ(platform::AddQueue(u"Office", u"Publish Driver", u"FILE:"), DWORD(ERROR_SUCCESS));
  Opened q(u"Office");
  FeatureOptions help{{u"DocUIHelp", u"PaperQualityHelp", u"RegPath"}, {u"Guide Topic", u"paper", u"Help\\Product"}};
  std::u16string path;
  ASSERT_EQ(GetPrintingHelpRegistryPath(q.printer, help, path), 1);
  EXPECT_EQ(path, u"SOFTWARE\\Morvane-Tessaly\\Help\\Product\\Office");
  CreateWindowsFile(u"C:\\Program Files\\Help\\help.exe");

  EXPECT_FALSE(IsProductHelpAvailable(q.printer, help, 9)) << "no ProductHelp value yet";
  struct Case {
    std::u16string command;
    int kind;
    bool launched;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"\"C:\\Program Files\\Help\\help.exe\" /topic:", 9, true, {u"/topic:Guide", u"Topic"}},
      {u"\"C:\\Program Files\\Help\\help.exe\" -p \"a b\" ", 7, true, {u"-p", u"a b", u"paper"}},
      {u"\"C:\\Program Files\\Help\\help.exe\" /t:%s", 9, false, {}},
      {u"C:\\Program Files\\Help\\help.exe /t:", 9, false, {}},  // unquoted path with a blank
      {u"help.exe /t:", 9, false, {}},                            // not absolute
      {u"\"C:\\Program Files\\Help\\..\\Help\\help.exe\" ", 9, false, {}},
      {u"\"C:\\Program Files\\Help\\missing.exe\" ", 9, false, {}},
      {u"\"C:\\Program Files\\Help\\help.exe\" /t:", 8, false, {}},
  };
  for (const Case& c : cases) {
    SetRegText(path, u"ProductHelp", c.command);
    Recorder r;
    EXPECT_EQ(LaunchProductHelp(q.printer, help, c.kind, r), c.launched) << std::string(c.command.begin(), c.command.end());
    EXPECT_EQ(r.calls, c.launched ? 1 : 0);
    if (c.launched) {
      EXPECT_EQ(r.application, u"C:\\Program Files\\Help\\help.exe");
      EXPECT_EQ(r.arguments, c.args);
    }
    EXPECT_EQ(IsProductHelpAvailable(q.printer, help, c.kind), c.kind != 8);
  }
}

TEST(QueueRegistration, ArgumentsAreQuotedToSplitBackTheSame) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"plain", u"plain"},
      {u"a b", u"\"a b\""},
      {u"", u"\"\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"C:\\dir with blank\\", u"\"C:\\dir with blank\\\\\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteCommandLineArgument(c.in), c.out);
}
