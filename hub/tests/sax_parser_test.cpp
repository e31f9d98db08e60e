// The base of the hub's XML readers: lookup, typed callbacks, bool and GUID
// texts, file reading and the UTF-8 helpers.
#include <gtest/gtest.h>


#include "hub/qprint_thread.h"
#include "hub/sax_parser.h"
#include "test_root.h"
#include "win32/windows.h"

namespace sax_parser_test {

const QPrint::ElementTableEntry kTable[] = {
    {u"print-path", 1, QPrint::kSaxContainer}, {u"name", 2, QPrint::kSaxString},
    {u"count", 3, QPrint::kSaxInteger},        {u"size", 4, QPrint::kSaxUnsigned},
    {u"blob", 5, QPrint::kSaxBinary},          {u"flag", 6, QPrint::kSaxBoolean},
    {u"id", 7, QPrint::kSaxGuid},              {nullptr, 0, 0},
};

// Records each callback as one line.
struct Recorder : QPrint::MSSAXParser {
  Recorder() : MSSAXParser(kTable) {}
  std::string log;
  void Add(const char* kind, const LevelData& l, const std::string& value) {
    log += std::string(kind) + " " + std::to_string(l.id) + " " + value + "\n";
  }
  static std::string N(const std::u16string& t) {
    std::string s;
    for (char16_t c : t) s += c < 0x80 ? char(c) : '?';
    return s;
  }
  void OnStringElement(LevelData& l, const std::u16string& t) override { Add("string", l, N(t)); }
  void OnIntegerElement(LevelData& l, DWORD n) override { Add("int", l, std::to_string(n)); }
  void OnUnsignedElement(LevelData& l, DWORD n) override { Add("uint", l, std::to_string(n)); }
  void OnBinaryElement(LevelData& l, const std::u16string& t) override { Add("binary", l, N(t)); }
  void OnBooleanElement(LevelData& l, bool v) override { Add("bool", l, v ? "1" : "0"); }
  void OnGuidElement(LevelData& l, const GUID& g) override { Add("guid", l, std::to_string(g.Data1)); }
  void OnContainerEnd(LevelData& l, const std::u16string& t) override { Add("container", l, "[" + N(t) + "]"); }
  void OnUntypedElement(LevelData& l, const std::u16string& t) override { Add("untyped", l, N(l.name) + "=" + N(t)); }
};

TEST(SaxParser, TypedCallbacksByTheTable) {
  Recorder r;
  ASSERT_TRUE(r.ParseText(
      "<PRINT-PATH><Name>a<b/>c</Name><count>42</count><size>7</size><blob>AAEC</blob>"
      "<flag>Enabled</flag><ID>00000010-0000-0000-0000-000000000000</ID><other>x</other>tail</PRINT-PATH>"));
  EXPECT_EQ(r.log,
            "untyped 0 b=\n"
            "string 2 c\n"
            "int 3 42\n"
            "uint 4 7\n"
            "binary 5 AAEC\n"
            "bool 6 1\n"
            "guid 7 16\n"
            "untyped 0 other=x\n"
            "container 1 [tail]\n");
  EXPECT_EQ(r.rootElementId(), 1u);
  EXPECT_EQ(r.depth(), 0u);
}

TEST(SaxParser, BooleanTexts) {
  Recorder r;
  struct Case {
    const char16_t* text;
    bool value;
  } cases[] = {{u"TRUE", true},  {u"Enabled", true}, {u"1", true},   {u"2", true}, {u"0", false},
               {u"DISABLED", false}, {u"false", false}, {u"abc", false}, {u"", false}, {u"-3", true}};
  for (const Case& c : cases) EXPECT_EQ(r.ParseBool(c.text), c.value) << Recorder::N(c.text);
}

TEST(SaxParser, GuidTexts) {
  Recorder r;
  const GUID g = r.ParseGuid(u"0a1b2c3d-0001-0002-0304-05060708090a");
  EXPECT_EQ(g.Data1, 0x0a1b2c3du);
  EXPECT_EQ(g.Data2, 1);
  EXPECT_EQ(g.Data3, 2);
  const BYTE data4[8] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a};
  EXPECT_EQ(std::memcmp(g.Data4, data4, 8), 0);
  const GUID zero{};
  EXPECT_TRUE(r.ParseGuid(u"{0a1b2c3d-0001-0002-0304-05060708090a}") == zero) << "braces are not taken";
  EXPECT_TRUE(r.ParseGuid(u"0a1b2c3d-0001") == zero);
  EXPECT_TRUE(r.ParseGuid(u"") == zero);
}

TEST(SaxParser, MalformedTextIsFalseAfterItsFirstPart) {
  Recorder r;
  EXPECT_FALSE(r.ParseText("<print-path><name>x</name><count>"));
  EXPECT_EQ(r.log, "string 2 x\n");
}

TEST(SaxParser, Utf8TextIsReadAsUtf8) {
  // é as the callers' conversion writes it, and an older document whose
  // bytes are in the ANSI code page (Windows-1252).
  struct Case {
    std::string text;
    std::u16string expected;
  } cases[] = {
      {QPrint::ConvertAnsiXmlToUtf8("<name>caf\xE9</name>"), u"caf\u00e9"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><name>caf\xE9</name>", u"caf\u00e9"},
      {"<name>\x85</name>", u"\u2026"},
  };
  for (const Case& c : cases) {
    struct Keep : QPrint::MSSAXParser {
      Keep() : MSSAXParser(kTable) {}
      std::u16string value;
      void OnStringElement(LevelData&, const std::u16string& t) override { value = t; }
    } k;
    ASSERT_TRUE(k.ParseText(c.text.c_str())) << c.text;
    EXPECT_EQ(k.value, c.expected) << c.text;
  }
}

TEST(SaxParser, Utf8Helpers) {
  struct Case {
    const char* text;
    bool declared;
  } cases[] = {{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
               {"<?xml encoding=\"utf-8\"?>", false},
               {"<?xml encoding=\"ISO-8859-1\"?><a>UTF-8</a>", false},
               {"<a>UTF-8</a>", false}};
  for (const Case& c : cases) EXPECT_EQ(QPrint::IsUtf8Declared(c.text), c.declared) << c.text;

  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
  EXPECT_EQ(declaration.size(), 41u);
  EXPECT_EQ(QPrint::ConvertWideXmlToUtf8(u"<a>\u00e9</a>"), declaration + "<a>\xC3\xA9</a>");
  EXPECT_EQ(QPrint::ConvertWideXmlToUtf8(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
  EXPECT_EQ(QPrint::ConvertAnsiXmlToUtf8(""), "");
  EXPECT_EQ(QPrint::ConvertAnsiXmlToUtf8("<a>\xE9</a>"), declaration + "<a>\xC3\xA9</a>");
}


// A file in the root's temporary folder, written through the platform.
std::u16string TempFile(const char16_t* name, const std::string& bytes) {
  char16_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::u16string path = std::u16string(folder) + name;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (h != INVALID_HANDLE_VALUE) {
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }
  return path;
}

TEST(SaxParser, Files) {
  tovtest::TempRoot root;
  // A document of exactly 1024 bytes: read once, not twice.
  std::string doc = "<print-path><name>";
  const std::string end = "</name></print-path>";
  doc += std::string(1024 - doc.size() - end.size(), 'n') + end;
  ASSERT_EQ(doc.size(), 1024u);
  const std::u16string whole = TempFile(u"whole.xml", doc), none = TempFile(u"empty.xml", "");
  Recorder r;
  ASSERT_TRUE(r.ParseFile(whole.c_str()));
  EXPECT_EQ(r.log, "string 2 " + std::string(1024 - 18 - end.size(), 'n') + "\ncontainer 1 []\n");
  Recorder empty;
  EXPECT_TRUE(empty.ParseFile(none.c_str()));
  EXPECT_EQ(empty.log, "");
}

TEST(SaxParser, AFileHeldOpenIsReadOnceFreed) {
  tovtest::TempRoot root;
  const std::u16string path = TempFile(u"held.xml", "<name>held</name>");
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct Reader : QPrint::Runnable {
    Recorder parser;
    std::u16string path;
    bool ok = false;
    void Run() override { ok = parser.ParseFile(path.c_str()); }
  };
  auto* reader = new Reader;
  reader->path = path;
  QPrint::Thread thread(reader);
  ASSERT_TRUE(thread.Start());
  // Held for a few of its 100 ms retries, then freed well inside the 2 s.
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, 300);
  CloseHandle(never);
  CloseHandle(held);
  ASSERT_TRUE(thread.Wait());
  EXPECT_TRUE(reader->ok);
  EXPECT_EQ(reader->parser.log, "string 2 held\n");

  Recorder missing;
  EXPECT_FALSE(missing.ParseFile((path + u".none").c_str()));
}

}  // namespace sax_parser_test
