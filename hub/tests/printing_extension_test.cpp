// The printing extensions: one per printer with a reference count, the
// default one, the chooser loop, the help language codes and the import of
// the older stores' histories.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hub/printing_extension.h"
#include "hub/volatile_store.h"
#include "hub_fakes.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "hub_test_registry.h"

namespace printing_extension_test {

using hubtest::SetDword;
using hubtest::SetString;

class PrintingExtension : public tovtest::QueueTest {
 protected:
  hubtest::RecordingServices services_;
};

TEST_F(PrintingExtension, OnePerPrinterCountedAndTheDefaultOneIsNeverReleased) {
  QuessaPrintingExtension* a = AcquirePrintingExtension(u"Office");
  QuessaPrintingExtension* b = AcquirePrintingExtension(u"Office");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount(), 2);
  EXPECT_EQ(services_.policies, 1);
  EXPECT_EQ(ReleasePrintingExtension(a), 1);
  EXPECT_EQ(ReleasePrintingExtension(b), 0);  // deleted
  QuessaPrintingExtension* c = AcquirePrintingExtension(u"Office");
  EXPECT_EQ(services_.policies, 2) << "a new extension is built";
  EXPECT_EQ(c->GetPrinterName(), u"Office");
  ReleasePrintingExtension(c);

  // Without a name: the default extension, whose count releases do not touch.
  QuessaPrintingExtension* d = AcquirePrintingExtension(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPrinterName(), u"");
  LONG before = d->refCount();
  EXPECT_EQ(ReleasePrintingExtension(d), before);
  EXPECT_EQ(GetPrintingExtension(u""), d);
  EXPECT_EQ(ReleasePrintingExtension(nullptr), 0);
}

// A release nobody acquired for frees nothing; threads that acquire and
// release one printer's extension at once never meet a deleted one.
TEST_F(PrintingExtension, AReleaseWithoutAReferenceFreesNothingAndAcquiresAreAtomic) {
  QuessaPrintingExtension* looked = GetPrintingExtension(u"Office");
  ASSERT_NE(looked, nullptr);
  EXPECT_EQ(ReleasePrintingExtension(looked), 0);
  EXPECT_EQ(GetPrintingExtension(u"Office"), looked) << "still the registry's";
  EXPECT_EQ(looked->GetPrinterName(), u"Office");
  const int builtBefore = services_.policies;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        QuessaPrintingExtension* ext = AcquirePrintingExtension(u"Hall");
        if (!ext || ext->GetPrinterName() != u"Hall" || ext->refCount() < 1) ++wrong;
        ReleasePrintingExtension(ext);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(services_.policies, builtBefore + 1);
}

TEST_F(PrintingExtension, WithoutANameThePromptingExtensionNeverAnotherPrinters) {
  hub::ExtensionRef office(u"Office");
  hub::ExtensionRef hall(u"Hall");
  QuessaPrintingExtension* seen = nullptr;
  services_.onChooser = [&](QuessaPrintingExtension&) { seen = GetPrintingExtension(nullptr); };
  services_.chooserAnswers = {1};
  EXPECT_EQ(hall->Prompt(nullptr, kInitFromDocumentProperties), 1);
  EXPECT_EQ(seen, hall.get());
  // Outside a prompt: the default one, not the first of the map.
  EXPECT_NE(GetPrintingExtension(nullptr), office.get());
  EXPECT_NE(GetPrintingExtension(nullptr), hall.get());
}

TEST_F(PrintingExtension, TheChooserIsShownAgainWhileItAsksToBeAndOkKeepsTheAddress) {
  hub::ExtensionRef ext(u"Office");
  services_.chooserAnswers = {4, 4, 1};
  ext->SetCurrentAddress(u"10.1.2.3");
  EXPECT_EQ(ext->ShowDestinationChooser(nullptr, 11, nullptr), 1);
  EXPECT_EQ(services_.Count("chooser"), 3);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kJXPrintSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  char16_t text[64] = {};
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(key, u"CurrentAddress", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"10.1.2.3");
  RegCloseKey(key);
  // A chooser that cannot show (no dialog yet) is a cancel.
  EXPECT_EQ(ext->PromptFromDeviceProperties({}, u"Office"), 2);
  EXPECT_EQ(ext->reason(), kReasonDeviceProperties);
  bool later = false;
  EXPECT_EQ(ext->PromptFromDocumentProperties({}, u"Office", &later), 2);
  EXPECT_TRUE(later);
}

TEST_F(PrintingExtension, FirstJobPromptMethodAndTheStartOfADocument) {
  hub::ExtensionRef ext(u"Office");
  DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  services_.chooserAnswers = {1};
  SetVolatileValue(hub::kQuesFirstJob, 5);
  EXPECT_EQ(ext->PromptAtStartDoc(nullptr, printer_, &doc), 1);
  EXPECT_EQ(ext->reason(), kReasonStartDoc);
  EXPECT_EQ(GetVolatileValue(hub::kQuesFirstJob), 0u) << "every-job prompting clears the first-job mark";
  ASSERT_NE(ext->destinationContext(), nullptr);
  EXPECT_EQ(ext->destinationContext()->documentName, u"Report");
  EXPECT_EQ(ext->PromptAtStartDoc(nullptr, printer_, nullptr), 1) << "no document: nothing to ask";
  EXPECT_EQ(services_.Count("chooser"), 1);
}

TEST(HelpLanguageCodes, OfTheExtension) {
  struct Case {
    LANGID language;
    const char16_t* code;
  } cases[] = {{0x0804, u"SC"}, {0x0404, u"TC"}, {0x0809, u"EE"}, {0x0409, u"EN"}, {0x0415, u"PL"},
               {0x0407, u"GE"}, {0x0416, u"PR"}, {0x042D, u"EU"}, {0x0436, u"EN"}, {0x0000, u"EN"}};
  for (const Case& c : cases) EXPECT_EQ(hub::ExtensionHelpLanguageCode(c.language), c.code) << c.language;
}

std::u16string GetString(const std::u16string& path, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
  char16_t text[512] = {};
  DWORD type = 0, size = sizeof text - 2;
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::u16string(text) : u"<absent>";
}
DWORD GetDword(const std::u16string& path, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xDEAD;
  DWORD v = 0xDEAD, type = 0, size = sizeof v;
  RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &size);
  RegCloseKey(key);
  return v;
}

TEST_F(PrintingExtension, OlderHistoriesAreImportedOnce) {
  const std::u16string settings = kJXPrintSettingsKey;
  const std::u16string oldest = u"Software\\Morvane-Tessaly\\JX Travix Printing Driver\\Target History";
  const std::u16string older = u"Software\\Morvane-Tessaly\\JX Travix Print Settings";
  SetDword(HKEY_CURRENT_USER, oldest, u"HistoryLength", 3);
  SetString(HKEY_CURRENT_USER, oldest, u"Target0", u"<PrintPath a='1'/>");
  SetString(HKEY_CURRENT_USER, oldest, u"Target2", u"<PrintPath a='3'/>");
  SetString(HKEY_CURRENT_USER, older, u"CustomProfiles", u"Travel;Bad\\Name;");
  SetDword(HKEY_CURRENT_USER, older + u"\\Travel\\Target History", u"HistoryLength", 1);
  SetString(HKEY_CURRENT_USER, older + u"\\Travel\\Target History", u"Target0", u"<PrintPath t='1'/>");
  SetDword(HKEY_CURRENT_USER, older + u"\\Travel\\Target History", u"TargetAge0", 4);
  // The marker of the first import exists as a text: not a mark, so the
  // import runs.
  SetString(HKEY_CURRENT_USER, settings, u"ReadInOldProfiles", u"1");

  hub::ExtensionRef ext(u"Office");
  const std::u16string profile = ext->currentProfile();
  ASSERT_EQ(profile, u"Default");
  const std::u16string history = settings + u"\\" + profile + u"\\Target History";
  EXPECT_EQ(GetDword(history, u"HistoryLength"), 2u);
  EXPECT_EQ(GetDword(history, u"HistoryLimit"), 10u);
  EXPECT_EQ(GetString(history, u"Target0"), u"<PrintPath a='1'/>");
  EXPECT_EQ(GetString(history, u"Target1"), u"<PrintPath a='3'/>");
  const std::u16string travel = settings + u"\\Travel\\Target History";
  EXPECT_EQ(GetDword(travel, u"HistoryLength"), 1u);
  EXPECT_EQ(GetString(travel, u"Target0"), u"<PrintPath t='1'/>");
  EXPECT_EQ(GetDword(travel, u"TargetAge0"), 4u);
  EXPECT_EQ(GetString(settings, u"CustomProfiles"), u"Travel;");
  EXPECT_EQ(GetString(settings, u"CurrentProfile"), u"Default") << "the profile current before the import";
  EXPECT_EQ(GetDword(settings, u"ReadInOldProfiles"), 1u);
  EXPECT_EQ(GetDword(settings, u"ReadInM1Profiles"), 1u);
  EXPECT_EQ(GetString(settings + u"\\Bad", u"<x>"), u"<no key>") << "a name with a backslash is not a key path";
}

TEST_F(PrintingExtension, LanguageChosenForTheHubAndItsHelpFiles) {
  SetDword(HKEY_CURRENT_USER, kJXPrintSettingsKey, u"LangId", 0x0407);
  hub::ExtensionRef ext(u"Office");
  ASSERT_NE(ext->resourceLoader(), nullptr);
  EXPECT_EQ(ext->resourceLoader()->language(), 0x0407);
  EXPECT_EQ(ext->resourceLoader()->LoadString(27), u"Druckerauswahl");
  ASSERT_NE(ext->selectionSettings(), nullptr);
  const std::u16string& help = ext->selectionSettings()->htmlHelpFile;
  EXPECT_EQ(help.substr(help.size() - 14), u"TOVSIB42GE.CHM");
  EXPECT_EQ(hub::CurrentResourceLoader().language(), 0x0407);
}

}  // namespace printing_extension_test
