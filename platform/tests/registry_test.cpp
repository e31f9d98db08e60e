/*
 * Exercises the Win32 registry calls end to end against a temporary system root that the fixture
 * builds for each test. The helpers at the top create keys, write values and read them back, so a
 * test mostly states paths, bytes and expected error codes. The identity set through SetUser is
 * shared state: it decides which hive HKEY_CURRENT_USER means and whether machine keys may be
 * written, and a change applies to handles that are already open. Handles come back as raw HKEYs,
 * and each test closes those it opens. Some tests also drop the store connection or reboot the
 * root midway to see what survives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/identity.h"
#include "platform/registry_admin.h"
#include "platform/store.h"
#include "platform/text.h"
#include "test_root.h"
#include "win32/registry.h"

namespace registry_test {

namespace {

using Bytes = std::vector<BYTE>;

// UTF-16LE bytes of a text, with its terminator.
Bytes Wide(const std::u16string& s) {
  // The low byte of each unit goes first, so u"abc" becomes 61 00 62 00 63 00 00 00. A text of n
  // units gives 2n + 2 bytes, which is where the sizes 8, 10 and 22 in the tests come from.
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<BYTE>(c & 0xFF));
    b.push_back(static_cast<BYTE>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Opens the key if it exists and creates it otherwise; pass disposition to learn which happened.
// The caller owns the returned handle. The check is an EXPECT because gtest's ASSERT macros need a
// function returning void, so after a failure the test goes on with whatever handle the call left,
// starting from null.
HKEY Create(HKEY root, const char16_t* path, DWORD options = 0, DWORD* disposition = nullptr) {
  HKEY h = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &h, disposition),
            ERROR_SUCCESS);
  return h;
}

// The size passed is the exact byte count of data, with no terminator added, so text has to bring
// its own, usually through Wide. A failed ASSERT leaves this helper but does not stop the calling
// test.
void Set(HKEY h, const char16_t* name, DWORD type, const Bytes& data) {
  ASSERT_EQ(RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
}

// The value's type and bytes, or the error.
LSTATUS Get(HKEY h, const char16_t* name, DWORD* type, Bytes* data) {
  // Two calls: the first, without a buffer, learns the size, the second fetches the bytes. An
  // error in the first returns at once and leaves data as it was.
  DWORD cb = 0;
  LSTATUS rc = RegQueryValueExW(h, name, nullptr, type, nullptr, &cb);
  if (rc != ERROR_SUCCESS) return rc;
  // The filler is there so that bytes the second call fails to write show up as 0xCC in the
  // caller's comparison instead of passing as zeros.
  data->assign(cb, 0xCC);
  return RegQueryValueExW(h, name, nullptr, type, data->data(), &cb);
}

// Turns failures into marker texts, so a test can compare the result in one line. A failed open of
// whatever cause gives "<no key>", a failed read "<no value>". A null name reads the default
// value.
std::u16string GetString(HKEY root, const char16_t* path, const char16_t* name) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &h) != ERROR_SUCCESS) return u"<no key>";
  DWORD type = 0;
  Bytes d;
  LSTATUS rc = Get(h, name, &type, &d);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return u"<no value>";
  std::u16string s;
  // Joins byte pairs low byte first: AC 20 becomes 0x20AC. The bound i + 1 < size skips an odd
  // last byte and also copes with empty data. Trailing zero units are then dropped, so the result
  // compares equal to a plain literal.
  for (size_t i = 0; i + 1 < d.size(); i += 2) s.push_back(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// Copies the current identity and replaces two fields, so the rest of it stays as it was. Registry
// calls made afterwards act for this user.
void SetUser(const char16_t* sid, bool administrator) {
  platform::UserIdentity u = platform::CurrentUser();
  u.sid = sid;
  u.administrator = administrator;
  platform::SetCurrentUser(u);
}

// gtest builds a new fixture for each test, so root_ exists before SetUp runs and is destroyed
// after TearDown.
class Registry : public ::testing::Test {
 protected:
  // Tests start as an administrator because most of them write below HKEY_LOCAL_MACHINE; those
  // about rights switch the user themselves.
  void SetUp() override { SetUser(u"S-1-5-21-100-200-300-1001", true); }
  // Runs before root_ is destroyed, so the thread's store connection is closed while the temporary
  // root still exists.
  void TearDown() override { platform::store::CloseThreadConnection(); }
  tovtest::TempRoot root_;
};

// Runs a table of RegQueryValueExW calls over one 8-byte string, one empty binary value and names
// that were never set. Each row says which optional pointers are passed and what must come back.
TEST_F(Registry, QueryValueSizeAndErrorRules) {
  HKEY h = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Rules");
  Set(h, u"S", REG_SZ, Wide(u"abc"));  // 8 bytes
  Set(h, u"Empty", REG_BINARY, {});
  struct Case {
    const char16_t* name;
    bool withData;
    bool withSize;
    DWORD size;
    bool withReserved;
    LSTATUS rc;
    DWORD sizeAfter;
    bool copied;
    // Derives the expected type from the first letter: "Empty" is binary, "S" and "s" are strings.
    // The null check matters for the default-value row. Rows for missing values get an answer here
    // too, but it is not compared.
    DWORD type() const { return name && name[0] == u'E' ? REG_BINARY : REG_SZ; }
  } cases[] = {
      {u"S", false, true, 0, false, ERROR_SUCCESS, 8, false},      // size query
      {u"S", true, true, 8, false, ERROR_SUCCESS, 8, true},        // exact buffer
      {u"S", true, true, 100, false, ERROR_SUCCESS, 8, true},      // larger buffer
      {u"S", true, true, 7, false, ERROR_MORE_DATA, 8, false},     // one byte short
      {u"S", true, true, 0, false, ERROR_MORE_DATA, 8, false},     // no room at all
      {u"s", false, true, 0, false, ERROR_SUCCESS, 8, false},      // names ignore case
      {u"S", false, false, 0, false, ERROR_SUCCESS, 0, false},     // existence test
      {u"S", true, false, 0, false, ERROR_INVALID_PARAMETER, 0, false},
      {u"S", false, true, 0, true, ERROR_INVALID_PARAMETER, 0, false},
      {u"Missing", false, true, 5, false, ERROR_FILE_NOT_FOUND, 5, false},
      {u"Missing", true, true, 100, false, ERROR_FILE_NOT_FOUND, 100, false},
      {nullptr, false, true, 5, false, ERROR_FILE_NOT_FOUND, 5, false},  // default value never set
      {u"Empty", true, true, 0, false, ERROR_SUCCESS, 0, false},
  };
  for (const Case& c : cases) {
    // Narrowing each unit to a char is enough because the names in the table are plain ASCII.
    SCOPED_TRACE(testing::Message() << (c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "(default)")
                                    << " data=" << c.withData << " size=" << c.size);
    // Larger than the biggest size a row claims, which is 100, so no row promises more room than
    // there is.
    BYTE buf[128];
    std::memset(buf, 0xCC, sizeof buf);
    // The type starts at 99, which matches neither expected type, so a successful call that
    // forgets to report the type fails the check below.
    DWORD size = c.size, type = 99, reserved = 0;
    LSTATUS rc = RegQueryValueExW(h, c.name, c.withReserved ? &reserved : nullptr, &type,
                                  c.withData ? buf : nullptr, c.withSize ? &size : nullptr);
    EXPECT_EQ(rc, c.rc);
    if (c.withSize) {
      EXPECT_EQ(size, c.sizeAfter);
    }
    // The type is reported even when the data does not fit. With 7 bytes of room for 8 the call
    // gives ERROR_MORE_DATA, size 8 and REG_SZ, which is enough for a caller to allocate and ask
    // again.
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
      EXPECT_EQ(type, c.type());
    }
    Bytes expected = Wide(u"abc");
    if (c.copied) {
      EXPECT_EQ(Bytes(buf, buf + 8), expected);
    } else {
      // Also covers the empty value: the call succeeds with size 0 and must leave the buffer
      // alone.
      EXPECT_EQ(buf[0], 0xCC) << "buffer written although nothing was copied";
    }
  }
  RegCloseKey(h);
}

// Values are stored as raw bytes plus a type number, with no check that the two agree. The "odd"
// row shows it: three bytes marked REG_SZ come back as three bytes, with no terminator added and
// no half unit dropped.
TEST_F(Registry, EveryTypeRoundTripsByteForByte) {
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Types");
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  } cases[] = {
      {u"sz", REG_SZ, {0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x00, 0x00}},  // "Aé€"
      // REG_EXPAND_SZ keeps the variable unexpanded.
      {u"expand", REG_EXPAND_SZ, Wide(u"%SystemRoot%\\x")},
      // "a", "bc", then the empty string that ends the list.
      {u"multi", REG_MULTI_SZ, {0x61, 0, 0, 0, 0x62, 0, 0x63, 0, 0, 0, 0, 0}},
      {u"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"big", REG_DWORD_BIG_ENDIAN, {0x12, 0x34, 0x56, 0x78}},
      {u"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
      {u"bin", REG_BINARY, {0x00, 0xFF, 0x00, 0x80}},
      {u"none", REG_NONE, {}},
      {u"odd", REG_SZ, {0x41, 0x00, 0x42}},  // stored as given, not repaired
  };
  for (auto& c : cases) Set(h, c.name, c.type, c.data);
  // Read back through a fresh handle and a fresh connection.
  RegCloseKey(h);
  platform::store::CloseThreadConnection();
  // The path is written in another case than at creation, so the reopening relies on case-blind
  // lookup as well.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TOV\\TYPES", 0, KEY_READ, &h), ERROR_SUCCESS);
  for (auto& c : cases) {
    SCOPED_TRACE(c.type);
    DWORD type = 0;
    Bytes got;
    // For the "none" row the reported size is 0, so got ends up empty and equals the empty data
    // that was stored.
    ASSERT_EQ(Get(h, c.name, &type, &got), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(got, c.data);
  }
  RegCloseKey(h);
}

// Writes through the A calls and reads through the W calls, then the reverse, so both conversions
// are checked against literal bytes.
TEST_F(Registry, AnsiCallsConvertThroughTheCodePage) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tov\\Ansi", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  // Seven bytes in ANSI: six characters and the terminator. Stored as UTF-16 they take 14.
  const char text[] = "caf\xE9 \x80";  // "café €" in code page 1252, with its terminator
  ASSERT_EQ(RegSetValueExA(h, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  // The literal spells out four bytes and the compiler adds a fifth, a zero, which serves as the
  // empty string ending the list. Each byte becomes one unit, hence the 10 bytes expected below.
  const char multi[] = "a\0\xFC\0";  // "a", "ü", end of list
  ASSERT_EQ(RegSetValueExA(h, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
            ERROR_SUCCESS);
  const BYTE dword[] = {1, 0, 0, 0x80};
  ASSERT_EQ(RegSetValueExA(h, "N", 0, REG_DWORD, dword, 4), ERROR_SUCCESS);
  RegCloseKey(h);

  HKEY w = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Ansi", 0, KEY_READ, &w), ERROR_SUCCESS);
  DWORD type = 0;
  Bytes got;
  ASSERT_EQ(Get(w, u"Name", &type, &got), ERROR_SUCCESS);
  EXPECT_EQ(got, (Bytes{'c', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0xAC, 0x20, 0, 0}));
  ASSERT_EQ(Get(w, u"List", &type, &got), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(got, (Bytes{'a', 0, 0, 0, 0xFC, 0, 0, 0, 0, 0}));
  ASSERT_EQ(Get(w, u"N", &type, &got), ERROR_SUCCESS);
  EXPECT_EQ(got, (Bytes{1, 0, 0, 0x80}));  // non-text data is not converted

  // The A query answers in ANSI bytes, with the ANSI size rules.
  DWORD cb = 0;
  ASSERT_EQ(RegQueryValueExA(w, "Name", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  // The same value is 14 bytes for the W call and 7 here, so the size has to be worked out after
  // conversion and not copied from the stored length.
  EXPECT_EQ(cb, sizeof text);
  char small[4];
  cb = sizeof small;
  // Four bytes cannot hold seven, and the size reported back is again the full ANSI one.
  EXPECT_EQ(RegQueryValueExA(w, "Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, sizeof text);
  char buf[32];
  cb = sizeof buf;
  ASSERT_EQ(RegQueryValueExA(w, "name", nullptr, &type, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
  // Both strings are built with explicit lengths, so the terminator is part of the comparison.
  EXPECT_EQ(std::string(buf, cb), std::string(text, sizeof text));

  // A double-byte code page: one character, two bytes in ANSI, one UTF-16 unit.
  platform::SetAnsiCodePage(932);
  HKEY j = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tov\\Ansi", 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &j),
            ERROR_SUCCESS);
  const char kana[] = "\x82\xA0";  // U+3042 in code page 932
  ASSERT_EQ(RegSetValueExA(j, "Kana", 0, REG_SZ, reinterpret_cast<const BYTE*>(kana), sizeof kana), ERROR_SUCCESS);
  cb = 0;
  ASSERT_EQ(RegQueryValueExA(j, "Kana", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  // Two bytes for the character and one for the terminator, although the stored form is two UTF-16
  // units, or four bytes.
  EXPECT_EQ(cb, 3u);
  // Code page 1252 is active again before the wide read. The stored value is already UTF-16, so
  // U+3042 has to come back as 42 30 whichever page is set.
  platform::SetAnsiCodePage(1252);
  ASSERT_EQ(Get(w, u"Kana", &type, &got), ERROR_SUCCESS);
  EXPECT_EQ(got, (Bytes{0x42, 0x30, 0, 0}));
  RegCloseKey(j);
  RegCloseKey(w);
}

// Key and value names are matched without regard to case, and this test also fixes which path
// shapes are accepted or refused.
TEST_F(Registry, CreateOpensExistingKeysWhateverTheCase) {
  DWORD disp = 0;
  HKEY a = Create(HKEY_LOCAL_MACHINE, u"Software\\Tov\\MixedCase", 0, &disp);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  Set(a, u"v", REG_SZ, Wide(u"1"));
  // A single trailing backslash is tolerated, and the path resolves to the key created above
  // instead of making a second one.
  HKEY b = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\tov\\mixedcase\\", 0, &disp);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"software\\TOV\\MIXEDCASE", u"V"), u"1");
  // The stored name keeps the case of its creation.
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov", 0, KEY_READ, &parent), ERROR_SUCCESS);
  char16_t name[64];
  // On input the count is the room in the buffer, terminator included; on return it is the length
  // without it, here 9 for "MixedCase". Index 0 is enough because this is the one key the test
  // made below Tov.
  DWORD cch = 64;
  ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, cch), u"MixedCase");
  // Malformed paths.
  HKEY h = nullptr;
  // A leading backslash and a doubled one inside the path both count as malformed, which is a
  // different error from a well-formed path that does not exist.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\\\Tov", 0, KEY_READ, &h), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Nothing", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  // Holds after all three failures: none of them may leave a handle behind that a caller could
  // take for an open key.
  EXPECT_EQ(h, nullptr);
  RegCloseKey(parent);
  RegCloseKey(a);
  RegCloseKey(b);
}

// Subkeys are listed sorted by name, values in the order they were first set. Both walks raise the
// index until ERROR_NO_MORE_ITEMS.
TEST_F(Registry, EnumerationOrderBuffersAndKeyInfo) {
  HKEY h = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Enum");
  // Created in an order that is not alphabetical, so a listing in creation order would fail the
  // comparison below.
  for (const char16_t* k : {u"beta", u"Alpha", u"gamma"}) RegCloseKey(Create(h, k));
  Set(h, u"z", REG_DWORD, {1, 0, 0, 0});
  Set(h, u"LongerName", REG_SZ, Wide(u"0123456789"));
  Set(h, u"a", REG_BINARY, {7});

  std::vector<std::u16string> keys;
  char16_t name[32];
  for (DWORD i = 0;; ++i) {
    // Has to be reset on each pass, because the call overwrites it with the length of the name it
    // returned. Without that, the room would shrink to the previous name's length.
    DWORD cch = 32;
    LSTATUS rc = RegEnumKeyExW(h, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    keys.emplace_back(name, cch);
  }
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
  DWORD cch = 5;  // "Alpha" needs 6 with its terminator
  EXPECT_EQ(RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  // Values come in the order they were first set, a later set keeps the place.
  Set(h, u"z", REG_DWORD, {2, 0, 0, 0});
  std::vector<std::u16string> values;
  for (DWORD i = 0;; ++i) {
    // With a size pointer but no data buffer the call just reports the data size, so values of
    // differing sizes can be walked without allocating.
    DWORD cchName = 32, type = 0, cb = 0;
    LSTATUS rc = RegEnumValueW(h, i, name, &cchName, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    values.emplace_back(name, cchName);
    if (values.back() == u"LongerName") {
      // Ten characters plus the terminator, two bytes each.
      EXPECT_EQ(cb, 22u);
    }
  }
  EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"LongerName", u"a"}));
  BYTE data[4];
  DWORD cchName = 32, type = 0, cb = sizeof data;
  // Index 1 is "LongerName", whose 22 bytes do not fit in 4. The needed size is still reported.
  EXPECT_EQ(RegEnumValueW(h, 1, name, &cchName, nullptr, &type, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 22u);
  // Now the data has room enough with 64 bytes, and the name buffer alone is short by its
  // terminator. That too gives ERROR_MORE_DATA.
  cchName = 10;  // "LongerName" needs 11
  cb = 64;
  BYTE big[64];
  EXPECT_EQ(RegEnumValueW(h, 1, name, &cchName, nullptr, &type, big, &cb), ERROR_MORE_DATA);

  DWORD subKeys = 0, maxKey = 0, count = 0, maxName = 0, maxData = 0;
  // The longest names are counted in characters without a terminator: 5 for "Alpha" and 10 for
  // "LongerName". The longest data is counted in bytes with the terminator, so it is 22.
  ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr, &count, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(maxKey, 5u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(maxName, 10u);
  EXPECT_EQ(maxData, 22u);
  RegCloseKey(h);
}

// Goes from single deletes, which refuse a key that has subkeys, to tree deletes, which do not.
// The handle h stays open throughout, so the effects can be watched from inside the key.
TEST_F(Registry, DeletingKeysValuesAndTrees) {
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Del");
  // One call makes both levels, which gives Del a child and Child a child of its own.
  RegCloseKey(Create(h, u"Child\\Grandchild"));
  Set(h, u"v", REG_SZ, Wide(u"x"));
  // A key with subkeys is refused, as Windows does.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Del"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(h, u"Child"), ERROR_ACCESS_DENIED);
  // The leaf can go because nothing is below it. A second delete of the same path must then report
  // that it is missing, not succeed quietly.
  EXPECT_EQ(RegDeleteKeyExW(h, u"Child\\Grandchild", KEY_WOW64_64KEY, 0), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(h, u"Child\\Grandchild"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(h, u"missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(h, u"V"), ERROR_SUCCESS);
  DWORD type;
  Bytes d;
  EXPECT_EQ(Get(h, u"v", &type, &d), ERROR_FILE_NOT_FOUND);

  // The tree call with no subkey empties the key and keeps it.
  RegCloseKey(Create(h, u"A\\B\\C"));
  Set(h, u"w", REG_SZ, Wide(u"y"));
  ASSERT_EQ(RegDeleteTreeW(h, nullptr), ERROR_SUCCESS);
  // Started at 9 so that the zeros expected below have to be written by the call.
  DWORD subKeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  // With a subkey it removes the subkey too; a handle to it then reports the deletion.
  HKEY inner = Create(h, u"A\\B");
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Del"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Del", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // The handle was opened before the tree was removed. Its use gives ERROR_KEY_DELETED, not
  // ERROR_INVALID_HANDLE, and closing it still succeeds, so callers can clean up in the usual way.
  EXPECT_EQ(RegSetValueExW(inner, u"x", 0, REG_NONE, nullptr, 0), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);
  // The roots themselves stay.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software"), ERROR_ACCESS_DENIED);
  RegCloseKey(h);
}

// Builds volatile and lasting keys side by side, reboots the root, and checks both by path and
// through handles opened before the reboot.
TEST_F(Registry, VolatileKeysVanishOnTheNextBoot) {
  EXPECT_EQ(platform::SystemRootBootCount(), 0u);
  // Made as a lasting key first. Otherwise the volatile create below would make Tov volatile on
  // its way, and the lasting key Kept could not be created under it.
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tov"));
  // Keys a volatile create makes on the way are volatile too.
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tov\\Made\\OnTheWay", REG_OPTION_VOLATILE));
  HKEY v = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Session", REG_OPTION_VOLATILE);
  Set(v, u"x", REG_DWORD, {1, 0, 0, 0});
  HKEY child = nullptr;
  // A lasting key under a volatile parent would lose its parent at the next boot, so the create is
  // refused and no handle is returned.
  EXPECT_EQ(RegCreateKeyExW(v, u"Stays", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &child,
                            nullptr),
            ERROR_CHILD_MUST_BE_VOLATILE);
  EXPECT_EQ(child, nullptr);
  RegCloseKey(Create(v, u"Inner", REG_OPTION_VOLATILE));
  HKEY keep = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Kept");
  Set(keep, u"x", REG_DWORD, {2, 0, 0, 0});
  // Opening an existing key keeps its kind, whatever the options say.
  DWORD disp = 0;
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tov\\Kept", REG_OPTION_VOLATILE, &disp));
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  platform::RebootSystemRoot();
  EXPECT_EQ(platform::SystemRootBootCount(), 1u);
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Session", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  // Made was never asked for by itself. It came into being as a step towards OnTheWay, and it
  // disappears with it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Made", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  DWORD type;
  Bytes d;
  // Handles outlive the reboot. The one to a vanished key reports the deletion, while the one to a
  // lasting key goes on reading its value.
  EXPECT_EQ(Get(v, u"x", &type, &d), ERROR_KEY_DELETED);
  ASSERT_EQ(Get(keep, u"x", &type, &d), ERROR_SUCCESS);
  EXPECT_EQ(d, (Bytes{2, 0, 0, 0}));
  RegCloseKey(v);
  RegCloseKey(keep);
}

// An administrator sets up the keys, then the same SID loses its administrator rights and tries
// the write paths into the machine hive.
TEST_F(Registry, RestrictedUserReadsButCannotWriteTheMachine) {
  HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy");
  Set(h, u"Level", REG_SZ, Wide(u"admin"));
  HKEY classes = Create(HKEY_CLASSES_ROOT, u"TovTest.Class");
  RegCloseKey(classes);
  SetUser(u"S-1-5-21-100-200-300-1001", false);

  HKEY r = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &r, nullptr),
            ERROR_ACCESS_DENIED);
  // Each mask asks for at least one right to change the key, so the open itself is refused instead
  // of a later write. The casts give the braced list a single element type.
  for (REGSAM sam : {static_cast<REGSAM>(KEY_WRITE), static_cast<REGSAM>(KEY_ALL_ACCESS),
                     static_cast<REGSAM>(KEY_SET_VALUE), static_cast<REGSAM>(GENERIC_WRITE)}) {
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy", 0, sam, &r), ERROR_ACCESS_DENIED) << sam;
  }
  // Existing keys still open for reading, through both calls.
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy", 0, nullptr, 0, KEY_READ, nullptr, &r,
                            &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy", u"Level"), u"admin");
  Bytes data = Wide(u"user");
  // Ten bytes are "user" with its terminator. The handle r was opened with KEY_READ, so this is
  // refused; the next calls try the predefined root and the administrator's old handle.
  EXPECT_EQ(RegSetValueExW(r, u"Level", 0, REG_SZ, data.data(), 10), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"Level", 0, REG_SZ, data.data(), 10), ERROR_ACCESS_DENIED);
  // A handle an administrator opened does not lend its rights either.
  EXPECT_EQ(RegSetValueExW(h, u"Level", 0, REG_SZ, data.data(), 10), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(h, u"Level"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Tov"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"TovTest.Class"), ERROR_ACCESS_DENIED);
  // Still "admin", so the refused calls changed nothing before they returned their error.
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Policy", u"Level"), u"admin");

  // The user's own hive is writable.
  HKEY mine = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Mine");
  Set(mine, u"Level", REG_SZ, Wide(u"user"));
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Tov\\Mine", u"Level"), u"user");
  // Deleting works while the handle mine is still open; the handle is closed afterwards.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tov\\Mine"), ERROR_SUCCESS);
  RegCloseKey(mine);
  RegCloseKey(r);
  RegCloseKey(h);
}

// Here the user may write the key, so each refusal comes from the access mask the handle was
// opened with.
TEST_F(Registry, HandleRightsAndClosing) {
  HKEY w = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Rights");
  Set(w, u"v", REG_DWORD, {5, 0, 0, 0});
  HKEY r = nullptr;
  // The 32-bit and 64-bit view flags are accepted next to the rights and lead to the same key: r
  // and q open it with different flags. They add no rights, so r stays read-only.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Rights", 0, KEY_READ | KEY_WOW64_32KEY, &r),
            ERROR_SUCCESS);
  BYTE one[4] = {1, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(r, u"v", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
  HKEY q = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tov\\Rights", 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &q),
            ERROR_SUCCESS);
  DWORD cb = 4;
  // The right to set does not include the right to query. The two are checked separately.
  EXPECT_EQ(RegQueryValueExW(q, u"v", nullptr, nullptr, one, &cb), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(q, u"v", 0, REG_DWORD, one, 4), ERROR_SUCCESS);
  // Three bytes are announced but the pointer is null, which is reported as ERROR_NOACCESS.
  EXPECT_EQ(RegSetValueExW(q, u"null", 0, REG_BINARY, nullptr, 3), ERROR_NOACCESS);
  EXPECT_EQ(RegFlushKey(q), ERROR_SUCCESS);

  // Closing a predefined root succeeds but has no effect on it; HKEY_USERS is opened from again
  // further down.
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG})
    EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(r), ERROR_SUCCESS);
  // No handle is opened between the two closes, so the number cannot have been given out again and
  // has to be unknown by now.
  EXPECT_EQ(RegCloseKey(r), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(r, u"v", nullptr, nullptr, nullptr, &cb), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7777770))), ERROR_INVALID_HANDLE);
  // HKEY_USERS\.DEFAULT exists on a fresh root, as does the current-config key.
  HKEY d = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u".DEFAULT", 0, KEY_READ, &d), ERROR_SUCCESS);
  RegCloseKey(d);
  RegCloseKey(q);
  RegCloseKey(w);
}

// HKEY_CURRENT_USER is resolved from the current SID when a key is opened, so the same path leads
// to different data after SetUser.
TEST_F(Registry, EachUserHasItsOwnCurrentUserHive) {
  const char16_t* sidA = u"S-1-5-21-1-2-3-1001";
  const char16_t* sidB = u"S-1-5-21-1-2-3-1002";
  SetUser(sidA, false);
  HKEY a = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Who");
  Set(a, u"Name", REG_SZ, Wide(u"A"));
  RegCloseKey(a);
  SetUser(sidB, false);
  // The key exists for the first user alone, so the second gets "<no key>" and not an empty key or
  // the other user's value.
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Tov\\Who", u"Name"), u"<no key>");
  HKEY b = Create(HKEY_CURRENT_USER, u"Software\\Tov\\Who");
  Set(b, u"Name", REG_SZ, Wide(u"B"));
  RegCloseKey(b);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Tov\\Who", u"Name"), u"B");
  // The administrator flag differs from the first time, yet the same data comes back: the hive
  // depends on the SID.
  SetUser(sidA, true);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, u"Software\\Tov\\Who", u"Name"), u"A");
  // Both hives are visible under HKEY_USERS by SID.
  EXPECT_EQ(GetString(HKEY_USERS, u"S-1-5-21-1-2-3-1002\\Software\\Tov\\Who", u"Name"), u"B");
  EXPECT_EQ(GetString(HKEY_USERS, u"S-1-5-21-1-2-3-1001\\Software\\Tov\\Who", u"Name"), u"A");
}

// HKEY_CLASSES_ROOT shows the Software\Classes keys of the machine and of the current user as one
// tree. The user's side wins value by value, not key by key.
TEST_F(Registry, ClassesRootMergesUserClassesOverMachineClasses) {
  HKEY m = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{0001}\\InprocServer32");
  // A null name addresses the key's default value.
  Set(m, nullptr, REG_SZ, Wide(u"machine.dll"));
  Set(m, u"ThreadingModel", REG_SZ, Wide(u"Both"));
  RegCloseKey(m);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{0002}"));
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", nullptr), u"machine.dll");

  // Written as "clsid" here and "CLSID" above, so the merge has to match the two sides without
  // regard to case.
  HKEY u = Create(HKEY_CURRENT_USER, u"Software\\Classes\\clsid\\{0001}\\InprocServer32");
  Set(u, nullptr, REG_SZ, Wide(u"user.dll"));
  RegCloseKey(u);
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{0003}"));
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", nullptr), u"user.dll");
  // Values the user's key lacks still come from the machine's.
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, u"CLSID\\{0001}\\InprocServer32", u"ThreadingModel"), u"Both");

  HKEY c = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &c), ERROR_SUCCESS);
  std::vector<std::u16string> keys;
  char16_t name[32];
  for (DWORD i = 0;; ++i) {
    DWORD cch = 32;
    if (RegEnumKeyExW(c, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    keys.emplace_back(name, cch);
  }
  // {0001} exists on both sides and is listed once, {0002} comes from the machine and {0003} from
  // the user, all in one sorted list.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"{0001}", u"{0002}", u"{0003}"}));
  RegCloseKey(c);
}

// Connecting to this machine under its different spellings gives a working root handle; other
// names are refused.
TEST_F(Registry, ConnectReachesOnlyTheLocalMachine) {
  HKEY seed = Create(HKEY_LOCAL_MACHINE, u"Software\\Tov\\Remote");
  Set(seed, u"v", REG_SZ, Wide(u"here"));
  RegCloseKey(seed);
  std::u16string self = u"\\\\" + platform::ComputerName();
  // Four ways to say "this machine": null, empty, \\NAME, and NAME, where + 2 skips the two
  // backslashes. The pointers refer into self, so it has to outlive the loop. The cast gives the
  // list a single element type.
  for (const char16_t* machine : {static_cast<const char16_t*>(nullptr), u"", self.c_str(), self.c_str() + 2}) {
    HKEY h = nullptr;
    ASSERT_EQ(RegConnectRegistryW(machine, HKEY_LOCAL_MACHINE, &h), ERROR_SUCCESS);
    // The connected handle stands in for a root in later calls, but unlike the predefined roots it
    // was opened here and is closed by the test.
    EXPECT_EQ(GetString(h, u"Software\\Tov\\Remote", u"v"), u"here");
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  }
  for (const char16_t* machine : {u"\\\\printserver", u"10.0.0.7"}) {
    // Starts as a non-null value, so the check below proves that a failed connect writes null to
    // the result.
    HKEY h = reinterpret_cast<HKEY>(static_cast<uintptr_t>(1));
    EXPECT_EQ(RegConnectRegistryW(machine, HKEY_LOCAL_MACHINE, &h), ERROR_BAD_NETPATH);
    EXPECT_EQ(h, nullptr);
  }
}

}  // namespace

}  // namespace registry_test
