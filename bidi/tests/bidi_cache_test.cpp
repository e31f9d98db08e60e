#include "bidi/bidi_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/spooler_admin.h"
#include "test_queue.h"
#include "win32/registry.h"
#include "win32/spooler.h"

namespace {

const std::u16string kGuid = u"{0F0E0D0C-0B0A-0908-0706-050403020100}";
const std::u16string kUserKey = u"Software\\Morvane-Tessaly\\" + kGuid + u"\\JXBIDIInfo";

std::u16string Read(BidiCache& cache, const char16_t* name, DWORD* typeOut = nullptr, DWORD* sizeOut = nullptr) {
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  if (!cache.GetValue(0, name, &data, &size, &type)) return u"<none>";
  std::u16string text(reinterpret_cast<char16_t*>(data));
  delete[] data;
  if (typeOut) *typeOut = type;
  if (sizeOut) *sizeOut = size;
  return text;
}

class BidiCacheTest : public tovtest::QueueTest {
 protected:
  tovtest::QueueSetup Setup() const override {
    return tovtest::QueueSetup().User(tovtest::kAdminUser).Gpd(u"tov.gpd");
  }
  void Cache(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataExW(printer_, kBidiCacheKey, name, REG_SZ, (BYTE*)text.c_str(),
                                (DWORD)((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  void TopLevel(const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_SZ, (BYTE*)text.c_str(), (DWORD)((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  void GiveGuid() {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"JXPresetRoot", u"JXRestrictedUserGuid", REG_SZ, (BYTE*)kGuid.c_str(),
                                (DWORD)((kGuid.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  void UserValue(HKEY root, const std::u16string& path, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (name != nullptr) {
      ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)((text.size() + 1) * 2)),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }
};

}  // namespace

TEST_F(BidiCacheTest, StringValueGetsTwoExtraZeroBytes) {
  BYTE raw[8] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
  ASSERT_EQ(SetPrinterDataExW(printer_, kBidiCacheKey, u"MODEL_NAME", REG_SZ, raw, 8), ERROR_SUCCESS);
  BidiCache cache(printer_);
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  ASSERT_TRUE(cache.GetValue(0, u"MODEL_NAME", &data, &size, &type));
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(std::memcmp(data, raw, 8), 0);
  EXPECT_EQ(data[8], 0);  // the buffer is 10 bytes: reading 8 and 9 is in bounds
  EXPECT_EQ(data[9], 0);
  delete[] data;

  DWORD word = 0x01020304;
  ASSERT_TRUE(cache.SetValue(u"hrMemorySize", (BYTE*)&word, 4, REG_DWORD));
  ASSERT_TRUE(cache.GetValue(0, u"hrMemorySize", &data, &size, &type));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(*reinterpret_cast<DWORD*>(data), 0x01020304u);
  delete[] data;

  // Failures leave the outputs alone.
  data = reinterpret_cast<BYTE*>(this);
  size = 77;
  EXPECT_FALSE(cache.GetValue(0, u"Missing", &data, &size, &type));
  EXPECT_EQ(data, reinterpret_cast<BYTE*>(this));
  EXPECT_EQ(size, 77u);
  EXPECT_FALSE(cache.QueryValue(u"", &data, &size, &type));
  EXPECT_FALSE(cache.QueryValue(u"MODEL_NAME", nullptr, &size, &type));
  EXPECT_FALSE(cache.SetValue(nullptr, (BYTE*)&word, 4, REG_DWORD));
  EXPECT_FALSE(cache.SetValue(u"x", nullptr, 4, REG_DWORD));
}

TEST_F(BidiCacheTest, ReadOrderOfThePlaces) {
  BidiCache cache(printer_);
  // Without a restricted user only the cache key counts.
  TopLevel(u"MediaSize", u"top");
  EXPECT_EQ(Read(cache, u"MediaSize"), u"<none>");

  GiveGuid();
  EXPECT_EQ(Read(cache, u"MediaSize"), u"top");
  UserValue(HKEY_USERS, u".DEFAULT\\" + kUserKey, u"MediaType", u"default profile");
  EXPECT_EQ(Read(cache, u"MediaType"), u"default profile");
  UserValue(HKEY_CURRENT_USER, kUserKey, u"MediaSize", u"user");
  UserValue(HKEY_CURRENT_USER, kUserKey, u"MediaType", u"user");
  DWORD size = 0;
  EXPECT_EQ(Read(cache, u"MediaSize", nullptr, &size), u"user");
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(Read(cache, u"MediaType"), u"user");
  Cache(u"MediaSize", u"printer");
  EXPECT_EQ(Read(cache, u"MediaSize"), u"printer");

  BYTE* data = nullptr;
  DWORD type = 0;
  EXPECT_FALSE(cache.ReadPrinterDataValue(u"MediaType", &data, &size, &type));
  EXPECT_FALSE(BidiCache(nullptr).GetValue(0, u"MediaSize", &data, &size, &type));
}

TEST_F(BidiCacheTest, WritesGoToTheRestrictedUsersKeyWhenItExists) {
  BidiCache cache(printer_);
  const BYTE one[] = {1, 0, 0, 0};
  ASSERT_TRUE(cache.SetValue(u"INK-SETTINGS-ENABLE", one, 4, REG_BINARY));
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  ASSERT_TRUE(cache.ReadPrinterDataValue(u"INK-SETTINGS-ENABLE", &data, &size, &type));
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  delete[] data;

  GiveGuid();
  UserValue(HKEY_CURRENT_USER, kUserKey, nullptr, u"");
  ASSERT_TRUE(cache.SetValue(u"MODEL_NAME", (const BYTE*)u"TOV X", 12, REG_SZ));
  EXPECT_FALSE(cache.ReadPrinterDataValue(u"MODEL_NAME", &data, &size, &type))
      << "the caller could write printer data, but the user's key exists";
  EXPECT_EQ(Read(cache, u"MODEL_NAME"), u"TOV X");
}

TEST_F(BidiCacheTest, RestrictedUserWithoutPrinterDataRightsWritesItsCopy) {
  GiveGuid();
  platform::SetCurrentUser({u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", false});
  HANDLE use = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(u"Office", &use, &d));
  BidiCache cache(use);
  DWORD command = 3;
  ASSERT_TRUE(cache.SetValue(u"JXEarlyWarmUpCommand", (BYTE*)&command, 4, REG_DWORD));
  const std::u16string cac = u"group-a";
  ASSERT_TRUE(cache.SetValue(u"CAC-GROUP-NAME-SUPPORT", (const BYTE*)cac.c_str(), 16, REG_SZ));
  EXPECT_EQ(Read(cache, u"CAC-GROUP-NAME-SUPPORT"), u"group-a");
  BYTE* data = nullptr;
  DWORD size = 0, type = 0;
  EXPECT_FALSE(cache.ReadPrinterDataValue(u"CAC-GROUP-NAME-SUPPORT", &data, &size, &type));
  ClosePrinter(use);

  // The administrator in the same session copies the answers back.
  platform::SetCurrentUser({u"guest", u"TOVPC", u"S-1-5-21-1-2-3-1002", true});
  BidiCache admin(printer_);
  admin.CopyUserValuesToPrinter();
  ASSERT_TRUE(admin.ReadPrinterDataValue(u"JXEarlyWarmUpCommand", &data, &size, &type));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(*reinterpret_cast<DWORD*>(data), 3u);
  delete[] data;
  ASSERT_TRUE(admin.ReadPrinterDataValue(u"CAC-GROUP-NAME-SUPPORT", &data, &size, &type));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data)), u"group-a");
  delete[] data;
}

TEST_F(BidiCacheTest, ModelNameAndPlainRead) {
  BidiCache cache(printer_);
  BYTE* data = nullptr;
  EXPECT_FALSE(cache.HasModelName(&data));
  Cache(u"MODEL_NAME", u"");
  EXPECT_FALSE(cache.HasModelName(&data)) << "an empty cached name";
  delete[] data;
  data = nullptr;
  Cache(u"MODEL_NAME", u"TOV M2");
  ASSERT_TRUE(cache.HasModelName(&data));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data)), u"TOV M2");
  delete[] data;

  data = nullptr;
  EXPECT_EQ(GetBidiCacheDataAlloc(printer_, u"Missing", &data), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(data, nullptr);
  ASSERT_EQ(GetBidiCacheDataAlloc(printer_, u"MODEL_NAME", &data), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data)), u"TOV M2");
  delete[] data;
}

// A device answers in any form; the cache keeps the form. A text is read out
// of a text value only, and never past the value's bytes.
TEST_F(BidiCacheTest, TextReaderTakesTextValuesOnlyAndStopsAtTheirEnd) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
    bool text;
    std::u16string expected;
  } cases[] = {
      {"a terminated text", REG_SZ, {'A', 0, 'B', 0, 0, 0}, true, u"AB"},
      {"a text without its terminator", REG_SZ, {'A', 0, 'B', 0}, true, u"AB"},
      {"an odd last byte is no character", REG_SZ, {'A', 0, 'B'}, true, u"A"},
      {"one byte", REG_SZ, {'A'}, true, u""},
      {"an expandable text", REG_EXPAND_SZ, {'%', 0, 'X', 0}, true, u"%X"},
      {"the text ends at its first terminator", REG_SZ, {'A', 0, 0, 0, 'B', 0}, true, u"A"},
      {"a number answered by the device", REG_DWORD, {'T', 'O', 'V', '!'}, false, u""},
      {"bytes answered by the device", REG_BINARY, {'T', 0, 'O', 0, 'V', 0}, false, u""},
      {"a list of texts", REG_MULTI_SZ, {'A', 0, 0, 0, 0, 0}, false, u""},
  };
  BidiCache cache(printer_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetPrinterDataExW(printer_, kBidiCacheKey, u"Answer", c.type, const_cast<BYTE*>(c.bytes.data()),
                                DWORD(c.bytes.size())),
              ERROR_SUCCESS);
    std::u16string text = u"old";
    EXPECT_EQ(cache.GetText(u"Answer", &text), c.text);
    if (c.text) {
      EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(BidiValueText(c.bytes.data(), DWORD(c.bytes.size()), c.type, &text), c.text);
    if (c.text) {
      EXPECT_EQ(text, c.expected);
    }
  }
  std::u16string text;
  EXPECT_FALSE(cache.GetText(u"Missing", &text));
  EXPECT_TRUE(BidiValueText(nullptr, 0, REG_SZ, &text));
  EXPECT_EQ(text, u"");
}

TEST_F(BidiCacheTest, AModelNameThatIsNotATextIsNoModelName) {
  BidiCache cache(printer_);
  const DWORD number = 0x21564F54;  // "TOV!" with no terminator after it
  ASSERT_EQ(SetPrinterDataExW(printer_, kBidiCacheKey, u"MODEL_NAME", REG_DWORD, (BYTE*)&number, 4), ERROR_SUCCESS);
  BYTE* data = nullptr;
  EXPECT_FALSE(cache.HasModelName(&data));
  EXPECT_EQ(data, nullptr);
}
