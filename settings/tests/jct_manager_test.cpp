// The job-capability store in printer data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "settings/tickets/jct_manager.h"
#include "test_queue.h"
#include "ticket_test_util.h"
#include "win32/spooler.h"

namespace {

// Checks the job-capability store, which is spread over several printer-data keys of one installed
// queue. JCTManager reads stored texts into features through Create, or takes them from a
// capability document and writes them back with SaveAll; ResetJCTDefaults and
// UpdateJCTFromDeviceXml change the store directly. The tests seed values through the spooler
// calls and mostly read them back the same way, so they see what was really stored. The later
// tests switch the current user to one without rights, whose writes then depend on a running
// package monitor.
class JctStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(queue_.Install(tovtest::QueueSetup()));
    printer_ = queue_.printer();
  }
  void SetText(const char16_t* key, const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
  }
  void SetDword(const char16_t* key, const char16_t* name, DWORD value) {
    // The value is a by-value parameter, so its address can be passed as the data; 4 is the size
    // of a DWORD.
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4),
              DWORD(ERROR_SUCCESS));
  }
  // The stored text, or "<absent>".
  std::u16string Get(const char16_t* key, const char16_t* name) {
    // Stays in place when nothing is stored, so the read's result needs no check.
    MultiTypeString out(u"<absent>");
    ReadPrinterDataString(printer_, name, out, key);
    return out.GetWide();
  }
  tovtest::TempRoot root_;
  tovtest::TestQueue queue_;
  HANDLE printer_ = nullptr;
};

TEST_F(JctStoreTest, DefaultsOfTheProductClassReplaceTheStore) {
  // Product class 2 selects the extended lists and class 1 the default ones. The counts are
  // written out so that an unintended change to a list is noticed even though both sides use the
  // same constant.
  struct {
    int32_t productClass;
    const char16_t* sizes;
    const char16_t* types;
    size_t sizeCount, typeCount;
  } cases[] = {{2, kExtendedMediaSizeList, kExtendedMediaTypeList, 28, 37},
               {1, kDefaultMediaSizeList, kDefaultMediaTypeList, 24, 36}};
  for (auto& c : cases) {
    // Seeded again in each round, because the reset of the round before removed these values.
    SetText(kJctDataKey, u"Huelight", u"enabled");
    SetText(kJctDataKey, u"SecurePrintKeyProviders", u"jx_EmbeddedPin_v1={numeric,4,12}");
    SetText(kJctDataKey, u"SupportsJCT", u"kept");  // not a feature: left alone
    ASSERT_TRUE(ResetJCTDefaults(u"Office", c.productClass));
    std::u16string sizes = Get(kJctDataKey, u"MediaSize");
    std::u16string types = Get(kJctDataKey, u"MediaType");
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(types, c.types);
    // One more than the number of semicolons: 27 of them make 28 sizes.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), u';') + 1, long(c.sizeCount));
    EXPECT_EQ(std::count(types.begin(), types.end(), u';') + 1, long(c.typeCount));
    // The reset deletes stored features as well as writing the two media lists, so nothing of the
    // earlier capabilities remains beside the new defaults.
    EXPECT_EQ(Get(kJctDataKey, u"Huelight"), u"<absent>");
    EXPECT_EQ(Get(kJctDataKey, u"SecurePrintKeyProviders"), u"<absent>");
    EXPECT_EQ(Get(kJctDataKey, u"SupportsJCT"), u"kept");
  }
}

TEST_F(JctStoreTest, CreateLoadsTheStoredFeatures) {
  // Null stands both for a queue with no stored feature and for an unknown queue; the result alone
  // does not tell which.
  EXPECT_EQ(JCTManager::Create(u"Office"), nullptr);  // nothing stored yet
  EXPECT_EQ(JCTManager::Create(u"No Such Queue"), nullptr);

  SetText(kJctDataKey, u"MediaType", u"plain;labels");
  SetText(kJctDataKey, u"Huelight", u"disabled");
  // The caller owns the manager that Create returns.
  std::unique_ptr<JCTManager> manager(JCTManager::Create(u"Office"));
  ASSERT_TRUE(manager);
  // There is an entry for each standard feature although only two were stored. The entry of a
  // feature without a stored value is null, so it has to be tested before use.
  EXPECT_EQ(manager->features().size(), 15u);
  JCTFeature* types = manager->features()[u"MediaType"];
  ASSERT_NE(types, nullptr);
  MultiTypeString value;
  ASSERT_TRUE(types->GetValue(value));
  // Loading completes the list just as SetValue does: "auto" is missing from the stored text and
  // gets appended.
  EXPECT_EQ(std::u16string(value.GetWide()), u"plain;labels;auto");
  EXPECT_NE(manager->features()[u"Huelight"], nullptr);
  EXPECT_EQ(manager->features()[u"MediaSize"], nullptr);  // not stored: left empty
}

TEST_F(JctStoreTest, PrintContractDevicesPreferTheirBidiAnswers) {
  SetText(kJctDataKey, u"MediaType", u"plain");
  SetText(kJctDataKey, u"MediaSize", u"iso_a4_210x297mm");
  // Differs from the stored "plain" on purpose, so the resulting list shows which key was read.
  SetText(kBidiCacheKey, u"MediaType", u"auto;bond");
  SetText(kBidiCacheKey, u"MediaSize", u"");
  SetDword(kBidiCacheKey, u"PRINT_CONTRACT_VERSION_MAJOR", 0);
  // Contract version 0.7 takes the bidi answer "auto;bond" and completes it with "plain". Version
  // 0.6 ignores it and takes the stored "plain", completed with "auto".
  struct {
    DWORD minor;
    const char16_t* types;
  } cases[] = {{7, u"auto;bond;plain"}, {6, u"plain;auto"}};
  for (auto& c : cases) {
    SetDword(kBidiCacheKey, u"PRINT_CONTRACT_VERSION_MINOR", c.minor);
    std::unique_ptr<JCTManager> manager(JCTManager::Create(u"Office"));
    ASSERT_TRUE(manager);
    MultiTypeString value;
    ASSERT_TRUE(manager->features()[u"MediaType"]->GetValue(value));
    EXPECT_EQ(std::u16string(value.GetWide()), c.types);
    // An empty bidi answer falls back to the store.
    ASSERT_TRUE(manager->features()[u"MediaSize"]->GetValue(value));
    // Both rounds give the same list for different reasons: 0.7 finds an empty answer, 0.6 does
    // not prefer the answers at all. Letter is appended because the stored text has only A4.
    EXPECT_EQ(std::u16string(value.GetWide()), u"iso_a4_210x297mm;na_letter_8.5x11in");
  }
}

TEST_F(JctStoreTest, ACapabilityDocumentFillsTheStore) {
  SetText(kJctDataKey, u"PNGPassthrough", u"enabled");
  JCTManager manager(u"Office");
  // A manager made with the constructor, not through Create, is given its features here, before
  // the document is read into them.
  manager.CreateFeatures();
  MultiTypeString path(tickettest::PlaceFixture("jct_full.xml", u"C:\\Tickets\\jct.xml"));
  ASSERT_TRUE(manager.LoadFromJctFile(path));
  // Has to come before the checks, which read the store and not the manager.
  ASSERT_TRUE(manager.SaveAll());
  EXPECT_EQ(Get(kJctDataKey, u"MediaSize"), u"iso_a4_210x297mm;na_letter_8.5x11in;iso_a5_148x210mm;custom");
  EXPECT_EQ(Get(kJctDataKey, u"SecurePrintKeyProviders"),
            u"os_GwgcxtfaGvetlrgt_q2={unicode,4,32};jx_EmbeddedPin_v1={numeric,4,}");
  EXPECT_EQ(Get(kJctDataKey, u"EconoMode"), u"true");
  EXPECT_EQ(Get(kJctDataKey, u"PNGPassthrough"), u"<absent>");  // not read: the old value goes

  // This manager is never saved; its values are looked up in features(), and the store keeps the
  // ones from above.
  JCTManager fallback(u"Office");
  fallback.CreateFeatures();
  MultiTypeString other(tickettest::PlaceFixture("jct_media_fallback.xml", u"C:\\Tickets\\fallback.xml"));
  ASSERT_TRUE(fallback.LoadFromJctFile(other));
  // Must stop the test when null, since the entry is dereferenced below.
  ASSERT_NE(fallback.features()[u"MediaSize"], nullptr);
  MultiTypeString value;
  ASSERT_TRUE(fallback.features()[u"MediaSize"]->GetValue(value));
  EXPECT_EQ(std::u16string(value.GetWide()), u"iso_a4_210x297mm;iso_a3_297x420mm");
  EXPECT_EQ(fallback.features()[u"MediaType"], nullptr);  // "bond" is none of its options

  MultiTypeString missing(u"C:\\Tickets\\none.xml");
  EXPECT_FALSE(fallback.LoadFromJctFile(missing));
}

TEST_F(JctStoreTest, TheDeviceDescriptionUpdatesImagingAndSecurePrint) {
  SetText(kXmlDataKey, u"Huelight", u"enabled");
  SetText(kXmlDataKey, u"OutputBinOrientation", u"FaceDown");
  // The update finds the description file through this value, so the path has to be stored before
  // the call.
  SetText(u"PrinterDriverData", u"JXXMLFileUsed",
          tickettest::PlaceFixture("device_description.xml", u"C:\\Drivers\\device.xml"));
  EXPECT_TRUE(UpdateJCTFromDeviceXml(u"Office"));
  // The results go to two keys: imaging and orientation values under kXmlDataKey, secure-print
  // values under kJctDataKey. A name checked under the wrong key would read as absent.
  struct {
    const char16_t* key;
    const char16_t* name;
    const char16_t* value;
  } expected[] = {
      {kXmlDataKey, u"Huelight", u"enabled"},  // not in the file: kept
      {kXmlDataKey, u"ImageIdentification", u"enabled"},
      {kXmlDataKey, u"PNGTransparency", u"none"},
      {kXmlDataKey, u"JPEGPassthrough", u"<absent>"},
      {kXmlDataKey, u"ImageAdjustments", u"[Text(host)()]"},
      {kXmlDataKey, u"OutputBinOrientation", u"FaceDown"},  // "Sideways" is no orientation
      {kXmlDataKey, u"DuplexOrientation", u"FaceUp"},
      {kJctDataKey, u"SecurePrintEncryptionAlgorithms", u"AES_256"},
      {kJctDataKey, u"SecurePrintKeyProviders", u"jx_EmbeddedPin_v1={numeric,4,12}"},
      {kJctDataKey, u"SecurePrintHashMethods", u"<absent>"},
  };
  // The message on failure adds the length of the name, for example 8 for Huelight, as a hint to
  // the row.
  for (auto& e : expected) EXPECT_EQ(Get(e.key, e.name), e.value) << std::u16string(e.name).size();

  // A printer-selection queue keeps its secure-print values.
  DeletePrinterDataExW(printer_, kJctDataKey, u"SecurePrintEncryptionAlgorithms");
  SetDword(u"PrinterDriverData", u"QuessaPrinter", 1);
  EXPECT_TRUE(UpdateJCTFromDeviceXml(u"Office"));
  EXPECT_EQ(Get(kJctDataKey, u"SecurePrintEncryptionAlgorithms"), u"<absent>");
  EXPECT_FALSE(UpdateJCTFromDeviceXml(u"No Such Queue"));
}

TEST_F(JctStoreTest, AUserWithoutRightsStoresThroughTheMonitor) {
  // Started before the user changes and alive until the test ends, so it can take the writes made
  // in between.
  platform::PackageMonitorServer monitor;
  ASSERT_TRUE(monitor.running());
  platform::UserIdentity admin = platform::CurrentUser();
  // Starts as a copy of the administrator, so only the name and the right differ.
  platform::UserIdentity user = admin;
  user.name = u"plainuser";
  user.administrator = false;
  platform::SetCurrentUser(user);
  // Kept in a variable and checked once the administrator is current again.
  bool reset = ResetJCTDefaults(u"Office", 2);
  JCTManager manager(u"Office");
  // True although the writes succeed: it tells that this user has no direct access, not that
  // storing fails.
  EXPECT_TRUE(manager.accessDenied());
  MultiTypeString value(u"FaceUp");
  // The result is an error code, so 0 means success, unlike the bool of ResetJCTDefaults.
  EXPECT_EQ(manager.WriteXmlDataValue(u"DuplexOrientation", value), 0u);
  platform::SetCurrentUser(admin);
  EXPECT_TRUE(reset);
  EXPECT_EQ(Get(kJctDataKey, u"MediaSize"), kExtendedMediaSizeList);
  EXPECT_EQ(Get(kJctDataKey, u"MediaType"), kExtendedMediaTypeList);
  EXPECT_EQ(Get(kXmlDataKey, u"DuplexOrientation"), u"FaceUp");
}

// Without the monitor, or with a value the monitor refuses, the write of a
// user without rights fails and says so.
TEST_F(JctStoreTest, ARefusedMonitorWriteFails) {
  platform::UserIdentity admin = platform::CurrentUser();
  platform::UserIdentity user = admin;
  user.name = u"plainuser";
  user.administrator = false;
  platform::SetCurrentUser(user);
  {
    platform::clock::UseVirtualTime(true);  // the client's waits for a pipe cost no time
    JCTManager manager(u"Office");
    ASSERT_TRUE(manager.accessDenied());
    MultiTypeString value(u"FaceUp");
    EXPECT_NE(manager.WriteXmlDataValue(u"DuplexOrientation", value), 0u) << "no monitor to take the value";
    EXPECT_FALSE(ResetJCTDefaults(u"Office", 2)) << "the media lists were not stored";
    // Back to real time before the second block, where a monitor is running.
    platform::clock::UseVirtualTime(false);
  }
  {
    // The block limits the monitor's lifetime: the writes above had none, those below have one.
    platform::PackageMonitorServer monitor;
    ASSERT_TRUE(monitor.running());
    JCTManager manager(u"Office");
    // 40000 characters of two bytes make 80000 bytes, more than the 65536 the monitor takes.
    MultiTypeString huge(std::u16string(40000, u'x'));  // beyond the monitor's 64 KB
    EXPECT_NE(manager.WriteXmlDataValue(u"DuplexOrientation", huge), 0u);
    MultiTypeString value(u"FaceDown");
    // A refused value does not spoil the next one: the same manager and monitor still store a
    // short text.
    EXPECT_EQ(manager.WriteXmlDataValue(u"DuplexOrientation", value), 0u);
  }
  platform::SetCurrentUser(admin);
  EXPECT_EQ(Get(kXmlDataKey, u"DuplexOrientation"), u"FaceDown");
  // Neither reset nor refusal left a partial media list behind.
  EXPECT_EQ(Get(kJctDataKey, u"MediaSize"), u"<absent>");
}

// A null handle is reported as DWORD(-1) and leaves the output text untouched, so a caller's
// preset survives.
TEST(JctStore, ReadingPrinterDataWithoutAHandle) {
  MultiTypeString out(u"x");
  EXPECT_EQ(ReadPrinterDataString(nullptr, u"MediaSize", out, kJctDataKey), DWORD(-1));
  EXPECT_EQ(std::u16string(out.GetWide()), u"x");
}

}  // namespace
