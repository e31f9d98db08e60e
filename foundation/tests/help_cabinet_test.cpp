#include "foundation/help_cabinet.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/queue_registration.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/windows.h"

namespace help_cabinet_test {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A driver whose dependent files include a cabinet made by gcab from the given
// help files, and an open queue using it.
struct HelpQueue {
  tovtest::TestQueue queue;
  HANDLE printer = nullptr;  // the queue's handle, owned by `queue`
  std::string cabinet;  // the installed cabinet (Linux path)

  HelpQueue(const tovtest::TempRoot& root, const std::vector<std::pair<std::string, std::string>>& files,
            std::vector<std::u16string> extraDependents = {}) {
    std::string work = root.path() + "/cabwork";
    mkdir(work.c_str(), 0700);
    std::string names;
    for (const auto& [name, content] : files) {
      std::ofstream(work + "/" + name, std::ios::binary) << content;
      names += " '" + name + "'";
    }
    EXPECT_EQ(tovtest::RunShell("cd '" + work + "' && gcab -c -z help.cab" + names + " >/dev/null 2>&1"), 0);
    platform::DriverPackage package;
    package.name = u"Help Driver";
    package.dependentFiles = {u"help.cab"};
    for (auto& d : extraDependents) package.dependentFiles.push_back(d);
    package.sourceFiles = {work + "/help.cab"};
    EXPECT_TRUE(queue.Install(tovtest::QueueSetup().Package(package).Queue(u"Help").WithoutDefaults()));
    printer = queue.printer();
    cabinet = *platform::MapWindowsPath(platform::DriverDirectory() + u"\\help.cab");
  }
  ~HelpQueue() {
    queue.Close();
    platform::store::CloseThreadConnection();
  }
};

std::u16string TempDir() {
  char16_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return dir;
}

std::string Linux(const std::u16string& windowsPath) { return platform::MapWindowsPath(windowsPath).value_or(""); }

// Gives `path` the last-write time of `like`, moved by `offset` seconds.
void SetMtimeLike(const std::string& path, const std::string& like, time_t offset) {
  struct stat st {};
  ASSERT_EQ(stat(like.c_str(), &st), 0);
  timespec t = st.st_mtim;
  t.tv_sec += offset;
  timespec times[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t Mtime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim.tv_sec;
}

}  // namespace

TEST(HelpCabinet, LocalizedNamesAndLanguageCodes) {
  struct Case {
    const char16_t* templ;
    LANGID language;
    const char16_t* name;
  } cases[] = {
      {u"name_XX_.chm", 0x040C, u"nameFR.chm"},
      {u"name_XX_.chm", 0x0407, u"nameDE.chm"},
      {u"plain.chm", 0x040C, u"plain.chm"},
      {u"a_XX_b_ignored", 0x0411, u"aJAb"},
      {u"h_XX_.chm", 0x040F, u"hEN.chm"},  // Icelandic is not listed
      {u"h_XX_.chm", 0x0C04, u"hHT.chm"},  // Chinese (Hong Kong)
      {u"h_XX_.chm", 0x1004, u"hHC.chm"},  // Chinese (Singapore)
      {u"h_XX_.chm", 0x041A, u"hHR.chm"},
      {u"h_XX_.chm", 0x0C1A, u"hSR.chm"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<char16_t[]> name(BuildLocalizedFileName(c.templ, c.language));
    ASSERT_TRUE(name);
    EXPECT_EQ(std::u16string(name.get()), c.name) << platform::ToUtf8(c.templ) << " " << c.language;
  }
  EXPECT_EQ(BuildLocalizedFileName(nullptr, 1033), nullptr);
}

TEST(HelpCabinet, ExtractsTheUsersLanguageAndKeepsAFreshCopy) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x0407);
  HelpQueue q(root, {{"helpDE.chm", "german help"}, {"helpEN.chm", "english help"}});
  char16_t path[MAX_PATH] = {};
  ASSERT_EQ(ExtractHelpFileFromCabinet(q.printer, u"HELP.CAB", u"help_XX_.chm", path), 1);
  EXPECT_EQ(std::u16string(path), TempDir() + u"helpDE.chm");
  std::string target = Linux(path);
  EXPECT_EQ(ReadAll(target), "german help");
  EXPECT_EQ(Mtime(target), Mtime(q.cabinet)) << "stamped with the cabinet's time";

  // Same time as the cabinet: used as it is.
  std::ofstream(target, std::ios::binary) << "edited";
  SetMtimeLike(target, q.cabinet, 0);
  ASSERT_EQ(ExtractHelpFileFromCabinet(q.printer, u"help.cab", u"help_XX_.chm", path), 1);
  EXPECT_EQ(ReadAll(target), "edited");
  // A second older: unpacked again.
  SetMtimeLike(target, q.cabinet, -1);
  ASSERT_EQ(ExtractHelpFileFromCabinet(q.printer, u"help.cab", u"help_XX_.chm", path), 1);
  EXPECT_EQ(ReadAll(target), "german help");

  EXPECT_EQ(ExtractHelpFileFromCabinet(q.printer, u"other.cab", u"help_XX_.chm", path), 0);
  EXPECT_EQ(ExtractHelpFileFromCabinet(nullptr, u"help.cab", u"help_XX_.chm", path), 0);
  EXPECT_EQ(ExtractHelpFileFromCabinet(q.printer, u"help.cab", u"help_XX_.chm", nullptr), 0);
}

TEST(HelpCabinet, FallsBackToEnglishAlsoWhenAStaleCopyCannotBeRenewed) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x040C);
  HelpQueue q(root, {{"helpDE.chm", "german help"}, {"helpEN.chm", "english help"}});
  // A stale French copy whose renewal fails (the cabinet has no French file).
  std::string stale = Linux(TempDir() + u"helpFR.chm");
  std::ofstream(stale, std::ios::binary) << "old french";
  SetMtimeLike(stale, q.cabinet, -100);

  char16_t path[MAX_PATH] = {};
  ASSERT_EQ(ExtractHelpFileFromCabinet(q.printer, u"help.cab", u"help_XX_.chm", path), 1);
  EXPECT_EQ(std::u16string(path), TempDir() + u"helpEN.chm");
  EXPECT_EQ(ReadAll(Linux(path)), "english help");

  // Nothing for the language nor in English: 0.
  EXPECT_EQ(ExtractHelpFileFromCabinet(q.printer, u"help.cab", u"guide_XX_.chm", path), 0);
}

TEST(HelpCabinet, NamesThatCouldLeaveTheTemporaryFolderAreRefused) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x0409);
  HelpQueue q(root, {{"helpEN.chm", "english help"}, {"evilEN.chm", "payload"}});
  for (const char16_t* templ : {u"..\\evil_XX_.chm", u"sub\\evil_XX_.chm", u"sub/evil_XX_.chm",
                                u"C:evil_XX_.chm", u"..", u"evil_XX_..chm"}) {
    char16_t path[MAX_PATH] = {};
    EXPECT_EQ(ExtractHelpFileFromCabinet(q.printer, u"help.cab", templ, path), 0) << platform::ToUtf8(templ);
    EXPECT_EQ(path[0], 0);
  }
  struct stat st {};
  EXPECT_NE(stat(Linux(TempDir() + u"..\\evilEN.chm").c_str(), &st), 0);
}

TEST(HelpCabinet, LegacyHelpNameNeedsTheHelpModuleAmongTheDriversFiles) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x0407);
  {
    HelpQueue q(root, {{"helpEN.chm", "x"}}, {u"tovsib01.dll"});
    char16_t* path = nullptr;
    ASSERT_EQ(GetLegacyHelpFilePath(q.printer, &path), 1);
    std::unique_ptr<char16_t[]> owned(path);
    EXPECT_EQ(std::u16string(path), TempDir() + u"TOVDEB01.HLP");
  }
}

TEST(HelpCabinet, NoLegacyHelpWithoutTheModule) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x0407);
  HelpQueue q(root, {{"helpEN.chm", "x"}});
  char16_t* path = reinterpret_cast<char16_t*>(1);
  EXPECT_EQ(GetLegacyHelpFilePath(q.printer, &path), 0);
  EXPECT_EQ(path, nullptr);
}

TEST(HelpCabinet, ResourceDataFilesWaitForTheFinishedInstallation) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x0409);
  HelpQueue q(root, {{"helpEN.chm", "help"}, {"colorsEN.dat", "colours"}});
  std::vector<std::u16string> names = {u"help.cab", u"help_XX_.chm", u"colors_XX_.dat"};
  EXPECT_FALSE(ExtractResourceDataFile(q.printer, names, 3)) << "installation not complete";
  DWORD done = 1;
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Help"), &admin, &all));
  ASSERT_EQ(SetPrinterDataW(admin, u"InstallationComplete", REG_DWORD, reinterpret_cast<LPBYTE>(&done), 4),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(admin);
  EXPECT_TRUE(ExtractResourceDataFile(q.printer, names, 3));
  EXPECT_EQ(ReadAll(Linux(TempDir() + u"colorsEN.dat")), "colours");
  EXPECT_TRUE(ExtractResourceDataFile(q.printer, names, 2));
  EXPECT_EQ(ReadAll(Linux(TempDir() + u"helpEN.chm")), "help");
  EXPECT_FALSE(ExtractResourceDataFile(q.printer, {u"help.cab", u""}, 2));
}

TEST(HelpCabinet, PrintingHelpOnlyFromABoundSheet) {
  tovtest::TempRoot root;
  HelpQueue q(root, {{"helpEN.chm", "help"}});
  struct Recorder : IProductHelpLauncher {
    int calls = 0;
    bool Launch(const std::u16string&, const std::vector<std::u16string>&) override { return ++calls, true; }
  } recorder;
  FeatureOptions help{{u"RegPath", u"DOCUIHELP"}, {u"Help", u"Guide"}};
  std::u16string key;
  ASSERT_EQ(GetPrintingHelpRegistryPath(q.printer, help, key), 1);
  std::string program = Linux(u"C:\\Help\\guide.exe");
  mkdir(Linux(u"C:\\Help").c_str(), 0755);
  std::ofstream(program) << "x";
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  std::u16string command = u"C:\\Help\\guide.exe /open:";
  RegSetValueExW(h, u"ProductHelp", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD((command.size() + 1) * 2));
  RegCloseKey(h);
  EXPECT_FALSE(DisplayPrintingHelp(q.printer, false, help, recorder));
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_TRUE(DisplayPrintingHelp(q.printer, true, help, recorder));
  EXPECT_EQ(recorder.calls, 1);
}

}  // namespace help_cabinet_test
