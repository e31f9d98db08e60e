/*
 * Checks where CJXCommon gets its resource module from and which language its strings are loaded
 * in. The language lives in a cache shared by the tests, so the platform language is set first and
 * the cache reset after it. A module can be handed in, in which case the caller frees it, or
 * loaded by the object itself, which then owns it.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/jx_common.h"
#include "foundation/paper_utility.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/spooler.h"
#include "win32/modules.h"
#include "win32/system.h"

namespace {

// Each case starts from a fresh module-wide language cache.
class JXCommonStrings : public ::testing::Test {
 protected:
  void UseLanguage(LANGID language) {
    platform::SetUILanguage(language);
    // Without this the lookup would go on with the language an earlier string settled on.
    ResetStringUILanguage();
  }
  void TearDown() override {
    platform::SetUILanguage(1033);
    ResetStringUILanguage();
  }
  // The expected text of string 5: the alphabet repeated up to 300 characters, which is more than
  // the buffer takes.
  static std::u16string Long300() {
    std::u16string s;
    for (int i = 0; i < 300; ++i) s += char16_t(u'A' + i % 26);
    return s;
  }
};

}  // namespace

TEST_F(JXCommonStrings, CutsAtTheBufferAndKeepsEmptyEntriesUntouched) {
  UseLanguage(1033);
  HMODULE module = LoadLibraryExW(u"restestmix.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  CJXCommon common;
  common.SetResourceModule(module);
  char16_t buffer[kResourceStringChars];
  ASSERT_EQ(common.LoadResourceString(1, buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"One");
  // The return value is the full length, 300, although only 254 characters arrive in the buffer. A
  // caller must not use it as the length of what was copied.
  EXPECT_EQ(LoadStringForUILanguage(module, 5, buffer, kResourceStringChars), 300);
  EXPECT_EQ(std::u16string(buffer), Long300().substr(0, 254));
  // Here the return value is 1 for success, not a length, and the cut is the same.
  ASSERT_EQ(common.LoadResourceString(5, buffer), 1);
  EXPECT_EQ(std::u16string(buffer).size(), 254u);

  std::u16string sentinel(u"untouched");
  // The extra element copies the terminator, so the buffer reads as exactly the sentinel before
  // the failing loads.
  std::copy(sentinel.c_str(), sentinel.c_str() + sentinel.size() + 1, buffer);
  EXPECT_EQ(common.LoadResourceString(2, buffer), 0);  // block exists, entry empty
  EXPECT_EQ(std::u16string(buffer), sentinel);
  EXPECT_EQ(common.LoadResourceString(200, buffer), 0);  // no such block
  EXPECT_FALSE(IsRightToLeftUILanguage());
  EXPECT_FALSE(common.ownsResourceModule());
  // The object did not load the module, so it leaves it loaded.
  {
    CJXCommon other;
    other.SetResourceModule(module);
  }
  // Loading string 3 still works after `other` has been destroyed, which shows that its destructor
  // did not free the module.
  EXPECT_EQ(LoadStringForUILanguage(module, 3, buffer, kResourceStringChars), 5);
  FreeLibrary(module);
}

// A language id holds the primary language in its low ten bits: 3073 is 3 * 1024 + 1 and 1025 is
// 1024 + 1, so both are Arabic and the one can stand in for the other.
TEST_F(JXCommonStrings, LanguageFallbackAndRightToLeft) {
  struct Case {
    LANGID ui;
    const char16_t* moduleName;
    std::u16string expected;
    LANGID cachedAfter;
    bool rtl;
  } cases[] = {
      {1025, u"restestmix.dll", u"\u0648\u0627\u062d\u062f", 1025, true},  // Arabic present
      {3073, u"restestmix.dll", u"\u0648\u0627\u062d\u062f", 1025, true},  // same primary language
      {1031, u"restestmix.dll", u"One", 1033, false},                      // English next
      {1033, u"restestde.dll", u"Eins", 1031, false},                      // the first language present
      {1037, u"restestde.dll", u"Eins", 1031, false},
  };
  for (const Case& c : cases) {
    UseLanguage(c.ui);
    HMODULE module = LoadLibraryExW(c.moduleName, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    char16_t buffer[kResourceStringChars] = {};
    EXPECT_EQ(LoadStringForUILanguage(module, 1, buffer, kResourceStringChars), int(c.expected.size())) << c.ui;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.ui;
    // The cache ends up with the language of the string that was found, not the one asked for.
    // Reading direction follows it: a Hebrew interface with a German-only module gives 1031 and
    // left to right.
    EXPECT_EQ(StringUILanguage(), c.cachedAfter) << c.ui;
    EXPECT_EQ(IsRightToLeftUILanguage(), c.rtl) << c.ui;
    FreeLibrary(module);
  }
  UseLanguage(1037);  // Hebrew
  // No string has been loaded since the reset, so no fallback has replaced Hebrew yet, unlike in
  // the last row of the table.
  EXPECT_TRUE(IsRightToLeftUILanguage());
}

TEST(JXCommon, LoadsTheDefaultResourceModuleAndOwnsIt) {
  tovtest::TempRoot root;
  CJXCommon common;
  // No queue: the default name, found beside the build's modules.
  common.LoadResourceModule(nullptr);
  ASSERT_NE(common.resourceModule(), nullptr);
  EXPECT_TRUE(common.ownsResourceModule());
  HMODULE first = common.resourceModule();
  common.LoadResourceModule(nullptr);  // an object keeps the module it has
  EXPECT_EQ(common.resourceModule(), first);
  common.ResetPrintContractLevel();  // nothing to reset on a fresh object
  EXPECT_EQ(common.printContractLevelCell(), nullptr);
  CPaperUtility* paper = common.GetPaperUtility();
  ASSERT_NE(paper, nullptr);
  // The paper utility is kept, and later calls return the same object.
  EXPECT_EQ(common.GetPaperUtility(), paper);
}

TEST(JXCommon, ResourceModuleNamedByTheDriverIniIsLoadedAndOwned) {
  tovtest::TempRoot root;
  platform::DriverPackage package;
  package.dependentFiles = {u"restestmix.dll", u"jx_common_drv.ini"};
  package.sourceFiles = {tovtest::DataFile("jx_common_drv.ini")};
  tovtest::TestQueue queue;
  ASSERT_TRUE(queue.Install(tovtest::QueueSetup().Package(package).WithoutDefaults()));
  HANDLE printer = queue.printer();
  platform::SetUILanguage(1033);
  ResetStringUILanguage();
  {
    // The inner scope destroys the object, and with it its hold on the module, before the queue is
    // closed.
    CJXCommon common;
    common.LoadResourceModule(printer);
    ASSERT_NE(common.resourceModule(), nullptr);
    EXPECT_TRUE(common.ownsResourceModule());
    HMODULE first = common.resourceModule();
    common.LoadResourceModule(printer);  // already loaded: kept
    EXPECT_EQ(common.resourceModule(), first);
    char16_t buffer[kResourceStringChars];
    ASSERT_EQ(common.LoadResourceString(3, buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"Three");
  }
  queue.Close();
}
