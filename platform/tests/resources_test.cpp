/*
 * Checks how resources are found, decoded and chosen by language, mainly against the test module
 * restest.dll. The fixture loads the module as data and saves the UI language, since tests change
 * that shared setting and it steers the string look-ups. Expected records are put together byte by
 * byte with a small builder and compared with the raw resource data, so a difference in layout
 * shows up as well as one in content. Two further groups load other resource modules in two
 * languages and run the resource compiler as a separate process on short scripts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_root.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/system.h"

namespace resources_test {

namespace {

// Little-endian byte builders for the expected records.
struct Bytes {
  std::vector<uint8_t> v;
  // Keeps the low 16 bits of x and stores the low byte first: 0x1234 becomes 34 12. The builders
  // return the object itself, so a record can be written as one chain in field order.
  Bytes& w16(uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
    return *this;
  }
  Bytes& w32(uint32_t x) { return w16(x & 0xFFFF).w16(x >> 16); }
  Bytes& b8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Bytes& sz(const char16_t* s) {  // a terminated UTF-16 text
    for (; *s; ++s) w16(*s);
    return w16(0);
  }
  // Pads with zeros to the next multiple of four, counted from the start of v: 6 bytes become 8,
  // and 8 stay 8. The count is right only if v begins where the record begins.
  Bytes& align4() {
    while (v.size() % 4) v.push_back(0);
    return *this;
  }
};

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as data, since the tests need the module's resources and not its code.
    module_ = LoadLibraryExW(u"restest.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr) << GetLastError();
    saved_ = platform::UILanguage();
  }
  // gtest runs this even when SetUp stopped at its ASSERT, in which case saved_ still holds its
  // initial 1033.
  void TearDown() override {
    platform::SetUILanguage(saved_);
    FreeLibrary(module_);
  }
  std::u16string String(UINT id) {
    char16_t buf[256];
    int n = LoadStringW(module_, id, buf, 256);
    return n ? std::u16string(buf, size_t(n)) : u"<none>";
  }
  // Returns a copy of the bytes, or an empty vector when the look-up fails. LockResource hands out
  // a pointer into the loaded resource, so the copy lets callers compare data without minding how
  // long the module stays loaded.
  std::vector<uint8_t> Data(LPCWSTR type, LPCWSTR name, WORD lang) {
    HRSRC r = FindResourceExW(module_, type, name, lang);
    if (!r) return {};
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module_, r)));
    return std::vector<uint8_t>(p, p + SizeofResource(module_, r));
  }

  tovtest::TempRoot root_;
  HMODULE module_ = nullptr;
  LANGID saved_ = 1033;
};

// Ids 50 and 60 fall in the same block, 50 / 16 + 1 = 60 / 16 + 1 = 4, yet under English one comes
// back in German and the other in French. The language is therefore chosen for each string, not
// for the block as a whole.
TEST_F(Resources, StringsFollowTheUiLanguageThenEnglishThenTheFirstLanguage) {
  struct Case {
    LANGID ui;
    UINT id;
    const char16_t* text;
  } cases[] = {
      {1031, 1, u"Eins"},                     // the UI language
      {1031, 40, u"English only"},            // missing in German: English
      {1031, 50, u"Nur Deutsch"},
      {1033, 1, u"One"},
      {1033, 50, u"Nur Deutsch"},             // only German has it: the first language with it
      {1033, 60, u"Seulement fran\u00e7ais"},
      {0x40C, 1, u"One"},                     // French lacks the whole block
      {0x40C, 60, u"Seulement fran\u00e7ais"},
      {0x411, 2, u"Two"},                     // a language the module lacks
      {1033, 41, u"Quote \"q\" and \"double\" and \u00e9"},
      {1033, 999, u"<none>"},
      {1033, 3, u"<none>"},                   // an empty slot of a present block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ui) + "/" + std::to_string(c.id));
    platform::SetUILanguage(c.ui);
    EXPECT_EQ(String(c.id), c.text);
  }
}

TEST_F(Resources, LoadStringBufferRules) {
  platform::SetUILanguage(1033);
  char16_t buf[4] = {u'x', u'x', u'x', u'x'};
  // Four units leave room for three characters and the terminator. The return value is the 3
  // copied, not the full length of 9.
  EXPECT_EQ(LoadStringW(module_, 17, buf, 4), 3);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Sev");
  const char16_t* direct = nullptr;
  // With a size of 0 the buffer argument is taken as the address of a pointer, which receives the
  // place of the text in the resource. That text is counted, not terminated, so the check below
  // passes the length 9 explicitly.
  EXPECT_EQ(LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&direct), 0), 9);  // read-only pointer
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(std::u16string(direct, 9), u"Seventeen");
  buf[0] = u'x';
  EXPECT_EQ(LoadStringW(module_, 999, buf, 4), 0);
  // Even when nothing is found the buffer is made an empty string, so the earlier "x" must be
  // gone.
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Resources, StringBlocksAreSixteenCountedStrings) {
  // Strings are stored in blocks of 16, and string id n lies in block n / 16 + 1. For 17 that is
  // block 2, slot 17 % 16 = 1.
  std::vector<uint8_t> block = Data(RT_STRING, MAKEINTRESOURCEW(17 / 16 + 1), 1033);
  Bytes expected;
  // Slot 0 is empty and written as a bare count of 0; slot 1 has the count 9 followed by its
  // characters. With the 14 empty slots after it the block comes to 16 * 2 + 9 * 2 = 50 bytes.
  expected.w16(0).w16(9);
  for (char16_t c : std::u16string(u"Seventeen")) expected.w16(c);
  for (int i = 2; i < 16; ++i) expected.w16(0);
  EXPECT_EQ(block, expected.v);

  std::vector<WORD> langs;
  ASSERT_TRUE(EnumResourceLanguagesW(
      module_, RT_STRING, MAKEINTRESOURCEW(1),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR p) -> BOOL {
        // The callback captures nothing, as a plain function pointer requires, and gets the vector
        // through the LONG_PTR parameter.
        reinterpret_cast<std::vector<WORD>*>(p)->push_back(lang);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&langs)));
  EXPECT_EQ(langs, (std::vector<WORD>{1033, 1031}));
}

// The error tells which level of the search failed: type, name or language, or that the module has
// no resources at all.
TEST_F(Resources, LookupErrors) {
  struct Case {
    LPCWSTR type;
    LPCWSTR name;
    WORD lang;
    DWORD error;
  } cases[] = {
      {RT_STRING, MAKEINTRESOURCEW(1), 0x411, ERROR_RESOURCE_LANG_NOT_FOUND},
      {RT_STRING, MAKEINTRESOURCEW(300), 1033, ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_MENU, MAKEINTRESOURCEW(1), 1033, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared first so that the code checked below must come from this call and not from an
    // earlier row.
    SetLastError(0);
    EXPECT_EQ(FindResourceExW(module_, c.type, c.name, c.lang), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The user's default language (0x0400) is no language of its own: the UI
  // language, then English, as a look-up without a language.
  platform::SetUILanguage(1031);
  EXPECT_EQ(Data(RT_STRING, MAKEINTRESOURCEW(1), 0x0400), Data(RT_STRING, MAKEINTRESOURCEW(1), 1031));
  platform::SetUILanguage(0x040C);
  EXPECT_EQ(Data(RT_STRING, MAKEINTRESOURCEW(1), 0x0400), Data(RT_STRING, MAKEINTRESOURCEW(1), 1033));
  platform::SetUILanguage(1033);
  // A module without resources.
  HMODULE plain = LoadLibraryW(u"comtest.dll");
  ASSERT_NE(plain, nullptr);
  SetLastError(0);
  // FindResourceW takes the name before the type, whereas FindResourceExW takes the type first.
  EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  char16_t buf[8];
  EXPECT_EQ(LoadStringW(plain, 1, buf, 8), 0);
  FreeLibrary(plain);
}

TEST_F(Resources, RawDataOfNumericAndNamedTypes) {
  // Contains a zero byte and 0xFF, so data treated as text or cut at a terminator would not match.
  const std::vector<uint8_t> raw = {0x52, 0x41, 0x57, 0x00, 0xFF};
  EXPECT_EQ(Data(MAKEINTRESOURCEW(275), MAKEINTRESOURCEW(397), 1033), raw);
  EXPECT_EQ(Data(u"#275", u"#397", 0), raw);     // "#number" names
  EXPECT_EQ(Data(u"mydata", MAKEINTRESOURCEW(5), 0), raw);  // type names ignore case
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(397), MAKEINTRESOURCEW(275));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(module_, r), 5u);

  std::vector<std::u16string> types;
  ASSERT_TRUE(EnumResourceTypesW(
      module_,
      [](HMODULE, LPWSTR type, LONG_PTR p) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::u16string>*>(p);
        // A type is either a small number carried in the pointer itself or a pointer to a name,
        // and the two have to be told apart before the text is read. Numbers are recorded as
        // "#275", like the names used above.
        if (IS_INTRESOURCE(type)) {
          std::string n = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type));
          out->push_back(std::u16string(n.begin(), n.end()));
        } else {
          out->push_back(type);
        }
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&types)));
  // Each type once, named ones by their upper-case name.
  EXPECT_EQ(types, (std::vector<std::u16string>{u"#2", u"#275", u"MYDATA", u"#5", u"#6"}));

  // A callback that stops the walk.
  int calls = 0;
  // The callback adds one and returns whether the count exceeds 5. On the first call 1 > 5 is
  // false, which stops the walk, so the function returns FALSE after a single call.
  EXPECT_FALSE(EnumResourceNamesW(
      module_, RT_STRING, [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR p) -> BOOL { return ++*reinterpret_cast<int*>(p) > 5; },
      reinterpret_cast<LONG_PTR>(&calls)));
  EXPECT_EQ(calls, 1);
}

TEST_F(Resources, BitmapsKeepTheirInfoAndBits) {
  HBITMAP bmp = LoadBitmapW(module_, MAKEINTRESOURCEW(103));
  ASSERT_NE(bmp, nullptr);
  auto dib = platform::DibFromBitmap(bmp);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->width, 2);
  EXPECT_EQ(dib->height, 2);
  EXPECT_EQ(dib->bitCount, 24);
  EXPECT_EQ(dib->info.size(), 40u);
  // Rows are padded to four bytes: two pixels of three bytes make 6, stored as 8, so two rows take
  // 16. Each pixel is blue, green, red, which makes the first one red and the second green.
  const std::vector<uint8_t> bits = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  EXPECT_EQ(dib->bits, bits);
  EXPECT_TRUE(platform::ReleaseResourceBitmap(bmp));
  // After the release the handle no longer leads to a bitmap, while dib is not used again.
  EXPECT_EQ(platform::DibFromBitmap(bmp), nullptr);
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(104)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  // A .bmp file: a 1x1 8-bit picture with a two-colour table.
  Bytes file;
  // The 14-byte file header: magic, total size 66, a reserved field, and the offset of the pixels,
  // 62, which is past both headers and the colour table.
  file.b8('B').b8('M').w32(14 + 40 + 8 + 4).w32(0).w32(14 + 40 + 8);
  // The 40-byte info header, with one plane, 8 bits a pixel, no compression, 4 bytes of pixels and
  // 2 colours in use.
  file.w32(40).w32(1).w32(1).w16(1).w16(8).w32(0).w32(4).w32(0).w32(0).w32(2).w32(0);
  // Two table entries, black and white, then the single pixel with index 1 and three bytes that
  // pad the row to four.
  file.w32(0x000000).w32(0xFFFFFF).b8(1).b8(0).b8(0).b8(0);
  auto path = platform::MapWindowsPath(u"C:\\pic.bmp");
  ASSERT_TRUE(path.has_value());
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before LoadImageW opens it.
  std::ofstream(*path, std::ios::binary).write(reinterpret_cast<const char*>(file.v.data()), std::streamsize(file.v.size()));
  HANDLE fromFile = LoadImageW(nullptr, u"C:\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(fromFile, nullptr);
  auto fdib = platform::DibFromBitmap(fromFile);
  ASSERT_NE(fdib, nullptr);
  // 40 bytes of header and two table entries of four bytes each.
  EXPECT_EQ(fdib->info.size(), 48u);  // header and colour table
  EXPECT_EQ(fdib->bits, (std::vector<uint8_t>{1, 0, 0, 0}));
  platform::ReleaseResourceBitmap(fromFile);
  EXPECT_EQ(LoadImageW(nullptr, u"C:\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(Resources, ExtendedDialogTemplateControlByControl) {
  Bytes t;
  // DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style,
  // item count, x, y, cx, cy, no menu, the standard class, the title, the font.
  t.w16(1).w16(0xFFFF).w32(0).w32(0).w32(0x80C80040).w16(3).w16(0).w16(0).w16(200).w16(100);
  t.w16(0).w16(0).sz(u"Test");
  // This font part is present because the style has the DS_SETFONT bit, 0x40: size 8, weight 400,
  // not italic, character set 1, then the face name.
  t.w16(8).w16(400).b8(0).b8(1).sz(u"MS Shell Dlg");
  // Items, each on a 4-byte boundary: help id, extended style, style, x, y, cx,
  // cy, 32-bit id, class (0xFFFF + atom or a text), title, creation data size.
  t.align4().w32(0).w32(0).w32(0x50010001).w16(10).w16(80).w16(50).w16(14).w32(1);
  t.w16(0xFFFF).w16(0x80).sz(u"OK").w16(0);
  // The header above is 72 bytes and the items start at 72, 108 and 172, already on boundaries, so
  // align4 adds nothing with these texts. A title of another length would make it pad.
  t.align4().w32(0).w32(0x200).w32(0x50000001).w16(5).w16(5).w16(100).w16(20).w32(1001);
  // A class given by name is a terminated text in the place where the other two items have 0xFFFF
  // and an atom.
  t.sz(u"msctls_trackbar32").sz(u"").w16(0);
  t.align4().w32(0).w32(0).w32(0x50010080).w16(5).w16(30).w16(50).w16(12).w32(1002);
  t.w16(0xFFFF).w16(0x81).sz(u"").w16(0);
  EXPECT_EQ(Data(RT_DIALOG, MAKEINTRESOURCEW(101), 1033), t.v);
}

TEST_F(Resources, ClassicDialogTemplate) {
  // Compared with the extended form there is no version or help id, the style comes before the
  // extended style and the control id has 16 bits. This style lacks the 0x40 bit, so no font
  // follows the title and the item starts at byte 24.
  Bytes t;
  // DLGTEMPLATE: style, extended style, item count, x, y, cx, cy, menu, class, title.
  t.w32(0x40000000).w32(0).w16(1).w16(1).w16(2).w16(30).w16(40).w16(0).w16(0).sz(u"");
  // DLGITEMTEMPLATE: style, extended style, x, y, cx, cy, 16-bit id, class, title, data size.
  t.align4().w32(0x50020000).w32(0).w16(1).w16(1).w16(20).w16(8).w16(7).w16(0xFFFF).w16(0x82).sz(u"Hi").w16(0);
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(102), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module_, r)));
  EXPECT_EQ(std::vector<uint8_t>(p, p + SizeofResource(module_, r)), t.v);
}

}  // namespace

namespace {

// Runs without the fixture, so it makes its own root and saves and restores the UI language
// itself.
TEST(ResourceModules, StandInsCarryEnglishAndASecondLanguage) {
  tovtest::TempRoot root;
  LANGID saved = platform::UILanguage();
  struct Case {
    const char16_t* module;
    UINT id;
    const char16_t* english;
    const char16_t* german;
  } cases[] = {
      {u"TOVUIRES.DLL", 874, u" [none]", u" [keine]"},
      {u"TOVUIRES.DLL", 7529, u"AM", u"AM"},  // no German text: English
      {u"tovhubres.dll", 88, u"Ungrouped Printers", u"Nicht gruppierte Drucker"},
  };
  for (const Case& c : cases) {
    HMODULE m = LoadLibraryExW(c.module, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr);
    char16_t buf[128];
    // The language is switched while the module stays loaded, so the choice has to be made at each
    // LoadStringW call and not once at loading.
    platform::SetUILanguage(1033);
    ASSERT_GT(LoadStringW(m, c.id, buf, 128), 0);
    EXPECT_EQ(std::u16string(buf), c.english);
    platform::SetUILanguage(1031);
    ASSERT_GT(LoadStringW(m, c.id, buf, 128), 0);
    EXPECT_EQ(std::u16string(buf), c.german);
    FreeLibrary(m);
  }
  platform::SetUILanguage(saved);
}

}  // namespace

namespace {

// The resource compiler refuses scripts that would lose or mix up resources.
TEST(ResourceCompiler, RefusesBrokenScripts) {
  tovtest::TempRoot root;
  std::string source = TOV_TEST_DATA_DIR;  // <source>/platform/tests/data
  // Cuts the known suffix off the data directory, turning <source>/platform/tests/data into
  // <source>, from where the path to the tool is built.
  source = source.substr(0, source.rfind("/platform/tests/data"));
  const std::string tool = source + "/tools/rescomp/rescomp.py";
  struct Case {
    const char* name;
    const char* script;
    // The refused scripts cover a repeated string id, an id of 70000 that does not fit in 16 bits,
    // a file that is not there, a repeated dialog and an unknown control. The good one shows that
    // the tool does run and accept input.
    int status;  // 0 compiles, 1 refused
  } cases[] = {
      {"good", "LANGUAGE 1033\nSTRINGTABLE\nBEGIN\n  1, \"a\"\nEND\n", 0},
      {"string twice", "STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", 1},
      {"id too big", "STRINGTABLE\nBEGIN\n  70000, \"a\"\nEND\n", 1},
      {"missing file", "1 BITMAP \"nothere.bmp\"\n", 1},
      {"dialog twice", "5 DIALOG 0,0,1,1\nBEGIN\nEND\n5 DIALOG 0,0,1,1\nBEGIN\nEND\n", 1},
      {"unknown control", "5 DIALOGEX 0,0,1,1\nBEGIN\n  SLIDER 1, 2, 3, 4, 5\nEND\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = root.path();
    // The temporary stream closes the script at the end of the statement, before the tool reads
    // it. Each case overwrites the script of the one before.
    std::ofstream(dir + "/t.rc") << c.script;
    int status = tovtest::RunShell("python3 '" + tool + "' -o '" + dir + "/out.cpp' '" + dir + "/t.rc' 2>/dev/null");
    // Compares just success with failure, so the tool may use different non-zero codes for a
    // refusal. Its messages go to /dev/null.
    EXPECT_EQ(status != 0, c.status != 0);
  }
}

}  // namespace

}  // namespace resources_test
