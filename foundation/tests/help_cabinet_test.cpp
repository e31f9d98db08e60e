#include "foundation/help_cabinet.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/jx_common.h"
#include "foundation/queue_registration.h"
#include "null_core_helper.h"
#include "platform/paths.h"
#include "platform/spooler_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_queue.h"
#include "win32/unidrv_ui.h"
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

void MarkInstalled(const char16_t* queue) {
  DWORD done = 1;
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(queue), &admin, &all));
  ASSERT_EQ(SetPrinterDataW(admin, u"InstallationComplete", REG_DWORD, reinterpret_cast<LPBYTE>(&done), 4),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(admin);
}

char16_t** NewList(const std::vector<std::u16string>& texts) {
  char16_t** list = NewTextList(int32_t(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) list[i] = NewListText(texts[i].c_str());
  return list;
}

// A sheet's core helper over a queue that knows one feature with the given
// option keywords and display names, bound to a sheet or not.
class OneFeatureCore : public foundationtest::NullCoreHelper {
 public:
  OneFeatureCore(HANDLE printer, std::u16string feature, std::vector<std::u16string> keywords,
                 std::vector<std::u16string> names, bool bound)
      : printer_(printer), feature_(std::move(feature)), keywords_(std::move(keywords)), names_(std::move(names)),
        bound_(bound) {}
  int GetFeatureItem(JXFeatureArg f, _OPTITEM** item, int32_t, uint32_t) override {
    if (!Known(f)) return kCoreFailed;
    *item = &item_;
    return kCoreOk;
  }
  int EnumOptions(JXFeatureArg f, char16_t*** out, int32_t* count, int32_t, uint32_t) override {
    if (!Known(f)) return kCoreFailed;
    *out = NewList(keywords_);
    *count = int32_t(keywords_.size());
    return kCoreOk;
  }
  int EnumOptionDisplayNames(JXFeatureArg f, char16_t*** out, int32_t* count, uint32_t) override {
    if (!Known(f)) return kCoreFailed;
    *out = NewList(names_);
    *count = int32_t(names_.size());
    return kCoreOk;
  }
  HANDLE GetPrinterHandle() override { return printer_; }
  _OEMCUIPPARAM* GetPropertySheetParam() override { return bound_ ? &param_ : nullptr; }

 private:
  bool Known(JXFeatureArg f) const { return reinterpret_cast<uintptr_t>(f) >= 256 && feature_ == f; }
  HANDLE printer_;
  std::u16string feature_;
  std::vector<std::u16string> keywords_, names_;
  bool bound_;
  _OPTITEM item_{};
  _OEMCUIPPARAM param_{};
};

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

// The sheets' own object unpacks the resource data files its description
// names: the document properties' feature for kind 1, the printer
// properties' for any other kind; the first file and the second each by
// their own call, and nothing before the installation has finished.
TEST(HelpCabinet, TheSheetObjectUnpacksTheResourceDataFilesItsDescriptionNames) {
  tovtest::TempRoot root;
  platform::SetUILanguage(0x0409);
  HelpQueue q(root, {{"docEN.dat", "document data"}, {"docextraEN.dat", "document extra"},
                     {"prnEN.dat", "printer data"}, {"prnextraEN.dat", "printer extra"}});
  struct Case {
    const char* name;
    int kind;
    const char16_t* feature;
    bool secondary;
    std::vector<std::u16string> names;
    const char16_t* expected;  // the file unpacked, or null
    const char* content;
  } cases[] = {
      {"document, first", 1, u"JXDocPropResourceData", false, {u"help.cab", u"doc_XX_.dat", u"docextra_XX_.dat"},
       u"docEN.dat", "document data"},
      {"document, second", 1, u"JXDocPropResourceData", true, {u"help.cab", u"doc_XX_.dat", u"docextra_XX_.dat"},
       u"docextraEN.dat", "document extra"},
      {"printer, first", 2, u"JXPrnPropResourceData", false, {u"help.cab", u"prn_XX_.dat", u"prnextra_XX_.dat"},
       u"prnEN.dat", "printer data"},
      {"printer, second", 5, u"JXPrnPropResourceData", true, {u"help.cab", u"prn_XX_.dat", u"prnextra_XX_.dat"},
       u"prnextraEN.dat", "printer extra"},
      {"the other kind's feature", 2, u"JXDocPropResourceData", false,
       {u"help.cab", u"doc_XX_.dat", u"docextra_XX_.dat"}, nullptr, nullptr},
      {"no second file named", 1, u"JXDocPropResourceData", true, {u"help.cab", u"doc_XX_.dat"}, nullptr, nullptr},
  };
  auto run = [](CJXCommon& common, const Case& c, IJXCoreUIHelper* core) {
    if (c.secondary) common.ExtractSecondaryResourceFile(c.kind, core);
    else common.ExtractResourceDataFile(c.kind, core);
  };
  auto clear = [] {
    for (const char16_t* f : {u"docEN.dat", u"docextraEN.dat", u"prnEN.dat", u"prnextraEN.dat"})
      unlink(Linux(TempDir() + f).c_str());
  };
  struct stat st {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    CJXCommon common;
    OneFeatureCore core(q.printer, c.feature, std::vector<std::u16string>(c.names.size(), u"opt"), c.names, true);
    run(common, c, &core);
    const char16_t* wanted = c.expected ? c.expected : u"docEN.dat";
    EXPECT_NE(stat(Linux(TempDir() + wanted).c_str(), &st), 0) << "nothing before the installation finished";
  }
  MarkInstalled(u"Help");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    CJXCommon common;
    OneFeatureCore core(q.printer, c.feature, std::vector<std::u16string>(c.names.size(), u"opt"), c.names, true);
    run(common, c, &core);
    run(common, c, nullptr);
    if (c.expected) {
      EXPECT_EQ(ReadAll(Linux(TempDir() + c.expected)), c.content);
    } else {
      for (const char16_t* f : {u"docEN.dat", u"docextraEN.dat", u"prnEN.dat", u"prnextraEN.dat"})
        EXPECT_NE(stat(Linux(TempDir() + f).c_str(), &st), 0) << platform::ToUtf8(f);
    }
  }
  clear();
}

// The sheet object's product help reads the help options through its
// feature list and starts only for a helper bound to a sheet.
TEST(HelpCabinet, TheSheetObjectStartsThePrintingHelpOnlyForABoundHelper) {
  tovtest::TempRoot root;
  HelpQueue q(root, {{"helpEN.chm", "help"}});
  struct Recorder : IProductHelpLauncher {
    std::vector<std::u16string> arguments;
    int calls = 0;
    bool Launch(const std::u16string&, const std::vector<std::u16string>& args) override {
      arguments = args;
      return ++calls, true;
    }
  } recorder;
  const std::vector<std::u16string> keywords = {u"RegPath", u"DOCUIHELP"}, names = {u"Help", u"Guide"};
  std::u16string key;
  ASSERT_EQ(GetPrintingHelpRegistryPath(q.printer, FeatureOptions{keywords, names}, key), 1);
  mkdir(Linux(u"C:\\Help").c_str(), 0755);
  std::ofstream(Linux(u"C:\\Help\\guide.exe")) << "x";
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  std::u16string command = u"C:\\Help\\guide.exe /open:";
  RegSetValueExW(h, u"ProductHelp", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD((command.size() + 1) * 2));
  RegCloseKey(h);
  {
    CJXCommon common;
    OneFeatureCore unbound(q.printer, u"JXDisplayPrintingHelp", keywords, names, false);
    common.DisplayPrintingHelp(&unbound, &recorder);
    common.DisplayPrintingHelp(nullptr, &recorder);
    EXPECT_EQ(recorder.calls, 0);
  }
  CJXCommon common;
  OneFeatureCore bound(q.printer, u"JXDisplayPrintingHelp", keywords, names, true);
  common.DisplayPrintingHelp(&bound, &recorder);
  EXPECT_EQ(recorder.calls, 1);
  HKEY gone = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &gone) == ERROR_SUCCESS) {
    RegDeleteValueW(gone, u"ProductHelp");
    RegCloseKey(gone);
  }
}

}  // namespace help_cabinet_test
