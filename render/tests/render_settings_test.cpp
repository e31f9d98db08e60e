/*
 * Checks option lookup, postfix evaluation and command-text expansion against in-memory tables, so
 * no printer or GPD file is involved. One fake source answers feature and variable queries, and
 * one fake XML table supplies command texts and the named options they refer to. Expansion tests
 * fill these tables, hand both to a CJXRenderCommon and compare the bytes appended to the output.
 * The operator depth is checked after expansions too, because the object holds that stack between
 * calls.
 */
#include "render/common/render_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "test_root.h"

namespace render_settings_test {

namespace {

// A job's settings as tables: GPD feature -> selected option keyword, and
// standard variable id -> value.
class TableSource : public RenderSettingsSource {
 public:
  std::map<std::string, std::string> options;
  std::map<DWORD, int32_t> variables;
  // Counts the pack requests, so a test can tell whether a lookup refreshed the stored settings
  // first.
  int packs = 0;
  // Records the feature names in call order, including lookups that fail; an empty list proves the
  // source was not queried.
  std::vector<std::string> asked;

  // The size reported through needed includes the terminating zero and is set even when the buffer
  // is too small. A missing feature fails without touching needed or the output.
  HRESULT DrvGetDriverSetting(const char* feature, char* output, DWORD size, DWORD* needed, DWORD*) override {
    asked.push_back(feature);
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *needed = static_cast<DWORD>(it->second.size() + 1);
    if (*needed > size) return E_FAIL;
    std::memcpy(output, it->second.c_str(), it->second.size() + 1);
    return S_OK;
  }
  // Values are handed over as four raw bytes, so a smaller buffer fails just like an unknown id.
  HRESULT DrvGetStandardVariable(DWORD id, void* value, DWORD size, DWORD* needed) override {
    auto it = variables.find(id);
    if (it == variables.end() || size < 4) return E_FAIL;
    std::memcpy(value, &it->second, 4);
    *needed = 4;
    return S_OK;
  }
  void PackPrivateSettings() override { ++packs; }
};

class TableXml : public HelperXmlCommands {
 public:
  std::map<std::u16string, std::u16string> commands;
  // Keys must be stored in lower case, since FindOption folds the requested name before it
  // searches.
  std::map<std::u16string, std::u16string> optionsByLowerName;
  std::vector<std::u16string> colorOptions;

  bool FindCommand(const std::u16string& id, std::u16string* text) override {
    auto it = commands.find(id);
    if (it == commands.end()) return false;
    *text = it->second;
    return true;
  }
  bool FindOption(const std::u16string& name, std::u16string* text) override {
    std::u16string lower = name;
    // Folds ASCII letters only, which makes "=Reset", "=reset" and "=Loop" find their lower-case
    // entries.
    for (auto& c : lower) if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    auto it = optionsByLowerName.find(lower);
    if (it == optionsByLowerName.end()) return false;
    *text = it->second;
    return true;
  }
  // Unlike FindOption, this compares the name exactly, case included.
  bool HasColorOption(const std::u16string& name) override {
    for (const auto& n : colorOptions) if (n == name) return true;
    return false;
  }
};

TEST(GetDriverSettingOption, GivesTheKeywordOrMinusOne) {
  tovtest::TempRoot root;
  TableSource source;
  // "Accented" ends in the single byte E9, which has to come back as U+00E9 and not as a
  // sign-extended or raw value.
  source.options = {{"TextAsBlack", "TRUE"}, {"Empty", ""}, {"Accented", "Qualit\xE9"}};
  char16_t option[kSettingOptionChars];
  char narrow[kSettingNarrowBytes];
  EXPECT_EQ(GetDriverSettingOption(&source, u"TextAsBlack", option, narrow), 1);
  EXPECT_EQ(std::u16string(option), u"TRUE");
  EXPECT_STREQ(narrow, "TRUE");
  EXPECT_EQ(source.packs, 1) << "the stored settings are brought up to date before each read";
  // The ANSI code page's text comes back as wide characters.
  EXPECT_EQ(GetDriverSettingOption(&source, u"Accented", option, narrow), 1);
  EXPECT_EQ(std::u16string(option), u"Qualit\u00E9");
  // An empty keyword and a missing feature are the same.
  EXPECT_EQ(GetDriverSettingOption(&source, u"Empty", option, narrow), -1);
  EXPECT_EQ(GetDriverSettingOption(&source, u"Missing", option, narrow), -1);
  // A failed lookup leaves an empty narrow string, so the keyword from the earlier successful read
  // cannot be mistaken for a result.
  EXPECT_EQ(narrow[0], '\0');
  EXPECT_EQ(GetDriverSettingOption(nullptr, u"TextAsBlack", option, narrow), -1);
  // A feature name too long for the lookup is not cut to another name.
  const std::u16string longName(300, u'F');
  // Cleared first, because the lookups above have already filled the list.
  source.asked.clear();
  EXPECT_EQ(GetDriverSettingOption(&source, longName.c_str(), option, narrow), -1);
  EXPECT_TRUE(source.asked.empty());
}

TEST(IsColorOptionsDestination, NeedsAModelWithAnEntry) {
  TableXml xml;
  xml.colorOptions = {u"Model 9"};
  EXPECT_TRUE(IsColorOptionsDestination(u"Model 9", &xml));
  EXPECT_FALSE(IsColorOptionsDestination(u"Model 8", &xml));
  EXPECT_FALSE(IsColorOptionsDestination(u" ", &xml));
  EXPECT_FALSE(IsColorOptionsDestination(u"", &xml));
  EXPECT_FALSE(IsColorOptionsDestination(u"Model 9", nullptr));
}

// Operands are pushed until an operator takes the last two: 2 3 4 * + becomes 2 12 +, then 14.
// Subtraction keeps the operand order, so 8 2 - 1 - gives 5. An empty list yields 1, not 0, and a
// sum past INT32_MAX wraps to INT32_MIN.
TEST(EvaluatePostfix, OperatorsAndOddLists) {
  struct Case { std::vector<std::string> tokens; int32_t value; };
  const Case cases[] = {
      {{}, 1},
      {{"42"}, 42},
      {{"2", "3", "4", "*", "+"}, 14},
      {{"8", "2", "-", "1", "-"}, 5},
      {{"7", "2", "/"}, 3},
      {{"5", "-"}, -5},            // one value: the left operand is the previous one (0)
      {{"7", "0", "/"}, 0},        // division by zero
      {{"2", "3", "?"}, 0},        // unknown operator keeps the previous result
      {{"2147483647", "1", "+"}, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluatePostfix(c.tokens), c.value) << testing::PrintToString(c.tokens);
  }
}

struct ExpansionCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(CommandExpansion, FormsPrecedenceAndVariables) {
  tovtest::TempRoot root;
  TableSource source;
  // 600 is 0x0258, which gives the low byte 58 before 02; 75 is 0x004B, whose high byte is zero.
  source.variables = {{kStandardVariableTextXRes, 600}, {kStandardVariableTextYRes, 75},
                      {kStandardVariableCopies, 3}};
  TableXml xml;
  xml.optionsByLowerName = {{u"reset", u"\"\x1B" u"E"}, {u"path", u"ABC\\DEF"}, {u"nested", u"=Reset\"Z"},
                            {u"loop", u"=Loop\"x"}};
  // A zero byte comes out as '$' in the %l and < forms: 75 gives 4B and '$', and <1B00 gives 1B
  // and '$'. With %l, 600/2 is 300 or 0x012C, sent as 2C 01. A quote, = or % starts the next
  // token, so one text can mix literals, references and expressions.
  const ExpansionCase cases[] = {
      {"literal", "\"@PJL ENTER", "@PJL ENTER"},
      {"variable as text", "%sTextXRes", "600"},
      {"little-endian 16-bit at 300", "%lTextXRes/2", "\x2C\x01"},
      {"little-endian 16-bit at 75", "%lTextYRes", "\x4B$"},
      {"precedence", "%s2+3*4", "14"},
      {"parentheses", "%s(2+3)*4", "20"},
      {"left-associative", "%s8-2-1", "5"},
      {"unknown variable counts 0", "%sFoo+1", "1"},
      {"blanks skipped", "%s NumOfCopies * 2 ", "6"},
      {"other type: bytes only", "%bTextXRes", "\x58\x02"},
      {"hex with zero byte", "<1B00", "\x1B$"},
      {"hex odd digit dropped", "<414", "A"},
      {"one trailing blank removed", "\"AB  \"C", "AB C"},
      {"reference expands", "=reset\"x", "\x1B" "Ex"},
      {"reference before backslash", "=path", "ABC"},
      {"nested reference", "=Nested", "\x1B" "EZ"},
      {"missing reference", "=none\"k", "k"},
      {"leading text drops the first token", "junk\"A\"B", "B"},
      {"unbalanced parenthesis", "%s2)+3", "5"},
      {"unclosed parenthesis", "%s(2+3", "5"},
  };
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case keeps operators left over from one malformed expression from
    // affecting the next.
    CJXRenderCommon common;
    std::string out;
    size_t capacity = 64;
    common.ExpandCommandText(&source, &xml, c.text, &out, &capacity);
    EXPECT_EQ(out, c.expected);
    // Unbalanced parentheses must also leave the operator stack empty.
    EXPECT_EQ(common.operatorDepth(), 0);
  }
  // A reference cycle ends.
  CJXRenderCommon common;
  std::string out;
  size_t capacity = 64;
  common.ExpandCommandText(&source, &xml, "=loop", &out, &capacity);
  // Each level expands its reference before adding its own x, so the x's count the levels entered
  // before the depth limit stops the cycle.
  EXPECT_EQ(out, std::string(CJXRenderCommon::kMaxReferenceDepth, 'x'));
}

TEST(CommandExpansion, OutputIsBoundedByItsCapacity) {
  tovtest::TempRoot root;
  TableSource source;
  TableXml xml;
  xml.optionsByLowerName = {{u"long", u"\"0123456789"}};
  // The text of entry 27 has 8 characters but expands to 12, so its starting capacity is too
  // small. Entry 28 has 13 characters and expands to 8.
  xml.commands = {{u"27", u"\"AB=long"}, {u"28", u"%s1000*1000\"x"}};
  CJXRenderCommon common;
  std::string out;
  // Passed by pointer because expansion can raise it; a plain literal does not, so "ABCDEF" is cut
  // after three characters.
  size_t capacity = 3;
  common.ExpandCommandText(&source, &xml, "\"ABCDEF", &out, &capacity);
  EXPECT_EQ(out, "ABC");
  // The entry's own length is the capacity; a reference that does not fit
  // raises it so that nothing of the command is lost.
  ASSERT_TRUE(common.ExpandXmlCommand(&source, &xml, u"27", &out));
  EXPECT_EQ(out, "AB0123456789");
  ASSERT_TRUE(common.ExpandXmlCommand(&source, &xml, u"28", &out));
  EXPECT_EQ(out, "1000000x");
  EXPECT_FALSE(common.ExpandXmlCommand(&source, &xml, u"99", &out));
  // A missing command also clears the output, which still held the text of entry 28.
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(common.ExpandXmlCommand(&source, nullptr, u"27", &out));
}

// Nests 100 parentheses around one number: the value must still come through and the stack must
// end empty, even when the nesting exceeds what the stack can hold.
TEST(CommandExpansion, OperatorStackOverflowIsHarmless) {
  TableSource source;
  CJXRenderCommon common;
  std::string out;
  size_t capacity = 64;
  common.ExpandCommandText(&source, nullptr, "%s" + std::string(100, '(') + "7" + std::string(100, ')'), &out,
                           &capacity);
  EXPECT_EQ(out, "7");
  EXPECT_EQ(common.operatorDepth(), 0);
}

}  // namespace

}  // namespace render_settings_test
