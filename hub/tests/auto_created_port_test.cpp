// The device address of a queue the system made for a client's printer:
// from the client's "print$\tovsib29.cfg" (written by Python's configparser
// as the client's installation would), from the client's printer list, or
// after the user connects the client's share; and the rules that keep the
// client-given names from reaching anything but the client's share.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binding/binding_services.h"
#include "hub/auto_created_connection.h"
#include "hub/printing_extension.h"
#include "hub/registry_cache.h"
#include "hub/volatile_store.h"
#include "hub_test_registry.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/user_test.h"
#include "test_queue.h"
#include "ui_test.h"
#include "win32/windows.h"

namespace auto_created_port_test {

using hub::binding::FindAutoCreatedClientPort;

// Keeps one byte per UTF-16 unit, which is enough for the ASCII table values it labels in the
// traces.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A file that cannot be opened reads as "", so a missing cache file and an empty one look the same
// to the caller.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AutoCreatedNames, TheClientAndOwnNameComeFromTheQueuesNameAndOnlyAComputerNameIsTaken) {
  struct Name {
    const char16_t* printer;
    // The split and the check are separate steps: "Laser (PC7)" still yields the client "\\(PC7",
    // and only IsClientComputerName turns it down.
    const char16_t* client;
    const char16_t* own;
    bool computer;
  } names[] = {
      {u"Laser (from PC7)", u"\\\\PC7", u"Laser", true},
      {u"Hall Printer (from pc-12.lab.example)", u"\\\\pc-12.lab.example", u"Hall Printer", true},
      {u"Laser", u"", u"Laser", false},
      {u"Laser (PC7)", u"\\\\(PC7", u"Laser", false},
      {u"Laser (from ..)", u"\\\\..", u"Laser", false},
      {u"Laser (from a..b)", u"\\\\a..b", u"Laser", false},
      {u"Laser (from PC7$)", u"\\\\PC7$", u"Laser", false},
      {u"Laser (from -x)", u"\\\\-x", u"Laser", false},
      {u"Laser (from C:)", u"\\\\C:", u"Laser", false},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(Narrow(n.printer));
    EXPECT_EQ(hub::binding::ClientOfAutoCreatedName(n.printer), n.client);
    EXPECT_EQ(hub::binding::OwnNameOfAutoCreatedName(n.printer), n.own);
    EXPECT_EQ(hub::binding::IsClientComputerName(n.client), n.computer);
  }
  // This line and the next pin the limit for one label: 63 characters pass, 64 do not.
  EXPECT_FALSE(hub::binding::IsClientComputerName(u"\\\\" + std::u16string(64, u'a'))) << "a label of 64";
  EXPECT_TRUE(hub::binding::IsClientComputerName(u"\\\\" + std::u16string(63, u'a')));
  EXPECT_FALSE(hub::binding::IsClientComputerName(u"\\\\PC7\\print$"));

  // "creg" names a file directly in the client's share, nothing else.
  const std::u16string share = u"\\\\PC7\\print$";
  struct File {
    const char16_t* value;
    // An empty result means the value was refused. An accepted one carries the share's own
    // spelling: "\\pc7\PRINT$\laser.creg" comes back under "\\PC7\print$".
    const char16_t* file;
  } files[] = {
      {u"laser.creg", u"\\\\PC7\\print$\\laser.creg"},
      {u"\\\\pc7\\PRINT$\\laser.creg", u"\\\\PC7\\print$\\laser.creg"},
      {u"", u""},
      {u"..", u""},
      {u". .", u""},
      {u"..\\secret.creg", u""},
      {u"sub\\laser.creg", u""},
      {u"C:\\Windows\\laser.creg", u""},
      {u"\\\\other\\print$\\laser.creg", u""},
      {u"\\\\PC7\\print$\\..\\laser.creg", u""},
      {u"a/b.creg", u""},
      {u"*.creg", u""},
  };
  for (const File& f : files) {
    SCOPED_TRACE(Narrow(f.value));
    EXPECT_EQ(hub::binding::ClientShareFile(share, f.value), f.file);
  }
}

// Gives each test a queue named "Laser (from PC7)" in a fresh root, with helpers that play the
// client's side and read back what a lookup left behind.
class AutoCreatedTest : public tovtest::UiTest {
 protected:
  void SetUp() override {
    platform::SetCurrentUser(tovtest::kAdminUser);
    hub::SetHubServices(&services_);
    // The queue's name is the real input of these tests: it yields the client "\\PC7" and the own
    // name "Laser", which selects the section or the printer there.
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup().User(tovtest::kAdminUser).Queue(u"Laser (from PC7)")));
    printer_ = queue_.printer();
  }
  void TearDown() override {
    hub::ShutdownPrintingExtensions();
    // The hub holds a bare pointer to services_, which dies with the fixture, so it is cleared
    // here, after the extensions that may use it are shut down.
    hub::SetHubServices(nullptr);
    platform::ClearMessageBoxes();
    platform::SetModalDialogHook({});
    UiTest::TearDown();
  }
  // The client's print$ share; its Linux folder.
  std::string Share(DWORD refusal) {
    // A refusal of 0 leaves the share open; another code is the error that connecting meets.
    // EXPECT_EQ is used because ASSERT_EQ cannot stand in a function that returns a value.
    std::string folder;
    EXPECT_EQ(platform::AddNetworkShare(u"PC7", u"print$", refusal, &folder), DWORD(ERROR_SUCCESS));
    return folder;
  }
  // The configuration file as the client's installation writes it.
  void WriteConfig(const std::string& folder, const std::string& arguments) {
    // The arguments go through the shell as they are, so a value with spaces or backslashes needs
    // its own single quotes, as in 'model=JX Office 5'.
    ASSERT_EQ(tovtest::RunShell("python3 '" + tovtest::DataFile("client_config.py") + "' '" + folder +
                                "/tovsib29.cfg' " + arguments),
              0);
  }
  // Returns "<absent>" for a missing value or one of another type, which keeps those apart from a
  // stored empty string.
  std::u16string Stored() {
    DWORD type = 0;
    std::vector<BYTE> data = tovtest::PrinterDataBytes(printer_, nullptr, u"QuesAutoCreatedClientPort", &type);
    if (data.empty() || type != REG_SZ) return u"<absent>";
    return std::u16string(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2 - 1);
  }
  // The cache names its files by Windows path, while Read and std::remove need the Linux one. The
  // name is sanitized first because "FILE:" holds a colon, which a Windows file name cannot.
  std::string CacheFile(const std::u16string& name) {
    auto path = platform::MapWindowsPath(QPrint::RegistryCache().GetFileName(QPrint::SanitizeCacheName(name)));
    return path ? *path : std::string();
  }
  // Removes both traces of a lookup, so that a result seen in one case cannot be left over from
  // the case before. Finding nothing to remove is fine, so the return values are ignored.
  void Forget() {
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"QuesAutoCreatedClientPort"));
    std::remove(CacheFile(u"FILE:JX Office 5").c_str());
  }

  // Declared first, so it is destroyed last and the root outlives the queue and the services.
  tovtest::TempRoot root_;
  hub::binding::BindingServices services_;
  tovtest::TestQueue queue_;
  // Borrowed from queue_; the fixture does not close it.
  HANDLE printer_ = nullptr;
};

TEST_F(AutoCreatedTest, TheClientsConfigurationGivesTheAddressAndTheRegistryCache) {
  const std::string folder = Share(0);
  std::ofstream(folder + "/laser.creg", std::ios::binary) << "cache records";
  // A file outside the share for the climbing "creg" path to aim at; its text must not turn up in
  // the cache.
  std::ofstream(root_.path() + "/drive_c/secret.creg", std::ios::binary) << "not the client's";
  struct Case {
    const char* name;
    std::string config;  // arguments of client_config.py
    // True does not promise an address: with the cache alone the lookup succeeds and stores no
    // port. It is false when the file has no section for "Laser".
    bool result;
    const char16_t* stored;
    bool imported;
  } cases[] = {
      {"address and cache", "Other port=10.0.0.9 -- Laser 'model=JX Office 5' creg=laser.creg port=10.1.2.3", true,
       u"10.1.2.3", true},
      {"the cache alone", "Laser 'model=JX Office 5' creg=laser.creg", true, u"<absent>", true},
      {"a cache outside the share", "Laser 'model=JX Office 5' 'creg=..\\..\\..\\drive_c\\secret.creg' port=10.1.2.4",
       true, u"10.1.2.4", false},
      {"another printer's section", "Other port=10.0.0.9", false, u"<absent>", false},
      {"no INI file at all", "--garbage", false, u"<absent>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Forget();
    WriteConfig(folder, c.config);
    std::u16string address;
    EXPECT_EQ(FindAutoCreatedClientPort(printer_, address), c.result);
    EXPECT_EQ(Stored(), c.stored);
    if (c.imported)
      EXPECT_EQ(Read(CacheFile(u"FILE:JX Office 5")), "cache records");
    else
      EXPECT_EQ(Read(CacheFile(u"FILE:JX Office 5")), "");
  }

  // Through the hub's seam, as the policy step after the first job asks.
  Forget();
  WriteConfig(folder, "Laser port=10.1.2.3");
  // This form hands back no address, so the stored value is the only place to see what was found.
  EXPECT_TRUE(services_.FindAutoCreatedClientPort(printer_));
  EXPECT_EQ(Stored(), u"10.1.2.3");

  // Without a file the client's printer of that name gives its port.
  Forget();
  std::remove((folder + "/tovsib29.cfg").c_str());
  // The client's printer is "laser" in lower case while the queue's own name is "Laser", so the
  // match must ignore case. The port name is taken whole, with its "IP_" prefix.
  ASSERT_EQ(platform::AddConnection(u"\\\\PC7", u"laser", queue_.driver(), u"IP_10.9.9.9"), DWORD(ERROR_SUCCESS));
  std::u16string address;
  EXPECT_TRUE(FindAutoCreatedClientPort(printer_, address));
  EXPECT_EQ(address, u"IP_10.9.9.9");
  EXPECT_EQ(Stored(), u"IP_10.9.9.9");
  // The journal is not reset within this test, so this covers the failed lookups above as well.
  EXPECT_TRUE(platform::ui::Journal().empty()) << "no prompt: " << platform::ui::JournalText();
}

TEST_F(AutoCreatedTest, ARefusedShareAsksForAnAccountOnlyWhenTheSettingSaysSoAndIsReadAgainAfterIt) {
  // The file is written through the Linux folder, past the refusal, so it is there from the start
  // and only access to the share is lacking.
  WriteConfig(Share(ERROR_ACCESS_DENIED), "Laser port=10.1.2.3");
  // No "AutoCreatePrompt": no dialog, and nothing else names the device.
  std::u16string address;
  EXPECT_FALSE(FindAutoCreatedClientPort(printer_, address));
  EXPECT_EQ(Stored(), u"<absent>");
  EXPECT_TRUE(platform::ui::Journal().empty()) << platform::ui::JournalText();

  // Set, and the person cancels: no further try.
  hubtest::SetDword(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"AutoCreatePrompt", 1);
  Script("dialog id=106 : click IDCANCEL\n");
  std::u16string shown;
  // The hook runs while the dialog is open, the only time its text can be read. It refers to a
  // local and stays set until TearDown, so it also runs for the second dialog.
  platform::SetModalDialogHook([&](HWND hwnd) {
    char16_t text[256] = {};
    GetDlgItemTextW(hwnd, 1028, text, 256);
    shown = text;
  });
  EXPECT_FALSE(FindAutoCreatedClientPort(printer_, address));
  // The dialog names the client's printer, not the print$ share that is actually connected.
  EXPECT_EQ(shown, u"\\\\PC7\\Laser");
  EXPECT_EQ(Stored(), u"<absent>");
  // This also empties the journal, so the count at the end leaves out the cancelled dialog.
  for (auto& problem : platform::ui::ResetForTest()) ADD_FAILURE() << problem;

  // Connected through the dialog: the file is read again in the same call.
  Script("dialog id=106 : type 1026 \"anna\"; type 1027 \"s3cret\"; click IDOK\n");
  EXPECT_TRUE(FindAutoCreatedClientPort(printer_, address));
  EXPECT_EQ(address, u"10.1.2.3");
  EXPECT_EQ(Stored(), u"10.1.2.3");
  const std::string journal = platform::ui::JournalText();
  // The journal doubles backslashes, so "\\PC7\print$" is searched for with four and then two of
  // them, each doubled again in the literal.
  EXPECT_NE(journal.find("WNetAddConnection3\" text=\"\\\\\\\\PC7\\\\print$\""), std::string::npos) << journal;
  // The typed password must not reach the journal.
  EXPECT_EQ(journal.find("s3cret"), std::string::npos);
  size_t dialogs = 0;
  for (const auto& e : platform::ui::Journal()) dialogs += e.kind == platform::ui::Kind::Dialog && e.id == 106;
  // One dialog for the whole successful call: the second read of the file does not ask again.
  EXPECT_EQ(dialogs, 1u);
}

}  // namespace auto_created_port_test
