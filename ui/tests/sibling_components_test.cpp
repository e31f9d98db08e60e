// The driver's sibling files: the bidi component installer stand-in, the
// print processor copied and registered once, the client-connection rule,
// the hybrid-path mark, the queue's configuration file and the installation
// switch.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "platform/security.h"
#include "platform/text.h"
#include "test_queue.h"
#include "test_root.h"
#include "ui/core/jx_print_ui.h"
#include "ui/core/sibling_components.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace sibling_components_test {

namespace fs = std::filesystem;

namespace {

// Runs the helpers for the driver's companion files on a test queue and checks what they leave
// behind: copied or deleted files, printer data, loaded modules and a call log. The Siblings
// fixture installs a driver package whose dependent files decide what the helpers find, and the
// fixtures derived from it change just that package. The bidi installer module logs its calls to
// the file named by one environment variable and takes its answer from another, so both are set up
// before a call and removed afterwards. ReadAll gives an empty text for a file that cannot be
// opened, so a log that was not written compares as empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Siblings : public tovtest::QueueTest {
 protected:
  // Both the installer module and the INI files have to be among the dependent files. The derived
  // fixtures override this method to leave some of them out.
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package =
        tovtest::DataPackage(u"Tessly Sibling Driver", "sibling_hybrid.ini", {"sibling_upper.ini"});
    package.dataFile.clear();
    package.dependentFiles = {u"tovsib41.dll", u"sibling_hybrid.ini", u"sibling_upper.ini"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
  void SetUp() override {
    // The base class goes first, because the path of the call log is built from root_.
    QueueTest::SetUp();
    record_ = root_.path() + "/tovsib41_calls.txt";
    setenv("TOVSIB41_RECORD_FILE", record_.c_str(), 1);
    // An answer left in the environment would decide the first call; a test that wants a refusal
    // sets its own.
    unsetenv("TOVSIB41_ANSWER");
  }
  void TearDown() override {
    unsetenv("TOVSIB41_RECORD_FILE");
    unsetenv("TOVSIB41_ANSWER");
  }
  void SetConfigFile(const std::string& ansiPath) {
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + queue_.name();
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The path is stored as raw single-byte text and its size leaves out the closing zero, so
    // DeleteQueueConfigFile has to take the length from the registry value.
    ASSERT_EQ(RegSetValueExW(k, u"ConfigFile", 0, REG_BINARY, reinterpret_cast<const BYTE*>(ansiPath.data()),
                             DWORD(ansiPath.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  std::string record_;
};

TEST_F(Siblings, TheBidiInstallerIsCalledOncePerInstall) {
  EXPECT_TRUE(InstallBidiComponentsForPrinter(queue_.name().c_str(), printer_));
  EXPECT_EQ(ReadAll(record_), "5 Office 0 0\n");
  setenv("TOVSIB41_ANSWER", "0", 1);
  EXPECT_FALSE(InstallBidiComponentsForPrinter(queue_.name().c_str(), printer_));
  // The log gains one line per call. The refused second call is logged as well, which shows that
  // the result false comes from the installer's answer and not from a skipped call.
  EXPECT_EQ(ReadAll(record_), "5 Office 0 0\n5 Office 0 0\n");
}

TEST_F(Siblings, ThePrintProcessorIsCopiedAndRegisteredOnce) {
  const std::string source = platform::MapWindowsPath(platform::SpoolDriversDir() + u"\\x64\\3").value();
  // The processor's name is turned into a library file name: "tovproc" is looked for as
  // libtovproc.so in the driver folder and copied under the same name.
  std::ofstream(source + "/libtovproc.so", std::ios::binary) << "processor";
  const std::string target = platform::MapWindowsPath(platform::SpoolDir() + u"\\prtprocs\\x64").value();

  EXPECT_FALSE(IsPrintProcessorInstalled(u"tovproc"));
  ASSERT_TRUE(InstallPrintProcessor(u"tovproc"));
  EXPECT_TRUE(IsPrintProcessorInstalled(u"TOVPROC"));
  ASSERT_EQ(ReadAll(target + "/libtovproc.so"), "processor");

  // Registered under another letter case already: nothing is copied.
  fs::remove(target + "/libtovproc.so");
  // The copy was deleted just before, so a second copy would be noticed. The registration alone is
  // enough for the call to report success.
  EXPECT_TRUE(InstallPrintProcessor(u"TovProc"));
  EXPECT_FALSE(fs::exists(target + "/libtovproc.so"));
  // A name with a path in it is refused, since it would lead out of the print processor folder.
  EXPECT_FALSE(InstallPrintProcessor(u"..\\tovproc"));
}

TEST(ClientConnection, TheRule) {
  struct Case {
    const char16_t* queue;
    const char16_t* port;
    bool cluster, ipp, client;
  } cases[] = {
      {u"\\\\CSR|server\\q", u"TS001", true, true, true},  // whatever the port
      {u"\\\\server\\q", u"IP_10.0.0.1", false, false, true},
      {u"Local", u"IP_10.0.0.1", false, false, false},
      {u"\\\\server\\q", u"IP_10.0.0.1", true, false, false},
      {u"\\\\server\\q", u"TS001", false, false, false},
      {u"\\\\server\\q", u"CTX1", false, false, false},
      {u"\\\\server\\q", u"http://server/printers/q", false, false, false},
      {u"\\\\server\\q", u"x https://server/q", false, false, false},
      {u"\\\\server\\q", u"IP_10.0.0.1", false, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsClientConnectionName(c.queue, c.port, c.cluster, c.ipp), c.client)
        << platform::ToUtf8(c.queue) << " " << platform::ToUtf8(c.port);
}

TEST_F(Siblings, HybridPathMarkAndItsReaders) {
  EXPECT_FALSE(IsHybridPathSupported(printer_));
  // Zero is the success code here, and the mark is written as the text "1", read back below as
  // REG_SZ.
  EXPECT_EQ(MarkHybridPathSupport(queue_.name().c_str()), 0);
  DWORD type = 0, needed = 0;
  char16_t text[8] = {};
  ASSERT_EQ(GetPrinterDataW(printer_, u"HybridPathSupported", &type, reinterpret_cast<BYTE*>(text), sizeof text,
                            &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(std::u16string(text), u"1");
  EXPECT_TRUE(IsHybridPathSupported(printer_));  // the text is seen, not only a DWORD
  // The same value name can also hold a number, so the reader has to accept a DWORD of 1 as well
  // as the text.
  DWORD one = 1;
  SetPrinterDataW(printer_, u"HybridPathSupported", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  EXPECT_TRUE(IsHybridPathSupported(printer_));
}

// A driver whose only INI names the module in capitals.
class SiblingsUpperCaseIni : public Siblings {
 protected:
  // This package lists neither the resource modules nor the bidi installer, so both lookups among
  // the dependent files fail.
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"Tessly Capital Driver", "sibling_upper.ini");
    package.dataFile.clear();
    package.dependentFiles = {u"sibling_upper.ini"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
};

TEST_F(SiblingsUpperCaseIni, WithoutResourceModulesThePlugInServes) {
  CJXPrintUI ui;
  ui.LoadComponentModules(printer_);
  EXPECT_EQ(ui.stringModule(), nullptr);
  // With no UI resource module to load, the plug-in's own module takes its place, while the string
  // module stays null.
  EXPECT_EQ(ui.uiResourceModule(), UIModuleHandle());
}

// A driver that ships both resource modules.
class SiblingsWithResources : public Siblings {
 protected:
  tovtest::QueueSetup Setup() const override {
    platform::DriverPackage package = tovtest::DataPackage(u"Tessly Resource Driver", "sibling_upper.ini");
    package.dataFile.clear();
    package.dependentFiles = {u"sibling_upper.ini", u"tovsib01.dll", u"tovuires.dll"};
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Package(package);
  }
};

TEST_F(SiblingsWithResources, BothResourceModulesAreLoadedOnce) {
  CJXPrintUI ui;
  ui.LoadComponentModules(printer_);
  const HMODULE strings = ui.stringModule();
  const HMODULE resources = ui.uiResourceModule();
  ASSERT_NE(strings, nullptr);
  ASSERT_NE(resources, nullptr);
  EXPECT_NE(resources, UIModuleHandle());
  // The tree view must get the very handle that was loaded, as it loads its strings from there.
  EXPECT_EQ(ui.treeView().resourceModule(), strings);
  ui.LoadComponentModules(printer_);
  EXPECT_EQ(ui.stringModule(), strings);
  EXPECT_EQ(ui.uiResourceModule(), resources);
}

TEST_F(SiblingsUpperCaseIni, TheHybridModuleNamedInCapitalsIsNoMark) {
  // Zero comes back although nothing was marked. The return value therefore does not tell whether
  // the queue supports hybrid paths; IsHybridPathSupported does.
  EXPECT_EQ(MarkHybridPathSupport(queue_.name().c_str()), 0);
  EXPECT_FALSE(IsHybridPathSupported(printer_));
  // Without the installer among the dependent files nothing is called.
  EXPECT_FALSE(InstallBidiComponentsForPrinter(queue_.name().c_str(), printer_));
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(Siblings, OnlyTheDriversOwnConfigurationFileIsDeleted) {
  const std::u16string folder = QueueConfigFolder();
  ASSERT_FALSE(folder.empty());
  const std::string linuxFolder = platform::MapWindowsPath(folder).value();
  fs::create_directories(linuxFolder);
  const std::string other = platform::MapWindowsPath(u"C:\\Other").value();
  fs::create_directories(other);
  // Three files are laid out: the one that may go, one in the right folder with a percent sign in
  // its name, and one of the right name in another folder.
  std::ofstream(linuxFolder + "/JXQUEUE.cfg") << "x";
  std::ofstream(linuxFolder + "/JX%s.cfg") << "x";
  std::ofstream(other + "/JXQUEUE.cfg") << "x";
  const std::string ansiFolder = platform::ToUtf8(folder);

  SetConfigFile("C:\\Other\\JXQUEUE.cfg");
  EXPECT_FALSE(DeleteQueueConfigFile(printer_));
  // This path begins with the right folder and leaves it again through "..", so comparing the
  // beginning of the text is not enough.
  SetConfigFile(ansiFolder + "\\..\\..\\Other\\JXQUEUE.cfg");
  EXPECT_FALSE(DeleteQueueConfigFile(printer_));
  EXPECT_TRUE(fs::exists(other + "/JXQUEUE.cfg"));
  SetConfigFile(ansiFolder + "\\JX%s.cfg");
  EXPECT_FALSE(DeleteQueueConfigFile(printer_));
  EXPECT_TRUE(fs::exists(linuxFolder + "/JX%s.cfg"));
  SetConfigFile(ansiFolder + "\\JXQUEUE.cfg");
  // Folder and file name both fit here, so this is the single call of the test that deletes.
  EXPECT_TRUE(DeleteQueueConfigFile(printer_));
  EXPECT_FALSE(fs::exists(linuxFolder + "/JXQUEUE.cfg"));
}

TEST(SharedFolder, ItsAccessListIsSet) {
  tovtest::TempRoot root;
  std::u16string folder;
  ASSERT_TRUE(GetSharedDataFolder(folder));
  // The last 16 characters are the backslash and the 15 of the folder's name.
  EXPECT_EQ(folder.substr(folder.size() - 16), u"\\Morvane-Tessaly");
  EXPECT_FALSE(SetSharedFolderSecurity(folder));  // not there yet
  fs::create_directories(platform::MapWindowsPath(folder).value());
  ASSERT_TRUE(SetSharedFolderSecurity(folder));
  EXPECT_EQ(platform::RecordedFileDacl(folder), kSharedFolderSddl);
  struct stat st;
  ASSERT_EQ(stat(platform::MapWindowsPath(folder).value().c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits. 01777 is full access for everybody
  // plus the sticky bit.
  EXPECT_EQ(st.st_mode & 07777, 01777u);  // users add, only owners remove
}

TEST_F(Siblings, InstallationUnderWay) {
  // No InstallationComplete value is set yet, and that counts as not installing. In spite of its
  // name, the value 1 makes the function report an installation under way, and 0 does not.
  EXPECT_TRUE(IsNotInstallingNow(printer_));
  for (DWORD value : {1u, 0u}) {
    SetPrinterDataW(printer_, u"InstallationComplete", REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
    EXPECT_EQ(IsNotInstallingNow(printer_), value != 1) << value;
  }
}

}  // namespace

}  // namespace sibling_components_test
