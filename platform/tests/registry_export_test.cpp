/*
 * Checks the text form of the registry in both directions: keys written through the registry calls
 * are exported and compared with a fixed text, and texts are imported and read back through the
 * same calls. The fixture gives each of its tests its own temporary root and a helper that builds
 * the sample tree the expected text describes. Further tests cover refused imports, the speed and
 * freshness of enumeration by index, and the splitting of a path into root and subkey.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/registry_admin.h"
#include "platform/store.h"
#include "test_root.h"
#include "win32/registry.h"

namespace registry_export_test {

namespace {

using Bytes = std::vector<BYTE>;

// Stores the bytes exactly as given, so a string needs its terminator in the data. A null name
// sets the key's default value. A failed assertion leaves only this helper, not the calling test.
void Set(HKEY h, const char16_t* name, DWORD type, const Bytes& data) {
  ASSERT_EQ(RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
}

// Values appear in the order Fill writes them, not sorted. Numbers are stored low byte first, so
// 2a,00,00,00 reads dword:0000002a, while the hex forms list the bytes as stored. A string without
// its terminator cannot be shown in quotes without loss and is written as hex(1). Lines end in a
// bare line feed and text is UTF-8.
const char kExpected[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Tov\\Exp]\n"
    "@=\"root\"\n"
    "\"Quote\\\"d\"=\"a\\\\b\\\"c\"\n"
    "\"D\"=dword:0000002a\n"
    "\"B\"=hex:01,ff\n"
    "\"M\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Q\"=hex(b):01,02,03,04,05,06,07,08\n"
    "\"E\"=hex(2):25,00,54,00,25,00,00,00\n"
    "\"N\"=hex(0):\n"
    "\"Unterminated\"=hex(1):41,00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Tov\\Exp\\Child]\n"
    "\"x\"=\"\xC3\xA9\"\n"
    "\n";

class RegistryText : public ::testing::Test {
 protected:
  // Runs before root_ is destroyed, so the store connection is closed while the root it belongs to
  // still exists.
  void TearDown() override { platform::store::CloseThreadConnection(); }
  void Fill() {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Exp", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    Set(h, nullptr, REG_SZ, {'r', 0, 'o', 0, 'o', 0, 't', 0, 0, 0});
    Set(h, u"Quote\"d", REG_SZ, {'a', 0, '\\', 0, 'b', 0, '"', 0, 'c', 0, 0, 0});
    Set(h, u"D", REG_DWORD, {0x2a, 0, 0, 0});
    Set(h, u"B", REG_BINARY, {0x01, 0xff});
    Set(h, u"M", REG_MULTI_SZ, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0});
    Set(h, u"Q", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8});
    Set(h, u"E", REG_EXPAND_SZ, {0x25, 0, 0x54, 0, 0x25, 0, 0, 0});
    Set(h, u"N", REG_NONE, {});
    // Only the letter "A" with no terminator, to force the hex form for a string type.
    Set(h, u"Unterminated", REG_SZ, {0x41, 0});
    HKEY c = nullptr;
    ASSERT_EQ(RegCreateKeyExW(h, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &c, nullptr), ERROR_SUCCESS);
    Set(c, u"x", REG_SZ, {0xE9, 0, 0, 0});
    RegCloseKey(c);
    RegCloseKey(h);
  }
  tovtest::TempRoot root_;
};

TEST_F(RegistryText, ExportWritesEveryTypeInEditorForm) {
  Fill();
  std::string text;
  ASSERT_EQ(platform::ExportRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Exp", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, kExpected);
  EXPECT_EQ(platform::ExportRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Nothing", &text), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryText, ImportRestoresAnExportExactly) {
  Fill();
  // The tree is removed first, so whatever the second export finds can only have come from the
  // imported text.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Exp"), ERROR_SUCCESS);
  ASSERT_EQ(platform::ImportRegistryText(kExpected), ERROR_SUCCESS);
  std::string text;
  ASSERT_EQ(platform::ExportRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Exp", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, kExpected);
}

TEST_F(RegistryText, ImportDeletesContinuesLinesAndIsAllOrNothing) {
  Fill();
  const char change[] =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[-HKLM\\Software\\Tov\\Exp\\Child]\r\n"
      "[HKLM\\Software\\Tov\\Exp]\r\n"
      "\"D\"=-\r\n"
      "\"Long\"=hex:01,02,\\\r\n"
      "  03,04\r\n";
  // The text mixes a byte order mark, CRLF line ends, a comment, the short root name, the deletion
  // of a key and of a value, and a hex list continued after a backslash. The two lines of "Long"
  // have to join into the bytes 1, 2, 3, 4.
  ASSERT_EQ(platform::ImportRegistryText(change), ERROR_SUCCESS);
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Exp\\Child", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Exp", 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD type = 0, cb = 0;
  EXPECT_EQ(RegQueryValueExW(h, u"D", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  BYTE buf[8];
  // Goes in as the room in the buffer and comes out as the bytes stored, here 8 and then 4.
  cb = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(h, u"Long", nullptr, &type, buf, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(Bytes(buf, buf + cb), (Bytes{1, 2, 3, 4}));

  // A text that fails at its last line changes nothing of what came before.
  const char bad[] =
      "[HKEY_CURRENT_USER\\Software\\Tov\\New]\n"
      "\"a\"=dword:00000001\n"
      "[HKLM\\Software\\Tov\\Exp]\n"
      "\"B\"=-\n"
      "\"broken\"=dword:xyz\n";
  EXPECT_EQ(platform::ImportRegistryText(bad), ERROR_INVALID_DATA);
  HKEY n = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\New", 0, KEY_READ, &n), ERROR_FILE_NOT_FOUND);
  // The refused text also asked for "B" to be deleted, so finding it still there shows that the
  // deletion was not kept.
  EXPECT_EQ(RegQueryValueExW(h, u"B", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  for (const char* wrong : {"\"v\"=\"x\"\n", "[HKEY_NOWHERE\\X]\n", "[HKLM\\Software\\X]\nnoquote=1\n",
                            "[HKLM\\Software\\X]\n\"v\"=hex:1,zz\n"})
    EXPECT_EQ(platform::ImportRegistryText(wrong), ERROR_INVALID_DATA) << wrong;
  RegCloseKey(h);
}

// Enumerating a large key by index reads it once, not once per index; a
// change between two indices is still seen by the next one. Reading the key
// once per index takes minutes here; once per handle, a fraction of a second.
// The bound leaves room for a loaded two-core machine under the sanitizers.
TEST_F(RegistryText, AKeyOfThousandsOfValuesExportsInSeconds) {
  constexpr int kValues = 3000;
  std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Tov\\Big]\n";
  for (int i = 0; i < kValues; ++i) text += "\"V" + std::to_string(i) + "\"=dword:0000002a\n";
  ASSERT_EQ(platform::ImportRegistryText(text), ERROR_SUCCESS);
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  ASSERT_EQ(platform::ExportRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Big", &out), ERROR_SUCCESS);
  // A bound for a walk that grows with the square of the values (minutes
  // here), far above the linear walk's time on a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
  // Compares from the first bracket on, which leaves the header lines out. The whole imported body
  // has to stand at the first bracket of the export, so the order of all 3000 values is checked
  // too.
  EXPECT_EQ(out.find(text.substr(text.find('['))), out.find('['));
  EXPECT_NE(out.find("\"V2999\"=dword:0000002a\n"), std::string::npos);

  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Big", 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  auto nameAt = [&](DWORD index, DWORD* data) {
    char16_t name[32];
    DWORD cch = 32, type = 0, cb = sizeof *data;
    LSTATUS rc = RegEnumValueW(h, index, name, &cch, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb);
    return rc == ERROR_SUCCESS ? std::u16string(name, cch) : u"<none>";
  };
  DWORD data = 0;
  EXPECT_EQ(nameAt(0, &data), u"V0");
  // Both changes fall between two reads on the same handle. Overwriting V1 keeps its place at
  // index 1, and the new value goes to the end, at index 3000 after V0 to V2999.
  Set(h, u"V1", REG_DWORD, {7, 0, 0, 0});
  Set(h, u"Last", REG_DWORD, {1, 0, 0, 0});
  EXPECT_EQ(nameAt(1, &data), u"V1");
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(nameAt(kValues, &data), u"Last");
  // Deleting the first value moves the others down by one, so index 0 now names V1.
  ASSERT_EQ(RegDeleteValueW(h, u"V0"), ERROR_SUCCESS);
  EXPECT_EQ(nameAt(0, &data), u"V1");
  RegCloseKey(h);
}

// Root names match in either case, one trailing backslash is dropped, and a root alone gives an
// empty subkey. A path with an unknown root or none is refused.
TEST(RegistryPath, RootNamesShortAndLong) {
  struct Case {
    const char16_t* text;
    bool ok;
    HKEY root;
    const char16_t* sub;
  } cases[] = {
      {u"HKLM\\Software\\X", true, HKEY_LOCAL_MACHINE, u"Software\\X"},
      {u"hkey_local_machine\\Software\\X\\", true, HKEY_LOCAL_MACHINE, u"Software\\X"},
      {u"HKCU", true, HKEY_CURRENT_USER, u""},
      {u"HKCR\\CLSID", true, HKEY_CLASSES_ROOT, u"CLSID"},
      {u"HKU\\.DEFAULT", true, HKEY_USERS, u".DEFAULT"},
      {u"HKEY_CURRENT_CONFIG\\System", true, HKEY_CURRENT_CONFIG, u"System"},
      {u"HKXX\\Software", false, nullptr, u""},
      {u"Software\\X", false, nullptr, u""},
  };
  for (auto& c : cases) {
    HKEY root = nullptr;
    std::u16string sub;
    EXPECT_EQ(platform::ParseRegistryPath(c.text, &root, &sub), c.ok);
    // After a refusal the outputs are not looked at, so the test promises nothing about them.
    if (c.ok) {
      EXPECT_EQ(root, c.root);
      EXPECT_EQ(sub, c.sub);
    }
  }
}

}  // namespace

}  // namespace registry_export_test
