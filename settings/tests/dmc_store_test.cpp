/*
 * Checks how an administrator's configuration is found for a printer queue, read through a helper
 * library and turned into lists of features and settings. Most tests build a queue inside a
 * temporary root, open a printer handle on it and pass that handle to the code under test. A
 * configuration has to be opened before its features are enumerated, and enumerated before they
 * can be counted or looked up. Other tests cover single values kept in the queue's data, short
 * printer names and the job identifier inside an expanded settings block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/spooler_admin.h"
#include "platform/text.h"
#include "settings/preconfig/dmc_store.h"
#include "settings/devmode/private_devmode.h"
#include "test_root.h"
#include "win32/windows.h"

namespace dmc_store_test {

namespace {

// A line reads context/feature[name]/option=value. Font[Arial] nests further options below the
// value of Font, and the doubled brackets in [[none]] make the name itself "[none]". That entry
// stands between the two real watermarks, so a test can see whether it is moved to the end.
constexpr const char* kConfiguration =
    "# administrator configuration of the office queue\n"
    "current/printing/Watermarks[Confidential]/Text=CONFIDENTIAL\n"
    "current/printing/Watermarks[Confidential]/Font=Arial\n"
    "current/printing/Watermarks[Confidential]/Font[Arial]/Size=48\n"
    "current/printing/Watermarks[Confidential]/Font[Arial]/Style=Bold\n"
    "current/printing/Watermarks[Confidential]/Angle=45\n"
    "current/printing/Watermarks[[none]]/Text=\n"
    "current/printing/Watermarks[Draft]/Text=DRAFT\n"
    "current/shortcuts/PrintingShortcuts[Booklet]/Duplex=LongEdge\n"
    "current/shortcuts/PrintingShortcuts[None]/Duplex=None\n";

// The driver with the given dependent files; each ".cfg" gets the configuration above.
HANDLE MakeQueue(const tovtest::TempRoot& root, std::vector<std::u16string> dependent) {
  platform::DriverPackage package;
  for (const auto& f : dependent) {
    std::string name(f.begin(), f.end());
    // The test is for names that do not end in .dll, so office.exp is written with the same text.
    // A library is only listed as a dependent file and gets no source file here.
    if (name.size() > 4 && name.substr(name.size() - 4) != ".dll") {
      std::string path = root.path() + "/" + name;
      std::ofstream(path) << kConfiguration;
      package.sourceFiles.push_back(path);
    }
  }
  package.dependentFiles = std::move(dependent);
  // Each failing step returns a null handle, which the calling tests check before they go on.
  if (platform::InstallDriverPackage(package) != ERROR_SUCCESS) return nullptr;
  if (platform::AddQueue(u"Office", package.name, u"FILE:") != ERROR_SUCCESS) return nullptr;
  HANDLE printer = nullptr;
  // Full access is requested because tests go on to write values through this handle.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(u"Office", &printer, &defaults)) return nullptr;
  return printer;
}

// The size is in bytes and includes the terminator: "disabled" has 8 characters, so (8 + 1) * 2 =
// 18. The value is taken as a copy because the call needs a pointer to writable data.
void SetPhysical(HANDLE printer, const char16_t* name, std::u16string value) {
  ASSERT_EQ(SetPrinterDataExW(printer, kDMCPhysicalKey, name, REG_SZ, reinterpret_cast<BYTE*>(value.data()),
                              DWORD((value.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
}

DWORD QueueDword(HANDLE printer, const char16_t* name) {
  // The start value 0xFFFF is none of the modes, so a value missing from the queue cannot be
  // mistaken for mode 0. The call's status is not looked at.
  DWORD type = 0, needed = 0, value = 0xFFFF;
  GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed);
  return value;
}

}  // namespace

TEST(DMCStore, AutoConfigurationModeIsReadWithoutCaseAndRemembered) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(root, {});
  ASSERT_NE(printer, nullptr);
  // Without a configured value the mode is 4, and even this fallback is written to the queue as
  // DMCEACValue.
  EXPECT_EQ(ReadAutoConfigurationMode(printer), 4u);  // no value
  EXPECT_EQ(QueueDword(printer, u"DMCEACValue"), 4u);
  struct Case { const char16_t* text; DWORD mode; };
  // "disabled" appears in both spellings and must give 2 each time. The unknown word comes right
  // after mode 3, so the 4 read back from the queue must have replaced the 3.
  const Case cases[] = {{u"DRIVER_PRE_CONFIG_TAKES_PRIORITY", 0}, {u"enabled_auto_config_takes_priority", 1},
                        {u"disabled", 2}, {u"DISABLED", 2}, {u"ENABLED_LIMITED_FEATURES_FROM_DEVICE", 3},
                        {u"Sometimes", 4}};
  for (const Case& c : cases) {
    SetPhysical(printer, u"PRINT_AUTO_CONFIG", c.text);
    EXPECT_EQ(ReadAutoConfigurationMode(printer), c.mode);
    EXPECT_EQ(QueueDword(printer, u"DMCEACValue"), c.mode);
  }
  EXPECT_EQ(ReadAutoConfigurationMode(nullptr), 4u);

  EXPECT_EQ(HasDMCTray3Setting(printer), 0);
  SetPhysical(printer, u"Tray3_install", u"Installed");
  EXPECT_EQ(HasDMCTray3Setting(printer), 1);
  EXPECT_EQ(HasDMCTray3Setting(nullptr), 0);

  char16_t quality[256];
  EXPECT_EQ(GetDMCPrintQuality(printer, quality), 0);
  // The text is longer than the 256-character buffer. It must be cut to 255 characters plus the
  // terminator and still count as found.
  std::u16string longText(300, u'q');
  SetPrinterDataExW(printer, kDMCDevModeItemsKey, u"PrintQuality", REG_SZ, reinterpret_cast<BYTE*>(longText.data()),
                    DWORD((longText.size() + 1) * 2));
  EXPECT_EQ(GetDMCPrintQuality(printer, quality), 1);
  EXPECT_EQ(std::u16string(quality), std::u16string(255, u'q'));
  ClosePrinter(printer);
}

TEST(DMCStore, ShortPrinterNames) {
  struct Case { const char16_t* name; const char16_t* shortName; };
  // In the third name the cut falls behind the first backslash of the inner pair. The second one
  // stays, so \\srv\Floor 2\\Colour gives \Colour.
  const Case cases[] = {{u"\\\\server\\Office", u"Office"}, {u"Office", u"Office"},
                        {u"\\\\srv\\Floor 2\\\\Colour", u"\\Colour"}};
  for (const Case& c : cases) {
    tovtest::TempRoot root;
    std::u16string out;
    ASSERT_TRUE(GetPrinterShortName(c.name, out));
    EXPECT_EQ(out, c.shortName);
  }
}

TEST(DMCStore, ConfigurationFileNeedsLibraryAndCfg) {
  struct Case { std::vector<std::u16string> files; bool found; int hasExport; };
  // Both the library and a .cfg file must be listed. An .exp file sets the export flag but does
  // not take the place of the .cfg.
  const Case cases[] = {{{u"tovsib02.dll", u"office.cfg"}, true, 0},
                        {{u"tovsib02.dll", u"office.exp"}, false, 1},
                        {{u"tovsib02.dll"}, false, 0},
                        {{u"office.cfg"}, false, 0}};
  for (const Case& c : cases) {
    tovtest::TempRoot root;
    HANDLE printer = MakeQueue(root, c.files);
    ASSERT_NE(printer, nullptr);
    CJXDMCConfig config;
    std::u16string path;
    // Starting at 7 shows that the flag is written in every case, also when no configuration is
    // found.
    int hasExport = 7;
    EXPECT_EQ(config.FindDMCConfigFile(printer, path, kDMCLibraryName, &hasExport), c.found);
    EXPECT_EQ(hasExport, c.hasExport);
    if (!c.found) {
      EXPECT_EQ(config.OpenDMCConfiguration(printer, u"Office"), 0);
    }
    // In the first case only the search ran, and finding the files does not load the library. In
    // the others opening was tried and failed before loading.
    EXPECT_EQ(config.module(), nullptr);  // never loaded without a configuration
    ClosePrinter(printer);
  }
}

TEST(DMCStore, OpensTheLibraryAndFlattensNestedSettingsParentFirst) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(root, {u"tovsib02.dll", u"office.cfg"});
  ASSERT_NE(printer, nullptr);
  CJXDMCConfig config;
  ASSERT_EQ(config.OpenDMCConfiguration(printer, u"Office"), 1);
  ASSERT_NE(config.module(), nullptr);
  DMCLibraryOps table;
  // No module is passed, yet the table fills, because the library is already open in this object.
  EXPECT_TRUE(config.BindDMCExports(&table, nullptr));
  for (auto fn : table.fn) EXPECT_NE(fn, nullptr);

  // The third argument names the special entry that is placed last. Success is 0 here, whereas
  // OpenDMCConfiguration returns 1 for it.
  EXPECT_EQ(config.EnumerateDMCFeatures(u"current/printing", u"Watermarks", u"[none]"), 0);
  EXPECT_EQ(config.enumerated, 1);
  ASSERT_EQ(config.GetFeatureCount(u"Watermarks"), 3);
  CDMCFeatureDetails* confidential = config.GetFeatureAt(u"Watermarks", 0);
  ASSERT_NE(confidential, nullptr);
  EXPECT_EQ(std::u16string(confidential->name()), u"Confidential");
  // Font is followed directly by its nested Size and Style, and only then by Angle. Nested options
  // keep just their last part: Font[Arial]/Size becomes Size.
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"Text", u"CONFIDENTIAL"}, {u"Font", u"Arial"}, {u"Size", u"48"}, {u"Style", u"Bold"}, {u"Angle", u"45"}};
  ASSERT_EQ(confidential->count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::u16string(confidential->OptionName(i)), expected[i].first) << i;
    EXPECT_EQ(std::u16string(confidential->OptionValue(i)), expected[i].second) << i;
  }
  EXPECT_EQ(std::u16string(config.GetFeatureAt(u"Watermarks", 1)->name()), u"Draft");
  CDMCFeatureDetails* none = config.GetFeatureAt(u"Watermarks", 2);
  EXPECT_EQ(std::u16string(none->name()), u"[none]");  // special name last, without settings
  EXPECT_EQ(none->count(), 0);
  // Valid indexes run from 0 to count - 1, so with three features index 3 gives null.
  EXPECT_EQ(config.GetFeatureAt(u"Watermarks", 3), nullptr);

  char16_t* name = nullptr;
  char16_t** names = nullptr;
  char16_t** values = nullptr;
  int count = 0;
  // A feature without settings has nothing to copy and returns false. The arrays from the
  // successful call belong to the caller, who frees them together with the count.
  EXPECT_FALSE(none->CopyOut(nullptr, &name, &names, &values, &count));
  ASSERT_TRUE(confidential->CopyOut(nullptr, &name, &names, &values, &count));
  EXPECT_EQ(std::u16string(name), u"Confidential");
  ASSERT_EQ(count, 5);
  EXPECT_EQ(std::u16string(values[2]), u"48");
  FreeStringPairArrays(name, names, values, count);

  // Opening the configuration does not read the shortcuts. They exist only after their own
  // enumeration, and looking one up depends on upper and lower case.
  EXPECT_FALSE(config.HasPrintingShortcuts());
  config.EnumerateDMCFeatures(u"current/shortcuts", u"PrintingShortcuts", u"None");
  ASSERT_TRUE(config.HasPrintingShortcuts());
  EXPECT_EQ(config.GetFeatureCount(u"PrintingShortcuts"), 2);
  ASSERT_NE(config.FindShortcutDetails(u"Booklet"), nullptr);
  EXPECT_EQ(config.FindShortcutDetails(u"booklet"), nullptr);
  EXPECT_EQ(config.GetFeatureCount(u"Missing"), 0);

  // The enumeration restored the context it found.
  std::vector<char16_t> context(256, u'\x01');
  // The filling makes old buffer content recognisable, and the last element ends the string even
  // if nothing is written. The latest enumeration ran under current/shortcuts, so that path would
  // show up here if it had been left in place.
  context[255] = 0;
  reinterpret_cast<int (*)(char16_t*)>(table.fn[15])(context.data());
  EXPECT_EQ(std::u16string(context.data()), u"current/printing");
  ClosePrinter(printer);
}

// Opening a configuration reads: the library's COM registration, made when
// the package was installed, is left as it was, however often it is opened.
TEST(DMCStore, OpeningLeavesTheComRegistrationAlone) {
  tovtest::TempRoot root;
  HANDLE printer = MakeQueue(root, {u"tovsib02.dll", u"office.cfg"});
  ASSERT_NE(printer, nullptr);
  const char16_t* classKey = u"CLSID\\{6F1D2C84-3B5A-4E07-9C61-2A8E5D40B913}";
  // Joins the values found under the server key into one text, each followed by a bar. A missing
  // value is skipped and a missing key gives an empty text, so two states can be compared as
  // strings.
  auto registration = [&]() {
    std::u16string seen;
    HKEY key = nullptr;
    const std::u16string server = std::u16string(classKey) + u"\\InprocServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return seen;
    // The null name reads the key's default value. The cast gives all elements of the list one
    // type, without which the loop would not compile.
    for (const char16_t* name : {(const char16_t*)nullptr, u"ThreadingModel", u"InstalledBy"}) {
      char16_t value[300] = {};
      // The buffer has 600 bytes and 598 are offered, so its last character stays zero and the
      // value is terminated even if stored without a terminator.
      DWORD type = 0, size = sizeof value - 2;
      if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
        seen += std::u16string(value) + u"|";
    }
    RegCloseKey(key);
    return seen;
  };
  {
    CJXDMCConfig config;
    ASSERT_EQ(config.OpenDMCConfiguration(printer, u"Office"), 1);
    EXPECT_EQ(registration(), u"") << "opening registers nothing";
    // What the installer does: the library registers itself once.
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(config.module(), "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  HKEY key = nullptr;
  const std::u16string server = std::u16string(classKey) + u"\\InprocServer32";
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, KEY_WRITE, &key), (LSTATUS)ERROR_SUCCESS);
  // The marker becomes part of the compared text, so an open that rewrites this value or rebuilds
  // the key would be noticed.
  const std::u16string marker = u"setup";
  RegSetValueExW(key, u"InstalledBy", 0, REG_SZ, reinterpret_cast<const BYTE*>(marker.c_str()),
                 DWORD((marker.size() + 1) * 2));
  RegCloseKey(key);
  const std::u16string before = registration();
  // The leading bar closes the default value, so the library's path is left open while the
  // threading model and the marker are fixed.
  ASSERT_NE(before.find(u"|Apartment|setup|"), std::u16string::npos) << platform::ToUtf8(before);
  for (int i = 0; i < 2; ++i) {
    CJXDMCConfig config;
    ASSERT_EQ(config.OpenDMCConfiguration(printer, u"Office"), 1);
    EXPECT_EQ(registration(), before) << "open " << i;
  }
  ClosePrinter(printer);
}

TEST(DMCStore, LibraryMissingAnExportBindsNothing) {
  tovtest::TempRoot root;
  // The platform module lacks all pre-configuration exports but one.
  HMODULE module = LoadLibraryW(u"tovplatform.dll");
  ASSERT_NE(module, nullptr);
  CJXDMCConfig config;
  DMCLibraryOps table;
  // The table starts with non-null pointers, so the failing bind has to clear every slot and not
  // merely leave them unset. The address is a filler and is never called.
  table.fn.fill(reinterpret_cast<FARPROC>(&ReadAutoConfigurationMode));
  EXPECT_FALSE(config.BindDMCExports(&table, module));
  for (auto fn : table.fn) EXPECT_EQ(fn, nullptr);
  FreeLibrary(module);
}

// The job record sits deep inside the expanded block, far beyond the stored size.
TEST(DMCStore, JobIdentifierIsFoundAnywhereInTheExpandedBlock) {
  JXPrivateDevMode block;
  // The size word says 5096 while the record is placed at 10848. A search that trusted this word
  // would stop too early, so the block's full size has to count.
  block.View().SetU32(0, kJXStoredSize);
  const BYTE record[64] = {
      'I', 'P', 'A', 'C', 'D', 'R', 'W', 'D', 'S', 'G', 'A', 'T', 'C', 'A', 'P', 'I',
      0x1B, 0x3B, 0xAB, 0x46, 0x87, 0x34, 0xE8, 0x45, 0x81, 0xD4, 0xDF, 0x38, 0x13, 0x51, 0x3B, 0x4B,
      0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
      0x00, 0x69, 0x9A, 0xDD, 0x85, 0x26, 0xF8, 0x45, 0x89, 0x25, 0xEA, 0x39, 0xAA, 0x10, 0x78, 0xC8};
  // The identifier takes bytes 32 to 47 of the record. Its first three fields are stored low byte
  // first, so 78 56 34 12 reads as 12345678, while the last eight bytes keep their order.
  std::memcpy(block.Data() + 10848, record, sizeof record);
  GUID id{};
  ASSERT_TRUE(FindJobIdentifier(block.Data(), block.Size(), kAnyJobIdentifierRequest, &id));
  EXPECT_EQ(GuidText(id), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(JobProcessKeyPath(block.Data(), block.Size()),
            u"Software\\Morvane-Tessaly\\JXProcID{12345678-9ABC-DEF0-0123-456789ABCDEF}\\");
  // A specific request matches only the identical identifier. Flipping a single bit of Data1 below
  // is enough to make the search fail.
  EXPECT_TRUE(FindJobIdentifier(block.Data(), block.Size(), id, &id));
  GUID other = id;
  other.Data1 ^= 1;
  EXPECT_FALSE(FindJobIdentifier(block.Data(), block.Size(), other, &id));

  // An all-zero identifier, or none, gives the process id.
  std::memset(block.Data() + 10848 + 32, 0, 16);
  // The process id is decimal and stands without braces, unlike an identifier. Its digits are
  // plain ASCII, so copying them one by one into UTF-16 is correct.
  std::u16string pid = u"Software\\Morvane-Tessaly\\JXProcID" +
                       std::u16string(u"") + [] {
                         std::string s = std::to_string(GetCurrentProcessId());
                         return std::u16string(s.begin(), s.end());
                       }() + u"\\";
  EXPECT_EQ(JobProcessKeyPath(block.Data(), block.Size()), pid);
  // This block has no record at all and must lead to the same path as a record whose identifier is
  // zero.
  JXPrivateDevMode empty;
  EXPECT_EQ(JobProcessKeyPath(empty.Data(), empty.Size()), pid);
}

// A configuration the library cannot start is not reported as open.
TEST(DMCStore, ConfigurationThatCannotStartIsNotOpen) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.dependentFiles = {u"tovsib02.dll", u"office.cfg"};  // listed, never installed
  // sourceFiles stays empty, unlike in MakeQueue, so the queue names a configuration file that was
  // not supplied. The names alone would satisfy the search, but opening still has to return 0.
  ASSERT_EQ(platform::InstallDriverPackage(package), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(platform::AddQueue(u"Office", package.name, u"FILE:"), DWORD(ERROR_SUCCESS));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
  CJXDMCConfig config;
  EXPECT_EQ(config.OpenDMCConfiguration(printer, u"Office"), 0);
  ClosePrinter(printer);
}

}  // namespace dmc_store_test
